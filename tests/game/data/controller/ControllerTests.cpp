/*
 * Checks how key and axis readings become button bits, a stick vector and pressed or released
 * edges, for the keyboard and the joystick controller. The fixture installs a scripted input in
 * place of the device; a test fills in its keys and axes and calls Update, and the controllers
 * work out edges by comparing one Update with the one before. So the number and order of Update
 * calls is part of each case. Binding tables and name lookups are checked on their own.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "game/data/controller/Controllers.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelLog.h"

using namespace zz::game;

namespace
{
// A global, because the warning sink is a plain function and has no other place to keep its
// messages.
std::vector<std::string> g_Warnings;
void RecordWarning(TextView m)
{
    g_Warnings.emplace_back(m.begin(), m.end());
}

class ScriptedInput : public IControllerInput
{
public:
    bool GetKey(int32_t key) override
    {
        // Remembers which keys were asked for, so a test can show that a binding is really polled
        // and not just listed.
        polled.insert(key);
        return keys.count(key) != 0;
    }
    float GetAxis(const std::string& name) override
    {
        auto it = axes.find(name);
        // An axis nobody set reads as centred.
        return it == axes.end() ? 0.0f : it->second;
    }
    bool IsIosPlayer() override { return ios; }
    std::set<int32_t> keys, polled;
    std::map<std::string, float> axes;
    bool ios = false;
};

class ControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The input is held by pointer to a fixture member, so TearDown must take it out before
        // the fixture goes away.
        IControllerInput::Set(&input);
        previousSink = SetWarningSink(&RecordWarning);
        g_Warnings.clear();
    }
    void TearDown() override
    {
        IControllerInput::Set(nullptr);
        SetWarningSink(previousSink);
        // A test may have registered a handler with the address of one of its locals; it must not
        // stay behind.
        GameInput::SetResetHandler(nullptr);
    }
    ScriptedInput input;
    WarningSink previousSink = nullptr;
};
} // namespace

TEST_F(ControllerTest, KeyboardBitsVectorAndPressedRelease)
{
    KeyboardController k;
    // Bit 4 belongs to 276 and bit 8 to 275. With both down the first one wins, and it gives x =
    // +1; 275 alone gives -1.
    input.keys = {276, 275}; // Left and Right
    k.Update();
    EXPECT_EQ(k.GetHeld(), 4u | 8u);
    EXPECT_EQ(k.GetStick().x, 1.0f);
    EXPECT_TRUE(k.IsPressed(4));
    input.keys = {275};
    k.Update();
    EXPECT_EQ(k.GetStick().x, -1.0f);
    EXPECT_TRUE(k.IsReleased(4));
    // Bit 8 was already held in the update before, so it is no new press.
    EXPECT_FALSE(k.IsPressed(8));
    input.keys = {};
    k.Update();
    // Forced between updates: pressed on the next one.
    k.Force(1u << 17);
    k.Update();
    EXPECT_TRUE(k.IsPressed(1u << 17));
    EXPECT_EQ(k.GetPressed(), 1u << 17);
    k.Update();
    EXPECT_FALSE(k.IsPressed(1u << 17));
    EXPECT_TRUE(k.IsHeld(1u << 17));
    k.Unforce(1u << 17);
    k.Update();
    EXPECT_EQ(k.GetReleased(), 1u << 17);

    // The handler receives this counter by address. Reset must call it once and also drop the
    // forced bits.
    int resets = 0;
    GameInput::SetResetHandler([](void* c) { ++*static_cast<int*>(c); }, &resets);
    k.Force(2);
    k.Reset();
    EXPECT_EQ(k.forced, 0u);
    EXPECT_EQ(resets, 1);
}

TEST_F(ControllerTest, AxesFeedBitsOnlyOnTheIosPlayer)
{
    KeyboardController k;
    input.axes[InputBindingSet::AxisName(1, 1)] = -0.5f;
    input.axes[InputBindingSet::AxisName(1, 4)] = 0.3f;
    k.Update();
    // The axes are already pushed, but off the iOS player they give neither bits nor a stick
    // value.
    EXPECT_EQ(k.GetHeld(), 0u);
    EXPECT_EQ(k.GetStick().x, 0.0f);
    input.ios = true;
    k.Update();
    EXPECT_EQ(k.GetHeld(), 4u | (1u << 9));
    // The stick keeps the analogue amount, -0.5, instead of the full 1 a key gives.
    EXPECT_EQ(k.GetStick().x, -0.5f);
}

TEST_F(ControllerTest, LayoutsByTable)
{
    InputBindingSet set;
    set.LoadStandard(2);
    ASSERT_EQ(set.keys.size(), 16u);
    // Entry 4 ties a keyboard key and a joystick button to the same bit.
    EXPECT_EQ(set.keys[4].bit, 1u << 7);
    EXPECT_EQ(set.keys[4].keyCode, 32);
    EXPECT_EQ(set.keys[4].joystickKeyCode, 344);
    EXPECT_EQ(set.keys[15].keyCode, 27);
    EXPECT_EQ(set.keys[15].bit, 1u << 17);
    EXPECT_EQ(set.keys[13].hintIndex, 20);
    ASSERT_EQ(set.axes.size(), 4u);
    // The axis names follow the player number passed in, here 2.
    EXPECT_EQ(set.axes[3].axisName, InputBindingSet::AxisName(2, 4));
    EXPECT_EQ(set.axes[3].negBit, 1u << 8);
    EXPECT_EQ(set.axes[1].axisIndex, 2);

    KeyboardController k;
    // The argument counts from 0 while player counts from 1, so layout 1 is player 2. The layout
    // has keys only, no axes.
    k.SelectLayout(1);
    EXPECT_EQ(k.player, 2);
    ASSERT_EQ(k.bindings.keys.size(), 11u);
    EXPECT_TRUE(k.bindings.axes.empty());
    struct Case
    {
        int32_t key;
        uint32_t bit;
    } cases[] = {{261, 1}, {258, 2}, {257, 4}, {259, 8}, {44, 128}, {117, 32}, {105, 64}, {54, 256}, {57, 2048}};
    for (const Case& c : cases)
    {
        // Replaces the whole set, so the previous key is up again and exactly one bit may be held.
        input.keys = {c.key};
        k.Update();
        EXPECT_EQ(k.GetHeld(), c.bit) << c.key;
    }
    for (const KeyBinding& b : k.bindings.keys)
        EXPECT_EQ(b.hintIndex, 23);
}

TEST_F(ControllerTest, JoystickForcedBitsAreNeverPressedAndTriggersNeedTheEnd)
{
    JoystickController j;
    // Counts from 0 here, while AxisName counts from 1: joystick 0 reads the axes named with 1.
    j.SetJoystick(0);
    std::string kind = "XInputPad";
    j.Configure(&kind);
    j.Update();
    j.Force(1u << 5);
    j.Update();
    EXPECT_TRUE(j.IsHeld(1u << 5));
    // Unlike on the keyboard, a forced bit is held at once but not reported as pressed, not even
    // in its first update.
    EXPECT_FALSE(j.IsPressed(1u << 5));
    j.Unforce(1u << 5);

    std::string trigger = JoystickController::AxisName(1, 9); // entry 7: bit 8
    // A trigger has to reach the very end of its range: 0.99 is not enough, while 1 and -1 both
    // are.
    input.axes[trigger] = 0.99f;
    j.Update();
    EXPECT_FALSE(j.IsHeld(1u << 8));
    input.axes[trigger] = 1.0f;
    j.Update();
    EXPECT_TRUE(j.IsHeld(1u << 8));
    input.axes[trigger] = -1.0f;
    j.Update();
    EXPECT_TRUE(j.IsHeld(1u << 8));
}

TEST_F(ControllerTest, FullRightStickZeroesTheLeftOnFramesThreeAndFour)
{
    JoystickController j;
    std::string kind = "GenericPad";
    j.Configure(&kind);
    // Configure fills the axis names, so it has to run before they are used as keys here.
    input.axes[j.axisNames[0]] = 0.5f;  // left pushed
    input.axes[j.axisNames[2]] = -1.0f; // right full (inverted: +1)
    std::vector<bool> zeroed;
    for (int frame = 1; frame <= 6; ++frame)
    {
        j.Update();
        zeroed.push_back(j.GetStick().x == 0.0f && j.GetStick().y == 0.0f);
    }
    // Holding the right stick fully over blanks the left one for two frames, the third and fourth,
    // and then lets it through again although nothing has moved.
    EXPECT_EQ(zeroed, (std::vector<bool>{false, false, true, true, false, false}));
    EXPECT_EQ(j.GetStick().x, 1.0f);
    EXPECT_TRUE(j.IsHeld(4)); // inverted x: +1 is bit 2
    j.ResetState();
    // The frame count is cleared, so the next full push starts counting from the beginning.
    EXPECT_EQ(j.strongAimFrames, 0);
}

TEST_F(ControllerTest, JoystickKindsButtonsAndNames)
{
    JoystickController j;
    // Joystick 2, button 3 maps to key code 373, and the last argument is a bit index: 5 gives the
    // mask 32.
    j.AddButton(2, 3, 5);
    EXPECT_EQ(j.buttons.back().keyCode, 373);
    input.keys = {373};
    j.Update();
    EXPECT_TRUE(input.polled.count(373));
    EXPECT_TRUE(j.IsHeld(32));

    std::string bad = "Steering";
    // An unknown kind is not an error: it warns and returns 3, for which there is no layout. A
    // null name throws.
    EXPECT_EQ(JoystickController::KindFromName(&bad), 3);
    EXPECT_EQ(g_Warnings.size(), 1u);
    EXPECT_THROW(JoystickController::KindFromName(nullptr), NullReferenceError);
    EXPECT_EQ(JoystickController::LayoutFor(3), nullptr);
    j.SetJoystick(1);
    j.Configure(&bad); // falls back to the first table, with a second warning
    // Configure adds two to the first warning, one for the unknown name and one for falling back.
    EXPECT_EQ(g_Warnings.size(), 3u);
    EXPECT_EQ(j.axisNames[0], JoystickController::AxisName(2, 1));
    EXPECT_EQ(j.buttons.size(), 7u);
    EXPECT_EQ(j.axisButtons.size(), 2u);

    struct NameCase
    {
        const char* name;
        int32_t index;
        uint32_t mask;
    } cases[] = {{"Left", 2, 4},         {"Down", 1, 2},          {"Fire", 5, 32},          {"Block", 6, 64},
                 {"Chat", 21, 1u << 21}, {"Emote", 22, 1u << 22}, {"Cancel", 18, 1u << 18}, {"Nope", 4, 0}};
    // For known names the mask is 1 shifted by the index, so Left is 2 and 4. An unknown name
    // gives index 4 but mask 0, so only the mask tells it from a real entry.
    for (const NameCase& c : cases)
    {
        std::string n = c.name;
        EXPECT_EQ(InputBits::BitIndexFromName(&n), c.index) << c.name;
        EXPECT_EQ(InputBits::BitMaskFromName(&n), c.mask) << c.name;
    }
    // Null is treated like an unknown name and does not throw, unlike in KindFromName.
    EXPECT_EQ(InputBits::BitIndexFromName(nullptr), 4);
    EXPECT_EQ(InputBits::BitMaskFromName(nullptr), 0u);
    // The bit number wraps at 32: 33 counts as 1 and gives 2.
    EXPECT_EQ(InputBits::BitFor(33), 2u);
    std::string hold = "Hold", other = "x";
    EXPECT_EQ(InputBits::ModeFromName(&hold), 2);
    EXPECT_EQ(InputBits::ModeFromName(&other), 0);
    EXPECT_EQ(InputBits::KeyBitPairs().size(), 6u);
    EXPECT_EQ(InputBits::KeyBitPairs()[4], (std::pair<int32_t, uint32_t>{115, 32}));
}
