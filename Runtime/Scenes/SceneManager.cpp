#include "Runtime/Scenes/SceneManager.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Player/UnloadUnusedAssets.h"
#include "Runtime/Scenes/LoadSceneOperation.h"
#include "Runtime/Scenes/PreloadManager.h"
#include "Runtime/Scenes/PreloadPersistence.h"
#include "Runtime/Scenes/PreloadServices.h"
#include "Runtime/Scenes/ZazavScene.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

// Sections: the instance and its hooks - resolving and loading - activation
// - level managers - unloading - objects that survive single loads - roots.

namespace
{
RuntimeSceneManager* g_SceneManager = nullptr;

void InitializeSceneManager(void*)
{
    CreateRuntimeSceneManager();
}
void CleanupSceneManager(void*)
{
    DestroyRuntimeSceneManager();
}
RegisterInitializeCleanup s_SceneManagerRecord(&InitializeSceneManager, &CleanupSceneManager, 0);

ZazavScene* HookActiveScene()
{
    return g_SceneManager != nullptr ? g_SceneManager->GetActiveScene() : nullptr;
}
ZazavScene* HookIntegratingScene()
{
    return g_SceneManager != nullptr ? g_SceneManager->GetIntegratingScene() : nullptr;
}
const TransformSceneHooks kTransformHooks = {&RuntimeSceneManager::AddRootToScene,
                                             &RuntimeSceneManager::RemoveRootFromScene, &HookActiveScene,
                                             &HookIntegratingScene};

void OnSceneLoaded(int scene, AwakeQueue&, int loadMode)
{
    if (GetPreloadServices().sceneLoaded != nullptr)
        GetPreloadServices().sceneLoaded(scene, loadMode);
}
void OnSceneUnloaded(int scene)
{
    if (GetPreloadServices().sceneUnloaded != nullptr)
        GetPreloadServices().sceneUnloaded(scene);
}
void OnActiveSceneChanged(int previous, int current)
{
    if (GetPreloadServices().activeSceneChanged != nullptr)
        GetPreloadServices().activeSceneChanged(previous, current);
}
void OnUnusedAssetSweep(CollectorWalker& walker)
{
    if (g_SceneManager == nullptr)
        return;
    for (size_t i = 0; i < g_SceneManager->GetSceneCount(); ++i)
        for (int k = 0; k < ZazavScene::kLevelManagerCount; ++k)
            walker.MarkInstanceID(g_SceneManager->GetSceneAt(i)->GetLevelManagerID(k));
}

Object* LiveObject(int32_t id)
{
    return id != 0 ? instance_id_map_detail::FindLive(id) : nullptr;
}

void DestroySceneRoots(ZazavScene* scene)
{
    while (Transform* root = scene->GetFirstRoot())
    {
        DestroyObjectChecked(root->GetGameObjectPtr(), false);
        // A root whose destruction left it listed must not stop the loop.
        if (scene->GetFirstRoot() == root)
            ZazavScene::RemoveRoot(root);
    }
}

template <class T>
bool RemoveOne(dynamic_array<T>& list, T value)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == value)
        {
            list.erase(list.begin() + i);
            return true;
        }
    return false;
}
} // namespace

RuntimeSceneManager* GetRuntimeSceneManager()
{
    return g_SceneManager;
}

void CreateRuntimeSceneManager()
{
    if (g_SceneManager == nullptr)
        g_SceneManager = NewWithLabel<RuntimeSceneManager>(kMemSceneManager);
}

void DestroyRuntimeSceneManager()
{
    DeleteObjectWithLabel(g_SceneManager, kMemSceneManager);
    g_SceneManager = nullptr;
}

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemDynamicArray), m_LoadingScenes(kMemDynamicArray), m_IntegrationStack(kMemDynamicArray),
      m_DontDestroyOnLoad(kMemDynamicArray)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.garbageCollectionRoots.Register(&OnUnusedAssetSweep);
    callbacks.afterAwakeOfLoadedScene.Register(&OnSceneLoaded);
    callbacks.sceneUnloaded.Register(&OnSceneUnloaded);
    callbacks.activeSceneChanged.Register(&OnActiveSceneChanged);
    SetTransformSceneHooks(&kTransformHooks);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    SetTransformSceneHooks(nullptr);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.garbageCollectionRoots.Unregister(&OnUnusedAssetSweep);
    callbacks.afterAwakeOfLoadedScene.Unregister(&OnSceneLoaded);
    callbacks.sceneUnloaded.Unregister(&OnSceneUnloaded);
    callbacks.activeSceneChanged.Unregister(&OnActiveSceneChanged);
    for (ZazavScene* s : m_LoadingScenes)
        s->Release();
    for (ZazavScene* s : m_Scenes)
        s->Release();
}

// ---------------------------------------------------------------------------
// Resolving and loading

bool RuntimeSceneManager::ResolveScene(const char* name, int buildIndex, ResolvedScene& out)
{
    out = ResolvedScene();
    const BuildSettings* settings = GetBuildSettingsIfExists();
    const int count = settings != nullptr ? settings->GetSceneCount() : 0;
    if (buildIndex == -1)
    {
        PreloadServices& services = GetPreloadServices();
        IPreloadPersistence* pm = GetPreloadPersistence();
        CoreString path;
        CoreString file;
        if (services.findSceneInBundles != nullptr && services.findSceneInBundles(name, path, file) &&
            pm != nullptr && pm->IsExternalStream(file.c_str()))
        {
            out.path = path;
            out.sceneFile = file;
            out.sharedAssetsPath = file;
            out.sharedAssetsPath.append(".sharedAssets", 13);
            return true;
        }
        int index = settings != nullptr ? settings->GetSceneIndex(name) : -1;
        if (index >= 0 && index < count)
        {
            out.path = settings->GetScenePathAt(index);
            out.sceneFile = settings->GetLevelFileName(index);
            out.buildIndex = index;
        }
    }
    else if (uint32_t(buildIndex) < uint32_t(count))
    {
        out.path = settings->GetScenePathAt(buildIndex);
        out.sceneFile = settings->GetLevelFileName(buildIndex);
        out.buildIndex = buildIndex;
    }
    if (out.path.empty() && out.sceneFile.empty())
        return false;
    char shared[64];
    snprintf(shared, sizeof(shared), "sharedassets%d.assets", out.buildIndex);
    out.sharedAssetsPath = shared;
    return true;
}

LoadSceneOperation* RuntimeSceneManager::LoadSceneAsyncNameIndexInternal(const char* name, int buildIndex,
                                                                         bool isAdditive, bool mustCompleteNextFrame)
{
    if (name == nullptr)
        name = "";
    ResolvedScene scene;
    if (!ResolveScene(name, buildIndex, scene))
    {
        if (buildIndex < 0 && name[0] != '\0')
            LogErrorF("Scene '%s' couldn't be loaded because it has not been added to the build settings or the "
                      "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build "
                      "Settings...",
                      name);
        else if (buildIndex < 0)
            LogErrorF("Cannot load scene: Invalid scene name (empty string) and invalid build index %d", buildIndex);
        else
            LogErrorF("Scene with build index: %d couldn't be loaded because it has not been added to the build "
                      "settings.\nTo add a scene to the build settings use the menu File->Build Settings...",
                      buildIndex);
        return nullptr;
    }
    return LoadScene(scene.path.c_str(), scene.sceneFile.c_str(), scene.sharedAssetsPath.c_str(), scene.buildIndex,
                     isAdditive ? kSceneLoadAdditive : kSceneLoadSingle, mustCompleteNextFrame);
}

LoadSceneOperation* RuntimeSceneManager::LoadScene(const char* path, const char* sceneFile,
                                                   const char* sharedAssetsPath, int buildIndex, int loadMode,
                                                   bool mustCompleteNextFrame, ZazavScene** outScene)
{
    ZazavScene* scene = ZazavScene::Create(path, sharedAssetsPath, buildIndex);
    m_Scenes.push_back(scene); // its creation reference
    LoadSceneOperation* op =
        NewWithLabel<LoadSceneOperation>(kMemAsyncOperation, scene, sceneFile, loadMode, mustCompleteNextFrame);
    scene->SetLoadState(ZazavScene::kLoading);
    scene->AddRef();
    m_LoadingScenes.push_back(scene);
    GetPreloadManager().AddToQueue(op);
    if (loadMode == kSceneLoadSingle)
        UnloadUnusedAssetsAsync(1)->Release();
    if (outScene != nullptr)
        *outScene = scene;
    return op;
}

ZazavScene* RuntimeSceneManager::LoadSceneSync(const char* path, const char* sceneFile, const char* sharedAssetsPath,
                                               int buildIndex, int loadMode)
{
    ZazavScene* scene = nullptr;
    LoadSceneOperation* op = LoadScene(path, sceneFile, sharedAssetsPath, buildIndex, loadMode, true, &scene);
    GetPreloadManager().CompleteAll();
    bool failed = op->HasFailed() || !op->IsDone();
    op->Release();
    return failed ? nullptr : scene;
}

ZazavScene* RuntimeSceneManager::CreateAndActivateEmptyScene()
{
    ZazavScene* scene = ZazavScene::Create("", "", -1);
    m_Scenes.push_back(scene);
    AwakeQueue empty(kMemTempAlloc);
    FindOrCreateLevelManagers(scene, empty);
    scene->SetLoadState(ZazavScene::kLoaded);
    SetActiveScene(scene);
    return scene;
}

// ---------------------------------------------------------------------------
// Activation

bool RuntimeSceneManager::SetActiveScene(ZazavScene* scene)
{
    if (scene == nullptr || scene->GetLoadState() != ZazavScene::kLoaded || scene == m_ActiveScene)
        return false;
    ZazavScene* previous = m_ActiveScene;
    m_ActiveScene = scene;
    InstallLevelManagers(scene);
    GetGlobalCallbacks().activeSceneChanged.Invoke(previous != nullptr ? previous->GetHandle() : 0,
                                                   scene->GetHandle());
    return true;
}

ZazavScene* RuntimeSceneManager::GetActiveScene() const
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return GetIntegratingScene();
}

ZazavScene* RuntimeSceneManager::GetIntegratingScene() const
{
    return m_IntegrationStack.empty() ? nullptr : m_IntegrationStack.back();
}

void RuntimeSceneManager::GetLoadedScenes(dynamic_array<ZazavScene*>& out) const
{
    for (ZazavScene* s : m_Scenes)
        if (s->GetLoadState() != ZazavScene::kNotLoaded)
            out.push_back(s);
}

ZazavScene* RuntimeSceneManager::GetSceneByHandle(int32_t handle) const
{
    for (ZazavScene* s : m_Scenes)
        if (s->GetHandle() == handle)
            return s;
    return nullptr;
}

void RuntimeSceneManager::PushIntegratingScene(ZazavScene* scene)
{
    m_IntegrationStack.push_back(scene);
}

void RuntimeSceneManager::RemoveFromLoadingList(ZazavScene* scene)
{
    if (RemoveOne(m_LoadingScenes, scene))
        scene->Release();
}

void RuntimeSceneManager::RemoveFromSceneList(ZazavScene* scene)
{
    if (RemoveOne(m_Scenes, scene))
        scene->Release();
}

void RuntimeSceneManager::FinishSceneLoad(ZazavScene* scene)
{
    if (m_IntegrationStack.empty())
        return;
    ZazavScene* top = m_IntegrationStack.back();
    top->SetLoadState(ZazavScene::kLoaded);
    RemoveFromLoadingList(scene);
    m_IntegrationStack.pop_back();
    if (m_ActiveScene == nullptr)
        SetActiveScene(top);
}

void RuntimeSceneManager::AbandonSceneLoad(ZazavScene* scene)
{
    if (!m_IntegrationStack.empty() && m_IntegrationStack.back() == scene)
        m_IntegrationStack.pop_back();
    scene->SetLoadState(ZazavScene::kNotLoaded);
    // Whatever was read joined this scene's roots; it goes with it.
    DestroySceneRoots(scene);
    DestroyLevelManagers(scene);
    if (m_ActiveScene == scene)
        m_ActiveScene = nullptr;
    RemoveFromLoadingList(scene);
    RemoveFromSceneList(scene);
}

// ---------------------------------------------------------------------------
// Level managers

void RuntimeSceneManager::FindOrCreateLevelManagers(ZazavScene* scene, AwakeQueue& queue)
{
    ManagerContext& context = GetManagerContext();
    for (int i = 0; i < ZazavScene::kLevelManagerCount; ++i)
        scene->SetLevelManagerID(i, 0);
    for (int i = 0; i < ZazavScene::kLevelManagerCount; ++i)
    {
        const TypeRecord* type = context.types[kManagerOcclusionCullingSettings + i];
        if (type == nullptr)
            continue;
        for (const AwakeQueueItem& item : queue.Queue(0))
        {
            const TypeRecord* itemType = item.type != nullptr ? item.type : item.object->GetTypeRecord();
            if (itemType != type)
                continue;
            if (scene->GetLevelManagerID(i) == 0)
                scene->SetLevelManagerID(i, item.instanceID);
            else
                LogErrorF("Multiple managers are loaded of type: %s", type->className);
        }
    }
    for (int i = 0; i < ZazavScene::kLevelManagerCount; ++i)
    {
        const TypeRecord* type = context.types[kManagerOcclusionCullingSettings + i];
        if (type == nullptr || LiveObject(scene->GetLevelManagerID(i)) != nullptr)
            continue;
        Object* manager = Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        manager->Reset();
        manager->AfterLoad(0);
        manager->SetName(type->className);
        scene->SetLevelManagerID(i, manager->GetInstanceID());
    }
}

void RuntimeSceneManager::InstallLevelManagers(ZazavScene* scene)
{
    for (int i = 0; i < ZazavScene::kLevelManagerCount; ++i)
    {
        Object* o = LiveObject(scene->GetLevelManagerID(i));
        if (o != nullptr && o->Is<GameManager>())
            SetManagerInSlot(kManagerOcclusionCullingSettings + i, static_cast<GameManager*>(o));
    }
}

GameManager* RuntimeSceneManager::GetLevelManager(ZazavScene* scene, int slot) const
{
    if (scene == nullptr || slot < kManagerOcclusionCullingSettings || slot > kManagerNavMeshSettings)
        return nullptr;
    Object* o = LiveObject(scene->GetLevelManagerID(slot - kManagerOcclusionCullingSettings));
    return o != nullptr && o->Is<GameManager>() ? static_cast<GameManager*>(o) : nullptr;
}

void RuntimeSceneManager::DestroyLevelManagers(ZazavScene* scene)
{
    for (int i = 0; i < ZazavScene::kLevelManagerCount; ++i)
    {
        DestroyObjectChecked(LiveObject(scene->GetLevelManagerID(i)), false);
        scene->SetLevelManagerID(i, 0);
    }
}

// ---------------------------------------------------------------------------
// Unloading

void RuntimeSceneManager::UnloadSceneInternal(ZazavScene* scene)
{
    if (scene == m_ActiveScene)
    {
        ZazavScene* next = nullptr;
        for (ZazavScene* s : m_Scenes)
            if (s != scene && s->GetLoadState() == ZazavScene::kLoaded)
            {
                next = s;
                break;
            }
        // With no other loaded scene the unloaded one must not stay active.
        if (next == nullptr || !SetActiveScene(next))
            m_ActiveScene = nullptr;
    }
    DestroySceneRoots(scene);
    GetGlobalCallbacks().sceneUnloaded.Invoke(scene->GetHandle());
    DestroyLevelManagers(scene);
    scene->SetLoadState(ZazavScene::kNotLoaded);
}

bool RuntimeSceneManager::CanUnloadScene(ZazavScene* scene) const
{
    bool listed = false;
    for (ZazavScene* s : m_Scenes)
        listed = listed || s == scene;
    if (!listed)
        return false;
    int state = scene->GetLoadState();
    if (state == ZazavScene::kLoading || state == ZazavScene::kUnloading)
        return false;
    if (state != ZazavScene::kLoaded)
        return true;
    int loaded = 0;
    for (ZazavScene* s : m_Scenes)
        loaded += s->GetLoadState() == ZazavScene::kLoaded ? 1 : 0;
    if (loaded == 1)
    {
        LogWarningF("Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                    "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                    scene->GetPath().c_str(), scene->GetBuildIndex());
        return false;
    }
    return true;
}

bool RuntimeSceneManager::UnloadScene(ZazavScene* scene)
{
    if (!CanUnloadScene(scene))
        return false;
    scene->SetLoadState(ZazavScene::kUnloading);
    UnloadSceneInternal(scene);
    RemoveFromSceneList(scene);
    return true;
}

void RuntimeSceneManager::MergeScenes(ZazavScene* source, ZazavScene* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return;
    source->MoveRootsTo(*destination);
    UnloadScene(source);
}

void RuntimeSceneManager::UnloadAllScenes()
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->GetLoadState() == ZazavScene::kLoaded)
            GetGlobalCallbacks().sceneUnloaded.Invoke(m_Scenes[i]->GetHandle());
    dynamic_array<ZazavScene*> kept(kMemDynamicArray);
    dynamic_array<ZazavScene*> old(kMemDynamicArray);
    old.swap(m_Scenes);
    for (ZazavScene* s : old)
    {
        if (s->GetLoadState() == ZazavScene::kLoaded)
        {
            DestroyLevelManagers(s);
            s->DetachRoots();
            s->Release();
        }
        else if (s->GetLoadState() == ZazavScene::kLoading)
            kept.push_back(s);
        else
            s->Release();
    }
    // Scenes created while the callbacks ran stay listed.
    for (ZazavScene* s : m_Scenes)
        kept.push_back(s);
    m_Scenes.swap(kept);
    m_ActiveScene = nullptr;
}

void RuntimeSceneManager::UnloadLoadingScenes()
{
    dynamic_array<ZazavScene*> loading(kMemDynamicArray);
    loading.swap(m_LoadingScenes);
    for (ZazavScene* s : loading)
    {
        // The scene list's reference keeps it alive through the unload.
        s->Release();
        UnloadSceneInternal(s);
        RemoveFromSceneList(s);
    }
}

void UnloadPreviousScenes()
{
    uint64_t start = GetPreloadTicks();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedInstanceIDs(TypeOf<GameObject>(), ids, false);
    auto doomed = [](Object* o) { return o != nullptr && (o->GetHideFlags() & 4) == 0 && !o->IsPersistent(); };
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t id : ids)
        {
            GameObject* go = static_cast<GameObject*>(LiveObject(id));
            if (!doomed(go))
                continue;
            Transform* t = go->GetTransform();
            if (t != nullptr && t->GetParent() != nullptr)
            {
                // A child whose root survives stays with it, whether or not
                // the survivors' reference walk reached it.
                Transform* root = t;
                while (root->GetParent() != nullptr)
                    root = root->GetParent();
                if (pass == 0 || !doomed(root->GetGameObjectPtr()))
                    continue;
            }
            DestroyGameObjectHierarchy(*go);
        }
    if (g_SceneManager != nullptr)
        g_SceneManager->UnloadAllScenes();
    PrintConsole("UnloadTime: %f ms\n", double(TicksToMilliseconds(GetPreloadTicks() - start)));
}

// ---------------------------------------------------------------------------
// Objects that survive single loads

bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* go = nullptr;
    if (object != nullptr && object->Is<GameObject>())
        go = static_cast<GameObject*>(object);
    else if (object != nullptr && object->Is<Zazav::Component>())
        go = static_cast<Zazav::Component*>(object)->GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    if (go == nullptr || (t != nullptr && t->GetParent() != nullptr))
    {
        LogWarningF("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
        return false;
    }
    m_DontDestroyOnLoad.push_back(go->GetInstanceID());
    if (t != nullptr)
        ZazavScene::RemoveRoot(t);
    return true;
}

void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(InstanceIDSet& out)
{
    out = InstanceIDSet(kMemTempAlloc);
    for (size_t i = 0; i < m_DontDestroyOnLoad.size();)
    {
        Object* o = LiveObject(m_DontDestroyOnLoad[i]);
        if (o == nullptr)
        {
            m_DontDestroyOnLoad[i] = m_DontDestroyOnLoad.back();
            m_DontDestroyOnLoad.pop_back();
            continue;
        }
        CollectReferencedObjects(*o, out);
        ++i;
    }
}

// ---------------------------------------------------------------------------
// Roots

void RuntimeSceneManager::AddRootToScene(ZazavScene* scene, Transform* transform)
{
    if (scene != nullptr && transform != nullptr)
        scene->AddRoot(transform);
}

void RuntimeSceneManager::RemoveRootFromScene(Transform* transform)
{
    if (transform != nullptr)
        ZazavScene::RemoveRoot(transform);
}
