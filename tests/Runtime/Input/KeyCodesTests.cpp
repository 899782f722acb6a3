/*
 * Checks the two-way mapping between key names and key codes, the arithmetic that places joystick
 * buttons in the code range, and the registry that numbers joysticks by name. The key tests share
 * one global name map, which the fixture makes sure exists before each of them. The registry test
 * uses a fake platform and a virtual clock, so it can remove a pad and pass the refresh interval
 * at exact moments.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Input/InputPlatform.h"
#include "Runtime/Input/KeyCodes.h"
#include "platform/clock/Clock.h"

namespace
{
struct KeyCodes : testing::Test
{
    // Runs before each test, so a test that destroys the map does not affect the next one.
    void SetUp() override { CreateKeyNameMap(); }
};

TEST_F(KeyCodes, NamesToCodes)
{
    // Several entries are the first or last of a numbered run, where an offset error would show:
    // "world 95" is 160 + 95 = 255, and "joystick 11 button 19" is 350 + 20 * 10 + 19 = 569. Code
    // 0 stands for no key, which is also the answer for unknown names and numbers past a run's
    // end.
    struct
    {
        const char* name;
        int code;
    } cases[] = {{"space", 32},
                 {"left ctrl", 306},
                 {"mouse 0", 323},
                 {"mouse 6", 329},
                 {"joystick button 0", 330},
                 {"joystick button 19", 349},
                 {"joystick 1 button 0", 350},
                 {"joystick 2 button 0", 370},
                 {"joystick 11 button 19", 569},
                 {"backspace", 8},
                 {"escape", 27},
                 {"0", 48},
                 {"@", 64},
                 {"[", 91},
                 {"`", 96},
                 {"a", 97},
                 {"z", 122},
                 {"delete", 127},
                 {"world 0", 160},
                 {"world 95", 255},
                 {"[0]", 256},
                 {"[9]", 265},
                 {"enter", 271},
                 {"equals", 272},
                 {"page down", 281},
                 {"f1", 282},
                 {"f15", 296},
                 {"numlock", 300},
                 {"undo", 322},
                 {"Space", 0},
                 {"", 0},
                 {"joystick 12 button 0", 0},
                 {"joystick 1 button 20", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(KeyCodeFromName(c.name), c.code) << c.name;
}

TEST_F(KeyCodes, CodesToNamesRoundTripAndAreUnique)
{
    // Gaps inside the range, such as 65 and 90, are treated like codes outside it: both give an
    // empty name.
    for (int code : {0, 37, 65, 90, 128, 297, 570, -1, 1 << 30})
        EXPECT_EQ(KeyNameFromCode(code), "") << code;
    EXPECT_EQ(KeyNameFromCode(271), "enter");
    EXPECT_EQ(KeyNameFromCode(13), "return");
    EXPECT_EQ(KeyNameFromCode(92), "\\");

    std::set<std::string> seen;
    int named = 0;
    for (int code = 0; code < kKeyCodeCount; code++)
    {
        std::string name = KeyNameFromCode(code);
        if (name.empty())
            continue;
        named++;
        // insert reports false for a name seen before. Two codes sharing a name could not both
        // survive the way back to a code.
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_EQ(KeyCodeFromName(name), code) << name;
    }
    // 7 + 31 + 32 + 1 + 96 + 17 + 9 + 15 + 23 + 7 + 240
    EXPECT_EQ(named, 478);
}

TEST_F(KeyCodes, JoystickButtons)
{
    // Joystick 0 gives the name without a joystick number.
    EXPECT_EQ(JoystickButtonName(0, 5), "joystick button 5");
    EXPECT_EQ(JoystickButtonName(2, 0), "joystick 2 button 0");
    EXPECT_EQ(JoystickButtonKeyCode(0, 5), 335);
    EXPECT_EQ(JoystickButtonKeyCode(2, 0), 370);
    EXPECT_EQ(JoystickButtonKeyCode(12, 0), 0);
    EXPECT_EQ(JoystickButtonKeyCode(1, 20), 0);
    EXPECT_EQ(JoystickButtonKeyCode(-1, 0), 0);
    for (int j = 1; j <= 11; j++)
        for (int b = 0; b < 20; b++)
            ASSERT_EQ(JoystickButtonKeyCode(j, b), 350 + 20 * (j - 1) + b);
}

TEST_F(KeyCodes, MapRebuiltAfterShutdown)
{
    DestroyKeyNameMap();
    EXPECT_EQ(KeyCodeFromName("space"), 0);
    CreateKeyNameMap();
    // Building again over an existing map must leave lookups intact.
    BuildKeyNameMap();
    EXPECT_EQ(KeyCodeFromName("space"), 32);
}

struct FakePads : InputPlatform
{
    std::vector<std::string> names;
    // Mutable because the query is const; it lets the test count how often the registry asks the
    // platform.
    mutable int countQueries = 0;
    int GetJoystickCount() const override
    {
        countQueries++;
        return int(names.size());
    }
    void GetJoystickName(int index, char* buffer, size_t size) const override
    {
        std::strncpy(buffer, names[index].c_str(), size - 1);
    }
};

TEST(JoystickNames, SystemJoysticksCountFirst)
{
    FakePads pads;
    pads.names = {"Pad A", "Pad B"};
    SetInputPlatform(&pads);
    VirtualClock clock(100.0);
    JoystickNameRegistry registry(&clock);

    EXPECT_EQ(registry.Find("Remote"), -1);
    EXPECT_EQ(registry.Find(nullptr), -1);
    EXPECT_EQ(pads.countQueries, 0); // no refresh for unknown names
    // The two system pads take indices 0 and 1, so the first registered name gets 2.
    EXPECT_EQ(registry.FindOrAdd("Remote"), 2);
    EXPECT_EQ(registry.FindOrAdd("Wand"), 3);
    EXPECT_EQ(registry.Find("Remote"), 2);
    EXPECT_EQ(pads.countQueries, 1); // several calls within one second

    registry.SetConnected("Wand", false);
    // This list holds registered names alone, so "Wand" is at 1 here although its joystick index
    // is 3.
    EXPECT_FALSE(registry.GetRegisteredJoysticks()[1].connected);
    EXPECT_TRUE(registry.GetRegisteredJoysticks()[0].connected);

    // A pad goes away: after the next refresh the indices shift down.
    pads.names.pop_back();
    clock.Advance(0.5);
    // Half a second is within the refresh interval, so the old count of two pads still applies: 2
    // + 1 = 3.
    EXPECT_EQ(registry.Find("Wand"), 3);
    clock.Advance(0.6);
    // Now 1.1 s have passed, the platform is asked again and reports one pad: 1 + 1 = 2.
    EXPECT_EQ(registry.Find("Wand"), 2);
    EXPECT_EQ(pads.countQueries, 2);
    ASSERT_EQ(registry.GetSystemJoysticks().size(), 1u);
    EXPECT_EQ(registry.GetSystemJoysticks()[0], "Pad A");
    // The fake is a local object, so the global pointer must not outlive it.
    SetInputPlatform(nullptr);
}
} // namespace
