// pellaro-cli update check: asks the update server whether a newer version has been published.
// Exit 0 when the (verified) update information was read, whether or not it offers an update;
// exit 1 with the reason when it could not be fetched, read or verified.
#include "CliCommand.h"
#include "Updater.h"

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
    QStringList args = ctx.args;
    if (args.isEmpty() || args.takeFirst() != QLatin1String("check")) {
        CliErr(QStringLiteral("usage: pellaro-cli update check [--url URL] [--ignore-version]"));
        return CliExit::Usage;
    }
    QString url = UpdateDescriptorURL();
    bool ignoreVersion = false;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--url") && !args.isEmpty()) {
            url = args.takeFirst();
        } else if (a == QLatin1String("--ignore-version")) {
            ignoreVersion = true;
        } else {
            CliErr(QStringLiteral("update: unknown argument ") + a);
            return CliExit::Usage;
        }
    }

    TUpdater updater;
    PrepareCliUpdater(updater);
    updater.SetURL(url);
    updater.SetUpdateFile(ctx.workFolder + QStringLiteral("uPellaro.ini"));
    updater.SetCurrentVersion(CompiledVersion());
    updater.SetIgnoreCurrentVersion(ignoreVersion);
    CliOut(QStringLiteral("Current version ") + updater.GetCurrentVersion());
    if (!updater.CheckUpdate()) {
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

const CliRegistration reg("update", "update check [--url URL] [--ignore-version]",
                          "ask the update server for a newer version (nothing is downloaded; exit 1 when the "
                          "check fails or its answer cannot be verified)",
                          &RunUpdate);

} // namespace
