// A scene file from the fixture writer loads through the real persistent
// manager: read on the preload thread, integrated frame by frame, its
// hierarchy and roots intact; a file that is not there fails the load.

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Scenes/LoadSceneOperation.h"
#include "Runtime/Scenes/PersistentManagerPreload.h"
#include "Runtime/Scenes/PreloadData.h"
#include "Runtime/Scenes/PreloadServices.h"
#include "Runtime/Scenes/PreloadManager.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scenes/ZazavScene.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Scenes/LoadOperations/SceneTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// Creates through the type registry, so T must already be registered by the fixture. The cast is
// unchecked, and the ID argument is 0 because the caller has no stored instance ID to give.
template <class T> T* Make()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Returns the first live game object with this name, or null. With duplicates the choice is
// arbitrary, so a test must destroy the objects it wrote before it loads the file; otherwise a
// match could be an original instead of the loaded copy.
GameObject* FindLiveGameObject(const char* name)
{
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<GameObject>(), all, false);
    // Wrapping name in a CoreString makes this compare text, not pointers.
    for (Object* o : all)
        if (static_cast<GameObject*>(o)->GetName() == CoreString(name))
            return static_cast<GameObject*>(o);
    return nullptr;
}

// Swaps the base fixture's fake persistence for the real manager and gives each test its own
// scratch folder. Tests build live objects, write them to a file, destroy them and load the file
// back.
class PersistentSceneLoadTest : public SceneTest
{
protected:
    void SetUp() override
    {
        // The base comes first: it registers the object classes and puts its own FakePersistence
        // in place, which the preload installation below then replaces.
        SceneTest::SetUp();
        CreateFileSystem();
        CreatePersistentManager();
        InstallPersistentManagerPreload();
        m_Scratch.emplace("zz_scenebind");
        m_Dir = m_Scratch->Path();
    }
    void TearDown() override
    {
        // LoadScene hands the caller a reference to the operation, so every operation kept in
        // m_Ops is released exactly once here.
        for (AsyncOperation* op : m_Ops)
            op->Release();
        // The preload thread has to stop before the persistence it reads through is uninstalled.
        // The base TearDown stops it a second time, so stopping must stay repeatable.
        StopPreloadManager();
        UninstallPersistentManagerPreload();
        SceneTest::TearDown();
        // Comes after the base has torn down scenes and objects that were loaded through the
        // manager. The folder goes last, once nothing can still hold one of its files open.
        DestroyPersistentManager();
        m_Scratch.reset();
    }
    LoadSceneOperation* Load(const std::string& file, ZazavScene** scene)
    {
        LoadSceneOperation* op =
            GetRuntimeSceneManager()->LoadScene("Assets/Arena.zazav", file.c_str(), "", 1, kSceneLoadAdditive, false,
                                                scene);
        // Kept for TearDown to release, so tests must not release the returned operation
        // themselves.
        m_Ops.push_back(op);
        return op;
    }
    // Builds a game object with a transform and notes it for writing. The local ID belongs to the
    // game object and the next one up to its transform, so IDs must be at least two apart: 1, 3, 5
    // and 7 fill 1 to 8.
    GameObject* AddGameObject(int64_t localID, const char* name, Transform* parent)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* t = Make<Transform>();
        t->Reset();
        go->AddComponentInternal(t);
        if (parent != nullptr)
            t->SetParent(parent);
        m_Written.push_back(go);
        m_WrittenIDs.push_back(localID);
        return go;
    }

    std::optional<ScratchFolder> m_Scratch;
    std::string m_Dir;
    std::vector<AsyncOperation*> m_Ops;
    // Raw pointers in order of creation, parallel to m_WrittenIDs. They dangle once the test
    // destroys the objects.
    std::vector<GameObject*> m_Written;
    std::vector<int64_t> m_WrittenIDs;
};
} // namespace

TEST_F(PersistentSceneLoadTest, SceneFileLoadsItsHierarchyThroughThePreloadThread)
{
    // Two roots: "Arena" > "Floor" > "Tile", and "Camera".
    SerializedFileWriter w;
    GameObject* arena = AddGameObject(1, "Arena", nullptr);
    GameObject* floor = AddGameObject(3, "Floor", arena->GetTransform());
    AddGameObject(5, "Tile", floor->GetTransform());
    AddGameObject(7, "Camera", nullptr);
    for (size_t i = 0; i < m_Written.size(); ++i)
    {
        // For i = 1 this writes "Floor" as 3 and its transform as 4.
        w.AddObject(m_WrittenIDs[i], *m_Written[i]);
        w.AddObject(m_WrittenIDs[i] + 1, *m_Written[i]->GetTransform());
    }
    std::string path = m_Dir + "/level1";
    ASSERT_TRUE(w.WriteToFile(path));
    // Takes "Floor" and "Tile" along with it. "Camera" is a root of its own, entry 3 of m_Written,
    // and needs its own call.
    DestroyGameObjectHierarchy(*arena);
    DestroyGameObjectHierarchy(*m_Written[3]);
    ASSERT_EQ(FindLiveGameObject("Arena"), nullptr);

    ZazavScene* scene = nullptr;
    LoadSceneOperation* op = Load(path, &scene);
    // The scene is handed out as soon as the load is queued, before any frame has run.
    ASSERT_NE(scene, nullptr);
    // RunFrames sleeps 2 ms a frame, so 1000 frames leave the preload thread about two seconds of
    // real time to read the file; it returns early once the load is done.
    ASSERT_TRUE(RunFrames(op, 1000));
    EXPECT_FALSE(op->HasFailed()) << op->GetErrorMessage().c_str();
    EXPECT_EQ(scene->GetLoadState(), ZazavScene::kLoaded);
    // Only "Arena" and "Camera" count; children are not roots.
    EXPECT_EQ(scene->GetRootCount(), 2u);

    GameObject* loadedArena = FindLiveGameObject("Arena");
    GameObject* loadedFloor = FindLiveGameObject("Floor");
    GameObject* loadedTile = FindLiveGameObject("Tile");
    GameObject* loadedCamera = FindLiveGameObject("Camera");
    ASSERT_NE(loadedArena, nullptr);
    ASSERT_NE(loadedFloor, nullptr);
    ASSERT_NE(loadedTile, nullptr);
    ASSERT_NE(loadedCamera, nullptr);
    ASSERT_NE(loadedArena->GetTransform(), nullptr);
    EXPECT_EQ(loadedArena->GetTransform()->GetParent(), nullptr);
    EXPECT_EQ(loadedCamera->GetTransform()->GetParent(), nullptr);
    EXPECT_EQ(loadedFloor->GetTransform()->GetParent(), loadedArena->GetTransform());
    EXPECT_EQ(loadedTile->GetTransform()->GetParent(), loadedFloor->GetTransform());
    ASSERT_EQ(loadedArena->GetTransform()->GetChildCount(), 1);
    EXPECT_EQ(loadedArena->GetTransform()->GetChild(0), loadedFloor->GetTransform());
    // Every object is integrated: live and out of the loading table.
    EXPECT_EQ(instance_id_map_detail::FindLive(loadedTile->GetInstanceID()), loadedTile);
    std::set<int32_t> loading;
    GetPersistentManager()->CollectLoadingIDs(loading);
    EXPECT_TRUE(loading.empty());
    // The scene file is closed once its objects are in.
    EXPECT_FALSE(GetPersistentManager()->IsStreamOpen(path));
}

TEST_F(PersistentSceneLoadTest, MissingSceneFileFailsTheLoad)
{
    std::string path = m_Dir + "/nosuch";
    std::string message = "Unknown error occurred while loading '" + path + "'.";
    LogCapture log;
    ZazavScene* scene = nullptr;
    LoadSceneOperation* op = Load(path, &scene);
    ASSERT_TRUE(RunFrames(op));
    EXPECT_TRUE(op->HasFailed());
    EXPECT_EQ(op->GetErrorMessage(), CoreString(message.c_str()));
    // Exactly one, so the failure is neither silent nor reported twice.
    EXPECT_EQ(log.Count(message.c_str()), 1u);
    // A failed load must also take its scene off the loading list.
    EXPECT_EQ(GetRuntimeSceneManager()->GetLoadingSceneCount(), 0u);
}

namespace
{
// Guards the two vectors below. The hook may run on the preload thread while the test reads them
// on its own.
std::mutex g_PreloadLock;
std::vector<std::string> g_PreloadDependencies;
std::vector<int32_t> g_PreloadList;
} // namespace

TEST_F(PersistentSceneLoadTest, SharedAssetsPreloadDataLoadsFirstThroughTheBundleHook)
{
    // "sharedassets1.assets": 1 the preload data listing 2, a prefab's game
    // object (3 its transform).
    SerializedFileWriter shared;
    GameObject* prefab = AddGameObject(2, "Prefab", nullptr);
    PreloadData* preload = Make<PreloadData>();
    // The reference points at the live prefab, so both objects must stay alive until the file is
    // written.
    preload->m_Assets.push_back(PPtr<Object>(prefab));
    preload->m_Dependencies.emplace_back("heroes", kMemString);
    shared.AddObject(1, *preload);
    shared.AddObject(2, *prefab);
    shared.AddObject(3, *prefab->GetTransform());
    std::string sharedPath = m_Dir + "/sharedassets1.assets";
    ASSERT_TRUE(shared.WriteToFile(sharedPath));
    DestroySingleObject(preload);
    DestroyGameObjectHierarchy(*prefab);
    // Makes "Arena" entry 0 below. The local IDs in this test are written as literals, so
    // m_WrittenIDs is not consulted.
    m_Written.clear();

    SerializedFileWriter scene;
    AddGameObject(1, "Arena", nullptr);
    scene.AddObject(1, *m_Written[0]);
    scene.AddObject(2, *m_Written[0]->GetTransform());
    std::string scenePath = m_Dir + "/level1";
    ASSERT_TRUE(scene.WriteToFile(scenePath));
    DestroyGameObjectHierarchy(*m_Written[0]);

    g_PreloadDependencies.clear();
    g_PreloadList.clear();
    // The lambda captures nothing and reports through the globals. Dependencies are appended while
    // the list is replaced, so a second call would leave "heroes" twice and fail the comparison
    // below.
    GetPreloadServices().collectPreloadObjects = [](const std::vector<CoreString>& dependencies,
                                                    dynamic_array<int32_t>& list) {
        std::lock_guard<std::mutex> guard(g_PreloadLock);
        for (const CoreString& d : dependencies)
            g_PreloadDependencies.push_back(d.c_str());
        g_PreloadList.assign(list.begin(), list.end());
    };
    ZazavScene* loaded = nullptr;
    LoadSceneOperation* op = GetRuntimeSceneManager()->LoadScene("Assets/Arena.zazav", scenePath.c_str(),
                                                                 sharedPath.c_str(), 1, kSceneLoadAdditive, false,
                                                                 &loaded);
    m_Ops.push_back(op);
    ASSERT_TRUE(RunFrames(op, 1000));
    GetPreloadServices().collectPreloadObjects = nullptr;
    EXPECT_FALSE(op->HasFailed()) << op->GetErrorMessage().c_str();
    std::lock_guard<std::mutex> guard(g_PreloadLock);
    EXPECT_EQ(g_PreloadDependencies, std::vector<std::string>{"heroes"});
    // One entry: the prefab is listed, its transform is not.
    ASSERT_EQ(g_PreloadList.size(), 1u);
    // The listed asset was read and integrated.
    Object* loadedAsset = instance_id_map_detail::FindLive(g_PreloadList[0]);
    ASSERT_NE(loadedAsset, nullptr);
    ASSERT_TRUE(loadedAsset->Is<GameObject>());
    EXPECT_STREQ(static_cast<GameObject*>(loadedAsset)->GetName(), "Prefab");
    EXPECT_NE(FindLiveGameObject("Arena"), nullptr);
}
