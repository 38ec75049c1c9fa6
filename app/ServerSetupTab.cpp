#include "ServerSetupTab.h"

#include "AccountRules.h"
#include "ConfigSnapshot.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Design sizes: the least the controls get; longer texts or larger fonts make them larger.
constexpr int PanelWidth = 145;
constexpr int ButtonWidth = 130;
constexpr int ButtonHeight = 25;
constexpr int ColumnWidth = 125;

// A command button of a tab's left panel: at least the design size, larger when its caption
// needs it (an explicit minimum size would cap the layout there).
class PanelPushButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override { return QPushButton::sizeHint().expandedTo(QSize(ButtonWidth, ButtonHeight)); }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

TServerSetupTab::TServerSetupTab(ConfigSnapshot& snapshot, IMessageService& messages, const char* name, QWidget* parent)
    : QWidget(parent), m_snapshot(snapshot), m_messages(messages)
{
    setObjectName(QLatin1String(name));
}

void TServerSetupTab::PlaceBesidePanel(QWidget* panel, QWidget* list)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(panel);
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 8, 0, 0);
    right->addWidget(list);
    layout->addLayout(right, 1);
}

QWidget* TServerSetupTab::LeftPanel()
{
    // As wide as its widest control needs; at least the design width, which the 130-wide
    // buttons and the margins give. (An explicit minimum width would cap it there.)
    auto* panel = new QWidget(this);
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, PanelWidth - ButtonWidth - 8, 8);
    layout->setSpacing(5);
    return panel;
}

QLabel* TServerSetupTab::PanelLabel(QWidget* panel, const QString& caption)
{
    auto* label = new QLabel(caption, panel);
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    if (layout->count() > 0)
        layout->addSpacing(8);
    layout->addWidget(label);
    return label;
}

QPushButton* TServerSetupTab::PanelButton(QWidget* panel, const QString& caption, const char* name)
{
    auto* button = new PanelPushButton(caption, panel);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    panel->layout()->addWidget(button);
    return button;
}

void TServerSetupTab::AddLoadSave(QWidget* panel, const char* loadName, const char* saveName)
{
    PanelLabel(panel, tr("Load / Save:"));
    QPushButton* load = PanelButton(panel, tr("&Load from Sonvault"), loadName);
    QPushButton* save = PanelButton(panel, tr("&Save to Sonvault"), saveName);
    connect(load, &QPushButton::clicked, this, &TServerSetupTab::LoadClicked);
    connect(save, &QPushButton::clicked, this, &TServerSetupTab::SaveClicked);
    static_cast<QVBoxLayout*>(panel->layout())->addStretch(1);
}

namespace TabParts {

QGroupBox* MakeRadioGroup(QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                          QButtonGroup*& group)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    group = new QButtonGroup(box);
    group->setObjectName(QLatin1String(name) + QStringLiteral("Items"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 4, 8, 6);
    layout->setSpacing(2);
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], box);
        radio->setObjectName(QLatin1String(name) + QStringLiteral("Item%1").arg(i));
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    // Tab enters the group at its checked item (the first when none is); the arrow keys move
    // within it.
    QObject::connect(group, &QButtonGroup::buttonToggled, box, [group] {
        QAbstractButton* entry = group->checkedButton() ? group->checkedButton() : group->buttons().constFirst();
        for (QAbstractButton* b : group->buttons())
            b->setFocusPolicy(b == entry ? Qt::StrongFocus : Qt::ClickFocus);
    });
    group->button(0)->setChecked(true);
    return box;
}

QTreeWidget* MakeListView(QWidget* parent, const char* name)
{
    auto* view = new QTreeWidget(parent);
    view->setObjectName(QLatin1String(name));
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->header()->setStretchLastSection(true);
    view->header()->setSectionsMovable(false);
    return view;
}

void FitColumn(QTreeWidget* view, int column)
{
    const int needed = std::max(ColumnWidth, view->header()->sectionSizeHint(column));
    if (view->columnWidth(column) < needed)
        view->setColumnWidth(column, needed);
}

int ItemIndex(const QTreeWidgetItem* item)
{
    return item ? item->data(0, IndexRole).toInt() : -1;
}

void RenumberAfterRemoval(QTreeWidget* view, int removed)
{
    // The view's signals are held meanwhile: renumbering is no edit of a row.
    const QSignalBlocker quiet(view);
    for (int r = 0; r < view->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = view->topLevelItem(r);
        row->setData(0, IndexRole, IndexAfterRemoval(ItemIndex(row), removed));
    }
}

void CommitOpenEditor(QAbstractItemView* view)
{
    // A typed value is part of the snapshot before anything reads or writes it.
    const QModelIndex index = view->currentIndex();
    QWidget* editor = view->indexWidget(index);
    QAbstractItemDelegate* delegate = editor ? view->itemDelegateForIndex(index) : nullptr;
    if (!delegate)
        return;
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

QString Text(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

} // namespace TabParts
