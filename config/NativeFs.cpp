/*
 * Thin POSIX wrappers that take paths as raw bytes, usually built with QFile::encodeName, and
 * report failures as an errno value rather than as Qt error text. Listing follows symbolic links
 * and keeps only regular files. Reading and writing loop until every byte has moved, retrying
 * after EINTR, and every file written gets the owner-only mode.
 */
#include "NativeFs.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NativeFs {

// Plain concatenation: folder must already end with '/', and an empty folder leaves a name
// relative to the current directory.
QByteArray Join(const QString& folder, const QByteArray& name)
{
    return QFile::encodeName(folder) + name;
}

QString Display(const QString& folder, const QByteArray& name)
{
    return folder + QString::fromLatin1(name);
}

QList<QByteArray> PlainFiles(const QString& folder, bool withHidden)
{
    QList<QByteArray> names;
    int errnum = 0;
    ListPlainFiles(folder, withHidden, names, errnum);
    return names;
}

bool ListPlainFiles(const QString& folder, bool withHidden, QList<QByteArray>& names, int& errnum)
{
    names.clear();
    const QByteArray native = QFile::encodeName(folder);
    // An empty folder means the current directory, which matches the relative names Join builds.
    DIR* dir = ::opendir(native.isEmpty() ? "." : native.constData());
    if (!dir) {
        errnum = errno;
        return false;
    }
    for (;;) {
        // readdir returns null both at the end and on an error, so clearing errno first is the
        // only way to tell the two apart.
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0) {
                errnum = errno;
                ::closedir(dir);
                names.clear();
                return false;
            }
            break;
        }
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        if (!withHidden && name.startsWith('.'))
            continue;
        bool regular = e->d_type == DT_REG;
        // Some file systems leave d_type unknown, and a link's d_type says nothing about its
        // target, so stat decides; a dangling link fails stat and is left out.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st
            {
            };
            const QByteArray full = native + name;
            regular = ::stat(full.constData(), &st) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

bool Exists(const QByteArray& path)
{
    struct stat st
    {
    };
    return ::stat(path.constData(), &st) == 0;
}

bool Remove(const QByteArray& path)
{
    return ::unlink(path.constData()) == 0;
}

bool Read(const QByteArray& path, QByteArray& data, int& errnum)
{
    data.clear();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        errnum = errno;
        return false;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        data.reserve(static_cast<qsizetype>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            data.append(buf, n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            errnum = errno; // e.g. a directory: it opens but cannot be read
            ::close(fd);
            data.clear();
            return false;
        }
    }
    ::close(fd);
    return true;
}

bool Write(const QByteArray& path, const QByteArray& data, int& errnum, bool& opened)
{
    // opened tells the caller whether creating the file failed or writing it failed later, so that
    // it can choose the matching message.
    opened = false;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, PrivateFileMode);
    if (fd < 0) {
        errnum = errno;
        return false;
    }
    opened = true;
    // An existing file keeps its mode on open: make it private as well.
    ::fchmod(fd, PrivateFileMode);
    if (!WriteAll(fd, data, errnum)) {
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        errnum = errno;
        return false;
    }
    return true;
}

bool WriteAll(int fd, const QByteArray& data, int& errnum)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            errnum = errno;
            return false;
        }
        // A short write moves the pointer past what was written and loops for the rest: 100 bytes
        // written of 150 leaves 50 for the next call.
        p += n;
        left -= n;
    }
    return true;
}

} // namespace NativeFs
