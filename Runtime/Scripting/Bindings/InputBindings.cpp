// Native side of ZazavEngine.Input, ZazavEngine.Screen, ZazavEngine.Handheld
// and ZazavEngine.TouchScreenKeyboard: the input manager's frame state, the
// shell's touch list, the screen manager, the full-screen movie and the
// vibration, and the on-screen keyboard. Nothing here keeps state; the
// one native record is a script keyboard's NativeKeyboard, owned by its
// managed object.

#include <cstring>
#include <new>
#include <string>

#include "Runtime/Input/HandheldServices.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputPlatform.h"
#include "Runtime/Input/OnScreenKeyboard.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
// Managed enumerations that cross as their 32-bit values.
using IMECompositionMode = int32_t;
using FullScreenMovieControlMode = int32_t;
using FullScreenMovieScalingMode = int32_t;

// ---- Input ----

constexpr int kMaxKeyCode = 569;

// Valid codes run from 0 to kMaxKeyCode inclusive, so 569 passes while 570 and -1 raise. The three
// key queries call this before they ask the input manager, which therefore gets no code outside
// that range from them.
void CheckKeyCode(int32_t key)
{
    if (key < 0 || key > kMaxKeyCode)
        RaiseArgumentException("Invalid KeyCode enum.");
}

void CheckMouseButton(int32_t button)
{
    // The unsigned cast folds both bounds into one comparison: -1 becomes 4294967295, which is
    // above 6 and raises like 7 does. Buttons 0 to 6 pass.
    if (uint32_t(button) > 6u)
        RaiseArgumentException("Invalid mouse button index.");
}

ScriptingStringPtr StringFromUTF8(const std::string& text)
{
    // The size travels with the pointer, so the managed string's length comes from the std::string
    // and not from a search for a terminator.
    return ScriptingStringNewLength(text.c_str(), text.size());
}

// Converts a managed string argument into a std::string of its own. The bytes are copied out
// because the converted CoreString is a local and dies on return; callers may hold the result for
// as long as they need it.
std::string StringArgument(ScriptingStringPtr text)
{
    const CoreString utf8 = ManagedStringArg(text).ToUTF8();
    return std::string(utf8.c_str(), utf8.size());
}

// Scripts can run while no input manager exists (before the managers
// load, after they went): every query then answers its default (no key, no
// axis, no text, the origin) and every setter does nothing.
InputManager* Input()
{
    return GetInputManagerIfExists();
}

// Code 0 is "no key": false without a check.
ScriptingBool Input_GetKeyInt(int32_t key)
{
    if (key == 0)
        return 0;
    // The range check stands before the manager test, so a bad code raises whether or not an input
    // manager exists. Zero has already left by then and cannot raise.
    CheckKeyCode(key);
    return ScriptingBoolFromNative(Input() != nullptr && Input()->GetKey(key));
}

// Same sequence as Input_GetKeyInt (zero, range, manager), but it asks for the press through
// GetKeyDown instead of the held state. Keep the three key queries in step when one of them
// changes.
ScriptingBool Input_GetKeyDownInt(int32_t key)
{
    if (key == 0)
        return 0;
    CheckKeyCode(key);
    return ScriptingBoolFromNative(Input() != nullptr && Input()->GetKeyDown(key));
}

ScriptingBool Input_GetKeyUpInt(int32_t key)
{
    if (key == 0)
        return 0;
    CheckKeyCode(key);
    return ScriptingBoolFromNative(Input() != nullptr && Input()->GetKeyUp(key));
}

ScriptingBool Input_GetMouseButton(int32_t button)
{
    CheckMouseButton(button);
    // Mouse buttons are looked up as keys: button 2 is asked for as kKeyMouse0 + 2. The check
    // above limits the sum to the seven codes that start at kKeyMouse0.
    return ScriptingBoolFromNative(Input() != nullptr && Input()->GetKey(kKeyMouse0 + button));
}

ScriptingBool Input_GetMouseButtonDown(int32_t button)
{
    CheckMouseButton(button);
    // The same key offset as in Input_GetMouseButton, put to the manager's GetKeyDown; the
    // button-up query does likewise with GetKeyUp.
    return ScriptingBoolFromNative(Input() != nullptr && Input()->GetKeyDown(kKeyMouse0 + button));
}

ScriptingBool Input_GetMouseButtonUp(int32_t button)
{
    CheckMouseButton(button);
    return ScriptingBoolFromNative(Input() != nullptr && Input()->GetKeyUp(kKeyMouse0 + button));
}

float Input_GetAxis(ScriptingStringPtr name)
{
    // The name is converted before the manager is looked up, so a problem with the argument shows
    // up in the same way with and without a manager.
    const std::string axis = StringArgument(name);
    return Input() != nullptr ? Input()->GetAxis(axis) : 0.0f;
}

float Input_GetAxisRaw(ScriptingStringPtr name)
{
    const std::string axis = StringArgument(name);
    return Input() != nullptr ? Input()->GetAxisRaw(axis) : 0.0f;
}

ScriptingBool Input_GetButtonDown(ScriptingStringPtr name)
{
    const std::string button = StringArgument(name);
    return ScriptingBoolFromNative(Input() != nullptr && Input()->GetButtonDown(button));
}

void Input_ResetInputAxes()
{
    ResetInputAxesStub();
}

void Input_INTERNAL_get_mousePosition(Vector3f* out)
{
    if (Input() == nullptr)
    {
        *out = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    // The manager's position has two components and the managed property has three, so z is filled
    // with 0.
    const InputManager::Vector2& p = Input()->GetMousePosition();
    *out = Vector3f(p.x, p.y, 0.0f);
}

void Input_INTERNAL_get_mouseScrollDelta(Vector2f* out)
{
    if (Input() == nullptr)
    {
        *out = Vector2f(0.0f, 0.0f);
        return;
    }
    // Of the manager's mouse delta, just the two scroll fields go out: scrollX as x and scrollY as
    // y.
    const InputManager::MouseDelta& d = Input()->GetMouseDelta();
    *out = Vector2f(d.scrollX, d.scrollY);
}

ScriptingBool Input_get_mousePresent()
{
    return 0;
}

ScriptingBool Input_get_anyKeyDown()
{
    return ScriptingBoolFromNative(Input() != nullptr && Input()->AnyKeyDown());
}

ScriptingStringPtr Input_get_inputString()
{
    // The conditional yields a std::string temporary in both cases. It lives until the end of the
    // full expression, long enough for StringFromUTF8 to read it.
    return StringFromUTF8(Input() != nullptr ? Input()->GetInputString() : std::string());
}

// `out` is the managed Touch: the leading bytes of the shell's record.
void Input_INTERNAL_CALL_GetTouch(int32_t index, void* out)
{
    // Touches come from the platform layer and not from the input manager, so this call and the
    // touch count work without a manager too.
    const InputPlatform& platform = GetInputPlatform();
    // With three touches, indices 0 to 2 pass and 3 raises; with none, every index raises. Scripts
    // are expected to loop up to touchCount.
    if (index < 0 || index >= platform.GetTouchCount())
        RaiseArgumentException("Index out of bounds.");
    // A per-thread scratch record: only its leading bytes are ever written,
    // so its tracking fields stay empty and nothing is built per call.
    static thread_local TouchRecord record;
    // An index within the count can still be turned down by the platform. That raises a different
    // exception, before anything has been written to `out`.
    if (!platform.GetTouch(index, record))
        RaiseZazavException("Internal error.");
    // The size is that of the managed layout, not sizeof(TouchRecord): copying the whole record
    // would write its tracking fields past the end of the script's Touch. A change to the record
    // must keep the leading part as it is.
    std::memcpy(out, &record, TouchRecord::kTouchScriptLayoutSize);
}

int32_t Input_get_touchCount()
{
    return GetInputPlatform().GetTouchCount();
}

ScriptingBool Input_get_touchSupported()
{
    // A constant that does not look at the platform's touch list, so it is true while touchCount
    // is 0 as well.
    return 1;
}

IMECompositionMode Input_get_imeCompositionMode()
{
    return Input() != nullptr ? Input()->GetIMECompositionMode() : 0;
}

void Input_set_imeCompositionMode(IMECompositionMode mode)
{
    // The mode goes to the manager as its plain 32-bit value; its meaning is not interpreted here.
    if (Input() != nullptr)
        Input()->SetIMECompositionMode(mode);
}

ScriptingStringPtr Input_get_compositionString()
{
    return StringFromUTF8(Input() != nullptr ? Input()->GetCompositionString() : std::string());
}

void Input_INTERNAL_get_compositionCursorPos(Vector2f* out)
{
    if (Input() == nullptr)
    {
        *out = Vector2f(0.0f, 0.0f);
        return;
    }
    // This position is taken into a local and then rebuilt as a Vector2f, because the manager's
    // Vector2 and the engine's Vector2f are separate types.
    const InputManager::Vector2 p = Input()->GetCompositionCursorPos();
    *out = Vector2f(p.x, p.y);
}

void Input_INTERNAL_set_compositionCursorPos(const Vector2f* value)
{
    // The reverse of the getter: the script's Vector2f is copied field by field into the manager's
    // own vector type before it is handed over.
    InputManager::Vector2 p;
    p.x = value->x;
    p.y = value->y;
    if (Input() != nullptr)
        Input()->SetCompositionCursorPos(p);
}

// ---- Screen ----

struct ManagedResolution
{
    // The field order is part of the contract with managed code, since whole records are copied
    // byte for byte into the managed array. Swapping width and height here would swap them in
    // scripts.
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};
// Three 4-byte fields without padding make 12 bytes, which is also the array's element stride. The
// assertion catches an added or widened field, but not a reordering.
static_assert(sizeof(ManagedResolution) == 12, "Resolution is three ints");

// The list is a local: it is freed on every path, a raised exception too.
ScriptingArrayPtr Screen_get_resolutions()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager the list is empty, and scripts get an array of length 0 rather than
    // null.
    const std::vector<ScreenResolution> list =
        screen != nullptr ? screen->GetResolutions() : std::vector<ScreenResolution>();
    ScriptingArrayPtr array =
        ScriptingArrayNew(GetCommonScriptingClasses().resolution, sizeof(ManagedResolution), int64_t(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
    {
        // The engine's ScreenResolution is repacked into the managed layout for each entry, so the
        // two types may differ. With a 12-byte stride, entry 2 lands 24 bytes after the first.
        const ManagedResolution r = {list[i].width, list[i].height, list[i].refreshRate};
        std::memcpy(ScriptingArrayElementAddress(array, int32_t(i), sizeof r), &r, sizeof r);
    }
    return array;
}

void Screen_SetResolution(int32_t width, int32_t height, ScriptingBool fullscreen, int32_t refreshRate)
{
    // The change is handed over as a request. The script's flag becomes exactly 1 or 0 on the way,
    // and without a manager the request is dropped.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestResolution(width, height, ScriptingBoolToNative(fullscreen) ? 1 : 0, refreshRate);
}

int32_t Screen_get_width()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // The manager can be null, so its width is read behind this test; 0 means there is no screen
    // to measure. The height and dpi getters follow the same pattern.
    return screen != nullptr ? screen->GetWidth() : 0;
}

int32_t Screen_get_height()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

float Screen_get_dpi()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetDPI() : 0.0f;
}

// Shared by the four autorotate setters. Each passes a mask with a single bit (1, 2, 4 or 8), so
// switching landscape left on arrives as mask 4 with true. A new orientation would need a bit of
// its own.
void SetOrientationEnabled(int mask, ScriptingBool enabled)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetAutoRotation(mask, ScriptingBoolToNative(enabled));
}

void Screen_set_autorotateToPortrait(ScriptingBool value)
{
    SetOrientationEnabled(1, value);
}

void Screen_set_autorotateToPortraitUpsideDown(ScriptingBool value)
{
    SetOrientationEnabled(2, value);
}

void Screen_set_autorotateToLandscapeLeft(ScriptingBool value)
{
    SetOrientationEnabled(4, value);
}

void Screen_set_autorotateToLandscapeRight(ScriptingBool value)
{
    SetOrientationEnabled(8, value);
}

void Screen_set_orientation(int32_t orientation)
{
    // The value is passed on as a number without a check here, so what counts as a valid
    // orientation is up to the screen manager.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestOrientation(orientation);
}

void Screen_set_sleepTimeout(int32_t timeout)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetSleepTimeout(timeout);
}

// ---- Handheld ----

ScriptingBool Handheld_INTERNAL_CALL_PlayFullScreenMovie(ScriptingStringPtr path, const ManagedColor* color,
                                                         FullScreenMovieControlMode controlMode,
                                                         FullScreenMovieScalingMode scalingMode)
{
    // The colour arrives by pointer and is dereferenced on the next line, so a null has to raise
    // first.
    RequireNotNull(color);
    // The four float channels are narrowed to bytes in the order red, green, blue, alpha, and the
    // movie call relies on that order.
    const uint8_t bytes[4] = {ColorChannelToByte(color->r), ColorChannelToByte(color->g), ColorChannelToByte(color->b),
                              ColorChannelToByte(color->a)};
    // The path is a temporary that lasts until this call returns, and `bytes` is a local. Neither
    // pointer may be kept beyond the call.
    StartFullScreenMovie(StringArgument(path).c_str(), bytes, controlMode, scalingMode);
    // The return value does not depend on the playback: true tells the script that the start was
    // passed on, not that the movie could be played.
    return 1;
}

void Handheld_Vibrate()
{
    VibrateDevice();
}

// ---- TouchScreenKeyboard ----

struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    // This struct is read straight from the pointer that managed code passes, so order and width
    // of the fields must match the managed side. The last four are flags held as 32-bit integers,
    // where any nonzero value means true.
    int32_t keyboardType;
    int32_t autocorrection;
    int32_t multiline;
    int32_t secure;
    int32_t alert;
};

NativeKeyboard* KeyboardOf(ScriptingObjectPtr self)
{
    // The record's address is kept in the managed object itself. It is null before the constructor
    // helper has run and after Destroy, and the per-object calls below test for that.
    return static_cast<NativeKeyboard*>(ScriptingObjectGetCachedPtr(self));
}

// Releases the record that the managed object owns. It may be called again: the second call finds
// a null pointer and returns, which also lets the constructor helper call it on a fresh object.
void TouchScreenKeyboard_Destroy(ScriptingObjectPtr self)
{
    NativeKeyboard* keyboard = KeyboardOf(self);
    if (keyboard == nullptr)
        return;
    // The record goes (its placeholder with it); the shell keyboard stays.
    DeleteObjectWithLabel(keyboard, kMemDefault);
    // Clearing the pointer is what makes a repeated Destroy harmless. Left in place, it would lead
    // the next call to delete the same record twice and the getters to treat the object as alive.
    ScriptingObjectSetCachedPtr(self, nullptr);
}

// Builds the record in a fixed order: check the arguments, convert the texts, drop an earlier
// record, allocate, construct, and store the pointer last. At each step a failure leaves the
// object either with its earlier record or with none.
void TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper(
    ScriptingObjectPtr self, const TouchScreenKeyboard_InternalConstructorHelperArguments* arguments,
    ScriptingStringPtr text, ScriptingStringPtr placeholder)
{
    RequireNotNull(self);
    RequireNotNull(arguments);
    // Both texts are converted before the earlier record is destroyed and before raw memory is
    // held, so an exception from a conversion has nothing to undo.
    const std::string textUTF8 = StringArgument(text);
    const std::string placeholderUTF8 = StringArgument(placeholder);
    // A second construction must not leak the first record.
    TouchScreenKeyboard_Destroy(self);
    // Memory and construction are separate steps, so the label has to agree in three places: here,
    // in the catch block below and in TouchScreenKeyboard_Destroy, which deletes with kMemDefault.
    void* memory = AllocateAligned(sizeof(NativeKeyboard), alignof(NativeKeyboard), kMemDefault, kAllocateOptionNone,
                                   __FILE__, __LINE__);
    NativeKeyboard* keyboard = nullptr;
    try
    {
        keyboard = new (memory) NativeKeyboard(textUTF8.c_str(), arguments->keyboardType,
                                               arguments->autocorrection != 0, arguments->multiline != 0,
                                               arguments->secure != 0, arguments->alert != 0, placeholderUTF8.c_str());
    }
    catch (...)
    {
        // When the constructor throws there is no finished object to destroy, so the raw memory
        // alone is given back before the exception goes on. The object's cached pointer is already
        // null at this point.
        FreeWithLabel(memory, kMemDefault);
        throw;
    }
    // The pointer is published once construction has succeeded; from here on the managed object
    // owns the record.
    ScriptingObjectSetCachedPtr(self, keyboard);
}

ScriptingStringPtr TouchScreenKeyboard_get_text(ScriptingObjectPtr self)
{
    if (KeyboardOf(self) == nullptr)
        return ScriptingStringNewLength("", 0);
    // KeyboardGetText takes no record, so the text comes from the shell's keyboard, which all
    // script objects share. The object's own record merely decides whether it may ask, and two
    // live objects read the same text.
    return StringFromUTF8(KeyboardGetText());
}

void TouchScreenKeyboard_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    // The text is converted and sent when the object still has its record; after Destroy the
    // assignment is ignored.
    if (KeyboardOf(self) != nullptr)
        KeyboardSetText(StringArgument(text).c_str());
}

void TouchScreenKeyboard_set_hideInput(ScriptingBool hidden)
{
    // Takes no object, so the setting applies to the shell keyboard whether or not a script
    // keyboard exists.
    KeyboardSetInputHidden(ScriptingBoolToNative(hidden));
}

ScriptingBool TouchScreenKeyboard_get_active(ScriptingObjectPtr self)
{
    // The record is tested first, so a destroyed object reports false even while the shell
    // keyboard is still up.
    return ScriptingBoolFromNative(KeyboardOf(self) != nullptr && KeyboardIsActive());
}

void TouchScreenKeyboard_set_active(ScriptingObjectPtr self, ScriptingBool active)
{
    if (KeyboardOf(self) == nullptr)
        return;
    // Showing and hiding act on the shared keyboard, so one object can hide what another one has
    // shown.
    if (ScriptingBoolToNative(active))
        KeyboardShow();
    else
        KeyboardHide();
}

ScriptingBool TouchScreenKeyboard_get_done(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(KeyboardOf(self) != nullptr && KeyboardIsDone());
}

ScriptingBool TouchScreenKeyboard_get_wasCanceled(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(KeyboardOf(self) != nullptr && KeyboardWasCanceled());
}

ScriptingBool TouchScreenKeyboard_get_canGetSelection()
{
    // Depends on the shell's keyboard alone; no managed object or record is looked at.
    return ScriptingBoolFromNative(KeyboardExists());
}

void TouchScreenKeyboard_GetSelectionInternal(int32_t* start, int32_t* length)
{
    // Starting from 0 gives the script an empty selection at the start if KeyboardGetSelection
    // leaves the locals untouched.
    int s = 0, l = 0;
    KeyboardGetSelection(&s, &l);
    *start = s;
    *length = l;
}

ScriptingBool TouchScreenKeyboard_get_visible()
{
    // Asks the same question as get_active, but without an object and hence without the record
    // test. After Destroy the two can differ: visible may stay true while active is false.
    return ScriptingBoolFromNative(KeyboardIsActive());
}
} // namespace

// Classes in the registration order (case-insensitive names).
#define ZZ_INPUT_BINDINGS(ROW)                                                                                         \
    ROW("ZazavEngine.Handheld::INTERNAL_CALL_PlayFullScreenMovie", Handheld_INTERNAL_CALL_PlayFullScreenMovie)         \
    ROW("ZazavEngine.Handheld::Vibrate", Handheld_Vibrate)                                                             \
    ROW("ZazavEngine.Input::GetKeyInt", Input_GetKeyInt)                                                               \
    ROW("ZazavEngine.Input::GetKeyDownInt", Input_GetKeyDownInt)                                                       \
    ROW("ZazavEngine.Input::GetKeyUpInt", Input_GetKeyUpInt)                                                           \
    ROW("ZazavEngine.Input::GetMouseButton", Input_GetMouseButton)                                                     \
    ROW("ZazavEngine.Input::GetMouseButtonDown", Input_GetMouseButtonDown)                                             \
    ROW("ZazavEngine.Input::GetMouseButtonUp", Input_GetMouseButtonUp)                                                 \
    ROW("ZazavEngine.Input::GetAxis", Input_GetAxis)                                                                   \
    ROW("ZazavEngine.Input::GetAxisRaw", Input_GetAxisRaw)                                                             \
    ROW("ZazavEngine.Input::GetButtonDown", Input_GetButtonDown)                                                       \
    ROW("ZazavEngine.Input::ResetInputAxes", Input_ResetInputAxes)                                                     \
    ROW("ZazavEngine.Input::INTERNAL_get_mousePosition", Input_INTERNAL_get_mousePosition)                             \
    ROW("ZazavEngine.Input::INTERNAL_get_mouseScrollDelta", Input_INTERNAL_get_mouseScrollDelta)                       \
    ROW("ZazavEngine.Input::get_mousePresent", Input_get_mousePresent)                                                 \
    ROW("ZazavEngine.Input::get_anyKeyDown", Input_get_anyKeyDown)                                                     \
    ROW("ZazavEngine.Input::get_inputString", Input_get_inputString)                                                   \
    ROW("ZazavEngine.Input::INTERNAL_CALL_GetTouch", Input_INTERNAL_CALL_GetTouch)                                     \
    ROW("ZazavEngine.Input::get_touchCount", Input_get_touchCount)                                                     \
    ROW("ZazavEngine.Input::get_touchSupported", Input_get_touchSupported)                                             \
    ROW("ZazavEngine.Input::get_imeCompositionMode", Input_get_imeCompositionMode)                                     \
    ROW("ZazavEngine.Input::set_imeCompositionMode", Input_set_imeCompositionMode)                                     \
    ROW("ZazavEngine.Input::get_compositionString", Input_get_compositionString)                                       \
    ROW("ZazavEngine.Input::INTERNAL_get_compositionCursorPos", Input_INTERNAL_get_compositionCursorPos)               \
    ROW("ZazavEngine.Input::INTERNAL_set_compositionCursorPos", Input_INTERNAL_set_compositionCursorPos)               \
    ROW("ZazavEngine.Screen::get_resolutions", Screen_get_resolutions)                                                 \
    ROW("ZazavEngine.Screen::SetResolution", Screen_SetResolution)                                                     \
    ROW("ZazavEngine.Screen::get_width", Screen_get_width)                                                             \
    ROW("ZazavEngine.Screen::get_height", Screen_get_height)                                                           \
    ROW("ZazavEngine.Screen::get_dpi", Screen_get_dpi)                                                                 \
    ROW("ZazavEngine.Screen::set_autorotateToPortrait", Screen_set_autorotateToPortrait)                               \
    ROW("ZazavEngine.Screen::set_autorotateToPortraitUpsideDown", Screen_set_autorotateToPortraitUpsideDown)           \
    ROW("ZazavEngine.Screen::set_autorotateToLandscapeLeft", Screen_set_autorotateToLandscapeLeft)                     \
    ROW("ZazavEngine.Screen::set_autorotateToLandscapeRight", Screen_set_autorotateToLandscapeRight)                   \
    ROW("ZazavEngine.Screen::set_orientation", Screen_set_orientation)                                                 \
    ROW("ZazavEngine.Screen::set_sleepTimeout", Screen_set_sleepTimeout)                                               \
    ROW("ZazavEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",                              \
        TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper)                                             \
    ROW("ZazavEngine.TouchScreenKeyboard::Destroy", TouchScreenKeyboard_Destroy)                                       \
    ROW("ZazavEngine.TouchScreenKeyboard::get_text", TouchScreenKeyboard_get_text)                                     \
    ROW("ZazavEngine.TouchScreenKeyboard::set_text", TouchScreenKeyboard_set_text)                                     \
    ROW("ZazavEngine.TouchScreenKeyboard::set_hideInput", TouchScreenKeyboard_set_hideInput)                           \
    ROW("ZazavEngine.TouchScreenKeyboard::get_active", TouchScreenKeyboard_get_active)                                 \
    ROW("ZazavEngine.TouchScreenKeyboard::set_active", TouchScreenKeyboard_set_active)                                 \
    ROW("ZazavEngine.TouchScreenKeyboard::get_done", TouchScreenKeyboard_get_done)                                     \
    ROW("ZazavEngine.TouchScreenKeyboard::get_wasCanceled", TouchScreenKeyboard_get_wasCanceled)                       \
    ROW("ZazavEngine.TouchScreenKeyboard::get_canGetSelection", TouchScreenKeyboard_get_canGetSelection)               \
    ROW("ZazavEngine.TouchScreenKeyboard::GetSelectionInternal", TouchScreenKeyboard_GetSelectionInternal)             \
    ROW("ZazavEngine.TouchScreenKeyboard::get_visible", TouchScreenKeyboard_get_visible)

// Turns the rows above into the table behind GetInputBindings. The bound functions sit in an
// unnamed namespace, so their row is what makes them reachable from outside; a new function needs
// one under its exact managed name.
ZZ_DEFINE_BINDING_TABLE(GetInputBindings, ZZ_INPUT_BINDINGS)
