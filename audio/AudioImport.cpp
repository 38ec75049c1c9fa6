/*
 * Imports an audio file libsndfile can read into a G.711 message file at 8000 Hz. ImportAudioFile
 * opens the source and, unless forced, refuses low rates or header lengths over the limit. It then
 * mixes each frame to mono, resamples with soxr when the rate differs, and passes 16-bit blocks
 * through BlockFeeder to a TConverter writing a .part file. After reading, it compares the frames
 * read with what the header declares to spot cut-off files (DeclaredAudioFrames reads WAV and AIFF
 * headers itself). Finally it flushes the resampler and the last block, closes the converter, and
 * only then moves the .part file over the target. Each failure after InitRecord is tried removes
 * the .part file.
 */
#include "AudioImport.h"

#include "Converter.h"
#include "Riff.h"

#include <QCoreApplication>
#include <QFile>

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Frames read from the source per sf_readf_double call; the frames and mono buffers are sized for
// it.
constexpr int kReadFrames = 4096;
constexpr double kTargetRate = 8000.0;

struct SndFileCloser
{
    void operator()(SNDFILE* f) const { sf_close(f); }
};
struct SoxrDeleter
{
    void operator()(soxr* s) const { soxr_delete(s); }
};

// Collects 16-bit samples into blocks and hands each full block to the converter.
class BlockFeeder
{
public:
    // maxSamples < 0: no limit; past the limit Push fails and TooLong() tells why.
    BlockFeeder(TConverter& conv, std::int64_t maxSamples)
        : m_conv(conv), m_block(kImportBlockSamples, 0), m_maxSamples(maxSamples)
    {
    }

    // The limit is checked for the whole batch before any sample is stored, so a batch that would
    // cross it is dropped entirely. Doubles in the ±1.0 range are scaled, rounded and clamped: 0.5
    // becomes 16384, and 1.0 gives 32768, which is clamped to 32767.
    bool Push(const double* samples, std::size_t n)
    {
        if (m_maxSamples >= 0 && m_samples + static_cast<std::int64_t>(n) > m_maxSamples) {
            m_tooLong = true;
            return false;
        }
        m_samples += static_cast<std::int64_t>(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double v = std::round(samples[i] * 32768.0);
            m_block[m_fill++] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
            // A full block is handed on at once, and a converter failure stops the push.
            if (m_fill == m_block.size() && !Flush())
                return false;
        }
        return true;
    }
    // The last block, completed with silence.
    bool Finish()
    {
        // With nothing pending, no silent block is added.
        if (m_fill == 0)
            return true;
        std::fill(m_block.begin() + static_cast<std::ptrdiff_t>(m_fill), m_block.end(), 0);
        return Flush();
    }
    std::uint32_t Blocks() const { return m_blocks; }
    bool TooLong() const { return m_tooLong; }

private:
    bool Flush()
    {
        // m_fill is reset before converting, so the block is counted and reused whether or not the
        // converter accepts it.
        m_fill = 0;
        ++m_blocks;
        return m_conv.Convert2Wave(m_block.data());
    }

    TConverter& m_conv;
    std::vector<std::int16_t> m_block;
    std::size_t m_fill = 0;
    std::uint32_t m_blocks = 0;
    std::int64_t m_maxSamples;
    std::int64_t m_samples = 0;
    bool m_tooLong = false;
};

// Streaming writers that cannot seek back leave the data size at 0 or near 2 or 4 GiB.
bool SizeUnknown(std::uint32_t size)
{
    return size == 0 || size >= 0x7FFF0000u;
}

// WAV: the data chunk's size in frames, for formats whose frames are block-align bytes
// each (PCM, IEEE float, G.711, extensible); -1 otherwise.
std::int64_t WaveDeclaredFrames(const QString& path)
{
    TRiffFile f;
    if (f.Open(path, TRiffFile::Mode::Read) != MMSYSERR::NoError)
        return -1;
    tRiffChunk riff;
    riff.fccType = TRiffFile::FourCC("WAVE");
    // The fmt chunk must hold at least 14 bytes, the WAVE format fields up to nBlockAlign.
    if (f.Descend(riff, nullptr, TRiffFile::Find::Riff) != MMSYSERR::NoError)
        return -1;
    tRiffChunk fmt;
    fmt.ckid = TRiffFile::FourCC("fmt");
    unsigned char raw[kWaveFormatExBytes] = {};
    // At most kWaveFormatExBytes of the chunk are read into raw; the rest of raw stays zero.
    if (f.Descend(fmt, &riff, TRiffFile::Find::Chunk) != MMSYSERR::NoError || fmt.cksize < 14 ||
        f.Read(raw, std::min<qint64>(fmt.cksize, kWaveFormatExBytes)) < 14)
        return -1;
    const tWAVEFORMATEX wf = ReadFormat(raw, kWaveFormatExBytes);
    constexpr std::uint16_t kFloat = 3, kExtensible = 0xFFFE;
    // Only tags whose frames are nBlockAlign bytes are counted, and a zero block align would
    // divide by zero below.
    if (wf.nBlockAlign == 0 ||
        (wf.wFormatTag != WaveTag::Pcm && wf.wFormatTag != kFloat && wf.wFormatTag != WaveTag::ALaw &&
         wf.wFormatTag != WaveTag::MuLaw && wf.wFormatTag != kExtensible))
        return -1;
    // The data chunk may come before the format chunk: search from the form's start.
    tRiffChunk data;
    data.ckid = TRiffFile::FourCC("data");
    // An unknown or missing data size gives -1, so the caller falls back to libsndfile's frame
    // count.
    if (f.Seek(static_cast<qint64>(riff.dwDataOffset) + 4) < 0 ||
        f.Descend(data, &riff, TRiffFile::Find::Chunk) != MMSYSERR::NoError || SizeUnknown(data.cksize))
        return -1;
    // For example, a data chunk of 16000 bytes with nBlockAlign 2 declares 8000 frames.
    return data.cksize / wf.nBlockAlign;
}

std::uint32_t BigEndian32(const char* p)
{
    // AIFF stores numbers big-endian. Each byte is cast to unsigned char first, so a byte above
    // 0x7F is not sign-extended.
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[3]));
}

// AIFF / AIFF-C: the sample frames of the COMM chunk; -1 when there is none.
std::int64_t AiffDeclaredFrames(QFile& f)
{
    // Offset 12 is past the FORM id, size and type that DeclaredAudioFrames has already read.
    if (!f.seek(12))
        return -1;
    for (int guard = 0; guard < 1000; ++guard) {
        const QByteArray head = f.read(8);
        if (head.size() < 8)
            return -1;
        const std::uint32_t size = BigEndian32(head.constData() + 4);
        if (head.startsWith("COMM")) {
            const QByteArray body = f.read(6);
            if (body.size() < 6)
                return -1;
            // COMM's body starts with the 16-bit channel count, and the 32-bit frame count follows
            // at offset 2.
            const std::uint32_t frames = BigEndian32(body.constData() + 2);
            return SizeUnknown(frames) ? -1 : static_cast<std::int64_t>(frames);
        }
        // Chunks are padded to even length, so an odd size skips one more byte.
        if (!f.seek(f.pos() + size + (size & 1)))
            return -1;
    }
    return -1;
}

// libsndfile's error text without its closing full stop.
QString SndError(SNDFILE* f)
{
    // With a null handle, sf_strerror reports the error of the last failed sf_open.
    QString text = QString::fromLocal8Bit(sf_strerror(f)).trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

bool ReplaceFile(const QString& from, const QString& to)
{
    // rename() replaces the target in one step where the system allows it.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // The fallback renames only after removing the old target succeeds.
    return QFile::remove(to) && QFile::rename(from, to);
}

QString Seconds(double s)
{
    // One decimal place: 12.345 gives "12.3".
    return QString::number(s, 'f', 1);
}

} // namespace

std::int64_t DeclaredAudioFrames(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = f.read(12);
    if (head.size() < 12)
        return -1;
    // Only RIFF/WAVE and FORM/AIFF or AIFC headers are read; anything else gives -1.
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WAVE")
        return WaveDeclaredFrames(path);
    if (head.startsWith("FORM") && (head.mid(8, 4) == "AIFF" || head.mid(8, 4) == "AIFC"))
        return AiffDeclaredFrames(f);
    return -1;
}

AudioImportResult ImportAudioFile(const QString& source, const QString& target, std::uint16_t formatTag,
                                  IMessageService& messages, const AudioImportOptions& options)
{
    AudioImportResult result;
    SF_INFO info{};
    // SF_INFO is zeroed, as libsndfile expects for reading files that carry their own header.
    std::unique_ptr<SNDFILE, SndFileCloser> sf(sf_open(QFile::encodeName(source).constData(), SFM_READ, &info));
    if (!sf) {
        result.errorText =
            QCoreApplication::translate("Audio", "Cannot read the audio file %1: %2").arg(source, SndError(nullptr));
        return result;
    }
    result.sourceRate = info.samplerate;
    result.sourceChannels = info.channels;
    if (info.channels < 1 || info.samplerate < 1) {
        result.errorText =
            QCoreApplication::translate("Audio", "Unsupported audio file %1: no channels or no sample rate")
                .arg(source);
        return result;
    }

    // What the header declares: WAV and AIFF readers report only what the file holds,
    // so their headers are read here; other formats (FLAC) report the declared length.
    std::int64_t declared = DeclaredAudioFrames(source);
    // Other formats fall back to libsndfile's frame count when it looks real: positive and below
    // half of SF_COUNT_MAX.
    if (declared < 0 && info.frames > 0 && info.frames < SF_COUNT_MAX / 2)
        declared = info.frames;
    const double rate = info.samplerate;
    // The length tested against the limit is the larger of the declared and reported frames:
    // 2,400,000 frames at 8000 Hz make 300 seconds.
    const std::int64_t expected = std::max<std::int64_t>(declared, info.frames < SF_COUNT_MAX / 2 ? info.frames : 0);
    // options.force skips both up-front refusals and the limit applied while reading.
    if (!options.force && info.samplerate < kImportMinRate) {
        result.refusal = AudioImportRefusal::RateTooLow;
        result.errorText =
            QCoreApplication::translate(
                "Audio", "%1 has a sample rate of %2 Hz; a message is made from sources of %3 Hz or more")
                .arg(source)
                .arg(info.samplerate)
                .arg(kImportMinRate);
        return result;
    }
    if (!options.force && static_cast<double>(expected) / rate > kImportMaxSeconds) {
        result.refusal = AudioImportRefusal::TooLong;
        result.errorText =
            QCoreApplication::translate("Audio", "%1 would make a message of %2 seconds, longer than %3 minutes")
                .arg(source, Seconds(static_cast<double>(expected) / rate))
                .arg(kImportMaxSeconds / 60);
        return result;
    }

    std::unique_ptr<soxr, SoxrDeleter> resampler;
    // Sources at exactly 8000 Hz skip soxr and go straight to the feeder.
    if (info.samplerate != static_cast<int>(kTargetRate)) {
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
        soxr_error_t err = nullptr;
        // soxr is created for one channel, because mixing to mono happens before resampling.
        resampler.reset(soxr_create(info.samplerate, kTargetRate, 1, &err, &io, &q, nullptr));
        if (err || !resampler) {
            result.errorText =
                QCoreApplication::translate("Audio", "Cannot resample %1 from %2 Hz: %3")
                    .arg(source)
                    .arg(info.samplerate)
                    .arg(err ? QString::fromLatin1(err) : QCoreApplication::translate("Audio", "no resampler"));
            return result;
        }
    }

    // Output is written to the target name plus .part, so the target is replaced only by a
    // finished file.
    const QString partName = target + QStringLiteral(".part");
    TConverter conv(nullptr, messages);
    if (!conv.InitRecord(FormatOut(G711Format(formatTag)), kImportBlockSamples * 2, partName)) {
        result.errorText = QCoreApplication::translate("Audio", "Cannot write %1").arg(partName);
        QFile::remove(partName);
        return result;
    }
    // A source whose length was not known ahead is stopped at the limit while it is read
    // (one block of headroom for what the resampler's flush adds).
    const std::int64_t maxSamples =
        std::int64_t{kImportMaxSeconds} * static_cast<std::int64_t>(kTargetRate) + kImportBlockSamples;
    // A forced import has no limit (-1).
    BlockFeeder feeder(conv, options.force ? -1 : maxSamples);
    // fail closes the converter before removing the .part file and returns result, so callers
    // write return fail(...). A write error overrides both the refusal and the text.
    const auto fail = [&](const QString& text) {
        conv.Close();
        QFile::remove(partName);
        // A write that failed (a full disk, say) is the reason, not the encoding.
        if (conv.WriteFailed())
            result.refusal = AudioImportRefusal::None;
        result.errorText =
            conv.WriteFailed()
                ? QCoreApplication::translate("Audio", "Cannot write %1: %2").arg(partName, conv.WriteErrorText())
                : text;
        return result;
    };

    const std::size_t channels = static_cast<std::size_t>(info.channels);
    std::vector<double> frames(kReadFrames * channels);
    std::vector<double> mono(kReadFrames);
    std::vector<double> resampled;
    const double ratio = kTargetRate / info.samplerate;
    auto resample = [&](const double* in, std::size_t n) -> bool {
        // Feeds n mono samples (none: flush) through soxr and on to the blocks.
        std::size_t offset = 0;
        for (int guard = 0; guard < 100000; ++guard) {
            // Output room is the expected count plus 256 samples. The loop continues while input
            // remains or soxr fills the room, and when flushing until a call yields nothing.
            // Running out of 100000 rounds counts as failure.
            resampled.resize(static_cast<std::size_t>(std::ceil(static_cast<double>(n - offset) * ratio)) + 256);
            std::size_t idone = 0, odone = 0;
            soxr_error_t err = soxr_process(resampler.get(), in ? in + offset : nullptr, in ? n - offset : 0, &idone,
                                            resampled.data(), resampled.size(), &odone);
            if (err)
                return false;
            offset += idone;
            // Resampled samples go to the feeder as they come, so the length limit applies to 8000
            // Hz output samples.
            if (!feeder.Push(resampled.data(), odone))
                return false;
            if (in ? (offset >= n && odone < resampled.size()) : odone == 0)
                return true;
        }
        return false;
    };

    for (;;) {
        // Reading stops at the end of the file or on an error; sf_error tells the two apart after
        // the loop.
        const sf_count_t got = sf_readf_double(sf.get(), frames.data(), kReadFrames);
        if (got <= 0)
            break;
        result.sourceFrames += got;
        for (sf_count_t f = 0; f < got; ++f) {
            double sum = 0.0;
            for (std::size_t c = 0; c < channels; ++c)
                sum += frames[static_cast<std::size_t>(f) * channels + c];
            // Mixing averages all channels: a stereo frame of 0.5 and -0.1 becomes 0.2.
            mono[static_cast<std::size_t>(f)] = sum / static_cast<double>(channels);
        }
        const bool ok = resampler ? resample(mono.data(), static_cast<std::size_t>(got))
                                  : feeder.Push(mono.data(), static_cast<std::size_t>(got));
        // Push fails only on the limit or on a converter failure, and TooLong tells which.
        if (!ok && feeder.TooLong()) {
            result.refusal = AudioImportRefusal::TooLong;
            return fail(QCoreApplication::translate("Audio", "%1 would make a message longer than %2 minutes")
                            .arg(source)
                            .arg(kImportMaxSeconds / 60));
        }
        if (!ok)
            return fail(QCoreApplication::translate("Audio", "Cannot encode %1 into %2").arg(source, partName));
    }
    result.heldSeconds = static_cast<double>(result.sourceFrames) / rate;
    result.declaredSeconds = static_cast<double>(std::max(declared, result.sourceFrames)) / rate;
    // Less sound than the header declares: the file was cut off (a failed copy or
    // download). A decoder may also report the cut as a read error.
    const bool cutOff = declared > result.sourceFrames;
    // For example, 80000 declared frames with 40000 read at 8000 Hz are reported as holding 5.0 of
    // 10.0 seconds.
    if (cutOff && !options.acceptTruncated) {
        result.refusal = AudioImportRefusal::Truncated;
        return fail(QCoreApplication::translate("Audio", "%1 is damaged: it holds %2 of %3 seconds")
                        .arg(source, Seconds(result.heldSeconds), Seconds(result.declaredSeconds)));
    }
    // A read error is reported only when the file did not come up short, since a cut can also show
    // as a read error.
    if (!cutOff && sf_error(sf.get()) != SF_ERR_NO_ERROR)
        return fail(
            QCoreApplication::translate("Audio", "Cannot read the audio file %1: %2").arg(source, SndError(sf.get())));
    if (result.sourceFrames == 0)
        return fail(QCoreApplication::translate("Audio", "The audio file %1 holds no sound").arg(source));
    // The resampler's held output is flushed first, then the last block is padded with silence;
    // either step may fail on the limit or on writing.
    if ((resampler && !resample(nullptr, 0)) || !feeder.Finish()) {
        if (feeder.TooLong()) {
            result.refusal = AudioImportRefusal::TooLong;
            return fail(QCoreApplication::translate("Audio", "%1 would make a message longer than %2 minutes")
                            .arg(source)
                            .arg(kImportMaxSeconds / 60));
        }
        return fail(QCoreApplication::translate("Audio", "Cannot encode %1 into %2").arg(source, partName));
    }

    result.blocks = feeder.Blocks();
    result.seconds = conv.Close();
    if (conv.WriteFailed()) {
        // The last blocks and the sizes are written only now.
        QFile::remove(partName);
        result.errorText =
            QCoreApplication::translate("Audio", "Cannot write %1: %2").arg(partName, conv.WriteErrorText());
        return result;
    }
    // Only after a successful close does the .part file replace the target, and result.ok is set
    // only on this path.
    if (!ReplaceFile(partName, target)) {
        QFile::remove(partName);
        result.errorText = QCoreApplication::translate("Audio", "Cannot replace %1").arg(target);
        return result;
    }
    result.ok = true;
    return result;
}
