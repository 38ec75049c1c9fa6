/*
 * Makes TMbButtons visible to Qt accessibility through a factory. Each strip gets a Grouping
 * interface that creates and registers five button interfaces up front and deletes them in its
 * destructor. Only the first ButtonCount() of them are reported as children. Each button reads its
 * name, screen rectangle and state from the strip when asked, and maps its actions to
 * SetFocusButton and ClickButton.
 */
#include "MbButtonsAccessible.h"

#include "Mbbuttonsf.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>

#include <vector>

namespace {

// One button of a strip. It lives as long as the strip's interface, which registers it.
class MbButtonAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    MbButtonAccessible(QAccessibleInterface* strip, int index) : m_parent(strip), m_index(index) {}

    // Null when the parent no longer wraps a TMbButtons; every reader below checks for that before
    // touching the strip.
    TMbButtons* Strip() const { return qobject_cast<TMbButtons*>(m_parent->object()); }

    // A slot past the strip's current count is invalid; with four buttons shown, index 4 reports
    // false.
    bool isValid() const override { return Strip() && m_index < Strip()->ButtonCount(); }
    // A button is only a painted region of the strip, with no QObject of its own.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_parent->window(); }
    QAccessibleInterface* parent() const override { return m_parent; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }

    QString text(QAccessible::Text t) const override
    {
        const TMbButtons* strip = Strip();
        if (!strip)
            return QString();
        if (t == QAccessible::Name)
            return strip->ButtonName(m_index);
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const TMbButtons* strip = Strip();
        if (!strip)
            return QRect();
        const QRect local = strip->ButtonRect(m_index);
        // ButtonRect is in strip coordinates, but accessibility expects screen coordinates, so the
        // corner is mapped and the size kept.
        return QRect(strip->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const TMbButtons* strip = Strip();
        if (!strip || m_index >= strip->ButtonCount()) {
            s.invisible = true;
            return s;
        }
        s.focusable = true;
        // Focused only while the strip holds keyboard focus and its focus button is this one.
        s.focused = strip->hasFocus() && strip->FocusButton() == m_index;
        s.pressed = strip->ButtonState(m_index) == tMbButtonState::Pressed;
        s.disabled = !strip->isEnabled();
        s.invisible = !strip->isVisible();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the action interface is offered; any other type gets null.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override
    {
        TMbButtons* strip = Strip();
        if (!strip || !strip->isEnabled())
            return;
        // Both actions move keyboard focus to this button first, so a press also leaves the focus
        // ring on it.
        if (name == setFocusAction() || name == pressAction()) {
            strip->setFocus(Qt::OtherFocusReason);
            strip->SetFocusButton(m_index);
        }
        if (name == pressAction())
            strip->ClickButton(m_index);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        return name == pressAction() ? QStringList{QStringLiteral("Space")} : QStringList();
    }

private:
    QAccessibleInterface* m_parent;
    int m_index;
};

class MbButtonsAccessible final : public QAccessibleWidget
{
public:
    explicit MbButtonsAccessible(TMbButtons* strip) : QAccessibleWidget(strip, QAccessible::Grouping)
    {
        // Five slots cover the largest layout; fewer shown buttons simply leave the last slot
        // unreported.
        for (int i = 0; i < 5; ++i) {
            auto* button = new MbButtonAccessible(this, i);
            // Registration gives each button an id, which the destructor uses to delete it.
            QAccessible::registerAccessibleInterface(button);
            m_buttons.push_back(button);
        }
    }
    ~MbButtonsAccessible() override
    {
        for (QAccessibleInterface* button : m_buttons)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(button));
    }

    // static_cast holds because StripFactory creates this class only for a TMbButtons.
    TMbButtons* Strip() const { return static_cast<TMbButtons*>(widget()); }

    int childCount() const override { return Strip()->ButtonCount(); }
    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < childCount() ? m_buttons[static_cast<std::size_t>(index)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (m_buttons[static_cast<std::size_t>(i)] == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Screen coordinates are mapped to strip coordinates for IsHit; the lowest hit index wins.
        const QPoint local = Strip()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (Strip()->IsHit(i, local.x(), local.y()))
                return child(i);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        // child() range-checks the focus index, so an index beyond the count yields null.
        return Strip()->hasFocus() ? child(Strip()->FocusButton()) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (s.isEmpty() && t == QAccessible::Name)
            s = QCoreApplication::translate("TMbButtons", "Transport");
        return s;
    }

private:
    std::vector<QAccessibleInterface*> m_buttons;
};

QAccessibleInterface* StripFactory(const QString&, QObject* object)
{
    if (auto* strip = qobject_cast<TMbButtons*>(object))
        return new MbButtonsAccessible(strip);
    return nullptr;
}

} // namespace

void InstallMbButtonsAccessibility()
{
    // The static's initializer runs once per process, so repeated calls from each new strip
    // install the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(StripFactory);
        return true;
    }();
    (void)installed;
}
