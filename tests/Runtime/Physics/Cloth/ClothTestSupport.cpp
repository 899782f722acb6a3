/*
 * Builds the small engine world in which the cloth tests run, and drives it frame by frame. SetUp
 * brings up the device, classes, managers and cloth module, and TearDown takes them down again,
 * objects before the scenes they are registered with. A test makes a grid mesh, puts it on a cloth
 * that starts disabled, enables the cloth and then calls Frame, which moves the test clock that
 * the time manager reads.
 */
#include "tests/Runtime/Physics/Cloth/ClothTestSupport.h"

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

void ClothTest::SetUp()
{
    // Created once and left running, since TearDown does not destroy it; later tests reuse it.
    if (GetJobQueue() == nullptr)
        CreateJobQueue();
    m_Scope = new ScopedTestGfxDevice(device);
    // Remembers whether this fixture created the registry, so that TearDown cleans up only what it
    // made.
    m_OwnPropertyNames = !FastPropertyName::IsRegistryCreated();
    if (m_OwnPropertyNames)
        FastPropertyName::InitializeRegistry();
    // Classes are registered between the begin and finish calls, before any object is made.
    BeginTestObjectWorld();
    Transform::RegisterClass();
    Behaviour::RegisterClass();
    NamedObject::RegisterClass();
    GameManager::RegisterClass();
    RegisterMeshModuleClasses();
    Shader::RegisterClass();
    Material::RegisterClass();
    QualitySettings::RegisterClass();
    PlayerSettings::RegisterClass();
    RegisterRendererSceneModuleClasses();
    SkinnedMeshRenderer::RegisterClass();
    RegisterPhysicsModuleClasses();
    RegisterClothModuleClasses();
    FinishTestObjectWorld();
    CreateRendererScene();
    CreateLODGroupManager();
    ClearManagerContext();
    FillManagerContext();
    // Put in its slot after the context is filled, so this test's manager is the one found there.
    manager = NewTestObject<PhysicsManager>();
    SetManagerInSlot(kManagerPhysicsManager, manager);
    manager->AfterLoad(0);
    SetTimeManager(&time);
    SetPlayModeFlag(true);
    CreateClothModule();
    // The smoothed time outlives a test; without the reset, the first step would blend in the
    // previous test's value.
    ResetClothSmoothedStepTime();
    SeedClothRandom();
}

void ClothTest::TearDown()
{
    // Pending renderers are flushed while their objects and the renderer scene still exist.
    Renderer::ProcessPendingRenderers(true);
    DestroyRootHierarchies();
    DestroyAllTestObjects();
    ClearManagerContext();
    DestroyRendererScene();
    DestroyLODGroupManager();
    SetTimeManager(nullptr);
    EndTestObjectWorld();
    DestroyClothModule();
    if (m_OwnPropertyNames)
        FastPropertyName::CleanupRegistry();
    // Goes last, so the test device outlives everything torn down above.
    delete m_Scope;
}

// Vertices run row by row, so vertex 13 of a 4 by 4 grid is row 3, column 1. A level grid extends
// along +z at y = 0; otherwise it hangs down along -y.
Mesh* ClothTest::MakeGrid(int columns, int rows, float spacing, bool level)
{
    Mesh* mesh = NewTestObject<Mesh>();
    std::vector<Vector3f> positions, normals;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            positions.push_back(level ? Vector3f(float(c) * spacing, 0, float(r) * spacing)
                                      : Vector3f(float(c) * spacing, -float(r) * spacing, 0));
            normals.push_back(Vector3f(0, 0, 1));
        }
    EXPECT_TRUE(mesh->SetVertices(positions.data(), uint32_t(positions.size())));
    EXPECT_TRUE(mesh->SetNormals(normals.data(), uint32_t(normals.size())));
    std::vector<int32_t> indices;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c)
        {
            // With 4 columns, the cell at row 1, column 2 has corners 6, 7, 10 and 11, giving
            // triangles 6, 10, 7 and 7, 10, 11.
            const int32_t a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
            indices.insert(indices.end(), {a, d, b, b, d, e});
        }
    EXPECT_TRUE(mesh->SetIndicesFromInt32(indices.data(), uint32_t(indices.size()), 0, 0, true));
    mesh->RecalculateBounds();
    return mesh;
}

Zazav::Cloth* ClothTest::MakeCloth(Mesh* mesh, int columns, bool pinTop, bool withRenderer)
{
    GameObject* go = MakeTestGameObject("Cloth");
    if (withRenderer)
    {
        SkinnedMeshRenderer* r = NewTestObject<SkinnedMeshRenderer>();
        go->AddComponentInternal(r);
        r->SetMaterialCount(1);
        r->SetMesh(mesh);
    }
    Zazav::Cloth* cloth = NewTestObject<Zazav::Cloth>();
    cloth->Reset();
    // Calls the base version directly and before the component is added, so the cloth stays off
    // until Enable.
    cloth->Behaviour::SetEnabled(false);
    go->AddComponentInternal(cloth);
    if (pinTop && mesh != nullptr)
    {
        // One coefficient per vertex; a maxDistance of 0 pins the first row, so columns must not
        // exceed the vertex count.
        cloth->m_Coefficients.resize_initialized(mesh->GetVertexCount());
        for (int c = 0; c < columns; ++c)
            cloth->m_Coefficients[size_t(c)].maxDistance = 0;
    }
    return cloth;
}

void ClothTest::Enable(Zazav::Cloth& cloth)
{
    cloth.SetEnabled(true);
}

// The clock moves before the time update so the step sees the new delta, and LateUpdate runs
// before the hook that simulates. Destroyed cloths must be left out of the list.
void ClothTest::Frame(double seconds, const std::vector<Zazav::Cloth*>& cloths)
{
    clock.Advance(seconds);
    time.Update();
    for (Zazav::Cloth* c : cloths)
        c->LateUpdate();
    ClothPlayerLoopHook();
}
