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
        CliOut(QStringLiteral("Current version ") + updater.GetCurrentVersion());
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
            CliOut(QStringLiteral("There is no update available"));
            return CliExit::Ok;
        }
        if (updater.Failure() == TUpdateFailure::Verification)
            CliErr(QStringLiteral("The update information could not be verified: ") + Printable(updater.FailureText()));
        else
            CliErr(QStringLiteral("The update check failed: ") + Printable(updater.FailureText()));
        return CliExit::Failed;
    }
    CliOut(QStringLiteral("There is an Update available from v") + updater.GetCurrentVersion() +
           QStringLiteral(" to v") + Printable(updater.LatestVersion()));
    for (int i = 0; i < updater.GetDescriptionCount(); ++i)
        CliOut(QStringLiteral("  ") + Printable(updater.GetDescription(i)));
    for (const tItemUpdate& item : *updater.Items())
        CliOut(QStringLiteral("  file ") + Printable(item.Target) + QStringLiteral(" from ") + Printable(item.Source) +
               (item.UseTemp ? QStringLiteral(" (placed by the copier)") : QString()));
    return CliExit::Ok;
}

void UpdateOptions(QCommandLineParser& parser)
{
    parser.addOption(
        {QStringLiteral("url"), QStringLiteral("The update descriptor's address."), QStringLiteral("URL")});
    parser.addOption({QStringLiteral("ignore-version"), QStringLiteral("Offer the files whatever the version.")});
    parser.addOption(CliOption::JsonOption(QStringLiteral("the versions, what is new and the files")));
}

const CliRegistration reg({"update check", "",
                           "ask the update server for a newer version (nothing is downloaded; exit 1 when the check "
                           "fails or its answer cannot be verified)",
                           0, 0, &UpdateOptions, &RunUpdate, false});

} // namespace
