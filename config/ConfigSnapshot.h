#pragma once

#include "MessageService.h"
#include "Unitstring.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// One FTP account of the recorder. Texts are the bytes of the files.
struct tFTPInfo
{
    QByteArray Name;
    QByteArray Password;
    QByteArray Number;

    friend bool operator==(const tFTPInfo&, const tFTPInfo&) = default;
};

// The recorder configuration held in memory and edited by the program.
struct ConfigSnapshot
{
    QList<tFTPInfo> Accounts;
    QList<QByteArray> Numbers;
    QByteArray DeviceReport;
    std::uint8_t RecorderType = 0; // 0 Ixta, 1 other devices
    std::int32_t ListMode = 0;     // 0 none, 1 black list, 2 white list
    QString MessageFile;           // "MESS340.6", "MESS340.WAV" or empty
    bool MessagePresent = false;
    std::int32_t MessageSeconds = -1; // -1 unknown
    bool Modified = false;
    // The last LoadSnapshot stopped at an error, so the snapshot is not the whole local copy:
    // SaveSnapshot refuses to write it over the files that could not be read.
    bool ReadFailed = false;
};

// File names of a configuration folder.
namespace ConfigFiles {
inline const QString Report = QStringLiteral("osreply.txt");
inline const QString AccountPrefix = QStringLiteral("USR.");
inline const QString Numbers = QStringLiteral("BLACK.TXT");
inline const QString Settings = QStringLiteral("CFG.USR");
inline const QString ShortMessage = QStringLiteral("MESS340.6");
inline const QString LongMessage = QStringLiteral("MESS340.WAV");
inline const QString AccountListing = QStringLiteral("FTPAccount.lst");
inline const QString KeyOutput = QStringLiteral("TEMP.TXT");
inline const QString Recording = QStringLiteral("announce.wav");
} // namespace ConfigFiles

// Rebuilds snap from the files in folder (ending with '/'). Missing files are not errors.
// A file that exists but cannot be read, or a folder that cannot be listed, stops the
// reading: the error is shown through messages, snap.ReadFailed is set and the result is
// false (what earlier steps changed stays changed).
bool LoadSnapshot(ConfigSnapshot& snap, const QString& folder, IMessageService& messages);

// Makes currentFolder mirror snap (keeping the message files and CFG.USR), all or nothing:
// when a file cannot be written its error is shown, the result is false and the folder
// is left exactly as it was. An account name that is not a plain file name is refused
// with that error, never written elsewhere. A snapshot whose reading failed is refused.
bool SaveSnapshot(const ConfigSnapshot& snap, const QString& currentFolder, IMessageService& messages);

// Folder operations; failures of single files are ignored.
void ClearFolder(const QString& folder);
void ClearFolderExceptKept(const QString& folder);
// Empties a folder (ClearFolder) when it goes out of scope: a temporary folder's files by
// their byte names, which QTemporaryDir cannot remove when they are no valid text.
struct ScopedClear
{
    QString folder;
    ~ScopedClear();
};

// Makes target hold exactly the plain files of source, all or nothing: when a file cannot
// be read or copied, target is left as it was, the result is false and *error names the
// file and the reason.
bool CopyFolder(const QString& source, const QString& target, QString* error = nullptr);

// True when name can be used as one file name inside a folder: not empty, not "." or "..",
// no '/', '\\' or control characters.
bool IsPlainFileName(const QByteArray& name);

// The name of an account's file: "USR." + name.
QString AccountFileName(const QByteArray& name);
