// The Qt Multimedia back-end on a real PulseAudio server (the private one that
// scripts/pulse.sh starts). Skips with a message when no server is reachable.
#include "ACMWaveOut.h"
#include "AudioFixtures.h"
#include "QtSound.h"

#include "ScriptedMessageService.h"
#include "TestFolders.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

class TestPulse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outputPlaysAndReportsDone();
    void inputCapturesFromMonitor();
    void playerPlaysMessageToTheEnd();
    void pauseResumesWherePaused_data();
    void pauseResumesWherePaused();
};

namespace {

// Where `window` occurs in `source` (the index of its first sample), by the smallest
// squared difference; -1 when nothing is close.
int Locate(const std::vector<std::int16_t>& source, const std::int16_t* window, int n)
{
    int best = -1;
    double bestErr = 0;
    for (int at = 0; at + n <= int(source.size()); ++at) {
        double err = 0;
        for (int i = 0; i < n && (best < 0 || err < bestErr); ++i) {
            const double d = double(source[size_t(at + i)]) - window[i];
            err += d * d;
        }
        if (best < 0 || err < bestErr) {
            best = at;
            bestErr = err;
        }
    }
    return bestErr < 1.0 * n ? best : -1; // exact but for rounding
}

// Plays `pcm` (8000 Hz 16-bit mono) through Qt's own QAudioSink, pausing for pauseMs
// after atMs: the same sound-server calls as our back-end, without our code around them.
void PlayWithQtAlone(const QByteArray& pcm, int atMs, int pauseMs)
{
    QAudioFormat f;
    f.setSampleRate(8000);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    QBuffer buffer;
    buffer.setData(pcm);
    buffer.open(QIODevice::ReadOnly);
    QAudioSink sink(QMediaDevices::defaultAudioOutput(), f);
    sink.setBufferSize(1600); // 100 ms, as our back-end asks
    sink.start(&buffer);
    QTest::qWait(atMs);
    sink.suspend();
    QTest::qWait(pauseMs);
    sink.resume();
    QTRY_VERIFY_WITH_TIMEOUT(sink.state() == QAudio::IdleState, 10000);
    sink.stop();
}

} // namespace

void TestPulse::initTestCase()
{
    if (QMediaDevices::audioOutputs().isEmpty())
        QSKIP("no PulseAudio server reachable: start one with eval \"$(scripts/pulse.sh start DIR)\" "
              "or run scripts/test.sh");
}

void TestPulse::outputPlaysAndReportsDone()
{
    QtSoundSystem sound;
    QVERIFY(sound.WaveOutNumDevs() >= 1);
    QString name;
    QCOMPARE(sound.WaveOutGetDevCaps(-1, name), MMSYSERR::NoError);
    QVERIFY(!name.isEmpty());
    std::unique_ptr<IWaveOut> out;
    QCOMPARE(sound.WaveOutOpen(out, -1, PcmFormat(8000)), MMSYSERR::NoError);
    QCOMPARE(out->Pause(), MMSYSERR::NoError);
    QByteArray a(8000, '\0'), b(8000, '\0'); // 0.5 s each
    tWaveHdr ha{a.data(), 8000}, hb{b.data(), 8000};
    out->PrepareHeader(ha);
    out->PrepareHeader(hb);
    QCOMPARE(out->Write(ha), MMSYSERR::NoError);
    QCOMPARE(out->Write(hb), MMSYSERR::NoError);
    QTest::qWait(300);
    tWaveHdr* done = nullptr;
    QVERIFY(!out->TakeDone(done)); // paused before the start: nothing taken
    QElapsedTimer t;
    t.start();
    QCOMPARE(out->Restart(), MMSYSERR::NoError);
    QList<tWaveHdr*> order;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            while (out->TakeDone(done))
                order << done;
            return order.size() == 2;
        }(),
        5000);
    QCOMPARE(order, (QList<tWaveHdr*>{&ha, &hb}));
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 std::uint32_t pos = 0;
                                 out->GetPosition(PositionUnit::Bytes, pos);
                                 return pos >= 15200;
                             }()),
                             5000);
    QVERIFY2(t.elapsed() < 1500 * 1.5, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(out->Reset(), MMSYSERR::NoError);
    QCOMPARE(out->Close(), MMSYSERR::NoError);
}

void TestPulse::inputCapturesFromMonitor()
{
    QtSoundSystem sound;
    if (sound.WaveInNumDevs() == 0)
        QSKIP("the PulseAudio server offers no input device");
    // The monitor of the sink always delivers (silence at least); a pipe source only when fed.
    int device = -1;
    for (int i = 0; i < int(sound.WaveInNumDevs()); ++i) {
        QString name;
        if (sound.WaveInGetDevCaps(i, name) == MMSYSERR::NoError && name == QLatin1String("MonitorMic"))
            device = i;
    }
    std::unique_ptr<IWaveIn> in;
    QCOMPARE(sound.WaveInOpen(in, device, PcmFormat(8000), nullptr), MMSYSERR::NoError);
    QList<tWaveHdr*> data;
    bool opened = false, closed = false;
    QCOMPARE(sound.WaveInOpen(in, device, PcmFormat(8000),
                              [&](WaveInMsg m, tWaveHdr* h) {
                                  if (m == WaveInMsg::Data)
                                      data << h;
                                  opened |= m == WaveInMsg::Open;
                                  closed |= m == WaveInMsg::Close;
                              }),
             MMSYSERR::NoError);
    QByteArray b1(3200, '\x55'), b2(3200, '\x55');
    tWaveHdr h1{b1.data(), 3200}, h2{b2.data(), 3200};
    in->PrepareHeader(h1);
    in->AddBuffer(h1);
    in->PrepareHeader(h2);
    in->AddBuffer(h2);
    QCOMPARE(in->Start(), MMSYSERR::NoError);
    QTRY_COMPARE_WITH_TIMEOUT(data.size(), 2, 5000);
    QVERIFY(opened);
    QCOMPARE(data[0], &h1);
    QCOMPARE(h2.dwBytesRecorded, 3200u);
    in->Reset();
    in->Close();
    QTRY_VERIFY(closed);
}

void TestPulse::playerPlaysMessageToTheEnd()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MESS340.WAV"));
    QVERIFY(WriteTestFile(path, Fixture::MessageFile(WaveTag::ALaw, Fixture::G711Tone(WaveTag::ALaw, 20000))));
    QtSoundSystem sound;
    ScriptedMessageService messages;
    TACMWaveOut player(nullptr, sound, messages);
    int ends = 0;
    player.OnEnd = [&](QObject*) { ++ends; };
    QElapsedTimer t;
    t.start();
    QVERIFY2(player.Open(path, -1), qPrintable(messages.Texts().join(QLatin1Char('|'))));
    QCOMPARE(player.GetTimeTotal(), 2500u);
    QVERIFY(player.Play());
    std::uint32_t maxPos = 0;
    QList<std::uint32_t> seen;
    while (ends == 0 && t.elapsed() < 10000) {
        const std::uint32_t pos = player.GetTimePosition();
        if (seen.isEmpty() || seen.last() != pos)
            seen << pos;
        maxPos = std::max(maxPos, pos);
        QTest::qWait(20);
    }
    QCOMPARE(ends, 1);
    QVERIFY2(maxPos >= 2, qPrintable(QString::number(maxPos)));
    QVERIFY(seen.contains(1u)); // the position advanced second by second
    // Real time: the end comes once the three one-second blocks have been heard.
    QVERIFY2(t.elapsed() >= 2850 && t.elapsed() <= 3000 * 3 / 2, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(player.GetState(), TACMWaveOut::Closed);
    QVERIFY(messages.entries.isEmpty());
}

void TestPulse::pauseResumesWherePaused_data()
{
    QTest::addColumn<bool>("ours"); // false: Qt's QAudioSink alone, for comparison
    QTest::newRow("player on our back-end") << true;
    QTest::newRow("Qt's QAudioSink alone") << false;
}

// Plays 2 s of noise, pauses for 300 ms after about 0.8 s and resumes, while parec records
// what the sink renders. The recording must be the noise with a gap of silence: the
// sound after the gap continues where the sound before it stopped. The offset (source
// samples skipped, negative: repeated) is printed; on PulseAudio it is not always 0, with
// Qt's QAudioSink alone just as with our back-end (docs/audio.md), so only a bound of
// 100 ms is checked.
void TestPulse::pauseResumesWherePaused()
{
    QFETCH(bool, ours);
    if (QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
        QSKIP("parec is not installed (Debian package pulseaudio-utils): nothing records the sink");
    std::vector<std::int16_t> source(16000);
    QByteArray codes(int(source.size()), '\0');
    std::uint32_t seed = 12345;
    for (size_t i = 0; i < source.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        codes[int(i)] = static_cast<char>(seed >> 24);
        source[i] = G711::ALawToLinear(static_cast<std::uint8_t>(codes[int(i)])); // never 0
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("noise.wav"));
    QVERIFY(WriteTestFile(path, Fixture::MessageFile(WaveTag::ALaw, codes)));

    QProcess rec;
    rec.start(QStringLiteral("parec"),
              {QStringLiteral("-d"), QStringLiteral("vsink.monitor"), QStringLiteral("--rate=8000"),
               QStringLiteral("--channels=1"), QStringLiteral("--format=s16le"), QStringLiteral("--raw"),
               QStringLiteral("--latency-msec=10")});
    QVERIFY(rec.waitForStarted(5000));
    QTest::qWait(300);
    if (ours) {
        QtSoundSystem sound;
        ScriptedMessageService messages;
        TACMWaveOut player(nullptr, sound, messages);
        int ends = 0;
        player.OnEnd = [&](QObject*) { ++ends; };
        QVERIFY2(player.Open(path, -1), qPrintable(messages.Texts().join(QLatin1Char('|'))));
        QVERIFY(player.Play());
        QTest::qWait(800);
        QVERIFY(player.Pause());
        QTest::qWait(300);
        QVERIFY(player.Play());
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 10000);
    } else {
        PlayWithQtAlone(QByteArray(reinterpret_cast<const char*>(source.data()), int(source.size() * 2)), 800, 300);
    }
    QTest::qWait(300);
    rec.terminate();
    QVERIFY(rec.waitForFinished(5000));
    const QByteArray raw = rec.readAllStandardOutput();
    std::vector<std::int16_t> got(size_t(raw.size() / 2));
    std::memcpy(got.data(), raw.constData(), got.size() * 2);

    // The sound: from its first non-zero sample; the pause: the longest run of zeros inside.
    size_t first = 0;
    while (first < got.size() && got[first] == 0)
        ++first;
    size_t gapStart = 0, gapLength = 0;
    for (size_t i = first; i < got.size();) {
        size_t j = i;
        while (j < got.size() && got[j] == 0)
            ++j;
        if (j < got.size() && j - i > gapLength) {
            gapStart = i;
            gapLength = j - i;
        }
        i = j + 1;
    }
    QVERIFY2(gapLength > 8000 / 5,
             qPrintable(QStringLiteral("no pause heard (longest gap %1 samples)").arg(gapLength)));
    // Windows of n samples next to the gap, found in the source. A window that does not
    // match (a splice the sink's rewind left right at the edge) is moved further away.
    const int n = 64;
    int pausedAt = -1, resumedAt = -1;
    for (int k = 0; k < 8 && pausedAt < 0; ++k) {
        const std::int64_t from = std::int64_t(gapStart) - (k + 1) * n;
        const int at = from >= std::int64_t(first) ? Locate(source, got.data() + from, n) : -1;
        if (at >= 0)
            pausedAt = at + (k + 1) * n; // the first source sample not heard before the pause
    }
    for (int k = 0; k < 8 && resumedAt < 0; ++k) {
        const size_t from = gapStart + gapLength + size_t(k * n);
        const int at = from + n <= got.size() ? Locate(source, got.data() + from, n) : -1;
        if (at >= 0)
            resumedAt = at - k * n;
    }
    if (pausedAt < 0 || resumedAt < 0) {
        QFile dump(QDir::temp().filePath(QStringLiteral("pellaro-pause-recording.raw")));
        if (dump.open(QIODevice::WriteOnly))
            dump.write(raw);
        qWarning("gap at %d, %d samples; recording kept in %s", int(gapStart), int(gapLength),
                 qPrintable(dump.fileName()));
    }
    QVERIFY2(pausedAt >= 0 && resumedAt >= 0, "the recorded sound is not the played noise");
    const int offset = resumedAt - pausedAt;
    qInfo("paused before source sample %d, resumed at %d: offset %+d samples (%.2f ms); pause %.0f ms", pausedAt,
          resumedAt, offset, offset / 8.0, gapLength / 8.0);
    // A fault of ours (a buffer played twice or skipped) moves it by a whole block (8000).
    QVERIFY2(std::abs(offset) <= 800, qPrintable(QString::number(offset)));
    // The recording starts with the message, give or take what the sink had already
    // rendered to its monitor when the stream joined (the same as at the resume).
    const int start = Locate(source, got.data() + first, n);
    QVERIFY2(start >= 0 && start <= 800, qPrintable(QString::number(start)));
}

QTEST_GUILESS_MAIN(TestPulse)
#include "TestPulse.moc"
