/*
 * Keeps the scene's renderers in three parallel arrays (nodes, world boxes, visibility bits)
 * indexed by scene handle, and culls them in jobs. Handles below m_StaticCount match the occlusion
 * data's object indices and keep their slots on removal; above it the last node fills the hole and
 * its renderer gets the new handle. PrepareForCamera settles delayed removals and rebuilds the
 * static part, FillCullingLists exposes the arrays, and ScheduleOcclusionQuery and ScheduleCulling
 * produce the visible index lists. Lists passed to InvokeAfterSceneCullingCallbacks reach
 * NotifyVisible of the global scene, and NotifyInvisible ages the bits for the next frame.
 */
#include "Runtime/Renderers/RendererScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/UmbraModule.h"

// Sections: one-frame renderer lists; adding and removing; visibility;
// static part; scene culling jobs; occlusion query jobs; the global scene.

namespace
{
RendererScene* g_Scene = nullptr;
RendererSceneOcclusionHooks g_OcclusionHooks;
dynamic_array<AfterSceneCullingCallback> g_AfterCulling(kMemRenderer);

// Accepts null because AddRenderer reports a null renderer through the same message.
const char* RendererNameForMessage(BaseRenderer* renderer)
{
    return renderer != nullptr ? renderer->GetRendererName() : "<null>";
}
} // namespace

// ---- one-frame renderer lists ----

void IntermediateRendererList::Add(IntermediateRenderer* renderer)
{
    // Node and box are appended together, so index i names the same renderer in both arrays. The
    // box is read once here; a later move of the renderer does not reach the list.
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    node.occlusionIndex = -1;
    m_Nodes.push_back(node);
    AABB box;
    renderer->GetWorldAABB(box);
    m_Bounds.push_back(box);
}

// The list owns its renderers and destroys them here. The cast from BaseRenderer holds because Add
// takes no other type.
void IntermediateRendererList::Clear()
{
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        DestroyIntermediateRenderer(static_cast<IntermediateRenderer*>(m_Nodes[i].renderer));
    m_Nodes.clear();
    m_Bounds.clear();
}

// ---- adding and removing ----

RendererScene::RendererScene() = default;

// Destroys the one-frame renderers and the portal gates, but not the renderers behind the ordinary
// nodes, which the scene only points to.
RendererScene::~RendererScene()
{
    m_IntermediateRenderers.Clear();
    if (m_OcclusionGates != nullptr && g_OcclusionHooks.destroyGates != nullptr)
        g_OcclusionHooks.destroyGates(m_OcclusionGates);
    m_OcclusionGates = nullptr;
}

// The handle is the index of the new last node: with 10 nodes present the result is 10, always in
// the dynamic part. The renderer is not told its handle here, so the caller has to store the
// result; -1 means nothing was added.
int RendererScene::AddRenderer(BaseRenderer* renderer)
{
    if (m_PreventAddRemoveRenderer != 0 || renderer == nullptr)
    {
        // clang-format off
        LogErrorObjectF(renderer != nullptr ? renderer->GetRendererInstanceID() : 0, "Enabling or adding a Renderer during rendering; this is not allowed. Renderer '%s' will not be added.", RendererNameForMessage(renderer));
        // clang-format on
        return -1;
    }
    AABB box;
    renderer->GetWorldAABB(box);
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    int handle = int(m_RendererNodes.size());
    m_RendererNodes.push_back(node);
    m_BoundingBoxes.push_back(box);
    // Zero bits mean not seen yet, so the first NotifyVisible that lists this node sends
    // BecameVisible.
    m_VisibilityBits.push_back(0);
    return handle;
}

// Takes one of three ways: delayed while the scene is locked, an emptied slot in the static part,
// or compaction in the dynamic part. The renderer's own handle is not reset here; it is returned
// so that the caller can deal with it.
BaseRenderer* RendererScene::RemoveRenderer(int handle)
{
    if (handle < 0 || handle >= int(m_RendererNodes.size()))
    {
        LogErrorF("Invalid SceneHandle");
        return nullptr;
    }
    SceneNode& node = m_RendererNodes[size_t(handle)];
    BaseRenderer* result = node.renderer;
    if (m_PreventAddRemoveRenderer != 0)
    {
        // A walk or culling may be using the arrays, so only the handle is queued. The flag tells
        // RemoveNodeAt that a queue entry must be renumbered if this node moves.
        m_PendingRemovals.push_back(handle);
        node.flags |= kSceneNodeRemovalPending;
        return result;
    }
    if (handle < m_StaticCount)
    {
        // The slot has to stay, since a static handle equals an occlusion object index and moving
        // another node in would break that match. ClearStaticPart drops the empty slots later.
        // With the dirty flag gone, UpdateDirtyBounds skips any entry still listed for this
        // handle.
        node.renderer = nullptr;
        node.flags &= uint8_t(~kSceneNodeBoundsDirty);
        m_VisibilityBits[size_t(handle)] = 0;
        return result;
    }
    RemoveNodeAt(handle);
    return result;
}

// Fills the hole with the last node, so removal costs the same at any position. With 5 nodes,
// removing handle 1 moves node 4 to slot 1, calls SetSceneHandle(1) on its renderer and shrinks
// the arrays to 4. It must not be used on a handle inside a live static part; ClearStaticPart sets
// m_StaticCount to 0 first.
void RendererScene::RemoveNodeAt(int handle)
{
    int last = int(m_RendererNodes.size()) - 1;
    if (handle != last)
    {
        // The last node moves into the freed slot, a placeholder too: a
        // slot left as it was would keep the removed renderer's pointer.
        m_RendererNodes[size_t(handle)] = m_RendererNodes[size_t(last)];
        m_BoundingBoxes[size_t(handle)] = m_BoundingBoxes[size_t(last)];
        m_VisibilityBits[size_t(handle)] = m_VisibilityBits[size_t(last)];
        SceneNode& moved = m_RendererNodes[size_t(handle)];
        // The dirty list still names the old handle, which is now past the end and will be
        // skipped, so the new handle must be listed or the box would stay stale.
        if (moved.flags & kSceneNodeBoundsDirty)
            m_DirtyRenderers.push_back(handle);
        // A delayed removal follows its node to the new slot.
        if (moved.flags & kSceneNodeRemovalPending)
            for (size_t i = 0; i < m_PendingRemovals.size(); ++i)
                if (m_PendingRemovals[i] == last)
                    m_PendingRemovals[i] = handle;
        // The moved node can be an empty slot while ClearStaticPart compacts the arrays.
        if (moved.renderer != nullptr)
            moved.renderer->SetSceneHandle(handle);
    }
    m_RendererNodes.resize_uninitialized(size_t(last));
    m_BoundingBoxes.resize_uninitialized(size_t(last));
    m_VisibilityBits.resize_uninitialized(size_t(last));
}

// Works on a sorted copy, because RemoveRenderer can append to m_PendingRemovals: if the scene is
// still locked, the handles are simply queued again.
void RendererScene::ApplyPendingRemovals()
{
    if (m_PendingRemovals.empty())
        return;
    dynamic_array<int32_t> pending(m_PendingRemovals);
    m_PendingRemovals.clear();
    std::sort(pending.begin(), pending.end());
    // Highest handle first, so that compaction never moves a node still waiting for removal. With
    // 6 nodes and handles 2 and 5 pending, 5 is dropped from the end, then node 4 fills slot 2. In
    // the other order node 5 would move to slot 2 and handle 5 would name nothing.
    for (size_t i = pending.size(); i-- > 0;)
    {
        int handle = pending[i];
        // Equal handles are neighbours after the sort. A second removal would hit the unrelated
        // node that had just moved into the slot.
        if (i + 1 < pending.size() && pending[i + 1] == handle)
            continue; // asked twice
        // A static slot outlives its removal, so the flag would otherwise stay on it.
        if (handle < int(m_RendererNodes.size()))
            m_RendererNodes[size_t(handle)].flags &= uint8_t(~kSceneNodeRemovalPending);
        RemoveRenderer(handle);
    }
}

// A counter rather than a switch, so locks nest: every call with true needs one with false, and
// adding or removing directly works again only at zero.
void RendererScene::SetPreventAddRemoveRenderer(bool prevent)
{
    m_PreventAddRemoveRenderer += prevent ? 1 : -1;
}

// Marks a box for refresh by UpdateDirtyBounds. The flag keeps a handle from being listed twice,
// and a handle outside the arrays, such as the -1 of a renderer not in the scene, is ignored.
void RendererScene::SetDirty(int handle)
{
    if (handle < 0 || handle >= int(m_RendererNodes.size()))
        return;
    SceneNode& node = m_RendererNodes[size_t(handle)];
    if (node.flags & kSceneNodeBoundsDirty)
        return;
    node.flags |= kSceneNodeBoundsDirty;
    m_DirtyRenderers.push_back(handle);
}

void RendererScene::UpdateDirtyBounds()
{
    for (size_t i = 0; i < m_DirtyRenderers.size(); ++i)
    {
        int handle = m_DirtyRenderers[i];
        // Entries can outlive their node: removals shrink the arrays without cleaning this list.
        if (handle >= int(m_RendererNodes.size()))
            continue;
        SceneNode& node = m_RendererNodes[size_t(handle)];
        // The slot may have been emptied, or refilled with a node that is not dirty, since the
        // handle was listed.
        if ((node.flags & kSceneNodeBoundsDirty) == 0)
            continue;
        if (node.renderer != nullptr)
            node.renderer->GetWorldAABB(m_BoundingBoxes[size_t(handle)]);
        node.flags &= uint8_t(~kSceneNodeBoundsDirty);
    }
    m_DirtyRenderers.clear();
}

// ---- visibility ----

void RendererScene::NotifyVisible(const IndexList& visibleStatic, const IndexList& visibleDynamic)
{
    // A node needs its message when this marking finds it with neither the
    // previous frame's bit nor the sent bit: its bits were below
    // kVisiblePreviousFrame. Each walk leaves no node at kVisibleThisFrame
    // alone, so without such a node there is nothing to send.
    // The lists' pointers and counts are read once: the byte writes could
    // alias them.
    uint8_t* bits = m_VisibilityBits.data();
    const uint32_t total = uint32_t(m_VisibilityBits.size());
    const uint32_t dynamicCount = total > uint32_t(m_StaticCount) ? total - uint32_t(m_StaticCount) : 0;
    uint8_t lowest = kVisiblePreviousFrame;
    auto mark = [&lowest](const IndexList& list, uint8_t* part, uint32_t partCount)
    {
        const int* indices = list.indices;
        const int count = list.count;
        for (int i = 0; i < count; ++i)
        {
            // As unsigned, a negative index becomes very large, so the one comparison below
            // rejects both bad ends.
            const uint32_t index = uint32_t(indices[i]);
            if (index < partCount)
            {
                const uint8_t b = part[index];
                lowest = std::min(lowest, b);
                part[index] = uint8_t(b | kVisibleThisFrame);
            }
        }
    };
    // Static indices count from the array's start, dynamic ones from the first dynamic node: with
    // m_StaticCount 100, dynamic index 3 marks byte 103.
    mark(visibleStatic, bits, total);
    mark(visibleDynamic, bits + (total > uint32_t(m_StaticCount) ? m_StaticCount : 0), dynamicCount);
    if (lowest >= kVisiblePreviousFrame)
        return;
    SetPreventAddRemoveRenderer(true);
    // Callbacks may remove renderers (delayed) but never add: the arrays
    // keep their length during the walk.
    for (size_t i = 0; i < m_VisibilityBits.size(); ++i)
    {
        // A node that an earlier camera already reported this frame carries the sent bit as well,
        // and one seen last frame the previous-frame bit, so neither gets a second message.
        if (m_VisibilityBits[i] != kVisibleThisFrame)
            continue;
        if (BaseRenderer* r = m_RendererNodes[i].renderer)
            r->BecameVisible();
        // Set for an empty slot too; left at kVisibleThisFrame alone it would force this whole
        // walk at every later call that lists it.
        m_VisibilityBits[i] |= kBecameVisibleSent;
    }
    // Removals queued by the callbacks are not applied here, so the index lists just used still
    // name the same nodes. They wait for NotifyInvisible or PrepareForCamera.
    SetPreventAddRemoveRenderer(false);
}

// Closes a frame and must run once, after all cameras have reported through NotifyVisible; a
// second run would treat everything just seen as gone.
void RendererScene::NotifyInvisible()
{
    SetPreventAddRemoveRenderer(true);
    for (size_t i = 0; i < m_VisibilityBits.size(); ++i)
    {
        // Equality means seen last frame and by no camera since, because NotifyVisible would have
        // added the this-frame bit.
        if (m_VisibilityBits[i] == kVisiblePreviousFrame)
            if (BaseRenderer* r = m_RendererNodes[i].renderer)
                r->BecameInvisible();
        // Multiplying by two moves the this-frame bit to the previous-frame place and drops the
        // rest. A node seen now and not next frame therefore goes from this-frame plus sent, to
        // previous-frame alone, to BecameInvisible and zero.
        m_VisibilityBits[i] = uint8_t((m_VisibilityBits[i] & kVisibleThisFrame) * 2);
    }
    SetPreventAddRemoveRenderer(false);
    // Must follow the unlock, or RemoveRenderer would only queue the handles again.
    ApplyPendingRemovals();
}

// Runs before the culling lists are filled, since both the removals and the rebuild can move nodes
// and change handles.
void RendererScene::PrepareForCamera()
{
    ApplyPendingRemovals();
    if (m_RequestStaticRebuild)
    {
        // Cleared before the work, so a request raised during the rebuild stays set for the next
        // camera.
        m_RequestStaticRebuild = false;
        // Empties the dirty list first, because SwapNodes moves nodes without listing their new
        // handles.
        UpdateDirtyBounds();
        ClearStaticPart();
        if (g_OcclusionHooks.rebuildStaticPart != nullptr)
            g_OcclusionHooks.rebuildStaticPart(*this);
    }
}

// Empty static slots have no renderer and are passed over.
void RendererScene::StorePreviousFrameTransforms()
{
    for (size_t i = 0; i < m_RendererNodes.size(); ++i)
        if (BaseRenderer* r = m_RendererNodes[i].renderer)
            r->StorePreviousMatrix();
}

// ---- static part ----

void RendererScene::ClearStaticPart()
{
    // Turns every node into a dynamic one and compacts the arrays. Handles may change, and the
    // renderers concerned are told through SetSceneHandle.
    m_OcclusionData = nullptr;
    if (m_OcclusionGates != nullptr && g_OcclusionHooks.destroyGates != nullptr)
        g_OcclusionHooks.destroyGates(m_OcclusionGates);
    m_OcclusionGates = nullptr;
    // BuildStaticPart reads -1 as unclaimed; an index left from the old data would make it refuse
    // the renderer.
    for (size_t i = 0; i < m_RendererNodes.size(); ++i)
        m_RendererNodes[i].occlusionIndex = -1;
    if (g_OcclusionHooks.clearPortalIndices != nullptr)
        g_OcclusionHooks.clearPortalIndices();
    m_StaticCount = 0;
    // Slots A, null, B, null: at index 1 the last null moves in, and on the second look B does,
    // giving A, B with B at handle 1. Advancing after a removal would miss that first moved null.
    for (int i = 0; i < int(m_RendererNodes.size());)
    {
        if (m_RendererNodes[size_t(i)].renderer == nullptr)
            RemoveNodeAt(i); // the same index is examined again
        else
            ++i;
    }
}

// The old part goes at once, so until PrepareForCamera rebuilds it all nodes are culled as dynamic
// ones.
void RendererScene::OnOcclusionSettingsChanged()
{
    ClearStaticPart();
    m_RequestStaticRebuild = true;
}

void RendererScene::SetPortalOpen(int portalIndex, bool open)
{
    if (m_OcclusionData != nullptr && g_OcclusionHooks.setPortalGate != nullptr)
        g_OcclusionHooks.setPortalGate(m_OcclusionData, m_OcclusionGates, portalIndex, open);
}

// Exchanges two whole entries, occlusion index included, and tells both renderers. The dirty and
// pending-removal lists are not renumbered, so neither may hold one of these handles;
// PrepareForCamera empties both before it calls the rebuild hook.
void RendererScene::SwapNodes(int a, int b)
{
    std::swap(m_RendererNodes[size_t(a)], m_RendererNodes[size_t(b)]);
    std::swap(m_BoundingBoxes[size_t(a)], m_BoundingBoxes[size_t(b)]);
    std::swap(m_VisibilityBits[size_t(a)], m_VisibilityBits[size_t(b)]);
    if (BaseRenderer* r = m_RendererNodes[size_t(a)].renderer)
        r->SetSceneHandle(a);
    if (BaseRenderer* r = m_RendererNodes[size_t(b)].renderer)
        r->SetSceneHandle(b);
}

void RendererScene::BuildStaticPart(const void* occlusionData, int objectCount, const int32_t* ids, int idCount,
                                    uint32_t (*objectUserIndex)(const void* data, int object))
{
    // Gives each occlusion object exactly one node, then sorts those nodes to the front so that
    // handle and object index agree. It expects occlusion indices of -1 throughout, as
    // ClearStaticPart leaves them.
    m_OcclusionData = occlusionData;
    for (int i = 0; i < objectCount; ++i)
    {
        uint32_t user = objectUserIndex(occlusionData, i);
        // The object's user value is a position in ids, and the entry there is a renderer's
        // instance ID. A position past the end counts as 0, which means no renderer.
        int32_t id = user < uint32_t(idCount) ? ids[user] : 0;
        int handle = -1;
        if (id != 0)
            if (Object* o = instance_id_map_detail::FindLive(id))
                if (BaseRenderer* r = ObjectAsSceneRenderer(o))
                {
                    handle = SceneHandleOfRenderer(*r);
                    if (handle >= int(m_RendererNodes.size()) ||
                        (handle >= 0 && m_RendererNodes[size_t(handle)].occlusionIndex != -1))
                        handle = -1; // not in the scene, or claimed by an earlier object
                }
        if (handle < 0)
        {
            // An object without a usable renderer still needs a slot, or the handles after it
            // would no longer match. The placeholder has a null renderer and an empty box.
            handle = int(m_RendererNodes.size());
            m_RendererNodes.push_back(SceneNode());
            m_BoundingBoxes.push_back(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
            m_VisibilityBits.push_back(0);
        }
        m_RendererNodes[size_t(handle)].occlusionIndex = i;
    }
    // Every node with occlusion index k ends at handle k.
    for (int i = 0; i < int(m_RendererNodes.size()); ++i)
    {
        // Follows the chain until slot i holds a node that belongs there or has no index. Indices
        // -1, 0, 1 for A, B, C become B, A, C at i = 1 and B, C, A at i = 2. Each swap puts one
        // node in its final place, so the loop ends; that relies on no index being given twice and
        // on there being a node for every object.
        int p = m_RendererNodes[size_t(i)].occlusionIndex;
        while (p != -1 && p != i)
        {
            SwapNodes(i, p);
            p = m_RendererNodes[size_t(i)].occlusionIndex;
        }
    }
    m_StaticCount = objectCount;
}

// The descriptors point straight into the scene's arrays, so nothing may be added, removed or
// swapped until the culling that uses them has finished.
void RendererScene::FillCullingLists(SceneCullingParameters& p) const
{
    p.lists[kCullStaticRenderers] = CullingListDescriptor{GetBounds(), GetNodes(), m_StaticCount};
    p.lists[kCullDynamicRenderers] = CullingListDescriptor{GetDynamicBounds(), GetDynamicNodes(), GetDynamicCount()};
    p.lists[kCullSceneIntermediateRenderers] =
        CullingListDescriptor{m_IntermediateRenderers.Bounds(), m_IntermediateRenderers.Nodes(),
                              m_IntermediateRenderers.Count()};
}

// ---- scene culling jobs ----

namespace
{
enum
{
    kMinItemsPerCullingJob = 256,
    kMaxCullingJobs = 16,
};

// The state of one list's culling, shared by its jobs. Each job writes only its own survivors and
// keptFlags entry and its own stretch of the output, so no lock is needed. ScheduleCulling
// allocates it and CullingCombine frees it.
struct CullingJobData
{
    const SceneCullingParameters* parameters;
    CullingListDescriptor list;
    IndexList* output;
    const UmbraVisibility* query; // the occlusion query's result, when one ran
    CullingOutput* cullingOutput; // read when the job runs: a failed query turns occlusion off
    int listIndex;
    bool occlusion;
    int jobCount;
    BlockRange ranges[kMaxCullingJobs];
    int survivors[kMaxCullingJobs];
    uint8_t keptFlags[kMaxCullingJobs];
    // The list's memo groups, written by the jobs; those below memoReuse
    // hold answers for the same planes.
    CullingMemoGroup* memo;
    int memoReuse;
};

// Four boxes a step, one plane at a time: the boxes' centres and extents
// transposed into lanes, each lane doing BoxInPlane's operations in its
// order, so the answers are IsBoxInPlanes' own.
typedef float CullingLanes __attribute__((vector_size(16)));
// A comparison yields -1, all bits set, in a true lane and 0 in a false one; LaneBits and the
// masking with & rely on that.
typedef int32_t CullingMask __attribute__((vector_size(16)));

// Lane j of each vector belongs to box j.
struct BoxLanes
{
    CullingLanes cx, cy, cz, ex, ey, ez;
};

// Four consecutive boxes as they lie in memory, four floats a vector.
struct BoxBits
{
    // Boxes straddle the vectors: v0 is cx0 cy0 cz0 ex0, v1 is ey0 ez0 cx1 cy1, v2 is cz1 ex1 ey1
    // ez1, and v3 to v5 repeat this for boxes 2 and 3.
    CullingMask v0, v1, v2, v3, v4, v5;
};

inline CullingMask LoadLanes(const char* bytes)
{
    CullingMask m;
    // The copy allows any alignment and avoids reading floats through an integer pointer.
    std::memcpy(&m, bytes, sizeof m);
    return m;
}

// Reads 96 bytes, so four whole boxes must exist at the address; CullRange copies a shorter tail
// into a local array first.
inline BoxBits LoadBoxes(const AABB* boxes)
{
    static_assert(sizeof(AABB) == 6 * sizeof(float), "a box is six floats");
    static_assert(sizeof(CullingMemoGroup::boxes) == sizeof(BoxBits), "a memo group holds four boxes");
    const char* bytes = reinterpret_cast<const char*>(boxes);
    return BoxBits{LoadLanes(bytes),      LoadLanes(bytes + 16), LoadLanes(bytes + 32),
                   LoadLanes(bytes + 48), LoadLanes(bytes + 64), LoadLanes(bytes + 80)};
}

inline void StoreBoxes(const BoxBits& b, AABB* boxes)
{
    char* bytes = reinterpret_cast<char*>(boxes);
    std::memcpy(bytes, &b.v0, 16);
    std::memcpy(bytes + 16, &b.v1, 16);
    std::memcpy(bytes + 32, &b.v2, 16);
    std::memcpy(bytes + 48, &b.v3, 16);
    std::memcpy(bytes + 64, &b.v4, 16);
    std::memcpy(bytes + 80, &b.v5, 16);
}

inline BoxLanes TransposeBoxes(const BoxBits& raw)
{
    const CullingLanes v0 = CullingLanes(raw.v0), v1 = CullingLanes(raw.v1), v2 = CullingLanes(raw.v2);
    const CullingLanes v3 = CullingLanes(raw.v3), v4 = CullingLanes(raw.v4), v5 = CullingLanes(raw.v5);
    // Two boxes' fields pairwise, then the pairs of both halves merged.
    const CullingLanes p0 = __builtin_shufflevector(v0, v1, 0, 1, 6, 7); // cx0 cy0 cx1 cy1
    const CullingLanes q0 = __builtin_shufflevector(v0, v2, 2, 3, 4, 5); // cz0 ex0 cz1 ex1
    const CullingLanes r0 = __builtin_shufflevector(v1, v2, 0, 1, 6, 7); // ey0 ez0 ey1 ez1
    const CullingLanes p1 = __builtin_shufflevector(v3, v4, 0, 1, 6, 7);
    const CullingLanes q1 = __builtin_shufflevector(v3, v5, 2, 3, 4, 5);
    const CullingLanes r1 = __builtin_shufflevector(v4, v5, 0, 1, 6, 7);
    BoxLanes b;
    // Shuffle indices 0 to 3 pick from the first operand and 4 to 7 from the second, so 0, 2, 4, 6
    // of p0 and p1 gives cx0 cx1 cx2 cx3.
    b.cx = __builtin_shufflevector(p0, p1, 0, 2, 4, 6);
    b.cy = __builtin_shufflevector(p0, p1, 1, 3, 5, 7);
    b.cz = __builtin_shufflevector(q0, q1, 0, 2, 4, 6);
    b.ex = __builtin_shufflevector(q0, q1, 1, 3, 5, 7);
    b.ey = __builtin_shufflevector(r0, r1, 0, 2, 4, 6);
    b.ez = __builtin_shufflevector(r0, r1, 1, 3, 5, 7);
    return b;
}

// Packs a comparison mask into four bits, lane j to bit j: lanes -1, 0, -1, 0 give 5.
inline unsigned LaneBits(CullingMask m)
{
#if defined(__SSE2__)
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(__m128i(m))));
#else
    return unsigned((m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8));
#endif
}

// Whether the four boxes are, bit for bit, the group's.
inline bool SameBoxes(const BoxBits& raw, const CullingMemoGroup& group)
{
    // Compared as integers, so a NaN matches itself, and 0.0 against -0.0 counts as different,
    // which costs only a fresh test.
    const BoxBits kept = LoadBoxes(group.boxes);
    const CullingMask same = (raw.v0 == kept.v0) & (raw.v1 == kept.v1) & (raw.v2 == kept.v2) & (raw.v3 == kept.v3) &
                             (raw.v4 == kept.v4) & (raw.v5 == kept.v5);
    return LaneBits(same) == 0xf;
}

// One plane with each value repeated in all four lanes; ax, ay and az are the absolute normal.
struct PlaneLanes
{
    CullingLanes nx, ny, nz, ax, ay, az, distance;
};

struct FrustumLanes
{
    PlaneLanes planes[kMaxCullingPlanes];
    int count = 0;

    explicit FrustumLanes(const SceneCullingParameters& p)
    {
        // Clamped to the array's size, and a negative count becomes zero planes, which lets every
        // box pass.
        count = std::max(0, std::min(p.cullingPlaneCount, int(kMaxCullingPlanes)));
        for (int i = 0; i < count; ++i)
        {
            const Plane& plane = p.cullingPlanes[i];
            PlaneLanes& l = planes[i];
            const float n[7] = {plane.normal.x,
                                plane.normal.y,
                                plane.normal.z,
                                std::fabs(plane.normal.x),
                                std::fabs(plane.normal.y),
                                std::fabs(plane.normal.z),
                                plane.distance};
            CullingLanes* lanes[7] = {&l.nx, &l.ny, &l.nz, &l.ax, &l.ay, &l.az, &l.distance};
            for (int k = 0; k < 7; ++k)
                *lanes[k] = CullingLanes{n[k], n[k], n[k], n[k]};
        }
    }

    // Bit j set: box j of the four is at least partly inside every plane.
    // kCount is the plane count when known here, else negative.
    template <int kCount>
    unsigned Inside(const BoxLanes& b) const
    {
        // With a count fixed at compile time the loop length is a constant; -1 falls back to the
        // stored count.
        const int n = kCount >= 0 ? kCount : count;
        const CullingLanes zero = {0, 0, 0, 0};
        CullingMask inside = {-1, -1, -1, -1};
        for (int k = 0; k < n; ++k)
        {
            const PlaneLanes& q = planes[k];
            // d is the signed distance of the box centre and r how far the box reaches along the
            // normal, so d + r is that of its nearest corner to the inner side. Normal (1, 0, 0),
            // distance 5, extent 2: centre x -6 gives -1 + 2 = 1 and passes, -8 gives -3 + 2 = -1
            // and fails. A NaN compares false and culls the box.
            const CullingLanes d = q.distance + q.nx * b.cx + q.ny * b.cy + q.nz * b.cz;
            const CullingLanes r = q.ax * b.ex + q.ay * b.ey + q.az * b.ez;
            inside &= d + r >= zero;
            // Boxes behind the camera or beside it mostly fail the first
            // two planes (left and right).
            if (k == 1 && n > 2 && LaneBits(inside) == 0)
                return 0;
        }
        return LaneBits(inside);
    }
};

// The kept indices of [first, end) go to out; returns their count and
// the union of their nodes' flags. first is a multiple of four; with a
// memo, group g holds boxes 4g to 4g + 3 and is reused below reuse.
template <int kPlanes, bool kDistances>
int CullRange(const CullingListDescriptor& list, const SceneCullingParameters& p, const FrustumLanes& frustum,
              int first, int end, CullingMemoGroup* memo, int reuse, int* out, uint8_t& keptFlags)
{
    const SceneNode* nodes = list.nodes;
    const AABB* bounds = list.bounds;
    const uint32_t cullingMask = p.cullingMask;
    int kept = 0;
    uint8_t flags = 0;
    // The nodes base + j for the bits j of inside, in order.
    auto keep = [&](int base, unsigned inside)
    {
        const SceneNode* group = nodes + base;
        for (int j = 0; j < 4; ++j)
        {
            const SceneNode& node = group[j];
            if ((inside & (1u << j)) != 0 && IsNodeEligible(node, cullingMask, p) &&
                (!kDistances || IsWithinLayerDistance(node, bounds[base + j], p)))
            {
                out[kept++] = base + j;
                flags |= node.flags;
            }
        }
    };
    int i = first;
    for (; i + 4 <= end; i += 4)
    {
        BoxBits raw = LoadBoxes(bounds + i);
        unsigned inside;
        if (memo == nullptr)
            inside = frustum.Inside<kPlanes>(TransposeBoxes(raw));
        else
        {
            CullingMemoGroup& group = memo[unsigned(i) / 4];
            // Groups from reuse on hold no valid answer yet and are not even compared. The memo
            // covers the plane tests only; eligibility and layer distance are asked anew in keep,
            // as they can change while box and planes stay the same.
            if (int(unsigned(i) / 4) < reuse && SameBoxes(raw, group))
                inside = group.inside;
            else
            {
                inside = frustum.Inside<kPlanes>(TransposeBoxes(raw));
                StoreBoxes(raw, group.boxes);
                group.inside = inside;
            }
        }
        // Mostly all four are inside: the lane tests then go.
        if (inside == 0xf)
            keep(i, 0xf);
        else
            keep(i, inside);
    }
    if (i < end)
    {
        // The last one to three boxes, the last repeated to fill the four.
        AABB tail[4];
        // With end 10 and i 8 the boxes are 8, 9, 9, 9, and the mask (1 << 2) - 1 = 3 drops the
        // two repeats. The mask also stops keep from reading nodes past the end. This partial
        // group is never put in the memo.
        for (int j = 0; j < 4; ++j)
            tail[j] = bounds[std::min(i + j, end - 1)];
        keep(i, frustum.Inside<kPlanes>(TransposeBoxes(LoadBoxes(tail))) & ((1u << (end - i)) - 1));
    }
    keptFlags = flags;
    return kept;
}

// As ConfigureBlockRanges, each range starting at a multiple of four: a
// range tests whole groups of four but the list's last.
int ConfigureCullingRanges(BlockRange* ranges, int count, int jobCount)
{
    // Rounds up to whole groups so that no two jobs share a memo group. 1000 boxes for 3 jobs are
    // 250 groups, 84 a job, giving ranges of 336, 336 and 328. Small lists can yield fewer ranges
    // than asked for, so callers use the returned count.
    const int groups = (count + 3) / 4;
    const int perJob = 4 * ((groups + std::max(jobCount, 1) - 1) / std::max(jobCount, 1));
    int n = 0;
    for (int start = 0; start < count && n < kMaxCullingJobs; start += perJob)
        ranges[n++] = BlockRange{start, std::min(perJob, count - start), 0};
    for (int i = 0; i < n; ++i)
        ranges[i].rangesTotal = n;
    return n;
}

void CullingJob(void* userData, unsigned index)
{
    CullingJobData& d = *static_cast<CullingJobData*>(userData);
    const SceneCullingParameters& p = *d.parameters;
    const BlockRange& range = d.ranges[index];
    IndexList out;
    // Each job writes from its range's own start, so jobs never touch the same entries;
    // CullingCombine closes the gaps.
    out.indices = d.output->indices + range.startIndex;
    out.capacity = range.rangeSize;
    // The occlusion path does not gather node flags, so it reports all of them as possibly
    // present.
    uint8_t keptFlags = 0xff;
    // useOcclusion is read again here because OcclusionQueryCombine may have cleared it after
    // scheduling. The list then takes the frustum path below, with the single full range that
    // ScheduleCulling set up.
    if (d.occlusion && d.cullingOutput->useOcclusion && d.listIndex == kCullStaticRenderers)
    {
        // The occlusion query's visible static objects, then the node and
        // layer-distance tests.
        out.capacity = d.output->capacity;
        if (d.query != nullptr)
        {
            out.count = 0;
            // Object indices are static handles; those outside the list are dropped before they
            // can index the node array.
            for (int i = 0; i < d.query->objects.count && out.count < out.capacity; ++i)
                if (d.query->objects.indices[i] >= 0 && d.query->objects.indices[i] < d.list.count)
                    out.indices[out.count++] = d.query->objects.indices[i];
        }
        else if (g_OcclusionHooks.queryStatic == nullptr || !g_OcclusionHooks.queryStatic(p, 0, 1, out))
            FrustumCullRange(d.list, p, 0, d.list.count, out);
        EligibleAndLayerDistanceCullList(d.list, p, out);
    }
    else
    {
        // The node, frustum and layer-distance tests in one pass.
        // A layer without a distance passes either test: without any, none
        // is asked.
        bool distances = false;
        if (p.layerCullMode == kLayerCullPlanar || p.layerCullMode == kLayerCullSpherical)
            for (float distance : p.layerCullDistances)
                distances = distances || distance != 0.0f;
        const FrustumLanes frustum(p);
        const int first = range.startIndex, end = range.startIndex + range.rangeSize;
        // A camera's frustum has six planes.
        decltype(&CullRange<6, false>) cull = nullptr;
        if (frustum.count == 6)
            cull = distances ? &CullRange<6, true> : &CullRange<6, false>;
        else
            cull = distances ? &CullRange<-1, true> : &CullRange<-1, false>;
        out.count = cull(d.list, p, frustum, first, end, d.memo, d.memoReuse, out.indices, keptFlags);
    }
    if (p.customCull != nullptr)
        p.customCull(d.list.nodes, d.list.bounds, out, p.customCullUserData);
    // Counted after the custom callback, so indices it takes out of the list are gone from the
    // result, while their flags remain in keptFlags.
    d.survivors[index] = out.count;
    d.keptFlags[index] = keptFlags;
}

// Joins the jobs' stretches into one list in ascending order. Ranges starting at 0, 336 and 672
// with 100, 50 and 20 survivors are moved to 0, 100 and 150, for a total of 170. The target never
// lies beyond the source, so going upwards overwrites nothing still needed; the two may overlap,
// hence memmove.
void CullingCombine(void* userData)
{
    CullingJobData* d = static_cast<CullingJobData*>(userData);
    int total = d->survivors[0];
    int* base = d->output->indices;
    for (int j = 1; j < d->jobCount; ++j)
    {
        if (d->survivors[j] > 0 && total != d->ranges[j].startIndex)
            std::memmove(base + total, base + d->ranges[j].startIndex, size_t(d->survivors[j]) * sizeof(int));
        total += d->survivors[j];
    }
    d->output->count = total;
    uint8_t flags = 0;
    for (int j = 0; j < d->jobCount; ++j)
        flags |= d->keptFlags[j];
    d->cullingOutput->visibleNodeFlags[d->listIndex] = flags;
    FreeWithLabel(d, kMemTempJobAlloc);
}
} // namespace

// Starts one group of jobs per non-empty list and joins them in fence. The jobs keep pointers to
// p, o and the memo, so all three must live until the fence is done. For an empty list nothing in
// o is written.
void RendererScene::ScheduleCulling(JobFence& fence, const JobFence& dependency, const SceneCullingParameters& p,
                                    CullingOutput& o)
{
    int groups = 0;
    for (int k = 0; k < kCullingListCount; ++k)
        if (p.lists[k].count > 0)
            ++groups;
    // The fence is left untouched here, since there is nothing to wait for.
    if (groups == 0)
        return;
    // The memo's answers hold for its planes. Written only when the planes
    // are those of the last culling: a camera that moves every frame pays
    // neither the comparisons nor the writes.
    CullingMemo* memo = p.memo;
    bool samePlanes = false;
    if (memo != nullptr)
    {
        const int count = std::max(0, std::min(p.cullingPlaneCount, int(kMaxCullingPlanes)));
        // With a camera that stops moving, the first culling only records the planes, the second
        // finds them equal and fills the groups, and the third can reuse them.
        samePlanes = memo->planeCount == count &&
                     std::memcmp(memo->planes, p.cullingPlanes, sizeof(Plane) * size_t(count)) == 0;
        memo->planeCount = count;
        std::memcpy(memo->planes, p.cullingPlanes, sizeof(Plane) * size_t(count));
    }
    BeginFenceList(fence, groups);
    for (int k = 0; k < kCullingListCount; ++k)
    {
        const CullingListDescriptor& list = p.lists[k];
        // The occlusion path tests no planes in groups of four, so it has no answers to store.
        bool memoized = samePlanes && k < CullingMemo::kLists && list.count > 0 &&
                        !(o.useOcclusion && k == kCullStaticRenderers);
        int reuse = 0;
        if (memo != nullptr && k < CullingMemo::kLists)
        {
            int memoGroups = memoized ? list.count / 4 : 0;
            if (memoized)
            {
                // When the list has grown, only the groups filled before can be reused: with 10
                // valid and 12 now, groups 10 and 11 are computed and stored.
                reuse = std::min(memo->validGroups[k], memoGroups);
                memo->groups[k].resize_uninitialized(size_t(memoGroups));
                // Out of memory: cull without the memo rather than past its end.
                if (memo->groups[k].size() != size_t(memoGroups))
                {
                    memoized = false;
                    reuse = 0;
                    memoGroups = 0;
                }
            }
            // Zero when the memo is not used this time, so answers for other planes cannot be
            // taken up later. Otherwise the count is set before the jobs fill the groups, so the
            // memo must not be used again until they are done.
            memo->validGroups[k] = memoGroups;
        }
        if (list.count <= 0)
            continue;
        void* block = AllocateAligned(sizeof(CullingJobData), alignof(CullingJobData), kMemTempJobAlloc,
                                      kAllocateOptionNone, "", __LINE__);
        CullingJobData* d = new (block) CullingJobData();
        d->parameters = &p;
        d->list = list;
        d->output = &o.visible[k];
        d->listIndex = k;
        d->occlusion = o.useOcclusion;
        d->query = o.useOcclusion ? o.occlusionQuery : nullptr;
        d->cullingOutput = &o;
        d->memo = memoized ? memo->groups[k].data() : nullptr;
        d->memoReuse = reuse;
        // Ranges write at their own start index, so the caller's index buffer needs room for
        // list.count entries even when few survive.
        if (d->output->capacity < list.count)
            d->output->capacity = list.count;
        if (o.useOcclusion && k == kCullStaticRenderers)
        {
            // The query's result is one list that is not divided by handle ranges, so a single job
            // handles it.
            d->jobCount = 1;
            d->ranges[0] = BlockRange{0, list.count, 1};
        }
        else
            d->jobCount = ConfigureCullingRanges(d->ranges, list.count,
                                                 CalculateJobCount(list.count, kMinItemsPerCullingJob));
        // The dependency has to cover the occlusion query when there is one, because CullingJob
        // reads the flag and the objects that OcclusionQueryCombine writes.
        ScheduleForEachIntoFenceList(fence, &CullingJob, d, d->jobCount, dependency, &CullingCombine);
    }
    CombineFenceList(fence);
}

// ---- occlusion query jobs ----

namespace
{
// Each job fills its own list and failed entry; OcclusionQueryCombine merges them and frees
// everything.
struct OcclusionQueryData
{
    const SceneCullingParameters* parameters;
    CullingOutput* output;
    int jobCount;
    IndexList lists[6];
    bool failed[6];
};

void OcclusionQueryJob(void* userData, unsigned index)
{
    OcclusionQueryData& d = *static_cast<OcclusionQueryData*>(userData);
    // A missing hook counts as a failure, which sends the static list to the frustum test.
    d.failed[index] = g_OcclusionHooks.queryStatic == nullptr ||
                      !g_OcclusionHooks.queryStatic(*d.parameters, int(index), d.jobCount, d.lists[index]);
}

void OcclusionQueryCombine(void* userData)
{
    OcclusionQueryData* d = static_cast<OcclusionQueryData*>(userData);
    bool failed = false;
    for (int i = 0; i < d->jobCount; ++i)
        failed |= d->failed[i];
    // One failed slice discards the whole result, as its objects would otherwise be missing from
    // view.
    if (failed)
        d->output->useOcclusion = false;
    else if (UmbraVisibility* query = d->output->occlusionQuery)
    {
        // The slices' visible objects, in slice order.
        query->objects.count = 0;
        for (int i = 0; i < d->jobCount; ++i)
            for (int k = 0; k < d->lists[i].count && query->objects.count < query->objects.capacity; ++k)
                query->objects.indices[query->objects.count++] = d->lists[i].indices[k];
    }
    for (int i = 0; i < d->jobCount; ++i)
        FreeWithLabel(d->lists[i].indices, kMemTempJobAlloc);
    FreeWithLabel(d, kMemTempJobAlloc);
}
} // namespace

void RendererScene::ScheduleOcclusionQuery(JobFence& fence, const SceneCullingParameters& p, CullingOutput& o)
{
    int count = p.lists[kCullStaticRenderers].count;
    void* block = AllocateAligned(sizeof(OcclusionQueryData), alignof(OcclusionQueryData), kMemTempJobAlloc,
                                  kAllocateOptionNone, "", __LINE__);
    OcclusionQueryData* d = new (block) OcclusionQueryData();
    d->parameters = &p;
    d->output = &o;
    // Either one job for the whole query or six slices; the slice count is passed to the hook so
    // that it can divide the work.
    d->jobCount = GetJobWorkerCount() < 3 || p.extra != 0 ? 1 : 6;
    for (int i = 0; i < d->jobCount; ++i)
    {
        // Any one slice may find every static object, so each list gets room for all of them.
        d->lists[i].capacity = count;
        d->lists[i].indices = static_cast<int*>(AllocateAligned(sizeof(int) * size_t(count > 0 ? count : 1), 16,
                                                                kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__));
    }
    ScheduleJobForEach(fence, &OcclusionQueryJob, d, d->jobCount, &OcclusionQueryCombine);
}

// ---- the global scene ----

RendererScene* GetRendererScene()
{
    // Null before CreateRendererScene and after DestroyRendererScene; GetRendererSceneChecked
    // creates the scene instead.
    return g_Scene;
}

RendererScene& GetRendererSceneChecked()
{
    if (g_Scene == nullptr)
        CreateRendererScene();
    return *g_Scene;
}

namespace
{
// The callback carries no user pointer, so this function looks up the global scene itself.
void NotifyVisibleOfScene(const IndexList& visibleStatic, const IndexList& visibleDynamic)
{
    if (g_Scene != nullptr)
        g_Scene->NotifyVisible(visibleStatic, visibleDynamic);
}
} // namespace

void CreateRendererScene()
{
    if (g_Scene != nullptr)
        return;
    g_Scene = NewWithLabel<RendererScene>(kMemRenderer);
    RegisterAfterSceneCullingCallback(&NotifyVisibleOfScene);
}

void DestroyRendererScene()
{
    if (g_Scene == nullptr)
        return;
    // Unregistered and cleared before the deletion, so code run by the destructor finds no scene
    // rather than one half destroyed.
    UnregisterAfterSceneCullingCallback(&NotifyVisibleOfScene);
    RendererScene* scene = g_Scene;
    g_Scene = nullptr;
    DeleteObjectWithLabel(scene, kMemRenderer);
}

RendererSceneOcclusionHooks& GetRendererSceneOcclusionHooks()
{
    // Handed out by reference for the occlusion code to fill in. Any hook may stay null: each call
    // in this code tests it first.
    return g_OcclusionHooks;
}

void RegisterAfterSceneCullingCallback(AfterSceneCullingCallback callback)
{
    // A callback is held once however often it is registered, so a single unregistration removes
    // it.
    for (size_t i = 0; i < g_AfterCulling.size(); ++i)
        if (g_AfterCulling[i] == callback)
            return;
    g_AfterCulling.push_back(callback);
}

void UnregisterAfterSceneCullingCallback(AfterSceneCullingCallback callback)
{
    for (size_t i = 0; i < g_AfterCulling.size(); ++i)
        if (g_AfterCulling[i] == callback)
        {
            g_AfterCulling.erase(g_AfterCulling.begin() + i);
            break;
        }
    // The list's storage goes with the last callback, before the engine's
    // heap ends at shut-down.
    if (g_AfterCulling.empty())
    {
        decltype(g_AfterCulling) none(kMemRenderer);
        g_AfterCulling.swap(none);
    }
}

void InvokeAfterSceneCullingCallbacks(const IndexList& visibleStatic, const IndexList& visibleDynamic)
{
    // Runs in registration order. A callback must not unregister one during this walk: the erase
    // shifts the later ones down, and one would be skipped.
    for (size_t i = 0; i < g_AfterCulling.size(); ++i)
        g_AfterCulling[i](visibleStatic, visibleDynamic);
}
