/*
 * The main window builds its three tabs, menu and status bar, then sets up the work folder, the
 * FTP client with its reply capture, and the saved settings. It loads the local copy under the
 * work-folder lock and shows it. The tabs all work on the window's one snapshot. Their Modified
 * signal sets the title mark, and their Load and Save buttons run ButtonUpdateLocalClick and
 * ButtonUpdateFaxServerClick, which disable the commands through SetTransferRunning while the
 * procedure runs. A close asked for during a transfer cancels it, and TransferEnded posts the
 * close afterwards. A normal close commits open editors, asks about unsent changes, then writes
 * the settings and the local copy.
 */
#include "UnitmbAccount.h"

#include "AboutBox.h"
#include "AccountRules.h"
#include "AccountsTab.h"
#include "DesignSize.h"
#include "FtpClient.h"
#include "InstallPaths.h"
#include "LoadSave.h"
#include "MessageTab.h"
#include "NumbersTab.h"
#include "ProgressSink.h"
#include "RecorderRules.h"
#include "ReplyCapture.h"
#include "UnitUpdater.h"
#include "Updater.h"
#include "WorkFolder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTime>
#include <QTimer>

#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace {

// The least size handed to KeepDesignMinimum in the constructor.
constexpr QSize MinimumWindowSize(420, 405);

// Picks the singular or the plural word from the count: Counted(1, "account", "accounts") gives "1
// account", while 0 or 3 give "0 accounts" or "3 accounts".
QString Counted(qsizetype count, const QString& one, const QString& many)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

// Local time on a 24-hour clock with two-digit fields, such as "14:05", used to stamp the status
// messages of loads and saves.
QString ClockTime()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm"));
}

} // namespace

// The options are filled in first because later steps read programFolder, openUrl and
// captureDevices without checking them for emptiness.
TFormServerSetup::TFormServerSetup(IMessageService& messages, ServerSetupOptions options, QWidget* parent)
    : QMainWindow(parent), m_messages(messages), m_options(std::move(options))
{
    setObjectName(QStringLiteral("FormServerSetup"));
    // The mark shows while there are changes the recorder has not got.
    setWindowTitle(ApplicationTitle() + QStringLiteral("[*]"));
    setProperty("helpContext", 10);
    if (m_options.programFolder.isEmpty())
        m_options.programFolder = InstallPaths::DataFolder();
    // A trailing slash lets later code build paths by plain concatenation, such as programFolder +
    // "Pellaro.html".
    if (!m_options.programFolder.endsWith(QLatin1Char('/')))
        m_options.programFolder += QLatin1Char('/');
    // With a default opener, Browse and Help can call openUrl without a check.
    if (!m_options.openUrl)
        m_options.openUrl = DesktopUrlOpener();

    BuildMenu();
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(false);
    m_accountsTab = new TAccountsTab(m_snapshot, m_messages);
    m_messageTab = new TMessageTab(m_snapshot, m_messages);
    m_numbersTab = new TNumbersTab(m_snapshot, m_messages);
    PageControl1->addTab(m_accountsTab, tr("FTP accounts"));
    PageControl1->addTab(m_messageTab, tr("Notification message"));
    PageControl1->addTab(m_numbersTab, tr("Black / White List"));
    // The same three connections for each tab, so the Load and Save buttons on every page start
    // the same two procedures.
    for (TServerSetupTab* tab : std::initializer_list<TServerSetupTab*>{m_accountsTab, m_messageTab, m_numbersTab}) {
        connect(tab, &TServerSetupTab::Modified, this, &TFormServerSetup::MarkModified);
        connect(tab, &TServerSetupTab::LoadClicked, this, &TFormServerSetup::ButtonUpdateLocalClick);
        connect(tab, &TServerSetupTab::SaveClicked, this, &TFormServerSetup::ButtonUpdateFaxServerClick);
    }
    connect(m_accountsTab, &TAccountsTab::RecorderTypeClicked, this, &TFormServerSetup::RecorderTypeClick);
    // Ticked only resyncs the title mark from snapshot.Modified. It does not set Modified itself.
    connect(m_messageTab, &TMessageTab::Ticked, this, &TFormServerSetup::SyncModified);
    // Every tab's caption stays whole: the tabs set the window's least width.
    PageControl1->tabBar()->setElideMode(Qt::ElideNone);
    // Without scroll buttons and with ElideNone, the full width of the tab bar counts toward the
    // window's minimum width.
    PageControl1->tabBar()->setUsesScrollButtons(false);
    setCentralWidget(PageControl1);
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(status);
    KeepDesignMinimum(this, MinimumWindowSize);
    // Escape stops a running load or save (the progress window has its own Cancel button too).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TFormServerSetup::CancelTransfer);

    // The work folder and its two subfolders (an error here ends the construction).
    m_WorkFolder = m_options.workFolder.isEmpty() ? ResolveWorkFolder() : m_options.workFolder;
    // An empty work folder is left empty rather than turned into "/".
    if (!m_WorkFolder.isEmpty() && !m_WorkFolder.endsWith(QLatin1Char('/')))
        m_WorkFolder += QLatin1Char('/');
    EnsureSubfolders(m_WorkFolder);
    // The local copy holds the recorder's passwords: a folder other users can read is made private.
    TightenWorkFolder(m_WorkFolder);

    // The transport strip's pictures lie beside the program; without them the program cannot start.
    QString pictureError;
    if (!m_messageTab->LoadPictures(m_options.programFolder, &pictureError))
        throw std::runtime_error(pictureError.toLocal8Bit().toStdString());

    // The capture-to-encoder component, the player and the message tab's timers.
    m_messageTab->CreateComponents(m_WorkFolder, m_options.soundSystem, PageControl1);

    // The FTP client with its two handlers: reply lines to the report capture, failures inside
    // the client as "FTP Exception".
    m_capture = std::make_unique<ReplyCapture>(m_WorkFolder);
    // The client is a child of the window, so Qt deletes it with the window.
    FtpClient = new TFtpClient(this);
    FtpClient->setObjectName(QStringLiteral("FtpClient"));
    BindFtpClientEvents(*FtpClient, *m_capture, m_messages);

    // Message-tab state.
    m_snapshot.MessagePresent = false;
    // -1 stands for "no known length". After a failed recording, the message tab leaves the
    // duration label empty for this value.
    m_snapshot.MessageSeconds = -1;
    m_snapshot.MessageFile.clear();
    m_snapshot.ListMode = 0;

    // Read from the command line before the settings, so that CombineAddress receives both
    // addresses.
    const QByteArray argumentAddress = AddressFromArguments(m_options.arguments);
    m_snapshot.Modified = false;
    m_capture->Disarm();

    m_helpHook =
        std::make_unique<HelpHook>(m_options.programFolder + QStringLiteral("Pellaro.html"), m_options.openUrl);

    // The settings file in the work folder provides the address, port, sort column and placement.
    // FormClose writes the same fields back.
    const Settings settings = ReadSettings(SettingsFileOf(m_WorkFolder));
    m_address.Address = CombineAddress(argumentAddress, settings.Address);
    m_address.Port = settings.Port;
    m_accountsTab->SetSortColumn(settings.SortColumn);
    ApplyPlacement(settings.PosX, settings.PosY, settings.Width, settings.Height);

    // The default lambda asks the message tab's sound system, which exists because
    // CreateComponents has already run above.
    if (!m_options.captureDevices)
        m_options.captureDevices = [this] { return CaptureDevicesOf(m_messageTab->SoundSystem()); };
    m_messageTab->SetCaptureDevices(m_options.captureDevices());

    {
        // Another Pellaro program writing the local copy just now is waited for.
        WorkFolderLock lock(m_WorkFolder);
        QString lockError;
        // A lock that cannot be taken is only reported. The load still goes ahead.
        if (!lock.Acquire(&lockError))
            m_messages.ShowMessage(lockError);
        // The lock is released at the end of this block, before the tabs are filled.
        LoadSnapshot(m_snapshot, CurrentFolder(), m_messages);
    }
    ShowSnapshot();

    // The timers start only after the snapshot is on screen. The level timer also resyncs the
    // title mark.
    m_messageTab->StartTimers();

    // An update handed to the copier in an earlier run: its outcome is told once, when the
    // window is up.
    QTimer::singleShot(0, this, [this] {
        QString outcome;
        if (TakeUpdateOutcome(&outcome))
            m_messages.ShowMessage(outcome);
    });
}

TFormServerSetup::~TFormServerSetup()
{
    // The tabs edit the snapshot, which goes with the members; the children of the window
    // would go only after them. Their signals no longer reach this window meanwhile.
    for (TServerSetupTab* tab : std::initializer_list<TServerSetupTab*>{m_accountsTab, m_messageTab, m_numbersTab})
        tab->disconnect(this);
    // Deleting the tab widget here destroys the tabs inside this destructor body, while m_snapshot
    // still exists. Otherwise ~QWidget would delete the children only after the members were gone.
    delete PageControl1;
}

QString TFormServerSetup::CurrentFolder() const
{
    // Browsetothearchivedirectory1Click drops one trailing character from this result before
    // opening it.
    return CurrentFolderOf(m_WorkFolder);
}

QSize TFormServerSetup::DesignSize() const
{
    // The design size is the client area below the menu bar.
    return QSize(DesignClientWidth, DesignClientHeight + menuBar()->sizeHint().height());
}

// A saved placement that PlacementHonoured accepts is used as is. Otherwise the layout is
// activated so minimumSize reflects the tabs, and the window takes the design size widened to that
// minimum, centred on the primary screen.
void TFormServerSetup::ApplyPlacement(int posX, int posY, int width, int height)
{
    if (PlacementHonoured(posX, posY, width, height)) {
        move(posX, posY);
        resize(width, height);
        return;
    }
    if (QLayout* own = layout())
        own->activate();
    resize(DesignSize().expandedTo(minimumSize()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        // Integer centring on the available area: a 1920 × 1040 desk at 0,0 with a 571 × 514 frame
        // puts the window at 674, 263.
        move(desk.x() + (desk.width() - frameGeometry().width()) / 2,
             desk.y() + (desk.height() - frameGeometry().height()) / 2);
    }
}

// ---- Layout ------------------------------------------------------------------------------

void TFormServerSetup::BuildMenu()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File1"));
    Save1 = file->addAction(tr("&Save"));
    file->addSeparator();
    Browsetothearchivedirectory1 = file->addAction(tr("Browse to the archive directory"));
    file->addSeparator();
    Exit1 = file->addAction(tr("E&xit"));

    QMenu* edit = menuBar()->addMenu(tr("Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    Deleteall1 = edit->addAction(tr("Delete all FTP accounts"));
    Deleteallitemsinnumberlist1 = edit->addAction(tr("Delete all items in number list"));

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    Contents1 = help->addAction(tr("&Contents"));
    CheckUpdate1 = help->addAction(tr("Check &Update"));
    About1 = help->addAction(tr("&About..."));

    // Object names are set from one table after creation. Each action is then connected to the
    // handler named after it plus "Click".
    const std::pair<QAction*, const char*> names[] = {{Save1, "Save1"},
                                                      {Browsetothearchivedirectory1, "Browsetothearchivedirectory1"},
                                                      {Exit1, "Exit1"},
                                                      {Deleteall1, "Deleteall1"},
                                                      {Deleteallitemsinnumberlist1, "Deleteallitemsinnumberlist1"},
                                                      {Contents1, "Contents1"},
                                                      {CheckUpdate1, "CheckUpdate1"},
                                                      {About1, "About1"}};
    for (const auto& [action, name] : names)
        action->setObjectName(QLatin1String(name));

    connect(Save1, &QAction::triggered, this, &TFormServerSetup::Save1Click);
    connect(Browsetothearchivedirectory1, &QAction::triggered, this,
            &TFormServerSetup::Browsetothearchivedirectory1Click);
    connect(Exit1, &QAction::triggered, this, &TFormServerSetup::Exit1Click);
    connect(Deleteall1, &QAction::triggered, this, &TFormServerSetup::Deleteall1Click);
    connect(Deleteallitemsinnumberlist1, &QAction::triggered, this,
            &TFormServerSetup::Deleteallitemsinnumberlist1Click);
    connect(Contents1, &QAction::triggered, this, &TFormServerSetup::Contents1Click);
    connect(CheckUpdate1, &QAction::triggered, this, &TFormServerSetup::CheckUpdate1Click);
    connect(About1, &QAction::triggered, this, &TFormServerSetup::About1Click);
}

// ---- Views -------------------------------------------------------------------------------

void TFormServerSetup::ShowSnapshot()
{
    // The title mark is synced first, then each tab redraws itself from the snapshot.
    SyncModified();
    m_accountsTab->ShowSnapshot();
    m_messageTab->ShowSnapshot();
    m_numbersTab->ShowSnapshot();
}

// ---- FTP accounts ------------------------------------------------------------------------

void TFormServerSetup::SetAccountEditor(TFormFTPAccount* editor)
{
    m_accountsTab->SetAccountEditor(editor);
}

int TFormServerSetup::SortColumn() const
{
    return m_accountsTab->SortColumn();
}

// These account handlers only forward to the accounts tab, which holds the list and its editor.
int TFormServerSetup::ListViewUserIDCompare(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2) const
{
    return m_accountsTab->ListViewUserIDCompare(item1, item2);
}

void TFormServerSetup::ButtonNewClick()
{
    m_accountsTab->ButtonNewClick();
}

void TFormServerSetup::ListViewUserIDDblClick()
{
    m_accountsTab->ListViewUserIDDblClick();
}

void TFormServerSetup::ButtonDeleteClick()
{
    m_accountsTab->ButtonDeleteClick();
}

void TFormServerSetup::ListViewUserIDColumnClick(int column)
{
    m_accountsTab->ListViewUserIDColumnClick(column);
}

void TFormServerSetup::Deleteall1Click()
{
    // Only OK clears the list. The local copy and the recorder keep the accounts until a save.
    if (m_messages.Ask(DeleteAllAccountsText, ApplicationTitle(), MsgIcon::Warning, MsgButtons::OkCancel) !=
        MsgResult::Ok)
        return;
    m_snapshot.Accounts.clear();
    ShowSnapshot();
    MarkModified();
}

// Only items 0 and 1 are acted on, and choosing the type already set does nothing, so no change
// mark appears. MarkModified runs before ShowSnapshot, whose SyncModified then keeps the mark.
void TFormServerSetup::RecorderTypeClick(int item)
{
    if (item == 0 && m_snapshot.RecorderType != 0) {
        m_snapshot.RecorderType = 0;
        MarkModified();
        ShowSnapshot();
    } else if (item == 1 && m_snapshot.RecorderType != 1) {
        m_snapshot.RecorderType = 1;
        MarkModified();
        ShowSnapshot();
    }
}

bool TFormServerSetup::CheckLineNumbers()
{
    // The scope qualifier calls the free function with the same name, not this member.
    return ::CheckLineNumbers(m_snapshot.Accounts, m_snapshot.RecorderType, m_messages);
}

// ---- Notification message ----------------------------------------------------------------

bool TFormServerSetup::Recording() const
{
    return m_messageTab->Recording();
}

ISoundSystem& TFormServerSetup::SoundSystem() const
{
    return m_messageTab->SoundSystem();
}

int TFormServerSetup::RecordDevice() const
{
    return m_messageTab->RecordDevice();
}

std::uint16_t TFormServerSetup::RecordFormatTag() const
{
    return m_messageTab->RecordFormatTag();
}

int TFormServerSetup::RecordLevel(std::uint32_t peak)
{
    // Static, so it forwards to the message tab's static function without needing a tab.
    return TMessageTab::RecordLevel(peak);
}

QColor TFormServerSetup::LevelColour(int level) const
{
    return m_messageTab->LevelColour(level);
}

void TFormServerSetup::DeleteMsgClick()
{
    m_messageTab->DeleteMsgClick();
}

void TFormServerSetup::MbButtons1ButtonClick(QObject* Sender, std::int32_t Seconds)
{
    m_messageTab->MbButtons1ButtonClick(Sender, Seconds);
}

void TFormServerSetup::Timer1Timer()
{
    m_messageTab->Timer1Timer();
}

void TFormServerSetup::SecondsTimerTimer()
{
    m_messageTab->SecondsTimerTimer();
}

void TFormServerSetup::ACMWaveOut1End(QObject* Sender)
{
    m_messageTab->ACMWaveOut1End(Sender);
}

// ---- Black / White List ------------------------------------------------------------------

void TFormServerSetup::NewNumberBtnClick()
{
    m_numbersTab->NewNumberBtnClick();
}

void TFormServerSetup::EditNumberBtnClick()
{
    m_numbersTab->EditNumberBtnClick();
}

void TFormServerSetup::DeleteNumberBtnClick()
{
    m_numbersTab->DeleteNumberBtnClick();
}

void TFormServerSetup::NumberListViewChange(QTreeWidgetItem* item)
{
    m_numbersTab->NumberListViewChange(item);
}

void TFormServerSetup::NumberListGrpClick(int item)
{
    m_numbersTab->NumberListGrpClick(item);
}

void TFormServerSetup::Deleteallitemsinnumberlist1Click()
{
    // Same pattern as Deleteall1Click, applied to the number list.
    if (m_messages.Ask(DeleteAllNumbersText, ApplicationTitle(), MsgIcon::Warning, MsgButtons::OkCancel) !=
        MsgResult::Ok)
        return;
    m_snapshot.Numbers.clear();
    ShowSnapshot();
    MarkModified();
}

// ---- Load and save -----------------------------------------------------------------------

void TFormServerSetup::SetTransferRunning(bool running)
{
    // While the FTP exchange waits, the window keeps handling input: nothing may start a
    // second transfer or change the snapshot under the running one.
    m_transferRunning = running;
    // The tab pages are disabled as a whole. Exit is disabled too, but the frame's close button
    // still reaches closeEvent, which handles a running transfer. Browse, Contents and About stay
    // enabled because they do not touch the snapshot.
    PageControl1->setEnabled(!running);
    for (QAction* action : {Save1, Deleteall1, Deleteallitemsinnumberlist1, CheckUpdate1, Exit1})
        action->setEnabled(!running);
}

void TFormServerSetup::CommitOpenEditors()
{
    // Called before every load, save and close, so a value still being typed reaches the snapshot.
    m_numbersTab->CommitOpenEditor();
    m_accountsTab->CommitOpenEditor();
}

bool TFormServerSetup::SaveLocalCopy()
{
    // The lock is held until SaveSnapshot returns. A lock failure is shown and yields false
    // without writing anything.
    WorkFolderLock lock(m_WorkFolder);
    QString error;
    if (!lock.Acquire(&error)) {
        m_messages.ShowMessage(error);
        return false;
    }
    return SaveSnapshot(m_snapshot, CurrentFolder(), m_messages);
}

void TFormServerSetup::ButtonUpdateLocalClick()
{
    // The event loop keeps running during a transfer, so a second click could otherwise re-enter.
    // Without a connect dialog, nothing can be started.
    if (m_transferRunning || !m_connect)
        return;
    CommitOpenEditors();
    // This stands in when no progress window is set. It lives on the stack until the procedure
    // returns, and parts refers to it.
    NullProgressSink noProgress;
    // The last two fields are the callback the procedure uses to redraw the tabs and the reload
    // pause from the options.
    TransferParts parts{m_snapshot,
                        m_WorkFolder,
                        *FtpClient,
                        *m_capture,
                        *m_connect,
                        m_messages,
                        m_progress ? *m_progress : noProgress,
                        m_address,
                        [this] { ShowSnapshot(); },
                        m_options.pause};
    // A cancel left over from an earlier Escape must not stop this transfer.
    FtpClient->ResetCancel();
    SetTransferRunning(true);
    const bool loaded = TLoadProcedure(parts).ButtonUpdateLocalClick();
    SetTransferRunning(false);
    const QString recorder = QString::fromLatin1(m_address.Address);
    QString status;
    // For example: "Loaded 3 accounts and 1 number from … at 14:05". Cancelled() is checked only
    // when the load failed.
    if (loaded)
        status = tr("Loaded %1 and %2 from %3 at %4")
                     .arg(Counted(m_snapshot.Accounts.size(), tr("account"), tr("accounts")),
                          Counted(m_snapshot.Numbers.size(), tr("number"), tr("numbers")), recorder, ClockTime());
    else if (FtpClient->Cancelled())
        status = tr("Load from %1 cancelled at %2; the local copy is unchanged").arg(recorder, ClockTime());
    else
        status = tr("Load from %1 failed at %2; the local copy is unchanged").arg(recorder, ClockTime());
    statusBar()->showMessage(status);
    // A load may change snapshot.Modified, so the mark is resynced.
    SyncModified();
    // Runs last, so a close requested meanwhile happens after the status is shown.
    TransferEnded();
}

void TFormServerSetup::ButtonUpdateFaxServerClick()
{
    if (m_transferRunning || !m_connect)
        return;
    CommitOpenEditors();
    NullProgressSink noProgress;
    TransferParts parts{m_snapshot,
                        m_WorkFolder,
                        *FtpClient,
                        *m_capture,
                        *m_connect,
                        m_messages,
                        m_progress ? *m_progress : noProgress,
                        m_address,
                        [this] { ShowSnapshot(); },
                        m_options.pause};
    FtpClient->ResetCancel();
    SetTransferRunning(true);
    // The outcome decides between three status texts. A cancelled save warns that the recorder may
    // be partly updated.
    const bool saved = TSaveProcedure(parts).ButtonUpdateFaxServerClick();
    SetTransferRunning(false);
    const QString recorder = QString::fromLatin1(m_address.Address);
    if (saved)
        statusBar()->showMessage(tr("Saved to %1 at %2").arg(recorder, ClockTime()));
    else if (FtpClient->Cancelled())
        statusBar()->showMessage(
            tr("Save to %1 cancelled at %2; the recorder may be partly updated").arg(recorder, ClockTime()));
    else
        statusBar()->showMessage(tr("Save to %1 failed at %2").arg(recorder, ClockTime()));
    // The report of the recorder saved to may choose another audio law.
    ShowSnapshot();
    TransferEnded();
}

void TFormServerSetup::CancelTransfer()
{
    // Outside a transfer, Escape and Cancel do nothing.
    if (m_transferRunning)
        FtpClient->Cancel();
}

void TFormServerSetup::TransferEnded()
{
    FtpClient->ResetCancel();
    // std::exchange reads the flag and clears it. The close is posted with a zero timer, so it
    // runs after this handler returns and outside the transfer's call stack.
    if (std::exchange(m_closeAfterTransfer, false))
        QTimer::singleShot(0, this, [this] { close(); });
}

void TFormServerSetup::MarkModified()
{
    m_snapshot.Modified = true;
    setWindowModified(true);
}

void TFormServerSetup::SyncModified()
{
    setWindowModified(m_snapshot.Modified);
}

// ---- Menu commands -----------------------------------------------------------------------

void TFormServerSetup::Save1Click()
{
    // Writes the local copy only; the recorder still counts as out of date.
    CommitOpenEditors();
    // The result is ignored because SaveLocalCopy has already told the user about any failure.
    SaveLocalCopy();
}

void TFormServerSetup::Browsetothearchivedirectory1Click()
{
    QString folder = CurrentFolder();
    // Drops the trailing separator before the folder is turned into a file URL.
    folder.chop(1);
    m_options.openUrl(QUrl::fromLocalFile(folder));
}

void TFormServerSetup::Exit1Click()
{
    close();
}

void TFormServerSetup::Contents1Click()
{
    m_helpHook->ShowHelp();
}

void TFormServerSetup::CheckUpdate1Click()
{
    // OK means the copier has taken over: the program ends through its usual close path.
    if (RunUpdateDialog(this, m_WorkFolder))
        close();
}

void TFormServerSetup::About1Click()
{
    // Shown modally. It is destroyed on return.
    TAboutBox about(this);
    about.exec();
}

// ---- Close -------------------------------------------------------------------------------

bool TFormServerSetup::FormCloseQuery()
{
    // An unchanged snapshot closes without a question.
    if (!m_snapshot.Modified)
        return true;
    // Yes saves to the recorder and closes whatever the outcome. No closes as well, and FormClose
    // still writes the local copy because Modified stays set. Cancel, or any other answer, keeps
    // the window open.
    switch (m_messages.Ask(CloseQuestionText, tr("Closing"), MsgIcon::Question, MsgButtons::YesNoCancel)) {
    case MsgResult::Yes:
        ButtonUpdateFaxServerClick();
        return true; // closes whatever the outcome of the save
    case MsgResult::No:
        return true;
    default:
        return false;
    }
}

bool TFormServerSetup::FormClose()
{
    Settings s;
    // When maximized or full screen, the normal geometry is stored, so the next start restores the
    // unmaximized size. Otherwise the position comes from pos(), the frame's corner, and the size
    // from geometry().
    const QRect placed = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    s.PosX = isMaximized() || isFullScreen() ? placed.x() : pos().x();
    s.PosY = isMaximized() || isFullScreen() ? placed.y() : pos().y();
    s.Width = placed.width();
    s.Height = placed.height();
    s.Address = m_address.Address;
    s.Port = m_address.Port;
    s.SortColumn = m_accountsTab->SortColumn();
    QString error;
    // A settings file that cannot be written is only reported. It never blocks the close.
    if (!WriteSettings(SettingsFileOf(m_WorkFolder), s, &error))
        m_messages.ShowError(error);

    if (!m_snapshot.Modified)
        return true;
    if (SaveLocalCopy())
        return true;
    // The edits are neither on the recorder nor in the local copy: closing now would lose them.
    return m_messages.Ask(tr("The changes could not be written to the local copy in %1.\n"
                             "Keep Pellaro open so that you can correct the problem and save again?\n"
                             "No closes Pellaro and the changes are lost.")
                              .arg(QDir::toNativeSeparators(CurrentFolder())),
                          tr("Closing"), MsgIcon::Warning, MsgButtons::YesNo) == MsgResult::No;
}

void TFormServerSetup::closeEvent(QCloseEvent* event)
{
    // The questions below run their own event loops. A second close request arriving meanwhile is
    // ignored rather than asking twice.
    if (m_closing) {
        event->ignore();
        return;
    }
    if (m_transferRunning) {
        // The window cannot go while the transfer uses it: offer to stop the transfer and close then.
        event->ignore();
        // The running flag is checked again after the answer, because the transfer may have ended
        // while the question was open. In that case nothing is cancelled and the user closes
        // again.
        if (m_messages.Ask(QStringLiteral(QT_TRANSLATE_NOOP("Messages", "A transfer with the Sonvault is running.\n"
                                                                        "Cancel it and close Pellaro?")),
                           QStringLiteral(QT_TRANSLATE_NOOP("Messages", "Closing")), MsgIcon::Question,
                           MsgButtons::YesNo) == MsgResult::Yes &&
            m_transferRunning) {
            // TransferEnded sees this flag when the cancelled procedure returns and posts the
            // close.
            m_closeAfterTransfer = true;
            CancelTransfer();
        }
        return;
    }
    m_closing = true;
    // However the close was asked for (File > Exit, the frame's button, Alt+F4), a value typed
    // into an open in-place editor counts before the question.
    CommitOpenEditors();
    // Short-circuit evaluation: FormClose writes the settings and the local copy only after
    // FormCloseQuery agreed to close.
    const bool close = FormCloseQuery() && FormClose();
    // Cleared before the event is answered, so a later close request is handled normally when this
    // one was refused.
    m_closing = false;
    if (close)
        event->accept();
    else
        event->ignore();
}
