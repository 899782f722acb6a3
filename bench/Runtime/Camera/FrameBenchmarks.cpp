// A frame of 1,000 mesh renderers (one cube mesh, ten materials of one
// unlit colour shader) through RenderManager::RenderCameras on the OpenGL
// ES device on Mesa, against a raw OpenGL ES loop drawing the same cube
// 1,000 times with the same program text, matrices and colours. Both wait
// for the frame with glFinish.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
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
#include "Runtime/Transform/Transform.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tests/support/shaders/ShaderFixtureWriter.h"

namespace
{
const int kRenderers = 1000;
const int kMaterials = 10;
const float kCorners[8][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                              {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f}};
const uint16_t kFaces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                             2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};

bool Quiet(int, const char*, va_list)
{
    return true;
}

class DisplayScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return GetMainGlesDisplay()->Width(); }
    int GetHeight() const override { return GetMainGlesDisplay()->Height(); }
};

Vector3f Position(int i)
{
    return Vector3f(float(i % 40) - 19.5f, float(i / 40) - 12.0f, 20.0f + float(i % 7));
}

ColorRGBAf MaterialColor(int m)
{
    return ColorRGBAf(float(m) / float(kMaterials), 0.5f, 1.0f - float(m) / float(kMaterials), 1.0f);
}

struct World
{
    GfxDeviceGLES* device = nullptr;
    Camera* camera = nullptr;
    bool ready = false;

    World()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        if (!EglDisplayAvailable())
            return;
        SetConsoleHook(Quiet);
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Shader::RegisterClass();
        Material::RegisterClass();
        GameManager::RegisterClass();
        QualitySettings::RegisterClass();
        RegisterRendererSceneModuleClasses();
        RegisterCameraModuleClasses();
        FinishTestObjectWorld();
        ShaderLab::SetGlobalMaximumLOD(INT_MAX);
        device = CreateGfxDeviceGLESAtLevel(2);
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        CreateGlobalShaderPassContext();
        SetScreenManager(new DisplayScreen);
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();

        SerializedShader parsed = GlslOnePassShader("Bench/UnlitColor");
        parsed.m_SubShaders[0].m_Passes[0].m_State.zTest.val = 4.0f;
        Shader* shader = NewTestObject<Shader>();
        ReadObjectFromBuffer(*shader, WriteGlslShader("UnlitColor", parsed, {{GlslColorText("_Color"), {}, ""}}), 0);
        shader->AfterLoad(0);
        Material* materials[kMaterials];
        for (int m = 0; m < kMaterials; ++m)
        {
            materials[m] = Material::CreateMaterial(shader, 0);
            const ColorRGBAf c = MaterialColor(m);
            const float value[4] = {c.r, c.g, c.b, c.a};
            materials[m]->SetColor(FastPropertyName("_Color").index, value);
        }
        Mesh* mesh = NewTestObject<Mesh>();
        std::vector<Vector3f> corners;
        for (const auto& c : kCorners)
            corners.push_back(Vector3f(c[0], c[1], c[2]));
        mesh->SetVertices(corners.data(), uint32_t(corners.size()));
        int32_t faces[36];
        for (int i = 0; i < 36; ++i)
            faces[i] = kFaces[i];
        mesh->SetIndicesFromInt32(faces, 36, 0, 0, true);
        mesh->RecalculateBounds();
        for (int i = 0; i < kRenderers; ++i)
        {
            GameObject* go = MakeTestGameObject("Cube");
            go->GetTransform()->SetPosition(Position(i));
            MeshFilter* filter = NewTestObject<MeshFilter>();
            go->AddComponentInternal(filter);
            MeshRenderer* renderer = NewTestObject<MeshRenderer>();
            go->AddComponentInternal(renderer);
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(materials[i % kMaterials]->GetInstanceID(), 0);
            filter->SetSharedMeshObject(mesh);
        }
        camera = NewTestObject<Camera>();
        camera->Reset();
        camera->SetClearFlags(kClearSolidColor);
        MakeTestGameObject("Camera", nullptr, camera);
        ready = true;
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

// The share of a row of pixels across the middle that is not background:
// both sides must draw the same cubes.
double CoveredShare()
{
    GlesDisplay* display = GetMainGlesDisplay();
    const int w = display->Width(), h = display->Height();
    std::vector<uint8_t> row(size_t(w) * 4);
    glReadPixels(0, h / 2, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    const ColorRGBAf b = GetWorld().camera->GetBackgroundColor();
    int covered = 0;
    for (int x = 0; x < w; ++x)
        covered += std::abs(int(row[size_t(x) * 4]) - int(b.r * 255.0f + 0.5f)) > 2 ? 1 : 0;
    return double(covered) / double(w);
}

void BM_RenderCamerasFrame(benchmark::State& state)
{
    World& world = GetWorld();
    if (!world.ready)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    for (auto _ : state)
    {
        GetRenderManager().RenderCameras(0);
        glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
    state.counters["covered"] = CoveredShare();
}
BENCHMARK(BM_RenderCamerasFrame)->Unit(benchmark::kMillisecond);

GLuint Compile(GLenum type, const std::string& text)
{
    GLuint s = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

// The same combined text, split the way the device splits it.
GLuint RawProgram()
{
    const std::string text = GlslColorText("_Color");
    const size_t line = text.find('\n') + 1;
    const std::string version = text.substr(0, line), body = text.substr(line);
    GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, version + "#define VERTEX\n" + body));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, version + "#define FRAGMENT\n" + body));
    glBindAttribLocation(program, 0, "_glesVertex");
    glLinkProgram(program);
    return program;
}

void BM_RawGLESBaseline(benchmark::State& state)
{
    World& world = GetWorld();
    if (!world.ready)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    // Start from the state the engine's frame leaves, then own the pipeline.
    GetRenderManager().RenderCameras(0);
    world.device->InvalidateState();
    const GLuint program = RawProgram();
    const GLint mvpLocation = glGetUniformLocation(program, "glstate_matrix_mvp");
    const GLint colorLocation = glGetUniformLocation(program, "_Color");
    GLuint buffers[2], vao;
    glGenBuffers(2, buffers);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kFaces, kFaces, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    const Matrix4x4f& viewProjection = world.camera->GetWorldToClipMatrix();
    std::vector<Matrix4x4f> mvps(kRenderers);
    for (int i = 0; i < kRenderers; ++i)
    {
        Matrix4x4f model;
        model.SetTranslate(Position(i));
        MultiplyMatrices4x4(viewProjection, model, mvps[size_t(i)]);
    }
    const ColorRGBAf background = world.camera->GetBackgroundColor();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    for (auto _ : state)
    {
        glClearColor(background.r, background.g, background.b, background.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(program);
        for (int i = 0; i < kRenderers; ++i)
        {
            const ColorRGBAf c = MaterialColor(i % kMaterials);
            const float color[4] = {c.r, c.g, c.b, c.a};
            glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, mvps[size_t(i)].GetPtr());
            glUniform4fv(colorLocation, 1, color);
            glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
    state.counters["covered"] = CoveredShare();
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(2, buffers);
    glDeleteProgram(program);
    world.device->InvalidateState();
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}
BENCHMARK(BM_RawGLESBaseline)->Unit(benchmark::kMillisecond);
} // namespace
