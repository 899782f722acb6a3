// The flow's installers in the running program: the game's image installs
// the real services, and an installer keeps the first service it was given:
// a second one is refused with one warning for the installer, null puts the
// default back.
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/flow/app/AppState.h"
#include "game/flow/app/StateScreens.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/ServiceSlot.h"
#include "game/simulation/motor/MotorWorld.h"
#include "tests/game/flow/FlowWorld.h"

namespace
{
using namespace zz::game;

class ServiceSlotTest : public flow_test::FlowWorld
{
};

TEST_F(ServiceSlotTest, TheGamesImageInstallsTheEnginesFlowServices)
{
    // Fetched first: typeid of a call is evaluated, which clang warns of.
    IGameMainServices& gameMain = GameMain::Services();
    IAppStateServices& appState = AppState::Services();
    IStateScreenServices& screens = IStateScreen::Services();
    EXPECT_NE(typeid(gameMain), typeid(IGameMainServices));
    EXPECT_NE(dynamic_cast<PhysicsMotorWorld*>(&MotorWorld::Get()), nullptr);
    EXPECT_NE(typeid(appState), typeid(IAppStateServices));
    EXPECT_NE(typeid(screens), typeid(IStateScreenServices));
}

// A stand-in motor world: only its identity matters here.
class StubWorld final : public GameMotorWorld
{
};

TEST_F(ServiceSlotTest, ASecondServiceIsRefusedWithOneWarningAndNullPutsTheDefaultBack)
{
    struct Installer
    {
        const char* name;
        std::function<void*()> current;
        std::function<void(bool first)> install; // first or second stand-in
        std::function<void()> reset;
        std::function<void()> restore;
    };
    static IGameMainServices mainA, mainB;
    static StubWorld worldA, worldB;
    static IAppStateServices statesA, statesB;
    static IStateScreenServices screensA, screensB;
    IGameMainServices* imageMain = &GameMain::Services();
    MotorWorld* imageWorld = &MotorWorld::Get();
    IAppStateServices* imageStates = &AppState::Services();
    IStateScreenServices* imageScreens = &IStateScreen::Services();
    const std::vector<Installer> installers = {
        {"GameMain.SetServices", [] { return static_cast<void*>(&GameMain::Services()); },
         [](bool first) { GameMain::SetServices(first ? &mainA : &mainB); }, [] { GameMain::SetServices(nullptr); },
         [&] { GameMain::SetServices(imageMain); }},
        {"MotorWorld.Set", [] { return static_cast<void*>(&MotorWorld::Get()); },
         [](bool first) { MotorWorld::Set(first ? &worldA : &worldB); }, [] { MotorWorld::Set(nullptr); },
         [&] { MotorWorld::Set(imageWorld); }},
        {"AppState.SetServices", [] { return static_cast<void*>(&AppState::Services()); },
         [](bool first) { AppState::SetServices(first ? &statesA : &statesB); }, [] { AppState::SetServices(nullptr); },
         [&] { AppState::SetServices(imageStates); }},
        {"IStateScreen.SetServices", [] { return static_cast<void*>(&IStateScreen::Services()); },
         [](bool first) { IStateScreen::SetServices(first ? &screensA : &screensB); },
         [] { IStateScreen::SetServices(nullptr); }, [&] { IStateScreen::SetServices(imageScreens); }},
    };
    for (const Installer& in : installers)
    {
        // The image's own is installed: a stand-in is refused, with one warning.
        game_test::Log().clear();
        in.install(true);
        const void* firstStandIns[] = {&mainA, &worldA, &statesA, &screensA};
        for (const void* standIn : firstStandIns)
            EXPECT_NE(in.current(), standIn) << in.name;
        ASSERT_EQ(game_test::CountLog(2), 1) << in.name;
        EXPECT_EQ(game_test::Log().back().text, std::string(in.name) + ServiceSlot<void>::kWarningSuffix);
        in.install(false);
        EXPECT_EQ(game_test::CountLog(2), 1) << in.name << ": warned once only";

        // Null, then the first stand-in; the second is refused without a warning.
        in.reset();
        const void* fallback = in.current();
        in.install(true);
        void* first = in.current();
        EXPECT_NE(first, fallback) << in.name;
        in.install(false);
        EXPECT_EQ(in.current(), first) << in.name;
        in.install(true);
        EXPECT_EQ(in.current(), first) << in.name << ": the same one again is no second";
        EXPECT_EQ(game_test::CountLog(2), 1) << in.name;
        in.reset();
        EXPECT_EQ(in.current(), fallback) << in.name;
        in.restore();
    }
}

} // namespace
