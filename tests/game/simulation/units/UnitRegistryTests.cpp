// The registry: membership and its queued removals, the sweep of destroyed
// units, teams, the nearest-unit searches and their ties, the sorted and
// reused result lists, the ranking, the reset and the preview tick loop.
#include <gtest/gtest.h>

#include "game/flow/GameTime.h"
#include "game/network/encoding/KernelErrors.h"
#include "tests/game/simulation/units/UnitTestWorld.h"

namespace
{
using namespace units_test;

float g_Now = 0.0f;
// PreviewTest registers this as the engine's time getter, so a test moves time by assigning g_Now.
float FakeTime()
{
    return g_Now;
}

class RegistryTest : public UnitWorld
{
protected:
    void SetUp() override
    {
        // The base set-up deletes any registry left over, so the instance may only be fetched
        // afterwards.
        UnitWorld::SetUp();
        registry = UnitRegistry::get_Instance();
    }
    // A unit in play at a position, without companions.
    Unit* Bare(int32_t x, int32_t side = 0, int32_t level = 0)
    {
        ZazavEngine::GameObject* go = FakeUnitScene::NewObject("U");
        Unit* u = FakeUnitScene::Add<Unit>(go);
        // Awake is not called on these units, so life state, position, side and stats are set by
        // hand.
        u->SetLifeState(1);
        u->SetPosition(V(x, 0, 0));
        u->SetSide(side);
        stats.push_back(std::make_unique<CharacterStats>(1));
        stats.back()->SetLevel(level);
        // The unit gets a plain pointer; the fixture owns the stats, and holding them by
        // unique_ptr keeps their addresses fixed while the vector grows.
        u->stats = stats.back().get();
        return u;
    }
    // Registers one unit per x, in raw fixed-point units, and returns them in registration order,
    // which the tie tests depend on.
    std::vector<Unit*> Many(std::initializer_list<int32_t> xs)
    {
        std::vector<Unit*> out;
        for (int32_t x : xs)
        {
            out.push_back(Bare(x));
            registry->Register(out.back());
        }
        return out;
    }
    UnitRegistry* registry = nullptr;
    std::vector<std::unique_ptr<CharacterStats>> stats;
};

TEST_F(RegistryTest, UnregisterThenRegisterBeforeTheTickKeepsThePlace)
{
    auto u = Many({0, 1, 2});
    // Unregister only queues the removal. Registering again before the tick cancels it, so the
    // unit stays at index 1 instead of moving to the end.
    registry->Unregister(u[1]);
    registry->Register(u[1]);
    registry->Tick();
    EXPECT_EQ(registry->get_Units(), u);
    EXPECT_EQ(registry->get_Combatants(), u);

    // Two calls leave two queue entries for one unit, and the tick has to cope with the second,
    // whose unit is already gone.
    registry->Unregister(u[0]);
    registry->Unregister(u[0]);
    EXPECT_EQ(registry->get_PendingRemovals().size(), 2u);
    registry->Tick();
    EXPECT_EQ(registry->get_Units(), (std::vector<Unit*>{u[1], u[2]}));
    EXPECT_EQ(registry->get_Combatants(), (std::vector<Unit*>{u[1], u[2]}));
    EXPECT_TRUE(registry->get_PendingRemovals().empty());

    // Already a combatant but not a unit: a warning, added to the units only.
    registry->get_Combatants().push_back(u[0]);
    registry->Register(u[0]);
    EXPECT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(registry->get_Units().back(), u[0]);
    // Two combatants were left after the tick and the push above made three, so Register added no
    // duplicate.
    EXPECT_EQ(registry->get_Combatants().size(), 3u);
}

TEST_F(RegistryTest, AdjacentDestroyedUnitsLeaveAtThisTickAndTheNext)
{
    auto u = Many({0, 1, 2, 3});
    // The first tick takes out only u[1]. u[2] slides into the freed index and stays listed until
    // the second tick.
    FakeUnitScene::Destroy(u[1]);
    FakeUnitScene::Destroy(u[2]);
    registry->Tick();
    EXPECT_EQ(registry->get_Units(), (std::vector<Unit*>{u[0], u[2], u[3]}));
    registry->Tick();
    EXPECT_EQ(registry->get_Units(), (std::vector<Unit*>{u[0], u[3]}));
    EXPECT_EQ(registry->CountActiveCombatants(), 2);
}

TEST_F(RegistryTest, TeamSlotsAndTheTickPasses)
{
    TeamBase team(2, 1);
    registry->SetTeam(&team);
    // The team's first constructor argument is its slot, and the lower slots are filled with null.
    EXPECT_EQ(registry->get_Teams(), (std::vector<TeamBase*>{nullptr, nullptr, &team}));
    EXPECT_EQ(registry->GetTeam(2), &team);
    // Indexes beyond the list or below zero give null, not an exception.
    EXPECT_EQ(registry->GetTeam(5), nullptr);
    EXPECT_EQ(registry->GetTeam(-1), nullptr);
    EXPECT_EQ(registry->GetActiveUnit(0), nullptr);
    // A null team slot ends the tick.
    EXPECT_THROW(registry->Tick(), NullReferenceError);
    // Clearing a slot beyond the end does nothing; clearing slot 2 empties it.
    registry->ClearTeam(7);
    registry->ClearTeam(2);
    EXPECT_EQ(registry->GetTeam(2), nullptr);
}

TEST_F(RegistryTest, FindNearestCombatantIsStrictAndSkipsUnitsOutOfPlay)
{
    auto u = Many({300, 100, -100});
    const Fixed one = Fixed::FromRaw(100);
    // With radius 0 even the unit standing on the point is missed, because its distance 0 is not
    // less than 0. From 200, the units at 300 and 100 are both exactly 100 away and so are missed
    // as well.
    EXPECT_EQ(registry->FindNearestCombatant(V(100, 0, 0), Fixed::FromRaw(0)), nullptr);
    // Exactly at the radius: not found.
    EXPECT_EQ(registry->FindNearestCombatant(V(200, 0, 0), one), nullptr);
    // Two at the same distance: the earlier wins.
    EXPECT_EQ(registry->FindNearestCombatant(V(0, 0, 0), Fixed::FromRaw(500)), u[1]);
    // Once the winner of the tie is out of play, the unit at -100 with the same distance takes its
    // place.
    u[1]->SetLifeState(0);
    EXPECT_EQ(registry->FindNearestCombatant(V(0, 0, 0), Fixed::FromRaw(500)), u[2]);
}

TEST_F(RegistryTest, FindNearestOpponentIsInclusiveAndTheLaterTieWins)
{
    Unit* mine = Bare(0, 0);
    Unit* a = Bare(-100, 1);
    Unit* b = Bare(100, 1);
    for (Unit* x : {mine, a, b})
        registry->Register(x);
    // The first argument is the searcher's own side. Here a radius of 0 does find the unit on the
    // point, because a distance equal to the radius counts.
    EXPECT_EQ(registry->FindNearestOpponent(0, V(100, 0, 0), Fixed::FromRaw(0)), b);
    // a and b are both 100 away; b was registered later and replaces a.
    EXPECT_EQ(registry->FindNearestOpponent(0, V(0, 0, 0), Fixed::FromRaw(100)), b);
    EXPECT_EQ(registry->FindNearestOpponent(1, V(0, 0, 0), Fixed::FromRaw(100)), mine);
    b->SetLifeState(0);
    EXPECT_EQ(registry->FindNearestOpponent(0, V(0, 0, 0), Fixed::FromRaw(100)), a);
}

TEST_F(RegistryTest, FindNearestBySideModes)
{
    Unit* mine = Bare(50, 0);
    Unit* theirs = Bare(10, 1);
    for (Unit* x : {mine, theirs})
        registry->Register(x);
    // Life state 0 does not hide a unit from this search: modes 2 and 3 still return it, unlike
    // the two nearest-unit searches above.
    theirs->SetLifeState(0);
    // Mode 1 looks at the given side, 2 at the other side and 3 at both, where the unit at 10
    // beats the one at 50. Other modes find nothing.
    struct Case
    {
        int32_t mode;
        Unit* expected;
    } cases[] = {{0, nullptr}, {4, nullptr}, {-1, nullptr}, {1, mine}, {2, theirs}, {3, theirs}};
    for (const Case& c : cases)
        EXPECT_EQ(registry->FindNearestBySide(c.mode, 0, V(0, 0, 0), Fixed::FromRaw(1000)), c.expected) << c.mode;
}

TEST_F(RegistryTest, SortedQueriesKeepTiesInRegistryOrderAndReuseTheirLists)
{
    auto u = Many({-200, 100, 300, -100, 50});
    // The distances are 200, 100, 300, 100 and 50. Radius 250 drops u[2], and the tied u[1] and
    // u[3] keep their registration order.
    std::vector<Unit*>& first = registry->GetCombatantsWithin(V(0, 0, 0), Fixed::FromRaw(250));
    EXPECT_EQ(first, (std::vector<Unit*>{u[4], u[1], u[3], u[0]}));
    // The result is a reference to a list the registry reuses, so this call also overwrites what
    // first refers to. A caller that needs the old result must copy it before asking again.
    std::vector<Unit*>& again = registry->GetCombatantsWithin(V(300, 0, 0), Fixed::FromRaw(100));
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again, (std::vector<Unit*>{u[2]}));
    // The units at 100 and -100 lie exactly on the radius and are left out, which leaves only the
    // one at 50.
    EXPECT_EQ(registry->NewCombatantsWithin(V(0, 0, 0), Fixed::FromRaw(100)), (std::vector<Unit*>{u[4]}));

    u[0]->SetSide(1);
    u[2]->SetSide(1);
    std::vector<Unit*>& opponents = registry->GetOpponents(0);
    EXPECT_EQ(opponents, (std::vector<Unit*>{u[0], u[2]}));
    // Both sides share one opponent list, so asking for side 1 replaces the contents that
    // opponents refers to.
    EXPECT_EQ(&registry->GetOpponents(1), &opponents);
    // From 250 the distances are 50 for u[2] and 450 for u[0], so the order is the reverse of
    // registration; the radius 100 below then keeps only u[2].
    EXPECT_EQ(registry->GetOpponentsByDistance(0, V(250, 0, 0)), (std::vector<Unit*>{u[2], u[0]}));
    EXPECT_EQ(registry->GetOpponentsWithin(0, V(250, 0, 0), Fixed::FromRaw(100)), (std::vector<Unit*>{u[2]}));

    DistanceComparer comparer{V(0, 0, 0)};
    // u[1] and u[3] are equally far from the origin and compare as 0, which leaves their order to
    // the sort; a nearer first unit gives -1.
    EXPECT_EQ(comparer.Compare(u[1], u[3]), 0);
    EXPECT_EQ(comparer.Compare(u[4], u[1]), -1);
    EXPECT_THROW(comparer.Compare(nullptr, u[1]), NullReferenceError);
}

TEST_F(RegistryTest, HighestLevelCombatantPrefersTheEarlierOfEqualLevels)
{
    EXPECT_EQ(registry->GetHighestLevelCombatant(), nullptr);
    Unit* a = Bare(0, 0, 5);
    Unit* b = Bare(0, 0, 5);
    Unit* c = Bare(0, 0, 3);
    // The lowest level goes in first, so a later, higher level must replace it, while the equal
    // level of b must not replace a.
    for (Unit* x : {c, a, b})
        registry->Register(x);
    EXPECT_EQ(registry->GetHighestLevelCombatant(), a);
}

TEST_F(RegistryTest, ResetGivesAFreshRegistryNextTime)
{
    Many({0, 1});
    TeamBase team(0, 0);
    registry->SetTeam(&team);
    registry->Reset();
    EXPECT_EQ(UnitRegistry::InstanceIfExists(), nullptr);
    // Reset gives up the current instance without freeing the object, so the test deletes it
    // before asking for a new one.
    delete registry;
    UnitRegistry* fresh = UnitRegistry::get_Instance();
    EXPECT_TRUE(fresh->get_Units().empty());
    EXPECT_TRUE(fresh->get_Teams().empty());
    EXPECT_TRUE(fresh->get_Combatants().empty());
}

// A static list, so that the returnToPool hook, which captures nothing, can reach it. It outlives
// the test and is therefore emptied before use.
std::vector<std::string>& Returned()
{
    static std::vector<std::string> names;
    return names;
}

TEST_F(RegistryTest, ResetGivesEveryModelBackToTheLoader)
{
    // The game's image installs the bundle-backed loader; this checks the
    // shipped default's way back.
    ModelAssetCache::Install(nullptr);
    CharacterModel::returnToPool = [](ZazavEngine::GameObject* o) { Returned().push_back(FakeUnitScene::names[o]); };
    Returned().clear();
    // Gives the unit's object a name and a model, because the hook records returned objects by
    // name.
    auto withModel = [&](Unit* u, const std::string& name)
    {
        ZazavEngine::GameObject* go = FakeUnitScene::objectOf[u];
        FakeUnitScene::names[go] = name;
        return FakeUnitScene::Add<CharacterModel>(go);
    };
    Unit* parked = Bare(0);
    CharacterModel* model = withModel(parked, "parked");
    ZazavEngine::GameObject* gone = FakeUnitScene::NewObject("gone");
    // A destroyed object inside a model's list must be neither returned nor cleared.
    FakeUnitScene::Destroy(gone);
    model->objectsA = {FakeUnitScene::NewObject("weapon"), gone};
    model->objectsB = {nullptr, FakeUnitScene::NewObject("cape")};
    // Parked units sit in the pool and not in the registry's lists, so Reset has to visit the pool
    // too.
    UnitRegistry::ParkUnitObject(parked);
    Unit* live = Bare(1);
    withModel(live, "live");
    registry->Register(live);
    Unit* leaving = Bare(2);
    withModel(leaving, "leaving");
    // This unit was never registered, so it is known only through the removal queue.
    registry->Unregister(leaving);
    registry->Register(Bare(3)); // no model: skipped

    registry->Reset();
    delete registry; // no longer the current instance
    // The hook is static and would otherwise stay in force for later tests.
    CharacterModel::returnToPool = nullptr;
    // A model's objects go back before the model itself, list A ahead of list B. Pooled units come
    // first, then registered ones, then those waiting for removal.
    EXPECT_EQ(Returned(), (std::vector<std::string>{"weapon", "cape", "parked", "live", "leaving"}));
    // Returned entries are cleared; a destroyed one is left as it was.
    EXPECT_EQ(model->objectsA, (std::vector<ZazavEngine::GameObject*>{nullptr, gone}));
    EXPECT_EQ(model->objectsB, (std::vector<ZazavEngine::GameObject*>{nullptr, nullptr}));
}

TEST_F(RegistryTest, TeamTickRunsUnitsThroughTheRegistryAndInterpolateSkipsBenched)
{
    Unit* a = MakeUnit("A");
    Unit* b = MakeUnit("B");
    TeamBase t0(0, 0), t1(1, 1);
    t0.AddUnit(a);
    t1.AddUnit(b);
    registry->SetTeam(&t0);
    registry->SetTeam(&t1);
    registry->Register(a);
    registry->Register(b);
    // b keeps its team and its registration, so its absence from both traces comes from the
    // inactive flag alone.
    b->SetInactive(true);
    Trace().clear();
    registry->Tick();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"actor.Tick", "anim.Tick 100"}));
    Trace().clear();
    registry->Interpolate(0.25f, 0.016f);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"anim.Present"}));
}

class PreviewTest : public RegistryTest
{
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        script::AddInternalCall("ZazavEngine.Time::get_time()", &FakeTime);
        g_Now = 0.0f;
        GameTime::GetFixedTicker().Reset();
        GameTime::GetSimTime().SetPaused(false);
        // The base set-up installs a game root; without one, the first registration creates the
        // preview loop.
        GameRootAccess::root = nullptr;
    }
};

// Records the simulation tick at which it runs, so a trace shows both the order and the numbering
// of the ticks.
class CountingTeam : public TeamBase
{
public:
    void Tick() override { Trace().push_back("tick@" + std::to_string(GameTime::GetSimTime().GetTick())); }
};

using FixedFrameLoop = FixedFrameLoopBase;

TEST_F(PreviewTest, TheFirstUnitWithoutGameRootCreatesTheLoop)
{
    Unit* first = Bare(0);
    // The ground has to appear at the unit's place. These floats are exact in binary, so they can
    // be compared with plain equality.
    FakeUnitScene::positions[FakeUnitScene::transformOf[FakeUnitScene::objectOf[first]]] = {3.0f, 1.5f, -2.0f};
    registry->Register(first);
    ASSERT_EQ(FakeUnitScene::created.size(), 2u);
    EXPECT_EQ(FakeUnitScene::names[FakeUnitScene::created[0]], UnitRegistry::kSceneHelperName);
    ZazavEngine::GameObject* ground = FakeUnitScene::created[1];
    EXPECT_EQ(FakeUnitScene::names[ground], UnitRegistry::kGroundName);
    ZazavEngine::Vector3 at = FakeUnitScene::positions[FakeUnitScene::transformOf[ground]];
    EXPECT_EQ((std::vector<float>{at.x, at.y, at.z}), (std::vector<float>{3.0f, 1.5f, -2.0f}));
    // A flat box the unit stands on.
    auto* box = FakeUnitScene::FindIn(ground, script::ClassGetSystemType(script::ClassOf<ZazavEngine::BoxCollider>()));
    ASSERT_NE(box, nullptr);
    // The box has no height and its centre is 0.01 below its object, so its surface lies just
    // under the unit's position.
    ZazavEngine::Vector3 c = FakeUnitScene::boxCenters[box], size = FakeUnitScene::boxSizes[box];
    EXPECT_EQ((std::vector<float>{c.x, c.y, c.z, size.x, size.y, size.z}),
              (std::vector<float>{0.0f, -0.01f, 0.0f, 100.0f, 0.0f, 100.0f}));
    auto* loop = static_cast<PreviewTickLoop*>(FakeUnitScene::FindIn(
        FakeUnitScene::created[0], script::ClassGetSystemType(script::ClassOf<PreviewTickLoop>())));
    ASSERT_NE(loop, nullptr);
    loop->Awake();
    EXPECT_EQ(PreviewTickLoop::get_Instance(), loop);
    // A second registration finds the loop in place and adds neither helper nor ground, so the
    // count stays at 2.
    registry->Register(Bare(1));
    EXPECT_EQ(FakeUnitScene::created.size(), 2u);
}

TEST_F(PreviewTest, DueTicksRunBackToBackThenOneInterpolation)
{
    CountingTeam team;
    registry->SetTeam(&team);
    // The unit is registered but belongs to no team, so the ticks do not reach its companions and
    // only the interpolation shows up in the trace.
    Unit* unit = MakeUnit("Hero");
    registry->Register(unit);
    auto* loop = FakeUnitScene::Add<FixedFrameLoop>(FakeUnitScene::NewObject("Loop"));
    loop->Awake();
    // Expected ticks are counted from here, so no starting value of the clock is assumed.
    int32_t start = GameTime::GetSimTime().GetTick();

    // At 60 ticks per second this is three whole ticks and half of another; that half is the alpha
    // of 0.5 checked at the end.
    g_Now = 3.5f / 60.0f; // three ticks due
    Trace().clear();
    loop->Update();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"tick@" + std::to_string(start), "tick@" + std::to_string(start + 1),
                                                 "tick@" + std::to_string(start + 2), "anim.Present"}));
    EXPECT_EQ(GameTime::GetSimTime().GetTick(), start + 3);

    Trace().clear();
    loop->Update(); // nothing due: only the interpolation
    EXPECT_EQ(Trace(), (std::vector<std::string>{"anim.Present"}));
    EXPECT_NEAR(GameTime::GetFixedTicker().GetAlpha(), 0.5f, 1e-3f);
}

TEST_F(PreviewTest, AnEmptyRegistryStillAdvancesTheClock)
{
    auto* loop = FakeUnitScene::Add<FixedFrameLoop>(FakeUnitScene::NewObject("Loop"));
    int32_t start = GameTime::GetSimTime().GetTick();
    // Two whole ticks are due, and the clock counts both though there is no team or unit to run.
    g_Now = 2.5f / 60.0f;
    loop->Update();
    EXPECT_EQ(GameTime::GetSimTime().GetTick(), start + 2);
}

} // namespace

namespace
{
using namespace units_test;

// Team 0 has a skill handler but no roster and team 1 the reverse, so one pass covers both the
// present and the null answer for each kind.
class SetupView : public IBattleSetupView
{
public:
    ISkillHandler* GetSkillHandler(int32_t team) override { return team == 0 ? &handler : nullptr; }
    const std::vector<RosterEntry>* GetRosterEntries(int32_t team) override { return team == 1 ? &entries : nullptr; }
    ISkillHandler handler;
    std::vector<RosterEntry> entries{{1, 10}, {2, 20}};
};

class SetupPassTest : public UnitWorld
{
};

TEST_F(SetupPassTest, TeamInputsAndRosterEntriesFollowTheBattleSetup)
{
    SetupView setup;
    GameRootAccess::battleSetup = &setup;
    UnitRegistry* registry = UnitRegistry::get_Instance();
    TeamBase t0(0, 0), t1(1, 1);
    Unit* a = MakeUnit("A");
    Unit* b = MakeUnit("B");
    t1.AddUnit(a);
    t1.AddUnit(b);
    registry->SetTeam(&t0);
    registry->SetTeam(&t1);
    registry->AttachTeamInputs();
    EXPECT_EQ(t0.inputHandler, &setup.handler);
    // Without a handler the input stays null, yet the team still gets its skill slots.
    EXPECT_EQ(t1.inputHandler, nullptr);
    EXPECT_NE(t0.skillSlots, nullptr);
    EXPECT_NE(t1.skillSlots, nullptr);
    registry->ApplyRosterEntries();
    // Each unit of the team receives the whole roster list, not one entry apiece: a holds two
    // entries and b has the second one as well.
    ASSERT_EQ(a->appliedRosterEntries.size(), 2u);
    EXPECT_EQ(b->appliedRosterEntries[1].value, 20);
    // The global points at a local, so it is cleared before setup goes out of scope.
    GameRootAccess::battleSetup = nullptr;
}
} // namespace

namespace
{
using namespace units_test;

class DumpTest : public UnitWorld
{
};

TEST_F(DumpTest, DumpStateCountsUnitsAndNamesTheirChildrenOnce)
{
    UnitRegistry* registry = UnitRegistry::get_Instance();
    Unit* a = MakeUnit("A");
    Unit* b = MakeUnit("B");
    registry->Register(a);
    registry->Register(b);
    MakeUnit("Loose"); // in the scene, not registered
    std::string text;
    registry->DumpState(text, 1);
    // A reverse search limited to position 0 is a prefix test: the dump must begin with the tick
    // label.
    EXPECT_EQ(text.rfind(UnitRegistry::kDumpTickLabel, 0), 0u);
    // Two units are registered, but three are in the scene, because the object count includes the
    // loose one. Indent level 1 gives two spaces.
    EXPECT_NE(
        text.find(std::string("  ") + UnitRegistry::kDumpUnitsLabel + "2" + UnitRegistry::kDumpObjectsLabel + "3\n"),
        std::string::npos);
    std::string child = std::string("    ") + Unit::kChildAName + "\n";
    EXPECT_NE(text.find(child), std::string::npos);
    // Both units have a child of this name, so equal first and last positions prove that it is
    // listed once.
    EXPECT_EQ(text.find(child), text.rfind(child));
}

TEST_F(DumpTest, ClearingCombatantsEndsTheirEffects)
{
    UnitRegistry* registry = UnitRegistry::get_Instance();
    Unit* a = MakeUnit("A");
    registry->Register(a);
    StatusEffect keep, gone;
    // Even an effect marked to survive a purge is dropped here, from whichever list holds it.
    keep.survivesPurge = true;
    a->GetEffectsB().Add(&keep);
    a->GetEffectsC().Add(&gone);
    registry->ClearCombatantStatusEffects();
    EXPECT_EQ(a->GetEffectsB().Count() + a->GetEffectsC().Count(), 0);
}
} // namespace
