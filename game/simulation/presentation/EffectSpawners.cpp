/*
 * Turns effect messages into effects on a fighter's attach points and remembers them for a later
 * release. HandleMessage casts the argument to the record its id expects, ResolveAttach finds the
 * object to attach to, and IUnitVfx does the spawning. Instances are pooled, so a pointer alone
 * does not identify a play: the spawn tick is compared as well. Spawner A keeps ticks beside its
 * list and slots, while spawner B reads them from its effects and prunes its list as it grows.
 * CreateFor adds both to a model and must set the owner before attach points are registered.
 */
#include "game/simulation/presentation/EffectSpawners.h"

#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "game/combat/animation/AnimationPlayer.h"
#include "game/flow/GameDebug.h"
#include "game/flow/kernel/StableHash.h"
#include "game/shared/ComponentLookup.h"
#include "game/simulation/presentation/DirectionalClipPlayer.h"
#include "game/simulation/presentation/HitVisuals.h"
#include "game/simulation/presentation/RecordFields.h"
#include "game/simulation/presentation/UiEffectPlayer.h"
#include "game/simulation/presentation/UnitMessages.h"
#include "game/simulation/presentation/UnitPresentation.h"
#include "game/simulation/units/CharacterModel.h"
#include "game/simulation/units/Unit.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::GameObject;
using ZazavEngine::Object;
using ZazavEngine::Quaternion;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;
using record_fields::Field;
using record_fields::Narrow;

namespace
{
// Asks the engine whether the object still exists; a pointer to a destroyed object is not null but
// fails this test.
bool Live(Object* o)
{
    return Object::op_Implicit(o);
}

// Raises the script runtime's null reference error at the point of use and passes other pointers
// through, so calls can be chained on the result.
template <class P> P* Need(P* p)
{
    if (p == nullptr)
        script::RaiseNullReference(nullptr);
    return p;
}

std::string NameOf(Object* o)
{
    return Live(o) ? lookup_detail::Utf8(o->get_name()) : std::string();
}

Vector3 Add(Vector3 a, Vector3 b)
{
    return Vector3::op_Addition(a, b);
}
Vector3 Scale(Vector3 a, float s)
{
    return Vector3::op_Multiply(a, s);
}
const Vector3 kUp{0, 1, 0};
const Vector3 kDown{0, -1, 0};
} // namespace

int32_t AttachPointNames::SlotOf(const std::string& attachName)
{
    // Two names share each slot: Name4 and Name1 give 0, Name3 and Name2 give 1. A slot spawn at
    // one name therefore replaces the effect held for its partner. Other names give -1, and the
    // caller then holds nothing.
    if (attachName == Name4)
        return 0;
    if (attachName == Name3)
        return 1;
    if (attachName == Name1)
        return 0;
    if (attachName == Name2)
        return 1;
    return -1;
}

void EffectSpawnRecordA::Serialize(KeyValueArchive& a)
{
    Field(a, u"effect", effectName);
    Field(a, u"attach", attachName);
    KeyValueArchive::SerializeField(a, u"detach", detach);
    KeyValueArchive::SerializeField(a, u"groundSnap", groundSnap);
    KeyValueArchive::SerializeField(a, u"offset", offset);
}

void EffectSpawnRecordB::Serialize(KeyValueArchive& a)
{
    Field(a, u"effect", effectName);
    Field(a, u"attach", attachName);
    KeyValueArchive::SerializeField(a, u"offset", offset);
    KeyValueArchive::SerializeField(a, u"parameter", parameter);
}

void EffectPlayRecordB::Serialize(KeyValueArchive& a)
{
    Field(a, u"effect", effectName);
    Field(a, u"attach", attachName);
}

void GroundProjectedRecord::Serialize(KeyValueArchive& a)
{
    // One record serves both spawners: A spawns firstKindName and B spawns secondKindName from the
    // same message. The archive keys differ from the field names, so renaming a field must leave
    // its key alone.
    Field(a, u"effect", firstKindName);
    Field(a, u"effectB", secondKindName);
    KeyValueArchive::SerializeField(a, u"groundSnap", groundSnap);
    KeyValueArchive::SerializeField(a, u"detach", detach);
    KeyValueArchive::SerializeField(a, u"offset", offset);
    KeyValueArchive::SerializeField(a, u"extra", extra);
    KeyValueArchive::SerializeField(a, u"reach", reach);
}

// Base.

GameObject* EffectSpawnerBase::OwnerObject()
{
    return Need(owner)->get_gameObject();
}

void EffectSpawnerBase::RegisterAttachPoints(const std::vector<std::string>* paths)
{
    if (paths == nullptr)
        return;
    // The owner must be set by now, since paths are searched from its transform; without one this
    // raises.
    Transform* root = Need(owner)->get_transform();
    for (const std::string& path : *paths)
    {
        // Points are keyed by the last part of the path: "spine/arm/hand" is stored as "hand", and
        // a path without a slash is its own key.
        size_t slash = path.rfind('/');
        std::string key = slash == std::string::npos ? path : path.substr(slash + 1);
        // The first path registered for a key wins. Later ones ending in the same name are skipped
        // without a warning, before the search.
        if (attachPointsByName.count(key) != 0)
            continue;
        Transform* found = Need(root)->Find(script::StringNew(path.c_str()));
        // A path that names no child is skipped like a destroyed one.
        if (found == nullptr)
        {
            GameDebug::LogWarning((std::string(kMissingPathWarning) + path).c_str());
            continue;
        }
        GameObject* object = found->get_gameObject();
        if (!Live(object))
        {
            GameDebug::LogWarning((std::string(kDestroyedPointWarning) + path).c_str());
            continue;
        }
        attachPointsByName.emplace(key, object);
    }
}

GameObject* EffectSpawnerBase::FindAttachPoint(const std::string& name)
{
    // Registered points hide a fighter's point of the same name. The stored object may have been
    // destroyed since registration, which is why ResolveAttach tests the result again.
    auto it = attachPointsByName.find(name);
    if (it != attachPointsByName.end())
        return it->second;
    // Then the points its fighter offers (the fighter's own children and
    // the model's bones, when the spawner is handed to a fighter).
    return UnitEffectSpawner::FindAttachPoint(name);
}

GameObject* EffectSpawnerBase::ResolveAttach(const std::string& attachName)
{
    GameObject* target = nullptr;
    if (!attachName.empty())
    {
        // The body name bypasses the registered points and looks for one fixed child of the owner.
        if (attachName == kBodyAttachName)
        {
            Transform* child = Need(Need(owner)->get_transform())->Find(script::StringNew(kChildAName));
            target = child != nullptr ? child->get_gameObject() : nullptr;
        }
        else
            target = FindAttachPoint(attachName);
    }
    // An empty name, an unknown point and a destroyed one all end at the owner's own object, so an
    // effect is still shown, only in a plainer place.
    return Live(target) ? target : OwnerObject();
}

bool EffectSpawnerBase::HandleNamedMessage(TextView name, DataObject* argument)
{
    // Reduces the name to its hash, so named and numbered messages take the same route.
    return HandleMessage(MessageHash(name), argument);
}

Vector3 EffectSpawnerBase::ProjectOffset(const GroundProjectedRecord& r)
{
    // Shortens the record's offset when something stands in the way. With scale 2, reach 0.5 and
    // offset (0, 0, 3), a sphere of radius 1 starts 1.2 above the owner and sweeps 6 units along
    // the turned offset. A hit at distance 4 gives (0, 0, 4), divided by the scale (0, 0, 2), and
    // then extra is added.
    Transform* t = Need(owner)->get_transform();
    float s = t->get_localScale().y;
    Vector3 local = Scale(r.offset, s);
    Vector3 dir = t->TransformDirection(local);
    // Lifting the centre by the radius plus 0.2 keeps the sphere's underside above the owner's
    // position, so the sweep does not begin in the floor the owner stands on.
    Vector3 origin = Add(t->get_position(), Scale(kUp, s * r.reach + 0.2f));
    float length = dir.get_magnitude();
    float distance = 0.0f;
    if (IUnitVfx::Get().SphereCast(origin, s * r.reach, Vector3::Normalize(dir), length, kProjectionLayers, distance))
        return Add(Scale(Scale(Vector3::Normalize(local), distance), 1.0f / s), r.extra);
    return Add(local, r.extra);
}

void EffectSpawnerBase::SnapToGround(GameObject* effectObject)
{
    Transform* t = effectObject->get_transform();
    // The ray starts 100 above the effect and is 1000 long: from a height of 2 it covers 102 down
    // to -898. Starting high finds the ground even when the effect lies below it. Without a hit
    // the effect stays where it is.
    Vector3 q = Add(t->get_position(), Scale(kUp, 100.0f));
    Vector3 hit{};
    // The extra 0.01 keeps the effect just clear of the surface instead of level with it.
    if (IUnitVfx::Get().Raycast(q, kDown, 1000.0f, kProjectionLayers, hit))
        t->set_position(Vector3{q.x, hit.y + 0.01f, q.z});
}

// Spawner A.

VfxInstance* EffectSpawnerA::Spawn(const std::string& effectName, const std::string& attachName, bool detach,
                                   bool groundSnap, bool untracked, float x, float y, float z)
{
    GameObject* target = ResolveAttach(attachName);
    IUnitVfx& vfx = IUnitVfx::Get();
    Vector3 offset{x, y, z};
    VfxInstance* effect = nullptr;
    // A detached effect is placed in the world with no target and no entry in the list, so
    // ReleaseAll does not reach it. An attached one follows the target and ignores groundSnap.
    if (detach)
    {
        Vector3 p = target->get_transform()->get_position();
        float height = p.y;
        Vector3 hit{};
        if (groundSnap &&
            vfx.Raycast(Vector3{p.x, p.y + 100.0f, p.z}, kDown, 1000.0f, IUnitVfx::kDefaultRayLayers, hit))
            height = hit.y + 0.01f;
        // The offset is added after the snap, so its height counts from the ground: ground at 0
        // and an offset of 1 give 1.01.
        effect = vfx.SpawnAt(effectName, nullptr, Add(Vector3{p.x, height, p.z}, offset), Quaternion{0, 0, 0, 1}, 1.0f);
    }
    else
    {
        AnimationPlayer* player = Need(owner)->animation;
        // The speed is a percentage, so 150 plays at 1.5. An owner without an animation player
        // gets normal speed.
        float speed = player != nullptr ? static_cast<float>(player->GetSpeedPercentB()) / 100.0f : 1.0f;
        effect = vfx.SpawnAttached(effectName, target, this, offset, speed);
        // Slot spawns pass untracked because the slot itself holds the effect.
        if (!untracked && effect != nullptr)
            Track(effect);
    }
    // ReleaseSpawned releases only effects carrying this flag. SpawnGroundProjected tracks its
    // effects without setting it.
    if (effect != nullptr)
        effect->OwnedFlag = true;
    return effect;
}

void EffectSpawnerA::Track(VfxInstance* effect)
{
    // The two lists run in parallel: entry i of spawnedTicks belongs to entry i of spawned. Add
    // and remove through Track and Untrack to keep them aligned.
    spawned.push_back(effect);
    spawnedTicks.push_back(effect->GetSpawnTick());
}

void EffectSpawnerA::Untrack(size_t index)
{
    spawned.erase(spawned.begin() + static_cast<std::ptrdiff_t>(index));
    if (index < spawnedTicks.size())
        spawnedTicks.erase(spawnedTicks.begin() + static_cast<std::ptrdiff_t>(index));
}

void EffectSpawnerA::ReleaseIfOurs(VfxInstance* effect, int32_t tick)
{
    // A pooled instance may have been handed out again since it was recorded. If 120 was stored
    // and the instance now reports 180, it belongs to a later play and must be left running.
    if (Live(effect) && effect->GetSpawnTick() == tick)
        IUnitVfx::Get().Release(effect);
}

void EffectSpawnerA::ReleaseSpawned()
{
    // Releases the flagged effects but leaves the entries in the lists; a later release is still
    // guarded by the tick.
    for (size_t i = 0; i < spawned.size(); ++i)
        if (Live(spawned[i]) && spawned[i]->OwnedFlag)
            ReleaseIfOurs(spawned[i], spawnedTicks[i]);
}

void EffectSpawnerA::ReleaseAll()
{
    // Covers the tracked list only. Effects held in the slots were spawned untracked and are not
    // touched.
    for (size_t i = 0; i < spawned.size(); ++i)
        ReleaseIfOurs(spawned[i], spawnedTicks[i]);
    spawned.clear();
    spawnedTicks.clear();
}

void EffectSpawnerA::OnEffectEnded(bool kept, VfxInstance* effect)
{
    if (kept)
        return;
    for (size_t i = 0; i < spawned.size(); ++i)
        if (spawned[i] == effect)
        {
            // The stored tick is needed for this check, so the release comes before the entry is
            // removed.
            ReleaseIfOurs(effect, spawnedTicks[i]);
            Untrack(i);
            return;
        }
}

void EffectSpawnerA::OnVfxEnded(bool ended, VfxInstance* instance)
{
    if (ended || instance == nullptr)
        return;
    // The routine that tells this may be of an earlier play of the
    // instance: it is back in the pool now whichever play it was, so every
    // entry of it goes.
    for (size_t i = spawned.size(); i-- > 0;)
        if (spawned[i] == instance)
            Untrack(i);
    // Slots must forget the instance as well, or the next slot spawn would try to release
    // something already back in the pool.
    for (size_t k = 0; k < slotEffects.size(); ++k)
        if (slotEffects[k] == instance)
        {
            slotEffects[k] = nullptr;
            slotTicks[k] = -1;
        }
}

bool EffectSpawnerA::SpawnGroundProjected(const GroundProjectedRecord& r)
{
    Vector3 offset = ProjectOffset(r);
    VfxInstance* effect = IUnitVfx::Get().SpawnAttached(r.firstKindName, OwnerObject(), this, offset, 1.0f);
    // A failed spawn still counts as handled, so true here does not promise an effect.
    if (effect == nullptr)
        return true;
    // Spawned attached so that the offset is applied relative to the owner, then cut loose. Unlike
    // a detached effect from Spawn, it is still tracked and ReleaseAll ends it.
    if (r.detach)
        effect->get_transform()->set_parent(nullptr);
    Track(effect);
    if (r.groundSnap)
        SnapToGround(effect->get_gameObject());
    return true;
}

bool EffectSpawnerA::HandleMessage(uint32_t id, DataObject* argument)
{
    // The result says whether the message was taken: an unknown id or, for the spawn messages, a
    // record of another type gives false. The ground-projected message raises instead when its
    // record is missing or of another type.
    switch (id)
    {
    case EffectSpawnerMessages::GroundProjected:
        // The record is required.
        return SpawnGroundProjected(*Need(dynamic_cast<GroundProjectedRecord*>(argument)));
    case EffectSpawnerMessages::SpawnA:
        if (auto* r = dynamic_cast<EffectSpawnRecordA*>(argument))
        {
            Spawn(r->effectName, r->attachName, r->detach, r->groundSnap, false, r->offset.x, r->offset.y, r->offset.z);
            return true;
        }
        return false;
    case EffectSpawnerMessages::SlotSpawnA:
        if (auto* r = dynamic_cast<EffectSpawnRecordA*>(argument))
        {
            VfxInstance* effect = Spawn(r->effectName, r->attachName, r->detach, r->groundSnap, true, r->offset.x,
                                        r->offset.y, r->offset.z);
            int32_t k = AttachPointNames::SlotOf(r->attachName);
            // The effect has been spawned by now; a name without a slot only means that no slot
            // holds it.
            if (k < 0)
                return true;
            VfxInstance*& held = slotEffects[static_cast<size_t>(k)];
            int32_t& heldTick = slotTicks[static_cast<size_t>(k)];
            // Each slot holds one effect, so the previous one is released here, provided its tick
            // shows it is still the play this slot started.
            if (held != nullptr)
                ReleaseIfOurs(held, heldTick);
            // Stored even when the spawn failed: the slot is then empty with tick -1, while
            // slotNames still records the requested name.
            held = effect;
            heldTick = effect != nullptr ? effect->GetSpawnTick() : -1;
            slotNames[static_cast<size_t>(k)] = r->effectName;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Spawner B.

GameObject* EffectSpawnerB::FindAttachPoint(const std::string& name)
{
    GameObject* found = EffectSpawnerBase::FindAttachPoint(name);
    // Only adds a warning naming the point and the owner; the null is passed on for the caller to
    // deal with.
    if (found == nullptr)
        GameDebug::LogWarning((kMissingPointWarning + name + " (" + NameOf(owner) + ")").c_str());
    return found;
}

SecondaryVfxEffect* EffectSpawnerB::Spawn(const std::string& effectName, const std::string& attachName,
                                          int32_t parameter, float x, float y, float z)
{
    SecondaryVfxEffect* effect =
        IUnitVfx::Get().SpawnSecondary(effectName, ResolveAttach(attachName), Vector3{x, y, z});
    if (effect != nullptr)
    {
        // Pruning comes before the push, so the new effect is not itself put to the test for
        // having ended.
        DropEnded();
        spawned.push_back(effect);
        effect->spawnerFlag = true;
        effect->parameter = parameter;
    }
    return effect;
}

void EffectSpawnerB::DropEnded()
{
    // Nobody tells spawner B when an effect runs out: the ones that did (or
    // that play for another owner since) leave the list as it grows, so a
    // fight's hits keep it at the effects still playing.
    std::erase_if(spawned, [](SecondaryVfxEffect* e) {
        // An entry goes when its object is dead, its tick is -1, or its instance is dead or
        // reports another tick: recorded 40 and now 95 means the instance has been reused. An
        // effect without an instance is kept as long as the first two tests pass.
        return !Live(e) || e->spawnTick == -1 ||
               (e->instance != nullptr && (!Live(e->instance) || e->instance->GetSpawnTick() != e->spawnTick));
    });
}

void EffectSpawnerB::Play(const std::string& effectName, const std::string& attachName)
{
    // Nothing is recorded for this kind of play, so ReleaseAll and OnEffectEnded do not act on it.
    IUnitVfx::Get().PlaySecondary(effectName, ResolveAttach(attachName));
}

void EffectSpawnerB::ReleaseAll()
{
    for (SecondaryVfxEffect* e : spawned)
        if (Live(e))
            IUnitVfx::Get().ReleaseSecondary(e);
    spawned.clear();
}

void EffectSpawnerB::OnEffectEnded(bool kept, SecondaryVfxEffect* effect)
{
    if (kept)
        return;
    // An effect missing from the list is ignored, so only effects this spawner still tracks are
    // released from here.
    for (size_t i = 0; i < spawned.size(); ++i)
        if (spawned[i] == effect)
        {
            IUnitVfx::Get().ReleaseSecondary(effect);
            spawned.erase(spawned.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

bool EffectSpawnerB::SpawnGroundProjected(const GroundProjectedRecord& r)
{
    // Follows the same steps as spawner A's version, but takes secondKindName and prunes the list
    // before adding to it.
    Vector3 offset = ProjectOffset(r);
    SecondaryVfxEffect* effect = IUnitVfx::Get().SpawnSecondary(r.secondKindName, OwnerObject(), offset);
    if (effect == nullptr)
        return true;
    if (r.detach)
        effect->get_transform()->set_parent(nullptr);
    DropEnded();
    spawned.push_back(effect);
    if (r.groundSnap)
        SnapToGround(effect->get_gameObject());
    return true;
}

bool EffectSpawnerB::HandleMessage(uint32_t id, DataObject* argument)
{
    switch (id)
    {
    case EffectSpawnerMessages::SpawnB:
        if (auto* r = dynamic_cast<EffectSpawnRecordB*>(argument))
        {
            Spawn(r->effectName, r->attachName, r->parameter, r->offset.x, r->offset.y, r->offset.z);
            return true;
        }
        return false;
    case EffectSpawnerMessages::SlotSpawnB:
        if (auto* r = dynamic_cast<EffectSpawnRecordB*>(argument))
        {
            // Spawn also enters the effect in the list, so here a slot effect is tracked twice
            // over and ReleaseAll reaches it, unlike in spawner A.
            SecondaryVfxEffect* effect =
                Spawn(r->effectName, r->attachName, r->parameter, r->offset.x, r->offset.y, r->offset.z);
            int32_t k = AttachPointNames::SlotOf(r->attachName);
            if (k < 0)
                return true;
            SecondaryVfxEffect*& held = slotEffects[static_cast<size_t>(k)];
            // Releasing the old effect does not remove its list entry; DropEnded clears that out
            // on a later spawn once the effect counts as ended.
            if (Live(held))
                IUnitVfx::Get().ReleaseSecondary(held);
            held = effect;
            slotNames[static_cast<size_t>(k)] = r->effectName;
            return true;
        }
        return false;
    case EffectSpawnerMessages::GroundProjected:
        return SpawnGroundProjected(*Need(dynamic_cast<GroundProjectedRecord*>(argument)));
    case EffectSpawnerMessages::PlayB:
        if (auto* r = dynamic_cast<EffectPlayRecordB*>(argument))
        {
            Play(r->effectName, r->attachName);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Set-up.

void EffectSpawners::CreateFor(CharacterModel& model, const std::vector<std::string>& paths)
{
    GameObject* object = Need(model.get_gameObject());
    auto* a = Need(object->AddComponent<EffectSpawnerA>());
    auto* b = Need(object->AddComponent<EffectSpawnerB>());
    // Owners come first because RegisterAttachPoints searches from the owner's transform and
    // raises without one.
    a->SetOwner(&model);
    b->SetOwner(&model);
    a->RegisterAttachPoints(&paths);
    b->RegisterAttachPoints(&paths);
    model.spawnerA = a;
    model.spawnerB = b;
    // A Unit on the same object is optional. Without one the spawners are reachable through the
    // model alone.
    if (Unit* unit = object->GetComponent<Unit>())
    {
        unit->SetEffectSpawnerA(a);
        unit->SetEffectSpawnerB(b);
    }
}

void RegisterPresentationClasses(script::ImageBuilder& image)
{
    image.Class<SecondaryVfxEffect>("", "SecondaryVfxEffect").Parent<ZazavEngine::MonoBehaviour>();
    // The base is registered ahead of the two spawners that name it as their parent.
    image.Class<EffectSpawnerBase>("", "EffectSpawnerBase").Parent<UnitEffectSpawner>();
    image.Class<EffectSpawnerA>("", "EffectSpawnerA").Parent<EffectSpawnerBase>();
    image.Class<EffectSpawnerB>("", "EffectSpawnerB").Parent<EffectSpawnerBase>();
    image.Class<UiEffectPlayer>("", "UiEffectPlayer")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(UiEffectPlayer, Start))
        .Method(ZZ_MEMBER(UiEffectPlayer, OnEnable))
        .Method(ZZ_MEMBER(UiEffectPlayer, OnDisable));
    // Nothing here calls CreateFor directly; it is reached through this hook, so spawners depend
    // on this registration having run before the hook is used.
    CharacterModel::makeSpawners = &EffectSpawners::CreateFor;
    InstallUnitPresentation();
    HitVisualsTable::InstallResourceRead();
    RegisterUnitMessageClasses(image);
    RegisterDirectionalClipPlayerClasses(image);
}

} // namespace zz::game
