#pragma once

#include <QIcon>
#include <QLocale>
#include <QString>

class QCoreApplication;

// The application icon from the icon theme tree that lies with the program's data
// (the hicolor PNG sizes); the desktop's icon theme when that tree is missing.
QIcon ApplicationIcon();

// Installs the program's translation for the languages of locale, and Qt's own translation
// (the standard buttons of message boxes) when the system has it. English needs no
// translation: for an English locale, or LANGUAGE=C, nothing is installed and the source
// texts show. Returns whether the program's own translation was installed.
bool InstallTranslations(QCoreApplication& app, const QLocale& locale);
