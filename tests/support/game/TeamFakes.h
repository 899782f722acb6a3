#pragma once
// Fakes around the battle's teams: the tables, settings and match values a
// team reads (from fields), and recording companions for the trigger
// dispatcher, the team skill slots and an actor whose branching tests
// answer from fields.
#include <string>
#include <utility>
#include <vector>

#include "game/simulation/teams/TeamServices.h"
#include "game/simulation/units/UnitCompanions.h"

namespace game_test
{

// Installed for its lifetime.
class FakeTeamServices : public zz::game::ITeamServices
{
public:
    // Over whatever the image installed (the first installed stays).
    FakeTeamServices()
    {
        zz::game::TeamServices::Install(nullptr);
        zz::game::TeamServices::Install(this);
    }
    ~FakeTeamServices() override { zz::game::TeamServices::Install(nullptr); }

    int32_t GetStreakWindow() override { return streakWindow; }
    int32_t GetTeamHealth(int32_t) override { return teamHealth; }
    int32_t GetHealthContribution(zz::game::Unit&) override { return contribution; }
    const void* GetAbilityRow(zz::game::Unit&) override { return abilityRow; }
    int32_t GetSpecialMax() override { return specialMax; }
    int32_t GetTimerSecondsRaw() override { return timerRaw; }
    int32_t GetSpecialDivisorDamaged() override { return c1; }
    int32_t GetSpecialDivisorAttacker() override { return c2; }
    bool GetGuardA() override { return guardA; }
    bool GetGuardB() override { return guardB; }
    int32_t GetMatchSideA() override { return sideA; }
    int32_t GetMatchSideB() override { return sideB; }
    int32_t GetCurrentTick() override { return tick; }

    int32_t streakWindow = 3;
    int32_t teamHealth = 1000;
    int32_t contribution = 0;
    const void* abilityRow = nullptr;
    int32_t specialMax = 1000;
    int32_t timerRaw = 5; // 0.05 s: 3 ticks
    int32_t c1 = 0;
    int32_t c2 = 0;
    bool guardA = true;
    bool guardB = true;
    int32_t sideA = -1;
    int32_t sideB = -1;
    int32_t tick = 7;
};

inline std::vector<std::string>& TeamTrace()
{
    static std::vector<std::string> trace;
    return trace;
}

// The trigger dispatcher side of a member's skill set.
class RecordingTriggerSkills : public zz::game::UnitSkillSet
{
public:
    void Tick() override { TeamTrace().push_back("unit.Tick"); }
    void FeedTriggerConditions(int32_t a, int32_t b, int32_t c, int32_t e) override
    {
        TeamTrace().push_back("feed");
        feed = {a, b, c, e};
    }
    void OnHealthPercentChanged(int32_t before, int32_t after) override { percents.emplace_back(before, after); }
    void OnActiveChanged(bool active) override { activations.push_back(active); }
    bool GetSkillValue(int32_t kind, int32_t& raw) const override
    {
        if (kind != 4 || !hasOffset)
            return false;
        raw = offset;
        return true;
    }

    std::vector<int32_t> feed;
    std::vector<std::pair<int32_t, int32_t>> percents;
    std::vector<bool> activations;
    bool hasOffset = false;
    int32_t offset = 0;
};

class RecordingTeamSlots : public zz::game::TeamSkillSlots
{
public:
    void Tick() override { TeamTrace().push_back("slots.Tick"); }
    void CancelPending() override { TeamTrace().push_back("slots.Cancel"); }
    void OnUnitHit(int32_t code, script::Object*) override
    {
        TeamTrace().push_back("slots.Hit " + std::to_string(code));
    }
};

} // namespace game_test
