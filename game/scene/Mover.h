#pragma once
// Mover (alias Projectile): a short-lived simulated object of the battle
// (thrown or fired things, effects that travel or follow). The mover pool
// lends it out, steps it and takes it back. Everything that changes tick by
// tick lies in the 64-byte MoverState, copied raw into snapshots; the rest
// is set-up. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine-api/Vector3.h"
#include "game/scene/FixedTransform.h"
#include "game/scene/ProjectileDefinition.h"

namespace ZazavEngine
{
class GameObject;
class Component;
} // namespace ZazavEngine

namespace zz::game
{

class ProjectileRecord;
class HitTemplate;
class Mover;
struct ResourceEntry;

// The projectile rules the combat layer installs over the pool's hooks; a
// mover without a definition keeps the plain mover behaviour.
class IMoverLogic
{
public:
    virtual ~IMoverLogic() = default;
    virtual void OnSpawn(Mover& mover) = 0;
    virtual void OnDespawn(Mover& mover) = 0;
    virtual void Step(Mover& mover, int32_t ticks) = 0;
    virtual void Present(Mover& mover, float alpha) = 0;
    virtual void AfterRead(Mover& mover) = 0;
    // The engine's start of the object: a mover placed in a scene takes
    // its position from its transform.
    virtual void Start(Mover&) {}
    // The asset manager takes back the cache entry the mover was made from.
    virtual void ReleaseResourceEntry(Mover&) {}
};

struct MoverState
{
    FixedVector3 velocity;
    FixedVector3 anchor;
    int32_t age = 0;
    int32_t lifetime = 0; // 0: unlimited
    int32_t auxValue = 0;
    int16_t ownerId = -1;
    uint8_t pendingPlacement = 0;
    uint8_t auxFlag = 0;
    uint8_t frozen = 0;
    uint8_t rowFlag = 0;
    uint8_t auxFlag2 = 0;
    uint8_t spawnMode = 0;
    int32_t spawnValue = 0;
    int32_t keyHash = 0;
    int32_t rowId = 0;
    int64_t auxWide = 0;
};
static_assert(sizeof(MoverState) == 64 && std::is_trivially_copyable_v<MoverState>);
static_assert(offsetof(MoverState, age) == 24 && offsetof(MoverState, ownerId) == 36 &&
              offsetof(MoverState, frozen) == 40 && offsetof(MoverState, spawnValue) == 44 &&
              offsetof(MoverState, rowId) == 52 && offsetof(MoverState, auxWide) == 56);

// The mover's step helper; the step logic gives it its meaning.
struct MoverHelper
{
    int32_t value = 0;
};

class Mover : public FixedTransform
{
public:
    static constexpr const char* kIdSeparator = ",";
    static constexpr const char* kMaxAgeWarning = "Mover: outlived its maximum age and is ended: ";

    Mover();

    static void ResetPoolIds() { nextPoolId = 0; }
    static void ResetIndexCounter() { nextPoolId = 0; }
    // Null restores the plain mover behaviour.
    static void InstallLogic(IMoverLogic* value) { logic = value; }
    static IMoverLogic* GetLogic() { return logic; }
    static int16_t PeekNextPoolId() { return nextPoolId; }
    static void StaticNoOp() {}

    // The pool's set-up: the next pool id, then the mover and its collider
    // join the object table.
    void RegisterInSimulation();
    void WriteState(GameBinaryWriter& writer) override;
    void ReadState(GameBinaryReader& reader) override;
    std::string AppendId(std::string& text) const;
    int16_t GetPoolId() const { return poolId; }
    ZazavEngine::Component* GetCachedComponent();
    bool IsRowFlagSet() const;
    bool IsMover() const { return true; }
    void OnReset() {}
    // Engine callback.
    void Start();
    int16_t simIndex() const { return get_SimId(); }
    // The status effects the mover added to units.
    std::vector<ISimObject*>& appliedEffects() { return references; }
    const std::vector<ISimObject*>& appliedEffects() const { return references; }
    void SetResourceEntry(std::shared_ptr<ResourceEntry> entry) { resourceEntry = std::move(entry); }
    const std::shared_ptr<ResourceEntry>& GetResourceEntry() const { return resourceEntry; }
    // Hands the entry to the asset manager's release and forgets it.
    void ReleaseResourceEntry();

    // The pool's hooks; the projectiles give spawn, step, present and
    // read their full meaning.
    virtual void OnSpawn();
    virtual void OnDespawn();
    virtual void Step(int32_t ticks);
    virtual void Present(float alpha);
    virtual void SetFrozen(bool flag);
    // The end of a mover's life: back to the pool at the end of the step.
    virtual void End();
    // False once its engine object is destroyed.
    virtual bool IsLive() const;

    bool GetRowFlag() const { return state.rowFlag != 0; }
    void SetRowFlag(bool v) { state.rowFlag = v ? 1 : 0; }
    bool GetAuxFlag2() const { return state.auxFlag2 != 0; }
    void SetAuxFlag2(bool v) { state.auxFlag2 = v ? 1 : 0; }
    int32_t GetLifetime() const { return state.lifetime; }
    void SetLifetime(int32_t v) { state.lifetime = v; }
    int32_t GetAge() const { return state.age; }
    void SetAge(int32_t v) { state.age = v; }
    int32_t GetAuxValue() const { return state.auxValue; }
    void SetAuxValue(int32_t v) { state.auxValue = v; }
    bool GetPendingPlacement() const { return state.pendingPlacement != 0; }
    void SetPendingPlacement(bool v) { state.pendingPlacement = v ? 1 : 0; }
    bool GetAuxFlag() const { return state.auxFlag != 0; }
    void SetAuxFlag(bool v) { state.auxFlag = v ? 1 : 0; }
    bool GetFrozen() const { return state.frozen != 0; }
    uint8_t GetSpawnMode() const { return state.spawnMode; }
    void SetSpawnMode(uint8_t v) { state.spawnMode = v; }
    int32_t GetSpawnValue() const { return state.spawnValue; }
    void SetSpawnValue(int32_t v) { state.spawnValue = v; }
    TrackedBehaviour* GetCollider() const { return collider; }
    FixedVector3 GetVelocity() const { return state.velocity; }
    FixedTransform* GetMoverOwner() const { return moverOwner; }
    void SetMoverOwner(FixedTransform* unit);

    // Fields, in the order the mover holds them.
    int16_t poolId = -1;
    std::string keyText;
    std::vector<int32_t> listA;
    std::string keyText2;
    std::unique_ptr<MoverHelper> helperObject = std::make_unique<MoverHelper>();
    ZazavEngine::Vector3 vectorA{0, 0, 0};
    Fixed fixedA = Fixed::FromRaw(100);
    Fixed fixedB = Fixed::FromRaw(80);
    float floatA = 0.8f;
    int32_t intA = 10;
    bool moverFlag = true;
    int32_t maxAgeTicks = 3600;
    std::vector<ISimObject*> references;
    TrackedBehaviour* collider = nullptr;
    FixedTransform* moverOwner = nullptr;
    ZazavEngine::Component* cachedComponent = nullptr;
    MoverState state;

    // The pool's bookkeeping: the template it came from and its data row.
    ZazavEngine::GameObject* sourceTemplate = nullptr;
    const ProjectileRecord* dataRow = nullptr;

    // The projectile's definition and settings. The owner is moverOwner,
    // the applied status effects are references.
    ProjectileDefinition data;
    bool hasData = false;
    bool ownerOnlyFilter = false;
    std::string hitName;
    HitTemplate* hitTemplate = nullptr;
    bool useSpawnRotation = false;
    bool affectOwner = false;
    std::string statusEffectKey;
    std::vector<void*> attachedEffects;
    int32_t turnRate = 80;
    bool homingConstantSpeed = false;
    bool attachOnHit = false;
    std::string attachBoneName;
    FixedTransform* target = nullptr;
    const void* attachTransform = nullptr;
    int32_t homingSearchRadius = 10;
    bool faceVelocity = true;
    // The asset-manager cache entry the mover's prefab came from.
    std::shared_ptr<ResourceEntry> resourceEntry;
    int32_t hitCount = 0;
    void* trailEffect = nullptr;

    // The state block under the projectile's names: age is ageTicks,
    // lifetime lifetimeTicks, anchor orbitAnchor, auxValue orbitAngle,
    // ownerId ownerIndex, auxFlag hasHit, rowFlag impactOnDeadTarget,
    // auxFlag2 homing, spawnMode ownerTeamFlag, spawnValue ownerStat,
    // keyHash hitNameId, rowId dataId.
    int32_t GetOrbitAngle() const { return state.auxValue; }
    bool GetHasHit() const { return state.auxFlag != 0; }
    void SetHasHit(bool v) { state.auxFlag = v ? 1 : 0; }
    bool GetHoming() const { return state.auxFlag2 != 0; }
    void SetHoming(bool v) { state.auxFlag2 = v ? 1 : 0; }
    bool GetImpactOnDeadTarget() const { return state.rowFlag != 0; }
    int32_t GetOwnerStat() const { return state.spawnValue; }
    uint8_t GetOwnerTeamFlag() const { return state.spawnMode; }

private:
    static inline int16_t nextPoolId = 0;
    static inline IMoverLogic* logic = nullptr;
};
using Projectile = Mover;
using ProjectileState = MoverState;

} // namespace zz::game
