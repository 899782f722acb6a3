/*
 * Shows one pooled effect under the interface camera for as long as a battle moment lasts. AddTo
 * fills the component, Start spawns the effect on the unit's object and moves it under the camera,
 * and the moment-ended event gives it back. The component listens on the event bus only while it
 * is enabled.
 */
#include "game/simulation/presentation/UiEffectPlayer.h"

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Transform.h"
#include "game/effects/VfxInstance.h"
#include "game/effects/cameras/CameraRigs.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/simulation/presentation/UnitVfx.h"
#include "game/simulation/units/Unit.h"

namespace zz::game
{
namespace
{
bool Live(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
} // namespace

UiEffectPlayer* UiEffectPlayer::AddTo(Unit& unit, const std::string& effectName, ZazavEngine::Vector3 localPosition,
                                      ZazavEngine::Vector3 localScale)
{
    auto* player = unit.get_gameObject()->AddComponent<UiEffectPlayer>();
    if (player == nullptr)
        return nullptr;
    // Start reads these fields, so they must be set before the engine starts the component.
    player->unit = &unit;
    player->effectName = effectName;
    player->localPosition = localPosition;
    player->localScale = localScale;
    return player;
}

void UiEffectPlayer::Start()
{
    if (effectName.empty())
        return;
    effect = IUnitVfx::Get().SpawnAttached(effectName, get_gameObject(), nullptr, ZazavEngine::Vector3{0, 0, 0}, 1.0f);
    if (!Live(effect))
    {
        effect = nullptr;
        GameDebug::LogWarning((kSpawnFailedWarning + effectName).c_str());
        return;
    }
    // Until the interface's scene root wakes there is no camera to go under.
    IUiSceneRoot* root = CameraRigServices::Get().GetUiSceneRoot();
    ZazavEngine::Camera* camera = root != nullptr ? root->GetTaggedCamera(kCameraKind) : nullptr;
    if (!Live(camera))
        return;
    ZazavEngine::Transform* t = effect->get_transform();
    // The parent comes first: the rotation, position and scale below are meant relative to the
    // camera.
    t->set_parent(camera->get_transform());
    t->set_localRotation(ZazavEngine::Quaternion::get_identity());
    t->set_localPosition(localPosition);
    t->set_localScale(localScale);
}

void UiEffectPlayer::OnEnable()
{
    EventBus::get_Instance()->AddListener(this);
}

void UiEffectPlayer::OnDisable()
{
    EventBus::get_Instance()->RemoveListener(this);
}

void UiEffectPlayer::OnEvent(int32_t id, script::ArrayOf<script::Object*>)
{
    if (id != kMomentEndedEvent || effect == nullptr)
        return;
    // The object may have been destroyed meanwhile, and then there is nothing to release. The
    // pointer is cleared either way, so a second event does not release twice.
    if (Live(effect))
        IUnitVfx::Get().Release(effect);
    effect = nullptr;
}

} // namespace zz::game
