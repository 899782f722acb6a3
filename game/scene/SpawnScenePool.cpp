/*
 * Reuses spawned objects through free lists keyed by root and prefab name. SpawnFromRoot takes
 * from a list or creates an instance, and Release puts it back by looking up its key in owners_.
 * An instance in use is recorded only in owners_. Destroyed objects are noticed lazily, when one
 * of these calls comes across them.
 */
#include "game/scene/SpawnScenePool.h"

#include <cstddef>
#include <iterator>

#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "game/scene/Tracked.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
std::string Narrow(const Text& text)
{
    std::string out;
    out.reserve(text.size());
    // Each UTF-16 unit from 0x80 up becomes one '?'. Only the object's name is affected, since
    // pools are keyed by the full text.
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}
} // namespace

ZazavEngine::GameObject* PooledSpawnScene::NewObject(const std::string& name)
{
    return ZazavEngine::GameObject::New(script::StringNew(name.c_str()));
}

bool PooledSpawnScene::IsLive(ZazavEngine::Object* object)
{
    return ZazavEngine::Object::op_Implicit(object);
}

std::vector<ZazavEngine::GameObject*> PooledSpawnScene::GetRoots()
{
    // A root destroyed with its scene is forgotten with its pools.
    for (size_t i = roots_.size(); i-- > 0;)
        if (!IsLive(roots_[i]))
        {
            // The pointer is copied before the erase because it is still needed to match the pools
            // and owners below.
            ZazavEngine::GameObject* gone = roots_[i];
            roots_.erase(roots_.begin() + static_cast<std::ptrdiff_t>(i));
            for (auto it = pools_.begin(); it != pools_.end();)
                it = it->first.first == gone ? pools_.erase(it) : std::next(it);
            // With its owner entry gone, a later Release of such an instance returns false.
            for (auto it = owners_.begin(); it != owners_.end();)
                it = it->second.first == gone ? owners_.erase(it) : std::next(it);
        }
    return roots_;
}

ZazavEngine::GameObject* PooledSpawnScene::MakeRoot(const std::string& name)
{
    ZazavEngine::GameObject* root = NewObject(name);
    if (root == nullptr)
        return nullptr;
    root->AddComponent<FixedTransform>();
    if (auto* second = root->AddComponent<TrackedBehaviour>())
        second->set_enabled(false);
    roots_.push_back(root);
    return root;
}

SpawnedObject* PooledSpawnScene::SpawnFromRoot(ZazavEngine::GameObject* root, const Text& prefab)
{
    if (!IsLive(root) || prefab.empty())
        return nullptr;
    const Key key{root, prefab};
    // Creates an empty pool on first use. A new instance is not added to it here; it enters the
    // free list on its first Release.
    Pool& pool = pools_[key];
    while (!pool.free.empty())
    {
        SpawnedObject* instance = pool.free.back();
        pool.free.pop_back();
        if (!IsLive(instance))
        {
            // The entry goes along with the destroyed instance, and the loop tries the next free
            // one.
            owners_.erase(instance);
            continue;
        }
        instance->get_gameObject()->SetActive(true);
        return instance;
    }
    const std::string name = Narrow(prefab);
    ZazavEngine::GameObject* object = NewObject(name);
    if (object == nullptr)
        return nullptr;
    object->get_transform()->SetParent(root->get_transform(), false);
    auto* instance = object->AddComponent<SpawnedObject>();
    if (instance == nullptr)
        return nullptr;
    instance->objectName = name;
    owners_.emplace(instance, key);
    ++created_;
    return instance;
}

bool PooledSpawnScene::Release(SpawnedObject* instance)
{
    // The lookup compares pointer values only, so a null or foreign pointer is turned away before
    // anything dereferences it.
    auto owner = owners_.find(instance);
    if (owner == owners_.end())
        return false;
    std::vector<SpawnedObject*>& free = pools_[owner->second].free;
    // A second entry for the same instance would let two spawns hand out one object.
    for (SpawnedObject* f : free)
        if (f == instance)
            return false;
    if (!IsLive(instance))
    {
        owners_.erase(owner);
        return false;
    }
    instance->get_gameObject()->SetActive(false);
    free.push_back(instance);
    return true;
}

int32_t PooledSpawnScene::FreeCount(ZazavEngine::GameObject* root, const Text& prefab) const
{
    // Uses find so that asking creates no pool. The count may include instances destroyed since
    // their release, as those are dropped only on a spawn or with their root.
    auto it = pools_.find(Key{root, prefab});
    return it != pools_.end() ? static_cast<int32_t>(it->second.free.size()) : 0;
}

void PooledSpawnScene::Clear()
{
    // The engine objects are not destroyed, but instances spawned earlier can no longer be
    // released here because their owner entries are gone.
    roots_.clear();
    pools_.clear();
    owners_.clear();
    created_ = 0;
}

PooledSpawnScene& PooledSpawnScene::Shared()
{
    static PooledSpawnScene scene;
    return scene;
}

void PooledSpawnScene::InstallShared()
{
    SpawnScene::Install(&Shared());
}

} // namespace zz::game
