#pragma once
// Actions that switch the unit's turn setting (the model turning toward its
// facing) through the actor that plays the unit.
namespace zz::game
{
class ActionStateActor;

struct ActorFlagActions
{
    // A null actor, or an actor without unit, raises the null-reference error.
    static void Enable(ActionStateActor* actor);
    static void Disable(ActionStateActor* actor);
};
} // namespace zz::game
