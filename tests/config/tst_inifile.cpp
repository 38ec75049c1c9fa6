/*
 * Tests IniFile's reading and writing of INI text. Lookups ignore letter case in section and key
 * names, including Latin-1 letters, and the first of duplicate sections or keys wins. Integers
 * accept a sign with decimal, $ or 0x hex digits within 32 bits, and string values are trimmed,
 * unquoted and cut at 2047 bytes. Read tests load text through SetContent; write tests use a real
 * file and compare its bytes, showing that a write changes only the one line it must and keeps
 * every other line and its line end.
 */
#include "IniFile.h"
#include "TestFolders.h"

#include <QtTest>

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void caseInsensitiveLookup();
    void integers_data();
    void integers();
    void longValuesAreCut();
    void quotesAndSpaces();
    void writeKeepsOtherLines_data();
    void writeKeepsOtherLines();
    void writeToMissingFileCreatesIt();
    void writeFailureIsReported();
    void sectionsAndKeysInOrder();
    void firstOccurrenceWins();
    void readsAfterWritesThatMoveLines();
};

void TestIniFile::caseInsensitiveLookup()
{
    IniFile ini(QString(), false);
    ini.SetContent("[Position]\r\nPosX=10\r\n[sonVAULT]\r\naddress=rec.example\r\n");
    QCOMPARE(ini.ReadInteger("position", "POSX", -1), 10);
    QCOMPARE(ini.ReadString("SONVAULT", "Address", "none"), QByteArray("rec.example"));
    // A key missing from an existing section returns the default, just like a missing section.
    QCOMPARE(ini.ReadString("Sonvault", "Port", "21"), QByteArray("21"));
    QCOMPARE(ini.ReadString("Missing", "Address", "dflt"), QByteArray("dflt"));
    QVERIFY(ini.SectionExists("POSITION"));
    QVERIFY(ini.ValueExists("position", "posx"));
    QVERIFY(!ini.ValueExists("position", "posy"));
}

void TestIniFile::integers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << QByteArray("42") << 42;
    QTest::newRow("negative") << QByteArray("-17") << -17;
    QTest::newRow("plus sign") << QByteArray("+5") << 5;
    QTest::newRow("0x hex") << QByteArray("0x1F") << 31;
    QTest::newRow("0X hex") << QByteArray("0X1f") << 31;
    QTest::newRow("dollar hex") << QByteArray("$ff") << 255;
    // Hex up to 32 bits is taken as a two's-complement int, so $FFFFFFFF is -1, while decimal
    // 2147483648 is above INT_MAX and rejected.
    QTest::newRow("hex all bits") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("max int") << QByteArray("2147483647") << 2147483647;
    QTest::newRow("min int") << QByteArray("-2147483648") << -2147483647 - 1;
    QTest::newRow("overflow") << QByteArray("2147483648") << -99;
    QTest::newRow("hex overflow") << QByteArray("0x100000000") << -99;
    QTest::newRow("letters") << QByteArray("abc") << -99;
    QTest::newRow("trailing junk") << QByteArray("12px") << -99;
    QTest::newRow("empty") << QByteArray("") << -99;
    QTest::newRow("bare 0x") << QByteArray("0x") << -99;
    QTest::newRow("bare dollar") << QByteArray("$") << -99;
    // Without a 0x or $ prefix, hex letters make the text invalid.
    QTest::newRow("decimal with hex digit") << QByteArray("1f") << -99;
    QTest::newRow("spaces around") << QByteArray("  7  ") << 7;
    // A sign in front of hexadecimal digits negates their 32-bit value; -INT_MIN has none.
    QTest::newRow("negative hex") << QByteArray("-$10") << -16;
    QTest::newRow("negative hex max") << QByteArray("-0x7FFFFFFF") << -2147483647;
    // -$FFFFFFFF negates -1, giving 1.
    QTest::newRow("negative hex all bits") << QByteArray("-$FFFFFFFF") << 1;
    QTest::newRow("negative hex of INT_MIN") << QByteArray("-$80000000") << -99;
    QTest::newRow("negative 0x of INT_MIN") << QByteArray("-0x80000000") << -99;
    QTest::newRow("decimal below INT_MIN") << QByteArray("-2147483649") << -99;
    QTest::newRow("many digits") << QByteArray("99999999999999999999999999") << -99;
    // Twenty hex digits exceed 32 bits before any sign is applied.
    QTest::newRow("many hex digits") << QByteArray("-$FFFFFFFFFFFFFFFFFFFF") << -99;
    QTest::newRow("sign alone") << QByteArray("-") << -99;
}

void TestIniFile::integers()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    IniFile ini(QString(), false);
    // -99 is the default, so a -99 result means the text was rejected.
    ini.SetContent("[S]\nK=" + text + "\n");
    QCOMPARE(ini.ReadInteger("S", "K", -99), value);
}

void TestIniFile::longValuesAreCut()
{
    const QByteArray longValue(5000, 'v');
    IniFile ini(QString(), false);
    ini.SetContent("[S]\nK=" + longValue + "\n");
    // Values longer than 2047 bytes come back as their first 2047 bytes; a value of exactly 2047
    // is returned whole.
    QCOMPARE(ini.ReadString("S", "K", "").size(), 2047);
    QCOMPARE(ini.ReadString("S", "K", ""), longValue.left(2047));
    const QByteArray exact(2047, 'e');
    ini.SetContent("[S]\nK=" + exact + "\n");
    QCOMPARE(ini.ReadString("S", "K", ""), exact);
}

void TestIniFile::quotesAndSpaces()
{
    IniFile ini(QString(), false);
    // Spaces around section names, keys and values are trimmed. A matching pair of double or
    // single quotes is removed and the inner spaces kept, while a lone opening quote stays as
    // text.
    ini.SetContent("; comment\n[ S ]\n  Key  =  spaced value  \nQ=\"quoted \"\nH='x'\nOdd=\"open\nEmpty=\n");
    QCOMPARE(ini.ReadString("S", "Key", ""), QByteArray("spaced value"));
    QCOMPARE(ini.ReadString("S", "Q", ""), QByteArray("quoted "));
    QCOMPARE(ini.ReadString("S", "H", ""), QByteArray("x"));
    QCOMPARE(ini.ReadString("S", "Odd", ""), QByteArray("\"open"));
    QCOMPARE(ini.ReadString("S", "Empty", "d"), QByteArray(""));
    // An empty value is a present empty string for ReadString but not a number, so ReadInteger
    // returns its default.
    QCOMPARE(ini.ReadInteger("S", "Empty", 3), 3);
}

void TestIniFile::writeKeepsOtherLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("after");
    // Y is matched regardless of case and rewritten in the caller's spelling, y; the CR LF ends
    // and the trailing space line change nothing else.
    QTest::newRow("replace existing key, CR LF kept")
        << QByteArray("; mine\r\n[A]\r\nx=1\r\nY = 2 \r\n\r\n[B]\r\nz=3\r\n") << QByteArray("a") << QByteArray("y")
        << QByteArray("; mine\r\n[A]\r\nx=1\r\ny=new\r\n\r\n[B]\r\nz=3\r\n");
    // A new key goes after the section's last key line, before the blank line that follows it.
    QTest::newRow("new key after last line of section")
        << QByteArray("[A]\nx=1\n\n[B]\nz=3\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("[A]\nx=1\nk=new\n\n[B]\nz=3\n");
    QTest::newRow("new section at the end")
        << QByteArray("[A]\nx=1\n") << QByteArray("C") << QByteArray("k") << QByteArray("[A]\nx=1\n[C]\nk=new\n");
    QTest::newRow("no final line end stays so")
        << QByteArray("[A]\nk=old") << QByteArray("A") << QByteArray("K") << QByteArray("[A]\nK=new");
    // Lines that are neither headers nor pairs stay untouched where they are.
    QTest::newRow("unknown lines untouched")
        << QByteArray("garbage line\n[A]\nnot a pair\nk=1\n# other\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("garbage line\n[A]\nnot a pair\nk=new\n# other\n");
}

void TestIniFile::writeKeepsOtherLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, after);
    TempWorkFolder wf;
    const QString path = wf.path() + "t.ini";
    QVERIFY(WriteTestFile(path, before));
    IniFile ini(path);
    QVERIFY(ini.WriteString(section, key, "new"));
    QCOMPARE(ReadTestFile(path), after);
    // A fresh IniFile reads the file again, so the value must really be on disk.
    QCOMPARE(IniFile(path).ReadString(section, key, ""), QByteArray("new"));
}

void TestIniFile::writeToMissingFileCreatesIt()
{
    TempWorkFolder wf;
    const QString path = wf.path() + "new.ini";
    IniFile ini(path);
    QVERIFY(ini.WriteInteger("Visual", "SortColumn", 1));
    QVERIFY(ini.WriteInteger("Position", "PosX", -5));
    // For a missing file, sections are appended in write order with LF line ends.
    QCOMPARE(ReadTestFile(path), QByteArray("[Visual]\nSortColumn=1\n[Position]\nPosX=-5\n"));
}

void TestIniFile::writeFailureIsReported()
{
    TempWorkFolder wf;
    // chopped(1) drops the trailing slash, leaving the folder's own path as the file name.
    const QString path = wf.current().chopped(1); // a directory
    IniFile ini(path);
    QVERIFY(!ini.WriteString("A", "k", "v"));
    QVERIFY(ini.ErrorText().startsWith(QStringLiteral("Cannot create file \"")));
}

void TestIniFile::sectionsAndKeysInOrder()
{
    IniFile ini(QString(), false);
    ini.SetContent("[One]\nb=1\na=2\n[Two]\n[one]\nc=3\n");
    // Every header is listed in order, a repeat in another case included; ReadSection uses only
    // the first match.
    QCOMPARE(ini.ReadSections(), (QList<QByteArray>{"One", "Two", "one"}));
    QCOMPARE(ini.ReadSection("ONE"), (QList<QByteArray>{"b", "a"})); // the first section of that name
    // A section with no keys gives an empty list.
    QCOMPARE(ini.ReadSection("two"), QList<QByteArray>{});
}

void TestIniFile::firstOccurrenceWins()
{
    IniFile ini(QString(), false);
    // Duplicate keys, a section repeated in another letter case, Latin-1 letters in names,
    // keys before any section (ignored).
    ini.SetContent("stray=1\n[A]\nk=first\nK=second\n[\xC4rger]\n\xE9t\xE9=1\n[a]\nk=third\nonly=later\n");
    QCOMPARE(ini.ReadString("a", "k", ""), QByteArray("first"));
    QCOMPARE(ini.ReadString("A", "only", "none"), QByteArray("none")); // only the first [A] counts
    // Latin-1 letters match across case as well: \xC4 with \xE4 and \xE9 with \xC9.
    QCOMPARE(ini.ReadString("\xE4RGER", "\xC9T\xC9", ""), QByteArray("1"));
    // Keys before the first header are not reachable, even with an empty section name.
    QCOMPARE(ini.ReadString("", "stray", "none"), QByteArray("none"));
    // Duplicate keys are all listed in file order, even though reads return only the first.
    QCOMPARE(ini.ReadSection("A"), (QList<QByteArray>{"k", "K"}));
}

void TestIniFile::readsAfterWritesThatMoveLines()
{
    // A key inserted into the first section moves every later line; reads still find them.
    TempWorkFolder wf;
    IniFile ini(wf.path() + "moves.ini", false);
    ini.SetContent("[A]\nx=1\n[B]\ny=2\n[C]\nz=3\n");
    QCOMPARE(ini.ReadString("C", "z", ""), QByteArray("3"));
    // The writes are read back before UpdateFile, so they must already show in memory.
    QVERIFY(ini.WriteString("A", "new", "n"));
    QVERIFY(ini.WriteString("B", "y", "22"));
    QVERIFY(ini.WriteString("D", "w", "4"));
    QCOMPARE(ini.ReadString("A", "new", ""), QByteArray("n"));
    QCOMPARE(ini.ReadString("B", "y", ""), QByteArray("22"));
    QCOMPARE(ini.ReadString("C", "z", ""), QByteArray("3"));
    QCOMPARE(ini.ReadString("D", "w", ""), QByteArray("4"));
    QCOMPARE(ini.ReadSections(), (QList<QByteArray>{"A", "B", "C", "D"}));
    QVERIFY(ini.UpdateFile());
    // After UpdateFile the file holds the new key after x=1, the changed y and the new section D
    // appended at the end.
    QCOMPARE(ReadTestFile(wf.path() + "moves.ini"), QByteArray("[A]\nx=1\nnew=n\n[B]\ny=22\n[C]\nz=3\n[D]\nw=4\n"));
}

// No application object is created; IniFile is tested on text and files alone.
QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
