/*
 * Exercises LoadSnapshot, SaveSnapshot, ClearFolderExceptKept, ClearFolder and CopyFolder against
 * throwaway folders from TempWorkFolder, checking both the ConfigSnapshot fields they fill and the
 * exact bytes they leave on disk. Load tests write fixed files such as osreply.txt, CFG.USR,
 * BLACK.TXT, USR.* and MESS340.* first, then load into a snapshot whose fields were pre-set to
 * stale values, so a reset or a kept value shows. Save tests check the reverse path and often load
 * the result back to prove a round trip. Failure tests inject a fault (a folder in a file's place,
 * a file-size limit, an overlong name, a full small file system), compare FolderContents before
 * and after, and match the error text ScriptedMessageService collected.
 */
#include "ConfigSnapshot.h"
#include "FileLimits.h"
#include "NativeFs.h"
#include "ScriptedMessageService.h"
#include "StagedWrite.h"
#include "TestFolders.h"

#include <QtTest>

#include <sys/stat.h>

namespace {

// Whole-file bytes, so saved content is compared exactly, CR LF line ends included.
QByteArray Bytes(const QString& path)
{
    return ReadTestFile(path);
}

// Permission bits only: 07777 masks off the file-type bits. A failed stat gives 0xFFFF, which lies
// outside that mask and so can never equal an expected mode such as 0600.
unsigned Mode(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

// A local copy as the user has it: a number list, an account, a message and the recorder's settings.
void FillLocalCopy(const QString& folder)
{
    // QVERIFY inside a void helper only returns from the helper; the calling test goes on but is
    // already marked failed.
    QVERIFY(WriteTestFile(folder + "BLACK.TXT", "123\r\n456\r\n"));
    QVERIFY(WriteTestFile(folder + "USR.ZED", "zpw\r\n5\r\n"));
    QVERIFY(WriteTestFile(folder + "osreply.txt", "SV-300\r\n"));
    QVERIFY(WriteTestFile(folder + "MESS340.6", "message"));
    QVERIFY(WriteTestFile(folder + "CFG.USR", "a\rb\rc\r1\re\r0\r0\rh\r"));
}

} // namespace

// Each *_data slot defines rows that QtTest runs through the slot of the same name without the
// suffix, read with QFETCH.
class TestConfigSnapshot : public QObject
{
    Q_OBJECT

private slots:
    void loadEmptyFolder();
    void loadAccounts();
    void loadAccountLineCounts_data();
    void loadAccountLineCounts();
    void loadSkipsFoldersAndHidden();
    void loadMessageFiles_data();
    void loadMessageFiles();
    void loadNumbers();
    void loadReport_data();
    void loadReport();
    void loadListMode_data();
    void loadListMode();
    void loadFailureStopsAndKeepsAccounts();
    void loadByteExactNames();
    void saveWritesMirror();
    void saveSubstitutesReport();
    void saveEmptyReport();
    void saveCfgLineEnds_data();
    void saveCfgLineEnds();
    void saveRefusesUnsafeNames_data();
    void saveRefusesUnsafeNames();
    void saveAllOrNothing_data();
    void saveAllOrNothing();
    void saveOnFullDisk();
    void saveIxtaListModeRoundTrip_data();
    void saveIxtaListModeRoundTrip();
    void saveFilesArePrivate();
    void unlistableFolderIsAReadError();
    void clearFolderExceptKept();
    void copyFolder();
    void copyFolderAllOrNothing();
    void copyFolderOnFullDisk();
};

void TestConfigSnapshot::loadEmptyFolder()
{
    TempWorkFolder wf;
    ScriptedMessageService msg;
    ConfigSnapshot s;
    // Every field starts at a non-default value so that the load visibly resets each one.
    s.Accounts.append({"OLD", "p", "1"});
    s.Numbers.append("999");
    s.ListMode = 2;
    s.RecorderType = 0;
    s.DeviceReport = "IXTA";
    s.Modified = true;
    // An empty folder is a successful load that posts no message.
    QVERIFY(LoadSnapshot(s, wf.current(), msg));
    QVERIFY(s.DeviceReport.isEmpty());
    // With no report RecorderType is 1, the same value loadReport expects for any report without
    // IXTA or UMBA.
    QCOMPARE(s.RecorderType, 1);
    QVERIFY(s.Accounts.isEmpty());
    QVERIFY(!s.MessagePresent);
    QVERIFY(s.MessageFile.isEmpty());
    QCOMPARE(s.ListMode, 0);
    QVERIFY(s.Numbers.isEmpty());
    QVERIFY(s.Modified); // loading never touches the flag
    QVERIFY(msg.entries.isEmpty());
}

void TestConfigSnapshot::loadAccounts()
{
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.current() + "USR.JOHN", "secret\r\n3\r\n"));
    // The USR. prefix matches in any letter case, and LF-only ends and a missing final line end
    // are accepted.
    QVERIFY(WriteTestFile(wf.current() + "usr.anna", "pw\n5551234"));
    // The name is everything after the first dot, so USR.a.b gives "a.b"; bare CR ends split lines
    // as well.
    QVERIFY(WriteTestFile(wf.current() + "USR.a.b", "x\ry\r"));
    QVERIFY(WriteTestFile(wf.current() + "Usr.Mixed", "m\r\n7\r\n"));
    // USRX.NOT and a bare USR lack the "USR." prefix and must not become accounts.
    QVERIFY(WriteTestFile(wf.current() + "USRX.NOT", "n\r\n1\r\n"));
    QVERIFY(WriteTestFile(wf.current() + "USR", "n\r\n1\r\n"));
    ScriptedMessageService msg;
    ConfigSnapshot s;
    QVERIFY(LoadSnapshot(s, wf.current(), msg));
    // Enumeration order is bytewise by file name.
    QList<tFTPInfo> expected{
        {"JOHN", "secret", "3"}, {"a.b", "x", "y"}, {"Mixed", "m", "7"}, {"anna", "pw", "5551234"}};
    // The order follows the whole file name, not the account name: USR.* comes before Usr.*
    // because 'S' (0x53) is below 's' (0x73), and usr.anna comes last because its first byte 'u'
    // is the highest.
    QCOMPARE(s.Accounts, expected);
}

void TestConfigSnapshot::loadAccountLineCounts_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("number");
    QTest::newRow("empty file") << QByteArray() << QByteArray() << QByteArray();
    // Only the first two lines count, password then number; one line alone leaves both fields
    // empty.
    QTest::newRow("one line is not used") << QByteArray("onlypw\r\n") << QByteArray() << QByteArray();
    QTest::newRow("two lines") << QByteArray("pw\r\n8\r\n") << QByteArray("pw") << QByteArray("8");
    QTest::newRow("five lines use two") << QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\n") << QByteArray("a")
                                        << QByteArray("b");
    // An empty first line still counts as the password line, so "4" becomes the number.
    QTest::newRow("empty password line") << QByteArray("\r\n4\r\n") << QByteArray() << QByteArray("4");
}

void TestConfigSnapshot::loadAccountLineCounts()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, number);
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.current() + "USR.X", content));
    ScriptedMessageService msg;
    ConfigSnapshot s;
    QVERIFY(LoadSnapshot(s, wf.current(), msg));
    // Every row, the empty file included, still yields exactly one account named after the suffix.
    QCOMPARE(s.Accounts.size(), 1);
    QCOMPARE(s.Accounts[0].Name, QByteArray("X"));
    QCOMPARE(s.Accounts[0].Password, password);
    QCOMPARE(s.Accounts[0].Number, number);
}

void TestConfigSnapshot::loadSkipsFoldersAndHidden()
{
    TempWorkFolder wf;
    // Folders and dot-files are skipped even when their names fit the USR. pattern.
    QVERIFY(QDir(wf.current()).mkdir("USR.DIR"));
    QVERIFY(WriteTestFile(wf.current() + ".USR.hidden", "a\r\nb\r\n"));
    QVERIFY(WriteTestFile(wf.current() + "USR.OK", "a\r\nb\r\n"));
    ScriptedMessageService msg;
    ConfigSnapshot s;
    QVERIFY(LoadSnapshot(s, wf.current(), msg));
    QCOMPARE(s.Accounts, (QList<tFTPInfo>{{"OK", "a", "b"}}));
}

void TestConfigSnapshot::loadMessageFiles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("messageFile");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("seconds");
    // MessageSeconds becomes -1 whenever a message file is found; the pre-set 12 survives only
    // when none is.
    QTest::newRow("none keeps seconds") << QStringList{} << QString() << false << 12;
    QTest::newRow("short") << QStringList{"MESS340.6"} << QStringLiteral("MESS340.6") << true << -1;
    QTest::newRow("long") << QStringList{"MESS340.WAV"} << QStringLiteral("MESS340.WAV") << true << -1;
    // When both names exist, the .WAV one is chosen.
    QTest::newRow("both: long wins") << QStringList{"MESS340.6", "MESS340.WAV"} << QStringLiteral("MESS340.WAV") << true
                                     << -1;
    // The message name is matched case-sensitively, unlike the USR. prefix.
    QTest::newRow("lower case is not the message") << QStringList{"mess340.6"} << QString() << false << 12;
}

void TestConfigSnapshot::loadMessageFiles()
{
    QFETCH(QStringList, files);
    QFETCH(QString, messageFile);
    QFETCH(bool, present);
    QFETCH(int, seconds);
    TempWorkFolder wf;
    for (const QString& f : files)
        QVERIFY(WriteTestFile(wf.current() + f, "RIFF"));
    ScriptedMessageService msg;
    ConfigSnapshot s;
    // Stale values are set so the test shows a load with no message file clearing MessageFile and
    // MessagePresent while keeping MessageSeconds.
    s.MessageSeconds = 12;
    s.MessageFile = QStringLiteral("stale");
    s.MessagePresent = true;
    QVERIFY(LoadSnapshot(s, wf.current(), msg));
    QCOMPARE(s.MessageFile, messageFile);
    QCOMPARE(s.MessagePresent, present);
    QCOMPARE(s.MessageSeconds, seconds);
}

void TestConfigSnapshot::loadNumbers()
{
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.current() + "BLACK.TXT", "123\r\n\r\n  \r\n123\r\n"));
    ScriptedMessageService msg;
    ConfigSnapshot s;
    s.Numbers = {"old"};
    QVERIFY(LoadSnapshot(s, wf.current(), msg));
    // Empty lines are dropped, but a line of spaces and a repeated number are kept in file order,
    // and the old list is replaced rather than extended.
    QCOMPARE(s.Numbers, (QList<QByteArray>{"123", "  ", "123"}));
}

void TestConfigSnapshot::loadReport_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("type");
    // The report is the first line without its line end. RecorderType is 0 when that line holds
    // IXTA anywhere, case-sensitively, or for the UMBA-4 report, and 1 otherwise.
    QTest::newRow("IXTA anywhere") << QByteArray("model xIXTAx 8 lines\r\nsecond\r\n")
                                   << QByteArray("model xIXTAx 8 lines") << 0;
    QTest::newRow("UMBA") << QByteArray("UMBA-4\n") << QByteArray("UMBA-4") << 0;
    QTest::newRow("lower case ixta") << QByteArray("ixta\r\n") << QByteArray("ixta") << 1;
    QTest::newRow("other device") << QByteArray("SV-300 ISE1") << QByteArray("SV-300 ISE1") << 1;
    QTest::newRow("empty file") << QByteArray() << QByteArray() << 1;
    // A lone line end gives an empty report, the same as an empty file.
    QTest::newRow("one empty line") << QByteArray("\r\n") << QByteArray() << 1;
}

void TestConfigSnapshot::loadReport()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, report);
    QFETCH(int, type);
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.current() + "osreply.txt", content));
    ScriptedMessageService msg;
    ConfigSnapshot s;
    QVERIFY(LoadSnapshot(s, wf.current(), msg));
    QCOMPARE(s.DeviceReport, report);
    QCOMPARE(int(s.RecorderType), type);
}

void TestConfigSnapshot::loadListMode_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QByteArray>("cfg");
    QTest::addColumn<int>("mode");
    QTest::newRow("other: line 4") << QByteArray("SV") << QByteArray("a\rb\rc\r2\re\r1\r1\rh\r") << 2;
    QTest::newRow("ixta: lines 6 and 7") << QByteArray("IXTA") << QByteArray("a\rb\rc\r0\re\r1\r1\rh\r") << 2;
    QTest::newRow("undeterminable gives 0") << QByteArray("SV") << QByteArray("a\rb\rc\rX\re\r1\r1\rh\r") << 0;
    QTest::newRow("too short gives 0") << QByteArray("SV") << QByteArray("a\rb\rc\r2\r") << 0;
    QTest::newRow("LF CR line ends") << QByteArray("SV") << QByteArray("a\n\rb\n\rc\n\r1\n\re\n\rf\n\rg\n\rh") << 1;
}

void TestConfigSnapshot::loadListMode()
{
    QFETCH(QByteArray, report);
    QFETCH(QByteArray, cfg);
    QFETCH(int, mode);
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.current() + "osreply.txt", report + "\r\n"));
    QVERIFY(WriteTestFile(wf.current() + "CFG.USR", cfg));
    ScriptedMessageService msg;
    ConfigSnapshot s;
    // Starts at 1 so that a 0 result shows the load wrote the field.
    s.ListMode = 1;
    QVERIFY(LoadSnapshot(s, wf.current(), msg));
    QCOMPARE(s.ListMode, mode);
}

void TestConfigSnapshot::loadFailureStopsAndKeepsAccounts()
{
    // A directory named like a fixed file exists but cannot be read: the reading stops there,
    // the error names the path, and the accounts of the previous snapshot stay.
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.current() + "osreply.txt", "IXTA\r\n"));
    QVERIFY(WriteTestFile(wf.current() + "USR.NEW", "p\r\n1\r\n"));
    QVERIFY(WriteTestFile(wf.current() + "MESS340.6", "x"));
    QVERIFY(QDir(wf.current()).mkdir("CFG.USR"));
    ScriptedMessageService msg;
    ConfigSnapshot s;
    s.Accounts = {{"OLD", "p", "2"}};
    s.Numbers = {"555"};
    // The load returns false and posts exactly one Error entry, whose text ends with the system's
    // reason.
    QVERIFY(!LoadSnapshot(s, wf.current(), msg));
    QCOMPARE(msg.entries.size(), 1);
    QCOMPARE(msg.entries[0].kind, ScriptedMessageService::Entry::Error);
    QCOMPARE(msg.entries[0].text, QStringLiteral("Cannot open file \"%1CFG.USR\". Is a directory").arg(wf.current()));
    QCOMPARE(s.DeviceReport, QByteArray("IXTA")); // earlier steps stay changed
    QCOMPARE(s.RecorderType, 0);
    QVERIFY(s.MessagePresent);
    // USR.NEW is not taken in: the accounts stay the previous snapshot's list.
    QCOMPARE(s.Accounts, (QList<tFTPInfo>{{"OLD", "p", "2"}}));
    QCOMPARE(s.Numbers, QList<QByteArray>{"555"}); // not reached
}

void TestConfigSnapshot::loadByteExactNames()
{
    // 8-bit names travel between file names and the snapshot byte for byte.
    TempWorkFolder wf;
    ConfigSnapshot s;
    s.RecorderType = 1;
    // Bytes such as \xe9 and \xd4 standing alone are not valid UTF-8, so any decode-and-re-encode
    // step on the way would show up as a mismatch.
    s.Accounts = {{"J\xe9R\xd4ME", "p\xe4ss", "+49 (0) 5"}};
    s.Numbers = {"\xff\x80"};
    ScriptedMessageService msg;
    QVERIFY(SaveSnapshot(s, wf.current(), msg));
    // The file name holds the name's bytes, not a re-encoding of them.
    QVERIFY(NativeFs::Exists(NativeFs::Join(wf.current(), "USR.J\xe9R\xd4ME")));
    // Only the three files the save wrote are listed; no CFG.USR is created where none existed.
    QCOMPARE(NativeFs::PlainFiles(wf.current(), true),
             (QList<QByteArray>{"BLACK.TXT", "USR.J\xe9R\xd4ME", "osreply.txt"}));
    ConfigSnapshot back;
    QVERIFY(LoadSnapshot(back, wf.current(), msg));
    QCOMPARE(back.Accounts, s.Accounts);
    QCOMPARE(back.Numbers, s.Numbers);
    QVERIFY(msg.entries.isEmpty());
}

void TestConfigSnapshot::saveWritesMirror()
{
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.current() + "USR.GONE", "p\r\n1\r\n"));
    QVERIFY(WriteTestFile(wf.current() + "stray.bin", "x"));
    // Files the snapshot does not describe are deleted: USR.GONE, stray.bin and the lower-case
    // mess340.6. The exact-case MESS340.* files and the subfolder stay.
    QVERIFY(WriteTestFile(wf.current() + "mess340.6", "lower case is not kept"));
    QVERIFY(WriteTestFile(wf.current() + "MESS340.6", "short"));
    QVERIFY(WriteTestFile(wf.current() + "MESS340.WAV", "long"));
    QVERIFY(QDir(wf.current()).mkdir("sub"));

    ConfigSnapshot s;
    s.DeviceReport = "SV-300 ISE1";
    s.RecorderType = 1;
    s.Accounts = {{"ANNA", "pw1", "5551234"}, {"BOB", "", ""}};
    // A line of two spaces is written as its own line and loads back, unlike an empty line.
    s.Numbers = {"123", "  ", "456"};
    s.Modified = true;
    ScriptedMessageService msg;
    QVERIFY(SaveSnapshot(s, wf.current(), msg));
    QVERIFY(msg.entries.isEmpty());
    QCOMPARE(FilesIn(wf.current()),
             (QStringList{"BLACK.TXT", "MESS340.6", "MESS340.WAV", "USR.ANNA", "USR.BOB", "osreply.txt"}));
    QVERIFY(QDir(wf.current() + "sub").exists());
    QCOMPARE(Bytes(wf.current() + "osreply.txt"), QByteArray("SV-300 ISE1\r\n"));
    QCOMPARE(Bytes(wf.current() + "USR.ANNA"), QByteArray("pw1\r\n5551234\r\n"));
    // An account with empty password and number still gets both CR LF line ends.
    QCOMPARE(Bytes(wf.current() + "USR.BOB"), QByteArray("\r\n\r\n"));
    QCOMPARE(Bytes(wf.current() + "BLACK.TXT"), QByteArray("123\r\n  \r\n456\r\n"));
    QCOMPARE(Bytes(wf.current() + "MESS340.6"), QByteArray("short"));

    // Read back: the same snapshot.
    ConfigSnapshot back;
    QVERIFY(LoadSnapshot(back, wf.current(), msg));
    QCOMPARE(back.Accounts, s.Accounts);
    QCOMPARE(back.Numbers, s.Numbers);
    QCOMPARE(back.DeviceReport, s.DeviceReport);

    // Empty number list: an empty file.
    s.Numbers.clear();
    QVERIFY(SaveSnapshot(s, wf.current(), msg));
    // An empty number list still leaves BLACK.TXT, as an empty file, not a deleted one.
    QCOMPARE(Bytes(wf.current() + "BLACK.TXT"), QByteArray());
}

void TestConfigSnapshot::saveSubstitutesReport()
{
    TempWorkFolder wf;
    ScriptedMessageService msg;
    ConfigSnapshot s;
    s.DeviceReport = "IXTA-8 v2";
    s.RecorderType = 1; // chosen by the user against the report
    // The report written follows RecorderType, not DeviceReport. Type 1 against an IXTA report
    // writes Unknown, so a reload does not flip the type back to 0.
    QVERIFY(SaveSnapshot(s, wf.current(), msg));
    QCOMPARE(Bytes(wf.current() + "osreply.txt"), QByteArray("Unknown\r\n"));
    ConfigSnapshot back;
    QVERIFY(LoadSnapshot(back, wf.current(), msg));
    QCOMPARE(back.RecorderType, 1);
    QCOMPARE(back.DeviceReport, QByteArray("Unknown"));

    s.DeviceReport = "SV-300";
    s.RecorderType = 0;
    QVERIFY(SaveSnapshot(s, wf.current(), msg));
    // Type 0 against a non-IXTA report writes IXTA for the same reason.
    QCOMPARE(Bytes(wf.current() + "osreply.txt"), QByteArray("IXTA\r\n"));
}

void TestConfigSnapshot::saveEmptyReport()
{
    TempWorkFolder wf;
    ScriptedMessageService msg;
    ConfigSnapshot s;
    s.RecorderType = 1;
    QVERIFY(SaveSnapshot(s, wf.current(), msg));
    // With no conflict, the empty report is written as a lone CR LF, which loads back empty.
    QCOMPARE(Bytes(wf.current() + "osreply.txt"), QByteArray("\r\n"));
    ConfigSnapshot back;
    back.DeviceReport = "x";
    QVERIFY(LoadSnapshot(back, wf.current(), msg));
    QVERIFY(back.DeviceReport.isEmpty());
}

void TestConfigSnapshot::saveCfgLineEnds_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("three lines: CR only") << QByteArray("a\r\nb\r\nc\r\n") << 1 << QByteArray("a\rb\rc\r");
    QTest::newRow("ten lines: line 4 set")
        << QByteArray("1\n2\n3\n0\n5\n6\n7\n8\n9\n10\n") << 1 << QByteArray("1\r2\r3\r2\r5\r6\r7\r8\r9\r10\r");
    QTest::newRow("ixta: line 4, 6 and 7")
        << QByteArray("1\r2\r3\r0\r5\r0\r0\r8\r") << 0 << QByteArray("1\r2\r3\r2\r5\r1\r1\r8\r");
    // The last line, which had no line end, is replaced by the mode and gains a CR.
    QTest::newRow("four lines") << QByteArray("1\r2\r3\r4") << 1 << QByteArray("1\r2\r3\r2\r");
}

void TestConfigSnapshot::saveCfgLineEnds()
{
    QFETCH(QByteArray, before);
    QFETCH(int, type);
    QFETCH(QByteArray, after);
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.current() + "CFG.USR", before));
    ScriptedMessageService msg;
    ConfigSnapshot s;
    s.RecorderType = static_cast<std::uint8_t>(type);
    s.ListMode = 2;
    QVERIFY(SaveSnapshot(s, wf.current(), msg));
    QCOMPARE(Bytes(wf.current() + "CFG.USR"), after);

    // No CFG.USR: none is created.
    TempWorkFolder other;
    QVERIFY(SaveSnapshot(s, other.current(), msg));
    QVERIFY(!QFile::exists(other.current() + "CFG.USR"));
}

void TestConfigSnapshot::saveRefusesUnsafeNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("slash") << QByteArray("../../escape");
    QTest::newRow("plain slash") << QByteArray("a/b");
    QTest::newRow("backslash") << QByteArray("a\\b");
    QTest::newRow("control character") << QByteArray("a\nb");
    // The explicit length 3 keeps the NUL inside the array; a plain literal would end at it.
    QTest::newRow("NUL") << QByteArray("a\0b", 3);
}

void TestConfigSnapshot::saveRefusesUnsafeNames()
{
    QFETCH(QByteArray, name);
    TempWorkFolder wf;
    FillLocalCopy(wf.current());
    const auto before = FolderContents(wf.current());
    ScriptedMessageService msg;
    ConfigSnapshot s;
    s.RecorderType = 1;
    // The bad name sits between two valid ones; the folder comparison below shows that not even
    // FIRST was written.
    s.Accounts = {{"FIRST", "p", "1"}, {name, "p", "2"}, {"LAST", "p", "3"}};
    QVERIFY(!SaveSnapshot(s, wf.current(), msg));
    QCOMPARE(msg.entries.size(), 1);
    QVERIFY2(msg.entries[0].text.startsWith(QStringLiteral("Cannot create file \"") + wf.current() + "USR."),
             qPrintable(msg.entries[0].text));
    // Nothing of the local copy changed, nothing lands outside the folder.
    QCOMPARE(FolderContents(wf.current()), before);
    // wf.path() is the parent of current, so an empty listing there shows that no file escaped one
    // level up.
    QCOMPARE(FilesIn(wf.path()), QStringList{});
    // "../../escape" from current would land one level above wf.path(), checked here as path +
    // "../escape".
    QVERIFY(!QFile::exists(wf.path() + "../escape"));
}

void TestConfigSnapshot::saveAllOrNothing_data()
{
    // Each fault hits a file after others were already written: the folder must stay as it was.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("hardLinks"); // false: the old files are backed up by copying
    QTest::addColumn<QString>("message");
    QTest::newRow("folder in place of the second account")
        << "folder" << true << QStringLiteral("Cannot create file \"%1USR.B\". Is a directory");
    QTest::newRow("file-size limit at the third file")
        << "fsize" << true << QStringLiteral("Cannot write file \"%1USR.B\". File too large");
    // The name passes the file-name check and fails only when renamed into place, after
    // osreply.txt, USR.A and USR.B were: the renames done are undone.
    const QString tooLong = QStringLiteral("Cannot create file \"%1USR.") + QString(300, QLatin1Char('C')) +
                            QStringLiteral("\". File name too long");
    QTest::newRow("a name too long fails at the rename") << "long name" << true << tooLong;
    // Without hard links the old files are backed up as copies, and the undo must restore those
    // too.
    QTest::newRow("a name too long fails at the rename, no hard links") << "long name" << false << tooLong;
}

void TestConfigSnapshot::saveAllOrNothing()
{
    QFETCH(QString, fault);
    QFETCH(bool, hardLinks);
    QFETCH(QString, message);
    TempWorkFolder wf;
    FillLocalCopy(wf.current());
    QVERIFY(WriteTestFile(wf.current() + "USR.A", "old\r\n7\r\n")); // replaced by the save
    ConfigSnapshot s;
    s.DeviceReport = "SV-300";
    s.RecorderType = 1;
    // osreply.txt and USR.A are small; USR.B (the third file) crosses the size limit.
    s.Accounts = {{"A", "p", "1"}, {"B", QByteArray(8192, 'b'), "2"}, {"C", "p", "3"}};
    s.Numbers = {"999"};
    if (fault == "folder")
        QVERIFY(QDir(wf.current()).mkdir("USR.B"));
    if (fault == "long name")
        s.Accounts[2].Name = QByteArray(300, 'C');
    const auto before = FolderContents(wf.current());
    ScriptedMessageService msg;
    {
        // The unique_ptr sets the limit only for the fsize row and lifts it at the end of the
        // block, before the retry below.
        std::unique_ptr<ScopedFileSizeLimit> limit;
        if (fault == "fsize") {
            limit = std::make_unique<ScopedFileSizeLimit>(4096);
            QVERIFY(limit->IsSet());
        }
        // The test hook is reset right after the save and before any QVERIFY, because a failing
        // QVERIFY returns at once and would otherwise leave hard links off for later saves.
        StagedFolderWrite::HardLinksUnavailableForTest = !hardLinks;
        const bool saved = SaveSnapshot(s, wf.current(), msg);
        StagedFolderWrite::HardLinksUnavailableForTest = false;
        QVERIFY(!saved);
    }
    QCOMPARE(msg.Texts(), QStringList{message.arg(wf.current())});
    QCOMPARE(FolderContents(wf.current()), before); // no temporary file left, nothing replaced
    QCOMPARE(Bytes(wf.current() + "BLACK.TXT"), QByteArray("123\r\n456\r\n"));

    // Once the fault is gone the same save goes through, with the usual result.
    if (fault == "folder")
        QVERIFY(QDir(wf.current()).rmdir("USR.B"));
    if (fault == "long name")
        s.Accounts[2].Name = "C";
    // With the fault removed, the same snapshot saves, so the failed attempt left nothing in the
    // way.
    QVERIFY(SaveSnapshot(s, wf.current(), msg));
    // USR.ZED is deleted as not in the snapshot, while CFG.USR and MESS340.6 from the local copy
    // stay.
    QCOMPARE(FilesIn(wf.current()),
             (QStringList{"BLACK.TXT", "CFG.USR", "MESS340.6", "USR.A", "USR.B", "USR.C", "osreply.txt"}));
    QCOMPARE(Bytes(wf.current() + "BLACK.TXT"), QByteArray("999\r\n"));
    QCOMPARE(Bytes(wf.current() + "USR.A"), QByteArray("p\r\n1\r\n"));
}

void TestConfigSnapshot::saveOnFullDisk()
{
    // When no small file system can be mounted, the test is skipped, not failed.
    SmallFileSystem fs(256);
    if (!fs.IsMounted())
        QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + fs.Reason()));
    const QString current = fs.path() + "current/";
    QVERIFY(QDir().mkpath(current));
    FillLocalCopy(current);
    const auto before = FolderContents(current);
    ConfigSnapshot s;
    s.RecorderType = 1;
    // 40 accounts with 2000-byte passwords need over 80000 bytes, more than the 32 KiB FillLeaving
    // keeps free, so space runs out midway through the save.
    for (int i = 0; i < 40; ++i)
        s.Accounts.append({"U" + QByteArray::number(i), QByteArray(2000, 'p'), "1"});
    QVERIFY(fs.FillLeaving(32 * 1024));
    ScriptedMessageService msg;
    QVERIFY(!SaveSnapshot(s, current, msg));
    QCOMPARE(msg.entries.size(), 1);
    // The message ends with the system's out-of-space text.
    QVERIFY2(msg.entries[0].text.endsWith(QStringLiteral("No space left on device")), qPrintable(msg.entries[0].text));
    QCOMPARE(FolderContents(current), before);
}

void TestConfigSnapshot::saveIxtaListModeRoundTrip_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("written");
    // Line 4 always carries the mode; on an Ixta lines 6 and 7 too.
    QTest::newRow("ixta none") << QByteArray("IXTA") << 0 << QByteArray("a\rb\rc\r0\re\r0\r0\rh\ri\r");
    QTest::newRow("ixta black") << QByteArray("IXTA") << 1 << QByteArray("a\rb\rc\r1\re\r1\r0\rh\ri\r");
    QTest::newRow("ixta white") << QByteArray("IXTA") << 2 << QByteArray("a\rb\rc\r2\re\r1\r1\rh\ri\r");
    QTest::newRow("other white") << QByteArray("SV-300") << 2 << QByteArray("a\rb\rc\r2\re\r1\r0\rh\ri\r");
}

void TestConfigSnapshot::saveIxtaListModeRoundTrip()
{
    QFETCH(QByteArray, report);
    QFETCH(int, mode);
    QFETCH(QByteArray, written);
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.current() + "osreply.txt", report + "\r\n"));
    QVERIFY(WriteTestFile(wf.current() + "CFG.USR", "a\r\nb\r\nc\r\n9\r\ne\r\n1\r\n0\r\nh\r\ni\r\n"));
    ScriptedMessageService msg;
    ConfigSnapshot s;
    QVERIFY(LoadSnapshot(s, wf.current(), msg));
    s.ListMode = mode;
    QVERIFY(SaveSnapshot(s, wf.current(), msg));
    QCOMPARE(Bytes(wf.current() + "CFG.USR"), written);
    ConfigSnapshot back;
    QVERIFY(LoadSnapshot(back, wf.current(), msg));
    QCOMPARE(back.ListMode, mode);
}

void TestConfigSnapshot::saveFilesArePrivate()
{
    // The account files hold passwords: every file written is the owner's alone, also one
    // that existed with wider permissions.
    TempWorkFolder wf;
    FillLocalCopy(wf.current());
    // Group and other read bits are added, so the check shows the save narrows an existing file to
    // 0600 rather than only creating new files that way.
    QVERIFY(QFile::setPermissions(wf.current() + "CFG.USR", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                QFileDevice::ReadOther | QFileDevice::ReadGroup));
    ConfigSnapshot s;
    s.Accounts = {{"ANNA", "secret", "1"}};
    ScriptedMessageService msg;
    QVERIFY(SaveSnapshot(s, wf.current(), msg));
    for (const char* name : {"USR.ANNA", "BLACK.TXT", "osreply.txt", "CFG.USR"})
        QCOMPARE(Mode(wf.current() + name), 0600u);
    // CopyFolder must keep every copied file at 0600 as well.
    QVERIFY(CopyFolder(wf.current(), wf.get()));
    for (const QString& name : FilesIn(wf.get()))
        QCOMPARE(Mode(wf.get() + name), 0600u);
}

void TestConfigSnapshot::unlistableFolderIsAReadError()
{
    // "current" is a file: its listing fails, which is not an empty local copy.
    TempWorkFolder wf;
    QVERIFY(QDir(wf.current()).removeRecursively());
    // A plain file now stands where the folder was.
    QVERIFY(WriteTestFile(wf.path() + "current", "not a folder"));
    ScriptedMessageService msg;
    ConfigSnapshot s;
    s.Accounts = {{"KEEP", "p", "1"}};
    QVERIFY(!LoadSnapshot(s, wf.current(), msg));
    QCOMPARE(msg.Texts(), QStringList{QStringLiteral("Cannot open folder \"%1\". Not a directory").arg(wf.current())});
    QCOMPARE(s.Accounts.size(), 1);
    // ReadFailed marks the snapshot as incomplete, and the save below refuses it.
    QVERIFY(s.ReadFailed);
    // A snapshot that is not the whole local copy is never written over it.
    msg.Clear();
    QVERIFY(!SaveSnapshot(s, wf.current(), msg));
    QCOMPARE(msg.entries.size(), 1);
    QVERIFY(msg.entries[0].text.contains("could not be read completely"));
    // The file in the folder's place is left byte for byte as it was.
    QCOMPARE(Bytes(wf.path() + "current"), QByteArray("not a folder"));

    // A folder that does not exist holds nothing: not an error.
    ConfigSnapshot fresh;
    // A missing folder counts as an empty local copy, so ReadFailed stays false; a path that
    // exists but is not a folder does not.
    QVERIFY(LoadSnapshot(fresh, wf.path() + "missing/", msg));
    QVERIFY(!fresh.ReadFailed);
}

void TestConfigSnapshot::clearFolderExceptKept()
{
    TempWorkFolder wf;
    for (const char* f :
         {"MESS340.6", "MESS340.WAV", "CFG.USR", "mess340.6", "cfg.usr", "USR.X", ".hidden", "a.b.c", "noext"})
        QVERIFY(WriteTestFile(wf.current() + QLatin1String(f), "x"));
    QVERIFY(QDir(wf.current()).mkdir("keepdir"));
    // Only CFG.USR, MESS340.6 and MESS340.WAV in exact case survive; lower-case twins, dot-files
    // and other names go, and subfolders stay.
    ClearFolderExceptKept(wf.current());
    QCOMPARE(FilesIn(wf.current()), (QStringList{"CFG.USR", "MESS340.6", "MESS340.WAV"}));
    QVERIFY(QDir(wf.current() + "keepdir").exists());
    // ClearFolder removes the kept files too, but still leaves subfolders.
    ClearFolder(wf.current());
    QCOMPARE(FilesIn(wf.current()), QStringList{});
    QVERIFY(QDir(wf.current() + "keepdir").exists());
}

void TestConfigSnapshot::copyFolder()
{
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.get() + "BLACK.TXT", "1\r\n"));
    QVERIFY(WriteTestFile(wf.current() + "MESS340.6", "old message"));
    QVERIFY(WriteTestFile(wf.current() + "CFG.USR", "old cfg"));
    QVERIFY(WriteTestFile(wf.current() + "BLACK.TXT", "old numbers"));
    // The target becomes a mirror of the source: files only in the target, such as CFG.USR and
    // MESS340.6, are removed.
    QVERIFY(CopyFolder(wf.get(), wf.current()));
    QCOMPARE(FilesIn(wf.current()), QStringList{"BLACK.TXT"});
    QCOMPARE(Bytes(wf.current() + "BLACK.TXT"), QByteArray("1\r\n"));
    QCOMPARE(FilesIn(wf.get()), QStringList{"BLACK.TXT"}); // source unchanged
}

void TestConfigSnapshot::copyFolderAllOrNothing()
{
    // A folder in the target where a file should land: nothing of the target changes.
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.get() + "A.TXT", "a"));
    QVERIFY(WriteTestFile(wf.get() + "B.TXT", "b"));
    FillLocalCopy(wf.current());
    QVERIFY(QDir(wf.current()).mkdir("B.TXT"));
    const auto before = FolderContents(wf.current());
    QString error;
    // CopyFolder reports its failure through the optional error string, not a message service.
    QVERIFY(!CopyFolder(wf.get(), wf.current(), &error));
    QCOMPARE(error, QStringLiteral("Cannot create file \"%1B.TXT\". Is a directory").arg(wf.current()));
    QCOMPARE(FolderContents(wf.current()), before);
    QCOMPARE(FilesIn(wf.get()), (QStringList{"A.TXT", "B.TXT"}));
}

void TestConfigSnapshot::copyFolderOnFullDisk()
{
    SmallFileSystem fs(512);
    if (!fs.IsMounted())
        QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + fs.Reason()));
    const QString get = fs.path() + "get/";
    const QString current = fs.path() + "current/";
    QVERIFY(QDir().mkpath(get));
    QVERIFY(QDir().mkpath(current));
    FillLocalCopy(current);
    for (int i = 0; i < 6; ++i)
        QVERIFY(WriteTestFile(get + "USR.U" + QString::number(i), "pw\r\n1\r\n"));
    // The 96 KiB message alone exceeds the 64 KiB left free, so the copy must run out of space.
    QVERIFY(WriteTestFile(get + "MESS340.WAV", QByteArray(96 * 1024, 'm')));
    const auto before = FolderContents(current);
    const auto download = FolderContents(get);
    QVERIFY(fs.FillLeaving(64 * 1024));
    QString error;
    QVERIFY(!CopyFolder(get, current, &error));
    QVERIFY2(error.endsWith(QStringLiteral("No space left on device")), qPrintable(error));
    QCOMPARE(FolderContents(current), before);
    // The source folder must be unchanged as well.
    QCOMPARE(FolderContents(get), download);
}

// No application object is created, since these tests touch only files.
QTEST_APPLESS_MAIN(TestConfigSnapshot)
#include "tst_configsnapshot.moc"
