/*
 * Implements the conversion streams. Open checks both formats with Consistent, picks one of four
 * kinds (copy, G.711 decode, G.711 encode, or soxr resampling with an optional G.711 encode after
 * it) and builds the stream. Convert then works on a prepared header, converting whole source
 * blocks and recording the bytes used and produced. Resampling goes through ResampleConvert, which
 * adapts the channel count, feeds soxr and keeps soxr's output in a FIFO. From there it hands out
 * either each input's exact share behind a silent lead-in, or, in exact-output mode, whole
 * buffers. A process-wide fault hook, guarded by a mutex and an atomic flag, can fail any Convert
 * before it touches the header.
 */
#include "AcmStream.h"

#include "G711.h"

#include <soxr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

bool IsG711(const tWAVEFORMATEX& f)
{
    return f.wFormatTag == WaveTag::ALaw || f.wFormatTag == WaveTag::MuLaw;
}

// A format we can read or write without dividing by zero or misreading samples.
bool Consistent(const tWAVEFORMATEX& f)
{
    // Accepted ranges are 1..8 channels and 1..384000 Hz. PCM must be 8 or 16 bit, G.711 must be
    // 8-bit mono, and any other tag is refused.
    if (f.nChannels == 0 || f.nChannels > 8 || f.nSamplesPerSec == 0 || f.nSamplesPerSec > 384000)
        return false;
    if (f.wFormatTag == WaveTag::Pcm) {
        if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16)
            return false;
    } else if (IsG711(f)) {
        if (f.wBitsPerSample != 8 || f.nChannels != 1)
            return false;
    } else {
        return false;
    }
    // The derived fields must match exactly: 16-bit stereo at 22050 Hz needs nBlockAlign 4 and
    // nAvgBytesPerSec 88200. Passing this check means nBlockAlign is nonzero for the divisions in
    // Size and Convert.
    return f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
           f.nAvgBytesPerSec == static_cast<std::uint32_t>(f.nBlockAlign) * f.nSamplesPerSec;
}

// g_faultSet lets Convert skip the mutex when no hook is installed; the hook itself is read and
// called only under g_faultMutex.
std::atomic<bool> g_faultSet{false};
std::mutex g_faultMutex;
TAcmStream::ConvertFault g_fault;

bool IsPcm16(const tWAVEFORMATEX& f)
{
    return f.wFormatTag == WaveTag::Pcm && f.wBitsPerSample == 16;
}

} // namespace

// Streaming resampler with a FIFO so that every call hands out exactly the output
// its input corresponds to (the filter's start-up delay is filled with silence).
struct TAcmStream::Resampler
{
    soxr_t soxr = nullptr;
    unsigned inChannels = 1;
    unsigned outChannels = 1;
    double ratio = 1.0;
    // Frames fed in and frames handed out since the last Start; with ratio they give how much
    // output the input so far is owed.
    std::uint64_t inFrames = 0;
    std::uint64_t outFrames = 0;
    std::vector<std::int16_t> fifo; // interleaved, outChannels
    // Scratch buffers reused between calls. mixed holds the channel-adapted input, aligned holds a
    // 16-bit aligned copy of the caller's bytes, and tmp holds one soxr_process call's output.
    std::vector<std::int16_t> mixed;
    std::vector<std::int16_t> aligned;
    std::vector<std::int16_t> tmp;

    ~Resampler()
    {
        if (soxr)
            soxr_delete(soxr);
    }
};

TAcmStream::TAcmStream(Kind kind, const tWAVEFORMATEX& src, const tWAVEFORMATEX& dst)
    : m_kind(kind), m_src(src), m_dst(dst)
{
}

TAcmStream::~TAcmStream() = default;

MMRESULT TAcmStream::Open(std::unique_ptr<TAcmStream>& stream, const tWAVEFORMATEX& src, const tWAVEFORMATEX& dst,
                          std::uint32_t flags)
{
    // An inconsistent source or target gives NotPossible, the same answer as an unsupported pair.
    if (!Consistent(src) || !Consistent(dst))
        return ACMERR::NotPossible;
    Kind kind;
    std::uint16_t encodeTag = 0;
    // Compares the struct's bytes except the trailing sizeof cbSize bytes, and requires PCM.
    // Because this test comes first, an identical 16-bit PCM pair becomes Copy rather than
    // Resample.
    if (std::memcmp(&src, &dst, sizeof src - sizeof src.cbSize) == 0 && src.wFormatTag == WaveTag::Pcm) {
        kind = Kind::Copy;
    } else if (IsG711(src) && IsPcm16(dst) && dst.nChannels == 1 && dst.nSamplesPerSec == src.nSamplesPerSec) {
        kind = Kind::Decode;
    } else if (IsPcm16(src) && src.nChannels == 1 && IsG711(dst) && dst.nSamplesPerSec == src.nSamplesPerSec) {
        kind = Kind::Encode;
    } else if (IsPcm16(src) && IsPcm16(dst)) {
        kind = Kind::Resample;
    } else if (IsPcm16(src) && IsG711(dst)) {
        kind = Kind::Resample;
        encodeTag = dst.wFormatTag;
    } else {
        return ACMERR::NotPossible;
    }
    // Query returns after the checks without building anything, so stream is left untouched.
    if (flags & AcmOpen::Query)
        return MMSYSERR::NoError;
    std::unique_ptr<TAcmStream> s(new TAcmStream(kind, src, dst));
    s->m_encodeTag = encodeTag;
    if (kind == Kind::Resample) {
        s->m_rs = std::make_unique<Resampler>();
        s->m_rs->inChannels = src.nChannels;
        s->m_rs->outChannels = dst.nChannels;
        // ratio is output frames per input frame: 22050 Hz to 8000 Hz gives about 0.3628.
        s->m_rs->ratio = static_cast<double>(dst.nSamplesPerSec) / src.nSamplesPerSec;
    }
    stream = std::move(s);
    return MMSYSERR::NoError;
}

MMRESULT TAcmStream::Size(std::uint32_t bytes, std::uint32_t& result, std::uint32_t flag) const
{
    // Sizes are worked in whole frames, so a partial block at the end of bytes is dropped.
    const std::uint64_t sa = m_src.nBlockAlign;
    const std::uint64_t da = m_dst.nBlockAlign;
    std::uint64_t r = 0;
    if (flag == AcmSize::OutputForInput) {
        const std::uint64_t frames = bytes / sa;
        // Output for a resampler is rounded up: 1000 frames from 22050 to 8000 Hz give ceil(362.8)
        // = 363 frames, which is 726 bytes for 16-bit mono.
        if (m_kind == Kind::Resample)
            r = static_cast<std::uint64_t>(std::ceil(static_cast<double>(frames) * m_rs->ratio)) * da;
        else
            r = frames * da;
    } else if (flag == AcmSize::InputForOutput) {
        const std::uint64_t frames = bytes / da;
        // Input for an output is rounded down, with 1e-9 so floating error cannot lose an exact
        // result. For example, 363 output frames at 8000 Hz from 22050 Hz need floor(1000.52) =
        // 1000 input frames.
        if (m_kind == Kind::Resample)
            r = static_cast<std::uint64_t>(std::floor(static_cast<double>(frames) / m_rs->ratio + 1e-9)) * sa;
        else
            r = frames * sa;
    } else {
        return MMSYSERR::InvalFlag;
    }
    // A zero result (less than one frame) and results beyond the signed 32-bit range are refused.
    if (r == 0 || r > 0x7FFFFFFF)
        return MMSYSERR::InvalParam;
    result = static_cast<std::uint32_t>(r);
    return MMSYSERR::NoError;
}

MMRESULT TAcmStream::PrepareHeader(tAcmStreamHeader& h)
{
    if (!h.pbSrc || !h.pbDst || h.cbSrcLength == 0 || h.cbDstLength == 0)
        return MMSYSERR::InvalParam;
    // Assigns rather than ORs, so a Done bit left from an earlier conversion is cleared.
    h.fdwStatus = AcmStatus::Prepared;
    h.cbSrcLengthUsed = 0;
    h.cbDstLengthUsed = 0;
    return MMSYSERR::NoError;
}

MMRESULT TAcmStream::UnprepareHeader(tAcmStreamHeader& h)
{
    if (!(h.fdwStatus & AcmStatus::Prepared))
        return ACMERR::Unprepared;
    h.fdwStatus &= ~AcmStatus::Prepared;
    return MMSYSERR::NoError;
}

void TAcmStream::SetConvertFault(ConvertFault fault)
{
    const std::lock_guard<std::mutex> lock(g_faultMutex);
    g_fault = std::move(fault);
    // Storing an empty function clears the flag, so Convert stops taking the lock.
    g_faultSet = static_cast<bool>(g_fault);
}

MMRESULT TAcmStream::Convert(tAcmStreamHeader& h, std::uint32_t flags)
{
    if (!(h.fdwStatus & AcmStatus::Prepared))
        return ACMERR::Unprepared;
    // The hook runs before Done is cleared, so a failing hook leaves the header exactly as it was.
    if (g_faultSet.load()) {
        const std::lock_guard<std::mutex> lock(g_faultMutex);
        if (g_fault) {
            const MMRESULT r = g_fault(*this, h);
            if (r != MMSYSERR::NoError)
                return r;
        }
    }
    h.fdwStatus &= ~AcmStatus::Done;
    const std::uint32_t sa = m_src.nBlockAlign;
    const std::uint32_t da = m_dst.nBlockAlign;
    // Whole source blocks only (a partial sample is never split).
    std::uint32_t in = h.cbSrcLength / sa * sa;
    std::uint32_t used = 0;
    std::uint32_t produced = 0;
    switch (m_kind) {
    case Kind::Copy: {
        // Copies as many whole destination blocks as fit; memmove tolerates overlapping buffers.
        used = std::min(in, h.cbDstLength / da * da);
        std::memmove(h.pbDst, h.pbSrc, used);
        produced = used;
        break;
    }
    case Kind::Decode: {
        // Each G.711 byte becomes two PCM bytes, so used is capped at half the destination: 1000
        // input bytes into a 1200-byte buffer decode 600 samples.
        used = std::min(in, h.cbDstLength / 2);
        std::int16_t pcm[512]; // in pieces, so no allocation and no unaligned 16-bit stores
        for (std::uint32_t done = 0; done < used;) {
            const std::uint32_t n = std::min<std::uint32_t>(used - done, 512);
            if (m_src.wFormatTag == WaveTag::ALaw)
                G711::DecodeALaw(h.pbSrc + done, pcm, n);
            else
                G711::DecodeMuLaw(h.pbSrc + done, pcm, n);
            std::memcpy(h.pbDst + done * 2u, pcm, n * 2u);
            done += n;
        }
        produced = used * 2;
        break;
    }
    case Kind::Encode: {
        // Two PCM bytes give one G.711 byte. The count is taken in samples, and used is then twice
        // produced.
        const std::uint32_t samples = std::min(in / 2, h.cbDstLength);
        std::int16_t pcm[512];
        for (std::uint32_t done = 0; done < samples;) {
            const std::uint32_t n = std::min<std::uint32_t>(samples - done, 512);
            std::memcpy(pcm, h.pbSrc + done * 2u, n * 2u);
            if (m_dst.wFormatTag == WaveTag::ALaw)
                G711::EncodeALaw(pcm, h.pbDst + done, n);
            else
                G711::EncodeMuLaw(pcm, h.pbDst + done, n);
            done += n;
        }
        used = samples * 2;
        produced = samples;
        break;
    }
    case Kind::Resample: {
        // A stream that was never started (no soxr yet) is started even without the Start flag.
        const bool start = (flags & AcmConvert::Start) || !m_rs->soxr;
        used = in;
        // All input is reported as used, because whatever does not fit the output stays in the
        // resampler's FIFO.
        produced = ResampleConvert(h.pbSrc, in, h.pbDst, h.cbDstLength, start, (flags & AcmConvert::End) != 0);
        // The all-ones value is ResampleConvert's failure mark for when soxr cannot be created.
        if (produced == 0xFFFFFFFFu)
            return MMSYSERR::NoMem;
        break;
    }
    }
    h.cbSrcLengthUsed = used;
    h.cbDstLengthUsed = produced;
    h.fdwStatus |= AcmStatus::Done;
    return MMSYSERR::NoError;
}

std::uint32_t TAcmStream::ResampleConvert(const std::uint8_t* in, std::uint32_t inBytes, std::uint8_t* out,
                                          std::uint32_t outCap, bool start, bool end)
{
    Resampler& r = *m_rs;
    // Start discards any earlier soxr state, FIFO and counts. soxr is created for outChannels,
    // since channel adaptation happens before it.
    if (start) {
        if (r.soxr)
            soxr_delete(r.soxr);
        const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        // soxr hands out its output in bursts (its latency varies from call to call).
        // Small transform sizes keep the bursts short; a fixed lead-in of silence at
        // the start (below) absorbs them, so that every block yields exactly its share.
        const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
        soxr_runtime_spec_t rt = soxr_runtime_spec(1);
        rt.log2_min_dft_size = 8;
        rt.log2_large_dft_size = 10;
        soxr_error_t err = nullptr;
        r.soxr = soxr_create(m_src.nSamplesPerSec, m_dst.nSamplesPerSec, r.outChannels, &err, &io, &q, &rt);
        if (err || !r.soxr) {
            r.soxr = nullptr;
            return 0xFFFFFFFFu;
        }
        r.inFrames = r.outFrames = 0;
        r.fifo.clear();
    }
    // Channel adaptation before the resampler: mix down to mono or copy mono to all channels.
    const std::size_t frames = inBytes / m_src.nBlockAlign;
    r.mixed.resize(frames * r.outChannels);
    const std::int16_t* src = reinterpret_cast<const std::int16_t*>(in);
    std::vector<std::int16_t>& aligned = r.aligned; // the caller's bytes need not be 16-bit aligned
    aligned.resize(frames * r.inChannels);
    if (!aligned.empty())
        std::memcpy(aligned.data(), src, aligned.size() * 2);
    // There are three cases. Equal channel counts copy; mono output averages all input channels
    // with integer division; otherwise each output channel takes the input channel of the same
    // index, or channel 0 when the input has fewer.
    for (std::size_t f = 0; f < frames; ++f) {
        if (r.inChannels == r.outChannels) {
            for (unsigned c = 0; c < r.outChannels; ++c)
                r.mixed[f * r.outChannels + c] = aligned[f * r.inChannels + c];
        } else if (r.outChannels == 1) {
            int sum = 0;
            for (unsigned c = 0; c < r.inChannels; ++c)
                sum += aligned[f * r.inChannels + c];
            r.mixed[f] = static_cast<std::int16_t>(sum / static_cast<int>(r.inChannels));
        } else {
            for (unsigned c = 0; c < r.outChannels; ++c)
                r.mixed[f * r.outChannels + c] = aligned[f * r.inChannels + (c < r.inChannels ? c : 0)];
        }
    }
    // drain feeds n frames, or with null data asks soxr to flush, and appends all soxr output to
    // the FIFO. tmp holds the expected output plus 4096 frames of slack. It stops once all input
    // is taken and a call left room in tmp, or, when flushing, once a call yields nothing; it
    // gives up after 1000 rounds.
    auto drain = [&](const std::int16_t* data, std::size_t n) {
        std::size_t offset = 0;
        for (int guard = 0; guard < 1000; ++guard) {
            r.tmp.resize(static_cast<std::size_t>(std::ceil(static_cast<double>(n - offset) * r.ratio)) *
                             r.outChannels +
                         4096 * r.outChannels);
            size_t idone = 0, odone = 0;
            const std::size_t cap = r.tmp.size() / r.outChannels;
            soxr_process(r.soxr, data ? data + offset * r.outChannels : nullptr, data ? n - offset : 0, &idone,
                         r.tmp.data(), cap, &odone);
            offset += idone;
            r.fifo.insert(r.fifo.end(), r.tmp.begin(),
                          r.tmp.begin() + static_cast<std::ptrdiff_t>(odone * r.outChannels));
            if (data ? (offset >= n && odone < cap) : odone == 0)
                break;
        }
    };
    if (frames > 0) // an empty input must not read as the flush request
        drain(r.mixed.data(), frames);
    r.inFrames += frames;
    if (end)
        drain(nullptr, 0);
    const std::uint32_t da = m_dst.nBlockAlign;
    const std::uint32_t capFrames = outCap / da;
    const std::uint64_t held = r.fifo.size() / r.outChannels;
    std::uint64_t emitFrames = 0;
    // In exact mode without End, only a full buffer is handed out: 1000 frames held and an
    // 800-frame buffer emit 800 and keep 200. With End, up to one buffer per call is emitted until
    // the FIFO is empty.
    if (m_exactOutput) {
        // soxr's output is aligned with its input: hand it out as it comes, in whole buffers.
        emitFrames = end ? std::min<std::uint64_t>(held, capFrames) : (held >= capFrames ? capFrames : 0);
    } else {
        // In lead-in mode the owed total is floor(inFrames × ratio): 1000 input frames at 22050 to
        // 8000 Hz owe 362 frames. What was already handed out is subtracted and the rest capped by
        // the buffer; with End, everything held is owed.
        const std::uint64_t want =
            end ? held + r.outFrames
                : static_cast<std::uint64_t>(std::floor(static_cast<double>(r.inFrames) * r.ratio));
        emitFrames = std::min<std::uint64_t>(want > r.outFrames ? want - r.outFrames : 0, capFrames);
        // Lead-in: the filter's delay plus 50 ms of headroom for the bursts, as silence in
        // front. Later calls find enough in the FIFO; should one not, it is padded there.
        const std::uint64_t headroom = start ? m_dst.nSamplesPerSec / 20 : 0;
        // When the FIFO holds less than is owed plus the headroom, silence goes in at its front,
        // so output is delayed rather than short. On the first call at 8000 Hz this inserts 400
        // frames of lead-in.
        if (!end && held < emitFrames + headroom)
            r.fifo.insert(r.fifo.begin(), (emitFrames + headroom - held) * r.outChannels, 0);
        // Never emits more than the FIFO holds, which matters with End, where no padding is added.
        emitFrames = std::min<std::uint64_t>(emitFrames, r.fifo.size() / r.outChannels);
    }
    const std::size_t n = static_cast<std::size_t>(emitFrames) * r.outChannels;
    if (n == 0) {
        // nothing to hand out (an empty FIFO has no data pointer to copy from)
    } else if (m_encodeTag == 0) {
        std::memcpy(out, r.fifo.data(), n * 2);
    } else if (m_encodeTag == WaveTag::ALaw) {
        G711::EncodeALaw(r.fifo.data(), out, n);
    } else {
        G711::EncodeMuLaw(r.fifo.data(), out, n);
    }
    r.fifo.erase(r.fifo.begin(), r.fifo.begin() + static_cast<std::ptrdiff_t>(n));
    r.outFrames += emitFrames;
    // Returns bytes written, always whole destination frames.
    return static_cast<std::uint32_t>(emitFrames * da);
}
