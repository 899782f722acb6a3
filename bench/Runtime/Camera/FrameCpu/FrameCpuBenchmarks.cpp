// The CPU side of a frame alone: the frame of bench_runtime_camera (1,000
// cube renderers, ten materials of one unlit shader, one camera) through
// RenderManager::RenderCameras on the recording null device, against a
// plain loop that computes the same matrices and issues the same device
// calls in the same order: the device calls of one engine frame are recorded
// once (a call the device passes on to another counts once), and the loop
// replays them, working out in the frame what the engine must too: which
// cubes the camera sees, their draw order, each cube's world matrix and the
// camera's view and projection. Dynamic batching is
// off on both sides (the plain loop draws each cube on its own, as the
// recorded frame does); the batched engine frame is measured beside them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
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
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"
#include "bench/support/PairedRatio.h"

namespace
{
const int kRenderers = 1000;
const int kMaterials = 10;
const float kCorners[8][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                              {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f}};
const int kFaces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                        2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};

bool Quiet(int, const char*, va_list)
{
    return true;
}

class FixedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 320; }
    int GetHeight() const override { return 240; }
};

Vector3f Position(int i)
{
    return Vector3f(float(i % 40) - 19.5f, float(i / 40) - 12.0f, 20.0f + float(i % 7));
}

// One device call of the frame, with what the replay needs to repeat it.
struct Call
{
    enum Kind
    {
        kWorld,
        kWorldAndType,
        kView,
        kProjection,
        kShaders,
        kPropertiesCopied,
        kPropertiesShared,
        kDraw,
        kBlend,
        kDepth,
        kRaster,
        kStencil,
        kClear,
        kViewport,
        kScissor,
        kDisableScissor,
        kRenderTargets,
        kBeforeDraw,
        kSetPass,
    } kind;
    int cube = -1; // kWorld / kWorldAndType: the cube whose matrix it was
    int value = 0;
    Matrix4x4f matrix;
    GpuProgram* programs[kShaderTypeCount] = {};
    GpuProgramParamSet* params[kShaderTypeCount] = {};
    const void* pointer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    VertexStreamSource streams[4];
    int streamCount = 0;
    DrawBuffersRange range;
    VertexDeclaration* declaration = nullptr;
    RectInt rect;
    float color[4] = {};
    float depth = 1;
    RenderSurfaceSetup targets;
};

// The null device, recording the frame's calls while asked to.
class RecordingDevice final : public NullGfxDevice
{
public:
    bool recording = false;
    std::vector<Call> calls;
    long drawCalls = 0;

    // Buffers of its own, so meshes upload and their draws reach the device
    // as on a real one.
    IndexBuffer* CreateIndexBuffer() override { return new GfxBuffer(GfxBuffer::kIndexBuffer); }
    VertexBuffer* CreateVertexBuffer() override { return new GfxBuffer(GfxBuffer::kVertexBuffer); }
    void DeleteBuffer(GfxBuffer* buffer) override { delete buffer; }

    void SetWorldMatrix(const Matrix4x4f& m) override
    {
        if (recording)
            Add(Call::kWorld).matrix = m;
        NullGfxDevice::SetWorldMatrix(m);
    }
    // The base passes these on to SetWorldMatrix and
    // SetShaderPropertiesCopied: one call of the frame, recorded once.
    void SetWorldMatrixAndType(const Matrix4x4f& m, int type) override
    {
        const bool was = recording;
        if (recording)
        {
            Call& c = Add(Call::kWorldAndType);
            c.matrix = m;
            c.value = type;
        }
        recording = false;
        NullGfxDevice::SetWorldMatrixAndType(m, type);
        recording = was;
    }
    void SetViewMatrix(const Matrix4x4f& m) override
    {
        if (recording)
            Add(Call::kView).matrix = m;
        NullGfxDevice::SetViewMatrix(m);
    }
    void SetProjectionMatrix(const Matrix4x4f& m) override
    {
        if (recording)
            Add(Call::kProjection).matrix = m;
        NullGfxDevice::SetProjectionMatrix(m);
    }
    void SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                              GpuProgramParamSet* const params[kShaderTypeCount],
                              const ShaderPropertySheet* properties) override
    {
        if (recording)
        {
            Call& c = Add(Call::kShaders);
            for (int i = 0; i < kShaderTypeCount; ++i)
            {
                c.programs[i] = programs != nullptr ? programs[i] : nullptr;
                c.params[i] = params != nullptr ? params[i] : nullptr;
            }
            c.pointer = properties;
        }
        NullGfxDevice::SetShadersMainThread(programs, params, properties);
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& p) override
    {
        if (recording)
            Add(Call::kPropertiesCopied).pointer = &p;
        NullGfxDevice::SetShaderPropertiesCopied(p);
    }
    void SetShaderPropertiesShared(const ShaderPropertySheet& p) override
    {
        const bool was = recording;
        if (recording)
            Add(Call::kPropertiesShared).pointer = &p;
        recording = false;
        NullGfxDevice::SetShaderPropertiesShared(p);
        recording = was;
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        ++drawCalls;
        if (recording)
        {
            Call& c = Add(Call::kDraw);
            c.indexBuffer = indexBuffer;
            c.streamCount = std::min(streamCount, 4);
            for (int i = 0; i < c.streamCount; ++i)
                c.streams[i] = streams[i];
            if (rangeCount > 0)
                c.range = ranges[0];
            c.value = std::min(rangeCount, 1);
            c.declaration = declaration;
        }
        NullGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration);
    }
    void SetBlendState(const DeviceBlendState* s) override
    {
        if (recording)
            Add(Call::kBlend).pointer = s;
    }
    void SetDepthState(const DeviceDepthState* s) override
    {
        if (recording)
            Add(Call::kDepth).pointer = s;
    }
    void SetRasterState(const DeviceRasterState* s) override
    {
        if (recording)
            Add(Call::kRaster).pointer = s;
    }
    void SetStencilState(const DeviceStencilState* s, int reference) override
    {
        if (recording)
        {
            Call& c = Add(Call::kStencil);
            c.pointer = s;
            c.value = reference;
        }
    }
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override
    {
        if (recording)
        {
            Call& c = Add(Call::kClear);
            c.value = int(flags);
            std::memcpy(c.color, color, sizeof c.color);
            c.depth = depth;
        }
        NullGfxDevice::Clear(flags, color, depth, stencil);
    }
    void SetViewport(const RectInt& r) override
    {
        if (recording)
            Add(Call::kViewport).rect = r;
        NullGfxDevice::SetViewport(r);
    }
    void SetScissorRect(const RectInt& r) override
    {
        if (recording)
            Add(Call::kScissor).rect = r;
        NullGfxDevice::SetScissorRect(r);
    }
    void DisableScissor() override
    {
        if (recording)
            Add(Call::kDisableScissor);
        NullGfxDevice::DisableScissor();
    }
    void SetRenderTargets(const RenderSurfaceSetup& setup) override
    {
        if (recording)
            Add(Call::kRenderTargets).targets = setup;
        NullGfxDevice::SetRenderTargets(setup);
    }
    void BeforeDrawCall() override
    {
        if (recording)
            Add(Call::kBeforeDraw);
    }
    void RecordSetPassCall() override
    {
        if (recording)
            Add(Call::kSetPass);
        NullGfxDevice::RecordSetPassCall();
    }

private:
    Call& Add(Call::Kind kind)
    {
        calls.emplace_back();
        calls.back().kind = kind;
        return calls.back();
    }
};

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

struct World
{
    RecordingDevice* device = nullptr;
    Camera* camera = nullptr;
    // Each material's place in the draw order (by instance ID, as the
    // engine orders materials of one shader).
    int materialRank[kMaterials] = {};

    World()
    {
        // The allocators the player sets up before anything else: without
        // them every block of the frame goes to the fallback allocator.
        GetMemoryManager().ThreadInitialize(1024 * 1024);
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
        device = new RecordingDevice;
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        CreateGlobalShaderPassContext();
        SetScreenManager(new FixedScreen);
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
            const float value[4] = {float(m) / float(kMaterials), 0.5f, 1.0f - float(m) / float(kMaterials), 1.0f};
            materials[m]->SetColor(FastPropertyName("_Color").index, value);
        }
        for (int m = 0; m < kMaterials; ++m)
            for (int o = 0; o < kMaterials; ++o)
                materialRank[m] += materials[o]->GetInstanceID() < materials[m]->GetInstanceID() ? 1 : 0;
        Mesh* mesh = NewTestObject<Mesh>();
        std::vector<Vector3f> corners;
        for (const auto& c : kCorners)
            corners.push_back(Vector3f(c[0], c[1], c[2]));
        mesh->SetVertices(corners.data(), uint32_t(corners.size()));
        int32_t faces[36];
        std::memcpy(faces, kFaces, sizeof faces);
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
        // Warm: programs, states and caches made by the first frames.
        for (int f = 0; f < 3; ++f)
            RenderCamerasFrame();
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

// What a plain loop must work out before it can issue the frame's calls:
// which cubes the camera sees (each cube's box against the six planes of the
// camera's world-to-clip matrix) and their draw order: front to back in
// coarse distance classes (the float's top byte), then material, then
// nearest first, then cube. Answers the number of cubes drawn.
int PlainVisibleOrder(Camera& camera, const int materialRank[kMaterials], int* order)
{
    const Matrix4x4f& m = camera.GetWorldToClipMatrix();
    float planes[6][4];
    for (int p = 0; p < 6; ++p)
    {
        const int row = p / 2;
        const float sign = p % 2 == 0 ? 1.0f : -1.0f;
        for (int k = 0; k < 4; ++k)
            planes[p][k] = m.Get(3, k) + sign * m.Get(row, k);
    }
    const Vector3f eye = camera.GetPosition();
    uint64_t keys[kRenderers];
    int n = 0;
    for (int i = 0; i < kRenderers; ++i)
    {
        const Vector3f c = Position(i);
        bool inside = true;
        for (int p = 0; p < 6 && inside; ++p)
        {
            const float* q = planes[p];
            const float r = 0.5f * (std::fabs(q[0]) + std::fabs(q[1]) + std::fabs(q[2]));
            inside = q[0] * c.x + q[1] * c.y + q[2] * c.z + q[3] + r >= 0.0f;
        }
        if (!inside)
            continue;
        const Vector3f d = c - eye;
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        uint32_t bits;
        std::memcpy(&bits, &distance, 4);
        keys[n++] = uint64_t(bits >> 24) << 46 | uint64_t(materialRank[i % kMaterials]) << 42 | uint64_t(bits) << 10 |
                    uint64_t(i);
    }
    std::sort(keys, keys + n);
    for (int k = 0; k < n; ++k)
        order[k] = int(keys[k] & 1023u);
    return n;
}

// With ZZ_FRAME_CALL_DUMP set, the recorded calls are written to that file,
// one line each, pointers numbered by first appearance: two builds of the
// engine that issue the same frame write the same file.
void DumpCalls(const std::vector<Call>& calls)
{
    const char* path = std::getenv("ZZ_FRAME_CALL_DUMP");
    if (path == nullptr || *path == 0)
        return;
    FILE* f = std::fopen(path, "w");
    if (f == nullptr)
        return;
    std::map<const void*, int> ids;
    auto id = [&](const void* p) {
        if (p == nullptr)
            return 0;
        return ids.emplace(p, int(ids.size()) + 1).first->second;
    };
    for (const Call& c : calls)
    {
        std::fprintf(f, "%d cube %d value %d", int(c.kind), c.cube, c.value);
        for (int k = 0; k < 16; ++k)
            std::fprintf(f, " %a", c.matrix.m_Data[k]);
        for (int i = 0; i < kShaderTypeCount; ++i)
            std::fprintf(f, " p%d/%d", id(c.programs[i]), id(c.params[i]));
        std::fprintf(f, " ptr %d ib %d decl %d", id(c.pointer), id(c.indexBuffer), id(c.declaration));
        for (int i = 0; i < c.streamCount; ++i)
            std::fprintf(f, " s%d/%u", id(c.streams[i].buffer), c.streams[i].stride);
        std::fprintf(f, " r %d %u %u %u %u %u %u", c.range.topology, c.range.firstIndexByte, c.range.indexCount,
                     c.range.baseVertex, c.range.firstVertex, c.range.vertexCount, c.range.instanceCount);
        std::fprintf(f, " rect %d %d %d %d col %a %a %a %a d %a", c.rect.x, c.rect.y, c.rect.width, c.rect.height,
                     c.color[0], c.color[1], c.color[2], c.color[3], c.depth);
        std::fprintf(f, " rt %d %d %d %d %d %d %u %u\n", id(c.targets.color[0]), id(c.targets.depth),
                     c.targets.colorCount, c.targets.mipLevel, c.targets.cubemapFace, c.targets.depthSlice,
                     c.targets.loadFlags, c.targets.storeFlags);
    }
    std::fclose(f);
}

// One steady unbatched engine frame recorded (after frames that let the
// engine keep, from one frame to the next, what it keeps); each world matrix
// matched to its cube. Empty when a world matrix matched no cube.
const std::vector<Call>& RecordedFrame()
{
    static std::vector<Call> frame = [] {
        World& world = GetWorld();
        SetForwardBuildDynamicBatching(false);
        for (int f = 0; f < 4; ++f)
            RenderCamerasFrame();
        world.device->calls.clear();
        world.device->recording = true;
        RenderCamerasFrame();
        world.device->recording = false;
        SetForwardBuildDynamicBatching(true);
        std::vector<Call> calls = world.device->calls;
        world.device->calls = {};
        DumpCalls(calls);
        for (Call& c : calls)
        {
            if (c.kind != Call::kWorld && c.kind != Call::kWorldAndType)
                continue;
            const Vector3f t = c.matrix.GetPosition();
            for (int i = 0; i < kRenderers && c.cube < 0; ++i)
            {
                const Vector3f p = Position(i);
                if (t.x == p.x && t.y == p.y && t.z == p.z)
                    c.cube = i;
            }
            if (c.cube < 0)
                return std::vector<Call>();
        }
        // The plain loop's culling and order must give the engine's cubes in
        // the engine's order.
        int order[kRenderers];
        const int visible = PlainVisibleOrder(*world.camera, world.materialRank, order);
        int next = 0;
        for (const Call& c : calls)
            if (c.kind == Call::kWorld || c.kind == Call::kWorldAndType)
                if (next >= visible || order[next++] != c.cube)
                    return std::vector<Call>();
        if (next != visible)
            return std::vector<Call>();
        return calls;
    }();
    return frame;
}

int CountOf(const std::vector<Call>& calls, Call::Kind kind)
{
    int n = 0;
    for (const Call& c : calls)
        n += c.kind == kind ? 1 : 0;
    return n;
}

std::atomic<long> g_HeapBlocks{0};
void CountHeapBlock(MemLabelIdentifier, size_t)
{
    g_HeapBlocks.fetch_add(1, std::memory_order_relaxed);
}

void EngineFrame(benchmark::State& state, bool batching)
{
    World& world = GetWorld();
    const std::vector<Call>& recorded = RecordedFrame();
    SetForwardBuildDynamicBatching(batching);
    const long drawsBefore = world.device->drawCalls;
    for (auto _ : state)
        RenderCamerasFrame();
    // Mesh draws through DrawBuffers (batched draws go through the dynamic
    // buffer's chunks instead).
    state.counters["draws"] = double(world.device->drawCalls - drawsBefore) / double(state.iterations());
    // Heap blocks per frame over 50 more frames (the memory manager's
    // observer).
    g_HeapBlocks = 0;
    MemoryManager::SetHeapAllocationObserver(&CountHeapBlock);
    for (int f = 0; f < 50; ++f)
        RenderCamerasFrame();
    MemoryManager::SetHeapAllocationObserver(nullptr);
    state.counters["heap_blocks_per_frame"] = double(g_HeapBlocks.load()) / 50.0;
    SetForwardBuildDynamicBatching(true);
    state.counters["recorded_calls"] = double(recorded.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}

void BM_NullDeviceFrameUnbatched(benchmark::State& state)
{
    EngineFrame(state, false);
}
BENCHMARK(BM_NullDeviceFrameUnbatched)->Unit(benchmark::kMicrosecond);

void BM_NullDeviceFrameBatched(benchmark::State& state)
{
    EngineFrame(state, true);
}
BENCHMARK(BM_NullDeviceFrameBatched)->Unit(benchmark::kMicrosecond);

// The recorded calls issued again, the cubes culled and ordered and each
// matrix computed in the frame.
void ReplayFrame(RecordingDevice& d, const std::vector<Call>& calls, Camera& camera, const int materialRank[kMaterials])
{
    int order[kRenderers];
    const int visible = PlainVisibleOrder(camera, materialRank, order);
    int next = 0;
    const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    if (!d.IsInsideFrame())
        d.BeginFrame();
    for (const Call& c : calls)
    {
        switch (c.kind)
        {
        case Call::kWorld:
        case Call::kWorldAndType:
        {
            Matrix4x4f m;
            m.SetTranslate(Position(order[next < visible ? next++ : 0]));
            if (c.kind == Call::kWorld)
                d.SetWorldMatrix(m);
            else
                d.SetWorldMatrixAndType(m, c.value);
            break;
        }
        case Call::kView: d.SetViewMatrix(view); break;
        case Call::kProjection: d.SetProjectionMatrix(projection); break;
        case Call::kShaders:
            d.SetShadersMainThread(c.programs, c.params, static_cast<const ShaderPropertySheet*>(c.pointer));
            break;
        case Call::kPropertiesCopied:
            d.SetShaderPropertiesCopied(*static_cast<const ShaderPropertySheet*>(c.pointer));
            break;
        case Call::kPropertiesShared:
            d.SetShaderPropertiesShared(*static_cast<const ShaderPropertySheet*>(c.pointer));
            break;
        case Call::kDraw: d.DrawBuffers(c.indexBuffer, c.streams, c.streamCount, &c.range, c.value, c.declaration); break;
        case Call::kBlend: d.SetBlendState(static_cast<const DeviceBlendState*>(c.pointer)); break;
        case Call::kDepth: d.SetDepthState(static_cast<const DeviceDepthState*>(c.pointer)); break;
        case Call::kRaster: d.SetRasterState(static_cast<const DeviceRasterState*>(c.pointer)); break;
        case Call::kStencil: d.SetStencilState(static_cast<const DeviceStencilState*>(c.pointer), c.value); break;
        case Call::kClear: d.Clear(uint32_t(c.value), c.color, c.depth, 0); break;
        case Call::kViewport: d.SetViewport(c.rect); break;
        case Call::kScissor: d.SetScissorRect(c.rect); break;
        case Call::kDisableScissor: d.DisableScissor(); break;
        case Call::kRenderTargets: d.SetRenderTargets(c.targets); break;
        case Call::kBeforeDraw: d.BeforeDrawCall(); break;
        case Call::kSetPass: d.RecordSetPassCall(); break;
        }
    }
    d.EndAllGeometryJobs();
    d.EndDynamicVBOFrame(DynamicVBOFrameCounter());
    d.EndFrame();
}

void BM_PlainDeviceCallLoop(benchmark::State& state)
{
    World& world = GetWorld();
    const std::vector<Call>& calls = RecordedFrame();
    if (calls.empty())
    {
        state.SkipWithError("the recorded world matrices are not the plain loop's cubes in its order");
        return;
    }
    RecordingDevice& d = *world.device;
    const long drawsBefore = d.drawCalls;
    for (auto _ : state)
    {
        ReplayFrame(d, calls, *world.camera, world.materialRank);
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = double(d.drawCalls - drawsBefore) / double(state.iterations());
    state.counters["recorded_calls"] = double(calls.size());
    state.counters["world_matrices"] = double(CountOf(calls, Call::kWorld) + CountOf(calls, Call::kWorldAndType));
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}
BENCHMARK(BM_PlainDeviceCallLoop)->Unit(benchmark::kMicrosecond);

// The unbatched engine frame and the replay alternated and timed side by
// side (bench/support/PairedRatio.h): "ratio" is engine / plain loop.
void BM_RatioNullFrameToPlainLoop(benchmark::State& state)
{
    World& world = GetWorld();
    const std::vector<Call>& calls = RecordedFrame();
    if (calls.empty())
    {
        state.SkipWithError("the recorded world matrices are not the plain loop's cubes in its order");
        return;
    }
    SetForwardBuildDynamicBatching(false);
    double ratio = 0;
    for (auto _ : state)
        ratio = PairedRatio([] { RenderCamerasFrame(); },
                            [&] {
                                for (int k = 0; k < 8; ++k)
                                    ReplayFrame(*world.device, calls, *world.camera, world.materialRank);
                            },
                            201) *
                8.0;
    SetForwardBuildDynamicBatching(true);
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_RatioNullFrameToPlainLoop)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
