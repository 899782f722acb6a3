// The battle's cameras over a fake engine scene: the wrapper the game main's
// start-up installs around the battle's presentation forwards to it; at the
// battle's begin the camera manager's stack is reset, the game root's follow
// view goes on it aimed at the local fighter and its overview on top, aimed
// at the registry's first fighter; without a manager or without views
// nothing is pushed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/effects/SceneCameraManager.h"
#include "game/effects/cameras/CameraRigs.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/root/BattleCameras.h"
#include "game/flow/root/GameRoot.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeEffectsEngine.h"

namespace
{
using namespace zz::game;
using Engine = game_test::FakeEffectsEngine;
using Scene = game_test::FakeUnitScene;
using ZazavEngine::Vector3;

struct RecordingPresentation : IBattlePresentation
{
    std::vector<std::string> calls;
    void PlayMusic(const std::string& name) override { calls.push_back("music " + name); }
    void StopTracks(bool) override { calls.push_back("stop"); }
    void SetUpCameras(BattleSession&) override { calls.push_back("cameras"); }
    void ResetCameraViews() override { calls.push_back("reset"); }
};

class BattleCamerasTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        Engine::Install(&roots);
        saved = &BattleFlowHooks::Presentation();
        BattleFlowHooks::SetPresentation(nullptr);
        BattleFlowHooks::SetPresentation(&inner);
        InstallBattleCameras();
        record.emplace(1, 0, 2, "Arena");
        session.emplace(*record);
        game_test::Log().clear();
    }
    void TearDown() override
    {
        if (manager != nullptr && SceneCameraManager::get_Instance() == manager)
            manager->OnDestroy();
        if (root != nullptr)
            root->OnDestroy();
        delete UnitRegistry::InstanceIfExists();
        session.reset();
        BattleFlowHooks::SetPresentation(nullptr);
        BattleFlowHooks::SetPresentation(saved);
        roots.clear();
        GameTestWorld::TearDown();
    }
    void MakeManager()
    {
        ZazavEngine::GameObject* go = Scene::NewObject("Main Camera");
        Scene::Add<ZazavEngine::Camera>(go);
        manager = Scene::Add<SceneCameraManager>(go);
        manager->Awake();
    }
    OrbitCamera* MakeView(const char* name, float height, float elevation, float distance)
    {
        auto* view = Scene::Add<OrbitCamera>(Scene::NewObject(name));
        view->height = height, view->elevation = elevation, view->distance = distance;
        view->orbiting = false;
        view->MakePersistent();
        return view;
    }
    // The root with both views, two fighters: slot 0 at x -3, slot 1 at x 5.
    void MakeBattle()
    {
        root = Scene::Add<GameRoot>(Scene::NewObject("World"));
        root->minX = -10.0f, root->maxX = 10.0f;
        follow = MakeView("Follow", 1.5f, 3.0f, 8.0f);
        overview = MakeView("Overview", 0.0f, 14.0f, 40.0f);
        root->followView = follow;
        root->overviewView = overview;
        auto* registry = new UnitRegistry();
        const float xs[2] = {-3.0f, 5.0f};
        for (float x : xs)
        {
            Unit* u = Scene::Add<Unit>(Scene::NewObject("fighter"));
            u->get_transform()->set_position(Vector3{x, 1.0f, -2.0f});
            registry->get_Units().push_back(u);
            session->slots.push_back(u);
        }
        session->playerIndex = 1;
    }

    std::vector<script::Rooted<script::Object>> roots;
    IBattlePresentation* saved = nullptr;
    RecordingPresentation inner;
    std::optional<BattleStartRecord> record;
    std::optional<BattleSession> session;
    SceneCameraManager* manager = nullptr;
    GameRoot* root = nullptr;
    OrbitCamera* follow = nullptr;
    OrbitCamera* overview = nullptr;
};

TEST_F(BattleCamerasTest, TheWrapperIsInstalledOnceAndForwardsThePresentation)
{
    IBattlePresentation& shown = BattleFlowHooks::Presentation();
    auto* cameras = dynamic_cast<BattleCameraPresentation*>(&shown);
    ASSERT_NE(cameras, nullptr);
    EXPECT_EQ(cameras->Inner(), &inner);
    InstallBattleCameras();
    EXPECT_EQ(&BattleFlowHooks::Presentation(), &shown);
    shown.PlayMusic("Stage");
    shown.StopTracks(true);
    shown.ResetCameraViews();
    EXPECT_EQ(inner.calls, (std::vector<std::string>{"music Stage", "stop", "reset"}));
}

TEST_F(BattleCamerasTest, TheFollowViewAimsAtTheLocalFighterAndTheOverviewGoesOnTop)
{
    MakeManager();
    MakeBattle();
    BattleFlowHooks::Presentation().SetUpCameras(*session);

    EXPECT_EQ(inner.calls, std::vector<std::string>{"cameras"});
    ASSERT_EQ(manager->GetViewCount(), 2);
    EXPECT_EQ(manager->GetViewAt(0), follow);
    EXPECT_EQ(manager->GetTopView(), overview);
    EXPECT_EQ(follow->GetTarget(), session->slots[1]->get_transform());
    EXPECT_EQ(overview->GetTarget(), session->slots[0]->get_transform());
    // Angle 0: target + (0, height + elevation, -distance); a portrait
    // screen's edges leave x as it is. The manager takes the top view's pose.
    const Vector3 at = overview->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, -3.0f);
    EXPECT_FLOAT_EQ(at.y, 15.0f);
    EXPECT_FLOAT_EQ(at.z, -42.0f);
    const Vector3 camera = manager->get_transform()->get_position();
    EXPECT_FLOAT_EQ(camera.y, 15.0f);
    EXPECT_FLOAT_EQ(camera.z, -42.0f);
    const Vector3 behind = follow->get_transform()->get_position();
    EXPECT_FLOAT_EQ(behind.x, 5.0f);
    EXPECT_FLOAT_EQ(behind.z, -10.0f);
    ASSERT_FALSE(game_test::Log().empty());
    EXPECT_EQ(game_test::Log().back().text, std::string(BattleCameraPresentation::kOverviewLine) + "(-3, 15, -42)");

    // A gone slot unit: the registry's second list stands in (none here).
    EXPECT_EQ(BattleCameraPresentation::FollowedUnit(*session), session->slots[1]);
    session->playerIndex = 5;
    EXPECT_EQ(BattleCameraPresentation::FollowedUnit(*session), nullptr);
}

TEST_F(BattleCamerasTest, WithoutAManagerOrViewsNothingIsPushed)
{
    MakeBattle();
    BattleFlowHooks::Presentation().SetUpCameras(*session);
    EXPECT_EQ(inner.calls, std::vector<std::string>{"cameras"});
    EXPECT_EQ(game_test::CountLog(2), 0);

    MakeManager();
    manager->PushView(MakeView("Sample", 1.5f, 3.0f, 5.0f), false);
    root->followView = nullptr;
    root->overviewView = nullptr;
    BattleFlowHooks::Presentation().SetUpCameras(*session);
    EXPECT_EQ(manager->GetViewCount(), 0); // the stack is reset all the same
    ASSERT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(game_test::Log().back().text, BattleCameraPresentation::kNoViewsWarning);
}

// Two fighters and an arena for the framing view, as the scene would give.
struct FramingScene : IFighterViewSource
{
    std::optional<FighterFrame> fighters[2];
    bool root = true;
    float lower = -10.0f, upper = 10.0f;
    bool HasRegistry() override { return true; }
    std::optional<FighterFrame> ActiveFighter(int team) override { return fighters[team]; }
    bool HasGameRoot() override { return root; }
    std::optional<Vector3> RosterPosition(int) override { return std::nullopt; }
    Vector3 HorizontalAxis() override { return Vector3{1.0f, 0.0f, 0.0f}; }
    float ArenaLower() override { return lower; }
    float ArenaUpper() override { return upper; }
    static FighterFrame At(float x)
    {
        FighterFrame f;
        f.position = Vector3{x, 1.1f, -2.0f};
        f.shape = Vector3{1.0f, 1.0f, 1.0f};
        f.bodyRadius = 0.5f;
        return f;
    }
};

TEST(FighterFramingViewTest, StandsBehindTheFightersAtTheFramedDistanceAndKeepsXWithinTheEdges)
{
    FramingScene scene;
    FighterFramingView view;
    view.minimumDistance = 9.0f, view.maximumHorizontalDistance = 16.0f, view.maximumVerticalDistance = 16.0f;
    view.horizontalSpreadFactor = 0.5f, view.verticalFactor = 0.2f;
    view.height = 3.5f, view.distance = 10.0f, view.lookHeight = 0.9f;

    struct Case
    {
        float a, b;     // the fighters' x
        float lower;    // the left edge
        float x;        // where the camera stands along the axis
        float distance; // how far back
    };
    // Extents reach 4 either side of a fighter (radius 0.5 * 8): fighters
    // 2 apart span 10 -> 9 + 5 = 14; 8 apart span 16 -> 17, clamped to 16.
    // A centre left of the edge moves onto it.
    const Case cases[] = {{-1, 1, -10, 0, 14}, {-3, 5, -10, 1, 16}, {-9, -7, -4, -4, 14}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.a);
        scene.fighters[0] = FramingScene::At(c.a);
        scene.fighters[1] = FramingScene::At(c.b);
        scene.lower = c.lower;
        ViewPose pose;
        ASSERT_TRUE(view.Frame(scene, pose));
        EXPECT_NEAR(view.distance, c.distance, 1e-4f);
        EXPECT_NEAR(view.height, 3.5f / 10.0f * c.distance, 1e-4f);
        EXPECT_NEAR(pose.position.x, c.x, 1e-4f);
        EXPECT_NEAR(pose.lookAt.x, c.x, 1e-4f);
        // Behind across the axis, looking at the fighters' middle.
        EXPECT_NEAR(pose.lookAt.y, 1.1f + 0.9f, 1e-4f);
        EXPECT_NEAR(pose.position.z, -c.distance, 1e-4f);
        EXPECT_NEAR(pose.position.y - pose.lookAt.y, view.height, 1e-4f);
        view.height = 3.5f, view.distance = 10.0f;
    }
}

TEST(FighterFramingViewTest, WithoutTheGameRootTheCameraIsNotClampedAndAFailedFramingKeepsThePose)
{
    // The camera's own clamp, for any axis: only the part along the axis moves.
    ViewPose far = FighterFramingView::Place(Vector3{40, 0, 0}, Vector3{1, 0, 0}, 10.0f, 2.0f, true, -31.5f, 31.5f);
    EXPECT_FLOAT_EQ(far.position.x, 31.5f);
    EXPECT_FLOAT_EQ(far.position.z, -10.0f);
    ViewPose free = FighterFramingView::Place(Vector3{40, 0, 0}, Vector3{1, 0, 0}, 10.0f, 2.0f, false, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(free.position.x, 40.0f);

    FramingScene scene;
    scene.root = false;
    scene.lower = 0.0f, scene.upper = 0.0f;
    scene.fighters[0] = FramingScene::At(-30.0f);
    scene.fighters[1] = FramingScene::At(-20.0f);
    FighterFramingView view;
    ViewPose pose;
    ASSERT_TRUE(view.Frame(scene, pose));
    EXPECT_FLOAT_EQ(pose.position.x, -25.0f);

    // A fighter without its view child: no pose, the reason given.
    scene.fighters[1]->hasChild = false;
    std::string error;
    const float distance = view.distance;
    EXPECT_FALSE(view.Frame(scene, pose, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(view.distance, distance);
}

TEST_F(BattleCamerasTest, AFramingOverviewGoesOnTopAndTheManagerTakesItsPose)
{
    MakeManager();
    MakeBattle();
    auto* framing = Scene::Add<FighterFramingView>(Scene::NewObject("Framing"));
    framing->MakePersistent();
    root->overviewView = framing;
    BattleFlowHooks::Presentation().SetUpCameras(*session);
    ASSERT_EQ(manager->GetTopView(), framing);
    // No teams here: the framing aims at its target, the first fighter, and
    // stands the Part's 34 back and 14 up (no fighter widened it).
    EXPECT_EQ(framing->GetTarget(), session->slots[0]->get_transform());
    const Vector3 at = framing->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, -3.0f);
    EXPECT_FLOAT_EQ(at.y, 15.0f);
    EXPECT_FLOAT_EQ(at.z, -36.0f);
    const Vector3 camera = manager->get_transform()->get_position();
    EXPECT_FLOAT_EQ(camera.z, -36.0f);
}

} // namespace
