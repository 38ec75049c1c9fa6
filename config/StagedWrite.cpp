#include "StagedWrite.h"

#include "NativeFs.h"
#include "Unitstring.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QByteArray StagedFolderWrite::TempPrefix = QByteArrayLiteral(".pellaro-staged-");
bool StagedFolderWrite::HardLinksUnavailableForTest = false;

StagedFolderWrite::StagedFolderWrite(const QString& folder) : m_folder(folder), m_native(QFile::encodeName(folder))
{
    for (const QByteArray& name : NativeFs::PlainFiles(folder, true)) {
        if (name.startsWith(TempPrefix))
            NativeFs::Remove(Path(name));
    }
}

StagedFolderWrite::~StagedFolderWrite()
{
    Discard();
}

QByteArray StagedFolderWrite::Path(const QByteArray& name) const
{
    return m_native + name;
}

QString StagedFolderWrite::Shown(const QByteArray& name) const
{
    return NativeFs::Display(m_folder, name);
}

QByteArray StagedFolderWrite::NewTempName()
{
    return TempPrefix + QByteArray::number(static_cast<qlonglong>(::getpid())) + '-' + QByteArray::number(++m_counter);
}

void StagedFolderWrite::Discard()
{
    for (const Entry& e : std::as_const(m_entries)) {
        if (!e.temp.isEmpty())
            NativeFs::Remove(Path(e.temp));
        if (!e.backup.isEmpty())
            NativeFs::Remove(Path(e.backup));
    }
    m_entries.clear();
    m_index.clear();
}

bool StagedFolderWrite::Stage(const QByteArray& name, const QByteArray& data, QString* error)
{
    const auto fail = [&](bool created, int errnum) {
        if (error)
            *error = created ? CannotWriteText(Shown(name), errnum) : CannotCreateText(Shown(name), errnum);
        return false;
    };
    // A folder in the file's place could not be replaced by it.
    struct stat st
    {
    };
    if (::lstat(Path(name).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return fail(false, EISDIR);

    const QByteArray temp = NewTempName();
    const QByteArray tempPath = Path(temp);
    const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NativeFs::PrivateFileMode);
    if (fd < 0)
        return fail(false, errno);
    int errnum = 0;
    bool ok = NativeFs::WriteAll(fd, data, errnum);
    if (::close(fd) != 0 && ok) {
        errnum = errno;
        ok = false;
    }
    if (!ok) {
        NativeFs::Remove(tempPath);
        return fail(true, errnum);
    }
    // A name staged again replaces its earlier data, in place.
    const auto known = m_index.constFind(name);
    if (known != m_index.cend()) {
        Entry& earlier = m_entries[*known];
        NativeFs::Remove(Path(earlier.temp));
        earlier.temp = temp;
        return true;
    }
    m_index.insert(name, m_entries.size());
    m_entries.append({name, temp, {}});
    return true;
}

// A second hard link to the file e replaces; where the file system has none, a copy of it
// under a temporary name, on the disk before any final name changes.
bool StagedFolderWrite::Backup(Entry& e, int& errnum)
{
    const QByteArray target = Path(e.name);
    const QByteArray backup = NewTempName();
    const QByteArray backupPath = Path(backup);
    if (!HardLinksUnavailableForTest) {
        if (::link(target.constData(), backupPath.constData()) == 0) {
            e.backup = backup;
            return true;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV && errno != EMLINK) {
            errnum = errno;
            return false;
        }
    }
    QByteArray data;
    if (!NativeFs::Read(target, data, errnum))
        return false;
    struct stat st
    {
    };
    const mode_t mode = ::stat(target.constData(), &st) == 0 ? (st.st_mode & 07777) : NativeFs::PrivateFileMode;
    const int fd = ::open(backupPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NativeFs::PrivateFileMode);
    if (fd < 0) {
        errnum = errno;
        return false;
    }
    e.backup = backup; // from here on Discard removes it
    // The restored file keeps the permissions it had, where the file system keeps any.
    ::fchmod(fd, mode);
    bool ok = NativeFs::WriteAll(fd, data, errnum);
    if (ok && ::fsync(fd) != 0) {
        errnum = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        errnum = errno;
        ok = false;
    }
    return ok;
}

bool StagedFolderWrite::Commit(const QSet<QByteArray>& keep, QString* error)
{
    // The file names present before, to know what the new content no longer has.
    QList<QByteArray> before;
    int errnum = 0;
    if (!NativeFs::ListPlainFiles(m_folder, true, before, errnum)) {
        if (error)
            *error = CannotOpenText(m_folder, errnum);
        Discard();
        return false;
    }

    // Everything staged reaches the disk before any final name changes, so that a power cut
    // cannot leave an empty file under a final name. One file-system sync instead of one per
    // file keeps a save of thousands of accounts fast.
    const int dir = ::open(m_native.isEmpty() ? "." : m_native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::syncfs(dir) != 0) {
        const int reason = errno;
        if (dir >= 0)
            ::close(dir);
        if (error)
            *error = CannotWriteText(m_entries.isEmpty() ? m_folder : Shown(m_entries.first().name), reason);
        Discard();
        return false;
    }

    // A backup of every file about to be replaced, so that a rename failing part-way can put
    // the old ones back. Without one the commit does not begin.
    for (Entry& e : m_entries) {
        struct stat st
        {
        };
        // A name that cannot be looked up counts as taken, unless it certainly is not.
        e.existed = ::lstat(Path(e.name).constData(), &st) == 0 ||
                    (errno != ENOENT && errno != ENAMETOOLONG && errno != ENOTDIR);
        if (!e.existed)
            continue;
        int reason = 0;
        if (!Backup(e, reason)) {
            if (error)
                *error = CannotCreateText(Shown(e.name), reason);
            Discard();
            ::close(dir);
            return false;
        }
    }

    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        Entry& e = m_entries[i];
        if (::rename(Path(e.temp).constData(), Path(e.name).constData()) == 0) {
            e.temp.clear();
            continue;
        }
        if (error)
            *error = CannotCreateText(Shown(e.name), errno);
        // Undo the renames done so far: the old files return, the new names go. A name that
        // existed before is never removed.
        for (qsizetype j = i - 1; j >= 0; --j) {
            Entry& done = m_entries[j];
            if (!done.backup.isEmpty()) {
                if (::rename(Path(done.backup).constData(), Path(done.name).constData()) == 0)
                    done.backup.clear();
            } else if (!done.existed) {
                NativeFs::Remove(Path(done.name));
            }
        }
        Discard();
        ::close(dir);
        return false;
    }

    QSet<QByteArray> written;
    for (Entry& e : m_entries) {
        written.insert(e.name);
        if (!e.backup.isEmpty())
            NativeFs::Remove(Path(e.backup));
        e.backup.clear();
    }
    m_entries.clear();
    m_index.clear();
    for (const QByteArray& name : std::as_const(before)) {
        if (!written.contains(name) && !keep.contains(name) && !name.startsWith(TempPrefix))
            NativeFs::Remove(Path(name));
    }
    // The renames and removals themselves reach the disk.
    ::fsync(dir);
    ::close(dir);
    return true;
}
