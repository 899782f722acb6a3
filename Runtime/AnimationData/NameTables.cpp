/*
 * Composes the names of the humanoid curve slots from a table of body-part words, hashes each name
 * with CRC-32, and answers lookups between slot, name and id. BuildHumanCurveNames fills three
 * static arrays that the slot queries only read, so it has to run before them; until then the
 * arrays hold zeros. Slot numbers come purely from the order in which the builder stores names, so
 * reordering its loops renumbers the slots. The trait accessors read constant data and work
 * without the build.
 */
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
// One table: a null entry, then fingers, phalanges, finger degrees of
// freedom, bones and muscles, and a null entry; each accessor adds its
// sub-table's start.
const char* const kTraitNames[] = {
    nullptr,
    "Thumb",
    "Index",
    "Middle",
    "Ring",
    "Little",
    "Proximal",
    "Intermediate",
    "Distal",
    "1 Stretched",
    "Spread",
    "2 Stretched",
    "3 Stretched",
    "Hips",
    "LeftUpperLeg",
    "RightUpperLeg",
    "LeftLowerLeg",
    "RightLowerLeg",
    "LeftFoot",
    "RightFoot",
    "Spine",
    "Chest",
    "Neck",
    "Head",
    "LeftShoulder",
    "RightShoulder",
    "LeftUpperArm",
    "RightUpperArm",
    "LeftLowerArm",
    "RightLowerArm",
    "LeftHand",
    "RightHand",
    "LeftToes",
    "RightToes",
    "LeftEye",
    "RightEye",
    "Jaw",
    "Spine Front-Back",
    "Spine Left-Right",
    "Spine Twist Left-Right",
    "Chest Front-Back",
    "Chest Left-Right",
    "Chest Twist Left-Right",
    "Neck Nod Down-Up",
    "Neck Tilt Left-Right",
    "Neck Turn Left-Right",
    "Head Nod Down-Up",
    "Head Tilt Left-Right",
    "Head Turn Left-Right",
    "Left Eye Down-Up",
    "Left Eye In-Out",
    "Right Eye Down-Up",
    "Right Eye In-Out",
    "Jaw Close",
    "Jaw Left-Right",
    "Left Upper Leg Front-Back",
    "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out",
    "Left Lower Leg Stretch",
    "Left Lower Leg Twist In-Out",
    "Left Foot Up-Down",
    "Left Foot Twist In-Out",
    "Left Toes Up-Down",
    "Right Upper Leg Front-Back",
    "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out",
    "Right Lower Leg Stretch",
    "Right Lower Leg Twist In-Out",
    "Right Foot Up-Down",
    "Right Foot Twist In-Out",
    "Right Toes Up-Down",
    "Left Shoulder Down-Up",
    "Left Shoulder Front-Back",
    "Left Arm Down-Up",
    "Left Arm Front-Back",
    "Left Arm Twist In-Out",
    "Left Forearm Stretch",
    "Left Forearm Twist In-Out",
    "Left Hand Down-Up",
    "Left Hand In-Out",
    "Right Shoulder Down-Up",
    "Right Shoulder Front-Back",
    "Right Arm Down-Up",
    "Right Arm Front-Back",
    "Right Arm Twist In-Out",
    "Right Forearm Stretch",
    "Right Forearm Twist In-Out",
    "Right Hand Down-Up",
    "Right Hand In-Out",
    nullptr,
};
// Ties the length, 90 entries, to the sub-table sizes, so adding or dropping a name alone fails to
// compile. The order of entries and the start offsets below are not covered by this check.
static_assert(sizeof(kTraitNames) / sizeof(kTraitNames[0]) == 1 + 5 + 3 + 4 + 24 + 52 + 1, "trait table");
enum
{
    // Each start is the previous one plus the previous sub-table's size: 1 + 5 = 6, 6 + 3 = 9, 9 +
    // 4 = 13, 13 + 24 = 37.
    kFingerStart = 1,
    kPhalangeStart = 6,
    kFingerDoFStart = 9,
    kBoneStart = 13,
    kMuscleStart = 37,
};
// Goal end bones, then the bones of the translation degrees of freedom.
const int kGoalBones[4] = {5, 6, 17, 18};
// Indices into the bone sub-table: Spine, Chest, Neck, both upper legs, both shoulders. Their
// order here decides their slots.
const int kTDoFBones[7] = {7, 8, 9, 1, 2, 11, 12};
const char* const kAxes[4] = {".x", ".y", ".z", ".w"};

// The slot travels with its id because sorting by id loses the original position.
struct IdPair
{
    uint32_t slot;
    uint32_t id;
};

char gNames[kHumanCurveCount][kHumanCurveNameSize];
IdPair gIds[kHumanCurveCount];
// Ids in slot order, kept apart from gIds, which the build reorders.
uint32_t gSlotIds[kHumanCurveCount];

// Names are composed in a work buffer, cut at 127 characters.
struct NameBuilder
{
    char text[kHumanCurveNameSize] = {};
    size_t length = 0;
    NameBuilder& operator<<(const char* part)
    {
        size_t n = std::strlen(part);
        // One byte is held back for the terminator, and length stays at or below 127, so the
        // subtraction cannot wrap. With 120 characters present the room is 7, and a 10-character
        // part loses its last 3.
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
    // Copies the whole buffer, including its zero tail, so a rebuild leaves nothing of an older
    // name behind.
    std::memcpy(gNames[slot], name.text, kHumanCurveNameSize);
    ++slot;
}

// Takes seven consecutive slots: for "Motion", MotionT.x to MotionT.z and then MotionQ.x to
// MotionQ.w.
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
    // The groups fill slots 0-13 (Motion, Root), 14-41 (goals), 42-93 (muscles), 94-133 (fingers)
    // and 134-154 (translation degrees of freedom). Store does not check bounds, so a change to
    // any group must keep the total at kHumanCurveCount.
    int slot = 0;
    StoreTransform(slot, "Motion");
    StoreTransform(slot, "Root");
    for (int bone : kGoalBones)
        StoreTransform(slot, HumanBoneName(bone));
    for (int muscle = 0; muscle < kMuscleCount; ++muscle)
        Store(slot, NameBuilder() << MuscleName(muscle));
    for (const char* hand : {"LeftHand.", "RightHand."})
        for (int finger = 0; finger < 5; ++finger)
            for (int dof = 0; dof < 4; ++dof)
                Store(slot, NameBuilder() << hand << FingerName(finger) << "." << FingerDoFName(dof));
    for (int bone : kTDoFBones)
        for (int i = 0; i < 3; ++i)
            Store(slot, NameBuilder() << HumanBoneName(bone) << "TDOF" << kAxes[i]);

    for (uint32_t i = 0; i < kHumanCurveCount; ++i)
    {
        uint32_t id = ComputeCRC32(gNames[i], std::strlen(gNames[i]));
        gSlotIds[i] = id;
        gIds[i] = {i, id};
    }
    // Equal ids are ordered by slot, so a lookup that takes the first match gets the lowest slot.
    std::sort(gIds, gIds + kHumanCurveCount,
              [](const IdPair& a, const IdPair& b) { return a.id != b.id ? a.id < b.id : a.slot < b.slot; });
}

int32_t FindHumanCurveSlot(uint32_t id)
{
    // The name check matters before the build, when the pairs are all zero: id 0 would otherwise
    // match slot 0 instead of giving -1.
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
    // An out-of-range slot gives 0, as does any slot before the build.
    return slot >= 0 && slot < kHumanCurveCount ? gSlotIds[slot] : 0;
}

const char* FingerName(int32_t index)
{
    return kTraitNames[kFingerStart + index];
}
const char* PhalangeName(int32_t index)
{
    return kTraitNames[kPhalangeStart + index];
}
const char* FingerDoFName(int32_t index)
{
    return kTraitNames[kFingerDoFStart + index];
}
const char* HumanBoneName(int32_t index)
{
    return kTraitNames[kBoneStart + index];
}
const char* MuscleName(int32_t index)
{
    return kTraitNames[kMuscleStart + index];
}
} // namespace human
} // namespace zuzuvoz
