#pragma once

// Texture3D: width x height x depth texels of one uncompressed format with
// an optional 3D mip chain (levels one after another, each slice by slice,
// each slice row by row), kept in one CPU block and uploaded as a device 3D
// texture. A non-readable one lives on the device only after its upload.
// Main thread only.

#include <cstdint>
#include <string>

#include "Runtime/Math/Color.h"
#include "Runtime/Textures/Texture.h"

uint64_t Texture3DMipChainSize(int levelCount, int width, int height, int depth, int format);

class Texture3D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture3D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Texture3D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Texture3D() override;

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void Reset() override;
    int64_t MemorySize() const override { return int64_t(m_DataSize); }
    bool IsReloadable() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return m_Depth; }
    int GetDimension() const override { return 3; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;

    bool InitTexture(int width, int height, int depth, int format, bool mipmaps);
    bool SetPixels(const ColorRGBAf* colors, int colorCount, int mipLevel);
    void Apply(bool updateMipmaps);
    void RebuildMipMap();

    // What the script bindings run: null or false with the exception text.
    static Texture3D* ScriptCreate(int width, int height, int depth, int format, bool mipmaps, std::string* error);
    bool ScriptSetPixels(const ColorRGBAf* colors, int colorCount, int mipLevel, std::string* error);
    bool ScriptApply(bool updateMipmaps, bool makeNoLongerReadable, std::string* error);

    int GetDepth() const { return m_Depth; }
    int GetFormat() const { return m_Format; }
    uint8_t* GetData() const { return m_Data; }
    uint32_t GetDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_IsUploaded; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static void RegisterClass();

private:
    void Upload();
    void FreeData();
    void DeleteDeviceTexture();
    bool NotReadableError(std::string* error) const;

    int32_t m_Width = 0, m_Height = 0, m_Depth = 0;
    int32_t m_Format = 5;
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    bool m_IsUploaded = false;
    bool m_IsReadable = true;
    bool m_IsUnreloadable = false;
};
