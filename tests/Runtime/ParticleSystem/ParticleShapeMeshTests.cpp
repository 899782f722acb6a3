/*
 * Checks particle emission from the surface of a mesh. ResolveMesh turns the mesh into a triangle
 * table with areas and sub-mesh colours, PrepareStep takes a reference on the vertex data,
 * EmitParticles places particles with it, and ReleaseStep gives the reference back. The early
 * tests drive these calls by hand, and the later ones let Simulate or the particle manager do so
 * and check that no reference is left behind. Mesh changes and destruction must reach the shape's
 * cached table, even while jobs are running.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "platform/clock/Clock.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
class ParticleShapeMeshTest : public ::testing::Test
{
protected:
    // Sets no time manager; the tests that run frames install their own and clear it before they
    // end.
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        ParticleSystem::RegisterClass();
        FinishTestObjectWorld();
        SetPlayModeFlag(true);
    }
    void TearDown() override
    {
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    // Vertices on the z = 0 plane, one sub-mesh per index list.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<std::vector<uint16_t>>& subMeshes,
                   const std::vector<int>& topologies)
    {
        Mesh* mesh = NewTestObject<Mesh>();
        EXPECT_TRUE(mesh->SetVertices(positions.data(), uint32_t(positions.size())));
        // The sub-meshes must exist before indices can be assigned to them by number.
        mesh->SetSubMeshCount(int(subMeshes.size()), false);
        for (size_t s = 0; s < subMeshes.size(); ++s)
            EXPECT_TRUE(mesh->SetIndicesFromUInt16(subMeshes[s].data(), uint32_t(subMeshes[s].size()), int(s),
                                                   topologies[s], true));
        return mesh;
    }

    // A seeded system emitting from `mesh` (kind 6).
    ParticleSystem* MeshSystem(Mesh* mesh)
    {
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        system->GetInitialModule().maxNumParticles = 1000;
        // The initial module and the shape are seeded separately, so both need a fixed seed for a
        // repeatable run.
        system->GetInitialModule().SeedRandom(5);
        ShapeModule& shape = system->GetShapeModule();
        shape.SeedRandom(5);
        shape.type = ShapeModule::FromMesh;
        // Instance ID 0 stands for no mesh, which lets a test pass null.
        shape.m_Mesh = PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0);
        shape.SetOwner(system);
        // Comes after the type, mesh and owner are set, since it builds the cached mesh and
        // triangle table from them.
        shape.ResolveMesh();
        return system;
    }

    // Three sub-meshes: a triangle of area 2, two of areas 8 and 0.5, and
    // the strip 0, 1, 2, 2, 3 whose only whole window has area 2.
    Mesh* ThreeSubMeshes()
    {
        const std::vector<Vector3f> v = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(2, 2, 0),
                                         Vector3f(4, 0, 0), Vector3f(0, 4, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        // The strip's windows 1, 2, 2 and 2, 2, 3 repeat a vertex and have no area, so it adds one
        // triangle. The triangle 0, 4, 5 has legs of 4 and area 8, and 0, 6, 7 has legs of 1 and
        // area 0.5.
        return MakeMesh(v, {{0, 1, 2}, {0, 4, 5, 0, 6, 7}, {0, 1, 2, 2, 3}},
                        {kMeshTopologyTriangles, kMeshTopologyTriangles, kMeshTopologyTriangleStrip});
    }

    // One quad of side 2 around the origin, its normals along +z.
    Mesh* Quad()
    {
        Mesh* mesh = MakeMesh({Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)},
                              {{0, 1, 2, 0, 2, 3}}, {kMeshTopologyTriangles});
        const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
        EXPECT_TRUE(mesh->SetNormals(normals, 4));
        return mesh;
    }
};

// Gathers one particle's vector from arrays that are split by axis; i must be below the particle
// count.
Vector3f MeshAt(const ParticleBuffer<float> (&a)[3], size_t i)
{
    return Vector3f(a[0][i], a[1][i], a[2][i]);
}
} // namespace

TEST_F(ParticleShapeMeshTest, TheTableHoldsTheIncludedSubMeshesLargestFirst)
{
    Mesh* mesh = ThreeSubMeshes();
    struct Case
    {
        bool useIndex;
        int index;
        std::vector<float> areas;
        std::vector<uint16_t> ordinals;
        size_t colours;
    };
    // With all sub-meshes included, the areas sort to 8, 2, 2 and 0.5, from sub-meshes 1, 0, 2 and
    // 1. When one is chosen by index, the stored number counts only the included ones, so sub-mesh
    // 1 appears as 0 and a single colour is kept.
    const Case cases[] = {
        {false, 0, {8.0f, 2.0f, 2.0f, 0.5f}, {1, 0, 2, 1}, 3},
        {true, 1, {8.0f, 0.5f}, {0, 0}, 1},
        {true, 2, {2.0f}, {0}, 1},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        ShapeModule& shape = system->GetShapeModule();
        shape.type = ShapeModule::FromMesh;
        shape.m_Mesh = PPtr<Mesh>(mesh->GetInstanceID());
        shape.m_UseMeshMaterialIndex = c.useIndex;
        shape.m_MeshMaterialIndex = c.index;
        // With mesh colours off, each included sub-mesh still gets an entry, and it is opaque
        // white.
        shape.m_UseMeshColors = false;
        shape.ResolveMesh();
        ASSERT_EQ(shape.triangles.size(), c.areas.size()) << c.index;
        float total = 0.0f;
        for (size_t t = 0; t < c.areas.size(); ++t)
        {
            EXPECT_FLOAT_EQ(shape.triangles[t].area, c.areas[t]) << c.index << " " << t;
            total += c.areas[t];
        }
        // Equal areas keep sub-mesh order.
        for (size_t t = 0; t < c.ordinals.size(); ++t)
            EXPECT_EQ(shape.triangles[t].subMesh, c.ordinals[t]) << c.index << " " << t;
        EXPECT_FLOAT_EQ(shape.totalArea, total);
        ASSERT_EQ(shape.subMeshColors.size(), c.colours);
        for (const ColorRGBA32& colour : shape.subMeshColors)
            EXPECT_EQ(colour.GetUInt32(), 0xFFFFFFFFu);
    }
}

TEST_F(ParticleShapeMeshTest, MaterialIndexClampsAndUnusableSourcesDoNotShape)
{
    Mesh* two = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {{0, 1, 2}, {0, 2, 1}},
                         {kMeshTopologyTriangles, kMeshTopologyTriangles});
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    ShapeModule& shape = system->GetShapeModule();
    shape.type = ShapeModule::FromMesh;
    shape.m_Mesh = PPtr<Mesh>(two->GetInstanceID());
    shape.m_MeshMaterialIndex = 7;
    shape.ResolveMesh();
    // Two sub-meshes leave 1 as the highest valid index, so 7 comes down to 1. Resolving and the
    // consistency check each have to do this by themselves, which is why 7 is set again in
    // between.
    EXPECT_EQ(shape.m_MeshMaterialIndex, 1);
    shape.m_MeshMaterialIndex = 7;
    shape.CheckConsistency();
    EXPECT_EQ(shape.m_MeshMaterialIndex, 1);

    // Lines, no mesh, and a corner past the vertices: no mesh or no triangle.
    Mesh* lines = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, {{0, 1}}, {kMeshTopologyLines});
    for (Mesh* source : {lines, static_cast<Mesh*>(nullptr)})
    {
        ParticleSystem* s = MeshSystem(source);
        EXPECT_EQ(s->GetShapeModule().cachedMesh, nullptr);
        s->GetShapeModule().PrepareStep(Matrix4x4f::identity);
        // An unusable source does not block emission: all eight particles appear at the origin and
        // leave along z at speed 5.
        EXPECT_EQ(s->EmitParticles(0, 8, 0.0f, 0.1f, 0.0f), 8u);
        const ParticleArrays& p = s->GetParticles();
        for (size_t i = 0; i < p.count(); ++i)
        {
            EXPECT_EQ(MeshAt(p.position, i), Vector3f(0, 0, 0));
            EXPECT_FLOAT_EQ(p.velocity[2][i], 5.0f);
        }
        s->GetShapeModule().ReleaseStep();
    }
}

TEST_F(ParticleShapeMeshTest, AMeshShapeEmitsOnTheSurfaceAlongTheNormalsTintedByVertexColours)
{
    Mesh* mesh = Quad();
    // Four bytes per vertex in the order red, green, blue, alpha, so all four corners are opaque
    // red.
    const uint8_t colours[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    ASSERT_TRUE(mesh->SetColors32(colours, 4));
    ParticleSystem* system = MeshSystem(mesh);
    ShapeModule& shape = system->GetShapeModule();
    ASSERT_EQ(shape.cachedMesh, mesh);
    for (int mode : {0, 1, 2})
    {
        // Empties the store so that the checks see only the particles of this placement mode.
        system->GetParticles().resize(0);
        shape.placementMode = mode;
        shape.PrepareStep(Matrix4x4f::identity);
        ASSERT_NE(shape.heldVertexData, nullptr);
        // One reference belongs to the mesh and one to the prepared step.
        EXPECT_EQ(shape.heldVertexData->GetRefCount(), 2);
        EXPECT_EQ(system->EmitParticles(0, 40, 0.0f, 0.1f, 0.0f), 40u);
        const ParticleArrays& p = system->GetParticles();
        for (size_t i = 0; i < p.count(); ++i)
        {
            const Vector3f pos = MeshAt(p.position, i);
            EXPECT_LE(std::fabs(pos.x), 1.0f + 1e-5f);
            EXPECT_LE(std::fabs(pos.y), 1.0f + 1e-5f);
            EXPECT_EQ(pos.z, 0.0f);
            EXPECT_NEAR(p.velocity[2][i], 5.0f, 1e-4f);
            // Red, opaque; interpolated modes may lose a unit or two of
            // each to the truncated corner weights.
            const uint32_t c = p.color[i];
            // Mode 0 must give the vertex colour exactly. Red is the lowest byte of the packed
            // value and alpha the highest, so opaque red reads 0xFF0000FF.
            if (mode == 0)
            {
                EXPECT_EQ(c, 0xFF0000FFu);
            }
            EXPECT_GE(c & 0xFFu, 253u) << "mode " << mode;
            // The mask covers green and blue; both are 0 at each corner, so no weighting can raise
            // them.
            EXPECT_EQ(c & 0xFFFF00u, 0u) << "mode " << mode;
            EXPECT_GE(c >> 24, 253u) << "mode " << mode;
        }
        // Released once even when asked twice (a sub-emitter's shape is).
        SharedMeshData* held = shape.heldVertexData;
        shape.ReleaseStep();
        shape.ReleaseStep();
        EXPECT_EQ(shape.heldVertexData, nullptr);
        EXPECT_EQ(held->GetRefCount(), 1);
    }
}

TEST_F(ParticleShapeMeshTest, TheMeshReportsItsChangesAndItsDestruction)
{
    Mesh* mesh = Quad();
    ParticleSystem* system = MeshSystem(mesh);
    ShapeModule& shape = system->GetShapeModule();
    EXPECT_FLOAT_EQ(shape.totalArea, 4.0f);
    const Vector3f larger[4] = {Vector3f(-2, -2, 0), Vector3f(2, -2, 0), Vector3f(2, 2, 0), Vector3f(-2, 2, 0)};
    ASSERT_TRUE(mesh->SetVertices(larger, 4));
    // The side grew from 2 to 4, so the area goes from 4 to 16. ResolveMesh is not called here:
    // SetVertices itself has to bring the table up to date.
    EXPECT_FLOAT_EQ(shape.totalArea, 16.0f);

    // Destroyed while a step holds its data: the step still reads it, the
    // next one no longer shapes.
    shape.PrepareStep(Matrix4x4f::identity);
    DestroySingleObject(mesh);
    EXPECT_EQ(shape.cachedMesh, nullptr);
    // The table empties as soon as the mesh is destroyed, even though the step still holds the
    // vertex data.
    EXPECT_TRUE(shape.triangles.empty());
    EXPECT_EQ(system->EmitParticles(0, 4, 0.0f, 0.1f, 0.0f), 4u);
    shape.ReleaseStep();
    shape.PrepareStep(Matrix4x4f::identity);
    EXPECT_EQ(shape.heldVertexData, nullptr);
    // Clears the earlier batch, so that particle 0 below comes from the step without a mesh.
    system->GetParticles().resize(0);
    EXPECT_EQ(system->EmitParticles(0, 4, 0.0f, 0.1f, 0.0f), 4u);
    EXPECT_EQ(MeshAt(system->GetParticles().position, 0), Vector3f(0, 0, 0));
}

TEST_F(ParticleShapeMeshTest, ASimulatedSystemEmitsFromItsMeshAndHoldsNothingAfterwards)
{
    Mesh* mesh = Quad();
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    MakeTestGameObject("Emitter", nullptr, system);
    ShapeModule& shape = system->GetShapeModule();
    shape.type = ShapeModule::FromMesh;
    shape.m_Mesh = PPtr<Mesh>(mesh->GetInstanceID());
    // Keeps the seed fixed, so the run does not vary.
    system->GetMainSettings().autoRandomSeed = false;
    // The shape is not resolved or prepared by hand here; the simulation has to do both, and
    // release the data when it is done.
    system->Simulate(1.0f, true, false);
    const ParticleArrays& p = system->GetParticles();
    ASSERT_GT(p.count(), 0u);
    for (size_t i = 0; i < p.count(); ++i)
    {
        // The quad's normals point along z, so particles leave it without drifting in x or y and
        // stay within its half side of 1 while they age.
        EXPECT_LE(std::fabs(p.position[0][i]), 1.0f + 1e-4f);
        EXPECT_LE(std::fabs(p.position[1][i]), 1.0f + 1e-4f);
    }
    EXPECT_EQ(shape.heldVertexData, nullptr);
    EXPECT_EQ(mesh->GetSharedMeshData()->GetRefCount(), 1);
}

TEST_F(ParticleShapeMeshTest, ASubEmittersMeshIsReleasedOnceByItsParentAndItself)
{
    VirtualClock clock{10.0};
    TimeManager time{&clock, true};
    SetTimeManager(&time);
    Mesh* mesh = Quad();
    auto placed = [](float rate)
    {
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        MakeTestGameObject("Effect", nullptr, system);
        system->GetMainSettings().autoRandomSeed = false;
        SetCurveScalar(system->GetEmissionModule().rateOverTime, rate);
        // A life of 0.05 seconds is about one and a half frames of 1/30 second, so parent
        // particles start to die early in the 20 frames.
        SetCurveScalar(system->GetInitialModule().startLifetime, 0.05f);
        return system;
    };
    ParticleSystem* parent = placed(60.0f);
    // A rate of 0 leaves the child with its single burst, whose equal minimum and maximum make it
    // exactly 2 particles.
    ParticleSystem* child = placed(0.0f);
    ShapeModule& shape = child->GetShapeModule();
    shape.type = ShapeModule::FromMesh;
    shape.m_Mesh = PPtr<Mesh>(mesh->GetInstanceID());
    EmissionModule& burst = child->GetEmissionModule();
    burst.m_BurstCount = 1;
    burst.cnt[0] = burst.cntmax[0] = 2;
    SubModule& sub = parent->GetSubModule();
    sub.enabled = true;
    // Removes any slots already present, so the death entry is the only sub-emitter.
    sub.subEmitters.clear();
    SubEmitterData data;
    data.emitter = PPtr<ParticleSystem>(child);
    data.type = kSubEmitterDeath;
    sub.subEmitters.push_back(data);
    parent->Play();
    size_t most = 0;
    for (int frame = 0; frame < 20; ++frame)
    {
        // The clock has to move before the time manager updates, and both before the systems do,
        // or the frame would have no time to simulate.
        clock.Advance(1.0 / 30.0);
        time.Update();
        ParticleManager::UpdateAllSystems();
        ParticleManager::FinishFrame();
        EXPECT_EQ(shape.heldVertexData, nullptr) << frame;
        // Checked in each frame: a count of 2 would be a reference left behind, and less than 1
        // would be one released twice.
        EXPECT_EQ(mesh->GetSharedMeshData()->GetRefCount(), 1) << frame;
        // The child's particles are as short-lived as the parent's and may be gone by the last
        // frame, so the highest count seen is kept.
        most = std::max(most, child->GetParticles().count());
    }
    EXPECT_GT(most, 0u);
    // The time manager and its clock are locals of this test and TearDown does not clear the
    // pointer, so it must be reset before they go out of scope.
    SetTimeManager(nullptr);
}

TEST_F(ParticleShapeMeshTest, ChangingTheMeshWhileTheJobsRunCompletesThemFirst)
{
    // The job reads the triangle table the change rebuilds.
    CreateJobQueue();
    VirtualClock clock{10.0};
    TimeManager time{&clock, true};
    SetTimeManager(&time);
    Mesh* mesh = Quad();
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    MakeTestGameObject("Effect", nullptr, system);
    // At 2000 per second a frame of 1/30 second emits about 67 particles, which gives the jobs
    // real work on the mesh.
    SetCurveScalar(system->GetEmissionModule().rateOverTime, 2000.0f);
    system->GetShapeModule().type = ShapeModule::FromMesh;
    system->GetShapeModule().m_Mesh = PPtr<Mesh>(mesh->GetInstanceID());
    system->Play();
    const Vector3f larger[4] = {Vector3f(-2, -2, 0), Vector3f(2, -2, 0), Vector3f(2, 2, 0), Vector3f(-2, 2, 0)};
    for (int frame = 0; frame < 5; ++frame)
    {
        clock.Advance(1.0 / 30.0);
        time.Update();
        ParticleManager::UpdateAllSystems();
        // Confirms that work is still outstanding when the mesh changes; without that, the check
        // after SetVertices would show nothing.
        ASSERT_TRUE(GetParticleManager()->jobsRunning);
        ASSERT_TRUE(mesh->SetVertices(larger, 4));
        // SetVertices has to wait for the jobs and finish the step before it returns, which also
        // gives back the held vertex data. FinishFrame then runs with that work already done.
        EXPECT_FALSE(GetParticleManager()->jobsRunning) << frame;
        EXPECT_EQ(system->GetShapeModule().heldVertexData, nullptr) << frame;
        ParticleManager::FinishFrame();
    }
    EXPECT_GT(system->GetParticles().count(), 0u);
    system->Stop(ParticleSystem::StopEmittingAndClear);
    // The system leaves the update list while the time manager and job queue still exist, so
    // neither is torn down under a system that is still listed.
    system->LeaveUpdateList();
    SetTimeManager(nullptr);
    DestroyJobQueue();
}
