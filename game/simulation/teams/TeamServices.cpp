/*
 * Answers the teams' questions from the data-table constants and picks which service object
 * replies. A constant is looked up anew on each call, with its fallback, so nothing is cached
 * here. Get prefers the installed object and otherwise returns the static default, so callers need
 * no null check.
 */
#include "game/simulation/teams/TeamServices.h"

#include "game/flow/DataTableManager.h"
#include "game/flow/GameTime.h"
#include "game/flow/ServiceSlot.h"

namespace zz::game
{
namespace
{
int32_t Constant(const char* key, int32_t fallback)
{
    return DataTableManager::get_Instance()->GetIntConstant(key, fallback);
}

ConstantTeamServices s_Default;
ServiceSlot<ITeamServices> s_Installed(TeamServices::kSlotName);
} // namespace

int32_t ConstantTeamServices::GetStreakWindow()
{
    return Constant(TeamServices::kStreakWindowKey, TeamServices::kDefaultStreakWindow);
}
// The configuration index is ignored: each team gets the same constant, 1000 when the key is
// missing.
int32_t ConstantTeamServices::GetTeamHealth(int32_t)
{
    return Constant(TeamServices::kTeamHealthKey, TeamServices::kDefaultTeamHealth);
}
int32_t ConstantTeamServices::GetSpecialMax()
{
    return Constant(TeamServices::kSpecialMaxKey, TeamServices::kDefaultSpecialMax);
}
int32_t ConstantTeamServices::GetTimerSecondsRaw()
{
    // The value counts hundredths of a second: the fallback 3000 stands for 30 s.
    return Constant(TeamServices::kTimerSecondsKey, TeamServices::kDefaultTimerSecondsRaw);
}
int32_t ConstantTeamServices::GetSpecialDivisorDamaged()
{
    return Constant(TeamServices::kDivisorDamagedKey, TeamServices::kDefaultDivisorDamaged);
}
int32_t ConstantTeamServices::GetSpecialDivisorAttacker()
{
    return Constant(TeamServices::kDivisorAttackerKey, TeamServices::kDefaultDivisorAttacker);
}
int32_t ConstantTeamServices::GetCurrentTick()
{
    return GameTime::GetSimTime().GetTick();
}

ITeamServices& TeamServices::Get()
{
    ITeamServices* installed = s_Installed.Get();
    return installed != nullptr ? *installed : static_cast<ITeamServices&>(s_Default);
}

void TeamServices::Install(ITeamServices* services)
{
    s_Installed.Install(services);
}

} // namespace zz::game
