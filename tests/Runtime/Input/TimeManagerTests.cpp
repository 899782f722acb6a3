#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Input/TimeManager.h"
#include "platform/clock/Clock.h"
#include "tests/Runtime/Input/TransferRecorder.h"
#include "tests/support/LogCapture.h"

namespace
{
const char* const kScaleMessage = "Time.timeScale is out of range. Needs to be between 0 and 100.";

struct TimeFixture : testing::Test
{
    VirtualClock clock{1000.0};
    TimeManager time{&clock, true};

    // One frame that starts `elapsed` real seconds after the previous one.
    void Frame(double elapsed)
    {
        clock.Advance(elapsed);
        time.Update();
    }
    int CountFixedSteps()
    {
        int steps = 0;
        while (time.StepFixedTime())
            steps++;
        return steps;
    }
};

TEST_F(TimeFixture, ResetValuesAndTheFirstFrame)
{
    EXPECT_EQ(time.GetCurTimeDouble(), 0.0);
    EXPECT_EQ(time.GetDeltaTime(), 0.02f);
    EXPECT_EQ(time.GetInvDeltaTime(), 50.0f);
    EXPECT_EQ(time.GetSmoothDeltaTime(), 0.0f);
    EXPECT_EQ(time.GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(time.GetFixedClock().invDeltaTime, 50.0f);

    Frame(0.5);
    EXPECT_EQ(time.GetFrameCount(), 1);
    EXPECT_EQ(time.GetRenderedFrameCount(), 1);
    EXPECT_EQ(time.GetCurTimeDouble(), 0.0);
    EXPECT_EQ(time.GetDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(time.GetUnscaledTime(), 0.5f);

    // After a reset one step always runs at fixed time 0, and only one.
    EXPECT_TRUE(time.StepFixedTime());
    EXPECT_TRUE(time.IsUsingFixedTimeStep());
    EXPECT_EQ(time.GetActiveClock().currentTime, 0.0);
    EXPECT_EQ(time.GetDeltaTime(), 0.02f);
    EXPECT_FALSE(time.StepFixedTime());
    EXPECT_FALSE(time.IsUsingFixedTimeStep());

    // Second frame: the pause flag gives the nominal 0.02 whatever the real
    // time, and the smoothing starts from the delta.
    Frame(0.25);
    EXPECT_EQ(time.GetFrameCount(), 2);
    EXPECT_FLOAT_EQ(float(time.GetCurTimeDouble()), 0.02f);
    EXPECT_FLOAT_EQ(time.GetDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(time.GetSmoothDeltaTime(), 0.02f);
    EXPECT_EQ(time.GetFrameClock().smoothingWeight, 0.0f);
    EXPECT_FLOAT_EQ(time.GetUnscaledDeltaTime(), 0.25f);

    // Third frame advances by the real time; the smoothing restarted.
    Frame(0.1);
    EXPECT_NEAR(time.GetCurTimeDouble(), 0.12, 1e-9);
    EXPECT_NEAR(time.GetDeltaTime(), 0.1f, 1e-6);
    EXPECT_NEAR(time.GetSmoothDeltaTime(), 0.1f, 1e-6);
    EXPECT_NEAR(time.GetInvDeltaTime(), 10.0f, 1e-3);
}

TEST_F(TimeFixture, NotPlayingStartsWithZeroDelta)
{
    TimeManager stopped(&clock, false);
    EXPECT_EQ(stopped.GetDeltaTime(), 0.0f);
    EXPECT_EQ(stopped.GetInvDeltaTime(), 0.0f);
}

// The factory's constructor starts the clocks with the play-mode flag.
TEST_F(TimeFixture, FactoryConstructionFollowsThePlayModeFlag)
{
    const bool was = GetPlayModeFlag();
    for (bool playing : {false, true})
    {
        SetPlayModeFlag(playing);
        TimeManager made(kMemManager, kCreateObjectDefault);
        EXPECT_EQ(made.GetDeltaTime(), playing ? 0.02f : 0.0f) << playing;
    }
    SetPlayModeFlag(was);
}

TEST_F(TimeFixture, AdvanceCases)
{
    Frame(0.0);
    Frame(0.0); // leaves the reset and pause frames behind: time 0.02
    ASSERT_FLOAT_EQ(float(time.GetCurTimeDouble()), 0.02f);

    // Scale 1 uses the real elapsed time exactly.
    double zero = clock.Now() - time.GetCurTimeDouble();
    Frame(0.0137);
    EXPECT_EQ(time.GetCurTimeDouble(), clock.Now() - zero);

    // Too long a frame is clamped to the maximum and the rest dropped.
    double before = time.GetCurTimeDouble();
    Frame(0.5);
    EXPECT_EQ(time.GetCurTimeDouble(), before + double(0.33333334f));
    before = time.GetCurTimeDouble();
    Frame(0.01);
    EXPECT_NEAR(time.GetCurTimeDouble() - before, 0.01, 1e-9);

    // Less than the minimum step still advances by it.
    before = time.GetCurTimeDouble();
    Frame(0.0);
    EXPECT_EQ(time.GetCurTimeDouble(), before + double(1e-5f));
    EXPECT_GT(time.GetDeltaTime(), 0.0f);

    // Other scales multiply in single precision.
    time.SetTimeScale(2.0f);
    before = time.GetCurTimeDouble();
    Frame(0.01);
    EXPECT_NEAR(time.GetCurTimeDouble() - before, 0.02, 1e-7);
    before = time.GetCurTimeDouble();
    Frame(1.0);
    EXPECT_EQ(time.GetCurTimeDouble(), before + double(0.33333334f * 2.0f));

    // Scale 0 stops the frame time but not the unscaled time.
    time.SetTimeScale(0.0f);
    before = time.GetCurTimeDouble();
    float unscaled = time.GetUnscaledTime();
    Frame(0.01);
    EXPECT_EQ(time.GetCurTimeDouble(), before);
    EXPECT_EQ(time.GetDeltaTime(), 0.0f);
    EXPECT_EQ(time.GetInvDeltaTime(), 1.0f);
    EXPECT_GT(time.GetUnscaledTime(), unscaled);
    CountFixedSteps();
    Frame(0.01);
    EXPECT_EQ(CountFixedSteps(), 0);
}

TEST_F(TimeFixture, FixedSteppingCountsWholeStepsWithEqualityDue)
{
    Frame(0.0);
    ASSERT_EQ(CountFixedSteps(), 1); // the pending step at 0
    Frame(0.0);                      // time 0.02 = exactly one step past
    EXPECT_TRUE(time.IsFixedStepDue());
    EXPECT_EQ(CountFixedSteps(), 1);
    EXPECT_FALSE(time.IsFixedStepDue());
    EXPECT_EQ(time.GetFixedClock().currentTime, double(0.02f));

    // Frame time exactly two fixed steps past: two steps, the second at equality.
    double fixedNow = time.GetFixedClock().currentTime;
    double target = fixedNow + 2.0 * double(0.02f);
    double zero = clock.Now() - time.GetCurTimeDouble();
    clock.Set(zero + target);
    time.Update();
    ASSERT_EQ(time.GetCurTimeDouble(), target);
    EXPECT_TRUE(time.StepFixedTime());
    EXPECT_EQ(time.GetActiveClock().currentTime, fixedNow + double(0.02f));
    EXPECT_EQ(time.GetActiveClock().previousTime, fixedNow);
    EXPECT_EQ(time.GetDeltaTime(), 0.02f);
    EXPECT_EQ(time.GetInvDeltaTime(), 50.0f);
    EXPECT_TRUE(time.StepFixedTime());
    EXPECT_EQ(time.GetFixedClock().currentTime, target);
    EXPECT_FALSE(time.StepFixedTime());
    // The false answer restores the frame clock for the readers.
    EXPECT_EQ(time.GetActiveClock().currentTime, target);

    // The maximum allowed timestep bounds the steps of one long frame.
    Frame(10.0);
    EXPECT_EQ(CountFixedSteps(), 16); // 0.3333 / 0.02
}

TEST_F(TimeFixture, SceneLoadAndPauseChange)
{
    Frame(0.0);
    Frame(0.0);
    Frame(0.1);
    double loadedAt = time.GetCurTimeDouble();
    time.MarkSceneLoaded();
    EXPECT_EQ(time.GetTimeSinceSceneLoad(), 0.0);
    Frame(5.0); // loading time never reaches the game clock
    EXPECT_EQ(time.GetCurTimeDouble(), loadedAt);
    Frame(5.0);
    EXPECT_FLOAT_EQ(float(time.GetCurTimeDouble() - loadedAt), 0.02f);
    EXPECT_NEAR(time.GetTimeSinceSceneLoad(), 0.02, 1e-6);

    Frame(0.05);
    time.MarkPauseChange();
    double before = time.GetCurTimeDouble();
    Frame(30.0);
    EXPECT_FLOAT_EQ(float(time.GetCurTimeDouble() - before), 0.02f);
    EXPECT_EQ(time.GetFrameClock().smoothingWeight, 0.0f);
}

TEST_F(TimeFixture, TimeScaleLimits)
{
    LogCapture log;
    time.SetTimeScale(100.0f);
    EXPECT_EQ(time.GetTimeScale(), 100.0f);
    time.SetTimeScale(0.0f);
    EXPECT_EQ(time.GetTimeScale(), 0.0f);
    EXPECT_EQ(log.Entries().size(), 0u);

    time.SetTimeScale(0.5f);
    for (float bad : {100.001f, -0.0001f, std::numeric_limits<float>::quiet_NaN()})
        time.SetTimeScale(bad);
    EXPECT_EQ(time.GetTimeScale(), 0.5f);
    ASSERT_EQ(log.Count(kScaleMessage), 3u);
    EXPECT_EQ(log.Entries()[0].logType, 0); // error
}

TEST_F(TimeFixture, LoadedSettingsAreRepaired)
{
    const float nan = std::nanf("");
    struct Case
    {
        float fixed, maximum, particle, scale;
        float wantFixed, wantMaximum, wantParticle, wantScale;
    } cases[] = {
        {0.0f, 0.33f, 0.03f, 1.0f, 0.0001f, 0.33f, 0.03f, 1.0f},
        {0.02f, 0.01f, 0.005f, 1.0f, 0.02f, 0.02f, 0.02f, 1.0f},
        {50.0f, 0.33f, 0.03f, 1.0f, 10.0f, 10.0f, 10.0f, 1.0f},
        {0.05f, 0.33f, 0.03f, 2.0f, 0.05f, 0.33f, 0.05f, 2.0f},
        // Values no fixed-step loop could finish with.
        {nan, nan, nan, nan, 0.0001f, 0.0001f, 0.0001f, 1.0f},
        {-1.0f, 0.33f, 0.03f, 1e30f, 0.0001f, 0.33f, 0.03f, 1.0f},
        {1e-30f, 0.33f, 0.03f, -1.0f, 0.0001f, 0.33f, 0.03f, 1.0f},
    };
    for (const Case& c : cases)
    {
        TimeManager loaded(&clock, true);
        loaded.SetFixedDeltaTime(c.fixed);
        loaded.SetMaximumTimestep(c.maximum);
        struct Setter
        {
            float particle, scale;
            int index = 0;
            bool IsReading() const { return true; }
            void Transfer(float& value, const char*)
            {
                int at = index++;
                if (at == 2)
                    value = scale;
                if (at == 3)
                    value = particle;
            }
        } setter{c.particle, c.scale};
        loaded.Transfer(setter);
        loaded.AfterLoad();
        loaded.CheckConsistency();
        EXPECT_EQ(loaded.GetFixedDeltaTime(), c.wantFixed) << c.fixed;
        EXPECT_EQ(loaded.GetMaximumTimestep(), c.wantMaximum) << c.fixed;
        EXPECT_EQ(loaded.GetMaximumParticleTimestep(), c.wantParticle) << c.fixed;
        EXPECT_EQ(loaded.GetTimeScale(), c.wantScale) << c.scale;
        EXPECT_EQ(loaded.GetFixedClock().invDeltaTime, 1.0f / c.wantFixed) << c.fixed;
        EXPECT_EQ(loaded.GetFixedClock().smoothDeltaTime, c.wantFixed) << c.fixed;
    }
}

TEST_F(TimeFixture, TransferOrderAndReset)
{
    TransferRecorder recorder;
    time.Transfer(recorder);
    ASSERT_EQ(recorder.fields.size(), 4u);
    const char* names[] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale", "Maximum Particle Timestep"};
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(recorder.fields[i].name, names[i]);
        EXPECT_EQ(recorder.fields[i].type, "float");
    }

    time.SetFixedDeltaTime(0.5f);
    time.SetTimeScale(3.0f);
    time.SetMaximumTimestep(1.0f);
    time.Reset();
    EXPECT_EQ(time.GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(time.GetMaximumTimestep(), 0.33333334f);
    EXPECT_EQ(time.GetTimeScale(), 1.0f);
    EXPECT_EQ(time.GetMaximumParticleTimestep(), 0.03f);
}

TEST(TimeHelpers, SafeInverseAndRealtime)
{
    EXPECT_EQ(SafeInverseTimeStep(1e-5f), 1.0f);
    EXPECT_EQ(SafeInverseTimeStep(0.5f), 2.0f);
    EXPECT_EQ(SafeInverseTimeStep(0.0f), 1.0f);

    VirtualClock clock(7.0);
    TimeManager time(&clock, true);
    clock.Advance(1.5);
    EXPECT_EQ(time.GetRealtime(), 1.5); // at the call, not the frame sample
    EXPECT_EQ(time.GetUnscaledTime(), 0.0f);

    // The platform clock counts from its first reading.
    SetPlatformClock(&clock);
    clock.Advance(2.0);
    EXPECT_EQ(GetTimeSinceStartup(), 2.0);
    SetPlatformClock(nullptr);
    double a = GetTimeSinceStartup();
    EXPECT_GE(GetTimeSinceStartup(), a);
}
} // namespace
