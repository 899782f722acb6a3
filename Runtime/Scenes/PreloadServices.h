#pragma once

// What the load operations and the scene manager use of neighbouring
// subsystems that sit above this module or are not built yet (texture
// uploads, procedural materials, audio, the application shell, the player,
// the managed runtime, asset bundles). Each owner fills its entries when it
// initialises; an empty entry makes that step a no-op, as a missing module
// does. Main thread only, unless an entry says otherwise.

#include <cstdint>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Strings/CoreString.h"

class Object;

// The procedural-material manager's side of loading.
class ProceduralMaterialManager
{
public:
    virtual ~ProceduralMaterialManager() = default;
    virtual bool HasPendingWork() = 0;
    virtual void ProcessMainThreadWork(bool stopping) = 0;
    // Loading thread: one more load is running.
    virtual void AddRunningLoad() = 0;
};

struct PreloadServices
{
    // Textures and meshes: the per-frame upload settings, and the upload
    // ticket of an object read on the loading thread (0: no upload in
    // flight). An upload is finished once the record's ticket differs from
    // the stored one.
    void (*applyUploadSettings)() = nullptr;
    uint64_t (*pendingUpload)(Object* object, void** record) = nullptr; // loading thread
    bool (*isUploadFinished)(void* record, uint64_t ticket) = nullptr;

    ProceduralMaterialManager* proceduralMaterialManager = nullptr;

    // The audio module's level-change notice (video textures).
    void (*audioLevelChanged)() = nullptr;
    // The application shell.
    void (*hideOnScreenKeyboard)() = nullptr;
    // The player: after a single scene's objects woke; the unused-asset sweep.
    void (*postSceneLoadStep)() = nullptr;
    void (*unloadUnusedAssetsSweep)(int mode) = nullptr;

    // The managed runtime: the domain the loading thread attaches to.
    void* (*scriptingDomainGet)() = nullptr;
    void (*scriptingThreadAttach)(void* domain) = nullptr; // loading thread
    void (*scriptingThreadDetach)() = nullptr;             // loading thread
    // ZazavEngine.SceneManagement.SceneManager's notifications.
    void (*sceneLoaded)(int sceneHandle, int loadMode) = nullptr;
    void (*sceneUnloaded)(int sceneHandle) = nullptr;
    void (*activeSceneChanged)(int previousHandle, int newHandle) = nullptr;

    // The resource manager's lookup for LoadResourceAsync: ids of the
    // resources at a path ("" for all); the resource and its dependencies.
    void (*findResources)(const char* path, dynamic_array<int32_t>& out) = nullptr;
    void (*collectResourceDependencies)(int32_t instanceID, dynamic_array<int32_t>& list) = nullptr;
    // Asset bundles: a scene of a loaded streamed-scene bundle by name.
    bool (*findSceneInBundles)(const char* name, CoreString& scenePath, CoreString& sceneFile) = nullptr;
    // Asset bundles: adds the objects of the dependency bundles of a preload
    // list and orders it by file position (loading thread).
    void (*collectPreloadObjects)(const std::vector<CoreString>& dependencies,
                                  dynamic_array<int32_t>& preload) = nullptr;
};

PreloadServices& GetPreloadServices();
