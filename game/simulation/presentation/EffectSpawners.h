#pragma once
// The two effect spawners of a fighter model. Spawner A plays first-kind
// effects (the effect pool), spawner B second-kind ones. Both know the
// model's attach points by short name, spawn effects at them (attached,
// detached, projected onto the ground or into one of two named slots),
// track what they spawned so it can be released, and answer a few named
// messages of the fighter. Everything here is presentation. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine-api/Vector3.h"
#include "game/data/actions/DataObjects.h"
#include "game/effects/VfxInstance.h"
#include "game/simulation/presentation/UnitVfx.h"
#include "game/simulation/units/UnitCompanions.h"

namespace ZazavEngine
{
class GameObject;
class Transform;
} // namespace ZazavEngine

namespace zz::game
{
class CharacterModel;

// The four fixed attach-point names: name 1 to name 4.
struct AttachPointNames
{
    static constexpr const char* Name1 = "HandL";
    static constexpr const char* Name2 = "HandR";
    static constexpr const char* Name3 = "FootL";
    static constexpr const char* Name4 = "FootR";
    // The slot an attach name spawns into: -1 for none.
    static int32_t SlotOf(const std::string& attachName);
};

// Message records.
struct EffectSpawnRecordA final : DataObject
{
    std::string effectName;
    std::string attachName;
    bool detach = false;
    bool groundSnap = false;
    ZazavEngine::Vector3 offset{0, 0, 0};
    void Serialize(KeyValueArchive& archive) override;
};

struct EffectSpawnRecordB final : DataObject
{
    std::string effectName;
    std::string attachName;
    ZazavEngine::Vector3 offset{0, 0, 0};
    int32_t parameter = 0;
    void Serialize(KeyValueArchive& archive) override;
};

struct EffectPlayRecordB final : DataObject
{
    std::string effectName;
    std::string attachName;
    void Serialize(KeyValueArchive& archive) override;
};

struct GroundProjectedRecord final : DataObject
{
    std::string firstKindName;
    std::string secondKindName;
    bool groundSnap = false;
    bool detach = false;
    ZazavEngine::Vector3 offset{0, 0, 0};
    ZazavEngine::Vector3 extra{0, 0, 0};
    float reach = 0.0f;
    void Serialize(KeyValueArchive& archive) override;
};

// The message ids the spawners answer.
struct EffectSpawnerMessages
{
    static constexpr uint32_t GroundProjected = 0x8FA18DE0u;
    static constexpr uint32_t SpawnA = 0xC893BAE7u;
    static constexpr uint32_t SlotSpawnA = 0x93490BFDu;
    static constexpr uint32_t SpawnB = 0x75DAF743u;
    static constexpr uint32_t SlotSpawnB = 0x7D154D11u;
    static constexpr uint32_t PlayB = 0xD42DBA4Fu;
};

// What both spawners share: the owner, the attach points, the slot names
// and the way an attach name resolves to an object.
class EffectSpawnerBase : public UnitEffectSpawner
{
public:
    // The owner's child that the body attach name stands for.
    static constexpr const char* kBodyAttachName = "Body";
    static constexpr const char* kChildAName = "ViewPoint";
    static constexpr const char* kDestroyedPointWarning = "EffectSpawner: attach point destroyed: ";
    static constexpr const char* kMissingPathWarning = "EffectSpawner: no attach point at path ";
    // Layers 0, 12 and 13.
    static constexpr int32_t kProjectionLayers = 0x3001;

    void SetOwner(CharacterModel* model) { owner = model; }
    CharacterModel* GetOwner() const { return owner; }
    void RegisterAttachPoints(const std::vector<std::string>* paths);
    // The model's points by short name, then the points offered to it
    // (UnitEffectSpawner::attachPoints).
    ZazavEngine::GameObject* FindAttachPoint(const std::string& name) override;
    const std::array<std::string, 2>& GetSlotNames() const { return slotNames; }
    // The object an attach name stands for; the owner's object for an
    // empty, unknown or destroyed one.
    ZazavEngine::GameObject* ResolveAttach(const std::string& attachName);
    bool HandleNamedMessage(TextView name, DataObject* argument);

    CharacterModel* owner = nullptr;
    std::array<std::string, 2> slotNames;
    std::unordered_map<std::string, ZazavEngine::GameObject*> attachPointsByName;

protected:
    // The local offset a ground-projected spawn puts its effect at.
    ZazavEngine::Vector3 ProjectOffset(const GroundProjectedRecord& record);
    // Moves the effect's object down onto the ground under it.
    void SnapToGround(ZazavEngine::GameObject* effectObject);
    ZazavEngine::GameObject* OwnerObject();
};

class EffectSpawnerA : public EffectSpawnerBase, public IVfxListener
{
public:
    VfxInstance* Spawn(const std::string& effectName, const std::string& attachName, bool detach, bool groundSnap,
                       bool untracked, float x, float y, float z);
    void ReleaseSpawned();
    void ReleaseAll() override;
    void OnEffectEnded(bool kept, VfxInstance* effect);
    bool HandleMessage(uint32_t id, DataObject* argument) override;
    // The pool's routine gave the effect back (ended false): it leaves the
    // list and its slot, so that no later release here reaches the effect
    // once the pool hands it to another owner.
    void OnVfxEnded(bool ended, VfxInstance* instance) override;
    ZazavEngine::Object* ListenerObject() override { return this; }

    std::vector<VfxInstance*> spawned;
    std::array<VfxInstance*, 2> slotEffects{};
    // The spawn tick of each tracked effect's play (spawned's order) and of
    // each slot's: a pooled effect that ran out and plays again for another
    // owner has another tick, and the releases here leave it alone.
    std::vector<int32_t> spawnedTicks;
    std::array<int32_t, 2> slotTicks{-1, -1};

private:
    bool SpawnGroundProjected(const GroundProjectedRecord& record);
    void Track(VfxInstance* effect);
    void Untrack(size_t index);
    // Released only while it is still the play this spawner started.
    static void ReleaseIfOurs(VfxInstance* effect, int32_t tick);
};

class EffectSpawnerB : public EffectSpawnerBase
{
public:
    static constexpr const char* kMissingPointWarning = "EffectSpawnerB: no attach point ";

    ZazavEngine::GameObject* FindAttachPoint(const std::string& name) override;
    SecondaryVfxEffect* Spawn(const std::string& effectName, const std::string& attachName, int32_t parameter, float x,
                              float y, float z);
    void Play(const std::string& effectName, const std::string& attachName);
    void ReleaseAll() override;
    void OnEffectEnded(bool kept, SecondaryVfxEffect* effect);
    bool HandleMessage(uint32_t id, DataObject* argument) override;

    std::vector<SecondaryVfxEffect*> spawned;
    std::array<SecondaryVfxEffect*, 2> slotEffects{};

private:
    bool SpawnGroundProjected(const GroundProjectedRecord& record);
    void DropEnded();
};

// The model's spawners: both made on its object, given the model's
// attach-point paths and held by the model, and by the unit on the same
// object when there is one (a model drawn for a fighter of its own object
// hands them to that fighter as it follows it). The image registration
// installs it as the model's spawner maker.
struct EffectSpawners
{
    static void CreateFor(CharacterModel& model, const std::vector<std::string>& paths);
};

void RegisterPresentationClasses(script::ImageBuilder& image);

} // namespace zz::game
