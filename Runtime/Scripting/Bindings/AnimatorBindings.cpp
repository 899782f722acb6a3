// Native side of ZazavEngine.Animator: the running controller, the name
// hash and the trigger calls.

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ScriptingAccess.h"

namespace
{
Animator* Self(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<Animator>(self);
}

ScriptingObjectPtr Animator_get_runtimeAnimatorController(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(Self(self)->GetRuntimeAnimatorController());
}

int32_t Animator_StringToHash(ScriptingStringPtr name)
{
    if (name == nullptr)
        return 0;
    return int32_t(Animator::StringToHash(ManagedStringArg(name).ToUTF8().c_str()));
}

// A failing status (no graph, no such trigger, wrong type) goes to the
// reporter, which stays silent: scripts probe triggers freely.
template <int32_t (Animator::*Call)(uint32_t)> void TriggerCall(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator* animator = Self(self);
    const CoreString utf8 = ManagedStringArg(name).ToUTF8();
    const int32_t status = (animator->*Call)(Animator::StringToHash(utf8.c_str()));
    if (status != 1)
        Animator::ReportParameterError(status, utf8.c_str());
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    TriggerCall<&Animator::SetTrigger>(self, name);
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    TriggerCall<&Animator::ResetTrigger>(self, name);
}
} // namespace

// clang-format off
#define ZZ_ANIMATOR_BINDINGS(ROW)                                                                                      \
    ROW("ZazavEngine.Animator::get_runtimeAnimatorController", Animator_get_runtimeAnimatorController)                 \
    ROW("ZazavEngine.Animator::StringToHash", Animator_StringToHash)                                                   \
    ROW("ZazavEngine.Animator::SetTriggerString", Animator_SetTriggerString)                                           \
    ROW("ZazavEngine.Animator::ResetTriggerString", Animator_ResetTriggerString)
// clang-format on

ZZ_DEFINE_BINDING_TABLE(GetAnimatorBindings, ZZ_ANIMATOR_BINDINGS)
