// A cached LoadResource against the resource load it saves (a map lookup
// of the recording environment standing in for Resources.Load); LoadBundle
// of a loaded name against a plain hash-map lookup; Md5Hasher of 1 MB
// against the platform's MD5.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/services/assets/AssetManager.h"
#include "game/services/assets/PlatformPaths.h"
#include "game/services/assets/SmallBehaviours.h"
#include "platform/crypto/Digest.h"
#include "tests/support/game/AssetFakes.h"

namespace
{

constexpr int kNames = 1000;

// Resources.Load without the recording.
struct BenchEnvironment : game_test::FakeAssetEnvironment
{
    // Ignores the type argument and gives null for an unknown path, so the baseline costs one map
    // lookup and one reference copy.
    zz::game::AssetRef ResourcesLoad(const std::string& path, const std::string&) override
    {
        auto it = resources.find(path);
        return it == resources.end() ? nullptr : it->second;
    }
};

struct Fixture
{
    // Each benchmark builds its own fixture, but the manager's state is static. The environment is
    // therefore installed first, and UnloadAll drops what an earlier fixture left before anything
    // is loaded.
    Fixture()
    {
        zz::game::SetAssetEnvironment(&env);
        zz::game::AssetManager::UnloadAll();
        env.platform = 8;
        manager = zz::game::AssetManager::GetAssetManager();
        for (int i = 0; i < kNames; ++i)
        {
            const std::string path = "ui/icons/icon_" + std::to_string(i);
            env.resources[path] = std::make_shared<game_test::FakeObject>(path, "ZazavEngine.Texture2D");
            paths.push_back(path);
            // This first load is the one that fills the cache, so the timed calls for the same
            // paths find it warm.
            manager->LoadResource(path);
            names.push_back("ui/panels/panel_" + std::to_string(i));
            manager->LoadBundle(names.back(), nullptr);
        }
        // Bundle loads finish only when driven. Each round completes the downloads still open and
        // then ticks the manager, and any download begun by that tick is picked up in the next
        // round. Timing starts only once nothing is pending.
        while (manager->IsBusy())
        {
            for (size_t i = 0; i < env.downloads.size(); ++i)
                if (!env.downloads[i]->done)
                    env.Finish(i);
            manager->Tick();
        }
        // Copies the table of loaded bundles into a plain map that shares the same entries, for
        // the baseline lookup.
        for (const auto& [name, entry] : zz::game::AssetManager::loadedBundles())
            plain.emplace(name, entry);
    }
    ~Fixture()
    {
        // The bundles are released while the environment is still installed. The pointer is then
        // cleared because env dies with this fixture.
        zz::game::AssetManager::UnloadAll();
        zz::game::SetAssetEnvironment(nullptr);
    }
    // Declared first and so destroyed last, after the shared entries held in plain.
    BenchEnvironment env;
    zz::game::AssetManager* manager = nullptr;
    std::vector<std::string> paths, names;
    std::unordered_map<std::string, std::shared_ptr<zz::game::BundleEntry>> plain;
};

void BM_CachedLoadResource(benchmark::State& state)
{
    Fixture f;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.manager->LoadResource(f.paths[i]));
        // Walks all 1000 paths and wraps from 999 to 0, so the calls do not hit one hot key.
        i = (i + 1) % f.paths.size();
    }
}
BENCHMARK(BM_CachedLoadResource);

void BM_BaselineResourcesLoad(benchmark::State& state)
{
    Fixture f;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.env.ResourcesLoad(f.paths[i], ""));
        i = (i + 1) % f.paths.size();
    }
}
BENCHMARK(BM_BaselineResourcesLoad);

void BM_LoadBundleOfALoadedName(benchmark::State& state)
{
    Fixture f;
    size_t i = 0;
    int calls = 0;
    // Counts its calls, and the total is consumed after the loop, so the callback has a visible
    // effect.
    const zz::game::BundleLoaded callback = [&calls](const zz::game::BundleHandlePtr&, const zz::game::BundleArgs&)
    { ++calls; };
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.manager->LoadBundle(f.names[i], callback));
        i = (i + 1) % f.names.size();
    }
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_LoadBundleOfALoadedName);

void BM_BaselineHashMapLookup(benchmark::State& state)
{
    Fixture f;
    // The suffixed names are joined before timing, which leaves only hashing and comparing in the
    // loop.
    std::vector<std::string> full;
    for (const auto& n : f.names)
        full.push_back(n + zz::game::PlatformPaths::kDeviceSuffix);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.plain.find(full[i]));
        i = (i + 1) % full.size();
    }
}
BENCHMARK(BM_BaselineHashMapLookup);

std::vector<uint8_t> Megabyte()
{
    std::vector<uint8_t> bytes(1 << 20);
    // The fixed seed gives both MD5 benchmarks identical bytes on every run.
    std::mt19937 rng(3);
    for (auto& b : bytes)
        b = uint8_t(rng());
    return bytes;
}

void BM_Md5HasherOneMegabyte(benchmark::State& state)
{
    const auto bytes = Megabyte();
    zz::game::Md5Hasher hasher;
    for (auto _ : state)
    {
        // The input is set again on every pass, and reading digest afterwards keeps the result in
        // use.
        hasher.set_ValueAsBytes(bytes);
        benchmark::DoNotOptimize(hasher.digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Md5HasherOneMegabyte);

void BM_BaselinePlatformMd5(benchmark::State& state)
{
    const auto bytes = Megabyte();
    uint8_t out[kMd5DigestLength];
    for (auto _ : state)
    {
        ComputeMd5(bytes.data(), bytes.size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_BaselinePlatformMd5);

} // namespace
