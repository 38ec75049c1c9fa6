/*
 * Collects every size folder's PNG named after the application id under the installed hicolor tree
 * into one icon, falling back to the desktop theme's icon of that name.
 */
#include "AppResources.h"

#include "InstallPaths.h"

#include <QDir>
#include <QFileInfo>

QIcon ApplicationIcon()
{
    const QString name = QLatin1String(InstallPaths::ApplicationId);
    const QString root = InstallPaths::IconsFolder() + QStringLiteral("hicolor/");
    QIcon icon;
    // A size folder named 48x48 gives root + "48x48/apps/" + the id + ".png".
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
