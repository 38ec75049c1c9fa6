/*
 * Tests the per-user work folder: where it is placed under XDG_DATA_HOME or HOME, its get and
 * current subfolders, the settings file and its defaults, the window placement check, and the
 * address given on the command line. Further tests check that folders are 0700 and files 0600,
 * that TightenWorkFolder repairs looser modes on an existing folder, and that WorkFolderLock nests
 * within one process but keeps another process out. Most tests overwrite XDG_DATA_HOME or HOME,
 * and all tests run in one process, so init saves both variables and cleanup restores them after
 * every test.
 */
#include "TestFolders.h"
#include "WorkFolder.h"

#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Returns the permission bits of the path itself; lstat does not follow a symbolic link. The mask
// 07777 drops the file-type bits. A path that cannot be examined gives 0xFFFF, which lies outside
// the masked range and so never equals an expected mode.
unsigned Mode(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

} // namespace

class TestWorkFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void resolvesUnderXdgDataHome();
    void defaultsToLocalShare();
    void relativeXdgIsIgnored();
    void creationFailureThrows();
    void subfolders();
    void settingsDefaults();
    void settingsRoundTripKeepsOtherLines();
    void settingsUnreadableValues();
    void placement_data();
    void placement();
    void addressArgument_data();
    void addressArgument();
    void foldersArePrivate();
    void tightenExistingFolder();
    void lockNestsInOneProcess();
    void lockKeepsOtherProcessOut();

private:
    // Environment values read in init so that cleanup can put them back after each test.
    QByteArray m_xdg, m_home;
};

void TestWorkFolder::init()
{
    m_xdg = qgetenv("XDG_DATA_HOME");
    m_home = qgetenv("HOME");
}

void TestWorkFolder::cleanup()
{
    qputenv("XDG_DATA_HOME", m_xdg);
    qputenv("HOME", m_home);
}

void TestWorkFolder::resolvesUnderXdgDataHome()
{
    QTemporaryDir tmp;
    // The nested data folders do not exist yet, so the resolver must create every missing level.
    // The trailing slash checks that the result has only one separator before the two program
    // folders.
    const QString xdg = tmp.path() + "/deep/data/";
    qputenv("XDG_DATA_HOME", QFile::encodeName(xdg));
    const QString wf = ResolveWorkFolder();
    QCOMPARE(wf, tmp.path() + "/deep/data/Marbeck/Pellaro/");
    QVERIFY(QDir(wf).exists());
    QCOMPARE(ResolveWorkFolder(), wf); // second time: already there
}

void TestWorkFolder::defaultsToLocalShare()
{
    QTemporaryDir tmp;
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(tmp.path()));
    // With no XDG_DATA_HOME the base is HOME followed by .local/share, as in the XDG
    // base-directory rules.
    QCOMPARE(ResolveWorkFolder(), tmp.path() + "/.local/share/Marbeck/Pellaro/");
    QVERIFY(QDir(tmp.path() + "/.local/share/Marbeck/Pellaro").exists());
}

void TestWorkFolder::relativeXdgIsIgnored()
{
    QTemporaryDir tmp;
    // A relative value counts as unset, so the HOME default is used.
    qputenv("XDG_DATA_HOME", "relative/path");
    qputenv("HOME", QFile::encodeName(tmp.path()));
    QCOMPARE(ResolveWorkFolder(), tmp.path() + "/.local/share/Marbeck/Pellaro/");
}

void TestWorkFolder::creationFailureThrows()
{
    // A plain file where the "Marbeck" folder should be.
    QTemporaryDir tmp;
    // A plain file at the first folder level makes creation fail. The message names the full
    // folder it tried to make, not the file in the way.
    QVERIFY(WriteTestFile(tmp.path() + "/Marbeck", "not a folder"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.path()));
    try {
        ResolveWorkFolder();
        QFAIL("no exception");
    } catch (const WorkFolderError& e) {
        QCOMPARE(QString::fromLocal8Bit(e.what()),
                 QStringLiteral("Cannot create settings directory ") + tmp.path() + "/Marbeck/Pellaro");
    }
}

void TestWorkFolder::subfolders()
{
    QTemporaryDir tmp;
    const QString wf = tmp.path() + "/";
    // wf must end in a slash, because the *Of helpers join names by plain concatenation, as
    // SettingsFileOf's expected value shows. The test creates the subfolders directly, without
    // resolving.
    EnsureSubfolders(wf);
    QVERIFY(QDir(CurrentFolderOf(wf)).exists());
    QVERIFY(QDir(GetFolderOf(wf)).exists());
    QVERIFY(WriteTestFile(CurrentFolderOf(wf) + "keep", "x"));
    EnsureSubfolders(wf); // existing folders and their files stay
    QCOMPARE(FilesIn(CurrentFolderOf(wf)), QStringList{"keep"});
    QCOMPARE(SettingsFileOf(wf), wf + "pellaro.ini");
}

void TestWorkFolder::settingsDefaults()
{
    QTemporaryDir tmp;
    // A missing file gives the defaults. PlacementHonoured rejects the -1 placement values, the
    // address is empty, the port is 21 and the sort column is 0.
    const Settings s = ReadSettings(tmp.path() + "/missing.ini");
    QCOMPARE(s.PosX, -1);
    QCOMPARE(s.PosY, -1);
    QCOMPARE(s.Width, -1);
    QCOMPARE(s.Height, -1);
    QCOMPARE(s.Address, QByteArray());
    QCOMPARE(s.Port, 21);
    QCOMPARE(s.SortColumn, 0);
}

void TestWorkFolder::settingsRoundTripKeepsOtherLines()
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/pellaro.ini";
    // The file holds a foreign section and a lower-case position section with a lower-case key.
    QVERIFY(WriteTestFile(path, "[Other]\nmine=kept\n[position]\nposx=1\n"));
    Settings s;
    s.PosX = 10;
    s.PosY = 20;
    s.Width = 600;
    s.Height = 500;
    s.Address = "192.168.1.50";
    s.Port = 2121;
    s.SortColumn = 1;
    QString error;
    QVERIFY2(WriteSettings(path, s, &error), qPrintable(error));
    const Settings r = ReadSettings(path);
    QCOMPARE(r.PosX, 10);
    QCOMPARE(r.PosY, 20);
    QCOMPARE(r.Width, 600);
    QCOMPARE(r.Height, 500);
    QCOMPARE(r.Address, QByteArray("192.168.1.50"));
    QCOMPARE(r.Port, 2121);
    QCOMPARE(r.SortColumn, 1);
    const QByteArray text = ReadTestFile(path);
    // The foreign section comes through untouched. The existing section keeps its header as
    // written, while its key is replaced by the written form PosX=10, so keys and sections match
    // without regard to case. The other sections are added.
    QVERIFY(text.startsWith("[Other]\nmine=kept\n[position]\nPosX=10\n"));
    for (const char* key : {"PosY=20", "Width=600", "Height=500", "[Sonvault]", "Address=192.168.1.50", "Port=2121",
                            "[Visual]", "SortColumn=1"})
        QVERIFY2(text.contains(key), key);
}

void TestWorkFolder::settingsUnreadableValues()
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/pellaro.ini";
    // Each value is unreadable in its own way: a word, a leading sign character, hex notation and
    // an empty value.
    QVERIFY(WriteTestFile(path, "[Position]\nPosX=left\nWidth=$200\n[Sonvault]\nPort=0x15\n[Visual]\nSortColumn=\n"));
    const Settings s = ReadSettings(path);
    QCOMPARE(s.PosX, -1);
    // An unreadable width falls back to 512, not to the -1 a missing file gives, so the fallback
    // for a bad value differs from the default when the value is missing.
    QCOMPARE(s.Width, 512);
    QCOMPARE(s.Port, 21);
    QCOMPARE(s.SortColumn, 0);
}

void TestWorkFolder::placement_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("honoured");
    QTest::newRow("defaults") << -1 << -1 << -1 << -1 << false;
    // Placement is honoured only when x and y are at least 0, the width is above 290 and the
    // height is above 300. The smallest honoured row sits one above each limit.
    QTest::newRow("width 290") << 0 << 0 << 290 << 400 << false;
    QTest::newRow("height 300") << 0 << 0 << 400 << 300 << false;
    QTest::newRow("negative x") << -1 << 0 << 400 << 400 << false;
    QTest::newRow("negative y") << 0 << -5 << 400 << 400 << false;
    QTest::newRow("smallest honoured") << 0 << 0 << 291 << 301 << true;
    QTest::newRow("usual") << 100 << 80 << 555 << 500 << true;
}

void TestWorkFolder::placement()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, honoured);
    QCOMPARE(PlacementHonoured(x, y, w, h), honoured);
}

void TestWorkFolder::addressArgument_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("address");
    // -x is not an address argument, so the stored value is used. It is not upper-cased; only an
    // argument's value is.
    QTest::newRow("none: stored") << QStringList{"-x"} << QByteArray("rec.local") << QByteArray("rec.local");
    QTest::newRow("argument wins, upper-cased")
        << QStringList{"address=rec1.lan"} << QByteArray("stored") << QByteArray("REC1.LAN");
    // The ADDRESS= prefix matches in any case. Upper-casing leaves digits and dots as they are.
    QTest::newRow("mixed case prefix") << QStringList{"AdDrEsS=10.0.0.1"} << QByteArray() << QByteArray("10.0.0.1");
    QTest::newRow("last one wins") << QStringList{"ADDRESS=a", "ADDRESS=b"} << QByteArray() << QByteArray("B");
    // An empty value counts as no argument at all.
    QTest::newRow("empty argument keeps stored") << QStringList{"ADDRESS="} << QByteArray("s") << QByteArray("s");
    // The argument must start with the prefix; the same text further inside it does not count.
    QTest::newRow("not a prefix") << QStringList{"XADDRESS=a"} << QByteArray("s") << QByteArray("s");
    // The copier restarts the program with "-u"; it is ignored and does not hide an address.
    QTest::newRow("-u from the copier ignored")
        << QStringList{"-u", "ADDRESS=rec2.lan"} << QByteArray("s") << QByteArray("REC2.LAN");
}

void TestWorkFolder::addressArgument()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, address);
    // AddressFromArguments extracts the value, and CombineAddress prefers it over the stored one
    // unless it is empty.
    QCOMPARE(CombineAddress(AddressFromArguments(args), stored), address);
}

void TestWorkFolder::foldersArePrivate()
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data"));
    const QString work = ResolveWorkFolder();
    EnsureSubfolders(work);
    // The first folder level under the data base must already be private. The data base itself is
    // not checked.
    QCOMPARE(Mode(dir.path() + "/data/Marbeck"), 0700u);
    for (const QString& folder : QStringList{work, work + "get", work + "current"})
        QCOMPARE(Mode(folder), 0700u);
    // Default Settings are enough here, because only the file's mode is tested. The error argument
    // is optional.
    QVERIFY(WriteSettings(SettingsFileOf(work), Settings{}));
    QCOMPARE(Mode(SettingsFileOf(work)), 0600u);
}

void TestWorkFolder::tightenExistingFolder()
{
    // A work folder made by an older version, readable by everyone.
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.current() + "USR.ANNA", "secret\r\n1\r\n"));
    QVERIFY(WriteTestFile(wf.path() + "pellaro.ini", "[Sonvault]\r\n"));
    QVERIFY(WriteTestFile(wf.path() + "outside", "x"));
    // A symbolic link inside current points at a plain file of the work folder.
    QVERIFY(QFile::link(wf.path() + "outside", wf.current() + "link"));
    for (const QString& f : QStringList{wf.path(), wf.current(), wf.get()})
        QVERIFY(::chmod(QFile::encodeName(f).constData(), 0755) == 0);
    for (const QString& f : QStringList{wf.current() + "USR.ANNA", wf.path() + "pellaro.ini", wf.path() + "outside"})
        QVERIFY(::chmod(QFile::encodeName(f).constData(), 0644) == 0);

    const QStringList changed = TightenWorkFolder(wf.path());
    // Six changes: the three folders and the three files. The link itself adds no entry.
    QCOMPARE(changed.size(), 6);
    for (const QString& f : QStringList{wf.path(), wf.current(), wf.get()})
        QCOMPARE(Mode(f), 0700u);
    QCOMPARE(Mode(wf.current() + "USR.ANNA"), 0600u);
    QCOMPARE(Mode(wf.path() + "pellaro.ini"), 0600u);
    QCOMPARE(Mode(wf.path() + "outside"), 0600u); // a file of the work folder itself
    // Private already: nothing to do.
    QCOMPARE(TightenWorkFolder(wf.path()), QStringList{});
}

void TestWorkFolder::lockNestsInOneProcess()
{
    TempWorkFolder wf;
    QString error;
    {
        WorkFolderLock outer(wf.path());
        QVERIFY(outer.Acquire(&error));
        QCOMPARE(Mode(wf.path() + "pellaro.lock"), 0600u);
        {
            WorkFolderLock inner(wf.path());
            // A timeout of 0 must still succeed, because this process already holds the lock;
            // nesting never waits on itself.
            QVERIFY(inner.Acquire(&error, 0));
        }
        QVERIFY(QFile::exists(wf.path() + "pellaro.lock")); // the outer one still holds it
    }
    // The lock file is removed only when the last holder in the process goes, not when the inner
    // one does.
    QVERIFY(!QFile::exists(wf.path() + "pellaro.lock"));
}

void TestWorkFolder::lockKeepsOtherProcessOut()
{
    // Another process holds the lock the way a Pellaro program does (flock on the file, its
    // pid, program and host in it): this process waits, then refuses, naming it.
    TempWorkFolder wf;
    QProcess holder;
    // The holder runs as a separate QProcess and writes its details into the lock file.
    QVERIFY(HoldWorkFolderLock(holder, wf.path()));
    WorkFolderLock mine(wf.path());
    QString error;
    QElapsedTimer waited;
    waited.start();
    // Acquire keeps retrying for up to the 600 ms timeout before failing. The elapsed check shows
    // that it really waited and did not give up at once.
    QVERIFY(!mine.Acquire(&error, 600));
    QVERIFY(waited.elapsed() >= 500);
    // The message is built from the lock file's contents: the holder's program and its process
    // number.
    QVERIFY2(error.contains(QStringLiteral("is in use by another Pellaro program (python")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("process %1)").arg(holder.processId())), qPrintable(error));
    // Killing the holder releases its flock, so the same WorkFolderLock object can then take the
    // lock.
    holder.kill();
    holder.waitForFinished();
    // The holder ended: its lock is stale and taken over.
    QVERIFY2(mine.Acquire(&error, 2000), qPrintable(error));
}

QTEST_APPLESS_MAIN(TestWorkFolder)
#include "tst_workfolder.moc"
