#pragma once

// Texture2D: one or more images of one size and format, each a whole mip
// chain, kept on the CPU in a reference-counted SharedTextureData and
// uploaded under the texture id. Devices that cannot use a size get a
// scaled copy and a padded copy. Main thread only; the device may read a
// SharedTextureData it holds a reference to, so writers unshare first.

#include <cstdint>
#include <string>

#include "Runtime/Math/Color.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Textures/Texture.h"

class GfxDevice;
struct AsyncUploadRequest;

class SharedTextureData : public ThreadSharedObject
{
public:
    SharedTextureData(MemLabelIdentifier label, int width, int height, int format, int imageSize, int imageCount,
                      int mipCount, bool allocate, bool zeroFill);
    ~SharedTextureData() override;

    uint8_t* GetData() const { return m_Pixels; }
    // Bytes of all images without the slack after them.
    size_t GetDataSize() const { return size_t(m_ImageSize) * size_t(m_ImageCount); }
    size_t GetAllocatedSize() const { return m_AllocatedSize; }
    uint8_t* GetImage(int index) const
    {
        return m_Pixels != nullptr ? m_Pixels + size_t(index) * m_ImageSize : nullptr;
    }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetFormat() const { return m_Format; }
    int GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }
    MemLabelIdentifier GetLabel() const { return m_Label; }

    // Copy on write: a record shared with anyone else is replaced by a copy.
    static void Unshare(SharedTextureData*& data);

private:
    MemLabelIdentifier m_Label;
    uint8_t* m_Pixels = nullptr;
    size_t m_AllocatedSize = 0;
    int32_t m_Width, m_Height, m_Format, m_ImageSize, m_ImageCount, m_MipCount;
};

class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum CreationFlags : uint32_t
    {
        kMipmapMask = 1 << 0,
        kNoInitializeMask = 1 << 2,
        kDontDestroyTexture = 1 << 3,
        kNativeTextureMask = 1 << 4,
    };

    explicit Texture2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Texture2D() override;

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    // On the loading thread, right after the read: a streamed texture queues
    // its upload, so loading can hold it back until the upload finished.
    void AfterReadThreaded() override;
    void Reset() override;
    int64_t MemorySize() const override { return sizeof(Texture2D); }

    void ApplySettings() override;
    TextureID GetUnscaledTextureID() const override { return m_HasUnscaledTexture ? m_UnscaledTexID : m_TexID; }
    int GetGPUWidth() const override { return m_GPUWidth; }
    int GetGPUHeight() const override { return m_GPUHeight; }
    Vector2f GetTexelSize() const override;
    bool IsNPOTSupported() const override;
    bool IsReloadable() const override;
    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    int GetDimension() const override { return m_TextureDimension; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;

    // New operations, in slot order.
    virtual void UploadTexture();
    // Fills sizes and flags of a request for the streamed data.
    virtual void PrepareAsyncUploadRequest(AsyncUploadRequest& request);
    virtual AsyncUploadRequest* GetAsyncUploadRequest(int32_t* generation) const
    {
        if (generation != nullptr)
            *generation = m_AsyncGeneration;
        return m_AsyncRequest;
    }
    virtual int GetStoredFormat() const { return m_StoredFormat; }
    virtual bool InitTexture(int width, int height, int format, uint32_t options = kMipmapMask, int imageCount = 1,
                             int mipCount = -1, intptr_t nativeTexture = 0);
    virtual void UpdateImageDataWithMipMaps();
    virtual void UpdateImageData();
    virtual void RebuildMipMap();

    // Queues the asynchronous upload of the streamed data (its path must lie
    // in the data folder or a mounted archive, its size match the stored
    // sides); false when nothing was queued.
    bool LoadExternalData();

    bool Resize(int width, int height, int format, bool hasMipMaps);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // A view of one level (unsharing the data first); empty on failure.
    ImageReference GetImageReference(int imageIndex, int mip);

    // The format: the data's when there is data, else the stored one (-1
    // means ARGB32).
    int GetTextureFormat() const;
    SharedTextureData* GetTextureData() const { return m_TexData; }
    void UnshareTextureData() { SharedTextureData::Unshare(m_TexData); }
    int GetImageCount() const override;
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetNotReloadable(bool value) { m_IsUnreloadable = value; }
    uint32_t GetCreationFlags() const { return m_InitFlags; }
    bool IsUploaded() const { return m_IsUploaded; }
    bool HasUnscaledTexture() const { return m_HasUnscaledTexture; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    void SetStreamData(const StreamingInfo& data) { m_StreamData = data; }

    // What "ZazavEngine.Texture2D::Internal_Create" and
    // "ZazavEngine.Texture2D::Apply" run: null or false with the text the
    // script exception carries.
    static Texture2D* ScriptCreate(int width, int height, int format, bool mipmaps, bool linear, intptr_t nativeTexture,
                                   const char** error);
    bool ScriptApply(bool updateMipmaps, bool makeNoLongerReadable, std::string* error);

    // Side on the device: aligned to the format's blocks, then raised to a
    // power of two where the device needs it.
    static int GetGPUSize(int side, bool mipmapped, int format);

    // ---- CPU pixel access (Texture2DPixelAccess.cpp) ----
    // Every operation but GetPixels32Raw and SetPixels32 checks readability
    // first (each message logged once per text and texture). Reads answer
    // white (single pixels) or false on failure; writes unshare the data
    // and change only the CPU copy: Apply uploads.
    bool CheckReadablePixels() const;
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    ColorRGBAf GetPixel(int image, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    void SetPixels(int x, int y, int width, int height, const ColorRGBAf* colors, int colorCount, int mip, int image);
    bool GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* out, int image) const;
    bool GetPixels32(int x, int y, int width, int height, int mip, ColorRGBA32* out, int image) const;
    void SetPixels32(int mip, const ColorRGBA32* colors, int count);
    bool GetPixels32Raw(int mip, ColorRGBA32* buffer, int capacity) const;
    // Copies a rectangle of the device's active render target into the CPU
    // data at (destX, destY).
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip,
                    bool recalculateMipMaps);

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void RegisterClass();

protected:
    void MarkUploaded() { m_IsUploaded = true; }
    void SetHasUnscaledTexture(bool value) { m_HasUnscaledTexture = value; }
    bool IsDirectUpload() const;
    // Releases the CPU copy (a non-readable texture after its upload).
    void DropTextureData() { ReleaseTextureData(); }

private:
    // Level `mip` of image `image` in the CPU data, or null.
    const uint8_t* LevelData(int image, int mip) const;
    void ReleaseTextureData();
    void DestroyDeviceTextures();
    MemLabelIdentifier DataLabel() const;

    int32_t m_TextureDimension = 0;
    int32_t m_DataWidth = 0;
    int32_t m_DataHeight = 0;
    int32_t m_StoredFormat = -1;
    int32_t m_GPUWidth = 0;
    int32_t m_GPUHeight = 0;
    uint32_t m_InitFlags = 0;
    bool m_IsPowerOfTwo = true;
    bool m_IsUploaded = false;
    bool m_HasUnscaledTexture = false;
    bool m_IsReadable = true;
    bool m_IsUnreloadable = false;
    TextureID m_UnscaledTexID = 0;
    StreamingInfo m_StreamData;
    AsyncUploadRequest* m_AsyncRequest = nullptr;
    int32_t m_AsyncGeneration = 0;
};

// Skips `skipLevels` top levels (keeping the first uploaded level at least
// 8 pixels a side) and levels above the device's maximum, then uploads.
void UploadTexture2DLevels(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int mipCount,
                           int format, uint32_t uploadFlags, int lightmapFormat, int colorSpace, int skipLevels,
                           GfxDevice& device);
