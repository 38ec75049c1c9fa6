#pragma once

#include "ProgressSink.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of loads and saves: a tool window over its owner with one line
// of text above a bar from 0 to 100 and a Cancel button (also Escape), shown without modality.
class TFormProgress final : public QWidget, public IProgressSink
{
    Q_OBJECT

public:
    explicit TFormProgress(QWidget* owner = nullptr);

    void ShowProgress() override;
    void SetPosition(int position) override;
    void SetText(const QString& text) override;
    void HideProgress() override;

    // Called by Cancel and Escape: the owner stops the transfer.
    std::function<void()> OnCancel;

    QLabel* SimpleLabelProgress = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
