// pellaro-cli update check: asks the update server whether a newer version has been published.
// Exit 0 when the (verified) update information was read, whether or not it offers an update;
// exit 1 with the reason when it could not be fetched, read or verified.
#include "CliCommand.h"
#include "Updater.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Defined beside this file for the program; the tests link their own (CliUpdateTrust.cpp).
void PrepareCliUpdater(TUpdater& updater);

namespace {

// Text from the server goes to a terminal: control characters are shown as '?', so that
// the server cannot send escape sequences to it.
QString Printable(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            c = QLatin1Char('?');
    }
    return text;
}

int RunUpdate(CliContext& ctx)
{
    const QString url = ctx.IsSet(QStringLiteral("url")) ? ctx.Value(QStringLiteral("url")) : UpdateDescriptorURL();
    const bool ignoreVersion = ctx.IsSet(QStringLiteral("ignore-version"));

    TUpdater updater;
    PrepareCliUpdater(updater);
    updater.SetURL(url);
    updater.SetUpdateFile(ctx.workFolder + QStringLiteral("uPellaro.ini"));
    updater.SetCurrentVersion(CompiledVersion());
    updater.SetIgnoreCurrentVersion(ignoreVersion);
    const bool json = ctx.IsSet(CliOption::Json);
    if (!json)
        CliOut(QCoreApplication::translate("Cli", "Current version %1").arg(updater.GetCurrentVersion()));
    const bool found = updater.CheckUpdate();
    if (json && (found || updater.DescriptorRead())) {
        // The server's texts go out as JSON strings: escaped, so they cannot reach a terminal raw.
        QJsonArray description;
        for (int i = 0; i < updater.GetDescriptionCount(); ++i)
            description.append(updater.GetDescription(i));
        QJsonArray files;
        if (found) {
            for (const tItemUpdate& item : *updater.Items())
                files.append(QJsonObject{{QStringLiteral("target"), item.Target},
                                         {QStringLiteral("source"), item.Source},
                                         {QStringLiteral("placedByCopier"), item.UseTemp}});
        }
        const QJsonObject o{{QStringLiteral("currentVersion"), updater.GetCurrentVersion()},
                            {QStringLiteral("updateAvailable"), found},
                            {QStringLiteral("latestVersion"), found ? updater.LatestVersion() : QString()},
                            {QStringLiteral("description"), found ? description : QJsonArray()},
                            {QStringLiteral("files"), files}};
        CliOutBytes(QJsonDocument(o).toJson(QJsonDocument::Indented));
        return CliExit::Ok;
    }
    if (!found) {
        if (updater.DescriptorRead()) {
            CliOut(QCoreApplication::translate("Cli", "There is no update available"));
            return CliExit::Ok;
        }
        if (updater.Failure() == TUpdateFailure::Verification)
            CliErr(QCoreApplication::translate("Cli", "The update information could not be verified: %1")
                       .arg(Printable(updater.FailureText())));
        else
            CliErr(QCoreApplication::translate("Cli", "The update check failed: %1")
                       .arg(Printable(updater.FailureText())));
        return CliExit::Failed;
    }
    CliOut(QCoreApplication::translate("Cli", "There is an Update available from v%1 to v%2")
               .arg(updater.GetCurrentVersion(), Printable(updater.LatestVersion())));
    for (int i = 0; i < updater.GetDescriptionCount(); ++i)
        CliOut(QStringLiteral("  ") + Printable(updater.GetDescription(i)));
    for (const tItemUpdate& item : *updater.Items())
        CliOut(QStringLiteral("  ") +
               (item.UseTemp ? QCoreApplication::translate("Cli", "file %1 from %2 (placed by the copier)")
                             : QCoreApplication::translate("Cli", "file %1 from %2"))
                   .arg(Printable(item.Target), Printable(item.Source)));
    return CliExit::Ok;
}

void UpdateOptions(QCommandLineParser& parser)
{
    parser.addOption({QStringLiteral("url"), QCoreApplication::translate("Cli", "The update descriptor's address."),
                      QStringLiteral("URL")});
    parser.addOption({QStringLiteral("ignore-version"),
                      QCoreApplication::translate("Cli", "Offer the files whatever the version.")});
    parser.addOption(
        CliOption::JsonOption(QCoreApplication::translate("Cli", "the versions, what is new and the files")));
}

const CliRegistration reg(
    {"update check", "",
     QT_TRANSLATE_NOOP("Cli", "ask the update server for a newer version (nothing is downloaded; exit 1 when the check "
                              "fails or its answer cannot be verified)"),
     0, 0, &UpdateOptions, &RunUpdate, false});

} // namespace
