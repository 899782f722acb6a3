// Scripted touches through the running shell (a child per boot; the file
// sorts before the suites that use Mesa in the test process itself, whose
// threads a forked child would not have): the host's touch events reach
// the game view, the frame touch list and the emulated mouse.

#include <gtest/gtest.h>

#include <string>

#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputPlatform.h"
#include "Runtime/iOSPlatform/TouchInput.h"
#include "platform/ios/HostApplication.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"

namespace
{
class ShellTouch : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(MakeSampleSandbox(m_Sandbox)); }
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
} // namespace
