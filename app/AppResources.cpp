#include "AppResources.h"

#include "InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

QIcon ApplicationIcon()
{
    const QString name = QLatin1String(InstallPaths::ApplicationId);
    const QString root = InstallPaths::IconsFolder() + QStringLiteral("hicolor/");
    QIcon icon;
    const QStringList sizes = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& size : sizes) {
        const QString file = root + size + QStringLiteral("/apps/") + name + QStringLiteral(".png");
        if (QFileInfo(file).isFile())
            icon.addFile(file);
    }
    if (icon.isNull())
        icon = QIcon::fromTheme(name);
    return icon;
}

namespace {

bool Install(QCoreApplication& app, const QLocale& locale, const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(&app);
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
