/*
 * Serves human bone and muscle names by index, and manages an avatar's runtime block from loading
 * to destruction. During a transfer EnsureConstant places the block in the avatar's arena, and
 * DropConstant discards it when the stored data is refused. RepairHumanSkeletonIndices, run as the
 * consistency check, rebuilds the human-to-avatar index array from node ids. Users are told of a
 * change after loading and again at destruction. The two name lists are shared globals, built on
 * first use and freed explicitly.
 */
#include "Runtime/Animation/AvatarAsset.h"

#include <string>
#include <vector>

#include "Runtime/Animation/Motion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// Both lists are made and freed together, so a null g_BoneNames stands for neither being built.
std::vector<std::string>* g_BoneNames = nullptr;
std::vector<std::string>* g_MuscleNames = nullptr;

// A position here is the bone's index, so reordering renumbers bones. The 30 finger bones (2
// sides, 5 fingers, 3 phalanges) are appended after these 24, giving 54.
const char* const kBodyBones[24] = {"Hips",         "LeftUpperLeg",  "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg",
                                    "LeftFoot",     "RightFoot",     "Spine",         "Chest",        "Neck",
                                    "Head",         "LeftShoulder",  "RightShoulder", "LeftUpperArm", "RightUpperArm",
                                    "LeftLowerArm", "RightLowerArm", "LeftHand",      "RightHand",    "LeftToes",
                                    "RightToes",    "LeftEye",       "RightEye",      "Jaw"};
// Indices 0 to 51; 2 sides times 5 fingers times 4 muscles add 40 more, for 92 in all.
const char* const kBodyMuscles[52] = {
    "Spine Front-Back",          "Spine Left-Right",          "Spine Twist Left-Right",    "Chest Front-Back",
    "Chest Left-Right",          "Chest Twist Left-Right",    "Neck Nod Down-Up",          "Neck Tilt Left-Right",
    "Neck Turn Left-Right",      "Head Nod Down-Up",          "Head Tilt Left-Right",      "Head Turn Left-Right",
    "Left Eye Down-Up",          "Left Eye In-Out",           "Right Eye Down-Up",         "Right Eye In-Out",
    "Jaw Close",                 "Jaw Left-Right",            "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch",  "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out",    "Left Toes Up-Down",         "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out",   "Right Toes Up-Down",        "Left Shoulder Down-Up",     "Left Shoulder Front-Back",
    "Left Arm Down-Up",          "Left Arm Front-Back",       "Left Arm Twist In-Out",     "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up",         "Left Hand In-Out",          "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up",         "Right Arm Front-Back",      "Right Arm Twist In-Out",
    "Right Forearm Stretch",     "Right Forearm Twist In-Out", "Right Hand Down-Up",       "Right Hand In-Out"};
const char* const kSides[2] = {"Left", "Right"};
const char* const kFingers[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalanges[3] = {"Proximal", "Intermediate", "Distal"};
const char* const kFingerMuscles[4] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

const MessageRecord& ModifiedMessage()
{
    return kOnDidModifyAvatar;
}
} // namespace

void BuildHumanNameLists()
{
    if (g_BoneNames != nullptr)
        return;
    g_BoneNames = new std::vector<std::string>(kBodyBones, kBodyBones + 24);
    g_MuscleNames = new std::vector<std::string>(kBodyMuscles, kBodyMuscles + 52);
    // The nesting fixes the finger numbering: a bone is 24 + 15 * side + 3 * finger + phalanx, so
    // "Right Index Distal" is 24 + 15 + 3 + 2 = 44; a muscle is 52 + 20 * side + 4 * finger +
    // muscle, so "Right Index Spread" is 77.
    for (const char* side : kSides)
        for (const char* finger : kFingers)
        {
            for (const char* phalanx : kPhalanges)
                g_BoneNames->push_back(std::string(side) + " " + finger + " " + phalanx);
            for (const char* muscle : kFingerMuscles)
                g_MuscleNames->push_back(std::string(side) + " " + finger + " " + muscle);
        }
}

// Pointers handed out by the two getters die here. Nulling the globals lets a later call build the
// lists afresh.
void ReleaseHumanNameLists()
{
    delete g_BoneNames;
    delete g_MuscleNames;
    g_BoneNames = nullptr;
    g_MuscleNames = nullptr;
}

const char* GetHumanBoneName(int index)
{
    BuildHumanNameLists();
    return index >= 0 && size_t(index) < g_BoneNames->size() ? (*g_BoneNames)[size_t(index)].c_str() : nullptr;
}

const char* GetHumanMuscleName(int index)
{
    BuildHumanNameLists();
    return index >= 0 && size_t(index) < g_MuscleNames->size() ? (*g_MuscleNames)[size_t(index)].c_str() : nullptr;
}

IMPLEMENT_OBJECT_SERIALIZE(Avatar)

Avatar::Avatar(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this)
{
}

// The constant lives in the arena's blocks and goes with them.
Avatar::~Avatar() = default;

void Avatar::RegisterClass()
{
    RegisterObjectClass<Avatar, NamedObject>("Avatar", "", 90, false);
}

void Avatar::CleanupOnDestroy()
{
    // Users must be told before the list is cleared, or the message would reach nobody.
    SendMessageToUsers(m_Users, ModifiedMessage());
    m_Users.Clear();
    NamedObject::CleanupOnDestroy();
}

void Avatar::AfterLoad(int mode)
{
    NamedObject::AfterLoad(mode);
    SendMessageToUsers(m_Users, ModifiedMessage());
}

zuzuvoz::AvatarConstant* Avatar::EnsureConstant(uint64_t remainingBytes)
{
    // A block from an earlier transfer or from SetAsset is reused, so the transfer works on it in
    // place.
    if (m_Avatar != nullptr)
        return m_Avatar;
    // The stored size only sizes the arena; one the data left could never
    // fill is not reserved.
    const uint64_t bound = remainingBytes * 4 + sizeof(zuzuvoz::AvatarConstant) + 4096;
    // With 1000 bytes left the bound is 4000 plus the constant's size plus 4096; a larger
    // m_AvatarSize skips only the reservation, not the allocation below. Accepted sizes are
    // rounded up to a multiple of 16, so 100 reserves 112.
    if (m_AvatarSize != 0 && uint64_t(m_AvatarSize) <= bound)
        m_Allocator.Reserve((size_t(m_AvatarSize) + 15) & ~size_t(15));
    void* memory = m_Allocator.Allocate(sizeof(zuzuvoz::AvatarConstant), 16);
    // Placement new runs the constructor in arena memory, so the block must never be passed to
    // delete.
    if (memory != nullptr)
        m_Avatar = new (memory) zuzuvoz::AvatarConstant();
    return m_Avatar;
}

void Avatar::DropConstant()
{
    m_Avatar = nullptr;
    m_Allocator.Release();
}

bool Avatar::IsHuman() const
{
    if (m_Avatar == nullptr)
        return false;
    const zuzuvoz::Human* human = m_Avatar->m_Human.Get();
    if (human == nullptr)
        return false;
    const zuzuvoz::Skeleton* skeleton = human->m_Skeleton.Get();
    return skeleton != nullptr && skeleton->m_Count > 0;
}

void Avatar::RepairHumanSkeletonIndices()
{
    if (m_Avatar == nullptr)
        return;
    const zuzuvoz::Human* human = m_Avatar->m_Human.Get();
    if (human == nullptr)
        return;
    const zuzuvoz::Skeleton* humanSkeleton = human->m_Skeleton.Get();
    // Equal lengths count as valid and the contents are not compared, so an array that already
    // fits is left alone.
    if (humanSkeleton == nullptr || humanSkeleton->m_Count == 0 ||
        humanSkeleton->m_Count == m_Avatar->m_HumanSkeletonIndexCount)
        return;
    const uint32_t count = humanSkeleton->m_Count;
    int32_t* indices = static_cast<int32_t*>(m_Allocator.Allocate(sizeof(int32_t) * count, 4));
    if (indices == nullptr)
        return;
    const zuzuvoz::Skeleton* avatarSkeleton = m_Avatar->m_AvatarSkeleton.Get();
    const uint32_t* humanIds = humanSkeleton->m_ID.Get();
    const uint32_t* avatarIds = avatarSkeleton != nullptr ? avatarSkeleton->m_ID.Get() : nullptr;
    // The first avatar node with the same id wins: human ids {7, 9} against avatar ids {5, 9, 7}
    // give {2, 1}.
    for (uint32_t i = 0; i < count; ++i)
    {
        // Zero-filled, then the avatar node of the same id (-1 for none).
        indices[i] = 0;
        int32_t found = -1;
        // If either id table is absent, every entry ends as -1.
        if (humanIds != nullptr && avatarIds != nullptr)
            for (uint32_t j = 0; j < avatarSkeleton->m_Count; ++j)
                if (avatarIds[j] == humanIds[i])
                {
                    found = int32_t(j);
                    break;
                }
        indices[i] = found;
    }
    // The array is attached only once it is filled, and together with its count, so the two agree.
    m_Avatar->m_HumanSkeletonIndexArray = indices;
    m_Avatar->m_HumanSkeletonIndexCount = count;
}
