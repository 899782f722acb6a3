/*
 * Declares one component reached through a static pointer; the static helpers that need it test
 * that pointer, while member calls need a live object from the caller. Its fields are mostly
 * cached engine pointers that can die with a scene and are tested on use; battleHud is different,
 * being owned and deleted here. The usual order is EnsureExists, LoadSceneView, then HUD and
 * banners, and finally Teardown. Other systems plug in through static function pointers that are
 * null until set.
 */
#pragma once
// The game's access point to the UI's scene-level parts, made once at
// start-up and kept across scene loads: the two tagged UI cameras, the
// battle HUD controller, the scene view placed at the scene camera, the
// network wait indicator, the charge gauge (shown between events 9700 and
// 9701) and short-lived banners.
#include <cstdint>
#include <functional>
#include <string>

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "game/effects/cameras/CameraRigs.h"
#include "game/shared/EventListeners.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
// Enough for the pointers below; deleting the controller needs the full type, so that stays in the
// source file.
class BattleHudController;
class ChargeGauge;

class UiSceneRoot final : public ZazavEngine::MonoBehaviour, public IEventListener, public IUiSceneRoot
{
public:
    // Used to find a scene's own object as well as to name a new one. UiRootWidgets also finds the
    // gauge through it, so scenes must use the same name.
    static constexpr const char* kRootName = "UiSceneRoot";
    static constexpr const char* kAlternateCameraTag = "UiCameraAlt"; // kind 1
    static constexpr const char* kPrimaryCameraTag = "UiCamera";      // every other kind
    static constexpr const char* kGaugeChild = "ChargeGauge";
    static constexpr const char* kHudTopPart = "HudTop";
    static constexpr const char* kHudBottomPart = "HudBottom";
    static constexpr const char* kAnnouncementPart = "Announcements";
    static constexpr const char* kBannerRootName = "Banners";
    static constexpr const char* kBattleUiName = "BattleUi";  // C: the indicator's holder in states 4 and 5
    static constexpr const char* kMenuUiName = "MenuUi";      // D: its holder otherwise
    // Same text as kIndicatorName but a separate lookup: this one is searched for below the scene
    // view, the other directly under a holder.
    static constexpr const char* kSceneViewIndicator = "WaitIndicator"; // E, below the scene view
    static constexpr const char* kLoadingUiName = "LoadingUi"; // F
    static constexpr const char* kIndicatorName = "WaitIndicator";
    static constexpr const char* kBannerLabels[3] = {"Text", "Shadow", "Glow"};
    static constexpr const char* kBannerDetailLabel = "Detail";
    static constexpr const char* kSoundPrefix = "ui_";
    static constexpr const char* kFixedResourcePath = "UI/Fonts/Default";
    static constexpr const char* kNoInstanceWarning = "UiSceneRoot: no instance for the wait indicator";
    // Joined around kGaugeChild to read: UiSceneRoot: no child ChargeGauge for the charge gauge.
    static constexpr const char* kGaugeMissingA = "UiSceneRoot: no child ";
    static constexpr const char* kGaugeMissingB = " for the charge gauge";
    static constexpr const char* kNoBannerRootWarning = "UiSceneRoot: no banner root";
    static constexpr const char* kHudStateWarning = "UiSceneRoot: no battle to show the HUD in";
    static constexpr const char* kDumpHeader = "UiSceneRoot\n";
    // Event id posted once the scene view is placed, before the load callback runs.
    static constexpr int32_t kSceneViewLoaded = 300;

    // Both cameras are filled by GetTaggedCamera and looked up again once they are dead.
    ZazavEngine::Camera* alternateCamera = nullptr;
    ZazavEngine::Camera* primaryCamera = nullptr;
    // Set when the scene view arrives; without it the three banner calls only warn.
    ZazavEngine::GameObject* bannerRoot = nullptr;
    // Only the banner from ShowBanner is tracked here.
    ZazavEngine::GameObject* currentBanner = nullptr;
    // Held for callers through its accessors; nothing in this class acts on it.
    script::Object* linkedObject = nullptr;
    ZazavEngine::Transform* sceneView = nullptr;
    BattleHudController* battleHud = nullptr; // owned
    ChargeGauge* chargeGauge = nullptr;
    // True from a charge's start event to its end event, even if no gauge was found.
    bool gaugeShown = false;
    // False from the start of a load until its view is placed, and it stays false if the load
    // fails.
    bool sceneViewReady = false;
    std::function<void()> sceneViewLoaded;
    bool battleHudActive = false;

    // Set by EnsureExists and cleared by Teardown or OnDestroy. The camera hook given to the
    // screens reads it on each call, so it follows a replaced instance.
    static inline UiSceneRoot* instance = nullptr; // a registered static

    static void EnsureExists();
    static UiSceneRoot* GetUiSceneRoot() { return instance; }
    static void Teardown();

    void OnEnable();
    void OnDisable();
    void Tick();
    void ClearReferences();
    void OnDestroy();

    ZazavEngine::Camera* GetTaggedCamera(int32_t kind) override;

    void CreateBattleHud(int32_t playerIndex, script::Object* reference, int32_t value);
    void StartBattleHud();
    void ActivateBattleHud();
    void ShowBattleHud();
    void HideBattleHud();
    bool FinishBattleHud();
    bool CloseBattleHud();
    BattleHudController* get_BattleHud() const { return battleHud; }
    // Only stores the pointer: this root owns the new controller from here on, and the one it
    // replaces is not deleted by this call.
    void set_BattleHud(BattleHudController* hud) { battleHud = hud; }
    // The game root's battle check: true when a battle runs outside state 4.
    static inline bool (*battleShowsHud)() = nullptr;
    static void SetBattleHudVisible(bool show);

    // The callback runs only after a view has been placed; it is held in a field, so a second call
    // replaces the first one's callback.
    void LoadSceneView(std::function<void()> loaded);
    void OnSceneViewLoaded(ZazavEngine::Object* loaded);
    bool get_SceneViewReady() const { return sceneViewReady; }
    static void RefreshWidgetParents();

    static void SetChildActive(bool active);
    static void ShowWaitIndicator() { SetChildActive(true); }
    static void HideWaitIndicator() { SetChildActive(false); }
    static void HideWaitIndicatorAgain() { SetChildActive(false); }
    static bool IsWaitIndicatorShown();
    static bool IsWaitIndicatorShownAgain() { return IsWaitIndicatorShown(); }
    static ZazavEngine::GameObject* FindWaitIndicatorObject();
    ZazavEngine::Transform* FindWaitIndicator();

    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override;
    ChargeGauge* FindGauge();

    void ShowBanner(script::String* ignored, script::String* text, script::String* detail, float seconds);
    void ShowTextBanner(script::String* text, float seconds);
    void ShowPrefabBanner(ZazavEngine::GameObject* prefab, float seconds);
    void ClearBanner();
    static ZazavEngine::GameObject* BuildBanner(script::String* text, script::String* detail);
    static ZazavEngine::GameObject* BuildTextBanner(script::String* text);
    // Static, with the target passed in, so that it can run on GameMain as well as on this root.
    static script::IEnumerator DestroyAfter(ZazavEngine::GameObject* target, float seconds);

    // The menu panel controller's button (none until the menus land).
    static inline void (*menuButton)(bool show) = nullptr;
    static void ShowMenuButton();
    static void HideMenuButton();
    // Returns what the audio manager gives for the sound, or -1 when it was not asked to play one.
    static int32_t PlayUiSound(script::String* name, float volume, float pitch);
    static ZazavEngine::Object* LoadFixedResource();
    static std::string DumpHeader(std::string text, int32_t indent);
    script::Object* get_LinkedObject() const { return linkedObject; }
    void set_LinkedObject(script::Object* value) { linkedObject = value; }

    static void Register(script::ImageBuilder& image);

private:
    // Needs a live bannerRoot, which each of the three Show calls tests first.
    void PlaceBanner(ZazavEngine::GameObject* banner, float seconds);
};
} // namespace zz::game
