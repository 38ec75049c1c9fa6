/*
 * Finds the program's data, icon and copier folders relative to the running program's folder. Each
 * one uses the installed layout when the relative folder exists there and falls back to the
 * program folder otherwise, and every folder ends with '/'. The functions ending in For take the
 * program folder, and the others pass ProgramFolder(). SelfUpdatableFor checks write access and
 * dpkg's file list.
 */
#include "InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Relative paths from the programs' folder to the data and copier folders, from the build's
// install layout (GNUInstallDirs), e.g. "../share/pellaro" and "../libexec/pellaro".
#ifndef PELLARO_BIN_TO_DATA
#define PELLARO_BIN_TO_DATA "../share/pellaro"
#endif
#ifndef PELLARO_BIN_TO_ICONS
#define PELLARO_BIN_TO_ICONS "../share/icons"
#endif
#ifndef PELLARO_BIN_TO_COPIER
#define PELLARO_BIN_TO_COPIER "../libexec/pellaro"
#endif

namespace InstallPaths {

namespace {

QString WithSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// programFolder + relative, cleaned, when that folder exists; otherwise empty.
QString InstalledFolder(const QString& programFolder, const char* relative)
{
    // E.g. "/usr/bin/" + "../share/pellaro" cleans to "/usr/share/pellaro" and returns
    // "/usr/share/pellaro/"; a plain file there, or nothing, gives empty.
    const QString folder = QDir::cleanPath(WithSlash(programFolder) + QLatin1String(relative));
    return QFileInfo(folder).isDir() ? WithSlash(folder) : QString();
}

QString CopierName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("FileCopy.exe");
#else
    return QStringLiteral("FileCopy");
#endif
}

} // namespace

QString ProgramFolder()
{
    return WithSlash(QCoreApplication::applicationDirPath());
}

QString DataFolderFor(const QString& programFolder)
{
    const QString installed = InstalledFolder(programFolder, PELLARO_BIN_TO_DATA);
    return installed.isEmpty() ? WithSlash(programFolder) : installed;
}

QString DataFolder()
{
    return DataFolderFor(ProgramFolder());
}

QString TranslationsFolder()
{
    return DataFolder() + QStringLiteral("translations/");
}

QString IconsFolderFor(const QString& programFolder)
{
    // Only when the data folder is installed too: a build tree never looks at a system folder.
    if (!InstalledFolder(programFolder, PELLARO_BIN_TO_DATA).isEmpty()) {
        const QString installed = InstalledFolder(programFolder, PELLARO_BIN_TO_ICONS);
        if (!installed.isEmpty())
            return installed;
    }
    return WithSlash(programFolder) + QStringLiteral("icons/");
}

QString IconsFolder()
{
    return IconsFolderFor(ProgramFolder());
}

QString CopierPathFor(const QString& programFolder)
{
    const QString installed = InstalledFolder(programFolder, PELLARO_BIN_TO_COPIER);
    // The installed folder counts only when the copier file is in it; otherwise the path beside
    // the program is returned even if nothing is there.
    if (!installed.isEmpty() && QFileInfo(installed + CopierName()).isFile())
        return installed + CopierName();
    return WithSlash(programFolder) + CopierName();
}

QString CopierPath()
{
    return CopierPathFor(ProgramFolder());
}

bool SelfUpdatableFor(const QString& programFile, const QString& dpkgInfoFolder)
{
    const QFileInfo program(programFile);
    if (!QFileInfo(program.absolutePath()).isWritable())
        return false;
    QFile list(WithSlash(dpkgInfoFolder) + QStringLiteral("pellaro.list"));
    // A list that cannot be opened, e.g. when no such package is installed, leaves the program
    // updatable.
    if (!list.open(QIODevice::ReadOnly))
        return true;
    const QString canonical = program.canonicalFilePath();
    while (!list.atEnd()) {
        const QString line = QString::fromLocal8Bit(list.readLine()).trimmed();
        // A line matches as the same text or the same canonical file, so a path through a symbolic
        // link is still found; canonical is empty when the program file does not exist.
        if (line == programFile || (!canonical.isEmpty() && QFileInfo(line).canonicalFilePath() == canonical))
            return false;
    }
    return true;
}

bool SelfUpdatable()
{
    return SelfUpdatableFor(QCoreApplication::applicationFilePath(), QStringLiteral("/var/lib/dpkg/info"));
}

} // namespace InstallPaths
