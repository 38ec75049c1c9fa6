// pellaro-cli account list|add|set|remove: the FTP accounts of the local copy, with the rules
// of the window's account editor.
#include "AccountRules.h"
#include "CliCommand.h"
#include "CliLocalCopy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Local to this file. The password names match CliConnection.cpp's, so both places refuse
// --password alike.
const QString NameOption = QStringLiteral("name");
const QString PasswordFileOption = QStringLiteral("password-file");
const QString PasswordOption = QStringLiteral("password");
const QString NumberOption = QStringLiteral("number");
const QString LineOption = QStringLiteral("line");

// Both --number and --line are added whatever the recorder type, and ReadFieldOptions refuses the
// one that does not fit the snapshot's type. "account add" uses this function directly; "account
// set" uses it through SetOptions.
void AccountFieldOptions(QCommandLineParser& parser)
{
    parser.addOption({PasswordFileOption,
                      QCoreApplication::translate(
                          "Cli", "Read the account's password from the first line of F (\"-\": standard input)."),
                      QStringLiteral("F")});
    parser.addOption({NumberOption,
                      QCoreApplication::translate("Cli", "The telephone number (recorders other than the Ixta)."),
                      QStringLiteral("N")});
    parser.addOption({LineOption,
                      QCoreApplication::translate("Cli", "The line, 1 to 8 (Ixta; default 4 as in the window)."),
                      QStringLiteral("L")});
    // Only there to refuse it with the reason.
    QCommandLineOption password(PasswordOption, QString(), QStringLiteral("PASSWORD"));
    password.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(password);
}

void SetOptions(QCommandLineParser& parser)
{
    parser.addOption({NameOption, QCoreApplication::translate("Cli", "The new user name."), QStringLiteral("NEW")});
    AccountFieldOptions(parser);
}

void ListOptions(QCommandLineParser& parser)
{
    parser.addOption(CliOption::JsonOption(QCoreApplication::translate("Cli", "the accounts")));
}

// Unlike UsageError, the text has no command prefix and the exit code is Failed (1) rather than
// Usage (2).
int Refuse(const QString& text)
{
    CliErr(text);
    return CliExit::Failed;
}

// The fields as the editor holds them when OK is clicked: what the command line gives,
// the account's current values for the rest.
struct EditorFields
{
    // Kept as a QString until StoreFields converts it to Latin-1, so a character outside Latin-1
    // is refused there.
    QString name;
    QByteArray password;
    QByteArray number;
    int line = 4;
};

// Reads the field options into fields; CliExit::Ok or the code to end with.
int ReadFieldOptions(const CliContext& ctx, bool lineMode, EditorFields& fields)
{
    // Only this refusal is a usage error (exit 2). The other refusals below end with Failed (1).
    if (ctx.IsSet(PasswordOption))
        return ctx.UsageError(QCoreApplication::translate(
            "Cli", "a password is never taken from the command line; use --password-file F"));
    // Without --password-file the password passed in stays: empty for add, the account's current
    // one for set.
    if (ctx.IsSet(PasswordFileOption)) {
        QString error;
        if (!ReadSecretFile(ctx.Value(PasswordFileOption), fields.password, &error))
            return Refuse(error);
    }
    // lineMode means RecorderType 0, the Ixta, as the refusal texts show.
    if (lineMode && ctx.IsSet(NumberOption))
        return Refuse(QCoreApplication::translate(
            "Cli", "The recorder type is Ixta: an account has a line (--line 1 to 8), not a "
                   "telephone number."));
    if (!lineMode && ctx.IsSet(LineOption))
        return Refuse(
            QCoreApplication::translate("Cli", "The recorder type is Other devices: an account has a telephone number "
                                               "(--number N), not a line."));
    // A character outside Latin-1, such as '€', makes ArgumentBytes fail.
    if (ctx.IsSet(NumberOption) && !ArgumentBytes(ctx.Value(NumberOption), fields.number))
        return Refuse(QCoreApplication::translate(
            "Cli", "The telephone number holds a character the recorder's 8-bit text cannot hold."));
    if (ctx.IsSet(LineOption)) {
        bool ok = false;
        fields.line = ctx.Value(LineOption).toInt(&ok);
        // "0", "9" or "x" are refused with LineRangeText. Without --line the value passed in
        // stays: 4 for add, EditorLine of the current number for set.
        if (!ok || fields.line < 1 || fields.line > 8)
            return Refuse(LineRangeText);
    }
    return CliExit::Ok;
}

// Accepts the fields as the editor's OK does and stores them at index (appended when -1).
int StoreFields(const CliContext& ctx, ConfigSnapshot& snap, int index, const EditorFields& fields)
{
    // lineMode is taken from the snapshot again here, because StoreFields does not get it from
    // ReadFieldOptions.
    const bool lineMode = snap.RecorderType == 0;
    QByteArray name;
    if (!ArgumentBytes(fields.name, name))
        return Refuse(QCoreApplication::translate(
            "Cli", "The FTP Username holds a character the recorder's 8-bit text cannot hold."));
    // The editor takes no space in a user name: a typed one is refused, a pasted one removed.
    if (WithoutSpaces(fields.name) != fields.name)
        return Refuse(QCoreApplication::translate("Cli", "The FTP Username \"%1\" holds a space; user names have none.")
                          .arg(fields.name));
    // The rules get the list, the index (-1 for a new account) and the texts as Latin-1 strings. A
    // non-empty result is the reason for refusing.
    const QString refusal =
        AccountRefusal(snap.Accounts, index, fields.name, Shown(fields.password), Shown(fields.number), lineMode);
    if (!refusal.isEmpty())
        return Refuse(refusal);
    const tFTPInfo stored = StoredAccount(name, fields.password, fields.number, fields.line, snap.RecorderType);
    // -1 appends the account; any other index replaces the account there.
    if (index < 0)
        snap.Accounts.append(stored);
    else
        snap.Accounts[index] = stored;
    // Nothing is written until every check above has passed, so a refusal leaves the local copy
    // unchanged.
    return WriteLocalCopy(ctx, snap);
}

int RunList(CliContext& ctx)
{
    ConfigSnapshot snap;
    if (!ReadLocalCopy(ctx, snap))
        return CliExit::Failed;
    // Sorted as the window's list is by default: by name, without regard to letter case.
    QList<tFTPInfo> accounts = snap.Accounts;
    // Sorts a copy, so the order of snap.Accounts is untouched. The stable sort keeps file order
    // for names that compare equal, such as "abc" and "ABC".
    std::stable_sort(accounts.begin(), accounts.end(),
                     [](const tFTPInfo& a, const tFTPInfo& b) { return CompareListTexts(a.Name, b.Name) < 0; });
    if (ctx.IsSet(CliOption::Json)) {
        QJsonArray list;
        for (const tFTPInfo& a : std::as_const(accounts))
            list.append(
                QJsonObject{{QStringLiteral("name"), Shown(a.Name)}, {QStringLiteral("number"), Shown(a.Number)}});
        CliOutBytes(QJsonDocument(list).toJson(QJsonDocument::Indented));
        return CliExit::Ok;
    }
    for (const tFTPInfo& a : std::as_const(accounts))
        CliOut(Shown(a.Name) + QLatin1Char('\t') + Shown(a.Number));
    return CliExit::Ok;
}

int RunAdd(CliContext& ctx)
{
    ConfigSnapshot snap;
    if (!ReadLocalCopy(ctx, snap))
        return CliExit::Failed;
    EditorFields fields; // a new account: empty fields, the spin field at 4
    // The registration's minArgs and maxArgs of 1 make NAME the only positional argument.
    fields.name = ctx.args.first();
    if (const int rc = ReadFieldOptions(ctx, snap.RecorderType == 0, fields); rc != CliExit::Ok)
        return rc;
    return StoreFields(ctx, snap, -1, fields);
}

// The index of the account the command's NAME argument names; -1 after saying there is none.
int NamedAccount(const CliContext& ctx, const ConfigSnapshot& snap)
{
    QByteArray name;
    // A NAME that Latin-1 cannot hold cannot match a stored name, so it is reported as no such
    // account.
    const int index = ArgumentBytes(ctx.args.first(), name) ? FindNamedAccount(snap.Accounts, name) : -1;
    if (index < 0)
        Refuse(QCoreApplication::translate("Cli", "There is no FTP account %1.").arg(ctx.args.first()));
    return index;
}

int RunSet(CliContext& ctx)
{
    ConfigSnapshot snap;
    if (!ReadLocalCopy(ctx, snap))
        return CliExit::Failed;
    const int index = NamedAccount(ctx, snap);
    if (index < 0)
        return CliExit::Failed;
    // The editor opens with the account's values (PrepareEdit).
    const tFTPInfo& current = snap.Accounts[index];
    EditorFields fields;
    // Without --name the account keeps its current name.
    fields.name = ctx.IsSet(NameOption) ? ctx.Value(NameOption) : Shown(current.Name);
    fields.password = current.Password;
    fields.number = current.Number;
    fields.line = EditorLine(current.Number);
    if (const int rc = ReadFieldOptions(ctx, snap.RecorderType == 0, fields); rc != CliExit::Ok)
        return rc;
    return StoreFields(ctx, snap, index, fields);
}

int RunRemove(CliContext& ctx)
{
    ConfigSnapshot snap;
    if (!ReadLocalCopy(ctx, snap))
        return CliExit::Failed;
    const int index = NamedAccount(ctx, snap);
    if (index < 0)
        return CliExit::Failed;
    // The account is removed by its index, and the whole snapshot is written back.
    snap.Accounts.removeAt(index);
    return WriteLocalCopy(ctx, snap);
}

// Every account subcommand sets touchesLocalCopy, so each one runs under the work folder's lock.
// "account remove" takes no options of its own (nullptr).
const CliRegistration regList({"account list", "",
                               QT_TRANSLATE_NOOP("Cli", "list the FTP accounts (name and line or telephone number)"), 0,
                               0, &ListOptions, &RunList, true});
const CliRegistration
    regAdd({"account add", "NAME --password-file F [--number N | --line L]",
            QT_TRANSLATE_NOOP("Cli", "add an FTP account as the window's account editor does (name upper-cased)"), 1, 1,
            &AccountFieldOptions, &RunAdd, true});
const CliRegistration regSet({"account set", "NAME [--name NEW] [--password-file F] [--number N | --line L]",
                              QT_TRANSLATE_NOOP("Cli", "change an FTP account as the window's account editor does"), 1,
                              1, &SetOptions, &RunSet, true});
const CliRegistration regRemove({"account remove", "NAME", QT_TRANSLATE_NOOP("Cli", "delete an FTP account"), 1, 1,
                                 nullptr, &RunRemove, true});

} // namespace
