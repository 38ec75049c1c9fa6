// pellaro-cli message import / info / delete on a temporary work folder.
#include "G711.h"
#include "MessageFile.h"
#include "WaveFormat.h"

#include "CaptureFixtures.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace CaptureFixture;

namespace {

// Path of the command-line binary in the build's binary folder; initTestCase fails the whole test
// case when it is missing, so the slots below never run against a stale or absent build.
QString Cli()
{
    return BinDir() + QStringLiteral("/pellaro-cli");
}

RunResult RunCli(const TempWorkFolder& wf, const QStringList& args)
{
    // The work folder goes first, so every command acts on the temporary folder and never on a
    // real one; args follow, so a row can still add options after the subcommand.
    return Run(Cli(), QStringList{QStringLiteral("--workfolder"), wf.path()} + args);
}

// An 8000 Hz 16-bit mono WAV holding exactly these samples (channels copies of each).
QString WriteWav(const QString& path, const std::vector<std::int16_t>& samples, int channels = 1, int rate = 8000)
{
    // Interleaves the frames: with channels 2 each sample is appended twice, so left and right
    // hold identical values and a mix to mono must equal the mono source.
    QByteArray raw;
    for (std::int16_t s : samples)
        for (int c = 0; c < channels; ++c)
            raw.append(Bytes(&s, 1));
    // Raw signed 16-bit samples are piped to sox on standard input ("-"); -D turns dithering off,
    // so the WAV holds exactly these values and the encodings compared later stay bit-exact.
    const RunResult r =
        Run(QStringLiteral("sox"),
            {QStringLiteral("-D"), QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"),
             QString::number(rate), QStringLiteral("-e"), QStringLiteral("signed-integer"), QStringLiteral("-b"),
             QStringLiteral("16"), QStringLiteral("-c"), QString::number(channels), QStringLiteral("-"), path},
            raw);
    // Empty on success, otherwise sox's error text, so callers can both test isEmpty() and print
    // the reason.
    return r.exitCode == 0 ? QString() : QString::fromLocal8Bit(r.err);
}

// Normalised cross-correlation of a against b shifted by lag, taken only over indices where both
// exist: with lag 2, a[i] pairs with b[i + 2]. Proportional signals give 1, unrelated ones give
// about 0.
double Correlation(const std::vector<double>& a, const std::vector<double>& b, int lag)
{
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Signed 64-bit arithmetic lets a negative lag give j < 0 instead of wrapping round as an
        // unsigned index would.
        const std::int64_t j = static_cast<std::int64_t>(i) + lag;
        if (j < 0 || j >= static_cast<std::int64_t>(b.size()))
            continue;
        ab += a[i] * b[static_cast<std::size_t>(j)];
        aa += a[i] * a[i];
        bb += b[static_cast<std::size_t>(j)] * b[static_cast<std::size_t>(j)];
    }
    // Zero energy on either side of the overlap (silence, or no overlap at all) returns 0 rather
    // than dividing by zero.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// A PCM wave file whose header declares `declared` frames while `present` follow it
// (a tone; 8-bit samples are unsigned).
QByteArray PcmWave(int rate, int bits, std::uint32_t declared, std::uint32_t present)
{
    // Bytes per frame of the mono data: 1 for 8 bits, 2 for 16.
    const std::uint32_t align = static_cast<std::uint32_t>(bits / 8);
    QByteArray data;
    // Only `present` frames of a sine with a step of 0.2 rad are generated, whatever the header
    // declares.
    for (std::uint32_t i = 0; i < present; ++i) {
        const double v = std::sin(static_cast<double>(i) * 0.2);
        if (bits == 8) {
            // 8-bit PCM is unsigned around 128; an amplitude of 100 keeps the values within
            // 28..228.
            data.append(static_cast<char>(128 + static_cast<int>(v * 100)));
        } else {
            const auto s = static_cast<std::int16_t>(v * 12000);
            data.append(Bytes(&s, 1));
        }
    }
    QByteArray w;
    auto u32 = [&w](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&w](std::uint32_t v) {
        w.append(static_cast<char>(v & 0xFF));
        w.append(static_cast<char>((v >> 8) & 0xFF));
    };
    w.append("RIFF");
    // The RIFF and data sizes come from `declared`, not from the bytes appended, so a header can
    // claim more than follows. With PcmWave(8000, 16, 62400, 31200) the data chunk claims 124800
    // bytes (7.8 s), but only 62400 bytes (3.9 s) follow.
    u32(36 + declared * align);
    w.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(static_cast<std::uint32_t>(rate));
    // Byte rate is rate times block align; for mono that is rate * bytes per sample.
    u32(static_cast<std::uint32_t>(rate) * align);
    u16(align);
    u16(static_cast<std::uint32_t>(bits));
    w.append("data");
    u32(declared * align);
    return w + data;
}

} // namespace

// Each slot runs the binary as a separate process on a fresh TempWorkFolder and then checks the
// exit code, the output and the exact files left in the folder.
class TestMessageCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void importPlacesByLength_data();
    void importPlacesByLength();
    void importReadsCommonFormats_data();
    void importReadsCommonFormats();
    void stereoIsMixedToMono();
    void lawFromReportOrOption_data();
    void lawFromReportOrOption();
    void failuresChangeNothing_data();
    void failuresChangeNothing();
    void writeFailureChangesNothing();
    void damagedOrUnreasonableSources_data();
    void damagedOrUnreasonableSources();
    void infoAndDelete();
    void placeMessageFile();

private:
    // Holds every generated source file; shared by all slots, which is why rows reuse names such
    // as source.wav and overwrite them.
    QTemporaryDir m_dir;
    QString m_speechWav;
    // Read once in initTestCase; slots slice their sources from it so all rows hit the same
    // speech.
    std::vector<std::int16_t> m_speech; // over 30 s
};

void TestMessageCli::initTestCase()
{
    QVERIFY2(QFile::exists(Cli()), qPrintable(Cli() + QStringLiteral(" is not built")));
    QVERIFY(m_dir.isValid());
    m_speechWav = m_dir.filePath(QStringLiteral("speech.wav"));
    // The speech is synthesised once for the run; its samples are loaded into m_speech right
    // after.
    const QString error = MakeSpeechWav(
        m_speechWav, QStringLiteral("You have reached the recorder. Your call will be recorded after the tone."), 9);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_speech = ReadSamples(m_speechWav);
    // 118 blocks of 2048 samples are needed, because the longest importPlacesByLength row slices
    // exactly that many.
    QVERIFY(m_speech.size() > 118 * 2048);
}

// The placement rule by length: a message under 30 s is named MESS340.6, one of 30 s or more
// MESS340.WAV, and the file under the other name must go. At 8000 Hz a 2048-sample block is 256
// ms; 117 blocks are 29.95 s, shown as 29, and 118 blocks are 30.21 s, shown as 30.
void TestMessageCli::importPlacesByLength_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("seconds");
    QTest::newRow("117 blocks: 29 s, short name") << 117 * 2048 << "MESS340.6"
                                                  << "MESS340.WAV" << 29;
    QTest::newRow("116.5 blocks completed: 29 s") << 116 * 2048 + 1024 << "MESS340.6"
                                                  << "MESS340.WAV" << 29;
    QTest::newRow("118 blocks: 30 s, long name") << 118 * 2048 << "MESS340.WAV"
                                                 << "MESS340.6" << 30;
}

void TestMessageCli::importPlacesByLength()
{
    QFETCH(int, samples);
    QFETCH(QString, name);
    QFETCH(QString, other);
    QFETCH(int, seconds);
    TempWorkFolder wf;
    // A file under the other name is present before the import; FilesIn afterwards proves that it
    // was removed and only one message remains.
    QVERIFY(WriteTestFile(wf.current() + other, "the previous message"));
    const std::vector<std::int16_t> pcm(m_speech.begin(), m_speech.begin() + samples);
    const QString source = m_dir.filePath(QStringLiteral("exact.wav"));
    const QString error = WriteWav(source, pcm);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const RunResult r = RunCli(wf, {QStringLiteral("message"), QStringLiteral("import"), source});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(QString::fromLocal8Bit(r.out).trimmed(),
             QStringLiteral("%1: a-law, %2 s (8000 Hz, 1 channel(s) read)").arg(name).arg(seconds));
    QCOMPARE(FilesIn(wf.current()), QStringList{name});
    const QByteArray message = ReadTestFile(wf.current() + name);
    // The recording in the work folder root and the placed message must be byte-identical.
    QCOMPARE(ReadTestFile(wf.path() + QStringLiteral("announce.wav")), message);
    // Rounds up to whole blocks: 116 * 2048 + 1024 = 238592 gives (238592 + 2047) / 2048 = 117
    // blocks.
    const int blocks = (samples + 2047) / 2048;
    // 58 header bytes, then one byte per sample, so the declared data length is blocks * 2048.
    QCOMPARE(message.left(58), MessageHead(WaveTag::ALaw, static_cast<std::uint32_t>(blocks * 2048)));
    // No resampling at 8000 Hz: exactly the reference encoding, the last block completed with silence.
    std::vector<std::int16_t> padded(pcm);
    // Zero samples complete the last block, matching what the importer appends, before the
    // reference encoder runs.
    padded.resize(static_cast<std::size_t>(blocks) * 2048, 0);
    QVERIFY(message.mid(58) == ReferenceEncode(Bytes(padded.data(), padded.size()), QStringLiteral("a-law")));
}

void TestMessageCli::importReadsCommonFormats_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("soxOptions");
    // Rows cover resampling (22050, 44100, 16000 Hz), a stereo mix, compressed containers, and a
    // 24-bit depth at the target rate.
    QTest::newRow("WAV 22050 Hz mono") << "wav" << QStringList{"-r", "22050"};
    QTest::newRow("FLAC 44100 Hz stereo") << "flac" << QStringList{"-r", "44100", "-c", "2"};
    QTest::newRow("Ogg Vorbis 16000 Hz") << "ogg" << QStringList{"-r", "16000"};
    QTest::newRow("WAV 8000 Hz 24-bit") << "wav" << QStringList{"-b", "24"};
}

void TestMessageCli::importReadsCommonFormats()
{
    QFETCH(QString, suffix);
    QFETCH(QStringList, soxOptions);
    // Five seconds of the speech, in the format of the row.
    const std::vector<std::int16_t> pcm(m_speech.begin(), m_speech.begin() + 40000);
    const QString plain = m_dir.filePath(QStringLiteral("five.wav"));
    QVERIFY(WriteWav(plain, pcm).isEmpty());
    const QString source = m_dir.filePath(QStringLiteral("source.") + suffix);
    // sox picks the output format from the suffix; the row's options set rate, channels or bit
    // depth.
    const RunResult conv =
        Run(QStringLiteral("sox"), QStringList{QStringLiteral("-D"), plain} + soxOptions + QStringList{source});
    QVERIFY2(conv.exitCode == 0, conv.err.constData());

    TempWorkFolder wf;
    const RunResult r = RunCli(wf, {QStringLiteral("message"), QStringLiteral("import"), source});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QByteArray message = ReadTestFile(wf.current() + QStringLiteral("MESS340.6"));
    QVERIFY(message.size() > 58);
    const std::uint32_t n = static_cast<std::uint32_t>(message.size() - 58);
    QCOMPARE(message.left(58), MessageHead(WaveTag::ALaw, n));
    // 40000 / 2048 = 19.53, rounded up to 20 blocks = 40960 bytes of a-law data.
    QCOMPARE(n, 20u * 2048u); // 40000 samples in whole blocks
    // The sound is the speech: decoded, it follows the original closely.
    std::vector<double> got(n), want(pcm.begin(), pcm.end());
    for (std::uint32_t i = 0; i < n; ++i)
        got[i] = G711::ALawToLinear(static_cast<std::uint8_t>(message.at(static_cast<int>(58 + i))));
    double best = 0;
    // Lags of up to ±16 samples allow for a small delay that resampling filters can add; the best
    // match is kept.
    for (int lag = -16; lag <= 16; ++lag)
        best = std::max(best, Correlation(want, got, lag));
    // A correlation of 0.95 allows for resampling and a-law quantisation, yet fails on wrong,
    // garbled or misaligned audio.
    QVERIFY2(best > 0.95, qPrintable(QString::number(best)));
}

void TestMessageCli::stereoIsMixedToMono()
{
    // 16384 samples are exactly 8 blocks, so neither import pads.
    const std::vector<std::int16_t> pcm(m_speech.begin(), m_speech.begin() + 16384);
    const QString mono = m_dir.filePath(QStringLiteral("mono.wav"));
    const QString stereo = m_dir.filePath(QStringLiteral("stereo.wav"));
    QVERIFY(WriteWav(mono, pcm, 1).isEmpty());
    QVERIFY(WriteWav(stereo, pcm, 2).isEmpty());
    TempWorkFolder a, b;
    QCOMPARE(RunCli(a, {QStringLiteral("message"), QStringLiteral("import"), mono}).exitCode, 0);
    QCOMPARE(RunCli(b, {QStringLiteral("message"), QStringLiteral("import"), stereo}).exitCode, 0);
    const QByteArray fromMono = ReadTestFile(a.current() + QStringLiteral("MESS340.6"));
    // One byte per frame, not per stereo sample pair: 58 + 16384.
    QCOMPARE(fromMono.size(), 58 + 16384);
    // Identical bytes show that two equal channels mix to exactly the mono signal.
    QCOMPARE(ReadTestFile(b.current() + QStringLiteral("MESS340.6")), fromMono);
}

void TestMessageCli::lawFromReportOrOption_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("tag");
    // Tag 6 is a-law and 7 is mu-law, as the row names state. The report file's text picks the
    // law, and an explicit --law option overrides the report.
    QTest::newRow("no report: a-law") << QByteArray() << QStringList() << 6;
    QTest::newRow("report selects mu-law") << QByteArray("Sonvault IST1 V4.2\r\n") << QStringList() << 7;
    QTest::newRow("report selects a-law") << QByteArray("Sonvault ISE1 V4.2\r\n") << QStringList() << 6;
    QTest::newRow("option beats the report") << QByteArray("Sonvault IST1\r\n") << QStringList{"--law", "alaw"} << 6;
    QTest::newRow("option mu-law") << QByteArray() << QStringList{"--law", "mulaw"} << 7;
}

void TestMessageCli::lawFromReportOrOption()
{
    QFETCH(QByteArray, report);
    QFETCH(QStringList, options);
    QFETCH(int, tag);
    TempWorkFolder wf;
    // The no-report rows leave osreply.txt absent, so the default law is tested.
    if (!report.isEmpty())
        QVERIFY(WriteTestFile(wf.current() + QStringLiteral("osreply.txt"), report));
    // 4096 samples are exactly 2 blocks, so the unpadded pcm can go straight to the reference
    // encoder.
    const std::vector<std::int16_t> pcm(m_speech.begin(), m_speech.begin() + 4096);
    const QString source = m_dir.filePath(QStringLiteral("law.wav"));
    QVERIFY(WriteWav(source, pcm).isEmpty());
    const RunResult r = RunCli(wf, QStringList{QStringLiteral("message"), QStringLiteral("import"), source} + options);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QByteArray message = ReadTestFile(wf.current() + QStringLiteral("MESS340.6"));
    QCOMPARE(message.left(58), MessageHead(static_cast<std::uint16_t>(tag), 4096));
    QVERIFY(message.mid(58) == ReferenceEncode(Bytes(pcm.data(), pcm.size()),
                                               tag == 7 ? QStringLiteral("u-law") : QStringLiteral("a-law")));
}

void TestMessageCli::failuresChangeNothing_data()
{
    // Exit 1 for failures while running, 2 for usage errors. For "unknown law" the file is named
    // but never created, yet the bad option still yields the usage error, with exit 2.
    QTest::addColumn<QString>("file"); // written into the temporary folder first unless "missing"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QByteArray emptyWav =
        MessageHead(WaveTag::Pcm, 0).replace(20, 16, QByteArray::fromHex("01000100401f0000803e000002001000"));
    QTest::newRow("missing file") << "missing" << QByteArray() << QStringList() << 1 << "Cannot read the audio file";
    QTest::newRow("not audio") << "notes.txt" << QByteArray("just some text\n") << QStringList() << 1
                               << "Cannot read the audio file";
    QTest::newRow("no sound") << "empty.wav" << emptyWav << QStringList() << 1 << "holds no sound";
    QTest::newRow("unknown law") << "missing" << QByteArray() << QStringList{"--law", "g722"} << 2
                                 << "pellaro-cli message import: unknown law g722 (use alaw or mulaw)\n"
                                    "Try 'pellaro-cli message import --help'.";
    // An empty file column adds no path argument at all.
    QTest::newRow("no file named") << "" << QByteArray() << QStringList() << 2
                                   << "pellaro-cli message import: usage: pellaro-cli message import FILE";
}

void TestMessageCli::failuresChangeNothing()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    TempWorkFolder wf;
    // Sentinels in both places a successful import would touch; any write, partial file or removal
    // shows up in the checks at the end.
    QVERIFY(WriteTestFile(wf.path() + QStringLiteral("announce.wav"), "the last recording"));
    QVERIFY(WriteTestFile(wf.current() + QStringLiteral("MESS340.WAV"), "the long message"));
    QStringList args{QStringLiteral("message"), QStringLiteral("import")};
    if (!file.isEmpty()) {
        const QString path = m_dir.filePath(file);
        // "missing" still passes a path, but no file is created there.
        if (file != QLatin1String("missing"))
            QVERIFY(WriteTestFile(path, content));
        args << path;
    }
    const RunResult r = RunCli(wf, args + extra);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(QString::fromLocal8Bit(r.err).contains(message), r.err.constData());
    // Only announce.wav may remain in the root, so no temporary or partial file is left behind
    // either.
    QCOMPARE(FilesIn(wf.path()), (QStringList{"announce.wav"}));
    QCOMPARE(ReadTestFile(wf.path() + QStringLiteral("announce.wav")), QByteArray("the last recording"));
    QCOMPARE(FilesIn(wf.current()), QStringList{"MESS340.WAV"});
    QCOMPARE(ReadTestFile(wf.current() + QStringLiteral("MESS340.WAV")), QByteArray("the long message"));
}

void TestMessageCli::writeFailureChangesNothing()
{
    // The disk fills while the message is written: the limit on file size is inherited by the
    // command, whose writes then fail with EFBIG (SIGXFSZ ignored, which is inherited too).
    // Cases: the first block already fails, and a failure after some blocks went through.
    const QString source = m_dir.filePath(QStringLiteral("long.wav"));
    // 20 s at 8000 Hz = 160000 samples, far beyond either size limit.
    std::vector<std::int16_t> tone(8000 * 20);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(8000.0 * std::sin(static_cast<double>(i) * 0.3));
    QCOMPARE(WriteWav(source, tone), QString());
    // 1000 bytes cannot hold even one 2048-byte block; 20000 bytes leave room for some blocks
    // before the write fails.
    for (const rlim_t limit : {rlim_t(1000), rlim_t(20000)}) {
        TempWorkFolder wf;
        QVERIFY(WriteTestFile(wf.path() + QStringLiteral("announce.wav"), "the last recording"));
        QVERIFY(WriteTestFile(wf.current() + QStringLiteral("MESS340.WAV"), "the long message"));
        // Set in this process so the child inherits it; lifted right after the run so the test's
        // own file checks are not limited.
        FileSizeLimit cap(limit);
        QVERIFY(cap.IsSet());
        const RunResult r = RunCli(wf, {QStringLiteral("message"), QStringLiteral("import"), source});
        cap.Lift();
        QCOMPARE(r.exitCode, 1);
        // The message is written to announce.wav.part first, so the error names that file; the
        // checks below show the part file is gone and the old recording is intact.
        QVERIFY2(r.err.contains("Cannot write ") && r.err.contains("announce.wav.part: File too large"),
                 r.err.constData());
        QCOMPARE(FilesIn(wf.path()), (QStringList{"announce.wav"}));
        QCOMPARE(ReadTestFile(wf.path() + QStringLiteral("announce.wav")), QByteArray("the last recording"));
        QCOMPARE(FilesIn(wf.current()), QStringList{"MESS340.WAV"});
        QCOMPARE(ReadTestFile(wf.current() + QStringLiteral("MESS340.WAV")), QByteArray("the long message"));
    }
}

void TestMessageCli::damagedOrUnreasonableSources_data()
{
    QTest::addColumn<QString>("suffix");
    // Rows with empty content are made with sox at run time and then cut; see
    // damagedOrUnreasonableSources.
    QTest::addColumn<QByteArray>("content"); // empty: sox makes 7.8 s, then cut to half
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("stderrHas"); // with "%1": the source's path
    QTest::addColumn<int>("seconds");       // -1: refused, nothing changed; -2: imported, any length
    // The header claims 62400 frames (7.8 s at 8000 Hz) while 31200 follow (3.9 s).
    const QByteArray half = PcmWave(8000, 16, 62400, 31200);
    const QString cut = QStringLiteral("%1 is damaged: it holds 3.9 of 7.8 seconds. Nothing was changed.\n"
                                       "Use --accept-truncated to import the 3.9 seconds it holds.");
    QTest::newRow("WAV cut to half") << "wav" << half << QStringList() << cut << -1;
    QTest::newRow("WAV cut to half, accepted")
        << "wav" << half << QStringList{"--accept-truncated"}
        << "%1 is damaged: it holds 3.9 of 7.8 seconds; imported what it holds." << 4; // 16 blocks of 256 ms
    // The same "3.9 of 7.8 seconds" text for a cut AIFF shows truncation is found from the
    // container's declared length, not from WAV alone.
    QTest::newRow("AIFF cut to half") << "aiff" << QByteArray() << QStringList() << cut << -1;
    QTest::newRow("FLAC cut off") << "flac" << QByteArray() << QStringList() << "is damaged: it holds" << -1;
    QTest::newRow("FLAC cut off, accepted")
        << "flac" << QByteArray() << QStringList{"--accept-truncated"} << "imported what it holds." << -2;
    // --force covers the rate and length limits only; a truncated source still needs
    // --accept-truncated.
    QTest::newRow("--force does not accept a cut") << "wav" << half << QStringList{"--force"} << cut << -1;
    const QString force = QStringLiteral("Use --force to import it all the same.");
    QTest::newRow("1 Hz") << "wav" << PcmWave(1, 16, 4000, 4000) << QStringList()
                          << "%1 has a sample rate of 1 Hz; a message is made from sources of 1000 Hz or more. "
                             "Nothing was changed.\n" +
                                 force
                          << -1;
    // 999 frames at 999 Hz is 1 s, one hertz under the 1000 Hz floor.
    QTest::newRow("999 Hz") << "wav" << PcmWave(999, 8, 999, 999) << QStringList() << "sample rate of 999 Hz" << -1;
    // Exactly 1000 Hz is accepted: 3000 frames are 3 s, i.e. 24000 samples at 8000 Hz, padded to
    // 12 blocks = 3.07 s, shown as 3.
    QTest::newRow("1000 Hz") << "wav" << PcmWave(1000, 8, 3000, 3000) << QStringList() << QString() << 3;
    // 20 frames at 1 Hz are 20 s: 160000 samples, padded to 79 blocks = 20.2 s, shown as 20.
    QTest::newRow("1 Hz, forced") << "wav" << PcmWave(1, 16, 20, 20) << QStringList{"--force"} << QString() << 20;
    // 600500 frames at 1000 Hz are 600.5 s, just over the 10-minute limit.
    QTest::newRow("over 10 minutes") << "wav" << PcmWave(1000, 8, 600500, 600500) << QStringList()
                                     << "%1 would make a message of 600.5 seconds, longer than 10 minutes. "
                                        "Nothing was changed.\n" +
                                            force
                                     << -1;
    // Exactly 600 s is not refused.
    QTest::newRow("10 minutes") << "wav" << PcmWave(1000, 8, 600000, 600000) << QStringList() << QString() << 600;
    QTest::newRow("over 10 minutes, forced")
        << "wav" << PcmWave(1000, 8, 601000, 601000) << QStringList{"--force"} << QString() << 601;
}

void TestMessageCli::damagedOrUnreasonableSources()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, options);
    QFETCH(QString, stderrHas);
    QFETCH(int, seconds);
    const QString source = m_dir.filePath(QStringLiteral("source.") + suffix);
    // A source made by sox and cut stands for files that carry a real encoder's header.
    if (content.isEmpty()) {
        // A file as a common tool writes it, cut off half-way as a failed copy leaves it.
        QFile::remove(source);
        const RunResult made =
            Run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"),
                                        QStringLiteral("-b"), QStringLiteral("16"), source, QStringLiteral("synth"),
                                        QStringLiteral("7.8"), QStringLiteral("sine"), QStringLiteral("440")});
        QVERIFY2(made.exitCode == 0, made.err.constData());
        content = ReadTestFile(source);
        // Keeps half the file plus 32 bytes.
        content.truncate(content.size() / 2 + 32);
    }
    QVERIFY(WriteTestFile(source, content));
    TempWorkFolder wf;
    QVERIFY(WriteTestFile(wf.path() + QStringLiteral("announce.wav"), "the last recording"));
    QVERIFY(WriteTestFile(wf.current() + QStringLiteral("MESS340.WAV"), "the long message"));
    const RunResult r = RunCli(wf, QStringList{QStringLiteral("message"), QStringLiteral("import"), source} + options);
    const QString err = QString::fromLocal8Bit(r.err);
    // Rows whose text holds %1 expect the source's path in that place; an empty expectation
    // matches any stderr.
    QVERIFY2(err.contains(stderrHas.contains(QLatin1String("%1")) ? stderrHas.arg(source) : stderrHas), r.err);
    // Refused: exit 1, nothing on stdout, and both sentinels unchanged, so no partial message
    // exists.
    if (seconds == -1) {
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(FilesIn(wf.path()), (QStringList{"announce.wav"}));
        QCOMPARE(ReadTestFile(wf.path() + QStringLiteral("announce.wav")), QByteArray("the last recording"));
        QCOMPARE(FilesIn(wf.current()), QStringList{"MESS340.WAV"});
        QCOMPARE(ReadTestFile(wf.current() + QStringLiteral("MESS340.WAV")), QByteArray("the long message"));
        return;
    }
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Accepted rows with no expected text must not warn at all.
    if (stderrHas.isEmpty())
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    if (seconds == -2) {
        QCOMPARE(FilesIn(wf.current()), QStringList{"MESS340.6"});
        return;
    }
    // The name follows the same 30-second rule as importPlacesByLength.
    const QString name = seconds >= 30 ? QStringLiteral("MESS340.WAV") : QStringLiteral("MESS340.6");
    // startsWith, since the rest of the line (rate and channels read) differs by row.
    QVERIFY2(QString::fromLocal8Bit(r.out).startsWith(QStringLiteral("%1: a-law, %2 s").arg(name).arg(seconds)),
             r.out.constData());
}

void TestMessageCli::infoAndDelete()
{
    TempWorkFolder wf;
    const QStringList info{QStringLiteral("message"), QStringLiteral("info")};
    const QStringList del{QStringLiteral("message"), QStringLiteral("delete")};
    // An empty work folder: info reports that there is no message and exits 1.
    RunResult r = RunCli(wf, info);
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("There is no notification message"));

    // 5 blocks = 10240 samples = 1.28 s at 8000 Hz, so no padding changes the length.
    const std::vector<std::int16_t> pcm(m_speech.begin(), m_speech.begin() + 5 * 2048);
    const QString source = m_dir.filePath(QStringLiteral("info.wav"));
    QVERIFY(WriteWav(source, pcm).isEmpty());
    QCOMPARE(RunCli(wf, {QStringLiteral("message"), QStringLiteral("import"), source, QStringLiteral("--law"),
                         QStringLiteral("mulaw")})
                 .exitCode,
             0);
    r = RunCli(wf, info);
    QCOMPARE(r.exitCode, 0);
    // The stored form is 8-bit mu-law, while the player gets 16-bit PCM; info reports both.
    QCOMPARE(QString::fromLocal8Bit(r.out),
             QStringLiteral("File:     MESS340.6\nLaw:      mu-law\nFormat:   8000 Hz, 1 channel(s), 8 bits\n"
                            "Plays as: PCM 8000 Hz, 1 channel(s), 16 bits\nLength:   1.28 s\n"));
    r = RunCli(wf, info + QStringList{QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(o[QStringLiteral("file")].toString(), QStringLiteral("MESS340.6"));
    QCOMPARE(o[QStringLiteral("law")].toString(), QStringLiteral("mu-law"));
    QCOMPARE(o[QStringLiteral("seconds")].toDouble(), 1.28);
    // formatTag 7 is the mu-law tag also used in lawFromReportOrOption.
    QCOMPARE(o[QStringLiteral("format")].toObject()[QStringLiteral("formatTag")].toInt(), 7);
    QCOMPARE(o[QStringLiteral("playsAs")].toObject()[QStringLiteral("bitsPerSample")].toInt(), 16);

    // Declined (--no) or not confirmed (neither option): the message stays, exit 1.
    for (const QStringList& answer : {QStringList{QStringLiteral("--no")}, QStringList{}}) {
        // --yes and --no are global options, placed here before the command words.
        r = Run(Cli(), QStringList{QStringLiteral("--workfolder"), wf.path()} + answer +
                           QStringList{QStringLiteral("message"), QStringLiteral("delete")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains("Delete the audio message?"));
        QVERIFY2(r.err.contains("Nothing was deleted; pass --yes to delete the message."), r.err.constData());
        QVERIFY(r.out.isEmpty());
        QCOMPARE(FilesIn(wf.current()), QStringList{"MESS340.6"});
    }
    r = Run(Cli(), {QStringLiteral("--workfolder"), wf.path(), QStringLiteral("--yes"), QStringLiteral("message"),
                    QStringLiteral("delete")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(FilesIn(wf.current()).isEmpty());
    QVERIFY(QFile::exists(wf.path() + QStringLiteral("announce.wav"))); // the recording stays
    // A second delete finds no message and exits 1.
    QCOMPARE(RunCli(wf, del).exitCode, 1);
}

void TestMessageCli::placeMessageFile()
{
    TempWorkFolder wf;
    const QString recording = wf.path() + QStringLiteral("announce.wav");
    QVERIFY(WriteTestFile(recording, "new recording"));
    QVERIFY(WriteTestFile(wf.current() + QStringLiteral("MESS340.WAV"), "old long"));
    // Owner read and write only. Qt also reports the User flags for a file the current user owns,
    // so both sets appear.
    const auto privateMode =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    // 29 s gives the short name; the existing long-named message is removed, which otherRemoved
    // reports.
    MessagePlacement p = PlaceMessageFile(recording, wf.current(), 29);
    QVERIFY(p.copied && p.otherRemoved);
    QCOMPARE(p.name, QStringLiteral("MESS340.6"));
    QCOMPARE(FilesIn(wf.current()), QStringList{"MESS340.6"});
    QCOMPARE(ReadTestFile(wf.current() + p.name), QByteArray("new recording"));
    QCOMPARE(QFile::permissions(wf.current() + p.name), privateMode);
    // Replacing a file readable by others: the new one is private all the same.
    QVERIFY(WriteTestFile(wf.current() + QStringLiteral("MESS340.WAV"), "old long"));
    QVERIFY(QFile::setPermissions(wf.current() + QStringLiteral("MESS340.WAV"),
                                  privateMode | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // 30 s gives the long name, and the MESS340.6 placed above goes.
    p = PlaceMessageFile(recording, wf.current(), 30);
    QCOMPARE(p.name, QStringLiteral("MESS340.WAV"));
    QCOMPARE(FilesIn(wf.current()), QStringList{"MESS340.WAV"});
    // The new file is private although the file it replaced could be read by group and others, so
    // permissions are not carried over.
    QCOMPARE(QFile::permissions(wf.current() + p.name), privateMode);

    // A recording that cannot be read: nothing is replaced or removed.
    p = PlaceMessageFile(wf.path() + QStringLiteral("missing.wav"), wf.current(), 3);
    QVERIFY(!p.copied);
    QVERIFY(!p.errorText.isEmpty());
    QCOMPARE(FilesIn(wf.current()), QStringList{"MESS340.WAV"});
    // A folder that cannot be written: the same.
    p = PlaceMessageFile(recording, wf.path() + QStringLiteral("no/such/"), 3);
    QVERIFY(!p.copied);
    QVERIFY(!p.errorText.isEmpty());
}

QTEST_GUILESS_MAIN(TestMessageCli)
#include "TestMessageCli.moc"
