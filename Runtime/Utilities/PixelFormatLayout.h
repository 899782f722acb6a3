#pragma once

// How one pixel of each uncompressed texture format is laid out in memory:
// its size, the kind of its channels (integers packed in one little-endian
// word, 32-bit floats or 16-bit halves) and where each channel lies.
// Constant data; any thread may read it.

#include <cstdint>

// Texture formats with a pixel layout (values as stored in texture data).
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
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatRGBFloat = 23,
    kTexFormatABGR32 = 1000,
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
