/*
 * Implements the fake persistence and the fixture that scene tests share. The fake keeps files as
 * lists of class names and local IDs; reading one creates bare objects, parks them in a loading
 * table and leaves them unregistered until they are integrated or moved to an awake queue. Where
 * both locks are needed, the load mutex is taken before the integration mutex. The fixture builds
 * the object world, connects the fake and a test clock to the preload code, and takes it all down
 * in an order that stops the preload thread first.
 */
#include "tests/Runtime/Scenes/LoadOperations/SceneTestSupport.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Scenes/PreloadData.h"
#include "Runtime/Scenes/PreloadManager.h"
#include "Runtime/Scenes/PreloadServices.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Objects/Managers/RecordingTransfer.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

// Build indices received by listeners, one entry per listener and message. SetUp clears it between
// tests.
std::vector<int> g_LevelWasLoaded;

namespace
{
// The class is registered as "RenderSettings", and that is the name AddFile needs, because the
// fake looks types up by registered name.
class TestRenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(TestRenderSettings)
public:
    using LevelGameManager::LevelGameManager;
};
class TestTexture : public NamedObject
{
    DECLARE_OBJECT_CLASS(TestTexture)
public:
    using NamedObject::NamedObject;
};
class TestMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(TestMaterial)
public:
    using NamedObject::NamedObject;
};
class TestGlobalManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TestGlobalManager)
public:
    using GlobalGameManager::GlobalGameManager;
};

// Runs once for each listener the message reaches. The payload is the build index, registered as
// an int in SetUp.
void RecordLevelLoaded(Object*, int, MessageData& data)
{
    g_LevelWasLoaded.push_back(int(data.data));
}

} // namespace

// ---------------------------------------------------------------------------
// FakePersistence

FakePersistence::FakePersistence() = default;

FakePersistence::~FakePersistence()
{
    // Whatever is still here was read but never integrated, so it was never registered and needs
    // this form of deletion.
    for (auto& entry : m_Loading)
        DeleteUnregisteredObject(entry.second);
}

// Numbers objects from 1, each game object directly followed by its transform: two game objects
// take 1 to 4 and the first extra class gets 5. A second call for the same path appends and starts
// again at 1, so local IDs would repeat.
void FakePersistence::AddFile(const std::string& path, int gameObjects, const std::vector<std::string>& extraClasses)
{
    std::vector<FakeFileObject>& file = m_Files[path];
    int64_t local = 1;
    for (int i = 0; i < gameObjects; ++i)
    {
        file.push_back(FakeFileObject{"GameObject", local++});
        file.push_back(FakeFileObject{"Transform", local++});
    }
    for (const std::string& c : extraClasses)
        file.push_back(FakeFileObject{c, local++});
}

// Returns null for an unknown file or ID. The pointer goes into the file's vector and lasts only
// until that file is extended.
const FakeFileObject* FakePersistence::Find(const std::string& path, int64_t localID) const
{
    auto it = m_Files.find(path);
    if (it == m_Files.end())
        return nullptr;
    for (const FakeFileObject& o : it->second)
        if (o.localID == localID)
            return &o;
    return nullptr;
}

std::vector<std::string> FakePersistence::UnloadedStreams()
{
    Mutex::AutoLock lock(m_LoadMutex);
    return m_Unloaded;
}

size_t FakePersistence::LoadingCount()
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    return m_Loading.size();
}

// Creates the object for one stored entry and parks it in m_Loading. Callers in this class hold
// m_LoadMutex. Null means that there is no such entry or that creation failed.
Object* FakePersistence::Produce(const std::string& path, int64_t localID, int32_t id)
{
    const FakeFileObject* stored = Find(path, localID);
    if (stored == nullptr)
        return nullptr;
    Mutex::AutoLock lock(m_IntegrationMutex);
    // An object that is already loading is returned again, so one ID never gets two objects.
    if (m_Loading.count(id) != 0)
        return m_Loading[id];
    const TypeRecord* type = TypeRegistry::FindTypeByName(stored->className.c_str());
    Object* o = Object::CreateByType(type, id, kMemBaseObject, kCreateObjectFromLoadingThread);
    if (o == nullptr)
        return nullptr;
    // There are no stored fields to read, so the active flag is set by hand.
    if (o->Is<GameObject>())
        static_cast<GameObject*>(o)->SetSelfActiveFlagInternal(true);
    if (o->Is<Transform>())
    {
        o->Reset();
        // Its game object was produced just before, under the previous local id.
        for (auto& entry : m_Loading)
            if (entry.second->Is<GameObject>() && static_cast<GameObject*>(entry.second)->GetComponentCount() == 0)
            {
                // The game object now has a component, so later transforms pass it by and each
                // finds its own.
                static_cast<GameObject*>(entry.second)->AddComponentNoNotify(static_cast<Transform*>(o));
                break;
            }
    }
    m_Loading[id] = o;
    return o;
}

// Integrates one read object. The caller must hold m_IntegrationMutex, and this method releases
// it, even when the ID is not loading.
void FakePersistence::TakeReadObject(int32_t instanceID)
{
    Object* o = nullptr;
    auto it = m_Loading.find(instanceID);
    if (it != m_Loading.end())
    {
        o = it->second;
        m_Loading.erase(it);
        // Registration makes the object visible to other threads, hence the object mutex. It is
        // released again before AfterLoad runs.
        Mutex::AutoLock lock(GetObjectMutex());
        Object::RegisterWithTypeIndex(o);
    }
    // Released before AfterLoad, so that call is free to use methods that take this mutex.
    m_IntegrationMutex.Unlock();
    if (o == nullptr)
        return;
    ++m_Integrated;
    o->AfterLoad(3);
    // Moves the test clock instead of waiting, so a test can make each integration cost a set
    // time.
    if (m_Clock != nullptr && m_CostMs != 0)
        m_Clock->AdvanceMs(m_CostMs);
}

// Gives the same pair the same ID every time. New IDs go up by 2, and both maps are filled
// together so that ReadObject can go back from ID to file. LoadFileCompletely calls this with
// m_LoadMutex already held, so the mutex must allow nested locking by one thread.
int32_t FakePersistence::InstanceIDForPathAndLocalID(const char* path, int64_t localID)
{
    Mutex::AutoLock lock(m_LoadMutex);
    auto key = std::make_pair(std::string(path), localID);
    auto it = m_IDs.find(key);
    if (it != m_IDs.end())
        return it->second;
    m_HighestID += 2;
    m_IDs[key] = m_HighestID;
    m_Identifiers[m_HighestID] = key;
    return m_HighestID;
}

Object* FakePersistence::ReadObject(int32_t instanceID)
{
    Mutex::AutoLock lock(m_LoadMutex);
    auto it = m_Identifiers.find(instanceID);
    return it == m_Identifiers.end() ? nullptr : Produce(it->second.first, it->second.second, instanceID);
}

bool FakePersistence::LocalIDsInFile(const char* path, dynamic_array<int64_t>& localIDs,
                                     dynamic_array<const TypeRecord*>& types)
{
    // Lets a test hold the loading thread at a known point: it signals its arrival, then waits for
    // release. This happens before m_LoadMutex is taken, so other threads can use the fake
    // meanwhile.
    if (!m_Blocked.empty() && m_Blocked == path)
    {
        m_BlockReached.Signal();
        m_BlockRelease.WaitForSignal();
    }
    Mutex::AutoLock lock(m_LoadMutex);
    auto it = m_Files.find(path);
    // Leaves both output arrays untouched on failure; on success they grow in step, one ID and one
    // type per object.
    if (it == m_Files.end() || std::find(m_TooNew.begin(), m_TooNew.end(), path) != m_TooNew.end())
        return false;
    for (const FakeFileObject& o : it->second)
    {
        localIDs.push_back(o.localID);
        types.push_back(TypeRegistry::FindTypeByName(o.className.c_str()));
    }
    return true;
}

// Gives an empty text for a file that can be loaded. Text beyond the buffer is cut off.
CoreString FakePersistence::LoadErrorMessage(const char* path)
{
    char text[512];
    if (std::find(m_TooNew.begin(), m_TooNew.end(), path) != m_TooNew.end())
        snprintf(text, sizeof(text),
                 "Failed to load '%s' because its serialized file version is higher than what this version of Zazav "
                 "supports.",
                 path);
    else if (m_Files.count(path) == 0)
        snprintf(text, sizeof(text), "Unknown error occurred while loading '%s'.", path);
    else
        text[0] = '\0';
    return CoreString(text);
}

void FakePersistence::LoadObjects(const int32_t* ids, size_t count, PreloadProgress& progress)
{
    Mutex::AutoLock lock(m_LoadMutex);
    for (size_t i = 0; i < count; ++i)
    {
        // Counts before the lookup, so unknown IDs advance the progress too.
        progress.Step();
        auto it = m_Identifiers.find(ids[i]);
        if (it == m_Identifiers.end())
            continue;
        Object* o = Produce(it->second.first, it->second.second, ids[i]);
        if (o != nullptr && progress.objectCallback != nullptr)
            progress.objectCallback(o, progress.userData);
    }
}

// Returns true on failure, the reverse of LocalIDsInFile. A count of -1 reads the whole file and
// ignores localIDs.
bool FakePersistence::LoadFileCompletely(const char* path, dynamic_array<int32_t>* outIDs, const int64_t* localIDs,
                                         int count, bool preallocate, PreloadProgress& progress)
{
    Mutex::AutoLock lock(m_LoadMutex);
    auto it = m_Files.find(path);
    if (it == m_Files.end())
        return true;
    std::vector<int64_t> locals;
    if (count == -1)
    {
        for (const FakeFileObject& o : it->second)
            locals.push_back(o.localID);
        // Only a whole-file read extends the total; with an explicit list the total is left as the
        // caller set it.
        progress.total += float(locals.size());
    }
    else
        locals.assign(localIDs, localIDs + count);
    int64_t highest = 0;
    for (int64_t l : locals)
        highest = std::max(highest, l);
    // Reserves a block in one go. If the highest ID is 10 and the local IDs are 1 to 4, first is
    // 12, the objects get 14, 16, 18 and 20, and the highest ID becomes 20. These IDs are not
    // entered in the maps, so ReadObject does not find them.
    int32_t first = m_HighestID + 2;
    if (preallocate)
        m_HighestID = first + int32_t(2 * highest);
    for (int64_t l : locals)
    {
        progress.Step();
        int32_t id = preallocate ? first + int32_t(2 * l) : InstanceIDForPathAndLocalID(path, l);
        if (!preallocate)
        {
            Mutex::AutoLock objects(GetObjectMutex());
            // An object that is already live is not read again. Its ID becomes 0, which is still
            // written to outIDs so that entries keep matching the local IDs by position.
            if (instance_id_map_detail::FindLive(id) != nullptr)
                id = 0;
        }
        if (outIDs != nullptr)
            outIDs->push_back(id);
        if (id == 0)
            continue;
        Object* o = Produce(path, l, id);
        if (o != nullptr && progress.objectCallback != nullptr)
            progress.objectCallback(o, progress.userData);
    }
    return false;
}

void FakePersistence::CollectLoadingIDs(dynamic_array<int32_t>& out)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    for (auto& entry : m_Loading)
        out.push_back(entry.first);
}

Object* FakePersistence::LoadingObjectForID(int32_t instanceID)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    auto it = m_Loading.find(instanceID);
    return it == m_Loading.end() ? nullptr : it->second;
}

// Hands the objects over to the queue: each leaves the loading table, so TakeReadObject will no
// longer find it. IDs that are not loading are skipped.
void FakePersistence::QueueLoadingObjects(const int32_t* ids, size_t count, AwakeQueue& queue)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    for (size_t i = 0; i < count; ++i)
    {
        auto it = m_Loading.find(ids[i]);
        if (it == m_Loading.end())
            continue;
        queue.Add(*it->second);
        m_Loading.erase(it);
    }
}

bool FakePersistence::IsExternalStream(const char* path)
{
    Mutex::AutoLock lock(m_LoadMutex);
    return std::find(m_External.begin(), m_External.end(), path) != m_External.end();
}

void FakePersistence::UnloadStream(const char* path)
{
    Mutex::AutoLock lock(m_LoadMutex);
    // Only notes the path for UnloadedStreams; the file itself stays loadable.
    m_Unloaded.push_back(path);
}

// ---------------------------------------------------------------------------
// The fixture

void SceneTest::SetUp()
{
    // Classes can be registered only between this call and FinishTestObjectWorld, and the manager
    // context is filled after that, when its types can be found.
    BeginTestObjectWorld();
    NamedObject::RegisterClass();
    Transform::RegisterClass();
    GameManager::RegisterClass();
    BuildSettings::RegisterClass();
    PreloadData::RegisterClass();
    RegisterObjectClass<LevelListener, Zazav::Component>("LevelListener", "", 330, false);
    RegisterObjectClass<TestRenderSettings, LevelGameManager>("RenderSettings", "", 104, false);
    RegisterObjectClass<TestTexture, NamedObject>("Texture", "", 27, false);
    RegisterObjectClass<TestMaterial, NamedObject>("Material", "", 21, false);
    RegisterObjectClass<TestGlobalManager, GlobalGameManager>("TestGlobalManager", "", 331, false);
    FinishTestObjectWorld([](MessageHandler& h) {
        h.RegisterMessageCallback(TypeOf<LevelListener>(), kOnLevelWasLoaded, &RecordLevelLoaded, TypeOf<int>());
    });
    FillManagerContext();
    g_LevelWasLoaded.clear();

    SetPlatformClock(&m_Clock);
    // The fake must advance the same clock the preload code reads, or integration costs would go
    // unnoticed.
    m_Persistence.SetClock(&m_Clock);
    SetPreloadPersistence(&m_Persistence);
    CreateRuntimeSceneManager();
}

void SceneTest::TearDown()
{
    // The thread goes first, as it may still be using the persistence, the hooks and the scenes
    // dismantled below.
    StopPreloadManager();
    DestroyPreloadManager();
    // Scenes whose load was cut short are still listed and have to go before their manager does.
    if (RuntimeSceneManager* m = GetRuntimeSceneManager())
        m->UnloadLoadingScenes();
    DestroyRuntimeSceneManager();
    GetPreloadServices() = PreloadServices();
    // The persistence and the clock belong to the fixture, so the global pointers must not outlive
    // it.
    SetPreloadPersistence(nullptr);
    SetPlatformClock(nullptr);

    ClearManagerContext();
    DestroyRootHierarchies(&DestroyGameObjectHierarchy);
    DestroyAllTestObjects();
    EndTestObjectWorld();
}

// Plays the main loop until the operation is done or the frames run out, and returns whether it
// finished. With zero frames it just reports the current state.
bool SceneTest::RunFrames(AsyncOperation* op, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        GetPreloadManager().UpdatePreloading();
        if (op->IsDone())
            return true;
        // A real pause that gives the preload thread time to work between frames.
        ThreadSleep(0.002);
    }
    // Looks once more, since the operation may have finished during the last pause.
    return op->IsDone();
}

// Makes an active root with a transform and a level listener. Once activated it belongs to the
// active scene, so create that scene first.
GameObject* SceneTest::MakeRoot(const char* name)
{
    GameObject* go =
        static_cast<GameObject*>(Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->SetName(name);
    Transform* t =
        static_cast<Transform*>(Object::CreateByType(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    t->Reset();
    go->AddComponentInternal(t);
    go->AddComponentInternal(static_cast<Zazav::Component*>(
        Object::CreateByType(TypeOf<LevelListener>(), 0, kMemBaseObject, kCreateObjectDefault)));
    go->Activate();
    return go;
}

// Fills the settings by reading a hand-made field tree, the way stored data would arrive. A
// scene's position in the list is its build index.
void SceneTest::InstallBuildSettings(const std::vector<std::string>& scenes)
{
    BuildSettings* settings = static_cast<BuildSettings*>(
        Object::CreateByType(TypeOf<BuildSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    FieldNode root = FieldNode::Struct(
        "Base", "BuildSettings", {FieldNode::StringVector("scenes", scenes), FieldNode::String("m_Version", "5.5.1p4")});
    root.version = 2;
    RecordingTransfer read(RecordingTransfer::kRead);
    read.SetStored(root);
    read.TransferRoot(*settings, "BuildSettings");
    // Runs after the fields are in and before the settings are installed for others to use.
    settings->AfterLoad(0);
    SetManagerInSlot(kManagerBuildSettings, settings);
}
