#pragma once

#include <QLocale>

class QCoreApplication;

// Installs the program's translation for the languages of locale, and Qt's own translation
// (the standard buttons of message boxes, the command-line parser's texts) when the system
// has it. English needs no translation: for an English locale, or LANGUAGE=C, nothing is
// installed and the source texts show. Returns whether the program's own translation was
// installed. The window program and pellaro-cli both call it at start with the system locale.
bool InstallTranslations(QCoreApplication& app, const QLocale& locale);
