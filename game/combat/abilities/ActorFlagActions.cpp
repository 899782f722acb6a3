/*
 * Switches a unit's turn setting on or off through its actor; both entry points share SetTurning,
 * which checks the actor and then its unit before it writes, so a call that throws leaves the
 * setting as it was.
 */
#include "game/combat/abilities/ActorFlagActions.h"

#include "game/combat/actor/ActionStateActor.h"
#include "game/simulation/units/Unit.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{
namespace
{
void SetTurning(ActionStateActor* actor, bool on)
{
    if (actor == nullptr)
        throw NullReferenceError("ActorFlagActions: null actor");
    Unit* unit = actor->GetUnit();
    if (unit == nullptr)
        throw NullReferenceError("ActorFlagActions: actor without unit");
    unit->turnSetting.enabled = on;
}
} // namespace

void ActorFlagActions::Enable(ActionStateActor* actor) { SetTurning(actor, true); }
void ActorFlagActions::Disable(ActionStateActor* actor) { SetTurning(actor, false); }
} // namespace zz::game
