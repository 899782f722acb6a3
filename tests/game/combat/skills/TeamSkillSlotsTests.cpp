// A team's skill slots on two real teams: the per-tick refresh of state and
// affordability, requests and their refusals, the pending skill index, the
// snapshot round trip, the registry's factory and the ability hook that
// reads a button's performer and action.
#include <gtest/gtest.h>

#include "game/combat/abilities/AbilityWorld.h"
#include "game/combat/skills/TeamSkillSlots.h"
#include "game/flow/kernel/StableHash.h"
#include "game/flow/EventBus.h"
#include "game/network/encoding/GameBinary.h"
#include "game/simulation/units/UnitRegistry.h"
#include "tests/game/combat/skills/SkillSlotsTestWorld.h"

namespace
{
using namespace zz::game;
using skills_test::SkillsWorld;
using Slots = combat::TeamSkillSlots;
using game_test::TeamTrace;
using teams_test::BranchActor;

// Keeps each post as one row, the event id followed by its unboxed arguments, so a request for
// slot 1 reads {3202, 0, 1}. Every argument is taken as a boxed int32, so a post carrying another
// type would be misread.
class SlotEvents : public script::Object, public IEventListener
{
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override
    {
        std::vector<int32_t> e{id};
        for (int32_t i = 0; i < args.Length(); ++i)
            e.push_back(*static_cast<int32_t*>(script::Unbox(args[i])));
        events.push_back(e);
    }
    std::vector<std::vector<int32_t>> events;
};

// Matched is true in both cases, so Ready(false) stands for a button whose tests match but whose
// action is not ready.
AbilityBranchingTestResult Ready(bool ready)
{
    AbilityBranchingTestResult r;
    r.matched = true;
    r.ready = ready;
    return r;
}

class TeamSkillSlotsTest : public SkillsWorld
{
protected:
    void SetUp() override
    {
        SkillsWorld::SetUp();
        auto s = std::make_unique<Slots>(T(0), nullptr);
        // The team owns the slots once they are moved; this plain pointer is only a view for the
        // tests and must not be used after the team replaces them.
        slots = s.get();
        T(0).skillSlots = std::move(s);
        Skills()[U(0, 0)] = {Skill("Slash"), Skill("Bolt", 1)};
        // Five skills are needed so that index 4, the character skill, exists. Slot 2 stays
        // unfilled and serves as the empty slot in the tests.
        Skills()[U(0, 1)] = {Skill("Kick"), Skill("Spin"), Skill("Rise"), Skill("Dive"), Skill("Ultimate")};
        Fill(0, U(0, 0), 0);
        Fill(1, U(0, 1), 4); // the character skill
        EventBus::get_Instance()->AddListener(&events);
    }
    void TearDown() override
    {
        // The listener is a member of this fixture, so it has to leave the bus before the fixture
        // is destroyed. If there is no bus, there is nothing to leave.
        if (EventBus::InstanceIfExists() != nullptr)
            EventBus::get_Instance()->RemoveListener(&events);
        SkillsWorld::TearDown();
    }
    void Fill(int32_t index, Unit* unit, uint8_t skill)
    {
        SkillSlot r;
        r.Set(unit, skill);
        slots->Assign(index, r);
    }
    BranchActor& Active() { return ActorOf(T(0).GetActiveUnit()); }
    // Every button's tests match and are ready.
    void AllReady()
    {
        for (int32_t i = 0; i < 3; ++i)
            Active().answers[Team::SlotToButton(i)] = Ready(true);
        // The answers reach the slots only through a tick, so changing them without one would
        // leave the old states in place.
        slots->Tick();
    }
    uint32_t PendingBits() { return PlayerInputList::Get(T(0).GetPlayerIndex()).Bits(); }
    // A state stream with the slots as they are and currentSlot = current.
    MemoryStream StateWith(int32_t current)
    {
        // The layout is the one Read expects: the three slot records, then the current slot as one
        // int32. The position goes back to 0 so that a reader can start at once.
        MemoryStream stream(Slots::kSlotCount * SkillSlot::RecordSize() + 4);
        GameBinaryWriter w(stream);
        SkillSlot::WriteArray(w, slots->GetSlots());
        w.WriteInt32(current);
        stream.SetPosition(0);
        return stream;
    }

    Slots* slots = nullptr;
    SlotEvents events;
};

TEST_F(TeamSkillSlotsTest, ANewTeamsSlotsAreEmptyAndNothingIsPending)
{
    // This object is never handed to its team, so it shows the state straight after construction.
    Slots fresh(T(1), nullptr);
    for (const SkillSlot& s : fresh.GetSlots())
    {
        EXPECT_TRUE(s.IsEmpty());
        EXPECT_EQ(s.data.unitIndex, -1);
        EXPECT_FALSE(s.GetRequested());
    }
    EXPECT_EQ(fresh.GetActiveSlot(), -1);
    EXPECT_EQ(fresh.GetPendingSkillIndex(), Slots::kNoPendingSkill);
    EXPECT_EQ(fresh.GetSkillAt(3), nullptr);
    // An index outside the slots gives null here, whereas GetValue faults on 4.
    EXPECT_EQ(fresh.GetSkillAt(-1), nullptr);
    fresh.Tick(); // empty slots ask no actor
    EXPECT_EQ(fresh.GetSlots()[0].GetState(), 0);
}

TEST_F(TeamSkillSlotsTest, TickFillsStateAndAffordabilityFromTheActiveActor)
{
    Active().answers[0x2000] = Ready(true);
    Active().answers[0x4000] = Ready(false);
    TeamTrace().clear();
    slots->Tick();
    EXPECT_EQ(slots->GetSlots()[0].GetState(), 1);
    EXPECT_EQ(slots->GetSlots()[1].GetState(), 0); // matched but not ready
    EXPECT_EQ(slots->GetSlots()[2].GetState(), 0); // empty: no test asked
    // The trace prints the button bits in decimal: 0x2000 is 8192 for slot 0 and 0x4000 is 16384
    // for slot 1. Slot 2 leaves no entry.
    EXPECT_EQ(TeamTrace(), (std::vector<std::string>{"evaluate 8192", "evaluate 16384"}));
    EXPECT_TRUE(slots->GetSlots()[0].IsAffordable());

    // A cost above the mode gauge's value is unaffordable, and unusable.
    const int32_t value = T(0).GetStateB().GetValue();
    // The skill is changed in the shared list, not in the slot, and the next tick sees the new
    // cost. The button's answer is still ready, so the refusals below come from the cost alone.
    Skills()[U(0, 0)][0].cost = value + 1;
    slots->Tick();
    EXPECT_FALSE(slots->GetSlots()[0].IsAffordable());
    EXPECT_FALSE(slots->CanUse(0));
    EXPECT_FALSE(slots->Request(0));
}

TEST_F(TeamSkillSlotsTest, APendingActionShowsOnlyTheCurrentButtonInProgress)
{
    // With all three slots filled and ready, each would show state 1 if the tests were evaluated,
    // so the zeros below are due to the pending action.
    Fill(2, U(0, 0), 1);
    AllReady();
    // Loading a saved state is how this test chooses the current slot, without running an action.
    MemoryStream state = StateWith(1);
    GameBinaryReader reader(state);
    slots->Read(reader);
    ASSERT_EQ(slots->GetCurrentSlot(), 1);

    Active().scheduled = true;
    TeamTrace().clear();
    slots->Tick();
    EXPECT_EQ(slots->GetSlots()[0].GetState(), 0);
    EXPECT_EQ(slots->GetSlots()[1].GetState(), 2);
    EXPECT_EQ(slots->GetSlots()[2].GetState(), 0);
    EXPECT_TRUE(TeamTrace().empty()) << "no test is evaluated while an action is pending";
    EXPECT_EQ(slots->GetActiveSlot(), 1);
}

TEST_F(TeamSkillSlotsTest, ARequestPressesTheButtonOnceUntilItIsTakenUpOrCancelled)
{
    AllReady();
    // These are the nearest indices on either side of the valid slots 0 to 2.
    for (int32_t bad : {-1, 3})
        EXPECT_FALSE(slots->Request(bad)) << bad;
    // With no request the pending index is 6, the value of kNoPendingSkill.
    EXPECT_EQ(slots->GetPendingSkillIndex(), 6);
    EXPECT_TRUE(events.events.empty());

    ASSERT_TRUE(slots->Request(1));
    EXPECT_EQ(PendingBits(), 0x4000u);
    EXPECT_TRUE(slots->IsRequested(1));
    EXPECT_TRUE(slots->GetSlots()[1].GetRequested());
    // The pending index is the skill's index within its unit, not the slot number: slot 1 holds
    // skill 4.
    EXPECT_EQ(slots->GetPendingSkillIndex(), 4);
    EXPECT_EQ(slots->GetActiveSlot(), 1);
    EXPECT_EQ(slots->GetQueuedKind(), 4); // the automatic input's view
    EXPECT_EQ(events.events, (std::vector<std::vector<int32_t>>{{3202, 0, 1}}));

    EXPECT_FALSE(slots->CanRequest(0));
    // One pending request blocks the whole team's buttons, not only its own, and the refused call
    // neither changes the input bits nor posts an event.
    EXPECT_FALSE(slots->Request(0)) << "a second request before the first was consumed";
    EXPECT_EQ(PendingBits(), 0x4000u);
    EXPECT_EQ(events.events.size(), 1u);

    // The team's release of a skill button withdraws the request.
    T(0).GetSkillSlots()->CancelPending();
    EXPECT_FALSE(slots->IsRequestPending());
    EXPECT_FALSE(slots->GetSlots()[1].GetRequested());
    // Slot 0 is accepted straight after the cancel, with no tick between, so the earlier refusal
    // was due only to the pending request.
    EXPECT_TRUE(slots->Request(0));
}

// Posts reuse their argument arrays: a listener that reads them sees each
// post's own values, and a post from inside a listener does not change the
// arguments of the post it was called from.
TEST_F(TeamSkillSlotsTest, ListenersSeeEachPostsValuesAcrossPostsAndNestedPosts)
{
    AllReady();
    ASSERT_TRUE(slots->Request(1));
    // The cancel frees the next request and posts nothing, so the list below holds just the two
    // requests.
    slots->CancelRequest();
    ASSERT_TRUE(slots->Request(0));
    EXPECT_EQ(events.events, (std::vector<std::vector<int32_t>>{{3202, 0, 1}, {3202, 0, 0}}));

    struct Nesting : IEventListener
    {
        Slots* slots = nullptr;
        std::vector<int32_t> seenAfter;
        void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override
        {
            if (id != Slots::kRequestedEvent)
                return;
            // The outer post for slot 1 finds the list empty, notes -1, and makes a second
            // request. The nested post for slot 0 skips this branch and records 0. Back in the
            // outer call the argument must still read 1, which gives {-1, 0, 1}.
            if (seenAfter.empty() && slots->IsRequested(1))
            {
                seenAfter.push_back(-1); // once
                // The request being announced is already pending, so it has to be withdrawn before
                // another one can be accepted.
                slots->CancelRequest();
                slots->Request(0);
            }
            seenAfter.push_back(*static_cast<int32_t*>(script::Unbox(args[1])));
        }
    } nesting;
    nesting.slots = slots;
    // Slot 0's request from the first half is still pending and would make the next one fail.
    slots->CancelRequest();
    events.events.clear();
    EventBus::get_Instance()->AddListener(&nesting);
    ASSERT_TRUE(slots->Request(1));
    // The nesting listener is a local of this test, so it must be off the bus before the test
    // returns.
    EventBus::get_Instance()->RemoveListener(&nesting);
    EXPECT_EQ(nesting.seenAfter, (std::vector<int32_t>{-1, 0, 1}));
    // The listener before it heard both, each with its own slot.
    EXPECT_EQ(events.events, (std::vector<std::vector<int32_t>>{{3202, 0, 1}, {3202, 0, 0}}));
}

TEST_F(TeamSkillSlotsTest, TeamStatusRefusesRequests)
{
    // Slot 1 holds the character skill and slot 0 an ordinary one, which is how the same flag can
    // block one button and leave the other usable.
    struct Case
    {
        const char* what;
        int32_t flag;
        int32_t slot;
        bool usable;
    } cases[] = {
        {"status bit 1 blocks every button", 1, 0, false},
        {"status bit 2 blocks the character skill", 2, 1, false},
        {"status bit 2 leaves other skills", 2, 0, true},
        {"another bit blocks nothing", 5, 1, true},
    };
    for (const Case& c : cases)
    {
        T(0).ClearFlags();
        T(0).SetFlag(c.flag);
        AllReady();
        EXPECT_EQ(slots->CanUse(c.slot), c.usable) << c.what;
        EXPECT_EQ(slots->Request(c.slot), c.usable) << c.what;
        // An accepted request would otherwise still be pending in the next case and refuse it for
        // the wrong reason.
        slots->CancelRequest();
    }
    // The flags are cleared first, so the lock is the only thing left that can refuse.
    T(0).ClearFlags();
    T(0).GetFrameState().SetLocked(true);
    EXPECT_FALSE(slots->CanUse(0)) << "a locked team";
}

TEST_F(TeamSkillSlotsTest, ReadRestoresTheSlotsAndDropsTheRequest)
{
    AllReady();
    MemoryStream stream(Slots::kSlotCount * SkillSlot::RecordSize() + 4);
    {
        GameBinaryWriter w(stream);
        slots->Write(w);
    }
    EXPECT_EQ(stream.Position(), stream.Length());
    // This is a copy, taken so that the changes below do not reach the values compared at the end.
    const auto saved = slots->GetSlots();

    ASSERT_TRUE(slots->Request(0));
    // The live slots are wiped after saving, so the final comparison passes only if Read really
    // brings them back.
    slots->ClearAll();
    stream.SetPosition(0);
    GameBinaryReader r(stream);
    slots->Read(r);
    // The request was made after the save and must not survive the load, or a button press from
    // the abandoned state would still count as pending.
    EXPECT_EQ(slots->GetPendingRequest(), -1);
    for (int32_t i = 0; i < Slots::kSlotCount; ++i)
    {
        EXPECT_FALSE(slots->GetSlots()[i].GetRequested()) << i;
        EXPECT_EQ(slots->GetSlots()[i], saved[i]) << i;
    }
    EXPECT_EQ(slots->GetCurrentSlot(), -1);
}

TEST_F(TeamSkillSlotsTest, TheAutomaticInputReadsTheSlotsAsValues)
{
    AllReady();
    AbilityValue v = slots->GetValue(1);
    EXPECT_EQ(v.GetUnitId(), U(0, 1)->get_SimId());
    // The kind is the skill's index, here 4, and the ready count of 1 goes with the slot's usable
    // state.
    EXPECT_EQ(v.GetKind(), 4);
    EXPECT_EQ(v.GetReadyCount(), 1);
    EXPECT_TRUE(slots->GetValue(2).IsEmpty());
    // There are three slots, yet a fourth value can be asked for, and it is empty here.
    EXPECT_TRUE(slots->GetFourth().IsEmpty());
    EXPECT_THROW(slots->GetValue(4), IndexOutOfRangeError);
    EXPECT_TRUE(slots->QueueSlot(0));
    EXPECT_TRUE(slots->HasQueued());
}

TEST_F(TeamSkillSlotsTest, TheRegistryGivesBattleTeamsTheRealSlots)
{
    Slots::Install();
    UnitRegistry::get_Instance()->AttachTeamInputs();
    for (int32_t side = 0; side < 2; ++side)
    {
        auto* real = dynamic_cast<Slots*>(T(side).GetSkillSlots());
        ASSERT_NE(real, nullptr) << side;
        EXPECT_EQ(&real->GetTeam(), &T(side));
    }
    // The factory is static, so leaving it set would carry over into the teams of later tests.
    zz::game::TeamSkillSlots::factory = nullptr;
    // The team may now hold other slots than those made in SetUp, so the fixture's pointer is
    // dropped.
    slots = nullptr;
}

TEST_F(TeamSkillSlotsTest, TheSkillButtonHookNamesTheSlotsPerformerAndAction)
{
    AbilityWorld::Reset();
    Unit* unit = nullptr;
    Text action;
    // Nothing is installed after the reset, so the hook has to be in place by default. Slot 1
    // names skill 4 of its unit, and the fifth entry in that list is Ultimate.
    ASSERT_TRUE(AbilityWorld::Get().skillSlot(T(0), 1, unit, action));
    EXPECT_EQ(unit, U(0, 1));
    EXPECT_EQ(action, FromUtf8("Ultimate"));
    EXPECT_FALSE(AbilityWorld::Get().skillSlot(T(0), 2, unit, action)) << "an empty slot";
    // A button past the last slot is answered with false, not with a fault.
    EXPECT_FALSE(AbilityWorld::Get().skillSlot(T(0), 3, unit, action));
    EXPECT_FALSE(AbilityWorld::Get().skillSlot(T(1), 0, unit, action)) << "a team without real slots";
}

} // namespace

namespace
{
// The slots following real action-state actors through their callbacks.
class SkillSlotCallbacksTest : public TeamSkillSlotsTest
{
protected:
    void SetUp() override
    {
        TeamSkillSlotsTest::SetUp();
        ActionSetCache::Instance().Clear();
        ActionNumbering::Reset();
        // The action names matter: Slash and Kick match skills in the slots, while Idle and TagOut
        // belong to no button.
        reference.source = actor_test::SetScript{"Base", {"Idle", "Slash", "Kick", "TagOut"}, {}, {}}.Source();
        reference.clips = {Text(u"idle")};
        for (int32_t i = 0; i < 2; ++i)
        {
            Unit* u = U(0, i);
            auto* player = game_test::FakeUnitScene::Add<actor_test::FakeActorPlayer>(u->get_gameObject());
            actors[i] = game_test::FakeUnitScene::Add<ActionStateActor>(u->get_gameObject());
            actors[i]->Bind(u, player);
            // The first two units now use real actors in place of the scripted ones, so the canned
            // button answers no longer apply to them.
            u->actor = actors[i];
            ASSERT_TRUE(actors[i]->SetStateSets(&reference, nullptr));
        }
        Skills()[U(0, 0)][0] = Skill("Slash");
        Skills()[U(0, 1)][0] = Skill("Kick");
        // The slots hook the actors' callbacks here, so the actors must already be attached to
        // their units.
        slots->BeginInput();
        Fill(0, U(0, 0), 0);
        // Slot 1 now holds Kick, which is in the action set, instead of the character skill.
        Fill(1, U(0, 1), 0);
        events.events.clear();
    }
    void TearDown() override
    {
        // The callbacks are released while the actors and the slots still exist. One test has
        // already ended the input itself, so for it this is a second call.
        slots->EndInput();
        ActionSetCache::Instance().Clear();
        TeamSkillSlotsTest::TearDown();
    }
    ActionDef* State(int32_t i, const char16_t* name) { return actors[i]->GetDefaultSet()->FindAction(name); }

    ActionStateSetReference reference;
    ActionStateActor* actors[2] = {};
};

TEST_F(SkillSlotCallbacksTest, AScheduledSkillBecomesCurrentAndItsStateMovesItInProgress)
{
    // The slot is found by the unit and the name of the scheduled action: Slash is in slot 0,
    // while Other is in none and resets the current slot to -1.
    actors[0]->SetPending(U(0, 0), 5, u"Slash", true);
    EXPECT_EQ(slots->GetCurrentSlot(), 0);
    actors[0]->SetPending(U(0, 0), 5, u"Other", true);
    EXPECT_EQ(slots->GetCurrentSlot(), -1) << "an action no button stands for";

    const int32_t skillsBefore = T(0).GetFrameState().stats.counters.singles[TeamCounters::Skills];
    // The last scheduled action matched no slot, so the skill is recognised from the entered state
    // itself. Its slot empties, the skill moves to the in-progress record, the team's skill count
    // rises by one and event 3200 names slot 0.
    ASSERT_TRUE(actors[0]->EnterState(State(0, u"Slash"), 0));
    EXPECT_TRUE(slots->GetSlots()[0].IsEmpty());
    const SkillSlot current = slots->GetCurrent();
    EXPECT_FALSE(current.IsEmpty());
    EXPECT_EQ(current.GetUnit(), U(0, 0));
    EXPECT_EQ(T(0).GetFrameState().stats.counters.singles[TeamCounters::Skills], skillsBefore + 1);
    EXPECT_EQ(events.events, (std::vector<std::vector<int32_t>>{{3200, 0, 0}}));

    // A state the in-progress skill runs through keeps it; any other
    // state of no button drops it.
    Skills()[U(0, 0)][0].stateHashes = {StableHash(TextView(u"Idle"))};
    ASSERT_TRUE(actors[0]->EnterState(State(0, u"Idle"), 0));
    EXPECT_FALSE(slots->GetCurrent().IsEmpty());
    ASSERT_TRUE(actors[0]->EnterState(State(0, u"TagOut"), 0));
    EXPECT_TRUE(slots->GetCurrent().IsEmpty());
    EXPECT_EQ(events.events.back(), (std::vector<int32_t>{3203, 0}));

    // A benched unit's states are not followed.
    events.events.clear();
    // Kick is in slot 1, but its unit is not the active one, so the slot stays filled and nothing
    // is posted.
    ASSERT_TRUE(actors[1]->EnterState(State(1, u"Kick"), 0));
    EXPECT_FALSE(slots->GetSlots()[1].IsEmpty());
    EXPECT_TRUE(events.events.empty());
}

TEST_F(SkillSlotCallbacksTest, APartnerLeavingItsSkillHandsTheStageBack)
{
    T(0).SwitchActiveUnit(U(0, 1));
    ASSERT_EQ(T(0).GetActiveUnit(), U(0, 1));
    // Idle belongs to no skill of the partner, so entering it makes the first unit active again
    // without an explicit switch.
    ASSERT_TRUE(actors[1]->EnterState(State(1, u"Idle"), 0));
    EXPECT_EQ(T(0).GetActiveUnit(), U(0, 0));

    // Ending the input has to unhook both actors, the benched one included, or their callbacks
    // would still reach the slots.
    slots->EndInput();
    EXPECT_FALSE(actors[0]->pendingCallback);
    EXPECT_FALSE(actors[1]->stateEnteredCallback);
}

} // namespace
