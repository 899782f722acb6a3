/*
 * Builds and takes down the small engine world the camera tests run in, and makes the cameras,
 * cubes and message probes placed in it. SetUp installs the device and registries first, then the
 * classes, the scene and the camera module; TearDown removes the objects before the systems they
 * use. The probe's messages all lead to one recorder, which notes the name in the receiving probe
 * and then lets the test's own handler act.
 */
#include "tests/Runtime/Camera/CameraTestSupport.h"

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// The receiver is cast without a check, which holds because AddCallbacks registers this function
// for the probe's type. The name is stored before the handler runs, so messages from a nested
// render land after the one that caused them.
void Record(Object* receiver, int messageIndex, MessageData&)
{
    CameraMessageProbe& probe = *static_cast<CameraMessageProbe*>(receiver);
    const std::string name = GetMessageHandler().GetMessageName(messageIndex);
    probe.messages.push_back(name);
    if (probe.onMessage)
        probe.onMessage(name);
}

void AddCallbacks(MessageHandler& h)
{
    for (const MessageRecord* m : {&kOnPreCull, &kOnPreRender, &kOnPostRender})
        h.RegisterMessageCallback(TypeOf<CameraMessageProbe>(), *m, &Record, nullptr);
}

// A constant size lets tests state pixels outright, such as a screen centre of (400, 300).
class FixedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 800; }
    int GetHeight() const override { return 600; }
};
} // namespace

void CameraTest::SetUp()
{
    // The capabilities are global and a test may switch them, so they are copied before it runs
    // and TearDown writes the copy back.
    savedCaps = GetGraphicsCaps();
    m_Scope = new ScopedTestGfxDevice(device);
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
    RegisterObjectClass<CameraMessageProbe, Zazav::Component>("CameraMessageProbe", "", 1045, false);
    // Comes after the last class registration and is handed the function that hooks up the probe's
    // messages.
    FinishTestObjectWorld(&AddCallbacks);
    CreateRendererScene();
    CreateLODGroupManager();
    InstallCameraModule();
}

void CameraTest::TearDown()
{
    // Pending renderers are flushed while their objects and scene still exist. The objects then go
    // before the managers, and the device scope after both.
    Renderer::ProcessPendingRenderers(true);
    DestroyRootHierarchies();
    DestroyAllTestObjects();
    CleanupCullingGroups();
    UninstallCameraModule();
    ClearManagerContext();
    DestroyRendererScene();
    DestroyLODGroupManager();
    EndTestObjectWorld();
    SetScreenManager(nullptr);
    delete m_Scope;
    GetGraphicsCaps() = savedCaps;
}

Camera* CameraTest::MakeCamera(const char* name, const Vector3f& position, float depth)
{
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    camera->SetDepth(depth);
    GameObject* go = MakeTestGameObject(name, nullptr, camera);
    go->GetTransform()->SetPosition(position);
    return camera;
}

GameObject* CameraTest::MakeCube(const char* name, const Vector3f& position)
{
    GameObject* go = MakeTestGameObject(name);
    go->GetTransform()->SetPosition(position);
    Mesh* mesh = NewTestObject<Mesh>();
    std::vector<Vector3f> corners;
    // Bits 0, 1 and 2 of the index choose the sign of x, y and z: corner 5 is (0.5, -0.5, 0.5).
    // The triangle list below depends on this numbering.
    for (int i = 0; i < 8; ++i)
        corners.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    EXPECT_TRUE(mesh->SetVertices(corners.data(), uint32_t(corners.size())));
    const int32_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                               2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    EXPECT_TRUE(mesh->SetIndicesFromInt32(faces, 36, 0, 0, true));
    mesh->RecalculateBounds();
    MeshFilter* filter = NewTestObject<MeshFilter>();
    go->AddComponentInternal(filter);
    MeshRenderer* renderer = NewTestObject<MeshRenderer>();
    go->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    filter->SetSharedMeshObject(mesh);
    return go;
}

CameraMessageProbe* CameraTest::AddProbe(Camera* camera)
{
    CameraMessageProbe* probe = NewTestObject<CameraMessageProbe>();
    camera->GetGameObjectPtr()->AddComponentInternal(probe);
    return probe;
}
