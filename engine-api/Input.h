/*
 * Wraps the native input state in static methods that hold no state of their own. Scalars and
 * strings return directly from the slots, while vectors and touches are written by the binding
 * into a zeroed local that is then returned by value. Integer results standing for a managed bool
 * are turned into a C++ bool by comparing with zero. Key queries take a KeyCode, which is cast to
 * an integer on its way to the slot.
 */
#pragma once

// ZazavEngine.Input: the engine's per-frame input state, kept natively. Each
// operation is one internal call; the managed side adds the key-code
// overloads, the by-reference vector results and the touch array. The
// bindings raise "Invalid KeyCode enum.", "Invalid mouse button index." and
// "Index out of bounds."; nothing is checked here.

#include "engine-api/InternalCallSlots.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
// Valid codes 1..569, 0 no key; mouse buttons 0..6 are 323..329.
enum class KeyCode : int32_t
{
    None = 0,
    // Mouse button n has the code 323 + n, so button 2 is 325.
    Mouse0 = 323,
    Mouse1 = 324,
    Mouse2 = 325,
    Mouse3 = 326,
    Mouse4 = 327,
    Mouse5 = 328,
    Mouse6 = 329,
};

// The setter and getter below pass this type straight through their slots, so the numbers are what
// the engine sees.
enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};

// Stored as 32 bits inside Touch; another underlying type would change that record's layout.
enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

// Also stored as 32 bits inside Touch. A zeroed record reads as Direct.
enum class TouchType : int32_t
{
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
};

// The leading fields of the native touch store's record, copied in by the
// binding; passed by value everywhere.
struct Touch
{
    // Field order and sizes are fixed, because the binding fills the record as raw memory. Adding,
    // removing or reordering a field here shifts those after it: position starts at byte 4,
    // rawPosition at 12 and deltaPosition at 20.
    int32_t fingerId;
    Vector2 position;
    Vector2 rawPosition;
    Vector2 deltaPosition;
    float deltaTime;
    int32_t tapCount;
    // The two enums sit at bytes 36 and 40, after the four-byte tapCount at 32.
    TouchPhase phase;
    TouchType type;
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;

    // The getters are what the managed properties are bound to; they only copy fields and make no
    // engine call, so a Touch keeps its values after the frame it was read in.
    int32_t get_fingerId() const { return fingerId; }
    Vector2 get_position() const { return position; }
    Vector2 get_deltaPosition() const { return deltaPosition; }
    int32_t get_tapCount() const { return tapCount; }
    TouchPhase get_phase() const { return phase; }
    TouchType get_type() const { return type; }
};
// Three vectors of 8 bytes make 24 and the eleven four-byte fields make 44, together 68. The check
// catches a change of size, but not two fields of equal size being swapped.
static_assert(sizeof(Touch) == 68, "the native touch store's script layout");

// clang-format off
#define ZZ_INPUT_INTERNAL_CALLS(ICALL)                                                                                 \
    ICALL(s_GetKeyInt, "ZazavEngine.Input::GetKeyInt(System.Int32)", int32_t(int32_t))                                 \
    ICALL(s_GetKeyDownInt, "ZazavEngine.Input::GetKeyDownInt(System.Int32)", int32_t(int32_t))                         \
    ICALL(s_GetKeyUpInt, "ZazavEngine.Input::GetKeyUpInt(System.Int32)", int32_t(int32_t))                             \
    ICALL(s_GetAxis, "ZazavEngine.Input::GetAxis(System.String)", float(script::String*))                              \
    ICALL(s_GetAxisRaw, "ZazavEngine.Input::GetAxisRaw(System.String)", float(script::String*))                        \
    ICALL(s_GetButtonDown, "ZazavEngine.Input::GetButtonDown(System.String)", int32_t(script::String*))                \
    ICALL(s_GetMouseButton, "ZazavEngine.Input::GetMouseButton(System.Int32)", int32_t(int32_t))                       \
    ICALL(s_GetMouseButtonDown, "ZazavEngine.Input::GetMouseButtonDown(System.Int32)", int32_t(int32_t))               \
    ICALL(s_GetMouseButtonUp, "ZazavEngine.Input::GetMouseButtonUp(System.Int32)", int32_t(int32_t))                   \
    ICALL(s_ResetInputAxes, "ZazavEngine.Input::ResetInputAxes()", void())                                             \
    ICALL(s_INTERNAL_get_mousePosition, "ZazavEngine.Input::INTERNAL_get_mousePosition(ZazavEngine.Vector3&)",        \
          void(Vector3*))                                                                                              \
    ICALL(s_INTERNAL_get_mouseScrollDelta, "ZazavEngine.Input::INTERNAL_get_mouseScrollDelta(ZazavEngine.Vector2&)",  \
          void(Vector2*))                                                                                              \
    ICALL(s_get_mousePresent, "ZazavEngine.Input::get_mousePresent()", int32_t())                                      \
    ICALL(s_get_anyKeyDown, "ZazavEngine.Input::get_anyKeyDown()", int32_t())                                          \
    ICALL(s_get_inputString, "ZazavEngine.Input::get_inputString()", script::String*())                                \
    ICALL(s_get_touchCount, "ZazavEngine.Input::get_touchCount()", int32_t())                                          \
    ICALL(s_INTERNAL_CALL_GetTouch, "ZazavEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,ZazavEngine.Touch&)",     \
          void(int32_t, Touch*))                                                                                       \
    ICALL(s_get_touchSupported, "ZazavEngine.Input::get_touchSupported()", int32_t())                                  \
    ICALL(s_get_imeCompositionMode, "ZazavEngine.Input::get_imeCompositionMode()", IMECompositionMode())              \
    ICALL(s_set_imeCompositionMode, "ZazavEngine.Input::set_imeCompositionMode(ZazavEngine.IMECompositionMode)",      \
          void(IMECompositionMode))                                                                                    \
    ICALL(s_get_compositionString, "ZazavEngine.Input::get_compositionString()", script::String*())                    \
    ICALL(s_INTERNAL_get_compositionCursorPos,                                                                         \
          "ZazavEngine.Input::INTERNAL_get_compositionCursorPos(ZazavEngine.Vector2&)", void(Vector2*))                \
    ICALL(s_INTERNAL_set_compositionCursorPos,                                                                         \
          "ZazavEngine.Input::INTERNAL_set_compositionCursorPos(ZazavEngine.Vector2&)", void(Vector2*))
// clang-format on

class Input : public script::Object
{
public:
    // Turns the 23 rows above into slots and their list. The slots are static, so using them needs
    // no Input object.
    ZZ_INTERNAL_CALLS(ZZ_INPUT_INTERNAL_CALLS)

    static bool GetKeyInt(int32_t key) { return s_GetKeyInt(key) != 0; }
    // Any non-zero result counts as true, so the comparison is with 0 and not with 1.
    static bool GetKeyDownInt(int32_t key) { return s_GetKeyDownInt(key) != 0; }
    static bool GetKeyUpInt(int32_t key) { return s_GetKeyUpInt(key) != 0; }
    // Mouse buttons can be asked for here too, but under their key codes: GetKey(KeyCode::Mouse2)
    // passes 325, whereas GetMouseButton takes the bare index 2.
    static bool GetKey(KeyCode key) { return GetKeyInt(static_cast<int32_t>(key)); }
    static bool GetKeyDown(KeyCode key) { return GetKeyDownInt(static_cast<int32_t>(key)); }
    static bool GetKeyUp(KeyCode key) { return GetKeyUpInt(static_cast<int32_t>(key)); }
    // The name goes to the binding as it is, null or empty included.
    static float GetAxis(script::String* axisName) { return s_GetAxis(axisName); }
    static float GetAxisRaw(script::String* axisName) { return s_GetAxisRaw(axisName); }
    static bool GetButtonDown(script::String* buttonName) { return s_GetButtonDown(buttonName) != 0; }
    // Takes the button index and not a KeyCode.
    static bool GetMouseButton(int32_t button) { return s_GetMouseButton(button) != 0; }
    static bool GetMouseButtonDown(int32_t button) { return s_GetMouseButtonDown(button) != 0; }
    static bool GetMouseButtonUp(int32_t button) { return s_GetMouseButtonUp(button) != 0; }
    static void ResetInputAxes() { s_ResetInputAxes(); }
    static Vector3 get_mousePosition()
    {
        // Zeroed first, so the result is defined even where the binding leaves a component
        // unwritten.
        Vector3 v{};
        s_INTERNAL_get_mousePosition(&v);
        return v;
    }
    static Vector2 get_mouseScrollDelta()
    {
        Vector2 v{};
        s_INTERNAL_get_mouseScrollDelta(&v);
        return v;
    }
    static bool get_mousePresent() { return s_get_mousePresent() != 0; }
    static bool get_anyKeyDown() { return s_get_anyKeyDown() != 0; }
    static script::String* get_inputString() { return s_get_inputString(); }
    // The upper bound for GetTouch: valid indices run from 0 to this value less one.
    static int32_t get_touchCount() { return s_get_touchCount(); }
    // Returns a copy, so changing it has no effect on the engine's record. An index outside the
    // range is left for the binding to reject.
    static Touch GetTouch(int32_t index)
    {
        // The binding copies the 68 bytes into this local, so its type must keep the layout
        // asserted above.
        Touch t{};
        s_INTERNAL_CALL_GetTouch(index, &t);
        return t;
    }
    // The count once, then each touch by index into a new array.
    static script::ArrayOf<Touch> get_touches();
    static bool get_touchSupported() { return s_get_touchSupported() != 0; }
    // The enum crosses as itself, with no conversion to or from an integer.
    static IMECompositionMode get_imeCompositionMode() { return s_get_imeCompositionMode(); }
    static void set_imeCompositionMode(IMECompositionMode value) { s_set_imeCompositionMode(value); }
    static script::String* get_compositionString() { return s_get_compositionString(); }
    // Follows the same pattern as the mouse vectors: a zeroed local, filled through its address.
    static Vector2 get_compositionCursorPos()
    {
        Vector2 v{};
        s_INTERNAL_get_compositionCursorPos(&v);
        return v;
    }
    // The setter's slot also takes a pointer. It is given the address of the by-value parameter,
    // which lives only until this method returns.
    static void set_compositionCursorPos(Vector2 value) { s_INTERNAL_set_compositionCursorPos(&value); }
};

// Each of these describes one type to the image builder; they are separate so that the enums and
// Touch can be registered apart from Input.
void RegisterKeyCode(script::ImageBuilder& image);
void RegisterIMECompositionMode(script::ImageBuilder& image);
void RegisterTouchPhase(script::ImageBuilder& image);
void RegisterTouchType(script::ImageBuilder& image);
void RegisterTouch(script::ImageBuilder& image);
void RegisterInput(script::ImageBuilder& image);
} // namespace ZazavEngine
