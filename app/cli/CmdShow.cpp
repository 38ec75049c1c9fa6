// pellaro-cli show: the local configuration as LoadSnapshot reads it.
#include "CliCommand.h"
#include "ConfigSnapshot.h"
#include "WorkFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Latin-1 maps each byte to one character, so any byte sequence converts without loss or
// rejection.
QString Text(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

// Passwords are shown only on request (--show-passwords): output ends up in terminals,
// logs and scripts' files.
QByteArray SnapshotJson(const ConfigSnapshot& s, bool showPasswords)
{
    // Each account gets a name and a number, and a password key only when showPasswords is set.
    QJsonArray accounts;
    for (const tFTPInfo& a : s.Accounts) {
        QJsonObject account{{QStringLiteral("name"), Text(a.Name)}, {QStringLiteral("number"), Text(a.Number)}};
        if (showPasswords)
            account.insert(QStringLiteral("password"), Text(a.Password));
        accounts.append(account);
    }
    QJsonArray numbers;
    for (const QByteArray& n : s.Numbers)
        numbers.append(Text(n));
    // recorderType and listMode stay raw numbers here, while the table turns them into words.
    const QJsonObject root{{QStringLiteral("deviceReport"), Text(s.DeviceReport)},
                           {QStringLiteral("recorderType"), s.RecorderType},
                           {QStringLiteral("listMode"), s.ListMode},
                           {QStringLiteral("messageFile"), s.MessageFile},
                           {QStringLiteral("messagePresent"), s.MessagePresent},
                           {QStringLiteral("messageSeconds"), s.MessageSeconds},
                           {QStringLiteral("accounts"), accounts},
                           {QStringLiteral("numbers"), numbers}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QString SnapshotTable(const ConfigSnapshot& s, bool showPasswords)
{
    // Indexed by ListMode 0 to 2, so 1 prints "Black list"; a value outside that range such as 5
    // prints as "5".
    static const char* modes[] = {"None", "Black list", "White list"};
    QString out;
    out += QStringLiteral("Device report:  %1\n").arg(Text(s.DeviceReport));
    out += QStringLiteral("Recorder type:  %1\n")
               .arg(s.RecorderType == 0 ? QStringLiteral("Ixta") : QStringLiteral("Other devices"));
    out +=
        QStringLiteral("Number list:    %1\n")
            .arg(s.ListMode >= 0 && s.ListMode <= 2 ? QLatin1String(modes[s.ListMode]) : QString::number(s.ListMode));
    out += QStringLiteral("Message:        %1\n").arg(s.MessagePresent ? s.MessageFile : QStringLiteral("none"));
    const QString numberCaption = s.RecorderType == 0 ? QStringLiteral("Line") : QStringLiteral("Telephone number");
    out += QStringLiteral("\nFTP accounts (%1):\n").arg(s.Accounts.size());
    // Starts at 4, the length of the header "Name", and grows to the longest account name in
    // bytes; for the names "Al" and "Reception" it becomes 9.
    int nameWidth = 4;
    for (const tFTPInfo& a : s.Accounts)
        nameWidth = std::max(nameWidth, static_cast<int>(a.Name.size()));
    // Starts at the caption length, so the header never overflows its own column.
    int numberWidth = static_cast<int>(numberCaption.size());
    for (const tFTPInfo& a : s.Accounts)
        numberWidth = std::max(numberWidth, static_cast<int>(a.Number.size()));
    const auto row = [&](const QString& name, const QString& number, const QString& password) -> QString {
        // A negative width in arg left-aligns and pads; with nameWidth 9, "Al" becomes "Al" plus 7
        // spaces. The number column is padded only when a password column follows it, so lines
        // have no trailing spaces.
        QString line = QStringLiteral("  %1  %2").arg(name, -nameWidth).arg(number, showPasswords ? -numberWidth : 0);
        if (showPasswords)
            line += QStringLiteral("  ") + password;
        return line + QLatin1Char('\n');
    };
    // The header goes through the same lambda, so it lines up with the account rows.
    out += row(QStringLiteral("Name"), numberCaption, QStringLiteral("Password"));
    for (const tFTPInfo& a : s.Accounts)
        out += row(Text(a.Name), Text(a.Number), Text(a.Password));
    out += QStringLiteral("\nNumbers (%1):\n").arg(s.Numbers.size());
    for (const QByteArray& n : s.Numbers)
        out += QStringLiteral("  %1\n").arg(Text(n));
    return out;
}

void ShowOptions(QCommandLineParser& parser)
{
    parser.addOption(CliOption::JsonOption(QCoreApplication::translate("Cli", "the configuration")));
    parser.addOption({QStringLiteral("show-passwords"), QCoreApplication::translate("Cli", "Include the passwords.")});
}

// Loads the snapshot from the current folder under the work folder; on a load failure it returns
// CliExit::Failed and prints nothing to stdout.
int RunShow(CliContext& ctx)
{
    const bool json = ctx.IsSet(CliOption::Json);
    const bool showPasswords = ctx.IsSet(QStringLiteral("show-passwords"));
    ConfigSnapshot snap;
    if (!LoadSnapshot(snap, CurrentFolderOf(ctx.workFolder), *ctx.messages))
        return CliExit::Failed;
    // The JSON bytes are written as produced, while the table is converted to the local 8-bit
    // encoding.
    if (json)
        CliOutBytes(SnapshotJson(snap, showPasswords));
    else
        CliOutBytes(SnapshotTable(snap, showPasswords).toLocal8Bit());
    return CliExit::Ok;
}

// Registered under "show"; it takes no positional arguments in its usage line.
const CliRegistration
    reg({"show", "",
         QT_TRANSLATE_NOOP("Cli",
                           "print the local configuration (the current folder); passwords only with --show-passwords"),
         0, 0, &ShowOptions, &RunShow, true});

} // namespace
