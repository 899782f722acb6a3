// The fighters' effect spawners over a fake engine scene and a recording
// effect interface: attach-point registration and lookup, attached,
// detached and ground-snapped spawns, the ground-projected spawn, slots,
// the release paths and the message tables of both spawners.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine-api/Transform.h"
#include "game/combat/animation/AnimationPlayer.h"
#include "game/effects/VfxInstance.h"
#include "game/simulation/effects/HitTemplate.h"
#include "game/simulation/effects/StatusEffect.h"
#include "game/simulation/presentation/EffectSpawners.h"
#include "game/simulation/units/CharacterModel.h"
#include "game/simulation/units/Unit.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeEffectsEngine.h"
#include "tests/support/game/RecordingUnitVfx.h"

namespace
{
using namespace zz::game;
using Engine = game_test::FakeEffectsEngine;
using Scene = game_test::FakeUnitScene;
using ZazavEngine::GameObject;
using ZazavEngine::Vector3;
using M = EffectSpawnerMessages;

// The fake scene's transforms are unrotated: directions pass unchanged.
void TransformDirection(ZazavEngine::Transform*, Vector3* direction, Vector3* result)
{
    *result = *direction;
}

// Compares component by component with an absolute tolerance of 1e-4, which forgives float
// rounding but still tells apart the 0.01 by which a ground snap lifts an effect.
void ExpectNear(Vector3 actual, Vector3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Puts one model with both of its spawners into the fake scene and records what they ask of the
// effect interface. Expected coordinates in the tests come from the positions set here: the model
// at (10, 0, 0) and its hand at (11, 5, 0), so an offset of (0, 1, 0) at the hand lands at (11, 6,
// 0). The fixtures further down derive from this one and add a unit.
class EffectSpawnerTest : public game_test::GameTestWorld
{
protected:
    // The scene has to be complete before Setup runs, because Setup makes the spawners and
    // registers their attach points from the paths. A child added or destroyed later would not
    // change what was registered.
    void SetUp() override
    {
        GameTestWorld::SetUp();
        Engine::Install(&roots);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_CALL_TransformDirection(ZazavEngine.Transform,"
                                "ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
                                &TransformDirection);
        IUnitVfx::Install(&vfx);
        modelObject = Scene::NewObject("hero");
        Scene::positions[Scene::transformOf[modelObject]] = Vector3{10, 0, 0};
        handL = Scene::Child(modelObject, "Rig/Arm/HandL");
        Scene::positions[Scene::transformOf[handL]] = Vector3{11, 5, 0};
        Scene::Child(modelObject, "Other/HandL");
        footR = Scene::Child(modelObject, "Rig/FootR");
        body = Scene::Child(modelObject, EffectSpawnerBase::kChildAName);
        // Destroyed before Setup, so its path names an object that did exist. "Rig/Missing" below
        // covers the other case, a path that was never there.
        GameObject* gone = Scene::Child(modelObject, "Rig/Gone");
        Scene::Destroy(gone);
        model = Scene::Add<CharacterModel>(modelObject);
        model->animation = Scene::Add<AnimationPlayer>(modelObject);
        model->Setup(CharacterModelDefinition{
            "units", {}, {"Rig/Arm/HandL", "Other/HandL", "Rig/FootR", "Rig/Gone", "Rig/Missing"}});
        // The tests reach into lists and slots of the concrete classes, hence the casts. A fatal
        // failure in SetUp makes gtest skip the test body, so the tests use both pointers
        // unchecked.
        a = static_cast<EffectSpawnerA*>(model->spawnerA);
        b = static_cast<EffectSpawnerB*>(model->spawnerB);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
    }
    // The recorder is a member and dies with the fixture, so it is uninstalled first; otherwise
    // the interface would keep a pointer to a dead object. The roots are let go while the world
    // still stands.
    void TearDown() override
    {
        IUnitVfx::Install(nullptr);
        roots.clear();
        GameTestWorld::TearDown();
    }
    // A total over the whole log, not a count since the last call. Tests compare it with a known
    // total or take a value before the step they check.
    static int SpawnerWarnings()
    {
        int n = 0;
        for (const game_test::LogEntry& e : game_test::Log())
            n += e.type == 2 && e.text.find("EffectSpawner") != std::string::npos;
        return n;
    }
    void Scale(float s) { Scene::scales[Scene::transformOf[modelObject]] = Vector3{s, s, s}; }
    // Leaves the record's other fields at their defaults, so a test that needs a flag or an offset
    // has to set it itself.
    static EffectSpawnRecordA RecordA(const std::string& name, const std::string& attach)
    {
        EffectSpawnRecordA r;
        r.effectName = name;
        r.attachName = attach;
        return r;
    }

    std::vector<script::Rooted<script::Object>> roots;
    // Its switches steer what the spawners get back: spawning false makes spawns return null, and
    // groundY and castDistance are the results of the ground ray and the cast, where an empty
    // value is a miss. Of() picks the recorded calls of one kind, in order.
    game_test::RecordingUnitVfx vfx;
    GameObject* modelObject = nullptr;
    GameObject* handL = nullptr;
    GameObject* footR = nullptr;
    GameObject* body = nullptr;
    CharacterModel* model = nullptr;
    EffectSpawnerA* a = nullptr;
    EffectSpawnerB* b = nullptr;
};

TEST_F(EffectSpawnerTest, RegistersUnderTheLastPathPartOnceAndSkipsDestroyedAndMissingPaths)
{
    // Both spawners get the same path list and must register alike. The casts give the braced list
    // a single element type. Of the five paths, two are left: HandL and FootR.
    for (EffectSpawnerBase* s : {static_cast<EffectSpawnerBase*>(a), static_cast<EffectSpawnerBase*>(b)})
    {
        EXPECT_EQ(s->attachPointsByName.size(), 2u);
        EXPECT_EQ(s->FindAttachPoint("HandL"), handL); // the second path with that last part is ignored
        EXPECT_EQ(s->FindAttachPoint("FootR"), footR);
        EXPECT_EQ(s->attachPointsByName.count("Gone"), 0u);
        EXPECT_EQ(s->attachPointsByName.count("Missing"), 0u);
    }
    // Two warnings per spawner: the destroyed point and the missing path.
    EXPECT_EQ(SpawnerWarnings(), 4);
    // An unknown name is null for both spawners, but only B logs it: the total stays 4 after A's
    // lookup and becomes 5 after B's.
    EXPECT_EQ(a->FindAttachPoint("Nowhere"), nullptr);
    EXPECT_EQ(SpawnerWarnings(), 4);
    EXPECT_EQ(b->FindAttachPoint("Nowhere"), nullptr);
    // Fatal on purpose: the next line reads the newest log entry and needs it to be B's warning.
    ASSERT_EQ(SpawnerWarnings(), 5);
    const std::string& warning = game_test::Log().back().text;
    EXPECT_NE(warning.find("Nowhere"), std::string::npos);
    EXPECT_NE(warning.find("hero"), std::string::npos);
    a->RegisterAttachPoints(nullptr); // nothing for a missing array
}

TEST_F(EffectSpawnerTest, PointsOfferedByTheFighterAnswerAfterTheModelsOwn)
{
    // Handed to a fighter of its own object, a spawner also finds the
    // fighter's points (its aura, which hiding the fighter switches) and the
    // bones offered to it; the model's registered point of a name wins.
    GameObject* aura = Scene::NewObject("Aura");
    GameObject* otherHand = Scene::NewObject("HandL");
    for (EffectSpawnerBase* s : {static_cast<EffectSpawnerBase*>(a), static_cast<EffectSpawnerBase*>(b)})
    {
        // These points live apart from attachPointsByName, which is asked first. So "HandL" still
        // gives the model's hand and not otherHand, while "Aura", unknown to the map, is found
        // here.
        s->attachPoints = {{"Aura", aura}, {"HandL", otherHand}};
        EXPECT_EQ(s->FindAttachPoint("Aura"), aura);
        EXPECT_EQ(s->FindAttachPoint("HandL"), handL);
        // Resolving must use the same lookup. If it missed the offered points, "Aura" would fall
        // back to the model's object.
        EXPECT_EQ(s->ResolveAttach("Aura"), aura);
    }
    const int before = SpawnerWarnings();
    EXPECT_EQ(b->FindAttachPoint("Aura"), aura);
    EXPECT_EQ(SpawnerWarnings(), before); // found: spawner B does not warn
}

// The second-kind pool over the effect pool: a pooled effect carries its
// second-kind component, made once and kept as the object is reused, and a
// release reaches the pooled effect only while it is still the one spawned.
class PooledEffects final : public IUnitVfx
{
public:
    // Stands in for the pool: it notes each name asked for and hands out whatever next holds.
    // Null, the initial value, plays a pool with nothing to give.
    VfxInstance* SpawnAttached(const std::string& name, GameObject*, IVfxListener*, Vector3, float) override
    {
        names.push_back(name);
        return next;
    }
    void Release(VfxInstance* effect) override { released.push_back(effect); }
    VfxInstance* next = nullptr;
    std::vector<std::string> names;
    std::vector<VfxInstance*> released;
};

// SpawnSecondary and ReleaseSecondary work on top of SpawnAttached and Release. The component
// remembers the effect's spawnTick from its spawn, and a release goes through only while the two
// still agree. Here the first spawn notes 40, the tick then becomes 95 and the release is dropped;
// the second spawn notes 95 and its release passes.
TEST_F(EffectSpawnerTest, SecondKindEffectsArePooledEffectsWithTheirOwnComponent)
{
    PooledEffects pool;
    VfxInstance* effect = Scene::Add<VfxInstance>(Scene::NewObject("spark"));
    effect->spawnTick = 40;
    // The qualified call runs the body in IUnitVfx itself. The request still reaches the pool, so
    // this failed spawn is the first of the three "spark" entries checked at the end.
    EXPECT_EQ(pool.IUnitVfx::SpawnSecondary("spark", modelObject, Vector3{0, 1, 0}), nullptr); // none pooled
    pool.next = effect;
    SecondaryVfxEffect* first = pool.IUnitVfx::SpawnSecondary("spark", modelObject, Vector3{0, 1, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->instance, effect);
    // Dirties the component so that the reset on reuse can be seen: the flag must be false and the
    // parameter 0 again after the second spawn.
    first->spawnerFlag = true;
    first->parameter = 7;
    // Ran out, then spawned again for someone else (another tick): the old
    // holder's release leaves it alone.
    effect->spawnTick = 95;
    pool.IUnitVfx::ReleaseSecondary(first);
    EXPECT_TRUE(pool.released.empty());
    SecondaryVfxEffect* again = pool.IUnitVfx::SpawnSecondary("spark", modelObject, Vector3{0, 0, 0});
    EXPECT_EQ(again, first); // the same component, reset
    EXPECT_FALSE(again->spawnerFlag);
    EXPECT_EQ(again->parameter, 0);
    pool.IUnitVfx::ReleaseSecondary(again);
    pool.IUnitVfx::ReleaseSecondary(again); // once only
    EXPECT_EQ(pool.released, std::vector<VfxInstance*>{effect});
    pool.IUnitVfx::PlaySecondary("", modelObject); // no name: nothing asked
    pool.IUnitVfx::PlaySecondary("glow", modelObject);
    // The three "spark" entries are the failed spawn, the first and the repeated one. Releases ask
    // for no effect, and the empty name adds no entry.
    EXPECT_EQ(pool.names, (std::vector<std::string>{"spark", "spark", "spark", "glow"}));
}

// Resolving never gives null in these cases. An empty name and an unknown one both end at the
// model's own object, so an effect with a wrong attach name still shows on the fighter.
TEST_F(EffectSpawnerTest, AttachNamesResolveToPointsBodyChildOrTheOwner)
{
    struct Case
    {
        std::string attach;
        GameObject* expected;
    };
    for (const Case& c : std::vector<Case>{
             {"HandL", handL}, {EffectSpawnerBase::kBodyAttachName, body}, {"", modelObject}, {"Nowhere", modelObject}})
        EXPECT_EQ(a->ResolveAttach(c.attach), c.expected) << c.attach;
}

TEST_F(EffectSpawnerTest, AttachedSpawnsFollowTheAnimationSpeedAndAreTracked)
{
    model->animation->SetSpeedPercentB(50);
    // The three flags are detach, ground snap and leave untracked, followed by the offset. At 50
    // percent animation speed an attached effect plays at 0.5.
    VfxInstance* tracked = a->Spawn("spark", "HandL", false, false, false, 1, 2, 3);
    VfxInstance* untracked = a->Spawn("spark", "HandL", false, false, true, 0, 0, 0);
    ASSERT_NE(tracked, nullptr);
    auto attached = vfx.Of("attached");
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_EQ(attached[0].parent, handL);
    EXPECT_FLOAT_EQ(attached[0].speed, 0.5f);
    ExpectNear(attached[0].offset, {1, 2, 3});
    // The mark and the list are separate things: both effects carry OwnedFlag, but only the one
    // spawned without the third flag enters the list that the release methods walk.
    EXPECT_TRUE(tracked->OwnedFlag);
    EXPECT_TRUE(untracked->OwnedFlag);
    EXPECT_EQ(a->spawned, std::vector<VfxInstance*>{tracked});

    // Switched-off effects come back as none and are not tracked.
    vfx.spawning = false;
    EXPECT_EQ(a->Spawn("spark", "HandL", false, false, false, 0, 0, 0), nullptr);
    EXPECT_EQ(a->spawned.size(), 1u);
}

// A detached spawn is placed at a world position instead of under a parent, and ignores the
// animation's 50 percent. Unsnapped it takes the hand plus the offset, (11, 5, 0) + (0, 1, 0).
// Snapped, the height comes from the ground instead: 2 + 0.01 lift + 1 offset = 3.01.
TEST_F(EffectSpawnerTest, DetachedSpawnsPlayAtNormalSpeedAtTheGroundWhenSnapped)
{
    model->animation->SetSpeedPercentB(50);
    vfx.groundY = 2.0f;
    VfxInstance* plain = a->Spawn("dust", "HandL", true, false, false, 0, 1, 0);
    VfxInstance* snapped = a->Spawn("dust", "HandL", true, true, false, 0, 1, 0);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(snapped, nullptr);
    auto at = vfx.Of("at");
    ASSERT_EQ(at.size(), 2u);
    ExpectNear(at[0].offset, {11, 6, 0});
    ExpectNear(at[1].offset, {11, 3.01f, 0});
    EXPECT_FLOAT_EQ(at[0].speed, 1.0f);
    EXPECT_FLOAT_EQ(at[1].speed, 1.0f);
    // Only the snapped spawn looks for ground. Its ray starts 100 above the attach point, 5 + 100
    // = 105, and leaves the offset out of the start height.
    ASSERT_EQ(vfx.rays.size(), 1u);
    ExpectNear(vfx.rays[0].origin, {11, 105, 0});
    EXPECT_EQ(vfx.rays[0].mask, IUnitVfx::kDefaultRayLayers);
    EXPECT_FLOAT_EQ(vfx.rays[0].maxDistance, 1000.0f);
    EXPECT_TRUE(a->spawned.empty()); // detached effects are never tracked

    // No ground under it: the attach point's height.
    vfx.groundY.reset();
    // Without a hit the height is exactly the hand's 5; the 0.01 lift belongs to a found ground
    // only, and the tolerance in ExpectNear would show it.
    a->Spawn("dust", "HandL", true, true, false, 0, 0, 0);
    ExpectNear(vfx.Of("at").back().offset, {11, 5, 0});
}

// The cast works at world scale, the effect's offset in the model's own. At scale 2 the offset of
// 2 becomes a cast of length 4 and the reach of 0.5 a radius of 1. The hit at distance 3 is
// divided by the scale again, 3 / 2 = 1.5, and the extra (0, 1, 0) is added unscaled.
TEST_F(EffectSpawnerTest, GroundProjectedSpawnScalesTheCastHitBackIntoTheModel)
{
    Scale(2.0f);
    model->animation->SetSpeedPercentB(50);
    GroundProjectedRecord r;
    r.firstKindName = "slash";
    r.secondKindName = "slashB";
    r.offset = {2, 0, 0};
    r.extra = {0, 1, 0};
    r.reach = 0.5f;
    vfx.castDistance = 3.0f;
    EXPECT_TRUE(a->HandleMessage(M::GroundProjected, &r));
    auto attached = vfx.Of("attached");
    ASSERT_EQ(attached.size(), 1u);
    ExpectNear(attached[0].offset, {1.5f, 1, 0});
    EXPECT_EQ(attached[0].parent, modelObject);
    // Unlike a plain attached spawn, this one does not follow the animation speed, which is 50
    // percent here.
    EXPECT_FLOAT_EQ(attached[0].speed, 1.0f);
    ASSERT_EQ(vfx.casts.size(), 1u);
    ExpectNear(vfx.casts[0].origin, {10, 1.2f, 0});
    ExpectNear(vfx.casts[0].direction, {1, 0, 0});
    EXPECT_FLOAT_EQ(vfx.casts[0].radius, 1.0f);
    EXPECT_FLOAT_EQ(vfx.casts[0].maxDistance, 4.0f);
    EXPECT_EQ(vfx.casts[0].mask, 0x3001);
    EXPECT_EQ(a->spawned.size(), 1u);

    // A miss keeps the scaled offset; detach unparents, ground snap lands.
    vfx.castDistance.reset();
    // With no cast hit nothing is divided back: x stays at the scaled 2 * 2 = 4. The snap then
    // sets the height from the ground alone, -1 + 0.01 = -0.99; the extra height of 1 is not
    // added, unlike in a snapped Spawn.
    vfx.groundY = -1.0f;
    r.detach = true;
    r.groundSnap = true;
    EXPECT_TRUE(a->HandleMessage(M::GroundProjected, &r));
    ExpectNear(vfx.Of("attached").back().offset, {4, 1, 0});
    // Even with detach set, the effect is first spawned attached, which is why the offset above is
    // found under "attached". Its parent is cleared afterwards.
    VfxInstance* effect = a->spawned.back();
    ZazavEngine::Transform* t = Scene::transformOf[effect];
    EXPECT_EQ(Scene::parents[t], nullptr);
    EXPECT_FLOAT_EQ(Scene::positions[t].y, -0.99f);
    EXPECT_EQ(vfx.rays.back().mask, 0x3001);

    // Spawner B projects its own kind's effect the same way.
    vfx.castDistance = 3.0f;
    // One record serves both spawners: A reads firstKindName and B secondKindName. With the cast
    // hit and flags back as at first, B must reach the same (1.5, 1, 0).
    r.detach = r.groundSnap = false;
    EXPECT_TRUE(b->HandleMessage(M::GroundProjected, &r));
    auto secondary = vfx.Of("secondary");
    ASSERT_EQ(secondary.size(), 1u);
    EXPECT_EQ(secondary[0].name, "slashB");
    ExpectNear(secondary[0].offset, {1.5f, 1, 0});

    // No effect back: handled, nothing tracked.
    vfx.spawning = false;
    // A true result says that the spawner knows the message, not that an effect came of it.
    size_t before = a->spawned.size();
    EXPECT_TRUE(a->HandleMessage(M::GroundProjected, &r));
    EXPECT_EQ(a->spawned.size(), before);
}

// This message is strict: a null or foreign record raises. The other messages answer such an
// argument with false, as the table test below shows.
TEST_F(EffectSpawnerTest, GroundProjectedRecordIsRequired)
{
    EffectSpawnRecordA other;
    EXPECT_NE(game_test::Raised([&] { a->HandleMessage(M::GroundProjected, nullptr); }), nullptr);
    EXPECT_NE(game_test::Raised([&] { b->HandleMessage(M::GroundProjected, &other); }), nullptr);
}

// The attach name picks the slot: names 1 and 4 share slot 0, which is what makes the second
// message replace the first effect. The slot holds one effect and its effect name; the old effect
// is released when a new one takes its place.
TEST_F(EffectSpawnerTest, SlotSpawnsReplaceTheSlotsEffect)
{
    EffectSpawnRecordA first = RecordA("glow1", AttachPointNames::Name1);
    EffectSpawnRecordA second = RecordA("glow4", AttachPointNames::Name4);
    EXPECT_TRUE(a->HandleMessage(M::SlotSpawnA, &first));
    VfxInstance* held = a->slotEffects[0];
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(vfx.Of("release").empty());
    EXPECT_TRUE(a->HandleMessage(M::SlotSpawnA, &second));
    auto released = vfx.Of("release");
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].effect, held);
    EXPECT_NE(a->slotEffects[0], held);
    EXPECT_EQ(a->GetSlotNames()[0], "glow4");
    EXPECT_EQ(a->slotEffects[1], nullptr);
    EXPECT_TRUE(a->spawned.empty()); // slot spawns of A are untracked

    // A name without a slot spawns and holds nothing; a destroyed held
    // effect is not released again.
    EffectSpawnRecordA loose = RecordA("glow", "");
    EXPECT_TRUE(a->HandleMessage(M::SlotSpawnA, &loose));
    EXPECT_EQ(a->GetSlotNames()[1], "");
    // The slot still refers to the destroyed effect when the next spawn arrives. The release count
    // must stay at 1, the one from the earlier replacement.
    Scene::Destroy(a->slotEffects[0]);
    EffectSpawnRecordA third = RecordA("glow1b", AttachPointNames::Name1);
    EXPECT_TRUE(a->HandleMessage(M::SlotSpawnA, &third));
    EXPECT_EQ(vfx.Of("release").size(), 1u);

    // Spawner B: name 3 goes to slot 1, and its slot spawns are tracked.
    EffectSpawnRecordB rb;
    rb.effectName = "ringB";
    rb.attachName = AttachPointNames::Name3;
    EXPECT_TRUE(b->HandleMessage(M::SlotSpawnB, &rb));
    EXPECT_NE(b->slotEffects[1], nullptr);
    EXPECT_EQ(b->GetSlotNames()[1], "ringB");
    // The spawners differ here: B puts its slot effects on its list too, so ReleaseAll reaches
    // them there, while A's list stayed empty.
    EXPECT_EQ(b->spawned.size(), 1u);
}

TEST_F(EffectSpawnerTest, MessageTablesTestTheRecordType)
{
    EffectSpawnRecordA ra = RecordA("spark", "HandL");
    EffectSpawnRecordB rb;
    rb.effectName = "spark";
    EffectPlayRecordB play;
    play.effectName = "flare";
    play.attachName = "FootR";
    struct Case
    {
        EffectSpawnerBase* spawner;
        uint32_t id;
        DataObject* argument;
        bool result;
    };
    // A row is true only when the spawner knows the id and the record has the right type. A
    // refuses B's id even with B's record, and B refuses A's. The counts after the loop show that
    // the false rows had no effect: one attached spawn from A, one tracked effect and one play
    // from B.
    for (const Case& c : std::vector<Case>{{a, M::SpawnA, &ra, true},
                                           {a, M::SpawnA, &rb, false},
                                           {a, M::SlotSpawnA, &rb, false},
                                           {a, M::SpawnB, &rb, false},
                                           {a, 0x12345678u, &ra, false},
                                           {b, M::SpawnB, &rb, true},
                                           {b, M::SpawnB, &ra, false},
                                           {b, M::SlotSpawnB, nullptr, false},
                                           {b, M::PlayB, &play, true},
                                           {b, M::PlayB, &rb, false},
                                           {b, M::SpawnA, &ra, false}})
        EXPECT_EQ(c.spawner->HandleMessage(c.id, c.argument), c.result) << std::hex << c.id;
    EXPECT_EQ(vfx.Of("attached").size(), 1u);
    EXPECT_EQ(a->spawned.size(), 1u);
    auto plays = vfx.Of("play");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].parent, footR);
    EXPECT_EQ(b->spawned.size(), 1u); // plays are not tracked
}

TEST_F(EffectSpawnerTest, SpawnerBMarksItsEffectsWithTheParameter)
{
    SecondaryVfxEffect* e = b->Spawn("aura", "FootR", 7, 0, 1, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->spawnerFlag);
    EXPECT_EQ(e->parameter, 7);
    EXPECT_EQ(vfx.Of("secondary")[0].parent, footR);
    vfx.spawning = false;
    // A failed spawn returns null before anything is marked or listed, so the list still holds
    // just the first effect.
    EXPECT_EQ(b->Spawn("aura", "FootR", 7, 0, 0, 0), nullptr);
    EXPECT_EQ(b->spawned, std::vector<SecondaryVfxEffect*>{e});
}

// The three effects stand for the three states a release can meet: marked and live, unmarked,
// destroyed. The count of releases is followed through each path: 1 after ReleaseSpawned, 2 after
// OnEffectEnded and 3 after ReleaseAll.
TEST_F(EffectSpawnerTest, ReleasePaths)
{
    VfxInstance* e1 = a->Spawn("one", "HandL", false, false, false, 0, 0, 0);
    VfxInstance* e2 = a->Spawn("two", "HandL", false, false, false, 0, 0, 0);
    VfxInstance* e3 = a->Spawn("three", "HandL", false, false, false, 0, 0, 0);
    e2->OwnedFlag = false;
    Scene::Destroy(e3);

    a->ReleaseSpawned(); // marked and live only; the list stays
    auto released = vfx.Of("release");
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].effect, e1);
    EXPECT_EQ(a->spawned.size(), 3u);

    a->OnEffectEnded(true, e1); // kept: nothing
    EXPECT_EQ(a->spawned.size(), 3u);
    // The effect is released a second time because ReleaseSpawned left it on the list. This call
    // takes it off, so the repeated one below finds no entry and does nothing.
    a->OnEffectEnded(false, e1);
    EXPECT_EQ(vfx.Of("release").size(), 2u);
    EXPECT_EQ(a->spawned.size(), 2u);
    a->OnEffectEnded(false, e1); // no longer tracked
    EXPECT_EQ(vfx.Of("release").size(), 2u);

    a->ReleaseAll(); // live ones, marked or not; the list empties
    // The earlier result is a copy taken before these calls, so it has to be fetched again. The
    // third release is e2; the destroyed e3 is dropped from the list without one.
    released = vfx.Of("release");
    ASSERT_EQ(released.size(), 3u);
    EXPECT_EQ(released[2].effect, e2);
    EXPECT_TRUE(a->spawned.empty());

    SecondaryVfxEffect* s = b->Spawn("aura", "", 0, 0, 0, 0);
    b->ReleaseAll();
    EXPECT_EQ(vfx.Of("release").back().effect, s);
    EXPECT_TRUE(b->spawned.empty());
}

// OnVfxEnded is the pool telling the spawner that an effect is over. It only forgets the effect,
// in the list and in the slot, and must not release it, unlike OnEffectEnded, which does both.
TEST_F(EffectSpawnerTest, ThePoolsEndTakesAnEffectOffTheListAndItsSlot)
{
    VfxInstance* ran = a->Spawn("one", "HandL", false, false, false, 0, 0, 0);
    VfxInstance* playing = a->Spawn("two", "HandL", false, false, false, 0, 0, 0);
    EffectSpawnRecordA slot = RecordA("glow", AttachPointNames::Name2);
    ASSERT_TRUE(a->HandleMessage(M::SlotSpawnA, &slot));
    // Attach name 2 leads to slot 1. The slot's effect is not on A's list, so it has to be cleared
    // by a separate step when it ends.
    VfxInstance* held = a->slotEffects[1];
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(a->ListenerObject(), a); // the pool's routine keeps the spawner while it waits

    a->OnVfxEnded(true, playing); // only the pool's own end (false) counts
    a->OnVfxEnded(false, ran);
    a->OnVfxEnded(false, held);
    a->OnVfxEnded(false, nullptr);
    EXPECT_EQ(a->spawned, std::vector<VfxInstance*>{playing});
    EXPECT_EQ(a->slotEffects[1], nullptr);
    EXPECT_EQ(a->GetSlotNames()[1], "glow"); // the name stays with the slot
    EXPECT_TRUE(vfx.Of("release").empty()); // the pool returned them already

    // A fight's hits each spawn a tracked effect: the list keeps only those
    // still playing, however long the fight.
    for (int i = 0; i < 50; ++i)
        a->OnVfxEnded(false, a->Spawn("hit", "HandL", false, false, false, 0, 0, 0));
    EXPECT_EQ(a->spawned.size(), 1u);
    a->ReleaseAll();
    ASSERT_EQ(vfx.Of("release").size(), 1u);
    EXPECT_EQ(vfx.Of("release")[0].effect, playing);

    // Spawner B hears nothing: an effect that ran out (or was released, or
    // was destroyed) leaves its list at its next spawn.
    SecondaryVfxEffect* ended = b->Spawn("aura", "", 0, 0, 0, 0);
    SecondaryVfxEffect* destroyed = b->Spawn("aura", "", 0, 0, 0, 0);
    SecondaryVfxEffect* still = b->Spawn("aura", "", 0, 0, 0, 0);
    // A spawnTick of -1 is an effect that is no longer playing. B checks its entries while
    // spawning: of three, the ended and the destroyed one go, and the new one is put after the
    // survivor.
    ended->spawnTick = -1;
    Scene::Destroy(destroyed);
    SecondaryVfxEffect* next = b->Spawn("aura", "", 0, 0, 0, 0);
    EXPECT_EQ(b->spawned, (std::vector<SecondaryVfxEffect*>{still, next}));
}

// Every spawner entry goes with the tick at which its effect was spawned. Setting spawnTick to 95
// after the spawn plays the reuse: the pointer is the same, the tick is not, and so the effect no
// longer belongs to this spawner.
TEST_F(EffectSpawnerTest, AnEffectThatRanOutAndPlaysForAnotherOwnerIsLeftAlone)
{
    // The tick check returns an effect without telling the spawner; the
    // pool may then hand it to another fighter (a play of another tick).
    struct Case
    {
        const char* release;
        std::function<void(VfxInstance*)> run;
    };
    // OnEffectEnded has to stay the last case. The size check after the loop reads the list it
    // leaves behind, which holds only the second effect; ReleaseAll would leave none and
    // ReleaseSpawned both.
    const std::vector<Case> cases{
        {"ReleaseAll", [&](VfxInstance*) { a->ReleaseAll(); }},
        {"ReleaseSpawned", [&](VfxInstance*) { a->ReleaseSpawned(); }},
        {"OnEffectEnded", [&](VfxInstance* e) { a->OnEffectEnded(false, e); }},
    };
    for (const Case& c : cases)
    {
        // Starts each case with an empty list and no recorded calls, since the cases share one
        // spawner. The clear must follow the release, which is itself recorded.
        a->ReleaseAll();
        vfx.calls.clear();
        VfxInstance* reused = a->Spawn("one", "HandL", false, false, false, 0, 0, 0);
        VfxInstance* own = a->Spawn("two", "HandL", false, false, false, 0, 0, 0);
        reused->spawnTick = 95;
        c.run(reused);
        for (const auto& call : vfx.Of("release"))
            EXPECT_NE(call.effect, reused) << c.release;
        // The first two cases walk the whole list and must still release the effect that is the
        // spawner's own. OnEffectEnded looks only at the effect it is given, so there is no
        // release to expect.
        if (std::string(c.release) != "OnEffectEnded")
        {
            ASSERT_EQ(vfx.Of("release").size(), 1u) << c.release;
            EXPECT_EQ(vfx.Of("release")[0].effect, own) << c.release;
        }
    }
    // OnEffectEnded also drops the stale entry.
    EXPECT_EQ(a->spawned.size(), 1u);

    // A slot's effect that plays elsewhere now is not released by the next
    // spawn into that slot.
    vfx.calls.clear();
    EffectSpawnRecordA first = RecordA("glow1", AttachPointNames::Name1);
    EffectSpawnRecordA second = RecordA("glow4", AttachPointNames::Name4);
    ASSERT_TRUE(a->HandleMessage(M::SlotSpawnA, &first));
    // Slots keep the spawn tick as well. With it changed, the next spawn overwrites the slot
    // without a release.
    a->slotEffects[0]->spawnTick = 95;
    ASSERT_TRUE(a->HandleMessage(M::SlotSpawnA, &second));
    EXPECT_TRUE(vfx.Of("release").empty());
}

} // namespace

namespace
{
// Through the unit on the model's object: its spawners come from the model,
// and a message the first spawner answers never reaches the second.
TEST_F(EffectSpawnerTest, UnitMessagesReachSpawnerAFirst)
{
    auto* unit = Scene::Add<Unit>(modelObject);
    unit->SetEffectSpawnerA(model->spawnerA);
    unit->SetEffectSpawnerB(model->spawnerB);
    GroundProjectedRecord r;
    r.firstKindName = "slash";
    r.secondKindName = "slashB";
    // Both spawners understand this message, as the projection test shows. The unit stops at the
    // first one that answers, so B's "slashB" is never spawned.
    EXPECT_TRUE(unit->HandleMessage(M::GroundProjected, &r));
    EXPECT_EQ(vfx.Of("attached").size(), 1u);
    EXPECT_TRUE(vfx.Of("secondary").empty());

    // Spawner B's own ids go past A; unknown ids are not handled.
    EffectPlayRecordB play;
    play.effectName = "flare";
    EXPECT_TRUE(unit->HandleMessage(M::PlayB, &play));
    EXPECT_EQ(vfx.Of("play").size(), 1u);
    EXPECT_FALSE(unit->HandleMessage(0x12345678u, &play));
    // By name, through the animation event entry point.
    unit->OnAnimationEvent(u"no such message", &play);
    // The two calls are the slash and the flare from above; the unknown name added none and raised
    // nothing.
    EXPECT_EQ(vfx.calls.size(), 2u);
}
} // namespace

#include "game/simulation/presentation/HitVisuals.h"
#include "game/simulation/presentation/UnitPresentation.h"

namespace
{
// Keeps the cues in the order played, together with the transform they were played at, so that a
// test can check both.
struct RecordingCues final : ICuePlayer
{
    void PlayAt(const std::string& cueName, ZazavEngine::Transform* at) override { played.push_back({cueName, at}); }
    std::vector<std::pair<std::string, ZazavEngine::Transform*>> played;
};

// Adds the chain from a hit to what is seen: the receiver's RecordHit reaches the unit's
// presentation, which looks up the row for the unit's name and the hit's key, then plays its
// effect on the spawners and its cue. The table is a singleton shared by all tests, so it is
// emptied before and after each one.
class HitVisualsTest : public EffectSpawnerTest
{
protected:
    void SetUp() override
    {
        EffectSpawnerTest::SetUp();
        ICuePlayer::Install(&cues);
        savedLoad = HitVisualsTable::loadText;
        // With no loader set, lookups see only the rows a test adds itself. The saved loader is
        // put back in TearDown.
        HitVisualsTable::loadText = nullptr;
        HitVisualsTable::Instance().Clear();
        unit = Scene::Add<Unit>(modelObject);
        unit->Name = "hero";
        unit->SetEffectSpawnerA(model->spawnerA);
        unit->SetEffectSpawnerB(model->spawnerB);
        receiver = Scene::Add<UnitHitReceiver>(modelObject);
        // Unit and receiver refer to each other, and both links are set by hand here. The
        // presentation is the unit's own and ends with it or with a reset.
        receiver->owner = unit;
        unit->hitReceiver = receiver;
        unit->presentation = std::make_unique<UnitPresentation>(*unit);
    }
    void TearDown() override
    {
        HitVisualsTable::Instance().Clear();
        HitVisualsTable::loadText = savedLoad;
        ICuePlayer::Install(nullptr);
        EffectSpawnerTest::TearDown();
    }
    // Only sets the current hit; nothing shows until RecordHit is called. Without hasCurrentHit a
    // recorded hit shows nothing, whatever the key.
    void Hit(const char* key)
    {
        receiver->currentHit.SetFirstName(zz::game::WidenAscii(key));
        receiver->hasCurrentHit = true;
    }

    RecordingCues cues;
    std::optional<std::string> (*savedLoad)(const std::string&) = nullptr;
    Unit* unit = nullptr;
    UnitHitReceiver* receiver = nullptr;
};

// The row is found by unit name and key together: "kick" exists, but for "other", so it shows
// nothing on "hero". The row's fields are effect, attach name and cue.
TEST_F(HitVisualsTest, ARecordedHitPlaysTheTablesEffectOnBothSpawnersAndItsCue)
{
    HitVisualsTable::Instance().Add("hero", "punch", {"spark", "HandL", "thud"});
    HitVisualsTable::Instance().Add("other", "kick", {"dust", "FootR", "thump"});

    // Before the first hit, and for a key the table lacks: nothing.
    receiver->RecordHit(3);
    Hit("kick");
    receiver->RecordHit(4);
    EXPECT_TRUE(vfx.calls.empty());
    EXPECT_TRUE(cues.played.empty());

    Hit("punch");
    receiver->RecordHit(5);
    ASSERT_EQ(vfx.Of("attached").size(), 1u);
    EXPECT_EQ(vfx.Of("attached")[0].name, "spark");
    EXPECT_EQ(vfx.Of("attached")[0].parent, handL);
    ExpectNear(vfx.Of("attached")[0].offset, Vector3{0, 0, 0});
    ASSERT_EQ(b->spawned.size(), 1u);
    EXPECT_EQ(b->spawned[0]->parameter, HitVisuals::kSpawnerBValue);
    EXPECT_EQ(vfx.Of("secondary")[0].name, "spark");
    ASSERT_EQ(cues.played.size(), 1u);
    EXPECT_EQ(cues.played[0].first, "thud");
    // The cue plays at the fighter's own transform, although the effect is attached to the hand.
    EXPECT_EQ(cues.played[0].second, Scene::transformOf[modelObject]);

    // A fighter without a presentation shows nothing.
    unit->presentation.reset();
    receiver->RecordHit(6);
    EXPECT_EQ(vfx.Of("attached").size(), 1u);
    EXPECT_EQ(cues.played.size(), 1u);
}

// An effect's damage hit carries the effect's name as its source: the row
// of that name shows, not the one of the empty key a mover's hit takes.
TEST_F(HitVisualsTest, AnEffectsHitShowsTheRowOfItsSourceAndAMoversHitTheEmptyKeys)
{
    HitVisualsTable::Instance().Add("hero", "", {"spark", "HandL", "thud"});
    HitVisualsTable::Instance().Add("hero", "Burn", {"flame", "HandL", "sizzle"});
    const UnitHitReceiver::TeamHooks savedHooks = UnitHitReceiver::teamHooks;
    // Replaces the damage step by a bare RecordHit, so that ApplyHit reaches the visuals without
    // real team rules. By then the receiver already holds the effect's hit, and its name "Burn" is
    // the key.
    UnitHitReceiver::teamHooks.takeDamage = [](TeamBase*, const HitRecord&, UnitHitReceiver* r)
    {
        r->RecordHit(1);
        return true;
    };
    TeamBase side{0, 0};
    side.AddUnit(unit);
    unit->SetTeam(&side, 0);

    HitTemplate burn;
    burn.damage = 15;
    burn.name = u"Burn";
    effects::StatusEffectWorld world;
    world.ApplyHit(unit, burn, nullptr);
    Hit("");
    receiver->RecordHit(2);
    // Put back before the assertions: a failing ASSERT leaves the function at once, and the static
    // hook would then stay in place for later tests.
    UnitHitReceiver::teamHooks = savedHooks;

    ASSERT_EQ(vfx.Of("attached").size(), 2u);
    EXPECT_EQ(vfx.Of("attached")[0].name, "flame");
    EXPECT_EQ(vfx.Of("attached")[1].name, "spark");
    ASSERT_EQ(cues.played.size(), 2u);
    EXPECT_EQ(cues.played[0].first, "sizzle");
    EXPECT_EQ(cues.played[1].first, "thud");
}

// The battle's own fighter objects carry the plain spawner, not the
// model's: the row's effect still shows, at the fighter's object.
TEST_F(HitVisualsTest, AFighterWithoutTheModelsSpawnerShowsTheEffectAtItself)
{
    HitVisualsTable::Instance().Add("hero", "Burn", {"flame", "HandL", "sizzle"});
    // The plain spawner does not resolve "HandL", so the parent is the fighter's object even
    // though the model has that hand. The missing spawner B is simply passed over, and the cue
    // still plays.
    unit->SetEffectSpawnerA(Scene::Add<UnitEffectSpawner>(modelObject));
    unit->SetEffectSpawnerB(nullptr);
    Hit("Burn");
    receiver->RecordHit(1);
    ASSERT_EQ(vfx.Of("attached").size(), 1u);
    EXPECT_EQ(vfx.Of("attached")[0].name, "flame");
    EXPECT_EQ(vfx.Of("attached")[0].parent, modelObject);
    ASSERT_EQ(cues.played.size(), 1u);
    EXPECT_EQ(cues.played[0].first, "sizzle");
}

// Load returns the rows accepted, here 3: "punch", "punch" again and the empty key. The second
// "punch" replaces the first, so Count is 2 and "spark" is gone from the effect names. Comment and
// blank lines are skipped silently; the row with too few fields and the one with no unit name each
// cost a warning. An empty key or cue is allowed.
TEST_F(HitVisualsTest, TheTableReadsTabSeparatedRowsAndSkipsMalformedOnes)
{
    HitVisualsTable& table = HitVisualsTable::Instance();
    int32_t read = table.Load("# base\tkey\teffect\tattach\tcue\n"
                              "hero\tpunch\tspark\tHandL\tthud\r\n"
                              "\n"
                              "hero\tkick\tdust\n"
                              "\tpunch\tspark\tHandL\tthud\n"
                              "hero\tpunch\tflare\tHandR\t\n"
                              "hero\t\tdust\tFootR\tthump"); // hits without a source text
    EXPECT_EQ(read, 3);
    EXPECT_EQ(table.Count(), 2u);
    ASSERT_NE(table.Lookup("hero", ""), nullptr);
    EXPECT_EQ(table.Lookup("hero", "")->cueName, "thump");
    const HitVisualsRecord* r = table.Lookup("hero", "punch");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->effectName, "flare");
    EXPECT_EQ(r->attachName, "HandR");
    EXPECT_EQ(r->cueName, "");
    EXPECT_EQ(table.Lookup("hero", "kick"), nullptr);
    // What the battle's preload warms: each named effect once.
    EXPECT_EQ(table.EffectNames(), (std::vector<std::string>{"dust", "flare"}));
    int warnings = 0;
    for (const game_test::LogEntry& e : game_test::Log())
        warnings += e.type == 2 && e.text.find(HitVisualsTable::kBadLineWarning) != std::string::npos;
    EXPECT_EQ(warnings, 2);
}

TEST_F(HitVisualsTest, TheDataResourceIsReadOnceOnTheFirstLookup)
{
    // The loader is a plain function pointer, so the lambda cannot capture and reports through
    // statics. They outlive the test, hence the reset for a repeated run.
    static int reads = 0;
    static std::string path;
    reads = 0;
    HitVisualsTable::loadText = [](const std::string& p) -> std::optional<std::string>
    {
        ++reads;
        path = p;
        return std::string("hero\t\tspark\tHandL\tthud\n");
    };
    HitVisualsTable& table = HitVisualsTable::Instance();
    // Clear makes the table ready to load again but reads nothing itself; the first RecordHit
    // triggers the read and the second finds the rows in place.
    table.Clear();
    EXPECT_EQ(reads, 0);
    Hit("");
    receiver->RecordHit(1);
    receiver->RecordHit(2);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(path, HitVisualsTable::kResourcePath);
    EXPECT_EQ(vfx.Of("attached").size(), 2u);
    EXPECT_EQ(cues.played.size(), 2u);

    // Without the resource the table stays as it is.
    HitVisualsTable::loadText = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    table.Clear();
    EXPECT_EQ(table.Lookup("hero", ""), nullptr);
}

} // namespace

#include "engine-api/Camera.h"
#include "game/effects/cameras/CameraRigs.h"
#include "game/flow/EventBus.h"
#include "game/simulation/presentation/UiEffectPlayer.h"
#include "game/simulation/presentation/UnitMessages.h"

namespace
{
// Hands out one camera for whatever kind is asked and notes the kind, so a test can check both the
// kind and that it was asked once.
struct FakeUiRoot final : IUiSceneRoot
{
    ZazavEngine::Camera* GetTaggedCamera(int32_t kind) override
    {
        asked.push_back(kind);
        return camera;
    }
    ZazavEngine::Camera* camera = nullptr;
    std::vector<int32_t> asked;
};
struct UiRigServices final : CameraRigServices
{
    IUiSceneRoot* GetUiSceneRoot() override { return root; }
    // Null until a test sets it, which is the state without an interface root that the last test
    // relies on.
    IUiSceneRoot* root = nullptr;
};

class UiEffectPlayerTest : public EffectSpawnerTest
{
protected:
    void SetUp() override
    {
        EffectSpawnerTest::SetUp();
        // The installer keeps the first: the image's is taken out and put back.
        previousRig = &CameraRigServices::Get();
        CameraRigServices::Set(nullptr);
        CameraRigServices::Set(&rig);
        unit = Scene::Add<Unit>(modelObject);
        unit->SetEffectSpawnerA(model->spawnerA);
        unit->SetEffectSpawnerB(model->spawnerB);
        GameObject* cameraObject = Scene::NewObject("UiCamera");
        root.camera = Scene::Add<ZazavEngine::Camera>(cameraObject);
        cameraTransform = Scene::transformOf[cameraObject];
    }
    // The rig is a member, so it must not stay installed beyond the test. As in SetUp, the slot is
    // emptied first, since an occupied one keeps what it has.
    void TearDown() override
    {
        CameraRigServices::Set(nullptr);
        CameraRigServices::Set(previousRig);
        EffectSpawnerTest::TearDown();
    }
    // Goes through the unit's message handling and then looks for the component on the model's
    // object. The message counts as handled even when its name is empty and no player is added.
    UiEffectPlayer* Send(const std::string& name)
    {
        UiEffectMessage m;
        m.effectName = name;
        m.position = Vector3{1, 2, 3};
        m.scale = Vector3{2, 2, 2};
        EXPECT_TRUE(unit->HandleMessage(0xAF5928C1u, &m));
        return modelObject->GetComponent<UiEffectPlayer>();
    }

    UiRigServices rig;
    CameraRigServices* previousRig = nullptr;
    FakeUiRoot root;
    ZazavEngine::Transform* cameraTransform = nullptr;
    Unit* unit = nullptr;
};

TEST_F(UiEffectPlayerTest, TheMessageAddsAPlayerThatCarriesItsEffectUnderTheInterfaceCamera)
{
    // Has to come first: once a player has been added, the component lookup in Send would find it
    // and not give null.
    EXPECT_EQ(Send(""), nullptr) << "an empty name adds nothing";

    rig.root = &root;
    UiEffectPlayer* player = Send("banner");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->unit, unit);
    // The test drives Start, OnEnable and OnDisable itself. Start spawns the effect on the
    // fighter's object with no offset, then moves it under the interface camera, where the
    // message's position and scale become its local ones.
    player->Start();
    ASSERT_EQ(vfx.Of("attached").size(), 1u);
    const auto spawn = vfx.Of("attached")[0];
    EXPECT_EQ(spawn.name, "banner");
    EXPECT_EQ(spawn.parent, modelObject);
    EXPECT_EQ(spawn.speed, 1.0f);
    ExpectNear(spawn.offset, Vector3{0, 0, 0});
    EXPECT_EQ(root.asked, std::vector<int32_t>{UiEffectPlayer::kCameraKind});
    ZazavEngine::Transform* t = player->effect->get_transform();
    EXPECT_EQ(t->get_parent(), cameraTransform);
    ExpectNear(t->get_localPosition(), Vector3{1, 2, 3});
    ExpectNear(t->get_localScale(), Vector3{2, 2, 2});

    // Only the end of a freeze or slow-motion moment hands it back, once.
    player->OnEnable();
    // Another event id must leave the effect alone. The first matching event then releases it and
    // clears the pointer, so the second event and OnDisable find nothing left to release.
    EventBus::get_Instance()->Post(907, script::ArrayOf<script::Object*>::New(0));
    EXPECT_TRUE(vfx.Of("release").empty());
    EventBus::get_Instance()->Post(UiEffectPlayer::kMomentEndedEvent, script::ArrayOf<script::Object*>::New(0));
    EventBus::get_Instance()->Post(UiEffectPlayer::kMomentEndedEvent, script::ArrayOf<script::Object*>::New(0));
    player->OnDisable();
    ASSERT_EQ(vfx.Of("release").size(), 1u);
    EXPECT_EQ(vfx.Of("release")[0].effect, spawn.effect);
    EXPECT_EQ(player->effect, nullptr);
}

TEST_F(UiEffectPlayerTest, AFailedSpawnWarnsAndWithoutTheInterfaceRootTheEffectStays)
{
    // With no effect returned, Start must stop after the warning, as there is no transform to
    // move. The warning is compared whole, the fixed text followed by the effect's name.
    vfx.spawning = false;
    UiEffectPlayer* failed = UiEffectPlayer::AddTo(*unit, "banner", Vector3{0, 0, 0}, Vector3{1, 1, 1});
    failed->Start();
    EXPECT_EQ(failed->effect, nullptr);
    int warnings = 0;
    for (const game_test::LogEntry& e : game_test::Log())
        warnings += e.type == 2 && e.text == std::string(UiEffectPlayer::kSpawnFailedWarning) + "banner";
    EXPECT_EQ(warnings, 1);

    // The rig still has no root, so there is no camera to ask for. The effect is kept, and just
    // the move under the camera is left out.
    vfx.spawning = true;
    UiEffectPlayer* player = UiEffectPlayer::AddTo(*unit, "banner", Vector3{1, 2, 3}, Vector3{1, 1, 1});
    player->Start();
    ASSERT_NE(player->effect, nullptr);
    EXPECT_NE(player->effect->get_transform()->get_parent(), cameraTransform);
}
} // namespace
