#pragma once

// The human body model (bones, muscles, hands, goals, translation degrees
// of freedom, masses, pose-mask bits) and the Human block with its hands,
// handles and colliders.

#include <cstdint>

#include "Runtime/AnimationData/Blocks.h"
#include "Runtime/AnimationData/Controller.h"
#include "Runtime/AnimationData/Skeleton.h"

namespace zuzuvoz
{
namespace human
{
enum HumanBone
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
    kLastBone
};

enum
{
    kBoneCount = 24,
    kFingerCount = 5,
    kPhalangeCount = 3,
    kFingerDoFCount = 4,
    kHandBoneCount = kFingerCount * kPhalangeCount,
    kHandDoFCount = kFingerCount * kFingerDoFCount,
    kGoalCount = 4,
    kTDoFCount = 7,
};

enum Goal
{
    kLeftFootGoal = 0,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal
};

// Per bone, the muscle of each axis in z, y, x order; -1 for none.
extern const int32_t BoneMuscleTable[kBoneCount][3];
// Per phalange, the finger degree of freedom of each axis in z, y, x order.
extern const int32_t PhalangeDoFTable[kPhalangeCount][3];
// Per goal: end bone, upper bone, middle bone, end bone.
extern const int32_t GoalBoneTable[kGoalCount][4];
// Per translation degree of freedom: its bone and reference bone.
extern const int32_t TDoFBoneTable[kTDoFCount][2];
// Masses before normalisation (sum 82.5).
extern const float DefaultBoneMass[kBoneCount];

// The bone of a translation degree of freedom; -1 for an index out of range.
int32_t TDoFBone(int32_t index);

// A bone's degree-of-freedom vector (x twist, y, z) from the 52 muscle
// values; axes without a muscle are 0 (no muscle is read for them).
float3 BoneDoFVector(int32_t bone, const float* muscles);
// A phalange's vector from one finger's 4 degree-of-freedom values.
float3 PhalangeDoFVector(int32_t phalange, const float* fingerDoFs);

// Pose-mask bits: 0 root, 1-52 muscles, 53-56 goals, 57/58 left/right
// fingers, 59-65 translation degrees of freedom.
enum : uint32_t
{
    kMaskRootBit = 0,
    kMaskFirstMuscleBit = 1,
    kMaskFirstGoalBit = 53,
    kMaskLeftHandBit = 57,
    kMaskRightHandBit = 58,
    kMaskFirstTDoFBit = 59,
    kMaskBitCount = 66,
};
HumanPoseMask FullHumanPoseMask();
uint32_t MaskBit(const HumanPoseMask& mask, uint32_t bit);
void SetMaskBit(HumanPoseMask& mask, uint32_t bit, bool value);
uint32_t MaskHasLeftFootGoal(const HumanPoseMask& mask);
uint32_t MaskHasRightFootGoal(const HumanPoseMask& mask);
} // namespace human

struct Hand
{
    int32_t m_HandBoneIndex[human::kHandBoneCount];
    Hand()
    {
        for (int32_t& i : m_HandBoneIndex)
            i = -1;
    }
    static const char* GetTypeString() { return "Hand"; }
    template <class TF> void Transfer(TF& t) { TransferStaticArray(t, m_HandBoneIndex, "m_HandBoneIndex"); }
};

struct Handle
{
    xform m_X;
    uint32_t m_ParentHumanIndex = 0xFFFFFFFFu;
    uint32_t m_ID = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "Handle"; }
    static constexpr size_t kStreamBytes = 48;
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_X, "m_X");
        TransferBlockField(t, m_ParentHumanIndex, "m_ParentHumanIndex");
        TransferBlockField(t, m_ID, "m_ID");
    }
};

// The human block's collider (not the physics component).
struct Collider
{
    xform m_X;
    uint32_t m_Type = 1;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0;
    float m_MaxLimitX = 0;
    float m_MaxLimitY = 0;
    float m_MaxLimitZ = 0;
    static const char* GetTypeString() { return "Collider"; }
    static constexpr size_t kStreamBytes = 72;
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_X, "m_X");
        TransferBlockField(t, m_Type, "m_Type");
        TransferBlockField(t, m_XMotionType, "m_XMotionType");
        TransferBlockField(t, m_YMotionType, "m_YMotionType");
        TransferBlockField(t, m_ZMotionType, "m_ZMotionType");
        TransferBlockField(t, m_MinLimitX, "m_MinLimitX");
        TransferBlockField(t, m_MaxLimitX, "m_MaxLimitX");
        TransferBlockField(t, m_MaxLimitY, "m_MaxLimitY");
        TransferBlockField(t, m_MaxLimitZ, "m_MaxLimitZ");
    }
};

struct Human
{
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    uint32_t m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    uint32_t m_ColliderCount = 0;
    OffsetPtr<Collider> m_ColliderArray;
    int32_t m_HumanBoneIndex[human::kBoneCount];
    float m_HumanBoneMass[human::kBoneCount];
    int32_t m_ColliderIndex[human::kBoneCount];
    float m_Scale = 1;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;

    Human();
    static const char* GetTypeString() { return "Human"; }
    template <class TF> void Transfer(TF& t);
    template <class W> void BlobLinks(W& w) const
    {
        w.Link(m_Skeleton);
        w.Link(m_SkeletonPose);
        w.Link(m_LeftHand);
        w.Link(m_RightHand);
        w.Link(m_Handles, m_HandlesCount);
        w.Link(m_ColliderArray, m_ColliderCount);
    }
};

Human* CreateHuman(Skeleton* skeleton, SkeletonPose* skeletonPose, uint32_t handlesCount, uint32_t colliderCount,
                   memory::Allocator& allocator);
// Frees the handle and collider arrays, the hands and the block; the
// skeleton and pose belong to whoever made them.
void DestroyHuman(Human* human, memory::Allocator& allocator);
Hand* CreateHand(memory::Allocator& allocator);
void DestroyHand(Hand* hand, memory::Allocator& allocator);

// Whether every bone, finger, collider and handle-parent index lies in range
// (or says none); logs the first fault, naming the block.
bool ValidateHuman(const Human& human);

template <class TF> void Human::Transfer(TF& t)
{
    TransferBlockField(t, m_RootX, "m_RootX");
    TransferOffsetPtr(t, m_Skeleton, "m_Skeleton");
    TransferOffsetPtr(t, m_SkeletonPose, "m_SkeletonPose");
    TransferOffsetPtr(t, m_LeftHand, "m_LeftHand");
    TransferOffsetPtr(t, m_RightHand, "m_RightHand");
    TransferBlockArray(t, m_HandlesCount, m_Handles, "m_Handles");
    TransferBlockArray(t, m_ColliderCount, m_ColliderArray, "m_ColliderArray");
    TransferStaticArray(t, m_HumanBoneIndex, "m_HumanBoneIndex");
    TransferStaticArray(t, m_HumanBoneMass, "m_HumanBoneMass");
    TransferStaticArray(t, m_ColliderIndex, "m_ColliderIndex");
    TransferBlockField(t, m_Scale, "m_Scale");
    TransferBlockField(t, m_ArmTwist, "m_ArmTwist");
    TransferBlockField(t, m_ForeArmTwist, "m_ForeArmTwist");
    TransferBlockField(t, m_UpperLegTwist, "m_UpperLegTwist");
    TransferBlockField(t, m_LegTwist, "m_LegTwist");
    TransferBlockField(t, m_ArmStretch, "m_ArmStretch");
    TransferBlockField(t, m_LegStretch, "m_LegStretch");
    TransferBlockField(t, m_FeetSpacing, "m_FeetSpacing");
    TransferBlockField(t, m_HasLeftHand, "m_HasLeftHand");
    TransferBlockField(t, m_HasRightHand, "m_HasRightHand");
    TransferBlockField(t, m_HasTDoF, "m_HasTDoF");
    t.Align();
    if constexpr (kIsStreamReadTransfer<TF> || kIsConvertingTransfer<TF>)
    {
        if (!StoredDataRefused(t) && !ValidateHuman(*this))
            RefuseStoredData(t);
    }
}
} // namespace zuzuvoz
