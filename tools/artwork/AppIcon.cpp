/*
 * Draws the application icon from one set of constants on a 256-unit canvas, either painted into a
 * QImage of any pixel size or written as SVG text. DrawAppIcon scales the painter so every
 * constant stays in canvas units, and AppIconSvg prints the same constants into a fixed viewBox of
 * 0 0 256 256, so changing a constant changes both outputs together. The layers go down in order:
 * gradient square, white bars, then the red dot with its ring, each painted over the one before.
 */
#include "AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Side of the square drawing space that every other constant is measured in; both outputs map it
// onto the full image.
constexpr double Canvas = 256.0;

// The rounded square.
constexpr double Inset = 12.0;
constexpr double Corner = 44.0;
const char* const TopColour = "#3a7bd5";
const char* const BottomColour = "#1c3f73";

// The sound wave: bars centred on one line, with rounded ends.
constexpr double WaveY = 112.0;
constexpr double BarWidth = 18.0;
struct Bar
{
    double x;      // centre
    double height; // full height
};
// Each bar is centred vertically on WaveY, so the bar {112, 140} spans y 42 to 182 and x 103 to
// 121 with BarWidth 18.
constexpr Bar Bars[] = {{52, 36}, {82, 92}, {112, 140}, {142, 104}, {172, 60}, {202, 28}};
const char* const WaveColour = "#ffffff";

// The record dot with a white ring.
constexpr double DotX = 186.0;
constexpr double DotY = 188.0;
constexpr double DotRadius = 32.0;
constexpr double RingWidth = 8.0;
const char* const DotColour = "#e53935";

} // namespace

QList<int> AppIconSizes()
{
    return {16, 22, 24, 32, 48, 64, 128, 256};
}

QImage DrawAppIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps canvas units to pixels: for size 32 the factor is 0.125, so the 232-unit square becomes
    // 29 pixels wide.
    p.scale(size / Canvas, size / Canvas);

    // The gradient runs vertically over the square's own span, y 12 to 244, matching y1 and y2
    // written into the SVG.
    QLinearGradient gradient(0, Inset, 0, Canvas - Inset);
    gradient.setColorAt(0, QColor(QLatin1String(TopColour)));
    gradient.setColorAt(1, QColor(QLatin1String(BottomColour)));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(Inset, Inset, Canvas - 2 * Inset, Canvas - 2 * Inset), Corner, Corner);

    p.setBrush(QColor(QLatin1String(WaveColour)));
    // A corner radius of half the bar width gives each bar fully rounded ends, like rx in the SVG
    // rectangles.
    for (const Bar& bar : Bars)
        p.drawRoundedRect(QRectF(bar.x - BarWidth / 2, WaveY - bar.height / 2, BarWidth, bar.height), BarWidth / 2,
                          BarWidth / 2);

    p.setBrush(QColor(QLatin1String(DotColour)));
    // The pen strokes the ring centred on the dot's outline, half inside and half outside, as
    // stroke-width does in SVG.
    p.setPen(QPen(QColor(QLatin1String(WaveColour)), RingWidth));
    p.drawEllipse(QPointF(DotX, DotY), DotRadius, DotRadius);
    p.end();
    return image;
}

QByteArray AppIconSvg()
{
    // Numbers get up to six significant digits, so whole values print without a decimal part, e.g.
    // 103 rather than 103.000000.
    const auto n = [](double v) { return QString::number(v, 'g', 6); };
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                                 "viewBox=\"0 0 256 256\">\n"
                                 "  <defs>\n"
                                 "    <linearGradient id=\"bg\" x1=\"0\" y1=\"%1\" x2=\"0\" y2=\"%2\" "
                                 "gradientUnits=\"userSpaceOnUse\">\n"
                                 "      <stop offset=\"0\" stop-color=\"%3\"/>\n"
                                 "      <stop offset=\"1\" stop-color=\"%4\"/>\n"
                                 "    </linearGradient>\n"
                                 "  </defs>\n")
                      .arg(n(Inset), n(Canvas - Inset), QLatin1String(TopColour), QLatin1String(BottomColour));
    // %1 fills both x and y and %2 both width and height, because the square is inset equally on
    // every side.
    svg += QStringLiteral("  <rect x=\"%1\" y=\"%1\" width=\"%2\" height=\"%2\" rx=\"%3\" fill=\"url(#bg)\"/>\n")
               .arg(n(Inset), n(Canvas - 2 * Inset), n(Corner));
    for (const Bar& bar : Bars)
        svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"/>\n")
                   .arg(n(bar.x - BarWidth / 2), n(WaveY - bar.height / 2), n(BarWidth), n(bar.height), n(BarWidth / 2),
                        QLatin1String(WaveColour));
    svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\" stroke=\"%5\" stroke-width=\"%6\"/>\n")
               .arg(n(DotX), n(DotY), n(DotRadius), QLatin1String(DotColour), QLatin1String(WaveColour), n(RingWidth));
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}
