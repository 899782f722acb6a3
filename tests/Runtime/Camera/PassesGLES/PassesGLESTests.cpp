// On the OpenGL ES device on Mesa: the camera's depth texture of a one-cube
// scene holds the cube's depth at its projected centre, and a command
// buffer that blits through a temporary target leaves the source's pixels
// in its final target; a camera's cleanup releases its target; a pass that
// gives up on a draw is settled after the camera; a named grab pass shows
// the frame being drawn.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CommandBufferEvents.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
// Builds a small engine world around a real OpenGL ES device, renders one or two cubes or runs a
// command buffer, and reads pixels back to see what reached the target. The fixture registers the
// classes, makes the device, then the managers and the camera module, and takes them down again
// after each test. Its helpers turn GLSL text into loaded shaders and make cubes and render
// targets for the tests. The device pointer is shared by all of them, and whoever binds a target
// unbinds it before the test ends.
class DisplayScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return GetMainGlesDisplay()->Width(); }
    int GetHeight() const override { return GetMainGlesDisplay()->Height(); }
};

// One text serves both stages: the VERTEX and FRAGMENT blocks are selected by macro. The texture
// coordinate is passed through unchanged, so every target pixel takes the source colour at the
// same relative place.
const std::string kCopyProgram =
    "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\nout highp vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n#endif\n"
    "#ifdef FRAGMENT\nin highp vec2 uv;\nuniform highp sampler2D _MainTex;\nout mediump vec4 c;\n"
    "void main() { c = texture(_MainTex, uv); }\n#endif\n";
// A depth source is copied by its own shader: the depth goes to the colour
// channels too.
const std::string kCopyDepthProgram =
    "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\nout highp vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n#endif\n"
    "#ifdef FRAGMENT\nin highp vec2 uv;\nuniform highp sampler2D _MainTex;\nout mediump vec4 c;\n"
    "void main() { highp float d = texture(_MainTex, uv).r; gl_FragDepth = d; c = vec4(d); }\n#endif\n";

class PassesGLESTest : public testing::Test
{
protected:
    // The order matters. The name registries come before the classes and shaders that use them,
    // classes are registered between the begin and finish of the object world, and the device is
    // set before anything that creates GPU resources. The assertions return early, which can leave
    // the device null; TearDown relies on that.
    void SetUp() override
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // A missing display is a failure, never a skip: these tests are the
        // only proof that the pixels come out.
        ASSERT_TRUE(EglDisplayAvailable()) << "no surfaceless EGL display (Mesa missing?)";
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        ResetCommandBufferMessages();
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
        // With the limit at its largest value, no subshader is passed over because of its LOD.
        ShaderLab::SetGlobalMaximumLOD(INT_MAX);
        device = CreateGfxDeviceGLESAtLevel(2);
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        // Mesh formats cache declarations of the device they met first.
        CleanupMeshVertexFormatManager();
        // The manager is started again right after its cleanup, so the meshes of this test get
        // declarations made by this test's device.
        InitializeMeshVertexFormatManager();
        CreateGlobalShaderPassContext();
        SetScreenManager(new DisplayScreen);
        mapper = NewTestObject<ScriptMapper>();
        SetManagerInSlot(kManagerScriptMapper, mapper);
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();
        // The blits need these two shaders under their usual names, so they are entered in the
        // script mapper by hand, there being no data folder to load them from. Depth testing is
        // off for both: a full-target copy must not depend on the depth already there.
        for (const auto& [name, program] :
             {std::pair{"Hidden/BlitCopy", kCopyProgram}, std::pair{"Hidden/BlitCopyDepth", kCopyDepthProgram}})
        {
            Shader* copy = MakeShader(name, {program}, {""}, false);
            mapper->AddShader(copy->GetInstanceID(), name);
        }
    }

    void TearDown() override
    {
        // SetUp stopped before it had a device, so there is nothing built on one to take down.
        if (device == nullptr)
            return;
        // Nothing may stay bound while the render textures are being destroyed. From here the
        // teardown goes from users to what they use: the camera module, pooled buffers and objects
        // first, then the scene and the managers, and the device last.
        RenderTexture::SetActive(nullptr);
        UninstallCameraModule();
        GetRenderBufferManager().Cleanup();
        Renderer::ProcessPendingRenderers(true);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        SetManagerInSlot(kManagerScriptMapper, nullptr);
        ClearManagerContext();
        DestroyRendererScene();
        DestroyLODGroupManager();
        EndTestObjectWorld();
        SetScreenManager(nullptr);
        ClearShaderPendingLists();
        Shader::ReleaseErrorRuntime();
        DestroyGlobalShaderPassContext();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete device;
        device = nullptr;
    }

    // One GLSL program per pass, depth tested less-or-equal and written.
    Shader* MakeShader(const std::string& name, const std::vector<std::string>& programs,
                       const std::vector<std::string>& lightModes, bool depthTest = true)
    {
        // The fixture's single pass serves as a template: it is copied, the pass list is emptied,
        // and one copy is put back for each program.
        SerializedShader parsed = GlslOnePassShader(name);
        SerializedPass first = parsed.m_SubShaders[0].m_Passes[0];
        if (depthTest)
        {
            first.m_State.zTest.val = 4.0f;
            first.m_State.zWrite.val = 1.0f;
        }
        parsed.m_SubShaders[0].m_Passes.clear();
        // The nesting is subshader, then pass, then variant. There is one subshader, and each pass
        // gets a single variant without keywords, so variants[0][p] belongs to pass p.
        std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
        for (size_t p = 0; p < programs.size(); ++p)
        {
            SerializedPass pass = first;
            // An empty string leaves the pass without a LightMode tag. The list is read with the
            // same index as the programs, so it must be at least as long.
            if (!lightModes[p].empty())
                pass.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate(lightModes[p].c_str());
            parsed.m_SubShaders[0].m_Passes.push_back(pass);
            variants[0].push_back({{programs[p], {}, ""}});
        }
        // This is a prefix test, true for both Hidden/BlitCopy and Hidden/BlitCopyDepth. Their
        // programs sample _MainTex, so the shader has to declare it as a property; the other
        // shaders made here go without it.
        if (name.rfind("Hidden/BlitCopy", 0) == 0)
        {
            SerializedProperty tex;
            tex.m_Name = "_MainTex";
            tex.m_Type = kSerializedPropertyTexture;
            tex.m_DefTexture.m_TexDim = 2;
            tex.m_DefTexture.m_DefaultName = "white";
            parsed.m_PropInfo.m_Props.push_back(tex);
        }
        Shader* shader = NewTestObject<Shader>();
        // The shader is written to bytes and read back, so it takes the loading path of a
        // serialized object instead of being filled in by hand. AfterLoad must follow the read,
        // before the shader is used.
        ReadObjectFromBuffer(*shader, WriteGlslShaderPasses(name, parsed, variants), 0);
        shader->AfterLoad(0);
        return shader;
    }

    // Makes a cube of side 1 centred on the position, so its near and far faces lie 0.5 in front
    // of and behind it. The tests count on that when they work out depths and what covers what.
    GameObject* MakeCube(const Vector3f& position, Material* material)
    {
        GameObject* go = MakeTestGameObject("Cube");
        go->GetTransform()->SetPosition(position);
        Mesh* mesh = NewTestObject<Mesh>();
        std::vector<Vector3f> corners;
        // The three low bits of i choose the sign of x, y and z. For i = 5, bits 1 and 4 are set,
        // which gives (0.5, -0.5, 0.5).
        for (int i = 0; i < 8; ++i)
            corners.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
        mesh->SetVertices(corners.data(), uint32_t(corners.size()));
        // Six faces of two triangles each make 36 indices. The faces come in pairs, z, then y,
        // then x, the negative side first: 0, 2, 1, 3 are the corners without bit 4, so they form
        // the face at z = -0.5.
        const int32_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                   2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        mesh->SetIndicesFromInt32(faces, 36, 0, 0, true);
        mesh->RecalculateBounds();
        MeshFilter* filter = NewTestObject<MeshFilter>();
        go->AddComponentInternal(filter);
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        // The material slot has to exist before slot 0 can be set below.
        renderer->SetMaterialCount(1);
        filter->SetSharedMeshObject(mesh);
        renderer->SetMaterial(material->GetInstanceID(), 0);
        return go;
    }

    RenderTexture* MakeTarget(int size)
    {
        RenderTexture* t = NewTestObject<RenderTexture>();
        t->SetWidth(size);
        t->SetHeight(size);
        t->SetDepthFormat(0);
        // A fatal assertion cannot be used in a function that returns a value, so a failed
        // creation is recorded and the texture is returned all the same.
        EXPECT_TRUE(t->Create());
        return t;
    }

    // The red byte at (x, y) of `target`.
    int Red(RenderTexture* target, int x, int y)
    {
        // The target stays active after the read, so a test that uses this unbinds it at the end.
        RenderTexture::SetActive(target);
        uint8_t pixel[4] = {};
        EXPECT_TRUE(device->ReadPixels(x, y, 1, 1, pixel));
        return pixel[0];
    }

    // Null until SetUp has made the device, and null again after TearDown, which takes it as the
    // sign that there is work to undo.
    GfxDeviceGLES* device = nullptr;
    ScriptMapper* mapper = nullptr;
};

TEST_F(PassesGLESTest, TheDepthTextureHoldsTheCubesDepthAtItsProjectedCentre)
{
    const std::string color = GlslColorText("_Color");
    // Both passes run the same program; what sets the second apart is its ShadowCaster tag.
    Material* material = Material::CreateMaterial(MakeShader("Test/Caster", {color, color}, {"", "ShadowCaster"}), 0);
    MakeCube(Vector3f(0, 0, 5), material);
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    MakeTestGameObject("Camera", nullptr, camera);
    camera->SetDepthTextureMode(1);

    // After the depth texture, copy it into a colour target that outlives
    // the render (its red channel is the depth).
    RenderTexture* copied = MakeTarget(64);
    auto* buffer = NewWithLabel<RenderingCommandBuffer>(kMemRenderer);
    buffer->SetName("Copy depth");
    RenderTargetIdentifier depth, target;
    // A built-in texture is named by its type and the test's own target by its instance ID; the
    // blit resolves each from whichever field is set.
    depth.builtinType = 3;
    target.instanceID = copied->GetInstanceID();
    buffer->AddBlit(depth, target, 0, -1);
    AddCameraCommandBuffer(*camera, kCameraEventAfterDepthTexture, buffer);
    // This gives up only the test's own reference. The buffer still has to run in the render
    // below, so the camera's hold on it must keep it alive.
    buffer->ReleaseReference();

    camera->StandaloneRender(0, nullptr, "");

    // The face nearest the camera, at z = 4.5, through the camera's
    // projection into [0, 1].
    const Matrix4x4f& worldToClip = camera->GetWorldToClipMatrix();
    float clip[4];
    // This is the matrix times the point (0, 0, 4.5, 1). With x and y zero, only columns 2 and 3
    // contribute. The 4.5 is the cube's centre at 5 less half its side.
    for (int r = 0; r < 4; ++r)
        clip[r] = worldToClip.Get(r, 2) * 4.5f + worldToClip.Get(r, 3);
    // The divide by w gives a depth in [-1, 1], which is then moved to [0, 1]: 0.9 would become
    // 0.95. The check allows two steps of an 8-bit channel, as the copy stores the depth in one
    // byte.
    const float expected = 0.5f * clip[2] / clip[3] + 0.5f;
    EXPECT_NEAR(Red(copied, 32, 32) / 255.0f, expected, 2.0f / 255.0f);
    EXPECT_EQ(Red(copied, 0, 0), 255) << "the cleared far depth around the cube";
    RenderTexture::SetActive(nullptr);
}

TEST_F(PassesGLESTest, ABlitThroughATemporaryTargetLeavesTheSourcePixels)
{
    RenderTexture* source = MakeTarget(16);
    RenderTexture* final = MakeTarget(16);
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f}, black[4] = {0, 0, 0, 1};
    RenderTexture::SetActive(source);
    device->Clear(kGfxClearAll, orange, 1.0f, 0);
    RenderTexture::SetActive(final);
    // The final target starts black, so the orange read at the end must have travelled through
    // both blits.
    device->Clear(kGfxClearAll, black, 1.0f, 0);

    auto* buffer = NewWithLabel<RenderingCommandBuffer>(kMemRenderer);
    buffer->SetName("Through a temporary");
    // A temporary target has no object to point to when the commands are recorded. It is known by
    // the index of a property name, and the same index ties together its creation, both blits and
    // its release.
    const int tmp = FastPropertyName("_Through").index;
    buffer->AddGetTemporaryRT(tmp, 16, 16, 0, 0, 0, 0, 1);
    RenderTargetIdentifier from, through, to;
    from.instanceID = source->GetInstanceID();
    through.nameID = tmp;
    to.instanceID = final->GetInstanceID();
    buffer->AddBlit(from, through, 0, -1);
    buffer->AddBlit(through, to, 0, -1);
    // The release is recorded last because the second blit still reads from the temporary.
    buffer->AddReleaseTemporaryRT(tmp);
    {
        // The same queue goes to Prepare and then to Execute, and the cleanup follows once the
        // commands have run. The block ends the queue's life before the buffer is released.
        RenderNodeQueue queue(kMemTempAlloc);
        buffer->Prepare(queue);
        buffer->Execute(GetDefaultPassContext(), queue);
        buffer->CleanupAfterExecution();
    }
    buffer->ReleaseReference();

    RenderTexture::SetActive(final);
    uint8_t pixel[4] = {};
    ASSERT_TRUE(device->ReadPixels(8, 8, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 255);
    // Half of 255 is 127.5, so 127 and 128 are both fair roundings, and the tolerance of 1 also
    // admits 129.
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    RenderTexture::SetActive(nullptr);
}
TEST_F(PassesGLESTest, ACamerasCleanupReleasesItsLoadedTargetTexture)
{
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    MakeTestGameObject("Camera", nullptr, camera);
    RenderTexture* target = MakeTarget(8);
    camera->SetTargetTexture(target);
    // Binding the target first sets up the awkward case: the cleanup then has to release a texture
    // that is still active, which it reports in the log, and leave the back buffer bound.
    RenderTexture::SetActive(target);
    // The capture begins just before the cleanup, so the count of one belongs to that call and not
    // to the setup.
    LogCapture log;
    camera->MainThreadCleanup();
    // Only the surface is gone; the texture object itself still exists and can be asked about its
    // state.
    EXPECT_FALSE(target->IsCreated());
    EXPECT_EQ(log.Count("Releasing render texture that is set to be RenderTexture.active!"), 1u);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr) << "the back buffer is active again";
}

// The colour is fixed and reads nothing from the material, so magenta on screen can be neither the
// material's green nor the blue background.
const std::string kMagentaProgram =
    "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = vec4(1.0, 0.0, 1.0, 1.0); }\n#endif\n";

TEST_F(PassesGLESTest, APassThatFallsBackOnADrawIsRecheckedAfterTheCameraAndTheQueuesStayBounded)
{
    Shader* error = MakeShader("Hidden/InternalErrorShader", {kMagentaProgram}, {""});
    // The error shader is installed by hand as the shared fallback; TearDown drops it again
    // through ReleaseErrorRuntime.
    Shader::SetSharedErrorRuntime(error->GetRuntimeShader());
    // Ten variants the material asks for do not compile; the plain one does.
    // The draw gives up after ten failures, draws with the error shader and
    // queues a re-check, which keeps the shader on its plain variant.
    SerializedShader parsed = GlslOnePassShader("Test/BrokenVariants");
    std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
    // The plain variant goes in first as the only one that compiles. The loop below adds the ten
    // broken ones to the same pass, which makes eleven in all.
    variants[0].push_back({{GlslColorText("_Color"), {}, ""}});
    Shader* shader = NewTestObject<Shader>();
    LogCapture log;
    std::vector<std::string> keywords;
    for (int i = 0; i < 10; ++i)
    {
        keywords.push_back("ZZ_BROKEN" + std::to_string(i));
        // Every broken variant has a keyword of its own, so each enabled keyword leads to a
        // different failing program.
        variants[0][0].push_back({BrokenGlslText(), {keywords.back()}, ""});
    }
    ReadObjectFromBuffer(*shader, WriteGlslShaderPasses("Test/BrokenVariants", parsed, variants), 0);
    shader->AfterLoad(0);
    // Loading alone must not condemn the shader: it counts as supported here although ten of its
    // variants cannot compile.
    ASSERT_TRUE(shader->IsSupported());
    Material* material = Material::CreateMaterial(shader, 0);
    // With all ten keywords on, each broken variant matches one of them and the plain variant
    // matches none.
    for (const std::string& k : keywords)
        material->EnableKeyword(k.c_str());
    const float green[4] = {0, 1, 0, 1};
    material->SetColor(FastPropertyName("_Color").index, green);
    MakeCube(Vector3f(0, 0, 3), material);
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    MakeTestGameObject("Camera", nullptr, camera);
    RenderTexture* target = MakeTarget(32);
    camera->SetTargetTexture(target);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    // Packs red, green and blue into one number for comparison, so (255, 0, 255) becomes 0xFF00FF;
    // alpha is left out. The target is unbound again so that the next render starts from the same
    // state.
    auto centre = [&]
    {
        RenderTexture::SetActive(target);
        uint8_t pixel[4] = {};
        EXPECT_TRUE(device->ReadPixels(16, 16, 1, 1, pixel));
        RenderTexture::SetActive(nullptr);
        return (pixel[0] << 16) | (pixel[1] << 8) | pixel[2];
    };

    // The first frame is rendered apart from the rest because it alone is expected to show the
    // fallback. Its re-check must already be done when the call returns.
    camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_EQ(centre(), 0xFF00FF) << "the failing draw uses the error shader";
    EXPECT_EQ(Shader::GetPendingCheckCount(), 0u) << "processed after the camera";
    size_t mostPending = 0;
    // Another 999 renders follow, a thousand in total. The count is taken after each one and the
    // highest is kept, so a single frame that left a check waiting would show up at the end.
    for (int frame = 1; frame < 1000; ++frame)
    {
        camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");
        mostPending = std::max(mostPending, Shader::GetPendingCheckCount());
    }
    EXPECT_EQ(mostPending, 0u);
    EXPECT_TRUE(shader->IsSupported()) << "the re-check keeps the plain variant";
    // Green is the material's own colour drawn by the plain variant. Magenta would mean the draw
    // still falls back, and blue that the cube is not drawn at all.
    EXPECT_EQ(centre(), 0x00FF00);
}
TEST_F(PassesGLESTest, ANamedGrabPassShowsTheFrameBeingDrawn)
{
    // A transparent cube in front grabs the target into "_Grabbed" and
    // shows the grab's centre, where an opaque cube behind it changes
    // colour between the frames.
    const std::string showGrab =
        "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
        "#ifdef FRAGMENT\nuniform highp sampler2D _Grabbed;\nout mediump vec4 c;\n"
        "void main() { c = texture(_Grabbed, vec2(0.5)); }\n#endif\n";
    SerializedShader parsed = GlslOnePassShader("Test/ShowGrab");
    SerializedPass grab;
    // A grab pass runs no program. It only names the texture that receives the target's contents,
    // which the next pass then samples under that same name.
    grab.m_Type = kSerializedPassGrab;
    grab.m_TextureName = "_Grabbed";
    grab.m_State.m_Name = "GRAB";
    SerializedPass show = parsed.m_SubShaders[0].m_Passes[0];
    parsed.m_SubShaders[0].m_Passes = {grab, show};
    std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
    // The empty first entry stands for the grab pass. Without it the variants would no longer line
    // up with the passes, and the GLSL would be attached to the grab instead of the pass that
    // draws.
    variants[0] = {{}, {{showGrab, {}, ""}}};
    Shader* grabber = NewTestObject<Shader>();
    ReadObjectFromBuffer(*grabber, WriteGlslShaderPasses("Test/ShowGrab", parsed, variants), 0);
    grabber->AfterLoad(0);
    ASSERT_TRUE(grabber->IsSupported());
    Material* front = Material::CreateMaterial(grabber, 0);
    // Queue 3000 puts this cube after the opaque geometry, so the back cube is already in the
    // target when the grab is taken.
    front->SetCustomRenderQueue(3000);
    MakeCube(Vector3f(0, 0, 2), front);

    const std::string color = GlslColorText("_Color");
    Material* back = Material::CreateMaterial(MakeShader("Test/Back", {color}, {""}), 0);
    // Both cubes sit on the camera's axis, and the front one, at z = 2, covers the centre pixel.
    // The back cube's colour can therefore reach that pixel only by way of the grabbed texture.
    MakeCube(Vector3f(0, 0, 6), back);
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    MakeTestGameObject("Camera", nullptr, camera);
    RenderTexture* target = MakeTarget(32);
    camera->SetTargetTexture(target);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    const int colorID = FastPropertyName("_Color").index;
    // Each frame uses a different colour, so a grab left over from the frame before is caught: the
    // second render would read 0xFF0000 where 0x00FF00 is wanted.
    for (const auto& [c, want] : {std::pair{ColorRGBAf(1, 0, 0, 1), 0xFF0000}, std::pair{ColorRGBAf(0, 1, 0, 1), 0x00FF00},
                                  std::pair{ColorRGBAf(1, 1, 0, 1), 0xFFFF00}})
    {
        const float value[4] = {c.r, c.g, c.b, c.a};
        back->SetColor(colorID, value);
        camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");
        RenderTexture::SetActive(target);
        uint8_t pixel[4] = {};
        ASSERT_TRUE(device->ReadPixels(16, 16, 1, 1, pixel));
        // Unbound before the comparison, so the next render does not begin with its own target
        // still active.
        RenderTexture::SetActive(nullptr);
        EXPECT_EQ((pixel[0] << 16) | (pixel[1] << 8) | pixel[2], want);
    }
}
} // namespace
