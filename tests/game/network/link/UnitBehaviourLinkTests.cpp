/*
 * Checks the link that joins a unit record, a physics body and an optional behaviour. The fakes
 * write their calls into one shared log, so the tests can compare both which calls the link makes
 * and in what order. Attach has to come before the other calls in these tests, except when only
 * the stored state is read. The collision world, the suppress flag, the simulation time and the
 * object table are global, so they are set back after use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/flow/GameTime.h"
#include "game/network/link/UnitBehaviourLink.h"
#include "tests/support/game/UnitFakes.h"

using namespace zz::game;
using namespace game_test;

namespace
{
class UnitBehaviourLinkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        UnitBehaviourLink::SetCollisionWorld(&world);
        UnitBehaviourLink::SetSuppressStart(false);
    }
    // Clears the static pointer before the fixture's world is destroyed, and resets the flag and
    // the table so that nothing carries over to the next test.
    void TearDown() override
    {
        UnitBehaviourLink::SetCollisionWorld(nullptr);
        UnitBehaviourLink::SetSuppressStart(false);
        SimObjectTable::Teardown();
    }
    // Declared first because members are built in order and the fakes take a reference to it. The
    // link comes last as it needs the body.
    CallLog log;
    FakeUnitRecord unit{log};
    FakeBody body{log};
    FakeWorld world;
    FakeBehaviour behaviour{log};
    UnitBehaviourLink link{&body};
};
} // namespace

TEST_F(UnitBehaviourLinkTest, WithoutBehaviourFallsBackToForcedActiveAndDefaultLayer)
{
    link.Attach(&unit, nullptr);
    // Without a behaviour there is no value to hand over, so the body only gets the default layer
    // 9.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"body.SetLayer 9"}));
    EXPECT_FALSE(link.IsActive());
    link.SetForcedActive(1);
    EXPECT_TRUE(link.IsActive());
    EXPECT_FALSE(link.IsBehaviourActive());
    EXPECT_EQ(link.GetLayer(), 9);
    EXPECT_THROW(link.GetPairValue(), NullReferenceError);
    EXPECT_THROW(link.Activate(nullptr), NullReferenceError);
}

TEST_F(UnitBehaviourLinkTest, BehaviourDrivesBodyAndActivationStoresTheSimTick)
{
    link.Attach(&unit, &behaviour);
    // The value is set before the layer, and both now come from the behaviour: layer 4 replaces
    // the default 9.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"body.SetValue 77", "body.SetLayer 4"}));
    EXPECT_EQ(link.GetPairValue().second, 2.5f);
    EXPECT_FALSE(link.IsActive());
    behaviour.active = true;
    EXPECT_TRUE(link.IsActive());
    // An unusual tick, so that the stored activation tick can only come from the simulation time.
    GameTime::GetSimTime().tick = 321;
    link.Activate(nullptr);
    EXPECT_EQ(link.GetActivationTick(), 321);
    EXPECT_EQ(log.calls.back(), "behaviour.Start");
    // The simulation time is shared with other tests, so the changed tick must not stay behind.
    GameTime::GetSimTime().Reset();
    unit.mode = 2;
    unit.stateNumber = 3;
    EXPECT_TRUE(link.IsModeTwo());
    EXPECT_TRUE(link.IsStateThree());
    link.ForwardToBody(5);
    EXPECT_EQ(log.calls.back(), "body.Forward 5");
}

TEST_F(UnitBehaviourLinkTest, ReleaseAfterTheBodyWasDestroyedStillStops)
{
    link.Attach(&unit, &behaviour);
    int released = 0;
    // The callback is a plain function, so the counter reaches it through the context pointer.
    link.SetReleasedCallback([](void* c) { ++*static_cast<int*>(c); }, &released);
    for (bool alive : {true, false})
    {
        log.calls.clear();
        // Set back before each pass; otherwise the 2 from the first release would satisfy the
        // check in the second.
        unit.phase = 0;
        body.alive = alive;
        link.Release(nullptr);
        EXPECT_EQ(unit.phase, 2);
        std::vector<std::string> expected;
        if (alive)
            expected.push_back("body.SetEnabled 0");
        // A destroyed body is not touched any more, but the behaviour must still be stopped and
        // the callback still run.
        expected.push_back("behaviour.Stop");
        EXPECT_EQ(log.calls, expected) << alive;
    }
    EXPECT_EQ(released, 2);
}

TEST_F(UnitBehaviourLinkTest, SuppressStartSkipsTheStartRequest)
{
    link.Attach(&unit, &behaviour);
    log.calls.clear();
    LinkState s;
    s.behaviourKind = 3;
    // The state is stored either way; the flag only holds back the start request. Setting the same
    // state again with the flag off then sends it.
    UnitBehaviourLink::SetSuppressStart(true);
    link.SetState(s);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(link.GetState().behaviourKind, 3);
    UnitBehaviourLink::SetSuppressStart(false);
    link.SetState(s);
    EXPECT_EQ(log.calls, std::vector<std::string>{"unit.RequestStart"});
}

TEST_F(UnitBehaviourLinkTest, ResetBodyLeavesTheTableAndStateRoundTripsRaw)
{
    struct Ctx
    {
        FakeBody* body;
    } ctx{&body};
    // A hook cannot capture, so the body is passed in through Ctx. Register returns the index,
    // which the body must keep so that it can be removed later.
    SimObjectTable::Hook reg = [](void* c)
    {
        FakeBody* b = static_cast<Ctx*>(c)->body;
        b->index = SimObjectTable::Register(b);
    };
    SimObjectTable::AddHook(SimHookStage::StartServices, reg, &ctx);
    SimObjectTable::Init();
    // The hook points at a local variable, so it is removed as soon as Init has run it.
    SimObjectTable::RemoveHook(SimHookStage::StartServices, reg, &ctx);
    ASSERT_EQ(body.index, 1);
    link.Attach(&unit, &behaviour);
    link.ResetBody();
    EXPECT_EQ(body.index, -1);
    EXPECT_EQ(SimObjectTable::Get(1), nullptr);

    LinkState s;
    s.behaviourKind = 0x01020304;
    s.stateTick = -5;
    s.targetId = 17;
    for (int i = 0; i < 5; ++i)
        s.values[i] = i * 1000 - 3;
    // Keeps SetState from asking the unit to start, as only the stored data matters here.
    UnitBehaviourLink::SetSuppressStart(true);
    link.SetState(s);
    MemoryStream stream(32);
    GameBinaryWriter w(stream);
    link.WriteState(w);
    EXPECT_EQ(stream.Position(), 32u);
    // The stream must hold the 32 bytes of the record exactly as they lie in memory, so changing
    // the layout of LinkState also changes the stored format.
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), &s, 32), 0);
    UnitBehaviourLink other{&body};
    stream.SetPosition(0);
    GameBinaryReader r(stream);
    other.ReadState(r);
    EXPECT_EQ(std::memcmp(&other.GetState(), &s, 32), 0);
    // A short stream raises and keeps the record.
    MemoryStream shortStream(31);
    // One byte short of a full record. The read must fail as a whole, leaving the earlier target
    // 17 instead of a half-filled state.
    GameBinaryReader rs(shortStream);
    EXPECT_THROW(other.ReadState(rs), IndexOutOfRangeError);
    EXPECT_EQ(other.GetState().targetId, 17);
}
