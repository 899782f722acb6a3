/*
 * Compares a track's level with the upgrade table and the session, asking both afresh on each
 * call.
 */
#include "game/data/models/upgrade/UpgradeLevel.h"

#include "game/data/models/upgrade/SessionAccess.h"
#include "game/data/tables/DataTables.h"

namespace zz::game {

bool UpgradeLevel::IsMaxLevel() const { return level >= UpgradeTable::get_Instance()->get_MaxCostLevel(); }

bool UpgradeLevel::ReachesLevelCap(ISessionAccess& session) const { return level >= session.GetValueA(); }

int32_t UpgradeLevel::GetNextCost() const {
    // With a largest level of 10, level 9 looks up row 10 and level 10 stops here.
    if (level <= 0 || IsMaxLevel()) return kUnpayableCost;
    const LevelCostRecord* row = UpgradeTable::get_Instance()->FindCost(level + 1);
    return row != nullptr ? row->get_Cost() : kUnpayableCost;
}

} // namespace zz::game
