/*
 * Connects a game object's mesh to its renderer and turns the renderer into render nodes for the
 * queue. A MeshFilter hands its mesh id to the MeshRenderer beside it, which caches the resolved
 * mesh and registers with it for change messages. Nodes are filled in jobs; work that needs an
 * upload or a transform update is deferred to the main thread. To save work, a job fill keeps an
 * image of the finished node, later fills copy it while its version and key still hold, and a
 * whole chunk can be kept when nothing it depends on moved. The reuse paths depend on
 * NodeInputsChanged being called whenever the renderer's own inputs change.
 */
#include "Runtime/Renderers/MeshRenderer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// Sections: mesh filter; mesh renderer; render nodes; registration.

namespace
{
// An id that resolves to nothing, or to an object that isn't a mesh, gives null, so callers need a
// single test.
Mesh* ResolveMesh(int32_t id)
{
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<Mesh>() ? static_cast<Mesh*>(o) : nullptr;
}

MeshRenderer* MeshRendererOf(GameObject* go)
{
    return go != nullptr ? go->QueryComponent<MeshRenderer>() : nullptr;
}
} // namespace

// ---- mesh filter ----

MeshFilter::MeshFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Zazav::Component(label, mode) {}

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Zazav::Component::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

void MeshFilter::AfterLoad(int mode)
{
    Zazav::Component::AfterLoad(mode);
    UpdateRenderer();
}

Mesh* MeshFilter::GetSharedMesh() const
{
    return ResolveMesh(m_Mesh.GetInstanceID());
}

void MeshFilter::SetSharedMesh(int32_t meshID)
{
    m_Mesh = PPtr<Mesh>(meshID);
    UpdateRenderer();
}

// The leading :: calls the free function, which the member of the same name would hide. If it
// answers with a mesh other than the one referenced, the filter is pointed at that one, and
// SetSharedMesh passes the change on to the renderer.
Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* mesh = ::GetInstantiatedMesh(GetSharedMesh(), *this, GetName());
    if (mesh != nullptr && mesh->GetInstanceID() != m_Mesh.GetInstanceID())
        SetSharedMesh(mesh->GetInstanceID());
    return mesh;
}

// Pushes the mesh id to the renderer on the same game object. The renderer is touched only when
// its id differs, but the message goes out each time, so listeners may hear it without a real
// change. Without a game object nothing happens; the did-add-component message runs this again
// once the filter is attached.
void MeshFilter::UpdateRenderer()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    if (MeshRenderer* renderer = MeshRendererOf(go))
        if (renderer->GetSharedMeshID() != m_Mesh.GetInstanceID())
            renderer->SetSharedMeshID(m_Mesh.GetInstanceID());
    MessageData none;
    SendMessageAny(kOnMeshFilterChanged, none);
}

// Takes the mesh away from the renderer, which would otherwise go on drawing it without a filter.
// The filter's own reference is left as it is.
void MeshFilter::WillDestroyGameObject()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    if (MeshRenderer* renderer = MeshRendererOf(go))
        if (renderer->GetSharedMeshID() != 0)
            renderer->SetSharedMeshID(0);
    MessageData none;
    SendMessageAny(kOnMeshFilterChanged, none);
}

// ---- mesh renderer ----

MeshRenderer::MeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode)
{
    // Both links need their owner before UpdateCachedMeshes hands them to a mesh.
    m_MeshUser.owner = this;
    m_AdditionalMeshUser.owner = this;
}

// The two links are members of this object, so a mesh must not keep them once the memory goes.
// CleanupOnDestroy unlinks too, for the normal way of destruction.
MeshRenderer::~MeshRenderer()
{
    m_MeshUser.Unlink();
    m_AdditionalMeshUser.Unlink();
}

// The main mesh isn't transferred here: its id arrives from the MeshFilter through
// SetSharedMeshID.
template <class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", kHideInEditorMask);
}

IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)

void MeshRenderer::CleanupOnDestroy()
{
    m_MeshUser.Unlink();
    m_AdditionalMeshUser.Unlink();
    Renderer::CleanupOnDestroy();
}

void MeshRenderer::AfterLoad(int mode)
{
    Renderer::AfterLoad(mode);
    UpdateCachedMeshes();
}

void MeshRenderer::SetSharedMeshID(int32_t id)
{
    m_MeshID = id;
    UpdateCachedMeshes();
}

// Resolves both mesh ids and acts only on a pointer that changed, so repeated calls cost little.
// Each change goes through NodeInputsChanged, which makes stored node images stale. Each link
// leaves its old mesh before it joins the new one, so messages come from the current meshes.
void MeshRenderer::UpdateCachedMeshes()
{
    Mesh* m = ResolveMesh(m_MeshID);
    if (m != m_CachedMesh)
    {
        // Static batch info describes submeshes of the mesh being replaced, so it goes with it.
        // When no mesh was cached before, the info is kept, since it may already belong to the
        // mesh now being resolved.
        if (m_CachedMesh != nullptr)
            ClearStaticBatchInfo();
        m_CachedMesh = m;
        m_BoundsDirty = true;
        NodeInputsChanged();
        BoundsChanged();
        m_MeshUser.Unlink();
        if (m != nullptr)
            m->AddObjectUser(m_MeshUser);
    }
    Mesh* a = ResolveMesh(m_AdditionalVertexStreams.GetInstanceID());
    // The bounds aren't marked dirty here because they are computed from the main mesh alone.
    if (a != m_CachedAdditionalMesh)
    {
        m_CachedAdditionalMesh = a;
        NodeInputsChanged();
        m_AdditionalMeshUser.Unlink();
        if (a != nullptr)
            a->AddObjectUser(m_AdditionalMeshUser);
    }
}

// Only the bounds are marked. Stored images are refused while they are dirty, and
// UpdateLocalBounds calls NodeInputsChanged when it computes them again.
void MeshRenderer::MeshChanged()
{
    m_BoundsDirty = true;
    BoundsChanged();
}

// With the main mesh null, the fill functions skip this renderer until UpdateCachedMeshes resolves
// a mesh again. The new input version also matters: it stops KeyHolds from reading a deleted mesh
// through an old key.
void MeshRenderer::MeshDeleted()
{
    m_CachedMesh = nullptr;
    m_CachedAdditionalMesh = nullptr;
    NodeInputsChanged();
}

// A count of 0 means the renderer isn't statically batched and draws the whole mesh. A start
// outside the mesh gives an empty box at the origin, and a range that runs past the end is cut:
// first 2, count 5 in a mesh of 4 covers submeshes 2 and 3.
AABB SubMeshRangeBounds(const Mesh& mesh, int first, int count)
{
    int total = mesh.GetSubMeshCount();
    if (count == 0)
        return mesh.GetBounds();
    if (first < 0 || first >= total)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (count == 1)
        return mesh.GetSubMesh(first).localAABB;
    MinMaxAABB box;
    for (int i = first; i < first + count && i < total; ++i)
    {
        const AABB& s = mesh.GetSubMesh(i).localAABB;
        box.Encapsulate(s.GetMin());
        box.Encapsulate(s.GetMax());
    }
    return box.ToAABB();
}

void MeshRenderer::UpdateLocalBounds()
{
    if (m_CachedMesh == nullptr)
    {
        m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        NodeInputsChanged();
        return;
    }
    m_TransformInfo.localAABB =
        SubMeshRangeBounds(*m_CachedMesh, m_StaticBatchInfo.firstSubMesh, m_StaticBatchInfo.subMeshCount);
    NodeInputsChanged();
}

// Gives 0 unless the renderer draws a submesh range, so unbatched renderers don't appear to share
// a batch mesh.
int32_t MeshRenderer::GetStaticBatchMeshID() const
{
    return m_CachedMesh != nullptr && m_StaticBatchInfo.subMeshCount != 0 ? m_CachedMesh->GetInstanceID() : 0;
}

// Reads the mesh from the filter, not from the renderer's cache, so the answer doesn't depend on
// the cache being filled. The result is false, with the output untouched, for other renderer types
// or without a mesh.
bool GetRendererLocalBoundsForLOD(Renderer& renderer, AABB& out)
{
    if (!renderer.Is<MeshRenderer>())
        return false;
    MeshRenderer& r = static_cast<MeshRenderer&>(renderer);
    GameObject* go = r.GetGameObjectPtr();
    MeshFilter* filter = go != nullptr ? go->QueryComponent<MeshFilter>() : nullptr;
    Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    if (mesh == nullptr)
        return false;
    out = SubMeshRangeBounds(*mesh, r.GetStaticBatchInfo().firstSubMesh, r.GetStaticBatchInfo().subMeshCount);
    return true;
}

// ---- render nodes ----

MeshNodeRenderData* TakeMeshNodeRecord(PagedBuffer& pages)
{
    // If the current page has no room, one new page is added and the reservation is tried once
    // more. Null means that failed as well, and callers have to handle it.
    void* p = pages.Reserve(sizeof(MeshNodeRenderData));
    if (p == nullptr)
    {
        if (!pages.AllocatePage(0x8000))
            return nullptr;
        p = pages.Reserve(sizeof(MeshNodeRenderData));
    }
    return p != nullptr ? new (p) MeshNodeRenderData() : nullptr;
}

namespace
{

void DrawMeshRendererNode(const RenderNode& node, const ChannelAssigns& channels, int subsetIndex)
{
    DrawMeshNodeRecord(static_cast<const MeshNodeRenderData*>(node.typeRecord), node.customProperties, channels,
                       subsetIndex);
}

void DrawMeshRendererBatch(const RenderNode* nodes, const int* indices, int count, const ChannelAssigns& channels,
                           int subsetIndex)
{
    // Makes one draw per node, in the order of the index list; the nodes' meshes are not merged.
    for (int i = 0; i < count; ++i)
        DrawMeshRendererNode(nodes[indices[i]], channels, subsetIndex);
}

void ReleaseMeshRendererNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(int(nodeIndex));
    if (node.typeRecord != nullptr)
        static_cast<MeshNodeRenderData*>(node.typeRecord)->Release();
    // Cleared after the release so that a second cleanup of the node can't drop the references
    // twice.
    node.typeRecord = nullptr;
}
} // namespace

RenderNodeDrawFunction GetMeshRendererNodeDrawFunction()
{
    return &DrawMeshRendererNode;
}

void SetMeshRendererNodeFunctions(RenderNode& node)
{
    node.drawFunction = &DrawMeshRendererNode;
    node.drawMotionVectorsFunction = nullptr;
    node.batchDrawFunction = &DrawMeshRendererBatch;
    // Belongs with records made by Fill, which this cleanup releases node by node. Records whose
    // data the queue holds use SetQueueHeldNodeFunctions instead.
    node.cleanupFunction = &ReleaseMeshRendererNode;
}

// Needs a cached mesh, which callers check first. If no record could be taken the node keeps a
// null one, and its cleanup accepts that.
void MeshRenderer::FillMeshNode(RenderNode& node, PagedBuffer& pages)
{
    node.rendererData = m_CachedMesh->GetRenderID();
    MeshNodeRenderData* record = TakeMeshNodeRecord(pages);
    if (record != nullptr)
        record->Fill(*m_CachedMesh, m_CachedAdditionalMesh, GetInstanceID());
    node.typeRecord = record;
    SetMeshRendererNodeFunctions(node);
    // Bit 0 is set when dynamic batching is allowed, bit 1 when the renderer isn't part of a
    // static batch. A plain renderer gets 3, a static batch member that refuses dynamic batching
    // gets 0.
    node.batchFlag = (m_NoDynamicBatching ? 0u : 1u) | (m_StaticBatchInfo.subMeshCount == 0 ? 2u : 0u);
}

int MeshRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request)
{
    if (m_CachedMesh == nullptr)
        return -1;
    // The upload has to come before the node is filled, because the node and its record take the
    // mesh's render id and rendering data as they are at that moment.
    if (m_CachedMesh->GetChangeFlags() & (kMeshVerticesDirty | kMeshIndicesDirty))
        m_CachedMesh->UploadToGfxDevice();
    int index = BaseRenderer::FlattenToRenderNode(nodes, request);
    FillMeshNode(nodes[index], *request.materialBuffer);
    return index;
}

int MeshRenderer::WriteRenderNode(RenderNodeQueue& queue, PagedBuffer& pages, float lodFade)
{
    // Tested before the array grows. Past this point an uninitialised node exists at the end, and
    // the flatten below must fill it.
    if (m_CachedMesh == nullptr)
        return -1;
    dynamic_array<RenderNode>& nodes = queue.GetNodeArray();
    nodes.resize_uninitialized(nodes.size() + 1);
    RenderNodeFlattenRequest request{this, lodFade, uint32_t(nodes.size() - 1), &pages};
    return FlattenToRenderNode(nodes.data(), request);
}

namespace
{
// The shadow test applies only to passes filled with kFillShadowCasters; a renderer that casts no
// shadows still gets its node in other passes.
bool SkippedByPass(const RenderNodeChunkContext& context, const RenderNodeFillItem& item, Mesh* mesh)
{
    if (item.sceneNode->flags & kSceneNodeRemovalPending)
        return true;
    if ((context.flags & kFillShadowCasters) && item.renderer->GetCastShadows() == 0)
        return true;
    return mesh == nullptr;
}
} // namespace

// Does what a job must not: it uploads changed meshes and refreshes the transform info before it
// fills the node. JobFillFresh defers items here for that reason. The refresh must precede
// FlattenBasicData, which would otherwise copy old values.
void MeshRenderer::MainThreadFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item)
{
    MeshRenderer& r = *static_cast<MeshRenderer*>(item.renderer);
    if (SkippedByPass(context, item, r.m_CachedMesh))
        return;
    if (r.m_CachedMesh->GetChangeFlags() & (kMeshVerticesDirty | kMeshIndicesDirty))
        r.m_CachedMesh->UploadToGfxDevice();
    if (r.m_CachedAdditionalMesh != nullptr &&
        (r.m_CachedAdditionalMesh->GetChangeFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)))
        r.m_CachedAdditionalMesh->UploadToGfxDevice();
    if (r.IsTransformDirty() || r.IsBoundsDirty())
    {
        r.UpdateTransformInfo();
        r.ClearDirtyFlags();
    }
    int index = context.AppendNode();
    RenderNode& node = context.Node(index);
    r.FlattenBasicData(node, item.lodFade);
    if (context.flags & kFillProbeData)
        r.FlattenProbeData(node);
    r.FlattenMaterials(node, *context.materialBuffer);
    r.FillMeshNode(node, *context.materialBuffer);
}

// Like FillMeshNode, but the record stores plain pointers and the chunk context takes the holds on
// the mesh data. That is why the node's cleanup is RenderNodeHeldByQueue: releasing per node as
// well would drop references the node never took.
inline void MeshRenderer::FillHeldMeshNode(RenderNodeChunkContext& context, RenderNode& node) const
{
    node.rendererData = m_CachedMesh->GetRenderID();
    void* block = context.materialBuffer->Reserve(sizeof(MeshNodeRenderData));
    MeshNodeRenderData* record =
        block != nullptr ? static_cast<MeshNodeRenderData*>(block) : TakeMeshNodeRecord(*context.materialBuffer);
    if (record != nullptr)
    {
        // Reserve returns raw memory, so the record is constructed here, which also leaves the
        // additional pointers null when there is no second mesh.
        new (record) MeshNodeRenderData();
        WriteUnheldMeshRecord(*record);
        context.HoldPair(record->meshData, record->renderingData, kMemVertexData);
        if (record->additionalData != nullptr)
            context.Hold(record->additionalData, kMemVertexData);
        if (record->additionalRenderingData != nullptr)
            context.Hold(record->additionalRenderingData, kMemVertexData);
    }
    node.typeRecord = record;
    node.drawMotionVectorsFunction = nullptr;
    SetQueueHeldNodeFunctions(node);
}

// Takes no references. Whoever puts the record in a queue must hold the data it points to; a
// renderer's own image holds nothing, so KeyHolds compares its pointers before they are used.
void MeshRenderer::WriteUnheldMeshRecord(MeshNodeRenderData& record) const
{
    record.meshData = m_CachedMesh->GetSharedMeshData();
    record.renderingData = m_CachedMesh->GetRenderingData();
    if (m_CachedAdditionalMesh != nullptr)
    {
        record.additionalData = m_CachedAdditionalMesh->GetSharedMeshData();
        record.additionalRenderingData = m_CachedAdditionalMesh->GetRenderingData();
    }
    record.rendererInstanceID = GetInstanceID();
}

void MeshRenderer::SetQueueHeldNodeFunctions(RenderNode& node) const
{
    node.drawFunction = &DrawMeshRendererNode;
    node.batchDrawFunction = &DrawMeshRendererBatch;
    node.cleanupFunction = &RenderNodeHeldByQueue;
    node.batchFlag = (m_NoDynamicBatching ? 0u : 1u) | (m_StaticBatchInfo.subMeshCount == 0 ? 2u : 0u);
}

// Builds the reusable image of a node with one material. Fields that differ from frame to frame
// are left at zero: the material entry, the record pointer, the fade and the property hashes are
// written by CopyNodeImage after each copy.
void MeshRenderer::WriteNodeImage(RenderNode& node, MeshNodeRenderData& record, int layer)
{
    // Clearing the whole memory also sets the padding bytes, so two images of equal state match
    // byte for byte, which the debug check's memcmp relies on.
    std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
    std::memset(static_cast<void*>(&record), 0, sizeof(MeshNodeRenderData));
    FlattenBasicDataUnheld(node, 0.0f, layer, GetInstanceID());
    node.customPropertiesWordA = 0;
    node.customPropertiesWordB = 0;
    FlattenProbeData(node);
    node.materialCount = 1;
    node.rendererData = m_CachedMesh->GetRenderID();
    WriteUnheldMeshRecord(record);
    SetQueueHeldNodeFunctions(node);
}

namespace
{
// A plain copy in 16-byte moves: string moves would be as many steps as words.
typedef uint32_t CopyBlock __attribute__((vector_size(16), aligned(4), may_alias));

template <size_t Size>
inline void CopyInBlocks(void* to, const void* from)
{
    static_assert(Size % 8 == 0, "whole words");
    unsigned char* d = static_cast<unsigned char*>(to);
    const unsigned char* s = static_cast<const unsigned char*>(from);
#pragma GCC unroll 32
    for (size_t i = 0; i < Size / 16; ++i)
        *reinterpret_cast<CopyBlock*>(d + 16 * i) = *reinterpret_cast<const CopyBlock*>(s + 16 * i);
    // The size is a multiple of 8, so what remains is exactly 8 bytes. A size of 40 copies two
    // blocks, 0 to 31, and then bytes 32 to 39.
    if (Size % 16 != 0)
    {
        uint64_t tail;
        std::memcpy(&tail, s + Size - 8, 8);
        std::memcpy(d + Size - 8, &tail, 8);
    }
}
} // namespace

// The caller must have matched the input version first. An equal version means the key's meshes
// are still the cached ones, so following the pointers is valid; with an old version they might
// name a deleted mesh. The record is needed just for the additional mesh, whose data pointers the
// key doesn't store.
__attribute__((always_inline)) inline bool MeshRenderer::KeyHolds(const MeshNodeImageKey& key,
                                                                  const MeshNodeRenderData& record,
                                                                  const RenderNodeChunkContext& context,
                                                                  int32_t sceneLayer) const
{
    // At the current version the renderer's own state (its material slots
    // and cached meshes among it: every writer of those makes a new version)
    // is what the key was made of; what the node takes from elsewhere is
    // checked as a fresh fill would read it. The layer is the scene node's
    // copy, kept with the object's by the layer message.
    const Mesh* mesh = key.mesh;
    const Mesh* additional = key.additionalMesh;
    // A mesh with changes waiting to be uploaded fails the key even if its pointers match, because
    // the upload has to happen on the main thread first.
    const uint8_t dirty = kMeshVerticesDirty | kMeshIndicesDirty;
    if (m_TransformDirty || m_BoundsDirty || (mesh->GetChangeFlags() & dirty) ||
        key.flags != (m_Flags & kRendererFlagsMask) || key.layer != sceneLayer ||
        key.lastLightProbeTetIndex != m_LastLightProbeTetIndex || key.lightProbeSampling != context.lightProbeSampling ||
        key.rendererData != mesh->GetRenderID() || key.meshData != mesh->GetSharedMeshData() ||
        key.renderingData != mesh->GetRenderingData())
        return false;
    return additional == nullptr ||
           ((additional->GetChangeFlags() & dirty) == 0 && record.additionalData == additional->GetSharedMeshData() &&
            record.additionalRenderingData == additional->GetRenderingData());
}

// Fills the next node of the chunk from a stored copy. True means the item is done, which includes
// a shadow pass that skips it; false means no node was added and the caller must fill it another
// way. To keep that promise, each check that can fail stands before the node count is raised.
__attribute__((always_inline)) inline bool MeshRenderer::CopyNodeImage(RenderNodeChunkContext& context, float lodFade,
                                                                       int32_t sceneLayer)
{
    static_assert(sizeof(MeshNodeImageKey) <= kRenderNodeKeptKeySize && alignof(MeshNodeImageKey) <= 8);
    static_assert(sizeof(MeshNodeRenderData) <= kRenderNodeKeptRecordSize && alignof(MeshNodeRenderData) <= 8);
    const int index = context.firstNodeIndex + context.nodeCount;
    RenderNodeKeptSlot* slot = context.keptSlots != nullptr ? context.keptSlots + index : nullptr;
    // A kept array's slot copied at the renderer's current version, whose key
    // still holds, keeps its node: the renderer's image is not read. Else the
    // image, when current, is copied there.
    const MeshNodeImage& image = m_NodeImage;
    const MeshNodeImageKey* key;
    bool kept = false;
    // Tags name the renderer as scene nodes do: its BaseRenderer.
    const void* const self = static_cast<const BaseRenderer*>(this);
    // The order of the tests matters: the tag proves that the slot was written for this renderer
    // at this version, and only then may its key be read and its mesh pointers followed.
    if (slot != nullptr && slot->tag.renderer == self && slot->tag.version == m_NodeInputVersion &&
        KeyHolds(*reinterpret_cast<const MeshNodeImageKey*>(slot->key),
                 *reinterpret_cast<const MeshNodeRenderData*>(slot->record), context, sceneLayer))
    {
        key = reinterpret_cast<const MeshNodeImageKey*>(slot->key);
        kept = true;
    }
    else if (image.valid && image.inputVersion == m_NodeInputVersion &&
             KeyHolds(image.key, image.record, context, sceneLayer))
        key = &image.key;
    else
        return false;
    // The item is finished without a node. Returning false here would send it through a fresh fill
    // for nothing.
    if ((context.flags & kFillShadowCasters) && (key->flags & kCastShadowsMask) == 0)
        return true;
    if (!context.CanHold() || context.nodeCount >= context.itemCount)
        return false;
    // A material whose shared data isn't available here can't be entered from a job, so the item
    // takes the fresh path.
    RenderNodeMaterialMemo& memo = context.FindMaterial(key->materialID);
    if (memo.data == nullptr)
        return false;
    // The slot holds the node's entry and record; without one they go on the
    // chunk's pages.
    RenderNodeMaterial* entry;
    MeshNodeRenderData* record;
    if (slot != nullptr)
    {
        entry = &slot->material;
        record = reinterpret_cast<MeshNodeRenderData*>(slot->record);
    }
    else
    {
        PagedBuffer& pages = *context.materialBuffer;
        // One reservation covers the entry and the record right behind it, so there is a single
        // failure to handle and nothing is left half reserved.
        entry = static_cast<RenderNodeMaterial*>(pages.Reserve(sizeof(RenderNodeMaterial) + sizeof(MeshNodeRenderData)));
        if (entry == nullptr)
            return false;
        record = reinterpret_cast<MeshNodeRenderData*>(entry + 1);
    }
    ++context.nodeCount;
    RenderNode& node = context.Node(index);
    if (!kept)
    {
        CopyInBlocks<sizeof(RenderNode)>(&node, &image.node);
        CopyInBlocks<sizeof(MeshNodeRenderData)>(record, &image.record);
        if (slot != nullptr)
        {
            // The key and tag go in together with the node and record. In a later frame the slot
            // can then prove itself without the renderer's image being read.
            std::memcpy(slot->key, &image.key, sizeof(MeshNodeImageKey));
            slot->tag = RenderNodeSlotTag{self, m_NodeInputVersion};
        }
    }
    // Only the parts made per frame are written, and only where they differ
    // (a line left clean is not written back).
    *entry = RenderNodeMaterial{memo.data, memo.customRenderQueue, 0};
    ++memo.held;
    if (node.materials != entry)
        node.materials = entry;
    if (node.typeRecord != record)
        node.typeRecord = record;
    uint32_t fade, nodeFade;
    // The fades are compared as bit patterns, so 0 and -0 count as different and a NaN equals
    // itself. The node then ends up with exactly the bits passed in.
    std::memcpy(&fade, &lodFade, sizeof fade);
    std::memcpy(&nodeFade, &node.lodFade, sizeof nodeFade);
    if (fade != nodeFade)
        node.lodFade = lodFade;
    // The node needs its own reference to the sheet for each copy. The hashes are read from the
    // sheet each time, because the image stores zero for them.
    if (ShaderPropertySheet* sheet = node.customProperties)
    {
        sheet->AddRef();
        node.customPropertiesWordA = sheet->GetFullHash();
        node.customPropertiesWordB = sheet->GetLayoutHash();
    }
#ifndef NDEBUG
    {
        // Whichever copy served, the node is what a fresh fill makes now.
        assert(m_Materials.size() == 1 && key->mesh == m_CachedMesh && key->additionalMesh == m_CachedAdditionalMesh &&
               key->materialID == m_Materials[0].GetInstanceID() &&
               "material slots or meshes changed without a new version");
        const GameObject* go = GetGameObjectPtr();
        RenderNode fresh;
        MeshNodeRenderData freshRecord;
        WriteNodeImage(fresh, freshRecord, go != nullptr ? int(go->GetLayer()) : 0);
        // The fields written for this frame are taken over from the node, so the comparison covers
        // just the part that came from the copy.
        fresh.materials = node.materials;
        fresh.typeRecord = node.typeRecord;
        fresh.lodFade = node.lodFade;
        fresh.customPropertiesWordA = node.customPropertiesWordA;
        fresh.customPropertiesWordB = node.customPropertiesWordB;
        assert(std::memcmp(&fresh, &node, sizeof(RenderNode)) == 0 && "reused node differs from a fresh one");
        assert(std::memcmp(&freshRecord, record, sizeof(MeshNodeRenderData)) == 0 && "reused record differs");
    }
#endif
    // The record's pointers carry no references of their own, so the context has to hold the data
    // for as long as the queue uses the node.
    context.HoldPair(record->meshData, record->renderingData, kMemVertexData);
    if (record->additionalData != nullptr)
        context.Hold(record->additionalData, kMemVertexData);
    if (record->additionalRenderingData != nullptr)
        context.Hold(record->additionalRenderingData, kMemVertexData);
    return true;
}

bool MeshRenderer::FillFromNodeImage(RenderNodeChunkContext& context, float lodFade, int32_t sceneLayer)
{
    return CopyNodeImage(context, lodFade, sceneLayer);
}

// Fills items from their images until one doesn't qualify and returns its position, or the end.
// The item at that position has not been filled, so the caller handles it and can start again
// behind it. Items in a LOD group stop the run since they need their own fade; those taken here
// use 0.
int MeshRenderer::FillRunFromNodeImages(RenderNodeChunkContext& context, const SceneNode* sceneNodes,
                                        const int* indices, int position, int end)
{
    for (; position < end; ++position)
    {
        const SceneNode& sceneNode = sceneNodes[indices[position]];
        BaseRenderer* renderer = sceneNode.renderer;
        if (renderer == nullptr || renderer->GetRendererType() != kRendererMesh || sceneNode.lodGroupIndex != 0 ||
            (sceneNode.flags & kSceneNodeRemovalPending) != 0 ||
            !static_cast<MeshRenderer*>(renderer)->CopyNodeImage(context, 0.0f, sceneNode.layer))
            break;
    }
    return position;
}

namespace
{
// Calls `f(sceneNode, k)` for the chunk's items k = 0.. in order, across
// the lists, while it answers true; answers whether every call did.
template <class F> bool EveryChunkItem(const RenderNodeSourceList* lists, int first, int count, F&& f)
{
    // The base is the number of items in the lists already passed. With lists of 10 and 8 items,
    // first 7 and count 6, the first list gives positions 7 to 9 for k 0 to 2, and the second
    // starts at 7 + 3 - 10 = 0 for k 3 to 5.
    int base = 0, k = 0;
    for (int list = 0; list < kCullingListCount && k < count; ++list)
    {
        const RenderNodeSourceList& l = lists[list];
        for (int position = std::max(first + k - base, 0); position < l.count && k < count; ++position, ++k)
            if (!f(l.nodes[l.indices[position]], k))
                return false;
        base += l.count;
    }
    return k == count;
}

// The slot holds an image copied for the item's renderer, which fills from
// its image as it stands (no LOD group, not being removed).
inline bool SlotNamesItem(const SceneNode& n, const RenderNodeKeptSlot& slot)
{
    return n.renderer != nullptr && static_cast<const void*>(n.renderer) == slot.tag.renderer && n.lodGroupIndex == 0 &&
           (n.flags & kSceneNodeRemovalPending) == 0;
}
} // namespace

// Takes over all nodes a chunk recorded in an earlier fill without touching them one by one. The
// caller must already have compared the run's epoch with the current one, since it isn't checked
// here. Holds and counts are changed only after the last check, so a false result leaves the chunk
// ready for the item-by-item fill.
bool MeshRenderer::KeepNodeRun(RenderNodeChunkContext& context, const RenderNodeKeptRun& run,
                               const RenderNodeSourceList* lists)
{
    // The epoch being the run's, no renderer changed: what a node takes from
    // elsewhere is what is asked here (its scene node, its mesh, its
    // materials' data), once per chunk where it is shared.
    RenderNodeKeptSlot* const slots = context.keptSlots;
    if (slots == nullptr || !context.CanHold() || context.nodeCount != 0 || run.firstItem != context.firstItem ||
        run.itemCount != context.itemCount || run.flags != context.flags ||
        run.lightProbeSampling != context.lightProbeSampling)
        return false;
    const uint8_t dirty = kMeshVerticesDirty | kMeshIndicesDirty;
    // Each distinct mesh is checked once: a chunk of 200 nodes with one mesh needs one comparison
    // here instead of 200.
    for (int m = 0; m < run.meshCount; ++m)
    {
        const RenderNodeKeptRun::MeshUse& use = run.meshes[m];
        if ((use.mesh->GetChangeFlags() & dirty) != 0 || use.mesh->GetRenderID() != use.renderID ||
            use.mesh->GetSharedMeshData() != use.meshData || use.mesh->GetRenderingData() != use.renderingData)
            return false;
    }
    RenderNodeKeptSlot* const first = slots + context.firstNodeIndex;
    auto sameNode = [first](const SceneNode& n, int k)
    {
        // Slot k belongs to item k, which holds because a run is recorded only when each item of
        // the chunk produced a node. A changed culling order therefore shows up as a different
        // renderer in the slot.
        const RenderNodeKeptSlot& slot = first[k];
        return SlotNamesItem(n, slot) && n.layer == reinterpret_cast<const MeshNodeImageKey*>(slot.key)->layer;
    };
    // Most chunks lie in one list: a plain loop there.
    int list = 0, base = 0;
    // Skips the lists that end before the chunk starts. With lists of 10 and 8 items and a chunk
    // starting at 12, the base becomes 10 and the chunk starts at position 2 of the second list;
    // it fits there if it has at most 6 items.
    while (list < kCullingListCount && context.firstItem >= base + lists[list].count)
        base += lists[list++].count;
    if (list < kCullingListCount && context.firstItem + context.itemCount <= base + lists[list].count)
    {
        const SceneNode* nodes = lists[list].nodes;
        const int* indices = lists[list].indices + (context.firstItem - base);
        for (int k = 0; k < context.itemCount; ++k)
            if (!sameNode(nodes[indices[k]], k))
                return false;
    }
    else if (!EveryChunkItem(lists, context.firstItem, context.itemCount, sameNode))
        return false;
    RenderNodeMaterialMemo* memos[RenderNodeKeptRun::kMaterials];
    for (int m = 0; m < run.materialCount; ++m)
    {
        const RenderNodeKeptRun::MaterialUse& use = run.materials[m];
        RenderNodeMaterialMemo& memo = context.FindMaterial(use.id);
        if (memo.data != use.data || memo.customRenderQueue != use.customRenderQueue)
            return false;
        // The memos are just remembered for now. Raising their counts here would leave wrong holds
        // behind if a later material refused the run.
        memos[m] = &memo;
    }
#ifndef NDEBUG
    // Every node is what the item-by-item path would keep.
    EveryChunkItem(
        lists, context.firstItem, context.itemCount,
        [&](const SceneNode& n, int k)
        {
            const RenderNodeKeptSlot& slot = first[k];
            const MeshRenderer& r = *static_cast<const MeshRenderer*>(n.renderer);
            const MeshNodeImageKey& key = *reinterpret_cast<const MeshNodeImageKey*>(slot.key);
            const RenderNode& node = context.Node(context.firstNodeIndex + k);
            assert(r.GetRendererType() == kRendererMesh && slot.tag.version == r.m_NodeInputVersion &&
                   r.KeyHolds(key, *reinterpret_cast<const MeshNodeRenderData*>(slot.record), context, n.layer) &&
                   "a kept run's renderer changed without a new input epoch");
            assert(node.materials == &slot.material && node.typeRecord == slot.record &&
                   node.customProperties == nullptr && node.cleanupFunction == &RenderNodeHeldByQueue &&
                   node.lodFade == 0.0f && "a kept run's node was written over");
            assert(context.FindMaterial(key.materialID).data == slot.material.sharedData &&
                   "a kept run's material moved");
            return true;
        });
#endif
    // The counts recorded per material and mesh are added at once, which gives the same number of
    // holds as filling the nodes one by one.
    for (int m = 0; m < run.materialCount; ++m)
        memos[m]->held += run.materials[m].count;
    for (int m = 0; m < run.meshCount; ++m)
        context.HoldPairs(run.meshes[m].meshData, run.meshes[m].renderingData, kMemVertexData, run.meshes[m].count);
    // The nodes and slots still contain what the earlier fill wrote, so setting the count is
    // enough to make them part of this chunk.
    context.nodeCount = run.itemCount;
    return true;
}

// Describes a finished chunk so that KeepNodeRun can take it over later. Nodes qualify when they
// lie in their kept slots and have no property sheet, no fade and no additional mesh, because the
// run stores nothing with which those could be checked again.
void MeshRenderer::RecordNodeRun(const RenderNodeChunkContext& context, const RenderNodeSourceList* lists,
                                 RenderNodeKeptRun& run)
{
    // Epoch 0 marks the run as not recorded. The real epoch is written as the last step, so
    // leaving early, even with half-filled tables, doesn't produce a usable run.
    run.epoch = 0;
    const RenderNodeKeptSlot* const slots = context.keptSlots;
    // Slots and items must match one to one. A chunk in which an item was skipped or deferred has
    // fewer nodes than items, or nodes still to come, and is not recorded.
    if (slots == nullptr || context.itemCount == 0 || context.nodeCount != context.itemCount ||
        !context.deferred.empty())
        return;
    const RenderNodeKeptSlot* const first = slots + context.firstNodeIndex;
    run.materialCount = 0;
    run.meshCount = 0;
    const bool kept = EveryChunkItem(
        lists, context.firstItem, context.itemCount,
        [&](const SceneNode& n, int k)
        {
            const RenderNodeKeptSlot& slot = first[k];
            const MeshNodeImageKey& key = *reinterpret_cast<const MeshNodeImageKey*>(slot.key);
            const MeshNodeRenderData& record = *reinterpret_cast<const MeshNodeRenderData*>(slot.record);
            const RenderNode& node = context.queue->GetNode(context.firstNodeIndex + k);
            uint32_t fade;
            std::memcpy(&fade, &node.lodFade, sizeof fade);
            // A tag is written only where the node was copied from the image.
            if (!SlotNamesItem(n, slot) || node.customProperties != nullptr || fade != 0 ||
                node.materials != &slot.material || node.typeRecord != slot.record ||
                node.cleanupFunction != &RenderNodeHeldByQueue || key.additionalMesh != nullptr ||
                record.additionalData != nullptr || record.additionalRenderingData != nullptr ||
                slot.material.sharedData == nullptr)
                return false;
            int m = 0;
            while (m < run.meshCount && run.meshes[m].mesh != key.mesh)
                ++m;
            if (m == run.meshCount)
            {
                // The table has a fixed size. A chunk with more distinct meshes than fit is simply
                // not recorded and goes on being filled item by item; the material table below
                // works the same way.
                if (m == RenderNodeKeptRun::kMeshes)
                    return false;
                run.meshes[run.meshCount++] =
                    RenderNodeKeptRun::MeshUse{key.mesh, key.rendererData, 0, record.meshData, record.renderingData};
            }
            RenderNodeKeptRun::MeshUse& mesh = run.meshes[m];
            // Nodes that share a mesh must agree on its data, because the run keeps one set of
            // pointers per mesh and the later check compares just that set.
            if (mesh.renderID != key.rendererData || mesh.meshData != record.meshData ||
                mesh.renderingData != record.renderingData)
                return false;
            // Counts the nodes using this mesh, which is the number of holds KeepNodeRun has to
            // take when it reuses the run.
            ++mesh.count;
            m = 0;
            while (m < run.materialCount && run.materials[m].id != key.materialID)
                ++m;
            if (m == run.materialCount)
            {
                if (m == RenderNodeKeptRun::kMaterials)
                    return false;
                run.materials[run.materialCount++] = RenderNodeKeptRun::MaterialUse{
                    key.materialID, slot.material.customRenderQueue, slot.material.sharedData, 0};
            }
            RenderNodeKeptRun::MaterialUse& use = run.materials[m];
            if (use.data != slot.material.sharedData || use.customRenderQueue != slot.material.customRenderQueue)
                return false;
            ++use.count;
            return true;
        });
    if (!kept)
        return;
    run.firstItem = context.firstItem;
    run.itemCount = context.itemCount;
    run.flags = context.flags;
    run.lightProbeSampling = context.lightProbeSampling;
    run.epoch = context.epoch;
}

void MeshRenderer::JobFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item)
{
    MeshRenderer& r = *static_cast<MeshRenderer*>(item.renderer);
    if ((item.sceneNode->flags & kSceneNodeRemovalPending) || r.m_CachedMesh == nullptr)
        return;
    // The stored image is tried first, and the full fill runs when it can't serve. That fill also
    // makes a new image where the renderer qualifies, so the next frame can use the short way.
    if (!r.FillFromNodeImage(context, item.lodFade, item.sceneNode->layer))
        JobFillFresh(context, item);
}

// Fills a node from the renderer's current state inside a job and, for simple renderers, stores
// the image that later fills copy. Whatever the job can't do itself is passed to the main thread:
// before a node exists through DeferToMainThread, afterwards through DeferAppendedNode, which is
// also given the node already added.
void MeshRenderer::JobFillFresh(RenderNodeChunkContext& context, const RenderNodeFillItem& item)
{
    MeshRenderer& r = *static_cast<MeshRenderer*>(item.renderer);
    if (SkippedByPass(context, item, r.m_CachedMesh))
        return;
    const uint8_t dirty = kMeshVerticesDirty | kMeshIndicesDirty;
    // Uploading a mesh and updating the transform info or bounds are left to MainThreadFill, so a
    // renderer that needs one of them is deferred before a node is appended.
    if ((r.m_CachedMesh->GetChangeFlags() & dirty) ||
        (r.m_CachedAdditionalMesh != nullptr && (r.m_CachedAdditionalMesh->GetChangeFlags() & dirty)) ||
        r.IsTransformDirty() || r.IsBoundsDirty())
    {
        RenderNodeQueue::DeferToMainThread(context);
        return;
    }
    int index = context.AppendNode();
    if (index < 0)
    {
        RenderNodeQueue::DeferToMainThread(context);
        return;
    }
    RenderNode& node = context.Node(index);
    const GameObject* go = r.GetGameObjectPtr();
    const int layer = go != nullptr ? int(go->GetLayer()) : 0;
    r.FlattenBasicData(node, item.lodFade, layer, r.GetInstanceID());
    if (context.flags & kFillProbeData)
        r.FlattenProbeData(node);
    // When the context can't hold data for the queue, the node takes its own references through
    // FillMeshNode and releases them in its cleanup. No image is made on this path.
    if (!context.CanHold())
    {
        if (!FlattenMaterialsInJob(r, *context.materialBuffer, node, context.memoMaterialID, context.memoMaterial))
        {
            RenderNodeQueue::DeferAppendedNode(context, node);
            return;
        }
        r.FillMeshNode(node, *context.materialBuffer);
        return;
    }
    bool filled;
    if (r.m_Materials.size() == 1)
    {
        // The common case inline: one material, found in the chunk's memo.
        const int32_t id = r.m_Materials[0].GetInstanceID();
        RenderNodeMaterialMemo& memo = context.FindMaterial(id);
        RenderNodeMaterial* entry = nullptr;
        // Id 0 is an empty material slot and still gets an entry, with null data. A real id
        // without data gets none, so the node is deferred to the main thread.
        if (memo.data != nullptr || id == 0)
            entry = ReserveRenderNodeMaterialsFast(*context.materialBuffer, 1);
        filled = entry != nullptr;
        if (filled)
        {
            *entry = RenderNodeMaterial{memo.data, memo.customRenderQueue, 0};
            memo.held += memo.data != nullptr ? 1 : 0;
        }
        node.materials = entry;
        // On failure the count is set to 0 together with the null entry, so the deferred node
        // doesn't claim a material it lacks.
        node.materialCount = filled ? 1 : 0;
    }
    else
        filled = r.FlattenMaterialsHeld(context, node);
    if (!filled)
    {
        RenderNodeQueue::DeferAppendedNode(context, node);
        return;
    }
    r.FillHeldMeshNode(context, node);
    // Images are made only where a fresh fill runs every step.
    MeshNodeImage& image = r.m_NodeImage;
    // Cleared before the conditions are tested, so a renderer that no longer qualifies can't be
    // filled from an image of its earlier state.
    image.valid = false;
    // The image has room for one material, and its probe fields are right only if this pass filled
    // probe data and the renderer's probe state is plain. Other renderers take the fresh path each
    // time.
    if (r.m_Materials.size() == 1 && (context.flags & kFillProbeData) != 0 && r.HasPlainProbeData())
    {
        // The probe step has run: the renderer's probe state is as a fresh
        // fill finds it now.
        r.WriteNodeImage(image.node, image.record, layer);
        // The key takes its values from the image just written instead of asking the renderer and
        // mesh again, so both describe the same moment.
        MeshNodeImageKey& key = image.key;
        key.flags = image.node.flags;
        key.layer = image.node.layer;
        key.lastLightProbeTetIndex = image.node.lastLightProbeTetIndex;
        key.rendererData = image.node.rendererData;
        key.materialID = r.m_Materials[0].GetInstanceID();
        key.reserved = 0;
        key.mesh = r.m_CachedMesh;
        key.additionalMesh = r.m_CachedAdditionalMesh;
        key.meshData = image.record.meshData;
        key.renderingData = image.record.renderingData;
        key.lightProbeSampling = context.lightProbeSampling;
        // Stamps the image with the version it was made from. The next call to NodeInputsChanged
        // makes the two differ, and the image is refused from then on.
        image.inputVersion = r.m_NodeInputVersion;
        image.valid = true;
    }
}


// ---- registration ----

namespace
{
// A filter added to a game object passes its mesh to a renderer that is already there.
void OnDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->UpdateRenderer();
}

void OnMeshChanged(Object* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->MeshChanged();
}

void OnMeshDeleted(Object* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->MeshDeleted();
}

void InitializeMeshFilterClass()
{
    // Lets data that stored the mesh under the older field name load into m_Mesh.
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    MessageHandler& handler = GetMessageHandler();
    // Asked before registering. If the handler already has its classes, the new callback must be
    // resolved right away; otherwise that is left to whoever sets the handler up later.
    bool resolved = handler.GetClassCount() != 0;
    handler.RegisterMessageCallback(TypeOf<MeshFilter>(), kOnDidAddComponent, &OnDidAddComponent,
                                    TypeOf<Zazav::Component>());
    if (resolved)
        handler.ResolveCallbacks();
}

void InitializeMeshRendererClass()
{
    MessageHandler& handler = GetMessageHandler();
    bool resolved = handler.GetClassCount() != 0;
    // Changed bounds and changed mesh data share one handler, since both end in recomputing the
    // renderer's bounds.
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMeshBounds, &OnMeshChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMesh, &OnMeshChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMeshDelete, &OnMeshDeleted, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
    // From here on the queue fills nodes of this renderer type through MainThreadFill and JobFill.
    // CleanupMeshRendererClass takes the registration back.
    RegisterRenderNodeFillCallbacks(kRendererMesh, &MeshRenderer::MainThreadFill, &MeshRenderer::JobFill, nullptr,
                                    nullptr);
}

void CleanupMeshRendererClass()
{
    UnregisterRenderNodeFillCallbacks(kRendererMesh);
}
} // namespace

void MeshFilter::RegisterClass()
{
    RegisterObjectClass<MeshFilter, Zazav::Component>("MeshFilter", "", 33, false, false, &InitializeMeshFilterClass);
}

void MeshRenderer::RegisterClass()
{
    RegisterObjectClass<MeshRenderer, Renderer>("MeshRenderer", "", 23, false, false, &InitializeMeshRendererClass,
                                                nullptr, &CleanupMeshRendererClass);
}
