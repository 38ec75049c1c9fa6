// pellaro-cli message play and info on the virtual back-end (clock sped up through the environment).
#include "AudioFixtures.h"

#include "TestFolders.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Each slot runs the pellaro-cli binary as a child process against the virtual audio back-end and
// checks its exit code, standard output and standard error; the WAV bytes under test are written
// into m_dir first.
class TestCliMessage : public QObject
{
    Q_OBJECT

private slots:
    void playsToTheEnd();
    void failures_data();
    void failures();
    void infoAgreesWithPlay_data();
    void infoAgreesWithPlay();

private:
    // Returns the child's exit code, -1 when it is still running after 30 s (it is then killed),
    // or -2 when it crashed, so neither can be mistaken for the program's own codes 0, 1 or 2.
    int Run(const QStringList& args, QByteArray& out, QByteArray& err, const QString& speed = QStringLiteral("10"));
    // Shared by every slot for the object's lifetime: it holds the files written by the tests and
    // the "work" folder that Run passes with --workfolder.
    QTemporaryDir m_dir;
};

// The environment is copied from the test's own, then PELLARO_AUDIO selects the virtual back-end
// and PELLARO_AUDIO_SPEED scales its clock. "--workfolder <m_dir>/work" always comes before the
// caller's arguments.
int TestCliMessage::Run(const QStringList& args, QByteArray& out, QByteArray& err, const QString& speed)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLARO_AUDIO"), QStringLiteral("virtual"));
    env.insert(QStringLiteral("PELLARO_AUDIO_SPEED"), speed);
    p.setProcessEnvironment(env);
    p.start(BinDir() + QStringLiteral("/pellaro-cli"),
            QStringList{QStringLiteral("--workfolder"), m_dir.filePath(QStringLiteral("work"))} + args);
    // On timeout out and err are left as they were, so a caller that reuses the buffers still sees
    // the previous run's text.
    if (!p.waitForFinished(30000)) {
        // Kill and reap the child before the QProcess goes out of scope.
        p.kill();
        p.waitForFinished();
        return -1;
    }
    out = p.readAllStandardOutput();
    err = p.readAllStandardError();
    // A crash reports -2 whatever exit code QProcess holds.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

void TestCliMessage::playsToTheEnd()
{
    // 20 s at ten times real time: about two seconds, one line a second.
    const QString path = m_dir.filePath(QStringLiteral("MESS340.WAV"));
    // 8000 × 20 a-law samples at 8000 Hz make 20 s; at speed 10 that is about two seconds of wall
    // time.
    QVERIFY(WriteTestFile(path, Fixture::MessageFile(WaveTag::ALaw, Fixture::G711Tone(WaveTag::ALaw, 8000 * 20))));
    QByteArray out, err;
    QCOMPARE(Run({QStringLiteral("message"), QStringLiteral("play"), path}, out, err), 0);
    // Trimmed so the final newline does not leave an empty last element that would fail the
    // three-part check.
    const QList<QByteArray> lines = out.trimmed().split('\n');
    QVERIFY2(lines.size() >= 2, out.constData());
    QCOMPARE(lines.first(), QByteArray("0 / 20"));
    // Starts below any position, so the first line passes the non-decreasing check.
    int last = -1;
    for (const QByteArray& l : lines) {
        const QList<QByteArray> parts = l.split(' ');
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[1], QByteArray("/"));
        QCOMPARE(parts[2], QByteArray("20"));
        const int pos = parts[0].toInt();
        QVERIFY(pos >= last && pos <= 20);
        last = pos;
    }
    // The final position printed must have reached at least 5 of the 20 s, so the progress went on
    // after the start.
    QVERIFY(last >= 5);
    QVERIFY(err.isEmpty());

    // 2.5 s: the total rounds to 3.
    const QString shortPath = m_dir.filePath(QStringLiteral("short.wav"));
    // 20000 samples at 8000 Hz are 2.5 s, which the header must round up to 3.
    QVERIFY(WriteTestFile(shortPath, Fixture::MessageFile(WaveTag::MuLaw, Fixture::G711Tone(WaveTag::MuLaw, 20000))));
    QCOMPARE(Run({QStringLiteral("message"), QStringLiteral("play"), shortPath}, out, err), 0);
    QCOMPARE(out.split('\n').first(), QByteArray("0 / 3"));
}

void TestCliMessage::failures_data()
{
    // "@" in args stands for the path of the bad.wav written from the file column; exitCode is 1
    // for file errors and 2 for an unknown subcommand; stderrHas only has to occur somewhere in
    // standard error.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrHas");
    // A RIFF header that declares 4 bytes and holds only the WAVE form type, so no fmt chunk can
    // be found.
    QTest::newRow("damaged") << QStringList{QStringLiteral("message"), QStringLiteral("play"), QStringLiteral("@")}
                             << QByteArray("RIFF\x04\0\0\0WAVE", 12) << 1 << QStringLiteral("has no format chunk.");
    QTest::newRow("not a wave file") << QStringList{QStringLiteral("message"), QStringLiteral("play"),
                                                    QStringLiteral("@")}
                                     << QByteArray("hello, this is text") << 1 << QStringLiteral("Error 265");
    QTest::newRow("missing") << QStringList{QStringLiteral("message"), QStringLiteral("play"),
                                            QStringLiteral("/nonexistent/x.wav")}
                             << QByteArray() << 1 << QStringLiteral("does not exist");
    // Relies on work/current holding no message: infoAgreesWithPlay removes the file it writes
    // there.
    QTest::newRow("no file, no message") << QStringList{QStringLiteral("message"), QStringLiteral("play")}
                                         << QByteArray() << 1 << QStringLiteral("There is no notification message");
    QTest::newRow("unknown subcommand") << QStringList{QStringLiteral("message"), QStringLiteral("sing")}
                                        << QByteArray() << 2 << QStringLiteral("unknown subcommand sing");
}

void TestCliMessage::failures()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QString, stderrHas);
    const QString path = m_dir.filePath(QStringLiteral("bad.wav"));
    // Written even for rows whose arguments never name it; an empty file column leaves bad.wav
    // empty.
    WriteTestFile(path, file);
    // Replaces "@" inside each argument, so only the rows that use the placeholder read bad.wav.
    args.replaceInStrings(QStringLiteral("@"), path);
    QByteArray out, err;
    QCOMPARE(Run(args, out, err), exitCode);
    QVERIFY2(QString::fromLocal8Bit(err).contains(stderrHas), err.constData());
    // Every failure must leave standard output empty, progress lines included.
    QVERIFY(out.isEmpty());
}

void TestCliMessage::infoAgreesWithPlay_data()
{
    // Each row is run through both "message info" and "message play" on the current folder's
    // message; an empty refusal means both succeed and info prints the listed lines.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("refusal");  // the player's message; empty: it plays
    QTest::addColumn<QStringList>("info"); // lines info prints after "File:"
    using namespace Fixture;
    // 4000 samples at 8000 Hz make 0.5 s.
    const QByteArray tone = G711Tone(WaveTag::ALaw, 4000); // 0.5 s
    tWAVEFORMATEX stereoALaw = G711Format(WaveTag::ALaw);
    stereoALaw.nChannels = 2;
    RecomputeFormat(stereoALaw);
    tWAVEFORMATEX mp3 = G711Format(WaveTag::ALaw);
    mp3.wFormatTag = 0x55;
    const QString acm = QStringLiteral("Error acmStreamOpen\nResult =  512");
    // An 18-byte fmt chunk of zeros; "%1" in a refusal is replaced by the full path of the message
    // file.
    QTest::newRow("all format fields zero") << Riff(Chunk("fmt ", QByteArray(18, '\0')) + Chunk("data", tone))
                                            << "%1 has a damaged format chunk." << QStringList();
    QTest::newRow("PCM at 1 Hz") << WaveFile(PcmFormat(1), QByteArray(8000, '\0')) << "Error buffer size 2"
                                 << QStringList();
    QTest::newRow("stereo a-law") << WaveFile(stereoALaw, tone) << acm << QStringList();
    QTest::newRow("format tag 0x55") << WaveFile(mp3, tone) << acm << QStringList();
    // The fmt chunk comes after the data chunk, and both commands report that as a missing data
    // chunk, not a missing format.
    QTest::newRow("data chunk before the fmt chunk")
        << Riff(Chunk("data", tone) + Chunk("fmt ", WriteFormat(G711Format(WaveTag::ALaw)))) << "%1 has no data chunk."
        << QStringList();
    QTest::newRow("not a wave file") << QByteArray("hello, this is text") << "Error 265" << QStringList();
    QTest::newRow("a-law message") << MessageFile(WaveTag::ALaw, tone) << QString()
                                   << QStringList{"Law:      a-law", "Format:   8000 Hz, 1 channel(s), 8 bits",
                                                  "Plays as: PCM 8000 Hz, 1 channel(s), 16 bits", "Length:   0.50 s"};
    // The data header declares 8000 bytes but only the 4000 tone bytes follow, so info reports
    // 0.50 s of sound against the 1.00 s the header promises.
    QTest::newRow("data cut short") << Riff(Chunk("fmt ", WriteFormat(G711Format(WaveTag::MuLaw))) +
                                            QByteArray("data") + U32(8000) + tone)
                                    << QString()
                                    << QStringList{"Law:      mu-law", "Format:   8000 Hz, 1 channel(s), 8 bits",
                                                   "Plays as: PCM 8000 Hz, 1 channel(s), 16 bits",
                                                   "Length:   0.50 s (the file declares 1.00 s)"};
    // 22050 bytes at 22050 Hz × 2 channels × 2 bytes (88200 bytes per second) make 0.25 s.
    QTest::newRow("PCM stereo 22050 Hz") << WaveFile(PcmFormat(22050, 2, 16), QByteArray(22050, '\0')) << QString()
                                         << QStringList{"Law:      PCM", "Format:   22050 Hz, 2 channel(s), 16 bits",
                                                        "Plays as: PCM 22050 Hz, 2 channel(s), 16 bits",
                                                        "Length:   0.25 s"};
}

void TestCliMessage::infoAgreesWithPlay()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, refusal);
    QFETCH(QStringList, info);
    // The file is the current folder's message: both commands find it there.
    const QString current = m_dir.filePath(QStringLiteral("work/current/"));
    // MESS340.6 in work/current is the message both commands use when no path is given.
    QVERIFY(WriteTestFile(current + QStringLiteral("MESS340.6"), file));
    QByteArray infoOut, infoErr, playOut, playErr;
    // Both commands run before any comparison, so a failing check cannot skip the removal below.
    const int infoExit = Run({QStringLiteral("message"), QStringLiteral("info")}, infoOut, infoErr);
    const int playExit = Run({QStringLiteral("message"), QStringLiteral("play")}, playOut, playErr);
    // Removed before the checks so a failed row leaves no message behind for the later rows or the
    // "no file, no message" row of failures.
    QFile::remove(current + QStringLiteral("MESS340.6"));
    QCOMPARE(infoExit, playExit);
    // Both commands must refuse a file in the same words, byte for byte.
    QCOMPARE(infoErr, playErr);
    if (!refusal.isEmpty()) {
        QCOMPARE(infoExit, 1);
        // Some refusals name the file, others do not.
        const QString expected =
            refusal.contains(QLatin1String("%1")) ? refusal.arg(current + QStringLiteral("MESS340.6")) : refusal;
        // Trimmed to drop the newline that ends the message.
        QCOMPARE(QString::fromLocal8Bit(infoErr).trimmed(), expected);
        QVERIFY(infoOut.isEmpty());
        return;
    }
    QCOMPARE(infoExit, 0);
    QVERIFY(infoErr.isEmpty());
    // The first line names the file only, without its folder.
    QCOMPARE(QString::fromLocal8Bit(infoOut).trimmed().split(QLatin1Char('\n')),
             QStringList{QStringLiteral("File:     MESS340.6")} + info);
}

QTEST_GUILESS_MAIN(TestCliMessage)
#include "TestCliMessage.moc"
