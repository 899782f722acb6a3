/*
 * Moves ability tests to and from a keyed archive, with one code path for both directions, and
 * copies a test by writing it and reading it back. Conditions are stored by kind name and remade
 * from the prototypes in AbilityConditionRegistry, so their kinds must be registered before a test
 * is read or cloned. The prototype list is shared by the whole process and has no lock.
 */
#include <algorithm>

#include "game/data/KeyValueArchive.h"
#include "game/data/actions/AbilityTests.h"

namespace zz::game
{

void AbilityData::Serialize(AbilityBranchingTest& test, KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, kEnabledKey, test.Enabled);
    if (archive.IsReading())
    {
        int32_t count = 0;
        KeyValueArchive::SerializeField(archive, kCountKey, count);
        if (count <= 0)
            return;
        std::vector<std::shared_ptr<AbilityCondition>> read;
        for (int32_t i = 0; i < count; ++i)
        {
            // The same text is the key of the kind name and the prefix of the condition's fields.
            // The index follows the stored data, so with three entries and an unknown "Cond1",
            // entries 0 and 2 are kept and later written as "Cond0" and "Cond1".
            const Text prefix = Text(kConditionPrefix) + DecimalText(i);
            Text kind;
            KeyValueArchive::SerializeField(archive, prefix, kind);
            // An unknown kind is left out; the count written back is smaller.
            std::shared_ptr<AbilityCondition> condition = AbilityConditionRegistry::Create(kind);
            if (!condition)
                continue;
            condition->Serialize(prefix, archive);
            read.push_back(std::move(condition));
        }
        test.SetConditions(std::move(read));
        return;
    }
    const auto& conditions = test.Conditions();
    if (conditions.empty())
        return;
    int32_t count = static_cast<int32_t>(conditions.size());
    KeyValueArchive::SerializeField(archive, kCountKey, count);
    for (int32_t i = 0; i < count; ++i)
    {
        const Text prefix = Text(kConditionPrefix) + DecimalText(i);
        Text kind = conditions[static_cast<size_t>(i)]->GetKindName();
        KeyValueArchive::SerializeField(archive, prefix, kind);
        conditions[static_cast<size_t>(i)]->Serialize(prefix, archive);
    }
}

void AbilityData::SerializeFrameMarker(KeyValueArchive& archive, std::initializer_list<int32_t*> frames)
{
    // Starts false when reading, so data that lacks the key falls through to the doubling below.
    bool marker = !archive.IsReading();
    KeyValueArchive::SerializeField(archive, kFrameMarkerKey, marker);
    if (marker)
        return;
    // A frame of 12 becomes 24. The shift is done unsigned so that negative or large values do not
    // hit undefined behaviour.
    for (int32_t* frame : frames)
        if (*frame != -1)
            *frame = static_cast<int32_t>(static_cast<uint32_t>(*frame) << 1);
}

namespace
{
std::vector<std::shared_ptr<AbilityCondition>>& ConditionPrototypes()
{
    // Created on first use, so a registration made during static initialisation of another file
    // finds the list ready.
    static std::vector<std::shared_ptr<AbilityCondition>> prototypes;
    return prototypes;
}
} // namespace

void AbilityConditionRegistry::Register(std::shared_ptr<AbilityCondition> prototype)
{
    if (!prototype)
        return;
    const Text name = prototype->GetKindName();
    for (const auto& p : ConditionPrototypes())
        if (p->GetKindName() == name)
            return;
    ConditionPrototypes().push_back(std::move(prototype));
}

std::shared_ptr<AbilityCondition> AbilityConditionRegistry::Create(TextView kindName)
{
    // A prototype with an empty kind name can be registered but is never made from here.
    if (kindName.empty())
        return nullptr;
    for (const auto& p : ConditionPrototypes())
        if (p->GetKindName() == kindName)
            return p->CreateNew();
    return nullptr;
}

void AbilityConditionRegistry::Clear()
{
    ConditionPrototypes().clear();
}

std::unique_ptr<AbilityBranchingTest> AbilityData::CloneThroughArchive(const AbilityBranchingTest& test)
{
    // The base CreateNew calls Clone, so a kind whose Clone comes here must override CreateNew or
    // the two call each other without end.
    std::unique_ptr<AbilityBranchingTest> copy = test.CreateNew();
    if (!copy)
        return nullptr;
    KeyValueArchive archive;
    // Writing leaves the source as it was.
    const_cast<AbilityBranchingTest&>(test).Serialize(archive);
    archive.Parse(&archive.get_Text());
    // Only what Serialize stores is carried over: loaderFlag keeps its default, and conditions of
    // unregistered kinds are dropped.
    copy->Serialize(archive);
    return copy;
}

std::unique_ptr<AbilityBranchingTest> SkillButtonTest::Clone() const
{
    return AbilityData::CloneThroughArchive(*this);
}

void SkillButtonTest::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    KeyValueArchive::SerializeField(archive, AbilityData::kWindowStartKey, windowStart);
    KeyValueArchive::SerializeField(archive, AbilityData::kBranchFrameKey, branchFrame);
    KeyValueArchive::SerializeField(archive, AbilityData::kWindowEndKey, windowEnd);
    // Must come after the three fields are read, since it changes them in place: 10, -1, 30 in old
    // data becomes 20, -1, 60. The scaled copies are not stored and need RescaleFrames afterwards.
    AbilityData::SerializeFrameMarker(archive, {&windowStart, &branchFrame, &windowEnd});
}

} // namespace zz::game
