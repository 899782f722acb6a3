#include "Runtime/AnimationData/Avatar.h"

#include "Runtime/Logging/LogAssert.h"

namespace zuzuvoz
{
namespace
{
uint32_t NodeCount(const OffsetPtr<Skeleton>& skeleton) { return skeleton ? skeleton->m_Count : 0; }

bool EntriesIn(const int32_t* entries, uint32_t count, uint32_t bound, const char* field)
{
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i] != -1 && (entries[i] < 0 || uint32_t(entries[i]) >= bound))
        {
            LogErrorF("AvatarConstant: \"%s\" entry %u is %d, outside a skeleton of %u nodes", field, i, entries[i],
                      bound);
            return false;
        }
    return true;
}
} // namespace

bool ValidateAvatarIndices(const AvatarConstant& a, bool beforeUpgrade)
{
    const uint32_t model = NodeCount(a.m_AvatarSkeleton);
    const uint32_t human = a.m_Human ? NodeCount(a.m_Human->m_Skeleton) : 0;
    if (a.m_RootMotionBoneIndex != -1 && (a.m_RootMotionBoneIndex < 0 || uint32_t(a.m_RootMotionBoneIndex) >= model))
    {
        LogErrorF("AvatarConstant: \"m_RootMotionBoneIndex\" %d is outside a skeleton of %u nodes",
                  a.m_RootMotionBoneIndex, model);
        return false;
    }
    if (a.m_HumanSkeletonIndexCount != 0 && a.m_HumanSkeletonIndexCount != human)
    {
        LogErrorF("AvatarConstant: \"m_HumanSkeletonIndexArray\" holds %u entries for %u human nodes",
                  a.m_HumanSkeletonIndexCount, human);
        return false;
    }
    if (!EntriesIn(a.m_HumanSkeletonIndexArray.Get(), a.m_HumanSkeletonIndexCount, model, "m_HumanSkeletonIndexArray"))
        return false;
    if (beforeUpgrade)
        return true;
    if (a.m_HumanSkeletonReverseIndexCount != 0 && a.m_HumanSkeletonReverseIndexCount != model)
    {
        LogErrorF("AvatarConstant: \"m_HumanSkeletonReverseIndexArray\" holds %u entries for %u model nodes",
                  a.m_HumanSkeletonReverseIndexCount, model);
        return false;
    }
    if (!EntriesIn(a.m_HumanSkeletonReverseIndexArray.Get(), a.m_HumanSkeletonReverseIndexCount, human,
                   "m_HumanSkeletonReverseIndexArray"))
        return false;
    const uint32_t rootMotion = NodeCount(a.m_RootMotionSkeleton);
    if (a.m_RootMotionSkeletonIndexCount != 0 && a.m_RootMotionSkeletonIndexCount != rootMotion)
    {
        LogErrorF("AvatarConstant: \"m_RootMotionSkeletonIndexArray\" holds %u entries for %u root-motion nodes",
                  a.m_RootMotionSkeletonIndexCount, rootMotion);
        return false;
    }
    return EntriesIn(a.m_RootMotionSkeletonIndexArray.Get(), a.m_RootMotionSkeletonIndexCount, model,
                     "m_RootMotionSkeletonIndexArray");
}

void RegisterAvatarConstantRenames()
{
    FieldRenameTable& table = GetFieldRenameTable();
    if (!table.IsOldName("AvatarConstant", "m_AvatarSkeleton", "m_Skeleton"))
        RegisterFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    if (!table.IsOldName("AvatarConstant", "m_AvatarSkeletonPose", "m_SkeletonPose"))
        RegisterFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

bool UpgradeAvatarConstant(AvatarConstant& a, int atMost1, int atMost2, memory::Allocator* allocator)
{
    // A version-1 avatar without a model skeleton has nothing to copy: its
    // root-motion fields stay as read.
    if (atMost1 && a.m_RootMotionBoneIndex != -1 && a.m_AvatarSkeleton)
    {
        if (allocator == nullptr)
            return false;
        const Skeleton& model = *a.m_AvatarSkeleton;
        Skeleton* copy = CreateSkeleton(model.m_Count, model.m_AxesCount, *allocator);
        SkeletonPose* pose = copy != nullptr ? CreateSkeletonPose(copy, *allocator) : nullptr;
        int32_t* map = NewBlockArray<int32_t>(model.m_Count, *allocator);
        if (copy == nullptr || pose == nullptr || (model.m_Count != 0 && map == nullptr))
            return false;
        CopySkeleton(model, *copy);
        if (a.m_AvatarSkeletonPose)
            CopySkeletonPose(*a.m_AvatarSkeletonPose, *pose);
        for (uint32_t i = 0; i < model.m_Count; ++i)
            map[i] = int32_t(i);
        a.m_RootMotionSkeleton.Set(copy);
        a.m_RootMotionSkeletonPose.Set(pose);
        a.m_RootMotionSkeletonIndexCount = model.m_Count;
        a.m_RootMotionSkeletonIndexArray.Set(map);
    }
    if (atMost2 && a.m_Human && a.m_Human->m_Skeleton && a.m_Human->m_Skeleton->m_Count > 0)
    {
        if (allocator == nullptr)
            return false;
        const uint32_t model = NodeCount(a.m_AvatarSkeleton);
        int32_t* reverse = NewBlockArray<int32_t>(model, *allocator);
        if (model != 0 && reverse == nullptr)
            return false;
        const Skeleton& humanSkeleton = *a.m_Human->m_Skeleton;
        if (a.m_HumanSkeletonIndexArray && a.m_HumanSkeletonIndexCount == humanSkeleton.m_Count && model != 0)
            BuildReverseIndexArray(reverse, a.m_HumanSkeletonIndexArray.Get(), humanSkeleton, *a.m_AvatarSkeleton);
        else
            for (uint32_t j = 0; j < model; ++j)
                reverse[j] = -1;
        a.m_HumanSkeletonReverseIndexCount = model;
        a.m_HumanSkeletonReverseIndexArray.Set(reverse);
    }
    return true;
}
} // namespace zuzuvoz
