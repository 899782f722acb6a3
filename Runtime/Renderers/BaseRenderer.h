#pragma once

// BaseRenderer: what every drawable shares, a renderer component or a
// one-frame intermediate renderer: transform information, bounds, lightmap
// and probe settings, the 24-bit flag word, and the flattening into a render
// node. A renderer component is a Zazav::Component and a BaseRenderer at
// once; intermediate renderers are BaseRenderers alone.
//
// Also here: the per-renderer-type callback lists culling invokes for the
// visible renderers of each type, and the hooks through which the camera
// and light-probe modules (above this one) are reached.

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Renderers/RenderNode.h"
#include "platform/threads/PlatformAtomicWord.h"

class Material;
class ShaderPropertySheet;
class Transform;
class GameObject;

enum RendererType
{
    kRendererTypeNone = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 3,
    kRendererParticle = 4,
    kRendererTrail = 5,
    kRendererLine = 6,
    kRendererParticleSystem = 7,
    kRendererBillboard = 8,
    kRendererIntermediate = 9,
    kLastComponentRendererType = 8,
    kRendererTypeCount = 16,
};

struct TransformInfo
{
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    Matrix4x4f prevWorldMatrix = Matrix4x4f::identity;
    AABB worldAABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    AABB localAABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    uint32_t transformType = 0;
};

// Counts changes, on any renderer, of what its render node is made of:
// every NodeInputsChanged (dirty transforms and bounds among them), the
// previous-matrix store, the visibility bit, a changed probe cell. A fill
// that finds it where it was when it kept a run of nodes knows that none of
// their renderers changed since; what a node takes from its scene node is
// checked item by item.
extern AtomicWord<uint64_t> g_RenderNodeInputEpoch;
inline uint64_t GetRenderNodeInputEpoch()
{
    return g_RenderNodeInputEpoch.load(__ATOMIC_RELAXED);
}
inline void TouchRenderNodeInputs()
{
    g_RenderNodeInputEpoch.fetch_add(1, __ATOMIC_RELAXED);
}

class BaseRenderer
{
public:
    explicit BaseRenderer(int rendererType);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Virtual operations, in table order.
    virtual int FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request);
    virtual void InvokeTypeCallbacks();
    virtual void BecameVisible()
    {
        m_Flags |= kRendererVisibleBit;
        TouchRenderNodeInputs();
    }
    virtual void BecameInvisible()
    {
        m_Flags &= ~uint32_t(kRendererVisibleBit);
        TouchRenderNodeInputs();
    }
    virtual int GetLayer() const = 0;
    virtual int GetMaterialCount() const = 0;
    // The material's instance id (0 for an empty slot).
    virtual int32_t GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual int32_t GetStaticBatchIndex() const { return 0; }
    virtual void StorePreviousMatrix()
    {
        m_TransformInfo.prevWorldMatrix = m_TransformInfo.worldMatrix;
        // Nothing changed since the last store: the previous matrix already
        // was the world matrix.
        if (m_NodeInputVersion != m_PreviousMatrixVersion)
        {
            m_PreviousMatrixVersion = ++m_NodeInputVersion;
            TouchRenderNodeInputs();
        }
    }
    virtual void UpdateTransformInfo() = 0;
    // The renderer scene tells a moved node's renderer its new handle.
    virtual void SetSceneHandle(int) {}
    // The component's instance id and name for nodes and messages; 0 and
    // "" for renderers that are not components.
    virtual int32_t GetRendererInstanceID() const { return 0; }
    virtual const char* GetRendererName() const { return ""; }

    // Refreshes the transform information when either dirty flag is set.
    const TransformInfo& GetTransformInfo();
    void GetWorldAABB(AABB& out);
    void GetLocalAABB(AABB& out);
    const TransformInfo& GetTransformInfoRaw() const { return m_TransformInfo; }

    // From a copy of its own: job threads read the type while the main
    // thread writes the other bits of the flags (the visible bit at culling).
    int GetRendererType() const { return m_RendererType; }
    bool IsComponentRenderer() const { return GetRendererType() <= kLastComponentRendererType; }
    uint32_t GetFlags() const { return m_Flags; }

    int GetCastShadows() const { return int((m_Flags & kCastShadowsMask) >> kCastShadowsShift); }
    void SetCastShadows(int mode) { SetBits(kCastShadowsMask, kCastShadowsShift, uint32_t(mode)); }
    bool GetReceiveShadows() const { return (m_Flags & kReceiveShadowsBit) != 0; }
    void SetReceiveShadows(bool on) { SetBits(kReceiveShadowsBit, 8, on ? 1u : 0u); }
    int GetMotionVectors() const { return int((m_Flags & kMotionVectorsMask) >> kMotionVectorsShift); }
    void SetMotionVectors(int mode) { SetBits(kMotionVectorsMask, kMotionVectorsShift, uint32_t(mode)); }
    int GetReflectionProbeUsage() const
    {
        return int((m_Flags & kReflectionProbeUsageMask) >> kReflectionProbeUsageShift);
    }
    void SetReflectionProbeUsage(int mode)
    {
        SetBits(kReflectionProbeUsageMask, kReflectionProbeUsageShift, uint32_t(mode));
    }
    int GetLightProbeUsage() const { return int((m_Flags & kLightProbeUsageMask) >> kLightProbeUsageShift); }
    void SetLightProbeUsage(int mode) { SetBits(kLightProbeUsageMask, kLightProbeUsageShift, uint32_t(mode)); }
    bool IsVisibleInScene() const { return (m_Flags & kRendererVisibleBit) != 0; }

    // which 0 = baked, 1 = real-time; 0xFFFF reads as -1.
    int GetLightmapIndex(int which = 0) const;
    void SetLightmapIndex(int value, int which = 0);
    const Vector4f& GetLightmapST(int which = 0) const { return which == 0 ? m_LightmapST : m_LightmapSTDynamic; }
    void SetLightmapST(const Vector4f& st, int which = 0)
    {
        (which == 0 ? m_LightmapST : m_LightmapSTDynamic) = st;
        NodeInputsChanged();
    }

    const StaticBatchInfo& GetStaticBatchInfo() const { return m_StaticBatchInfo; }
    uint32_t GetLayeringKey() const { return uint32_t(m_LayeringKey[0]) << 16 | m_LayeringKey[1]; }
    int32_t GetLastLightProbeTetIndex() const { return m_LastLightProbeTetIndex; }
    ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }
    void ClearDirtyFlags()
    {
        m_TransformDirty = m_BoundsDirty = false;
        NodeInputsChanged();
    }

    // Counts changes to the renderer's own state a render node is made of
    // (transform information, static batch, sorting, lightmaps, probes,
    // property sheet, the derived type's mesh settings); what a node also
    // takes from elsewhere (flags, layer, meshes, materials) is compared
    // where it is reused. Every writer of that state calls NodeInputsChanged.
    uint64_t GetNodeInputVersion() const { return m_NodeInputVersion; }
    void NodeInputsChanged()
    {
        ++m_NodeInputVersion;
        TouchRenderNodeInputs();
    }
    // True when the probe step of flattening is the plain one (no anchor,
    // nothing to sample light probes with), which depends on nothing but the
    // flags and the renderer's bounds.
    bool HasPlainProbeData() const;

    // The flattening's steps, for per-type flattenings that run them alone.
    void FlattenBasicData(RenderNode& node, float lodFade);
    // The same with the layer and instance id the caller knows.
    void FlattenBasicData(RenderNode& node, float lodFade, int layer, int32_t instanceID);
    // The same without taking the node's reference on the property sheet.
    void FlattenBasicDataUnheld(RenderNode& node, float lodFade, int layer, int32_t instanceID);
    void FlattenProbeData(RenderNode& node);
    void FlattenMaterials(RenderNode& node, PagedBuffer& buffer);
    static void ResetProbeData(RenderNode& node);

    // The probe anchor and proxy-volume override as instance ids.
    int32_t GetProbeAnchor() const { return m_ProbeAnchor; }
    int32_t GetLightProbeVolumeOverride() const { return m_LightProbeVolumeOverride; }

protected:
    void SetBits(uint32_t mask, int shift, uint32_t value)
    {
        m_Flags = (m_Flags & ~mask) | ((value << shift) & mask);
        NodeInputsChanged();
    }
    void SetLayeringKey(int sortingLayerValue, int sortingOrder)
    {
        m_LayeringKey[0] = uint16_t(sortingLayerValue + 0x8000);
        m_LayeringKey[1] = uint16_t(sortingOrder + 0x8000);
        NodeInputsChanged();
    }

    TransformInfo m_TransformInfo;
    StaticBatchInfo m_StaticBatchInfo;
    uint16_t m_LayeringKey[2] = {0x8000, 0x8000};
    uint32_t m_Reserved = 0;
    ShaderPropertySheet* m_CustomProperties = nullptr;
    Vector4f m_LightmapST{1, 1, 0, 0};
    Vector4f m_LightmapSTDynamic{1, 1, 0, 0};
    uint16_t m_LightmapIndex = 0xFFFF;
    uint16_t m_LightmapIndexDynamic = 0xFFFF;
    int32_t m_LastLightProbeTetIndex = -1;
    uint32_t m_Flags;
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    const uint8_t m_RendererType;
    int32_t m_LightProbeVolumeOverride = 0; // GameObject
    int32_t m_ProbeAnchor = 0;              // Transform
    // The renderer's serial in the high half (no two renderers, even at one
    // address in turn, share a version), its changes in the low half.
    uint64_t m_NodeInputVersion;
    uint64_t m_PreviousMatrixVersion = ~uint64_t(0);
};

// Reserves n material entries at the end of the buffer; a full page is
// replaced by a new one of max(n entries, 32768 bytes). Null when the page
// allocator refuses.
RenderNodeMaterial* ReserveRenderNodeMaterials(PagedBuffer& buffer, int count);
// The same when the current page has room (inline), else the above.
inline RenderNodeMaterial* ReserveRenderNodeMaterialsFast(PagedBuffer& buffer, int count)
{
    if (void* p = buffer.Reserve(size_t(count) * sizeof(RenderNodeMaterial)))
        return static_cast<RenderNodeMaterial*>(p);
    return ReserveRenderNodeMaterials(buffer, count);
}

// The material step of flattening in a form job threads may run: materials
// are looked up without loading, and a material that is not loaded or not
// built makes it fail (the references taken so far are released; the
// renderer is then filled on the main thread).
bool FlattenMaterialsInJob(BaseRenderer& renderer, PagedBuffer& buffer, RenderNode& node);
// The same, with a chunk's memo of the material last found for an id.
bool FlattenMaterialsInJob(BaseRenderer& renderer, PagedBuffer& buffer, RenderNode& node, int32_t& memoID,
                           Material*& memoMaterial);

// Releases what a node holds of its property sheet and materials.
void ReleaseRenderNodeReferences(RenderNode& node);

// ---- per-renderer-type callbacks ----
typedef void (*RendererTypeCallback)(BaseRenderer** renderers, int count, void* camera,
                                     const Matrix4x4f& worldToCamera);
typedef void (*RendererTypeCallbackWithData)(void* userData, BaseRenderer** renderers, int count, void* camera,
                                             const Matrix4x4f& worldToCamera);
enum
{
    kMaxRendererTypeCallbacks = 64
};
// False when the type's list is full (logged) or the type is out of range.
bool RegisterRendererTypeCallback(int rendererType, RendererTypeCallback callback);
bool RegisterRendererTypeCallbackWithData(int rendererType, RendererTypeCallbackWithData callback, void* userData);
void UnregisterRendererTypeCallbacks(int rendererType);
// Removes the first entry of this function (and user data, for an entry that
// takes it); the later ones move up.
void UnregisterRendererTypeCallback(int rendererType, void* function, void* userData = nullptr);
bool IsRendererTypeCallbackRegistered(int rendererType, void* function);
int RendererTypeCallbackCount(int rendererType);
bool HasRendererTypeCallbacks(int rendererType);
void InvokeRendererTypeCallbacks(int rendererType, BaseRenderer** renderers, int count, void* camera,
                                 const Matrix4x4f& worldToCamera);

// What the camera module installs: the render manager's current camera and
// its world-to-camera matrix (false: no camera).
typedef bool (*CurrentCameraQuery)(void** camera, Matrix4x4f* worldToCamera);
void SetCurrentCameraQuery(CurrentCameraQuery query);

// What the light-probe module installs: the sampling of a position from a
// start cell (false with cell -1 when there are no probes).
typedef bool (*LightProbeSamplingFunction)(const Vector3f& position, int startCell, LightProbeSamplingCoordinates& out);
void SetLightProbeSamplingFunction(LightProbeSamplingFunction function);
LightProbeSamplingFunction GetLightProbeSamplingFunction();

// What the proxy-volume module installs: the render-data index of the
// renderer's proxy volume, -1 when it has none registered.
typedef int (*LightProbeProxyVolumeIndexFunction)(const BaseRenderer& renderer);
void SetLightProbeProxyVolumeIndexFunction(LightProbeProxyVolumeIndexFunction function);

// What the reflection-probe module installs: the renderer's probe sampling
// box over its world box and the two fixed indices (-1 unless its anchor is
// a probe); asked only for renderers with a probe anchor. Without it the box
// follows the anchor and the indices stay -1.
typedef void (*ReflectionProbeSamplingFunction)(const BaseRenderer& renderer, const AABB& box, AABB& outBox,
                                                int& outIndex, int& outImportance);
void SetReflectionProbeSamplingFunction(ReflectionProbeSamplingFunction function);
