#pragma once

// Game managers and the manager context.
//
// Engine-wide settings and services are objects: GameManager subclasses.
// Project-wide ones (GlobalGameManager) come once from "globalgamemanagers";
// per-scene ones (LevelGameManager) come with the active scene. The manager
// context is the fixed 28-slot table through which the engine finds them:
// slots 0-23 global, 24-27 the active scene's level managers.
//
// Main thread only; the slots are read without locks. Destroying a manager
// clears every slot that points at it (CleanupOnDestroy), so a slot never
// points at a destroyed manager.

#include <cstddef>
#include <cstdint>

#include "Runtime/Objects/Object.h"
#include "Runtime/Strings/CoreString.h"

enum ManagerContextSlot : int
{
    kManagerPlayerSettings = 0,
    kManagerInputManager = 1,
    kManagerTagManager = 2,
    kManagerAudioManager = 3,
    kManagerScriptMapper = 4,
    kManagerMonoManager = 5,
    kManagerGraphicsSettings = 6,
    kManagerTimeManager = 7,
    kManagerDelayedCallManager = 8,
    kManagerPhysicsManager = 9,
    kManagerBuildSettings = 10,
    kManagerQualitySettings = 11,
    kManagerResourceManager = 12,
    kManagerNetworkManager = 13,
    kManagerMasterServerInterface = 14,
    kManagerNavMeshProjectSettings = 15,
    kManagerPhysics2DSettings = 16,
    kManagerZazavAdsManager = 17,
    kManagerClusterInputManager = 18,
    kManagerRuntimeInitializeOnLoadManager = 19,
    kManagerCloudWebServicesManager = 20,
    kManagerZazavAnalyticsManager = 21,
    kManagerZazavConnectSettings = 22,
    kManagerCrashReportManager = 23,
    kManagerOcclusionCullingSettings = 24,
    kManagerRenderSettings = 25,
    kManagerLightmapSettings = 26,
    kManagerNavMeshSettings = 27,

    kGlobalManagerCount = 24,
    kManagerCount = 28,
};

class GameManager : public Object
{
    DECLARE_OBJECT_CLASS(GameManager)
public:
    explicit GameManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Object(label, mode)
    {
    }

    // Clears every manager-context slot that points at this manager.
    // Subclasses that override it chain here.
    void CleanupOnDestroy() override;

    virtual bool IsReady() { return true; }
    // Called on the managers of slots 13 and 14 when the application quits.
    virtual void QuitHook() {}
    // Called each frame on the managers of slots 13 and 14.
    virtual void FrameHook() {}

    // No serialized fields of its own.
    template <class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }

    // Registers GameManager, GlobalGameManager and LevelGameManager.
    static void RegisterClass();
};

class GlobalGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(GlobalGameManager)
public:
    explicit GlobalGameManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : GameManager(label, mode)
    {
    }
    // The class name.
    const char* GetName() const override { return Object::GetClassName(this); }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GameManager::Transfer(transfer);
    }
};

class LevelGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(LevelGameManager)
public:
    explicit LevelGameManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : GameManager(label, mode)
    {
    }
    const char* GetName() const override { return Object::GetClassName(this); }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GameManager::Transfer(transfer);
    }
};

// The table itself: one manager and one type record per slot. A slot's type
// record is null when no class of its name is registered; such a slot is
// never loaded.
struct ManagerContext
{
    GameManager* managers[kManagerCount];
    const TypeRecord* types[kManagerCount];
};

ManagerContext& GetManagerContext();
// The class name a slot holds ("PlayerSettings" for 0 ...); "" out of range.
const char* GetManagerSlotClassName(int slot);

// Clears the 28 type records and looks each slot's class up by exact name.
// Runs during engine start without graphics, after the message handler.
void FillManagerContext();

// The manager in a slot, or null (also for a slot outside 0-27).
GameManager* GetManagerFromSlot(int slot);
// The same read, where a missing manager is normal.
GameManager* GetManagerIfExists(int slot);
bool ManagerSlotIsSet(int slot);
void SetManagerInSlot(int slot, GameManager* manager);
// Empties all 28 slots (process start state; tests and shutdown).
void ClearManagerContext();

// What loading the global managers asks of the persistent manager. The
// persistent manager installs these; until then nothing can be loaded and the
// loads below fail with their messages.
struct GlobalManagerLoadHooks
{
    // Instance id of the object (path, local id); 0 when there is none.
    int32_t (*instanceIDForPath)(const char* path, int64_t localID);
    // Loads every id that is not in memory yet.
    void (*loadInstanceIDs)(const int32_t* ids, size_t count);
    // Loads every object of the file; 0 on success.
    int (*loadFileCompletely)(const char* path);
    // Appends the asset ids listed by a PreloadData object.
    void (*preloadDataAssets)(Object* preloadData, dynamic_array<int32_t>& out);
};
void SetGlobalManagerLoadHooks(const GlobalManagerLoadHooks* hooks);

// The six managers needed before graphics exist: slots 0, 1, 10, 6, 11, 19 in
// this order, each stored in the file under local id slot + 1. Answers "" on
// success, else the error text for the first failing slot; a manager of the
// wrong class is not kept in the slot. Slots whose class is not registered
// are skipped.
CoreString LoadGlobalManagersNoGraphics(const char* path);

// Every global slot whose bit is set in the mask (and whose class is
// registered), then the asset file's preload data and all of its objects.
// Missing managers leave their slots null; only a missing PreloadData or a
// failed load of the asset file is an error.
CoreString LoadGlobalManagersWithGraphics(const char* path, const char* assetPath, uint32_t slotMask);
