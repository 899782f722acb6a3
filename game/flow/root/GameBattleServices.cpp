/*
 * Answers each question afresh from the match context, the battle's start record or the settings,
 * and keeps no state of its own.
 */
#include "game/flow/root/GameBattleServices.h"

#include "game/flow/battle/BattleSession.h"
#include "game/flow/match/MatchContext.h"
#include "game/services/GameSettings.h"

namespace zz::game
{

int32_t GameBattleServices::GetBattleKind()
{
    return GetMatchContext()->GetKind();
}

int32_t GameBattleServices::GetSessionBattleKind()
{
    // With no session current or being set up, the start record's last kind is not consulted.
    if (BattleSession::current == nullptr && BattleSession::settingUp == nullptr)
        return kMatchNone;
    return BattleStartRecord::GetLastBattleKind();
}

int32_t GameBattleServices::GetAutoInputLevel()
{
    const int32_t level = GameSettings::get_Instance()->get_parameterLevel();
    // A stored 3 stays 3, while 4 or -1 gives 0.
    return level >= 0 && level <= 3 ? level : 0;
}

void GameBattleServices::Install()
{
    static GameBattleServices services;
    if (!BattleServices::IsInstalled())
        BattleServices::Install(&services);
}

} // namespace zz::game
