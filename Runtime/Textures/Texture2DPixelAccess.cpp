// Texture2D's CPU pixel access: the readability check, single pixels with
// wrap addressing, bilinear samples, rectangles, whole levels as 32-bit
// colours (decoding compressed ones) and read-back from the render target.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Utilities/StaticObject.h"

namespace
{
// What GetPixel and GetPixelBilinear return when they fail, so a caller can't tell a refused read
// from a white pixel except by the log.
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

void LogObjectError(const char* text, const Object* object)
{
    WriteLogMessage(text, 0, __FILE__, __LINE__, kLogError, object->GetInstanceID());
}

// `format` is the operation's message with the highest valid index.
void LogUndefinedImage(const char* format, int highest, const Object* object)
{
    char text[160];
    std::snprintf(text, sizeof(text), format, highest);
    LogObjectError(text, object);
}

// Halves a side once per level but never below 1, so a 16 x 4 image at mip 3 is 2 x 1 and not 2 x
// 0.
int LevelSide(int side, int mip)
{
    return std::max(1, side >> mip);
}
} // namespace

// Finds a level inside the chain of one image: the image's start plus the bytes of the larger
// levels before it. A missing buffer or bad image index gives null, but mip is not checked, so
// callers must validate it first.
const uint8_t* Texture2D::LevelData(int image, int mip) const
{
    if (m_TexData == nullptr || m_TexData->GetData() == nullptr || image < 0 || image >= m_TexData->GetImageCount())
        return nullptr;
    return m_TexData->GetImage(image) +
           MipChainOffset(m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(), mip);
}

// Whether pixels can be read depends on m_TexData being there with non-zero sides; m_IsReadable
// only chooses the message. Callers rely on a true result to use m_TexData without a null test of
// their own.
bool Texture2D::CheckReadablePixels() const
{
    char text[512];
    if (m_TexData != nullptr)
    {
        if (m_TexData->GetWidth() != 0 && m_TexData->GetHeight() != 0)
            return true;
        std::snprintf(text, sizeof(text), "Texture '%s' is degenerate (dimensions %dx%d)", GetName(),
                      m_TexData->GetWidth(), m_TexData->GetHeight());
    }
    else if (m_IsReadable)
        std::snprintf(text, sizeof(text), "Texture '%s' has no data", GetName());
    else
        std::snprintf(text, sizeof(text),
                      "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can "
                      "make the texture readable in the Texture Import Settings.",
                      GetName());
    // Reported once per message, since a script may call the pixel methods in a loop.
    LogMessageOnce(text, kLogError, GetInstanceID());
    return false;
}

// Writes one pixel of level 0 in the CPU copy. The smaller levels are not rebuilt here, so they
// keep their old contents until something else updates them.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckReadablePixels())
        return;
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        LogUndefinedImage("SetPixel called on an undefined image (valid values are 0 - %d", m_TexData->GetImageCount() - 1, this);
        return;
    }
    ImageReference view = GetImageReference(image, 0);
    // A view without data has two explanations, and the format decides which one is logged: single
    // pixels can't be written into compressed blocks.
    if (!view.HasData())
    {
        LogObjectError(IsCompressedTextureFormat(GetTextureFormat())
                           ? "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float "
                             "formats"
                           : "Unable to retrieve image reference",
                       this);
        return;
    }
    // Clamp is the one wrap mode passed as true; any other mode is handled as not clamped when x
    // or y lies outside the image.
    SetImagePixel(view, x, y, m_TextureSettings.m_WrapMode == GLTextureSettings::Clamp, color);
}

ColorRGBAf Texture2D::GetPixel(int image, int x, int y) const
{
    if (!CheckReadablePixels())
        return kWhite;
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        LogUndefinedImage("GetPixel called on an undefined image (valid values are 0 - %d", m_TexData->GetImageCount() - 1, this);
        return kWhite;
    }
    return GetImagePixel(LevelData(image, 0), m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(),
                         m_TextureSettings.m_WrapMode == GLTextureSettings::Clamp, x, y);
}

// Makes the same checks as GetPixel and samples level 0 too, but takes u and v as floats and
// leaves the blending to GetImagePixelBilinear.
ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    if (!CheckReadablePixels())
        return kWhite;
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        LogUndefinedImage("GetPixelBilinear called on an undefined image (valid values are 0 - %d", m_TexData->GetImageCount() - 1, this);
        return kWhite;
    }
    return GetImagePixelBilinear(LevelData(image, 0), m_TexData->GetWidth(), m_TexData->GetHeight(),
                                 m_TexData->GetFormat(), m_TextureSettings.m_WrapMode == GLTextureSettings::Clamp, u,
                                 v);
}

// Writes a rectangle into one level of one image. An empty rectangle returns before the
// readability check, so it logs nothing even on an unreadable texture.
void Texture2D::SetPixels(int x, int y, int width, int height, const ColorRGBAf* colors, int colorCount, int mip,
                          int image)
{
    if (width == 0 || height == 0 || !CheckReadablePixels())
        return;
    // The max lets mip 0 through when the stored mip count is 0, so the base level can still be
    // reached.
    if (mip < 0 || mip >= std::max(m_TexData->GetMipCount(), 1))
    {
        LogObjectError("Invalid mip level", this);
        return;
    }
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        LogUndefinedImage("SetPixels called on an undefined image (valid values are 0 - %d", m_TexData->GetImageCount() - 1, this);
        return;
    }
    // Unsharing has to come before LevelData, so that the pointer is taken from the data this
    // texture holds afterwards and the write does not go through an earlier pointer.
    UnshareTextureData();
    SetImagePixels(const_cast<uint8_t*>(LevelData(image, mip)), LevelSide(m_TexData->GetWidth(), mip),
                   LevelSide(m_TexData->GetHeight(), mip), m_TexData->GetFormat(), x, y, width, height, colorCount,
                   colors);
}

namespace
{
// Holds the checks GetPixels and GetPixels32 share, then passes the level's address, sides and
// format to the read callback and returns its result. The operation text is used as a printf
// format, so it must hold exactly one %d, for the highest valid image index.
template <class Color, class Read>
bool ReadTextureRectangle(const Texture2D& texture, const char* operation, int mip, int image, Read read)
{
    if (!texture.CheckReadablePixels())
        return false;
    const SharedTextureData* data = texture.GetTextureData();
    if (mip < 0 || mip >= std::max(data->GetMipCount(), 1))
    {
        LogObjectError("Invalid mip level", &texture);
        return false;
    }
    if (image < 0 || image >= data->GetImageCount())
    {
        LogUndefinedImage(operation, data->GetImageCount() - 1, &texture);
        return false;
    }
    const uint8_t* level = data->GetImage(image) + MipChainOffset(data->GetWidth(), data->GetHeight(),
                                                                  data->GetFormat(), mip);
    return read(level, LevelSide(data->GetWidth(), mip), LevelSide(data->GetHeight(), mip), data->GetFormat());
}
} // namespace

// An empty rectangle counts as success and leaves out untouched, without checking the texture, mip
// or image. Otherwise the result is that of GetImagePixels.
bool Texture2D::GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* out, int image) const
{
    if (width == 0 || height == 0)
        return true;
    return ReadTextureRectangle<ColorRGBAf>(*this, "GetPixels called on an undefined image (valid values are 0 - %d", mip, image,
                                            [&](const uint8_t* level, int w, int h, int format)
                                            { return GetImagePixels(level, w, h, format, x, y, width, height, out); });
}

bool Texture2D::GetPixels32(int x, int y, int width, int height, int mip, ColorRGBA32* out, int image) const
{
    if (width == 0 || height == 0)
        return true;
    return ReadTextureRectangle<ColorRGBA32>(
        *this, "GetPixels called on an undefined image (valid values are 0 - %d", mip, image, [&](const uint8_t* level, int w, int h, int format)
        { return GetImagePixels32(level, w, h, format, x, y, width, height, out); });
}

// Replaces a whole level of the first image. A null array, a level without data or a wrong count
// is ignored without a message; an 8 x 4 level needs exactly 32 colours.
void Texture2D::SetPixels32(int mip, const ColorRGBA32* colors, int count)
{
    if (colors == nullptr)
        return;
    ImageReference view = GetImageReference(0, mip);
    if (!view.HasData() || int64_t(count) != int64_t(view.GetWidth()) * view.GetHeight())
        return;
    // The caller's array is wrapped as an image with four bytes per pixel, so BlitImage does the
    // conversion to the texture's own format. The array serves only as the source, which is why
    // the const_cast is acceptable here.
    ImageReference source(view.GetWidth(), view.GetHeight(), view.GetWidth() * 4, 4,
                          const_cast<ColorRGBA32*>(colors));
    view.BlitImage(source, 0);
}

// Fills buffer with a whole level of the first image as tightly packed 32-bit colours.
// Uncompressed data is converted by a blit; compressed data is decoded straight into the buffer,
// or through a scratch image when the sides are not whole blocks. Capacity counts pixels, not
// bytes.
bool Texture2D::GetPixels32Raw(int mip, ColorRGBA32* buffer, int capacity) const
{
    if (m_TexData == nullptr || m_TexData->GetData() == nullptr)
        return false;
    const int width = m_TexData->GetWidth(), height = m_TexData->GetHeight(), format = m_TexData->GetFormat();
    if (width == 0 || height == 0)
    {
        char text[128];
        std::snprintf(text, sizeof(text), "GetPixels32 called on a degenerate image (dimensions %dx%d)", width,
                      height);
        LogObjectError(text, this);
        return false;
    }
    if (mip < 0 || mip >= std::max(m_TexData->GetMipCount(), 1) || buffer == nullptr)
        return false;
    auto tooSmall = [&](int w, int h)
    {
        char text[160];
        std::snprintf(text, sizeof(text),
                      "GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", capacity, w,
                      h);
        LogObjectError(text, this);
        return false;
    };
    const uint8_t* level = LevelData(0, mip);
    if (!IsCompressedTextureFormat(format))
    {
        if (!IsImageCapableFormat(format))
            return false;
        const int w = LevelSide(width, mip), h = LevelSide(height, mip);
        // The product is formed in 64 bits so that large sides can't overflow int and pass the
        // test.
        if (int64_t(capacity) < int64_t(w) * h)
            return tooSmall(w, h);
        ImageReference source(w, h, GetRowSize(w, format), format, const_cast<uint8_t*>(level));
        ImageReference target(w, h, w * 4, 4, buffer);
        target.BlitImage(source, 0);
        return true;
    }
    const int b = GetDecompressionBlockSize(format);
    // A compressed level is never treated as smaller than one block. With blocks of 4, mip 3 of a
    // 16 x 16 texture comes out as 4 x 4 rather than 2 x 2, so the caller's buffer must hold 16
    // pixels.
    const int w = std::max(width >> mip, b), h = std::max(height >> mip, b);
    if (int64_t(capacity) < int64_t(w) * h)
        return tooSmall(w, h);
    if (w % b != 0 || h % b != 0)
    {
        // Rounds up to whole blocks: with b = 4, a side of 10 becomes 13 / 4 * 4 = 12. Decoding 12
        // pixels per row straight into the buffer would not fit its rows of 10, so the scratch
        // image takes them and the extra edge is clipped off.
        const int pw = (w + b - 1) / b * b, ph = (h + b - 1) / b * b;
        Image scratch(pw, ph, 4);
        if (!DecompressNativeTextureFormat(format, w, h, level, pw, ph, scratch.GetImageData()))
            return false;
        ImageReference target(w, h, w * 4, 4, buffer);
        target.BlitImage(scratch.ClipRect(0, 0, w, h), 0);
        return true;
    }
    return DecompressNativeTextureFormat(format, w, h, level, w, h, reinterpret_cast<uint8_t*>(buffer));
}

// Copies a rectangle of the active render target into level 0 of one image. Bad arguments are
// logged and refused first; a rectangle that is merely too large is trimmed to fit.
void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip,
                           bool recalculateMipMaps)
{
    if (destX < 0 || destY < 0 || destX >= GetDataWidth() || destY >= GetDataHeight())
    {
        LogObjectError("Trying to read pixels out of bounds", this);
        return;
    }
    if (width < 0 || height < 0)
    {
        LogObjectError("Negative read pixels rectangle width|height", this);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // The back buffer can be read only while a frame is being drawn; another render target passes
    // this test at any time.
    if (!device.IsInsideFrame() && device.GetActiveRenderColorSurface(0) == device.GetBackBufferColorSurface())
    {
        LogObjectError("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.",
                       this);
        return;
    }
    if (image < 0 || image >= GetImageCount())
    {
        char text[128];
        std::snprintf(text, sizeof(text), "ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                      GetImageCount() - 1);
        LogObjectError(text, this);
        return;
    }
    const int format = GetTextureFormat();
    const int renderer = device.GetRenderer();
    // Format 1 is the only one whose acceptance depends on the device's renderer.
    const bool alphaAllowed = format == 1 && (renderer == 8 || renderer == 11 || renderer == 16);
    if (format != 3 && format != 4 && format != 5 && format != 6 && format != 17 && format != 20 && !alphaAllowed)
    {
        // clang-format off
        LogObjectError("Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf", this);
        // clang-format on
        return;
    }
    ImageReference view = GetImageReference(image, 0);
    if (!view.HasData())
    {
        LogObjectError("Unable to retrieve image reference", this);
        return;
    }
    // A source start left of the target shortens the rectangle: x = -3 with width 10 becomes x = 0
    // with width 7.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Trims to the texture's edge: in a texture 64 wide, destX 60 with width 10 leaves 4 columns.
    if (destX + width > GetDataWidth())
        width = GetDataWidth() - destX;
    if (destY + height > GetDataHeight())
        height = GetDataHeight() - destY;
    // Trimming can use up the whole rectangle, as x = -10 with width 5 gives -5, and then there is
    // nothing to capture.
    if (width <= 0 || height <= 0)
        return;
    device.CaptureScreenshot(view, x, y, width, height, destX, destY);
    // Only the rectangle just written is flipped, so pixels around it keep their place.
    if (flip)
    {
        ImageReference written = view.ClipRect(destX, destY, width, height);
        written.FlipVertical();
    }
    // Runs after the flip because the smaller levels are derived from the finished level 0. It is
    // skipped for a texture that has no mips and was not set up with them.
    if (recalculateMipMaps && ((m_InitFlags & kMipmapMask) || HasMipMap()))
        RebuildMipMap();
}
