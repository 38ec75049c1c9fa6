/*
 * Provides a small progress window with a text line, a bar from 0 to 100 and a Cancel button.
 * ShowProgress centres the window over its owner and shows it. SetText and SetPosition update it
 * during a transfer, and HideProgress hides it again. The Cancel button and Escape both end in the
 * OnCancel callback, if one is set.
 */
#include "UnitProgress.h"

#include "DesignSize.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// A tool window whose title bar has no system buttons, so Cancel and Escape are the only ways to
// close it.
TFormProgress::TFormProgress(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormProgress"));
    setWindowTitle(tr("Progress"));

    SimpleLabelProgress = new QLabel(this);
    SimpleLabelProgress->setObjectName(QStringLiteral("SimpleLabelProgress"));
    // Transfer texts are shown literally, so a "<" in them stays a character.
    SimpleLabelProgress->setTextFormat(Qt::PlainText);
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    Progress->setAccessibleName(QStringLiteral("Progress"));
    CancelButton = new QPushButton(tr("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        // With no callback set, Cancel does nothing.
        if (OnCancel)
            OnCancel();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 14);
    layout->setSpacing(8);
    layout->addWidget(SimpleLabelProgress);
    layout->addWidget(Progress);
    layout->addLayout(buttons);
    // A longer text widens the window instead of being cut off.
    KeepDesignMinimum(this, QSize(200, 70));
    // Starts at 340 x 78 unless the minimum is larger in some direction: a minimum of 380 x 70
    // gives 380 x 78.
    resize(QSize(340, 78).expandedTo(minimumSize()));
    // Focusing the window puts the focus on Cancel.
    setFocusProxy(CancelButton);
}

void TFormProgress::ShowProgress()
{
    // Centred over the owner each time it appears.
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->frameGeometry();
        // For example, an owner frame centred on (500, 400) and a 340 x 78 window give a top-left
        // corner of (330, 361).
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    // Cancel is enabled again each time the window appears.
    CancelButton->setEnabled(true);
    show();
    raise();
}

void TFormProgress::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // click() raises clicked like a mouse press, so Escape follows the same path. On a
        // disabled button it does nothing.
        CancelButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormProgress::SetPosition(int position)
{
    // Out-of-range values are clamped: 150 shows 100 and -5 shows 0.
    Progress->setValue(qBound(0, position, 100));
}

void TFormProgress::SetText(const QString& text)
{
    // The transfer procedures mark their fixed texts and translate their patterns (context
    // "Messages"); a text without a translation is shown as it is.
    SimpleLabelProgress->setText(QCoreApplication::translate("Messages", text.toUtf8().constData()));
}

void TFormProgress::HideProgress()
{
    hide();
}
