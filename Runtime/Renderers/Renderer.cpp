/*
 * Keeps each renderer's node in the renderer scene in step with its own state: enabled flag,
 * transform, bounds, layer, LOD group, materials and sorting. A renderer that should join the
 * scene is linked into a global pending list, and the per-frame hook drains that list, adding or
 * removing the renderer and refreshing its node. Leaving the scene happens at once. m_SceneHandle
 * ties the two sides together: it indexes the scene's nodes and is -1 outside the scene. Setters
 * call NodeInputsChanged so that data derived from the renderer can be rebuilt. The module
 * initializer must create the scene before a pending renderer is processed.
 */
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RectTransform.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/OcclusionCulling.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

// Sections: pending lists; construction and transfer; scene membership;
// transform and bounds; materials and sorting; property sheet; class
// registration and frame hooks.

namespace
{
// Sentinels of the two intrusive lists; empty when they point at themselves.
RendererListNode g_Pending;
// Holds renderers that were queued while the pending list was being drained; they wait for a later
// run.
RendererListNode g_Deferred;
// An instance ID rather than a pointer, so that a destroyed object is noticed by the lookup and
// made again. 0 means none exists yet.
int32_t g_IdentityTransformObject = 0;

// A null next marks a sentinel that was never used. A list already in use is left as it is, so
// this can run before every access.
void InitList(RendererListNode& head)
{
    if (head.next == nullptr)
        head.next = head.prev = &head;
}

bool IsListEmpty(RendererListNode& head)
{
    InitList(head);
    return head.next == &head;
}
} // namespace

// ---- pending lists ----

void RendererListNode::Unlink()
{
    // A null next means the node is in no list, which makes a second Unlink harmless.
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

// Passing a list's sentinel appends to the end of that list. The target must already be linked or
// initialized, because its prev is dereferenced.
void RendererListNode::InsertBefore(RendererListNode* where)
{
    // Unlinking comes before where->prev is read. If this node already stood directly before the
    // target, the old prev would be the node itself and it would end up linked to itself.
    Unlink();
    prev = where->prev;
    next = where;
    where->prev->next = this;
    where->prev = this;
}

// ---- construction and transfer ----

Renderer::Renderer(int rendererType, MemLabelIdentifier label, ObjectCreationMode mode)
    : Zazav::Component(label, mode), BaseRenderer(rendererType), m_Materials(label)
{
    // Casts and receives shadows, per-object motion vectors, blends
    // reflection and light probes.
    m_Flags = (m_Flags & ~uint32_t(kMotionVectorsMask | kReflectionProbeUsageMask | kLightProbeUsageMask)) |
              (1u << kMotionVectorsShift) | (1u << kReflectionProbeUsageShift) | (1u << kLightProbeUsageShift);
    // ProcessPendingRenderers gets from a list node back to its renderer through this pointer.
    m_PendingNode.owner = this;
}

Renderer::~Renderer()
{
    // The lists are global, so a node left linked here would leave them pointing into freed
    // memory.
    m_PendingNode.Unlink();
    ReleasePropertySheet();
}

// Stores one bit field of m_Flags as a whole byte. With the constructor's defaults the motion
// vector field holds 1 << shift, so the byte written is 1; reading puts the byte back under the
// same mask.
template <class TransferFunction>
void Renderer::TransferFlagBits(TransferFunction& transfer, const char* name, uint32_t mask, int shift,
                                uint32_t metaFlags)
{
    // Starts from the current bits, so a reading transfer that leaves the value untouched leaves
    // the flag unchanged as well.
    uint8_t value = uint8_t((m_Flags & mask) >> shift);
    transfer.Transfer(value, name, metaFlags);
    if constexpr (TransferFunction::IsReading())
        SetBits(mask, shift, value);
}

// The order of the calls is the layout of the serialized data, so fields can't be reordered
// freely. Derived renderers run this block as part of their own transfers.
template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Zazav::Component::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    TransferFlagBits(transfer, "m_CastShadows", kCastShadowsMask, kCastShadowsShift, 0);
    TransferFlagBits(transfer, "m_ReceiveShadows", kReceiveShadowsBit, 8, 0x100);
    TransferFlagBits(transfer, "m_MotionVectors", kMotionVectorsMask, kMotionVectorsShift, 0);
    TransferFlagBits(transfer, "m_LightProbeUsage", kLightProbeUsageMask, kLightProbeUsageShift, 0);
    TransferFlagBits(transfer, "m_ReflectionProbeUsage", kReflectionProbeUsageMask, kReflectionProbeUsageShift, 0);
    // The flags above are single bytes; this pads the stream before the wider fields that follow.
    transfer.Align();
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", 0x800001);
    transfer.Transfer(m_LightmapST, "m_LightmapTilingOffset", 0xA00001);
    transfer.Transfer(m_LightmapSTDynamic, "m_LightmapTilingOffsetDynamic", 0xA00001);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_StaticBatchInfo, "m_StaticBatchInfo", kHideInEditorMask);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHideInEditorMask);
    // The member is a bare instance ID. It passes through a typed PPtr so that the transfer sees
    // an object reference, and the ID is copied back because reading or remapping may have changed
    // it.
    PPtr<Transform> anchor(m_ProbeAnchor);
    transfer.Transfer(anchor, "m_ProbeAnchor");
    m_ProbeAnchor = anchor.GetInstanceID();
    PPtr<GameObject> volumeOverride(m_LightProbeVolumeOverride);
    transfer.Transfer(volumeOverride, "m_LightProbeVolumeOverride");
    m_LightProbeVolumeOverride = volumeOverride.GetInstanceID();
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kHideInEditorMask);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHideInEditorMask);
    transfer.Align();
    NodeInputsChanged();
}

IMPLEMENT_OBJECT_SERIALIZE(Renderer)

void Renderer::CleanupOnDestroy()
{
    // Leaving the scene can call BecameInvisible, which sends a message through the game object,
    // so it comes before the base class cleans up.
    RemoveFromRendererScene();
    m_PendingNode.Unlink();
    if (m_LODGroup != nullptr)
    {
        // The group must drop this renderer before it dies, and the cleared pointer keeps
        // UpdateSceneNodeLOD from asking the group again.
        m_LODGroup->RemoveRenderer(*this);
        m_LODGroup = nullptr;
    }
    Zazav::Component::CleanupOnDestroy();
}

void Renderer::AfterLoad(int mode)
{
    Zazav::Component::AfterLoad(mode);
    // Passing the unchanged value makes SetRenderable compare scene membership with the loaded
    // state.
    if ((mode & 1) == 0)
        SetRenderable(m_Renderable);
    // Only the layer's ID is serialized, so its sorting value is looked up again here. Without a
    // tag manager the previous value stays.
    if (mode & (1 | 4 | 8))
        if (TagManager* tags = GetTagManagerIfExists())
            m_SortingLayerValue = int16_t(tags->GetSortingLayerValueFromUniqueID(uint32_t(m_SortingLayerID)));
    // An active renderer is queued even if it is disabled, since UpdateSceneRegistration checks
    // the full state later. An inactive one is taken off the list.
    SetPendingSceneUpdate(IsActiveInHierarchy());
    SetLayeringKey(m_SortingLayerValue, m_SortingOrder);
}

void Renderer::CheckConsistency()
{
    Zazav::Component::CheckConsistency();
    // A static batch may not cover more submeshes than there are materials: a count of 3 with 2
    // materials becomes 2.
    if (m_StaticBatchInfo.subMeshCount > m_Materials.size())
        m_StaticBatchInfo.subMeshCount = uint16_t(m_Materials.size());
    NodeInputsChanged();
}

void Renderer::Reset()
{
    Zazav::Component::Reset();
    // Leaves one material slot; if it has to be added, it starts empty.
    SetMaterialCount(1);
}

// ---- scene membership ----

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Nothing changes in m_Renderable; the call is there to re-evaluate membership with the new
    // enabled flag.
    SetRenderable(m_Renderable);
}

// Joining and leaving are handled differently: joining waits for the next ProcessPendingRenderers,
// leaving takes effect immediately. A renderer that is queued but no longer wanted may stay
// queued, because UpdateSceneRegistration tests the conditions again.
void Renderer::SetRenderable(bool renderable)
{
    m_Renderable = renderable;
    bool shouldBeInScene = m_Enabled && m_Renderable && IsActiveInHierarchy();
    if (shouldBeInScene && !IsInScene())
    {
        if (!m_PendingNode.IsLinked())
            SetPendingSceneUpdate(true);
    }
    else if (!shouldBeInScene && IsInScene())
    {
        RemoveFromRendererScene();
        // Without this a queued update would still run for a renderer that has just left.
        m_PendingNode.Unlink();
        EventManager::Invoke(this, 1);
    }
}

void Renderer::SetPendingSceneUpdate(bool active)
{
    // Being linked covers the deferred list too, so a renderer waiting there keeps its place and
    // isn't moved to the pending list.
    if (m_PendingNode.IsLinked() == active)
        return;
    if (active)
    {
        InitList(g_Pending);
        m_PendingNode.InsertBefore(&g_Pending);
    }
    else
        m_PendingNode.Unlink();
}

// Updates every renderer that was queued when the call began. With includeDeferred, those put off
// by an earlier run are appended first and handled in the same pass.
void Renderer::ProcessPendingRenderers(bool includeDeferred)
{
    InitList(g_Pending);
    InitList(g_Deferred);
    // The emptiness test is needed because splicing an empty list would link the deferred sentinel
    // itself into the pending list, and a sentinel has no renderer to update.
    if (includeDeferred && !IsListEmpty(g_Deferred))
    {
        // Splice the deferred list onto the pending list's end.
        RendererListNode* first = g_Deferred.next;
        RendererListNode* last = g_Deferred.prev;
        first->prev = g_Pending.prev;
        g_Pending.prev->next = first;
        last->next = &g_Pending;
        g_Pending.prev = last;
        // The sentinel must let go of the moved nodes, or both lists would claim them.
        g_Deferred.next = g_Deferred.prev = &g_Deferred;
    }
    // Renderers linked again while this runs land behind a marker and move
    // to the deferred list afterwards.
    RendererListNode marker;
    // Without an end marker, a renderer that queues itself again during its update would keep the
    // loop running forever.
    marker.InsertBefore(&g_Pending);
    for (RendererListNode* node = g_Pending.next; node != &marker;)
    {
        // Saved first because Unlink clears the node's own next pointer.
        RendererListNode* next = node->next;
        node->Unlink();
        node->owner->UpdateSceneRegistration();
        node = next;
    }
    // Example: A and B are pending and A's update queues C. The list is then marker, C, so the
    // first loop stops after B, and this one moves C to the deferred list, in queueing order.
    for (RendererListNode* node = marker.next; node != &g_Pending;)
    {
        RendererListNode* next = node->next;
        node->InsertBefore(&g_Deferred);
        node = next;
    }
    // The marker lives on the stack, so it has to leave the global list before the function
    // returns.
    marker.Unlink();
}

// Walks the whole pending list, so the cost grows with its length. Deferred renderers aren't
// counted.
int Renderer::GetPendingCount()
{
    InitList(g_Pending);
    int n = 0;
    for (RendererListNode* node = g_Pending.next; node != &g_Pending; node = node->next)
        ++n;
    return n;
}

void Renderer::UpdateSceneRegistration()
{
    // The state is tested now rather than when the renderer was queued, as it may have changed in
    // between.
    if (m_Enabled && m_Renderable && IsActiveInHierarchy())
    {
        AddToRendererScene();
        // Runs for renderers that were already in the scene as well, which is how a queued update
        // reaches an existing node.
        RefreshSceneNode();
    }
    else
        RemoveFromRendererScene();
}

void Renderer::AddToRendererScene()
{
    // The test keeps a repeated call from adding the renderer twice.
    if (m_SceneHandle == -1)
        m_SceneHandle = GetRendererSceneChecked().AddRenderer(this);
}

void Renderer::RemoveFromRendererScene()
{
    if (m_SceneHandle == -1)
        return;
    if (RendererScene* scene = GetRendererScene())
    {
        // The node is touched only if the slot still exists and still names this renderer, since
        // after the removal it may be gone or belong to another one.
        int handle = m_SceneHandle;
        scene->RemoveRenderer(handle);
        // A delayed removal keeps the node until the removals are applied;
        // it must not point at this renderer meanwhile.
        if (handle < scene->GetNodeCount() && scene->GetNode(handle).renderer == this)
            scene->GetNode(handle).renderer = nullptr;
    }
    // Cleared before BecameInvisible, so that handlers which get back here find the renderer
    // already out of the scene. It is cleared even if the scene itself no longer exists.
    m_SceneHandle = -1;
    if (IsVisibleInScene())
        BecameInvisible();
}

void Renderer::RemoveFromScene()
{
    RemoveFromRendererScene();
    // Also drops a queued update, which could otherwise put the renderer straight back.
    m_PendingNode.Unlink();
}

// Copies the renderer's current bounds, message support, layer and LOD data into its node. Outside
// the scene there is no node and nothing happens.
void Renderer::RefreshSceneNode()
{
    RendererScene* scene = GetRendererScene();
    if (m_SceneHandle == -1 || scene == nullptr)
        return;
    const TransformInfo& info = GetTransformInfo();
    scene->GetBoundsForWrite()[m_SceneHandle] = info.worldAABB;
    SceneNode& node = scene->GetNode(m_SceneHandle);
    // The bounds were written just above, so the node no longer counts as dirty.
    node.flags &= uint8_t(~kSceneNodeBoundsDirty);
    GameObject* go = GetGameObjectPtr();
    // Tests the same message bit as SupportedMessagesChanged, which keeps the flag current between
    // refreshes.
    bool willRender = go != nullptr && (go->GetSupportedMessages() & 16u) != 0;
    node.flags = uint8_t((node.flags & ~kSceneNodeWillRenderObject) | (willRender ? kSceneNodeWillRenderObject : 0));
    node.layer = GetLayer();
    UpdateSceneNodeLOD();
}

void Renderer::UpdateSceneNodeLOD()
{
    RendererScene* scene = GetRendererScene();
    if (m_SceneHandle == -1 || scene == nullptr)
        return;
    SceneNode& node = scene->GetNode(m_SceneHandle);
    // Zeroed first so that a renderer without a group doesn't keep the mask of one it has left.
    node.lodManagerIndex = 0;
    node.lodGroupIndex = 0;
    node.lodMask = 0;
    if (m_LODGroup != nullptr)
    {
        uint32_t mask = 0;
        node.lodGroupIndex = uint16_t(m_LODGroup->GetLODGroupIndexAndMask(*this, mask));
        node.lodMask = mask;
    }
}

// Marks the cached bounds and, for a renderer in the scene, its node. One outside needs no mark
// there, because RefreshSceneNode writes its bounds when it joins.
void Renderer::BoundsChanged()
{
    m_BoundsDirty = true;
    NodeInputsChanged();
    if (m_SceneHandle != -1)
        if (RendererScene* scene = GetRendererScene())
            scene->SetDirty(m_SceneHandle);
}

void Renderer::TransformChanged()
{
    m_TransformDirty = true;
    // The world box is computed from the matrix, so a moved transform makes the bounds stale too.
    BoundsChanged();
}

void Renderer::SupportedMessagesChanged(uint32_t mask)
{
    RendererScene* scene = GetRendererScene();
    // A renderer outside the scene can ignore the change, since RefreshSceneNode reads the
    // supported messages when it joins.
    if (m_SceneHandle == -1 || scene == nullptr)
        return;
    SceneNode& node = scene->GetNode(m_SceneHandle);
    node.flags = uint8_t((node.flags & ~kSceneNodeWillRenderObject) | ((mask & 16u) ? kSceneNodeWillRenderObject : 0));
}

void Renderer::LayersChanged()
{
    RendererScene* scene = GetRendererScene();
    if (m_SceneHandle != -1 && scene != nullptr)
        scene->GetNode(m_SceneHandle).layer = GetLayer();
    NodeInputsChanged();
}

void Renderer::BecameVisible()
{
    // Set before the event and the message go out, so that their receivers already see the
    // renderer as visible.
    m_Flags |= kRendererVisibleBit;
    TouchRenderNodeInputs();
    EventManager::Invoke(this, 0);
    if (GetGameObjectPtr() != nullptr)
    {
        MessageData none;
        SendMessageAny(kOnBecameVisible, none);
    }
}

// Mirrors BecameVisible in reverse: the message is sent first and the event follows.
void Renderer::BecameInvisible()
{
    m_Flags &= ~uint32_t(kRendererVisibleBit);
    TouchRenderNodeInputs();
    if (GetGameObjectPtr() != nullptr)
    {
        MessageData none;
        SendMessageAny(kOnBecameInvisible, none);
    }
    EventManager::Invoke(this, 1);
}

int Renderer::GetLayer() const
{
    GameObject* go = GetGameObjectPtr();
    // A renderer without a game object counts as being on layer 0.
    return go != nullptr ? int(go->GetLayer()) : 0;
}

// ---- transform and bounds ----

Transform* GetRendererIdentityTransform()
{
    // Looks the object up by ID on each call and creates it on first use or after it was
    // destroyed. The result is null if creation fails.
    Object* o = instance_id_map_detail::FindLive(g_IdentityTransformObject);
    GameObject* go = o != nullptr && o->Is<GameObject>() ? static_cast<GameObject*>(o) : nullptr;
    if (go == nullptr)
    {
        go = CreateGameObjectWithComponents("InternalIdentityTransform", true, 125, "Transform", nullptr);
        g_IdentityTransformObject = go != nullptr ? go->GetInstanceID() : 0;
    }
    return go != nullptr ? go->GetTransform() : nullptr;
}

// Picks the transform that supplies the world matrix. An unbatched renderer uses its own, a
// batched one uses the batch root, and a batched one whose root is missing uses the shared
// identity transform.
Transform* Renderer::GetTransformForRendering()
{
    if (m_StaticBatchInfo.subMeshCount == 0)
        return GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr;
    Object* root = DereferenceInstanceID(m_StaticBatchRoot.GetInstanceID());
    if (root != nullptr && root->Is<Transform>())
        return static_cast<Transform*>(root);
    return GetRendererIdentityTransform();
}

// The matrix and the local bounds are brought up to date first, because the world box at the end
// is computed from both.
void Renderer::UpdateTransformInfo()
{
    if (m_TransformDirty)
    {
        // The transform's own type: its odd-negative bit is what flips the
        // face culling of a mirrored renderer.
        Transform* t = GetTransformForRendering();
        if (t != nullptr)
        {
            t->GetLocalToWorldMatrix(m_TransformInfo.worldMatrix);
            m_TransformInfo.transformType = t->GetCombinedScaleType();
        }
        else
        {
            // Without a transform the world box comes out equal to the local one.
            m_TransformInfo.worldMatrix = Matrix4x4f::identity;
            m_TransformInfo.transformType = 0;
        }
    }
    if (m_BoundsDirty)
        UpdateLocalBounds();
    m_TransformInfo.worldAABB = TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix);
    NodeInputsChanged();
}

void Renderer::ClearStaticBatchInfo()
{
    m_StaticBatchInfo.firstSubMesh = 0;
    // A count of 0 is what marks a renderer as unbatched, both here and in
    // GetTransformForRendering.
    m_StaticBatchInfo.subMeshCount = 0;
    BoundsChanged();
}

void Renderer::SetStaticBatchInfo(int firstSubMesh, int subMeshCount)
{
    // Both values are kept in 16 bits, so callers must stay within 0 to 65535.
    m_StaticBatchInfo.firstSubMesh = uint16_t(firstSubMesh);
    m_StaticBatchInfo.subMeshCount = uint16_t(subMeshCount);
    // The count decides which transform is used, so the matrix has to be fetched again, not just
    // the bounds.
    TransformChanged();
}

// Maps a material slot to a submesh; slots beyond the batch repeat its last submesh. With first 4
// and count 3, slot 1 gives 5 and slot 5 gives 4 + 2 = 6. With count 0 the slot is simply added to
// first.
int Renderer::GetSubsetIndex(int materialIndex) const
{
    int c = m_StaticBatchInfo.subMeshCount;
    return m_StaticBatchInfo.firstSubMesh + (materialIndex >= c && c != 0 ? c - 1 : materialIndex);
}

// ---- materials and sorting ----

void Renderer::SetMaterialCount(int count)
{
    // A negative or unchanged count is ignored and notifies nobody.
    if (count < 0 || size_t(count) == m_Materials.size())
        return;
    m_Materials.resize_initialized(size_t(count), PPtr<Material>());
    // Keeps the rule CheckConsistency enforces: the batch never covers more submeshes than there
    // are materials.
    if (m_StaticBatchInfo.subMeshCount > count)
        m_StaticBatchInfo.subMeshCount = uint16_t(count);
    NodeInputsChanged();
    BoundsChanged();
}

void Renderer::SetMaterial(int32_t materialID, int index)
{
    // An index outside the array stores nothing; unlike GetMaterialInstance, this doesn't grow the
    // array.
    if (index >= 0 && size_t(index) < m_Materials.size())
        m_Materials[size_t(index)] = PPtr<Material>(materialID);
    NodeInputsChanged();
}

// Returns the material Material::GetInstantiatedMaterial yields for a slot and stores it there if
// it differs from the present one. An empty or invalid slot passes null as the source.
Material* Renderer::GetMaterialInstance(int index, int flags)
{
    Material* stored = nullptr;
    if (index >= 0 && size_t(index) < m_Materials.size())
    {
        Object* o = DereferenceInstanceID(m_Materials[size_t(index)].GetInstanceID());
        stored = o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
    }
    Material* copy = Material::GetInstantiatedMaterial(stored, *this, flags);
    // Either there is no material to store or the slot already holds it, so the array and the
    // derived data stay as they are.
    if (copy == nullptr || (copy == stored && stored != nullptr))
        return copy;
    // Grows the array to reach the slot: with 1 material and index 3 it becomes 4 long, and slots
    // 1 and 2 stay empty. For a negative index the material is returned without being stored.
    if (index >= 0 && m_Materials.size() < size_t(index) + 1)
        m_Materials.resize_initialized(size_t(index) + 1, PPtr<Material>());
    if (index >= 0)
        m_Materials[size_t(index)] = PPtr<Material>(copy->GetInstanceID());
    NodeInputsChanged();
    return copy;
}

// Fills the node's material entries from the chunk's buffer and takes a hold on each material's
// data. It returns false if no space can be reserved or if a slot with a nonzero ID has no data.
bool Renderer::FlattenMaterialsHeld(RenderNodeChunkContext& context, RenderNode& node) const
{
    const int n = int(m_Materials.size());
    node.materialCount = n;
    node.materials = nullptr;
    if (n == 0)
        return true;
    RenderNodeMaterial* entries = ReserveRenderNodeMaterialsFast(*context.materialBuffer, n);
    if (entries == nullptr)
        return false;
    if (n == 1)
    {
        // The common case: nothing to undo on failure.
        const int32_t id = m_Materials[0].GetInstanceID();
        RenderNodeMaterialMemo& memo = context.FindMaterial(id);
        if (memo.data == nullptr && id != 0)
        {
            node.materialCount = 0;
            return false;
        }
        entries[0] = RenderNodeMaterial{memo.data, memo.customRenderQueue, 0};
        // The hold is counted in the memo itself instead of through context.Hold. An empty slot
        // without data takes none.
        memo.held += memo.data != nullptr ? 1 : 0;
        node.materials = entries;
        return true;
    }
    // All slots are checked before the first hold is taken, so a failure halfway through leaves
    // nothing to release.
    for (int i = 0; i < n; ++i)
    {
        const int32_t id = m_Materials[size_t(i)].GetInstanceID();
        const RenderNodeMaterialMemo& memo = context.FindMaterial(id);
        // An empty slot takes the default material, whose data may be missing.
        if (memo.data == nullptr && id != 0)
        {
            node.materialCount = 0;
            return false;
        }
        entries[i] = RenderNodeMaterial{memo.data, memo.customRenderQueue, 0};
    }
    // Memo slots may have been reused within the loop: the generic slots.
    for (int i = 0; i < n; ++i)
        if (entries[i].sharedData != nullptr)
            context.Hold(entries[i].sharedData, kMemMaterial);
    // Set only on success, so a node that failed never points at partly filled entries.
    node.materials = entries;
    return true;
}

void Renderer::SetSortingLayerID(int32_t id)
{
    m_SortingLayerID = id;
    // Sorting uses the layer's value, not its ID. Without a tag manager the old value stays until
    // a later lookup.
    if (TagManager* tags = GetTagManagerIfExists())
        m_SortingLayerValue = int16_t(tags->GetSortingLayerValueFromUniqueID(uint32_t(id)));
    SetLayeringKey(m_SortingLayerValue, m_SortingOrder);
}

void Renderer::SetSortingOrder(int order)
{
    // Kept in 16 bits, so the usable range is -32768 to 32767; 40000 would turn into -25536.
    m_SortingOrder = int16_t(order);
    SetLayeringKey(m_SortingLayerValue, m_SortingOrder);
}

void Renderer::SetSortingLayerValue(int value)
{
    // Changes the value but not the serialized ID, so AfterLoad may replace it with the one looked
    // up from the ID.
    m_SortingLayerValue = int16_t(value);
    SetLayeringKey(m_SortingLayerValue, m_SortingOrder);
}

// ---- property sheet ----

ShaderPropertySheet& Renderer::UnsharePropertySheet()
{
    // Makes the sheet exclusive to this renderer before it is written: a missing one is created, a
    // shared one is copied. Other holders keep the old sheet with its contents unchanged.
    if (m_CustomProperties == nullptr)
        m_CustomProperties = NewWithLabel<ShaderPropertySheet>(kMemShader, GetMemoryLabel());
    else if (m_CustomProperties->GetRefCount() != 1)
    {
        ShaderPropertySheet* copy = NewWithLabel<ShaderPropertySheet>(kMemShader, GetMemoryLabel(), *m_CustomProperties);
        // Released only after the copy was made, as the copy reads from the old sheet.
        m_CustomProperties->Release(kMemShader);
        m_CustomProperties = copy;
    }
    NodeInputsChanged();
    return *m_CustomProperties;
}

void Renderer::SetPropertyBlock(const ShaderPropertySheet& sheet)
{
    // Equal hashes count as equal contents, which saves the copy and the rebuild when the same
    // block is set repeatedly.
    if (m_CustomProperties != nullptr && m_CustomProperties->GetFullHash() == sheet.GetFullHash())
        return;
    UnsharePropertySheet().CopyFrom(sheet);
}

void Renderer::ReleasePropertySheet()
{
    // Gives up this renderer's reference; other holders can go on using the sheet.
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release(kMemShader);
    m_CustomProperties = nullptr;
    NodeInputsChanged();
}

BaseRenderer* ObjectAsSceneRenderer(Object* object)
{
    // Renderer has two base classes, so the object is cast to Renderer first. The implicit
    // conversion to BaseRenderer can then adjust the address.
    return object != nullptr && object->Is<Renderer>() ? static_cast<Renderer*>(object) : nullptr;
}

int SceneHandleOfRenderer(BaseRenderer& renderer)
{
    // Must come before the downcast, which is valid only for component renderers. The -1 is the
    // same value a component outside the scene reports.
    if (!renderer.IsComponentRenderer())
        return -1;
    return static_cast<Renderer&>(renderer).GetSceneHandle();
}

// ---- class registration and frame hooks ----

namespace
{
void OnTransformChanged(Object* receiver, int, MessageData&)
{
    // The cast relies on the callback being registered for the Renderer type.
    static_cast<Renderer*>(receiver)->TransformChanged();
}

void OnLayersChanged(Object* receiver, int, MessageData&)
{
    static_cast<Renderer*>(receiver)->LayersChanged();
}

void InitializeRendererClass()
{
    MessageHandler& handler = GetMessageHandler();
    // A nonzero class count is taken to mean that callbacks were already resolved, so they are
    // resolved again once the two new ones are in.
    bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnTransformChanged>(handler, TypeOf<Renderer>(), kOnTransformChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Renderer>(), kOnLayersChanged, &OnLayersChanged, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
}

void CleanupRendererClass()
{
    if (Object* o = instance_id_map_detail::FindLive(g_IdentityTransformObject))
        o->SetHideFlags(61);
    // Forgetting the ID makes the next GetRendererIdentityTransform call create a new object.
    g_IdentityTransformObject = 0;
}

void NotifyInvisibleHook()
{
    if (RendererScene* scene = GetRendererScene())
        scene->NotifyInvisible();
}

void PendingRenderersHook()
{
    // Includes the deferred list, so renderers put off by one run are handled by the next call of
    // this hook.
    Renderer::ProcessPendingRenderers(true);
}

void ClearOneFrameRenderers()
{
    if (RendererScene* scene = GetRendererScene())
        scene->GetIntermediateRenderers().Clear();
}

void InitializeRendererSceneModule(void*)
{
    CreateRendererScene();
    CreateLODGroupManager();
    PlayerFrameServices& services = GetPlayerFrameServices();
    // Each slot is filled only if it is empty, so a hook installed earlier by someone else stays
    // in place.
    if (services.updateChangedRenderers == nullptr)
        services.updateChangedRenderers = &NotifyInvisibleHook;
    if (services.particlesAndPendingRenderers == nullptr)
        services.particlesAndPendingRenderers = &PendingRenderersHook;
    if (services.clearSceneOneFrameRenderers == nullptr)
        services.clearSceneOneFrameRenderers = &ClearOneFrameRenderers;
}

void CleanupRendererSceneModule(void*)
{
    PlayerFrameServices& services = GetPlayerFrameServices();
    // Clears only the module's own hooks, and does so before the scene and the LOD group manager
    // are destroyed.
    if (services.updateChangedRenderers == &NotifyInvisibleHook)
        services.updateChangedRenderers = nullptr;
    if (services.particlesAndPendingRenderers == &PendingRenderersHook)
        services.particlesAndPendingRenderers = nullptr;
    if (services.clearSceneOneFrameRenderers == &ClearOneFrameRenderers)
        services.clearSceneOneFrameRenderers = nullptr;
    DestroyRendererScene();
    DestroyLODGroupManager();
}

RegisterInitializeCleanup s_RendererSceneRecord(&InitializeRendererSceneModule, &CleanupRendererSceneModule, 0);
} // namespace

void Renderer::RegisterClass()
{
    RegisterObjectClass<Renderer, Zazav::Component>("Renderer", "", 25, true, false, &InitializeRendererClass, nullptr,
                                                   &CleanupRendererClass);
}

void RegisterRendererSceneModuleClasses()
{
    Renderer::RegisterClass();
    MeshFilter::RegisterClass();
    MeshRenderer::RegisterClass();
    LODGroup::RegisterClass();
    RegisterOcclusionClasses();
    RegisterRectTransformClass();
}

// Derived renderers call the base block from their own transfers.
template void Renderer::Transfer(StreamWriteTransfer&);
// The template's body is defined in this source file, so each transfer type used by derived
// renderers elsewhere needs an instantiation here, or linking fails.
template void Renderer::Transfer(StreamReadTransfer&);
template void Renderer::Transfer(RemapReferencesTransfer&);
template void Renderer::Transfer(TypeTreeBuildTransfer&);
template void Renderer::Transfer(SwappedStreamReadTransfer&);
template void Renderer::Transfer(ConvertingReadTransfer&);
