#pragma once

#include "ConfigSnapshot.h"
#include "ConnectLogin.h"
#include "MessageService.h"
#include "ProgressSink.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

#include <functional>

class ReplyCapture;
class WorkFolderLock;
class TFtpClient;

// What the load and save procedures work with: the snapshot they read and replace, the
// FTP client and the report capture bound to it, the connect prompt, the boxes, the
// progress window, and the recorder's address kept between runs.
struct TransferParts
{
    ConfigSnapshot& Snapshot;
    QString WorkFolder; // ends with '/'
    TFtpClient& Ftp;
    ReplyCapture& Capture;
    IConnectPrompt& Prompt;
    IMessageService& Messages;
    IProgressSink& Progress;
    RecorderAddress& Address;
    // Refreshes every view from the snapshot (the window's ShowSnapshot); may be empty.
    std::function<void()> ShowSnapshot;
    // Blocks for the given milliseconds (the pause between the reload key commands).
    // Empty: the thread sleeps without dispatching events.
    std::function<void(int)> Pause;
};

// One change a save makes on the recorder, in the order it is made: an upload, a deletion,
// a change of the recorder's "CFG.USR" list mode, a key command.
struct SaveStep
{
    enum class Kind { Store, Delete, PatchListMode, Key };
    Kind kind;
    QByteArray argument; // the file name, or the key command's "[K]..." argument
    bool done;           // sent and accepted; false when it failed or in a dry run
    int fromMode = -1;   // PatchListMode: the recorder's list mode and the local one
    int toMode = -1;
};

// The operations the load and the save share: the listing of the recorder's account files,
// the download of one file, key commands.
class TRecorderTransfer
{
public:
    explicit TRecorderTransfer(TransferParts& parts) : m_parts(parts) {}

    // The recorder's account files ("USR.*"), in listing order. Names that could not be a
    // local file name are left out. Empty when the listing fails (see ListingFailed()).
    QList<QByteArray> ListAccountFiles();
    // Fetches name into folder. True when fetched, or missing (550) and not to be reported.
    // The local file is replaced only by a complete download; a missing one removes it.
    bool DownloadFile(const QByteArray& name, bool reportMissing, const QString& folder);
    // Sends a key sequence as a "[K]..." listing into TEMP.TXT; the reply is ignored.
    void SendKeyCommand(const QByteArray& keyBytes);

    QString CurrentFolder() const;
    QString GetFolder() const;

    // A dry run logs in, reads and downloads as usual but changes nothing on the recorder:
    // every upload, deletion and key command is only reported through OnStep.
    void SetDryRun(bool dryRun) { m_dryRun = dryRun; }
    bool DryRun() const { return m_dryRun; }
    // Told of every change made, or in a dry run about to be made; may be empty.
    std::function<void(const SaveStep&)> OnStep;

    // True when, since the last reset, the listing or a download failed for a reason other
    // than "no such file".
    bool TransferFailed() const { return m_transferFailed; }
    void ResetFailures() { m_transferFailed = false; }

protected:
    bool Login(const QString& title);
    // Takes the work folder's lock; tells the user who holds it when it cannot.
    bool LockWorkFolder(WorkFolderLock& lock);
    void QuitIfConnected();

    void Step(SaveStep::Kind kind, const QByteArray& argument, bool done, int fromMode = -1, int toMode = -1);

    TransferParts& m_parts;
    bool m_transferFailed = false;
    bool m_dryRun = false;
};

// "&Load from Sonvault": fetches the recorder's configuration into the get folder, rebuilds
// the snapshot from it and only then makes it the local copy.
class TLoadProcedure final : public TRecorderTransfer
{
public:
    using TRecorderTransfer::TRecorderTransfer;

    // The whole command; true when the local copy now holds the recorder's configuration.
    bool ButtonUpdateLocalClick();
    // Logs in and downloads everything; true when the login succeeded.
    bool FetchConfiguration();
};

// "&Save to Sonvault": writes the local copy and sends it to the recorder.
class TSaveProcedure final : public TRecorderTransfer
{
public:
    using TRecorderTransfer::TRecorderTransfer;

    // The whole command; true when the configuration was sent (Modified then cleared).
    bool ButtonUpdateFaxServerClick();
    // Logs in, checks the recorder and sends; true when the configuration was sent.
    bool SendConfiguration();
    // Sends one file of the current folder; on failure tells why and gives false.
    bool UploadFile(const QByteArray& name);

private:
    bool DeleteRemote(const QByteArray& name);
};

// Texts of the procedures.
namespace TransferText {
inline const QString UploadCancelled = QStringLiteral(QT_TRANSLATE_NOOP("Messages", "Upload cancelled"));
inline const QString TypeMismatchCaption = QStringLiteral(QT_TRANSLATE_NOOP("Messages", "Pellaro: Upload failed"));
inline const QString TypeMismatch = QStringLiteral(QT_TRANSLATE_NOOP(
    "Messages", "The Recorder type to which you upload does not\nmatch to the specified Recorder type."));
inline const QString FaxServer =
    QStringLiteral(QT_TRANSLATE_NOOP("Messages", "You are uploading to a Fax Server.\n"
                                                 "Only the notification message, and the black/white file will be "
                                                 "uploaded\nUse Drumlin for configuring users."));
inline const QString IxtaLongMessage =
    QStringLiteral(QT_TRANSLATE_NOOP("Messages", "For IXTA recorders that message must be shorter than 30 sec."));
inline const QString RemoteDeleteFailed = QStringLiteral(QT_TRANSLATE_NOOP("Messages", "Error remote deleting file"));
inline const QString Reload = QStringLiteral(QT_TRANSLATE_NOOP(
    "Messages", "To load the new black/white list setting the active recordings must be stopped.\nContinue?"));
inline const QString ListingProgress =
    QStringLiteral(QT_TRANSLATE_NOOP("Messages", "Retrieving user FTP accounts details"));
inline const QString ReloadProgress = QStringLiteral(QT_TRANSLATE_NOOP("Messages", "Preparing settings reload"));
} // namespace TransferText
