#pragma once
// The team's answers from the game's tables: the team health table's value
// for the configuration index, each member's health contribution from the
// character table (its id, level and extra ability slot's level) and the
// ability row the primary's character record names. The constants, the
// guards and the tick stay the constant services'.
#include "game/simulation/teams/TeamServices.h"

namespace zz::game
{

class TableTeamServices final : public ConstantTeamServices
{
public:
    // The slot number of a character's extra ability.
    static constexpr int32_t kExtraAbilitySlot = 6;

    // The constant's when the table has no rows.
    int32_t GetTeamHealth(int32_t configurationIndex) override;
    // 0 for a unit that fights without a player-side character model.
    int32_t GetHealthContribution(Unit& unit) override;
    // Null without a character model, a record or an ability of that key.
    const void* GetAbilityRow(Unit& primary) override;
};

} // namespace zz::game
