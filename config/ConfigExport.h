#pragma once

#include "ConfigSnapshot.h"
#include "MessageService.h"
#include "Unitstring.h"

#include <QByteArray>
#include <QString>

// The whole local configuration as one JSON document, for a backup or to move it to another
// work folder:
//
//   {"format": "pellaro-config", "version": 1,
//    "deviceReport": "...", "recorderType": 0|1, "listMode": 0|1|2,
//    "accounts": [{"name": "...", "password": "...", "number": "..."}, ...],
//    "numbers": ["...", ...],
//    "message": null | {"file": "MESS340.6"|"MESS340.WAV", "base64": "..."},
//    "recorderSettings": null | ["line 1 of CFG.USR", ...]}
//
// Every configuration text is 8-bit; in the document each byte is the character of the same
// code (Latin-1: byte 0xE9 is "é", U+00E9), so any byte survives the round trip. Accounts
// are in byte order of their names; "recorderSettings" holds the lines of the recorder's
// "CFG.USR" as the local copy writes them (the list mode stamped in), so that the list mode
// is kept by an import into a work folder that has none.
struct ConfigExport
{
    ConfigSnapshot Snapshot; // Accounts, Numbers, DeviceReport, RecorderType, ListMode
    QString MessageFile;     // empty: no message
    QByteArray MessageData;
    bool HasSettings = false;
    LineList SettingsLines;
};

inline const QString ExportFormatName = QStringLiteral("pellaro-config");
inline constexpr int ExportFormatVersion = 1;

// Reads the configuration of folder (ending with '/'). False when a file cannot be read
// (the reason shown through messages).
bool ReadConfigExport(const QString& folder, IMessageService& messages, ConfigExport& out);

// The document, indented, ending with a line end.
QByteArray ExportDocument(const ConfigExport& config);

// Reads and checks a whole document; nothing is written. False with *error naming the first
// problem (the field and why).
bool ParseExportDocument(const QByteArray& document, ConfigExport& out, QString* error);

// Replaces the local copy in currentFolder with config, all or nothing: the files are built
// in a private folder inside workFolder, then put in place together. False (the reason shown)
// when anything could not be written; the local copy is then as it was.
bool ImportConfig(const ConfigExport& config, const QString& workFolder, const QString& currentFolder,
                  IMessageService& messages);
