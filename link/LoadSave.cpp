#include "LoadSave.h"

#include "AccountRules.h"
#include "FtpClient.h"
#include "ListMode.h"
#include "NativeFs.h"
#include "RecorderRules.h"
#include "ReplyCapture.h"
#include "StagedWrite.h"
#include "TransferRules.h"
#include "Unitstring.h"
#include "WorkFolder.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Points the client's local file at name inside folder, by its bytes (names are 8-bit text).
void SetLocalFile(TFtpClient& ftp, const QString& folder, const QByteArray& name)
{
    ftp.LocalFileName = NativeFs::Display(folder, name);
    ftp.LocalFileNative = NativeFs::Join(folder, name);
}

QString Shown(const QByteArray& name)
{
    return QString::fromLatin1(name);
}

} // namespace

QString TRecorderTransfer::CurrentFolder() const
{
    return CurrentFolderOf(m_parts.WorkFolder);
}

QString TRecorderTransfer::GetFolder() const
{
    return GetFolderOf(m_parts.WorkFolder);
}

bool TRecorderTransfer::Login(const QString& title)
{
    LinkParts link{m_parts.Ftp, m_parts.Prompt, m_parts.Messages, m_parts.Progress, m_parts.Address};
    return ConnectLogin(link, title);
}

void TRecorderTransfer::QuitIfConnected()
{
    if (m_parts.Ftp.Connected())
        m_parts.Ftp.Quit();
}

QList<QByteArray> TRecorderTransfer::ListAccountFiles()
{
    TFtpClient& ftp = m_parts.Ftp;
    const QString listing = m_parts.WorkFolder + ConfigFiles::AccountListing;
    ftp.HostFileName = QByteArrayLiteral("USR.*");
    SetLocalFile(ftp, m_parts.WorkFolder, ConfigFiles::AccountListing.toLatin1());
    m_parts.Progress.SetText(TransferText::ListingProgress);
    if (!ftp.Dir()) {
        // A recorder without account files may answer the listing with "no such file".
        if (ftp.StatusCode() != FtpCode::FileNotFound)
            m_transferFailed = true;
        return {};
    }
    LineList lines;
    LoadLines(lines, listing);
    QFile::remove(listing);
    QList<QByteArray> names;
    for (const QByteArray& name : NamesFromListing(lines)) {
        // A listed name becomes a local file name: anything that could lead elsewhere is skipped.
        if (IsSafeListedName(name))
            names.append(name);
    }
    return names;
}

bool TRecorderTransfer::DownloadFile(const QByteArray& name, bool reportMissing, const QString& folder)
{
    TFtpClient& ftp = m_parts.Ftp;
    m_parts.Progress.SetText(QCoreApplication::translate("Messages", "Downloading %1").arg(Shown(name)));
    ftp.HostFileName = name;
    // The file arrives under a temporary name and replaces the local one only once complete,
    // so that a transfer failing part-way keeps the old file whole. Messages name the file.
    const QByteArray target = NativeFs::Join(folder, name);
    const QByteArray temp = NativeFs::Join(folder, StagedFolderWrite::TempPrefix + "download");
    ftp.LocalFileName = NativeFs::Display(folder, name);
    ftp.LocalFileNative = temp;
    ftp.Get();
    const int code = ftp.StatusCode();
    if (code == FtpCode::TransferComplete) {
        if (::rename(temp.constData(), target.constData()) == 0)
            return true;
        const int errnum = errno;
        NativeFs::Remove(temp);
        m_transferFailed = true;
        m_parts.Messages.ShowError(CannotCreateText(ftp.LocalFileName, errnum));
        return false;
    }
    NativeFs::Remove(temp);
    if (code == FtpCode::FileNotFound) {
        // The recorder has no such file: neither has the copy.
        NativeFs::Remove(target);
        if (!reportMissing)
            return true;
        m_parts.Messages.ShowMessage(QCoreApplication::translate("Messages", "File %1 not found").arg(Shown(name)));
        return false;
    }
    m_transferFailed = true;
    ReportFtpError(ftp, m_parts.Messages);
    return false;
}

void TRecorderTransfer::SendKeyCommand(const QByteArray& keyBytes)
{
    const QByteArray argument = KeyCommand(keyBytes);
    if (m_dryRun) {
        Step(SaveStep::Kind::Key, argument, false);
        return;
    }
    m_parts.Ftp.HostFileName = argument;
    SetLocalFile(m_parts.Ftp, m_parts.WorkFolder, ConfigFiles::KeyOutput.toLatin1());
    Step(SaveStep::Kind::Key, argument, m_parts.Ftp.Dir());
}

void TRecorderTransfer::Step(SaveStep::Kind kind, const QByteArray& argument, bool done, int fromMode, int toMode)
{
    if (OnStep)
        OnStep(SaveStep{kind, argument, done, fromMode, toMode});
}

// ---- load ----

bool TRecorderTransfer::LockWorkFolder(WorkFolderLock& lock)
{
    QString error;
    if (lock.Acquire(&error))
        return true;
    m_parts.Messages.ShowMessage(error);
    return false;
}

bool TLoadProcedure::ButtonUpdateLocalClick()
{
    if (!m_parts.Prompt.PromptConnect(LoadLoginTitle()))
        return false;
    // No other Pellaro process may read or write the local copy or the get folder from here
    // on. The connect dialog before it may stay open for as long as the user likes.
    WorkFolderLock lock(m_parts.WorkFolder);
    if (!LockWorkFolder(lock))
        return false;
    m_parts.Progress.SetPosition(10);
    m_parts.Progress.SetText(QString());
    m_parts.Progress.ShowProgress();
    ClearFolder(GetFolder());
    ResetFailures();
    const bool fetched = FetchConfiguration();
    QuitIfConnected();
    m_parts.Progress.HideProgress();
    // A cancelled load is a failed one: the local copy stays as it was.
    if (!fetched || m_parts.Ftp.Cancelled())
        return false;

    // A download that lost files (other than ones the recorder simply lacks) would make the
    // next save delete accounts from the recorder: keep the local copy instead.
    if (TransferFailed()) {
        m_parts.Messages.ShowMessage(QStringLiteral(
            QT_TRANSLATE_NOOP("Messages", "The configuration could not be loaded completely from the Sonvault.\n"
                                          "The local copy was kept unchanged.")));
        return false;
    }

    // Rebuild into a separate snapshot, so that a file that cannot be read leaves the
    // snapshot as it was.
    ConfigSnapshot loaded = m_parts.Snapshot;
    if (!LoadSnapshot(loaded, GetFolder(), m_parts.Messages))
        return false;
    loaded.Modified = false;
    m_parts.Snapshot = std::move(loaded);

    QString copyError;
    const bool copied = CopyFolder(GetFolder(), CurrentFolder(), &copyError);
    if (copied) {
        ClearFolder(GetFolder());
    } else {
        // Nothing may be lost: the old local copy stays whole and the download stays where it is.
        m_parts.Messages.ShowMessage(
            QCoreApplication::translate("Messages", "The downloaded configuration could not be copied into the local "
                                                    "copy, which was kept unchanged.\n%1\n"
                                                    "The downloaded files are kept in %2")
                .arg(copyError, GetFolder()));
    }
    if (m_parts.ShowSnapshot)
        m_parts.ShowSnapshot();
    // The window shows what was loaded, but the local copy is incomplete: not a success.
    return copied;
}

bool TLoadProcedure::FetchConfiguration()
{
    if (!Login(LoadLoginTitle()))
        return false;

    m_parts.Progress.SetPosition(20);
    m_parts.Capture.Arm(false);
    m_parts.Capture.DeviceReport.clear();
    m_parts.Ftp.Quote(ReportCommand);
    m_parts.Capture.Disarm();

    m_parts.Progress.SetPosition(30);
    const QList<QByteArray> names = ListAccountFiles();
    for (int i = 0; i < names.size(); ++i) {
        DownloadFile(names[i], false, GetFolder());
        m_parts.Progress.SetPosition(LoadAccountBar(i, static_cast<int>(names.size())));
    }
    const struct
    {
        int bar;
        const char* name;
    } fixed[] = {{70, "MESS340.6"}, {80, "MESS340.WAV"}, {90, "BLACK.TXT"}, {95, "CFG.USR"}};
    for (const auto& f : fixed) {
        m_parts.Progress.SetPosition(f.bar);
        DownloadFile(f.name, false, GetFolder());
    }
    return true;
}

// ---- save ----

bool TSaveProcedure::ButtonUpdateFaxServerClick()
{
    ConfigSnapshot& snap = m_parts.Snapshot;
    if (!CheckLineNumbers(snap.Accounts, snap.RecorderType, m_parts.Messages)) {
        m_parts.Messages.ShowMessage(TransferText::UploadCancelled);
        return false;
    }
    // Held from the write of the local copy to the end of the upload, so that no other
    // Pellaro process sees or changes a local copy half-way.
    WorkFolderLock lock(m_parts.WorkFolder);
    if (!LockWorkFolder(lock))
        return false;
    // The recorder is never sent a local copy that could not be written.
    if (!SaveSnapshot(snap, CurrentFolder(), m_parts.Messages))
        return false;
    if (!m_parts.Prompt.PromptConnect(SaveLoginTitle()))
        return false;
    m_parts.Progress.SetPosition(10);
    m_parts.Progress.SetText(QString());
    m_parts.Progress.ShowProgress();
    const bool sent = SendConfiguration();
    if (sent)
        snap.Modified = false;
    QuitIfConnected();
    m_parts.Progress.SetPosition(100);
    m_parts.Progress.HideProgress();
    return sent;
}

bool TSaveProcedure::SendConfiguration()
{
    ConfigSnapshot& snap = m_parts.Snapshot;
    TFtpClient& ftp = m_parts.Ftp;
    if (!Login(SaveLoginTitle()))
        return false;

    // The first reply line becomes the device report and is classified; without a line
    // both keep their values.
    m_parts.Capture.DeviceReport = snap.DeviceReport;
    m_parts.Capture.Arm(true);
    ftp.Quote(ReportCommand);
    m_parts.Capture.Disarm();
    snap.DeviceReport = m_parts.Capture.DeviceReport;
    // Cancelled by the user: stop where the save is, without further questions.
    if (ftp.Cancelled())
        return false;

    if (m_parts.Capture.ConnectedKind != snap.RecorderType) {
        m_parts.Messages.Ask(TransferText::TypeMismatch, TransferText::TypeMismatchCaption, MsgIcon::Error,
                             MsgButtons::Ok);
        return false;
    }
    const bool fax = IsFaxServer(snap.DeviceReport);
    if (fax && m_parts.Messages.Ask(TransferText::FaxServer, ApplicationTitle(), MsgIcon::Question,
                                    MsgButtons::OkCancel) != MsgResult::Ok)
        return false;
    m_parts.Progress.SetPosition(20);

    if (!fax) {
        const QList<QByteArray> listed = ListAccountFiles();
        m_parts.Progress.SetPosition(30);
        const int n = static_cast<int>(snap.Accounts.size());
        for (int i = 0; i < n; ++i) {
            const QByteArray& name = snap.Accounts[i].Name;
            if (!name.isEmpty() && !UploadFile("USR." + name))
                return false;
            m_parts.Progress.SetPosition(SaveAccountBar(i, n));
        }
        m_parts.Progress.SetPosition(60);
        for (const QByteArray& stale : StaleAccountFiles(listed, snap.Accounts)) {
            // As with uploads, a dry run's step line alone says what would be deleted.
            if (!m_dryRun)
                m_parts.Progress.SetText(QCoreApplication::translate("Messages", "Delete %1").arg(Shown(stale)));
            if (!DeleteRemote(stale)) {
                if (!ftp.Cancelled())
                    m_parts.Messages.ShowMessage(TransferText::RemoteDeleteFailed);
                return false;
            }
        }
    }

    m_parts.Progress.SetPosition(70);
    if (QFile::exists(CurrentFolder() + ConfigFiles::ShortMessage)) {
        if (UploadFile("MESS340.6"))
            DeleteRemote("MESS340.WAV");
    }
    if (QFile::exists(CurrentFolder() + ConfigFiles::LongMessage)) {
        if (snap.RecorderType == RecorderType::Ixta)
            m_parts.Messages.Ask(TransferText::IxtaLongMessage, ApplicationTitle(), MsgIcon::Warning, MsgButtons::Ok);
        if (UploadFile("MESS340.WAV"))
            DeleteRemote("MESS340.6");
    }

    if (ftp.Cancelled())
        return false;
    m_parts.Progress.SetPosition(90);
    if (QFile::exists(CurrentFolder() + ConfigFiles::Numbers)) {
        UploadFile("BLACK.TXT");
        SendKeyCommand(fax ? KeySequence::FaxNumbersLoaded : KeySequence::NumbersLoaded);
    }

    if (ftp.Cancelled())
        return false;
    bool reloadDue = false;
    if (!fax) {
        // Only the recorder's own settings are patched and sent back: after a failed download
        // the local file is the old copy, which must not replace the recorder's.
        const bool fetched = DownloadFile("CFG.USR", true, CurrentFolder());
        const QString cfg = CurrentFolder() + ConfigFiles::Settings;
        if (fetched && QFile::exists(cfg)) {
            LineList lines;
            QString error;
            if (!LoadLines(lines, cfg, &error)) {
                m_parts.Messages.ShowError(error);
            } else {
                const int mode = ReadListMode(lines, snap.RecorderType);
                if (mode != -1 && mode != snap.ListMode) {
                    PatchListMode(lines, snap.RecorderType, snap.ListMode);
                    Step(SaveStep::Kind::PatchListMode, ConfigFiles::Settings.toLatin1(), !m_dryRun, mode,
                         snap.ListMode);
                    if (SaveLines(lines, cfg, QByteArrayLiteral("\r"), &error)) {
                        UploadFile("CFG.USR");
                        reloadDue = true;
                    } else {
                        m_parts.Messages.ShowError(error);
                    }
                }
            }
        }
    }

    if (ftp.Cancelled())
        return false;
    m_parts.Progress.SetPosition(90);
    if (reloadDue && m_parts.Messages.Ask(TransferText::Reload, ApplicationTitle(), MsgIcon::Information,
                                          MsgButtons::YesNo) == MsgResult::Yes) {
        if (!m_dryRun)
            m_parts.Progress.SetText(TransferText::ReloadProgress);
        SendKeyCommand(KeySequence::PrepareReload);
        // In a dry run nothing was sent, so there is nothing to wait for.
        if (!m_dryRun) {
            if (m_parts.Pause)
                m_parts.Pause(ReloadPauseMs);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(ReloadPauseMs));
        }
        SendKeyCommand(KeySequence::Reload);
    }
    return !ftp.Cancelled();
}

bool TSaveProcedure::UploadFile(const QByteArray& name)
{
    if (m_dryRun) {
        Step(SaveStep::Kind::Store, name, false);
        return true;
    }
    m_parts.Progress.SetText(QCoreApplication::translate("Messages", "Uploading %1").arg(Shown(name)));
    m_parts.Ftp.HostFileName = name;
    SetLocalFile(m_parts.Ftp, CurrentFolder(), name);
    const bool ok = m_parts.Ftp.Put();
    Step(SaveStep::Kind::Store, name, ok);
    if (ok)
        return true;
    ReportFtpError(m_parts.Ftp, m_parts.Messages);
    return false;
}

bool TSaveProcedure::DeleteRemote(const QByteArray& name)
{
    if (m_dryRun) {
        Step(SaveStep::Kind::Delete, name, false);
        return true;
    }
    m_parts.Ftp.HostFileName = name;
    const bool ok = m_parts.Ftp.Dele();
    Step(SaveStep::Kind::Delete, name, ok);
    return ok;
}
