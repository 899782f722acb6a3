// The battle scene set-up against recording neighbours: the flow's order
// and states, unit slots and keys, placement on the spawn points, surface
// boxes from scene objects, teardown and exit, and the failure paths.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/EventBus.h"
#include "game/scene/ButtonTracker.h"
#include "game/scene/FixedBoxVolume.h"
#include "game/scene/SceneQuery.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/RecordingCrashReporter.h"
#include "tests/support/game/SceneSetupFakes.h"

namespace
{
using namespace zz::game;
using game_test::FakeBattleUnit;

// Drives the battle scene set-up against a fake set-up object and checks what comes out. The fake
// logs neighbour calls as text, and the two recorders here write to the same log, so one list
// shows the order of calls, events and tracker teardowns. Tests start the query with a record,
// then either let the fake answer at once or fire its stored callbacks by hand, and step frames
// for the work that spans several. The query, the event bus and the tracker registry are static
// state, which the fixture resets before and after a test.
class EventRecorder final : public IEventListener
{
public:
    explicit EventRecorder(game_test::FakeSceneSetup& fake) : fake(fake) {}
    void OnEvent(int32_t id, script::ArrayOf<script::Object*>) override { fake.Add("event " + std::to_string(id)); }
    // A reference, so the fake has to outlive the recorder; the fixture's TearDown drops the
    // recorder first.
    game_test::FakeSceneSetup& fake;
};

// Writes its teardown into the shared log, which lets a test place it among the other teardown
// steps. The constructor calls Init, so a test has only to register the object.
class TrackerRecorder : public ButtonTracker
{
public:
    explicit TrackerRecorder(game_test::FakeSceneSetup& fake) : fake(fake) { Init(); }
    void OnTeardown() override { fake.Add("tracker.Teardown"); }
    game_test::FakeSceneSetup& fake;
};

// Compares the stored integers, so there is no rounding tolerance; the text tells which of many
// similar checks failed.
void ExpectRaw(const FixedVector3& v, int32_t x, int32_t y, int32_t z, const std::string& what)
{
    EXPECT_EQ(v.x.raw, x) << what;
    EXPECT_EQ(v.y.raw, y) << what;
    EXPECT_EQ(v.z.raw, z) << what;
}

class SceneQueryTest : public game_test::GameTestWorld
{
protected:
    // The statics are cleared before the fake is made, so nothing left by an earlier test can
    // write to its log. The listener is added after the bus reset, to the instance that the test
    // will use.
    void SetUp() override
    {
        GameTestWorld::SetUp();
        EventBus::Reset();
        SceneQuery::Reset();
        ButtonTracker::ClearAll();
        fake = std::make_unique<game_test::FakeSceneSetup>();
        events = std::make_unique<EventRecorder>(*fake);
        EventBus::get_Instance()->AddListener(events.get());
    }
    // The query is reset while the fake is still alive: a reset that holds a content loader runs
    // its clean-up, and that writes to the fake's log. The recorder goes before the fake it refers
    // to.
    void TearDown() override
    {
        SceneQuery::Reset();
        ButtonTracker::ClearAll();
        EventBus::Reset();
        events.reset();
        fake.reset();
        GameTestWorld::TearDown();
    }
    // Two teams (sides 0 and 1) of three entries each.
    static BattleSceneRecord TwoTeams(bool loadScene = true)
    {
        // The numbers are chosen so that each can be recognised later. Side 0 has ids 0, 1, 2 with
        // second value 1, side 1 has ids 10, 11, 12 with second value 2, and the team values are
        // 40 and 41. The result value 77 comes back as the ready handler's first argument.
        BattleSceneRecord r;
        for (int32_t side = 0; side < 2; ++side)
        {
            auto team = std::make_shared<TeamSetup>();
            team->side = side;
            team->teamValue = 40 + side;
            for (int32_t j = 0; j < 3; ++j)
                team->entries[j] = {10 * side + j, side + 1, nullptr};
            r.teams.push_back(team);
        }
        r.resultValue = 77;
        r.sceneName = "arena";
        r.loadScene = loadScene;
        return r;
    }
    // Gives the first match. A missing entry fails the test but does not stop it; the SIZE_MAX
    // returned then is larger than any real index.
    size_t IndexOf(const std::string& entry) const
    {
        for (size_t i = 0; i < fake->log.size(); ++i)
            if (fake->log[i] == entry)
                return i;
        ADD_FAILURE() << "not logged: " << entry;
        return SIZE_MAX;
    }
    // Checks for a subsequence: other log entries may lie between the expected ones. The position
    // only moves forward, so after one missing entry the log is used up and the entries after it
    // are reported too.
    void ExpectInOrder(const std::vector<std::string>& entries) const
    {
        size_t at = 0;
        for (const std::string& e : entries)
        {
            bool found = false;
            for (; at < fake->log.size(); ++at)
                if (fake->log[at] == e)
                {
                    found = true;
                    // Steps past the match, so an entry expected twice must also be logged twice.
                    ++at;
                    break;
                }
            EXPECT_TRUE(found) << "missing or out of order: " << e;
        }
    }

    std::unique_ptr<game_test::FakeSceneSetup> fake;
    std::unique_ptr<EventRecorder> events;
};

TEST_F(SceneQueryTest, TheFlowRunsInOrderAndTheHandlerGetsItsThreeArguments)
{
    game_test::RecordingCrashReporter crash;
    fake->spawnPoints = {{"a", FixedVector3::FromRaw(0, 0, 0), 1}, {"b", FixedVector3::FromRaw(500, 0, 0), -1}};
    SceneQuery* q = SceneQuery::get_Instance();
    std::vector<std::string> calls;
    // The handler is a combined one: both parts are called, in the order they were added. The
    // first part notes its call before any assertion, so the call is recorded even if the unit
    // count is wrong.
    SceneReadyHandler handler([&](int32_t value, const std::vector<std::shared_ptr<TeamSetup>>& teams,
                                  const std::vector<IBattleUnit*>& units) {
        calls.push_back("first " + std::to_string(value) + " " + std::to_string(teams.size()) + " " +
                        std::to_string(units.size()));
        // Leaves only this lambda when it fails, which protects the two index accesses below.
        ASSERT_EQ(units.size(), 2u);
        EXPECT_EQ(static_cast<FakeBattleUnit*>(units[0])->slot, 0);
        EXPECT_EQ(static_cast<FakeBattleUnit*>(units[1])->slot, 1);
    });
    handler.Combine([&](int32_t, const auto&, const auto&) { calls.push_back("second"); });
    // The fake answers the load callbacks at once here, so everything up to the spawned units
    // happens inside this call. What remains needs frames.
    q->Start(TwoTeams(), handler);

    EXPECT_EQ(q->GetState(), SceneQuery::kContentLoaded);
    EXPECT_EQ(q->GetSceneName(), "arena");
    ExpectInOrder({"EnterBattleScene arena", "CreateContentLoader", "content.Start arena", "event 301",
                   "PrepareBattleUi", "assets.Start", "WakeBattleBehaviours", "EnsureSharedPrefabs", "StartRoutine"});
    // Compares the whole list, so an extra, missing or reordered step key fails as well.
    EXPECT_EQ(crash.keys, (std::vector<std::string>{"BattleSetupStep=ContentLoaded", "BattleSetupStep=LoadUnitAssets",
                                                    "BattleSetupStep=SpawnUnits", "BattleSetupStep=UnitsSpawned"}));
    // Spawned units alone are not enough to call the handler; it waits for the preload routine.
    EXPECT_TRUE(calls.empty());

    fake->Frame(); // creates the preloader and waits for its routine
    EXPECT_TRUE(fake->Logged("CreatePreloader"));
    EXPECT_NE(q->GetPreloader(), nullptr);
    // The second frame is still part of the wait. The third one ends the routine, and only then do
    // the state and the handler calls change.
    fake->Frame();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(q->GetState(), SceneQuery::kContentLoaded);
    fake->Frame();
    EXPECT_EQ(q->GetState(), SceneQuery::kReady);
    EXPECT_TRUE(fake->Logged("RestoreQuality"));
    // 77 is the record's result value; the other numbers are two teams and two units, since the
    // handler gets the units in slots 0 and 1 and not the reserves.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 77 2 2", "second"}));
    EXPECT_TRUE(q->IsLoaded());
}

TEST_F(SceneQueryTest, UnitsGetInterleavedSlotsKeysAndTheirSetUpInOrder)
{
    BattleSceneRecord r = TwoTeams();
    // Leaves five units from six entries, which shows that a failed creation neither stops the
    // set-up nor shifts the slots of the others.
    r.teams[1]->entries[2].characterId = -1; // cannot be created
    r.teams[0]->entries[1] = {7, -2, nullptr};
    SceneQuery::get_Instance()->Start(r, {});

    ASSERT_EQ(fake->units.size(), 5u);
    std::vector<int32_t> slots;
    for (auto& u : fake->units)
        slots.push_back(u->slot);
    // Units are made team by team, but a slot is 2 * entry + side: side 0 gets 0, 2, 4 and side 1
    // gets 1, 3. Slot 5 stays empty because its unit could not be made.
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 2, 4, 1, 3}));
    // The fake unit adds a word for each set-up call, so this string fixes the order of the calls
    // as well as their presence.
    EXPECT_EQ(fake->units[0]->calls, "slot side bind view entry abilities animation ");
    EXPECT_EQ(fake->units[3]->side, 1);
    EXPECT_EQ(fake->teams[0].units.size(), 3u);
    EXPECT_EQ(fake->teams[1].units.size(), 2u); // the null unit is not added
    EXPECT_EQ(fake->teams[0].teamValue, 40);
    EXPECT_EQ(fake->teams[1].teamValue, 41);
    // The roster holds slots 0 and 1 (then placement puts the primaries there).
    ASSERT_EQ(fake->roster.size(), 2u);
    EXPECT_EQ(fake->roster[0], fake->units[0].get());
    // Index 3 is the first unit of side 1, since the three units of side 0 come before it.
    EXPECT_EQ(fake->roster[1], fake->units[3].get());
    // (high << 32) | id as an unsigned low word.
    ASSERT_EQ(fake->keys.size(), 6u);
    EXPECT_EQ(fake->keys[0], (int64_t{1} << 32) | 0);
    // Entry {7, -2}: the high word -2 is 0xFFFFFFFE and the low word is 7.
    EXPECT_EQ(static_cast<uint64_t>(fake->keys[1]), 0xFFFFFFFE00000007ull);
    // Entry id -1 under high word 2. Were the id sign-extended before the OR, its upper bits would
    // overwrite the 2 and the whole key would be -1.
    EXPECT_EQ(fake->keys[5], int64_t{0x2FFFFFFFF});
    EXPECT_EQ(fake->lookedUp, fake->keys);
    // A second asset-loader continuation spawns nothing more.
    fake->assets->done();
    EXPECT_EQ(fake->units.size(), 5u);
}

// Without a scene to load, the flow skips entering the scene and the content loader, yet ends in
// the same state as a loaded one.
TEST_F(SceneQueryTest, StartWithoutASceneWarnsAndSetsUpAtOnce)
{
    fake->spawnPoints = {{"a", {}, 1}};
    // Taken before the call, because only the difference counts, not what was logged earlier.
    int warnings = game_test::CountLog(2);
    SceneQuery::get_Instance()->Start(TwoTeams(false), {});
    EXPECT_FALSE(fake->Logged("EnterBattleScene arena"));
    EXPECT_FALSE(fake->Logged("CreateContentLoader"));
    EXPECT_EQ(SceneQuery::get_Instance()->GetState(), SceneQuery::kContentLoaded);
    EXPECT_EQ(game_test::CountLog(2), warnings + 1);
}

TEST_F(SceneQueryTest, ASecondSceneReadyCallWhileLoadingIsIgnored)
{
    // Keeps the callbacks from running by themselves, so the test can stop between the scene-ready
    // call and the loaded content.
    fake->autoRun = false;
    SceneQuery* q = SceneQuery::get_Instance();
    q->Start(TwoTeams(), {});
    fake->sceneLoaded(nullptr, "arena");
    // The other name would show up in GetSceneName if this call were taken, and a second loader
    // would show up in the log.
    fake->sceneLoaded(nullptr, "other");
    EXPECT_EQ(q->GetState(), SceneQuery::kSceneLoaded);
    EXPECT_EQ(q->GetSceneName(), "arena");
    size_t loaders = 0;
    // Adds 1 for a match and 0 otherwise, as the comparison gives a bool.
    for (const std::string& e : fake->log)
        loaders += e == "CreateContentLoader";
    EXPECT_EQ(loaders, 1u);
    // Teardown in state 2 leaves the scene and the loaders alone.
    q->Teardown();
    EXPECT_EQ(q->GetSceneName(), "arena");
    EXPECT_NE(q->GetContentLoader(), nullptr);
    EXPECT_FALSE(fake->Logged("ClearUnits"));
}

// A failed loader start, or an exit while the content loads, must not
// leave state 2 behind: it would swallow every later scene-ready call.
TEST_F(SceneQueryTest, AFailedLoadOrAnExitWhileLoadingEndsIdleAndLoadsAgain)
{
    SceneQuery* q = SceneQuery::get_Instance();
    fake->throwOnContentStart = true;
    // Two log kinds are summed, so the one expected report may arrive as either of them.
    int errors = game_test::CountLog(0) + game_test::CountLog(4);
    q->Start(TwoTeams(), {});
    EXPECT_EQ(game_test::CountLog(0) + game_test::CountLog(4), errors + 1);
    EXPECT_EQ(q->GetState(), SceneQuery::kIdle);
    EXPECT_EQ(q->GetSceneName(), "");
    // The failed loader is not kept: it is released and cleaned up, and the scene name is emptied,
    // so the next Start begins from idle.
    EXPECT_EQ(q->GetContentLoader(), nullptr);
    EXPECT_TRUE(fake->Logged("content.Release"));
    EXPECT_TRUE(fake->Logged("content.Cleanup"));

    fake->throwOnContentStart = false;
    fake->autoRun = false;
    q->Start(TwoTeams(), {});
    fake->sceneLoaded(nullptr, "arena");
    ASSERT_EQ(q->GetState(), SceneQuery::kSceneLoaded);
    // Called in the middle of loading. Unlike Teardown, which leaves this state alone, the exit
    // returns to idle and drops the loader.
    q->ExitBattle(9, {});
    EXPECT_EQ(q->GetState(), SceneQuery::kIdle);
    EXPECT_EQ(q->GetSceneName(), "");
    EXPECT_EQ(q->GetContentLoader(), nullptr);
    // Removes the earlier CreateContentLoader entries, so the check below can only be met by the
    // new scene-ready call.
    fake->log.clear();
    fake->sceneLoaded(nullptr, "arena");
    EXPECT_TRUE(fake->Logged("CreateContentLoader"));
    EXPECT_EQ(q->GetState(), SceneQuery::kSceneLoaded);
}

// Two teams of a primary and two reserves each.
class PlacementTest : public SceneQueryTest
{
protected:
    // Fills the fake's units and teams directly, so placement can be tested without running Start.
    // The units are owned by fake->units; the teams get plain pointers, which stay valid as the
    // vector grows because it holds unique_ptr.
    void SetUp() override
    {
        SceneQueryTest::SetUp();
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t j = 0; j < 3; ++j)
            {
                fake->units.push_back(std::make_unique<FakeBattleUnit>(std::to_string(side) + std::to_string(j)));
                fake->units.back()->side = side;
                fake->teams[static_cast<size_t>(side)].AddUnit(fake->units.back().get());
            }
    }
    // Relies on the order in which SetUp adds the units, three to a side: U(1, 2) is index 5.
    FakeBattleUnit* U(int32_t side, int32_t j) { return fake->units[static_cast<size_t>(3 * side + j)].get(); }
};

TEST_F(PlacementTest, WithOneSpawnPointReservesStandInARowBelowItHidden)
{
    // With a single point, both primaries stand on it, 2 raw units above its height: 50 gives 52.
    // The reserves go 2000 below it, 50 to -1950, and 500 apart in x. The row runs on across the
    // teams: 100 and 600 for side 0, then 1100 and 1600 for side 1.
    fake->spawnPoints = {{"only", FixedVector3::FromRaw(100, 50, 300), -1}};
    SceneQuery::get_Instance()->PlaceUnits(2);
    ExpectRaw(U(0, 0)->position, 100, 52, 300, "primary 0");
    ExpectRaw(U(1, 0)->position, 100, 52, 300, "primary 1");
    ExpectRaw(U(0, 1)->position, 100, -1950, 300, "reserve 0.1");
    ExpectRaw(U(0, 2)->position, 600, -1950, 300, "reserve 0.2");
    ExpectRaw(U(1, 1)->position, 1100, -1950, 300, "reserve 1.1");
    ExpectRaw(U(1, 2)->position, 1600, -1950, 300, "reserve 1.2");
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t j = 0; j < 3; ++j)
        {
            FakeBattleUnit* u = U(side, j);
            EXPECT_EQ(u->shown, j == 0 ? 1 : 0) << u->name;
            // The facing comes from the spawn point, so both sides face the same way here.
            EXPECT_EQ(u->facing, -1);
            // Reserves are activated as well; being hidden is a separate matter.
            EXPECT_TRUE(u->activated && u->pendingCleared) << u->name;
        }
    EXPECT_EQ(fake->roster[0], U(0, 0));
    EXPECT_EQ(fake->roster[1], U(1, 0));
}

TEST_F(PlacementTest, WithSixSpawnPointsEachStandsOnItsOwnPointByName)
{
    // Listed out of order: placement takes them by name.
    for (int32_t i = 5; i >= 0; --i)
        fake->spawnPoints.push_back(
            {std::string(1, static_cast<char>('a' + i)), FixedVector3::FromRaw(1000 * i, 0, 0), 1});
    SceneQuery::get_Instance()->PlaceUnits(2);
    // Order placed: primaries 0, 1, then reserves 0.1, 0.2, 1.1, 1.2.
    FakeBattleUnit* order[] = {U(0, 0), U(1, 0), U(0, 1), U(0, 2), U(1, 1), U(1, 2)};
    // The point for index i is at x = 1000 * i. The reserves have points of their own, so they get
    // the same +2 height as the primaries and are not lowered, but they stay hidden.
    for (int32_t i = 0; i < 6; ++i)
    {
        ExpectRaw(order[i]->position, 1000 * i, 2, 0, order[i]->name);
        EXPECT_EQ(order[i]->shown, i < 2 ? 1 : 0) << order[i]->name;
    }
}

// A missing roster stops placement before any unit is touched, even though a spawn point exists.
TEST_F(PlacementTest, WithoutARosterNothingMoves)
{
    fake->hasRoster = false;
    fake->spawnPoints = {{"a", FixedVector3::FromRaw(100, 0, 0), 1}};
    SceneQuery::get_Instance()->PlaceUnits(2);
    for (auto& u : fake->units)
        EXPECT_FALSE(u->activated);
}

TEST_F(SceneQueryTest, SpawnPointsSortOrdinallyAndAnIndexPastTheEndGivesTheLast)
{
    fake->spawnPoints = {{"b", {}, 1}, {"a", {}, 1}, {"B", {}, 1}};
    std::vector<SceneSpawnPoint> list = SceneQuery::FindSpawnPoints();
    ASSERT_EQ(list.size(), 3u);
    // Ordinal: capitals first, whatever the device's culture says.
    EXPECT_EQ(list[0].name, "B");
    EXPECT_EQ(list[1].name, "a");
    // Index 7 in a list of three gives the last entry. The result points into the list passed in,
    // so it is good only as long as that list is. An empty list gives null.
    EXPECT_EQ(SceneQuery::GetSpawnPoint(list, 7), &list[2]);
    EXPECT_EQ(SceneQuery::GetSpawnPoint({}, 0), nullptr);
    SceneSpawnPoint first;
    ASSERT_TRUE(SceneQuery::GetFirstSpawnPoint(first));
    EXPECT_EQ(first.name, "B");
    fake->spawnPoints.clear();
    // With no points the return value is the only answer; it must be checked before the output is
    // used.
    EXPECT_FALSE(SceneQuery::GetFirstSpawnPoint(first));
}

TEST_F(SceneQueryTest, SurfacesComeFromActiveObjectsOnTheSurfaceLayer)
{
    auto* volume = script::New<FixedBoxVolume>();
    // Keeps the volume alive for the test, while the surface object refers to it by a plain
    // pointer.
    script::Rooted<script::Object> keep(volume);
    volume->SetBox(FixedVector3::FromRaw(0, 100, 0), FixedVector3::FromRaw(200, 0, 400));

    SceneSurfaceObject collider;
    collider.layer = fake->layer;
    collider.tag = SceneQuery::kSurfaceLayer;
    collider.hasCollider = true;
    collider.position = {1, 2, 3};
    collider.colliderExtents = {0.5f, 1, 0.5f};
    // Each copy differs from the good object in one property, so each tests one reason for being
    // left out.
    SceneSurfaceObject inactive = collider, otherLayer = collider, gone = collider, bare = collider;
    inactive.activeInHierarchy = false;
    otherLayer.layer = fake->layer + 1;
    gone.alive = false;
    bare.hasCollider = false;
    // Still on the surface layer, but without the tag: it is collected into the secondary boxes
    // rather than the main ones.
    SceneSurfaceObject untagged = collider;
    untagged.tag = "Untagged";
    untagged.position = {10, 0, 10};
    SceneSurfaceObject boxed;
    boxed.layer = fake->layer;
    boxed.tag = SceneQuery::kSurfaceLayer;
    boxed.volume = volume;
    boxed.hasCollider = true; // the box component wins
    fake->surfaceObjects = {inactive, otherLayer, gone, bare, collider, untagged, boxed};

    SceneQuery* q = SceneQuery::get_Instance();
    q->CollectSurfaces();
    const FixedBoxList& walk = *q->GetSurfaces().GetMainBoxes();
    ASSERT_EQ(walk.size(), 2u);
    // One unit is 100 raw. The extents are half sizes: x is 1 ± 0.5, so 50 to 150, and z is 3 ±
    // 0.5, so 250 to 350. The box is flat at the collider's top, y = 2 + 1, so both heights are
    // 300.
    ExpectRaw({walk[0].minX, walk[0].minY, walk[0].minZ}, 50, 300, 250, "collider min");
    ExpectRaw({walk[0].maxX, walk[0].maxY, walk[0].maxZ}, 150, 300, 350, "collider max");
    // SetBox takes a centre and full sizes: width 200 gives -100 to 100 and depth 400 gives -200
    // to 200, at height 100.
    ExpectRaw({walk[1].minX, walk[1].minY, walk[1].minZ}, -100, 100, -200, "volume min");
    ExpectRaw({walk[1].maxX, walk[1].maxY, walk[1].maxZ}, 100, 100, 200, "volume max");
    ASSERT_EQ(q->GetSurfaces().GetSecondaryBoxes()->size(), 1u);

    struct Case
    {
        // The height of the query point plays no part: y of -9999 and 9999 both find 300. Edges
        // belong to the box, so x 50 and 150 hit while 151 misses, and z 249 misses by one.
        // INT32_MIN stands for no surface.
        int32_t x, y, z, height;
    } cases[] = {{50, -9999, 250, 300}, {150, 9999, 350, 300}, {100, 0, 300, 300},
                 {151, 0, 300, INT32_MIN}, {100, 0, 249, INT32_MIN}};
    for (const Case& c : cases)
        EXPECT_EQ(q->GetSurfaceHeight(FixedVector3::FromRaw(c.x, c.y, c.z)).raw, c.height) << c.x << "," << c.z;
    // The point lies at the untagged object's position: the main test does not see it, the
    // secondary one does.
    EXPECT_TRUE(q->IsOnSurface(FixedVector3::FromRaw(1000, 0, 1000), false) == false);
    EXPECT_TRUE(q->GetSurfaces().SecondaryContainsPoint(FixedVector3::FromRaw(1000, 0, 1000), false));
}

TEST_F(SceneQueryTest, TeardownRunsOnlyFromStateThreeInItsTenSteps)
{
    SceneQuery* q = SceneQuery::get_Instance();
    q->Teardown(); // idle: nothing
    EXPECT_FALSE(fake->Logged("ClearMovers"));

    q->Start(TwoTeams(), {});
    // Without this frame there would be no preloader, and no preloader.ReleaseAll in the list
    // below.
    fake->Frame(); // the preloader exists now
    ButtonTracker::Register(std::make_shared<TrackerRecorder>(*fake));
    fake->log.clear();
    q->Teardown();
    // The full log is compared, so the order is fixed and no further call may slip in. Trackers go
    // first, while the units and services still exist.
    EXPECT_EQ(fake->log, (std::vector<std::string>{"tracker.Teardown", "ClearMovers", "preloader.ReleaseAll",
                                                   "ResetCameraViews", "ClearUnits", "ResetCollision",
                                                   "DetachPanelWidgets BattleHud", "StopBattleServices"}));
    EXPECT_TRUE(ButtonTracker::GetRegistry().empty());
    EXPECT_EQ(q->GetPreloader(), nullptr);
    EXPECT_EQ(q->GetState(), SceneQuery::kIdle);
    EXPECT_EQ(q->GetSceneName(), "");
    EXPECT_NE(q->GetContentLoader(), nullptr); // the loaders go with ReleaseLoaders
}

TEST_F(SceneQueryTest, ExitBattleTearsDownReleasesTheLoadersAndLeaves)
{
    game_test::RecordingCrashReporter crash;
    SceneQuery* q = SceneQuery::get_Instance();
    q->Start(TwoTeams(), {});
    fake->log.clear();
    q->ExitBattle(5, {});
    // The teardown steps sit in the middle, from ClearMovers to StopBattleServices. No frame has
    // run and no tracker is registered, so those two entries are absent. The loaders are released
    // after the teardown, and the event goes out before LeaveBattle, which gets the 5 passed in.
    EXPECT_EQ(fake->log,
              (std::vector<std::string>{"ClosePopup", "SetLowFrameRate", "EnsureLoadingScreen", "SetTransitionScreen",
                                        "HideLoadingPanel", "ReportProgress " + std::to_string(1.0f), "ClearVfx",
                                        "DestroyKeptResources", "ClearMovers", "ResetCameraViews", "ClearUnits",
                                        "ResetCollision", "DetachPanelWidgets BattleHud", "StopBattleServices",
                                        "assets.ReleaseAll", "content.Release", "content.Cleanup", "event 317",
                                        "LeaveBattle 5"}));
    // Start has already added its own step keys, so only the last one is checked.
    EXPECT_EQ(crash.keys.back(), "BattleSetupStep=ExitBattle");
    EXPECT_EQ(q->GetContentLoader(), nullptr);
    EXPECT_EQ(q->GetUnitAssetLoader(), nullptr);
}

TEST_F(SceneQueryTest, StateQueriesRestartAndAFreshInstanceAfterReset)
{
    SceneQuery* q = SceneQuery::get_Instance();
    EXPECT_EQ(SceneQuery::get_Instance(), q);
    q->Start(TwoTeams(), {});
    q->SetState(SceneQuery::kRoundRunning);
    EXPECT_TRUE(q->IsRoundRunning());
    EXPECT_FALSE(q->IsPaused());
    EXPECT_TRUE(fake->Logged("content.ReleaseHandles"));
    EXPECT_NE(q->Describe("", 1).find("arena"), std::string::npos);

    fake->log.clear();
    q->RestartBattle();
    // Restart has to stop the running services before it enters the scene again. The log was
    // cleared just before, so both entries come from the restart.
    EXPECT_EQ(IndexOf("StopBattleServices") + 0 < IndexOf("EnterBattleScene arena"), true);

    // A quarter turn in radians: the direction turns from the x axis to the z axis. The tolerance
    // allows for the float rounding of the angle.
    SceneQuery::s_Angle = 1.5707964f;
    ZazavEngine::Vector3 d = SceneQuery::GetDirectionFromAngle();
    EXPECT_NEAR(d.z, 1.0f, 1e-6f);
    fake->log.clear();
    SceneQuery::Reset(); // holds a content loader: its clean-up runs
    EXPECT_TRUE(fake->Logged("content.Cleanup"));
    SceneQuery* fresh = SceneQuery::get_Instance();
    EXPECT_EQ(fresh->GetState(), SceneQuery::kIdle);
    EXPECT_EQ(fresh->GetSceneName(), "");
    // Reset also puts the static angle back, so the direction is the unturned (1, 0, 0) again.
    d = SceneQuery::GetDirectionFromAngle();
    EXPECT_EQ(d.x, 1.0f);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_EQ(d.z, 0.0f);
}

// The scene-ready callback can outlive the instance that asked for it. It must then do nothing,
// rather than start a load on a fresh instance.
TEST_F(SceneQueryTest, AContinuationAfterResetReachesNoInstance)
{
    fake->autoRun = false;
    SceneQuery::get_Instance()->Start(TwoTeams(), {});
    SceneQuery::Reset();
    fake->sceneLoaded(nullptr, "arena");
    EXPECT_FALSE(fake->Logged("CreateContentLoader"));
    EXPECT_EQ(SceneQuery::get_Instance()->GetState(), SceneQuery::kIdle);
}

TEST_F(SceneQueryTest, ThePreloadRoutineReplacesThePreloaderAndWaitsForIt)
{
    SceneQuery* q = SceneQuery::get_Instance();
    // Steps the routine by hand. The first step makes the preloader and yields the routine to wait
    // for, the second yields null, and the third reports the end. These are the three frames that
    // the full flow needs.
    std::shared_ptr<SceneRoutine> r = SceneQuery::CreatePreloadRoutine(q);
    EXPECT_TRUE(r->MoveNext());
    EXPECT_NE(r->get_Current(), nullptr);
    EXPECT_TRUE(fake->Logged("StartRoutine"));
    auto first = q->GetPreloader();
    EXPECT_NE(first, nullptr);
    EXPECT_TRUE(r->MoveNext());
    EXPECT_EQ(r->get_Current(), nullptr);
    EXPECT_FALSE(r->MoveNext());
    EXPECT_THROW(r->Reset(), std::logic_error);
    r = SceneQuery::CreatePreloadRoutine(q);
    r->MoveNext();
    EXPECT_NE(q->GetPreloader(), first);
    // Disposed after its first step, the routine does not go on with the rest.
    r->Dispose();
    EXPECT_FALSE(r->MoveNext());
}
} // namespace
