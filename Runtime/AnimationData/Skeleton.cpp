/*
 * Creates, checks, copies and converts skeletons and their poses, and moves poses to and from
 * value arrays. The whole-pose conversions make one forward pass over the nodes and rely on
 * parents being stored before their children, the order ValidateSkeleton checks. The chain
 * variants instead follow parent links from node a towards an ancestor b and touch only that path.
 * Index maps link nodes of two skeletons by identifier, with -1 for a node that has no
 * counterpart. Most routines write into storage the caller has already sized.
 */
#include "Runtime/AnimationData/Skeleton.h"

#include <algorithm>

#include "Runtime/AnimationData/Maths.h"

namespace zuzuvoz
{
// The node and identifier arrays share nodeCount, while the axes have their own count. Returns
// null if the skeleton block itself cannot be allocated. Release with DestroySkeleton and the same
// allocator.
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator)
{
    Skeleton* skeleton = NewBlock<Skeleton>(allocator);
    if (skeleton == nullptr)
        return nullptr;
    skeleton->m_Count = nodeCount;
    skeleton->m_Node.Set(NewBlockArray<Node>(nodeCount, allocator));
    skeleton->m_ID.Set(NewBlockArray<uint32_t>(nodeCount, allocator));
    skeleton->m_AxesCount = axesCount;
    skeleton->m_AxesArray.Set(NewBlockArray<Axes>(axesCount, allocator));
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator)
{
    if (skeleton == nullptr)
        return;
    // The array pointers live inside the skeleton block, so that block has to be freed last.
    allocator.Deallocate(skeleton->m_AxesArray.Get());
    allocator.Deallocate(skeleton->m_ID.Get());
    allocator.Deallocate(skeleton->m_Node.Get());
    allocator.Deallocate(skeleton);
}

SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& allocator)
{
    SkeletonPose* pose = NewBlock<SkeletonPose>(allocator);
    if (pose == nullptr)
        return nullptr;
    // A null skeleton gives a valid pose with no nodes.
    uint32_t n = skeleton != nullptr ? skeleton->m_Count : 0;
    pose->m_Count = n;
    pose->m_X.Set(NewBlockArray<xform>(n, allocator));
    return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

// Stops at the first fault. The array checks come first because the loop reads the nodes, and a
// count of zero passes without any arrays.
bool ValidateSkeleton(const Skeleton& skeleton, const char* blockName)
{
    const Node* nodes = skeleton.m_Node.Get();
    if (skeleton.m_Count != 0 && (nodes == nullptr || skeleton.m_ID.IsNull()))
    {
        LogErrorF("%s: %u nodes without node or identifier arrays", blockName, skeleton.m_Count);
        return false;
    }
    if (skeleton.m_AxesCount != 0 && skeleton.m_AxesArray.IsNull())
    {
        LogErrorF("%s: %u axes without an axes array", blockName, skeleton.m_AxesCount);
        return false;
    }
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        int32_t parent = nodes[i].m_ParentId;
        // Requiring parent < i rules out cycles and lets forward passes find the parent already
        // done. Node 0 can therefore only have -1, and node 3 may have -1, 0, 1 or 2.
        if (parent != -1 && (parent < 0 || uint32_t(parent) >= i))
        {
            LogErrorF("%s: node %u has parent %d, which is neither -1 nor an earlier node", blockName, i, parent);
            return false;
        }
        int32_t axes = nodes[i].m_AxesId;
        if (axes != -1 && (axes < 0 || uint32_t(axes) >= skeleton.m_AxesCount))
        {
            LogErrorF("%s: node %u has axes index %d of %u axes", blockName, i, axes, skeleton.m_AxesCount);
            return false;
        }
    }
    return true;
}

using namespace animmath;

void CopySkeleton(const Skeleton& source, Skeleton& destination)
{
    // Counts are overwritten but nothing is allocated, so the destination's arrays must already
    // hold this many entries.
    destination.m_Count = source.m_Count;
    for (uint32_t i = 0; i < source.m_Count; ++i)
    {
        destination.m_Node[i] = source.m_Node[i];
        destination.m_ID[i] = source.m_ID[i];
    }
    destination.m_AxesCount = source.m_AxesCount;
    for (uint32_t i = 0; i < source.m_AxesCount; ++i)
        destination.m_AxesArray[i] = source.m_AxesArray[i];
}

SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton* skeleton, memory::Allocator& allocator)
{
    SkeletonMatrixPose* pose = NewBlock<SkeletonMatrixPose>(allocator);
    if (pose == nullptr)
        return nullptr;
    uint32_t n = skeleton != nullptr ? skeleton->m_Count : 0;
    pose->m_Count = n;
    pose->m_X.Set(NewBlockArray<float4x4>(n, allocator));
    return pose;
}

void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t n = std::min(source.m_Count, destination.m_Count);
    for (uint32_t i = 0; i < n; ++i)
        destination.m_X[i] = source.m_X[i];
}

// If two entries name the same node, the later one wins. With index {2, -1, 0}, source[0] goes to
// node 2 and source[2] to node 0; other nodes keep their values.
void ScatterSkeletonPose(const xform* source, SkeletonPose& destination, uint32_t count, const int32_t* index)
{
    // Entries of -1 (a node the destination lacks) are skipped.
    for (uint32_t i = 0; i < count; ++i)
        if (index[i] >= 0 && uint32_t(index[i]) < destination.m_Count)
            destination.m_X[index[i]] = source[i];
}

void SkeletonPoseToMatrices(const SkeletonPose& pose, SkeletonMatrixPose& matrices)
{
    const uint32_t n = std::min(pose.m_Count, matrices.m_Count);
    for (uint32_t i = 0; i < n; ++i)
    {
        // Expands the quaternion into three rotation columns, each multiplied by its own axis
        // scale. The formula gives a pure rotation only for a unit quaternion. For a quarter turn
        // about z (qz and qw about 0.707), column 0 becomes (0, 1, 0), so x turns onto y.
        const xform& x = pose.m_X[i];
        const float qx = x.q.x, qy = x.q.y, qz = x.q.z, qw = x.q.w;
        float4x4& m = matrices.m_X[i];
        m.c[0] = Scale(float4(1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qw * qz), 2 * (qx * qz - qw * qy), 0), x.s.x);
        m.c[1] = Scale(float4(2 * (qx * qy - qw * qz), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qw * qx), 0), x.s.y);
        m.c[2] = Scale(float4(2 * (qx * qz + qw * qy), 2 * (qy * qz - qw * qx), 1 - 2 * (qx * qx + qy * qy), 0), x.s.z);
        // The translation's fourth component is carried over as stored, not set to 1.
        m.c[3] = float4(x.t.x, x.t.y, x.t.z, x.t.w);
    }
}

// Linear search; with duplicate identifiers the lowest node index is returned.
int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID[i] == id)
            return int32_t(i);
    return -1;
}

// The map needs room for one entry per node of a. Each entry costs a search through b, so the work
// grows with the product of the node counts.
void MapSkeletonIndices(int32_t* map, const Skeleton& a, const Skeleton& b)
{
    for (uint32_t i = 0; i < a.m_Count; ++i)
        map[i] = FindSkeletonNode(b, a.m_ID[i]);
}

void BuildReverseIndexArray(int32_t* reverse, const int32_t* map, const Skeleton& a, const Skeleton& b)
{
    // Clearing first leaves -1 for nodes of b that nothing maps to. With map {1, -1, 0} and three
    // nodes in b, reverse becomes {2, 0, -1}; if two nodes of a map to one of b, the later is
    // kept.
    for (uint32_t j = 0; j < b.m_Count; ++j)
        reverse[j] = -1;
    for (uint32_t i = 0; i < a.m_Count; ++i)
        if (map[i] != -1)
            reverse[map[i]] = int32_t(i);
}

// Node 0 is taken as the root and copied; each later node needs a parent index of 0 or more.
// Ascending order makes the parent's global ready before it is used.
void LocalToGlobalPose(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    global.m_X[0] = local.m_X[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        global.m_X[i] = Compose(global.m_X[skeleton.m_Node[i].m_ParentId], local.m_X[i]);
}

namespace
{
// Affine product of parent and local: the first three columns go through the parent's linear part,
// and the translation also gains the parent's translation. With a parent scaled by 2 and moved 1
// along x, a local offset of 3 lands at 1 + 2 * 3 = 7.
float4x4 MatrixProduct(const float4x4& p, const float4x4& l)
{
    float4x4 r;
    for (int c = 0; c < 3; ++c)
    {
        const float4& v = l.c[c];
        r.c[c] = Add(Add(Scale(p.c[0], v.x), Scale(p.c[1], v.y)), Scale(p.c[2], v.z));
    }
    const float4& t = l.c[3];
    r.c[3] = Add(p.c[3], Add(Add(Scale(p.c[0], t.x), Scale(p.c[1], t.y)), Scale(p.c[2], t.z)));
    // The fourth component comes from the parent alone, whatever the local column holds.
    r.c[3].w = p.c[3].w;
    return r;
}
} // namespace

// Matrix counterpart of LocalToGlobalPose, with the same demands on node order and on node 0 being
// the root.
void LocalToGlobalMatrices(const Skeleton& skeleton, const SkeletonMatrixPose& local, SkeletonMatrixPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    global.m_X[0] = local.m_X[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        global.m_X[i] = MatrixProduct(global.m_X[skeleton.m_Node[i].m_ParentId], local.m_X[i]);
}

// Needs separate poses: writing locals over the globals in ascending order would replace a
// parent's global before its children read it.
void GlobalToLocalPose(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        local.m_X[i] = parent == -1 ? global.m_X[i] : Decompose(global.m_X[parent], global.m_X[i]);
    }
}

void LocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b)
{
    const int32_t parent = skeleton.m_Node[a].m_ParentId;
    if (parent == -1)
    {
        global.m_X[a] = local.m_X[a];
        return;
    }
    // The recursion finishes the ancestors first, so the parent's global is fresh when a is
    // composed. At b it stops and uses the parent's stored global. If b is not on the path, it
    // runs up to the root.
    if (a != b)
        LocalToGlobalChain(skeleton, local, global, parent, b);
    global.m_X[a] = Compose(global.m_X[parent], local.m_X[a]);
}

void GlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b)
{
    // Globals are only read, so a plain walk upwards suffices. Both a and b are converted, and an
    // a of -1 does nothing.
    for (int32_t k = a; k != -1;)
    {
        const int32_t parent = skeleton.m_Node[k].m_ParentId;
        if (parent == -1)
        {
            local.m_X[k] = global.m_X[k];
            return;
        }
        local.m_X[k] = Decompose(global.m_X[parent], global.m_X[k]);
        if (k == b)
            return;
        k = parent;
    }
}

// Follows the same path as LocalToGlobalChain but writes only rotations, leaving translations and
// scales as they were. Scale signs play no part here, unlike in NodeGlobalRotation.
void LocalToGlobalRotations(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a,
                            int32_t b)
{
    const int32_t parent = skeleton.m_Node[a].m_ParentId;
    if (parent == -1)
    {
        global.m_X[a].q = local.m_X[a].q;
        return;
    }
    if (a != b)
        LocalToGlobalRotations(skeleton, local, global, parent, b);
    // Normalizing at each step keeps rounding error from building up along the chain.
    global.m_X[a].q = QuatNormalize(QuatMul(global.m_X[parent].q, local.m_X[a].q));
}

void GlobalToLocalRotations(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a,
                            int32_t b)
{
    for (int32_t k = a; k != -1;)
    {
        const int32_t parent = skeleton.m_Node[k].m_ParentId;
        if (parent == -1)
        {
            local.m_X[k].q = global.m_X[k].q;
            return;
        }
        // For a unit quaternion the conjugate is the inverse, so this removes the parent's
        // rotation from the global one.
        local.m_X[k].q = QuatNormalize(QuatMul(QuatConj(global.m_X[parent].q), global.m_X[k].q));
        if (k == b)
            return;
        k = parent;
    }
}

float4 NodeGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t a)
{
    float4 r = local.m_X[a].q;
    for (int32_t p = skeleton.m_Node[a].m_ParentId; p != -1; p = skeleton.m_Node[p].m_ParentId)
    {
        // Only the ancestors' scales count; the scale of a itself does not affect its rotation.
        // signbit also treats -0.0 as negative.
        const float3& s = local.m_X[p].s;
        const float sx = std::signbit(s.x) ? -1.0f : 1.0f;
        const float sy = std::signbit(s.y) ? -1.0f : 1.0f;
        const float sz = std::signbit(s.z) ? -1.0f : 1.0f;
        // Mirroring one axis reverses rotation about the other two. With scale signs (-, +, +), y
        // and z are negated and x is kept; with all three negative, nothing changes. The flip
        // precedes the multiplication because the parent's scale acts on what lies below it.
        if (sy * sz < 0)
            r.x = -r.x;
        if (sx * sz < 0)
            r.y = -r.y;
        if (sx * sy < 0)
            r.z = -r.z;
        r = QuatMul(local.m_X[p].q, r);
    }
    return r;
}

namespace
{
// Each channel is chosen separately, so a transform with only its rotation animated keeps the
// fallback's position and scale.
void XformFromValues(xform& x, const xform& fallback, const ValueArray& values, const TransformBinding& binding)
{
    x.t = binding.m_PositionIndex != -1 ? values.m_PositionValues[binding.m_PositionIndex] : fallback.t;
    x.q = binding.m_RotationIndex != -1 ? values.m_QuaternionValues[binding.m_RotationIndex] : fallback.q;
    x.s = binding.m_ScaleIndex != -1 ? values.m_ScaleValues[binding.m_ScaleIndex] : fallback.s;
}
// Channels bound to -1 are skipped, leaving the value array untouched for them.
void XformToValues(const xform& x, ValueArray& values, const TransformBinding& binding)
{
    if (binding.m_PositionIndex != -1)
        values.m_PositionValues[binding.m_PositionIndex] = x.t;
    if (binding.m_RotationIndex != -1)
        values.m_QuaternionValues[binding.m_RotationIndex] = x.q;
    if (binding.m_ScaleIndex != -1)
        values.m_ScaleValues[binding.m_ScaleIndex] = x.s;
}
} // namespace

void PoseChainFromValues(const Skeleton& rootMotionSkeleton, const SkeletonPose& avatarPose, const ValueArray& values,
                         const TransformBinding* bindings, const int32_t* indexMap, SkeletonPose& pose, int32_t a,
                         int32_t b)
{
    // Unlike in the skeleton chain functions, b itself is excluded: with a equal to b nothing is
    // written, and a b of -1 covers the path up to and including the root.
    if (a == -1 || a == b)
        return;
    PoseChainFromValues(rootMotionSkeleton, avatarPose, values, bindings, indexMap, pose,
                        rootMotionSkeleton.m_Node[a].m_ParentId, b);
    // The pose is indexed by root motion node, but the fallback pose and the bindings by the
    // mapped node. Each node on the path therefore needs a valid entry in indexMap.
    const int32_t c = indexMap[a];
    XformFromValues(pose.m_X[a], avatarPose.m_X[c], values, bindings[c]);
}

// Reverse of PoseChainFromValues, with the same path and the same exclusion of b.
void PoseChainToValues(const Skeleton& rootMotionSkeleton, const SkeletonPose& pose, const TransformBinding* bindings,
                       const int32_t* indexMap, ValueArray& values, int32_t a, int32_t b)
{
    if (a == -1 || a == b)
        return;
    PoseChainToValues(rootMotionSkeleton, pose, bindings, indexMap, values, rootMotionSkeleton.m_Node[a].m_ParentId, b);
    XformToValues(pose.m_X[a], values, bindings[indexMap[a]]);
}

// No index map here: pose and bindings must share one node order and both hold at least count
// entries.
void PoseToValues(uint32_t count, const SkeletonPose& pose, const TransformBinding* bindings, ValueArray& values)
{
    for (uint32_t i = 0; i < count; ++i)
        XformToValues(pose.m_X[i], values, bindings[i]);
}
} // namespace zuzuvoz
