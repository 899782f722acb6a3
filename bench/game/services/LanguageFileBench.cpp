// LanguageFileLocalizer::Get over 10,000 keys (the suffixed key first, then
// the plain one) against one plain hash-map lookup per key.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "game/services/LanguageFileLocalizer.h"

namespace
{
constexpr int kKeys = 10000;

struct Fixture
{
    Fixture()
    {
        for (int i = 0; i < kKeys; ++i)
        {
            std::string key = "ui.label." + std::to_string(i);
            entries[key] = "Text number " + std::to_string(i);
            if (i % 10 == 0)
                entries[key + zz::game::LanguageFileLocalizer::kKeySuffix] = "Tap text " + std::to_string(i);
            keys.push_back(key);
        }
        zz::game::LanguageHost::Install(&host);
        localizer.Set("English", entries);
    }
    // No preferences and no UI roots in the benchmark.
    struct QuietHost : zz::game::LanguageHost
    {
        void StoreLanguage(const char*, const std::string&) override {}
    } host;
    std::unordered_map<std::string, std::string> entries;
    std::vector<std::string> keys;
    zz::game::LanguageFileLocalizer localizer;
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

void BM_LanguageFileGet(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        for (const std::string& key : f.keys)
            benchmark::DoNotOptimize(f.localizer.Get(key));
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_LanguageFileGet);

// Baseline: the plain lookup returning a copy, as Get does.
void BM_HashMapLookup(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        for (const std::string& key : f.keys)
        {
            auto it = f.entries.find(key);
            benchmark::DoNotOptimize(it != f.entries.end() ? it->second : key);
        }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_HashMapLookup);
} // namespace
