// The kit stand-in: stepping against Bullet's btDiscreteDynamicsWorld used
// directly and against the closed form, contacts and sleep, the filter
// shader, materials, mass properties and the task hand-off.

#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/physics/PxPhysicsKit.h"

using namespace physx;

namespace
{
// The count only grows, and it is atomic because a step's tasks may run on ThreadDispatcher's
// threads.
class Allocator : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        ++count;
        // aligned_alloc wants a multiple of the alignment, so the size is rounded up: 20 becomes
        // 35 & ~15 = 32. Plain free may take the block back.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* p) override { std::free(p); }
    std::atomic<int> count{0};
};

// Keeps reports in order; codes[i] and messages[i] come from the same call.
class Errors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode code, const char* message, const char*, int) override
    {
        codes.push_back(code);
        messages.push_back(message);
    }
    std::vector<PxErrorCode> codes;
    std::vector<std::string> messages;
};

// Each task on a thread of its own, joined at the end.
class ThreadDispatcher : public PxCpuDispatcher
{
public:
    ~ThreadDispatcher() override { Join(); }
    void submitTask(PxBaseTask& task) override
    {
        // A running task may submit another from its own thread. The lock is held until the new
        // thread is listed, so Join cannot miss a task that has already begun.
        std::lock_guard<std::mutex> lock(mutex);
        threads.emplace_back(
            [&task]
            {
                // The task is captured by reference and must outlive release, which in PhysX's
                // task protocol is what lets a continuation go ahead.
                task.run();
                task.release();
            });
    }
    PxU32 getWorkerCount() const override { return 2; }
    void Join()
    {
        // Joined without the lock: a task still running may call submitTask, which would block for
        // good if Join held the mutex meanwhile.
        std::vector<std::thread> all;
        {
            std::lock_guard<std::mutex> lock(mutex);
            all.swap(threads);
        }
        for (std::thread& t : all)
            t.join();
    }
    std::mutex mutex;
    std::vector<std::thread> threads;
};

class Completion : public PxLightCpuTask
{
public:
    // The release store pairs with the acquire load in the test's wait loop, so what this thread
    // could see of the step is visible there too.
    void run() override { done.store(true, std::memory_order_release); }
    const char* getName() const override { return "test completion"; }
    std::atomic<bool> done{false};
};

class Kit : public testing::Test
{
protected:
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
        material = physics->createMaterial(0.6f, 0.6f, 0);
    }
    void TearDown() override
    {
        // Released in the reverse of creation order. The scene is null when a test made none or
        // has released its own.
        if (scene != nullptr)
            scene->release();
        physics->release();
        foundation->release();
    }
    // Replaces the scene pointer, so an earlier scene must be released first.
    PxScene* MakeScene(PxCpuDispatcher* dispatcher = nullptr, PxSimulationFilterShader shader = nullptr)
    {
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.cpuDispatcher = dispatcher;
        desc.filterShader = shader;
        scene = physics->createScene(desc);
        return scene;
    }
    PxRigidDynamic* Drop(const PxVec3& at, const PxVec3& halfExtents)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(at));
        body->createShape(PxBoxGeometry(halfExtents), *material, PxShapeFlag::eSIMULATION_SHAPE);
        // Damping would slow the fall, and the closed form has none.
        body->setLinearDamping(0);
        body->setAngularDamping(0);
        scene->addActor(*body);
        return body;
    }
    // Each simulate is matched by a blocking fetchResults, so poses can be read as soon as this
    // returns.
    void Step(int n, float dt = 0.02f)
    {
        for (int i = 0; i < n; ++i)
        {
            scene->simulate(dt);
            scene->fetchResults(true);
        }
    }

    Allocator allocator;
    Errors errors;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
    PxMaterial* material = nullptr;
};

// Bullet's own world with one falling box, as the reference.
struct BulletWorld
{
    // The world takes pointers to the four members above it, so they must be declared first and
    // destroyed after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape shape{btVector3(0.5f, 0.5f, 0.5f)};
    btRigidBody* body = nullptr;

    explicit BulletWorld(float y0)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        btVector3 inertia;
        shape.calculateLocalInertia(1, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &shape, inertia);
        info.m_startWorldTransform.setOrigin(btVector3(0, y0, 0));
        body = new btRigidBody(info);
        world.addRigidBody(body);
    }
    ~BulletWorld()
    {
        world.removeRigidBody(body);
        delete body;
    }
};
} // namespace

TEST_F(Kit, AFallingBodyMatchesBulletAndTheSemiImplicitClosedForm)
{
    MakeScene();
    const float y0 = 100;
    PxRigidDynamic* body = Drop(PxVec3(0, y0, 0), PxVec3(0.5f, 0.5f, 0.5f));
    BulletWorld reference(y0);
    const double g = 9.81, dt = 0.02;
    int done = 0;
    for (int n : {1, 10, 50})
    {
        Step(n - done);
        // Zero substeps makes Bullet take one step of exactly dt; otherwise it would cut the time
        // into fixed steps of 1/60 s and interpolate.
        for (int i = done; i < n; ++i)
            reference.world.stepSimulation(btScalar(dt), 0);
        done = n;
        // Velocity is updated before position, so step k moves the body k * g * dt * dt, and the
        // sum up to n gives n(n+1)/2. For n = 10 that is 0.003924 * 55 = 0.2158, leaving y at
        // 99.7842.
        const double expected = y0 - g * dt * dt * n * (n + 1) / 2.0;
        const double bullet = reference.body->getWorldTransform().getOrigin().y();
        EXPECT_NEAR(body->getGlobalPose().p.y, expected, 1e-4) << n;
        EXPECT_NEAR(bullet, expected, 1e-4) << n;
        // Between 64 and 128 neighbouring floats are about 7.6e-6 apart, so the two results may
        // differ by one such step but not by two.
        EXPECT_NEAR(body->getGlobalPose().p.y, bullet, 1e-5) << n;
        EXPECT_NEAR(body->getLinearVelocity().y, -g * dt * n, 1e-4) << n;
    }
    PxSimulationStatistics stats;
    scene->getSimulationStatistics(stats);
    EXPECT_EQ(stats.nbDynamicBodies, 1u);
    EXPECT_EQ(stats.nbActiveDynamicBodies, 1u);
    EXPECT_GT(allocator.count.load(), 0); // Bullet's memory comes through the host
}

TEST_F(Kit, AUnitBoxDroppedOnAStaticBoxRestsOnItsTopAndSleeps)
{
    MakeScene();
    PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    ground->createShape(PxBoxGeometry(PxVec3(2, 0.5f, 2)), *material, PxShapeFlag::eSIMULATION_SHAPE);
    scene->addActor(*ground);
    PxRigidDynamic* box = Drop(PxVec3(0.3f, 2, -0.2f), PxVec3(0.5f, 0.5f, 0.5f));
    Step(300);
    const float contactOffset = 0.01f;
    // The ground's top is at 0.5 and the box's half height is 0.5, so its centre rests at 1.
    EXPECT_NEAR(box->getGlobalPose().p.y, 1.0f, contactOffset);
    EXPECT_TRUE(box->isSleeping());
    // Taking the ground away wakes the box and it falls again.
    ground->release();
    // Checked before any further step: the release itself has to wake the box.
    EXPECT_FALSE(box->isSleeping());
    Step(10);
    EXPECT_LT(box->getGlobalPose().p.y, 0.9f);
}

namespace
{
PxFilterFlags KillEverything(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData,
                             PxPairFlags&, const void*, PxU32)
{
    return PxFilterFlag::eKILL;
}
PxFilterFlags KillWord0Seven(PxFilterObjectAttributes, PxFilterData a, PxFilterObjectAttributes, PxFilterData b,
                             PxPairFlags&, const void*, PxU32)
{
    return (a.word0 == 7 || b.word0 == 7) ? PxFilterFlag::eKILL : PxFilterFlag::eDEFAULT;
}
} // namespace

TEST_F(Kit, TheFilterShaderDecidesWhichShapesMeet)
{
    for (auto [shader, falls] : {std::pair{&KillEverything, true}, std::pair{&KillWord0Seven, false}})
    {
        MakeScene(nullptr, shader);
        PxRigidStatic* ground = physics->createRigidStatic(PxTransform());
        ground->createShape(PxBoxGeometry(PxVec3(2, 0.5f, 2)), *material, PxShapeFlag::eSIMULATION_SHAPE);
        scene->addActor(*ground);
        PxRigidDynamic* box = Drop(PxVec3(0, 2, 0), PxVec3(0.5f, 0.5f, 0.5f));
        Step(60);
        // In 60 steps a free fall covers 0.003924 * 1830 = 7.18, taking the box from 2 to about
        // -5.2. If the pair is kept it stops near 1, so the sign of y tells the two apart.
        EXPECT_EQ(box->getGlobalPose().p.y < 0, falls);
        if (!falls)
        {
            // Tagging the box 7 re-filters its pairs at once.
            PxShape* shape = nullptr;
            box->getShapes(&shape, 1);
            shape->setSimulationFilterData(PxFilterData(7, 0, 0, 0));
            // The box may have gone to sleep on the ground by now, and it has to be awake to fall.
            box->wakeUp();
            Step(60);
            EXPECT_LT(box->getGlobalPose().p.y, 0);
        }
        scene->release();
        scene = nullptr;
    }
}

TEST_F(Kit, MaterialsStopAt65535AndFreeTheirSlots)
{
    std::vector<PxMaterial*> made;
    // The fixture's own material already takes a slot, so the loop makes one fewer than the limit.
    while (physics->getNbMaterials() < kMaxMaterialCount)
        made.push_back(physics->createMaterial(1, 1, 0));
    EXPECT_EQ(physics->createMaterial(1, 1, 0), nullptr);
    ASSERT_EQ(errors.codes.size(), 1u);
    EXPECT_EQ(errors.codes[0], eOUT_OF_MEMORY);
    PxMaterial* first = nullptr;
    ASSERT_EQ(physics->getMaterials(&first, 1, 0), 1u);
    EXPECT_EQ(first, material);
    made.back()->release();
    made.pop_back();
    // Takes the slot just freed and so fills the table again, which the next failure depends on.
    EXPECT_NE(physics->createMaterial(1, 1, 0), nullptr);
    // The foundation's level filters what reaches the callback.
    foundation->setErrorLevel(~PxU32(eOUT_OF_MEMORY));
    // Creation still fails, but the masked code does not reach the callback, so the count stays at
    // 1.
    EXPECT_EQ(physics->createMaterial(1, 1, 0), nullptr);
    EXPECT_EQ(errors.codes.size(), 1u);
}

TEST_F(Kit, MassPropertiesFollowTheShapes)
{
    MakeScene();
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform());
    body->createShape(PxBoxGeometry(PxVec3(1, 2, 3)), *material, PxShapeFlag::eSIMULATION_SHAPE);
    PxShape* offset = body->createShape(PxBoxGeometry(PxVec3(1, 2, 3)), *material, PxShapeFlag::eSIMULATION_SHAPE);
    offset->setLocalPose(PxTransform(PxVec3(4, 0, 0)));
    // A trigger-only shape adds nothing.
    body->createShape(PxSphereGeometry(10), *material, PxShapeFlag::eTRIGGER_SHAPE);
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 2));
    EXPECT_EQ(body->getMass(), 2.0f);
    EXPECT_NEAR(body->getCMassLocalPose().p.x, 2.0f, 1e-5f);
    // Each box: m/3 (b^2 + c^2) about x; y and z gain the offset of 2.
    const PxVec3 i = body->getMassSpaceInertiaTensor();
    // Sorted because the mass frame may name its axes in any order.
    float sorted[3] = {i.x, i.y, i.z};
    std::sort(sorted, sorted + 3);
    EXPECT_NEAR(sorted[0], 2.0f / 3.0f * 13.0f, 1e-3f);
    // The two boxes share the mass of 2, and each centre is 2 from the common one, which adds 2 *
    // 4 = 8. The values are 8.667 about x, 11.333 about z and 14.667 about y.
    EXPECT_NEAR(sorted[1], 2.0f / 3.0f * 5.0f + 2.0f * 4.0f, 1e-3f);
    EXPECT_NEAR(sorted[2], 2.0f / 3.0f * 10.0f + 2.0f * 4.0f, 1e-3f);
    // The actor pose stays put when the mass frame moves.
    EXPECT_EQ(body->getGlobalPose().p, PxVec3(0, 0, 0));
    // The body never joined the scene, so the test releases it itself.
    body->release();
}

TEST_F(Kit, AStepRunsOnTheDispatcherAndEndsInTheCompletionTask)
{
    ThreadDispatcher dispatcher;
    MakeScene(&dispatcher);
    PxRigidDynamic* body = Drop(PxVec3(0, 10, 0), PxVec3(0.5f, 0.5f, 0.5f));
    for (int i = 0; i < 10; ++i)
    {
        Completion done;
        // This leaves the test holding a reference, and simulate treats the task as the step's
        // continuation. The task can run only after removeReference below has dropped the test's
        // share; without that call the wait loop would not end.
        done.setContinuation(*scene->getTaskManager(), nullptr);
        scene->simulate(0.02f, &done);
        done.removeReference();
        while (!done.done.load(std::memory_order_acquire))
            std::this_thread::yield();
        EXPECT_TRUE(scene->fetchResults(true));
        EXPECT_EQ(done.getReference(), 0);
        // The completion task lives on this stack frame, and its thread still calls release on it
        // after the flag is set. Joining first keeps it alive until that thread has finished.
        dispatcher.Join();
    }
    EXPECT_EQ(scene->getStepCount(), 10u);
    EXPECT_LT(body->getGlobalPose().p.y, 10.0f);
    // Without a started step there is nothing to wait for.
    EXPECT_TRUE(scene->fetchResults(false));
}

TEST(KitCreation, VersionMismatchesAndASecondFoundationAreRefused)
{
    Allocator allocator;
    Errors errors;
    EXPECT_EQ(PxCreateFoundation(0x03030200, allocator, errors), nullptr);
    EXPECT_EQ(errors.codes.size(), 1u);
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors), nullptr);
    EXPECT_EQ(PxCreatePhysics(0, *foundation, PxTolerancesScale()), nullptr);
    // One report for each refusal: the wrong version, the second foundation and the wrong physics
    // version.
    EXPECT_EQ(errors.codes.size(), 3u);
    // Only one foundation may exist at a time, so one left behind would make later fixtures in
    // this process fail.
    foundation->release();
}
