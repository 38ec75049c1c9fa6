/*
 * Finds and creates the per-user work folder, keeps its files private, guards it with a lock file
 * and reads and writes the window and connection settings. The folder strings these functions take
 * end with '/', as ResolveWorkFolder returns them, and an empty one means the current directory.
 * Locks are counted per lock-file path in a process-wide table, so that several WorkFolderLock
 * objects on one path share a single QLockFile.
 */
#include "WorkFolder.h"

#include "IniFile.h"
#include "NativeFs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>

QString UserDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset, and the fallback is .local/share under HOME.
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            return QString();
        base = home + QStringLiteral("/.local/share");
    }
    // Trailing slashes are removed but a lone "/" stays, so "/data//" becomes "/data" and the
    // subfolder path joins with a single slash.
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString ResolveWorkFolder()
{
    const QString base = UserDataFolder();
    if (base.isEmpty())
        return QString(); // no per-user folder: everything relative to the current directory
    const QString folder = base + QStringLiteral("/Marbeck/Pellaro");
    const auto failure = [&folder] {
        return WorkFolderError(QCoreApplication::translate("Messages", "Cannot create settings directory %1")
                                   .arg(folder)
                                   .toLocal8Bit()
                                   .toStdString());
    };
    // Folders created here are private from the start; the ones above them are the user's.
    if (!QDir().mkpath(base))
        throw failure();
    // mkdir with the private mode creates the two levels below base, and EEXIST is accepted, so an
    // existing level keeps its mode; the isDir check below catches something that is not a folder
    // already sitting there.
    for (const QString& level : {QString(base + QStringLiteral("/Marbeck")), folder}) {
        const QByteArray native = QFile::encodeName(level);
        if (::mkdir(native.constData(), NativeFs::PrivateFolderMode) != 0 && errno != EEXIST)
            throw failure();
    }
    if (!QFileInfo(folder).isDir())
        throw failure();
    // The trailing '/' lets callers append file names directly.
    return folder + QLatin1Char('/');
}

void EnsureSubfolders(const QString& workFolder)
{
    const QByteArray base = QFile::encodeName(workFolder.isEmpty() ? QStringLiteral("./") : workFolder);
    // Failures are ignored here, including a subfolder that already exists.
    for (const char* sub : {"get", "current"})
        ::mkdir(QByteArray(base + sub).constData(), NativeFs::PrivateFolderMode);
}

// Removes group and other permissions from the root, from the folders that GetFolderOf and
// CurrentFolderOf give, and from the plain files in each, and returns the paths it actually
// changed.
QStringList TightenWorkFolder(const QString& workFolder)
{
    QStringList changed;
    const auto tighten = [&changed](const QByteArray& path, bool folder) {
        struct stat st
        {
        };
        if (::lstat(path.constData(), &st) != 0 || S_ISLNK(st.st_mode))
            return; // links are not followed: what they point to is not ours
        // An entry of the wrong kind, or one that already has no group or other bits, is left as
        // it is.
        if (folder != S_ISDIR(st.st_mode) || (st.st_mode & 077) == 0)
            return;
        // Masking with 07700 keeps the owner bits and the special bits: 0644 becomes 0600, and
        // 0755 becomes 0700.
        if (::chmod(path.constData(), st.st_mode & 07700) == 0)
            changed << QFile::decodeName(path);
    };
    const QString root = workFolder.isEmpty() ? QStringLiteral("./") : workFolder;
    for (const QString& folder : {root, GetFolderOf(root), CurrentFolderOf(root)}) {
        tighten(QFile::encodeName(folder), true);
        for (const QByteArray& name : NativeFs::PlainFiles(folder, true))
            tighten(NativeFs::Join(folder, name), false);
    }
    return changed;
}

namespace {

// The locks this process holds, by lock-file path, with the number of holders.
struct HeldLock
{
    std::unique_ptr<QLockFile> file;
    int holders = 0;
};

std::map<QString, HeldLock>& HeldLocks()
{
    static std::map<QString, HeldLock> locks;
    return locks;
}

// Guards HeldLocks(): the fleet commands run one operation per thread, each on a work
// folder of its own.
std::mutex& HeldLocksMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

WorkFolderLock::WorkFolderLock(const QString& workFolder)
    : m_path((workFolder.isEmpty() ? QStringLiteral("./") : workFolder) + QStringLiteral("pellaro.lock"))
{
}

WorkFolderLock::~WorkFolderLock()
{
    if (!m_held)
        return;
    const std::lock_guard guard(HeldLocksMutex());
    auto it = HeldLocks().find(m_path);
    // Only the last holder's destructor removes the entry; a path missing from the table is
    // ignored.
    if (it != HeldLocks().end() && --it->second.holders == 0)
        HeldLocks().erase(it); // the QLockFile unlocks and removes the file
}

bool WorkFolderLock::Acquire(QString* error, int waitMs)
{
    if (m_held)
        return true;
    {
        const std::lock_guard guard(HeldLocksMutex());
        auto it = HeldLocks().find(m_path);
        // A lock this process already holds is joined by counting, without touching the lock file
        // again.
        if (it != HeldLocks().end()) {
            ++it->second.holders;
            m_held = true;
            return true;
        }
    }
    auto file = std::make_unique<QLockFile>(m_path);
    file->setStaleLockTime(0); // only a lock whose process has ended is stale
    if (!file->tryLock(waitMs)) {
        if (error) {
            qint64 pid = 0;
            QString host;
            QString app;
            const QString folder = QDir::toNativeSeparators(QFileInfo(m_path).absolutePath());
            // LockFailedError means another process holds the lock; when its lock info can be
            // read, the message names that program and process, and otherwise only the folder. Any
            // other error means the lock file itself could not be created.
            if (file->error() == QLockFile::LockFailedError && file->getLockInfo(&pid, &host, &app)) {
                *error =
                    QCoreApplication::translate(
                        "Messages", "The work folder \"%1\" is in use by another Pellaro program (%2, process %3).\n"
                                    "Try again when it has finished.")
                        .arg(folder, app.isEmpty() ? QCoreApplication::translate("Messages", "unknown program") : app)
                        .arg(pid);
            } else if (file->error() == QLockFile::LockFailedError) {
                *error = QCoreApplication::translate("Messages",
                                                     "The work folder \"%1\" is in use by another Pellaro program.\n"
                                                     "Try again when it has finished.")
                             .arg(folder);
            } else {
                *error = QCoreApplication::translate("Messages",
                                                     "The work folder \"%1\" cannot be locked for this operation: "
                                                     "the lock file \"%2\" cannot be created.")
                             .arg(folder, QDir::toNativeSeparators(m_path));
            }
        }
        return false;
    }
    // The lock file is made owner-only, like the rest of the work folder.
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::lock_guard guard(HeldLocksMutex());
    HeldLocks()[m_path] = HeldLock{std::move(file), 1};
    m_held = true;
    return true;
}

namespace {

// The keys of the settings file, in one place.
constexpr const char* Position = "Position";
constexpr const char* Sonvault = "Sonvault";
constexpr const char* Visual = "Visual";

} // namespace

Settings ReadSettings(const QString& settingsFile)
{
    const IniFile ini(settingsFile);
    // A key that is not found keeps the default already held by the Settings member.
    Settings s;
    s.PosX = ini.ReadInteger(Position, "PosX", s.PosX);
    s.PosY = ini.ReadInteger(Position, "PosY", s.PosY);
    s.Width = ini.ReadInteger(Position, "Width", s.Width);
    s.Height = ini.ReadInteger(Position, "Height", s.Height);
    s.Address = ini.ReadString(Sonvault, "Address", s.Address);
    s.Port = ini.ReadInteger(Sonvault, "Port", s.Port);
    s.SortColumn = ini.ReadInteger(Visual, "SortColumn", s.SortColumn);
    return s;
}

bool WriteSettings(const QString& settingsFile, const Settings& s, QString* error)
{
    IniFile ini(settingsFile, false);
    ini.WriteInteger(Position, "PosX", s.PosX);
    ini.WriteInteger(Position, "PosY", s.PosY);
    ini.WriteInteger(Position, "Width", s.Width);
    ini.WriteInteger(Position, "Height", s.Height);
    ini.WriteString(Sonvault, "Address", s.Address);
    ini.WriteInteger(Sonvault, "Port", s.Port);
    ini.WriteInteger(Visual, "SortColumn", s.SortColumn);
    // A failed UpdateFile is reported with the IniFile's own error text.
    if (ini.UpdateFile())
        return true;
    if (error)
        *error = ini.ErrorText();
    return false;
}

bool PlacementHonoured(int posX, int posY, int width, int height)
{
    // A negative coordinate, a width under 291 or a height under 301 rejects the stored placement:
    // 0, 0, 291, 301 is honoured, while 0, 0, 290, 400 is not.
    return !(posX < 0 || posY < 0 || width < 291 || height < 301);
}

QByteArray AddressFromArguments(const QStringList& arguments)
{
    QByteArray address;
    // The key is matched regardless of case, the value comes back upper-cased as well, and a later
    // ADDRESS= argument overrides an earlier one.
    for (const QString& arg : arguments) {
        const QString upper = arg.toUpper();
        if (upper.startsWith(QLatin1String("ADDRESS=")))
            address = upper.mid(8).toLatin1();
    }
    return address;
}

QByteArray CombineAddress(const QByteArray& fromArguments, const QByteArray& stored)
{
    // An address given on the command line wins over the stored one unless it is empty.
    return fromArguments.isEmpty() ? stored : fromArguments;
}
