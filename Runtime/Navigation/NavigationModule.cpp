// The navigation classes as engine objects: the data asset, the two
// settings managers and their module registration (scene load and unload,
// the unused-asset collection).

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Player/UnloadUnusedAssets.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// Returns null for a null object or one of another class, so callers can try it on mixed objects.
NavMeshSettings* SettingsOf(Object* o)
{
    return o != nullptr && o->Is<NavMeshSettings>() ? static_cast<NavMeshSettings*>(o) : nullptr;
}

// The reference is resolved as a plain Object and its class checked before the cast, so an id that
// names some other kind of object gives null instead of a wrongly typed pointer.
NavMeshData* DataOf(const NavMeshSettings& settings)
{
    Object* o = PPtr<Object>::Dereference(settings.m_NavMeshData.GetInstanceID());
    return o != nullptr && o->Is<NavMeshData>() ? static_cast<NavMeshData*>(o) : nullptr;
}

// The scene handle is the owner key under which OnSceneLoaded added the data, so this removes what
// that scene brought in.
void OnSceneUnloaded(int sceneHandle)
{
    if (NavMeshManager* m = GetNavMeshManagerPtr())
        m->RemoveDataOfOwner(sceneHandle);
}

// Finds the settings that belong to the loaded scene and hands their data to the manager under the
// scene's handle. Load modes 1 and 5 search the loaded objects; the other modes take the settings
// manager that is currently active.
void OnSceneLoaded(int sceneHandle, AwakeQueue& loaded, int loadMode)
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager == nullptr)
        return;
    NavMeshSettings* settings = nullptr;
    // The loads that leave the current scene's managers active bring their
    // own settings among the loaded objects.
    if (loadMode == 1 || loadMode == 5)
    {
        // The break leaves only the inner loop; the test on settings in the outer condition stops
        // the search across the remaining queues. The first settings object found wins.
        for (int q = 0; q < AwakeQueue::kQueueCount && settings == nullptr; ++q)
            for (const AwakeQueueItem& item : loaded.Queue(q))
                if ((settings = SettingsOf(item.object)) != nullptr)
                    break;
    }
    else
        settings = SettingsOf(GetManagerIfExists(kManagerNavMeshSettings));
    // The data pointer is null when the settings name no data or the reference does not resolve to
    // a NavMeshData.
    if (settings != nullptr)
        manager->AddDataForOwner(sceneHandle, DataOf(*settings));
}

// Marks the data behind each of the manager's surfaces as used. Without this, data that only a
// surface refers to could be collected as an unused asset.
void OnCollectUsedNavMeshData(CollectorWalker& walker)
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager == nullptr)
        return;
    for (int i = 0; i < manager->GetSurfaceCount(); ++i)
        walker.MarkInstanceID(manager->GetSurfaceDataInstanceID(i));
}

// Passed to the class registration of NavMeshSettings together with its cleanup counterpart, which
// ties the module's lifetime to that class.
void InitializeSettingsClass()
{
    RegisterNavigationModule();
}

void CleanupSettingsClass()
{
    UnregisterNavigationModule();
}
} // namespace

// ---- data ----

NavMeshData::NavMeshData(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

NavMeshData::~NavMeshData() = default;

void NavMeshData::CleanupOnDestroy()
{
    // The manager has to let go of this data before the base class cleanup runs, while the object
    // is still intact.
    if (NavMeshManager* m = GetNavMeshManagerPtr())
        m->UnloadData(this);
    NamedObject::CleanupOnDestroy();
}

void NavMeshData::RegisterClass()
{
    RegisterObjectClass<NavMeshData, NamedObject>("NavMeshData", "", 238, false);
}

IMPLEMENT_OBJECT_SERIALIZE(NavMeshData)

// ---- settings ----

void NavMeshProjectSettings::RegisterClass()
{
    RegisterObjectClass<NavMeshProjectSettings, GlobalGameManager>("NavMeshProjectSettings", "", 126, false);
}

IMPLEMENT_OBJECT_SERIALIZE(NavMeshProjectSettings)

void NavMeshProjectSettings::Reset()
{
    // The base class resets first, so that the defaults below are what remains.
    GlobalGameManager::Reset();
    m_Areas[0].name = "Walkable";
    m_Areas[1].name = "Not Walkable";
    m_Areas[2].name = "Jump";
    // Area 2, the jump area, costs 2 and every other area 1. Names from area 3 on are not touched
    // here.
    for (int i = 0; i < kNavAreaCount; ++i)
        m_Areas[i].cost = i == 2 ? 2.0f : 1.0f;
}

float NavMeshProjectSettings::GetAreaCost(uint32_t index) const
{
    // The index is unsigned, so a negative value passed by a caller turns into a large one and is
    // caught by this single test. The caller then gets a cost of 0 along with the logged error.
    if (index >= uint32_t(kNavAreaCount))
    {
        LogErrorF("Index out of bounds");
        return 0.0f;
    }
    return m_Areas[index].cost;
}

NavMeshProjectSettings* GetNavMeshProjectSettings()
{
    GameManager* m = GetManagerIfExists(kManagerNavMeshProjectSettings);
    // Null when the manager does not exist or is of another class, so callers have to check.
    return m != nullptr && m->Is<NavMeshProjectSettings>() ? static_cast<NavMeshProjectSettings*>(m) : nullptr;
}

void NavMeshSettings::RegisterClass()
{
    // The two function pointers run the module's registration and its removal along with the
    // class.
    RegisterObjectClass<NavMeshSettings, LevelGameManager>("NavMeshSettings", "", 196, false, false,
                                                           &InitializeSettingsClass, nullptr, &CleanupSettingsClass);
}

IMPLEMENT_OBJECT_SERIALIZE(NavMeshSettings)

bool NavMeshSettings::HasNavMeshData() const
{
    // Resolves the reference instead of only looking at the id, so an id whose object is gone or
    // of another class counts as no data.
    return DataOf(*this) != nullptr;
}

// ---- module ----

void RegisterNavigationModule()
{
    // The module is initialised before a callback can reach it. The tests below make repeated
    // calls harmless: a callback registered twice would handle the same scene twice.
    InitializeNavigationModule();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.sceneUnloaded.IsRegistered(&OnSceneUnloaded))
        callbacks.sceneUnloaded.Register(&OnSceneUnloaded);
    if (!callbacks.beforeAwakeOfLoadedScene.IsRegistered(&OnSceneLoaded))
        callbacks.beforeAwakeOfLoadedScene.Register(&OnSceneLoaded);
    if (!callbacks.garbageCollectionRoots.IsRegistered(&OnCollectUsedNavMeshData))
        callbacks.garbageCollectionRoots.Register(&OnCollectUsedNavMeshData);
}

void UnregisterNavigationModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Reverse order of registration: the callbacks are detached first, so that none can arrive
    // once the module has been cleaned up.
    callbacks.sceneUnloaded.Unregister(&OnSceneUnloaded);
    callbacks.beforeAwakeOfLoadedScene.Unregister(&OnSceneLoaded);
    callbacks.garbageCollectionRoots.Unregister(&OnCollectUsedNavMeshData);
    CleanupNavigationModule();
}

// Registers the classes only; the callbacks are attached by the hook handed over with
// NavMeshSettings.
void RegisterNavigationModuleClasses()
{
    NavMeshData::RegisterClass();
    NavMeshSettings::RegisterClass();
    NavMeshProjectSettings::RegisterClass();
    NavMeshAgent::RegisterClass();
    NavMeshObstacle::RegisterClass();
    OffMeshLink::RegisterClass();
}
