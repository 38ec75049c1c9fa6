/*
 * Runs the connect-and-login loop, which re-prompts through IConnectPrompt after each failure and
 * stops when the login succeeds, the prompt is cancelled, or the client reports a cancel. It also
 * turns FTP status codes into user messages. It binds the client's event handlers to the reply
 * capture and message service, and can chain a terminal trace in front of the reply handler.
 */
#include "ConnectLogin.h"

#include "FtpClient.h"
#include "RecorderRules.h"
#include "ReplyCapture.h"

// Every title is recorded, including those of prompts that decline. With confirmations = 2, the
// first two calls confirm and the third returns false.
bool FixedConnectPrompt::PromptConnect(const QString& title)
{
    Titles << title;
    if (m_confirmations <= 0)
        return false;
    --m_confirmations;
    return true;
}

bool ConnectLogin(LinkParts& link, const QString& title)
{
    // Each round reads the prompt's values again, so changes made in a re-prompt apply to the next
    // attempt.
    for (;;) {
        const QString host = link.Prompt.Host();
        link.Ftp.HostName = host;
        link.Ftp.Port = QString::number(link.Prompt.Port());
        link.Ftp.UserName = link.Prompt.UserName();
        link.Ftp.PassWord = link.Prompt.PassWord();
        link.Progress.SetText(QCoreApplication::translate("Messages", "Connecting to %1 ...").arg(host));
        if (link.Ftp.Connect()) {
            // Connect also returns true for a reply under 400 that is not FtpCode::LoggedIn, such
            // as 332 after PASS. That case is treated as a failed login.
            if (link.Ftp.StatusCode() == FtpCode::LoggedIn)
                break;
            link.Messages.ShowMessage(QStringLiteral(QT_TRANSLATE_NOOP("Messages", "Connection Failed")));
        } else {
            ReportFtpError(link.Ftp, link.Messages);
        }
        // The user cancelled the transfer: no second prompt.
        if (link.Ftp.Cancelled())
            return false;
        // The title is only used when prompting again; the first attempt uses the prompt's current
        // values without showing it.
        if (!link.Prompt.PromptConnect(title))
            return false;
    }
    // The address is updated only after a successful login, so a failed attempt leaves the
    // previous address in place.
    link.Address.Address = link.Prompt.Host().toLatin1();
    link.Address.Port = link.Prompt.Port();
    return true;
}

// The three named cases return the source text, which is only marked for extraction and not
// translated here; the default case is translated and carries the number.
QString FtpErrorText(int statusCode)
{
    switch (statusCode) {
    case FtpCode::ConnectionClosed:
        return QStringLiteral(QT_TRANSLATE_NOOP("Messages", "Connection closed suddenly"));
    case FtpCode::RecorderBusy:
        return QStringLiteral(QT_TRANSLATE_NOOP("Messages", "Sonvault busy"));
    case FtpCode::NotLoggedIn:
        return QStringLiteral(QT_TRANSLATE_NOOP("Messages", "Username and/or password wrong"));
    default:
        return QCoreApplication::translate("Messages", "FTP Error, Status: %1").arg(statusCode);
    }
}

void ReportFtpError(const TFtpClient& ftp, IMessageService& messages)
{
    // The user stopped the transfer; the window says so once, not once per file.
    if (ftp.Cancelled())
        return;
    // Status 0 is a failure on this side (a local file that cannot be written, say): name it.
    QString text = FtpErrorText(ftp.StatusCode());
    // Status 0 comes with the client's own error text, which is appended on a second line.
    if (ftp.StatusCode() == 0 && !ftp.ErrorText().isEmpty())
        text += QLatin1Char('\n') + ftp.ErrorText();
    messages.ShowMessage(text);
}

void BindFtpClientEvents(TFtpClient& ftp, ReplyCapture& capture, IMessageService& messages)
{
    // This handler receives the texts that the client queued during an operation, as
    // FireExceptions delivers them.
    ftp.OnBgException = [&messages](TFtpClient&, const QString& text) {
        messages.ShowMessage(text.isEmpty() ? QStringLiteral(QT_TRANSLATE_NOOP("Messages", "FTP Exception"))
                                            : QCoreApplication::translate("Messages", "FTP Exception\n%1").arg(text));
    };
    // The capture writing "osreply.txt" fails like any other work inside the client's event.
    ftp.OnResponse = [&capture, &messages](TFtpClient&, const QByteArray& line) {
        // A line the capture fails to take still counts as received; the user just sees "FTP
        // Exception".
        if (!capture.FtpClientResponse(line))
            messages.ShowMessage(QStringLiteral(QT_TRANSLATE_NOOP("Messages", "FTP Exception")));
    };
}

void TraceFtpLines(TFtpClient& ftp, std::function<void(const QString& line)> print)
{
    // print is captured by value, so it stays valid after this function returns.
    ftp.OnCommand = [print](TFtpClient&, const QByteArray& line) {
        // The password never reaches the terminal or a log.
        const QByteArray shown = line.startsWith("PASS ") ? QByteArrayLiteral("PASS ****") : line;
        print(QStringLiteral("> ") + QString::fromLatin1(shown));
    };
    // The handler already bound is copied at this moment, so the capture keeps its lines only if
    // BindFtpClientEvents ran first. Calling this twice prints each reply twice.
    ftp.OnResponse = [print, next = ftp.OnResponse](TFtpClient& sender, const QByteArray& line) {
        print(QStringLiteral("< ") + QString::fromLatin1(line));
        if (next)
            next(sender, line);
    };
}
