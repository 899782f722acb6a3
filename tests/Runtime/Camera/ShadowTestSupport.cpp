/*
 * Builds and tears down the small engine world in which the shadow tests run, and makes the
 * objects they draw. SetUp puts a recording device in place, fills the registries, registers the
 * object types and then creates the scene and camera managers; TearDown removes objects before the
 * managers and types they rely on. The Make functions work only between the two. What they return
 * belongs to the test world, which destroys it in TearDown, so tests don't delete it.
 */
#include "tests/Runtime/Camera/ShadowTestSupport.h"

#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
// A fixed screen size, so that results that depend on it are the same on every machine.
class ShadowTestScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 800; }
    int GetHeight() const override { return 600; }
};
} // namespace

void ShadowTest::SetUp()
{
    // Taken before anything else so that tests may change the global capabilities freely.
    savedCaps = GetGraphicsCaps();
    m_Scope = new ScopedTestGfxDevice(device);
    // The name, keyword and tag registries come before the types and shaders, since MakeShader
    // looks up tags and the keyword tests look up keywords.
    FastPropertyName::InitializeRegistry();
    ShaderKeywordRegistry::Initialize();
    ShaderTagRegistry::Initialize();
    SetScreenManager(new ShadowTestScreen);
    // Types are registered between Begin and Finish, general ones before the more specific:
    // NamedObject, then Texture, then Texture2D and RenderTexture. A new type belongs inside this
    // block, and objects are made only after it.
    BeginTestObjectWorld();
    Transform::RegisterClass();
    NamedObject::RegisterClass();
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    RenderTexture::RegisterClass();
    RegisterMeshModuleClasses();
    Shader::RegisterClass();
    Material::RegisterClass();
    GameManager::RegisterClass();
    QualitySettings::RegisterClass();
    GraphicsSettings::RegisterClass();
    RegisterRendererSceneModuleClasses();
    RegisterCameraModuleClasses();
    RegisterLightingModuleClasses();
    FinishTestObjectWorld();
    InitializeTextureState();
    CreateRendererScene();
    CreateLODGroupManager();
    InstallCameraModule();
}

void ShadowTest::TearDown()
{
    // Pending renderer work is handled while the renderers and the scene still exist; the lines
    // after it destroy both.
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
    // The device scope goes after the objects and managers that were created under it. The
    // recording device is a member of the fixture, so it outlives the scope.
    delete m_Scope;
    // Assigns through the returned reference, undoing whatever a test or a derived SetUp changed.
    GetGraphicsCaps() = savedCaps;
}

Camera* ShadowTest::MakeCamera(const char* name, const Vector3f& position)
{
    Camera* camera = NewTestObject<Camera>();
    // A newly made component gets its default values here, before it is attached to its game
    // object.
    camera->Reset();
    GameObject* go = MakeTestGameObject(name, nullptr, camera);
    go->GetTransform()->SetPosition(position);
    return camera;
}

GameObject* ShadowTest::MakeCube(const char* name, const Vector3f& position, Material* material)
{
    GameObject* go = MakeTestGameObject(name);
    go->GetTransform()->SetPosition(position);
    Mesh* mesh = NewTestObject<Mesh>();
    std::vector<Vector3f> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    EXPECT_TRUE(mesh->SetVertices(corners.data(), uint32_t(corners.size())));
    // Twelve triangles, two per face, over the eight shared corners. Bit 0 of a corner's number
    // picks the side in x, bit 1 in y and bit 2 in z, so corner 5 is (0.5, -0.5, 0.5). The first
    // six indices use corners 0 to 3, the face at z = -0.5.
    const int32_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                               2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    EXPECT_TRUE(mesh->SetIndicesFromInt32(faces, 36, 0, 0, true));
    mesh->RecalculateBounds();
    MeshFilter* filter = NewTestObject<MeshFilter>();
    go->AddComponentInternal(filter);
    MeshRenderer* renderer = NewTestObject<MeshRenderer>();
    go->AddComponentInternal(renderer);
    // The slot must exist before a material is put at index 0. With a null material the slot is
    // left as it was created.
    renderer->SetMaterialCount(1);
    if (material != nullptr)
        renderer->SetMaterial(material->GetInstanceID(), 0);
    filter->SetSharedMeshObject(mesh);
    return go;
}

Light* ShadowTest::MakeLight(int type, const Vector3f& position, const Quaternionf& rotation, float range,
                             int shadowType)
{
    Light* light = NewTestObject<Light>();
    light->Reset();
    // The light's settings are written through this reference before the light joins a game
    // object.
    SharedLightData& d = light->UnshareLightData();
    d.m_Type = type;
    d.m_Range = range;
    d.m_Shadows.m_Type = shadowType;
    GameObject* go = MakeTestGameObject("Light", nullptr, light);
    go->GetTransform()->SetPositionAndRotation(position, rotation);
    // Called by hand so that the light takes up the position and rotation just set.
    light->OnTransformChanged();
    return light;
}

Shader* ShadowTest::MakeShader(const char* name, int passes, const char* lightMode, bool stencilRefByPass)
{
    SerializedShader parsed = GlslOnePassShader(name);
    // The tag is set before the pass is copied below, so the added passes carry it too.
    if (lightMode != nullptr)
        parsed.m_SubShaders[0].m_Passes[0].m_State.m_Tags.tags[kShaderTagLightMode] =
            ShaderTagRegistry::GetOrCreate(lightMode);
    const SerializedPass first = parsed.m_SubShaders[0].m_Passes[0];
    const GlslVariantDesc color{GlslColorText("_Color"), {}, ""};
    std::vector<std::vector<std::vector<GlslVariantDesc>>> variants{{{color}}};
    // Starts at 1 because the parsed shader already has its first pass. Passes and variant lists
    // grow together, one list per pass: with passes = 3 the loop adds two of each.
    for (int i = 1; i < passes; ++i)
    {
        parsed.m_SubShaders[0].m_Passes.push_back(first);
        variants[0].push_back({color});
    }
    if (stencilRefByPass)
        for (int i = 0; i < passes; ++i)
            parsed.m_SubShaders[0].m_Passes[size_t(i)].m_State.stencilRef.val = float(i);
    Shader* shader = NewTestObject<Shader>();
    // The shader is written out and read back like a stored one, then AfterLoad completes it.
    ReadObjectFromBuffer(*shader, WriteGlslShaderPasses(name, parsed, variants), 0);
    shader->AfterLoad(0);
    // EXPECT is used because ASSERT can't be used in a function that returns a value.
    EXPECT_NE(shader->GetRuntimeShader(), nullptr);
    return shader;
}

Material* ShadowTest::MakeMaterial(Shader* shader)
{
    return Material::CreateMaterial(shader, 0);
}
