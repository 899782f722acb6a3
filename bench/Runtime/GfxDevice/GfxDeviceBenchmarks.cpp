// A vertex-declaration cache hit against a std::map behind a std::mutex (what
// a cache with one lock would pay), and a built-in shader name lookup against
// std::unordered_map<std::string, int>.

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"

namespace
{
// Compares vertex-declaration cache hits and built-in name lookups with standard containers doing
// the same job. The cache benchmarks insert the 64 keys from MakeKey up front and call
// MergePending before timing, then cycle through the keys so that each lookup is a hit. The
// threaded pair shares one set of containers through Shared. The name pair cycles through kLookups
// and needs InitBuiltinShaderParamNames to run first.
const int kKeys = 64;

// Makes a different key for each i from 0 to 63: channel 0 has offset i * 7 modulo 256, which does
// not repeat in that range. For i = 40 that is 280 - 256 = 24. Zeroing the key first gives the
// bytes not set here a fixed value.
VertexChannelLayout MakeKey(int i)
{
    VertexChannelLayout key;
    std::memset(&key, 0, sizeof(key));
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        key.channels[c].offset = uint8_t((i * 7 + c * 12) & 0xFF);
        key.channels[c].dimension = uint8_t(1 + (i + c) % 4);
        key.channels[c].format = uint8_t(i % 3);
    }
    return key;
}

// Creates plain declarations with new, so the cache can be measured without a graphics device.
class BenchCache : public VertexDeclarationCache
{
public:
    // Clear has to run here: once the base destructor runs, virtual calls no longer reach this
    // class's DestroyVertexDeclaration.
    ~BenchCache() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout&) override { return new VertexDeclaration; }
    void DestroyVertexDeclaration(VertexDeclaration* d) override { delete d; }
};

void BM_VertexDeclarationCacheHit(benchmark::State& state)
{
    BenchCache cache;
    std::vector<VertexChannelLayout> keys;
    for (int i = 0; i < kKeys; ++i)
    {
        keys.push_back(MakeKey(i));
        cache.GetVertexDeclaration(keys.back());
    }
    // Moves the new entries into the main map, so that the loop times the lookup path for settled
    // entries.
    cache.MergePending();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(cache.GetVertexDeclaration(keys[i]));
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_VertexDeclarationCacheHit);

void BM_LockedStdMapHit(benchmark::State& state)
{
    std::map<VertexChannelLayout, VertexDeclaration*, VertexChannelLayoutLess> map;
    std::mutex mutex;
    std::vector<VertexChannelLayout> keys;
    // Sized once and never resized, because the map keeps pointers to its elements.
    std::vector<VertexDeclaration> declarations(kKeys);
    for (int i = 0; i < kKeys; ++i)
    {
        keys.push_back(MakeKey(i));
        map[keys.back()] = &declarations[size_t(i)];
    }
    size_t i = 0;
    for (auto _ : state)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The result of find is used without a check, which holds because every key was inserted
        // above.
        benchmark::DoNotOptimize(map.find(keys[i])->second);
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_LockedStdMapHit);

// The same hits from four threads at once over one shared cache: lookups
// that hit the main map take no lock, the baseline serialises on its mutex.
struct SharedCaches
{
    BenchCache cache;
    std::map<VertexChannelLayout, VertexDeclaration*, VertexChannelLayoutLess> map;
    std::mutex mutex;
    std::vector<VertexChannelLayout> keys;
    std::vector<VertexDeclaration> declarations;
    SharedCaches() : declarations(kKeys)
    {
        for (int i = 0; i < kKeys; ++i)
        {
            keys.push_back(MakeKey(i));
            cache.GetVertexDeclaration(keys.back());
            map[keys.back()] = &declarations[size_t(i)];
        }
        // Done while the object is still being constructed, before any thread can look a key up.
        cache.MergePending();
    }
};

SharedCaches& Shared()
{
    // All four threads may get here together; the language lets one of them build the static while
    // the others wait.
    static SharedCaches shared;
    return shared;
}

void BM_VertexDeclarationCacheHitContended(benchmark::State& state)
{
    SharedCaches& s = Shared();
    // Threads 0 to 3 start at keys 0 to 3, so they do not begin on the same entry.
    size_t i = size_t(state.thread_index());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(s.cache.GetVertexDeclaration(s.keys[i]));
        i = (i + 1) % s.keys.size();
    }
}
// Wall-clock time is used because a thread blocked on a mutex uses little CPU time, which would
// hide the waiting in the baseline.
BENCHMARK(BM_VertexDeclarationCacheHitContended)->Threads(4)->UseRealTime();

void BM_LockedStdMapHitContended(benchmark::State& state)
{
    SharedCaches& s = Shared();
    size_t i = size_t(state.thread_index());
    for (auto _ : state)
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        benchmark::DoNotOptimize(s.map.find(s.keys[i])->second);
        i = (i + 1) % s.keys.size();
    }
}
BENCHMARK(BM_LockedStdMapHitContended)->Threads(4)->UseRealTime();

// A mix of hits across the tables' names and misses.
const char* const kLookups[] = {"zazav_LightPosition3",
                                "_Object2World",
                                "glstate_matrix_mvp",
                                "_Time",
                                "zazav_SHAr",
                                "_ProjectionParams",
                                "zazav_StereoEyeIndex",
                                "_MainTex",
                                "zazav_FogColor",
                                "zazav_WorldToShadow",
                                "_Color",
                                "glstate_light0_diffuse"};
// Counts the elements, so the loops follow the list when names are added or removed.
const size_t kLookupCount = sizeof(kLookups) / sizeof(kLookups[0]);

void BM_BuiltinVectorNameLookup(benchmark::State& state)
{
    InitBuiltinShaderParamNames();
    size_t i = 0;
    for (auto _ : state)
    {
        // Set back to -1 for every lookup, so no result carries over from the name before.
        int index = -1;
        benchmark::DoNotOptimize(FindBuiltinVectorParam(kLookups[i], index));
        benchmark::DoNotOptimize(index);
        i = (i + 1) % kLookupCount;
    }
}
BENCHMARK(BM_BuiltinVectorNameLookup);

void BM_UnorderedMapNameLookup(benchmark::State& state)
{
    // The names must be ready before the loop below reads them into the map.
    InitBuiltinShaderParamNames();
    std::unordered_map<std::string, int> map;
    for (int v = 0; v < kBuiltinVectorCount; ++v)
        map[GetBuiltinVectorParamName(v)] = v;
    size_t i = 0;
    for (auto _ : state)
    {
        // Callers hold C strings: the baseline pays the key it needs.
        auto it = map.find(kLookups[i]);
        // A miss gives -1. The map holds only the vector names, so a name from another table is a
        // miss here.
        benchmark::DoNotOptimize(it != map.end() ? it->second : -1);
        i = (i + 1) % kLookupCount;
    }
}
BENCHMARK(BM_UnorderedMapNameLookup);
} // namespace
