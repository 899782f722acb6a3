#pragma once
// The one-shot hook an actor runs when the action state it was added in is
// left. It sits beside the unit so that the unit's own revert hooks can be
// one; the actor module keeps and runs them.
#include <cstdint>

#include "game/scene/Tracked.h"

namespace zz::game
{

class ActionDef;
class ActionStateActor;
class Unit;

class ActionEndHook : public TrackedObject
{
public:
    virtual void OnActionEnded(ActionStateActor& actor, ActionDef* state, int32_t argument) = 0;
    virtual void Release() {}
};

// How a hook finds the fighter of an actor; the actor module installs it.
struct ActorUnitLookup
{
    static inline Unit* (*get)(ActionStateActor& actor) = nullptr;
};

} // namespace zz::game
