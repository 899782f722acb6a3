/*
 * Describes BaseInput to the script runtime, binding script names to the C++ members in one
 * chained registration.
 */
#include "engine-api/UI/BaseInput.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::EventSystems
{
void RegisterBaseInput(script::ImageBuilder& image)
{
    using B = BaseInput;
    // The strings are the names scripts use, so renaming a C++ member must leave them alone. A
    // property given only a getter is read-only to scripts. The bound members are virtual, so a
    // call made through such a member pointer reaches a subclass's override.
    image.Class<B>("ZazavEngine.EventSystems", "BaseInput")
        .Parent<UIBehaviour>()
        .Property("compositionString", &B::get_compositionString)
        .Property("imeCompositionMode", &B::get_imeCompositionMode, &B::set_imeCompositionMode)
        .Property("compositionCursorPos", &B::get_compositionCursorPos, &B::set_compositionCursorPos)
        .Property("mousePresent", &B::get_mousePresent)
        .VirtualMethod("GetMouseButtonDown", &B::GetMouseButtonDown)
        .VirtualMethod("GetMouseButtonUp", &B::GetMouseButtonUp)
        .VirtualMethod("GetMouseButton", &B::GetMouseButton)
        .Property("mousePosition", &B::get_mousePosition)
        .Property("mouseScrollDelta", &B::get_mouseScrollDelta)
        .Property("touchSupported", &B::get_touchSupported)
        .Property("touchCount", &B::get_touchCount)
        .VirtualMethod("GetTouch", &B::GetTouch)
        .VirtualMethod("GetAxisRaw", &B::GetAxisRaw)
        .VirtualMethod("GetButtonDown", &B::GetButtonDown);
}
} // namespace ZazavEngine::EventSystems
