// pellaro-cli fleet against several test recorders: backups into git, their log and diff,
// failures that leave the history alone, apply with and without --dry-run, password sources.
#include "CliRunner.h"
#include "RecorderSim.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

const QByteArray Password = "Xy7-secret";

// Several test recorders, an inventory naming them site-1, site-2, ... and a private
// password file.
class Fleet
{
public:
    // Every recorder i gets ADMIN with the shared Password and BOB with the password "bob" plus i
    // and number "2". For i = 1, which is site-2, that is bob1, and backupKeepsHistory expects it
    // back in USR.BOB as "bob1\r\n2".
    explicit Fleet(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto sim = std::make_unique<RecorderSim>();
            sim->AddAccount("ADMIN", Password, "1");
            sim->AddAccount("BOB", "bob" + QByteArray::number(i), "2");
            sim->PutFile("BLACK.TXT", "111\r\n222\r\n");
            sim->PutFile("CFG.USR", "1\r0\r0\r1\r0\r0\r0\r0\r");
            sims.push_back(std::move(sim));
            // One empty switch list per recorder keeps extraArgs index-aligned with sims, so Start
            // and Restart can use the same i for both.
            extraArgs.append(QStringList{});
        }
        // The password file is written owner-only, since passwordFileReadableByOthersIsRefused
        // shows that a group- or other-readable file is refused. The inventory names it only as
        // admin.pw, and both files sit in dir.
        WriteFile(PasswordFile(), Password + "\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Recorders start in order, and the first failure stops the loop and copies that recorder's
    // Error; recorders already started keep running. The inventory is written only after every
    // recorder has started, so each Port() it records belongs to a running recorder.
    bool Start()
    {
        for (size_t i = 0; i < sims.size(); ++i) {
            if (!sims[i]->Start(extraArgs[static_cast<qsizetype>(i)])) {
                error = sims[i]->Error;
                return false;
            }
        }
        WriteInventory();
        return true;
    }

    // Restarts recorder i with other switches (a fault); the inventory follows its new port.
    bool Restart(int i, const QStringList& args)
    {
        // The recorder is stopped before it is started again with the new switches. Its port can
        // differ afterwards, which is why the inventory is rewritten.
        sims[static_cast<size_t>(i)]->Stop();
        extraArgs[i] = args;
        if (!sims[static_cast<size_t>(i)]->Start(args)) {
            error = sims[static_cast<size_t>(i)]->Error;
            return false;
        }
        WriteInventory();
        return true;
    }

    // passwordLines maps a 0-based recorder index to a replacement for that section's password
    // line; every other section gets PasswordFile=admin.pw. For example, {{1,
    // "PasswordFile=shared.pw"}} changes only [site-2]. Each call rewrites the whole file, so an
    // earlier override, including one lost through Restart, is gone unless it is passed again.
    void WriteInventory(const QMap<int, QByteArray>& passwordLines = {})
    {
        QByteArray ini = "; test fleet\n";
        for (size_t i = 0; i < sims.size(); ++i) {
            // Sections are numbered from 1, so sims[0] becomes [site-1].
            ini += "[site-" + QByteArray::number(static_cast<int>(i) + 1) +
                   "]\nHost=127.0.0.1\nPort=" + QByteArray::number(sims[i]->Port()) + "\nUser=ADMIN\n" +
                   passwordLines.value(static_cast<int>(i), "PasswordFile=admin.pw") + "\n\n";
        }
        WriteFile(InventoryPath(), ini);
    }

    RecorderSim& Sim(int i) { return *sims[static_cast<size_t>(i)]; }
    QString InventoryPath() const { return dir.filePath(QStringLiteral("fleet.ini")); }
    QString PasswordFile() const { return dir.filePath(QStringLiteral("admin.pw")); }
    QString History() const { return wf.path() + QStringLiteral("history"); }

    // Every run gets the same work folder before the fleet subcommand, so history and state build
    // up across all Cli calls within one test.
    CliRun Cli(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        return RunPellaroCli(QStringList{QStringLiteral("--workfolder"), wf.path(), QStringLiteral("fleet")} + args,
                             env, 120000);
    }

    // QVERIFY inside this helper records the failure and returns from WriteFile only; the calling
    // test carries on. Permissions are set after closing, and empty perms leave the file's default
    // mode.
    static void WriteFile(const QString& path, const QByteArray& data, QFileDevice::Permissions perms = {})
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
        f.close();
        if (perms)
            QVERIFY(f.setPermissions(perms));
    }

    QTemporaryDir dir;
    TempWorkFolder wf;
    QString error;

private:
    std::vector<std::unique_ptr<RecorderSim>> sims;
    QList<QStringList> extraArgs;
};

// On a timeout or a nonzero exit this returns text starting "git failed: " with git's stderr, so a
// later comparison fails and shows the reason. Output is trimmed: a blob "999\r\n" comes back as
// "999".
QByteArray Git(const QString& repo, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("git"), QStringList{QStringLiteral("-C"), repo} + args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return "git failed: " + p.readAllStandardError();
    return p.readAllStandardOutput().trimmed();
}

// If git fails, the error text converts to 0 here.
int CommitCount(const QString& repo)
{
    return Git(repo, {"rev-list", "--count", "HEAD"}).toInt();
}

// The result column of the backup summary for every recorder.
QMap<QString, QString> Results(const QByteArray& table)
{
    QMap<QString, QString> results;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 2 && words[0].startsWith("site-"))
            results.insert(QString::fromLatin1(words[0]), QString::fromLatin1(words[1]));
    }
    return results;
}

// Keeps only the commands that alter a recorder and drops everything else the recorder logged. An
// empty result therefore means nothing was changed, as the dry-run check needs.
QList<QByteArray> Changing(const QList<QByteArray>& commands)
{
    QList<QByteArray> out;
    for (const QByteArray& c : commands) {
        if (c.startsWith("STOR") || c.startsWith("DELE") || c.startsWith("LIST [K]"))
            out.append(c);
    }
    return out;
}

} // namespace

class TestCliFleet : public QObject
{
    Q_OBJECT

private slots:
    void backupKeepsHistory();
    void failedRecordersLeaveHistoryAlone();
    void applyDryRunAndNumbers();
    void applyMessageInEachLaw();
    void passwordFileReadableByOthersIsRefused();
    void passwordFromKeyring();
};

void TestCliFleet::backupKeepsHistory()
{
    // The first backup with two jobs makes one commit per recorder: 3 commits.
    Fleet fleet(3);
    QVERIFY2(fleet.Start(), qPrintable(fleet.error));

    CliRun r = fleet.Cli({"backup", fleet.InventoryPath(), "--jobs", "2"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QMap<QString, QString> all{{"site-1", "committed"}, {"site-2", "committed"}, {"site-3", "committed"}};
    QCOMPARE(Results(r.out), all);
    QCOMPARE(CommitCount(fleet.History()), 3);
    QCOMPARE(Git(fleet.History(), {"show", "HEAD:site-2/USR.BOB"}), QByteArray("bob1\r\n2"));
    QVERIFY(Git(fleet.History(), {"log", "-1", "--format=%B", "--", "site-2"}).contains("Report: 200 "));
    QVERIFY(!r.out.contains(Password) && !r.err.contains(Password));

    // Nothing changed: no commit.
    r = fleet.Cli({"backup", fleet.InventoryPath(), "--json"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QJsonObject summary = QJsonDocument::fromJson(r.out).object();
    QVERIFY(summary.value("ok").toBool());
    QCOMPARE(summary.value("recorders").toArray().size(), 3);
    for (const QJsonValue v : summary.value("recorders").toArray())
        QCOMPARE(v.toObject().value("result").toString(), QStringLiteral("unchanged"));
    QCOMPARE(CommitCount(fleet.History()), 3);

    // One recorder changes: exactly one new commit, and the diff names the change.
    fleet.Sim(1).AddAccount("BOB", "new-bob-pw", "7");
    fleet.Sim(1).PutFile("BLACK.TXT", "111\r\n222\r\n333\r\n");
    r = fleet.Cli({"backup", fleet.InventoryPath()});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(Results(r.out).value("site-2"), QStringLiteral("committed"));
    QCOMPARE(Results(r.out).value("site-1"), QStringLiteral("unchanged"));
    QCOMPARE(CommitCount(fleet.History()), 4);

    r = fleet.Cli({"log", "site-2"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // site-2 has two commits, the first backup and this one, so the log has two lines, and the
    // newest starts with the 7-character short hash of HEAD.
    QCOMPARE(r.out.trimmed().split('\n').size(), 2);
    QVERIFY(r.out.startsWith(Git(fleet.History(), {"rev-parse", "--short=7", "HEAD"})));

    // "~1" compares site-2's last backup with the one before, and exit code 1 means they differ.
    // The text names the changes without showing either BOB password.
    r = fleet.Cli({"diff", "site-2", "~1"});
    QCOMPARE(r.exitCode, 1); // different
    QCOMPARE(r.out, QByteArray("account changed: BOB: password changed, number 2 -> 7\nnumber added: 333\n"));
    QVERIFY(!r.out.contains("new-bob-pw") && !r.out.contains("bob1"));
    // Comparing a backup with itself gives exit 0 and no output.
    r = fleet.Cli({"diff", "site-1", "~0", "~0"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.isEmpty());

    // The last backup against the recorder as it is now.
    fleet.Sim(1).AddAccount("CAROL", "c", "3");
    r = fleet.Cli({"diff", "site-2", "--inventory", fleet.InventoryPath()});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray("account added: CAROL\n"));
    QCOMPARE(CommitCount(fleet.History()), 4); // a diff records nothing

    // Nothing of a run is left in the work folder.
    QCOMPARE(QDir(fleet.wf.path()).entryList({"fleet-*"}, QDir::AllEntries | QDir::Hidden), QStringList{});
}

void TestCliFleet::failedRecordersLeaveHistoryAlone()
{
    Fleet fleet(3);
    QVERIFY2(fleet.Start(), qPrintable(fleet.error));
    CliRun r = fleet.Cli({"backup", fleet.InventoryPath()});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Tree hashes of site-2 and site-3 as first backed up; a failed run must leave them identical.
    const QByteArray site2 = Git(fleet.History(), {"rev-parse", "HEAD:site-2"});
    const QByteArray site3 = Git(fleet.History(), {"rev-parse", "HEAD:site-3"});

    // All three change; site-2 then refuses the login and site-3 drops its downloads.
    for (int i = 0; i < 3; ++i)
        fleet.Sim(i).PutFile("BLACK.TXT", "999\r\n");
    // site-2 now rejects the login with 530, and site-3 gets --drop-after 3.
    QVERIFY2(fleet.Restart(1, {"--pass-reply", "530 Login incorrect."}), qPrintable(fleet.error));
    QVERIFY2(fleet.Restart(2, {"--drop-after", "3"}), qPrintable(fleet.error));
    r = fleet.Cli({"backup", fleet.InventoryPath()});
    QCOMPARE(r.exitCode, 1);
    const QMap<QString, QString> expected{{"site-1", "committed"}, {"site-2", "failed"}, {"site-3", "failed"}};
    QCOMPARE(Results(r.out), expected);
    // The reasons are in the summary.
    QVERIFY2(r.out.contains("password wrong") && r.out.contains("Connection closed suddenly (4 times)"),
             r.out.constData());
    // Only site-1 committed: 3 + 1 = 4.
    QCOMPARE(CommitCount(fleet.History()), 4);
    QCOMPARE(Git(fleet.History(), {"rev-parse", "HEAD:site-2"}), site2);
    QCOMPARE(Git(fleet.History(), {"rev-parse", "HEAD:site-3"}), site3);
    QCOMPARE(Git(fleet.History(), {"show", "HEAD:site-1/BLACK.TXT"}), QByteArray("999"));
}

void TestCliFleet::applyDryRunAndNumbers()
{
    Fleet fleet(3);
    // site-3 is a fax server: it takes the number list, but no accounts.
    fleet.Sim(2).PutFile("CFG.USR", "1\r0\r0\r0\r");
    QVERIFY2(fleet.Start(), qPrintable(fleet.error));
    QVERIFY2(fleet.Restart(2, {"--report", "Sonvault KORAL 2 lines V1.0"}), qPrintable(fleet.error));
    const QString numbers = fleet.dir.filePath(QStringLiteral("numbers.txt"));
    // The blank middle line tests input cleanup: the recorders end up with
    // "0123456\r\n0987654\r\n", with the empty line gone and CRLF line ends.
    Fleet::WriteFile(numbers, "0123456\n\n0987654\n");

    // With --dry-run no recorder sees a changing command and BLACK.TXT stays unchanged; the output
    // only lists what would be sent.
    CliRun r = fleet.Cli({"apply", fleet.InventoryPath(), "--numbers", numbers, "--dry-run", "--yes"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(Changing(fleet.Sim(i).Commands()), QList<QByteArray>{});
        QCOMPARE(fleet.Sim(i).FileData("BLACK.TXT"), QByteArray("111\r\n222\r\n"));
    }
    QVERIFY2(r.out.contains("site-1: would send\n  STOR USR.ADMIN\n  STOR USR.BOB\n  STOR BLACK.TXT\n"),
             r.out.constData());
    QVERIFY2(r.out.contains("site-3: would send\n  STOR BLACK.TXT\n  LIST [K]"), r.out.constData());

    r = fleet.Cli({"apply", fleet.InventoryPath(), "--numbers", numbers, "--jobs", "3"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(fleet.Sim(i).FileData("BLACK.TXT"), QByteArray("0123456\r\n0987654\r\n"));
    // The fax server gets exactly two changing commands, BLACK.TXT first and then LIST [K], and no
    // USR upload.
    const QList<QByteArray> fax = Changing(fleet.Sim(2).Commands());
    QCOMPARE(fax.size(), 2);
    QCOMPARE(fax[0], QByteArray("STOR BLACK.TXT"));
    QVERIFY(fax[1].startsWith("LIST [K]"));
    QVERIFY(Changing(fleet.Sim(0).Commands()).contains("STOR USR.ADMIN"));

    // Only the recorders named; an account that is not there changes nothing.
    const int before = static_cast<int>(fleet.Sim(1).Commands().size());
    r = fleet.Cli({"apply", fleet.InventoryPath(), "--only", "site-1", "--account-remove", "nobody"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.out.contains("There is no FTP account nobody"));
    QCOMPARE(fleet.Sim(1).Commands().size(), before);
    QVERIFY(Changing(fleet.Sim(0).Commands()).count("STOR USR.ADMIN") == 1);

    // An account set with the editor's rules (the name upper-cased) reaches the recorders,
    // never the fax server; a telephone number for an Ixta account is refused there.
    const QString carolPw = fleet.dir.filePath(QStringLiteral("carol.pw"));
    Fleet::WriteFile(carolPw, "carol-pw\n");
    r = fleet.Cli({"apply", fleet.InventoryPath(), "--account-set", "carol", "--account-password-file", carolPw,
                   "--account-line", "3"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(fleet.Sim(0).FileData("USR.CAROL").startsWith("carol-pw\r\n"));
    QVERIFY(fleet.Sim(1).HasFile("USR.CAROL"));
    QVERIFY(!fleet.Sim(2).HasFile("USR.CAROL"));
    QVERIFY2(r.out.contains("A fax server takes no FTP accounts"), r.out.constData());
    QVERIFY(!r.out.contains("carol-pw") && !r.err.contains("carol-pw"));
    // A telephone number for an account is refused: exit 1 and no USR.DAVE.
    r = fleet.Cli({"apply", fleet.InventoryPath(), "--only", "site-1", "--account-set", "dave",
                   "--account-password-file", carolPw, "--account-number", "555"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains("an account has a line, not a telephone number"), r.out.constData());
    QVERIFY(!fleet.Sim(0).HasFile("USR.DAVE"));

    // An unknown site in --only fails with 1. Asking for two changes at once fails with 2.
    r = fleet.Cli({"apply", fleet.InventoryPath(), "--only", "site-9", "--list-mode", "white"});
    QCOMPARE(r.exitCode, 1);
    r = fleet.Cli({"apply", fleet.InventoryPath(), "--list-mode", "white", "--numbers", numbers});
    QCOMPARE(r.exitCode, 2); // one change at a time
}

// A second of a 440 Hz tone as a 16-bit 8 kHz mono WAV.
QByteArray ToneWave()
{
    QByteArray pcm;
    for (int i = 0; i < 8000; ++i) {
        const auto v = static_cast<qint16>(8000 * std::sin(2 * M_PI * 440 * i / 8000.0));
        pcm.append(static_cast<char>(v & 0xff)).append(static_cast<char>((v >> 8) & 0xff));
    }
    QByteArray w = "RIFF";
    const auto u32 = [&w](quint32 x) {
        for (int b = 0; b < 4; ++b)
            w.append(static_cast<char>((x >> (8 * b)) & 0xff));
    };
    const auto u16 = [&w](quint16 x) { w.append(static_cast<char>(x & 0xff)).append(static_cast<char>(x >> 8)); };
    // The RIFF size counts the file after the first 8 bytes: 44 + 16000 - 8 = 36 + 16000.
    u32(36 + static_cast<quint32>(pcm.size()));
    w += "WAVEfmt ";
    // The fmt chunk is 16 bytes: PCM tag 1, one channel, 8000 Hz, a byte rate of 16000 = 8000 * 2,
    // a block of 2 bytes and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    w += "data";
    u32(static_cast<quint32>(pcm.size()));
    return w + pcm;
}

// The format tag of a RIFF/WAVE file's "fmt " chunk, or -1.
int FormatTag(const QByteArray& wave)
{
    // The tag sits after the 4-byte chunk id and the 4-byte size, at at+8 and at+9, little-endian,
    // so at+10 bytes are needed. For ToneWave this gives 1.
    const qsizetype at = wave.indexOf("fmt ");
    if (at < 0 || wave.size() < at + 10)
        return -1;
    return static_cast<unsigned char>(wave[at + 8]) | static_cast<unsigned char>(wave[at + 9]) << 8;
}

void TestCliFleet::applyMessageInEachLaw()
{
    Fleet fleet(2);
    // site-1 starts with an old MESS340.WAV that the apply must delete with DELE.
    fleet.Sim(0).PutFile("MESS340.WAV", "RIFF old message");
    QVERIFY2(fleet.Start(), qPrintable(fleet.error));
    // site-2's report selects mu-law.
    QVERIFY2(fleet.Restart(1, {"--report", "Sonvault IXTA 8 lines V3.1 IST1"}), qPrintable(fleet.error));
    const QString source = fleet.dir.filePath(QStringLiteral("tone.wav"));
    Fleet::WriteFile(source, ToneWave());

    const CliRun r = fleet.Cli({"apply", fleet.InventoryPath(), "--message", source});
    QVERIFY2(r.exitCode == 0, QByteArray(r.out + r.err).constData());
    // The same source arrives as MESS340.6 on both recorders, with tag 6 on site-1 and tag 7 on
    // site-2.
    QCOMPARE(FormatTag(fleet.Sim(0).FileData("MESS340.6")), 6); // a-law
    QCOMPARE(FormatTag(fleet.Sim(1).FileData("MESS340.6")), 7); // mu-law
    QVERIFY(!fleet.Sim(0).HasFile("MESS340.WAV"));              // the short message replaces the long one
    QVERIFY(Changing(fleet.Sim(0).Commands()).contains("DELE MESS340.WAV"));
}

void TestCliFleet::passwordFileReadableByOthersIsRefused()
{
    Fleet fleet(2);
    QVERIFY2(fleet.Start(), qPrintable(fleet.error));
    const QString shared = fleet.dir.filePath(QStringLiteral("shared.pw"));
    // shared.pw gets mode 644, readable by group and others, and only site-2 uses it.
    Fleet::WriteFile(shared, Password + "\n",
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                         QFileDevice::ReadOther);
    fleet.WriteInventory({{1, "PasswordFile=shared.pw"}});
    const CliRun r = fleet.Cli({"backup", fleet.InventoryPath()});
    QCOMPARE(r.exitCode, 1);
    const QMap<QString, QString> expected{{"site-1", "committed"}, {"site-2", "failed"}};
    QCOMPARE(Results(r.out), expected);
    QVERIFY2(r.out.contains("chmod 600"), r.out.constData());
    // site-2 is refused before it connects, so its recorder logged no command at all, while site-1
    // still commits.
    QCOMPARE(fleet.Sim(1).Commands(), QList<QByteArray>{}); // never even connected
    QVERIFY(!r.out.contains(Password) && !r.err.contains(Password));

    // A password written into the inventory refuses the whole inventory, without repeating it.
    fleet.WriteInventory({{0, "Password=" + Password}});
    const CliRun refused = fleet.Cli({"backup", fleet.InventoryPath()});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY(refused.err.contains("never kept in the inventory"));
    QVERIFY(!refused.err.contains(Password) && !refused.out.contains(Password));
}

void TestCliFleet::passwordFromKeyring()
{
    const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (session.isEmpty() || daemon.isEmpty())
        QSKIP("dbus-run-session or gnome-keyring-daemon is not installed (packages dbus-bin, gnome-keyring)");
    Fleet fleet(2);
    QVERIFY2(fleet.Start(), qPrintable(fleet.error));
    // Both sites ask for the keyring, but the script stores a password only for site-1.
    fleet.WriteInventory({{0, "Password=keyring"}, {1, "Password=keyring"}});

    // A private session bus with a keyring daemon of its own, in a private home.
    QTemporaryDir home;
    // Exit 77 marks a failure to set up the keyring or store the password, which is skipped below
    // rather than failed. The daemon is unlocked with the piped text, and eval takes the variables
    // it prints. The script's last status is the backup's.
    const QString script = QStringLiteral(
        "export HOME=\"$KR_HOME\" XDG_DATA_HOME=\"$KR_HOME/data\" XDG_RUNTIME_DIR=\"$KR_HOME/run\"\n"
        "mkdir -p \"$XDG_DATA_HOME\" \"$XDG_RUNTIME_DIR\" && chmod 700 \"$XDG_RUNTIME_DIR\"\n"
        "eval \"$(printf unlock | gnome-keyring-daemon --unlock --components=secrets)\" || exit 77\n"
        "printf '%s\\n' \"$KR_PASSWORD\" | \"$CLI\" --workfolder \"$WF\" fleet password set site-1 || exit 77\n"
        "\"$CLI\" --workfolder \"$WF\" fleet backup \"$INVENTORY\"\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A temporary home and XDG folders keep this keyring apart from the user's own.
    env.insert("KR_HOME", home.path());
    env.insert("KR_PASSWORD", QString::fromLatin1(Password));
    // The binary is found through PELLARO_BIN_DIR.
    env.insert("CLI", qEnvironmentVariable("PELLARO_BIN_DIR") + QStringLiteral("/pellaro-cli"));
    env.insert("WF", fleet.wf.path());
    env.insert("INVENTORY", fleet.InventoryPath());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(session, {QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), script});
    QVERIFY(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput();
    const QByteArray err = p.readAllStandardError();
    if (p.exitCode() == 77)
        QSKIP(qPrintable(QStringLiteral("no keyring could be started on a private session bus: ") +
                         QString::fromLocal8Bit(err)));
    // site-1's password came from the keyring; site-2 has none there.
    QCOMPARE(p.exitCode(), 1);
    const QMap<QString, QString> expected{{"site-1", "committed"}, {"site-2", "failed"}};
    QCOMPARE(Results(out), expected);
    QVERIFY2(out.contains("The keyring holds no password for site-2"), out.constData());
    QVERIFY(!out.contains(Password) && !err.contains(Password));
}

QTEST_GUILESS_MAIN(TestCliFleet)
#include "tst_clifleet.moc"
