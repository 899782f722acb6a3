// The input and keyboard bindings in a booted shell (a child per boot): the
// launch creates the keyboard, scripted touches reach the touch bindings,
// a script keyboard is shown at the shell's next repaint, the scripted keys
// type into it, and Vibrate reaches the system sound.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Classes/UI/Keyboard.h"
#include "Classes/ZazavAppController.h"
#include "Runtime/Input/InputPlatform.h"
#include "Runtime/iOSPlatform/Vibration.h"
#include "platform/ios/HostApplication.h"
#include "platform/scriptruntime/ScriptInternalCall.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/Classes/Boot/BootSandbox.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"

namespace
{
// Script-side object with one pointer of native state behind the script::Object header. It is
// registered under the engine's keyboard class name, so the test can make an instance with
// ObjectNew and hand it to the bindings.
struct StandInKeyboard : script::Object
{
    void* nativeKeyboard = nullptr;
};

// Adds the class only when the image has none of that name, so a keyboard class already there is
// kept and not defined twice.
void RegisterStandInKeyboard(script::ImageBuilder& b)
{
    if (script::ClassFromName(b.GetImage(), "ZazavEngine", "TouchScreenKeyboard") == nullptr)
        b.Class<StandInKeyboard>("ZazavEngine", "TouchScreenKeyboard");
}

// Passed to the constructor binding by address as five consecutive 32-bit integers, so the order
// and width of the fields are part of the call.
struct KeyboardArguments
{
    int32_t type, autocorrection, multiline, secure, alert;
};

// Copies the script string into a std::string and frees the C buffer, which belongs to the caller.
// A null result becomes "<null>", so a comparison fails with a mismatch instead of constructing a
// string from null.
std::string Text(script::String* s)
{
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "<null>";
    std::free(c);
    return out;
}

class ShellKeyboard : public testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no shell boots from a half-copied
    // sandbox.
    void SetUp() override { ASSERT_TRUE(MakeBootSandbox(m_Sandbox)); }
    ScratchFolder m_Sandbox{"zz-shell-keyboard"};
};

TEST_F(ShellKeyboard, ScriptedTouchesAndKeysReachTheBindings)
{
    ChildResult r = RunInChild(
        [&]
        {
            // Registered ahead of the boot, in the child only, so the test process keeps its own
            // registrations.
            script::AddImageRegistrar("ZazavEngine.dll", &RegisterStandInKeyboard);
            ZazavAppController& shell = BootShellInChild(m_Sandbox.Path(), 4);
            CHILD_CHECK(KeyboardDelegate::Existing() != nullptr); // made at the end of the launch

            // Function-local statics are constructed when control first reaches them, so these
            // bindings are set up after the boot above.
            static script::InternalCall<int32_t()> touchCount{"ZazavEngine.Input::get_touchCount"};
            static script::InternalCall<void(int32_t, void*)> getTouch{"ZazavEngine.Input::INTERNAL_CALL_GetTouch"};
            static script::InternalCall<int32_t(int32_t)> mouseButton{"ZazavEngine.Input::GetMouseButton"};
            static script::InternalCall<void(script::Object*, KeyboardArguments*, script::String*, script::String*)>
                construct{"ZazavEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper"};
            static script::InternalCall<script::String*(script::Object*)> getText{
                "ZazavEngine.TouchScreenKeyboard::get_text"};
            static script::InternalCall<int32_t(script::Object*)> getDone{"ZazavEngine.TouchScreenKeyboard::get_done"};
            static script::InternalCall<void(script::Object*)> destroy{"ZazavEngine.TouchScreenKeyboard::Destroy"};
            static script::InternalCall<void()> vibrate{"ZazavEngine.Handheld::Vibrate"};

            const uint64_t now = HostRunLoop::main().TickCount();
            const int interval = shell.zazavDisplayLink()->frameInterval;
            // The first multiple of the interval after now: with now 7 and interval 2 it is 8,
            // with now 8 it is 10. At least one tick is therefore left to run before the first
            // event.
            const uint64_t t = now / interval * interval + interval;
            // Frame n falls on tick t + n * interval. The touch uses frames 0 and 1; the keys wait
            // for frames 4 and 5, because the keyboard is constructed at frame 2 and shown at
            // frame 3.
            auto at = [&](int frame) { return std::to_string(t + uint64_t(frame * interval)); };
            std::string scenario = R"({"events": [
            {"tick": )" + at(0) + R"(, "type": "touch", "phase": "began", "id": 1, "x": 100, "y": 600},
            {"tick": )" + at(1) + R"(, "type": "touch", "phase": "ended", "id": 1, "x": 100, "y": 600},
            {"tick": )" + at(4) + R"(, "type": "key", "phase": "text", "text": "hi"},
            {"tick": )" + at(5) + R"(, "type": "key", "phase": "done"}]})";
            std::string error;
            CHILD_CHECK(HostRunLoop::main().LoadScenario(scenario, error));
            Ticks(int(t - now));
            CHILD_CHECK(touchCount() == 1);
            unsigned char touch[TouchRecord::kTouchScriptLayoutSize];
            getTouch(0, touch);
            int32_t phase = -1;
            // The phase is read from byte 36 of the raw script layout; memcpy avoids an unaligned
            // read from the byte array. Zero matches the scripted "began".
            std::memcpy(&phase, touch + 36, sizeof phase);
            CHILD_CHECK(phase == 0);
            CHILD_CHECK(mouseButton(0) == 1);
            // On to frame 2, one past the "ended" event, by which time the touch has left the
            // list.
            Ticks(2 * interval);
            CHILD_CHECK(touchCount() == 0);

            // Opened by a script: shown at the next repaint, typed into, ended with Done.
            script::Image* image = script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
            CHILD_CHECK(image != nullptr);
            script::Object* keyboard =
                script::ObjectNew(script::ClassFromName(image, "ZazavEngine", "TouchScreenKeyboard"));
            KeyboardArguments args{0, 1, 0, 0, 0};
            construct(keyboard, &args, script::StringNew(""), script::StringNew(""));
            // Constructing only files the request: the text field becomes first responder in the
            // repaint of the next interval, not inside the call.
            CHILD_CHECK(!KeyboardDelegate::Existing()->editorTextField()->isFirstResponder());
            Ticks(interval);
            CHILD_CHECK(KeyboardDelegate::Existing()->editorTextField()->isFirstResponder());
            // Frame 4 types "hi" and leaves the keyboard open; the "done" key of frame 5 is what
            // turns get_done to 1.
            Ticks(interval);
            CHILD_CHECK(Text(getText(keyboard)) == "hi");
            CHILD_CHECK(getDone(keyboard) == 0);
            Ticks(interval);
            CHILD_CHECK(getDone(keyboard) == 1);
            destroy(keyboard);

            vibrate();
            // The size check also shows that nothing earlier in this child, the launch included,
            // played a system sound.
            CHILD_CHECK(GetPlayedSystemSounds().size() == 1 && GetPlayedSystemSounds()[0] == 4095);
            UIApplication::sharedApplication().SendWillTerminate();
            return ChildLeakCheck();
        });
    EXPECT_EQ(r.status, 0) << r.output;
}
} // namespace
