/*
 * Turns one compressed texture level into RGBA32 pixels on the CPU by handing each format number
 * to the decoder of its family: PVRTC, ETC2 or ASTC. CanDecompressNativeTextureFormat is the gate
 * in front of that dispatch, so a format given a case in the switch must be admitted there too.
 * PrintDecompressionWarning stands apart: it picks a text by number range and decodes nothing.
 */
#include "Runtime/Textures/TextureDecompression.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Textures/ETC2Decompression.h"
#include "Runtime/Textures/PVRTCDecompression.h"
#include "platform/astc/AstcCodec.h"

namespace
{
// Side in pixels of the square ASTC block, in format order: once for 48 to 53 and again for 54 to
// 59.
const int kAstcFootprints[6] = {4, 5, 6, 8, 10, 12};
}

bool CanDecompressNativeTextureFormat(int format)
{
    return (format >= 30 && format <= 34) || (format >= 45 && format <= 59);
}

bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, int destWidth,
                                   int destHeight, uint8_t* destination)
{
    // Must run before the switch, whose default takes every number without a case as ASTC: 10
    // would give (10 - 48) % 6 = -2, an index before the table.
    if (!CanDecompressNativeTextureFormat(format))
        return false;
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || destWidth <= 0 || destHeight <= 0)
        return false;
    switch (format)
    {
    // The last argument is true for the two-bit variants 30 and 31, false for the four-bit 32 and
    // 33.
    case 30:
    case 31:
        DecodePVRTC(destination, source, width, height, destWidth, destHeight, true);
        return true;
    case 32:
    case 33:
        DecodePVRTC(destination, source, width, height, destWidth, destHeight, false);
        return true;
    // ETC1 blocks are also valid ETC2 RGB blocks, so 34 shares the decoder of 45.
    case 34:
    case 45:
        DecodeETC2RGB(destination, source, width, height, destWidth, destHeight);
        return true;
    case 46:
        DecodeETC2RGBA1(destination, source, width, height, destWidth, destHeight);
        return true;
    case 47:
        DecodeETC2RGBA8(destination, source, width, height, destWidth, destHeight);
        return true;
    default:
    {
        // RGB and RGBA variants fold onto one footprint: 50 and 56 both give index 2, a 6x6 block.
        // Unlike the other cases, the codec's own result is returned, so this one can still fail.
        const int side = kAstcFootprints[(format - 48) % 6];
        return astc::DecompressImage(side, side, source, astc::CompressedSize(side, side, width, height), width, height,
                                     destination, destWidth, destHeight);
    }
    }
}

void PrintDecompressionWarning(int format)
{
    // Stays null for a number outside the ranges below, such as 60; the line then shows the number
    // itself.
    const char* text = nullptr;
    if (format >= 10 && format <= 12)
        text = "WARNING: DXT texture format is not supported, decompressing texture\n";
    else if (format >= 30 && format <= 33)
        text = "WARNING: PVRTC texture format is not supported, decompressing texture\n";
    else if (format == 34)
        text = "WARNING: ETC texture format is not supported, decompressing texture\n";
    else if (format >= 35 && format <= 36)
        text = "WARNING: ATC texture format is not supported, decompressing texture\n";
    else if (format >= 41 && format <= 44)
        text = "WARNING: EAC texture format is not supported, decompressing texture\n";
    else if (format >= 45 && format <= 47)
        text = "WARNING: ETC2 texture format is not supported, decompressing texture\n";
    else if (format >= 48 && format <= 59)
        text = "WARNING: ASTC texture format is not supported, decompressing texture\n";
    else if (format >= 24 && format <= 25)
        text = "WARNING: BC6H/BC7 texture format is not supported, decompressing texture\n";
    else if (format >= 26 && format <= 27)
        text = "WARNING: BC4/BC5 texture format is not supported, decompressing texture\n";
    else if (format >= 28 && format <= 29)
        text = "WARNING: Crunch texture format is not supported, decompressing texture\n";
    if (text != nullptr)
        PrintConsole("%s", text);
    else
        PrintConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}
