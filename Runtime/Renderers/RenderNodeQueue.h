#pragma once

// The render-node queue: the array of render nodes a camera (or a shadow
// pass) draws, filled from its visible lists by chunk jobs, with the
// per-frame records nodes point at on the queue's own pages. Node fills are
// looked up by renderer type in a table that renderer modules register
// into once at start-up.
//
// A fill job writes only its chunk's nodes, material buffer and deferred
// list; FinishFill (main thread) runs the deferred items' main-thread fills
// and frees the job. Destroying the queue releases every reference its
// nodes hold.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/SceneCulling.h"
#include "Runtime/Threads/JobQueue.h"

class BaseRenderer;
class Material;
class Mesh;
class SharedMeshData;
class SharedMeshRenderingData;
class RenderNodeQueue;
class SharedMaterialData;
class ThreadSharedObject;
struct CullResults;

// One visible list of a fill: the nodes its indices address.
struct RenderNodeSourceList
{
    const SceneNode* nodes = nullptr;
    const int* indices = nullptr;
    int count = 0;
};

// Active LOD masks and fades per LOD manager, indexed by LOD group index.
struct RenderNodeLODData
{
    const uint8_t* masks[kMaxLODManagers] = {};
    const float* fades[kMaxLODManagers] = {};
    int counts[kMaxLODManagers] = {};
};

struct RenderNodeFillItem
{
    BaseRenderer* renderer;
    const SceneNode* sceneNode;
    int listIndex;
    int position;
    float lodFade;
};

enum RenderNodeFillFlags : uint32_t
{
    kFillProjectorNodes = 1,
    kFillProbeData = 2,
    kFillShadowCasters = 4,
};

// References a queue holds for its nodes as a whole: `count` references
// on `object`, dropped under `label` when the queue is destroyed.
struct RenderNodeHeldReference
{
    ThreadSharedObject* object;
    int32_t count;
    MemLabelIdentifier label;
};

struct RenderNodeHeldBlock
{
    enum
    {
        kCapacity = 62
    };
    RenderNodeHeldBlock* next;
    int32_t count;
    RenderNodeHeldReference entries[kCapacity];
};

// What a chunk found for a material id: the material, its ready shared data
// (null: not ready) and its custom queue.
// `held` counts the references on `data` the chunk owes its nodes.
struct RenderNodeMaterialMemo
{
    int32_t id;
    int32_t customRenderQueue;
    Material* material;
    SharedMaterialData* data;
    int32_t held;
};

// The pair of shared blocks (a mesh's data and rendering data) the chunk's
// last nodes held, and how many nodes hold them.
struct RenderNodeHeldPair
{
    ThreadSharedObject* first;
    ThreadSharedObject* second;
    MemLabelIdentifier label;
    int32_t held;
};

// Which renderer's node image a slot of a kept node array was copied from
// (its BaseRenderer, as scene nodes name it), at which of its versions
// (BaseRenderer::GetNodeInputVersion, unique to the renderer); a null
// renderer: nothing is known.
struct RenderNodeSlotTag
{
    const void* renderer;
    uint64_t version;
};

// A slot of a kept node array: its tag, the image's key beyond the version
// (what else the image was made of, the renderer type's), and the material
// entry and type record its node points at (the image path's; other fills
// keep theirs on the queue's pages). Kept with the node while the tag holds.
enum
{
    kRenderNodeKeptKeySize = 64,
    kRenderNodeKeptRecordSize = 80,
};
struct RenderNodeKeptSlot
{
    RenderNodeSlotTag tag{nullptr, 0};
    alignas(8) unsigned char key[kRenderNodeKeptKeySize] = {};
    RenderNodeMaterial material{nullptr, 0, 0};
    alignas(8) unsigned char record[kRenderNodeKeptRecordSize] = {};
};

// A chunk of the last fill whose every node was its item's mesh renderer's
// kept image, of few meshes and materials, none with a property sheet,
// additional streams or a fade: what the next fill must find again to keep
// the chunk's nodes as they are without asking their renderers
// (MeshRenderer::KeepNodeRun).
struct RenderNodeKeptRun
{
    enum
    {
        kMaterials = 16,
        kMeshes = 16,
    };
    struct MaterialUse
    {
        int32_t id;
        int32_t customRenderQueue;
        SharedMaterialData* data;
        int32_t count;
    };
    // A mesh, what its nodes took of it and the references they hold.
    struct MeshUse
    {
        const Mesh* mesh;
        uint32_t renderID;
        int32_t count;
        SharedMeshData* meshData;
        SharedMeshRenderingData* renderingData;
    };
    // GetRenderNodeInputEpoch when that fill began; 0: nothing kept.
    uint64_t epoch = 0;
    int firstItem = 0;
    int itemCount = 0;
    uint32_t flags = 0;
    LightProbeSamplingFunction lightProbeSampling = nullptr;
    int materialCount = 0;
    int meshCount = 0;
    MaterialUse materials[kMaterials];
    MeshUse meshes[kMeshes];
};

// What a camera's node queue keeps from one frame to the next: its node
// array, and per slot the image the fill's image path copied there. A queue
// borrows it for its life (one queue at a time; a store still lent is not
// lent again) and gives it back on destruction; slots the next fill copies
// the same image into are then left as they are, but for the parts made per
// frame. Only slots of the job fill's renderer range are trusted; every
// other write to a slot clears its tag. The nodes hold no references
// between frames: their references are taken again every fill.
class RenderNodeStore : public ThreadSharedObject
{
public:
    dynamic_array<RenderNode> nodes{kMemRenderer};
    dynamic_array<RenderNodeKeptSlot> slots{kMemRenderer};
    AtomicWord<int32_t> lent{0};
    // The last fill's visible lists (node arrays, counts, the indices one
    // list after another), its chunks kept whole, and the input epoch the
    // fill before it began at: runs are recorded only while it holds still.
    const SceneNode* listNodes[kCullingListCount] = {};
    int listCounts[kCullingListCount] = {};
    dynamic_array<int32_t> listIndices{kMemRenderer};
    dynamic_array<RenderNodeKeptRun> runs{kMemRenderer};
    uint64_t lastEpoch = 0;
    // The serial of the last fill into the store (every fill has its own).
    uint64_t fillSerial = 0;

    void ReleaseReference() { Release(kMemRenderer); }
};

struct RenderNodeChunkContext
{
    struct Deferred
    {
        int listIndex;
        int position;
    };

    RenderNodeQueue* queue = nullptr;
    PagedBuffer* materialBuffer = nullptr;
    const RenderNodeLODData* lod = nullptr;
    void* const* typeStates = nullptr;
    uint32_t flags = 0;
    // The light-probe sampling installed when the fill began.
    LightProbeSamplingFunction lightProbeSampling = nullptr;
    int firstNodeIndex = 0;
    int nodeCount = 0;
    // The kept array's slots, one per node of the fill; null without.
    RenderNodeKeptSlot* keptSlots = nullptr;
    // The chunk's run of the last fill, when its items are the same ones
    // at the same epoch; where this fill records its own (null: nowhere).
    const RenderNodeKeptRun* keptRun = nullptr;
    RenderNodeKeptRun* runRecord = nullptr;
    uint64_t epoch = 0;
    // The chunk kept its run's nodes whole.
    bool keptWhole = false;
    int firstItem = 0;
    int itemCount = 0;
    bool mainThread = false;
    int currentList = 0;
    int currentPosition = 0;
    dynamic_array<Deferred> deferred{kMemTempJobAlloc};
    // The material object last found for an id in this chunk: neighbours
    // mostly share their materials. Objects live through a fill's jobs.
    int32_t memoMaterialID = 0;
    Material* memoMaterial = nullptr;

    // References a job fill counts for nodes it marks with
    // RenderNodeHeldByQueue, one slot per object address; they are taken in
    // bulk (a spilled slot, the chunk's end) and handed to the queue by
    // FinishFill. Until then the objects' owners keep them alive: nothing
    // edits meshes or materials while a fill runs. The slots and the memo
    // live on the chunk's pages (ResetHeld); null when none could be had.
    enum
    {
        kHeldSlots = 32,
        kMaterialMemoSlots = 64, // the hash keeps 6 bits
    };
    struct Scratch
    {
        RenderNodeHeldReference held[kHeldSlots];
        RenderNodeMaterialMemo materialMemo[kMaterialMemoSlots];
        RenderNodeHeldPair pair;
    };
    Scratch* scratch = nullptr;
    RenderNodeHeldBlock* heldBlocks = nullptr;

    // The next node of this chunk (job) or of the queue (main thread);
    // -1 when a job chunk has no room left.
    int AppendNode();
    RenderNode& Node(int index);

    bool CanHold() const { return scratch != nullptr; }
    void ResetHeld();
    // One more reference on `object` for the queue to hold.
    void Hold(ThreadSharedObject* object, MemLabelIdentifier label);
    // Takes the counted references and moves them to the chunk's blocks.
    void SpillHeld(RenderNodeHeldReference& slot);
    void FlushHeld();
    // One more reference on both objects (most nodes of a chunk share them).
    void HoldPair(ThreadSharedObject* first, ThreadSharedObject* second, MemLabelIdentifier label);
    // `count` more.
    void HoldPairs(ThreadSharedObject* first, ThreadSharedObject* second, MemLabelIdentifier label, int count);
    void SwitchPair(ThreadSharedObject* first, ThreadSharedObject* second, MemLabelIdentifier label);
    // The memo slot of a material id, looked up (without loading) on a miss;
    // a node that uses its data adds one to `held`.
    RenderNodeMaterialMemo& FindMaterial(int32_t id);
};

// Looks the material up without loading (id 0: the default material),
// first taking what the slot's previous material was held for.
void FillRenderNodeMaterialMemo(RenderNodeChunkContext& context, RenderNodeMaterialMemo& memo, int32_t id);

// The cleanup of nodes whose mesh and material references the queue holds
// (RenderNodeChunkContext::Hold): only the property sheet is the node's own.
void RenderNodeHeldByQueue(RenderNodeQueue& queue, uint32_t nodeIndex);

typedef void (*RenderNodeFillFunction)(RenderNodeChunkContext& context, const RenderNodeFillItem& item);
typedef void* (*RenderNodeCreateStateFunction)();
typedef void (*RenderNodeDestroyStateFunction)(void* state);

void RegisterRenderNodeFillCallbacks(int rendererType, RenderNodeFillFunction mainThreadFill,
                                     RenderNodeFillFunction jobFill, RenderNodeCreateStateFunction createState,
                                     RenderNodeDestroyStateFunction destroyState);
void UnregisterRenderNodeFillCallbacks(int rendererType);
// The fills used for types without an entry.
void DefaultMainThreadRenderNodeFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item);
void DefaultJobRenderNodeFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item);

// Appends the callback nodes of a fill with kFillProjectorNodes after its
// renderer nodes, in queue order, with their records in `storage`; returns
// how many it made. The camera module installs the projectors' fill.
typedef int (*RenderNodeProjectorFillFunction)(RenderNodeQueue& queue, PagedBuffer& storage);
void SetRenderNodeProjectorFill(RenderNodeProjectorFillFunction fill);

struct RenderNodeFillJob;

class RenderNodeQueue
{
public:
    explicit RenderNodeQueue(MemLabelIdentifier label = kMemTempJobAlloc);
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Null (no job) when the lists hold nothing.
    RenderNodeFillJob* ScheduleFill(const RenderNodeSourceList lists[kCullingListCount], const RenderNodeLODData* lod,
                                    uint32_t flags);
    // Waits, runs the deferred main-thread fills and frees the job; true
    // when the node count changed.
    static bool FinishFill(RenderNodeFillJob* job);
    // ScheduleFill over the results' visible lists, then FinishFill.
    static void Fill(CullResults& results, uint32_t flags, RenderNodeQueue& queue);
    // A job fill defers the current item to the main thread.
    static void DeferToMainThread(RenderNodeChunkContext& context);
    // The same after the chunk's last node was appended for it: the node's
    // property sheet is let go and the node given back first.
    static void DeferAppendedNode(RenderNodeChunkContext& context, RenderNode& node);

    int GetNodeCount() const { return int(m_Nodes.size()); }
    RenderNode* GetNodes() { return m_Nodes.data(); }
    const RenderNode* GetNodes() const { return m_Nodes.data(); }
    RenderNode& GetNode(int index) { return m_Nodes[size_t(index)]; }
    int GetRendererNodeCount() const { return m_RendererNodeCount; }
    int GetProjectorNodeCount() const { return m_ProjectorNodeCount; }
    // Items the last fill's jobs left to the main thread.
    int GetDeferredCount() const { return m_DeferredCount; }
    // Chunks the last fill kept whole from the kept array (none changed).
    int GetKeptChunkCount() const { return m_KeptChunkCount; }
    // The serial of the queue's last fill into a kept array (0: none); and
    // while every node of the queue is a kept chunk's, the serial of the
    // store's fill before it, whose nodes they are, unchanged (else 0).
    uint64_t GetFillSerial() const { return m_FillSerial; }
    uint64_t GetKeptFromFill() const { return m_KeptNodeTotal == int(m_Nodes.size()) ? m_KeptFromFill : 0; }
    PageAllocator& GetPageStorage() { return m_Pages; }
    dynamic_array<RenderNode>& GetNodeArray() { return m_Nodes; }
    void SetRendererNodeCount(int count) { m_RendererNodeCount = count; }
    // Makes the queue hold a chain of reference blocks (from its pages).
    void AdoptHeldReferences(RenderNodeHeldBlock* chain);
    // Takes the store's node array for this queue's life, before its first
    // fill; false (the queue's own array) when it is lent already.
    bool BorrowStore(RenderNodeStore* store);

private:
    dynamic_array<RenderNode> m_Nodes;
    RenderNodeHeldBlock* m_Held = nullptr;
    RenderNodeStore* m_Store = nullptr;
    // The job fill's renderer nodes: the slots whose tags stay trusted.
    int m_TrustedCount = 0;
    MemLabelIdentifier m_Label;
    PageAllocator m_Pages;
    int m_RendererNodeCount = 0;
    int m_ProjectorNodeCount = 0;
    int m_DeferredCount = 0;
    int m_KeptChunkCount = 0;
    uint64_t m_FillSerial = 0;
    uint64_t m_KeptFromFill = 0;
    int m_KeptNodeTotal = -1;
    // The kept chunks' nodes: held by the queue, without property sheets,
    // nothing of their own to release.
    struct NodeRange
    {
        int first;
        int count;
    };
    enum
    {
        kMaxKeptRanges = 16,
    };
    NodeRange m_KeptRanges[kMaxKeptRanges];
};

// The number of chunks a fill of n items gets with the current workers.
int RenderNodeFillChunkCount(int items);

// Every fill asks these once per node: inline.
inline int RenderNodeChunkContext::AppendNode()
{
    if (mainThread)
    {
        dynamic_array<RenderNode>& nodes = queue->GetNodeArray();
        nodes.resize_uninitialized(nodes.size() + 1);
        return int(nodes.size()) - 1;
    }
    if (nodeCount >= itemCount)
        return -1;
    const int index = firstNodeIndex + nodeCount++;
    if (keptSlots != nullptr)
        keptSlots[index].tag = RenderNodeSlotTag{nullptr, 0};
    return index;
}

inline RenderNode& RenderNodeChunkContext::Node(int index)
{
    return queue->GetNode(index);
}

__attribute__((always_inline)) inline void RenderNodeChunkContext::Hold(ThreadSharedObject* object,
                                                                        MemLabelIdentifier label)
{
    RenderNodeHeldReference& slot = scratch->held[(uintptr_t(object) >> 6) & (kHeldSlots - 1)];
    if (slot.object == object)
    {
        ++slot.count;
        return;
    }
    if (slot.object != nullptr)
        SpillHeld(slot);
    slot = RenderNodeHeldReference{object, 1, label};
}

__attribute__((always_inline)) inline RenderNodeMaterialMemo& RenderNodeChunkContext::FindMaterial(int32_t id)
{
    // Ids of objects made together are often a fixed stride apart: hashed.
    RenderNodeMaterialMemo& memo = scratch->materialMemo[(uint32_t(id) * 0x9E3779B1u) >> 26];
    if (memo.id == id && memo.material != nullptr)
        return memo;
    FillRenderNodeMaterialMemo(*this, memo, id);
    return memo;
}

__attribute__((always_inline)) inline void RenderNodeChunkContext::HoldPairs(ThreadSharedObject* first,
                                                                             ThreadSharedObject* second,
                                                                             MemLabelIdentifier label, int count)
{
    RenderNodeHeldPair& pair = scratch->pair;
    if (pair.first != first || pair.second != second || pair.label != label)
        SwitchPair(first, second, label);
    pair.held += count;
}

__attribute__((always_inline)) inline void
RenderNodeChunkContext::HoldPair(ThreadSharedObject* first, ThreadSharedObject* second, MemLabelIdentifier label)
{
    HoldPairs(first, second, label, 1);
}
