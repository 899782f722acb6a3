#pragma once

// Cubemap: a Texture2D whose shared data holds six square faces of one size
// and format, each with the same mip chain, one after another. Always six
// images, sides of the form 2^n, uploaded as a device cube with clamped
// wrapping; mipmaps are rebuilt face by face. Main thread only.

#include <vector>

#include "Runtime/Textures/Texture2D.h"

class Cubemap : public Texture2D
{
    DECLARE_OBJECT_CLASS(Cubemap)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Cubemap(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Cubemap() override;

    int GetImageCount() const override { return 6; }
    int GetDimension() const override { return 4; }
    void UploadTexture() override;
    // The caller's image count is ignored: a cube has six.
    bool InitTexture(int width, int height, int format, uint32_t options = kMipmapMask, int imageCount = 6,
                     int mipCount = -1, intptr_t nativeTexture = 0) override;
    void RebuildMipMap() override;
    void PrepareAsyncUploadRequest(AsyncUploadRequest& request) override;

    std::vector<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static void RegisterClass();

private:
    std::vector<PPtr<Texture2D>> m_SourceTextures;
};
