#pragma once

// The one sort every loop uses (unstable: insertion sort up to 31 elements,
// median-of-three or ninther partitions with a shrinking depth budget, heap
// sort when the budget runs out) and the orders the loops sort by. The
// comparators only read the records and the node queue.

#include <cstdint>
#include <cstring>
#include <utility>

#include "Runtime/RenderLoops/RenderLoopContext.h"

struct RenderNode;

namespace render_sort_detail
{
template <class T, class Less> void InsertionSort(T* first, T* last, Less& less)
{
    if (last - first < 2)
        return;
    for (T* i = first + 1; i < last; ++i)
        for (T* j = i; j > first && less(*j, *(j - 1)); --j)
            std::swap(*j, *(j - 1));
}

template <class T, class Less> T* Median(T* a, T* b, T* c, Less& less)
{
    if (less(*a, *b))
        return less(*b, *c) ? b : (less(*a, *c) ? c : a);
    return less(*a, *c) ? a : (less(*b, *c) ? c : b);
}

template <class T, class Less> void SiftDown(T* base, long start, long count, Less& less)
{
    long root = start;
    for (;;)
    {
        long child = 2 * root + 1;
        if (child >= count)
            return;
        if (child + 1 < count && less(base[child], base[child + 1]))
            ++child;
        if (!less(base[root], base[child]))
            return;
        std::swap(base[root], base[child]);
        root = child;
    }
}

template <class T, class Less> void HeapSort(T* first, T* last, Less& less)
{
    long n = long(last - first);
    for (long start = n / 2 - 1; start >= 0; --start)
        SiftDown(first, start, n, less);
    for (long end = n - 1; end > 0; --end)
    {
        std::swap(first[0], first[end]);
        SiftDown(first, 0, end, less);
    }
}
} // namespace render_sort_detail

// Sorts [first, last). `partitions`, when given, counts the partition steps.
template <class T, class Less> void SortRenderObjects(T* first, T* last, Less less, int* partitions = nullptr)
{
    using namespace render_sort_detail;
    long budget = long(last - first);
    while (last - first > 31)
    {
        if (budget < 1)
        {
            HeapSort(first, last, less);
            return;
        }
        budget = budget / 2 + budget / 4;
        const long n = long(last - first);
        T* mid = first + (n - 1) / 2;
        T* end = last - 1;
        T* pivot;
        if (n - 1 > 64)
        {
            const long s = (n - 1) / 8;
            pivot = Median(Median(first, first + s, first + 2 * s, less), Median(mid - s, mid, mid + s, less),
                           Median(end - 2 * s, end - s, end, less), less);
        }
        else
            pivot = Median(first, mid, end, less);
        std::swap(*pivot, *end);
        T* i = first;
        T* j = end - 1;
        for (;;)
        {
            while (i < end && less(*i, *end))
                ++i;
            while (j > first && less(*end, *j))
                --j;
            if (i >= j)
                break;
            std::swap(*i, *j);
            ++i;
            --j;
        }
        std::swap(*i, *end);
        if (partitions != nullptr)
            ++*partitions;
        // Recurse into the smaller part, loop on the larger one.
        if (i - first < last - (i + 1))
        {
            SortRenderObjects(first, i, less, partitions);
            first = i + 1;
        }
        else
        {
            SortRenderObjects(i + 1, last, less, partitions);
            last = i;
        }
    }
    InsertionSort(first, last, less);
}

// The top byte of a float's bit pattern: a coarse distance class.
inline uint32_t DistanceClass(float distance)
{
    uint32_t bits;
    std::memcpy(&bits, &distance, 4);
    return bits >> 24;
}

// One pass of one object in the forward loop; 16 bytes.
struct ForwardPassEntry
{
    const void* pass;
    uint32_t objectIndex;
    uint32_t flags;
};
static_assert(sizeof(ForwardPassEntry) == 16, "forward pass entries are 16 bytes");

enum ForwardPassEntryFlags : uint32_t
{
    kPassEntryIndexMask = 0xff,
    kPassEntryLightModeShift = 8,
    kPassEntryFirstPass = 1u << 24,
    kPassEntryMultiPass = 1u << 25,
    kPassEntryGrabPass = 1u << 26,
    kPassEntryLightmappedOrProbes = 1u << 27,
};

struct RenderSortContext
{
    const RenderObjectRecord* records = nullptr;
    const RenderNode* nodes = nullptr;
    bool frontToBack = false;
    // Opaque sorts only: last frame's order, tried first and replaced by
    // this frame's (null: sort afresh, keep nothing).
    ForwardSortHistory* history = nullptr;
    // The records' count; the serial of the nodes' fill and, when every
    // node is kept unchanged from the fill before, that one's serial
    // (RenderNodeQueue::GetFillSerial, GetKeptFromFill; 0: none).
    int recordCount = 0;
    uint64_t fill = 0;
    uint64_t keptFromFill = 0;
};

// Deferred and pre-pass orders over records; forward orders over pass
// entries (through the entry's record and node).
struct DeferredRecordOrder
{
    const RenderSortContext* c;
    bool operator()(const RenderObjectRecord& a, const RenderObjectRecord& b) const;
};
struct PrePassRecordOrder
{
    const RenderSortContext* c;
    bool operator()(const RenderObjectRecord& a, const RenderObjectRecord& b) const;
};
struct ForwardOpaqueOrder
{
    const RenderSortContext* c;
    bool operator()(const ForwardPassEntry& a, const ForwardPassEntry& b) const;
};
struct ForwardTransparentOrder
{
    const RenderSortContext* c;
    bool operator()(const ForwardPassEntry& a, const ForwardPassEntry& b) const;
};

// Depth and replacement entries sort by a packed 64-bit key.
uint64_t PackDepthSortKey(const RenderNode& node, const RenderObjectRecord& record);

// Sorts as a job after `dependsOn` (inline without a job queue); the fence
// completes when the range is sorted.
void ScheduleForwardSort(JobFence& fence, const JobFence& dependsOn, ForwardPassEntry* entries, int count,
                         const RenderSortContext& context, bool opaque);
