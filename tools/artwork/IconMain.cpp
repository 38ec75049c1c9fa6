// pellaro-icon <folder/>: writes the application icon into folder as an icon theme tree:
// hicolor/<n>x<n>/apps/<id>.png for every size and hicolor/scalable/apps/<id>.svg.
#include "AppIcon.h"
#include "InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <cstdio>

// Exits with 2 when the argument count is wrong and with 1 at the first file that cannot be
// written; files already written stay on disk.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // raster drawing only: no window system needed
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: pellaro-icon <output folder>\n");
        return 2;
    }
    // A relative folder is resolved against the current directory; for size 48 the PNG lands at
    // <folder>/hicolor/48x48/apps/<id>.png.
    const QString root = QDir(args.at(1)).absolutePath() + QStringLiteral("/hicolor/");
    const QString name = QLatin1String(InstallPaths::ApplicationId);

    for (int size : AppIconSizes()) {
        const QString folder = root + QStringLiteral("%1x%1/apps/").arg(size);
        const QString path = folder + name + QStringLiteral(".png");
        QImageWriter writer(path, "png");
        if (!QDir().mkpath(folder) || !writer.write(DrawAppIcon(size))) {
            std::fprintf(stderr, "pellaro-icon: cannot write %s: %s\n", qPrintable(path),
                         qPrintable(writer.errorString()));
            return 1;
        }
    }
    const QString folder = root + QStringLiteral("scalable/apps/");
    QFile svg(folder + name + QStringLiteral(".svg"));
    // Each step short-circuits, so a failed mkpath or open skips the write; flush is checked
    // because buffered data could otherwise fail unnoticed when the file closes.
    if (!QDir().mkpath(folder) || !svg.open(QIODevice::WriteOnly) || svg.write(AppIconSvg()) < 0 || !svg.flush()) {
        std::fprintf(stderr, "pellaro-icon: cannot write %s\n", qPrintable(svg.fileName()));
        return 1;
    }
    return 0;
}
