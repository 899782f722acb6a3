#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// The start values' block of version 1, which held the inherited share.
struct StoredInitialModule
{
    float inheritVelocity = 0.3f;
    static const char* GetTypeString() { return "InitialModule"; }
    // The calls both write the bytes and describe them for the type tree, so their order and names
    // are the stored layout.
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        bool enabled = true;
        t.Transfer(enabled, "enabled");
        // The padding follows the one-byte flag so that the float after it starts at an aligned
        // offset.
        t.Align();
        t.Transfer(inheritVelocity, "inheritVelocity");
    }
};

// An older stored layout of the main settings (after the component header).
struct StoredSystem
{
    int version = 1;
    // In this layout the delay is a plain float and moveWithTransform a bool, while the system
    // being read into keeps a curve and an integer.
    float startDelay = 2.5f;
    bool moveWithTransform = true;
    // The has... flags leave a field out of both the bytes and the tree, so the reader meets data
    // that never had it.
    bool hasScalingMode = false;
    bool hasSeed = true;
    int32_t randomSeed = 0;
    bool hasInitialModule = false;
    StoredInitialModule initialModule;

    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(version);
        // An empty owner reference comes first, because a component's stored data begins with its
        // game object.
        PPtr<GameObject> owner;
        t.Transfer(owner, "m_GameObject");
        float length = 4.0f, speed = 1.0f;
        // The stored autoSeed flag is false in each case. Where a test expects true after reading,
        // the conversion must have worked it out.
        bool looping = true, prewarm = false, playOnAwake = true, autoSeed = false;
        t.Transfer(length, "lengthInSec");
        t.Transfer(speed, "simulationSpeed");
        t.Transfer(looping, "looping");
        t.Transfer(prewarm, "prewarm");
        t.Transfer(playOnAwake, "playOnAwake");
        t.Transfer(autoSeed, "autoRandomSeed");
        t.Align();
        t.Transfer(startDelay, "startDelay");
        t.Transfer(moveWithTransform, "moveWithTransform");
        t.Align();
        PPtr<Transform> custom;
        t.Transfer(custom, "moveWithCustomTransform");
        int32_t scaling = 0;
        if (hasScalingMode)
            t.Transfer(scaling, "scalingMode");
        if (hasSeed)
            t.Transfer(randomSeed, "randomSeed");
        if (hasInitialModule)
            t.Transfer(initialModule, "InitialModule");
    }
};

struct RenamedSpeed
{
    template <class TF> void Transfer(TF& t)
    {
        // Carries a single field under its old name, at version 5. The rest is absent, so the
        // target has to cope with data that names almost nothing it knows.
        t.SetVersion(5);
        float speed = 3.0f;
        t.Transfer(speed, "speed");
    }
};

// Writes `old` and reads it into `target` through the tree of `old`.
template <class Old> void ReadAsStored(Old& old, Object& target)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, "ParticleSystem");
    // The writer is completed before the bytes are read back, so that the size passed to the
    // reader below covers the whole output.
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    // The tree comes from the same Transfer that wrote the bytes, so it describes exactly that
    // layout and not the target's current one.
    BuildTypeTreeOf(old, "ParticleSystem", tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    // The call goes through the Object base, so the target's own reading code, with its version
    // handling, receives the converted data.
    target.VirtualRedirectTransfer(transfer);
}

class ParticleSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        ParticleSystem::RegisterClass();
        FinishTestObjectWorld();
        // Registering the class must also have brought up the manager. A fatal failure here keeps
        // gtest from running the test body, which would use it.
        ASSERT_NE(GetParticleManager(), nullptr);
    }
    void TearDown() override
    {
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
        // Checked last, since the manager is expected to go away together with the object world.
        EXPECT_EQ(GetParticleManager(), nullptr);
    }

    // Writes `source`, then reads the bytes into a fresh system.
    ParticleSystem* WrittenAndRead(ParticleSystem& source)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToBuffer(source, bytes, 0);
        ParticleSystem* copy = NewTestObject<ParticleSystem>();
        ReadObjectFromBuffer(*copy, bytes, 0);
        return copy;
    }
};
} // namespace

TEST_F(ParticleSystemTest, OutOfRangeSettingsAreWrittenOnceAndClampedAfter)
{
    struct Case
    {
        float length, speed;
        bool looping, prewarm;
        float delay;
        float expectLength, expectSpeed;
        bool expectPrewarm;
        float expectDelay;
    };
    // The rows show the limits: length is held to 0.1..100000 and speed to 0..100. Prewarm
    // survives only with looping, as the third row loses it; when it does survive, in the fourth,
    // the delay of 2 becomes 0. A negative delay also becomes 0.
    const Case cases[] = {
        {0.0f, 1.0f, true, false, 1.0f, 0.1f, 1.0f, false, 1.0f},
        {200000.0f, 250.0f, true, false, 0.0f, 100000.0f, 100.0f, false, 0.0f},
        {5.0f, -3.0f, false, true, 2.0f, 5.0f, 0.0f, false, 2.0f},
        {5.0f, 1.0f, true, true, 2.0f, 5.0f, 1.0f, true, 0.0f},
        {5.0f, 1.0f, true, false, -1.0f, 5.0f, 1.0f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        // This refers to the source's live settings, so the checks after the write see what
        // writing did to them.
        ParticleMainSettings& s = system->GetMainSettings();
        s.lengthInSec = c.length;
        s.simulationSpeed = c.speed;
        s.looping = c.looping;
        s.prewarm = c.prewarm;
        s.startDelay.scalar = c.delay;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToBuffer(*system, bytes, 0);
        // The writer sees the old value (after the 12-byte game object
        // reference) and the source is clamped after.
        float written = 0;
        ASSERT_GT(bytes.size(), 16u);
        // Copying the four bytes out avoids reading a float through a byte pointer. The length is
        // the first setting after the owner reference, at offset 12.
        std::memcpy(&written, bytes.data() + 12, 4);
        EXPECT_EQ(written, c.length);
        EXPECT_EQ(s.lengthInSec, c.expectLength);
        ParticleSystem* copy = NewTestObject<ParticleSystem>();
        // The bytes still hold the unclamped values, so the expected results in the copy show that
        // reading clamps as well.
        ReadObjectFromBuffer(*copy, bytes, 0);
        const ParticleMainSettings& r = copy->GetMainSettings();
        EXPECT_EQ(r.lengthInSec, c.expectLength);
        EXPECT_EQ(r.simulationSpeed, c.expectSpeed);
        EXPECT_EQ(r.prewarm, c.expectPrewarm);
        EXPECT_EQ(s.startDelay.scalar, c.expectDelay);
        EXPECT_EQ(r.startDelay.scalar, c.expectDelay);
    }
}

TEST_F(ParticleSystemTest, SettingsRoundTripThroughEveryReader)
{
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    ParticleMainSettings& s = system->GetMainSettings();
    s.lengthInSec = 3.5f;
    s.simulationSpeed = 2.0f;
    s.looping = false;
    s.playOnAwake = false;
    s.autoRandomSeed = false;
    s.moveWithTransform = 2;
    s.scalingMode = 0;
    // The value is too large for a signed 32-bit integer, so a reader that treated the seed as
    // signed and clamped it would not return it unchanged.
    s.randomSeed = 0xDEADBEEFu;
    // The lambda runs for the copy made by each reader. Several values differ from what Reset
    // gives, such as length 5 and scaling mode 1, so a field that was not read would show.
    ExpectObjectRoundTrips<ParticleSystem>(*system,
                                           [](ParticleSystem& copy, RoundTripReader)
                                           {
                                               const ParticleMainSettings& r = copy.GetMainSettings();
                                               EXPECT_EQ(r.lengthInSec, 3.5f);
                                               EXPECT_EQ(r.simulationSpeed, 2.0f);
                                               EXPECT_FALSE(r.looping);
                                               EXPECT_FALSE(r.playOnAwake);
                                               EXPECT_FALSE(r.autoRandomSeed);
                                               EXPECT_EQ(r.moveWithTransform, 2);
                                               EXPECT_EQ(r.scalingMode, 0);
                                               EXPECT_EQ(r.randomSeed, 0xDEADBEEFu);
                                               // Reading marks the scaling mode as changed even for
                                               // a fresh copy, so code that waits for this flag
                                               // also reacts after a load.
                                               EXPECT_TRUE(copy.GetState().scalingModeChanged);
                                           });
}

TEST_F(ParticleSystemTest, TwoResetsDrawDifferentSeeds)
{
    ParticleSystem* a = NewTestObject<ParticleSystem>();
    ParticleSystem* b = NewTestObject<ParticleSystem>();
    // Moved away from the default first, so that the 5 expected below proves Reset restored it.
    a->GetMainSettings().lengthInSec = 9.0f;
    a->Reset();
    b->Reset();
    EXPECT_NE(a->GetMainSettings().randomSeed, b->GetMainSettings().randomSeed);
    EXPECT_EQ(a->GetMainSettings().lengthInSec, 5.0f);
    EXPECT_TRUE(a->GetMainSettings().autoRandomSeed);
    EXPECT_EQ(a->GetMainSettings().scalingMode, 1);
}

TEST_F(ParticleSystemTest, PlayOnAwakeNeedsAnActiveObjectAndPlayMode)
{
    // The fixture does not set the play mode flag, so the test sets it itself before loading
    // anything.
    SetPlayModeFlag(true);
    ParticleSystem* awake = NewTestObject<ParticleSystem>();
    GameObject* go = MakeTestGameObject("Awake", nullptr, awake);
    awake->AfterLoad(1);
    EXPECT_TRUE(awake->IsPlaying());
    // Playing also puts the system into the update list, and as the first one there it gets index
    // 0.
    EXPECT_EQ(awake->GetListIndex(), 0);

    ParticleSystem* quiet = NewTestObject<ParticleSystem>();
    GameObject* off = MakeTestGameObject("Off", nullptr, quiet);
    // The object is switched off before AfterLoad, so the load finds playOnAwake set but an
    // inactive owner, and must neither play nor list the system.
    off->Deactivate();
    EXPECT_FALSE(quiet->IsPlaying());
    quiet->AfterLoad(1);
    EXPECT_FALSE(quiet->IsPlaying());
    EXPECT_EQ(quiet->GetListIndex(), -1);

    // Deactivation stops and unlists.
    go->Deactivate();
    EXPECT_FALSE(awake->IsPlaying());
    EXPECT_EQ(awake->GetListIndex(), -1);
    // The stop on deactivation leaves a note that the system has to start again, besides ending
    // its emission.
    EXPECT_TRUE(awake->GetState().needsRestart);
    EXPECT_TRUE(awake->GetState().emissionStopped);

    SetPlayModeFlag(false);
    ParticleSystem* edit = NewTestObject<ParticleSystem>();
    MakeTestGameObject("Edit", nullptr, edit);
    // The object is active here, so the missing play mode is the one condition that keeps it from
    // starting.
    edit->AfterLoad(1);
    EXPECT_FALSE(edit->IsPlaying());
    SetPlayModeFlag(true);
}

TEST_F(ParticleSystemTest, LeavingTheListMovesTheLastSystemIntoTheSlot)
{
    ParticleSystem* s[3];
    for (ParticleSystem*& p : s)
    {
        p = NewTestObject<ParticleSystem>();
        p->JoinUpdateList();
    }
    // Joining a second time must not add a second entry, which is why the list is still expected
    // to hold 3.
    s[0]->JoinUpdateList();
    ParticleManager& m = *GetParticleManager();
    ASSERT_EQ(m.systems.size(), 3u);
    // The list goes from s0, s1, s2 to s2, s1: the last entry fills the gap and its stored index
    // changes from 2 to 0, while s1 keeps index 1. A stale index would make a later removal take
    // out the wrong system.
    s[0]->LeaveUpdateList();
    EXPECT_EQ(m.systems.size(), 2u);
    EXPECT_EQ(m.systems[0], s[2]);
    EXPECT_EQ(s[2]->GetListIndex(), 0);
    EXPECT_EQ(s[1]->GetListIndex(), 1);
    EXPECT_EQ(s[0]->GetListIndex(), -1);
    // Here the leaver is itself the last entry, so nothing moves into its slot and s2 stays where
    // it is.
    s[1]->LeaveUpdateList();
    EXPECT_EQ(m.systems[0], s[2]);
    EXPECT_EQ(s[2]->GetListIndex(), 0);
    // Leaving when not listed has no effect. Without that rule the index of -1 would be used as a
    // slot.
    s[1]->LeaveUpdateList();
    EXPECT_EQ(m.systems.size(), 1u);
    // Destruction unlists too.
    DestroySingleObject(s[2]);
    EXPECT_EQ(m.systems.size(), 0u);
}

TEST_F(ParticleSystemTest, OlderVersionsConvertTheirSettings)
{
    struct Case
    {
        const char* what;
        StoredSystem stored;
        float startDelay;
        int moveWithTransform, scalingMode;
        bool autoRandomSeed;
        uint32_t randomSeed;
    };
    // Builds a stored system from the defaults plus one edit, so each row below names just what
    // sets it apart.
    auto stored = [](auto edit)
    {
        StoredSystem s;
        edit(s);
        return s;
    };
    // Before version 4 the flag follows the seed: 77 gives a fixed seed, while 0 or a missing seed
    // turns automatic seeding on. The stored bool true becomes 0, local space, and false becomes
    // 1, world space. The plain float delay is taken over in the version 1 row alone.
    const Case cases[] = {
        {"version 1 float delay, no scaling mode", stored([](auto&) {}), 2.5f, 0, 2, true, 0},
        // From version 4 on the seed and its flag are read as they stand.
        {"version 4 world space", stored([](auto& s) { s.version = 4, s.moveWithTransform = false; }), 0.0f, 1, 0,
         false, 0},
        {"version 4 local space", stored([](auto& s) { s.version = 4, s.hasScalingMode = true, s.randomSeed = 5; }),
         0.0f, 0, 0, false, 5},
        {"version 3 seed 77", stored([](auto& s) { s.version = 3, s.randomSeed = 77, s.hasScalingMode = true; }), 0.0f,
         0, 0, false, 77},
        {"version 3 no seed", stored([](auto& s) { s.version = 3, s.hasSeed = false, s.hasScalingMode = true; }), 0.0f,
         0, 0, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem* target = NewTestObject<ParticleSystem>();
        // The target starts with a seed and flag that no row expects, so a missing stored seed
        // must actively reset them to 0 and true.
        target->GetMainSettings().randomSeed = 1234;
        target->GetMainSettings().autoRandomSeed = false;
        // A copy is needed because the table is const, while Transfer works on a mutable object
        // even when it writes.
        StoredSystem s = c.stored;
        ReadAsStored(s, *target);
        const ParticleMainSettings& r = target->GetMainSettings();
        // The stored length 4 differs from the default 5, which shows that the data was really
        // read.
        EXPECT_EQ(r.lengthInSec, 4.0f);
        EXPECT_EQ(r.startDelay.scalar, c.startDelay);
        // A converted delay has to end up as a plain constant, since the old data had a single
        // number and no curve.
        EXPECT_EQ(r.startDelay.minMaxState, kMinMaxCurveConstant);
        EXPECT_EQ(r.moveWithTransform, c.moveWithTransform);
        if (c.scalingMode == 2)
        {
            EXPECT_EQ(r.scalingMode, 2);
        }
        EXPECT_EQ(r.autoRandomSeed, c.autoRandomSeed);
        EXPECT_EQ(r.randomSeed, c.randomSeed);
        DestroySingleObject(target);
    }
}

TEST_F(ParticleSystemTest, AnOlderInheritedVelocityEnablesTheInheritVelocityModule)
{
    struct Case
    {
        int version;
        float share;
        bool enabled;
    };
    // Only version 1 data moves the share, and only a positive one.
    const Case cases[] = {{1, 0.3f, true}, {1, 0.0f, false}, {2, 0.3f, false}};
    for (const Case& c : cases)
    {
        // Packs version and share into one number, so the three rows are traced as 13, 10 and 23.
        SCOPED_TRACE(c.version * 10 + int(c.share * 10));
        StoredSystem s;
        s.version = c.version;
        s.hasScalingMode = c.version > 1;
        // The inner block states version 1 in all three rows, so it is the version of the whole
        // system that separates the first row from the last.
        s.hasInitialModule = true;
        s.initialModule.inheritVelocity = c.share;
        ParticleSystem* target = NewTestObject<ParticleSystem>();
        // The module is preset to a curve and to mode 1. The conversion must replace the curve
        // with a constant but leave the mode alone, and the checks below tell the two apart.
        target->GetInheritVelocityModule().m_Curve.minMaxState = kMinMaxCurveCurve;
        target->GetInheritVelocityModule().m_Mode = 1;
        ReadAsStored(s, *target);
        const InheritVelocityModule& m = target->GetInheritVelocityModule();
        EXPECT_EQ(m.enabled, c.enabled);
        EXPECT_EQ(m.m_Mode, 1);
        if (c.enabled)
        {
            EXPECT_EQ(m.m_Curve.minMaxState, kMinMaxCurveConstant);
            EXPECT_EQ(m.m_Curve.scalar, 0.3f);
            // The curve was changed during loading, so it must also be left ready for evaluation
            // and not just hold the new scalar.
            EXPECT_TRUE(m.m_Curve.polynomialsReady);
        }
        // The block's own start values keep what older data lacked.
        EXPECT_EQ(target->GetInitialModule().startLifetime.scalar, 5.0f);
        EXPECT_TRUE(target->GetInitialModule().enabled);
        EXPECT_EQ(target->GetInitialModule().gravityModifier.scalar, 0.0f);
    }
}

TEST_F(ParticleSystemTest, TheOldSpeedNameLoadsTheSimulationSpeed)
{
    RenamedSpeed old;
    ParticleSystem* target = NewTestObject<ParticleSystem>();
    // The reader looks fields up by name, so the stored 3 under speed arrives only if the old name
    // is mapped to the simulation speed.
    ReadAsStored(old, *target);
    EXPECT_EQ(target->GetMainSettings().simulationSpeed, 3.0f);
}

TEST_F(ParticleSystemTest, AReparentedSystemTakesItsNewRootsPlayOnAwake)
{
    ParticleSystem* rootSystem = NewTestObject<ParticleSystem>();
    GameObject* root = MakeTestGameObject("Root", nullptr, rootSystem);
    // The root differs from its future child, whose playOnAwake is on by default, so a copied
    // value can be told from an untouched one.
    rootSystem->GetMainSettings().playOnAwake = false;
    ParticleSystem* childSystem = NewTestObject<ParticleSystem>();
    GameObject* child = MakeTestGameObject("Child", nullptr, childSystem);
    ParticleSystem* grandSystem = NewTestObject<ParticleSystem>();
    MakeTestGameObject("Grandchild", child, grandSystem);
    child->GetTransform()->SetParent(root->GetTransform());
    // The test passes the parent-change bit to the child alone, and the grandchild below it must
    // still end up with the root's value.
    childSystem->OnTransformChanged(0x40);
    EXPECT_FALSE(childSystem->GetMainSettings().playOnAwake);
    EXPECT_FALSE(grandSystem->GetMainSettings().playOnAwake);

    // Other changes, and a subtree being destroyed, copy nothing.
    rootSystem->GetMainSettings().playOnAwake = true;
    childSystem->OnTransformChanged(0x1);
    // The parent-change bit is set here too, but the bit for a subtree being destroyed takes
    // precedence and nothing is copied.
    childSystem->OnTransformChanged(0x40 | 0x10);
    EXPECT_FALSE(childSystem->GetMainSettings().playOnAwake);
}
