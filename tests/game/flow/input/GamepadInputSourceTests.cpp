// The gamepad source on scripted bindings: axis thresholds, forced bits
// through pressed/held/released, Reset, the default set, the null service.
#include <gtest/gtest.h>

#include "game/flow/input/GamepadInputSource.h"

namespace
{
using zz::game::GamepadInputSource;

// Drives a GamepadInputSource through scripted bindings. Axis and Button are plain functions with
// no context argument, so the values they return and the argument Axis receives live in globals. A
// test sets a global or forces a bit, calls Poll and reads the resulting bits; since pressed, held
// and released change from one poll to the next, the number of Poll calls is part of each check.
// The last two tests use no fixture and cover the default bindings and the null platform service.
float g_Axis = 0.0f;
bool g_Button = false;
// The argument of the latest Axis call. SetUp does not reset it, so a test must poll before
// reading it.
int32_t g_Joystick = -1;
int g_Resets = 0;
float Axis(int32_t j)
{
    g_Joystick = j;
    return g_Axis;
}
bool Button(int32_t)
{
    return g_Button;
}

class GamepadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Axis = 0.0f;
        g_Button = false;
        g_Resets = 0;
        GamepadInputSource::inputReset = [] { ++g_Resets; };
        // The first bit is for the negative side, 1 << 2 = 0x4, the second for the positive side,
        // 1 << 3 = 0x8. The button below gives 1 << 17 = 0x20000.
        pad.AddAxis(&Axis, 2, 3);
        pad.AddButton(&Button, 17);
    }
    // The hook is static and would otherwise outlast the test that set it.
    void TearDown() override { GamepadInputSource::inputReset = nullptr; }
    GamepadInputSource pad;
};

TEST_F(GamepadTest, AxisValuesSetTheirBitOnlyBeyondAQuarter)
{
    // 0.25 is exact as a float, so the first two cases sit right on the limit, which does not
    // count. Going from 1.0 to -1.0 also shows that a poll drops the opposite bit of the poll
    // before.
    const std::pair<float, int32_t> cases[] = {{0.25f, 0},      {-0.25f, 0}, {0.0f, 0},   {0.2501f, 0x8},
                                               {-0.2501f, 0x4}, {1.0f, 0x8}, {-1.0f, 0x4}};
    pad.SetPlayer(1);
    for (auto [value, bits] : cases)
    {
        SCOPED_TRACE(value);
        g_Axis = value;
        pad.Poll();
        EXPECT_EQ(pad.GetBits(), bits);
    }
    // Player 1 reaches the axis function as 2.
    EXPECT_EQ(g_Joystick, 2);
}

TEST_F(GamepadTest, AForcedBitIsPressedUntilPolledThenHeldAndReleasedAfterTheNextPoll)
{
    const int32_t bit = GamepadInputSource::Mask(5);
    pad.ForceBits(bit);
    // Pressed from the forcing until the poll takes it in; held from then on.
    EXPECT_TRUE(pad.IsPressed(bit));
    EXPECT_EQ(pad.GetPressedBits(), bit);
    EXPECT_FALSE(pad.IsHeld(bit));
    pad.Poll();
    EXPECT_FALSE(pad.IsPressed(bit));
    EXPECT_TRUE(pad.IsHeld(bit));
    // Nothing forces the bit again before this poll: a forced bit stays until ReleaseBits.
    pad.Poll();
    EXPECT_FALSE(pad.IsPressed(bit));
    EXPECT_TRUE(pad.IsHeld(bit));
    pad.ReleaseBits(bit);
    EXPECT_FALSE(pad.IsReleased(bit)); // still in the current poll's bits
    pad.Poll();
    EXPECT_TRUE(pad.IsReleased(bit));
    EXPECT_EQ(pad.GetReleasedBits(), bit);
    // Released lasts for one poll; this one ends it.
    pad.Poll();
    EXPECT_FALSE(pad.IsReleased(bit));
}

TEST_F(GamepadTest, AButtonSetsItsMaskAndResetKeepsThePreviousBits)
{
    g_Button = true;
    pad.Poll();
    EXPECT_EQ(pad.GetBits(), 0x20000);
    pad.ForceBits(0x1);
    // The button is still down, so this poll gives 0x20000 | 0x1 = 0x20001, the value Reset must
    // leave in the previous bits.
    pad.Poll();
    pad.Reset();
    EXPECT_EQ(pad.GetBits(), 0);
    EXPECT_EQ(pad.GetForcedBits(), 0);
    EXPECT_EQ(pad.GetPreviousBits(), 0x20001);
    EXPECT_EQ(g_Resets, 1);
    EXPECT_EQ(pad.GetStick().x, 0.0f);
}

TEST(GamepadDefaults, TheDefaultSetBindsItsBitsInOrderWithSharedFunctions)
{
    GamepadInputSource a, b;
    a.AddDefaultBindings();
    b.AddDefaultBindings();
    std::vector<int32_t> buttons;
    for (const auto& binding : a.GetButtonBindings())
        buttons.push_back(binding.bits);
    EXPECT_EQ(buttons,
              (std::vector<int32_t>{1 << 7, 1 << 6, 1 << 5, 1 << 8, 1 << 9, 1 << 10, 1 << 11, 1 << 17, 1 << 18}));
    std::vector<std::pair<int32_t, int32_t>> axes;
    for (const auto& binding : a.GetAxisBindings())
        axes.push_back({binding.negativeBits, binding.positiveBits});
    // Bits 8 to 11 are in the button list as well, so a button or an axis can set them.
    EXPECT_EQ(axes, (std::vector<std::pair<int32_t, int32_t>>{
                        {1 << 2, 1 << 3}, {1 << 0, 1 << 1}, {1 << 10, 1 << 11}, {1 << 8, 1 << 9}}));
    // Index 7 is the 1 << 17 binding; both sources must hold the same function for it, not one
    // each.
    EXPECT_EQ(a.GetButtonBindings()[7].isDown, b.GetButtonBindings()[7].isDown);
}

TEST(NullPlatformServiceTest, EveryOperationAnswersNothing)
{
    zz::game::NullPlatformService s;
    zz::game::IPlatformService& p = s;
    p.Initialize();
    p.Update();
    EXPECT_FALSE(p.SignIn());
    EXPECT_EQ(p.GetUserCount(), 0);
    EXPECT_EQ(p.GetCompletion(), 0.0f);
    EXPECT_EQ(p.GetName(), zz::game::NullPlatformService::kName);
    p.OnQuit();
}

} // namespace
