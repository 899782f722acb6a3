#pragma once

// Texture: the abstract base of every texture object. It owns the sampler
// settings, the device texture id, the texel size, the mip count and the
// stored colour space, and turns settings into SetTextureParams calls. The
// same unit keeps the process-wide texture state: the id -> texture map,
// the master texture limit and the anisotropic-filtering mode with its
// limits. Main thread only.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/NamedObject.h"

class ImageReference;
class SharedTextureData;

struct GLTextureSettings
{
    enum FilterMode : int32_t
    {
        Point = 0,
        Bilinear = 1,
        Trilinear = 2,
    };
    enum WrapMode : int32_t
    {
        Repeat = 0,
        Clamp = 1,
    };

    int32_t m_FilterMode = Bilinear;
    int32_t m_Aniso = 1; // 0 turns anisotropy off
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = Repeat;

    void Reset() { *this = GLTextureSettings(); }
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Texture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Texture() override;

    void CleanupOnDestroy() override;
    void CheckConsistency() override;
    void Reset() override;

    // Texture operations, in slot order.
    virtual void ApplySettings();
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetGPUWidth() const { return GetDataWidth(); }
    virtual int GetGPUHeight() const { return GetDataHeight(); }
    virtual Vector2f GetTexelSize() const { return Vector2f(m_TexelSizeX, m_TexelSizeY); }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int CountMipmaps() const { return m_MipCount; }
    virtual int GetSamplerCompareMode() const { return 2; }
    // The same answer under the name the renderer code uses.
    int GetShadowSamplingMode() const { return GetSamplerCompareMode(); }
    virtual bool IsDepthTexture() const { return false; }
    virtual bool IsNPOTSupported() const { return false; }
    virtual bool IsReloadable() const { return true; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetImageCount() const { return 1; }
    virtual int GetDimension() const = 0;
    virtual int GetRenderTextureQuery() const { return 0; }
    virtual void UnloadFromGfxDevice(bool force) = 0;
    virtual void UploadToGfxDevice() = 0;
    virtual bool ExtractImage(ImageReference* image, int imageIndex = 0) const = 0;

    // Setters: an equal value returns at once, else it is stored and applied.
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetWrapMode(int mode);
    void SetMipMapBias(float bias);
    void SetLightmapFormat(int value);
    void SetStoredColorSpace(int value);
    void SetStoredColorSpaceNoApply(int value) { m_ColorSpace = value; }

    TextureID GetTextureID() const { return m_TexID; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    int GetLightmapFormat() const { return m_LightmapFormat; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    // Whether the object's persistent bit is set and a file is known for it.
    bool IsBackedByFile() const;
    // Reloads from the file when there is no CPU copy: true when it did.
    bool ReloadFromFile(bool hasCPUData, bool readable);

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { NamedObject::Transfer(transfer); }

    static void RegisterClass();

protected:
    GLTextureSettings m_TextureSettings;
    TextureID m_TexID = 0;
    SharedTextureData* m_TexData = nullptr;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 0;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    int32_t m_MipCount = 1;
};

// ---- process-wide texture state ----
void SetMasterTextureLimit(int limit, bool reload = true);
int GetMasterTextureLimit();
void SetAnisotropicFilteringMode(int mode);
void SetAnisotropicFilteringMode(int mode, bool force);
int GetAnisotropicFilteringMode();
void SetAnisotropicLimits(int minimum, int maximum);
void GetAnisotropicLimits(int& minimum, int& maximum);
void ReloadAllTextures(bool unload, bool upload, bool force);
bool IsNPOTSupportedByDevice(bool mipmapped);
void RegisterTextureID(TextureID id, Texture* texture);
void UnregisterTextureID(TextureID id);
Texture* FindTextureByID(TextureID id);
void ApplyTextureSettings(const GLTextureSettings& settings, TextureID id, int dimension, bool hasMips, int sRGB,
                          int compareMode, bool npot);
void ApplyTextureSettingsFallbacks(GLTextureSettings& settings, int textureFormat);
void ApplyRenderTextureSettingsFallbacks(GLTextureSettings& settings, int renderTextureFormat);
// Hook for the procedural textures and sprites a reload also refreshes;
// installed by the modules above (none by default).
typedef void (*TextureReloadHook)(bool unload, bool upload, bool force);
void SetTextureReloadHook(TextureReloadHook hook);
// Process start-up and shutdown of the texture state.
void InitializeTextureState();
void CleanupTextureState();
