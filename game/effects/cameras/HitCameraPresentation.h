#pragma once
// The hit exchange's camera half: an attack's camera effect plays on the
// scene camera manager as a shake, when there is a manager. The rest of the
// exchange's presentation (events, effects on fighters, sounds) stays the
// default's. Main thread only.
#include "game/effects/SceneCameraManager.h"
#include "game/scene/HitPresentation.h"

namespace zz::game
{
class HitCameraPresentation : public IHitPresentation
{
public:
    bool HasCameraManager() const override { return SceneCameraManager::get_Instance() != nullptr; }
    void PlayCameraEffect(const CameraEffectDescriptor& effect) override;
    // The shake of a descriptor: its strength as the amplitude, its ticks
    // (60 a second) as the duration, running out to nothing over it.
    // False for a descriptor that shakes nothing (no strength or no time).
    static bool ShakeOf(const CameraEffectDescriptor& effect, ShakeParams& out);
    // The one the game image installs.
    static HitCameraPresentation& Shared();
};
} // namespace zz::game
