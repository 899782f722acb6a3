// 500 lit cubes (a 25 x 20 grid, one directional light, one material with
// a forward base and a deferred pass) rendered by one camera on the OpenGL
// ES device on Mesa: through the deferred shading path (the G-buffer of four
// targets, the light quad, the final decode), against the forward loop
// drawing the same cubes. Both wait for the frame with glFinish.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/RenderLoops/DeferredShading.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/FixedSizeScreen.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"
#include "tools/sample-data/DeferredShaders.h"
#include "tools/sample-data/PrimitiveMeshes.h"

namespace
{
// Builds one scene of lit cubes and times a whole camera render of it through two rendering paths.
// GetWorld constructs the World on first use: device first, then object types and managers, then
// shaders, then camera, light and cubes, since the later stages use what the earlier ones set up.
// RenderPath sets the path on the shared camera, then renders and waits for the GPU in each
// iteration, so both benchmarks draw the same objects with the same material. If the World could
// not be finished, its ready flag stays false and the benchmark is skipped with an error.
const int kColumns = 25, kRows = 20;

// Console hook that discards what it is handed, so that log text does not land among the
// benchmark's results.
bool Quiet(int, const char*, va_list)
{
    return true;
}

// The vertex half of both cube passes. It carries the #version line, which must come first in
// GLSL, so the fragment text is appended to it and the VERTEX and FRAGMENT guards select the
// stage. The normal goes through the plain 3x3 part of the object matrix; that keeps its direction
// right only because the cubes are scaled uniformly, and the fragment code normalizes the length
// away.
const char* kVertex = "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec3 _glesNormal;\n"
                      "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 zazav_ObjectToWorld;\n"
                      "out highp vec3 n;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; "
                      "n = mat3(zazav_ObjectToWorld) * _glesNormal; }\n#endif\n";

// Stores one text holding both stages as a sub-program in program slots 1 and 2 of the pass. With
// normals set, the vertex channels are bound explicitly: channel 0 to target 12 and channel 1 to
// target 13. Without it no binding is added.
void AddProgram(SerializedPass& pass, const std::string& text, bool normals)
{
    SerializedSubProgram sub;
    sub.m_GpuProgramType = kGpuProgramGLES3;
    sub.m_Code.assign(text.begin(), text.end());
    for (int channel = 0; channel < (normals ? 2 : 0); ++channel)
    {
        ShaderBindChannel binding;
        binding.source = channel;
        binding.target = 12 + channel;
        sub.m_Channels.m_Channels.push_back(binding);
    }
    // The value follows the channels in use: 3 has the bits of channels 0 and 1 set, 1 has only
    // that of channel 0.
    sub.m_Channels.m_SourceMap = normals ? 3 : 1;
    pass.m_Programs[1].m_SubPrograms.push_back(sub);
    pass.m_Programs[2].m_SubPrograms.push_back(sub);
}

// The early returns in the constructor leave ready false, with later members still null or the
// scene half built, so ready must be checked before anything else here is used.
struct World
{
    GfxDeviceGLES* device = nullptr;
    Camera* camera = nullptr;
    bool ready = false;

    // Takes the path of a loaded shader: the parsed form is put in place first, then prepared,
    // then finished by the after-load step. The passes and their programs must therefore be
    // complete before the call.
    Shader* MakeShader(const SerializedShader& parsed)
    {
        Shader* shader = NewTestObject<Shader>();
        shader->GetParsedForm() = parsed;
        shader->PrepareForParse();
        shader->AfterLoad(0);
        return shader;
    }

    World()
    {
        // Mesa reads this variable when it picks its driver, so it has to be set before the first
        // display call. The last argument makes it replace a value already in the environment.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        if (!EglDisplayAvailable())
            return;
        SetConsoleHook(Quiet);
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        device = CreateGfxDeviceGLESAtLevel(2);
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        // Set after the device is created, so it replaces whatever device creation left in this
        // capability.
        GetGraphicsCaps().renderingPath3Supported = true;
        InitializeMeshVertexFormatManager();
        GlesDisplay* display = GetMainGlesDisplay();
        SetScreenManager(new FixedSizeScreen(display->Width(), display->Height()));
        // The types are registered between the begin and finish calls, and the first NewTestObject
        // comes only after both; a type used further down has to be added to this block.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Texture::RegisterClass();
        RenderTexture::RegisterClass();
        Shader::RegisterClass();
        ScriptMapper::RegisterClass();
        Material::RegisterClass();
        ShaderVariantCollection::RegisterClass();
        GameManager::RegisterClass();
        QualitySettings::RegisterClass();
        PlayerSettings::RegisterClass();
        GraphicsSettings::RegisterClass();
        RegisterRendererSceneModuleClasses();
        RegisterCameraModuleClasses();
        RegisterLightingModuleClasses();
        FinishTestObjectWorld();
        // With the highest possible limit no sub-shader is ruled out by its LOD value.
        ShaderLab::SetGlobalMaximumLOD(INT_MAX);
        CreateGlobalShaderPassContext();
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();
        // The managers go into their slots before the shaders and the scene objects are made. The
        // loop below also fills the mapper and the graphics settings directly.
        ScriptMapper* mapper = NewTestObject<ScriptMapper>();
        SetManagerInSlot(kManagerScriptMapper, mapper);
        GraphicsSettings* graphics = NewTestObject<GraphicsSettings>();
        SetManagerInSlot(kManagerGraphicsSettings, graphics);
        QualitySettings* quality = NewTestObject<QualitySettings>();
        quality->Reset();
        SetManagerInSlot(kManagerQualitySettings, quality);
        for (const DeferredShaderDesc& desc : DeferredShaderDescs())
        {
            SerializedShader parsed = BuildDeferredShader(desc);
            // Pass p of the built shader takes program p of the description, so the first
            // sub-shader needs at least as many passes as the description lists.
            for (size_t p = 0; p < desc.passes.size(); ++p)
                AddProgram(parsed.m_SubShaders[0].m_Passes[p], desc.passes[p].program, false);
            Shader* shader = MakeShader(parsed);
            mapper->AddShader(shader->GetInstanceID(), desc.name);
            // The mapper makes the shaders findable by name; this one is also entered in the
            // graphics settings as the built-in deferred shader.
            if (std::string(desc.name) == "Hidden/Internal-DeferredShading")
                graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader = PPtr<Shader>(shader);
        }
        graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).m_Mode = 0;

        SerializedShader parsed = GlslOnePassShader("Bench/LitCube");
        SerializedPass forward = parsed.m_SubShaders[0].m_Passes[0];
        forward.m_State.zTest.val = 4.0f;
        forward.m_State.zWrite.val = 1.0f;
        forward.m_State.culling.val = 2.0f;
        // Copied after the depth and culling state is set and before the tag and program are
        // added, so the two passes share that state and differ only in light mode and code.
        SerializedPass gbuffer = forward;
        forward.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("ForwardBase");
        gbuffer.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("Deferred");
        // Diffuse light from one direction: the colour times the light colour times the cosine
        // between normal and light. The max keeps faces turned away at 0 instead of letting them
        // go negative.
        AddProgram(forward,
                   std::string(kVertex) +
                       "#ifdef FRAGMENT\nin highp vec3 n;\nuniform mediump vec4 _Color;\n"
                       "uniform mediump vec4 _LightColor0;\nuniform highp vec4 _WorldSpaceLightPos0;\n"
                       "out mediump vec4 c;\nvoid main() { c = vec4(_Color.rgb * _LightColor0.rgb * "
                       "max(0.0, dot(normalize(n), normalize(_WorldSpaceLightPos0.xyz))), 1.0); }\n#endif\n",
                   true);
        // Writes the surface instead of lighting it. The normal is packed from -1..1 into 0..1,
        // since the targets may not hold negative values: a component of -1 becomes 0, 0 becomes
        // 0.5 and 1 stays 1. Outputs 1 and 3 are constants.
        AddProgram(gbuffer,
                   std::string(kVertex) +
                       "#ifdef FRAGMENT\nin highp vec3 n;\nuniform mediump vec4 _Color;\n"
                       "layout(location = 0) out mediump vec4 g0;\nlayout(location = 1) out mediump vec4 g1;\n"
                       "layout(location = 2) out mediump vec4 g2;\nlayout(location = 3) out mediump vec4 g3;\n"
                       "void main() { g0 = vec4(_Color.rgb, 1.0); g1 = vec4(0.0); "
                       "g2 = vec4(normalize(n) * 0.5 + 0.5, 1.0); g3 = vec4(1.0); }\n#endif\n",
                   true);
        // Replaces the template's single pass, which was only the source of the two copies.
        parsed.m_SubShaders[0].m_Passes = {forward, gbuffer};
        Material* material = Material::CreateMaterial(MakeShader(parsed), 0);
        const float orange[4] = {1.0f, 0.6f, 0.2f, 1.0f};
        material->SetColor(FastPropertyName("_Color").index, orange);

        camera = NewTestObject<Camera>();
        camera->Reset();
        GameObject* cameraObject = MakeTestGameObject("Camera", nullptr, camera);
        cameraObject->GetTransform()->SetPosition(Vector3f(0, 0, -30));
        camera->SetClearFlags(kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.1f, 0.3f, 1));
        Light* light = NewTestObject<Light>();
        light->Reset();
        light->SetType(kLightDirectional);
        light->SetShadowType(0);
        GameObject* lightObject = MakeTestGameObject("Light", nullptr, light);
        lightObject->GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0.6f, -0.5f, 0)));
        // Called by hand once the rotation is set, so the light is told of its final direction
        // before the first render.
        light->OnTransformChanged();

        Mesh* mesh = NewTestObject<Mesh>();
        // A failure here also leaves ready false, although the device and camera already exist.
        if (!BuildPrimitiveMesh("Cube.fbx", *mesh))
            return;
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            GameObject* go = MakeTestGameObject("Cube");
            // Centres the grid on x and y and staggers the depth over five layers. Cube 0 lands at
            // (-12.5, -10, 0); cube 499 is column 24, row 19, so it lands at (11.5, 9, 4).
            go->GetTransform()->SetPosition(
                Vector3f(float(i % kColumns) - kColumns / 2.0f, float(i / kColumns) - kRows / 2.0f, float(i % 5)));
            go->GetTransform()->SetLocalScale(Vector3f(0.6f, 0.6f, 0.6f));
            // The angle grows with the index, so the cubes show their faces to the light at
            // differing angles.
            go->GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0.4f, 0.7f + 0.01f * float(i), 0)));
            MeshFilter* filter = NewTestObject<MeshFilter>();
            go->AddComponentInternal(filter);
            MeshRenderer* renderer = NewTestObject<MeshRenderer>();
            go->AddComponentInternal(renderer);
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material->GetInstanceID(), 0);
            filter->SetSharedMeshObject(mesh);
        }
        // Begun once for the whole run; RenderPath neither ends this frame nor begins another, so
        // its iterations all render inside it.
        device->BeginFrame();
        ready = true;
    }
};

// The function-local static builds the scene on the first call and keeps it, so repeated runs of
// either benchmark do not pay for setup again.
World& GetWorld()
{
    static World world;
    return world;
}

void RenderPath(benchmark::State& state, int path)
{
    World& world = GetWorld();
    if (!world.ready)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    // The camera is shared and keeps the path of the previous benchmark, so it is set on each run.
    world.camera->SetRenderingPath(path);
    for (auto _ : state)
    {
        GetRenderManager().RenderCameras(0);
        // GL calls may return before the drawing is done; without this wait an iteration could
        // time little more than the submission of commands.
        glFinish();
    }
    // Counts 25 x 20 = 500 items per iteration, so the reported rate is cubes per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * kColumns * kRows);
    if (path == kRenderPathDeferredShading)
    {
        // These figures describe the last deferred render only. A fallback of 1 means the loop
        // went forward instead, and the time is then not that of deferred shading.
        const DeferredLoopStats& stats = GetLastDeferredLoopStats();
        state.counters["gbuffer"] = stats.gbufferObjects;
        state.counters["fallback"] = stats.fellBackToForward ? 1 : 0;
    }
}

void BM_DeferredShading500Cubes(benchmark::State& state)
{
    RenderPath(state, kRenderPathDeferredShading);
}
BENCHMARK(BM_DeferredShading500Cubes)->Unit(benchmark::kMillisecond);

void BM_ForwardLoop500CubesBaseline(benchmark::State& state)
{
    RenderPath(state, kRenderPathForwardValue);
}
BENCHMARK(BM_ForwardLoop500CubesBaseline)->Unit(benchmark::kMillisecond);
} // namespace
