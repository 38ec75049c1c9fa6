// pellaro-cli report: logs in to a recorder, prints its report and what it is.
#include "CliCommand.h"
#include "CliConnection.h"
#include "ConnectLogin.h"
#include "FtpClient.h"
#include "RecorderRules.h"
#include "ReplyCapture.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Parses the connection options, logs in, sends ReportCommand with the reply capture armed, then
// prints the captured report and its classification as JSON or text. It returns CliExit::Failed
// when parsing fails, when login fails, or when the reply is not captured.
int RunReport(CliContext& ctx)
{
    CliConnection conn;
    if (const int rc = ParseCliConnection(ctx, conn); rc != CliExit::Ok)
        return rc;
    const QString& host = conn.host;
    const int port = conn.port;

    TFtpClient ftp;
    ReplyCapture capture(ctx.workFolder);
    BindFtpClientEvents(ftp, capture, *ctx.messages);
    TraceFtpDialogue(ctx, ftp);
    // With no terminal to re-prompt on, a failed login gives up.
    FixedConnectPrompt prompt(host, port, conn.user, conn.password, 0);
    CliProgress progress;
    RecorderAddress address{host.toLatin1(), port};
    LinkParts link{ftp, prompt, *ctx.messages, progress, address};
    // A failed login returns at once, without the Quit that the later paths send.
    if (!ConnectLogin(link, QCoreApplication::translate("Cli", "Report: Login")))
        return CliExit::Failed;

    // Classify only: the report command must not write into the download folder.
    capture.Arm(true);
    // Cleared first, so that what is printed comes only from this command's reply.
    capture.DeviceReport.clear();
    ftp.Quote(ReportCommand);
    // Success is read from CaptureReply having gone false during Quote, and the check comes before
    // Disarm.
    const bool captured = !capture.CaptureReply;
    capture.Disarm();
    if (!captured) {
        ReportFtpError(ftp, *ctx.messages);
        // Quit is sent only while still connected, on the failure path as on the success path.
        if (ftp.Connected())
            ftp.Quit();
        return CliExit::Failed;
    }
    // ixta only chooses the text label; the JSON output gives the raw ConnectedKind number.
    const bool ixta = capture.ConnectedKind == RecorderType::Ixta;
    const bool fax = IsFaxServer(capture.DeviceReport);
    if (ctx.IsSet(CliOption::Json)) {
        // The report bytes are read as Latin-1, one character per byte.
        const QJsonObject o{{QStringLiteral("deviceReport"), QString::fromLatin1(capture.DeviceReport)},
                            {QStringLiteral("recorderType"), capture.ConnectedKind},
                            {QStringLiteral("faxServer"), fax}};
        CliOutBytes(QJsonDocument(o).toJson(QJsonDocument::Indented));
    } else {
        // The report goes out as raw bytes with a newline, not through the locale conversion of
        // CliOut.
        CliOutBytes(capture.DeviceReport + '\n');
        CliOut(QCoreApplication::translate("Cli", "Recorder type: %1 (%2)")
                   .arg(QString::number(capture.ConnectedKind),
                        ixta ? QStringLiteral("Ixta") : QCoreApplication::translate("Cli", "Other devices")));
        CliOut(fax ? QCoreApplication::translate("Cli", "Fax server: yes")
                   : QCoreApplication::translate("Cli", "Fax server: no"));
    }
    if (ftp.Connected())
        ftp.Quit();
    return CliExit::Ok;
}

void ReportOptions(QCommandLineParser& parser)
{
    AddConnectionOptions(parser);
    parser.addOption(CliOption::JsonOption(QCoreApplication::translate("Cli", "the report and its classification")));
}

// CliRegistration inserts this definition into the registry under "report" during static
// initialization.
const CliRegistration reg({"report", "--host H [--port P] --user U [--password-file F]",
                           QT_TRANSLATE_NOOP("Cli", "log in, print the recorder's report line and its classification"),
                           0, 0, &ReportOptions, &RunReport, true});

} // namespace
