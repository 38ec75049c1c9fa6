// pellaro: the configuration program's window.
#include "AppResources.h"
#include "InstallPaths.h"
#include "MessageService.h"
#include "QtMessageService.h"
#include "Startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

// --screenshot FILE: once the main window is shown, writes a picture of it and ends the run.
void ScheduleScreenshot(QWidget* window, const QString& file)
{
    QTimer::singleShot(300, window, [window, file] {
        if (window->grab().save(file, "png")) {
            QApplication::exit(0);
        } else {
            std::fprintf(stderr, "pellaro: cannot write %s\n", qPrintable(file));
            QApplication::exit(1);
        }
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(ApplicationTitle());
    QApplication::setOrganizationName(QStringLiteral("Marbeck"));
    QApplication::setApplicationVersion(QStringLiteral(PELLARO_VERSION_STRING));
    QGuiApplication::setDesktopFileName(QLatin1String(InstallPaths::ApplicationId));
    QApplication::setWindowIcon(ApplicationIcon());
    InstallTranslations(app, QLocale::system());

    // Options are read leniently: anything unknown, such as the "-u" the update copier passes
    // when it restarts the program, is ignored; of the other arguments only "ADDRESS=" is read.
    QCommandLineParser parser;
    parser.setApplicationDescription(QApplication::translate("main", "Configures Sonvault telephone-call recorders."));
    parser.addPositionalArgument(QStringLiteral("ADDRESS=host"),
                                 QApplication::translate("main", "The recorder's address for this run."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QApplication::translate("main", "Write a picture of the main window to FILE and end."), QStringLiteral("FILE"));
    parser.addOption(screenshot);
    parser.parse(QApplication::arguments());
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    const QString screenshotFile = parser.value(screenshot);

    QtMessageService messages;
    try {
        ServerSetupOptions options;
        options.arguments = parser.positionalArguments();
        PellaroWindows windows = CreatePellaroWindows(messages, std::move(options));
        messages.SetFallbackParent(windows.FormServerSetup.get());
        windows.FormServerSetup->show();
        if (!screenshotFile.isEmpty())
            ScheduleScreenshot(windows.FormServerSetup.get(), screenshotFile);
        return QApplication::exec();
    } catch (const std::exception& e) {
        if (!screenshotFile.isEmpty()) {
            std::fprintf(stderr, "pellaro: %s\n", e.what());
            return 1;
        }
        QMessageBox::critical(nullptr, ApplicationTitle(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        if (!screenshotFile.isEmpty())
            return 1;
        QMessageBox::critical(nullptr, ApplicationTitle(), QString());
    }
    return 1;
}
