// Touch input: event sequences against the frame touch list, the pool's
// limits, ignored views, the system-version rules and the list's bounds.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Input/InputPlatform.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "Runtime/iOSPlatform/TouchInput.h"
#include "Runtime/Textures/ScreenManager.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostScreens.h"
#include "platform/ios/UITouch.h"
#include "tests/support/LogCapture.h"

namespace
{
// A 375 x 667 point view on a 750 x 1334 pixel screen: one point is two
// pixels and y grows upwards on the screen.
class TouchInputTest : public ::testing::Test
{
protected:
    void SetUp() override { Start("10.3"); }
    void TearDown() override
    {
        // The fixture's touches, the force capability, the device profile and the screen state
        // would otherwise carry over, since all but the touches are process-wide.
        touches.clear();
        ResetTouchInputForTests();
        SetMainScreenForceTouchCapability(1);
        SetDeviceProfile(DeviceProfile());
        SetScreenManager(nullptr);
        ResetIOSScreenState();
    }
    // Tests call this again to switch the system version. The profile is set first and the touch
    // input reset comes last, so answers it has kept, such as pressure support, are worked out
    // again for the new version.
    void Start(const char* systemVersion)
    {
        DeviceProfile profile;
        profile.systemVersion = systemVersion;
        SetDeviceProfile(profile);
        ResetIOSScreenState();
        CreateScreenManagerIPhone();
        // 750 pixels over 375 points gives the factor of two that the expected deltas below rely
        // on.
        SetReportedScreenSize(750, 1334);
        view = std::make_shared<UIView>();
        view->frameSize = {375, 667};
        ResetTouchInputForTests();
    }

    // A finger keeps one UITouch object from its first event to its last, because the pool
    // recognises a touch by that object. The view is used only when the object is created.
    std::shared_ptr<UITouch> Touch(int finger, const std::shared_ptr<UIView>& in)
    {
        std::shared_ptr<UITouch>& t = touches[finger];
        if (!t)
        {
            t = std::make_shared<UITouch>();
            t->view = in;
        }
        return t;
    }
    // Builds the event's full set. A live touch absent from this set is treated as lost, so it has
    // to include fingers that did not change.
    TouchSet All() const
    {
        TouchSet all;
        for (const auto& entry : touches)
            all.push_back(entry.second);
        return all;
    }
    // One event of one finger, as the system sends it: the full set still
    // holds a touch that ends in this event.
    void Event(int finger, int phase, double x, double y, double t, const std::shared_ptr<UIView>& in = nullptr)
    {
        std::shared_ptr<UITouch> touch = Touch(finger, in ? in : view);
        touch->phase = phase;
        // A touch that begins has equal current and previous locations and so no delta. Later
        // phases go through MoveTo, which makes the step from the last location the delta.
        if (phase == 0)
            touch->location = touch->previousLocation = {x, y};
        else
            touch->MoveTo(x, y);
        touch->timestamp = t;
        touch->tapCount = 1;
        UpdateTouches({touch}, All());
        // Phases 3 (ended) and 4 (cancelled) finish a touch. It is removed after UpdateTouches, so
        // this event still contains it and the next one does not.
        if (phase == 3 || phase == 4)
            touches.erase(finger);
    }
    // The frame list as "id:phase (dx,dy) dt" entries.
    static std::string FrameList()
    {
        std::string text;
        for (uint32_t i = 0; i < GetTouchCount(); i++)
        {
            TouchRecord r;
            EXPECT_TRUE(GetTouch(i, r));
            // %g drops trailing zeros, so whole pixel deltas print as "40", while the time gap
            // always has three decimals.
            char entry[96];
            std::snprintf(entry, sizeof entry, "%s%d:%d (%g,%g) %.3f", text.empty() ? "" : " ", r.fingerId, r.phase,
                          r.deltaX, r.deltaY, r.timeDelta);
            text += entry;
        }
        return text;
    }
    static std::string Frame()
    {
        // Processing publishes the events gathered since the last frame, so two calls to Frame in
        // a row stand for two frames.
        ProcessTouchesForFrame();
        return FrameList();
    }

    std::shared_ptr<UIView> view;
    std::map<int, std::shared_ptr<UITouch>> touches;
};

TEST_F(TouchInputTest, EventSequencesGiveTheFrameList)
{
    struct Step
    {
        int finger; // -1: run a frame and compare the list
        int phase;
        double x, y, t;
        // Null for event steps, which compare nothing; an empty string means the frame must list
        // no touch.
        const char* list;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // Deltas are in screen pixels with y pointing up. In the first case x goes from 10 to 30
    // points, giving 40, and y goes from 10 to 15 points downwards, giving -10; the two gaps of
    // 0.016 add up to 0.032. Each touch's first frame shows began even if it has already ended, so
    // the end moves to the next frame. An ended touch is listed once, and then its slot number can
    // be given to a new finger.
    const Case cases[] = {
        {"two moves in a frame sum the deltas and the gaps",
         {{0, 0, 10, 10, 1.0, nullptr},
          {-1, 0, 0, 0, 0, "0:0 (0,0) 0.000"},
          {0, 1, 20, 10, 1.016, nullptr},
          {0, 1, 30, 15, 1.032, nullptr},
          {-1, 0, 0, 0, 0, "0:1 (40,-10) 0.032"}}},
        {"stationary after moved stays moved",
         {{0, 0, 10, 10, 1.0, nullptr},
          {-1, 0, 0, 0, 0, "0:0 (0,0) 0.000"},
          {0, 1, 12, 10, 1.1, nullptr},
          {0, 2, 12, 10, 1.2, nullptr},
          {-1, 0, 0, 0, 0, "0:1 (4,0) 0.200"}}},
        {"moved after stationary is moved",
         {{0, 0, 10, 10, 1.0, nullptr},
          {-1, 0, 0, 0, 0, "0:0 (0,0) 0.000"},
          {0, 2, 10, 10, 1.1, nullptr},
          {0, 1, 10, 12, 1.2, nullptr},
          {-1, 0, 0, 0, 0, "0:1 (0,-4) 0.200"}}},
        {"began and ended in one frame show began, then ended without delta",
         {{0, 0, 10, 10, 1.0, nullptr},
          {0, 3, 14, 10, 1.01, nullptr},
          {-1, 0, 0, 0, 0, "0:0 (8,0) 0.010"},
          {-1, 0, 0, 0, 0, "0:3 (0,0) 0.010"},
          {-1, 0, 0, 0, 0, ""}}},
        {"a frame without events is stationary with the last gap",
         {{0, 0, 10, 10, 1.0, nullptr},
          {-1, 0, 0, 0, 0, "0:0 (0,0) 0.000"},
          {0, 1, 11, 10, 1.25, nullptr},
          {-1, 0, 0, 0, 0, "0:1 (2,0) 0.250"},
          {-1, 0, 0, 0, 0, "0:2 (0,0) 0.250"},
          {-1, 0, 0, 0, 0, "0:2 (0,0) 0.250"}}},
        {"an end is listed for one frame, then the slot is free",
         {{0, 0, 10, 10, 1.0, nullptr},
          {1, 0, 50, 50, 1.0, nullptr},
          {-1, 0, 0, 0, 0, "0:0 (0,0) 0.000 1:0 (0,0) 0.000"},
          {0, 4, 10, 10, 1.1, nullptr},
          {-1, 0, 0, 0, 0, "0:4 (0,0) 0.100 1:2 (0,0) 0.000"},
          {-1, 0, 0, 0, 0, "1:2 (0,0) 0.000"}}},
        {"the list follows slot order and a new touch takes the lowest free slot",
         {{0, 0, 10, 10, 1.0, nullptr},
          {1, 0, 20, 20, 1.0, nullptr},
          {2, 0, 30, 30, 1.0, nullptr},
          {-1, 0, 0, 0, 0, "0:0 (0,0) 0.000 1:0 (0,0) 0.000 2:0 (0,0) 0.000"},
          {1, 3, 20, 20, 1.1, nullptr},
          {-1, 0, 0, 0, 0, "0:2 (0,0) 0.000 1:3 (0,0) 0.100 2:2 (0,0) 0.000"},
          {-1, 0, 0, 0, 0, "0:2 (0,0) 0.000 2:2 (0,0) 0.000"},
          {3, 0, 40, 40, 2.0, nullptr},
          {-1, 0, 0, 0, 0, "0:2 (0,0) 0.000 1:0 (0,0) 0.000 2:2 (0,0) 0.000"}}},
        {"no events at all give an empty list",
         {{-1, 0, 0, 0, 0, ""}, {-1, 0, 0, 0, 0, ""}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        touches.clear();
        // Every case starts with an empty pool and frame number 1, so slot numbers and the frame
        // check at the end do not depend on the case before.
        ResetInput();
        int frame = 0;
        for (const Step& s : c.steps)
        {
            // An event step only feeds the input; several of them before a frame step are merged
            // into one list entry.
            if (s.finger >= 0)
            {
                Event(s.finger, s.phase, s.x, s.y, s.t);
                continue;
            }
            ++frame;
            EXPECT_EQ(Frame(), s.list) << "frame " << frame;
        }
        // The counter starts at 1 after the reset and rises by one per processed frame, so three
        // frames leave it at 4.
        EXPECT_EQ(GetInputFrameNumber(), uint32_t(frame + 1));
    }
}

TEST_F(TouchInputTest, PositionsAreScreenPixelsFromTheBottomAndRawPointsStay)
{
    Event(0, 0, 100, 600, 1.0);
    ProcessTouchesForFrame();
    TouchRecord r;
    ASSERT_TRUE(GetTouch(0, r));
    EXPECT_FLOAT_EQ(r.x, 200.0f);
    // The y axis is flipped: 600 of 667 points from the top leaves 67 points below, which is 134
    // pixels from the bottom.
    EXPECT_FLOAT_EQ(r.y, 1334.0f * (1.0f - 600.0f / 667.0f));
    // The raw values stay in view points with y from the top, as the system reported them.
    EXPECT_FLOAT_EQ(r.rawX, 100.0f);
    EXPECT_FLOAT_EQ(r.rawY, 600.0f);
    EXPECT_EQ(r.tapCount, 1);
}

TEST_F(TouchInputTest, TheFullPoolDropsTheNewTouchAndFreedSlotsAreReusedLowestFirst)
{
    LogCapture log;
    // Fingers 0 to 127 fill slots 0 to 127 in order, so the finger number equals the slot number
    // from here on.
    for (int i = 0; i < kMaxTouches; i++)
        Event(i, 0, i, i, 1.0);
    EXPECT_EQ(log.Count("Out of free touches!"), 0u);
    // No slot is free, so the touch is logged and dropped; no running touch gives way to it.
    Event(kMaxTouches, 0, 5, 5, 1.0);
    EXPECT_EQ(log.Count("Out of free touches!"), 1u);
    ProcessTouchesForFrame();
    ASSERT_EQ(GetTouchCount(), uint32_t(kMaxTouches)) << "the 129th touch is not listed";
    // The dropped finger is taken out of the fixture as well, so later events do not offer it
    // again.
    touches.erase(kMaxTouches);

    // Slots 7 and 3 free; the next two touches take 3, then 7.
    Event(7, 3, 7, 7, 1.1);
    Event(3, 3, 3, 3, 1.1);
    // Two frames are needed: the first lists the ends, the second frees the slots. A touch
    // beginning between them would still find the pool full.
    ProcessTouchesForFrame();
    ProcessTouchesForFrame();
    EXPECT_EQ(GetTouchCount(), uint32_t(kMaxTouches - 2));
    Event(200, 0, 1, 1, 2.0);
    Event(201, 0, 1, 1, 2.0);
    // Slot 7 ended before slot 3, yet 3 is used first: the choice goes by index, not by the order
    // of release.
    EXPECT_EQ(GetTouchPoolSlot(3).touch, touches[200]);
    EXPECT_EQ(GetTouchPoolSlot(7).touch, touches[201]);
    EXPECT_EQ(log.Count("Out of free touches!"), 1u);
}

TEST_F(TouchInputTest, ALiveTouchMissingFromTheEventIsCancelledOnce)
{
    LogCapture log;
    Event(0, 0, 10, 10, 1.0);
    Event(1, 0, 20, 20, 1.0);
    ProcessTouchesForFrame();
    // The system lost finger 0: the next event lists only finger 1.
    touches.erase(0);
    // Both events lack finger 0, which makes the second one the test that a cancelled slot is not
    // reported again.
    Event(1, 1, 22, 20, 1.1);
    Event(1, 1, 24, 20, 1.2);
    EXPECT_EQ(log.Count("Stale touch detected!"), 1u) << "once per slot, not per event";
    // The lost touch appears as cancelled (4) with no delta. Finger 1 moved 2 + 2 points, giving 8
    // pixels over 0.2 seconds.
    EXPECT_EQ(Frame(), "0:4 (0,0) 0.000 1:1 (8,0) 0.200");
    EXPECT_EQ(Frame(), "1:2 (0,0) 0.200");
    EXPECT_EQ(log.Count("Stale touch detected!"), 1u);
}

TEST_F(TouchInputTest, TouchesOnAnIgnoredViewNeverAppear)
{
    auto toolbar = std::make_shared<UIView>();
    toolbar->frameSize = {375, 44};
    IgnoreTouchesOnView(toolbar);
    // The toolbar touch comes first, so if it were tracked it would take slot 0 and finger 1 would
    // be listed with id 1.
    Event(0, 0, 10, 10, 1.0, toolbar);
    Event(1, 0, 10, 10, 1.0);
    Event(0, 1, 20, 10, 1.1, toolbar);
    // The listed id is the slot index, not the finger number used here, so finger 1 appears as 0.
    EXPECT_EQ(Frame(), "0:0 (0,0) 0.000");
    EXPECT_EQ(GetTouchPoolSlot(0).touch, touches[1]) << "the toolbar touch took no slot";
}

TEST_F(TouchInputTest, SystemVersionDecidesTypePressureAndRadius)
{
    struct Case
    {
        const char* version;
        int forceCapability;
        int type;
        float pressure, maximum, radius;
        bool pressureSupported;
    };
    // Every row feeds the same stylus touch (type 2, force 0.5 of 4, radius 12). Version 7.1
    // leaves the defaults, 8.4 adds the radius, and 9.0 adds type and force. The third row shows
    // that stylus force is read even while the general pressure answer is false.
    const Case cases[] = {
        {"7.1", 2, 0, 1.0f, 1.0f, 0.0f, false},  // nothing read, force or not
        {"8.4", 2, 0, 1.0f, 1.0f, 12.0f, false}, // radius only
        {"9.0", 1, 2, 0.5f, 4.0f, 12.0f, false}, // a stylus reports force
        {"9.0", 2, 2, 0.5f, 4.0f, 12.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.version) + " force " + std::to_string(c.forceCapability));
        touches.clear();
        // Start has to come before the capability is set: it clears the kept pressure answer,
        // which is then worked out from the new setting.
        Start(c.version);
        SetMainScreenForceTouchCapability(c.forceCapability);
        // The touch is created ahead of its first event so that these fields are already in place
        // when UpdateTouches reads them.
        std::shared_ptr<UITouch> t = Touch(0, view);
        t->type = 2;
        t->force = 0.5;
        t->maximumPossibleForce = 4.0;
        t->majorRadius = 12.0;
        t->majorRadiusTolerance = 3.0;
        Event(0, 0, 10, 10, 1.0);
        ProcessTouchesForFrame();
        TouchRecord r;
        ASSERT_TRUE(GetTouch(0, r));
        EXPECT_EQ(r.type, c.type);
        EXPECT_FLOAT_EQ(r.pressure, c.pressure);
        EXPECT_FLOAT_EQ(r.maximumPressure, c.maximum);
        EXPECT_FLOAT_EQ(r.radius, c.radius);
        EXPECT_EQ(IsTouchPressureSupported(), c.pressureSupported);
    }
}

// A large tablet supports the stylus, and so pressure, only while the
// stylus switch is on (the process entry turns it off).
TEST_F(TouchInputTest, StylusSupportFollowsTheStylusSwitch)
{
    DeviceProfile profile;
    profile.model = "iPad6,7";
    profile.systemVersion = "9.3";
    SetDeviceProfile(profile);
    // The device model is cached, so the new profile takes effect only after this reset.
    ResetDeviceInfoCache();
    ResetTouchInputForTests();
    // With force touch unavailable (1), pressure support can come from the stylus alone, which
    // lets the switch decide the result.
    SetMainScreenForceTouchCapability(1);
    EXPECT_TRUE(GetStylusSwitch());
    EXPECT_TRUE(IsTouchPressureSupported());
    // The answer follows the switch at once, in both directions and without a reset in between.
    SetStylusSwitch(false);
    EXPECT_FALSE(IsTouchPressureSupported());
    SetStylusSwitch(true);
    EXPECT_TRUE(IsTouchPressureSupported());
    // The switch is turned off first so that the check after the reset proves something.
    SetStylusSwitch(false);
    ResetTouchInputForTests();
    EXPECT_TRUE(GetStylusSwitch()) << "the tests' reset turns it back on";
    // The device generation is kept once read: the tablet must not outlive
    // this case.
    SetDeviceProfile(DeviceProfile());
    ResetDeviceInfoCache();
}

TEST_F(TouchInputTest, ForceOfAFingerIsReadOnlyWhenForceTouchIsAvailable)
{
    // The touch keeps its default type, a finger. With capability 1 its force is ignored and
    // pressure stays at 1; with 2 the 0.25 is read.
    for (int capability : {1, 2})
    {
        touches.clear();
        Start("10.3");
        SetMainScreenForceTouchCapability(capability);
        Touch(0, view)->force = 0.25;
        Touch(0, view)->maximumPossibleForce = 6.0;
        Event(0, 0, 10, 10, 1.0);
        ProcessTouchesForFrame();
        TouchRecord r;
        ASSERT_TRUE(GetTouch(0, r));
        EXPECT_FLOAT_EQ(r.pressure, capability == 2 ? 0.25f : 1.0f);
        // The answer is kept once computed.
        SetMainScreenForceTouchCapability(3 - capability);
        EXPECT_EQ(IsTouchPressureSupported(), capability == 2);
    }
}

TEST_F(TouchInputTest, GetTouchRefusesTheCountAndCopiesOnlyTheScriptsPart)
{
    Event(0, 0, 10, 10, 1.0);
    Event(1, 0, 20, 20, 1.0);
    ProcessTouchesForFrame();
    ASSERT_EQ(GetTouchCount(), 2u);
    TouchRecord out;
    // These marker values show which fields GetTouch writes: none when it refuses, and the script
    // part but not touch or frame when it succeeds.
    out.fingerId = 77;
    auto mine = std::make_shared<UITouch>();
    out.touch = mine;
    out.frame = 99;
    EXPECT_FALSE(GetTouch(2, out)) << "an index equal to the count is out of range";
    EXPECT_EQ(out.fingerId, 77) << "nothing copied";
    ASSERT_TRUE(GetTouch(1, out));
    EXPECT_EQ(out.fingerId, 1);
    EXPECT_EQ(out.touch, mine) << "the tracking fields are not the scripts'";
    EXPECT_EQ(out.frame, 99u);

    // Through the input platform the engine's input modules read.
    InstallTouchInputPlatform();
    const InputPlatform& platform = GetInputPlatform();
    EXPECT_EQ(platform.GetTouchCount(), 2);
    // The platform takes a signed index, so it has to refuse negative values as well as the count
    // itself.
    EXPECT_FALSE(platform.GetTouch(-1, out));
    EXPECT_FALSE(platform.GetTouch(2, out));
    EXPECT_EQ(platform.GetScreenWidth(), 750);
    EXPECT_EQ(platform.GetScreenHeight(), 1334);
    // The platform is global, so it is removed again before other tests run.
    SetInputPlatform(nullptr);
}

TEST_F(TouchInputTest, ActiveTouchesLeaveOutEndedAndIndirectOnes)
{
    Start("9.0");
    // Type 1 is an indirect touch. It takes a slot and is listed, but the active count skips it:
    // three touches begin and two are active.
    Touch(2, view)->type = 1;
    Event(0, 0, 10, 10, 1.0);
    Event(1, 0, 20, 20, 1.0);
    Event(2, 0, 30, 30, 1.0);
    ProcessTouchesForFrame();
    EXPECT_EQ(GetActiveTouchCount(), 2u);
    Event(0, 3, 10, 10, 1.1);
    ProcessTouchesForFrame();
    // The ended touch is still listed in this frame, so the list holds three while finger 1 is the
    // only active one.
    EXPECT_EQ(GetTouchCount(), 3u);
    EXPECT_EQ(GetActiveTouchCount(), 1u);
}

// The poll is a lambda without captures, so it counts in a global that the test sets to 0 first.
int g_Polls = 0;

TEST_F(TouchInputTest, TheFrameRunsTheControllerPollAndResetFreesEverything)
{
    g_Polls = 0;
    SetGameControllerPoll([] { g_Polls++; });
    Event(0, 0, 10, 10, 1.0);
    ProcessTouchesForFrame();
    EXPECT_EQ(g_Polls, 1);
    // A weak pointer watches the touch without keeping it alive. Once the fixture drops its own
    // reference, only the input code's references can keep it from expiring.
    std::weak_ptr<UITouch> weak = touches[0];
    touches.clear();
    EXPECT_FALSE(weak.expired()) << "the pool and the list hold the touch";
    ResetInput();
    EXPECT_TRUE(weak.expired()) << "a reset releases both lists";
    EXPECT_EQ(GetTouchCount(), 0u);
    EXPECT_EQ(GetInputFrameNumber(), 1u);
    // Samples the first, a middle and the last slot: a reset gives each slot its index as finger
    // id and phase 4, the state of a free slot.
    for (int i : {0, 64, 127})
    {
        EXPECT_EQ(GetTouchPoolSlot(i).fingerId, i);
        EXPECT_EQ(GetTouchPoolSlot(i).phase, 4);
    }

    // Notifications are switched on here so that their being off afterwards is the work of
    // ShutdownInput.
    UIDevice::currentDevice().beginGeneratingDeviceOrientationNotifications();
    ShutdownInput();
    EXPECT_FALSE(UIDevice::currentDevice().isGeneratingDeviceOrientationNotifications());
}

TEST_F(TouchInputTest, MultiTouchFollowsTheRenderingView)
{
    // With no view set the answer is false.
    EXPECT_FALSE(IsMultiTouchEnabled());
    SetMultiTouchView(view);
    // The flag is changed after the view was handed over, so the answer has to be read from the
    // view at the time of the call, not copied when it was set.
    view->multipleTouchEnabled = true;
    EXPECT_TRUE(IsMultiTouchEnabled());
}
} // namespace
