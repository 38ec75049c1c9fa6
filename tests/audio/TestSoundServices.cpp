// The sound-services layer: G.711 against the reference coder and sox, RIFF chunks, conversion streams and
// the virtual devices.
#include "AcmStream.h"
#include "G711.h"
#include "ReferenceG711.h"
#include "Riff.h"
#include "VirtualSound.h"

#include "TestFolders.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Returns whatever sox wrote to standard output, or an empty array when sox does not start within
// 5 s; callers check the size to tell failure from output.
QByteArray RunSox(const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral("sox"), args);
    if (!p.waitForStarted(5000))
        return {};
    p.write(input);
    // Closing the write channel gives sox end of input, so it can finish before the 20 s wait runs
    // out.
    p.closeWriteChannel();
    p.waitForFinished(20000);
    return p.readAllStandardOutput();
}

// Sample i is level × sin(2π·hz·i/rate); the default level 16000 stays below the int16 limit.
// Example: 440 Hz at 8000 Hz repeats every 18.18 samples.
std::vector<std::int16_t> Sine(double hz, std::uint32_t rate, int n, double level = 16000.0)
{
    std::vector<std::int16_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<std::int16_t>(level * std::sin(2 * M_PI * hz * i / rate));
    return v;
}

// Rising zero crossings per second: a frequency estimate that survives resampling.
double Frequency(const std::int16_t* s, size_t n, std::uint32_t rate)
{
    // Counts each step from a negative sample to a non-negative one, then scales by rate/n.
    // Example: 7000 samples of 500 Hz at 8000 Hz hold 437.5 periods, about 437 crossings, giving
    // about 500 Hz.
    int crossings = 0;
    for (size_t i = 1; i < n; ++i)
        if (s[i - 1] < 0 && s[i] >= 0)
            ++crossings;
    return crossings * static_cast<double>(rate) / static_cast<double>(n);
}

} // namespace

// Tests the G.711 coder against an outside reference and sox, the RIFF reader and writer,
// TAcmStream conversion and resampling, and the virtual devices driven by a manual clock.
class TestSoundServices : public QObject
{
    Q_OBJECT

private slots:
    void g711EncoderKnownCodes_data();
    void g711EncoderKnownCodes();
    void silenceBytePlaysQuietest();
    void g711EncoderMatchesReference_data();
    void g711EncoderMatchesReference();
    void g711DecoderMatchesSox_data();
    void g711DecoderMatchesSox();
    void riffWritesMessageLayout();
    void riffReadsDamagedFiles_data();
    void riffReadsDamagedFiles();
    void acmG711Streams();
    void acmCopyAndRefusals();
    void acmResampleTo44100();
    void acmResampleExactOutput();
    void virtualOutputPlaysInOrder();
    void virtualOutputResetPauseAndGaps();
    void virtualDevicesAndFaults();
    void virtualInputCaptures();
    void virtualInputFromWav();
};

void TestSoundServices::g711EncoderKnownCodes_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("code");
    // Inputs next to a decision threshold: rounding to 13 bits first (as sox does) would
    // give 0xD4 (+24) for +12, where the reference truncates to 0xD5 (+8).
    QTest::newRow("a-law +12") << int(WaveTag::ALaw) << 12 << 0xD5;
    // +15 still falls in the same interval as +12; +16 is the first input of the next step.
    QTest::newRow("a-law +15") << int(WaveTag::ALaw) << 15 << 0xD5;
    QTest::newRow("a-law +16") << int(WaveTag::ALaw) << 16 << 0xD4;
    QTest::newRow("a-law 0") << int(WaveTag::ALaw) << 0 << 0xD5;
    // Negative inputs encode like their one's complement (-1 like 0, -17 like +16) with the top
    // bit of the code cleared: 0x55 against 0xD5, 0x54 against 0xD4.
    QTest::newRow("a-law -1 mirrors 0") << int(WaveTag::ALaw) << -1 << 0x55;
    QTest::newRow("a-law -17 mirrors +16") << int(WaveTag::ALaw) << -17 << 0x54;
    QTest::newRow("a-law full scale") << int(WaveTag::ALaw) << 32767 << 0xAA;
    QTest::newRow("a-law negative full scale") << int(WaveTag::ALaw) << -32768 << 0x2A;
    // The same mirror holds for mu-law: -4 gives 0x7F against 0xFF for +3, and -5 gives 0x7E
    // against 0xFE for +4.
    QTest::newRow("mu-law +3") << int(WaveTag::MuLaw) << 3 << 0xFF;
    QTest::newRow("mu-law +4") << int(WaveTag::MuLaw) << 4 << 0xFE;
    QTest::newRow("mu-law -4 mirrors +3") << int(WaveTag::MuLaw) << -4 << 0x7F;
    QTest::newRow("mu-law -5 mirrors +4") << int(WaveTag::MuLaw) << -5 << 0x7E;
    QTest::newRow("mu-law full scale") << int(WaveTag::MuLaw) << 32767 << 0x80;
    QTest::newRow("mu-law negative full scale") << int(WaveTag::MuLaw) << -32768 << 0x00;
}

void TestSoundServices::g711EncoderKnownCodes()
{
    QFETCH(int, tag);
    QFETCH(int, sample);
    QFETCH(int, code);
    const auto s = static_cast<std::int16_t>(sample);
    QCOMPARE(int(tag == WaveTag::ALaw ? G711::LinearToALaw(s) : G711::LinearToMuLaw(s)), code);
}

// The byte that pads a short last block plays as the quietest sample the format has.
void TestSoundServices::silenceBytePlaysQuietest()
{
    // Smallest magnitude any of the 256 codes decodes to, for whichever decoder is passed in.
    const auto quietest = [](auto decode) {
        int best = 65536;
        for (int c = 0; c < 256; ++c)
            best = std::min(best, std::abs(int(decode(static_cast<std::uint8_t>(c)))));
        return best;
    };
    // The a-law silence byte has to match the quietest a-law code, while the mu-law one must
    // decode to exactly 0.
    QCOMPARE(std::abs(int(G711::ALawToLinear(SilenceByte(G711Format(WaveTag::ALaw))))), quietest(G711::ALawToLinear));
    QCOMPARE(std::abs(int(G711::MuLawToLinear(SilenceByte(G711Format(WaveTag::MuLaw))))), 0);
    // 8-bit PCM is unsigned: 0x80 is the middle, byte 0 full-scale negative.
    QCOMPARE(int(SilenceByte(PcmFormat(8000, 1, 8))), 0x80);
    // 16-bit PCM is signed, so its silence byte is 0.
    QCOMPARE(int(SilenceByte(PcmFormat(8000, 2, 16))), 0);
}

void TestSoundServices::g711EncoderMatchesReference_data()
{
    QTest::addColumn<QString>("law");
    QTest::addColumn<int>("tag");
    QTest::newRow("a-law") << QStringLiteral("a") << int(WaveTag::ALaw);
    QTest::newRow("mu-law") << QStringLiteral("u") << int(WaveTag::MuLaw);
}

void TestSoundServices::g711EncoderMatchesReference()
{
    QFETCH(QString, law);
    QFETCH(int, tag);
    const bool alaw = tag == WaveTag::ALaw;
    // Every 16-bit input, encoded by the reference coder outside our code.
    QByteArray all16(65536 * 2, '\0');
    for (int i = 0; i < 65536; ++i)
        qToLittleEndian(static_cast<std::int16_t>(i - 32768), all16.data() + 2 * i);
    QString error;
    const QByteArray reference = Reference::G711Encode(all16, law, &error);
    if (reference.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no reference G.711 coder (Debian's python3 with audioop): ") + error));
    QCOMPARE(reference.size(), 65536);
    int mismatches = 0;
    for (int i = 0; i < 65536; ++i) {
        const std::int16_t v = static_cast<std::int16_t>(i - 32768);
        const std::uint8_t ours = alaw ? G711::LinearToALaw(v) : G711::LinearToMuLaw(v);
        // Every mismatch is counted; only the first five are printed.
        if (ours != static_cast<std::uint8_t>(reference[i]) && mismatches++ < 5)
            qWarning("input %d: ours 0x%02X, reference 0x%02X", v, ours, static_cast<std::uint8_t>(reference[i]));
    }
    QCOMPARE(mismatches, 0);
}

void TestSoundServices::g711DecoderMatchesSox_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("tag");
    QTest::newRow("a-law") << QStringLiteral("a-law") << int(WaveTag::ALaw);
    QTest::newRow("mu-law") << QStringLiteral("u-law") << int(WaveTag::MuLaw);
}

void TestSoundServices::g711DecoderMatchesSox()
{
    QFETCH(QString, encoding);
    QFETCH(int, tag);
    if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
        QSKIP("sox is not installed (Debian package sox): no independent G.711 decoder to compare with");
    const bool alaw = tag == WaveTag::ALaw;
    // Every code, decoded by sox.
    QByteArray codes(256, '\0');
    for (int c = 0; c < 256; ++c)
        codes[c] = static_cast<char>(c);
    // -D turns dithering off so each code decodes to a single value; the input is raw 8-bit G.711
    // at 8000 Hz mono from standard input, the output raw signed 16-bit to standard output.
    const QByteArray soxPcm =
        RunSox({QStringLiteral("-D"),     QStringLiteral("-V1"),  QStringLiteral("-t"),  QStringLiteral("raw"),
                QStringLiteral("-r"),     QStringLiteral("8000"), QStringLiteral("-e"),  encoding,
                QStringLiteral("-b"),     QStringLiteral("8"),    QStringLiteral("-c"),  QStringLiteral("1"),
                QStringLiteral("-"),      QStringLiteral("-t"),   QStringLiteral("raw"), QStringLiteral("-e"),
                QStringLiteral("signed"), QStringLiteral("-b"),   QStringLiteral("16"),  QStringLiteral("-")},
               codes);
    // 256 codes × 2 bytes.
    QCOMPARE(soxPcm.size(), 512);
    for (int c = 0; c < 256; ++c) {
        // Each pair of output bytes is read as a little-endian sample.
        const std::int16_t theirs = static_cast<std::int16_t>(static_cast<std::uint8_t>(soxPcm[2 * c]) |
                                                              (static_cast<std::uint8_t>(soxPcm[2 * c + 1]) << 8));
        const std::int16_t ours =
            alaw ? G711::ALawToLinear(static_cast<std::uint8_t>(c)) : G711::MuLawToLinear(static_cast<std::uint8_t>(c));
        QVERIFY2(ours == theirs, qPrintable(QStringLiteral("code %1: ours %2, sox %3").arg(c).arg(ours).arg(theirs)));
    }
}

void TestSoundServices::riffWritesMessageLayout()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.wav"));
    TRiffFile w;
    QCOMPARE(w.Open(path, TRiffFile::Mode::Create), MMSYSERR::NoError);
    tRiffChunk riff;
    riff.fccType = TRiffFile::FourCC("WAVE");
    QCOMPARE(w.CreateChunk(riff, TRiffFile::Create::Riff), MMSYSERR::NoError);
    tRiffChunk fmt;
    // FourCC pads the three-letter name with a space: the expected bytes read "fmt ".
    fmt.ckid = TRiffFile::FourCC("fmt");
    QCOMPARE(w.CreateChunk(fmt, TRiffFile::Create::Chunk), MMSYSERR::NoError);
    const QByteArray f = WriteFormat(G711Format(WaveTag::ALaw));
    QCOMPARE(w.Write(f.constData(), f.size()), qint64(18));
    QCOMPARE(w.Ascend(fmt), MMSYSERR::NoError);
    tRiffChunk fact;
    fact.ckid = TRiffFile::FourCC("fact");
    w.CreateChunk(fact, TRiffFile::Create::Chunk);
    w.Write("\0\0\0\0", 4);
    w.Ascend(fact);
    tRiffChunk data;
    data.ckid = TRiffFile::FourCC("data");
    w.CreateChunk(data, TRiffFile::Create::Chunk);
    // Three bytes make the chunk odd; Ascend must append one pad byte that the chunk's size field
    // does not count.
    w.Write("abc", 3); // odd: a pad byte must follow
    QCOMPARE(w.Ascend(data), MMSYSERR::NoError);
    QCOMPARE(w.Ascend(riff), MMSYSERR::NoError);
    QCOMPARE(w.Close(), MMSYSERR::NoError);

    const QByteArray b = ReadTestFile(path);
    // 12 bytes of RIFF header, 8 + 18 for fmt, 8 + 4 for fact and 8 for the data header give 58,
    // then 3 data bytes and the pad.
    QCOMPARE(b.size(), 58 + 3 + 1);
    // The RIFF size 0x36 (54) is the 62-byte file minus the 8 bytes of "RIFF" and the size itself;
    // the data size stays 3.
    const QByteArray expectHead = QByteArray("RIFF") + QByteArray::fromHex("36000000") + "WAVEfmt " +
                                  QByteArray::fromHex("12000000") + f + "fact" +
                                  QByteArray::fromHex("0400000000000000") + "data" + QByteArray::fromHex("03000000");
    QCOMPARE(b.left(58).toHex(), expectHead.toHex());
    QCOMPARE(b.mid(58), QByteArray("abc\0", 4));

    // Read back: find the form, skip fmt and fact to reach data.
    TRiffFile r;
    QCOMPARE(r.Open(path, TRiffFile::Mode::Read), MMSYSERR::NoError);
    tRiffChunk rr;
    rr.fccType = TRiffFile::FourCC("WAVE");
    QCOMPARE(r.Descend(rr, nullptr, TRiffFile::Find::Riff), MMSYSERR::NoError);
    QCOMPARE(rr.cksize, 54u);
    // dwDataOffset points past "RIFF" and its size, at the form type.
    QCOMPARE(rr.dwDataOffset, 8u);
    tRiffChunk rd;
    rd.ckid = TRiffFile::FourCC("data");
    // Searching inside rr steps over fmt and fact to reach data; the read position is then at the
    // data bytes.
    QCOMPARE(r.Descend(rd, &rr, TRiffFile::Find::Chunk), MMSYSERR::NoError);
    QCOMPARE(rd.cksize, 3u);
    QCOMPARE(rd.dwDataOffset, 58u);
    char got[3];
    QCOMPARE(r.Read(got, 3), qint64(3));
    QCOMPARE(QByteArray(got, 3), QByteArray("abc"));
    tRiffChunk missing;
    missing.ckid = TRiffFile::FourCC("note");
    // Back to the first chunk after the form type, so the search covers every chunk and reaches
    // the end of the form without a match.
    r.Seek(12);
    QCOMPARE(r.Descend(missing, &rr, TRiffFile::Find::Chunk), MMIOERR::ChunkNotFound);
}

void TestSoundServices::riffReadsDamagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("riffFound");
    QTest::addColumn<bool>("dataFound");
    // A header declaring 32 bytes, followed by whatever each row appends.
    const QByteArray head = QByteArray("RIFF") + QByteArray::fromHex("20000000") + "WAVE";
    QTest::newRow("empty") << QByteArray() << false << false;
    // 7 bytes end inside the size field; 8 bytes end before the form type.
    QTest::newRow("7 bytes") << QByteArray("RIFF\x10\0\0", 7) << false << false;
    QTest::newRow("no form type") << QByteArray("RIFF\x10\0\0\0", 8) << false << false;
    QTest::newRow("not RIFF") << (QByteArray("RIFX") + head.mid(4)) << false << false;
    // A chunk that claims 0x7FFFFFFF bytes with only ten present: the form is found, but no data
    // chunk after it.
    QTest::newRow("chunk size past the end")
        << (head + "fmt " + QByteArray::fromHex("ffffff7f") + QByteArray(10, 'x')) << true << false;
    QTest::newRow("header cut in the middle") << (head + "fmt " + QByteArray::fromHex("0400")) << true << false;
    // junk declares 0xFFFFFFF0 bytes; the data header that follows in the file must not be found
    // through it.
    QTest::newRow("data after a huge chunk")
        << (head + "junk" + QByteArray::fromHex("f0ffffff") + "data" + QByteArray::fromHex("00000000")) << true
        << false;
    // junk holds one byte plus a pad byte; the reader must skip the pad to land on the data
    // header.
    QTest::newRow("data after an odd chunk") << (head + "junk" + QByteArray::fromHex("01000000") + "x" +
                                                 QByteArray(1, '\0') + "data" + QByteArray::fromHex("02000000") + "ab")
                                             << true << true;
}

void TestSoundServices::riffReadsDamagedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, riffFound);
    QFETCH(bool, dataFound);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.wav"));
    QVERIFY(WriteTestFile(path, bytes));
    TRiffFile r;
    // Opening succeeds for every row, the empty file included; the faults show up only when
    // descending.
    QCOMPARE(r.Open(path, TRiffFile::Mode::Read), MMSYSERR::NoError);
    tRiffChunk riff;
    riff.fccType = TRiffFile::FourCC("WAVE");
    QCOMPARE(r.Descend(riff, nullptr, TRiffFile::Find::Riff) == MMSYSERR::NoError, riffFound);
    if (!riffFound)
        return;
    tRiffChunk data;
    data.ckid = TRiffFile::FourCC("data");
    QCOMPARE(r.Descend(data, &riff, TRiffFile::Find::Chunk) == MMSYSERR::NoError, dataFound);
}

void TestSoundServices::acmG711Streams()
{
    for (std::uint16_t tag : {WaveTag::ALaw, WaveTag::MuLaw}) {
        std::unique_ptr<TAcmStream> dec, enc;
        // dec turns G.711 into 16-bit PCM, enc the other way, both at 8000 Hz.
        QCOMPARE(TAcmStream::Open(dec, G711Format(tag), PcmFormat(8000), 0), MMSYSERR::NoError);
        QCOMPARE(TAcmStream::Open(enc, PcmFormat(8000), G711Format(tag), 0), MMSYSERR::NoError);
        std::uint32_t n = 0;
        // 8000 codes become 8000 samples of 2 bytes: 16000 bytes, and back.
        QCOMPARE(dec->Size(8000, n, AcmSize::OutputForInput), MMSYSERR::NoError);
        QCOMPARE(n, 16000u);
        QCOMPARE(dec->Size(16000, n, AcmSize::InputForOutput), MMSYSERR::NoError);
        QCOMPARE(n, 8000u);
        QCOMPARE(enc->Size(4096, n, AcmSize::OutputForInput), MMSYSERR::NoError);
        QCOMPARE(n, 2048u);
        // An odd byte count is a half sample, dropped; 1 byte holds no whole sample and is
        // refused.
        QCOMPARE(enc->Size(4097, n, AcmSize::OutputForInput), MMSYSERR::NoError);
        QCOMPARE(n, 2048u); // whole samples only
        QCOMPARE(enc->Size(1, n, AcmSize::OutputForInput), MMSYSERR::InvalParam);

        // Encode a sine and decode it again: equal to the codec applied sample by sample.
        const auto pcm = Sine(440, 8000, 800);
        std::vector<std::uint8_t> codes(800);
        tAcmStreamHeader h;
        h.pbSrc = reinterpret_cast<std::uint8_t*>(const_cast<std::int16_t*>(pcm.data()));
        h.cbSrcLength = 1600;
        h.pbDst = codes.data();
        h.cbDstLength = 800;
        // Converting before PrepareHeader is refused.
        QCOMPARE(enc->Convert(h, AcmConvert::Start), ACMERR::Unprepared);
        QCOMPARE(enc->PrepareHeader(h), MMSYSERR::NoError);
        QCOMPARE(enc->Convert(h, AcmConvert::Start | AcmConvert::BlockAlign), MMSYSERR::NoError);
        QCOMPARE(h.cbSrcLengthUsed, 1600u);
        QCOMPARE(h.cbDstLengthUsed, 800u);
        // Each code must equal the coder's own output for that sample.
        for (int i = 0; i < 800; ++i)
            QCOMPARE(codes[size_t(i)],
                     tag == WaveTag::ALaw ? G711::LinearToALaw(pcm[size_t(i)]) : G711::LinearToMuLaw(pcm[size_t(i)]));
        std::vector<std::int16_t> back(800);
        tAcmStreamHeader d;
        d.pbSrc = codes.data();
        d.cbSrcLength = 800;
        d.pbDst = reinterpret_cast<std::uint8_t*>(back.data());
        // 1000 bytes hold 500 samples, so only 500 of the 800 codes are used.
        d.cbDstLength = 1000; // room for 500 samples only: converts what fits
        dec->PrepareHeader(d);
        QCOMPARE(dec->Convert(d, AcmConvert::Start), MMSYSERR::NoError);
        QCOMPARE(d.cbSrcLengthUsed, 500u);
        QCOMPARE(d.cbDstLengthUsed, 1000u);
        // A loose bound on the error the round trip through G.711 may add.
        QVERIFY(std::abs(back[100] - pcm[100]) < 600);
        QCOMPARE(dec->UnprepareHeader(d), MMSYSERR::NoError);
        // A second unprepare is refused like a convert on an unprepared header.
        QCOMPARE(dec->UnprepareHeader(d), ACMERR::Unprepared);
    }
}

void TestSoundServices::acmCopyAndRefusals()
{
    std::unique_ptr<TAcmStream> s;
    const tWAVEFORMATEX stereo = PcmFormat(22050, 2, 16);
    QCOMPARE(TAcmStream::Open(s, stereo, stereo, 0), MMSYSERR::NoError);
    std::uint32_t n = 0;
    // A stereo 16-bit frame is 4 bytes, so 1001 bytes round down to 1000 (250 frames).
    QCOMPARE(s->Size(1001, n, AcmSize::OutputForInput), MMSYSERR::NoError);
    QCOMPARE(n, 1000u);
    QByteArray in("0123456789abcdef"), out(16, '\0');
    tAcmStreamHeader h;
    h.pbSrc = reinterpret_cast<std::uint8_t*>(in.data());
    // 14 bytes are 3 frames and half a frame; only the 12 bytes of whole frames are copied.
    h.cbSrcLength = 14; // 3.5 frames: whole frames only
    h.pbDst = reinterpret_cast<std::uint8_t*>(out.data());
    h.cbDstLength = 16;
    s->PrepareHeader(h);
    QCOMPARE(s->Convert(h, AcmConvert::BlockAlign), MMSYSERR::NoError);
    QCOMPARE(h.cbDstLengthUsed, 12u);
    QCOMPARE(out.left(12), in.left(12));

    std::unique_ptr<TAcmStream> none;
    // The query of the encoder's set-up: 22050 Hz PCM to 8 kHz G.711.
    QCOMPARE(TAcmStream::Open(none, PcmFormat(22050), G711Format(WaveTag::ALaw), AcmOpen::Query), MMSYSERR::NoError);
    QVERIFY(!none);
    tWAVEFORMATEX gsm = G711Format(WaveTag::ALaw);
    // Tag 0x31 is not one of the formats the stream converts.
    gsm.wFormatTag = 0x31;
    QCOMPARE(TAcmStream::Open(none, gsm, PcmFormat(8000), 0), ACMERR::NotPossible);
    // G.711 to G.711 of the other law is refused; so are formats with 0 bytes per second or 0
    // channels.
    QCOMPARE(TAcmStream::Open(none, G711Format(WaveTag::ALaw), G711Format(WaveTag::MuLaw), 0), ACMERR::NotPossible);
    tWAVEFORMATEX broken = G711Format(WaveTag::ALaw);
    broken.nAvgBytesPerSec = 0;
    QCOMPARE(TAcmStream::Open(none, broken, PcmFormat(8000), 0), ACMERR::NotPossible);
    broken = G711Format(WaveTag::ALaw);
    broken.nChannels = 0;
    QCOMPARE(TAcmStream::Open(none, broken, PcmFormat(8000), 0), ACMERR::NotPossible);
    QVERIFY(!none);
}

void TestSoundServices::acmResampleTo44100()
{
    std::unique_ptr<TAcmStream> s;
    QCOMPARE(TAcmStream::Open(s, PcmFormat(8000), PcmFormat(44100), 0), MMSYSERR::NoError);
    std::uint32_t out = 0, in = 0;
    // 16000 bytes are one second at 8000 Hz, 16-bit; one second at 44100 Hz is 88200 bytes, and
    // the inverse size gives 16000 back.
    QCOMPARE(s->Size(16000, out, AcmSize::OutputForInput), MMSYSERR::NoError);
    QCOMPARE(out, 88200u);
    QCOMPARE(s->Size(out, in, AcmSize::InputForOutput), MMSYSERR::NoError);
    QCOMPARE(in, 16000u);

    // Three one-second blocks of a 1 kHz tone: every block yields exactly one second
    // at 44100 Hz, and the tone stays at 1 kHz.
    const auto pcm = Sine(1000, 8000, 24000);
    std::vector<std::int16_t> res(44100);
    std::vector<std::int16_t> all;
    tAcmStreamHeader h;
    h.pbDst = reinterpret_cast<std::uint8_t*>(res.data());
    h.cbDstLength = 88200;
    h.pbSrc = reinterpret_cast<std::uint8_t*>(const_cast<std::int16_t*>(pcm.data()));
    h.cbSrcLength = 16000;
    QCOMPARE(s->PrepareHeader(h), MMSYSERR::NoError);
    // Only the first block carries Start; the later ones continue the resampler's state, so the
    // blocks join without a seam.
    for (int block = 0; block < 3; ++block) {
        // 8000 samples per block, which is 16000 bytes.
        h.pbSrc = reinterpret_cast<std::uint8_t*>(const_cast<std::int16_t*>(pcm.data() + block * 8000));
        QCOMPARE(s->Convert(h, block == 0 ? AcmConvert::Start : AcmConvert::BlockAlign), MMSYSERR::NoError);
        QCOMPARE(h.cbSrcLengthUsed, 16000u);
        QCOMPARE(h.cbDstLengthUsed, 88200u);
        all.insert(all.end(), res.begin(), res.end());
    }
    // Past the resampler's lead-in (the filter delay and 50 ms of headroom) and before
    // the tail it holds back: a steady 1 kHz.
    const double hz = Frequency(all.data() + 4410, all.size() - 2 * 4410, 44100);
    QVERIFY2(std::abs(hz - 1000) < 5, qPrintable(QString::number(hz)));
    // Continuous across block edges: no sample jumps further than the tone's own slope allows.
    int maxStep = 0;
    for (size_t i = 4410; i < all.size() - 4410; ++i)
        maxStep = std::max(maxStep, std::abs(all[i] - all[i - 1]));
    // A sine of amplitude 16000 at 1 kHz changes by at most 16000 × 2π × 1000 / 44100 ≈ 2280 per
    // sample at 44100 Hz; 20 % headroom gives about 2736.
    QVERIFY2(maxStep < 16000 * 2 * M_PI * 1000 / 44100 * 1.2, qPrintable(QString::number(maxStep)));
}

void TestSoundServices::acmResampleExactOutput()
{
    // Two seconds with a click in each: the output comes in whole one-second buffers, the
    // first once the second second is in, the rest with the end flag; nothing is lost and
    // each click stays at its time (n × 44100 / 8000).
    std::unique_ptr<TAcmStream> s;
    QCOMPARE(TAcmStream::Open(s, PcmFormat(8000), PcmFormat(44100), 0), MMSYSERR::NoError);
    // With exact output the stream hands out only whole output buffers, holding back the rest.
    s->SetExactOutput(true);
    std::vector<std::int16_t> pcm(16000, 0);
    pcm[100] = 30000;
    pcm[15990] = 30000;
    std::vector<std::int16_t> res(44100);
    std::vector<std::int16_t> all;
    tAcmStreamHeader h;
    h.pbSrc = reinterpret_cast<std::uint8_t*>(pcm.data());
    h.cbSrcLength = 16000;
    h.pbDst = reinterpret_cast<std::uint8_t*>(res.data());
    h.cbDstLength = 88200;
    QCOMPARE(s->PrepareHeader(h), MMSYSERR::NoError);
    QCOMPARE(s->Convert(h, AcmConvert::Start), MMSYSERR::NoError);
    QCOMPARE(h.cbDstLengthUsed, 0u); // not a whole second yet
    // 16000 bytes on: the second second of the input.
    h.pbSrc += 16000;
    QCOMPARE(s->Convert(h, AcmConvert::BlockAlign), MMSYSERR::NoError);
    QCOMPARE(h.cbDstLengthUsed, 88200u);
    all.insert(all.end(), res.begin(), res.end());
    // No new input: End only flushes what the stream still holds.
    h.cbSrcLength = 0;
    QCOMPARE(s->Convert(h, AcmConvert::End), MMSYSERR::NoError);
    QCOMPARE(h.cbDstLengthUsed, 88200u);
    all.insert(all.end(), res.begin(), res.end());
    // Once flushed, a further End yields nothing.
    QCOMPARE(s->Convert(h, AcmConvert::End), MMSYSERR::NoError);
    QCOMPARE(h.cbDstLengthUsed, 0u);
    // 88200 samples are two seconds at 44100 Hz: nothing lost or added.
    QCOMPARE(all.size(), size_t(88200));
    for (int click : {100, 15990}) {
        // Click 100 belongs at 100 × 44100 / 8000 = 551.25, rounded to 551; click 15990 at
        // 88138.125, rounded to 88138.
        const long at = std::lround(click * 44100.0 / 8000.0);
        // The search window is ±100 samples around that point, kept inside the output.
        const auto from = all.begin() + std::max(0L, at - 100), to = all.begin() + std::min(88200L, at + 100);
        QCOMPARE(std::max_element(from, to) - all.begin(), static_cast<std::ptrdiff_t>(at));
    }
}

void TestSoundServices::virtualOutputPlaysInOrder()
{
    // A manual clock: the virtual device plays only when AdvanceMs is called, so positions can be
    // checked exactly.
    auto clock = std::make_shared<ManualAudioClock>();
    VirtualSoundConfig cfg;
    cfg.clock = clock;
    VirtualSoundSystem sound(cfg);
    std::unique_ptr<IWaveOut> out;
    QCOMPARE(sound.WaveOutOpen(out, WAVE_MAPPER, PcmFormat(8000)), MMSYSERR::NoError);
    // Paused before any write, so nothing starts until Restart.
    QCOMPARE(out->Pause(), MMSYSERR::NoError);

    QByteArray a(1600, 'a'), b(1600, 'b'); // 100 ms each
    tWaveHdr ha{a.data(), 1600}, hb{b.data(), 1600};
    // Writing a header that was never prepared is refused; so is unpreparing one that is still
    // queued.
    QCOMPARE(out->Write(ha), WAVERR::Unprepared);
    out->PrepareHeader(ha);
    out->PrepareHeader(hb);
    QCOMPARE(out->Write(ha), MMSYSERR::NoError);
    QCOMPARE(out->Write(hb), MMSYSERR::NoError);
    QCOMPARE(out->UnprepareHeader(ha), WAVERR::StillPlaying);
    clock->AdvanceMs(500); // paused: nothing plays
    std::uint32_t pos = 99;
    out->GetPosition(PositionUnit::Bytes, pos);
    QCOMPARE(pos, 0u);

    out->Restart();
    clock->AdvanceMs(150);
    out->GetPosition(PositionUnit::Bytes, pos);
    // 150 ms at 8000 Hz 16-bit mono is 16 bytes per ms: 2400 bytes, or 1200 samples.
    QCOMPARE(pos, 2400u);
    out->GetPosition(PositionUnit::Samples, pos);
    QCOMPARE(pos, 1200u);
    tWaveHdr* done = nullptr;
    // a (1600 bytes, 100 ms) has finished; b ends at 200 ms.
    QVERIFY(out->TakeDone(done));
    QCOMPARE(done, &ha);
    QVERIFY(ha.dwFlags & WHDR::Done);
    // A finished buffer is handed out once; asking again returns false until another one ends.
    QVERIFY(!out->TakeDone(done)); // each notice once
    clock->AdvanceMs(100);
    QVERIFY(out->TakeDone(done));
    QCOMPARE(done, &hb);
    QVERIFY(!out->TakeDone(done));
    QCOMPARE(out->Close(), MMSYSERR::NoError);
    // A second Close is refused: the handle is gone.
    QCOMPARE(out->Close(), MMSYSERR::InvalHandle);

    const auto log = sound.Playbacks();
    QCOMPARE(log.size(), 1);
    // The log records what the device played; the 500 ms paused before the start count as no gap.
    QCOMPARE(log[0].played, a + b);
    QCOMPARE(log[0].gaps, 0);
    QVERIFY(log[0].closed);
}

void TestSoundServices::virtualOutputResetPauseAndGaps()
{
    auto clock = std::make_shared<ManualAudioClock>();
    VirtualSoundConfig cfg;
    cfg.clock = clock;
    VirtualSoundSystem sound(cfg);
    std::unique_ptr<IWaveOut> out;
    // Device 0 starts playing at once, unlike the paused start above.
    QCOMPARE(sound.WaveOutOpen(out, 0, PcmFormat(8000)), MMSYSERR::NoError);
    QByteArray a(1600, 'a'), b(1600, 'b'), c(1600, 'c');
    tWaveHdr ha{a.data(), 1600}, hb{b.data(), 1600}, hc{c.data(), 1600};
    for (tWaveHdr* h : {&ha, &hb, &hc})
        out->PrepareHeader(*h);
    out->Write(ha);
    // a lasts 100 ms, leaving 50 ms with nothing queued.
    clock->AdvanceMs(150); // a plays, then 50 ms dry
    out->Write(hb);        // a gap of 50 ms is heard before b
    // 50 ms of b, 800 bytes, play before the pause.
    clock->AdvanceMs(50);
    out->Pause();
    // 1000 ms paused with hc queued behind b; the pause is not logged as a gap.
    clock->AdvanceMs(1000);
    out->Write(hc);
    // Closing with buffers still queued is refused.
    QCOMPARE(out->Close(), WAVERR::StillPlaying);
    QCOMPARE(out->Reset(), MMSYSERR::NoError); // both queued buffers come back at once
    tWaveHdr* done = nullptr;
    QList<tWaveHdr*> order;
    while (out->TakeDone(done))
        order << done;
    QCOMPARE(order, (QList<tWaveHdr*>{&ha, &hb, &hc}));
    std::uint32_t pos = 1;
    out->GetPosition(PositionUnit::Bytes, pos);
    // Reset returns the position to 0.
    QCOMPARE(pos, 0u);
    QCOMPARE(out->Close(), MMSYSERR::NoError);
    const auto log = sound.Playbacks();
    QCOMPARE(log[0].gaps, 1);
    // 50 ms in nanoseconds: 50000000.
    QCOMPARE(log[0].gapNs, 50000000);
    QCOMPARE(log[0].played, a + QByteArray(800, 'b'));
}

void TestSoundServices::virtualDevicesAndFaults()
{
    VirtualSoundConfig cfg;
    cfg.outputs = QStringList{QStringLiteral("Speakers"), QStringLiteral("A very long product name beyond 31 chars")};
    cfg.inputs = QStringList{QStringLiteral("Line In")};
    // The fault hook makes Pause fail with NoMem on output device 1 only; every other call is left
    // alone.
    cfg.fault = [](const char* op, int device) {
        return (qstrcmp(op, "Pause") == 0 && device == 1) ? MMSYSERR::NoMem : MMSYSERR::NoError;
    };
    VirtualSoundSystem sound(cfg);
    QCOMPARE(sound.WaveOutNumDevs(), 2u);
    QCOMPARE(sound.WaveInNumDevs(), 1u);
    QString name;
    // -1 selects the first output.
    QCOMPARE(sound.WaveOutGetDevCaps(-1, name), MMSYSERR::NoError);
    QCOMPARE(name, QStringLiteral("Speakers"));
    QCOMPARE(sound.WaveOutGetDevCaps(1, name), MMSYSERR::NoError);
    // The long device name is cut to 31 characters.
    QCOMPARE(name.size(), 31);
    QCOMPARE(sound.WaveOutGetDevCaps(2, name), MMSYSERR::BadDeviceId);
    QCOMPARE(sound.WaveInGetDevCaps(0, name), MMSYSERR::NoError);
    QCOMPARE(name, QStringLiteral("Line In"));

    std::unique_ptr<IWaveOut> out;
    QCOMPARE(sound.WaveOutOpen(out, 3, PcmFormat(8000)), MMSYSERR::BadDeviceId);
    // An a-law format is refused by the output, and so is PCM with a block alignment of 0; out
    // stays empty after each failure.
    QCOMPARE(sound.WaveOutOpen(out, 0, G711Format(WaveTag::ALaw)), WAVERR::BadFormat);
    tWAVEFORMATEX bad = PcmFormat(8000);
    bad.nBlockAlign = 0;
    QCOMPARE(sound.WaveOutOpen(out, 0, bad), WAVERR::BadFormat);
    QVERIFY(!out);
    QCOMPARE(sound.WaveOutOpen(out, 1, PcmFormat(44100, 2)), MMSYSERR::NoError);
    QCOMPARE(out->Pause(), MMSYSERR::NoMem);
    std::unique_ptr<IWaveIn> in;
    // Without a callback the open only checks the device and format and creates no device object.
    QCOMPARE(sound.WaveInOpen(in, 0, PcmFormat(8000), nullptr), MMSYSERR::NoError); // query
    QVERIFY(!in);
    QCOMPARE(sound.WaveInOpen(in, 1, PcmFormat(8000), nullptr), MMSYSERR::BadDeviceId);

    VirtualSoundConfig none;
    none.outputs.clear();
    VirtualSoundSystem silent(none);
    QCOMPARE(silent.WaveOutNumDevs(), 0u);
    // With no outputs, -1 gives NoDriver while an explicit device 0 gives BadDeviceId.
    QCOMPARE(silent.WaveOutOpen(out, -1, PcmFormat(8000)), MMSYSERR::NoDriver);
    QCOMPARE(silent.WaveOutOpen(out, 0, PcmFormat(8000)), MMSYSERR::BadDeviceId);

    QString text;
    QCOMPARE(WaveGetErrorText(MMSYSERR::BadDeviceId, text), MMSYSERR::NoError);
    QVERIFY(!text.isEmpty());
    QString other;
    WaveGetErrorText(MMSYSERR::Allocated, other);
    QVERIFY(other != text);
    // An unknown error number is refused.
    QCOMPARE(WaveGetErrorText(4711, text), MMSYSERR::BadErrNum);
}

void TestSoundServices::virtualInputCaptures()
{
    auto clock = std::make_shared<ManualAudioClock>();
    VirtualSoundConfig cfg;
    cfg.clock = clock;
    // Each captured sample is its frame number, so the buffer contents show which frames landed
    // where.
    cfg.generator = [](std::uint64_t frame, std::uint32_t) { return static_cast<std::int16_t>(frame); };
    VirtualSoundSystem sound(cfg);
    QList<QPair<WaveInMsg, tWaveHdr*>> notices;
    std::unique_ptr<IWaveIn> in;
    QCOMPARE(sound.WaveInOpen(in, -1, PcmFormat(8000),
                              [&](WaveInMsg m, tWaveHdr* h) {
                                  notices.append({m, h});
                              }),
             MMSYSERR::NoError);
    QVERIFY(notices.isEmpty()); // delivered through the event loop, not from inside the call
    // 200 bytes hold 100 samples.
    QByteArray b1(200, '\0'), b2(200, '\0'), b3(200, '\0');
    tWaveHdr h1{b1.data(), 200}, h2{b2.data(), 200}, h3{b3.data(), 200};
    for (tWaveHdr* h : {&h1, &h2, &h3}) {
        QCOMPARE(in->PrepareHeader(*h), MMSYSERR::NoError);
        QCOMPARE(in->AddBuffer(*h), MMSYSERR::NoError);
    }
    QCOMPARE(in->Start(), MMSYSERR::NoError);
    // 30 ms at 8000 Hz is 240 samples: 0 to 99 in h1, 100 to 199 in h2, and 40 samples in h3.
    clock->AdvanceMs(30); // 240 samples: the first buffer (100 samples) and the second are full
    // Notices arrive through the event loop, so QTRY waits for them: Open, then h1 and h2.
    QTRY_COMPARE(notices.size(), 3);
    QCOMPARE(notices[0].first, WaveInMsg::Open);
    QCOMPARE(notices[1].second, &h1);
    QCOMPARE(notices[2].second, &h2);
    QCOMPARE(h1.dwBytesRecorded, 200u);
    QVERIFY(h1.dwFlags & WHDR::Done);
    const auto* s2 = reinterpret_cast<const std::int16_t*>(b2.constData());
    QCOMPARE(int(s2[0]), 100);
    QCOMPARE(int(s2[99]), 199);
    std::uint32_t pos = 0;
    in->GetPosition(PositionUnit::Samples, pos);
    QCOMPARE(pos, 240u);
    // Stop returns h3 with its 40 samples, 80 bytes.
    QCOMPARE(in->Stop(), MMSYSERR::NoError); // the partly filled buffer comes back
    QTRY_COMPARE(notices.size(), 4);
    QCOMPARE(notices[3].second, &h3);
    QCOMPARE(h3.dwBytesRecorded, 80u);
    QCOMPARE(in->Close(), MMSYSERR::NoError);
    QTRY_COMPARE(notices.size(), 5);
    // The notices end with Close.
    QCOMPARE(notices[4].first, WaveInMsg::Close);
}

void TestSoundServices::virtualInputFromWav()
{
    // A 16 kHz stereo file captured at 8 kHz mono: a 500 Hz tone stays 500 Hz.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("speech.wav"));
    {
        TRiffFile w;
        QCOMPARE(w.Open(path, TRiffFile::Mode::Create), MMSYSERR::NoError);
        tRiffChunk riff, fmt, data;
        riff.fccType = TRiffFile::FourCC("WAVE");
        w.CreateChunk(riff, TRiffFile::Create::Riff);
        fmt.ckid = TRiffFile::FourCC("fmt");
        w.CreateChunk(fmt, TRiffFile::Create::Chunk);
        // Only the first 16 bytes of the format, without cbSize.
        const QByteArray f = WriteFormat(PcmFormat(16000, 2, 16)).left(16);
        w.Write(f.constData(), 16);
        w.Ascend(fmt);
        data.ckid = TRiffFile::FourCC("data");
        w.CreateChunk(data, TRiffFile::Create::Chunk);
        // 16000 samples at 16000 Hz: one second of 500 Hz.
        const auto mono = Sine(500, 16000, 16000);
        std::vector<std::int16_t> st;
        // Both channels carry the same sample.
        for (auto s : mono) {
            st.push_back(s);
            st.push_back(s);
        }
        w.Write(st.data(), qint64(st.size() * 2));
        w.Ascend(data);
        w.Ascend(riff);
    }
    auto clock = std::make_shared<ManualAudioClock>();
    VirtualSoundConfig cfg;
    cfg.clock = clock;
    cfg.inputWav = path;
    VirtualSoundSystem sound(cfg);
    int filled = 0;
    std::unique_ptr<IWaveIn> in;
    QCOMPARE(sound.WaveInOpen(in, 0, PcmFormat(8000), [&](WaveInMsg m, tWaveHdr*) { filled += m == WaveInMsg::Data; }),
             MMSYSERR::NoError);
    // 16000 samples are two seconds at 8000 Hz; one buffer, so a single Data notice marks it full.
    QByteArray buf(16000 * 2, '\0'); // two seconds: the second holds the silence after the file
    tWaveHdr h{buf.data(), std::uint32_t(buf.size())};
    in->PrepareHeader(h);
    in->AddBuffer(h);
    in->Start();
    // Two seconds fill the buffer exactly.
    clock->AdvanceMs(2000);
    QTRY_COMPARE(filled, 1);
    const auto* s = reinterpret_cast<const std::int16_t*>(buf.constData());
    // 7000 samples from sample 400 on, which lies in the first second where the file plays.
    const double hz = Frequency(s + 400, 7000, 8000);
    QVERIFY2(std::abs(hz - 500) < 5, qPrintable(QString::number(hz)));
    int loud = 0;
    // From sample 8400, 50 ms past the file's end at sample 8000, the capture must be silent.
    for (int i = 8400; i < 16000; ++i)
        loud = std::max(loud, std::abs(int(s[i])));
    QCOMPARE(loud, 0);
    in->Reset();
    in->Close();
}

QTEST_GUILESS_MAIN(TestSoundServices)
#include "TestSoundServices.moc"
