// pellaro-cli message import / info / delete: the notification message of the current folder.
#include "ACMWaveOut.h"
#include "AudioImport.h"
#include "CliCommand.h"
#include "ConfigSnapshot.h"
#include "MessageFile.h"
#include "RecorderRules.h"
#include "Unitstring.h"
#include "VirtualSound.h"
#include "WaveFormat.h"
#include "WorkFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The law the recorder's stored report selects; a-law when it selects none.
std::uint16_t LawOfReport(const QString& currentFolder)
{
    // Only the first line of the stored report is read, and any failure gives a-law just as a
    // report without a law does: a missing or unreadable report, an empty one, or a first line
    // that does not select mu-law.
    LineList lines;
    const QString path = currentFolder + ConfigFiles::Report;
    if (QFile::exists(path) && LoadLines(lines, path) && !lines.isEmpty() &&
        LawFromReport(lines.first()) == ReportLaw::MuLaw)
        return WaveTag::MuLaw;
    return WaveTag::ALaw;
}

// The message file of a folder as the configuration reads it: the long name wins.
QString PresentMessage(const QString& currentFolder)
{
    // Only the bare file name is returned, not the path, so that callers can print it and join it
    // to the folder themselves; an empty string means neither name exists.
    if (QFile::exists(currentFolder + ConfigFiles::LongMessage))
        return ConfigFiles::LongMessage;
    if (QFile::exists(currentFolder + ConfigFiles::ShortMessage))
        return ConfigFiles::ShortMessage;
    return {};
}

// The law is picked first, from --law or else from the report. The source is then encoded into the
// recording file of the work folder, and PlaceMessageFile moves the result into the current folder
// under a name chosen by its length. A failure during encoding therefore leaves the current
// folder's message as it was.
int RunMessageImport(CliContext& ctx)
{
    const QString file = ctx.args.value(0);
    // Zero stands for "no --law given": only then is the report asked, so an explicit --law always
    // wins over what the report selects.
    int tag = 0;
    AudioImportOptions options;
    options.acceptTruncated = ctx.IsSet(QStringLiteral("accept-truncated"));
    options.force = ctx.IsSet(QStringLiteral("force"));
    if (ctx.IsSet(QStringLiteral("law"))) {
        // The value is lowercased before the comparison, so "--law MuLaw" becomes "mulaw" and
        // selects WaveTag::MuLaw, and "A-LAW" selects a-law.
        const QString law = ctx.Value(QStringLiteral("law")).toLower();
        if (law == QLatin1String("alaw") || law == QLatin1String("a-law")) {
            tag = WaveTag::ALaw;
        } else if (law == QLatin1String("mulaw") || law == QLatin1String("mu-law") || law == QLatin1String("ulaw")) {
            tag = WaveTag::MuLaw;
        } else {
            // An unknown law is rejected as a usage error before any file is read or written.
            return ctx.UsageError(QCoreApplication::translate("Cli", "unknown law %1 (use alaw or mulaw)")
                                      .arg(ctx.Value(QStringLiteral("law"))));
        }
    }
    const QString current = CurrentFolderOf(ctx.workFolder);
    if (tag == 0)
        tag = LawOfReport(current);

    // The encoder writes here, in the work folder itself and not in the current folder; the
    // current folder is touched only by PlaceMessageFile below.
    const QString recording = ctx.workFolder + ConfigFiles::Recording;
    const AudioImportResult r =
        ImportAudioFile(file, recording, static_cast<std::uint16_t>(tag), *ctx.messages, options);
    if (!r.ok) {
        CliErr(QCoreApplication::translate("Cli", "%1. Nothing was changed.").arg(r.errorText));
        // Only two kinds of refusal get a hint. A cut-off source names --accept-truncated with the
        // seconds it holds at one decimal (12.34 is shown as 12.3). A rate below the limit or an
        // over-long result names --force. Every other refusal prints just its error text.
        if (r.refusal == AudioImportRefusal::Truncated)
            CliErr(QCoreApplication::translate("Cli", "Use --accept-truncated to import the %1 seconds it holds.")
                       .arg(r.heldSeconds, 0, 'f', 1));
        else if (r.refusal == AudioImportRefusal::RateTooLow || r.refusal == AudioImportRefusal::TooLong)
            CliErr(QCoreApplication::translate("Cli", "Use --force to import it all the same."));
        return CliExit::Failed;
    }
    // This is reached only when a cut-off source was accepted. The import still succeeds, but the
    // shortfall is reported, for example "holds 12.3 of 30.0 seconds".
    if (r.heldSeconds < r.declaredSeconds)
        CliErr(QCoreApplication::translate("Cli", "%1 is damaged: it holds %2 of %3 seconds; imported what it holds.")
                   .arg(file, QString::number(r.heldSeconds, 'f', 1), QString::number(r.declaredSeconds, 'f', 1)));
    // The encoded length in whole seconds is what PlaceMessageFile uses to choose the name, which
    // comes back in p.name.
    const MessagePlacement p = PlaceMessageFile(recording, current, r.seconds);
    if (!p.copied) {
        CliErr(QCoreApplication::translate("Cli", "Cannot place the message: %1").arg(p.errorText));
        return CliExit::Failed;
    }
    // The summary is printed as soon as the new message is in place, even when removing the other
    // name fails next and the command still exits 1.
    CliOut(QCoreApplication::translate("Cli", "%1: %2, %3 s (%4 Hz, %5 channel(s) read)")
               .arg(p.name, LawName(static_cast<std::uint16_t>(tag)), QString::number(r.seconds),
                    QString::number(r.sourceRate), QString::number(r.sourceChannels)));
    // While both names exist the long name is the one the configuration reads, so a leftover other
    // file is reported as a failure even though the new message was placed.
    if (!p.otherRemoved) {
        CliErr(QCoreApplication::translate("Cli", "Cannot remove the other message file: %1").arg(p.errorText));
        return CliExit::Failed;
    }
    return CliExit::Ok;
}

// Both the source format and the PCM format the player turns it into are printed through this one
// text form in the plain output of info.
QString FormatText(const tWAVEFORMATEX& f)
{
    return QCoreApplication::translate("Cli", "%1 Hz, %2 channel(s), %3 bits")
        .arg(QString::number(f.nSamplesPerSec), QString::number(f.nChannels), QString::number(f.wBitsPerSample));
}

// info [FILE]: what the player makes of the current folder's message (or of FILE). The
// player's own checks decide: a file it would refuse gets its messages and exit 1.
int RunMessageInfo(CliContext& ctx)
{
    // For the current folder's message, name is the bare file name; for a FILE argument it is the
    // full absolute path, and that is what both outputs show as "file".
    QString path, name;
    if (ctx.args.isEmpty()) {
        const QString current = CurrentFolderOf(ctx.workFolder);
        name = PresentMessage(current);
        if (name.isEmpty()) {
            CliErr(QCoreApplication::translate("Cli", "There is no notification message in %1").arg(current));
            return CliExit::Failed;
        }
        path = current + name;
    } else {
        path = QFileInfo(ctx.args.first()).absoluteFilePath();
        name = path;
        if (!QFileInfo(path).isFile()) {
            CliErr(QCoreApplication::translate("Cli", "%1 does not exist").arg(path));
            return CliExit::Failed;
        }
    }
    // As the message tab's player is set up; the check opens no device.
    VirtualSoundSystem sound;
    TACMWaveOut player(nullptr, sound, *ctx.messages);
    player.SetSamplesPerSec(8000);
    tWaveCheck check;
    // The player's own reasons for refusing are passed on through the message sink; the generic
    // "cannot be read" line is printed only when the player gave none.
    if (!player.Check(path, check)) {
        for (const QString& m : check.messages)
            ctx.messages->ShowMessage(m);
        if (check.messages.isEmpty())
            CliErr(QCoreApplication::translate("Cli", "%1 cannot be read").arg(path));
        return CliExit::Failed;
    }
    // The length is the data bytes the file really holds divided by the source's average bytes per
    // second. For 8-bit G.711 at 8000 Hz mono that rate is 8000, so 24000 bytes gives 3.00 s.
    const double seconds = static_cast<double>(check.dataBytes) / check.source.nAvgBytesPerSec;
    QString length = QCoreApplication::translate("Cli", "%1 s").arg(seconds, 0, 'f', 2);
    // The declared length is appended only when the header claims more data than the file holds,
    // which is the case for a cut-off file.
    if (check.declaredBytes > check.dataBytes)
        length += QCoreApplication::translate("Cli", " (the file declares %1 s)")
                      .arg(static_cast<double>(check.declaredBytes) / check.source.nAvgBytesPerSec, 0, 'f', 2);
    if (ctx.IsSet(CliOption::Json)) {
        const auto format = [](const tWAVEFORMATEX& f) {
            return QJsonObject{{QStringLiteral("formatTag"), f.wFormatTag},
                               {QStringLiteral("samplesPerSec"), static_cast<qint64>(f.nSamplesPerSec)},
                               {QStringLiteral("channels"), f.nChannels},
                               {QStringLiteral("bitsPerSample"), f.wBitsPerSample}};
        };
        // declaredSeconds takes the larger of the declared and the held bytes, so it never falls
        // below seconds. With 16000 declared and 24000 held bytes at 8000 bytes a second, both
        // values are 3.0.
        const QJsonObject o{
            {QStringLiteral("file"), name},
            {QStringLiteral("law"), LawName(check.source.wFormatTag)},
            {QStringLiteral("format"), format(check.source)},
            {QStringLiteral("playsAs"), format(check.output)},
            {QStringLiteral("seconds"), seconds},
            {QStringLiteral("declaredSeconds"),
             static_cast<double>(std::max(check.declaredBytes, check.dataBytes)) / check.source.nAvgBytesPerSec}};
        CliOutBytes(QJsonDocument(o).toJson(QJsonDocument::Indented));
        return CliExit::Ok;
    }
    // The labels are padded to one width so that the values line up in a column.
    CliOut(QCoreApplication::translate("Cli", "File:     %1").arg(name));
    CliOut(QCoreApplication::translate("Cli", "Law:      %1").arg(LawName(check.source.wFormatTag)));
    CliOut(QCoreApplication::translate("Cli", "Format:   %1").arg(FormatText(check.source)));
    CliOut(QCoreApplication::translate("Cli", "Plays as: PCM %1").arg(FormatText(check.output)));
    CliOut(QCoreApplication::translate("Cli", "Length:   %1").arg(length));
    return CliExit::Ok;
}

int RunMessageDelete(CliContext& ctx)
{
    const QString current = CurrentFolderOf(ctx.workFolder);
    const QString name = PresentMessage(current);
    if (name.isEmpty()) {
        CliErr(QCoreApplication::translate("Cli", "There is no notification message in %1").arg(current));
        return CliExit::Failed;
    }
    if (ctx.messages->Ask(QCoreApplication::translate("Cli", "Delete the audio message?"), ApplicationTitle(),
                          MsgIcon::Question, MsgButtons::OkCancel) != MsgResult::Ok) {
        // Cancelled, as the cautious default does without --yes: the command did not do its
        // work, so it fails, as a save cancelled at its fax-server question does.
        CliErr(QCoreApplication::translate("Cli", "Nothing was deleted; pass --yes to delete the message."));
        return CliExit::Failed;
    }
    // Both names go, so that no message is left for the next save to upload.
    bool ok = true;
    // Both names are tried even after one fails, and a name that does not exist is not an error;
    // any failed removal makes the command exit 1.
    for (const QString& n : {ConfigFiles::LongMessage, ConfigFiles::ShortMessage}) {
        QFile f(current + n);
        if (f.exists() && !f.remove()) {
            CliErr(QCoreApplication::translate("Cli", "Cannot delete %1: %2").arg(current + n, f.errorString()));
            ok = false;
        }
    }
    // Only the name PresentMessage found is reported, which is the long name when both existed,
    // even though both were removed.
    if (ok)
        CliOut(QCoreApplication::translate("Cli", "Deleted %1").arg(name));
    return ok ? CliExit::Ok : CliExit::Failed;
}

void ImportOptions(QCommandLineParser& parser)
{
    // --law takes a value, read with ctx.Value; the other two options are plain flags tested with
    // ctx.IsSet in RunMessageImport.
    parser.addOption(
        {QStringLiteral("law"),
         QCoreApplication::translate("Cli", "The G.711 law (default: the one the recorder's report selects)."),
         QStringLiteral("alaw|mulaw")});
    parser.addOption(
        {QStringLiteral("accept-truncated"),
         QCoreApplication::translate("Cli", "Import what a damaged (cut-off) source holds instead of refusing it.")});
    parser.addOption(
        {QStringLiteral("force"),
         QCoreApplication::translate("Cli", "Import a source below 1,000 Hz or a result longer than 10 minutes.")});
}

const CliRegistration
    regImport({"message import", "FILE [--law alaw|mulaw] [--accept-truncated] [--force]",
               QT_TRANSLATE_NOOP("Cli", "encode an audio file (WAV, FLAC, Ogg...) as the notification message"), 1, 1,
               &ImportOptions, &RunMessageImport, true});
void InfoOptions(QCommandLineParser& parser)
{
    parser.addOption(CliOption::JsonOption(QCoreApplication::translate("Cli", "the message's format and length")));
}

const CliRegistration regInfo(
    {"message info", "[FILE]",
     QT_TRANSLATE_NOOP("Cli", "show how the player plays the notification message (or FILE); exit 1 if it cannot"), 0,
     1, &InfoOptions, &RunMessageInfo, false});
const CliRegistration regDelete(
    {"message delete", "",
     QT_TRANSLATE_NOOP("Cli",
                       "delete the notification message (only with --yes; without it nothing is deleted, exit 1)"),
     0, 0, nullptr, &RunMessageDelete, true});

} // namespace
