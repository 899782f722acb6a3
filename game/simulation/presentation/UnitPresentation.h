#pragma once
// How a fighter looks: the cache of its model's renderers and materials,
// the tint that follows its status effects, the mirroring of its model by
// facing, the scaling of a named attachment over animation frames and the
// presentation side of deactivation and leaving play. Engine floats and
// time only; nothing here is read back by the simulation except the
// simulated scale ApplyScale sets. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine-api/Color.h"
#include "game/simulation/kernel/FixedVector.h"
#include "game/simulation/presentation/UnitMessages.h"
#include "game/simulation/units/UnitCompanions.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class GameObject;
class Material;
class Renderer;
} // namespace ZazavEngine

namespace zz::game
{
class Unit;

// The camera cut of a fighter's finish, set on it by its owner.
struct FinishCameraSpec
{
    CameraControl* cameraPrefab = nullptr;
    float delay = 0.0f;
    float pushViewScale = 0.0f;
    float popViewScale = 0.0f;
    Fixed pushSwitch;
    Fixed popSwitch;
    Fixed releaseSwitch;
};

// The view type of finish cameras: one on the stack holds off another.
class FinishCameraView : public CameraControl
{
};

// Child B's colour: set at once or faded; the interface tweens run the
// fade once they exist, until then the last target is kept.
class OverlayColour : public ZazavEngine::MonoBehaviour
{
public:
    virtual void SetColor(ZazavEngine::Color value) { colour = value; }
    virtual void StartColorFade(ZazavEngine::Color from, ZazavEngine::Color to, float delay, float duration,
                                float hold, int64_t packed)
    {
        (void)from, (void)delay, (void)duration, (void)hold, (void)packed;
        colour = to;
    }
    ZazavEngine::Color colour{1, 1, 1, 1};
};

class UnitPresentation final : public UnitPresentationHooks
{
public:
    static constexpr const char* kTintProperty = "_TintColor";
    static constexpr const char* kFacingProperty = "_FacingSign";
    static constexpr const char* kDestroyedRendererError = "Unit: destroyed renderer at index ";
    static constexpr const char* kMissingMaterialError = "Unit: missing material ";
    static constexpr const char* kDestroyedRendererWarning = "Unit: renderer destroyed, frame ";
    static constexpr const char* kDestroyedRendererWarningUnit = ", unit ";
    // The fade's material set-up: the shaders it applies to and their
    // properties (grey and fade colour, amount, second value, value C,
    // switch, texture, anchor position).
    static constexpr const char* kFadeShaderFilter = "Fade";
    static constexpr const char* kFadeColour1 = "_FadeGrey";
    static constexpr const char* kFadeAmount = "_FadeAmount";
    static constexpr const char* kFadeColour2 = "_FadeColor";
    static constexpr const char* kFadeValue2 = "_FadeSecond";
    static constexpr const char* kFadeValue3 = "_FadeThird";
    static constexpr const char* kFadeSwitch = "_FadeSwitch";
    static constexpr const char* kFadeTexture = "_FadeTex";
    static constexpr const char* kFadeAnchor = "_FadeAnchor";
    static constexpr const char* kNoFadeAnchorWarning = "Unit: fade anchor gone, unit ";
    static constexpr const char* kGroundedFinishState = "FinishGround";
    static constexpr const char* kAirborneFinishState = "FinishAir";
    static constexpr const char* kLeftoverFinishError = "Unit: a finish camera left from before is dropped, unit ";
    static constexpr const char* kHeldItemMaterialPath = "Materials/HeldItem";
    static constexpr const char* kHeldItemTexture1 = "_MainTex";
    static constexpr const char* kHeldItemTexture2 = "_MaskTex";

    explicit UnitPresentation(Unit& unit) : unit(unit) {}

    // UnitPresentationHooks.
    void UpdateTint(StatusEffect* effect) override;
    // Per rendered frame: the attachment scaling, the delayed tint, the fade.
    void UpdateView() override;
    void Deactivate() override;
    void ResetForSpawn() override;
    void LeavePlay() override;
    void PlayFinish(const FinishInfo* info) override;
    void PlayHitVisuals() override;
    void SetFinishCameraSpec(const FinishCameraSpec& shot)
    {
        finishCameraSpec = shot;
        hasFinishCameraSpec = true;
    }
    static script::IEnumerator RunFinishCamera(Unit* unit, FinishCameraSpec shot, Unit* second);
    // The cut once the wait is over: the prefab's copy framing both, pushed.
    static void ShowFinishCamera(Unit* unit, const FinishCameraSpec& shot, Unit* second);
    static script::IEnumerator RunFinishCameraRelease(FinishCameraSpec shot);
    void ApplyHeldItemMaterials();
    void SetChildAColors(ZazavEngine::Color first, ZazavEngine::Color second);
    void SetChildBColor(ZazavEngine::Color colour);
    void StartChildBColorFade(ZazavEngine::Color from, ZazavEngine::Color to, float delay, float duration, float hold,
                              int64_t packed);

    void BuildMaterialCache();
    void RestoreMaterials();
    void ClearMaterialCache();
    void SetFacingSign(bool right);
    void ApplyScale(const FixedVector3& scale);
    // The record's size percentage as a raw Fixed; 1.00 without one.
    Fixed GetRecordSizeScale() const { return Fixed::One; }
    void UpdateAttachmentScale();
    // Ends every effect of the lists it touches (A only when asked).
    void ClearStatusEffects(bool includeA);
    void SetTintColour(ZazavEngine::Color colour);

    // The fade of fadeSpec: started by its message, stepped every frame,
    // never ending by itself.
    void StartFade();
    void UpdateFade();
    void ConfigureFadeMaterials(ZazavEngine::Renderer* renderer);
    bool IsFadeActive() const { return fadeStart > 0.0f; }
    void EndFade();

    // Child visuals; absent children are skipped.
    bool IsChildAShown() const;
    void SetChildBActive(bool active);
    void SetChildCActive(bool active);
    // Child A, child C, then child B.
    void SetOverlaysVisible(bool visible);

    // One blend step of a tint colour toward its target.
    static ZazavEngine::Color TintStep(ZazavEngine::Color current, ZazavEngine::Color target, float smoothDeltaTime,
                                       float rate);

    Unit& unit;
    std::vector<ZazavEngine::Material*> tintMaterials;
    std::vector<ZazavEngine::Renderer*> renderers;
    std::vector<std::vector<ZazavEngine::Material*>> savedMaterials;
    StatusEffect* tintEffect = nullptr;
    bool tintPending = false;
    ZazavEngine::GameObject* scaledAttachment = nullptr;
    FixedVector3 scaleFrom;
    FixedVector3 scaleTo;
    int32_t scaleStartFrame = 0;
    int32_t scaleEndFrame = 0;
    FadeSpec fadeSpec;
    bool hasFadeSpec = false;
    float fadeStart = 0.0f;
    ZazavEngine::GameObject* fadeAnchor = nullptr;
    FinishCameraSpec finishCameraSpec;
    bool hasFinishCameraSpec = false;
    const FinishInfo* finishInfo = nullptr;
    bool materialSwapBusy = false;
    float tintDelayElapsed = 0.0f;

private:
    std::vector<script::Rooted<script::Object>> keep;
};

// The unit's presentation, or null when it has none.
UnitPresentation* PresentationOf(Unit& unit);
void InstallUnitPresentation();

} // namespace zz::game
