#pragma once

#include "Unitstring.h"

#include <cstdint>

// The list mode carried inside the lines of a "CFG.USR" (as given by LoadLines).
// Returns 0, 1 or 2 (or any value found on line 4 for other devices), -1 when it
// cannot be determined.
int ReadListMode(const LineList& lines, std::uint8_t recorderType);

// True when the lines are long enough to carry a list mode (8 lines or more).
bool CarriesListMode(const LineList& lines);

// Writes listMode into the lines for recorderType; fewer than 8 lines change nothing.
void PatchListMode(LineList& lines, std::uint8_t recorderType, int listMode);

// The local copy's "CFG.USR" as SaveSnapshot writes it: line 4 holds listMode whatever the
// recorder type (4 lines or more), and on an Ixta lines 6 and 7 are patched as well.
void StampLocalListMode(LineList& lines, std::uint8_t recorderType, int listMode);

// Decimal whole number as the recorder writes it; -1 when text is not one.
int ParseDecimal(const QByteArray& text);
