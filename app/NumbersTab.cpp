/*
 * Builds the black/white list tab: a left panel with New, Edit and Delete, a radio group for the
 * list mode, the load/save buttons and a sorted one-column list of the snapshot's numbers. Each
 * row keeps its index into m_snapshot.Numbers under IndexRole, so sorting the view never breaks
 * the link to the snapshot. ShowSnapshot rebuilds the rows with signals held. In-place edits come
 * back through itemChanged to NumberListViewChange, which writes the Latin-1 bytes into the
 * snapshot. Delete renumbers the remaining rows before the element leaves the sequence. The key
 * filter maps Insert, Delete and F2 to the three buttons.
 */
#include "NumbersTab.h"

#include "AccountRules.h"
#include "ConfigSnapshot.h"
#include "MessageService.h"
#include "TextInput.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace TabParts;

namespace {

// The in-place editor of the number list takes only characters that 8-bit text can hold.
class NumberDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setObjectName(QStringLiteral("NumberEditor"));
            // A frame shows where typing goes; the row alone does not.
            edit->setFrame(true);
            // This matches the toLatin1 conversion in NumberListViewChange, so what is typed is
            // what gets stored.
            edit->setValidator(new Latin1Validator(edit));
        }
        return editor;
    }
};

} // namespace

TNumbersTab::TNumbersTab(ConfigSnapshot& snapshot, IMessageService& messages, QWidget* parent)
    : TServerSetupTab(snapshot, messages, "TabSheetNumbers", parent)
{
    QWidget* panel = LeftPanel();
    PanelLabel(panel, tr("Edit number list:"));
    NewNumberBtn = PanelButton(panel, tr("&New"), "NewNumberBtn");
    EditNumberBtn = PanelButton(panel, tr("&Edit"), "EditNumberBtn");
    DeleteNumberBtn = PanelButton(panel, tr("&Delete"), "DeleteNumberBtn");
    auto* panelLayout = static_cast<QVBoxLayout*>(panel->layout());
    panelLayout->addSpacing(8);
    // The radio ids 0, 1 and 2 are the ListMode values that NumberListGrpClick stores and
    // ShowSnapshot reads back.
    NumberListGrp = MakeRadioGroup(panel, "NumberListGrp", tr("Number list"),
                                   {tr("None"), tr("Black list"), tr("White list")}, NumberListGrpItems);
    panelLayout->addWidget(NumberListGrp);
    AddLoadSave(panel, "ButtonUpdateLocal3", "ButtonUpdateFaxServer3");

    NumberListView = MakeListView(this, "NumberListView");
    NumberListView->setHeaderLabels({tr("Number")});
    FitColumn(NumberListView, 0);
    NumberListView->setAccessibleName(tr("Number list"));
    NumberListView->setItemDelegate(new NumberDelegate(NumberListView));
    // F2 is routed by the key handler; a click on the selected row also starts editing.
    NumberListView->setEditTriggers(QAbstractItemView::SelectedClicked);
    NumberListView->header()->setSectionsClickable(false);
    // Rows are shown in text order, while their IndexRole values stay in snapshot order.
    NumberListView->setSortingEnabled(true);
    NumberListView->sortByColumn(0, Qt::AscendingOrder);
    // Lets eventFilter see the list's key presses before the view handles them.
    NumberListView->installEventFilter(this);

    PlaceBesidePanel(panel, NumberListView);

    connect(NewNumberBtn, &QPushButton::clicked, this, &TNumbersTab::NewNumberBtnClick);
    connect(EditNumberBtn, &QPushButton::clicked, this, &TNumbersTab::EditNumberBtnClick);
    connect(DeleteNumberBtn, &QPushButton::clicked, this, &TNumbersTab::DeleteNumberBtnClick);
    connect(NumberListGrpItems, &QButtonGroup::idClicked, this, &TNumbersTab::NumberListGrpClick);
    connect(NumberListView, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int) { NumberListViewChange(item); });
}

TNumbersTab::~TNumbersTab()
{
    // An in-place editor still open commits when the closing window takes its focus away;
    // by then the snapshot may be gone and this tab's handlers must no longer run.
    NumberListView->disconnect(this);
}

void TNumbersTab::ShowSnapshot()
{
    {
        // Held signals keep clear() and the new rows from reaching NumberListViewChange. Sorting
        // stays off while the rows are added, so the list is sorted once when it is turned back
        // on.
        const QSignalBlocker quiet(NumberListView);
        NumberListView->setUpdatesEnabled(false);
        NumberListView->setSortingEnabled(false);
        NumberListView->clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(m_snapshot.Numbers.size());
        for (int i = 0; i < m_snapshot.Numbers.size(); ++i) {
            auto* item = new QTreeWidgetItem(QStringList{Text(m_snapshot.Numbers[i])});
            // For example, Numbers ["300", "100"] gives rows holding 0 and 1; after sorting, the
            // "100" row comes first but still holds 1.
            item->setData(0, IndexRole, i);
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            items.append(item);
        }
        NumberListView->addTopLevelItems(items);
        NumberListView->setSortingEnabled(true);
        NumberListView->setUpdatesEnabled(true);
    }

    // button() gives null for an id that is not in the group.
    if (QAbstractButton* mode = NumberListGrpItems->button(m_snapshot.ListMode))
        mode->setChecked(true);
    else {
        // A list mode outside 0 to 2 selects no item.
        NumberListGrpItems->setExclusive(false);
        for (QAbstractButton* b : NumberListGrpItems->buttons())
            b->setChecked(false);
        NumberListGrpItems->setExclusive(true);
    }
}

void TNumbersTab::CommitOpenEditor()
{
    TabParts::CommitOpenEditor(NumberListView);
}

QTreeWidgetItem* TNumbersTab::SelectedNumber() const
{
    const QList<QTreeWidgetItem*> selected = NumberListView->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TNumbersTab::NewNumberBtnClick()
{
    auto* item = new QTreeWidgetItem;
    // The new row's index is the current count, and the append that follows keeps the two in step:
    // with 3 numbers the row holds 3 and Numbers grows to 4 entries. The flags and data are set
    // before the row joins the view, so no itemChanged is raised for them.
    item->setData(0, IndexRole, int(m_snapshot.Numbers.size()));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    NumberListView->addTopLevelItem(item);
    m_snapshot.Numbers.append(QByteArray());
    NumberListView->setCurrentItem(item);
    NumberListView->scrollToItem(item);
    NumberListView->setFocus();
    NumberListView->editItem(item, 0);
    // The snapshot has already grown by an empty entry, so it counts as changed even if the editor
    // is left empty.
    emit Modified();
}

void TNumbersTab::EditNumberBtnClick()
{
    if (QTreeWidgetItem* item = SelectedNumber()) {
        NumberListView->setFocus();
        NumberListView->editItem(item, 0);
    }
}

void TNumbersTab::NumberListViewChange(QTreeWidgetItem* item)
{
    const int i = ItemIndex(item);
    // A row whose index lies outside the sequence is ignored rather than written out of range.
    if (i < 0 || i >= m_snapshot.Numbers.size())
        return;
    const QByteArray text = item->text(0).toLatin1();
    // Committing the same text again does not count as a change.
    if (m_snapshot.Numbers[i] != text) {
        m_snapshot.Numbers[i] = text;
        emit Modified();
    }
}

void TNumbersTab::DeleteNumberBtnClick()
{
    QTreeWidgetItem* item = SelectedNumber();
    if (!item)
        return;
    // Only Yes deletes. With YesNo, closing the box counts as No.
    if (m_messages.Ask(DeleteNumberText(item->text(0).toLatin1()), ApplicationTitle(), MsgIcon::Question,
                       MsgButtons::YesNo) != MsgResult::Yes)
        return;
    // The index is read before renumbering, because RenumberAfterRemoval also rewrites this row's
    // own IndexRole value.
    const int index = ItemIndex(item);
    RenumberAfterRemoval(NumberListView, index);
    if (index >= 0 && index < m_snapshot.Numbers.size())
        m_snapshot.Numbers.removeAt(index);
    // Deleting the item also takes it out of the view.
    delete item;
    emit Modified();
}

void TNumbersTab::NumberListGrpClick(int item)
{
    // Choosing a list mode alone is not an unsaved change.
    m_snapshot.ListMode = item;
}

bool TNumbersTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != NumberListView || event->type() != QEvent::KeyPress)
        return TServerSetupTab::eventFilter(watched, event);
    const QWidget* focus = QApplication::focusWidget();
    // The in-place editor sits inside the view, so focus on a descendant that is not the view
    // itself means a row is being edited.
    const bool inPlaceEditing = focus && focus != NumberListView && NumberListView->isAncestorOf(focus);
    if (!inPlaceEditing) {
        // NumberListViewKeyDown; keys typed into the in-place editor are the editor's.
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Insert:
            // Returning true consumes the key, so the view does not also act on it.
            NewNumberBtnClick();
            return true;
        case Qt::Key_Delete:
            DeleteNumberBtnClick();
            return true;
        case Qt::Key_F2:
            EditNumberBtnClick();
            return true;
        default:
            break;
        }
    }
    return TServerSetupTab::eventFilter(watched, event);
}
