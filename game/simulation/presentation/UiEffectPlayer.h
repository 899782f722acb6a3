#pragma once
// An effect a fighter's message shows on the interface: spawned on the
// fighter's object, then carried under the interface camera at a local
// position and scale, and handed back to the pool when a battle freeze or
// slow-motion moment ends (event 908). Presentation only. Main thread only.
#include <string>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector3.h"
#include "game/shared/EventListeners.h"

namespace zz::game
{
class Unit;
class VfxInstance;

class UiEffectPlayer : public ZazavEngine::MonoBehaviour, public IEventListener
{
public:
    static constexpr const char* kSpawnFailedWarning = "UiEffectPlayer: no effect ";
    static constexpr int32_t kMomentEndedEvent = 908;
    // The interface scene root's camera the effect goes under.
    static constexpr int32_t kCameraKind = 1;

    // Added to the unit's object and given what to show; the engine then
    // starts it.
    static UiEffectPlayer* AddTo(Unit& unit, const std::string& effectName, ZazavEngine::Vector3 localPosition,
                                 ZazavEngine::Vector3 localScale);

    void Start();
    void OnEnable();
    void OnDisable();
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override;

    Unit* unit = nullptr;
    std::string effectName;
    ZazavEngine::Vector3 localPosition{0, 0, 0};
    ZazavEngine::Vector3 localScale{1, 1, 1};
    VfxInstance* effect = nullptr;
};

} // namespace zz::game
