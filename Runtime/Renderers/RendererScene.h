#pragma once

// The renderer scene: the flat, index-addressed table of every renderer a
// camera can cull. Each enabled renderer component owns one slot (its scene
// handle). The first S slots are the static part, laid out in the order of
// the baked occlusion data so that occlusion object indices and handles
// coincide; dynamic renderers follow. Three parallel arrays (nodes, world
// boxes, visibility bytes) always have the same length.
//
// Main thread only. Culling jobs read the arrays between PrepareForCamera
// and the end of a camera's culling, when nothing changes them: while
// camera callbacks run (the prevent counter is non-zero) additions are
// refused and removals delayed.

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Renderers/SceneCulling.h"
#include "Runtime/Threads/JobQueue.h"

class BaseRenderer;
class IntermediateRenderer;

enum SceneVisibilityBits : uint8_t
{
    kVisibleThisFrame = 1,
    kVisiblePreviousFrame = 2,
    kBecameVisibleSent = 4,
};

// Renderers submitted for one frame: scene nodes and world boxes side by
// side. Clearing destroys the renderers.
class IntermediateRendererList
{
public:
    IntermediateRendererList() = default;
    ~IntermediateRendererList() { Clear(); }
    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

    void Add(IntermediateRenderer* renderer);
    void Clear();
    int Count() const { return int(m_Nodes.size()); }
    const SceneNode* Nodes() const { return m_Nodes.data(); }
    const AABB* Bounds() const { return m_Bounds.data(); }

private:
    dynamic_array<SceneNode> m_Nodes{kMemRenderer};
    dynamic_array<AABB> m_Bounds{kMemRenderer};
};

class RendererScene
{
public:
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    int AddRenderer(BaseRenderer* renderer);
    BaseRenderer* RemoveRenderer(int handle);
    void ApplyPendingRemovals();
    void SetPreventAddRemoveRenderer(bool prevent);
    bool IsPreventingAddRemove() const { return m_PreventAddRemoveRenderer != 0; }
    void SetDirty(int handle);
    void MarkBoundsDirty(int handle) { SetDirty(handle); }
    void UpdateDirtyBounds();
    void NotifyVisible(const IndexList& visibleStatic, const IndexList& visibleDynamic);
    void NotifyInvisible();
    void PrepareForCamera();
    void ClearStaticPart();
    void OnOcclusionSettingsChanged();
    void SetPortalOpen(int portalIndex, bool open);
    void StorePreviousFrameTransforms();

    // The static part, laid out by the occlusion code: object i of the
    // data gets handle i. ids[k] is the renderer instance id of user index
    // k; objectUserIndex(i) the user index of object i.
    void BuildStaticPart(const void* occlusionData, int objectCount, const int32_t* ids, int idCount,
                         uint32_t (*objectUserIndex)(const void* data, int object));
    void SetOcclusionVisibilityBuffer(void* buffer) { m_OcclusionGates = buffer; }
    const void* GetOcclusionData() const { return m_OcclusionData; }
    void* GetOcclusionGates() const { return m_OcclusionGates; }
    bool IsStaticRebuildRequested() const { return m_RequestStaticRebuild; }

    // Accessors.
    int GetStaticCount() const { return m_StaticCount; }
    int GetDynamicCount() const { return int(m_RendererNodes.size()) - m_StaticCount; }
    int GetNodeCount() const { return int(m_RendererNodes.size()); }
    SceneNode* GetNodes() { return m_RendererNodes.data(); }
    const SceneNode* GetNodes() const { return m_RendererNodes.data(); }
    SceneNode& GetNode(int handle) { return m_RendererNodes[size_t(handle)]; }
    const SceneNode* GetDynamicNodes() const { return m_RendererNodes.data() + m_StaticCount; }
    const AABB* GetBounds() const { return m_BoundingBoxes.data(); }
    AABB* GetBoundsForWrite() { return m_BoundingBoxes.data(); }
    const AABB* GetDynamicBounds() const { return m_BoundingBoxes.data() + m_StaticCount; }
    uint8_t GetVisibilityBits(int handle) const { return m_VisibilityBits[size_t(handle)]; }
    int GetDirtyCount() const { return int(m_DirtyRenderers.size()); }
    int GetPendingRemovalCount() const { return int(m_PendingRemovals.size()); }
    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    // Fills descriptors 0 and 1 of the parameters with the two parts and
    // descriptor 2 with the scene-wide one-frame renderers.
    void FillCullingLists(SceneCullingParameters& p) const;

    // The scene culling jobs: one index list per non-empty descriptor of p,
    // written into o (each list must hold that descriptor's count). The jobs
    // read p and write o until the fence is done: both outlive it.
    void ScheduleCulling(JobFence& fence, const JobFence& dependency, const SceneCullingParameters& p,
                         CullingOutput& o);
    // The occlusion query of list 0, split over up to 6 jobs.
    void ScheduleOcclusionQuery(JobFence& fence, const SceneCullingParameters& p, CullingOutput& o);

private:
    void RemoveNodeAt(int handle);
    void SwapNodes(int a, int b);

    IntermediateRendererList m_IntermediateRenderers;
    dynamic_array<int32_t> m_PendingRemovals{kMemRenderer};
    dynamic_array<SceneNode> m_RendererNodes{kMemRenderer};
    dynamic_array<AABB> m_BoundingBoxes{kMemRenderer};
    dynamic_array<uint8_t> m_VisibilityBits{kMemRenderer};
    dynamic_array<int32_t> m_DirtyRenderers{kMemRenderer};
    const void* m_OcclusionData = nullptr;
    void* m_OcclusionGates = nullptr;
    int m_StaticCount = 0;
    int32_t m_PreventAddRemoveRenderer = 0;
    bool m_RequestStaticRebuild = false;
};

// Null outside the engine's lifetime (made by the renderers' start-up).
RendererScene* GetRendererScene();
RendererScene& GetRendererSceneChecked();
void CreateRendererScene();
void DestroyRendererScene();

// What the occlusion module installs: the static rebuild (resolving the
// occlusion settings and data and calling BuildStaticPart), the release of
// gate states, the portal gate writes and the clearing of portal indices.
struct RendererSceneOcclusionHooks
{
    void (*rebuildStaticPart)(RendererScene& scene) = nullptr;
    void (*destroyGates)(void* gates) = nullptr;
    void (*setPortalGate)(const void* data, void* gates, int portalIndex, bool open) = nullptr;
    void (*clearPortalIndices)() = nullptr;
    // The occlusion kit's visibility query over list 0 (indices into out).
    bool (*queryStatic)(const SceneCullingParameters& p, int slice, int sliceCount, IndexList& out) = nullptr;
};
RendererSceneOcclusionHooks& GetRendererSceneOcclusionHooks();

// The callbacks the scene culling of each camera invokes with that camera's
// visible lists (static, dynamic); the renderer scene's NotifyVisible is
// registered there at start-up.
typedef void (*AfterSceneCullingCallback)(const IndexList& visibleStatic, const IndexList& visibleDynamic);
void RegisterAfterSceneCullingCallback(AfterSceneCullingCallback callback);
void UnregisterAfterSceneCullingCallback(AfterSceneCullingCallback callback);
void InvokeAfterSceneCullingCallbacks(const IndexList& visibleStatic, const IndexList& visibleDynamic);
