/*
 * Answers a unit's questions from the character model, reading the record anew on each call and
 * falling back to 0 when there is none.
 */
#include "game/simulation/units/data/CharacterDataView.h"

#include "game/combat/CharacterAbilitySlot.h"
#include "game/data/TextUtf.h"
#include "game/data/records/TableRecords.h"

namespace zz::game
{

int32_t CharacterDataView::GetKindBit() const
{
    const UnitRecord* record = data_->get_Record();
    return record != nullptr && record->get_KindBit() ? 1 : 0;
}

int32_t CharacterDataView::GetPushStrength() const
{
    const UnitRecord* record = data_->get_Record();
    return record != nullptr ? record->get_PushStrength() : 0;
}

int32_t CharacterDataView::GetPushResistance() const
{
    const UnitRecord* record = data_->get_Record();
    return record != nullptr ? record->get_PushResistance() : 0;
}

// Fills the entry only on success; an empty slot or one without an ability returns false and
// leaves the caller's entry untouched. The level is asked for by the same number as the slot.
bool CharacterDataView::GetAbilitySlotEntry(int32_t number, SkillEntry& entry) const
{
    const CharacterAbilitySlot* slot = data_->GetAbilitySlot(number);
    if (slot == nullptr || slot->GetAbility() == nullptr)
        return false;
    entry.key = ToUtf8(slot->GetAbility()->get_Text());
    entry.level = data_->GetAbilitySlotLevel(number);
    return true;
}

} // namespace zz::game
