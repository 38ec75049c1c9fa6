// TACMWaveOut on the virtual back-end (clock sped up; the engine's 50 ms polling and
// the 10 ms end timer keep their production values).
#include "ACMWaveOut.h"
#include "AudioFixtures.h"
#include "VirtualSound.h"

#include "ScriptedMessageService.h"
#include "TestFolders.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace Fixture;

// Each test builds its own player over the virtual sound system made in init and freed in cleanup.
// Messages the player would show land in m_messages, so a test can assert both what the player
// reported and what the back-end actually played.
class TestACMWaveOut : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and builds a fresh sound system, so the Playbacks() log holds only
    // this test's engine opens and indices such as log[1] count from this test alone.
    void init();
    // Players are locals of the test functions, so they are destroyed before this runs and never
    // outlive the sound system they play on.
    void cleanup();
    void alawMessagePlaysInThreeBlocks();
    void mulawMessageSeekWhilePausedStaysPaused();
    void seekWhilePlayingKeepsPlaying();
    void playOnClosedPlayer();
    void missingFileNoMessage();
    void pcmSourcePlaysInItsOwnFormat_data();
    void pcmSourcePlaysInItsOwnFormat();
    void channelModes_data();
    void channelModes();
    void emptyDataEndsAtOnce();
    void seekPastTheEndEnds();
    void seekRetriesPastFailedConversions_data();
    void seekRetriesPastFailedConversions();
    void malformedFiles_data();
    void malformedFiles();
    void truncatedHeadAtEveryByte();
    void bufferedMode();
    void dynCompress();

private:
    // Files land in the temporary directory, which is removed together with the test object.
    QString Write(const QString& name, const QByteArray& bytes);
    // Plays until OnEnd; returns the largest GetTimePosition seen.
    std::uint32_t PlayToEnd(TACMWaveOut& p, int& ends, int timeoutMs = 10000);

    // There is one directory for the whole run, so tests reuse it and write under their own file
    // names.
    QTemporaryDir m_dir;
    // Held by pointer so that init can replace it with a new system for each test.
    std::unique_ptr<VirtualSoundSystem> m_sound;
    // Collects every message the player would show, so tests can compare them; init clears it
    // because it lives across tests.
    ScriptedMessageService m_messages;
};

void TestACMWaveOut::init()
{
    VirtualSoundConfig cfg;
    cfg.clock = std::make_shared<SteadyAudioClock>(8.0); // a one-second block lasts 125 ms
    m_sound = std::make_unique<VirtualSoundSystem>(cfg);
    m_messages.Clear();
}

void TestACMWaveOut::cleanup()
{
    m_sound.reset();
}

QString TestACMWaveOut::Write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    WriteTestFile(path, bytes);
    return path;
}

// Polls every 2 ms. QTest::qWait also runs the event loop, which is what lets a queued OnEnd reach
// the caller's counter through the ends reference. On timeout it simply returns, so callers must
// still check ends.
std::uint32_t TestACMWaveOut::PlayToEnd(TACMWaveOut& p, int& ends, int timeoutMs)
{
    std::uint32_t maxPos = 0;
    QElapsedTimer t;
    t.start();
    while (ends == 0 && t.elapsed() < timeoutMs) {
        maxPos = std::max(maxPos, p.GetTimePosition());
        QTest::qWait(2);
    }
    return maxPos;
}

void TestACMWaveOut::alawMessagePlaysInThreeBlocks()
{
    // 20000 codes at 8000 codes per second are 2.5 s. With 8000-byte input blocks that makes two
    // full blocks and a 4000-byte remainder padded to a whole block. Decoding doubles each block
    // to 16000 bytes, so 3 × 16000 = 48000 bytes are played.
    const QByteArray codes = G711Tone(WaveTag::ALaw, 20000); // 2.5 s
    const QString path = Write(QStringLiteral("MESS340.WAV"), MessageFile(WaveTag::ALaw, codes));
    TACMWaveOut p(nullptr, *m_sound, m_messages);
    int ends = 0;
    bool closedAtEnd = false, onMainThread = false;
    QObject* sender = nullptr;
    p.OnEnd = [&](QObject* s) {
        ++ends;
        sender = s;
        // Recorded inside the callback to show that the player has already closed by the time
        // OnEnd runs.
        closedAtEnd = p.GetState() == TACMWaveOut::Closed;
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    QVERIFY(p.Open(path, -1));
    QCOMPARE(p.GetTimeTotal(), 2500u);
    QCOMPARE(p.BufferSizeIn(), 8000);
    QCOMPARE(p.Format(), int(WaveTag::ALaw));
    QCOMPARE(p.GetAvgBytesPerSec(), 8000u);
    QCOMPARE(p.Filename(), path);
    QCOMPARE(p.Engine()->Queued(), 3); // two full blocks and one padded
    // With three blocks queued, one slot is left free.
    QCOMPARE(p.BufferFree(), 1);
    QCOMPARE(p.Engine()->BufferSize(), 16000);
    QVERIFY(!p.GetPlaying());
    QVERIFY(p.Play());
    QVERIFY(p.GetPlaying());
    const std::uint32_t maxPos = PlayToEnd(p, ends);
    QCOMPARE(ends, 1);
    QCOMPARE(sender, &p);
    QVERIFY(closedAtEnd);
    QVERIFY(onMainThread);
    // The position counts whole seconds, not milliseconds: it reaches 3 when the padded third
    // block has finished, while GetTimeTotal stays in milliseconds.
    QCOMPARE(maxPos, 3u);
    QCOMPARE(p.GetTimeTotal(), 2500u); // kept after the end
    // After the end the position falls back to 0 and the engine is gone, but the total survives.
    QCOMPARE(p.GetTimePosition(), 0u);
    QVERIFY(!p.Engine());
    QVERIFY(m_messages.entries.isEmpty());

    const auto log = m_sound->Playbacks();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].format, PcmFormat(8000));
    QCOMPARE(log[0].played.size(), 48000);
    // The 8000 trailing zero bytes are the silent padding of the third block, not part of the
    // message.
    QCOMPARE(log[0].played, Decode(WaveTag::ALaw, codes) + QByteArray(8000, '\0'));
    QCOMPARE(log[0].gaps, 0);
    // Waits a little longer to prove OnEnd fires only once, even with the 10 ms end timer still
    // around.
    QTest::qWait(50);
    QCOMPARE(ends, 1);
}

void TestACMWaveOut::mulawMessageSeekWhilePausedStaysPaused()
{
    // 40000 mu-law codes are 5 s of sound.
    const QByteArray codes = G711Tone(WaveTag::MuLaw, 40000, 440); // 5 s
    const QString path = Write(QStringLiteral("MESS340.6"), MessageFile(WaveTag::MuLaw, codes));
    TACMWaveOut p(nullptr, *m_sound, m_messages);
    int ends = 0;
    p.OnEnd = [&](QObject*) { ++ends; };
    QVERIFY(p.Open(path, -1));
    QCOMPARE(p.GetTimeTotal(), 5000u);
    QVERIFY(p.Play());
    QVERIFY(p.Pause());
    QVERIFY(p.GetPaused());
    // A seek while paused must not start playback.
    QVERIFY(p.SetTimePosition(3));
    QVERIFY(p.GetPaused());
    QCOMPARE(p.Engine()->GetState(), TWaveOut::Paused);
    QCOMPARE(p.GetTimePosition(), 3u);
    QCOMPARE(p.Engine()->Queued(), 2); // seconds 3 and 4
    QTest::qWait(300);                 // paused: nothing plays
    QCOMPARE(p.GetTimePosition(), 3u);
    auto log = m_sound->Playbacks();
    QCOMPARE(log.size(), 2); // the engine was opened again for the seek
    QCOMPARE(log[1].played.size(), 0);

    QVERIFY(p.Play());
    PlayToEnd(p, ends);
    QCOMPARE(ends, 1);
    log = m_sound->Playbacks();
    // The reopened engine plays from second 3, that is from code 3 × 8000 = 24000, through to the
    // end.
    QCOMPARE(log[1].played, Decode(WaveTag::MuLaw, codes.mid(24000)));
    QVERIFY(m_messages.entries.isEmpty());
}

void TestACMWaveOut::seekWhilePlayingKeepsPlaying()
{
    // 48000 codes are 6 s of sound.
    const QByteArray codes = G711Tone(WaveTag::ALaw, 48000, 300); // 6 s
    const QString path = Write(QStringLiteral("six.wav"), MessageFile(WaveTag::ALaw, codes));
    TACMWaveOut p(nullptr, *m_sound, m_messages);
    int ends = 0;
    p.OnEnd = [&](QObject*) { ++ends; };
    QVERIFY(p.Open(path, -1));
    QVERIFY(p.Play());
    // Waits until at least one second has played, so the seek interrupts real playback.
    QTRY_VERIFY(p.GetTimePosition() >= 1);
    QVERIFY(p.SetTimePosition(4));
    QVERIFY(p.GetPlaying());
    QVERIFY(!p.GetPaused());
    QVERIFY(p.GetTimePosition() >= 4);
    QVERIFY(p.SetTimePosition(0)); // back again
    QVERIFY(p.GetTimePosition() < 2);
    PlayToEnd(p, ends);
    QCOMPARE(ends, 1);
    const auto log = m_sound->Playbacks();
    // Three engines: the open, the seek to 4 and the seek back to 0.
    QCOMPARE(log.size(), 3);
    QVERIFY(log[1].played.size() <= 2 * 16000 + 8000); // cut short by the second seek
    // Whatever the second engine played before it was cut off must be a prefix of the sound from
    // second 4, that is code 32000.
    QVERIFY(Decode(WaveTag::ALaw, codes.mid(32000)).startsWith(log[1].played));
    QCOMPARE(log[2].played, Decode(WaveTag::ALaw, codes)); // from the start to the end
    QVERIFY(m_messages.entries.isEmpty());
}

// On a player that was never opened every control call fails, except Close, which succeeds.
// Nothing reaches the message service or the back-end.
void TestACMWaveOut::playOnClosedPlayer()
{
    TACMWaveOut p(nullptr, *m_sound, m_messages);
    QVERIFY(!p.Play());
    QCOMPARE(p.GetState(), TACMWaveOut::Closed);
    QVERIFY(!p.Pause());
    QVERIFY(!p.SetTimePosition(1));
    QCOMPARE(p.GetTimePosition(), 0u);
    QVERIFY(!p.Reset());
    QVERIFY(!p.Engine());
    QVERIFY(p.Close());
    QVERIFY(m_messages.entries.isEmpty());
    QVERIFY(m_sound->Playbacks().isEmpty());
}

void TestACMWaveOut::missingFileNoMessage()
{
    TACMWaveOut p(nullptr, *m_sound, m_messages);
    // A missing file fails silently, whereas every malformed file, even an empty one, produces
    // exactly one message.
    QVERIFY(!p.Open(m_dir.filePath(QStringLiteral("absent.wav")), -1));
    QVERIFY(m_messages.entries.isEmpty());
    QVERIFY(!p.Engine());
    QCOMPARE(p.GetState(), TACMWaveOut::Closed);
}

void TestACMWaveOut::pcmSourcePlaysInItsOwnFormat_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<char>("silence"); // what the padding of the last block must hold
    // 16-bit PCM is signed, so its silence is zero bytes.
    QTest::newRow("16-bit stereo 22050 Hz") << 22050 << 2 << 16 << '\0';
    // 8-bit PCM is unsigned: byte 0 is full-scale negative, a loud thump at the end.
    QTest::newRow("8-bit mono 8000 Hz") << 8000 << 1 << 8 << '\x80';
    QTest::newRow("8-bit stereo 16000 Hz") << 16000 << 2 << 8 << '\x80';
}

void TestACMWaveOut::pcmSourcePlaysInItsOwnFormat()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(char, silence);
    const tWAVEFORMATEX f =
        PcmFormat(std::uint32_t(rate), static_cast<std::uint16_t>(channels), static_cast<std::uint16_t>(bits));
    const int second = int(f.nAvgBytesPerSec);
    // One and a half seconds in the file's own bytes per second.
    QByteArray data(second + second / 2, '\0'); // 1.5 s
    // The repeating ramp makes neighbouring bytes differ, so a dropped, doubled or shifted byte
    // shows up in the comparison.
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + 1);
    const QString path = Write(QStringLiteral("pcm.wav"), WaveFile(f, data));
    TACMWaveOut p(nullptr, *m_sound, m_messages);
    int ends = 0;
    p.OnEnd = [&](QObject*) { ++ends; };
    QVERIFY(p.Open(path, -1));
    QCOMPARE(p.GetTimeTotal(), 1500u);
    // A PCM source is played as it is, with no conversion to another format.
    QCOMPARE(p.OutputFormat(), f);
    QVERIFY(p.Play());
    PlayToEnd(p, ends);
    QCOMPARE(ends, 1);
    const auto log = m_sound->Playbacks();
    QCOMPARE(log[0].format, f);
    // The 1.5 s are played as two one-second blocks, the second one half padding.
    QCOMPARE(log[0].played.size(), 2 * second);
    QVERIFY(log[0].played.startsWith(data));
    // data.size()/3 equals half a second, so this is the padding. For 22050 Hz 16-bit stereo that
    // is 88200 - 44100 = 44100 bytes; for 8-bit mono at 8000 Hz it is 4000 bytes.
    QCOMPARE(log[0].played.mid(data.size()), QByteArray(second - data.size() / 3, silence));
}

void TestACMWaveOut::channelModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("messageLeft");
    QTest::addColumn<bool>("tone");
    // Modes 1 and 2 choose the message channel and fill the other channel with a tone; modes 3 and
    // 4 fill it with silence instead.
    QTest::newRow("1: left, tone right") << 1 << true << true;
    QTest::newRow("2: right, tone left") << 2 << false << true;
    QTest::newRow("3: left, silence right") << 3 << true << false;
    QTest::newRow("4: right, silence left") << 4 << false << false;
}

void TestACMWaveOut::channelModes()
{
    QFETCH(int, mode);
    QFETCH(bool, messageLeft);
    QFETCH(bool, tone);
    // 2 s of a-law silence with clicks: near the start, on the edge of the two one-second
    // blocks and 10 samples before the end.
    const QList<int> clicks{40, 8000, 15990};
    // 16000 codes, 2 s of silence at 8000 Hz.
    QByteArray codes(16000, static_cast<char>(G711::LinearToALaw(0)));
    for (int c : clicks)
        codes[c] = static_cast<char>(G711::LinearToALaw(30000));
    const QString path = Write(QStringLiteral("mode.wav"), MessageFile(WaveTag::ALaw, codes));
    TACMWaveOut p(nullptr, *m_sound, m_messages);
    p.SetChannelMode(mode);
    int ends = 0;
    p.OnEnd = [&](QObject*) { ++ends; };
    QVERIFY(p.Open(path, -1));
    QCOMPARE(p.GetTimeTotal(), 2000u); // counted in the file's own bytes per second
    // The a-law message is resampled to 44100 Hz 16-bit stereo. One second of that is 176400
    // bytes, which is the 2 × 88200 buffer.
    QCOMPARE(p.OutputFormat().nSamplesPerSec, 44100u);
    QCOMPARE(p.Engine()->nChannels(), std::uint16_t(2));
    QCOMPARE(p.Engine()->BufferSize(), 2 * 88200);
    QVERIFY(p.Play());
    PlayToEnd(p, ends);
    QCOMPARE(ends, 1);
    const auto log = m_sound->Playbacks();
    QCOMPARE(log[0].format, PcmFormat(44100, 2, 16));
    const QByteArray& pcm = log[0].played;
    // The whole message and nothing more: two seconds at 44100 Hz.
    QCOMPARE(pcm.size(), 2 * 44100 * 4);
    // Samples are interleaved, so frame n of a channel is sample 2n + channel.
    const int msgChannel = messageLeft ? 0 : 1, other = 1 - msgChannel;
    // Aligned: each click peaks where its time falls at 44100 Hz (sample × 5.5125),
    // the last one too (it is in what the resampler held back until the end).
    for (int c : clicks) {
        // For example, click 8000 maps to 44100, click 40 maps to 220.5 and lround rounds it to
        // 221, and click 15990 maps to 88144.875, which rounds to 88145.
        const int at = static_cast<int>(std::lround(c * 44100.0 / 8000.0));
        // Searches ±200 frames around the expected spot, clipped to the 88200 frames that exist,
        // for the highest sample.
        int peak = std::max(0, at - 200);
        for (int n = peak; n < std::min(88200, at + 200); ++n)
            if (SampleAt(pcm, 2 * n + msgChannel) > SampleAt(pcm, 2 * peak + msgChannel))
                peak = n;
        QVERIFY2(std::abs(peak - at) <= 1,
                 qPrintable(QStringLiteral("click %1 at %2, expected %3").arg(c).arg(peak).arg(at)));
        // The click must keep most of its input level of 30000 after resampling.
        QVERIFY(SampleAt(pcm, 2 * peak + msgChannel) > 20000);
    }
    // Nowhere else anything louder than the filter's ringing.
    for (int n = 0; n < 88200; ++n) {
        bool nearClick = false;
        for (int c : clicks)
            nearClick |= std::abs(n - c * 44100 / 8000) < 300;
        if (!nearClick)
            QVERIFY2(std::abs(SampleAt(pcm, 2 * n + msgChannel)) < 200, qPrintable(QString::number(n)));
    }
    for (int n = 0; n < 2 * 44100; ++n) {
        // The other channel must match this formula exactly, sample for sample; in silent modes it
        // must be exactly zero.
        const int expect = tone ? static_cast<int>(std::trunc(std::sin((n % 50000) * 2.3) * 32766.0)) : 0;
        QCOMPARE(int(SampleAt(pcm, 2 * n + other)), expect);
    }
}

void TestACMWaveOut::emptyDataEndsAtOnce()
{
    // A recording stopped before its first block: a 58-byte file with no sound.
    const QString path = Write(QStringLiteral("empty.wav"), MessageFile(WaveTag::ALaw, QByteArray()));
    // Only the header is written: nothing is queued, yet Play still succeeds and OnEnd fires and
    // closes the player.
    QCOMPARE(ReadTestFile(path).size(), 58);
    TACMWaveOut p(nullptr, *m_sound, m_messages);
    int ends = 0;
    p.OnEnd = [&](QObject*) { ++ends; };
    QVERIFY(p.Open(path, -1));
    QCOMPARE(p.GetTimeTotal(), 0u);
    QCOMPARE(p.Engine()->Queued(), 0);
    QVERIFY(p.Play());
    QTRY_COMPARE(ends, 1);
    QCOMPARE(p.GetState(), TACMWaveOut::Closed);
}

void TestACMWaveOut::seekPastTheEndEnds()
{
    // 16000 codes, a 2 s message.
    const QString path = Write(QStringLiteral("short.wav"), MessageFile(WaveTag::ALaw, G711Tone(WaveTag::ALaw, 16000)));
    TACMWaveOut p(nullptr, *m_sound, m_messages);
    int ends = 0;
    p.OnEnd = [&](QObject*) { ++ends; };
    QVERIFY(p.Open(path, -1));
    QVERIFY(p.Play());
    QVERIFY(p.SetTimePosition(17)); // +15 s from second 2 of a 2-second message
    QTRY_COMPARE(ends, 1);
    // Seeking past the end just ends playback, with no message.
    QVERIFY(m_messages.entries.isEmpty());
}

void TestACMWaveOut::seekRetriesPastFailedConversions_data()
{
    QTest::addColumn<QList<int>>("damaged"); // seconds of a 10 s message whose block fails to convert
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("tried"); // blocks whose conversion failed after the seek, in order
    QTest::addColumn<int>("position");     // GetTimePosition right after the seek
    QTest::addColumn<QList<int>>("heard"); // seconds played after the seek
    // Seek to 4: block 4 fails, the retry at 5 fails, and block 6 converts. The position lands on
    // 6 and seconds 6 to 9 play.
    QTest::newRow("two damaged seconds: retried twice")
        << QList<int>{4, 5} << 4 << QList<int>{4, 5} << 6 << QList<int>{6, 7, 8, 9};
    // Six blocks, 2 through 7, are tried and then the seek gives up at position 7, so nothing
    // plays.
    QTest::newRow("damaged further than the retries reach: ends")
        << QList<int>{2, 3, 4, 5, 6, 7, 8, 9} << 2 << QList<int>{2, 3, 4, 5, 6, 7} << 7 << QList<int>{};
    // Block 4 converts and is queued before block 5 fails. There is no retry, so block 5 is
    // skipped and the rest plays on.
    QTest::newRow("a block queued before the failure: no retry")
        << QList<int>{5} << 4 << QList<int>{5} << 4 << QList<int>{4, 6, 7, 8, 9};
}

void TestACMWaveOut::seekRetriesPastFailedConversions()
{
    QFETCH(QList<int>, damaged);
    QFETCH(int, target);
    QFETCH(QList<int>, tried);
    QFETCH(int, position);
    QFETCH(QList<int>, heard);
    // A damaged block begins with its second's number and fifteen 0xD5 codes; the
    // conversion service fails every a-law conversion of such a block.
    QByteArray codes = G711Tone(WaveTag::ALaw, 80000);
    for (int d : damaged) {
        // The first byte names the second, so the hook can report which block it failed.
        codes[d * 8000] = static_cast<char>(d);
        for (int i = 1; i < 16; ++i)
            codes[d * 8000 + i] = static_cast<char>(0xD5);
    }
    // failed is shared between the conversion hook and the test, so every access to it takes the
    // lock.
    QMutex lock;
    QList<int> failed;
    TAcmStream::SetConvertFault([&](const TAcmStream& stream, const tAcmStreamHeader& h) -> MMRESULT {
        // Only a-law blocks of at least 16 bytes can carry the damage mark; everything else
        // converts normally.
        if (stream.Source().wFormatTag != WaveTag::ALaw || h.cbSrcLength < 16)
            return MMSYSERR::NoError;
        for (int i = 1; i < 16; ++i) {
            if (h.pbSrc[i] != 0xD5)
                return MMSYSERR::NoError;
        }
        QMutexLocker locked(&lock);
        if (failed.isEmpty() || failed.last() != h.pbSrc[0]) // each block is tried twice in a row
            failed << h.pbSrc[0];
        // Returning an error here makes the conversion of this block fail.
        return MMSYSERR::Error;
    });
    // Clears the hook on every exit from the test, including an early return from a failed check,
    // so later tests convert normally.
    const auto noFault = qScopeGuard([] { TAcmStream::SetConvertFault({}); });

    const QString path = Write(QStringLiteral("damaged.wav"), MessageFile(WaveTag::ALaw, codes));
    TACMWaveOut p(nullptr, *m_sound, m_messages);
    int ends = 0;
    p.OnEnd = [&](QObject*) { ++ends; };
    QVERIFY(p.Open(path, -1));
    {
        QMutexLocker locked(&lock);
        failed.clear(); // what the open itself met
    }
    QVERIFY(p.SetTimePosition(static_cast<std::uint32_t>(target)));
    {
        QMutexLocker locked(&lock);
        // The hook records a block only once per run of attempts in a row, so this is the order of
        // distinct blocks that failed.
        QCOMPARE(failed, tried);
    }
    QCOMPARE(p.GetTimePosition(), std::uint32_t(position));
    QVERIFY(p.Play());
    PlayToEnd(p, ends);
    QCOMPARE(ends, 1);
    QVERIFY(m_messages.entries.isEmpty());
    const auto log = m_sound->Playbacks();
    QCOMPARE(log.size(), 2); // the engine of the open, then that of the seek
    QByteArray expected;
    for (int second : heard)
        expected += Decode(WaveTag::ALaw, codes.mid(second * 8000, 8000));
    QCOMPARE(log[1].played.size(), expected.size());
    QVERIFY(log[1].played == expected);
}

void TestACMWaveOut::malformedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // empty: opens and plays
    // The a-law format chunk is patched in place. By the WAVEFORMATEX layout, the offsets are 0
    // for the tag, 2 for channels, 4 for the rate, 8 for bytes per second and 12 for block align,
    // all little-endian.
    const QByteArray fmt = WriteFormat(G711Format(WaveTag::ALaw));
    const QByteArray fact = Chunk("fact", U32(0));
    // 4000 codes, half a second of sound.
    const QByteArray data = Chunk("data", G711Tone(WaveTag::ALaw, 4000));
    auto withFmt = [&](const QByteArray& f) { return Riff(Chunk("fmt ", f) + fact + data); };
    auto field16 = [&](int offset, std::uint16_t v) {
        QByteArray f = fmt;
        f[offset] = static_cast<char>(v & 0xFF);
        f[offset + 1] = static_cast<char>(v >> 8);
        return withFmt(f);
    };
    auto field32 = [&](int offset, std::uint32_t v) {
        QByteArray f = fmt;
        qToLittleEndian(v, f.data() + offset);
        return withFmt(f);
    };
    // %1 stands for the file path, filled in when the result is compared.
    const QString damaged = QStringLiteral("%1 has a damaged format chunk.");
    QTest::newRow("fmt too short") << withFmt(fmt.left(10)) << damaged;
    QTest::newRow("fmt of 16 bytes") << withFmt(fmt.left(16)) << QString();
    QTest::newRow("fmt odd, 19 bytes") << withFmt(fmt + 'x') << QString();
    QTest::newRow("fmt too long") << withFmt(fmt + QByteArray(300, '\x7f')) << QString();
    QTest::newRow("zero bytes per second") << field32(8, 0) << damaged;
    QTest::newRow("zero block align") << field16(12, 0) << damaged;
    QTest::newRow("zero channels") << field16(2, 0) << damaged;
    QTest::newRow("zero rate") << field32(4, 0) << damaged;
    // The bytes-per-second value no longer matches rate times block align, so the file opens and
    // its conversion stream then fails.
    QTest::newRow("inconsistent bytes per second")
        << field32(8, 7999) << QStringLiteral("Error acmStreamOpen\nResult =  512");
    QTest::newRow("unknown tag") << field16(0, 0x31) << QStringLiteral("Error acmStreamOpen\nResult =  512");
    // The declared fmt size runs past the end of the file, so no data chunk is ever found.
    QTest::newRow("fmt size past the end")
        << Riff(QByteArray("fmt ") + U32(0x7ffffff0) + fmt + fact + data) << QStringLiteral("%1 has no data chunk.");
    // An oversized data length is tolerated: whatever sound is actually present plays.
    QTest::newRow("data size past the end")
        << Riff(Chunk("fmt ", fmt) + fact + QByteArray("data") + U32(0xfffffff0) + G711Tone(WaveTag::ALaw, 4000))
        << QString();
    QTest::newRow("no data chunk") << Riff(Chunk("fmt ", fmt) + fact) << QStringLiteral("%1 has no data chunk.");
    QTest::newRow("no fmt chunk") << Riff(fact + data) << QStringLiteral("%1 has no format chunk.");
    QTest::newRow("not a RIFF file") << QByteArray("ID3\x03 some mp3 bytes and more and more")
                                     << QStringLiteral("Error 265");
    QTest::newRow("RIFF of another form") << (QByteArray("RIFF") + U32(4) + "AVI ") << QStringLiteral("Error 265");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("Error 265");
    // A trailing chunk after the data is not played as sound.
    QTest::newRow("chunk after the data")
        << Riff(Chunk("fmt ", fmt) + data + Chunk("LIST", QByteArray(500, 'Z'))) << QString();
}

void TestACMWaveOut::malformedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = Write(QStringLiteral("bad.wav"), bytes);
    TACMWaveOut p(nullptr, *m_sound, m_messages);
    int ends = 0;
    p.OnEnd = [&](QObject*) { ++ends; };
    // Check comes to Open's verdict with Open's messages, shows nothing and changes nothing.
    tWaveCheck check;
    // Check succeeds exactly when no message is expected.
    QCOMPARE(p.Check(path, check), message.isEmpty());
    QCOMPARE(check.messages, message.isEmpty()
                                 ? QStringList()
                                 : QStringList{message.contains(QLatin1String("%1")) ? message.arg(path) : message});
    QVERIFY(m_messages.entries.isEmpty());
    QCOMPARE(p.GetState(), TACMWaveOut::Closed);
    QVERIFY(!p.Engine());
    QCOMPARE(p.GetTimeTotal(), 0u);
    QVERIFY(m_sound->Playbacks().isEmpty());
    if (message.isEmpty()) {
        // On success Check reports the same total and formats that Open will use.
        QCOMPARE(check.totalMs, 500u);
        QCOMPARE(check.source, G711Format(WaveTag::ALaw));
        QCOMPARE(check.output, PcmFormat(8000));
    }
    const bool opened = p.Open(path, -1);
    if (!message.isEmpty()) {
        QVERIFY(!opened);
        QCOMPARE(m_messages.Texts(), QStringList{message.contains(QLatin1String("%1")) ? message.arg(path) : message});
        QCOMPARE(p.GetState(), TACMWaveOut::Closed);
        QVERIFY(!p.Engine());
        QVERIFY(m_sound->Playbacks().isEmpty());
        QVERIFY(!p.Play());
        return;
    }
    QVERIFY2(opened, qPrintable(m_messages.Texts().join(QLatin1Char('|'))));
    QVERIFY(m_messages.entries.isEmpty());
    QCOMPARE(p.GetTimeTotal(), 500u);
    const int block = 2 * p.BufferSizeIn();
    // Each input block is the smaller of 8000 bytes and the file size less 64. Decoding doubles it
    // to 16-bit output.
    QCOMPARE(block, 2 * std::min<int>(8000, int(bytes.size()) - 64));
    QVERIFY(p.Play());
    PlayToEnd(p, ends);
    QCOMPARE(ends, 1);
    // Short files are read in blocks of their length less 64 bytes; the sound comes
    // out whole, every block padded with silence, and nothing after the data chunk.
    const QByteArray played = m_sound->Playbacks().first().played;
    // Only whole blocks are played.
    QCOMPARE(played.size() % block, 0);
    QCOMPARE(played.left(8000), Decode(WaveTag::ALaw, G711Tone(WaveTag::ALaw, 4000)));
    // Everything after the 8000 decoded bytes must be zero, so the 'Z' bytes of a trailing LIST
    // chunk would be caught here.
    QCOMPARE(played.mid(8000), QByteArray(played.size() - 8000, '\0'));
}

void TestACMWaveOut::truncatedHeadAtEveryByte()
{
    // A 58-byte head followed by 800 codes.
    const QByteArray full = MessageFile(WaveTag::ALaw, G711Tone(WaveTag::ALaw, 800));
    // Every proper prefix of the head, from the empty file up to one byte short, must fail with
    // exactly one non-empty message.
    for (int cut = 0; cut < 58; ++cut) {
        m_messages.Clear();
        const QString path = Write(QStringLiteral("cut.wav"), full.left(cut));
        TACMWaveOut p(nullptr, *m_sound, m_messages);
        QVERIFY2(!p.Open(path, -1), qPrintable(QString::number(cut)));
        QCOMPARE(m_messages.entries.size(), 1);
        QVERIFY(!m_messages.entries[0].text.isEmpty());
        QVERIFY(!p.Engine());
    }
    QVERIFY(m_sound->Playbacks().isEmpty());
}

void TestACMWaveOut::bufferedMode()
{
    TACMWaveOut p(nullptr, *m_sound, m_messages);
    const QByteArray codes = G711Tone(WaveTag::ALaw, 8 * 800);
    int next = 0, empties = 0, ends = 0;
    // Feeds the next 800-code block whenever this player reports a free slot and blocks remain,
    // which is how the eighth block gets in.
    p.OnBufferEmpty = [&](QObject* s) {
        ++empties;
        if (s == &p && next < 8) {
            p.Queue(codes.constData() + 800 * next);
            ++next;
        }
    };
    p.OnEnd = [&](QObject*) { ++ends; };
    // Buffered mode takes blocks from the caller instead of a file.
    QVERIFY(p.OpenBuffered(-1, FormatOut(G711Format(WaveTag::ALaw)), 800));
    QCOMPARE(p.Filename(), QString());
    QCOMPARE(p.Engine()->BufferCount(), 8);
    QCOMPARE(p.Engine()->TriggerPosition(), 5);
    // 800 a-law codes decode to 1600 bytes of 16-bit PCM.
    QCOMPARE(p.Engine()->BufferSize(), 1600);
    bool wait = false;
    // next counts the blocks queued. Queue returns true once the caller should wait.
    while (!wait && next < 8)
        wait = p.Queue(codes.constData() + 800 * next++);
    QVERIFY(wait); // seven blocks in: one slot left, the caller should wait
    QCOMPARE(next, 7);
    QVERIFY(p.Play());
    QTRY_COMPARE(ends, 1);
    QVERIFY(empties >= 1);
    // All eight blocks are played in order, whether they came from the loop or from the callback.
    QCOMPARE(m_sound->Playbacks().first().played, Decode(WaveTag::ALaw, codes));

    TACMWaveOut q(nullptr, *m_sound, m_messages);
    tWAVEFORMATEX gsm = G711Format(WaveTag::ALaw);
    // An unsupported tag makes the buffered open fail with two messages, in this order.
    gsm.wFormatTag = 0x31;
    QVERIFY(!q.OpenBuffered(-1, FormatOut(gsm), 800));
    QCOMPARE(m_messages.Texts(),
             (QStringList{QStringLiteral("Error acmStreamOpen\nResult =  512"), QStringLiteral("OpenACM Failed")}));
    QVERIFY(!q.Engine());
}

void TestACMWaveOut::dynCompress()
{
    QCOMPARE(TACMWaveOut::DynCompress(0), std::int16_t(0));
    QCOMPARE(TACMWaveOut::DynCompress(32767), std::int16_t(32767));
    QCOMPARE(TACMWaveOut::DynCompress(-32767), std::int16_t(-32767));
    // -32768 is clamped to -32767, so the curve stays symmetric.
    QCOMPARE(TACMWaveOut::DynCompress(-32768), std::int16_t(-32767));
    // Worked through: 32767 / ln 20 × ln(1 + 19 × 1000 / 32767) ≈ 10938 × 0.4573, or about 5002,
    // so 1000 is lifted about fivefold.
    const int mid = static_cast<int>(std::trunc(32767.0 / std::log(20.0) * std::log(1.0 + 19.0 * 1000 / 32767.0)));
    QCOMPARE(int(TACMWaveOut::DynCompress(1000)), mid);
    QCOMPARE(int(TACMWaveOut::DynCompress(-1000)), -mid);
    int last = 0;
    // Over the whole positive range, in steps of 7, the output never falls and never drops below
    // its input.
    for (int x = 0; x <= 32767; x += 7) {
        const int y = TACMWaveOut::DynCompress(static_cast<std::int16_t>(x));
        QVERIFY(y >= last && y >= x);
        last = y;
    }
}

// Runs without a GUI but with a QCoreApplication, whose thread the OnEnd checks compare against.
QTEST_GUILESS_MAIN(TestACMWaveOut)
#include "TestACMWaveOut.moc"
