/*
 * Keeps a window's minimum size at the larger of a design size and its layout's total minimum. A
 * filter object, parented to the window so it dies with it, reapplies this on layout, font, style
 * and show events, both at once and again from the event loop.
 */
#include "DesignSize.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

namespace {

class DesignMinimum final : public QObject
{
public:
    DesignMinimum(QWidget* window, QSize design) : QObject(window), m_window(window), m_design(design) {}

    void Apply()
    {
        QLayout* layout = m_window->layout();
        const QSize contents = layout ? layout->totalMinimumSize() : QSize();
        // Takes each dimension's maximum: a layout of 300x230 against a design of 340x210 gives
        // 340x230.
        const QSize minimum = contents.expandedTo(m_design);
        if (m_window->minimumSize() != minimum)
            m_window->setMinimumSize(minimum);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::LayoutRequest:
            case QEvent::FontChange:
            case QEvent::StyleChange:
            case QEvent::Show:
                // The layout's minimum follows once the layout has seen the event.
                QMetaObject::invokeMethod(
                    this, [this] { Apply(); }, Qt::QueuedConnection);
                // The immediate call covers the current state; the queued one sees the layout
                // after it has handled the event.
                Apply();
                break;
            default:
                break;
            }
        }
        // Returns false so the window still receives every event.
        return false;
    }

private:
    QWidget* m_window;
    QSize m_design;
};

} // namespace

void KeepDesignMinimum(QWidget* window, QSize design)
{
    auto* keeper = new DesignMinimum(window, design);
    window->installEventFilter(keeper);
    keeper->Apply();
}
