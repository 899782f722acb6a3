#pragma once

// HierarchyStorage: the nodes of one transform tree as parallel arrays in a
// single allocation (label Default). Nodes in use are threaded through
// next/prev in depth-first pre-order, node 0 being the root; a subtree is
// always one contiguous run of that list. Free nodes form a second list
// through the same arrays. The storage is owned by the transform at node 0.

#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Transform;
struct CachedChangeReceiver;
struct ChangeReceiverLists;

struct alignas(16) NodeTRS
{
    Vector3f position;
    float pad0;
    Quaternionf rotation;
    Vector3f scale;
    float pad1;
};
static_assert(sizeof(NodeTRS) == 48, "48 bytes per node");

struct HierarchyStorage
{
    uint32_t capacity;
    int32_t firstFree;
    NodeTRS* localTRS;
    int32_t* parentIndex;
    uint32_t* subtreeSize;
    uint32_t* messageBits;
    Transform** transforms;
    uint8_t* pendingMessageFlags;
    int32_t dispatchIndex;
    uint32_t combinedChanged;
    // False while no pending byte of the storage can be set: the deferred
    // setters raise it, a message pass over the whole tree lowers it.
    bool mayHavePending;
    uint32_t cachedInterest[4]; // kinds 0, 1, 2 and 5 when the storage was made
    uint32_t* changed;
    uint32_t* interested;
    uint32_t* scaleType;
    int32_t* next;
    int32_t* prev;
    // Per node, who "OnTransformChanged" reached last time; made on the first
    // message pass and owned by the storage (TransformChanges.cpp).
    CachedChangeReceiver* receiverCache;
    // The receivers of the last few large subtrees message passes went over;
    // made on the first pass that could keep one (TransformChanges.cpp).
    ChangeReceiverLists* receiverLists;
    // Moves with every edit of which nodes are linked where, their subtree
    // sizes, their transforms or their message bits.
    uint64_t layoutVersion;

    static HierarchyStorage* Create(uint32_t capacity);
    static void Destroy(HierarchyStorage* storage);

    // Takes the first n nodes of a just-created storage's free list.
    static void TakeFreshNodes(HierarchyStorage* storage, uint32_t n);
    static void CopyRunFresh(const HierarchyStorage* source, int32_t sourceNode, HierarchyStorage* destination,
                             uint32_t mask, bool fresh);
    // Returns the first and last destination nodes; the copy stays unlinked.
    static void CopyRunInto(const HierarchyStorage* source, int32_t sourceNode, HierarchyStorage* destination,
                            uint32_t mask, bool fresh, int32_t* first, int32_t* last);
    static void BindTransforms(HierarchyStorage* storage, int32_t node);

    // Run operations on [first, last].
    void UnlinkRun(int32_t first, int32_t last);
    void FreeRun(int32_t first, int32_t last);
    void LinkRunAfter(int32_t after, int32_t first, int32_t last);
    // Adds delta to the subtree sizes of the node and its ancestors.
    void AdjustSubtreeSizes(int32_t node, int32_t delta);
    // The last node of the run that starts at node (by list steps).
    int32_t RunLast(int32_t node) const;

    bool GetMessageBit(int32_t node) const { return (messageBits[node >> 5] >> (node & 31)) & 1u; }
    void TouchLayout() { ++layoutVersion; }
    void SetMessageBit(int32_t node, bool on)
    {
        ++layoutVersion;
        uint32_t bit = 1u << (node & 31);
        if (on)
            messageBits[node >> 5] |= bit;
        else
            messageBits[node >> 5] &= ~bit;
    }
    void MarkNode(int32_t node, uint32_t mask)
    {
        changed[node] |= mask & interested[node];
        combinedChanged |= changed[node];
    }
    void MarkSubtree(int32_t node, uint32_t mask);

    // Calls f(begin, end) for the stretches of consecutive node indices that
    // make up the count nodes from node on, in list order. Trees built in
    // order are one stretch, so the walks become plain array loops instead
    // of a chain of dependent loads through next.
    template <class F>
    void ForEachIndexRun(int32_t node, uint32_t count, F&& f) const
    {
        const int32_t* nx = next;
        int32_t i = node;
        while (count != 0)
        {
            uint32_t len = 1;
            // Eight links at a time while they all point to the next index.
            while (len + 8 <= count)
            {
                int32_t differ = 0;
                for (int32_t k = 0; k < 8; ++k)
                    differ |= nx[i + int32_t(len) - 1 + k] ^ (i + int32_t(len) + k);
                if (differ != 0)
                    break;
                len += 8;
            }
            while (len < count && nx[i + int32_t(len) - 1] == i + int32_t(len))
                ++len;
            f(i, i + int32_t(len));
            count -= len;
            if (count != 0)
                i = nx[i + int32_t(len) - 1];
        }
    }
    static void MarkAncestors(HierarchyStorage* storage, int32_t node, uint32_t mask);
    static void SendChangeMessages(HierarchyStorage* storage, int32_t node, int flags);
};

// Frees a storage's receiver lists (null does nothing).
void DestroyChangeReceiverLists(ChangeReceiverLists* lists);
