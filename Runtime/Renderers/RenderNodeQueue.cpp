/*
 * Turns the culled lists into one array of render nodes, mostly on worker threads. ScheduleFill
 * reserves a node per item and splits the items into chunks, chunk jobs write their own ranges,
 * FillCombine closes the gaps, and FinishFill waits and appends what the jobs deferred. References
 * are counted per chunk, taken in bulk before the chunk ends, adopted by the queue and dropped in
 * its destructor. A borrowed store carries node memory and slots from one queue to the next, so
 * unchanged runs can be kept. A job returned by ScheduleFill must go to FinishFill, which deletes
 * it.
 */
#include "Runtime/Renderers/RenderNodeQueue.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"

namespace
{
enum
{
    kMinItemsPerFillChunk = 128,
    // Sizes the fixed arrays in RenderNodeFillJob, so a fill must not be split into more chunks
    // than this.
    kMaxFillChunks = 16,
};

// With both fills set the job fill runs on the worker; with the main-thread fill alone the item is
// deferred; without a main-thread fill the default fills are used. The state functions bracket a
// whole fill.
struct FillEntry
{
    RenderNodeFillFunction mainThreadFill = nullptr;
    RenderNodeFillFunction jobFill = nullptr;
    RenderNodeCreateStateFunction createState = nullptr;
    RenderNodeDestroyStateFunction destroyState = nullptr;
};

// Chunk jobs read the table without a lock, and FinishFill looks up destroyState for states made
// in ScheduleFill, so registrations must stay unchanged between those two calls.
FillEntry g_FillTable[kRendererTypeCount];
RenderNodeProjectorFillFunction g_ProjectorFill = nullptr;

// A type past the end of the table gives null, which callers treat like an empty entry: the
// default fill.
const FillEntry* EntryOf(const BaseRenderer& renderer)
{
    int type = renderer.GetRendererType();
    return type < kRendererTypeCount ? &g_FillTable[type] : nullptr;
}
} // namespace

// Everything one fill shares between the scheduling thread, the chunk jobs and the combine step.
// The lists are copied as pointers and counts, so the arrays behind them must stay alive and
// unchanged until FinishFill returns.
struct RenderNodeFillJob
{
    RenderNodeQueue* queue = nullptr;
    JobFence fence;
    uint32_t flags = 0;
    RenderNodeSourceList lists[kCullingListCount];
    RenderNodeLODData lod;
    void* typeStates[kRendererTypeCount] = {};
    int chunkCount = 0;
    // The node count at scheduling time; FinishFill compares the final count with it for its
    // result.
    int countBefore = 0;
    // Null when there is no store to keep nodes in or its slots could not be used; nothing is kept
    // in that fill.
    RenderNodeKeptSlot* keptSlots = nullptr;
    int slotCount = 0;
    // The store's runs, one per chunk (null without kept slots).
    RenderNodeKeptRun* runs = nullptr;
    // The store's fill before this one.
    uint64_t previousFill = 0;
    BlockRange ranges[kMaxFillChunks];
    RenderNodeChunkContext chunks[kMaxFillChunks];
    // Raw storage, because the buffers need the queue's pages to be constructed. ScheduleFill
    // builds the first chunkCount of them in place and FinishFill destroys the same ones by hand.
    alignas(PagedBuffer) unsigned char bufferStorage[kMaxFillChunks][sizeof(PagedBuffer)];

    PagedBuffer& Buffer(int i) { return *reinterpret_cast<PagedBuffer*>(bufferStorage[i]); }
};

// Types out of range are ignored. Registering again replaces all four callbacks, so a null
// argument clears the earlier one.
void RegisterRenderNodeFillCallbacks(int rendererType, RenderNodeFillFunction mainThreadFill,
                                     RenderNodeFillFunction jobFill, RenderNodeCreateStateFunction createState,
                                     RenderNodeDestroyStateFunction destroyState)
{
    if (rendererType < 0 || rendererType >= kRendererTypeCount)
        return;
    g_FillTable[rendererType] = FillEntry{mainThreadFill, jobFill, createState, destroyState};
}

void SetRenderNodeProjectorFill(RenderNodeProjectorFillFunction fill)
{
    g_ProjectorFill = fill;
}

// An empty entry sends the type's renderers back to the default fills.
void UnregisterRenderNodeFillCallbacks(int rendererType)
{
    if (rendererType >= 0 && rendererType < kRendererTypeCount)
        g_FillTable[rendererType] = FillEntry();
}

void DefaultMainThreadRenderNodeFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item)
{
    // The node is appended before flattening because the request addresses it by index. A negative
    // result cuts the array back to that index, which relies on the new node being the last.
    int index = context.AppendNode();
    RenderNodeFlattenRequest request{item.renderer, item.lodFade, uint32_t(index), context.materialBuffer};
    if (item.renderer->FlattenToRenderNode(context.queue->GetNodes(), request) < 0)
        context.queue->GetNodeArray().resize_uninitialized(size_t(index));
}

void DefaultJobRenderNodeFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item)
{
    BaseRenderer& r = *item.renderer;
    // Intermediate renderers flatten with their own (main-thread) steps; a
    // dirty renderer would refresh its transform from here.
    if (!r.IsComponentRenderer() || r.IsTransformDirty() || r.IsBoundsDirty())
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
    r.FlattenBasicData(node, item.lodFade);
    r.FlattenProbeData(node);
    if (!FlattenMaterialsInJob(r, *context.materialBuffer, node))
    {
        // The node was already appended, so it has to be taken back along with its property sheet
        // reference before the item is deferred.
        RenderNodeQueue::DeferAppendedNode(context, node);
        return;
    }
    // Node memory is not initialised and may hold an earlier frame's values. A stale
    // cleanupFunction would be called by the queue's destructor.
    node.typeRecord = nullptr;
    node.drawFunction = nullptr;
    node.drawMotionVectorsFunction = nullptr;
    node.batchDrawFunction = nullptr;
    node.cleanupFunction = nullptr;
    node.batchFlag = 0;
}

RenderNodeQueue::RenderNodeQueue(MemLabelIdentifier label) : m_Nodes(label), m_Label(label), m_Pages(label, "RenderNodeQueue")
{
}

bool RenderNodeQueue::BorrowStore(RenderNodeStore* store)
{
    // The exchange comes last, so a call refused for another reason leaves the store's lent flag
    // alone. Its acquire pairs with the release in the destructor, making the previous queue's
    // writes visible here.
    if (store == nullptr || m_Store != nullptr || !m_Nodes.empty() || store->lent.exchange(1, __ATOMIC_ACQUIRE) != 0)
        return false;
    store->AddRef();
    m_Store = store;
    m_Nodes.swap(store->nodes);
    // No slot is trusted until FinishFill has counted the nodes the jobs wrote. A queue destroyed
    // before that drops the store's slots.
    m_TrustedCount = 0;
    return true;
}

RenderNodeQueue::~RenderNodeQueue()
{
    int range = 0;
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        // The kept ranges are in ascending order, so one cursor is enough. For a range starting at
        // 128 with 128 nodes, i becomes 255 and the loop's increment moves on to 256.
        if (range < m_KeptChunkCount && i == size_t(m_KeptRanges[range].first))
        {
            i += size_t(m_KeptRanges[range++].count) - 1;
            continue;
        }
        RenderNode& node = m_Nodes[i];
        // The other references of such a node are counted in the held blocks and released further
        // down; releasing them here as well would drop them twice.
        if (node.cleanupFunction == &RenderNodeHeldByQueue)
        {
            if (node.customProperties != nullptr)
                node.customProperties->Release(kMemShader);
            continue;
        }
        // Runs ahead of the general release, while the node's references are still held.
        if (node.cleanupFunction != nullptr)
            node.cleanupFunction(*this, uint32_t(i));
        ReleaseRenderNodeReferences(node);
    }
    // Emptied before the swap, so the store gets its memory back without live nodes, as the next
    // borrower expects.
    m_Nodes.clear();
    if (RenderNodeStore* store = m_Store)
    {
        // Slots past the job fill's renderer nodes were written by others.
        if (store->slots.size() > size_t(m_TrustedCount))
        {
            store->slots.resize_uninitialized(size_t(m_TrustedCount));
            store->runs.clear();
        }
        store->nodes.swap(m_Nodes);
        // From here another queue may borrow the store, so its arrays must already be back in
        // place and are not touched again.
        store->lent.store(0, __ATOMIC_RELEASE);
        store->ReleaseReference();
        m_Store = nullptr;
    }
    // The blocks lie in the queue's own pages, so this walk has to finish before ReleasePages.
    for (RenderNodeHeldBlock* block = m_Held; block != nullptr; block = block->next)
        for (int i = 0; i < block->count; ++i)
            block->entries[i].object->ReleaseRefs(block->entries[i].label, block->entries[i].count);
    m_Held = nullptr;
    m_Pages.ReleasePages();
}

void RenderNodeHeldByQueue(RenderNodeQueue&, uint32_t)
{
    // The queue's destructor recognises the function; the node's own part
    // (its property sheet) is released there.
}

// Puts the blocks at the front of m_Held one by one, reading next before it is overwritten. The
// order reverses, which does not matter for releasing counts.
void RenderNodeQueue::AdoptHeldReferences(RenderNodeHeldBlock* chain)
{
    while (chain != nullptr)
    {
        RenderNodeHeldBlock* next = chain->next;
        chain->next = m_Held;
        m_Held = chain;
        chain = next;
    }
}

// Zeroed memory means empty slots and zero counts. If the reservation fails scratch stays null,
// which FlushHeld accepts.
void RenderNodeChunkContext::ResetHeld()
{
    heldBlocks = nullptr;
    scratch = static_cast<Scratch*>(materialBuffer->Reserve(sizeof(Scratch)));
    if (scratch != nullptr)
        std::memset(static_cast<void*>(scratch), 0, sizeof(Scratch));
}

// Turns a slot's use count into real references and empties the slot. Forty nodes sharing an
// object cost one AddRefs(40) here and one ReleaseRefs(40) in the queue's destructor.
void RenderNodeChunkContext::SpillHeld(RenderNodeHeldReference& slot)
{
    // References are taken here, before the fill ends, while the objects'
    // owners still keep them alive.
    slot.object->AddRefs(slot.count);
    if (heldBlocks == nullptr || heldBlocks->count == RenderNodeHeldBlock::kCapacity)
    {
        void* p = materialBuffer->Reserve(sizeof(RenderNodeHeldBlock));
        // The first attempt can fail because the current page is full, so a fresh page is tried
        // before giving up.
        if (p == nullptr && materialBuffer->AllocatePage(PagedBuffer::kFirstPageSize))
            p = materialBuffer->Reserve(sizeof(RenderNodeHeldBlock));
        if (p == nullptr)
        {
            // The page allocator has logged its refusal; the references stay
            // taken (leaked) rather than dropped under nodes that use them.
            slot = RenderNodeHeldReference{nullptr, 0, slot.label};
            return;
        }
        RenderNodeHeldBlock* block = static_cast<RenderNodeHeldBlock*>(p);
        block->next = heldBlocks;
        block->count = 0;
        heldBlocks = block;
    }
    heldBlocks->entries[heldBlocks->count++] = slot;
    slot = RenderNodeHeldReference{nullptr, 0, slot.label};
}

// Closes the current pair and starts counting the new one from zero. If five nodes used the old
// pair, each of its non-null objects gets five references.
void RenderNodeChunkContext::SwitchPair(ThreadSharedObject* first, ThreadSharedObject* second,
                                        MemLabelIdentifier label)
{
    RenderNodeHeldPair& pair = scratch->pair;
    if (pair.held > 0)
        for (ThreadSharedObject* object : {pair.first, pair.second})
            if (object != nullptr)
            {
                RenderNodeHeldReference spilled{object, pair.held, pair.label};
                SpillHeld(spilled);
            }
    pair = RenderNodeHeldPair{first, second, label, 0};
}

// Must run before the chunk job ends, or counted uses would have no references behind them. It
// covers the slots, the material memos and the open pair, then clears scratch so that a second
// call does nothing.
void RenderNodeChunkContext::FlushHeld()
{
    if (scratch == nullptr)
        return;
    for (RenderNodeHeldReference& slot : scratch->held)
        if (slot.object != nullptr)
            SpillHeld(slot);
    for (RenderNodeMaterialMemo& memo : scratch->materialMemo)
        if (memo.held > 0)
        {
            RenderNodeHeldReference spilled{memo.data, memo.held, kMemMaterial};
            SpillHeld(spilled);
            // SpillHeld emptied a local copy, so the memo's own count is reset here.
            memo.held = 0;
        }
    SwitchPair(nullptr, nullptr, kMemDefault);
    scratch = nullptr;
}

int RenderNodeFillChunkCount(int items)
{
    return CalculateJobCount(items, kMinItemsPerFillChunk);
}

// Records the place in the lists rather than the item, which FinishFill rebuilds. currentList and
// currentPosition must already point at the item.
void RenderNodeQueue::DeferToMainThread(RenderNodeChunkContext& context)
{
    context.deferred.push_back(RenderNodeChunkContext::Deferred{context.currentList, context.currentPosition});
}

// Works only for the node appended last, as it merely lowers the count. The sheet is released here
// because nothing will visit the abandoned node.
void RenderNodeQueue::DeferAppendedNode(RenderNodeChunkContext& context, RenderNode& node)
{
    if (node.customProperties != nullptr)
        node.customProperties->Release(kMemShader);
    --context.nodeCount;
    DeferToMainThread(context);
}

namespace
{
RenderNodeFillItem MakeItem(const RenderNodeFillJob& job, int list, int position)
{
    const SceneNode& node = job.lists[list].nodes[job.lists[list].indices[position]];
    float fade = 0.0f;
    // Group index 0 means no LOD group. The fade also stays 0 when the manager or group index lies
    // outside the data passed with the fill.
    if (node.lodGroupIndex != 0 && node.lodManagerIndex < kMaxLODManagers)
    {
        int m = node.lodManagerIndex;
        if (job.lod.masks[m] != nullptr && node.lodGroupIndex < job.lod.counts[m])
            fade = CalculateLODFade(node.lodMask, job.lod.masks[m][node.lodGroupIndex],
                                    job.lod.fades[m][node.lodGroupIndex]);
    }
    return RenderNodeFillItem{node.renderer, &node, list, position, fade};
}

void FillChunkJob(void* userData, unsigned index)
{
    RenderNodeFillJob& job = *static_cast<RenderNodeFillJob*>(userData);
    RenderNodeChunkContext& context = job.chunks[index];
    int item = context.firstItem;
    const int end = context.firstItem + context.itemCount;
    int base = 0;
    // Mesh renderers whose node image is current skip the item and the
    // dispatch (while the mesh type's fill is the one registered).
    const bool meshImages = g_FillTable[kRendererMesh].jobFill == &MeshRenderer::JobFill;
    // The early return skips recording, so the matched run stays in the store. keptWhole later
    // makes FinishFill list the chunk's nodes as a range the destructor skips.
    if (meshImages && context.keptRun != nullptr && MeshRenderer::KeepNodeRun(context, *context.keptRun, job.lists))
    {
        context.keptWhole = true;
        context.FlushHeld();
        return;
    }
    // Item numbers run through all lists in sequence and base is where the current list starts.
    // With lists of 100 and 50, a chunk of 50 items from 90 covers positions 90 to 99 of the first
    // and 0 to 39 of the second.
    for (int list = 0; list < kCullingListCount && item < end; ++list)
    {
        int count = job.lists[list].count;
        const SceneNode* sceneNodes = job.lists[list].nodes;
        const int* indices = job.lists[list].indices;
        for (; item < end && item - base < count; ++item)
        {
            int position = item - base;
            if (meshImages)
            {
                // The run ends at the list's or the chunk's end, whichever is nearer: in a second
                // list of 50 with base 100 and end 140, stop is 40.
                const int stop = std::min(count, end - base);
                const int next = MeshRenderer::FillRunFromNodeImages(context, sceneNodes, indices, position, stop);
                item += next - position;
                position = next;
                if (position == stop)
                    break;
            }
            RenderNodeFillItem fill = MakeItem(job, list, position);
            // An item without a renderer writes no node, one reason a chunk can end with fewer
            // nodes than items.
            if (fill.renderer == nullptr)
                continue;
            context.currentList = list;
            context.currentPosition = position;
            const FillEntry* entry = EntryOf(*fill.renderer);
            // A job fill is used only with a main-thread fill beside it, because items it defers
            // are handed to that one.
            if (entry != nullptr && entry->mainThreadFill != nullptr && entry->jobFill != nullptr)
                entry->jobFill(context, fill);
            else if (entry != nullptr && entry->mainThreadFill != nullptr)
                RenderNodeQueue::DeferToMainThread(context);
            else
                DefaultJobRenderNodeFill(context, fill);
        }
        base += count;
    }
    if (context.runRecord != nullptr)
    {
        // An epoch of 0 marks the run as unusable, so the next fill does not offer it.
        if (meshImages)
            MeshRenderer::RecordNodeRun(context, job.lists, *context.runRecord);
        else
            context.runRecord->epoch = 0;
    }
    context.FlushHeld();
}

// Offers each chunk its run of the last fill when this fill's lists are
// the last one's and the input epoch is the runs'; the store then keeps
// this fill's lists. Runs are recorded only while the epoch held still
// since the last fill: where something changes every frame no run would
// ever be kept, and none is paid for.
void PrepareKeptRuns(RenderNodeStore& store, RenderNodeFillJob& job)
{
    const uint64_t epoch = GetRenderNodeInputEpoch();
    const bool record = epoch == store.lastEpoch;
    store.lastEpoch = epoch;
    int total = 0;
    bool sameLists = true;
    for (int l = 0; l < kCullingListCount; ++l)
    {
        // Scene nodes are compared by address and count, not by content.
        sameLists = sameLists && store.listNodes[l] == job.lists[l].nodes && store.listCounts[l] == job.lists[l].count;
        total += job.lists[l].count;
    }
    sameLists = sameLists && store.listIndices.size() == size_t(total);
    // The size check above keeps these comparisons inside the stored array. Indices are stored
    // back to back: with lists of 100 and 50, the second starts at entry 100.
    for (int l = 0, at = 0; l < kCullingListCount && sameLists; at += job.lists[l].count, ++l)
        sameLists = job.lists[l].count == 0 || std::memcmp(store.listIndices.data() + at, job.lists[l].indices,
                                                           sizeof(int32_t) * size_t(job.lists[l].count)) == 0;
    if (!sameLists)
    {
        store.listIndices.resize_uninitialized(size_t(total));
        // A failed resize leaves no usable copy of the lists. Both arrays are cleared so the next
        // fill cannot match old data, and job.runs stays null.
        if (store.listIndices.size() != size_t(total))
        {
            store.listIndices.clear();
            store.runs.clear();
            return;
        }
        for (int l = 0, at = 0; l < kCullingListCount; at += job.lists[l].count, ++l)
        {
            store.listNodes[l] = job.lists[l].nodes;
            store.listCounts[l] = job.lists[l].count;
            if (job.lists[l].count > 0)
                std::memcpy(store.listIndices.data() + at, job.lists[l].indices,
                            sizeof(int32_t) * size_t(job.lists[l].count));
        }
    }
    // Another chunk count divides the items at other places, so the old runs are discarded.
    if (store.runs.size() != size_t(job.chunkCount))
    {
        store.runs.clear();
        store.runs.resize_initialized(size_t(job.chunkCount), RenderNodeKeptRun());
        if (store.runs.size() != size_t(job.chunkCount))
        {
            store.runs.clear();
            return;
        }
    }
    job.runs = store.runs.data();
    for (int i = 0; i < job.chunkCount; ++i)
    {
        RenderNodeChunkContext& c = job.chunks[i];
        RenderNodeKeptRun& run = store.runs[i];
        // A run is offered only if the epoch, the lists and the chunk's item range all match;
        // otherwise it is invalidated.
        if (run.epoch != epoch || !sameLists || run.firstItem != c.firstItem || run.itemCount != c.itemCount)
            run.epoch = 0;
        c.epoch = epoch;
        c.keptRun = run.epoch != 0 ? &run : nullptr;
        c.runRecord = record ? &run : nullptr;
    }
}

void FillCombine(void* userData)
{
    RenderNodeFillJob& job = *static_cast<RenderNodeFillJob*>(userData);
    RenderNode* nodes = job.queue->GetNodes();
    RenderNodeKeptSlot* slots = job.keptSlots;
    int total = 0;
    for (int i = 0; i < job.chunkCount; ++i)
    {
        const RenderNodeChunkContext& c = job.chunks[i];
        // Chunks are packed in order and total never exceeds firstNodeIndex, so nodes only move
        // down and no unmoved chunk is overwritten. With chunks at 0 and 128 and 100 nodes in the
        // first, the second moves to 100. The ranges may overlap, hence memmove.
        if (c.nodeCount > 0 && c.firstNodeIndex != total)
        {
            // The chunk's nodes move: its run no longer describes them.
            if (job.runs != nullptr)
                job.runs[i].epoch = 0;
            std::memmove(static_cast<void*>(nodes + total), nodes + c.firstNodeIndex,
                         sizeof(RenderNode) * size_t(c.nodeCount));
            if (slots != nullptr)
            {
                // The moved nodes' entries and records move with their slots.
                const char* from = reinterpret_cast<const char*>(slots + c.firstNodeIndex);
                const char* fromEnd = reinterpret_cast<const char*>(slots + c.firstNodeIndex + c.nodeCount);
                const ptrdiff_t shift = ptrdiff_t(c.firstNodeIndex - total) * ptrdiff_t(sizeof(RenderNodeKeptSlot));
                std::memmove(static_cast<void*>(slots + total), slots + c.firstNodeIndex,
                             sizeof(RenderNodeKeptSlot) * size_t(c.nodeCount));
                for (int k = total; k < total + c.nodeCount; ++k)
                {
                    RenderNode& node = nodes[k];
                    const char* m = reinterpret_cast<const char*>(node.materials);
                    // Only pointers into the chunk's old slots are shifted, by 28 slots in a move
                    // from 128 to 100. Materials held elsewhere did not move.
                    if (m >= from && m < fromEnd)
                        node.materials = reinterpret_cast<RenderNodeMaterial*>(const_cast<char*>(m - shift));
                    const char* r = static_cast<const char*>(node.typeRecord);
                    if (r >= from && r < fromEnd)
                        node.typeRecord = const_cast<char*>(r - shift);
                }
            }
        }
        total += c.nodeCount;
    }
    // Slots past the packed nodes describe nothing now. A tag left there could match a renderer in
    // a later fill.
    if (slots != nullptr)
        for (int i = total; i < job.slotCount; ++i)
            slots[i].tag = RenderNodeSlotTag{nullptr, 0};
    job.queue->SetRendererNodeCount(total);
}
} // namespace

// Returns null when the lists are empty, which FinishFill accepts. The array is sized for all
// items up front, so the jobs write without reallocating it.
RenderNodeFillJob* RenderNodeQueue::ScheduleFill(const RenderNodeSourceList lists[kCullingListCount],
                                                 const RenderNodeLODData* lod, uint32_t flags)
{
    int n = 0;
    for (int i = 0; i < kCullingListCount; ++i)
        n += lists[i].count;
    if (n == 0)
        return nullptr;
    // Job fills take the default material's data without creating it.
    if (Material* fallback = Material::GetDefaultMaterial())
        if (SharedMaterialData* data = fallback->AcquireSharedMaterialData())
            data->ReleaseReference();

    RenderNodeFillJob* job = NewWithLabel<RenderNodeFillJob>(kMemTempJobAlloc);
    job->queue = this;
    job->flags = flags;
    for (int i = 0; i < kCullingListCount; ++i)
        job->lists[i] = lists[i];
    if (lod != nullptr)
        job->lod = *lod;
    // Made once per fill and shared by all chunks; FinishFill destroys them.
    for (int t = 0; t < kRendererTypeCount; ++t)
        job->typeStates[t] = g_FillTable[t].createState != nullptr ? g_FillTable[t].createState() : nullptr;
    job->countBefore = int(m_Nodes.size());
    // Remembered to tell whether the resize moved the array to another buffer.
    const RenderNode* kept = m_Nodes.data();
    m_Nodes.resize_uninitialized(size_t(n));
    // Old nodes can be reused only if the queue held none of its own and the resize succeeded.
    if (m_Store != nullptr && job->countBefore == 0 && m_Nodes.size() == size_t(n))
    {
        // A new buffer kept nothing of the last frame's nodes.
        dynamic_array<RenderNodeKeptSlot>& slots = m_Store->slots;
        if (m_Nodes.data() != kept)
        {
            slots.clear();
            m_Store->runs.clear();
        }
        if (slots.size() < size_t(n))
            slots.resize_initialized(size_t(n), RenderNodeKeptSlot());
        if (slots.size() >= size_t(n))
        {
            job->keptSlots = slots.data();
            job->slotCount = n;
        }
    }
    if (m_Store != nullptr && job->keptSlots == nullptr)
    {
        // This fill writes slots without their tags: none is trusted now.
        m_Store->slots.clear();
        m_Store->runs.clear();
        m_TrustedCount = 0;
    }
    job->chunkCount = ConfigureBlockRanges(job->ranges, n, RenderNodeFillChunkCount(n));
    for (int i = 0; i < job->chunkCount; ++i)
    {
        new (job->bufferStorage[i]) PagedBuffer(m_Pages);
        RenderNodeChunkContext& c = job->chunks[i];
        c.queue = this;
        c.materialBuffer = &job->Buffer(i);
        c.lod = &job->lod;
        c.typeStates = job->typeStates;
        c.flags = flags;
        c.lightProbeSampling = GetLightProbeSamplingFunction();
        c.firstItem = job->ranges[i].startIndex;
        c.itemCount = job->ranges[i].rangeSize;
        // An item yields at most one node, so starting at the item index gives each chunk its own
        // range of the array.
        c.firstNodeIndex = c.firstItem;
        c.keptSlots = job->keptSlots;
        // Reserves from materialBuffer, so that has to be set first.
        c.ResetHeld();
    }
    m_FillSerial = 0;
    if (job->keptSlots != nullptr)
    {
        static AtomicWord<uint64_t> s_Serial{0};
        job->previousFill = m_Store->fillSerial;
        // The counter is shared by all stores, so two fills do not get the same serial. Adding 1
        // keeps 0 free to mean no fill.
        m_FillSerial = m_Store->fillSerial = s_Serial.fetch_add(1, __ATOMIC_RELAXED) + 1;
        PrepareKeptRuns(*m_Store, *job);
    }
    ScheduleJobForEach(job->fence, &FillChunkJob, job, job->chunkCount, &FillCombine);
    return job;
}

// Waits for the jobs, completes the array on the calling thread and deletes the job. Returns
// whether the node count differs from the one at scheduling; a null job gives false.
bool RenderNodeQueue::FinishFill(RenderNodeFillJob* job)
{
    if (job == nullptr)
        return false;
    SyncJobFence(job->fence);
    RenderNodeQueue& queue = *job->queue;
    queue.m_Nodes.resize_uninitialized(size_t(queue.m_RendererNodeCount));
    // Taken before deferred items are appended, as those nodes have no matching slots.
    if (job->keptSlots != nullptr)
        queue.m_TrustedCount = queue.m_RendererNodeCount;
    queue.m_DeferredCount = 0;
    queue.m_KeptChunkCount = 0;
    static_assert(int(kMaxKeptRanges) >= int(kMaxFillChunks), "a range per chunk");
    // Adds up node counts to find each chunk's place after packing: counts of 100 and 128 put the
    // second range at 100.
    for (int i = 0, at = 0; i < job->chunkCount; at += job->chunks[i++].nodeCount)
        if (job->chunks[i].keptWhole && job->chunks[i].nodeCount > 0)
            queue.m_KeptRanges[queue.m_KeptChunkCount++] = NodeRange{at, job->chunks[i].nodeCount};
    for (int i = 0; i < job->chunkCount; ++i)
    {
        RenderNodeChunkContext& c = job->chunks[i];
        queue.AdoptHeldReferences(c.heldBlocks);
        c.heldBlocks = nullptr;
        // The context is now reused for main-thread appends. Slots and runs are detached so that
        // these nodes leave the store's records alone, and the memo starts empty.
        c.mainThread = true;
        c.keptSlots = nullptr;
        c.keptRun = nullptr;
        c.runRecord = nullptr;
        c.memoMaterialID = 0;
        c.memoMaterial = nullptr;
        queue.m_DeferredCount += int(c.deferred.size());
        // Deferred nodes land behind all nodes written by jobs, so the array does not follow the
        // list order.
        for (size_t k = 0; k < c.deferred.size(); ++k)
        {
            RenderNodeFillItem item = MakeItem(*job, c.deferred[k].listIndex, c.deferred[k].position);
            const FillEntry* entry = EntryOf(*item.renderer);
            c.currentList = c.deferred[k].listIndex;
            c.currentPosition = c.deferred[k].position;
            if (entry != nullptr && entry->mainThreadFill != nullptr)
                entry->mainThreadFill(c, item);
            else
                DefaultMainThreadRenderNodeFill(c, item);
        }
    }
    queue.m_RendererNodeCount = int(queue.m_Nodes.size());
    // Every node kept from the store's last fill: nothing deferred, every
    // chunk kept whole.
    const bool allKept = job->keptSlots != nullptr && job->previousFill != 0 && queue.m_DeferredCount == 0 &&
                         queue.m_KeptChunkCount == job->chunkCount;
    // The values 0 and -1 mark a fill in which not everything was kept.
    queue.m_KeptFromFill = allKept ? job->previousFill : 0;
    queue.m_KeptNodeTotal = allKept ? queue.m_RendererNodeCount : -1;
    queue.m_ProjectorNodeCount = 0;
    // Projector nodes come after the renderer count is taken, so they are counted separately.
    if ((job->flags & kFillProjectorNodes) != 0 && g_ProjectorFill != nullptr)
    {
        PagedBuffer storage(queue.m_Pages);
        queue.m_ProjectorNodeCount = g_ProjectorFill(queue, storage);
    }
    // Deferred fills still reach these states through their context, so they are destroyed after
    // that loop.
    for (int t = 0; t < kRendererTypeCount; ++t)
        if (job->typeStates[t] != nullptr && g_FillTable[t].destroyState != nullptr)
            g_FillTable[t].destroyState(job->typeStates[t]);
    for (int i = 0; i < job->chunkCount; ++i)
        job->Buffer(i).~PagedBuffer();
    // Read before the job is deleted, since countBefore lives in it.
    bool changed = int(queue.m_Nodes.size()) != job->countBefore;
    DeleteObjectWithLabel(job, kMemTempJobAlloc);
    return changed;
}
