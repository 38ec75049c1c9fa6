/*
 * Turns the connection options shared by the commands that talk to a recorder into a
 * CliConnection, and refuses a password given on the command line. It also sends the --verbose FTP
 * trace to stderr, shows progress on stderr and formats a save's steps and a diff as text or JSON.
 * AddConnectionOptions has to be called on a command's parser before ParseCliConnection reads it,
 * because both use the option names below. CliProgress draws a bar that redraws itself when stderr
 * is a terminal, and plain percent and text lines when it is not.
 */
#include "CliConnection.h"

#include "FtpClient.h"
#include "LoadSave.h"
#include "SaveDiff.h"

#include <QJsonDocument>

#include "Unitstring.h"
#include <QJsonArray>

#include <cstdio>
#include <unistd.h>

namespace {
// These names are shared by AddConnectionOptions and ParseCliConnection, so both always agree on
// the same option.
const QString HostOption = QStringLiteral("host");
const QString PortOption = QStringLiteral("port");
const QString UserOption = QStringLiteral("user");
const QString PasswordFileOption = QStringLiteral("password-file");
const QString PasswordOption = QStringLiteral("password");
} // namespace

void AddConnectionOptions(QCommandLineParser& parser)
{
    parser.addOption({HostOption, QCoreApplication::translate("Cli", "The recorder's address."), QStringLiteral("H")});
    parser.addOption(
        {PortOption, QCoreApplication::translate("Cli", "The recorder's FTP port (default 21)."), QStringLiteral("P")});
    parser.addOption({UserOption, QCoreApplication::translate("Cli", "The FTP user name."), QStringLiteral("U")});
    parser.addOption(
        {PasswordFileOption,
         QCoreApplication::translate("Cli", "Read the FTP password from the first line of F (\"-\": standard input); "
                                            "default: the environment variable PELLARO_PASSWORD."),
         QStringLiteral("F")});
    // Only there to refuse it with the reason.
    QCommandLineOption password(PasswordOption, QString(), QStringLiteral("PASSWORD"));
    // Kept out of -h so the help never suggests it, yet the parser still accepts it and
    // ParseCliConnection can refuse it.
    password.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(password);
}

int ParseCliConnection(const CliContext& ctx, CliConnection& out)
{
    // This is checked first, so a password on the command line is refused even when --host or
    // --user is also missing.
    if (ctx.IsSet(PasswordOption))
        return ctx.UsageError(
            QCoreApplication::translate("Cli", "the password is never taken from the command line; "
                                               "use --password-file F or the environment variable PELLARO_PASSWORD"));
    // A --host given as an empty value counts as missing. An empty --user passes this check.
    if (!ctx.IsSet(HostOption) || !ctx.IsSet(UserOption) || ctx.Value(HostOption).isEmpty())
        return ctx.UsageError(QCoreApplication::translate("Cli", "--host and --user are required"));
    out.host = ctx.Value(HostOption);
    if (ctx.IsSet(PortOption)) {
        bool ok = false;
        out.port = ctx.Value(PortOption).toInt(&ok);
        // Input that is not a number fails toInt, and "0" or "70000" fail the range check. Without
        // --port the default of 21 stays.
        if (!ok || out.port < 1 || out.port > 65535)
            return ctx.UsageError(QCoreApplication::translate("Cli", "--port needs a number from 1 to 65535"));
    }
    out.user = ctx.Value(UserOption).toLocal8Bit();
    // --password-file comes before the environment variable. A file that cannot be read ends with
    // Failed (1), not Usage, and its message carries no command prefix.
    if (ctx.IsSet(PasswordFileOption)) {
        QString error;
        if (!ReadSecretFile(ctx.Value(PasswordFileOption), out.password, &error)) {
            CliErr(error);
            return CliExit::Failed;
        }
    } else if (qEnvironmentVariableIsSet("PELLARO_PASSWORD")) {
        out.password = qgetenv("PELLARO_PASSWORD");
    } else {
        return ctx.UsageError(
            QCoreApplication::translate("Cli", "no password: give --password-file F or set PELLARO_PASSWORD"));
    }
    return CliExit::Ok;
}

void TraceFtpDialogue(const CliContext& ctx, TFtpClient& ftp)
{
    if (!ctx.verbose)
        return;
    TraceFtpLines(ftp, [](const QString& line) { CliErr(line); });
}

// Decided once here. A stderr redirected to a file or pipe gets plain lines instead of the bar.
CliProgress::CliProgress() : m_terminal(::isatty(STDERR_FILENO) == 1) {}

void CliProgress::ShowProgress()
{
    // The position set before the window appears (10) is the first one printed.
    if (!m_terminal && !m_shown)
        CliErr(QStringLiteral("[%1%]").arg(m_position, 3));
    // In plain mode the line printed above is the only output of this call, because Draw does
    // nothing off a terminal.
    m_shown = true;
    Draw();
}

void CliProgress::SetPosition(int position)
{
    // Repeated positions are dropped, so plain mode prints one line for each change. Before
    // ShowProgress the value is stored without being printed.
    if (position == m_position)
        return;
    m_position = position;
    if (!m_terminal && m_shown)
        CliErr(QStringLiteral("[%1%]").arg(position, 3));
    Draw();
}

void CliProgress::SetText(const QString& text)
{
    // As the window's progress: the procedures' fixed texts (context "Messages") translated.
    m_text = QCoreApplication::translate("Messages", text.toUtf8().constData());
    // In plain mode each non-empty text gets its own line, even while progress is not shown.
    if (!m_terminal && !m_text.isEmpty())
        CliErr(m_text);
    Draw();
}

void CliProgress::HideProgress()
{
    // "\r" returns to the first column and ESC[K erases the bar, so the next output starts on a
    // clean line.
    if (m_terminal && m_shown)
        std::fputs("\r\033[K", stderr);
    m_shown = false;
}

void CliProgress::Draw()
{
    if (!m_terminal || !m_shown)
        return;
    // The bar is 30 columns wide. Position 50 gives 15 '#' and 15 spaces; position 33 gives
    // 990/100 = 9 '#' and 21 spaces.
    const int filled = m_position * 30 / 100;
    const QString bar = QStringLiteral("\r\033[K[%1%2] %3% %4")
                            .arg(QString(filled, QLatin1Char('#')), QString(30 - filled, QLatin1Char(' ')))
                            .arg(m_position, 3)
                            .arg(m_text);
    std::fputs(bar.toLocal8Bit().constData(), stderr);
    // The bar has no line end, so it is flushed to make it appear at once.
    std::fflush(stderr);
}

QString StepText(const SaveStep& step)
{
    const QString argument = QString::fromLatin1(step.argument);
    switch (step.kind) {
    case SaveStep::Kind::Store:
        return QStringLiteral("STOR ") + argument;
    case SaveStep::Kind::Delete:
        return QStringLiteral("DELE ") + argument;
    case SaveStep::Kind::PatchListMode:
        return QStringLiteral("PATCH %1 list mode %2 -> %3").arg(argument).arg(step.fromMode).arg(step.toMode);
    case SaveStep::Kind::Key:
        return QStringLiteral("LIST ") + argument;
    }
    // Reached only for a kind outside the four cases above.
    return argument;
}

QJsonObject StepsJson(const QList<SaveStep>& steps)
{
    QJsonArray stored, deleted, keys, failed;
    // A default QJsonValue is null, so "listMode" is null when there is no PatchListMode step.
    // When there are several, the last one wins.
    QJsonValue listMode;
    for (const SaveStep& step : steps) {
        const QString argument = QString::fromLatin1(step.argument);
        switch (step.kind) {
        case SaveStep::Kind::Store:
            stored.append(argument);
            break;
        case SaveStep::Kind::Delete:
            deleted.append(argument);
            break;
        case SaveStep::Kind::Key:
            keys.append(argument);
            break;
        case SaveStep::Kind::PatchListMode:
            listMode = QJsonObject{{QStringLiteral("from"), step.fromMode}, {QStringLiteral("to"), step.toMode}};
            break;
        }
    }
    // All four keys are always present, with an empty array when a kind has no steps.
    return {{QStringLiteral("stored"), stored},
            {QStringLiteral("deleted"), deleted},
            {QStringLiteral("listMode"), listMode},
            {QStringLiteral("keyCommands"), keys}};
}

int PrintDiff(const CliContext& ctx, const SaveDiff& diff)
{
    if (ctx.IsSet(CliOption::Json)) {
        CliOutBytes(QJsonDocument(DiffJson(diff)).toJson(QJsonDocument::Indented));
    } else {
        for (const QString& line : DiffLines(diff))
            CliOut(line);
    }
    // The exit code depends only on equality, whether the output was text or JSON.
    return diff.Equal() ? DiffExit::Equal : DiffExit::Different;
}
