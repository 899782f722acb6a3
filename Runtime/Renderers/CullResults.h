#pragma once

// The parts of a camera's culling results that serve per-type renderer
// work, and the shared renderer scene: the reference-counted snapshot of the
// culled scene (its render nodes) that rendering, its jobs and the render
// thread hold. The results live for one culling and rendering of one
// camera; the snapshot lives on while anyone holds a reference.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/SceneCulling.h"
#include "Runtime/Threads/JobQueue.h"

class BaseRenderer;
class SharedRendererScene;

enum
{
    kRendererTypeListCount = 10,
};

struct CullResults
{
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Sizes the output lists for the parameters' descriptors.
    void PrepareOutput(const SceneCullingParameters& parameters);
    SharedRendererScene* GetSharedRendererScene();

    SceneCullingParameters parameters;
    CullingOutput output;
    dynamic_array<int> visibleStorage[kCullingListCount];
    RenderNodeLODData lod;
    dynamic_array<BaseRenderer*> willRenderList{kMemTempJobAlloc};
    dynamic_array<BaseRenderer*> typeLists[kRendererTypeListCount];
    SharedRendererScene* sharedScene = nullptr;
    // The camera's kept node array, lent to the shared scene's queue; none
    // when null.
    RenderNodeStore* nodeStore = nullptr;
    JobFence cullingFence;
    JobFence typeListFence;
};

// Sorts the visible renderers into the will-render list and the per-type
// lists, after the results' culling fence.
void ScheduleRendererTypeLists(CullResults& results);
// Sends "OnWillRenderObject" to each renderer component of the list, with
// the renderer scene's additions refused meanwhile.
void InvokeOnWillRenderObject(const dynamic_array<BaseRenderer*>& list);
// Stores the planes and their four-at-a-time form.
void SetCullingPlanes(SceneCullingParameters& parameters, const Plane* planes, int count,
                      OptimizedPlaneBlock* packed = nullptr);

class SharedRendererScene : public ThreadSharedObject
{
public:
    SharedRendererScene();
    ~SharedRendererScene() override;

    RenderNodeQueue nodeQueue{kMemTempJobAlloc};
    RenderNodeQueue secondQueue{kMemTempJobAlloc};
    JobFence fence;
    dynamic_array<int32_t> arrayA{kMemTempJobAlloc};
    dynamic_array<int32_t> arrayB{kMemTempJobAlloc};

    void ReleaseReference() { Release(kMemTempJobAlloc); }
};

namespace render_node_queue
{
// The results' visible lists as fill sources.
void FillFromResults(CullResults& results, uint32_t flags, RenderNodeQueue& queue);
}
