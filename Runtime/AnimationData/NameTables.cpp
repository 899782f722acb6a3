#include "Runtime/AnimationData/NameTables.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Utilities/Crc32.h"

namespace zuzuvoz
{
namespace human
{
namespace
{
const char* const kMuscleNames[kMuscleCount] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out",
};
const char* const kGoalBones[4] = {"LeftFoot", "RightFoot", "LeftHand", "RightHand"};
const char* const kFingerNames[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kFingerDoFNames[4] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
const char* const kTDoFBones[7] = {"Spine",        "Chest",        "Neck",         "LeftUpperLeg",
                                   "RightUpperLeg", "LeftShoulder", "RightShoulder"};
const char* const kAxes[4] = {".x", ".y", ".z", ".w"};

struct IdPair
{
    uint32_t slot;
    uint32_t id;
};

char gNames[kHumanCurveCount][kHumanCurveNameSize];
IdPair gIds[kHumanCurveCount];
uint32_t gSlotIds[kHumanCurveCount];

// Names are composed in a work buffer, cut at 127 characters.
struct NameBuilder
{
    char text[kHumanCurveNameSize] = {};
    size_t length = 0;
    NameBuilder& operator<<(const char* part)
    {
        size_t n = std::strlen(part);
        size_t room = kHumanCurveNameSize - 1 - length;
        n = n < room ? n : room;
        std::memcpy(text + length, part, n);
        length += n;
        text[length] = 0;
        return *this;
    }
};

void Store(int& slot, const NameBuilder& name)
{
    std::memcpy(gNames[slot], name.text, kHumanCurveNameSize);
    ++slot;
}

void StoreTransform(int& slot, const char* prefix)
{
    for (int i = 0; i < 3; ++i)
        Store(slot, NameBuilder() << prefix << "T" << kAxes[i]);
    for (int i = 0; i < 4; ++i)
        Store(slot, NameBuilder() << prefix << "Q" << kAxes[i]);
}
} // namespace

void BuildHumanCurveNames()
{
    int slot = 0;
    StoreTransform(slot, "Motion");
    StoreTransform(slot, "Root");
    for (const char* bone : kGoalBones)
        StoreTransform(slot, bone);
    for (const char* muscle : kMuscleNames)
        Store(slot, NameBuilder() << muscle);
    for (const char* hand : {"LeftHand.", "RightHand."})
        for (const char* finger : kFingerNames)
            for (const char* dof : kFingerDoFNames)
                Store(slot, NameBuilder() << hand << finger << "." << dof);
    for (const char* bone : kTDoFBones)
        for (int i = 0; i < 3; ++i)
            Store(slot, NameBuilder() << bone << "TDOF" << kAxes[i]);

    for (uint32_t i = 0; i < kHumanCurveCount; ++i)
    {
        uint32_t id = ComputeCRC32(gNames[i], std::strlen(gNames[i]));
        gSlotIds[i] = id;
        gIds[i] = {i, id};
    }
    std::stable_sort(gIds, gIds + kHumanCurveCount, [](const IdPair& a, const IdPair& b) { return a.id < b.id; });
}

int32_t FindHumanCurveSlot(uint32_t id)
{
    for (const IdPair& pair : gIds)
        if (pair.id == id && gNames[pair.slot][0] != 0)
            return int32_t(pair.slot);
    return -1;
}

const char* GetHumanCurveName(int32_t slot)
{
    return slot >= 0 && slot < kHumanCurveCount ? gNames[slot] : "";
}

uint32_t GetHumanCurveId(int32_t slot)
{
    return slot >= 0 && slot < kHumanCurveCount ? gSlotIds[slot] : 0;
}

const char* GetMuscleName(int32_t muscle)
{
    return muscle >= 0 && muscle < kMuscleCount ? kMuscleNames[muscle] : "";
}
} // namespace human
} // namespace zuzuvoz
