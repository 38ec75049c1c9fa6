#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractItemView;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class IMessageService;
struct ConfigSnapshot;

// What the three tabs of the main window share: the snapshot they show and edit (owned by
// the window), the message service, the left panel of command buttons that ends with
// "Load from Sonvault" and "Save to Sonvault", and the signals the window acts on.
class TServerSetupTab : public QWidget
{
    Q_OBJECT

signals:
    // The tab changed the snapshot; the window marks it as not sent.
    void Modified();
    // "Load from Sonvault" and "Save to Sonvault" of the tab's panel.
    void LoadClicked();
    void SaveClicked();

protected:
    TServerSetupTab(ConfigSnapshot& snapshot, IMessageService& messages, const char* name, QWidget* parent);

    // The left panel, as wide as its widest control needs (at least the design width).
    QWidget* LeftPanel();
    QLabel* PanelLabel(QWidget* panel, const QString& caption);
    QPushButton* PanelButton(QWidget* panel, const QString& caption, const char* name);
    // The "Load / Save:" part at the panel's end; its buttons raise LoadClicked and SaveClicked.
    void AddLoadSave(QWidget* panel, const char* loadName, const char* saveName);
    // Lays the tab out as the panel on the left and the list filling the rest.
    void PlaceBesidePanel(QWidget* panel, QWidget* list);

    ConfigSnapshot& m_snapshot;
    IMessageService& m_messages;
};

// Helpers for the tabs' controls.
namespace TabParts {

// The item data role that holds a row's index into its snapshot sequence.
inline constexpr int IndexRole = Qt::UserRole;

// A group box of radio buttons NAMEItem0, NAMEItem1, ...; the first is checked. GROUP (named
// NAMEItems) holds them with ids 0, 1, ...
QGroupBox* MakeRadioGroup(QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                          QButtonGroup*& group);
// A report-style list with single row selection.
QTreeWidget* MakeListView(QWidget* parent, const char* name);
// A column gets its design width, or more when its caption needs it.
void FitColumn(QTreeWidget* view, int column);
// The index a row holds (-1 for none).
int ItemIndex(const QTreeWidgetItem* item);
// After the element at REMOVED left its sequence, every row's index follows.
void RenumberAfterRemoval(QTreeWidget* view, int removed);
// Commits the list's in-place editor, if one is open, as Enter would.
void CommitOpenEditor(QAbstractItemView* view);
// A configuration text as the window shows it.
QString Text(const QByteArray& bytes);

} // namespace TabParts
