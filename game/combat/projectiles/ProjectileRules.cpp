/*
 * Flies, steers, applies and ends projectiles, working in hundredths and putting every question
 * about units, effects and ground to the installed world. Spawn fills a pooled mover's data,
 * resets it through OnSpawn, then sets the owner before the hit and the launch, since both read
 * it. From then on Step ages and moves it, while contacts and bus events come in separately. A
 * flight ends in Finish, reached directly or through Impact, which may spawn a child and marks the
 * mover for release. Flight state lives in the mover; AfterRead rebuilds its pointers from stored
 * ids.
 */
#include "game/combat/projectiles/ProjectileRules.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "game/combat/projectiles/ProjectileWorld.h"
#include "game/flow/kernel/StableHash.h"
#include "game/network/encoding/KernelText.h"
#include "game/scene/MoverEngine.h"
#include "game/scene/MoverPool.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/kernel/FixedMath.h"

namespace zz::game
{
namespace
{
// Raw values count hundredths, so these are 0.10 and 0.50.
constexpr Fixed kTenth = Fixed::FromRaw(10);
constexpr Fixed kHalf = Fixed::FromRaw(50);
constexpr int32_t kTicksPerSecond = 60;

// Has no fields of its own; static storage keeps the pointer handed to Mover::InstallLogic valid
// for the whole run.
ProjectileRules rules;

// Leads from a hash back to its name. The mover's state keeps the hash, so AfterRead can recover a
// hit name only if NameId has already seen it in this process.
std::unordered_map<int32_t, std::string>& NameTable()
{
    static std::unordered_map<int32_t, std::string> table;
    return table;
}

std::string Label(const Mover& p)
{
    return p.data.name.empty() ? std::string("projectile") : p.data.name;
}

IProjectileWorld& World()
{
    return ProjectileWorld::Get();
}
} // namespace

void ProjectileRules::Install()
{
    Mover::InstallLogic(&rules);
}

void ProjectileRules::Warn(const std::string& text)
{
    World().LogWarning(text);
}

// An empty name is 0 and gets no table entry. emplace leaves an existing entry alone, so if two
// names shared a hash, NameOfId would return the one registered first.
int32_t ProjectileRules::NameId(const std::string& name)
{
    if (name.empty())
        return 0;
    int32_t id = StableHash(TextView(WidenAscii(name)));
    NameTable().emplace(id, name);
    return id;
}

const std::string& ProjectileRules::NameOfId(int32_t id)
{
    static const std::string empty;
    auto it = NameTable().find(id);
    return it == NameTable().end() ? empty : it->second;
}

// Returns null when the pool has no template or yields no mover, so callers must check the result.
Mover* ProjectileRules::Spawn(FixedTransform* owner, const ProjectileDefinition& definition, const FixedVector3& position,
                              const std::string& hitName, int32_t ownerStat, uint8_t ownerTeamFlag)
{
    ZazavEngine::GameObject* poolRoot = MoverPool::GetTemplate();
    if (poolRoot == nullptr)
        return nullptr;
    Mover* p = MoverPool::Spawn(poolRoot);
    if (p == nullptr)
        return nullptr;
    p->dataRow = nullptr;
    // The definition has to be in place before OnSpawn, which derives velocity, lifetime and the
    // collider parameter from it.
    p->data = definition;
    p->hasData = true;
    rules.OnSpawn(*p);
    World().Place(*p, position);
    SetOwner(*p, owner);
    SetHit(*p, hitName, ownerStat, ownerTeamFlag);
    // OnSpawn raised this flag; lowering it keeps Start from placing and launching the same flight
    // again.
    p->SetPendingPlacement(false);
    Launch(*p);
    // The instance's child projectiles fly for the same owner; the list
    // keeps its storage between spawns.
    static std::vector<Mover*> children;
    children.clear();
    World().ChildMovers(*p, children);
    for (Mover* child : children)
        if (child != p)
            SetOwner(*child, owner);
    return p;
}

Mover* ProjectileRules::Spawn(FixedTransform* owner, const std::string& key, const FixedVector3& position,
                              const std::string& hitName, int32_t ownerStat, uint8_t ownerTeamFlag)
{
    if (key.empty())
        return nullptr;
    const ProjectileDefinition* definition = World().FindDefinition(key);
    if (definition == nullptr)
        return nullptr;
    // A spawn without an owner carries neither stat nor team flag, whatever the caller passed.
    if (owner == nullptr)
        ownerStat = 0, ownerTeamFlag = 0;
    return Spawn(owner, *definition, position, hitName, ownerStat, ownerTeamFlag);
}

// Resets a mover for a new flight from p.data. Owner and hit are left to the caller, and homing
// stays off until Launch turns it on for kinds 5 and 6.
void ProjectileRules::OnSpawn(Mover& p)
{
    const ProjectileDefinition& d = p.data;
    p.state.rowId = d.id;
    MoverEngine::Get().SetActive(&p, true);
    if (p.poolId != -1)
        MoverPool::SetSlotActive(&p, true);
    World().SetColliderEnabled(p, true);
    World().ResetCollider(p, d.colliderParam);
    p.SetPendingPlacement(true);
    p.SetHoming(false);
    p.SetAge(0);
    p.state.velocity = FixedVector3(Fixed::FromRaw(d.velocity[0]), Fixed::FromRaw(d.velocity[1]),
                                    Fixed::FromRaw(d.velocity[2]));
    p.state.rowFlag = d.impactOnDeadCount > 0 ? 1 : 0;
    // Saturated: the longest lifetime stays the longest instead of wrapping to "unlimited".
    p.SetLifetime(d.lifetime == 0 ? 0 : IntMath::Saturate(static_cast<int64_t>(d.lifetime) + 1));
    // A reused instance starts clean: no earlier hit, target or stuck point.
    p.SetHasHit(false);
    p.state.auxValue = 0;
    p.target = nullptr;
    p.attachTransform = nullptr;
    p.references.clear();
    p.hitCount = 0;
    if (!World().PreviewMode())
        World().OnEnabled(p);
    MoverPool::AddActive(&p);
}

void ProjectileRules::ProjectileWorldSetup(Mover& p)
{
    World().SetupCollider(p);
}

void ProjectileRules::Launch(Mover& p)
{
    IProjectileWorld& world = World();
    SetupCollider(p);
    FixedTransform* owner = p.moverOwner;
    if (owner != nullptr && p.data.kind == 1)
    {
        // Kind 1 takes its x velocity as written for a right-facing owner: 3.00 becomes -3.00 when
        // the owner faces left. Other kinds keep the definition's direction.
        bool right = world.FacesRight(owner);
        if (!right)
            p.state.velocity.x = -p.state.velocity.x;
        p.SetFacingRight(right);
    }
    if (owner == nullptr && p.data.kind == 4)
        p.state.anchor = p.GetPosition();
    // The seeking kinds steer from their launch on.
    if (p.data.kind == 5 || p.data.kind == 6)
        p.SetHoming(true);
    if (p.data.ownerOnly && owner == nullptr && !world.PreviewMode())
        Warn(kOwnerOnlyWarning + Label(p));
    StartFlightEffects(p);
}

void ProjectileRules::StartFlightEffects(Mover& p)
{
    IProjectileWorld& world = World();
    if (!p.data.trailEffectName.empty())
        p.trailEffect = world.StartEffect(p.data.trailEffectName, p, false);
    if (!world.PreviewMode())
        world.PlaySound(p.data, true, p);
}

void ProjectileRules::SetOwner(Mover& p, FixedTransform* unit)
{
    IProjectileWorld& world = World();
    if (unit == nullptr && !world.PreviewMode())
        Warn(kNoOwnerWarning + Label(p));
    // The warning above comes first, so a null owner is reported even when nothing changes.
    // AfterRead clears moverOwner beforehand to get past this return.
    if (unit == p.moverOwner)
        return;
    p.SetMoverOwner(unit);
    if (unit != nullptr && p.data.kind == 3)
        p.attachTransform =
            p.attachBoneName.empty() ? world.TransformOf(unit) : world.FindBone(unit, p.attachBoneName);
}

// Call after SetOwner: the template is looked up on the owner. Without an owner the name and its
// hash are kept but hitTemplate stays null, which RecordEffect treats as target mode 0.
void ProjectileRules::SetHit(Mover& p, const std::string& name, int32_t ownerStat, uint8_t ownerTeamFlag)
{
    p.hitName = name;
    p.state.keyHash = NameId(name);
    p.hitTemplate = nullptr;
    if (!name.empty() && p.moverOwner != nullptr)
    {
        p.hitTemplate = World().FindHitTemplate(p.moverOwner, name);
        if (p.hitTemplate == nullptr)
            Warn(kNoHitWarning + name + " for " + Label(p));
    }
    p.state.spawnValue = ownerStat;
    p.state.spawnMode = ownerTeamFlag;
}

// Acts only while placement is pending, so a mover that Spawn has already placed is not moved or
// launched again.
void ProjectileRules::PlaceFromTransform(Mover& p, const FixedVector3& enginePosition)
{
    if (!p.GetPendingPlacement())
        return;
    World().Place(p, enginePosition);
    Launch(p);
}

void ProjectileRules::Start(Mover& p)
{
    if (p.GetPendingPlacement())
        PlaceFromTransform(p, World().TransformPosition(p));
}

// For example, 0.125 scales to 12.5 and becomes raw 12, while 0.375 scales to 37.5 and becomes raw
// 38.
Fixed ProjectileRules::RoundToHundredths(float value)
{
    // Ties to even (the default rounding mode); out of range saturates, NaN is 0.
    return Fixed::FromRaw(IntMath::TruncateToInt32(std::nearbyint(static_cast<double>(value) * 100.0)));
}

void ProjectileRules::ReleaseResourceEntry(Mover& p)
{
    World().ReleaseResource(p);
}

void ProjectileRules::Step(Mover& p, int32_t ticks)
{
    if (p.GetFrozen())
        return;
    // Must come before Move, which overwrites the current position; Present blends between steps.
    p.SavePrevious();
    if (!p.IsLive())
        return;
    p.SetAge(fixed_detail::AddWrap(p.GetAge(), ticks));
    Move(p);
    IProjectileWorld& world = World();
    const ProjectileDefinition& d = p.data;
    if (d.groundImpact)
    {
        // The ground is sampled under the owner if there is one, but the height compared with it
        // is the projectile's own. In the default world the ground is INT32_MIN, so this test
        // never passes there.
        FixedVector3 at = p.moverOwner != nullptr ? p.moverOwner->GetPosition() : p.GetPosition();
        if (p.GetPosition().y < world.GroundHeight(at))
            Impact(p, nullptr);
    }
    int32_t lifetime = p.GetLifetime();
    // OnSpawn stores the definition's lifetime plus one and the comparison is strict: a definition
    // of 30 is stored as 31 and ends once the age reaches 32. A stored value of 0 or less sets no
    // limit here.
    if (lifetime >= 1 && p.GetAge() > lifetime)
    {
        if (d.impactAtLifetimeEnd)
            Impact(p, nullptr);
        else
            Finish(p);
    }
    // The backstop for flights without a lifetime: past maxAgeTicks they end with a warning and
    // without an impact.
    if (p.GetAge() > p.maxAgeTicks)
    {
        Warn(kMaxAgeWarning + std::to_string(p.GetAge()) + " > " + std::to_string(p.maxAgeTicks) + " " + Label(p));
        Finish(p);
    }
}

// Picks one kind of motion per call. Sticking is tested first and homing second, so a stuck
// projectile neither steers nor falls, and a homing one never reaches the switch by kind.
void ProjectileRules::Move(Mover& p)
{
    if (p.attachOnHit && p.attachTransform != nullptr)
    {
        p.SetCurrentPosition(p.target != nullptr ? p.target->GetPosition() : FixedVector3());
        return;
    }
    if (p.GetHoming())
    {
        // A false result means the projectile stays where it is for this step.
        if (Steer(p))
            StraightMove(p);
        return;
    }
    switch (p.data.kind)
    {
    case 3:
        if (p.moverOwner != nullptr)
            p.SetCurrentPosition(p.moverOwner->GetPosition());
        return;
    case 4:
        Orbit(p);
        return;
    case 1:
    case 2:
    case 5:
    case 6:
        ApplyGravity(p);
        StraightMove(p);
        return;
    default:
        return;
    }
}

// Takes a sixtieth of the per-second gravity off y: raw 600 lowers it by raw 10, or 0.10, per
// call. The integer division drops the remainder, so a magnitude below 60 has no effect.
void ProjectileRules::ApplyGravity(Mover& p)
{
    p.state.velocity.y = p.state.velocity.y - Fixed::FromRaw(p.data.gravity / kTicksPerSecond);
}

// Covers a sixtieth of a second per call. Velocity 1.00 at speed 12.00 gives raw 1200, and 1200 /
// 60 is raw 20, a step of 0.20. A product under raw 60 on an axis gives no movement on that axis.
void ProjectileRules::StraightMove(Mover& p)
{
    Fixed speed = Fixed::FromRaw(p.data.speed);
    const FixedVector3& v = p.state.velocity;
    FixedVector3 step(Fixed::FromRaw(Fixed::Multiply(v.x, speed).raw / kTicksPerSecond),
                      Fixed::FromRaw(Fixed::Multiply(v.y, speed).raw / kTicksPerSecond),
                      Fixed::FromRaw(Fixed::Multiply(v.z, speed).raw / kTicksPerSecond));
    p.SetCurrentPosition(p.GetPosition() + step);
}

void ProjectileRules::Orbit(Mover& p)
{
    FixedTransform* owner = p.moverOwner;
    if (owner == nullptr)
    {
        // Nothing to circle: the orbit ends at once.
        Warn(kOrbitWithoutOwnerWarning + Label(p));
        Finish(p);
        return;
    }
    // The sum in 64 bits: a table step near the int32 limit must not overflow.
    int32_t angle = static_cast<int32_t>((static_cast<int64_t>(p.state.auxValue) + p.data.orbitStep) % 360);
    // The remainder keeps the sign of the sum: angle 10 with step -20 gives -10, which becomes
    // 350. The stored angle thus stays within 0 to 359.
    if (angle < 0)
        angle += 360;
    p.state.auxValue = angle;
    Fixed radius = Fixed::FromRaw(p.data.orbitRadius);
    Fixed s = Fixed::Multiply(Fixed::Multiply(FixedMath::Sin(angle), radius), kTenth);
    Fixed c = Fixed::Multiply(Fixed::Multiply(FixedMath::Cos(angle), radius), kTenth);
    FixedVector3 ownerPosition = owner->GetPosition();
    FixedVector3& anchor = p.state.anchor;
    // Once the projectile sits on its anchor, x and z ease a tenth of the way to the circle point
    // each step. With the owner at x 10.00, the projectile at 8.00 and a sine offset of 5.00, x
    // gains 0.20 here and 0.50 below, reaching 8.70 on its way to 15.00.
    anchor = anchor + (ownerPosition - p.GetPosition()) * kTenth;
    anchor.x = anchor.x + s;
    // Height does not ease: it is set afresh each step to the middle of the owner's body.
    anchor.y = ownerPosition.y + Fixed::Multiply(World().HeightOf(owner), kHalf);
    anchor.z = anchor.z + c;
    p.SetCurrentPosition(anchor);
}

// Turns the velocity towards the target, or looks for one. Returns true when the caller should
// move the projectile along its velocity in this step.
bool ProjectileRules::Steer(Mover& p)
{
    IProjectileWorld& world = World();
    if (p.target != nullptr)
    {
        FixedTransform* target = p.target;
        if (!world.IsAlive(target))
        {
            // The next step starts a new search, since homing itself stays on.
            p.target = nullptr;
            return false;
        }
        FixedVector3 aim = target->GetPosition();
        aim.y = aim.y + Fixed::Multiply(world.HeightOf(target), kHalf);
        FixedVector3 toAim = aim - p.GetPosition();
        // Within 0.10 of the aim point the projectile holds still, which also keeps a near-zero
        // vector out of the turn below.
        if (FixedVector3::Magnitude(toAim).raw <= kTenth.raw)
            return false;
        FixedVector3 dir = FixedVector3::Normalized(p.state.velocity);
        int32_t angle = FixedVector3::AngleBetween(dir, FixedVector3::Normalized(toAim));
        // The wider the turn, the smaller the magnitude step: 90 degrees gives 100 - 50 = 50 and
        // 180 gives 0. With homingConstantSpeed it stays 100.
        int32_t magnitudeStep = p.homingConstantSpeed ? 100 : 100 - IntMath::MulDiv(angle, 100, 180);
        p.state.velocity =
            FixedVector3::RotateTowards(dir, toAim, IntMath::MulDiv(p.turnRate, 35, 100), Fixed::FromInt(magnitudeStep));
        return true;
    }
    FixedVector3 position = p.GetPosition();
    FixedTransform* found = nullptr;
    if (p.data.kind == 5)
        found = world.FindNearest(1, GetSide(p), position, Fixed::FromInt(p.homingSearchRadius));
    else if (p.data.kind == 6)
        found = world.FindNearest(2, GetSide(p), position, Fixed::FromInt(p.homingSearchRadius));
    else
        found = world.FindNearest(0, GetSide(p), position, Fixed::FromInt(kEnemySearchRadius));
    if (found != nullptr)
    {
        // Only stores the target; steering towards it begins with the next step. With nothing
        // found, the projectile falls and flies on like an unguided one.
        p.target = found;
        return false;
    }
    ApplyGravity(p);
    return true;
}

int32_t ProjectileRules::GetSide(Mover& p)
{
    IProjectileWorld& world = World();
    return p.moverOwner != nullptr ? world.SideOf(p.moverOwner) : world.DefaultSide();
}

// The order of the tests matters: a block comes before everything else and leaves the projectile
// flying, and a sticking projectile attaches without reading hitsUnits or ownerOnly.
void ProjectileRules::OnContact(Mover& p, ZazavEngine::GameObject* other)
{
    IProjectileWorld& world = World();
    FixedTransform* unit = world.UnitOfContact(other);
    if (unit == nullptr)
        return;
    if (world.IsBlocking(unit))
    {
        world.ReportBlocked(unit);
        return;
    }
    if (p.attachOnHit)
    {
        if (p.target == nullptr)
            AttachTo(p, unit);
        return;
    }
    const ProjectileDefinition& d = p.data;
    if (!d.hitsUnits)
        return;
    if (d.ownerOnly && p.ownerOnlyFilter && unit != p.moverOwner)
        return;
    if (!d.lingering)
        HitOnce(p, unit);
    else
    {
        // A lingering area adds its status effect on contact but delivers no hit and does not end.
        // Passing true names the projectile as the effect's object, which OnContactEnd later
        // withdraws.
        RecordEffect(p, unit, true);
        p.SetHasHit(true);
    }
}

// Sticking records the status effect but delivers no hit. That follows if OnBusEvent reports the
// target's removal or defeat.
void ProjectileRules::AttachTo(Mover& p, FixedTransform* unit)
{
    IProjectileWorld& world = World();
    if (!world.IsAlive(unit))
    {
        if (p.GetImpactOnDeadTarget())
            Impact(p, unit);
        return;
    }
    p.target = unit;
    const void* bone = nullptr;
    if (!p.attachBoneName.empty())
    {
        bone = world.FindBone(unit, p.attachBoneName);
        if (bone == nullptr)
            Warn(kNoBoneWarning + p.attachBoneName + " on " + world.NameOf(unit) + " for " + Label(p));
    }
    // A missing bone is only a warning; the projectile then sticks to the unit's own transform.
    p.attachTransform = bone != nullptr ? bone : world.TransformOf(unit);
    RecordEffect(p, unit, false);
    world.SetColliderEnabled(p, false);
    StartFlightEffects(p);
}

// A hit the world refuses still counts as a hit here, and still ends the flight unless keepFlying
// is set.
void ProjectileRules::HitOnce(Mover& p, FixedTransform* unit)
{
    ApplyHit(p, unit);
    p.SetHasHit(true);
    if (!p.data.keepFlying)
        Finish(p);
}

// A null body means an impact on the ground or at the end of the lifetime: nobody is hit, yet the
// hit flag is set. It must be set before Finish, which spawns the child projectile only when it
// is.
void ProjectileRules::Impact(Mover& p, FixedTransform* body)
{
    if (body != nullptr)
        ApplyHit(p, body);
    p.SetHasHit(true);
    if (!p.data.keepFlying)
        Finish(p);
}

void ProjectileRules::ApplyHit(Mover& p, FixedTransform* unit)
{
    IProjectileWorld& world = World();
    if (!world.AcceptsHit(unit))
        return;
    // The status effect goes on before the hit is exchanged, and RecordEffect declining the unit
    // does not stop the delivery.
    RecordEffect(p, unit, false);
    world.DeliverHit(p, unit);
}

void ProjectileRules::RecordEffect(Mover& p, FixedTransform* unit, bool lingering)
{
    IProjectileWorld& world = World();
    FixedTransform* owner = p.moverOwner;
    FixedTransform* affected = p.affectOwner ? owner : unit;
    if (affected == nullptr)
        return;
    // Mode 0 lets the effect reach any unit, 1 only the owner, 2 anyone but the owner; other
    // values add none. This filters the status effect, not the hit.
    switch (p.hitTemplate != nullptr ? world.TargetMode(p.hitTemplate) : 0)
    {
    case 0:
        break;
    case 1:
        if (affected != owner)
            return;
        break;
    case 2:
        if (affected == owner)
            return;
        break;
    default:
        return;
    }
    if (p.statusEffectKey.empty())
        return;
    bool credited = !p.data.ownerOnly && owner != nullptr;
    // Effects are remembered so that OnContactEnd and OnBusEvent can find them again by their
    // target.
    if (ISimObject* effect =
            world.AddStatusEffect(affected, p.statusEffectKey, owner, lingering ? &p : nullptr, credited))
        p.references.push_back(effect);
}

void ProjectileRules::OnContactEnd(Mover& p, ZazavEngine::GameObject* other)
{
    IProjectileWorld& world = World();
    FixedTransform* unit = world.UnitOfContact(other);
    if (unit == nullptr)
        return;
    for (ISimObject* effect : p.references)
        if (effect != nullptr && world.EffectTarget(effect) == unit)
            world.RemoveEffectSource(effect, p);
}

// A projectile riding on the lost unit has its impact now, with that unit as the body.
void ProjectileRules::OnBusEvent(Mover& p, int32_t id, FixedTransform* unit)
{
    if ((id != kUnitRemovedEvent && id != kUnitDefeatedEvent) || unit == nullptr)
        return;
    if ((p.data.kind == 3 || p.attachOnHit) && unit == p.target)
        Impact(p, unit);
    IProjectileWorld& world = World();
    // Search after the impact, not before: Impact can append to references, which would invalidate
    // an iterator taken earlier.
    auto it = std::find_if(p.references.begin(), p.references.end(),
                           [&](ISimObject* e) { return e != nullptr && world.EffectTarget(e) == unit; });
    if (it != p.references.end())
        p.references.erase(it);
}

void ProjectileRules::BroadcastBusEvent(int32_t id, FixedTransform* unit)
{
    // Previews ignore bus events. Movers without a definition are skipped below, because the rules
    // read p.data.
    if (World().PreviewMode())
        return;
    // An impact may spawn a child onto the list: walk by index, the new
    // entries included.
    const std::vector<Mover*>& active = MoverPool::GetActive();
    for (size_t i = 0; i < active.size(); ++i)
        if (active[i] != nullptr && active[i]->hasData && active[i]->IsLive())
            OnBusEvent(*active[i], id, unit);
}

// Plays the ending and spawns the child while the mover still holds its flight's data; the release
// is marked last.
void ProjectileRules::Finish(Mover& p)
{
    IProjectileWorld& world = World();
    const ProjectileDefinition& d = p.data;
    if (d.shakeStrength != 0)
        world.ShakeCamera(d.shakeStrength, d.shakeTime, d.shakeCount);
    if (p.trailEffect != nullptr)
    {
        world.ReleaseEffect(p.trailEffect);
        p.trailEffect = nullptr;
    }
    if (!d.endEffectName.empty())
        world.StartEffect(d.endEffectName, p, true);
    world.PlaySound(d, false, p);
    // A flight that merely ran out leaves no child. The child inherits owner, stat and team flag
    // but uses its own default hit name.
    if (p.GetHasHit() && !d.childProjectileName.empty())
    {
        if (const ProjectileDefinition* child = world.FindDefinition(d.childProjectileName))
        {
            FixedVector3 at = p.GetPosition();
            if (d.childAtGround)
                at.y = world.GroundHeight(at) + kTenth;
            // Copy what the spawn may overwrite when it reuses this slot.
            ProjectileDefinition childData = *child;
            if (Mover* spawned =
                    Spawn(p.moverOwner, childData, at, childData.defaultHitName, p.GetOwnerStat(), p.GetOwnerTeamFlag()))
                world.PrepareChild(*spawned);
        }
    }
    MoverPool::MarkForRelease(&p);
}

// Runs when the pool takes the mover back and undoes the activation of OnSpawn. A poolId of -1
// means there is no slot to clear.
void ProjectileRules::OnDespawn(Mover& p)
{
    IProjectileWorld& world = World();
    for (void* effect : p.attachedEffects)
        if (effect != nullptr)
            world.ReleaseEffect(effect);
    p.attachedEffects.clear();
    // The prefab's cache entry goes back with the flight that held it.
    p.ReleaseResourceEntry();
    if (p.poolId != -1)
        MoverPool::SetSlotActive(&p, false);
    world.SetColliderEnabled(p, false);
    MoverEngine::Get().SetActive(&p, false);
}

void ProjectileRules::Present(Mover& p, float alpha)
{
    if (p.GetFrozen() || !p.IsLive())
        return;
    // Kind 0 has no motion of its own, so there is nothing to blend.
    if (p.data.kind != 0)
        p.Interpolate(alpha);
    if (p.faceVelocity)
        World().FaceAlong(p, p.state.velocity);
}

// The stored row id picks the definition, with the mover's own record as the fallback. Owner comes
// before hit again, as the template is searched on the owner.
void ProjectileRules::AfterRead(Mover& p)
{
    IProjectileWorld& world = World();
    if (const ProjectileDefinition* d = world.FindDefinitionById(p.state.rowId))
    {
        p.data = *d;
        p.hasData = true;
    }
    else if (p.dataRow != nullptr)
    {
        p.data = ProjectileDefinition::FromRecord(*p.dataRow);
        p.hasData = true;
    }
    if (!p.hasData)
        return; // a plain mover
    FixedTransform* owner = dynamic_cast<FixedTransform*>(SimObjectTable::Get(p.state.ownerId));
    // Cleared so that SetOwner does not return early for an unchanged owner and skip finding the
    // attach transform. An owner that no longer resolves stays null without a warning.
    p.moverOwner = nullptr;
    if (owner != nullptr)
        SetOwner(p, owner);
    SetHit(p, NameOfId(p.state.keyHash), p.GetOwnerStat(), p.GetOwnerTeamFlag());
}

// Logs and counts doubtful combinations without changing the mover; one definition can raise
// several warnings.
int32_t ProjectileRules::Validate(Mover& p)
{
    const ProjectileDefinition& d = p.data;
    int32_t warnings = 0;
    auto warn = [&](const char* what) {
        Warn(std::string("Projectile ") + Label(p) + ": " + what);
        ++warnings;
    };
    if (d.groundImpact && (d.kind == 0 || d.kind == 3 || d.kind == 4))
        warn("ground impact on a kind that does not fall");
    if (d.impactAtLifetimeEnd && !d.hitsUnits && !d.groundImpact)
    {
        if (d.impactOnDeadCount == 0)
            warn("a lifetime-end impact that can hit nothing");
        if (p.collider != nullptr)
            warn("a lifetime-end impact with an unused collider");
    }
    if (d.hitsUnits && p.collider == nullptr)
        warn("hits units without a collider");
    return warnings;
}

} // namespace zz::game
