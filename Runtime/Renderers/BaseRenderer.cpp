/*
 * Flattens a renderer's state into a RenderNode, and keeps the per-type callback lists and the
 * global hooks that supply camera and probe data. FlattenToRenderNode refreshes stale transform
 * data, then fills in basic data, probe data and materials; the probe step must follow the basic
 * one because it reads the flags copied there. Flattening takes references on the property sheet
 * and on shared material data, and ReleaseRenderNodeReferences gives them back. Material entries
 * live in a PagedBuffer that the node merely points into, so the buffer must outlast the node.
 */
#include "Runtime/Renderers/BaseRenderer.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Objects/CallbackArray.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The function pointer is stored without its type; takesUserData records which of the two
// signatures to cast it back to before the call.
struct TypeCallbackEntry
{
    void* function;
    void* userData;
    bool takesUserData;
};

// Live entries are packed in slots 0 to count - 1, in registration order, which is also the order
// they are invoked in.
struct TypeCallbackList
{
    TypeCallbackEntry entries[kMaxRendererTypeCallbacks];
    int count = 0;
};

// Indexed directly by renderer type, so every function that takes a type checks its range first.
TypeCallbackList g_TypeCallbacks[kRendererTypeCount];
CurrentCameraQuery g_CurrentCamera = nullptr;
LightProbeSamplingFunction g_LightProbeSampling = nullptr;
LightProbeProxyVolumeIndexFunction g_ProxyVolumeIndex = nullptr;
ReflectionProbeSamplingFunction g_ReflectionProbeSampling = nullptr;

// A bad type or null function fails silently; a full list also logs. Duplicates are accepted, so a
// function registered twice is invoked twice.
bool AddTypeCallback(int type, void* function, void* userData, bool takesUserData)
{
    if (type < 0 || type >= kRendererTypeCount || function == nullptr)
        return false;
    TypeCallbackList& list = g_TypeCallbacks[type];
    if (list.count >= kMaxRendererTypeCallbacks)
    {
        callback_detail::LogRegistrationFailed();
        return false;
    }
    list.entries[list.count++] = TypeCallbackEntry{function, userData, takesUserData};
    return true;
}
} // namespace

AtomicWord<uint64_t> g_RenderNodeInputEpoch{1};

namespace
{
// The serial sits in the upper 32 bits: the first renderer starts at 1 << 32, the second at 2 <<
// 32. The zeroed low half leaves room for 2^32 steps before one renderer's versions could meet the
// next one's. Relaxed ordering is enough because only the uniqueness of the serial matters.
uint64_t NewRendererVersionBase()
{
    static AtomicWord<uint64_t> s_Serial{0};
    return (s_Serial.fetch_add(1, __ATOMIC_RELAXED) + 1) << 32;
}
} // namespace

// The type is kept both in the flags and in its own byte, masked the same way so that the two
// agree and a stray value cannot spill into the other flag bits.
BaseRenderer::BaseRenderer(int rendererType)
    : m_Flags((uint32_t(rendererType) & kRendererTypeMask) | 0x540u),
      m_RendererType(uint8_t(uint32_t(rendererType) & kRendererTypeMask)), m_NodeInputVersion(NewRendererVersionBase())
{
}

BaseRenderer::~BaseRenderer() = default;

// Recomputes lazily: one update serves both dirty flags, so both are cleared together. The result
// refers to the member itself, so a later refresh changes what the caller sees through it.
const TransformInfo& BaseRenderer::GetTransformInfo()
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = m_BoundsDirty = false;
        NodeInputsChanged();
    }
    return m_TransformInfo;
}

void BaseRenderer::GetWorldAABB(AABB& out)
{
    out = GetTransformInfo().worldAABB;
}

void BaseRenderer::GetLocalAABB(AABB& out)
{
    out = GetTransformInfo().localAABB;
}

// 0xFFFF is the stored form of "no lightmap" and reads back as -1. Zero for which selects the
// first index; any other value selects the dynamic one.
int BaseRenderer::GetLightmapIndex(int which) const
{
    uint16_t v = which == 0 ? m_LightmapIndex : m_LightmapIndexDynamic;
    return v == 0xFFFF ? -1 : int(v);
}

// An unusable value still overwrites the old index: 70000 logs an error, stores 0xFFFF and reads
// back as -1. Passing -1 clears the index without logging.
void BaseRenderer::SetLightmapIndex(int value, int which)
{
    uint16_t stored = 0xFFFF;
    if (value >= 0 && value <= 0xFFFF)
        stored = uint16_t(value);
    else if (value != -1)
        LogErrorObjectF(GetRendererInstanceID(), "Lightmap index must be less than %d", 65535);
    (which == 0 ? m_LightmapIndex : m_LightmapIndexDynamic) = stored;
    NodeInputsChanged();
}

// Mirrors the early-out test in FlattenProbeData, but on m_Flags instead of the node's copy.
// Change the two together, or callers will disagree with the flattening about which renderers need
// the full probe steps.
bool BaseRenderer::HasPlainProbeData() const
{
    const uint32_t probeBits = m_Flags & (kLightProbeUsageMask | kFixedLightProbeCellBit);
    return m_ProbeAnchor == 0 &&
           (probeBits == 0 || (probeBits == 1u << kLightProbeUsageShift && g_LightProbeSampling == nullptr));
}

void BaseRenderer::InvokeTypeCallbacks()
{
    void* camera = nullptr;
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    if (g_CurrentCamera == nullptr || !g_CurrentCamera(&camera, &worldToCamera))
    {
        // A query that fails may already have written to its outputs, so both are put back to
        // neutral values.
        camera = nullptr;
        worldToCamera = Matrix4x4f::identity;
    }
    BaseRenderer* self = this;
    InvokeRendererTypeCallbacks(GetRendererType(), &self, 1, camera, worldToCamera);
}

// Renderers that are not components are flattened with instance ID 0.
void BaseRenderer::FlattenBasicData(RenderNode& node, float lodFade)
{
    FlattenBasicData(node, lodFade, GetLayer(), IsComponentRenderer() ? GetRendererInstanceID() : 0);
}

// Adds the property sheet reference that ReleaseRenderNodeReferences later drops.
void BaseRenderer::FlattenBasicData(RenderNode& node, float lodFade, int layer, int32_t instanceID)
{
    FlattenBasicDataUnheld(node, lodFade, layer, instanceID);
    if (m_CustomProperties != nullptr)
        m_CustomProperties->AddRef();
}

// Copies the property sheet pointer without taking a reference, so the caller must account for one
// before the node goes through ReleaseRenderNodeReferences. It reads m_TransformInfo as it stands,
// so any pending refresh must come first. Materials, light probe coordinates and draw functions
// are not written here.
void BaseRenderer::FlattenBasicDataUnheld(RenderNode& node, float lodFade, int layer, int32_t instanceID)
{
    node.rendererData = 0;
    node.sortBias = 0.0f;
    node.reserved2 = 0;
    node.subsetIndexOffset = 0;
    node.lightProbeProxyVolumeIndex = -1;
    node.reflectionProbeIndexA = -1;
    node.reflectionProbeIndexB = -1;
    node.worldMatrix = m_TransformInfo.worldMatrix;
    node.prevWorldMatrix = m_TransformInfo.prevWorldMatrix;
    node.worldAABB = m_TransformInfo.worldAABB;
    node.localAABB = m_TransformInfo.localAABB;
    node.transformType = m_TransformInfo.transformType;
    node.staticBatchInfo = m_StaticBatchInfo;
    // Packs two values into one word: 2 and 5 become 0x00020005.
    node.layeringKey = uint32_t(m_LayeringKey[0]) << 16 | m_LayeringKey[1];
    node.reserved0 = m_Reserved;
    node.customProperties = m_CustomProperties;
    node.lightmapST = m_LightmapST;
    node.lightmapSTDynamic = m_LightmapSTDynamic;
    node.lightmapIndex = m_LightmapIndex;
    node.lightmapIndexDynamic = m_LightmapIndexDynamic;
    node.lastLightProbeTetIndex = m_LastLightProbeTetIndex;
    node.flags = m_Flags & kRendererFlagsMask;
    // The hashes are taken at this moment; both words are zero when there is no sheet.
    if (m_CustomProperties != nullptr)
    {
        node.customPropertiesWordA = m_CustomProperties->GetFullHash();
        node.customPropertiesWordB = m_CustomProperties->GetLayoutHash();
    }
    else
    {
        node.customPropertiesWordA = 0;
        node.customPropertiesWordB = 0;
    }
    node.reserved1 = 0;
    node.lodFade = lodFade;
    node.layer = layer;
    node.instanceID = instanceID;
    node.renderer = this;
}

// Besides filling the node, this updates m_LastLightProbeTetIndex, which is handed to the sampler
// on the next call.
void BaseRenderer::FlattenProbeData(RenderNode& node)
{
    // Most renderers have no anchor, and either no light probes or nothing
    // to sample them with: the general steps below reduce to these.
    const uint32_t probeBits = node.flags & (kLightProbeUsageMask | kFixedLightProbeCellBit);
    if (m_ProbeAnchor == 0 &&
        (probeBits == 0 || (probeBits == 1u << kLightProbeUsageShift && g_LightProbeSampling == nullptr)))
    {
        node.reflectionProbeSampleAABB = m_TransformInfo.worldAABB;
        node.reflectionProbeIndexA = -1;
        node.reflectionProbeIndexB = -1;
        node.lightProbeProxyVolumeIndex = -1;
        // Reaching this with bits set means usage 1 and no sampler, so the remembered cell is
        // dropped too. Inputs are touched only if there was a cell to forget.
        if (probeBits != 0)
        {
            node.lightProbeCoordinates = LightProbeSamplingCoordinates();
            if (m_LastLightProbeTetIndex != -1)
                TouchRenderNodeInputs();
            m_LastLightProbeTetIndex = -1;
        }
        return;
    }
    // Reflection-probe sampling bounds: the world box, or the box moved to
    // the anchor's position.
    Transform* anchor = nullptr;
    if (m_ProbeAnchor != 0)
    {
        // An ID that does not resolve to a live Transform leaves anchor null, and sampling stays
        // at the centre of the world box. The reflection hook below is still asked, because it
        // tests the ID and not the pointer.
        Object* o = instance_id_map_detail::FindLive(m_ProbeAnchor);
        anchor = o != nullptr && o->Is<Transform>() ? static_cast<Transform*>(o) : nullptr;
    }
    node.reflectionProbeSampleAABB = m_TransformInfo.worldAABB;
    node.reflectionProbeIndexA = -1;
    node.reflectionProbeIndexB = -1;
    Vector3f samplePosition = m_TransformInfo.worldAABB.center;
    if (anchor != nullptr)
    {
        samplePosition = anchor->GetPosition();
        node.reflectionProbeSampleAABB = AABB(samplePosition, m_TransformInfo.worldAABB.extent);
    }
    // Without an anchor the box is the world box and there are no fixed
    // indices: nothing to ask.
    if (g_ReflectionProbeSampling != nullptr && m_ProbeAnchor != 0)
    {
        // Both start at -1, so a hook that writes neither leaves the node without probes. The
        // value received as importance ends up in reflectionProbeIndexB, and both must fit in 16
        // bits.
        int index = -1, importance = -1;
        g_ReflectionProbeSampling(*this, m_TransformInfo.worldAABB, node.reflectionProbeSampleAABB, index, importance);
        node.reflectionProbeIndexA = int16_t(index);
        node.reflectionProbeIndexB = int16_t(importance);
    }

    // Usage 2 needs a registered proxy volume; without one it falls back to
    // blending probes.
    node.lightProbeProxyVolumeIndex = -1;
    int usage = node.GetLightProbeUsage();
    if (usage == 2 && g_ProxyVolumeIndex != nullptr)
    {
        int index = g_ProxyVolumeIndex(*this);
        // A negative index means no volume and drops through to the fallback. With a volume, the
        // function returns without writing light probe coordinates.
        if (index >= 0)
        {
            node.lightProbeProxyVolumeIndex = int16_t(index);
            return;
        }
    }
    if (usage == 2)
    {
        // Only the node's flags change. The renderer keeps usage 2, so the next flattening looks
        // for a volume again.
        node.flags = (node.flags & ~uint32_t(kLightProbeUsageMask)) | (1u << kLightProbeUsageShift);
        usage = 1;
    }
    if (usage != 1)
        return;
    // With a fixed cell the sampler is skipped, and the stored index is used as it is and left
    // unchanged.
    if (node.flags & kFixedLightProbeCellBit)
    {
        node.lightProbeCoordinates = LightProbeSamplingCoordinates();
        node.lightProbeCoordinates.cellIndex = m_LastLightProbeTetIndex;
        return;
    }
    LightProbeSamplingCoordinates coordinates;
    if (g_LightProbeSampling == nullptr || !g_LightProbeSampling(samplePosition, m_LastLightProbeTetIndex, coordinates))
    {
        coordinates = LightProbeSamplingCoordinates();
        coordinates.cellIndex = -1;
    }
    node.lightProbeCoordinates = coordinates;
    // Compared before it is overwritten: staying in cell 7 touches nothing, while going from 7 to
    // 9, or to -1 after a failed sampling, does.
    if (m_LastLightProbeTetIndex != coordinates.cellIndex)
        TouchRenderNodeInputs();
    m_LastLightProbeTetIndex = coordinates.cellIndex;
}

// Tries the current page first, then adds one of at least 32768 bytes: a 200-byte request gets a
// 32768-byte page, a 40000-byte request one of 40000. Returns null if no page can be allocated.
RenderNodeMaterial* ReserveRenderNodeMaterials(PagedBuffer& buffer, int count)
{
    size_t bytes = size_t(count) * sizeof(RenderNodeMaterial);
    void* p = buffer.Reserve(bytes);
    if (p == nullptr)
    {
        if (!buffer.AllocatePage(std::max<size_t>(bytes, 32768)))
            return nullptr;
        p = buffer.Reserve(bytes);
    }
    return static_cast<RenderNodeMaterial*>(p);
}

namespace
{
// sharedData can end up null, when there is no default material or when acquiring its data yields
// nothing, so readers must check it. The queue is set to -1 instead of being read from the
// fallback.
void DefaultMaterialEntry(RenderNodeMaterial& entry, bool inJob)
{
    Material* fallback = Material::GetDefaultMaterial();
    entry.sharedData = nullptr;
    if (fallback != nullptr)
        entry.sharedData = inJob ? fallback->TryAcquireSharedMaterialData() : fallback->AcquireSharedMaterialData();
    entry.customRenderQueue = -1;
    entry.reserved = 0;
}
} // namespace

// Each slot gets an entry even if its material is missing, of another type or without shared data;
// the default takes its place, so entry i still matches material slot i. If the buffer cannot
// supply memory, the node ends up with no materials.
void BaseRenderer::FlattenMaterials(RenderNode& node, PagedBuffer& buffer)
{
    int n = GetMaterialCount();
    node.materialCount = n > 0 ? n : 0;
    node.materials = nullptr;
    if (n < 1)
        return;
    RenderNodeMaterial* entries = ReserveRenderNodeMaterials(buffer, n);
    if (entries == nullptr)
    {
        node.materialCount = 0;
        return;
    }
    node.materials = entries;
    for (int i = 0; i < n; ++i)
    {
        Object* o = DereferenceInstanceID(GetMaterial(i));
        Material* material = o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
        SharedMaterialData* data = material != nullptr ? material->AcquireSharedMaterialData() : nullptr;
        if (data != nullptr)
        {
            entries[i].sharedData = data;
            entries[i].customRenderQueue = material->GetCustomRenderQueue();
            entries[i].reserved = 0;
        }
        else
            DefaultMaterialEntry(entries[i], false);
    }
}

// Starts with an empty memo. ID 0 is a fitting initial value because empty slots are handled
// before the memo is consulted.
bool FlattenMaterialsInJob(BaseRenderer& renderer, PagedBuffer& buffer, RenderNode& node)
{
    int32_t memoID = 0;
    Material* memoMaterial = nullptr;
    return FlattenMaterialsInJob(renderer, buffer, node, memoID, memoMaterial);
}

// Unlike FlattenMaterials, a nonzero ID whose data cannot be acquired fails the whole node instead
// of falling back to the default. On false, node.materials is null and no material references
// remain held.
bool FlattenMaterialsInJob(BaseRenderer& renderer, PagedBuffer& buffer, RenderNode& node, int32_t& memoID,
                           Material*& memoMaterial)
{
    int n = renderer.GetMaterialCount();
    node.materialCount = n > 0 ? n : 0;
    node.materials = nullptr;
    if (n < 1)
        return true;
    RenderNodeMaterial* entries = ReserveRenderNodeMaterials(buffer, n);
    if (entries == nullptr)
        return false;
    for (int i = 0; i < n; ++i)
    {
        int32_t id = renderer.GetMaterial(i);
        if (id == 0)
        {
            DefaultMaterialEntry(entries[i], true);
            continue;
        }
        // Runs of the same ID share one lookup: IDs 5, 5, 8 need two. A failed lookup is
        // remembered as well. The memo holds a bare pointer without a reference, so a caller
        // passing it from renderer to renderer must not keep it past the material's lifetime.
        Material* material = memoMaterial;
        if (id != memoID)
        {
            Object* o = instance_id_map_detail::FindLive(id);
            material = o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
            memoID = id;
            memoMaterial = material;
        }
        SharedMaterialData* data = material != nullptr ? material->TryAcquireSharedMaterialData() : nullptr;
        if (data == nullptr)
        {
            // Undoes the slots already filled: a failure at slot 2 releases 0 and 1. Default
            // entries may hold null, hence the check.
            for (int k = 0; k < i; ++k)
                if (entries[k].sharedData != nullptr)
                    entries[k].sharedData->ReleaseReference();
            node.materialCount = 0;
            return false;
        }
        entries[i].sharedData = data;
        entries[i].customRenderQueue = material->GetCustomRenderQueue();
        entries[i].reserved = 0;
    }
    // Published only once every entry is filled, so a failed attempt never exposes a partial
    // array.
    node.materials = entries;
    return true;
}

// Points the memo at another material. References still counted in memo.held belong to the old
// data, so they are handed to the context before that pointer is overwritten. The new data may be
// null, which the caller has to check.
void FillRenderNodeMaterialMemo(RenderNodeChunkContext& context, RenderNodeMaterialMemo& memo, int32_t id)
{
    if (memo.held > 0)
    {
        RenderNodeHeldReference spilled{memo.data, memo.held, kMemMaterial};
        context.SpillHeld(spilled);
        memo.held = 0;
    }
    Material* material = nullptr;
    if (id == 0)
        material = Material::GetDefaultMaterial();
    else
    {
        Object* o = instance_id_map_detail::FindLive(id);
        material = o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
    }
    memo.id = id;
    memo.material = material;
    memo.data = material != nullptr ? material->GetReadySharedMaterialData() : nullptr;
    // ID 0 resolves to the default material but keeps queue -1, matching DefaultMaterialEntry.
    memo.customRenderQueue = id != 0 && material != nullptr ? material->GetCustomRenderQueue() : -1;
}

// Clears the usages in the node alone; the renderer's own flags stay as they are.
void BaseRenderer::ResetProbeData(RenderNode& node)
{
    node.flags &= ~uint32_t(kReflectionProbeUsageMask | kLightProbeUsageMask);
    node.lightProbeProxyVolumeIndex = int16_t(-1);
    node.reflectionProbeIndexA = int16_t(-1);
}

// Overwrites the slot at request.nodeIndex without releasing what it held, so references from an
// earlier use must be dropped beforehand.
int BaseRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request)
{
    // The flatten steps read m_TransformInfo directly, so it has to be current before they run.
    // Unlike GetTransformInfo, this refresh does not call NodeInputsChanged.
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = m_BoundsDirty = false;
    }
    RenderNode& node = nodes[request.nodeIndex];
    FlattenBasicData(node, request.lodFade);
    FlattenProbeData(node);
    FlattenMaterials(node, *request.materialBuffer);
    // None of the steps above write these fields, so they are cleared here to keep old slot
    // contents from showing through.
    node.typeRecord = nullptr;
    node.drawFunction = nullptr;
    node.drawMotionVectorsFunction = nullptr;
    node.batchDrawFunction = nullptr;
    node.cleanupFunction = nullptr;
    node.batchFlag = 0;
    return int(request.nodeIndex);
}

// Each pointer is nulled once released, which makes a second call on the same node harmless. The
// materials array itself is not freed, since it belongs to the buffer.
void ReleaseRenderNodeReferences(RenderNode& node)
{
    if (node.customProperties != nullptr)
    {
        node.customProperties->Release(kMemShader);
        node.customProperties = nullptr;
    }
    if (node.materials != nullptr)
        for (int i = 0; i < node.materialCount; ++i)
            if (node.materials[i].sharedData != nullptr)
            {
                node.materials[i].sharedData->ReleaseReference();
                node.materials[i].sharedData = nullptr;
            }
}

// ---- per-renderer-type callbacks ----

bool RegisterRendererTypeCallback(int rendererType, RendererTypeCallback callback)
{
    return AddTypeCallback(rendererType, reinterpret_cast<void*>(callback), nullptr, false);
}

bool RegisterRendererTypeCallbackWithData(int rendererType, RendererTypeCallbackWithData callback, void* userData)
{
    return AddTypeCallback(rendererType, reinterpret_cast<void*>(callback), userData, true);
}

// Resetting the count is enough, because readers stop there and later registrations overwrite the
// old slots.
void UnregisterRendererTypeCallbacks(int rendererType)
{
    if (rendererType >= 0 && rendererType < kRendererTypeCount)
        g_TypeCallbacks[rendererType].count = 0;
}

// Removes the first match only, so a duplicate needs a second call. User data is compared only for
// entries that take it.
void UnregisterRendererTypeCallback(int rendererType, void* function, void* userData)
{
    if (rendererType < 0 || rendererType >= kRendererTypeCount)
        return;
    TypeCallbackList& list = g_TypeCallbacks[rendererType];
    for (uint32_t i = 0; i < uint32_t(list.count); ++i)
    {
        const TypeCallbackEntry& e = list.entries[i];
        if (e.function != function || (e.takesUserData && e.userData != userData))
            continue;
        // Shifts later entries down to keep the calling order: removing B from A, B, C leaves A,
        // C.
        for (uint32_t k = i; k + 1 < uint32_t(list.count); ++k)
            list.entries[k] = list.entries[k + 1];
        --list.count;
        return;
    }
}

// Looks at the function alone, so it also returns true for an entry registered with different user
// data.
bool IsRendererTypeCallbackRegistered(int rendererType, void* function)
{
    if (rendererType < 0 || rendererType >= kRendererTypeCount)
        return false;
    const TypeCallbackList& list = g_TypeCallbacks[rendererType];
    for (uint32_t i = 0; i < uint32_t(list.count); ++i)
        if (list.entries[i].function == function)
            return true;
    return false;
}

int RendererTypeCallbackCount(int rendererType)
{
    return rendererType >= 0 && rendererType < kRendererTypeCount ? int(g_TypeCallbacks[rendererType].count) : 0;
}

bool HasRendererTypeCallbacks(int rendererType)
{
    return rendererType >= 0 && rendererType < kRendererTypeCount && g_TypeCallbacks[rendererType].count > 0;
}

void InvokeRendererTypeCallbacks(int rendererType, BaseRenderer** renderers, int count, void* camera,
                                 const Matrix4x4f& worldToCamera)
{
    if (rendererType < 0 || rendererType >= kRendererTypeCount)
        return;
    const TypeCallbackList& list = g_TypeCallbacks[rendererType];
    // The count is read again on each pass, so a callback appended to this list by a running one
    // is invoked in the same call.
    for (int i = 0; i < list.count; ++i)
    {
        const TypeCallbackEntry& e = list.entries[i];
        // The pointer must be cast back to the type it was registered with; calling it through the
        // other signature would be undefined behaviour.
        if (e.takesUserData)
            reinterpret_cast<RendererTypeCallbackWithData>(e.function)(e.userData, renderers, count, camera,
                                                                       worldToCamera);
        else
            reinterpret_cast<RendererTypeCallback>(e.function)(renderers, count, camera, worldToCamera);
    }
}

// With a null query, InvokeTypeCallbacks passes a null camera and an identity matrix.
void SetCurrentCameraQuery(CurrentCameraQuery query)
{
    g_CurrentCamera = query;
}

// Null turns sampling off: usage 1 without a fixed cell then yields default coordinates. It also
// changes what HasPlainProbeData returns for such renderers.
void SetLightProbeSamplingFunction(LightProbeSamplingFunction function)
{
    g_LightProbeSampling = function;
}

LightProbeSamplingFunction GetLightProbeSamplingFunction()
{
    return g_LightProbeSampling;
}

// With null, both reflection probe indices in flattened nodes stay at -1.
void SetReflectionProbeSamplingFunction(ReflectionProbeSamplingFunction function)
{
    g_ReflectionProbeSampling = function;
}

// With null, usage 2 is flattened as usage 1.
void SetLightProbeProxyVolumeIndexFunction(LightProbeProxyVolumeIndexFunction function)
{
    g_ProxyVolumeIndex = function;
}
