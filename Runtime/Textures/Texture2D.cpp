/*
 * Keeps a texture's images and mip chains in CPU memory, sends them to the graphics device, and
 * reads and writes them as serialized data. InitTexture or a reading Transfer sets the sizes and
 * builds a SharedTextureData record. AfterLoad, Apply or UploadToGfxDevice then leads to
 * UploadTexture, which passes either that record or scaled and padded copies to
 * UploadTexture2DLevels. The record is reference-counted and can be shared with the device, so
 * pixel edits unshare it first. A texture that is not readable loses its CPU record after the
 * upload, and a streamed one instead waits in AfterLoad for its asynchronous upload.
 */
#include "Runtime/Textures/Texture2D.h"

// Sections: SharedTextureData; construction and lifetime; sizing and
// creation; upload; unload and reload; CPU access; serialization.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

namespace
{
// Clearing the lowest set bit leaves zero for a power of two: 8 & 7 is 0, while 6 & 5 is 4. Zero
// also passes, so an empty side counts as a power of two.
bool IsPow2(int v)
{
    return (v & (v - 1)) == 0;
}

// Doubles from 1 until v is reached: 100 gives 128, 128 stays 128, and 0 gives 1. The cap at 1 <<
// 30 keeps the shift from overflowing an int.
int NextPow2(int v)
{
    int n = 1;
    while (n < v && n < (1 << 30))
        n <<= 1;
    return n;
}

// Falls back to the general device when there is no real one, and may still return null. The
// unscaled texture id is both created and freed through this function.
GfxDevice* RealDevice()
{
    GfxDevice* real = GetRealGfxDeviceUnchecked();
    return real != nullptr ? real : GetGfxDeviceUnchecked();
}

// A null object is logged with instance id 0.
void LogError(const char* message, const Object* object)
{
    WriteLogMessage(message, 0, __FILE__, __LINE__, kLogError, object != nullptr ? object->GetInstanceID() : 0);
}

// Counts the shifts until v is empty: 8 gives 3, 100 gives 6, 1 gives 0. Zero and negative values
// give -1.
int FloorLog2(int v)
{
    int n = -1;
    while (v > 0)
    {
        v >>= 1;
        n++;
    }
    return n;
}
} // namespace

// ---- SharedTextureData ----

SharedTextureData::SharedTextureData(MemLabelIdentifier label, int width, int height, int format, int imageSize,
                                     int imageCount, int mipCount, bool allocate, bool zeroFill)
    : m_Label(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize),
      m_ImageCount(imageCount), m_MipCount(mipCount)
{
    // A record without storage still carries its sizes and format; GetData and GetImage then
    // return null, which callers must check.
    if (!allocate)
        return;
    // Bytes-per-pixel of slack after the last image.
    m_AllocatedSize =
        size_t(std::max(imageSize, 0)) * size_t(std::max(imageCount, 0)) + size_t(GetBytesFromTextureFormat(format));
    // Requests at least one byte, so the allocator is not asked for an empty block even when there
    // are no images and the slack is zero.
    m_Pixels = static_cast<uint8_t*>(ZZ_MALLOC_ALIGNED(label, std::max<size_t>(m_AllocatedSize, 1), 16));
    if (m_Pixels != nullptr && zeroFill)
        std::memset(m_Pixels, 0, m_AllocatedSize);
    // After a failed allocation the size must read 0, because GetImageReference compares views
    // against it.
    if (m_Pixels == nullptr)
        m_AllocatedSize = 0;
}

SharedTextureData::~SharedTextureData()
{
    if (m_Pixels != nullptr)
        ZZ_FREE(m_Label, m_Pixels);
}

// Takes the pointer by reference because the caller's own pointer is redirected to the copy. Pixel
// addresses taken before the call may belong to the old record.
void SharedTextureData::Unshare(SharedTextureData*& data)
{
    // With a single reference nobody else can be reading the pixels, so they may be written in
    // place.
    if (data == nullptr || data->GetRefCount() == 1)
        return;
    // Zero filling is turned off because the copy below overwrites the whole block, slack
    // included. A record without pixels yields a copy without pixels.
    SharedTextureData* copy = NewWithLabel<SharedTextureData>(kMemTexture, data->m_Label, data->m_Width, data->m_Height,
                                                              data->m_Format, data->m_ImageSize, data->m_ImageCount,
                                                              data->m_MipCount, data->m_Pixels != nullptr, false);
    if (data->m_Pixels != nullptr && copy->m_Pixels != nullptr)
        std::memcpy(copy->m_Pixels, data->m_Pixels, std::min(copy->m_AllocatedSize, data->m_AllocatedSize));
    // Drops just this holder's reference, and only after the copy was made; the other holders keep
    // the old pixels.
    data->Release(kMemTexture);
    data = copy;
}

// ---- construction and lifetime ----

Texture2D::Texture2D(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
    // The second id is reserved up front, whether or not a second texture is needed later.
    // m_HasUnscaledTexture tells whether it is in use.
    if (GfxDevice* device = RealDevice())
        m_UnscaledTexID = device->CreateTextureID();
}

Texture2D::~Texture2D()
{
    ReleaseTextureData();
}

MemLabelIdentifier Texture2D::DataLabel() const
{
    return GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

// Gives up this texture's reference. The pixels live on while the device still holds one.
void Texture2D::ReleaseTextureData()
{
    if (m_TexData != nullptr)
        m_TexData->Release(kMemTexture);
    m_TexData = nullptr;
}

// Frees the textures behind both ids but keeps the ids themselves, so a later upload can use them
// again. The flags are cleared even without a device.
void Texture2D::DestroyDeviceTextures()
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if ((m_InitFlags & kNativeTextureMask) && m_TexID != 0 && device != nullptr)
        device->UnregisterNativeTexture(m_TexID);
    if (m_IsUploaded)
    {
        if (device != nullptr)
            device->DeleteTexture(m_TexID);
        m_IsUploaded = false;
    }
    if (m_HasUnscaledTexture)
    {
        if (device != nullptr)
            device->DeleteTexture(GetUnscaledTextureID());
        // Must be cleared after the delete: GetUnscaledTextureID returns the main id once this
        // flag is false.
        m_HasUnscaledTexture = false;
    }
}

void Texture2D::CleanupOnDestroy()
{
    // A pending upload would write into ids freed below: it finishes first.
    if (m_AsyncRequest != nullptr && !AsyncUploadManager::IsRequestFinished(m_AsyncRequest, m_AsyncGeneration))
        if (GfxDevice* device = GetGfxDeviceUnchecked())
            device->SyncAsyncResourceUpload(uint32_t(m_AsyncGeneration), m_AsyncRequest, 2,
                                            GetAsyncUploadBufferSize());
    m_AsyncRequest = nullptr;
    // Has to run before the unscaled id is freed and zeroed below, since it deletes the texture
    // through that id.
    DestroyDeviceTextures();
    GfxDevice* real = RealDevice();
    UnregisterTextureID(m_UnscaledTexID);
    if (real != nullptr)
        real->FreeTextureID(m_UnscaledTexID);
    m_UnscaledTexID = 0;
    Texture::CleanupOnDestroy();
}

void Texture2D::Reset()
{
    Texture::Reset();
    m_LightmapFormat = 0;
    m_TextureSettings.Reset();
}

int Texture2D::GetTextureFormat() const
{
    if (m_TexData != nullptr)
        return m_TexData->GetFormat();
    return m_StoredFormat == -1 ? int(kTexFormatARGB32) : m_StoredFormat;
}

// Without CPU data the texture reports one image.
int Texture2D::GetImageCount() const
{
    return m_TexData != nullptr ? m_TexData->GetImageCount() : 1;
}

// ---- sizing and creation ----

int Texture2D::GetGPUSize(int side, bool mipmapped, int format)
{
    // Rounds up to a whole number of blocks: with an alignment of 4, a side of 10 becomes (10 + 3)
    // / 4 * 4 = 12.
    const int a = GetTextureSizeAlignment(format);
    int s = (side + a - 1) / a * a;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Some devices take compressed textures only with power-of-two sides, so the aligned 12
    // becomes 16 here even if the check below would accept it.
    if (IsCompressedTextureFormat(format) && caps.npot <= 1 && caps.compressedTexturesNeedPOT)
        s = NextPow2(s);
    if (IsNPOTSupportedByDevice(mipmapped))
        return s;
    return NextPow2(s);
}

// Sets sizes, flags and fresh CPU storage without uploading. Each failing check returns before a
// member changes, so a rejected call leaves the texture with its previous data. With a native
// texture no CPU record is made.
bool Texture2D::InitTexture(int width, int height, int format, uint32_t options, int imageCount, int mipCount,
                            intptr_t nativeTexture)
{
    if (width > 16384 || height > 16384)
    {
        LogError("Texture has out of range width / height", this);
        return false;
    }
    // Negative sides would size every buffer below from garbage.
    if (width < 0 || height < 0 || imageCount < 0)
    {
        LogError("Texture has out of range width / height", this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogError("TextureFormat is invalid!", this);
        return false;
    }
    // Formats in this range depend on the device, so the capability table is asked; the other
    // valid formats skip the check.
    if (format >= 15 && format <= 21 && !GetGraphicsCaps().textureFormatSupport[format])
    {
        char message[96];
        std::snprintf(message, sizeof(message), "TextureFormat %d is not supported on this platform", format);
        LogError(message, this);
        return false;
    }
    const bool mipmapped = (options & kMipmapMask) != 0;
    int64_t imageSize;
    // An explicit level count does not shrink the storage: a mipmapped 256x256 image asked for 3
    // levels still reserves its full chain.
    if (mipCount != -1)
        imageSize = mipmapped ? MipChainOffset64(width, height, format, MipLevelCount(width, height, 1))
                              : ImageByteSize64(width, height, format);
    else if (mipmapped)
    {
        // The count comes from the device sides but the bytes from the data sides. A 5x5 image
        // raised to 8x8 gets 4 levels while its own chain (5, 2, 1) has 3; the additional level
        // falls into the slack after the last image.
        mipCount = MipLevelCount(GetGPUSize(width, true, format), GetGPUSize(height, true, format), 1);
        imageSize = MipChainOffset64(width, height, format, MipLevelCount(width, height, 1));
    }
    else
    {
        imageSize = ImageByteSize64(width, height, format);
        mipCount = 1;
    }
    const int64_t total = int64_t(imageCount) * imageSize;
    // Sizes are kept as 32-bit ints, so the total plus slack must fit. Two 16384x16384 images at
    // four bytes a pixel need 2147483648 bytes, one more than the limit. This failure is not
    // logged.
    if (imageSize > INT32_MAX || total > INT32_MAX || total + GetBytesFromTextureFormat(format) > INT32_MAX)
        return false;

    GfxDevice* device = GetGfxDeviceUnchecked();
    if (nativeTexture != 0)
    {
        if (device != nullptr)
            device->RegisterNativeTexture(m_TexID, nativeTexture, 2);
        options |= kNativeTextureMask;
    }
    ReleaseTextureData();
    // With kDontDestroyTexture the device keeps its current textures until a later upload replaces
    // them.
    if (!(options & kDontDestroyTexture))
        DestroyDeviceTextures();

    m_InitFlags = options;
    m_TextureDimension = 2;
    m_DataWidth = width;
    m_DataHeight = height;
    m_StoredFormat = format;
    // Where these sides differ from the data sides, UploadTexture also fills the unscaled texture,
    // except for lightmap format 6.
    m_GPUWidth = GetGPUSize(width, mipmapped, format);
    m_GPUHeight = GetGPUSize(height, mipmapped, format);
    // A count below 1 or above what the device sides allow falls back to a single level.
    m_MipCount = (mipCount >= 1 && mipCount <= MipLevelCount(m_GPUWidth, m_GPUHeight, 1)) ? mipCount : 1;
    if (!(options & kNativeTextureMask))
        m_TexData = NewWithLabel<SharedTextureData>(kMemTexture, DataLabel(), width, height, format, int(imageSize),
                                                    imageCount, m_MipCount, true, !(options & kNoInitializeMask));
    // An empty side gives 1 here, which avoids a division by zero.
    m_TexelSizeX = m_GPUWidth > 0 ? 1.0f / float(m_GPUWidth) : 1.0f;
    m_TexelSizeY = m_GPUHeight > 0 ? 1.0f / float(m_GPUHeight) : 1.0f;
    m_IsPowerOfTwo = IsPow2(width) && IsPow2(height);
    return true;
}

// Discards the old pixels: the new storage holds one zero-filled image. Nothing reaches the device
// until Apply is called.
bool Texture2D::Resize(int width, int height, int format, bool hasMipMaps)
{
    if (!m_IsReadable)
    {
        LogError("Texture is not readable.", this);
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        LogError("Can't resize to a compressed texture format", this);
        return false;
    }
    return InitTexture(width, height, format, hasMipMaps ? uint32_t(kMipmapMask) : 0u, 1, -1, 0);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // The flag must change before the upload, because UploadTexture reads it to choose the upload
    // flags and to drop the CPU copy. Marking the texture unreloadable keeps an unforced unload
    // from deleting a device copy that has no CPU data behind it.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    // Mip levels of compressed formats cannot be rebuilt here, so their stored levels are uploaded
    // as they are.
    if (IsCompressedTextureFormat(GetTextureFormat()) || !updateMipmaps)
        UpdateImageData();
    else
        UpdateImageDataWithMipMaps();
}

void Texture2D::UpdateImageData()
{
    UploadTexture();
}

void Texture2D::UpdateImageDataWithMipMaps()
{
    RebuildMipMap();
    UploadTexture();
}

// Recomputes the smaller levels of each image from its largest one, in CPU memory only.
void Texture2D::RebuildMipMap()
{
    if (!(m_InitFlags & kMipmapMask) && !HasMipMap())
        return;
    if (m_TexData == nullptr || m_TexData->GetData() == nullptr)
        return;
    const int format = GetTextureFormat();
    if (IsCompressedTextureFormat(format))
    {
        LogError("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    // The device may still be reading the shared record from an earlier upload, so the levels are
    // built in a private one.
    UnshareTextureData();
    for (int i = 0; i < m_TexData->GetImageCount(); ++i)
        BuildMipChain(m_TexData->GetImage(i), m_DataWidth, m_DataHeight, 1, format, m_TexData->GetMipCount());
}

// ---- upload ----

void UploadTexture2DLevels(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int mipCount,
                           int format, uint32_t uploadFlags, int lightmapFormat, int colorSpace, int skipLevels,
                           GfxDevice& device)
{
    // At least one level must remain to upload, hence the limit of mipCount - 1.
    int n = std::min(skipLevels, mipCount - 1);
    // Backs off while the first kept level would have a side under 8. For 64x16 with 3 levels to
    // skip, 8x2 and 16x4 are refused and 32x8 is accepted, so one level is skipped.
    while (n > 0 && (std::max(1, width >> n) < 8 || std::max(1, height >> n) < 8))
        n--;
    // Level sizes are counted in 64 bits against what the data holds: a
    // level is skipped only when the next one still starts inside the data.
    int64_t remaining = std::max(dataSize, 0);
    // Moves the data pointer, the byte count, the sides and the level count on together; they must
    // agree when the device reads them.
    auto skip = [&]()
    {
        const int64_t bytes = ImageByteSize64(width, height, format);
        // Refuses when this level would use up the data, which would leave the next one starting
        // at or past its end.
        if (bytes <= 0 || bytes >= remaining)
            return false;
        data += bytes;
        remaining -= bytes;
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        mipCount--;
        return true;
    };
    for (int i = 0; i < n && skip(); ++i)
    {
    }
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    // Drops further levels while a side exceeds the device maximum. The 8-pixel limit does not
    // apply here.
    while ((width > maxSize || height > maxSize) && mipCount > 1 && skip())
    {
    }
    dataSize = int(remaining);
    // No level fits and none is left to skip, so a single white pixel is uploaded to give the id
    // valid contents.
    if (width > maxSize || height > maxSize)
    {
        static const uint8_t kPixel[4] = {255, 255, 255, 255};
        device.UploadTexture2D(texture, 2, kPixel, 4, 1, 1, kTexFormatARGB32, 1, uploadFlags, lightmapFormat,
                               colorSpace);
        return;
    }
    device.UploadTexture2D(texture, 2, data, dataSize, width, height, format, mipCount, uploadFlags, lightmapFormat,
                           colorSpace);
}

namespace
{
// Level `level` of an image in a chain.
ImageReference LevelView(const SharedTextureData& data, int image, int level, int format)
{
    // A side of 0 has no pixels (its image size is 0), whatever the level.
    if (data.GetWidth() <= 0 || data.GetHeight() <= 0)
        return ImageReference();
    // A side never falls below 1: level 3 of a 16x4 image is 2x1.
    const int w = std::max(1, data.GetWidth() >> level), h = std::max(1, data.GetHeight() >> level);
    // The offset is the size of the levels before this one. In an 8x8 image at four bytes a pixel,
    // level 2 starts at 256 + 64 = 320 bytes.
    uint8_t* p = data.GetImage(image) + MipChainOffset(data.GetWidth(), data.GetHeight(), format, level);
    return ImageReference(w, h, GetRowSize(w, format), format, p);
}

// The source level whose size best matches a target level.
int BestSourceLevel(const SharedTextureData& source, int targetWidth, int targetHeight)
{
    // The difference in powers of two is the number of halvings needed: from 256 down to 64 is 8 -
    // 6 = 2, so level 2 is used.
    const int dw = FloorLog2(source.GetWidth()) - FloorLog2(targetWidth);
    const int dh = FloorLog2(source.GetHeight()) - FloorLog2(targetHeight);
    // Only levels the data holds: a count from a file may name more.
    const int levels = std::min(source.GetMipCount(), MipLevelCount(source.GetWidth(), source.GetHeight(), 1));
    // The side needing more halvings decides. A target larger than the source gives a negative
    // number, which becomes level 0.
    return std::clamp(std::max(dw, dh), 0, std::max(levels - 1, 0));
}

// Builds the levels of both copies in one pass. The padded copy takes the source pixels without
// stretching and then fills the border; the scaled copy stretches them over the whole level. Both
// targets must have the same sides and level count, because the loops follow the padded one. The
// scaled record may be null.
void FillScaledAndPadded(const SharedTextureData& source, SharedTextureData* scaled, SharedTextureData* padded)
{
    const int format = source.GetFormat();
    const bool compressed = IsCompressedTextureFormat(format);
    const int gw = padded->GetWidth(), gh = padded->GetHeight();
    for (int image = 0; image < source.GetImageCount(); ++image)
    {
        for (int level = 0; level < padded->GetMipCount(); ++level)
        {
            const int tw = std::max(1, gw >> level), th = std::max(1, gh >> level);
            const int sl = BestSourceLevel(source, tw, th);
            const int sw = std::max(1, source.GetWidth() >> sl), sh = std::max(1, source.GetHeight() >> sl);
            const uint8_t* src =
                source.GetImage(image) + MipChainOffset(source.GetWidth(), source.GetHeight(), format, sl);
            uint8_t* pad = padded->GetImage(image) + MipChainOffset(gw, gh, format, level);
            // Compressed data is moved in whole blocks, since single pixels cannot be addressed.
            if (compressed)
                CopyBlockRows(format, src, size_t(ImageByteSize(sw, sh, format)), sw, sh, pad,
                              size_t(ImageByteSize(tw, th, format)), tw, th, true);
            else
            {
                ImageReference srcView(sw, sh, GetRowSize(sw, format), format, const_cast<uint8_t*>(src));
                ImageReference padView(tw, th, GetRowSize(tw, format), format, pad);
                padView.BlitImage(srcView, 0);
                // Tells the padding how much of the level holds real pixels. A 100x60 source in a
                // 128x64 level passes 100 and 60; the smaller side is taken because a source level
                // can also be larger, such as 5x5 going into 4x4.
                PadImageEdges(padView, std::min(sw, tw), std::min(sh, th));
            }
            if (scaled != nullptr && !compressed)
            {
                ImageReference srcView(sw, sh, GetRowSize(sw, format), format, const_cast<uint8_t*>(src));
                ImageReference scaledView = LevelView(*scaled, image, level, scaled->GetFormat());
                scaledView.BlitImage(srcView, 2);
            }
            // Compressed levels would be decompressed first; without a
            // software decoder for them the scaled copy stays zero.
        }
    }
}
} // namespace

// Uploads the CPU data under the main id and, where the device sides differ, a second version
// under the unscaled id. Both local records hold their own reference, and each is given up exactly
// once before the end.
void Texture2D::UploadTexture()
{
    if (m_TexData == nullptr)
    {
        LogError("No texture data available to upload", this);
        return;
    }
    // An empty texture or a record without pixels is no error and ends quietly. The check also
    // guards the divisions by the sides below.
    if (m_DataWidth == 0 || m_DataHeight == 0 || m_TexData->GetData() == nullptr)
        return;
    GfxDevice* devicePointer = GetGfxDeviceUnchecked();
    if (devicePointer == nullptr)
        return;
    GfxDevice& device = *devicePointer;
    if (m_TextureDimension == 1)
        m_TextureDimension = 2;
    const int format = m_TexData->GetFormat();
    SharedTextureData* main = nullptr;
    SharedTextureData* second = nullptr;
    if (IsDirectUpload())
    {
        // The same record plays both roles, so it needs two more references: one goes with each
        // role, and the texture keeps its own.
        main = m_TexData;
        second = m_TexData;
        m_TexData->AddRef();
        m_TexData->AddRef();
        m_TexelSizeX = 1.0f / float(m_DataWidth);
        m_TexelSizeY = 1.0f / float(m_DataHeight);
    }
    else
    {
        const bool mips = HasMipMap();
        const int gw = GetGPUSize(m_DataWidth, mips, format), gh = GetGPUSize(m_DataHeight, mips, format);
        const int levels = mips ? MipLevelCount(gw, gh, 1) : 1;
        const int images = m_TexData->GetImageCount();
        const int paddedSize = MipChainOffset(gw, gh, format, levels);
        SharedTextureData* padded = NewWithLabel<SharedTextureData>(kMemTexture, kMemTexture, gw, gh, format,
                                                                    paddedSize, images, levels, true, true);
        SharedTextureData* scaled = nullptr;
        // Lightmap format 6 gets no scaled copy; its padded copy becomes the main texture instead.
        if (m_LightmapFormat != 6)
        {
            // A stretched copy cannot be written in a compressed format, so it uses RGBA32.
            const int scaledFormat = IsCompressedTextureFormat(format) ? int(kTexFormatRGBA32) : format;
            scaled = NewWithLabel<SharedTextureData>(kMemTexture, kMemTexture, gw, gh, scaledFormat,
                                                     MipChainOffset(gw, gh, scaledFormat, levels), images, levels, true,
                                                     true);
        }
        FillScaledAndPadded(*m_TexData, scaled, padded);
        // The original data takes the second role here and needs a reference of its own, because
        // that role is released at the end like a new copy would be.
        if (m_LightmapFormat == 6)
        {
            main = padded;
            second = m_TexData;
            m_TexData->AddRef();
        }
        else
        {
            main = scaled;
            second = padded;
        }
    }
    // For this format the device sides are whatever was really uploaded, so the texel size has to
    // follow them.
    if (m_LightmapFormat == 6)
    {
        m_GPUWidth = main->GetWidth();
        m_GPUHeight = main->GetHeight();
        m_TexelSizeX = 1.0f / float(m_GPUWidth);
        m_TexelSizeY = 1.0f / float(m_GPUHeight);
    }
    const int colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    // Without mipmaps one level is uploaded even if the record counts more; the minimum below also
    // keeps the count within what the record names.
    const int mainMips = HasMipMap() ? MipLevelCount(main->GetWidth(), main->GetHeight(), 1) : 1;
    UploadTexture2DLevels(m_TexID, main->GetData(), int(main->GetDataSize()), main->GetWidth(), main->GetHeight(),
                          std::min(mainMips, main->GetMipCount()), main->GetFormat(), m_IsReadable ? 0x11 : 0x01,
                          m_LightmapFormat, colorSpace, GetMasterTextureLimit(), device);
    RegisterTextureID(m_TexID, this);
    // Fallbacks are applied to a local copy, so the stored settings stay unchanged and are
    // serialized as they were set.
    GLTextureSettings settings = m_TextureSettings;
    ApplyTextureSettingsFallbacks(settings, main->GetFormat());
    const int sRGB = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    ApplyTextureSettings(settings, m_TexID, GetDimension(), main->GetMipCount() > 1, sRGB, GetSamplerCompareMode(),
                         !IsPow2(main->GetWidth()) || !IsPow2(main->GetHeight()));
    m_IsUploaded = true;
    // This reference passes to the device, so main must not be used after this line. In the direct
    // case second still holds the same record through its own reference.
    device.ReleaseSharedTextureData(main);

    if ((m_GPUWidth != m_DataWidth || m_GPUHeight != m_DataHeight) && m_LightmapFormat != 6)
    {
        m_HasUnscaledTexture = true;
        UploadTexture2DLevels(m_UnscaledTexID, second->GetData(), int(second->GetDataSize()), second->GetWidth(),
                              second->GetHeight(), second->GetMipCount(), second->GetFormat(), 0x01, m_LightmapFormat,
                              colorSpace, GetMasterTextureLimit(), device);
        RegisterTextureID(m_UnscaledTexID, this);
        ApplyTextureSettings(settings, m_UnscaledTexID, GetDimension(), second->GetMipCount() > 1, sRGB,
                             GetSamplerCompareMode(), !IsPow2(second->GetWidth()) || !IsPow2(second->GetHeight()));
        device.ReleaseSharedTextureData(second);
    }
    else
        second->Release(kMemTexture);
    device.SetTextureName(m_TexID, GetName());
    // Comes last because the record was needed until now. A further UploadTexture without new data
    // logs an error.
    if (!m_IsReadable)
        ReleaseTextureData();
}

// True when the data can go to the device unchanged. A 10x10 image in a format with alignment 4
// fails because 10 % 4 is 2; a 100x100 image passes that test but still needs support for sides
// that are not powers of two.
bool Texture2D::IsDirectUpload() const
{
    const int alignment = GetTextureSizeAlignment(GetTextureFormat());
    return m_DataWidth % alignment == 0 && m_DataHeight % alignment == 0 && (m_IsPowerOfTwo || IsNPOTSupported());
}

// ---- unload and reload ----

void Texture2D::UnloadFromGfxDevice(bool force)
{
    // Such a texture could not be brought back by UploadToGfxDevice, so only a forced unload
    // removes it.
    if (m_IsUnreloadable && !force)
        return;
    DestroyDeviceTextures();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    // Reading from the file comes first; the CPU data is uploaded when that does not succeed.
    if (!ReloadFromFile(m_TexData != nullptr, m_IsReadable))
        UploadTexture();
}

bool Texture2D::IsReloadable() const
{
    if (m_IsUnreloadable)
        return false;
    if (m_TexData != nullptr || m_IsReadable)
        return true;
    return IsBackedByFile();
}

// The capability has three steps: 0 allows no such sizes, 1 allows them without mipmaps, and 2
// allows them with mipmaps too. Step 1 can also exclude compressed formats.
bool Texture2D::IsNPOTSupported() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npot == 0)
        return false;
    if (caps.npot == 1 && caps.compressedTexturesNeedPOT && IsCompressedTextureFormat(GetTextureFormat()))
        return false;
    return HasMipMap() ? caps.npot == 2 : caps.npot > 0;
}

void Texture2D::ApplySettings()
{
    GLTextureSettings settings = m_TextureSettings;
    ApplyTextureSettingsFallbacks(settings, GetTextureFormat());
    const int sRGB = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    ApplyTextureSettings(settings, m_TexID, GetDimension(), HasMipMap(), sRGB, GetSamplerCompareMode(),
                         !m_IsPowerOfTwo);
    // The second texture must sample like the main one, so it gets the same settings.
    if (m_HasUnscaledTexture)
        ApplyTextureSettings(settings, m_UnscaledTexID, GetDimension(), HasMipMap(), sRGB, GetSamplerCompareMode(),
                             !m_IsPowerOfTwo);
}

// While an unscaled texture exists, the texel size follows the original image: 100 pixels wide
// gives 0.01 even if the main texture is 128 wide.
Vector2f Texture2D::GetTexelSize() const
{
    if (m_HasUnscaledTexture && m_DataWidth > 0 && m_DataHeight > 0)
        return Vector2f(1.0f / float(m_DataWidth), 1.0f / float(m_DataHeight));
    return Vector2f(m_TexelSizeX, m_TexelSizeY);
}

void Texture2D::AfterLoad(int mode)
{
    if (mode & 0x20)
        return;
    if (!m_StreamData.path.empty())
    {
        // The streamed path does not go through UploadTexture, so the ids are registered here.
        RegisterTextureID(m_TexID, this);
        if (m_LightmapFormat != 6 && (m_GPUWidth != m_DataWidth || m_GPUHeight != m_DataHeight))
            RegisterTextureID(m_UnscaledTexID, this);
        // Loading queues the request; a texture that reaches here without
        // one queues it now.
        if (m_AsyncRequest == nullptr)
            LoadExternalData();
        if (m_AsyncRequest != nullptr)
        {
            // Waits for the pending upload, so the texture has its pixels before loading goes on.
            if (!AsyncUploadManager::IsRequestFinished(m_AsyncRequest, m_AsyncGeneration))
                if (GfxDevice* device = GetGfxDeviceUnchecked())
                    device->SyncAsyncResourceUpload(uint32_t(m_AsyncGeneration), m_AsyncRequest, 2,
                                                    GetAsyncUploadBufferSize());
            m_AsyncRequest = nullptr;
            m_AsyncGeneration = 0;
        }
        else
            LogError("No texture data available. Please mark the texture readable or don't instantiate it.", this);
        // The streamed pixels went to the device, so the CPU record is not needed any more.
        ReleaseTextureData();
        return;
    }
    if (m_TexData != nullptr)
        UploadTexture();
}

// ---- CPU access ----

ImageReference Texture2D::GetImageReference(int imageIndex, int mip)
{
    // Unlike ExtractImage, failures here are not logged; the caller must test the view for data.
    if (m_TexData == nullptr || m_TexData->GetData() == nullptr)
        return ImageReference();
    const int format = m_TexData->GetFormat();
    if (IsCompressedTextureFormat(format) || imageIndex < 0 || imageIndex >= m_TexData->GetImageCount() || mip < 0 ||
        mip >= std::max(m_TexData->GetMipCount(), 1))
        return ImageReference();
    // The view can be written through, so the record must be private before its address is taken.
    // A later unshare may replace the record and leave the view pointing at the old one.
    UnshareTextureData();
    ImageReference view = LevelView(*m_TexData, imageIndex, mip, format);
    // Never a view past the storage, whatever level count a file gave.
    if (view.HasData())
    {
        // The end of the view is its start offset plus all its rows; the slack after the last
        // image counts as storage.
        const size_t end =
            size_t(view.GetImageData() - m_TexData->GetData()) + size_t(view.GetRowBytes()) * size_t(view.GetHeight());
        if (end > m_TexData->GetAllocatedSize())
            return ImageReference();
    }
    return view;
}

// Copies level 0 into the caller's image. The pixels are only read, so the record stays shared.
bool Texture2D::ExtractImage(ImageReference* image, int imageIndex) const
{
    if (m_TexData == nullptr || m_TexData->GetData() == nullptr)
    {
        LogError("Texture is not accessible.", this);
        return false;
    }
    if (image == nullptr || imageIndex < 0 || imageIndex >= m_TexData->GetImageCount())
        return false;
    const int format = m_TexData->GetFormat();
    if (IsCompressedTextureFormat(format))
        return false; // needs the software decoders
    ImageReference level0 = LevelView(*m_TexData, imageIndex, 0, format);
    image->BlitImage(level0, 2);
    return true;
}

// ---- serialization ----

template <class TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    // One function reads, writes and describes the data, so the order and names of the calls below
    // are the format. Changing them breaks files already stored unless the version is handled.
    transfer.SetVersion(2);
    Texture::Transfer(transfer);
    if (transfer.IsReading())
        UnshareTextureData();
    // Values are read into locals first, so the size members do not change until the checks below
    // have passed.
    int32_t width = 0, height = 0, imageSize = 0, format = 0, mipCount = 1, imageCount = 0;
    if (!transfer.IsReading())
    {
        width = m_DataWidth;
        height = m_DataHeight;
        format = GetTextureFormat();
        mipCount = m_TexData != nullptr ? m_TexData->GetMipCount() : m_MipCount;
        imageSize = m_TexData != nullptr ? m_TexData->GetImageSize() : 0;
        imageCount = m_TexData != nullptr ? m_TexData->GetImageCount() : 0;
    }
    transfer.Transfer(width, "m_Width", 0x10);
    transfer.Transfer(height, "m_Height", 0x10);
    transfer.Transfer(imageSize, "m_CompleteImageSize", 0x10);
    transfer.Transfer(format, "m_TextureFormat", 0x1);
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
    {
        // Version 1 stored whether there are mipmaps, not how many.
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap");
        // The sides are checked before they are used, since they come straight from the file.
        // Anything out of range counts as one level here and is rejected later.
        mipCount = mipMap && width > 0 && height > 0 && width <= 16384 && height <= 16384
                       ? MipLevelCount(GetGPUSize(width, true, format), GetGPUSize(height, true, format), 1)
                       : 1;
    }
    else
        transfer.Transfer(mipCount, "m_MipCount", 0x10);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    // The bool before this takes less than a full word; readers and writers must both pad here to
    // stay in step.
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", 0x10);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", 0x1);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!transfer.IsReading() && m_TexData != nullptr && m_TexData->GetData() != nullptr)
    {
        // Just the images are written, without the slack, so a reader can expect exactly imageSize
        // * imageCount bytes.
        bytes.resize_uninitialized(m_TexData->GetDataSize());
        std::memcpy(bytes.data(), m_TexData->GetData(), bytes.size());
    }
    transfer.TransferTypeless(bytes, "image data", 0x1);

    if (transfer.IsReading())
    {
        // Sizes from a file are checked before they size anything: the data
        // must be empty or exactly the stored images, and an image must hold
        // its whole chain.
        // A count sized from the GPU side may name one level more than the
        // data has (it lies in the slack); the data's own levels must fit.
        const int dataLevels = std::max(MipLevelCount(width, height, 1), 1);
        // A 5x5 image stored with 4 levels is measured with the 3 it really has. A count outside 0
        // to 32 skips the calculation and is rejected below.
        const int64_t chain = mipCount >= 0 && mipCount <= 32
                                  ? MipChainOffset64(width, height, format, std::clamp(mipCount, 1, dataLevels))
                                  : 0;
        const int64_t total = int64_t(imageSize) * int64_t(imageCount);
        const bool sane =
            width >= 0 && height >= 0 && width <= 16384 && height <= 16384 && imageSize >= 0 && imageCount >= 0 &&
            mipCount >= 0 && mipCount <= 32 && total <= INT32_MAX && (format == 0 || IsValidTextureFormat(format)) &&
            (bytes.size() == 0 || int64_t(bytes.size()) == total) && (imageCount == 0 || imageSize >= chain);
        // The old data goes in either case, so a rejected file leaves an empty texture, not the
        // earlier picture.
        ReleaseTextureData();
        DestroyDeviceTextures();
        if (!sane)
        {
            LogError("Texture2D data in the file does not match its size, format or mip count", this);
            m_DataWidth = m_DataHeight = m_GPUWidth = m_GPUHeight = 0;
            m_MipCount = 1;
            m_StoredFormat = -1;
        }
        else
        {
            m_DataWidth = width;
            m_DataHeight = height;
            m_StoredFormat = format;
            m_GPUWidth = GetGPUSize(width, mipCount > 1, format);
            m_GPUHeight = GetGPUSize(height, mipCount > 1, format);
            m_MipCount = mipCount;
            // Without bytes, a readable flag or the transfer flag, the record keeps sizes but no
            // pixels, and UploadTexture returns quietly for it.
            const bool allocate = bytes.size() != 0 || m_IsReadable || (transfer.GetFlags() & 1) != 0;
            // Zero filling matters even when bytes follow, because they do not cover the slack.
            m_TexData = NewWithLabel<SharedTextureData>(kMemTexture, DataLabel(), width, height, format, imageSize,
                                                        imageCount, mipCount, allocate, true);
            m_TexelSizeX = m_GPUWidth > 0 ? 1.0f / float(m_GPUWidth) : 1.0f;
            m_TexelSizeY = m_GPUHeight > 0 ? 1.0f / float(m_GPUHeight) : 1.0f;
            m_IsPowerOfTwo = IsPow2(width) && IsPow2(height);
            if (allocate && m_TexData->GetData() != nullptr && bytes.size() != 0)
            {
                std::memcpy(m_TexData->GetData(), bytes.data(), bytes.size());
                // Pixels were read as plain bytes, so a file of the other byte order still has its
                // wider pixels reversed.
                const bool swapped =
                    std::is_same_v<TransferFunction, SwappedStreamReadTransfer> || transfer.ConvertEndianess();
                if (swapped)
                {
                    uint8_t* p = m_TexData->GetData();
                    // These formats are swapped in units of two bytes: 12 34 becomes 34 12. The
                    // loop bound leaves an odd last byte alone.
                    if (format == 2 || format == 7 || format == 13)
                        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
                            std::swap(p[i], p[i + 1]);
                    else if (format == 6)
                        for (size_t i = 0; i + 3 < bytes.size(); i += 4)
                        {
                            std::swap(p[i], p[i + 3]);
                            std::swap(p[i + 1], p[i + 2]);
                        }
                }
            }
        }
    }
    transfer.Transfer(m_StreamData, "m_StreamData");
}

// Derived kinds (Cubemap) run this transfer from their own units.
template void Texture2D::Transfer(StreamWriteTransfer&);
template void Texture2D::Transfer(StreamReadTransfer&);
template void Texture2D::Transfer(RemapReferencesTransfer&);
template void Texture2D::Transfer(TypeTreeBuildTransfer&);
template void Texture2D::Transfer(SwappedStreamReadTransfer&);
template void Texture2D::Transfer(ConvertingReadTransfer&);

Texture2D* Texture2D::ScriptCreate(int width, int height, int format, bool mipmaps, bool linear, intptr_t nativeTexture,
                                   const char** error)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::CreateByType(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    // On failure the new object is destroyed again, so the caller gets null and has nothing to
    // clean up. The error text is a literal that must not be freed, and it is set only on failure.
    if (texture == nullptr || !texture->InitTexture(width, height, format, mipmaps ? 1u : 0u, 1, -1, nativeTexture))
    {
        if (texture != nullptr)
            DestroySingleObject(texture);
        if (error != nullptr)
            *error = "Failed to create texture because of invalid parameters.";
        return nullptr;
    }
    // Must precede AfterLoad, whose upload reads the color space.
    texture->SetStoredColorSpace(linear ? 0 : 1);
    // Uploads the new storage at once. A texture around a native one has no CPU record, so nothing
    // is uploaded for it.
    texture->AfterLoad(4);
    return texture;
}

// Once a call has passed makeNoLongerReadable, the next one fails here, because Apply cleared the
// readable flag.
bool Texture2D::ScriptApply(bool updateMipmaps, bool makeNoLongerReadable, std::string* error)
{
    if (!m_IsReadable)
    {
        if (error != nullptr)
        {
            // snprintf cuts the text to fit, so a very long name shortens the message and does not
            // overrun the buffer.
            char message[512];
            // clang-format off
            std::snprintf(message, sizeof(message), "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture Import Settings.", GetName());
            // clang-format on
            *error = message;
        }
        return false;
    }
    Apply(updateMipmaps, makeNoLongerReadable);
    return true;
}

void Texture2D::RegisterClass()
{
    RegisterObjectClass<Texture2D, Texture>("Texture2D", "", 28, false);
}
