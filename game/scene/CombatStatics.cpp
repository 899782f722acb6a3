#include "game/scene/CombatStatics.h"

#include <functional>

#include "game/data/tables/DataTables.h"
#include "game/scene/HitResolver.h"
#include "game/scene/SkillCooldown.h"
#include "game/simulation/SimObjectTable.h"

namespace zz::game
{

void CombatStatics::ResetForBattle(void*)
{
    SkillCooldown::ResetSlots();
}

void CombatStatics::InstallHooks()
{
    SimObjectTable::RemoveHook(SimHookStage::ResetServices, &ResetForBattle);
    SimObjectTable::AddHook(SimHookStage::ResetServices, &ResetForBattle);

    static bool chained = false;
    if (!chained)
    {
        chained = true;
        // Whatever else registers its names there keeps doing so.
        std::function<void()> previous = AbilityTable::s_RegisterResourceNames;
        AbilityTable::s_RegisterResourceNames = [previous]() {
            if (previous)
                previous();
            HitResolver::RegisterClipNames();
        };
    }
}

} // namespace zz::game
