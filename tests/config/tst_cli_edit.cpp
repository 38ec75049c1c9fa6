// pellaro-cli's conventions, its editing commands and export / import, on temporary work folders.
#include "AccountEditorCases.h"
#include "CliRunner.h"
#include "ConfigSnapshot.h"
#include "NativeFs.h"
#include "TestFolders.h"
#include "WorkFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

CliRun Cli(const TempWorkFolder& wf, const QStringList& args, const QByteArray& input = {})
{
    // The password variable is removed, so no password can come from the environment and stdin or
    // prompts are the only source; runs time out after 20000 ms.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PELLARO_PASSWORD"));
    return RunPellaroCliWithInput(QStringList{QStringLiteral("--workfolder"), wf.path()} + args, input, env, 20000);
}

// The name is a byte array, so 8-bit file names are written byte for byte; the error code and
// opened flag are not used.
bool WriteBytes(const QString& folder, const QByteArray& name, const QByteArray& data)
{
    int err = 0;
    bool opened = false;
    return NativeFs::Write(NativeFs::Join(folder, name), data, err, opened);
}

// An Ixta configuration with 8-bit texts, a list mode in CFG.USR and a message.
void WriteSample(const TempWorkFolder& wf)
{
    // The report file chosen here sets the recorder type the export records.
    QVERIFY(WriteTestFile(wf.current() + "osreply.txt", "IXTA-8 ISE1\r\n"));
    QVERIFY(WriteBytes(wf.current(), "USR.JOHN", "secret\r\n3\r\n"));
    // An 8-bit file name and a password holding a control byte, so export and import must keep raw
    // bytes.
    QVERIFY(WriteBytes(wf.current(), "USR.caf\xe9", "p\xe4\x01\r\n5\r\n"));
    QVERIFY(WriteBytes(wf.current(), "USR.anna", "pw\r\n8\r\n"));
    // A duplicate and an 8-bit entry, both of which must survive a round trip.
    QVERIFY(WriteTestFile(wf.current() + "BLACK.TXT", "123\r\n\xfc\xff\r\n123\r\n"));
    QVERIFY(WriteTestFile(wf.current() + "CFG.USR", "a\rb\rc\r2\re\r1\r1\rh\rtail\r"));
    // The explicit length keeps the embedded zero bytes; then every byte value 0..255, so base64
    // in the export carries all of them.
    QByteArray wave("RIFF\x24\0\0\0WAVEfmt ", 16);
    for (int i = 0; i < 256; ++i)
        wave.append(static_cast<char>(i));
    QVERIFY(WriteTestFile(wf.current() + "MESS340.6", wave));
}

} // namespace

// Each slot runs the binary on a fresh TempWorkFolder and checks exit code, stdout, stderr and the
// exact folder contents afterwards.
class TestCliEdit : public QObject
{
    Q_OBJECT

private slots:
    void conventions_data();
    void conventions();
    void accountAcceptance_data();
    void accountAcceptance();
    void accountDuplicate_data();
    void accountDuplicate();
    void accountEdits();
    void passwordTypedAtATerminal_data();
    void passwordTypedAtATerminal();
    void numbersListModeAndType();
    void editsOfAnUnreadableCopyWriteNothing();
    void exportImportRoundTrip();
    void invalidImportChangesNothing_data();
    void invalidImportChangesNothing();
    void importKeepsTheListMode();
    void importWaitsForTheLock();
};

void TestCliEdit::conventions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out"); // must be in stdout
    QTest::addColumn<QByteArray>("err"); // must be in stderr
    // Each command's help: exit 0, on stdout, with the command's usage line.
    const QStringList commands{"show",           "report",        "load",         "save",           "diff",
                               "export",         "import",        "account list", "account add",    "account set",
                               "account remove", "number list",   "number add",   "number remove",  "number clear",
                               "list-mode",      "recorder-type", "message play", "message import", "message info",
                               "message delete", "update check"};
    // Every command gets a row for --help and one for -h; the command's words are split into
    // separate arguments.
    for (const QString& c : commands) {
        for (const char* help : {"--help", "-h"}) {
            QTest::addRow("%s %s", qPrintable(c), help)
                << (c.split(' ') << help) << 0 << QByteArray("Usage: pellaro-cli " + c.toLatin1() + " [options]")
                << QByteArray();
        }
    }
    QTest::newRow("-h") << QStringList{"-h"} << 0 << QByteArray("account add NAME") << QByteArray();
    QTest::newRow("--help lists subcommands")
        << QStringList{"--help"} << 0 << QByteArray("message import FILE") << QByteArray();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray("pellaro-cli 1.0.0.0") << QByteArray();
    QTest::newRow("group alone: its subcommands, usage error")
        << QStringList{"message"} << 2 << QByteArray() << QByteArray("pellaro-cli message import");
    QTest::newRow("group help") << QStringList{"account", "--help"} << 0
                                << QByteArray("pellaro-cli account remove NAME") << QByteArray();
    QTest::newRow("nested group alone") << QStringList{"fleet", "password"} << 2 << QByteArray()
                                        << QByteArray("pellaro-cli fleet password clear NAME");
    QTest::newRow("nested group help") << QStringList{"fleet", "--help"} << 0
                                       << QByteArray("pellaro-cli fleet password set NAME") << QByteArray();
    QTest::newRow("unknown nested subcommand") << QStringList{"fleet", "password", "show", "x"} << 2 << QByteArray()
                                               << QByteArray("pellaro-cli fleet password: unknown subcommand show");
    QTest::newRow("unknown subcommand") << QStringList{"number", "sort"} << 2 << QByteArray()
                                        << QByteArray("unknown subcommand sort");
    QTest::newRow("unknown command") << QStringList{"nosuch"} << 2 << QByteArray()
                                     << QByteArray("unknown command nosuch");
    QTest::newRow("unknown option") << QStringList{"show", "--bogus"} << 2 << QByteArray()
                                    << QByteArray("pellaro-cli show: Unknown option 'bogus'.");
    // Before the command, unknown options use their own wording, unlike the Qt-style "Unknown
    // option 'x'." after it.
    QTest::newRow("unknown option before the command")
        << QStringList{"--bogus", "show"} << 2 << QByteArray() << QByteArray("unknown option --bogus");
    QTest::newRow("-? is help") << QStringList{"number", "clear", "-?"} << 0
                                << QByteArray("Usage: pellaro-cli number clear [options]") << QByteArray();
    // A -? is accepted as help, but --help-all is refused, and the command does not run.
    QTest::newRow("--help-all is no option, the command does not run")
        << QStringList{"number", "clear", "--help-all"} << 2 << QByteArray() << QByteArray("Unknown option 'help-all'");
    QTest::newRow("--help-all is no option, fleet") << QStringList{"fleet", "password", "clear", "--help-all"} << 2
                                                    << QByteArray() << QByteArray("Unknown option 'help-all'");
    QTest::newRow("option of another command")
        << QStringList{"account", "list", "--dry-run"} << 2 << QByteArray() << QByteArray("Unknown option 'dry-run'");
    QTest::newRow("missing argument") << QStringList{"account", "add"} << 2 << QByteArray()
                                      << QByteArray("usage: pellaro-cli account add NAME");
    QTest::newRow("one argument too many") << QStringList{"number", "remove", "1", "2"} << 2 << QByteArray()
                                           << QByteArray("usage: pellaro-cli number remove NUMBER");
    QTest::newRow("message play, two files")
        << QStringList{"message", "play", "a", "b"} << 2 << QByteArray()
        << QByteArray("pellaro-cli message play: usage: pellaro-cli message play [FILE]\n"
                      "Try 'pellaro-cli message play --help'.");
    QTest::newRow("message info, two files")
        << QStringList{"message", "info", "a", "b"} << 2 << QByteArray()
        << QByteArray("pellaro-cli message info: usage: pellaro-cli message info [FILE]\n"
                      "Try 'pellaro-cli message info --help'.");
    QTest::newRow("option value missing") << QStringList{"account", "add", "X", "--line"} << 2 << QByteArray()
                                          << QByteArray("Missing value after '--line'");
    // The check spans the whole command line, so --yes before the command and --no after it still
    // clash.
    QTest::newRow("--yes and --no") << QStringList{"--yes", "show", "--no"} << 2 << QByteArray()
                                    << QByteArray("exclude each other");
    QTest::newRow("global option between group and subcommand")
        << QStringList{"number", "--yes", "list", "--no"} << 2 << QByteArray() << QByteArray("exclude each other");
    QTest::newRow("global options between the words of a nested group")
        << QStringList{"fleet", "--verbose", "password", "--workfolder=.", "clear", "--help"} << 0
        << QByteArray("Usage: pellaro-cli fleet password clear [options] NAME") << QByteArray();
    QTest::newRow("unknown option between group and subcommand")
        << QStringList{"account", "--bogus", "list"} << 2 << QByteArray()
        << QByteArray("pellaro-cli account: unknown option --bogus\nTry 'pellaro-cli account --help'.");
    QTest::newRow("folder missing between group and subcommand")
        << QStringList{"account", "--workfolder"} << 2 << QByteArray()
        << QByteArray("pellaro-cli account: --workfolder needs a folder");
    QTest::newRow("--version between group and subcommand")
        << QStringList{"number", "--version", "clear"} << 0 << QByteArray("pellaro-cli 1.0.0.0\n") << QByteArray();
    // --version wins wherever it stands; the command after it does not run.
    QTest::newRow("--version after the command, which does not run")
        << QStringList{"number", "clear", "--version"} << 0 << QByteArray("pellaro-cli 1.0.0.0\n") << QByteArray();
    QTest::newRow("global option after the command")
        << QStringList{"show", "--json", "--yes"} << 0 << QByteArray("\"accounts\"") << QByteArray();
    // A password given as an option value is refused outright, with exit 2.
    QTest::newRow("password refused, connection")
        << QStringList{"save", "--host", "h", "--user", "u", "--password", "x"} << 2 << QByteArray()
        << QByteArray("never taken from the command line");
    QTest::newRow("password refused, account") << QStringList{"account", "add", "X", "--password=x"} << 2
                                               << QByteArray() << QByteArray("never taken from the command line");
    QTest::newRow("bad list mode") << QStringList{"list-mode", "grey"} << 2 << QByteArray()
                                   << QByteArray("none, black or white");
    QTest::newRow("bad recorder type") << QStringList{"recorder-type", "fax"} << 2 << QByteArray()
                                       << QByteArray("ixta or other");
}

void TestCliEdit::conventions()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    TempWorkFolder wf;
    const CliRun r = Cli(wf, args);
    // The exit code is checked first, with stderr as the message, so a failure shows why.
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    QVERIFY2(r.out.contains(out), r.out.constData());
    QVERIFY2(r.err.contains(err), r.err.constData());
    QVERIFY(!r.out.contains("--help-all")); // no help page offers it
    if (exitCode == 2)
        QVERIFY(r.out.isEmpty());                   // errors and usage go to stderr
    QCOMPARE(FilesIn(wf.current()), QStringList{}); // no command of the table writes anything
}

void TestCliEdit::accountAcceptance_data()
{
    AccountEditorCases::AcceptanceRows();
}

void TestCliEdit::accountAcceptance()
{
    QFETCH(bool, lineMode);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, number);
    QFETCH(bool, enabled);
    TempWorkFolder wf;
    // The report picks the recorder type; on the line-numbered type the stored number is always 4,
    // whatever the row gives.
    QVERIFY(WriteTestFile(wf.current() + "osreply.txt", lineMode ? "IXTA\r\n" : "SV-300\r\n"));
    QStringList args{"account", "add", user, "--password-file", "-"};
    if (!number.isEmpty())
        args << "--number" << number;
    // The password arrives on stdin, ended by a newline, as --password-file - reads it.
    const CliRun r = Cli(wf, args, password.toLatin1() + "\n");
    QCOMPARE(r.exitCode, enabled ? 0 : 1);
    const QStringList files = FilesIn(wf.current());
    if (enabled) {
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        QCOMPARE(ReadTestFile(wf.current() + "USR." + user.toUpper()),
                 password.toLatin1() + "\r\n" + (lineMode ? QByteArray("4") : number.toLatin1()) + "\r\n");
    } else {
        // Rows whose field is empty are refused with exit 1 and write no account file.
        QVERIFY2(r.err.contains(" is empty."), r.err.constData());
        QCOMPARE(files, QStringList{"osreply.txt"}); // nothing written
    }
}

void TestCliEdit::passwordTypedAtATerminal_data()
{
    QTest::addColumn<bool>("typed"); // false: the program is ended at the prompt
    QTest::newRow("typed") << true;
    QTest::newRow("ended at the prompt") << false;
}

void TestCliEdit::passwordTypedAtATerminal()
{
    // "--password-file -" with a terminal on standard input: a prompt on stderr, the password
    // not echoed, the terminal's echo back on afterwards, even when the program is ended.
    QFETCH(bool, typed);
    // A pseudo-terminal: the master side plays the user typing, the slave side becomes the
    // program's stdin.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const QString slaveName = QString::fromLocal8Bit(::ptsname(master));
    // Held open here so that the terminal and its settings outlive the program.
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    QVERIFY(slave >= 0);
    termios t{};
    // Echo must be on before the run; otherwise turning it back on afterwards would prove nothing.
    QVERIFY(::tcgetattr(slave, &t) == 0 && (t.c_lflag & ECHO));

    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.current() + "osreply.txt", "SV-300\r\n"));
    QProcess p;
    p.setStandardInputFile(slaveName);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PELLARO_PASSWORD"));
    StartPellaroCli(p, {"--workfolder", wf.path(), "account", "add", "bob", "--number", "42", "--password-file", "-"},
                    env);
    QByteArray err;
    QDeadlineTimer deadline(20000);
    // Reads stderr until the prompt appears, the deadline passes or the process ends.
    while (!err.contains("Password: ") && !deadline.hasExpired() && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    QVERIFY2(err.contains("Password: "), err.constData());
    // Bytes written to the master arrive as terminal input on the program's stdin.
    if (typed)
        QCOMPARE(::write(master, "t0p\n", 4), 4);
    else
        p.terminate();
    CliRun r = FinishPellaroCli(p, 20000);
    // The stderr read while waiting is put back in front, so r.err holds the whole stream.
    r.err.prepend(err);

    QVERIFY(::tcgetattr(slave, &t) == 0);
    QVERIFY(t.c_lflag & ECHO);
    char echoed[64];
    // A non-blocking read of -1 shows that nothing reached the terminal; the typed password was
    // not echoed, and the prompt went to stderr.
    QVERIFY(::fcntl(master, F_SETFL, O_NONBLOCK) == 0);
    QCOMPARE(::read(master, echoed, sizeof echoed), -1); // nothing shown on the terminal
    ::close(slave);
    ::close(master);
    if (typed) {
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(ReadTestFile(wf.current() + "USR.BOB"), QByteArray("t0p\r\n42\r\n"));
    } else {
        QCOMPARE(r.exitCode, -1); // ended by the signal
        QCOMPARE(FilesIn(wf.current()), QStringList{"osreply.txt"});
    }
}

void TestCliEdit::accountDuplicate_data()
{
    AccountEditorCases::DuplicateRows();
}

void TestCliEdit::accountDuplicate()
{
    QFETCH(int, editing);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.current() + "osreply.txt", "IXTA\r\n"));
    const QList<tFTPInfo> accounts = AccountEditorCases::Accounts();
    for (const tFTPInfo& a : accounts)
        QVERIFY(WriteBytes(wf.current(), "USR." + a.Name, a.Password + "\r\n" + a.Number + "\r\n"));
    const auto before = FolderContents(wf.current());
    // A negative editing value adds a new account named `typed`; otherwise the account at that
    // index is renamed to it.
    const CliRun r = editing < 0
                         ? Cli(wf, {"account", "add", typed, "--password-file", "-"}, "pw\n")
                         : Cli(wf, {"account", "set", QString::fromLatin1(accounts[editing].Name), "--name", typed});
    if (accepted) {
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(QFile::exists(wf.current() + "USR." + typed.toUpper()));
    } else {
        QCOMPARE(r.exitCode, 1);
        // The exact text is checked, and FolderContents shows no byte of the folder changed.
        QCOMPARE(r.err, "FTP Username " + typed.toLatin1() + " is already in use.\n");
        QCOMPARE(FolderContents(wf.current()), before);
    }
}

void TestCliEdit::accountEdits()
{
    TempWorkFolder wf;
    // Only the first line of the password file is used.
    QVERIFY(WriteTestFile(wf.path() + "pw.txt", "from a file\r\nsecond line ignored\r\n"));
    // Other devices: telephone numbers.
    CliRun r = Cli(wf, {"account", "add", "anna", "--number", "+49 30 1", "--password-file", wf.path() + "pw.txt"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(ReadTestFile(wf.current() + "USR.ANNA"), QByteArray("from a file\r\n+49 30 1\r\n"));
    r = Cli(wf, {"account", "add", "jo hn", "--number", "1", "--password-file", "-"}, "x\n");
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("holds a space"));
    // --line is refused for the non-line recorder type.
    r = Cli(wf, {"account", "add", "X", "--line", "2", "--password-file", "-"}, "x\n");
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("Other devices"));
    r = Cli(wf, {"account", "add", QString::fromUtf8("\xd0\x96"), "--number", "1", "--password-file", "-"}, "x\n");
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("8-bit"));
    // Latin-1 letters are upper-cased as the editor does.
    r = Cli(wf, {"account", "add", QString::fromLatin1("caf\xe9"), "--number", "1", "--password-file", "-"}, "x\n");
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(FolderContents(wf.current()).contains("USR.CAF\xc9"));
    r = Cli(wf, {"account", "remove", QString::fromLatin1("caf\xe9")}); // names are found without regard to case
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(!FolderContents(wf.current()).contains("USR.CAF\xc9"));

    // Ixta: lines 1 to 8; the number of an account is kept unless given.
    QVERIFY(Cli(wf, {"recorder-type", "ixta"}).exitCode == 0);
    QCOMPARE(Cli(wf, {"recorder-type"}).out, QByteArray("ixta\n"));
    r = Cli(wf, {"account", "add", "B", "--number", "1", "--password-file", "-"}, "x\n");
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("--line 1 to 8"));
    // Out of range below, above, and not a number: all give the same message.
    for (const char* line : {"0", "9", "two"}) {
        r = Cli(wf, {"account", "add", "B", "--line", line, "--password-file", "-"}, "x\n");
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QByteArray("Line numbers are between 1 and 8.\n"));
    }
    QCOMPARE(Cli(wf, {"account", "add", "B", "--line", "8", "--password-file", "-"}, "b\n").exitCode, 0);
    QCOMPARE(ReadTestFile(wf.current() + "USR.B"), QByteArray("b\r\n8\r\n"));
    // Editing ANNA, whose number is no line, stores the 4 the editor shows; the password stays.
    QCOMPARE(Cli(wf, {"account", "set", "anna"}).exitCode, 0);
    QCOMPARE(ReadTestFile(wf.current() + "USR.ANNA"), QByteArray("from a file\r\n4\r\n"));
    // Renaming writes USR.BEE and removes USR.B, taking the new password and line too.
    r = Cli(wf, {"account", "set", "B", "--name", "bee", "--password-file", "-", "--line", "1"}, "new\n");
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(!QFile::exists(wf.current() + "USR.B"));
    QCOMPARE(ReadTestFile(wf.current() + "USR.BEE"), QByteArray("new\r\n1\r\n"));
    r = Cli(wf, {"account", "list", "--json"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QJsonDocument::fromJson(r.out).array(), (QJsonArray{QJsonObject{{"name", "ANNA"}, {"number", "4"}},
                                                                 QJsonObject{{"name", "BEE"}, {"number", "1"}}}));
    QVERIFY(!r.out.contains("from a file")); // no passwords
    // Plain form: name and number, separated by a tab, one account per line.
    QCOMPARE(Cli(wf, {"account", "list"}).out, QByteArray("ANNA\t4\nBEE\t1\n"));
    r = Cli(wf, {"account", "remove", "nobody"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("There is no FTP account nobody."));
}

void TestCliEdit::numbersListModeAndType()
{
    TempWorkFolder wf;
    // Duplicates are kept, in the order given.
    QCOMPARE(Cli(wf, {"number", "add", "123", "456", "123"}).exitCode, 0);
    QCOMPARE(ReadTestFile(wf.current() + "BLACK.TXT"), QByteArray("123\r\n456\r\n123\r\n"));
    QCOMPARE(Cli(wf, {"number", "remove", "123"}).exitCode, 0); // one entry, the first
    QCOMPARE(Cli(wf, {"number", "list"}).out, QByteArray("456\n123\n"));
    QCOMPARE(QJsonDocument::fromJson(Cli(wf, {"number", "list", "--json"}).out).array(), (QJsonArray{"456", "123"}));
    CliRun r = Cli(wf, {"number", "remove", "999"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("not in the number list"));
    // Clearing leaves an empty BLACK.TXT rather than removing it.
    QCOMPARE(Cli(wf, {"number", "clear"}).exitCode, 0);
    QCOMPARE(ReadTestFile(wf.current() + "BLACK.TXT"), QByteArray());

    // The list mode lives in CFG.USR: without one it cannot be kept, and nothing changes.
    QCOMPARE(Cli(wf, {"list-mode"}).out, QByteArray("none\n"));
    r = Cli(wf, {"list-mode", "white"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("CFG.USR"));
    QVERIFY(!QFile::exists(wf.current() + "CFG.USR"));
    // An 8-line CFG.USR; only the fourth line changes for list mode white (2).
    QVERIFY(WriteTestFile(wf.current() + "CFG.USR", "a\rb\rc\r0\re\r0\r0\rh\r"));
    QCOMPARE(Cli(wf, {"list-mode", "white"}).exitCode, 0);
    QCOMPARE(ReadTestFile(wf.current() + "CFG.USR"), QByteArray("a\rb\rc\r2\re\r0\r0\rh\r"));
    QCOMPARE(Cli(wf, {"list-mode"}).out, QByteArray("white\n"));
    // On an Ixta lines 6 and 7 carry it as well.
    QCOMPARE(Cli(wf, {"recorder-type", "ixta"}).exitCode, 0);
    // recorder-type rewrites osreply.txt to just the type's line.
    QCOMPARE(ReadTestFile(wf.current() + "osreply.txt"), QByteArray("IXTA\r\n"));
    // black (1) sets the fourth and sixth lines to 1 and the seventh to 0.
    QCOMPARE(Cli(wf, {"list-mode", "black"}).exitCode, 0);
    QCOMPARE(ReadTestFile(wf.current() + "CFG.USR"), QByteArray("a\rb\rc\r1\re\r1\r0\rh\r"));
    QCOMPARE(Cli(wf, {"recorder-type", "other"}).exitCode, 0);
    QCOMPARE(Cli(wf, {"recorder-type"}).out, QByteArray("other\n"));
}

void TestCliEdit::editsOfAnUnreadableCopyWriteNothing()
{
    // A local copy that cannot be read whole is never written over by an edit.
    const QList<QStringList> edits{{"account", "add", "X", "--number", "1", "--password-file", "-"},
                                   {"account", "remove", "JOHN"},
                                   {"number", "add", "1"},
                                   {"number", "clear"},
                                   {"list-mode", "black"},
                                   {"recorder-type", "ixta"},
                                   {"export"}};
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.current() + "USR.JOHN", "pw\r\n1\r\n"));
    QVERIFY(WriteTestFile(wf.current() + "CFG.USR", "a\rb\rc\r0\re\r0\r0\rh\r"));
    // A folder named BLACK.TXT makes reading the local copy fail, even for commands that never
    // touch the number list.
    QVERIFY(QDir(wf.current()).mkdir("BLACK.TXT"));
    const auto before = FolderContents(wf.current());
    for (const QStringList& edit : edits) {
        // "x\n" on stdin supplies the password for the account add; the other commands ignore it.
        const CliRun r = Cli(wf, edit, "x\n");
        QVERIFY2(r.exitCode == 1, qPrintable(edit.join(' ')));
        QVERIFY2(r.err.contains("BLACK.TXT\". Is a directory"), r.err.constData());
        QVERIFY(r.out.isEmpty());
        // Every edit, export included, must leave the folder byte-identical and print nothing on
        // stdout.
        QCOMPARE(FolderContents(wf.current()), before);
    }
}

void TestCliEdit::exportImportRoundTrip()
{
    TempWorkFolder a;
    WriteSample(a);
    const QString file = a.path() + "export.json";
    CliRun r = Cli(a, {"export", file});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The mask 0x0077 covers all group and other bits, so the file must be readable only by its
    // owner.
    QCOMPARE(QFile::permissions(file) & 0x0077, QFileDevice::Permissions()); // it holds passwords
    const QByteArray first = ReadTestFile(file);
    QCOMPARE(Cli(a, {"export"}).out, first); // standard output by default
    const QJsonObject o = QJsonDocument::fromJson(first).object();
    QCOMPARE(o["format"].toString(), QStringLiteral("pellaro-config"));
    QCOMPARE(o["version"].toInt(), 1);
    // The list mode is taken from the fourth line of CFG.USR.
    QCOMPARE(o["listMode"].toInt(), 2);
    // The third account keeps its 8-bit name and a password with a control byte as Latin-1
    // characters.
    QCOMPARE(o["accounts"].toArray()[2].toObject()["name"].toString(), QString::fromLatin1("caf\xe9"));
    QCOMPARE(o["accounts"].toArray()[2].toObject()["password"].toString(), QString::fromLatin1("p\xe4\x01"));
    QCOMPARE(o["message"].toObject()["file"].toString(), QStringLiteral("MESS340.6"));
    QCOMPARE(QByteArray::fromBase64(o["message"].toObject()["base64"].toString().toLatin1()),
             ReadTestFile(a.current() + "MESS340.6"));

    // Into an empty work folder, and out again: the same bytes.
    TempWorkFolder b;
    // A stray account and a long message that the import must remove: the folder is replaced, not
    // merged.
    QVERIFY(WriteTestFile(b.current() + "USR.STRAY", "s\r\n1\r\n"));
    QVERIFY(WriteTestFile(b.current() + "MESS340.WAV", "old message"));
    r = Cli(b, {"import", file});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The same export bytes after import show that nothing was lost or reordered.
    QCOMPARE(Cli(b, {"export"}).out, first);
    const auto imported = FolderContents(b.current());
    QCOMPARE(imported.keys(), (QList<QByteArray>{"BLACK.TXT", "CFG.USR", "MESS340.6", "USR.JOHN", "USR.anna",
                                                 "USR.caf\xe9", "osreply.txt"}));
    QCOMPARE(imported["USR.caf\xe9"], QByteArray("p\xe4\x01\r\n5\r\n"));
    QCOMPARE(imported["MESS340.6"], ReadTestFile(a.current() + "MESS340.6"));
    QCOMPARE(FilesIn(b.path()), QStringList{}); // no folder or file left behind
    QCOMPARE(QDir(b.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"current", "get"}));
    // From standard input too.
    TempWorkFolder c;
    QCOMPARE(Cli(c, {"import", "-"}, first).exitCode, 0);
    QCOMPARE(Cli(c, {"export"}).out, first);
    for (const TempWorkFolder* wf : {&a, &b, &c})
        ClearFolder(wf->current());
}

void TestCliEdit::invalidImportChangesNothing_data()
{
    QTest::addColumn<QByteArray>("from"); // replaced in the valid document
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QByteArray>("message");
    // Each row replaces the first occurrence of `from` in a valid export with `to`, breaking
    // exactly one rule.
    QTest::newRow("not JSON") << QByteArray("{") << QByteArray("[{") << QByteArray("not a JSON document");
    QTest::newRow("other format") << QByteArray("\"pellaro-config\"") << QByteArray("\"x\"")
                                  << QByteArray("\"format\" is not");
    QTest::newRow("unknown version") << QByteArray("\"version\": 1") << QByteArray("\"version\": 2")
                                     << QByteArray("only version 1");
    QTest::newRow("unknown field") << QByteArray("\"numbers\"") << QByteArray("\"number\"")
                                   << QByteArray("unknown field \"number\"");
    QTest::newRow("name leaves the folder") << QByteArray("\"JOHN\"") << QByteArray("\"../JOHN\"")
                                            << QByteArray("accounts[0].name: the account name cannot be used");
    // Renaming anna to JOHN gives two accounts with the same name.
    QTest::newRow("a name twice") << QByteArray("\"anna\"") << QByteArray("\"JOHN\"") << QByteArray("appears twice");
    QTest::newRow("not 8-bit") << QByteArray("\"secret\"") << QByteArray("\"s\\u0416\"")
                               << QByteArray("U+0416 is not an 8-bit");
    QTest::newRow("line end in a password")
        << QByteArray("\"secret\"") << QByteArray("\"a\\r\\nb\"") << QByteArray("a line end cannot be stored");
    QTest::newRow("empty number") << QByteArray("\"123\"") << QByteArray("\"\"") << QByteArray("numbers[0]");
    QTest::newRow("recorder type 2") << QByteArray("\"recorderType\": 0") << QByteArray("\"recorderType\": 2")
                                     << QByteArray("recorderType: a whole number from 0 to 1");
    QTest::newRow("message not base64") << QByteArray("\"base64\": \"") << QByteArray("\"base64\": \"*")
                                        << QByteArray("not base64");
    QTest::newRow("message name") << QByteArray("\"MESS340.6\"") << QByteArray("\"../x\"")
                                  << QByteArray("message.file");
    QTest::newRow("settings not lines") << QByteArray("\"recorderSettings\": [")
                                        << QByteArray("\"recorderSettings\": [1, ")
                                        << QByteArray("recorderSettings[0]: a text is expected");
    // A list mode other than 0 needs a "CFG.USR" of 8 lines or more to be kept in.
    const QByteArray settings("\"recorderSettings\": [\n        \"a\",\n        \"b\",\n        \"c\",\n        "
                              "\"2\",\n        \"e\",\n        \"1\",\n        \"1\",\n        \"h\",\n        "
                              "\"tail\"\n    ]");
    const QByteArray listModeRefused("listMode: a list mode other than 0 is kept only in the recorder's \"CFG.USR\"");
    QTest::newRow("list mode without settings")
        << settings << QByteArray("\"recorderSettings\": null") << listModeRefused;
    QTest::newRow("list mode, no settings lines")
        << settings << QByteArray("\"recorderSettings\": []") << listModeRefused;
    // Replacing the last three settings entries by one leaves 7 lines, one short of the 8 a
    // non-zero list mode needs.
    QTest::newRow("list mode, 7 settings lines")
        << QByteArray("\"1\",\n        \"h\",\n        \"tail\"") << QByteArray("\"1\"") << listModeRefused;
}

void TestCliEdit::invalidImportChangesNothing()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QByteArray, message);
    TempWorkFolder a;
    WriteSample(a);
    // A valid document to damage, taken from a full sample export.
    QByteArray document = Cli(a, {"export"}).out;
    ClearFolder(a.current());
    QVERIFY(document.contains(from));
    // Only the first occurrence is replaced, so each row changes one field.
    document.replace(document.indexOf(from), from.size(), to);
    TempWorkFolder b;
    // Sentinels that a partial import would overwrite or remove.
    QVERIFY(WriteTestFile(b.current() + "USR.KEEP", "k\r\n1\r\n"));
    QVERIFY(WriteTestFile(b.current() + "MESS340.WAV", "kept"));
    const auto before = FolderContents(b.current());
    const CliRun r = Cli(b, {"import", "-"}, document);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), r.err.constData());
    // Each refusal ends with the same assurance, which the folder comparison below confirms.
    QVERIFY(r.err.contains("Nothing was changed."));
    QCOMPARE(FolderContents(b.current()), before);
}

void TestCliEdit::importKeepsTheListMode()
{
    // Mode 0 needs no "CFG.USR"; another mode needs 8 lines and no more.
    TempWorkFolder a;
    WriteSample(a);
    QJsonObject o = QJsonDocument::fromJson(Cli(a, {"export"}).out).object();
    ClearFolder(a.current());
    const QList<std::pair<int, QJsonValue>> cases{{0, QJsonValue()},
                                                  {2, QJsonArray{"a", "b", "c", "2", "e", "1", "1", "h"}}};
    for (const auto& [mode, settings] : cases) {
        o["listMode"] = mode;
        o["recorderSettings"] = settings;
        TempWorkFolder b;
        const CliRun r = Cli(b, {"import", "-"}, QJsonDocument(o).toJson());
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // The re-export must show the mode that was imported.
        QCOMPARE(QJsonDocument::fromJson(Cli(b, {"export"}).out).object()["listMode"].toInt(), mode);
        ClearFolder(b.current());
    }
}

void TestCliEdit::importWaitsForTheLock()
{
    // Another Pellaro program holds the work folder: the import waits, then gives up unchanged.
    TempWorkFolder a;
    WriteSample(a);
    const QByteArray document = Cli(a, {"export"}).out;
    ClearFolder(a.current());
    TempWorkFolder b;
    // The lock is taken in this test process on b's folder and held while the import runs.
    WorkFolderLock lock(b.path());
    QString error;
    QVERIFY(lock.Acquire(&error));
    const CliRun r = Cli(b, {"import", "-"}, document);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("is in use by another Pellaro program"), r.err.constData());
    // The import gave up without writing a single file.
    QCOMPARE(FilesIn(b.current()), QStringList{});
}

QTEST_GUILESS_MAIN(TestCliEdit)
#include "tst_cli_edit.moc"
