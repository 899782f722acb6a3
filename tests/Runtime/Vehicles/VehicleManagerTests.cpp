/*
 * Exercises the vehicle registry's free functions against a recording backend, so slot assignment,
 * tagging, ray buffer sizing and shutdown can be checked with no physics engine behind them. The
 * fixture starts the manager, tests make vehicles in storage it owns, register them and call
 * UpdateVehicles, which is the step that writes pending tags and grows the ray buffer. The backend
 * logs the calls whose order matters and keeps the rest as plain state to read back. Registered
 * vehicles are held by address, so they must stay put until the manager has stopped.
 */
#include "Runtime/Vehicles/VehicleManager.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

// Fake handles: the registry never looks inside them.
struct PhysicsShape
{
    PhysicsFilterData filter;
};
struct PhysicsActor
{
};
// Stands in for an engine vehicle. The registry is given the address of `results`' storage, so
// that vector must not be resized after registration. `ownerIndex` holds the last index reported,
// either by Register or by a VehicleIndexChanged call.
struct PhysicsVehicle
{
    std::vector<PhysicsShape> shapes;
    std::vector<PhysicsFilterData> wheels;
    std::vector<VehicleWheelQueryResult> results;
    uint32_t ownerIndex = 0;
    bool released = false;
};
struct PhysicsMaterial
{
    float staticFriction, dynamicFriction, restitution;
    uint32_t flags;
};
struct PhysicsBatchQuery
{
    SuspensionRaycastBuffer* buffer;
};
struct PhysicsFrictionPairs
{
    uint32_t tires, surfaces;
};

namespace
{
// Only some calls are logged. Filter reads and writes, friction pairs and vehicle releases leave
// no entry, which keeps the exact log comparisons in the tests short; a new log line here would
// break them.
class FakeVehicleBackend final : public VehicleBackend
{
public:
    PhysicsMaterial* CreateMaterial(float s, float d, float r, uint32_t f) override
    {
        log.push_back("material");
        // The one material lives in the backend itself, so the pointer handed out stays valid
        // across a manager stop and restart, and ResetMaterial can write through it.
        material = {s, d, r, f};
        return &material;
    }
    void ResetMaterial(PhysicsMaterial* m, float s, float d, float r, uint32_t f) override
    {
        log.push_back("reset material");
        *m = {s, d, r, f};
    }
    PhysicsBatchQuery* CreateBatchQuery(SuspensionRaycastBuffer& buffer) override
    {
        log.push_back("query " + std::to_string(buffer.capacity));
        // The vector owns each query until it is released; whatever is left is freed by the
        // destructor.
        queries.push_back(new PhysicsBatchQuery{&buffer});
        return queries.back();
    }
    void ReleaseBatchQuery(PhysicsBatchQuery* q) override
    {
        log.push_back("release query");
        for (auto& p : queries)
            if (p == q)
            {
                delete p;
                // The slot is nulled, not erased, so the destructor's delete does nothing for it
                // and cannot free it twice.
                p = nullptr;
            }
    }
    PhysicsVector3 GetSceneGravity() override { return {0, -9.81f, 0}; }
    PhysicsFrictionPairs* CreateFrictionPairs(uint32_t t, uint32_t s) override
    {
        pairs = new PhysicsFrictionPairs{t, s};
        return pairs;
    }
    void ReleaseFrictionPairs(PhysicsFrictionPairs* p) override
    {
        delete p;
        pairs = nullptr;
    }
    // Hands out one page of shapes beginning at `start`. With 19 shapes and a capacity of 8,
    // starts of 0, 8 and 16 return 8, 8 and 3. The counter counts calls, not shapes, so tests can
    // tell how many pages a retag took.
    uint32_t GetVehicleShapes(PhysicsVehicle* v, PhysicsShape** out, uint32_t capacity, uint32_t start) override
    {
        shapeFetches++;
        uint32_t n = 0;
        for (uint32_t i = start; i < v->shapes.size() && n < capacity; i++)
            out[n++] = &v->shapes[i];
        return n;
    }
    PhysicsFilterData GetShapeQueryFilterData(PhysicsShape* s) override { return s->filter; }
    void SetShapeQueryFilterData(PhysicsShape* s, const PhysicsFilterData& d) override { s->filter = d; }
    uint32_t GetWheelCount(PhysicsVehicle* v) override { return uint32_t(v->wheels.size()); }
    PhysicsFilterData GetWheelSceneQueryFilterData(PhysicsVehicle* v, uint32_t w) override { return v->wheels[w]; }
    void SetWheelSceneQueryFilterData(PhysicsVehicle* v, uint32_t w, const PhysicsFilterData& d) override
    {
        v->wheels[w] = d;
    }
    void SuspensionRaycasts(PhysicsBatchQuery* q, uint32_t count, PhysicsVehicle* const* v, uint32_t capacity,
                            SuspensionRaycastResult* results) override
    {
        log.push_back("raycasts " + std::to_string(count) + " " + std::to_string(capacity));
        // The results passed in must be the very array the query was created over, so a buffer
        // that grew without a new query fails here.
        EXPECT_EQ(q->buffer->results, results);
        EXPECT_NE(q->buffer->preFilter, nullptr);
        // Writing the last element touches the end of the allocation. It needs a capacity of at
        // least 1, since 0 - 1 wraps in uint32_t.
        results[capacity - 1].hitCount = 0; // the whole buffer is there
    }
    void UpdateVehicles(float dt, const PhysicsVector3& g, const PhysicsFrictionPairs* p, uint32_t count,
                        PhysicsVehicle* const* v, VehicleWheelQueryResults* wr) override
    {
        log.push_back("update " + std::to_string(count));
        // The pairs made at start must be the ones used for stepping.
        EXPECT_EQ(p, pairs);
        EXPECT_FLOAT_EQ(g.y, -9.81f);
        lastTimeStep = dt;
        // The two arrays run in parallel: entry i must point at the result storage that vehicle i
        // gave when it was registered, also after slots have moved.
        for (uint32_t i = 0; i < count; i++)
            EXPECT_EQ(wr[i].wheelQueryResults, v[i]->results.data());
    }
    // Called when a vehicle changes slot; storing the index lets the removal test see who was
    // renumbered.
    void VehicleIndexChanged(PhysicsVehicle* v, uint32_t index) override { v->ownerIndex = index; }
    // Only marks the vehicle, as the fixture's deque owns the memory.
    void ReleaseVehicle(PhysicsVehicle* v) override { v->released = true; }
    void CloseVehicleLibrary() override { log.push_back("close"); }

    ~FakeVehicleBackend() override
    {
        for (auto* q : queries)
            delete q;
    }

    std::vector<std::string> log;
    std::vector<PhysicsBatchQuery*> queries;
    PhysicsMaterial material = {};
    PhysicsFrictionPairs* pairs = nullptr;
    int shapeFetches = 0;
    float lastTimeStep = 0;
};

// Shapes start with a clear upper half in word2, wheels with a stale one. Tagging must therefore
// replace the upper 16 bits and not just OR into them: a wheel at 0xABCD0003 has to end as the tag
// | 0x0003.
PhysicsVehicle MakeVehicle(uint32_t shapeCount, uint32_t wheelCount, uint32_t lowBits)
{
    PhysicsVehicle v;
    v.shapes.resize(shapeCount);
    for (auto& s : v.shapes)
        s.filter.word2 = lowBits;
    v.wheels.resize(wheelCount);
    for (auto& w : v.wheels)
        w.word2 = lowBits | 0xABCD0000u; // a stale tag to be overwritten
    v.results.resize(wheelCount);
    return v;
}

// Passes the address of the vehicle and of its results, so the object must already be in its final
// place.
uint32_t Register(PhysicsVehicle& v)
{
    v.ownerIndex = RegisterVehicle(&v, uint32_t(v.wheels.size()), v.results.data());
    return v.ownerIndex;
}

// Shapes and wheels must both carry the tag of `index`, with the low bits they were made with.
void ExpectTag(const PhysicsVehicle& v, uint32_t index, uint32_t lowBits)
{
    for (const auto& s : v.shapes)
        EXPECT_EQ(s.filter.word2, VehicleTagForIndex(index) | lowBits);
    for (const auto& w : v.wheels)
        EXPECT_EQ(w.word2, VehicleTagForIndex(index) | lowBits);
}

// The manager is created before each test body, so the log already holds the start-up calls; tests
// that compare the log afterwards clear it first. The destructor body runs before the members go,
// so the backend and the vehicles still exist while the manager releases them.
struct Vehicles : ::testing::Test
{
    Vehicles() { CreateVehicleManager(backend, nullptr); }
    ~Vehicles() override
    {
        DestroyVehicleManager();
        CloseVehicleManager();
    }
    // Vehicles outlive the manager: stopping it releases them.
    PhysicsVehicle& Make(uint32_t shapeCount, uint32_t wheelCount, uint32_t lowBits)
    {
        owned.push_back(MakeVehicle(shapeCount, wheelCount, lowBits));
        return owned.back();
    }
    FakeVehicleBackend backend;
    // A deque keeps references to its elements valid on push_back; a vector could move them and
    // leave the registry with dangling pointers.
    std::deque<PhysicsVehicle> owned;
};
} // namespace

TEST_F(Vehicles, StartSetsUpMaterialBufferQueryAndPairs)
{
    EXPECT_EQ(backend.log, (std::vector<std::string>{"material", "query 128"}));
    EXPECT_EQ(backend.material.staticFriction, 0.0f);
    EXPECT_EQ(backend.material.dynamicFriction, 0.0f);
    EXPECT_EQ(backend.material.restitution, 1.0f);
    EXPECT_EQ(backend.material.flags, 1u);
    ASSERT_NE(backend.pairs, nullptr);
    EXPECT_EQ(backend.pairs->tires, 1u);
    EXPECT_EQ(backend.pairs->surfaces, 1u);
    EXPECT_EQ(GetVehicleRaycastCapacity(), 128u);

    // A restart resets the existing material.
    DestroyVehicleManager();
    // Spoiled on purpose, so the 1.0 read after the restart can only come from the reset.
    backend.material.restitution = 0.25f;
    CreateVehicleManager(backend, nullptr);
    EXPECT_EQ(backend.log.back(), "query 128");
    EXPECT_EQ(backend.log[backend.log.size() - 2], "reset material");
    EXPECT_EQ(backend.material.restitution, 1.0f);
}

TEST_F(Vehicles, UpdateWithNoVehiclesCastsNoRays)
{
    backend.log.clear();
    UpdateVehicles(0.02f);
    // Neither the raycasts nor the vehicle step is called for an empty registry.
    EXPECT_TRUE(backend.log.empty());
}

TEST_F(Vehicles, RegisteredVehiclesAreTaggedKeepingLowBitsAndStepped)
{
    // 19 shapes: fetched 8 at a time.
    PhysicsVehicle &a = Make(19, 4, 0x0003), &b = Make(1, 3, 0x0011);
    EXPECT_EQ(Register(a), 0u);
    EXPECT_EQ(Register(b), 1u);
    // Each vehicle's wheels are rounded up to a multiple of 4, so 4 and 3 wheels take 4 + 4 slots.
    EXPECT_EQ(GetVehicleWheelSlots(), 8u);

    backend.log.clear();
    UpdateVehicles(0.02f);
    ExpectTag(a, 0, 0x0003);
    ExpectTag(b, 1, 0x0011);
    // 19 shapes take three pages (8 + 8 + 3), the single shape one.
    EXPECT_EQ(backend.shapeFetches, 3 + 1);
    EXPECT_EQ(backend.log, (std::vector<std::string>{"raycasts 2 128", "update 2"}));
    EXPECT_FLOAT_EQ(backend.lastTimeStep, 0.02f);

    // Nothing dirty: no tags written the next time.
    backend.shapeFetches = 0;
    UpdateVehicles(0.02f);
    EXPECT_EQ(backend.shapeFetches, 0);

    MarkVehicleDirty(1);
    MarkVehicleDirty(1); // listed once
    UpdateVehicles(0.02f);
    // One fetch for the one shape of vehicle 1; a second listing would have made it two.
    EXPECT_EQ(backend.shapeFetches, 1);
}

TEST_F(Vehicles, RemovingIndexZeroOfThreeMovesTheLastIntoTheHoleAndRetagsIt)
{
    PhysicsVehicle &v0 = Make(2, 4, 0), &v1 = Make(2, 2, 0), &v2 = Make(2, 6, 0x7);
    Register(v0);
    Register(v1);
    Register(v2);
    // 4, 2 and 6 wheels, each rounded up to a multiple of 4.
    EXPECT_EQ(GetVehicleWheelSlots(), 4u + 4u + 8u);
    UpdateVehicles(0.01f);
    ExpectTag(v2, 2, 0x7);

    UnregisterVehicle(&v0, 0);
    EXPECT_EQ(GetVehicleCount(), 2u);
    EXPECT_EQ(GetVehicle(0), &v2);
    EXPECT_EQ(GetVehicle(1), &v1);
    EXPECT_EQ(v2.ownerIndex, 0u);
    EXPECT_EQ(GetVehicleWheelSlots(), 12u); // 16 - 4, rounded down to 4
    ExpectTag(v2, 2, 0x7);                  // until the next update

    backend.shapeFetches = 0;
    UpdateVehicles(0.01f);
    ExpectTag(v2, 0, 0x7);
    ExpectTag(v1, 1, 0);
    // Only v2 changed index, so only its two shapes are fetched, in one page; v1 kept slot 1 and
    // its tag.
    EXPECT_EQ(backend.shapeFetches, 1);

    // Removing the last one moves nothing.
    UnregisterVehicle(&v1, 1);
    EXPECT_EQ(GetVehicleCount(), 1u);
    // No index change is reported for the removed vehicle itself, so it keeps its old number.
    EXPECT_EQ(v1.ownerIndex, 1u);
    EXPECT_EQ(GetVehicleWheelSlots(), 8u); // 12 - 2 = 10, rounded down
}

TEST_F(Vehicles, RemovingADirtyLastVehicleDropsItsPendingTag)
{
    PhysicsVehicle &v0 = Make(1, 1, 0), &v1 = Make(1, 1, 0);
    Register(v0);
    Register(v1);
    UnregisterVehicle(&v1, 1);
    backend.shapeFetches = 0;
    UpdateVehicles(0.01f); // index 1 is listed but its bit is clear
    // Both vehicles were dirty from registration; the single fetch belongs to v0.
    EXPECT_EQ(backend.shapeFetches, 1);
    ExpectTag(v0, 0, 0);
}

TEST_F(Vehicles, WheelSlotsBeyondCapacityGrowTheBuffer)
{
    // 33 vehicles of 4 wheels need 132 slots, 4 more than the starting capacity.
    for (int i = 0; i < 33; i++)
        Register(Make(1, 4, 0));
    EXPECT_EQ(GetVehicleWheelSlots(), 132u);
    EXPECT_EQ(GetVehicleRaycastCapacity(), 128u); // grown only by the update

    backend.log.clear();
    UpdateVehicles(0.02f);
    // Growth takes the slots needed plus 32 spare, giving 164.
    EXPECT_EQ(GetVehicleRaycastCapacity(), 132u + 32u);
    // The old query goes before the new one is made over the larger buffer, and both happen before
    // the rays are cast.
    EXPECT_EQ(backend.log, (std::vector<std::string>{"release query", "query 164", "raycasts 33 164", "update 33"}));

    // More vehicles than the 256 reserved grow the dirty bits too.
    for (int i = 0; i < 300; i++)
        Register(Make(1, 1, 0));
    EXPECT_EQ(GetVehicleCount(), 333u);
    UpdateVehicles(0.02f);
    // Vehicles were registered in the order they were made and none was removed, so position in
    // `owned` equals index.
    ExpectTag(owned[332], 332, 0);
}

TEST_F(Vehicles, ForgottenActorLeavesWheelsInTheAir)
{
    PhysicsActor ground, other;
    PhysicsShape groundShape;
    PhysicsVehicle& v = Make(1, 3, 0);
    for (auto& r : v.results)
    {
        r.tireContactActor = &ground;
        r.tireContactShape = &groundShape;
        r.isInAir = false;
    }
    // Wheel 1 keeps the same contact shape but another actor, which shows that matching goes by
    // actor alone.
    v.results[1].tireContactActor = &other;
    Register(v);

    ForgetActorInWheelResults(&ground);
    EXPECT_EQ(v.results[0].tireContactActor, nullptr);
    EXPECT_EQ(v.results[0].tireContactShape, nullptr);
    EXPECT_TRUE(v.results[0].isInAir);
    EXPECT_EQ(v.results[1].tireContactActor, &other);
    EXPECT_FALSE(v.results[1].isInAir);
    EXPECT_TRUE(v.results[2].isInAir);
}

TEST_F(Vehicles, StopReleasesEveryVehicleAndCloseClosesTheLibrary)
{
    PhysicsVehicle &v0 = Make(1, 1, 0), &v1 = Make(1, 1, 0);
    Register(v0);
    Register(v1);
    DestroyVehicleManager();
    EXPECT_TRUE(v0.released);
    EXPECT_TRUE(v1.released);
    EXPECT_EQ(GetVehicleCount(), 0u);
    EXPECT_EQ(GetVehicleWheelSlots(), 0u);
    EXPECT_EQ(backend.pairs, nullptr);
    // The query is the last logged release; vehicle and pair releases are not logged, so this says
    // nothing about their order.
    EXPECT_EQ(backend.log.back(), "release query");
    CloseVehicleManager();
    EXPECT_EQ(backend.log.back(), "close");
    CreateVehicleManager(backend, nullptr); // for the fixture's teardown
}

// A pure function of two filter words, so no manager or fixture is needed.
TEST(VehiclePreFilter, SameVehicleRule)
{
    PhysicsFilterData ray, shape;
    // The low bits differ (5 and 9) while the tags agree, so only the tag may decide.
    ray.word2 = VehicleTagForIndex(2) | 5;
    shape.word2 = VehicleTagForIndex(2) | 9;
    EXPECT_TRUE(IsSameVehicleHit(ray, shape));
    shape.word2 = VehicleTagForIndex(3);
    EXPECT_FALSE(IsSameVehicleHit(ray, shape));
    ray.word2 = 0;
    shape.word2 = 0;
    EXPECT_FALSE(IsSameVehicleHit(ray, shape)); // untagged never counts as one vehicle
}
