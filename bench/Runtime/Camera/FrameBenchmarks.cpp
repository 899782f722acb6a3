// A frame of 1,000 mesh renderers (one cube mesh, ten materials of one
// unlit colour shader that culls back faces and tests depth less-or-equal)
// through RenderManager::RenderCameras on the OpenGL ES device on Mesa,
// against a raw OpenGL ES loop doing the same work: the same program text,
// the raster and depth state the engine's draws ran with, the cubes in the
// order the engine drew them, each model-view-projection matrix computed in
// the frame and a colour upload only where the material changes. Both wait
// for the frame with glFinish and report the covered share of the frame;
// the raw side also reports the share of pixels that differ from the
// engine's frame (0 when both shade the same fragments).

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GLFunctions.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/RenderLoops/ForwardRenderLoop.h"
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
#include "bench/support/PairedRatio.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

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
        // The allocators the player sets up before anything else: without
        // them every block of the frame goes to the fallback allocator.
        GetMemoryManager().ThreadInitialize(1024 * 1024);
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
        parsed.m_SubShaders[0].m_Passes[0].m_State.culling.val = 2.0f;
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

// RenderManager::RenderCameras with the device steps the player's frame
// takes around it (begin the frame, finish geometry jobs, start the next
// dynamic-buffer frame, end the frame), so per-frame device state turns over
// as in the running program.
void RenderCamerasFrame()
{
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    GetRenderManager().RenderCameras(0);
    device.EndAllGeometryJobs();
    if (device.EndsDynamicVBOFrameOnMainThread())
    {
        if (device.HasPendingAsyncRenderJobs())
            device.SyncAsyncRenderJobs();
        device.EndDynamicVBOFrame(DynamicVBOFrameCounter());
    }
    device.EndFrame();
}

std::vector<uint8_t> ReadFrame()
{
    GlesDisplay* display = GetMainGlesDisplay();
    std::vector<uint8_t> pixels(size_t(display->Width()) * size_t(display->Height()) * 4);
    GLint bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, display->Framebuffer());
    glReadPixels(0, 0, display->Width(), display->Height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(bound));
    return pixels;
}

bool Differs(const uint8_t* a, const uint8_t* b)
{
    for (int k = 0; k < 3; ++k)
        if (std::abs(int(a[k]) - int(b[k])) > 2)
            return true;
    return false;
}

// The share of the frame that is not background: both sides must draw the
// same cubes.
double CoveredShare(const std::vector<uint8_t>& pixels)
{
    const ColorRGBAf b = GetWorld().camera->GetBackgroundColor();
    const uint8_t background[3] = {uint8_t(b.r * 255.0f + 0.5f), uint8_t(b.g * 255.0f + 0.5f),
                                   uint8_t(b.b * 255.0f + 0.5f)};
    size_t covered = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        covered += Differs(&pixels[i], background) ? 1 : 0;
    return double(covered) / double(pixels.size() / 4);
}

// What the engine's frame sent to GL, read back at each draw: the cube drawn
// (found from its model-view-projection matrix), the state the first draw
// ran with, and the finished frame.
struct EngineFrame
{
    std::vector<int> order;
    std::vector<std::array<float, 16>> mvps;
    GLboolean cullFace = GL_FALSE, depthTest = GL_FALSE, depthMask = GL_TRUE;
    GLint cullMode = GL_BACK, frontFace = GL_CCW, depthFunc = GL_LESS;
    std::vector<uint8_t> image;
};

EngineFrame& Captured()
{
    static EngineFrame frame;
    return frame;
}

void RecordDraw()
{
    EngineFrame& f = Captured();
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    std::array<float, 16> mvp{};
    glGetUniformfv(GLuint(program), glGetUniformLocation(GLuint(program), "glstate_matrix_mvp"), mvp.data());
    if (f.mvps.empty())
    {
        f.cullFace = glIsEnabled(GL_CULL_FACE);
        f.depthTest = glIsEnabled(GL_DEPTH_TEST);
        glGetIntegerv(GL_CULL_FACE_MODE, &f.cullMode);
        glGetIntegerv(GL_FRONT_FACE, &f.frontFace);
        glGetIntegerv(GL_DEPTH_FUNC, &f.depthFunc);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &f.depthMask);
    }
    f.mvps.push_back(mvp);
}

PFNGLDRAWELEMENTSPROC g_RealDrawElements;
PFNGLDRAWELEMENTSBASEVERTEXPROC g_RealDrawElementsBaseVertex;
void GL_APIENTRY HookDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    RecordDraw();
    g_RealDrawElements(mode, count, type, indices);
}
void GL_APIENTRY HookDrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint base)
{
    RecordDraw();
    g_RealDrawElementsBaseVertex(mode, count, type, indices, base);
}

Matrix4x4f CubeMVP(const Matrix4x4f& viewProjection, int i)
{
    Matrix4x4f model, mvp;
    model.SetTranslate(Position(i));
    MultiplyMatrices4x4(viewProjection, model, mvp);
    return mvp;
}

// One engine frame with the device's draw entry points wrapped; each draw is
// matched to the cube whose matrix is nearest. Empty order: a draw matched
// no cube (batched or missing), so the raw loop could not repeat the frame.
const EngineFrame& CaptureEngineFrame()
{
    EngineFrame& f = Captured();
    if (!f.image.empty())
        return f;
    World& world = GetWorld();
    GLFunctionsGLES& gl = world.device->Wrapper().gl;
    g_RealDrawElements = gl.glDrawElements;
    g_RealDrawElementsBaseVertex = gl.glDrawElementsBaseVertex;
    gl.glDrawElements = &HookDrawElements;
    if (gl.glDrawElementsBaseVertex != nullptr)
        gl.glDrawElementsBaseVertex = &HookDrawElementsBaseVertex;
    // Unbatched, each cube is a draw of its own in the sorted order (the
    // batcher only merges neighbours of that order).
    SetForwardBuildDynamicBatching(false);
    RenderCamerasFrame();
    glFinish();
    SetForwardBuildDynamicBatching(true);
    gl.glDrawElements = g_RealDrawElements;
    gl.glDrawElementsBaseVertex = g_RealDrawElementsBaseVertex;
    f.image = ReadFrame();

    const Matrix4x4f& viewProjection = world.camera->GetWorldToClipMatrix();
    std::vector<Matrix4x4f> cubes(kRenderers);
    for (int i = 0; i < kRenderers; ++i)
        cubes[size_t(i)] = CubeMVP(viewProjection, i);
    std::vector<bool> used(kRenderers, false);
    for (const std::array<float, 16>& m : f.mvps)
    {
        int best = -1;
        double bestError = 1e-6;
        for (int i = 0; i < kRenderers; ++i)
        {
            double e = 0;
            for (int k = 0; k < 16; ++k)
                e += std::fabs(double(cubes[size_t(i)].GetPtr()[k]) - double(m[size_t(k)]));
            if (e < bestError && !used[size_t(i)])
                best = i, bestError = e;
        }
        if (best < 0)
        {
            f.order.clear();
            return f;
        }
        used[size_t(best)] = true;
        f.order.push_back(best);
    }
    return f;
}

// The engine's frame as it runs (small meshes batched dynamically) and, for
// comparison with the raw loop's 1,000 draws, with batching off.
void MeasureEngineFrame(benchmark::State& state, bool batching)
{
    World& world = GetWorld();
    if (!world.ready)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    SetForwardBuildDynamicBatching(batching);
    for (auto _ : state)
    {
        RenderCamerasFrame();
        glFinish();
    }
    SetForwardBuildDynamicBatching(true);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
    state.counters["covered"] = CoveredShare(ReadFrame());
}
void BM_RenderCamerasFrame(benchmark::State& state)
{
    MeasureEngineFrame(state, true);
}
BENCHMARK(BM_RenderCamerasFrame)->Unit(benchmark::kMillisecond);
void BM_RenderCamerasFrameUnbatched(benchmark::State& state)
{
    MeasureEngineFrame(state, false);
}
BENCHMARK(BM_RenderCamerasFrameUnbatched)->Unit(benchmark::kMillisecond);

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

// The raw loop's objects and one frame of it. Each frame sets the whole
// pipeline state it draws with, so it can follow an engine frame.
struct RawFrame
{
    const EngineFrame& engine;
    GLuint program = 0, vao = 0, buffers[2] = {};
    GLint mvpLocation = -1, colorLocation = -1;

    explicit RawFrame(const EngineFrame& e) : engine(e)
    {
        program = RawProgram();
        mvpLocation = glGetUniformLocation(program, "glstate_matrix_mvp");
        colorLocation = glGetUniformLocation(program, "_Color");
        glGenBuffers(2, buffers);
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kFaces, kFaces, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        glBindVertexArray(0);
    }
    ~RawFrame()
    {
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(2, buffers);
        glDeleteProgram(program);
    }
    void Draw()
    {
        World& world = GetWorld();
        engine.cullFace ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        glCullFace(GLenum(engine.cullMode));
        glFrontFace(GLenum(engine.frontFace));
        engine.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDepthFunc(GLenum(engine.depthFunc));
        glDepthMask(GL_TRUE); // for the clear
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilMask(0xFF);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GetMainGlesDisplay()->Framebuffer());
        glViewport(0, 0, GetMainGlesDisplay()->Width(), GetMainGlesDisplay()->Height());
        const ColorRGBAf background = world.camera->GetBackgroundColor();
        const Matrix4x4f& viewProjection = world.camera->GetWorldToClipMatrix();
        glClearColor(background.r, background.g, background.b, background.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDepthMask(engine.depthMask);
        glUseProgram(program);
        glBindVertexArray(vao);
        int material = -1;
        for (int i : engine.order)
        {
            const Matrix4x4f mvp = CubeMVP(viewProjection, i);
            glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, mvp.GetPtr());
            if (i % kMaterials != material)
            {
                material = i % kMaterials;
                const ColorRGBAf c = MaterialColor(material);
                const float color[4] = {c.r, c.g, c.b, c.a};
                glUniform4fv(colorLocation, 1, color);
            }
            glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        glBindVertexArray(0);
    }
};

bool ReadyForRaw(benchmark::State& state, const EngineFrame*& engine)
{
    World& world = GetWorld();
    if (!world.ready)
    {
        state.SkipWithError("no OpenGL ES device");
        return false;
    }
    engine = &CaptureEngineFrame();
    if (engine->order.empty())
    {
        state.SkipWithError("the engine's draws do not map one to one onto the cubes");
        return false;
    }
    world.device->InvalidateState();
    return true;
}

void BM_RawGLESBaseline(benchmark::State& state)
{
    const EngineFrame* engine = nullptr;
    if (!ReadyForRaw(state, engine))
        return;
    {
        RawFrame raw(*engine);
        for (auto _ : state)
        {
            raw.Draw();
            glFinish();
        }
    }
    const std::vector<uint8_t> image = ReadFrame();
    size_t differing = 0;
    for (size_t i = 0; i < image.size() && image.size() == engine->image.size(); i += 4)
        differing += Differs(&image[i], &engine->image[i]) ? 1 : 0;
    state.counters["covered"] = CoveredShare(image);
    state.counters["engine_covered"] = CoveredShare(engine->image);
    state.counters["differs"] = double(differing) / double(image.size() / 4);
    state.counters["draws"] = double(engine->order.size());
    GetWorld().device->InvalidateState();
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}
BENCHMARK(BM_RawGLESBaseline)->Unit(benchmark::kMillisecond);

// Engine frames and raw frames alternated and timed side by side (see
// bench/support/PairedRatio.h): "ratio" is RenderCameras / raw loop. After a
// raw frame the device's state cache is invalidated, so the engine sets its
// state again as after any foreign GL work.
void FrameRatio(benchmark::State& state, bool batching)
{
    const EngineFrame* engine = nullptr;
    if (!ReadyForRaw(state, engine))
        return;
    RawFrame raw(*engine);
    SetForwardBuildDynamicBatching(batching);
    auto engineFrame = [] {
        RenderCamerasFrame();
        glFinish();
    };
    auto rawFrame = [&] {
        raw.Draw();
        glFinish();
        GetWorld().device->InvalidateState();
    };
    double ratio = 0;
    for (auto _ : state)
        ratio = PairedRatio(engineFrame, rawFrame, 61);
    SetForwardBuildDynamicBatching(true);
    state.counters["ratio"] = ratio;
}
void BM_RatioRenderCamerasToRaw(benchmark::State& state)
{
    FrameRatio(state, true);
}
BENCHMARK(BM_RatioRenderCamerasToRaw)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_RatioRenderCamerasUnbatchedToRaw(benchmark::State& state)
{
    FrameRatio(state, false);
}
BENCHMARK(BM_RatioRenderCamerasUnbatchedToRaw)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
