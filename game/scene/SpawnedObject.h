#pragma once
// SpawnedObject: a pooled scene object of the combat presentation that
// follows its owning unit on the fixed-point grid. It is spawned by prefab
// name under one shared spawn root, bound to its owner, a side value, an
// inherit flag and an ability key; its children of the same kind get the
// same owner. The engine side (roots, the roots' pools, children, rotation,
// the scene registration, the row table) goes through ISpawnScene.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/network/encoding/KernelText.h"
#include "game/scene/FixedTransform.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{

class SpawnedObject;

// A data-table row as a spawn reads it.
struct SpawnRow
{
    Text key;
    Text abilityKey;
};

// The owner as a spawned object reads it.
class ISpawnOwner
{
public:
    virtual int32_t GetSide() const = 0;
    // Links the owner's ability entry of the key; false without one.
    virtual bool LinkAbility(const Text& key) = 0;

protected:
    ~ISpawnOwner() = default;
};

class ISpawnScene
{
public:
    virtual ~ISpawnScene() = default;
    // The registered root objects, in their order.
    virtual std::vector<ZazavEngine::GameObject*> GetRoots();
    virtual std::string NameOf(ZazavEngine::GameObject* object);
    // A new root of that name with two components, the second disabled.
    virtual ZazavEngine::GameObject* MakeRoot(const std::string& name);
    // An instance of the prefab from the root's pool, or null.
    virtual SpawnedObject* SpawnFromRoot(ZazavEngine::GameObject* root, const Text& prefab);
    // The instance itself and its spawned-kind children.
    virtual std::vector<SpawnedObject*> GetChildren(SpawnedObject& instance);
    virtual void SetWorldRotation(SpawnedObject& instance, const std::array<float, 4>& rotation);
    // The fixed-point teleport (the engine transform follows).
    virtual void PlaceAt(SpawnedObject& instance, const FixedVector3& position);
    virtual const SpawnRow* FindRow(TextView key);
    // Skipped while the scene query helper has no registry.
    virtual void RegisterWithScene(SpawnedObject& instance);
    virtual void Warn(const std::string& text);
};

struct SpawnScene
{
    static ISpawnScene& Get();
    static void Install(ISpawnScene* scene);
};

class SpawnedObject : public FixedTransform
{
public:
    static constexpr const char* kRootName = "SpawnRoot";
    static constexpr const char* kNoAbilityWarning = "SpawnedObject: its owner has no ability ";

    static ZazavEngine::GameObject* GetSpawnRoot();
    static SpawnedObject* Spawn(ISpawnOwner* owner, ZazavEngine::GameObject* root, const SpawnRow* row, Fixed x,
                                Fixed z, const Text& abilityKey, int32_t sideValue,
                                const std::array<float, 4>& rotation, bool inheritFlag);
    static SpawnedObject* SpawnChild(SpawnedObject* parent, ISpawnOwner* owner, TextView rowKey, Fixed x, Fixed z,
                                     const std::array<float, 4>& rotation);

    // No-op for the same owner; else it is kept and its side taken.
    void SetOwner(ISpawnOwner* unit);
    void SetAbilityKey(const Text& key, int32_t sideValue, bool inheritFlag);
    // Prepares the object from its owner before its first tick; the
    // presentation gives it more to do.
    virtual void Init() { initialised = true; }

    int32_t get_SideValue() const { return sideValue; }
    bool get_InheritFlag() const { return inheritFlag != 0; }
    ISpawnOwner* GetSpawnOwner() const { return spawnOwner; }
    const Text& GetAbilityKey() const { return abilityKey; }

    ISpawnOwner* spawnOwner = nullptr;
    int32_t ownerSide = 0;
    Text abilityKey;
    int32_t abilityKeyHash = 0;
    int32_t sideValue = 0;
    uint8_t inheritFlag = 0;
    bool orientFlag = false;
    int32_t spawnCounter = 0;
    bool initialised = false;
    std::string objectName;
};

} // namespace zz::game
