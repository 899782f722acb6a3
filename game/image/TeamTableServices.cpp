/*
 * Works out a team's health, a unit's share of it and the primary's ability row by lookups in the
 * game's tables. Both per-unit answers go through ModelOf first, and a unit without character data
 * yields 0 or null.
 */
#include "game/image/TeamTableServices.h"

#include "game/data/models/CharacterData.h"
#include "game/data/tables/DataTables.h"
#include "game/flow/TableAccess.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/data/CharacterDataView.h"

namespace zz::game
{
namespace
{
// The cast gives null both for no data and for data of another kind, so callers need one check.
// The pointer is borrowed from the view, not owned.
const CharacterData* ModelOf(Unit& unit)
{
    const auto* view = dynamic_cast<const CharacterDataView*>(unit.GetCharacterData());
    return view != nullptr ? &view->GetData() : nullptr;
}
} // namespace

int32_t TableTeamServices::GetTeamHealth(int32_t configurationIndex)
{
    // A data folder without level steps keeps the constant: a team of no
    // health is refused by its gauge and could not fight.
    const GroupedRowTable* table = GroupedRowTable::get_Instance();
    if (table->Rows<0>().empty())
        return ConstantTeamServices::GetTeamHealth(configurationIndex);
    return table->GetValue(configurationIndex);
}

int32_t TableTeamServices::GetHealthContribution(Unit& unit)
{
    const CharacterData* data = ModelOf(unit);
    if (data == nullptr)
        return 0;
    return CharacterTable::get_Instance()->GetLevelValue(data->GetCharacterId(),
                                                         data->GetAbilitySlotLevel(kExtraAbilitySlot), data->get_Level());
}

const void* TableTeamServices::GetAbilityRow(Unit& primary)
{
    const CharacterData* data = ModelOf(primary);
    // Folds missing data and a missing record into one null, tested once below.
    const UnitRecord* record = data != nullptr ? data->get_Record() : nullptr;
    if (record == nullptr)
        return nullptr;
    return AbilityTable::get_Instance()->Get(record->get_BaseAbilityKey());
}

} // namespace zz::game
