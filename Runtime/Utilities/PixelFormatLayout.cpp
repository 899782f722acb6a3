/*
 * Builds a constant table with one layout per supported format and looks it up by format number.
 * The small constexpr helpers derive each channel's mask from its width and position and set the
 * flag for the kind of channel, so a row states only sizes and places. GetPixelFormatLayout hands
 * out pointers to these constants, which callers neither free nor change.
 */
#include "Runtime/Utilities/PixelFormatLayout.h"

namespace
{
constexpr ChannelLayout kNone = {0, 0, 0};

// Bits(5, 11) gives ((1 << 5) - 1) << 11 = 0xF800, the red field of kRGB565. The arithmetic is
// unsigned, so Bits(8, 24) reaches the top bit without overflow. A width of 32 would make the
// shift undefined; the widest field here is 8.
constexpr ChannelLayout Bits(uint32_t bits, uint32_t shift)
{
    return ChannelLayout{bits, shift, ((1u << bits) - 1u) << shift};
}
// The shift field holds a component index here, not a bit position: Component(3) is {1, 3, 8}.
// Check the layout's kind flags before using shift or mask on a pixel word.
constexpr ChannelLayout Component(uint32_t index)
{
    return ChannelLayout{1, index, 1u << index};
}

// Channels are passed alpha first, then red, green and blue, whatever their order in memory.
// Luminance is set to kNone in all three builders.
constexpr PixelFormatLayout Integer(uint32_t bytes, ChannelLayout a, ChannelLayout r, ChannelLayout g, ChannelLayout b)
{
    return PixelFormatLayout{true, false, false, bytes, kNone, a, r, g, b};
}
constexpr PixelFormatLayout Float(uint32_t bytes, ChannelLayout a, ChannelLayout r, ChannelLayout g, ChannelLayout b)
{
    return PixelFormatLayout{false, true, false, bytes, kNone, a, r, g, b};
}
constexpr PixelFormatLayout Half(uint32_t bytes, ChannelLayout a, ChannelLayout r, ChannelLayout g, ChannelLayout b)
{
    return PixelFormatLayout{false, false, true, bytes, kNone, a, r, g, b};
}

const PixelFormatLayout kAlpha8 = Integer(1, Bits(8, 0), kNone, kNone, kNone);
const PixelFormatLayout kARGB4444 = Integer(2, Bits(4, 12), Bits(4, 8), Bits(4, 4), Bits(4, 0));
// Shift 0 is the first byte in memory, because the pixel word is little-endian: red, green, blue.
const PixelFormatLayout kRGB24 = Integer(3, kNone, Bits(8, 0), Bits(8, 8), Bits(8, 16));
const PixelFormatLayout kRGBA32 = Integer(4, Bits(8, 24), Bits(8, 0), Bits(8, 8), Bits(8, 16));
// Alpha has shift 0 and so is the first byte. The 16-bit kARGB4444 instead has alpha in the top
// four bits, so the letter order reads from the low byte here but from the high bits there.
const PixelFormatLayout kARGB32 = Integer(4, Bits(8, 0), Bits(8, 8), Bits(8, 16), Bits(8, 24));
// Alpha is component 0 here, while kRGBAFloat has it at index 3; both take 16 bytes.
const PixelFormatLayout kARGBFloat = Float(16, Component(0), Component(1), Component(2), Component(3));
const PixelFormatLayout kRGB565 = Integer(2, kNone, Bits(5, 11), Bits(6, 5), Bits(5, 0));
const PixelFormatLayout kBGR24 = Integer(3, kNone, Bits(8, 16), Bits(8, 8), Bits(8, 0));
const PixelFormatLayout kRGBA4444 = Integer(2, Bits(4, 0), Bits(4, 12), Bits(4, 8), Bits(4, 4));
const PixelFormatLayout kBGRA32 = Integer(4, Bits(8, 24), Bits(8, 16), Bits(8, 8), Bits(8, 0));
const PixelFormatLayout kRHalf = Half(2, kNone, Component(0), kNone, kNone);
const PixelFormatLayout kRGHalf = Half(4, kNone, Component(0), Component(1), kNone);
const PixelFormatLayout kRGBAHalf = Half(8, Component(3), Component(0), Component(1), Component(2));
const PixelFormatLayout kRFloat = Float(4, kNone, Component(0), kNone, kNone);
const PixelFormatLayout kRGFloat = Float(8, kNone, Component(0), Component(1), kNone);
const PixelFormatLayout kRGBAFloat = Float(16, Component(3), Component(0), Component(1), Component(2));
const PixelFormatLayout kRGBFloat = Float(12, kNone, Component(0), Component(1), Component(2));
const PixelFormatLayout kABGR32 = Integer(4, Bits(8, 0), Bits(8, 24), Bits(8, 16), Bits(8, 8));
} // namespace

const PixelFormatLayout* GetPixelFormatLayout(int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return &kAlpha8;
    case kTexFormatARGB4444:
        return &kARGB4444;
    case kTexFormatRGB24:
        return &kRGB24;
    case kTexFormatRGBA32:
        return &kRGBA32;
    case kTexFormatARGB32:
        return &kARGB32;
    case kTexFormatARGBFloat:
        return &kARGBFloat;
    case kTexFormatRGB565:
        return &kRGB565;
    case kTexFormatBGR24:
        return &kBGR24;
    case kTexFormatRGBA4444:
        return &kRGBA4444;
    case kTexFormatBGRA32:
        return &kBGRA32;
    case kTexFormatRHalf:
        return &kRHalf;
    case kTexFormatRGHalf:
        return &kRGHalf;
    case kTexFormatRGBAHalf:
        return &kRGBAHalf;
    case kTexFormatRFloat:
        return &kRFloat;
    case kTexFormatRGFloat:
        return &kRGFloat;
    case kTexFormatRGBAFloat:
        return &kRGBAFloat;
    case kTexFormatRGBFloat:
        return &kRGBFloat;
    case kTexFormatABGR32:
        return &kABGR32;
    // A format without its own case ends here, kTexFormatLuminance8 among them, so a new layout
    // needs both a constant and a case.
    default:
        return nullptr; // compressed or unknown: no pixel layout
    }
}
