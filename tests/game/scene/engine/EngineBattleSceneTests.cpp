// The engine-backed scene reader over the fake unit scene: spawn points of
// active objects with their names, set-up behaviours woken, surface boxes
// from fixed-point box components, markers hidden.

#include <string>
#include <vector>

#include "engine-api/LayerMask.h"
#include "game/scene/EngineBattleScene.h"
#include "game/scene/FixedAnchor.h"
#include "game/scene/FixedBoxVolume.h"
#include "game/scene/SceneQuery.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeUnitScene.h"

namespace
{
using namespace zz::game;
using Scene = game_test::FakeUnitScene;

// Reading an object that was never tagged inserts an empty string, so it compares unequal to the
// surface tag. SetUp clears the map because its keys are raw pointers that mean nothing in the
// next test.
std::map<ZazavEngine::GameObject*, std::string> g_Tags;
int32_t FakeCompareTag(ZazavEngine::GameObject* go, script::String* tag)
{
    return g_Tags[go] == Scene::Text(tag) ? 1 : 0;
}
// Layer 12 answers for the surface layer's name and -1 for any other; the floor and the ledge
// below are put on 12 to match.
int32_t FakeNameToLayer(script::String* name)
{
    return Scene::Text(name) == SceneQuery::kSurfaceLayer ? 12 : -1;
}

class EngineBattleSceneTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        Scene::Install(&roots);
        g_Tags.clear();
        script::AddInternalCall("ZazavEngine.GameObject::CompareTag(System.String)", &FakeCompareTag);
        script::AddInternalCall("ZazavEngine.LayerMask::NameToLayer(System.String)", &FakeNameToLayer);
    }
    void TearDown() override
    {
        // The rooted objects are let go before the base fixture's teardown runs.
        roots.clear();
        GameTestWorld::TearDown();
    }
    std::vector<script::Rooted<script::Object>> roots;
};

TEST_F(EngineBattleSceneTest, TheLoadedSceneGivesSpawnPointsSurfacesAndWakesItsBehaviours)
{
    EngineBattleScene& scene = EngineBattleScene::Instance();
    for (const char* name : {"b", "a", "off"})
    {
        ZazavEngine::GameObject* go = Scene::NewObject(name);
        auto* anchor = Scene::Add<FixedAnchor>(go);
        // Only "a" gets x 100; "b" and "off" both get 200, so the position check below also tells
        // which anchor came first.
        anchor->authoredPosition.Set(FixedVector3::FromRaw(name[0] == 'a' ? 100 : 200, 0, 0));
        anchor->facing = -1;
        if (std::string(name) == "off")
            Scene::active[go] = false;
    }
    std::vector<SceneSpawnPoint> points = scene.FindSpawnPoints();
    ASSERT_EQ(points.size(), 2u);
    SceneSetupServices::Install({}); // the engine reader is the default
    std::vector<SceneSpawnPoint> sorted = SceneQuery::FindSpawnPoints();
    ASSERT_EQ(sorted.size(), 2u);
    // "b" was created before "a", so "a" in front shows that the query does not simply keep
    // creation order.
    EXPECT_EQ(sorted[0].name, "a");
    EXPECT_EQ(sorted[0].position.x.raw, 100);
    EXPECT_EQ(sorted[0].facing, -1);

    ZazavEngine::GameObject* floor = Scene::NewObject("floor");
    Scene::layers[floor] = 12;
    g_Tags[floor] = SceneQuery::kSurfaceLayer;
    // Centre (0, 50, 0) and size (400, 0, 200) make a flat box at height 50 that spans x -200..200
    // and z -100..100.
    Scene::Add<FixedBoxVolume>(floor)->SetBox(FixedVector3::FromRaw(0, 50, 0), FixedVector3::FromRaw(400, 0, 200));
    ZazavEngine::GameObject* ledge = Scene::NewObject("ledge");
    Scene::layers[ledge] = 12;
    // The ledge has the surface layer but no tag, which is what puts it among the secondary
    // surfaces.
    Scene::Add<FixedBoxVolume>(ledge)->SetBox(FixedVector3::FromRaw(1000, 0, 0), FixedVector3::FromRaw(100, 0, 100));
    auto* behaviour = Scene::Add<BattleSceneBehaviour>(Scene::NewObject("set-up"));
    ZazavEngine::GameObject* markerObject = Scene::NewObject("marker");
    Scene::Add<SceneMarker>(markerObject);

    SceneQuery* q = SceneQuery::get_Instance();
    q->WakeSceneObjects();
    EXPECT_EQ(behaviour->setUpCount, 1);
    // The corner itself, x 400 / 2 = 200 and z 200 / 2 = 100, still counts as on the floor.
    EXPECT_EQ(q->GetSurfaceHeight(FixedVector3::FromRaw(200, 0, 100)).raw, 50);
    // One raw unit past the edge there is no surface, and the height is INT32_MIN; the ledge
    // starts only at x 950.
    EXPECT_EQ(q->GetSurfaceHeight(FixedVector3::FromRaw(201, 0, 0)).raw, INT32_MIN);
    EXPECT_TRUE(q->GetSurfaces().SecondaryContainsPoint(FixedVector3::FromRaw(1000, 0, 0), false));

    SceneQuery::HideSceneMarkers();
    EXPECT_FALSE(Scene::active[markerObject]);
    // The query is a shared instance, so what it collected from this test's objects must not stay
    // for the next one.
    SceneQuery::Reset();
}
} // namespace
