// ConnectLogin's retry loop, ReportFtpError's messages and the client's event binding,
// against the test recorder.
#include "ConnectLogin.h"
#include "FtpClient.h"
#include "RecorderRules.h"
#include "RecorderSim.h"
#include "ReplyCapture.h"
#include "ScriptedMessageService.h"
#include "TestFolders.h"

#include <QQueue>
#include <QTcpServer>
#include <QtTest>

#include <optional>

namespace {

// A prompt whose answers are scripted: each answer confirms or cancels and may change
// the password before confirming, as a user correcting a typo would.
class ScriptedPrompt final : public IConnectPrompt
{
public:
    // One queued reply to PromptConnect: ok becomes its return value, and the optional fields
    // overwrite Password or PortValue before ConnectLogin reads them back through PassWord() and
    // Port().
    struct Answer
    {
        bool ok = true;
        std::optional<QByteArray> password;
        std::optional<int> port;
    };
    // Records every title it is called with, so tests can count prompts; an empty queue answers
    // false, which ends the retry loop as a cancel once the script runs out.
    bool PromptConnect(const QString& title) override
    {
        Titles << title;
        if (Answers.isEmpty())
            return false;
        const Answer a = Answers.dequeue();
        if (a.password)
            Password = *a.password;
        if (a.port)
            PortValue = *a.port;
        return a.ok;
    }
    QString Host() const override { return HostText; }
    int Port() const override { return PortValue; }
    QByteArray UserName() const override { return User; }
    QByteArray PassWord() const override { return Password; }

    // The defaults match the ALICE/secret account the simulators register; tests overwrite
    // PortValue with sim.Port(), because port 21 would not reach the simulator.
    QString HostText = QStringLiteral("127.0.0.1");
    int PortValue = 21;
    QByteArray User = "ALICE";
    QByteArray Password = "secret";
    QQueue<Answer> Answers;
    QStringList Titles;
};

// Keeps only the texts passed to SetText, so tests can count how many connection attempts
// ConnectLogin announced.
class RecordingProgress final : public IProgressSink
{
public:
    void ShowProgress() override {}
    void SetPosition(int) override {}
    void SetText(const QString& text) override { Texts << text; }
    void HideProgress() override {}
    QStringList Texts;
};

} // namespace

// When Start returns false, the test fails with the simulator's own Error text; any extra
// arguments are passed on to Start unchanged.
#define START(sim, ...) QVERIFY2((sim).Start(__VA_ARGS__), qPrintable((sim).Error))

class TestConnectLogin : public QObject
{
    Q_OBJECT

private slots:
    void errorTexts_data();
    void errorTexts();
    void firstAttemptSucceeds();
    void retryAfterWrongPassword();
    void cancelAfterFailures_data();
    void cancelAfterFailures();
    void fixedPromptGivesUp();
    void captureBoundToClient();
    void captureTakesFirstLine();
    void bgExceptionShowsOneMessage();
};

// Three codes have their own wording; any other code, as the 500, 550 and 421 rows show, falls
// back to the generic text with the number appended.
void TestConnectLogin::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("426") << 426 << QStringLiteral("Connection closed suddenly");
    QTest::newRow("520") << 520 << QStringLiteral("Sonvault busy");
    QTest::newRow("530") << 530 << QStringLiteral("Username and/or password wrong");
    QTest::newRow("500") << 500 << QStringLiteral("FTP Error, Status: 500");
    QTest::newRow("550") << 550 << QStringLiteral("FTP Error, Status: 550");
    QTest::newRow("421") << 421 << QStringLiteral("FTP Error, Status: 421");
}

void TestConnectLogin::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(FtpErrorText(code), text);
}

void TestConnectLogin::firstAttemptSucceeds()
{
    RecorderSim sim;
    sim.AddAccount("ALICE", "secret");
    START(sim);
    TFtpClient ftp;
    ScriptedPrompt prompt;
    prompt.PortValue = sim.Port();
    ScriptedMessageService messages;
    RecordingProgress progress;
    // The address starts out different, so the final checks prove that ConnectLogin writes back
    // the host and port that actually connected.
    RecorderAddress address{"OLDHOST", 21};
    LinkParts link{ftp, prompt, messages, progress, address};
    // No answers are queued, so any prompt would return false and make the call fail; success
    // therefore shows that the first attempt ran without prompting.
    QVERIFY(ConnectLogin(link, LoadLoginTitle()));
    QVERIFY(ftp.Connected());
    QCOMPARE(ftp.StatusCode(), 230);
    QVERIFY(prompt.Titles.isEmpty());
    QVERIFY(messages.entries.isEmpty());
    QCOMPARE(progress.Texts, QStringList{"Connecting to 127.0.0.1 ..."});
    QCOMPARE(address.Address, QByteArray("127.0.0.1"));
    QCOMPARE(address.Port, int(sim.Port()));
    // The client keeps its port as text while RecorderAddress keeps an int, so the same value is
    // compared in both forms.
    QCOMPARE(ftp.Port, QString::number(sim.Port()));
}

void TestConnectLogin::retryAfterWrongPassword()
{
    RecorderSim sim;
    sim.AddAccount("ALICE", "secret");
    START(sim);
    TFtpClient ftp;
    ScriptedPrompt prompt;
    prompt.PortValue = sim.Port();
    // The first attempt uses the stored typo; the single queued answer supplies the right
    // password, so the log must show two complete USER/PASS exchanges.
    prompt.Password = "typo";
    prompt.Answers.enqueue({true, QByteArray("secret"), {}});
    ScriptedMessageService messages;
    RecordingProgress progress;
    RecorderAddress address;
    LinkParts link{ftp, prompt, messages, progress, address};
    QVERIFY(ConnectLogin(link, SaveLoginTitle()));
    QCOMPARE(prompt.Titles, QStringList{"Save to Sonvault: Login"});
    QCOMPARE(messages.Texts(), QStringList{"Username and/or password wrong"});
    QCOMPARE(messages.entries.first().caption, QStringLiteral("Pellaro"));
    // One progress text per connection attempt: two attempts give two texts.
    QCOMPARE(progress.Texts.size(), 2);
    QCOMPARE(sim.Commands(), (QList<QByteArray>{"USER ALICE", "PASS typo", "USER ALICE", "PASS secret"}));
}

// Each row makes both attempts fail in the same way, and the message column is what appears once
// per failure; although TFtpClient::Connect reports success for a 202 after PASS, ConnectLogin
// counts it as a failure, and a greeting other than 220 reads as a closed connection.
void TestConnectLogin::cancelAfterFailures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("refusedPort");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << QStringList() << false << QStringLiteral("Username and/or password wrong");
    QTest::newRow("busy") << QStringList{"--busy"} << false << QStringLiteral("Sonvault busy");
    QTest::newRow("login not completed") << QStringList{"--pass-reply", "202 Nothing"} << false
                                         << QStringLiteral("Connection Failed");
    QTest::newRow("greeting not 220") << QStringList{"--greeting", "120 Wait"} << false
                                      << QStringLiteral("Connection closed suddenly");
    QTest::newRow("refused") << QStringList() << true << QStringLiteral("FTP Error, Status: 500");
}

void TestConnectLogin::cancelAfterFailures()
{
    QFETCH(QStringList, args);
    QFETCH(bool, refusedPort);
    QFETCH(QString, message);
    RecorderSim sim;
    sim.AddAccount("ALICE", "secret");
    START(sim, args);
    TFtpClient ftp;
    ScriptedPrompt prompt;
    prompt.PortValue = sim.Port();
    // The probe goes out of scope at the closing brace, so the port it reserved is closed again
    // before ConnectLogin runs, and the connection is refused with the generic 500 text.
    if (refusedPort) {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        prompt.PortValue = probe.serverPort();
    }
    // Only the wrong-password row uses a bad password; every other row logs in correctly, so each
    // failure comes from the simulator option alone.
    if (message != QLatin1String("Username and/or password wrong"))
        prompt.Password = "secret";
    else
        prompt.Password = "wrong";
    prompt.Answers.enqueue({}); // OK once with the same values, then Cancel
    ScriptedMessageService messages;
    RecordingProgress progress;
    RecorderAddress address{"KEPT", 2121};
    LinkParts link{ftp, prompt, messages, progress, address};
    QVERIFY(!ConnectLogin(link, LoadLoginTitle()));
    // Two prompts and two messages: the first failure prompts, the queued OK retries with
    // unchanged values, the second failure prompts again, and the empty queue cancels.
    QCOMPARE(prompt.Titles, (QStringList{"Load from Sonvault: Login", "Load from Sonvault: Login"}));
    QCOMPARE(messages.Texts(), (QStringList{message, message}));
    // On failure the address keeps its earlier value; only a successful login writes it back.
    QCOMPARE(address.Address, QByteArray("KEPT"));
    QCOMPARE(address.Port, 2121);
}

void TestConnectLogin::fixedPromptGivesUp()
{
    RecorderSim sim;
    sim.AddAccount("ALICE", "secret");
    START(sim);
    TFtpClient ftp;
    // The checks below expect this prompt to be asked once, recording its title, and then to end
    // the loop, so only the USER and PASS of a single try reach the simulator.
    FixedConnectPrompt prompt(sim.Host(), sim.Port(), "ALICE", "bad");
    ScriptedMessageService messages;
    NullProgressSink progress;
    RecorderAddress address;
    LinkParts link{ftp, prompt, messages, progress, address};
    QVERIFY(!ConnectLogin(link, QStringLiteral("Report: Login")));
    QCOMPARE(messages.Texts(), QStringList{"Username and/or password wrong"});
    QCOMPARE(prompt.Titles, QStringList{"Report: Login"});
    QCOMPARE(sim.Commands().size(), 2);
}

void TestConnectLogin::captureBoundToClient()
{
    TempWorkFolder work;
    RecorderSim sim;
    sim.AddAccount("ALICE", "secret");
    // --report sets the text the simulator sends back for ReportCommand.
    START(sim, {"--report", "Sonvault TAVRO fax IST1"});
    TFtpClient ftp;
    ReplyCapture capture(work.path());
    ScriptedMessageService messages;
    // The capture and the message service receive the client's replies and exceptions only through
    // this binding; no handler is set on ftp directly here.
    BindFtpClientEvents(ftp, capture, messages);
    ftp.HostName = sim.Host();
    ftp.Port = QString::number(sim.Port());
    ftp.UserName = "ALICE";
    ftp.PassWord = "secret";
    QVERIFY(ftp.Connect());
    // As a load does: the line becomes "osreply.txt" in the get folder.
    capture.Arm(false);
    ftp.Quote(ReportCommand);
    // The capture is armed only around the report command, so the login replies before it never
    // reach the file.
    capture.Disarm();
    // The file holds just that one line with CRLF appended, as the exact byte comparison requires.
    QCOMPARE(ReadTestFile(work.get() + "osreply.txt"), QByteArray("200 Sonvault TAVRO fax IST1\r\n"));
    QVERIFY(IsFaxServer(capture.DeviceReport));
    // As a save does: classify only, nothing written.
    QVERIFY(QFile::remove(work.get() + "osreply.txt"));
    // The kind is preset to a different value, so the next assertion proves the armed capture
    // overwrote it from the reply.
    capture.ConnectedKind = RecorderType::Ixta;
    capture.Arm(true);
    ftp.Quote(ReportCommand);
    capture.Disarm();
    // A report that IsFaxServer accepts is classified as OtherDevices.
    QCOMPARE(capture.ConnectedKind, RecorderType::OtherDevices);
    QVERIFY(FilesIn(work.get()).isEmpty());
    QVERIFY(messages.entries.isEmpty());
}

void TestConnectLogin::captureTakesFirstLine()
{
    TempWorkFolder work;
    RecorderSim sim;
    sim.AddAccount("ALICE", "secret");
    sim.PutFile("report.txt", "211-Sonvault UMBA-8 ISE1\r\n211-IXTA line 2\r\n211 End\r\n");
    START(sim, {"--report-file", sim.Root() + "report.txt"});
    TFtpClient ftp;
    ReplyCapture capture(work.path());
    ScriptedMessageService messages;
    BindFtpClientEvents(ftp, capture, messages);
    ftp.HostName = sim.Host();
    ftp.Port = QString::number(sim.Port());
    ftp.UserName = "ALICE";
    ftp.PassWord = "secret";
    QVERIFY(ftp.Connect());
    capture.Arm(false);
    QVERIFY(ftp.Quote(ReportCommand));
    capture.Disarm();
    // LastReply holds all three lines of the 211 reply, while the capture keeps only the first
    // one, including its "211-" prefix.
    QCOMPARE(ftp.LastReply().size(), 3);
    QCOMPARE(capture.DeviceReport, QByteArray("211-Sonvault UMBA-8 ISE1"));
    QCOMPARE(ReadTestFile(work.get() + "osreply.txt"), QByteArray("211-Sonvault UMBA-8 ISE1\r\n"));
    QCOMPARE(ClassifyReport(capture.DeviceReport), RecorderType::Ixta);
}

void TestConnectLogin::bgExceptionShowsOneMessage()
{
    TempWorkFolder work;
    RecorderSim sim;
    sim.AddAccount("ALICE", "secret");
    // --flood makes the reply to TEST longer than the client accepts, so the quote ends in a
    // background exception.
    START(sim, {"--flood", "TEST"});
    TFtpClient ftp;
    ReplyCapture capture(work.path());
    ScriptedMessageService messages;
    BindFtpClientEvents(ftp, capture, messages);
    ftp.HostName = sim.Host();
    ftp.Port = QString::number(sim.Port());
    ftp.UserName = "ALICE";
    ftp.PassWord = "secret";
    QVERIFY(ftp.Connect());
    QVERIFY(!ftp.Quote(ReportCommand));
    // The bound message service shows the exception exactly once; ReportFtpError then adds a
    // second message from the status code, which maps to the closed-connection text.
    QCOMPARE(messages.Texts().size(), 1);
    QVERIFY2(messages.Texts()[0].startsWith("FTP Exception\n"), qPrintable(messages.Texts()[0]));
    ReportFtpError(ftp, messages);
    QCOMPARE(messages.Texts().size(), 2);
    QCOMPARE(messages.Texts()[1], QStringLiteral("Connection closed suddenly"));
}

QTEST_GUILESS_MAIN(TestConnectLogin)
#include "tst_connectlogin.moc"
