/*
 * Provides the two free functions of the sound interface: the text for a result code and the
 * factory that picks the back-end from environment variables. The virtual back-end's clock speed
 * and capture input are set up here from those variables.
 */
#include "SoundSystem.h"

#include "QtSound.h"
#include "VirtualSound.h"

#include <QCoreApplication>
#include <QtGlobal>

MMRESULT WaveGetErrorText(MMRESULT code, QString& text, int maxLength)
{
    const char* t = nullptr;
    switch (code) {
    case MMSYSERR::NoError:
        t = QT_TRANSLATE_NOOP("Audio", "The command was carried out.");
        break;
    case MMSYSERR::Error:
        t = QT_TRANSLATE_NOOP("Audio", "Undefined external error.");
        break;
    case MMSYSERR::BadDeviceId:
        t = QT_TRANSLATE_NOOP("Audio", "The device number is out of range: no such sound device.");
        break;
    case MMSYSERR::NotEnabled:
        t = QT_TRANSLATE_NOOP("Audio", "The driver failed to enable.");
        break;
    case MMSYSERR::Allocated:
        t = QT_TRANSLATE_NOOP("Audio", "The sound device is already in use by another program.");
        break;
    case MMSYSERR::InvalHandle:
        t = QT_TRANSLATE_NOOP("Audio", "The device handle is invalid.");
        break;
    case MMSYSERR::NoDriver:
        t = QT_TRANSLATE_NOOP("Audio", "No sound driver is present.");
        break;
    case MMSYSERR::NoMem:
        t = QT_TRANSLATE_NOOP("Audio", "Out of memory.");
        break;
    case MMSYSERR::NotSupported:
        t = QT_TRANSLATE_NOOP("Audio", "The function is not supported.");
        break;
    case MMSYSERR::BadErrNum:
        t = QT_TRANSLATE_NOOP("Audio", "The error number is out of range.");
        break;
    case MMSYSERR::InvalFlag:
        t = QT_TRANSLATE_NOOP("Audio", "An invalid flag was passed.");
        break;
    case MMSYSERR::InvalParam:
        t = QT_TRANSLATE_NOOP("Audio", "An invalid parameter was passed.");
        break;
    case WAVERR::BadFormat:
        t = QT_TRANSLATE_NOOP("Audio", "The audio format is not supported by the device.");
        break;
    case WAVERR::StillPlaying:
        t = QT_TRANSLATE_NOOP("Audio", "Buffers are still queued on the device.");
        break;
    case WAVERR::Unprepared:
        t = QT_TRANSLATE_NOOP("Audio", "The buffer was not prepared.");
        break;
    default:
        return MMSYSERR::BadErrNum;
    }
    // maxLength counts a terminator as the platform's buffers do: 128 allows 127 characters, and 0
    // or 1 gives an empty string because qMax clamps the count to 0.
    text = QCoreApplication::translate("Audio", t).left(qMax(0, maxLength - 1));
    return MMSYSERR::NoError;
}

std::unique_ptr<ISoundSystem> CreateSoundSystem()
{
    // Only the exact value "virtual" selects the virtual back-end.
    if (qgetenv("PELLARO_AUDIO") == "virtual") {
        VirtualSoundConfig cfg;
        bool ok = false;
        const double speed = qEnvironmentVariable("PELLARO_AUDIO_SPEED").toDouble(&ok);
        // A missing, unparsable, zero or negative speed runs the clock at 1.0.
        cfg.clock = std::make_shared<SteadyAudioClock>(ok && speed > 0 ? speed : 1.0);
        const QString input = qEnvironmentVariable("PELLARO_AUDIO_INPUT");
        if (input.startsWith(QLatin1String("tone:"))) {
            // An unparsable frequency becomes 0, which makes every sample 0.
            const double hz = input.mid(5).toDouble();
            // Each sample is computed from its frame index and the rate alone, so the tone does
            // not depend on buffer boundaries.
            cfg.generator = [hz](std::uint64_t frame, std::uint32_t rate) {
                return static_cast<std::int16_t>(16383.0 * std::sin(6.283185307179586 * hz * frame / rate));
            };
        } else if (!input.isEmpty()) {
            // Any other non-empty value is taken as a WAV path; when empty, the capture source
            // uses its own default tone.
            cfg.inputWav = input;
        }
        return std::make_unique<VirtualSoundSystem>(std::move(cfg));
    }
    return std::make_unique<QtSoundSystem>();
}
