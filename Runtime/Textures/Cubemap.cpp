/*
 * Keeps a texture at exactly six square faces from creation through upload and mip rebuilding.
 * InitTexture rejects bad sizes before the base class sees them, while UploadTexture and
 * RebuildMipMap check the shared data again, because loaded data need not have passed InitTexture.
 * Both call UnshareTextureData before taking face pointers, and failures are logged against the
 * object and end the call.
 */
#include "Runtime/Textures/Cubemap.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

IMPLEMENT_OBJECT_SERIALIZE(Cubemap)

namespace
{
bool IsPow2(int v)
{
    // v & (v - 1) clears the lowest set bit: 8 & 7 is 0 and passes, 6 & 5 is 4 and fails. Zero
    // passes too. The sign test comes first so that v - 1 cannot overflow on the smallest int.
    return v >= 0 && (v & (v - 1)) == 0;
}

void LogCubeError(const char* text, const Object* object)
{
    WriteLogMessage(text, 0, __FILE__, __LINE__, kLogError, object->GetInstanceID());
}
} // namespace

Cubemap::Cubemap(MemLabelIdentifier label, ObjectCreationMode mode) : Texture2D(label, mode)
{
    m_SourceTextures.reserve(6);
}

Cubemap::~Cubemap() = default;

bool Cubemap::InitTexture(int width, int height, int format, uint32_t options, int imageCount, int mipCount,
                          intptr_t nativeTexture)
{
    if (!IsPow2(width) || !IsPow2(height))
    {
        LogCubeError("Texture has non-power of two size", this);
        return false;
    }
    if (width != height)
    {
        LogCubeError("Cubemap faces must be square", this);
        return false;
    }
    // The checks above have made both sides equal, so width stands for height as well.
    return Texture2D::InitTexture(width, width, format, options, 6, mipCount, nativeTexture);
}

void Cubemap::UploadTexture()
{
    if (GetGPUWidth() != GetGPUHeight() || m_TexData == nullptr || m_TexData->GetImageCount() != 6 ||
        m_TexData->GetData() == nullptr)
    {
        // Six faces of one square size or nothing: a short or missing data
        // set is never handed to the device.
        LogCubeError("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6", this);
        return;
    }
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr)
        return;
    UnshareTextureData();
    // Pointer and sizes are read after UnshareTextureData, so that they describe the data set held
    // from then on.
    const uint8_t* data = m_TexData->GetData();
    const int imageSize = m_TexData->GetImageSize();
    const int format = m_TexData->GetFormat();
    // This reference is paired with the ReleaseSharedTextureData call below.
    m_TexData->AddRef();
    const int colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    device->UploadTextureCube(m_TexID, data, imageSize * 6, imageSize, GetGPUWidth(), format,
                              std::max(m_TexData->GetMipCount(), 1), 1, colorSpace);
    device->ReleaseSharedTextureData(m_TexData);
    RegisterTextureID(m_TexID, this);
    // The wrap mode must be set before ApplySettings, which would otherwise apply the old one.
    m_TextureSettings.m_WrapMode = GLTextureSettings::Clamp;
    ApplySettings();
    MarkUploaded();
    device->SetTextureName(m_TexID, GetName());
    // Dropping comes last because the upload above reads the data.
    if (!GetIsReadable())
        DropTextureData();
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap() && !(GetCreationFlags() & kMipmapMask))
        return;
    const int format = m_TexData != nullptr ? m_TexData->GetFormat() : (GetStoredFormat() == -1 ? 5 : GetStoredFormat());
    if (IsCompressedTextureFormat(format))
    {
        LogCubeError("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    if (m_TexData == nullptr || m_TexData->GetImageCount() != 6 || m_TexData->GetData() == nullptr)
    {
        LogCubeError("Cubemap must have 6 faces", this);
        return;
    }
    // Each face is rebuilt as width x width: a loaded record whose faces are
    // not square, or whose face size cannot hold that chain, would be read
    // past its end.
    const int side = m_TexData->GetWidth();
    // A stored count of 0 is measured as one level.
    const int levels = std::clamp(m_TexData->GetMipCount(), 1, std::max(MipLevelCount(side, side, 1), 1));
    // The offset just past the last level is the byte size of the whole chain, compared in 64 bits
    // with the size of one face.
    if (side != m_TexData->GetHeight() || side <= 0 ||
        MipChainOffset64(side, side, format, levels) > int64_t(m_TexData->GetImageSize()))
    {
        LogCubeError("Cubemap faces must be square", this);
        return;
    }
    UnshareTextureData();
    for (int face = 0; face < 6; ++face)
        BuildMipChain(m_TexData->GetImage(face), side, side, 1, format, m_TexData->GetMipCount());
}

template <class TransferFunction> void Cubemap::Transfer(TransferFunction& transfer)
{
    Texture2D::Transfer(transfer);
    // The base fields go first and the alignment last; changing this order changes the serialized
    // layout.
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

void Cubemap::RegisterClass()
{
    RegisterObjectClass<Cubemap, Texture2D>("Cubemap", "", 89, false);
}
