/*
 * Captures 16-bit sound from a recorder device, applies a gain, keeps the peak of the last buffer
 * and hands fixed-size sample buffers to a converter that writes the file. StartRecorder sizes the
 * sample buffer from the converter's input size for the target format and sets up the recorder.
 * BeginFile opens the converter's output, and every buffer the recorder delivers then passes
 * through SampleReady. EndFile closes the converter and keeps the duration it returns. A
 * conversion failure stops capture and is reported through OnFileFailed; FileErrorText gives the
 * reason.
 */
#include "ACMRecord.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

TACMRecord::TACMRecord(QObject* owner, ISoundSystem& sound, IMessageService& messages)
    : QObject(owner), m_converter(new TConverter(this, messages)), m_recorder(new TRecorder(this, sound, messages))
{
    // Capture starts only through StartCapture in StartRecorder, not on its own when the device is
    // set up.
    m_recorder->SetAutoStart(false);
    m_recorder->OnSample = [this](QObject* sender) { SampleReady(sender); };
}

TACMRecord::~TACMRecord()
{
    // A file still being written is closed first, so its duration is taken before capture stops.
    if (m_converting)
        EndFile();
    StopRecorder();
    // The recorder goes before the converter: no buffer can arrive after this.
    delete m_recorder;
    m_recorder = nullptr;
}

bool TACMRecord::StartRecorder(std::int32_t device)
{
    m_firstBuffer = true;
    MMRESULT error = 0;
    // The converter reports how many input bytes it needs for the target format; zero means it
    // cannot take that format, and no capture is set up.
    const std::uint32_t a = m_converter->InBufferSize(m_targetFormat, 4096, error);
    if (a == 0)
        return false;
    // The byte count becomes a count of 16-bit samples: 8192 bytes give a buffer of 4096 samples.
    m_buffer.assign(a / 2, 0);
    const tWAVEFORMATEX target = FormatOf(m_targetFormat);
    m_recorder->Device()->Setid(device);
    m_recorder->Quality()->SetChannels(target.nChannels);
    m_recorder->Quality()->SetFrequency(static_cast<std::int32_t>(target.nSamplesPerSec));
    m_recorder->Quality()->SetBitsPerSample(16);
    m_recorder->SetBufSize(static_cast<std::int32_t>(a / 2)); // closes any open device
    if (!m_recorder->CanOpen())
        return false;
    // A device that opens but does not start is no running capture.
    return m_recorder->StartCapture() == MMSYSERR::NoError;
}

bool TACMRecord::BeginFile(const QString& fileName)
{
    const tWAVEFORMATEX target = FormatOf(m_targetFormat);
    // The recorder's buffer size is in samples, so twice that is the converter's block in bytes.
    const bool ok = m_converter->InitRecordSz(m_targetFormat, static_cast<std::uint32_t>(m_recorder->BufSize()) * 2,
                                              fileName, target.nSamplesPerSec);
    // Each new file starts without a recorded failure, even if the previous one failed.
    m_fileFailed = false;
    if (ok)
        m_converting = true;
    return ok;
}

QString TACMRecord::FileErrorText() const
{
    if (m_converter->WriteFailed())
        return m_converter->WriteErrorText();
    return m_fileFailed ? QCoreApplication::translate("Audio", "the sound could not be encoded") : QString();
}

void TACMRecord::EndFile()
{
    m_converting = false;
    m_duration = m_converter->Close();
}

void TACMRecord::StopRecorder()
{
    if (m_recorder && m_recorder->Active())
        m_recorder->StopCapture();
}

std::uint32_t TACMRecord::PeakLevel() const
{
    // Once capture has stopped the level reads as zero, whatever the last buffer held.
    return m_recorder && m_recorder->Active() ? m_peak : 0;
}

void TACMRecord::SampleReady(QObject* /*Sender*/)
{
    // A negative size from the recorder counts as zero.
    const std::uint32_t bufSize = static_cast<std::uint32_t>(std::max(0, m_recorder->BufSize()));
    // The buffer holds BufSize samples; a longer delivery cannot happen, but is cut.
    const std::uint32_t n =
        std::min<std::uint32_t>(m_recorder->BytesRecorded() / 2, static_cast<std::uint32_t>(m_buffer.size()));
    if (n != bufSize && m_firstBuffer)
        return; // a short first buffer is dropped; the peak keeps its value
    m_firstBuffer = false;
    if (m_buffer.size() < bufSize)
        return; // not set up by StartRecorder
    const char* data = m_recorder->CurrentData();
    std::uint32_t m = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Samples are read as little-endian, whatever the host's byte order.
        const std::int64_t s = qFromLittleEndian<std::int16_t>(data + 2 * i);
        // The gain is applied in 64 bits and then clamped: a sample of 20000 with a gain of 2
        // gives 40000 and is stored as 32767.
        const std::int64_t v = std::clamp<std::int64_t>(s * m_gain, -32768, 32767);
        m_buffer[i] = static_cast<std::int16_t>(v);
        m = std::max(m, static_cast<std::uint32_t>(std::llabs(v)));
    }
    // The tail past the delivered samples is zeroed, so the converter always gets a full buffer of
    // silence-padded sound.
    std::fill(m_buffer.begin() + n, m_buffer.begin() + bufSize, 0);
    // After one failed conversion no further buffers go to the file; capture stops so the failure
    // is reported once.
    if (m_converting && !m_fileFailed && !m_converter->Convert2Wave(m_buffer.data())) {
        m_fileFailed = true;
        m_recorder->StopCapture();
        if (OnFileFailed)
            OnFileFailed(this);
    }
    m_peak = m;
}
