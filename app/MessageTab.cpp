#include "MessageTab.h"

#include "ACMRecord.h"
#include "ACMWaveOut.h"
#include "ConfigSnapshot.h"
#include "Contrast.h"
#include "Mbbuttonsf.h"
#include "MessageFile.h"
#include "MessageService.h"
#include "QtSound.h"
#include "RecorderRules.h"
#include "SoundSystem.h"
#include "UiThreadMessages.h"
#include "WorkFolder.h"

#include <QAudioDevice>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace TabParts;

namespace {

constexpr int kLevelIntervalMs = 200;
constexpr int kSecondsIntervalMs = 1000;
// Event-loop passes between the start of capture and the open of the file: the first
// buffers only drive the level meter.
constexpr int kStartPasses = 100;

// The level bar's two meanings; each is shaded as far as needed to stand out from the
// palette's base (the bar's groove), so that a dark theme shows them too.
const QColor kLevelNormal(0, 0, 128); // navy
const QColor kLevelFull(255, 0, 0);   // red

// The colour the style fills a tab page with; styles often draw it lighter than the
// window, so a control that paints its own background would stand out as a grey block.
QColor TabPageColour(QTabWidget* tabs)
{
    constexpr int side = 48;
    QStyleOptionTabWidgetFrame option;
    option.initFrom(tabs);
    option.rect = QRect(0, 0, side, side);
    QPixmap pixmap(side, side);
    pixmap.fill(tabs->palette().color(QPalette::Window));
    {
        QPainter painter(&pixmap);
        tabs->style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, tabs);
    }
    return pixmap.toImage().pixelColor(side / 2, side / 2);
}

} // namespace

QStringList SystemCaptureDevices()
{
    QStringList names;
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    for (const QAudioDevice& device : inputs)
        names << device.description();
    return names;
}

QStringList CaptureDevicesOf(ISoundSystem& sound)
{
    // The real devices in the order the sound system numbers them, with their full names.
    if (dynamic_cast<QtSoundSystem*>(&sound))
        return SystemCaptureDevices();
    QStringList names;
    const std::uint32_t count = sound.WaveInNumDevs();
    for (std::uint32_t i = 0; i < count; ++i) {
        QString name;
        if (sound.WaveInGetDevCaps(static_cast<int>(i), name) != MMSYSERR::NoError)
            name = QCoreApplication::translate("TFormServerSetup", "Input %1").arg(i + 1);
        names << name;
    }
    return names;
}

TMessageTab::TMessageTab(ConfigSnapshot& snapshot, IMessageService& messages, QWidget* parent)
    : TServerSetupTab(snapshot, messages, "TabSheetMessage", parent)
{
    QWidget* panel = LeftPanel();
    PanelLabel(panel, tr("Message:"));
    DeleteMsg = PanelButton(panel, tr("&Delete"), "DeleteMsg");
    AddLoadSave(panel, "ButtonUpdateLocal2", "ButtonUpdateFaxServer2");
    connect(DeleteMsg, &QPushButton::clicked, this, &TMessageTab::DeleteMsgClick);

    // The right part: a column as wide as its widest control (the strip's design width at
    // least); the room beyond it stays empty.
    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("MessagePanel"));
    MbButtons1 = new TMbButtons(right);
    MbButtons1->setObjectName(QStringLiteral("MbButtons1"));
    MbButtons1->setMinimumSize(289, 81);
    MbButtons1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    MbButtons1->SetRecordButton(true);
    MbButtons1->setAccessibleName(tr("Message player"));
    MbButtons1->SetButtonNames(
        {tr("Back 15 seconds"), tr("Play / Pause"), tr("Stop"), tr("Forward 15 seconds"), tr("Record")});
    MbButtons1->OnButtonClick = [this](TMbButtons* Sender, std::int32_t Seconds) {
        MbButtons1ButtonClick(Sender, Seconds);
    };

    RecordLevelPg = new QProgressBar(right);
    RecordLevelPg->setObjectName(QStringLiteral("RecordLevelPg"));
    RecordLevelPg->setRange(0, 100);
    RecordLevelPg->setTextVisible(false);
    RecordLevelPg->setFixedHeight(14);
    RecordLevelPg->setAccessibleName(tr("Recording level"));

    auto* durationCaption = new QLabel(tr("Duration:"), right);
    DurationL = new QLabel(right);
    DurationL->setObjectName(QStringLiteral("DurationL"));
    DurationL->setAccessibleName(tr("Duration"));
    DurationPB = new QProgressBar(right);
    DurationPB->setObjectName(QStringLiteral("DurationPB"));
    DurationPB->setRange(0, 100);
    DurationPB->setValue(0);
    DurationPB->setTextVisible(false);
    DurationPB->setFixedHeight(14);
    DurationPB->setAccessibleName(tr("Playback position"));
    auto* playbackCaption = new QLabel(tr("Playback:"), right);
    PlaybackL = new QLabel(right);
    PlaybackL->setObjectName(QStringLiteral("PlaybackL"));
    PlaybackL->setAccessibleName(tr("Playback"));

    auto* deviceCaption = new QLabel(tr("Recording device:"), right);
    deviceCaption->setObjectName(QStringLiteral("RecordDevicesLabel"));
    RecordDevicesCB = new QComboBox(right);
    RecordDevicesCB->setObjectName(QStringLiteral("RecordDevicesCB"));
    RecordDevicesCB->setAccessibleName(tr("Recording device"));
    // A long device name is shortened in the field, not widening the window; the list shows it whole.
    RecordDevicesCB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    RecordDevicesCB->setMinimumContentsLength(20);
    deviceCaption->setBuddy(RecordDevicesCB);
    AudioFormatChoice = MakeRadioGroup(right, "AudioFormatChoice", tr("Audio recording format"),
                                       {tr("a-Law (other countries)"), tr("mu-Law (U.S.A.)")}, AudioFormatChoiceItems);

    auto* times = new QGridLayout;
    times->setContentsMargins(0, 0, 0, 0);
    times->setHorizontalSpacing(6);
    times->setVerticalSpacing(4);
    times->addWidget(durationCaption, 0, 0);
    times->addWidget(DurationL, 0, 1);
    times->addWidget(DurationPB, 1, 0, 1, 2);
    times->addWidget(playbackCaption, 2, 0);
    times->addWidget(PlaybackL, 2, 1);
    times->setColumnMinimumWidth(0, 70);
    times->setColumnStretch(1, 1);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(MbButtons1);
    column->addWidget(RecordLevelPg);
    column->addLayout(times);
    column->addSpacing(4);
    column->addWidget(deviceCaption);
    column->addWidget(RecordDevicesCB);
    column->addWidget(AudioFormatChoice);
    column->addStretch(1);
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(16, 16, 16, 8);
    rightLayout->addLayout(column);
    rightLayout->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(right, 1);
}

TMessageTab::~TMessageTab()
{
    // The sound components use the sound system and the message adapter, which go with
    // the members; the children of the tab would go only after them.
    DestroyComponents();
}

bool TMessageTab::LoadPictures(const QString& folder, QString* error)
{
    return MbButtons1->LoadImages(folder, true, error);
}

void TMessageTab::SetCaptureDevices(const QStringList& names)
{
    RecordDevicesCB->clear();
    RecordDevicesCB->addItem(tr("Default Audio Device"));
    RecordDevicesCB->addItems(names);
    RecordDevicesCB->setCurrentIndex(0);
}

void TMessageTab::StartTimers()
{
    Timer1->start();
    SecondsTimer->start();
}

QString TMessageTab::CurrentFolder() const
{
    return CurrentFolderOf(m_WorkFolder);
}

void TMessageTab::ShowSnapshot()
{
    if (m_snapshot.MessagePresent && m_snapshot.MessageSeconds != -1)
        DurationL->setText(QString::number(m_snapshot.MessageSeconds));
    else
        DurationL->clear();
    DeleteMsg->setEnabled(m_snapshot.MessagePresent);
    switch (LawFromReport(m_snapshot.DeviceReport)) {
    case ReportLaw::MuLaw:
        AudioFormatChoiceItems->button(1)->setChecked(true);
        break;
    case ReportLaw::ALaw:
        AudioFormatChoiceItems->button(0)->setChecked(true);
        break;
    case ReportLaw::Unchanged:
        break;
    }
}

void TMessageTab::CreateComponents(const QString& workFolder, ISoundSystem* sound, QTabWidget* pages)
{
    m_WorkFolder = workFolder;
    if (sound) {
        m_sound = sound;
    } else {
        m_ownedSound = CreateSoundSystem();
        m_sound = m_ownedSound.get();
    }
    m_audioMessages = std::make_unique<UiThreadMessages>(m_messages, this);

    ACMRecord1 = new TACMRecord(this, *m_sound, *m_audioMessages);
    ACMRecord1->setObjectName(QStringLiteral("ACMRecord1"));
    // The capture stopped at a file that cannot be written: end the recording once the
    // capture notice has returned.
    ACMRecord1->OnFileFailed = [this](QObject*) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_recording)
                    StopRecording();
            },
            Qt::QueuedConnection);
    };

    ACMWaveOut1 = new TACMWaveOut(this, *m_sound, *m_audioMessages);
    ACMWaveOut1->setObjectName(QStringLiteral("ACMWaveOut1"));
    ACMWaveOut1->SetSamplesPerSec(8000);
    ACMWaveOut1->OnEnd = [this](QObject* Sender) { ACMWaveOut1End(Sender); };

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kLevelIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TMessageTab::Timer1Timer);
    SecondsTimer = new QTimer(this);
    SecondsTimer->setObjectName(QStringLiteral("SecondsTimer"));
    SecondsTimer->setInterval(kSecondsIntervalMs);
    connect(SecondsTimer, &QTimer::timeout, this, &TMessageTab::SecondsTimerTimer);

    MbButtons1->SetColor(TabPageColour(pages));

    SetLevel(0);
}

QColor TMessageTab::LevelColour(int level) const
{
    return ReadableShade(level >= 100 ? kLevelFull : kLevelNormal, RecordLevelPg->palette().color(QPalette::Base));
}

void TMessageTab::DestroyComponents()
{
    if (Timer1)
        Timer1->stop();
    if (SecondsTimer)
        SecondsTimer->stop();
    // The player stops its worker thread; the recorder ends an open file and the capture.
    delete ACMWaveOut1;
    ACMWaveOut1 = nullptr;
    delete ACMRecord1;
    ACMRecord1 = nullptr;
}

int TMessageTab::RecordDevice() const
{
    return RecordDevicesCB->currentIndex() - 1;
}

std::uint16_t TMessageTab::RecordFormatTag() const
{
    return AudioFormatChoiceItems->checkedId() == 1 ? WaveTag::MuLaw : WaveTag::ALaw;
}

int TMessageTab::RecordLevel(std::uint32_t peak)
{
    const int level = static_cast<int>(std::sqrt(static_cast<double>(peak) / 32768.0) * 100.0);
    return std::min(level, 100);
}

void TMessageTab::SetLevel(int level)
{
    const QColor colour = LevelColour(level);
    if (RecordLevelPg->palette().color(QPalette::Highlight) != colour) {
        QPalette p = RecordLevelPg->palette();
        p.setColor(QPalette::Highlight, colour);
        RecordLevelPg->setPalette(p);
    }
    RecordLevelPg->setValue(level);
}

// ---- The transport strip -----------------------------------------------------------------

void TMessageTab::MbButtons1ButtonClick(QObject* /*Sender*/, std::int32_t Seconds)
{
    // While capture is being started the event loop runs; a click then would start a
    // second recording or stop one that does not exist yet.
    if (m_recordStarting)
        return;
    switch (Seconds) {
    case 0: // back
        if (ACMWaveOut1->Playing()) {
            const std::int64_t position = ACMWaveOut1->GetTimePosition();
            ACMWaveOut1->SetTimePosition(static_cast<std::uint32_t>(std::max<std::int64_t>(0, position - 15)));
        }
        break;
    case 1: // play / pause
        if (m_recording)
            break;
        if (ACMWaveOut1->Playing() && !ACMWaveOut1->GetPaused()) {
            ACMWaveOut1->Pause();
        } else if (ACMWaveOut1->GetPaused()) {
            ACMWaveOut1->Play();
        } else {
            const QString file = CurrentFolder() + m_snapshot.MessageFile;
            if (!m_snapshot.MessageFile.isEmpty() && QFileInfo(file).isFile() && ACMWaveOut1->Open(file, -1))
                ACMWaveOut1->Play();
        }
        break;
    case 2: // stop
        if (m_recording)
            StopRecording();
        else if (ACMWaveOut1->Playing())
            StopPlayback();
        break;
    case 3: // forward, never past the last whole second
        if (ACMWaveOut1->Playing()) {
            const std::int64_t position = ACMWaveOut1->GetTimePosition();
            const std::int64_t last = static_cast<std::int64_t>(ACMWaveOut1->GetTimeTotal() / 1000) - 1;
            const std::int64_t target = std::max<std::int64_t>(0, std::min(position + 15, last));
            ACMWaveOut1->SetTimePosition(static_cast<std::uint32_t>(target));
        }
        break;
    case 4: // record
        if (!m_recording)
            StartRecording();
        break;
    default:
        break;
    }
}

void TMessageTab::StartRecording()
{
    // 8 kHz mono G.711 in the law chosen on the tab.
    ACMRecord1->SetTargetFormat(FormatOut(G711Format(RecordFormatTag())));
    const int device = RecordDevice();
    bool started = false;
    try {
        started = ACMRecord1->StartRecorder(device);
    } catch (const std::exception& e) {
        // A capture device that cannot be opened: the error display, and no recording.
        ACMRecord1->StopRecorder();
        m_messages.ShowError(QString::fromStdString(e.what()));
        return;
    }
    if (!started) {
        ACMRecord1->StopRecorder();
        m_messages.ShowMessage(tr("The recording cannot start: the sound input \"%1\" is not available "
                                  "or does not record 8000 Hz 16-bit mono sound.")
                                   .arg(RecordDevicesCB->currentText()));
        return;
    }

    m_recordStarting = true;
    for (int i = 0; i < kStartPasses; ++i)
        QCoreApplication::processEvents();
    m_recordStarting = false;

    // The converter has told why the file cannot be written; nothing is recorded then.
    if (!ACMRecord1->BeginFile(m_WorkFolder + ConfigFiles::Recording)) {
        ACMRecord1->StopRecorder();
        return;
    }
    m_secondsBeforeRecording = m_snapshot.MessageSeconds;
    m_snapshot.MessageSeconds = -1;
    m_recording = true;
}

void TMessageTab::StopRecording()
{
    ACMRecord1->EndFile();
    ACMRecord1->StopRecorder();
    m_recording = false;
    RecordLevelPg->setValue(0);

    if (ACMRecord1->FileFailed()) {
        // An incomplete recording never replaces the message: the message, its length and
        // the list of changes stay as they were before the recording.
        const QString file = m_WorkFolder + ConfigFiles::Recording;
        QFile::remove(file);
        m_snapshot.MessageSeconds = m_secondsBeforeRecording;
        if (m_snapshot.MessagePresent && m_snapshot.MessageSeconds != -1)
            DurationL->setText(QString::number(m_snapshot.MessageSeconds));
        else
            DurationL->clear();
        m_messages.ShowMessage(tr("The recording stopped: %1 could not be written (%2).\n"
                                  "The notification message was not changed.")
                                   .arg(QDir::toNativeSeparators(file), ACMRecord1->FileErrorText()));
        return;
    }

    // The encoder's length decides the name, not the seconds counted meanwhile.
    const std::int32_t seconds = ACMRecord1->Duration();
    m_snapshot.MessageSeconds = seconds;
    DurationL->setText(QString::number(seconds));
    m_snapshot.MessagePresent = true;
    // The message file goes into the local copy, which another Pellaro program may be writing.
    WorkFolderLock lock(m_WorkFolder);
    QString lockError;
    MessagePlacement placed;
    if (lock.Acquire(&lockError)) {
        placed = PlaceMessageFile(m_WorkFolder + ConfigFiles::Recording, CurrentFolder(), seconds);
    } else {
        placed.name = MessageFileNameFor(seconds);
        placed.errorText = lockError;
    }
    m_snapshot.MessageFile = placed.name;
    emit Modified();
    DeleteMsg->setEnabled(true);
    // Without the copy the recorder would get the old message, and with both names present
    // the long one would be taken for the message: the user has to know.
    if (!placed.copied || !placed.otherRemoved)
        m_messages.ShowMessage(tr("The recording could not be stored as the notification message.\n") +
                               placed.errorText);
}

void TMessageTab::StopPlayback()
{
    ACMWaveOut1->Close();
    DurationPB->setValue(0);
    PlaybackL->clear();
}

// ---- Timers and the player's end -----------------------------------------------------------

void TMessageTab::Timer1Timer()
{
    emit Ticked();
    if (m_recording) {
        SetLevel(RecordLevel(ACMRecord1->PeakLevel()));
        return;
    }
    SetLevel(0);
    const std::uint32_t total = ACMWaveOut1->GetTimeTotal();
    if (!ACMWaveOut1->Playing() || total == 0)
        return;
    const std::uint32_t position = ACMWaveOut1->GetTimePosition();
    // Seconds against milliseconds give 0..100; the silence that pads the last block may
    // run a little past the total.
    const std::uint64_t percent = static_cast<std::uint64_t>(position) * 100000 / total;
    DurationPB->setValue(static_cast<int>(std::min<std::uint64_t>(percent, 100)));
    PlaybackL->setText(QString::number(position) + QStringLiteral(" / ") +
                       QString::number(static_cast<std::uint32_t>(total * 0.001 + 0.5)));
}

void TMessageTab::SecondsTimerTimer()
{
    if (!m_recording)
        return;
    ++m_snapshot.MessageSeconds;
    DurationL->setText(QString::number(m_snapshot.MessageSeconds));
}

void TMessageTab::ACMWaveOut1End(QObject* /*Sender*/)
{
    DurationPB->setValue(0);
    PlaybackL->clear();
    ACMWaveOut1->Close();
}

// ---- Delete --------------------------------------------------------------------------------

void TMessageTab::DeleteMsgClick()
{
    if (m_messages.Ask(tr("Delete the audio message?"), ApplicationTitle(), MsgIcon::Question, MsgButtons::OkCancel) !=
        MsgResult::Ok)
        return;
    // A file that is being played may be locked against deletion: stop playing first.
    if (ACMWaveOut1->Playing())
        StopPlayback();
    m_snapshot.MessagePresent = false;
    if (!m_snapshot.MessageFile.isEmpty()) {
        WorkFolderLock lock(m_WorkFolder);
        QString lockError;
        if (lock.Acquire(&lockError))
            QFile::remove(CurrentFolder() + m_snapshot.MessageFile);
        else
            m_messages.ShowMessage(lockError);
    }
    emit Modified();
    DurationL->clear();
    DeleteMsg->setEnabled(false);
}
