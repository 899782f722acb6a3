/*
 * Creates, loads, uploads and frees textures made of equally sized images in one CPU block. The
 * block comes either from InitTexture, which validates, allocates and hands it to TakeData, or
 * from Transfer, which fills it from stored bytes. Both paths drop the old device texture, so
 * Upload must follow: through Apply after a creation, through AfterLoad after a load. The base
 * class holds the block and the upload logic and asks its two subclasses through virtual methods
 * for slice count, slice height and the device call.
 */
#include "Runtime/Textures/TextureArrays.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

// Sections: shared state and lifetime; upload and mipmaps; creation;
// serialization.

IMPLEMENT_OBJECT_SERIALIZE(Texture2DArray)
IMPLEMENT_OBJECT_SERIALIZE(CubemapArray)

namespace
{
// Clearing the lowest set bit leaves 0 for a power of two: 8 & 7 is 0, but 6 & 5 is 4. Zero passes
// as well, so the InitTexture methods need their later check for sides below 1.
bool IsPow2(int v)
{
    return v >= 0 && (v & (v - 1)) == 0;
}

void LogKindError(const Object* object, const char* format, int a = 0, int b = 0)
{
    char text[200];
    std::snprintf(text, sizeof(text), format, a, b);
    WriteLogMessage(text, 0, __FILE__, __LINE__, kLogError, object != nullptr ? object->GetInstanceID() : 0);
}

uint8_t* AllocateFilled(uint64_t size, uint8_t fill)
{
    // At least one byte is requested even for size 0, while memset gets the true size. The caller
    // owns the block, which is freed under the same kMemTexture label.
    uint8_t* p = static_cast<uint8_t*>(ZZ_MALLOC_ALIGNED(kMemTexture, std::max<uint64_t>(size, 1), 32));
    if (p != nullptr)
        std::memset(p, fill, size);
    return p;
}
} // namespace

bool IsUnsupportedCompressedFormat(int format)
{
    if (!IsCompressedTextureFormat(format))
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    return format < 0 || format >= 62 || !caps.textureFormatSupport[format];
}

// ---- shared state and lifetime ----

TextureArrayBase::TextureArrayBase(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}

TextureArrayBase::~TextureArrayBase()
{
    // Both helpers are non-virtual, as the subclass part is already destroyed here. If
    // CleanupOnDestroy ran before, m_IsUploaded is false and the second call does nothing.
    FreeData();
    DeleteDeviceTexture();
}

void TextureArrayBase::FreeData()
{
    if (m_Data != nullptr)
        ZZ_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
    m_SliceSize = 0;
}

void TextureArrayBase::DeleteDeviceTexture()
{
    if (!m_IsUploaded)
        return;
    // Without a device there is nothing to call, yet the flag is still cleared. m_TexID is kept,
    // and Upload uses it again.
    if (GfxDevice* device = GetGfxDeviceUnchecked())
        device->DeleteTexture(m_TexID);
    m_IsUploaded = false;
}

// Takes ownership of data, which must come from AllocateFilled so that FreeData can release it.
// The old block is freed first, so data must not point into it.
void TextureArrayBase::TakeData(uint8_t* data, uint32_t dataSize, uint32_t sliceSize)
{
    FreeData();
    DeleteDeviceTexture();
    m_Data = data;
    m_DataSize = dataSize;
    m_SliceSize = sliceSize;
}

void TextureArrayBase::CleanupOnDestroy()
{
    DeleteDeviceTexture();
    Texture::CleanupOnDestroy();
}

// Transfer only fills CPU memory and deletes the old device texture, so the new one is made here.
// If the stored data was refused, there is no block and Upload returns at once.
void TextureArrayBase::AfterLoad(int mode)
{
    Upload();
}

void TextureArrayBase::Reset()
{
    Texture::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
    m_TextureSettings.Reset();
}

bool TextureArrayBase::IsReloadable() const
{
    return m_Data != nullptr || IsBackedByFile();
}

// The CPU block stays, so a readable texture can be uploaded again without the file. With
// m_IsUnreloadable set, only a forced unload works, and afterwards UploadToGfxDevice does nothing.
void TextureArrayBase::UnloadFromGfxDevice(bool force)
{
    if (m_IsUnreloadable && !force)
        return;
    DeleteDeviceTexture();
}

void TextureArrayBase::UploadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    if (!m_IsReadable)
    {
        ReloadFromFile(false, false);
        return;
    }
    Upload();
}

bool TextureArrayBase::ExtractImage(ImageReference* image, int imageIndex) const
{
    if (m_Data == nullptr || image == nullptr)
        return false;
    ImageReference slice(m_Width, SliceHeight(), m_Width * GetBytesFromTextureFormat(m_Format), m_Format, m_Data);
    image->BlitImage(slice, 0);
    return true;
}

// ---- upload and mipmaps ----

void TextureArrayBase::Upload()
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || !DeviceSupportsKind() || m_Data == nullptr || m_SliceSize == 0)
        return;
    // The stored color space counts only while the active one is 1; otherwise 0 is passed.
    // Registration, settings and name follow because they refer to the texture just made under
    // m_TexID.
    UploadToDevice(*device, GetActiveColorSpace() == 1 ? m_ColorSpace : 0);
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    device->SetTextureName(m_TexID, GetName());
    m_IsUploaded = true;
}

void TextureArrayBase::Apply(bool updateMipmaps)
{
    // The rebuild writes the smaller levels into the CPU block, so it must precede the upload or
    // the device would get the old ones.
    if (updateMipmaps)
        RebuildMipMap();
    Upload();
}

void TextureArrayBase::RebuildMipMap()
{
    if (m_MipCount == 1 || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        LogKindError(this, CompressedRebuildError());
        return;
    }
    // Each slice holds its own mip chain, so the chains are rebuilt one by one, slice i starting
    // at i x m_SliceSize.
    for (int i = 0; i < SliceCount(); ++i)
        BuildMipChain(m_Data + size_t(i) * m_SliceSize, m_Width, SliceHeight(), 1, m_Format, m_MipCount);
}

// ---- creation ----

Texture2DArray::Texture2DArray(MemLabelIdentifier label, ObjectCreationMode mode) : TextureArrayBase(label, mode) {}

bool Texture2DArray::DeviceSupportsKind() const
{
    return GetGraphicsCaps().has2DArrayTextures;
}

void Texture2DArray::UploadToDevice(GfxDevice& device, int colorSpace)
{
    device.UploadTexture2DArray(m_TexID, m_Data, m_SliceSize, m_Width, m_Height, m_Depth, m_Format, m_MipCount, 0,
                                colorSpace);
}

// Checks everything before it changes a member, so a failed call leaves the earlier texture as it
// was. On success there is a filled block but no device texture until Apply runs.
bool Texture2DArray::InitTexture(int width, int height, int depth, int format, bool mipmaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.has2DArrayTextures)
    {
        LogKindError(this, "Texture2DArray is not supported on this platform/GPU");
        return false;
    }
    if (!IsPow2(width) || !IsPow2(height))
    {
        LogKindError(this, "Texture2DArray has non-power of two size");
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogKindError(this, "Invalid texture format (%i) for Texture2DArray", format);
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        LogKindError(this, "Texture2DArray has out of range width (got %i max supported %i)", width,
                     caps.maxTextureSize);
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        LogKindError(this, "Texture2DArray has out of range height (got %i max supported %i)", height,
                     caps.maxTextureSize);
        return false;
    }
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        LogKindError(this, "Texture2DArray has out of range depth (got %i max supported %i)", depth,
                     caps.maxTextureArraySlices);
        return false;
    }
    const int mipCount = mipmaps ? MipLevelCount(width, height, 1) : 1;
    // The offset of level mipCount, one past the last, is the byte size of the whole chain. A 4 x
    // 4 slice with 4-byte texels and 3 levels takes 64 + 16 + 4 = 84 bytes.
    const int64_t sliceSize = MipChainOffset64(width, height, format, mipCount);
    const int64_t total = sliceSize * depth;
    // The product is 64-bit, so it can be tested before it is narrowed to uint32_t. With slices of
    // 16 MiB, 127 fit, while 128 give exactly 2^31 bytes and are refused.
    if (total >= (int64_t(1) << 31))
    {
        LogKindError(this, "Texture2DArray is too large; only support up to 2GB sizes");
        return false;
    }
    uint8_t* data = AllocateFilled(uint64_t(total), 0xFF);
    if (data == nullptr)
        return false;
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    TakeData(data, uint32_t(total), uint32_t(sliceSize));
    m_TexelSizeX = 1.0f / float(width);
    m_TexelSizeY = 1.0f / float(height);
    return true;
}

CubemapArray::CubemapArray(MemLabelIdentifier label, ObjectCreationMode mode) : TextureArrayBase(label, mode) {}

bool CubemapArray::DeviceSupportsKind() const
{
    return GetGraphicsCaps().hasCubeArrayTextures;
}

void CubemapArray::UploadToDevice(GfxDevice& device, int colorSpace)
{
    device.UploadTextureCubeArray(m_TexID, m_Data, m_SliceSize, m_Width, m_CubemapCount, m_Format, m_MipCount, 0,
                                  colorSpace);
}

// Here the slice is one face: sizes come from width alone, and the block has cubemapCount x 6
// faces. A failed check or allocation changes nothing.
bool CubemapArray::InitTexture(int width, int height, int cubemapCount, int format, bool mipmaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasCubeArrayTextures)
    {
        LogKindError(this, "TextureCubeArray is not supported on this platform/GPU");
        return false;
    }
    if (!IsPow2(width) || !IsPow2(height))
    {
        LogKindError(this, "TextureCubeArray has non-power of two size");
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogKindError(this, "Invalid texture format (%i) for TextureCubeArray", format);
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        LogKindError(this, "TextureCubeArray has out of range width (got %i max supported %i)", width,
                     caps.maxTextureSize);
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        LogKindError(this, "TextureCubeArray has out of range height (got %i max supported %i)", height,
                     caps.maxTextureSize);
        return false;
    }
    // The device limit counts faces, and the 64-bit product keeps a huge count from wrapping. With
    // 2048 slices allowed, 341 cubemaps pass (2046 faces) and 342 do not (2052).
    if (cubemapCount <= 0 || int64_t(cubemapCount) * 6 > caps.maxTextureArraySlices)
    {
        LogKindError(this, "TextureCubeArray has out of range cubemap count (got %i max supported %i)", cubemapCount,
                     caps.maxTextureArraySlices / 6);
        return false;
    }
    const int mipCount = mipmaps ? MipLevelCount(width, width, 1) : 1;
    const int64_t faceSize = MipChainOffset64(width, width, format, mipCount);
    const int64_t total = faceSize * cubemapCount * 6;
    if (total >= (int64_t(1) << 31))
    {
        LogKindError(this, "TextureCubeArray is too large; only support up to 2GB sizes");
        return false;
    }
    uint8_t* data = AllocateFilled(uint64_t(total), 0xFF);
    if (data == nullptr)
        return false;
    m_Width = width;
    m_CubemapCount = cubemapCount;
    m_Format = format;
    m_MipCount = mipCount;
    TakeData(data, uint32_t(total), uint32_t(faceSize));
    m_TexelSizeX = m_TexelSizeY = 1.0f / float(width);
    return true;
}

// ---- serialization ----

template <class TransferFunction>
void TextureArrayBase::TransferImageData(TransferFunction& transfer, int64_t expected, int slices, const char* kind)
{
    // When writing, the block is copied into this temporary array; without a block the array stays
    // empty and the field is written with no bytes.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!transfer.IsReading() && m_Data != nullptr)
    {
        bytes.resize_uninitialized(m_DataSize);
        std::memcpy(bytes.data(), m_Data, m_DataSize);
    }
    transfer.TransferTypeless(bytes, "image data", 0x1);
    if (!transfer.IsReading())
        return;
    // The old block goes before the new bytes are judged, so refused data leaves the object with
    // no pixels instead of old ones under new sides.
    FreeData();
    DeleteDeviceTexture();
    // The byte count comes from the file: only 0 or exactly what the sides,
    // format and mip count give is taken.
    if (bytes.size() != 0 && (expected <= 0 || int64_t(bytes.size()) != expected))
    {
        char text[160];
        std::snprintf(text, sizeof(text), "%s data in the file does not match its size, format or mip count", kind);
        WriteLogMessage(text, 0, __FILE__, __LINE__, kLogError, GetInstanceID());
        return;
    }
    if (bytes.size() == 0)
        return;
    uint8_t* data = AllocateFilled(bytes.size(), 0);
    if (data == nullptr)
        return;
    std::memcpy(data, bytes.data(), bytes.size());
    m_Data = data;
    m_DataSize = uint32_t(bytes.size());
    // The size check makes this division exact: 504 bytes in 6 slices give 84 each.
    m_SliceSize = slices > 0 ? m_DataSize / uint32_t(slices) : 0;
}

namespace
{
// Bytes the stored fields give: slices of the mip chain; -1 when a field is
// out of range.
int64_t ExpectedArraySize(int width, int height, int slices, int format, int mipCount)
{
    // These limits keep the 64-bit product below far from overflow. A mip count above that of the
    // full chain is refused as well.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || slices <= 0 || slices > 65536 ||
        !IsValidTextureFormat(format) || mipCount < 1 || mipCount > MipLevelCount(width, height, 1))
        return -1;
    const int64_t total = MipChainOffset64(width, height, format, mipCount) * slices;
    return total >= (int64_t(1) << 31) ? -1 : total;
}
} // namespace

template <class TransferFunction> void Texture2DArray::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    Texture::Transfer(transfer);
    // The stored size is read into a local only: m_DataSize must describe the block in memory, and
    // TransferImageData sets it from the bytes it accepts.
    uint32_t dataSize = m_DataSize;
    transfer.Transfer(m_Width, "m_Width", 0x10);
    transfer.Transfer(m_Height, "m_Height", 0x10);
    transfer.Transfer(m_Depth, "m_Depth", 0x10);
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_MipCount, "m_MipCount", 0x10);
    transfer.Transfer(dataSize, "m_DataSize", 0x10);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    // Runs after the fields above, because on reading the expected size is computed from the
    // values they just received.
    TransferImageData(transfer, ExpectedArraySize(m_Width, m_Height, m_Depth, m_Format, m_MipCount), m_Depth,
                      "Texture2DArray");
    if (transfer.IsReading())
    {
        m_TexelSizeX = m_Width > 0 ? 1.0f / float(m_Width) : 1.0f;
        m_TexelSizeY = m_Height > 0 ? 1.0f / float(m_Height) : 1.0f;
    }
}

template <class TransferFunction> void CubemapArray::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    Texture::Transfer(transfer);
    uint32_t dataSize = m_DataSize;
    transfer.Transfer(m_Width, "m_Width", 0x10);
    transfer.Transfer(m_CubemapCount, "m_CubemapCount", 0x10);
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_MipCount, "m_MipCount", 0x10);
    transfer.Transfer(dataSize, "m_DataSize", 0x10);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    // A count whose faces would exceed 65536 becomes 0, which avoids overflow and makes
    // ExpectedArraySize return -1. The largest count kept is 10922, for 65532 faces.
    const int faces = m_CubemapCount > 0 && m_CubemapCount <= 65536 / 6 ? m_CubemapCount * 6 : 0;
    TransferImageData(transfer, ExpectedArraySize(m_Width, m_Width, faces, m_Format, m_MipCount), faces,
                      "CubemapArray");
    if (transfer.IsReading())
        m_TexelSizeX = m_TexelSizeY = m_Width > 0 ? 1.0f / float(m_Width) : 1.0f;
}

void Texture2DArray::RegisterClass()
{
    // Texture is named as the base because TextureArrayBase declares no object class of its own.
    RegisterObjectClass<Texture2DArray, Texture>("Texture2DArray", "", 187, false);
}

void CubemapArray::RegisterClass()
{
    RegisterObjectClass<CubemapArray, Texture>("CubemapArray", "", 188, false);
}
