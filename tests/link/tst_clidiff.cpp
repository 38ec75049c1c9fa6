// pellaro-cli diff, save --dry-run, --verbose and --json against the test recorder.
#include "CliRunner.h"
#include "ConfigSnapshot.h"
#include "NativeFs.h"
#include "RecorderSim.h"
#include "TestFolders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>

namespace {

// Every run gets the work folder first and PELLARO_PASSWORD set to "pw", so a command without
// --password-file logs in with that password. The input bytes go to standard input, which is where
// "--password-file -" reads from.
CliRun Cli(const TempWorkFolder& wf, const QStringList& args, const QByteArray& input = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLARO_PASSWORD"), QStringLiteral("pw"));
    return RunPellaroCliWithInput(QStringList{QStringLiteral("--workfolder"), wf.path()} + args, input, env, 60000);
}

// The user defaults to ADMIN, whose password in the simulator matches the "pw" set by Cli. Passing
// an unknown user such as NOBODY makes the login fail.
QStringList Target(const RecorderSim& sim, const QString& user = QStringLiteral("ADMIN"))
{
    return {QStringLiteral("--host"), sim.Host(), QStringLiteral("--port"), QString::number(sim.Port()),
            QStringLiteral("--user"), user};
}

// The commands that change something on the recorder.
QList<QByteArray> Changing(const QList<QByteArray>& commands)
{
    // This keeps only the commands that would alter the recorder. For example, "STOR USR.BOB" and
    // "LIST [K]42" are kept, while "RETR CFG.USR" is dropped.
    QList<QByteArray> out;
    for (const QByteArray& c : commands) {
        if (c.startsWith("STOR") || c.startsWith("DELE") || c.startsWith("LIST [K]"))
            out.append(c);
    }
    return out;
}

// Trimming first removes the final newline, so the split yields no empty last element. Sorting
// then lets two outputs be compared as sets of lines. For example, "b\na\n" and "a\nb\n" both give
// {"a", "b"}.
QList<QByteArray> SortedLines(const QByteArray& text)
{
    QList<QByteArray> lines = text.trimmed().split('\n');
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

class TestCliDiff : public QObject
{
    Q_OBJECT

private slots:
    void diffAndDryRunChangeNothing();
    void verboseAndJson();
};

// The test loads a recorder, changes the local copy in many ways, and checks that diff and save
// --dry-run report those changes without sending or writing anything. It then saves for real and
// tries the failure cases.
void TestCliDiff::diffAndDryRunChangeNothing()
{
    RecorderSim sim;
    sim.AddAccount("ADMIN", "pw", "1");
    sim.AddAccount("OLD", "o", "2");
    sim.AddAccount("JOHN", "j", "5551234");
    sim.PutFile("BLACK.TXT", "111\r\n222\r\n");
    sim.PutFile("CFG.USR", "a\rb\rc\r0\re\r0\r0\rh\r");
    sim.PutFile("MESS340.WAV", "RIFF\x04\0\0\0WAVE");
    QVERIFY2(sim.Start({"--report", "SV-300"}), qPrintable(sim.Error));
    const QStringList remote{"BLACK.TXT", "CFG.USR", "MESS340.WAV", "USR.ADMIN", "USR.JOHN", "USR.OLD"};
    // This keeps each recorder file's bytes so the later checks can prove that neither the diff
    // nor the dry runs touched them.
    QMap<QString, QByteArray> recorderBefore;
    for (const QString& f : remote)
        recorderBefore.insert(f, sim.FileData(f));

    TempWorkFolder wf;
    CliRun r = Cli(wf, QStringList{"load"} + Target(sim));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    r = Cli(wf, QStringList{"diff"} + Target(sim));
    // Exit code 0 with an empty stdout means the recorder and the local copy agree.
    QVERIFY2(r.exitCode == 0, r.err.constData()); // just loaded: nothing to change
    QVERIFY(r.out.isEmpty());

    QVERIFY(Cli(wf, {"account", "add", "bob", "--number", "42", "--password-file", "-"}, "b\n").exitCode == 0);
    QVERIFY(Cli(wf, {"account", "remove", "OLD"}).exitCode == 0);
    QVERIFY(Cli(wf, {"account", "set", "JOHN", "--number", "999", "--password-file", "-"}, "t0p-secret\n").exitCode ==
            0);
    QVERIFY(Cli(wf, {"number", "add", "333"}).exitCode == 0);
    QVERIFY(Cli(wf, {"number", "remove", "111"}).exitCode == 0);
    QVERIFY(Cli(wf, {"list-mode", "white"}).exitCode == 0);
    QVERIFY(WriteTestFile(wf.current() + "MESS340.6", "RIFF\x04\0\0\0WAVEnew"));
    QVERIFY(QFile::remove(wf.current() + "MESS340.WAV"));
    const auto local = FolderContents(wf.current());
    // The command log's length here marks where the diff and dry-run commands begin, so
    // mid(logged) later yields only theirs.
    const qsizetype logged = sim.Commands().size();

    r = Cli(wf, QStringList{"diff"} + Target(sim));
    // Exit code 1 means differences were found, as diff(1) uses it.
    QVERIFY2(r.exitCode == 1, r.err.constData());
    QCOMPARE(r.out, QByteArray("account added: BOB\n"
                               "account removed: OLD\n"
                               "account changed: JOHN: password changed, number 5551234 -> 999\n"
                               "number added: 333\n"
                               "number removed: 111\n"
                               "list mode: None -> White list\n"
                               "message: MESS340.6 added\n"
                               "message: MESS340.WAV removed\n"));
    // The password for JOHN came from standard input and must appear in neither stream.
    QVERIFY(!r.out.contains("t0p-secret") && !r.err.contains("t0p-secret"));
    r = Cli(wf, QStringList{"diff", "--json"} + Target(sim));
    QCOMPARE(r.exitCode, 1);
    const QJsonObject d = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(d["equal"].toBool(), false);
    QCOMPARE(d["accountsRemoved"].toArray(), QJsonArray{"OLD"});
    // The value 2 matches the "None -> White list" line above and the "list mode 0 -> 2" patch
    // line of the dry run.
    QCOMPARE(d["listMode"].toObject()["to"].toInt(), 2);

    r = Cli(wf, QStringList{"save", "--dry-run", "--yes"} + Target(sim));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Both sides are sorted, so this check ignores order. The startsWith and endsWith checks below
    // pin only the first and last commands.
    QCOMPARE(SortedLines(r.out),
             SortedLines("STOR USR.ADMIN\nSTOR USR.BOB\nSTOR USR.JOHN\nDELE USR.OLD\nSTOR MESS340.6\n"
                         "DELE MESS340.WAV\nSTOR BLACK.TXT\nLIST [K]824344\nPATCH CFG.USR list mode 0 -> 2\n"
                         "STOR CFG.USR\nLIST [K]8741410D4344\nLIST [K]42\n"));
    // The account uploads come first, the reload last, as the save sends them.
    QVERIFY(r.out.startsWith("STOR USR."));
    QVERIFY(r.out.endsWith("LIST [K]8741410D4344\nLIST [K]42\n"));
    // Its progress on stderr reads nothing that was not done: the step lines say what would be.
    for (const char* done : {"Delete ", "Uploading ", "Preparing settings reload"})
        QVERIFY2(!r.err.contains(done), r.err.constData());

    r = Cli(wf, QStringList{"save", "--dry-run", "--json"} + Target(sim));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QJsonObject plan = QJsonDocument::fromJson(r.out).object(); // the JSON alone on stdout
    QCOMPARE(plan["dryRun"].toBool(), true);
    QCOMPARE(plan["deleted"].toArray(), (QJsonArray{"USR.OLD", "MESS340.WAV"}));
    QCOMPARE(plan["listMode"].toObject(), (QJsonObject{{"from", 0}, {"to", 2}}));
    // Without --yes, only the list key command is planned. With --yes, the two reload commands
    // [K]8741410D4344 and [K]42 follow it, as in the real save below.
    QCOMPARE(plan["keyCommands"].toArray(), QJsonArray{"[K]824344"}); // --no is the default: no reload

    // Neither sent anything that changes the recorder, nor changed the local copy.
    const QList<QByteArray> since = sim.Commands().mid(logged);
    QCOMPARE(Changing(since), QList<QByteArray>{});
    // The dry run still downloads CFG.USR to work out the list-mode patch. That is why only the
    // changing commands are compared, not the whole log.
    QVERIFY(since.contains("RETR CFG.USR"));
    QVERIFY(sim.KeyLog().isEmpty());
    for (const QString& f : remote)
        QCOMPARE(sim.FileData(f), recorderBefore[f]);
    QCOMPARE(FolderContents(wf.current()), local);
    // The download folder stays empty, and no folders other than current and get are created.
    QCOMPARE(FilesIn(wf.get()), QStringList{});
    QCOMPARE(QDir(wf.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"current", "get"}));

    // The save itself, then nothing is left to change.
    r = Cli(wf, QStringList{"save", "--yes", "--json"} + Target(sim));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    for (const char* done : {"Delete USR.OLD", "Uploading USR.BOB", "Preparing settings reload"})
        QVERIFY2(r.err.contains(done), r.err.constData());
    const QJsonObject s = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(s["ok"].toBool(), true);
    QCOMPARE(s["dryRun"].toBool(), false);
    QCOMPARE(s["deleted"].toArray(), (QJsonArray{"USR.OLD", "MESS340.WAV"}));
    QVERIFY(s["stored"].toArray().contains(QJsonValue("USR.BOB")));
    QCOMPARE(s["keyCommands"].toArray(), (QJsonArray{"[K]824344", "[K]8741410D4344", "[K]42"}));
    r = Cli(wf, QStringList{"diff"} + Target(sim));
    // After the real save, a second diff finds nothing left to change.
    QVERIFY2(r.exitCode == 0, r.out.constData());

    // A recorder of another type: a save would stop at the check.
    QVERIFY(Cli(wf, {"recorder-type", "ixta"}).exitCode == 0);
    r = Cli(wf, QStringList{"diff"} + Target(sim));
    // A recorder-type mismatch is reported as a difference, with exit code 1, rather than as an
    // error.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out,
             QByteArray("recorder type: Ixta here, Other devices on the recorder (a save stops at this check)\n"));
    // Trouble is 2, as diff(1) has it.
    r = Cli(wf, QStringList{"diff"} + Target(sim, QStringLiteral("NOBODY")));
    // A failed login during diff is trouble and exits with 2, unlike load, which exits with 1 on
    // the same failure.
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.err.contains("Username and/or password wrong"));
    // With only a host given, the command cannot run and exits with 2.
    QCOMPARE(Cli(wf, {"diff", "--host", "127.0.0.1"}).exitCode, 2);
}

// The test checks that --verbose writes the protocol dialogue to stderr with the password masked
// as ****, while --json keeps stdout for a single JSON object.
void TestCliDiff::verboseAndJson()
{
    RecorderSim sim;
    sim.AddAccount("ALICE", "s3cret");
    QVERIFY2(sim.Start({"--report", "Sonvault IXTA 8 lines"}), qPrintable(sim.Error));
    TempWorkFolder wf;
    // The password from standard input; the dialogue on stderr without it.
    CliRun r = Cli(
        wf, QStringList{"report", "--verbose", "--json", "--password-file", "-"} + Target(sim, QStringLiteral("ALICE")),
        "s3cret\n");
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The USER/PASS exchange is echoed with ">" for sent lines and "<" for replies, and the
    // password is hidden.
    QVERIFY2(r.err.contains("> USER ALICE\n< 331 Username ok, send password.\n> PASS ****\n< 230"), r.err.constData());
    QVERIFY(r.err.contains("> test report2\n< 200 Sonvault IXTA 8 lines"));
    QVERIFY(!r.err.contains("s3cret") && !r.out.contains("s3cret"));
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(o,
             (QJsonObject{{"deviceReport", "200 Sonvault IXTA 8 lines"}, {"recorderType", 0}, {"faxServer", false}}));

    // A failed login too, and every command of a load.
    r = Cli(wf, QStringList{"--verbose", "load", "--password-file", "-"} + Target(sim, QStringLiteral("ALICE")),
            "wrong-pw\n");
    // A load that fails to log in exits with 1, and the rejected password still does not appear in
    // the output.
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("> PASS ****\n< 530"));
    QVERIFY(!r.err.contains("wrong-pw"));
    r = Cli(wf,
            QStringList{"load", "--verbose", "--json", "--password-file", "-"} + Target(sim, QStringLiteral("ALICE")),
            "s3cret\n");
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.err.contains("> RETR CFG.USR"));
    QVERIFY(!r.err.contains("s3cret"));
    // The files array lists the names that the load brought from the recorder: the one account and
    // osreply.txt.
    QCOMPARE(QJsonDocument::fromJson(r.out).object()["files"].toArray(), (QJsonArray{"USR.ALICE", "osreply.txt"}));
}

// The test runs as a console program with no GUI.
QTEST_GUILESS_MAIN(TestCliDiff)
#include "tst_clidiff.moc"
