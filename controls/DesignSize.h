#pragma once

#include <QSize>

class QWidget;

// Keeps a window at least as large as its design size and as its layout's minimum, so that no
// text is cut off whatever the desktop's font and scale; follows later font, style and
// content changes. The window's own size stays the user's choice above that.
void KeepDesignMinimum(QWidget* window, QSize design);
