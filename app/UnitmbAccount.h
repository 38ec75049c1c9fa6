#pragma once

#include "ConfigSnapshot.h"
#include "ConnectLogin.h"
#include "HelpHook.h"
#include "MessageService.h"

#include <QColor>
#include <QMainWindow>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QTabWidget;
class QTreeWidgetItem;
class IConnectPrompt;
class IProgressSink;
class ISoundSystem;
class ReplyCapture;
class TAccountsTab;
class TFormFTPAccount;
class TFtpClient;
class TMessageTab;
class TNumbersTab;

// What the main window needs from outside; every field has a production default.
struct ServerSetupOptions
{
    QString workFolder;                          // empty: ResolveWorkFolder() (may throw WorkFolderError)
    QString programFolder;                       // empty: the program's data folder (pictures, help file; InstallPaths)
    QStringList arguments;                       // command line, for "ADDRESS="
    std::function<QStringList()> captureDevices; // empty: the input devices of the sound system
    UrlOpener openUrl;                           // empty: the desktop's default handler
    std::function<void(int)> pause;              // empty: the reload pause blocks the thread (tests shorten it)
    // The sound devices of the message tab. Empty: CreateSoundSystem(), owned by the window;
    // a given one (tests hand in a virtual one) must outlive the window.
    ISoundSystem* soundSystem = nullptr;
};

// The main window: the tabs "FTP accounts" (TAccountsTab), "Notification message"
// (TMessageTab) and "Black / White List" (TNumbersTab), the menu and the status bar. It owns
// the configuration snapshot for the whole run, which the tabs show and edit, and runs the
// load and save procedures. The handlers keep their names here as the window's entry points.
class TFormServerSetup final : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFormServerSetup(IMessageService& messages, ServerSetupOptions options = {}, QWidget* parent = nullptr);
    ~TFormServerSetup() override;

    // The windows created after this one by the entry.
    void SetAccountEditor(TFormFTPAccount* editor);
    void SetProgressWindow(IProgressSink* progress) { m_progress = progress; }
    void SetConnectDialog(IConnectPrompt* prompt) { m_connect = prompt; }
    IProgressSink* ProgressWindow() const { return m_progress; }

    ConfigSnapshot& Snapshot() { return m_snapshot; }
    const QString& WorkFolder() const { return m_WorkFolder; }
    QString CurrentFolder() const;
    const QByteArray& Address() const { return m_address.Address; }
    void SetAddress(const QByteArray& address) { m_address.Address = address; }
    int Port() const { return m_address.Port; }
    void SetPort(int port) { m_address.Port = port; }
    // The Address and Port fields as the connect dialog reads them and a login updates them.
    const RecorderAddress& RecorderLink() const { return m_address; }
    int SortColumn() const; // the accounts list's tag

    // True while a load or a save runs; the commands that would start another or change
    // the snapshot are disabled meanwhile.
    bool TransferRunning() const { return m_transferRunning; }
    // Stops the running load or save (the progress window's Cancel, Escape, or a close).
    void CancelTransfer();

    // The message tab's state (TMessageTab).
    bool Recording() const;
    ISoundSystem& SoundSystem() const;
    int RecordDevice() const;
    std::uint16_t RecordFormatTag() const;
    static int RecordLevel(std::uint32_t peak);
    QColor LevelColour(int level) const;

    // Shows the whole snapshot in the tabs and the title.
    void ShowSnapshot();
    // Order of two rows of the accounts list on the sort column; 0 when that column is not
    // valid for both.
    int ListViewUserIDCompare(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2) const;
    bool CheckLineNumbers();

    // Handlers, named after their control and event.
    // FTP accounts (TAccountsTab).
    void ButtonNewClick();
    void ListViewUserIDDblClick();
    void ButtonDeleteClick();
    void Deleteall1Click();
    void RecorderTypeClick(int item);
    void ListViewUserIDColumnClick(int column);
    // Every tab's "Load from Sonvault" and "Save to Sonvault".
    void ButtonUpdateLocalClick();
    void ButtonUpdateFaxServerClick();
    // Notification message (TMessageTab).
    void DeleteMsgClick();
    void MbButtons1ButtonClick(QObject* Sender, std::int32_t Seconds); // Seconds: button index 0..4
    void Timer1Timer();
    void SecondsTimerTimer();
    void ACMWaveOut1End(QObject* Sender);
    // Black / White List (TNumbersTab).
    void NewNumberBtnClick();
    void EditNumberBtnClick();
    void DeleteNumberBtnClick();
    void NumberListViewChange(QTreeWidgetItem* item);
    void NumberListGrpClick(int item);
    void Deleteallitemsinnumberlist1Click();
    // Menu.
    void Save1Click();
    void Browsetothearchivedirectory1Click();
    void Exit1Click();
    void Contents1Click();
    void CheckUpdate1Click();
    void About1Click();

    static constexpr int DesignClientWidth = 555;
    static constexpr int DesignClientHeight = 454;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool FormCloseQuery();
    // Commits an open in-place editor of either list into the snapshot.
    void CommitOpenEditors();
    // SaveSnapshot under the work folder's lock; false when either failed (the user was told).
    bool SaveLocalCopy();
    bool FormClose();
    void BuildMenu();
    void SetTransferRunning(bool running);
    // Sets Modified and the title's mark; SyncModified shows the mark as Modified stands.
    void MarkModified();
    void SyncModified();
    // After a load or save: a close asked for meanwhile now goes ahead.
    void TransferEnded();
    void ApplyPlacement(int posX, int posY, int width, int height);
    QSize DesignSize() const;

    // The widgets and components, with the names the handlers refer to.
    QTabWidget* PageControl1 = nullptr;
    TAccountsTab* m_accountsTab = nullptr;
    TMessageTab* m_messageTab = nullptr;
    TNumbersTab* m_numbersTab = nullptr;
    QAction* Save1 = nullptr;
    QAction* Browsetothearchivedirectory1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Deleteall1 = nullptr;
    QAction* Deleteallitemsinnumberlist1 = nullptr;
    QAction* Contents1 = nullptr;
    QAction* CheckUpdate1 = nullptr;
    QAction* About1 = nullptr;
    TFtpClient* FtpClient = nullptr; // the FTP client of the load and save procedures

    IMessageService& m_messages;
    ServerSetupOptions m_options;
    IProgressSink* m_progress = nullptr;
    IConnectPrompt* m_connect = nullptr;

    // Members in the order the program has always kept them.
    std::unique_ptr<HelpHook> m_helpHook;
    QString m_WorkFolder;
    std::unique_ptr<ReplyCapture> m_capture; // CaptureReply, ClassifyOnly, ConnectedKind
    RecorderAddress m_address;               // Address, Port
    ConfigSnapshot m_snapshot;               // Accounts, Numbers, report, type, message state, list mode, Modified

    bool m_closing = false;
    bool m_transferRunning = false;
    bool m_closeAfterTransfer = false; // the user chose to cancel the transfer and close
};
