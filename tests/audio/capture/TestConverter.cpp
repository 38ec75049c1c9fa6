// TConverter: block sizes, the message-file layout byte for byte, G.711 against the reference coder,
// the length rule, the note and output events, CutWaveFile and the set-up failures.
#include "Converter.h"

#include "CaptureFixtures.h"
#include "ScriptedMessageService.h"
#include "TestFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace CaptureFixture;

namespace {

tWaveFormatOut Target(std::uint16_t tag)
{
    // A mono G.711 output format for the given tag.
    return FormatOut(G711Format(tag));
}

// Writes `blocks` blocks of 2048 samples (a repeated ramp) through a converter.
std::int32_t WriteBlocks(TConverter& conv, const QString& path, std::uint16_t tag, int blocks)
{
    // Returns -1 when set-up fails and -2 when a block is refused, so callers can tell both apart
    // from a length in seconds, which is never negative.
    if (!conv.InitRecord(Target(tag), 4096, path))
        return -1;
    std::vector<std::int16_t> chunk(2048);
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < 2048; ++i)
            chunk[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i * 37 + b * 11) % 20000 - 10000);
        if (!conv.Convert2Wave(chunk.data()))
            return -2;
    }
    // Close returns the length in seconds by the length rule.
    return conv.Close();
}

} // namespace

class TestConverter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void inBufferSize_data();
    void inBufferSize();
    void messageLayoutMatchesSox_data();
    void messageLayoutMatchesSox();
    void lengthRule_data();
    void lengthRule();
    void noteAndOutputEvents();
    void setUpFailures();
    void writeFailures_data();
    void writeFailures();
    void isPossible_data();
    void isPossible();
    void cutWaveFile_data();
    void cutWaveFile();
    void cutWaveFileRefusals();
    void initPlayShowsSizes();

private:
    QTemporaryDir m_dir;
    // The samples of the speech made by initTestCase, the input of messageLayoutMatchesSox.
    std::vector<std::int16_t> m_speech;
};

void TestConverter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString wav = m_dir.filePath(QStringLiteral("speech.wav"));
    const QString error = MakeSpeechWav(wav, QStringLiteral("Your call is being recorded. Thank you for waiting."));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_speech = ReadSamples(wav);
    QVERIFY(m_speech.size() > 8000);
}

void TestConverter::inBufferSize_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("mu-law 8000, 4096") << 7 << 8000 << 4096 << 4096 << 0 << QString();
    QTest::newRow("a-law 8000, 4096") << 6 << 8000 << 4096 << 4096 << 0 << QString();
    // An odd byte count comes back one lower, 1000, a whole number of 16-bit samples.
    QTest::newRow("a-law 8000, odd 1001") << 6 << 8000 << 1001 << 1000 << 0 << QString();
    QTest::newRow("PCM 8000, 4096") << 1 << 8000 << 4096 << 4096 << 0 << QString();
    // An unknown tag gives block size 0 and the NotPossible code without any text.
    QTest::newRow("unknown tag 2") << 2 << 8000 << 4096 << 0 << int(ACMERR::NotPossible) << QString();
    // Rate 0 also gives block size 0, but the code stays 0 and the failure is told only as this
    // text.
    QTest::newRow("rate 0") << 6 << 0 << 4096 << 0 << 0 << QStringLiteral("Error opening stream (22050-8000)");
}

void TestConverter::inBufferSize()
{
    QFETCH(int, tag);
    QFETCH(int, rate);
    QFETCH(int, bytes);
    QFETCH(int, block);
    QFETCH(int, error);
    QFETCH(QString, message);
    ScriptedMessageService messages;
    TConverter conv(nullptr, messages);
    tWAVEFORMATEX f = G711Format(static_cast<std::uint16_t>(tag), static_cast<std::uint32_t>(rate));
    // PCM rows use PcmFormat in place of the G.711 format built above.
    if (tag == WaveTag::Pcm)
        f = PcmFormat(static_cast<std::uint32_t>(rate));
    // Starts at 0, so rows expecting code 0 also prove that the method did not set another value.
    MMRESULT code = 0;
    QCOMPARE(conv.InBufferSize(FormatOut(f), static_cast<std::uint32_t>(bytes), code),
             static_cast<std::uint32_t>(block));
    QCOMPARE(code, static_cast<MMRESULT>(error));
    QCOMPARE(messages.Texts(), message.isEmpty() ? QStringList() : QStringList{message});
}

void TestConverter::messageLayoutMatchesSox_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("encoding");
    QTest::newRow("a-law") << int(WaveTag::ALaw) << QStringLiteral("a-law");
    QTest::newRow("mu-law") << int(WaveTag::MuLaw) << QStringLiteral("u-law");
}

void TestConverter::messageLayoutMatchesSox()
{
    QFETCH(int, tag);
    QFETCH(QString, encoding);
    ScriptedMessageService messages;
    TConverter conv(nullptr, messages);
    const QString path = m_dir.filePath(QStringLiteral("layout.wav"));
    QVERIFY(conv.InitRecord(Target(static_cast<std::uint16_t>(tag)), 4096, path));
    QCOMPARE(conv.BlockSize(), 4096u);
    // Speech in whole blocks, the last one completed with silence.
    const std::size_t blocks = (m_speech.size() + 2047) / 2048;
    std::vector<std::int16_t> pcm(blocks * 2048, 0);
    std::copy(m_speech.begin(), m_speech.end(), pcm.begin());
    for (std::size_t b = 0; b < blocks; ++b)
        QVERIFY(conv.Convert2Wave(pcm.data() + b * 2048));
    const std::int32_t seconds = conv.Close();
    // The length rule: input bytes / 16000.5, truncated; for example 5 blocks = 20480 bytes gives
    // 1.28, so 1.
    QCOMPARE(seconds, static_cast<std::int32_t>(static_cast<double>(blocks * 4096) / 16000.5));

    const QByteArray file = ReadTestFile(path);
    const std::uint32_t n = static_cast<std::uint32_t>(blocks * 2048);
    QCOMPARE(file.size(), static_cast<qsizetype>(58 + n));
    QCOMPARE(file.left(58), MessageHead(static_cast<std::uint16_t>(tag), n));
    const QByteArray reference = ReferenceEncode(Bytes(pcm.data(), pcm.size()), encoding);
    // One G.711 byte per input sample, so the reference is as long as the data chunk.
    QCOMPARE(reference.size(), static_cast<qsizetype>(n));
    QVERIFY2(file.mid(58) == reference, "the audio bytes differ from the reference encoding");
}

void TestConverter::lengthRule_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("seconds");
    QTest::newRow("nothing") << 0 << 0;
    // 4096 / 16000.5 = 0.256 truncates to 0, and 4 × 4096 = 16384 gives 1.024, so 1.
    QTest::newRow("1 block") << 1 << 0;
    QTest::newRow("4 blocks = 1.024 s") << 4 << 1;
    QTest::newRow("117 blocks = 29.95 s") << 117 << 29;
    QTest::newRow("118 blocks = 30.21 s") << 118 << 30;
}

void TestConverter::lengthRule()
{
    QFETCH(int, blocks);
    QFETCH(int, seconds);
    ScriptedMessageService messages;
    TConverter conv(nullptr, messages);
    const QString path = m_dir.filePath(QStringLiteral("length.wav"));
    QCOMPARE(WriteBlocks(conv, path, WaveTag::ALaw, blocks), seconds);
    // Counts input bytes, 4096 per block, while the file receives 2048 per block.
    QCOMPARE(conv.ConsumedTotal(), static_cast<std::uint32_t>(blocks * 4096));
    const QByteArray file = ReadTestFile(path);
    QCOMPARE(file.size(), 58 + blocks * 2048);
    // The data chunk's size sits at offset 54, after "data" at 50; the RIFF size at offset 4 is
    // the file size less the 8 bytes of "RIFF" and the size field itself.
    QCOMPARE(U32(file, 54), static_cast<std::uint32_t>(blocks * 2048));
    QCOMPARE(U32(file, 4), static_cast<std::uint32_t>(file.size() - 8));
    QVERIFY(messages.entries.isEmpty());
}

void TestConverter::noteAndOutputEvents()
{
    ScriptedMessageService messages;
    TConverter conv(nullptr, messages);
    conv.OnGetNote = [](TConverter*, QByteArray& note) { note = "Hi!!"; };
    int outputs = 0;
    conv.OnOutput = [&](TConverter* sender, bool& skip) {
        QCOMPARE(sender, &conv);
        // Calls 0 and 2 write their block and calls 1 and 3 skip it, so two blocks reach the file.
        skip = (outputs++ % 2) == 1; // every second block stays out
    };
    const QString path = m_dir.filePath(QStringLiteral("note.wav"));
    // 4 × 4096 bytes / 16000.5 = 1.02, so skipped blocks still count for the length.
    QCOMPARE(WriteBlocks(conv, path, WaveTag::MuLaw, 4), 1); // all four count for the length
    QCOMPARE(outputs, 4);
    const QByteArray file = ReadTestFile(path);
    // After "fact": LIST(adtl(note "Hi!!\0" + pad)).
    QCOMPARE(file.mid(50, 4), QByteArray("LIST"));
    // 4 for "adtl", 8 for the note chunk's id and size, and 6 for the note text padded to an even
    // length: 18.
    QCOMPARE(U32(file, 54), 4u + 8u + 6u);
    QCOMPARE(file.mid(58, 8), QByteArray("adtlnote"));
    // "Hi!!" and its terminating zero make 5 bytes; one pad byte follows, which the size leaves
    // out.
    QCOMPARE(U32(file, 66), 5u);
    QCOMPARE(file.mid(70, 6), QByteArray("Hi!!\0\0", 6));
    QCOMPARE(file.mid(76, 4), QByteArray("data"));
    QCOMPARE(U32(file, 80), 2u * 2048u);
    // 50 bytes up to the end of "fact", 26 for the LIST chunk (8 + 18) and 8 for the data chunk's
    // head give 84, then the two kept blocks.
    QCOMPARE(file.size(), 84 + 2 * 2048);
}

void TestConverter::setUpFailures()
{
    ScriptedMessageService messages;
    TConverter conv(nullptr, messages);
    // The folders on this path do not exist, so the file cannot be created.
    const QString missing = m_dir.filePath(QStringLiteral("no/such/folder/announce.wav"));
    QVERIFY(!conv.InitRecord(Target(WaveTag::ALaw), 4096, missing));
    QCOMPARE(messages.Texts(), QStringList{QStringLiteral("Error opening/creating WaveFile -> ") + missing});
    QVERIFY(!conv.IsWriting());
    // After the failed set-up, Convert2Wave refuses any block and Close reports 0 s.
    QVERIFY(!conv.Convert2Wave(std::vector<char>(4096).data()));
    QCOMPARE(conv.Close(), 0);

    messages.Clear();
    tWAVEFORMATEX adpcm = G711Format(WaveTag::ALaw);
    adpcm.wFormatTag = 2;
    const QString path = m_dir.filePath(QStringLiteral("adpcm.wav"));
    // A refused format is reported as text, and no file is left behind.
    QVERIFY(!conv.InitRecord(FormatOut(adpcm), 4096, path));
    QCOMPARE(messages.Texts(), QStringList{QStringLiteral("Error opening stream rResult = 512")});
    QVERIFY(!QFile::exists(path));

    messages.Clear();
    // A buffer size of 0 fails at a later step, also without leaving a file.
    QVERIFY(!conv.InitRecord(Target(WaveTag::ALaw), 0, path));
    QCOMPARE(messages.Texts(), QStringList{QStringLiteral("Error Prepare Header rResult = 11")});
    QVERIFY(!QFile::exists(path));
}

void TestConverter::writeFailures_data()
{
    // Blocks of 2048 bytes go to the file through a 16 KiB buffer, so the disk sees them
    // about eight at a time and at the end; the cap makes the first of those writes fail.
    QTest::addColumn<int>("blocks");      // blocks handed in
    QTest::addColumn<bool>("failsEarly"); // a Convert2Wave fails (by the ninth block); else Close
    QTest::newRow("while recording") << 12 << true;
    QTest::newRow("when finishing") << 5 << false;
}

void TestConverter::writeFailures()
{
    QFETCH(int, blocks);
    QFETCH(bool, failsEarly);
    ScriptedMessageService messages;
    TConverter conv(nullptr, messages);
    const QString path = m_dir.filePath(QStringLiteral("capped.wav"));
    QVERIFY(conv.InitRecord(Target(WaveTag::ALaw), 4096, path));
    QVERIFY(!conv.WriteFailed());
    // The head, or most of it, is on disk; the file may not grow any further.
    const qint64 head = QFileInfo(path).size();
    // InitRecord has already put the head, or part of it, on disk; its current size becomes the
    // cap.
    QVERIFY(head > 0 && head <= 58);
    // Capped at the current size, any write that grows the file fails like a full disk.
    FileSizeLimit cap(static_cast<rlim_t>(head));
    QVERIFY(cap.IsSet());
    std::vector<std::int16_t> chunk(2048, 1000);
    int failed = 0;
    for (int b = 1; b <= blocks; ++b) {
        // Only the first refused block is recorded; the loop still hands every block in.
        if (!conv.Convert2Wave(chunk.data()) && failed == 0)
            failed = b;
    }
    QCOMPARE(failed != 0, failsEarly);
    QVERIFY(failed <= 9);
    QCOMPARE(conv.WriteFailed(), failsEarly);
    // Nothing more is taken once a write failed.
    if (failsEarly)
        QVERIFY(!conv.Convert2Wave(chunk.data()));
    // In the "when finishing" row the failure happens here, when Close writes out what is still
    // buffered.
    conv.Close();
    cap.Lift();
    QVERIFY(conv.WriteFailed());
    // The error text names the size limit that made the write fail.
    QVERIFY2(conv.WriteErrorText().contains(QStringLiteral("too large"), Qt::CaseInsensitive),
             qPrintable(conv.WriteErrorText()));
    QVERIFY(!conv.IsWriting());
    QVERIFY(messages.entries.isEmpty()); // the caller tells the user

    // The next file starts clean.
    QCOMPARE(WriteBlocks(conv, path, WaveTag::ALaw, 2), 0);
    QVERIFY(!conv.WriteFailed());
    QCOMPARE(QFileInfo(path).size(), qint64(58 + 2 * 2048));
}

void TestConverter::isPossible_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("possible");
    QTest::newRow("a-law") << 6 << 1 << true;
    QTest::newRow("mu-law") << 7 << 1 << true;
    QTest::newRow("PCM") << 1 << 1 << true;
    QTest::newRow("tag 2") << 2 << 1 << false;
    // A-law in two channels is refused, though mono a-law is accepted.
    QTest::newRow("a-law stereo") << 6 << 2 << false;
}

void TestConverter::isPossible()
{
    QFETCH(int, tag);
    QFETCH(int, channels);
    QFETCH(bool, possible);
    ScriptedMessageService messages;
    TConverter conv(nullptr, messages);
    tWAVEFORMATEX f = tag == 1 ? PcmFormat(8000) : G711Format(static_cast<std::uint16_t>(tag));
    f.nChannels = static_cast<std::uint16_t>(channels);
    // The format is recomputed after the channel change.
    RecomputeFormat(f);
    // Listing the files before and after proves that the question creates none.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    QCOMPARE(conv.IsPossible(FormatOut(f)), possible);
    // Only a question: nothing is opened, written or shown.
    QVERIFY(!conv.IsWriting());
    QCOMPARE(conv.Close(), 0);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
    QVERIFY(messages.entries.isEmpty());
}

void TestConverter::cutWaveFile_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("bytesPerSecond"); // 0: the file's own
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("keptBytes");
    // 20 blocks = 40960 bytes of a-law, 5.12 s; whole units of 256 bytes are kept.
    QTest::newRow("cut 2 s") << 20 << 2 << 0 << 0 << 3 << 24832;
    // Nothing cut: 40960 is 160 whole units, and 5.12 s gives 5.
    QTest::newRow("cut nothing") << 20 << 0 << 0 << 0 << 5 << 40960;
    // 10 s is more than the file's 5.12 s, so no audio is kept.
    QTest::newRow("more than the file holds") << 20 << 10 << 0 << 0 << 0 << 0;
    // With 4000 bytes per second and 1000-byte units: 40960 − 8000 = 32960, rounded down to 32000,
    // and 32000 / 4000 = 8.
    QTest::newRow("sizes from OnByteInfo") << 20 << 2 << 4000 << 1000 << 8 << 32000;
    // 40960 − 8000 = 32960, rounded down to a multiple of 384 gives 85 × 384 = 32640, and 32640 /
    // 8000 = 4.08, so 4.
    QTest::newRow("unit 3 doubled to 384") << 20 << 1 << 0 << 3 << 4 << 32640;
}

void TestConverter::cutWaveFile()
{
    QFETCH(int, blocks);
    QFETCH(int, cut);
    QFETCH(int, bytesPerSecond);
    QFETCH(int, unit);
    QFETCH(int, kept);
    QFETCH(int, keptBytes);
    ScriptedMessageService messages;
    TConverter conv(nullptr, messages);
    const QString path = m_dir.filePath(QStringLiteral("cut.wav"));
    QVERIFY(WriteBlocks(conv, path, WaveTag::ALaw, blocks) >= 0);
    const QByteArray before = ReadTestFile(path);
    if (bytesPerSecond > 0 || unit > 0) {
        // The handler receives the file's own values, 8000 bytes per second and a unit of 1, and
        // may replace either of them.
        conv.OnByteInfo = [&](TConverter*, std::int32_t& bps, std::int32_t& u) {
            QCOMPARE(bps, 8000);
            QCOMPARE(u, 1);
            if (bytesPerSecond > 0)
                bps = bytesPerSecond;
            if (unit > 0)
                u = unit;
        };
    }
    QCOMPARE(conv.CutWaveFile(path, cut), kept);
    const QByteArray after = ReadTestFile(path);
    QCOMPARE(after.size(), 58 + keptBytes);
    QCOMPARE(after.left(58), MessageHead(WaveTag::ALaw, static_cast<std::uint32_t>(keptBytes)));
    // The kept audio is the start of the original, so the cut is taken from the end.
    QVERIFY(after.mid(58) == before.mid(58, keptBytes));
    // The strip file made during the cut does not remain.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("cut.strip.wav"))));
}

void TestConverter::cutWaveFileRefusals()
{
    ScriptedMessageService messages;
    TConverter conv(nullptr, messages);
    // Shorter than 100 bytes (an empty message is 58): left alone.
    const QString empty = m_dir.filePath(QStringLiteral("empty.6"));
    // Zero blocks give the 58-byte head alone.
    QCOMPARE(WriteBlocks(conv, empty, WaveTag::ALaw, 0), 0);
    const QByteArray emptyBytes = ReadTestFile(empty);
    QCOMPARE(conv.CutWaveFile(empty, 1), 0);
    QCOMPARE(ReadTestFile(empty), emptyBytes);
    // A missing file is also refused, returning 0.
    QCOMPARE(conv.CutWaveFile(m_dir.filePath(QStringLiteral("missing.wav")), 1), 0);
    // Not a wave file: left alone, no strip file.
    const QString text = m_dir.filePath(QStringLiteral("text.wav"));
    // 300 bytes passes the 100-byte minimum, but the content is not a wave file.
    QVERIFY(WriteTestFile(text, QByteArray(300, 'x')));
    QCOMPARE(conv.CutWaveFile(text, 1), 0);
    QCOMPARE(ReadTestFile(text), QByteArray(300, 'x'));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("text.strip.wav"))));
    QVERIFY(messages.entries.isEmpty());
}

void TestConverter::initPlayShowsSizes()
{
    ScriptedMessageService messages;
    TConverter conv(nullptr, messages);
    const QString path = m_dir.filePath(QStringLiteral("play.wav"));
    // Three mu-law blocks give 3 × 2048 = 6144 audio bytes, the File Length reported below.
    QVERIFY(WriteBlocks(conv, path, WaveTag::MuLaw, 3) >= 0);
    QVERIFY(conv.InitPlay(0, path));
    QCOMPARE(messages.Texts(), (QStringList{"dwOutBufferSize 2048", "niBufferSize 1024", "File Length 6144"}));
    messages.Clear();
    const QString missing = m_dir.filePath(QStringLiteral("nothing.wav"));
    // A file that does not exist makes InitPlay fail, with the path in the text.
    QVERIFY(!conv.InitPlay(0, missing));
    QCOMPARE(messages.Texts(),
             QStringList{QStringLiteral("[TConverter::InitPlay]Error opening/creating WaveFile -> ") + missing});
}

QTEST_GUILESS_MAIN(TestConverter)
#include "TestConverter.moc"
