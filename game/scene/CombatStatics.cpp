/*
 * Ties the cooldown slots, the mover pool and the hit clip names to the battle's life cycle
 * through callbacks. Pool ids are reset in the reset stage, movers are set up in the start stage
 * and torn down in the stop stage.
 */
#include "game/scene/CombatStatics.h"

#include <functional>

#include "game/data/tables/DataTables.h"
#include "game/scene/HitResolver.h"
#include "game/scene/Mover.h"
#include "game/scene/MoverPool.h"
#include "game/scene/SkillCooldown.h"
#include "game/simulation/SimObjectTable.h"

namespace zz::game
{

void CombatStatics::ResetForBattle(void*)
{
    SkillCooldown::ResetSlots();
    Mover::ResetPoolIds();
}

namespace
{
// The registration phase: every free mover takes its pool id and table id.
void RegisterMovers(void*)
{
    MoverPool::SetUpForBattle();
}

void TearDownMovers(void*)
{
    MoverPool::TearDown();
}
} // namespace

void CombatStatics::InstallHooks()
{
    // Each hook is removed before it is added, so calling this again leaves one copy of it and not
    // two.
    SimObjectTable::RemoveHook(SimHookStage::ResetServices, &ResetForBattle);
    SimObjectTable::AddHook(SimHookStage::ResetServices, &ResetForBattle);
    SimObjectTable::RemoveHook(SimHookStage::StartServices, &RegisterMovers);
    SimObjectTable::AddHook(SimHookStage::StartServices, &RegisterMovers);
    SimObjectTable::RemoveHook(SimHookStage::StopServices, &TearDownMovers);
    SimObjectTable::AddHook(SimHookStage::StopServices, &TearDownMovers);

    static bool chained = false;
    // Runs once per process: a second pass would wrap the callback around itself and register the
    // clip names twice.
    if (!chained)
    {
        chained = true;
        // Whatever else registers its names there keeps doing so.
        std::function<void()> previous = AbilityTable::s_RegisterResourceNames;
        // Captured by value because the local ends with this call, and tested because calling an
        // empty std::function throws.
        AbilityTable::s_RegisterResourceNames = [previous]() {
            if (previous)
                previous();
            HitResolver::RegisterClipNames();
        };
    }
}

} // namespace zz::game
