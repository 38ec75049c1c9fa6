#pragma once

#include <QColor>

// The contrast ratio of two colours as WCAG defines it: 1 (equal) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The colour itself when it stands out from background by at least ratio; otherwise the
// nearest shade of its hue, darker on a light background and lighter on a dark one, that does.
QColor ReadableShade(const QColor& colour, const QColor& background, double ratio = 4.5);
