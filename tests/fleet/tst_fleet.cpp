// The fleet's parts without a recorder: the inventory, password files, the backup history
// (checked with the git command line) and the comparison of two configurations.
#include "ConfigSnapshot.h"
#include "History.h"
#include "Inventory.h"
#include "NativeFs.h"
#include "SaveDiff.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Writes data to path, dropping any earlier content. A failed QVERIFY here returns only from this
// helper, but QtTest still records the failure for the calling test. The permissions are set after
// closing and only when a non-empty set is given; the default empty set leaves the mode the file
// was created with.
void WriteFile(const QString& path, const QByteArray& data, QFileDevice::Permissions perms = {})
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    f.close();
    if (perms)
        QVERIFY(f.setPermissions(perms));
}

// Goes through NativeFs, which takes the name as raw bytes, so a name that is not valid in the
// local encoding (like the Latin-1 one below) reaches the disk byte for byte. errnum and opened
// are passed to the call but not inspected here.
void WriteBytesFile(const QString& folder, const QByteArray& name, const QByteArray& data)
{
    int errnum = 0;
    bool opened = false;
    QVERIFY(NativeFs::Write(NativeFs::Join(folder, name), data, errnum, opened));
}

// Owner read and write only (mode 0600), the one mode the password file checks below accept.
constexpr QFileDevice::Permissions Private = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// git's own answer, as an oracle independent of the library the program uses.
QByteArray Git(const QString& repo, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("git"), QStringList{QStringLiteral("-C"), repo} + args);
    // The test needs git on PATH. A failed start, a non-zero exit or a run longer than 20 seconds
    // yields text starting "git failed:" followed by git's stderr. The QCOMPARE it feeds then
    // fails and shows the reason, instead of the test aborting.
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return "git failed: " + p.readAllStandardError();
    return p.readAllStandardOutput();
}

} // namespace

// Each slot builds its files in its own QTemporaryDir, which is removed when the slot returns, so
// no slot sees another's files.
class TestFleet : public QObject
{
    Q_OBJECT

private slots:
    void inventoryReadsRecorders();
    void inventoryRefusesFaults_data();
    void inventoryRefusesFaults();
    void passwordFileMustBePrivate();
    void historyCommitsOnlyChanges();
    void historyKeepsBytes();
    void configurationsCompare();
};

void TestFleet::inventoryReadsRecorders()
{
    QTemporaryDir dir;
    const QString inv = dir.filePath(QStringLiteral("fleet.ini"));
    // The first section uses the keys' usual case and a relative PasswordFile. The second uses
    // lowercase keys, spaces around '=', no Port, and "Keyring" in mixed case. The checks below
    // show that all of this is accepted, that a missing Port gives 21, and that Keyring in any
    // letter case selects the keyring.
    WriteFile(inv, "; sites\n[site-a]\nHost=10.0.0.1\nPort=2121\nUser=ADMIN\nPasswordFile=pw/a\n\n"
                   "[Site_B.2]\nhost = 10.0.0.2 \nuser=ROOT\npassword=Keyring\n");
    Inventory inventory;
    QStringList errors;
    // The errors are joined into the failure message, so a refusal shows its reasons.
    QVERIFY2(ReadInventory(inv, inventory, &errors), qPrintable(errors.join('\n')));
    QCOMPARE(inventory.recorders.size(), 2);
    const InventoryRecorder& a = inventory.recorders[0];
    QCOMPARE(a.name, QStringLiteral("site-a"));
    QCOMPARE(a.host, QStringLiteral("10.0.0.1"));
    QCOMPARE(a.port, 2121);
    QCOMPARE(a.user, QByteArray("ADMIN"));
    QCOMPARE(a.passwordFile, dir.filePath(QStringLiteral("pw/a"))); // relative to the inventory
    QVERIFY(!a.keyring);
    const InventoryRecorder& b = inventory.recorders[1];
    QCOMPARE(b.name, QStringLiteral("Site_B.2"));
    QCOMPARE(b.port, 21);
    QVERIFY(b.keyring);
    QVERIFY(b.passwordFile.isEmpty());

    QStringList unknown;
    // The name "site_b.2" differs from the section "Site_B.2" only in case and still picks it, and
    // the result keeps the inventory's spelling. A name that matches no section is returned
    // through unknown instead of making the call fail.
    const QList<InventoryRecorder> only =
        SelectRecorders(inventory, {QStringLiteral("site_b.2"), QStringLiteral("nowhere")}, &unknown);
    QCOMPARE(only.size(), 1);
    QCOMPARE(only.first().name, QStringLiteral("Site_B.2"));
    QCOMPARE(unknown, QStringList{QStringLiteral("nowhere")});
}

void TestFleet::inventoryRefusesFaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected"); // a part of the error text

    // ok is a complete valid body without its header. Most rows put one faulty line before it, so
    // the fault named in the row is the only one in the file.
    const QByteArray ok = "Host=h\nUser=U\nPassword=keyring\n";
    QTest::newRow("no host") << QByteArray("[a]\nUser=U\nPassword=keyring\n") << "Host is missing";
    QTest::newRow("no user") << QByteArray("[a]\nHost=h\nPassword=keyring\n") << "User is missing";
    QTest::newRow("port range") << QByteArray("[a]\nPort=70000\n" + ok) << "Port must be a number";
    QTest::newRow("port text") << QByteArray("[a]\nPort=ftp\n" + ok) << "Port must be a number";
    QTest::newRow("a password") << QByteArray("[a]\nHost=h\nUser=U\nPassword=hunter2\n")
                                << "a password is never kept in the inventory";
    QTest::newRow("two sources") << QByteArray("[a]\nHost=h\nUser=U\nPassword=keyring\nPasswordFile=f\n") << "not both";
    QTest::newRow("no source") << QByteArray("[a]\nHost=h\nUser=U\n") << "no password source";
    QTest::newRow("space in name") << QByteArray("[site a]\n" + ok) << "the name may hold only";
    QTest::newRow("slash in name") << QByteArray("[../x]\n" + ok) << "the name may hold only";
    QTest::newRow("dot first") << QByteArray("[.git]\n" + ok) << "the name may hold only";
    // "[a]" and "[A]" are each valid names, so this refusal shows that names are compared
    // regardless of case.
    QTest::newRow("name twice") << QByteArray("[a]\n" + ok + "[A]\n" + ok) << "used twice";
    // The misspelt key stands next to a valid Password line, which shows that an unknown key is
    // refused rather than ignored.
    QTest::newRow("typo in key") << QByteArray("[a]\nPasword=keyring\n" + ok) << "unknown key Pasword";
    QTest::newRow("empty") << QByteArray("; nothing yet\n") << "names no recorder";
}

void TestFleet::inventoryRefusesFaults()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString inv = dir.filePath(QStringLiteral("fleet.ini"));
    WriteFile(inv, content);
    Inventory inventory;
    QStringList errors;
    // The row's content alone must make ReadInventory fail. The expected fragment may be in any of
    // the messages, because one file can produce several of them.
    QVERIFY(!ReadInventory(inv, inventory, &errors));
    const QString all = errors.join('\n');
    QVERIFY2(all.contains(expected), qPrintable(all));
    QVERIFY2(!all.contains(QLatin1String("hunter2")), "a password written into the inventory is never repeated");

    // The same errors list is reused. The check only looks for a fragment, so it does not matter
    // whether ReadInventory clears the list or appends to it.
    QVERIFY(!ReadInventory(dir.filePath(QStringLiteral("missing.ini")), inventory, &errors));
    QVERIFY(errors.join('\n').contains(QLatin1String("Cannot read the inventory")));
}

void TestFleet::passwordFileMustBePrivate()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pw"));
    // The file has CRLF endings and a second line. The check below shows that only the first line,
    // without its CR LF, becomes the password.
    WriteFile(file, "s3cret\r\nsecond line\r\n", Private);
    QByteArray password;
    QString error;
    QVERIFY2(ReadPasswordFile(file, password, &error), qPrintable(error));
    QCOMPARE(password, QByteArray("s3cret"));

    // Each entry adds one group or other permission bit to 0600, together with the octal mode the
    // refusal must quote.
    const struct
    {
        QFileDevice::Permissions perms;
        const char* mode;
    } shared[] = {{Private | QFileDevice::ReadGroup, "0640"},
                  {Private | QFileDevice::ReadOther, "0604"},
                  {Private | QFileDevice::WriteGroup, "0620"}};
    for (const auto& s : shared) {
        QVERIFY(QFile::setPermissions(file, s.perms));
        // Cleared before each call, so the isEmpty check shows that a refused file leaves the
        // output empty, not merely unchanged from the earlier successful read.
        password.clear();
        QVERIFY(!ReadPasswordFile(file, password, &error));
        QVERIFY2(error.contains(QLatin1String(s.mode)) && error.contains(QLatin1String("chmod 600")),
                 qPrintable(error));
        QVERIFY(password.isEmpty());
    }
    // A file holding only a line ending is refused as empty, even though its mode is private.
    WriteFile(file, "\r\n", Private);
    QVERIFY(!ReadPasswordFile(file, password, &error));
    QVERIFY(error.contains(QLatin1String("empty")));
}

void TestFleet::historyCommitsOnlyChanges()
{
    QTemporaryDir base;
    // This path does not exist yet and is two levels deep; Open succeeding on it shows that it
    // creates the missing folders.
    const QString repo = base.filePath(QStringLiteral("deep/history"));
    const QString folder = base.filePath(QStringLiteral("load")) + '/';
    QVERIFY(QDir().mkpath(folder));
    WriteFile(folder + "USR.ADMIN", "pw\r\n1\r\n");
    WriteFile(folder + "BLACK.TXT", "123\r\n");

    BackupHistory history(repo);
    QString error, id1, id2, id3;
    QVERIFY2(history.Open(&error), qPrintable(error));
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(repo).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u); // the backups hold passwords

    // The first commit for each recorder name is Committed. Passing the same unchanged folder
    // again for site-a gives Unchanged and adds no commit, which is why git counts three commits,
    // not four. A null id pointer is accepted when the caller does not need the id.
    QCOMPARE(history.Commit("site-a", folder, "site-a: first\n", &id1, &error), BackupHistory::Outcome::Committed);
    QCOMPARE(history.Commit("site-b", folder, "site-b: first\n", &id2, &error), BackupHistory::Outcome::Committed);
    QCOMPARE(history.Commit("site-a", folder, "site-a: again\n", nullptr, &error), BackupHistory::Outcome::Unchanged);
    WriteFile(folder + "BLACK.TXT", "123\r\n456\r\n");
    // One file changes and one is removed. The tree listing below shows the removal carried into
    // the history: site-a no longer has USR.ADMIN, while site-b keeps its copy.
    QFile::remove(folder + "USR.ADMIN");
    QCOMPARE(history.Commit("site-a", folder, "site-a: second\n", &id3, &error), BackupHistory::Outcome::Committed);

    // git sees three commits on one branch, each touching one recorder's folder.
    QCOMPARE(Git(repo, {"rev-list", "--count", "HEAD"}).trimmed(), QByteArray("3"));
    // Limited to the path site-a, the log lists only that recorder's commits, newest first, each
    // subject taken from the message without its trailing newline.
    QCOMPARE(Git(repo, {"log", "--format=%s", "--", "site-a"}), QByteArray("site-a: second\nsite-a: first\n"));
    // Besides the recorder folders, a .gitattributes file sits at the root of the history; the
    // next line shows it marks MESS340.* as binary.
    QCOMPARE(Git(repo, {"ls-tree", "-r", "--name-only", "HEAD"}),
             QByteArray(".gitattributes\nsite-a/BLACK.TXT\nsite-b/BLACK.TXT\nsite-b/USR.ADMIN\n"));
    QVERIFY(Git(repo, {"show", "HEAD:.gitattributes"}).contains("MESS340.* binary"));

    QList<BackupHistory::Version> versions;
    // Log fills versions newest first, with the same ids that Commit returned.
    QVERIFY2(history.Log("site-a", versions, &error), qPrintable(error));
    QCOMPARE(versions.size(), 2);
    QCOMPARE(versions[0].id, id3);
    QCOMPARE(versions[1].id, id1);
    // A recorder with no commits is not an error. Since versions still held two entries from the
    // call before, isEmpty shows that Log replaces the list rather than appending to it.
    QVERIFY(history.Log("site-c", versions, &error));
    QVERIFY(versions.isEmpty());

    // A history reopened later goes on from where it was.
    BackupHistory again(repo);
    QVERIFY2(again.Open(&error), qPrintable(error));
    // A second BackupHistory on the same repository commits on top of the earlier three, giving
    // four.
    QCOMPARE(again.Commit("site-b", folder, "site-b: second\n", nullptr, &error), BackupHistory::Outcome::Committed);
    QCOMPARE(Git(repo, {"rev-list", "--count", "HEAD"}).trimmed(), QByteArray("4"));

    // A folder that is something else is not taken over.
    QVERIFY(QDir().mkpath(base.filePath(QStringLiteral("other"))));
    WriteFile(base.filePath(QStringLiteral("other/notes.txt")), "mine");
    BackupHistory other(base.filePath(QStringLiteral("other")));
    // A folder that already holds an unrelated file is refused by Open rather than being turned
    // into a history.
    QVERIFY(!other.Open(&error));
    QVERIFY2(error.contains(QLatin1String("not a backup history")), qPrintable(error));
}

void TestFleet::historyKeepsBytes()
{
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("load")) + '/';
    const QString out = base.filePath(QStringLiteral("out")) + '/';
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(out));
    // The length is given because the literal contains NUL bytes; building a QByteArray from a
    // plain C string would stop at the first of them.
    QByteArray wave("RIFF\x10\0\0\0WAVE\r\n\x00\xff\x80\r", 18);
    WriteBytesFile(folder, "MESS340.WAV", wave);
    WriteBytesFile(folder, "USR.J\xd6RG", "p\xe4ss\r\n3\r\n"); // a Latin-1 name and password
    // This file uses CR-only line endings, another content that must come back byte for byte.
    WriteBytesFile(folder, "CFG.USR", "1\r0\r2\r");

    BackupHistory history(base.filePath(QStringLiteral("h")));
    QString error, id;
    QVERIFY2(history.Open(&error), qPrintable(error));
    QCOMPARE(history.Commit("r", folder, "r: 1\n", &id, &error), BackupHistory::Outcome::Committed);
    // With an empty revision, Extract writes the recorder's files into out; there is only one
    // commit here.
    QVERIFY2(history.Extract("r", QString(), out, nullptr, &error), qPrintable(error));
    // The same names must come back, and the loop then compares each file's bytes.
    QCOMPARE(NativeFs::PlainFiles(out, true), NativeFs::PlainFiles(folder, true));
    for (const QByteArray& name : NativeFs::PlainFiles(folder, true)) {
        QByteArray a, b;
        int errnum = 0;
        QVERIFY(NativeFs::Read(NativeFs::Join(folder, name), a, errnum));
        QVERIFY(NativeFs::Read(NativeFs::Join(out, name), b, errnum));
        QCOMPARE(b, a);
        struct stat st
        {
        };
        QCOMPARE(::stat(NativeFs::Join(out, name).constData(), &st), 0);
        // Extracted files have no group or other permission bits at all.
        QCOMPARE(st.st_mode & 0077, 0u);
    }
    QString resolved;
    // An 8-character prefix of the commit id is accepted, and resolved receives the full id it
    // matched.
    QVERIFY(history.Extract("r", id.left(8), out, &resolved, &error));
    QCOMPARE(resolved, id);
    // A revision that names no commit makes Extract fail.
    QVERIFY(!history.Extract("r", QStringLiteral("0123456789abcdef"), out, nullptr, &error));
    QVERIFY(!history.Extract("elsewhere", QString(), out, nullptr, &error));
    QVERIFY2(error.contains(QLatin1String("holds no configuration of elsewhere")), qPrintable(error));
}

void TestFleet::configurationsCompare()
{
    ConfigSnapshot older, newer;
    older.DeviceReport = "200 Sonvault IXTA 8 lines V3.1 ISE1";
    older.Accounts = {{"ADMIN", "a", "1"}, {"BOB", "b", "2"}, {"OLD", "o", "3"}};
    older.Numbers = {"111", "222"};
    older.ListMode = 1;
    newer = older;
    // newer is a copy of older, so the comparison must find nothing; the empty {} arguments are
    // the same on both sides.
    QVERIFY(CompareConfigurations(older, {}, newer, {}).Equal());

    newer.DeviceReport = "200 Sonvault IXTA 8 lines V3.2 ISE1";
    // The first account keeps its number but gets a new password, the second gets a new number,
    // OLD is dropped and NEW is added.
    newer.Accounts = {{"ADMIN", "zq9secret", "1"}, {"BOB", "b", "4"}, {"NEW", "n", "5"}};
    newer.Numbers = {"222", "333"};
    newer.ListMode = 2;
    const SaveDiff d = CompareConfigurations(older, {}, newer, {});
    QVERIFY(!d.Equal());
    // The expected list also fixes the order of the lines: device report, accounts added, removed
    // and changed, numbers added and removed, then list mode. ListMode 1 reads as Black list and 2
    // as White list.
    QCOMPARE(DiffLines(d),
             (QStringList{"device report: 200 Sonvault IXTA 8 lines V3.1 ISE1 -> "
                          "200 Sonvault IXTA 8 lines V3.2 ISE1",
                          "account added: NEW", "account removed: OLD", "account changed: ADMIN: password changed",
                          "account changed: BOB: number 2 -> 4", "number added: 333", "number removed: 111",
                          "list mode: Black list -> White list"}));
    QVERIFY(!DiffLines(d).join('\n').contains(QLatin1String("zq9secret"))); // passwords never shown

    // On a fax server the accounts count too: this is what changed, not what a save would send.
    older.DeviceReport = newer.DeviceReport = "200 Sonvault KORAL 2";
    // Both device reports are set equal, so only the account differences remain, and for this
    // report they still show up in accountsAdded.
    QVERIFY(!CompareConfigurations(older, {}, newer, {}).accountsAdded.isEmpty());
}

// No widget is built, so a QCoreApplication-based main is enough.
QTEST_GUILESS_MAIN(TestFleet)
#include "tst_fleet.moc"
