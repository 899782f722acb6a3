// Dictionary`2 lookups against std::unordered_map in the same binary.
#include "platform/scriptruntime/ScriptDictionary.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Times lookups that hit, over 4096 integer keys and 4096 string keys, in the script runtime's
// dictionary and in an unordered_map filled with the same pairs. Each benchmark fills its table
// before the timed loop, then walks the keys in insertion order and sums the values found. The
// runtime has to be started before a script object is made, and GC handles hold the dictionaries
// until their loops end.
constexpr int32_t kKeys = 4096;

void StartRuntime() {
    if (!script::IsInitialized()) script::Initialize("AOT Root Domain");
}

// Unsigned arithmetic lets the product wrap, and the odd multiplier keeps all kKeys results
// distinct. KeyAt(1) is 2654452, while KeyAt(4095) wraps to -2014990546.
int32_t KeyAt(int32_t i) { return static_cast<int32_t>(static_cast<uint32_t>(i) * 2654435u + 17u); }

void BM_DictionaryIntLookup(benchmark::State& state) {
    StartRuntime();
    auto* d = script::Dictionary<int32_t, int32_t>::New();
    script::GCHandle h = script::GCHandleNew(d, true);
    for (int32_t i = 0; i < kKeys; ++i) d->Add(KeyAt(i), i);
    int32_t i = 0, sum = 0;
    for (auto _ : state) {
        int32_t v = 0;
        d->TryGetValue(KeyAt(i), v);
        sum += v;
        // The mask wraps the index only because kKeys is a power of two: 4095 + 1 = 4096, and 4096
        // & 4095 is 0.
        i = (i + 1) & (kKeys - 1);
    }
    benchmark::DoNotOptimize(sum);
    script::GCHandleFree(h);
}
BENCHMARK(BM_DictionaryIntLookup);

void BM_UnorderedMapIntLookup(benchmark::State& state) {
    std::unordered_map<int32_t, int32_t> m;
    for (int32_t i = 0; i < kKeys; ++i) m.emplace(KeyAt(i), i);
    int32_t i = 0, sum = 0;
    for (auto _ : state) {
        auto it = m.find(KeyAt(i));
        sum += it == m.end() ? 0 : it->second;
        i = (i + 1) & (kKeys - 1);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_UnorderedMapIntLookup);

std::string Name(int32_t i) { return "enemy_" + std::to_string(i); }

void BM_DictionaryStringLookup(benchmark::State& state) {
    StartRuntime();
    auto* d = script::Dictionary<script::String*, int32_t>::New();
    script::GCHandle h = script::GCHandleNew(d, true);
    auto* probes = script::Dictionary<int32_t, script::String*>::New();  // distinct key objects, kept alive
    script::GCHandle hp = script::GCHandleNew(probes, true);
    for (int32_t i = 0; i < kKeys; ++i) {
        d->Add(script::StringNew(Name(i).c_str()), i);
        probes->Add(i, script::StringNew(Name(i).c_str()));
    }
    std::vector<script::String*> keys;
    // The vector holds bare pointers. The strings stay alive through probes, which hp holds, so hp
    // is freed only after the loop.
    for (int32_t i = 0; i < kKeys; ++i) keys.push_back(probes->get_Item(i));
    int32_t i = 0, sum = 0;
    for (auto _ : state) {
        int32_t v = 0;
        d->TryGetValue(keys[i], v);
        sum += v;
        i = (i + 1) & (kKeys - 1);
    }
    benchmark::DoNotOptimize(sum);
    script::GCHandleFree(h);
    script::GCHandleFree(hp);
}
BENCHMARK(BM_DictionaryStringLookup);

void BM_UnorderedMapStringLookup(benchmark::State& state) {
    std::unordered_map<std::u16string, int32_t> m;
    std::vector<std::u16string> keys;
    for (int32_t i = 0; i < kKeys; ++i) {
        std::string n = Name(i);
        // Widening char by char is enough because Name yields ASCII only: "enemy_7" becomes seven
        // UTF-16 units.
        std::u16string u(n.begin(), n.end());
        m.emplace(u, i);
        keys.push_back(u);
    }
    int32_t i = 0, sum = 0;
    for (auto _ : state) {
        auto it = m.find(keys[i]);
        sum += it == m.end() ? 0 : it->second;
        i = (i + 1) & (kKeys - 1);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_UnorderedMapStringLookup);

}  // namespace
