// The controllers with no input source installed: they read the engine's
// Input and Application calls, answered here by fakes that hold the keys,
// axes and platform a test sets.

#include <map>
#include <set>
#include <string>

#include "game/data/controller/Controllers.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;

std::set<int32_t> g_Keys;
std::map<std::string, float> g_Axes;
int32_t g_Platform = 0;
int g_AxisReads = 0;

int32_t FakeGetKeyInt(int32_t key)
{
    return g_Keys.count(key) != 0 ? 1 : 0;
}
float FakeGetAxis(script::String* name)
{
    ++g_AxisReads;
    auto it = g_Axes.find(game_test::Utf8(name));
    return it != g_Axes.end() ? it->second : 0.0f;
}
int32_t FakePlatform()
{
    return g_Platform;
}

class EngineInputTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        script::AddInternalCall("ZazavEngine.Input::GetKeyInt", &FakeGetKeyInt);
        script::AddInternalCall("ZazavEngine.Input::GetAxis", &FakeGetAxis);
        script::AddInternalCall("ZazavEngine.Application::get_platform", &FakePlatform);
        g_Keys.clear();
        g_Axes.clear();
        g_Platform = 0;
        g_AxisReads = 0;
    }
};
} // namespace

TEST_F(EngineInputTest, KeyboardReadsKeysAndOnTheIosPlayerAxes)
{
    KeyboardController k;
    g_Keys = {276, 275, 32};
    g_Axes[InputBindingSet::AxisName(1, 2)] = 0.75f;
    k.Update();
    EXPECT_EQ(k.GetHeld(), 4u | 8u | 128u);
    EXPECT_EQ(k.GetStick().x, 1.0f);
    EXPECT_EQ(g_AxisReads, 0); // not the iOS player: axes unread
    g_Platform = 8;
    k.Update();
    EXPECT_EQ(g_AxisReads, 4);
    EXPECT_TRUE(k.IsHeld(2));
    EXPECT_EQ(k.GetStick().y, 0.75f);
}

TEST_F(EngineInputTest, JoystickPollsItsButtonsAndTriggers)
{
    JoystickController j;
    j.SetJoystick(1);
    std::string kind = "XInputPad";
    j.Configure(&kind);
    g_Keys = {330 + 40 + 3}; // joystick 2, button 3: bit 7 in this layout
    g_Axes[JoystickController::AxisName(2, 10)] = 1.0f;
    j.Update();
    EXPECT_TRUE(j.IsHeld(1u << 7));
    EXPECT_TRUE(j.IsHeld(1u << 11));
    EXPECT_FALSE(j.IsHeld(1u << 8));
}
