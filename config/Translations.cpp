/*
 * Loads the program's own translation and then Qt's from the Qt installation; the application
 * object owns both translators.
 */
#include "Translations.h"

#include "InstallPaths.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

bool Install(QCoreApplication& app, const QLocale& locale, const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(&app);
    // Tries name_ followed by the locale's language suffixes in folder; a translator that loads
    // nothing or cannot be installed is deleted at once.
    if (!translator->load(locale, name, QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace

bool InstallTranslations(QCoreApplication& app, const QLocale& locale)
{
    const bool own = Install(app, locale, QStringLiteral("pellaro"), InstallPaths::TranslationsFolder());
    if (own)
        Install(app, locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return own;
}
