#pragma once

// The avatar constant (the model's skeleton and poses, the optional human,
// the index maps between them, the root-motion bone and skeleton) with the
// upgrade of older stored versions, and the per-Animator avatar memory.

#include <cstdint>

#include "Runtime/AnimationData/Blocks.h"
#include "Runtime/AnimationData/Human.h"
#include "Runtime/AnimationData/Skeleton.h"

namespace zuzuvoz
{
struct alignas(16) AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    static const char* GetTypeString() { return "AvatarConstant"; }
    template <class TF> void Transfer(TF& t);
    template <class W> void BlobLinks(W& w) const
    {
        w.Link(m_AvatarSkeleton);
        w.Link(m_AvatarSkeletonPose);
        w.Link(m_DefaultPose);
        w.Link(m_SkeletonNameIDArray, m_SkeletonNameIDCount);
        w.Link(m_Human);
        w.Link(m_HumanSkeletonIndexArray, m_HumanSkeletonIndexCount);
        w.Link(m_HumanSkeletonReverseIndexArray, m_HumanSkeletonReverseIndexCount);
        w.Link(m_RootMotionSkeleton);
        w.Link(m_RootMotionSkeletonPose);
        w.Link(m_RootMotionSkeletonIndexArray, m_RootMotionSkeletonIndexCount);
    }
};

struct alignas(16) AvatarMemory
{
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot{0, 0, 0, 0};
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
    template <class W> void BlobLinks(W&) const {}
};

// Whether the index arrays name nodes of their skeletons; logs the first
// fault. `beforeUpgrade` checks only what the upgrade itself relies on.
bool ValidateAvatarIndices(const AvatarConstant& avatar, bool beforeUpgrade);
// The older stored names "m_Skeleton" and "m_SkeletonPose" (start-up).
void RegisterAvatarConstantRenames();
// Brings a block read from stored version `version` to the current form;
// false when the reader's allocator cannot hold what it adds.
bool UpgradeAvatarConstant(AvatarConstant& avatar, int storedVersionAtMost1, int storedVersionAtMost2,
                           memory::Allocator* allocator);

template <class TF> void AvatarConstant::Transfer(TF& t)
{
    t.SetVersion(3);
    TransferOffsetPtr(t, m_AvatarSkeleton, "m_AvatarSkeleton");
    TransferOffsetPtr(t, m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
    TransferOffsetPtr(t, m_DefaultPose, "m_DefaultPose");
    TransferBlockArray(t, m_SkeletonNameIDCount, m_SkeletonNameIDArray, "m_SkeletonNameIDArray");
    TransferOffsetPtr(t, m_Human, "m_Human");
    TransferBlockArray(t, m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
    TransferBlockArray(t, m_HumanSkeletonReverseIndexCount, m_HumanSkeletonReverseIndexArray,
                       "m_HumanSkeletonReverseIndexArray");
    TransferBlockField(t, m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    TransferBlockField(t, m_RootMotionBoneX, "m_RootMotionBoneX");
    TransferOffsetPtr(t, m_RootMotionSkeleton, "m_RootMotionSkeleton");
    TransferOffsetPtr(t, m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
    TransferBlockArray(t, m_RootMotionSkeletonIndexCount, m_RootMotionSkeletonIndexArray,
                       "m_RootMotionSkeletonIndexArray");
    t.Align();
    if constexpr (kIsStreamReadTransfer<TF> || kIsConvertingTransfer<TF>)
    {
        if (StoredDataRefused(t))
            return;
        if (!ValidateAvatarIndices(*this, true))
        {
            RefuseStoredData(t);
            return;
        }
        if constexpr (kIsConvertingTransfer<TF>)
        {
            if (!UpgradeAvatarConstant(*this, t.IsVersionSmallerOrEqual(1), t.IsVersionSmallerOrEqual(2),
                                       GetTransferAllocator(t)))
            {
                RefuseStoredData(t);
                return;
            }
        }
        if (!ValidateAvatarIndices(*this, false))
            RefuseStoredData(t);
    }
}
} // namespace zuzuvoz
