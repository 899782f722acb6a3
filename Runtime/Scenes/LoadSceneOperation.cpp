/*
 * Carries one scene load from the loading thread to the main thread. Perform reads the shared
 * assets' preload list, the shared assets and the scene file, and puts the objects that must wake
 * together into m_AwakeQueue. IntegrateTimeSliced then works off the remaining integration in
 * slices, and IntegrateMainThread wakes the queue, clearing out the previous scenes first unless
 * the load is additive. A failure in Perform travels in m_Failed and m_ErrorMessage, and the
 * main-thread step still runs to take the scene out of the manager.
 */
#include "Runtime/Scenes/LoadSceneOperation.h"

#include <algorithm>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Scenes/PreloadData.h"
#include "Runtime/Scenes/PreloadPersistence.h"
#include "Runtime/Scenes/PreloadServices.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scenes/ZazavScene.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// Null bases are skipped and a null type matches nothing, so in Perform an object whose type is
// unknown counts as a non-asset and is queued to wake with the scene.
bool DerivesFromAny(const TypeRecord* type, const TypeRecord* const* bases, size_t count)
{
    if (type == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (bases[i] != nullptr && IsDerivedFrom(type, bases[i]))
            return true;
    return false;
}
} // namespace

LoadSceneOperation::LoadSceneOperation(ZazavScene* scene, const char* sceneFile, int loadMode,
                                       bool mustCompleteNextFrame)
    : m_Scene(scene), m_SceneFile(sceneFile), m_LoadMode(loadMode), m_MustCompleteNextFrame(mustCompleteNextFrame)
{
    m_Scene->AddRef();
    m_AwakeQueue = NewWithLabel<AwakeQueue>(kMemSerialization, kMemSerialization);
}

LoadSceneOperation::~LoadSceneOperation()
{
    // Null once IntegrateMainThread has given the reference back, so this covers an operation that
    // is dropped before its main-thread step.
    if (m_Scene != nullptr)
        m_Scene->Release();
    DeleteObjectWithLabel(m_AwakeQueue, kMemSerialization);
}

void LoadSceneOperation::ReportTimings(float performMs, float mainThreadMs, float timeSlicedMs, float totalMs)
{
    InvokeLoadTimingCallbacks(performMs, mainThreadMs, timeSlicedMs, totalMs, GetDebugName());
}

// Runs on the loading thread. Even the failing paths return normally at progress 0.9, because the
// preload manager still has to mark the operation performed and run IntegrateMainThread, which
// abandons the scene.
void LoadSceneOperation::Perform()
{
    CacheEarlyTypes();
    PreloadServices& services = GetPreloadServices();
    if (services.proceduralMaterialManager != nullptr)
        services.proceduralMaterialManager->AddRunningLoad();
    IPreloadPersistence* pm = GetPreloadPersistence();
    if (pm == nullptr)
    {
        m_Failed = true;
        m_ErrorMessage = "No persistent manager to load scenes with.";
        SetProgress(0.9f);
        return;
    }
    const char* sceneFile = m_SceneFile.c_str();
    const char* sharedAssets = m_Scene->GetSharedAssetsPath().c_str();

    // The shared assets' preload data loads first.
    dynamic_array<int32_t> preload(kMemSerialization);
    if (!m_Scene->GetSharedAssetsPath().empty())
    {
        int32_t id = pm->InstanceIDForPathAndLocalID(sharedAssets, 1);
        // Only the live object, under the object mutex alone: asking the
        // persistent manager while holding it would invert the lock order
        // (its mutexes come first). ReadObject answers an object it is
        // still loading.
        Object* object;
        {
            Mutex::AutoLock lock(GetObjectMutex());
            object = instance_id_map_detail::FindLive(id);
        }
        if (object == nullptr)
            object = pm->ReadObject(id);
        if (object != nullptr && object->Is<PreloadData>())
        {
            PreloadData& data = *static_cast<PreloadData*>(object);
            CollectPreloadDataAssets(&data, preload);
            // The bundles' side adds what the dependency bundles hold and
            // puts the list in file order.
            if (services.collectPreloadObjects != nullptr)
            {
                std::vector<CoreString> dependencies;
                dependencies.reserve(data.m_Dependencies.size());
                for (const ConstantString& name : data.m_Dependencies)
                    dependencies.emplace_back(name.c_str());
                services.collectPreloadObjects(dependencies, preload);
            }
        }
    }

    // The scene's objects, without the global managers; all but assets wake
    // together in the main-thread step.
    const TypeRecord* globalManager = TypeOf<GlobalGameManager>();
    // These types are still loaded with the scene, but they stay out of the common wake-up and go
    // through QueueLoadingIDs instead.
    const TypeRecord* assets[5] = {TypeRegistry::FindTypeByName("Material"), TypeRegistry::FindTypeByName("Sprite"),
                                   m_EarlyTypes[0], m_EarlyTypes[1], m_EarlyTypes[2]};
    dynamic_array<int64_t> localIDs(kMemTempAlloc);
    dynamic_array<const TypeRecord*> types(kMemTempAlloc);
    dynamic_array<int64_t> loadList(kMemTempAlloc);
    dynamic_array<size_t> awakeIndices(kMemTempAlloc);
    // The adapter's LocalIDsInFile takes the same lock again, so the manager's lock has to be
    // re-entrant. Holding it here keeps the listing and the error message about the same state of
    // the file.
    pm->Lock();
    bool opened = pm->LocalIDsInFile(sceneFile, localIDs, types);
    if (!opened)
    {
        m_ErrorMessage = pm->LoadErrorMessage(sceneFile);
        if (m_ErrorMessage.empty())
        {
            char text[1100];
            snprintf(text, sizeof(text), "Unknown error occurred while loading '%s'.", sceneFile);
            m_ErrorMessage = text;
        }
    }
    else
    {
        loadList.reserve(localIDs.size());
        // awakeIndices holds positions in loadList, not in localIDs, because global managers are
        // left out. For a file with a global manager, a GameObject, a Material and a Transform,
        // loadList gets the last three local ids and awakeIndices becomes {0, 2}, provided no
        // early type covers the GameObject or the Transform.
        for (size_t i = 0; i < localIDs.size(); ++i)
        {
            if (types[i] != nullptr && IsDerivedFrom(types[i], globalManager))
                continue;
            if (!DerivesFromAny(types[i], assets, 5))
                awakeIndices.push_back(loadList.size());
            loadList.push_back(localIDs[i]);
        }
    }
    pm->Unlock();
    if (!opened)
    {
        // Reported to the caller: the operation fails instead of activating
        // an empty scene.
        LogErrorF("%s", m_ErrorMessage.c_str());
        m_Failed = true;
        // What was read for the scene (the shared assets' preload data) is
        // integrated all the same, so nothing read is left behind unowned.
        QueueLoadingIDs();
        SetProgress(0.9f);
        return;
    }

    // One record serves all the loads below, and its done count carries over from call to call.
    // With 20 preload objects and 80 scene objects the total is 100; the scale of 0.9 leaves the
    // last tenth to the main-thread step.
    PreloadProgress progress;
    progress.target = &m_PerformProgress;
    progress.scale = 0.9f;
    progress.total = float(preload.size() + loadList.size());
    progress.objectCallback = &LoadOperation::ObjectLoadedCallback;
    progress.userData = this;
    if (!preload.empty())
        pm->LoadObjects(preload.data(), preload.size(), progress);
    preload.FreeData();
    PublishPerformProgress();

    if (!m_Scene->GetSharedAssetsPath().empty())
    {
        // A missing shared-assets file is not an error; a damaged one is
        // left out too (the scene may not need it), but the log says so.
        if (pm->LoadFileCompletely(sharedAssets, nullptr, nullptr, -1, false, progress))
        {
            // LoadFileCompletely answers true on failure, the reverse of LocalIDsInFile. An empty
            // message here means there is nothing to report, so the load goes on silently.
            CoreString damaged = pm->LoadErrorMessage(sharedAssets);
            if (!damaged.empty())
                LogFormatted(kLogWarning, 0, "%s The scene loads without it.", damaged.c_str());
        }
        // Handing the shared assets over now lets the main thread integrate them in time slices
        // while the scene file is still being read.
        QueueLoadingIDs();
    }
    PublishPerformProgress();

    // Held until the streams are unloaded, so that the scene's objects are read, sorted into the
    // two queues and released from their files as one step for other users of the manager.
    pm->Lock();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    pm->LoadFileCompletely(sceneFile, &ids, loadList.data(), int(loadList.size()), true, progress);
    dynamic_array<int32_t> awakeIDs(kMemTempAlloc);
    awakeIDs.reserve(awakeIndices.size());
    // ids runs parallel to loadList, which is what makes the saved positions usable. With ids
    // {501, 502, 503} and awakeIndices {0, 2}, objects 501 and 503 are queued; a zero id or a
    // position past the end is dropped.
    for (size_t index : awakeIndices)
        if (index < ids.size() && ids[index] != 0)
            awakeIDs.push_back(ids[index]);
    // The waking objects go to m_AwakeQueue first; QueueLoadingIDs then takes the rest for
    // time-sliced integration. In the other order the scene's objects could be integrated one by
    // one instead of waking together.
    pm->QueueLoadingObjects(awakeIDs.data(), awakeIDs.size(), *m_AwakeQueue);
    QueueLoadingIDs();
    if (!pm->IsExternalStream(sceneFile))
        pm->UnloadStream(sceneFile);
    if (!m_Scene->GetSharedAssetsPath().empty() && !pm->IsExternalStream(sharedAssets))
        pm->UnloadStream(sharedAssets);
    pm->Unlock();
    SetProgress(0.9f);
}

bool LoadSceneOperation::IntegrateTimeSliced(int budgetMs)
{
    if (!LoadOperation::IntegrateTimeSliced(budgetMs))
        return false;
    // The first call that finds the status performed still answers false, which forces one more
    // slice. That extra call runs the base integration again and so picks up whatever Perform
    // queued just before it finished.
    if (m_IntegrationFinished || GetStatus() != kPreloadPerformed)
        return true;
    m_IntegrationFinished = true;
    return false;
}

// Shared by additive and single loads. The ids are registered before anything else uses the queue,
// and the level managers are dealt with before AwakeAll, so both are in place when the objects
// wake. An additive load does not install its own level managers.
void LoadSceneOperation::AwakeStep()
{
    RuntimeSceneManager* manager = GetRuntimeSceneManager();
    m_AwakeQueue->RegisterInstanceIDs();
    if (manager != nullptr)
    {
        manager->FindOrCreateLevelManagers(m_Scene, *m_AwakeQueue);
        if (m_LoadMode != kSceneLoadAdditive)
            manager->InstallLevelManagers(m_Scene);
    }
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.beforeAwakeOfLoadedScene.Invoke(m_Scene->GetHandle(), *m_AwakeQueue, m_LoadMode);
    m_AwakeQueue->AwakeAll(3, true);
    callbacks.afterAwakeOfLoadedScene.Invoke(m_Scene->GetHandle(), *m_AwakeQueue, m_LoadMode);
}

// Replaces the loaded scenes: protect the survivors, unload the old scenes, lift the protection,
// then wake the new scene. Additive loads do not come here, so they skip the level-loaded messages
// and the finished callback too.
void LoadSceneOperation::SingleLoadStep()
{
    PreloadServices& services = GetPreloadServices();
    if (services.hideOnScreenKeyboard != nullptr)
        services.hideOnScreenKeyboard();

    // Survivors carry hide flag 4 while the previous scenes go.
    dynamic_array<int32_t> marked(kMemTempAlloc);
    if (RuntimeSceneManager* manager = GetRuntimeSceneManager())
    {
        InstanceIDSet survivors(kMemTempAlloc);
        manager->CollectDontDestroyOnLoadObjects(survivors);
        for (int32_t id : survivors.IDs())
        {
            Object* o = instance_id_map_detail::FindLive(id);
            // Only objects that lacked the flag are recorded, so one that already had it keeps it.
            // Flags 1 become 5 and later return to 1, while flags 4 are left alone.
            if (o != nullptr && (o->GetHideFlags() & 4) == 0)
            {
                o->SetHideFlags(o->GetHideFlags() | 4);
                marked.push_back(id);
            }
        }
    }
    if (services.audioLevelChanged != nullptr)
        services.audioLevelChanged();
    UnloadPreviousScenes();
    // Looked up again by id because an object may have been destroyed during the unload, which
    // would leave a stored pointer dangling.
    for (int32_t id : marked)
        if (Object* o = instance_id_map_detail::FindLive(id))
            o->SetHideFlags(o->GetHideFlags() & ~4);

    AwakeStep();
    if (services.postSceneLoadStep != nullptr)
        services.postSceneLoadStep();

    if (m_LoadMode != kSceneLoadFirstScene)
    {
        dynamic_array<int32_t> gameObjects(kMemTempAlloc);
        Object::FindAllDerivedInstanceIDs(TypeOf<GameObject>(), gameObjects, false);
        // The ids are a snapshot, and each is resolved just before use: a handler may destroy or
        // deactivate objects that come later in the list, and those are then skipped.
        for (int32_t id : gameObjects)
        {
            GameObject* go = static_cast<GameObject*>(instance_id_map_detail::FindLive(id));
            if (go == nullptr || !go->IsActive())
                continue;
            MessageData data(TypeOf<int>(), intptr_t(m_Scene->GetBuildIndex()));
            go->SendMessageAny(kOnLevelWasLoaded, data);
        }
    }
    GetGlobalCallbacks().sceneLoadOperationFinished.Invoke();
    if (TimeManager* time = GetTimeManagerPtr())
        time->MarkSceneLoaded();
}

// The preload manager calls this once, after the last time slice and when activation is allowed.
// Both branches end with the scene reference returned and progress at 1, so a failed load
// completes like any other.
void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager* manager = GetRuntimeSceneManager();
    if (manager != nullptr)
        manager->PushIntegratingScene(m_Scene);
    FreeIntegrationQueues();
    if (m_Failed)
    {
        // Nothing was read; the loaded scenes stay as they were.
        if (manager != nullptr)
            manager->AbandonSceneLoad(m_Scene);
    }
    else
    {
        if (m_LoadMode == kSceneLoadAdditive)
            AwakeStep();
        else
        {
            SingleLoadStep();
            if (m_LoadMode == kSceneLoadFirstScene)
                if (GameManager* physics = GetManagerIfExists(kManagerPhysicsManager))
                    physics->AfterLoad(0);
        }
        if (manager != nullptr)
            manager->FinishSceneLoad(m_Scene);
    }
    // Comes after the scene manager's last use of the scene, since this may be the final
    // reference. The null tells the destructor not to release again.
    m_Scene->Release();
    m_Scene = nullptr;
    m_AwakeQueue->Clear();
    SetProgress(1.0f);
}
