/*
 * Gives fighters their hit zones and connects those zones to battle rules. Action-set parameters
 * are parsed into named boxes, each box becomes a child object with a collider body and a HitZone,
 * and the finished set is bound to an adapter around the unit and handed to that unit. When a zone
 * needs attack data, the adapter fills it from the unit's skill set. The shared scene finds
 * bodies, refuses targets once the battle is decided and counts landed hits per side; it is
 * installed on first use if no other scene is.
 */
#include "game/scene/units/BattleHitZones.h"

#include <charconv>
#include <utility>

#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "game/combat/projectiles/BattleProjectileWorld.h"
#include "game/data/TextUtf.h"
#include "game/data/actions/ActionSet.h"
#include "game/flow/GameDebug.h"
#include "game/network/encoding/KernelText.h"
#include "game/simulation/units/HitZoneSet.h"
#include "game/simulation/effects/HitTemplate.h"
#include "game/simulation/skills/SkillSet.h"
#include "game/simulation/units/HitZoneCollider.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitCompanions.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
// Six integers separated by commas, nothing else.
bool ParseSix(const std::string& text, int32_t (&out)[6])
{
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 6; ++i)
    {
        // from_chars accepts no leading spaces or plus sign, so "1, 2" fails at the second number.
        // On failure the values already read stay in the output, which the caller must then
        // ignore.
        auto [next, error] = std::from_chars(p, end, out[i]);
        if (error != std::errc())
            return false;
        p = next;
        if (i < 5)
        {
            if (p == end || *p != ',')
                return false;
            ++p;
        }
    }
    // Text left over after the sixth number makes the whole value invalid.
    return p == end;
}

BattleHitZoneScene& Scene()
{
    // A function static outlives every zone made during play, so the pointer given to
    // HitZoneScene::Install stays valid.
    static BattleHitZoneScene scene;
    return scene;
}
} // namespace

// ---- The fighter.

Hurtbox* FighterZoneUnit::GetHurtbox()
{
    return unit_.GetHitReceiver();
}

int32_t FighterZoneUnit::GetSide() const
{
    return unit_.GetSide();
}

int32_t FighterZoneUnit::GetKind() const
{
    return unit_.GetActionKind();
}

// Returns a pointer into this adapter's own cache, or null for an empty key, a unit without skills
// or an unknown hit. A later call with the same key overwrites the same entry, so the result
// should be used before asking again.
HitZoneAttack* FighterZoneUnit::FindAttackData(const std::string& key)
{
    SkillSet* skills = key.empty() ? nullptr : SkillSet::Of(unit_);
    if (skills == nullptr)
        return nullptr;
    // One entry per key is kept, which saves widening the key again on later hits.
    auto found = attacks_.find(key);
    if (found == attacks_.end())
        found = attacks_.emplace(key, Entry{WidenAscii(key), {}}).first;
    // The const is cast away because the position and source unit are written into the skill set's
    // own template below.
    auto* hit = const_cast<HitTemplate*>(skills->GetHit(found->second.key));
    if (hit == nullptr)
        return nullptr;
    HitZoneAttack& attack = found->second.attack;
    // Filled afresh each time a zone takes it; the lists keep their storage.
    std::vector<bool> targets = std::move(attack.info.effectTargetsEnemy);
    std::vector<HitEffectRef> effects = std::move(attack.info.onHitEffects);
    targets.clear();
    effects.clear();
    // Resets every field, so nothing from the previous hit survives; the two lists were moved out
    // beforehand to save their buffers.
    attack = HitZoneAttack{};
    attack.info.effectTargetsEnemy = std::move(targets);
    attack.info.onHitEffects = std::move(effects);
    // The template needs its position and source before FillAttack reads it.
    hit->hitPosition = unit_.GetPosition();
    hit->sourceUnit = &unit_;
    BattleProjectileWorld::FillAttack(*hit, attack.info);
    // Set after FillAttack, so the unit's current position is what stands in the end.
    attack.info.hitPoint = unit_.GetPosition();
    return &attack;
}

// ---- The scene.

IHitZoneBody* BattleHitZoneScene::FindBody(HitZone& zone)
{
    auto* body = zone.GetComponent<HitZoneCollider>();
    return ZazavEngine::Object::op_Implicit(body) ? body->Link() : nullptr;
}

Hurtbox* BattleHitZoneScene::FindUnitPart(void* other)
{
    // As with the movers: once a team's health is gone, nothing more lands.
    if (BattleProjectileWorld::IsDecided())
        return nullptr;
    return IHitZoneScene::FindUnitPart(other);
}

void BattleHitZoneScene::OnApplied(HitZone& zone, Hurtbox*)
{
    // The attacker's side is counted, not the target's. A zone without a unit gives -1, which the
    // range check keeps out of the two-entry count.
    const int32_t side = zone.unit != nullptr ? zone.unit->GetSide() : -1;
    if (side >= 0 && side < 2)
        ++BattleProjectileWorld::hitsLanded[side];
}

// ---- Making the zones.

std::vector<HitZoneBox> BattleHitZones::FromActionSet(const ActionSet& set)
{
    std::vector<HitZoneBox> out;
    const TextView prefix(kParameterPrefix);
    for (const auto& parameter : set.ActionParameters())
    {
        // A name made of the prefix alone is skipped too, as it leaves no zone name.
        if (parameter == nullptr || parameter->Name.size() <= prefix.size() ||
            TextView(parameter->Name).substr(0, prefix.size()) != prefix)
            continue;
        HitZoneBox box;
        box.name = ToUtf8(TextView(parameter->Name).substr(prefix.size()));
        int32_t v[6] = {};
        // Sizes must be above zero, while centres may be negative. "0,-5,0,10,20,30" gives centre
        // (0,-5,0) and size (10,20,30) in raw fixed-point units; a bad entry is warned about and
        // skipped without losing the others.
        if (!ParseSix(ToUtf8(parameter->GetText()), v) || v[3] <= 0 || v[4] <= 0 || v[5] <= 0)
        {
            GameDebug::LogWarning((kBadZoneWarning + box.name).c_str());
            continue;
        }
        box.centre = FixedVector3::FromRaw(v[0], v[1], v[2]);
        box.size = FixedVector3::FromRaw(v[3], v[4], v[5]);
        out.push_back(std::move(box));
    }
    return out;
}

int32_t BattleHitZones::AddZones(ZazavEngine::GameObject& fighter, Unit& unit, const std::vector<HitZoneBox>& zones)
{
    // Returns before anything is touched, so a fighter without boxes keeps whatever set it had.
    if (zones.empty())
        return 0;
    // A scene that was installed earlier is left in place.
    if (!HitZoneScene::IsInstalled())
        Install();
    auto set = std::make_unique<HitZoneSet>();
    for (const HitZoneBox& box : zones)
    {
        auto* object = script::New<ZazavEngine::GameObject>();
        object->Construct(script::StringNew(box.name.c_str()));
        // False keeps the local placement instead of the world pose, so the zone sits relative to
        // the fighter and moves with it.
        object->get_transform()->SetParent(fighter.get_transform(), false);
        // The body first: the zone takes it as it wakes.
        auto* body = object->AddComponent<HitZoneCollider>();
        if (body != nullptr)
        {
            body->SetOwner(&unit);
            body->Shape(box.centre, box.size);
        }
        auto* zone = object->AddComponent<HitZone>();
        if (zone == nullptr)
            continue;
        // A scene that does not wake components as they are added.
        if (zone->body == nullptr && body != nullptr)
            zone->Awake();
        set->Add(zone, box.name);
    }
    // Counted before the set is moved into the unit, after which the local pointer is null.
    const int32_t made = set->Count();
    set->Bind(std::make_unique<FighterZoneUnit>(unit));
    // Ownership passes to the unit, and a set from an earlier call is replaced, not extended.
    unit.hitZones = std::move(set);
    return made;
}

void BattleHitZones::Install()
{
    HitZoneScene::Install(&Scene());
    HitZoneSet::RegisterMessageKind();
}

} // namespace zz::game
