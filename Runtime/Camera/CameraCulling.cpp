// Camera culling: the request, the camera and scene parameters, and the
// order of the culling steps (scene culling jobs, culling groups, light
// culling, the per-type lists and their callbacks).

#include "Runtime/Camera/CameraCulling.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraLighting.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// One table of lighting hooks serves all cameras. A null hook switches off its step: without
// prepareShadowCulling or cullLights, CustomCull skips that work and the rest of the culling still
// runs.
CameraLightingInterface g_Lighting;

} // namespace

// Replaces the whole table at once and passes its `loops` part on to the render loop. Results that
// are still alive are released through the table installed when they are destroyed, not the one
// that prepared them.
void SetCameraLightingInterface(const CameraLightingInterface& lighting)
{
    g_Lighting = lighting;
    SetRenderLoopLightingHooks(lighting.loops);
}

const CameraLightingInterface& GetCameraLightingInterface()
{
    return g_Lighting;
}

CameraCullResults::~CameraCullResults()
{
    // The jobs finish before anything they read goes away.
    SyncJobFence(cullingFence);
    SyncJobFence(typeListFence);
    if (shadowCulling != nullptr && g_Lighting.releaseShadowCulling != nullptr)
        g_Lighting.releaseShadowCulling(shadowCulling);
    shadowCulling = nullptr;
}

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    ExtractProjectionPlanesNormalized(m, planes);
}

// Takes the LOD and size values from `source` but the planes and mask from the caller. At most six
// planes are kept, so a count of 10 stores the first six. The position, clip matrix and layer
// distances are left as they were.
void CameraCullingParameters::InitWithPlanes(const CameraCullingParameters& source, uint32_t mask, const Plane* planes,
                                             int count)
{
    isOrthographic = source.isOrthographic;
    lodPosition = source.lodPosition;
    lodFieldOfView = source.lodFieldOfView;
    orthoSize = source.orthoSize;
    cameraPixelHeight = source.cameraPixelHeight;
    cullingPlaneCount = count < 6 ? count : 6;
    for (int i = 0; i < cullingPlaneCount; ++i)
        cullingPlanes[i] = planes[i];
    cullingMask = mask;
    layerCull = 0;
}

// Planes 4 and 5 are near and far. With an implicit view they are rebuilt from the transform: at
// (0, 0, 10) looking along +z with near 0.3 and far 1000, their distances are -10.3 and 1010, and
// farPlaneOffset is 10.
void Camera::CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& matrix, float& farPlaneOffset,
                                    bool forceImplicit, float farPlane)
{
    ExtractProjectionPlanes(matrix, planes);
    // A view matrix set by hand need not match the transform, so the extracted planes stay. The
    // offset is chosen so that adding farPlane gives back the far plane's distance: 1010 - 1000 =
    // 10.
    if (!IsWorldToCameraImplicit() && !forceImplicit)
    {
        farPlaneOffset = planes[5].distance - farPlane;
        return;
    }
    Vector3f f = GetForward();
    const float length = Magnitude(f);
    // A forward vector of almost no length becomes zero instead of being divided by its length.
    f = length > 1e-5f ? f / length : Vector3f(0, 0, 0);
    const Vector3f p = GetPosition();
    planes[4] = Plane(f, -Dot(p, f) - m_NearClip);
    planes[5] = Plane(-f, Dot(p, f) + farPlane);
    farPlaneOffset = Dot(p, f);
}

namespace
{
CameraTerrainCullFunction g_TerrainCull = nullptr;
} // namespace

// Returns the hook it replaces so that the caller can put it back; null turns the terrain step
// off.
CameraTerrainCullFunction SetCameraTerrainCullFunction(CameraTerrainCullFunction function)
{
    CameraTerrainCullFunction previous = g_TerrainCull;
    g_TerrainCull = function;
    return previous;
}

void Camera::CalculateCullingParameters(CameraCullResults& results)
{
    CameraCullingParameters& c = results.camera;
    c.worldToClipMatrix = GetCullingMatrix();
    c.position = GetPosition();
    float farOffset = 0;
    // What counts here is whether the view matrix is implicit: a camera with its own culling
    // matrix but an implicit view still takes near and far from its transform.
    CalculateFrustumPlanes(c.cullingPlanes, c.worldToClipMatrix, farOffset, false, m_FarClip);
    c.isOrthographic = m_Orthographic;
    c.lodPosition = c.position;
    c.lodFieldOfView = GetFov();
    c.orthoSize = m_OrthographicSize;
    float rect[4];
    GetCameraTargetRect(rect);
    // The fraction is dropped, so a height of 719.6 gives 719.
    c.cameraPixelHeight = int32_t(rect[3]);
    c.cullingPlaneCount = 6;
    c.cullingMask = m_CullingMask.m_Bits;
    SceneCullingParameters& s = results.parameters;
    SetCullingPlanes(s, c.cullingPlanes, 6);
    s.cullingMask = c.cullingMask;
    s.position = c.position;
    s.worldToClip = c.worldToClipMatrix;
    const Vector3f forward = GetForward();
    if (m_LayerCullSpherical)
    {
        // Spherical distances are measured from the camera position, so they are copied raw,
        // without farOffset; a 0 stays 0 here.
        for (int i = 0; i < 32; ++i)
            c.layerFarCullDistances[i] = s.layerCullDistances[i] = m_LayerCullDistances[i];
        c.layerCull = s.layerCullMode = kLayerCullSpherical;
    }
    else
    {
        for (int i = 0; i < 32; ++i)
        {
            // The camera's copy is a plane distance: with farOffset 10, a layer distance of 50
            // gives 60, and 0 falls back to the far clip, 1010 for 1000. The scene's copy stays
            // raw because it is applied to layerFarCullPlane.
            c.layerFarCullDistances[i] =
                farOffset + (m_LayerCullDistances[i] != 0 ? m_LayerCullDistances[i] : m_FarClip);
            s.layerCullDistances[i] = m_LayerCullDistances[i];
        }
        c.layerCull = s.layerCullMode = kLayerCullPlanar;
        // Through the camera, facing it: moved by d it keeps what lies within
        // d along the view axis.
        s.layerFarCullPlane = Plane(-forward, Dot(c.position, forward));
    }
}

// Bit 4 requests lights and bit 2 occlusion. Bit 1 is not added, so an inactive camera is refused
// unless extraFlags carries it. The null shader selects the camera's own replacement.
void Camera::Cull(CameraCullResults& results, uint32_t extraFlags)
{
    uint32_t flags = extraFlags | 4;
    if (m_OcclusionCulling)
        flags |= 2;
    CustomCull(flags, nullptr, -1, results);
}

// Both values contain bit 1, which lets a disabled or inactive camera cull. With a null shader the
// tag given here is ignored and the camera's own pair is used.
void Camera::CullStandalone(Shader* replacementShader, const std::string& replacementTag, CameraCullResults& results)
{
    const uint32_t flags = m_OcclusionCulling ? 7u : 5u;
    const int tag = replacementTag.empty() ? -1 : ShaderTagRegistry::GetOrCreate(replacementTag.c_str());
    CustomCull(flags, replacementShader, tag, results);
}

namespace
{
// Needs the LOD values from CalculateCullingParameters and must run before ScheduleCulling, which
// reads the masks. Only pointers are stored, so the masks and fades must stay valid while the
// results are in use.
void PrepareLODData(Camera& camera, CameraCullResults& results)
{
    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    CollectLODManagers(&camera, managers, false);
    TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    CameraLODParameters lod;
    lod.orthographic = results.camera.isOrthographic;
    lod.lodPosition = results.camera.lodPosition;
    lod.fieldOfView = results.camera.lodFieldOfView;
    lod.orthoSize = results.camera.orthoSize;
    for (size_t i = 0; i < managers.size() && i < size_t(kMaxLODManagers); ++i)
    {
        LODGroupManager* m = managers[i];
        // A null manager leaves its slot unused instead of shifting the later ones, so index i
        // means the same manager in every array.
        if (m == nullptr)
            continue;
        const uint8_t* masks = nullptr;
        const float* fades = nullptr;
        int count = 0;
        m->ComputeCameraLOD(lod, &camera, delta, masks, fades, count);
        m->PurgeIdleCameras();
        results.lod.masks[i] = masks;
        results.lod.fades[i] = fades;
        results.lod.counts[i] = count;
        results.parameters.lodActiveMasks[i] = masks;
        results.parameters.lodActiveMaskCounts[i] = count;
    }
}
} // namespace

// The early returns leave results.isCulled untouched, so callers can tell a refused cull only if
// it was false beforehand. On a full run both fences are waited for before returning.
void Camera::CustomCull(uint32_t requestFlags, Shader* replacementShader, int replacementTag,
                        CameraCullResults& results)
{
    if (m_IsCulling)
    {
        WriteLogMessage("Recursive culling with the same camera is not possible.", 0, "", 0, kLogError,
                        GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;
    // The culling flag covers the pre-cull message too: a script that culls
    // this camera from it is refused instead of recursing without end. The
    // message goes to the game object only when there is one.
    m_IsCulling = true;
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr)
    {
        MessageData none;
        go->SendMessageAny(kOnPreCull, none);
    }
    // The pre-cull callbacks may have destroyed what culling needs.
    RendererScene* scene = GetRendererScene();
    if (((go == nullptr || !go->IsActive() || !IsActiveAndEnabled()) && (requestFlags & 1) == 0) || scene == nullptr)
    {
        // Without this reset, every later cull of this camera would be refused as recursive.
        m_IsCulling = false;
        return;
    }

    const bool occlusion = (requestFlags & 2) != 0 && scene->GetOcclusionData() != nullptr;
    results.output.useOcclusion = false;
    results.output.occlusionQuery = nullptr;
    // Runs after the pre-cull message, so changes a script makes there to the transform or clip
    // planes count in this cull.
    CalculateCullingParameters(results);
    results.cullLights = (requestFlags & 4) != 0;
    results.stereoCombinedCulling = (requestFlags & 8) != 0;
    results.renderPath = CalculateRenderingPath();
    results.cameraType = m_CameraType;
    results.useOcclusionCulling = occlusion;
    if (occlusion)
    {
        results.parameters.umbraTome = static_cast<const UmbraTome*>(scene->GetOcclusionData());
        results.parameters.gateStates = static_cast<const uint8_t*>(scene->GetOcclusionGates());
        results.output.useOcclusion = true;
    }

    CullGroups(GetInstanceID(), results.camera.cullingPlanes, 6, results.camera.position);

    // Pending renderers and dirty bounds are dealt with before FillCullingLists, so the lists
    // start from the current scene.
    Renderer::ProcessPendingRenderers(false);
    scene->UpdateDirtyBounds();

    if (g_TerrainCull != nullptr && results.camera.cullingMask != 0)
        g_TerrainCull(*this, results.camera);
    scene->FillCullingLists(results.parameters);
    dynamic_array<SceneNode>& nodes = results.cameraRendererNodes;
    dynamic_array<AABB>& bounds = results.cameraRendererBounds;
    nodes.clear();
    bounds.clear();
    for (IntermediateRenderer* r : m_IntermediateRenderers)
    {
        SceneNode n;
        n.renderer = r;
        n.layer = r->GetLayer();
        n.occlusionIndex = -1;
        nodes.push_back(n);
        AABB box;
        r->GetWorldAABB(box);
        bounds.push_back(box);
    }
    // The descriptor holds raw pointers into both arrays, so it is made after the last push_back;
    // growing either array later would leave it dangling.
    results.parameters.lists[kCullCameraIntermediateRenderers] =
        CullingListDescriptor{bounds.data(), nodes.data(), int(nodes.size())};
    results.parameters.lists[kCullTreeRenderers] = CullingListDescriptor{};
    results.PrepareOutput(results.parameters);
    PrepareLODData(*this, results);

    if (replacementShader != nullptr)
    {
        results.replacementShader = replacementShader;
        results.replacementTag = replacementTag;
    }
    else
    {
        results.replacementShader = GetReplacementShader();
        results.replacementTag =
            m_ReplacementTag.empty() ? -1 : ShaderTagRegistry::GetOrCreate(m_ReplacementTag.c_str());
    }
    if (results.cullLights && g_Lighting.prepareShadowCulling != nullptr)
        results.shadowCulling = g_Lighting.prepareShadowCulling(*this, results);

    // The memo and the node store are made on the first cull and kept by the camera for later
    // ones; the results only borrow them.
    if (m_CullingMemo == nullptr)
        m_CullingMemo = NewWithLabel<CullingMemo>(kMemRenderer);
    results.parameters.memo = m_CullingMemo;
    if (m_NodeStore == nullptr)
        m_NodeStore = NewWithLabel<RenderNodeStore>(kMemRenderer);
    results.nodeStore = m_NodeStore;
    // From here jobs may be using the parameters and output, so neither may be changed until
    // cullingFence is synced.
    scene->ScheduleCulling(results.cullingFence, JobFence(), results.parameters, results.output);
    ScheduleRendererTypeLists(results);
    if (results.cullLights && g_Lighting.cullLights != nullptr)
    {
        // Light culling normally overlaps the type-list jobs; the wait is made only when the hook
        // says it reads those lists.
        if (g_Lighting.lightCullingNeedsTypeLists != nullptr && g_Lighting.lightCullingNeedsTypeLists())
            SyncJobFence(results.typeListFence);
        g_Lighting.cullLights(*this, results);
    }
    SyncJobFence(results.cullingFence);
    InvokeAfterSceneCullingCallbacks(results.output.visible[kCullStaticRenderers],
                                     results.output.visible[kCullDynamicRenderers]);
    SyncJobFence(results.typeListFence);
    InvokeOnWillRenderObject(results.willRenderList);
    // Fetched after the OnWillRenderObject callbacks, so a camera move made there reaches the type
    // callbacks.
    const Matrix4x4f& view = GetWorldToCameraMatrix();
    for (int t = 0; t < kRendererTypeListCount; ++t)
        if (!results.typeLists[t].empty())
            InvokeRendererTypeCallbacks(t, results.typeLists[t].data(), int(results.typeLists[t].size()), this, view);

    // The culling flag stays set through all the callbacks above, so a script that culls this
    // camera from one of them is refused.
    results.isCulled = true;
    m_IsCulling = false;
}
