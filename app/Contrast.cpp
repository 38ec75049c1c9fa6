/*
 * Computes the contrast ratio of two colours from their relative luminance, and steps a colour's
 * HSL lightness away from the background until a wanted ratio is reached.
 */
#include "Contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(double channel)
{
    // Undoes the sRGB curve on a 0..1 channel; 0.5 gives about 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The 0.05 offsets keep the ratio finite for black: black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableShade(const QColor& colour, const QColor& background, double ratio)
{
    if (ContrastRatio(colour, background) >= ratio)
        return colour;
    const bool darken = Luminance(background) > 0.18; // beyond the middle grey: go dark
    const QColor hsl = colour.toHsl();
    QColor best = colour;
    // Lightness in small steps away from the background; black or white ends the search.
    for (int step = 1; step <= 255; ++step) {
        const int lightness = darken ? hsl.lightness() - step : hsl.lightness() + step;
        // A lightness of 250 being brightened has only 5 steps before the search ends.
        if (lightness < 0 || lightness > 255)
            break;
        best = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness).toRgb();
        if (ContrastRatio(best, background) >= ratio)
            return best;
    }
    // No shade of the hue reached the ratio, so the extreme on that side is used.
    return darken ? QColor(Qt::black) : QColor(Qt::white);
}
