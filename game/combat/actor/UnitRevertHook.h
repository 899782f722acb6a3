#pragma once
// The unit's revert hooks as end hooks of the actor: the hook (declared
// with the unit, which creates them) finds the fighter of the actor that
// ends the action through the lookup installed here.
#include "game/simulation/units/UnitCompanions.h"

namespace zz::game
{

struct UnitRevertHooks
{
    // Idempotent; every actor installs it when made.
    static void Install();
};

} // namespace zz::game
