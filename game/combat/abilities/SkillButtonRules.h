#pragma once
// The decisions of the skill-button test: which button it answers, in which
// window, for whom, and what its input hook requests.
#include <vector>

#include "game/data/actions/AbilityTests.h"

namespace zz::game
{

struct SkillButtonRules
{
    static void Install();
    static AbilityBranchingTestResult Test(SkillButtonTest& self, CharacterActor& actor, int32_t button);
    static void OnInputEvents(SkillButtonTest& self, CharacterActor& actor, const std::vector<int32_t>& events);
};

} // namespace zz::game
