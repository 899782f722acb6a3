#pragma once
// AttackInfo: one attack as the combat exchange reads it. Movers, hit zones
// and effects fill one before they hand it to the exchange.
#include <cstdint>
#include <vector>

#include "game/network/encoding/KernelText.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game
{

class Hurtbox;

struct KnockHolder
{
    bool directional = false;
    Fixed x, y, z;
    FixedVector3 Value() const { return {x, y, z}; }
};

// A camera shake or zoom the scene camera plays; opaque to the exchange.
struct CameraEffectDescriptor
{
    int32_t kind = 0;
    int32_t ticks = 0;
    Fixed strength;
};

// A hit counter component of an attack's source object.
struct EffectSourceCounter
{
    int32_t hits = 0;
};

// The thing that carried the attack (a mover, a hit zone's object): the
// exchange counts an accepted hit on its two counters, where present.
class IHitSource
{
public:
    virtual bool IsLive() const = 0;
    // Index 0 or 1; null when the object has no such counter.
    virtual EffectSourceCounter* GetCounter(int32_t index) = 0;

protected:
    ~IHitSource() = default;
};

// An on-hit effect the attack may apply; the status effects give it meaning.
using HitEffectRef = const void*;

struct AttackInfo
{
    int32_t noCrit = 0;
    int32_t damage = 0;
    int32_t hitType = 2;
    int32_t attackKind = 0;
    int32_t pauseTicks = 0;
    int32_t bigPauseTicks = 0;
    KnockHolder knock;
    int32_t gaugeGain = 0;
    CameraEffectDescriptor cameraEffect;
    CameraEffectDescriptor bigCameraEffect;
    Text effectName;
    uint8_t statFlag = 0;
    int32_t attackType = 1;
    uint8_t sourceFlag = 0;
    Text sourceText;
    int32_t procChance = 0;
    std::vector<bool> effectTargetsEnemy;
    std::vector<HitEffectRef> onHitEffects;
    IHitSource* sourceObject = nullptr;
    Hurtbox* owner = nullptr;
    FixedVector3 hitPoint;
};

} // namespace zz::game
