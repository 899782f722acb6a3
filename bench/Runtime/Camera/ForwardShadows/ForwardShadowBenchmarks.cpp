// A forward pass of 1,000 cubes lit by two spot lights with their
// additive passes, through the cameras' render on the OpenGL ES device on
// Mesa: with both spots casting hard shadows (two shadow maps drawn, and
// sampled in every additive draw) against the same pass with the shadows
// off. Both wait for the frame with glFinish.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
// Both benchmarks share one scene, built on first use and kept for the rest of the run. RunForward
// switches the shadow type of the two spots, renders one frame untimed and then times the same
// Frame call in a loop. Geometry, material and camera stay the same between the two, so the
// difference in time comes from the shadows. If the scene could not be built, its ready flag stays
// false and both benchmarks are skipped with an error.
const int kObjects = 1000;
const int kColumns = 40;
const float kHalf = 0.2f;
// Twelve triangles over corners numbered by sign bits: bit 0 is x, bit 1 is y, bit 2 is z. The
// corner loop in ForwardScene must keep that numbering. By the right-hand rule each triangle's
// normal points outwards: 0, 2, 1 gives -z.
const uint16_t kCubeFaces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};

bool SilentConsole(int, const char*, va_list)
{
    return true;
}

class ForwardBenchScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return GetMainGlesDisplay()->Width(); }
    int GetHeight() const override { return GetMainGlesDisplay()->Height(); }
};

// The version line has to open the program text, so this string goes first. The world position
// goes out in wp because the shadowed fragment code projects it into the shadow map.
const char* kVertex = "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                      "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 zazav_ObjectToWorld;\n"
                      "out highp vec3 wp;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; "
                      "wp = (zazav_ObjectToWorld * _glesVertex).xyz; }\n#endif\n";

// Joins both stages into one text, each under its own macro. The fragment argument holds just
// uniforms and main, as wp and c are declared here, and it must end in a newline so that the
// closing #endif starts a line.
std::string Program(const std::string& fragment)
{
    return std::string(kVertex) + "#ifdef FRAGMENT\nin highp vec3 wp;\nout highp vec4 c;\n" + fragment + "#endif\n";
}

// Base: a dim colour. Additive: the spot's colour, shadowed under
// "SHADOWS_DEPTH". Caster: depth only.
Shader* MakeLitShader()
{
    SerializedShader parsed = GlslOnePassShader("Bench/SpotLit");
    SerializedPass base = parsed.m_SubShaders[0].m_Passes[0];
    base.m_State.zTest.val = 4.0f;
    base.m_State.zWrite.val = 1.0f;
    // Copied after the depth state is set and before the light mode tag is, so the three passes
    // share the former and each gets its own tag.
    SerializedPass add = base, caster = base;
    base.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("ForwardBase");
    add.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("ForwardAdd");
    // The additive pass blends onto what is already drawn and leaves the depth buffer as it found
    // it.
    add.m_State.zWrite.val = 0.0f;
    add.m_State.rtBlend[0].srcBlend.val = 1.0f;
    add.m_State.rtBlend[0].destBlend.val = 1.0f;
    caster.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("ShadowCaster");
    parsed.m_SubShaders[0].m_Passes = {base, add, caster};
    const std::string lit = "uniform mediump vec4 _LightColor0;\n"
                            "void main() { c = vec4(_LightColor0.rgb * 0.1, 1.0); }\n";
    // Dividing by w gives map coordinates directly, so the matrix must already include the shift
    // to the 0 to 1 range. The 0.005 keeps a surface from shadowing itself: with a stored depth of
    // 0.500, a fragment at 0.504 is lit and one at 0.506 is dark. Neither additive variant
    // computes cone or range falloff, so they differ by the shadow lookup alone.
    const std::string shadowed = "uniform mediump vec4 _LightColor0;\nuniform highp sampler2D _ShadowMapTexture;\n"
                                 "uniform highp mat4 zazav_WorldToShadow0;\n"
                                 "void main() { highp vec4 s = zazav_WorldToShadow0 * vec4(wp, 1.0); s.xyz /= s.w;\n"
                                 "  highp float d = texture(_ShadowMapTexture, s.xy).r;\n"
                                 "  c = vec4(_LightColor0.rgb * (s.z <= d + 0.005 ? 0.1 : 0.0), 1.0); }\n";
    // Indexed by subshader, pass, then variant. The pushes below must follow the order of
    // m_Passes: base, additive, caster.
    std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
    variants[0].push_back({{Program("void main() { c = vec4(0.1, 0.1, 0.1, 1.0); }\n"), {}, ""}});
    variants[0].push_back({{Program(lit), {}, ""}, {Program(shadowed), {"SHADOWS_DEPTH"}, ""}});
    variants[0].push_back({{Program("void main() { c = vec4(0.0); }\n"), {}, ""}});
    Shader* shader = NewTestObject<Shader>();
    ReadObjectFromBuffer(*shader, WriteGlslShaderPasses("Bench/SpotLit", parsed, variants), 0);
    shader->AfterLoad(0);
    return shader;
}

// The constructor leaves early when there is no display or device, and the spot pointers are then
// still null. Check ready before calling the other methods.
struct ForwardScene
{
    GfxDeviceGLES* device = nullptr;
    Light* spots[2] = {nullptr, nullptr};
    bool ready = false;

    ForwardScene()
    {
        // Set before the first EGL call, since Mesa reads it when it loads its driver. The last
        // argument overwrites a value already in the environment.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        if (!EglDisplayAvailable())
            return;
        SetConsoleHook(SilentConsole);
        // MakeLitShader looks up its light mode tags in the tag registry, so these come before it.
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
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
        ShaderLab::SetGlobalMaximumLOD(INT_MAX);
        device = CreateGfxDeviceGLESAtLevel(2);
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        CreateGlobalShaderPassContext();
        SetScreenManager(new ForwardBenchScreen);
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();
        // Frame neither begins nor ends a device frame, so every pass of both benchmarks runs
        // inside this one.
        device->BeginFrame();

        QualitySettings* quality = NewTestObject<QualitySettings>();
        quality->Reset();
        SetManagerInSlot(kManagerQualitySettings, quality);
        QualitySetting& q = quality->GetCurrentMutable();
        q.shadows = 1;
        q.shadowDistance = 60;
        // Leaves room for both spots as per-pixel lights.
        q.pixelLightCount = 4;

        Material* material = Material::CreateMaterial(MakeLitShader(), 0);
        Mesh* mesh = NewTestObject<Mesh>();
        std::vector<Vector3f> corners;
        // Corner 5 has bits 0 and 2 set, which gives (0.2, -0.2, 0.2).
        for (int i = 0; i < 8; ++i)
            corners.push_back(Vector3f(i & 1 ? kHalf : -kHalf, i & 2 ? kHalf : -kHalf, i & 4 ? kHalf : -kHalf));
        mesh->SetVertices(corners.data(), uint32_t(corners.size()));
        int32_t faces[36];
        for (int i = 0; i < 36; ++i)
            faces[i] = kCubeFaces[i];
        mesh->SetIndicesFromInt32(faces, 36, 0, 0, true);
        mesh->RecalculateBounds();
        // A 40 x 25 grid on a floor in front of the camera, half a unit apart.
        for (int i = 0; i < kObjects; ++i)
        {
            GameObject* go = MakeTestGameObject("Box");
            // Centred on x = 0: box 0 is at (-9.75, -2, 8), box 41 at (-9.25, -2, 8.5) and box 999
            // at (9.75, -2, 20).
            go->GetTransform()->SetPosition(
                Vector3f(0.5f * float(i % kColumns) - 9.75f, -2.0f, 8.0f + 0.5f * float(i / kColumns)));
            MeshFilter* filter = NewTestObject<MeshFilter>();
            go->AddComponentInternal(filter);
            MeshRenderer* renderer = NewTestObject<MeshRenderer>();
            go->AddComponentInternal(renderer);
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material->GetInstanceID(), 0);
            // Casting and receiving stay on in both benchmarks; the switch is on the lights.
            renderer->SetCastShadows(1);
            renderer->SetReceiveShadows(true);
            filter->SetSharedMeshObject(mesh);
        }
        // Two spots above the grid looking down on it.
        for (int s = 0; s < 2; ++s)
        {
            Light* spot = NewTestObject<Light>();
            spot->Reset();
            spot->SetType(kLightSpot);
            spot->SetRange(30.0f);
            // From 8 units above the box centres, a half angle of 50 degrees reaches a radius of
            // about 9.5. The spots stand at x = -4 and 4, so their circles overlap in the middle
            // and together cover the grid.
            spot->SetSpotAngle(100.0f);
            spot->SetRenderMode(kLightRenderModeImportant);
            spot->SetShadowType(1);
            GameObject* lightObject = MakeTestGameObject("Spot", nullptr, spot);
            lightObject->GetTransform()->SetPositionAndRotation(
                Vector3f(s == 0 ? -4.0f : 4.0f, 6.0f, 14.0f), FromToQuaternion(Vector3f(0, 0, 1), Vector3f(0, -1, 0)));
            // The light was attached before its object was moved, so it is told of the new
            // position here.
            spot->OnTransformChanged();
            spots[s] = spot;
        }
        Camera* camera = NewTestObject<Camera>();
        camera->Reset();
        camera->SetRenderingPath(kRenderPathForwardValue);
        MakeTestGameObject("Camera", nullptr, camera);
        ready = true;
    }
    // Needs a ready scene, as it dereferences both spots.
    void SetShadows(bool on)
    {
        for (Light* spot : spots)
            spot->SetShadowType(on ? 1 : 0);
    }
    void Frame()
    {
        GetRenderManager().RenderCameras(0);
        // GL may queue draws and return early; waiting here puts their cost inside the timed
        // iteration.
        glFinish();
    }
};

ForwardScene& GetForwardScene()
{
    // Built once, outside the timed loop. A failed build is not tried again.
    static ForwardScene scene;
    return scene;
}

void RunForward(benchmark::State& state, bool shadows)
{
    ForwardScene& scene = GetForwardScene();
    if (!scene.ready)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    scene.SetShadows(shadows);
    // Untimed, so that one-off work after the switch, such as the first use of a shader variant,
    // stays out of the measurement.
    scene.Frame();
    for (auto _ : state)
        scene.Frame();
    // Read once after the loop: the count as the last frame left it, not an average.
    state.counters["taken"] = double(GetRenderBufferManager().GetTakenCount());
    // Counts boxes, not draws: 10 iterations give 10,000 items, however many passes draw each box.
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

// The two spots' shadow maps drawn and sampled by every object's additive
// passes.
void BM_ForwardTwoShadowedSpots(benchmark::State& state)
{
    RunForward(state, true);
}
BENCHMARK(BM_ForwardTwoShadowedSpots)->Unit(benchmark::kMillisecond);

// The baseline: the same pass, the spots without shadows.
void BM_ForwardTwoSpotsNoShadows(benchmark::State& state)
{
    RunForward(state, false);
}
// The order of the two benchmarks does not matter, because RunForward sets the shadow state itself
// each time.
BENCHMARK(BM_ForwardTwoSpotsNoShadows)->Unit(benchmark::kMillisecond);
} // namespace
