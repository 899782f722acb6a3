// The battle's cameras over a fake engine scene: the wrapper the game main's
// start-up installs around the battle's presentation forwards to it; at the
// battle's begin the camera manager's stack is reset, the game root's follow
// view goes on it aimed at the local fighter and its overview on top, aimed
// at the registry's first fighter; without a manager or without views
// nothing is pushed.
#include <gtest/gtest.h>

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

} // namespace
