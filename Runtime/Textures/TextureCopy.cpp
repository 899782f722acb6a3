/*
 * Copies a rectangle from one texture element and mip level to another, on the CPU and on the
 * device. CopyTextureRegion first runs the element checks, then tests the rectangle against both
 * levels, so no pixels are written once a check has failed. FindElementData then looks up CPU
 * pixels on both sides, and those are blitted only if both exist and neither format is compressed.
 * The device copy follows whether or not the blit took place. Failed checks are logged and
 * reported as false.
 */
#include "Runtime/Textures/TextureCopy.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureArrays.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// printf-checked, so a message's arguments are checked against its format.
__attribute__((format(printf, 3, 4))) void LogCopy(int mode, const Texture* texture, const char* format, ...)
{
    char text[320];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    WriteLogMessage(text, 0, __FILE__, __LINE__, mode, texture != nullptr ? texture->GetInstanceID() : 0);
}

// The CPU pixels of one element of a texture: data, format, data sides.
struct ElementData
{
    // Null means there are no CPU pixels to copy. The sides below are those of mip 0; smaller
    // levels are derived from them.
    uint8_t* data = nullptr;
    int format = 0, width = 0, height = 0;
};

// The element must be in range already, since the array branch computes an address from it without
// a test. Texture kinds not handled here return empty data, which leaves the copy to the device.
ElementData FindElementData(Texture* texture, int element)
{
    ElementData e;
    if (texture->Is<Texture2D>())
    {
        Texture2D* t = static_cast<Texture2D*>(texture);
        if (t->GetTextureData() == nullptr || t->GetTextureData()->GetData() == nullptr)
            return e;
        t->UnshareTextureData();
        // Fetched only after UnshareTextureData, which may put another data object in place; the
        // blit must write to this texture's own pixels.
        const SharedTextureData* d = t->GetTextureData();
        if (element < 0 || element >= d->GetImageCount())
            return e;
        e = {d->GetImage(element), t->GetTextureFormat(), d->GetWidth(), d->GetHeight()};
    }
    else if (texture->Is<Texture2DArray>())
    {
        Texture2DArray* t = static_cast<Texture2DArray*>(texture);
        // Slices lie one slice size apart, so with 84-byte slices element 2 starts at byte 168.
        if (t->GetData() != nullptr)
            e = {t->GetData() + size_t(element) * t->GetSliceSize(), t->GetFormat(), t->GetDataWidth(),
                 t->GetDataHeight()};
    }
    else if (texture->Is<Texture3D>())
    {
        Texture3D* t = static_cast<Texture3D*>(texture);
        if (t->GetData() != nullptr)
            e = {t->GetData(), t->GetFormat(), t->GetDataWidth(), t->GetDataHeight()};
    }
    return e;
}
} // namespace

bool CheckCopyTextureNotNull(const Texture* source, const Texture* destination)
{
    if (source == nullptr)
    {
        LogCopy(kLogError, nullptr, "Graphics.CopyTexture called with null source texture");
        return false;
    }
    if (destination == nullptr)
    {
        LogCopy(kLogError, nullptr, "Graphics.CopyTexture called with null destination texture");
        return false;
    }
    return true;
}

bool CheckCopyTextureElements(const Texture* source, int sourceElement, int sourceMip, const Texture* destination,
                              int destinationElement, int destinationMip)
{
    // Must come first, since the lines below read from both textures.
    if (!CheckCopyTextureNotNull(source, destination))
        return false;
    const int sourceMips = source->CountMipmaps(), destinationMips = destination->CountMipmaps();
    if (sourceMip < 0 || sourceMip >= sourceMips)
    {
        LogCopy(kLogError, source, "Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)",
                sourceMip, sourceMips);
        return false;
    }
    if (destinationMip < 0 || destinationMip >= destinationMips)
    {
        LogCopy(kLogError, destination,
                "Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)",
                destinationMip, destinationMips);
        return false;
    }
    // For a 2D array an element is a slice, for a cubemap array a face: 2 cubemaps have elements 0
    // to 11.
    const int sourceElements = source->GetImageCount(), destinationElements = destination->GetImageCount();
    if (sourceElement < 0 || sourceElement >= sourceElements)
    {
        LogCopy(kLogError, source,
                "Graphics.CopyTexture called with invalid source element index (got %i, have %i elements/layers)",
                sourceElement, sourceElements);
        return false;
    }
    if (destinationElement < 0 || destinationElement >= destinationElements)
    {
        LogCopy(kLogError, destination,
                "Graphics.CopyTexture called with invalid destination element index (got %i, have %i "
                "elements/layers)",
                destinationElement, destinationElements);
        return false;
    }
    // The same element and mip of one device texture is refused even when the two regions would
    // not overlap. Copying between different mips or slices of one texture is allowed.
    if (sourceElement == destinationElement && sourceMip == destinationMip &&
        source->GetTextureID() == destination->GetTextureID())
    {
        LogCopy(kLogError, source,
                "Graphics.CopyTexture called with identical source and destination element (srcElement %i, srcMip "
                "%i, dstElement %i, dstMip %i).",
                sourceElement, sourceMip, destinationElement, destinationMip);
        return false;
    }
    return true;
}

bool CopyTextureRegion(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                       int height, Texture* destination, int destinationElement, int destinationMip, int destinationX,
                       int destinationY)
{
    if (!CheckCopyTextureElements(source, sourceElement, sourceMip, destination, destinationElement, destinationMip))
        return false;
    // Negative sizes must be ruled out before the sums below, where they could make a start beyond
    // the edge seem to fit. A width or height of 0 passes.
    if (sourceX < 0 || sourceY < 0 || width < 0 || height < 0 || destinationX < 0 || destinationY < 0)
    {
        LogCopy(kLogError, source,
                "Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, srcWidth %i, "
                "srcHeight %i, dstX %i, dstY %i)",
                sourceX, sourceY, width, height, destinationX, destinationY);
        return false;
    }
    // Each mip halves the sides, but not below 1: a 256 x 64 texture at mip 7 is 2 x 1, as 64 >> 7
    // gives 0.
    const int64_t sw = std::max(source->GetGPUWidth() >> sourceMip, 1), sh = std::max(source->GetGPUHeight() >> sourceMip, 1);
    // The sums are 64-bit, so a large start plus a large size cannot wrap. A region may end
    // exactly at the edge: start 32 with width 32 fits a level 64 wide, start 33 does not.
    if (int64_t(sourceY) + height > sh || int64_t(sourceX) + width > sw || sourceX > sw || sourceY > sh)
    {
        LogCopy(kLogError, source,
                "Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY %i, srcWidth "
                "%i, srcHeight %i, srcMip %i)",
                sourceX, sourceY, width, height, sourceMip);
        return false;
    }
    const int64_t dw = std::max(destination->GetGPUWidth() >> destinationMip, 1),
                  dh = std::max(destination->GetGPUHeight() >> destinationMip, 1);
    if (int64_t(destinationY) + height > dh || int64_t(destinationX) + width > dw || destinationX > dw ||
        destinationY > dh)
    {
        LogCopy(kLogError, destination,
                "Graphics.CopyTexture called with region not fitting in destination element (dstX %i, dstY %i, "
                "srcWidth %i, srcHeight %i, dstMip %i)",
                destinationX, destinationY, width, height, destinationMip);
        return false;
    }
    const ElementData from = FindElementData(source, sourceElement);
    const ElementData to = FindElementData(destination, destinationElement);
    // If either side has no CPU pixels, only the device copy is made. A compressed format logs a
    // warning and skips just the blit.
    if (from.data != nullptr && to.data != nullptr)
    {
        // clang-format off
        if (IsCompressedTextureFormat(from.format))
            LogCopy(kLogWarning, source, "Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (source texture format %i)", from.format);
        else if (IsCompressedTextureFormat(to.format))
            LogCopy(kLogWarning, destination, "Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (destination texture format %i)", to.format);
        // clang-format on
        else
        {
            auto level = [](const ElementData& e, int mip)
            {
                const int w = std::max(e.width >> mip, 1), h = std::max(e.height >> mip, 1);
                // Describes one level in place, without copying: for 8 x 8 texels of 4 bytes, mip
                // 2 is 2 x 2 with 8-byte rows and begins after 256 + 64 = 320 bytes.
                return ImageReference(w, h, w * GetBytesFromTextureFormat(e.format), e.format,
                                      e.data + MipChainOffset(e.width, e.height, e.format, mip));
            };
            const ImageReference sourceLevel = level(from, sourceMip);
            ImageReference destinationLevel = level(to, destinationMip);
            // ClipRect gives a view onto the same memory, so blitting into target changes the
            // texture's own pixels.
            ImageReference target = destinationLevel.ClipRect(destinationX, destinationY, width, height);
            target.BlitImage(sourceLevel.ClipRect(sourceX, sourceY, width, height), 0);
        }
    }
    // With no device the function still returns true, so true means that the arguments passed the
    // checks.
    if (GfxDevice* device = GetGfxDeviceUnchecked())
        device->CopyTextureRegion(source->GetTextureID(), sourceElement, sourceMip, sourceX, sourceY, width, height,
                                  destination->GetTextureID(), destinationElement, destinationMip, destinationX,
                                  destinationY);
    return true;
}
