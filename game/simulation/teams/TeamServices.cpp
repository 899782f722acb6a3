#include "game/simulation/teams/TeamServices.h"

#include "game/flow/DataTableManager.h"
#include "game/flow/GameTime.h"

namespace zz::game
{
namespace
{
int32_t Constant(const char* key, int32_t fallback)
{
    return DataTableManager::get_Instance()->GetIntConstant(key, fallback);
}

class DefaultTeamServices final : public ITeamServices
{
public:
    int32_t GetStreakWindow() override
    {
        return Constant(TeamServices::kStreakWindowKey, TeamServices::kDefaultStreakWindow);
    }
    int32_t GetTeamHealth(int32_t) override
    {
        return Constant(TeamServices::kTeamHealthKey, TeamServices::kDefaultTeamHealth);
    }
    int32_t GetHealthContribution(Unit&) override { return 0; }
    const void* GetAbilityRow(Unit&) override { return nullptr; }
    int32_t GetSpecialMax() override
    {
        return Constant(TeamServices::kSpecialMaxKey, TeamServices::kDefaultSpecialMax);
    }
    int32_t GetTimerSecondsRaw() override
    {
        return Constant(TeamServices::kTimerSecondsKey, TeamServices::kDefaultTimerSecondsRaw);
    }
    int32_t GetSpecialDivisorDamaged() override
    {
        return Constant(TeamServices::kDivisorDamagedKey, TeamServices::kDefaultDivisorDamaged);
    }
    int32_t GetSpecialDivisorAttacker() override
    {
        return Constant(TeamServices::kDivisorAttackerKey, TeamServices::kDefaultDivisorAttacker);
    }
    bool GetGuardA() override { return true; }
    bool GetGuardB() override { return true; }
    int32_t GetMatchSideA() override { return -1; }
    int32_t GetMatchSideB() override { return -1; }
    int32_t GetCurrentTick() override { return GameTime::GetSimTime().GetTick(); }
};

DefaultTeamServices s_Default;
ITeamServices* s_Installed = nullptr;
} // namespace

ITeamServices& TeamServices::Get()
{
    return s_Installed != nullptr ? *s_Installed : static_cast<ITeamServices&>(s_Default);
}

void TeamServices::Install(ITeamServices* services)
{
    s_Installed = services;
}

} // namespace zz::game
