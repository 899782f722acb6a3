#pragma once

// Two texture kinds without pixel data of their own. SparseTexture loads
// and unloads cleanly and answers the texture queries; nothing creates its
// device texture in this program. LowerResBlitTexture is the texture the
// shell binds to an off-screen colour surface rendered at a lower
// resolution; it is never saved.

#include "Runtime/Textures/Texture.h"

class SparseTexture : public Texture
{
    DECLARE_OBJECT_CLASS(SparseTexture)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit SparseTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SparseTexture() override;

    void CleanupOnDestroy() override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return 2; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override { return false; }

    int GetFormat() const { return m_Format; }
    bool IsDeviceTextureCreated() const { return m_DeviceTextureCreated; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static void RegisterClass();

private:
    void DeleteDeviceTexture();

    int32_t m_Width = 0, m_Height = 0;
    [[maybe_unused]] int32_t m_TileWidth = 1; // nothing reads the tile size yet
    [[maybe_unused]] int32_t m_TileHeight = 1;
    int32_t m_Format = 5;
    bool m_DeviceTextureCreated = false;
};

class LowerResBlitTexture : public Texture
{
    DECLARE_OBJECT_CLASS(LowerResBlitTexture)
public:
    explicit LowerResBlitTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    // Forgets the id's native surface; the id itself is not freed.
    void CleanupOnDestroy() override;
    void ApplySettings() override {}
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return 2; }
    void UnloadFromGfxDevice(bool force) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override { return false; }
    virtual int ReservedQueryResult() const { return 0; }

    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    static void RegisterClass();

private:
    int32_t m_Width = 0, m_Height = 0;
};

// Allocates with the label, resets it and runs after-load with `mode`; the
// caller sets the hide flags (61).
LowerResBlitTexture* CreateLowerResBlitTexture(int mode, MemLabelIdentifier label);
