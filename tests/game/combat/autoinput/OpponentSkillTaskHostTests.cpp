// The opponent skill tasks on two real teams with scripted skill slots:
// the delay table and its countdown, the percentage step roll, the picks,
// the skill-phase wait, the opponent's skill event and the trigger watch,
// and the timing record's loading.
#include "tests/game/combat/autoinput/AutoInputTestWorld.h"

#include "game/combat/autoinput/OpponentSkillTaskHost.h"
#include "game/flow/EventBus.h"

namespace
{
using namespace autoinput_test;

class ScriptedSlots : public TeamAbilitySlots
{
public:
    AbilityValue GetValue(int32_t i) const override { return values[i]; }
    int32_t GetQueuedSlot() const override { return queued; }
    int32_t GetActiveSlot() const override { return active; }
    bool CheckSlot(int32_t slot) const override { return allowed[slot]; }
    // Leaves the decision to the inherited CanQueue, so that rule runs against the scripted
    // fields; success only records the slot.
    bool QueueSlot(int32_t slot) override
    {
        if (!CanQueue(slot))
            return false;
        queued = slot;
        return true;
    }
    AbilityValue values[4];
    bool allowed[3] = {true, true, true};
    // -1 means that no slot is queued or, below, active.
    int32_t queued = -1;
    int32_t active = -1;
};

AbilityValue Ability(int32_t kind)
{
    AbilityValue v;
    v.unitId = 0;
    v.kind = kind;
    return v;
}

// The event's arguments travel as script objects, so plain integers have to be boxed first.
script::Object* BoxInt(int32_t n)
{
    return script::Box(script::ClassOf<int32_t>(), &n);
}

class OpponentTasksTest : public AutoInputWorld
{
protected:
    void SetUp() override
    {
        AutoInputWorld::SetUp();
        for (int32_t side = 0; side < 2; ++side)
        {
            auto s = std::make_unique<ScriptedSlots>();
            // The raw pointer is kept before ownership moves to the team, so a test can still
            // change the slots; it is valid only while the team holds them.
            slots[side] = s.get();
            T(side).skillSlots = std::move(s);
        }
        host = game_test::FakeUnitScene::Add<OpponentSkillTaskHost>(game_test::FakeUnitScene::NewObject("Cpu"));
        host->SetFinish([this](bool ok) { finished.push_back(ok); });
        host->Initialise();
        host->OnEnable();
        host->SetTeams(T(1), T(0)); // side 1 is the computer team
    }
    void TearDown() override
    {
        host->OnDisable();
        AutoInputButtons::Install(nullptr);
        // The record table is shared between tests, so a "cpu" record left in it would reach the
        // next one.
        TimingRecordTable::Clear();
        AutoInputWorld::TearDown();
    }
    // Starts a task and runs frames until it finished or n frames passed.
    void Run(script::Object* (OpponentSkillTaskHost::*task)(), int32_t frames = 1)
    {
        // Old answers would end the loop at once. A task that answers in its entry call gets no
        // frame at all, and the frames last zero seconds, so the delay cells do not move
        // meanwhile.
        finished.clear();
        (host->*task)();
        for (int32_t i = 0; i < frames && finished.empty(); ++i)
            host->Tick(0.0f);
    }
    float Cell(int32_t r, int32_t c) const { return host->cooldowns[r][c]; }

    ScriptedSlots* slots[2] = {};
    OpponentSkillTaskHost* host = nullptr;
    std::vector<bool> finished;
};

TEST_F(OpponentTasksTest, DelayRowsRaiseTheirCellsAndCountDownInRealTime)
{
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_TRUE(host->IsReady(c)) << c;
    host->UseDefaultTiming();
    // Draws are hundredths of a second: 799 becomes 7.99 in cell (1, 1). 799 is also the largest
    // draw for 500 to 800, as the upper bound is exclusive.
    Draws::ints = {250, 799, 100};
    Run(&OpponentSkillTaskHost::StartDelays1);
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(Draws::intRanges, (std::vector<std::pair<int32_t, int32_t>>{{200, 300}, {500, 800}, {100, 100}}));
    EXPECT_FLOAT_EQ(Cell(1, 1), 7.99f);
    EXPECT_FLOAT_EQ(Cell(1, 2), 1.0f);
    EXPECT_FALSE(host->IsReady(2));

    // Row 0 twice: only longer draws raise a cell.
    Draws::ints = {500, 250, 250, 300, 299, 200};
    host->StartDelays(0);
    host->StartDelays(0);
    // The first call gives 5.0, 2.5 and 2.5, the second 3.0, 2.99 and 2.0. Each cell keeps the
    // larger value, so only the middle one changes.
    EXPECT_FLOAT_EQ(Cell(0, 0), 5.0f);
    EXPECT_FLOAT_EQ(Cell(0, 1), 2.99f);
    EXPECT_FLOAT_EQ(Cell(0, 2), 2.5f);

    // The countdown runs every frame by the frame time; finished cells stay put.
    host->Tick(1.5f);
    // 1.0 - 1.5 is stored as -0.5, not clamped to zero. The next frame skips the cell because it
    // has already run out.
    EXPECT_FLOAT_EQ(Cell(1, 2), -0.5f);
    host->Tick(1.0f);
    EXPECT_FLOAT_EQ(Cell(1, 2), -0.5f);
    EXPECT_FLOAT_EQ(Cell(1, 1), 5.49f);
    // Both started rows still hold column 1: 2.99 - 2.5 leaves 0.49 in row 0, and row 1 has 5.49.
    EXPECT_FALSE(host->IsReady(1));
    EXPECT_TRUE(host->IsReady(2)); // (0, 2): 2.5 - 1.5 - 1.0 reaches 0
}

TEST_F(OpponentTasksTest, PercentStepRollDrawsOnlyForAListedStep)
{
    TimingRecord record;
    record.percentSteps = {50};
    TimingRecordTable::Set("cpu", record);
    host->SetTimingKey("cpu");
    struct Case
    {
        int32_t step;
        std::vector<int32_t> draws;
        bool success;
        int32_t drawn;
    };
    // The record lists one step, so step 0 succeeds and step 2 fails, both without a draw. Step 1
    // rolls against 50, and the limit itself counts as success: 50 passes, 51 does not.
    const Case cases[] = {{0, {}, true, 0}, {2, {}, false, 0}, {1, {50}, true, 1}, {1, {51}, false, 1}};
    for (const Case& c : cases)
    {
        host->percentStep = c.step;
        Draws::ints.assign(c.draws.begin(), c.draws.end());
        // The counter adds up over all draws, so it is zeroed to count this case alone.
        Draws::intCalls = 0;
        Run(&OpponentSkillTaskHost::RollStep);
        EXPECT_EQ(finished, std::vector<bool>{c.success}) << c.step;
        EXPECT_EQ(Draws::intCalls, c.drawn) << c.step;
    }
    // The last case left the step at 1, so one advance gives 2.
    Run(&OpponentSkillTaskHost::NextStep);
    EXPECT_EQ(host->percentStep, 2);
    Run(&OpponentSkillTaskHost::ResetSteps);
    EXPECT_EQ(host->percentStep, 0);
}

TEST_F(OpponentTasksTest, PicksAndRequests)
{
    Run(&OpponentSkillTaskHost::PickKind5);
    EXPECT_EQ(finished, std::vector<bool>{false});
    // Slot 2 is now the only one with kind 5, so the pick has to return that index. It only fills
    // in the request, whose state stays 0 until SendRequest queues the slot.
    slots[1]->values[2] = Ability(5);
    Run(&OpponentSkillTaskHost::PickKind5);
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(host->request.kind, 5);
    EXPECT_EQ(host->request.slot, 2);
    EXPECT_EQ(host->request.state, 0);

    Run(&OpponentSkillTaskHost::WaitCanRequest);
    EXPECT_EQ(finished, std::vector<bool>{true});
    Run(&OpponentSkillTaskHost::SendRequest);
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(slots[1]->queued, 2);
    EXPECT_EQ(host->request.state, 1);
    Run(&OpponentSkillTaskHost::SendRequest); // a second request is refused
    EXPECT_EQ(finished, std::vector<bool>{false});
    Run(&OpponentSkillTaskHost::WaitCanRequest); // not in phase 0
    EXPECT_EQ(finished, std::vector<bool>{false});
}

TEST_F(OpponentTasksTest, SkillPhaseWait)
{
    // Phase 1 whose request was dropped and never became current: failure.
    host->request.SetQueued(3, 1);
    Run(&OpponentSkillTaskHost::WaitSkill);
    EXPECT_EQ(finished, std::vector<bool>{false});

    // Requested, then current, then the skill of its kind runs, then ends.
    slots[1]->values[1] = Ability(3);
    // Slot 0 gets the same kind as slot 1, so that the running skill can later change slot without
    // changing kind.
    slots[1]->values[0] = Ability(3);
    slots[1]->queued = 1;
    host->request.SetQueued(3, 1);
    finished.clear();
    // Started directly and not through Run, because the slots have to change between frames while
    // the task is still waiting.
    host->WaitSkill();
    // Applies a slot change and then runs one frame, so the task sees the new state as a whole.
    auto frame = [&](auto change) {
        change();
        host->Tick(0.0f);
    };
    frame([] {});
    EXPECT_TRUE(finished.empty());
    frame([&] { slots[1]->queued = -1, slots[1]->active = 1; });
    EXPECT_EQ(host->request.state, 2);
    // Phase 3 is reached although the active slot is now 0 and the request named 1: the running
    // skill is matched by its kind, not by its slot.
    frame([&] { slots[1]->active = 0; }); // the slot hands over to a skill of the same kind
    EXPECT_EQ(host->request.state, 3);
    EXPECT_TRUE(finished.empty());
    frame([&] { slots[1]->active = -1; });
    EXPECT_EQ(finished, std::vector<bool>{true});

    host->request = AiIntent{}; // phase 0: nothing to wait for
    Run(&OpponentSkillTaskHost::WaitSkill);
    EXPECT_EQ(finished, std::vector<bool>{true});
}

TEST_F(OpponentTasksTest, OpponentSkillEventArmsTheTriggerWatch)
{
    TimingRecord record;
    record.gaugeThreshold = 0;
    record.triggerPercent = 40;
    TimingRecordTable::Set("cpu", record);
    host->SetTimingKey("cpu");
    auto post = [](std::vector<script::Object*> values) {
        auto args = script::ArrayOf<script::Object*>::New(static_cast<int32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            args[static_cast<int32_t>(i)] = values[i];
        EventBus::get_Instance()->Post(OpponentSkillTaskHost::kRequestedEvent, args);
    };
    const int32_t opponent = T(0).GetPlayerIndex();
    post({BoxInt(T(1).GetPlayerIndex()), BoxInt(0)}); // its own team's request
    post({BoxInt(opponent)});                         // not two arguments
    // The handler looks at the opponent's pending skill when the event arrives, so the slot has to
    // be filled before the post.
    slots[0]->values[0] = Ability(2);
    slots[0]->queued = 0;
    EXPECT_FALSE(host->opponentSkillSeen);
    post({BoxInt(opponent), BoxInt(0)});
    EXPECT_TRUE(host->opponentSkillSeen);

    // The watch waits for column 1, then rolls once.
    host->cooldowns[0][1] = 0.5f;
    // A draw equal to triggerPercent still triggers, so 40 is the highest successful roll. It
    // stays queued while column 1 is not ready.
    Draws::ints = {40};
    host->Tick(0.0f);
    EXPECT_TRUE(host->opponentSkillSeen);
    // 0.5 - 1.0 makes the cell ready, but the watch has already looked at it in this frame, so the
    // flag is still up afterwards.
    host->Tick(1.0f); // the countdown makes column 1 ready; the watch runs next frame
    host->Tick(0.0f);
    // The roll lowers the seen flag and raises the trigger, which ClearTrigger then lowers.
    EXPECT_FALSE(host->opponentSkillSeen);
    EXPECT_TRUE(host->GetTriggered());
    Run(&OpponentSkillTaskHost::ClearTrigger);
    EXPECT_FALSE(host->GetTriggered());

    // A pending skill of kind 4, 5 or 6 does not count.
    slots[0]->values[0] = Ability(5);
    post({BoxInt(opponent), BoxInt(0)});
    EXPECT_FALSE(host->opponentSkillSeen);
}

TEST_F(OpponentTasksTest, TimingRecordsAndSetUp)
{
    size_t warnings = game_test::Log().size();
    host->Initialise(); // twice: only a warning
    EXPECT_EQ(game_test::Log().size(), warnings + 1);

    host->SetTimingKey("absent");
    // An unknown key leaves the host with a timing that has no delay table, so starting a row must
    // neither draw nor fail.
    EXPECT_FALSE(host->timing.HasDelayTable());
    host->StartDelays(0); // nothing to draw from: nothing changes
    EXPECT_TRUE(host->IsReady(0));

    TimingRecord record;
    // Cells are numbered row * 3 + column, and a cell needs both a minimum and a maximum. The
    // fourth minimum has no partner, so cell 3, which is (1, 0), is incomplete, and cells 0 to 2
    // are the only complete ones.
    record.minima = {100, 200, 300, 400};
    record.maxima = {150, 250, 350};
    record.rangeMin = 200;
    record.rangeMax = 500;
    TimingRecordTable::Set("short", record);
    warnings = game_test::Log().size();
    host->SetTimingKey("short");
    EXPECT_EQ(game_test::Log().size(), warnings + 6); // cells 3 to 8
    EXPECT_EQ(host->timing.Cell(0, 2).max.raw, 350);
    EXPECT_EQ(host->timing.Cell(1, 0).max.raw, 0);
    EXPECT_TRUE(host->GetFreshStart());

    // 501 and 199 lie one hundredth outside the range of 200 to 500, on either side.
    host->storedDistance = Fixed::FromRaw(501);
    EXPECT_TRUE(host->StoredDistanceAbove());
    host->storedDistance = Fixed::FromRaw(199);
    EXPECT_TRUE(host->StoredDistanceBelow());

    world.battleMode = 0;
    host->UpdateReady();
    EXPECT_FALSE(host->GetReady());
    world.battleMode = 2;
    host->UpdateReady();
    EXPECT_TRUE(host->GetReady());
    world.battleMode = 0; // once true it stays
    host->UpdateReady();
    EXPECT_TRUE(host->GetReady());
}

TEST_F(OpponentTasksTest, DashesPressTheTeamsExtraButtons)
{
    T(1).GetActiveUnit()->SetFacingRight(false);
    // Emptied before each dash, so that the bits read afterwards come from that dash alone.
    PlayerInputList::Get(T(1).GetPlayerIndex()).Clear();
    Run(&OpponentSkillTaskHost::DashForward);
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(PlayerInputList::Get(T(1).GetPlayerIndex()).Bits(), 0x200000u); // forward while facing -x
    PlayerInputList::Get(T(1).GetPlayerIndex()).Clear();
    Run(&OpponentSkillTaskHost::DashBack);
    // Backward is +x for this fighter, so the other of the two extra buttons is pressed.
    EXPECT_EQ(PlayerInputList::Get(T(1).GetPlayerIndex()).Bits(), 0x400000u);
}

} // namespace
