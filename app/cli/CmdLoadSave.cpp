// pellaro-cli load / save: the window's "Load from Sonvault" and "Save to Sonvault" without a window.
#include "CliCommand.h"
#include "CliConnection.h"
#include "ConfigSnapshot.h"
#include "ConnectLogin.h"
#include "FtpClient.h"
#include "LoadSave.h"
#include "NativeFs.h"
#include "ReplyCapture.h"
#include "WorkFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

namespace {

enum class Direction { Load, Save };

const QString DryRunOption = QStringLiteral("dry-run");

int Run(CliContext& ctx, Direction direction)
{
    CliConnection conn;
    if (const int rc = ParseCliConnection(ctx, conn); rc != CliExit::Ok)
        return rc;
    const bool json = ctx.IsSet(CliOption::Json);
    const bool dryRun = direction == Direction::Save && ctx.IsSet(DryRunOption);

    // As the program does at start-up: the local copy first. A load goes on when it cannot be
    // read, as the window does (the error is printed as a warning); a save never sends a local
    // copy that could not be read.
    ConfigSnapshot snapshot;
    if (!LoadSnapshot(snapshot, CurrentFolderOf(ctx.workFolder), *ctx.messages)) {
        if (direction == Direction::Save)
            return CliExit::Failed;
        CliErr(QCoreApplication::translate(
            "Cli", "warning: the local copy could not be read; loading from the recorder replaces it"));
    }
    // The edits of the program are not known here; a save sends the local copy as it is.
    snapshot.Modified = direction == Direction::Save;

    // A dry run works on a copy of the local copy in a private folder of its own, so that
    // neither its write of the local copy nor the download of "CFG.USR" changes anything.
    // Its files go by their byte names before the folder itself is removed.
    QString workFolder = ctx.workFolder;
    std::optional<QTemporaryDir> scratch;
    std::optional<ScopedClear> clearCurrent;
    std::optional<ScopedClear> clearGet;
    if (dryRun) {
        scratch.emplace(ctx.workFolder + QStringLiteral("dry-run-XXXXXX"));
        if (!scratch->isValid()) {
            CliErr(QCoreApplication::translate("Cli", "Cannot create a folder in %1. %2")
                       .arg(ctx.workFolder, scratch->errorString()));
            return CliExit::Failed;
        }
        workFolder = scratch->path() + QLatin1Char('/');
        clearCurrent.emplace(CurrentFolderOf(workFolder));
        clearGet.emplace(GetFolderOf(workFolder));
        EnsureSubfolders(workFolder);
        QString error;
        if (!CopyFolder(CurrentFolderOf(ctx.workFolder), CurrentFolderOf(workFolder), &error)) {
            CliErr(error);
            return CliExit::Failed;
        }
    }

    TFtpClient ftp;
    ReplyCapture capture(workFolder);
    BindFtpClientEvents(ftp, capture, *ctx.messages);
    TraceFtpDialogue(ctx, ftp);
    // One confirmation: the procedure's first prompt. A failed login then gives up.
    FixedConnectPrompt prompt(conn.host, conn.port, conn.user, conn.password, 1);
    CliProgress progress;
    RecorderAddress address{conn.host.toLatin1(), conn.port};
    TransferParts parts{snapshot, workFolder, ftp, capture, prompt, *ctx.messages, progress, address, {}, {}};

    bool ok;
    QList<SaveStep> steps;
    if (direction == Direction::Load) {
        ok = TLoadProcedure(parts).ButtonUpdateLocalClick();
    } else {
        TSaveProcedure save(parts);
        save.SetDryRun(dryRun);
        save.OnStep = [&steps, dryRun, json](const SaveStep& step) {
            steps.append(step);
            if (dryRun && !json)
                CliOut(StepText(step));
        };
        ok = save.ButtonUpdateFaxServerClick();
    }
    const QString command = dryRun ? QStringLiteral("save --dry-run") : ctx.command;
    CliErr((ok ? QCoreApplication::translate("Cli", "%1: done") : QCoreApplication::translate("Cli", "%1: failed"))
               .arg(command));
    if (json) {
        QJsonObject o{{QStringLiteral("ok"), ok}};
        if (direction == Direction::Save) {
            const QJsonObject s = StepsJson(steps);
            for (auto it = s.begin(); it != s.end(); ++it)
                o.insert(it.key(), it.value());
            o.insert(QStringLiteral("dryRun"), dryRun);
        } else {
            QJsonArray files;
            QList<QByteArray> names = NativeFs::PlainFiles(CurrentFolderOf(ctx.workFolder), false);
            std::sort(names.begin(), names.end());
            for (const QByteArray& name : std::as_const(names))
                files.append(QString::fromLatin1(name));
            o.insert(QStringLiteral("files"), files);
        }
        o.insert(QStringLiteral("deviceReport"), QString::fromLatin1(snapshot.DeviceReport));
        CliOutBytes(QJsonDocument(o).toJson(QJsonDocument::Indented));
    }
    return ok ? CliExit::Ok : CliExit::Failed;
}

int RunLoad(CliContext& ctx)
{
    return Run(ctx, Direction::Load);
}

int RunSave(CliContext& ctx)
{
    return Run(ctx, Direction::Save);
}

void LoadOptions(QCommandLineParser& parser)
{
    AddConnectionOptions(parser);
    parser.addOption(
        CliOption::JsonOption(QCoreApplication::translate("Cli", "the outcome and the files of the new local copy")));
}

void SaveOptions(QCommandLineParser& parser)
{
    AddConnectionOptions(parser);
    parser.addOption(
        CliOption::JsonOption(QCoreApplication::translate("Cli", "the outcome and the files sent and deleted")));
    parser.addOption({DryRunOption, QCoreApplication::translate(
                                        "Cli", "Log in, check and read as a save does, and print every upload "
                                               "(STOR), deletion (DELE), list-mode patch and key command it "
                                               "would send, sending none of them.")});
}

const CliRegistration regLoad({"load", "--host H [--port P] --user U [--password-file F]",
                               QT_TRANSLATE_NOOP("Cli", "replace the local copy with the recorder's configuration"), 0,
                               0, &LoadOptions, &RunLoad, true});
const CliRegistration
    regSave({"save", "--host H [--port P] --user U [--password-file F] [--dry-run]",
             QT_TRANSLATE_NOOP("Cli", "send the local copy to the recorder (--yes/--no answer its questions)"), 0, 0,
             &SaveOptions, &RunSave, true});

} // namespace
