#pragma once

// RuntimeSceneManager: the player's scenes. Every scene known (creation
// order), those with a load in flight, the active scene, the stack of scenes
// whose load is running its main-thread step (objects created then join the
// top one), and the game objects that survive single loads. It resolves a
// scene name or build index into the files to load, creates the scene and
// its LoadSceneOperation, keeps each scene's four level managers and tells
// scripts when scenes load, unload or become active.
//
// Main thread only. The loading thread reaches a scene only through its
// operation's counted reference and reads nothing of the manager.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Strings/CoreString.h"

class AwakeQueue;
class GameManager;
class LoadSceneOperation;
class Object;
class Transform;
class ZazavScene;
class InstanceIDSet;

enum SceneLoadMode : int
{
    kSceneLoadSingle = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadFirstScene = 2,
};

struct ResolvedScene
{
    CoreString path;
    CoreString sceneFile;
    CoreString sharedAssetsPath;
    int buildIndex = -1;
};

class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    virtual ZazavScene* GetSceneByHandle(int32_t handle) const;
    virtual void MergeScenes(ZazavScene* source, ZazavScene* destination);

    // Name or build index (-1: by name) into files; false when nothing matches.
    static bool ResolveScene(const char* name, int buildIndex, ResolvedScene& out);
    // The managed load: null after logging the error when nothing matches.
    LoadSceneOperation* LoadSceneAsyncNameIndexInternal(const char* name, int buildIndex, bool isAdditive,
                                                        bool mustCompleteNextFrame);
    // Creates the scene and its queued operation; answers the caller's
    // reference to the operation and, when asked, the scene (not counted).
    LoadSceneOperation* LoadScene(const char* path, const char* sceneFile, const char* sharedAssetsPath,
                                  int buildIndex, int loadMode, bool mustCompleteNextFrame,
                                  ZazavScene** outScene = nullptr);
    // Loads to the end now; null when the scene file could not be loaded.
    ZazavScene* LoadSceneSync(const char* path, const char* sceneFile, const char* sharedAssetsPath, int buildIndex,
                              int loadMode);
    ZazavScene* CreateAndActivateEmptyScene();

    bool SetActiveScene(ZazavScene* scene);
    ZazavScene* GetActiveScene() const;
    void GetLoadedScenes(dynamic_array<ZazavScene*>& out) const;
    size_t GetSceneCount() const { return m_Scenes.size(); }
    ZazavScene* GetSceneAt(size_t index) const { return m_Scenes[index]; }
    size_t GetLoadingSceneCount() const { return m_LoadingScenes.size(); }

    bool CanUnloadScene(ZazavScene* scene) const;
    bool UnloadScene(ZazavScene* scene);
    void UnloadAllScenes();
    void UnloadLoadingScenes();

    bool DontDestroyOnLoad(Object* object);
    void CollectDontDestroyOnLoadObjects(InstanceIDSet& out);
    const dynamic_array<int32_t>& GetDontDestroyOnLoadList() const { return m_DontDestroyOnLoad; }

    GameManager* GetLevelManager(ZazavScene* scene, int slot) const;

    // For the scene load operation.
    void PushIntegratingScene(ZazavScene* scene);
    void FinishSceneLoad(ZazavScene* scene);
    // A load that failed: the scene leaves every list without activation.
    void AbandonSceneLoad(ZazavScene* scene);
    void FindOrCreateLevelManagers(ZazavScene* scene, AwakeQueue& queue);
    void InstallLevelManagers(ZazavScene* scene);

    // For the transform hierarchy.
    static void AddRootToScene(ZazavScene* scene, Transform* transform);
    static void RemoveRootFromScene(Transform* transform);
    ZazavScene* GetIntegratingScene() const;

private:
    void UnloadSceneInternal(ZazavScene* scene);
    void DestroyLevelManagers(ZazavScene* scene);
    void RemoveFromLoadingList(ZazavScene* scene);
    void RemoveFromSceneList(ZazavScene* scene);

    dynamic_array<ZazavScene*> m_Scenes;
    dynamic_array<ZazavScene*> m_LoadingScenes;
    ZazavScene* m_ActiveScene = nullptr;
    dynamic_array<ZazavScene*> m_IntegrationStack;
    dynamic_array<int32_t> m_DontDestroyOnLoad;
};

RuntimeSceneManager* GetRuntimeSceneManager();
// The manager's initialize and cleanup record (also for tests).
void CreateRuntimeSceneManager();
void DestroyRuntimeSceneManager();

// The player's replacement of the scenes by a single load: destroys every
// game object that carries neither hide flag 4 nor the persistent mark, roots
// first, then unloads the loaded scenes.
void UnloadPreviousScenes();
