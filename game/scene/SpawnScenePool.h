#pragma once
// The running program's spawn scene: it keeps the roots it made (so the
// shared root is found again instead of made anew on every spawn) and, under
// each root, a pool of SpawnedObject instances per prefab name. A released
// instance is deactivated and goes back to its root's pool of its name; the
// next spawn of that name takes it again, active. A pooled instance that was
// destroyed meanwhile is dropped, not handed out. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/scene/SpawnedObject.h"

namespace zz::game
{

class PooledSpawnScene : public ISpawnScene
{
public:
    std::vector<ZazavEngine::GameObject*> GetRoots() override;
    ZazavEngine::GameObject* MakeRoot(const std::string& name) override;
    // A free instance of the root's pool of that name, else a new one: an
    // object of the prefab's name under the root carrying a SpawnedObject.
    SpawnedObject* SpawnFromRoot(ZazavEngine::GameObject* root, const Text& prefab) override;
    // Back to its pool; false for an instance this scene did not spawn or
    // one already free.
    bool Release(SpawnedObject* instance);
    int32_t FreeCount(ZazavEngine::GameObject* root, const Text& prefab) const;
    int32_t CreatedCount() const { return created_; }
    // Forgets roots and pools (the objects belong to the scene).
    void Clear();

    static PooledSpawnScene& Shared();
    // Installs the shared scene as the spawn scene.
    static void InstallShared();

protected:
    virtual ZazavEngine::GameObject* NewObject(const std::string& name);
    virtual bool IsLive(ZazavEngine::Object* object);

private:
    using Key = std::pair<ZazavEngine::GameObject*, Text>;
    struct Pool
    {
        std::vector<SpawnedObject*> free;
    };
    std::vector<ZazavEngine::GameObject*> roots_;
    std::map<Key, Pool> pools_;
    std::map<SpawnedObject*, Key> owners_; // every instance spawned, by its pool
    int32_t created_ = 0;
};

} // namespace zz::game
