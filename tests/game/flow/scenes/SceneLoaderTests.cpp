// The scene loader over a recording asset manager and scene manager: bundle
// requests complete when the test says so.
#include <gtest/gtest.h>

#include <stdexcept>

#include "game/flow/scenes/SceneLoader.h"
#include "tests/support/game/AssetFakes.h"

namespace zz::game
{
namespace
{

// A plain living asset. The virtual base lets the bundle and text fakes below take their
// AssetObject methods from here while sharing one AssetObject with their own interface.
class FakeObject : public virtual AssetObject
{
public:
    explicit FakeObject(std::string n = "asset") : name(std::move(n)) {}
    bool Alive() const override { return true; }
    std::string Name() const override { return name; }
    void SetName(const std::string& v) override { name = v; }
    int32_t Id() const override { return 1; }
    std::string TypeName() const override { return "Fake"; }
    std::string name;
};

// A bundle whose single asset is its main one, named "main"; tests use that name to recognise what
// a dependency left behind. Loading by name gives null.
class FakeBundle final : public AssetBundleObject, public FakeObject
{
public:
    AssetRef main = std::make_shared<FakeObject>("main");
    AssetRef MainAsset() override { return main; }
    AssetRef LoadAsset(const std::string&, const std::string&) override { return nullptr; }
    void Unload(bool) override {}
};

// A request is done once it has a bundle or an error. With neither it is still unfinished, even if
// its handler has been called, and tests use this to play an answer that brings no bundle.
class FakeRequest final : public BundleHandle
{
public:
    explicit FakeRequest(std::string n) : name(std::move(n)) {}
    const std::string& Name() const override { return name; }
    float Progress() const override { return progress; }
    bool HasError() const override { return error; }
    bool IsReady() const override { return bundle != nullptr; }
    bool IsDone() const override { return bundle != nullptr || error; }
    BundleRef GetBundle() override { return bundle; }
    std::string name;
    // Set by hand and not tied to bundle or error, so progress can be tested apart from
    // completion.
    float progress = 0;
    bool error = false;
    BundleRef bundle;
};

class FakeSceneLoad final : public ISceneLoadOperation
{
public:
    float Progress() const override { return progress; }
    float progress = 0.25f;
};

// What is needed to answer a request later. The request is shared with the loader, so a bundle or
// error set here is seen on the loader's side too.
struct Issued
{
    std::shared_ptr<FakeRequest> request;
    BundleLoaded handler;
    BundleArgs args;
};

// Records calls in place of the asset and scene managers. Bundle requests wait for Complete, while
// resources are answered at once from a map.
class RecordingServices final : public ISceneLoaderServices
{
public:
    // The handler is not called here, so the caller always has its request in hand before any
    // answer arrives.
    BundleRequestPtr LoadBundle(const std::string& name, BundleLoaded handler, BundleArgs args) override
    {
        auto request = std::make_shared<FakeRequest>(name);
        issued.push_back({request, std::move(handler), std::move(args)});
        return request;
    }
    void UnloadBundle(const BundleRequestPtr& request, bool) override
    {
        if (request)
            unloaded.push_back(request->Name());
    }
    // An unknown path gives null, which plays a scene without a manifest. Each hit makes a fresh
    // entry around the shared asset, and released counts the entries given back.
    ResourceEntryPtr LoadResource(const std::string& path) override
    {
        resourcePaths.push_back(path);
        auto it = resources.find(path);
        if (it == resources.end())
            return nullptr;
        auto entry = std::make_shared<ResourceEntry>();
        entry->asset = it->second;
        entry->path = path;
        return entry;
    }
    void ReleaseResource(const ResourceEntryPtr& entry) override
    {
        if (entry)
            ++released;
    }
    SceneLoadPtr LoadSceneAsync(const std::string& name, bool additive) override
    {
        // The throw comes before the recording, so a failed load leaves no trace in asyncLoads.
        if (throwOnLoad)
            throw std::runtime_error("scene manager failed");
        // The suffix records the mode: "+" for an additive load, "!" for one that is not.
        asyncLoads.push_back(name + (additive ? "+" : "!"));
        return std::make_shared<FakeSceneLoad>();
    }
    std::string GetActiveSceneName() override { return "ActiveArena"; }
    void LoadScene(const std::string& name, bool postEvent) override
    {
        sceneLoads.push_back(name);
        if (postEvent)
            ++events330;
    }
    void SetLoadingProgress(float p) override { progress.push_back(p); }
    void ShowLoadingView() override { ++loadingViews; }
    void SetSceneStartCallback(std::function<void()> callback) override { startCallback = std::move(callback); }
    void LogException(const std::string& m) override { exceptions.push_back(m); }
    void LogError(const std::string& m) override { errors.push_back(m); }
    void HandleSessionError(const std::string& m) override { sessionErrors.push_back(m); }

    // Completes the issued request whose name is name.
    std::shared_ptr<FakeRequest> Complete(const std::string& name, bool withBundle = true, bool error = false)
    {
        // Answers the first unfinished request of that name and no other, so a name requested
        // twice needs two calls.
        for (auto& i : issued)
            if (i.request->name == name && !i.request->IsDone())
            {
                // An error rules out a bundle. With withBundle and error both false the handler
                // still runs, but the request carries nothing.
                if (withBundle && !error)
                    i.request->bundle = std::make_shared<FakeBundle>();
                i.request->error = error;
                i.handler(i.request, i.args);
                return i.request;
            }
        // A wrong name fails the test here, so a test cannot pass because nothing was completed.
        ADD_FAILURE() << "no pending request " << name;
        return nullptr;
    }

    std::vector<Issued> issued;
    std::vector<std::string> unloaded, resourcePaths, asyncLoads, sceneLoads, exceptions, errors, sessionErrors;
    std::map<std::string, AssetRef> resources;
    std::vector<float> progress;
    std::function<void()> startCallback;
    int events330 = 0, loadingViews = 0, released = 0;
    bool throwOnLoad = false;
};

// The count is given separately from the lists, because a list may hold empty or uncounted names
// and the entry's counters start from this number.
std::shared_ptr<SceneDependencyManifest> Manifest(std::vector<std::string> a, std::vector<std::string> b,
                                                  std::vector<std::string> uncounted, int32_t count)
{
    auto m = std::make_shared<SceneDependencyManifest>();
    for (auto& s : a)
        m->bundlesA.emplace_back(s);
    for (auto& s : b)
        m->bundlesB.emplace_back(s);
    for (auto& s : uncounted)
        m->uncountedNames.emplace_back(s);
    m->dependencyCount = count;
    return m;
}

class CountingRoot final : public SceneRoot
{
public:
    bool ValidateReferences() override
    {
        ++validations;
        return valid;
    }
    bool valid = true;
    int validations = 0;
};

// Registered entries and loaded dependencies are static and outlive a loader, so they are cleared
// both before and after each test.
class SceneLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SceneLoader::ClearAll();
        SceneLoader::SetServices(&services);
    }
    void TearDown() override
    {
        SceneLoader::SetServices(nullptr);
        SceneLoader::ClearAll();
    }
    RecordingServices services;
};

TEST_F(SceneLoaderTest, BundledSceneLoadsThroughItsBundleAndReportsProgress)
{
    SceneLoader loader;
    bool started = false;
    BundleRequestPtr request = loader.LoadBundledScene("arena_forest_day_2", [&] { started = true; });
    ASSERT_EQ(services.issued.size(), 1u);
    EXPECT_EQ(request->Name(), "scenes/arena/forest/arena_forest_day_2");
    EXPECT_EQ(loader.currentScene, "arena_forest_day_2");
    EXPECT_TRUE(services.sceneLoads.empty());
    // The start callback is installed at the time of the request, before the bundle is in; the
    // scene itself must wait for the bundle.
    ASSERT_TRUE(services.startCallback);
    services.startCallback();
    EXPECT_TRUE(started);

    services.Complete(request->Name());
    EXPECT_EQ(services.sceneLoads, std::vector<std::string>{"arena_forest_day_2"});
    EXPECT_EQ(services.events330, 1);
    // Loading the scene bundle fills the bar no further than 0.5; character and battle preloading
    // report the values above that.
    EXPECT_EQ(services.progress, (std::vector<float>{0.0f, 0.0f, 0.5f}));
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(SceneLoaderTest, FailedSceneBundleEndsInTheSessionErrorFlow)
{
    // Two ways to fail: the request reports an error, or it comes back without a bundle. Both must
    // end the same way, with no scene load, one logged error and one session error.
    for (bool error : {true, false})
    {
        // Fresh services in each pass start the counts from zero. They are declared before the
        // loader, so they outlive it.
        RecordingServices local;
        SceneLoader::SetServices(&local);
        SceneLoader loader;
        BundleRequestPtr request = loader.LoadBundledScene("Arena", nullptr);
        local.Complete(request->Name(), false, error);
        EXPECT_TRUE(local.sceneLoads.empty()) << error;
        EXPECT_EQ(local.errors.size(), 1u) << error;
        EXPECT_EQ(local.sessionErrors.size(), 1u) << error;
    }
}

TEST_F(SceneLoaderTest, BundleNaming)
{
    struct Case
    {
        const char* scene;
        const char* subFolder;
        const char* bundle;
    };
    // Short names have no sub folder. In the longer ones the first part names the outer folder, a
    // last part "night" replaces the second part as the inner folder, and a "_base" scene sits
    // directly under its first part.
    const Case cases[] = {
        {"Arena", "", "scenes/Arena"},
        {"a_b_c", "", "scenes/a_b_c"},
        {"arena_forest_day_2", "arena/forest", "scenes/arena/forest/arena_forest_day_2"},
        {"arena_forest_day_night", "arena/night", "scenes/arena/night/arena_forest_day_night"},
        {"town_x_base", "town", "scenes/town/town_x_base"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SceneBundleEntry::GetSubFolder(c.scene), c.subFolder) << c.scene;
        EXPECT_EQ(SceneBundleEntry::GetBundleName(c.scene), c.bundle) << c.scene;
    }
    // The base name keeps the first part and the last two: m_a_b_c_d becomes m_c_d. Three parts
    // are too few and give an empty name, unless the second is "alt"; a longer "alt" name falls
    // back to the default.
    EXPECT_EQ(SceneBundleEntry::GetBaseSceneName("m_a_b_c_d"), "m_c_d");
    EXPECT_EQ(SceneBundleEntry::GetBaseSceneName("m_a_b_c_d_e"), "m_d_e");
    EXPECT_EQ(SceneBundleEntry::GetBaseSceneName("m_a_b"), "");
    EXPECT_EQ(SceneBundleEntry::GetBaseSceneName("m_alt_x"), "m_alt_x");
    EXPECT_EQ(SceneBundleEntry::GetBaseSceneName("m_alt_x_y"), SceneBundleEntry::kDefaultBaseSceneName);
    // A scene that is itself a base, or a name that is too short, has no base bundle. Otherwise
    // the first two parts are folders, and the first and last form the name: a_b_c_d gives
    // a_d_base.
    EXPECT_EQ(SceneBundleEntry::GetBaseBundlePath("town_x_base"), "");
    EXPECT_EQ(SceneBundleEntry::GetBaseBundlePath("a_b"), "");
    EXPECT_EQ(SceneBundleEntry::GetBaseBundlePath("a_b_c_d"), "scenes/a/b/base/a_d_base");
}

TEST_F(SceneLoaderTest, PairLoadBecomesReadyAndFinishesFromTheLastCountedDependency)
{
    // The empty name in the first list must not be requested. That leaves dep_a and dep_b, which
    // agrees with the count of 2.
    services.resources["scenes/Arena_dependencies"] = Manifest({"dep_a", ""}, {"dep_b"}, {}, 2);
    SceneLoader loader;
    loader.Load("Arena", nullptr);
    SceneBundleEntry* entry = loader.mainEntry.get();
    ASSERT_NE(entry, nullptr);
    // The main entry goes through states 1, 3, 4 and 5 here: loading its bundle, scene requested,
    // root registered, finished. From the start it can be found under the root key, which is how
    // the root reaches it.
    EXPECT_EQ(entry->entryState, 1);
    EXPECT_EQ(SceneBundleEntry::Find(SceneLoader::mainRootKey), entry);
    EXPECT_EQ(entry->pendingDependencies, 2);
    EXPECT_EQ(entry->remainingDependencies, 2);
    ASSERT_EQ(services.issued.size(), 3u); // the scene and two named dependencies
    // The manifest resource is given back as soon as its names have been read.
    EXPECT_EQ(services.released, 1);

    services.Complete("scenes/Arena");
    EXPECT_EQ(entry->entryState, 3);
    EXPECT_EQ(services.asyncLoads, std::vector<std::string>{"Arena!"});
    EXPECT_FALSE(entry->isReady);

    // The root registers before the dependencies are in: it waits.
    CountingRoot root;
    root.Register(SceneLoader::mainRootKey);
    EXPECT_EQ(entry->entryState, 4);
    services.Complete("dep_a");
    EXPECT_EQ(entry->entryState, 4);
    EXPECT_FALSE(loader.loadReady);
    // The last counted dependency finishes the entry. It then leaves the registry, while the
    // loaded assets can still be found by dependency name.
    services.Complete("dep_b");
    EXPECT_EQ(entry->entryState, 5);
    EXPECT_TRUE(entry->isReady);
    EXPECT_TRUE(loader.loadReady);
    EXPECT_EQ(SceneBundleEntry::Find(SceneLoader::mainRootKey), nullptr);
    EXPECT_EQ(SceneBundleEntry::FindLoadedAsset("dep_b")->Name(), "main");
    EXPECT_EQ(SceneBundleEntry::FindLoadedAsset("dep_c"), nullptr);
}

TEST_F(SceneLoaderTest, AnAttachedTextureBinderHoldsTheEntryUntilItsTexturesResolve)
{
    game_test::FakeAssetEnvironment env;
    game_test::ScopedAssetEnvironment scoped(&env);
    // The table says that shader "Toon" has one texture slot, "_A"; the binder needs this to know
    // where a resolved texture goes.
    game_test::FakeShaderTextureTable table;
    table.entries["Toon"] = {"Toon", {"_A"}};
    SetShaderTextureTable(&table);
    SceneLoaderEntries entries;
    SetSceneLoadEntries(&entries);

    services.resources["scenes/Arena_dependencies"] = Manifest({"dep_a", "dep_b"}, {}, {}, 2);
    SceneLoader loader;
    loader.Load("Arena", nullptr);
    services.Complete("scenes/Arena");
    CountingRoot root;
    root.Register(SceneLoader::mainRootKey);
    SceneBundleEntry* entry = loader.mainEntry.get();
    ASSERT_NE(entry, nullptr);

    // The binder of the scene's root object finds the pending entry by its name.
    TextureReferenceBinder binder(SceneLoader::mainRootKey);
    auto material = std::make_shared<game_test::FakeMaterial>("floor", "Toon");
    // The binding names its texture but has no material yet, so it cannot be resolved even when
    // dep_b is loaded.
    binder.bindings.push_back({nullptr, {"dep_b"}});
    binder.Register();
    EXPECT_EQ(entry->textureBinder, &binder);
    services.Complete("dep_a");
    // Every dependency in, but the binding has no material yet: still pending.
    services.Complete("dep_b");
    EXPECT_EQ(entry->entryState, 4);
    EXPECT_EQ(SceneBundleEntry::Find(SceneLoader::mainRootKey), entry);
    // The failed check leaves one warning and keeps both the entry and its binder in place for
    // another try.
    EXPECT_EQ(env.warnings.size(), 1u);

    // The next step of the flow checks again and completes.
    binder.bindings[0].material = material;
    root.Register(SceneLoader::mainRootKey);
    EXPECT_EQ(entry->entryState, 5);
    // On completion the entry lets go of the binder, a plain pointer to an object it does not own.
    EXPECT_EQ(entry->textureBinder, nullptr);
    EXPECT_EQ(SceneBundleEntry::Find(SceneLoader::mainRootKey), nullptr);
    EXPECT_EQ(material->textures["_A"], SceneBundleEntry::FindLoadedAsset("dep_b"));
    EXPECT_NE(material->textures["_A"], nullptr);

    // These global pointers refer to locals of this test, so they must be cleared before the
    // locals go away.
    SetSceneLoadEntries(nullptr);
    SetShaderTextureTable(nullptr);
}

TEST_F(SceneLoaderTest, DependencyWithoutBundleIsRecordedButNotCounted)
{
    services.resources["scenes/Arena_dependencies"] = Manifest({"dep_a"}, {}, {}, 1);
    SceneLoader loader;
    loader.Load("Arena", nullptr);
    services.Complete("scenes/Arena");
    CountingRoot root;
    root.Register(SceneLoader::mainRootKey);
    // The answer has neither a bundle nor an error. The dependency is recorded, but the pending
    // count stays at 1, so the entry remains in state 4.
    services.Complete("dep_a", false);
    SceneBundleEntry* entry = loader.mainEntry.get();
    EXPECT_EQ(SceneBundleEntry::loadedDependencies().size(), 1u);
    EXPECT_EQ(entry->pendingDependencies, 1);
    EXPECT_FALSE(entry->isReady);
    EXPECT_EQ(entry->entryState, 4);
}

TEST_F(SceneLoaderTest, MissingManifestNeverReadyAndBadManifestRaises)
{
    SceneLoader loader;
    loader.Load("Arena", nullptr);
    services.Complete("scenes/Arena");
    SceneBundleEntry* entry = loader.mainEntry.get();
    // -1 means that no dependency count has been read. It differs from 0, so CheckReady cannot
    // take a missing manifest for a finished one.
    EXPECT_EQ(entry->pendingDependencies, -1);
    entry->CheckReady();
    EXPECT_FALSE(entry->isReady);
    EXPECT_EQ(services.asyncLoads.size(), 1u); // the scene loads all the same

    // An asset of another type raises bad_cast; a real manifest with a list item that is not a
    // string raises bad_any_cast, as the 7 below shows.
    services.resources["scenes/Other_dependencies"] = std::make_shared<FakeObject>();
    SceneBundleEntry other("k", nullptr, nullptr);
    other.sceneName = "Other";
    EXPECT_THROW(other.LoadDependencyBundles(nullptr), std::bad_cast);
    auto bad = Manifest({}, {}, {}, 0);
    bad->bundlesA.emplace_back(7);
    services.resources["scenes/Third_dependencies"] = bad;
    other.sceneName = "Third";
    EXPECT_THROW(other.LoadDependencyBundles(nullptr), std::bad_any_cast);
}

class FakeText final : public TextObject, public FakeObject
{
public:
    explicit FakeText(std::string t) : text(std::move(t)) {}
    std::string Text() const override { return text; }
    std::string text;
};

// Parsing needs no services, so this test does without the fixture.
TEST(SceneDependencyManifestText, ReadsItsListsAndRefusesAnyOtherLine)
{
    // Both line endings, an empty line and a last line without an ending are accepted. The name is
    // all that follows the first space, so "dep c" stays whole.
    auto manifest = SceneDependencyManifest::FromText("bundlesA dep_a\r\nbundlesB dep_b\n\nbundlesA dep c\n"
                                                      "uncounted dep_b\ndependencyCount 3");
    ASSERT_NE(manifest, nullptr);
    DependencyInfo info = DependencyInfo::FromManifest(*manifest);
    EXPECT_EQ(info.bundlesA, (std::vector<std::string>{"dep_a", "dep c"}));
    EXPECT_EQ(info.bundlesB, (std::vector<std::string>{"dep_b"}));
    EXPECT_EQ(info.uncountedNames, (std::vector<std::string>{"dep_b"}));
    EXPECT_EQ(info.dependencyCount, 3);

    // Refused in turn: empty text, no count, an unknown key, a negative count, characters after
    // the number, a second count, a count without a value, and an empty name. One bad line refuses
    // the whole text.
    for (const char* bad :
         {"", "bundlesA dep_a\n", "dependencyCount 1\nbundlesC x\n", "dependencyCount -1\n", "dependencyCount 1x\n",
          "dependencyCount 1\ndependencyCount 2\n", "dependencyCount\n", "bundlesA \ndependencyCount 1\n"})
        EXPECT_EQ(SceneDependencyManifest::FromText(bad), nullptr) << bad;
}

TEST_F(SceneLoaderTest, AManifestShippedAsTextLoadsItsBundles)
{
    // The text is parsed into a manifest on loading, and from there its bundles are requested and
    // counted as with a manifest object.
    services.resources["scenes/Arena_dependencies"] = std::make_shared<FakeText>("bundlesA dep_a\ndependencyCount 1\n");
    SceneBundleEntry entry("k", nullptr, nullptr);
    entry.sceneName = "Arena";
    entry.LoadDependencyBundles(entry.DependencyHandler());
    EXPECT_EQ(entry.pendingDependencies, 1);
    services.Complete("dep_a");
    EXPECT_EQ(entry.pendingDependencies, 0);
    // A text that is not a manifest is refused as a resource of another type.
    services.resources["scenes/Other_dependencies"] = std::make_shared<FakeText>("not a manifest");
    entry.sceneName = "Other";
    EXPECT_THROW(entry.LoadDependencyBundles(nullptr), std::bad_cast);
}

TEST_F(SceneLoaderTest, UncountedNamesLetTheEntryFinishBeforeAllArrive)
{
    // Both bundles are requested, but dep_b is marked as uncounted. After dep_a,
    // remainingDependencies is 2 - 1 - 1 = 0, which finishes the entry, while one dependency is
    // still pending, so isReady stays false.
    services.resources["scenes/Arena_dependencies"] = Manifest({"dep_a", "dep_b"}, {}, {"dep_b"}, 2);
    SceneLoader loader;
    loader.Load("Arena", nullptr);
    services.Complete("scenes/Arena");
    CountingRoot root;
    root.Register(SceneLoader::mainRootKey);
    services.Complete("dep_a");
    SceneBundleEntry* entry = loader.mainEntry.get();
    EXPECT_EQ(entry->remainingDependencies, 0);
    EXPECT_EQ(entry->entryState, 5);
    EXPECT_FALSE(entry->isReady);
    // A dependency reported with false does not count. The call with true stands in for dep_b and
    // brings the entry to ready.
    entry->OnDependencyCounted(false);
    EXPECT_FALSE(entry->isReady);
    entry->OnDependencyCounted(true);
    EXPECT_TRUE(entry->isReady);
}

TEST_F(SceneLoaderTest, BundleErrorLeavesEntryLoadingAndReportsIt)
{
    SceneLoader loader;
    loader.Load("Arena", nullptr);
    services.Complete("scenes/Arena", false, true);
    // The entry stays in its loading state and no scene is requested; the failure shows in one
    // logged error and one session error.
    EXPECT_EQ(loader.mainEntry->entryState, 1);
    EXPECT_TRUE(services.asyncLoads.empty());
    EXPECT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.sessionErrors.size(), 1u);
}

TEST_F(SceneLoaderTest, BaseScenePairLoadsBaseThenMainAdditively)
{
    // The bundles may arrive in either order, but the scenes may not: the base load is not
    // additive and must come first, so that the main scene can be added to it.
    for (bool mainFirst : {false, true})
    {
        RecordingServices local;
        SceneLoader::SetServices(&local);
        SceneLoader loader;
        loader.withBaseScene = true;
        loader.Load("m_a_b_c_d", nullptr);
        // The base scene is the shortened name m_c_d with "_base" added.
        EXPECT_EQ(loader.baseSceneName, "m_c_d_base");
        const std::string baseBundle = "scenes/m/m_c_d_base";
        const std::string mainBundle = "scenes/m/c/m_a_b_c_d";
        local.Complete(mainFirst ? mainBundle : baseBundle);
        local.Complete(mainFirst ? baseBundle : mainBundle);
        EXPECT_EQ(local.asyncLoads, (std::vector<std::string>{"m_c_d_base!", "m_a_b_c_d+"})) << mainFirst;
    }
}

TEST_F(SceneLoaderTest, CurrentSceneAgainRestartsScenesOrReloadsTheActiveOne)
{
    // The name is current but the loader has no entries to restart. It then reloads whatever scene
    // is active, so "ActiveArena" is loaded and not "Arena", with the loading view and the event.
    SceneLoader empty;
    empty.currentScene = "Arena";
    empty.Load("Arena", nullptr);
    EXPECT_EQ(services.sceneLoads, std::vector<std::string>{"ActiveArena"});
    EXPECT_EQ(services.events330, 1);
    EXPECT_EQ(services.loadingViews, 1);
    EXPECT_TRUE(services.issued.empty());

    SceneLoader loader;
    loader.Load("Arena", nullptr);
    services.Complete("scenes/Arena");
    // Cleared so that just the second Load is seen: it reuses the bundles already there, issues no
    // request and opens the scene again.
    services.asyncLoads.clear();
    size_t requests = services.issued.size();
    loader.Load("Arena", nullptr);
    EXPECT_EQ(services.issued.size(), requests);
    EXPECT_EQ(services.asyncLoads, std::vector<std::string>{"Arena!"});
}

TEST_F(SceneLoaderTest, SceneManagerExceptionIsLoggedNotPropagated)
{
    services.throwOnLoad = true;
    SceneLoader loader;
    loader.Load("Arena", nullptr);
    // The exception is caught inside the bundle handler and logged. The entry is left in state 3,
    // as though the scene had been requested.
    EXPECT_NO_THROW(services.Complete("scenes/Arena"));
    EXPECT_EQ(services.exceptions.size(), 1u);
    EXPECT_EQ(loader.mainEntry->entryState, 3);
}

TEST_F(SceneLoaderTest, ProgressNeedsBothEntriesAndIsAtMostHalf)
{
    SceneLoader loader;
    loader.Load("Arena", nullptr);
    // This loader has no base entry, so its progress stays 0 whatever the main entry does.
    EXPECT_EQ(loader.get_Progress(), 0.0f);

    SceneLoader pair;
    pair.withBaseScene = true;
    pair.baseEntry = std::make_shared<SceneBundleEntry>("b", nullptr, nullptr);
    pair.mainEntry = std::make_shared<SceneBundleEntry>("m", nullptr, nullptr);
    EXPECT_EQ(pair.get_Progress(), 0.0f); // both in state 0
    // Two dependencies with none remaining make the dependency part a full 1. State 5 makes the
    // scene part 1 as well, and without a request the bundle part is 0, hence 2/3.
    for (auto* e : {pair.baseEntry.get(), pair.mainEntry.get()})
    {
        e->entryState = 5;
        e->dependencyTotal = 2;
        e->remainingDependencies = 0;
    }
    EXPECT_FLOAT_EQ(pair.baseEntry->get_Progress(), 2.0f / 3.0f); // bundle part is 1 only in state 2
    pair.baseEntry->entryState = 2;
    pair.baseEntry->sceneLoad = std::make_shared<FakeSceneLoad>();
    // In state 2 the bundle part is 1 and the scene part comes from the running load, 0.25. With
    // the dependencies this is 2.25 / 3 = 0.75.
    EXPECT_FLOAT_EQ(pair.baseEntry->get_Progress(), (1.0f + 0.25f + 1.0f) / 3.0f);
    pair.baseEntry->entryState = 4;
    auto request = std::make_shared<FakeRequest>("x");
    request->progress = 1.0f;
    pair.baseEntry->bundleRequest = request;
    pair.mainEntry->bundleRequest = request;
    // With both bundle requests at 1.0 each entry is full, and the pair reaches its top value of
    // 0.5.
    EXPECT_FLOAT_EQ(pair.get_Progress(), 0.5f);
}

TEST_F(SceneLoaderTest, UnloadKeepsMarkedDependenciesAndResetsEntries)
{
    // The marker in its name exempts the first dependency from unloading; dep_b has none and goes.
    services.resources["scenes/Arena_dependencies"] =
        Manifest({std::string("dep") + SceneBundleEntry::kKeptBundleMarker, "dep_b"}, {}, {}, 2);
    SceneLoader loader;
    loader.Load("Arena", nullptr);
    services.Complete("scenes/Arena");
    services.Complete(std::string("dep") + SceneBundleEntry::kKeptBundleMarker);
    services.Complete("dep_b");
    // Unload empties the loader's pairs, so the test holds its own reference to look at the entry
    // afterwards.
    std::shared_ptr<SceneBundleEntry> entry = loader.mainEntry;
    loader.Unload();
    EXPECT_EQ(services.unloaded, (std::vector<std::string>{"dep_b", "scenes/Arena"}));
    ASSERT_EQ(SceneBundleEntry::loadedDependencies().size(), 1u);
    EXPECT_EQ(SceneBundleEntry::loadedDependencies()[0]->name,
              std::string("dep") + SceneBundleEntry::kKeptBundleMarker);
    // The entry returns to its starting values, with -1 again for a count not read, so it could
    // load once more.
    EXPECT_EQ(entry->entryState, 0);
    EXPECT_EQ(entry->pendingDependencies, -1);
    EXPECT_TRUE(loader.pairs.empty());
    EXPECT_EQ(loader.currentScene, "");
    services.unloaded.clear();
    // The first Unload cleared the current scene name, so the second finds nothing to do and no
    // bundle is unloaded twice.
    loader.Unload(); // nothing current: nothing happens
    EXPECT_TRUE(services.unloaded.empty());
}

TEST_F(SceneLoaderTest, PreloadLoadsBundlesWithoutScenesOrRegistration)
{
    services.resources["scenes/Arena_dependencies"] = Manifest({"dep_a"}, {}, {}, 1);
    SceneLoader loader;
    // Preloading fetches the scene bundle and its dependencies but registers no entry, so a scene
    // root could not find one under its key. When both bundles are in, preloadReady is set and no
    // scene is opened.
    loader.Preload("Arena");
    EXPECT_EQ(SceneBundleEntry::Find(SceneLoader::mainRootKey), nullptr);
    services.Complete("scenes/Arena");
    services.Complete("dep_a");
    EXPECT_TRUE(loader.preloadReady);
    EXPECT_TRUE(services.asyncLoads.empty());
}

} // namespace
} // namespace zz::game
