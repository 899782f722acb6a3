#pragma once
// The battle's cameras at its begin: the scene camera manager's stack is
// reset, the game root's follow view goes on it aimed at the local fighter,
// then its overview, given every fighter of the registry's first list. Every
// other call of the battle's presentation (music, HUD, screens) goes on to
// the presentation installed before, which this one wraps. Presentation
// only: it reads the fighters' transforms and writes no simulation state.
// Main thread only.
#include <string>

#include "game/combat/camera/FighterViews.h"
#include "game/effects/CameraControl.h"
#include "game/flow/battle/BattleFlowHooks.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class Transform;
}

namespace zz::game
{
class Unit;

class BattleCameraPresentation final : public IBattlePresentation
{
public:
    // Once a battle: where the overview stands, "(x, y, z)" after it.
    static constexpr const char* kOverviewLine = "BattleCameras: the overview looks on from ";
    static constexpr const char* kNoViewsWarning =
        "BattleCameras: the game root offers no battle view; the scene's camera stays";

    explicit BattleCameraPresentation(IBattlePresentation* inner) : inner_(inner) {}

    void SetHudVisible(bool visible) override { inner_->SetHudVisible(visible); }
    void BindHudTimer(RoundTimer* timer) override { inner_->BindHudTimer(timer); }
    void PrepareLoadingScreen(int32_t kind) override { inner_->PrepareLoadingScreen(kind); }
    void ResetCameraViews() override;
    void SetUpCameras(BattleSession& session) override;
    void RefreshUi() override { inner_->RefreshUi(); }
    void PlayMusic(const std::string& name) override { inner_->PlayMusic(name); }
    void StopTracks(bool force) override { inner_->StopTracks(force); }
    void TintSlot(int32_t slot, const float (&colour)[4]) override { inner_->TintSlot(slot, colour); }
    void FlashSlot(int32_t slot, const float (&colour)[4]) override { inner_->FlashSlot(slot, colour); }
    void PlayTeamClip(Team* team, int32_t kind) override { inner_->PlayTeamClip(team, kind); }
    void ShowResultView() override { inner_->ShowResultView(); }
    void ClearLoadingViewSoon() override { inner_->ClearLoadingViewSoon(); }

    IBattlePresentation* Inner() const { return inner_; }
    // The fighter the follow view is aimed at: the session's slot unit of
    // its player index, else the first unit of the registry's second list.
    static Unit* FollowedUnit(BattleSession& session);

private:
    IBattlePresentation* inner_;
};

// What the framing reads in the scene: the registry's active fighters, the
// game root's roster units and its edges (widened for the screen), the
// scene's horizontal axis. Reads only.
class SceneFighterViewSource final : public IFighterViewSource
{
public:
    bool HasRegistry() override;
    std::optional<FighterFrame> ActiveFighter(int team) override;
    bool HasGameRoot() override;
    std::optional<ZazavEngine::Vector3> RosterPosition(int slot) override;
    ZazavEngine::Vector3 HorizontalAxis() override;
    float ArenaLower() override;
    float ArenaUpper() override;
};

// The framing camera as a view on the camera manager's stack (its script
// name is "FighterFramingCamera"): each frame it frames the two active
// fighters and stands distance behind the look point across the scene's
// horizontal axis and height above it, looking at it; its x along the
// axis stays between the game root's edges. The framing's numbers are the
// view's serialized fields, so a scene tunes them for its world's scale.
class FighterFramingView final : public CameraControl
{
public:
    static constexpr const char* kFramingFailedWarning = "FighterFramingCamera: cannot frame the fighters: ";

    ZazavEngine::Transform* target = nullptr;
    float minimumDistance = 20.0f;
    float maximumHorizontalDistance = 50.0f;
    float maximumVerticalDistance = 50.0f;
    float horizontalMargin = 0.0f;
    float verticalMargin = 0.0f;
    float horizontalSpreadFactor = 2.0f;
    float verticalFactor = 2.0f;
    float verticalExtentScale = 2.3f;
    float liftDivisor = 1.5f;
    float height = 14.0f;
    float distance = 34.0f;
    // Raises the look point and the camera alike: the framing aims at the
    // fighters' feet, a scene may aim at their bodies.
    float lookHeight = 0.0f;

    void SetTarget(ZazavEngine::Transform* t) override { target = t; }
    ZazavEngine::Transform* GetTarget() override { return target; }
    void UpdateView() override;
    // The pose for this frame from a source; false (nothing changed) when
    // the framing cannot run.
    bool Frame(IFighterViewSource& source, ViewPose& pose, std::string* error = nullptr);
    // The camera's place for a look point: behind it across the axis,
    // raised by height, its position along the axis within [lower, upper].
    static ViewPose Place(const ZazavEngine::Vector3& lookAt, const ZazavEngine::Vector3& axis, float distance,
                          float height, bool clamp, float lower, float upper);

private:
    bool warned_ = false;
};

void RegisterBattleCameraClasses(script::ImageBuilder& image);

// Wraps the presentation installed now; a second call while the battle's
// presentation is already this one changes nothing.
void InstallBattleCameras();

} // namespace zz::game
