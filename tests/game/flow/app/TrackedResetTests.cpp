// The restart's tracked-registry step tears the simulation's object table
// down: a table left by a battle is idle afterwards, so the next battle
// starts it afresh; on an idle table the step does nothing.
#include <gtest/gtest.h>

#include "game/flow/app/SessionFlowServices.h"
#include "game/simulation/SimObjectTable.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;

class TrackedRegistryReset : public game_test::GameTestWorld
{
};

TEST_F(TrackedRegistryReset, TheRestartLeavesTheObjectTableIdle)
{
    SimObjectTable::MarkPrepared(); // a battle's table, not yet torn down
    ASSERT_NE(SimObjectTable::GetState(), SimWorldState::Idle);
    SessionFlowServices().ResetTrackedRegistry();
    EXPECT_EQ(SimObjectTable::GetState(), SimWorldState::Idle);
    SessionFlowServices().ResetTrackedRegistry();
    EXPECT_EQ(SimObjectTable::GetState(), SimWorldState::Idle);
}

} // namespace
