#pragma once

// RenderTexture: a texture that cameras, render loops and scripts render
// into. It owns up to three device surfaces (colour, resolve for
// multisampled textures the device does not resolve itself, depth). Its
// settings are frozen while it is created. Main thread only.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Texture.h"

class ShaderPropertySheet;
class RenderTexture;

// What the cameras above this module answer and are told; installed by the
// camera module (empty by default: no camera).
struct RenderTextureCameraHooks
{
    // The current camera's pixel rectangle; false without a current camera.
    bool (*getCurrentCameraPixelRect)(RectInt& rect) = nullptr;
    // The texture's surfaces, or the texture itself, go away.
    void (*surfacesReleased)(RenderTexture* texture) = nullptr;
    void (*textureDestroyed)(RenderTexture* texture) = nullptr;
    // The screen size, for the back buffer without a camera.
    bool (*getScreenSize)(int& width, int& height) = nullptr;
};
void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks);
const RenderTextureCameraHooks& GetRenderTextureCameraHooks();

class RenderTexture : public Texture
{
    DECLARE_OBJECT_CLASS(RenderTexture)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit RenderTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~RenderTexture() override;

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    int64_t MemorySize() const override { return sizeof(RenderTexture) + m_RegisteredMemorySize; }
    // Bytes counted against the device's render-texture memory.
    int GetMemorySize() const { return m_RegisteredMemorySize; }

    void ApplySettings() override;
    int GetSamplerCompareMode() const override { return m_SamplerCompareMode; }
    bool IsDepthTexture() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override;
    int GetDimension() const override { return m_Dimension; }
    int GetRenderTextureQuery() const override { return m_VRUsage; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference*, int = 0) const override { return false; }
    bool HasDepthFormat() const { return IsDepthTexture(); }

    // Setters; a created texture refuses changes with an error.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetDimension(int dimension);
    void SetSRGBReadWrite(bool sRGB);
    void SetVRUsage(int usage);
    void SetAntiAliasing(int samples);
    void SetVolumeDepth(int depth);
    void SetAutoGenerateMips(bool generate);
    void SetEyeTexture(bool eye);
    void SetMipMap(bool mipmap);
    void SetSamplerCompareMode(int mode);
    void SetTemporaryDepthFlag(bool flag) { m_TemporaryDepth = flag; }
    void SetDiscardable(bool discardable) { m_Discardable = discardable; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetTemporaryDepthFlag() const { return m_TemporaryDepth; }
    int GetVRUsage() const { return m_VRUsage; }
    RenderSurfaceBase* GetColorSurface() const { return m_ColorHandle; }
    RenderSurfaceBase* GetResolveSurface() const { return m_ResolvedColorHandle; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthHandle; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }

    bool CanUseMipMaps(bool requested) const;
    void UpdateTexelSize(bool mipmapped);
    bool Create();
    bool CreateWithSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    bool IsCreated() const { return m_ColorHandle != nullptr || m_DepthHandle != nullptr; }
    void Release();
    void ReleaseSurfaces();
    void DiscardContents(bool color, bool depth);
    void CorrectVerticalTexelSize(bool flip);
    void GrabIntoTexture(int x, int y, int width, int height);
    // Stores the texture in a property sheet with scale (1, 1), offset (0, 0).
    void SetTextureProperty(ShaderPropertySheet& sheet, int nameID);

    // Flags: bit 0 keep the viewport, bit 2 colour contents not needed, bit
    // 3 depth contents not needed.
    static void SetActive(RenderTexture* texture, int mipLevel = 0, int cubeFace = -1, int depthSlice = 0,
                          uint32_t flags = 0);
    static void SetActiveTargets(int count, RenderSurfaceBase** colors, RenderSurfaceBase* depth,
                                 RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags);
    static RenderTexture* GetActive(int index = 0);
    static RenderTexture* FindBySurface(const RenderSurfaceBase* surface);
    static void ReleaseAll();
    // After the device's context was recreated: every created render
    // texture makes its surfaces again (contents are lost).
    static void RecreateAllSurfaces(void (*betweenReleaseAndCreate)());
    static void DiscardBackBuffer(bool color, bool depth);

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

private:
    int ResolvedColorFormat() const;
    void Unlink();

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = 0;
    int32_t m_DepthFormat = 2;
    int32_t m_Dimension = 2;
    int32_t m_SamplerCompareMode = 2;
    int32_t m_VRUsage = 0;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_EyeTexture = false;
    bool m_RandomWrite = false;
    bool m_Discardable = false;
    bool m_TemporaryDepth = false;
    bool m_Flip = true;
    TextureID m_SecondaryTexID = 0;
    RenderSurfaceBase* m_ColorHandle = nullptr;
    RenderSurfaceBase* m_ResolvedColorHandle = nullptr;
    RenderSurfaceBase* m_DepthHandle = nullptr;
    int32_t m_RegisteredMemorySize = 0;
    RenderTexture* m_Prev = nullptr;
    RenderTexture* m_Next = nullptr;
    bool m_Linked = false;
    bool m_DepthSampleable = false;
};

// Bytes of one render texture's surfaces (before anti-aliasing).
int GetRenderTextureMemorySize(const RenderTexture& texture);
// Per-pixel byte cost of a colour format 0-22 (0 beyond).
int GetRenderTextureFormatBytes(int format);

// The classes of this module and the one below it (Texture, Texture2D,
// RenderTexture), for the player's module class registration.
void RegisterRenderersModuleClasses();
