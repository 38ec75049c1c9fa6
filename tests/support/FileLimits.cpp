/*
 * Test fixtures for write failures. ScopedFileSizeLimit lowers this process's soft file-size limit
 * for its lifetime and puts the saved limit back when destroyed. SmallFileSystem mounts a tmpfs of
 * a chosen size over its own temporary folder and detaches it when destroyed. FillLeaving uses
 * FreeBytes to fill that tmpfs down to a chosen amount of free space.
 */
#include "FileLimits.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    // m_ok holds only if both the read and the lowering succeed, and the destructor restores only
    // then.
    m_ok = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
    rlimit capped = m_saved;
    // Only the soft limit moves, so the saved value can be set back without privileges.
    capped.rlim_cur = bytes;
    m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &capped) == 0;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    if (m_ok)
        setrlimit(RLIMIT_FSIZE, &m_saved);
}

SmallFileSystem::SmallFileSystem(int kibibytes)
{
    if (!m_dir.isValid()) {
        m_reason = QStringLiteral("no temporary folder");
        return;
    }
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("mounting a small tmpfs needs root");
        return;
    }
    // For example, 64 kibibytes gives "size=64k,mode=0700".
    const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_reason = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

qint64 SmallFileSystem::FreeBytes() const
{
    struct statvfs st
    {
    };
    if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &st) != 0)
        return -1;
    // Free space for unprivileged writers is available blocks times fragment size; a failed
    // statvfs gives -1.
    return static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_frsize);
}

bool SmallFileSystem::FillLeaving(qint64 freeBytes)
{
    const QByteArray filler = QFile::encodeName(path() + QStringLiteral("filler"));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    bool ok = true;
    // Whole 4096-byte blocks are written, so it can end up to one block below freeBytes; a
    // FreeBytes of -1 ends the loop at once with true.
    while (FreeBytes() > freeBytes) {
        // A short or failed write, as on a full tmpfs, stops the fill with false.
        if (::write(fd, block.constData(), static_cast<size_t>(block.size())) != block.size()) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}
