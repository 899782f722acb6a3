// The blit core: format conversion between CPU images, point and bilinear
// rescaling, clearing and flipping. Integer formats convert a row at a
// time through the 32-bit A, R, G, B hub (4-byte shuffles directly);
// floating-point formats through four floats.
//
// Sections: half floats; integer pixels; floating-point pixels; row
// converters; samplers; BlitImage; Clear and Flip.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Utilities/PixelFormatLayout.h"

// ---- half floats ----

float HalfToFloat(uint16_t h)
{
    // Moves the sign from bit 15 to bit 31. Below, the exponent bias changes from 15 to 127:
    // 0x3C00 has exponent 15, becomes 127 and reads as 1.0.
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    uint32_t exponent = (h >> 10) & 0x1F;
    uint32_t mantissa = h & 0x3FF;
    uint32_t bits;
    if (exponent == 0)
    {
        if (mantissa == 0)
            bits = sign;
        else
        {
            // Subnormal half: normalise.
            exponent = 127 - 15 + 1;
            // Shifts until the leading one reaches bit 10, lowering the exponent each time. For
            // 0x0001 that takes 10 steps, from 113 to 103, which is 2^-24.
            while ((mantissa & 0x400) == 0)
            {
                mantissa <<= 1;
                exponent--;
            }
            // The leading one is implied in a normal float, so it is removed from the stored bits.
            mantissa &= 0x3FF;
            bits = sign | (exponent << 23) | (mantissa << 13);
        }
    }
    else if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

namespace
{
// Shared by both public conversions; `round` only decides what happens to the first dropped
// mantissa bit.
uint16_t FloatToHalf(float f, bool round)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    const int32_t exponent = int32_t((bits >> 23) & 0xFF);
    uint32_t mantissa = bits & 0x7FFFFF;
    // Infinity stays infinity. A NaN stays a NaN, but its payload is reduced to a single bit.
    if (exponent == 0xFF)
        return uint16_t(sign | 0x7C00 | (mantissa != 0 ? 0x200 : 0));
    const int32_t e = exponent - 127 + 15;
    // Too large for a half, so the result is infinity with the sign kept.
    if (e >= 31)
        return uint16_t(sign | 0x7C00);
    if (e <= 0)
    {
        // Below 2^-25 even rounding cannot reach the smallest half, so only the signed zero is
        // left.
        if (e < -10)
            return sign;
        // A subnormal half has no implied leading one, so it is put back before the shift.
        mantissa |= 0x800000;
        const int shift = 14 - e;
        uint32_t half = mantissa >> shift;
        // Looks at the highest dropped bit. At e = -10 the shift is 24 and the kept part is 0, so
        // rounding gives the smallest half and truncation gives 0.
        if (round && ((mantissa >> (shift - 1)) & 1))
            half++;
        return uint16_t(sign | half);
    }
    // For 1.0, e is 15 and the mantissa 0, which gives 0x3C00.
    uint32_t half = (uint32_t(e) << 10) | (mantissa >> 13);
    // Bit 12 is the highest of the 13 dropped bits, so the test is whether at least half a step is
    // lost.
    if (round && (mantissa & 0x1000))
        half++; // a carry into the exponent is the correct next value
    return uint16_t(sign | half);
}
} // namespace

uint16_t FloatToHalfRounded(float f)
{
    return FloatToHalf(f, true);
}

uint16_t FloatToHalfTruncated(float f)
{
    return FloatToHalf(f, false);
}

// ---- integer pixels ----

namespace
{
// The hub between integer formats, 8 bits a channel. The field order matters, because values are
// built by position as {a, r, g, b}.
struct ARGB
{
    uint8_t a, r, g, b;
};

int BytesOf(int format)
{
    if (format == 1000)
        return 4;
    if (format == 1001)
        return 1;
    return GetBytesFromTextureFormat(format);
}

// Must list the same formats as DecodeInteger and EncodeInteger. One listed here but absent there
// would read as opaque black and never be written.
bool IsIntegerFormat(int f)
{
    switch (f)
    {
    case 1001:
    case 1:
    case 7:
    case 3:
    case 2:
    case 5:
    case 8:
    case 1000:
    case 13:
    case 14:
    case 4:
        return true;
    default:
        return false;
    }
}

// Matches the cases of DecodeFloating and EncodeFloating, and has to be extended together with
// them.
bool IsFloatingFormat(int f)
{
    return (f >= 15 && f <= 20) || f == 6 || f == 23;
}

// Each product is cut to a whole number on its own, so white gives 76 + 149 + 29 = 254, not 255.
// The sum therefore always fits a byte.
struct LuminanceTables
{
    uint8_t r[256], g[256], b[256];
    LuminanceTables()
    {
        for (int i = 0; i < 256; ++i)
        {
            r[i] = uint8_t(int(i * 0.299));
            g[i] = uint8_t(int(i * 0.587));
            b[i] = uint8_t(int(i * 0.114));
        }
    }
};

const LuminanceTables& Luminance()
{
    // Built on the first call; the language makes this initialisation safe when several threads
    // arrive together.
    static const LuminanceTables tables;
    return tables;
}

uint8_t LuminanceOf(uint8_t r, uint8_t g, uint8_t b)
{
    const LuminanceTables& t = Luminance();
    return uint8_t(t.r[r] + t.g[g] + t.b[b]);
}

// Repeats the nibble in both halves, so 0 stays 0 and 15 becomes 255.
inline uint8_t Widen4(uint32_t v)
{
    return uint8_t(v * 17);
}
// Fills the low bits with the top ones so that the full range is reached: 31 gives 248 | 7 = 255.
// Widen6 does the same for 6 bits.
inline uint8_t Widen5(uint32_t v)
{
    return uint8_t((v << 3) | (v >> 2));
}
inline uint8_t Widen6(uint32_t v)
{
    return uint8_t((v << 2) | (v >> 4));
}
// Builds the word from bytes, low byte first, so pixels need no alignment and the machine's byte
// order does not matter.
inline uint16_t Word(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline void PutWord(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
}

ARGB DecodeInteger(int format, const uint8_t* p)
{
    switch (format)
    {
    case 1:
        // Format 1 holds alpha alone; its colour reads as black.
        return {p[0], 0, 0, 0};
    case 1001:
        // One grey value stands for the three colours. As with the other formats without alpha
        // here, the pixel reads as opaque.
        return {255, p[0], p[0], p[0]};
    case 7:
    {
        const uint16_t w = Word(p);
        return {255, Widen5(w >> 11), Widen6((w >> 5) & 63), Widen5(w & 31)};
    }
    case 3:
        return {255, p[0], p[1], p[2]};
    case 8:
        return {255, p[2], p[1], p[0]};
    case 2:
    {
        const uint16_t w = Word(p);
        return {Widen4(w >> 12), Widen4((w >> 8) & 15), Widen4((w >> 4) & 15), Widen4(w & 15)};
    }
    case 13:
    {
        const uint16_t w = Word(p);
        return {Widen4(w & 15), Widen4(w >> 12), Widen4((w >> 8) & 15), Widen4((w >> 4) & 15)};
    }
    case 5:
        return {p[0], p[1], p[2], p[3]};
    case 4:
        return {p[3], p[0], p[1], p[2]};
    case 14:
        return {p[3], p[2], p[1], p[0]};
    case 1000:
        return {p[0], p[3], p[2], p[1]};
    default:
        return {255, 0, 0, 0};
    }
}

void EncodeInteger(int format, const ARGB& c, uint8_t* p)
{
    switch (format)
    {
    case 1:
        p[0] = c.a;
        break;
    case 1001:
        p[0] = LuminanceOf(c.r, c.g, c.b);
        break;
    case 7:
        // Low bits are cut, not rounded. Values that came from Widen5 or Widen6 return to exactly
        // the bits they started from.
        PutWord(p, (uint32_t(c.r >> 3) << 11) | (uint32_t(c.g >> 2) << 5) | uint32_t(c.b >> 3));
        break;
    case 3:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        break;
    case 8:
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        break;
    case 2:
        PutWord(p, (uint32_t(c.a >> 4) << 12) | (uint32_t(c.r >> 4) << 8) | (uint32_t(c.g >> 4) << 4) |
                       uint32_t(c.b >> 4));
        break;
    case 13:
        PutWord(p, (uint32_t(c.r >> 4) << 12) | (uint32_t(c.g >> 4) << 8) | (uint32_t(c.b >> 4) << 4) |
                       uint32_t(c.a >> 4));
        break;
    case 5:
        p[0] = c.a;
        p[1] = c.r;
        p[2] = c.g;
        p[3] = c.b;
        break;
    case 4:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
        break;
    case 14:
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        p[3] = c.a;
        break;
    case 1000:
        p[0] = c.a;
        p[1] = c.b;
        p[2] = c.g;
        p[3] = c.r;
        break;
    default:
        break;
    }
}

// Byte moves between two 4-byte formats with the positions known at
// compile time, so that the compiler can vectorise the loop.
typedef void (*ShuffleFunc)(const uint8_t* src, uint8_t* dst, int count);

// The first four numbers are the byte positions of A, R, G, B in the source, the last four those
// in the destination. From format 5 to format 4, red moves from byte 1 to byte 0.
template <int SA, int SR, int SG, int SB, int DA, int DR, int DG, int DB>
void Shuffle(const uint8_t* src, uint8_t* dst, int count)
{
    for (int i = 0; i < count; ++i)
    {
        uint32_t w;
        // Copying through a word avoids any alignment demand on the rows. The shifts take byte 0
        // as the low byte, as on little-endian machines.
        std::memcpy(&w, src + 4 * i, 4);
        const uint32_t out = (((w >> (8 * SA)) & 0xFFu) << (8 * DA)) | (((w >> (8 * SR)) & 0xFFu) << (8 * DR)) |
                             (((w >> (8 * SG)) & 0xFFu) << (8 * DG)) | (((w >> (8 * SB)) & 0xFFu) << (8 * DB));
        std::memcpy(dst + 4 * i, &out, 4);
    }
}

// Positions of A, R, G, B: 5 (0 1 2 3), 4 (3 0 1 2), 14 (3 2 1 0), 1000 (0 3 2 1).
template <int SA, int SR, int SG, int SB> ShuffleFunc ShuffleTo(int to)
{
    switch (to)
    {
    case 5:
        return &Shuffle<SA, SR, SG, SB, 0, 1, 2, 3>;
    case 4:
        return &Shuffle<SA, SR, SG, SB, 3, 0, 1, 2>;
    case 14:
        return &Shuffle<SA, SR, SG, SB, 3, 2, 1, 0>;
    case 1000:
        return &Shuffle<SA, SR, SG, SB, 0, 3, 2, 1>;
    default:
        return nullptr;
    }
}

// Turns the two run-time formats into one of 16 compiled loops. Null means that one side is not
// among these four formats, and ConvertRow then goes through the ARGB hub.
ShuffleFunc FourByteShuffle(int from, int to)
{
    switch (from)
    {
    case 5:
        return ShuffleTo<0, 1, 2, 3>(to);
    case 4:
        return ShuffleTo<3, 0, 1, 2>(to);
    case 14:
        return ShuffleTo<3, 2, 1, 0>(to);
    case 1000:
        return ShuffleTo<0, 3, 2, 1>(to);
    default:
        return nullptr;
    }
}

// ---- floating-point pixels ----

struct RGBAf
{
    // Red comes first here, unlike in ARGB, so values cannot be carried over by position.
    float r, g, b, a;
};

// Missing channels read as 1.0.
RGBAf DecodeFloating(int format, const uint8_t* p)
{
    RGBAf c = {1.0f, 1.0f, 1.0f, 1.0f};
    float f[4];
    switch (format)
    {
    case 15:
        c.r = HalfToFloat(Word(p));
        break;
    case 16:
        c.r = HalfToFloat(Word(p));
        c.g = HalfToFloat(Word(p + 2));
        break;
    case 17:
        c.r = HalfToFloat(Word(p));
        c.g = HalfToFloat(Word(p + 2));
        c.b = HalfToFloat(Word(p + 4));
        c.a = HalfToFloat(Word(p + 6));
        break;
    case 18:
        // Copied instead of read through a float pointer, so the row need not be aligned for
        // floats.
        std::memcpy(f, p, 4);
        c.r = f[0];
        break;
    case 19:
        std::memcpy(f, p, 8);
        c.r = f[0];
        c.g = f[1];
        break;
    case 23:
        std::memcpy(f, p, 12);
        c.r = f[0];
        c.g = f[1];
        c.b = f[2];
        break;
    case 20:
        std::memcpy(f, p, 16);
        c = {f[0], f[1], f[2], f[3]};
        break;
    case 6:
        std::memcpy(f, p, 16);
        // Format 6 stores alpha first, so the elements are rotated into r, g, b, a order;
        // EncodeFloating rotates them back.
        c = {f[1], f[2], f[3], f[0]};
        break;
    default:
        break;
    }
    return c;
}

// Channels the format lacks are dropped. roundHalves affects only formats 15 to 17: plain
// conversion rounds, the bilinear blit truncates.
void EncodeFloating(int format, const RGBAf& c, uint8_t* p, bool roundHalves = true)
{
    auto half = [&](float v) { return roundHalves ? FloatToHalfRounded(v) : FloatToHalfTruncated(v); };
    float f[4];
    switch (format)
    {
    case 15:
        PutWord(p, half(c.r));
        break;
    case 16:
        PutWord(p, half(c.r));
        PutWord(p + 2, half(c.g));
        break;
    case 17:
        PutWord(p, half(c.r));
        PutWord(p + 2, half(c.g));
        PutWord(p + 4, half(c.b));
        PutWord(p + 6, half(c.a));
        break;
    case 18:
        std::memcpy(p, &c.r, 4);
        break;
    case 19:
        f[0] = c.r;
        f[1] = c.g;
        std::memcpy(p, f, 8);
        break;
    case 23:
        f[0] = c.r;
        f[1] = c.g;
        f[2] = c.b;
        std::memcpy(p, f, 12);
        break;
    case 20:
        f[0] = c.r;
        f[1] = c.g;
        f[2] = c.b;
        f[3] = c.a;
        std::memcpy(p, f, 16);
        break;
    case 6:
        f[0] = c.a;
        f[1] = c.r;
        f[2] = c.g;
        f[3] = c.b;
        std::memcpy(p, f, 16);
        break;
    default:
        break;
    }
}

uint8_t FloatToByte(float v)
{
    // Written as a negated test so that NaN also becomes 0.
    if (!(v > 0.0f))
        return 0;
    if (v > 1.0f)
        v = 1.0f;
    // Adding 0.5 rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    return uint8_t(v * 255.0f + 0.5f);
}

// About 1/255. A byte scaled by it and passed back through FloatToByte comes out unchanged.
const float kByteToFloat = 0.003921569f;

// ---- row converters ----

void ConvertRow(int from, int to, const uint8_t* src, uint8_t* dst, int count)
{
    // Converts `count` pixels by the cheapest way the pair allows: plain copy, byte shuffle, ARGB
    // hub, or floats. The two rows must not overlap, and both formats must be ones the core knows.
    const int sb = BytesOf(from), db = BytesOf(to);
    if (from == to)
    {
        std::memcpy(dst, src, size_t(count) * sb);
        return;
    }
    const bool fromFloat = IsFloatingFormat(from), toFloat = IsFloatingFormat(to);
    if (!fromFloat && !toFloat)
    {
        if (ShuffleFunc shuffle = FourByteShuffle(from, to))
        {
            shuffle(src, dst, count);
            return;
        }
        for (int i = 0; i < count; ++i, src += sb, dst += db)
            EncodeInteger(to, DecodeInteger(from, src), dst);
        return;
    }
    for (int i = 0; i < count; ++i, src += sb, dst += db)
    {
        // Between float formats values outside 0..1 survive; they are clamped only on the way to
        // an integer format, in FloatToByte.
        if (fromFloat && toFloat)
            EncodeFloating(to, DecodeFloating(from, src), dst);
        else if (fromFloat)
        {
            const RGBAf c = DecodeFloating(from, src);
            EncodeInteger(to, ARGB{FloatToByte(c.a), FloatToByte(c.r), FloatToByte(c.g), FloatToByte(c.b)}, dst);
        }
        else
        {
            const ARGB c = DecodeInteger(from, src);
            EncodeFloating(to, RGBAf{c.r * kByteToFloat, c.g * kByteToFloat, c.b * kByteToFloat, c.a * kByteToFloat},
                           dst);
        }
    }
}

// Converts the area both images share, from row 0 and column 0, without scaling. Destination
// pixels outside it keep their old values.
void ConvertImage(const ImageReference& source, ImageReference& destination)
{
    const int w = std::min(source.GetWidth(), destination.GetWidth());
    const int h = std::min(source.GetHeight(), destination.GetHeight());
    for (int y = 0; y < h; ++y)
        ConvertRow(source.GetFormat(), destination.GetFormat(), source.GetRowPtr(y), destination.GetRowPtr(y), w);
}

// ---- samplers ----

struct Steps
{
    // Source positions in fixed point with 16 fraction bits: `start` belongs to destination pixel
    // 0 and `step` is added for each further one. With 64 bits, large sides do not overflow.
    int64_t start;
    int64_t step;
};

Steps StepsFor(int mode, int S, int D)
{
    Steps s;
    if (mode == 1)
    {
        // Samples the middle of each destination pixel's span: from 4 to 2 the step is 2.0 and the
        // start 1.0, so source pixels 1 and 3 are taken.
        s.step = int64_t(S) * 65536 / D;
        s.start = s.step / 2;
    }
    else if (D < S)
    {
        s.step = int64_t(S) * 65536 / D;
        // Takes the centre of the span and subtracts half a source pixel: from 4 to 2 the
        // positions are 0.5 and 2.5, each halfway between two pixels. The step is at least 1.0
        // here, so the start is never negative.
        s.start = s.step / 2 - 32768;
    }
    else
    {
        // Enlarging lines up the end pixels of both images: from 2 to 4 the step is 65536 / 3 =
        // 21845. The max keeps a destination one pixel wide from dividing by zero.
        s.step = (int64_t(S) * 65536 - 65536) / std::max(D - 1, 1);
        s.start = 0;
    }
    return s;
}

void SampleNearestRow(int bpp, const uint8_t* src, int srcWidth, uint8_t* dst, int count, Steps s)
{
    int64_t x = s.start;
    for (int i = 0; i < count; ++i, x += s.step)
    {
        // The upper 16 bits are the pixel index; the limit keeps the read inside the row.
        const int index = std::min(int(x >> 16), srcWidth - 1);
        std::memcpy(dst + i * bpp, src + index * bpp, bpp);
    }
}

// Interpolation with `levels` weight steps of each 16-bit fraction.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w, uint32_t levels)
{
    // Since w is below `levels`, the result approaches b without reaching it; the division rounds
    // down. Equal inputs come back unchanged.
    return (a * (levels - w) + b * w) / levels;
}

// 8-bit channels; the channel count is a constant so that the inner loop
// unrolls.
template <int BPP>
void SampleBilinearBytes(const uint8_t* upper, const uint8_t* lower, int srcWidth, uint8_t* dst, int count, Steps s,
                         uint32_t v)
{
    int64_t x = s.start;
    for (int i = 0; i < count; ++i, x += s.step)
    {
        const int i0 = std::min(int(x >> 16), srcWidth - 1);
        // At the right edge the last pixel is its own neighbour, so nothing beyond the row is
        // read.
        const int i1 = std::min(i0 + 1, srcWidth - 1);
        // The top 8 of the 16 fraction bits serve as the weight, 0 to 255 out of 256.
        const uint32_t w = uint32_t(x >> 8) & 0xFF;
        const uint8_t* u0 = upper + i0 * BPP;
        const uint8_t* u1 = upper + i1 * BPP;
        const uint8_t* l0 = lower + i0 * BPP;
        const uint8_t* l1 = lower + i1 * BPP;
        for (int c = 0; c < BPP; ++c)
        {
            // Blends across in both rows first, then between the rows, cutting to whole numbers
            // each time. Values 10 and 20 at weight 128 give 15.
            const uint32_t top = (u0[c] * (256 - w) + u1[c] * w) >> 8;
            const uint32_t bottom = (l0[c] * (256 - w) + l1[c] * w) >> 8;
            dst[i * BPP + c] = uint8_t((top * (256 - v) + bottom * v) >> 8);
        }
    }
}

void SampleBilinearRow(int format, const uint8_t* upper, const uint8_t* lower, int srcWidth, uint8_t* dst, int count,
                       Steps s, uint32_t fraction)
{
    const int bpp = BytesOf(format);
    int64_t x = s.start;
    // Packed 16-bit pixels are blended field by field, because blending their bytes would carry
    // bits from one channel into its neighbour.
    if (format == 7 || format == 2 || format == 13)
    {
        const bool is565 = format == 7;
        // Keeps as many fraction bits as the widest common field needs: 16 - 11 = 5 bits make 32
        // steps, 16 - 12 = 4 bits make 16.
        const int shiftBits = is565 ? 11 : 12;
        const uint32_t levels = is565 ? 32 : 16;
        const uint32_t v = (fraction & 0xFFFF) >> shiftBits;
        for (int i = 0; i < count; ++i, x += s.step)
        {
            const int i0 = std::min(int(x >> 16), srcWidth - 1);
            const int i1 = std::min(i0 + 1, srcWidth - 1);
            const uint32_t w = uint32_t(x & 0xFFFF) >> shiftBits;
            const uint16_t p00 = Word(upper + i0 * 2), p01 = Word(upper + i1 * 2);
            const uint16_t p10 = Word(lower + i0 * 2), p11 = Word(lower + i1 * 2);
            uint32_t out = 0;
            // Channel fields: 5-6-5 or four nibbles.
            static const int kShift565[3] = {11, 5, 0};
            static const uint32_t kMask565[3] = {31, 63, 31};
            const int fields = is565 ? 3 : 4;
            for (int c = 0; c < fields; ++c)
            {
                const int shift = is565 ? kShift565[c] : c * 4;
                const uint32_t mask = is565 ? kMask565[c] : 15;
                const uint32_t top = Lerp((p00 >> shift) & mask, (p01 >> shift) & mask, w, levels);
                const uint32_t bottom = Lerp((p10 >> shift) & mask, (p11 >> shift) & mask, w, levels);
                out |= (Lerp(top, bottom, v, levels) & mask) << shift;
            }
            PutWord(dst + i * 2, out);
        }
        return;
    }
    const uint32_t v = (fraction >> 8) & 0xFF;
    switch (bpp)
    {
    case 4:
        SampleBilinearBytes<4>(upper, lower, srcWidth, dst, count, s, v);
        break;
    case 3:
        SampleBilinearBytes<3>(upper, lower, srcWidth, dst, count, s, v);
        break;
    default:
        SampleBilinearBytes<1>(upper, lower, srcWidth, dst, count, s, v);
        break;
    }
}

int WorkingFormat(int mode, const ImageReference& source, const ImageReference& destination)
{
    const int s = source.GetFormat(), d = destination.GetFormat();
    if (s == d)
        return s;
    // Point sampling blends nothing, so the format is chosen for less converting: when the width
    // shrinks, the shorter output row is converted, otherwise the source row.
    if (mode == 1)
        return destination.GetWidth() < source.GetWidth() ? s : d;
    // Blending happens in whichever of the two formats comes first here: four 8-bit channels, then
    // three, then the packed formats, then single channels. From format 7 to format 5 it works in
    // 5.
    static const int kOrder[] = {5, 1000, 14, 4, 3, 8, 7, 2, 13, 1, 1001};
    for (int f : kOrder)
        if (f == s || f == d)
            return f;
    return 5;
}

// The working format is that of the source or the destination, so at most one of the two
// conversions below is active.
void RescaleInteger(const ImageReference& source, ImageReference& destination, int mode)
{
    const int work = WorkingFormat(mode, source, destination);
    const int wb = BytesOf(work);
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int dw = destination.GetWidth(), dh = destination.GetHeight();
    const Steps sx = StepsFor(mode, sw, dw), sy = StepsFor(mode, sh, dh);
    const bool convertSource = work != source.GetFormat();
    const bool convertDestination = work != destination.GetFormat();

    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    // Room for two source rows and one output row in the working format.
    scratch.resize_uninitialized(size_t(wb) * (size_t(sw) * 2 + dw + 2));
    uint8_t* rows[2] = {scratch.data(), scratch.data() + size_t(wb) * sw};
    int rowIndex[2] = {-1, -1};
    uint8_t* outRow = scratch.data() + size_t(wb) * sw * 2;

    // A source row in the working format, reusing the two most recent.
    auto workRow = [&](int r) -> const uint8_t*
    {
        // Without conversion the source rows are used in place and the two buffers stay idle.
        if (!convertSource)
            return source.GetRowPtr(r);
        for (int k = 0; k < 2; ++k)
            if (rowIndex[k] == r)
                return rows[k];
        // Fills the empty slots first, then replaces the lower row number. Rows are asked for in
        // rising order, so that one is finished with: after rows 0 and 1, row 2 goes into slot 0.
        // This also keeps the upper row intact while the lower one is fetched.
        const int k = (rowIndex[0] == -1 || rowIndex[0] < rowIndex[1]) ? 0 : 1;
        ConvertRow(source.GetFormat(), work, source.GetRowPtr(r), rows[k], sw);
        rowIndex[k] = r;
        return rows[k];
    };

    int64_t y = sy.start;
    for (int j = 0; j < dh; ++j, y += sy.step)
    {
        const int r = std::min(int(y >> 16), sh - 1);
        // Writes straight into the destination unless the row still has to be converted.
        uint8_t* target = convertDestination ? outRow : destination.GetRowPtr(j);
        if (mode == 1)
            SampleNearestRow(wb, workRow(r), sw, target, dw, sx);
        else
        {
            // Below the last source row there is none, so it is blended with itself.
            const int r1 = std::min(r + 1, sh - 1);
            const uint8_t* upper = workRow(r);
            const uint8_t* lower = workRow(r1);
            SampleBilinearRow(work, upper, lower, sw, target, dw, sx, uint32_t(y & 0xFFFF));
        }
        if (convertDestination)
            ConvertRow(work, destination.GetFormat(), outRow, destination.GetRowPtr(j), dw);
    }
}

// Bilinear over floats; halves go back to half by truncation.
void BilinearFloat(const ImageReference& source, ImageReference& destination)
{
    // The destination must have the source's format, since only the source's is looked at;
    // BlitFloatingPath ensures this.
    const int format = source.GetFormat();
    const int bpp = BytesOf(format);
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int dw = destination.GetWidth(), dh = destination.GetHeight();
    const Steps sx = StepsFor(2, sw, dw), sy = StepsFor(2, sh, dh);
    const bool half = IsHalfTextureFormat(format);
    int64_t y = sy.start;
    for (int j = 0; j < dh; ++j, y += sy.step)
    {
        const int r0 = std::min(int(y >> 16), sh - 1), r1 = std::min(r0 + 1, sh - 1);
        const float fy = float(y & 0xFFFF) * (1.0f / 65536.0f);
        const uint8_t* upper = source.GetRowPtr(r0);
        const uint8_t* lower = source.GetRowPtr(r1);
        uint8_t* out = destination.GetRowPtr(j);
        int64_t x = sx.start;
        for (int i = 0; i < dw; ++i, x += sx.step)
        {
            const int i0 = std::min(int(x >> 16), sw - 1), i1 = std::min(i0 + 1, sw - 1);
            const float fx = float(x & 0xFFFF) * (1.0f / 65536.0f);
            // The four neighbours of the sample point. Channels the format lacks read as 1.0 in
            // all of them and are dropped again on writing.
            const RGBAf a = DecodeFloating(format, upper + i0 * bpp), b = DecodeFloating(format, upper + i1 * bpp);
            const RGBAf c = DecodeFloating(format, lower + i0 * bpp), d = DecodeFloating(format, lower + i1 * bpp);
            auto mix = [&](float va, float vb, float vc, float vd)
            { return (1.0f - fy) * ((1.0f - fx) * va + fx * vb) + fy * ((1.0f - fx) * vc + fx * vd); };
            const RGBAf m = {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
                             mix(a.a, b.a, c.a, d.a)};
            EncodeFloating(format, m, out + i * bpp, !half);
        }
    }
}

void ReportFloatBlitMismatch()
{
    WriteLogMessage("Bilinear floating-point blitter is not supported for different pixel formats", 0, __FILE__,
                    __LINE__, kLogError);
}

void BlitFloatingPath(const ImageReference& source, ImageReference& destination, bool rescale)
{
    const int s = source.GetFormat(), d = destination.GetFormat();
    const bool sf = IsFloatingFormat(s), df = IsFloatingFormat(d);
    // Same size, or a mode that does not scale: converting the shared area is enough.
    if (!rescale)
    {
        ConvertImage(source, destination);
        return;
    }
    if (sf && df)
    {
        // Scaling between two different float formats is refused with an error message, and the
        // destination stays as it was.
        if (s != d)
        {
            ReportFloatBlitMismatch();
            return;
        }
        BilinearFloat(source, destination);
        return;
    }
    if (sf)
    {
        // Float to integer: scaling happens in the source's format and conversion comes last, so
        // values are clamped and rounded once, after blending.
        Image temp(destination.GetWidth(), destination.GetHeight(), s);
        if (!temp.HasData())
            return;
        BilinearFloat(source, temp);
        ConvertImage(temp, destination);
        return;
    }
    // Integer to float: the source is first converted at its own size, so that the blend runs in
    // the destination's format and writes straight into it.
    Image temp(source.GetWidth(), source.GetHeight(), d);
    if (!temp.HasData())
        return;
    ConvertImage(source, temp);
    BilinearFloat(temp, destination);
}
} // namespace

// ---- BlitImage ----

RowConverter GetRowConverter(int fromFormat, int toFormat)
{
    // An unknown format on either side leaves both fields at 0. Callers test the converter as a
    // bool; calling it in that state does nothing.
    const bool known = (IsIntegerFormat(fromFormat) || IsFloatingFormat(fromFormat)) &&
                       (IsIntegerFormat(toFormat) || IsFloatingFormat(toFormat));
    RowConverter c;
    if (known)
    {
        c.from = fromFormat;
        c.to = toFormat;
    }
    return c;
}

void RowConverter::operator()(const uint8_t* source, uint8_t* destination, int count) const
{
    if (*this)
        ConvertRow(from, to, source, destination, count);
}

void BlitImageCore(const ImageReference& source, ImageReference& destination, int mode)
{
    if (!source.HasData() || !destination.HasData() || source.GetWidth() <= 0 || source.GetHeight() <= 0 ||
        destination.GetWidth() <= 0 || destination.GetHeight() <= 0)
        return;
    const int s = source.GetFormat(), d = destination.GetFormat();
    // Only the formats the core knows; 21 (packed, no channels) copies only
    // onto itself.
    const bool sameSize = source.GetWidth() == destination.GetWidth() && source.GetHeight() == destination.GetHeight();
    // Equal formats need no decoding, so rows are copied as bytes. Each copy covers the shared
    // width, and any padding at the end of a destination row is left alone.
    if (s == d && (sameSize || mode == 0))
    {
        const int w = std::min(source.GetWidth(), destination.GetWidth());
        const int h = std::min(source.GetHeight(), destination.GetHeight());
        const size_t bytes = size_t(w) * BytesOf(s);
        for (int y = 0; y < h; ++y)
            std::memcpy(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
        return;
    }
    const bool known = (IsIntegerFormat(s) || IsFloatingFormat(s)) && (IsIntegerFormat(d) || IsFloatingFormat(d));
    if (!known)
        return;
    // Only modes 1 and 2 scale, and only between different sizes; in other cases the shared area
    // is converted.
    const bool rescale = !sameSize && (mode == 1 || mode == 2);
    if (IsFloatingFormat(s) || IsFloatingFormat(d))
    {
        BlitFloatingPath(source, destination, rescale);
        return;
    }
    if (rescale)
    {
        RescaleInteger(source, destination, mode);
        return;
    }
    ConvertImage(source, destination);
}

// ---- Clear and Flip ----

void ImageReference::Clear(uint32_t color32, int channelMask)
{
    if (!HasData())
        return;
    if (IsFloatingFormat(m_Format))
    {
        WriteLogMessage("Clearing float images not supported in player", 0, __FILE__, __LINE__, kLogError);
        return;
    }
    // The luminance format is single-channel: one byte for the colour.
    static const PixelFormatLayout kLuminance = {true, false, false, 1, {8, 0, 0xFF}, {}, {}, {}, {}};
    const PixelFormatLayout* layout = m_Format == kTexFormatLuminance8 ? &kLuminance : GetPixelFormatLayout(m_Format);
    if (layout == nullptr || !layout->isInteger)
        return;
    const uint8_t r = uint8_t(color32), g = uint8_t(color32 >> 8), b = uint8_t(color32 >> 16),
                  a = uint8_t(color32 >> 24);
    // Keeps the top bits that fit the channel and moves them into place: 200 in a 5-bit channel
    // becomes 200 >> 3 = 25. A channel of 0 bits adds nothing.
    auto place = [](uint8_t v, const ChannelLayout& c) -> uint32_t
    {
        if (c.bits == 0)
            return 0;
        return (uint32_t(v) >> (8 - c.bits)) << c.shift;
    };
    uint32_t value = 0, colorMask = 0;
    const uint32_t alphaMask = layout->alpha.mask;
    if (layout->luminance.bits != 0)
    {
        // Single-channel: the luminance stands for every colour channel.
        colorMask = layout->luminance.mask;
        value = place(LuminanceOf(r, g, b), layout->luminance) | place(LuminanceOf(r, g, b), layout->alpha);
    }
    else
    {
        colorMask = layout->red.mask | layout->green.mask | layout->blue.mask;
        value = place(r, layout->red) | place(g, layout->green) | place(b, layout->blue) | place(a, layout->alpha);
    }
    // The bits that may change. With a channelMask of 0 nothing is selected and each pixel is
    // written back as it was.
    uint32_t selected = 0;
    if (channelMask & 1)
        selected |= colorMask;
    if (channelMask & 2)
        selected |= alphaMask;
    const int bpp = int(layout->bytesPerPixel);
    for (int y = 0; y < m_Height; ++y)
    {
        uint8_t* p = GetRowPtr(y);
        for (int x = 0; x < m_Width; ++x, p += bpp)
        {
            uint32_t pixel = 0;
            // Gathers the pixel low byte first, to match the layout's shifts, so one loop serves
            // pixels of different byte counts.
            for (int k = 0; k < bpp; ++k)
                pixel |= uint32_t(p[k]) << (8 * k);
            // Takes the selected bits from the clear value and the others from the old pixel, so
            // clearing colour alone keeps alpha.
            pixel = (value & selected) | (pixel & ~selected);
            for (int k = 0; k < bpp; ++k)
                p[k] = uint8_t(pixel >> (8 * k));
        }
    }
}

void ImageReference::FlipVertical()
{
    if (!HasData() || m_Width <= 0 || m_Height <= 0)
        return;
    const size_t bytes = size_t(m_Width) * BytesOf(m_Format);
    dynamic_array<uint8_t> row(kMemTempAlloc);
    row.resize_uninitialized(bytes);
    // Swaps rows from both ends inwards through one spare row. With an odd height the middle row
    // stays where it is, and padding behind the pixels is not moved.
    for (int top = 0, bottom = m_Height - 1; top < bottom; ++top, --bottom)
    {
        std::memcpy(row.data(), GetRowPtr(top), bytes);
        std::memcpy(GetRowPtr(top), GetRowPtr(bottom), bytes);
        std::memcpy(GetRowPtr(bottom), row.data(), bytes);
    }
}
