#pragma once
// One ability slot of an owned character: which ability the character has
// in a slot kind 0..6, at which level, and the material its upgrades cost
// (the icon index is the track's material index). Kinds 0-3 and 6 hold an
// ability; 4, 5 and kinds above 6 hold none and stay locked.
#include <cstdint>
#include <memory>

#include "game/data/models/upgrade/UpgradeLevel.h"
#include "game/network/encoding/KernelText.h"

namespace zz::game {

class LinkedRecord;
class UnitRecord;

// TextLocalizer.Format of a key without arguments; the key itself when the
// key is missing. The user interface installs its localiser.
class IKindTextLocalizer {
public:
    virtual ~IKindTextLocalizer() = default;
    virtual Text Format(TextView key) = 0;
};

class CharacterAbilitySlot : public UpgradeLevel {
public:
    static constexpr const char16_t* kKindLabelAttack = u"AbilitySlot_Attack";   // kinds 0, 1
    static constexpr const char16_t* kKindLabelSkill = u"AbilitySlot_Skill";     // kinds 2, 3
    static constexpr const char16_t* kKindLabelPassive = u"AbilitySlot_Passive"; // kind 4
    static constexpr const char16_t* kKindLabelSpecial = u"AbilitySlot_Special"; // kind 6

    explicit CharacterAbilitySlot(int32_t slotKind) : kind(slotKind) {}

    int32_t GetLevel() const { return level; }
    int32_t GetKind() const { return kind; }
    void SetKind(int32_t value) { kind = value; }
    // iconIndex is the base's materialIndex: one field, two readers.
    int32_t get_IconIndex() const { return materialIndex; }
    // Null until resolved (and for kinds without an ability).
    const LinkedRecord* GetAbility() const { return ability.get(); }
    // Keeps a copy of the row (null clears it).
    void SetAbility(const LinkedRecord* row);
    void SetAbility(std::shared_ptr<const LinkedRecord> row) { ability = std::move(row); }

    // From the character's row: the ability of the kind, level 1 and the
    // icon index of the type-matrix cell (-1 without one). A key list too
    // short for the kind leaves the ability as it was.
    void Resolve(const UnitRecord& record);
    bool HasAbilityKind() const { return HasAbilityKind(kind); }
    static bool HasAbilityKind(int32_t kind) { return (kind >= 0 && kind <= 3) || kind == 6; }
    // The localised label of the kind; "" for kind 5 and kinds above 6.
    Text GetKindText() const;
    bool IsUnlocked() const override { return HasAbilityKind(); }

    // Null puts the stand-in back (it answers the key). Not owned.
    static void SetTextLocalizer(IKindTextLocalizer* localizer);

private:
    int32_t kind;
    std::shared_ptr<const LinkedRecord> ability;
};

} // namespace zz::game
