// pellaro-cli fleet: many recorders from an inventory — backups kept in git, their log and
// differences, and one change applied to many recorders with the window's procedures.
#include "CliCommand.h"
#include "CliConnection.h"
#include "ConfigSnapshot.h"
#include "FleetJobs.h"
#include "History.h"
#include "Inventory.h"
#include "Keyring.h"
#include "SaveDiff.h"
#include "Unitstring.h"
#include "WorkFolder.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <mutex>
#include <vector>

namespace {

// Each name is used twice, once where the option is added to the parser and once where its value
// is read, so both sides must use these constants.
const QString JobsOption = QStringLiteral("jobs");
const QString HistoryOption = QStringLiteral("history");
const QString InventoryOption = QStringLiteral("inventory");
const QString OnlyOption = QStringLiteral("only");
const QString DryRunOption = QStringLiteral("dry-run");
const QString NumbersOption = QStringLiteral("numbers");
const QString MessageOption = QStringLiteral("message");
const QString ListModeOption = QStringLiteral("list-mode");
const QString AccountRemoveOption = QStringLiteral("account-remove");
const QString AccountSetOption = QStringLiteral("account-set");
const QString AccountPasswordFileOption = QStringLiteral("account-password-file");
const QString AccountNumberOption = QStringLiteral("account-number");
const QString AccountLineOption = QStringLiteral("account-line");

// The --jobs help text states the default as "8" in words, so it must follow any change here;
// MaxJobs is the upper bound ParseJobs accepts.
constexpr int DefaultJobs = 8;
constexpr int MaxJobs = 64;

QString Shown(const QByteArray& bytes)
{
    // Latin-1 maps each byte to one character, so any report bytes convert, none are lost or
    // rejected.
    return QString::fromLatin1(bytes);
}

// Progress lines on stderr, one at a time from whichever thread has news.
void Progress(const QString& text)
{
    // The static mutex is shared by every caller on every thread; holding it through CliErr keeps
    // lines from parallel jobs whole, one after another.
    static std::mutex mutex;
    const std::lock_guard guard(mutex);
    CliErr(text);
}

QString HistoryFolder(const CliContext& ctx)
{
    // Without --history the folder is "history" inside the work folder, whose path ends in a
    // separator.
    const QString dir =
        ctx.IsSet(HistoryOption) ? ctx.Value(HistoryOption) : ctx.workFolder + QStringLiteral("history");
    // Cleaned and made absolute so the lock, the messages and the JSON all show one form;
    // "h/../hist" relative to the current directory becomes an absolute path ending in "hist".
    return QDir::cleanPath(QDir(dir).absolutePath());
}

bool ParseJobs(const CliContext& ctx, int& jobs, int& rc)
{
    // jobs keeps DefaultJobs when --jobs is absent; rc is written only on failure.
    jobs = DefaultJobs;
    if (!ctx.IsSet(JobsOption))
        return true;
    bool ok = false;
    jobs = ctx.Value(JobsOption).toInt(&ok);
    // "0", "65" and "abc" are rejected; "1" to "64" are accepted.
    if (!ok || jobs < 1 || jobs > MaxJobs) {
        rc = ctx.UsageError(QCoreApplication::translate("Cli", "--jobs needs a number from 1 to %1").arg(MaxJobs));
        return false;
    }
    return true;
}

bool LoadInventory(const QString& path, Inventory& inventory)
{
    // ReadInventory collects all errors instead of stopping at the first, and each is printed on
    // its own line.
    QStringList errors;
    if (ReadInventory(path, inventory, &errors))
        return true;
    for (const QString& e : std::as_const(errors))
        CliErr(e);
    return false;
}

// The recorders of the inventory that --only names (all without it); false after naming
// the ones it does not have.
bool ChosenRecorders(const CliContext& ctx, const Inventory& inventory, QList<InventoryRecorder>& chosen)
{
    QStringList only;
    // --only may be repeated and each value may hold commas: "--only a,b --only c" gives a, b and
    // c, and the empty piece of "a,,b" is dropped.
    for (const QString& v : ctx.options->values(OnlyOption))
        only += v.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList unknown;
    // Unknown names are gathered rather than failing on the first, so one message lists them all.
    chosen = SelectRecorders(inventory, only, &unknown);
    if (unknown.isEmpty())
        return true;
    CliErr(QCoreApplication::translate("Cli", "The inventory %1 has no recorder %2.")
               .arg(inventory.path, unknown.join(QStringLiteral(", "))));
    return false;
}

// A private scratch folder in the work folder for the recorders of one run, each in a
// subfolder of its own; emptied and removed at the end, whatever happened.
class Scratch
{
public:
    // The template places the scratch folder inside the work folder; QTemporaryDir removes it when
    // m_dir is destroyed.
    explicit Scratch(const QString& workFolder) : m_dir(workFolder + QStringLiteral("fleet-XXXXXX")) {}
    ~Scratch()
    {
        // This body runs before the members are destroyed, so every subfolder handed out is
        // emptied before m_dir removes the scratch folder.
        for (const QString& f : std::as_const(m_folders))
            Clear(f);
    }
    // False after saying why the folder could not be created.
    bool Ready(const QString& workFolder) const
    {
        // FolderFor builds on m_dir.path(), so callers check Ready first and stop on false.
        if (m_dir.isValid())
            return true;
        CliErr(QCoreApplication::translate("Cli", "Cannot create a folder in %1. %2")
                   .arg(workFolder, m_dir.errorString()));
        return false;
    }
    // A new, empty work folder for one recorder.
    QString FolderFor(const QString& name)
    {
        const QString f = m_dir.path() + QLatin1Char('/') + name + QLatin1Char('/');
        // Created with owner-only permissions, since the files a load writes here hold passwords.
        QDir().mkpath(f);
        QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Remembered so the destructor clears it even when a job never reaches its own Clear.
        m_folders.append(f);
        return f;
    }
    // Empties a recorder's folder as soon as its result is in: the files hold passwords.
    static void Clear(const QString& folder)
    {
        // The current and get subfolders are emptied before the folder itself.
        ClearFolder(CurrentFolderOf(folder));
        ClearFolder(GetFolderOf(folder));
        ClearFolder(folder);
    }

private:
    // Owns the scratch folder and removes it on destruction.
    QTemporaryDir m_dir;
    // Every folder FolderFor returned, in the order given.
    QStringList m_folders;
};

// What the run said about one recorder, on one line: the change's note and the procedures'
// messages, in order (on success the questions and their answers).
QString RunText(const FleetOutcome& o)
{
    // A fault that repeats (one per file) is named once, with its count.
    QStringList parts;
    // counts[i] is how often parts[i] was seen; texts are compared after simplified(), so "a  b"
    // and "a b" count as one.
    QList<int> counts;
    const auto add = [&](const QString& text) {
        const qsizetype at = parts.indexOf(text.simplified());
        if (at >= 0) {
            ++counts[at];
        } else {
            parts.append(text.simplified());
            counts.append(1);
        }
    };
    // The note comes first, then the messages: ["cannot read x", "cannot read x", "timeout"] gives
    // "cannot read x (2 times); timeout".
    if (!o.note.isEmpty())
        add(o.note);
    for (const QString& m : o.messages)
        add(m);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (counts[i] > 1)
            parts[i] += QCoreApplication::translate("Cli", " (%1 times)").arg(counts[i]);
    }
    // An outcome with no note and no messages reads "failed".
    return parts.isEmpty() ? QStringLiteral("failed") : parts.join(QStringLiteral("; "));
}

// Prints rows as columns separated by two spaces, the last column as it is.
void PrintTable(const QList<QStringList>& rows)
{
    // Widths are kept only for the columns before the last, so a long last column never widens the
    // others.
    QList<int> widths;
    for (const QStringList& row : rows) {
        for (int c = 0; c + 1 < row.size(); ++c) {
            if (widths.size() <= c)
                widths.append(0);
            widths[c] = std::max(widths[c], static_cast<int>(row[c].size()));
        }
    }
    for (const QStringList& row : rows) {
        QString line;
        for (int c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
        CliOut(line);
    }
}

std::function<void(const QString&)> TraceFor(const CliContext& ctx, const QString& name)
{
    // An empty function when --verbose is off.
    if (!ctx.verbose)
        return {};
    // The name is captured by value, so the function outlives this call; lines go through
    // Progress, so traces from parallel jobs keep whole.
    return [name](const QString& line) { Progress(name + QStringLiteral(" ") + line); };
}

// ---- backup ----
// The progress lines on stderr are prose in the user's language; the result words in them and
// in the table (committed, unchanged, failed; sent, dry run), the table's headings, --json and
// the commit message in the history stay English for scripts and for git.

struct BackupRow
{
    // One of the three words the header comment names; scripts read it.
    QString result; // "committed", "unchanged", "failed"
    // The full commit id; the table and progress show its first seven characters.
    QString commit;
    FleetOutcome outcome;
    // A failure from the history's commit, kept apart from the load's messages and reported in
    // their place.
    QString error;
};

// Loads the chosen recorders in parallel, commits each configuration to the history as its result
// comes in, clears its folder, then prints a table or JSON; exit Ok only when no recorder failed.
int RunBackup(CliContext& ctx)
{
    int jobs = DefaultJobs, rc = CliExit::Ok;
    if (!ParseJobs(ctx, jobs, rc))
        return rc;
    Inventory inventory;
    if (!LoadInventory(ctx.args.first(), inventory))
        return CliExit::Failed;

    // The history is opened before the lock because the lock lives in the history's folder.
    BackupHistory history(HistoryFolder(ctx));
    QString error;
    if (!history.Open(&error)) {
        CliErr(error);
        return CliExit::Failed;
    }
    // One backup run at a time per history.
    WorkFolderLock lock(history.Folder() + QLatin1Char('/'));
    if (!lock.Acquire(&error)) {
        CliErr(error);
        return CliExit::Failed;
    }
    // Declared after the lock, so the scratch folders are cleared and removed before the lock is
    // released at any return.
    Scratch scratch(ctx.workFolder);
    if (!scratch.Ready(ctx.workFolder))
        return CliExit::Failed;

    QList<InventoryRecorder> chosen;
    if (!ChosenRecorders(ctx, inventory, chosen))
        return CliExit::Failed;
    const QList<FleetTarget> targets = ResolvePasswords(chosen);
    const int n = static_cast<int>(targets.size());
    QStringList folders;
    // All folders are made on this thread before the parallel run, so the jobs only read targets
    // and folders.
    for (const FleetTarget& t : targets)
        folders.append(scratch.FolderFor(t.recorder.name));
    // Sized up front so each job writes only rows[i] and nothing grows while jobs run.
    std::vector<BackupRow> rows(static_cast<size_t>(n));
    Progress(QCoreApplication::translate("Cli", "fleet backup: %1 recorder(s), up to %2 at a time, into %3")
                 .arg(n)
                 .arg(std::min(jobs, n))
                 .arg(history.Folder()));
    // Counts results as they are reported, so "[2/5]" is the second result in, whichever recorder
    // it belongs to.
    int reported = 0;
    RunInParallel(
        n, jobs,
        [&](int i) {
            FleetOptions options;
            options.trace = TraceFor(ctx, targets[i].recorder.name);
            // Each job loads one recorder into its own folder and keeps the outcome for the second
            // callback.
            rows[static_cast<size_t>(i)].outcome = LoadRecorder(targets[i], folders[i], options);
        },
        [&](int i) {
            BackupRow& row = rows[static_cast<size_t>(i)];
            const InventoryRecorder& r = targets[i].recorder;
            if (!row.outcome.ok) {
                row.result = QStringLiteral("failed");
            } else {
                // The "Report: " line is read back by ReportOf for fleet log, so its prefix must
                // stay as it is.
                const QString message =
                    QStringLiteral("%1: backup of %2:%3 at %4\n\nReport: %5\n")
                        .arg(r.name, r.host)
                        .arg(r.port)
                        .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")),
                             Shown(row.outcome.deviceReport));
                QString why;
                // The commit takes the recorder's current folder under its scratch folder; the
                // three outcomes map to the three result words.
                switch (history.Commit(r.name, CurrentFolderOf(folders[i]), message, &row.commit, &why)) {
                case BackupHistory::Outcome::Committed:
                    row.result = QStringLiteral("committed");
                    break;
                case BackupHistory::Outcome::Unchanged:
                    row.result = QStringLiteral("unchanged");
                    break;
                case BackupHistory::Outcome::Failed:
                    row.result = QStringLiteral("failed");
                    row.error = why;
                    break;
                }
            }
            // Cleared right after the commit, whatever its outcome, so passwords do not stay on
            // disk until the whole run ends.
            Scratch::Clear(folders[i]);
            // A failure shows the history's error if there is one, else what the load said;
            // otherwise the short commit id, or nothing when there is no id.
            const QString detail = row.result == QLatin1String("failed")
                                       ? (row.error.isEmpty() ? RunText(row.outcome) : row.error)
                                       : row.commit.left(7);
            Progress(QCoreApplication::translate("Cli", "[%1/%2] %3: %4 (%5 s)")
                         .arg(++reported)
                         .arg(n)
                         .arg(r.name, detail.isEmpty() ? row.result : row.result + QLatin1Char(' ') + detail)
                         .arg(row.outcome.elapsedMs / 1000.0, 0, 'f', 1));
        });

    bool allOk = true;
    if (ctx.IsSet(CliOption::Json)) {
        QJsonArray list;
        for (int i = 0; i < n; ++i) {
            const BackupRow& row = rows[static_cast<size_t>(i)];
            // allOk is worked out while the output is built, in either branch.
            allOk = allOk && row.result != QLatin1String("failed");
            QJsonArray messages = QJsonArray::fromStringList(row.outcome.messages);
            // The history's error comes after the load's messages.
            if (!row.error.isEmpty())
                messages.append(row.error);
            list.append(QJsonObject{{QStringLiteral("name"), targets[i].recorder.name},
                                    {QStringLiteral("result"), row.result},
                                    {QStringLiteral("commit"), row.commit.isEmpty() ? QJsonValue() : row.commit},
                                    {QStringLiteral("deviceReport"), Shown(row.outcome.deviceReport)},
                                    {QStringLiteral("seconds"), row.outcome.elapsedMs / 1000.0},
                                    {QStringLiteral("messages"), messages}});
        }
        CliOutBytes(QJsonDocument(QJsonObject{{QStringLiteral("ok"), allOk},
                                              {QStringLiteral("history"), history.Folder()},
                                              {QStringLiteral("recorders"), list}})
                        .toJson(QJsonDocument::Indented));
    } else {
        QList<QStringList> table{
            {QStringLiteral("RECORDER"), QStringLiteral("RESULT"), QStringLiteral("COMMIT"), QStringLiteral("DETAIL")}};
        for (int i = 0; i < n; ++i) {
            const BackupRow& row = rows[static_cast<size_t>(i)];
            const bool failed = row.result == QLatin1String("failed");
            allOk = allOk && !failed;
            table.append(
                {targets[i].recorder.name, row.result, row.commit.isEmpty() ? QStringLiteral("-") : row.commit.left(7),
                 failed ? (row.error.isEmpty() ? RunText(row.outcome) : row.error) : Shown(row.outcome.deviceReport)});
        }
        PrintTable(table);
    }
    return allOk ? CliExit::Ok : CliExit::Failed;
}

// ---- log ----

// The report line a backup's message records.
QString ReportOf(const QString& message)
{
    // Only the first "Report: " line counts; mid(8) drops its eight-character prefix, so "Report:
    // ABC" gives "ABC", and a message without one gives an empty string.
    for (const QString& line : message.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Report: ")))
            return line.mid(8);
    }
    return {};
}

int RunLog(CliContext& ctx)
{
    const QString name = ctx.args.first();
    // The name is checked before the history is touched.
    if (!IsRecorderName(name))
        return ctx.UsageError(QCoreApplication::translate("Cli", "%1 cannot name a recorder").arg(name));
    BackupHistory history(HistoryFolder(ctx));
    QString error;
    QList<BackupHistory::Version> versions;
    // OpenExisting is used here where backup uses Open.
    if (!history.OpenExisting(&error) || !history.Log(name, versions, &error)) {
        CliErr(error);
        return CliExit::Failed;
    }
    // In JSON an empty list is printed with exit Ok; only the text form treats no backups as a
    // failure.
    if (ctx.IsSet(CliOption::Json)) {
        QJsonArray list;
        for (const BackupHistory::Version& v : std::as_const(versions))
            list.append(QJsonObject{{QStringLiteral("commit"), v.id},
                                    {QStringLiteral("time"), v.time.toString(Qt::ISODate)},
                                    {QStringLiteral("deviceReport"), ReportOf(v.message)},
                                    {QStringLiteral("message"), v.message}});
        CliOutBytes(QJsonDocument(list).toJson(QJsonDocument::Indented));
        return CliExit::Ok;
    }
    if (versions.isEmpty()) {
        CliErr(QCoreApplication::translate("Cli", "There is no backup of %1 in %2.").arg(name, history.Folder()));
        return CliExit::Failed;
    }
    for (const BackupHistory::Version& v : std::as_const(versions))
        CliOut(
            QStringLiteral("%1  %2  %3")
                .arg(v.id.left(7), v.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")), ReportOf(v.message)));
    return CliExit::Ok;
}

// ---- diff ----

// A backup as the command line names it: "~N" is the Nth backup of name before its last
// ("~0" the last), anything else a commit id as "fleet log" prints it (or any git revision).
bool ResolveBackup(BackupHistory& history, const QString& name, const QString& given, QString& revision)
{
    // Set first, so anything not starting with "~" passes through unchanged, and a missing
    // argument gives an empty revision.
    revision = given;
    if (!given.startsWith(QLatin1Char('~')))
        return true;
    bool ok = false;
    // "~" alone leaves nothing to convert, so ok is false and it is rejected like "~-1" or "~x".
    const int back = given.mid(1).toInt(&ok);
    QList<BackupHistory::Version> versions;
    QString error;
    if (!ok || back < 0) {
        CliErr(QCoreApplication::translate("Cli", "%1: ~N needs a number N of backups before the last").arg(given));
        return false;
    }
    if (!history.Log(name, versions, &error)) {
        CliErr(error);
        return false;
    }
    // The log lists backups newest first, so with three backups "~2" is the oldest and "~3" is
    // refused.
    if (back >= versions.size()) {
        CliErr(QCoreApplication::translate("Cli", "%1 has %2 backup(s); there is no %3.")
                   .arg(name)
                   .arg(versions.size())
                   .arg(given));
        return false;
    }
    revision = versions[back].id;
    return true;
}

// One argument compares the last backup with the recorder now (needs --inventory); two compare
// FROM with the last backup; three compare FROM with TO. Every failure returns DiffExit::Trouble.
int RunFleetDiff(CliContext& ctx)
{
    const QString name = ctx.args.first();
    if (!IsRecorderName(name)) {
        // The usage error's own code is dropped so the exit stays 2.
        ctx.UsageError(QCoreApplication::translate("Cli", "%1 cannot name a recorder").arg(name));
        return DiffExit::Trouble;
    }
    const bool againstRecorder = ctx.args.size() < 2;
    if (againstRecorder && !ctx.IsSet(InventoryOption)) {
        ctx.UsageError(QCoreApplication::translate(
            "Cli", "comparing the last backup with the recorder now needs --inventory FILE"));
        return DiffExit::Trouble;
    }
    BackupHistory history(HistoryFolder(ctx));
    QString error;
    if (!history.OpenExisting(&error)) {
        CliErr(error);
        return DiffExit::Trouble;
    }
    QString from, to;
    // Both are resolved before any folder is made, so a bad "~N" stops the run early; with two
    // arguments "to" stays empty.
    if (!ResolveBackup(history, name, ctx.args.value(1), from) || !ResolveBackup(history, name, ctx.args.value(2), to))
        return DiffExit::Trouble;
    Scratch scratch(ctx.workFolder);
    if (!scratch.Ready(ctx.workFolder))
        return DiffExit::Trouble;
    // The older configuration: FROM, or the last backup when comparing with the recorder.
    const QString olderFolder = scratch.FolderFor(QStringLiteral("older"));
    // An empty revision extracts the last backup, which is the older side when comparing with the
    // recorder.
    if (!history.Extract(name, againstRecorder ? QString() : from, olderFolder, nullptr, &error)) {
        CliErr(error);
        return DiffExit::Trouble;
    }
    QString newerFolder;
    if (againstRecorder) {
        Inventory inventory;
        if (!LoadInventory(ctx.Value(InventoryOption), inventory))
            return DiffExit::Trouble;
        QStringList unknown;
        // Only one name is asked for, so an empty result is the one failure to check.
        const QList<InventoryRecorder> chosen = SelectRecorders(inventory, {name}, &unknown);
        if (chosen.isEmpty()) {
            CliErr(
                QCoreApplication::translate("Cli", "The inventory %1 has no recorder %2.").arg(inventory.path, name));
            return DiffExit::Trouble;
        }
        // chosen is not empty here, so targets.first() has a recorder to load.
        const QList<FleetTarget> targets = ResolvePasswords(chosen);
        const QString work = scratch.FolderFor(QStringLiteral("now"));
        FleetOptions options;
        options.trace = TraceFor(ctx, name);
        // The live configuration is loaded into its own "now" folder, and its current subfolder is
        // the newer side.
        const FleetOutcome o = LoadRecorder(targets.first(), work, options);
        if (!o.ok) {
            for (const QString& m : o.messages)
                CliErr(m);
            CliErr(QCoreApplication::translate("Cli", "%1: the configuration could not be read from the recorder.")
                       .arg(name));
            return DiffExit::Trouble;
        }
        newerFolder = CurrentFolderOf(work);
    } else {
        newerFolder = scratch.FolderFor(QStringLiteral("newer"));
        // With only FROM given, "to" is empty and the last backup is extracted as the newer side.
        if (!history.Extract(name, to, newerFolder, nullptr, &error)) {
            CliErr(error);
            return DiffExit::Trouble;
        }
    }
    ConfigSnapshot older, newer;
    if (!LoadSnapshot(older, olderFolder, *ctx.messages) || !LoadSnapshot(newer, newerFolder, *ctx.messages))
        return DiffExit::Trouble;
    // Both sides are configurations read from files, unlike the local-against-recorder comparison
    // of the diff command.
    const SaveDiff diff = CompareConfigurations(older, olderFolder, newer, newerFolder);
    return PrintDiff(ctx, diff);
}

// ---- apply ----

// Reads the one change the command line asks for; CliExit::Ok or the code to end with.
int ReadChange(const CliContext& ctx, FleetChange& change)
{
    // The account field options are not kinds: they only modify --account-set.
    const QStringList kinds{NumbersOption, MessageOption, ListModeOption, AccountRemoveOption, AccountSetOption};
    QStringList given;
    for (const QString& k : kinds) {
        if (ctx.IsSet(k))
            given.append(QStringLiteral("--") + k);
    }
    // "--numbers f --message m" counts two and is refused, as is giving none.
    if (given.size() != 1)
        return ctx.UsageError(
            QCoreApplication::translate("Cli", "give exactly one change: --numbers FILE, --message FILE, --list-mode "
                                               "MODE, --account-remove NAME or --account-set NAME"));
    const bool accountFields =
        ctx.IsSet(AccountPasswordFileOption) || ctx.IsSet(AccountNumberOption) || ctx.IsSet(AccountLineOption);
    // The fields are refused with --account-remove too, not only alone.
    if (accountFields && !ctx.IsSet(AccountSetOption))
        return ctx.UsageError(
            QCoreApplication::translate("Cli", "--account-password-file, --account-number and --account-line go with "
                                               "--account-set"));
    if (ctx.IsSet(NumbersOption)) {
        change.kind = FleetChange::Kind::Numbers;
        LineList lines;
        QString error;
        if (!LoadLines(lines, ctx.Value(NumbersOption), &error)) {
            CliErr(error);
            return CliExit::Failed;
        }
        // One number a line, as the number list file holds them; blank lines are no numbers.
        for (const QByteArray& line : std::as_const(lines)) {
            if (!line.trimmed().isEmpty())
                change.numbers.append(line);
        }
    } else if (ctx.IsSet(MessageOption)) {
        change.kind = FleetChange::Kind::Message;
        // Made absolute against the current directory now, so the path does not depend on where
        // the jobs run.
        change.messageSource = QFileInfo(ctx.Value(MessageOption)).absoluteFilePath();
        if (!QFileInfo(change.messageSource).isFile()) {
            CliErr(QCoreApplication::translate("Cli", "%1 does not exist").arg(change.messageSource));
            return CliExit::Failed;
        }
    } else if (ctx.IsSet(ListModeOption)) {
        change.kind = FleetChange::Kind::ListMode;
        const QString mode = ctx.Value(ListModeOption).toLower();
        const QStringList modes{QStringLiteral("none"), QStringLiteral("black"), QStringLiteral("white")};
        // Lower-cased first, so "BLACK" works; the index is the mode: none 0, black 1, white 2,
        // and anything else gives -1.
        change.listMode = static_cast<int>(modes.indexOf(mode));
        if (change.listMode < 0)
            return ctx.UsageError(QCoreApplication::translate("Cli", "--list-mode takes none, black or white"));
    } else {
        const bool remove = ctx.IsSet(AccountRemoveOption);
        change.kind = remove ? FleetChange::Kind::AccountRemove : FleetChange::Kind::AccountSet;
        change.accountName = ctx.Value(remove ? AccountRemoveOption : AccountSetOption);
        QByteArray bytes;
        // An empty name is refused as well as one that is not 8-bit text.
        if (change.accountName.isEmpty() || !ArgumentBytes(change.accountName, bytes))
            return ctx.UsageError(
                QCoreApplication::translate("Cli", "the account name must be 8-bit text and not empty"));
        if (ctx.IsSet(AccountPasswordFileOption)) {
            QString error;
            if (!ReadSecretFile(ctx.Value(AccountPasswordFileOption), change.password, &error)) {
                CliErr(error);
                return CliExit::Failed;
            }
            // Each set* flag marks that its field was given, and is raised only after the value
            // was read without error.
            change.setPassword = true;
        }
        if (ctx.IsSet(AccountNumberOption)) {
            if (!ArgumentBytes(ctx.Value(AccountNumberOption), change.number))
                return ctx.UsageError(QCoreApplication::translate("Cli", "the telephone number must be 8-bit text"));
            change.setNumber = true;
        }
        if (ctx.IsSet(AccountLineOption)) {
            bool ok = false;
            change.line = ctx.Value(AccountLineOption).toInt(&ok);
            // Lines outside 1 to 8 are refused.
            if (!ok || change.line < 1 || change.line > 8)
                return ctx.UsageError(QCoreApplication::translate("Cli", "--account-line takes 1 to 8"));
            change.setLine = true;
        }
    }
    return CliExit::Ok;
}

QString ApplyResult(const FleetOutcome& o, bool dryRun)
{
    // Failure beats everything; an ok outcome that sent nothing is "unchanged", even in a dry run.
    if (!o.ok)
        return QStringLiteral("failed");
    if (!o.sent)
        return QStringLiteral("unchanged");
    return dryRun ? QStringLiteral("dry run") : QStringLiteral("sent");
}

// Reads the change, the inventory and the chosen recorders, runs ApplyToRecorder on each in
// parallel, clears each folder as its result arrives, then prints JSON, or the steps and a table;
// exit Ok only when every outcome is ok.
int RunApply(CliContext& ctx)
{
    int jobs = DefaultJobs, rc = CliExit::Ok;
    if (!ParseJobs(ctx, jobs, rc))
        return rc;
    FleetChange change;
    // The change is checked before the inventory is read, so a bad option is reported without
    // touching any file.
    if (const int changeRc = ReadChange(ctx, change); changeRc != CliExit::Ok)
        return changeRc;
    Inventory inventory;
    if (!LoadInventory(ctx.args.first(), inventory))
        return CliExit::Failed;
    QList<InventoryRecorder> chosen;
    if (!ChosenRecorders(ctx, inventory, chosen))
        return CliExit::Failed;
    Scratch scratch(ctx.workFolder);
    if (!scratch.Ready(ctx.workFolder))
        return CliExit::Failed;
    const bool dryRun = ctx.IsSet(DryRunOption);
    const QList<FleetTarget> targets = ResolvePasswords(chosen);
    const int n = static_cast<int>(targets.size());
    QStringList folders;
    for (const FleetTarget& t : targets)
        folders.append(scratch.FolderFor(t.recorder.name));
    std::vector<FleetOutcome> outcomes(static_cast<size_t>(n));
    Progress(QCoreApplication::translate("Cli", "fleet apply%1: %2 recorder(s), up to %3 at a time")
                 .arg(dryRun ? QStringLiteral(" --dry-run") : QString())
                 .arg(n)
                 .arg(std::min(jobs, n)));
    int reported = 0;
    RunInParallel(
        n, jobs,
        [&](int i) {
            FleetOptions options;
            // The --yes/--no answer from the context is passed on to every recorder's procedures.
            options.answer = ctx.answer;
            options.dryRun = dryRun;
            options.trace = TraceFor(ctx, targets[i].recorder.name);
            outcomes[static_cast<size_t>(i)] = ApplyToRecorder(targets[i], folders[i], change, options);
        },
        [&](int i) {
            // The folder is emptied before the result line is printed, as in backup.
            Scratch::Clear(folders[i]);
            const FleetOutcome& o = outcomes[static_cast<size_t>(i)];
            Progress(QCoreApplication::translate("Cli", "[%1/%2] %3: %4 (%5 s)")
                         .arg(++reported)
                         .arg(n)
                         .arg(targets[i].recorder.name, ApplyResult(o, dryRun))
                         .arg(o.elapsedMs / 1000.0, 0, 'f', 1));
        });

    bool allOk = true;
    for (const FleetOutcome& o : outcomes)
        allOk = allOk && o.ok;
    if (ctx.IsSet(CliOption::Json)) {
        QJsonArray list;
        for (int i = 0; i < n; ++i) {
            const FleetOutcome& o = outcomes[static_cast<size_t>(i)];
            QJsonObject entry{{QStringLiteral("name"), targets[i].recorder.name},
                              {QStringLiteral("ok"), o.ok},
                              {QStringLiteral("result"), ApplyResult(o, dryRun)},
                              {QStringLiteral("note"), o.note},
                              {QStringLiteral("deviceReport"), Shown(o.deviceReport)},
                              {QStringLiteral("messages"), QJsonArray::fromStringList(o.messages)}};
            const QJsonObject steps = StepsJson(o.steps);
            for (auto it = steps.begin(); it != steps.end(); ++it)
                entry.insert(it.key(), it.value());
            list.append(entry);
        }
        CliOutBytes(QJsonDocument(QJsonObject{{QStringLiteral("ok"), allOk},
                                              {QStringLiteral("dryRun"), dryRun},
                                              {QStringLiteral("recorders"), list}})
                        .toJson(QJsonDocument::Indented));
        // The JSON branch returns here, so the step lines and table below are not printed.
        return allOk ? CliExit::Ok : CliExit::Failed;
    }
    // What each save sent (or, in a dry run, would send), then one line per recorder. Like the
    // table and its result words, the steps and the line naming their recorder stay English:
    // scripts read them.
    for (int i = 0; i < n; ++i) {
        const FleetOutcome& o = outcomes[static_cast<size_t>(i)];
        // Recorders whose save had no steps get no block.
        if (o.steps.isEmpty())
            continue;
        CliOut(targets[i].recorder.name + (dryRun ? QStringLiteral(": would send") : QStringLiteral(": sent")));
        for (const SaveStep& step : o.steps)
            CliOut(QStringLiteral("  ") + StepText(step) +
                   (!dryRun && !step.done ? QStringLiteral(" (failed)") : QString()));
    }
    QList<QStringList> table{{QStringLiteral("RECORDER"), QStringLiteral("RESULT"), QStringLiteral("DETAIL")}};
    for (int i = 0; i < n; ++i) {
        const FleetOutcome& o = outcomes[static_cast<size_t>(i)];
        // What the procedures said (the questions with their answers, e.g. the reload declined)
        // matters on success too; without a word from them, the recorder's report.
        const bool quiet = o.note.isEmpty() && o.messages.isEmpty();
        table.append(
            {targets[i].recorder.name, ApplyResult(o, dryRun), o.ok && quiet ? Shown(o.deviceReport) : RunText(o)});
    }
    PrintTable(table);
    return allOk ? CliExit::Ok : CliExit::Failed;
}

// ---- password ----

int RunPasswordSet(CliContext& ctx)
{
    // The registration asks for exactly one argument, the recorder name.
    const QString name = ctx.args.first();
    if (!IsRecorderName(name))
        return ctx.UsageError(QCoreApplication::translate("Cli", "%1 cannot name a recorder").arg(name));
    QByteArray password;
    QString error;
    // "-" makes ReadSecretFile read the password from standard input.
    if (!ReadSecretFile(QStringLiteral("-"), password, &error)) {
        CliErr(error);
        return CliExit::Failed;
    }
    if (password.isEmpty()) {
        CliErr(QCoreApplication::translate("Cli", "No password on standard input; nothing was stored."));
        return CliExit::Failed;
    }
    if (!Keyring::Store(name, password, &error)) {
        CliErr(error);
        return CliExit::Failed;
    }
    // The confirmation goes to standard error, so standard output stays empty.
    CliErr(QCoreApplication::translate("Cli", "Stored the password of %1 in the keyring.").arg(name));
    return CliExit::Ok;
}

int RunPasswordClear(CliContext& ctx)
{
    const QString name = ctx.args.first();
    if (!IsRecorderName(name))
        return ctx.UsageError(QCoreApplication::translate("Cli", "%1 cannot name a recorder").arg(name));
    QString error;
    if (!Keyring::Clear(name, &error)) {
        CliErr(error);
        return CliExit::Failed;
    }
    return CliExit::Ok;
}

void HistoryOptionTo(QCommandLineParser& parser)
{
    // Backup, log and diff share this helper, so the option has one name and one help text.
    parser.addOption({HistoryOption,
                      QCoreApplication::translate(
                          "Cli", "The backup history, a git repository (default: history in the work folder)."),
                      QStringLiteral("DIR")});
}

void JobsOptionTo(QCommandLineParser& parser)
{
    // The default stated in this text must follow DefaultJobs.
    parser.addOption({JobsOption, QCoreApplication::translate("Cli", "Serve up to N recorders at a time (default 8)."),
                      QStringLiteral("N")});
}

void OnlyOptionTo(QCommandLineParser& parser)
{
    parser.addOption(
        {OnlyOption,
         QCoreApplication::translate("Cli", "Only the recorder NAME (repeat, or separate names by commas)."),
         QStringLiteral("NAME")});
}

void BackupOptions(QCommandLineParser& parser)
{
    OnlyOptionTo(parser);
    JobsOptionTo(parser);
    HistoryOptionTo(parser);
    parser.addOption(CliOption::JsonOption(QCoreApplication::translate("Cli", "the result of every recorder")));
}

void LogOptions(QCommandLineParser& parser)
{
    HistoryOptionTo(parser);
    parser.addOption(CliOption::JsonOption(QCoreApplication::translate("Cli", "the backups")));
}

// It sits in an anonymous namespace, so it does not clash with the DiffOptions of the
// single-recorder diff command.
void DiffOptions(QCommandLineParser& parser)
{
    HistoryOptionTo(parser);
    parser.addOption({InventoryOption,
                      QCoreApplication::translate(
                          "Cli", "The inventory that names the recorder (needed to compare with the recorder now)."),
                      QStringLiteral("FILE")});
    parser.addOption(CliOption::JsonOption(QCoreApplication::translate("Cli", "the differences")));
}

void ApplyOptions(QCommandLineParser& parser)
{
    OnlyOptionTo(parser);
    parser.addOption({NumbersOption,
                      QCoreApplication::translate("Cli", "Replace the number list with the lines of FILE."),
                      QStringLiteral("FILE")});
    parser.addOption(
        {MessageOption,
         QCoreApplication::translate("Cli", "Encode the audio FILE as each recorder's notification message."),
         QStringLiteral("FILE")});
    parser.addOption({ListModeOption, QCoreApplication::translate("Cli", "Set the list mode: none, black or white."),
                      QStringLiteral("MODE")});
    parser.addOption({AccountRemoveOption,
                      QCoreApplication::translate("Cli", "Delete the FTP account NAME where it exists."),
                      QStringLiteral("NAME")});
    parser.addOption({AccountSetOption,
                      QCoreApplication::translate(
                          "Cli", "Add the FTP account NAME, or change it where it exists, with the fields below."),
                      QStringLiteral("NAME")});
    parser.addOption({AccountPasswordFileOption,
                      QCoreApplication::translate(
                          "Cli", "--account-set: the password, from the first line of F (\"-\": standard input)."),
                      QStringLiteral("F")});
    parser.addOption({AccountNumberOption,
                      QCoreApplication::translate("Cli", "--account-set: the telephone number (not on an Ixta)."),
                      QStringLiteral("N")});
    parser.addOption({AccountLineOption, QCoreApplication::translate("Cli", "--account-set: the line, 1 to 8 (Ixta)."),
                      QStringLiteral("L")});
    // A flag without a value, read with IsSet.
    parser.addOption({DryRunOption, QCoreApplication::translate(
                                        "Cli", "Load and check each recorder and print what its save would send, "
                                               "sending nothing.")});
    JobsOptionTo(parser);
    parser.addOption(CliOption::JsonOption(QCoreApplication::translate("Cli", "the result of every recorder")));
}

// In each registration the two numbers match the argument counts its usage line allows: here
// exactly one inventory.
const CliRegistration regBackup(
    {"fleet backup", "INVENTORY [--only NAME...] [--jobs N] [--history DIR]",
     QT_TRANSLATE_NOOP("Cli", "load every recorder of the inventory and commit each changed configuration to the "
                              "backup history (git)"),
     1, 1, &BackupOptions, &RunBackup, false});
const CliRegistration regLog({"fleet log", "NAME [--history DIR]",
                              QT_TRANSLATE_NOOP("Cli", "list the backups of one recorder, newest first"), 1, 1,
                              &LogOptions, &RunLog, false});
// NAME with up to two revisions, hence one to three arguments.
const CliRegistration regDiff(
    {"fleet diff", "NAME [FROM [TO]] [--history DIR] [--inventory FILE]",
     QT_TRANSLATE_NOOP("Cli", "what changed between two backups of a recorder, from FROM to the last backup, or "
                              "from the last backup to the recorder now (--inventory); exit 0 equal, 1 different, "
                              "2 trouble"),
     1, 3, &DiffOptions, &RunFleetDiff, false});
const CliRegistration
    regApply({"fleet apply",
              "INVENTORY [--only NAME...] (--numbers FILE | --message FILE | --list-mode MODE | "
              "--account-remove NAME | --account-set NAME ...) [--dry-run] [--jobs N]",
              QT_TRANSLATE_NOOP("Cli", "make one change on many recorders with the window's load and save (--yes/--no "
                                       "answer the reload question)"),
              1, 1, &ApplyOptions, &RunApply, false});
// The name is the only argument; the password never appears on the command line.
const CliRegistration regPasswordSet(
    {"fleet password set", "NAME",
     QT_TRANSLATE_NOOP("Cli", "store the password of recorder NAME in the desktop keyring, read from standard "
                              "input"),
     1, 1, nullptr, &RunPasswordSet, false});
const CliRegistration
    regPasswordClear({"fleet password clear", "NAME",
                      QT_TRANSLATE_NOOP("Cli", "remove the password of recorder NAME from the desktop keyring"), 1, 1,
                      nullptr, &RunPasswordClear, false});

} // namespace
