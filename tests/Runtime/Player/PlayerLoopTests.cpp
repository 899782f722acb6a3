#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "platform/clock/Clock.h"
#include "tests/support/LogCapture.h"

namespace
{
const char* const kRecursionMessage =
    "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. Please "
    "contact Customer Support with a sample project so that we can reproduce the problem and troubleshoot it.";

std::vector<int> g_Calls;

template <int N>
void Record()
{
    g_Calls.push_back(N);
}

template <int... N>
constexpr std::array<PlayerLoopHook, sizeof...(N)> MakeRecorders(std::integer_sequence<int, N...>)
{
    return {&Record<N>...};
}
const auto kRecorders = MakeRecorders(std::make_integer_sequence<int, kPlayerLoopSlotCount>());

// The call order of one pass as the slot table lists it, written out
// independently of the loop's own tables.
std::vector<int> ExpectedPass(int fixedSteps)
{
    std::vector<int> order = {0, 1, 3, 2};
    for (int s = 4; s <= 31; s++)
        order.push_back(s);
    for (int step = 0; step < fixedSteps; step++)
        for (int s = 32; s <= 42; s++)
            order.push_back(s);
    for (int s = 43; s <= 63; s++)
        order.push_back(s);
    for (int s : {67, 68, 64, 65, 66})
        order.push_back(s);
    for (int s = 69; s <= 86; s++)
        order.push_back(s);
    order.push_back(98);
    for (int s = 88; s <= 97; s++)
        order.push_back(s);
    return order;
}

struct Loop : testing::Test
{
    VirtualClock clock{50.0};
    TimeManager time{&clock, true};

    void SetUp() override
    {
        std::memset(PlayerLoopHooks, 0, sizeof(PlayerLoopHooks));
        g_Calls.clear();
        SetTimeManager(&time);
    }
    void TearDown() override
    {
        std::memset(PlayerLoopHooks, 0, sizeof(PlayerLoopHooks));
        SetTimeManager(nullptr);
    }
    void FillAll()
    {
        for (int s = 0; s < kPlayerLoopSlotCount; s++)
            PlayerLoopHooks[s] = kRecorders[s];
    }
    // Leaves the pending step of a reset behind, so no step is due.
    void DrainFixedSteps()
    {
        while (time.StepFixedTime())
        {
        }
    }
};

TEST_F(Loop, OrderWithoutAndWithFixedSteps)
{
    FillAll();
    DrainFixedSteps();
    PlayerLoop();
    EXPECT_EQ(g_Calls, ExpectedPass(0));
    EXPECT_EQ(g_Calls.size(), 87u);

    // Frame time three whole fixed steps past the fixed clock.
    time.SetFixedDeltaTime(0.25f);
    time.SetMaximumTimestep(10.0f);
    time.ResetTime(true);
    time.Update();
    DrainFixedSteps();
    time.Update(); // the nominal 0.02 after a reset
    clock.Advance(0.75);
    time.Update();
    g_Calls.clear();
    PlayerLoop();
    EXPECT_EQ(g_Calls, ExpectedPass(3));
    EXPECT_EQ(time.GetFixedClock().currentTime, 0.75);
    EXPECT_FALSE(time.IsUsingFixedTimeStep());
}

TEST_F(Loop, EmptySlotsAreSkippedButTimeIsAsked)
{
    // After a reset one step is pending: the empty pass takes it.
    ASSERT_TRUE(time.IsFixedStepDue());
    PlayerLoop();
    EXPECT_FALSE(time.IsFixedStepDue());
    EXPECT_TRUE(g_Calls.empty());

    PlayerLoopHooks[87] = kRecorders[87]; // only slot 98 reaches it
    PlayerLoopHooks[40] = kRecorders[40];
    PlayerLoop();
    EXPECT_TRUE(g_Calls.empty());

    // Without a time manager a pass still runs its two phases.
    SetTimeManager(nullptr);
    PlayerLoopHooks[97] = kRecorders[97];
    PlayerLoop();
    EXPECT_EQ(g_Calls, std::vector<int>{97});
}

void FillLaterSlot()
{
    g_Calls.push_back(-1);
    PlayerLoopHooks[90] = kRecorders[90];
    PlayerLoopHooks[20] = nullptr;
    PlayerLoopHooks[5] = kRecorders[5]; // already past in this pass
}

TEST_F(Loop, SlotsAreReadAtTheMomentOfTheCall)
{
    DrainFixedSteps();
    PlayerLoopHooks[10] = FillLaterSlot;
    PlayerLoopHooks[20] = kRecorders[20];
    PlayerLoop();
    EXPECT_EQ(g_Calls, (std::vector<int>{-1, 90}));
}

int g_Reentries = 0;
void Reenter()
{
    g_Reentries++;
    PlayerLoop();
    g_Calls.push_back(-2);
}

TEST_F(Loop, ReentryIsRefusedOncePerAttempt)
{
    LogCapture log;
    DrainFixedSteps();
    FillAll();
    PlayerLoopHooks[5] = Reenter;
    PlayerLoopHooks[70] = Reenter;
    g_Reentries = 0;
    PlayerLoop();
    EXPECT_EQ(g_Reentries, 2);
    EXPECT_EQ(log.Count(kRecursionMessage), 2u);
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].logType, 0); // error
    // The outer pass ran on unaffected.
    std::vector<int> expected = ExpectedPass(0);
    for (int& s : expected)
        if (s == 5 || s == 70)
            s = -2;
    EXPECT_EQ(g_Calls, expected);

    // The guard was cleared at the end: a new pass runs.
    PlayerLoopHooks[5] = PlayerLoopHooks[70] = nullptr;
    g_Calls.clear();
    PlayerLoop();
    EXPECT_EQ(g_Calls.size(), 85u);
    EXPECT_EQ(log.Count(kRecursionMessage), 2u);
}

void Throw()
{
    throw std::runtime_error("hook failed");
}

TEST_F(Loop, ThrowingHookClearsTheGuard)
{
    LogCapture log;
    DrainFixedSteps();
    PlayerLoopHooks[50] = Throw;
    PlayerLoopHooks[51] = kRecorders[51];
    EXPECT_THROW(PlayerLoop(), std::runtime_error);
    EXPECT_TRUE(g_Calls.empty());
    PlayerLoopHooks[50] = nullptr;
    PlayerLoop();
    EXPECT_EQ(g_Calls, std::vector<int>{51});
    EXPECT_EQ(log.Entries().size(), 0u);
}

TEST(PlayerValues, InitialValuesAndSetters)
{
    EXPECT_EQ(GetTargetFrameRate(), -1);
    EXPECT_EQ(GetPlayerPauseState(), 0);
    SetPlayerPauseState(2);
    EXPECT_EQ(GetPlayerPauseState(), 2);
    SetPlayerPauseState(0);
    EXPECT_FALSE(IsBatchMode());
}
} // namespace
