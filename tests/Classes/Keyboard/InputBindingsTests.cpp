// The Input, Screen, Handheld and TouchScreenKeyboard bindings called as a
// managed wrapper calls them: resolved by name and signature through the
// script runtime, over the real input manager, the shell's touch table, the
// iOS screen manager, the movie stand-in and the shell's keyboard driven by
// the host's scripted events.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Classes/UI/Keyboard.h"
#include "Runtime/Input/HandheldServices.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputPlatform.h"
#include "Runtime/Input/OnScreenKeyboard.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/iOSPlatform/FullScreenMovie.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "Runtime/iOSPlatform/TouchInput.h"
#include "Runtime/iOSPlatform/Vibration.h"
#include "engine-api/EngineApi.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/UITouch.h"
#include "platform/scriptruntime/ScriptInternalCall.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

// Checks the native functions behind the script-facing input, screen, handheld and keyboard
// classes by calling them through slots resolved by name. The fixture starts a script runtime,
// puts a fresh input manager in place and installs the touch, screen, movie and keyboard services
// that the slots reach. A test then changes the native side, by key states, touches or scripted
// host events, and reads the outcome through a slot, or calls a slot and inspects the native side.
// Managed exceptions are turned into text so that type and message can be compared together. Much
// of that state is global, so TearDown undoes it in an order that clears pointers before their
// objects go.
const BindingTable& GetInputBindings();

namespace
{
using script::InternalCall;
using Str = script::String*;
using Obj = script::Object*;

// The managed keyboard until the managed API has one: its first field is
// the native record.
struct StandInKeyboard : script::Object
{
    // Must stay the first field: NativeOf reads the pointer directly behind the object header,
    // whichever class the object has.
    void* nativeKeyboard = nullptr;
};

void RegisterStandIns(script::ImageBuilder& b)
{
    if (script::ClassFromName(b.GetImage(), "ZazavEngine", "TouchScreenKeyboard") == nullptr)
        b.Class<StandInKeyboard>("ZazavEngine", "TouchScreenKeyboard");
}

// Passed to the slots by address, as are Vec3, Color and KeyboardArguments, so the order and size
// of the fields are part of the call and must match what the bindings read and write.
struct Vec2
{
    float x, y;
};
struct Vec3
{
    float x, y, z;
};
struct Color
{
    float r, g, b, a;
};
// The four switches are 32-bit integers, not bools. {7, 0, 0, 1, 1} asks for type 7 without
// autocorrection, on a single line, secure and in alert style.
struct KeyboardArguments
{
    int32_t type, autocorrection, multiline, secure, alert;
};
struct Resolution3
{
    int32_t width, height, refreshRate;
};

// The slots, as a managed wrapper declares them.
InternalCall<int32_t(int32_t)> GetKeyInt{"ZazavEngine.Input::GetKeyInt(ZazavEngine.KeyCode)"};
// A slot's name may carry its argument list, as GetKeyInt's does, or stop at the method name as
// here; the tests call slots of both forms. Truth values come back as int32_t, which is why
// results are compared with 0 and 1.
InternalCall<int32_t(int32_t)> GetKeyDownInt{"ZazavEngine.Input::GetKeyDownInt"};
InternalCall<int32_t(int32_t)> GetKeyUpInt{"ZazavEngine.Input::GetKeyUpInt"};
InternalCall<int32_t(int32_t)> GetMouseButton{"ZazavEngine.Input::GetMouseButton(System.Int32)"};
InternalCall<int32_t(int32_t)> GetMouseButtonDown{"ZazavEngine.Input::GetMouseButtonDown"};
InternalCall<int32_t(int32_t)> GetMouseButtonUp{"ZazavEngine.Input::GetMouseButtonUp"};
InternalCall<float(Str)> GetAxis{"ZazavEngine.Input::GetAxis(System.String)"};
InternalCall<float(Str)> GetAxisRaw{"ZazavEngine.Input::GetAxisRaw"};
InternalCall<int32_t(Str)> GetButtonDown{"ZazavEngine.Input::GetButtonDown"};
InternalCall<void()> ResetInputAxes{"ZazavEngine.Input::ResetInputAxes"};
// Vector values come back through a pointer to the caller's struct instead of as a return value,
// so a test can fill the struct beforehand and see whether the slot wrote to it.
InternalCall<void(Vec3*)> GetMousePosition{"ZazavEngine.Input::INTERNAL_get_mousePosition"};
InternalCall<void(Vec2*)> GetMouseScrollDelta{"ZazavEngine.Input::INTERNAL_get_mouseScrollDelta"};
InternalCall<int32_t()> GetMousePresent{"ZazavEngine.Input::get_mousePresent"};
InternalCall<int32_t()> GetAnyKeyDown{"ZazavEngine.Input::get_anyKeyDown"};
InternalCall<Str()> GetInputString{"ZazavEngine.Input::get_inputString"};
// The target is an untyped pointer, which lets the touch test pass a guarded byte buffer in one
// place and an array of integers in another.
InternalCall<void(int32_t, void*)> GetTouch{
    "ZazavEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,ZazavEngine.Touch&)"};
InternalCall<int32_t()> GetTouchCount{"ZazavEngine.Input::get_touchCount"};
InternalCall<int32_t()> GetTouchSupported{"ZazavEngine.Input::get_touchSupported"};
InternalCall<int32_t()> GetImeMode{"ZazavEngine.Input::get_imeCompositionMode"};
InternalCall<void(int32_t)> SetImeMode{"ZazavEngine.Input::set_imeCompositionMode"};
InternalCall<Str()> GetCompositionString{"ZazavEngine.Input::get_compositionString"};
InternalCall<void(Vec2*)> GetCompositionCursor{"ZazavEngine.Input::INTERNAL_get_compositionCursorPos"};
InternalCall<void(Vec2*)> SetCompositionCursor{"ZazavEngine.Input::INTERNAL_set_compositionCursorPos"};

InternalCall<script::Array*()> GetResolutions{"ZazavEngine.Screen::get_resolutions"};
InternalCall<void(int32_t, int32_t, int32_t, int32_t)> SetResolution{"ZazavEngine.Screen::SetResolution"};
InternalCall<int32_t()> GetWidth{"ZazavEngine.Screen::get_width"};
InternalCall<int32_t()> GetHeight{"ZazavEngine.Screen::get_height"};
InternalCall<float()> GetDpi{"ZazavEngine.Screen::get_dpi"};
InternalCall<void(int32_t)> SetPortrait{"ZazavEngine.Screen::set_autorotateToPortrait"};
InternalCall<void(int32_t)> SetPortraitUpsideDown{"ZazavEngine.Screen::set_autorotateToPortraitUpsideDown"};
InternalCall<void(int32_t)> SetLandscapeLeft{"ZazavEngine.Screen::set_autorotateToLandscapeLeft"};
InternalCall<void(int32_t)> SetLandscapeRight{"ZazavEngine.Screen::set_autorotateToLandscapeRight"};
InternalCall<void(int32_t)> SetOrientation{"ZazavEngine.Screen::set_orientation"};
InternalCall<void(int32_t)> SetSleepTimeout{"ZazavEngine.Screen::set_sleepTimeout"};

InternalCall<int32_t(Str, Color*, int32_t, int32_t)> PlayMovie{
    "ZazavEngine.Handheld::INTERNAL_CALL_PlayFullScreenMovie"};
InternalCall<void()> VibrateSlot{"ZazavEngine.Handheld::Vibrate"};

InternalCall<void(Obj, KeyboardArguments*, Str, Str)> KeyboardConstruct{
    "ZazavEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper"};
InternalCall<void(Obj)> KeyboardDestroy{"ZazavEngine.TouchScreenKeyboard::Destroy"};
InternalCall<Str(Obj)> KeyboardGetTextSlot{"ZazavEngine.TouchScreenKeyboard::get_text"};
InternalCall<void(Obj, Str)> KeyboardSetTextSlot{"ZazavEngine.TouchScreenKeyboard::set_text"};
// Takes no keyboard object, like the selection and visibility slots below: these concern the one
// shell keyboard and work without a constructed script object.
InternalCall<void(int32_t)> KeyboardSetHideInput{"ZazavEngine.TouchScreenKeyboard::set_hideInput"};
InternalCall<int32_t(Obj)> KeyboardGetActive{"ZazavEngine.TouchScreenKeyboard::get_active"};
InternalCall<void(Obj, int32_t)> KeyboardSetActive{"ZazavEngine.TouchScreenKeyboard::set_active"};
InternalCall<int32_t(Obj)> KeyboardGetDone{"ZazavEngine.TouchScreenKeyboard::get_done"};
InternalCall<int32_t(Obj)> KeyboardGetCanceled{"ZazavEngine.TouchScreenKeyboard::get_wasCanceled"};
InternalCall<int32_t()> KeyboardCanGetSelection{"ZazavEngine.TouchScreenKeyboard::get_canGetSelection"};
InternalCall<void(int32_t*, int32_t*)> KeyboardGetSelectionSlot{
    "ZazavEngine.TouchScreenKeyboard::GetSelectionInternal"};
InternalCall<int32_t()> KeyboardGetVisible{"ZazavEngine.TouchScreenKeyboard::get_visible"};

// Null becomes "<null>" so that a test can tell a missing string from an empty one. The converted
// C string belongs to the caller and is freed once copied.
std::string Text(Str s)
{
    if (s == nullptr)
        return "<null>";
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "<null>";
    std::free(c);
    return out;
}

// "Class: message" of the managed exception f raised, "<none>" without one.
template <class F> std::string Raised(F&& f)
{
    // Just managed exceptions are caught; a C++ exception of another kind leaves the helper and
    // fails the test. An out-of-range key code, for example, gives "System.ArgumentException:
    // Invalid KeyCode enum.".
    try
    {
        f();
    }
    catch (const script::ManagedException& e)
    {
        char* name = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(e.object)));
        std::string out =
            std::string(name != nullptr ? name : "?") + ": " + Text(script::ExceptionGetMessage(e.object));
        std::free(name);
        return out;
    }
    return "<none>";
}

// A touch source whose copy always fails.
class FailingTouchPlatform final : public InputPlatform
{
public:
    // Reports one touch so that index 0 passes the bounds check and the failing copy is what the
    // caller gets to see.
    int GetTouchCount() const override { return 1; }
    bool GetTouch(int, TouchRecord&) const override { return false; }
};

class InputBindingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The profile is set before the cached device values are dropped, so that values read
        // later, such as the DPI, come from this profile and not from an earlier test's.
        SetDeviceProfile(DeviceProfile());
        ResetDeviceInfoCache();
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        RegisterScriptingEngineClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        static std::once_flag once;
        // SetUp runs before each test, but these registrations are made once per process. The
        // engine API's registrar is added ahead of RegisterStandIns, whose check looks for a
        // keyboard class already in the image.
        std::call_once(once,
                       []
                       {
                           engine_api::AddEngineApiImageRegistrar();
                           script::AddImageRegistrar("ZazavEngine.dll", &RegisterStandIns);
                           CreateKeyNameMap();
                       });
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        manager->AfterLoad(0);
        image = script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
        ASSERT_NE(image, nullptr);

        // A new manager for each test, so held keys and axis values do not carry over. The global
        // keeps a plain pointer into the optional, which therefore has to stay filled until
        // TearDown has cleared that pointer.
        input.emplace();
        SetInputManager(&*input);
        InstallTouchInputPlatform();
        ResetTouchInputForTests();
        ResetInput();
        ResetIOSScreenState();
        CreateScreenManagerIPhone();
        ViewResized(750, 1334, 1);
        SetReportedScreenSize(750, 1334);

        // Events and ticks left by an earlier test are dropped, along with its keyboard, before
        // the shell keyboard is installed again.
        HostRunLoop::main().Reset();
        KeyboardDelegate::DestroyForTests();
        InstallShellKeyboard();
        InstallHandheldServicesIPhone();
        ResetFullScreenMovie();
        ResetPlayedSystemSounds();
        view = std::make_shared<UIView>();
        view->frameSize = {375, 667};
        SetKeyboardRenderingView(view);
    }
    void TearDown() override
    {
        // The keyboard goes before the view it was shown in, and the entry points are then
        // replaced by default-constructed ones, which also drops the refusing create function one
        // test installs.
        KeyboardDelegate::DestroyForTests();
        SetKeyboardRenderingView(nullptr);
        InstallKeyboardEntryPoints(KeyboardEntryPoints());
        InstallHandheldServices(HandheldServices());
        ResetFullScreenMovie();
        HostRunLoop::main().Reset();
        ResetTouchInputForTests();
        SetInputPlatform(nullptr);
        SetScreenManager(nullptr);
        ResetIOSScreenState();
        // The global pointer is cleared first; resetting the optional before it would leave the
        // slots a pointer to a destroyed manager.
        SetInputManager(nullptr);
        input.reset();
        DestroyAllTestObjects();
        manager = nullptr;
        CleanupScriptingRuntime();
        EndTestObjectWorld();
        // The application object is shared by the whole process, and the screen test ends with a
        // timeout of -1, which leaves this flag set.
        UIApplication::sharedApplication().idleTimerDisabled = false;
    }

    // The object starts without a native record; KeyboardConstruct is what stores one in it.
    Obj NewKeyboardObject()
    {
        return script::ObjectNew(script::ClassFromName(image, "ZazavEngine", "TouchScreenKeyboard"));
    }
    // The first field, whichever class (the stand-in or the engine API's) it is.
    static void* NativeOf(Obj keyboard)
    {
        void* native = nullptr;
        // Copies the bytes right after the object header, so it needs no knowledge of the class
        // and would read something else if the pointer were not the first field.
        std::memcpy(&native, reinterpret_cast<char*>(keyboard) + sizeof(script::Object), sizeof native);
        return native;
    }

    // Feeds scripted events to the host and runs the tick that delivers them. Callers write TICK
    // where the tick number belongs, so the word must not occur in an event's own text.
    void KeyEvents(const std::string& events)
    {
        // One past the current count, so the single Tick at the end is the one that reaches the
        // events; at count 4, TICK becomes 5.
        const uint64_t tick = HostRunLoop::main().TickCount() + 1;
        std::string json = "{\"events\": [" + events + "]}";
        // Searching from the start again ends because the digits put in can never form the word
        // TICK. The lower-case "tick" keys do not match.
        for (size_t at = json.find("TICK"); at != std::string::npos; at = json.find("TICK"))
            json.replace(at, 4, std::to_string(tick));
        std::string error;
        // A failed assertion here leaves just this helper; the calling test carries on with its
        // events undelivered.
        ASSERT_TRUE(HostRunLoop::main().LoadScenario(json, error)) << error;
        HostRunLoop::main().Tick();
    }

    MonoManager* manager = nullptr;
    script::Image* image = nullptr;
    // In place: the engine frees objects with its own allocator, not delete.
    std::optional<InputManager> input;
    std::shared_ptr<UIView> view;
};

// Walks the whole table, so a binding added or removed needs the count changed here. A name listed
// twice would let one function hide another, which the comparison of pairs catches.
TEST_F(InputBindingsTest, EveryRowIsRegisteredOnceUnderItsClassAndResolvesByName)
{
    const BindingTable& table = GetInputBindings();
    ASSERT_EQ(table.count, 48u);
    static const char* const kClasses[] = {
        "ZazavEngine.Input::", "ZazavEngine.Screen::", "ZazavEngine.Handheld::", "ZazavEngine.TouchScreenKeyboard::"};
    for (size_t i = 0; i < table.count; ++i)
    {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the class name has to begin the row's name, not just occur in it.
        const std::string name = table.rows[i].name;
        bool known = false;
        for (const char* prefix : kClasses)
            known = known || name.rfind(prefix, 0) == 0;
        EXPECT_TRUE(known) << name;
        for (size_t j = i + 1; j < table.count; ++j)
            EXPECT_NE(name, table.rows[j].name);
        // Looks the name up in the runtime and compares addresses, so a row that is in the table
        // but was not registered, or was registered with another function, fails.
        EXPECT_EQ(script::ResolveInternalCall(name.c_str()), table.rows[i].function) << name;
    }
}

TEST_F(InputBindingsTest, KeysAndMouseButtonsCheckTheirCodes)
{
    EXPECT_EQ(Raised([] { EXPECT_EQ(GetKeyInt(0), 0); }), "<none>");
    // Codes from 0 to 569 pass: both ends are tried without an exception, and their neighbours -1
    // and 570 are refused by all three key slots.
    for (int bad : {570, -1})
        for (auto* slot : {&GetKeyInt, &GetKeyDownInt, &GetKeyUpInt})
            EXPECT_EQ(Raised([&] { (*slot)(bad); }), "System.ArgumentException: Invalid KeyCode enum.") << bad;
    EXPECT_EQ(Raised([] { EXPECT_EQ(GetKeyInt(569), 0); }), "<none>");
    // The buttons have their own range and message; 7 and -1 lie outside it.
    for (int bad : {7, -1})
        for (auto* slot : {&GetMouseButton, &GetMouseButtonDown, &GetMouseButtonUp})
            EXPECT_EQ(Raised([&] { (*slot)(bad); }), "System.ArgumentException: Invalid mouse button index.") << bad;

    // Pressed and released within the frame: held for GetKey all the same.
    const int space = KeyCodeFromName("space");
    input->SetKeyState(space, true);
    input->SetKeyState(space, false);
    EXPECT_EQ(GetKeyInt(space), 1);
    EXPECT_EQ(GetKeyDownInt(space), 1);
    EXPECT_EQ(GetKeyUpInt(space), 1);
    EXPECT_EQ(GetAnyKeyDown(), 1);
    // Ends the frame, which clears the pressed and released marks. As the key was already let go,
    // nothing keeps it held.
    input->EndFrame();
    EXPECT_EQ(GetKeyInt(space), 0);
    EXPECT_EQ(GetAnyKeyDown(), 0);

    // Mouse button 0 is key code 323, held or pressed this frame.
    input->SetKeyState(323, true);
    EXPECT_EQ(GetMouseButton(0), 1);
    EXPECT_EQ(GetMouseButtonDown(0), 1);
    EXPECT_EQ(GetAnyKeyDown(), 1); // mouse buttons count
    // The button is still down, so after the frame ends it counts as held but no longer as newly
    // pressed.
    input->EndFrame();
    EXPECT_EQ(GetMouseButton(0), 1);
    EXPECT_EQ(GetMouseButtonDown(0), 0);
    EXPECT_EQ(GetMouseButton(1), 0);
    input->SetKeyState(323, false);
    // One release seen through two slots, since button 0 and key code 323 share the same state.
    EXPECT_EQ(GetMouseButtonUp(0), 1);
    EXPECT_EQ(GetKeyUpInt(323), 1);
}

TEST_F(InputBindingsTest, AxesButtonsAndFrameValuesComeFromTheInputManager)
{
    // Stays in place across the unknown names below, which have to answer 0 without writing to the
    // log.
    LogCapture log;
    input->SetKeyState(KeyCodeFromName("right"), true);
    input->SetKeyState(KeyCodeFromName("space"), true);
    // After a step of 0.1 seconds the raw axis already stands at its full 1, while the plain axis
    // is compared with the manager's own value and merely has to be above 0.
    input->ProcessInput(0.1f);
    EXPECT_EQ(GetAxisRaw(script::StringNew("Horizontal")), 1.0f);
    EXPECT_EQ(GetAxis(script::StringNew("Horizontal")), input->GetAxis("Horizontal"));
    EXPECT_GT(GetAxis(script::StringNew("Horizontal")), 0.0f);
    EXPECT_EQ(GetButtonDown(script::StringNew("Jump")), 1);
    EXPECT_EQ(GetAxis(script::StringNew("No Such Axis")), 0.0f);
    EXPECT_EQ(GetAxisRaw(script::StringNew("No Such Axis")), 0.0f);
    EXPECT_EQ(GetButtonDown(script::StringNew("No Such Button")), 0);
    EXPECT_TRUE(log.Entries().empty());
    ResetInputAxes();
    EXPECT_EQ(GetAxisRaw(script::StringNew("Horizontal")), 1.0f); // the reset is empty here

    input->SetMousePosition({12.5f, -3.0f});
    // The third and fourth components are the scroll, so the slot answers 0.5 and -0.25 and leaves
    // out the movement of 1 and 2.
    input->SetMouseDelta({1, 2, 0.5f, -0.25f});
    // The nines show that all fields are written: z has no source in the two-part mouse position,
    // yet has to come back as 0.
    Vec3 position{9, 9, 9};
    GetMousePosition(&position);
    EXPECT_EQ(position.x, 12.5f);
    EXPECT_EQ(position.y, -3.0f);
    EXPECT_EQ(position.z, 0.0f);
    Vec2 scroll{9, 9};
    GetMouseScrollDelta(&scroll);
    EXPECT_EQ(scroll.x, 0.5f);
    EXPECT_EQ(scroll.y, -0.25f);
    EXPECT_EQ(GetMousePresent(), 0);
    EXPECT_EQ(GetTouchSupported(), 1);
    EXPECT_EQ(Text(GetInputString()), "");

    // The mode is kept as given without a range check, so even -7 comes back through the slot and
    // from the manager.
    SetImeMode(-7);
    EXPECT_EQ(GetImeMode(), -7);
    EXPECT_EQ(input->GetIMECompositionMode(), -7);
    input->SetCompositionString("\xe6\xbc\xa2");
    EXPECT_EQ(Text(GetCompositionString()), "\xe6\xbc\xa2");
    Vec2 cursor{4, 5};
    SetCompositionCursor(&cursor);
    Vec2 read{0, 0};
    GetCompositionCursor(&read);
    EXPECT_EQ(read.x, 4.0f);
    EXPECT_EQ(read.y, 5.0f);
}

// Without an input manager (before the managers load, after they went)
// every query answers its default and every setter does nothing.
TEST_F(InputBindingsTest, WithoutAnInputManagerQueriesAnswerDefaults)
{
    SetInputManager(nullptr);
    const int space = KeyCodeFromName("space");
    for (auto* slot : {&GetKeyInt, &GetKeyDownInt, &GetKeyUpInt})
        EXPECT_EQ((*slot)(space), 0);
    for (auto* slot : {&GetMouseButton, &GetMouseButtonDown, &GetMouseButtonUp})
        EXPECT_EQ((*slot)(0), 0);
    // The range check comes before the look for a manager, so a bad code raises here too, while a
    // valid one just answers 0.
    EXPECT_EQ(Raised([] { GetKeyInt(570); }), "System.ArgumentException: Invalid KeyCode enum.");
    EXPECT_EQ(GetAxis(script::StringNew("Horizontal")), 0.0f);
    EXPECT_EQ(GetAxisRaw(script::StringNew("Horizontal")), 0.0f);
    EXPECT_EQ(GetButtonDown(script::StringNew("Jump")), 0);
    EXPECT_EQ(GetAnyKeyDown(), 0);
    // Prefilled so that a slot which returned early without writing would leave a 9 behind;
    // without a manager the output still has to be zeroed.
    Vec3 position{9, 9, 9};
    GetMousePosition(&position);
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.z, 0.0f);
    Vec2 scroll{9, 9};
    GetMouseScrollDelta(&scroll);
    EXPECT_EQ(scroll.y, 0.0f);
    EXPECT_EQ(Text(GetInputString()), "");
    SetImeMode(2);
    // Reads 0 and not the 2 just set, so the setter has not kept the value somewhere outside the
    // manager.
    EXPECT_EQ(GetImeMode(), 0);
    EXPECT_EQ(Text(GetCompositionString()), "");
    Vec2 cursor{4, 5};
    SetCompositionCursor(&cursor);
    Vec2 read{7, 7};
    GetCompositionCursor(&read);
    EXPECT_EQ(read.x, 0.0f);
    EXPECT_EQ(read.y, 0.0f);
    // The same manager is put back to show that the calls made in between did not change it.
    SetInputManager(&*input);
    EXPECT_EQ(input->GetIMECompositionMode(), 0) << "the setter reached no manager";
}

TEST_F(InputBindingsTest, TouchesAreTheTableRecordsLeadingBytes)
{
    auto touchView = std::make_shared<UIView>();
    touchView->frameSize = {375, 667};
    auto finger = std::make_shared<UITouch>();
    finger->view = touchView;
    // The current and previous locations are set alike, so the touch starts without any movement.
    finger->location = finger->previousLocation = {100, 600};
    finger->tapCount = 2;
    finger->phase = 0;
    UpdateTouches({finger}, {finger});
    auto other = std::make_shared<UITouch>();
    other->view = touchView;
    other->location = other->previousLocation = {10, 20};
    other->phase = 0;
    // The second finger arrives in a call of its own, with the first still listed as present.
    // After the frame's processing both are in the table, the earlier one at index 0.
    UpdateTouches({other}, {finger, other});
    ProcessTouchesForFrame();
    ASSERT_EQ(GetTouchCount(), 2);

    for (int i = 0; i < 2; ++i)
    {
        // Four bytes longer than the managed layout and filled with 0xAB, so a copy of the longer
        // native record would show up in the byte just behind the layout.
        unsigned char managed[TouchRecord::kTouchScriptLayoutSize + 4];
        std::memset(managed, 0xAB, sizeof managed);
        GetTouch(i, managed);
        TouchRecord record;
        ASSERT_TRUE(GetInputPlatform().GetTouch(i, record));
        EXPECT_EQ(std::memcmp(managed, &record, TouchRecord::kTouchScriptLayoutSize), 0) << i;
        EXPECT_EQ(managed[TouchRecord::kTouchScriptLayoutSize], 0xAB); // nothing past the managed Touch
    }
    // Reads the record as 32-bit fields: the tap count at index 8 lies at byte 32 and the phase at
    // index 9 at byte 36. A change of the layout shows here even if native and managed copies
    // still agree.
    int32_t fields[17];
    GetTouch(0, fields);
    EXPECT_EQ(fields[0], 0); // finger id
    EXPECT_EQ(fields[8], 2); // taps
    EXPECT_EQ(fields[9], 0); // began

    unsigned char out[TouchRecord::kTouchScriptLayoutSize];
    // Two touches are down, so 2 is the first index past the end.
    for (int bad : {-1, 2, 1000})
        EXPECT_EQ(Raised([&] { GetTouch(bad, out); }), "System.ArgumentException: Index out of bounds.") << bad;

    FailingTouchPlatform failing;
    SetInputPlatform(&failing);
    EXPECT_EQ(Raised([&] { GetTouch(0, out); }), "ZazavEngine.ZazavException: Internal error.");
    // Also necessary because the failing platform is a local object: the global pointer must be
    // gone before the test returns.
    SetInputPlatform(nullptr);
    EXPECT_EQ(GetTouchCount(), 0);
}

TEST_F(InputBindingsTest, ScreenGoesToTheScreenManager)
{
    // The answer is an empty array, not null, so a script can loop over it. Its element class is
    // checked apart, since a length of 0 says nothing about the type.
    script::Array* list = GetResolutions();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(script::ArrayLength(list), 0);
    EXPECT_STREQ(script::ClassGetName(script::ClassGetElementClass(script::ObjectGetClass(list))), "Resolution");

    EXPECT_EQ(GetWidth(), 750);
    EXPECT_EQ(GetHeight(), 1334);
    EXPECT_EQ(GetDpi(), GetDeviceDPI());

    ScreenManager& screen = GetScreenManager();
    // The full-screen argument is reduced to 0 or 1, so 5 is recorded as 1; the sizes and the
    // refresh rate are kept as given.
    SetResolution(640, 1136, 5, 30);
    EXPECT_EQ(screen.RequestedWidth(), 640);
    EXPECT_EQ(screen.RequestedHeight(), 1136);
    EXPECT_EQ(screen.RequestedFullScreen(), 1);
    EXPECT_EQ(screen.RequestedRefreshRate(), 30);
    SetResolution(640, 1136, 0, 60);
    EXPECT_EQ(screen.RequestedFullScreen(), 0);

    struct Rotation
    {
        InternalCall<void(int32_t)>* slot;
        int mask;
    };
    const Rotation rotations[] = {
        {&SetPortrait, 1}, {&SetPortraitUpsideDown, 2}, {&SetLandscapeLeft, 4}, {&SetLandscapeRight, 8}};
    const int before = screen.GetAutoRotationMask();
    for (const Rotation& r : rotations)
    {
        (*r.slot)(1);
        EXPECT_EQ(screen.GetAutoRotationMask() & r.mask, r.mask);
        (*r.slot)(0);
        EXPECT_EQ(screen.GetAutoRotationMask() & r.mask, 0);
        // Adding the slot's own bit to both sides leaves the other bits to be compared with those
        // read before the loop. As each pass ends with its bit cleared, bits 1, 2 and 4 must have
        // been clear at the start for the later passes to hold.
        EXPECT_EQ(screen.GetAutoRotationMask() | r.mask, before | r.mask); // only its own bit
    }

    SetOrientation(5);
    EXPECT_EQ(screen.GetRequestedOrientation(), 5);
    SetOrientation(3);
    EXPECT_EQ(screen.GetRequestedOrientation(), 3);

    UIApplication& app = UIApplication::sharedApplication();
    // Just -1 keeps the device awake; -2, 0 and 15 all leave the idle timer running. The second -1
    // at the end shows that the flag can be set again after it was cleared.
    for (int timeout : {-1, -2, 0, 15, -1})
    {
        SetSleepTimeout(timeout);
        EXPECT_EQ(app.idleTimerDisabled, timeout == -1) << timeout;
    }
}

TEST_F(InputBindingsTest, MoviesStartOnlyWithAPathAndNoMoviePlaying)
{
    // The four channels try the conversion to bytes: 0.5 x 255 = 127.5 rounds to 128, 2.0 is cut
    // to 1, and both -1.0 and NaN become 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Color color{0.5f, 2.0f, -1.0f, nan};
    // An empty path is not reported as a failure: the answer is 1 although no movie was requested.
    EXPECT_EQ(PlayMovie(script::StringNew(""), &color, 1, 2), 1);
    EXPECT_TRUE(GetFullScreenMovieRequests().empty());

    // An open keyboard is hidden before the movie starts.
    Obj keyboard = NewKeyboardObject();
    KeyboardArguments args{0, 1, 0, 0, 0};
    KeyboardConstruct(keyboard, &args, script::StringNew("t"), script::StringNew(""));
    // Carries out the pending show, so that the keyboard is really open and its being done further
    // down can come from the movie.
    ApplyKeyboardShowRequest();
    ASSERT_FALSE(KeyboardIsDone());

    EXPECT_EQ(PlayMovie(script::StringNew("intro.mp4"), &color, 1, 2), 1);
    ASSERT_EQ(GetFullScreenMovieRequests().size(), 1u);
    const FullScreenMovieRequest& r = GetFullScreenMovieRequests()[0];
    // A plain relative name is looked up under Data/Raw in the application bundle; the URL and the
    // absolute path further down are passed on unchanged.
    EXPECT_EQ(r.location, NSBundle::mainBundle()->bundlePath() + "/Data/Raw/intro.mp4");
    EXPECT_FALSE(r.isURL);
    EXPECT_EQ(r.color[0], 128 / 255.0f);
    EXPECT_EQ(r.color[1], 1.0f);
    EXPECT_EQ(r.color[2], 0.0f);
    EXPECT_EQ(r.color[3], 0.0f);
    EXPECT_EQ(r.controlMode, 1);
    EXPECT_EQ(r.scalingMode, 2);
    EXPECT_TRUE(KeyboardIsDone());

    // Playing: a second call starts nothing and still answers true.
    EXPECT_EQ(PlayMovie(script::StringNew("other.mp4"), &color, 0, 0), 1);
    EXPECT_EQ(GetFullScreenMovieRequests().size(), 1u);
    // A movie counts as playing until it is stopped, so the absolute path is refused once after
    // the URL and accepted after the next stop, giving three requests from six calls with a path
    // or without.
    StopFullScreenMovie();
    Color white{1, 1, 1, 1};
    EXPECT_EQ(PlayMovie(script::StringNew("https://example.org/a.mp4"), &white, 0, 3), 1);
    EXPECT_EQ(PlayMovie(script::StringNew("/abs/b.mp4"), &white, 0, 3), 1); // still playing
    StopFullScreenMovie();
    EXPECT_EQ(PlayMovie(script::StringNew("/abs/b.mp4"), &white, 0, 3), 1);
    ASSERT_EQ(GetFullScreenMovieRequests().size(), 3u);
    EXPECT_TRUE(GetFullScreenMovieRequests()[1].isURL);
    EXPECT_EQ(GetFullScreenMovieRequests()[1].location, "https://example.org/a.mp4");
    EXPECT_EQ(GetFullScreenMovieRequests()[2].location, "/abs/b.mp4");
    EXPECT_EQ(GetFullScreenMovieRequests()[2].color[3], 1.0f);
    KeyboardDestroy(keyboard);

    VibrateSlot();
    VibrateSlot();
    EXPECT_EQ(GetPlayedSystemSounds(), (std::vector<SystemSoundID>{4095, 4095}));
}

TEST_F(InputBindingsTest, ScriptKeyboardDrivesTheShellKeyboard)
{
    EXPECT_EQ(KeyboardCanGetSelection(), 0); // no shell keyboard yet
    // Sevens make sure the slot writes both values even when there is no keyboard to ask.
    int32_t start = 7, length = 7;
    KeyboardGetSelectionSlot(&start, &length);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 0);

    Obj keyboard = NewKeyboardObject();
    KeyboardArguments args{7, 0, 0, 1, 1};
    KeyboardConstruct(keyboard, &args, script::StringNew("me@"), script::StringNew("e-mail"));
    const auto* native = static_cast<const NativeKeyboard*>(NativeOf(keyboard));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->keyboardType, 7);
    EXPECT_EQ(std::string(native->placeholder.c_str()), "e-mail");
    EXPECT_FALSE(native->autocorrection);
    EXPECT_FALSE(native->multiline);
    EXPECT_TRUE(native->secure);
    EXPECT_TRUE(native->alert);
    KeyboardDelegate* shell = KeyboardDelegate::Existing();
    ASSERT_NE(shell, nullptr);
    // These are UIKit's own values: autocorrection 1 is "no" (0 would be the system default),
    // appearance 1 is the dark alert style, and capitalisation 0 is none.
    EXPECT_EQ(shell->editorTextField()->traits.autocorrectionType, 1);
    EXPECT_EQ(shell->editorTextField()->traits.keyboardAppearance, 1);
    EXPECT_EQ(shell->editorTextField()->traits.autocapitalizationType, 0);
    EXPECT_TRUE(shell->editorTextField()->traits.secureTextEntry);
    EXPECT_EQ(shell->editorTextField()->placeholder, u"e-mail");
    // The keyboard counts as active from its construction on, although its text field takes the
    // focus only when the show request is carried out.
    EXPECT_EQ(KeyboardGetActive(keyboard), 1);
    EXPECT_EQ(KeyboardGetVisible(), 1);
    EXPECT_EQ(KeyboardCanGetSelection(), 1);

    // The shell's next repaint carries out the show; then the system
    // keyboard comes up and the user types.
    EXPECT_TRUE(IsKeyboardShowRequested());
    EXPECT_FALSE(shell->editorTextField()->isFirstResponder());
    ApplyKeyboardShowRequest();
    EXPECT_FALSE(IsKeyboardShowRequested());
    EXPECT_TRUE(shell->editorTextField()->isFirstResponder());
    // Both events fall on the same tick, the text first: it is added to the initial "me@", and
    // then x and y of the second become the selection's start 1 and length 2.
    KeyEvents(R"({"tick": TICK, "type": "key", "phase": "text", "text": "zazav.test"},
                 {"tick": TICK, "type": "key", "phase": "select", "x": 1, "y": 2})");
    EXPECT_EQ(Text(KeyboardGetTextSlot(keyboard)), "me@zazav.test");
    KeyboardGetSelectionSlot(&start, &length);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(length, 2);
    KeyboardSetTextSlot(keyboard, script::StringNew("x@y"));
    EXPECT_EQ(Text(KeyboardGetTextSlot(keyboard)), "x@y");

    // Switching the keyboard off from a script ends the input as done, not as cancelled.
    KeyboardSetActive(keyboard, 0);
    EXPECT_EQ(KeyboardGetDone(keyboard), 1);
    EXPECT_EQ(KeyboardGetCanceled(keyboard), 0);
    EXPECT_EQ(KeyboardGetActive(keyboard), 0);
    KeyboardSetActive(keyboard, 1);
    HostRunLoop::main().Tick();
    EXPECT_EQ(KeyboardGetActive(keyboard), 1);
    // Cancelling goes back to the text given at construction, so neither the typed text nor the
    // later "x@y" remains.
    KeyEvents(R"({"tick": TICK, "type": "key", "phase": "cancel"})");
    EXPECT_EQ(KeyboardGetCanceled(keyboard), 1);
    EXPECT_EQ(Text(KeyboardGetTextSlot(keyboard)), "me@");

    // Static hide-input needs no record.
    KeyboardSetHideInput(1);
    // The keyboard is shown anew after the hide setting was made, and the shell's state is read
    // one tick later.
    KeyboardSetActive(keyboard, 1);
    HostRunLoop::main().Tick();
    EXPECT_TRUE(shell->inputHidden());

    // Destroy frees the record without hiding the shell keyboard.
    KeyboardDestroy(keyboard);
    EXPECT_EQ(NativeOf(keyboard), nullptr);
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_EQ(KeyboardGetVisible(), 1);
    // The shell keyboard is still up, yet the script object has lost its record, so its getters
    // answer empty or 0 and its setters must not reach the shell. A null object is treated the
    // same way.
    EXPECT_EQ(Text(KeyboardGetTextSlot(keyboard)), "");
    EXPECT_EQ(KeyboardGetActive(keyboard), 0);
    EXPECT_EQ(KeyboardGetDone(keyboard), 0);
    EXPECT_EQ(KeyboardGetCanceled(keyboard), 0);
    KeyboardSetTextSlot(keyboard, script::StringNew("ignored"));
    KeyboardSetActive(keyboard, 0);
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_EQ(Text(KeyboardGetTextSlot(nullptr)), "");
    EXPECT_EQ(KeyboardGetActive(nullptr), 0);
    KeyboardSetActive(nullptr, 0);
    KeyboardDestroy(nullptr);
    KeyboardDestroy(keyboard); // twice: nothing

    // A second construction replaces the record instead of leaking it.
    Obj again = NewKeyboardObject();
    KeyboardArguments multi{0, 1, 1, 0, 0};
    KeyboardConstruct(again, &multi, script::StringNew("a"), nullptr);
    void* first = NativeOf(again);
    // The object already holds a record, which has to be released before the new pointer
    // overwrites it. The two addresses are not compared, since the allocator may hand out the
    // freed one again.
    KeyboardConstruct(again, &multi, script::StringNew("b"), nullptr);
    EXPECT_NE(NativeOf(again), nullptr);
    EXPECT_TRUE(shell->multiline());
    EXPECT_EQ(Text(KeyboardGetTextSlot(again)), "b");
    (void)first;
    KeyboardDestroy(again);
    // Unlike the other slots tried with null, construction raises, because there is no object to
    // store the record in.
    EXPECT_EQ(Raised([&] { KeyboardConstruct(nullptr, &multi, nullptr, nullptr); }),
              "System.NullReferenceException: (null)");
}
} // namespace

namespace
{
// The shell refusing the keyboard: the record is freed (the leak check of
// the sanitizer build sees it otherwise) and nothing is stored or requested.
TEST_F(InputBindingsTest, AFailedConstructionStoresNothing)
{
    // Uses up a show request that may still be pending, so that the check at the end speaks for
    // this construction alone.
    ApplyKeyboardShowRequest();
    // Starts from the installed entry points and replaces just create, so the refusal comes from
    // the shell's side while the rest of the path stays as usual.
    KeyboardEntryPoints refusing = GetKeyboardEntryPoints();
    refusing.create = [](int, bool, bool, bool, bool, const char*, const char*)
    { RaiseInvalidOperationException("no keyboard"); };
    InstallKeyboardEntryPoints(refusing);
    Obj keyboard = NewKeyboardObject();
    KeyboardArguments args{0, 0, 0, 0, 0};
    // The shell's exception has to reach the script with its type and message unchanged, even
    // though the binding must first free the record it had made.
    EXPECT_EQ(Raised([&] { KeyboardConstruct(keyboard, &args, script::StringNew("t"), script::StringNew("p")); }),
              "System.InvalidOperationException: no keyboard");
    EXPECT_EQ(NativeOf(keyboard), nullptr);
    EXPECT_FALSE(IsKeyboardShowRequested());
    EXPECT_EQ(Text(KeyboardGetTextSlot(keyboard)), "");
}
} // namespace
