/*
 * Holds the one process-wide table of function pointers through which ability code reaches skills,
 * teams and units. Defaults fills every entry, so a caller can use a hook without a null check,
 * and features then overwrite single entries through Get. Reset assigns a new default table to the
 * same object: references taken earlier stay valid, but installed hooks are gone until their
 * features install them again.
 */
#include "game/combat/abilities/AbilityWorld.h"

#include "game/combat/skills/TeamSkillSlots.h"
#include "game/flow/GameDebug.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"

namespace zz::game
{

namespace
{
AbilityWorld Defaults()
{
    AbilityWorld w;
    w.findSkill = [](Unit&, TextView, int32_t&) { return false; };
    w.useSkill = [](Unit&, TextView) {};
    // 5 is the answer for ready, so no skill is held back while no skill set is installed.
    w.skillState = [](Unit&, TextView) { return 5; };
    w.skillValue = [](Unit&, TextView) { return 0; };
    w.tableNumber = [](TextView, int32_t& number) {
        number = 0;
        return false;
    };
    w.specialSkill = [](Unit&, Text&) { return false; };
    // A button stands for the skill of its slot: its unit performs the
    // skill's action.
    w.skillSlot = [](Team& team, int32_t slot, Unit*& unit, Text& action) {
        // The cast gives null for a team without slots and for slots of another type. The range
        // check has to precede the index conversion, where -1 would become a huge number.
        auto* slots = dynamic_cast<combat::TeamSkillSlots*>(team.GetSkillSlots());
        if (slots == nullptr || slot < 0 || slot >= combat::TeamSkillSlots::kButtonCount)
            return false;
        const SkillSlot& s = slots->GetSlots()[static_cast<size_t>(slot)];
        const SlotSkill* skill = s.GetSkill();
        if (skill == nullptr)
            return false;
        unit = s.GetUnit();
        action = skill->actionName;
        // Both outputs are already written when a slot without a unit makes this false, so callers
        // go by the return value.
        return unit != nullptr;
    };
    w.checkState = [](Team& team, int32_t kind) { return team.CanUseCommand(kind == 1); };
    w.specialUsable = [](Team& team) {
        GaugeView v = team.GetSpecialView();
        // The maximum must be above 0, or an empty gauge of 0 out of 0 would count as full.
        return v.GetMax() > 0 && v.GetValue() >= v.GetMax();
    };
    w.allowsBranch = [](const ActionDef&, const ActionDef&) { return true; };
    w.makeStateData = [](const ActionDef&, CharacterActor&) { return std::shared_ptr<void>(); };
    w.stateCost = [](const void*) { return 0; };
    w.stateReady = [](const void*) { return true; };
    w.setMoveInput = [](Unit& unit, int32_t d) {
        // Only the first input changes; the present inputZ is handed back so that it is kept.
        if (UnitMotor* motor = unit.GetMotor(); motor != nullptr && motor->state != nullptr)
            motor->SetInput(d, motor->state->inputZ);
    };
    w.setControllerFlag = [](Unit& unit, bool value) { unit.SetGravityEnabled(value); };
    w.getLimits = [](Unit&, int32_t& a, int32_t& b) { a = b = 0; };
    w.setLimits = [](Unit&, int32_t, int32_t) {};
    w.applyStateValue = [](Unit&, int32_t) {};
    w.setMotionPair = [](Unit&, Fixed, Fixed) {};
    w.runFlaggedMotion = [](Unit&) {};
    w.setBodyState = [](Unit&, uint8_t) {};
    w.setUnitSwitch = [](Unit&, bool) {};
    w.enterNotice = [](Unit&) {};
    w.storeClipValue = [](Unit&, int32_t) {};
    w.warning = [](const std::string& message) { GameDebug::LogWarning(message.c_str()); };
    return w;
}
} // namespace

AbilityWorld& AbilityWorld::Get()
{
    static AbilityWorld world = Defaults();
    return world;
}

void AbilityWorld::Reset()
{
    Get() = Defaults();
}

} // namespace zz::game
