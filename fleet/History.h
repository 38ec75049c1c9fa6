#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

struct git_repository;

// The backups of many recorders in one git repository (bare, private to the user): every
// recorder is a folder NAME/ of the repository's tree holding its configuration files byte
// for byte, and every backup that changed a recorder is one commit on the current branch.
// A ".gitattributes" marks every file as untouched bytes and the message files as binary.
// One BackupHistory is used by one thread at a time.
class BackupHistory
{
public:
    explicit BackupHistory(QString folder);
    ~BackupHistory();
    BackupHistory(const BackupHistory&) = delete;
    BackupHistory& operator=(const BackupHistory&) = delete;

    // Opens the repository, creating it (and its parent folders) when the folder does not
    // exist or is empty; the folder is made private (0700). False with *error otherwise.
    bool Open(QString* error);
    // Opens an existing repository only (for reading).
    bool OpenExisting(QString* error);
    QString Folder() const { return m_folder; }

    enum class Outcome { Committed, Unchanged, Failed };
    // Makes NAME/ hold exactly the plain files of folder and commits it with message, unless
    // that is what the last backup of name holds. *commitId gets the new commit's id.
    Outcome Commit(const QString& name, const QString& folder, const QString& message, QString* commitId,
                   QString* error);

    struct Version
    {
        QString id;      // the full commit id
        QDateTime time;  // the commit's time (UTC)
        QString message; // the whole commit message
    };
    // The commits that changed NAME/, newest first. False with *error when the history
    // cannot be read; an unknown name gives an empty list.
    bool Log(const QString& name, QList<Version>& versions, QString* error);

    // Writes the files NAME/ holds in revision (a commit id, an abbreviation of one, or any
    // git revision such as "HEAD~2"; empty: the last backup) into folder (ending with '/',
    // existing). *resolvedId gets the commit's id. False with *error when the revision is
    // unknown, does not hold name, or a file cannot be written.
    bool Extract(const QString& name, const QString& revision, const QString& folder, QString* resolvedId,
                 QString* error);

private:
    QString m_folder;
    git_repository* m_repo = nullptr;
};
