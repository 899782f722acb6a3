#pragma once

// ZazavEngine.Behaviour: a component that can be enabled. isActiveAndEnabled
// is the engine's "added to its managers": enabled and on a game object that
// is active in the hierarchy.

#include "engine-api/Component.h"

namespace ZazavEngine
{
class Behaviour;
#define ZZ_BEHAVIOUR_INTERNAL_CALLS(ICALL)                                                                             \
    ICALL(s_get_enabled, "ZazavEngine.Behaviour::get_enabled()", int32_t(Behaviour*))                                  \
    ICALL(s_set_enabled, "ZazavEngine.Behaviour::set_enabled(System.Boolean)", void(Behaviour*, int32_t))              \
    ICALL(s_get_isActiveAndEnabled, "ZazavEngine.Behaviour::get_isActiveAndEnabled()", int32_t(Behaviour*))

class Behaviour : public Component
{
public:
    ZZ_INTERNAL_CALLS(ZZ_BEHAVIOUR_INTERNAL_CALLS)

    bool get_enabled() { return s_get_enabled(this) != 0; }
    void set_enabled(bool value) { s_set_enabled(this, value ? 1 : 0); }
    bool get_isActiveAndEnabled() { return s_get_isActiveAndEnabled(this) != 0; }
};

void RegisterBehaviour(script::ImageBuilder& image);
} // namespace ZazavEngine
