#pragma once
// The ITU-T reference G.711 encoding of 16-bit samples, computed outside our code by
// Debian's Python 3.11 (audioop, whose coder is the classic Sun g711.c).
//
// a-law: audioop's codes as they are (they equal the ITU-T G.191 reference for every input).
// mu-law: audioop quantises a negative sample by its magnitude -x, the reference by its
// one's complement -1 - x (so that x and -1 - x mirror each other, as in a-law). The codes
// of negative samples are therefore audioop's codes of -1 - x with the sign bit cleared;
// audioop's own codes differ from the reference for 508 negative inputs, by one step each.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace Reference {

// The interpreter that still has audioop (removed from Python in 3.13).
inline QString Python()
{
    return QStringLiteral("/usr/bin/python3");
}

// Codes for little-endian 16-bit mono samples; law "a" or "u". Empty, with *error set,
// when the oracle cannot run.
inline QByteArray G711Encode(const QByteArray& pcm16, const QString& law, QString* error = nullptr)
{
    static const char* const kScript = R"(
import array, sys, warnings
warnings.simplefilter('ignore')
import audioop
pcm = sys.stdin.buffer.read()
if sys.argv[1] == 'a':
    out = audioop.lin2alaw(pcm, 2)
else:
    s = array.array('h')
    s.frombytes(pcm)
    if sys.byteorder == 'big':
        s.byteswap()
    mirror = array.array('h', (x if x >= 0 else -1 - x for x in s))
    if sys.byteorder == 'big':
        mirror.byteswap()
    codes = audioop.lin2ulaw(mirror.tobytes(), 2)
    out = bytes(c if x >= 0 else c & 0x7F for c, x in zip(codes, s))
sys.stdout.buffer.write(out)
)";
    QProcess p;
    p.start(Python(), {QStringLiteral("-c"), QString::fromLatin1(kScript), law});
    if (!p.waitForStarted(10000)) {
        if (error)
            *error = Python() + QStringLiteral(" cannot be started");
        return {};
    }
    p.write(pcm16);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error =
                Python() + QStringLiteral(" with audioop failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return p.readAllStandardOutput();
}

} // namespace Reference
