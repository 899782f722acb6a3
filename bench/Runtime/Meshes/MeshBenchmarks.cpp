// Mesh hot paths against plain baselines in the same binary: stream-reading
// a 65,000-vertex mesh against a memcpy of its bytes, and the strip builder
// on a 100,000-triangle grid against std::sort of the grid's edge list.
// Ratios, not absolute times, matter.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/StripBuilder.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Builds its inputs once, in function-local statics, and times work on them against a plain
// baseline over the same data. The mesh side serialises a generated mesh to bytes, then reads
// those bytes back into one mesh again and again; the strip side shares a grid index list with the
// edge sort. Classes must be registered and a graphics device set before a mesh is created, and
// BigMeshBytes sees to that, so it has to be called ahead of NewMesh.
void EnsureWorld()
{
    static bool ready = []
    {
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        TypeRegistry::Initialize();
        // One null device serves as both the current and the real device, so the meshes need no
        // graphics context.
        NullGfxDevice* d = new NullGfxDevice;
        SetGfxDevice(d);
        SetRealGfxDevice(d);
        return true;
    }();
    (void)ready;
}

// Creates the mesh through its registered type; the caller ends its life with DestroySingleObject.
Mesh* NewMesh()
{
    return static_cast<Mesh*>(Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
}

const dynamic_array<uint8_t>& BigMeshBytes()
{
    static dynamic_array<uint8_t> bytes = []
    {
        EnsureWorld();
        // The highest index is 64999, which still fits 16 bits.
        const uint32_t n = 65000;
        std::vector<Vector3f> positions(n), normals(n, Vector3f(0, 1, 0));
        std::vector<float> uv(2 * n);
        for (uint32_t i = 0; i < n; ++i)
        {
            // Rows of 255 vertices: vertex 300 lies at (45, 1, 0) with uv (45/255, 1/255). The
            // last row is 254, so uv stays below 1.
            positions[i] = Vector3f(float(i % 255), float(i / 255), 0.0f);
            uv[2 * i] = float(i % 255) / 255.0f;
            uv[2 * i + 1] = float(i / 255) / 255.0f;
        }
        std::vector<int32_t> indices;
        // Triangles share no vertices. The bound stops at i = 64995, giving 21666 triangles and
        // leaving the last two vertices unused.
        for (uint32_t i = 0; i + 2 < n; i += 3)
            indices.insert(indices.end(), {int32_t(i), int32_t(i + 1), int32_t(i + 2)});
        Mesh* mesh = NewMesh();
        mesh->SetVertices(positions.data(), n);
        mesh->SetNormals(normals.data(), n);
        mesh->SetUv(0, uv.data(), 2, n);
        mesh->SetIndicesFromInt32(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, true);
        dynamic_array<uint8_t> out(kMemDefault);
        WriteObjectToBuffer(*mesh, out, 0);
        DestroySingleObject(mesh);
        return out;
    }();
    return bytes;
}

void BM_MeshStreamRead65000(benchmark::State& state)
{
    // Comes before NewMesh, as the first call also sets up the type system.
    const dynamic_array<uint8_t>& bytes = BigMeshBytes();
    Mesh* mesh = NewMesh();
    for (auto _ : state)
    {
        // The same mesh is read into each time, so later passes overwrite a mesh that already
        // holds this data.
        ReadObjectFromBuffer(*mesh, bytes, 0);
        benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    DestroySingleObject(mesh);
}
BENCHMARK(BM_MeshStreamRead65000);

void BM_BaselineMemcpyMeshBytes(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = BigMeshBytes();
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the copied bytes count as observed; otherwise the compiler could drop a copy that
        // the next one overwrites.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_BaselineMemcpyMeshBytes);

// 224 × 224 quads: 100,352 triangles.
const std::vector<uint32_t>& Grid()
{
    static std::vector<uint32_t> triangles = []
    {
        std::vector<uint32_t> t;
        const uint32_t side = 224;
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x)
            {
                // A row has 225 vertices. Quad x = 1, y = 2 has a = 451, b = 452, c = 676, d = 677
                // and gives triangles 451 452 676 and 676 452 677, which share the edge 452-676.
                const uint32_t a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
                t.insert(t.end(), {a, b, c, c, b, d});
            }
        return t;
    }();
    return triangles;
}

void BM_StripBuilderGrid100k(benchmark::State& state)
{
    const std::vector<uint32_t>& grid = Grid();
    dynamic_array<uint32_t> strip(kMemDefault);
    for (auto _ : state)
    {
        StripifyTriangleList(grid.data(), int(grid.size()), strip);
        benchmark::DoNotOptimize(strip.data());
    }
    // Length of the strip from the last pass, a check on the quality of the result beside its
    // time.
    state.counters["strip"] = double(strip.size());
}
BENCHMARK(BM_StripBuilderGrid100k)->Unit(benchmark::kMillisecond);

void BM_BaselineSortGridEdges(benchmark::State& state)
{
    const std::vector<uint32_t>& grid = Grid();
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> edges, work;
    for (uint32_t t = 0; t < grid.size() / 3; ++t)
    {
        const uint32_t* r = &grid[3 * t];
        const uint32_t pairs[3][2] = {{r[0], r[1]}, {r[0], r[2]}, {r[1], r[2]}};
        // The larger vertex goes first, so a shared edge gets the same key from both triangles and
        // sorting puts the two side by side: the first quad yields (225, 1, 0) and (225, 1, 1).
        // The triangle number comes last and just breaks ties.
        for (const auto& p : pairs)
            edges.emplace_back(std::max(p[0], p[1]), std::min(p[0], p[1]), t);
    }
    for (auto _ : state)
    {
        // Restores the unsorted order, since sorting a sorted list would time something else. The
        // copy is part of the measured time.
        work = edges;
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_BaselineSortGridEdges)->Unit(benchmark::kMillisecond);
} // namespace
