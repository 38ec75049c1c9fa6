/*
 * Plays a WAVE file, or blocks handed in one at a time, through conversion streams into an output
 * engine or into the OnOutput callback. OpenFile reads the RIFF format and data chunks, sizes the
 * in- and out-blocks and opens the streams through OpenACM. ReadBlock, ConvertMain and NextBlock
 * then produce one full out-block at a time, which HandOn queues; DoFillQueue fills the engine
 * before playing, the engine's buffer trigger pulls further blocks, and its finish event starts a
 * single-shot timer that closes the player and raises OnEnd. In channel mode a non-PCM source is
 * first turned into PCM by a second stream, the output is resampled to mono at 44100 Hz and spread
 * to stereo. Check runs the same open without an engine and puts back the format fields it
 * changed.
 */
#include "ACMWaveOut.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace {

// Two upper-case hex digits, zero-padded: 10 gives "0A".
QString Hex2(std::uint8_t b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

// Smallest block a shortened file is read in: keeps every engine buffer well above
// the engine's 16-byte minimum.
constexpr std::uint32_t kMinInBlock = 64;

} // namespace

TACMWaveOut::TACMWaveOut(QObject* owner, ISoundSystem& sound, IMessageService& messages)
    : QObject(owner), prTimerEvent(new QTimer(this)), m_sound(sound), m_messages(messages)
{
    // One shot per finish: TimerEventTimer runs once after the engine reports that it has drained.
    prTimerEvent->setInterval(kEndTimerMs);
    prTimerEvent->setSingleShot(true);
    connect(prTimerEvent, &QTimer::timeout, this, &TACMWaveOut::TimerEventTimer);
}

TACMWaveOut::~TACMWaveOut()
{
    // The end timer is stopped first, so no pending end can close the player or raise OnEnd during
    // teardown.
    prTimerEvent->stop();
    Close();
    Release();
}

std::int32_t TACMWaveOut::BufferFree()
{
    return m_engine ? m_engine->BufferFree() : 0;
}

std::uint32_t TACMWaveOut::Position()
{
    return m_engine ? m_engine->Position() : 0;
}

std::uint32_t TACMWaveOut::SrcPosition()
{
    // Counts whole out-blocks played; without a block size it gives zero instead of dividing by
    // zero. A position of 8192 with 4096-byte blocks gives 2.
    return m_engine && m_outBlock ? m_engine->Position() / m_outBlock : 0;
}

void TACMWaveOut::SetChannels(std::uint16_t value)
{
    m_output.nChannels = value;
    RecomputeFormat(m_output);
}

void TACMWaveOut::SetSamplesPerSec(std::uint16_t value)
{
    // The setting is kept apart from the output format because each OpenFile starts the output
    // rate from it again.
    m_rateSetting = value;
    m_output.nSamplesPerSec = value;
    RecomputeFormat(m_output);
}

void TACMWaveOut::SetBitsPerSample(std::uint16_t value)
{
    m_output.wBitsPerSample = value;
    RecomputeFormat(m_output);
}

void TACMWaveOut::CreateEngine()
{
    // Only one engine is made; its buffer trigger and finish events are routed to this player.
    if (m_engine)
        return;
    m_engine = new TWaveOut(this, m_sound, m_messages);
    m_engine->OnBufferTrigger = [this](QObject* s) { WaveOutBufferTrigger(s); };
    m_engine->OnFinish = [this](QObject* s) { WaveOutFinish(s); };
}

void TACMWaveOut::Say(const QString& message)
{
    // While Check runs, messages are collected for its result instead of being shown.
    if (m_checking)
        m_checkMessages << message;
    else
        m_messages.ShowMessage(message);
}

bool TACMWaveOut::FailOpen(const QString& message)
{
    // An empty message means the failure has already been reported or needs no text.
    if (!message.isEmpty())
        Say(message);
    Release();
    m_state = Closed;
    return false;
}

bool TACMWaveOut::Open(const QString& fileName, int device)
{
    return OpenFile(fileName, device, false);
}

bool TACMWaveOut::Check(const QString& fileName, tWaveCheck& check)
{
    check = tWaveCheck{};
    // Only a closed player can be checked; otherwise nothing is changed and the result stays
    // empty.
    if (m_state != Closed)
        return false;
    // What the player reports (format, sizes, total time) stays as it was: only Open changes it.
    const tWAVEFORMATEX output = m_output, source = m_source;
    const std::uint32_t totalTime = m_totalTime, inBlock = m_inBlock, outBlock = m_outBlock;
    m_checking = true;
    m_checkMessages.clear();
    // Checking opens streams but never an engine, so no device is taken; the WAVE_MAPPER device is
    // only recorded.
    const bool ok = OpenFile(fileName, WAVE_MAPPER, true);
    m_checking = false;
    check.messages = m_checkMessages;
    if (ok) {
        check.source = FileFormat();
        check.output = m_output;
        // In channel mode the engine receives stereo, so the reported output has two channels
        // although the streams produce mono.
        if (m_channelMode != 0) {
            check.output.nChannels = 2;
            RecomputeFormat(check.output);
        }
        check.totalMs = m_totalTime;
        check.dataBytes = m_data.cksize;
        check.declaredBytes = m_declaredData;
        // OpenFile never sets Opened while checking, so releasing the file and streams is enough
        // to leave the player closed.
        Release();
    }
    m_output = output;
    m_source = source;
    m_totalTime = totalTime;
    m_inBlock = inBlock;
    m_outBlock = outBlock;
    return ok;
}

bool TACMWaveOut::OpenFile(const QString& fileName, int device, bool checking)
{
    if (m_state != Closed)
        Close();
    // The per-file flags are reset before the file test, so even a missing file, which returns
    // false without a message, leaves no stale state.
    m_firstConversion = true;
    m_preFirst = true;
    m_twoStage = false;
    m_flushAtEnd = false;
    m_dataEnded = false;
    m_device = device;
    if (!QFileInfo(fileName).isFile())
        return false;
    m_startPosition = 0;
    if (!checking)
        m_filename = fileName;
    // With OnOutput set no engine is made: converted blocks go to the callback.
    if (!OnOutput && !checking)
        CreateEngine();

    m_output.wFormatTag = WaveTag::Pcm;
    m_output.cbSize = 0;
    m_output.nSamplesPerSec = m_rateSetting;
    RecomputeFormat(m_output);

    const MMRESULT openResult = m_file.Open(fileName, TRiffFile::Mode::Read);
    if (openResult != MMSYSERR::NoError)
        return FailOpen(QCoreApplication::translate("Audio", "Error opening/creating WaveFile -> %1(+%2)")
                            .arg(fileName, QString::number(openResult)));
    m_riff = tRiffChunk{};
    m_riff.fccType = TRiffFile::FourCC("WAVE");
    if (MMRESULT r = m_file.Descend(m_riff, nullptr, TRiffFile::Find::Riff))
        return FailOpen(QCoreApplication::translate("Audio", "Error %1").arg(r));
    tRiffChunk fmt;
    fmt.ckid = TRiffFile::FourCC("fmt");
    if (m_file.Descend(fmt, &m_riff, TRiffFile::Find::Chunk) != MMSYSERR::NoError)
        return FailOpen(QCoreApplication::translate("Audio", "%1 has no format chunk.").arg(fileName));
    // The record is zeroed first, so fields past a short chunk read as zero; at most
    // kWaveFormatOutBytes are read.
    std::memset(m_sourceBytes, 0, sizeof m_sourceBytes);
    const qint64 fmtBytes = std::min<qint64>(fmt.cksize, kWaveFormatOutBytes);
    const qint64 got = m_file.Read(m_sourceBytes, fmtBytes);
    m_source = ReadFormat(m_sourceBytes, kWaveFormatExBytes);
    // A format record must be complete and describe whole samples at a real rate;
    // anything else would divide by zero or misread the data further on.
    if (fmt.cksize < 16 || got < 16 || m_source.nChannels == 0 || m_source.nSamplesPerSec == 0 ||
        m_source.nAvgBytesPerSec == 0 || m_source.nBlockAlign == 0)
        return FailOpen(QCoreApplication::translate("Audio", "%1 has a damaged format chunk.").arg(fileName));
    // A plain 16-byte record has no cbSize field.
    if (fmt.cksize < kWaveFormatExBytes)
        m_source.cbSize = 0;

    // The in-block is one second of source data: 8000 Hz 16-bit mono gives 16000 bytes.
    m_inBlock = m_source.nAvgBytesPerSec;
    if (m_source.wFormatTag == WaveTag::Pcm) {
        // A PCM source plays in its own format; for other sources the output is PCM at the
        // source's rate.
        m_output = m_source;
        m_output.cbSize = 0;
    } else {
        m_output.nSamplesPerSec = m_source.nSamplesPerSec;
    }
    if (m_channelMode != 0) {
        // A non-PCM source is decoded by a pre-stage into PCM at its own rate, and the main stream
        // then only resamples that PCM to 44100 Hz mono.
        if (m_source.wFormatTag != WaveTag::Pcm) {
            m_savedSourceFmt = m_source;
            m_source = m_output;
            RecomputeFormat(m_source);
            m_twoStage = true;
        }
        m_output.nChannels = 1;
        m_output.nSamplesPerSec = 44100;
    }
    RecomputeFormat(m_output);

    const qint64 length = m_file.Size();
    if (length < 0) {
        Say(QCoreApplication::translate("Audio", "%1 does not exist").arg(fileName));
    } else {
        // When the file holds less than one in-block past its first 64 bytes, the block shrinks to
        // what is there, at least min(64, in-block), rounded down to whole block-align units. A
        // 1064-byte file with 16000-byte blocks and an alignment of 2 gives a block of 1000.
        const std::uint32_t rest = static_cast<std::uint32_t>(length) - 64u;
        if (rest < m_inBlock) {
            const std::uint32_t align = FileFormat().nBlockAlign;
            m_inBlock = std::max(rest, std::min(kMinInBlock, m_inBlock)) / align * align;
            if (m_inBlock == 0)
                m_inBlock = align;
        }
    }

    // OpenACM sets the out-block and may round the in-block to match it.
    if (!OpenACM(0, 0))
        return FailOpen(QString());
    // Channel mode resamples: without a lead-in and flushed at the end, so that the
    // whole message is heard, in time.
    if (m_channelMode != 0) {
        m_main->SetExactOutput(true);
        m_flushAtEnd = true;
    }

    // The data chunk is searched for inside the RIFF chunk, after leaving the format chunk.
    m_file.Ascend(fmt);
    m_data = tRiffChunk{};
    m_data.ckid = TRiffFile::FourCC("data");
    if (m_file.Descend(m_data, &m_riff, TRiffFile::Find::Chunk) != MMSYSERR::NoError)
        return FailOpen(QCoreApplication::translate("Audio", "%1 has no data chunk.").arg(fileName));
    // A data size past the end of the file counts only what the file holds.
    m_declaredData = m_data.cksize;
    const qint64 held = std::max<qint64>(0, m_file.Size() - m_data.dwDataOffset);
    if (m_data.cksize > held)
        m_data.cksize = static_cast<std::uint32_t>(held);
    // Total time in milliseconds; 160000 data bytes at 16000 bytes per second give 10000 ms. The
    // product is taken in 64 bits so large chunks do not wrap.
    m_totalTime =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_data.cksize) * 1000u / FileFormat().nAvgBytesPerSec);

    if (checking) {
        // The engine's ring must take the blocks (ConfigureAndOpenEngine's rule).
        const std::uint32_t wanted = m_channelMode != 0 ? 2 * m_outBlock : m_outBlock;
        if (wanted <= TWaveOut::kMinBufferSize)
            return FailOpen(QCoreApplication::translate("Audio", "Error buffer size %1").arg(wanted));
        return true;
    }
    if (!OnOutput && !ConfigureAndOpenEngine())
        return FailOpen(QString());
    m_state = Opened;
    // The engine is filled before Play, so playback starts on queued sound.
    DoFillQueue();
    return true;
}

bool TACMWaveOut::ConfigureAndOpenEngine()
{
    std::int32_t wanted;
    if (m_channelMode != 0) {
        m_engine->SetnChannels(2);
        wanted = static_cast<std::int32_t>(2 * m_outBlock);
    } else {
        m_engine->SetnChannels(m_output.nChannels);
        wanted = static_cast<std::int32_t>(m_outBlock);
    }
    m_engine->SetBufferSize(wanted);
    m_engine->SetnSamplesPerSecond(m_output.nSamplesPerSec);
    m_engine->SetnBitsPerSample(m_output.wBitsPerSample);
    if (m_engine->BufferSize() != wanted) {
        // The engine copies whole buffers of its own size out of ours.
        Say(QCoreApplication::translate("Audio", "Error buffer size %1").arg(wanted));
        return false;
    }
    return m_engine->Open(m_device);
}

// Both stream sizes are settled in two steps: the output for one in-block is asked for, then the
// input for that output, so a full in-block converts into exactly one out-block. Each stream is
// tried in real time first and then non-real-time. The prepared headers chain the buffers: the
// pre-stage writes into the main stream's source buffer, so no copy lies between the two stages.
bool TACMWaveOut::OpenACM(int, int)
{
    if (m_twoStage) {
        MMRESULT r = TAcmStream::Open(m_pre, m_savedSourceFmt, m_source, 0);
        if (r != MMSYSERR::NoError)
            r = TAcmStream::Open(m_pre, m_savedSourceFmt, m_source, AcmOpen::NonRealtime);
        if (r != MMSYSERR::NoError) {
            Say(QCoreApplication::translate("Audio", "Error acmStreamOpen (pre)\nResult =  %1").arg(r));
            return false;
        }
        m_preInSize = m_inBlock;
        r = m_pre->Size(m_preInSize, m_inBlock, AcmSize::OutputForInput);
        if (r == MMSYSERR::NoError)
            r = m_pre->Size(m_inBlock, m_preInSize, AcmSize::InputForOutput);
        if (r != MMSYSERR::NoError) {
            Say(QCoreApplication::translate("Audio", "Error acmStreamSize\nResult =  %1\nInBufferSize = %2")
                    .arg(QString::number(r), QString::number(m_preInSize)));
            return false;
        }
    }
    MMRESULT r = TAcmStream::Open(m_main, m_source, m_output, 0);
    if (r != MMSYSERR::NoError)
        r = TAcmStream::Open(m_main, m_source, m_output, AcmOpen::NonRealtime);
    if (r != MMSYSERR::NoError) {
        Say(QCoreApplication::translate("Audio", "Error acmStreamOpen\nResult =  %1").arg(r));
        return false;
    }
    r = m_main->Size(m_inBlock, m_outBlock, AcmSize::OutputForInput);
    if (r != MMSYSERR::NoError) {
        Say(QCoreApplication::translate("Audio", "Error acmStreamSize (Src)\nResult =  %1\nInBufferSize = %2")
                .arg(QString::number(r), QString::number(m_inBlock)));
        return false;
    }
    r = m_main->Size(m_outBlock, m_inBlock, AcmSize::InputForOutput);
    if (r != MMSYSERR::NoError) {
        Say(QCoreApplication::translate(
                "Audio", "Error acmStreamSize (Dst)\nResult =  %1\nInBufferSize = %2\nOutBufferSize = %3")
                .arg(QString::number(r), QString::number(m_inBlock), QString::number(m_outBlock)));
        return false;
    }
    m_outBuf.assign(m_outBlock, 0);
    m_srcBuf.assign(m_inBlock, 0);
    if (m_twoStage) {
        m_preBuf.assign(m_preInSize, 0);
        m_preHdr = tAcmStreamHeader{};
        m_preHdr.pbSrc = m_preBuf.data();
        m_preHdr.cbSrcLength = m_preInSize;
        m_preHdr.pbDst = m_srcBuf.data();
        m_preHdr.cbDstLength = m_inBlock;
        r = m_pre->PrepareHeader(m_preHdr);
        if (r != MMSYSERR::NoError) {
            Say(QCoreApplication::translate(
                    "Audio", "Error Prepare Header (pre) \nResult =  %1\nInBufferSize = %2\nOutBufferSize = %3")
                    .arg(QString::number(r), QString::number(m_preInSize), QString::number(m_inBlock)));
            return false;
        }
    }
    m_mainHdr = tAcmStreamHeader{};
    m_mainHdr.pbSrc = m_srcBuf.data();
    m_mainHdr.cbSrcLength = m_inBlock;
    m_mainHdr.pbDst = m_outBuf.data();
    m_mainHdr.cbDstLength = m_outBlock;
    r = m_main->PrepareHeader(m_mainHdr);
    if (r != MMSYSERR::NoError) {
        Say(QCoreApplication::translate("Audio",
                                        "Error Prepare Header\nResult =  %1\nInBufferSize = %2\nOutBufferSize = %3")
                .arg(QString::number(r), QString::number(m_inBlock), QString::number(m_outBlock)));
        return false;
    }
    return true;
}

TACMWaveOut::ReadResult TACMWaveOut::ReadBlock(std::uint32_t& bytes)
{
    // Nothing counts as read until a block is actually read, so an end or failure reports zero
    // bytes.
    bytes = 0;
    // Never read past the data chunk (a following chunk is not sound).
    const qint64 pos = m_file.Pos();
    const qint64 dataEnd = static_cast<qint64>(m_data.dwDataOffset) + m_data.cksize;
    const qint64 left = std::max<qint64>(0, dataEnd - pos);
    if (m_twoStage) {
        const qint64 n = m_file.Read(m_preBuf.data(), std::min<qint64>(m_preInSize, left));
        if (n <= 0)
            return ReadResult::End;
        // A short last read leaves part of the pre-stage output unwritten; the buffer is filled
        // with the source's silence first.
        if (n < m_preInSize)
            std::memset(m_srcBuf.data(), SilenceByte(m_source), m_srcBuf.size());
        m_preHdr.cbSrcLength = static_cast<std::uint32_t>(n);
        // The first conversion after opening or seeking is marked as a start; a stream that
        // rejects that is tried again as plain block-aligned.
        MMRESULT r = m_pre->Convert(m_preHdr, m_preFirst ? AcmConvert::Start : AcmConvert::BlockAlign);
        if (r != MMSYSERR::NoError)
            r = m_pre->Convert(m_preHdr, AcmConvert::BlockAlign);
        // The header's source length is put back to a full block for the next read.
        m_preHdr.cbSrcLength = m_preInSize;
        m_preFirst = false;
        bytes = m_inBlock; // the block counts as full
        return r == MMSYSERR::NoError ? ReadResult::Block : ReadResult::Failed;
    }
    const qint64 n = m_file.Read(m_srcBuf.data(), std::min<qint64>(m_inBlock, left));
    if (n <= 0)
        return ReadResult::End;
    bytes = static_cast<std::uint32_t>(n);
    return ReadResult::Block;
}

// allowStart is false on the engine's trigger path, so only a fill started by DoFillQueue may mark
// a start; the first successful conversion clears the start flag.
bool TACMWaveOut::ConvertMain(std::uint32_t bytes, bool allowStart)
{
    m_mainHdr.cbSrcLength = bytes;
    const bool start = allowStart && m_firstConversion;
    MMRESULT r = m_main->Convert(m_mainHdr, start ? AcmConvert::Start : AcmConvert::BlockAlign);
    if (r != MMSYSERR::NoError)
        r = m_main->Convert(m_mainHdr, AcmConvert::BlockAlign);
    // The source length returns to a full in-block whatever this call converted.
    m_mainHdr.cbSrcLength = m_inBlock;
    if (r != MMSYSERR::NoError)
        return false;
    m_firstConversion = false;
    // Whatever the conversion did not fill plays as silence in the output's own format
    // (0x80 for 8-bit PCM, whose byte 0 would be full-scale negative): every block is a
    // full out-block.
    PadWithSilence();
    return true;
}

void TACMWaveOut::PadWithSilence()
{
    if (m_mainHdr.cbDstLengthUsed < m_outBlock)
        std::memset(m_outBuf.data() + m_mainHdr.cbDstLengthUsed, SilenceByte(m_output),
                    m_outBlock - m_mainHdr.cbDstLengthUsed);
}

// An empty input with the end flag drains whatever a resampler still holds into one more
// out-block.
bool TACMWaveOut::ConvertEnd()
{
    m_mainHdr.cbSrcLength = 0;
    const MMRESULT r = m_main->Convert(m_mainHdr, AcmConvert::End | AcmConvert::BlockAlign);
    m_mainHdr.cbSrcLength = m_inBlock;
    if (r != MMSYSERR::NoError)
        return false;
    PadWithSilence();
    return true;
}

// With flush-at-end, the end of the data switches to draining: each later call runs ConvertEnd
// again and returns a block while it yields output, then End. Without it, End and Failed from
// ReadBlock are passed straight on.
TACMWaveOut::ReadResult TACMWaveOut::NextBlock(bool allowStart)
{
    for (;;) {
        if (m_dataEnded) {
            if (!ConvertEnd())
                return ReadResult::Failed;
            return m_mainHdr.cbDstLengthUsed > 0 ? ReadResult::Block : ReadResult::End;
        }
        std::uint32_t bytes = 0;
        const ReadResult rr = ReadBlock(bytes);
        if (rr == ReadResult::End && m_flushAtEnd) {
            m_dataEnded = true;
            continue;
        }
        if (rr != ReadResult::Block)
            return rr;
        if (!ConvertMain(bytes, allowStart))
            return ReadResult::Failed;
        // A resampler hands out whole blocks only; until it has one, read on.
        if (!m_flushAtEnd || m_mainHdr.cbDstLengthUsed > 0)
            return ReadResult::Block;
    }
}

void TACMWaveOut::HandOn(bool& engineFull)
{
    engineFull = false;
    if (OnOutput) {
        OnOutput(this, m_outBuf.data(), static_cast<int>(m_outBlock));
        return;
    }
    m_engine->Queue(GetChannelModeBuf(m_outBuf.data()));
    // Stop with one slot free; a ring that is already full (a ring of one) stops too.
    engineFull = m_engine->BufferFree() <= 1;
}

// Returns true when the engine is full with data still to come, false at the end of the data
// (m_fillEnded set, read by EndIfIdle and SetTimePosition) or on a conversion failure.
bool TACMWaveOut::DoFillQueue()
{
    m_fillEnded = false;
    for (;;) {
        const ReadResult rr = NextBlock(true);
        if (rr == ReadResult::End) {
            m_fillEnded = true;
            return false;
        }
        if (rr == ReadResult::Failed)
            return false;
        bool full = false;
        HandOn(full);
        if (full)
            return true;
    }
}

void TACMWaveOut::WaveOutBufferTrigger(QObject*)
{
    // One block per trigger; at the end or on a failure nothing is queued, and the engine drains
    // and then reports its finish.
    if (NextBlock(false) != ReadResult::Block)
        return;
    bool full = false;
    HandOn(full);
}

void TACMWaveOut::WaveOutBufferedTrigger(QObject*)
{
    // In buffered mode the caller supplies the next blocks through Queue when told the buffer is
    // empty.
    if (OnBufferEmpty)
        OnBufferEmpty(this);
}

void TACMWaveOut::WaveOutFinish(QObject*)
{
    // The queued call checks the state again, because Close or a new open may come before it runs.
    m_state = Finished;
    // The timer belongs to the owner's thread: start it there.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_state == Finished)
                prTimerEvent->start();
        },
        Qt::QueuedConnection);
}

void TACMWaveOut::TimerEventTimer()
{
    if (m_state != Finished) // closed or restarted since the engine drained
        return;
    Close();
    prTimerEvent->stop();
    if (OnEnd)
        OnEnd(this);
}

void TACMWaveOut::EndIfIdle()
{
    // Nothing queued and nothing left to read: the engine would never report an end.
    if (m_state == PlayingState && m_engine && m_engine->Queued() == 0 && m_fillEnded)
        WaveOutFinish(this);
}

bool TACMWaveOut::Play()
{
    // A closed player cannot play; with OnOutput the state becomes Playing but there is no engine,
    // so the result is false.
    if (m_state == Closed)
        return false;
    m_state = PlayingState;
    if (OnOutput)
        return false;
    // An exception from the engine counts as a failed Play.
    try {
        const bool ok = m_engine && m_engine->Play();
        if (ok)
            EndIfIdle();
        return ok;
    } catch (const std::exception&) {
        return false;
    }
}

bool TACMWaveOut::Pause()
{
    if (m_state == Closed)
        return false;
    // As in Play: the state changes even when OnOutput leaves no engine to pause.
    m_state = PausedState;
    if (OnOutput)
        return false;
    return m_engine && m_engine->Pause();
}

bool TACMWaveOut::Release()
{
    // Every step runs even after an earlier one fails; ok is false if any failed. Only headers
    // that are still prepared are unprepared. The state is not changed here.
    bool ok = true;
    if (m_engine) {
        m_engine->Close();
        delete m_engine;
        m_engine = nullptr;
    }
    if (m_twoStage && m_pre && (m_preHdr.fdwStatus & AcmStatus::Prepared))
        ok = m_pre->UnprepareHeader(m_preHdr) == MMSYSERR::NoError && ok;
    if (m_main && (m_mainHdr.fdwStatus & AcmStatus::Prepared))
        ok = m_main->UnprepareHeader(m_mainHdr) == MMSYSERR::NoError && ok;
    if (m_file.IsOpen())
        ok = m_file.Close() == MMSYSERR::NoError && ok;
    m_main.reset();
    m_pre.reset();
    m_mainHdr = tAcmStreamHeader{};
    m_preHdr = tAcmStreamHeader{};
    m_outBuf = {};
    m_srcBuf = {};
    m_stereoBuf = {};
    m_preBuf = {};
    m_twoStage = false;
    return ok;
}

bool TACMWaveOut::Close()
{
    if (m_state == Closed)
        return true;
    // Playback is paused before its engine is closed.
    if (!OnOutput && m_engine && m_state == PlayingState)
        m_engine->Pause();
    // The engine goes first: its worker must stop before the file and streams do.
    if (m_engine) {
        m_engine->Close();
        delete m_engine;
        m_engine = nullptr;
    }
    m_state = Closed;
    return Release();
}

bool TACMWaveOut::SetTimePosition(std::uint32_t seconds)
{
    // Seeking needs an open file and an engine; with OnOutput it is refused.
    if (m_state == Closed || OnOutput || !m_engine)
        return false;
    const std::uint64_t b = FileFormat().nAvgBytesPerSec;
    if (!m_engine->Pause() || !m_engine->Close())
        return false;
    const std::uint64_t dataEnd = static_cast<std::uint64_t>(m_data.dwDataOffset) + m_data.cksize;
    // The byte target is seconds times bytes per second past the data offset, capped at the end of
    // the data: 3 s at 16000 bytes per second with the data at 44 gives 48044.
    std::uint64_t target = std::min<std::uint64_t>(seconds * b + m_data.dwDataOffset, dataEnd);
    m_file.Seek(static_cast<qint64>(target));
    // The start flags and prepared headers are reset so both streams begin a fresh conversion at
    // the new place.
    m_firstConversion = true;
    m_preFirst = true;
    m_dataEnded = false;
    m_main->UnprepareHeader(m_mainHdr);
    m_main->PrepareHeader(m_mainHdr);
    if (m_twoStage) {
        m_pre->UnprepareHeader(m_preHdr);
        m_pre->PrepareHeader(m_preHdr);
    }
    if (m_file.Seek(static_cast<qint64>(target)) < 0)
        return false;
    if (!m_engine->Open(m_device))
        return false;
    // The start is kept in bytes for GetTimePosition.
    m_startPosition = static_cast<std::uint32_t>(target);
    bool filled = DoFillQueue();
    // A fill that failed before anything was queued (a conversion error, not the end
    // of the data) is retried a second further on; what is queued is never queued again.
    for (int retry = 0; !filled && !m_fillEnded && m_engine->Queued() == 0 && retry < kSeekRetries; ++retry) {
        target = std::min<std::uint64_t>(target + b, dataEnd);
        m_file.Seek(static_cast<qint64>(target));
        QThread::msleep(kSeekRetryWaitMs);
        m_firstConversion = true;
        m_preFirst = true;
        m_dataEnded = false;
        m_startPosition = static_cast<std::uint32_t>(target);
        filled = DoFillQueue();
    }
    // Nothing from the target on could be converted: that is where the sound ends, so
    // that playback ends instead of waiting for a block that never comes.
    if (!filled && m_engine->Queued() == 0)
        m_fillEnded = true;
    // Playback resumes in the state it had before the seek.
    const bool ok = m_state == PlayingState ? m_engine->Play() : m_engine->Pause();
    if (ok)
        EndIfIdle();
    return ok;
}

std::uint32_t TACMWaveOut::GetTimePosition()
{
    if (m_state == Closed || OnOutput || !m_engine)
        return 0;
    // Seconds played since the last start plus the start itself: 88200 from the engine at 44100 Hz
    // and a start of 48000 bytes at 16000 bytes per second give 2 + 3 = 5.
    const std::uint32_t rate = m_output.nSamplesPerSec;
    const std::uint32_t b = FileFormat().nAvgBytesPerSec;
    return (rate ? m_engine->PositionTime() / rate : 0) + (b ? m_startPosition / b : 0);
}

bool TACMWaveOut::Reset()
{
    return m_engine ? m_engine->Reset() : false;
}

// The engine is reopened on its device; it plays again only when the player was playing, and
// otherwise the result is false even though the engine reopened.
bool TACMWaveOut::ResetForMove()
{
    if (!m_engine)
        return false;
    m_engine->Pause();
    m_engine->Close();
    m_engine->Open(m_device);
    if (m_state == PlayingState)
        return m_engine->Play();
    return false;
}

// Opens for blocks handed in through Queue instead of a file: the engine gets 8 buffers and
// triggers at 5, and its trigger asks the caller for more instead of reading. A block size of zero
// or below fails. With OnOutput set the open ends in FailOpen once the streams are open.
bool TACMWaveOut::OpenBuffered(int device, const tWaveFormatOut& format, std::int32_t inBlockSize)
{
    if (m_state != Closed)
        Close();
    m_firstConversion = true;
    m_preFirst = true;
    m_twoStage = false;
    m_flushAtEnd = false;
    m_dataEnded = false;
    m_device = device;
    m_inBlock = inBlockSize > 0 ? static_cast<std::uint32_t>(inBlockSize) : 0;
    if (!OnOutput) {
        CreateEngine();
        m_engine->OnBufferTrigger = [this](QObject* s) { WaveOutBufferedTrigger(s); };
        m_engine->SetBufferCount(8);
        m_engine->SetTriggerPosition(5);
    }
    std::memcpy(m_sourceBytes, format.bytes, sizeof m_sourceBytes);
    m_source = ReadFormat(m_sourceBytes, kWaveFormatExBytes);
    m_output.wFormatTag = WaveTag::Pcm;
    m_output.cbSize = 0;
    m_output.nSamplesPerSec = m_source.nSamplesPerSec;
    RecomputeFormat(m_output);
    if (m_channelMode != 0) {
        if (m_source.wFormatTag != WaveTag::Pcm) {
            m_savedSourceFmt = m_source;
            m_source = m_output;
            RecomputeFormat(m_source);
            m_twoStage = true;
        }
        m_output.nChannels = 1;
        m_output.nSamplesPerSec = 44100;
        RecomputeFormat(m_output);
    }
    // A PCM source has its derived fields computed from the given record.
    if (m_source.wFormatTag == WaveTag::Pcm)
        RecomputeFormat(m_source);
    if (m_inBlock == 0 || !OpenACM(0, 0))
        return FailOpen(QCoreApplication::translate("Audio", "OpenACM Failed"));
    if (OnOutput)
        return FailOpen(QString());
    if (!ConfigureAndOpenEngine())
        return FailOpen(QCoreApplication::translate("Audio", "Failed Open prWaveOut\nDevice %1").arg(device));
    m_state = Opened;
    m_filename.clear();
    return true;
}

// Converts one caller block of the in-block size (the pre-stage size in two-stage mode) into an
// out-block. A stream result of NotPossible is still padded and passed on. Returns true when only
// one engine buffer is left, so the caller can wait for the next trigger.
bool TACMWaveOut::Queue(const void* block)
{
    if (m_state == Closed || !m_main)
        return false;
    const auto* in = static_cast<const std::uint8_t*>(block);
    if (m_twoStage) {
        std::memcpy(m_preBuf.data(), in, m_preInSize);
        m_pre->Convert(m_preHdr, m_firstConversion ? AcmConvert::Start : AcmConvert::BlockAlign);
    } else {
        std::memcpy(m_srcBuf.data(), in, m_mainHdr.cbSrcLength);
    }
    const MMRESULT r = m_main->Convert(m_mainHdr, m_firstConversion ? AcmConvert::Start : AcmConvert::BlockAlign);
    m_firstConversion = false;
    if (r != MMSYSERR::NoError && r != ACMERR::NotPossible) {
        m_messages.ShowMessage(QCoreApplication::translate("Audio", "Error StreamConvert %1").arg(r));
        return false;
    }
    PadWithSilence();
    if (OnOutput) {
        OnOutput(this, m_outBuf.data(), static_cast<int>(m_outBlock));
        return false;
    }
    if (!m_engine->Queue(GetChannelModeBuf(m_outBuf.data()))) {
        // A queue failure is shown with the first two bytes of the input block.
        const std::uint8_t b0 = in[0];
        const std::uint8_t b1 = m_inBlock > 1 ? in[1] : 0;
        m_messages.ShowMessage(
            QCoreApplication::translate("Audio", "Error prWaveOut->Queue(pbOutBuf) 0x%1 0x%2").arg(Hex2(b0), Hex2(b1)));
    }
    return m_engine->BufferFree() == 1;
}

// Turns a mono 16-bit out-block into interleaved stereo of twice the size: an odd mode puts the
// sound on the left, an even one on the right. Modes 1 and 2 put a sine on the other side, any
// other mode silence. A 4096-byte block gives 2048 frames and 8192 stereo bytes.
const std::uint8_t* TACMWaveOut::GetChannelModeBuf(const std::uint8_t* block)
{
    if (m_channelMode == 0)
        return block;
    if (m_stereoBuf.size() != 2 * static_cast<size_t>(m_outBlock))
        m_stereoBuf.assign(2 * static_cast<size_t>(m_outBlock), 0);
    const bool left = (m_channelMode & 1) != 0;
    const bool tone = m_channelMode == 1 || m_channelMode == 2;
    const size_t frames = m_outBlock / 2;
    for (size_t i = 0; i < frames; ++i) {
        std::int16_t s;
        std::memcpy(&s, block + 2 * i, 2);
        std::int16_t other = 0;
        if (tone) {
            other = static_cast<std::int16_t>(std::trunc(std::sin(m_toneCounter * 2.3) * 32766.0));
            // The tone counter carries over between blocks, so the tone runs on without a break
            // until it wraps.
            if (++m_toneCounter > 49999)
                m_toneCounter = 0;
        }
        const std::int16_t l = left ? s : other;
        const std::int16_t r = left ? other : s;
        std::memcpy(m_stereoBuf.data() + 4 * i, &l, 2);
        std::memcpy(m_stereoBuf.data() + 4 * i + 2, &r, 2);
    }
    return m_stereoBuf.data();
}

// Logarithmic compression that keeps the sign: full scale 32767 maps onto 32767, and 1 gives about
// 6.34, truncated to 6.
std::int16_t TACMWaveOut::DynCompress(std::int16_t x)
{
    if (x == 0)
        return 0;
    const double mag = std::abs(static_cast<double>(x));
    // A hair of tolerance so that full scale maps exactly onto full scale.
    double y = std::trunc((32767.0 / std::log(20.0)) * std::log(1.0 + 19.0 * mag / 32767.0) + 1e-9);
    // -32768 is slightly above full scale and comes out as -32767.
    y = std::min(y, 32767.0);
    return static_cast<std::int16_t>(x < 0 ? -y : y);
}
