/*
 * Connects the projectile rules to the battle's units, teams, collision bodies, effects, sounds
 * and data tables. Install puts the shared world, the spawn services, the mover engine and the
 * hooks in place. A shot then enters through SpawnMover, which checks the definition and calls
 * ProjectileRules::Spawn; SetupCollider routes the body's contacts back to the rules, and
 * DeliverHit turns the owner's hit template into an attack for HitResolver. Units travel through
 * this interface as FixedTransform pointers and are cast back to Unit where their data is needed.
 * The landed hits per side are shared state, reset by a hook and carried in the simulation
 * snapshot.
 */
#include "game/combat/projectiles/BattleProjectileWorld.h"

#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "game/combat/presentation/SoundSets.h"
#include "game/combat/projectiles/ProjectileRules.h"
#include "game/data/tables/DataTables.h"
#include "game/effects/SceneCameraManager.h"
#include "game/effects/VfxInstance.h"
#include "game/effects/VfxPool.h"
#include "game/flow/EventBus.h"
#include "game/flow/battle/SimulationGlobals.h"
#include "game/scene/AttackInfo.h"
#include "game/data/actions/DataObjects.h"
#include "game/scene/AbilityExchangeRules.h"
#include "game/scene/HitResolver.h"
#include "game/simulation/units/HitZoneSet.h"
#include "game/scene/MoverEngine.h"
#include "game/scene/MoverPool.h"
#include "game/scene/SceneQuery.h"
#include "game/services/assets/AssetManager.h"
#include "game/shared/EventListeners.h"
#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/simulation/collision/CollisionBody.h"
#include "game/simulation/presentation/UnitMessages.h"
#include "game/simulation/effects/HitTemplate.h"
#include "game/simulation/effects/StatusEffect.h"
#include "game/simulation/effects/UnitStatusEffects.h"
#include "game/simulation/skills/SkillSet.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/UnitCompanions.h"
#include "game/simulation/units/UnitRegistry.h"

namespace zz::game
{
namespace
{
// Gives null for a null pointer and for transforms that are not units, which is why callers test
// the result rather than the argument.
Unit* AsUnit(FixedTransform* t)
{
    return dynamic_cast<Unit*>(t);
}

// The units fire through this.
class ProjectileSpawnServices final : public IUnitBattleServices
{
public:
    void SetHeld(bool held) override { MoverPool::SetFrozenAll(held); }
    void ReleasePendingMovers() override { MoverPool::ReleaseAllActive(); }
    bool GetRegionLevel(const FixedVector3& position, Fixed& level) override
    {
        SceneQuery* scene = SceneQuery::InstanceIfExists();
        if (scene == nullptr)
            return false;
        level = scene->GroundHeight(position);
        return true;
    }
    void SpawnMover(Unit* owner, const std::string& name, const FixedVector3& position, script::Object*,
                    const ZazavEngine::Quaternion& rotation) override
    {
        IProjectileWorld& world = ProjectileWorld::Get();
        const ProjectileDefinition* definition = world.FindDefinition(name);
        if (definition == nullptr)
        {
            world.LogWarning(BattleProjectileWorld::kNoDefinitionWarning + name);
            return;
        }
        // The owner's stat and team flag have no source on the units yet.
        Mover* p = ProjectileRules::Spawn(owner, name, position, definition->defaultHitName, 0, 0);
        // Spawn may give no mover, and only movers that ask for it take the passed rotation; the
        // others keep the one they spawned with.
        if (p != nullptr && p->useSpawnRotation)
            if (ZazavEngine::Transform* t = p->get_transform(); ZazavEngine::Object::op_Implicit(t))
                t->set_rotation(rotation);
    }
};

// Units leaving play and the cleanup event reach every active projectile.
class ProjectileBusListener final : public IEventListener
{
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override
    {
        if (id != ProjectileRules::kUnitRemovedEvent && id != ProjectileRules::kUnitDefeatedEvent)
            return;
        if (args.Length() < 1)
            return;
        ProjectileRules::BroadcastBusEvent(id, dynamic_cast<Unit*>(args[0]));
    }
};

// The battle's mover prefab: a mover with its fixed transform and a box
// body that follows it, so every projectile meets the hurtboxes in the
// collision world.
class BattleMoverEngine final : public IMoverEngine
{
public:
    ZazavEngine::GameObject* MakeTemplate(const std::string& name) override
    {
        ZazavEngine::GameObject* object = IMoverEngine::MakeTemplate(name);
        if (object == nullptr)
            return nullptr;
        // The template never takes part: its copies are enabled as they spawn.
        if (auto* body = object->AddComponent<BoxCollisionBody>())
        {
            PrepareBody(*body, object->GetComponent<Mover>());
            body->set_enabled(false);
        }
        return object;
    }
    Mover* Instantiate(ZazavEngine::GameObject* templateObject) override
    {
        Mover* mover = IMoverEngine::Instantiate(templateObject);
        // MakeTemplate made the template's mover the owner of its body; preparing the copy's body
        // again makes the copy's own mover the owner.
        if (mover != nullptr)
            if (auto* body = mover->GetComponent<BoxCollisionBody>(); ZazavEngine::Object::op_Implicit(body))
                PrepareBody(*body, mover);
        return mover;
    }
    TrackedBehaviour* FindCollider(Mover* mover) override
    {
        if (mover == nullptr)
            return nullptr;
        auto* body = mover->GetComponent<BoxCollisionBody>();
        return ZazavEngine::Object::op_Implicit(body) ? body : nullptr;
    }

    static void PrepareBody(BoxCollisionBody& body, Mover* mover)
    {
        body.SetLayer(static_cast<CollisionLayer>(ProjectileRules::kLayer));
        body.SetTransform(FixedVector3::Zero(), FixedVector3::FromRaw(100, 100, 100));
        body.SetShape(FixedVector3::Zero(), FixedVector3::FromRaw(kDefaultEdge, kDefaultEdge, kDefaultEdge));
        if (mover != nullptr)
            body.SetOwner(mover);
    }
    static constexpr int32_t kDefaultEdge = 60;
};

// The mover message of the clips: its kind is made from the frame event's
// argument text ("mover:Key").
DataObjectPtr MakeMoverMessage(NullableText argumentText)
{
    auto message = std::make_unique<MoverMessage>();
    DataObjectRegistry::Deserialize(argumentText, *message);
    return message;
}

// An on-hit effect is the key of a status effect in the hit template.
void ApplyOnHitEffect(UnitHitReceiver& target, const void* effect, Hurtbox* source)
{
    if (target.owner == nullptr)
        return;
    auto* from = dynamic_cast<UnitHitReceiver*>(source);
    // FillAttack stores addresses of the template's status keys as untyped pointers; the cast back
    // to Text has to match the type stored there.
    UnitStatusEffects::AddEffect(*target.owner, *static_cast<const Text*>(effect),
                                 from != nullptr ? from->owner : nullptr, nullptr, 0);
}

// Install hands out the addresses of these objects, so they live as long as the program.
ProjectileSpawnServices spawnServices;
ProjectileBusListener busListener;
BattleMoverEngine moverEngine;
} // namespace

void BattleProjectileWorld::ResetHitCounts(void*)
{
    hitsLanded[0] = hitsLanded[1] = 0;
}

// The writer and the reader have to stay a matching pair: a change to what one stores has to be
// made in the other.
void BattleProjectileWorld::InstallSnapshotItem()
{
    // A restored tick (a rollback, the round-trip check) lands its hits on
    // the counts of the tick it goes back to, not on the ones it left.
    SimulationGlobals::SetItem(
        SimulationGlobals::HitCounts, [](GameBinaryWriter& w) { w.WriteInt32Array(hitsLanded); },
        [](GameBinaryReader& r) { r.ReadInt32Array(hitsLanded); });
}

void BattleProjectileWorld::RegisterMessageKinds()
{
    // The id check lets Install run again without registering the kind a second time.
    if (DataObjectRegistry::GetId(TextView(kMoverMessageKind)) == DataObjectRegistry::kNoId)
        DataObjectRegistry::Register(1, kMoverMessageId, TextView(kMoverMessageKind), &typeid(MoverMessage),
                                     &MakeMoverMessage);
    // The clips' other frame event of the battle: a hit zone on or off.
    HitZoneSet::RegisterMessageKind();
}

BattleProjectileWorld& BattleProjectileWorld::Instance()
{
    static BattleProjectileWorld world;
    return world;
}

// Hands the objects above to the units, the movers and the projectile rules. It has to run before
// a unit fires, since UnitBattleAccess::services is the units' way to SpawnMover.
void BattleProjectileWorld::Install()
{
    ProjectileRules::Install();
    ProjectileWorld::Install(&Instance());
    UnitBattleAccess::services = &spawnServices;
    MoverEngine::Install(&moverEngine);
    // Removing the hook first keeps it single when Install runs more than once.
    SimObjectTable::RemoveHook(SimHookStage::ResetServices, &ResetHitCounts);
    SimObjectTable::AddHook(SimHookStage::ResetServices, &ResetHitCounts);
    InstallSnapshotItem();

    UnitHitReceiver::applyEffectHook = &ApplyOnHitEffect;
    AbilityExchangeRules::Install();
    RegisterMessageKinds();
}

void BattleProjectileWorld::OnEnabled(Mover&)
{
    EventBus* bus = EventBus::get_Instance();
    // The bus is remembered, so the many movers enabled in a battle add the listener once while
    // the bus stays the same, and a new bus instance gets it too.
    if (bus == listeningBus)
        return;
    bus->AddListener(&busListener);
    listeningBus = bus;
}

const ProjectileDefinition* BattleProjectileWorld::FindDefinition(const std::string& key)
{
    ResettableRowTable* table = ResettableRowTable::InstanceIfExists();
    if (table == nullptr || key.empty())
        return nullptr;
    // The cache is keyed by row id, so the row is looked up on each call and only its conversion
    // into a definition is saved. FindDefinitionById shares the same cache.
    const ProjectileRecord* row = table->FindByKey(TextView(WidenAscii(key)));
    if (row == nullptr)
        return nullptr;
    auto it = byId.find(row->get_Id());
    if (it == byId.end())
        it = byId.emplace(row->get_Id(), ProjectileDefinition::FromRecord(*row)).first;
    return &it->second;
}

const ProjectileDefinition* BattleProjectileWorld::FindDefinitionById(int32_t id)
{
    auto it = byId.find(id);
    if (it != byId.end())
        return &it->second;
    ResettableRowTable* table = ResettableRowTable::InstanceIfExists();
    if (table == nullptr)
        return nullptr;
    // A miss walks the rows one by one; an unknown id is not remembered and costs the walk again.
    for (const auto& row : table->Rows<0>())
        if (row.get_Id() == id)
            return &byId.emplace(id, ProjectileDefinition::FromRecord(row)).first->second;
    return nullptr;
}

bool BattleProjectileWorld::IsAlive(FixedTransform* unit)
{
    Unit* u = AsUnit(unit);
    return u != nullptr && !u->IsOutOfPlay();
}

Fixed BattleProjectileWorld::HeightOf(FixedTransform* unit)
{
    Unit* u = AsUnit(unit);
    return u != nullptr && u->GetMotor() != nullptr ? u->GetMotor()->GetHeight() : Fixed::Zero;
}

int32_t BattleProjectileWorld::SideOf(FixedTransform* unit)
{
    Unit* u = AsUnit(unit);
    return u != nullptr ? u->GetSide() : DefaultSide();
}

std::string BattleProjectileWorld::NameOf(const FixedTransform* unit)
{
    const Unit* u = dynamic_cast<const Unit*>(unit);
    return u != nullptr ? u->get_Name() : std::string();
}

const void* BattleProjectileWorld::TransformOf(FixedTransform* unit)
{
    return unit != nullptr ? unit->get_transform() : nullptr;
}

namespace
{
// Walks the tree depth first and adds a mover before those below it. Children without a mover are
// still searched: with mover A holding mover A1 and a plain object B holding mover B1, the list
// gains A, A1, B1. The starting transform's own mover is not added.
void CollectChildMovers(ZazavEngine::Transform* t, std::vector<Mover*>& out)
{
    const int32_t n = t->get_childCount();
    for (int32_t i = 0; i < n; ++i)
    {
        ZazavEngine::Transform* child = t->GetChild(i);
        if (!ZazavEngine::Object::op_Implicit(child))
            continue;
        if (Mover* m = child->GetComponent<Mover>(); ZazavEngine::Object::op_Implicit(m))
            out.push_back(m);
        CollectChildMovers(child, out);
    }
}
} // namespace

void BattleProjectileWorld::ChildMovers(Mover& mover, std::vector<Mover*>& out)
{
    ZazavEngine::Transform* t = mover.get_transform();
    if (ZazavEngine::Object::op_Implicit(t))
        CollectChildMovers(t, out);
}

const void* BattleProjectileWorld::FindBone(FixedTransform* unit, const std::string& bone)
{
    if (unit == nullptr)
        return nullptr;
    ZazavEngine::Transform* t = unit->get_transform();
    if (!ZazavEngine::Object::op_Implicit(t))
        return nullptr;
    ZazavEngine::Transform* child = t->Find(script::StringNew(bone.c_str()));
    return ZazavEngine::Object::op_Implicit(child) ? child : nullptr;
}

FixedTransform* BattleProjectileWorld::FindNearest(int32_t group, int32_t side, const FixedVector3& at, Fixed radius)
{
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    if (registry == nullptr)
        return nullptr;
    // Only the opponent search takes the side; groups 1 and 2 ignore it, and any other group falls
    // through to the opponents.
    if (group == 1)
        return registry->FindNearestCombatant(at, radius);
    if (group == 2)
        return registry->FindNearestAuxiliary(at, radius);
    return registry->FindNearestOpponent(side, at, radius);
}

FixedTransform* BattleProjectileWorld::UnitOfContact(ZazavEngine::GameObject* other)
{
    if (!ZazavEngine::Object::op_Implicit(other))
        return nullptr;
    return other->GetComponent<Unit>();
}

void BattleProjectileWorld::ReportBlocked(FixedTransform* unit)
{
    auto args = script::ArrayOf<script::Object*>::New(1);
    args[0] = AsUnit(unit);
    EventBus::get_Instance()->Post(ProjectileRules::kBlockedEvent, args);
}

// Looks the template up in the owner's skills, so a projectile whose owner is no unit gets none.
// The const is cast away because DeliverHit writes position, source and owner values into it.
HitTemplate* BattleProjectileWorld::FindHitTemplate(FixedTransform* owner, const std::string& name)
{
    Unit* u = AsUnit(owner);
    SkillSet* skills = u != nullptr ? SkillSet::Of(*u) : nullptr;
    // The template is the owner's; the projectile fills it before each hit.
    return skills != nullptr ? const_cast<HitTemplate*>(skills->GetHit(WidenAscii(name))) : nullptr;
}

int32_t BattleProjectileWorld::TargetMode(const HitTemplate* hit)
{
    return hit != nullptr ? hit->targetMode : 0;
}

bool BattleProjectileWorld::AcceptsHit(FixedTransform* unit)
{
    Unit* u = AsUnit(unit);
    // The receiver is tested before CanBeHit gets it, and a decided fight refuses every further
    // hit.
    return u != nullptr && u->GetHitReceiver() != nullptr && !IsDecided() && HitResolver::CanBeHit(u->GetHitReceiver());
}

bool BattleProjectileWorld::IsDecided()
{
    // A team whose health is gone has lost: what is still in flight may not
    // make the fight a draw afterwards.
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    if (registry == nullptr)
        return false;
    for (int32_t side = 0; side < 2; ++side)
    {
        TeamBase* base = registry->GetTeam(side);
        Team* team = base != nullptr ? base->AsTeam() : nullptr;
        // The maximum is tested so that a gauge without a range does not count as a defeat: 0 of 0
        // lets the fight go on, 0 of 1000 decides it.
        if (team != nullptr && team->GetHealthGauge().GetMax() > 0 && team->GetHealthGauge().GetValue() <= 0)
            return true;
    }
    return false;
}

// Builds the attack in layers: defaults first, then the template's values, then those of the
// projectile itself, and hands it to the resolver. A hit without a template still goes out, with
// the defaults and the projectile's point, flag and owner. A target without a hit receiver is
// passed over before anything is counted.
void BattleProjectileWorld::DeliverHit(Mover& p, FixedTransform* unit)
{
    Unit* target = AsUnit(unit);
    if (target == nullptr || target->GetHitReceiver() == nullptr)
        return;
    // One attack record for every hit: its lists keep their storage.
    static AttackInfo attack;
    // Nothing of the previous hit may remain; FillAttack also counts on the default hitType being
    // here.
    attack = AttackInfo{};
    attack.effectTargetsEnemy.clear();
    attack.onHitEffects.clear();
    if (HitTemplate* hit = p.hitTemplate)
    {
        // Projectiles of one owner can share the template, so these fields are written anew for
        // each hit rather than once at launch.
        hit->hitPosition = p.GetPosition();
        hit->sourceUnit = AsUnit(p.moverOwner);
        hit->ownerStat = p.GetOwnerStat();
        hit->ownerTeamFlag = p.GetOwnerTeamFlag();
        FillAttack(*hit, attack);
    }
    attack.statFlag = p.GetOwnerTeamFlag();
    attack.hitPoint = p.GetPosition();
    Unit* owner = AsUnit(p.moverOwner);
    attack.owner = owner != nullptr ? owner->GetHitReceiver() : nullptr;
    // Counted before resolving, so code that runs during the hit already sees this one included.
    ++p.hitCount;
    HitResolver::ResolveHit(&attack, target->GetHitReceiver());
    // The array is indexed by side 0 or 1, so other sides are left out. The count goes up whatever
    // the resolver made of the hit.
    if (owner != nullptr && owner->GetSide() >= 0 && owner->GetSide() < 2)
        ++hitsLanded[owner->GetSide()];
}

void BattleProjectileWorld::FillAttack(const HitTemplate& hit, AttackInfo& attack)
{
    attack.damage = hit.damage;
    attack.attackKind = hit.rowValue3;
    // The row's second parameter is the reaction; 0 keeps the heavy default.
    attack.hitType = hit.rowValue1 != 0 ? hit.rowValue1 : attack.hitType;
    attack.pauseTicks = hit.rowValue4;
    attack.bigPauseTicks = static_cast<int32_t>(hit.rowValue5);
    attack.gaugeGain = static_cast<int32_t>(hit.rowValue6);
    if (hit.offsetHolder != nullptr)
        attack.knock.x = Fixed::FromRaw(hit.offsetHolder->value0);
    attack.knock.directional = true;
    attack.procChance = hit.statusChance;
    if (hit.statusKeys != nullptr)
        for (size_t i = 0; i < hit.statusKeys->size(); ++i)
        {
            // A target value of 0 sends the effect to the attacker; a missing list or one too
            // short means the enemy. With targets {0, 1} and three keys the flags become false,
            // true, true.
            const bool toAttacker = hit.statusTargets != nullptr && i < hit.statusTargets->size() &&
                                    (*hit.statusTargets)[i] == 0;
            attack.effectTargetsEnemy.push_back(!toAttacker);
            // Both lists gain one entry per key, so an index names the same effect in both. The
            // key's address is stored, not a copy, so the template's keys must stay in place until
            // the hit is resolved.
            attack.onHitEffects.push_back(&(*hit.statusKeys)[i]);
        }
}

ISimObject* BattleProjectileWorld::AddStatusEffect(FixedTransform* unit, const std::string& key, FixedTransform* source,
                                                   Mover* object, bool)
{
    Unit* u = AsUnit(unit);
    if (u == nullptr)
        return nullptr;
    // The projectile's game object marks where the effect came from; RemoveEffectSource passes the
    // same pointer to take that source away again.
    void* origin = object != nullptr ? static_cast<void*>(object->get_gameObject()) : nullptr;
    return UnitStatusEffects::AddEffectWithOrigin(*u, WidenAscii(key), AsUnit(source), nullptr, origin);
}

FixedTransform* BattleProjectileWorld::EffectTarget(ISimObject* effect)
{
    auto* e = dynamic_cast<effects::StatusEffect*>(effect);
    return e != nullptr ? e->GetTarget() : nullptr;
}

void BattleProjectileWorld::RemoveEffectSource(ISimObject* effect, Mover& p)
{
    if (auto* e = dynamic_cast<effects::StatusEffect*>(effect))
        e->RemoveSource(p.get_gameObject());
}

Fixed BattleProjectileWorld::GroundHeight(const FixedVector3& at)
{
    SceneQuery* scene = SceneQuery::InstanceIfExists();
    return scene != nullptr ? scene->GroundHeight(at) : IProjectileWorld::GroundHeight(at);
}

// Has two ways to place the effect: under the projectile's object with no offset, or at the
// projectile's present position and rotation. The untyped result is meant for ReleaseEffect, which
// casts it back to VfxInstance, so no other kind of pointer may be passed there.
void* BattleProjectileWorld::StartEffect(const std::string& name, Mover& p, bool atTransform)
{
    VfxPool* pool = VfxPool::InstanceIfExists();
    if (pool == nullptr || name.empty())
        return nullptr;
    if (!atTransform)
        return pool->SpawnUnder(name, p.get_gameObject(), nullptr, ZazavEngine::Vector3{0, 0, 0}, 1.0f);
    ZazavEngine::Transform* t = p.get_transform();
    if (!ZazavEngine::Object::op_Implicit(t))
        return nullptr;
    return pool->Spawn(name, nullptr, t->get_position(), t->get_rotation(), 1.0f);
}

void BattleProjectileWorld::ReleaseEffect(void* effect)
{
    if (effect != nullptr)
        static_cast<VfxInstance*>(effect)->Release();
}

void BattleProjectileWorld::PlaySound(const ProjectileDefinition& definition, bool launch, Mover& p)
{
    const std::string& name = launch ? definition.launchSoundSet : definition.endSoundSet;
    // Find is used instead of PlayByName, so a definition without a sound name stays quiet in the
    // log too.
    if (SoundSetAsset* set = SoundSetLibrary::Find(name))
        set->PlayRandom(p.get_transform());
}

void BattleProjectileWorld::SetupCollider(Mover& p)
{
    auto* body = dynamic_cast<CollisionBody*>(p.collider);
    if (body == nullptr)
        return;
    if (!p.GetPendingPlacement())
        body->SetOwner(&p);
    body->SetLayer(static_cast<CollisionLayer>(ProjectileRules::kLayer));
    body->SetContactTag(p.hitTemplate != nullptr ? p.hitTemplate->contactTag : 0);
    if (p.moverOwner != nullptr)
        body->SetSide(SideOf(p.moverOwner));
    // Movers come back from a pool, so old handlers are cleared first; otherwise one contact would
    // be answered twice.
    body->onEnter.Clear();
    body->onExit.Clear();
    Mover* self = &p;
    if (p.data.hitsUnits || p.attachOnHit)
        body->onEnter.Add([self](ZazavEngine::GameObject* other) { ProjectileRules::OnContact(*self, other); });
    // Only lingering projectiles need to know when a contact ends, so the others get no exit
    // handler.
    if (p.data.lingering)
        body->onExit.Add([self](ZazavEngine::GameObject* other) { ProjectileRules::OnContactEnd(*self, other); });
}

// Brings the float transform back into fixed-point numbers axis by axis; when there is no
// transform, the mover's own position is the answer.
FixedVector3 BattleProjectileWorld::TransformPosition(Mover& p)
{
    ZazavEngine::Transform* t = p.get_transform();
    if (!ZazavEngine::Object::op_Implicit(t))
        return p.GetPosition();
    ZazavEngine::Vector3 at = t->get_position();
    return FixedVector3(ProjectileRules::RoundToHundredths(at.x), ProjectileRules::RoundToHundredths(at.y),
                        ProjectileRules::RoundToHundredths(at.z));
}

void BattleProjectileWorld::ReleaseResource(Mover& p)
{
    if (AssetManager* assets = AssetManager::Instance())
        assets->ReleaseResource(p.GetResourceEntry());
}

void BattleProjectileWorld::FaceAlong(Mover& p, const FixedVector3& velocity)
{
    ZazavEngine::Transform* t = p.get_transform();
    // A zero velocity would make the look target the projectile's own position, which gives no
    // direction, so the rotation stays.
    if (!ZazavEngine::Object::op_Implicit(t) || velocity == FixedVector3())
        return;
    ZazavEngine::Vector3 at = t->get_position();
    // The target lies one velocity step ahead: from (1, 0, 2) with velocity (0, 0, 3) the
    // projectile looks at (1, 0, 5).
    at.x += Fixed::ToFloat(velocity.x);
    at.y += Fixed::ToFloat(velocity.y);
    at.z += Fixed::ToFloat(velocity.z);
    t->LookAt(at);
}

void BattleProjectileWorld::ShakeCamera(float strength, float time, int32_t count)
{
    // Without a camera manager the shake is dropped, and nothing is reported back to the rules.
    if (SceneCameraManager* cameras = SceneCameraManager::get_Instance())
        cameras->StartShake(ShakeParams{strength, time, static_cast<float>(count)});
}

} // namespace zz::game
