// The desktop window's Escape through the running shell (a child per
// boot): the host's "keycode" events press and release the engine's key,
// the one the game's screens take as their back key.

#include <gtest/gtest.h>

#include "Classes/HostKeyCodes.h"
#include "Runtime/Input/InputManager.h"
#include "platform/ios/HostApplication.h"
#include "tests/Classes/Boot/BootSandbox.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"

namespace
{
HostInputEvent KeyCode(const char* phase, int code)
{
    HostInputEvent e;
    e.phase = phase;
    e.count = code;
    return e;
}
} // namespace

TEST(ShellWindowKeys, EscapeFromTheWindowIsTheEnginesKeyDownThenUp)
{
    ScratchFolder sandbox("zz-shell-keys");
    ASSERT_TRUE(MakeBootSandbox(sandbox));
    ChildResult r = RunInChild([&] {
        BootShellInChild(sandbox.Path(), 4);
        ConnectHostKeyCodesToInput();
        ConnectHostKeyCodesToInput(); // once in the chain
        HostRunLoop& loop = HostRunLoop::main();
        InputManager& input = GetInputManager();
        loop.PostEvent("keycode", KeyCode("down", 27));
        CHILD_CHECK(!input.GetKey(27)); // not before the next tick
        Ticks(1);
        CHILD_CHECK(input.GetKey(27));
        loop.PostEvent("keycode", KeyCode("up", 27));
        Ticks(1);
        CHILD_CHECK(!input.GetKey(27));
        // Codes outside the key table and other phases change nothing.
        loop.PostEvent("keycode", KeyCode("down", 100000));
        loop.PostEvent("keycode", KeyCode("pressed", 27));
        Ticks(1);
        CHILD_CHECK(!input.GetKey(27));
        UIApplication::sharedApplication().SendWillTerminate();
        return ChildLeakCheck();
    });
    EXPECT_EQ(r.status, 0) << r.output;
}
