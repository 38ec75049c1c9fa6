// TACMRecord on the virtual input device: speech captured into the message file, bit
// for bit as the ITU-T reference encodes it; the length rule; gain, clipping and peak; the first-buffer
// drop and the zero tail of a short buffer.
#include "ACMRecord.h"
#include "VirtualSound.h"

#include "CaptureFixtures.h"
#include "ScriptedMessageService.h"
#include "TestFolders.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace CaptureFixture;

// Each test after initTestCase builds its own Rig on a manual clock, so device time moves only
// when the test advances it; every rig without a generator reads the speech file that initTestCase
// makes once.
class TestACMRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordsSpeechAsReferenceEncodes_data();
    void recordsSpeechAsReferenceEncodes();
    void gainClippingAndPeak_data();
    void gainClippingAndPeak();
    void shortBuffers();
    void startRefusals();

private:
    // The members are destroyed in reverse order, so rec goes first, before the messages and the
    // sound system it was built with; keep rec declared after them.
    struct Rig
    {
        // The same clock is handed to the sound system's config, so AdvanceMs on it is what lets
        // the virtual device produce samples.
        std::shared_ptr<ManualAudioClock> clock = std::make_shared<ManualAudioClock>();
        std::unique_ptr<VirtualSoundSystem> sound;
        ScriptedMessageService messages;
        std::unique_ptr<TACMRecord> rec;
        // Raised by the wrapper that MakeRig puts around OnSample; Capture and QTRY_COMPARE wait
        // on it, and shortBuffers resets it to 0 between its two parts.
        int buffers = 0;
    };
    // A generator, when given, replaces the speech file as the device's input; it takes two
    // unsigned arguments and returns one sample.
    void MakeRig(Rig& rig, std::function<std::int16_t(std::uint64_t, std::uint32_t)> generator = {});
    // Lets the device time run for `blocks` whole buffers of 256 ms, one at a time.
    static bool Capture(Rig& rig, int blocks);

    // Holds speech.wav and every file the tests write; it lives as long as the test object, so it
    // outlasts all test functions.
    QTemporaryDir m_dir;
    QString m_speechWav;
    // The 16-bit samples of speech.wav; the slices the tests compare against always start at its
    // first sample.
    std::vector<std::int16_t> m_speech;
};

void TestACMRecord::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_speechWav = m_dir.filePath(QStringLiteral("speech.wav"));
    // About 32 s of speech: more than the longest recording here.
    const QString error = MakeSpeechWav(m_speechWav,
                                        QStringLiteral("Thank you for calling. Your message will be recorded. "
                                                       "Please speak after the tone."),
                                        7);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_speech = ReadSamples(m_speechWav);
    // 118 × 2048 = 241664 samples, the 118 blocks of the longest recording (30.2 s at 8000 Hz), so
    // the reference slice in recordsSpeechAsReferenceEncodes never runs past the end of the
    // speech.
    QVERIFY2(m_speech.size() > 118 * 2048, qPrintable(QString::number(m_speech.size())));
}

void TestACMRecord::MakeRig(Rig& rig, std::function<std::int16_t(std::uint64_t, std::uint32_t)> generator)
{
    VirtualSoundConfig cfg;
    cfg.clock = rig.clock;
    if (generator)
        cfg.generator = std::move(generator);
    else
        cfg.inputWav = m_speechWav;
    rig.sound = std::make_unique<VirtualSoundSystem>(cfg);
    rig.rec = std::make_unique<TACMRecord>(nullptr, *rig.sound, rig.messages);
    // Count the buffers through a second handler: OnSample belongs to TACMRecord.
    TRecorder* recorder = rig.rec->Recorder();
    // The handler TACMRecord installed is copied first and called first in the wrapper, so the
    // recorder still handles each buffer before the count rises.
    TNotifyEvent inner = recorder->OnSample;
    // Captures the Rig by reference; this holds because the recorder that calls the handler is a
    // member of that same Rig.
    recorder->OnSample = [inner, &rig](QObject* sender) {
        inner(sender);
        ++rig.buffers;
    };
}

bool TestACMRecord::Capture(Rig& rig, int blocks)
{
    // The target is relative to the current count, so successive calls add blocks instead of
    // waiting for a total.
    const int target = rig.buffers + blocks;
    while (rig.buffers < target) {
        const int before = rig.buffers;
        // 256 ms at 8000 Hz is 2048 samples, exactly one buffer of BufSize, so each step should
        // yield one OnSample.
        rig.clock->AdvanceMs(256);
        // Waits up to 3 s of real time per step; if a step yields no buffer, the capture is
        // reported as failed instead of hanging.
        if (!QTest::qWaitFor([&] { return rig.buffers > before; }, 3000))
            return false;
    }
    return true;
}

void TestACMRecord::recordsSpeechAsReferenceEncodes_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("duration");
    // By the length rule, 117 × 4096 bytes / 16000.5 = 29.95 gives 29 and 118 × 4096 / 16000.5 =
    // 30.21 gives 30, so the two rows fall on either side of 30 s.
    QTest::newRow("a-law, 117 blocks: 29 s") << int(WaveTag::ALaw) << QStringLiteral("a-law") << 117 << 29;
    QTest::newRow("mu-law, 118 blocks: 30 s") << int(WaveTag::MuLaw) << QStringLiteral("u-law") << 118 << 30;
}

void TestACMRecord::recordsSpeechAsReferenceEncodes()
{
    QFETCH(int, tag);
    QFETCH(QString, encoding);
    QFETCH(int, blocks);
    QFETCH(int, duration);
    Rig rig;
    MakeRig(rig);
    rig.rec->SetTargetFormat(FormatOut(G711Format(static_cast<std::uint16_t>(tag))));
    QVERIFY(rig.rec->StartRecorder(-1));
    QCOMPARE(rig.rec->Recorder()->BufSize(), 2048);
    // 4096 bytes is 2048 samples of 16-bit PCM.
    QCOMPARE(rig.rec->Recorder()->BufferBytes(), 4096);
    const QString path = m_dir.filePath(QStringLiteral("announce.wav"));
    QVERIFY(rig.rec->BeginFile(path));
    QVERIFY(Capture(rig, blocks));
    // Read before StopRecorder, which resets the peak to 0 (checked below).
    QVERIFY(rig.rec->PeakLevel() > 0);
    rig.rec->EndFile();
    rig.rec->StopRecorder();
    QCOMPARE(rig.rec->Duration(), duration);
    QCOMPARE(rig.rec->PeakLevel(), 0u);

    const QByteArray file = ReadTestFile(path);
    // G.711 stores one byte per sample, so 117 blocks give 117 × 2048 = 239616 audio bytes after
    // the 58-byte head.
    const std::uint32_t n = static_cast<std::uint32_t>(blocks) * 2048;
    QCOMPARE(file.size(), static_cast<qsizetype>(58 + n));
    QCOMPARE(file.left(58), MessageHead(static_cast<std::uint16_t>(tag), n));
    // The first n samples of the speech are the reference, so this also proves that no captured
    // sample was lost, shifted or dropped at the start.
    const QByteArray reference = ReferenceEncode(Bytes(m_speech.data(), n), encoding);
    QVERIFY2(file.mid(58) == reference, "the captured audio differs from the reference encoding of the speech");
    // No text reached the message service during the whole recording.
    QVERIFY(rig.messages.entries.isEmpty());
}

void TestACMRecord::gainClippingAndPeak_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("gain");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("peak");
    // Each row expects stored = input × gain clamped to [-32768, 32767] and peak = |stored|, so
    // -32768 gives a peak of 32768, which fits only because the peak is unsigned.
    QTest::newRow("full scale, gain 1") << 32767 << 1 << 32767 << 32767;
    QTest::newRow("lowest, gain 1") << -32768 << 1 << -32768 << 32768;
    QTest::newRow("clipped high") << 20000 << 2 << 32767 << 32767;
    QTest::newRow("clipped low") << -20000 << 2 << -32768 << 32768;
    // 1000 × -3 = -3000: a negative gain flips the sign, and the peak still reports the magnitude,
    // 3000.
    QTest::newRow("negative gain") << 1000 << -3 << -3000 << 3000;
    // 2 × 2000000000 = 4e9 exceeds a 32-bit int, yet the row expects 32767, so the product must be
    // clamped rather than wrapped.
    QTest::newRow("huge gain") << 2 << 2000000000 << 32767 << 32767;
    QTest::newRow("silence") << 0 << 5 << 0 << 0;
}

void TestACMRecord::gainClippingAndPeak()
{
    QFETCH(int, input);
    QFETCH(int, gain);
    QFETCH(int, stored);
    QFETCH(int, peak);
    Rig rig;
    // The generator ignores both of its arguments, so every sample of every buffer equals input.
    MakeRig(rig, [input](std::uint64_t, std::uint32_t) { return static_cast<std::int16_t>(input); });
    rig.rec->SetTargetFormat(FormatOut(G711Format(WaveTag::ALaw)));
    rig.rec->SetGain(gain);
    QVERIFY(rig.rec->StartRecorder(-1));
    QVERIFY(Capture(rig, 2));
    QCOMPARE(rig.rec->PeakLevel(), static_cast<std::uint32_t>(peak));
    // Holds the last buffer after gain and clipping; every one of its 2048 samples must equal
    // stored.
    const std::vector<std::int16_t>& buffer = rig.rec->Buffer();
    QCOMPARE(buffer.size(), 2048u);
    QVERIFY(std::all_of(buffer.begin(), buffer.end(), [&](std::int16_t v) { return v == stored; }));
    rig.rec->StopRecorder();
    QCOMPARE(rig.rec->PeakLevel(), 0u);
}

void TestACMRecord::shortBuffers()
{
    Rig rig;
    MakeRig(rig);
    rig.rec->SetTargetFormat(FormatOut(G711Format(WaveTag::ALaw)));
    const QString path = m_dir.filePath(QStringLiteral("short.wav"));

    // A first buffer shorter than BufSize is dropped: nothing reaches the file.
    QVERIFY(rig.rec->StartRecorder(-1));
    QVERIFY(rig.rec->BeginFile(path));
    // 100 ms at 8000 Hz is 800 samples, under one 2048-sample buffer.
    rig.clock->AdvanceMs(100);
    rig.rec->Recorder()->SamplePos(); // the device takes 800 samples
    // Stopping hands the part-filled buffer over; QTRY_COMPARE waits until that one OnSample has
    // run.
    rig.rec->StopRecorder();
    QTRY_COMPARE(rig.buffers, 1);
    rig.rec->EndFile();
    QCOMPARE(rig.rec->Duration(), 0);
    // Only the 58-byte head with a data size of 0 is on disk, so the dropped 800 samples never
    // reached the file.
    QCOMPARE(ReadTestFile(path), MessageHead(WaveTag::ALaw, 0));

    // A later short buffer is converted with its tail set to zero.
    rig.buffers = 0;
    QVERIFY(rig.rec->StartRecorder(-1)); // the device starts again from the beginning
    QVERIFY(rig.rec->BeginFile(path));
    QVERIFY(Capture(rig, 2));
    rig.clock->AdvanceMs(100);
    rig.rec->Recorder()->SamplePos();
    rig.rec->StopRecorder(); // while the file is still open
    // The third buffer is the 800-sample one that StopRecorder hands over.
    QTRY_COMPARE(rig.buffers, 3);
    rig.rec->EndFile();
    // 2 × 2048 + 800 = 4896 speech samples followed by 1248 zeros make 6144 = 3 × 2048, so the
    // short buffer is written as one whole block.
    std::vector<std::int16_t> expected(3 * 2048, 0);
    std::copy(m_speech.begin(), m_speech.begin() + 2 * 2048 + 800, expected.begin());
    const QByteArray file = ReadTestFile(path);
    QCOMPARE(file.left(58), MessageHead(WaveTag::ALaw, 3 * 2048));
    QVERIFY(file.mid(58) == ReferenceEncode(Bytes(expected.data(), expected.size()), QStringLiteral("a-law")));
    // 2048 − 800 = 1248 zero samples at the end, one a-law byte each.
    QCOMPARE(file.right(1248), QByteArray(1248, '\xD5')); // a-law silence
}

void TestACMRecord::startRefusals()
{
    Rig rig;
    MakeRig(rig);
    // A device that does not exist: false, no exception, no message.
    rig.rec->SetTargetFormat(FormatOut(G711Format(WaveTag::MuLaw)));
    QVERIFY(!rig.rec->StartRecorder(4));
    // The refused start leaves the recorder inactive.
    QVERIFY(!rig.rec->Recorder()->Active());
    // A target the converter cannot produce: no buffer size, false.
    tWAVEFORMATEX adpcm = G711Format(WaveTag::ALaw);
    // Tag 2 replaces the G.711 tag; TConverter's tests show that it refuses this tag.
    adpcm.wFormatTag = 2;
    rig.rec->SetTargetFormat(FormatOut(adpcm));
    // This refusal, too, reaches the message service with no text and leaves the peak at 0.
    QVERIFY(!rig.rec->StartRecorder(-1));
    QVERIFY(rig.messages.entries.isEmpty());
    QCOMPARE(rig.rec->PeakLevel(), 0u);
}

QTEST_GUILESS_MAIN(TestACMRecord)
#include "TestACMRecord.moc"
