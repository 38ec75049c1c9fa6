#pragma once

#include "ServerSetupTab.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The "Black / White List" tab: the number list, edited in place, and the list mode.
class TNumbersTab final : public TServerSetupTab
{
    Q_OBJECT

public:
    TNumbersTab(ConfigSnapshot& snapshot, IMessageService& messages, QWidget* parent = nullptr);
    ~TNumbersTab() override;

    // Shows the numbers and the list mode of the snapshot.
    void ShowSnapshot();
    void CommitOpenEditor();

    // Handlers, named after their control and event.
    void NewNumberBtnClick();
    void EditNumberBtnClick();
    void DeleteNumberBtnClick();
    void NumberListViewChange(QTreeWidgetItem* item);
    void NumberListGrpClick(int item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* SelectedNumber() const;

    QPushButton* NewNumberBtn = nullptr;
    QPushButton* EditNumberBtn = nullptr;
    QPushButton* DeleteNumberBtn = nullptr;
    QGroupBox* NumberListGrp = nullptr;
    QButtonGroup* NumberListGrpItems = nullptr;
    QTreeWidget* NumberListView = nullptr;
};
