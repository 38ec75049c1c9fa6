/*
 * Tests the command-line "show" command by running the program as a child process against a fresh
 * temporary work folder for each test. Each test writes fixture files into the folder's
 * subfolders, runs the command, and checks the exit code, the standard output (JSON or a text
 * table) and the error output. The stat and chmod helpers read and set permission bits so the
 * tests can check that the command narrows wide folder and file modes.
 */
#include "CliRunner.h"
#include "NativeFs.h"
#include "TestFolders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Keeps all 07777 bits, so special bits show up as a mismatch. A failed stat gives 0xFFFF, which
// no masked mode can equal, so a missing path fails the 0700 or 0600 comparisons instead of
// passing.
unsigned PermissionsOf(const QString& path)
{
    // Value-initialized, so st holds zeros when stat fails.
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

bool SetPermissions(const QString& path, unsigned mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Every run inherits the test process's environment and passes the same 20000 argument.
CliRun Cli(const QStringList& args)
{
    return RunPellaroCli(args, QProcessEnvironment::systemEnvironment(), 20000);
}

} // namespace

class TestCliShow : public QObject
{
    Q_OBJECT

private slots:
    void jsonOfFolder();
    void emptyFolderAndTable();
    void failures();
    void widePermissionsMadePrivate();
};

void TestCliShow::jsonOfFolder()
{
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.current() + "osreply.txt", "IXTA-8 ISE1\r\n"));
    QVERIFY(WriteTestFile(wf.current() + "USR.JOHN", "secret\r\n3\r\n"));
    int err = 0;
    bool opened = false;
    // Uses NativeFs so the name and content can hold bytes above 0x7F; the checks below expect
    // them back as Latin-1 text.
    QVERIFY(NativeFs::Write(NativeFs::Join(wf.current(), "USR.caf\xe9"), "p\xe4\r\n5\r\n", err, opened));
    QVERIFY(WriteTestFile(wf.current() + "BLACK.TXT", "123\r\n\r\n  \r\n123\r\n"));
    // Fields here are separated by bare CR. With this file present, recorderType reads 0 and
    // listMode reads 2.
    QVERIFY(WriteTestFile(wf.current() + "CFG.USR", "a\rb\rc\r9\re\r1\r1\rh\r"));
    // Only four bytes, no full header; the test expects messageSeconds -1 while messagePresent
    // stays true.
    QVERIFY(WriteTestFile(wf.current() + "MESS340.WAV", "RIFF"));
    // Passwords only on request.
    const CliRun hidden = Cli({"--workfolder", wf.path(), "show", "--json"});
    QCOMPARE(hidden.exitCode, 0);
    QVERIFY(!hidden.out.contains("secret"));
    QVERIFY(!hidden.out.contains("password"));
    const CliRun r = Cli({"--workfolder", wf.path(), "show", "--json", "--show-passwords"});
    QCOMPARE(r.exitCode, 0);
    QJsonParseError pe;
    const QJsonObject o = QJsonDocument::fromJson(r.out, &pe).object();
    QCOMPARE(pe.error, QJsonParseError::NoError);
    // QJsonObject::keys returns the keys sorted, so this pins the exact set of top-level fields.
    QCOMPARE(o.keys(), (QStringList{"accounts", "deviceReport", "listMode", "messageFile", "messagePresent",
                                    "messageSeconds", "numbers", "recorderType"}));
    QCOMPARE(o["deviceReport"].toString(), QStringLiteral("IXTA-8 ISE1"));
    QCOMPARE(o["recorderType"].toInt(), 0);
    QCOMPARE(o["listMode"].toInt(), 2);
    QCOMPARE(o["messageFile"].toString(), QStringLiteral("MESS340.WAV"));
    QCOMPARE(o["messagePresent"].toBool(), true);
    QCOMPARE(o["messageSeconds"].toInt(), -1);
    const QJsonArray accounts = o["accounts"].toArray();
    // Accounts come back in a fixed order, JOHN before the Latin-1 name.
    QCOMPARE(accounts.size(), 2);
    QCOMPARE(accounts[0].toObject()["name"].toString(), QStringLiteral("JOHN"));
    QCOMPARE(accounts[0].toObject()["password"].toString(), QStringLiteral("secret"));
    QCOMPARE(accounts[0].toObject()["number"].toString(), QStringLiteral("3"));
    QCOMPARE(accounts[1].toObject()["name"].toString(), QString::fromLatin1("caf\xe9"));
    QCOMPARE(accounts[1].toObject()["password"].toString(), QString::fromLatin1("p\xe4"));
    QCOMPARE(o["numbers"].toArray(), (QJsonArray{"123", "  ", "123"}));
}

void TestCliShow::emptyFolderAndTable()
{
    TempWorkFolder wf;
    CliRun r = Cli({"--workfolder", wf.path(), "show", "--json"});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    // With no CFG.USR, recorderType is 1 rather than the 0 seen in jsonOfFolder.
    QCOMPARE(o["recorderType"].toInt(), 1);
    QCOMPARE(o["accounts"].toArray().size(), 0);

    QVERIFY(WriteTestFile(wf.current() + "USR.ANNA", "pw\r\n5551234\r\n"));
    r = Cli({"--workfolder", wf.path(), "show"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains("Telephone number"));
    QVERIFY(r.out.contains("ANNA"));
    QVERIFY(r.out.contains("5551234"));
    QVERIFY(!r.out.contains("pw")); // passwords stay out of the table
    r = Cli({"--workfolder", wf.path(), "show", "--show-passwords"});
    QCOMPARE(r.exitCode, 0);
    // Pins the exact row: two spaces, the name, two spaces, the number padded to 18 columns, then
    // the password.
    QVERIFY2(r.out.contains("  ANNA  5551234           pw\n"), r.out.constData());
}

void TestCliShow::failures()
{
    TempWorkFolder wf;
    QVERIFY(QDir(wf.current()).mkdir("osreply.txt"));
    CliRun r = Cli({"--workfolder", wf.path(), "show", "--json"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.isEmpty());
    const QByteArray expected =
        "Cannot open file \"" + QFile::encodeName(wf.current()) + "osreply.txt\". Is a directory";
    QVERIFY2(r.err.contains(expected), r.err.constData());

    // Usage errors exit with 2, read failures with 1, and --help or --version with 0.
    QCOMPARE(Cli({"--workfolder", wf.path(), "show", "--bogus"}).exitCode, 2);
    QCOMPARE(Cli({"nosuchcommand"}).exitCode, 2);
    QCOMPARE(Cli({"--workfolder"}).exitCode, 2);
    QCOMPARE(Cli({}).exitCode, 2);
    QCOMPARE(Cli({"--help"}).exitCode, 0);
    r = Cli({"--version"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains("1.0.0.0"));
}

void TestCliShow::widePermissionsMadePrivate()
{
    // A work folder from an older program, readable by everyone: any command makes it the
    // user's alone (the local copy holds passwords) and says so once per folder.
    TempWorkFolder wf;
    // Root, get and current folders, in the order their messages must appear.
    const QStringList folders{wf.path(), wf.get(), wf.current()};
    const QStringList files{wf.path() + "TEMP.TXT", wf.get() + "USR.OLD", wf.current() + "USR.JOHN",
                            wf.current() + "BLACK.TXT"};
    for (const QString& file : files) {
        QVERIFY(WriteTestFile(file, "x\r\n1\r\n"));
        QVERIFY(SetPermissions(file, 0644));
    }
    for (const QString& folder : folders)
        QVERIFY(SetPermissions(folder, 0755));

    CliRun r = Cli({"--workfolder", wf.path(), "show"});
    QCOMPARE(r.exitCode, 0);
    for (const QString& folder : folders)
        QCOMPARE(PermissionsOf(folder), 0700u);
    for (const QString& file : files)
        QCOMPARE(PermissionsOf(file), 0600u);
    QByteArray told;
    for (const QString& folder : folders)
        told += "Made the folder \"" + folder.toLocal8Bit() + "\" private: it holds the recorder's passwords.\n";
    // The notices must come first on stderr, one per folder, in the same order as folders.
    QVERIFY2(r.err.startsWith(told), r.err.constData());
    QVERIFY(r.out.contains("JOHN"));

    // Nothing left to change: nothing said.
    r = Cli({"--workfolder", wf.path(), "show"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(!r.err.contains("Made the folder"), r.err.constData());
}

QTEST_GUILESS_MAIN(TestCliShow)
#include "tst_cli_show.moc"
