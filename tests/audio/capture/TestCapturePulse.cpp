// Capture on a real PulseAudio server (the private one of scripts/pulse.sh): known
// speech is fed into its pipe source and must come back in the message file exactly
// as the reference coder encodes it. Skips with a message when no such server is running.
#include "ACMRecord.h"
#include "QtSound.h"

#include "CaptureFixtures.h"
#include "ScriptedMessageService.h"
#include "TestFolders.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace CaptureFixture;

namespace {

// Writes data into the FIFO without ever blocking for long; gives up at the deadline.
class FifoFeeder
{
public:
    FifoFeeder(const QString& fifo, QByteArray data) : m_data(std::move(data))
    {
        // POSIX: opening a FIFO write-only with O_NONBLOCK fails at once (ENXIO) when no reader
        // has it open, instead of blocking; with the descriptor non-blocking, a full pipe makes
        // write return -1 rather than wait.
        m_fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        // The thread is started only after m_data and m_fd are set, and it reads both of them.
        if (m_fd >= 0)
            m_thread = std::thread([this] { Run(); });
        else
            m_error = QStringLiteral("cannot open the pipe source's FIFO %1: %2").arg(fifo, qt_error_string(errno));
    }
    // m_stop is set and the thread is joined before the descriptor is closed, so the thread never
    // writes to a closed or reused descriptor.
    ~FifoFeeder()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    QString Error() const { return m_error; }
    // The feeder thread may still be raising this value while it is read, hence the atomic.
    qint64 Written() const { return m_written.load(); }

private:
    // Runs on the feeder thread until every byte is written, m_stop is set, or 20 s have passed; a
    // partial write advances m_written by what was taken, and a failed write (pipe full) sleeps 5
    // ms and tries again.
    void Run()
    {
        QElapsedTimer t;
        t.start();
        while (!m_stop && m_written < m_data.size() && t.elapsed() < 20000) {
            const ssize_t n =
                ::write(m_fd, m_data.constData() + m_written, static_cast<size_t>(m_data.size() - m_written));
            if (n > 0)
                m_written += n;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Written only by the constructor, so the thread can read it without locking.
    QByteArray m_data;
    int m_fd = -1;
    QString m_error;
    std::thread m_thread;
    // Set by the destructor on the test thread and read by the feeder thread in Run.
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_written{0};
};

} // namespace

class TestCapturePulse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void capturesFedSpeechBitExact();

private:
    QString m_fifo;
    // Stays negative unless initTestCase finds an input named PipeSource, and then the tests skip.
    int m_device = -2;
};

void TestCapturePulse::initTestCase()
{
    // scripts/pulse.sh sets this variable together with PULSE_RUNTIME_PATH.
    m_fifo = qEnvironmentVariable("PELLARO_PULSE_FIFO");
    if (qEnvironmentVariableIsEmpty("PULSE_RUNTIME_PATH") || m_fifo.isEmpty())
        QSKIP("no private PulseAudio server: run scripts/test.sh, or start one with "
              "eval \"$(scripts/pulse.sh start DIR)\" (sets PULSE_RUNTIME_PATH and PELLARO_PULSE_FIFO)");
    if (QMediaDevices::audioInputs().isEmpty())
        QSKIP("the PulseAudio server named by PULSE_RUNTIME_PATH offers no input device (not running?)");
    QtSoundSystem sound;
    // Device indexes run from 0 to WaveInNumDevs() − 1; if several inputs are named PipeSource,
    // the last one found is used.
    for (std::uint32_t i = 0; i < sound.WaveInNumDevs(); ++i) {
        QString name;
        if (sound.WaveInGetDevCaps(static_cast<int>(i), name) == MMSYSERR::NoError &&
            name == QLatin1String("PipeSource"))
            m_device = static_cast<int>(i);
    }
    if (m_device < 0)
        QSKIP("the PulseAudio server has no \"PipeSource\" input (not the one of scripts/pulse.sh)");
}

void TestCapturePulse::capturesFedSpeechBitExact()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    const QString error = MakeSpeechWav(wav, QStringLiteral("Recording through the sound server."));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const std::vector<std::int16_t> speech = ReadSamples(wav);
    // More than 8000 samples is more than one second at 8000 Hz.
    QVERIFY(speech.size() > 8000);
    // The speech, then silence up to whole buffers and one buffer more.
    QByteArray fed = Bytes(speech.data(), speech.size());
    // Pads to the next 4096-byte boundary and adds one buffer more; for example 17000 bytes gets
    // 4096 − 616 + 4096 = 7576 zero bytes, making 24576 (six buffers), and a size already on the
    // boundary gets 8192.
    fed.append(QByteArray(4096 - fed.size() % 4096 + 4096, '\0'));

    QtSoundSystem sound;
    ScriptedMessageService messages;
    TACMRecord rec(nullptr, sound, messages);
    int buffers = 0;
    // The handler TACMRecord installed is copied and called first, and buffers is counted after
    // it, as in TestACMRecord's rig.
    TNotifyEvent inner = rec.Recorder()->OnSample;
    rec.Recorder()->OnSample = [&](QObject* sender) {
        inner(sender);
        ++buffers;
    };
    rec.SetTargetFormat(FormatOut(G711Format(WaveTag::ALaw)));
    QVERIFY(rec.StartRecorder(m_device));
    const QString path = dir.filePath(QStringLiteral("announce.wav"));
    QVERIFY(rec.BeginFile(path));
    QTest::qWait(300); // the stream is connected before anything is fed
    {
        // The scope destroys the feeder (the thread is joined, the FIFO closed) before the file is
        // ended.
        FifoFeeder feeder(m_fifo, fed);
        QVERIFY2(feeder.Error().isEmpty(), qPrintable(feeder.Error()));
        // Waits until the buffers seen cover all the fed bytes, at 4096 PCM bytes per buffer; the
        // 20 s timeout matches the feeder's own deadline.
        QTRY_VERIFY_WITH_TIMEOUT(static_cast<qint64>(buffers) * 4096 >= fed.size(), 20000);
        // Every fed byte reached the FIFO, so none of the speech can be missing for lack of
        // feeding.
        QCOMPARE(feeder.Written(), static_cast<qint64>(fed.size()));
    }
    rec.EndFile();
    rec.StopRecorder();
    QVERIFY(messages.entries.isEmpty());

    const QByteArray file = ReadTestFile(path);
    QVERIFY(file.size() >= 58);
    const std::uint32_t n = static_cast<std::uint32_t>(file.size() - 58);
    // A whole number of 2048-byte a-law blocks, one byte per sample.
    QCOMPARE(n % 2048, 0u);
    QCOMPARE(file.left(58), MessageHead(WaveTag::ALaw, n));
    // The same length rule on PCM bytes (two per a-law byte); for example n = 12288 gives 24576 /
    // 16000.5 = 1.54, so 1 s.
    QCOMPARE(rec.Duration(), static_cast<std::int32_t>(n * 2 / 16000.5));
    const QByteArray expected = ReferenceEncode(Bytes(speech.data(), speech.size()), QStringLiteral("a-law"));
    // Searched for anywhere in the captured bytes, since the file also holds the padding and
    // whatever the source delivered before feeding began.
    QVERIFY2(
        file.mid(58).contains(expected),
        qPrintable(
            QStringLiteral("the fed speech (%1 bytes) is not in the %2 captured bytes").arg(expected.size()).arg(n)));
}

QTEST_GUILESS_MAIN(TestCapturePulse)
#include "TestCapturePulse.moc"
