/*
 * Holds the fixed tables of the humanoid rig, the lookups that read them, the bit operations on a
 * pose mask, and the creation, release and checking of a Human. The tables are indexed by bone,
 * phalange, goal or translation index, so their row order has to follow the matching enums. In the
 * tables and in a Human's index arrays, -1 means that nothing is assigned. A new Human starts with
 * every bone unmapped, and ValidateHuman checks the mapping against the skeleton once it has been
 * filled in.
 */
#include "Runtime/AnimationData/Human.h"

#include "Runtime/AnimationData/HumanBody.h"
#include "Runtime/AnimationData/NameTables.h"
#include "Runtime/Logging/LogAssert.h"

namespace zuzuvoz
{
namespace human
{
// Each row gives the muscle indices for z, y and x in that order. Muscles 0 to 51 appear exactly
// once, so a muscle array needs at least 52 values. The right leg's indices are the left leg's
// plus 8, the right arm's the left arm's plus 9.
const int32_t BoneMuscleTable[kBoneCount][3] = {
    {-1, -1, -1}, // Hips
    {18, 19, 20}, // LeftUpperLeg
    {26, 27, 28}, // RightUpperLeg
    {21, -1, 22}, // LeftLowerLeg
    {29, -1, 30}, // RightLowerLeg
    {23, 24, -1}, // LeftFoot
    {31, 32, -1}, // RightFoot
    {0, 1, 2},    // Spine
    {3, 4, 5},    // Chest
    {6, 7, 8},    // Neck
    {9, 10, 11},  // Head
    {34, 35, -1}, // LeftShoulder
    {43, 44, -1}, // RightShoulder
    {36, 37, 38}, // LeftUpperArm
    {45, 46, 47}, // RightUpperArm
    {39, -1, 40}, // LeftLowerArm
    {48, -1, 49}, // RightLowerArm
    {41, 42, -1}, // LeftHand
    {50, 51, -1}, // RightHand
    {25, -1, -1}, // LeftToes
    {33, -1, -1}, // RightToes
    {12, 13, -1}, // LeftEye
    {14, 15, -1}, // RightEye
    {16, 17, -1}, // Jaw
};

// Indices into the four values of a single finger, in the same z, y, x order as the muscle table.
const int32_t PhalangeDoFTable[kPhalangeCount][3] = {
    {0, 1, -1},  // Proximal
    {2, -1, -1}, // Intermediate
    {3, -1, -1}, // Distal
};

// The first column is the bone the goal applies to; the other three are the limb chain from upper
// bone to end, so the first and last columns agree.
const int32_t GoalBoneTable[kGoalCount][4] = {
    {kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
    {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
    {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
    {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand},
};

// The first column is the bone that can be translated, the second the bone it is paired with
// nearer the hips. TDoFBone returns only the first.
const int32_t TDoFBoneTable[kTDoFCount][2] = {
    {kSpine, kHips},         {kChest, kSpine},        {kNeck, kChest},          {kLeftUpperLeg, kHips},
    {kRightUpperLeg, kHips}, {kLeftShoulder, kChest}, {kRightShoulder, kChest},
};

// Relative masses that add up to 82.5; the Human constructor divides by the sum. Eyes and jaw
// weigh nothing.
const float DefaultBoneMass[kBoneCount] = {12,   10, 10, 4,    4,    0.8f, 0.8f, 2.5f, 24,   1, 4, 0.5f,
                                           0.5f, 2,  2,  1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0, 0, 0};

int32_t TDoFBone(int32_t index)
{
    return index >= 0 && index < kTDoFCount ? TDoFBoneTable[index][0] : -1;
}

namespace
{
// The sign tests keep a -1 entry from reading before the start of values. For LeftLowerLeg, {21,
// -1, 22}, the result is x = values[22], y = 0, z = values[21].
float3 DoFVector(const int32_t (&axes)[3], const float* values)
{
    // Stored z, y, x; a missing axis stays 0.
    float3 v(0, 0, 0, 0);
    if (axes[2] >= 0)
        v.x = values[axes[2]];
    if (axes[1] >= 0)
        v.y = values[axes[1]];
    if (axes[0] >= 0)
        v.z = values[axes[0]];
    return v;
}
} // namespace

// A bone out of range gives a zero vector, the same result as a bone without muscles such as the
// hips.
float3 BoneDoFVector(int32_t bone, const float* muscles)
{
    if (bone < 0 || bone >= kBoneCount)
        return float3(0, 0, 0, 0);
    return DoFVector(BoneMuscleTable[bone], muscles);
}

// Expects a pointer to the first value of one finger. With values 5, 7, 2, 1 the proximal phalange
// gives z = 5 and y = 7, the intermediate z = 2.
float3 PhalangeDoFVector(int32_t phalange, const float* fingerDoFs)
{
    if (phalange < 0 || phalange >= kPhalangeCount)
        return float3(0, 0, 0, 0);
    return DoFVector(PhalangeDoFTable[phalange], fingerDoFs);
}

// Sets 32 + 32 + 2 = 66 bits. Bits 66 to 95 can be addressed by MaskBit but stay 0 even in the
// full mask.
HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask mask;
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0xFFFFFFFFu;
    mask.word2 = 0x00000003u;
    return mask;
}

// Returns 0 or 1. Bit 65 is bit 1 of word2, and a bit past the three words reads as 0.
uint32_t MaskBit(const HumanPoseMask& mask, uint32_t bit)
{
    const uint32_t words[3] = {mask.word0, mask.word1, mask.word2};
    return bit < 96 ? (words[bit / 32] >> (bit % 32)) & 1u : 0u;
}

void SetMaskBit(HumanPoseMask& mask, uint32_t bit, bool value)
{
    // Without this test, bit 96 would index a fourth word that does not exist.
    if (bit >= 96)
        return;
    uint32_t* words[3] = {&mask.word0, &mask.word1, &mask.word2};
    // For bit 37 this is 1 << 5 = 0x20, applied to word1. The constant is unsigned so that the
    // shift by 31 is well defined.
    uint32_t m = 1u << (bit % 32);
    *words[bit / 32] = value ? (*words[bit / 32] | m) : (*words[bit / 32] & ~m);
}

// Goal bits lie in goal enum order from kMaskFirstGoalBit, so the enum value serves as the offset.
uint32_t MaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    return MaskBit(mask, uint32_t(kMaskFirstGoalBit) + uint32_t(kLeftFootGoal));
}

uint32_t MaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return MaskBit(mask, uint32_t(kMaskFirstGoalBit) + uint32_t(kRightFootGoal));
}
} // namespace human

Human::Human()
{
    // The total is needed before the first division, hence two passes. The stored masses add up to
    // 1, apart from rounding; the hips get 12 / 82.5, about 0.145.
    float sum = 0;
    for (float mass : human::DefaultBoneMass)
        sum += mass;
    for (int i = 0; i < human::kBoneCount; ++i)
    {
        m_HumanBoneIndex[i] = -1;
        m_HumanBoneMass[i] = human::DefaultBoneMass[i] / sum;
        m_ColliderIndex[i] = -1;
    }
}

// Skeleton and pose are only pointed to, and the hands are not created here.
Human* CreateHuman(Skeleton* skeleton, SkeletonPose* skeletonPose, uint32_t handlesCount, uint32_t colliderCount,
                   memory::Allocator& allocator)
{
    Human* human = NewBlock<Human>(allocator);
    if (human == nullptr)
        return nullptr;
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(skeletonPose);
    human->m_HandlesCount = handlesCount;
    human->m_Handles.Set(NewBlockArray<Handle>(handlesCount, allocator));
    human->m_ColliderCount = colliderCount;
    human->m_ColliderArray.Set(NewBlockArray<Collider>(colliderCount, allocator));
    return human;
}

// Frees the hands along with the arrays, so a hand attached to a Human must not also go to
// DestroyHand. The skeleton and its pose are left to their owner.
void DestroyHuman(Human* human, memory::Allocator& allocator)
{
    if (human == nullptr)
        return;
    allocator.Deallocate(human->m_ColliderArray.Get());
    allocator.Deallocate(human->m_Handles.Get());
    allocator.Deallocate(human->m_RightHand.Get());
    allocator.Deallocate(human->m_LeftHand.Get());
    allocator.Deallocate(human);
}

Hand* CreateHand(memory::Allocator& allocator)
{
    return NewBlock<Hand>(allocator);
}

void DestroyHand(Hand* hand, memory::Allocator& allocator)
{
    allocator.Deallocate(hand);
}

namespace
{
// A missing hand is valid. With 50 nodes, bone indices -1 and 0 to 49 pass, while -2 and 50 fail.
bool ValidateHand(const Hand* hand, const char* side, uint32_t nodeCount)
{
    if (hand == nullptr)
        return true;
    for (int i = 0; i < human::kHandBoneCount; ++i)
    {
        int32_t node = hand->m_HandBoneIndex[i];
        if (node != -1 && (node < 0 || uint32_t(node) >= nodeCount))
        {
            LogErrorF("Human: %s hand bone %d maps to node %d of %u", side, i, node, nodeCount);
            return false;
        }
    }
    return true;
}
} // namespace

// Stops at the first problem, logs it and returns false; the Human itself is not changed.
bool ValidateHuman(const Human& human)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    // Without a skeleton the count is 0, so a single mapped bone is enough to fail.
    const uint32_t nodeCount = skeleton != nullptr ? skeleton->m_Count : 0;
    for (int i = 0; i < human::kBoneCount; ++i)
    {
        int32_t node = human.m_HumanBoneIndex[i];
        if (node != -1 && (node < 0 || uint32_t(node) >= nodeCount))
        {
            LogErrorF("Human: bone %d (%s) maps to node %d of %u", i, human::HumanBoneName(i), node, nodeCount);
            return false;
        }
        int32_t collider = human.m_ColliderIndex[i];
        if (collider != -1 && (collider < 0 || uint32_t(collider) >= human.m_ColliderCount))
        {
            LogErrorF("Human: bone %d (%s) has collider %d of %u", i, human::HumanBoneName(i), collider,
                      human.m_ColliderCount);
            return false;
        }
    }
    // A humanoid's limb twist works on both bones of every limb pair.
    bool anyBone = false;
    // The limb check applies only once some bone is mapped, which lets a freshly created Human
    // pass.
    for (int i = 0; i < human::kBoneCount; ++i)
        anyBone = anyBone || human.m_HumanBoneIndex[i] != -1;
    const int32_t missing = anyBone ? FirstMissingTwistBone(human) : -1;
    if (missing != -1)
    {
        LogErrorF("Human: the limb bone %s is not mapped", human::HumanBoneName(missing));
        return false;
    }
    const SkeletonPose* pose = human.m_SkeletonPose.Get();
    // A missing or empty pose is accepted, and so is one with more nodes than the skeleton. For 60
    // nodes, a pose of 40 fails.
    if (pose != nullptr && pose->m_Count != 0 && pose->m_Count < nodeCount)
    {
        LogErrorF("Human: the skeleton pose holds %u of %u nodes", pose->m_Count, nodeCount);
        return false;
    }
    if (!ValidateHand(human.m_LeftHand.Get(), "left", nodeCount) ||
        !ValidateHand(human.m_RightHand.Get(), "right", nodeCount))
        return false;
    const Handle* handles = human.m_Handles.Get();
    for (uint32_t i = 0; handles != nullptr && i < human.m_HandlesCount; ++i)
    {
        uint32_t parent = handles[i].m_ParentHumanIndex;
        // The parent is a human bone number, not a skeleton node, so it is compared with
        // kBoneCount. The value 0xFFFFFFFF is let through.
        if (parent != 0xFFFFFFFFu && parent >= uint32_t(human::kBoneCount))
        {
            LogErrorF("Human: handle %u has parent bone %u", i, parent);
            return false;
        }
    }
    return true;
}
} // namespace zuzuvoz
