// The controller's operations on real fighters: housekeeping and locks,
// the steering step, dash mode, route walking, acquiring a target, the
// contact test and the delay re-roll.
#include "tests/game/combat/autoinput/AutoInputTestWorld.h"

namespace
{
using namespace autoinput_test;

class ControllerTest : public AutoInputWorld
{
protected:
    AutoInputController& C() { return *controller; }
    // The goal (dx, dz) away from the own fighter at (1, 1).
    bool MoveBy(float dx, float dz)
    {
        Place(own, 100, 100, true);
        return C().MoveTowards(F(1.0f + dx, 1.0f + dz));
    }
};

TEST_F(ControllerTest, LevelParametersAndActivity)
{
    EXPECT_EQ(C().level, 2);
    EXPECT_FLOAT_EQ(C().GetAttackChance(), 0.35f);
    EXPECT_FLOAT_EQ(C().GetSkillChance(), 0.5f);
    EXPECT_EQ(C().GetMaxDelay(), 12);
    C().PreUpdate();
    EXPECT_TRUE(C().IsActive());
    // Held, or outside the fighting phase: not active; outside it the word is cleared too.
    world.held = true;
    C().PreUpdate();
    EXPECT_FALSE(C().IsActive());
    world.held = false;
    world.fighting = false;
    C().word = 40;
    C().PreUpdate();
    EXPECT_FALSE(C().IsActive());
    EXPECT_EQ(C().word, 0);
    // Level 0: never active.
    world.fighting = true;
    battleServices.level = 0;
    C().PreUpdate();
    EXPECT_TRUE(C().IsOff());
    EXPECT_FALSE(C().IsActive());
}

TEST_F(ControllerTest, LocksClearTheirBitsForThatManyPreUpdates)
{
    C().LockMovement(3);
    C().LockActions(2);
    const int32_t all = 15 | C().kActionBits | 128;
    int32_t words[4];
    for (int32_t& w : words)
    {
        C().word = all;
        C().PreUpdate();
        w = C().word;
    }
    EXPECT_EQ(words[0], 128);
    EXPECT_EQ(words[1], 128);
    EXPECT_EQ(words[2], all & ~15);
    EXPECT_EQ(words[3], all); // the fourth call clears nothing
    EXPECT_TRUE(C().IsActive());
}

TEST_F(ControllerTest, SteeringStepOutsideTheEngagedState)
{
    struct Case
    {
        float dx, dz;
        int32_t held, word;
        bool answer;
    };
    const Case cases[] = {
        {0.05f, 0.12f, 0, 1, false},      // longer than 0.1, |dz| > 0.1: up, not done
        {0.05f, -0.12f, 0, 2, false},     // down
        {-0.08f, 0.08f, 15, 0, true},     // behind and off: every direction cleared, done
        {-0.08f, 0.08f, 32 | 4, 32, false}, // the same with a button held: not done
        {0.05f, 0.05f, 15, 15, true},     // within 0.1: nothing changes
        {0.3f, -0.3f, 4, 8 | 2, false},
    };
    for (const Case& c : cases)
    {
        C().word = c.held;
        EXPECT_EQ(MoveBy(c.dx, c.dz), c.answer) << c.dx << "," << c.dz;
        EXPECT_EQ(C().word, c.word) << c.dx << "," << c.dz;
    }
}

TEST_F(ControllerTest, DashModeSchedulesADashOrLeavesTheKeyWhileBusy)
{
    C().state = AutoInputController::kEngaged;
    C().SetDashMode(true);
    world.tick = 50;
    // Idle executor: a dash toward the goal, movement locked for the delay.
    C().word = 0;
    EXPECT_TRUE(MoveBy(-1.0f, 0.0f));
    EXPECT_EQ(C().GetExecutor().GetQueueLength(), 2u);
    EXPECT_EQ(C().moveLockFrames, 20);
    EXPECT_EQ(C().word, 0);
    // Busy: the key toward the goal stays as it was, the opposite one is cleared.
    for (int32_t start : {0, AutoInputController::kLeftDash})
    {
        C().word = start | AutoInputController::kRightDash;
        MoveBy(-1.0f, 0.0f);
        EXPECT_EQ(C().word, start) << start;
    }
    // Out of dash mode the plain keys steer.
    C().SetDashMode(false);
    C().word = 0;
    EXPECT_FALSE(MoveBy(1.0f, 0.5f));
    EXPECT_EQ(C().word, 8 | 1);
}

// A scheduled dash presses its key F + 2 ticks after the tick it was
// scheduled on and releases it F + 8 ticks after, F the re-rolled delay.
TEST_F(ControllerTest, ADashPressesAtTPlusFPlusTwoAndReleasesAtTPlusFPlusEight)
{
    Draws::ints = {9};
    C().RerollDelay();
    ASSERT_EQ(C().GetDashDelay(), 9);
    C().state = AutoInputController::kEngaged;
    C().SetDashMode(true);
    const int32_t t = 40;
    world.tick = t;
    C().word = 0;
    MoveBy(-1.0f, 0.0f); // the goal lies left: the left dash key
    std::vector<int32_t> pressed, released;
    bool down = false;
    for (int32_t tick = t; tick <= t + 30; ++tick)
    {
        world.tick = tick;
        C().GetExecutor().Run();
        const bool now = (C().word & AutoInputController::kLeftDash) != 0;
        if (now != down)
            (now ? pressed : released).push_back(tick);
        down = now;
    }
    EXPECT_EQ(pressed, std::vector<int32_t>{t + 9 + 2});
    EXPECT_EQ(released, std::vector<int32_t>{t + 9 + 8});
    EXPECT_EQ(C().word & AutoInputController::kRightDash, 0);
}

TEST_F(ControllerTest, WalkRouteRunsRightWithoutAWaypointAhead)
{
    C().word = 1 | 32;
    EXPECT_TRUE(C().WalkRoute());
    EXPECT_EQ(C().word, 8);
    // A waypoint 2.0 or more ahead is walked to and marked once reached.
    LevelObject o;
    o.waypoint = true;
    o.point = F(5.0f, 0.0f);
    world.objects = {o};
    C().GetLevelMap().Scan();
    Place(own, 0, 0);
    EXPECT_FALSE(C().WalkRoute());
    EXPECT_EQ(C().word, 8);
    EXPECT_FALSE(C().GetLevelMap().GetWaypoints()[0].used);
}

TEST_F(ControllerTest, AcquireInBattleKindOneEngagesTheOpponent)
{
    world.battleKind = 1;
    Place(foe, 300, 40);
    C().AcquireTarget();
    EXPECT_EQ(C().target, foe);
    EXPECT_EQ(C().GetState(), AutoInputController::kEngaged);
    EXPECT_FLOAT_EQ(C().goal.x, 3.0f);
    EXPECT_EQ(C().GetExecutor().GetTargetObject(), foe);
    EXPECT_EQ(C().GetExecutor().GetTargetUnit(), foe);
    EXPECT_EQ(C().targetBody, BodyOf(foe));
    // Elsewhere there is no opponent: the fighter roams toward the next marker.
    world.battleKind = 0;
    Unit* m = MakeUnit("Marker");
    m->SetPosition(FixedVector3::FromRaw(500, 0, 0));
    LevelObject o;
    o.marker = true;
    o.position = F(5.0f, 0.0f);
    o.fixed = m;
    world.objects = {o};
    C().GetLevelMap().Scan();
    C().ReacquireTarget();
    EXPECT_EQ(C().target, nullptr);
    EXPECT_EQ(C().GetState(), AutoInputController::kRoaming);
    EXPECT_TRUE(C().HasMarker());
    EXPECT_FALSE(C().WalkToMarker());
    EXPECT_EQ(C().word, 8);
}

TEST_F(ControllerTest, ContactNeedsTheReachBodyOverlappingTheTargetBody)
{
    world.battleKind = 1;
    C().AcquireTarget();
    SetBox(BodyOf(foe), 250, 350);
    EXPECT_FALSE(C().StopOnContact()); // no reach body: never in contact
    EXPECT_FALSE(C().EngageOnContact());

    BoxCollisionBody* reach = BodyOf(T(0).GetUnits()[1]);
    world.reach = reach;
    C().AcquireTarget(); // the reach body is taken at every acquire
    EXPECT_TRUE(C().approachWithReach);
    SetBox(reach, 0, 240);
    EXPECT_FALSE(C().EngageOnContact());
    SetBox(reach, 0, 260);
    C().word = 15 | 32;
    EXPECT_TRUE(C().StopOnContact());
    EXPECT_EQ(C().word, 32);
    EXPECT_TRUE(C().EngageOnContact());
    EXPECT_EQ(C().GetExecutor().GetTargetUnit(), nullptr); // engaged without its unit

    // The roll conditions: the chance first, then contact, then the actor state.
    C().GetExecutor().SetTarget(foe, true);
    SetKind(foe, 4);
    Draws::floats = {0.2f, 0.9f};
    EXPECT_TRUE(C().ReachAndTargetState4());
    EXPECT_FALSE(C().ReachAndTargetState4()); // 0.9 is not below 0.35
    Draws::floats = {0.2f};
    EXPECT_FALSE(C().ReachAndTargetState1());
}

TEST_F(ControllerTest, RerollDelayDrawsFromHalfToTheMaximum)
{
    C().GetExecutor().Schedule(32, 5, true);
    EXPECT_TRUE(C().RerollDelay()); // the answer is the executor's business
    EXPECT_EQ(Draws::intRanges.back(), std::make_pair(6, 12));
    battleServices.tunings[3] = AutoInputTuning{35, 50, 0, 1};
    battleServices.level = 3;
    C().ApplyLevel();
    C().RerollDelay();
    EXPECT_EQ(Draws::intRanges.back(), std::make_pair(0, 1)); // [0, 1): always 0
    EXPECT_EQ(C().GetDashDelay(), 0);
}

TEST_F(ControllerTest, StopAndStartEventsAndUnbinding)
{
    C().GetExecutor().Schedule(32, 5, true);
    C().word = 9;
    EventBus::get_Instance()->Post(InputState::kBattleEndedEvent, EventBus::EmptyArgs());
    EXPECT_EQ(C().word, 0);
    EXPECT_FALSE(C().started);
    EXPECT_FALSE(C().GetExecutor().IsBusy());
    EventBus::get_Instance()->Post(InputState::kRoundStartEvent, EventBus::EmptyArgs());
    EXPECT_TRUE(C().started);
    C().Bind(nullptr);
    EXPECT_EQ(C().GetUnit(), nullptr);
    EXPECT_EQ(C().ownBody, nullptr);
}

TEST_F(ControllerTest, AFightOfChasesAndChordsNeverTouchesBit128)
{
    world.battleKind = 1;
    world.reach = BodyOf(T(0).GetUnits()[1]);
    SetBox(world.reach, 0, 400);
    SetBox(BodyOf(foe), 250, 350);
    int32_t seen = 0;
    for (world.tick = 0; world.tick < 400; ++world.tick)
    {
        C().PreUpdate();
        if (!C().GetExecutor().IsBusy())
        {
            C().AcquireTarget();
            if (!C().FollowTarget())
                C().ChaseTarget();
            else if (C().EngageOnContact())
                C().GetExecutor().ChordAttack();
        }
        C().GetExecutor().RunSteps();
        seen |= C().word;
    }
    EXPECT_EQ(seen & 128, 0);
    EXPECT_NE(seen & 96, 0); // the chord did play
}

} // namespace
