#pragma once

// ZazavEngine.Animator: the state-machine animation component, of which
// scripts use triggers, the running controller and the name hash; and
// ZazavEngine.RuntimeAnimatorController, the controller asset it runs.

#include "engine-api/Behaviour.h"

namespace ZazavEngine
{
class Animator;

// ZazavEngine.RuntimeAnimatorController: the controller an Animator runs.
class RuntimeAnimatorController : public Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

// clang-format off
#define ZZ_ANIMATOR_INTERNAL_CALLS(ICALL) \
    ICALL(s_get_runtimeAnimatorController, "ZazavEngine.Animator::get_runtimeAnimatorController()", \
          RuntimeAnimatorController*(Animator*)) \
    ICALL(s_StringToHash, "ZazavEngine.Animator::StringToHash(System.String)", int32_t(script::String*)) \
    ICALL(s_SetTriggerString, "ZazavEngine.Animator::SetTriggerString(System.String)", \
          void(Animator*, script::String*)) \
    ICALL(s_ResetTriggerString, "ZazavEngine.Animator::ResetTriggerString(System.String)", \
          void(Animator*, script::String*))
// clang-format on

class Animator : public Behaviour
{
public:
    ZZ_INTERNAL_CALLS(ZZ_ANIMATOR_INTERNAL_CALLS)

    RuntimeAnimatorController* get_runtimeAnimatorController() { return s_get_runtimeAnimatorController(this); }
    static int32_t StringToHash(script::String* name) { return s_StringToHash(name); }
    // A bad trigger name is neither raised nor reported.
    void SetTrigger(script::String* name) { SetTriggerString(name); }
    void ResetTrigger(script::String* name) { ResetTriggerString(name); }
    void SetTriggerString(script::String* name) { s_SetTriggerString(this, name); }
    void ResetTriggerString(script::String* name) { s_ResetTriggerString(this, name); }
};

// Registers RuntimeAnimatorController, then Animator.
void RegisterAnimator(script::ImageBuilder& image);
} // namespace ZazavEngine
