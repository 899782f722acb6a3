#pragma once
// The battle's cameras at its begin: the scene camera manager's stack is
// reset, the game root's follow view goes on it aimed at the local fighter,
// then its overview, given every fighter of the registry's first list. Every
// other call of the battle's presentation (music, HUD, screens) goes on to
// the presentation installed before, which this one wraps. Presentation
// only: it reads the fighters' transforms and writes no simulation state.
// Main thread only.
#include "game/flow/battle/BattleFlowHooks.h"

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

// Wraps the presentation installed now; a second call while the battle's
// presentation is already this one changes nothing.
void InstallBattleCameras();

} // namespace zz::game
