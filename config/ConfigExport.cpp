/*
 * Moves a local configuration copy to and from a JSON document. ReadConfigExport gathers the
 * snapshot, the optional message recording and the optional CFG.USR lines from a folder;
 * ExportDocument writes them as JSON, with each byte mapped to one Latin-1 character.
 * ParseExportDocument checks a document field by field and reports the first problem as text.
 * ImportConfig writes a parsed ConfigExport into a temporary folder beside the work folder and
 * then copies it over the current folder. Both directions share the Key names and the Latin-1
 * rule, so exported text reads back byte for byte.
 */
#include "ConfigExport.h"

#include "ListMode.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>

namespace {

namespace Key {
// Field names shared by export and parse; renaming one makes documents written before unreadable.
const QString Format = QStringLiteral("format");
const QString Version = QStringLiteral("version");
const QString DeviceReport = QStringLiteral("deviceReport");
const QString RecorderType = QStringLiteral("recorderType");
const QString ListMode = QStringLiteral("listMode");
const QString Accounts = QStringLiteral("accounts");
const QString Numbers = QStringLiteral("numbers");
const QString Message = QStringLiteral("message");
const QString Settings = QStringLiteral("recorderSettings");
const QString Name = QStringLiteral("name");
const QString Password = QStringLiteral("password");
const QString Number = QStringLiteral("number");
const QString File = QStringLiteral("file");
const QString Base64 = QStringLiteral("base64");
} // namespace Key

// Each byte becomes the character of the same code (0 to 255), which ReadText's Latin-1 check
// turns back into the same byte.
QJsonValue Text(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

// Checks an object's keys against the known ones, so that a misspelt field is not ignored.
bool OnlyKnownKeys(const QJsonObject& o, const QStringList& known, const QString& where, QString* error)
{
    // Example: where "accounts[2]" with a key "nmae" gives the error accounts[2]: unknown field
    // "nmae".
    for (const QString& key : o.keys()) {
        if (!known.contains(key)) {
            *error = QCoreApplication::translate("Messages", "%1: unknown field \"%2\"").arg(where, key);
            return false;
        }
    }
    return true;
}

// A text field: a string whose characters are all Latin-1 and, when oneLine, no line end.
bool ReadText(const QJsonValue& v, const QString& where, bool oneLine, QByteArray& out, QString* error)
{
    if (!v.isString()) {
        *error = QCoreApplication::translate("Messages", "%1: a text is expected").arg(where);
        return false;
    }
    const QString s = v.toString();
    for (const QChar c : s) {
        // The code is shown as four hex digits padded with zeros, e.g. U+20ac.
        if (c.unicode() > 0xFF) {
            *error =
                QCoreApplication::translate("Messages", "%1: the character U+%2 is not an 8-bit (Latin-1) character")
                    .arg(where, QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
            return false;
        }
        // Every caller in this file passes oneLine true; settings lines are joined with "\r" on
        // import, so a line end inside one would split it.
        if (oneLine && (c == QLatin1Char('\r') || c == QLatin1Char('\n'))) {
            *error =
                QCoreApplication::translate("Messages", "%1: a line end cannot be stored in this field").arg(where);
            return false;
        }
    }
    out = s.toLatin1();
    return true;
}

bool ReadInteger(const QJsonValue& v, const QString& where, int low, int high, int& out, QString* error)
{
    // Non-numbers read as -1.5 and fail the isDouble test; 2.5 fails the whole-number test because
    // it truncates to 2.
    const double d = v.toDouble(-1.5);
    if (!v.isDouble() || d != static_cast<double>(static_cast<long long>(d)) || d < low || d > high) {
        *error = QCoreApplication::translate("Messages", "%1: a whole number from %2 to %3 is expected")
                     .arg(where, QString::number(low), QString::number(high));
        return false;
    }
    out = static_cast<int>(d);
    return true;
}

} // namespace

bool ReadConfigExport(const QString& folder, IMessageService& messages, ConfigExport& out)
{
    // Reset first so a failed read leaves no data from an earlier call.
    out = ConfigExport{};
    if (!LoadSnapshot(out.Snapshot, folder, messages))
        return false;
    // Sorted by raw bytes, so the exported order does not depend on the order in the folder;
    // stable keeps the order of equal names.
    std::stable_sort(out.Snapshot.Accounts.begin(), out.Snapshot.Accounts.end(),
                     [](const tFTPInfo& a, const tFTPInfo& b) { return a.Name < b.Name; });
    QString error;
    if (out.Snapshot.MessagePresent) {
        out.MessageFile = out.Snapshot.MessageFile;
        // MessageFile is a name relative to the folder.
        if (!ReadFileBytes(folder + out.MessageFile, out.MessageData, &error)) {
            messages.ShowError(error);
            return false;
        }
    }
    const QString cfg = folder + ConfigFiles::Settings;
    // CFG.USR is optional; without it HasSettings stays false and the export writes null.
    if (QFile::exists(cfg)) {
        if (!LoadLines(out.SettingsLines, cfg, &error)) {
            messages.ShowError(error);
            return false;
        }
        // The lines read from the folder are stamped with the snapshot's recorder type and list
        // mode before they are exported.
        StampLocalListMode(out.SettingsLines, out.Snapshot.RecorderType, out.Snapshot.ListMode);
        out.HasSettings = true;
    }
    return true;
}

QByteArray ExportDocument(const ConfigExport& config)
{
    const ConfigSnapshot& s = config.Snapshot;
    QJsonArray accounts;
    for (const tFTPInfo& a : s.Accounts)
        accounts.append(
            QJsonObject{{Key::Name, Text(a.Name)}, {Key::Password, Text(a.Password)}, {Key::Number, Text(a.Number)}});
    QJsonArray numbers;
    for (const QByteArray& n : s.Numbers)
        numbers.append(Text(n));
    QJsonValue message;
    // No message file gives a null value, which ParseExportDocument accepts as no message.
    if (!config.MessageFile.isEmpty())
        message = QJsonObject{{Key::File, config.MessageFile},
                              {Key::Base64, QString::fromLatin1(config.MessageData.toBase64())}};
    QJsonValue settings;
    if (config.HasSettings) {
        QJsonArray lines;
        for (const QByteArray& line : config.SettingsLines)
            lines.append(Text(line));
        settings = lines;
    }
    const QJsonObject root{{Key::Format, ExportFormatName},
                           {Key::Version, ExportFormatVersion},
                           {Key::DeviceReport, Text(s.DeviceReport)},
                           {Key::RecorderType, s.RecorderType},
                           {Key::ListMode, s.ListMode},
                           {Key::Accounts, accounts},
                           {Key::Numbers, numbers},
                           {Key::Message, message},
                           {Key::Settings, settings}};
    // Indented output.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool ParseExportDocument(const QByteArray& document, ConfigExport& out, QString* error)
{
    out = ConfigExport{};
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(document, &pe);
    if (pe.error != QJsonParseError::NoError) {
        *error = QCoreApplication::translate("Messages", "not a JSON document: %1 at offset %2")
                     .arg(pe.errorString(), QString::number(pe.offset));
        return false;
    }
    if (!doc.isObject()) {
        *error = QCoreApplication::translate("Messages", "not a Pellaro configuration: the document is no JSON object");
        return false;
    }
    const QJsonObject root = doc.object();
    // A missing format reads as an empty string and fails this check as well.
    if (root.value(Key::Format).toString() != ExportFormatName) {
        *error = QCoreApplication::translate("Messages", "not a Pellaro configuration: \"%1\" is not \"%2\"")
                     .arg(Key::Format, ExportFormatName);
        return false;
    }
    // The version must be a JSON number equal to ExportFormatVersion; a numeric string is refused.
    if (!root.value(Key::Version).isDouble() || root.value(Key::Version).toDouble() != ExportFormatVersion) {
        *error = QCoreApplication::translate("Messages", "\"%1\": only version %2 is known")
                     .arg(Key::Version, QString::number(ExportFormatVersion));
        return false;
    }
    if (!OnlyKnownKeys(root,
                       {Key::Format, Key::Version, Key::DeviceReport, Key::RecorderType, Key::ListMode, Key::Accounts,
                        Key::Numbers, Key::Message, Key::Settings},
                       QStringLiteral("document"), error))
        return false;

    ConfigSnapshot& s = out.Snapshot;
    // Read into an int first; the range 0 to 1 makes the narrowing to uint8 exact.
    int type = 0;
    if (!ReadText(root.value(Key::DeviceReport), Key::DeviceReport, true, s.DeviceReport, error) ||
        !ReadInteger(root.value(Key::RecorderType), Key::RecorderType, 0, 1, type, error) ||
        !ReadInteger(root.value(Key::ListMode), Key::ListMode, 0, std::numeric_limits<int>::max(), s.ListMode, error))
        return false;
    s.RecorderType = static_cast<std::uint8_t>(type);

    if (!root.value(Key::Accounts).isArray()) {
        *error = QCoreApplication::translate("Messages", "%1: a list is expected").arg(Key::Accounts);
        return false;
    }
    QSet<QByteArray> names;
    const QJsonArray accounts = root.value(Key::Accounts).toArray();
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        // Field paths in errors read like accounts[0].password.
        const QString where = QStringLiteral("accounts[%1]").arg(i);
        if (!accounts[i].isObject()) {
            *error = QCoreApplication::translate("Messages", "%1: an object is expected").arg(where);
            return false;
        }
        const QJsonObject a = accounts[i].toObject();
        tFTPInfo info;
        if (!OnlyKnownKeys(a, {Key::Name, Key::Password, Key::Number}, where, error) ||
            !ReadText(a.value(Key::Name), where + QStringLiteral(".name"), true, info.Name, error) ||
            !ReadText(a.value(Key::Password), where + QStringLiteral(".password"), true, info.Password, error) ||
            !ReadText(a.value(Key::Number), where + QStringLiteral(".number"), true, info.Number, error))
            return false;
        // Each account is stored as a file named after it, so its name must make a plain file
        // name.
        if (!IsPlainFileName(AccountFileName(info.Name).toLatin1())) {
            *error = QCoreApplication::translate("Messages", "%1.%2: the account name cannot be used as a file name")
                         .arg(where, Key::Name);
            return false;
        }
        // Duplicates are exact byte matches here: "abc" and "ABC" are both accepted.
        if (names.contains(info.Name)) {
            *error = QCoreApplication::translate("Messages", "%1.%2: the account %3 appears twice")
                         .arg(where, Key::Name, QString::fromLatin1(info.Name));
            return false;
        }
        names.insert(info.Name);
        s.Accounts.append(info);
    }

    if (!root.value(Key::Numbers).isArray()) {
        *error = QCoreApplication::translate("Messages", "%1: a list is expected").arg(Key::Numbers);
        return false;
    }
    const QJsonArray numbers = root.value(Key::Numbers).toArray();
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        QByteArray n;
        const QString where = QStringLiteral("numbers[%1]").arg(i);
        if (!ReadText(numbers[i], where, true, n, error))
            return false;
        // The number list file skips empty lines, so an empty number would not survive.
        if (n.isEmpty()) {
            *error = QCoreApplication::translate("Messages", "%1: a number is not empty").arg(where);
            return false;
        }
        s.Numbers.append(n);
    }

    const QJsonValue message = root.value(Key::Message);
    // An absent key is undefined, not null, so it fails the object check below; the key must be
    // present as null or an object.
    if (!message.isNull()) {
        if (!message.isObject()) {
            *error = QCoreApplication::translate("Messages", "%1: null or an object is expected").arg(Key::Message);
            return false;
        }
        const QJsonObject m = message.toObject();
        if (!OnlyKnownKeys(m, {Key::File, Key::Base64}, Key::Message, error))
            return false;
        out.MessageFile = m.value(Key::File).toString();
        // Only the two message file names the local copy uses are allowed.
        if (out.MessageFile != ConfigFiles::ShortMessage && out.MessageFile != ConfigFiles::LongMessage) {
            *error = QCoreApplication::translate("Messages", "%1.%2: \"%3\" or \"%4\" is expected")
                         .arg(Key::Message, Key::File, ConfigFiles::ShortMessage, ConfigFiles::LongMessage);
            return false;
        }
        const auto decoded = QByteArray::fromBase64Encoding(m.value(Key::Base64).toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // A non-string value reads as "", which decodes to empty without error, so the type is
        // checked separately.
        if (!m.value(Key::Base64).isString() || !decoded) {
            *error = QCoreApplication::translate("Messages", "%1.%2: not base64 text").arg(Key::Message, Key::Base64);
            return false;
        }
        out.MessageData = *decoded;
        // RIFF must start the data and WAVE sit at bytes 8 to 11; data shorter than 12 bytes
        // fails.
        if (!out.MessageData.startsWith("RIFF") || out.MessageData.mid(8, 4) != "WAVE") {
            *error =
                QCoreApplication::translate("Messages", "%1.%2: not a RIFF/WAVE file").arg(Key::Message, Key::Base64);
            return false;
        }
    }

    const QJsonValue settings = root.value(Key::Settings);
    // As with message, an absent key is undefined and fails the array check.
    if (!settings.isNull()) {
        if (!settings.isArray()) {
            *error = QCoreApplication::translate("Messages", "%1: null or a list is expected").arg(Key::Settings);
            return false;
        }
        const QJsonArray lines = settings.toArray();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray line;
            if (!ReadText(lines[i], QStringLiteral("recorderSettings[%1]").arg(i), true, line, error))
                return false;
            out.SettingsLines.append(line);
        }
        out.HasSettings = true;
    }
    // The local copy keeps a list mode only inside "CFG.USR" (as the list-mode command says):
    // without the lines to carry it, the mode would be lost on import without a word.
    if (s.ListMode != 0 && !(out.HasSettings && CarriesListMode(out.SettingsLines))) {
        *error = QCoreApplication::translate(
                     "Messages", "%1: a list mode other than 0 is kept only in the recorder's \"CFG.USR\"; %2 needs 8 "
                                 "lines or more")
                     .arg(Key::ListMode, Key::Settings);
        return false;
    }
    return true;
}

bool ImportConfig(const ConfigExport& config, const QString& workFolder, const QString& currentFolder,
                  IMessageService& messages)
{
    QString error;
    // Shows the error text and returns false; SaveSnapshot reports its own errors, so its failure
    // returns false directly.
    const auto fail = [&] {
        messages.ShowError(error);
        return false;
    };
    // The new local copy is built beside the old one, then put in place as a whole.
    QTemporaryDir build(workFolder + QStringLiteral("import-XXXXXX"));
    if (!build.isValid()) {
        error = QCoreApplication::translate("Messages", "Cannot create a folder in \"%1\". %2")
                    .arg(workFolder, build.errorString());
        return fail();
    }
    // Trailing slash because the file names are appended directly.
    const QString folder = build.path() + QLatin1Char('/');
    // Account names are bytes that need not be valid in the system's encoding: the files go
    // by their byte names before the folder itself is removed.
    const ScopedClear clear{folder};
    // Settings lines are written joined by "\r".
    if (config.HasSettings && !WriteFileBytes(folder + ConfigFiles::Settings,
                                              JoinLines(config.SettingsLines, QByteArrayLiteral("\r")), &error))
        return fail();
    if (!config.MessageFile.isEmpty() && !WriteFileBytes(folder + config.MessageFile, config.MessageData, &error))
        return fail();
    // SaveSnapshot writes the report, the accounts and the numbers and stamps the list mode
    // into "CFG.USR", exactly as a File > Save of the window.
    if (!SaveSnapshot(config.Snapshot, folder, messages))
        return false;
    // Until this copy the current folder is untouched, so a failure in any earlier step leaves it
    // as it was.
    if (!CopyFolder(folder, currentFolder, &error))
        return fail();
    return true;
}
