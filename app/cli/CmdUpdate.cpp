// pellaro-cli update check: asks the update server whether a newer version has been published.
#include "CliCommand.h"
#include "Updater.h"

namespace {

int RunUpdate(CliContext& ctx)
{
    const QString url = ctx.IsSet(QStringLiteral("url")) ? ctx.Value(QStringLiteral("url")) : UpdateDescriptorURL();
    const bool ignoreVersion = ctx.IsSet(QStringLiteral("ignore-version"));

    TUpdater updater;
    updater.SetURL(url);
    updater.SetUpdateFile(ctx.workFolder + QStringLiteral("uPellaro.ini"));
    updater.SetCurrentVersion(CompiledVersion());
    updater.SetIgnoreCurrentVersion(ignoreVersion);
    CliOut(QStringLiteral("Current version ") + updater.GetCurrentVersion());
    if (!updater.CheckUpdate()) {
        CliOut(QStringLiteral("There is no update available"));
        return CliExit::Ok;
    }
    CliOut(QStringLiteral("There is an Update available from v") + updater.GetCurrentVersion() +
           QStringLiteral(" to v") + updater.LatestVersion());
    for (int i = 0; i < updater.GetDescriptionCount(); ++i)
        CliOut(QStringLiteral("  ") + updater.GetDescription(i));
    for (const tItemUpdate& item : *updater.Items())
        CliOut(QStringLiteral("  file ") + item.Target + QStringLiteral(" from ") + item.Source +
               (item.UseTemp ? QStringLiteral(" (placed by the copier)") : QString()));
    return CliExit::Ok;
}

void UpdateOptions(QCommandLineParser& parser)
{
    parser.addOption(
        {QStringLiteral("url"), QStringLiteral("The update descriptor's address."), QStringLiteral("URL")});
    parser.addOption({QStringLiteral("ignore-version"), QStringLiteral("Offer the files whatever the version.")});
}

const CliRegistration reg({"update check", "", "ask the update server for a newer version (nothing is downloaded)", 0,
                           0, &UpdateOptions, &RunUpdate, false});

} // namespace
