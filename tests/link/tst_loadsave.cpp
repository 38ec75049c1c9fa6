/*
 * Drives the load procedure (TLoadProcedure::ButtonUpdateLocalClick) and the save procedure
 * (TSaveProcedure::ButtonUpdateFaxServerClick) against a simulated FTP recorder, then checks the
 * simulator's command log and files, the work folder's current and get folders, the snapshot
 * fields and the messages shown. Each test seeds the simulator with accounts and files first, then
 * calls Rig::Start, which launches it and builds the TransferParts every procedure runs on. Each
 * procedure then runs against those parts. RecordingProgress and the Rig's show and pause
 * callbacks only record, so tests compare exact sequences without a window or a real wait.
 */
#include "ConfigSnapshot.h"
#include "ConnectLogin.h"
#include "FileLimits.h"
#include "FtpClient.h"
#include "LoadSave.h"
#include "NativeFs.h"
#include "RecorderSim.h"
#include "ReplyCapture.h"
#include "ScriptedMessageService.h"
#include "TestFolders.h"

#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

// Keeps every progress call so tests can compare the exact sequence of positions and texts; shown
// is whether the bar is open now, shows counts how often it was opened.
class RecordingProgress final : public IProgressSink
{
public:
    void ShowProgress() override
    {
        shown = true;
        ++shows;
    }
    void SetPosition(int p) override { positions << p; }
    void SetText(const QString& t) override { texts << t; }
    void HideProgress() override { shown = false; }
    bool shown = false;
    int shows = 0;
    QList<int> positions;
    QStringList texts;
};

// Returns the permission and special bits of path from POSIX stat, or 0xFFFF when stat fails; no
// value masked with 07777 can equal 0xFFFF, so a failed stat never matches an expected mode such
// as 0600.
unsigned PermissionsOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

// Eight fields, each ended by a carriage return; the fourth is the list mode, which
// saveSendsEverything expects rewritten from 0 to FillForSave's 2.
const QByteArray Cfg8 = "a\rb\rc\r0\re\r0\r0\rh\r"; // list mode 0 for both recorder types

// One recorder, one work folder and everything a procedure needs.
struct Rig
{
    // Temporary work folder; its current() and get() subfolders hold the local copy and the fresh
    // download.
    TempWorkFolder wf;
    RecorderSim sim;
    TFtpClient ftp;
    // Created in Start because it needs the work folder path, which may be replaced through
    // workFolder before Start.
    std::unique_ptr<ReplyCapture> capture;
    std::unique_ptr<FixedConnectPrompt> prompt;
    ScriptedMessageService msg;
    RecordingProgress progress;
    RecorderAddress address;
    ConfigSnapshot snap;
    // Counts calls of the ShowSnapshot callback given to TransferParts; a successful load calls it
    // once, a failed one never.
    int shows = 0;
    // Milliseconds passed to the Pause callback, recorded instead of sleeping, so
    // saveSendsEverything can check for a single 2000 ms wait.
    QList<int> pauses;
    std::unique_ptr<TransferParts> parts;
    QString workFolder; // empty: wf

    // Every simulator gets the ADMIN account with password pw before it starts; password is what
    // the prompt hands over, so "bad" makes the login fail. The tests pass confirmations 0 to have
    // the first prompt refused and keep the default 1 when a second prompt, after a failed login,
    // must be refused.
    bool Start(const QStringList& simArgs = {}, const QByteArray& password = "pw", int confirmations = 1)
    {
        sim.AddAccount("ADMIN", "pw", "1");
        if (!sim.Start(simArgs))
            return false;
        // saveFailedAccountUploadKeepsModified lowers this to 1 after Start so a stalled STOR
        // fails sooner.
        ftp.Timeout = 5;
        // The capture and TransferParts must use the same folder, so both take this one value.
        const QString work = workFolder.isEmpty() ? wf.path() : workFolder;
        capture = std::make_unique<ReplyCapture>(work);
        BindFtpClientEvents(ftp, *capture, msg);
        prompt = std::make_unique<FixedConnectPrompt>(sim.Host(), sim.Port(), "ADMIN", password, confirmations);
        // TransferParts holds references to the rig's own members and the two lambdas capture
        // this, so a procedure built from parts must not outlive the Rig.
        parts.reset(new TransferParts{snap, work, ftp, *capture, *prompt, msg, progress, address, [this] { ++shows; },
                                      [this](int ms) { pauses << ms; }});
        return true;
    }
    // Returns the simulator's commands for one verb, matching either the bare verb or the verb
    // followed by a space, so Sent("LIST") never picks up a command that merely begins with those
    // letters.
    QList<QByteArray> Sent(const QByteArray& verb) const
    {
        QList<QByteArray> out;
        for (const QByteArray& c : sim.Commands()) {
            if (c.startsWith(QByteArray(verb + ' ')) || c == verb)
                out << c;
        }
        return out;
    }
};

// A prompt that notes, each time it is shown, whether the work folder's lock is held.
class LockWatchingPrompt final : public IConnectPrompt
{
public:
    LockWatchingPrompt(IConnectPrompt& inner, QString lockFile) : m_inner(inner), m_lockFile(std::move(lockFile)) {}
    bool PromptConnect(const QString& title) override
    {
        // The lock file's existence is noted before the wrapped prompt runs, so each entry shows
        // the state at the moment the prompt appears.
        LockedWhenShown << QFile::exists(m_lockFile);
        return m_inner.PromptConnect(title);
    }
    // The connection details are forwarded unchanged, so the procedure logs in exactly as it would
    // with the wrapped prompt.
    QString Host() const override { return m_inner.Host(); }
    int Port() const override { return m_inner.Port(); }
    QByteArray UserName() const override { return m_inner.UserName(); }
    QByteArray PassWord() const override { return m_inner.PassWord(); }

    // One entry per prompt shown, in order.
    QList<bool> LockedWhenShown;

private:
    IConnectPrompt& m_inner;
    QString m_lockFile;
};

} // namespace

// QtTest runs each private slot as a test; each slot ending in _data fills the rows for the slot
// of the same name without it.
class TestLoadSave : public QObject
{
    Q_OBJECT

private slots:
    void loadReplacesLocalCopy();
    void loadBarsWithThreeAccounts();
    void loadOnlyLongMessage();
    void loadSkipsUnsafeListedNames();
    void loadDroppedConnectionKeepsLocalCopy();
    void loadLoginFailures_data();
    void loadLoginFailures();
    void loadCancelledAtFirstPrompt();
    void loadPromptsBeforeLocking();
    void loadKeepsDownloadWhenCopyFails();
    void loadWriteFailureNamesTheCause();
    void loadCopyOnFullDisk();
    void loadedFilesArePrivate();
    void saveSendsEverything();
    void saveReloadAnsweredNo();
    void saveSettingsDownloadFails_data();
    void saveSettingsDownloadFails();
    void saveFaxServer();
    void saveTypeMismatch();
    void saveListModeUnchanged_data();
    void saveListModeUnchanged();
    void saveMessageFiles_data();
    void saveMessageFiles();
    void saveRefusedDeleteKeepsModified();
    void saveFailedAccountUploadKeepsModified();
    void saveBadLineNumbers();
    void saveNeverConnectsWithoutLocalCopy_data();
    void saveNeverConnectsWithoutLocalCopy();
    void eightBitNamesTravelByteForByte();
};

// A full load with four accounts, a binary short message, a black/white list and a settings file
// with list mode 2, over stale local files, a stale get folder and a modified snapshot.
void TestLoadSave::loadReplacesLocalCopy()
{
    Rig rig;
    for (const char* n : {"JOHN", "anna", "a.b"})
        rig.sim.AddAccount(n, QByteArray("p") + n, "5");
    // 4096 bytes of one value check that binary content arrives byte for byte.
    rig.sim.PutFile("MESS340.6", QByteArray(4096, '\x55'));
    rig.sim.PutFile("BLACK.TXT", "111\r\n222\r\n");
    rig.sim.PutFile("CFG.USR", "a\rb\rc\r2\re\r0\r0\rh\r");
    QVERIFY2(rig.Start({"--report", "SV-300 ISE1"}), qPrintable(rig.sim.Error));
    // Stale local state that the load must replace entirely.
    QVERIFY(WriteTestFile(rig.wf.current() + "USR.LOCALONLY", "x\r\n1\r\n"));
    QVERIFY(WriteTestFile(rig.wf.current() + "MESS340.WAV", "old"));
    // A stray file in the get folder must be gone after the load.
    QVERIFY(WriteTestFile(rig.wf.get() + "leftover", "x"));
    // A modified snapshot with a local-only account: after the load, Modified is false and the
    // four recorder accounts replace it.
    rig.snap.Modified = true;
    rig.snap.Accounts = {{"LOCALONLY", "x", "1"}};

    QVERIFY(TLoadProcedure(*rig.parts).ButtonUpdateLocalClick());
    QCOMPARE(rig.msg.Texts(), QStringList{});
    // MESS340.WAV and USR.LOCALONLY are gone because the recorder has neither; osreply.txt holds
    // the first reply line.
    QCOMPARE(FilesIn(rig.wf.current()), (QStringList{"BLACK.TXT", "CFG.USR", "MESS340.6", "USR.ADMIN", "USR.JOHN",
                                                     "USR.a.b", "USR.anna", "osreply.txt"}));
    QCOMPARE(FilesIn(rig.wf.get()), QStringList{});
    QVERIFY(!QFile::exists(rig.wf.path() + "FTPAccount.lst"));
    QCOMPARE(ReadTestFile(rig.wf.current() + "osreply.txt"), QByteArray("200 SV-300 ISE1\r\n"));
    QCOMPARE(ReadTestFile(rig.wf.current() + "MESS340.6"), QByteArray(4096, '\x55'));
    QCOMPARE(rig.snap.Accounts.size(), 4);
    QCOMPARE(rig.snap.DeviceReport, QByteArray("200 SV-300 ISE1")); // the whole first reply line
    QCOMPARE(rig.snap.Numbers, (QList<QByteArray>{"111", "222"}));
    QCOMPARE(rig.snap.ListMode, 2);
    QCOMPARE(rig.snap.MessageFile, QStringLiteral("MESS340.6"));
    QVERIFY(!rig.snap.Modified);
    // ShowSnapshot runs once on success, and the bar is hidden again at the end.
    QCOMPARE(rig.shows, 1);
    QVERIFY(!rig.progress.shown);
    // Four account downloads share the span from 30 to 70 in steps of 10;
    // loadBarsWithThreeAccounts checks the same span split three ways.
    QCOMPARE(rig.progress.positions, (QList<int>{10, 20, 30, 40, 50, 60, 70, 70, 80, 90, 95}));
    QVERIFY(rig.progress.texts.contains(QStringLiteral("Retrieving user FTP accounts details")));
    QVERIFY(rig.progress.texts.contains(QStringLiteral("Downloading USR.JOHN")));
    QCOMPARE(rig.prompt->Titles, QStringList{"Load from Sonvault: Login"});

    // The dialogue: no TYPE, no passive mode, every data command after its own PORT.
    const QList<QByteArray> log = rig.sim.CommandLog();
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.first(), QByteArray("USER ADMIN"));
    QCOMPARE(log.last(), QByteArray("QUIT"));
    for (int i = 0; i < log.size(); ++i) {
        QVERIFY2(!log[i].startsWith("TYPE") && !log[i].startsWith("PASV") && !log[i].startsWith("EPSV"),
                 log[i].constData());
        if (log[i].startsWith("RETR") || log[i].startsWith("LIST"))
            QVERIFY2(i > 0 && log[i - 1].startsWith("PORT "), log[i].constData());
    }
    // A single listing of the account files; the fetches follow the order ADMIN, JOHN, a.b, anna,
    // then both message files, the black/white list and the settings file. MESS340.WAV is
    // requested although the recorder lacks it.
    QCOMPARE(rig.Sent("LIST"), QList<QByteArray>{"LIST USR.*"});
    QCOMPARE(rig.Sent("RETR"),
             (QList<QByteArray>{"RETR USR.ADMIN", "RETR USR.JOHN", "RETR USR.a.b", "RETR USR.anna", "RETR MESS340.6",
                                "RETR MESS340.WAV", "RETR BLACK.TXT", "RETR CFG.USR"}));
}

void TestLoadSave::loadBarsWithThreeAccounts()
{
    Rig rig;
    rig.sim.AddAccount("B", "p", "2");
    rig.sim.AddAccount("C", "p", "3");
    QVERIFY2(rig.Start({"--report", "SV-300"}), qPrintable(rig.sim.Error));
    QVERIFY(TLoadProcedure(*rig.parts).ButtonUpdateLocalClick());
    // With three accounts the 40-point span from 30 to 70 splits into thirds, truncated: 30 + 40/3
    // gives 43, 30 + 80/3 gives 56, then 70.
    QCOMPARE(rig.progress.positions, (QList<int>{10, 20, 30, 43, 56, 70, 70, 80, 90, 95}));
    // The report string used here gives recorder type 1; loadOnlyLongMessage's report gives type
    // 0.
    QCOMPARE(rig.snap.RecorderType, 1);
}

// Only the long message exists on the recorder: it becomes the message file, a missing black/white
// list leaves Numbers empty, and a missing settings file is no error.
void TestLoadSave::loadOnlyLongMessage()
{
    Rig rig;
    rig.sim.PutFile("MESS340.WAV", QByteArray(10000, 'w'));
    QVERIFY2(rig.Start({"--report", "IXTA-8"}), qPrintable(rig.sim.Error));
    QVERIFY(TLoadProcedure(*rig.parts).ButtonUpdateLocalClick());
    QCOMPARE(rig.msg.Texts(), QStringList{});
    QCOMPARE(rig.snap.MessageFile, QStringLiteral("MESS340.WAV"));
    QVERIFY(rig.snap.MessagePresent);
    QCOMPARE(rig.snap.RecorderType, 0);
    QVERIFY(rig.snap.Numbers.isEmpty());
    QCOMPARE(FilesIn(rig.wf.current()), (QStringList{"MESS340.WAV", "USR.ADMIN", "osreply.txt"}));
}

void TestLoadSave::loadSkipsUnsafeListedNames()
{
    // Listing lines whose last word is not a plain file name never become local files.
    Rig rig;
    // The listing is cut at the last space, so these lines yield "..", "a\b" and "SMITH"; the
    // first two are refused outright and never requested.
    rig.sim.PutFile("USR. ..", "p\r\n1\r\n");
    rig.sim.PutFile("USR. a\\b", "p\r\n1\r\n");
    rig.sim.PutFile("USR.JOHN SMITH", "p\r\n1\r\n");
    QVERIFY2(rig.Start(), qPrintable(rig.sim.Error));
    QVERIFY(TLoadProcedure(*rig.parts).ButtonUpdateLocalClick());
    const QList<QByteArray> retr = rig.Sent("RETR");
    QVERIFY(!retr.contains("RETR .."));
    QVERIFY(!retr.contains("RETR a\\b"));
    QVERIFY(retr.contains("RETR SMITH")); // cut at the last space: missing on the recorder, skipped quietly
    QCOMPARE(rig.msg.Texts(), QStringList{});
    QCOMPARE(FilesIn(rig.wf.current()), (QStringList{"USR.ADMIN", "osreply.txt"}));
    QCOMPARE(FilesIn(rig.wf.path()), QStringList{"FTPAccount.lst"}.mid(1)); // nothing beside the folders
}

// The simulator drops the connection partway through, so the load fails after some downloads.
void TestLoadSave::loadDroppedConnectionKeepsLocalCopy()
{
    Rig rig;
    rig.sim.AddAccount("JOHN", "p", "2");
    rig.sim.PutFile("BLACK.TXT", QByteArray(5000, '1'));
    QVERIFY2(rig.Start({"--drop-after", "3"}), qPrintable(rig.sim.Error));
    // A local copy with its own account and a modified snapshot, both of which a failed load must
    // leave alone.
    QVERIFY(WriteTestFile(rig.wf.current() + "USR.KEEP", "k\r\n1\r\n"));
    rig.snap.Accounts = {{"KEEP", "k", "1"}};
    rig.snap.Modified = true;
    QVERIFY(!TLoadProcedure(*rig.parts).ButtonUpdateLocalClick());
    const QStringList texts = rig.msg.Texts();
    QVERIFY2(texts.contains(QStringLiteral("Connection closed suddenly")), qPrintable(texts.join('|')));
    // The summary comes last, after the error that stopped the transfer.
    QCOMPARE(texts.last(), QStringLiteral("The configuration could not be loaded completely from the Sonvault.\n"
                                          "The local copy was kept unchanged."));
    QCOMPARE(FilesIn(rig.wf.current()), QStringList{"USR.KEEP"});
    QCOMPARE(rig.snap.Accounts, (QList<tFTPInfo>{{"KEEP", "k", "1"}}));
    QVERIFY(rig.snap.Modified);
    // ShowSnapshot never runs on a failed load.
    QCOMPARE(rig.shows, 0);
}

// Each row is one way the login can fail and the only message it must show.
void TestLoadSave::loadLoginFailures_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("busy") << QStringList{"--busy"} << QByteArray("pw") << QStringLiteral("Sonvault busy");
    QTest::newRow("wrong password") << QStringList{} << QByteArray("bad")
                                    << QStringLiteral("Username and/or password wrong");
    QTest::newRow("greeting not 220") << QStringList{"--greeting", "421 Too many users"} << QByteArray("pw")
                                      << QStringLiteral("FTP Error, Status: 421");
}

void TestLoadSave::loadLoginFailures()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QByteArray, password);
    QFETCH(QString, message);
    Rig rig;
    QVERIFY2(rig.Start(simArgs, password), qPrintable(rig.sim.Error));
    QVERIFY(WriteTestFile(rig.wf.current() + "USR.KEEP", "k\r\n1\r\n"));
    // A file in the get folder shows the folder is emptied before the login, even when the login
    // then fails.
    QVERIFY(WriteTestFile(rig.wf.get() + "old", "x"));
    QVERIFY(!TLoadProcedure(*rig.parts).ButtonUpdateLocalClick());
    QCOMPARE(rig.msg.Texts(), QStringList{message});
    // The re-prompt came with the operation's title and was cancelled.
    QCOMPARE(rig.prompt->Titles, (QStringList{"Load from Sonvault: Login", "Load from Sonvault: Login"}));
    QCOMPARE(FilesIn(rig.wf.current()), QStringList{"USR.KEEP"});
    QCOMPARE(FilesIn(rig.wf.get()), QStringList{}); // emptied before the login
    // Progress is hidden again after a failed login.
    QVERIFY(!rig.progress.shown);
}

// Refusing the very first prompt ends the load before any FTP command, before the bar is shown and
// before the get folder is emptied; in loadLoginFailures that folder is emptied.
void TestLoadSave::loadCancelledAtFirstPrompt()
{
    Rig rig;
    QVERIFY2(rig.Start({}, "pw", 0), qPrintable(rig.sim.Error));
    QVERIFY(WriteTestFile(rig.wf.get() + "old", "x"));
    QVERIFY(!TLoadProcedure(*rig.parts).ButtonUpdateLocalClick());
    QCOMPARE(rig.progress.shows, 0);
    QCOMPARE(FilesIn(rig.wf.get()), QStringList{"old"});
    QCOMPARE(rig.sim.CommandLog(), QList<QByteArray>{});
}

void TestLoadSave::loadPromptsBeforeLocking()
{
    // The connect dialog of a load may stay open indefinitely: other Pellaro programs are not
    // kept out of the work folder meanwhile, only once the load begins.
    Rig rig;
    QVERIFY2(rig.Start(), qPrintable(rig.sim.Error));
    // The lock file is looked for in the work folder itself, not in current.
    LockWatchingPrompt prompt(*rig.prompt, rig.wf.path() + "pellaro.lock");
    const TransferParts& parts = *rig.parts;
    // Same parts as the rig's, except that the prompt is the watching wrapper.
    TransferParts watched{parts.Snapshot, parts.WorkFolder, parts.Ftp,     parts.Capture,      prompt,
                          parts.Messages, parts.Progress,   parts.Address, parts.ShowSnapshot, parts.Pause};
    QVERIFY(TLoadProcedure(watched).ButtonUpdateLocalClick());
    // Exactly one prompt was shown, and the lock did not exist at that time.
    QCOMPARE(prompt.LockedWhenShown, QList<bool>{false});
    // The lock is gone again once the load has finished.
    QVERIFY(!QFile::exists(rig.wf.path() + "pellaro.lock"));
}

void TestLoadSave::loadKeepsDownloadWhenCopyFails()
{
    // A folder in the local copy where a downloaded file must go: the local copy stays as it
    // was, the download stays in the get folder and the user is told where it is and why.
    Rig rig;
    rig.sim.PutFile("BLACK.TXT", "111\r\n");
    QVERIFY2(rig.Start({"--report", "SV-300"}), qPrintable(rig.sim.Error));
    QVERIFY(WriteTestFile(rig.wf.current() + "USR.OLD", "o\r\n1\r\n"));
    // A directory named like a downloaded file makes copying it into the local copy fail.
    QVERIFY(QDir(rig.wf.current()).mkdir("BLACK.TXT"));
    QVERIFY(!TLoadProcedure(*rig.parts).ButtonUpdateLocalClick()); // reported as a failure
    QCOMPARE(rig.msg.Texts(),
             QStringList{QStringLiteral("The downloaded configuration could not be copied into the local copy, which "
                                        "was kept unchanged.\nCannot create file \"%1BLACK.TXT\". Is a directory\n"
                                        "The downloaded files are kept in %2")
                             .arg(rig.wf.current(), rig.wf.get())});
    // The get folder keeps every downloaded file for the user.
    QCOMPARE(FilesIn(rig.wf.get()), (QStringList{"BLACK.TXT", "USR.ADMIN", "osreply.txt"}));
    QCOMPARE(FilesIn(rig.wf.current()), (QStringList{"USR.OLD"}));
    QCOMPARE(rig.snap.Numbers, QList<QByteArray>{"111"}); // the snapshot is the recorder's
}

void TestLoadSave::loadWriteFailureNamesTheCause()
{
    // A download that cannot be written (here a file-size limit) names the file and the reason.
    Rig rig;
    rig.sim.PutFile("MESS340.WAV", QByteArray(64 * 1024, 'm'));
    QVERIFY2(rig.Start({"--report", "SV-300"}), qPrintable(rig.sim.Error));
    QVERIFY(WriteTestFile(rig.wf.current() + "USR.OLD", "o\r\n1\r\n"));
    {
        // The size limit, 16 KiB against a 64 KiB file, applies only inside this block, so later
        // file checks run without it.
        ScopedFileSizeLimit limit(16 * 1024);
        QVERIFY(limit.IsSet());
        QVERIFY(!TLoadProcedure(*rig.parts).ButtonUpdateLocalClick());
    }
    const QString cause = QStringLiteral("Cannot write file \"%1MESS340.WAV\". File too large").arg(rig.wf.get());
    const QStringList texts = rig.msg.Texts();
    // The same cause appears twice, once as an FTP exception and once as an FTP error with status
    // 0.
    QVERIFY2(texts.contains(QStringLiteral("FTP Exception\n") + cause), qPrintable(texts.join(" | ")));
    QVERIFY2(texts.contains(QStringLiteral("FTP Error, Status: 0\n") + cause), qPrintable(texts.join(" | ")));
    QCOMPARE(FilesIn(rig.wf.current()), QStringList{"USR.OLD"});
}

void TestLoadSave::loadCopyOnFullDisk()
{
    // The disk fills up while the download is copied into the local copy: the old local copy
    // stays whole (so a following save cannot blank the recorder's accounts) and the download
    // stays in the get folder.
    SmallFileSystem fs(1024);
    // Without a small file system that can be filled, the test is skipped rather than failed.
    if (!fs.IsMounted())
        QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + fs.Reason()));
    Rig rig;
    for (int i = 0; i < 6; ++i)
        rig.sim.AddAccount("U" + QByteArray::number(i), "new", "1");
    rig.sim.PutFile("MESS340.WAV", QByteArray(300 * 1024, 'n'));
    const QString work = fs.path();
    // Set before Start, which reads it to choose the folder for the capture and the parts.
    rig.workFolder = work;
    QVERIFY2(rig.Start({"--report", "SV-300"}), qPrintable(rig.sim.Error));
    // The substituted work folder is an empty file system, so current and get are created here.
    QVERIFY(QDir().mkpath(work + "current"));
    QVERIFY(QDir().mkpath(work + "get"));
    for (int i = 0; i < 6; ++i)
        QVERIFY(WriteTestFile(work + "current/USR.U" + QString::number(i), "old\r\n1\r\n"));
    QVERIFY(WriteTestFile(work + "current/MESS340.WAV", QByteArray(300 * 1024, 'o')));
    // Room for the download, not for a second copy of it.
    QVERIFY(fs.FillLeaving(450 * 1024));

    QVERIFY(!TLoadProcedure(*rig.parts).ButtonUpdateLocalClick());
    // Exactly one message, and it carries the system's out-of-space text.
    QCOMPARE(rig.msg.entries.size(), 1);
    QVERIFY2(rig.msg.entries[0].text.contains("No space left on device"), qPrintable(rig.msg.entries[0].text));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(ReadTestFile(work + "current/USR.U" + QString::number(i)), QByteArray("old\r\n1\r\n"));
    QCOMPARE(ReadTestFile(work + "current/MESS340.WAV"), QByteArray(300 * 1024, 'o'));
    // Six account files plus the old message: the copy added nothing to current.
    QCOMPARE(FilesIn(work + "current").size(), 7);
    QCOMPARE(ReadTestFile(work + "get/MESS340.WAV"), QByteArray(300 * 1024, 'n'));
}

// After a load, each of the four local files (list, settings, ADMIN's account, reply) has
// owner-only read and write permission bits.
void TestLoadSave::loadedFilesArePrivate()
{
    Rig rig;
    rig.sim.PutFile("BLACK.TXT", "111\r\n");
    rig.sim.PutFile("CFG.USR", Cfg8);
    QVERIFY2(rig.Start({"--report", "SV-300"}), qPrintable(rig.sim.Error));
    QVERIFY(TLoadProcedure(*rig.parts).ButtonUpdateLocalClick());
    const QStringList files = FilesIn(rig.wf.current());
    QCOMPARE(files.size(), 4);
    for (const QString& name : files) {
        struct stat st
        {
        };
        QVERIFY(::stat(QFile::encodeName(rig.wf.current() + name).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
    }
}

namespace {

// A snapshot that passes every check before upload: type 1, a report matching the simulators
// started with the same report, two accounts, two numbers, list mode 2 and Modified set, so the
// save has something to send.
void FillForSave(Rig& rig)
{
    rig.snap.RecorderType = 1;
    rig.snap.DeviceReport = "SV-300";
    rig.snap.Accounts = {{"ADMIN", "pw", "1"}, {"B", "pb", "555"}};
    rig.snap.Numbers = {"123", "456"};
    rig.snap.ListMode = 2;
    rig.snap.Modified = true;
}

} // namespace

// Full save: stale accounts deleted, B uploaded, the local short message replacing the recorder's
// long one, the list and the settings with their list mode rewritten.
void TestLoadSave::saveSendsEverything()
{
    Rig rig;
    rig.sim.AddAccount("b", "old", "1");   // differs from B only in case: stale
    rig.sim.AddAccount("OLD", "old", "1"); // stale
    rig.sim.PutFile("MESS340.WAV", "long");
    rig.sim.PutFile("CFG.USR", Cfg8);
    QVERIFY2(rig.Start({"--report", "SV-300 IST1"}), qPrintable(rig.sim.Error));
    FillForSave(rig);
    QVERIFY(WriteTestFile(rig.wf.current() + "MESS340.6", "short message"));
    // A key commands' output left readable by others by some earlier program.
    QVERIFY(WriteTestFile(rig.wf.path() + "TEMP.TXT", "old"));
    // Group- and world-readable on purpose, so the later 0600 check shows the save tightened the
    // permissions of a file it received.
    QVERIFY(QFile::setPermissions(rig.wf.path() + "TEMP.TXT", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));

    QVERIFY(TSaveProcedure(*rig.parts).ButtonUpdateFaxServerClick());
    QVERIFY(!rig.snap.Modified);
    QCOMPARE(rig.snap.DeviceReport, QByteArray("200 SV-300 IST1")); // the report of the recorder saved to
    // The list mode changes from the recorder's 0 to 2, so the only box is this yes/no question;
    // with the answer given here the save goes on to the further key listings and the pause, which
    // saveReloadAnsweredNo skips by answering No.
    QStringList expected{"To load the new black/white list setting the active recordings must be stopped.\nContinue?"};
    QCOMPARE(rig.msg.Texts(), expected);
    QCOMPARE(rig.msg.entries[0].icon, MsgIcon::Information);
    QCOMPARE(rig.msg.entries[0].buttons, MsgButtons::YesNo);

    QVERIFY(rig.sim.HasFile("USR.B"));
    // The account file holds the password and the line number, each ended by CR LF.
    QCOMPARE(rig.sim.FileData("USR.B"), QByteArray("pb\r\n555\r\n"));
    QVERIFY(!rig.sim.HasFile("USR.b"));
    QVERIFY(!rig.sim.HasFile("USR.OLD"));
    QVERIFY(rig.sim.HasFile("MESS340.6"));
    QVERIFY(!rig.sim.HasFile("MESS340.WAV"));
    QCOMPARE(rig.sim.FileData("BLACK.TXT"), QByteArray("123\r\n456\r\n"));
    // Only the fourth field changed, to ListMode 2; the recorder and the local copy hold the same
    // bytes.
    QCOMPARE(rig.sim.FileData("CFG.USR"), QByteArray("a\rb\rc\r2\re\r0\r0\rh\r"));
    QCOMPARE(ReadTestFile(rig.wf.current() + "CFG.USR"), QByteArray("a\rb\rc\r2\re\r0\r0\rh\r"));
    // The files the save received are the user's alone, like every file of the work folder.
    QCOMPARE(PermissionsOf(rig.wf.path() + "TEMP.TXT"), 0600u);
    QCOMPARE(PermissionsOf(rig.wf.current() + "CFG.USR"), 0600u);
    // After the account listing come the key commands, one more when the question is answered yes
    // than when it is answered No.
    QCOMPARE(rig.Sent("LIST"),
             (QList<QByteArray>{"LIST USR.*", "LIST [K]824344", "LIST [K]8741410D4344", "LIST [K]42"}));
    // One 2000 ms wait, passed to the Pause callback.
    QCOMPARE(rig.pauses, QList<int>{2000});
    QCOMPARE(rig.progress.positions, (QList<int>{10, 20, 30, 45, 60, 60, 70, 90, 90, 100}));
    QCOMPARE(rig.prompt->Titles, QStringList{"Save to Sonvault: Login"});
    QCOMPARE(rig.sim.CommandLog().last(), QByteArray("QUIT"));
    for (const QByteArray& c : rig.sim.CommandLog())
        QVERIFY2(!c.startsWith("TYPE") && !c.startsWith("PASV"), c.constData());
}

void TestLoadSave::saveSettingsDownloadFails_data()
{
    // The save fetches the recorder's CFG.USR into the local copy to patch its list mode.
    QTest::addColumn<bool>("onRecorder");
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("localKept");
    // The recorder's file is larger than the simulator lets through; the uploads are smaller.
    QTest::newRow("transfer dropped: the local file stays whole")
        << true << QStringList{"--drop-after", "1000"} << QStringLiteral("Connection closed suddenly") << true;
    QTest::newRow("missing on the recorder: the local file goes")
        << false << QStringList{} << QStringLiteral("File CFG.USR not found") << false;
}

void TestLoadSave::saveSettingsDownloadFails()
{
    QFETCH(bool, onRecorder);
    QFETCH(QStringList, simArgs);
    QFETCH(QString, message);
    QFETCH(bool, localKept);
    Rig rig;
    // 16 bytes of Cfg8, 3000 filler bytes and one CR: 3017 bytes, past what the dropping row lets
    // through.
    const QByteArray remote = Cfg8 + QByteArray(3000, 'r') + '\r';
    if (onRecorder)
        rig.sim.PutFile("CFG.USR", remote);
    simArgs << "--report"
            << "SV-300";
    QVERIFY2(rig.Start(simArgs), qPrintable(rig.sim.Error));
    FillForSave(rig);
    // The local copy as the save writes it before connecting.
    QVERIFY(WriteTestFile(rig.wf.current() + "CFG.USR", "a\rb\rc\r0\re\r0\r0\rlocal\r"));
    // Writes the rest of the snapshot into current, so the local copy is complete before the save
    // starts.
    QVERIFY(SaveSnapshot(rig.snap, rig.wf.current(), rig.msg));
    const QByteArray local = ReadTestFile(rig.wf.current() + "CFG.USR");
    QVERIFY(local.contains("local"));

    // The result is not checked; only the messages and the files left behind matter here.
    TSaveProcedure(*rig.parts).ButtonUpdateFaxServerClick();
    QVERIFY2(rig.msg.Texts().contains(message), qPrintable(rig.msg.Texts().join('|')));
    // Only the settings file is fetched, and only once.
    QCOMPARE(rig.Sent("RETR"), QList<QByteArray>{"RETR CFG.USR"});
    if (localKept)
        QCOMPARE(ReadTestFile(rig.wf.current() + "CFG.USR"), local);
    else
        QVERIFY(!QFile::exists(rig.wf.current() + "CFG.USR"));
    // Nothing half-fetched is left beside the local copy, and the old local file never
    // replaces the recorder's.
    QCOMPARE(FilesIn(rig.wf.current()), localKept
                                            ? (QStringList{"BLACK.TXT", "CFG.USR", "USR.ADMIN", "USR.B", "osreply.txt"})
                                            : (QStringList{"BLACK.TXT", "USR.ADMIN", "USR.B", "osreply.txt"}));
    // CFG.USR is never uploaded after its fetch failed.
    QVERIFY(!rig.Sent("STOR").contains("STOR CFG.USR"));
    // In the dropping row the recorder's settings file is untouched.
    if (onRecorder)
        QCOMPARE(rig.sim.FileData("CFG.USR"), remote);
}

// Answering No still counts as a successful save and clears Modified, but sends just one key
// listing after the accounts and never pauses.
void TestLoadSave::saveReloadAnsweredNo()
{
    Rig rig;
    rig.sim.PutFile("CFG.USR", Cfg8);
    QVERIFY2(rig.Start({"--report", "SV-300"}), qPrintable(rig.sim.Error));
    FillForSave(rig);
    rig.msg.Answer(MsgResult::No);
    QVERIFY(TSaveProcedure(*rig.parts).ButtonUpdateFaxServerClick());
    QVERIFY(!rig.snap.Modified);
    QCOMPARE(rig.Sent("LIST"), (QList<QByteArray>{"LIST USR.*", "LIST [K]824344"}));
    QVERIFY(rig.pauses.isEmpty());
}

// The report string makes the save treat the recorder as a fax server: one OK/Cancel box, only the
// list is stored, no account is deleted, nothing is fetched and one key listing is sent.
void TestLoadSave::saveFaxServer()
{
    Rig rig;
    rig.sim.AddAccount("STALE", "p", "1");
    rig.sim.PutFile("CFG.USR", Cfg8);
    QVERIFY2(rig.Start({"--report", "KORAL fax 2"}), qPrintable(rig.sim.Error));
    FillForSave(rig);
    rig.snap.DeviceReport = "KORAL fax 2";
    QVERIFY(TSaveProcedure(*rig.parts).ButtonUpdateFaxServerClick());
    QCOMPARE(rig.msg.entries.size(), 1);
    QCOMPARE(rig.msg.entries[0].text, QStringLiteral("You are uploading to a Fax Server.\n"
                                                     "Only the notification message, and the black/white file will "
                                                     "be uploaded\nUse Drumlin for configuring users."));
    QCOMPARE(rig.msg.entries[0].buttons, MsgButtons::OkCancel);
    QCOMPARE(rig.Sent("STOR"), QList<QByteArray>{"STOR BLACK.TXT"});
    QCOMPARE(rig.Sent("DELE"), QList<QByteArray>{});
    QCOMPARE(rig.Sent("RETR"), QList<QByteArray>{});
    QCOMPARE(rig.Sent("LIST"), QList<QByteArray>{"LIST [K]804144"});
    QVERIFY(rig.sim.HasFile("USR.STALE"));
    QVERIFY(!rig.snap.Modified);

    // Cancel at the fax question: nothing is sent.
    Rig again;
    QVERIFY2(again.Start({"--report", "PIRRA"}), qPrintable(again.sim.Error));
    FillForSave(again);
    again.msg.Answer(MsgResult::Cancel);
    QVERIFY(!TSaveProcedure(*again.parts).ButtonUpdateFaxServerClick());
    QCOMPARE(again.Sent("STOR"), QList<QByteArray>{});
    QVERIFY(again.snap.Modified);
}

void TestLoadSave::saveTypeMismatch()
{
    // A fax server saved to as an Ixta fails the type check before the fax question.
    Rig rig;
    QVERIFY2(rig.Start({"--report", "TAVRO-1"}), qPrintable(rig.sim.Error));
    FillForSave(rig);
    // Type 0 with one account whose line number is valid for that type, so the type check is the
    // only thing that fails.
    rig.snap.RecorderType = 0;
    rig.snap.Accounts = {{"ADMIN", "pw", "1"}};
    QVERIFY(!TSaveProcedure(*rig.parts).ButtonUpdateFaxServerClick());
    QCOMPARE(rig.msg.entries.size(), 1);
    QCOMPARE(rig.msg.entries[0].caption, QStringLiteral("Pellaro: Upload failed"));
    QCOMPARE(rig.msg.entries[0].text, QStringLiteral("The Recorder type to which you upload does not\n"
                                                     "match to the specified Recorder type."));
    QCOMPARE(rig.msg.entries[0].icon, MsgIcon::Error);
    QCOMPARE(rig.Sent("STOR"), QList<QByteArray>{});
    QVERIFY(rig.snap.Modified);
    // Even a refused save ends the session with QUIT.
    QCOMPARE(rig.sim.CommandLog().last(), QByteArray("QUIT"));
}

// Each row is a settings file the save leaves as it is: a matching mode, a fourth field that is
// not a number, and a file with fewer fields.
void TestLoadSave::saveListModeUnchanged_data()
{
    QTest::addColumn<QByteArray>("cfg");
    QTest::newRow("already the chosen mode") << QByteArray("a\rb\rc\r2\re\r0\r0\rh\r");
    QTest::newRow("undeterminable") << QByteArray("a\rb\rc\rX\re\r0\r0\rh\r");
    QTest::newRow("too short") << QByteArray("a\rb\rc\r0\r");
}

void TestLoadSave::saveListModeUnchanged()
{
    QFETCH(QByteArray, cfg);
    Rig rig;
    rig.sim.PutFile("CFG.USR", cfg);
    QVERIFY2(rig.Start({"--report", "SV-300"}), qPrintable(rig.sim.Error));
    FillForSave(rig);
    QVERIFY(TSaveProcedure(*rig.parts).ButtonUpdateFaxServerClick());
    // No question is asked when the list mode stays.
    QCOMPARE(rig.msg.Texts(), QStringList{});
    QVERIFY(!rig.Sent("STOR").contains("STOR CFG.USR"));
    QCOMPARE(rig.sim.FileData("CFG.USR"), cfg);
    QCOMPARE(ReadTestFile(rig.wf.current() + "CFG.USR"), cfg); // the recorder's copy is the local one now
}

// Columns: local message files, recorder type, message files left on the recorder afterwards, and
// whether the length warning is shown.
void TestLoadSave::saveMessageFiles_data()
{
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("remoteAfter");
    QTest::addColumn<bool>("warned");
    QTest::newRow("short") << QStringList{"MESS340.6"} << 1 << QStringList{"MESS340.6"} << false;
    QTest::newRow("long, other device") << QStringList{"MESS340.WAV"} << 1 << QStringList{"MESS340.WAV"} << false;
    QTest::newRow("long, ixta warns") << QStringList{"MESS340.WAV"} << 0 << QStringList{"MESS340.WAV"} << true;
    QTest::newRow("both: long stays") << QStringList{"MESS340.6", "MESS340.WAV"} << 1 << QStringList{"MESS340.WAV"}
                                      << false;
}

void TestLoadSave::saveMessageFiles()
{
    QFETCH(QStringList, local);
    QFETCH(int, type);
    QFETCH(QStringList, remoteAfter);
    QFETCH(bool, warned);
    Rig rig;
    rig.sim.PutFile("MESS340.6", "old short");
    rig.sim.PutFile("MESS340.WAV", "old long");
    QVERIFY2(rig.Start({"--report", type == 0 ? "IXTA-8" : "SV-300"}), qPrintable(rig.sim.Error));
    FillForSave(rig);
    rig.snap.RecorderType = static_cast<std::uint8_t>(type);
    rig.snap.DeviceReport = type == 0 ? "IXTA-8" : "SV-300";
    if (type == 0)
        rig.snap.Accounts = {{"ADMIN", "pw", "1"}, {"B", "pb", "8"}};
    for (const QString& f : local)
        QVERIFY(WriteTestFile(rig.wf.current() + f, "new " + f.toLatin1()));
    QVERIFY(TSaveProcedure(*rig.parts).ButtonUpdateFaxServerClick());
    QStringList remote;
    // Every message file still on the recorder must hold the new local bytes, so no old content
    // survives.
    for (const QString& f : {QStringLiteral("MESS340.6"), QStringLiteral("MESS340.WAV")}) {
        if (rig.sim.HasFile(f)) {
            remote << f;
            QCOMPARE(rig.sim.FileData(f), "new " + f.toLatin1());
        }
    }
    QCOMPARE(remote, remoteAfter);
    const QString warning = QStringLiteral("For IXTA recorders that message must be shorter than 30 sec.");
    QCOMPARE(rig.msg.Texts().contains(warning), warned);
    if (warned) {
        // Shown before the upload: the warning is the only box and comes with a warning icon.
        QCOMPARE(rig.msg.entries[0].icon, MsgIcon::Warning);
    }
}

// The simulator refuses DELE, so removing the stale account fails after both uploads; the save
// fails, Modified stays set and the session still ends with QUIT.
void TestLoadSave::saveRefusedDeleteKeepsModified()
{
    Rig rig;
    rig.sim.AddAccount("STALE", "p", "1");
    QVERIFY2(rig.Start({"--report", "SV-300", "--refuse-dele"}), qPrintable(rig.sim.Error));
    FillForSave(rig);
    QVERIFY(!TSaveProcedure(*rig.parts).ButtonUpdateFaxServerClick());
    QCOMPARE(rig.msg.Texts(), QStringList{"Error remote deleting file"});
    QVERIFY(rig.snap.Modified);
    QCOMPARE(rig.Sent("STOR"), (QList<QByteArray>{"STOR USR.ADMIN", "STOR USR.B"}));
    QCOMPARE(rig.sim.CommandLog().last(), QByteArray("QUIT"));
}

void TestLoadSave::saveFailedAccountUploadKeepsModified()
{
    Rig rig;
    // The recorder never answers STOR: the client gives up after its time-out (426).
    QVERIFY2(rig.Start({"--report", "SV-300", "--stall", "STOR"}), qPrintable(rig.sim.Error));
    // Overrides the 5 set in Start so the stalled STOR gives up sooner.
    rig.ftp.Timeout = 1;
    FillForSave(rig);
    QVERIFY(!TSaveProcedure(*rig.parts).ButtonUpdateFaxServerClick());
    QCOMPARE(rig.msg.Texts(), QStringList{"Connection closed suddenly"});
    QVERIFY(rig.snap.Modified);
    QCOMPARE(rig.Sent("STOR"), QList<QByteArray>{"STOR USR.ADMIN"}); // stops at the first failure
    QVERIFY(!rig.progress.shown);
}

// A line number invalid for type 0 is rejected before any prompt or FTP command, the save ends
// with "Upload cancelled", and the local copy is not written.
void TestLoadSave::saveBadLineNumbers()
{
    Rig rig;
    QVERIFY2(rig.Start({"--report", "IXTA-8"}), qPrintable(rig.sim.Error));
    rig.snap.RecorderType = 0;
    rig.snap.Accounts = {{"OK", "p", "3"}, {"BAD", "p", "9"}};
    rig.snap.Modified = true;
    QVERIFY(!TSaveProcedure(*rig.parts).ButtonUpdateFaxServerClick());
    QCOMPARE(rig.msg.Texts().size(), 2);
    QVERIFY(rig.msg.Texts()[0].startsWith(QStringLiteral("User BAD is assigned an invalid line number.")));
    QCOMPARE(rig.msg.Texts()[1], QStringLiteral("Upload cancelled"));
    QCOMPARE(rig.prompt->Titles, QStringList{});
    QCOMPARE(rig.sim.CommandLog(), QList<QByteArray>{});
    QCOMPARE(FilesIn(rig.wf.current()), QStringList{}); // the local copy is not written
}

void TestLoadSave::eightBitNamesTravelByteForByte()
{
    // A Latin-1 user name: the same bytes in the local file name, on the recorder and back.
    const QByteArray name("J\xc9R\xd4ME");
    Rig rig;
    rig.sim.PutFile("CFG.USR", Cfg8);
    QVERIFY2(rig.Start({"--report", "SV-300"}), qPrintable(rig.sim.Error));
    FillForSave(rig);
    rig.snap.ListMode = 0;
    rig.snap.Accounts.append({name, "p\xe4ss", "5551234"});
    const bool sent = TSaveProcedure(*rig.parts).ButtonUpdateFaxServerClick();
    QVERIFY2(sent && rig.msg.Texts().isEmpty(), qPrintable(rig.msg.Texts().join('|')));
    // NativeFs joins and tests the path as bytes, so it finds the file only if the simulator's
    // name holds exactly these bytes.
    QVERIFY(NativeFs::Exists(NativeFs::Join(rig.sim.Root(), "USR." + name)));

    Rig other;
    int err = 0;
    bool opened = false;
    // The account file goes straight into the second simulator's root before Start, so the load is
    // the only way it reaches the local copy; err and opened receive the write's outcome.
    QVERIFY(NativeFs::Write(NativeFs::Join(other.sim.Root(), "USR." + name), "p\xe4ss\r\n5551234\r\n", err, opened));
    QVERIFY2(other.Start({"--report", "SV-300"}), qPrintable(other.sim.Error));
    QVERIFY(TLoadProcedure(*other.parts).ButtonUpdateLocalClick());
    QCOMPARE(other.msg.Texts(), QStringList{});
    // Name, password and line come back with the same bytes that were written.
    QVERIFY(other.snap.Accounts.contains(tFTPInfo{name, "p\xe4ss", "5551234"}));
    QVERIFY(NativeFs::Exists(NativeFs::Join(other.wf.current(), "USR." + name)));
}

// Each row is one way the local copy can be unusable before the save.
void TestLoadSave::saveNeverConnectsWithoutLocalCopy_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("local copy could not be read") << "unread";
    QTest::newRow("current is a file") << "file";
    QTest::newRow("account file cannot be written") << "folder";
}

void TestLoadSave::saveNeverConnectsWithoutLocalCopy()
{
    // Whatever keeps the local copy from being read or written, the recorder is never touched:
    // a save would otherwise delete the accounts it did not see.
    QFETCH(QString, fault);
    Rig rig;
    rig.sim.AddAccount("ALICE", "a", "1");
    QVERIFY2(rig.Start({"--report", "SV-300"}), qPrintable(rig.sim.Error));
    rig.snap.RecorderType = 1;
    rig.snap.DeviceReport = "SV-300";
    rig.snap.Accounts = {{"ADMIN", "pw", "1"}};
    rig.snap.Modified = true;
    if (fault == "unread") {
        QVERIFY(WriteTestFile(rig.wf.current() + "USR.ALICE", "a\r\n1\r\n"));
        // A directory named like the settings file makes LoadSnapshot fail, checked right here
        // before the save.
        QVERIFY(QDir(rig.wf.current()).mkdir("CFG.USR")); // cannot be read as a file
        QVERIFY(!LoadSnapshot(rig.snap, rig.wf.current(), rig.msg));
    } else if (fault == "file") {
        // current is replaced by a plain file, so the local copy can be neither read nor written.
        QVERIFY(QDir(rig.wf.current()).removeRecursively());
        QVERIFY(WriteTestFile(rig.wf.path() + "current", "x"));
    } else {
        // A directory where ADMIN's account file must go blocks writing it.
        QVERIFY(QDir(rig.wf.current()).mkdir("USR.ADMIN"));
    }
    QVERIFY(!TSaveProcedure(*rig.parts).ButtonUpdateFaxServerClick());
    QVERIFY(!rig.msg.entries.isEmpty());
    // Not even USER is sent: the recorder is never contacted.
    QCOMPARE(rig.sim.CommandLog(), QList<QByteArray>{});
    QVERIFY(rig.sim.HasFile("USR.ALICE"));
    QVERIFY(rig.snap.Modified);
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(TestLoadSave)
#include "tst_loadsave.moc"
