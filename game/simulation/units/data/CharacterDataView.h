#pragma once
// A unit fights as a player-side character: this view hands the unit the
// model's stats (shared, so the unit may outlive a short-lived model), the
// character id and its record's kind bit.
#include <memory>

#include "game/data/models/CharacterData.h"
#include "game/simulation/units/UnitCompanions.h"

namespace zz::game
{

class CharacterDataView final : public IUnitCharacterData
{
public:
    explicit CharacterDataView(const CharacterData& data) : data_(&data), stats_(data.get_StatsRef()) {}
    CharacterStats* GetStats() override { return stats_.get(); }
    int32_t GetCharacterId() const override { return data_->GetCharacterId(); }
    // 0 for a model without a character row.
    int32_t GetKindBit() const override;
    int32_t GetAbilityLevel(const Text& key) const override { return data_->GetAbilityLevelByText(key); }
    bool GetAbilitySlotEntry(int32_t number, SkillEntry& entry) const override;
    // The character row's push values, which the motor's pushes compare;
    // 0 for a model without a row.
    int32_t GetPushStrength() const override;
    int32_t GetPushResistance() const override;
    const CharacterData& GetData() const { return *data_; }

private:
    const CharacterData* data_;
    std::shared_ptr<CharacterStats> stats_;
};

} // namespace zz::game
