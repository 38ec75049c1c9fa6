#include "ListMode.h"

#include <limits>

int ParseDecimal(const QByteArray& text)
{
    // Decimal whole number with an optional sign, as the recorder writes its settings.
    if (text.isEmpty())
        return -1;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size())
        return -1;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max())
            return -1;
    }
    return negative ? -static_cast<int>(value) : static_cast<int>(value);
}

bool CarriesListMode(const LineList& lines)
{
    return lines.size() >= 8;
}

void StampLocalListMode(LineList& lines, std::uint8_t recorderType, int listMode)
{
    if (lines.size() >= 4)
        lines[3] = QByteArray::number(listMode);
    // An Ixta reads its list mode from lines 6 and 7: keep them in step too, so that the
    // mode chosen survives the next read of the local copy.
    if (recorderType == 0)
        PatchListMode(lines, recorderType, listMode);
}

int ReadListMode(const LineList& lines, std::uint8_t recorderType)
{
    if (!CarriesListMode(lines))
        return -1;
    if (recorderType == 1)
        return ParseDecimal(lines[3]);
    const int active = ParseDecimal(lines[5]);
    const int white = ParseDecimal(lines[6]);
    if (active == -1 || white == -1)
        return -1;
    if (active == 0)
        return 0;
    // A mode one above the largest whole number is no mode at all.
    const long long mode = static_cast<long long>(white) + 1;
    return mode > std::numeric_limits<int>::max() ? -1 : static_cast<int>(mode);
}

void PatchListMode(LineList& lines, std::uint8_t recorderType, int listMode)
{
    if (!CarriesListMode(lines))
        return;
    if (recorderType == 1) {
        lines[3] = QByteArray::number(listMode);
        return;
    }
    lines[5] = QByteArray::number(listMode > 0 ? 1 : 0);
    lines[6] = QByteArray::number(listMode > 0 ? listMode - 1 : 0);
}
