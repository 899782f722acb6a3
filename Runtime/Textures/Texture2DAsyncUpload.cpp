// The asynchronous-upload side of Texture2D and Cubemap: building the
// request for streamed data and the kinds' own sizes and flags.

#include <algorithm>
#include <cstdio>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Replaces one packed field and leaves the other bits alone. The old field is cleared first, so a
// second call overwrites it; a value too wide for the mask loses its high bits, as 5 under mask 3
// is stored as 1.
void SetBits(uint32_t& flags, int shift, uint32_t mask, uint32_t value)
{
    flags = (flags & ~(mask << shift)) | ((value & mask) << shift);
}

void LogTextureError(const char* text, const Object* object)
{
    WriteLogMessage(text, 0, __FILE__, __LINE__, kLogError, object->GetInstanceID());
}
} // namespace

// Fills in the sizes and conversion images for LoadExternalData, which has already checked
// m_TexData. It also changes the texture itself: its texel size and, on the converted path, its
// GPU size and unscaled texture flag.
void Texture2D::PrepareAsyncUploadRequest(AsyncUploadRequest& r)
{
    const SharedTextureData& data = *m_TexData;
    r.secondTextureID = 0;
    r.dataSize = uint64_t(data.GetImageSize());
    r.imageSize = uint32_t(data.GetImageSize());
    r.imageCount = data.GetImageCount();
    r.dataWidth = data.GetWidth();
    r.dataHeight = data.GetHeight();
    SetBits(r.flags, kAsyncWrapShift, 3, uint32_t(m_TextureSettings.m_WrapMode));
    // Data uploaded as stored needs no converted image and no second texture, so only the texel
    // size is left to set.
    if (IsDirectUpload())
    {
        r.flags &= ~kAsyncConversionBit;
        m_TexelSizeX = 1.0f / float(std::max(m_DataWidth, 1));
        m_TexelSizeY = 1.0f / float(std::max(m_DataHeight, 1));
        return;
    }
    r.flags |= kAsyncConversionBit;
    const int format = data.GetFormat();
    const bool mips = HasMipMap();
    // Sizes one converted image for a format. With mips, the offset just past the last level is
    // the byte size of the whole chain.
    auto fill = [&](AsyncConvertedImage& image, int imageFormat)
    {
        image.format = imageFormat;
        image.width = GetGPUSize(m_DataWidth, mips, imageFormat);
        image.height = GetGPUSize(m_DataHeight, mips, imageFormat);
        image.mipCount = mips ? MipLevelCount(image.width, image.height, 1) : 1;
        image.imageSize = uint32_t(mips ? MipChainOffset(image.width, image.height, imageFormat, image.mipCount)
                                        : ImageByteSize(image.width, image.height, imageFormat));
        image.imageCount = data.GetImageCount();
    };
    fill(r.imageB, IsCompressedTextureFormat(format) ? int(kTexFormatRGBA32) : format);
    fill(r.imageA, format);
    if (m_LightmapFormat == 6)
    {
        m_GPUWidth = r.imageA.width;
        m_GPUHeight = r.imageA.height;
    }
    // Overwrites the mip count LoadExternalData put in the low eight bits, since the GPU size can
    // give a chain of another length.
    SetBits(r.flags, 0, 0xFF, uint32_t(r.imageA.mipCount));
    // Data of 100 x 60 with a GPU size of 128 x 64, for instance, gets a second texture ID here;
    // equal sizes leave it at 0.
    if ((m_DataWidth != m_GPUWidth || m_DataHeight != m_GPUHeight) && m_LightmapFormat != 6)
    {
        r.flags |= kAsyncSecondTextureBit;
        SetHasUnscaledTexture(true);
        r.secondTextureID = GetUnscaledTextureID();
    }
    if (m_LightmapFormat == 6)
    {
        m_TexelSizeX = 1.0f / float(std::max(m_GPUWidth, 1));
        m_TexelSizeY = 1.0f / float(std::max(m_GPUHeight, 1));
    }
}

void Texture2D::AfterReadThreaded()
{
    // Without a device nothing would ever run the queue; AfterLoad then
    // reports the missing data as before.
    if (!m_StreamData.path.empty() && m_AsyncRequest == nullptr && GetGfxDeviceUnchecked() != nullptr)
        LoadExternalData();
}

// Checks the streamed data's path and size, then queues a request for it; true means queued, not
// loaded. Every refusal comes before AcquireRequest, so returning false leaves no request behind.
bool Texture2D::LoadExternalData()
{
    if (m_StreamData.path.empty())
        return false;
    if (m_TexData == nullptr)
        return false;
    // The path and size come from downloaded files: the path must lie where
    // the player's data lives and the size be exactly the stored images,
    // before anything is sized by it.
    const std::string path = ResolveStreamedDataPath(m_StreamData.path);
    if (path.empty())
    {
        LogTextureError("Texture streamed data path is outside the data folder and the mounted archives", this);
        return false;
    }
    // The product is taken in 64 bits, and a negative image size counts as 0 and is refused.
    const uint64_t expected = uint64_t(std::max(m_TexData->GetImageSize(), 0)) * uint64_t(m_TexData->GetImageCount());
    if (expected == 0 || uint64_t(m_StreamData.size) != expected)
    {
        LogTextureError("Texture streamed data size does not match its size, format and mip count", this);
        return false;
    }
    AsyncUploadManager& manager = GetAsyncUploadManager();
    AsyncUploadRequest* r = manager.AcquireRequest();
    r->textureID = 0;
    r->secondTextureID = 0;
    // SetBits and |= keep the bits already present, so the flags must start at 0.
    r->flags = 0;
    r->separateData = nullptr;
    r->imageA = AsyncConvertedImage();
    r->imageB = AsyncConvertedImage();
    r->ringAllocation = 0;
    r->jobScheduled = false;
    r->format = m_TexData->GetFormat();
    r->filePath = path;
    r->name = GetName();
    r->fileOffset = m_StreamData.offset;
    r->gpuWidth = GetDataWidth();
    r->gpuHeight = GetDataHeight();
    r->uploadFlags = 1;
    SetBits(r->flags, 0, 0xFF, uint32_t(CountMipmaps()));
    SetBits(r->flags, kAsyncLightmapShift, 15, uint32_t(m_LightmapFormat));
    if (GetActiveColorSpace() == 1)
        SetBits(r->flags, kAsyncColorSpaceShift, 3, uint32_t(m_ColorSpace));
    SetBits(r->flags, kAsyncDimensionShift, 15, uint32_t(GetDimension()));
    if (m_TexData->GetMipCount() > 1)
        r->flags |= kAsyncHasMipsBit;
    r->texture = this;
    // Runs after the shared fields because it may replace some of them, such as the GPU size for a
    // cubemap.
    PrepareAsyncUploadRequest(*r);
    SetBits(r->flags, kAsyncFilterShift, 7, uint32_t(m_TextureSettings.m_FilterMode));
    // Without the max, a level of -1 would be masked to 63 instead of becoming 0.
    SetBits(r->flags, kAsyncAnisoShift, 63, uint32_t(std::max(m_TextureSettings.m_Aniso, 0)));
    r->mipBias = m_TextureSettings.m_MipBias;
    MarkUploaded();
    r->textureID = m_TexID;
    m_AsyncRequest = r;
    // Queueing comes last, once the request is filled in. AfterReadThreaded tests the stored
    // pointer so as not to start a second load.
    m_AsyncGeneration = manager.QueueRequest(r);
    return true;
}

// Describes all faces as one block: six faces of 65536 bytes give a dataSize of 393216 with an
// imageCount of 1. Clamp is set on the texture as well as in the request.
void Cubemap::PrepareAsyncUploadRequest(AsyncUploadRequest& r)
{
    const SharedTextureData& data = *m_TexData;
    r.secondTextureID = 0;
    r.dataSize = uint64_t(data.GetImageSize()) * uint64_t(data.GetImageCount());
    r.imageSize = uint32_t(data.GetImageSize());
    r.imageCount = 1;
    r.dataWidth = data.GetWidth();
    r.dataHeight = data.GetHeight();
    r.gpuWidth = GetGPUWidth();
    r.gpuHeight = GetGPUHeight();
    m_TextureSettings.m_WrapMode = GLTextureSettings::Clamp;
    SetBits(r.flags, kAsyncWrapShift, 3, 1);
    r.flags &= ~(kAsyncConversionBit | kAsyncSecondTextureBit);
}
