/*
 * Loads and changes recorders without a window: each recorder gets its own RecorderLink, with its
 * own FTP client, captured replies, message log and connect prompt, and the window's load and save
 * procedures run on it. LoadRecorder only fetches the configuration into a work folder.
 * ApplyToRecorder fetches it, applies one FleetChange to the loaded snapshot and saves it back
 * only when the change altered something. RunInParallel spreads such per-recorder work over
 * threads and reports each index back on the calling thread. FleetMessages stands in for dialogs,
 * so every question gets a preset answer and is logged into the outcome.
 */
#include "FleetJobs.h"

#include "AccountRules.h"
#include "AudioImport.h"
#include "ConnectLogin.h"
#include "FtpClient.h"
#include "Keyring.h"
#include "MessageFile.h"
#include "RecorderRules.h"
#include "ReplyCapture.h"
#include "WaveFormat.h"
#include "WorkFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <vector>

namespace {

// The parts of one recorder's run: the FTP client lives in the thread that runs it.
struct RecorderLink
{
    // The initializer order written here does not matter: members are built in declaration order,
    // and parts is declared last, so every member handed to it already exists when it is built.
    RecorderLink(const FleetTarget& target, const QString& workFolder, ConfigSnapshot& snapshot,
                 const FleetOptions& options)
        : messages(options.answer), capture(workFolder),
          prompt(target.recorder.host, target.recorder.port, target.recorder.user, target.password, 1),
          address{target.recorder.host.toLatin1(), target.recorder.port}, parts{snapshot, workFolder, ftp,      capture,
                                                                                prompt,   messages,   progress, address,
                                                                                {},       {}}
    {
        // Hooks the client to capture and messages in the constructor, before any procedure can
        // run an FTP operation through parts.
        BindFtpClientEvents(ftp, capture, messages);
        if (options.trace)
            TraceFtpLines(ftp, options.trace);
    }

    // Created on the thread that builds the link, which is the worker thread that runs the
    // operation.
    TFtpClient ftp;
    FleetMessages messages;
    ReplyCapture capture;
    FixedConnectPrompt prompt;
    NullProgressSink progress;
    RecorderAddress address;
    // Bundles the snapshot, the work folder and the members above for TLoadProcedure and
    // TSaveProcedure; both procedures of one operation share it.
    TransferParts parts;
};

// A recorder whose password could not be had is skipped: its error becomes the outcome's only
// message and ok stays false.
bool Prepare(const FleetTarget& target, const QString& workFolder, FleetOutcome& out)
{
    if (!target.passwordError.isEmpty()) {
        out.messages.append(target.passwordError);
        return false;
    }
    EnsureSubfolders(workFolder);
    return true;
}

enum class ChangeResult { Changed, Unchanged, Refused };

// The account editor's rules for "fleet apply --account-set": the fields it holds when OK
// is clicked, accepted or refused as the editor does.
ChangeResult SetAccount(ConfigSnapshot& snap, const FleetChange& c, QString& note)
{
    // RecorderType 0 is the line-based type; any other type numbers accounts by telephone number,
    // so setting the other kind's field is refused before anything is looked up.
    const bool lineMode = snap.RecorderType == 0;
    if (lineMode && c.setNumber) {
        note = QCoreApplication::translate("Fleet",
                                           "The recorder type is Ixta: an account has a line, not a telephone number.");
        return ChangeResult::Refused;
    }
    if (!lineMode && c.setLine) {
        note = QCoreApplication::translate(
            "Fleet", "The recorder type is Other devices: an account has a telephone number, not a line.");
        return ChangeResult::Refused;
    }
    const QByteArray typed = c.accountName.toLatin1();
    const int index = FindNamedAccount(snap.Accounts, typed);
    QByteArray password, number;
    int line = 4;
    // Starts from the existing account's fields, so a change that sets only the number keeps the
    // old password and line.
    if (index >= 0) {
        const tFTPInfo& current = snap.Accounts[index];
        password = current.Password;
        number = current.Number;
        line = EditorLine(current.Number);
    }
    if (c.setPassword)
        password = c.password;
    if (c.setNumber)
        number = c.number;
    if (c.setLine)
        line = c.line;
    // The editor's own checks (duplicates, empty or bad fields) run on the merged values; any text
    // returned refuses the change.
    const QString refusal = AccountRefusal(snap.Accounts, index, c.accountName, QString::fromLatin1(password),
                                           QString::fromLatin1(number), lineMode);
    if (!refusal.isEmpty()) {
        note = refusal;
        return ChangeResult::Refused;
    }
    const tFTPInfo stored = StoredAccount(typed, password, number, line, snap.RecorderType);
    // Comparing the record as it would be stored catches a change that repeats the current values,
    // so no save is sent.
    if (index >= 0 && snap.Accounts[index] == stored) {
        note =
            QCoreApplication::translate("Fleet", "The account %1 is already so.").arg(QString::fromLatin1(stored.Name));
        return ChangeResult::Unchanged;
    }
    if (index < 0)
        snap.Accounts.append(stored);
    else
        snap.Accounts[index] = stored;
    return ChangeResult::Changed;
}

ChangeResult ImportMessage(ConfigSnapshot& snap, const QString& workFolder, const FleetChange& c,
                           IMessageService& messages, QString& note)
{
    // The recorder's report decides the audio law; the file is encoded as mu-law or A-law to match
    // before it is placed.
    const std::uint16_t tag = LawFromReport(snap.DeviceReport) == ReportLaw::MuLaw ? WaveTag::MuLaw : WaveTag::ALaw;
    const QString recording = workFolder + ConfigFiles::Recording;
    const AudioImportResult r = ImportAudioFile(c.messageSource, recording, tag, messages);
    if (!r.ok) {
        note = r.errorText;
        return ChangeResult::Refused;
    }
    // Placing must both copy the new file into the current folder and remove the other message
    // file; either failing refuses the change.
    const MessagePlacement p = PlaceMessageFile(recording, CurrentFolderOf(workFolder), r.seconds);
    if (!p.copied || !p.otherRemoved) {
        note = QCoreApplication::translate("Fleet", "Cannot place the message: %1").arg(p.errorText);
        return ChangeResult::Refused;
    }
    // The snapshot records the placed file, so the save sends it with its length in seconds.
    snap.MessageFile = p.name;
    snap.MessagePresent = true;
    snap.MessageSeconds = r.seconds;
    note = QCoreApplication::translate("Fleet", "%1: %2, %3 s").arg(p.name, LawName(tag)).arg(r.seconds);
    return ChangeResult::Changed;
}

ChangeResult MakeChange(ConfigSnapshot& snap, const QString& workFolder, const FleetChange& c,
                        IMessageService& messages, QString& note)
{
    const bool account = c.kind == FleetChange::Kind::AccountRemove || c.kind == FleetChange::Kind::AccountSet;
    // A save sends no accounts to a fax server: they are configured elsewhere.
    if (account && IsFaxServer(snap.DeviceReport)) {
        note = QCoreApplication::translate("Fleet", "A fax server takes no FTP accounts from here: nothing to change.");
        // Unchanged makes ApplyToRecorder report success without saving.
        return ChangeResult::Unchanged;
    }
    switch (c.kind) {
    case FleetChange::Kind::Numbers:
        snap.Numbers = c.numbers;
        return ChangeResult::Changed;
    case FleetChange::Kind::ListMode:
        snap.ListMode = c.listMode;
        return ChangeResult::Changed;
    case FleetChange::Kind::Message:
        return ImportMessage(snap, workFolder, c, messages, note);
    case FleetChange::Kind::AccountRemove: {
        const int index = FindNamedAccount(snap.Accounts, c.accountName.toLatin1());
        if (index < 0) {
            note = QCoreApplication::translate("Fleet", "There is no FTP account %1: nothing to change.")
                       .arg(c.accountName);
            return ChangeResult::Unchanged;
        }
        snap.Accounts.removeAt(index);
        return ChangeResult::Changed;
    }
    case FleetChange::Kind::AccountSet:
        return SetAccount(snap, c, note);
    }
    // Reached only for a kind value outside the enumerators; it is treated as refused.
    return ChangeResult::Refused;
}

} // namespace

// Zero or negative counts start no thread and call done never.
void RunInParallel(int count, int jobs, const std::function<void(int)>& work, const std::function<void(int)>& done)
{
    if (count <= 0)
        return;
    // Clamps the thread count to 1..count: jobs 8 with count 3 starts 3 threads, jobs 0 starts 1.
    jobs = std::max(1, std::min(jobs, count));
    // The shared counter hands out each index once; a thread stops when it draws an index at or
    // past count.
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable ended;
    std::deque<int> finished;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < jobs; ++t) {
        // The lambda captures these locals by reference; they outlive the threads because all
        // threads are waited for before the function returns.
        threads.emplace_back(QThread::create([&] {
            for (int i = next++; i < count; i = next++) {
                work(i);
                // What the operation's objects left for their event loop is gone with it.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                const std::lock_guard guard(mutex);
                // Indices are queued in the order their work ends, under the mutex the caller's
                // loop waits on.
                finished.push_back(i);
                ended.notify_one();
            }
        }));
        threads.back()->start();
    }
    // Exactly count reports are awaited, one per index, so the loop ends only after every work has
    // finished.
    for (int reported = 0; reported < count; ++reported) {
        int i;
        {
            std::unique_lock lock(mutex);
            ended.wait(lock, [&] { return !finished.empty(); });
            i = finished.front();
            finished.pop_front();
        }
        // done runs outside the lock, so workers keep queuing results while a slow done is busy.
        done(i);
    }
    for (auto& t : threads)
        t->wait();
}

void FleetMessages::ShowMessage(const QString& text)
{
    Texts.append(TranslatedMessage(text));
}

void FleetMessages::ShowError(const QString& text)
{
    Texts.append(TranslatedMessage(text));
}

MsgResult FleetMessages::Ask(const QString& text, const QString& caption, MsgIcon, MsgButtons buttons)
{
    // The fax-server notice is always answered as accepted; every other question is answered
    // Yes/OK only when the preset answer is positive.
    const MsgResult r = PresetAnswer(buttons, m_answer > 0 || text == TransferText::FaxServer);
    // Each question is logged as "caption: text -> answer" so the report shows what was decided
    // for the recorder.
    Texts.append(TranslatedMessage(caption) + QStringLiteral(": ") + TranslatedMessage(text) + QStringLiteral(" -> ") +
                 AnswerName(r));
    return r;
}

QList<FleetTarget> ResolvePasswords(const QList<InventoryRecorder>& recorders)
{
    QList<FleetTarget> targets;
    for (const InventoryRecorder& r : recorders) {
        FleetTarget t{r, {}, {}};
        // A lookup failure is stored in the target, not returned, so one bad password skips only
        // that recorder.
        if (r.keyring)
            Keyring::Lookup(r.name, t.password, &t.passwordError);
        else
            ReadPasswordFile(r.passwordFile, t.password, &t.passwordError);
        targets.append(t);
    }
    return targets;
}

FleetOutcome LoadRecorder(const FleetTarget& target, const QString& workFolder, const FleetOptions& options)
{
    FleetOutcome out;
    QElapsedTimer clock;
    clock.start();
    // A skipped recorder returns with ok false and elapsedMs 0.
    if (!Prepare(target, workFolder, out))
        return out;
    ConfigSnapshot snapshot;
    RecorderLink link(target, workFolder, snapshot, options);
    out.ok = TLoadProcedure(link.parts).ButtonUpdateLocalClick();
    out.deviceReport = snapshot.DeviceReport;
    out.messages = link.messages.Texts;
    out.elapsedMs = clock.elapsed();
    return out;
}

FleetOutcome ApplyToRecorder(const FleetTarget& target, const QString& workFolder, const FleetChange& change,
                             const FleetOptions& options)
{
    FleetOutcome out;
    QElapsedTimer clock;
    clock.start();
    if (!Prepare(target, workFolder, out))
        return out;
    ConfigSnapshot snapshot;
    RecorderLink link(target, workFolder, snapshot, options);
    // Fills the outcome from the snapshot and messages as they stand at any exit point, so a
    // failed load still reports what the recorder said.
    const auto finish = [&](bool ok) {
        out.ok = ok;
        out.deviceReport = snapshot.DeviceReport;
        out.messages = link.messages.Texts;
        out.elapsedMs = clock.elapsed();
        return out;
    };
    // A failed load ends the operation before the change is tried, so nothing is saved from a
    // partial configuration.
    if (!TLoadProcedure(link.parts).ButtonUpdateLocalClick())
        return finish(false);

    const ChangeResult changed = MakeChange(snapshot, workFolder, change, link.messages, out.note);
    if (changed == ChangeResult::Refused)
        return finish(false);
    // An unchanged result counts as success, with sent left false.
    if (changed == ChangeResult::Unchanged)
        return finish(true);

    // Marks the snapshot as edited for the save procedure.
    snapshot.Modified = true;
    // The save logs in anew, confirmed once like the load.
    link.prompt =
        FixedConnectPrompt(target.recorder.host, target.recorder.port, target.recorder.user, target.password, 1);
    TSaveProcedure save(link.parts);
    save.SetDryRun(options.dryRun);
    // Each upload, deletion, patch or key command the save reports is collected, in a dry run as
    // well as in a real one.
    save.OnStep = [&out](const SaveStep& step) { out.steps.append(step); };
    // Set before the save runs, so it stays true even when the save fails.
    out.sent = true;
    return finish(save.ButtonUpdateFaxServerClick());
}
