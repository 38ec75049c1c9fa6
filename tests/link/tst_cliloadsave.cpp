// pellaro-cli load and save against the test recorder.
#include "CliRunner.h"
#include "RecorderSim.h"
#include "TestFolders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

namespace {

QProcessEnvironment CliEnv()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLARO_PASSWORD"), QStringLiteral("pw"));
    return env;
}

CliRun RunCli(const QStringList& args, long fileSizeLimit = 0)
{
    return RunPellaroCli(args, CliEnv(), 60000, fileSizeLimit);
}

QStringList Target(const RecorderSim& sim)
{
    return {QStringLiteral("--host"), sim.Host(),
            QStringLiteral("--port"), QString::number(sim.Port()),
            QStringLiteral("--user"), QStringLiteral("ADMIN")};
}

} // namespace

class TestCliLoadSave : public QObject
{
    Q_OBJECT

private slots:
    void loadThenSave();
    void saveQuestionsFollowTheFlags();
    void failuresExitOne();
    void loadGoesOnWhenLocalCopyUnreadable();
    void saveRefusesUnlistableLocalCopy();
    void twoSavesAtOnceKeepEveryAccount();
    void saveRefusedWhileFolderLocked();
    void fileSizeLimitIsAnError();
};

void TestCliLoadSave::loadThenSave()
{
    RecorderSim sim;
    sim.AddAccount("ADMIN", "pw", "1");
    sim.AddAccount("JOHN", "j", "5551234");
    sim.PutFile("BLACK.TXT", "111\r\n");
    QVERIFY2(sim.Start({"--report", "SV-300"}), qPrintable(sim.Error));
    TempWorkFolder work;
    QVERIFY(WriteTestFile(work.current() + "USR.LOCAL", "l\r\n1\r\n"));

    CliRun r = RunCli(QStringList{"--workfolder", work.path(), "load"} + Target(sim));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.out.isEmpty()); // every message and the progress go to stderr
    QVERIFY(r.err.contains("Retrieving user FTP accounts details"));
    QVERIFY(r.err.contains("[ 95%]"));
    QCOMPARE(FilesIn(work.current()), (QStringList{"BLACK.TXT", "USR.ADMIN", "USR.JOHN", "osreply.txt"}));
    QCOMPARE(FilesIn(work.get()), QStringList{});

    // Change the local copy by hand, then send it.
    QVERIFY(QFile::remove(work.current() + "USR.JOHN"));
    QVERIFY(WriteTestFile(work.current() + "USR.NEW", "n\r\n5550000\r\n"));
    r = RunCli(QStringList{"--workfolder", work.path(), "save"} + Target(sim));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(!sim.HasFile("USR.JOHN"));
    QCOMPARE(sim.FileData("USR.NEW"), QByteArray("n\r\n5550000\r\n"));
    QVERIFY(sim.Commands().contains("LIST [K]824344"));
    // The save shows every progress position as well, in order.
    const qsizetype first = r.err.indexOf("[ 10%]");
    QVERIFY2(first >= 0, r.err.constData());
    QVERIFY2(first < r.err.indexOf("[ 20%]"), r.err.constData());
}

void TestCliLoadSave::saveQuestionsFollowTheFlags()
{
    // The recorder's list mode differs from the local one: the reload question comes.
    for (const char* flag : {"--yes", "--no"}) {
        RecorderSim sim;
        sim.AddAccount("ADMIN", "pw", "1");
        sim.PutFile("CFG.USR", "a\rb\rc\r0\re\r0\r0\rh\r");
        QVERIFY2(sim.Start({"--report", "SV-300"}), qPrintable(sim.Error));
        TempWorkFolder work;
        QVERIFY(WriteTestFile(work.current() + "USR.ADMIN", "pw\r\n1\r\n"));
        QVERIFY(WriteTestFile(work.current() + "CFG.USR", "a\rb\rc\r2\re\r0\r0\rh\r"));
        const CliRun r = RunCli(QStringList{"--workfolder", work.path(), flag, "save"} + Target(sim));
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(r.err.contains("To load the new black/white list setting the active recordings must be stopped."));
        QCOMPARE(sim.FileData("CFG.USR"), QByteArray("a\rb\rc\r2\re\r0\r0\rh\r"));
        const bool reloaded = sim.Commands().contains("LIST [K]42");
        QCOMPARE(reloaded, QByteArray(flag) == "--yes");
    }
}

void TestCliLoadSave::failuresExitOne()
{
    RecorderSim sim;
    sim.AddAccount("ADMIN", "other", "1");
    QVERIFY2(sim.Start(), qPrintable(sim.Error));
    TempWorkFolder work;
    CliRun r = RunCli(QStringList{"--workfolder", work.path(), "load"} + Target(sim));
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("Username and/or password wrong"));

    // A load whose copy into the local copy fails is not a success, though nothing is lost.
    RecorderSim full;
    full.AddAccount("ADMIN", "pw", "1");
    full.PutFile("MESS340.6", QByteArray(4096, 'x'));
    QVERIFY2(full.Start({"--report", "SV-300"}), qPrintable(full.Error));
    TempWorkFolder blocked;
    QVERIFY(QDir(blocked.current()).mkdir("MESS340.6"));
    r = RunCli(QStringList{"--workfolder", blocked.path(), "load"} + Target(full));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QByteArray("The downloaded configuration could not be copied into the local copy, which "
                                       "was kept unchanged.\nCannot create file \"" +
                                       blocked.current().toLocal8Bit() + "MESS340.6\". Is a directory")),
             r.err.constData());
    QCOMPARE(FilesIn(blocked.get()), (QStringList{"MESS340.6", "USR.ADMIN", "osreply.txt"}));

    r = RunCli({"--workfolder", work.path(), "save", "--host", "127.0.0.1"});
    QCOMPARE(r.exitCode, 2);
    r = RunCli({"--workfolder", work.path(), "load", "--password", "x"});
    QCOMPARE(r.exitCode, 2);
}

void TestCliLoadSave::loadGoesOnWhenLocalCopyUnreadable()
{
    // As the window does: the read error is a warning, the load replaces the local copy.
    RecorderSim sim;
    sim.AddAccount("ADMIN", "pw", "1");
    QVERIFY2(sim.Start({"--report", "SV-300"}), qPrintable(sim.Error));
    TempWorkFolder work;
    QVERIFY(QDir(work.current()).mkdir("CFG.USR"));
    const CliRun r = RunCli(QStringList{"--workfolder", work.path(), "load"} + Target(sim));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(
        r.err.contains(QByteArray("Cannot open file \"" + work.current().toLocal8Bit() + "CFG.USR\". Is a directory")),
        r.err.constData());
    QVERIFY(r.err.contains("warning: the local copy could not be read"));
    // Every progress position, the first one too.
    const qsizetype first = r.err.indexOf("[ 10%]");
    QVERIFY2(first >= 0, r.err.constData());
    QVERIFY(first < r.err.indexOf("[ 20%]"));
    QCOMPARE(FilesIn(work.current()), (QStringList{"USR.ADMIN", "osreply.txt"}));
}

void TestCliLoadSave::saveRefusesUnlistableLocalCopy()
{
    // "current" is a file: no local copy can be read, and the recorder is never contacted
    // (taken as empty, the save would delete every account).
    RecorderSim sim;
    sim.AddAccount("ADMIN", "pw", "1");
    sim.AddAccount("ALICE", "a", "2");
    QVERIFY2(sim.Start({"--report", "SV-300"}), qPrintable(sim.Error));
    TempWorkFolder work;
    QVERIFY(QDir(work.current()).removeRecursively());
    QVERIFY(WriteTestFile(work.path() + "current", "x"));
    CliRun r = RunCli(QStringList{"--workfolder", work.path(), "show"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("Cannot open folder"), r.err.constData());
    r = RunCli(QStringList{"--workfolder", work.path(), "--yes", "save"} + Target(sim));
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(sim.CommandLog(), QList<QByteArray>{});
    QVERIFY(sim.HasFile("USR.ALICE"));
}

void TestCliLoadSave::twoSavesAtOnceKeepEveryAccount()
{
    // Two saves of one work folder started together: the second waits for the first or
    // refuses; neither reads the other's half-written local copy, so no account is lost.
    RecorderSim sim;
    sim.AddAccount("ADMIN", "pw", "1");
    QVERIFY2(sim.Start({"--report", "SV-300"}), qPrintable(sim.Error));
    TempWorkFolder work;
    QVERIFY(WriteTestFile(work.current() + "osreply.txt", "SV-300\r\n"));
    QVERIFY(WriteTestFile(work.current() + "USR.ADMIN", "pw\r\n1\r\n"));
    constexpr int accounts = 300;
    for (int i = 0; i < accounts; ++i)
        QVERIFY(WriteTestFile(work.current() + QStringLiteral("USR.U%1").arg(i), "p\r\n555\r\n"));
    QProcess first;
    QProcess second;
    const QStringList args = QStringList{"--workfolder", work.path(), "--yes", "save"} + Target(sim);
    StartPellaroCli(first, args, CliEnv());
    QTest::qWait(50);
    StartPellaroCli(second, args, CliEnv());
    const CliRun a = FinishPellaroCli(first);
    const CliRun b = FinishPellaroCli(second);
    for (const CliRun& r : {a, b}) {
        QVERIFY2(r.exitCode == 0 || (r.exitCode == 1 && r.err.contains("is in use by another Pellaro program")),
                 r.err.constData());
    }
    QVERIFY(a.exitCode == 0 || b.exitCode == 0);
    for (int i = 0; i < accounts; ++i)
        QVERIFY2(sim.HasFile(QStringLiteral("USR.U%1").arg(i)), qPrintable(QString::number(i)));
    QCOMPARE(FilesIn(work.current()).size(), accounts + 3); // + ADMIN, BLACK.TXT, osreply.txt
    QVERIFY(!QFile::exists(work.path() + "pellaro.lock"));
}

void TestCliLoadSave::saveRefusedWhileFolderLocked()
{
    // Another program (this test) holds the work folder: the save waits its time, then
    // names the holder and ends without contacting the recorder or changing the local copy.
    RecorderSim sim;
    sim.AddAccount("ADMIN", "pw", "1");
    QVERIFY2(sim.Start({"--report", "SV-300"}), qPrintable(sim.Error));
    TempWorkFolder work;
    QVERIFY(WriteTestFile(work.current() + "USR.ADMIN", "pw\r\n1\r\n"));
    QVERIFY(WriteTestFile(work.current() + "USR.NEW", "n\r\n2\r\n"));
    const auto before = FolderContents(work.current());
    QLockFile lock(work.path() + "pellaro.lock");
    QVERIFY(lock.tryLock(0));

    const CliRun r = RunCli(QStringList{"--workfolder", work.path(), "--yes", "save"} + Target(sim));
    QCOMPARE(r.exitCode, 1);
    const QByteArray inUse = QStringLiteral("is in use by another Pellaro program (%1, process %2)")
                                 .arg(QCoreApplication::applicationName())
                                 .arg(QCoreApplication::applicationPid())
                                 .toLocal8Bit();
    QVERIFY2(r.err.contains(inUse), r.err.constData());
    QCOMPARE(sim.CommandLog(), QList<QByteArray>{});
    QVERIFY(!sim.HasFile("USR.NEW"));
    QCOMPARE(FolderContents(work.current()), before);
}

void TestCliLoadSave::fileSizeLimitIsAnError()
{
    // With "ulimit -f", a write past the limit fails with the system's reason and the usual
    // message: the program is not killed part-way, and the local copy stays as it was.
    RecorderSim sim;
    sim.AddAccount("ADMIN", "pw", "1");
    QVERIFY2(sim.Start({"--report", "SV-300"}), qPrintable(sim.Error));
    TempWorkFolder work;
    QByteArray numbers;
    for (int i = 0; i < 400; ++i)
        numbers += "0301" + QByteArray::number(1000000 + i) + "\r\n";
    QVERIFY(WriteTestFile(work.current() + "USR.ADMIN", "pw\r\n1\r\n"));
    QVERIFY(WriteTestFile(work.current() + "BLACK.TXT", numbers));
    const CliRun r = RunCli(QStringList{"--workfolder", work.path(), "--yes", "save"} + Target(sim), 2048);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(
                 QByteArray("Cannot write file \"" + work.current().toLocal8Bit() + "BLACK.TXT\". File too large")),
             r.err.constData());
    QCOMPARE(ReadTestFile(work.current() + "BLACK.TXT"), numbers);
    QCOMPARE(sim.CommandLog(), QList<QByteArray>{});
}

QTEST_GUILESS_MAIN(TestCliLoadSave)
#include "tst_cliloadsave.moc"
