#pragma once
// Press-and-hold charge on a touchable UI object: a press records an aim
// point under the finger and starts the charge, holding fills it over the
// full charge time and fires the callback, an early release cancels. The
// charge state is shared, so one charge runs at a time; its start and end
// are posted on the event bus (9700, 9701) for the gauge.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector3.h"

namespace script
{
class ImageBuilder;
}
namespace zz::ui
{
class UISprite;
}

namespace zz::game
{
class ChargeInput : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr int32_t kChargeStarted = 9700;
    static constexpr int32_t kChargeEnded = 9701;
    // Data-table tunables with their compiled-in defaults.
    static inline float aimHeightOffset = 0.5f;
    static inline float fullChargeTime = 1.0f;

    static inline float chargeTime = 0.0f;
    static inline bool charging = false;
    static inline ZazavEngine::Vector3 aimPoint{0, 0, 0};
    static inline float chargeRatio = 0.0f;

    bool pressing = false;
    script::Object* callbackArg = nullptr;
    script::Delegate* onCharged = nullptr; // one object argument
    bool inputEnabled = true;

    // The callback's delegate class: void (object).
    static inline script::Class* s_ChargedCallbackClass = nullptr;
    static script::Delegate* NewCallback(void (*function)(script::Object*));

    void SetCallback(script::Delegate* callback, script::Object* argument);
    void SetInputEnabled(bool flag);
    void HandlePress(bool pressed); // the toolkit's press message
    void Update();

    static ZazavEngine::Vector3 get_GaugePosition() { return aimPoint; }
    static void set_GaugePosition(ZazavEngine::Vector3 value) { aimPoint = value; }
    static float get_Charge() { return chargeRatio; }
    static void set_Charge(float value) { chargeRatio = value; }
    // Forgets a charge (between tests and scenes).
    static void ResetShared();

    static void Register(script::ImageBuilder& image);

private:
    void EndCharge();
};

// The gauge the UI root shows while a charge runs: a fill sprite at 0.4 of
// the ratio (the sprite's ring covers 40 % of a turn).
class ChargeGauge : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kFillPath = "Fill";
    static constexpr float kFillShare = 0.4f;
    ui::UISprite* fillSprite = nullptr;

    void Initialise(); // the engine's Start
    void SetVisible(bool flag);
    void SetPosition(float x, float y, float z);
    void SetCharge(float ratio);

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::game
