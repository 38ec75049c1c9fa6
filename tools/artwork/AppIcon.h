#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The application icon: a blue rounded square with a white sound wave and a red record dot.
// One set of shapes, on a 256-unit canvas, is both written as the scalable SVG and drawn
// into the PNG sizes, so the two always show the same picture.

// The PNG sizes installed in the hicolor theme.
QList<int> AppIconSizes();

// The icon drawn at size × size pixels (transparent outside the rounded square).
QImage DrawAppIcon(int size);

// The same icon as an SVG document.
QByteArray AppIconSvg();
