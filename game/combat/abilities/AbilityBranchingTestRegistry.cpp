/*
 * Keeps one prototype per test kind in a fixed order and makes new tests from them. Get builds the
 * list on first use, and Create finds a prototype by key and asks it for a new object that the
 * caller owns. RegisterAbilityTestKinds gives the loader's registry its own copies from the same
 * list, then adds two kinds that the list does not hold.
 */
#include "game/combat/abilities/AbilityBranchingTestRegistry.h"

#include <stdexcept>

#include "game/combat/abilities/AbilityKinds.h"
#include "game/combat/abilities/SkillButtonRules.h"
#include "game/data/actions/WindowTest.h"

namespace zz::game
{

namespace
{
// Null means not built yet: Get tests it and Build sets it, both through this reference.
AbilityBranchingTestRegistry::Entries*& Built()
{
    static AbilityBranchingTestRegistry::Entries* entries = nullptr;
    return entries;
}
} // namespace

const AbilityBranchingTestRegistry::Entries& AbilityBranchingTestRegistry::Get()
{
    if (Built() == nullptr)
        Build();
    return *Built();
}

void AbilityBranchingTestRegistry::Register(Entries& entries, std::unique_ptr<AbilityBranchingTest> prototype)
{
    // The key is held in a local because RegisterAs takes a view of it while the prototype itself
    // is moved away.
    const Text key = prototype->KindName();
    RegisterAs(entries, key, std::move(prototype));
}

void AbilityBranchingTestRegistry::RegisterAs(Entries& entries, TextView key, std::unique_ptr<AbilityBranchingTest> prototype)
{
    // The search comes before the insertion, so a refused key leaves the list unchanged.
    for (const auto& e : entries)
        if (e.first == key)
            throw std::logic_error("AbilityBranchingTestRegistry: a key registered twice");
    entries.emplace_back(Text(key), std::move(prototype));
}

void AbilityBranchingTestRegistry::Build()
{
    static Entries entries;
    // Lets Build run again: with the old entries in place the first key would count as registered
    // twice. The earlier prototypes are destroyed here.
    entries.clear();
    // The keys of their own equal the kind names, so the loader's registry
    // (keyed by kind name) finds every kind by the same text.
    RegisterAs(entries, PlainHandlerA::kKindName, PlainHandlerA::Create());
    RegisterAs(entries, PlayClipStep::kKindName, PlayClipStep::Create());
    RegisterAs(entries, DirectionInputTest::kKindName, DirectionInputTest::Create());
    RegisterAs(entries, NamedButtonTest::kKindName, NamedButtonTest::Create());
    RegisterAs(entries, SkillButtonTest::kKindName, std::make_unique<SkillButtonTest>());
    RegisterAs(entries, UnitFlagStep::kKindName, UnitFlagStep::Create());
    Register(entries, MotionPairHandler::Create());
    Register(entries, FacingMoveHandler::Create());
    RegisterAs(entries, BodyStateHandler::kKindName, BodyStateHandler::Create());
    Register(entries, SkillCostTest::Create());
    Register(entries, WeightedChoiceRecord::Create());
    Register(entries, KeyedFlagsHandler::Create());
    Register(entries, SkillLevelActionTest::Create());
    Register(entries, OpponentActionTest::Create());
    Register(entries, EnterNoticeTest::Create());
    Register(entries, UnitLimitsStep::Create());
    RegisterAs(entries, DirectionBranchTest::kKindName, DirectionBranchTest::Create());
    Register(entries, EnumNameTest::Create());
    Register(entries, TriggeredActionTest::Create());
    Register(entries, EnumValueHandler::Create());
    Register(entries, UnitSwitchTest::Create());
    // Later kinds only ever go after these, keeping every older number.
    Register(entries, ActorResetAction::Create());
    // Set last, so if a first build throws, the pointer stays null and the next Get tries again.
    Built() = &entries;
}

std::unique_ptr<AbilityBranchingTest> AbilityBranchingTestRegistry::Create(TextView name)
{
    for (const auto& e : Get())
        if (e.first == name)
            return e.second->CreateNew();
    return nullptr;
}

void RegisterAbilityTestKinds()
{
    SkillButtonRules::Install();
    AbilityConditionRegistry::Register(std::make_shared<SkillStateCondition>());
    // The loader's registry gets new objects; the prototypes stay owned by this list.
    for (const auto& e : AbilityBranchingTestRegistry::Get())
        AbilityTestRegistry::Register(e.second->CreateNew());
    // The data layer's own kinds, met by the action parser by name.
    AbilityTestRegistry::Register(WindowTest::Create());
    AbilityTestRegistry::Register(PlainBranchingTest::Create());
}

} // namespace zz::game
