#pragma once

// Camera: the component through which the scene is seen (persistent type
// id 20). It holds the viewing parameters, derives and caches the matrices
// culling and rendering read (each with a dirty and an implicit flag),
// converts points between world, screen and viewport space, and is in the
// render manager's lists while it is enabled and active. Culling and
// rendering live in CameraCulling.cpp and CameraRendering.cpp.
//
// The camera owns its render-loop state, its shadow-map cache and its list
// of one-frame renderers, and frees them in that order after the list.
// Main thread only.

#include <cstdint>
#include <string>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/CallbackArray.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class CameraRenderLoop;
class IntermediateRenderer;
class RenderTexture;
struct RenderSurfaceBase;
class Shader;
class ShadowMapCache;
class Texture;
struct CameraCullResults;
struct CullResults;
struct CullingMemo;
class RenderNodeStore;
namespace ImageFilters
{
struct ImageFilterEntry;
struct ImageFilterState;
} // namespace ImageFilters

struct CameraRect
{
    float x = 0, y = 0, width = 1, height = 1;
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

struct CameraLayerMask
{
    uint32_t m_Bits = 0xffffffffu;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

struct CameraRay
{
    Vector3f origin{0, 0, 0};
    Vector3f direction{0, 0, 1};
};

// RoundRectToInt of a float rectangle.
RectInt RoundRectToInt(float x, float y, float width, float height);

enum CameraClearFlags
{
    kClearSkybox = 1,
    kClearSolidColor = 2,
    kClearDepthOnly = 3,
    kClearNothing = 4,
};

enum CameraRenderFlags : uint32_t
{
    kRenderFlagStandalone = 1,
    kRenderFlagSetRenderTarget = 4,
    kRenderFlagPrepareImageFilters = 8,
    kRenderFlagDontRestoreRenderState = 16,
    kRenderFlagThirdIntermediate = 32,
    kRenderFlagReplacementShader = 64,
    kRenderFlagNoTargetCopy = 128,
};

enum
{
    kCameraEventCount = 23,
};

class Camera : public Behaviour
{
    DECLARE_OBJECT_CLASS(Camera)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Camera(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Camera() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void AfterLoad(int mode) override;
    void CleanupOnDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Before destruction: target release, per-frame state, LOD states.
    void MainThreadCleanup();

    // ---- matrices ----
    const Matrix4x4f& GetWorldToCameraMatrix();
    void SetWorldToCameraMatrix(const Matrix4x4f& m);
    void ResetWorldToCameraMatrix();
    const Matrix4x4f& GetProjectionMatrix();
    void SetProjectionMatrix(const Matrix4x4f& m);
    void ResetProjectionMatrix();
    Matrix4x4f GetCameraToWorldMatrix();
    const Matrix4x4f& GetWorldToClipMatrix();
    const Matrix4x4f& GetCullingMatrix();
    void SetCullingMatrix(const Matrix4x4f& m);
    Matrix4x4f GetSkyboxProjectionMatrix(float nearPlane);
    void CalculateProjectionMatrix(Matrix4x4f& out, float nearPlane, float farPlane, float fov, float aspect) const;
    float GetProjectionNear();
    float GetProjectionFar();
    float GetShadowCullFar() const;
    void StoreMatrices();
    void RestoreMatrices();
    bool IsWorldToCameraImplicit() const { return m_ImplicitWorldToCameraMatrix; }
    bool IsProjectionImplicit() const { return m_ImplicitProjectionMatrix; }
    bool IsSkyboxProjectionImplicit() const { return m_ImplicitSkyboxProjectionMatrix; }

    // ---- parameters ----
    float GetFov();
    void SetFov(float fov);
    float GetNear() const { return m_NearClip; }
    void SetNear(float n);
    float GetFar() const { return m_FarClip; }
    void SetFar(float f);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float s);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool on);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float a);
    void ResetAspect();
    bool HasImplicitAspect() const { return m_ImplicitAspect; }
    float GetDepth() const { return m_Depth; }
    void SetDepth(float d);
    const CameraRect& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const CameraRect& r);
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t f) { m_ClearFlags = f; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& c) { m_BackGroundColor = c; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t m) { m_CullingMask.m_Bits = m; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t m) { m_EventMask = m; }
    int GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int p) { m_RenderingPath = p; }
    uint32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(uint32_t mode);
    int GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int d) { m_TargetDisplay = d; }
    int GetTargetEye() const { return m_TargetEye; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetUsingHDR() const { return m_UsingHDR; }
    // The deferred paths clear the stencil once the lights are drawn.
    bool GetClearStencilAfterLighting() const { return m_ClearStencilAfterLighting; }
    void SetClearStencilAfterLighting(bool clear) { m_ClearStencilAfterLighting = clear; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool on) { m_OcclusionCulling = on; }
    int GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int m) { m_TransparencySortMode = m; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool on) { m_LayerCullSpherical = on; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistance(int layer, float d) { m_LayerCullDistances[layer & 31] = d; }
    int GetCameraType() const { return m_CameraType; }
    void SetCameraType(int t) { m_CameraType = t; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    bool GetStereoMirrorMode() const { return m_StereoMirrorMode; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    int32_t GetTargetTextureID() const { return m_TargetTexture; }
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    void SetTargetBuffers(RenderTexture* texture, RenderSurfaceBase* const* colors, int count, RenderSurfaceBase* depth,
                          RenderTexture* const* owners);
    RenderSurfaceBase* GetTargetColorBuffer(int i) const { return m_TargetColorBuffers[i & 7]; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    int GetTargetColorBufferCount() const { return int(m_TargetColorBufferCount); }
    Shader* GetReplacementShader() const;
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }
    // Null clears the replacement.
    void SetReplacementShader(Shader* shader, const std::string& tag);
    void CopyFrom(const Camera* other);

    // ---- rectangles and conversions ----
    // The pixel rectangle in the current target: x, y, width, height.
    void GetCameraTargetRect(float out[4]) const;
    RectInt GetScreenViewportRectInt() const;
    void GetRenderTargetRect(float out[4]) const;
    bool IsValidToRender() const;
    // False (and (0, 0, 0)) when the point is not visible.
    bool WorldToScreenPoint(const Vector3f& p, Vector3f& out);
    Vector3f WorldToViewportPoint(const Vector3f& p);
    Vector3f ScreenToViewportPoint(const Vector3f& p) const;
    Vector3f ScreenToWorldPoint(const Vector3f& p);
    Vector3f ViewportToWorldPoint(const Vector3f& v);
    CameraRay ScreenPointToRay(const Vector3f& p);
    CameraRay ViewportPointToRay(const Vector3f& v);
    Vector3f ViewportToCameraPoint(const Vector3f& p);
    float CalculateFarPlaneWorldSpaceLength();
    Vector3f GetPosition() const;
    Vector3f GetForward() const;

    // ---- stereo ----
    bool GetStereoEnabled() const;
    bool GetStereoSingleCullPass() const;

    // ---- frame bookkeeping ----
    void UpdateVelocity();
    void StorePreviousViewProjection();
    const Matrix4x4f& GetPreviousViewProjectionMatrix() const { return m_PreviousViewProjectionMatrix; }
    void OnScreenSizeChanged();
    void AddIntermediateRenderer(IntermediateRenderer* renderer);
    int GetIntermediateRendererCount() const { return int(m_IntermediateRenderers.size()); }
    IntermediateRenderer* const* GetIntermediateRenderers() const { return m_IntermediateRenderers.data(); }
    void ClearIntermediateRenderers(int startIndex = 0);
    void OnTargetSurfaceReleased(RenderSurfaceBase* surface);
    void OnTargetTextureReleased(RenderTexture* texture);
    bool IsRendering() const { return m_IsRendering; }
    bool IsCulling() const { return m_IsCulling; }
    CameraRenderLoop* GetRenderLoop() const { return m_RenderLoop; }
    // The shadow maps drawn for this camera in the current render.
    ShadowMapCache* GetShadowMapCache() const { return static_cast<ShadowMapCache*>(m_ShadowCache); }
    void TransformChanged();
    bool IsActiveAndEnabled() const;

    // ---- culling (CameraCulling.cpp) ----
    void Cull(CameraCullResults& results, uint32_t extraFlags = 0);
    void CullStandalone(Shader* replacementShader, const std::string& replacementTag, CameraCullResults& results);
    void CustomCull(uint32_t requestFlags, Shader* replacementShader, int replacementTag, CameraCullResults& results);
    // Left, right, bottom, top, near, far; the far-plane offset out.
    void CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& matrix, float& farPlaneOffset, bool forceImplicit,
                                float farPlane);
    void CalculateCullingParameters(CameraCullResults& results);

    // ---- rendering (CameraRendering.cpp) ----
    void Render(CameraCullResults& results, uint32_t renderFlags);
    void StandaloneRender(uint32_t renderFlags, Shader* replacementShader, const std::string& replacementTag);
    // Renders the faces of `faceMask` (bit i: face i) from the camera's
    // position into a readable Cubemap or a cube render texture; the
    // camera's parameters, matrices and target are unchanged afterwards.
    bool RenderToCubemap(Texture* target, uint32_t faceMask);
    int CalculateRenderingPath();
    bool CalculateUsingHDR();
    bool CalculateNeedsImageFilterTexture() const;
    bool ShouldSkipImageFilterTexture(bool needsFilterTexture) const;
    void SetupRender(uint32_t renderFlags);
    void SetCameraShaderProps();
    void Clear(bool colorOnly);
    void RenderSkybox();
    void CleanupAfterRendering();
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    // Optional: the render path and HDR result the last render took.
    int GetLastRenderingPath() const { return m_LastRenderingPath; }

    // ---- image filters (CameraImageFilters.cpp) ----
    // Script behaviours with "OnRenderImage" add themselves when enabled and
    // remove themselves when disabled; `entry.behaviour` is the behaviour
    // (a component), whose index on its game object orders each list.
    void AddImageFilter(const ImageFilters::ImageFilterEntry& entry);
    void RemoveImageFilter(const ImageFilters::ImageFilterEntry& entry);
    bool HasImageFilters(bool opaque) const;
    ImageFilters::ImageFilterState& GetImageFilters() const { return *m_ImageFilters; }
    // The filter textures of render flag 8, when a list or the path needs them.
    void PrepareImageFilters(bool needsFilterTexture);
    // One phase from `source`: the opaque filters into the second
    // intermediate texture (which the rest of the render then draws into),
    // the final ones into the camera's target.
    void RunImageFilters(bool opaque, RenderTexture* source);

    // Called after each render with the camera.
    typedef void (*PostRenderCallback)(Camera& camera, void* userData);
    void AddPostRenderCallback(PostRenderCallback callback, void* userData);

private:
    template <class TransferFunction> friend void TransferCameraFields(Camera& c, TransferFunction& transfer);
    void MarkProjectionDirty();
    void ReaddToManagerIfAdded();

    Matrix4x4f m_WorldToCameraMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldToClipMatrix;
    Matrix4x4f m_SkyboxProjectionMatrix;
    float m_FieldOfView = 60;
    Matrix4x4f m_StereoViewMatrices[2];
    Matrix4x4f m_StereoProjectionMatrices[2];
    Matrix4x4f m_CullingMatrix;
    int32_t m_TargetTexture = 0;
    RenderSurfaceBase* m_TargetColorBuffers[8] = {};
    uint32_t m_TargetColorBufferCount = 1;
    RenderSurfaceBase* m_TargetDepthBuffer = nullptr;
    RenderTexture* m_TargetBufferTextures[8] = {};
    int32_t m_TargetDisplay = 0;
    int32_t m_TargetEye = 3;
    int32_t m_ReplacementShader = 0;
    std::string m_ReplacementTag;
    uint32_t m_ClearFlags = 1;
    ColorRGBAf m_BackGroundColor{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f};
    CameraRect m_NormalizedViewPortRect;
    CameraLayerMask m_CullingMask;
    uint32_t m_EventMask = 0xffffffffu;
    float m_Depth = 0;
    Vector3f m_Velocity{0, 0, 0};
    Vector3f m_LastPosition{0, 0, 0};
    float m_OrthographicSize = 5;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000;
    int32_t m_RenderingPath = -1;
    float m_LayerCullDistances[32] = {};
    float m_Aspect = 1;
    int32_t m_OpaqueSortMode = 0;
    int32_t m_TransparencySortMode = 0;
    uint32_t m_DepthTextureMode = 0;
    bool m_DirtyWorldToCamera = true;
    bool m_DirtyProjection = true;
    bool m_DirtyWorldToClip = true;
    bool m_DirtySkyboxProjection = true;
    bool m_ImplicitWorldToCameraMatrix = true;
    bool m_ImplicitProjectionMatrix = true;
    bool m_ImplicitSkyboxProjectionMatrix = true;
    bool m_ImplicitStereoViewMatrices = true;
    bool m_ImplicitStereoProjectionMatrices = true;
    bool m_ImplicitCullingMatrix = true;
    bool m_ImplicitAspect = true;
    bool m_ImplicitFieldOfView = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_LayerCullSpherical = false;
    bool m_HDR = false;
    bool m_UsingHDR = false;
    bool m_ClearStencilAfterLighting = false;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10;
    int32_t m_CameraType = 1;
    bool m_StereoMirrorMode = false;
    bool m_IsRendering = false;
    bool m_IsRenderingStereoEye = false;
    bool m_IsCulling = false;
    // The frustum answers of this camera's last culling (made by its first).
    CullingMemo* m_CullingMemo = nullptr;
    RenderNodeStore* m_NodeStore = nullptr;
    CameraRenderLoop* m_RenderLoop = nullptr;
    ImageFilters::ImageFilterState* m_ImageFilters = nullptr;
    void* m_ShadowCache = nullptr;
    dynamic_array<IntermediateRenderer*> m_IntermediateRenderers{kMemDynamicArray};
    RenderTexture* m_CurrentTargetTexture = nullptr;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    struct PostRender
    {
        PostRenderCallback callback;
        void* userData;
    };
    dynamic_array<PostRender> m_PostRenderCallbacks{kMemRenderer};
    Matrix4x4f m_PreviousViewProjectionMatrix;
    int m_LastRenderingPath = 1;

    // StoreMatrices / RestoreMatrices.
    struct SavedMatrices
    {
        Matrix4x4f worldToCamera, projection, skybox;
        bool implicitView, implicitProjection, implicitSkybox;
    } m_SavedMatrices;
};

// Registers the camera module's classes (Camera).
void RegisterCameraModuleClasses();
// The image filter of a behaviour beside a camera, when it has one: the
// scripting module answers for its scripts. A camera loaded again asks it for
// every active and enabled behaviour of its game object.
typedef bool (*CameraImageFilterSource)(Zazav::Component& behaviour, ImageFilters::ImageFilterEntry& entry);
void SetCameraImageFilterSource(CameraImageFilterSource source);
// What the module's start-up record does (the render manager and the hooks
// of the modules beneath), and its clean-up; tests without the player's
// start-up call them directly.
void InstallCameraModule();
void UninstallCameraModule();

// What a camera a script renders (camera type other than 4) calls with
// itself before it renders, after the player's canvas prepare hooks: the
// canvas module hands it its camera and world canvases here. At most 64
// entries ("Callback registration failed. Increase kMaxCallback.").
CallbackArrayT<Camera&>& GetCameraScriptRenderCallbacks();
