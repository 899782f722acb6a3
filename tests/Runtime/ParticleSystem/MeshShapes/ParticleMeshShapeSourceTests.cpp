/*
 * Emits particles from mesh surfaces and checks that they start on the surface and move as
 * expected, for a plain mesh, a mesh renderer and a skinned renderer. The fixture builds a
 * primitive mesh and a seeded system; a test points the shape module at its source by instance ID,
 * runs one prepare, emit and complete cycle, and reads the particle arrays back. The skinned test
 * spells that cycle out to look at the state held between its steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "tests/Runtime/Graphics/GraphicsTestWorld.h"
#include "tests/support/LogCapture.h"
#include "tools/sample-data/PrimitiveMeshes.h"

namespace
{
class ParticleMeshShapeSourceTest : public GraphicsTestWorld
{
protected:
    void RegisterClasses() override
    {
        SkinnedMeshRenderer::RegisterClass();
        ParticleSystem::RegisterClass();
    }

    Mesh* Primitive(const char* name)
    {
        Mesh* mesh = NewTestObject<Mesh>();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot stand in a function that returns one.
        EXPECT_TRUE(BuildPrimitiveMesh(name, *mesh));
        return mesh;
    }

    // A seeded world-space system on its own object.
    ParticleSystem* System(int32_t type)
    {
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        MakeTestGameObject("Effect", nullptr, system);
        system->GetMainSettings().moveWithTransform = 1;
        // Well above the 200 particles of the largest emission here, so the cap never cuts a count
        // short.
        system->GetInitialModule().maxNumParticles = 1000;
        system->GetInitialModule().SeedRandom(7);
        system->GetShapeModule().SeedRandom(7);
        system->GetShapeModule().type = type;
        system->GetShapeModule().placementMode = 2;
        return system;
    }

    // One step's preparation, an emission of n and the release.
    static void Emit(ParticleSystem& system, uint64_t n)
    {
        // The order is fixed: preparation looks up the shape's source, emission reads it, and
        // completion lets go of what was held for the step. A test that changes the source must do
        // so before this call.
        system.PrepareSystemUpdate(false, 0.1f);
        EXPECT_EQ(system.EmitParticles(0, n, 0.0f, 0.1f, 0.0f), n);
        system.CompleteSystemUpdate();
    }

    static Vector3f Position(const ParticleArrays& p, size_t i)
    {
        // Each axis has its own array, so one particle is gathered from the same index in three of
        // them.
        return Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
    }
    static Vector3f Velocity(const ParticleArrays& p, size_t i)
    {
        return Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
    }
};
} // namespace

TEST_F(ParticleMeshShapeSourceTest, TheSampleCubeEmitsOnItsFacesAlongTheirNormals)
{
    Mesh* cube = Primitive("Cube.fbx");
    ParticleSystem* system = System(ShapeModule::FromMesh);
    system->GetShapeModule().m_Mesh = PPtr<Mesh>(cube->GetInstanceID());
    Emit(*system, 200);
    const ParticleArrays& p = system->GetParticles();
    ASSERT_EQ(p.count(), 200u);
    int faces[3] = {0, 0, 0};
    for (size_t i = 0; i < p.count(); ++i)
    {
        const Vector3f pos = Position(p, i), v = Velocity(p, i);
        // The face the velocity points out of holds the particle.
        int axis = 0;
        // Finds the axis with the largest speed by reading the vector as three floats in a row. A
        // velocity of (0, -5, 0) gives axis 1, and the particle must then lie at y = -0.5, the
        // face that velocity leaves.
        for (int a = 1; a < 3; ++a)
            if (std::fabs((&v.x)[a]) > std::fabs((&v.x)[axis]))
                axis = a;
        ++faces[axis];
        EXPECT_NEAR(std::fabs((&v.x)[axis]), 5.0f, 1e-3f) << i;
        EXPECT_NEAR((&pos.x)[axis], (&v.x)[axis] > 0 ? 0.5f : -0.5f, 1e-4f) << i;
        for (int a = 0; a < 3; ++a)
            EXPECT_LE(std::fabs((&pos.x)[a]), 0.5f + 1e-4f);
    }
    // Six faces of equal area: each axis gets about a third.
    for (int count : faces)
        EXPECT_NEAR(count, 200 / 3, 25);
}

TEST_F(ParticleMeshShapeSourceTest, AMeshRendererShapeEmitsWhereTheRendererIsUntilItIsRemoved)
{
    Mesh* quad = Primitive("Quad.fbx");
    MeshRenderer* renderer = AddRenderer<MeshRenderer>("Source", Vector3f(5, 0, 0));
    renderer->SetSharedMeshID(quad->GetInstanceID());
    // A renderer without materials leaves the colours white.
    ParticleSystem* system = System(ShapeModule::FromMeshRenderer);
    system->GetShapeModule().m_MeshRenderer = PPtr<MeshRenderer>(renderer->GetInstanceID());
    // Capturing starts before the first emission, so the final check covers both the step with the
    // renderer and the one after its removal.
    LogCapture log;
    Emit(*system, 40);
    ParticleArrays& p = system->GetParticles();
    ASSERT_EQ(p.count(), 40u);
    for (size_t i = 0; i < p.count(); ++i)
    {
        const Vector3f pos = Position(p, i);
        // The quad reaches 0.5 to either side of its centre, so x must fall between 4.5 and 5.5,
        // which shows that the renderer's position was applied.
        EXPECT_LE(std::fabs(pos.x - 5.0f), 0.5f + 1e-4f) << i;
        EXPECT_LE(std::fabs(pos.y), 0.5f + 1e-4f) << i;
        EXPECT_NEAR(pos.z, 0.0f, 1e-5f) << i;
        EXPECT_EQ(p.color[i], 0xFFFFFFFFu);
    }
    EXPECT_EQ(system->GetShapeModule().cachedMesh, quad);

    // Removed: the particles start at the emitter, along its z, silently.
    DestroyTestHierarchy(*renderer->GetGameObjectPtr());
    // Drops the first 40 particles so that the checks below see only those emitted after the
    // renderer was destroyed.
    p.resize(0);
    Emit(*system, 8);
    ASSERT_EQ(p.count(), 8u);
    for (size_t i = 0; i < p.count(); ++i)
    {
        EXPECT_EQ(Position(p, i), Vector3f(0, 0, 0));
        EXPECT_NEAR(p.velocity[2][i], 5.0f, 1e-4f);
    }
    EXPECT_EQ(system->GetShapeModule().cachedMesh, nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ParticleMeshShapeSourceTest, ASkinnedShapeEmitsFromTheSkinnedPose)
{
    // A quad bound whole to one bone with an identity bind pose; the bone
    // stands 3 above the renderer.
    Mesh* quad = Primitive("Quad.fbx");
    const Matrix4x4f pose = Matrix4x4f::identity;
    quad->SetBindposes(&pose, 1);
    std::vector<BoneInfluence> weights(quad->GetVertexCount());
    // All weight goes to the first influence, so each vertex follows the bone alone. With the
    // identity bind pose, a corner at (0.5, 0.5, 0) ends at (0.5, 0.5, 3).
    for (BoneInfluence& w : weights)
        w.weight[0] = 1.0f;
    ASSERT_TRUE(quad->SetBoneWeights(weights.data(), uint32_t(weights.size())));
    SkinnedMeshRenderer* renderer = AddRenderer<SkinnedMeshRenderer>("Skinned");
    renderer->SetMesh(quad);
    GameObject* bone = MakeTestGameObject("Bone");
    bone->GetTransform()->SetPosition(Vector3f(0, 0, 3));
    dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
    bones.push_back(PPtr<Transform>(bone->GetTransform()));
    renderer->SetBones(bones);

    ParticleSystem* system = System(ShapeModule::FromSkinnedMeshRenderer);
    ShapeModule& shape = system->GetShapeModule();
    shape.m_SkinnedMeshRenderer = PPtr<SkinnedMeshRenderer>(renderer->GetInstanceID());
    system->PrepareSystemUpdate(false, 0.1f);
    // The snapshot of the skinned pose lives only from preparation to completion: emission can use
    // it in between, and the pointer is null again afterwards.
    EXPECT_NE(shape.skinSnapshot, nullptr);
    EXPECT_EQ(system->EmitParticles(0, 20, 0.0f, 0.1f, 0.0f), 20u);
    system->CompleteSystemUpdate();
    EXPECT_EQ(shape.skinSnapshot, nullptr);
    const ParticleArrays& p = system->GetParticles();
    for (size_t i = 0; i < p.count(); ++i)
    {
        const Vector3f pos = Position(p, i);
        // An unskinned quad would give z = 0 here, so 3 proves that the bone's pose was used.
        EXPECT_NEAR(pos.z, 3.0f, 1e-4f) << i;
        EXPECT_LE(std::fabs(pos.x), 0.5f + 1e-4f) << i;
    }
}
