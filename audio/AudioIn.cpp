/*
 * Records from a wave-in device of ISoundSystem into a ring of equal buffers cut from one block,
 * and turns the device's notices into Qt events so they are handled on the event loop. EnsureOpen
 * opens lazily (on SamplePos, StartCapture or the posted auto-start) and queues every slot but
 * one. Each data notice goes through HandleNotice to BufferDone, which moves the ring on, re-arms
 * the free slot and exposes the finished buffer before the sample handlers and OnSample run. A
 * session number, bumped by every open and close, lets notices of a closed device be dropped.
 */
#include "AudioIn.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <typeinfo>
#if defined(__GNUG__)
#include <cstdlib>
#include <cxxabi.h>
#endif

namespace {

// Message numbers of the notices; the start request is the first user message.
constexpr std::uint32_t kNoticeOpen = static_cast<std::uint32_t>(WaveInMsg::Open);
constexpr std::uint32_t kNoticeClose = static_cast<std::uint32_t>(WaveInMsg::Close);
constexpr std::uint32_t kNoticeData = static_cast<std::uint32_t>(WaveInMsg::Data);
constexpr std::uint32_t kStartRequest = 0x400;

// Largest buffer the recorder allocates (16 of them make the block).
constexpr std::int64_t kMaxBufferBytes = 16 * 1024 * 1024;

// Registered once at start-up, so the type differs from every built-in and other registered event
// type and TRecorderNotice::event can pick the notices out.
const QEvent::Type kNoticeEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// One device notice or the start request; session is the value of m_session when the device was
// opened, and 0 for the start request, whose session HandleNotice never checks.
class TNoticeEvent final : public QEvent
{
public:
    TNoticeEvent(std::uint32_t message, std::uint64_t session)
        : QEvent(kNoticeEventType), message(message), session(session)
    {
    }
    const std::uint32_t message;
    const std::uint64_t session;
};

// Gives the exception's class name for the auto-start error box: EInOutError by its own ClassName,
// anything else by its typeid name, demangled under GCC or Clang when that succeeds and raw
// otherwise. __cxa_demangle returns a malloc'd buffer or null, so both paths free it.
QString ExceptionClassName(const std::exception& e)
{
    if (dynamic_cast<const EInOutError*>(&e))
        return QLatin1String(EInOutError::ClassName());
    const char* raw = typeid(e).name();
#if defined(__GNUG__)
    int status = 0;
    char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        const QString name = QString::fromLatin1(demangled);
        std::free(demangled);
        return name;
    }
    std::free(demangled);
#endif
    return QString::fromLatin1(raw);
}

// Builds an uncompressed PCM header; e.g. 44100 Hz, 2 channels, 16 bits gives nBlockAlign 4 and
// nAvgBytesPerSec 176400. The byte rate is worked out in 64 bits before narrowing, so high rates
// do not overflow the int product.
tWAVEFORMATEX CaptureFormat(std::int32_t frequency, std::int32_t channels, std::int32_t bits)
{
    tWAVEFORMATEX f;
    f.wFormatTag = WaveTag::Pcm;
    f.nChannels = static_cast<std::uint16_t>(channels);
    f.nSamplesPerSec = static_cast<std::uint32_t>(frequency);
    f.wBitsPerSample = static_cast<std::uint16_t>(bits);
    f.nBlockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = static_cast<std::uint32_t>(static_cast<std::int64_t>(frequency) * channels * bits / 8);
    f.cbSize = 0;
    return f;
}

// Rejects non-positive values and channel or bit counts that would not fit the 16-bit header
// fields; the frequency has no upper bound here.
bool PlausibleFormat(std::int32_t frequency, std::int32_t channels, std::int32_t bits)
{
    return frequency > 0 && channels > 0 && channels <= 0xFFFF && bits > 0 && bits <= 0xFFFF;
}

} // namespace

// The hidden receiver of the device's notices; hands them to its recorder.
class TRecorderNotice final : public QObject
{
public:
    // Holds its recorder by raw pointer; the recorder deletes this receiver in its destructor, so
    // the pointer never outlives it.
    explicit TRecorderNotice(TRecorder* owner) : m_owner(owner) {}

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == kNoticeEventType) {
            const auto* n = static_cast<TNoticeEvent*>(e);
            m_owner->HandleNotice(n->message, n->session);
            return true;
        }
        return QObject::event(e);
    }

private:
    TRecorder* m_owner;
};

// --- TWaveInDeviceID, TAudioLineParameters -------------------------------------------

void TWaveInDeviceID::Setid(std::int32_t value)
{
    // OnChange fires only on a real change, so setting the same id twice notifies once.
    if (value == m_id)
        return;
    m_id = value;
    if (OnChange)
        OnChange(this);
}

void TAudioLineParameters::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TAudioLineParameters::SetChannels(std::int32_t value)
{
    if (value == m_channels)
        return;
    m_channels = value;
    Changed();
}

void TAudioLineParameters::SetFrequency(std::int32_t value)
{
    if (value == m_frequency)
        return;
    m_frequency = value;
    Changed();
}

void TAudioLineParameters::SetBitsPerSample(std::int32_t value)
{
    if (value == m_bits)
        return;
    m_bits = value;
    Changed();
}

// Goes through the setters, so OnChange fires once for each field that differs, up to three times,
// and not at all when both already match.
void TAudioLineParameters::Assign(const TAudioLineParameters& source)
{
    SetChannels(source.Channels());
    SetFrequency(source.Frequency());
    SetBitsPerSample(source.BitsPerSample());
}

// --- TRecorder ------------------------------------------------------------------------

TRecorder::TRecorder(QObject* owner, ISoundSystem& sound, IMessageService& messages)
    : QObject(owner), m_sound(sound), m_messages(messages), m_notice(new TRecorderNotice(this)),
      m_device(std::make_unique<TWaveInDeviceID>()), m_quality(std::make_unique<TAudioLineParameters>())
{
    // The automatic start happens once the event loop runs, after the owner had the
    // chance to change the properties.
    QCoreApplication::postEvent(m_notice, new TNoticeEvent(kStartRequest, 0));
}

// Stops and closes only an open device. Deleting the receiver makes Qt discard its posted,
// unhandled events, and the guarded pointer held by the device callback turns null, so later
// callbacks post nothing.
TRecorder::~TRecorder()
{
    if (m_handle) {
        StopCapture();
        CloseDevice();
    }
    delete m_notice; // pending notices go with it
    m_notice = nullptr;
}

// Takes ownership of value and deletes the previous object; null installs a fresh default. An open
// device is left as it is, so the new id counts from the next open.
void TRecorder::SetDevice(TWaveInDeviceID* value)
{
    if (value == m_device.get())
        return;
    m_device.reset(value ? value : new TWaveInDeviceID);
}

void TRecorder::SetQuality(TAudioLineParameters* value)
{
    if (value == m_quality.get())
        return;
    m_quality.reset(value ? value : new TAudioLineParameters);
}

// The size is in sample frames: EnsureOpen multiplies it by channels and bits / 8, so 2048 frames
// of 16-bit mono give 4096-byte buffers. Closing drops the old ring so the next open builds
// buffers of the new size.
void TRecorder::SetBufSize(std::int32_t value)
{
    m_bufSize = value;
    CloseDevice();
}

// May open the device and so can throw EInOutError; with no device open it returns 0.
std::uint32_t TRecorder::SamplePos()
{
    IWaveIn* in = EnsureOpen();
    std::uint32_t pos = 0;
    if (in)
        in->GetPosition(PositionUnit::Samples, pos);
    return pos;
}

// WaveGetErrorText fills text (up to 260 characters) and returns its own result; three results get
// fixed text, any other returns what was filled.
QString TRecorder::ErrorText(MMRESULT code)
{
    QString text;
    switch (WaveGetErrorText(code, text, 260)) {
    case MMSYSERR::NoDriver:
        return QCoreApplication::translate("Audio", "No driver present");
    case MMSYSERR::NoMem:
        return QCoreApplication::translate("Audio", "Unable to allocate or lock memory");
    case MMSYSERR::BadErrNum:
        return QStringLiteral("MMERR_???");
    default:
        return text;
    }
}

// m_opened is set before any attempt, so after a thrown failure later calls return null without
// retrying until StopCapture, ResetCapture or CloseDevice clears it. The format is first tested by
// a query open that yields no handle; only then is the buffer size checked and the block
// allocated, so a bad format allocates nothing. A buffer size of zero, below zero or above
// kMaxBufferBytes leaves m_bufferBytes at 0 and throws.
IWaveIn* TRecorder::EnsureOpen()
{
    if (m_handle || m_opened)
        return m_handle.get();
    m_opened = true;

    const std::int32_t channels = m_quality->Channels();
    const std::int32_t bits = m_quality->BitsPerSample();
    const std::int32_t frequency = m_quality->Frequency();
    const std::int64_t frameBytes = static_cast<std::int64_t>(channels) * bits / 8;
    const std::int64_t bufferBytes = static_cast<std::int64_t>(channels) * m_bufSize * bits / 8;
    m_frameBytes = static_cast<std::int32_t>(frameBytes);
    m_bufferBytes = bufferBytes > 0 && bufferBytes <= kMaxBufferBytes ? static_cast<std::int32_t>(bufferBytes) : 0;

    const tWAVEFORMATEX format = CaptureFormat(frequency, channels, bits);
    std::unique_ptr<IWaveIn> none;
    MMRESULT r = PlausibleFormat(frequency, channels, bits) ? m_sound.WaveInOpen(none, m_device->id(), format, nullptr)
                                                            : static_cast<MMRESULT>(WAVERR::BadFormat);
    if (r != MMSYSERR::NoError)
        throw EInOutError(QStringLiteral("waveInOpenQuery: ") + ErrorText(r));
    if (m_bufferBytes == 0) // a buffer size the device cannot be given
        throw EInOutError(QStringLiteral("waveInOpen: ") + ErrorText(MMSYSERR::InvalParam));

    m_block.assign(static_cast<std::size_t>(m_slotCount) * static_cast<std::size_t>(m_bufferBytes), '\0');
    // Each open gets a new session; the callback captures it and a guarded pointer to the
    // receiver, so data notices of an earlier open are ignored and none are posted once the
    // receiver is deleted.
    const std::uint64_t session = ++m_session;
    const QPointer<QObject> notice(m_notice);
    const WaveInNotify notify = [notice, session](WaveInMsg msg, tWaveHdr*) {
        if (notice)
            QCoreApplication::postEvent(notice, new TNoticeEvent(static_cast<std::uint32_t>(msg), session));
    };
    r = m_sound.WaveInOpen(m_handle, m_device->id(), format, notify);
    if (r != MMSYSERR::NoError) {
        m_handle.reset();
        m_block.clear();
        m_block.shrink_to_fit();
        throw EInOutError(QStringLiteral("waveInOpen: ") + ErrorText(r));
    }

    // 15 of the 16 slots go to the device; the last stays free for the consumer.
    m_headers.fill(tWaveHdr{});
    // A slot whose PrepareHeader fails stays unqueued and the loop goes on, so the device may run
    // with fewer buffers.
    for (int i = 0; i < m_slotCount - 1; ++i) {
        tWaveHdr& h = m_headers[static_cast<std::size_t>(i)];
        h.lpData = m_block.data() + static_cast<std::ptrdiff_t>(i) * m_bufferBytes;
        h.dwBufferLength = static_cast<std::uint32_t>(m_bufferBytes);
        if (m_handle->PrepareHeader(h) == MMSYSERR::NoError)
            m_handle->AddBuffer(h);
    }
    // Lets BufferDone report one re-arm failure again for this open.
    m_rearmFailureShown = false;
    return m_handle.get();
}

// Reset comes before each prepared header is unprepared and the device closed, and the block is
// freed only after that, so the device is not left with pointers into freed memory. m_currentData
// is cleared because it pointed into the block.
void TRecorder::CloseDevice()
{
    m_opened = false;
    if (m_handle) {
        m_handle->Reset();
        for (tWaveHdr& h : m_headers) {
            if (h.dwFlags & WHDR::Prepared)
                m_handle->UnprepareHeader(h);
        }
        m_handle->Close();
        m_handle.reset();
        m_active = false;
    }
    ++m_session; // notices of the closed device name buffers that are gone
    m_headers.fill(tWaveHdr{});
    m_block.clear();
    m_block.shrink_to_fit();
    m_currentData = nullptr;
    m_bytesRecorded = 0;
    m_samplesRecorded = 0;
}

MMRESULT TRecorder::StartCapture()
{
    // A fresh open queues the slots from 0. A stopped device that is still open keeps
    // its queue, so the ring goes on where it stands.
    if (!m_handle)
        m_currentIndex = 0;
    // Returns the device's result; EnsureOpen can still throw, and after an earlier failed open it
    // returns null, which gives InvalHandle.
    IWaveIn* in = EnsureOpen();
    const MMRESULT r = in ? in->Start() : static_cast<MMRESULT>(MMSYSERR::InvalHandle);
    m_active = r == MMSYSERR::NoError;
    return r;
}

// Keeps the handle and its queue; clearing m_opened matters only when no handle exists, letting
// the next EnsureOpen try again after a failed open.
void TRecorder::StopCapture()
{
    if (m_handle)
        m_handle->Stop();
    m_active = false;
    m_opened = false;
}

// Same state changes as StopCapture, with the device's Reset in place of Stop.
void TRecorder::ResetCapture()
{
    if (m_handle)
        m_handle->Reset();
    m_active = false;
    m_opened = false;
}

// Consumes one buffer per data notice, only the one at m_currentIndex and only when the device
// marked it done; otherwise the notice changes nothing. In a ring of 16 with c = 0, the ring moves
// to 1 and slot 15, held by the consumer until now, is re-armed, while slot 0 becomes the free
// slot whose data stays exposed through m_currentData until the next notice.
void TRecorder::BufferDone()
{
    if (!m_handle || m_bufferBytes <= 0)
        return;
    const int c = m_currentIndex;
    tWaveHdr& done = m_headers[static_cast<std::size_t>(c)];
    if (!(done.dwFlags & WHDR::Done))
        return;
    m_currentIndex = (c + 1) % m_slotCount;
    const int b = (c + m_slotCount - 1) % m_slotCount; // the free slot
    m_handle->UnprepareHeader(done);

    // Re-arm the free slot at its own place with the full buffer size. (Every buffer
    // keeps the size of the open: shrinking 256-byte buffers to 255 would place them
    // at b x 255, across buffers still queued at their k x 256 places.)
    tWaveHdr& rearm = m_headers[static_cast<std::size_t>(b)];
    rearm = tWaveHdr{};
    rearm.lpData = m_block.data() + static_cast<std::ptrdiff_t>(b) * m_bufferBytes;
    rearm.dwBufferLength = static_cast<std::uint32_t>(m_bufferBytes);
    MMRESULT r = m_handle->PrepareHeader(rearm);
    if (r == MMSYSERR::NoError)
        r = m_handle->AddBuffer(rearm);
    if (r != MMSYSERR::NoError && !m_rearmFailureShown) {
        // Once per open: a failing device would otherwise show it for every buffer.
        m_rearmFailureShown = true;
        m_messages.ShowMessage(QCoreApplication::translate("Audio", "Error??"));
    }

    m_currentData = done.lpData;
    m_bytesRecorded = done.dwBytesRecorded;
    // Whole frames in the buffer: 4096 bytes of 2-byte frames give 2048; a zero frame size gives 0
    // instead of dividing by it.
    m_samplesRecorded = m_frameBytes > 0 ? m_bytesRecorded / static_cast<std::uint32_t>(m_frameBytes) : 0;
}

void TRecorder::HandleNotice(std::uint32_t message, std::uint64_t session)
{
    // Only data notices are checked against the session and the open handle; open and close
    // notices reach the handlers whichever device sent them.
    switch (message) {
    case kNoticeData:
        if (session != m_session || !m_handle)
            return; // a buffer of a device closed since
        BufferDone();
        CallHandlers(SampleKind::Data);
        if (OnSample)
            OnSample(this);
        return;
    case kNoticeOpen:
        CallHandlers(SampleKind::Open);
        return;
    case kNoticeClose:
        CallHandlers(SampleKind::Close);
        return;
    case kStartRequest:
        AutoStartRequest();
        return;
    default:
        return;
    }
}

// Runs from the event posted by the constructor. std exceptions are shown to the user instead of
// escaping the event handler; anything else is not caught here.
void TRecorder::AutoStartRequest()
{
    if (!m_autoStart)
        return;
    try {
        StartCapture();
    } catch (const std::exception& e) {
        m_messages.Ask(ExceptionClassName(e) + QLatin1Char(' ') + QString::fromStdString(e.what()),
                       QCoreApplication::translate("Audio", "AudioIn auto-start"), MsgIcon::Error, MsgButtons::Ok);
    }
}

void TRecorder::CallHandlers(int kind)
{
    // A handler may remove others (or have its object destroyed) while this runs;
    // each place is read when its turn comes.
    for (int i = 0; i < kHandlerPlaces; ++i) {
        // A copy, so the call goes on even if the handler clears its own place.
        const TSampleHandler h = m_handlers[static_cast<std::size_t>(i)];
        if (!h.IsEmpty())
            h(this, kind);
    }
}

// Empty handlers are ignored. The highest-numbered empty place is taken, so while places fill from
// the top the latest handler is called first; when every place is full the handler is dropped
// without notice. A handler already present takes a second place, and each object is connected to
// destroyed only once.
void TRecorder::AddSampleHandler(const TSampleHandler& handler)
{
    if (handler.IsEmpty())
        return;
    for (int i = kHandlerPlaces - 1; i >= 0; --i) {
        TSampleHandler& place = m_handlers[static_cast<std::size_t>(i)];
        if (!place.IsEmpty())
            continue;
        place = handler;
        QObject* o = handler.Object();
        if (o && !m_watched.contains(o))
            m_watched.insert(o, connect(o, &QObject::destroyed, this,
                                        [this](QObject* gone) { Notification(gone, Operation::Remove); }));
        return;
    }
}

// Clears every place equal to handler, then drops the object's destroyed connection only when no
// other place still refers to that object.
void TRecorder::RemoveSampleHandler(const TSampleHandler& handler)
{
    QObject* o = handler.Object();
    for (TSampleHandler& place : m_handlers) {
        if (place == handler)
            place = TSampleHandler();
    }
    if (!o)
        return;
    for (const TSampleHandler& place : m_handlers) {
        if (place.Object() == o)
            return; // still watched for its other places
    }
    disconnect(m_watched.take(o));
}

// Runs when a watched object is destroyed: its places are cleared so CallHandlers never calls into
// it, and its entry is removed; Qt itself breaks the connection with the destroyed sender.
void TRecorder::Notification(QObject* component, Operation operation)
{
    if (operation != Operation::Remove || !component)
        return;
    for (TSampleHandler& place : m_handlers) {
        if (place.Object() == component)
            place = TSampleHandler();
    }
    m_watched.remove(component);
}

std::uint32_t TRecorder::DeviceCount()
{
    return m_sound.WaveInNumDevs();
}

bool TRecorder::CanOpen()
{
    return CanOpenFormat(m_quality->Frequency(), m_quality->Channels(), m_quality->BitsPerSample());
}

// Tests through a query open that yields no handle, after the same plausibility check EnsureOpen
// applies, with the current device id.
bool TRecorder::CanOpenFormat(std::int32_t frequency, std::int32_t channels, std::int32_t bits)
{
    if (!PlausibleFormat(frequency, channels, bits))
        return false;
    std::unique_ptr<IWaveIn> none;
    return m_sound.WaveInOpen(none, m_device->id(), CaptureFormat(frequency, channels, bits), nullptr) ==
           MMSYSERR::NoError;
}
