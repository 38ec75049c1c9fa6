#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

// Caps the size of every file this process (and what it starts) writes, the soft
// RLIMIT_FSIZE, while it lives: a write crossing the cap fails part-way the way a full disk
// does. SIGXFSZ is ignored in this process, so that the write returns "File too large".
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    bool IsSet() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};

// A small file system of its own (a tmpfs of the given size), for running out of space.
// Needs root; IsMounted() is false otherwise and Reason() says why. Unmounted at the end.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(int kibibytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool IsMounted() const { return m_mounted; }
    QString Reason() const { return m_reason; }
    QString path() const { return m_dir.path() + QLatin1Char('/'); } // ends with '/'
    // Fills the file system with one file until fewer than freeBytes remain.
    bool FillLeaving(qint64 freeBytes);
    qint64 FreeBytes() const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};
