// Load from and save to the test recorder by clicking the main window's buttons.
#include "FtpClient.h"
#include "ModalHelper.h"
#include "RecorderSim.h"
#include "ScriptedMessageService.h"
#include "Startup.h"
#include "TestFolders.h"
#include "UnitConnect.h"
#include "UnitProgress.h"
#include "UnitmbAccount.h"
#include "WindowParts.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

struct Run
{
    ScriptedMessageService messages;
    PellaroWindows windows;
    // Every duration passed to the pause hook, so that tests check the waits without sleeping.
    QList<int> pauses;
    TFormServerSetup* w() const { return windows.FormServerSetup.get(); }
};

std::unique_ptr<Run> Start(const QString& workFolder)
{
    auto run = std::make_unique<Run>();
    ServerSetupOptions options;
    options.workFolder = workFolder;
    options.programFolder = BinDir();
    // No capture devices; openUrl does nothing and reports success.
    options.captureDevices = [] { return QStringList{}; };
    options.openUrl = [](const QUrl&) { return true; };
    Run* r = run.get();
    // Captures the raw Run pointer, not the unique_ptr that is moved out on return; the Run object
    // itself stays where it is.
    options.pause = [r](int ms) { r->pauses << ms; };
    run->windows = CreatePellaroWindows(run->messages, std::move(options));
    return run;
}

// Fills the connect dialog when it opens and presses OK; records its title.
void Login(const RecorderSim& sim, QString* title, const QString& password = QStringLiteral("pw"))
{
    // sim is captured by reference and title by pointer: both must still exist when the dialog
    // opens during the later button click.
    WhenModal([&sim, title, password](QWidget* modal) {
        auto* dlg = qobject_cast<TFormConnect*>(modal);
        QVERIFY(dlg);
        *title = dlg->windowTitle();
        dlg->IPAddressEditBox->setText(sim.Host());
        dlg->PortEdit->setValue(sim.Port());
        dlg->UsernameEditBox->setText(QStringLiteral("ADMIN"));
        dlg->PasswordEditBox->setText(password);
        QTest::mouseClick(dlg->OkButton, Qt::LeftButton);
    });
}

QStringList Names(const QTreeWidget* view)
{
    QStringList names;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        names << view->topLevelItem(i)->text(0);
    return names;
}

// Runs action once, from the event loop, when the progress bar has reached at least position.
void WhenProgressReaches(Run& run, int position, std::function<void()> action)
{
    // Parented to the main window, so the timer goes with it; it polls every 10 ms.
    auto* probe = new QTimer(run.w());
    QObject::connect(probe, &QTimer::timeout, run.w(), [probe, &run, position, action] {
        TFormProgress* progress = run.windows.FormProgress;
        // Acts only while the progress window is visible and at or past position; the timer stops
        // before action, so action runs once even if it starts an event loop of its own.
        if (progress->isVisible() && progress->Progress->value() >= position) {
            probe->stop();
            action();
        }
    });
    probe->start(10);
}

bool Matches(const QString& text, const char* pattern)
{
    // anchoredPattern makes the pattern match the whole status text, not just a part of it.
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern))).match(text).hasMatch();
}

} // namespace

class TestWindowTransfer : public QObject
{
    Q_OBJECT

private slots:
    void loadThroughTheWindow();
    void saveThroughTheWindow();
    void saveCommitsTheOpenEditor();
    void cancelledLoadKeepsTheLocalCopy();
    void cancelledSaveStaysModified();
    void closeDuringLoadCancelsItFirst();
};

void TestWindowTransfer::loadThroughTheWindow()
{
    RecorderSim sim;
    sim.AddAccount("ADMIN", "pw", "1");
    sim.AddAccount("JOHN", "j", "5551234");
    sim.PutFile("BLACK.TXT", "111\r\n");
    // Each reply comes 30 ms late, so the load lasts long enough to look at the window meanwhile.
    QVERIFY2(sim.Start({"--report", "SV-300", "--delay-ms", "30"}), qPrintable(sim.Error));
    TempWorkFolder work;
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    bool disabledMeanwhile = false;
    QTimer probe;
    // Sampled every 20 ms during the load: true once the transfer is seen running with the tabs
    // and Save disabled.
    QObject::connect(&probe, &QTimer::timeout, w, [&] {
        if (w->TransferRunning() && !PageControl1(w)->isEnabled() && !Save1(w)->isEnabled())
            disabledMeanwhile = true;
    });
    probe.start(20);
    QString title;
    Login(sim, &title);
    // The checks that follow rely on the load having finished when mouseClick returns.
    QTest::mouseClick(ButtonUpdateLocal(w), Qt::LeftButton);
    probe.stop();

    QCOMPARE(title, QStringLiteral("Load from Sonvault: Login"));
    QCOMPARE(run->messages.Texts(), QStringList{});
    QVERIFY(disabledMeanwhile);
    QVERIFY(PageControl1(w)->isEnabled());
    QCOMPARE(Names(ListViewUserID(w)), (QStringList{"ADMIN", "JOHN"}));
    QCOMPARE(Names(NumberListView(w)), QStringList{"111"});
    QCOMPARE(ListViewUserID(w)->headerItem()->text(1), QStringLiteral("Telephone number"));
    // The loaded files land in work.current(): one USR file per account, plus BLACK.TXT and
    // osreply.txt.
    QCOMPARE(FilesIn(work.current()), (QStringList{"BLACK.TXT", "USR.ADMIN", "USR.JOHN", "osreply.txt"}));
    // Nothing is left behind in work.get() after a successful load.
    QCOMPARE(FilesIn(work.get()), QStringList{});
    // The address of the successful login is kept for the settings file.
    QCOMPARE(w->Address(), sim.Host().toLatin1());
    QCOMPARE(w->Port(), int(sim.Port()));
    // The status bar says what happened; nothing is left unsaved.
    const QString status = w->statusBar()->currentMessage();
    QVERIFY2(Matches(status, "Loaded 2 accounts and 1 number from 127\\.0\\.0\\.1 at \\d\\d:\\d\\d"),
             qPrintable(status));
    QVERIFY(!w->isWindowModified());
}

void TestWindowTransfer::saveThroughTheWindow()
{
    RecorderSim sim;
    sim.AddAccount("ADMIN", "pw", "1");
    sim.AddAccount("GONE", "g", "2");
    // CFG.USR fields are separated by bare CRs; after the save only its fourth field differs, 0
    // becoming 1.
    sim.PutFile("CFG.USR", "a\rb\rc\r0\re\r0\r0\rh\r");
    QVERIFY2(sim.Start({"--report", "SV-300 IST1"}), qPrintable(sim.Error));
    TempWorkFolder work;
    QVERIFY(WriteTestFile(work.current() + "USR.ADMIN", "pw\r\n1\r\n"));
    QVERIFY(WriteTestFile(work.current() + "osreply.txt", "SV-300\r\n"));
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The black/white list settings are changed and marked modified, so the save has to write them
    // to the recorder.
    w->Snapshot().ListMode = 1;
    w->Snapshot().Numbers = {"0301234"};
    w->Snapshot().Modified = true;
    w->ShowSnapshot();

    QString title;
    Login(sim, &title);
    // Queued before the click; the service gives this answer to the question that the save asks.
    run->messages.Answer(MsgResult::Yes); // the reload question
    PageControl1(w)->setCurrentIndex(2);
    QTest::mouseClick(ButtonUpdateFaxServer3(w), Qt::LeftButton);

    QCOMPARE(title, QStringLiteral("Save to Sonvault: Login"));
    QCOMPARE(run->messages.Texts(),
             QStringList{"To load the new black/white list setting the active recordings must be stopped.\nContinue?"});
    QVERIFY(!w->Snapshot().Modified);
    // GONE has no local USR file, so the save removes its file from the recorder.
    QVERIFY(!sim.HasFile("USR.GONE"));
    QCOMPARE(sim.FileData("BLACK.TXT"), QByteArray("0301234\r\n"));
    QCOMPARE(sim.FileData("CFG.USR"), QByteArray("a\rb\rc\r1\re\r0\r0\rh\r"));
    QCOMPARE(sim.KeyLog().size(), 3);
    // One 2000 ms wait, taken through the hook instead of sleeping.
    QCOMPARE(run->pauses, QList<int>{2000});
    // The recorder's report chose mu-law on the message tab.
    QCOMPARE(w->Snapshot().DeviceReport, QByteArray("200 SV-300 IST1"));
    QCOMPARE(AudioFormatChoiceItems(w)->checkedId(), 1);
    const QString status = w->statusBar()->currentMessage();
    QVERIFY2(Matches(status, "Saved to 127\\.0\\.0\\.1 at \\d\\d:\\d\\d"), qPrintable(status));
    QVERIFY(!w->isWindowModified());
}

void TestWindowTransfer::saveCommitsTheOpenEditor()
{
    // A number typed into the list's open in-place editor is part of what the save sends.
    RecorderSim sim;
    sim.AddAccount("ADMIN", "pw", "1");
    QVERIFY2(sim.Start({"--report", "SV-300"}), qPrintable(sim.Error));
    TempWorkFolder work;
    QVERIFY(WriteTestFile(work.current() + "USR.ADMIN", "pw\r\n1\r\n"));
    QVERIFY(WriteTestFile(work.current() + "osreply.txt", "SV-300\r\n"));
    QVERIFY(WriteTestFile(work.current() + "BLACK.TXT", "555\r\n"));
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    PageControl1(w)->setCurrentIndex(2);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Another window is active: the editor never holds the keyboard focus, so that no focus
    // change (the tabs are disabled during the transfer) commits it on the save's behalf.
    QWidget other;
    // The other window takes the activation, so the editor below never gets the keyboard focus.
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTreeWidget* view = NumberListView(w);
    QCOMPARE(Names(view), QStringList{"555"});
    view->setCurrentItem(view->topLevelItem(0));
    // F2 opens the in-place editor on the current item.
    QTest::keyClick(view, Qt::Key_F2);
    auto* editor = view->findChild<QLineEdit*>(QStringLiteral("NumberEditor"));
    QVERIFY(editor);
    editor->selectAll();
    // 999 is typed but not confirmed with Enter; the save must take it anyway.
    QTest::keyClicks(editor, QStringLiteral("999"));

    QString title;
    Login(sim, &title);
    ButtonUpdateFaxServer3(w)->click();
    QCOMPARE(title, QStringLiteral("Save to Sonvault: Login"));
    // The recorder has no CFG.USR; that is reported, and the list is saved all the same.
    QCOMPARE(run->messages.Texts(), QStringList{"File CFG.USR not found"}); // none on this recorder
    QCOMPARE(sim.FileData("BLACK.TXT"), QByteArray("999\r\n"));
    // The local copy gets the typed number as well as the recorder.
    QCOMPARE(ReadTestFile(work.current() + "BLACK.TXT"), QByteArray("999\r\n"));
    QCOMPARE(Names(view), QStringList{"999"});
}

void TestWindowTransfer::cancelledLoadKeepsTheLocalCopy()
{
    RecorderSim sim;
    sim.AddAccount("ADMIN", "pw", "1");
    // Six more accounts at 100 ms per reply leave time to cancel in the middle of the load.
    for (const char* name : {"A1", "A2", "A3", "A4", "A5", "A6"})
        sim.AddAccount(name, "x", "5551234");
    QVERIFY2(sim.Start({"--report", "SV-300", "--delay-ms", "100"}), qPrintable(sim.Error));
    TempWorkFolder work;
    // The local copy that the cancelled load must leave as it was.
    QVERIFY(WriteTestFile(work.current() + "USR.OLD", "o\r\n1\r\n"));
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    QString title;
    Login(sim, &title);
    // Cancel while the accounts come in.
    WhenProgressReaches(*run, 31, [&run] { run->windows.FormProgress->CancelButton->click(); });
    QTest::mouseClick(ButtonUpdateLocal(w), Qt::LeftButton);

    QVERIFY(!w->TransferRunning());
    QCOMPARE(run->messages.Texts(), QStringList{});
    // Only the old file remains: no partly loaded file is left in the work folder.
    QCOMPARE(FilesIn(work.current()), QStringList{"USR.OLD"});
    QCOMPARE(Names(ListViewUserID(w)), QStringList{"OLD"});
    QVERIFY(!run->windows.FormProgress->isVisible());
    const QString status = w->statusBar()->currentMessage();
    QVERIFY2(Matches(status, "Load from 127\\.0\\.0\\.1 cancelled at \\d\\d:\\d\\d; the local copy is unchanged"),
             qPrintable(status));
    // The next transfer is not cancelled in advance.
    QVERIFY(!FtpClient(w)->Cancelled());
}

void TestWindowTransfer::cancelledSaveStaysModified()
{
    RecorderSim sim;
    sim.AddAccount("ADMIN", "pw", "1");
    QVERIFY2(sim.Start({"--report", "SV-300", "--delay-ms", "100"}), qPrintable(sim.Error));
    TempWorkFolder work;
    QVERIFY(WriteTestFile(work.current() + "osreply.txt", "SV-300\r\n"));
    // Seven local accounts, so that the save takes several slow steps to send them.
    for (const char* name : {"ADMIN", "B1", "B2", "B3", "B4", "B5", "B6"})
        QVERIFY(WriteTestFile(work.current() + "USR." + name, "x\r\n5551234\r\n"));
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->Snapshot().Modified = true;
    w->ShowSnapshot();
    QVERIFY(w->isWindowModified());

    QString title;
    Login(sim, &title);
    // Escape in the progress window, while the accounts go up.
    WhenProgressReaches(*run, 31, [&run] { QTest::keyClick(run->windows.FormProgress, Qt::Key_Escape); });
    QTest::mouseClick(ButtonUpdateFaxServer(w), Qt::LeftButton);

    QVERIFY(!w->TransferRunning());
    QCOMPARE(run->messages.Texts(), QStringList{});
    QVERIFY(w->Snapshot().Modified);
    QVERIFY(w->isWindowModified());
    // It stopped where it was: not every account reached the recorder.
    QVERIFY(!sim.HasFile("USR.B6"));
    const QString status = w->statusBar()->currentMessage();
    QVERIFY2(Matches(status, "Save to 127\\.0\\.0\\.1 cancelled at \\d\\d:\\d\\d; the recorder may be partly updated"),
             qPrintable(status));
    w->Snapshot().Modified = false;
}

void TestWindowTransfer::closeDuringLoadCancelsItFirst()
{
    RecorderSim sim;
    sim.AddAccount("ADMIN", "pw", "1");
    for (const char* name : {"A1", "A2", "A3", "A4"})
        sim.AddAccount(name, "x", "5551234");
    QVERIFY2(sim.Start({"--report", "SV-300", "--delay-ms", "100"}), qPrintable(sim.Error));
    TempWorkFolder work;
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    QString title;
    Login(sim, &title);
    // The answer given to the close question, which offers to cancel the running load.
    run->messages.Answer(MsgResult::Yes); // cancel the load and close
    // The close is requested while the load runs; the load has to be cancelled before the window
    // may close.
    WhenProgressReaches(*run, 30, [w] { w->close(); });
    QTest::mouseClick(ButtonUpdateLocal(w), Qt::LeftButton);

    QCOMPARE(run->messages.Texts(),
             QStringList{"A transfer with the Sonvault is running.\nCancel it and close Pellaro?"});
    QVERIFY(!w->TransferRunning());
    // The close goes ahead once the load has stopped.
    QTRY_VERIFY(!w->isVisible());
    // Nothing from the cancelled load is kept in the work folder.
    QCOMPARE(FilesIn(work.current()), QStringList{});
}

QTEST_MAIN(TestWindowTransfer)
#include "tst_windowtransfer.moc"
