#include "game/effects/cameras/HitCameraPresentation.h"

#include "game/scene/AttackInfo.h"

namespace zz::game
{
namespace
{
constexpr float kTicksPerSecond = 60.0f;
}

bool HitCameraPresentation::ShakeOf(const CameraEffectDescriptor& effect, ShakeParams& out)
{
    // An attack's descriptors start empty: most attacks shake nothing, and
    // an empty shake would still take the composition's random draws.
    if (effect.ticks <= 0 || effect.strength.raw <= 0)
        return false;
    const float amplitude = Fixed::ToFloat(effect.strength);
    out = ShakeParams{amplitude, static_cast<float>(effect.ticks) / kTicksPerSecond, amplitude};
    return true;
}

void HitCameraPresentation::PlayCameraEffect(const CameraEffectDescriptor& effect)
{
    SceneCameraManager* manager = SceneCameraManager::get_Instance();
    ShakeParams shake;
    if (manager != nullptr && ShakeOf(effect, shake))
        manager->PlayCameraEffect(shake);
}

HitCameraPresentation& HitCameraPresentation::Shared()
{
    static HitCameraPresentation presentation;
    return presentation;
}
} // namespace zz::game
