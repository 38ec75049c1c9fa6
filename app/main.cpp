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

#include <csignal>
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

// The program's options; parsed leniently: anything unknown, such as the "-u" the update copier
// passes when it restarts the program, is ignored; of the other arguments only "ADDRESS=" is read.
struct ProgramOptions
{
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption screenshot;
};

ProgramOptions Describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "Configures Sonvault telephone-call recorders."));
    parser.addPositionalArgument(QStringLiteral("ADDRESS=host"),
                                 QCoreApplication::translate("main", "The recorder's address for this run."));
    ProgramOptions o{
        parser.addHelpOption(), parser.addVersionOption(),
        QCommandLineOption(QStringLiteral("screenshot"),
                           QCoreApplication::translate("main", "Write a picture of the main window to FILE and end."),
                           QCoreApplication::translate("main", "FILE"))};
    parser.addOption(o.screenshot);
    return o;
}

void SetApplicationNames()
{
    QCoreApplication::setApplicationName(ApplicationTitle());
    QCoreApplication::setOrganizationName(QStringLiteral("Marbeck"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELLARO_VERSION_STRING));
}

// --help and --version print and end without a window system, as on a terminal without one.
bool AsksForText(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "-h" || a == "--help" || a == "-?" || a == "--help-all" || a == "-v" || a == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    // Beyond a file-size limit a write then fails with "File too large" and the usual message,
    // instead of the process being killed part-way through a file.
    std::signal(SIGXFSZ, SIG_IGN);
    if (AsksForText(argc, argv)) {
        QCoreApplication app(argc, argv);
        SetApplicationNames();
        InstallTranslations(app, QLocale::system());
        QCommandLineParser parser;
        const ProgramOptions o = Describe(parser);
        parser.parse(QCoreApplication::arguments());
        if (parser.isSet(o.version))
            parser.showVersion();
        parser.showHelp(0);
    }

    QApplication app(argc, argv);
    SetApplicationNames();
    QGuiApplication::setDesktopFileName(QLatin1String(InstallPaths::ApplicationId));
    QApplication::setWindowIcon(ApplicationIcon());
    InstallTranslations(app, QLocale::system());

    QCommandLineParser parser;
    const ProgramOptions o = Describe(parser);
    parser.parse(QApplication::arguments());
    const QString screenshotFile = parser.value(o.screenshot);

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
