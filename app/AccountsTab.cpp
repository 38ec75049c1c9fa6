/*
 * Shows the snapshot's accounts in a two-column list and edits them through one shared editor
 * dialog, writing each change straight into the snapshot and emitting Modified. Each row keeps its
 * index into m_snapshot.Accounts under IndexRole, so handlers find the account behind a row even
 * after sorting. Sorting goes through AccountItem::operator<, which calls back into
 * ListViewUserIDCompare and uses the upper-cased keys that FillAccountItem stores. Return and
 * Delete are caught by the event filter and act on key release.
 */
#include "AccountsTab.h"

#include "AccountRules.h"
#include "ConfigSnapshot.h"
#include "MessageService.h"
#include "UnitUserID.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace TabParts;

namespace {

// A row of the accounts list. It keeps the upper-cased texts it is sorted by, so that
// sorting thousands of rows does not convert every text again for each comparison.
class AccountItem final : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // Upper-cased Name and Number, in column order; FillAccountItem refreshes them whenever the
    // row's texts change.
    QByteArray keys[2];
    const TAccountsTab* owner = nullptr;

    bool operator<(const QTreeWidgetItem& other) const override
    {
        // A row without an owner never sorts before another.
        return owner && owner->ListViewUserIDCompare(this, &other) < 0;
    }
};

} // namespace

TAccountsTab::TAccountsTab(ConfigSnapshot& snapshot, IMessageService& messages, QWidget* parent)
    : TServerSetupTab(snapshot, messages, "TabSheetAccounts", parent)
{
    QWidget* panel = LeftPanel();
    PanelLabel(panel, tr("Edit user list:"));
    ButtonNew = PanelButton(panel, tr("New"), "ButtonNew");
    ButtonEdit = PanelButton(panel, tr("Edit"), "ButtonEdit");
    ButtonDelete = PanelButton(panel, tr("Delete"), "ButtonDelete");
    // The static_cast does no check; it relies on the panel's layout being a QVBoxLayout.
    auto* panelLayout = static_cast<QVBoxLayout*>(panel->layout());
    panelLayout->addSpacing(8);
    RecorderType = MakeRadioGroup(panel, "RecorderType", tr("Recorder type"), {tr("Ixta"), tr("Other devices")},
                                  RecorderTypeItems);
    panelLayout->addWidget(RecorderType);
    AddLoadSave(panel, "ButtonUpdateLocal", "ButtonUpdateFaxServer");

    ListViewUserID = MakeListView(this, "ListViewUserID");
    ListViewUserID->setHeaderLabels({tr("Name"), tr("Number")});
    FitColumn(ListViewUserID, 0);
    FitColumn(ListViewUserID, 1);
    ListViewUserID->setAccessibleName(tr("FTP accounts"));
    ListViewUserID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A header click reaches ListViewUserIDColumnClick, which stores the column and sorts again.
    ListViewUserID->header()->setSectionsClickable(true);
    // The filter sees Return, Enter and Delete before the list handles them.
    ListViewUserID->installEventFilter(this);

    PlaceBesidePanel(panel, ListViewUserID);

    connect(ButtonNew, &QPushButton::clicked, this, &TAccountsTab::ButtonNewClick);
    // Edit shares the double-click handler, which works on the selected row, not the clicked one.
    connect(ButtonEdit, &QPushButton::clicked, this, &TAccountsTab::ListViewUserIDDblClick);
    connect(ButtonDelete, &QPushButton::clicked, this, &TAccountsTab::ButtonDeleteClick);
    connect(RecorderTypeItems, &QButtonGroup::idClicked, this, &TAccountsTab::RecorderTypeClicked);
    connect(ListViewUserID->header(), &QHeaderView::sectionClicked, this, &TAccountsTab::ListViewUserIDColumnClick);
    connect(ListViewUserID, &QTreeWidget::itemDoubleClicked, this, &TAccountsTab::ListViewUserIDDblClick);
}

TAccountsTab::~TAccountsTab()
{
    // The list outlives this object by a moment; by then its handlers must no longer run.
    ListViewUserID->disconnect(this);
}

// ---- View ----------------------------------------------------------------------------------

void TAccountsTab::FillAccountItem(QTreeWidgetItem* item, int index)
{
    // The index must be valid for Accounts; callers check it or have just created it.
    const tFTPInfo& account = m_snapshot.Accounts[index];
    item->setText(0, Text(account.Name));
    item->setText(1, Text(account.Number));
    // Only AccountItem rows get sort keys; other items are compared by their shown texts.
    if (auto* row = dynamic_cast<AccountItem*>(item)) {
        row->keys[0] = UpperCaseText(account.Name);
        row->keys[1] = UpperCaseText(account.Number);
    }
}

int TAccountsTab::ListViewUserIDCompare(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2) const
{
    const int column = m_SortColumn;
    // A column outside both rows, e.g. -1, or 2 with two columns, makes every pair equal.
    if (column < 0 || column >= item1->columnCount() || column >= item2->columnCount())
        return 0;
    const auto* row1 = dynamic_cast<const AccountItem*>(item1);
    const auto* row2 = dynamic_cast<const AccountItem*>(item2);
    // A byte-wise comparison of the stored keys, negative when row1 comes first; "ADAMS" against
    // "BAKER" gives a negative result.
    if (row1 && row2 && column < 2)
        return row1->keys[column].compare(row2->keys[column]);
    // Rows without keys, or columns past the second, convert their texts each time.
    return CompareListTexts(item1->text(column).toLatin1(), item2->text(column).toLatin1());
}

void TAccountsTab::SortAccounts()
{
    QHeaderView* header = ListViewUserID->header();
    if (m_SortColumn >= 0 && m_SortColumn < ListViewUserID->columnCount()) {
        header->setSortIndicatorShown(true);
        header->setSortIndicator(m_SortColumn, Qt::AscendingOrder);
        ListViewUserID->sortItems(m_SortColumn, Qt::AscendingOrder);
    } else {
        // No valid column: every pair compares equal, the order stays as it is.
        header->setSortIndicatorShown(false);
    }
}

void TAccountsTab::ShowSnapshot()
{
    // Updates stay off while the list is rebuilt and sorted, so it is drawn once.
    ListViewUserID->setUpdatesEnabled(false);
    ListViewUserID->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(m_snapshot.Accounts.size());
    for (int i = 0; i < m_snapshot.Accounts.size(); ++i) {
        auto* row = new AccountItem;
        row->owner = this;
        // Row i stands for Accounts[i]; the stored index, not the row's position, links it to its
        // account after sorting.
        row->setData(0, IndexRole, i);
        FillAccountItem(row, i);
        rows.append(row);
    }
    ListViewUserID->addTopLevelItems(rows);
    SortAccounts();
    ListViewUserID->setUpdatesEnabled(true);

    // RecorderType 0 checks the first button and names column 1 "Line"; any other value checks the
    // second and calls it "Telephone number".
    if (m_snapshot.RecorderType == 0) {
        RecorderTypeItems->button(0)->setChecked(true);
        ListViewUserID->headerItem()->setText(1, tr("Line"));
    } else {
        RecorderTypeItems->button(1)->setChecked(true);
        ListViewUserID->headerItem()->setText(1, tr("Telephone number"));
    }
    // The header text has just changed, so column 1 is fitted again.
    FitColumn(ListViewUserID, 1);
}

void TAccountsTab::CommitOpenEditor()
{
    TabParts::CommitOpenEditor(ListViewUserID);
}

// ---- Editing -------------------------------------------------------------------------------

QTreeWidgetItem* TAccountsTab::SelectedAccount() const
{
    const QList<QTreeWidgetItem*> selected = ListViewUserID->selectedItems();
    // With several rows selected the first is taken; with none the result is null, and every
    // caller checks for it.
    return selected.isEmpty() ? nullptr : selected.first();
}

void TAccountsTab::StoreAccount(int index)
{
    // The whole account is replaced by one built from the editor's fields and the snapshot's
    // recorder type.
    m_snapshot.Accounts[index] = StoredAccount(m_editor->UserNameText(), m_editor->PasswordText(),
                                               m_editor->NumberText(), m_editor->LineValue(), m_snapshot.RecorderType);
}

void TAccountsTab::ButtonNewClick()
{
    if (!m_editor)
        return;
    // The editor gets the whole list and whether the recorder type is 0.
    m_editor->PrepareEditor(&m_snapshot.Accounts, m_snapshot.RecorderType == 0);
    m_editor->PrepareNew();
    if (m_editor->exec() != QDialog::Accepted)
        return;
    // The account is appended only after the dialog is accepted, so a cancel leaves the snapshot
    // as it was; with 3 accounts the new one gets index 3.
    m_snapshot.Accounts.append(tFTPInfo{});
    const int index = int(m_snapshot.Accounts.size()) - 1;
    auto* row = new AccountItem;
    row->owner = this;
    row->setData(0, IndexRole, index);
    StoreAccount(index);
    FillAccountItem(row, index);
    ListViewUserID->addTopLevelItem(row);
    // The new row is made current before sorting, and scrolled to after sorting may have moved it.
    ListViewUserID->setCurrentItem(row);
    SortAccounts();
    ListViewUserID->scrollToItem(row);
    emit Modified();
}

void TAccountsTab::ListViewUserIDDblClick()
{
    QTreeWidgetItem* row = SelectedAccount();
    if (!row || !m_editor)
        return;
    const int index = ItemIndex(row);
    // A row whose stored index names no account is ignored.
    if (index < 0 || index >= m_snapshot.Accounts.size())
        return;
    m_editor->PrepareEditor(&m_snapshot.Accounts, m_snapshot.RecorderType == 0);
    m_editor->PrepareEdit(index);
    if (m_editor->exec() != QDialog::Accepted)
        return;
    StoreAccount(index);
    FillAccountItem(row, index);
    emit Modified();
}

void TAccountsTab::ButtonDeleteClick()
{
    QTreeWidgetItem* row = SelectedAccount();
    if (!row)
        return;
    const int index = ItemIndex(row);
    if (index < 0 || index >= m_snapshot.Accounts.size())
        return;
    // Nothing changes unless the user answers Yes.
    if (m_messages.Ask(DeleteAccountText(m_snapshot.Accounts[index].Name), ApplicationTitle(), MsgIcon::Question,
                       MsgButtons::YesNo) != MsgResult::Yes)
        return;
    // Called while index still names the account being removed; removeAt then moves each later
    // account down one place, e.g. Accounts[2] becomes Accounts[1].
    RenumberAfterRemoval(ListViewUserID, index);
    m_snapshot.Accounts.removeAt(index);
    // Deleting the item also removes it from the list.
    delete row;
    emit Modified();
}

void TAccountsTab::ListViewUserIDColumnClick(int column)
{
    // Any column is stored; one the list does not have turns the sort indicator off in
    // SortAccounts.
    m_SortColumn = column;
    SortAccounts();
}

// ---- Keys ----------------------------------------------------------------------------------

bool TAccountsTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListViewUserID && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter counts as Return.
        const int k = key->key() == Qt::Key_Enter ? Qt::Key_Return : key->key();
        if (k == Qt::Key_Return || k == Qt::Key_Delete) {
            if (event->type() == QEvent::KeyPress) {
                // Auto-repeated presses do not change the remembered key; every press of these
                // keys is swallowed, so the list itself never acts on them.
                if (!key->isAutoRepeat())
                    m_keyPressedInAccounts = k;
                return true;
            }
            // ListViewUserIDKeyUp. A release only counts when its press came to this list, so
            // the Enter that closed the editor does not open it again.
            if (key->isAutoRepeat() || m_keyPressedInAccounts != k)
                return true;
            // Cleared before acting, so a second release without a new press does nothing.
            m_keyPressedInAccounts = 0;
            if (k == Qt::Key_Return)
                ListViewUserIDDblClick();
            else
                ButtonDeleteClick();
            return true;
        }
    }
    // All other events and keys go on to the base filter.
    return TServerSetupTab::eventFilter(watched, event);
}
