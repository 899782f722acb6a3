/*
 * Builds the managed touch array and registers the input class, its enums and the touch structure
 * with the script runtime. The array is put together from the count and the single-touch call, so
 * there is no internal call for the whole set. The enum constants repeat the header's names and
 * numbers by hand, so a change to one must be made in both.
 */
#include "engine-api/Input.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
script::ArrayOf<Touch> Input::get_touches()
{
    // Read once, so the array's length and the loop's bound can't differ. With no touches the
    // count is 0, the loop is skipped and an empty array is returned, not null.
    int32_t count = get_touchCount();
    auto touches = script::ArrayOf<Touch>::New(count);
    // Indices run from 0 to count - 1; with three touches GetTouch is called with 0, 1 and 2. An
    // exception from it leaves the method and no partly filled array is returned.
    for (int32_t i = 0; i < count; ++i)
        touches[i] = GetTouch(i);
    return touches;
}

void RegisterKeyCode(script::ImageBuilder& image)
{
    // Only no key and the seven mouse buttons get names; other codes can still be passed as
    // numbers cast to the enum.
    image.Enum<KeyCode>("ZazavEngine", "KeyCode")
        .Constant("None", 0)
        .Constant("Mouse0", 323)
        .Constant("Mouse1", 324)
        .Constant("Mouse2", 325)
        .Constant("Mouse3", 326)
        .Constant("Mouse4", 327)
        .Constant("Mouse5", 328)
        .Constant("Mouse6", 329);
}

void RegisterIMECompositionMode(script::ImageBuilder& image)
{
    // Auto is 0, so a zeroed value of this type means Auto.
    image.Enum<IMECompositionMode>("ZazavEngine", "IMECompositionMode")
        .Constant("Auto", 0)
        .Constant("On", 1)
        .Constant("Off", 2);
}

void RegisterTouchPhase(script::ImageBuilder& image)
{
    // Managed scripts compare phases by these numbers, which arrive inside the Touch record as the
    // binding wrote them.
    image.Enum<TouchPhase>("ZazavEngine", "TouchPhase")
        .Constant("Began", 0)
        .Constant("Moved", 1)
        .Constant("Stationary", 2)
        .Constant("Ended", 3)
        .Constant("Canceled", 4);
}

void RegisterTouchType(script::ImageBuilder& image)
{
    image.Enum<TouchType>("ZazavEngine", "TouchType").Constant("Direct", 0).Constant("Indirect", 1).Constant("Stylus", 2);
}

// The fields are listed in the order of the C++ structure and are private to managed code, which
// reads a touch through the properties. Six values have one; the others, such as rawPosition,
// deltaTime and pressure, are registered as fields only.
void RegisterTouch(script::ImageBuilder& image)
{
    using T = Touch;
    constexpr uint32_t kPrivate = script::kFieldPrivate;
    image.ValueType<T>("ZazavEngine", "Touch")
        .Field("fingerId", &T::fingerId, kPrivate)
        .Field("position", &T::position, kPrivate)
        .Field("rawPosition", &T::rawPosition, kPrivate)
        .Field("deltaPosition", &T::deltaPosition, kPrivate)
        .Field("deltaTime", &T::deltaTime, kPrivate)
        .Field("tapCount", &T::tapCount, kPrivate)
        .Field("phase", &T::phase, kPrivate)
        .Field("type", &T::type, kPrivate)
        .Field("pressure", &T::pressure, kPrivate)
        .Field("maximumPossiblePressure", &T::maximumPossiblePressure, kPrivate)
        .Field("radius", &T::radius, kPrivate)
        .Field("radiusVariance", &T::radiusVariance, kPrivate)
        .Field("altitudeAngle", &T::altitudeAngle, kPrivate)
        .Field("azimuthAngle", &T::azimuthAngle, kPrivate)
        .Property("fingerId", &T::get_fingerId)
        .Property("position", &T::get_position)
        .Property("deltaPosition", &T::get_deltaPosition)
        .Property("tapCount", &T::get_tapCount)
        .Property("phase", &T::get_phase)
        .Property("type", &T::get_type);
}

void RegisterInput(script::ImageBuilder& image)
{
    using I = Input;
    // The three Int methods are private in managed code, where callers use the KeyCode overloads.
    // Only imeCompositionMode and compositionCursorPos are given a setter; the other properties
    // are read-only.
    image.Class<I>("ZazavEngine", "Input")
        .Sealed()
        .Method("GetKeyInt", &I::GetKeyInt, script::kMethodPrivate | script::kMethodHideBySig)
        .Method("GetKeyUpInt", &I::GetKeyUpInt, script::kMethodPrivate | script::kMethodHideBySig)
        .Method("GetKeyDownInt", &I::GetKeyDownInt, script::kMethodPrivate | script::kMethodHideBySig)
        .Method("GetAxis", &I::GetAxis)
        .Method("GetAxisRaw", &I::GetAxisRaw)
        .Method("GetButtonDown", &I::GetButtonDown)
        .Method("GetKey", &I::GetKey)
        .Method("GetKeyDown", &I::GetKeyDown)
        .Method("GetKeyUp", &I::GetKeyUp)
        .Method("GetMouseButton", &I::GetMouseButton)
        .Method("GetMouseButtonDown", &I::GetMouseButtonDown)
        .Method("GetMouseButtonUp", &I::GetMouseButtonUp)
        .Method("ResetInputAxes", &I::ResetInputAxes)
        .Property("mousePresent", &I::get_mousePresent)
        .Property("mousePosition", &I::get_mousePosition)
        .Property("mouseScrollDelta", &I::get_mouseScrollDelta)
        .Property("anyKeyDown", &I::get_anyKeyDown)
        .Property("inputString", &I::get_inputString)
        .Method("GetTouch", &I::GetTouch)
        .Property("touchCount", &I::get_touchCount)
        .Property("touchSupported", &I::get_touchSupported)
        .Property("imeCompositionMode", &I::get_imeCompositionMode, &I::set_imeCompositionMode)
        .Property("compositionString", &I::get_compositionString)
        .Property("compositionCursorPos", &I::get_compositionCursorPos, &I::set_compositionCursorPos)
        .Property("touches", &I::get_touches);
}
} // namespace ZazavEngine
