/*
 * Fills an ability slot from a character's row and names its kind for display. Resolve turns the
 * kind into a key, looks up the row, hands it to SetAbility and then sets the level and the
 * material index. GetKindText maps the same kind to a label key and passes it through one
 * localiser pointer shared by all slots.
 */
#include "game/combat/CharacterAbilitySlot.h"

#include "game/data/models/upgrade/HeldRow.h"
#include "game/data/records/TableRecords.h"
#include "game/data/tables/DataTables.h"

namespace zz::game {
namespace {

class KeyAsText final : public IKindTextLocalizer {
public:
    Text Format(TextView key) override { return Text(key); }
};

KeyAsText s_KeyAsText;
IKindTextLocalizer* s_Localizer = nullptr;

// The type-matrix column of a kind: 1 and 2 for the ability kinds, 3 (no
// cell) for the rest.
int32_t CategoryOf(int32_t kind) {
    if (kind == 0 || kind == 1) return 1;
    if (kind == 2 || kind == 3 || kind == 6) return 2;
    return 3;
}

} // namespace

void CharacterAbilitySlot::SetAbility(const LinkedRecord* row) { ability = HoldRow(row); }

void CharacterAbilitySlot::Resolve(const UnitRecord& record) {
    if (kind >= 0 && kind <= 3) {
        const auto& keys = record.get_AbilityKeys();
        if (static_cast<size_t>(kind) < keys.size()) SetAbility(AbilityTable::get_Instance()->Get(keys[static_cast<size_t>(kind)]));
    } else if (kind == 6) {
        SetAbility(AbilityTable::get_Instance()->Get(record.get_SpecialAbilityKey()));
    }
    // Runs for any kind, so resolving a slot again drops a level it had gained.
    level = 1;
    int32_t category = CategoryOf(kind);
    // Category 3 has no column in the matrix, so the lookup is skipped and kind 4, for example,
    // ends with index -1.
    const TypeMatrixRecord* cell =
        category > 2 ? nullptr : TypeMatrixTable::get_Instance()->Lookup(record.get_TypeIndex(), category, record.get_KindBit() ? 1 : 0);
    materialIndex = cell != nullptr ? cell->get_Id() : -1;
}

Text CharacterAbilitySlot::GetKindText() const {
    const char16_t* key = nullptr;
    switch (kind) {
    case 0:
    case 1: key = kKindLabelAttack; break;
    case 2:
    case 3: key = kKindLabelSkill; break;
    case 4: key = kKindLabelPassive; break;
    case 6: key = kKindLabelSpecial; break;
    default: return Text();
    }
    // Chosen at the call, so a localiser installed late also serves existing slots.
    IKindTextLocalizer& localizer = s_Localizer != nullptr ? *s_Localizer : s_KeyAsText;
    return localizer.Format(key);
}

void CharacterAbilitySlot::SetTextLocalizer(IKindTextLocalizer* localizer) { s_Localizer = localizer; }

} // namespace zz::game
