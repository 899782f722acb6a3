// The run's road back from its battle: through the transit scene to the
// menu scene, whose state controller shows the home state by itself; and
// the run's quit once the home has shown for its frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/app/AppState.h"
#include "game/flow/app/MenuRoad.h"
#include "game/flow/app/StateScreens.h"
#include "game/flow/root/RunBattle.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;

class SceneNames : public IAppStateServices
{
public:
    std::string GetActiveSceneName() override { return scene; }
    void LoadScene(const std::string& name) override { loads.push_back(name); }
    void LoadSceneByIndex(int32_t) override {}
    void ApplyQualitySetting() override {}
    void SetSleepTimeout(int32_t) override {}
    void UnloadUnusedAssets() override {}
    void CollectGarbage() override {}
    std::string scene = "Battle";
    std::vector<std::string> loads;
};

class HomeScreens : public IStateScreenServices
{
public:
    void OpenHomeScreen() override { ++homes; }
    bool IsNearMaxRank() override { return false; }
    int32_t GetProgressStep() override { return 5; }
    void ResumeProgress() override {}
    int32_t GetPreviousState() override { return 0; }
    int homes = 0;
};

class MenuRoadTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        AppState::Reset();
        AppState::SetServices(nullptr); // the game image's own goes first
        AppState::SetServices(&scenes);
        IStateScreen::SetServices(nullptr); // the game image's own goes first
        IStateScreen::SetServices(&screens);
        game_test::Log().clear();
    }
    void TearDown() override
    {
        RunBattle::quit = nullptr;
        RunBattle::framesAfterLine = -1;
        MenuRoad::Uninstall();
        IStateScreen::SetServices(nullptr);
        AppState::Reset();
        AppState::SetServices(nullptr);
        GameTestWorld::TearDown();
    }
    static void RunSceneLoaded()
    {
        script::IEnumerator routine = AppState::SceneLoadedRoutine();
        while (routine.MoveNext())
        {
        }
    }
    SceneNames scenes;
    HomeScreens screens;
};

TEST_F(MenuRoadTest, AfterTheBattleTheTransitLeadsToTheMenuSceneWhichShowsItsHome)
{
    AppState::SetAppState(13);
    MenuRoad::ReturnToMenus();
    EXPECT_EQ(scenes.loads, std::vector<std::string>{"Transit"});
    EXPECT_FALSE(MenuRoad::IsHomeShown());

    scenes.scene = "Transit";
    RunSceneLoaded();
    EXPECT_EQ(scenes.loads, (std::vector<std::string>{"Transit", "Menu"}));
    EXPECT_EQ(AppState::GetCurrentState(), 6);

    // The menu scene: the controller wakes, the loaded routine leaves the
    // home entry to it, its start shows it.
    scenes.scene = "Menu";
    script::Rooted<MenuStateController> controller = script::New<MenuStateController>();
    controller->Awake();
    RunSceneLoaded();
    EXPECT_EQ(screens.homes, 0);
    controller->Start();
    EXPECT_EQ(screens.homes, 1);
    EXPECT_TRUE(MenuRoad::IsHomeShown());
    EXPECT_EQ(controller->GetHistory().Count(), 1);
    EXPECT_EQ(scenes.loads.size(), 2u); // no second menu load

    controller->OnDestroy();
    EXPECT_FALSE(MenuRoad::IsHomeShown());
}

TEST_F(MenuRoadTest, AMenuSceneOpenedFromNowhereGoesHomeAndAStoredMenuStateIsLeftToTheRoutine)
{
    scenes.scene = "Menu";
    script::Rooted<MenuStateController> controller = script::New<MenuStateController>();
    controller->Awake();
    controller->Start();
    EXPECT_EQ(screens.homes, 1);
    EXPECT_EQ(AppState::GetCurrentState(), 6);

    // State 7 stored on the way: the routine delivers it, the start adds nothing.
    script::Rooted<MenuStateController> second = script::New<MenuStateController>();
    AppState::currentState = 7;
    AppState::appState = 7;
    second->Awake();
    second->Start();
    EXPECT_EQ(second->GetScreen(), nullptr);
    controller->OnDestroy();
    second->OnDestroy();
}

// The run's frames after its line: it quits once the home has shown for
// kMenuFrames frames, or kMenuWaitFrames after the line with one warning.
TEST_F(MenuRoadTest, TheRunQuitsOnceTheHomeHasShownOrTheWaitIsOver)
{
    static bool shown = false;
    int quits = 0;
    RunBattle::quit = [&] { ++quits; };
    RunBattle::menuShown = [] { return shown; };
    const struct
    {
        int shownFrom; // -1: never
        int quitFrame;
        int warnings;
    } cases[] = {{0, RunBattle::kMenuFrames, 0},
                 {5, 5 + RunBattle::kMenuFrames - 1, 0},
                 {-1, RunBattle::kMenuWaitFrames, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shownFrom);
        quits = 0;
        game_test::Log().clear();
        RunBattle::framesAfterLine = 0;
        RunBattle::menuFrames = 0;
        int quitAt = -1;
        for (int frame = 1; frame <= RunBattle::kMenuWaitFrames + 20; ++frame)
        {
            shown = c.shownFrom >= 0 && frame >= c.shownFrom;
            RunBattle::OnMenuFrame();
            if (quits == 1 && quitAt < 0)
                quitAt = frame;
        }
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(quitAt, c.quitFrame);
        EXPECT_EQ(game_test::CountLog(2), c.warnings);
    }
}

} // namespace
