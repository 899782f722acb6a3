/*
 * Converts between raw texture bytes and colours, for a single pixel or a rectangle. A pair of
 * encoders and a pair of decoders switch on the numeric format and hold the byte layouts; the
 * access functions above them check arguments, settle coordinates and find the pixel's address.
 * Block-compressed data takes another path: the blocks covering the rectangle are decoded into a
 * temporary RGBA32 buffer, the wanted pixels are copied out and the buffer is freed before the
 * call returns. A null buffer marks failure on that path. No state is kept between calls.
 */
#include "Runtime/Textures/PixelAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

// Sections: messages and helpers; one pixel (encode, decode, coordinates);
// compressed regions; rectangles.

namespace
{
// The encoders and SetImagePixels log this text; the decoders and the read functions log the next
// one.
const char kFloatFormatsError[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
// clang-format off
const char kCompressedFormatsError[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";
// clang-format on
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

void LogPixelError(const char* text)
{
    WriteLogMessage(text, 0, __FILE__, __LINE__, kLogError);
}

int PixelBytes(int format)
{
    // Format 1000 is answered here and never passed to the table lookup; the encoders write four
    // bytes for it.
    return format == 1000 ? 4 : GetBytesFromTextureFormat(format);
}

uint16_t ReadWord(const uint8_t* p)
{
    // Assembling the word byte by byte gives little-endian order on any host and works at odd
    // addresses.
    return uint16_t(p[0] | (p[1] << 8));
}

void WriteWord(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

float ReadFloat(const uint8_t* p, int i)
{
    float v;
    // The copy avoids an unaligned or aliasing float access; `p` is a plain byte pointer. `i`
    // counts channels, not bytes, and the value keeps the host's byte order.
    std::memcpy(&v, p + 4 * i, 4);
    return v;
}

void WriteFloat(uint8_t* p, int i, float v)
{
    std::memcpy(p + 4 * i, &v, 4);
}

float ReadHalf(const uint8_t* p, int i)
{
    return HalfToFloat(ReadWord(p + 2 * i));
}

void WriteHalf(uint8_t* p, int i, float v)
{
    WriteWord(p + 2 * i, FloatToHalfTruncated(v));
}

// q(x): 0 when not positive, else trunc(min(x, 1) * scale + 0.5).
uint32_t Quantize(float x, float scale)
{
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0 and
    // never reaches the integer conversion.
    if (!(x > 0.0f))
        return 0;
    // The clamp keeps the result within the channel's bits, so callers may shift and combine
    // fields without masking. With scale 255, 0.5 gives 127.5 + 0.5 = 128, and 3.0 is cut to 1 and
    // gives 255.
    return uint32_t(std::min(x, 1.0f) * scale + 0.5f);
}

bool InRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

int AstcFootprint(int format)
{
    static const int sides[6] = {4, 5, 6, 8, 10, 12};
    // Two runs of six formats share one list of square block sides: format 50 gives index 2, side
    // 6, and format 56 gives (56 - 48) % 6 = 2, side 6 again. Outside the range 0 means "not
    // ASTC", which RegionGranularity relies on.
    return InRange(format, 48, 59) ? sides[(format - 48) % 6] : 0;
}

// Block bytes and footprint of the formats the region decoder walks by
// blocks; 0 for the others.
int RegionGranularity(int format)
{
    if (InRange(format, 10, 12) || InRange(format, 24, 29) || InRange(format, 34, 36) || InRange(format, 41, 47))
        return 4;
    if (int side = AstcFootprint(format))
        return side;
    // A format without a block footprint yields 1, not 0, so the divisions by the footprint in
    // DecodeCompressedRegion stay defined.
    return 1;
}

int RegionBlockBytes(int format)
{
    // The listed formats pack a 4x4 block into 8 bytes. The rest, ASTC of any footprint included,
    // take 16, so a new 8-byte format has to be added here or its block offsets come out doubled.
    if (format == 34 || format == 45 || format == 46 || format == 10 || format == 26 || format == 35 ||
        format == 41 || format == 42)
        return 8;
    return 16;
}

bool IsWholeImage(int width, int height, int x, int y, int w, int h)
{
    return x == 0 && y == 0 && w == width && h == height;
}

// The rectangle checks of the reads: the last failing test's text is logged.
bool CheckReadRectangle(int width, int height, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
    {
        LogPixelError("Width and height must be positive");
        return false;
    }
    // The sums are made in 64 bits, so a huge x + w cannot overflow into a small or negative
    // number and pass the test.
    const int64_t right = int64_t(x) + w, top = int64_t(y) + h;
    if (x >= 0 && y >= 0 && right <= width && top <= height)
        return true;
    char text[256];
    // The tests below are not exclusive and share one buffer, so a later failure overwrites an
    // earlier one: with x below 0 and the top edge too high, only the height message is logged.
    text[0] = 0;
    if (x < 0)
        std::snprintf(text, 255, "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        std::snprintf(text, 255, "Texture rectangle is out of bounds (%d < 0)", y);
    if (right > width)
        std::snprintf(text, 255, "Texture rectangle is out of bounds (%d + %d > %d)", x, w, width);
    if (top > height)
        std::snprintf(text, 255, "Texture rectangle is out of bounds (%d + %d > %d)", y, h, height);
    LogPixelError(text);
    return false;
}
} // namespace

// ---- one pixel ----

void EncodePixel32(uint8_t* p, ColorRGBA32 c, int format)
{
    // 1 / 255, which turns a byte channel into 0..1 for the half and float formats.
    const float k = 0.003921569f;
    switch (format)
    {
    case 1:
        p[0] = c.a;
        return;
    case 2:
        // The 16-bit layouts keep the high bits of each byte and drop the rest without rounding; a
        // channel of 31 becomes 31 >> 4 = 1 here.
        WriteWord(p, uint32_t(c.a >> 4) << 12 | uint32_t(c.r >> 4) << 8 | uint32_t(c.g >> 4) << 4 | uint32_t(c.b >> 4));
        return;
    case 3:
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
        return;
    case 4:
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        return;
    case 5:
        p[0] = c.a, p[1] = c.r, p[2] = c.g, p[3] = c.b;
        return;
    case 7:
        WriteWord(p, uint32_t(c.r >> 3) << 11 | uint32_t(c.g >> 2) << 5 | uint32_t(c.b >> 3));
        return;
    case 8:
        p[0] = c.b, p[1] = c.g, p[2] = c.r;
        return;
    case 13:
        WriteWord(p, uint32_t(c.r >> 4) << 12 | uint32_t(c.g >> 4) << 8 | uint32_t(c.b >> 4) << 4 | uint32_t(c.a >> 4));
        return;
    case 14:
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
        return;
    case 1000:
        p[0] = c.a, p[1] = c.b, p[2] = c.g, p[3] = c.r;
        return;
    case 15:
    case 16:
    case 17:
    {
        const float v[4] = {c.r * k, c.g * k, c.b * k, c.a * k};
        // Only the channels the format stores are written (1, 2 or 4), so the bytes of the next
        // pixel stay untouched.
        for (int i = 0; i < (format == 15 ? 1 : format == 16 ? 2 : 4); ++i)
            WriteHalf(p, i, v[i]);
        return;
    }
    case 18:
    case 19:
    case 20:
    case 23:
    {
        const float v[4] = {c.r * k, c.g * k, c.b * k, c.a * k};
        const int n = format == 18 ? 1 : format == 19 ? 2 : format == 23 ? 3 : 4;
        for (int i = 0; i < n; ++i)
            WriteFloat(p, i, v[i]);
        return;
    }
    default:
        // Nothing has been written when this is reached, so the pixel keeps its old bytes.
        LogPixelError(kFloatFormatsError);
    }
}

void EncodePixelFloat(uint8_t* p, const ColorRGBAf& c, int format)
{
    switch (format)
    {
    case 3:
    case 4:
    case 5:
    case 8:
    case 14:
    case 1000:
        // Formats with whole-byte channels are quantized to bytes first and share the layouts of
        // EncodePixel32.
        EncodePixel32(p,
                      ColorRGBA32(uint8_t(Quantize(c.r, 255.0f)), uint8_t(Quantize(c.g, 255.0f)),
                                  uint8_t(Quantize(c.b, 255.0f)), uint8_t(Quantize(c.a, 255.0f))),
                      format);
        return;
    case 1:
        p[0] = uint8_t(Quantize(c.a, 255.0f));
        return;
    case 2:
        // The packed formats quantize straight to their own width instead of going through bytes,
        // which would truncate after rounding: 0.12 gives 0.12 * 15 + 0.5 = 2.3, stored as 2,
        // while the byte route gives 31 >> 4 = 1.
        WriteWord(p, Quantize(c.a, 15.0f) << 12 | Quantize(c.r, 15.0f) << 8 | Quantize(c.g, 15.0f) << 4 |
                         Quantize(c.b, 15.0f));
        return;
    case 13:
        WriteWord(p, Quantize(c.r, 15.0f) << 12 | Quantize(c.g, 15.0f) << 8 | Quantize(c.b, 15.0f) << 4 |
                         Quantize(c.a, 15.0f));
        return;
    case 7:
        WriteWord(p, Quantize(c.r, 31.0f) << 11 | Quantize(c.g, 63.0f) << 5 | Quantize(c.b, 31.0f));
        return;
    case 6:
        // Alpha is stored first in this format, unlike format 20, which follows the r, g, b, a
        // order of the colour.
        WriteFloat(p, 0, c.a), WriteFloat(p, 1, c.r), WriteFloat(p, 2, c.g), WriteFloat(p, 3, c.b);
        return;
    case 15:
    case 16:
    case 17:
        // Half and float formats store the value as it is, without the 0..1 clamp that Quantize
        // applies to the others.
        for (int i = 0; i < (format == 15 ? 1 : format == 16 ? 2 : 4); ++i)
            WriteHalf(p, i, c[i]);
        return;
    case 18:
    case 19:
    case 20:
    case 23:
        for (int i = 0; i < (format == 18 ? 1 : format == 19 ? 2 : format == 23 ? 3 : 4); ++i)
            WriteFloat(p, i, c[i]);
        return;
    default:
        LogPixelError(kFloatFormatsError);
    }
}

void DecodePixel32(const uint8_t* p, int format, ColorRGBA32& out)
{
    switch (format)
    {
    case 1:
        out = ColorRGBA32(255, 255, 255, p[0]);
        return;
    case 2:
    {
        const uint16_t w = ReadWord(p);
        // Multiplying a 4-bit value by 17 repeats it in both halves of the byte, so the range ends
        // are exact: 15 becomes 255 and 8 becomes 136.
        out = ColorRGBA32(uint8_t(((w >> 8) & 15) * 17), uint8_t(((w >> 4) & 15) * 17), uint8_t((w & 15) * 17),
                          uint8_t((w >> 12) * 17));
        return;
    }
    case 3:
        out = ColorRGBA32(p[0], p[1], p[2], 255);
        return;
    case 4:
        out = ColorRGBA32(p[0], p[1], p[2], p[3]);
        return;
    case 5:
        out = ColorRGBA32(p[1], p[2], p[3], p[0]);
        return;
    case 7:
    {
        const uint16_t w = ReadWord(p);
        const uint32_t r = w >> 11, g = (w >> 5) & 63, b = w & 31;
        // The top bits are copied into the empty low bits, so full intensity reaches 255: a red of
        // 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
        out = ColorRGBA32(uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((b << 3) | (b >> 2)),
                          255);
        return;
    }
    case 8:
        out = ColorRGBA32(p[2], p[1], p[0], 255);
        return;
    case 13:
    {
        const uint16_t w = ReadWord(p);
        out = ColorRGBA32(uint8_t((w >> 12) * 17), uint8_t(((w >> 8) & 15) * 17), uint8_t(((w >> 4) & 15) * 17),
                          uint8_t((w & 15) * 17));
        return;
    }
    case 14:
        out = ColorRGBA32(p[2], p[1], p[0], p[3]);
        return;
    case 6:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 23:
    {
        ColorRGBAf c;
        // The two decoders call each other: this one hands over the half and float formats, and
        // DecodePixelFloat hands back the byte formats. The two sets must stay disjoint, because a
        // format forwarded by both would recurse without end.
        DecodePixelFloat(p, format, c);
        out = ColorToRGBA32(c);
        return;
    }
    default:
        LogPixelError(kCompressedFormatsError);
    }
}

void DecodePixelFloat(const uint8_t* p, int format, ColorRGBAf& out)
{
    switch (format)
    {
    case 1:
    case 3:
    case 4:
    case 5:
    case 8:
    case 14:
    {
        // A byte format decodes through DecodePixel32 and is then scaled; none of the formats
        // listed above is forwarded back to this function.
        ColorRGBA32 c;
        DecodePixel32(p, format, c);
        out = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        return;
    }
    case 2:
    case 13:
    {
        const uint16_t w = ReadWord(p);
        // 1 / 15, so the 4-bit channels scale directly to 0..1. Both formats split the word into
        // the same four nibbles and differ only in whether alpha is the highest or the lowest one.
        const float k = 0.06666667f;
        const int n0 = (w >> 12) & 15, n1 = (w >> 8) & 15, n2 = (w >> 4) & 15, n3 = w & 15;
        if (format == 2)
            out = ColorRGBAf(n1 * k, n2 * k, n3 * k, n0 * k);
        else
            out = ColorRGBAf(n0 * k, n1 * k, n2 * k, n3 * k);
        return;
    }
    case 7:
    {
        const uint16_t w = ReadWord(p);
        // The factors are 1 / 31 for the 5-bit channels and 1 / 63 for the 6-bit green; alpha,
        // which is not stored, reads as opaque.
        out = ColorRGBAf((w >> 11) * 0.032258064f, ((w >> 5) & 63) * 0.015873017f, (w & 31) * 0.032258064f, 1.0f);
        return;
    }
    case 6:
        out = ColorRGBAf(ReadFloat(p, 1), ReadFloat(p, 2), ReadFloat(p, 3), ReadFloat(p, 0));
        return;
    case 15:
        // Channels the format lacks read as 1, not 0, here and in the other one-, two- and
        // three-channel cases.
        out = ColorRGBAf(ReadHalf(p, 0), 1.0f, 1.0f, 1.0f);
        return;
    case 16:
        out = ColorRGBAf(ReadHalf(p, 0), ReadHalf(p, 1), 1.0f, 1.0f);
        return;
    case 17:
        out = ColorRGBAf(ReadHalf(p, 0), ReadHalf(p, 1), ReadHalf(p, 2), ReadHalf(p, 3));
        return;
    case 18:
        out = ColorRGBAf(ReadFloat(p, 0), 1.0f, 1.0f, 1.0f);
        return;
    case 19:
        out = ColorRGBAf(ReadFloat(p, 0), ReadFloat(p, 1), 1.0f, 1.0f);
        return;
    case 20:
        out = ColorRGBAf(ReadFloat(p, 0), ReadFloat(p, 1), ReadFloat(p, 2), ReadFloat(p, 3));
        return;
    case 23:
        out = ColorRGBAf(ReadFloat(p, 0), ReadFloat(p, 1), ReadFloat(p, 2), 1.0f);
        return;
    default:
        LogPixelError(kCompressedFormatsError);
    }
}

int ResolvePixelCoordinate(int v, int size, bool clamp)
{
    if (clamp)
    {
        // std::clamp needs its low bound not to exceed the high one, so a size below 1 must leave
        // first.
        if (size < 1)
            return 0;
        return std::clamp(v, 0, size - 1);
    }
    // Guards the division and the remainder below against a zero size.
    if (size == 0)
        return 0;
    // C++ remainders of negative numbers are not positive, so v is first lifted by enough whole
    // sizes. For size 4, -1 becomes -1 + 1 * 4 = 3, and -5 becomes -5 + 2 * 4 = 3. An exact
    // multiple such as -4 lands on 4, which the final remainder turns into 0.
    if (v < 0)
        v = int(int64_t(v) + (1 - int64_t(v) / size) * int64_t(size));
    return v % size;
}

bool IsDecodablePixelFormat(int format)
{
    // PVRTC (30 to 33) is left out because it cannot be decoded from a few blocks; only
    // ReadRectangle admits it, for a whole image.
    return format == 34 || InRange(format, 45, 59);
}

void SetImagePixel(ImageReference& image, int x, int y, bool clamp, const ColorRGBAf& color)
{
    // An empty image is skipped silently; past this test both sizes are at least 1, so the
    // resolved coordinates name a real pixel.
    if (!image.HasData() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return;
    x = ResolvePixelCoordinate(x, image.GetWidth(), clamp);
    y = ResolvePixelCoordinate(y, image.GetHeight(), clamp);
    // The row address comes from the image itself and only x is scaled by the pixel size, so no
    // assumption about the row stride is made here.
    EncodePixelFloat(image.GetRowPtr(y) + size_t(x) * size_t(PixelBytes(image.GetFormat())), color,
                     image.GetFormat());
}

// ---- compressed regions ----

DecodedRegion DecodeCompressedRegion(const uint8_t* data, int width, int height, int format, int x, int y, int w,
                                     int h)
{
    // The region starts with a null buffer, which is how bad arguments and decoder failures alike
    // are reported to the caller.
    DecodedRegion region;
    if (data == nullptr || width <= 0 || height <= 0 || w <= 0 || h <= 0 || x < 0 || y < 0)
        return region;
    if (InRange(format, 30, 33))
    {
        // PVRTC blocks depend on their neighbours: the whole image decodes.
        region.edge = width;
        // The origin stays at 0, 0 and the requested rectangle is ignored, so callers that
        // subtract the origin index this buffer with image coordinates.
        region.width = width;
        region.height = height;
        region.buffer = static_cast<uint8_t*>(ZZ_MALLOC_ALIGNED(kMemTempAlloc, size_t(width) * height * 4, 1));
        if (!DecompressNativeTextureFormat(format, width, height, data, width, height, region.buffer))
            FreeDecodedRegion(region);
        return region;
    }
    // The footprint of block formats (ASTC's own, not 1): the rectangle
    // widens to whole blocks, so a pixel off a block corner reads its block.
    const int g = RegionGranularity(format);
    // Round the corner down and the far edge up to whole blocks. With a footprint of 4, x = 3 and
    // w = 2 give ax = 0 and rw = (3 + 2 - 0 + 3) / 4 * 4 = 8, two blocks. At the image's edge the
    // region may reach past the width, since the last block is decoded in full.
    const int ax = x - x % g, ay = y - y % g;
    const int rw = (x + w - ax + g - 1) / g * g, rh = (y + h - ay + g - 1) / g * g;
    region.edge = g;
    region.originX = ax;
    region.originY = ay;
    region.width = rw;
    region.height = rh;
    region.buffer = static_cast<uint8_t*>(ZZ_MALLOC_ALIGNED(kMemTempAlloc, size_t(ImageByteSize(rw, rh, 4)), 1));
    // The source stride in blocks, rounded up so that a partly filled last block counts: a width
    // of 10 with footprint 4 has 3 blocks across.
    const size_t blocksAcross = size_t((std::max(width, g) + g - 1) / g);
    const size_t blockBytes = size_t(RegionBlockBytes(format));
    // One row of blocks is decoded per pass, because the region's rows are adjacent in the output
    // but lie a full image row of blocks apart in the source.
    for (int row = 0; row < rh / g; ++row)
    {
        // For a 16-pixel-wide image of 8-byte 4x4 blocks, a region starting at (8, 4) begins at
        // block 1 * 4 + 2 = 6, byte 48.
        const size_t offset = (size_t(ay / g + row) * blocksAcross + size_t(ax / g)) * blockBytes;
        if (!DecompressNativeTextureFormat(format, rw, g, data + offset, rw, g,
                                           region.buffer + size_t(row) * g * size_t(rw) * 4))
        {
            // One failed row discards the whole region, so a caller never sees a partly decoded
            // buffer.
            FreeDecodedRegion(region);
            return region;
        }
    }
    return region;
}

void FreeDecodedRegion(DecodedRegion& region)
{
    if (region.buffer != nullptr)
        ZZ_FREE(kMemTempAlloc, region.buffer);
    // Clearing the pointer makes a second call harmless and turns the region into the failure
    // value that callers test for.
    region.buffer = nullptr;
}

// Reads one pixel and answers white whenever it cannot. For block formats a 1x1 rectangle is
// decoded, which unpacks the whole block around the pixel, so reading many pixels this way repeats
// that work; GetImagePixels decodes a rectangle once.
ColorRGBAf GetImagePixel(const uint8_t* data, int width, int height, int format, bool clamp, int x, int y)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return kWhite;
    x = ResolvePixelCoordinate(x, width, clamp);
    y = ResolvePixelCoordinate(y, height, clamp);
    if (IsDecodablePixelFormat(format))
    {
        DecodedRegion region = DecodeCompressedRegion(data, width, height, format, x, y, 1, 1);
        if (region.buffer == nullptr)
            return kWhite;
        // The buffer starts at the block corner, not at the pixel: with 4x4 blocks, x = 5 has
        // originX = 4 and so reads column 1.
        const uint8_t* p = region.buffer + (size_t(y - region.originY) * size_t(region.width) + size_t(x - region.originX)) * 4;
        const ColorRGBAf c(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
        FreeDecodedRegion(region);
        return c;
    }
    // Format 1000 is refused as well, since the decoders have no case for it.
    if (IsCompressedTextureFormat(format) || !IsImageCapableFormat(format) || format == 1000)
    {
        LogPixelError(kCompressedFormatsError);
        return kWhite;
    }
    ColorRGBAf c = kWhite;
    DecodePixelFloat(data + (size_t(y) * size_t(width) + size_t(x)) * size_t(PixelBytes(format)), format, c);
    return c;
}

ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, int format, bool clamp, float u, float v)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return kWhite;
    // No half-pixel offset is applied, so whole values of px hit a pixel exactly. With width 4, u
    // = 0.5 gives px = 2 and pixel 2 alone, while u = 0.375 gives 1.5, an even mix of pixels 1 and
    // 2.
    const float px = u * float(width), py = v * float(height);
    const float fx0 = std::floor(px), fy0 = std::floor(py);
    // NaN, infinity and huge values are refused before the conversion to int, which would be
    // undefined for them; the limit also leaves room for the + 1 on the neighbours.
    if (!std::isfinite(fx0) || !std::isfinite(fy0) || std::fabs(fx0) > 1e9f || std::fabs(fy0) > 1e9f)
        return kWhite;
    const int x0 = int(fx0), y0 = int(fy0);
    const float fx = px - fx0, fy = py - fy0;
    ColorRGBAf c[4]; // (x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1)
    const int cx[4] = {x0, x0 + 1, x0, x0 + 1}, cy[4] = {y0, y0, y0 + 1, y0 + 1};
    auto inside = [&](int i) { return cx[i] >= 0 && cx[i] < width && cy[i] >= 0 && cy[i] < height; };
    if (IsDecodablePixelFormat(format))
    {
        // Samples 0 and 3 are opposite corners of the 2x2 square, so if both are inside, the other
        // two are as well.
        const bool all = inside(0) && inside(3);
        ColorRGBAf block[4];
        // Inside the image the four pixels come from one decoded region. At the border, or if that
        // read fails, they are fetched singly, so that clamping or wrapping applies to each
        // neighbour.
        if (all && GetImagePixels(data, width, height, format, x0, y0, 2, 2, block))
            for (int i = 0; i < 4; ++i)
                c[i] = block[i];
        else
            for (int i = 0; i < 4; ++i)
                c[i] = GetImagePixel(data, width, height, format, clamp, cx[i], cy[i]);
    }
    else if (IsCompressedTextureFormat(format) || !IsImageCapableFormat(format) || format == 1000)
    {
        LogPixelError(kCompressedFormatsError);
        return kWhite;
    }
    else
    {
        const size_t bpp = size_t(PixelBytes(format));
        for (int i = 0; i < 4; ++i)
        {
            const int x = inside(i) ? cx[i] : ResolvePixelCoordinate(cx[i], width, clamp);
            const int y = inside(i) ? cy[i] : ResolvePixelCoordinate(cy[i], height, clamp);
            // Preset because the decoder leaves its output unchanged for a format it does not
            // support.
            c[i] = kWhite;
            DecodePixelFloat(data + (size_t(y) * size_t(width) + size_t(x)) * bpp, format, c[i]);
        }
    }
    ColorRGBAf out;
    for (int k = 0; k < 4; ++k)
        out[k] = (c[0][k] * (1 - fx) + c[1][k] * fx) * (1 - fy) + (c[2][k] * (1 - fx) + c[3][k] * fx) * fy;
    return out;
}

// ---- rectangles ----

namespace
{
// Shared body of both rectangle reads. The two callables convert a decoded byte colour or float
// colour to the caller's type, so byte formats need no detour through floats when bytes are
// wanted. `out` must hold w * h entries and is filled row by row without gaps.
template <class Color, class FromBytes, class FromFloat>
bool ReadRectangle(const uint8_t* data, int width, int height, int format, int x, int y, int w, int h, Color* out,
                   FromBytes fromBytes, FromFloat fromFloat)
{
    if (!CheckReadRectangle(width, height, x, y, w, h))
        return false;
    if (data == nullptr || out == nullptr)
        return false;
    // PVRTC passes only when the rectangle is the whole image; a smaller one falls through to the
    // format switch and is refused there.
    const bool decodable =
        IsDecodablePixelFormat(format) || (InRange(format, 30, 33) && IsWholeImage(width, height, x, y, w, h));
    if (decodable)
    {
        DecodedRegion region = DecodeCompressedRegion(data, width, height, format, x, y, w, h);
        if (region.buffer == nullptr)
            return false;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
            {
                const uint8_t* p = region.buffer + (size_t(y + j - region.originY) * size_t(region.width) +
                                                    size_t(x + i - region.originX)) *
                                                       4;
                out[size_t(j) * size_t(w) + size_t(i)] = fromBytes(ColorRGBA32(p[0], p[1], p[2], p[3]));
            }
        FreeDecodedRegion(region);
        return true;
    }
    // Rectangle reads accept fewer formats than the pixel decoders do, so a format added to the
    // decoders must be listed here too before it can be read.
    switch (format)
    {
    case 1:
    case 3:
    case 4:
    case 5:
    case 7:
    case 14:
    case 17:
    case 20:
        break;
    default:
        LogPixelError(kCompressedFormatsError);
        return false;
    }
    const size_t bpp = size_t(PixelBytes(format));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
        {
            const uint8_t* p = data + (size_t(y + j) * size_t(width) + size_t(x + i)) * bpp;
            Color& o = out[size_t(j) * size_t(w) + size_t(i)];
            // Formats 17 and 20 take the float path to keep their precision and their values
            // outside 0..1; the others hold at most 8 bits per channel.
            if (format == 17 || format == 20)
            {
                ColorRGBAf c;
                DecodePixelFloat(p, format, c);
                o = fromFloat(c);
            }
            else
            {
                ColorRGBA32 c;
                DecodePixel32(p, format, c);
                o = fromBytes(c);
            }
        }
    return true;
}
} // namespace

bool GetImagePixels(const uint8_t* data, int width, int height, int format, int x, int y, int w, int h,
                    ColorRGBAf* out)
{
    // Half and float pixels are passed on unchanged, so values above 1 survive; byte colours are
    // scaled to 0..1.
    return ReadRectangle(
        data, width, height, format, x, y, w, h, out,
        [](ColorRGBA32 c) { return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); },
        [](const ColorRGBAf& c) { return c; });
}

bool GetImagePixels32(const uint8_t* data, int width, int height, int format, int x, int y, int w, int h,
                      ColorRGBA32* out)
{
    return ReadRectangle(
        data, width, height, format, x, y, w, h, out, [](ColorRGBA32 c) { return c; },
        [](const ColorRGBAf& c) { return ColorToRGBA32(c); });
}

// Writes a tightly packed block of colours into the image. All checks come before the loop, so a
// refused call leaves the image as it was. The rectangle is not clipped: one pixel outside the
// image refuses the whole write.
bool SetImagePixels(uint8_t* data, int width, int height, int format, int x, int y, int w, int h, int colorCount,
                    const ColorRGBAf* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        LogPixelError(kFloatFormatsError);
        return false;
    }
    if (w <= 0 || h <= 0)
    {
        LogPixelError("Width and height must be positive");
        return false;
    }
    // The product is formed in 64 bits; in 32 bits, 65536 * 65536 would wrap to 0 and any array
    // would seem large enough.
    if (int64_t(colorCount) < int64_t(w) * int64_t(h))
    {
        LogPixelError("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + w > width || int64_t(y) + h > height)
    {
        LogPixelError("Texture rectangle is out of bounds");
        return false;
    }
    switch (format)
    {
    case 1:
    case 3:
    case 4:
    case 5:
    case 7:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
        break;
    default:
        LogPixelError(kFloatFormatsError);
        return false;
    }
    // Null pointers fail without a log entry, unlike the checks above.
    if (data == nullptr || colors == nullptr)
        return false;
    const size_t bpp = size_t(PixelBytes(format));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            EncodePixelFloat(data + (size_t(y + j) * size_t(width) + size_t(x + i)) * bpp,
                             colors[size_t(j) * size_t(w) + size_t(i)], format);
    return true;
}
