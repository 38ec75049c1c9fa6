#include "QtMessageService.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

QMessageBox::Icon BoxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return QMessageBox::Ok;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Every text shown here is plain: names, file names and replies come from users, recorders
// and the update server, and a "<" in them must never turn into formatting.
void Prepare(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    KeepCaptionVisible(box);
}

} // namespace

void KeepCaptionVisible(QMessageBox& box)
{
    // Title bars usually show the caption in a bold face of the window font.
    QFont title = box.font();
    title.setBold(true);
    const int needed = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + TitleBarButtonsWidth;
    // The box sizes itself from its layout's minimum; a spacer across the bottom row sets that.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(needed - grid->contentsMargins().left() - grid->contentsMargins().right(), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

QWidget* QtMessageService::Owner() const
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return m_fallback.data();
}

void QtMessageService::ShowMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), TranslatedMessage(text), QMessageBox::Ok, Owner());
    Prepare(box);
    box.exec();
}

MsgResult QtMessageService::Ask(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons)
{
    QMessageBox box(BoxIcon(icon), TranslatedMessage(caption), TranslatedMessage(text), BoxButtons(buttons), Owner());
    Prepare(box);
    // The first button is the default, as in the message boxes the texts were written for.
    box.setDefaultButton(buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? QMessageBox::Yes
                                                                                            : QMessageBox::Ok);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MsgResult::Ok;
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    default:
        break;
    }
    // Closed without a choice.
    return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
}

void QtMessageService::ShowError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), TranslatedMessage(text), QMessageBox::Ok, Owner());
    Prepare(box);
    box.exec();
}
