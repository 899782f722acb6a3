#pragma once

// Texture2DArray (a stack of 2D slices) and CubemapArray (a stack of
// cubemaps, six faces each): equally sized images, each with its whole mip
// chain, one after another in one CPU block that stays in memory after the
// upload. Created by the built-in texture set and by loading. Main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Textures/Texture.h"

class GfxDevice;

// True when the format is compressed and the device cannot sample it; the
// device back ends then decode such data before making array and 3D
// textures.
bool IsUnsupportedCompressedFormat(int format);

// The state both kinds share: sides, format, the block and its slices.
class TextureArrayBase : public Texture
{
public:
    explicit TextureArrayBase(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TextureArrayBase() override;

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void Reset() override;
    int64_t MemorySize() const override { return int64_t(m_DataSize); }
    bool IsReloadable() const override;
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;

    int GetFormat() const { return m_Format; }
    uint8_t* GetData() const { return m_Data; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint32_t GetSliceSize() const { return m_SliceSize; }
    bool IsUploaded() const { return m_IsUploaded; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetNotReloadable(bool value) { m_IsUnreloadable = value; }

    void Apply(bool updateMipmaps);
    void RebuildMipMap();

protected:
    // Slices the data holds (depth, or cubemap count x 6).
    virtual int SliceCount() const = 0;
    virtual int SliceHeight() const = 0;
    virtual bool DeviceSupportsKind() const = 0;
    virtual void UploadToDevice(GfxDevice& device, int colorSpace) = 0;
    virtual const char* CompressedRebuildError() const = 0;

    void Upload();
    void FreeData();
    void DeleteDeviceTexture();
    // Replaces the block after a successful creation.
    void TakeData(uint8_t* data, uint32_t dataSize, uint32_t sliceSize);
    // Reads "image data" of `expected` bytes (or none); anything else is
    // refused and leaves no data.
    template <class TransferFunction>
    void TransferImageData(TransferFunction& transfer, int64_t expected, int slices, const char* kind);

    int32_t m_Width = 0;
    int32_t m_Format = 5;
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    uint32_t m_SliceSize = 0;
    bool m_IsUploaded = false;
    bool m_IsReadable = true;
    bool m_IsUnreloadable = false;
};

class Texture2DArray : public TextureArrayBase
{
    DECLARE_OBJECT_CLASS(Texture2DArray)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Texture2DArray(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    bool InitTexture(int width, int height, int depth, int format, bool mipmaps);
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return m_Depth; }
    int GetDimension() const override { return 5; }
    int GetDepth() const { return m_Depth; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static void RegisterClass();

protected:
    int SliceCount() const override { return m_Depth; }
    int SliceHeight() const override { return m_Height; }
    bool DeviceSupportsKind() const override;
    void UploadToDevice(GfxDevice& device, int colorSpace) override;
    const char* CompressedRebuildError() const override
    {
        return "Rebuilding mipmaps of compressed 2DArray textures is not supported";
    }

private:
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
};

class CubemapArray : public TextureArrayBase
{
    DECLARE_OBJECT_CLASS(CubemapArray)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit CubemapArray(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    // The height is only validated: faces are width x width.
    bool InitTexture(int width, int height, int cubemapCount, int format, bool mipmaps);
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Width; }
    int GetImageCount() const override { return m_CubemapCount * 6; }
    int GetDimension() const override { return 6; }
    virtual int GetCubemapCount() const { return m_CubemapCount; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static void RegisterClass();

protected:
    int SliceCount() const override { return m_CubemapCount * 6; }
    int SliceHeight() const override { return m_Width; }
    bool DeviceSupportsKind() const override;
    void UploadToDevice(GfxDevice& device, int colorSpace) override;
    const char* CompressedRebuildError() const override
    {
        return "Rebuilding mipmaps of compressed CubemapArray textures is not supported";
    }

private:
    int32_t m_CubemapCount = 0;
};
