// Effect targets on a battle's two teams: which fighters a side and a
// selection name, and the chance of a request to reach them.
#include <gtest/gtest.h>

#include "game/simulation/effects/UnitStatusEffects.h"
#include "tests/game/simulation/effects/EffectsTestWorld.h"
#include "tests/game/simulation/teams/TeamTestWorld.h"

namespace
{
using namespace teams_test;

// Runs target selection and effect requests on the two teams of TeamWorld, with a recording effect
// world installed for the length of each test. Selection is checked directly through the returned
// units. Requests are checked through the warnings they leave in that world, which Notices counts.
class EffectTargetsTest : public TeamWorld
{
protected:
    void SetUp() override
    {
        TeamWorld::SetUp();
        effects::StatusEffectWorld::Set(&world);
    }
    void TearDown() override
    {
        // The installed world is a member of this fixture, so the global pointer is cleared before
        // the member goes away.
        effects::StatusEffectWorld::Set(nullptr);
        TeamWorld::TearDown();
    }
    int Notices() const
    {
        int n = 0;
        // rfind with position 0 can match only at the start, so this counts warnings that begin
        // with the notice and ignores others.
        for (const std::string& w : world.warnings)
            if (w.rfind(UnitStatusEffects::kTargetNotice, 0) == 0)
                ++n;
        return n;
    }
    effects_test::RecordingWorld world;
};

TEST_F(EffectTargetsTest, SidesAndSelectionsPickFromBothTeamsOwnFirst)
{
    Unit* caster = T(0).GetUnits()[1];
    // If both teams shared one active unit, the first case couldn't tell the own team's entry from
    // the other's.
    ASSERT_NE(T(0).GetActiveUnit(), T(1).GetActiveUnit());
    struct Case
    {
        int32_t side, selection;
        std::vector<Unit*> expected;
    };
    // Side 0 is the caster's team, 1 the other and 2 both; an unlisted side or selection, such as
    // 3 or 9, yields an empty list.
    const std::vector<Case> cases{
        {2, 3, {T(0).GetActiveUnit(), T(1).GetActiveUnit()}},
        {1, 1, T(1).GetUnits()},
        {0, 2, {T(0).GetPrimaryUnit()}},
        {2, 9, {}},
        {3, 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitStatusEffects::SelectTargets(caster, nullptr, c.side, c.selection, 0), c.expected)
            << c.side << " " << c.selection;
}

TEST_F(EffectTargetsTest, ARequestsChanceDecidesWhetherItReachesItsTargets)
{
    Unit* caster = T(0).GetActiveUnit();
    EffectRequest request{u"Unknown", 2, 3, 0, 0};
    // A single request getting through in fifty would already make the count non-zero.
    for (int i = 0; i < 50; ++i)
        UnitStatusEffects::AddEffectToTargets(*caster, request);
    EXPECT_EQ(Notices(), 0);
    request.chance = 100;
    for (int i = 0; i < 50; ++i)
        UnitStatusEffects::AddEffectToTargets(*caster, request);
    EXPECT_EQ(Notices(), 100); // both active fighters every time
}

} // namespace
