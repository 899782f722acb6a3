/*
 * Installs the lookup that leads a revert hook from an actor to its unit.
 */
#include "game/combat/actor/UnitRevertHook.h"

#include "game/combat/actor/ActionStateActor.h"

namespace zz::game
{

void UnitRevertHooks::Install()
{
    ActorUnitLookup::get = [](ActionStateActor& actor) { return actor.GetUnit(); };
}

} // namespace zz::game
