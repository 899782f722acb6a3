// On the OpenGL ES device on Mesa: a camera rendered into a cube render
// texture sees a red cube on the +X face only, face by face as the mask
// asks, and leaves its parameters as they were; a realtime reflection probe
// rendered through the module's probe camera gets the cube's colour on its
// +X face and the background on the others; a camera with image filters
// draws into an intermediate texture that its filters take to its target.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/ReflectionProbe.h"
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
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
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
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
// Asks the GLES display for its size on each call, so code that sizes itself by the screen manager
// agrees with the surface the device draws to. SetUp installs one and TearDown takes it out again.
class DisplayScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return GetMainGlesDisplay()->Width(); }
    int GetHeight() const override { return GetMainGlesDisplay()->Height(); }
};

// One text holds both stages, and the VERTEX and FRAGMENT defines choose between them. It passes
// the first texture coordinate through and writes the texel unchanged, so a colour check after a
// blit sees the source's own values. SetUp registers it under both blit names.
const std::string kCopyProgram =
    "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\nout highp vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n#endif\n"
    "#ifdef FRAGMENT\nin highp vec2 uv;\nuniform highp sampler2D _MainTex;\nout mediump vec4 c;\n"
    "void main() { c = texture(_MainTex, uv); }\n#endif\n";
// The coordinate has three components because it is a direction into a cubemap. textureLod takes
// the mip level from _Level instead of from derivatives, and _value mixes the two cubes: 0 gives
// _TexA alone, 1 gives _TexB alone.
const std::string kCubeBlendProgram =
    "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\nout highp vec3 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xyz; }\n#endif\n"
    "#ifdef FRAGMENT\nin highp vec3 uv;\nuniform mediump samplerCube _TexA;\nuniform mediump samplerCube _TexB;\n"
    "uniform mediump float _value;\nuniform mediump float _Level;\nout mediump vec4 c;\n"
    "void main() { c = mix(textureLod(_TexA, uv, _Level), textureLod(_TexB, uv, _Level), _value); }\n#endif\n";

// Channels run from 0 to 255 and are widened from bytes to int, so a failed comparison prints
// plain numbers. Alpha is dropped.
struct Rgb
{
    int r, g, b;
};

// One recorded filter run. The texture pointers are borrowed, and the test only compares them
// after the render without reading through them.
struct FilterCall
{
    const char* filter;
    RenderTexture* source;
    RenderTexture* destination;
};
// Filters are plain functions, so they report through this global. It outlives a render, which is
// why the test clears it before each one.
std::vector<FilterCall> g_FilterCalls;

// Records the call first and then really copies the image. Without the copy the destination would
// not receive the camera's picture and the pixel checks after the render would fail.
void CopyingFilter(const char* name, RenderTexture* source, RenderTexture* destination)
{
    g_FilterCalls.push_back(FilterCall{name, source, destination});
    ImageFilters::Blit(GetDefaultPassContext(), source, destination);
}
void OpaqueFilter(void*, RenderTexture* source, RenderTexture* destination)
{
    CopyingFilter("opaque", source, destination);
}
void FinalFilter(void*, RenderTexture* source, RenderTexture* destination)
{
    CopyingFilter("final", source, destination);
}

// SetUp builds the whole stack that a render needs: registries, classes, device, managers, scene,
// camera module and shaders, plus one red cube at (3, 0, 0). Each test adds its own camera or
// probe, renders, and reads single pixels back through the device. TearDown takes the stack apart,
// with the device last.
class OffscreenGLESTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Mesa reads this variable when it sets up its driver, so it is set before the first EGL
        // call here. Software rendering keeps the pixels independent of the machine's graphics
        // hardware.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // A missing display is a failure, never a skip: these tests are the
        // only proof that the pixels come out.
        ASSERT_TRUE(EglDisplayAvailable()) << "no surfaceless EGL display (Mesa missing?)";
        // The name, keyword and tag registries come up before any shader or property name is used
        // further down.
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        BeginTestObjectWorld();
        // Classes are registered between BeginTestObjectWorld and FinishTestObjectWorld, base
        // classes such as Texture ahead of those that derive from it. A test that creates objects
        // of a further class needs its registration in this stretch.
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Cubemap::RegisterClass();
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
        // The highest possible limit, so no subshader is passed over because of its LOD.
        ShaderLab::SetGlobalMaximumLOD(INT_MAX);
        // The fixture owns this device and TearDown deletes it. If creation fails, the pointer
        // stays null and the assertion ends SetUp before anything is installed on it.
        device = CreateGfxDeviceGLESAtLevel(2);
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        // Mesh formats cache declarations of the device they met first.
        CleanupMeshVertexFormatManager();
        InitializeMeshVertexFormatManager();
        CreateGlobalShaderPassContext();
        SetScreenManager(new DisplayScreen);
        // The mapper must exist and sit in its slot before the AddShader calls below, which write
        // into it.
        mapper = NewTestObject<ScriptMapper>();
        SetManagerInSlot(kManagerScriptMapper, mapper);
        quality = NewTestObject<QualitySettings>();
        // The default levels are put in first and the flag is set afterwards, so replacing the
        // levels cannot undo it. The probe tests depend on realtime reflection probes being
        // switched on.
        quality->GetLevels() = QualitySettings::MakeDefaultLevels();
        quality->GetCurrentMutable().realtimeReflectionProbes = true;
        SetManagerInSlot(kManagerQualitySettings, quality);
        // The renderer scene and the LOD manager exist before the camera module is installed and
        // before the first renderer is made. TearDown uninstalls the module before it destroys
        // either of them.
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();
        // Code that asks the script mapper for these names gets the small programs above. The last
        // argument is the texture dimension: 2 for the sampler2D programs, 4 for the samplerCube
        // one.
        AddShader("Hidden/BlitCopy", kCopyProgram, "_MainTex", 2);
        AddShader("Hidden/BlitCopyDepth", kCopyProgram, "_MainTex", 2);
        AddShader("Hidden/CubeBlend", kCubeBlendProgram, "_TexA", 4);
        // The cube has edge 1, so seen from the origin its near face lies at x = 2.5 and reaches
        // 0.5 to each side, a slope of 0.2. On a 16-pixel cubemap face, 8 pixels from middle to
        // edge, that is 1.6 pixels each way: pixel 8 is red and pixel 0 is background.
        Material* red = Material::CreateMaterial(MakeShader("Test/Red", GlslColorText("vec4(1.0, 0.0, 0.0, 1.0)")), 0);
        MakeCube(Vector3f(3, 0, 0), red);
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even when an assertion ended SetUp. A null device means SetUp
        // stopped before the managers, scene and module were installed, so there is nothing of
        // theirs to undo.
        if (device == nullptr)
            return;
        // Tests may leave a render texture bound. It is unbound here, before the objects are
        // destroyed, so the active target does not refer to a dead texture.
        RenderTexture::SetActive(nullptr);
        UninstallCameraModule();
        // Pooled render textures and pending renderer updates are dealt with while the objects and
        // the scene they refer to still exist.
        GetRenderBufferManager().Cleanup();
        Renderer::ProcessPendingRenderers(true);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        SetManagerInSlot(kManagerScriptMapper, nullptr);
        SetManagerInSlot(kManagerQualitySettings, nullptr);
        ClearManagerContext();
        DestroyRendererScene();
        DestroyLODGroupManager();
        EndTestObjectWorld();
        SetScreenManager(nullptr);
        ClearShaderPendingLists();
        Shader::ReleaseErrorRuntime();
        DestroyGlobalShaderPassContext();
        // The device leaves both global pointers before it is deleted, so neither is left
        // dangling. It goes last because the objects and shaders destroyed above were created on
        // it and may still have GPU resources to release.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete device;
        device = nullptr;
    }

    // Builds a one-pass shader description, writes it in serialized form and reads it back into a
    // Shader, so the test shader takes the loading path instead of being assembled in memory. The
    // object belongs to the test world. With a null texture name the shader declares no
    // properties.
    Shader* MakeShader(const std::string& name, const std::string& program, const char* texture = nullptr,
                       int dimension = 2)
    {
        SerializedShader parsed = GlslOnePassShader(name);
        parsed.m_SubShaders[0].m_Passes[0].m_State.zTest.val = 4.0f;
        parsed.m_SubShaders[0].m_Passes[0].m_State.zWrite.val = 1.0f;
        if (texture != nullptr)
        {
            // The property makes the sampler known to materials by name. The default name says
            // which texture stands in while a material has set none.
            SerializedProperty tex;
            tex.m_Name = texture;
            tex.m_Type = kSerializedPropertyTexture;
            tex.m_DefTexture.m_TexDim = dimension;
            tex.m_DefTexture.m_DefaultName = "white";
            parsed.m_PropInfo.m_Props.push_back(tex);
        }
        // Three nested lists with one entry each, so the shader comes out with a single program.
        std::vector<std::vector<std::vector<GlslVariantDesc>>> variants{{{{program, {}, ""}}}};
        Shader* shader = NewTestObject<Shader>();
        ReadObjectFromBuffer(*shader, WriteGlslShaderPasses(name, parsed, variants), 0);
        // Reading only fills in the data; AfterLoad has to follow before the shader is put to use.
        shader->AfterLoad(0);
        return shader;
    }

    // The mapper is given the instance ID, not the pointer. The shader itself stays with the test
    // world until TearDown.
    void AddShader(const char* name, const std::string& program, const char* texture, int dimension)
    {
        Shader* shader = MakeShader(name, program, texture, dimension);
        mapper->AddShader(shader->GetInstanceID(), name);
    }

    // Makes a unit cube centred on the given position, with its own mesh, filter and renderer, and
    // returns the renderer so that a test can change its settings. The eight corners are shared
    // between faces and carry positions only, which is enough for shaders that read nothing but
    // _glesVertex.
    MeshRenderer* MakeCube(const Vector3f& position, Material* material)
    {
        GameObject* go = MakeTestGameObject("Cube");
        go->GetTransform()->SetPosition(position);
        Mesh* mesh = NewTestObject<Mesh>();
        std::vector<Vector3f> corners;
        // The bits of the index choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
        // is binary 101, which gives (0.5, -0.5, 0.5).
        for (int i = 0; i < 8; ++i)
            corners.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
        mesh->SetVertices(corners.data(), uint32_t(corners.size()));
        // Two triangles for each side, in the order -Z, +Z, -Y, +Y, -X, +X. Every triangle a, b, c
        // is wound so that (b - a) x (c - a) points out of the cube; a flipped one would be culled
        // as a back face. In 0, 2, 1 the edges are +Y and +X, whose cross product is -Z.
        const int32_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                   2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        mesh->SetIndicesFromInt32(faces, 36, 0, 0, true);
        // Culling works from the bounds, so they are computed once the corners are in place.
        mesh->RecalculateBounds();
        MeshFilter* filter = NewTestObject<MeshFilter>();
        go->AddComponentInternal(filter);
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        // The material slot has to exist before SetMaterial fills index 0 below.
        renderer->SetMaterialCount(1);
        filter->SetSharedMeshObject(mesh);
        renderer->SetMaterial(material->GetInstanceID(), 0);
        return renderer;
    }

    // Size, depth format and dimension are set before Create, which builds the texture from them.
    // The check is an EXPECT because GoogleTest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    RenderTexture* MakeCubeTarget(int size)
    {
        RenderTexture* t = NewTestObject<RenderTexture>();
        t->SetWidth(size);
        t->SetHeight(size);
        t->SetDepthFormat(0);
        t->SetDimension(4);
        EXPECT_TRUE(t->Create());
        return t;
    }

    // Binds each face in turn and clears it, so every face starts from a known colour. Face 5 is
    // still the active target afterwards.
    void ClearFaces(RenderTexture* cube, const float color[4])
    {
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(cube, 0, face);
            device->Clear(kGfxClearAll, color, 1.0f, 0);
        }
    }

    // Binds mip 0 of the face and reads one pixel from it. The face stays bound, which is why the
    // tests reset the active target at their end. The buffer starts at zero, so a failed read
    // reports an error and returns black.
    Rgb Pixel(RenderTexture* cube, int face, int x, int y)
    {
        RenderTexture::SetActive(cube, 0, face);
        uint8_t pixel[4] = {};
        EXPECT_TRUE(device->ReadPixels(x, y, 1, 1, pixel));
        return Rgb{pixel[0], pixel[1], pixel[2]};
    }

    // The device is deleted by TearDown, while the mapper and quality settings belong to the test
    // world and go with its objects.
    GfxDeviceGLES* device = nullptr;
    ScriptMapper* mapper = nullptr;
    QualitySettings* quality = nullptr;
};

TEST_F(OffscreenGLESTest, ACubemapRenderSeesTheCubeOnThePlusXFaceAndRestoresTheCamera)
{
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    MakeTestGameObject("Camera", nullptr, camera);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    RenderTexture* cube = MakeCubeTarget(16);
    // Green is neither the background nor the cube's colour, so a face that still shows it was not
    // rendered.
    const float green[4] = {0, 1, 0, 1};
    ClearFaces(cube, green);
    // Taken before the renders and compared at the end, since a cubemap render needs its own view
    // for each face and must put the camera's back.
    const float fov = camera->GetFov(), aspect = camera->GetAspect();
    const int path = camera->GetRenderingPath();

    // Face 1 only: +X keeps its clear, -X gets the background.
    ASSERT_TRUE(camera->RenderToCubemap(cube, 2u));
    EXPECT_EQ(Pixel(cube, 0, 8, 8).g, 255) << "a face outside the mask is left alone";
    EXPECT_EQ(Pixel(cube, 1, 8, 8).b, 255);

    // Bit n of the mask stands for face n: 2 is binary 10 and picked face 1 alone, while 63 has
    // the low six bits set and picks all of them.
    ASSERT_TRUE(camera->RenderToCubemap(cube, 63u));
    const Rgb plusX = Pixel(cube, 0, 8, 8);
    EXPECT_EQ(plusX.r, 255) << "the red cube fills the middle of +X";
    EXPECT_EQ(plusX.b, 0);
    for (int face = 1; face < 6; ++face)
    {
        const Rgb p = Pixel(cube, face, 8, 8);
        EXPECT_EQ(p.r, 0) << "face " << face;
        EXPECT_EQ(p.b, 255) << "face " << face;
    }
    EXPECT_EQ(Pixel(cube, 0, 0, 0).b, 255) << "the cube covers only the middle of +X";

    EXPECT_EQ(camera->GetFov(), fov);
    EXPECT_EQ(camera->GetAspect(), aspect);
    EXPECT_EQ(camera->GetRenderingPath(), path);
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    EXPECT_TRUE(camera->IsWorldToCameraImplicit());
    RenderTexture::SetActive(nullptr);
}

TEST_F(OffscreenGLESTest, ARealtimeProbeGetsTheCubesColourOnItsPlusXFace)
{
    ReflectionProbeSystem* probes = GetReflectionProbeSystemPtr();
    ASSERT_NE(probes, nullptr);
    EXPECT_EQ(probes->GetFaceRenderer(), &RenderProbeFacesWithCamera) << "the module installs the probe camera";
    ReflectionProbe* probe = NewTestObject<ReflectionProbe>();
    probe->Reset();
    probe->SetMode(1);
    probe->SetRefreshMode(2);
    probe->SetResolution(16);
    // Without HDR the faces can be read back as bytes and compared with 255 and the background's
    // byte values.
    probe->SetHDR(false);
    MakeTestGameObject("Probe", nullptr, probe);
    ASSERT_EQ(probes->GetProbeCount(), 1);
    // Solid colour clears with the probe's background: (49, 77, 121).
    probe->SetClearFlags(kClearSolidColor);

    // The request is queued first, then the tables are rebuilt, then the queue is run. The
    // assertions that follow require one run of the queue to finish all six faces.
    probe->ScheduleRender(2, nullptr);
    probes->RebuildTables();
    probes->ProcessUpdateQueue();
    ASSERT_TRUE(probe->IsRealtimeTextureValid());
    RenderTexture* texture = probe->GetRealtimeTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetDimension(), 4);
    EXPECT_EQ(GetReflectionProbeRenderCount(), 0);

    const Rgb plusX = Pixel(texture, 0, 8, 8);
    EXPECT_EQ(plusX.r, 255);
    EXPECT_EQ(plusX.g, 0);
    for (int face = 1; face < 6; ++face)
    {
        const Rgb p = Pixel(texture, face, 8, 8);
        // One step of tolerance covers the rounding of the background colour between floats and
        // bytes.
        EXPECT_NEAR(p.r, 49, 1) << "face " << face;
        EXPECT_NEAR(p.g, 77, 1) << "face " << face;
        EXPECT_NEAR(p.b, 121, 1) << "face " << face;
    }
    Camera* probeCamera = probes->GetProbeCamera();
    ASSERT_NE(probeCamera, nullptr);
    EXPECT_FALSE(probeCamera->IsActiveAndEnabled()) << "the render manager never lists the probe camera";
    RenderTexture::SetActive(nullptr);
}
// An object inside the probe's box reads the probe's cubemap through
// "zazav_SpecCube0": looking along +X it sees the red cube the probe saw.
TEST_F(OffscreenGLESTest, AnObjectInsideAProbesBoxSamplesTheProbesCubemap)
{
    // The black cube stands in for a missing reflection.
    InitBuiltinTextures();
    ReflectionProbeSystem* probes = GetReflectionProbeSystemPtr();
    ASSERT_NE(probes, nullptr);
    ReflectionProbe* probe = NewTestObject<ReflectionProbe>();
    probe->Reset();
    probe->SetMode(1);
    probe->SetRefreshMode(2);
    probe->SetResolution(16);
    probe->SetHDR(false);
    MakeTestGameObject("Probe", nullptr, probe);
    probe->SetClearFlags(kClearSolidColor);
    probe->ScheduleRender(2, nullptr);
    probes->RebuildTables();
    probes->ProcessUpdateQueue();
    ASSERT_TRUE(probe->IsRealtimeTextureValid());
    // Rebuilt a second time because the first rebuild came before the probe had a valid texture to
    // offer.
    probes->RebuildTables();

    // The direction is fixed at +X, so every pixel of the mirror cube shows the middle of the
    // probe's +X face, whatever the viewing angle.
    const std::string sampling =
        "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
        "#ifdef FRAGMENT\nuniform mediump samplerCube zazav_SpecCube0;\nout mediump vec4 c;\n"
        "void main() { c = texture(zazav_SpecCube0, vec3(1.0, 0.0, 0.0)); }\n#endif\n";
    Material* mirror = Material::CreateMaterial(MakeShader("Test/Mirror", sampling), 0);
    // Created after the probe has rendered, so the mirror cannot appear in the cubemap that it
    // samples.
    MeshRenderer* renderer = MakeCube(Vector3f(0, 0, -3), mirror);

    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    GameObject* go = MakeTestGameObject("Camera", nullptr, camera);
    go->GetTransform()->SetPosition(Vector3f(0, 0, -8));
    camera->SetClearFlags(kClearSolidColor);
    // Green marks a miss: if the middle pixel fell beside the mirror cube, the checks for zero
    // green would fail.
    camera->SetBackgroundColor(ColorRGBAf(0, 1, 0, 1));
    RenderTexture* target = NewTestObject<RenderTexture>();
    target->SetWidth(32);
    target->SetHeight(32);
    ASSERT_TRUE(target->Create());
    camera->SetTargetTexture(target);
    // Renders afresh on each call, so a setting changed on the renderer in between shows in the
    // next pixel. The target is bound again before the read because the render may leave another
    // one active.
    auto middle = [&]
    {
        camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");
        RenderTexture::SetActive(target);
        uint8_t pixel[4] = {};
        EXPECT_TRUE(device->ReadPixels(16, 16, 1, 1, pixel));
        return Rgb{pixel[0], pixel[1], pixel[2]};
    };
    const Rgb blended = middle();
    EXPECT_EQ(blended.r, 255) << "the probe's +X face is the red cube";
    EXPECT_EQ(blended.g, 0);
    // A renderer that uses no probes gets the default reflection instead.
    renderer->SetReflectionProbeUsage(0);
    const Rgb unused = middle();
    EXPECT_EQ(unused.r, 0);
    EXPECT_EQ(unused.g, 0);
    RenderTexture::SetActive(nullptr);
    // Undoes InitBuiltinTextures, which no other test of this fixture calls.
    ForgetBuiltinTexturesForTests();
}

// Each refusal must return false and log its own message exactly once, even though the mask asks
// for all faces.
TEST_F(OffscreenGLESTest, CubemapRendersRefuseTargetsTheyCannotFill)
{
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    MakeTestGameObject("Camera", nullptr, camera);
    RenderTexture* flat = NewTestObject<RenderTexture>();
    flat->SetWidth(16);
    flat->SetHeight(16);
    Cubemap* unreadable = NewTestObject<Cubemap>();
    unreadable->SetIsReadable(false);
    struct Case
    {
        Texture* target;
        const char* message;
    } cases[] = {
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
        {flat, "Render texture must be a cubemap"},
        {unreadable, "Unable to render to cubemap, make sure it's marked as'Readable'"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the messages of the previous one out of the count.
        LogCapture log;
        EXPECT_FALSE(camera->RenderToCubemap(c.target, 63u)) << c.message;
        EXPECT_EQ(log.Count(c.message), 1u) << c.message;
    }
}
TEST_F(OffscreenGLESTest, ImageFiltersTakeTheCamerasIntermediateImageToItsTarget)
{
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    GameObject* go = MakeTestGameObject("Camera", nullptr, camera);
    // Directly in front of the red cube, whose near side is 4.5 units ahead. The cube covers the
    // middle of the image and leaves the corners to the blue background.
    go->GetTransform()->SetPosition(Vector3f(3, 0, -5));
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    RenderTexture* target = NewTestObject<RenderTexture>();
    target->SetWidth(64);
    target->SetHeight(64);
    ASSERT_TRUE(target->Create());
    camera->SetTargetTexture(target);
    // The opaque flag is the only difference in phase between the two entries; the final one keeps
    // its default.
    ImageFilters::ImageFilterEntry opaque, final;
    opaque.function = &OpaqueFilter;
    opaque.behaviour = camera;
    opaque.opaque = true;
    final.function = &FinalFilter;
    final.behaviour = camera;

    for (bool withOpaque : {false, true})
    {
        g_FilterCalls.clear();
        // In the first round this entry has not been added yet, so removing an unknown filter must
        // do no harm. In both rounds the final filter is added before the opaque one, yet the
        // opaque one has to run first: the phase decides the order, not the registration.
        camera->RemoveImageFilter(opaque);
        camera->AddImageFilter(final);
        if (withOpaque)
            camera->AddImageFilter(opaque);
        camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");

        // The final filter is added again in the second round, so a count of 2 also shows that
        // adding the same entry twice does not run it twice.
        ASSERT_EQ(g_FilterCalls.size(), withOpaque ? 2u : 1u);
        const FilterCall& last = g_FilterCalls.back();
        EXPECT_STREQ(last.filter, "final");
        EXPECT_EQ(last.destination, target);
        ASSERT_NE(last.source, nullptr);
        EXPECT_NE(last.source, target) << "the camera drew into an intermediate texture";
        if (withOpaque)
        {
            EXPECT_STREQ(g_FilterCalls[0].filter, "opaque");
            EXPECT_EQ(g_FilterCalls[0].destination, last.source) << "the final phase carries on from the opaque one";
        }
        RenderTexture::SetActive(target);
        uint8_t middle[4] = {}, corner[4] = {};
        ASSERT_TRUE(device->ReadPixels(32, 32, 1, 1, middle));
        ASSERT_TRUE(device->ReadPixels(0, 0, 1, 1, corner));
        EXPECT_EQ(middle[0], 255) << "the red cube came through the filters";
        EXPECT_EQ(middle[2], 0);
        EXPECT_EQ(corner[0], 0);
        EXPECT_EQ(corner[2], 255);
        EXPECT_EQ(camera->GetCurrentTargetTexture(), target);
    }
    camera->RemoveImageFilter(opaque);
    camera->RemoveImageFilter(final);
    // One removal of each entry must empty the list, although the final filter was added in both
    // rounds.
    EXPECT_FALSE(camera->HasImageFilters(false));
    RenderTexture::SetActive(nullptr);
}
} // namespace
