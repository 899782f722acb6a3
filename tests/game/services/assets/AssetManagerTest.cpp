// The asset manager: resource cache, one load per bundle name, callbacks
// per requester, the load limit, synchronous mode, unloading and teardown.
#include <stdexcept>

#include "game/network/encoding/KernelErrors.h"
#include "tests/game/services/assets/AssetTestSupport.h"

namespace game_test
{
namespace
{

using zz::game::AssetManager;
using zz::game::BundleArgs;
using zz::game::BundleHandlePtr;

// Fixture whose tests finish downloads by hand and step frames, then compare the strings that
// Record has put into calls.
class AssetManagerTest : public AssetTest
{
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        // The platform is set before the manager is created, because creating it picks the loading
        // mode. With 8, loads go through env.downloads and finish in a later Tick; the Windows
        // test uses 2, where they finish inside LoadBundle.
        env.platform = 8;
        manager = AssetManager::GetAssetManager();
    }
    // A callback that records (name, first arg) into calls.
    zz::game::BundleLoaded Record(const std::string& tag)
    {
        // The tag is captured by value because the callback outlives this call. The fixture is
        // captured by pointer, so results land in its calls list in the order the callbacks run.
        return [this, tag](const BundleHandlePtr& h, const BundleArgs& args)
        {
            // The entry reads tag:bundle name:first argument, with "-" when there are no
            // arguments. The first argument must hold a std::string, otherwise any_cast throws.
            calls.push_back(tag + ":" + h->Name() + ":" +
                            (args.empty() ? std::string("-") : std::any_cast<std::string>(args[0])));
        };
    }
    void Frame()
    {
        // The clock moves before the tick. The tick goes through Instance(), not the manager
        // field, so a test that replaces the manager can still use this, but one must exist: after
        // UnloadAll, Instance() is null.
        env.now += 0.1;
        AssetManager::Instance()->Tick();
    }
    AssetManager* manager = nullptr;
    std::vector<std::string> calls;
};

TEST_F(AssetManagerTest, ResourceCacheLoadsAPathOnceWhateverTheType)
{
    auto tex = std::make_shared<FakeObject>("hero", "ZazavEngine.Texture2D");
    env.resources["ui/hero"] = tex;
    auto first = manager->LoadResource("ui/hero", "ZazavEngine.Texture2D");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->asset, tex);
    // The path alone is the cache key: asking for another type, or for none, returns the very same
    // entry without a second load.
    EXPECT_EQ(manager->LoadResource("ui/hero", "ZazavEngine.Material"), first);
    EXPECT_EQ(manager->LoadResource("ui/hero"), first);
    EXPECT_EQ(env.resourceLoads.size(), 1u);
    // A miss is not cached: the next call asks again.
    EXPECT_EQ(manager->LoadResource("ui/none"), nullptr);
    EXPECT_EQ(manager->LoadResource("ui/none"), nullptr);
    // One load for the hit plus one for each of the two misses gives 3.
    EXPECT_EQ(env.resourceLoads.size(), 3u);
}

TEST_F(AssetManagerTest, AddReleaseAndRemoveResources)
{
    auto entry = std::make_shared<zz::game::ResourceEntry>(
        zz::game::ResourceEntry{std::make_shared<FakeObject>("a", "T"), "p/a"});
    manager->AddResource(entry);
    // A null entry is ignored rather than rejected.
    manager->AddResource(nullptr);
    // The clash is on the path. The second entry has no asset and still throws, and the first one
    // stays in the cache.
    EXPECT_THROW(
        manager->AddResource(std::make_shared<zz::game::ResourceEntry>(zz::game::ResourceEntry{nullptr, "p/a"})),
        zz::game::DuplicateKeyError);
    EXPECT_EQ(manager->GetCachedResource("p/a"), entry);
    // Removing only takes the entry out of the cache and leaves its asset set, so the same entry
    // can be added again below. Releasing takes it out and clears the asset as well.
    manager->RemoveResource(entry);
    EXPECT_EQ(manager->GetCachedResource("p/a"), nullptr);
    EXPECT_NE(entry->asset, nullptr);
    manager->AddResource(entry);
    manager->ReleaseResource(entry);
    EXPECT_EQ(entry->asset, nullptr);
    EXPECT_EQ(manager->GetCachedResource("p/a"), nullptr);
}

TEST_F(AssetManagerTest, EmptyNameGivesNullAndQueuesNothing)
{
    EXPECT_EQ(manager->LoadBundle("", Record("a")), nullptr);
    EXPECT_FALSE(manager->IsBusy());
    EXPECT_TRUE(env.downloads.empty());
}

TEST_F(AssetManagerTest, TwoRequestsShareOneEntryAndBothCallbacksRunInOrder)
{
    // The backslash becomes a slash and the extension is added, so "ui\hud" turns into
    // "ui/hud.bundle", the name under which the entry is later found in loadedBundles.
    auto h1 = manager->LoadBundle("ui\\hud", Record("first"), {std::string("x")});
    auto h2 = manager->LoadBundle("ui\\hud", Record("second"), {std::string("y")});
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(h1->Name(), "ui/hud.bundle");
    // The download starts inside LoadBundle, before any tick, and the second request joins it
    // instead of starting another.
    ASSERT_EQ(env.downloads.size(), 1u);
    Frame();
    EXPECT_TRUE(calls.empty());
    env.Finish(0);
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"first:ui/hud.bundle:x", "second:ui/hud.bundle:y"}));
    // Callbacks are dropped once they have run: a further tick adds nothing to calls.
    Frame();
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(AssetManager::loadedBundles().count("ui/hud.bundle"), 1u);
}

TEST_F(AssetManagerTest, ACompletedNameCallsBackAtOnceEvenWhenItFailed)
{
    manager->LoadBundle("good", nullptr);
    manager->LoadBundle("bad", nullptr);
    env.Finish(0);
    // A failed load counts as completed too. Its entry stays known with the error set, so the loop
    // below gets its callback inside LoadBundle and no retry starts.
    env.Finish(1, "refused");
    Frame();
    const size_t downloads = env.downloads.size();
    for (const char* name : {"good", "bad"})
    {
        calls.clear();
        auto h = manager->LoadBundle(name, Record("again"));
        EXPECT_EQ(calls.size(), 1u) << name;
        EXPECT_EQ(h->HasError(), std::string(name) == "bad");
    }
    EXPECT_EQ(env.downloads.size(), downloads);
    EXPECT_FALSE(manager->IsBusy());
}

TEST_F(AssetManagerTest, LoadLimitFollowsMemoryAndWebTraffic)
{
    for (auto [memory, expected] : {std::pair{1000, 5}, std::pair{999, 3}})
    {
        // The manager is dropped and made again for each memory size, so the limit is worked out
        // afresh: 1000 gives 5 and 999 gives 3.
        AssetManager::UnloadAll();
        env.memoryMb = memory;
        EXPECT_EQ(AssetManager::GetAssetManager()->GetLoadLimit(), expected) << memory;
    }
    // The pointer from SetUp belongs to a manager that UnloadAll has dropped. The current one was
    // made with 999, so of five loads three start and two wait.
    manager = AssetManager::Instance();
    for (const char* n : {"a", "b", "c", "d", "e"})
        manager->LoadBundle(n, nullptr);
    EXPECT_EQ(manager->active.size(), 3u);
    EXPECT_EQ(manager->queued.size(), 2u);
    env.Finish(0);
    env.webRequests = 2; // 3 - 2 = 1 place, and three are still loading
    // One load ends, which leaves two active. The limit is now 1, so neither queued entry may
    // start although the active list has shrunk.
    Frame();
    EXPECT_EQ(manager->active.size(), 2u);
    EXPECT_EQ(manager->queued.size(), 2u);
    env.webRequests = 5; // never below one
    // 3 - 5 would be -2; the result is raised to 1 so that loading can still go on.
    EXPECT_EQ(manager->GetLoadLimit(), 1);
    env.webRequests = 0;
    // With no web requests the limit is 3 again. Two loads are active, so one queued entry starts
    // and one stays behind.
    Frame();
    EXPECT_EQ(manager->active.size(), 3u);
    EXPECT_EQ(manager->queued.size(), 1u);
}

TEST_F(AssetManagerTest, WindowsPlayerCallsBackInsideLoadBundle)
{
    AssetManager::UnloadAll();
    env.platform = 2;
    env.dataPath = "/w/Game/Data";
    env.streamingAssetsPath = "/w/Game/Data/Raw";
    // The file key is the streaming assets path, a slash and the normalized bundle name; a load
    // whose key is absent here fails.
    env.bundleFiles["/w/Game/Data/Raw/ui/hud.bundle"] = std::make_shared<FakeBundle>("hud");
    manager = AssetManager::GetAssetManager();
    EXPECT_FALSE(zz::game::PlatformPaths::asyncLoading);
    auto h = manager->LoadBundle("ui/hud", Record("now"));
    EXPECT_EQ(calls, std::vector<std::string>{"now:ui/hud.bundle:-"});
    EXPECT_TRUE(h->IsReady());
    // A missing file also calls back before LoadBundle returns, and the error is on the handle
    // rather than thrown.
    auto missing = manager->LoadBundle("ui/none", Record("now"));
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_TRUE(missing->HasError());
    EXPECT_FALSE(manager->IsBusy());
}

TEST_F(AssetManagerTest, UnloadOfALoadingHandleDoesNothingAndAnUnloadedNameLoadsAfresh)
{
    auto h = manager->LoadBundle("a", Record("cb"));
    // The handle is still loading, so this is ignored: the download goes on and the callback runs
    // after Finish. A null handle is ignored as well.
    manager->UnloadBundle(h, true);
    manager->UnloadBundle(nullptr, true);
    env.Finish(0);
    Frame();
    EXPECT_EQ(calls.size(), 1u);
    ASSERT_EQ(AssetManager::loadedBundles().count("a.bundle"), 1u);
    manager->UnloadBundle(h, true);
    EXPECT_EQ(AssetManager::loadedBundles().count("a.bundle"), 0u);
    // Unloading took the name out of loadedBundles, so this request makes a new entry and a second
    // download, even though the test still holds the old handle.
    auto again = manager->LoadBundle("a", nullptr);
    EXPECT_NE(again, h);
    EXPECT_EQ(env.downloads.size(), 2u);
}

TEST_F(AssetManagerTest, ARaisingCallbackLeavesTheOthersAndTheNextEntries)
{
    // The exception is caught per callback and logged once in env.errors. The second callback of
    // the same entry and the entry for "b" still run in the same tick.
    manager->LoadBundle("a", [](const BundleHandlePtr&, const BundleArgs&) { throw std::runtime_error("bad"); });
    manager->LoadBundle("a", Record("after"));
    manager->LoadBundle("b", Record("next"));
    env.Finish(0);
    env.Finish(1);
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"after:a.bundle:-", "next:b.bundle:-"}));
    ASSERT_EQ(env.errors.size(), 1u);
    EXPECT_NE(env.errors[0].find("bad"), std::string::npos);
}

TEST_F(AssetManagerTest, UnloadAllForgetsLoadedBundlesAndAbandonsLoads)
{
    manager->LoadBundle("done", nullptr);
    env.Finish(0);
    Frame();
    auto done = AssetManager::loadedBundles().at("done.bundle");
    // GetBundle takes the bundle out of the finished download. Without it UnloadAll would have no
    // bundle to unload, and the check on unloads below would find an empty list.
    done->GetBundle();
    auto bundle = env.downloads[0]->bundle;
    manager->LoadBundle("pending", Record("never"));
    manager->AddResource(std::make_shared<zz::game::ResourceEntry>(zz::game::ResourceEntry{nullptr, "r"}));
    AssetManager::UnloadAll();
    EXPECT_EQ(AssetManager::Instance(), nullptr);
    EXPECT_TRUE(AssetManager::loadedBundles().empty());
    // The bundle is unloaded exactly once, with false passed on to it.
    EXPECT_EQ(bundle->unloads, std::vector<bool>{false});
    auto fresh = AssetManager::GetAssetManager();
    EXPECT_FALSE(fresh->IsBusy());
    EXPECT_EQ(fresh->GetCachedResource("r"), nullptr);
    // The abandoned download ends after the teardown. The new manager knows nothing of it, so the
    // "never" callback stays silent.
    env.Finish(1);
    fresh->Tick();
    EXPECT_TRUE(calls.empty());
}

TEST_F(AssetManagerTest, SnapshotAndDebugReportListEveryPlace)
{
    // With one place, the last request below has to wait in the queue while the one before it is
    // active.
    manager->maxConcurrentLoads = 1;
    env.resources["r/x"] = std::make_shared<FakeObject>("x", "T");
    manager->LoadResource("r/x");
    // Taking the bundle in the callback makes the entry ready. The failed one never gets that far
    // and is listed as loaded but not ready.
    manager->LoadBundle("ready", [](const BundleHandlePtr& h, const BundleArgs&) { h->GetBundle(); });
    env.Finish(0);
    Frame();
    manager->LoadBundle("failed", nullptr);
    env.Finish(1, "e");
    Frame();
    manager->LoadBundle("active", nullptr);
    manager->LoadBundle("queued", nullptr);
    zz::game::AssetSnapshot s;
    manager->Snapshot(s);
    EXPECT_EQ(s.cached.size(), 1u);
    ASSERT_EQ(s.queued.size(), 1u);
    EXPECT_EQ(s.queued[0]->Name(), "queued.bundle");
    ASSERT_EQ(s.active.size(), 1u);
    ASSERT_EQ(s.loadedNotReady.size(), 1u);
    EXPECT_EQ(s.loadedNotReady[0]->Name(), "failed.bundle");
    ASSERT_EQ(s.loadedReady.size(), 1u);
    std::string text;
    manager->AppendDebugReport(text);
    EXPECT_EQ(text, "Cached resources: 1\n  r/x\nQueued bundles: 1\n  queued.bundle\nActive bundles: 1\n"
                    "  active.bundle\nLoaded bundles: 2\n  failed.bundle\n  ready.bundle\n");
}

TEST_F(AssetManagerTest, ReleasedBundlesReviveOrFlushAtTheNextFrame)
{
    manager->LoadBundle("a", [](const BundleHandlePtr& h, const BundleArgs&) { h->GetBundle(); });
    manager->LoadBundle("b", [](const BundleHandlePtr& h, const BundleArgs&) { h->GetBundle(); });
    env.Finish(0);
    env.Finish(1);
    Frame();
    manager->ReleaseBundle(AssetManager::loadedBundles().at("a.bundle"));
    manager->ReleaseBundle(AssetManager::loadedBundles().at("b.bundle"));
    // The released entry is taken back without a download or a tick: the callback runs inside the
    // call and the handle is still ready. Only "b" is left for the flush.
    auto revived = manager->LoadBundle("a", Record("back"));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(revived->IsReady());
    manager->FlushReleasedBundles();
    // The call only starts the flush; the unloading happens in the next tick, which also clears
    // the flag.
    EXPECT_TRUE(manager->flushRunning);
    Frame();
    EXPECT_FALSE(manager->flushRunning);
    EXPECT_TRUE(AssetManager::releasedBundles().empty());
    // Index 1 is the download of "b". A flushed bundle is unloaded with true, unlike in UnloadAll,
    // and unused assets are then unloaded once.
    EXPECT_EQ(env.downloads[1]->bundle->unloads, std::vector<bool>{true});
    EXPECT_EQ(env.unloadUnused, 1);
}

} // namespace
} // namespace game_test
