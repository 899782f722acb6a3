// The arena motor on real units: a fake motor world stands in for the arena
// bounds, the tick, the stage's regions and spawn marker and the warning log.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

#include "game/network/encoding/GameBinary.h"
#include "game/simulation/collision/QueryColliders.h"
#include "game/simulation/motor/ArenaMotor.h"
#include "game/simulation/motor/MotorWorld.h"
#include "tests/game/simulation/units/UnitTestWorld.h"

namespace
{
using namespace units_test;
using zz::game::ArenaMotor;
using zz::game::MotorWorld;

// With the defaults little gets in a test's way: bounds at -600.00 and 600.00, one region reaching
// far beyond the positions used and no spawn marker. A test changes the public fields for what it
// examines; positions are raw, with 100 for 1.00.
class FakeMotorWorld : public MotorWorld
{
public:
    Fixed GetArenaLeft() override { return Fixed::FromRaw(left); }
    Fixed GetArenaRight() override { return Fixed::FromRaw(right); }
    int32_t GetTick() override { return tick; }
    // Looks at z alone, so a test decides by regionMaxZ whether a nudge's target lies inside, and
    // a flip of z can bring it back in.
    bool IsInRegion(const FixedVector3& p) override { return p.z.raw <= regionMaxZ; }
    bool GetSpawnPoint(FixedVector3& p) override
    {
        if (!hasSpawn)
            return false;
        p = spawn;
        return true;
    }
    void Warn(const std::string& text) override { warnings.push_back(text); }
    int32_t left = -60000;
    int32_t right = 60000;
    int32_t tick = 0;
    int32_t regionMaxZ = 1000000;
    bool hasSpawn = false;
    FixedVector3 spawn;
    std::vector<std::string> warnings;
};

// A wall plane at x = wallX (raw), facing -x, on layer 0.
class WallCollider : public QueryCollider
{
public:
    bool Raycast(const FixedVector3& o, const FixedVector3& d, RaycastHitF& hit, Fixed maxDist) override
    {
        if (d.x.raw <= 0 || o.x.raw >= wallX)
            return false;
        // Distance along a ray whose direction has length 100 (1.00): from x = 0 with d.x = 100 a
        // wall at 200 gives 200 * 100 / 100 = 200, and a slanted ray with d.x = 50 needs 400. A
        // hit at exactly maxDist still counts.
        int32_t dist = (wallX - o.x.raw) * 100 / d.x.raw;
        if (dist > maxDist.raw)
            return false;
        hit.distance = Fixed::FromRaw(dist);
        hit.point = FixedVector3::FromRaw(wallX, o.y.raw + d.y.raw * dist / 100, o.z.raw + d.z.raw * dist / 100);
        hit._colliderSystem = this;
        return true;
    }
    int32_t wallX = 0;
};

class Character : public FakeCharacter
{
public:
    int32_t GetPushStrength() const override { return strength; }
    int32_t GetPushResistance() const override { return resistance; }
    int32_t strength = 0;
    int32_t resistance = 0;
};

void RegisterMotorTestClasses(script::ImageBuilder& image)
{
    RegisterUnitTestClasses(image);
    image.Class<WallCollider>("", "WallCollider").Parent<QueryCollider>();
}

// Gives a test its own fake world, and owns the characters and teams that the units refer to by
// plain pointer. Motors find other units through the registry, so a test that loops over cases
// clears it to leave the fighters of earlier cases out.
class MotorTest : public UnitWorld
{
protected:
    static void SetUpTestSuite() { UseTestImage(&RegisterMotorTestClasses); }
    void SetUp() override
    {
        UnitWorld::SetUp();
        MotorWorld::Set(nullptr); // the game image's own goes first
        MotorWorld::Set(&world);
        // The registry is static, so a wall registered by an earlier test would otherwise still
        // stand here.
        QueryColliderRegistry::List().clear();
    }
    void TearDown() override
    {
        QueryColliderRegistry::List().clear();
        // world is a member of the fixture and dies with it, so the global pointer to it must go
        // first.
        MotorWorld::Set(nullptr);
        UnitWorld::TearDown();
    }

    // A fighter of its own team at p with gravity 30.00 and falls capped at 20.00.
    Unit* Fighter(const std::string& name, int32_t side, FixedVector3 p)
    {
        Unit* u = MakeUnit(name);
        auto c = std::make_unique<Character>();
        u->SetCharacterData(c.get());
        chars.push_back(std::move(c));
        teams.push_back(std::make_unique<TeamBase>(side, side));
        teams.back()->AddUnit(u);
        u->SetSide(side);
        u->SetPosition(p);
        UnitRegistry::get_Instance()->get_Units().push_back(u);
        Motor(u).SetGravityParams(3000, 2000);
        return u;
    }
    static ArenaMotor& Motor(Unit* u) { return *dynamic_cast<ArenaMotor*>(u->GetMotor()); }
    static MotionState& M(Unit* u) { return u->GetFrameState().motion; }
    Character& CharOf(Unit* u) { return *static_cast<Character*>(u->GetCharacterData()); }
    // Gravity comes first because Step moves by the vertical speed it leaves. BeginTick and input
    // are left out; tests that need them call them beforehand.
    static void Tick(Unit* u)
    {
        Motor(u).ApplyGravity();
        Motor(u).Step();
    }

    FakeMotorWorld world;
    std::vector<std::unique_ptr<Character>> chars;
    std::vector<std::unique_ptr<TeamBase>> teams;
};

TEST_F(MotorTest, TheUnitIsMadeWithTheArenaMotor)
{
    Unit* u = MakeUnit("Hero");
    ASSERT_NE(dynamic_cast<ArenaMotor*>(u->GetMotor()), nullptr);
    EXPECT_EQ(Motor(u).GetMass(), 100);
    EXPECT_EQ(M(u).maxSpeed, 700);
    EXPECT_EQ(M(u).acceleration, 500);
}

TEST_F(MotorTest, AUnitStandingOnTheFloorIsPressedDownAndPutBack)
{
    Unit* u = Fighter("Hero", 0, V(0, 110, 0));
    M(u).groundTicks = 1;
    for (int32_t tick = 2; tick <= 4; ++tick)
    {
        Motor(u).ApplyGravity();
        // On the floor the speed is set to three ticks of gravity, -150, and does not build up.
        // The step of -150 / 60 = -2 takes y to 108, below the floor at 110, which is what makes
        // the motor put the unit back and count another ground tick.
        EXPECT_EQ(M(u).verticalSpeed.raw, -3 * (3000 / 60));
        Motor(u).Step();
        EXPECT_EQ(u->GetPosition().y.raw, 110);
        EXPECT_EQ(M(u).groundTicks, tick);
        EXPECT_TRUE(Motor(u).IsGrounded());
    }
    // In the air gravity accumulates and is capped at the largest fall speed.
    u->SetPosition(V(0, 5000, 0));
    M(u).groundTicks = 0;
    M(u).verticalSpeed = Fixed::Zero;
    for (int i = 0; i < 100; ++i)
        Motor(u).ApplyGravity();
    EXPECT_EQ(M(u).verticalSpeed.raw, -2000);
    // The hurtbox off, or gravity switched off, leaves no vertical speed.
    u->GetFrameState().hurtboxOff = 1;
    Motor(u).ApplyGravity();
    EXPECT_EQ(M(u).verticalSpeed.raw, 0);
    u->GetFrameState().hurtboxOff = 0;
    Motor(u).ApplyGravity();
    EXPECT_EQ(M(u).verticalSpeed.raw, -50);
    Motor(u).SetGravityEnabled(false);
    Motor(u).ApplyGravity();
    EXPECT_EQ(M(u).verticalSpeed.raw, 0);
}

TEST_F(MotorTest, SpeedApproachesItsTargetInPermilleSteps)
{
    Unit* u = Fighter("Hero", 0, V(0, 110, 0));
    M(u).groundTicks = 1;
    // The rate is 500 * 10 / 60 = 83 permille of the remaining distance: 83 * 700 / 1000 = 58,
    // then 83 * 642 / 1000 = 53, which makes 111. The divisions truncate, so a different order of
    // operations would change these numbers.
    const int32_t rising[10] = {58, 111, 159, 203, 244, 281, 315, 346, 375, 401};
    for (int32_t expected : rising)
    {
        M(u).inputX = 1;
        Motor(u).UpdateSpeed();
        EXPECT_EQ(M(u).speed.raw, expected);
    }
    // Input stops: twice the rate toward zero.
    for (int32_t expected : {335, 280, 234})
    {
        M(u).inputX = 0;
        Motor(u).UpdateSpeed();
        EXPECT_EQ(M(u).speed.raw, expected);
    }
    // In the air without input the drag rate 8 slows at twice that.
    M(u).groundTicks = 0;
    M(u).moving = 0;
    M(u).speed = Fixed::FromRaw(700);
    // The first two steps take 16 * 700 / 1000 = 11 and 16 * 689 / 1000 = 11, the next ones 10.
    for (int32_t expected : {689, 678, 668, 658})
    {
        Motor(u).UpdateSpeed();
        EXPECT_EQ(M(u).speed.raw, expected);
    }
    // In the air with input the speed stays and air control adds 1/60 per tick.
    M(u).moving = 1;
    M(u).inputX = -1;
    Motor(u).UpdateSpeed();
    EXPECT_EQ(M(u).speed.raw, 658);
    EXPECT_EQ(M(u).velocity.x.raw, -1);
    // The unit's speed percentage scales the target.
    M(u).groundTicks = 1;
    M(u).speed = Fixed::Zero;
    M(u).inputX = 1;
    u->SetAnimationSpeedOverride(50);
    Motor(u).UpdateSpeed();
    // Half of 700 makes the target 350, so the first step is 29 instead of 58.
    EXPECT_EQ(M(u).speed.raw, 83 * 350 / 1000);
}

TEST_F(MotorTest, KnockbackDecaysBySixthsAndHoldsWhileHeld)
{
    Unit* u = Fighter("Hero", 0, V(0, 110, 0));
    Motor(u).SetKnockback(V(600, 0, 0), 0);
    std::vector<int32_t> seen;
    for (int i = 0; i < 3; ++i)
    {
        Motor(u).DecayKnockback();
        seen.push_back(M(u).knockback.x.raw);
    }
    // 600 loses 100 and 500 loses 83. The third step would leave 417 - 69 = 348, but so small a
    // knockback is dropped to 0 at once.
    EXPECT_EQ(seen, (std::vector<int32_t>{500, 417, 0}));

    Motor(u).SetKnockback(V(600, 0, -20), 3);
    // A held knockback just counts its hold down: three calls take it from 3 to 0, and the fourth
    // is the first to shrink the value.
    for (int i = 0; i < 3; ++i)
    {
        Motor(u).DecayKnockback();
        EXPECT_EQ(M(u).knockback.x.raw, 600) << i;
    }
    EXPECT_EQ(M(u).knockbackHold, 0);
    Motor(u).DecayKnockback();
    EXPECT_EQ(M(u).knockback.x.raw, 500);
    // The -17 survives beside an x of 500, so the cut to 0 is not made for a small component on
    // its own.
    EXPECT_EQ(M(u).knockback.z.raw, -20 + 3); // every component loses a sixth
}

TEST_F(MotorTest, AHitsPendingKnockMovesTheUnitOnceItsPauseIsOver)
{
    Unit* u = Fighter("Hero", 0, V(0, 110, 0));
    u->GetHitReceiver()->ApplyKnock(V(600, 0, 0), 1);
    Motor(u).BeginTick();
    EXPECT_EQ(M(u).knockback, V(600, 0, 0));
    EXPECT_EQ(M(u).knockbackHold, 1);
    EXPECT_TRUE(FixedVector3::IsZero(u->GetHitReceiver()->pendingKnock)) << "taken once";
    Tick(u);
    EXPECT_EQ(u->GetPosition().x.raw, 0);
    Motor(u).BeginTick();
    Tick(u);
    // The hold of 1 kept the unit in place during the first tick. This move uses the full 600 and
    // the decay comes after it: with 500 the step would be 8, not 10.
    EXPECT_EQ(u->GetPosition().x.raw, 600 / 60);
    EXPECT_EQ(M(u).knockback.x.raw, 500);
}

TEST_F(MotorTest, FightersOnTopOfEachOtherSeparateByBitSevenOfTheTick)
{
    struct Case
    {
        int32_t tick;
        int32_t sign;
    } cases[] = {{0, 1}, {127, 1}, {128, -1}, {256 + 5, 1}, {384, -1}};
    // The side follows tick & 128: 0 and 127 give +x, 128 gives -x, 261 has the bit clear again
    // and 384 = 256 + 128 has it set. For units in the same spot the choice thus comes from the
    // tick, and a replay repeats it.
    for (const Case& c : cases)
    {
        world.tick = c.tick;
        UnitRegistry::get_Instance()->get_Units().clear();
        Unit* below = Fighter("Below", 1, V(0, 110, 0));
        Unit* above = Fighter("Above", 0, V(0, 110 + 100, 0)); // feet in the upper half of a 1.50 body
        M(above).verticalSpeed = Fixed::FromRaw(-100);
        Motor(above).SeparateFromUnitsBelow(above->GetPosition());
        // push = (0.20 + 1.00 - 0) along the chosen side, halved for equal masses.
        EXPECT_EQ(M(above).displacement.x.raw, c.sign * 60 * 6000 / 100) << c.tick;
        EXPECT_EQ(M(below).displacement.x.raw, -c.sign * 60 * 6000 / 100) << c.tick;
        // The displacement is a per-second amount, 3600 for 60 raw in one tick; a tenth of it goes
        // on as knockback, held for one tick.
        EXPECT_EQ(M(above).knockback.x.raw, c.sign * 360) << c.tick;
        EXPECT_EQ(M(above).knockbackHold, 1);
        EXPECT_TRUE(M(above).pushed && M(below).pushed);
    }
}

TEST_F(MotorTest, TheLighterFighterMovesMoreAndANudgeOutsideTheRegionsTurns)
{
    Unit* below = Fighter("Below", 1, V(0, 110, 0));
    Unit* above = Fighter("Above", 0, V(20, 210, 10));
    Motor(below).SetMass(300);
    Motor(above).SeparateFromUnitsBelow(above->GetPosition());
    EXPECT_GT(M(above).displacement.x.raw, 0);
    EXPECT_LT(M(below).displacement.x.raw, 0);
    // Masses 100 and 300 share the push 3 to 1, so the lighter unit's part is about three times
    // the other's; the 100 leaves room for truncation.
    EXPECT_GT(M(above).displacement.x.raw, -3 * M(below).displacement.x.raw - 100);
    EXPECT_GT(M(above).displacement.x.raw, -M(below).displacement.x.raw * 2);

    // A point off every region flips z first, then x as well.
    M(above).displacement = FixedVector3::Zero();
    world.regionMaxZ = -1000000;
    ArenaMotor::NudgeUnit(*above, V(0, 0, 0), V(10, 0, 5));
    // The nudge of (10, 0, 5) for one tick is 600 and 300 per second. With no region in reach both
    // signs turn.
    EXPECT_EQ(M(above).displacement, V(-600, 0, -300));
    world.regionMaxZ = 0;
    M(above).displacement = FixedVector3::Zero();
    ArenaMotor::NudgeUnit(*above, V(0, 0, 0), V(10, 0, 5));
    EXPECT_EQ(M(above).displacement, V(600, 0, -300));
}

TEST_F(MotorTest, APushTransfersTheShareThatStrengthBeatsResistance)
{
    struct Case
    {
        int32_t strength, resistance;
        bool canPush;
        int32_t pusherX; // after one step moving +x at 60.00/s (1.00 per tick)
        int32_t pushedDisplacement;
    } cases[] = {
        {100, 100, true, 0, 0},        // no advantage: stops at contact
        {50, 60, true, 0, 0},          // weaker
        {300, 50, true, 100, 6000},    // 250 counts as 100: the whole rest
        {80, 30, true, 50, 3000},      // half of the rest
        {300, 50, false, 0, 0},        // may not push
    };
    // The share is strength - resistance as a percentage, held to 0..100. 80 - 30 = 50 lets the
    // pusher go 50 of its 100 and hands the other unit 50 * 60 = 3000.
    for (const Case& c : cases)
    {
        UnitRegistry::get_Instance()->get_Units().clear();
        // Radii 0.50: touching at a distance of 1.00.
        Unit* a = Fighter("A", 0, V(0, 110, 0));
        Unit* b = Fighter("B", 1, V(100, 110, 0));
        CharOf(a).strength = c.strength;
        CharOf(b).resistance = c.resistance;
        Motor(a).SetCanPush(c.canPush);
        M(a).moveDirection = V(100, 0, 0);
        M(a).speed = Fixed::FromRaw(6000);
        // A speed already at its target, with input and ground contact, leaves the speed update in
        // Step nothing to change, so the move is exactly 6000 / 60 = 100.
        M(a).maxSpeed = 6000;
        M(a).groundTicks = 1;
        M(a).inputX = 1;
        Motor(a).Step();
        EXPECT_EQ(a->GetPosition().x.raw, c.pusherX) << c.strength << "/" << c.resistance;
        EXPECT_EQ(M(b).displacement.x.raw, c.pushedDisplacement) << c.strength;
        EXPECT_EQ(M(b).pushed != 0, c.pushedDisplacement != 0);
        // The pushed unit takes the displacement in its own step.
        Motor(b).Step();
        EXPECT_EQ(b->GetPosition().x.raw, 100 + c.pushedDisplacement / 60);
    }
}

TEST_F(MotorTest, UnitsOfTheSameSideOrWithTheHurtboxOffDoNotBlock)
{
    // Variant 0 is the same side, variant 1 an enemy with its hurtbox off. Were b to block, a
    // would have no push advantage and stay at 0, as in the test above.
    for (int32_t variant = 0; variant < 2; ++variant)
    {
        UnitRegistry::get_Instance()->get_Units().clear();
        Unit* a = Fighter("A", 0, V(0, 110, 0));
        Unit* b = Fighter("B", variant == 0 ? 0 : 1, V(100, 110, 0));
        if (variant == 1)
            b->GetFrameState().hurtboxOff = 1;
        M(a).moveDirection = V(100, 0, 0);
        M(a).speed = Fixed::FromRaw(6000);
        M(a).maxSpeed = 6000;
        M(a).groundTicks = 1;
        M(a).inputX = 1;
        Motor(a).Step();
        EXPECT_EQ(a->GetPosition().x.raw, 100) << variant;
    }
}

TEST_F(MotorTest, TheMoveKeepsZTheFloorAndTheArenaBounds)
{
    Unit* u = Fighter("Hero", 0, V(0, 110, 40));
    M(u).moveDirection = V(100, 0, 100);
    M(u).speed = Fixed::FromRaw(600);
    M(u).maxSpeed = 600;
    M(u).groundTicks = 1;
    M(u).inputX = 1;
    Motor(u).Step();
    EXPECT_EQ(u->GetPosition(), V(10, 110, 40));
    // Previous position stays for the view's interpolation.
    EXPECT_EQ(u->GetPreviousPosition(), V(0, 110, 40));

    world.right = 200;
    FixedVector3 p = V(190, 500, 0);
    Motor(u).ApplyMove(p, V(100, 0, 0));
    // 190 + 100 = 290 is brought back to the right bound less the radius of 50. ApplyMove takes
    // the move for one tick, not a per-second amount.
    EXPECT_EQ(p.x.raw, 200 - 50);
    EXPECT_EQ(M(u).groundTicks, 0);
    // Narrower than the body: the left bound wins.
    world.left = 100;
    world.right = 120;
    p = V(110, 110, 0);
    Motor(u).ApplyMove(p, V(0, -5, 0));
    // The right bound would put the body at 120 - 50 = 70; the left one is applied after it and
    // gives 100 + 50 = 150. Moving down by 5 goes below the floor, so y returns to 110 and the
    // ground count starts.
    EXPECT_EQ(p, V(150, 110, 0));
    EXPECT_EQ(M(u).groundTicks, 1);
}

TEST_F(MotorTest, AHoveringBodyStepsTowardItsHeightOutsideTheBand)
{
    Unit* u = Fighter("Drone", 0, V(0, 500, 0));
    u->bodySettings.hoverAltitude = 200;
    M(u).hoverHeight = Fixed::FromRaw(500);
    struct Case
    {
        int32_t y, my;
    } cases[] = {{506, 0}, {494, 0}, {507, -3}, {493, 3}, {500, 0}};
    // The band is 6 on either side of hoverHeight 500, with its ends inside: 506 is left alone,
    // 507 brings a step of 3 downward.
    for (const Case& c : cases)
    {
        u->MoveTo(V(0, c.y, 0));
        FixedVector3 m = V(0, 0, 0);
        Motor(u).Hover(m);
        EXPECT_EQ(m.y.raw, c.my) << c.y;
    }
    FixedVector3 moving = V(0, 7, 0);
    u->MoveTo(V(0, 900, 0));
    Motor(u).Hover(moving);
    EXPECT_EQ(moving.y.raw, 7); // only a move without a vertical part is steered
    // A hovering body counts as grounded and has no gravity.
    Motor(u).ApplyGravity();
    EXPECT_EQ(M(u).verticalSpeed.raw, 0);
    EXPECT_TRUE(Motor(u).IsGrounded());
}

TEST_F(MotorTest, InputTurnsAndSetsTheDirectionUnlessHeld)
{
    Unit* u = Fighter("Hero", 0, V(0, 110, 0));
    u->bodySettings.speedFactorX = 150;
    Motor(u).SetInput(-1, 1);
    Motor(u).UpdateInputDirection();
    EXPECT_EQ(M(u).facing, 0);
    EXPECT_TRUE(M(u).moving);
    EXPECT_EQ(M(u).moveDirection, V(-150, 0, 100));

    Motor(u).HoldFacingReversed(0);
    Motor(u).SetInput(1, 0);
    Motor(u).UpdateInputDirection();
    EXPECT_EQ(M(u).facing, 0);                   // held
    EXPECT_EQ(M(u).moveDirection, V(-150, 0, 0)); // reversed
    // BeginTick clears the input, so without a new SetInput the next UpdateInputDirection finds no
    // movement. The order within a tick is therefore BeginTick, SetInput, UpdateInputDirection.
    Motor(u).BeginTick();
    Motor(u).UpdateInputDirection();
    EXPECT_FALSE(M(u).moving);
    Motor(u).ReleaseFacing();
    Motor(u).SetInput(1, 0);
    Motor(u).UpdateInputDirection();
    EXPECT_EQ(M(u).facing, 1);
    EXPECT_EQ(M(u).moveDirection, V(150, 0, 0));
}

TEST_F(MotorTest, JumpingRisesAndLandingTakesTheLandingTransition)
{
    Unit* u = Fighter("Hero", 0, V(0, 110, 0));
    Motor(u).ApplyGravity();
    Motor(u).Step();
    Motor(u).Jump(Fixed::FromRaw(200));
    EXPECT_EQ(M(u).verticalSpeed.raw, 1095); // sqrt(200 x 3000 x 2)
    EXPECT_TRUE(Motor(u).IsJumping());
    int32_t top = 0;
    int ticks = 0;
    // A do loop, because a ground count left from standing would end a while loop before the first
    // tick. The limit of 200 keeps a unit that does not land from hanging the test.
    do
    {
        Tick(u);
        top = std::max(top, u->GetPosition().y.raw);
    } while (!Motor(u).IsGrounded() && ++ticks < 200);
    EXPECT_LT(ticks, 200);
    // The per-tick steps truncate, so the top stays a little under the height.
    EXPECT_GE(top, 110 + 180);
    EXPECT_LE(top, 110 + 200);
    EXPECT_FALSE(M(u).jumping);
    auto& transitions = u->GetActor()->triggeredTransitions;
    ASSERT_EQ(transitions.size(), 1u) << ticks << " " << top;
    // Unlike the fall from a ledge in the next test, a jump records no falling transition before
    // the landing.
    EXPECT_EQ(transitions[0], ArenaMotor::kLandingTransition);
}

TEST_F(MotorTest, AUnitTickingInBattleFallsFromALedgeAndLands)
{
    Unit* u = Fighter("Hero", 0, V(0, 400, 0));
    root.mode = 2;
    int ticks = 0;
    while (u->GetPosition().y.raw > 110 && ++ticks < 100)
        u->Tick();
    EXPECT_LT(ticks, 100);
    // The loop stops as soon as y is 110; a further tick runs before the transitions are read, and
    // it must neither move the unit nor leave a third transition.
    u->Tick();
    auto& transitions = u->GetActor()->triggeredTransitions;
    ASSERT_EQ(transitions.size(), 2u);
    EXPECT_EQ(transitions[0], ArenaMotor::kFallingTransition);
    EXPECT_EQ(transitions[1], ArenaMotor::kLandingTransition);
    EXPECT_EQ(u->GetPosition().y.raw, 110);
}

TEST_F(MotorTest, AFallOutReturnsToTheSpawnMarkerOrWarnsOnce)
{
    Unit* u = Fighter("Hero", 0, V(120, -3000, 0));
    Motor(u).BeginTick();
    EXPECT_TRUE(world.warnings.empty()) << "exactly -30.00 is not below";

    u->MoveTo(V(120, -3001, 0));
    Motor(u).BeginTick();
    // The first call sets respawning, and while that is set this one stays silent.
    Motor(u).BeginTick();
    ASSERT_EQ(world.warnings.size(), 1u);
    EXPECT_NE(world.warnings[0].find("Hero"), std::string::npos);
    EXPECT_EQ(u->GetPosition(), V(120, -3001, 0));
    EXPECT_TRUE(M(u).respawning);

    world.warnings.clear();
    // Cleared by hand, because the flag from the failed return would keep the next BeginTick from
    // trying again.
    M(u).respawning = 0;
    world.hasSpawn = true;
    world.spawn = V(300, 110, 5);
    Motor(u).BeginTick();
    EXPECT_EQ(world.warnings.size(), 1u);
    EXPECT_EQ(u->GetPosition(), V(300, 110, 5));
    // Both positions are set, so the view does not interpolate across the jump back to the marker.
    EXPECT_EQ(u->GetPreviousPosition(), V(300, 110, 5));
    EXPECT_FALSE(M(u).respawning);
}

TEST_F(MotorTest, MassWallsAndSliding)
{
    Unit* u = Fighter("Hero", 0, V(0, 110, 0));
    Motor(u).SetMass(0);
    EXPECT_EQ(Motor(u).GetMass(), 100);
    EXPECT_EQ(world.warnings, (std::vector<std::string>{ArenaMotor::kMassWarning}));
    Motor(u).SetMass(-5);
    EXPECT_EQ(world.warnings.size(), 2u);
    Motor(u).SetMass(250);
    EXPECT_EQ(Motor(u).GetMass(), 250);

    // No collider: no hit.
    EXPECT_FALSE(Motor(u).ResolveWall(V(300, 0, 0)));
    auto* wall = FakeUnitScene::Add<WallCollider>(FakeUnitScene::NewObject("Wall"));
    wall->wallX = 200;
    QueryColliderRegistry::Register(wall);
    EXPECT_FALSE(Motor(u).ResolveWall(V(150, 0, 0)));
    EXPECT_TRUE(Motor(u).ResolveWall(V(300, 0, 0)));
    // From -100 the same move of 300 ends at 200, exactly on the wall.
    EXPECT_EQ(u->GetPosition(), V(-100, 110, 0)); // back by the 1.00 that enters the wall
    // A layer off the mask is not seen.
    FakeUnitScene::SetLayer(wall->get_gameObject(), 5);
    u->MoveTo(V(0, 110, 0));
    EXPECT_FALSE(Motor(u).ResolveWall(V(300, 0, 0)));
    FixedVector3 at = V(0, 0, 0);
    EXPECT_TRUE(ArenaMotor::ResolveWallAt(V(300, 0, 0), at, 1 << 5));
    EXPECT_EQ(at, V(-100, 0, 0));

    FixedVector3 v = V(100, 0, 0);
    ArenaMotor::SlideAlong(V(0, 0, 0), V(-100, 0, 0), v, false);
    EXPECT_EQ(v, V(100, 0, 0)) << "a wall behind changes nothing";
    v = V(100, 0, 100);
    ArenaMotor::SlideAlong(V(0, 0, 0), V(100, 0, 0), v, false);
    // With e = (100, 0, 0) the tangent is (0, 0, -100). The direction (0.70, 0, 0.70) has a dot of
    // -0.70 with it, so the result points to +z with 70.
    EXPECT_EQ(v, V(0, 0, 70)); // along the wall's tangent (e.z, 0, -e.x), scaled by the normalised dot
    v = V(100, 0, 100);
    ArenaMotor::SlideAlong(V(0, 0, 0), V(100, 0, 0), v, true);
    // Here the length of (100, 0, 100), 141, is put along the wall instead of the 70.
    EXPECT_EQ(v, V(0, 0, 141)); // keeping the speed
}

TEST_F(MotorTest, TheMotionStateRoundTripsAndAReplayMovesIdentically)
{
    Unit* a = Fighter("A", 0, V(0, 110, 0));
    Unit* b = Fighter("B", 1, V(300, 110, 0));
    CharOf(a).strength = 150;
    Motor(a).SetCanPush(true);
    // a steps before b in each tick, and a's step can push b, so the order has to be the same in
    // both runs for the traces to match.
    auto run = [&](int ticks, std::vector<int32_t>* trace)
    {
        for (int i = 0; i < ticks; ++i)
        {
            ++world.tick;
            for (Unit* u : {a, b})
            {
                Motor(u).BeginTick();
                Motor(u).SetInput(u == a ? 1 : -1, 0);
                Motor(u).UpdateInputDirection();
                Tick(u);
                if (trace)
                    trace->insert(trace->end(), {u->GetPosition().x.raw, M(u).speed.raw});
            }
        }
    };
    run(5, nullptr);
    MemoryStream snapshot(4096);
    {
        GameBinaryWriter w(snapshot);
        a->WriteState(w);
        b->WriteState(w);
    }
    MotionState savedA = M(a);
    int32_t savedTick = world.tick;
    std::vector<int32_t> first, second;
    run(30, &first);

    snapshot.SetPosition(0);
    {
        GameBinaryReader r(snapshot);
        a->ReadState(r);
        b->ReadState(r);
    }
    // Comparing bytes catches a field that changed during the 30 ticks and that WriteState or
    // ReadState passes over.
    EXPECT_EQ(std::memcmp(&M(a), &savedA, sizeof(MotionState)), 0);
    // The tick lives in the fake world, outside the snapshot, and chooses the side of a
    // separation, so it is put back by hand.
    world.tick = savedTick;
    run(30, &second);
    EXPECT_EQ(first, second);
    // A tick adds four values, a's x and speed and then b's, so these two are the last x of a and
    // of b.
    EXPECT_LT(first[first.size() - 4], first[first.size() - 2]) << "the two stay apart";
}

} // namespace

// A model of one step of a lone fighter (no other units, no root motion, not
// pushed, not hovering), written from the motor's rules: Fixed sums and
// products wrap in 32 bits, per-second amounts become per-tick ones by raw /
// 60, and the products of table values (rate, target, the permille lerp, air
// control) are exact in 64 bits and narrowed to 32. The motor must agree at
// the edges of every table value, where 32-bit products would overflow.
namespace motor_model
{
// Keeps the low 32 bits: 2147483648 becomes -2147483648. Going through unsigned types avoids
// signed overflow.
int32_t W(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
// The product wraps before the division: 30000000 * 100 = 3000000000 wraps to -1294967296, and the
// result is -12949672 rather than 30000000.
int32_t Mul(int32_t a, int32_t b) { return W(int64_t{a} * b) / 100; } // Fixed.Multiply

struct State
{
    int32_t speed = 0, verticalSpeed = 0, velX = 0, velY = 0, knockX = 0, knockHold = 0;
    int32_t dirX = 0, dirY = 0, inputX = 0, inputZ = 0, groundTicks = 0;
    int32_t maxSpeed = 700, acceleration = 500, percent = 100;
    bool moving = false, gravityOn = true;
    int32_t x = 0, y = 110;
};

// Works in a fixed order: the speed from the ground state of the previous step, then the summed
// velocity, the move, the floor and last the bounds. The results at the edges depend on this order
// and on where W wraps.
void Step(State& s, int32_t radius, int32_t left, int32_t right)
{
    const bool grounded = s.groundTicks > 0;
    if (!grounded && s.moving)
        s.velX = W(s.velX + W(int64_t{s.inputX} * 100 / 60));
    else
    {
        const int32_t rate = grounded ? W(int64_t{s.acceleration} * 10 / 60) : 50 * 10 / 60;
        // Taken in 64 bits because the absolute value of INT32_MIN does not fit in 32. The cap of
        // 1 keeps diagonal input from doubling the target.
        const int64_t magnitude = std::min<int64_t>(std::abs(int64_t{s.inputX}) + std::abs(int64_t{s.inputZ}), 1);
        const int32_t target = W(W(int64_t{s.maxSpeed} * s.percent / 100) * magnitude);
        // Acceleration 500 gives 83 while rising and 166 while slowing. A negative rate becomes 0,
        // and at 1000 the speed reaches its target in one step, so it cannot overshoot.
        const int32_t t = std::clamp(s.speed < target ? rate : W(int64_t{rate} * 2), 0, 1000);
        s.speed = W(s.speed + int64_t{t} * (int64_t{target} - s.speed) / 1000);
    }
    int32_t vx = W(int64_t{Mul(s.dirX, s.speed)} + s.velX);
    int32_t vy = W(int64_t{Mul(s.dirY, s.speed)} + s.velY);
    if (s.gravityOn)
        vy = W(int64_t{vy} + s.verticalSpeed);
    if (s.knockHold <= 0 && s.knockX != 0)
        vx = W(int64_t{vx} + s.knockX);
    int32_t nx = W(int64_t{s.x} + vx / 60);
    int32_t ny = W(int64_t{s.y} + vy / 60);
    // Strictly below: a body at exactly 110 with no downward speed is not on the floor in this
    // step, and its ground count returns to 0.
    const bool onFloor = ny < 110;
    if (onFloor)
        ny = 110;
    if (nx > W(int64_t{right} - radius))
        nx = W(int64_t{right} - radius);
    if (nx < W(int64_t{left} + radius))
        nx = W(int64_t{left} + radius);
    s.x = nx;
    s.y = ny;
    s.groundTicks = onFloor ? W(int64_t{s.groundTicks} + 1) : 0;
}
} // namespace motor_model

TEST_F(MotorTest, TheStepAgreesWithTheModelAtTheEdgesOfTheTableValues)
{
    constexpr int32_t kMax = INT32_MAX;
    constexpr int32_t kMin = INT32_MIN;
    struct Case
    {
        const char* name;
        motor_model::State s;
        int32_t left = -60000, right = 60000;
    };
    // The change is applied after the common settings, so a case can override them, as the air
    // control cases do with groundTicks.
    auto with = [](auto change) {
        motor_model::State s;
        s.groundTicks = 1;
        s.inputX = 1;
        s.dirX = 100;
        change(s);
        return s;
    };
    // In the last case the rate is clamped to 1000, so the speed drops from INT32_MAX to 700 at
    // once and the move is 700 / 60 = 11. From INT32_MAX - 5 that wraps to INT32_MIN + 5, and the
    // left bound then lifts it to INT32_MIN + 50.
    const Case cases[] = {
        {"sample values", with([](auto&) {})},
        {"acceleration just past 2^31 / 10", with([](auto& s) { s.acceleration = 214748365; })},
        {"acceleration 215 million", with([](auto& s) { s.acceleration = 215000000; })},
        {"largest acceleration", with([](auto& s) { s.acceleration = kMax; })},
        {"smallest acceleration", with([](auto& s) { s.acceleration = kMin; })},
        {"largest top speed", with([](auto& s) { s.maxSpeed = kMax; s.acceleration = 6000; })},
        {"largest top speed at 300 percent", with([](auto& s) { s.maxSpeed = kMax; s.percent = 300; s.acceleration = 6000; })},
        {"smallest top speed", with([](auto& s) { s.maxSpeed = kMin; s.acceleration = 6000; })},
        {"top speed at a negative percentage", with([](auto& s) { s.maxSpeed = kMax; s.percent = -100; s.acceleration = 6000; })},
        {"slowest speed toward the largest target", with([](auto& s) { s.speed = kMin; s.maxSpeed = kMax; s.acceleration = 3000; })},
        {"largest speed toward a stop", with([](auto& s) { s.speed = kMax; s.inputX = 0; })},
        {"smallest input axis", with([](auto& s) { s.inputX = kMin; s.inputZ = kMin; })},
        {"air control with the smallest axis", with([](auto& s) { s.groundTicks = 0; s.moving = true; s.inputX = kMin; s.y = 5000; })},
        {"air control with the largest axis", with([](auto& s) { s.groundTicks = 0; s.moving = true; s.inputX = kMax; s.y = 5000; })},
        {"largest knockback and fall", with([](auto& s) { s.knockX = kMax; s.verticalSpeed = kMin; s.velY = kMin; })},
        {"largest ground count", with([](auto& s) { s.groundTicks = kMax; })},
        {"the arena at the int32 limits", with([](auto& s) { s.speed = kMax; s.x = kMax - 5; s.acceleration = kMax; }), kMin, kMax},
    };
    for (const Case& c : cases)
    {
        // The model knows no other units, so the fighters of earlier cases must be out of the
        // registry.
        UnitRegistry::get_Instance()->get_Units().clear();
        world.left = c.left;
        world.right = c.right;
        Unit* u = Fighter("Hero", 0, V(c.s.x, c.s.y, 0));
        MotionState& m = M(u);
        m.speed = Fixed::FromRaw(c.s.speed);
        m.verticalSpeed = Fixed::FromRaw(c.s.verticalSpeed);
        m.velocity = V(c.s.velX, c.s.velY, 0);
        m.knockback = V(c.s.knockX, 0, 0);
        m.knockbackHold = c.s.knockHold;
        m.moveDirection = V(c.s.dirX, c.s.dirY, 0);
        m.inputX = c.s.inputX;
        m.inputZ = c.s.inputZ;
        m.moving = c.s.moving ? 1 : 0;
        m.groundTicks = c.s.groundTicks;
        m.maxSpeed = c.s.maxSpeed;
        m.acceleration = c.s.acceleration;
        m.gravityEnabled = c.s.gravityOn ? 1 : 0;
        u->SetAnimationSpeedOverride(c.s.percent);

        motor_model::State want = c.s;
        motor_model::Step(want, Motor(u).GetRadius().raw, c.left, c.right);
        Motor(u).Step();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.speed.raw, want.speed);
        EXPECT_EQ(m.velocity.x.raw, want.velX);
        EXPECT_EQ(u->GetPosition().x.raw, want.x);
        EXPECT_EQ(u->GetPosition().y.raw, want.y);
        EXPECT_EQ(m.groundTicks, want.groundTicks);
    }
}

TEST_F(MotorTest, ExtremeGravityPushAndMassValuesStayDefined)
{
    // Run under the undefined-behaviour sanitizer these must report nothing;
    // everywhere they pin the wrapped or clamped results.
    Unit* a = Fighter("A", 0, V(0, 110, 0));
    Unit* b = Fighter("B", 1, V(100, 110, 0));
    Motor(a).SetGravityParams(INT32_MIN, INT32_MIN);
    M(a).groundTicks = 0;
    Motor(a).ApplyGravity();
    // The fall cap -INT32_MIN wraps to itself: the cap is the smallest speed.
    EXPECT_EQ(M(a).verticalSpeed.raw, INT32_MIN / 60 * -1);

    // Strength minus resistance past the int32 range is a full push.
    CharOf(a).strength = INT32_MAX;
    // The difference is 4294967295, which 32 bits would wrap to -1, no advantage at all. Taken
    // without wrapping it is held to 100.
    CharOf(b).resistance = INT32_MIN;
    M(a).canPush = 1;
    M(a).groundTicks = 1;
    M(a).verticalSpeed = Fixed::Zero;
    M(a).moveDirection = V(100, 0, 0);
    M(a).speed = Fixed::FromRaw(1000000);
    M(a).maxSpeed = 1000000;
    M(a).acceleration = INT32_MAX;
    M(a).inputX = 1;
    Motor(a).Step();
    EXPECT_EQ(M(b).pushed, 1);
    EXPECT_GT(M(b).displacement.x.raw, 0);

    // Masses whose sum passes int32 still separate stacked fighters.
    UnitRegistry::get_Instance()->get_Units().clear();
    Unit* below = Fighter("Below", 1, V(0, 110, 0));
    Unit* above = Fighter("Above", 0, V(0, 210, 0));
    Motor(below).SetMass(INT32_MAX);
    Motor(above).SetMass(INT32_MAX);
    // The sum 4294967294 would wrap to -2 in 32 bits and turn the sign of the shares.
    Motor(above).SeparateFromUnitsBelow(above->GetPosition());
    EXPECT_EQ(M(above).pushed, 1);
}
