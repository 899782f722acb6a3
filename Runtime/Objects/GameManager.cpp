/*
 * Owns the table of manager slots and fills it in two steps. FillManagerContext first resolves the
 * type record of every slot; the two load functions then fetch managers through the installed
 * hooks and keep those that match the slot's type. The order matters: a slot without a type record
 * is skipped, so a load that runs before the types are filled in stores no manager. Other code
 * reads the slots through GetManagerFromSlot, and a manager that is destroyed takes itself out of
 * the table.
 */
#include "Runtime/Objects/GameManager.h"

#include <cstdio>

#include "Runtime/Objects/TypeRegistry.h"

class PreloadData;

namespace
{
// Zeroed at load time: every slot null at process start.
ManagerContext g_Context;
// A null hook has a fallback where it is used: instance id 0, no listed assets, or a load result
// of -1.
GlobalManagerLoadHooks g_Hooks = {nullptr, nullptr, nullptr, nullptr};

// Indexed by ManagerContextSlot, so the order must follow that enum. A missing entry would still
// compile and leave a null name at the end.
const char* const kSlotClassNames[kManagerCount] = {
    "PlayerSettings",       "InputManager",
    "TagManager",           "AudioManager",
    "ScriptMapper",         "MonoManager",
    "GraphicsSettings",     "TimeManager",
    "DelayedCallManager",   "PhysicsManager",
    "BuildSettings",        "QualitySettings",
    "ResourceManager",      "NetworkManager",
    "MasterServerInterface", "NavMeshProjectSettings",
    "Physics2DSettings",    "ZazavAdsManager",
    "ClusterInputManager",  "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager", "ZazavAnalyticsManager",
    "ZazavConnectSettings", "CrashReportManager",
    "OcclusionCullingSettings", "RenderSettings",
    "LightmapSettings",     "NavMeshSettings",
};

bool ValidSlot(int slot)
{
    return slot >= 0 && slot < kManagerCount;
}

int32_t InstanceIDForPath(const char* path, int64_t localID)
{
    return g_Hooks.instanceIDForPath != nullptr ? g_Hooks.instanceIDForPath(path, localID) : 0;
}

// The object of the manager stored for a slot (local id slot + 1), loading it.
Object* LoadManagerObject(const char* path, int slot)
{
    return PPtr<Object>::Dereference(InstanceIDForPath(path, int64_t(slot) + 1));
}

// The slot indexes the name table unchecked, so it must be valid. snprintf cuts a text that is too
// long and still terminates it.
CoreString FailedToLoadText(int slot)
{
    char text[512];
    std::snprintf(text, sizeof(text),
                  "Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with "
                  "mismatching\r\neditor and platform support versions.",
                  kSlotClassNames[slot], slot);
    return CoreString(text);
}
} // namespace

void GameManager::CleanupOnDestroy()
{
    // The scan goes on after a match, because SetManagerInSlot lets one manager sit in several
    // slots.
    for (int i = 0; i < kManagerCount; ++i)
        if (g_Context.managers[i] == this)
            g_Context.managers[i] = nullptr;
}

void GameManager::RegisterClass()
{
    RegisterObjectClass<GameManager, Object>("GameManager", "", 9, true);
    RegisterObjectClass<GlobalGameManager, GameManager>("GlobalGameManager", "", 6, true);
    RegisterObjectClass<LevelGameManager, GameManager>("LevelGameManager", "", 3, true);
}

ManagerContext& GetManagerContext()
{
    return g_Context;
}

const char* GetManagerSlotClassName(int slot)
{
    return ValidSlot(slot) ? kSlotClassNames[slot] : "";
}

void FillManagerContext()
{
    for (int i = 0; i < kManagerCount; ++i)
        g_Context.types[i] = TypeRegistry::FindTypeByName(kSlotClassNames[i]);
}

GameManager* GetManagerFromSlot(int slot)
{
    return ValidSlot(slot) ? g_Context.managers[slot] : nullptr;
}

GameManager* GetManagerIfExists(int slot)
{
    return GetManagerFromSlot(slot);
}

bool ManagerSlotIsSet(int slot)
{
    return GetManagerFromSlot(slot) != nullptr;
}

// The class is not checked here, so the caller must pass a manager of the slot's class. Null
// empties the slot; a slot out of range is ignored.
void SetManagerInSlot(int slot, GameManager* manager)
{
    if (ValidSlot(slot))
        g_Context.managers[slot] = manager;
}

// The type records stay, so managers can be loaded again without another FillManagerContext.
void ClearManagerContext()
{
    for (int i = 0; i < kManagerCount; ++i)
        g_Context.managers[i] = nullptr;
}

// The hooks are copied, so the caller's struct need not outlive the call. Null puts back the state
// without hooks.
void SetGlobalManagerLoadHooks(const GlobalManagerLoadHooks* hooks)
{
    g_Hooks = hooks != nullptr ? *hooks : GlobalManagerLoadHooks{nullptr, nullptr, nullptr, nullptr};
}

// Stops at the first failure: slots filled before it keep their new managers, and later ones keep
// what they held. BuildSettings, slot 10, is read from local id 11.
CoreString LoadGlobalManagersNoGraphics(const char* path)
{
    static const int kSlots[] = {kManagerPlayerSettings,   kManagerInputManager,    kManagerBuildSettings,
                                 kManagerGraphicsSettings, kManagerQualitySettings, kManagerRuntimeInitializeOnLoadManager};
    for (int slot : kSlots)
    {
        const TypeRecord* type = g_Context.types[slot];
        if (type == nullptr)
            continue;
        Object* object = LoadManagerObject(path, slot);
        // Only a manager of the slot's own class (or a subclass) may sit in
        // the slot: every reader of a slot casts to that class.
        if (object == nullptr || !object->Is<GameManager>() || !object->Is(type))
        {
            g_Context.managers[slot] = nullptr;
            return FailedToLoadText(slot);
        }
        g_Context.managers[slot] = static_cast<GameManager*>(object);
    }
    return CoreString();
}

CoreString LoadGlobalManagersWithGraphics(const char* path, const char* assetPath, uint32_t slotMask)
{
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const TypeRecord* type = g_Context.types[slot];
        // A mask of 0x5 selects slots 0 and 2. Slots not selected keep their manager.
        if ((slotMask & (1u << slot)) == 0 || type == nullptr)
            continue;
        Object* object = LoadManagerObject(path, slot);
        bool fits = object != nullptr && object->Is<GameManager>() && object->Is(type);
        // Written even when the object does not fit, so that a manager from an earlier load does
        // not stay behind.
        g_Context.managers[slot] = fits ? static_cast<GameManager*>(object) : nullptr;
    }

    // The preload data is expected under local id 1 of the asset file.
    Object* preload = PPtr<Object>::Dereference(InstanceIDForPath(assetPath, 1));
    if (preload == nullptr || !preload->Is<PreloadData>())
        return CoreString("PreloadData is missing. It should always be there.");

    dynamic_array<int32_t> assets(kMemTempJobAlloc);
    if (g_Hooks.preloadDataAssets != nullptr)
        g_Hooks.preloadDataAssets(preload, assets);
    // The listed assets are requested before the file itself is loaded as a whole.
    if (g_Hooks.loadInstanceIDs != nullptr && !assets.empty())
        g_Hooks.loadInstanceIDs(assets.data(), assets.size());

    int result = g_Hooks.loadFileCompletely != nullptr ? g_Hooks.loadFileCompletely(assetPath) : -1;
    if (result != 0)
        return CoreString("PlayerInitEngineGraphics: Loading game manager assets failed");
    return CoreString();
}
