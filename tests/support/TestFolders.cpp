/*
 * Helpers for the tests' folders and files. TempWorkFolder makes a temporary folder holding
 * private current/ and get/ subfolders. Free functions write, read and list files, find the source
 * and build folders, and start a helper process that holds a work folder's lock.
 */
#include "TestFolders.h"

#include "NativeFs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempWorkFolder::TempWorkFolder()
{
    // Private, as the program makes them.
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QDir d(m_dir.path());
    // Both subfolders are owner-only (0700).
    d.mkdir(QStringLiteral("current"), owner);
    d.mkdir(QStringLiteral("get"), owner);
}

bool WriteTestFile(const QString& path, const QByteArray& data)
{
    // The mkpath result is not checked; if it fails, the open below fails instead.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A partial write counts as failure.
    return f.write(data) == data.size();
}

QByteArray ReadTestFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives the same empty result as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QStringList FilesIn(const QString& folder)
{
    // Hidden and System add dot files and special files; Files leaves out folders, and sorting
    // makes comparisons stable.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

QMap<QByteArray, QByteArray> FolderContents(const QString& folder)
{
    QMap<QByteArray, QByteArray> out;
    // Names stay bytes, so names that are not valid UTF-8 survive. err is not checked, so a file
    // that cannot be read still appears as a key.
    for (const QByteArray& name : NativeFs::PlainFiles(folder, true)) {
        QByteArray data;
        int err = 0;
        NativeFs::Read(NativeFs::Join(folder, name), data, err);
        out.insert(name, data);
    }
    return out;
}

QString SourceDir()
{
    // The environment variable wins; the build-time path is the fallback.
    return qEnvironmentVariable("PELLARO_SOURCE_DIR", QStringLiteral(PELLARO_TEST_SOURCE_DIR));
}

QString BinDir()
{
    return qEnvironmentVariable("PELLARO_BIN_DIR", QStringLiteral(PELLARO_TEST_BIN_DIR));
}

bool HoldWorkFolderLock(QProcess& holder, const QString& workFolder, const QString& program)
{
    // The script truncates the lock file, takes an exclusive flock, writes pid, name and host,
    // prints "held" and sleeps 30 s, so the lock lasts at most that long unless the holder is
    // killed first. An empty program gives the basename of its own executable.
    holder.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import fcntl, os, socket, sys, time\n"
                                 "f = open(sys.argv[1], 'w')\n"
                                 "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                 "name = sys.argv[2] or os.path.basename(os.readlink('/proc/self/exe'))\n"
                                 "f.write('%d\\n%s\\n%s\\n' % (os.getpid(), name, socket.gethostname()))\n"
                                 "f.flush(); print('held', flush=True); time.sleep(30)\n"),
                  workFolder + QStringLiteral("pellaro.lock"), program});
    // The "held" line signals the lock is taken; false if nothing arrives within 10 s.
    return holder.waitForReadyRead(10000);
}
