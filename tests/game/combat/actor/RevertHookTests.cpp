// The unit's revert hooks as the actor's end hooks, and the visual command
// record's keyed form.
#include <gtest/gtest.h>

#include "game/combat/actor/VisualCommandRecord.h"
#include "game/data/KeyValueArchive.h"
#include "game/network/encoding/GameBinary.h"
#include "tests/game/combat/actor/ActorTestWorld.h"

namespace
{
using namespace actor_test;

// Three states are enough for these tests: Idle to start from, Jab as the action that owns the
// hooks, and Kick as the action that ends it.
SetScript Script()
{
    return {"Base", {"Idle", "Jab", "Kick"}, {{"Idle", "Punch", "Jab"}}, {}};
}

class RevertHookTest : public ActorWorld
{
protected:
    // Puts the fighter in a state set with a hit receiver and a player, so the switches act on
    // real components.
    void SetUp() override
    {
        ActorWorld::SetUp();
        f = MakeFighter("Hero");
        set = Reference(Script(), {Text(u"idle"), Text(u"jab")});
        ASSERT_TRUE(f.actor->SetStateSets(&set, nullptr));
        f.unit->hitReceiver = FakeUnitScene::Add<UnitHitReceiver>(f.unit->get_gameObject());
        f.unit->animationPlayer = f.player;
        f.player->clip = u"idle";
        f.actor->PlayClip(u"Idle");
    }
    // ASSERT_TRUE returns only from this helper, so a failed entry marks the test as failed but
    // the test body runs on.
    void Enter(const char16_t* name) { ASSERT_TRUE(f.actor->EnterState(f.actor->FindState(name), 0)); }

    Fighter f;
    // SetStateSets gets the address of this member, so it lives as long as the fixture rather than
    // as a local of SetUp.
    ActionStateSetReference set;
};

// Follows one hook from the start of the switch to its return to the pool, then shows that neither
// a later state change nor a late stop touches it again.
TEST_F(RevertHookTest, LeavingTheActionClearsTheSecondSwitchExactlyOnce)
{
    Enter(u"Jab");
    f.unit->StartSecondSwitch(30);
    EXPECT_EQ(f.unit->GetSecondSwitch(), 1);
    UnitRevertHook* hook = f.unit->GetRevertHook(0);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->code, 2);
    EXPECT_EQ(f.unit->GetFrameState().revertIds[0], hook->get_SimId());
    EXPECT_EQ(f.actor->GetEndHooks().Count(), 1);
    // Counted after the start has taken its hook, so one release shows as exactly one more than
    // this.
    int32_t freeBefore = UnitRevertHook::FreeCount();

    // The action ends before the timed end: the hook reverts and goes back to the pool.
    Enter(u"Kick");
    EXPECT_EQ(f.unit->GetSecondSwitch(), 0);
    EXPECT_EQ(f.actor->GetEndHooks().Count(), 0);
    EXPECT_EQ(f.unit->GetRevertHook(0), nullptr);
    EXPECT_EQ(f.unit->GetFrameState().revertIds[0], -1);
    EXPECT_EQ(UnitRevertHook::FreeCount(), freeBefore + 1);

    // Nothing runs it a second time.
    f.unit->GetFrameState().hit.switchB = 1;
    // The flag was raised by hand with no hook behind it, so it stays 1 here; a stale hook still
    // on the actor would clear it to 0.
    Enter(u"Idle");
    EXPECT_EQ(f.unit->GetSecondSwitch(), 1);
    // The late timed stop finds the slot empty and only reverts.
    f.unit->StopSecondSwitch();
    EXPECT_EQ(f.unit->GetSecondSwitch(), 0);
    // Still only one more than before: the late stop must not release the hook again.
    EXPECT_EQ(UnitRevertHook::FreeCount(), freeBefore + 1);
}

// The opposite order to the test above: the stop comes while the action still runs, so it must
// take the hook off the actor as well as revert the switch.
TEST_F(RevertHookTest, TheTimedStopFirstRemovesAndReleasesTheHook)
{
    Enter(u"Jab");
    f.unit->StartSecondSwitch(10);
    f.unit->StartSecondSwitch(40); // a second start in the action does nothing
    ASSERT_EQ(f.actor->GetEndHooks().Count(), 1);
    int32_t freeBefore = UnitRevertHook::FreeCount();
    f.unit->StopSecondSwitch();
    EXPECT_EQ(f.unit->GetSecondSwitch(), 0);
    EXPECT_EQ(f.actor->GetEndHooks().Count(), 0);
    EXPECT_EQ(f.unit->GetRevertHook(0), nullptr);
    EXPECT_EQ(UnitRevertHook::FreeCount(), freeBefore + 1);
    f.unit->GetFrameState().hit.switchB = 1;
    // Ending the action with the flag raised by hand would expose a hook left on the actor, as it
    // would clear the flag.
    Enter(u"Kick");
    EXPECT_EQ(f.unit->GetSecondSwitch(), 1) << "the released hook is not run";
}

// Calls the hook directly with each code and checks all the switches each time, so a code that
// also cleared a neighbour would fail.
TEST_F(RevertHookTest, EachCodeRevertsItsChangeAndOthersDoNothing)
{
    // Gives each switch its own nonzero value (3, 1 and 2), so a mix-up between the getters shows
    // in the results.
    auto setAll = [&]
    {
        HitReceiverState& h = f.unit->GetFrameState().hit;
        h.valueB = 3, h.switchB = 1, h.switchA = 2;
        f.unit->GetFrameState().hurtboxOff = 1;
        f.unit->GetHitReceiver()->hurtboxEnabled = false;
    };
    struct Case
    {
        int32_t code;
        // Expected values after the revert. Code 2, for example, leaves 3, 0, 2 and 1: only the
        // second switch falls to 0. Codes -1 and 5 leave all four as setAll put them.
        uint8_t first, second, third, hurtboxOff;
    } cases[] = {{1, 0, 1, 2, 1}, {2, 3, 0, 2, 1}, {3, 3, 1, 0, 1}, {4, 3, 1, 2, 0}, {-1, 3, 1, 2, 1}, {5, 3, 1, 2, 1}};
    for (const Case& c : cases)
    {
        setAll();
        UnitRevertHook* hook = UnitRevertHook::Create(c.code);
        hook->OnActionEnded(*f.actor, nullptr, 0);
        EXPECT_EQ(f.unit->GetFirstSwitch(), c.first) << c.code;
        EXPECT_EQ(f.unit->GetSecondSwitch(), c.second) << c.code;
        EXPECT_EQ(f.unit->GetThirdSwitch(), c.third) << c.code;
        EXPECT_EQ(f.unit->GetFrameState().hurtboxOff, c.hurtboxOff) << c.code;
        // The frame state's flag and the component must agree: the hurtbox is enabled exactly when
        // the flag is 0.
        EXPECT_EQ(f.unit->GetHitReceiver()->hurtboxEnabled, c.hurtboxOff == 0) << c.code;
        // This hook was never registered on the actor, so ending an action would not return it to
        // the pool.
        hook->Release();
    }
}

// The snapshot is four bytes long, and reading it back must restore the code.
TEST_F(RevertHookTest, TheHookSnapshotCarriesItsCode)
{
    UnitRevertHook* hook = UnitRevertHook::Create(3);
    MemoryStream stream(64);
    {
        GameBinaryWriter w(stream);
        hook->WriteState(w);
    }
    EXPECT_EQ(stream.Position(), 4u);
    // Overwritten so that the 3 checked below can come only from the stream.
    hook->code = 0;
    stream.SetPosition(0);
    {
        GameBinaryReader r(stream);
        hook->ReadState(r);
    }
    EXPECT_EQ(hook->code, 3);
    hook->Release();
}

// Covers a round trip through the text form, then the fallback from the Type key when Mode is
// absent.
TEST(VisualCommandRecordTest, RoundTripsAndMapsTheOlderModeKey)
{
    VisualCommandRecord record;
    record.name = u"Glow";
    record.mode = VisualCommandRecord::kModes[1];
    record.settings.duration = 1.5f;
    record.settings.camera.fieldOfView = 40.0f;
    KeyValueArchive out;
    record.Serialize(out);
    VisualCommandRecord back = VisualCommandRecord::Deserialize(out.get_Text());
    EXPECT_EQ(back.GetName(), u"Glow");
    EXPECT_EQ(back.GetMode(), u"Tint");
    EXPECT_EQ(back.settings.duration, 1.5f);
    EXPECT_EQ(back.settings.camera.fieldOfView, 40.0f);

    struct Case
    {
        // With no Mode key, mesh gives Model and color gives Tint; an unknown or absent Type gives
        // Overlay. In the last case Mode is present and wins over Type, so the result is Model,
        // not Tint.
        const char16_t* text;
        const char16_t* mode;
    } cases[] = {
        {u"Name:Old,Type:mesh", u"Model"},
        {u"Name:Old,Type:color", u"Tint"},
        {u"Name:Old,Type:overlay", u"Overlay"},
        {u"Name:Old,Type:sparkle", u"Overlay"},
        {u"Name:Old", u"Overlay"},
        {u"Name:New,Mode:Model,Type:color", u"Model"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisualCommandRecord::Deserialize(c.text).GetMode(), c.mode) << ToUtf8(Text(c.text));
    EXPECT_TRUE(VisualCommandRecord().GetName().empty());
    // A record that was never read has an empty mode, so the Overlay fallback comes from
    // Deserialize and not from the constructor.
    EXPECT_TRUE(VisualCommandRecord().GetMode().empty());
}

} // namespace
