#pragma once
// Small stand-ins for the ability test kinds of the combat code, for the
// action script suites: a kind that reads two keyed fields and may report a
// value or name a clip, and a named test. Register them with
// RegisterFakeAbilityTests; ClearFakeAbilityTests takes them out again.
#include <memory>

#include "game/data/KeyValueArchive.h"
#include "game/data/actions/AbilityTests.h"

namespace game_test
{

using zz::game::AbilityBranchingTest;
using zz::game::KeyValueArchive;
using zz::game::Text;

// "RangeTest": Min and Max; reports Max as its value when Report is true.
class FakeRangeTest : public AbilityBranchingTest
{
public:
    Text GetTypeName() const override { return u"RangeTest"; }
    std::unique_ptr<AbilityBranchingTest> Clone() const override { return std::make_unique<FakeRangeTest>(*this); }
    void Serialize(KeyValueArchive& a) override
    {
        KeyValueArchive::SerializeField(a, u"Min", Min);
        KeyValueArchive::SerializeField(a, u"Max", Max);
        KeyValueArchive::SerializeField(a, u"Label", Label);
        KeyValueArchive::SerializeField(a, u"Report", Report);
    }
    bool TryGetValue(int32_t& value) const override
    {
        if (!Report)
            return false;
        value = Max;
        return true;
    }
    int32_t Min = -1;
    int32_t Max = -1;
    Text Label;
    bool Report = false;
};

// "ClipTest": names a clip.
class FakeClipTest : public AbilityBranchingTest
{
public:
    Text GetTypeName() const override { return u"ClipTest"; }
    std::unique_ptr<AbilityBranchingTest> Clone() const override { return std::make_unique<FakeClipTest>(*this); }
    void Serialize(KeyValueArchive& a) override { KeyValueArchive::SerializeField(a, u"Clip", Clip); }
    const Text* GetClipName() const override { return &Clip; }
    Text Clip;
};

// "NamedTest": carries a name text.
class FakeNamedTest : public AbilityBranchingTest
{
public:
    Text GetTypeName() const override { return u"NamedTest"; }
    std::unique_ptr<AbilityBranchingTest> Clone() const override { return std::make_unique<FakeNamedTest>(*this); }
    void Serialize(KeyValueArchive& a) override { KeyValueArchive::SerializeField(a, u"Name", Name); }
    const Text* GetNamedTestName() const override { return &Name; }
    Text Name;
};

inline void RegisterFakeAbilityTests()
{
    zz::game::AbilityTestRegistry::Register(std::make_unique<FakeRangeTest>());
    zz::game::AbilityTestRegistry::Register(std::make_unique<FakeClipTest>());
    zz::game::AbilityTestRegistry::Register(std::make_unique<FakeNamedTest>());
}
inline void ClearFakeAbilityTests()
{
    zz::game::AbilityTestRegistry::Clear();
}

} // namespace game_test
