// Projectile rules: straight moves and gravity in raw fixed units, homing,
// lifetimes, lingering areas, keep-flying impacts and children, the
// warnings that name the object, the orbit without owner and the snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "game/combat/projectiles/BattleProjectileWorld.h"
#include "game/combat/projectiles/ProjectileRules.h"
#include "game/combat/projectiles/ProjectileWorld.h"
#include "game/flow/battle/SimulationGlobals.h"
#include "game/network/encoding/GameBinary.h"
#include "game/scene/MoverPool.h"
#include "game/services/assets/AssetManager.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/simulation/effects/HitTemplate.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/MoverFakes.h"
#include "tests/support/game/ProjectileFakes.h"

namespace
{
using namespace zz::game;
using game_test::FakeProjectileWorld;

// Builds a vector from raw units, where 100 raw is 1.00. The tests compare raw numbers so that a
// rounding difference of a single unit shows.
FixedVector3 Raw(int32_t x, int32_t y, int32_t z)
{
    return FixedVector3(Fixed::FromRaw(x), Fixed::FromRaw(y), Fixed::FromRaw(z));
}

// Puts a fake engine and a fake projectile world behind the static hooks and starts with an empty
// mover pool. The index counter is reset too, so mover numbering does not depend on which tests
// ran before.
class ProjectileTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        SimObjectTable::Teardown();
        MoverEngine::Install(&engine);
        ProjectileWorld::Install(&world);
        ProjectileRules::Install();
        MoverPool::Reset();
        Mover::ResetIndexCounter();
    }
    void TearDown() override
    {
        // The pool is emptied while the fake world and engine are still installed, so projectiles
        // that are dropped here can still reach them.
        MoverPool::Reset();
        Mover::InstallLogic(nullptr);
        ProjectileWorld::Install(nullptr);
        MoverEngine::Install(nullptr);
        GameTestWorld::TearDown();
    }
    // A shot along x with direction 1.00. At the default speed of 6.00 a second and 60 ticks a
    // second it covers raw 10 a tick, the figure many tests below rely on.
    static ProjectileDefinition Shot(int32_t kind, int32_t speed = 600, int32_t gravity = 0)
    {
        ProjectileDefinition d;
        d.id = 7;
        d.name = "shot";
        d.kind = kind;
        d.velocity = {100, 0, 0};
        d.speed = speed;
        d.gravity = gravity;
        return d;
    }
    // Spawns through the rules, as the game does. The check for null does not stop the test,
    // because gtest's ASSERT macros cannot be used in a function that returns a value.
    Mover* Fire(const ProjectileDefinition& d, FixedTransform* owner = nullptr, FixedVector3 at = {},
                const std::string& hit = "")
    {
        Mover* p = ProjectileRules::Spawn(owner, d, at, hit, 0, 0);
        EXPECT_NE(p, nullptr);
        return p;
    }
    // Compares pointers without following them, so it can be asked about a projectile that has
    // already left the pool.
    bool Active(Mover* p) const
    {
        const auto& a = MoverPool::GetActive();
        return std::find(a.begin(), a.end(), p) != a.end();
    }

    game_test::FakeMoverEngine engine;
    FakeProjectileWorld world;
};

TEST_F(ProjectileTest, StraightMovesAndGravityTruncateToWholeRawUnits)
{
    struct Case
    {
        int32_t kind, speed, gravity;
        FixedVector3 expectPosition;
        int32_t expectVelocityY;
    };
    const Case cases[] = {
        {2, 600, 0, Raw(10, 0, 0), 0},       // 1.00 x 6.00 / 60 = 0.10
        {2, 590, 0, Raw(9, 0, 0), 0},        // 5.90 / 60 truncates to 0.09
        {2, 600, 3000, Raw(10, -5, 0), -50}, // 30.00 per second: raw 50 a tick
        {2, 600, 59, Raw(10, 0, 0), 0},      // 59 / 60 removes nothing
        {0, 600, 3000, Raw(0, 0, 0), 0},     // kind 0 stands
        {9, 600, 3000, Raw(0, 0, 0), 0},     // kinds above 6 stand
    };
    // In the third case the gravity of 3000 takes 3000 / 60 = 50 from the y velocity before the
    // move. The same tick then moves y by -0.50 * 6.00 / 60, which is raw -5 and not 0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " speed " << c.speed << " gravity " << c.gravity);
        Mover* p = Fire(Shot(c.kind, c.speed, c.gravity));
        MoverPool::StepAll(1);
        EXPECT_EQ(p->GetPosition(), c.expectPosition);
        EXPECT_EQ(p->GetVelocity().y.raw, c.expectVelocityY);
        // After one tick the previous position is the place where the tick began, here the origin.
        EXPECT_EQ(p->GetPreviousPosition(), Raw(0, 0, 0));
        // Finish marks the projectile and the following tick removes it, so each case starts with
        // the earlier one gone.
        ProjectileRules::Finish(*p);
        MoverPool::StepAll(1);
    }
}

TEST_F(ProjectileTest, KindOneTakesTheOwnersFacing)
{
    FixedTransform* owner = world.AddUnit("Left", {}, 1);
    // The shot's definition still points to the right with x 100. Kind 1 mirrors it for an owner
    // who faces left, giving -100, and a tick then moves it by raw -10.
    world.Info(owner).facesRight = false;
    Mover* p = Fire(Shot(1), owner);
    EXPECT_EQ(p->GetVelocity().x.raw, -100);
    EXPECT_FALSE(p->GetFacingRight());
    MoverPool::StepAll(1);
    EXPECT_EQ(p->GetPosition().x.raw, -10);
}

TEST_F(ProjectileTest, HomingAcquiresWithoutMovingThenSteersAndStopsNearTheAim)
{
    FixedVector3 far = Raw(0, 0, 500);
    FixedTransform* enemy = world.AddUnit("Enemy", far, 2);
    // The definition's velocity points along x while the enemy stands on the z axis. A position
    // with z above 0 therefore shows that the projectile turned.
    ProjectileDefinition d = Shot(0);
    Mover* p = Fire(d);
    p->SetHoming(true); // kind 0 moves only when homing

    MoverPool::StepAll(1);
    EXPECT_EQ(p->target, enemy);
    EXPECT_EQ(p->GetPosition(), Raw(0, 0, 0)) << "the tick that acquires does not move";

    MoverPool::StepAll(1);
    EXPECT_NE(p->GetPosition(), Raw(0, 0, 0));
    EXPECT_GT(p->GetPosition().z.raw, 0) << "turned toward the target";

    // Within 0.10 of the aim point: stands still and keeps the target.
    FixedVector3 near = far + Raw(0, 0, -10);
    p->MoveTo(near);
    MoverPool::StepAll(1);
    EXPECT_EQ(p->GetPosition(), near);
    EXPECT_EQ(p->target, enemy);

    // A dead target is let go and that tick does not move either.
    world.Info(enemy).alive = false;
    // Back at the origin, far from the last aim point, a projectile that still steered would
    // visibly move.
    p->MoveTo(Raw(0, 0, 0));
    MoverPool::StepAll(1);
    EXPECT_EQ(p->target, nullptr);
    EXPECT_EQ(p->GetPosition(), Raw(0, 0, 0));
}

TEST_F(ProjectileTest, SeekingKindsSearchTheirGroupWithinTheSearchRadius)
{
    FixedTransform* owner = world.AddUnit("Owner", {}, 0);
    // 1100 raw is 11.00, just outside the radius. The owner is in group 0 and the enemy in group
    // 1, so the recorded search for 1 shows that the opposing side was asked for.
    world.AddUnit("Far", Raw(1100, 0, 0), 1);
    // Kind 5 turns homing on by itself at spawn, whereas the kind 0 shot of the test before needed
    // SetHoming.
    Mover* p = Fire(Shot(5), owner);
    EXPECT_TRUE(p->GetHoming());
    MoverPool::StepAll(1);
    ASSERT_FALSE(world.searches.empty());
    EXPECT_EQ(world.searches.back(), 1);
    EXPECT_EQ(p->target, nullptr) << "11 units away is beyond the radius of 10";
    EXPECT_EQ(p->GetPosition().x.raw, 10) << "no target: it flies on";
}

TEST_F(ProjectileTest, LifetimeEndsInTheTickTheAgeFirstExceedsItPlusOne)
{
    ProjectileDefinition d = Shot(0);
    // The age grows by 1 a tick and is compared with 5 + 1. After tick 6 the age is 6, not above
    // the limit; tick 7 ends it.
    d.lifetime = 5;
    Mover* p = Fire(d);
    for (int tick = 1; tick <= 6; ++tick)
        MoverPool::StepAll(1);
    EXPECT_TRUE(Active(p)) << "age 6 does not exceed 5 + 1";
    MoverPool::StepAll(1);
    EXPECT_FALSE(Active(p));

    // A lifetime of 0 sets no end of its own, so maxAgeTicks is what stops the projectile. It
    // lives through tick 20 and ends at age 21 with a warning, since running into this limit is
    // not the normal way to finish.
    d.lifetime = 0;
    Mover* q = Fire(d);
    q->maxAgeTicks = 20;
    // Firing without an owner already gave a warning. It is cleared so that the later checks see
    // the age warning alone.
    world.warnings.clear();
    for (int tick = 1; tick <= 20; ++tick)
        MoverPool::StepAll(1);
    EXPECT_TRUE(Active(q));
    EXPECT_TRUE(world.warnings.empty());
    MoverPool::StepAll(1);
    EXPECT_FALSE(Active(q));
    EXPECT_TRUE(world.AnyWarningHas("21")) << "the warning carries the age";
}

TEST_F(ProjectileTest, LingeringAreaTracksEachUnitAndLetsGo)
{
    FixedTransform* owner = world.AddUnit("Owner", {}, 1);
    FixedTransform* a = world.AddUnit("A", {}, 2);
    FixedTransform* b = world.AddUnit("B", {}, 2);
    ProjectileDefinition d = Shot(0);
    d.hitsUnits = true;
    d.lingering = true;
    Mover* p = Fire(d, owner);
    p->statusEffectKey = "Burn";

    // Each unit that enters gets its own effect, credited and tied to the area as its source. The
    // source is what later allows the effect to be ended for one unit and not the other.
    ProjectileRules::OnContact(*p, world.Contact(a));
    ProjectileRules::OnContact(*p, world.Contact(b));
    ASSERT_EQ(world.effects.size(), 2u);
    EXPECT_EQ(world.effects[0].target, a);
    EXPECT_EQ(world.effects[0].sourceObject, p) << "a lingering effect has the area as its source";
    EXPECT_TRUE(world.effects[0].credited);
    EXPECT_TRUE(p->GetHasHit());
    EXPECT_TRUE(world.hits.empty()) << "an area applies no hit";
    MoverPool::StepAll(1);
    EXPECT_TRUE(Active(p)) << "the area keeps going";

    // Leaving the area lets go of the effect on that unit through the world, but the projectile's
    // own reference to it stays until a bus event drops it. That is why A is still listed after
    // the next event.
    ProjectileRules::OnContactEnd(*p, world.Contact(a));
    ASSERT_EQ(world.sourcesLetGo.size(), 1u);
    EXPECT_EQ(world.sourcesLetGo[0]->target, a);

    // Events 207 and 202 both drop the reference whose effect targets the given unit: first B,
    // which leaves A, and then A, which leaves none.
    ProjectileRules::BroadcastBusEvent(207, b);
    ASSERT_EQ(p->references.size(), 1u);
    EXPECT_EQ(world.EffectTarget(p->references[0]), a);
    ProjectileRules::BroadcastBusEvent(202, a);
    EXPECT_TRUE(p->references.empty());
    ProjectileRules::BroadcastBusEvent(300, a); // other ids are ignored
}

TEST_F(ProjectileTest, KeepFlyingMarksTheHitAndTheLaterFinishSpawnsTheChild)
{
    FixedTransform* owner = world.AddUnit("Owner", {}, 1);
    FixedTransform* enemy = world.AddUnit("Enemy", {}, 2);
    // The child is found by the name "spark" among the world's definitions. Its hit comes from its
    // own defaultHitName, so it carries SparkHit and not the parent's Bolt.
    ProjectileDefinition child = Shot(2);
    child.id = 8;
    child.name = "spark";
    child.defaultHitName = "SparkHit";
    world.definitions.push_back(child);
    world.hitNames = {"Bolt", "SparkHit"};
    ProjectileDefinition d = Shot(2);
    d.hitsUnits = true;
    d.keepFlying = true;
    d.childProjectileName = "spark";
    Mover* p = Fire(d, owner, {}, "Bolt");

    // The contact applies the hit and sets the hit mark, but with keepFlying the projectile stays
    // in the pool. The mark is what Finish looks at later.
    ProjectileRules::OnContact(*p, world.Contact(enemy));
    EXPECT_EQ(world.hits, std::vector<FixedTransform*>{enemy});
    EXPECT_TRUE(p->GetHasHit());
    MoverPool::StepAll(1);
    EXPECT_TRUE(Active(p));

    // The child is spawned inside Finish, before the parent leaves the pool. It takes over the
    // parent's owner and its current position, and the next tick removes the parent alone.
    ProjectileRules::Finish(*p);
    ASSERT_EQ(world.children.size(), 1u);
    Mover* spark = world.children[0];
    EXPECT_EQ(spark->data.name, "spark");
    EXPECT_EQ(spark->hitName, "SparkHit");
    EXPECT_EQ(spark->GetMoverOwner(), owner);
    EXPECT_EQ(spark->GetPosition(), p->GetPosition());
    MoverPool::StepAll(1);
    EXPECT_FALSE(Active(p));
    EXPECT_TRUE(Active(spark));

    // Without a hit no child comes.
    Mover* miss = Fire(d, owner, {}, "Bolt");
    ProjectileRules::Finish(*miss);
    EXPECT_EQ(world.children.size(), 1u);
}

TEST_F(ProjectileTest, ABlockingUnitIsReportedAndNotHit)
{
    FixedTransform* enemy = world.AddUnit("Guard", {}, 2);
    world.Info(enemy).blocking = true;
    ProjectileDefinition d = Shot(2);
    d.hitsUnits = true;
    Mover* p = Fire(d, world.AddUnit("Owner", {}, 1));
    // The contact goes to the blocked list instead of the hit list, and the hit mark stays off. A
    // child projectile, which depends on that mark, would not follow from a block.
    ProjectileRules::OnContact(*p, world.Contact(enemy));
    EXPECT_EQ(world.blocked, std::vector<FixedTransform*>{enemy});
    EXPECT_TRUE(world.hits.empty());
    EXPECT_FALSE(p->GetHasHit());
}

TEST_F(ProjectileTest, MissingOwnerHitAndBoneWarnNamingTheObject)
{
    ProjectileDefinition d = Shot(2);
    d.name = "arrow";
    Fire(d); // no owner
    EXPECT_TRUE(world.AnyWarningHas("arrow"));
    world.warnings.clear();

    FixedTransform* owner = world.AddUnit("Owner", {}, 1);
    // The owner is present this time, so the single warning comes from the unknown hit name. It
    // names both the hit and the projectile.
    Fire(d, owner, {}, "Missing");
    ASSERT_EQ(world.warnings.size(), 1u);
    EXPECT_NE(world.warnings[0].find("Missing"), std::string::npos);
    EXPECT_NE(world.warnings[0].find("arrow"), std::string::npos);
    world.warnings.clear();

    FixedTransform* enemy = world.AddUnit("Target", {}, 2);
    Mover* p = Fire(d, owner);
    // Attaching is switched on directly on the instance. The bone Head is not found, so the
    // projectile warns and attaches to the unit's own transform.
    p->attachOnHit = true;
    p->attachBoneName = "Head";
    ProjectileRules::OnContact(*p, world.Contact(enemy));
    ASSERT_EQ(world.warnings.size(), 1u);
    for (const char* part : {"Head", "Target", "arrow"})
        EXPECT_NE(world.warnings[0].find(part), std::string::npos) << part;
    EXPECT_EQ(p->target, enemy) << "stuck to the unit itself";

    // Stuck: follows the target, the previous position untouched.
    enemy->MoveTo(Raw(300, 40, 0));
    MoverPool::StepAll(1);
    EXPECT_EQ(p->GetPosition(), Raw(300, 40, 0));
}

TEST_F(ProjectileTest, TheInstancesChildProjectilesTakeItsOwner)
{
    ProjectileDefinition d = Shot(2);
    Mover* child = Fire(d);
    ASSERT_EQ(child->moverOwner, nullptr);
    // The fake world now reports the first projectile as a child of whatever is spawned next.
    // Spawning the parent then passes its owner on to that child, which had none.
    world.childMovers = {child};
    FixedTransform* owner = world.AddUnit("Owner", {}, 1);
    Mover* parent = Fire(d, owner);
    EXPECT_EQ(parent->moverOwner, owner);
    EXPECT_EQ(child->moverOwner, owner);
    world.childMovers.clear();
}

TEST_F(ProjectileTest, AnOrbitWithoutOwnerEndsAtOnceWithTheOwnerWarning)
{
    ProjectileDefinition d = Shot(4);
    d.orbitRadius = 100;
    d.orbitStep = 90;
    // Without an owner there is no centre to circle. The spawn still succeeds, but the first tick
    // removes the projectile without a call to Finish.
    Mover* p = Fire(d);
    EXPECT_TRUE(world.AnyWarningHas("owner"));
    MoverPool::StepAll(1);
    EXPECT_FALSE(Active(p));

    // With an owner it circles: a quarter turn swings x by R x 0.10.
    FixedTransform* owner = world.AddUnit("Owner", {}, 1);
    Mover* q = Fire(d, owner);
    MoverPool::StepAll(1);
    EXPECT_TRUE(Active(q));
    // The angle goes from 0 to 90 degrees in the first tick. With the sine at 1 and a radius of
    // 1.00, x moves by 1.00 * 0.10, which is raw 10.
    EXPECT_EQ(q->GetPosition().x.raw, 10);
    EXPECT_EQ(q->GetOrbitAngle(), 90);
}

TEST_F(ProjectileTest, StateRoundTripsThroughASnapshot)
{
    world.definitions.push_back(Shot(2, 600, 3000));
    world.definitions.back().lifetime = 30;
    Mover* p = Fire(world.definitions.back(), nullptr, Raw(5, 6, 7), "Bolt");
    p->SetHoming(true);
    p->SetHasHit(true);
    p->state.auxWide = 0x1122334455667788; // reserved bytes survive
    // One tick is run so that the position, velocity and age differ from their starting values; a
    // field that was not written would otherwise go unnoticed.
    MoverPool::StepAll(1);

    MemoryStream stream(512);
    GameBinaryWriter writer(stream);
    p->WriteState(writer);
    size_t written = stream.Position();

    game_test::TestMover copy;
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    copy.ReadState(reader);
    // The reader must end exactly where the writer did. A snapshot is one run of bytes without
    // gaps, so a difference here would shift whatever is read next.
    EXPECT_EQ(stream.Position(), written);
    // Comparing the whole struct byte by byte also covers the reserved fields that have no getter,
    // such as auxWide set above.
    EXPECT_EQ(std::memcmp(&copy.state, &p->state, sizeof(MoverState)), 0);
    EXPECT_EQ(copy.GetPosition(), p->GetPosition());
    EXPECT_EQ(copy.data.name, "shot");
    EXPECT_EQ(copy.hitName, "Bolt");
    // The definition says 30 and the projectile stores 30 + 1, the limit its age is compared with.
    EXPECT_EQ(copy.GetLifetime(), 31);
}

TEST_F(ProjectileTest, TheColliderTakesLayerFiveAndTheHitsContactTag)
{
    // The body is used through a raw pointer below, so the rooted handle stays in scope for the
    // whole test.
    script::Rooted<script::Object> rooted(script::New<BoxCollisionBody>());
    auto* body = static_cast<BoxCollisionBody*>(rooted.Get());
    HitTemplate hit;
    hit.contactTag = 42;
    struct Case
    {
        HitTemplate* hit;
        bool hitsUnits, lingering;
        int32_t tag;
    };
    const Case cases[] = {{&hit, true, false, 42}, {nullptr, false, true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        ProjectileDefinition d = Shot(2);
        d.hitsUnits = c.hitsUnits;
        d.lingering = c.lingering;
        Mover* p = Fire(d);
        p->collider = body;
        p->hitTemplate = c.hit;
        // No case expects -1, so a tag of 0 in the second case has to have been written and cannot
        // be left over.
        body->SetContactTag(-1);
        // Calls the battle's own world directly, although the fixture has the fake one installed.
        BattleProjectileWorld::Instance().SetupCollider(*p);
        EXPECT_EQ(body->GetLayer(), 5);
        EXPECT_EQ(body->GetContactTag(), c.tag);
        // The same body serves both cases. The first sets onEnter and the second expects it unset,
        // so the setup must also clear a callback that the new projectile does not want.
        EXPECT_EQ(body->onEnter.IsSet(), c.hitsUnits);
        EXPECT_EQ(body->onExit.IsSet(), c.lingering);
        // The projectile stays in the pool after this pass, so it gives up its pointer to the body
        // here.
        p->collider = nullptr;
    }
}

TEST_F(ProjectileTest, ASceneProjectileTakesItsTransformAtStartOnlyWhilePlacementIsPending)
{
    ProjectileDefinition d = Shot(2);
    d.trailEffectName = "Trail";
    Mover* p = Fire(d);
    // The record is emptied after spawning, so a "Trail" found later was started by Start and not
    // by Fire.
    world.started.clear();

    world.transformPosition = Raw(125, -30, 7);
    p->SetPendingPlacement(true);
    p->Start();
    EXPECT_EQ(p->GetPosition(), Raw(125, -30, 7));
    EXPECT_EQ(world.started, std::vector<std::string>{"Trail"}) << "placed, then launched";

    // The transform moves but placement is no longer pending. Start then neither moves the
    // projectile nor launches it a second time, so the trail count stays at 1.
    world.transformPosition = Raw(900, 0, 0);
    p->SetPendingPlacement(false);
    p->Start();
    EXPECT_EQ(p->GetPosition(), Raw(125, -30, 7)) << "a spawned projectile keeps its place";
    EXPECT_EQ(world.started.size(), 1u);

    // Engine coordinates to hundredths, ties to even.
    const std::pair<float, int32_t> rounding[] = {{0.125f, 12}, {0.375f, 38}, {-0.125f, -12}, {2.5f, 250}, {0.014f, 1}};
    // 0.125 is exactly 12.5 hundredths and goes to the even 12, while 0.375 is 37.5 and goes to
    // 38. The 1.4 hundredths of the last value are no tie and round to 1.
    for (const auto& [value, raw] : rounding)
        EXPECT_EQ(ProjectileRules::RoundToHundredths(value).raw, raw) << value;
}

TEST_F(ProjectileTest, TableValuesAtTheInt32LimitsStayDefined)
{
    // The longest lifetime stays the longest rather than wrapping to "unlimited".
    ProjectileDefinition d = Shot(2);
    // Spawning adds 1 to a lifetime, which would overflow here. The stored value therefore stays
    // at INT32_MAX.
    d.lifetime = INT32_MAX;
    Mover* p = Fire(d);
    EXPECT_EQ(p->GetLifetime(), INT32_MAX);
    MoverPool::StepAll(1);
    EXPECT_TRUE(Active(p));
    ProjectileRules::Finish(*p);

    // Homing with the largest turn rate turns toward the target.
    FixedTransform* enemy = world.AddUnit("Enemy", Raw(0, 0, 500), 2);
    Mover* h = Fire(Shot(0));
    h->turnRate = INT32_MAX;
    h->SetHoming(true);
    // The first tick finds the enemy without moving and the second one steers, so two are needed
    // before z can change.
    MoverPool::StepAll(1);
    MoverPool::StepAll(1);
    EXPECT_EQ(h->target, enemy);
    EXPECT_GT(h->GetPosition().z.raw, 0);
    ProjectileRules::Finish(*h);

    // An orbit step near the limit turns by its true remainder of 360.
    FixedTransform* owner = world.AddUnit("Owner", {}, 1);
    ProjectileDefinition o = Shot(4);
    o.orbitRadius = 100;
    // 2147483647 is 5965232 * 360 + 127. Three ticks give 127, 254 and 381 - 360 = 21, so the step
    // has to be reduced before it is added to the angle.
    o.orbitStep = INT32_MAX; // 127 degrees past a whole number of turns
    Mover* q = Fire(o, owner);
    std::vector<int32_t> angles;
    for (int tick = 0; tick < 3; ++tick)
    {
        MoverPool::StepAll(1);
        angles.push_back(q->GetOrbitAngle());
    }
    EXPECT_EQ(angles, (std::vector<int32_t>{127, 254, 21}));
    ProjectileRules::Finish(*q);


    // Engine coordinates beyond the raw range saturate; NaN is 0, on every architecture.
    const std::pair<float, int32_t> rounding[] = {{3e7f, INT32_MAX},
                                                  {-3e7f, INT32_MIN},
                                                  {std::numeric_limits<float>::infinity(), INT32_MAX},
                                                  {-std::numeric_limits<float>::infinity(), INT32_MIN},
                                                  {std::numeric_limits<float>::quiet_NaN(), 0},
                                                  {21474836.0f, 2147483600}};
    // 3e7 times 100 is 3e9, above the largest raw value 2147483647, so it stops there. The last
    // value gives 2147483600, which still fits and must come through exactly. Converting an
    // out-of-range float or NaN to an integer is undefined in C++, so these cases must be caught
    // before the cast.
    for (const auto& [value, raw] : rounding)
        EXPECT_EQ(ProjectileRules::RoundToHundredths(value).raw, raw) << value;
}

TEST_F(ProjectileTest, TheResourceEntryGoesBackToTheAssetManagerOnDespawn)
{
    Mover* p = Fire(Shot(2));
    auto entry = std::make_shared<ResourceEntry>(ResourceEntry{nullptr, "Projectiles/Arrow"});
    p->SetResourceEntry(entry);
    MoverPool::StepAll(1);
    // While the projectile flies it keeps its entry. The entry is handed back in the tick that
    // removes the projectile, and the pointer on the projectile is then null.
    EXPECT_TRUE(world.resourcesReleased.empty());
    ProjectileRules::Finish(*p);
    MoverPool::StepAll(1);
    ASSERT_EQ(world.resourcesReleased.size(), 1u);
    EXPECT_EQ(world.resourcesReleased[0], entry);
    EXPECT_EQ(p->GetResourceEntry(), nullptr);

    // Released once: a later despawn without an entry hands nothing.
    p->ReleaseResourceEntry();
    Mover* q = Fire(Shot(2));
    ProjectileRules::Finish(*q);
    MoverPool::StepAll(1);
    EXPECT_EQ(world.resourcesReleased.size(), 1u);
}

// The hits each side landed travel in the snapshot's globals: a tick taken
// again from a snapshot (a rollback, the round-trip check) counts its hits
// once, on the counts it went back to.
TEST(BattleProjectileWorldTest, TheHitCountsAreRestoredWithTheSnapshot)
{
    BattleProjectileWorld::InstallSnapshotItem();
    ASSERT_TRUE(SimulationGlobals::HasItem(SimulationGlobals::HitCounts));
    SimulationGlobals globals;
    // The two sides get different counts so that a swapped order would show.
    BattleProjectileWorld::hitsLanded[0] = 19;
    BattleProjectileWorld::hitsLanded[1] = 31;
    MemoryStream stream(4096);
    {
        GameBinaryWriter w(stream);
        globals.WriteState(w);
    }
    const size_t end = stream.Position();
    // The two counts are the last 8 bytes written, so the offset end - 8 is where the first of
    // them begins. The description of that offset has to name the hit counts.
    EXPECT_NE(globals.DescribeStateField(static_cast<int32_t>(end) - 8).find("hits landed"), std::string::npos);
    // Twice the saved counts, as if the same tick had been counted again. Reading the snapshot
    // must replace these numbers, not add to them.
    BattleProjectileWorld::hitsLanded[0] = 38;
    BattleProjectileWorld::hitsLanded[1] = 62;
    stream.SetPosition(0);
    GameBinaryReader r(stream);
    globals.ReadState(r);
    EXPECT_EQ(stream.Position(), end);
    EXPECT_EQ(BattleProjectileWorld::hitsLanded[0], 19);
    EXPECT_EQ(BattleProjectileWorld::hitsLanded[1], 31);
    // The counts are static and outlive the test, so they are put back to their starting state.
    BattleProjectileWorld::ResetHitCounts();
}

} // namespace
