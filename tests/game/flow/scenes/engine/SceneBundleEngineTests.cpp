// The arena the data tool wrote into its own bundle, with its dependency
// bundle, through the scene loader and the real asset manager: the direct
// path loads the scene's bundle and asks the state machine for the scene;
// the dependency path records every answered bundle and counts only those
// that hold a bundle.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Classes/Zazav/WWWConnection.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "game/flow/scenes/SceneLoader.h"
#include "game/image/GameImage.h"
#include "game/sample/SampleGame.h"
#include "game/services/assets/AssetManager.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"
#include "tools/sample-data/SampleArenaScene.h"
#include "tools/sample-data/SampleData.h"

using namespace zz::game;

namespace
{
// The asset manager stays the real one; the state machine and the logs are recorded.
class RecordingFlow final : public ISceneLoaderServices
{
public:
    void LoadScene(const std::string& name, bool postEvent) override { scenes.emplace_back(name, postEvent); }
    void SetLoadingProgress(float progress) override { progressValues.push_back(progress); }
    void ShowLoadingView() override {}
    void SetSceneStartCallback(std::function<void()> callback) override { startCallback = std::move(callback); }
    void LogException(const std::string& message) override { errors.push_back(message); }
    void LogError(const std::string& message) override { errors.push_back(message); }
    void HandleSessionError(const std::string& message) override { sessionErrors.push_back(message); }

    std::vector<std::pair<std::string, bool>> scenes;
    std::vector<float> progressValues;
    std::function<void()> startCallback;
    std::vector<std::string> errors;
    std::vector<std::string> sessionErrors;
};

// The engine's transfers run on their own thread, in real time.
template <class Done> void PumpUntil(Done done)
{
    for (int i = 0; i < 2000 && !done(); ++i)
    {
        Ticks(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class SceneBundlesOnEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(std::system(("mkdir -p '" + m_Sandbox.File("Zazav.app") + "'").c_str()), 0);
        SampleDataOptions options;
        options.actionSet = true;
        options.arenaBundles = true;
        ChildResult written = WriteSampleInChild(m_Sandbox.File("Zazav.app/Data"), options);
        ASSERT_EQ(written.status, 0) << written.output;
    }
    void Boot()
    {
        engine_api::AddEngineApiImageRegistrar();
        AddSampleGameImageRegistrar();
        AddGameImageRegistrar();
        InstallWWWConnectionFunctionTable();
        BootShellInChild(m_Sandbox.Path(), 4);
    }
    ScratchFolder m_Sandbox{"zz-scene-bundles"};
};
} // namespace

TEST_F(SceneBundlesOnEngine, TheArenasBundleLoadsAndItsSceneIsRequestedOnce)
{
    ChildResult r = RunInChild(
        [&]
        {
            Boot();
            RecordingFlow flow;
            SceneLoader::SetServices(&flow);
            AssetManager* manager = AssetManager::GetAssetManager();
            int started = 0;
            SceneLoader loader;
            BundleRequestPtr request = loader.LoadBundledScene(kSampleArenaScene, [&] { ++started; });
            CHILD_CHECK(request != nullptr);
            CHILD_CHECK(request->Name().rfind(kSampleArenaSceneBundle, 0) == 0);
            PumpUntil([&] { return !flow.scenes.empty() || !flow.errors.empty(); });
            CHILD_CHECK(!manager->IsBusy());
            CHILD_CHECK(flow.errors.empty() && flow.sessionErrors.empty());
            CHILD_CHECK(request->IsDone() && !request->HasError() && request->GetBundle() != nullptr);
            CHILD_CHECK(flow.scenes.size() == 1);
            CHILD_CHECK(flow.scenes[0].first == kSampleArenaScene && flow.scenes[0].second);
            // Asked for at its share: the load started, then the scene requested.
            CHILD_CHECK(!flow.progressValues.empty() &&
                        flow.progressValues.back() == SceneLoader::kProgressSceneRequested);
            CHILD_CHECK(flow.startCallback != nullptr && started == 0);
            // The scene itself from the loaded bundle, by name through the
            // scene manager as the player's start-up set it up.
            CHILD_CHECK(!ZazavEngine::Object::op_Implicit(
                ZazavEngine::GameObject::Find(script::StringNew(kSampleArenaRootName))));
            SceneLoadPtr op = flow.ISceneLoaderServices::LoadSceneAsync(kSampleArenaScene, true);
            CHILD_CHECK(op != nullptr);
            PumpUntil([&] { return op->Progress() >= 1.0f; });
            Ticks(2);
            CHILD_CHECK(ZazavEngine::Object::op_Implicit(
                ZazavEngine::GameObject::Find(script::StringNew(kSampleArenaRootName))));

            // An arena that is not shipped: one error and the session-error flow, no scene asked for.
            SceneLoader absent;
            absent.LoadBundledScene("arena_absent", [] {});
            PumpUntil([&] { return !flow.errors.empty(); });
            CHILD_CHECK(flow.errors.size() == 1 && flow.sessionErrors.size() == 1);
            CHILD_CHECK(flow.errors[0].rfind(SceneLoader::kBundleFailed, 0) == 0);
            CHILD_CHECK(flow.scenes.size() == 1);
            SceneLoader::SetServices(nullptr);
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(SceneBundlesOnEngine, ADependencyWithoutABundleIsRecordedButNotCounted)
{
    ChildResult r = RunInChild(
        [&]
        {
            Boot();
            RecordingFlow flow;
            SceneLoader::SetServices(&flow);
            AssetManager* manager = AssetManager::GetAssetManager();
            // The manifest as the loader keeps it once read: the props bundle and
            // one that is not shipped, both counted.
            auto info = std::make_shared<DependencyInfo>();
            info->bundlesA = {kSampleArenaDependencyBundle};
            info->bundlesB = {"scenes/arena_sample_absent"};
            info->dependencyCount = 2;
            SceneBundleEntry::dependencyInfos()[std::string(kSampleArenaScene) + SceneBundleEntry::kManifestSuffix] =
                info;
            int ready = 0;
            SceneBundleEntry entry(SceneLoader::mainRootKey, nullptr, [&] { ++ready; });
            entry.sceneName = kSampleArenaScene;
            entry.LoadDependencyBundles(entry.DependencyHandler());
            CHILD_CHECK(entry.pendingDependencies == 2);
            PumpUntil([&] { return SceneBundleEntry::loadedDependencies().size() == 2; });
            CHILD_CHECK(!manager->IsBusy());
            CHILD_CHECK(SceneBundleEntry::loadedDependencies().size() == 2);
            // Only the shipped one counts: the entry is never ready.
            CHILD_CHECK(entry.pendingDependencies == 1);
            CHILD_CHECK(!entry.IsReady() && ready == 0);
            AssetRef props = SceneBundleEntry::FindLoadedAsset(kSampleArenaDependencyBundle);
            CHILD_CHECK(props != nullptr && props->Name() == kSampleArenaPropsAsset);
            CHILD_CHECK(SceneBundleEntry::FindLoadedAsset("scenes/arena_sample_absent") == nullptr);
            SceneBundleEntry::UnloadAllDependencies();
            CHILD_CHECK(SceneBundleEntry::loadedDependencies().empty());
            SceneLoader::SetServices(nullptr);
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(SceneBundlesOnEngine, TheArenasManifestComesFromItsShippedResource)
{
    ChildResult r = RunInChild(
        [&]
        {
            Boot();
            RecordingFlow flow;
            SceneLoader::SetServices(&flow);
            SceneBundleEntry::dependencyInfos().clear();
            int ready = 0;
            SceneBundleEntry entry(SceneLoader::mainRootKey, nullptr, [&] { ++ready; });
            entry.sceneName = kSampleArenaScene;
            entry.LoadDependencyBundles(entry.DependencyHandler());
            CHILD_CHECK(entry.dependencies != nullptr);
            CHILD_CHECK(entry.dependencies->bundlesA == std::vector<std::string>{kSampleArenaDependencyBundle});
            CHILD_CHECK(entry.pendingDependencies == 1);
            PumpUntil([&] { return !SceneBundleEntry::loadedDependencies().empty(); });
            CHILD_CHECK(entry.pendingDependencies == 0);
            AssetRef props = SceneBundleEntry::FindLoadedAsset(kSampleArenaDependencyBundle);
            CHILD_CHECK(props != nullptr && props->Name() == kSampleArenaPropsAsset);
            CHILD_CHECK(flow.errors.empty());
            SceneBundleEntry::UnloadAllDependencies();
            SceneLoader::SetServices(nullptr);
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

// The game holds the material through a strong handle only: a single
// load's sweep must count it as reached from script code.
TEST_F(SceneBundlesOnEngine, ASingleLoadKeepsTheDependencyAssetTheGameHolds)
{
    ChildResult r = RunInChild(
        [&]
        {
            Boot();
            RecordingFlow flow;
            SceneLoader::SetServices(&flow);
            SceneBundleEntry entry(SceneLoader::mainRootKey, nullptr, [] {});
            entry.sceneName = kSampleArenaScene;
            entry.LoadDependencyBundles(entry.DependencyHandler());
            PumpUntil([&] { return !SceneBundleEntry::loadedDependencies().empty(); });
            AssetRef props = SceneBundleEntry::FindLoadedAsset(kSampleArenaDependencyBundle);
            CHILD_CHECK(props != nullptr && props->Alive());
            SceneLoader loader;
            BundleRequestPtr request = loader.LoadBundledScene(kSampleArenaScene, [] {});
            PumpUntil([&] { return !flow.scenes.empty(); });
            SceneLoadPtr op = flow.ISceneLoaderServices::LoadSceneAsync(kSampleArenaScene, false);
            PumpUntil([&] { return op->Progress() >= 1.0f; });
            Ticks(10); // the sweep queued behind the scene
            CHILD_CHECK(SceneBundleEntry::FindLoadedAsset(kSampleArenaDependencyBundle)->Alive());
            SceneLoader::SetServices(nullptr);
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}
