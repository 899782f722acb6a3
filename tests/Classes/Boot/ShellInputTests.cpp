// Scripted touches through the running shell (a child per boot; the file
// sorts before the suites that use Mesa in the test process itself, whose
// threads a forked child would not have): the host's touch events reach
// the game view, the frame touch list and the emulated mouse, or the cancel
// view of a movie playing on top.

#include <gtest/gtest.h>

#include <string>

#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Classes/Zazav/FullScreenMovie.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputPlatform.h"
#include "Runtime/iOSPlatform/FullScreenMovie.h"
#include "Runtime/iOSPlatform/TouchInput.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostApplication.h"
#include "tests/Classes/Boot/BootSandbox.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"

namespace
{
class ShellTouch : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(MakeBootSandbox(m_Sandbox)); }
    ScratchFolder m_Sandbox{"zz-shell-touch"};
};

TEST_F(ShellTouch, ScriptedTouchesReachTheFrameListAndTheMouse)
{
    ChildResult r = RunInChild([&] {
        ZazavAppController& shell = BootShellInChild(m_Sandbox.Path(), 4);
        CHILD_CHECK(IsMultiTouchEnabled());
        // Each event lands on a tick at which the display link fires.
        const uint64_t now = HostRunLoop::main().TickCount();
        const int interval = shell.zazavDisplayLink()->frameInterval;
        const uint64_t t = now / interval * interval;
        std::string scenario = R"({"events": [{"tick": )" + std::to_string(t + interval) +
                               R"(, "type": "touch", "phase": "began", "id": 1, "x": 100, "y": 600},
                               {"tick": )" + std::to_string(t + 2 * interval) +
                               R"(, "type": "touch", "phase": "moved", "id": 1, "x": 110, "y": 600},
                               {"tick": )" + std::to_string(t + 3 * interval) +
                               R"(, "type": "touch", "phase": "ended", "id": 1, "x": 110, "y": 600}]})";
        std::string error;
        CHILD_CHECK(HostRunLoop::main().LoadScenario(scenario, error));
        const InputPlatform& platform = GetInputPlatform();
        Ticks(int(t + interval - now));
        TouchRecord touch;
        CHILD_CHECK(platform.GetTouchCount() == 1 && platform.GetTouch(0, touch));
        CHILD_CHECK(touch.phase == 0 && touch.fingerId == 0);
        CHILD_CHECK(touch.x == 200.0f);
        CHILD_CHECK(GetInputManager().GetMouseButton(0));
        Ticks(interval);
        CHILD_CHECK(platform.GetTouch(0, touch) && touch.phase == 1 && touch.deltaX == 20.0f);
        Ticks(interval);
        CHILD_CHECK(platform.GetTouch(0, touch) && touch.phase == 3);
        Ticks(interval);
        CHILD_CHECK(platform.GetTouchCount() == 0);
        CHILD_CHECK(!GetInputManager().GetMouseButton(0));
        UIApplication::sharedApplication().SendWillTerminate();
        return ChildLeakCheck();
    });
    EXPECT_EQ(r.status, 0) << r.output;
}

// Control mode 2: the touch that ends finishes the movie, the game sees none
// of it, and the next touch reaches the game again.
TEST_F(ShellTouch, AMovieThatCancelsOnInputTakesTheTouchesOverTheGame)
{
    ChildResult r = RunInChild([&] {
        ZazavAppController& shell = BootShellInChild(m_Sandbox.Path(), 4);
        DeviceProfile profile = GetDeviceProfile();
        profile.kits.clear(); // the MediaPlayer path
        SetDeviceProfile(profile);
        ResetFullScreenMovieForTests();
        const float white[4] = {1, 1, 1, 1};
        PlayFullScreenMovieIPhone("intro.mp4", white, 2, 1);
        Ticks(1);
        CHILD_CHECK(IsFullScreenMoviePlaying());
        CHILD_CHECK(CurrentMPVideoPlayback() && CurrentMPVideoPlayback()->cancelOnTouchView);

        const uint64_t now = HostRunLoop::main().TickCount();
        const int interval = shell.zazavDisplayLink()->frameInterval;
        const uint64_t t = now / interval * interval;
        auto event = [](uint64_t tick, const char* phase, int id) {
            return R"({"tick": )" + std::to_string(tick) + R"(, "type": "touch", "phase": ")" + phase +
                   R"(", "id": )" + std::to_string(id) + R"(, "x": 100, "y": 600})";
        };
        const std::string scenario = R"({"events": [)" + event(t + interval, "began", 1) + ", " +
                                     event(t + 2 * interval, "ended", 1) + ", " +
                                     event(t + 6 * interval, "began", 2) + "]}";
        std::string error;
        CHILD_CHECK(HostRunLoop::main().LoadScenario(scenario, error));
        Ticks(int(t + interval - now));
        CHILD_CHECK(IsFullScreenMoviePlaying()); // a touch that begins does nothing
        Ticks(interval);
        CHILD_CHECK(!IsFullScreenMoviePlaying());
        Ticks(2 * interval);
        const InputPlatform& platform = GetInputPlatform();
        CHILD_CHECK(platform.GetTouchCount() == 0);
        CHILD_CHECK(!GetInputManager().GetMouseButton(0));
        Ticks(2 * interval);
        TouchRecord touch;
        CHILD_CHECK(platform.GetTouchCount() == 1 && platform.GetTouch(0, touch) && touch.phase == 0);
        UIApplication::sharedApplication().SendWillTerminate();
        return ChildLeakCheck();
    });
    EXPECT_EQ(r.status, 0) << r.output;
}
} // namespace
