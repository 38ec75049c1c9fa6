#pragma once

#include "ServerSetupTab.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFormFTPAccount;

// The "FTP accounts" tab: the accounts list with New, Edit and Delete, and the recorder type.
class TAccountsTab final : public TServerSetupTab
{
    Q_OBJECT

public:
    TAccountsTab(ConfigSnapshot& snapshot, IMessageService& messages, QWidget* parent = nullptr);
    ~TAccountsTab() override;

    // The dialog New and Edit open; without one they do nothing.
    void SetAccountEditor(TFormFTPAccount* editor) { m_editor = editor; }
    // The column the list is sorted by (the list's tag, kept in the settings).
    int SortColumn() const { return m_SortColumn; }
    void SetSortColumn(int column) { m_SortColumn = column; }

    // Shows the accounts and the recorder type of the snapshot.
    void ShowSnapshot();
    // Order of two rows of the list on the sort column; 0 when that column is not valid for both.
    int ListViewUserIDCompare(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2) const;
    void CommitOpenEditor();

    // Handlers, named after their control and event.
    void ButtonNewClick();
    void ListViewUserIDDblClick();
    void ButtonDeleteClick();
    void ListViewUserIDColumnClick(int column);

signals:
    // An item of the recorder type was clicked; the window decides what changes.
    void RecorderTypeClicked(int item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillAccountItem(QTreeWidgetItem* item, int index);
    void SortAccounts();
    void StoreAccount(int index);
    QTreeWidgetItem* SelectedAccount() const;

    QPushButton* ButtonNew = nullptr;
    QPushButton* ButtonEdit = nullptr;
    QPushButton* ButtonDelete = nullptr;
    QGroupBox* RecorderType = nullptr;
    QButtonGroup* RecorderTypeItems = nullptr;
    QTreeWidget* ListViewUserID = nullptr;

    TFormFTPAccount* m_editor = nullptr;
    int m_SortColumn = 0;
    int m_keyPressedInAccounts = 0; // key whose release acts in the list
};
