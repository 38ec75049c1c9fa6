// Grabs the message tab idle, while recording (level bar) and while playing, on the virtual
// sound device. Usage: pellaro_message_screens OUTPUT_FOLDER
#include "ACMRecord.h"
#include "ACMWaveOut.h"
#include "Mbbuttonsf.h"
#include "ScriptedMessageService.h"
#include "Startup.h"
#include "TestFolders.h"
#include "VirtualSound.h"
#include "WindowParts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>

#include <cmath>

namespace {

// QPixmap::save chooses the image format from the file suffix; the line on stderr reports the
// widget's size at the moment of grabbing.
void Grab(QWidget* w, const QString& path)
{
    w->grab().save(path);
    fprintf(stderr, "wrote %s (%dx%d)\n", qPrintable(path), w->width(), w->height());
}

// Keeps handling events for at least ms milliseconds of real time, waiting at most 10 ms per pass,
// so repaints and work woken by a clock step are done before the next grab.
void Settle(int ms = 100)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    TempWorkFolder work;
    WriteTestFile(work.current() + "osreply.txt", "SONVAULT SV-300 V2.31\r\n");
    auto clock = std::make_shared<ManualAudioClock>();
    VirtualSoundConfig cfg;
    cfg.clock = clock;
    cfg.inputs = QStringList{QStringLiteral("Built-in Audio Analog Stereo"), QStringLiteral("USB Headset Microphone")};
    // A voice-like signal: a 220 Hz tone under a slow swell, at about half scale.
    cfg.generator = [](std::uint64_t frame, std::uint32_t rate) {
        const double t = double(frame) / rate;
        // Worked numbers: the envelope 1.2 + sin(...) runs from 0.2 to 2.2, so samples peak at
        // 9000 × 2.2 = 19800, inside the 16-bit range, and average 9000 × 1.2 = 10800 in
        // amplitude; the swell repeats about every 1.43 s.
        return static_cast<std::int16_t>(9000.0 * (1.2 + std::sin(2 * M_PI * 0.7 * t)) * std::sin(2 * M_PI * 220 * t));
    };
    VirtualSoundSystem sound(cfg);

    ScriptedMessageService messages;
    ServerSetupOptions options;
    options.workFolder = work.path();
    options.openUrl = [](const QUrl&) { return true; };
    options.soundSystem = &sound;
    PellaroWindows windows = CreatePellaroWindows(messages, options);
    TFormServerSetup* w = windows.FormServerSetup.get();
    PageControl1(w)->setCurrentIndex(1);
    w->show();
    Settle();
    Grab(w, out + "/message-idle.png");

    // Recording: 12.3 s captured so far.
    w->MbButtons1ButtonClick(MbButtons1(w), 4);
    // 48 blocks of 256 ms make 12288 ms, the 12.3 s named above. The seconds handler runs after
    // every fourth block (i = 3, 7, …, 47), 12 times in all, and Settle(15) gives each block time
    // to be handled before the clock moves on.
    for (int i = 0; i < 48; ++i) {
        clock->AdvanceMs(256);
        Settle(15);
        if (i % 4 == 3)
            w->SecondsTimerTimer();
    }
    // The timer handler is called directly, so the level bar and labels are refreshed once before
    // the grab.
    w->Timer1Timer();
    Settle();
    Grab(w, out + "/message-recording.png");
    w->MbButtons1ButtonClick(MbButtons1(w), 2);

    // Playing the new message, at second 5 of 12.
    w->MbButtons1ButtonClick(MbButtons1(w), 1);
    // The play position is set to second 5, then the clock moves 300 ms and events are handled
    // before the display is refreshed.
    ACMWaveOut1(w)->SetTimePosition(5);
    clock->AdvanceMs(300);
    Settle();
    w->Timer1Timer();
    Settle();
    Grab(w, out + "/message-playing.png");
    w->MbButtons1ButtonClick(MbButtons1(w), 2);
    // The exit status is 0 only when no box was raised through the scripted service during the
    // whole run.
    return messages.entries.isEmpty() ? 0 : 1;
}
