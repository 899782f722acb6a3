/*
 * Turns a hit's camera effect, visual effects and sounds into calls on the scene camera manager,
 * the effect pool and the audio manager. Install hands one shared presentation to the hit code and
 * gives the row table its text reader; the table then fills itself on the first lookup. Calls that
 * name a hurtbox first resolve it to a live unit, then to an anchor, bone or transform to play on.
 * Missing pieces end in an early return or a fallback, not an error.
 */
#include "game/effects/cameras/BattleHitPresentation.h"

#include <cstdlib>
#include <vector>

#include "engine-api/CommonClasses.h"
#include "engine-api/GameObject.h"
#include "engine-api/Resources.h"
#include "engine-api/Transform.h"
#include "engine-api/TypedObjects.h"
#include "game/data/TextUtf.h"
#include "game/effects/VfxInstance.h"
#include "game/effects/VfxPool.h"
#include "game/flow/GameDebug.h"
#include "game/scene/AttackInfo.h"
#include "game/scene/Hurtbox.h"
#include "game/scene/TeamLink.h"
#include "game/services/audio/AudioManager.h"
#include "game/services/audio/EngineAudioEnvironment.h"
#include "game/shared/TabRows.h"
#include "game/simulation/units/CharacterModel.h"
#include "game/simulation/units/Unit.h"

namespace zz::game
{
namespace
{
using ZazavEngine::GameObject;
using ZazavEngine::Transform;

constexpr float kTicksPerSecond = 60.0f;

// Callers pass pointers that may be null as well as destroyed objects, and rely on false for both.
bool Live(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}

// Null for a hurtbox that is not live, one without a unit view, a view that is no Unit, or a
// destroyed unit, so callers need a single null check.
Unit* UnitOf(Hurtbox& hurtbox)
{
    if (!hurtbox.IsLive())
        return nullptr;
    IUnit* view = hurtbox.GetUnitView();
    Unit* unit = view != nullptr ? view->AsUnit() : nullptr;
    return unit != nullptr && Live(unit) ? unit : nullptr;
}

} // namespace

HitFxTable& HitFxTable::Instance()
{
    static HitFxTable table;
    return table;
}

const HitFxRow* HitFxTable::Find(const Text& key)
{
    if (!resourceRead)
    {
        // Set before the read, so a missing reader or resource is not tried again on each lookup.
        // The reader must therefore be installed before the first Find; otherwise the table stays
        // without the resource's rows until Clear.
        resourceRead = true;
        if (loadText != nullptr)
            if (std::optional<std::string> text = loadText(kResourcePath))
                Load(*text);
    }
    auto it = rows.find(key);
    return it != rows.end() ? &it->second : nullptr;
}

int32_t HitFxTable::Load(std::string_view text)
{
    int32_t read = 0;
    ForEachTabRow(text, [&](int32_t lineNumber, const std::vector<std::string_view>& fields) {
        // Only the key must be filled: sound, effect and bone may be empty, but their tabs must
        // still be there to make four fields.
        if (fields.size() != 4 || fields[0].empty())
        {
            GameDebug::LogWarning((kBadLineWarning + std::to_string(lineNumber)).c_str());
            return;
        }
        HitFxRow row;
        row.soundName = FromUtf8(fields[1]);
        row.effectName = FromUtf8(fields[2]);
        row.boneName = FromUtf8(fields[3]);
        // A key that occurs twice keeps its last row, though both lines count in the result.
        Add(FromUtf8(fields[0]), std::move(row));
        ++read;
    });
    return read;
}

void HitFxTable::InstallResourceRead()
{
    loadText = &ReadTextResource;
}

bool BattleHitPresentation::ShakeOf(const CameraEffectDescriptor& effect, ShakeParams& out)
{
    // An attack's descriptors start empty: most attacks shake nothing, and
    // an empty shake would still take the composition's random draws.
    if (effect.ticks <= 0 || effect.strength.raw <= 0)
        return false;
    const float amplitude = Fixed::ToFloat(effect.strength);
    // Strength 0.5 over 30 ticks gives amplitude 0.5, duration 30 / 60 = 0.5 seconds and 0.5 again
    // as the last value. On false, out is left as it was.
    out = ShakeParams{amplitude, static_cast<float>(effect.ticks) / kTicksPerSecond, amplitude};
    return true;
}

void BattleHitPresentation::PlayCameraEffect(const CameraEffectDescriptor& effect)
{
    SceneCameraManager* manager = SceneCameraManager::get_Instance();
    ShakeParams shake;
    if (manager != nullptr && ShakeOf(effect, shake))
        manager->PlayCameraEffect(shake);
}

void BattleHitPresentation::SpawnOnAnchor(Hurtbox& hurtbox, const Text& effectName)
{
    if (effectName.empty())
        return;
    Unit* unit = UnitOf(hurtbox);
    GameObject* anchor = unit != nullptr ? unit->GetAnchor() : nullptr;
    if (!Live(anchor))
        return;
    VfxInstance* effect = VfxPool::get_Instance()->Spawn(ToUtf8(effectName), nullptr, ZazavEngine::Vector3::get_zero(),
                                                         ZazavEngine::Quaternion::get_identity(), 1.0f);
    if (!Live(effect))
        return;
    // Parenting keeps the world placement; the effect's own local one is
    // what it is authored to show relative to the anchor.
    Transform* t = effect->get_transform();
    // Read before SetParent, which rewrites the local values. Under a plain anchor at (5, 0, 0),
    // an effect authored at (0, 1, 0) would become (-5, 1, 0); writing the saved value back shows
    // it at (5, 1, 0).
    ZazavEngine::Vector3 position = t->get_localPosition();
    ZazavEngine::Quaternion rotation = t->get_localRotation();
    ZazavEngine::Vector3 scale = t->get_localScale();
    t->SetParent(anchor->get_transform());
    t->set_localPosition(position);
    t->set_localRotation(rotation);
    t->set_localScale(scale);
}

GameObject* BattleHitPresentation::FindBone(Unit& unit, const std::string& boneName)
{
    GameObject* go = unit.get_gameObject();
    CharacterModel* model = Live(go) ? go->GetComponent<CharacterModel>() : nullptr;
    if (model != nullptr)
        for (const BonePathMap* map : {&model->boneMapA, &model->boneMapB})
        {
            // A destroyed object in the first map does not end the search: the second map and then
            // the attach points still get their turn.
            auto it = map->bonesByName.find(boneName);
            if (it != map->bonesByName.end() && Live(it->second))
                return it->second;
        }
    UnitEffectSpawner* spawner = unit.GetEffectSpawnerA();
    if (spawner == nullptr && model != nullptr)
        spawner = model->spawnerA;
    if (spawner != nullptr)
        if (GameObject* point = spawner->FindAttachPoint(boneName); Live(point))
            return point;
    return nullptr;
}

void BattleHitPresentation::SpawnAtBone(Hurtbox& hurtbox, const Text& effectName, const Text& boneName)
{
    // No effect: nothing to place, so no bone to miss either.
    if (effectName.empty())
        return;
    Unit* unit = UnitOf(hurtbox);
    if (unit == nullptr)
        return;
    std::string bone = ToUtf8(boneName);
    GameObject* at = FindBone(*unit, bone);
    if (at == nullptr)
    {
        // The set is keyed by bone name alone, so a second fighter lacking the same bone spawns on
        // its own object without another warning.
        if (warnedBones.insert(bone).second)
            GameDebug::LogWarning((kMissingBoneWarning + bone + " on " + unit->get_Name()).c_str());
        at = unit->get_gameObject();
    }
    VfxPool::get_Instance()->SpawnUnder(ToUtf8(effectName), at, nullptr, ZazavEngine::Vector3::get_zero(), 1.0f);
}

int32_t BattleHitPresentation::PlaySound(Hurtbox& hurtbox, const Text& soundName)
{
    AudioManager* audio = AudioManager::get_Instance();
    if (audio == nullptr)
        return 0;
    std::string name = ToUtf8(soundName);
    // Tells a missing clip (-1) from no audio manager (0); otherwise the manager's own result is
    // returned. A hurtbox without a live unit still plays its sound, with a null target.
    if (!audio->HasClip(name))
        return -1;
    Unit* unit = UnitOf(hurtbox);
    Transform* at = unit != nullptr ? unit->get_transform() : nullptr;
    return audio->PlaySound(name, WrapAudioTarget(at), false, at != nullptr);
}

BattleHitPresentation& BattleHitPresentation::Shared()
{
    static BattleHitPresentation presentation;
    return presentation;
}

void BattleHitPresentation::Install()
{
    HitPresentation::Install(&Shared());
    HitFxTable::InstallResourceRead();
}
} // namespace zz::game
