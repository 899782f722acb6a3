// Replaying a command buffer of 1,000 DrawMesh commands (one cube mesh, ten
// materials of one unlit colour shader) on the OpenGL ES device on Mesa,
// against 1,000 direct device draws of the same mesh with the same
// materials and matrices (the material's pass, then the mesh drawn now).
// Both sides clear first and wait for the frame with glFinish.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
const int kDraws = 1000;
const int kMaterials = 10;
const float kCorners[8][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                              {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f}};
// Twelve triangles, two per face. A corner's index holds its signs as bits, 1 for +x, 2 for +y and
// 4 for +z, so corner 5 is (0.5, -0.5, 0.5).
const int32_t kFaces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                            2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
const float kBackground[4] = {0.1f, 0.2f, 0.3f, 1.0f};

bool Quiet(int, const char*, va_list)
{
    return true;
}

// The scene both benchmarks draw, built entirely in the constructor. Setup can stop early and
// leave pointers null, so callers must check ready before touching anything else.
struct World
{
    GfxDeviceGLES* device = nullptr;
    Mesh* mesh = nullptr;
    Material* materials[kMaterials] = {};
    std::vector<Matrix4x4f> matrices;
    RenderingCommandBuffer* buffer = nullptr;
    bool ready = false;

    World()
    {
        // Set before the display is first queried, because Mesa reads its environment when it
        // starts up; the last argument replaces a value already present.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        if (!EglDisplayAvailable())
            return;
        SetConsoleHook(Quiet);
        // The name, keyword and tag registries come before any shader or material, which look
        // things up in them.
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Shader::RegisterClass();
        Material::RegisterClass();
        FinishTestObjectWorld();
        // The highest possible limit, so no subshader is passed over because of its LOD.
        ShaderLab::SetGlobalMaximumLOD(INT_MAX);
        device = CreateGfxDeviceGLESAtLevel(2);
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        CreateGlobalShaderPassContext();

        SerializedShader parsed = GlslOnePassShader("Bench/UnlitColor");
        parsed.m_SubShaders[0].m_Passes[0].m_State.zTest.val = 4.0f;
        Shader* shader = NewTestObject<Shader>();
        // The shader takes the path of a loaded asset: the description is written to bytes, read
        // back into the object and finished by AfterLoad. Materials are created only after that.
        ReadObjectFromBuffer(*shader, WriteGlslShader("UnlitColor", parsed, {{GlslColorText("_Color"), {}, ""}}), 0);
        shader->AfterLoad(0);
        for (int m = 0; m < kMaterials; ++m)
        {
            materials[m] = Material::CreateMaterial(shader, 0);
            // Red rises and blue falls with the index, so each material has its own colour:
            // material 3 gets (0.3, 0.5, 0.7).
            const float value[4] = {float(m) / float(kMaterials), 0.5f, 1.0f - float(m) / float(kMaterials), 1.0f};
            materials[m]->SetColor(FastPropertyName("_Color").index, value);
        }
        mesh = NewTestObject<Mesh>();
        std::vector<Vector3f> corners;
        for (const auto& c : kCorners)
            corners.push_back(Vector3f(c[0], c[1], c[2]));
        mesh->SetVertices(corners.data(), uint32_t(corners.size()));
        mesh->SetIndicesFromInt32(kFaces, 36, 0, 0, true);
        mesh->RecalculateBounds();

        buffer = NewWithLabel<RenderingCommandBuffer>(kMemRenderer);
        buffer->SetName("Bench draws");
        for (int i = 0; i < kDraws; ++i)
        {
            Matrix4x4f model;
            // Places the cubes in a 40 by 25 sheet centred on the view axis, with depths cycling
            // from -20 to -26. Draw 41 is column 1, row 1 and lands at (-18.5, -11, -26).
            model.SetTranslate(Vector3f(float(i % 40) - 19.5f, float(i / 40) - 12.0f, -20.0f - float(i % 7)));
            // Kept for the direct draws, which must use the same matrices as the recorded
            // commands.
            matrices.push_back(model);
            // The command receives instance IDs rather than pointers, so the mesh and materials
            // have to stay alive as long as the buffer is replayed.
            buffer->AddDrawMesh(model, mesh->GetInstanceID(), materials[i % kMaterials]->GetInstanceID(), 0, 0,
                                nullptr);
        }
        // Set last, so it is true only when every step above was reached.
        ready = true;
    }
};

// The static is built on the first call and shared by both benchmarks, so there is one device and
// one scene per process. Both call this before their timed loop, which keeps setup out of the
// results.
World& GetWorld()
{
    static World world;
    return world;
}

// Both sides start from the same view, projection, viewport and clear.
void BeginFrame(World& world)
{
    GlesDisplay* display = GetMainGlesDisplay();
    const int w = display->Width(), h = display->Height();
    world.device->SetViewport(RectInt(0, 0, w, h));
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, float(w) / float(h), 0.3f, 1000.0f);
    // An identity view puts the camera at the origin looking down -z, which is why the cubes have
    // negative z.
    world.device->SetViewMatrix(Matrix4x4f::identity);
    world.device->SetProjectionMatrix(projection);
    world.device->Clear(7u, kBackground, 1.0f, 0);
}

// The share of a row of pixels across the middle that is not background:
// both sides must draw the same cubes.
double CoveredShare()
{
    GlesDisplay* display = GetMainGlesDisplay();
    const int w = display->Width(), h = display->Height();
    // Four bytes per RGBA pixel, so a row is always a multiple of 4 bytes and fits OpenGL's
    // default pack alignment without padding.
    std::vector<uint8_t> row(size_t(w) * 4);
    glReadPixels(0, h / 2, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    int covered = 0;
    for (int x = 0; x < w; ++x)
        covered += std::abs(int(row[size_t(x) * 4 + 2]) - int(kBackground[2] * 255.0f + 0.5f)) > 2 ? 1 : 0;
    return double(covered) / double(w);
}

void BM_ReplayDrawMeshCommands(benchmark::State& state)
{
    World& world = GetWorld();
    if (!world.ready)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    ShaderPassContext& context = GetDefaultPassContext();
    for (auto _ : state)
    {
        BeginFrame(world);
        // A new queue for each frame: Prepare fills it, Execute draws with it, and the cleanup
        // follows before it goes out of scope. The recorded commands stay in the buffer, so each
        // iteration replays the same 1,000 draws.
        RenderNodeQueue queue(kMemTempAlloc);
        world.buffer->Prepare(queue);
        world.buffer->Execute(context, queue);
        world.buffer->CleanupAfterExecution();
        // Blocks until the frame is fully drawn. Without it an iteration could end with work still
        // queued, and that cost would move into a later one.
        glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
    // Reads the last frame drawn, so it must come before anything else renders.
    state.counters["covered"] = CoveredShare();
}
BENCHMARK(BM_ReplayDrawMeshCommands)->Unit(benchmark::kMillisecond);

void BM_DirectDeviceDrawsBaseline(benchmark::State& state)
{
    World& world = GetWorld();
    if (!world.ready)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    ShaderPassContext& context = GetDefaultPassContext();
    for (auto _ : state)
    {
        BeginFrame(world);
        for (int i = 0; i < kDraws; ++i)
        {
            // The same cycle of materials as in the recording, so the material changes on each
            // draw here too. SetPass yields the channels the shader reads; when it returns null
            // there is nothing to draw with and the mesh is skipped.
            const ShaderLab::ChannelAssigns* ch = world.materials[i % kMaterials]->SetPass(0, context);
            if (ch == nullptr)
                continue;
            ChannelAssigns channels;
            channels.channelMask = ch->sourceMap;
            DrawMeshNow(channels, *world.mesh, world.matrices[size_t(i)], 0);
        }
        // The same wait as on the replay side, so both times include the finished rendering.
        glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
    // Should equal the replay's value; a difference means the two sides did not draw the same
    // picture and their times cannot be compared.
    state.counters["covered"] = CoveredShare();
}
BENCHMARK(BM_DirectDeviceDrawsBaseline)->Unit(benchmark::kMillisecond);
} // namespace
