// Button trackers over the simulation tick and the automatic input state on
// the real event bus, with fake teams, units and battle services.
#include <cstring>

#include "engine-api/Component.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/ButtonTracker.h"
#include "game/scene/Gauge.h"
#include "game/scene/InputState.h"
#include "game/simulation/SimObjectTable.h"
#include "game/tools/PlayerInput.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/BattleFakes.h"

namespace
{
using namespace zz::game;

// The tracker registry is static, so it is emptied on both sides of a test; otherwise trackers of
// one test would be ticked and written in the next.
class TrackerTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        ButtonTracker::ClearAll();
    }
    void TearDown() override
    {
        ButtonTracker::ClearAll();
        GameTestWorld::TearDown();
    }
    void TickAt(int32_t tick)
    {
        // The simulation tick is set before the trackers run, since a press records it as its
        // pressTick.
        GameTime::GetSimTime().tick = tick;
        ButtonTracker::TickAll();
    }
};

// Writes its letter to a shared log, small for a teardown and capital for the A broadcast ('a' is
// 97, less 32 gives 'A'). One string then shows both which calls came and in which order. The log
// must outlive the tracker, which holds only a reference.
class TeardownRecorder : public ButtonTracker
{
public:
    // These trackers are made with make_shared and not through Create, so the constructor calls
    // Init itself.
    explicit TeardownRecorder(std::string& log, char name) : log_(log), name_(name) { Init(); }
    void OnTeardown() override { log_ += name_; }
    void OnBroadcastA() override { log_ += static_cast<char>(name_ - 32); }

private:
    std::string& log_;
    char name_;
};

TEST_F(TrackerTest, AFreshTrackerHasTwentyThreeButtonsUp)
{
    auto t = ButtonTracker::Create();
    ASSERT_EQ(t->GetEntries().size(), 23u);
    for (int32_t i = 0; i < 23; ++i)
    {
        const ButtonEntry& e = t->GetEntries()[static_cast<size_t>(i)];
        EXPECT_EQ(e.index, i);
        EXPECT_EQ(e.mask, 1 << i);
        EXPECT_EQ(e.state.phase, ButtonPhase::Up);
        EXPECT_EQ(e.state.heldTicks, 0);
    }
    EXPECT_FALSE(t->AnyPressed());
    // The index is checked at both ends: 22 is the last button, so 23 and -1 both throw.
    EXPECT_THROW(t->IsPressed(23), IndexOutOfRangeError);
    EXPECT_THROW(t->IsPressed(-1), IndexOutOfRangeError);
}

TEST_F(TrackerTest, AButtonGoesPressedHeldReleasedUpOnTheTicks)
{
    auto t = ButtonTracker::Create();
    ButtonTracker::Register(t);
    struct Step
    {
        int32_t tick, word;
        ButtonPhase phase;
        int32_t heldTicks, pressTick;
    };
    // Each row is one tick with the word sent and the state expected after it. A press starts with
    // heldTicks 0 and counts from the next tick, a release sets it back to 0, and pressTick keeps
    // the tick of the last press even when the button is up again. The last two rows show a press
    // of a single tick going straight to Released, without Held.
    const Step steps[] = {
        {10, 0x1, ButtonPhase::Pressed, 0, 10},  {11, 0x1, ButtonPhase::Held, 1, 10},
        {12, 0x0, ButtonPhase::Released, 0, 10}, {13, 0x0, ButtonPhase::Up, 0, 10},
        {20, 0x1, ButtonPhase::Pressed, 0, 20},  {21, 0x0, ButtonPhase::Released, 0, 20}, // one tick only
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.tick);
        // The word must be in place before the tick, because the phases come from comparing it
        // with the word of the tick before.
        t->SetWord(s.word);
        TickAt(s.tick);
        const ButtonState& b = t->GetEntries()[0].state;
        EXPECT_EQ(b.phase, s.phase);
        EXPECT_EQ(b.heldTicks, s.heldTicks);
        EXPECT_EQ(b.pressTick, s.pressTick);
        EXPECT_EQ(t->IsPressed(0), s.phase == ButtonPhase::Pressed);
        // After a tick the previous word is the word just handled, which is what the next tick
        // compares against.
        EXPECT_EQ(t->GetPreviousWord(), s.word);
        EXPECT_EQ(t->GetEntries()[1].state.phase, ButtonPhase::Up);
    }
}

TEST_F(TrackerTest, BitsAboveTwentyTwoNeverReachAPhase)
{
    auto t = ButtonTracker::Create();
    // This word has only bits 23 to 31 set, none of which belongs to a button.
    t->SetWord(static_cast<int32_t>(0xFF800000u));
    t->Update(5);
    EXPECT_FALSE(t->AnyPressed());
    // 0x400000 is bit 22, the highest button, and 0x2000 is bit 13.
    t->SetWord(0x400000 | 0x2000);
    t->Update(6);
    EXPECT_TRUE(t->IsPressed(22));
    EXPECT_TRUE(t->IsPressed(13));
    // The low word keeps bits 0 to 16 (0x1FFFF), while GetWord returns all 32 bits, here -1.
    t->SetWord(-1);
    EXPECT_EQ(t->GetLowWord(), 0x1FFFF);
    EXPECT_EQ(t->GetWord(), -1);
    // The index wraps at 32, so 33 gives the mask of 1, which is 2. Index 31 is still in range and
    // gives the sign bit.
    EXPECT_EQ(ButtonTracker::MaskOf(33), 2);
    EXPECT_EQ(ButtonTracker::MaskOf(31), static_cast<int32_t>(0x80000000u));
    EXPECT_FALSE(ButtonTracker::IsDirectional(0x10));
    EXPECT_TRUE(ButtonTracker::IsDirectional(0x8));
    t->Init(); // the word goes, the previous word stays
    EXPECT_EQ(t->GetWord(), 0);
    // 0x402000 is the word of the last Update, on tick 6. The -1 set afterwards never went through
    // an update, so it left no trace here.
    EXPECT_EQ(t->GetPreviousWord(), 0x402000);
}

TEST_F(TrackerTest, TheRegistryWritesEachPreviousWordAndBroadcastsInOrder)
{
    std::string log;
    auto a = std::make_shared<TeardownRecorder>(log, 'a');
    auto b = std::make_shared<TeardownRecorder>(log, 'b');
    ButtonTracker::Register(a);
    ButtonTracker::Register(b);
    a->SetWord(5);
    b->SetWord(0x7000);
    // WriteAll writes previous words, not current ones, so a tick must first carry 5 and 0x7000
    // over.
    TickAt(1);
    MemoryStream stream(8);
    GameBinaryWriter writer(stream);
    ButtonTracker::WriteAll(writer);
    int32_t words[2];
    // Each tracker takes four bytes in the order of registration, so two of them fill the stream
    // of eight.
    std::memcpy(words, stream.GetBuffer(), 8);
    EXPECT_EQ(words[0], 5);
    EXPECT_EQ(words[1], 0x7000);

    // Both words are cleared so that the values checked below can only come from the stream.
    a->previousWord = 0;
    b->previousWord = 0;
    // Writing left the position at the end, so the stream is rewound before it is read.
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    ButtonTracker::ReadAll(reader);
    EXPECT_EQ(a->GetPreviousWord(), 5);
    EXPECT_EQ(b->GetPreviousWord(), 0x7000);

    ButtonTracker::BroadcastTeardown();
    ButtonTracker::BroadcastA();
    // Each broadcast goes through the whole registry in the order of registration before the next
    // one starts: a, b, then A, B.
    EXPECT_EQ(log, "abAB");
    std::string text;
    a->Describe(text, 1);
    EXPECT_NE(text.find("directional: True"), std::string::npos);
    // The level of 1 shows as an indent of four spaces. The button is still Pressed because only
    // one tick has run since its bit was set.
    EXPECT_NE(text.find("    button: Up phase: Pressed"), std::string::npos);
    ButtonTracker::DescribeAll(text);
    EXPECT_NE(text.find('2'), std::string::npos);
    ButtonTracker::ClearAll();
    EXPECT_TRUE(ButtonTracker::GetRegistry().empty());
}

TEST_F(TrackerTest, SetUpGivesEachTeamItsRegisteredTracker)
{
    ButtonTracker::Register(ButtonTracker::Create()); // a leftover of an earlier battle
    game_test::FakeTeam first, second;
    ITeam* teams[] = {&first, &second};
    ButtonTracker::SetUpTeams(teams);
    // The leftover must be gone: two teams give two trackers, registered in the order of the
    // teams, and each team holds the same tracker as the registry.
    ASSERT_EQ(ButtonTracker::GetRegistry().size(), 2u);
    EXPECT_EQ(ButtonTracker::GetRegistry()[0], first.tracker);
    EXPECT_EQ(ButtonTracker::GetRegistry()[1], second.tracker);
}

TEST_F(TrackerTest, ABattleWorldResetsGaugeHandlesAndTearsTrackersDown)
{
    std::string log;
    Gauge leftover;
    // Taking a handle moves the counter off 0, so the check after Init shows a real reset.
    leftover.Allocate();
    SimObjectTable::Init();
    EXPECT_EQ(Gauge::GetNextHandle(), 0);
    ButtonTracker::Register(std::make_shared<TeardownRecorder>(log, 'x'));
    SimObjectTable::Teardown();
    // Teardown must call the trackers before it empties the registry, or the log would stay empty.
    EXPECT_EQ(log, "x");
    EXPECT_TRUE(ButtonTracker::GetRegistry().empty());
}

// ---- InputState ----

class RecordingInput : public InputState
{
public:
    // With the default of -1 the state is not busy; a test sets an index such as 2 to make it so.
    int32_t GetBusyIndex() override { return busy; }
    // Each hook adds a word and a space, so one string comparison checks the number of calls and
    // their order.
    void OnStartHook() override { log += "start "; }
    void OnStopHook() override { log += "stop "; }
    void OnTargetChanged(bool present) override { log += present ? "bound " : "unbound "; }
    void OnResetHook() override { log += "reset "; }

    int32_t busy = -1;
    std::string log;
};

class InputStateTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        // The bus is shared by all tests, so it is reset before and after each one to drop
        // listeners left on it.
        EventBus::Reset();
        // The unit and its team point at each other, since binding a state to the unit also
        // registers it with the unit's team.
        unit.team = &team;
        team.units = {&unit};
    }
    void TearDown() override
    {
        EventBus::Reset();
        GameTestWorld::TearDown();
    }
    void Post(int32_t id) { EventBus::get_Instance()->Post(id, EventBus::EmptyArgs()); }

    game_test::FakeBattleServices services;
    game_test::FakeUnit unit;
    game_test::FakeTeam team;
};

TEST_F(InputStateTest, ButtonsSetAndClearBitsAndTheWordNeedsALiveTarget)
{
    RecordingInput input;
    input.SetButton(0x4, true);
    // Pressing the same button twice leaves its bit set: the bit is set, not toggled.
    input.SetButton(0x4, true);
    EXPECT_EQ(input.word, 0x4);
    input.SetButton(0x8, true);
    input.SetButton(0x4, false);
    EXPECT_EQ(input.word, 0x8);
    EXPECT_EQ(input.GetWord(), 0); // no target
    input.SetTarget(&unit);
    EXPECT_EQ(team.autoInput, &input);
    EXPECT_TRUE(input.IsActive());
    EXPECT_EQ(input.GetWord(), 0x8);
    // Neither a missing target nor a cleared flag wipes the stored word. GetWord only answers 0
    // meanwhile, and 0x8 is back once the state is enabled.
    input.enabled = false;
    EXPECT_EQ(input.GetWord(), 0);
    input.enabled = true;
    unit.live = false; // destroyed
    EXPECT_FALSE(input.IsActive());
    // Binding to a unit that is no longer live works as an unbinding: the target ends up null, the
    // word is cleared, and the log gains stop, reset and unbound.
    input.SetTarget(&unit);
    EXPECT_EQ(input.target, nullptr);
    EXPECT_EQ(input.word, 0);
    EXPECT_EQ(input.log, "bound stop reset unbound ");
    input.busy = 2;
    EXPECT_TRUE(input.IsBusy());
    EXPECT_FALSE(input.IsSuppressed());
}

TEST_F(InputStateTest, ABoundComponentOutlivesACollection)
{
    RecordingInput input;
    unit.component = script::New<ZazavEngine::Component>();
    // A weak handle follows the component without keeping it alive, so whether it survives depends
    // on the binding alone.
    script::GCHandle watch = script::GCHandleNewWeak(unit.component);
    input.SetTarget(&unit);
    EXPECT_EQ(input.targetComponent, unit.component);
    script::Collect();
    EXPECT_NE(script::GCHandleGetTarget(watch), nullptr); // held while bound
    input.SetTarget(nullptr);
    // The fake unit drops its pointer too, since the object it names is to be gone after the
    // collection.
    unit.component = nullptr;
    script::Collect();
    EXPECT_EQ(script::GCHandleGetTarget(watch), nullptr); // released on unbinding
    script::GCHandleFree(watch);
}

TEST_F(InputStateTest, TheLockRemembersAndRestoresTheEnabledValue)
{
    PlayerInputList::Init();
    PlayerInputList::Get(0).AddInput(0x3);
    PlayerInputList::Get(1).AddInput(0x10);

    RecordingInput input;
    // While locked with a resume value marked, SetEnabled changes nothing and calls no hook, hence
    // the empty log.
    input.SetLocked(true);
    input.MarkResumeOn();
    input.SetEnabled(false); // ignored while locked with a resume value
    EXPECT_TRUE(input.enabled);
    EXPECT_EQ(input.log, "");

    input.SetLocked(false); // remembers enabled
    // This time the change goes through, so enabled is really false when ReleaseLock has to
    // restore the remembered true.
    input.SetEnabled(false);
    EXPECT_FALSE(input.enabled);
    EXPECT_TRUE(input.changed);
    input.ReleaseLock();
    EXPECT_TRUE(input.enabled);
    EXPECT_TRUE(input.started);
    // Releasing clears all three lock fields, so a later lock starts without an old resume value.
    EXPECT_FALSE(input.locked || input.resumePending || input.resumeValue);
    // The bits 0x3 and 0x10 added at the top are gone for both players, so no input from before
    // the release carries over.
    EXPECT_EQ(PlayerInputList::Get(0).Bits(), 0u);
    EXPECT_EQ(PlayerInputList::Get(1).Bits(), 0u);
    EXPECT_EQ(input.log, "reset reset start ");
    PlayerInputList::Reset();
}

TEST_F(InputStateTest, TheLevelAppliesOnlyInBattlesOfKindZeroAndWhenItChanges)
{
    // The first three numbers are hundredths: 150, 25 and 5 become 1.5, 0.25 and 0.05. The fourth
    // is taken as it is, 30 ticks.
    services.tunings[2] = {150, 25, 5, 30};
    RecordingInput input;
    // The action index serves as the marker: it stays 4 when a call does nothing and turns to -1
    // when a level is applied.
    input.actionIndex = 4;
    services.level = 2;
    input.ApplyLevel(); // kind 99: no battle
    EXPECT_EQ(input.level, 0);
    EXPECT_EQ(input.actionIndex, 4);

    services.battleKind = 0;
    services.level = 0;
    input.ApplyLevel(); // unchanged level
    EXPECT_EQ(input.actionIndex, 4);

    services.level = 2;
    input.ApplyLevel();
    EXPECT_EQ(input.level, 2);
    EXPECT_FLOAT_EQ(input.tuningA, 1.5f);
    EXPECT_FLOAT_EQ(input.tuningB, 0.25f);
    EXPECT_FLOAT_EQ(input.tuningC, 0.05f);
    EXPECT_EQ(input.tuningTicks, 30);
    EXPECT_EQ(input.actionIndex, -1);

    input.actionIndex = 4;
    // Level 5 has no tuning entry. The level and the action index still change, but the values of
    // level 2 remain.
    services.level = 5;
    input.ApplyLevel();
    EXPECT_EQ(input.level, 5);
    EXPECT_EQ(input.actionIndex, -1);
    EXPECT_FLOAT_EQ(input.tuningA, 1.5f); // untouched by an unknown level

    // Going back to level 0 clears the tuning values, unlike an unknown level.
    services.level = 0;
    input.ApplyLevel();
    EXPECT_EQ(input.tuningA, 0.0f);
    EXPECT_EQ(input.tuningTicks, 0);
}

TEST_F(InputStateTest, RoundEventsStartAndStopIt)
{
    RecordingInput input;
    input.SetTarget(&unit);
    // Drops the "bound " of SetTarget, so the final log holds only what the events caused.
    input.log.clear();
    // A disabled state ignores the start event 304; the same event starts it once the flag is
    // back.
    input.enabled = false;
    Post(304);
    EXPECT_FALSE(input.started);
    input.enabled = true;
    Post(304);
    EXPECT_TRUE(input.started);
    for (int32_t id : {301, 306})
    {
        // The word and the started flag are set anew for each id, so 301 and 306 must each clear
        // them on their own.
        input.word = 0x11;
        input.started = true;
        Post(id);
        EXPECT_EQ(input.word, 0);
        EXPECT_FALSE(input.started);
    }
    input.word = 0x11;
    // Event 305 leaves the word alone and adds no stop to the log.
    Post(305);
    EXPECT_EQ(input.word, 0x11);
    EXPECT_EQ(input.log, "start stop stop ");
}

TEST_F(InputStateTest, AGoneStateHearsNoEvent)
{
    auto input = std::make_unique<RecordingInput>();
    // A state joins the bus when it is built and leaves it when destroyed. The raw pointer is kept
    // only to ask the bus about that address afterwards.
    InputState* raw = input.get();
    EXPECT_TRUE(EventBus::get_Instance()->HasListener(raw));
    input.reset();
    EXPECT_FALSE(EventBus::get_Instance()->HasListener(raw));
    Post(304); // would reach freed memory if it were still listed

    // Destroyed by an earlier listener of the same post: not called in it.
    struct Destroyer : IEventListener
    {
        std::unique_ptr<RecordingInput> victim;
        void OnEvent(int32_t, script::ArrayOf<script::Object*>) override { victim.reset(); }
    } destroyer;
    // The destroyer must join before its victim is built, so that it is called first and the
    // victim is still waiting its turn in the same post.
    EventBus::get_Instance()->AddListener(&destroyer);
    destroyer.victim = std::make_unique<RecordingInput>();
    Post(304);
    EXPECT_EQ(destroyer.victim, nullptr);
    EXPECT_EQ(game_test::CountLog(4), 0); // nothing raised in the pass
    // The bus holds a plain pointer to this local, so it has to be taken off before the test
    // returns.
    EventBus::get_Instance()->RemoveListener(&destroyer);

    RecordingInput disposed;
    // Disposing takes the state off the bus while the object is still alive, and a second call
    // does no harm.
    disposed.Dispose();
    disposed.Dispose();
    Post(304);
    EXPECT_FALSE(disposed.started);
    EXPECT_FALSE(EventBus::get_Instance()->HasListener(&disposed));
}

} // namespace

namespace
{
// Unbinding, rebinding elsewhere and destruction leave no team pointing at
// a state that no longer drives it; a state that lost its team to another
// leaves that one alone.
TEST_F(InputStateTest, TheTeamsAutoInputNeverOutlivesTheBinding)
{
    game_test::FakeTeam other;
    game_test::FakeUnit otherUnit;
    otherUnit.team = &other;
    {
        RecordingInput input;
        input.SetTarget(&unit);
        ASSERT_EQ(team.autoInput, &input);
        input.SetTarget(nullptr);
        EXPECT_EQ(team.autoInput, nullptr);
        EXPECT_EQ(input.GetBoundTeam(), nullptr);

        input.SetTarget(&unit);
        // Rebinding without unbinding first must clear the old team's pointer as well as set the
        // new one.
        input.SetTarget(&otherUnit); // moves to the other team
        EXPECT_EQ(team.autoInput, nullptr);
        EXPECT_EQ(other.autoInput, &input);
    }
    EXPECT_EQ(other.autoInput, nullptr); // destructor

    RecordingInput first;
    first.SetTarget(&unit);
    {
        RecordingInput second;
        second.SetTarget(&unit); // takes the team over
        // The bound team is the one whose autoInput is this state. Once `second` has taken that
        // place, `first` has none, even though it was never unbound.
        EXPECT_EQ(first.GetBoundTeam(), nullptr);
        first.SetTarget(nullptr);
        // Unbinding `first` clears the team's pointer only if it still names `first`, so `second`
        // keeps driving the team.
        EXPECT_EQ(team.autoInput, &second);
    }
    EXPECT_EQ(team.autoInput, nullptr);
}
} // namespace
