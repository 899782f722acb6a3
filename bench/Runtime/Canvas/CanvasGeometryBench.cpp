/*
 * Times writing one large canvas draw record into vertex and index buffers, against a loop that
 * transforms only the positions. Both benchmarks build their own GeometryWorld, which holds the
 * mesh, the record and the output buffers, and both write to the same vertex stride. The buffers
 * are allocated before timing and overwritten on each iteration.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Canvas/CanvasBatching.h"
#include "Runtime/Canvas/CanvasGeometry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// Stays below 65,536, so every vertex can be addressed by a 16-bit index.
constexpr uint32_t kGeometryVertices = 65000;

// One mesh of 65,000 vertices with the canvas's channels, drawn by one
// record with a scale-and-translate matrix.
struct GeometryWorld
{
    GeometryWorld()
    {
        mesh = NewWithLabel<SharedMeshData>(kMemVertexData, kMemVertexData);
        mesh->m_VertexData.Resize(kGeometryVertices, UI::kCanvasVertexChannelMask, 0, kSingleStreamMasks,
                                  kDefaultChannelFormats);
        for (uint32_t i = 0; i < kGeometryVertices; ++i)
        {
            // The stride is in bytes, so the address is worked out on the byte pointer before the
            // cast to float.
            float* p = reinterpret_cast<float*>(mesh->m_VertexData.GetChannelPointer(0) +
                                                i * mesh->m_VertexData.GetChannelStride(0));
            p[0] = float(i % 250), p[1] = float(i / 250), p[2] = 0;
        }
        mesh->m_IndexBuffer.resize_initialized(kGeometryVertices * 2);
        UI::CanvasDrawRecord d;
        d.meshData = mesh;
        d.vertexCount = kGeometryVertices;
        d.indexCount = kGeometryVertices;
        d.matrix.SetIdentity();
        // Maps x to 2x + 10 and y to 2y. Vertex 251 starts at (1, 1, 0) and ends at (12, 2, 0).
        d.matrix.Get(0, 0) = d.matrix.Get(1, 1) = 2;
        d.matrix.Get(0, 3) = 10;
        for (float& c : d.color)
            c = 1;
        d.valid = true;
        job.drawRecords.push_back(d);
        vertices.resize(size_t(kGeometryVertices) * UI::kCanvasVertexStride);
        indices.resize(kGeometryVertices);
    }
    // Gives back the mesh under the same memory label it was created with.
    ~GeometryWorld() { mesh->Release(kMemVertexData); }

    SharedMeshData* mesh = nullptr;
    UI::CanvasBatchJobData job;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
};

void BM_CanvasGeometryJob(benchmark::State& state)
{
    GeometryWorld world;
    UI::CanvasGeometryArgs args;
    args.vertices = world.vertices.data();
    args.indices = world.indices.data();
    // The capacities equal the record's vertex and index counts, so the output fits exactly.
    args.vertexCapacity = args.indexCapacity = kGeometryVertices;
    args.job = &world.job;
    for (auto _ : state)
    {
        UI::WriteCanvasGeometry(args);
        benchmark::DoNotOptimize(world.vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGeometryVertices);
}
BENCHMARK(BM_CanvasGeometryJob)->Unit(benchmark::kMicrosecond);

// Baseline: the same positions through the same matrix into the same
// 60-byte slots, nothing else written.
void BM_TransformPositionsBaseline(benchmark::State& state)
{
    GeometryWorld world;
    const VertexData& vd = world.mesh->m_VertexData;
    const uint8_t* source = vd.GetChannelPointer(0);
    const uint32_t stride = vd.GetChannelStride(0);
    // The matrix is read by column: elements 12 to 14 hold the translation, so m[12] is the 10 set
    // in GeometryWorld.
    const float* m = world.job.drawRecords[0].matrix.GetPtr();
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kGeometryVertices; ++i)
        {
            float p[3], out[3];
            std::memcpy(p, source + size_t(i) * stride, sizeof p);
            for (int k = 0; k < 3; ++k)
                out[k] = m[k] * p[0] + m[4 + k] * p[1] + m[8 + k] * p[2] + m[12 + k];
            std::memcpy(world.vertices.data() + size_t(i) * UI::kCanvasVertexStride, out, sizeof out);
        }
        benchmark::DoNotOptimize(world.vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGeometryVertices);
}
BENCHMARK(BM_TransformPositionsBaseline)->Unit(benchmark::kMicrosecond);
} // namespace
