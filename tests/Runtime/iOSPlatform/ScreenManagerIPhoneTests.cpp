// The screen manager: the base's pending request, cursor and rotation
// rules, and the iOS screen state the shell's views and scripts share.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "platform/ios/HostApplication.h"

namespace
{
// The base as a platform without overrides sees it.
class PlainScreen final : public ScreenManager
{
public:
    // An unset width or height in a request is filled from these two sizes, so asking for height
    // 768 alone arrives at SetResolutionImmediate as 1024x768.
    int GetWidth() const override { return 1024; }
    int GetHeight() const override { return 600; }
    bool SetResolutionImmediate(int w, int h, int f, int r) override
    {
        // All four arguments go into one string, so a single comparison catches a wrong value in
        // any of them.
        applied = std::to_string(w) + "x" + std::to_string(h) + " f" + std::to_string(f) + " r" + std::to_string(r);
        return true;
    }
    void ApplyCursorLock(bool locked) override { lastLock = locked ? 1 : 0; }
    int GetCursorLockState() const override { return lockState; }
    void SetCursorFlag(bool value) override { cursorFlag = value ? 1 : 0; }
    std::string applied;
    // The -1 in lastLock and cursorFlag means the hook has not run yet, which keeps a call with
    // false (0) apart from no call.
    int lastLock = -1, lockState = 0, cursorFlag = -1;
};

// The rotation handler below is a lambda without captures, so it counts its calls in a global.
int g_Rotations = 0;

class ScreenManagerIPhoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The screen state is global and outlives a manager, so it is cleared first and the new
        // manager starts from fresh values.
        ResetIOSScreenState();
        CreateScreenManagerIPhone();
    }
    void TearDown() override
    {
        // The manager, the screen state, the rotation handler and the idle timer flag are all
        // process-wide. Without this cleanup the next test would inherit them.
        SetScreenManager(nullptr);
        ResetIOSScreenState();
        SetAttemptRotationHandler(nullptr);
        UIApplication::sharedApplication().idleTimerDisabled = false;
    }
    const IOSScreenState& State() { return GetIOSScreenState(); }
};

TEST(ScreenManagerBase, PendingRequestsFillUnsetValuesAndClear)
{
    PlainScreen screen;
    // With nothing requested there is nothing to apply, and the false result says so.
    EXPECT_FALSE(screen.ApplyPendingResolution());
    // A value of -1 means "not set". Here the width is taken from GetWidth(), while the unset
    // full-screen flag and refresh rate both arrive as 0.
    screen.RequestResolution(-1, 768, -1, -1);
    EXPECT_TRUE(screen.ApplyPendingResolution());
    EXPECT_EQ(screen.applied, "1024x768 f0 r0");
    EXPECT_FALSE(screen.ApplyPendingResolution()) << "the request was cleared";
    // Full-screen values 0 and 1 pass through unchanged, while 7 arrives as 0. With both sizes
    // unset, the current 1024x600 is used.
    for (const auto& c : {std::pair<int, const char*>{0, "1024x600 f0 r0"}, {1, "1024x600 f1 r0"},
                          {7, "1024x600 f0 r0"}})
    {
        screen.RequestResolution(-1, -1, c.first, -1);
        screen.ApplyPendingResolution();
        EXPECT_EQ(screen.applied, c.second) << c.first;
    }
    // Reapplying fills the request and leaves it pending.
    screen.RequestResolution(800, -1, -1, 50);
    // Width 800 and rate 50 were given and stay. Height becomes the current 600 and full screen
    // becomes 0, and the getters can still read all four because nothing was consumed.
    screen.ReapplyResolution();
    EXPECT_EQ(screen.RequestedWidth(), 800);
    EXPECT_EQ(screen.RequestedHeight(), 600);
    EXPECT_EQ(screen.RequestedFullScreen(), 0);
    EXPECT_EQ(screen.RequestedRefreshRate(), 50);
}

TEST(ScreenManagerBase, RotationMaskCursorAndFocus)
{
    PlainScreen screen;
    // The mask is a set of bits: 12 turns on 4 and 8, then clearing 4 leaves 8.
    screen.SetAutoRotation(12, true);
    screen.SetAutoRotation(4, false);
    EXPECT_EQ(screen.GetAutoRotationMask(), 8);
    // Moving the cursor in or out must reach ApplyCursorLock both times: entering with lock state
    // 0 passes true, leaving with lock state 1 passes false.
    screen.SetCursorInsideWindow(true);
    EXPECT_TRUE(screen.GetCursorInsideWindow());
    EXPECT_EQ(screen.lastLock, 1);
    screen.lockState = 1;
    screen.SetCursorInsideWindow(false);
    EXPECT_EQ(screen.lastLock, 0);
    // Losing focus also passes false to SetCursorFlag, which moves cursorFlag from -1 to 0.
    screen.SetFocused(false);
    EXPECT_EQ(screen.cursorFlag, 0);
    EXPECT_FALSE(screen.IsFocused());
    // Orientation is 1 until something sets it, and the base setter simply stores the new value,
    // unlike the iPhone manager's.
    EXPECT_EQ(screen.GetScreenOrientation(), 1);
    screen.SetScreenOrientation(3);
    EXPECT_EQ(screen.GetScreenOrientation(), 3);
}

TEST_F(ScreenManagerIPhoneTest, ViewsReportTheirShapeAsAnOrientation)
{
    // The shape of the view outranks the reported orientation. A wide view reported as 1 or 2
    // becomes 3 or 4, and a tall view reported as 4 or 3 becomes 1 or 2. A report that already
    // fits the shape is kept, as is 1 for the square view.
    const struct
    {
        int width, height, reported, expected;
    } cases[] = {{1136, 640, 1, 3}, {1136, 640, 2, 4}, {640, 1136, 4, 1}, {640, 1136, 3, 2},
                 {640, 1136, 1, 1}, {1136, 640, 3, 3}, {640, 640, 1, 1}};
    for (const auto& c : cases)
    {
        // The corrected value has to agree in three places: the return value, the shared state and
        // the manager.
        EXPECT_EQ(ViewResized(c.width, c.height, c.reported), c.expected) << c.width << "x" << c.height << " " << c.reported;
        EXPECT_EQ(State().contentOrientation, c.expected);
        EXPECT_EQ(GetScreenManager().GetScreenOrientation(), c.expected);
        EXPECT_EQ(GetScreenManager().GetWidth(), c.width);
    }
}

TEST_F(ScreenManagerIPhoneTest, OrientationZeroChangesOnlyTheSystemSize)
{
    ViewResized(750, 1334, 1);
    // A report of 0 is returned and stored as the content orientation, and the system size follows
    // the view. The reported size and the requested orientation keep the values of the first call.
    EXPECT_EQ(ViewResized(1334, 750, 0), 0);
    EXPECT_EQ(State().systemScreenWidth, 1334);
    EXPECT_EQ(State().systemScreenHeight, 750);
    EXPECT_EQ(State().contentOrientation, 0);
    EXPECT_EQ(State().reportedWidth, 750) << "what scripts see stays";
    EXPECT_EQ(State().requestedOrientation, 1);
}

TEST_F(ScreenManagerIPhoneTest, ALandscapeRequestInPortraitIsStoredUpright)
{
    ViewResized(750, 1334, 1);
    // The view is portrait (750x1334), so the 1280x720 request is turned to match and stored as
    // 720x1280. The rendering size below gives the same turned pair.
    GetScreenManager().RequestResolution(1280, 720, 1, 60);
    EXPECT_EQ(State().requestedWidth, 720);
    EXPECT_EQ(State().requestedHeight, 1280);
    int width = 0, height = 0;
    RequestedRenderingSize(&width, &height);
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 1280);
    EXPECT_EQ(GetScreenManager().GetWidth(), 750) << "until the main surface is rebuilt";
    // Applying the request succeeds, but the size scripts see moves only with MainSurfaceChanged
    // below.
    EXPECT_TRUE(GetScreenManager().ApplyPendingResolution());

    // The rebuilt main surface's engine colour buffer is what scripts see.
    RenderSurfaceBase color{};
    color.width = 720;
    color.height = 1280;
    MainSurfaceChanged(&color, nullptr);
    EXPECT_EQ(GetScreenManager().GetWidth(), 720);
    EXPECT_EQ(GetScreenManager().GetHeight(), 1280);
    // The refresh rate of 60 comes from the request, since the colour buffer here is given just a
    // width and a height.
    EXPECT_EQ(GetScreenManager().GetCurrentResolution().refreshRate, 60);
    // Later resizes keep reporting the request.
    ViewResized(750, 1334, 1);
    // The view is 750 wide again, yet scripts still get the 720 of the rebuilt surface.
    EXPECT_EQ(GetScreenManager().GetWidth(), 720);
}

TEST_F(ScreenManagerIPhoneTest, AutoRotationRequestSurvivesResizes)
{
    ViewResized(750, 1334, 1);
    // Orientation 5 stands for auto-rotation here, so the request sets both the auto-rotation
    // answer and the pending flag.
    GetScreenManager().RequestOrientation(5);
    EXPECT_TRUE(AutorotationRequested());
    EXPECT_TRUE(OrientationRequestPending());
    EXPECT_EQ(RequestedOrientation(), 5);
    // These resizes move the content orientation to 3 and back to 1. Neither may overwrite the
    // pending 5.
    ViewResized(1334, 750, 3);
    ViewResized(750, 1334, 1);
    EXPECT_EQ(State().requestedOrientation, 5);
    OrientationRequestApplied();
    EXPECT_FALSE(OrientationRequestPending());
    EXPECT_EQ(RequestedOrientation(), 1) << "the content orientation once applied";

    // A plain request swaps a pending size against it.
    GetScreenManager().RequestResolution(720, 1280, 1, 60);
    // The pending size is portrait and 3 is a landscape orientation, so 720x1280 turns into
    // 1280x720. Asking for a fixed orientation also ends the auto-rotation request.
    GetScreenManager().RequestOrientation(3);
    EXPECT_EQ(State().requestedWidth, 1280);
    EXPECT_FALSE(AutorotationRequested());
}

TEST_F(ScreenManagerIPhoneTest, SleepTimeoutFollowsTheIdleTimer)
{
    UIApplication& app = UIApplication::sharedApplication();
    app.idleTimerDisabled = false;
    // The timeout is derived from the app's flag: 15 while the idle timer runs, -1 while it is
    // disabled.
    EXPECT_EQ(GetScreenManager().GetSleepTimeout(), 15);
    GetScreenManager().SetSleepTimeout(-1);
    EXPECT_TRUE(app.idleTimerDisabled);
    EXPECT_EQ(GetScreenManager().GetSleepTimeout(), -1);
    // The timer is disabled again before each value, so the false that follows must come from that
    // value and not from the previous round.
    for (int value : {-2, 30})
    {
        GetScreenManager().SetSleepTimeout(-1);
        GetScreenManager().SetSleepTimeout(value);
        EXPECT_FALSE(app.idleTimerDisabled) << value;
    }
}

TEST_F(ScreenManagerIPhoneTest, FixedAnswersAndTheDirectOrientationSetter)
{
    ScreenManager& screen = GetScreenManager();
    EXPECT_TRUE(screen.GetResolutions().empty());
    EXPECT_TRUE(screen.SetResolutionImmediate(1, 2, 0, 0));
    EXPECT_EQ(screen.GetCursorLockState(), 0);
    // The view gives orientation 1 first, so the check after the setter can tell that 3 was not
    // taken.
    ViewResized(640, 1136, 1);
    testing::internal::CaptureStdout();
    screen.SetScreenOrientation(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    EXPECT_EQ(screen.GetScreenOrientation(), 1);
    // Changing the allowed orientations has to make the system try a rotation, so one
    // SetAutoRotation call runs the handler once.
    SetAttemptRotationHandler([] { ++g_Rotations; });
    screen.SetAutoRotation(2, true);
    EXPECT_EQ(g_Rotations, 1);
    EXPECT_EQ(screen.GetAutoRotationMask(), 2);
}

TEST_F(ScreenManagerIPhoneTest, StartupOrientationsBecomeTheEnabledSetAndTheRequest)
{
    ApplyStartupOrientationToScreenManager(1u | 8u, 5);
    EXPECT_EQ(GetScreenManager().GetAutoRotationMask(), 9);
    // Orientation o is enabled when bit o - 1 of the mask is set. Mask 9 is 1 + 8, which enables 1
    // and 4. The values 0 and 5 lie outside the four orientations and give false.
    const bool expected[] = {false, true, false, false, true, false};
    for (int o = 0; o <= 5; ++o)
        EXPECT_EQ(IsOrientationEnabled(o), expected[o]) << o;
    EXPECT_TRUE(AutorotationRequested());
    EXPECT_TRUE(OrientationRequestPending());
    // A second argument of 0 replaces the mask but makes no request, so the earlier 5 still
    // stands.
    ApplyStartupOrientationToScreenManager(4u, 0);
    EXPECT_EQ(GetScreenManager().GetAutoRotationMask(), 4);
    EXPECT_EQ(RequestedOrientation(), 5) << "no new request";
}

TEST(IOSSystemInfo, GraphicsMemoryIsAQuarterOfTheNextPowerOfTwo)
{
    // The size is rounded up to a power of two and divided by four: 2000 becomes 2048 and gives
    // 512, 3000 becomes 4096 and gives 1024. An exact power such as 2048 is not raised further,
    // and 1 falls to 0 in the integer division.
    const std::pair<int, int> cases[] = {{2000, 512}, {2048, 512}, {1024, 256}, {3000, 1024}, {1, 0}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GraphicsMemoryEstimateFromSystemMB(c.first), c.second) << c.first;
    // These answers depend on the machine running the test, so they are checked for plausibility
    // or against each other instead of fixed values.
    EXPECT_GT(GetSystemMemoryMB(), 0);
    EXPECT_EQ(GetGraphicsMemoryEstimateMB(), GraphicsMemoryEstimateFromSystemMB(GetSystemMemoryMB()));
    EXPECT_EQ(GetProcessorFrequencyMHz(), 0);
    EXPECT_FALSE(GetProcessorTypeText().empty());
    EXPECT_NE(GetOperatingSystemText().find(' '), std::string::npos);
}
} // namespace
