#pragma once
// The menu state screens: while the menu scene is loaded, every menu state
// is shown by one state screen object that the scene's state controller
// creates for the state it enters. A screen reads the entry's arguments in
// Setup and opens the state's screens, moves the camera and starts
// follow-up flows in Enter. The controller keeps the entries in a
// StateHistory so that back can return to the previous menu state.
//
// Screens, the panel controller, the scene's camera and named objects and
// the player's model go through IStateScreenServices (no-op defaults);
// arguments of the wrong type are logged once and the screen enters with
// its defaults. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "game/flow/app/AppState.h"

namespace zz::game
{
// A character and its variant, handed to state 2.
struct CharacterChoice
{
    int32_t id = 0;
    int32_t value = 0;
};

// What a tab of state 10 opens on.
class TabPayload : public script::Object
{
public:
    int32_t tab = 0;
    int32_t item = 0;
};

class StateHistory
{
public:
    static constexpr const char* kEmptyPopWarning = "StateHistory: Pop on an empty history";
    static constexpr const char* kEmptyPeekWarning = "StateHistory: Peek on an empty history";

    StateHistory() = default;
    StateHistory(const StateHistory&) = delete;
    StateHistory& operator=(const StateHistory&) = delete;
    ~StateHistory() { Clear(); }

    void Push(const TransitionArgs& entry);
    void Pop();
    void Clear();
    TransitionArgs Peek() const;
    int32_t Count() const { return static_cast<int32_t>(entries.size()); }

private:
    // The argument arrays are managed: held by handles.
    struct Entry
    {
        int32_t state = 0;
        script::GCHandle args = script::kNoGCHandle;
    };
    std::vector<Entry> entries;
};

// The scene hooks of the controller that the screens call.
class IStateSceneHooks
{
public:
    virtual ~IStateSceneHooks() = default;
    virtual void Hook1() {}
    virtual void Hook2(const CharacterChoice&) {}
    virtual void Hook3() {}
};

class IStateScreenServices
{
public:
    virtual ~IStateScreenServices() = default;
    // Screens and the panel controller.
    virtual bool CloseAllScreens() { return true; }
    virtual void ShowBackConfirm();
    virtual bool HasPanelController() { return false; }
    virtual void SelectTab(int32_t) {}
    virtual void UpdatePanelController() {}
    virtual void ShowScreenExclusive(int32_t, bool) {}
    virtual void OpenCharacterScreen(int32_t) {}
    virtual void OpenHomeScreen() {}
    virtual void OpenAccountScreen(int32_t) {}
    virtual void RefreshAccount() {}
    virtual void OpenTenScreen(TabPayload*, int32_t) {}
    // The opened screen's root alpha.
    virtual float GetAlpha() { return 1.0f; }
    virtual void SetAlpha(float) {}
    // The menu scene's named objects and camera.
    virtual bool FindSceneObject(const std::string&) { return false; }
    virtual void SetViewTransform(const std::string&, const std::string&, const std::string&) {}
    virtual void StartCameraTransition(const std::string&, bool) {}
    virtual void StopCameraTransition() {}
    virtual void ResetSceneCamera() {}
    virtual void AimCamera(const std::string&) {}
    // The player's model, the link and the server data.
    virtual bool IsNearMaxRank();
    virtual bool IsAtMaxRank();
    virtual int32_t GetProgressStep();
    virtual int32_t GetAccountMode() { return -1; }
    virtual void SetAccountNotice(bool) {}
    virtual void SetShopUpdated(bool) {}
    virtual void ResumeProgress() {}
    virtual void ReportStep(int32_t) {}
    virtual void ConnectLinkIfClosed() {}
    virtual bool ServerDataEmpty() { return false; }
    virtual void RefreshServerData() {}
    // The state machine and the engine.
    virtual int32_t GetPreviousState();
    virtual void ClearLoadingView();
    virtual void StartRoutine(script::IEnumerator routine);
    virtual script::Object* EndOfFrame();
    virtual float DeltaTime();
};

class IStateScreen
{
public:
    static constexpr const char* kWrongArgumentWarning = "StateScreen: an argument of the wrong type; defaults used";
    virtual ~IStateScreen() = default;
    void Setup(IStateSceneHooks* controller, const TransitionArgs& entry);
    virtual void Enter() = 0;
    virtual bool Leave();
    virtual void OnBack();
    virtual bool IsBlocked();
    virtual int32_t GetTabState() = 0;
    virtual int32_t Reserved() { return 0; }

    // Null puts the default back; a second service while one is installed
    // is refused (warned once).
    static void SetServices(IStateScreenServices* value);
    static IStateScreenServices& Services();
    // The fade-in of a state's screen: open, alpha 0, then up to 1 over 0.6 s.
    static constexpr float kFadeSeconds = 0.6f;
    static script::IEnumerator FadeIn(std::function<void()> open);

    IStateScreenServices& S() { return Services(); }
    IStateSceneHooks* controller = nullptr;

protected:
    // False when an argument has the wrong type.
    virtual bool ReadArgs(script::ArrayOf<script::Object*>) { return true; }
    virtual void ResetArgs() {}
    void Hook1();
    void Hook2(const CharacterChoice& c);
    void Hook3();
};

class StateScreen2 final : public IStateScreen
{
public:
    static constexpr const char* kSceneObject = "CharacterStage";
    static constexpr const char* kViewObject = "CharacterStageView";
    static constexpr const char* kViewPath = "Pivot/Camera";
    void Enter() override;
    bool Leave() override { return true; }
    void OnBack() override {}
    bool IsBlocked() override { return false; }
    int32_t GetTabState() override { return 2; }
    CharacterChoice character{};
    bool useTransition = true;

private:
    bool ReadArgs(script::ArrayOf<script::Object*> args) override;
    void ResetArgs() override;
};

class StateScreen6 final : public IStateScreen
{
public:
    static constexpr const char* kSceneObject = "HomeStage";
    void Enter() override;
    bool IsBlocked() override { return false; }
    int32_t GetTabState() override { return 6; }
};

class StateScreen7 final : public IStateScreen
{
public:
    void Enter() override;
    int32_t GetTabState() override { return 7; }
};

class StateScreen8 final : public IStateScreen
{
public:
    static constexpr const char* kSceneObject = "TeamStage";
    void Enter() override;
    int32_t GetTabState() override { return 8; }
    bool useTransition = true;

private:
    bool ReadArgs(script::ArrayOf<script::Object*> args) override;
    void ResetArgs() override { useTransition = true; }
};

class StateScreen10 final : public IStateScreen
{
public:
    static constexpr int32_t kDefaultAmount = 5;
    ~StateScreen10() override { script::GCHandleFree(payload); }
    void Enter() override;
    int32_t GetTabState() override { return 10; }
    TabPayload* GetPayload() const;
    int32_t amount = kDefaultAmount;

private:
    bool ReadArgs(script::ArrayOf<script::Object*> args) override;
    void ResetArgs() override;
    script::GCHandle payload = script::kNoGCHandle;
};

class StateScreen11 final : public IStateScreen
{
public:
    void Enter() override;
    int32_t GetTabState() override { return 7; }
};

// The screen for a state number, or null for a state without one.
std::unique_ptr<IStateScreen> CreateStateScreen(int32_t state);

// The menu scene's state controller: a new screen for every entry, the
// entries in a history (root states clear it first), back to the previous
// entry or the screen's own back.
class MenuStateController : public ZazavEngine::MonoBehaviour,
                            public IAppStateController,
                            public IMenuSceneHooks,
                            public IStateSceneHooks
{
public:
    static constexpr const char* kNoScreenWarning = "MenuStateController: no screen for state ";
    static constexpr const char* kCloseFailedWarning = "MenuStateController: the screens did not close";
    // Posted after every entry with the state's member name.
    static constexpr int32_t kEnteredEvent = 9702;
    static bool IsRootState(int32_t state) { return state == 6 || state == 7 || state == 8 || state == 10; }

    void Awake();
    void Start();
    void OnDestroy();

    void Enter(int32_t previous, const TransitionArgs& entry) override;
    void OnLeaveMenus() override;
    void Back() override;
    int32_t GetShownState() override;
    void OnScreensReleased() override {}

    IStateScreen* GetScreen() const { return screen.get(); }
    StateHistory& GetHistory() { return history; }

private:
    std::unique_ptr<IStateScreen> screen;
    StateHistory history;
};

void RegisterStateScreenClasses(script::ImageBuilder& image);

} // namespace zz::game
