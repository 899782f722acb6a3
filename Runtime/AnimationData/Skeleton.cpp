#include "Runtime/AnimationData/Skeleton.h"

namespace zuzuvoz
{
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
} // namespace zuzuvoz
