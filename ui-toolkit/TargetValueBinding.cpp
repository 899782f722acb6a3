/*
 * Holds a target and a value and drives the hooks of a derived class: a live target is attached
 * first and then given the value, while a null or destroyed one only causes a detach.
 */
#include "ui-toolkit/TargetValueBinding.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::ui
{
void TargetValueBinding::set_target(ZazavEngine::Object* newTarget)
{
    target = newTarget;
    if (!HasTarget())
    {
        OnTargetDetached();
        return;
    }
    OnTargetAttached();
    if (value != nullptr)
        Apply();
}

void TargetValueBinding::set_value(script::Object* newValue)
{
    // Without a live target the value is just kept, and set_target applies it later.
    value = newValue;
    if (HasTarget())
        Apply();
}

void TargetValueBinding::Register(script::ImageBuilder& image)
{
    using B = TargetValueBinding;
    image.Class<TargetValueBinding>("", "TargetValueBinding")
        .Abstract()
        .Field("mTarget", &B::target, script::kFieldPrivate)
        .Field("mValue", &B::value, script::kFieldPrivate)
        .Property("target", &B::get_target, &B::set_target)
        .Property("value", &B::get_value, &B::set_value);
}
} // namespace zz::ui
