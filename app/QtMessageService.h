#pragma once

#include "MessageService.h"

#include <QPointer>
#include <QWidget>

class QMessageBox;

// Room a title bar takes beside its caption: the window menu and the frame's buttons.
inline constexpr int TitleBarButtonsWidth = 160;
// Widens a message box so that the window's title bar can show its whole caption: a box with
// a short text is otherwise too narrow for it.
void KeepCaptionVisible(QMessageBox& box);

// The message-box service of the window program: every box is a QMessageBox over the
// window that is active when it is shown.
class QtMessageService final : public IMessageService
{
public:
    explicit QtMessageService(QWidget* fallbackParent = nullptr) : m_fallback(fallbackParent) {}
    void SetFallbackParent(QWidget* parent) { m_fallback = parent; }

    void ShowMessage(const QString& text) override;
    MsgResult Ask(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) override;
    void ShowError(const QString& text) override;

private:
    QWidget* Owner() const;
    QPointer<QWidget> m_fallback;
};
