#pragma once
// What the combat exchange shows and sounds: events for the HUD, the camera
// effect, effects on anchors and spawners, sounds, and the hit-type-one
// feedback rows. The default posts the events on the event bus and shows
// nothing else; the presentation installs its own.
#include <cstdint>

#include "game/network/encoding/KernelText.h"

namespace zz::game
{

class Hurtbox;
struct CameraEffectDescriptor;

// A row of the hit effect table (HitFxTable), keyed by the unit's character key.
struct HitFxRow
{
    Text effectName;
    Text boneName;
    Text soundName;
};

class IHitPresentation
{
public:
    virtual ~IHitPresentation() = default;
    // value < 0 posts the event with no argument.
    virtual void PostEvent(int32_t id, const int32_t* value);
    virtual bool HasCameraManager() const { return false; }
    virtual void PlayCameraEffect(const CameraEffectDescriptor&) {}
    // The effect from the effect pool (VfxPool) on the unit's anchor
    // object, when it is live, keeping its local placement.
    virtual void SpawnOnAnchor(Hurtbox&, const Text&) {}
    virtual void SpawnAtBone(Hurtbox&, const Text&, const Text&) {}
    // The sound's id, or -1 for an unknown name.
    virtual int32_t PlaySound(Hurtbox&, const Text&) { return 0; }
    virtual const HitFxRow* FindHitFx(const Text&) { return nullptr; }
};

struct HitPresentation
{
    static IHitPresentation& Get();
    // Null restores the default.
    static void Install(IHitPresentation* presentation);
};

} // namespace zz::game
