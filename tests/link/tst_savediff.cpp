// What a save would change, by the save's own rules, from two configuration folders.
#include "ConfigSnapshot.h"
#include "SaveDiff.h"
#include "ScriptedMessageService.h"
#include "TestFolders.h"

#include <QtTest>

// Each row of lines_data() is loaded as two snapshots, compared, and checked against the exact
// list of difference lines, in order.
class TestSaveDiff : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
};

void TestSaveDiff::lines_data()
{
    // Files of the local copy and of the recorder, "name=content" separated by '|'.
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("recorder");
    QTest::addColumn<QStringList>("expected");
    // Every spec starts with this same osreply.txt, so rows not about the device type get no type
    // line.
    const QString sv = QStringLiteral("osreply.txt=SV-300|");
    QTest::newRow("equal") << sv + "USR.A=p\r\n1\r\n|BLACK.TXT=1\r\n"
                           << sv + "USR.A=p\r\n1\r\n|BLACK.TXT=1\r\n"
                           << QStringList{};
    // Names that differ only in letter case count as different accounts: the added line comes
    // first, then the removed one.
    QTest::newRow("a name differing in letter case is replaced")
        << sv + "USR.JOHN=p\r\n1\r\n"
        << sv + "USR.john=p\r\n1\r\n"
        << QStringList{"account added: JOHN", "account removed: john"};
    QTest::newRow("an account of empty name is never uploaded") << sv + "USR.=p\r\n1\r\n" << sv << QStringList{};
    // Numbers are compared with their counts: local has 1 twice and 2 once, the recorder 1 once
    // and 2 twice, so one 1 is added and one 2 removed.
    QTest::newRow("repeated numbers count") << sv + "BLACK.TXT=1\r\n1\r\n2\r\n"
                                            << sv + "BLACK.TXT=1\r\n2\r\n2\r\n"
                                            << QStringList{"number added: 1", "number removed: 2"};
    // When only the order differs, a single numbers line is given instead of added and removed
    // lines.
    QTest::newRow("same numbers, other order") << sv + "BLACK.TXT=1\r\n2\r\n"
                                               << sv + "BLACK.TXT=2\r\n1\r\n"
                                               << QStringList{"numbers: same numbers, other order"};
    // The fourth CFG.USR field (0 here, 2 on the recorder) is read with the local type. "IXTA" and
    // "IXTA 8" give no type line.
    QTest::newRow("list mode read with the local type")
        << QStringLiteral("osreply.txt=IXTA|CFG.USR=a\rb\rc\r0\re\r1\r1\rh\r")
        << QStringLiteral("osreply.txt=IXTA 8|CFG.USR=a\rb\rc\r2\re\r1\r0\rh\r")
        << QStringList{"list mode: Black list -> White list"};
    // A fourth field of "x" on the recorder cannot be read, so no list mode line appears even
    // though the local value is set.
    QTest::newRow("unreadable recorder list mode is left alone")
        << sv + "CFG.USR=a\rb\rc\r2\re\rf\rg\rh\r" << sv + "CFG.USR=a\rb\rc\rx\re\rf\rg\rh\r" << QStringList{};
    // With this type, the differing accounts and CFG.USR produce no lines; only local number 9
    // shows.
    QTest::newRow("fax server: only message and numbers")
        << QStringLiteral(
               "osreply.txt=DUNSEL fax server|USR.A=p\r\n1\r\n|BLACK.TXT=9\r\n|CFG.USR=a\rb\rc\r2\re\rf\rg\rh\r")
        << QStringLiteral("osreply.txt=DUNSEL fax server|USR.B=p\r\n1\r\n|CFG.USR=a\rb\rc\r0\re\rf\rg\rh\r")
        << QStringList{"number added: 9"};
    QTest::newRow("long message replaces the short one")
        << sv + "MESS340.WAV=RIFF long" << sv + "MESS340.6=RIFF short"
        << QStringList{"message: MESS340.WAV added", "message: MESS340.6 removed"};
    QTest::newRow("message differs") << sv + "MESS340.6=RIFF new" << sv + "MESS340.6=RIFF old"
                                     << QStringList{"message: MESS340.6 differs"};
    QTest::newRow("no local message: the recorder's stays") << sv << sv + "MESS340.6=RIFF old" << QStringList{};
    // A type mismatch gives this single line, and the differing account is not reported.
    QTest::newRow("type mismatch stops the save")
        << QStringLiteral("osreply.txt=IXTA|USR.A=p\r\n1\r\n") << sv
        << QStringList{"recorder type: Ixta here, Other devices on the recorder (a save stops at this check)"};
}

void TestSaveDiff::lines()
{
    QFETCH(QString, local);
    QFETCH(QString, recorder);
    QFETCH(QStringList, expected);
    TempWorkFolder wf;
    // Index 0, the local copy, goes to current/ and index 1, the recorder, to get/; both paths end
    // with '/', so file names are appended directly.
    const QString folders[2] = {wf.current(), wf.get()};
    const QString specs[2] = {local, recorder};
    ConfigSnapshot snaps[2];
    ScriptedMessageService messages;
    for (int i = 0; i < 2; ++i) {
        // SkipEmptyParts drops the empty piece after the trailing '|' of sv, so a spec that is
        // only sv writes just osreply.txt.
        for (const QString& file : specs[i].split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const qsizetype eq = file.indexOf(QLatin1Char('='));
            // The name is the text before the first '='; the content is everything after it,
            // written as Latin-1 bytes into that side's folder.
            QVERIFY(WriteTestFile(folders[i] + file.left(eq), file.mid(eq + 1).toLatin1()));
        }
        QVERIFY(LoadSnapshot(snaps[i], folders[i], messages));
    }
    // The local side is passed first, which decides which entries count as added and which as
    // removed.
    const SaveDiff d = CompareForSave(snaps[0], folders[0], snaps[1], folders[1]);
    QCOMPARE(DiffLines(d), expected);
    QCOMPARE(d.Equal(), expected.isEmpty());
}

QTEST_GUILESS_MAIN(TestSaveDiff)
#include "tst_savediff.moc"
