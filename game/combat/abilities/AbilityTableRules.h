#pragma once
// The branch rule, cost and readiness the ability tests ask of the game's
// data: a branch between two action states is allowed by the ability
// table's kind flags (AbilityTable.AllowsBranch of the states' type
// numbers); each state's per-fighter runtime data names the skill the state
// uses (its skill cost test), whose cost the team's meter must cover and
// whose cooldown must have run out. A state without a skill costs nothing
// and is always ready. Install puts these in the ability world and makes
// the states' runtime data; until then the world's defaults (always
// allowed, cost 0, ready) and no runtime data stand. Main thread only.
#include <cstdint>
#include <memory>

#include "game/network/encoding/KernelText.h"

namespace zz::game
{
class ActionDef;
class CharacterActor;
class Unit;

// The runtime data of one state for one fighter.
struct StateRuntimeData
{
    Unit* unit = nullptr;
    Text skillName; // empty: the state uses no skill
};

struct AbilityTableRules
{
    static constexpr const char* kTypeOutsideTableWarning = "AbilityTable: no kind flags for the state type ";

    static void Install();

    // The state's type number: the value of its enumerated value test, 0
    // without one.
    static int32_t StateType(const ActionDef& state);
    // AbilityTable.AllowsBranch(type of from, type of to); a from type the
    // table has no row for (outside 0..15) is refused with a warning.
    static bool AllowsBranch(const ActionDef& from, const ActionDef& to);
    static std::shared_ptr<void> MakeStateData(const ActionDef& state, CharacterActor& actor);
    // The skill's energy cost in the unit's skill set (0 without a skill).
    static int32_t StateCost(const void* data);
    // The skill is ready (its cooldown ran out) or the state has none.
    static bool StateReady(const void* data);
};

} // namespace zz::game
