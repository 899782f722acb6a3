/*
 * Builds the world that the skill slot tests share. SetUp lets the team world build itself,
 * registers the units of both teams, and then points the global lookup at one static map from unit
 * to skill list. Tests fill that map, and slots read their skills through it. TearDown resets the
 * lookup and empties the map before the team world goes, so no entry outlives the unit that keys
 * it.
 */
#pragma once
// The teams' test world with registered fighters (so slots can name them by
// simulation id) and a skill lookup answering from per-unit skill lists.
#include <map>
#include <vector>

#include "game/combat/skills/SkillSlot.h"
#include "game/scene/HitRecord.h"
#include "game/data/TextUtf.h"
#include "tests/game/combat/actor/ActorTestWorld.h"
#include "tests/game/simulation/teams/TeamTestWorld.h"

namespace skills_test
{
using namespace zz::game;

inline void RegisterSkillsTestClasses(script::ImageBuilder& image)
{
    teams_test::RegisterTeamTestClasses(image);
    image.Class<actor_test::FakeActorPlayer>("", "FakeActorPlayer").Parent<AnimationPlayer>();
}

class SkillsWorld : public teams_test::TeamWorld
{
protected:
    static void SetUpTestSuite() { UseTestImage(&RegisterSkillsTestClasses); }
    void SetUp() override
    {
        TeamWorld::SetUp();
        WhileRegistering([this] {
            for (int32_t side = 0; side < 2; ++side)
                for (Unit* u : T(side).GetUnits())
                    u->Register();
        });
        Skills().clear();
        SkillSlotLookup& l = SkillSlotLookup::Get();
        // Indexing the map adds an empty list for a unit that no test listed, so its count is 0.
        l.count = [](Unit& u) { return static_cast<int32_t>(Skills()[&u].size()); };
        // The index is not checked here, so it must be held against the count first.
        l.at = [](Unit& u, int32_t i) -> const SlotSkill* { return &Skills()[&u][static_cast<size_t>(i)]; };
    }
    void TearDown() override
    {
        SkillSlotLookup::Reset();
        Skills().clear();
        TeamWorld::TearDown();
    }

    static std::map<Unit*, std::vector<SlotSkill>>& Skills()
    {
        static std::map<Unit*, std::vector<SlotSkill>> skills;
        return skills;
    }
    static SlotSkill Skill(const std::string& id, int32_t cost = 0, const SlotSkillRecord* record = nullptr)
    {
        SlotSkill s;
        s.id = FromUtf8(id);
        s.actionName = FromUtf8(id);
        s.cost = cost;
        s.record = record;
        return s;
    }
    Unit* U(int32_t side, int32_t i) { return T(side).GetUnits()[static_cast<size_t>(i)]; }
};

} // namespace skills_test
