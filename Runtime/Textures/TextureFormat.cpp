/*
 * Answers questions about a texture format from its number alone, through one table of pixel
 * sizes, one of names, and range tests over the numbers. The answers are kept separately, so a new
 * format has to be entered in each table, range and switch that concerns it. They also do not
 * imply one another: 28 and 29 count as compressed but not as valid. Nothing here changes after
 * start-up, so calls may come in any order.
 */
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Indexed by format 0-61; compressed formats and gaps hold 0.
const int32_t kBytesPerPixel[kTexFormatTotalCount] = {0,  1, 2, 3,  4, 4, 16, 2, 3, 2, // 0-9
                                                      0,  0, 0, 2,  4, 2, 4,  8, 4, 8, // 10-19
                                                      16, 2, 0, 12, 0, 0, 0,  0, 0, 0, // 20-29
                                                      0,  0, 0, 0,  0, 0, 0,  0, 0, 0, // 30-39
                                                      0,  0, 0, 0,  0, 0, 0,  0, 0, 0, // 40-49
                                                      0,  0, 0, 0,  0, 0, 0,  0, 0, 0, // 50-59
                                                      0,  0};                          // 60-61

// Both ends are included.
bool InRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}
} // namespace

int GetBytesFromTextureFormat(int format)
{
    // Values outside the table never reach it.
    if (format < 0 || format >= kTexFormatTotalCount)
        return 0;
    // A result of 0 therefore means either an unknown value or a format without a whole number of
    // bytes per pixel, as with block compression; callers that divide by it must check first.
    return kBytesPerPixel[format];
}

int GetRowSize(int width, int format)
{
    // Tightly packed, with no padding at the row end: 5 pixels of format 3 take 5 * 3 = 15 bytes.
    // Compressed formats give 0, so their storage size cannot be derived from this.
    return width * GetBytesFromTextureFormat(format);
}

bool IsValidTextureFormat(int format)
{
    // The gaps are 0, 28, 29 and 37 to 40, besides everything negative or above 61. Passing does
    // not promise a pixel size: 10 is valid, yet GetBytesFromTextureFormat answers 0 for it.
    return InRange(format, 1, 27) || InRange(format, 30, 36) || InRange(format, 41, 61);
}

bool IsCompressedTextureFormat(int format)
{
    // The ranges follow the format families rather than being merged, so 24 to 36 is covered
    // without a gap by two neighbouring tests, and 41 to 59 likewise.
    return InRange(format, 10, 12) || InRange(format, 24, 29) || InRange(format, 30, 36) || InRange(format, 41, 47) ||
           InRange(format, 48, 59);
}

bool HasAlphaTextureFormat(int format)
{
    // Decided by number, not by looking at pixels: a texture whose alpha is opaque throughout
    // still answers true when its format is listed.
    switch (format)
    {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
    case 17:
    case 20:
    case 25:
    case 31:
    case 33:
    case 36:
    case 46:
    case 47:
    case 61:
        return true;
    default:
        // The ASTC variants named RGBA; their RGB twins 48 to 53 use the same block sizes but
        // answer false.
        return InRange(format, 54, 59);
    }
}

bool IsHalfTextureFormat(int format)
{
    // The 16-bit float formats with one, two and four channels. They are not counted by
    // IsFloatTextureFormat, so code that accepts either kind has to ask both.
    return InRange(format, 15, 17);
}

bool IsFloatTextureFormat(int format)
{
    // The 32-bit float formats: 6 and 20 have four channels, 18 one, 19 two and 23 three.
    return format == 6 || InRange(format, 18, 20) || format == 23;
}

bool IsHDRTextureFormat(int format)
{
    // The half and float formats together, plus 24 (BC6H), which is block compressed and so
    // belongs to neither of those two tests.
    return format == 6 || InRange(format, 15, 20) || format == 23 || format == 24;
}

int GetTextureSizeAlignment(int format)
{
    // PVRTC (30 to 33) and ASTC (48 to 59) fall through to 1, although both are stored in blocks.
    // The result is therefore no substitute for a block size.
    if (InRange(format, 10, 12) || InRange(format, 24, 29) || InRange(format, 34, 36) || InRange(format, 41, 47))
        return 4;
    return 1;
}

int GetDecompressionBlockSize(int format)
{
    // Sides are rounded up to this value for software decoding, so a 5x5 level needs a destination
    // of 16x16 for format 30, 8x8 for 32 and 8x8 for 45, where the block side is 4.
    if (InRange(format, 30, 31))
        return 16;
    if (InRange(format, 32, 33) || InRange(format, 60, 61))
        return 8;
    if (InRange(format, 10, 12) || InRange(format, 24, 27) || InRange(format, 34, 36) || InRange(format, 41, 47))
        return 4;
    // Also reached by ASTC, whose destination keeps the level's own size: a 5x5 level stays 5x5
    // whatever its footprint.
    return 1;
}

bool IsDepthRenderTextureFormat(int renderTextureFormat)
{
    // These numbers belong to a separate numbering: 1 means depth here but Alpha8 as a texture
    // format, so the two must not be mixed in a call.
    return renderTextureFormat == 1 || renderTextureFormat == 3;
}

const PixelFormatLayout& GetPixelFormatDescriptor(int format)
{
    switch (format)
    {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 23:
    // Lies outside the 0 to 61 tables: it has a layout here, while IsValidTextureFormat rejects it
    // and GetBytesFromTextureFormat gives 0.
    case 1000:
        return *GetPixelFormatLayout(format);
    // RGBA32 needs no case, since the default is its own layout. Getting a descriptor back does
    // not show that the format has one: compressed and unknown values end here too.
    default:
        return *GetPixelFormatLayout(kTexFormatRGBA32);
    }
}

const char* GetTextureFormatName(int format)
{
    // Position is the format number, so entries must not be moved or dropped, and the gaps need
    // their placeholders. If the count grew without a new entry, the language would fill the last
    // slot with a null pointer.
    static const char* const kNames[kTexFormatTotalCount] = {"",
                                                             "Alpha8",
                                                             "ARGB4444",
                                                             "RGB24",
                                                             "RGBA32",
                                                             "ARGB32",
                                                             "ARGBFloat",
                                                             "RGB565",
                                                             "BGR24",
                                                             "R16",
                                                             "DXT_RGB",
                                                             "DXT_RGBA_11",
                                                             "DXT_RGBA_12",
                                                             "RGBA4444",
                                                             "BGRA32",
                                                             "RHalf",
                                                             "RGHalf",
                                                             "RGBAHalf",
                                                             "RFloat",
                                                             "RGFloat",
                                                             "RGBAFloat",
                                                             "Packed16",
                                                             "Reserved22",
                                                             "RGBFloat",
                                                             "BC6H",
                                                             "BC7",
                                                             "BC4",
                                                             "BC5",
                                                             "CrunchedA",
                                                             "CrunchedB",
                                                             "PVRTC_RGB2",
                                                             "PVRTC_RGBA2",
                                                             "PVRTC_RGB4",
                                                             "PVRTC_RGBA4",
                                                             "ETC_RGB4",
                                                             "ATC_RGB4",
                                                             "ATC_RGBA8",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "EAC_R",
                                                             "EAC_R_ALT",
                                                             "EAC_RG",
                                                             "EAC_RG_ALT",
                                                             "ETC2_RGB",
                                                             "ETC2_RGBA1",
                                                             "ETC2_RGBA8",
                                                             "ASTC_RGB_4x4",
                                                             "ASTC_RGB_5x5",
                                                             "ASTC_RGB_6x6",
                                                             "ASTC_RGB_8x8",
                                                             "ASTC_RGB_10x10",
                                                             "ASTC_RGB_12x12",
                                                             "ASTC_RGBA_4x4",
                                                             "ASTC_RGBA_5x5",
                                                             "ASTC_RGBA_6x6",
                                                             "ASTC_RGBA_8x8",
                                                             "ASTC_RGBA_10x10",
                                                             "ASTC_RGBA_12x12",
                                                             "ETCAlt_RGB4",
                                                             "ETCAlt_RGBA8"};
    // The bounds test comes before the index, so negative and too large values never touch the
    // table. The text is a literal: it lives as long as the program and must not be freed.
    return format >= 0 && format < kTexFormatTotalCount ? kNames[format] : "";
}
