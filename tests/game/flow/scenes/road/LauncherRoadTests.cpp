// The scene set-up's road into a battle scene delivered in a bundle.
#include <gtest/gtest.h>

#include "game/flow/EventBus.h"
#include "game/flow/app/AppState.h"
#include "game/flow/scenes/SceneLoader.h"
#include "game/flow/scenes/SceneLoaders.h"
#include "game/scene/SceneSetupServices.h"
#include "tests/game/shared/GameTestWorld.h"

namespace zz::game
{
namespace
{

// LoadScene only records the name and leaves the active scene as it was, so a test changes scene
// itself to say that a load has finished.
class TransitScenes : public IAppStateServices
{
public:
    std::string GetActiveSceneName() override { return scene; }
    void LoadScene(const std::string& name) override { loads.push_back(name); }
    std::vector<std::string> loads;
    std::string scene = "Menu";
};

// A request that is finished from the moment it is made. The error flag alone decides between
// ready and failed, and there is no bundle in either case.
class Request final : public BundleHandle
{
public:
    explicit Request(std::string n) : name(std::move(n)) {}
    const std::string& Name() const override { return name; }
    float Progress() const override { return 1.0f; }
    bool HasError() const override { return error; }
    bool IsReady() const override { return !error; }
    bool IsDone() const override { return true; }
    BundleRef GetBundle() override { return nullptr; }
    std::string name;
    bool error = false;
};

class Bundles final : public ISceneLoaderServices
{
public:
    // The handler runs before LoadBundle returns, so the whole failure path is over by the time
    // the caller receives the request. The error has to be set first, since the handler is given
    // this same object.
    BundleRequestPtr LoadBundle(const std::string& name, BundleLoaded handler, BundleArgs) override
    {
        requested.push_back(name);
        auto request = std::make_shared<Request>(name);
        request->error = true; // not delivered: the session-error flow
        handler(request, {});
        return request;
    }
    // Kept for the test to call, in place of the battle scene's own start.
    void SetSceneStartCallback(std::function<void()> callback) override { start = std::move(callback); }
    void LogError(const std::string& m) override { errors.push_back(m); }
    void HandleSessionError(const std::string& m) override { sessionErrors.push_back(m); }
    std::vector<std::string> requested, errors, sessionErrors;
    std::function<void()> start;
};

class LauncherRoadTest : public game_test::GameTestWorld
{
protected:
    // The current set-up services are copied before InstallSceneLoaders runs, so that TearDown can
    // put them back.
    void SetUp() override
    {
        GameTestWorld::SetUp();
        EventBus::Reset();
        AppState::Reset();
        AppState::SetServices(nullptr); // the game image's own goes first
        AppState::SetServices(&scenes);
        SceneLoader::SetServices(&bundles);
        before = SceneSetupServices::Get();
        InstallSceneLoaders();
    }
    // AppState and SceneLoader hold pointers to members of this fixture, so both are detached
    // before it is destroyed. The base world goes last, mirroring SetUp.
    void TearDown() override
    {
        SceneSetupServices::Install(before);
        SceneLoader::SetServices(nullptr);
        AppState::Reset();
        AppState::SetServices(nullptr);
        EventBus::Reset();
        GameTestWorld::TearDown();
    }
    TransitScenes scenes;
    Bundles bundles;
    SceneSetupServices before;
};

TEST_F(LauncherRoadTest, TransitThenTheBundleThenTheStartCallback)
{
    std::vector<std::string> loaded;
    // Entering the battle scene first loads only "Transit"; the bundle is not requested until that
    // scene has come up.
    SceneSetupServices::Get().flow->EnterBattleScene("arena_forest_day_2", [&](script::Object*, const std::string& name)
                                                     { loaded.push_back(name); });
    EXPECT_EQ(scenes.loads, std::vector<std::string>{"Transit"});
    EXPECT_TRUE(bundles.requested.empty());

    // Reports the transit scene as active, which the fake's LoadScene does not do by itself.
    scenes.scene = "Transit";
    script::IEnumerator routine = AppState::SceneLoadedRoutine();
    // Runs the routine to its end, and the bundle is requested along the way. For
    // arena_forest_day_2 the path is built from the folders arena and forest, followed by the full
    // scene name.
    while (routine.MoveNext())
    {
    }
    EXPECT_EQ(bundles.requested, std::vector<std::string>{"scenes/arena/forest/arena_forest_day_2"});
    // The bundle did not arrive: no scene load, the player is told.
    EXPECT_EQ(scenes.loads.size(), 1u);
    EXPECT_EQ(bundles.sessionErrors.size(), 1u);
    // Calling an empty std::function would throw, so the test stops here if no callback was handed
    // over.
    ASSERT_TRUE(bundles.start);
    // The callback was registered even though the bundle failed, and running it is what finally
    // reports the scene name to the caller of EnterBattleScene.
    bundles.start(); // the battle scene's game root
    EXPECT_EQ(loaded, std::vector<std::string>{"arena_forest_day_2"});
}

} // namespace
} // namespace zz::game
