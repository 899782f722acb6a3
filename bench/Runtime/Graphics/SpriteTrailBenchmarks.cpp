// Batching 8,192 sprites through the batch path (draw planning, geometry
// jobs into the dynamic vertex buffer of a null device) against writing the
// same vertices and indices with a plain loop; building 1,000 trail strips
// with the line builder against a plain loop emitting the same vertex counts.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Utilities/LineParameters.h"

namespace
{
const int kSprites = 8192;
const int kStrips = 1000;
const int kStripPoints = 32;

// Creates the null device on first use and installs it as both the current and the real device.
// The pointer is static and is not deleted, so the installed device stays valid until the process
// ends.
NullGfxDevice& Device()
{
    static NullGfxDevice* device = []
    {
        NullGfxDevice* d = new NullGfxDevice;
        SetGfxDevice(d);
        SetRealGfxDevice(d);
        return d;
    }();
    return *device;
}

// Makes a unit square centred on the origin, as two triangles sharing the diagonal from corner 0
// to corner 2. The caller must Release the result.
SharedSpriteRenderData* MakeQuad()
{
    SharedSpriteRenderData* d = SharedSpriteRenderData::Create();
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    // Adding 0.5 turns a corner into its texture coordinate: (-0.5, -0.5) becomes (0, 0) and (0.5,
    // 0.5) becomes (1, 1).
    for (const auto& c : corners)
        d->vertices.push_back(SpriteVertex{Vector3f(c[0], c[1], 0), Vector2f(c[0] + 0.5f, c[1] + 0.5f)});
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        d->indices.push_back(i);
    return d;
}

// Places the sprites on a grid of 128 columns and 64 rows by writing the translation column of
// each matrix: item 300 lands at x = 44, y = 2. All items refer to the one quad, so callers
// release it after their last use of the items.
std::vector<SpriteBatchItem> MakeItems(const SharedSpriteRenderData* quad)
{
    std::vector<SpriteBatchItem> items;
    for (int i = 0; i < kSprites; ++i)
    {
        Matrix4x4f m = Matrix4x4f::identity;
        m.Get(0, 3) = float(i % 128);
        m.Get(1, 3) = float(i / 128);
        items.push_back(SpriteBatchItem{quad, m, ColorRGBA32(255, 200, 100, 255)});
    }
    return items;
}

void BM_SpriteBatch8192(benchmark::State& state)
{
    // DrawSpriteBatchItems takes no device argument, so the null device has to be installed before
    // the first draw.
    Device();
    SharedSpriteRenderData* quad = MakeQuad();
    const std::vector<SpriteBatchItem> items = MakeItems(quad);
    for (auto _ : state)
    {
        DrawSpriteBatchItems(items.data(), int(items.size()), 13, nullptr);
        benchmark::ClobberMemory();
    }
    quad->Release();
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SpriteBatch8192);

// Position, colour, uv (24 bytes): the layout of the batch's pass mask 13.
struct PlainSpriteVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};

void BM_SpritePlainLoop8192(benchmark::State& state)
{
    SharedSpriteRenderData* quad = MakeQuad();
    const std::vector<SpriteBatchItem> items = MakeItems(quad);
    // Four vertices and six indices a sprite make 32,768 and 49,152 elements. They are allocated
    // ahead of the loop, which leaves only the writes in the timing.
    std::vector<PlainSpriteVertex> vertices(size_t(kSprites) * 4);
    std::vector<uint16_t> indices(size_t(kSprites) * 6);
    for (auto _ : state)
    {
        PlainSpriteVertex* v = vertices.data();
        uint16_t* ix = indices.data();
        uint32_t base = 0;
        for (const SpriteBatchItem& item : items)
        {
            for (const SpriteVertex& s : item.data->vertices)
            {
                v->position = item.matrix.MultiplyPoint3(s.pos);
                v->color = item.color;
                v->uv = s.uv;
                ++v;
            }
            for (uint16_t i : item.data->indices)
                *ix++ = uint16_t(i + base);
            // The mask keeps the base below 32,768, so index values fit in 16 bits. The last of
            // the 8,192 sprites has base 32,764 and top index 32,767; only after it does the base
            // return to 0.
            base = (base + 4) & 0x7FFF;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    quad->Release();
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SpritePlainLoop8192);

// Each trail is a helix of radius 3 that climbs 0.1 a point. Its 32 points turn through 31 * 0.2 =
// 6.2 radians, just short of a full circle. The strip number shifts the starting angle and the
// centre, so the strips differ.
std::vector<std::vector<Vector3f>> MakeTrails()
{
    std::vector<std::vector<Vector3f>> trails(kStrips);
    for (int s = 0; s < kStrips; ++s)
        for (int p = 0; p < kStripPoints; ++p)
        {
            const float a = float(p) * 0.2f + float(s);
            trails[size_t(s)].push_back(Vector3f(std::cos(a) * 3 + float(s % 10), float(p) * 0.1f, std::sin(a) * 3));
        }
    return trails;
}

void BM_TrailStrips1000(benchmark::State& state)
{
    LineParameters* parameters = LineParameters::Create(kMemTempAlloc);
    parameters->Reset();
    const std::vector<std::vector<Vector3f>> trails = MakeTrails();
    // The output is sized from the count the parameters report for 32 points. That holds for the
    // whole run because every trail has exactly that many points and the parameters don't change
    // after Reset.
    const uint32_t perStrip = parameters->GetStripVertexCount(kStripPoints);
    std::vector<LineVertex> out(size_t(perStrip) * kStrips);
    for (auto _ : state)
    {
        LineVertex* v = out.data();
        // BuildLineStrip returns how far to advance, so the strips lie one after another in the
        // buffer. The two identity matrices leave the points untransformed.
        for (const std::vector<Vector3f>& t : trails)
            v += BuildLineStrip(v, *parameters, Matrix4x4f::identity, Matrix4x4f::identity, t.data(),
                                int(t.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Released with the same memory label that Create was given.
    parameters->Release(kMemTempAlloc);
    state.SetItemsProcessed(state.iterations() * kStrips);
}
BENCHMARK(BM_TrailStrips1000);

// Two vertices per point, each side of the point along x, with a colour
// and the strip coordinate: the same vertex count without the builder's
// width curve, gradient and view-facing side.
void BM_TrailPlainLoop1000(benchmark::State& state)
{
    const std::vector<std::vector<Vector3f>> trails = MakeTrails();
    std::vector<LineVertex> out(size_t(2 * kStripPoints) * kStrips);
    for (auto _ : state)
    {
        LineVertex* v = out.data();
        for (const std::vector<Vector3f>& t : trails)
            for (size_t p = 0; p < t.size(); ++p)
            {
                // Runs from 0 at the first point to 31 / 31 = 1 at the last. A trail needs at
                // least two points, as a single one would divide zero by zero.
                const float u = float(p) / float(t.size() - 1);
                v[0] = LineVertex{Vector3f(t[p].x - 0.5f, t[p].y, t[p].z), ColorRGBA32(255, 255, 255, 255), u, 0};
                v[1] = LineVertex{Vector3f(t[p].x + 0.5f, t[p].y, t[p].z), ColorRGBA32(255, 255, 255, 255), u, 1};
                v += 2;
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStrips);
}
BENCHMARK(BM_TrailPlainLoop1000);
} // namespace
