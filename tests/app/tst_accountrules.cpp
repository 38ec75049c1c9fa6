// The account rules without any window: upper-casing, list order, duplicates, line numbers.
#include "AccountRules.h"
#include "ScriptedMessageService.h"

#include <QtTest>

// Each rule is driven by a data table. The class runs under QTEST_APPLESS_MAIN, so every rule
// checked here must work with no QApplication.
class TestAccountRules : public QObject
{
    Q_OBJECT

private slots:
    void upperCase_data();
    void upperCase();
    void listOrder_data();
    void listOrder();
    void acceptance_data();
    void acceptance();
    void duplicate_data();
    void duplicate();
    void lineFromNumber_data();
    void lineFromNumber();
    void checkLineNumbers_data();
    void checkLineNumbers();
};

void TestAccountRules::upperCase_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("upper");
    QTest::newRow("ascii") << QByteArray("anna-1_b") << QByteArray("ANNA-1_B");
    // Lower-case Latin-1 letters map to the byte 0x20 lower, e.g. 0xE4 to 0xC4.
    QTest::newRow("latin-1 letters") << QByteArray("\xe4\xf6\xfc\xe9") << QByteArray("\xc4\xd6\xdc\xc9");
    // y with diaeresis and micro sign have upper-case forms outside Latin-1; sharp s has none.
    QTest::newRow("no 8-bit upper form") << QByteArray("\xff\xb5\xdf") << QByteArray("\xff\xb5\xdf");
    // 0xF7 stays as it is although 0xD7 lies 0x20 below it, so the shift is not applied to every
    // byte in that range.
    QTest::newRow("division sign is no letter") << QByteArray("\xf7") << QByteArray("\xf7");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestAccountRules::upperCase()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, upper);
    QCOMPARE(UpperCaseText(text), upper);
}

void TestAccountRules::listOrder_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("sign");
    // Texts compare by upper-cased character codes. ALAN against ALICE first differs at the third
    // letter, A (0x41) against I (0x49), so the result is negative.
    QTest::newRow("ALAN before Alice") << QByteArray("ALAN") << QByteArray("Alice") << -1;
    QTest::newRow("Alice before bob") << QByteArray("Alice") << QByteArray("bob") << -1;
    QTest::newRow("case only: equal") << QByteArray("bob") << QByteArray("BOB") << 0;
    QTest::newRow("prefix first") << QByteArray("ann") << QByteArray("ANNA") << -1;
    QTest::newRow("digits before letters") << QByteArray("9") << QByteArray("a") << -1;
    // Character codes decide: underscore (0x5F) lies after the upper-case letters.
    QTest::newRow("underscore after letters") << QByteArray("a_") << QByteArray("AZ") << 1;
    // Bytes are compared unsigned: 0xE4, or 0xC4 upper-cased, sorts after 'Z' 0x5A.
    QTest::newRow("8-bit after 7-bit") << QByteArray("\xe4") << QByteArray("z") << 1;
}

void TestAccountRules::listOrder()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, sign);
    const int r = CompareListTexts(a, b);
    // (r > 0) - (r < 0) reduces any magnitude to -1, 0 or 1. The reverse call must give the
    // opposite sign, so the order is antisymmetric.
    QCOMPARE((r > 0) - (r < 0), sign);
    const int back = CompareListTexts(b, a);
    QCOMPARE((back > 0) - (back < 0), -sign);
}

void TestAccountRules::acceptance_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("lineMode");
    QTest::addColumn<bool>("ok");
    // Name and password are required in both modes, and the number only in number mode (lineMode
    // false).
    QTest::newRow("all filled") << "A"
                                << "p"
                                << "1" << false << true;
    QTest::newRow("no name") << ""
                             << "p"
                             << "1" << false << false;
    QTest::newRow("no password, number mode") << "A"
                                              << ""
                                              << "1" << false << false;
    QTest::newRow("no password, line mode") << "A"
                                            << ""
                                            << "" << true << false;
    QTest::newRow("no number, number mode") << "A"
                                            << "p"
                                            << "" << false << false;
    QTest::newRow("no number, line mode") << "A"
                                          << "p"
                                          << "" << true << true;
}

void TestAccountRules::acceptance()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, number);
    QFETCH(bool, lineMode);
    QFETCH(bool, ok);
    QCOMPARE(AccountAcceptable(name, password, number, lineMode), ok);
}

void TestAccountRules::duplicate_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("editing");
    QTest::addColumn<int>("found");
    // Accounts: JOHN (typed), anna (loaded from usr.anna), \xe4BC (8-bit).
    QTest::newRow("john against JOHN") << QByteArray("john") << -1 << 0;
    QTest::newRow("ANNA against loaded anna") << QByteArray("ANNA") << -1 << 1;
    QTest::newRow("editing JOHN keeps JOHN") << QByteArray("JOHN") << 0 << -1;
    QTest::newRow("editing anna into JOHN") << QByteArray("John") << 1 << 0;
    // 0xC4bc matches 0xE4BC at index 2, so case folding covers Latin-1 letters too.
    QTest::newRow("8-bit letters ignore case") << QByteArray("\xc4"
                                                             "bc")
                                               << -1 << 2;
    QTest::newRow("new name") << QByteArray("MARY") << -1 << -1;
    QTest::newRow("prefix is no duplicate") << QByteArray("JOH") << -1 << -1;
}

void TestAccountRules::duplicate()
{
    QFETCH(QByteArray, name);
    QFETCH(int, editing);
    QFETCH(int, found);
    // Each account is listed as name, password, number.
    const QList<tFTPInfo> accounts{{"JOHN", "x", "1"},
                                   {"anna", "y", "2"},
                                   {"\xe4"
                                    "BC",
                                    "z", "3"}};
    QCOMPARE(FindDuplicateAccount(accounts, name, editing), found);
    // The message keeps the name's case as given.
    QCOMPARE(DuplicateAccountText(QStringLiteral("john")), QStringLiteral("FTP Username john is already in use."));
}

void TestAccountRules::lineFromNumber_data()
{
    // editorLine: what the editor's spin field (1 to 8) shows and an accepted edit stores.
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("editorLine");
    // LineFromNumber keeps any whole number, even out of range (12, -1), and falls back to 4 for
    // text, empty input and values too large for int. EditorLine clamps into 1 to 8, so 12 shows
    // as 8 and -1 as 1.
    QTest::newRow("line") << QByteArray("7") << 7 << 7;
    QTest::newRow("telephone text") << QByteArray("+49 30 1234") << 4 << 4;
    QTest::newRow("empty") << QByteArray() << 4 << 4;
    QTest::newRow("out of range stays") << QByteArray("12") << 12 << 8;
    QTest::newRow("negative") << QByteArray("-1") << -1 << 1;
    QTest::newRow("too large for an integer") << QByteArray("99999999999") << 4 << 4;
}

void TestAccountRules::lineFromNumber()
{
    QFETCH(QByteArray, number);
    QFETCH(int, line);
    QFETCH(int, editorLine);
    QCOMPARE(LineFromNumber(number), line);
    QCOMPARE(EditorLine(number), editorLine);
    // StoreAccount keeps the line on an Ixta and the typed number elsewhere; the name upper-cased.
    QCOMPARE(StoredAccount("caf\xe9", "pw", number, EditorLine(number), 0),
             (tFTPInfo{"CAF\xc9", "pw", QByteArray::number(editorLine)}));
    QCOMPARE(StoredAccount("anna", "pw", number, EditorLine(number), 1), (tFTPInfo{"ANNA", "pw", number}));
}

void TestAccountRules::checkLineNumbers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<QByteArray>>("numbers");
    QTest::addColumn<QString>("offender");
    // Type 0 accepts only whole numbers from 1 to 8, while type 1 accepts every number. The check
    // stops at the first offender, shows one message naming it and returns false.
    QTest::newRow("other devices pass anything") << 1 << QList<QByteArray>{"+4930", "", "0"} << QString();
    QTest::newRow("ixta, lines 1 and 8") << 0 << QList<QByteArray>{"1", "8"} << QString();
    QTest::newRow("ixta, 0 fails") << 0 << QList<QByteArray>{"3", "0", "9"} << "U1";
    QTest::newRow("ixta, 9 fails") << 0 << QList<QByteArray>{"9", "0"} << "U0";
    QTest::newRow("ixta, telephone number fails") << 0 << QList<QByteArray>{"2", "030 1234"} << "U1";
    QTest::newRow("ixta, empty fails") << 0 << QList<QByteArray>{""} << "U0";
    // An empty account list passes with no message.
    QTest::newRow("ixta, no accounts") << 0 << QList<QByteArray>{} << QString();
}

void TestAccountRules::checkLineNumbers()
{
    QFETCH(int, type);
    QFETCH(QList<QByteArray>, numbers);
    QFETCH(QString, offender);
    QList<tFTPInfo> accounts;
    for (int i = 0; i < numbers.size(); ++i)
        accounts.append({"U" + QByteArray::number(i), "pw", numbers[i]});
    ScriptedMessageService messages;
    QCOMPARE(::CheckLineNumbers(accounts, std::uint8_t(type), messages), offender.isEmpty());
    if (offender.isEmpty()) {
        QVERIFY(messages.entries.isEmpty());
        return;
    }
    QCOMPARE(messages.entries.size(), 1); // the first offender only
    QCOMPARE(messages.entries[0].kind, ScriptedMessageService::Entry::Message);
    QCOMPARE(messages.entries[0].text,
             "User " + offender +
                 " is assigned an invalid line number.\nLine numbers are between 1 and 8.\n"
                 "If the target device is not an Ixta, change the Recorder type in the groupbox on the left.");
}

// No QApplication is created, so these rules are checked without any event loop or widgets.
QTEST_APPLESS_MAIN(TestAccountRules)
#include "tst_accountrules.moc"
