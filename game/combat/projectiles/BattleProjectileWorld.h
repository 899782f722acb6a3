#pragma once
// The projectile world of a running battle: the unit registry's searches,
// the units' life, height, side and bones, the skill sets' hit templates,
// the combat exchange for hits, the status effects, the arena's ground,
// the effect pool and the camera shake. It also spawns projectiles for the
// units (the units' battle services) and hands the bus events 202 and 207
// to the active projectiles. Installed with the game's image.
#include <map>
#include <string>

#include "game/combat/projectiles/ProjectileWorld.h"
#include "game/data/actions/DataObjects.h"
#include "game/scene/ProjectileDefinition.h"

namespace zz::game
{

struct AttackInfo;
class HitTemplate;

class BattleProjectileWorld : public IProjectileWorld
{
public:
    static constexpr const char* kNoDefinitionWarning = "Projectile: no definition named ";
    // The clips' frame event that spawns a mover: its name is the unit's
    // mover message, its argument the mover message's keyed text.
    static constexpr const char16_t* kMoverMessageKind = u"SpawnMoverlAsYk";
    static constexpr int32_t kMoverMessageId = DataObjectRegistry::kNoId + 3;

    // Installs the rules, this world, the units' spawn service, the bus
    // listener and the hit counts' snapshot item.
    static void Install();
    static BattleProjectileWorld& Instance();
    // The hits each side's movers delivered to the exchange this battle
    // (reset as a battle's services reset; in the snapshot's globals).
    static inline int32_t hitsLanded[2] = {0, 0};
    static void ResetHitCounts(void* context = nullptr);
    // The hit counts as the simulation globals' item (Install does it).
    static void InstallSnapshotItem();
    // The mover message as a frame-event kind of the action data.
    static void RegisterMessageKinds();
    // The exchange's view of a hit row: kind, reaction, pauses, push, gauge
    // and the on-hit status effects (keys of the template's list).
    static void FillAttack(const HitTemplate& hit, AttackInfo& attack);

    bool PreviewMode() override { return preview; }
    void OnEnabled(Mover& p) override;
    const ProjectileDefinition* FindDefinition(const std::string& key) override;
    const ProjectileDefinition* FindDefinitionById(int32_t id) override;
    bool IsAlive(FixedTransform* unit) override;
    Fixed HeightOf(FixedTransform* unit) override;
    int32_t SideOf(FixedTransform* unit) override;
    std::string NameOf(const FixedTransform* unit) override;
    const void* TransformOf(FixedTransform* unit) override;
    const void* FindBone(FixedTransform* unit, const std::string& bone) override;
    void ChildMovers(Mover& mover, std::vector<Mover*>& out) override;
    FixedTransform* FindNearest(int32_t group, int32_t side, const FixedVector3& at, Fixed radius) override;
    FixedTransform* UnitOfContact(ZazavEngine::GameObject* other) override;
    void ReportBlocked(FixedTransform* unit) override;
    HitTemplate* FindHitTemplate(FixedTransform* owner, const std::string& name) override;
    int32_t TargetMode(const HitTemplate* hit) override;
    // Refused once the fight is decided (a team's health is gone).
    bool AcceptsHit(FixedTransform* unit) override;
    static bool IsDecided();
    void DeliverHit(Mover& p, FixedTransform* unit) override;
    ISimObject* AddStatusEffect(FixedTransform* unit, const std::string& key, FixedTransform* source, Mover* object,
                                bool credited) override;
    FixedTransform* EffectTarget(ISimObject* effect) override;
    void RemoveEffectSource(ISimObject* effect, Mover& p) override;
    Fixed GroundHeight(const FixedVector3& at) override;
    void* StartEffect(const std::string& name, Mover& p, bool atTransform) override;
    void ReleaseEffect(void* effect) override;
    void PlaySound(const ProjectileDefinition& definition, bool launch, Mover& p) override;
    void ShakeCamera(float strength, float time, int32_t count) override;
    void SetupCollider(Mover& p) override;
    void FaceAlong(Mover& p, const FixedVector3& velocity) override;
    FixedVector3 TransformPosition(Mover& p) override;
    void ReleaseResource(Mover& p) override;

    bool preview = false;

private:
    std::map<int32_t, ProjectileDefinition> byId;
    // The bus the listener joined; a restart makes a new one.
    void* listeningBus = nullptr;
};

} // namespace zz::game
