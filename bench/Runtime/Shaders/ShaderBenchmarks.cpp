// Interning a known property name against std::unordered_map<std::string,
// int> behind a std::shared_mutex, with the engine's allocations counted; a sheet
// lookup on 20 properties against std::unordered_map<int, int>; writing the
// value stream of 16 parameters against a memcpy of the same bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Times three hot paths of the shader property code, each next to a plain baseline: interning
// known names, finding a property by id, and writing a parameter stream. The names below feed them
// all; a lazily built registry interns them first, so the timed loops meet only known names. The
// interning pair also runs on several threads and reports the change in live allocations. The
// stream pair shares a fixture, so the copy moves exactly the bytes that the writer produced.
const char* const kNames[] = {
    "_MainTex",       "_Color",    "_BumpMap",           "_Cutoff",          "_Glossiness",      "_Metallic",
    "_EmissionColor", "_Parallax", "_OcclusionStrength", "_DetailAlbedoMap", "_DetailNormalMap", "_SpecColor",
    "_Shininess",     "_Mode",     "_SrcBlend",          "_DstBlend",        "_ZWrite",          "_Cull",
    "_Offset",        "_Tint"};
// Must equal the length of kNames: the loops wrap their index with it, so a larger value would
// read past the array.
const int kNameCount = 20;

// Live allocations over every allocator of the engine (its operator new
// included): a change between two reads means the code between allocated.
int64_t LiveAllocations()
{
    MemoryManager& mm = GetMemoryManager();
    int64_t n = 0;
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
        n += mm.GetAllocator(i)->GetNumberOfAllocations();
    // The fallback allocator is counted apart from the indexed ones and may be absent.
    if (mm.GetFallbackAllocator() != nullptr)
        n += mm.GetFallbackAllocator()->GetNumberOfAllocations();
    return n;
}

struct Registry
{
    Registry()
    {
        // The registry has to exist before the names are interned below.
        FastPropertyName::InitializeRegistry();
        ShaderLab::Initialize();
        for (const char* n : kNames)
            PropertyNameToID(n);
    }
};
Registry& EnsureRegistry()
{
    // A function-local static is initialized once even when several benchmark threads arrive
    // together; the late ones wait until it is built.
    static Registry s_Registry;
    return s_Registry;
}

void BM_FastPropertyNameInitKnown(benchmark::State& state)
{
    EnsureRegistry();
    // Read after the registry is filled, so the allocations of the first interning stay out of the
    // difference.
    const int64_t before = LiveAllocations();
    int i = 0;
    for (auto _ : state)
    {
        FastPropertyName n;
        n.Init(kNames[i]);
        benchmark::DoNotOptimize(n.index);
        i = (i + 1) % kNameCount;
    }
    // With more threads the harness's own thread start-up shows up too.
    if (state.threads() == 1)
        state.counters["live_allocs_added"] = double(LiveAllocations() - before);
}
BENCHMARK(BM_FastPropertyNameInitKnown)->ThreadRange(1, 4);

void BM_BaselineSharedMutexStringMap(benchmark::State& state)
{
    // Filled once and only read afterwards. It is static so that the threads of a run look up in
    // one shared map.
    static std::unordered_map<std::string, int> s_Map = []
    {
        std::unordered_map<std::string, int> m;
        for (int i = 0; i < kNameCount; ++i)
            m.emplace(kNames[i], i);
        return m;
    }();
    // Static as well: a mutex per thread would protect nothing and show no contention.
    static std::shared_mutex s_Mutex;
    const int64_t before = LiveAllocations();
    int i = 0;
    for (auto _ : state)
    {
        // Readers may hold the lock together, but each still pays for taking and releasing it,
        // which is part of the measured cost.
        std::shared_lock<std::shared_mutex> lock(s_Mutex);
        // The key arrives as a C string, as the engine's callers pass it.
        auto it = s_Map.find(kNames[i]);
        benchmark::DoNotOptimize(it->second);
        i = (i + 1) % kNameCount;
    }
    // With more threads the harness's own thread start-up shows up too.
    if (state.threads() == 1)
        state.counters["live_allocs_added"] = double(LiveAllocations() - before);
}
BENCHMARK(BM_BaselineSharedMutexStringMap)->ThreadRange(1, 4);

void BM_SheetFindProperty(benchmark::State& state)
{
    EnsureRegistry();
    ShaderPropertySheet sheet;
    std::vector<int> ids;
    for (int i = 0; i < kNameCount; ++i)
    {
        ids.push_back(PropertyNameToID(kNames[i]));
        sheet.SetFloat(ids.back(), float(i));
    }
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(sheet.FindProperty(ids[i], kShaderPropFloat));
        // The step 7 shares no factor with 20, so the index visits 0, 7, 14, 1, 8 and so on
        // through all 20 ids before it repeats, without walking them in insertion order.
        i = (i + 7) % kNameCount;
    }
}
BENCHMARK(BM_SheetFindProperty);

void BM_BaselineUnorderedMapIntInt(benchmark::State& state)
{
    EnsureRegistry();
    std::unordered_map<int, int> map;
    std::vector<int> ids;
    for (int i = 0; i < kNameCount; ++i)
    {
        ids.push_back(PropertyNameToID(kNames[i]));
        map.emplace(ids.back(), i);
    }
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(ids[i])->second);
        // Same step as in the sheet benchmark, so both look up the ids in the same order.
        i = (i + 7) % kNameCount;
    }
}
BENCHMARK(BM_BaselineUnorderedMapIntInt);

struct StreamFixture
{
    GpuProgramParamSet set;
    ShaderPropertySheet sheet;
    std::vector<uint8_t> stream;
    StreamFixture()
    {
        EnsureRegistry();
        for (int i = 0; i < 16; ++i)
        {
            const char* name = kNames[i];
            // The second argument grows by 16, the byte size of the four floats set below: 0, 16,
            // 32, up to 240 for the last parameter.
            set.AddVectorParam(name, i * 16, 0, 0, 4, -1, nullptr);
            const float v[4] = {float(i), 1, 2, 3};
            sheet.SetVector(PropertyNameToID(name), v);
        }
        set.Finalize();
        // Taken after Finalize and before timing, so that the stream need not grow while it is
        // measured.
        stream.reserve(set.GetTotalSize());
    }
};

void BM_WriteValues16(benchmark::State& state)
{
    StreamFixture f;
    for (auto _ : state)
    {
        // Drops the previous pass's bytes but keeps the capacity.
        f.stream.clear();
        f.set.WriteValues(&f.sheet, nullptr, f.stream);
        benchmark::DoNotOptimize(f.stream.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.stream.size()));
}
BENCHMARK(BM_WriteValues16);

void BM_BaselineMemcpySameBytes(benchmark::State& state)
{
    StreamFixture f;
    f.set.WriteValues(&f.sheet, nullptr, f.stream);
    const std::vector<uint8_t> source = f.stream;
    std::vector<uint8_t> dest(source.size());
    for (auto _ : state)
    {
        std::memcpy(dest.data(), source.data(), source.size());
        benchmark::DoNotOptimize(dest.data());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_BaselineMemcpySameBytes);
} // namespace
