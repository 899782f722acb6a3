// One base-map build of a 512 x 512 base map from 8 layers of 256 x 256
// and two 512 x 512 alphamaps (SplatDatabase::RecalculateBasemap, gamma
// blend, with its companion), against the baseline: the same weighted sums
// over the same texels in one float loop.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Compares the engine's base-map build with a hand-written float blend of the same layers and
// weights. A shared fixture creates a test object world, a terrain, eight noise layers and two
// alphamaps; the first benchmark runs the rebuild on its splat database, and the second fetches
// layer pointers and weights from it before timing. Both count base-map texels as items, so their
// rates are per texel.
const int kBase = 512, kLayers = 8, kLayerSide = 256, kAlpha = 512;

struct BaseMapFixture
{
    BaseMapFixture()
    {
        // Classes are registered between the begin and finish calls, and objects are made only
        // after the finish. Texture goes ahead of Texture2D.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        TerrainData::RegisterClass();
        FinishTestObjectWorld();
        data = NewTestObject<TerrainData>();
        data->Reset();
        data->GetHeightmap().m_Scale = Vector3f(1, 100, 1);
        data->GetHeightmap().Resize(5); // 513 samples: 512 x 512
        SplatDatabase& splat = data->GetSplatDatabase();
        splat.m_BaseMapResolution = kBase;
        splat.m_AlphamapResolution = kAlpha;
        splat.m_MaterialRequiresSmoothness = false;
        uint32_t seed = 1;
        // A generator with a fixed seed, so the textures are the same in each run. It returns bits
        // 16 to 23 of the state, as the low bits of such a generator repeat quickly.
        auto next = [&seed] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
        for (int s = 0; s < kLayers; ++s)
        {
            Texture2D* t = NewTestObject<Texture2D>();
            t->Reset();
            t->InitTexture(kLayerSide, kLayerSide, 4, 0, 1, -1, 0);
            for (int i = 0; i < kLayerSide * kLayerSide * 4; ++i)
                t->GetTextureData()->GetData()[i] = next();
            SplatPrototype p;
            p.texture = PPtr<Texture2D>(t->GetInstanceID());
            // Tile widths run from 20 to 27, so no two layers repeat at the same rate along x.
            p.tileSize = Vector2f(20.0f + float(s), 20.0f);
            splat.m_Splats.push_back(p);
        }
        // One alphamap has four channels and so carries the weights of four layers: 8 / 4 = 2
        // textures.
        for (int a = 0; a < kLayers / 4; ++a)
        {
            Texture2D* t = NewTestObject<Texture2D>();
            t->Reset();
            t->InitTexture(kAlpha, kAlpha, 4, 0, 1, -1, 0);
            // The shift limits a weight to 31, so eight of them add up to at most 248 and a
            // texel's total stays within a byte.
            for (int i = 0; i < kAlpha * kAlpha * 4; ++i)
                t->GetTextureData()->GetData()[i] = uint8_t(next() >> 3); // 8 weights of 31 at most
            splat.m_AlphaTextures.push_back(PPtr<Texture2D>(t->GetInstanceID()));
        }
    }
    ~BaseMapFixture()
    {
        TerrainData::DestroyAll();
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    TerrainData* data = nullptr;
};

BaseMapFixture& Get()
{
    static BaseMapFixture fixture;
    return fixture;
}

void BM_RecalculateBasemap(benchmark::State& state)
{
    SplatDatabase& splat = Get().data->GetSplatDatabase();
    for (auto _ : state)
    {
        splat.RecalculateBasemap(false);
        benchmark::DoNotOptimize(splat.m_BaseMap->GetTextureData()->GetData()[0]);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kBase) * kBase);
}
BENCHMARK(BM_RecalculateBasemap)->Unit(benchmark::kMillisecond);

// The same blend as float sums: every texel reads each layer's nearest
// texel and its weight and sums channel times weight.
void BM_BaselineFloatBlend(benchmark::State& state)
{
    SplatDatabase& splat = Get().data->GetSplatDatabase();
    std::vector<const uint8_t*> layers;
    for (const SplatPrototype& p : splat.m_Splats)
        layers.push_back(static_cast<Texture2D*>(static_cast<Object*>(p.texture))->GetTextureData()->GetData());
    dynamic_array<uint8_t> weights(kMemTempAlloc);
    // Fetched once outside the timed loop. The loop below reads it as eight consecutive weights
    // per texel, row by row.
    splat.GetAlphamapWeights(weights, false);
    std::vector<uint8_t> out(size_t(kBase) * kBase * 4);
    for (auto _ : state)
    {
        for (int y = 0; y < kBase; ++y)
            for (int x = 0; x < kBase; ++x)
            {
                // Base-map coordinates index the weights directly, which works only while kBase
                // and kAlpha are equal; with different sides x and y would need scaling first.
                const uint8_t* w = weights.data() + (size_t(y) * kAlpha + size_t(x)) * kLayers;
                float sum[4] = {0, 0, 0, 0};
                for (int s = 0; s < kLayers; ++s)
                {
                    // The mask wraps the coordinate and needs a power-of-two side. For x = 40 and
                    // s = 3, 283 & 255 gives texel 27.
                    const int tx = (x * 7 + s) & (kLayerSide - 1), ty = (y * 7) & (kLayerSide - 1);
                    const uint8_t* c = layers[size_t(s)] + (size_t(ty) * kLayerSide + size_t(tx)) * 4;
                    // Maps the byte weight to 0..1: a channel of 200 at weight 31 adds 200 * 31 /
                    // 255, about 24.3.
                    const float wf = w[s] * (1.0f / 255.0f);
                    for (int k = 0; k < 4; ++k)
                        sum[k] += float(c[k]) * wf;
                }
                uint8_t* o = out.data() + (size_t(y) * kBase + size_t(x)) * 4;
                // The cast drops the fraction instead of rounding, so 24.3 and 24.9 both store 24.
                for (int k = 0; k < 4; ++k)
                    o[k] = uint8_t(sum[k]);
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kBase) * kBase);
}
BENCHMARK(BM_BaselineFloatBlend)->Unit(benchmark::kMillisecond);
} // namespace
