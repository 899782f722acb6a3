#pragma once
// The window test kind of the action scripts and the small keyed records
// beside it: the mode-text parser and the slot-name table the window reads,
// and IntValueObject, a data object holding one number.
//
// A window's three frames count in ticks. Data written before ticks were
// final counted at half the rate: it carries no tick-unit marker, and its
// frames are doubled on read (-1, "not set", stays). Saved data is always
// marked.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/data/actions/AbilityTests.h"
#include "game/data/actions/DataObjects.h"

namespace zz::game
{

// The four mode texts give 0..3; any other text 0.
struct ModeNameParser
{
    static constexpr const char16_t* kNames[4] = {u"Always", u"Grounded", u"Airborne", u"Hit"};
    static int32_t Parse(TextView text);
};

// Slot names and their numbers; an absent name has number 4.
struct SlotNameTable
{
    static constexpr int32_t kAbsent = 4;
    static bool Contains(TextView name);
    static int32_t Get(TextView name);
};

enum class WindowMode : int32_t
{
    Always = 0,
    Grounded = 1,
    Airborne = 2,
    Hit = 3,
};

template <> struct ArchiveEnumNames<WindowMode>
{
    static constexpr bool kHasNames = true;
    static Text Name(WindowMode mode);
};

class WindowTest : public AbilityBranchingTest
{
public:
    static constexpr char16_t kTypeName[] = u"WindowTest";
    static constexpr char16_t kDefaultSlotName[] = u"Body";
    static constexpr char16_t kSlotKey[] = u"Slot";
    static constexpr char16_t kModeKey[] = u"Mode";
    static constexpr char16_t kFrameAKey[] = u"FrameA";
    static constexpr char16_t kFrameBKey[] = u"FrameB";
    static constexpr char16_t kFrameCKey[] = u"FrameC";
    static constexpr char16_t kDescribeFormat[] = u" slot ";
    // What GetSlot answers while the slot name is unknown.
    static constexpr int32_t kUnknownSlot = 23;

    Text SlotName = kDefaultSlotName;
    WindowMode Mode = WindowMode::Always;
    Text ResourceName;
    int32_t FrameA = 0;
    int32_t FrameB = -1;
    int32_t FrameC = -1;
    bool slotKnown = false;
    int32_t slot = 0;
    int32_t tickA = 0, tickB = 0, tickC = 0;

    static std::unique_ptr<AbilityBranchingTest> Create() { return std::make_unique<WindowTest>(); }
    static Text TypeName() { return kTypeName; }
    Text GetTypeName() const override { return kTypeName; }
    std::unique_ptr<AbilityBranchingTest> Clone() const override { return AbilityData::CloneThroughArchive(*this); }
    std::unique_ptr<AbilityBranchingTest> CreateNew() const override { return Create(); }
    Text Describe() const;
    void RecomputeTicks();
    void RescaleFrames() override { RecomputeTicks(); }
    void CollectResources(std::vector<Text>& names) const;
    int32_t GetSlot() const { return slotKnown ? slot : kUnknownSlot; }
    // Nothing while the slot is unknown; otherwise the entry at the slot
    // must exist and hold this test's resource, else the invalid-operation
    // error naming both.
    void Validate(const std::vector<std::vector<Text>>& slotEntries) const;
    void Serialize(KeyValueArchive& archive) override;
};

// A plain test kind without fields of its own.
class PlainBranchingTest : public AbilityBranchingTest
{
public:
    static constexpr char16_t kTypeName[] = u"PlainBranchingTest";
    static std::unique_ptr<AbilityBranchingTest> Create() { return std::make_unique<PlainBranchingTest>(); }
    Text GetTypeName() const override { return kTypeName; }
    std::unique_ptr<AbilityBranchingTest> Clone() const override { return AbilityData::CloneThroughArchive(*this); }
    std::unique_ptr<AbilityBranchingTest> CreateNew() const override { return Create(); }
    void Serialize(KeyValueArchive& archive) override { AbilityData::Serialize(*this, archive); }
};

// Ability data without fields of its own: the shared form, unchanged.
struct PlainAbilityData
{
    static void Serialize(AbilityBranchingTest& test, KeyValueArchive& archive) { AbilityData::Serialize(test, archive); }
};

class IntValueObject final : public DataObjectOf<IntValueObject>
{
public:
    static constexpr char16_t kValueKey[] = u"Value";
    int32_t Value = 100;
    void Serialize(KeyValueArchive& archive) override { KeyValueArchive::SerializeField(archive, kValueKey, Value); }
};

} // namespace zz::game
