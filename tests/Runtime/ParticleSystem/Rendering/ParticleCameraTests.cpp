// A camera's culling reaches the particle renderers through the renderer
// type callback: the visible ones are prepared for that camera, with its
// view width and near plane in their size limits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// An 800 by 600 screen gives an aspect of 4/3, the same ratio the test multiplies into its
// expected view width. A change here needs the same change there.
class FixedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 800; }
    int GetHeight() const override { return 600; }
};

// Builds by hand the object world, renderer scene and camera module that a real cull needs. SetUp
// registers the classes between BeginTestObjectWorld and FinishTestObjectWorld and creates the
// managers after that. TearDown removes the particle manager first and ends the object world once
// the objects and the scene are gone.
class ParticleCameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A copy is taken because GetGraphicsCaps hands out the shared caps by reference; TearDown
        // writes the copy back so that later tests start with the same values.
        savedCaps = GetGraphicsCaps();
        scope = new ScopedTestGfxDevice(device);
        // The property name registry is not shut down in TearDown, so a later test in the same
        // process may find it already there.
        if (!FastPropertyName::IsRegistryCreated())
            FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        SetScreenManager(new FixedScreen);
        BeginTestObjectWorld();
        Behaviour::RegisterClass();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Shader::RegisterClass();
        Material::RegisterClass();
        GameManager::RegisterClass();
        QualitySettings::RegisterClass();
        RegisterRendererSceneModuleClasses();
        RegisterCameraModuleClasses();
        RegisterLightingModuleClasses();
        ParticleSystem::RegisterClass();
        RegisterParticleSystemRendererClass();
        FinishTestObjectWorld();
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();
        InitializeMeshVertexFormatManager();
        CreateParticleManager();
    }
    void TearDown() override
    {
        // The particle manager goes while the renderers and the scene still exist; the hierarchies
        // and test objects follow, then the scene and the LOD manager.
        DestroyParticleManager();
        Renderer::ProcessPendingRenderers(true);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        UninstallCameraModule();
        ClearManagerContext();
        DestroyRendererScene();
        DestroyLODGroupManager();
        EndTestObjectWorld();
        CleanupMeshVertexFormatManager();
        SetScreenManager(nullptr);
        ShaderKeywordRegistry::Shutdown();
        // The scope is held by pointer so that it ends here, after the managers are gone, and not
        // when the fixture is destroyed.
        delete scope;
        GetGraphicsCaps() = savedCaps;
    }

    GraphicsCaps savedCaps;
    RecordingGfxDevice device;
    ScopedTestGfxDevice* scope = nullptr;
};
} // namespace

TEST_F(ParticleCameraTest, CullingPreparesTheVisibleRenderersForThatCamera)
{
    // One huge particle 5 in front of the camera, one system far behind it.
    auto effect = [](const char* name, float z)
    {
        GameObject* go = MakeTestGameObject(name);
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        go->AddComponentInternal(system);
        system->GetMainSettings().moveWithTransform = 1;
        ParticleArrays& p = system->GetParticles();
        p.reserve(4);
        p.resize(1);
        // Position and both velocities start at zero on each axis, so the particle sits on the
        // view axis and its corner's x comes from its size alone.
        for (int a = 0; a < 3; ++a)
            p.position[a][0] = p.velocity[a][0] = p.animatedVelocity[a][0] = 0.0f;
        p.position[2][0] = z;
        p.rotation[2][0] = 0.0f;
        // Unclamped, a size of 100 would put a corner 50 units out, so the small corner measured
        // at the end can come only from the limit.
        p.size[0][0] = 100.0f;
        p.color[0] = 0xFFFFFFFFu;
        p.randomSeed[0] = 1;
        p.agePercent[0] = 10.0f;
        p.inverseStartLifetime[0] = 1.0f;
        ParticleSystemRenderer* r = NewTestObject<ParticleSystemRenderer>();
        go->AddComponentInternal(r);
        r->SetMaterialCount(2);
        r->GetSettings().m_MaxParticleSize = 0.01f;
        // The bounds are set by hand at the same z as the particle, so that culling judges each
        // renderer by where its particle is.
        r->SetWorldBounds(AABB(Vector3f(0, 0, z), Vector3f(1, 1, 1)));
        return r;
    };
    ParticleSystemRenderer* seen = effect("Seen", 5.0f);
    ParticleSystemRenderer* behind = effect("Behind", -50.0f);

    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    MakeTestGameObject("Main", nullptr, camera);
    CameraCullResults results;
    // The test does not call PrepareParticleRenderers itself, so the counts checked below must
    // come from inside Cull.
    camera->Cull(results);
    ASSERT_TRUE(results.isCulled);

    EXPECT_EQ(seen->preparedParticleCount, 1);
    EXPECT_FALSE(seen->geometryChunk.IsEmpty());
    EXPECT_EQ(behind->preparedParticleCount, 0); // never prepared: not visible
    // Comparing the bytes shows that the preparation used this camera's own matrix and not a
    // default one.
    EXPECT_EQ(std::memcmp(&seen->preparedWorldToCamera, &camera->GetWorldToCameraMatrix(), sizeof(Matrix4x4f)), 0);

    // The size is held to 0.01 of the view width at the particle's depth.
    RenderNodeQueue queue;
    dynamic_array<RenderNode>& nodes = queue.GetNodeArray();
    nodes.resize_uninitialized(1);
    PagedBuffer nodePages(queue.GetPageStorage());
    RenderNodeFlattenRequest request{seen, 0.0f, 0, &nodePages};
    ASSERT_EQ(seen->FlattenToRenderNode(nodes.data(), request), 0);
    ChannelAssigns channels;
    nodes[0].drawFunction(nodes[0], channels, 0);
    ASSERT_EQ(device.Recorder().draws.size(), 1u);
    float corner[3];
    // One vertex takes 36 bytes, so byte 36 starts the second one, and its first 12 bytes are the
    // three position floats.
    std::memcpy(corner, device.Recorder().draws[0].vertices.data() + 36, 12); // vertex 1
    const float near = camera->GetNear();
    // Width of the near plane: twice near times the tangent of half the field of view, times the
    // aspect. The factor 0.017453292 turns degrees into radians.
    const float viewWidth = 2.0f * near * std::tan(camera->GetFov() * 0.5f * 0.017453292f) * (800.0f / 600.0f);
    // Dividing by near and multiplying by depth 5 scales the width to the particle's distance, and
    // the corner lies half a size from the centre. With a 60 degree field of view this gives about
    // 0.0385.
    EXPECT_NEAR(corner[0], 0.5f * 0.01f * viewWidth / near * 5.0f, 1e-3f);
}
