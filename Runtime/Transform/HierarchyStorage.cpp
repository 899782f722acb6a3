/*
 * Builds, copies and edits the arrays that hold one transform tree, mostly by relinking runs of
 * the next/prev list. A subtree moves as a run: it is unlinked and linked elsewhere in the same
 * storage, or copied to another storage and freed here. The run operations leave subtree sizes and
 * parent indices alone, so a caller corrects them with AdjustSubtreeSizes and, after a copy,
 * BindTransforms.
 */
#include "Runtime/Transform/HierarchyStorage.h"

#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
// Rounds up to a multiple of 16: 16 stays 16 and 17 becomes 32.
size_t Align16(size_t n)
{
    return (n + 15) & ~size_t(15);
}
} // namespace

HierarchyStorage* HierarchyStorage::Create(uint32_t capacity)
{
    // One message bit per node, in whole 32-bit words: 32 nodes need 1 word and 33 need 2. The
    // sizes below are rounded up so that each array starts on a 16-byte boundary, which NodeTRS
    // requires.
    size_t words = (size_t(capacity) + 31) / 32;
    size_t size = Align16(sizeof(HierarchyStorage));
    size_t offTRS = size;
    size += Align16(sizeof(NodeTRS) * capacity);
    size_t offParent = size;
    size += Align16(sizeof(int32_t) * capacity);
    size_t offSubtree = size;
    size += Align16(sizeof(uint32_t) * capacity);
    size_t offBits = size;
    size += Align16(sizeof(uint32_t) * words);
    size_t offTransforms = size;
    size += Align16(sizeof(Transform*) * capacity);
    size_t offPending = size;
    size += Align16(capacity);
    size_t offScale = size;
    size += Align16(sizeof(uint32_t) * capacity);
    size_t offChanged = size;
    size += Align16(sizeof(uint32_t) * capacity);
    size_t offInterested = size;
    size += Align16(sizeof(uint32_t) * capacity);
    size_t offNext = size;
    size += Align16(sizeof(int32_t) * capacity);
    size_t offPrev = size;
    size += Align16(sizeof(int32_t) * capacity);

    char* block = static_cast<char*>(AllocateAligned(size, 16, kMemDefault, kAllocateOptionNone, "", __LINE__));
    HierarchyStorage* s = reinterpret_cast<HierarchyStorage*>(block);
    s->capacity = capacity;
    s->localTRS = reinterpret_cast<NodeTRS*>(block + offTRS);
    s->parentIndex = reinterpret_cast<int32_t*>(block + offParent);
    s->subtreeSize = reinterpret_cast<uint32_t*>(block + offSubtree);
    s->messageBits = reinterpret_cast<uint32_t*>(block + offBits);
    s->transforms = reinterpret_cast<Transform**>(block + offTransforms);
    s->pendingMessageFlags = reinterpret_cast<uint8_t*>(block + offPending);
    s->scaleType = reinterpret_cast<uint32_t*>(block + offScale);
    s->changed = reinterpret_cast<uint32_t*>(block + offChanged);
    s->interested = reinterpret_cast<uint32_t*>(block + offInterested);
    s->next = reinterpret_cast<int32_t*>(block + offNext);
    s->prev = reinterpret_cast<int32_t*>(block + offPrev);
    // The message bits are written bit by bit, so they start clear.
    std::memset(s->messageBits, 0, sizeof(uint32_t) * words);
    // All nodes start in the free list in index order, which TakeFreshNodes relies on. With
    // capacity 0 the list is empty and firstFree is -1.
    for (uint32_t i = 0; i < capacity; ++i)
    {
        s->next[i] = int32_t(i) + 1;
        s->prev[i] = int32_t(i) - 1;
    }
    if (capacity != 0)
        s->next[capacity - 1] = -1;
    s->firstFree = capacity != 0 ? 0 : -1;
    s->receiverCache = nullptr;
    s->receiverLists = nullptr;
    s->layoutVersion = 1;
    s->dispatchIndex = -1;
    s->combinedChanged = 0;
    s->mayHavePending = false;
    s->cachedInterest[0] = GetTransformInterest(kChangePosition);
    s->cachedInterest[1] = GetTransformInterest(kChangeRotation);
    s->cachedInterest[2] = GetTransformInterest(kChangeScale);
    s->cachedInterest[3] = GetTransformInterest(kChangeCachedOnly);
    return s;
}

void HierarchyStorage::Destroy(HierarchyStorage* storage)
{
    if (storage == nullptr)
        return;
    // The queue must not keep a pointer to freed memory, so the storage leaves it first.
    if (storage->dispatchIndex != -1)
        if (TransformChangeDispatch* d = GetTransformChangeDispatch())
            d->RemoveFromQueue(storage);
    // Message passes that still hold the storage see the version move.
    InvalidateMessageReceivers();
    if (storage->receiverCache != nullptr)
        FreeWithLabel(storage->receiverCache, kMemDefault);
    DestroyChangeReceiverLists(storage->receiverLists);
    FreeWithLabel(storage, kMemDefault);
}

void HierarchyStorage::TakeFreshNodes(HierarchyStorage* s, uint32_t n)
{
    if (n == 0)
        return;
    s->TouchLayout();
    // Cuts the list between n - 1 and n. With capacity 5 and n = 3, nodes 0, 1 and 2 stay chained
    // and firstFree becomes 3.
    int32_t after = s->next[n - 1];
    s->firstFree = after;
    if (after != -1)
        s->prev[after] = -1;
    s->next[n - 1] = -1;
}

namespace
{
// The parent index is left out because it would refer to the source's numbering; BindTransforms
// fills it. With fresh unset, earlier changes survive and mask adds only bits the node is
// interested in: changed 1, mask 6 and interested 3 give 1 | 2 = 3.
void CopyNode(const HierarchyStorage* src, int32_t s, HierarchyStorage* dst, int32_t d, uint32_t mask, bool fresh)
{
    dst->localTRS[d] = src->localTRS[s];
    dst->scaleType[d] = src->scaleType[s];
    dst->subtreeSize[d] = src->subtreeSize[s];
    dst->transforms[d] = src->transforms[s];
    dst->SetMessageBit(d, src->GetMessageBit(s));
    dst->pendingMessageFlags[d] = 0;
    if (fresh)
    {
        dst->changed[d] = mask;
        dst->interested[d] = mask;
    }
    else
    {
        dst->interested[d] = src->interested[s];
        dst->changed[d] = src->changed[s] | (mask & src->interested[s]);
        dst->combinedChanged |= dst->changed[d];
    }
}
} // namespace

// The copies land in nodes 0 to n - 1 in list order, so a source run 5, 2, 9 becomes 0, 1, 2. The
// destination must be just created and hold at least n nodes.
void HierarchyStorage::CopyRunFresh(const HierarchyStorage* source, int32_t sourceNode, HierarchyStorage* destination,
                                    uint32_t mask, bool fresh)
{
    uint32_t n = source->subtreeSize[sourceNode];
    TakeFreshNodes(destination, n);
    int32_t s = sourceNode;
    for (uint32_t i = 0; i < n; ++i, s = source->next[s])
        CopyNode(source, s, destination, int32_t(i), mask, fresh);
}

// Takes n nodes from the head of the free list, which must hold that many. With free nodes 4, 7, 5
// and n = 2, first is 4, last is 7 and firstFree becomes 5.
void HierarchyStorage::CopyRunInto(const HierarchyStorage* source, int32_t sourceNode, HierarchyStorage* destination,
                                   uint32_t mask, bool fresh, int32_t* first, int32_t* last)
{
    uint32_t n = source->subtreeSize[sourceNode];
    destination->TouchLayout();
    int32_t s = sourceNode;
    int32_t d = destination->firstFree;
    *first = d;
    int32_t lastNode = d;
    for (uint32_t i = 0; i < n; ++i, s = source->next[s])
    {
        CopyNode(source, s, destination, d, mask, fresh);
        lastNode = d;
        d = destination->next[d];
    }
    destination->next[lastNode] = -1;
    destination->firstFree = d;
    if (d != -1)
        destination->prev[d] = -1;
    destination->prev[*first] = -1;
    *last = lastNode;
}

// Needs the father links set beforehand. Pre-order puts a father before its children, so his new
// node index is known when theirs is looked up.
void HierarchyStorage::BindTransforms(HierarchyStorage* storage, int32_t node)
{
    uint32_t n = storage->subtreeSize[node];
    storage->TouchLayout();
    int32_t i = node;
    for (uint32_t k = 0; k < n; ++k, i = storage->next[i])
    {
        Transform* t = storage->transforms[i];
        t->BindToStorage(storage, uint32_t(i));
        Transform* father = t->GetParent();
        storage->parentIndex[i] = (k == 0 && node == 0) || father == nullptr ? -1 : int32_t(father->GetNodeIndex());
    }
}

// Joins the neighbours of the run; the links inside it stay, so it can be linked elsewhere or
// freed.
void HierarchyStorage::UnlinkRun(int32_t first, int32_t last)
{
    TouchLayout();
    int32_t before = prev[first];
    int32_t after = next[last];
    if (before != -1)
        next[before] = after;
    if (after != -1)
        prev[after] = before;
    prev[first] = -1;
    next[last] = -1;
}

// The run must be unlinked first, since next[last] is overwritten here.
void HierarchyStorage::FreeRun(int32_t first, int32_t last)
{
    TouchLayout();
    next[last] = firstFree;
    if (firstFree != -1)
        prev[firstFree] = last;
    prev[first] = -1;
    firstFree = first;
}

// The node after must lie outside the run, or the list would close on itself.
void HierarchyStorage::LinkRunAfter(int32_t after, int32_t first, int32_t last)
{
    TouchLayout();
    int32_t old = next[after];
    next[after] = first;
    prev[first] = after;
    next[last] = old;
    if (old != -1)
        prev[old] = last;
}

// The casts let a negative delta shrink the unsigned size: 5 with -2 gives 3.
void HierarchyStorage::AdjustSubtreeSizes(int32_t node, int32_t delta)
{
    TouchLayout();
    for (int32_t i = node; i != -1; i = parentIndex[i])
        subtreeSize[i] = uint32_t(int32_t(subtreeSize[i]) + delta);
}

// Counts by subtreeSize[node], so that size and the run's links must still agree; a leaf returns
// itself.
int32_t HierarchyStorage::RunLast(int32_t node) const
{
    int32_t i = node;
    for (uint32_t k = 1; k < subtreeSize[node]; ++k)
        i = next[i];
    return i;
}

void HierarchyStorage::MarkSubtree(int32_t node, uint32_t mask)
{
    uint32_t* ch = changed;
    const uint32_t* in = interested;
    uint32_t combined = combinedChanged;
    ForEachIndexRun(node, subtreeSize[node], [&](int32_t begin, int32_t end) {
        for (int32_t i = begin; i < end; ++i)
        {
            uint32_t v = ch[i] | (mask & in[i]);
            ch[i] = v;
            combined |= v;
        }
    });
    combinedChanged = combined;
}

// Includes the node itself; -1 marks nothing.
void HierarchyStorage::MarkAncestors(HierarchyStorage* storage, int32_t node, uint32_t mask)
{
    for (int32_t i = node; i != -1; i = storage->parentIndex[i])
        storage->MarkNode(i, mask);
}
