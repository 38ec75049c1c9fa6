// The main window driven through its real widgets, on a temporary work folder, with the
// scripted message boxes.
#include "HttpTestServer.h"
#include "Mbbuttonsf.h"
#include "ModalHelper.h"
#include "ScriptedMessageService.h"
#include "SignedUpdates.h"
#include "Startup.h"
#include "TestFolders.h"
#include "UnitConnect.h"
#include "UnitProgress.h"
#include "UnitUpdater.h"
#include "UnitUserID.h"
#include "Updater.h"
#include "WindowParts.h"
#include "WorkFolder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

using Entry = ScriptedMessageService::Entry;

// One run of the program on a work folder.
struct Run
{
    // Every message box the program raises is recorded here with its kind, text, caption, icon and
    // buttons. Answers queued with Answer are used in the order queued, which
    // failedSaveAtCloseKeepsWindow relies on with two answers in a row. Where nothing is queued,
    // the test comments mark the question as answered Yes.
    ScriptedMessageService messages;
    // Every URL the program asks to open is collected here and never reaches the desktop, so
    // helpAndBrowse can check the help and folder targets in the order they were asked for.
    QList<QUrl> opened;
    // Declared after messages, so it is destroyed first: the windows that were handed a reference
    // to messages go before messages does.
    PellaroWindows windows;

    // The pointer is owned by windows; it becomes null once FormServerSetup is reset, as in the
    // window-destroyed row of openEditorCommittedOnEveryPath.
    TFormServerSetup* w() const { return windows.FormServerSetup.get(); }
};

// Builds the program's windows on a given work folder, with the capture-device list, the argument
// list and the program folder supplied by the test. The default program folder is the build's
// binary folder, where the button pictures and the help file lie. Construction can throw before a
// Run is returned; workFolderCannotBeCreated and missingPicturesEndTheStart catch that.
std::unique_ptr<Run> Start(const QString& workFolder, QStringList devices = {}, QStringList arguments = {},
                           QString programFolder = BinDir())
{
    // The Run lives on the heap so that the raw pointer captured by openUrl stays valid when the
    // unique_ptr is moved out to the caller.
    auto run = std::make_unique<Run>();
    ServerSetupOptions options;
    options.workFolder = workFolder;
    options.programFolder = programFolder;
    options.arguments = std::move(arguments);
    // Captured by value: the callback outlives this call, so it must not refer to the parameter.
    options.captureDevices = [devices] { return devices; };
    Run* r = run.get();
    // Returns true so that every open counts as successful.
    options.openUrl = [r](const QUrl& url) {
        r->opened << url;
        return true;
    };
    // The scripted service is passed by reference and must therefore outlive the windows, which
    // the member order in Run ensures.
    run->windows = CreatePellaroWindows(run->messages, std::move(options));
    return run;
}

// Writes one account file, named "USR." plus the name, holding the password and the number on
// CRLF-terminated lines. For example ("A", "1", "1") gives USR.A containing "1\r\n1\r\n". A
// failing QVERIFY returns only from this helper, so the calling test keeps running.
void WriteAccount(const QString& folder, const QByteArray& name, const QByteArray& password, const QByteArray& number)
{
    // The file name is appended directly, so the folder passed in must end with a separator;
    // callers pass work.current().
    QVERIFY(WriteTestFile(folder + "USR." + QString::fromLatin1(name), password + "\r\n" + number + "\r\n"));
}

// Collects one column of the top-level rows in their display order, so comparisons check the
// sorting as the user sees it.
QStringList Column(const QTreeWidget* view, int column)
{
    QStringList texts;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        texts << view->topLevelItem(i)->text(column);
    return texts;
}

// Matches column 0 exactly, case included, and returns the first such row, or nullptr when there
// is none.
QTreeWidgetItem* Row(const QTreeWidget* view, const QString& caption)
{
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        if (view->topLevelItem(i)->text(0) == caption)
            return view->topLevelItem(i);
    }
    return nullptr;
}

// The view keeps each row's position in the snapshot list as UserRole data on column 0. Tests use
// it to check that a row still points at its own account or number after sorting, deleting or
// renaming.
int Index(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).toInt();
}

// Clicks 10 pixels into the section at half the header's height, so the click lands on the section
// and not on its border with the previous one. Callers show the window first so that the header
// has real geometry.
void ClickHeader(QTreeWidget* view, int section)
{
    QHeaderView* h = view->header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(section) + 10, h->height() / 2));
}

// Fills the account editor when it opens and presses OK (or Escape when ok is false).
void FillEditor(const QString& user, const QString& password, const QString& number, bool ok = true)
{
    // Armed before the click that opens the dialog, because exec blocks that click until this
    // callback closes the dialog. Everything is captured by value because the callback runs after
    // FillEditor has returned.
    WhenModal([=](QWidget* modal) {
        auto* dlg = qobject_cast<TFormFTPAccount*>(modal);
        QVERIFY(dlg);
        // A null QString leaves a field as the editor filled it. failedSaveAtCloseKeepsWindow
        // passes QString() for password and number, so only the name changes.
        if (!user.isNull()) {
            // Selecting all first makes the typed text replace the field's contents instead of
            // being inserted beside them.
            dlg->EditUsername->selectAll();
            QTest::keyClicks(dlg->EditUsername, user);
        }
        if (!password.isNull()) {
            dlg->EditPassword->selectAll();
            QTest::keyClicks(dlg->EditPassword, password);
        }
        if (!number.isNull()) {
            // The editor shows either the line spin box or the number field, depending on its
            // mode. In line mode the text is converted with toInt, so "6" sets 6 and a text that
            // is not a number gives 0.
            if (dlg->LineMode()) {
                dlg->SpinEditLine->setValue(number.toInt());
            } else {
                dlg->EditNumber->selectAll();
                QTest::keyClicks(dlg->EditNumber, number);
            }
        }
        // Escape is sent to the name field so that it reaches the dialog as a rejection and not
        // the main window.
        if (ok)
            QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        else
            QTest::keyClick(dlg->EditUsername, Qt::Key_Escape);
        // A refused OK leaves the dialog open: cancel it so that the test goes on.
        if (dlg->isVisible())
            dlg->reject();
    });
}

// A click on the radio button's circle (the button's middle may lie right of its text).
void ClickRadio(QButtonGroup* group, int id)
{
    // group->button returns nullptr for an id that is not in the group; tests use the ids whose
    // captions layout checks.
    QAbstractButton* b = group->button(id);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

QLineEdit* NumberEditor(QTreeWidget* view)
{
    // The in-place number editor is found by its object name. It exists only while an edit is
    // open, so a null result is how the tests see that the editor has closed.
    return view->findChild<QLineEdit*>(QStringLiteral("NumberEditor"));
}

} // namespace

// Each slot builds its own program with Start on a fresh TempWorkFolder, so no window state
// carries over between slots. The tests that change environment variables restore them before they
// end.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void firstRunOnEmptyDataHome();
    void workFolderCannotBeCreated();
    // Each _data slot supplies the rows of the slot of the same name without the suffix; Qt Test
    // runs that slot once per row and QFETCH reads the row's values.
    void placement_data();
    void placement();
    void settingsAcrossRestart();
    void addressArgument();
    void captureDevices_data();
    void captureDevices();
    void sortingKeptAfterRestart();
    void sortColumnOutOfRange_data();
    void sortColumnOutOfRange();
    void newAccount_data();
    void newAccount();
    void duplicateOfLoadedLowerCaseName();
    void editWithEnterKey();
    void deleteAccountRenumbers();
    void deleteAllWithCancel_data();
    void deleteAllWithCancel();
    void recorderTypeAndLineCheck();
    void newNumberCancelled();
    void numberEditing();
    void deleteNumberRenumbers();
    void listModeIsNoChange();
    void listModeOutOfRangeKept();
    void closeQuestion_data();
    void closeQuestion();
    void saveThenCloseStillAsks();
    void failedSaveAtCloseKeepsWindow();
    void openEditorCommittedOnEveryPath_data();
    void openEditorCommittedOnEveryPath();
    void ixtaListModeSurvivesFileSave();
    void fileSaveWhileFolderLocked();
    void checkUpdate_data();
    void checkUpdate();
    void updateOutcomeToldOnceAtStart_data();
    void updateOutcomeToldOnceAtStart();
    void audioLawFromReport_data();
    void audioLawFromReport();
    void messageState_data();
    void messageState();
    void helpAndBrowse();
    void progressWindow();
    void missingPicturesEndTheStart();
};

void TestMainWindow::layout()
{
    // TempWorkFolder gives a fresh folder for this slot only, removed when it goes out of scope.
    TempWorkFolder work;
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    // The caption, with the place of the unsaved-changes mark.
    QCOMPARE(w->windowTitle(), QStringLiteral("Pellaro[*]"));
    // The design minimum, or more when the contents need it.
    QVERIFY(w->minimumSize().width() >= 420 && w->minimumSize().height() >= 405);
    // Help context 10 matches the context-10 anchor that helpAndBrowse finds in the help file and
    // opens with F1 on the account list.
    QCOMPARE(w->property("helpContext").toInt(), 10);
    QVERIFY(w->statusBar());
    QCOMPARE(w->statusBar()->currentMessage(), QString());

    // Three tabs; the number list is on index 2, which tests select before they use its buttons.
    QCOMPARE(PageControl1(w)->count(), 3);
    QCOMPARE(PageControl1(w)->tabText(0), QStringLiteral("FTP accounts"));
    QCOMPARE(PageControl1(w)->tabText(1), QStringLiteral("Notification message"));
    QCOMPARE(PageControl1(w)->tabText(2), QStringLiteral("Black / White List"));

    // Menus with their separators.
    QStringList menus;
    // Each top-level action is expected to carry a menu. Separators are written as "-" so that
    // their positions are compared along with the captions.
    for (QAction* top : w->menuBar()->actions()) {
        QStringList items;
        for (QAction* a : top->menu()->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        menus << top->text() + ": " + items.join(QLatin1Char('|'));
    }
    // The ampersand marks the mnemonic letter and is part of the compared text.
    QCOMPARE(menus, (QStringList{"&File: &Save|-|Browse to the archive directory|-|E&xit",
                                 "Edit: Delete all FTP accounts|Delete all items in number list",
                                 "&Help: &Contents|Check &Update|&About..."}));

    // Each of the three pages has its own Load and Save pair: without a suffix on the first page,
    // with 2 and 3 on the other two.
    const QList<std::pair<QPushButton*, QString>> buttons{{ButtonNew(w), "New"},
                                                          {ButtonEdit(w), "Edit"},
                                                          {ButtonDelete(w), "Delete"},
                                                          {ButtonUpdateLocal(w), "&Load from Sonvault"},
                                                          {ButtonUpdateFaxServer(w), "&Save to Sonvault"},
                                                          {DeleteMsg(w), "&Delete"},
                                                          {ButtonUpdateLocal2(w), "&Load from Sonvault"},
                                                          {ButtonUpdateFaxServer2(w), "&Save to Sonvault"},
                                                          {NewNumberBtn(w), "&New"},
                                                          {EditNumberBtn(w), "&Edit"},
                                                          {DeleteNumberBtn(w), "&Delete"},
                                                          {ButtonUpdateLocal3(w), "&Load from Sonvault"},
                                                          {ButtonUpdateFaxServer3(w), "&Save to Sonvault"}};
    for (const auto& [button, caption] : buttons) {
        QCOMPARE(button->text(), caption);
        // Design sizes are the least sizes: 130 x 25 buttons on a panel 145 wide.
        // (The sizes the layouts give at each font are checked by tst_windowfit.)
        QVERIFY(button->minimumSizeHint().width() >= 130 && button->minimumSizeHint().height() >= 25);
        QVERIFY(button->parentWidget()->minimumSizeHint().width() >= 145);
    }
    // Lists the captions of a group's buttons in the order the group returns them.
    const auto radios = [](QButtonGroup* g) {
        QStringList t;
        for (QAbstractButton* b : g->buttons())
            t << b->text();
        return t;
    };
    QCOMPARE(RecorderType(w)->title(), QStringLiteral("Recorder type"));
    QCOMPARE(radios(RecorderTypeItems(w)), (QStringList{"Ixta", "Other devices"}));
    QCOMPARE(AudioFormatChoice(w)->title(), QStringLiteral("Audio recording format"));
    QCOMPARE(radios(AudioFormatChoiceItems(w)), (QStringList{"a-Law (other countries)", "mu-Law (U.S.A.)"}));
    // Id 0, a-law, is checked before any report is applied.
    QCOMPARE(AudioFormatChoiceItems(w)->checkedId(), 0);
    QCOMPARE(NumberListGrp(w)->title(), QStringLiteral("Number list"));
    QCOMPARE(radios(NumberListGrpItems(w)), (QStringList{"None", "Black list", "White list"}));
    // Id 0, None, is the list mode checked at start.
    QCOMPARE(NumberListGrpItems(w)->checkedId(), 0);

    QCOMPARE(ListViewUserID(w)->headerItem()->text(0), QStringLiteral("Name"));
    // Both account columns keep at least the design width of 125.
    QVERIFY(ListViewUserID(w)->columnWidth(0) >= 125);
    QVERIFY(ListViewUserID(w)->columnWidth(1) >= 125);
    QCOMPARE(NumberListView(w)->columnCount(), 1);
    QCOMPARE(NumberListView(w)->headerItem()->text(0), QStringLiteral("Number"));
    QCOMPARE(MbButtons1(w)->objectName(), QStringLiteral("MbButtons1"));
    // Compared exactly, unlike the buttons' least sizes above.
    QCOMPARE(MbButtons1(w)->minimumSize(), QSize(289, 81));
    QCOMPARE(RecordLevelPg(w)->value(), 0);

    // The entry created the other windows, owned by the main window.
    QVERIFY(run->windows.FormFTPAccount && run->windows.FormFTPAccount->parent() == w);
    QVERIFY(run->windows.FormProgress && run->windows.FormProgress->parent() == w);
    QVERIFY(run->windows.FormConnect && run->windows.FormConnect->parent() == w);
    // Five buttons in the strip whose pictures missingPicturesEndTheStart removes.
    QCOMPARE(MbButtons1(w)->ButtonCount(), 5);
}

void TestMainWindow::firstRunOnEmptyDataHome()
{
    // The temporary data home is empty, so no work folder exists under it yet.
    QTemporaryDir home;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    // An empty work folder makes the program pick its default folder below the data home. The
    // variable is set only around Start because the folder is resolved during construction, and it
    // is restored at once for the later slots.
    auto run = Start(QString());
    qputenv("XDG_DATA_HOME", saved);
    TFormServerSetup* w = run->w();

    // The expected path ends with a slash, as WorkFolder returns it.
    const QString folder = home.path() + QStringLiteral("/Marbeck/Pellaro/");
    QCOMPARE(w->WorkFolder(), folder);
    // Both subfolders are created on the first run.
    QVERIFY(QFileInfo(folder + "current").isDir());
    QVERIFY(QFileInfo(folder + "get").isDir());
    // 21 is the standard FTP port, taken when no settings file exists.
    QCOMPARE(w->Port(), 21);
    QVERIFY(w->Address().isEmpty());
    QCOMPARE(w->SortColumn(), 0);
    // An empty local copy: no accounts, no numbers, list mode None, other devices.
    QCOMPARE(ListViewUserID(w)->topLevelItemCount(), 0);
    QCOMPARE(NumberListView(w)->topLevelItemCount(), 0);
    QCOMPARE(NumberListGrpItems(w)->checkedId(), 0);
    // Without a report file the recorder type is id 1, other devices, and column 1 is titled for
    // telephone numbers.
    QCOMPARE(RecorderTypeItems(w)->checkedId(), 1);
    QCOMPARE(ListViewUserID(w)->headerItem()->text(1), QStringLiteral("Telephone number"));
    // A first run asks nothing.
    QVERIFY(run->messages.entries.isEmpty());

    // Centred at the design size: 555 x 454 below the menu bar.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The central widget and the status bar together leave out the menu bar, so the design height
    // is compared without it.
    QCOMPARE(w->centralWidget()->height() + w->statusBar()->height(), 454);
    QCOMPARE(w->width(), 555);
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    // Within the frame's few pixels, which the platform adds when the window is shown.
    QVERIFY(qAbs(w->frameGeometry().center().x() - desk.center().x()) <= 3);
    QVERIFY(qAbs(w->frameGeometry().center().y() - desk.center().y()) <= 3);

    // The settings file is not written before the close.
    QVERIFY(!QFileInfo::exists(folder + "pellaro.ini"));
    QVERIFY(w->close());
    // The settings file is created at the first close, with all seven keys.
    const QByteArray ini = ReadTestFile(folder + "pellaro.ini");
    // The three section headers are checked along with the seven keys; Width is checked at its
    // value because the window kept its design width.
    for (const char* key : {"[Position]", "PosX=", "PosY=", "Width=555", "Height=", "[Sonvault]", "Address=", "Port=21",
                            "[Visual]", "SortColumn=0"})
        QVERIFY2(ini.contains(key), key);
}

void TestMainWindow::workFolderCannotBeCreated()
{
    QTemporaryDir home;
    // A file where the folder chain should start: the work folder cannot be created.
    QVERIFY(WriteTestFile(home.path() + "/blocked", "x"));
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // The data home is the file itself, so creating the folders below it must fail.
    qputenv("XDG_DATA_HOME", (home.path() + "/blocked").toLocal8Bit());
    QString message;
    // Start throws before a Run is returned, so no run is ever bound. If nothing were thrown,
    // message would stay empty and the compare below would show it.
    try {
        auto run = Start(QString());
    } catch (const WorkFolderError& e) {
        message = QString::fromLocal8Bit(e.what());
    }
    qputenv("XDG_DATA_HOME", saved);
    // The message names the folder without a trailing slash.
    QCOMPARE(message, "Cannot create settings directory " + home.path() + "/blocked/Marbeck/Pellaro");
    // No main window is left among the top-level widgets after the failed construction.
    QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
            std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                         [](QWidget* w) { return qobject_cast<TFormServerSetup*>(w) != nullptr; }));
}

void TestMainWindow::placement_data()
{
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<bool>("honoured");
    // The rows sit on each side of the limits: a stored geometry is honoured at 291 x 301 or
    // larger with x and y not negative, and refused at a width of 290, a height of 300, or a
    // negative x or y.
    QTest::newRow("291 x 301 honoured") << QList<int>{10, 20, 291, 301} << true;
    QTest::newRow("larger honoured") << QList<int>{0, 0, 640, 480} << true;
    QTest::newRow("width 290 centred") << QList<int>{10, 20, 290, 400} << false;
    QTest::newRow("height 300 centred") << QList<int>{10, 20, 400, 300} << false;
    QTest::newRow("negative x centred") << QList<int>{-5, 20, 600, 500} << false;
    QTest::newRow("negative y centred") << QList<int>{5, -1, 600, 500} << false;
}

void TestMainWindow::placement()
{
    // The four values are x, y, width and height, in the order the settings file is written.
    QFETCH(QList<int>, stored);
    QFETCH(bool, honoured);
    TempWorkFolder work;
    QVERIFY(
        WriteTestFile(work.path() + "pellaro.ini", QStringLiteral("[Position]\nPosX=%1\nPosY=%2\nWidth=%3\nHeight=%4\n")
                                                       .arg(stored[0])
                                                       .arg(stored[1])
                                                       .arg(stored[2])
                                                       .arg(stored[3])
                                                       .toLatin1()));
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    if (honoured) {
        // The place and size are taken as stored; the window's minimum size still applies.
        QCOMPARE(w->pos(), QPoint(stored[0], stored[1]));
        // With the design minimum of at least 420 x 405, a stored 291 x 301 comes out at the
        // minimum size, while 640 x 480 is kept as stored.
        QCOMPARE(w->size(), QSize(stored[2], stored[3]).expandedTo(w->minimumSize()));
    } else {
        // A refused geometry falls back to the design width, centred on the available desktop.
        QCOMPARE(w->width(), 555);
        const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
        // The window is not shown here, so no frame is added, and the tolerance is tighter than in
        // firstRunOnEmptyDataHome.
        QVERIFY(qAbs(w->frameGeometry().center().x() - desk.center().x()) <= 1);
    }
}

void TestMainWindow::settingsAcrossRestart()
{
    TempWorkFolder work;
    {
        auto run = Start(work.path());
        TFormServerSetup* w = run->w();
        // Shown before moving and resizing, so the header click below finds real geometry and the
        // stored position is that of the moved window.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->move(40, 30);
        w->resize(610, 520);
        w->SetAddress("192.168.10.20");
        w->SetPort(2121);
        // A click on the second header selects sort column 1, which the close stores.
        ClickHeader(ListViewUserID(w), 1);
        QCOMPARE(w->SortColumn(), 1);
        QVERIFY(w->close());
    }
    // ReadSettings parses the file written by the close.
    const Settings s = ReadSettings(work.path() + "pellaro.ini");
    QCOMPARE(QList<int>({s.PosX, s.PosY, s.Width, s.Height, s.Port, s.SortColumn}),
             QList<int>({40, 30, 610, 520, 2121, 1}));
    QCOMPARE(s.Address, QByteArray("192.168.10.20"));
    // The settings hold no user name and no password.
    QVERIFY(!ReadTestFile(work.path() + "pellaro.ini").toLower().contains("pass"));

    // A second Start on the same folder must take up every stored value.
    auto again = Start(work.path());
    QCOMPARE(again->w()->pos(), QPoint(40, 30));
    QCOMPARE(again->w()->size(), QSize(610, 520));
    QCOMPARE(again->w()->Address(), QByteArray("192.168.10.20"));
    QCOMPARE(again->w()->Port(), 2121);
    QCOMPARE(again->w()->SortColumn(), 1);
}

void TestMainWindow::addressArgument()
{
    TempWorkFolder work;
    QVERIFY(WriteTestFile(work.path() + "pellaro.ini", "[Sonvault]\nAddress=stored.host\nPort=2000\n"));
    auto plain = Start(work.path());
    // With no argument, the stored address and port are used.
    QCOMPARE(plain->w()->Address(), QByteArray("stored.host"));
    QCOMPARE(plain->w()->Port(), 2000);
    // "-u" is what the update copier passes when it restarts the program.
    auto given = Start(work.path(), {}, {QStringLiteral("-u"), QStringLiteral("address=rec.example")});
    // The address given in the argument replaces the stored one and comes back in upper case.
    QCOMPARE(given->w()->Address(), QByteArray("REC.EXAMPLE"));
}

void TestMainWindow::captureDevices_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::newRow("no input device") << QStringList{};
    QTest::newRow("two devices") << QStringList{"USB Headset", "Built-in Microphone"};
}

void TestMainWindow::captureDevices()
{
    QFETCH(QStringList, devices);
    TempWorkFolder work;
    auto run = Start(work.path(), devices);
    QStringList items;
    for (int i = 0; i < RecordDevicesCB(run->w())->count(); ++i)
        items << RecordDevicesCB(run->w())->itemText(i);
    // A fixed first entry for the default device is followed by the devices in the order
    // captureDevices returned them; with no device the list holds that entry only.
    QCOMPARE(items, QStringList{"Default Audio Device"} + devices);
    // The default entry is selected in either case.
    QCOMPARE(RecordDevicesCB(run->w())->currentIndex(), 0);
}

void TestMainWindow::sortingKeptAfterRestart()
{
    TempWorkFolder work;
    // Names and numbers are chosen so that name order and number order differ.
    WriteAccount(work.current(), "bob", "b", "3");
    WriteAccount(work.current(), "Alice", "a", "1");
    WriteAccount(work.current(), "ALAN", "c", "2");
    {
        auto run = Start(work.path());
        TFormServerSetup* w = run->w();
        // Loaded names are shown as stored, without upper-casing, sorted by column 0.
        QCOMPARE(Column(ListViewUserID(w), 0), (QStringList{"ALAN", "Alice", "bob"}));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        ClickHeader(ListViewUserID(w), 1);
        // Column 1 sorts by number, 1, 2, 3, which gives Alice, ALAN, bob.
        QCOMPARE(Column(ListViewUserID(w), 0), (QStringList{"Alice", "ALAN", "bob"}));
        ClickHeader(ListViewUserID(w), 0);
        QCOMPARE(Column(ListViewUserID(w), 0), (QStringList{"ALAN", "Alice", "bob"}));
        // The test ends on column 1 so that the restart has a non-default column to read back.
        ClickHeader(ListViewUserID(w), 1);
        // Every row still points at its own account.
        for (int i = 0; i < 3; ++i) {
            const QTreeWidgetItem* row = ListViewUserID(w)->topLevelItem(i);
            // Sorting reorders only the rows, never the snapshot: each row reaches its account
            // through Index.
            QCOMPARE(row->text(0).toLatin1(), w->Snapshot().Accounts[Index(row)].Name);
        }
        QVERIFY(w->close());
    }
    auto again = Start(work.path());
    QCOMPARE(again->w()->SortColumn(), 1);
    // Numbers in ascending order show that the stored column was applied when the accounts were
    // loaded.
    QCOMPARE(Column(ListViewUserID(again->w()), 1), (QStringList{"1", "2", "3"}));
    QCOMPARE(ListViewUserID(again->w())->headerItem()->text(1), QStringLiteral("Telephone number"));
}

void TestMainWindow::sortColumnOutOfRange_data()
{
    QTest::addColumn<int>("column");
    // Values outside 0 and 1, on both sides of the range.
    QTest::newRow("2") << 2;
    QTest::newRow("7") << 7;
    QTest::newRow("-1") << -1;
}

void TestMainWindow::sortColumnOutOfRange()
{
    QFETCH(int, column);
    TempWorkFolder work;
    QVERIFY(WriteTestFile(work.path() + "pellaro.ini", "[Visual]\nSortColumn=" + QByteArray::number(column) + "\n"));
    WriteAccount(work.current(), "bob", "b", "3");
    WriteAccount(work.current(), "Alice", "a", "1");
    WriteAccount(work.current(), "ALAN", "c", "2");
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    // The stored column is kept as read, not clamped.
    QCOMPARE(w->SortColumn(), column);
    // Every pair compares equal: the rows stay in the order of the accounts.
    QCOMPARE(ListViewUserID(w)->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const QTreeWidgetItem* row = ListViewUserID(w)->topLevelItem(i);
        QCOMPARE(Index(row), i);
        // Each row is compared with the next, wrapping from the last row to the first through (i +
        // 1) % 3, so all three pairs are covered.
        QCOMPARE(w->ListViewUserIDCompare(row, ListViewUserID(w)->topLevelItem((i + 1) % 3)), 0);
    }
    // A new account is added at the end, unsorted, and the column survives the close.
    FillEditor(QStringLiteral("aaron"), QStringLiteral("pw"), QStringLiteral("5"));
    QTest::mouseClick(ButtonNew(w), Qt::LeftButton);
    QCOMPARE(Column(ListViewUserID(w), 0).last(), QStringLiteral("AARON"));
    // The new account makes the close ask whether to upload; No lets it close.
    run->messages.Answer(MsgResult::No);
    QVERIFY(w->close());
    // The column survives the close unchanged, out of range as it was.
    QCOMPARE(ReadSettings(work.path() + "pellaro.ini").SortColumn, column);
}

void TestMainWindow::newAccount_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("other devices: telephone number") << QByteArray("SONVAULT X") << "030 1234" << QByteArray("0301234");
    QTest::newRow("Ixta: line from the spin field") << QByteArray("IXTA") << "6" << QByteArray("6");
    QTest::newRow("Ixta: default line 4") << QByteArray("IXTA") << QString() << QByteArray("4");
}

void TestMainWindow::newAccount()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, number);
    QFETCH(QByteArray, stored);
    TempWorkFolder work;
    // The report is written before Start because it is read at load.
    QVERIFY(WriteTestFile(work.current() + "osreply.txt", report + "\r\n"));
    // With one account already present, the new account is appended at index 1 while the display
    // puts it first.
    WriteAccount(work.current(), "ZOE", "z", "1");
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    FillEditor(QStringLiteral("anna"), QStringLiteral("secret"), number);
    QTest::mouseClick(ButtonNew(w), Qt::LeftButton);
    QCOMPARE(w->Snapshot().Accounts.size(), 2);
    // Name, password and number; the name typed as anna is stored as ANNA.
    QCOMPARE(w->Snapshot().Accounts[1], (tFTPInfo{"ANNA", "secret", stored}));
    QVERIFY(w->Snapshot().Modified);
    // Shown in upper case, sorted in, selected, pointing at the new account.
    QCOMPARE(Column(ListViewUserID(w), 0), (QStringList{"ANNA", "ZOE"}));
    QTreeWidgetItem* row = ListViewUserID(w)->topLevelItem(0);
    QVERIFY(row->isSelected());
    // Row 0 on screen points at index 1 in the snapshot.
    QCOMPARE(Index(row), 1);
    QCOMPARE(row->text(1).toLatin1(), stored);

    // Cancel changes nothing.
    FillEditor(QStringLiteral("mary"), QStringLiteral("pw"), QStringLiteral("1"), false);
    QTest::mouseClick(ButtonNew(w), Qt::LeftButton);
    QCOMPARE(w->Snapshot().Accounts.size(), 2);
    QCOMPARE(ListViewUserID(w)->topLevelItemCount(), 2);
}

void TestMainWindow::duplicateOfLoadedLowerCaseName()
{
    TempWorkFolder work;
    // Loaded in lower case and kept that way, as the next line shows.
    WriteAccount(work.current(), "anna", "pw", "3");
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    QCOMPARE(w->Snapshot().Accounts[0].Name, QByteArray("anna"));
    // Typed in lower case and stored in upper case, the new name clashes with the loaded anna.
    FillEditor(QStringLiteral("ANNA"), QStringLiteral("x"), QStringLiteral("1"));
    QTest::mouseClick(ButtonNew(w), Qt::LeftButton);
    // The refusal leaves the editor open and FillEditor then rejects it; no account is added and
    // Modified stays false.
    QCOMPARE(run->messages.Texts(), QStringList{"FTP Username ANNA is already in use."});
    QCOMPARE(w->Snapshot().Accounts.size(), 1);
    QVERIFY(!w->Snapshot().Modified);
}

void TestMainWindow::editWithEnterKey()
{
    TempWorkFolder work;
    // This report puts the editor in line mode.
    QVERIFY(WriteTestFile(work.current() + "osreply.txt", "IXTA\r\n"));
    // A stored number that is no line, so the editor shows its default line.
    WriteAccount(work.current(), "ALAN", "a", "not a line");
    WriteAccount(work.current(), "BOB", "b", "2");
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The row pointer is kept because the list is not sorted again and the same row must carry the
    // new name.
    QTreeWidgetItem* alan = Row(ListViewUserID(w), QStringLiteral("ALAN"));
    ListViewUserID(w)->setCurrentItem(alan);

    // Enter opens the editor on the account; a number that is no line shows 4; the new name
    // is stored in upper case and the list is not sorted again.
    int shownLine = 0;
    QString caption;
    // Captured by reference: the callback runs during the keyClick below, while these locals are
    // still alive.
    WhenModal([&](QWidget* modal) {
        auto* dlg = qobject_cast<TFormFTPAccount*>(modal);
        caption = dlg->windowTitle();
        shownLine = dlg->SpinEditLine->value();
        dlg->EditUsername->selectAll();
        QTest::keyClicks(dlg->EditUsername, QStringLiteral("zed"));
        QTest::keyPress(dlg->EditUsername, Qt::Key_Return); // the default button closes on the press
        if (dlg->isVisible())
            dlg->reject();
    });
    QTest::keyClick(ListViewUserID(w), Qt::Key_Return);
    // The release of that Return reaches the list once the editor is gone: it must not open
    // the editor again.
    bool reopened = false;
    // The qWait below gives a reopened editor time to appear and be caught here.
    WhenModal(
        [&](QWidget* modal) {
            reopened = true;
            static_cast<QDialog*>(modal)->reject();
        },
        200);
    QTest::keyRelease(ListViewUserID(w), Qt::Key_Return);
    QTest::qWait(250);
    QVERIFY(!reopened);
    QCOMPARE(caption, QStringLiteral("Edit FTP User"));
    QCOMPARE(shownLine, 4);
    QCOMPARE(w->Snapshot().Accounts[Index(alan)], (tFTPInfo{"ZED", "a", "4"}));
    // ZED stays where ALAN was: the list is not sorted again after the edit.
    QCOMPARE(Column(ListViewUserID(w), 0), (QStringList{"ZED", "BOB"}));
    QCOMPARE(alan->text(1), QStringLiteral("4"));
    QVERIFY(w->Snapshot().Modified);

    // Without a selection Edit does nothing.
    ListViewUserID(w)->clearSelection();
    QTest::mouseClick(ButtonEdit(w), Qt::LeftButton);
    // No dialog is open after the click.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::deleteAccountRenumbers()
{
    TempWorkFolder work;
    WriteAccount(work.current(), "A", "1", "1");
    WriteAccount(work.current(), "B", "2", "2");
    WriteAccount(work.current(), "C", "3", "3");
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    QTreeWidgetItem* target = nullptr;
    // Finds the row pointing at index 1, the middle account, whatever the display order.
    for (int i = 0; i < 3; ++i) {
        if (Index(ListViewUserID(w)->topLevelItem(i)) == 1)
            target = ListViewUserID(w)->topLevelItem(i);
    }
    const QString name = target->text(0);
    ListViewUserID(w)->setCurrentItem(target);

    // No is queued for the first Delete, so nothing is removed and Modified stays false.
    run->messages.Answer(MsgResult::No);
    QTest::keyClick(ListViewUserID(w), Qt::Key_Delete);
    QCOMPARE(w->Snapshot().Accounts.size(), 3);
    QVERIFY(!w->Snapshot().Modified);

    QTest::keyClick(ListViewUserID(w), Qt::Key_Delete); // answered Yes
    const Entry& ask = run->messages.entries.last();
    // The question names the account by its shown name.
    QCOMPARE(ask.text, "Do you want to delete the entry for " + name + "?");
    QCOMPARE(ask.caption, QStringLiteral("Pellaro"));
    QCOMPARE(ask.icon, MsgIcon::Question);
    QCOMPARE(ask.buttons, MsgButtons::YesNo);
    QCOMPARE(w->Snapshot().Accounts.size(), 2);
    QVERIFY(w->Snapshot().Modified);
    QCOMPARE(ListViewUserID(w)->topLevelItemCount(), 2);
    // After deleting index 1 the remaining rows must hold 0 and 1: the account that was at index 2
    // moves down to 1, and each row still shows its own account's name.
    QList<int> indices;
    for (int i = 0; i < 2; ++i) {
        const QTreeWidgetItem* row = ListViewUserID(w)->topLevelItem(i);
        indices << Index(row);
        QCOMPARE(row->text(0).toLatin1(), w->Snapshot().Accounts[Index(row)].Name);
        QVERIFY(row->text(0) != name);
    }
    std::sort(indices.begin(), indices.end());
    QCOMPARE(indices, (QList<int>{0, 1}));
}

void TestMainWindow::deleteAllWithCancel_data()
{
    QTest::addColumn<bool>("accounts");
    QTest::addColumn<int>("answer");
    QTest::newRow("accounts, Cancel") << true << int(MsgResult::Cancel);
    QTest::newRow("accounts, OK") << true << int(MsgResult::Ok);
    QTest::newRow("numbers, Cancel") << false << int(MsgResult::Cancel);
    QTest::newRow("numbers, OK") << false << int(MsgResult::Ok);
}

void TestMainWindow::deleteAllWithCancel()
{
    QFETCH(bool, accounts);
    QFETCH(int, answer);
    TempWorkFolder work;
    WriteAccount(work.current(), "A", "1", "1");
    WriteAccount(work.current(), "B", "2", "2");
    QVERIFY(WriteTestFile(work.current() + "BLACK.TXT", "111\r\n222\r\n"));
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    // The answer is queued before the trigger, because the question is asked inside it.
    run->messages.Answer(MsgResult(answer));
    (accounts ? Deleteall1(w) : Deleteallitemsinnumberlist1(w))->trigger();
    const Entry& ask = run->messages.entries.last();
    QCOMPARE(ask.text, accounts ? QStringLiteral("All FTP account entries will be deleted.")
                                : QStringLiteral("The number list will be cleared."));
    QCOMPARE(ask.caption, QStringLiteral("Pellaro"));
    QCOMPARE(ask.icon, MsgIcon::Warning);
    QCOMPARE(ask.buttons, MsgButtons::OkCancel);
    const bool cleared = MsgResult(answer) == MsgResult::Ok;
    QCOMPARE(w->Snapshot().Modified, cleared);
    // Only the chosen list is cleared; the other keeps its two entries, so OK on numbers leaves
    // both accounts in place.
    QCOMPARE(w->Snapshot().Accounts.size(), accounts && cleared ? 0 : 2);
    QCOMPARE(ListViewUserID(w)->topLevelItemCount(), accounts && cleared ? 0 : 2);
    QCOMPARE(w->Snapshot().Numbers.size(), !accounts && cleared ? 0 : 2);
    QCOMPARE(NumberListView(w)->topLevelItemCount(), !accounts && cleared ? 0 : 2);
}

void TestMainWindow::recorderTypeAndLineCheck()
{
    TempWorkFolder work;
    // A telephone number, which is not a valid line.
    WriteAccount(work.current(), "JOHN", "pw", "0301234");
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(RecorderTypeItems(w)->checkedId(), 1);

    // Clicking the selected type changes nothing.
    ClickRadio(RecorderTypeItems(w), 1);
    QVERIFY(!w->Snapshot().Modified);
    // While in telephone-number mode the line check passes without a message.
    QVERIFY(w->CheckLineNumbers());

    // Switching to type 0 changes the column title and marks the snapshot as changed.
    ClickRadio(RecorderTypeItems(w), 0);
    QCOMPARE(w->Snapshot().RecorderType, 0);
    QVERIFY(w->Snapshot().Modified);
    QCOMPARE(ListViewUserID(w)->headerItem()->text(1), QStringLiteral("Line"));
    // The stored number is left as it was; only the check reports it.
    QCOMPARE(w->Snapshot().Accounts[0].Number, QByteArray("0301234")); // never converted
    // The check fails and raises one message naming the account.
    QVERIFY(!w->CheckLineNumbers());
    QCOMPARE(run->messages.entries.size(), 1);
    QVERIFY(run->messages.entries[0].text.startsWith("User JOHN is assigned an invalid line number.\n"));

    // Back to other devices: the check passes again and no further message is raised, so the count
    // stays 1.
    ClickRadio(RecorderTypeItems(w), 1);
    QCOMPARE(ListViewUserID(w)->headerItem()->text(1), QStringLiteral("Telephone number"));
    QVERIFY(w->CheckLineNumbers());
    QCOMPARE(run->messages.entries.size(), 1);
}

void TestMainWindow::newNumberCancelled()
{
    TempWorkFolder work;
    QVERIFY(WriteTestFile(work.current() + "BLACK.TXT", "111\r\n"));
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    // Tab 2 is selected before showing so that the number buttons are visible and can be clicked.
    PageControl1(w)->setCurrentIndex(2);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // New adds an empty entry and opens the in-place editor on it.
    QTest::mouseClick(NewNumberBtn(w), Qt::LeftButton);
    QLineEdit* editor = NumberEditor(NumberListView(w));
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    // The empty number stays in memory and marks the snapshot as changed...
    QCOMPARE(w->Snapshot().Numbers, (QList<QByteArray>{"111", ""}));
    QVERIFY(w->Snapshot().Modified);
    QCOMPARE(NumberListView(w)->topLevelItemCount(), 2);
    // ...and is gone after writing and reading the local copy.
    Save1(w)->trigger();
    // LoadSnapshot reads the local copy into a fresh snapshot, reporting through the same message
    // service.
    ConfigSnapshot back;
    QVERIFY(LoadSnapshot(back, work.current(), run->messages));
    QCOMPARE(back.Numbers, QList<QByteArray>{"111"});
}

void TestMainWindow::numberEditing()
{
    TempWorkFolder work;
    QVERIFY(WriteTestFile(work.current() + "BLACK.TXT", "555\r\n"));
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    PageControl1(w)->setCurrentIndex(2);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTreeWidget* view = NumberListView(w);

    // Insert starts a new number; the accepted text reaches the list; the same number twice is kept.
    for (int i = 0; i < 2; ++i) {
        // The view needs focus so that the key event reaches it.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Insert);
        QLineEdit* editor = NumberEditor(view);
        QVERIFY(editor);
        // Numbers in the list keep their space, unlike account numbers.
        QTest::keyClicks(editor, QStringLiteral("0301 234"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor closes only once the event loop runs, so the check retries until it is gone.
        QTRY_VERIFY(!NumberEditor(view));
    }
    // Both entries of the same number are kept, appended after the loaded one.
    QCOMPARE(w->Snapshot().Numbers, (QList<QByteArray>{"555", "0301 234", "0301 234"}));
    QVERIFY(w->Snapshot().Modified);

    // F2 edits the selected number in place.
    w->Snapshot().Modified = false;
    QTreeWidgetItem* item = Row(view, QStringLiteral("555"));
    view->setCurrentItem(item);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F2);
    QLineEdit* editor = NumberEditor(view);
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("556"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!NumberEditor(view));
    // Entry 0 was the loaded 555; the edit replaced it in place.
    QCOMPARE(w->Snapshot().Numbers[0], QByteArray("556"));
    QVERIFY(w->Snapshot().Modified);

    // Accepting an unchanged text is no change.
    w->Snapshot().Modified = false;
    view->setCurrentItem(Row(view, QStringLiteral("556")));
    QTest::mouseClick(EditNumberBtn(w), Qt::LeftButton);
    editor = NumberEditor(view);
    QVERIFY(editor);
    // Return with the text unchanged commits nothing.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!NumberEditor(view));
    QVERIFY(!w->Snapshot().Modified);
}

void TestMainWindow::deleteNumberRenumbers()
{
    TempWorkFolder work;
    // The file order 333, 111, 222 sets the indices, so 333 has index 0.
    QVERIFY(WriteTestFile(work.current() + "BLACK.TXT", "333\r\n111\r\n222\r\n"));
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    QTreeWidget* view = NumberListView(w);
    QTreeWidgetItem* first = Row(view, QStringLiteral("333"));
    QCOMPARE(Index(first), 0);
    view->setCurrentItem(first);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete); // answered Yes
    const Entry& ask = run->messages.entries.last();
    QCOMPARE(ask.text, QStringLiteral("Do you want to delete the number 333 from the list?"));
    QCOMPARE(ask.caption, QStringLiteral("Pellaro"));
    QCOMPARE(ask.icon, MsgIcon::Question);
    QCOMPARE(ask.buttons, MsgButtons::YesNo);
    QCOMPARE(w->Snapshot().Numbers, (QList<QByteArray>{"111", "222"}));
    // After deleting index 0, 111 and 222 move down to 0 and 1.
    QCOMPARE(Index(Row(view, QStringLiteral("111"))), 0);
    QCOMPARE(Index(Row(view, QStringLiteral("222"))), 1);
    QVERIFY(w->Snapshot().Modified);

    // An edit after the renumbering changes the right number.
    view->setCurrentItem(Row(view, QStringLiteral("222")));
    QTest::mouseClick(EditNumberBtn(w), Qt::LeftButton);
    QLineEdit* editor = NumberEditor(view);
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("999"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The commit happens as the editor closes, so the compare retries; 999 replaces entry 1, the
    // renumbered 222.
    QTRY_COMPARE(w->Snapshot().Numbers, (QList<QByteArray>{"111", "999"}));

    // No deletes nothing.
    run->messages.Answer(MsgResult::No);
    QTest::mouseClick(DeleteNumberBtn(w), Qt::LeftButton);
    QCOMPARE(w->Snapshot().Numbers.size(), 2);
}

void TestMainWindow::listModeIsNoChange()
{
    TempWorkFolder work;
    // Eight lines; the fourth, 0, holds the list mode, None.
    const QByteArray cfg("a\r\nb\r\nc\r\n0\r\ne\r\nf\r\ng\r\nh\r\n");
    QVERIFY(WriteTestFile(work.current() + "CFG.USR", cfg));
    QVERIFY(WriteTestFile(work.current() + "BLACK.TXT", "1\r\n"));
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    PageControl1(w)->setCurrentIndex(2);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Choosing White list changes ListMode but does not mark the snapshot as changed.
    ClickRadio(NumberListGrpItems(w), 2);
    QCOMPARE(w->Snapshot().ListMode, 2);
    QVERIFY(!w->Snapshot().Modified);
    QVERIFY(w->close());
    // With nothing marked as changed, the close asks nothing and writes nothing to the local copy.
    QVERIFY(run->messages.entries.isEmpty()); // nothing asked
    // The configuration file stays the same byte for byte, and no file is added beside it.
    QCOMPARE(ReadTestFile(work.current() + "CFG.USR"), cfg);
    QCOMPARE(FilesIn(work.current()), (QStringList{"BLACK.TXT", "CFG.USR"}));
}

void TestMainWindow::listModeOutOfRangeKept()
{
    // A list mode the program does not know (7 in line 4 for other devices) selects no item and
    // is written back unchanged.
    TempWorkFolder work;
    // The lines are separated by bare CRs here.
    QVERIFY(WriteTestFile(work.current() + "CFG.USR", "a\rb\rc\r7\re\rf\rg\rh\r"));
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    QCOMPARE(w->Snapshot().ListMode, 7);
    // An unknown mode leaves every button unchecked, shown as id -1.
    QCOMPARE(NumberListGrpItems(w)->checkedId(), -1);
    Save1(w)->trigger();
    // Written back byte for byte, bare CRs included.
    QCOMPARE(ReadTestFile(work.current() + "CFG.USR"), QByteArray("a\rb\rc\r7\re\rf\rg\rh\r"));
    // Choosing a mode afterwards works as usual.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    PageControl1(w)->setCurrentIndex(2);
    ClickRadio(NumberListGrpItems(w), 1);
    // The button click replaces the unknown value.
    QCOMPARE(w->Snapshot().ListMode, 1);
    QCOMPARE(NumberListGrpItems(w)->checkedId(), 1);
}

void TestMainWindow::closeQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    // Yes and No both close the window; only Cancel keeps it open.
    QTest::newRow("Yes") << int(MsgResult::Yes) << true;
    QTest::newRow("No") << int(MsgResult::No) << true;
    QTest::newRow("Cancel") << int(MsgResult::Cancel) << false;
}

void TestMainWindow::closeQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    TempWorkFolder work;
    WriteAccount(work.current(), "A", "1", "1");
    WriteAccount(work.current(), "B", "2", "2");
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    ListViewUserID(w)->setCurrentItem(Row(ListViewUserID(w), QStringLiteral("B")));
    // The delete question is answered Yes, which marks the snapshot as changed.
    QTest::mouseClick(ButtonDelete(w), Qt::LeftButton);
    QVERIFY(w->Snapshot().Modified);
    // The delete question is cleared away, so entries holds only the close question below.
    run->messages.Clear();

    run->messages.Answer(MsgResult(answer));
    QString loginTitle;
    // Only Yes leads to the recorder login, so the watcher is armed only for that answer.
    if (MsgResult(answer) == MsgResult::Yes) {
        // Yes runs the save to the recorder; its login is cancelled here.
        WhenModal([&loginTitle](QWidget* modal) {
            loginTitle = modal->windowTitle();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
    }
    // Exit goes through the same close path as the frame's close button.
    Exit1(w)->trigger();
    if (MsgResult(answer) == MsgResult::Yes)
        QCOMPARE(loginTitle, QStringLiteral("Save to Sonvault: Login"));
    QCOMPARE(run->messages.entries.size(), 1);
    const Entry& ask = run->messages.entries[0];
    QCOMPARE(ask.text, QStringLiteral("Some data has changed. Do you want to upload it to the Sonvault?"));
    QCOMPARE(ask.caption, QStringLiteral("Closing"));
    QCOMPARE(ask.icon, MsgIcon::Question);
    QCOMPARE(ask.buttons, MsgButtons::YesNoCancel);
    QCOMPARE(w->isVisible(), !closed);
    // After Yes (the save to the recorder not done) or No, the edits are in the local copy.
    QCOMPARE(FilesIn(work.current()).contains("USR.B"), !closed);
    // The settings file is written only when the window really closes.
    QCOMPARE(QFileInfo::exists(work.path() + "pellaro.ini"), closed);
    if (closed) {
        // The save writes BLACK.TXT and osreply.txt along with the remaining account, although the
        // test wrote neither file.
        QCOMPARE(FilesIn(work.current()), (QStringList{"BLACK.TXT", "USR.A", "osreply.txt"}));
    } else {
        // Cancel: nothing written, the window asks again next time.
        run->messages.Answer(MsgResult::No);
        QVERIFY(w->close());
        QCOMPARE(run->messages.entries.size(), 2);
    }
}

void TestMainWindow::saveThenCloseStillAsks()
{
    TempWorkFolder work;
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    FillEditor(QStringLiteral("anna"), QStringLiteral("pw"), QStringLiteral("1"));
    QTest::mouseClick(ButtonNew(w), Qt::LeftButton);
    // Save writes the local copy but leaves Modified set, so the close still asks whether to
    // upload.
    Save1(w)->trigger();
    QCOMPARE(ReadTestFile(work.current() + "USR.ANNA"), QByteArray("pw\r\n1\r\n"));
    QVERIFY(w->Snapshot().Modified);
    run->messages.Answer(MsgResult::Cancel);
    // Cancel keeps the window open, and the close question is the only message.
    QVERIFY(!w->close());
    QCOMPARE(run->messages.Texts(), QStringList{"Some data has changed. Do you want to upload it to the Sonvault?"});
}

void TestMainWindow::failedSaveAtCloseKeepsWindow()
{
    TempWorkFolder work;
    // The local copy the user has: a failed write must not lose any of it.
    QVERIFY(WriteTestFile(work.current() + "BLACK.TXT", "123\r\n456\r\n"));
    WriteAccount(work.current(), "ZED", "z", "1");
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // A name that cannot be a file name: the local copy cannot be written.
    FillEditor(QStringLiteral("a/b"), QStringLiteral("pw"), QStringLiteral("1"));
    QTest::mouseClick(ButtonNew(w), Qt::LeftButton);
    // The account is in the snapshot although its file cannot be written.
    QCOMPARE(w->Snapshot().Accounts.size(), 2);

    // The answers are used in order: first the upload question, then the question whether to keep
    // the window.
    run->messages.Answer(MsgResult::No);  // do not upload
    run->messages.Answer(MsgResult::Yes); // keep the window open
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    // Three entries: the close question, the write error and the question whether to keep the
    // window.
    QCOMPARE(run->messages.entries.size(), 3);
    QCOMPARE(run->messages.entries[1].kind, Entry::Error);
    QVERIFY(run->messages.entries[1].text.startsWith("Cannot create file"));
    const Entry& keep = run->messages.entries[2];
    QCOMPARE(keep.caption, QStringLiteral("Closing"));
    QCOMPARE(keep.icon, MsgIcon::Warning);
    QCOMPARE(keep.buttons, MsgButtons::YesNo);
    QVERIFY(keep.text.startsWith("The changes could not be written to the local copy"));
    QVERIFY(w->Snapshot().Modified);
    QCOMPARE(w->Snapshot().Accounts.size(), 2); // nothing lost
    QCOMPARE(ReadTestFile(work.current() + "BLACK.TXT"), QByteArray("123\r\n456\r\n"));
    // No file was written or removed by the failed save.
    QCOMPARE(FilesIn(work.current()), (QStringList{"BLACK.TXT", "USR.ZED"}));

    // The user renames the account; the next close writes it.
    ListViewUserID(w)->setCurrentItem(Row(ListViewUserID(w), QStringLiteral("A/B")));
    // Only the name changes; password and number stay as they were.
    FillEditor(QStringLiteral("ab"), QString(), QString());
    QTest::mouseClick(ButtonEdit(w), Qt::LeftButton);
    run->messages.Clear();
    run->messages.Answer(MsgResult::No);
    QVERIFY(w->close());
    // The renamed account is written with its original password and number.
    QCOMPARE(ReadTestFile(work.current() + "USR.AB"), QByteArray("pw\r\n1\r\n"));
    QCOMPARE(ReadTestFile(work.current() + "BLACK.TXT"), QByteArray("123\r\n456\r\n"));

    // Choosing to close anyway closes.
    auto other = Start(work.path());
    // The second run puts an unwritable account into the snapshot directly and marks it changed,
    // without using the editor.
    other->w()->Snapshot().Accounts.append({"x/y", "p", "1"});
    other->w()->Snapshot().Modified = true;
    // No to the upload question and No to the question whether to keep the window, so the close
    // goes on.
    other->messages.Answer(MsgResult::No);
    other->messages.Answer(MsgResult::No);
    QVERIFY(other->w()->close());
}

void TestMainWindow::openEditorCommittedOnEveryPath_data()
{
    // However the snapshot is read or written next, a number typed into the open in-place
    // editor is part of it: the frame's close (Alt+F4, the title-bar button) and File > Save.
    QTest::addColumn<QString>("path");
    QTest::newRow("frame close") << "close";
    QTest::newRow("File > Save") << "save";
    // No path at all: the window goes with the editor open (the snapshot goes before the
    // lists do). The local copy stays as it was and nothing is asked.
    QTest::newRow("window destroyed") << "destroy";
}

void TestMainWindow::openEditorCommittedOnEveryPath()
{
    QFETCH(QString, path);
    TempWorkFolder work;
    QVERIFY(WriteTestFile(work.current() + "BLACK.TXT", "555\r\n"));
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    PageControl1(w)->setCurrentIndex(2);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTreeWidget* view = NumberListView(w);
    view->setCurrentItem(Row(view, QStringLiteral("555")));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F2);
    QLineEdit* editor = NumberEditor(view);
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("999"));
    // Typing alone commits nothing; the snapshot is still unchanged.
    QVERIFY(!w->Snapshot().Modified);

    if (path == "close") {
        run->messages.Answer(MsgResult::No); // the close question comes: do not upload
        QVERIFY(w->close());
        QCOMPARE(run->messages.entries.size(), 1);
        QCOMPARE(run->messages.entries[0].caption, QStringLiteral("Closing"));
    } else if (path == "destroy") {
        // Destroying the window with the editor still open must neither ask anything nor write
        // anything.
        run->windows.FormServerSetup.reset();
        // Runs the pending events, so deferred deletions take place before the checks.
        QApplication::processEvents();
        QVERIFY(run->messages.entries.isEmpty());
        QCOMPARE(ReadTestFile(work.current() + "BLACK.TXT"), QByteArray("555\r\n"));
        return;
    } else {
        Save1(w)->trigger();
        QVERIFY(run->messages.entries.isEmpty());
        // Save also closes the in-place editor.
        QTRY_VERIFY(!NumberEditor(view));
        QCOMPARE(w->Snapshot().Numbers, QList<QByteArray>{"999"});
    }
    // Both the close and the save wrote the typed number.
    QCOMPARE(ReadTestFile(work.current() + "BLACK.TXT"), QByteArray("999\r\n"));
}

void TestMainWindow::fileSaveWhileFolderLocked()
{
    // Another Pellaro program holds the work folder: File > Save waits its time, then says
    // who holds it and leaves the local copy as it was. An idle window holds no lock.
    TempWorkFolder work;
    QVERIFY(WriteTestFile(work.current() + "BLACK.TXT", "555\r\n"));
    WriteAccount(work.current(), "ANNA", "pw", "1");
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    // No lock file exists while the window is idle.
    QVERIFY(!QFile::exists(work.path() + "pellaro.lock"));
    w->Snapshot().Numbers = {"999"};
    w->Snapshot().Modified = true;
    // The snapshot is changed directly and ShowSnapshot brings the lists up to date.
    w->ShowSnapshot();
    // The folder contents before the save, compared again after the refused save.
    const auto before = FolderContents(work.current());

    // The lock taken the way a Pellaro program takes it: flock on the file, its pid in it.
    QProcess holder;
    QVERIFY(HoldWorkFolderLock(holder, work.path(), QStringLiteral("holder")));
    // The guard stops the holder process even if a check returns early.
    auto stopHolder = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished();
    });
    Save1(w)->trigger();
    QCOMPARE(run->messages.entries.size(), 1);
    const QString text = run->messages.entries[0].text;
    // The message names the holder's name and process id.
    QVERIFY2(text.contains(
                 QStringLiteral("is in use by another Pellaro program (holder, process %1)").arg(holder.processId())),
             qPrintable(text));
    QCOMPARE(FolderContents(work.current()), before);
    QVERIFY(w->Snapshot().Modified);

    // The holder gone, the same save goes through and the lock is given back.
    stopHolder.dismiss();
    holder.kill();
    holder.waitForFinished();
    run->messages.Clear();
    Save1(w)->trigger();
    QCOMPARE(run->messages.Texts(), QStringList{});
    QCOMPARE(ReadTestFile(work.current() + "BLACK.TXT"), QByteArray("999\r\n"));
    // The lock file is removed once the save is over.
    QVERIFY(!QFile::exists(work.path() + "pellaro.lock"));
}

void TestMainWindow::ixtaListModeSurvivesFileSave()
{
    // White list chosen for an Ixta, File > Save, restart: the window shows White list.
    TempWorkFolder work;
    // This report makes the recorder type 0; the sixth and seventh lines of the configuration are
    // 0.
    QVERIFY(WriteTestFile(work.current() + "osreply.txt", "IXTA-8\r\n"));
    QVERIFY(WriteTestFile(work.current() + "CFG.USR", "a\rb\rc\r0\re\r0\r0\rh\r"));
    {
        auto run = Start(work.path());
        TFormServerSetup* w = run->w();
        PageControl1(w)->setCurrentIndex(2);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->Snapshot().RecorderType, 0);
        QCOMPARE(w->Snapshot().ListMode, 0);
        // click() selects the button without any mouse position.
        NumberListGrpItems(w)->button(2)->click();
        Save1(w)->trigger();
        QVERIFY(run->messages.entries.isEmpty());
        QVERIFY(w->close());
    }
    auto again = Start(work.path());
    // The restart reads White list back from the written file.
    QCOMPARE(again->w()->Snapshot().ListMode, 2);
    QVERIFY(NumberListGrpItems(again->w())->button(2)->isChecked());
}

void TestMainWindow::checkUpdate_data()
{
    QTest::addColumn<bool>("offered");  // a newer version whose file needs the copier
    QTest::addColumn<bool>("modified"); // unsaved edits when the dialog ends
    QTest::addColumn<int>("answer");    // to the close question
    QTest::addColumn<bool>("closed");
    // Each row shows the outcome: with an update and no changes the window closes without asking;
    // with changes, No closes and Cancel keeps it open; with no update the window stays open.
    QTest::newRow("update, nothing changed") << true << false << int(MsgResult::Yes) << true;
    QTest::newRow("update, changes, No") << true << true << int(MsgResult::No) << true;
    QTest::newRow("update, changes, Cancel") << true << true << int(MsgResult::Cancel) << false;
    QTest::newRow("no update") << false << true << int(MsgResult::No) << false;
}

void TestMainWindow::checkUpdate()
{
    QFETCH(bool, offered);
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, closed);

    // Downloads go below a private data folder; the copier is the stand-in that logs its
    // arguments, never the program beside pellaro.
    QTemporaryDir data;
    const QString copierLog = data.path() + "/copier.log";
    // The updater is expected to download into Marbeck/Updates below the data home.
    const QString updates = data.path() + "/Marbeck/Updates/";
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    qputenv("PELLARO_COPIER_LOG", copierLog.toLocal8Bit());
    // The guard restores the data home and removes both variables, however the slot ends.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_DATA_HOME", savedHome);
        qunsetenv("PELLARO_COPIER_LOG");
        qunsetenv("PELLARO_UPDATE_URL");
    });
    HttpTestServer server;
    QVERIFY2(server.Start(), qPrintable(server.ErrorText()));
    // A file of 5000 bytes, matching Size in the published update description.
    QVERIFY(server.Put("files/Pellaro", QByteArray(5000, 'P')));
    // With no update, the latest version equals the compiled one, so nothing is newer.
    const QByteArray latest = offered ? QByteArray("99999.0.0.0") : CompiledVersion().toLatin1();
    const TestSigner signer;
    // Publish and Trust use the same signer, so the updater inside the dialog accepts the
    // published description.
    signer.Publish(
        server, "softwupd/Pellaro.ini",
        "[General]\nLatestVersion=" + latest +
            "\nVersionCount=1\nVersionSection0=S\n"
            "[S]\nFileCount=1\nFileSection0=F\nDescriptionCount=1\nDescription0=New build.\n"
            "[F]\nSource=@/files/Pellaro\nTarget=%MAIN_DIR%\\Pellaro\nSize=5000\nUseTemp=1\nNeedRestart=1\n");
    // Points the updater at the local server.
    qputenv("PELLARO_UPDATE_URL", server.Url("/softwupd/Pellaro.ini").toLatin1());

    TempWorkFolder work;
    WriteAccount(work.current(), "A", "1", "1");
    WriteAccount(work.current(), "B", "2", "2");
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    if (modified) {
        ListViewUserID(w)->setCurrentItem(Row(ListViewUserID(w), QStringLiteral("B")));
        QTest::mouseClick(ButtonDelete(w), Qt::LeftButton);
        QVERIFY(w->Snapshot().Modified);
    }
    run->messages.Clear();
    // The answer for the close question, in case the dialog's OK reaches it.
    run->messages.Answer(MsgResult(answer));

    // The dialog runs modally inside the menu command; the user checks, then downloads
    // what is offered or cancels.
    QString label;
    bool driven = false;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TFormUpdater*>(modal);
        // Any other dialog, such as a login, is rejected so that the test goes on.
        if (!dialog) {
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
            return;
        }
        signer.Trust(*dialog->ApplUpdater());
        dialog->ApplUpdater()->SetCopier(BinDir() + "/update-copier-standin");
        dialog->ApplUpdater()->SetTransferTimeout(5000);
        // The check fills LabelUpdate and shows ButtonUpdate only when a newer version is offered.
        dialog->findChild<QPushButton*>("ButtonCheckUpdate")->click();
        label = dialog->findChild<QLabel*>("LabelUpdate")->text();
        auto* download = dialog->findChild<QPushButton*>("ButtonUpdate");
        if (!download->isHidden())
            download->click();
        if (dialog->isVisible())
            dialog->findChild<QPushButton*>("ButtonCancel")->click();
        if (dialog->isVisible()) // stuck in Done: the test fails below, without hanging
            dialog->done(QDialog::Rejected);
        driven = true;
    });
    CheckUpdate1(w)->trigger();
    QVERIFY(driven);
    // No updater dialog is left as a child of the window.
    QVERIFY(w->findChild<TFormUpdater*>() == nullptr); // freed in either case
    QCOMPARE(label.startsWith("There is an Update available from v"), offered);
    if (!offered)
        QCOMPARE(label, QStringLiteral("There is no update available"));

    // OK goes through the ordinary close path: the question only with unsaved edits.
    QCOMPARE(w->isVisible(), !closed);
    // The question comes only with an offered update and unsaved edits; without an offer the
    // dialog does not close the window.
    QCOMPARE(run->messages.entries.size(), offered && modified ? 1 : 0);
    if (!run->messages.entries.isEmpty()) {
        QCOMPARE(run->messages.entries[0].text,
                 QStringLiteral("Some data has changed. Do you want to upload it to the Sonvault?"));
        QCOMPARE(run->messages.entries[0].buttons, MsgButtons::YesNoCancel);
    }
    // The settings file is written only when the window closes.
    QCOMPARE(QFileInfo::exists(work.path() + "pellaro.ini"), closed);
    if (modified)
        QCOMPARE(FilesIn(work.current()).contains("USR.B"), !closed); // No writes the edits
    if (offered) {
        // The copier runs even when the window stays open.
        QCOMPARE(ReadTestFile(updates + "Pellaro.temp"), QByteArray(5000, 'P'));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copierLog), 5000);
        // The copier's log holds one argument per line.
        const QStringList args = QString::fromLocal8Bit(ReadTestFile(copierLog)).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(args.value(0), QStringLiteral("-id"));
        // Arguments 0 to 3 start with "-id", and from the fifth argument on, "-f" is followed by
        // the final file path.
        QCOMPARE(args.mid(4), (QStringList{"-f", updates + "Pellaro"}));
    } else {
        QVERIFY(!QFile::exists(updates + "Pellaro.temp") && !QFile::exists(updates + "Pellaro"));
        QVERIFY(!QFile::exists(copierLog));
    }
    // A window left open is closed at the end, with No to the close question.
    if (!closed) {
        run->messages.Answer(MsgResult::No);
        QVERIFY(w->close());
    }
}

// The copier's outcome, left in the UpdateFolder, is told once when the program starts again
// (with "-u", as the copier starts it, or later by hand).
void TestMainWindow::updateOutcomeToldOnceAtStart_data()
{
    QTest::addColumn<QByteArray>("outcome");
    QTest::addColumn<QString>("told");
    QTest::newRow("installed") << QByteArray("[Outcome]\nInstalled=1\nReason=\n")
                               << "The update to version 1.2.0.0 was installed.";
    QTest::newRow("refused") << QByteArray("[Outcome]\nInstalled=0\nReason=refused x: it does not lie inside\n")
                             << "The update could not be installed: refused x: it does not lie inside";
}

void TestMainWindow::updateOutcomeToldOnceAtStart()
{
    QFETCH(QByteArray, outcome);
    QFETCH(QString, told);
    QTemporaryDir data;
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", savedHome); });
    const QString updates = data.path() + "/Marbeck/Updates/";
    // The pending file holds the version that the installed message names.
    QVERIFY(WriteTestFile(updates + UpdatePendingName, "[Update]\nVersion=1.2.0.0\n"));
    QVERIFY(WriteTestFile(updates + UpdateOutcomeName, outcome));

    TempWorkFolder work;
    // The first start, with "-u" as the copier passes it, reports the outcome once the window is
    // shown.
    auto first = Start(work.path(), {}, {QStringLiteral("-u")});
    first->w()->show();
    // The message appears after show, so the check retries.
    QTRY_COMPARE(first->messages.Texts(), QStringList{told});
    QCOMPARE(first->messages.entries[0].kind, Entry::Message);
    // The outcome file is removed after it is reported.
    QVERIFY(!QFile::exists(updates + UpdateOutcomeName));
    first->w()->close();

    auto second = Start(work.path());
    second->w()->show();
    // Gives the second start time to raise a message, which must not come.
    QTest::qWait(100);
    QCOMPARE(second->messages.Texts(), QStringList());
    second->w()->close();
}

void TestMainWindow::audioLawFromReport_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("userChoice");
    QTest::addColumn<int>("shown");
    // A report containing ISE1 selects a-law (0); one containing only IST1 selects mu-law (1);
    // with both, a-law wins; with neither, the user's choice is kept. The match is case-sensitive,
    // so ist1 counts as neither.
    QTest::newRow("ISE1: a-law") << QByteArray("SV ISE1") << 1 << 0;
    QTest::newRow("IST1: mu-law") << QByteArray("SV IST1") << 0 << 1;
    QTest::newRow("both: a-law") << QByteArray("IST1 ISE1") << 1 << 0;
    QTest::newRow("neither keeps mu-law") << QByteArray("SV 2.0") << 1 << 1;
    QTest::newRow("neither keeps a-law") << QByteArray("SV 2.0") << 0 << 0;
    QTest::newRow("lower case is neither") << QByteArray("ist1") << 0 << 0;
}

void TestMainWindow::audioLawFromReport()
{
    QFETCH(QByteArray, report);
    QFETCH(int, userChoice);
    QFETCH(int, shown);
    TempWorkFolder work;
    QVERIFY(WriteTestFile(work.current() + "osreply.txt", report + "\r\n"));
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    // The user's choice is set before ShowSnapshot, which then applies the report.
    AudioFormatChoiceItems(w)->button(userChoice)->setChecked(true);
    w->ShowSnapshot();
    QCOMPARE(AudioFormatChoiceItems(w)->checkedId(), shown);
}

void TestMainWindow::messageState_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("duration");
    // A length of -1 means unknown and shows an empty duration; an absent message shows none even
    // with 12 seconds.
    QTest::newRow("present, 12 s") << true << 12 << "12";
    QTest::newRow("present, length unknown") << true << -1 << "";
    QTest::newRow("absent") << false << 12 << "";
}

void TestMainWindow::messageState()
{
    QFETCH(bool, present);
    QFETCH(int, seconds);
    QFETCH(QString, duration);
    TempWorkFolder work;
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    w->Snapshot().MessagePresent = present;
    w->Snapshot().MessageSeconds = seconds;
    w->ShowSnapshot();
    QCOMPARE(DurationL(w)->text(), duration);
    // Delete is enabled only while a message is present.
    QCOMPARE(DeleteMsg(w)->isEnabled(), present);
}

void TestMainWindow::helpAndBrowse()
{
    TempWorkFolder work;
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    const QString helpFile = BinDir() + QStringLiteral("/Pellaro.html");
    QVERIFY2(QFileInfo(helpFile).isFile(), "the build puts the help file beside the program");
    const QByteArray html = ReadTestFile(helpFile);
    // Both anchors, context-10 and context-11, must be in the help file.
    QVERIFY(html.contains("id=\"context-10\"") && html.contains("id=\"context-11\""));

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Four opens in order: Contents without a fragment, F1 on the account list, F1 in the account
    // editor, and the archive folder.
    Contents1(w)->trigger();
    // F1 on the account list opens help at context-10.
    QTest::keyClick(ListViewUserID(w), Qt::Key_F1);
    WhenModal([&](QWidget* modal) {
        // F1 in the editor opens help at context-11.
        QTest::keyClick(static_cast<TFormFTPAccount*>(modal)->EditUsername, Qt::Key_F1);
        static_cast<QDialog*>(modal)->reject();
    });
    QTest::mouseClick(ButtonNew(w), Qt::LeftButton);
    Browsetothearchivedirectory1(w)->trigger();

    QCOMPARE(run->opened.size(), 4);
    QCOMPARE(QFileInfo(run->opened[0].toLocalFile()).canonicalFilePath(), QFileInfo(helpFile).canonicalFilePath());
    QVERIFY(!run->opened[0].hasFragment());
    QCOMPARE(run->opened[1].fragment(), QStringLiteral("context-10"));
    QCOMPARE(run->opened[2].fragment(), QStringLiteral("context-11"));
    // Browse opens the work folder's current subfolder.
    QCOMPARE(run->opened[3], QUrl::fromLocalFile(work.path() + "current"));

    // Without a help file, Help Contents silently does nothing.
    QTemporaryDir noHelp;
    // The strip's pictures are needed to start at all; only the help file is missing.
    for (const QString& png : QDir(BinDir()).entryList({QStringLiteral("btn*.png")}, QDir::Files))
        QVERIFY(QFile::copy(BinDir() + '/' + png, noHelp.filePath(png)));
    // The same work folder with a program folder that holds the pictures but no help file.
    auto bare = Start(work.path(), {}, {}, noHelp.path());
    Contents1(bare->w())->trigger();
    QVERIFY(bare->opened.isEmpty());
    QVERIFY(bare->messages.entries.isEmpty());
}

void TestMainWindow::progressWindow()
{
    TempWorkFolder work;
    auto run = Start(work.path());
    TFormServerSetup* w = run->w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    TFormProgress* p = run->windows.FormProgress;
    // The main window's progress sink is the progress form itself.
    QCOMPARE(w->ProgressWindow(), static_cast<IProgressSink*>(p));
    QCOMPARE(p->windowTitle(), QStringLiteral("Progress"));
    QVERIFY(p->windowFlags() & Qt::Tool);
    // A tool window without a close button.
    QVERIFY(!(p->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(p->Progress->minimum(), 0);
    QCOMPARE(p->Progress->maximum(), 100);
    QVERIFY(!p->isVisible());

    IProgressSink& sink = *p;
    // Shown without being modal; the main window stays enabled.
    sink.ShowProgress();
    sink.SetText(QStringLiteral("Downloading USR.ANNA"));
    sink.SetPosition(40);
    QVERIFY(p->isVisible());
    QVERIFY(!p->isModal());
    QVERIFY(w->isEnabled());
    QCOMPARE(p->SimpleLabelProgress->text(), QStringLiteral("Downloading USR.ANNA"));
    QCOMPARE(p->Progress->value(), 40);
    // Centred on the main window within 2 pixels.
    QVERIFY((p->frameGeometry().center() - w->frameGeometry().center()).manhattanLength() <= 2);
    // Positions above the maximum of 100 are shown as 100.
    sink.SetPosition(250);
    QCOMPARE(p->Progress->value(), 100);
    sink.HideProgress();
    QVERIFY(!p->isVisible());
}

void TestMainWindow::missingPicturesEndTheStart()
{
    // Without the transport strip's pictures beside the program, construction fails with a
    // message that names the missing file.
    TempWorkFolder work;
    QTemporaryDir empty;
    try {
        auto run = Start(work.path(), {}, {}, empty.path());
        // Reached only if the construction did not throw.
        QFAIL("the window was created without its pictures");
    } catch (const std::exception& e) {
        const QString text = QString::fromLocal8Bit(e.what());
        // The message names the missing picture file.
        QVERIFY2(text.contains(QStringLiteral("btnclickrec.png")), qPrintable(text));
    }
}

// Creates the application object that the widgets need and runs every private slot in order.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
