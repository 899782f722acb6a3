/*
 * Builds a small camera world around each test and supplies the shaders, cameras and cubes that
 * tests draw in it. SetUp installs the recording device, brings up the registries, registers the
 * classes between BeginTestObjectWorld and FinishTestObjectWorld, and then creates the objects and
 * managers that need those classes. TearDown destroys the test's objects while the renderer scene
 * and object world still exist, and then removes those too. The device overrides record what a
 * test wants to inspect and forward to the base recorder, so its own bookkeeping stays complete.
 */
#include "tests/Runtime/Camera/PassesTestSupport.h"

#include <cstdio>

#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticObject.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
// Fixes the screen at 64 by 32, so sizes taken from it do not depend on the machine running the
// tests.
class PassesScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 64; }
    int GetHeight() const override { return 32; }
};
} // namespace

void PassRecordingDevice::ImmediateEnd()
{
    ++immediateDraws;
    // The target is captured at draw time because another may be active when the test looks. Entry
    // n belongs to the same draw as the n-th increment of the counter.
    quadTargets.push_back(RenderTexture::GetActive(0));
    ClearRecordingDevice::ImmediateEnd();
}

void PassRecordingDevice::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    std::vector<std::pair<int, float>> floats;
    // Bounds 0 and 1 enclose the sheet's float range. The index counts across the sheet, so it
    // goes to GetID and GetFloat unchanged.
    for (int i = properties.GetBound(0); i < properties.GetBound(1); ++i)
        floats.emplace_back(properties.GetID(i), properties.GetFloat(i));
    appliedFloats.push_back(floats);
    ClearRecordingDevice::SetShaderPropertiesCopied(properties);
}

void PassesTest::SetUp()
{
    // The caps are shared state that the next loop overwrites, so the copy has to be taken first
    // for TearDown to restore.
    savedCaps = GetGraphicsCaps();
    for (bool& supported : GetGraphicsCaps().renderTextureFormatSupport)
        supported = true;
    m_Scope = new ScopedTestGfxDevice(device);
    FastPropertyName::InitializeRegistry();
    ShaderKeywordRegistry::Initialize();
    ShaderTagRegistry::Initialize();
    ClearLogMessageOnceSet();
    ResetCommandBufferMessages();
    SetScreenManager(new PassesScreen);
    BeginTestObjectWorld();
    Transform::RegisterClass();
    NamedObject::RegisterClass();
    RegisterMeshModuleClasses();
    Texture::RegisterClass();
    RenderTexture::RegisterClass();
    Shader::RegisterClass();
    Material::RegisterClass();
    GameManager::RegisterClass();
    ScriptMapper::RegisterClass();
    QualitySettings::RegisterClass();
    RegisterRendererSceneModuleClasses();
    RegisterCameraModuleClasses();
    RegisterLightingModuleClasses();
    FinishTestObjectWorld();
    // TearDown leaves this context alone, so a later test in the same process finds it already
    // there and must not create a second one.
    if (GetGlobalShaderPassContextPtr() == nullptr)
        CreateGlobalShaderPassContext();
    mapper = NewTestObject<ScriptMapper>();
    SetManagerInSlot(kManagerScriptMapper, mapper);
    CreateRendererScene();
    CreateLODGroupManager();
    InstallCameraModule();
}

void PassesTest::TearDown()
{
    UninstallCameraModule();
    GetRenderBufferManager().Cleanup();
    Renderer::ProcessPendingRenderers(true);
    // Hierarchies go first, then the remaining objects such as meshes and materials that sit on no
    // GameObject. Both steps come before the renderer scene is destroyed.
    DestroyRootHierarchies();
    DestroyAllTestObjects();
    CleanupCullingGroups();
    SetManagerInSlot(kManagerScriptMapper, nullptr);
    ClearManagerContext();
    DestroyRendererScene();
    DestroyLODGroupManager();
    EndTestObjectWorld();
    SetScreenManager(nullptr);
    delete m_Scope;
    GetGraphicsCaps() = savedCaps;
}

// Clones the single pass of a template shader and loads the result through the serialized form.
// With passes = 3 and lightModes = {"", "ShadowCaster"}, P0 has no LightMode tag, P1 has one, and
// P2 lies past the list and has none.
Shader* PassesTest::MakeShader(const std::string& name, int passes, const std::vector<std::string>& lightModes,
                               const std::string& renderType, bool mapped, const std::string& queue)
{
    SerializedShader parsed = GlslOnePassShader(name);
    // Taken by value, since the clear on the next line destroys the element it comes from.
    SerializedPass first = parsed.m_SubShaders[0].m_Passes[0];
    parsed.m_SubShaders[0].m_Passes.clear();
    // Indexed by sub-shader, pass and variant. The inner list must grow in step with m_Passes, one
    // entry for each pass.
    std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
    for (int p = 0; p < passes; ++p)
    {
        SerializedPass pass = first;
        char passName[16];
        std::snprintf(passName, sizeof passName, "P%d", p);
        pass.m_State.m_Name = passName;
        if (p < int(lightModes.size()) && !lightModes[size_t(p)].empty())
            pass.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate(lightModes[size_t(p)].c_str());
        parsed.m_SubShaders[0].m_Passes.push_back(pass);
        variants[0].push_back({{GlslColorText("_Color"), {}, ""}});
    }
    if (!renderType.empty())
        parsed.m_SubShaders[0].m_Tags.tags[ShaderTagRegistry::GetOrCreate("RenderType")] =
            ShaderTagRegistry::GetOrCreate(renderType.c_str());
    if (!queue.empty())
        parsed.m_SubShaders[0].m_Tags.tags[kShaderTagQueue] = ShaderTagRegistry::GetOrCreate(queue.c_str());
    Shader* shader = NewTestObject<Shader>();
    ReadObjectFromBuffer(*shader, WriteGlslShaderPasses(name, parsed, variants), 0);
    shader->AfterLoad(0);
    // An unmapped shader is still loaded and returned, but this mapper gets no name entry for it.
    if (mapped)
        mapper->AddShader(shader->GetInstanceID(), name.c_str());
    return shader;
}

Camera* PassesTest::MakeCamera(const char* name, const Vector3f& position)
{
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    GameObject* go = MakeTestGameObject(name, nullptr, camera);
    go->GetTransform()->SetPosition(position);
    return camera;
}

// Makes a unit cube centred on the object's origin. A null material leaves the renderer with one
// slot that is never assigned here.
GameObject* PassesTest::MakeCube(const char* name, const Vector3f& position, Material* material)
{
    GameObject* go = MakeTestGameObject(name);
    go->GetTransform()->SetPosition(position);
    Mesh* mesh = NewTestObject<Mesh>();
    std::vector<Vector3f> corners;
    // Bits 0, 1 and 2 of i pick the sign of x, y and z: corner 5 is binary 101, giving (0.5, -0.5,
    // 0.5).
    for (int i = 0; i < 8; ++i)
        corners.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    EXPECT_TRUE(mesh->SetVertices(corners.data(), uint32_t(corners.size())));
    // Six indices make the two triangles of a face. The first six use corners 0 to 3, whose bit 2
    // is clear, so they form the z = -0.5 face.
    const int32_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                               2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    EXPECT_TRUE(mesh->SetIndicesFromInt32(faces, 36, 0, 0, true));
    mesh->RecalculateBounds();
    MeshFilter* filter = NewTestObject<MeshFilter>();
    go->AddComponentInternal(filter);
    MeshRenderer* renderer = NewTestObject<MeshRenderer>();
    go->AddComponentInternal(renderer);
    // The slot has to exist before SetMaterial can address index 0 below.
    renderer->SetMaterialCount(1);
    filter->SetSharedMeshObject(mesh);
    if (material != nullptr)
        renderer->SetMaterial(material->GetInstanceID(), 0);
    return go;
}
