/*
 * Spawns scene objects below a shared root and binds them to an owner. Spawn runs in a fixed
 * order: take an instance from the scene, place it, give it owner and ability key, run Init, then
 * turn it and pass the owner on to its children. SpawnChild finds the root and the row itself and
 * takes side value and inherit flag from the parent before it calls Spawn. Engine work goes
 * through the scene that SpawnScene::Get returns; the default one has no instances to give, so
 * Spawn throws with it.
 */
#include "game/scene/SpawnedObject.h"

#include <cstdlib>

#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "game/data/tables/DataTables.h"
#include "game/flow/GameDebug.h"
#include "game/flow/kernel/StableHash.h"
#include "game/network/encoding/KernelErrors.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
// Borrowed and not deleted here. Null selects the default scene, so Install(nullptr) goes back to
// it.
ISpawnScene* installed = nullptr;

std::string Narrow(const Text& text)
{
    std::string out;
    // Works per UTF-16 unit, so a character stored as a surrogate pair becomes two question marks.
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}
} // namespace

// The bare answers: no roots of their own and no pooled instances (the
// running program installs the pooled scene, SpawnScenePool.h).
std::vector<ZazavEngine::GameObject*> ISpawnScene::GetRoots()
{
    return {};
}

std::string ISpawnScene::NameOf(ZazavEngine::GameObject* object)
{
    if (object == nullptr)
        return {};
    // The C string belongs to this function: it is copied into name before the free, and a null
    // one gives an empty name.
    char* text = script::StringToCString(object->get_name());
    std::string name = text != nullptr ? text : "";
    std::free(text);
    return name;
}

ZazavEngine::GameObject* ISpawnScene::MakeRoot(const std::string& name)
{
    auto* root = ZazavEngine::GameObject::New(script::StringNew(name.c_str()));
    root->AddComponent<FixedTransform>();
    if (auto* second = root->AddComponent<TrackedBehaviour>())
        second->set_enabled(false);
    return root;
}

SpawnedObject* ISpawnScene::SpawnFromRoot(ZazavEngine::GameObject*, const Text&)
{
    return nullptr;
}

std::vector<SpawnedObject*> ISpawnScene::GetChildren(SpawnedObject& instance)
{
    return {&instance};
}

void ISpawnScene::SetWorldRotation(SpawnedObject& instance, const std::array<float, 4>& r)
{
    instance.get_transform()->set_rotation(ZazavEngine::Quaternion{r[0], r[1], r[2], r[3]});
}

void ISpawnScene::PlaceAt(SpawnedObject& instance, const FixedVector3& position)
{
    instance.SetPosition(position);
}

const SpawnRow* ISpawnScene::FindRow(TextView key)
{
    // One buffer serves all calls, so a returned row keeps its values only until the next
    // successful lookup; copy what must last longer.
    static SpawnRow row;
    ResettableRowTable* table = ResettableRowTable::InstanceIfExists();
    const ProjectileRecord* record = table != nullptr ? table->FindByKey(key) : nullptr;
    if (record == nullptr)
        return nullptr;
    row.key = record->get_Key();
    row.abilityKey = record->get_SpawnText();
    return &row;
}

void ISpawnScene::RegisterWithScene(SpawnedObject&) {}

void ISpawnScene::Warn(const std::string& text)
{
    GameDebug::LogWarning(text.c_str());
}

ISpawnScene& SpawnScene::Get()
{
    static ISpawnScene scene;
    return installed != nullptr ? *installed : scene;
}

void SpawnScene::Install(ISpawnScene* scene)
{
    installed = scene;
}

ZazavEngine::GameObject* SpawnedObject::GetSpawnRoot()
{
    ISpawnScene& scene = SpawnScene::Get();
    // The first root with the name wins. With the default scene the list is empty, so a call there
    // makes a new root.
    for (ZazavEngine::GameObject* root : scene.GetRoots())
        if (scene.NameOf(root) == kRootName)
            return root;
    return scene.MakeRoot(kRootName);
}

void SpawnedObject::SetOwner(ISpawnOwner* unit)
{
    // ownerSide is a copy taken when the owner changes; setting the same owner again does not
    // refresh it.
    if (unit == spawnOwner)
        return;
    spawnOwner = unit;
    ownerSide = unit != nullptr ? unit->GetSide() : 0;
}

void SpawnedObject::SetAbilityKey(const Text& key, int32_t side, bool inherit)
{
    abilityKey = key;
    abilityKeyHash = StableHash(TextView(key));
    // The link goes through spawnOwner, so the owner has to be set first. An empty key or a
    // missing owner skips the link without a warning, and a failed link only warns: the key stays
    // stored.
    if (!key.empty() && spawnOwner != nullptr && !spawnOwner->LinkAbility(key))
        SpawnScene::Get().Warn(std::string(kNoAbilityWarning) + Narrow(key) + " (" + objectName + ")");
    sideValue = side;
    inheritFlag = inherit ? 1 : 0;
}

SpawnedObject* SpawnedObject::Spawn(ISpawnOwner* owner, ZazavEngine::GameObject* root, const SpawnRow* row, Fixed x,
                                    Fixed z, const Text& abilityKey, int32_t sideValue,
                                    const std::array<float, 4>& rotation, bool inheritFlag)
{
    // A null root is a quiet null result, while a null row or an empty pool throws.
    if (root == nullptr)
        return nullptr;
    if (row == nullptr)
        throw NullReferenceError("SpawnedObject.Spawn: no row");
    ISpawnScene& scene = SpawnScene::Get();
    SpawnedObject* instance = scene.SpawnFromRoot(root, row->key);
    if (instance == nullptr)
        throw NullReferenceError("SpawnedObject.Spawn: the root gave no spawned object for " + Narrow(row->key));
    scene.PlaceAt(*instance, FixedVector3(x, Fixed::Zero, z));
    // Owner before key, because SetAbilityKey links through the owner, and both before Init, which
    // prepares the object from them. The counter is reset since a pooled instance may carry an old
    // count.
    instance->SetOwner(owner);
    instance->SetAbilityKey(abilityKey, sideValue, inheritFlag);
    instance->spawnCounter = 0;
    instance->Init();
    // Read after Init, so an override of Init can still decide whether the rotation applies.
    if (instance->orientFlag)
        scene.SetWorldRotation(*instance, rotation);
    // The list may hold the instance itself, for which SetOwner is then a no-op. Children get the
    // owner here, but not the key or the side value.
    for (SpawnedObject* child : scene.GetChildren(*instance))
        if (child != nullptr)
            child->SetOwner(owner);
    return instance;
}

SpawnedObject* SpawnedObject::SpawnChild(SpawnedObject* parent, ISpawnOwner* owner, TextView rowKey, Fixed x, Fixed z,
                                         const std::array<float, 4>& rotation)
{
    if (parent == nullptr)
        throw NullReferenceError("SpawnedObject.SpawnChild: no parent");
    ISpawnScene& scene = SpawnScene::Get();
    ZazavEngine::GameObject* root = GetSpawnRoot();
    const SpawnRow* row = scene.FindRow(rowKey);
    if (row == nullptr)
        throw NullReferenceError("SpawnedObject.SpawnChild: no row for the key");
    SpawnedObject* child = Spawn(owner, root, row, x, z, row->abilityKey, parent->sideValue, rotation,
                                 parent->inheritFlag != 0);
    // Spawn returns null for a null root; here that becomes an exception, so callers get a valid
    // child.
    if (child == nullptr)
        throw NullReferenceError("SpawnedObject.SpawnChild: no spawn root");
    scene.RegisterWithScene(*child);
    return child;
}

} // namespace zz::game
