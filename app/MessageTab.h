#pragma once

#include "ServerSetupTab.h"

#include <QColor>
#include <QStringList>

#include <cstdint>
#include <memory>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class ISoundSystem;
class TACMRecord;
class TACMWaveOut;
class TMbButtons;
class UiThreadMessages;

// The product names of the sound-input devices, in device order.
QStringList SystemCaptureDevices();
// The names of the input devices of a sound system, in device order (for the real devices
// the full names of SystemCaptureDevices()).
QStringList CaptureDevicesOf(ISoundSystem& sound);

// The "Notification message" tab: records the message through the capture-to-encoder
// component into "announce.wav", places it in the local copy as "MESS340.6" or
// "MESS340.WAV", plays it, seeks in it and deletes it.
class TMessageTab final : public TServerSetupTab
{
    Q_OBJECT

public:
    TMessageTab(ConfigSnapshot& snapshot, IMessageService& messages, QWidget* parent = nullptr);
    ~TMessageTab() override;

    // The transport strip's pictures from FOLDER; false (and why) when they cannot be read.
    bool LoadPictures(const QString& folder, QString* error);
    // The capture-to-encoder component, the player and the timers, working in WORKFOLDER (ends
    // with '/'). SOUND: the sound devices (must outlive the tab); null: the system's, owned.
    // The strip takes the colour PAGES fills its pages with.
    void CreateComponents(const QString& workFolder, ISoundSystem* sound, QTabWidget* pages);
    // The recording devices offered after "Default Audio Device".
    void SetCaptureDevices(const QStringList& names);
    void StartTimers();

    // Shows the message's length and the audio law the device report asks for.
    void ShowSnapshot();

    bool Recording() const { return m_recording; }
    ISoundSystem& SoundSystem() const { return *m_sound; }
    // The capture device of the chosen item (item 0, the default device, gives -1).
    int RecordDevice() const;
    // The format tag of the chosen law: 6 a-law, 7 mu-law.
    std::uint16_t RecordFormatTag() const;
    // The level meter's value for a peak: the whole part of sqrt(peak / 32768) x 100, at most 100.
    static int RecordLevel(std::uint32_t peak);
    // The level bar's colour for a level: navy, red at 100; shaded to read on the palette's base.
    QColor LevelColour(int level) const;

    // Handlers, named after their control and event.
    void DeleteMsgClick();
    void MbButtons1ButtonClick(QObject* Sender, std::int32_t Seconds); // Seconds: button index 0..4
    void Timer1Timer();
    void SecondsTimerTimer();
    void ACMWaveOut1End(QObject* Sender);

signals:
    // Every 200 ms, before the level meter and the playback display are updated.
    void Ticked();

private:
    void DestroyComponents();
    QString CurrentFolder() const;
    void StartRecording();
    void StopRecording();
    void StopPlayback();
    void SetLevel(int level);

    QPushButton* DeleteMsg = nullptr;
    QComboBox* RecordDevicesCB = nullptr;
    QGroupBox* AudioFormatChoice = nullptr;
    QButtonGroup* AudioFormatChoiceItems = nullptr;
    TMbButtons* MbButtons1 = nullptr;
    QProgressBar* RecordLevelPg = nullptr;
    QLabel* DurationL = nullptr;
    QProgressBar* DurationPB = nullptr;
    QLabel* PlaybackL = nullptr;
    TACMRecord* ACMRecord1 = nullptr;   // capture and encoder, owned
    TACMWaveOut* ACMWaveOut1 = nullptr; // player of the message file, owned
    QTimer* Timer1 = nullptr;           // 200 ms: level meter and playback display
    QTimer* SecondsTimer = nullptr;     // 1000 ms: seconds while recording

    QString m_WorkFolder;
    std::unique_ptr<ISoundSystem> m_ownedSound;
    ISoundSystem* m_sound = nullptr;
    // What the sound components show goes through this, so that a box raised on the
    // player's worker thread still opens on the user-interface thread.
    std::unique_ptr<UiThreadMessages> m_audioMessages;
    bool m_recording = false;
    bool m_recordStarting = false;              // between the start of capture and the file's open
    std::int32_t m_secondsBeforeRecording = -1; // MessageSeconds of the message a recording may replace
};
