// Start-up and shutdown of the kit, the manager's settings and their stored
// forms, and the kit glue (errors, dispatcher, completion task).

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsKitGlue.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "platform/process/ProcessArguments.h"
#include "tests/Runtime/Physics/PhysicsTestSupport.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace physx;

namespace
{
// Checks each outward sign of running physics: the kit objects, the ray cast interface and the
// three player loop hooks. It is used before start-up, after a failed start and after shutdown,
// which should all look the same.
void ExpectNoKit()
{
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(GetPhysicsScene(), nullptr);
    EXPECT_EQ(GetPhysicsCooking(), nullptr);
    EXPECT_EQ(GetIRaycast(), nullptr);
    EXPECT_EQ(PlayerLoopHooks[31], nullptr);
    EXPECT_EQ(PlayerLoopHooks[39], nullptr);
    EXPECT_EQ(PlayerLoopHooks[43], nullptr);
}

PxMaterial* KitDefault()
{
    // Asks again on each call, so a check sees the default as it is at that moment.
    return GetKitDefaultMaterial();
}
} // namespace

TEST(PhysicsStartup, StartUpBuildsTheSceneAndShutdownTakesEverythingDown)
{
    // This is a plain test without the physics fixture, so it starts and ends the world itself.
    // Checking first makes sure nothing is left from an earlier test.
    ExpectNoKit();
    BeginPhysicsWorld();
    ASSERT_NE(GetPhysicsSDK(), nullptr);
    ASSERT_NE(GetPhysicsScene(), nullptr);
    EXPECT_NE(GetPhysicsCooking(), nullptr);
    EXPECT_NE(GetIRaycast(), nullptr);
    EXPECT_NE(PlayerLoopHooks[31], nullptr);
    EXPECT_NE(PlayerLoopHooks[39], nullptr);
    EXPECT_NE(PlayerLoopHooks[43], nullptr);
    // The comparison is for the whole value, 516, so an additional flag would fail as well.
    EXPECT_EQ(GetPhysicsScene()->getFlags(), PxU32(4 | 512));
    EXPECT_EQ(GetPhysicsScene()->getGravity(), PxVec3(0, -9.81f, 0));
    // All bits except 2 and 128: 0xFFFFFFFF minus 0x82 is 0xFFFFFF7D.
    EXPECT_EQ(GetPhysicsSDK()->getFoundation().getErrorLevel(), 0xFFFFFF7Du);
    EXPECT_EQ(GetPhysicsScene()->getFilterShader(), &PhysicsFilterShader);
    EXPECT_EQ(GetPhysicsScene()->getCpuDispatcher(), &GetPhysicsJobDispatcher());
    // The kit's own default, then the project default without a material.
    ASSERT_NE(KitDefault(), nullptr);
    EXPECT_EQ(KitDefault()->getStaticFriction(), 1.0f);
    EXPECT_EQ(KitDefault()->getDynamicFriction(), 1.0f);
    EXPECT_EQ(KitDefault()->getRestitution(), 0.01f);
    PhysicsManager* manager = NewTestObject<PhysicsManager>();
    SetManagerInSlot(kManagerPhysicsManager, manager);
    EXPECT_EQ(GetPhysicsScene()->getSimulationEventCallback(0), manager);
    // Friction has gone from 1 to 0.6 and restitution from 0.01 to 0 although this test never
    // calls AfterLoad, so the manager's presence is enough to replace the kit's values.
    EXPECT_EQ(KitDefault()->getStaticFriction(), 0.6f);
    EXPECT_EQ(KitDefault()->getDynamicFriction(), 0.6f);
    EXPECT_EQ(KitDefault()->getRestitution(), 0.0f);
    EndPhysicsWorld();
    ExpectNoKit();
}

TEST(PhysicsStartup, AKitThatCannotStartLeavesTheEngineRunningWithoutPhysics)
{
    // Each pass makes exactly one of the two creation steps fail, and both must end in the same
    // state.
    for (bool foundationFails : {true, false})
    {
        SCOPED_TRACE(foundationFails ? "foundation" : "physics object");
        LogCapture log;
        // The switch has to be set before BeginPhysicsWorld, which is where the kit is created.
        PxSetCreationFailsForTesting(foundationFails, !foundationFails);
        BeginPhysicsWorld();
        // Set back at once, since the switch is not tied to this world and would otherwise make
        // later start-ups fail.
        PxSetCreationFailsForTesting(false, false);
        EXPECT_EQ(log.Count("Couldn't load physics"), 1u);
        ExpectNoKit();
        // The manager and its components still load and step quietly.
        PhysicsManager* manager = NewTestObject<PhysicsManager>();
        SetManagerInSlot(kManagerPhysicsManager, manager);
        manager->AfterLoad(0);
        // There is no scene at this point, so the step has to return without one.
        manager->SimulateFixedStep();
        // Shutdown has to cope with a kit that never came up.
        EndPhysicsWorld();
        ExpectNoKit();
    }
}

// The alias gives these tests a suite name of their own while using the shared fixture as it is.
typedef PhysicsTest PhysicsManagerTest;

TEST_F(PhysicsManagerTest, LayerMatrixQueriesAndChanges)
{
    // One bit per layer, and a set bit means that the two layers collide, so a fresh matrix has
    // all 32 set.
    for (int layer = 0; layer < 32; ++layer)
        EXPECT_EQ(m_Manager->GetLayerCollisionMask(layer), 0xFFFFFFFFu);
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(31, 0));
    {
        LogCapture log;
        // 32 and -1 lie just outside the range on either side. The query answers false, the change
        // does nothing, and each logs the message once.
        EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(32, 0));
        m_Manager->IgnoreLayerCollision(0, -1, true);
        EXPECT_EQ(log.Count("layer numbers must be between 0 and 31"), 2u);
    }
    // A body with a shape has to exist, or a change of the matrix would have no filter data to
    // rewrite and the counter below could not move.
    GameObject* body = MakeBox("Body", Vector3f(0, 5, 0), Vector3f(1, 1, 1), true);
    body->SetLayer(4);
    const uint64_t writes = GetPhysicsScene()->getFilterDataWriteCount();
    // The matrix is symmetric: layer 4 loses bit 9, which leaves 0xFFFFFDFF, and layer 9 loses bit
    // 4.
    m_Manager->IgnoreLayerCollision(4, 9, true);
    EXPECT_EQ(m_Manager->GetLayerCollisionMask(4), ~(1u << 9));
    EXPECT_EQ(m_Manager->GetLayerCollisionMask(9), ~(1u << 4));
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(9, 4));
    EXPECT_GT(GetPhysicsScene()->getFilterDataWriteCount(), writes);
    // Already so: nothing is re-filtered.
    const uint64_t after = GetPhysicsScene()->getFilterDataWriteCount();
    m_Manager->IgnoreLayerCollision(4, 9, true);
    EXPECT_EQ(GetPhysicsScene()->getFilterDataWriteCount(), after);
    // For a layer against itself both entries are the same bit, and it has to end up cleared:
    // 0xFFFFFFF7.
    m_Manager->IgnoreLayerCollision(3, 3, true);
    EXPECT_EQ(m_Manager->GetLayerCollisionMask(3), ~(1u << 3));
    m_Manager->IgnoreLayerCollision(4, 9, false);
    EXPECT_EQ(m_Manager->GetLayerCollisionMask(4), 0xFFFFFFFFu);
}

namespace
{
// The stored form, with chosen names and an older version.
struct StoredPhysicsManager
{
    // The defaults describe a file with ordinary current settings, so a case only has to state
    // what differs from them.
    int version = 3;
    float bounce = 2;
    const char* bounceName = "m_BounceThreshold";
    float offset = 0.01f;
    int32_t iterations = 6;
    const char* iterationsName = "m_DefaultSolverIterations";
    int32_t velocityIterations = 1;
    const char* velocityName = "m_DefaultSolverVelocityIterations";
    bool hitTriggers = true;
    const char* hitTriggersName = "m_QueriesHitTriggers";

    // The names come from members, so one function can write the settings under older names too.
    // The contact offset has a fixed name because no case stores it under another.
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(bounce, bounceName);
        t.Transfer(offset, "m_DefaultContactOffset");
        t.Transfer(iterations, iterationsName);
        t.Transfer(velocityIterations, velocityName);
        t.Transfer(hitTriggers, hitTriggersName);
        t.Align();
    }
};
} // namespace

TEST_F(PhysicsManagerTest, OlderAndOutOfRangeSettingsLoadSoundly)
{
    struct Case
    {
        const char* what;
        StoredPhysicsManager stored;
        // From here on the fields hold what the manager should report after loading, which differs
        // from the stored values where these are out of range.
        int iterations, velocityIterations;
        float bounce, offset;
        bool hitTriggers;
        const char* message;
    };
    // Starts from the defaults and applies one edit, so each row of the table shows only its own
    // difference.
    auto stored = [](auto edit)
    {
        StoredPhysicsManager s;
        edit(s);
        return s;
    };
    // Both iteration counts are held to 1 to 255 without a message: 0 and -3 become 1, 300 and 256
    // become 255. A contact offset of 0 is handled differently: it gives 0.01 and logs an error.
    // The remaining rows store settings under older names, and the values must still arrive.
    const Case cases[] = {
        {"iterations clamp low", stored([](auto& s) { s.iterations = 0, s.velocityIterations = -3; }), 1, 1, 2, 0.01f,
         true, nullptr},
        {"iterations clamp high", stored([](auto& s) { s.iterations = 300, s.velocityIterations = 256; }), 255, 255, 2,
         0.01f, true, nullptr},
        {"zero contact offset", stored([](auto& s) { s.offset = 0; }), 6, 1, 2, 0.01f, true,
         "The default contact offset must be greater than zero"},
        {"version 1 trigger name",
         stored([](auto& s) { s.version = 1, s.hitTriggers = false, s.hitTriggersName = "m_RaycastsHitTriggers"; }), 6,
         1, 2, 0.01f, false, nullptr},
        {"old names",
         stored(
             [](auto& s)
             {
                 // All three settings are renamed together, so 3, 9 and 4 can only arrive if each
                 // old name is recognised.
                 s.bounce = 3, s.bounceName = "m_BounceTreshold", s.iterations = 9,
                 s.iterationsName = "m_SolverIterationCount";
                 s.velocityIterations = 4, s.velocityName = "m_SolverVelocityIterationCount";
             }),
         9, 4, 3, 0.01f, true, nullptr},
        {"other velocity name",
         stored([](auto& s) { s.velocityIterations = 7, s.velocityName = "m_SolverVelocityIterations"; }), 6, 7, 2,
         0.01f, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PhysicsManager* target = NewTestObject<PhysicsManager>();
        // Transfer is not const, so the row of the const table is copied before it is handed over.
        StoredPhysicsManager s = c.stored;
        LogCapture log;
        ReadAsStored(s, "PhysicsManager", *target);
        EXPECT_EQ(target->GetDefaultSolverIterations(), c.iterations);
        EXPECT_EQ(target->GetDefaultSolverVelocityIterations(), c.velocityIterations);
        EXPECT_EQ(target->GetBounceThreshold(), c.bounce);
        // The exact comparison is sound, because the value is stored and read back without any
        // arithmetic on it.
        EXPECT_EQ(target->GetDefaultContactOffset(), c.offset);
        EXPECT_EQ(target->GetQueriesHitTriggers(), c.hitTriggers);
        if (c.message != nullptr)
            EXPECT_EQ(log.Count(c.message), 1u);
        else
            EXPECT_TRUE(log.Entries().empty());
        // Destroyed within the loop so that each row loads into a new manager and no earlier
        // settings carry over.
        DestroySingleObject(target);
    }
}

TEST_F(PhysicsManagerTest, EverySettingRoundTripsThroughTheReaders)
{
    PhysicMaterial* material = NewTestObject<PhysicMaterial>();
    m_Manager->SetGravity(Vector3f(1, -2, 3));
    m_Manager->SetDefaultMaterial(material->GetInstanceID());
    m_Manager->SetDefaultContactOffset(0.05f);
    m_Manager->SetEnablePCM(false);
    m_Manager->SetEnableAdaptiveForce(true);
    m_Manager->IgnoreLayerCollision(2, 7, true);
    // The check ignores which reader it is called for, so the settings have to come out the same
    // from each of them.
    ExpectObjectRoundTrips<PhysicsManager>(*m_Manager,
                                           [&](PhysicsManager& copy, RoundTripReader)
                                           {
                                               EXPECT_EQ(copy.GetGravity(), Vector3f(1, -2, 3));
                                               EXPECT_EQ(copy.GetDefaultContactOffset(), 0.05f);
                                               EXPECT_FALSE(copy.GetEnablePCM());
                                               EXPECT_TRUE(copy.GetEnableAdaptiveForce());
                                               // Set as (2, 7) and asked as (7, 2), so both halves
                                               // of the matrix have to survive; the next line
                                               // checks that a neighbouring pair was not affected.
                                               EXPECT_TRUE(copy.GetIgnoreLayerCollision(7, 2));
                                               EXPECT_FALSE(copy.GetIgnoreLayerCollision(7, 3));
                                           });
}

namespace
{
struct RecordIDs : GenerateIDFunctor
{
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        // Returns a different ID from the one recorded, so 42 would become 1042 while seen still
        // holds what was visited.
        return id + 1000;
    }
    std::vector<int32_t> seen;
};
} // namespace

TEST_F(PhysicsManagerTest, RemappingVisitsTheDefaultMaterialOnly)
{
    m_Manager->SetDefaultMaterial(42);
    RecordIDs ids;
    RemapReferencesTransfer remap(ids, true);
    m_Manager->VirtualRedirectTransfer(remap);
    // Comparing the whole list shows both that the default material was visited once and that no
    // other reference was.
    EXPECT_EQ(ids.seen, std::vector<int32_t>{42});
    PhysicMaterial* material = NewTestObject<PhysicMaterial>();
    RecordIDs none;
    RemapReferencesTransfer materialRemap(none, true);
    material->VirtualRedirectTransfer(materialRemap);
    // A material refers to no other objects, so the visitor is not called at all.
    EXPECT_TRUE(none.seen.empty());
}

namespace
{
// Kept in globals because the observer is a plain function pointer and cannot carry any state of
// its own.
std::string g_LastFile;
int g_LastLine = 0;
void RecordPlace(const LogRecord& record)
{
    // Building a string from a null pointer is undefined, so a record without a file is stored as
    // an empty name.
    g_LastFile = record.file != nullptr ? record.file : "";
    g_LastLine = record.line;
}
} // namespace

TEST_F(PhysicsManagerTest, ErrorsReachTheLogByCode)
{
    // The observer is global and stays in place until it is cleared further down; it sees the
    // place of each entry, while LogCapture is used here for type and text.
    SetLogRecordObserver(&RecordPlace);
    struct Case
    {
        PxErrorCode code;
        size_t entries;
        int logType;
    };
    // The two warning codes give no entry, information becomes a plain log entry, and an invalid
    // parameter becomes an error.
    for (const Case& c : {Case{ePERF_WARNING, 0, 0}, Case{eDEBUG_WARNING, 0, 0}, Case{eDEBUG_INFO, 1, kLogTypeLog},
                          Case{eINVALID_PARAMETER, 1, kLogTypeError}})
    {
        SCOPED_TRACE(int(c.code));
        LogCapture log;
        // Called on the stream directly, past the foundation's level, so the warnings are dropped
        // by the stream itself.
        GetPhysicsErrorStream().reportError(c.code, "kit says", "KitFile.cpp", 77);
        // Asserted because the checks below read entry 0.
        ASSERT_EQ(log.Entries().size(), c.entries);
        if (c.entries != 0)
        {
            EXPECT_EQ(log.Entries()[0].logType, c.logType);
            EXPECT_NE(log.Entries()[0].message.find("kit says"), std::string::npos);
        }
    }
    // Errors carry the kit's file and line; plain entries none.
    GetPhysicsErrorStream().reportError(eINVALID_OPERATION, "kit says", "KitFile.cpp", 77);
    EXPECT_EQ(g_LastFile, "KitFile.cpp");
    EXPECT_EQ(g_LastLine, 77);
    GetPhysicsErrorStream().reportError(eDEBUG_INFO, "kit says", "KitFile.cpp", 77);
    // The error before it left "KitFile.cpp" here, so the empty name shows that the plain entry
    // was observed and carried no file.
    EXPECT_EQ(g_LastFile, "");
    SetLogRecordObserver(nullptr);
    // The foundation's level keeps 2 and 128 from the callback at all.
    LogCapture log;
    // These go through the foundation and so through its level. The performance warning has code
    // 128 and stops there, which leaves one entry for the two calls.
    GetPhysicsSDK()->getFoundation().error(ePERF_WARNING, "f", 1, "filtered");
    GetPhysicsSDK()->getFoundation().error(eINVALID_OPERATION, "f", 1, "reported");
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(PhysicsManagerTest, DispatcherAndCompletionTaskServeTheStep)
{
    // The kit learns its number of workers from this, so it has to match the threads that will run
    // its tasks.
    EXPECT_EQ(GetPhysicsJobDispatcher().getWorkerCount(), GetJobWorkerCount());
    EXPECT_STREQ(GetPhysicsCompletionTask().getName(), "Completion Task");
    // A step without a moving body does not simulate, so the counter below would stay where it is
    // without this box.
    MakeBox("Body", Vector3f(0, 5, 0), Vector3f(1, 1, 1), true);
    const uint64_t steps = GetPhysicsScene()->getStepCount();
    // Each step runs on the job threads and ends in the completion task.
    Step(20);
    // One simulation per fixed step: 20 steps raise the counter by exactly 20.
    EXPECT_EQ(GetPhysicsScene()->getStepCount(), steps + 20);
    EXPECT_TRUE(GetPhysicsCompletionTask().IsDone());
    // Each reference taken on the task during the steps has been given back; one left over would
    // mean that it was still waiting.
    EXPECT_EQ(GetPhysicsCompletionTask().getReference(), 0);
}

namespace
{
// A physics object that offers a debugger connection manager.
class DebuggablePhysics : public PxPhysics
{
public:
    // Keeps a reference to the real object, which must outlive this one. Creation calls are passed
    // on to it, so what they create belongs to the real kit.
    explicit DebuggablePhysics(PxPhysics& real) : m_Real(real) {}
    // Does nothing, because the wrapper lives on the stack and does not own the object it wraps.
    void release() override {}
    PxFoundation& getFoundation() override { return m_Real.getFoundation(); }
    const PxTolerancesScale& getTolerancesScale() const override { return m_Real.getTolerancesScale(); }
    PxScene* createScene(const PxSceneDesc& d) override { return m_Real.createScene(d); }
    // This and the other counts return 0 and are not passed on, so they say nothing about what the
    // real kit holds.
    PxU32 getNbScenes() const override { return 0; }
    PxRigidStatic* createRigidStatic(const PxTransform& p) override { return m_Real.createRigidStatic(p); }
    PxRigidDynamic* createRigidDynamic(const PxTransform& p) override { return m_Real.createRigidDynamic(p); }
    PxMaterial* createMaterial(float a, float b, float c) override { return m_Real.createMaterial(a, b, c); }
    PxU32 getNbMaterials() const override { return 0; }
    PxU32 getMaterials(PxMaterial**, PxU32, PxU32) const override { return 0; }
    PxTriangleMesh* createTriangleMesh(PxInputStream& s) override { return m_Real.createTriangleMesh(s); }
    PxConvexMesh* createConvexMesh(PxInputStream& s) override { return m_Real.createConvexMesh(s); }
    PxU32 getNbTriangleMeshes() const override { return 0; }
    PxU32 getNbConvexMeshes() const override { return 0; }
    PxHeightField* createHeightField(const PxHeightFieldDesc& d) override { return m_Real.createHeightField(d); }
    PxU32 getNbHeightFields() const override { return 0; }
    // Any pointer that is not null counts as an offer, and the object's own address serves for
    // that.
    void* getPvdConnectionManager() override { return this; }

private:
    PxPhysics& m_Real;
};
} // namespace

TEST_F(PhysicsManagerTest, BatchModeTriesNoDebuggerConnection)
{
    DebuggablePhysics physics(*GetPhysicsSDK());
    const char* plain[] = {"zazav"};
    SetProcessArguments(1, plain);
    // The attempt is made with ordinary arguments, so the refusals in the loop can only come from
    // the added mode.
    EXPECT_TRUE(TryConnectVisualDebugger(physics));
    for (const char* mode : {"-batchmode", "-automated"})
    {
        const char* args[] = {"zazav", mode};
        SetProcessArguments(2, args);
        EXPECT_FALSE(TryConnectVisualDebugger(physics)) << mode;
    }
    // The arguments are process-wide, so the plain set is put back. It also means that the next
    // refusal is due to the kit and not to a batch mode.
    SetProcessArguments(1, plain);
    // The kit in use offers no manager: never a connection.
    EXPECT_FALSE(TryConnectVisualDebugger(*GetPhysicsSDK()));
    EXPECT_FALSE(HasVisualDebuggerConnection());
}

TEST_F(PhysicsManagerTest, AStepWithoutBodiesSimulatesNothing)
{
    // The last argument leaves out the rigid body, so the scene holds a shape but nothing that can
    // move.
    MakeBox("Static", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    const uint64_t steps = GetPhysicsScene()->getStepCount();
    LogCapture log;
    Step(3);
    // Three steps leave the counter unchanged, so the simulation is skipped and not run on an
    // empty set.
    EXPECT_EQ(GetPhysicsScene()->getStepCount(), steps);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PhysicsManagerTest, MaterialsFollowTheirPropertiesIntoTheKit)
{
    PhysicMaterial* m = NewTestObject<PhysicMaterial>();
    EXPECT_EQ(m->GetDynamicFriction(), 0.6f);
    EXPECT_EQ(m->GetStaticFriction(), 0.6f);
    EXPECT_EQ(m->GetBounciness(), 0.0f);
    EXPECT_EQ(m->GetFrictionCombine(), 0);
    // Only the kit's copy is clamped to 0 to 1: 1.7 becomes 1 and -0.2 becomes 0 there, while the
    // material and its stored form keep the number as it was set.
    for (auto [storedValue, kit] : {std::pair{1.7f, 1.0f}, std::pair{-0.2f, 0.0f}, std::pair{0.4f, 0.4f}})
    {
        // Copied into an ordinary variable because a lambda could not capture a structured binding
        // before C++20.
        const float stored = storedValue;
        m->SetBounciness(stored);
        // The kit material is checked after this call, which carries the changed property over to
        // it.
        m->AfterLoad(0);
        ASSERT_NE(m->GetKitMaterial(), nullptr);
        EXPECT_EQ(m->GetKitMaterial()->getRestitution(), kit);
        ExpectObjectRoundTrips<PhysicMaterial>(*m, [&](PhysicMaterial& copy, RoundTripReader)
                                               { EXPECT_EQ(copy.GetBounciness(), stored); });
    }
    // The project default goes into the kit's slot 0 at once.
    m->SetDynamicFriction(0.25f);
    // The manager stores the material's ID and not a pointer, so the object has to exist by the
    // time AfterLoad looks at it.
    m_Manager->SetDefaultMaterial(m->GetInstanceID());
    m_Manager->AfterLoad(0);
    EXPECT_EQ(GetKitDefaultMaterial()->getDynamicFriction(), 0.25f);
    m->SetDynamicFriction(0.125f);
    // This time only the material is reloaded. The new friction still reaches slot 0, so a
    // material that serves as the default updates it by itself.
    m->AfterLoad(0);
    EXPECT_EQ(GetKitDefaultMaterial()->getDynamicFriction(), 0.125f);
}

namespace
{
struct OldMaterial
{
    // The last name is spelled as older files have it. Its 0.3 is not the default of 0, so it
    // shows up only if that spelling is read.
    float dynamicFriction = 0.6f, staticFriction = 0.6f, bouncyness = 0.3f;
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(dynamicFriction, "dynamicFriction");
        t.Transfer(staticFriction, "staticFriction");
        t.Transfer(bouncyness, "bouncyness");
    }
};
} // namespace

TEST_F(PhysicsManagerTest, MaterialsLoadTheOldBounceNameAndStopAtTheKitLimit)
{
    PhysicMaterial* m = NewTestObject<PhysicMaterial>();
    OldMaterial old;
    ReadAsStored(old, "PhysicMaterial", *m);
    EXPECT_FLOAT_EQ(m->GetBounciness(), 0.3f);

    std::vector<PxMaterial*> filler;
    // The loop counts what the kit already holds, so it stops exactly at the limit however many
    // materials exist beforehand.
    while (GetPhysicsSDK()->getNbMaterials() < kMaxMaterialCount)
        filler.push_back(GetPhysicsSDK()->createMaterial(1, 1, 0));
    // Starts after the filling, so the one expected message comes from the extra material alone.
    LogCapture log;
    PhysicMaterial* extra = NewTestObject<PhysicMaterial>();
    extra->AfterLoad(0);
    // The object itself stays usable without a kit material, so code that asks for one has to
    // expect null.
    EXPECT_EQ(extra->GetKitMaterial(), nullptr);
    EXPECT_EQ(log.Count("Could not create Material. Maybe you have too many materials in your scene. Only 65535 are "
                        "allowed."),
              1u);
    // No engine object owns these materials, so the test releases them itself before the fixture
    // shuts the kit down.
    for (PxMaterial* f : filler)
        f->release();
}
