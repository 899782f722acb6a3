/*
 * Times two canvas steps, each next to a plain baseline: gathering, sorting and batching 10,000
 * render records, and splitting a list of UI vertices into separate attribute lists. The batching
 * pair shares the records of ChainWorld, which Chain builds on first use. The splitting benchmark
 * uses managed lists from StreamWorld, also built on first use, while its baseline copies between
 * plain vectors. Setup stays out of the timed loops, so buffers and lists are reused from one
 * iteration to the next.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Canvas/CanvasBatching.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/JobQueue.h"
#include "engine-api/CanvasRenderer.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/objects/TestObjectWorld.h"

// From the canvas bindings: managed arrays the stream operations made.
uint64_t GetCanvasStreamArraysMade();

namespace
{
// Sets the size of the record list, the managed lists and the baseline vectors alike, so each
// benchmark and its baseline handle the same number of elements.
constexpr int kElements = 10000;
}

struct ChainWorld
{
    ChainWorld()
    {
        // Another user in the same binary may already have created the registry, so it is
        // initialised only when absent.
        if (!FastPropertyName::IsRegistryCreated())
            FastPropertyName::InitializeRegistry();
        // One object world for the binary: the frame benchmark's canvases
        // live in it too.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Material::RegisterClass();
        UI::RegisterCanvasModuleClasses();
        FinishTestObjectWorld();
        // One shared mesh stands behind all the records. The quad sizes come from the submesh
        // counts set on each record.
        mesh = NewWithLabel<SharedMeshData>(kMemVertexData, kMemVertexData);
        int32_t materials[3];
        for (int32_t& m : materials)
            m = NewTestObject<Material>()->GetInstanceID();
        // A UI's worth of quads: rows of 40 x 40 cells, every fourth
        // overlapping its neighbour, three materials and four textures.
        for (int i = 0; i < kElements; ++i)
        {
            UI::CanvasRenderRecord r;
            r.meshData = mesh;
            r.drawCount = 1;
            // The material changes with every element and the texture with every third, so the 12
            // pairs repeat every 12 elements. Element 104 gets material 2 and texture 3.
            r.materialIDs[0] = materials[i % 3];
            r.textureID = TextureID(1 + (i / 3) % 4);
            r.submeshes[0].vertexCount = 4;
            r.submeshes[0].indexCount = 6;
            // A hundred cells make a row, and each box is 36 units wide in a 40-unit cell. Every
            // fourth is shifted by 20: element 104 spans x 180 to 216 and overlaps element 105,
            // which starts at 200.
            const float x = float((i % 100) * 40 + (i % 4 == 0 ? 20 : 0)), y = float((i / 100) * 40);
            const float b[6] = {x, y, 0, x + 36, y + 36, 0};
            std::copy(b, b + 6, r.localBounds);
            // The canvas bounds are updated once the local box is filled and before the record is
            // copied into the list.
            r.UpdateCanvasBounds();
            records.push_back(r);
        }
    }
    SharedMeshData* mesh = nullptr;
    // The batching inputs keep a raw pointer to this storage, so the vector must not grow while a
    // batch run uses it.
    std::vector<UI::CanvasRenderRecord> records;
};

// Shared with the frame benchmark, which needs the same world.
ChainWorld& Chain()
{
    static ChainWorld world;
    return world;
}

namespace
{
void BM_CanvasGatherSortBatch(benchmark::State& state)
{
    ChainWorld& w = Chain();
    // The same batch data serves all iterations, so the later ones run on storage that has already
    // been used.
    UI::CanvasBatchData data;
    UI::CanvasBatchInputs in;
    in.records = w.records.data();
    in.recordCount = int32_t(w.records.size());
    in.workers = 0;
    for (auto _ : state)
    {
        // Scheduling and completion are timed together. Completing inside the iteration also means
        // no job still uses the data when the next one starts.
        UI::ScheduleCanvasBatchJobs(data, in);
        UI::CompleteCanvasBatchJobs(data);
        benchmark::DoNotOptimize(data.usedBatches);
    }
    state.counters["batches"] = double(data.usedBatches);
    state.counters["groups"] = double(data.groups.size());
    // Released after the counters above have read the batch and group counts from it.
    UI::ReleaseBatchData(data);
}
BENCHMARK(BM_CanvasGatherSortBatch)->Unit(benchmark::kMicrosecond);

// Baseline: the order alone, std::sort of (material, texture, index).
void BM_SortKeysBaseline(benchmark::State& state)
{
    ChainWorld& w = Chain();
    std::vector<std::tuple<int32_t, uint32_t, int32_t>> keys(w.records.size());
    for (auto _ : state)
    {
        // Keys are refilled on each pass because the last sort left them in order, which would
        // make the next sort unrepresentative. The index comes last in the tuple, so equal
        // material and texture pairs keep their record order and the result is fully determined.
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = {w.records[i].materialIDs[0], w.records[i].textureID, int32_t(i)};
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_SortKeysBaseline)->Unit(benchmark::kMicrosecond);

// ---- vertex streams ----

using ZazavEngine::Color32;
using ZazavEngine::UIVertex;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;
using ZazavEngine::Vector4;

struct StreamWorld
{
    StreamWorld()
    {
        // The order matters: the image registrar is added before the runtime starts, the assembly
        // is opened after that, and the managed lists are created last.
        engine_api::AddEngineApiImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
        vertices = script::List<UIVertex>::New();
        for (int i = 0; i < kElements; ++i)
        {
            UIVertex v{};
            v.position = Vector3{float(i), float(i % 7), 0};
            v.color = Color32{255, 255, 255, 255};
            vertices->Add(v);
        }
        positions = script::List<Vector3>::New();
        colors = script::List<Color32>::New();
        uv0s = script::List<Vector2>::New();
        uv1s = script::List<Vector2>::New();
        normals = script::List<Vector3>::New();
        tangents = script::List<Vector4>::New();
        indices = script::List<int32_t>::New();
        // Long enough already: the element classes are never looked up
        // (no scripting manager here).
        for (int i = 0; i < kElements; ++i)
        {
            positions->Add({}), colors->Add({}), uv0s->Add({}), uv1s->Add({}), normals->Add({}), tangents->Add({});
            indices->Add(0);
        }
        // The handles keep the lists alive for the garbage collector. They are not freed here, so
        // the plain pointers below can be used by every later run.
        for (script::Object* o : {static_cast<script::Object*>(vertices), static_cast<script::Object*>(positions),
                                  static_cast<script::Object*>(colors), static_cast<script::Object*>(uv0s),
                                  static_cast<script::Object*>(uv1s), static_cast<script::Object*>(normals),
                                  static_cast<script::Object*>(tangents), static_cast<script::Object*>(indices)})
            script::GCHandleNew(o, false);
    }
    script::List<UIVertex>* vertices = nullptr;
    script::List<Vector3>* positions = nullptr;
    script::List<Color32>* colors = nullptr;
    script::List<Vector2>* uv0s = nullptr;
    script::List<Vector2>* uv1s = nullptr;
    script::List<Vector3>* normals = nullptr;
    script::List<Vector4>* tangents = nullptr;
    script::List<int32_t>* indices = nullptr;
};
StreamWorld& Streams()
{
    static StreamWorld world;
    return world;
}

// Splits the same managed source into the same target lists on every iteration. The targets
// already hold 10,000 entries, so the loop measures copying rather than list growth.
void BM_SplitUIVertexStreams(benchmark::State& state)
{
    StreamWorld& w = Streams();
    auto split = [&] {
        ZazavEngine::CanvasRenderer::SplitUIVertexStreams(w.vertices, w.positions, w.colors, w.uv0s, w.uv1s, w.normals,
                                                          w.tangents, w.indices);
    };
    // One untimed call comes first, so that a managed exception turns into a skipped benchmark
    // named after the exception's class. The timed loop has no handler of its own.
    try
    {
        split();
    }
    catch (const script::ManagedException& e)
    {
        state.SkipWithError(script::ClassGetName(script::ObjectGetClass(e.object)));
        return;
    }
    // Read after the trial call, so arrays made by that call are not counted.
    const uint64_t before = GetCanvasStreamArraysMade();
    for (auto _ : state)
        split();
    // Lists long enough already get no new arrays.
    state.counters["arrays_made"] = double(GetCanvasStreamArraysMade() - before);
}
BENCHMARK(BM_SplitUIVertexStreams)->Unit(benchmark::kMicrosecond);

// Baseline: the same split, memcpy per field into plain arrays.
void BM_SplitMemcpyBaseline(benchmark::State& state)
{
    // The source vertices are value-initialised. Their contents do not affect the cost of
    // fixed-size copies.
    std::vector<UIVertex> vertices(kElements);
    std::vector<Vector3> positions(kElements), normals(kElements);
    std::vector<Color32> colors(kElements);
    std::vector<Vector2> uv0s(kElements), uv1s(kElements);
    std::vector<Vector4> tangents(kElements);
    std::vector<int32_t> indices(kElements);
    for (auto _ : state)
    {
        for (int i = 0; i < kElements; ++i)
        {
            std::memcpy(&positions[size_t(i)], &vertices[size_t(i)].position, sizeof(Vector3));
            std::memcpy(&normals[size_t(i)], &vertices[size_t(i)].normal, sizeof(Vector3));
            std::memcpy(&colors[size_t(i)], &vertices[size_t(i)].color, sizeof(Color32));
            std::memcpy(&uv0s[size_t(i)], &vertices[size_t(i)].uv0, sizeof(Vector2));
            std::memcpy(&uv1s[size_t(i)], &vertices[size_t(i)].uv1, sizeof(Vector2));
            std::memcpy(&tangents[size_t(i)], &vertices[size_t(i)].tangent, sizeof(Vector4));
            // Each vertex's index is simply its own position in the list, so there is nothing to
            // copy from the source.
            indices[size_t(i)] = i;
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(indices.data());
    }
}
BENCHMARK(BM_SplitMemcpyBaseline)->Unit(benchmark::kMicrosecond);
} // namespace
