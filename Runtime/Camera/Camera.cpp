// The camera component: fields, serialization, registration, matrices,
// rectangles, conversions and the setters with side effects.

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/CommandBufferEvents.h"
#include "Runtime/Camera/Camera.h"

#include <cmath>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Camera/CameraLightingAdapter.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/RenderLoops/DeferredShading.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/SceneCulling.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Transform/Transform.h"

// Rounds the edges and takes the size from them, so neighbours share an edge without gap or
// overlap. From 0 to 50.5 gives x 0 and width 51; from 50.5 to 100 gives x 51 and width 49,
// together 100.
RectInt RoundRectToInt(float x, float y, float width, float height)
{
    // Plain conversion cuts towards zero, so negative values are shifted down first: -0.3 becomes
    // -1 and not 0.
    auto floorInt = [](float v) { return v >= 0 ? int(v) : int(v - 0.99999994f); };
    RectInt r;
    r.x = floorInt(x + 0.5f);
    r.y = floorInt(y + 0.5f);
    r.width = int(x + width + 0.5f) - r.x;
    r.height = int(y + height + 0.5f) - r.y;
    return r;
}

namespace
{
// What the deferred loops read of a camera and its culled lights.
void DeferredCameraValues(void* camera, DeferredCameraData& out)
{
    // The deferred loops hold the camera as an untyped pointer; the cast relies on them passing a
    // Camera.
    Camera& c = *static_cast<Camera*>(camera);
    out.nearPlane = c.GetNear();
    out.farPlane = c.GetFar();
    out.clearFlags = int32_t(c.GetClearFlags());
    out.hdr = c.GetUsingHDR();
    out.clearStencilAfterLighting = c.GetClearStencilAfterLighting();
    out.linearColorSpace = GetActiveColorSpace() == 1;
    out.cameraToWorld = c.GetCameraToWorldMatrix();
    // Deferred shadows fade out towards the camera's shadow distance.
    const float shadowDistance = c.GetShadowCullFar();
    // The fade runs to the shadow distance, which is already limited to the far plane. The first
    // component is cleared and just the other three are taken over.
    const Vector4f fade = CalculateShadowFadeParameters(out.farPlane, 1.0f, shadowDistance, shadowDistance);
    out.shadowFade[0] = 0.0f;
    out.shadowFade[1] = fade.y;
    out.shadowFade[2] = fade.z;
    out.shadowFade[3] = fade.w;
    const Vector3f position = c.GetPosition();
    out.shadowFadeCenterAndType[0] = position.x;
    out.shadowFadeCenterAndType[1] = position.y;
    out.shadowFadeCenterAndType[2] = position.z;
    out.shadowFadeCenterAndType[3] = 0.0f;
    // Without render settings the ambient colour stays as the caller left it.
    if (RenderSettings* settings = GetRenderSettingsPtr())
    {
        const ColorRGBAf& a = settings->GetAmbientSkyColor();
        out.ambient[0] = a.r;
        out.ambient[1] = a.g;
        out.ambient[2] = a.b;
        out.ambient[3] = a.a;
    }
}

// Appends one record per active light that has shared data. The main light is reported as an index
// into the output, or -1 when there is none or the camera has no culled lights.
void DeferredVisibleLights(CullResults& results, dynamic_array<DeferredLightRecord>& out, int* mainLight)
{
    *mainLight = -1;
    const LightCullResults* lights = GetCameraLightCullResults(results);
    if (lights == nullptr)
        return;
    const ActiveLights& active = lights->activeLights;
    for (size_t i = 0; i < active.lights.size(); ++i)
    {
        const ActiveLight& a = active.lights[i];
        const SharedLightData* d = a.lightData;
        // Lights without shared data are left out, so output indices can differ from positions in
        // the active list.
        if (d == nullptr)
            continue;
        DeferredLightRecord r;
        r.instanceID = d->m_OwnerInstanceID;
        r.type = d->m_Type;
        r.range = d->GetEffectiveRange();
        r.spotCotangent = d->m_CotanHalfSpotAngle;
        r.cookieSize = d->m_CookieSize;
        r.shadowType = d->m_Shadows.m_Type;
        r.shadowStrength = d->m_Shadows.m_Strength;
        r.lightmappingMode = d->m_Lightmapping;
        r.bakedIndex = d->m_BakedIndex;
        // An id of 0 stands for no cookie.
        r.cookieTextureID = d->m_HasCookie ? d->m_Cookie : 0;
        r.position = d->GetPosition();
        r.direction = d->GetForward();
        r.color[0] = d->m_FinalColor.r;
        r.color[1] = d->m_FinalColor.g;
        r.color[2] = d->m_FinalColor.b;
        r.color[3] = d->m_FinalColor.a;
        r.worldToLight = d->m_WorldToLight;
        r.lightToWorld = d->m_LightToWorld;
        r.cullingMask = int32_t(a.cullingMask);
        r.intersectsNear = a.intersectsNear;
        r.intersectsFar = a.intersectsFar;
        for (int k = 0; k < 2; ++k)
        {
            r.screenRect[k][0] = a.screenRect[k].x;
            r.screenRect[k][1] = a.screenRect[k].y;
            r.screenRect[k][2] = a.screenRect[k].width;
            r.screenRect[k][3] = a.screenRect[k].height;
        }
        r.twoRects = a.hasTwoRects;
        // The main light, when there is one, is the first active light. The index is read before
        // the append, so with three records already in the output it becomes 3.
        if (i == 0 && active.hasMainLight)
            *mainLight = int(out.size());
        out.push_back(r);
    }
}

Mesh* DeferredBuiltinMesh(const char* name)
{
    return static_cast<Mesh*>(GetBuiltinResourceManager().GetResource(TypeOf<Mesh>(), name));
}

Vector3f DeferredViewportToWorld(void* camera, float x, float y, float z)
{
    return static_cast<Camera*>(camera)->ViewportToWorldPoint(Vector3f(x, y, z));
}
} // namespace

Camera::Camera(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // A function-local static runs its initializer once, so the first camera built installs the
    // hooks for the deferred loops and later ones skip it.
    static const bool s_DeferredHooks = []
    {
        DeferredRenderHooks hooks;
        hooks.getCameraData = &DeferredCameraValues;
        hooks.getVisibleLights = &DeferredVisibleLights;
        hooks.loadBuiltinMesh = &DeferredBuiltinMesh;
        hooks.viewportToWorldPoint = &DeferredViewportToWorld;
        SetDeferredRenderHooks(hooks);
        return true;
    }();
    (void)s_DeferredHooks;
    m_WorldToCameraMatrix = m_ProjectionMatrix = m_WorldToClipMatrix = m_SkyboxProjectionMatrix = Matrix4x4f::identity;
    for (int i = 0; i < 2; ++i)
        m_StereoViewMatrices[i] = m_StereoProjectionMatrices[i] = Matrix4x4f::identity;
    m_CullingMatrix = m_PreviousViewProjectionMatrix = Matrix4x4f::identity;
    // All three saved matrices start out marked as implicit, so a restore without an earlier store
    // leads back to computed matrices.
    m_SavedMatrices = SavedMatrices{Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity, true, true, true};
    // The render loop, filter state and shadow cache belong to this camera and are released in the
    // destructor.
    m_RenderLoop = CreateCameraRenderLoop();
    m_ImageFilters = NewWithLabel<ImageFilters::ImageFilterState>(kMemRenderer);
    m_ShadowCache = CreateShadowMapCache();
}

Camera::~Camera()
{
    ClearIntermediateRenderers(0);
    DestroyCameraRenderLoop(m_RenderLoop);
    m_RenderLoop = nullptr;
    DeleteObjectWithLabel(m_ImageFilters, kMemRenderer);
    m_ImageFilters = nullptr;
    DestroyShadowMapCache(static_cast<ShadowMapCache*>(m_ShadowCache));
    m_ShadowCache = nullptr;
    // Not created by the constructor, so it may still be null here.
    if (m_CullingMemo != nullptr)
        DeleteObjectWithLabel(m_CullingMemo, kMemRenderer);
    m_CullingMemo = nullptr;
    // A queue still using it keeps its own reference.
    if (m_NodeStore != nullptr)
        m_NodeStore->ReleaseReference();
    m_NodeStore = nullptr;
}

// Names and order here are the stored format: a stream carries the values in this order, and
// several names contain spaces and must stay as they are. One body serves reading and writing
// alike.
template <class TransferFunction> void TransferCameraFields(Camera& c, TransferFunction& transfer)
{
    transfer.Transfer(c.m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(c.m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(c.m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(c.m_NearClip, "near clip plane");
    transfer.Transfer(c.m_FarClip, "far clip plane");
    transfer.Transfer(c.m_FieldOfView, "field of view");
    transfer.Transfer(c.m_Orthographic, "orthographic");
    // Realigns after the single-byte flag so that the float that follows starts on a boundary. The
    // two flags further down need the same.
    transfer.Align();
    transfer.Transfer(c.m_OrthographicSize, "orthographic size");
    transfer.Transfer(c.m_Depth, "m_Depth");
    transfer.Transfer(c.m_CullingMask, "m_CullingMask");
    transfer.Transfer(c.m_RenderingPath, "m_RenderingPath");
    // The target is kept as an instance id but stored as a reference. It passes through a
    // temporary pointer and back, so a read or a remap of references updates the field, while a
    // write leaves it as it was.
    PPtr<RenderTexture> target(c.m_TargetTexture);
    transfer.Transfer(target, "m_TargetTexture");
    c.m_TargetTexture = target.GetInstanceID();
    transfer.Transfer(c.m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(c.m_TargetEye, "m_TargetEye");
    transfer.Transfer(c.m_HDR, "m_HDR");
    transfer.Transfer(c.m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(c.m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(c.m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(c.m_StereoMirrorMode, "m_StereoMirrorMode");
}

template <class TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(2);
    TransferCameraFields(*this, transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(Camera)

void Camera::Reset()
{
    Behaviour::Reset();
    m_ClearFlags = kClearSkybox;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_NormalizedViewPortRect = CameraRect();
    m_Depth = 0;
    m_NearClip = 0.3f;
    m_FarClip = 1000;
    m_RenderingPath = -1;
    m_Aspect = 1;
    m_OpaqueSortMode = 0;
    m_TransparencySortMode = 0;
    m_Orthographic = false;
    m_HDR = false;
    m_OrthographicSize = 5;
    m_FieldOfView = 60;
    // The defaults above went straight into the fields without the setters, so the cached matrices
    // have to be marked stale here.
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = m_DirtySkyboxProjection = true;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
}

// Brings loaded values into the range the projection can use. The near plane is corrected first
// because the far limit depends on it.
void Camera::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (m_RenderingPath < -1)
        m_RenderingPath = -1;
    if (m_RenderingPath > 3)
        m_RenderingPath = 3;
    // A perspective projection needs a positive near distance; an orthographic camera may keep a
    // zero or negative one.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Keeps far minus near above zero, since the projection divides by it: near 5 with far 2 gives
    // far 5.01.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

namespace
{
CameraImageFilterSource g_ImageFilterSource = nullptr;
} // namespace

// While no source is set, AfterLoad gathers no filters.
void SetCameraImageFilterSource(CameraImageFilterSource source)
{
    g_ImageFilterSource = source;
}

void Camera::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    // With bit 1 clear the camera is taken out of the manager and put back, so that the manager
    // sees the loaded values.
    if ((mode & 1) == 0)
        ReaddToManagerIfAdded();
    GameObject* go = GetGameObjectPtr();
    if ((mode & 4) != 0 && g_ImageFilterSource != nullptr && go != nullptr && go->IsActive())
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            Behaviour* behaviour = dynamic_cast<Behaviour*>(go->GetComponentAtIndex(i));
            ImageFilters::ImageFilterEntry entry;
            // The camera itself and disabled behaviours are passed over. The source decides
            // whether a behaviour is a filter and fills in the entry.
            if (behaviour != nullptr && behaviour != this && behaviour->GetEnabled() &&
                g_ImageFilterSource(*behaviour, entry))
                AddImageFilter(entry);
        }
    // Loading may have changed any field the matrices depend on.
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = m_DirtySkyboxProjection = true;
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::CleanupOnDestroy()
{
    // The camera lets go of its own ties before the base class is cleaned up.
    MainThreadCleanup();
    Behaviour::CleanupOnDestroy();
}

void Camera::MainThreadCleanup()
{
    DestroyCameraCommandBuffers(*this);
    // Only a target that is in memory is released: a destroyed camera never
    // loads its texture to free it.
    if (Object* o = instance_id_map_detail::FindLive(m_TargetTexture); o != nullptr && o->Is<RenderTexture>())
        static_cast<RenderTexture*>(o)->Release();
    CleanupAfterRendering();
    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    CollectLODManagers(this, managers, false);
    // Every collected LOD manager is told to forget this camera before it goes away.
    for (LODGroupManager* m : managers)
        if (m != nullptr)
            m->RemoveCamera(this);
}

void Camera::AddToManager()
{
    if (GetRenderManagerPtr() != nullptr)
        GetRenderManager().AddCamera(this);
    // The aspect must be current before the view-projection is stored below, as the projection
    // depends on it.
    if (m_ImplicitAspect)
        ResetAspect();
    // Starting from the present position keeps the first velocity update from seeing a jump from
    // an old or default position.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0, 0, 0);
    // Seeds the previous frame's matrix with the present one, so the first frame shows no false
    // camera motion.
    StorePreviousViewProjection();
}

void Camera::RemoveFromManager()
{
    // Intermediate renderers are destroyed here too, so a disabled camera does not hold on to
    // them.
    ClearIntermediateRenderers(0);
    if (GetRenderManagerPtr() != nullptr)
        GetRenderManager().RemoveCamera(this);
}

bool Camera::IsActiveAndEnabled() const
{
    return GetGameObjectPtr() != nullptr && GetGameObjectPtr()->IsActive() && GetEnabled();
}

// Removing and adding again lets the manager place the camera by its present values. Does nothing
// for a camera that is not registered.
void Camera::ReaddToManagerIfAdded()
{
    if (IsAddedToManager() && GetRenderManagerPtr() != nullptr)
    {
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
}

void Camera::TransformChanged()
{
    // The projection does not depend on the transform, so its cache stays valid.
    m_DirtyWorldToCamera = m_DirtyWorldToClip = true;
}

// ---- matrices ----

void Camera::MarkProjectionDirty()
{
    // Lens changes affect both projections and the combined matrix, but not the view matrix.
    m_DirtyProjection = m_DirtyWorldToClip = m_DirtySkyboxProjection = true;
}

// A camera without a transform counts as standing at the origin.
Vector3f Camera::GetPosition() const
{
    Transform* t = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr;
    return t != nullptr ? t->GetPosition() : Vector3f(0, 0, 0);
}

Vector3f Camera::GetForward() const
{
    Transform* t = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr;
    // Without a transform the camera looks along positive z.
    if (t == nullptr)
        return Vector3f(0, 0, 1);
    Matrix4x4f m;
    // Scale is left out so that the z axis keeps unit length; the distances taken along it
    // elsewhere depend on that.
    t->GetLocalToWorldMatrixNoScale(m);
    return m.GetAxisZ();
}

// Rebuilt on demand and then cached. A matrix set by hand is returned as it is, however the
// transform moves, until it is reset.
const Matrix4x4f& Camera::GetWorldToCameraMatrix()
{
    if (m_DirtyWorldToCamera && m_ImplicitWorldToCameraMatrix)
    {
        Matrix4x4f worldToLocal = Matrix4x4f::identity;
        if (Transform* t = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr)
            t->GetWorldToLocalMatrixNoScale(worldToLocal);
        // View space looks along negative z while the transform looks along positive z. A point 5
        // units ahead therefore ends up at view z -5.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        MultiplyMatrices4x4(flip, worldToLocal, m_WorldToCameraMatrix);
        m_DirtyWorldToCamera = false;
    }
    return m_WorldToCameraMatrix;
}

// Pins the view matrix. Just the combined matrix has to be rebuilt, since the view itself is now
// given.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& m)
{
    m_WorldToCameraMatrix = m;
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClip = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    // Turning the implicit flag on is not enough: the cache still holds the matrix set by hand and
    // must be marked stale as well.
    m_ImplicitWorldToCameraMatrix = true;
    m_DirtyWorldToCamera = m_DirtyWorldToClip = true;
}

// Builds a projection for a viewer looking along negative z, with depth running from -1 at the
// near plane to 1 at the far plane.
void Camera::CalculateProjectionMatrix(Matrix4x4f& out, float n, float f, float fov, float aspect) const
{
    out.SetZero();
    if (m_Orthographic)
    {
        // The orthographic case takes its width from the stored aspect and ignores the fov and
        // aspect arguments. Size 5 with aspect 2 spans -10 to 10 by -5 to 5, which gives scales of
        // 0.1 and 0.2.
        const float l = -m_OrthographicSize * m_Aspect, r = m_OrthographicSize * m_Aspect;
        const float b = -m_OrthographicSize, t = m_OrthographicSize;
        out.Get(0, 0) = 2.0f / (r - l);
        out.Get(1, 1) = 2.0f / (t - b);
        out.Get(2, 2) = -2.0f / (f - n);
        out.Get(0, 3) = -(r + l) / (r - l);
        out.Get(1, 3) = -(t + b) / (t - b);
        out.Get(2, 3) = -(f + n) / (f - n);
        out.Get(3, 3) = 1.0f;
        return;
    }
    const float radians = fov * (3.14159265358979323846f / 180.0f);
    // The field of view is vertical: 60 degrees gives a half-angle tangent of about 0.577 and a
    // vertical scale of about 1.732. The aspect narrows just the horizontal scale.
    const float tanHalf = std::tan(radians / 2.0f);
    out.Get(0, 0) = 1.0f / (aspect * tanHalf);
    out.Get(1, 1) = 1.0f / tanHalf;
    out.Get(2, 2) = -(f + n) / (f - n);
    // Makes w the distance ahead of the camera. With near 1 and far 3 the depth terms are -2 and
    // -3: z -1 gives -1 / 1 = -1, and z -3 gives 3 / 3 = 1.
    out.Get(3, 2) = -1.0f;
    out.Get(2, 3) = -(2.0f * f * n) / (f - n);
}

// Computed when first needed after a lens change. A matrix set by hand is returned unchanged, and
// the stale flag is then without effect.
const Matrix4x4f& Camera::GetProjectionMatrix()
{
    if (m_DirtyProjection && m_ImplicitProjectionMatrix)
    {
        CalculateProjectionMatrix(m_ProjectionMatrix, m_NearClip, m_FarClip, GetFov(), m_Aspect);
        m_DirtyProjection = false;
    }
    return m_ProjectionMatrix;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& m)
{
    m_ProjectionMatrix = m;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClip = true;
    // Zeros here mean that depth does not vary with x or y, so the near plane is not tilted and
    // the matrix can serve the skybox too. A tilted one leaves the skybox matrix as it was.
    if (m.Get(2, 0) == 0.0f && m.Get(2, 1) == 0.0f)
    {
        m_SkyboxProjectionMatrix = m;
        m_ImplicitSkyboxProjectionMatrix = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    // Both matrices become implicit again, even if just the main one had been set by hand.
    m_ImplicitProjectionMatrix = m_ImplicitSkyboxProjectionMatrix = true;
    MarkProjectionDirty();
}

// Inverted anew for each call and returned by value, so callers in a loop should keep the result.
Matrix4x4f Camera::GetCameraToWorldMatrix()
{
    Matrix4x4f inverse = Matrix4x4f::identity;
    InvertMatrix4x4Full(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix()
{
    if (m_DirtyWorldToClip)
    {
        // The two getters refresh their own caches first, so the product is built from current
        // matrices.
        const Matrix4x4f& projection = GetProjectionMatrix();
        const Matrix4x4f& view = GetWorldToCameraMatrix();
        MultiplyMatrices4x4(projection, view, m_WorldToClipMatrix);
        m_DirtyWorldToClip = false;
    }
    return m_WorldToClipMatrix;
}

// While implicit, it follows the camera by copying the combined matrix at each call. Once set by
// hand it stays put, and culling no longer follows the camera's movement.
const Matrix4x4f& Camera::GetCullingMatrix()
{
    if (m_ImplicitCullingMatrix)
        m_CullingMatrix = GetWorldToClipMatrix();
    return m_CullingMatrix;
}

void Camera::SetCullingMatrix(const Matrix4x4f& m)
{
    m_CullingMatrix = m;
    m_ImplicitCullingMatrix = false;
}

// Returns the sky's projection with the near plane moved to the one asked for.
Matrix4x4f Camera::GetSkyboxProjectionMatrix(float nearPlane)
{
    if (m_ImplicitSkyboxProjectionMatrix && m_DirtySkyboxProjection)
    {
        CalculateProjectionMatrix(m_SkyboxProjectionMatrix, m_NearClip, m_FarClip, GetFov(), m_Aspect);
        m_DirtySkyboxProjection = false;
    }
    // Works on a copy, so the cached matrix keeps the camera's own near plane for the next call.
    Matrix4x4f m = m_SkyboxProjectionMatrix;
    m.AdjustDepthRange(m_NearClip, nearPlane, m_FarClip);
    return m;
}

namespace
{
// Looks at the upper 3 by 3 part. An off-centre or tilted projection has entries there, and the
// near and far getters then fall back on the stored clip distances.
bool HasOffDiagonal(const Matrix4x4f& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c && m.Get(r, c) != 0.0f)
                return true;
    return false;
}

// Distance of the plane row3 + sign * row2 of a projection.
float PlaneDistance(const Matrix4x4f& m, float sign)
{
    // For near 1 and far 3, rows 3 and 2 are (0, 0, -1, 0) and (0, 0, -2, -3). Their sum has c =
    // -3 and d = -3, which gives 3 / 3 = 1, the near distance.
    const float a = m.Get(3, 0) + sign * m.Get(2, 0), b = m.Get(3, 1) + sign * m.Get(2, 1),
                c = m.Get(3, 2) + sign * m.Get(2, 2), d = m.Get(3, 3) + sign * m.Get(2, 3);
    return -d / std::sqrt(a * a + b * b + c * c);
}
} // namespace

float Camera::GetProjectionNear()
{
    // A computed matrix was built from the stored value, so there is nothing to extract.
    if (m_ImplicitProjectionMatrix || HasOffDiagonal(m_ProjectionMatrix))
        return m_NearClip;
    return PlaneDistance(m_ProjectionMatrix, 1.0f);
}

float Camera::GetProjectionFar()
{
    if (m_ImplicitProjectionMatrix || HasOffDiagonal(m_ProjectionMatrix))
        return m_FarClip;
    // The far plane faces the other way, so the sign is turned: with near 1 and far 3 the helper
    // gives -3 and the result is 3.
    return -PlaneDistance(m_ProjectionMatrix, -1.0f);
}

// Shadows reach no further than the nearer of the far plane and the quality setting's distance.
// Without quality settings the far plane alone decides.
float Camera::GetShadowCullFar() const
{
    QualitySettings* q = GetQualitySettingsPtr();
    const float shadow = q != nullptr ? q->GetCurrent().shadowDistance : m_FarClip;
    return m_FarClip < shadow ? m_FarClip : shadow;
}

// Saves the matrices as they are cached, together with their implicit flags, without refreshing
// them first. There is one slot, so a second store replaces the first.
void Camera::StoreMatrices()
{
    m_SavedMatrices.worldToCamera = m_WorldToCameraMatrix;
    m_SavedMatrices.projection = m_ProjectionMatrix;
    m_SavedMatrices.skybox = m_SkyboxProjectionMatrix;
    m_SavedMatrices.implicitView = m_ImplicitWorldToCameraMatrix;
    m_SavedMatrices.implicitProjection = m_ImplicitProjectionMatrix;
    m_SavedMatrices.implicitSkybox = m_ImplicitSkyboxProjectionMatrix;
}

void Camera::RestoreMatrices()
{
    m_WorldToCameraMatrix = m_SavedMatrices.worldToCamera;
    m_ProjectionMatrix = m_SavedMatrices.projection;
    m_SkyboxProjectionMatrix = m_SavedMatrices.skybox;
    m_ImplicitWorldToCameraMatrix = m_SavedMatrices.implicitView;
    m_ImplicitProjectionMatrix = m_SavedMatrices.implicitProjection;
    m_ImplicitSkyboxProjectionMatrix = m_SavedMatrices.implicitSkybox;
    // Marking everything stale is right for both kinds: implicit matrices are computed again at
    // the next read, and those set by hand skip that because their getters test the implicit flag
    // as well.
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = m_DirtySkyboxProjection = true;
}

// ---- parameters ----

float Camera::GetFov()
{
    // No stereo device: the stored field of view.
    return m_FieldOfView;
}

void Camera::SetFov(float fov)
{
    // Stored as given; the range is not checked here, and IsValidToRender turns down values near
    // zero.
    m_FieldOfView = fov;
    m_ImplicitFieldOfView = false;
    MarkProjectionDirty();
}

void Camera::SetNear(float n)
{
    m_NearClip = n;
    MarkProjectionDirty();
}

void Camera::SetFar(float f)
{
    m_FarClip = f;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float s)
{
    m_OrthographicSize = s;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool on)
{
    m_Orthographic = on;
    MarkProjectionDirty();
}

void Camera::SetAspect(float a)
{
    m_Aspect = a;
    // An aspect set by hand no longer follows the screen, target or viewport until ResetAspect is
    // called.
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    float r[4];
    GetCameraTargetRect(r);
    // A 1920 by 1080 screen with a half-width viewport gives 960 / 1080, about 0.89. A rectangle
    // without height gives 1 and avoids the division by zero.
    m_Aspect = r[3] != 0.0f ? r[2] / r[3] : 1.0f;
    // Marks the aspect as automatic, so later changes of size, target or viewport come back
    // through here.
    m_ImplicitAspect = true;
    MarkProjectionDirty();
}

void Camera::SetDepth(float d)
{
    m_Depth = d;
    // An active camera is registered again so that the manager takes note of the new depth. An
    // inactive one just keeps the value.
    if (GetGameObjectPtr() != nullptr && IsActiveAndEnabled())
        ReaddToManagerIfAdded();
}

void Camera::SetNormalizedViewportRect(const CameraRect& r)
{
    m_NormalizedViewPortRect = r;
    // An automatic aspect comes from the visible rectangle, which has just changed.
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetDepthTextureMode(uint32_t mode)
{
    // Bit 4 asks for motion vectors, which need the depth bit 1: a mode of 4 is stored as 5, with
    // a warning.
    if ((mode & 4) != 0 && (mode & 1) == 0)
    {
        mode |= 1;
        WriteLogMessage("Motion vectors require depth texture. Adding this flag to depthTexureMode", 0, "", 0,
                        kLogWarning, GetInstanceID());
    }
    m_DepthTextureMode = mode;
}

RenderTexture* Camera::GetTargetTexture() const
{
    Object* o = DereferenceInstanceID(m_TargetTexture);
    // The target is held by id, so an object that cannot be found or is not a render texture reads
    // as no target.
    return o != nullptr && o->Is<RenderTexture>() ? static_cast<RenderTexture*>(o) : nullptr;
}

Shader* Camera::GetReplacementShader() const
{
    Object* o = DereferenceInstanceID(m_ReplacementShader);
    return o != nullptr && o->Is<Shader>() ? static_cast<Shader*>(o) : nullptr;
}

void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    m_ReplacementShader = shader != nullptr ? shader->GetInstanceID() : 0;
    // Without a shader the tag is cleared too, so no old tag stays behind.
    m_ReplacementTag = shader != nullptr ? tag : std::string();
}

// Points the camera at a texture, or at the back buffer when given null. Without a graphics device
// the surfaces stay null, and the size is then taken from the screen.
void Camera::SetTargetTexture(RenderTexture* texture)
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture != nullptr)
    {
        color = texture->GetColorSurface();
        depth = texture->GetDepthSurface();
    }
    else if (IsGfxDevicePresent())
    {
        color = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    SetTargetBuffers(texture, &color, 1, depth, &texture);
}

// The one place where the target fields are set together. The colour array must hold at least one
// entry, because a count below 1 is raised to 1; counts above 8 are cut to 8.
void Camera::SetTargetBuffers(RenderTexture* texture, RenderSurfaceBase* const* colors, int count,
                              RenderSurfaceBase* depth, RenderTexture* const* owners)
{
    const int32_t id = texture != nullptr ? texture->GetInstanceID() : 0;
    if (count < 1)
        count = 1;
    if (count > 8)
        count = 8;
    if (id == m_TargetTexture)
    {
        bool unchanged = uint32_t(count) == m_TargetColorBufferCount && depth == m_TargetDepthBuffer;
        for (int i = 0; unchanged && i < count; ++i)
            unchanged = colors[i] == m_TargetColorBuffers[i];
        // Setting the same texture again returns at once. For targets without a texture the id is
        // 0 both times, so the count, the depth surface and each colour surface are compared
        // instead.
        if (texture != nullptr || unchanged)
            return;
    }
    // Noted before the id is overwritten, for the decision at the end.
    const bool hadTarget = m_TargetTexture != 0;
    m_TargetTexture = id;
    // All eight slots are written, so none beyond the new count keeps a pointer from the former
    // target.
    for (int i = 0; i < 8; ++i)
    {
        m_TargetColorBuffers[i] = i < count ? colors[i] : nullptr;
        m_TargetBufferTextures[i] = i < count && owners != nullptr ? owners[i] : nullptr;
    }
    m_TargetColorBufferCount = uint32_t(count);
    m_TargetDepthBuffer = depth;
    if (m_ImplicitAspect)
        ResetAspect();
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    // Asked before the camera is registered again, since taking it out may change which camera is
    // current.
    const bool wasCurrent = manager->GetCurrentCameraID() == GetInstanceID();
    ReaddToManagerIfAdded();
    // Made current again when the target changed from one texture to another, but not when either
    // side is the screen.
    if (wasCurrent && hadTarget && m_TargetTexture != 0)
        manager->SetCurrentCamera(this);
}

// Copies settings, cached matrices and target from another camera. The render loop, shadow cache,
// image filters, intermediate renderers and post-render callbacks stay this camera's own.
void Camera::CopyFrom(const Camera* other)
{
    if (other == nullptr)
    {
        WriteLogMessage("Camera to copy from must not be null", 0, "", 0, kLogError, GetInstanceID());
        return;
    }
    Transform* mine = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr;
    Transform* theirs = other->GetGameObjectPtr() != nullptr ? other->GetGameObjectPtr()->GetTransform() : nullptr;
    if (mine != nullptr && theirs != nullptr)
    {
        // The scale is copied as a local value, position and rotation as world values, so the two
        // cameras line up even under different parents.
        mine->SetLocalScale(theirs->GetLocalScale());
        mine->SetPositionAndRotation(theirs->GetPosition(), Normalize(theirs->GetRotation()));
        GetGameObjectPtr()->SetLayer(other->GetGameObjectPtr()->GetLayer());
    }
    m_WorldToCameraMatrix = other->m_WorldToCameraMatrix;
    m_ProjectionMatrix = other->m_ProjectionMatrix;
    m_WorldToClipMatrix = other->m_WorldToClipMatrix;
    m_SkyboxProjectionMatrix = other->m_SkyboxProjectionMatrix;
    m_FieldOfView = other->m_FieldOfView;
    for (int i = 0; i < 2; ++i)
    {
        m_StereoViewMatrices[i] = other->m_StereoViewMatrices[i];
        m_StereoProjectionMatrices[i] = other->m_StereoProjectionMatrices[i];
    }
    m_CullingMatrix = other->m_CullingMatrix;
    // Assigned directly, without the unchanged test or the new registration that SetTargetBuffers
    // does.
    m_TargetTexture = other->m_TargetTexture;
    for (int i = 0; i < 8; ++i)
    {
        m_TargetColorBuffers[i] = other->m_TargetColorBuffers[i];
        m_TargetBufferTextures[i] = other->m_TargetBufferTextures[i];
    }
    m_TargetColorBufferCount = other->m_TargetColorBufferCount;
    m_TargetDepthBuffer = other->m_TargetDepthBuffer;
    m_TargetDisplay = other->m_TargetDisplay;
    m_TargetEye = other->m_TargetEye;
    m_ReplacementShader = other->m_ReplacementShader;
    m_ReplacementTag = other->m_ReplacementTag;
    m_ClearFlags = other->m_ClearFlags;
    m_BackGroundColor = other->m_BackGroundColor;
    m_NormalizedViewPortRect = other->m_NormalizedViewPortRect;
    m_CullingMask = other->m_CullingMask;
    m_EventMask = other->m_EventMask;
    m_Depth = other->m_Depth;
    m_Velocity = other->m_Velocity;
    m_LastPosition = other->m_LastPosition;
    m_OrthographicSize = other->m_OrthographicSize;
    m_NearClip = other->m_NearClip;
    m_FarClip = other->m_FarClip;
    m_RenderingPath = other->m_RenderingPath;
    for (int i = 0; i < 32; ++i)
        m_LayerCullDistances[i] = other->m_LayerCullDistances[i];
    m_Aspect = other->m_Aspect;
    m_OpaqueSortMode = other->m_OpaqueSortMode;
    m_TransparencySortMode = other->m_TransparencySortMode;
    m_DepthTextureMode = other->m_DepthTextureMode;
    // Stale and implicit flags travel with the matrices, so a cache that was out of date in the
    // other camera is rebuilt here too.
    m_DirtyWorldToCamera = other->m_DirtyWorldToCamera;
    m_DirtyProjection = other->m_DirtyProjection;
    m_DirtyWorldToClip = other->m_DirtyWorldToClip;
    m_DirtySkyboxProjection = other->m_DirtySkyboxProjection;
    m_ImplicitWorldToCameraMatrix = other->m_ImplicitWorldToCameraMatrix;
    m_ImplicitProjectionMatrix = other->m_ImplicitProjectionMatrix;
    m_ImplicitSkyboxProjectionMatrix = other->m_ImplicitSkyboxProjectionMatrix;
    m_ImplicitStereoViewMatrices = other->m_ImplicitStereoViewMatrices;
    m_ImplicitStereoProjectionMatrices = other->m_ImplicitStereoProjectionMatrices;
    m_ImplicitCullingMatrix = other->m_ImplicitCullingMatrix;
    m_ImplicitAspect = other->m_ImplicitAspect;
    m_ImplicitFieldOfView = other->m_ImplicitFieldOfView;
    m_Orthographic = other->m_Orthographic;
    m_OcclusionCulling = other->m_OcclusionCulling;
    m_LayerCullSpherical = other->m_LayerCullSpherical;
    m_HDR = other->m_HDR;
    m_UsingHDR = other->m_UsingHDR;
    m_ClearStencilAfterLighting = other->m_ClearStencilAfterLighting;
    m_StereoSeparation = other->m_StereoSeparation;
    m_StereoConvergence = other->m_StereoConvergence;
    m_CameraType = other->m_CameraType;
    m_StereoMirrorMode = other->m_StereoMirrorMode;
}

// ---- rectangles and conversions ----

void Camera::GetCameraTargetRect(float out[4]) const
{
    // The size comes from the target texture, else from a colour surface other than the back
    // buffer, else from the screen. With none of them it stays 0 and so does the rectangle.
    float w = 0, h = 0;
    if (RenderTexture* t = GetTargetTexture())
    {
        w = float(t->GetWidth());
        h = float(t->GetHeight());
    }
    else if (m_TargetColorBuffers[0] != nullptr && IsGfxDevicePresent() &&
             m_TargetColorBuffers[0] != GetGfxDevice().GetBackBufferColorSurface())
    {
        w = float(m_TargetColorBuffers[0]->width);
        h = float(m_TargetColorBuffers[0]->height);
    }
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        w = float(screen->GetWidth());
        h = float(screen->GetHeight());
    }
    const CameraRect& v = m_NormalizedViewPortRect;
    // The edges are clamped and not the size, so a viewport partly outside is cropped. On a width
    // of 800, x -0.25 with width 0.5 spans -200 to 200 and becomes 0 to 200.
    float x0 = w * v.x, y0 = h * v.y, x1 = x0 + w * v.width, y1 = y0 + h * v.height;
    x0 = x0 < 0 ? 0 : (x0 > w ? w : x0);
    y0 = y0 < 0 ? 0 : (y0 > h ? h : y0);
    x1 = x1 < 0 ? 0 : (x1 > w ? w : x1);
    y1 = y1 < 0 ? 0 : (y1 > h ? h : y1);
    out[0] = x0;
    // A viewport wholly outside the target gives a size of 0 and not a negative one.
    out[1] = y0;
    out[2] = x1 > x0 ? x1 - x0 : 0;
    out[3] = y1 > y0 ? y1 - y0 : 0;
}

RectInt Camera::GetScreenViewportRectInt() const
{
    float r[4];
    GetCameraTargetRect(r);
    return RoundRectToInt(r[0], r[1], r[2], r[3]);
}

void Camera::GetRenderTargetRect(float out[4]) const
{
    RenderTexture* current = m_CurrentTargetTexture;
    // While drawing into a texture that is not the camera's own target, the viewport does not
    // apply and the whole texture is used.
    if (current != nullptr && current != GetTargetTexture() && current != m_TargetBufferTextures[0])
    {
        out[0] = out[1] = 0;
        out[2] = float(current->GetWidth());
        out[3] = float(current->GetHeight());
        return;
    }
    GetCameraTargetRect(out);
}

// Turns away cameras whose matrices or rectangle would be degenerate, before any rendering work
// starts.
bool Camera::IsValidToRender() const
{
    const CameraRect& v = m_NormalizedViewPortRect;
    if (v.width <= 1e-5f || v.height <= 1e-5f)
        return false;
    // Tests for a viewport wholly outside the target: x -0.5 with width 0.5 ends at 0 and shows
    // nothing.
    if (v.x >= 1 || v.x + v.width <= 0 || v.y >= 1 || v.y + v.height <= 0)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    if (!m_Orthographic && m_NearClip <= 0)
        return false;
    // Just values near zero are refused. The sign is not looked at, so a negative size or angle
    // passes.
    if (m_Orthographic ? std::fabs(m_OrthographicSize) < 1e-6f : std::fabs(m_FieldOfView) < 1e-6f)
        return false;
    return true;
}

namespace
{
// The screen point of p in the pixel rectangle (x, y, width, height).
bool ProjectToRect(const Matrix4x4f& m, const Vector3f& p, const float r[4], Vector3f& out)
{
    // Clip depth is not computed, because the callers work out z themselves as a distance.
    const float cx = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float cy = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    // A point in the camera's own plane has w near 0 and no place on the screen.
    if (std::fabs(w) <= 1e-7f)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    // Maps -1 to 1 onto the rectangle: with x 100 and width 400 the centre, 0, comes to 300.
    // Points behind the camera are projected too, mirrored by their negative w.
    out.x = r[0] + (cx / w + 1.0f) * r[2] * 0.5f;
    out.y = r[1] + (cy / w + 1.0f) * r[3] * 0.5f;
    return true;
}
} // namespace

bool Camera::WorldToScreenPoint(const Vector3f& p, Vector3f& out)
{
    const RectInt ri = GetScreenViewportRectInt();
    const float r[4] = {float(ri.x), float(ri.y), float(ri.width), float(ri.height)};
    if (!ProjectToRect(GetWorldToClipMatrix(), p, r, out))
        return false;
    // z is the distance along the viewing direction in world units, so a point behind the camera
    // shows up as a negative z.
    out.z = Dot(p - GetPosition(), GetForward());
    return true;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p)
{
    // Projected and normalized in the same unrounded rectangle, so a point
    // on the viewport's edge maps to exactly 0 or 1.
    float r[4];
    GetCameraTargetRect(r);
    Vector3f s;
    if (!ProjectToRect(GetWorldToClipMatrix(), p, r, s))
        return Vector3f(0, 0, 0);
    // Takes the rectangle out again, leaving 0 to 1 across the viewport, with z as a distance as
    // in WorldToScreenPoint.
    return Vector3f((s.x - r[0]) / r[2], (s.y - r[1]) / r[3], Dot(p - GetPosition(), GetForward()));
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const
{
    float r[4];
    GetCameraTargetRect(r);
    // z is passed through, so a distance from WorldToScreenPoint keeps its meaning.
    return Vector3f((p.x - r[0]) / r[2], (p.y - r[1]) / r[3], p.z);
}

namespace
{
bool Unproject(const Matrix4x4f& inverse, float x, float y, Vector3f& out)
{
    // Any depth within the range gives a point on the pixel's line of sight. The caller then moves
    // it to the distance it wants.
    const float v[4] = {x, y, 0.95f, 1.0f};
    float r[4];
    for (int i = 0; i < 4; ++i)
        r[i] =
            inverse.Get(i, 0) * v[0] + inverse.Get(i, 1) * v[1] + inverse.Get(i, 2) * v[2] + inverse.Get(i, 3) * v[3];
    if (std::fabs(r[3]) <= 1e-7f)
        return false;
    out = Vector3f(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
    return true;
}

// Finds the world point under a pixel at distance p.z along the viewing direction. Returns false
// if the matrix has no inverse or the point cannot be placed; the output is then not written.
bool ScreenToWorldWithRect(Camera& camera, const Vector3f& p, float rx, float ry, float rw, float rh, Vector3f& out)
{
    Matrix4x4f inverse;
    if (!InvertMatrix4x4Full(camera.GetWorldToClipMatrix(), inverse))
        return false;
    Vector3f world;
    if (!Unproject(inverse, (p.x - rx) * 2.0f / rw - 1.0f, (p.y - ry) * 2.0f / rh - 1.0f, world))
        return false;
    const Vector3f position = camera.GetPosition(), forward = camera.GetForward();
    const float d = Dot(world - position, forward);
    // The perspective case divides by this distance.
    if (std::fabs(d) < 1e-6f)
        return false;
    // The inverse of an orthographic matrix has 0, 0, 0, 1 as its last row; anything else is taken
    // as perspective.
    const bool perspective =
        !(inverse.Get(3, 0) == 0 && inverse.Get(3, 1) == 0 && inverse.Get(3, 2) == 0 && inverse.Get(3, 3) == 1);
    // Perspective lines meet at the camera, so the offset is stretched: from d 4 to p.z 10 it is
    // multiplied by 2.5. Orthographic lines are parallel, so the point slides forward by 6
    // instead.
    if (perspective)
        out = position + (world - position) * (p.z / d);
    else
        out = world - forward * (d - p.z);
    return true;
}
} // namespace

// Takes pixels in the rounded viewport, with z as the distance ahead, and returns the zero vector
// on failure.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& p)
{
    const RectInt r = GetScreenViewportRectInt();
    Vector3f out(0, 0, 0);
    if (!ScreenToWorldWithRect(*this, p, float(r.x), float(r.y), float(r.width), float(r.height), out))
        return Vector3f(0, 0, 0);
    return out;
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& v)
{
    float r[4];
    GetCameraTargetRect(r);
    // Only x and y are turned into pixels; z is a distance already.
    const Vector3f screen(r[0] + v.x * r[2], r[1] + v.y * r[3], v.z);
    return ScreenToWorldPoint(screen);
}

CameraRay Camera::ScreenPointToRay(const Vector3f& p)
{
    const RectInt r = GetScreenViewportRectInt();
    CameraRay ray;
    Vector3f a, b;
    // The ray starts on the near plane, not at the camera's position.
    const bool okA = ScreenToWorldWithRect(*this, Vector3f(p.x, p.y, m_NearClip), float(r.x), float(r.y),
                                           float(r.width), float(r.height), a);
    if (m_Orthographic)
    {
        if (!okA)
        {
            ray.origin = GetPosition();
            return ray;
        }
        ray.origin = a;
        // Orthographic rays are parallel, so the camera's forward direction holds for every pixel.
        ray.direction = GetForward();
        return ray;
    }
    // A second point 1000 units further along the same pixel gives the direction. The wide spacing
    // keeps rounding in the two points from tilting it much.
    const bool okB = ScreenToWorldWithRect(*this, Vector3f(p.x, p.y, m_NearClip + 1000.0f), float(r.x), float(r.y),
                                           float(r.width), float(r.height), b);
    if (!okA || !okB)
    {
        // On failure the ray starts at the camera and keeps the direction it was initialised with.
        ray.origin = GetPosition();
        return ray;
    }
    ray.origin = a;
    ray.direction = Normalize(b - a);
    return ray;
}

CameraRay Camera::ViewportPointToRay(const Vector3f& v)
{
    float r[4];
    GetCameraTargetRect(r);
    // The depth of the argument has no effect, because ScreenPointToRay reads just x and y.
    return ScreenPointToRay(Vector3f(r[0] + v.x * r[2], r[1] + v.y * r[3], v.z));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& p)
{
    Matrix4x4f inverse;
    if (!InvertMatrix4x4Full(GetProjectionMatrix(), inverse))
        return Vector3f(0, 0, p.z);
    // Viewport 0 to 1 becomes -1 to 1, so 0.25 turns into -0.5. The given z is handed back
    // unchanged and not taken from the result; when the conversion fails, the point lies on the
    // camera's axis at that z.
    Vector3f out;
    if (!inverse.PerspectiveMultiplyPoint3(Vector3f(2 * p.x - 1, 2 * p.y - 1, 2 * (p.z - m_NearClip) / m_FarClip - 1),
                                           out))
        return Vector3f(0, 0, p.z);
    return Vector3f(out.x, out.y, p.z);
}

// Measures between the two lower corners of the viewport, both placed at the far distance. For an
// orthographic camera of size 5 and aspect 2 that filled its target this is 20 units.
float Camera::CalculateFarPlaneWorldSpaceLength()
{
    const RectInt r = GetScreenViewportRectInt();
    const Vector3f a = ScreenToWorldPoint(Vector3f(float(r.x), float(r.y), m_FarClip));
    const Vector3f b = ScreenToWorldPoint(Vector3f(float(r.x + r.width), float(r.y), m_FarClip));
    return Magnitude(b - a);
}

// ---- stereo: no stereo device on this platform ----

bool Camera::GetStereoEnabled() const
{
    return false;
}

bool Camera::GetStereoSingleCullPass() const
{
    return GetStereoEnabled() &&
           ((m_ImplicitStereoViewMatrices && m_ImplicitStereoProjectionMatrices && m_TargetEye == 3) ||
            m_StereoMirrorMode);
}

// ---- frame bookkeeping ----

void Camera::UpdateVelocity()
{
    // Meant to run once per frame, since it moves the remembered position on. A move of 0.5 with
    // an inverse frame time of 50 gives 25 units per second; without a time manager the velocity
    // is 0.
    const Vector3f position = GetPosition();
    TimeManager* time = GetTimeManagerPtr();
    const float inverse = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    m_Velocity = (position - m_LastPosition) * inverse;
    m_LastPosition = position;
}

void Camera::StorePreviousViewProjection()
{
    // A copy, because the device adjusts the matrix in place and the cached projection has to keep
    // its general form.
    Matrix4x4f projection = GetProjectionMatrix();
    if (IsGfxDevicePresent())
        GetGfxDevice().CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesOpenGLTextureCoords, false);
    MultiplyMatrices4x4(projection, GetWorldToCameraMatrix(), m_PreviousViewProjectionMatrix);
}

void Camera::OnScreenSizeChanged()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

// The camera owns the renderer from here on and destroys it in ClearIntermediateRenderers.
void Camera::AddIntermediateRenderer(IntermediateRenderer* renderer)
{
    m_IntermediateRenderers.push_back(renderer);
}

// Destroys the renderers from the given index on and keeps the ones before it: start 3 of 5
// removes two. A negative start counts as 0, and a start past the end changes nothing.
void Camera::ClearIntermediateRenderers(int startIndex)
{
    if (startIndex < 0)
        startIndex = 0;
    for (size_t i = size_t(startIndex); i < m_IntermediateRenderers.size(); ++i)
        DestroyIntermediateRenderer(m_IntermediateRenderers[i]);
    if (size_t(startIndex) < m_IntermediateRenderers.size())
        m_IntermediateRenderers.resize_uninitialized(size_t(startIndex));
}

void Camera::OnTargetSurfaceReleased(RenderSurfaceBase* surface)
{
    // A null surface matches nothing, even where the camera's own slots are null.
    bool mine = surface != nullptr && surface == m_TargetDepthBuffer;
    for (uint32_t i = 0; i < m_TargetColorBufferCount && i < 8; ++i)
        mine = mine || (surface != nullptr && surface == m_TargetColorBuffers[i]);
    if (!mine)
        return;
    // Drops the pointers before the surface goes away. With slot 0 empty, the size comes from the
    // target texture or the screen again.
    m_TargetColorBuffers[0] = nullptr;
    m_TargetDepthBuffer = nullptr;
    m_TargetColorBufferCount = 1;
    // Reported here just for buffers that were set without a texture; a released target texture is
    // reported by OnTargetTextureReleased.
    if (m_TargetTexture == 0)
        WriteLogMessage("Releasing render texture whose render buffer is set as Camera's target buffer with "
                        "Camera.SetTargetBuffers!",
                        0, "", 0, kLogError, GetInstanceID());
}

void Camera::OnTargetTextureReleased(RenderTexture* texture)
{
    // Compared by id, so a texture the camera does not use is ignored.
    if (texture == nullptr || texture->GetInstanceID() != m_TargetTexture)
        return;
    m_TargetColorBuffers[0] = nullptr;
    m_TargetDepthBuffer = nullptr;
    m_TargetColorBufferCount = 1;
    m_TargetTexture = 0;
    WriteLogMessage("Releasing render texture that is set as Camera.targetTexture!", 0, "", 0, kLogError,
                    GetInstanceID());
}

void Camera::AddPostRenderCallback(PostRenderCallback callback, void* userData)
{
    m_PostRenderCallbacks.push_back(PostRender{callback, userData});
}

// ---- registration ----

namespace
{
void OnCameraTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<Camera*>(receiver)->TransformChanged();
}

void InitializeCameraClass()
{
    MessageHandler& handler = GetMessageHandler();
    // A class count above 0 is taken to mean that the handler has already resolved its callbacks,
    // so they must be resolved again to include this one.
    const bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnCameraTransformChanged>(handler, TypeOf<Camera>(), kOnTransformChanged, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
    // Data stored under the older field name still loads into the present one.
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
}
} // namespace

void Camera::RegisterClass()
{
    RegisterObjectClass<Camera, Behaviour>("Camera", "", 20, false, false, &InitializeCameraClass);
}
