/*
 * Decides what a press of a skill button or the special button leads to while a state carries the
 * skill-button test. Install hangs both functions on the behaviour shared by such tests. Test
 * turns a button into a performer and an action and lets AbilityBranch judge them; OnInputEvents
 * runs Test on the pressed buttons and requests the action at once or leaves it pending for the
 * branch frame.
 */
#include "game/combat/abilities/SkillButtonRules.h"

#include <stdexcept>

#include "game/combat/abilities/AbilityKinds.h"
#include "game/combat/actor/ActionStateActor.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"

namespace zz::game
{

void SkillButtonRules::Install()
{
    SkillButtonTest::behaviour.test = &SkillButtonRules::Test;
    SkillButtonTest::behaviour.inputEvents = &SkillButtonRules::OnInputEvents;
}

AbilityBranchingTestResult SkillButtonRules::Test(SkillButtonTest& self, CharacterActor& actor, int32_t button)
{
    AbilityBranchingTestResult result;
    const bool special = button == Team::kSpecialButton;
    if (!special && !Team::IsSkillButton(button))
        return result;
    // Set before the window is checked: EvaluateBranchingTests stops at the first matched result,
    // so a button pressed outside the window still ends its search here.
    result.matched = true;
    const int32_t f = AbilityBranch::CurrentFrame(actor);
    // Both ends belong to the window: 10 to 20 accepts frames 10 and 20 and refuses 9 and 21. An
    // end of -1 leaves it open.
    if (f < self.windowStart || (self.windowEnd != -1 && self.windowEnd < f))
        return result;
    Team* team = AbilityBranch::TeamOf(AbilityBranch::UnitOf(actor));
    if (team == nullptr)
        return result;
    Unit* performer = nullptr;
    Text action;
    AbilityWorld& world = AbilityWorld::Get();
    if (special)
    {
        performer = team->GetPrimaryUnit();
        if (performer == nullptr || !world.specialSkill(*performer, action))
            return result;
    }
    else if (!world.skillSlot(*team, Team::ButtonToSlot(button), performer, action))
        return result;
    if (action.empty())
        return result;
    result.target = action;
    result.performer = performer;
    ActionStateActor* a = AbilityBranch::Actor(actor);
    AbilityBranch::ResolveBranch(actor, a != nullptr ? a->GetCurrentState() : nullptr, performer, action, special,
                                 result.ready, result.affordable);
    return result;
}

void SkillButtonRules::OnInputEvents(SkillButtonTest& self, CharacterActor& actor, const std::vector<int32_t>& events)
{
    ActionStateActor* a = AbilityBranch::Actor(actor);
    Unit* unit = AbilityBranch::UnitOf(actor);
    if (a == nullptr || unit == nullptr)
        throw std::logic_error("SkillButtonTest: the actor has no unit");
    Team* team = AbilityBranch::TeamOf(unit);
    bool specialPressed = false;
    for (int32_t e : events)
        specialPressed = specialPressed || e == Team::kSpecialButton;
    // The special button goes before the skill buttons wherever it stands in the list. If it is
    // refused or not ready, the skill buttons still get their turn.
    if (specialPressed && team != nullptr)
    {
        if (!team->CanUseCommand(false))
            AbilityBranch::Warn("SkillButtonTest: the special command cannot be used now");
        else
        {
            AbilityBranchingTestResult r = Test(self, actor, Team::kSpecialButton);
            if (r.ready)
            {
                a->RequestAction(r.performer, r.target, false, 0);
                return;
            }
        }
    }
    for (size_t i = 0; i < events.size(); ++i)
    {
        const int32_t button = events[i];
        if (!Team::IsSkillButton(button))
            continue;
        AbilityBranchingTestResult r = Test(self, actor, button);
        if (!r.ready)
            continue;
        // -1 means no waiting. Otherwise the actor's single pending slot is filled, so of two
        // ready buttons in one list the later one stays.
        if (self.branchFrame == -1)
            a->RequestAction(r.performer, r.target, false, 0);
        else
            a->SetPending(r.performer, self.branchFrame, r.target, false);
    }
}

} // namespace zz::game
