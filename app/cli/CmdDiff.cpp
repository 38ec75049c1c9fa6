// pellaro-cli diff: what a save would change on the recorder, without changing anything.
#include "CliCommand.h"
#include "CliConnection.h"
#include "ConfigSnapshot.h"
#include "ConnectLogin.h"
#include "FtpClient.h"
#include "LoadSave.h"
#include "ReplyCapture.h"
#include "SaveDiff.h"
#include "WorkFolder.h"

#include <QTemporaryDir>

namespace {

// Any failure along the way returns DiffExit::Trouble, so the exit code is 0 or 1 from PrintDiff
// and 2 for everything else, as the registration's help promises. The local snapshot is read from
// the current folder before the recorder is touched.
int RunDiff(CliContext& ctx)
{
    CliConnection conn;
    // A usage error from the connection options also becomes DiffExit::Trouble here, not its own
    // code, so scripts only ever see 0, 1 or 2.
    if (const int rc = ParseCliConnection(ctx, conn); rc != CliExit::Ok)
        return DiffExit::Trouble;
    ConfigSnapshot local;
    const QString current = CurrentFolderOf(ctx.workFolder);
    if (!LoadSnapshot(local, current, *ctx.messages))
        return DiffExit::Trouble;

    // The recorder's files go to a private folder of their own, never to current/ or get/.
    QTemporaryDir scratch(ctx.workFolder + QStringLiteral("diff-XXXXXX"));
    if (!scratch.isValid()) {
        CliErr(QCoreApplication::translate("Cli", "Cannot create a folder in %1. %2")
                   .arg(ctx.workFolder, scratch.errorString()));
        return DiffExit::Trouble;
    }
    // The trailing slash matters because folder names are appended straight onto a work folder, as
    // ctx.workFolder + "diff-XXXXXX" shows.
    const QString workFolder = scratch.path() + QLatin1Char('/');
    // Both guards are declared after scratch, so they are destroyed before it at every return,
    // early ones included.
    const ScopedClear clearCurrent{CurrentFolderOf(workFolder)};
    const ScopedClear clearGet{GetFolderOf(workFolder)};
    EnsureSubfolders(workFolder);

    TFtpClient ftp;
    ReplyCapture capture(workFolder);
    BindFtpClientEvents(ftp, capture, *ctx.messages);
    TraceFtpDialogue(ctx, ftp);
    FixedConnectPrompt prompt(conn.host, conn.port, conn.user, conn.password, 0);
    CliProgress progress;
    RecorderAddress address{conn.host.toLatin1(), conn.port};
    ConfigSnapshot recorder;
    // The procedure works inside the scratch folder, so the fetched files land in
    // GetFolderOf(workFolder), which is read back after the fetch.
    TransferParts parts{recorder, workFolder, ftp, capture, prompt, *ctx.messages, progress, address, {}, {}};
    TLoadProcedure fetch(parts);
    progress.SetPosition(10);
    progress.ShowProgress();
    const bool fetched = fetch.FetchConfiguration();
    // The session is closed whether or not the fetch succeeded, before either failure is reported.
    if (ftp.Connected())
        ftp.Quit();
    progress.HideProgress();
    if (!fetched)
        return DiffExit::Trouble;
    // A fetch can report success yet have lost files on the way; a partial configuration would
    // show false differences, so it is refused.
    if (fetch.TransferFailed()) {
        CliErr(QCoreApplication::translate("Cli", "The configuration could not be read completely from the Sonvault."));
        return DiffExit::Trouble;
    }
    const QString fetchedFolder = GetFolderOf(workFolder);
    if (!LoadSnapshot(recorder, fetchedFolder, *ctx.messages))
        return DiffExit::Trouble;

    // The local side is paired with the current folder and the recorder's side with the scratch
    // get folder, so file contents can be compared as well as the snapshots.
    const SaveDiff diff = CompareForSave(local, current, recorder, fetchedFolder);
    return PrintDiff(ctx, diff);
}

void DiffOptions(QCommandLineParser& parser)
{
    AddConnectionOptions(parser);
    parser.addOption(CliOption::JsonOption(QCoreApplication::translate("Cli", "the differences")));
}

const CliRegistration reg(
    {"diff", "--host H [--port P] --user U [--password-file F]",
     QT_TRANSLATE_NOOP("Cli", "print what a save would change on the recorder (accounts, numbers, list mode, message); "
                              "exit 0 when nothing, 1 when something, 2 on trouble"),
     0, 0, &DiffOptions, &RunDiff, true});

} // namespace
