#pragma once

// How one pixel of each uncompressed texture format is laid out in memory:
// its size, the kind of its channels (integers packed in one little-endian
// word, 32-bit floats or 16-bit halves) and where each channel lies.
// Constant data; any thread may read it.

#include <cstdint>

// Texture formats (values as stored in asset files and texture data).
// Only the uncompressed ones have a pixel layout below.
enum TextureFormat : int32_t
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatR16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT5_11 = 11,
    kTexFormatDXT5_12 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatPacked16 = 21,
    kTexFormatReserved22 = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatCrunchedA = 28,
    kTexFormatCrunchedB = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_ALT = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_ALT = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatETCAlt_RGB4 = 60,
    kTexFormatETCAlt_RGBA8 = 61,
    kTexFormatTotalCount = 62,
    // CPU images only: bytes A, B, G, R, and one luminance byte (the blit
    // core's own; it has no layout here).
    kTexFormatABGR32 = 1000,
    kTexFormatLuminance8 = 1001,
};

// Integer rows: bits at shift in the pixel word, mask = ((1 << bits) - 1) << shift.
// Float and half rows: (1, i, 1 << i) for the component at index i.
// An absent channel is (0, 0, 0).
struct ChannelLayout
{
    uint32_t bits;
    uint32_t shift;
    uint32_t mask;
};

struct PixelFormatLayout
{
    bool isInteger;
    bool isFloat;
    bool isHalf;
    uint32_t bytesPerPixel;
    ChannelLayout luminance;
    ChannelLayout alpha;
    ChannelLayout red;
    ChannelLayout green;
    ChannelLayout blue;
};

// The layout of an uncompressed format, or null for a compressed or unknown
// one (its blocks are not pixels: callers must refuse such images).
const PixelFormatLayout* GetPixelFormatLayout(int32_t format);
