/*
 * Exercises the runtime scene manager on top of the fixture's fake persistence: resolving names
 * and indices, loading, activating, merging and unloading scenes, and carrying objects across a
 * load. A test first describes a file with AddFile, then loads it, since the fake knows no other
 * files. Service hooks turn scene notifications into strings in one global list, so tests can
 * check their order as well as their presence. Objects from MakeRoot carry a listener that records
 * level-loaded messages in a second global list. Expected errors are counted by a LogCapture that
 * is declared before the call that logs them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Scenes/LoadSceneOperation.h"
#include "Runtime/Scenes/PreloadManager.h"
#include "Runtime/Scenes/PreloadServices.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scenes/ZazavScene.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Scenes/LoadOperations/SceneTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
// Notifications in the order they arrived. It outlives a single test, so SetUp clears it.
std::vector<std::string> g_SceneEvents;

class SceneManagerTest : public SceneTest
{
protected:
    void SetUp() override
    {
        // Must precede the hooks, because the base prepares the world they report on. They need no
        // removal here: the base TearDown resets all services to their defaults.
        SceneTest::SetUp();
        g_SceneEvents.clear();
        PreloadServices& s = GetPreloadServices();
        // Keeps the load mode in the text, so an additive load shows up as "loaded 1".
        s.sceneLoaded = [](int, int mode) { g_SceneEvents.push_back("loaded " + std::to_string(mode)); };
        s.sceneUnloaded = [](int) { g_SceneEvents.push_back("unloaded"); };
        // A previous handle of 0 means that no scene was active before.
        s.activeSceneChanged = [](int previous, int) {
            g_SceneEvents.push_back(previous == 0 ? "active from none" : "active changed");
        };
    }
    RuntimeSceneManager& Scenes() { return *GetRuntimeSceneManager(); }

    // Describes a file and loads it at once: "level1" becomes the scene path
    // "Assets/level1.zazav". Each game object ends up as a root, since the fake gives no transform
    // a parent. Use a file name once per test, because AddFile appends to an existing entry.
    ZazavScene* LoadAdditive(const char* file, int gameObjects, int buildIndex = 1)
    {
        m_Persistence.AddFile(file, gameObjects);
        return Scenes().LoadSceneSync((std::string("Assets/") + file + ".zazav").c_str(), file, "", buildIndex,
                                      kSceneLoadAdditive);
    }
};
} // namespace

TEST_F(SceneManagerTest, ResolveFailuresLogTheirErrorAndCreateNothing)
{
    // Two scenes give the valid build indices 0 and 1, so index 2 in the last case is just past
    // the end.
    InstallBuildSettings({"Assets/Menu.zazav", "Assets/Arena.zazav"});
    struct Case
    {
        const char* name;
        int index;
        const char* message;
    };
    const Case cases[] = {
        {"Nowhere", -1,
         "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or the AssetBundle "
         "has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
        {"", -2, "Cannot load scene: Invalid scene name (empty string) and invalid build index -2"},
        {"", 2,
         "Scene with build index: 2 couldn't be loaded because it has not been added to the build settings.\nTo add a "
         "scene to the build settings use the menu File->Build Settings..."},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps one case's message out of the next count.
        LogCapture log;
        EXPECT_EQ(Scenes().LoadSceneAsyncNameIndexInternal(c.name, c.index, false, false), nullptr);
        EXPECT_EQ(log.Count(c.message), 1u) << c.name << c.index;
    }
    // A failed resolve must stop before anything is made: no scene is listed and no operation is
    // queued.
    EXPECT_EQ(Scenes().GetSceneCount(), 0u);
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
}

TEST_F(SceneManagerTest, ResolvesBuildScenesAndBundleScenes)
{
    InstallBuildSettings({"Assets/Menu.zazav", "Assets/Arena.zazav"});
    ResolvedScene r;
    // The short name is enough to find the full path. The position in the build list then names
    // both files: index 1 gives "level1" and "sharedassets1.assets".
    ASSERT_TRUE(RuntimeSceneManager::ResolveScene("Arena", -1, r));
    EXPECT_EQ(r.path, CoreString("Assets/Arena.zazav"));
    EXPECT_EQ(r.sceneFile, CoreString("level1"));
    EXPECT_EQ(r.sharedAssetsPath, CoreString("sharedassets1.assets"));
    EXPECT_EQ(r.buildIndex, 1);
    // With an empty name the index decides. The same result object is reused, so resolving has to
    // overwrite its earlier contents.
    ASSERT_TRUE(RuntimeSceneManager::ResolveScene("", 0, r));
    EXPECT_EQ(r.sceneFile, CoreString("level0"));
    EXPECT_EQ(r.sharedAssetsPath, CoreString("sharedassets0.assets"));

    // Stands in for the loaded bundles: it knows only "Boss" and fills in both outputs before it
    // returns true.
    GetPreloadServices().findSceneInBundles = [](const char* name, CoreString& path, CoreString& file) {
        if (std::string(name) != "Boss")
            return false;
        path = "Assets/Bundled/Boss.zazav";
        file = "archive:/CAB-1/CAB-1";
        return true;
    };
    // Only while the bundle's file is open as an external stream.
    EXPECT_FALSE(RuntimeSceneManager::ResolveScene("Boss", -1, r));
    m_Persistence.SetExternal("archive:/CAB-1/CAB-1");
    ASSERT_TRUE(RuntimeSceneManager::ResolveScene("Boss", -1, r));
    EXPECT_EQ(r.sceneFile, CoreString("archive:/CAB-1/CAB-1"));
    // A bundle scene's shared assets path is its file name with ".sharedAssets" added, and its
    // build index is -1 because it is not in the build list.
    EXPECT_EQ(r.sharedAssetsPath, CoreString("archive:/CAB-1/CAB-1.sharedAssets"));
    EXPECT_EQ(r.buildIndex, -1);
}

TEST_F(SceneManagerTest, SingleLoadQueuesAnUnusedAssetUnloadAdditiveDoesNot)
{
    InstallBuildSettings({"Assets/Menu.zazav", "Assets/Arena.zazav"});
    // The third argument selects an additive load. The returned operation carries a reference that
    // the test releases at the end.
    LoadSceneOperation* additive = Scenes().LoadSceneAsyncNameIndexInternal("Menu", -1, true, false);
    ASSERT_NE(additive, nullptr);
    EXPECT_EQ(GetPreloadManager().GetQueueCount(), 1u);
    LoadSceneOperation* single = Scenes().LoadSceneAsyncNameIndexInternal("", 1, false, false);
    ASSERT_NE(single, nullptr);
    // The additive load added one entry, the single load two: itself and the unload of unused
    // assets, so 1 + 2 = 3.
    EXPECT_EQ(GetPreloadManager().GetQueueCount(), 3u);
    EXPECT_EQ(single->GetLoadMode(), kSceneLoadSingle);
    EXPECT_EQ(additive->GetLoadMode(), kSceneLoadAdditive);
    // No frame is run in this test, so both scenes remain in the loading state.
    EXPECT_EQ(Scenes().GetLoadingSceneCount(), 2u);
    // A loading scene cannot become active.
    EXPECT_FALSE(Scenes().SetActiveScene(single->GetScene()));
    // Gives up only the test's own references; the fixture's TearDown deals with the queue and the
    // loading scenes.
    additive->Release();
    single->Release();
}

TEST_F(SceneManagerTest, AdditiveLoadRootsJoinTheLoadingSceneNotTheActiveOne)
{
    ZazavScene* start = Scenes().CreateAndActivateEmptyScene();
    EXPECT_EQ(g_SceneEvents, (std::vector<std::string>{"active from none"}));
    // The empty start scene is active during the load, so roots put in the wrong scene would show
    // up in its count.
    ZazavScene* scene = LoadAdditive("level1", 3);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(Scenes().GetActiveScene(), start);
    EXPECT_EQ(scene->GetRootCount(), 3u);
    EXPECT_EQ(start->GetRootCount(), 0u);
    for (Transform* t = scene->GetFirstRoot(); t != nullptr; t = nullptr)
        EXPECT_EQ(t->GetScene(), scene);
    EXPECT_EQ(g_SceneEvents.back(), "loaded 1");
    dynamic_array<ZazavScene*> loaded(kMemTempAlloc);
    Scenes().GetLoadedScenes(loaded);
    // The start scene and the loaded one.
    EXPECT_EQ(loaded.size(), 2u);
    EXPECT_EQ(Scenes().GetSceneByHandle(scene->GetHandle()), scene);
    EXPECT_EQ(Scenes().GetSceneByHandle(12345), nullptr);
    // An object made now joins the active scene.
    GameObject* made = MakeRoot("made");
    EXPECT_EQ(made->GetTransform()->GetScene(), start);
}

TEST_F(SceneManagerTest, UnloadDestroysRootsMovesActivationAndRefusesTheLastScene)
{
    ZazavScene* start = Scenes().CreateAndActivateEmptyScene();
    GameObject* mine = MakeRoot("mine");
    // The ID is saved first, because the pointer must not be used once the scene has been
    // unloaded.
    int32_t mineID = mine->GetInstanceID();
    ZazavScene* other = LoadAdditive("level1", 2);
    ASSERT_NE(other, nullptr);
    // Drops the events of the setup, so the comparison below sees those of the unload alone.
    g_SceneEvents.clear();
    ASSERT_TRUE(Scenes().UnloadScene(start));
    EXPECT_EQ(instance_id_map_detail::FindLive(mineID), nullptr);
    EXPECT_EQ(Scenes().GetActiveScene(), other);
    // Activation moves to the remaining scene before the unload is announced.
    EXPECT_EQ(g_SceneEvents, (std::vector<std::string>{"active changed", "unloaded"}));
    EXPECT_EQ(Scenes().GetSceneCount(), 1u);

    LogCapture log;
    EXPECT_FALSE(Scenes().UnloadScene(other));
    EXPECT_EQ(log.Count("Unloading the last loaded scene Assets/level1.zazav(build index: 1), is not supported. Please "
                        "use SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene."),
              1u);
    // A refused unload leaves the scene as it was.
    EXPECT_EQ(other->GetLoadState(), ZazavScene::kLoaded);
}

TEST_F(SceneManagerTest, MergeMovesRootsAndUnloadsTheSource)
{
    ZazavScene* start = Scenes().CreateAndActivateEmptyScene();
    MakeRoot("a");
    ZazavScene* other = LoadAdditive("level1", 2);
    ASSERT_NE(other, nullptr);
    Scenes().MergeScenes(other, start);
    // One root from MakeRoot plus two from the file. The source scene is gone after the merge, so
    // other must not be used again.
    EXPECT_EQ(start->GetRootCount(), 3u);
    EXPECT_EQ(Scenes().GetSceneCount(), 1u);
    for (Transform* t = start->GetFirstRoot(); t != nullptr; t = nullptr)
        EXPECT_EQ(t->GetScene(), start);
}

TEST_F(SceneManagerTest, DontDestroyOnLoadSurvivesASingleLoadWhichSendsOnLevelWasLoaded)
{
    Scenes().CreateAndActivateEmptyScene();
    GameObject* keep = MakeRoot("keep");
    GameObject* lose = MakeRoot("lose");
    GameObject* child = MakeRoot("child");
    // Makes child a non-root, which is why the request for it below is refused. It still survives
    // later as part of keep's hierarchy.
    child->GetTransform()->SetParent(keep->GetTransform(), 0);
    int32_t loseID = lose->GetInstanceID();

    LogCapture log;
    EXPECT_FALSE(Scenes().DontDestroyOnLoad(child->GetTransform()));
    EXPECT_EQ(log.Count("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."), 1u);
    EXPECT_TRUE(Scenes().DontDestroyOnLoad(keep));
    EXPECT_TRUE(Scenes().DontDestroyOnLoad(keep->GetTransform()));
    // The game object and its transform are separate entries, though they belong to the same root.
    EXPECT_EQ(Scenes().GetDontDestroyOnLoadList().size(), 2u);
    // A kept root leaves its scene at once, which is what spares it when that scene is replaced.
    EXPECT_EQ(keep->GetTransform()->GetScene(), nullptr);
    InstanceIDSet set(kMemTempAlloc);
    Scenes().CollectDontDestroyOnLoadObjects(set);
    // Both list entries lead to keep, yet its ID may be collected only once.
    size_t keepEntries = 0;
    for (int32_t id : set.IDs())
        keepEntries += id == keep->GetInstanceID() ? 1 : 0;
    EXPECT_EQ(keepEntries, 1u);

    m_Persistence.AddFile("level2", 1);
    ZazavScene* scene = Scenes().LoadSceneSync("Assets/Two.zazav", "level2", "", 2, kSceneLoadSingle);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(instance_id_map_detail::FindLive(loseID), nullptr);
    EXPECT_EQ(instance_id_map_detail::FindLive(keep->GetInstanceID()), keep);
    EXPECT_EQ(instance_id_map_detail::FindLive(child->GetInstanceID()), child);
    EXPECT_EQ(keep->GetHideFlags() & 4, 0); // the temporary mark is gone
    EXPECT_EQ(Scenes().GetActiveScene(), scene);
    EXPECT_EQ(Scenes().GetSceneCount(), 1u);
    // Only the root from the file; keep is not adopted by the new scene.
    EXPECT_EQ(scene->GetRootCount(), 1u);
    // Both listeners (keep and child) heard the new scene's build index.
    EXPECT_EQ(g_LevelWasLoaded, (std::vector<int>{2, 2}));
    // The old scene is already out of the way when the new one is activated, so the previous
    // handle is 0.
    EXPECT_EQ(g_SceneEvents.back(), "active from none");
}

TEST_F(SceneManagerTest, LevelManagersFoundCreatedAndInstalled)
{
    // Checks the precondition: the fixture has registered a class for this manager slot.
    ASSERT_NE(GetManagerContext().types[kManagerRenderSettings], nullptr);
    ZazavScene* start = Scenes().CreateAndActivateEmptyScene();
    // The empty scene has no manager from a file, so one is created on request and, as the scene
    // is active, also installed.
    GameManager* fresh = Scenes().GetLevelManager(start, kManagerRenderSettings);
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(fresh->GetName(), "RenderSettings");
    EXPECT_EQ(GetManagerIfExists(kManagerRenderSettings), fresh);
    EXPECT_EQ(Scenes().GetLevelManager(start, kManagerLightmapSettings), nullptr); // class not registered

    LogCapture log;
    // Two managers of the same type in one file: the duplicate is logged once and the scene still
    // ends up with one.
    m_Persistence.AddFile("level1", 1, {"RenderSettings", "RenderSettings"});
    ZazavScene* scene = Scenes().LoadSceneSync("Assets/One.zazav", "level1", "", 1, kSceneLoadAdditive);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(log.Count("Multiple managers are loaded of type: RenderSettings"), 1u);
    GameManager* loaded = Scenes().GetLevelManager(scene, kManagerRenderSettings);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, fresh);
    // Additive loads leave the active scene's managers installed.
    EXPECT_EQ(GetManagerIfExists(kManagerRenderSettings), fresh);
    // Activating a scene swaps its own managers into the global slots.
    ASSERT_TRUE(Scenes().SetActiveScene(scene));
    EXPECT_EQ(GetManagerIfExists(kManagerRenderSettings), loaded);
    int32_t freshID = fresh->GetInstanceID();
    ASSERT_TRUE(Scenes().UnloadScene(start));
    EXPECT_EQ(instance_id_map_detail::FindLive(freshID), nullptr); // unloading destroys them
}

TEST_F(SceneManagerTest, ShutdownUnloadsScenesStillLoading)
{
    Scenes().CreateAndActivateEmptyScene();
    m_Persistence.AddFile("level1", 1);
    LoadSceneOperation* op = Scenes().LoadScene("Assets/One.zazav", "level1", "", 1, kSceneLoadAdditive, false);
    StopPreloadManager(); // never started: the load is dropped
    EXPECT_TRUE(op->IsDone());
    // Stopping completes the operation but leaves its scene on the loading list; that takes the
    // separate call below, the same order the fixture's TearDown uses.
    EXPECT_EQ(Scenes().GetLoadingSceneCount(), 1u);
    Scenes().UnloadLoadingScenes();
    EXPECT_EQ(Scenes().GetLoadingSceneCount(), 0u);
    EXPECT_EQ(Scenes().GetSceneCount(), 1u);
    op->Release();
}

TEST_F(SceneManagerTest, UnloadRefusesARootThatMayNotBeDestroyedAndDetachesIt)
{
    ZazavScene* start = Scenes().CreateAndActivateEmptyScene();
    GameObject* kept = MakeRoot("kept");
    kept->SetHideFlags(kept->GetHideFlags() | kHideFlagDontDestroy);
    GameObject* gone = MakeRoot("gone");
    int32_t goneID = gone->GetInstanceID();
    // A second loaded scene is needed, since the last one cannot be unloaded.
    ASSERT_NE(LoadAdditive("level1", 1), nullptr);

    LogCapture log;
    // The unload succeeds even though one root refuses to be destroyed.
    ASSERT_TRUE(Scenes().UnloadScene(start));
    EXPECT_EQ(log.Count("Destroying object \"kept\" is not allowed at this time."), 1u);
    EXPECT_EQ(instance_id_map_detail::FindLive(goneID), nullptr);
    ASSERT_EQ(instance_id_map_detail::FindLive(kept->GetInstanceID()), kept);
    // The flag has to be cleared first, or this destruction would be refused as well.
    kept->SetHideFlags(kept->GetHideFlags() & ~kHideFlagDontDestroy);
    DestroyObjectChecked(kept, false);
}
