#pragma once

#include "ConfigSnapshot.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// What a save to the recorder would change, worked out from the local copy and a download of
// the recorder's files, by the rules of the save procedure: every local account is uploaded
// and the recorder's account files without a local account of exactly that name are deleted
// (neither on a fax server), the number list is replaced, the recorder's list mode is patched
// when it can be read and differs, and the local message file replaces the recorder's.
struct SaveDiff
{
    struct AccountChange
    {
        QByteArray name;
        QStringList changes; // "password changed" (never the value), "number 3 -> 5"
    };

    bool typeMismatch = false; // the save would stop at the recorder-type check
    std::uint8_t localType = 0;
    std::uint8_t recorderType = 0;
    bool faxServer = false;
    QList<QByteArray> accountsAdded;
    QList<QByteArray> accountsRemoved;
    QList<AccountChange> accountsChanged;
    QList<QByteArray> numbersAdded;
    QList<QByteArray> numbersRemoved;
    bool numbersReordered = false;
    int listModeFrom = -1; // the recorder's list mode and the local one, when a save changes it
    int listModeTo = -1;
    QStringList messageChanges; // "MESS340.6 added", "MESS340.6 differs", "MESS340.WAV removed"
    bool reportChanged = false; // between two configurations of one recorder: its report line
    QByteArray reportFrom;
    QByteArray reportTo;

    bool Equal() const;
};

// local and recorder are the snapshots of localFolder and recorderFolder (both ending with
// '/'); the folders give the message files and the recorder's "CFG.USR".
SaveDiff CompareForSave(const ConfigSnapshot& local, const QString& localFolder, const ConfigSnapshot& recorder,
                        const QString& recorderFolder);

// What changed from an older configuration of a recorder to a newer one (two backups, or a
// backup and the recorder now): every account, the numbers, the list mode, the message files
// and the report line, whatever the recorder is. The folders end with '/'.
SaveDiff CompareConfigurations(const ConfigSnapshot& older, const QString& olderFolder, const ConfigSnapshot& newer,
                               const QString& newerFolder);

// One line per change, in a fixed order (accounts, numbers, list mode, message), names
// sorted bytewise; empty when a save would change nothing.
QStringList DiffLines(const SaveDiff& diff);
QJsonObject DiffJson(const SaveDiff& diff);
