/*
 * Keeps a volume texture's pixels in one CPU block, largest mip level first, and uploads the whole
 * chain together. The block comes from InitTexture for textures made by script, or from Transfer
 * when a file is read. SetPixels and RebuildMipMap change only that block; the device sees the
 * result when Upload runs, through Apply, AfterLoad or UploadToGfxDevice. If the texture is not
 * readable, Upload frees the block afterwards, and a later upload has to go back to the file. The
 * block and the device texture have separate lifetimes, tracked by m_Data and m_IsUploaded.
 */
#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/TextureFormat.h"

IMPLEMENT_OBJECT_SERIALIZE(Texture3D)

namespace
{
constexpr int kMaxSide = 2048;

// A power of two shares no bits with the number below it: 64 & 63 is 0, but 96 & 95 is 64. Zero
// passes as well, so code that uses the sides has to allow for it.
bool IsPow2(int v)
{
    return v >= 0 && (v & (v - 1)) == 0;
}

// Counts how often v can be halved before it reaches 0, starting from -1: 8 gives 3, 1 gives 0,
// and 0 gives -1.
int FloorLog2(int v)
{
    int n = -1;
    while (v > 0)
    {
        v >>= 1;
        ++n;
    }
    return n;
}

void LogError3D(const Object* object, const char* text)
{
    WriteLogMessage(text, 0, __FILE__, __LINE__, kLogError, object != nullptr ? object->GetInstanceID() : 0);
}
} // namespace

// Adds up the bytes of the first levelCount levels, halving all three sides at each step with a
// floor of 1. A 4 x 4 x 4 texture at four bytes gives 256 + 32 + 4 = 292. Since levels are stored
// back to back, the size of the first n levels is also the offset of level n, which SetPixels
// uses.
uint64_t Texture3DMipChainSize(int levelCount, int width, int height, int depth, int format)
{
    const uint64_t bpp = uint64_t(GetBytesFromTextureFormat(format));
    uint64_t size = 0;
    // The bound of 32 keeps the shifts within the width of int, whatever levelCount is passed.
    for (int i = 0; i < levelCount && i < 32; ++i)
        size += bpp * uint64_t(std::max(1, width >> i)) * uint64_t(std::max(1, height >> i)) *
                uint64_t(std::max(1, depth >> i));
    return size;
}

Texture3D::Texture3D(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture3D::~Texture3D()
{
    FreeData();
    DeleteDeviceTexture();
}

void Texture3D::FreeData()
{
    if (m_Data != nullptr)
        ZZ_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
}

// Does nothing unless an upload has happened, so CleanupOnDestroy and the destructor can both call
// it. The flag is cleared even when the device is already gone.
void Texture3D::DeleteDeviceTexture()
{
    if (!m_IsUploaded)
        return;
    if (GfxDevice* device = GetGfxDeviceUnchecked())
        device->DeleteTexture(m_TexID);
    m_IsUploaded = false;
}

void Texture3D::CleanupOnDestroy()
{
    DeleteDeviceTexture();
    Texture::CleanupOnDestroy();
}

// Without pixels, modes 0 and 4 skip the upload; ScriptCreate passes 4 after InitTexture has
// filled m_Data.
void Texture3D::AfterLoad(int mode)
{
    if (m_Data != nullptr || (mode & ~4) != 0)
        Upload();
}

void Texture3D::Reset()
{
    Texture::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
    m_TextureSettings.Reset();
}

// The texture can be uploaded again from the CPU block or, failing that, from its file.
bool Texture3D::IsReloadable() const
{
    return m_Data != nullptr || IsBackedByFile();
}

// An unreloadable texture keeps its device copy unless forced, because ScriptApply may have given
// up the CPU pixels.
void Texture3D::UnloadFromGfxDevice(bool force)
{
    if (m_IsUnreloadable && !force)
        return;
    DeleteDeviceTexture();
}

void Texture3D::UploadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    // Upload drops the CPU block of a texture that is not readable, so the pixels have to come
    // from the file again.
    if (!m_IsReadable)
    {
        ReloadFromFile(false, false);
        return;
    }
    Upload();
}

bool Texture3D::ExtractImage(ImageReference* image, int imageIndex) const
{
    if (m_Data == nullptr || image == nullptr)
        return false;
    // Wraps the start of the block as a single width x height image, which is the first depth
    // slice of level 0.
    ImageReference slice(m_Width, m_Height, m_Width * GetBytesFromTextureFormat(m_Format), m_Format, m_Data);
    image->BlitImage(slice, 0);
    return true;
}

// Checks the arguments, allocates the block for all levels and drops the old contents. Until the
// allocation succeeds no member changes, so a false result leaves the previous texture as it was.
bool Texture3D::InitTexture(int width, int height, int depth, int format, bool mipmaps)
{
    char text[160];
    if (!IsPow2(width) || !IsPow2(height) || !IsPow2(depth))
    {
        std::snprintf(text, sizeof(text), "Texture3D has non-power of two size (%dx%dx%d)", width, height, depth);
        LogError3D(this, text);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        std::snprintf(text, sizeof(text), "Invalid texture format (%d) for Texture3D", format);
        LogError3D(this, text);
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        std::snprintf(text, sizeof(text), "Texture3D does not support compressed formats (format %d)", format);
        LogError3D(this, text);
        return false;
    }
    if (unsigned(width) > kMaxSide || unsigned(height) > kMaxSide || unsigned(depth) > kMaxSide)
    {
        std::snprintf(text, sizeof(text),
                      "Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width, height,
                      depth, kMaxSide);
        LogError3D(this, text);
        return false;
    }
    // The longest side sets the chain length: 64 x 32 x 16 gives FloorLog2(64) + 1 = 7 levels. The
    // 1 in the list makes an all-zero size count as one level.
    const int mipCount = mipmaps ? FloorLog2(std::max({width, height, depth, 1})) + 1 : 1;
    const uint64_t size = Texture3DMipChainSize(mipCount, width, height, depth, format);
    // Upload passes the size as an int, so it must stay below 2^31. A single level of 1024 x 1024
    // x 512 at four bytes is exactly 2^31 and is refused.
    if (size >= (uint64_t(1) << 31))
    {
        std::snprintf(text, sizeof(text), "Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width,
                      height, depth);
        LogError3D(this, text);
        return false;
    }
    // One pixel's worth of bytes is added after the chain; m_DataSize leaves it out, so it is
    // neither uploaded nor saved.
    const size_t allocated = size_t(size) + size_t(GetBytesFromTextureFormat(format));
    uint8_t* data = static_cast<uint8_t*>(ZZ_MALLOC_ALIGNED(kMemTexture, allocated, 32));
    if (data == nullptr)
        return false;
    // New pixels hold 0xCD bytes, not zero, until they are written.
    std::memset(data, 0xCD, allocated);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    // FreeData clears m_Data and m_DataSize, so the new values can be stored only after it.
    FreeData();
    DeleteDeviceTexture();
    m_Data = data;
    m_DataSize = uint32_t(size);
    m_TexelSizeX = width > 0 ? 1.0f / float(width) : 1.0f;
    m_TexelSizeY = height > 0 ? 1.0f / float(height) : 1.0f;
    return true;
}

bool Texture3D::SetPixels(const ColorRGBAf* colors, int colorCount, int mipLevel)
{
    if (colors == nullptr || colorCount == 0)
        return false;
    if (m_Data == nullptr)
    {
        LogError3D(this, "Texture has no data");
        return false;
    }
    if (mipLevel < 0 || mipLevel >= m_MipCount)
    {
        LogError3D(this, "Invalid mip level");
        return false;
    }
    uint8_t* level = m_Data + Texture3DMipChainSize(mipLevel, m_Width, m_Height, m_Depth, m_Format);
    const int w = std::max(1, m_Width >> mipLevel);
    // Depth slices follow one another in memory, so the level is written as one tall image. Mip 1
    // of an 8 x 8 x 4 texture becomes 4 wide and 4 * 2 = 8 high, and colours run slice by slice.
    const int h = std::max(1, m_Height >> mipLevel) * std::max(1, m_Depth >> mipLevel);
    return SetImagePixels(level, w, h, m_Format, 0, 0, w, h, colorCount, colors);
}

// Sends the whole chain to the device and then applies the sampler settings and name. If there is
// no device, no 3D texture support or no data, it returns early and the CPU block is kept even for
// an unreadable texture.
void Texture3D::Upload()
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || !GetGraphicsCaps().has3DTextures || m_Data == nullptr)
        return;
    device->UploadTexture3D(m_TexID, m_Data, int(m_DataSize), m_Width, m_Height, m_Depth, m_Format, m_MipCount, 0);
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    device->SetTextureName(m_TexID, GetName());
    m_IsUploaded = true;
    if (!m_IsReadable)
        FreeData();
}

void Texture3D::Apply(bool updateMipmaps)
{
    // Mips are rebuilt first because Upload may free the block they are computed from.
    if (updateMipmaps)
        RebuildMipMap();
    Upload();
}

void Texture3D::RebuildMipMap()
{
    if (m_MipCount == 1 || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        LogError3D(this, "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    BuildMipChain(m_Data, m_Width, m_Height, m_Depth, m_Format, m_MipCount);
}

// True means access is refused, with the reason in error if one was given; callers return false on
// it.
bool Texture3D::NotReadableError(std::string* error) const
{
    if (m_IsReadable)
        return false;
    if (error != nullptr)
    {
        char text[512];
        std::snprintf(text, sizeof(text),
                      "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can "
                      "make the texture readable in the Texture Import Settings.",
                      GetName());
        *error = text;
    }
    return true;
}

Texture3D* Texture3D::ScriptCreate(int width, int height, int depth, int format, bool mipmaps, std::string* error)
{
    Texture3D* texture =
        static_cast<Texture3D*>(Object::CreateByType(TypeOf<Texture3D>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Reset puts the base class and settings at their defaults before InitTexture adds the size
    // and pixels. If either creation or InitTexture fails, the half-made object is destroyed and
    // null returned.
    if (texture != nullptr)
        texture->Reset();
    if (texture == nullptr || !texture->InitTexture(width, height, depth, format, mipmaps))
    {
        if (texture != nullptr)
            DestroySingleObject(texture);
        if (error != nullptr)
            *error = "Failed to create texture because of invalid parameters.";
        return nullptr;
    }
    texture->AfterLoad(4);
    return texture;
}

bool Texture3D::ScriptSetPixels(const ColorRGBAf* colors, int colorCount, int mipLevel, std::string* error)
{
    if (NotReadableError(error))
        return false;
    return SetPixels(colors, colorCount, mipLevel);
}

bool Texture3D::ScriptApply(bool updateMipmaps, bool makeNoLongerReadable, std::string* error)
{
    if (NotReadableError(error))
        return false;
    // The flags change before Apply so that the Upload inside it already sees an unreadable
    // texture and frees the CPU block. NotReadableError will then refuse later script calls.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    Apply(updateMipmaps);
    return true;
}

// Writes or reads the texture's fields and pixels; the order of the calls is the order in the
// stream, so moving one breaks existing data. After reading, the byte array's own length decides
// the size, not the stored m_DataSize.
template <class TransferFunction> void Texture3D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Texture::Transfer(transfer);
    uint32_t dataSize = m_DataSize;
    transfer.Transfer(m_Width, "m_Width", 0x10);
    transfer.Transfer(m_Height, "m_Height", 0x10);
    transfer.Transfer(m_Depth, "m_Depth", 0x10);
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_MipCount, "m_MipCount", 0x10);
    transfer.Align();
    transfer.Transfer(dataSize, "m_DataSize", 0x10);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!transfer.IsReading() && m_Data != nullptr)
    {
        bytes.resize_uninitialized(m_DataSize);
        std::memcpy(bytes.data(), m_Data, m_DataSize);
    }
    transfer.TransferTypeless(bytes, "image data", 0x1);
    if (!transfer.IsReading())
        return;
    // The old block and device texture go before the new bytes are checked, so rejected or empty
    // data leaves no pixels rather than old ones under new sizes.
    FreeData();
    DeleteDeviceTexture();
    m_TexelSizeX = m_Width > 0 ? 1.0f / float(m_Width) : 1.0f;
    m_TexelSizeY = m_Height > 0 ? 1.0f / float(m_Height) : 1.0f;
    if (bytes.size() == 0)
        return;
    // The byte count comes from the file: it must be what the sides, format
    // and mip count give.
    const bool fields = IsPow2(m_Width) && IsPow2(m_Height) && IsPow2(m_Depth) && unsigned(m_Width) <= kMaxSide &&
                        unsigned(m_Height) <= kMaxSide && unsigned(m_Depth) <= kMaxSide &&
                        IsValidTextureFormat(m_Format) && !IsCompressedTextureFormat(m_Format) && m_MipCount >= 1 &&
                        m_MipCount <= FloorLog2(std::max({m_Width, m_Height, m_Depth, 1})) + 1;
    // The field checks come first, so the chain size is computed only from a valid format and a
    // mip count in range.
    if (!fields || Texture3DMipChainSize(m_MipCount, m_Width, m_Height, m_Depth, m_Format) != bytes.size())
    {
        LogError3D(this, "Texture3D data in the file does not match its size, format or mip count");
        return;
    }
    const size_t allocated = bytes.size() + size_t(GetBytesFromTextureFormat(m_Format));
    m_Data = static_cast<uint8_t*>(ZZ_MALLOC_ALIGNED(kMemTexture, allocated, 32));
    if (m_Data == nullptr)
        return;
    std::memcpy(m_Data, bytes.data(), bytes.size());
    // Only the spare pixel after the chain is zeroed; the rest was just copied from the file.
    std::memset(m_Data + bytes.size(), 0, allocated - bytes.size());
    m_DataSize = uint32_t(bytes.size());
}

void Texture3D::RegisterClass()
{
    RegisterObjectClass<Texture3D, Texture>("Texture3D", "", 117, false);
}
