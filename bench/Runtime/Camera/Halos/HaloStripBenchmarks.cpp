// 10,000 halos into one triangle strip: the halo geometry writer (the fade
// of each colour and the 21 strip vertices around each camera-space centre)
// against writing the same vertices with a plain loop, into the same buffer.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/Halo.h"

namespace
{
constexpr int kHalos = 10000;

struct Vertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
// Both benchmarks fill the same Vertex buffer, so the struct has to match the stride the writer's
// vertices take.
static_assert(sizeof(Vertex) == kHaloVertexStride, "24-byte halo vertices");

struct Halos
{
    std::vector<Vector3f> centres;
    std::vector<float> sizes;
    std::vector<uint32_t> colors;
    Halos()
    {
        for (int i = 0; i < kHalos; ++i)
        {
            // Spread over depths from well in front to inside the fade.
            const float size = 0.5f + float(i % 7) * 0.25f;
            // Depth is at most -1.2 sizes, so the fade factor in the plain loop stays positive
            // before its unsigned cast.
            centres.push_back(Vector3f(float(i % 100) - 50.0f, float(i / 100) - 50.0f, -1.2f * size - float(i % 13)));
            sizes.push_back(size);
            // At most 254 comes off a low byte of 0xFF, so nothing borrows from the other three
            // channels.
            colors.push_back(0xFF80C0FFu - uint32_t(i % 255));
        }
    }
};

const Halos& TheHalos()
{
    // Built on the first call, which both benchmarks make before their timed loops.
    static const Halos halos;
    return halos;
}

void BM_HaloStripWriter(benchmark::State& state)
{
    const Halos& h = TheHalos();
    std::vector<Vertex> strip(size_t(kHalos) * kHaloVertexCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kHalos; ++i)
        {
            const uint32_t color = HaloFadedColor(h.colors[i], h.centres[i].z, h.sizes[i], false);
            BuildHaloStrip(h.centres[i], h.sizes[i], color, strip.data() + size_t(i) * kHaloVertexCount);
        }
        // Makes the buffer count as read, so the compiler cannot drop the vertex writes.
        benchmark::DoNotOptimize(strip.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kHalos);
}
BENCHMARK(BM_HaloStripWriter);

// The same vertices and colours, written inline.
void BM_PlainLoopBaseline(benchmark::State& state)
{
    const Halos& h = TheHalos();
    std::vector<Vertex> strip(size_t(kHalos) * kHaloVertexCount);
    // Each row is an x, y offset in sizes, then u, v; the ninth repeats the first to close the
    // ring.
    static const float ring[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0}, {0, -1, 0.5f, 0}, {1, -1, 1, 0},
                                     {1, 0, 1, 0.5f},  {1, 1, 1, 1},   {0, 1, 0.5f, 1},  {-1, 1, 0, 1},
                                     {-1, 0, 0, 0.5f}};
    for (auto _ : state)
    {
        for (int i = 0; i < kHalos; ++i)
        {
            const Vector3f& p = h.centres[i];
            const float a = h.sizes[i];
            uint32_t c = h.colors[i];
            // Nearer than two sizes the colour fades: z = -2a gives e = 256 (unchanged), z = -1.2a
            // gives 52, about a fifth.
            if (p.z > -2.0f * a)
            {
                const uint32_t e = uint32_t(int(std::floor(-255.0f * p.z / a - 255.0f + 0.5f)) + 1);
                // Two channels are scaled per multiply; 255 * 256 still fits 16 bits, so
                // neighbours do not mix.
                c = (((e * (c & 0x00FF00FFu)) >> 8) & 0x00FF00FFu) | ((e * ((c >> 8) & 0x00FF00FFu)) & 0xFF00FF00u);
            }
            Vertex* v = strip.data() + size_t(i) * kHaloVertexCount;
            const Vertex centre{p.x, p.y, p.z + 0.333f * a, c, 0.5f, 0.5f};
            // The doubled centre here and the closing one at v[20] leave only zero-area triangles
            // between consecutive halos.
            v[0] = centre;
            v[1] = centre;
            for (int k = 0; k < 9; ++k)
            {
                // Rim and centre alternate through v[2] to v[19], giving eight visible triangles.
                v[2 + 2 * k] = Vertex{p.x + ring[k][0] * a, p.y + ring[k][1] * a, p.z, c, ring[k][2], ring[k][3]};
                v[3 + 2 * k] = centre;
            }
            v[20] = centre;
        }
        benchmark::DoNotOptimize(strip.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kHalos);
}
BENCHMARK(BM_PlainLoopBaseline);
} // namespace
