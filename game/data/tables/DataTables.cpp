#include "game/data/tables/DataTables.h"

#include "game/flow/TableAccess.h"

namespace zz::game {

void RegisterDataTables() {
    TableFileLoader::RegisterTableLoad("AsyncRowTable", &AsyncRowTable::Load);
    TableFileLoader::RegisterTableLoad("GroupedRowTable", &GroupedRowTable::Load);
    TableFileLoader::RegisterTableLoad("AchievementTable", &AchievementTable::Load);
    TableFileLoader::RegisterTableLoad("CharacterTable", [] { CharacterTable::get_Instance()->Init(); });
    TableFileLoader::RegisterTableLoad("UpgradeTable", &UpgradeTable::Load);
    TableFileLoader::RegisterTableLoad("TeamSlotTable", &TeamSlotTable::Load);
    TableFileLoader::RegisterTableLoad("UnitVisualTable", &UnitVisualTable::Load);
    TableFileLoader::RegisterTableLoad("IndexedRowTable", &IndexedRowTable::Load);
    TableFileLoader::RegisterTableLoad("StageRewardTable", &StageRewardTable::Load);
    TableFileLoader::RegisterTableLoad("DataTableManager", &DataTableManager::LoadStatic);
    TableFileLoader::RegisterTableLoad("AbilityTable", &AbilityTable::Load);
    TableFileLoader::RegisterTableLoad("DisplayTable", &DisplayTable::Load);
    TableFileLoader::RegisterTableLoad("StatusEffectTable", &StatusEffectTable::Load);
    TableFileLoader::RegisterTableLoad("TypeMatrixTable", &TypeMatrixTable::Load);
    TableFileLoader::RegisterTableLoad("RegionTable", &RegionTable::Load);
    TableFileLoader::RegisterTableLoad("ResettableRowTable", &ResettableRowTable::Load);
}

} // namespace zz::game
