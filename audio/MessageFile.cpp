/*
 * Picks the message file's name from the recording's length, copies the recording into the
 * configuration folder under that name, then deletes the file that has the other name. It also
 * turns a wave format tag into a readable name. PlaceMessageFile reads the whole recording into
 * memory and writes it through a QSaveFile, so the target is replaced only when commit succeeds.
 * It tries the removal only after a successful copy. Each failure stops at once, with errorText
 * holding the path and Qt's error string.
 */
#include "MessageFile.h"

#include <QFile>
#include <QSaveFile>

QString MessageFileNameFor(std::int32_t seconds)
{
    return seconds >= kLongMessageSeconds ? QStringLiteral("MESS340.WAV") : QStringLiteral("MESS340.6");
}

MessagePlacement PlaceMessageFile(const QString& recording, const QString& currentFolder, std::int32_t seconds)
{
    MessagePlacement p;
    p.name = MessageFileNameFor(seconds);
    // The opposite name: for 30 seconds, name is MESS340.WAV and other is MESS340.6.
    const QString other = seconds >= kLongMessageSeconds ? QStringLiteral("MESS340.6") : QStringLiteral("MESS340.WAV");

    QFile in(recording);
    if (!in.open(QIODevice::ReadOnly)) {
        p.errorText = recording + QStringLiteral(": ") + in.errorString();
        return p;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        p.errorText = recording + QStringLiteral(": ") + in.errorString();
        return p;
    }
    // The local copy's files are private to the user, like the rest of the work folder: the
    // file is made so while still empty under its temporary name, before any byte is written.
    QSaveFile out(currentFolder + p.name);
    // Short-circuit order matters: the permissions are set on the open temporary file before any
    // write. If any step fails, commit is never reached and the QSaveFile discards the temporary
    // file, leaving the old target in place.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(bytes) != bytes.size() || !out.commit()) {
        p.errorText = currentFolder + p.name + QStringLiteral(": ") + out.errorString();
        return p;
    }
    p.copied = true;
    const QString otherPath = currentFolder + other;
    QFile otherFile(otherPath);
    // A missing file counts as removed. If an existing file cannot be removed, copied stays true
    // and only errorText reports the failure.
    p.otherRemoved = !otherFile.exists() || otherFile.remove();
    if (!p.otherRemoved)
        p.errorText = otherPath + QStringLiteral(": ") + otherFile.errorString();
    return p;
}

QString LawName(std::uint16_t formatTag)
{
    switch (formatTag) {
    case WaveTag::ALaw:
        return QStringLiteral("a-law");
    case WaveTag::MuLaw:
        return QStringLiteral("mu-law");
    case WaveTag::Pcm:
        return QStringLiteral("PCM");
    default:
        return QStringLiteral("format tag %1").arg(formatTag);
    }
}
