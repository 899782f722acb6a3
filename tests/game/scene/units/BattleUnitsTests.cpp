// Fighters made from the table tool's rows by the scene set-up on the
// sample arena: one unit per entry on its own spawn point with its slot,
// side and key, the primaries in the roster and shown, the floor answering
// height queries, an unknown character skipped, and a tear-down after which
// no fighter, registry or roster entry is left.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/data/RowTableBase.h"
#include "game/data/TableFiles.h"
#include "game/data/tables/DataTables.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/flow/EventBus.h"
#include "game/flow/TableAccess.h"
#include "game/flow/battle/SimulationGlobals.h"
#include "game/flow/root/GameRoot.h"
#include "game/scene/FixedAnchor.h"
#include "game/scene/FixedBoxVolume.h"
#include "game/scene/Gauge.h"
#include "game/scene/SceneQuery.h"
#include "game/data/actions/ActionSet.h"
#include "game/scene/units/BattleHitZones.h"
#include "game/scene/units/BattleUnits.h"
#include "game/scene/units/SampleArena.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/collision/CollisionWorld.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeUnitScene.h"

// Runs the battle set-up end to end on a faked engine. The table tool writes its files once for
// the suite. The fixture then installs the engine fakes, loads the tables, builds the arena and
// makes the registry with its two teams, and a test starts a battle through SceneQuery and reads
// the outcome from BattleUnits, the teams and GameRoot. Much of that state is process-wide, so
// SetUp and TearDown both reset it. A scene tear-down also removes the registry, so a second
// battle in the same test needs NewRegistry first. The hit zone test at the end starts no battle
// and feeds an ActionSet straight to the zone reader.
extern const char* const ZZ_TABLEGEN;

namespace
{
using namespace zz::game;
using Scene = game_test::FakeUnitScene;

// Filled by BuildArena for walk boxes and read by FakeCompareTag. The keys are raw pointers, so
// SetUp clears the map, or a new object at a reused address could inherit an old tag.
std::map<ZazavEngine::GameObject*, std::string> g_Tags;
// One entry per Destroy call since SetUp, so its size tells how many objects a tear-down
// destroyed.
std::vector<ZazavEngine::Object*> g_Destroyed;

int32_t FakeCompareTag(ZazavEngine::GameObject* go, script::String* tag)
{
    // operator[] adds an empty entry for an object without a tag, so an untagged object fails the
    // compare instead of raising an error.
    return g_Tags[go] == Scene::Text(tag) ? 1 : 0;
}
int32_t FakeNameToLayer(script::String* name)
{
    return Scene::Text(name) == sample_arena::kSurfaceLayerName ? sample_arena::kSurfaceLayer : -1;
}
void FakeDestroy(ZazavEngine::Object* o, float)
{
    // The call is noted before the fake scene destroys the object. The delay argument is ignored,
    // so objects go at once.
    g_Destroyed.push_back(o);
    Scene::Destroy(o);
}

// Keeps the unit keys the set-up asks the asset loader for.
class KeyLoaders final : public ISceneLoaders
{
public:
    std::shared_ptr<IMatchContentLoader> CreateContentLoader() override { return nullptr; }
    void CleanupContent() override {}
    // The loader gets a reference to keys, so what it was asked for can still be read here after
    // the loader is gone.
    std::shared_ptr<IUnitAssetLoader> CreateUnitAssetLoader() override { return std::make_shared<Assets>(keys); }
    std::shared_ptr<IScenePreloader> CreatePreloader() override { return std::make_shared<Preloader>(); }
    std::vector<int64_t> keys;

private:
    struct Assets final : IUnitAssetLoader
    {
        explicit Assets(std::vector<int64_t>& out) : out(out) {}
        void Start(const std::vector<int64_t>& k, std::function<void()> done) override
        {
            // The keys are stored before done() runs, because done() carries the set-up on from
            // inside this call.
            out = k;
            done();
        }
        void ReleaseAll() override {}
        std::vector<int64_t>& out;
    };
    struct Done final : SceneRoutine
    {
        // Over at the first step, so the preload needs no further frames and Start can reach the
        // handler before it returns.
        bool MoveNext() override { return false; }
    };
    struct Preloader final : IScenePreloader
    {
        std::shared_ptr<SceneRoutine> CreateRoutine() override { return std::make_shared<Done>(); }
        void ReleaseAll() override {}
    };
};

class BattleUnitsTest : public game_test::GameTestWorld
{
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test runs that go on at the same time out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("zz_scene_units_" + std::to_string(getpid()));
        const std::string command = std::string(ZZ_TABLEGEN) + " " + dir.string() + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir); }

    void SetUp() override
    {
        GameTestWorld::SetUp();
        // The fake scene copies no movers.
        BattleUnits::fillsMoverPool = false;
        Scene::Install(&roots);
        g_Tags.clear();
        g_Destroyed.clear();
        script::AddInternalCall("ZazavEngine.GameObject::CompareTag(System.String)", &FakeCompareTag);
        script::AddInternalCall("ZazavEngine.LayerMask::NameToLayer(System.String)", &FakeNameToLayer);
        script::AddInternalCall("ZazavEngine.Object::Destroy(ZazavEngine.Object,System.Single)", &FakeDestroy);
        // Rows and table singletons outlive a test, so they are dropped before the load as well as
        // in TearDown.
        ResetTables();
        ASSERT_TRUE(IGameRootServices::LoadTables(dir.string()));
        EventBus::Reset();
        SimObjectTable::Teardown();
        root = Scene::Add<GameRoot>(Scene::NewObject("World"));
        GameRoot::current = root;
        // Has to follow g_Tags.clear(), since it writes the tags of the walk boxes.
        BuildArena();
        // The battle's registry and its two teams, as the battle start makes them.
        auto* registry = new UnitRegistry();
        for (int32_t side = 0; side < 2; ++side)
        {
            // The fixture owns the teams and the registry gets only raw pointers, so a team must
            // outlive the registry it was given to.
            teams[side] = std::make_unique<Team>(side);
            registry->SetTeam(teams[side].get());
        }
        SceneSetupServices services;
        // A pointer to a fixture member, which is why TearDown installs empty services before the
        // fixture goes away.
        services.loaders = &loaders;
        services.units = &BattleUnits::Instance();
        SceneSetupServices::Install(services);
    }
    void TearDown() override
    {
        SceneQuery::Reset();
        BattleUnits::Instance().ClearUnits();
        // A test that tore the scene down has no registry left, and deleting null does nothing.
        // The teams are freed only after this, as the registry points to them.
        delete UnitRegistry::InstanceIfExists();
        for (auto& t : teams)
            t.reset();
        SceneSetupServices::Install({});
        GameRoot::current = nullptr;
        CollisionWorld::Reset();
        CollisionWorld::SetRegistrationOpen(false);
        SimObjectTable::Teardown();
        EventBus::Reset();
        ResetTables();
        // The rooted handles are let go while the base world still stands.
        roots.clear();
        GameTestWorld::TearDown();
    }
    static void ResetTables()
    {
        RowTableBase::ResetAll();
        CharacterTable::ResetInstance();
        AbilityTable::ResetInstance();
        TeamSlotTable::ResetInstance();
        TableFiles::Install(nullptr);
        TableFileLoader::ResetForTests();
    }

    // level0's arena as the data tool writes it.
    void BuildArena()
    {
        // Anchors are kept in the order of kSpawnPoints, so anchors[1] is the second spawn point,
        // the one the hash test moves.
        anchors.clear();
        for (const sample_arena::Point& p : sample_arena::kSpawnPoints)
        {
            auto* anchor = Scene::Add<FixedAnchor>(Scene::NewObject(p.name));
            anchors.push_back(anchor);
            anchor->authoredPosition.Set(p.x, p.y, p.z);
            anchor->facing = p.facing;
        }
        for (const sample_arena::Box& b : sample_arena::kSurfaces)
        {
            ZazavEngine::GameObject* go = Scene::NewObject(b.name);
            // Every box goes on the surface layer, but only walk boxes get the tag as well. That
            // difference is what keeps the ledge from answering height queries.
            Scene::layers[go] = sample_arena::kSurfaceLayer;
            if (b.walk)
                g_Tags[go] = sample_arena::kSurfaceLayerName;
            Scene::Add<FixedBoxVolume>(go)->SetBox(FixedVector3::FromFloats(b.centre[0], b.centre[1], b.centre[2]),
                                                   FixedVector3::FromFloats(b.size[0], b.size[1], b.size[2]));
        }
    }

    // The value of high goes into all three entries and becomes the upper half of each unit key:
    // high 7 with id 2 gives (7 << 32) | 2 = 30064771074.
    static std::shared_ptr<TeamSetup> Setup(int32_t side, std::array<int32_t, 3> ids, int32_t high = 0)
    {
        auto t = std::make_shared<TeamSetup>();
        t->side = side;
        for (int32_t j = 0; j < 3; ++j)
            t->entries[j] = TeamEntry{ids[j], high, nullptr};
        return t;
    }

    // The set-up in the loaded scene; the handler's roster units come back.
    std::vector<IBattleUnit*> SetUpBattle(std::array<int32_t, 3> first = {0, 2, 4},
                                          std::array<int32_t, 3> second = {1, 3, 5})
    {
        BattleSceneRecord record;
        // Side 0 gets high 7 and side 1 keeps 0, so a key that lost its upper half would show up
        // on side 0.
        record.teams = {Setup(0, first, 7), Setup(1, second)};
        // An arbitrary mark that the handler must receive unchanged.
        record.resultValue = 9;
        record.loadScene = false;
        std::vector<IBattleUnit*> handed;
        // The handler writes to a local by reference, which works because the fake loaders finish
        // at once and the handler runs inside Start. Had it not run, the returned list would be
        // empty.
        SceneQuery::get_Instance()->Start(record, SceneReadyHandler(
                                                      [&](int32_t value, const auto&, const auto& units)
                                                      {
                                                          EXPECT_EQ(value, 9);
                                                          handed = units;
                                                      }));
        return handed;
    }

    static Unit* U(IBattleUnit* u) { return BattleUnits::UnitOf(u); }

    // Call this only once the former registry is gone: assigning teams[side] frees the Team that
    // registry still points to.
    void NewRegistry()
    {
        auto* registry = new UnitRegistry();
        for (int32_t side = 0; side < 2; ++side)
        {
            teams[side] = std::make_unique<Team>(side);
            registry->SetTeam(teams[side].get());
        }
    }

    // The state hash after each of a few registry ticks of a fresh set-up.
    std::vector<uint64_t> TickHashes()
    {
        SetUpBattle();
        SimObjectTable::Hook hook = [](void*) { UnitRegistry::get_Instance()->AttachStateTracking(); };
        // The table is emptied before the hook goes in, and the hook is taken out right after
        // Init, so tracking is attached by this one Init and not by a later one.
        SimObjectTable::Teardown();
        SimObjectTable::AddHook(SimHookStage::StartServices, hook);
        SimObjectTable::Init();
        SimObjectTable::RemoveHook(SimHookStage::StartServices, hook);
        std::vector<uint64_t> hashes;
        for (int i = 0; i < 20; ++i)
        {
            UnitRegistry::get_Instance()->Tick();
            hashes.push_back(BattleStateHash::Compute());
        }
        // Scene tear-down removes the registry, so a new one is made here and the method can be
        // called again in the same test.
        SceneQuery::get_Instance()->Teardown();
        SimObjectTable::Teardown();
        NewRegistry();
        return hashes;
    }

    static inline std::filesystem::path dir;
    std::vector<script::Rooted<script::Object>> roots;
    GameRoot* root = nullptr;
    std::unique_ptr<Team> teams[2];
    std::vector<FixedAnchor*> anchors;
    KeyLoaders loaders;
};

TEST_F(BattleUnitsTest, SixFightersFromTheRowsStandOnTheirSpawnPointsWithSlotsKeysAndRoster)
{
    std::vector<IBattleUnit*> handed = SetUpBattle();
    SceneQuery* q = SceneQuery::get_Instance();
    EXPECT_EQ(q->GetState(), SceneQuery::kReady);
    const auto& made = BattleUnits::Instance().GetUnits();
    ASSERT_EQ(made.size(), 6u);

    // Keys: (high << 32) | id, in team and entry order.
    const std::vector<int64_t> keys = {(int64_t(7) << 32) | 0, (int64_t(7) << 32) | 2, (int64_t(7) << 32) | 4, 1, 3, 5};
    EXPECT_EQ(loaders.keys, keys);

    // Made in team order: slot j * 2 + side, named after the character row.
    const char* names[6] = {"Knight", "Mage", "Rogue", "Archer", "Golem", "Monk"};
    // For side 1, entry 2 the slot is 2 * 2 + 1 = 5. With the default ids the slots happen to
    // equal the character ids.
    const int32_t slots[6] = {0, 2, 4, 1, 3, 5};
    for (size_t i = 0; i < 6; ++i)
    {
        Unit* u = made[i]->GetUnit();
        EXPECT_EQ(u->GetBaseName(), names[i]) << i;
        EXPECT_EQ(made[i]->GetSlot(), slots[i]) << i;
        EXPECT_EQ(u->get_TeamSlot(), slots[i]) << i;
        EXPECT_EQ(u->GetSide(), i < 3 ? 0 : 1) << i;
        ASSERT_NE(u->GetCharacterData(), nullptr);
        // Undoes the default id lists: i = 4 is side 1's second entry, (4 - 3) * 2 + 1 = 3.
        EXPECT_EQ(u->GetCharacterData()->GetCharacterId(), i < 3 ? int32_t(i) * 2 : int32_t(i - 3) * 2 + 1);
        EXPECT_EQ(u->GetTeam(), teams[i < 3 ? 0 : 1].get()) << i;
        // The sample action set is the actor's.
        std::string idle = "Idle";
        EXPECT_TRUE(u->GetActor()->HasState(&idle)) << i;
    }

    // The leaders are the primaries, in the roster and handed over, shown;
    // the reserves hidden on their own points.
    Unit* knight = made[0]->GetUnit();
    // Units are made team by team, so index 3 is side 1's first entry.
    Unit* archer = made[3]->GetUnit();
    EXPECT_EQ(teams[0]->GetPrimaryUnit(), knight);
    EXPECT_EQ(teams[1]->GetPrimaryUnit(), archer);
    EXPECT_EQ(root->GetRosterUnit(0), knight);
    EXPECT_EQ(root->GetRosterUnit(1), archer);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(U(handed[0]), knight);
    EXPECT_EQ(U(handed[1]), archer);

    // Spawn order: the primaries, side 0's reserves, side 1's reserves.
    const Unit* order[6] = {
        knight, archer, made[1]->GetUnit(), made[2]->GetUnit(), made[4]->GetUnit(), made[5]->GetUnit()};
    // Here i is the spawn point's index, not the index in made: the archer is made[3] but stands
    // on point 1.
    for (int i = 0; i < 6; ++i)
    {
        const sample_arena::Point& p = sample_arena::kSpawnPoints[i];
        // A fighter is placed two raw units above its authored point, and the compare is on raw
        // values, so no rounding is let through.
        FixedVector3 expected =
            FixedVector3::Add(FixedVector3::FromFloats(p.x, p.y, p.z), FixedVector3::FromRaw(0, 2, 0));
        FixedVector3 at = const_cast<Unit*>(order[i])->GetPosition();
        EXPECT_EQ(at.x.raw, expected.x.raw) << p.name;
        EXPECT_EQ(at.y.raw, expected.y.raw) << p.name;
        EXPECT_EQ(at.z.raw, expected.z.raw) << p.name;
        EXPECT_EQ(order[i]->GetFacing(), p.facing) << p.name;
        // Points 0 and 1 hold the primaries; from 2 on they are hidden reserves.
        EXPECT_EQ(order[i]->IsInactive(), i >= 2) << p.name;
        // Every fighter stands on the walk floor.
        EXPECT_TRUE(q->IsOnSurface(at, false)) << p.name;
        // The answer is the floor's height, not the fighter's own y.
        EXPECT_EQ(q->GetSurfaceHeight(at).raw, 0) << p.name;
    }
    // The registry knows all six.
    EXPECT_EQ(UnitRegistry::get_Instance()->get_Units().size(), 6u);
    // Team set-up ran: each team's health comes from its three members, and
    // the leader's record names the team's ability row.
    EXPECT_GT(teams[0]->GetBaseHealth(), 0);
    EXPECT_NE(teams[0]->GetAbilityRow(), nullptr);
    EXPECT_NE(teams[1]->GetAbilityRow(), nullptr);
}

TEST_F(BattleUnitsTest, TheArenaFloorAnswersHeightsAndKeepsTheLedgeApart)
{
    SetUpBattle();
    SceneQuery* q = SceneQuery::get_Instance();
    // INT32_MIN is the answer where no walk surface lies below. The edges belong to the floor:
    // (12, 5) gives 0, while x = 12.01 or z = -5.01 gives INT32_MIN. The case at z = 8 is over the
    // ledge.
    struct Case
    {
        float x, z;
        int32_t height;
    } cases[] = {
        {0, 0, 0}, {12, 5, 0}, {-12, -5, 0}, {12.01f, 0, INT32_MIN}, {0, 8, INT32_MIN}, {0, -5.01f, INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(q->GetSurfaceHeight(FixedVector3::FromFloats(c.x, 40, c.z)).raw, c.height) << c.x << " " << c.z;
    // The ledge is on the surface layer but not a walk surface.
    EXPECT_TRUE(q->GetSurfaces().SecondaryContainsPoint(FixedVector3::FromFloats(0, 0, 8), false));
}

TEST_F(BattleUnitsTest, AnUnknownCharacterIsSkippedWithAWarningAndTheOthersGoOn)
{
    // Taken before the set-up, so warnings logged earlier don't count towards the rise.
    const int warnings = game_test::CountLog(2);
    SetUpBattle({0, 2, 4}, {1, 99, 5});
    EXPECT_EQ(BattleUnits::Instance().GetUnits().size(), 5u);
    EXPECT_GT(game_test::CountLog(2), warnings);
    EXPECT_EQ(teams[1]->GetUnits().size(), 2u);
    // The short team is not set up, its primary still in the roster.
    EXPECT_EQ(root->GetRosterUnit(1), BattleUnits::UnitOf(BattleUnits::Instance().GetUnits()[3].get()));
}

TEST_F(BattleUnitsTest, StateTrackingGivesTheTwoTeamsTenGaugesAllInsideThePool)
{
    SetUpBattle();
    SimObjectTable::Hook hook = [](void*) { UnitRegistry::get_Instance()->AttachStateTracking(); };
    SimObjectTable::Teardown();
    SimObjectTable::AddHook(SimHookStage::StartServices, hook);
    // Counted after the battle set-up, so the later compare covers only what Init logs.
    const int warnings = game_test::CountLog(2);
    SimObjectTable::Init();
    SimObjectTable::RemoveHook(SimHookStage::StartServices, hook);
    // Health, special, timer and the meter's two a team; the meter's reset
    // hands out its pair once.
    EXPECT_EQ(Gauge::GetNextHandle(), 10);
    EXPECT_EQ(game_test::CountLog(2), warnings);
    for (int side = 0; side < 2; ++side)
        EXPECT_LT(teams[side]->GetTimerGauge().handle, Gauge::MaxGauges) << side;
}

TEST_F(BattleUnitsTest, TearDownLeavesNoFighterRegistryOrRosterEntryBehind)
{
    SetUpBattle();
    // Collected before the tear-down, because the unit list is empty afterwards.
    std::vector<ZazavEngine::GameObject*> objects;
    for (const auto& b : BattleUnits::Instance().GetUnits())
        objects.push_back(b->GetUnit()->get_gameObject());
    SceneQuery* q = SceneQuery::get_Instance();
    q->Teardown();
    EXPECT_EQ(q->GetState(), SceneQuery::kIdle);
    EXPECT_TRUE(BattleUnits::Instance().GetUnits().empty());
    EXPECT_EQ(UnitRegistry::InstanceIfExists(), nullptr);
    EXPECT_EQ(root->GetRosterUnit(0), nullptr);
    EXPECT_EQ(root->GetRosterUnit(1), nullptr);
    EXPECT_EQ(g_Destroyed.size(), 6u);
    // The script object can still be read after its destroy; the null native pointer shows that it
    // is dead.
    for (ZazavEngine::GameObject* go : objects)
        EXPECT_EQ(go->GetNativePtr(), nullptr);
    EXPECT_TRUE(CollisionWorld::Bodies.empty());
    // The next set-up makes its own.
    NewRegistry();
    SetUpBattle();
    EXPECT_EQ(BattleUnits::Instance().GetUnits().size(), 6u);
    EXPECT_EQ(root->GetRosterUnit(0), BattleUnits::UnitOf(BattleUnits::Instance().GetUnits()[0].get()));
}
TEST_F(BattleUnitsTest, ARawUnitOfASpawnPointsXChangesTheStateHashOfEveryTick)
{
    const std::vector<uint64_t> base = TickHashes();
    // Two untouched runs must agree first, or the difference found below would prove nothing.
    EXPECT_EQ(TickHashes(), base);
    FixedVector3 p = anchors[1]->authoredPosition.Value();
    // One raw unit is the smallest step a fixed-point value can take, so even the last bit of a
    // position has to reach the hash.
    anchors[1]->authoredPosition.Set(FixedVector3::FromRaw(p.x.raw + 1, p.y.raw, p.z.raw));
    // Cleared so the next set-up takes in the changed authoredPosition.
    anchors[1]->imported = false;
    const std::vector<uint64_t> moved = TickHashes();
    ASSERT_EQ(moved.size(), base.size());
    // hashes[0] is computed after the first Tick, hence tick + 1 in the message.
    for (size_t tick = 0; tick < base.size(); ++tick)
        EXPECT_NE(moved[tick], base[tick]) << "tick " << tick + 1;
}
} // namespace

TEST_F(BattleUnitsTest, TheFighterSetsZonesAreSixWholeNumbersWithSizesAboveZero)
{
    // The text holds the centre's x, y, z and then the size's x, y, z. Too few or too many
    // numbers, a word, or a size of 0 drops the zone, while a negative centre is fine.
    struct Case
    {
        const char16_t* name;
        const char16_t* text;
        bool kept;
    } cases[] = {
        {u"HitZone.Swing", u"0,100,500,100,60,800", true},
        {u"HitZone.Low", u"-5,0,-20,1,1,1", true},
        {u"HitZone.Short", u"0,100,500,100,60", false},
        {u"HitZone.Long", u"0,100,500,100,60,800,1", false},
        {u"HitZone.Flat", u"0,100,500,100,0,800", false},
        {u"HitZone.Word", u"0,100,far,100,60,800", false},
        {u"HitZone.", u"0,0,0,1,1,1", false}, // no name
        {u"Clip.Swing", u"0,0,0,1,1,1", false},  // not a zone
    };
    ActionSet set;
    for (const Case& c : cases)
    {
        auto parameter = std::make_shared<ActionParameter>(TextView(c.name));
        parameter->SetText(TextView(c.text));
        set.AddParameter(parameter);
    }
    std::vector<HitZoneBox> zones = BattleHitZones::FromActionSet(set);
    // Only Swing and Low pass, and they come out in the order they were added, with the "HitZone."
    // prefix cut from the name.
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].name, "Swing");
    // The numbers are taken as raw units without scaling: "0,100,500,100,60,800" gives centre (0,
    // 100, 500) and size (100, 60, 800).
    EXPECT_EQ(zones[0].centre, FixedVector3::FromRaw(0, 100, 500));
    EXPECT_EQ(zones[0].size, FixedVector3::FromRaw(100, 60, 800));
    EXPECT_EQ(zones[1].name, "Low");
    EXPECT_EQ(zones[1].centre, FixedVector3::FromRaw(-5, 0, -20));
}

