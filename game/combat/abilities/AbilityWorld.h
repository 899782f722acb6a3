#pragma once
// What the test kinds ask of the fighter beyond the actor, the unit and the
// team: the unit's skill set, its controller flag and limits, its motion
// component and body state, the team's state checks and skill slots, the
// action table's branch rule and a state's runtime data. Each entry has a
// default that does the least (a missing skill set knows no skill); the
// features that own them install theirs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/network/encoding/KernelText.h"
#include "game/simulation/kernel/Fixed.h"

namespace zz::game
{

class ActionDef;
class CharacterActor;
class Team;
class Unit;

struct AbilityWorld
{
    // The skill of that name in the unit's skill set and its cost.
    bool (*findSkill)(Unit& unit, TextView name, int32_t& cost) = nullptr;
    void (*useSkill)(Unit& unit, TextView name) = nullptr;
    // The state of a skill: 5 when ready or absent, 3 when not ready.
    int32_t (*skillState)(Unit& unit, TextView skillId) = nullptr;
    // The unit's value for a skill (the skill level action kind).
    int32_t (*skillValue)(Unit& unit, TextView skillId) = nullptr;
    // The skill's number in the ability table; false without a row.
    bool (*tableNumber)(TextView skillName, int32_t& number) = nullptr;
    // The unit's special skill (the action of the special button).
    bool (*specialSkill)(Unit& unit, Text& action) = nullptr;
    // The performer and action held in a team skill slot.
    bool (*skillSlot)(Team& team, int32_t slot, Unit*& unit, Text& action) = nullptr;
    // The team's state check of a kind.
    bool (*checkState)(Team& team, int32_t kind) = nullptr;
    // Whether the team's special gauge allows its use.
    bool (*specialUsable)(Team& team) = nullptr;
    // The action table's rule for a branch between two state types.
    bool (*allowsBranch)(const ActionDef& from, const ActionDef& to) = nullptr;
    // A state's per-fighter runtime data (none by default).
    std::shared_ptr<void> (*makeStateData)(const ActionDef& state, CharacterActor& actor) = nullptr;
    // Cost and readiness of a state's runtime data.
    int32_t (*stateCost)(const void* data) = nullptr;
    bool (*stateReady)(const void* data) = nullptr;
    // The unit's horizontal move input.
    void (*setMoveInput)(Unit& unit, int32_t direction) = nullptr;
    void (*setControllerFlag)(Unit& unit, bool value) = nullptr;
    // The unit's two limit values and the third value applied through its
    // state.
    void (*getLimits)(Unit& unit, int32_t& a, int32_t& b) = nullptr;
    void (*setLimits)(Unit& unit, int32_t a, int32_t b) = nullptr;
    void (*applyStateValue)(Unit& unit, int32_t value) = nullptr;
    // The motion component's value pair and flagged action.
    void (*setMotionPair)(Unit& unit, Fixed first, Fixed second) = nullptr;
    void (*runFlaggedMotion)(Unit& unit) = nullptr;
    void (*setBodyState)(Unit& unit, uint8_t value) = nullptr;
    void (*setUnitSwitch)(Unit& unit, bool on) = nullptr;
    void (*enterNotice)(Unit& unit) = nullptr;
    // The animation component's stored value (the clip step's value).
    void (*storeClipValue)(Unit& unit, int32_t value) = nullptr;
    // Warnings of the tests.
    void (*warning)(const std::string& message) = nullptr;

    // The installed world.
    static AbilityWorld& Get();
    // Back to the defaults.
    static void Reset();
};

} // namespace zz::game
