#pragma once
// Owns every full-screen UI screen and popup: loads each prefab once by key,
// parents open screens under the UI root's container, gives them their
// panel depth and local z, drives the shared backdrop behind the top
// stacked screen and parks closed screens under a hidden root.
//
// Depth bands: stacked screen i at 250 + 50·i (the system dialog, always on
// top of the stack, at 300 + 50·i), nested panels one more per level, the
// backdrop 20 below the top stacked screen, popups from the popup base +
// 100, loose screens at their baseDepth + 100.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "game/screens/manager/UiScreen.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class Transform;
} // namespace ZazavEngine
namespace zz::ui
{
class UISprite;
}

namespace zz::game
{
class ScreenDescriptor;

// The UI scene's anchor of screens: its container child holds every open screen.
class UiRootAnchor : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kContainerName = "Container";
    ZazavEngine::GameObject* container = nullptr;
    void Register(); // when the anchor wakes
    ZazavEngine::GameObject* get_Container() const { return container; }
    static void RegisterClass(script::ImageBuilder& image);
};

class UiScreenManager
{
public:
    static constexpr const char* kHiddenRootName = "UiHiddenScreens";
    static constexpr const char* kUiLayerName = "UI";
    static constexpr const char* kBackdropName = "UiBackdrop";
    static constexpr const char* kBackdropSpriteName = "Sprite";
    static constexpr const char* kDialogKey = "Dialog";
    static constexpr const char* kSystemDialogKey = "SystemDialog";
    static constexpr const char* kPauseKey = "Pause";
    static constexpr const char* kOpenScreenCrashKey = "ui_open";
    static constexpr const char* kOpenLooseCrashKey = "ui_open_loose";
    static constexpr const char* kOpenPopupCrashKey = "ui_open_popup";
    static constexpr const char* kAlreadyOnTopA = "UiScreenManager: ";
    static constexpr const char* kAlreadyOnTopB = " is already on top";
    static constexpr const char* kLoadFailedA = "UiScreenManager: no screen prefab for ";
    static constexpr const char* kLoadFailedB = "UiScreenManager: the screen stays unavailable until the content reloads";
    static constexpr const char* kNoRootWarning = "UiScreenManager: no UI root registered; not shown: ";
    static constexpr const char* kNoPanelWarning = "UiScreenManager: a screen root without a UIPanel";
    static constexpr const char* kNullScreenWarning = "UiScreenManager: close of no screen";
    static constexpr const char* kNotOnTopA = "UiScreenManager: close of ";
    static constexpr const char* kNotOnTopB = ", which is not on top";
    static constexpr const char* kBackFailed = " could not be closed; dropped from the stack";
    static constexpr const char* kNoCachedEntry = "UiScreenManager: no cached resource for ";
    static constexpr const char* kDumpHeader = "Screens:\n";
    static constexpr const char* kLooseLabel = "loose ";
    static constexpr const char* kPopupLabel = "popup ";
    static constexpr const char* kLineEnd = "\n";

    using ShownCallback = std::function<void(UiScreen*)>;

    static UiScreenManager* GetUiScreenManager();
    // Forgets the manager and the loaded screens (tests, between worlds).
    static void ResetForTests();

    UiScreen* OpenScreen(ScreenDescriptor* descriptor);
    UiScreen* OpenLooseScreen(ScreenDescriptor* descriptor);
    UiScreen* OpenPopup(ScreenDescriptor* descriptor);
    UiScreen* OpenScreenExclusive(ScreenDescriptor* d) { return OpenLooseScreen(d); }
    UiScreen* OpenScreenTopmost(ScreenDescriptor* d) { return OpenPopup(d); }
    UiScreen* ShowScreenByName(const std::string& key, const ShownCallback& onShown, script::Object* context);
    UiScreen* LoadScreen(const std::string& key);
    static UiScreen* GetLoadedScreen(const std::string& key);

    bool CloseScreen(UiScreen* screen);
    bool ClosePopup(UiScreen* popup);
    bool CloseScreenByName(const std::string& key);
    void Back();
    void CloseAllScreens();
    void ResetScreens();
    void DestroyAllScreens();

    UiScreen* GetTopScreen();
    UiScreen* PeekTopScreen() const;
    UiScreen* GetTopPopup();
    std::string GetTopScreenName() const;
    int32_t get_ScreenCount() const { return static_cast<int32_t>(screens.size()); }
    UiScreen* FindOpenScreen(const std::string& name) const;
    static bool IsLooseScreenOpen(const std::string& name);
    UiRootAnchor* get_UiRoot() const { return uiRoot.Get(); }
    void set_UiRoot(UiRootAnchor* anchor) { uiRoot = anchor; }
    std::string DumpState(std::string text, int32_t indent) const;
    const std::vector<std::string>& get_PendingLoads() const { return pendingLoads; }
    ZazavEngine::GameObject* HiddenRoot() const { return hiddenRoot.Get(); }
    // Texts made once, so a reopen allocates none.
    script::String* EmptyText() const { return emptyText.Get(); }

    static ZazavEngine::GameObject* FindBackdrop();
    static ui::UISprite* FindBackdropSprite();
    static void ShowBackdrop(bool show, float duration, float alpha);
    static void FadeInBackdrop(float duration, float alpha) { ShowBackdrop(true, duration, alpha); }
    static void FadeOutBackdrop(float duration, float alpha) { ShowBackdrop(false, duration, alpha); }

private:
    UiScreenManager();
    UiScreen* OpenFrom(ScreenDescriptor* descriptor, int kind);
    void RegisterLoadedScreen(UiScreen* screen, const std::string& key);
    void PresentScreen(UiScreen* screen, const ShownCallback& onShown, script::Object* context);
    void PresentPopup(UiScreen* popup, const ShownCallback& onShown, script::Object* context);
    void PushScreen(UiScreen* screen);
    UiScreen* PopScreen();
    UiScreen* PopPopup();
    void PushPopup(UiScreen* popup) { popups.emplace_back(popup); }
    void LayOutStack();
    void ApplyDepth(UiScreen* screen, int32_t depth);
    static void SetChildPanelDepths(ZazavEngine::Transform* transform, int32_t depth);
    void RelayoutPopups();
    int32_t GetPopupBaseDepth();
    void PlaceBackdrop();
    static void MoveBackdrop(float z, int32_t depth);
    static void SetBackdropTapAction(bool closeOnTap);
    static void OnBackdropTapped();
    UiScreen* FindTopScreenNamed(const std::string& key);
    UiScreen* FindTopPopupNamed(const std::string& key);
    bool HasSystemDialog() const;
    bool UiRootAlive() const;
    void Park(UiScreen* screen);

    script::Rooted<ZazavEngine::GameObject> hiddenRoot;
    std::vector<std::string> pendingLoads;
    std::vector<std::string> screenNames;
    std::vector<script::Rooted<UiScreen>> screens;
    std::vector<script::Rooted<UiScreen>> popups;
    script::Rooted<UiRootAnchor> uiRoot;
    script::Rooted<script::String> emptyText;
    script::Rooted<script::String> backdropName;
    script::Rooted<script::String> backdropSpriteName;
    script::Rooted<script::Delegate> backdropTapped;
};

// Name of an engine object in UTF-8 (the screens' keys are ASCII).
std::string ObjectName(ZazavEngine::Object* object);
} // namespace zz::game
