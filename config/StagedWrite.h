#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// Replaces files of one folder all or nothing. Every file is first written under a
// temporary name in the folder itself; only when all of them are written and flushed are
// they renamed over their final names, and then the files the new content no longer has
// are removed. A failure at any step removes the temporary files and leaves the folder
// as it was. Files are created readable and writable by their owner only.
class StagedFolderWrite
{
public:
    // folder ends with '/'. Temporary files left by an earlier write that never finished
    // (a crash, a power cut) are removed.
    explicit StagedFolderWrite(const QString& folder);
    ~StagedFolderWrite(); // removes whatever was staged and not committed
    StagedFolderWrite(const StagedFolderWrite&) = delete;
    StagedFolderWrite& operator=(const StagedFolderWrite&) = delete;

    // Writes data for the file name (a plain file name of the folder). Staging one name
    // twice keeps the later data. On failure *error holds "Cannot create file "<path>". <reason>"
    // or "Cannot write file "<path>". <reason>" for the final path.
    bool Stage(const QByteArray& name, const QByteArray& data, QString* error);

    // Puts the staged files in place, then removes every other plain file of the folder
    // whose name is not in keep (hidden files included). False with *error set when the
    // folder could not be changed; it is then as it was before.
    bool Commit(const QSet<QByteArray>& keep, QString* error);

    // The leftovers of an interrupted write carry this prefix; never a configuration name.
    static const QByteArray TempPrefix;

    // For tests only: commit as on a file system without hard links (FAT, exFAT, some
    // network shares), where the files about to be replaced are backed up by copying.
    static bool HardLinksUnavailableForTest;

private:
    struct Entry
    {
        QByteArray name;
        QByteArray temp;      // staged data
        QByteArray backup;    // a second link to (or a copy of) the file it replaces, while committing
        bool existed = false; // the final name was taken when the commit began
    };
    QByteArray Path(const QByteArray& name) const;
    QString Shown(const QByteArray& name) const;
    QByteArray NewTempName();
    bool Backup(Entry& e, int& errnum);
    void Discard();

    QString m_folder;
    QByteArray m_native;
    QList<Entry> m_entries;
    QHash<QByteArray, qsizetype> m_index; // name → its entry
    int m_counter = 0;
};
