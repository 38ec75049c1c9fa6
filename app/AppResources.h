#pragma once

#include "Translations.h"

#include <QIcon>

// The application icon from the icon theme tree that lies with the program's data
// (the hicolor PNG sizes); the desktop's icon theme when that tree is missing.
QIcon ApplicationIcon();
