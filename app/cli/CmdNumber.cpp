// pellaro-cli number list|add|remove|clear, list-mode and recorder-type: the number list, its
// mode and the recorder type of the local copy.
#include "CliCommand.h"
#include "CliLocalCopy.h"
#include "ConfigSnapshot.h"
#include "ListMode.h"
#include "WorkFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Prints the refusal and returns the failure code, so that each caller can refuse in one return
// statement; wrong arguments go through ctx.UsageError instead.
int Refuse(const QString& text)
{
    CliErr(text);
    return CliExit::Failed;
}

void ListOptions(QCommandLineParser& parser)
{
    parser.addOption(CliOption::JsonOption(QCoreApplication::translate("Cli", "the numbers")));
}

// With --json each number goes out as Shown makes it; the plain listing writes the stored bytes
// unchanged, one per line.
int RunList(CliContext& ctx)
{
    ConfigSnapshot snap;
    if (!ReadLocalCopy(ctx, snap))
        return CliExit::Failed;
    if (ctx.IsSet(CliOption::Json)) {
        QJsonArray list;
        for (const QByteArray& n : std::as_const(snap.Numbers))
            list.append(Shown(n));
        CliOutBytes(QJsonDocument(list).toJson(QJsonDocument::Indented));
        return CliExit::Ok;
    }
    for (const QByteArray& n : std::as_const(snap.Numbers))
        CliOutBytes(n + '\n');
    return CliExit::Ok;
}

int RunAdd(CliContext& ctx)
{
    ConfigSnapshot snap;
    if (!ReadLocalCopy(ctx, snap))
        return CliExit::Failed;
    // No rule applies to a number, as in the window; only what the file cannot hold is refused.
    for (const QString& arg : std::as_const(ctx.args)) {
        // The arguments are checked one by one, and the first bad one ends the command before
        // WriteLocalCopy. "number add 1 2 x" with a bad "x" therefore adds neither 1 nor 2.
        QByteArray number;
        if (!ArgumentBytes(arg, number))
            return Refuse(QCoreApplication::translate(
                              "Cli", "The number %1 holds a character the recorder's 8-bit text cannot hold.")
                              .arg(arg));
        // A carriage return or line feed would make one number two lines in the file. Duplicates
        // are not checked, so the same number can be added twice.
        if (number.isEmpty() || number.contains('\r') || number.contains('\n'))
            return Refuse(QCoreApplication::translate("Cli", "A number is one line of text and not empty."));
        snap.Numbers.append(number);
    }
    return WriteLocalCopy(ctx, snap);
}

int RunRemove(CliContext& ctx)
{
    ConfigSnapshot snap;
    if (!ReadLocalCopy(ctx, snap))
        return CliExit::Failed;
    QByteArray number;
    // As the window's Delete: one entry goes, the first of that text.
    const qsizetype i = ArgumentBytes(ctx.args.first(), number) ? snap.Numbers.indexOf(number) : -1;
    if (i < 0)
        return Refuse(
            QCoreApplication::translate("Cli", "The number %1 is not in the number list.").arg(ctx.args.first()));
    snap.Numbers.removeAt(i);
    return WriteLocalCopy(ctx, snap);
}

int RunClear(CliContext& ctx)
{
    ConfigSnapshot snap;
    if (!ReadLocalCopy(ctx, snap))
        return CliExit::Failed;
    snap.Numbers.clear();
    return WriteLocalCopy(ctx, snap);
}

// The index is the stored list-mode value: 0 none, 1 black, 2 white.
const char* const ListModeNames[] = {"none", "black", "white"};

int RunListMode(CliContext& ctx)
{
    ConfigSnapshot snap;
    if (!ReadLocalCopy(ctx, snap))
        return CliExit::Failed;
    if (ctx.args.isEmpty()) {
        // A stored value outside 0 to 2 is printed as its number rather than as a name.
        CliOut(snap.ListMode >= 0 && snap.ListMode <= 2 ? QLatin1String(ListModeNames[snap.ListMode])
                                                        : QString::number(snap.ListMode));
        return CliExit::Ok;
    }
    int mode = -1;
    // The name must match exactly and with the same case, so "Black" is a usage error.
    for (int m = 0; m < 3; ++m) {
        if (ctx.args.first() == QLatin1String(ListModeNames[m]))
            mode = m;
    }
    if (mode < 0)
        return ctx.UsageError(QCoreApplication::translate("Cli", "the list mode is none, black or white"));
    // The local copy keeps the list mode only inside the recorder's "CFG.USR"; without one
    // the choice would be lost at once.
    LineList lines;
    const QString cfg = CurrentFolderOf(ctx.workFolder) + ConfigFiles::Settings;
    QString error;
    // When the file is missing or lacks the list mode, error stays empty and the generic text
    // explains it; a read failure prints LoadLines' own error instead.
    if (!QFile::exists(cfg) || !LoadLines(lines, cfg, &error) || !CarriesListMode(lines)) {
        return Refuse(error.isEmpty() ? QCoreApplication::translate(
                                            "Cli", "The local copy has no complete CFG.USR to keep the list mode "
                                                   "in; load the configuration from the Sonvault first.")
                                      : error);
    }
    // The mode is set only once the check above has passed, so nothing is written when the local
    // copy has no CFG.USR to hold it.
    snap.ListMode = mode;
    return WriteLocalCopy(ctx, snap);
}

int RunRecorderType(CliContext& ctx)
{
    ConfigSnapshot snap;
    if (!ReadLocalCopy(ctx, snap))
        return CliExit::Failed;
    if (ctx.args.isEmpty()) {
        // Only 0 prints as ixta; every other stored value prints as other, while setting the type
        // writes only 0 or 1.
        CliOut(snap.RecorderType == 0 ? QStringLiteral("ixta") : QStringLiteral("other"));
        return CliExit::Ok;
    }
    const QString type = ctx.args.first();
    if (type != QLatin1String("ixta") && type != QLatin1String("other"))
        return ctx.UsageError(QCoreApplication::translate("Cli", "the recorder type is ixta or other"));
    // Existing numbers are not converted; the line check runs at the next save.
    snap.RecorderType = type == QLatin1String("ixta") ? 0 : 1;
    return WriteLocalCopy(ctx, snap);
}

const CliRegistration regList({"number list", "", QT_TRANSLATE_NOOP("Cli", "print the number list, one number a line"),
                               0, 0, &ListOptions, &RunList, true});
const CliRegistration regAdd({"number add", "NUMBER...", QT_TRANSLATE_NOOP("Cli", "append numbers to the number list"),
                              1, -1, nullptr, &RunAdd, true});
const CliRegistration regRemove({"number remove", "NUMBER",
                                 QT_TRANSLATE_NOOP("Cli", "remove a number from the number list (its first entry)"), 1,
                                 1, nullptr, &RunRemove, true});
const CliRegistration regClear({"number clear", "", QT_TRANSLATE_NOOP("Cli", "empty the number list"), 0, 0, nullptr,
                                &RunClear, true});
const CliRegistration regListMode({"list-mode", "[none|black|white]",
                                   QT_TRANSLATE_NOOP("Cli", "print or set how the recorder uses the number list"), 0, 1,
                                   nullptr, &RunListMode, true});
const CliRegistration
    regType({"recorder-type", "[ixta|other]",
             QT_TRANSLATE_NOOP("Cli", "print or set the recorder type (Ixta: accounts have lines 1 to 8)"), 0, 1,
             nullptr, &RunRecorderType, true});

} // namespace
