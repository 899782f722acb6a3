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
#include "game/scene/AttackInfo.h"
#include "game/scene/HitResolver.h"
#include "game/scene/MoverPool.h"
#include "game/scene/SceneQuery.h"
#include "game/services/assets/AssetManager.h"
#include "game/shared/EventListeners.h"
#include "game/simulation/collision/CollisionBody.h"
#include "game/simulation/effects/HitTemplate.h"
#include "game/simulation/effects/StatusEffect.h"
#include "game/simulation/effects/UnitStatusEffects.h"
#include "game/simulation/skills/SkillSet.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitCompanions.h"
#include "game/simulation/units/UnitRegistry.h"

namespace zz::game
{
namespace
{
Unit* AsUnit(FixedTransform* t)
{
    return dynamic_cast<Unit*>(t);
}

std::string Narrow(const Text& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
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

ProjectileSpawnServices spawnServices;
ProjectileBusListener busListener;
} // namespace

BattleProjectileWorld& BattleProjectileWorld::Instance()
{
    static BattleProjectileWorld world;
    return world;
}

void BattleProjectileWorld::Install()
{
    ProjectileRules::Install();
    ProjectileWorld::Install(&Instance());
    UnitBattleAccess::services = &spawnServices;
}

void BattleProjectileWorld::OnEnabled(Mover&)
{
    EventBus* bus = EventBus::get_Instance();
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
    return u != nullptr && u->GetHitReceiver() != nullptr && HitResolver::CanBeHit(u->GetHitReceiver());
}

void BattleProjectileWorld::DeliverHit(Mover& p, FixedTransform* unit)
{
    Unit* target = AsUnit(unit);
    if (target == nullptr || target->GetHitReceiver() == nullptr)
        return;
    AttackInfo attack;
    if (HitTemplate* hit = p.hitTemplate)
    {
        hit->hitPosition = p.GetPosition();
        hit->sourceUnit = AsUnit(p.moverOwner);
        hit->ownerStat = p.GetOwnerStat();
        hit->ownerTeamFlag = p.GetOwnerTeamFlag();
        attack.damage = hit->damage;
    }
    attack.statFlag = p.GetOwnerTeamFlag();
    attack.hitPoint = p.GetPosition();
    Unit* owner = AsUnit(p.moverOwner);
    attack.owner = owner != nullptr ? owner->GetHitReceiver() : nullptr;
    ++p.hitCount;
    HitResolver::ResolveHit(&attack, target->GetHitReceiver());
}

ISimObject* BattleProjectileWorld::AddStatusEffect(FixedTransform* unit, const std::string& key, FixedTransform* source,
                                                   Mover* object, bool)
{
    Unit* u = AsUnit(unit);
    if (u == nullptr)
        return nullptr;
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
    body->onEnter.Clear();
    body->onExit.Clear();
    Mover* self = &p;
    if (p.data.hitsUnits || p.attachOnHit)
        body->onEnter.Add([self](ZazavEngine::GameObject* other) { ProjectileRules::OnContact(*self, other); });
    if (p.data.lingering)
        body->onExit.Add([self](ZazavEngine::GameObject* other) { ProjectileRules::OnContactEnd(*self, other); });
}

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
    if (!ZazavEngine::Object::op_Implicit(t) || velocity == FixedVector3())
        return;
    ZazavEngine::Vector3 at = t->get_position();
    at.x += Fixed::ToFloat(velocity.x);
    at.y += Fixed::ToFloat(velocity.y);
    at.z += Fixed::ToFloat(velocity.z);
    t->LookAt(at);
}

void BattleProjectileWorld::ShakeCamera(float strength, float time, int32_t count)
{
    if (SceneCameraManager* cameras = SceneCameraManager::get_Instance())
        cameras->StartShake(ShakeParams{strength, time, static_cast<float>(count)});
}

} // namespace zz::game
