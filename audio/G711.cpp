#include "G711.h"

#include <algorithm>
#include <array>

namespace G711 {
namespace {

// mu-law bias: 0x84 at 16 bits, 33 at the encoder's 14 bits.
constexpr int kMuBias = 0x84;
constexpr int kMuBias14 = kMuBias >> 2;

struct Tables
{
    std::array<std::int16_t, 256> alaw{};
    std::array<std::int16_t, 256> mulaw{};
    Tables()
    {
        for (int c = 0; c < 256; ++c) {
            int a = c ^ 0x55;
            int t = (a & 0x0F) << 4;
            const int seg = (a & 0x70) >> 4;
            if (seg == 0)
                t += 8;
            else if (seg == 1)
                t += 0x108;
            else
                t = (t + 0x108) << (seg - 1);
            alaw[static_cast<std::size_t>(c)] = static_cast<std::int16_t>((a & 0x80) ? t : -t);

            const int u = ~c & 0xFF;
            int m = ((u & 0x0F) << 3) + kMuBias;
            m <<= (u & 0x70) >> 4;
            mulaw[static_cast<std::size_t>(c)] = static_cast<std::int16_t>((u & 0x80) ? (kMuBias - m) : (m - kMuBias));
        }
    }
};

const Tables& Decode()
{
    static const Tables tables;
    return tables;
}

} // namespace

std::uint8_t LinearToALaw(std::int16_t sample)
{
    // The magnitude is truncated to 12 bits; a negative sample takes its one's
    // complement, so that x and -1 - x mirror each other (no rounding).
    int ix = (sample < 0 ? ~sample : sample) >> 4;
    if (ix > 15) {
        int exponent = 1;
        while (ix > 31) {
            ix >>= 1;
            ++exponent;
        }
        ix = (ix - 16) + (exponent << 4);
    }
    if (sample >= 0)
        ix |= 0x80;
    return static_cast<std::uint8_t>(ix ^ 0x55);
}

std::uint8_t LinearToMuLaw(std::int16_t sample)
{
    // The magnitude is truncated to 14 bits (one's complement for negative samples,
    // as for a-law) and biased by 33 so that the segments become powers of two.
    int absno = ((sample < 0 ? ~sample : sample) >> 2) + kMuBias14;
    absno = std::min(absno, 0x1FFF);
    int segment = 1;
    for (int i = absno >> 6; i != 0; i >>= 1)
        ++segment;
    int code = ((8 - segment) << 4) | (0x0F - ((absno >> segment) & 0x0F));
    if (sample >= 0)
        code |= 0x80;
    return static_cast<std::uint8_t>(code);
}

std::int16_t ALawToLinear(std::uint8_t code)
{
    return Decode().alaw[code];
}

std::int16_t MuLawToLinear(std::uint8_t code)
{
    return Decode().mulaw[code];
}

void EncodeALaw(const std::int16_t* pcm, std::uint8_t* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = LinearToALaw(pcm[i]);
}

void DecodeALaw(const std::uint8_t* codes, std::int16_t* out, std::size_t n)
{
    const auto& t = Decode().alaw;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = t[codes[i]];
}

void EncodeMuLaw(const std::int16_t* pcm, std::uint8_t* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = LinearToMuLaw(pcm[i]);
}

void DecodeMuLaw(const std::uint8_t* codes, std::int16_t* out, std::size_t n)
{
    const auto& t = Decode().mulaw;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = t[codes[i]];
}

} // namespace G711
