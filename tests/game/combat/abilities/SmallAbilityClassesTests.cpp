/*
 * Checks that test kinds can be created by name and that two small actions reach the fighter
 * behind an actor. The creation part resets AbilityWorld, registers the kinds, then asks the
 * registry for fresh objects. The fighter part works on the unit's turn setting and on the fake
 * player's clip, both read back directly after the call.
 */
#include <gtest/gtest.h>

#include "game/combat/abilities/AbilityBranchingTestRegistry.h"
#include "game/combat/abilities/AbilityKinds.h"
#include "game/combat/abilities/AbilityWorld.h"
#include "game/combat/abilities/ActorFlagActions.h"
#include "game/data/actions/WindowTest.h"
#include "game/network/encoding/KernelErrors.h"
#include "tests/game/combat/actor/ActorTestWorld.h"

namespace
{
using namespace zz::game;

TEST(DataTestKinds, RegisteredForTheParserByName)
{
    AbilityWorld::Reset();
    RegisterAbilityTestKinds();
    auto plain = AbilityTestRegistry::Create(u"PlainBranchingTest");
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(dynamic_cast<PlainBranchingTest*>(plain.get()), nullptr);
    EXPECT_TRUE(plain->Enabled);
    EXPECT_TRUE(plain->loaderFlag);
    auto window = AbilityTestRegistry::Create(u"WindowTest");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(static_cast<WindowTest&>(*window).FrameB, -1);
    // Fresh copies: changing one leaves the prototype alone.
    static_cast<WindowTest&>(*window).FrameA = 9;
    EXPECT_EQ(static_cast<WindowTest&>(*AbilityTestRegistry::Create(u"WindowTest")).FrameA, 0);
    AbilityWorld::Reset();
}

class ActorFlags : public actor_test::ActorWorld
{
};

TEST_F(ActorFlags, EnableAndDisableTheUnitsTurning)
{
    Fighter f = MakeFighter("Hero");
    f.actor->SetUnit(f.unit);
    ActorFlagActions::Disable(f.actor);
    EXPECT_FALSE(f.unit->turnSetting.enabled);
    ActorFlagActions::Enable(f.actor);
    EXPECT_TRUE(f.unit->turnSetting.enabled);
    // A null actor is reported as a NullReferenceError that callers can catch.
    EXPECT_THROW(ActorFlagActions::Enable(nullptr), NullReferenceError);
}

TEST_F(ActorFlags, TheResetActionStopsTheActorsClipOnEnter)
{
    Fighter f = MakeFighter("Hero");
    auto reset = AbilityBranchingTestRegistry::Create(ActorResetAction::kKindName);
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->GetKindNumber(), 22);
    // Gives the fake player a clip first; without one the null name checked after OnEnter would
    // prove nothing.
    f.player->Play(u"Idle", 0, 0, false, 0, {});
    ASSERT_NE(f.player->GetCurrentClipName(), nullptr);
    reset->OnEnter(*f.actor, 0);
    EXPECT_EQ(f.player->GetCurrentClipName(), nullptr);
    // The fake player answers -1 whenever it has no clip, whatever its frame field holds.
    EXPECT_EQ(f.actor->GetCurrentFrame(), -1);
}

} // namespace
