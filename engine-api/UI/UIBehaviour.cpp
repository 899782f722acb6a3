#include "engine-api/UI/UIBehaviour.h"

#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::EventSystems
{
bool UIBehaviour::IsDestroyed()
{
    return Object::op_Equality(this, nullptr);
}

// The hooks are virtual in C++ too: a subclass's override runs when the
// engine sends the message by name to the base's method.
void RegisterUIBehaviour(script::ImageBuilder& image)
{
    using U = UIBehaviour;
    constexpr uint32_t kHook = script::kMethodFamily | script::kMethodHideBySig;
    image.Class<U>("ZazavEngine.EventSystems", "UIBehaviour")
        .Parent<MonoBehaviour>()
        .Abstract()
        .VirtualMethod("Awake", &U::Awake, kHook)
        .VirtualMethod("OnEnable", &U::OnEnable, kHook)
        .VirtualMethod("Start", &U::Start, kHook)
        .VirtualMethod("OnDisable", &U::OnDisable, kHook)
        .VirtualMethod("OnDestroy", &U::OnDestroy, kHook)
        .VirtualMethod("IsActive", &U::IsActive)
        .VirtualMethod("OnRectTransformDimensionsChange", &U::OnRectTransformDimensionsChange, kHook)
        .VirtualMethod("OnBeforeTransformParentChanged", &U::OnBeforeTransformParentChanged, kHook)
        .VirtualMethod("OnTransformParentChanged", &U::OnTransformParentChanged, kHook)
        .VirtualMethod("OnDidApplyAnimationProperties", &U::OnDidApplyAnimationProperties, kHook)
        .VirtualMethod("OnCanvasGroupChanged", &U::OnCanvasGroupChanged, kHook)
        .VirtualMethod("OnCanvasHierarchyChanged", &U::OnCanvasHierarchyChanged, kHook)
        .VirtualMethod("IsDestroyed", &U::IsDestroyed);
}
} // namespace ZazavEngine::EventSystems
