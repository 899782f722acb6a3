/*
 * Describes the animator component and its controller class to the script image. The controller
 * comes first, so it is already registered when the animator's property returning it is added.
 */
#include "engine-api/Animator.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterAnimator(script::ImageBuilder& image)
{
    image.Class<RuntimeAnimatorController>("ZazavEngine", "RuntimeAnimatorController").Parent<Object>();
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
    using A = Animator;
    // StringToHash takes no instance, hence the explicit static flags. The two String variants are
    // private to scripts, which reach them through SetTrigger and ResetTrigger.
    image.Class<A>("ZazavEngine", "Animator")
        .Parent<Behaviour>()
        .Sealed()
        .Property("runtimeAnimatorController", &A::get_runtimeAnimatorController)
        .Method("StringToHash", &A::StringToHash, kStatic)
        .Method("SetTrigger", &A::SetTrigger)
        .Method("ResetTrigger", &A::ResetTrigger)
        .Method("SetTriggerString", &A::SetTriggerString, script::kMethodPrivate)
        .Method("ResetTriggerString", &A::ResetTriggerString, script::kMethodPrivate);
}
} // namespace ZazavEngine
