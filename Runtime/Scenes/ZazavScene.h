#pragma once

// ZazavScene: one scene of the player, known to scripts by its handle. Its
// roots are an intrusive list whose links live in the root Transforms.
// Reference counted: the scene manager's lists and a load operation each
// hold one; the last release frees it with the label SceneManager. Main
// thread only, except that a load operation keeps its reference on the
// loading thread without touching the scene.

#include <cstdint>

#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Strings/CoreString.h"
#include "Runtime/Transform/Transform.h"

class ZazavScene : public ThreadSharedObject
{
public:
    enum LoadState : int32_t
    {
        kNotLoaded = 0,
        kLoading = 1,
        kLoaded = 2,
        kUnloading = 3,
    };
    enum
    {
        kLevelManagerCount = 4, // manager-context slots 24 to 27
    };

    // A fresh handle from the instance-id counter; allocated with label
    // SceneManager.
    static ZazavScene* Create(const char* path, const char* sharedAssetsPath, int buildIndex);
    ~ZazavScene() override;

    void Release() { ThreadSharedObject::Release(kMemSceneManager); }

    int32_t GetHandle() const { return m_Handle; }
    const CoreString& GetPath() const { return m_Path; }
    const CoreString& GetName() const { return m_Name; }
    const CoreString& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    int GetBuildIndex() const { return m_BuildIndex; }
    int GetLoadState() const { return m_LoadState; }
    void SetLoadState(int state) { m_LoadState = state; }
    bool IsLoaded() const { return m_LoadState == kLoaded; }

    int32_t GetLevelManagerID(int index) const { return m_LevelManagers[index]; }
    void SetLevelManagerID(int index, int32_t id) { m_LevelManagers[index] = id; }

    // Roots, front first. Nothing when the transform is already linked.
    void AddRoot(Transform* root);
    // Unlinks a root of whatever scene holds it and clears its scene pointer.
    static void RemoveRoot(Transform* root);
    bool HasRoots() const { return m_Roots.next != &m_Roots; }
    Transform* GetFirstRoot() const { return HasRoots() ? m_Roots.next->owner : nullptr; }
    size_t GetRootCount() const;
    // The roots, front first.
    void GetRoots(dynamic_array<Transform*>& out) const;
    // Every root joins `destination` (front of its list, in this list's order).
    void MoveRootsTo(ZazavScene& destination);
    // Every root unlinked, scene pointers cleared; the objects stay.
    void DetachRoots();

private:
    ZazavScene(int32_t handle, const char* path, const char* sharedAssetsPath, int buildIndex);

    int32_t m_Handle;
    CoreString m_Path;
    CoreString m_Name;
    CoreString m_SharedAssetsPath;
    int32_t m_BuildIndex;
    int32_t m_LoadState = kNotLoaded;
    int32_t m_LevelManagers[kLevelManagerCount] = {0, 0, 0, 0};
    // Sentinel of the circular root list.
    SceneRootLink m_Roots;
};
