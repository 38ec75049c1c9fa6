/*
 * Implements the copier that replaces program files with downloaded updates: it parses a fixed
 * command line, waits for the running program's process to end, then places each file. PlaceUpdate
 * drives Stage, Place and RollBack over one Placement per file, whose flags record how far that
 * file got so RollBack undoes exactly that much. All files are checked before any is written, all
 * are staged beside their destinations before any is placed, and only after every placement
 * succeeds are backups and consumed ".temp" files removed.
 */
#include "CopyJob.h"

#include "Updater.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Largest process number ParseCopierArguments accepts, so the value fits the 32-bit casts in
// WaitForProgramEnd.
constexpr qint64 MaxPid = 0x7FFFFFFF;
// Polling interval of the wait loop until stillWaiting has been called; SlowPollMs applies from
// then on.
constexpr int PollMs = 100;
constexpr int SlowPollMs = 500;

// On POSIX the name goes through Qt's local file name encoding, so the bytes match what QFile uses
// for the same path.
fs::path ToPath(const QString& s)
{
#ifdef Q_OS_WIN
    return fs::path(s.toStdWString());
#else
    return fs::path(QFile::encodeName(s).toStdString());
#endif
}

QString Reason(const std::error_code& ec)
{
    return QString::fromLocal8Bit(ec.message());
}

// Always returns false, so a parser can report a bad value in one statement: the description, then
// the value in double quotes.
bool Quoted(const QString& what, const QString& value, QString* error)
{
    *error = what + QStringLiteral(" \"") + value + QLatin1Char('"');
    return false;
}

#ifndef Q_OS_WIN
// The process is gone or only its zombie is left (its parent has not collected it yet).
bool Finished(pid_t pid)
{
    // Signal 0 only tests for the process; a failure other than EPERM means there is no such
    // process, while EPERM means it exists under another user.
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // The state letter sits after ") " following the name, e.g. "123 (a) b) S ..." gives S; if
        // /proc cannot be read the process counts as still running.
        const qsizetype close = text.lastIndexOf(')'); // the name in brackets may hold anything
        if (close >= 0 && close + 2 < text.size()) {
            const char state = text.at(close + 2);
            if (state == 'Z' || state == 'X')
                return true;
        }
    }
    return false;
}

// The program file the process runs, or an empty text when that cannot be read.
QString ProcessProgram(pid_t pid)
{
    const QByteArray link = QStringLiteral("/proc/%1/exe").arg(pid).toLocal8Bit();
    char buffer[4096];
    // Fails, giving an empty text, when the process is gone or its link cannot be read, such as
    // for another user's process.
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return QString();
    QString path = QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(n)));
    const QString deleted = QStringLiteral(" (deleted)");
    // Linux appends " (deleted)" when the running file has been removed or replaced on disk, so
    // the suffix is dropped before paths are compared.
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}
#endif

// One file to place.
struct Placement
{
    QString target; // in the UpdateFolder
    QString data;   // target + ".temp" or target
    // Set when a ".temp" file exists beside target; that file then supplies the data and is
    // removed after success.
    bool fromTemp = false;
    QString dest;   // in the program folder
    QString staged; // dest + StagedSuffix
    QString backup; // dest + BackupSuffix, a link to (or copy of) the installed file
    // Whether anything, even a dangling link, was at dest; only then is a backup made and the
    // installed permissions copied.
    bool existed = false;
    // This flag and the two after it record progress for RollBack: staged file created, backup
    // made, rename done.
    bool isStaged = false;
    bool backedUp = false;
    bool placed = false;
};

// The path's folders that do not exist yet, outermost first.
QStringList MissingFolders(const QString& folder)
{
    QStringList missing;
    QString f = QDir::cleanPath(folder);
    // A dangling link counts as present, so the walk stops there and it is not listed for
    // creation; for /a/b/c with only /a existing the result is /a/b, /a/b/c.
    while (!QFileInfo(f).exists() && !QFileInfo(f).isSymLink()) {
        missing.prepend(f);
        const QString up = QFileInfo(f).absolutePath();
        // At the root absolutePath returns the same path, which ends the walk.
        if (up == f)
            break;
        f = up;
    }
    return missing;
}

bool SameFile(const QString& a, const QString& b)
{
    // Identical cleaned paths match without touching the disk; otherwise both must resolve to one
    // canonical path, which is empty for a missing file, so a missing file only matches textually.
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Copies data into a new file at staged (never through an existing file or link there).
bool Stage(Placement& p, bool executable, const LogLine& log)
{
    std::error_code ec;
    const fs::path staged = ToPath(p.staged);
    // symlink_status does not follow links, so a link left at staged is itself removed rather than
    // the file it points to.
    if (fs::symlink_status(staged, ec).type() != fs::file_type::not_found) {
        // A leftover from an interrupted run: ours, and never followed.
        if (!fs::remove(staged, ec) || ec) {
            log(QStringLiteral("error: cannot remove the leftover %1: %2").arg(p.staged, Reason(ec)));
            return false;
        }
    }
    QFile in(p.data);
    if (!in.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("error: cannot read %1: %2").arg(p.data, in.errorString()));
        return false;
    }
    QFile out(p.staged);
    // NewOnly makes the open fail if anything reappeared at staged after the removal, so the data
    // never goes into an existing file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        log(QStringLiteral("error: cannot create %1: %2").arg(p.staged, out.errorString()));
        return false;
    }
    // Set as soon as the file exists, so RollBack also removes a partly written copy.
    p.isStaged = true;
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0) {
            log(QStringLiteral("error: cannot read %1: %2").arg(p.data, in.errorString()));
            return false;
        }
        if (n == 0)
            break;
        if (out.write(block.constData(), n) != n) {
            log(QStringLiteral("error: cannot write %1: %2").arg(p.staged, out.errorString()));
            return false;
        }
    }
    if (!out.flush()) {
        log(QStringLiteral("error: cannot write %1: %2").arg(p.staged, out.errorString()));
        return false;
    }
#ifndef Q_OS_WIN
    // The data reaches the disk before the rename in Place makes this file the installed one.
    if (::fsync(out.handle()) != 0) {
        log(QStringLiteral("error: cannot write %1: %2").arg(p.staged, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
#endif
    out.close();

    // The new file takes the installed file's permissions; the program file and any file
    // that replaces an executable one stay executable.
    fs::perms perms = fs::status(staged, ec).permissions();
    // The installed file's permissions win; if they cannot be read the new file keeps the ones it
    // got on creation.
    if (p.existed) {
        const fs::perms installed = fs::status(ToPath(p.dest), ec).permissions();
        if (!ec)
            perms = installed;
    }
    // Execute bits are added for group and others only where their read bit is set, and always for
    // the owner, so 0644 becomes 0755 and 0640 becomes 0750.
    if (executable) {
        perms |= fs::perms::owner_exec;
        if ((perms & fs::perms::group_read) != fs::perms::none)
            perms |= fs::perms::group_exec;
        if ((perms & fs::perms::others_read) != fs::perms::none)
            perms |= fs::perms::others_exec;
    }
    fs::permissions(staged, perms, fs::perm_options::replace, ec);
    if (ec) {
        log(QStringLiteral("error: cannot set the permissions of %1: %2").arg(p.staged, Reason(ec)));
        return false;
    }
    return true;
}

// Keeps the installed file under its backup name (a hard link, else a copy), then renames
// the staged file over it.
bool Place(Placement& p, const LogLine& log)
{
    std::error_code ec;
    if (p.existed) {
        const fs::path backup = ToPath(p.backup);
        // Anything already at the backup name is cleared first so the link or copy can be created
        // there.
        if (fs::symlink_status(backup, ec).type() != fs::file_type::not_found)
            fs::remove(backup, ec);
        // A hard link keeps the installed file without copying its data; if linking fails a full
        // copy is made, and if that fails too both errors are logged.
        fs::create_hard_link(ToPath(p.dest), backup, ec);
        if (ec) {
            std::error_code linkError = ec;
            fs::copy_file(ToPath(p.dest), backup, ec);
            if (ec) {
                log(QStringLiteral("error: cannot keep a copy of %1 as %2: %3 (%4)")
                        .arg(p.dest, p.backup, Reason(ec), Reason(linkError)));
                fs::remove(backup, ec);
                return false;
            }
        }
        p.backedUp = true;
    }
    // std::filesystem::rename replaces an existing file at dest, so the installed file is swapped
    // for the staged one without first being removed.
    fs::rename(ToPath(p.staged), ToPath(p.dest), ec);
    if (ec) {
        log(QStringLiteral("error: cannot move %1 into place as %2: %3").arg(p.staged, p.dest, Reason(ec)));
        return false;
    }
    p.isStaged = false;
    p.placed = true;
    return true;
}

// Puts back what was installed and removes everything the run created.
void RollBack(std::vector<Placement>& items, const QStringList& createdFolders, const LogLine& log)
{
    std::error_code ec;
    // Items are undone in reverse of the order they were placed.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Placement& p = *it;
        // A placed file with a backup gets the backup renamed over it; a placed file without one
        // was new and is deleted.
        if (p.placed) {
            if (p.backedUp) {
                fs::rename(ToPath(p.backup), ToPath(p.dest), ec);
                if (ec)
                    log(QStringLiteral("error: cannot restore %1 from %2: %3").arg(p.dest, p.backup, Reason(ec)));
                else
                    p.backedUp = false;
            } else if (!fs::remove(ToPath(p.dest), ec) || ec) {
                log(QStringLiteral("error: cannot remove the new file %1: %2").arg(p.dest, Reason(ec)));
            }
        }
        // A backup whose rename in Place then failed was never used and is removed.
        if (p.backedUp && !p.placed) {
            fs::remove(ToPath(p.backup), ec);
            if (ec)
                log(QStringLiteral("error: cannot remove %1: %2").arg(p.backup, Reason(ec)));
        }
        if (p.isStaged) {
            fs::remove(ToPath(p.staged), ec);
            if (ec)
                log(QStringLiteral("error: cannot remove %1: %2").arg(p.staged, Reason(ec)));
        }
    }
    // Folders were recorded outermost first, so walking backwards removes inner ones before their
    // parents; rmdir leaves any folder that is not empty.
    for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it)
        QDir().rmdir(*it);
    log(QStringLiteral("nothing was changed in the program folder"));
}

} // namespace

bool ParseCopierArguments(const QStringList& args, CopierRequest* request, QString* error)
{
    *request = CopierRequest{};
    if (args.isEmpty()) {
        *error = QStringLiteral("no arguments");
        return false;
    }
    if (args.value(0) != QLatin1String("-id"))
        return Quoted(QStringLiteral("the first argument must be -id, not"), args.value(0), error);
    if (args.size() < 2) {
        *error = QStringLiteral("-id needs a process number");
        return false;
    }
    const QString pidText = args.at(1);
    // Only ASCII digits pass, so signs, spaces and empty text are refused before toLongLong, which
    // then fails only on overflow.
    bool ok = !pidText.isEmpty() &&
              std::all_of(pidText.cbegin(), pidText.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const qint64 pid = ok ? pidText.toLongLong(&ok) : 0;
    if (!ok || pid <= 0 || pid > MaxPid)
        return Quoted(QStringLiteral("-id needs a positive process number, not"), pidText, error);
    if (args.value(2) != QLatin1String("-p"))
        return Quoted(QStringLiteral("the third argument must be -p, not"), args.value(2), error);
    if (args.size() < 4) {
        *error = QStringLiteral("-p needs the program path followed by \" -u\"");
        return false;
    }
    const QString suffix = QStringLiteral(" -u");
    QString program = args.at(3);
    if (!program.endsWith(suffix))
        return Quoted(QStringLiteral("-p needs the program path followed by \" -u\", not"), args.at(3), error);
    program.chop(suffix.size());
    // With " -u" removed the rest must be an absolute path to a file, not a folder ending in a
    // separator.
    if (program.isEmpty() || !QDir::isAbsolutePath(program) || program.endsWith(QLatin1Char('/')) ||
        program.endsWith(QLatin1Char('\\')))
        return Quoted(QStringLiteral("-p needs the absolute path of the program file, not"), program, error);
    QStringList targets;
    // Arguments from index 4 on are read in pairs; duplicate targets pass here and are merged in
    // PlaceUpdate.
    for (qsizetype i = 4; i < args.size(); i += 2) {
        if (args.at(i) != QLatin1String("-f"))
            return Quoted(QStringLiteral("expected -f, found"), args.at(i), error);
        if (i + 1 >= args.size() || args.at(i + 1).isEmpty()) {
            *error = QStringLiteral("-f needs a file path");
            return false;
        }
        targets << args.at(i + 1);
    }
    if (targets.isEmpty()) {
        *error = QStringLiteral("no file given (-f)");
        return false;
    }
    request->pid = pid;
    request->program = QDir::cleanPath(program);
    request->targets = targets;
    return true;
}

// Blocks with no time limit until the process ends, calling stillWaiting once after noticeMs. On
// POSIX it also returns OtherProgram when the process number now runs a different program file, so
// a reused number is not waited on.
WaitResult WaitForProgramEnd(qint64 pid, const QString& program, int noticeMs,
                             const std::function<void()>& stillWaiting)
{
    QElapsedTimer timer;
    timer.start();
    bool noticed = false;
#ifdef Q_OS_WIN
    Q_UNUSED(program);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    // A process that cannot be opened is taken as ended.
    if (!process)
        return WaitResult::Ended;
    // Waits noticeMs first, a negative value counting as 0; if the process still runs,
    // stillWaiting is called once before the unbounded wait.
    if (WaitForSingleObject(process, static_cast<DWORD>(noticeMs < 0 ? 0 : noticeMs)) != WAIT_OBJECT_0) {
        if (stillWaiting)
            stillWaiting();
        WaitForSingleObject(process, INFINITE);
    }
    CloseHandle(process);
    Q_UNUSED(noticed);
    return WaitResult::Ended;
#else
    const QString canonicalProgram = QFileInfo(program).canonicalFilePath();
    const auto p = static_cast<pid_t>(pid);
    for (;;) {
        if (Finished(p))
            return WaitResult::Ended;
        const QString running = ProcessProgram(p);
        // Both the given path and its canonical form are accepted, as /proc reports the resolved
        // path; an unreadable link gives no verdict and the wait goes on.
        if (!running.isEmpty() && running != program && running != canonicalProgram)
            return WaitResult::OtherProgram;
        if (!noticed && timer.elapsed() >= noticeMs) {
            noticed = true;
            if (stillWaiting)
                stillWaiting();
        }
        // Polls every 100 ms until the notice, then every 500 ms.
        QThread::msleep(noticed ? SlowPollMs : PollMs);
    }
#endif
}

// Runs in phases: check every target, create missing folders, stage every file, place every file,
// then clean up. A problem found while checking refuses the whole set before anything is written;
// a failure in any later phase calls RollBack and returns false.
bool PlaceUpdate(const QStringList& targets, const QString& updateFolder, const QString& programFolder,
                 const QString& program, const LogLine& log)
{
    // Check everything before anything is written.
    std::vector<Placement> items;
    QSet<QString> destinations;
    bool ok = true;
    // Checking continues past errors so the log lists every problem of the set in one run.
    for (const QString& target : targets) {
        if (!TargetInsideFolder(target, updateFolder)) {
            log(QStringLiteral("error: refused %1: it does not lie inside the update folder %2")
                    .arg(target, updateFolder));
            ok = false;
            continue;
        }
        Placement p;
        p.target = target;
        const QString temp = target + QStringLiteral(".temp");
        const QFileInfo tempInfo(temp);
        // A ".temp" beside the target wins over the target itself; a dangling link there still
        // counts, and then fails the existence check below.
        p.fromTemp = tempInfo.exists() || tempInfo.isSymLink();
        p.data = p.fromTemp ? temp : target;
        if (p.fromTemp && !TargetInsideFolder(temp, updateFolder)) {
            log(QStringLiteral("error: refused %1: it does not lie inside the update folder %2")
                    .arg(temp, updateFolder));
            ok = false;
            continue;
        }
        const QFileInfo data(p.data);
        if (!data.exists()) {
            log(QStringLiteral("error: no data for %1: neither %2 nor %1 exists").arg(target, temp));
            ok = false;
            continue;
        }
        if (!data.isFile()) {
            log(QStringLiteral("error: %1 is not a plain file").arg(p.data));
            ok = false;
            continue;
        }
        // A zero-length file is refused.
        if (data.size() == 0) {
            log(QStringLiteral("error: %1 is empty; it is taken as a download that did not arrive").arg(p.data));
            ok = false;
            continue;
        }
        // The destination keeps the target's path below the update folder, e.g. update folder /u,
        // target /u/lib/a.so and program folder /p give /p/lib/a.so.
        p.dest = programFolder + target.mid(updateFolder.size());
        if (!TargetInsideFolder(p.dest, programFolder)) {
            log(QStringLiteral("error: refused %1: its destination %2 is a symbolic link or leads out of the "
                               "program folder %3")
                    .arg(target, p.dest, programFolder));
            ok = false;
            continue;
        }
        const QString key = QDir::cleanPath(p.dest);
        // A second target with the same cleaned destination is logged and skipped without failing
        // the run.
        if (destinations.contains(key)) {
            log(QStringLiteral("%1 is named more than once; placed once").arg(target));
            continue;
        }
        destinations.insert(key);
        p.staged = p.dest + QLatin1String(StagedSuffix);
        p.backup = p.dest + QLatin1String(BackupSuffix);
        items.push_back(p);
    }
    if (!ok) {
        log(QStringLiteral("nothing was changed in the program folder"));
        return false;
    }

    // Missing subfolders of the program folder are created (and removed again on failure).
    QStringList createdFolders;
    for (Placement& p : items) {
        // Folders are created per item just before its check, so a later item's check already sees
        // folders made for earlier ones.
        for (const QString& folder : MissingFolders(QFileInfo(p.dest).absolutePath())) {
            if (!QDir().mkdir(folder)) {
                log(QStringLiteral("error: cannot create the folder %1").arg(folder));
                RollBack(items, createdFolders, log);
                return false;
            }
            createdFolders << folder;
            log(QStringLiteral("created the folder %1").arg(folder));
        }
        // With its folders in place, the destination is checked once more against links.
        if (!TargetInsideFolder(p.dest, programFolder)) {
            log(QStringLiteral("error: refused %1: its destination leads out of the program folder %2")
                    .arg(p.dest, programFolder));
            RollBack(items, createdFolders, log);
            return false;
        }
        std::error_code ec;
        // symlink_status makes a link at dest count as existing, so it gets a backup and is
        // restored on rollback.
        p.existed = fs::symlink_status(ToPath(p.dest), ec).type() != fs::file_type::not_found;
    }

    for (Placement& p : items) {
        std::error_code ec;
        const bool wasExecutable =
            p.existed && (fs::status(ToPath(p.dest), ec).permissions() &
                          (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
        // Every file is staged before any is placed, so a failed copy leaves installed files
        // untouched; the stage is made executable when the installed file had any execute bit or
        // dest is the program itself.
        if (!Stage(p, wasExecutable || SameFile(p.dest, program), log)) {
            RollBack(items, createdFolders, log);
            return false;
        }
    }
    for (Placement& p : items) {
        // A failure here rolls back the files already placed, restoring each from its backup.
        if (!Place(p, log)) {
            RollBack(items, createdFolders, log);
            return false;
        }
    }

    // Placed: the kept copies and the consumed ".temp" files go.
    for (Placement& p : items) {
        std::error_code ec;
        log(QStringLiteral("placed %1 as %2").arg(p.data, p.dest));
        // Removal failures here are only warnings: every file is already in place and true is
        // returned.
        if (p.backedUp) {
            fs::remove(ToPath(p.backup), ec);
            if (ec)
                log(QStringLiteral("warning: cannot remove %1: %2").arg(p.backup, Reason(ec)));
        }
        // Only consumed ".temp" files are removed; a target used directly stays in the update
        // folder.
        if (p.fromTemp) {
            fs::remove(ToPath(p.data), ec);
            if (ec)
                log(QStringLiteral("warning: cannot remove %1: %2").arg(p.data, Reason(ec)));
        }
    }
    return true;
}
