#pragma once

// Skeletons (node hierarchy, identifiers, rotation frames) and skeleton
// poses (one xform per node).

#include <cstdint>

#include "Runtime/AnimationData/Blocks.h"
#include "Runtime/AnimationData/ValueArray.h"
#include "Runtime/Logging/LogAssert.h"

namespace zuzuvoz
{
struct Node
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;
    static const char* GetTypeString() { return "Node"; }
    static constexpr size_t kStreamBytes = 8;
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_ParentId, "m_ParentId");
        TransferBlockField(t, m_AxesId, "m_AxesId");
    }
};

struct Limit
{
    float3 m_Min{1, 1, 1, 1};
    float3 m_Max{-1, -1, -1, -1};
    static const char* GetTypeString() { return "Limit"; }
    static constexpr size_t kStreamBytes = 24;
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_Min, "m_Min");
        TransferBlockField(t, m_Max, "m_Max");
    }
};

struct Axes
{
    float4 m_PreQ{0, 0, 0, 1};
    float4 m_PostQ{0, 0, 0, 1};
    float3 m_Sgn{1, 1, 1, 1};
    Limit m_Limit;
    float m_Length = 1;
    uint32_t m_Type = 3;
    static const char* GetTypeString() { return "Axes"; }
    static constexpr size_t kStreamBytes = 19 * 4;
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_PreQ, "m_PreQ");
        TransferBlockField(t, m_PostQ, "m_PostQ");
        TransferBlockField(t, m_Sgn, "m_Sgn");
        TransferBlockField(t, m_Limit, "m_Limit");
        TransferBlockField(t, m_Length, "m_Length");
        TransferBlockField(t, m_Type, "m_Type");
    }
};

struct Skeleton
{
    // One count serves "m_Node" and "m_ID".
    uint32_t m_Count = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    template <class TF> void Transfer(TF& t);
    template <class W> void BlobLinks(W& w) const
    {
        w.Link(m_Node, m_Count);
        w.Link(m_ID, m_Count);
        w.Link(m_AxesArray, m_AxesCount);
    }
};

struct SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    template <class TF> void Transfer(TF& t) { TransferBlockArray(t, m_Count, m_X, "m_X"); }
    template <class W> void BlobLinks(W& w) const { w.Link(m_X, m_Count); }
};

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator);
// n identity xforms, n the skeleton's node count.
SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);


// A 4x4 matrix as four columns: rotation-scale x, y, z and translation.
struct float4x4
{
    float4 c[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct SkeletonMatrixPose
{
    uint32_t m_Count = 0;
    OffsetPtr<float4x4> m_X;
};

// The value-array indices animating one transform; -1 means not animated.
struct TransformBinding
{
    int32_t m_PositionIndex = -1;
    int32_t m_RotationIndex = -1;
    int32_t m_ScaleIndex = -1;
};

// Copies shape and contents into a destination of the same shape.
void CopySkeleton(const Skeleton& source, Skeleton& destination);
SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton* skeleton, memory::Allocator& allocator);
void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator);
// The first min(counts) transforms.
void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination);
// destination[index[i]] = source[i]; entries of -1 or beyond the
// destination are skipped.
void ScatterSkeletonPose(const xform* source, SkeletonPose& destination, uint32_t count, const int32_t* index);
void SkeletonPoseToMatrices(const SkeletonPose& pose, SkeletonMatrixPose& matrices);

int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id);
// map[i] = the node of b with a's id i, or -1.
void MapSkeletonIndices(int32_t* map, const Skeleton& a, const Skeleton& b);
void BuildReverseIndexArray(int32_t* reverse, const int32_t* map, const Skeleton& a, const Skeleton& b);

void LocalToGlobalPose(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void LocalToGlobalMatrices(const Skeleton& skeleton, const SkeletonMatrixPose& local, SkeletonMatrixPose& global);
void GlobalToLocalPose(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local);
// Recomputes the globals from stop node b (or the root) down to a, from the
// valid global of b's parent.
void LocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b);
void GlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b);
void LocalToGlobalRotations(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a,
                            int32_t b);
void GlobalToLocalRotations(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a,
                            int32_t b);
// Global rotation of a from local rotations, mirrored under negative scales.
float4 NodeGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t a);

void PoseChainFromValues(const Skeleton& rootMotionSkeleton, const SkeletonPose& avatarPose, const ValueArray& values,
                         const TransformBinding* bindings, const int32_t* indexMap, SkeletonPose& pose, int32_t a,
                         int32_t b);
void PoseChainToValues(const Skeleton& rootMotionSkeleton, const SkeletonPose& pose, const TransformBinding* bindings,
                       const int32_t* indexMap, ValueArray& values, int32_t a, int32_t b);
void PoseToValues(uint32_t count, const SkeletonPose& pose, const TransformBinding* bindings, ValueArray& values);

// Whether every parent is -1 or below its node, and every axes index is -1
// or in range; logs the first fault, naming the block.
bool ValidateSkeleton(const Skeleton& skeleton, const char* blockName = "Skeleton");

template <class TF> void Skeleton::Transfer(TF& t)
{
    uint32_t nodeCount = m_Count;
    TransferBlockArray(t, nodeCount, m_Node, "m_Node");
    uint32_t idCount = m_Count;
    TransferBlockArray(t, idCount, m_ID, "m_ID");
    TransferBlockArray(t, m_AxesCount, m_AxesArray, "m_AxesArray");
    if constexpr (kIsStreamReadTransfer<TF> || kIsConvertingTransfer<TF>)
    {
        if (StoredDataRefused(t))
            return;
        m_Count = idCount;
        if (nodeCount != idCount)
        {
            LogErrorF("Skeleton: \"m_ID\" holds %u entries but \"m_Node\" %u", idCount, nodeCount);
            RefuseStoredData(t);
            return;
        }
        if (!ValidateSkeleton(*this))
            RefuseStoredData(t);
    }
}
} // namespace zuzuvoz
