/*
 * Turns entries of the application state machine into menu screens. AppState passes a state number
 * with its arguments to MenuStateController, which records the entry, builds a fresh screen
 * object, lets it read the arguments in Setup and then runs its Enter. Screens act on the game
 * only through the shared IStateScreenServices and call back into the controller through its
 * hooks. Argument arrays and payloads are managed objects held by handles, and whoever stores a
 * handle must free it. Back goes through AppState again, so a return is an ordinary entry.
 */
#include "game/flow/app/StateScreens.h"

#include "engine-api/TimeScreen.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/ServiceSlot.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/session/SessionManager.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
// Stands in whenever s_Services holds nothing, so Services() has an object to return at all times.
IStateScreenServices s_DefaultServices;
ServiceSlot<IStateScreenServices> s_Services("IStateScreen.SetServices");

// Element i as a T when it is one.
template <class T> bool ReadValue(script::ArrayOf<script::Object*> args, int32_t i, T& out)
{
    // The index must lie inside the array; callers compare it with Length first. A null element or
    // one of another class returns false and leaves out as it was.
    script::Object* o = script::ArrayGetReference(args.Get(), i);
    if (o == nullptr || !script::ObjectIsInstance(o, script::ClassOf<T>()))
        return false;
    out = *static_cast<T*>(script::Unbox(o));
    return true;
}

int32_t Length(script::ArrayOf<script::Object*> args)
{
    // A null array counts as empty, so an entry without arguments reads as one that keeps the
    // defaults.
    return args.Get() != nullptr ? args.Length() : 0;
}
} // namespace

// ---------------------------------------------------------------------------
// StateHistory

void StateHistory::Push(const TransitionArgs& entry)
{
    // The vector entry owns this handle from here on; Pop or Clear has to free it.
    entries.push_back(Entry{entry.state, script::GCHandleNew(entry.args.Get(), false)});
}

void StateHistory::Pop()
{
    if (entries.empty())
    {
        GameDebug::LogWarning(kEmptyPopWarning);
        return;
    }
    // Entry has no destructor, so the handle must be freed before pop_back drops the only record
    // of it.
    script::GCHandleFree(entries.back().args);
    entries.pop_back();
}

void StateHistory::Clear()
{
    for (Entry& e : entries)
        script::GCHandleFree(e.args);
    entries.clear();
}

TransitionArgs StateHistory::Peek() const
{
    // An empty history gives state 0 with a null array. Otherwise the caller gets the array itself
    // and not the handle, which is why Back can pass it on after the Pop that frees the handle.
    if (entries.empty())
    {
        GameDebug::LogWarning(kEmptyPeekWarning);
        return TransitionArgs{};
    }
    const Entry& e = entries.back();
    return TransitionArgs{
        e.state, script::ArrayOf<script::Object*>(static_cast<script::Array*>(script::GCHandleGetTarget(e.args)))};
}

// ---------------------------------------------------------------------------
// Services

void IStateScreenServices::ShowBackConfirm()
{
    GameMain::ShowBackConfirm();
}

bool IStateScreenServices::IsNearMaxRank()
{
    return GetSessionManager()->IsNearMaxRank();
}

bool IStateScreenServices::IsAtMaxRank()
{
    return GetSessionManager()->IsAtMaxRank();
}

int32_t IStateScreenServices::GetProgressStep()
{
    return GetSessionManager()->GetProgressStep();
}

int32_t IStateScreenServices::GetPreviousState()
{
    return AppState::GetPreviousState();
}

void IStateScreenServices::ClearLoadingView()
{
    AppState::ClearLoadingView();
}

void IStateScreenServices::StartRoutine(script::IEnumerator routine)
{
    // Without a GameMain the routine is dropped. For FadeIn that means the screen is not opened
    // either, because its open call comes after the first wait.
    if (GameMain* main = GameMain::get_Instance(); main != nullptr)
        GameMain::FlowServices().StartRoutine(*main, routine);
}

script::Object* IStateScreenServices::EndOfFrame()
{
    return GameMain::FlowServices().EndOfFrame();
}

float IStateScreenServices::DeltaTime()
{
    return ZazavEngine::Time::get_deltaTime();
}

// ---------------------------------------------------------------------------
// The common contract

void IStateScreen::SetServices(IStateScreenServices* value)
{
    s_Services.Install(value);
}

IStateScreenServices& IStateScreen::Services()
{
    return s_Services.Get() != nullptr ? *s_Services.Get() : s_DefaultServices;
}

void IStateScreen::Setup(IStateSceneHooks* controller_, const TransitionArgs& entry)
{
    controller = controller_;
    // ReadArgs may fail halfway. If state 2 gets a good CharacterChoice and a wrong second
    // argument, character is already filled, so ResetArgs has to put back every field and not just
    // the bad one.
    if (!ReadArgs(entry.args))
    {
        // The invalid cast would end the entry: enter with the defaults instead.
        GameDebug::LogWarning(kWrongArgumentWarning);
        ResetArgs();
    }
}

bool IStateScreen::Leave()
{
    return S().CloseAllScreens();
}

void IStateScreen::OnBack()
{
    S().ShowBackConfirm();
}

bool IStateScreen::IsBlocked()
{
    // Screens that do not override this are blocked as long as the services report no panel
    // controller.
    return !S().HasPanelController();
}

void IStateScreen::Hook1()
{
    // The controller pointer is null until Setup has run, so the three hooks test it.
    if (controller != nullptr)
        controller->Hook1();
}

void IStateScreen::Hook2(const CharacterChoice& c)
{
    if (controller != nullptr)
        controller->Hook2(c);
}

void IStateScreen::Hook3()
{
    if (controller != nullptr)
        controller->Hook3();
}

script::IEnumerator IStateScreen::FadeIn(std::function<void()> open)
{
    // The screen opens one frame end later, and its alpha can be set to 0 only after open has made
    // it the current screen.
    co_yield Services().EndOfFrame();
    open();
    Services().SetAlpha(0.0f);
    co_yield Services().EndOfFrame();
    for (;;)
    {
        // Fetched anew on every pass, because the installed services can change while the routine
        // waits.
        IStateScreenServices& s = Services();
        const float alpha = s.GetAlpha();
        // Also ends the fade at once when the services have no alpha to offer and report 1. The
        // last step can overshoot, say from 0.9 to 1.15, so exactly 1 is written before leaving.
        if (!(alpha < 1.0f))
        {
            s.SetAlpha(1.0f);
            co_return;
        }
        // Time-based and not per frame: a frame of 0.15 s adds 0.25, so about four such frames
        // complete the fade.
        s.SetAlpha(alpha + s.DeltaTime() / kFadeSeconds);
        co_yield s.EndOfFrame();
    }
}

// ---------------------------------------------------------------------------
// The six screens

bool StateScreen2::ReadArgs(script::ArrayOf<script::Object*> args)
{
    // Both arguments are optional and go by position: the character, then the transition flag.
    // Missing ones keep their defaults and further ones are ignored.
    const int32_t n = Length(args);
    if (n >= 1 && !ReadValue(args, 0, character))
        return false;
    if (n >= 2 && !ReadValue(args, 1, useTransition))
        return false;
    return true;
}

void StateScreen2::ResetArgs()
{
    character = CharacterChoice{};
    useTransition = true;
}

void StateScreen2::Enter()
{
    IStateScreenServices& s = S();
    const bool found = s.FindSceneObject(kSceneObject);
    if (found)
        s.SetViewTransform(kSceneObject, kViewObject, kViewPath);
    // Copied so that the fade routine captures the number and not this screen, which the
    // controller may replace before the routine opens anything.
    const int32_t id = character.id;
    if (useTransition)
    {
        const int32_t previous = s.GetPreviousState();
        if (found)
        {
            // Coming from 6, 7 or 8 the camera travels to the stage; from any other state it is
            // pointed there directly.
            if (previous == 6 || previous == 7 || previous == 8)
                s.StartCameraTransition(kSceneObject, false);
            else
                s.AimCamera(kSceneObject);
        }
        s.StartRoutine(FadeIn([id] { Services().OpenCharacterScreen(id); }));
    }
    else
    {
        s.OpenCharacterScreen(id);
        if (found)
            s.AimCamera(kSceneObject);
    }
    // Runs in both branches. With the transition the character screen is not open yet at this
    // point, only scheduled.
    Hook2(character);
}

void StateScreen6::Enter()
{
    IStateScreenServices& s = S();
    s.ClearLoadingView();
    s.StopCameraTransition();
    s.ConnectLinkIfClosed();
    // Near the top rank Hook1 replaces the whole other branch: no step report, no Hook3 and no
    // camera move. The home screen opens either way.
    if (s.IsNearMaxRank())
    {
        Hook1();
    }
    else
    {
        if (s.GetProgressStep() == 0)
            s.ReportStep(0);
        Hook3();
        if (s.FindSceneObject(kSceneObject))
            s.StartCameraTransition(kSceneObject, false);
    }
    s.OpenHomeScreen();
    s.ResumeProgress();
}

void StateScreen7::Enter()
{
    IStateScreenServices& s = S();
    s.SetAccountNotice(false);
    s.SelectTab(GetTabState());
    Hook3();
    // Modes 0 and 1 share screen 1, and mode 2 refreshes the account before its screen opens. Any
    // other value, such as the default services' -1, selects the tab but opens no screen.
    switch (s.GetAccountMode())
    {
    case 0:
    case 1:
        s.OpenAccountScreen(1);
        break;
    case 2:
        s.RefreshAccount();
        s.OpenAccountScreen(2);
        break;
    default:
        break;
    }
}

bool StateScreen8::ReadArgs(script::ArrayOf<script::Object*> args)
{
    if (Length(args) >= 1)
        return ReadValue(args, 0, useTransition);
    return true;
}

void StateScreen8::Enter()
{
    IStateScreenServices& s = S();
    Hook3();
    s.StopCameraTransition();
    // Arriving from state 2 skips the camera reset and passes true to the transition and to the
    // screen, so that one test steers all three.
    const bool fromTwo = s.GetPreviousState() == 2;
    const bool found = s.FindSceneObject(kSceneObject);
    if (useTransition)
    {
        if (found)
        {
            if (!fromTwo)
                s.ResetSceneCamera();
            s.StartCameraTransition(kSceneObject, fromTwo);
        }
        s.StartRoutine(FadeIn([fromTwo] { Services().ShowScreenExclusive(8, fromTwo); }));
    }
    else
    {
        if (found)
            s.AimCamera(kSceneObject);
        s.ShowScreenExclusive(8, fromTwo);
    }
}

TabPayload* StateScreen10::GetPayload() const
{
    return static_cast<TabPayload*>(script::GCHandleGetTarget(payload));
}

bool StateScreen10::ReadArgs(script::ArrayOf<script::Object*> args)
{
    if (Length(args) < 1)
        return true;
    script::Object* first = script::ArrayGetReference(args.Get(), 0);
    // The single argument has two forms, a TabPayload or a boxed int32 amount. A null first
    // element fits neither and returns false, which makes Setup restore the defaults.
    if (first != nullptr && script::ObjectIsInstance(first, script::ClassOf<TabPayload>()))
    {
        // Frees a handle left from an earlier read before it is overwritten, or the old payload
        // would stay held.
        script::GCHandleFree(payload);
        payload = script::GCHandleNew(first, false);
        return true;
    }
    return ReadValue(args, 0, amount);
}

void StateScreen10::ResetArgs()
{
    script::GCHandleFree(payload);
    // Cleared after the free, because the destructor frees this field again.
    payload = script::kNoGCHandle;
    amount = kDefaultAmount;
}

void StateScreen10::Enter()
{
    IStateScreenServices& s = S();
    s.SetShopUpdated(false);
    s.SelectTab(0);
    // Payload and amount must be read before ResetArgs, which drops the payload's handle and sets
    // the amount back to 5.
    s.OpenTenScreen(GetPayload(), amount);
    // One Enter uses the payload once.
    ResetArgs();
    Hook3();
}

void StateScreen11::Enter()
{
    IStateScreenServices& s = S();
    // Refreshes only when both hold: the player is at the top rank and there is no server data
    // yet.
    if (s.IsAtMaxRank() && s.ServerDataEmpty())
        s.RefreshServerData();
    s.UpdatePanelController();
    Hook3();
    s.ShowScreenExclusive(11, false);
}

std::unique_ptr<IStateScreen> CreateStateScreen(int32_t state)
{
    switch (state)
    {
    case 2:
        return std::make_unique<StateScreen2>();
    case 6:
        return std::make_unique<StateScreen6>();
    case 7:
        return std::make_unique<StateScreen7>();
    case 8:
        return std::make_unique<StateScreen8>();
    case 10:
        return std::make_unique<StateScreen10>();
    case 11:
        return std::make_unique<StateScreen11>();
    // States such as 3, 4, 5 and 13 have no menu screen; the caller must handle the null.
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// The controller

void MenuStateController::Awake()
{
    // The same object is registered twice, as the state controller and as the scene hooks.
    AppState::SetStateController(this, this);
}

void MenuStateController::Start()
{
    // The menu scene opens on the home state by itself: an entry of state 6
    // is not delivered by the scene-loaded routine, so it is taken here.
    const int32_t home = static_cast<int32_t>(AppStateId::Menu);
    // State 6 is entered directly, since it is already current. With no state yet, or outside the
    // game states, the home state is requested in the normal way; any other current state is left
    // alone.
    if (AppState::GetCurrentState() == home)
        AppState::EnterController();
    else if (AppState::GetCurrentState() == 0 || !AppState::IsInGameState())
        AppState::GoToAppState(home, script::ArrayOf<script::Object*>::New(0));
}

void MenuStateController::OnDestroy()
{
    // Unregisters only itself: if another controller has registered in the meantime, its entry
    // must survive this one's end.
    if (AppState::GetStateController() == this)
        AppState::SetStateController(nullptr, nullptr);
    screen.reset();
    history.Clear();
}

void MenuStateController::Enter(int32_t previous, const TransitionArgs& entry)
{
    IStateScreenServices& s = IStateScreen::Services();
    // A previous state of 0 means there is nothing to close. When closing fails, the entry stops
    // before the history or the current screen is touched.
    if (previous != 0 && !s.CloseAllScreens())
    {
        GameDebug::LogWarning(kCloseFailedWarning);
        return;
    }
    // Root states 6, 7, 8 and 10 start a new trail. Entering 6, 2 and 11 stacks all three, and
    // entering 8 after that leaves 8 alone.
    if (IsRootState(entry.state))
        history.Clear();
    // The same state again is shown again but not stacked twice.
    if (history.Count() == 0 || history.Peek().state != entry.state)
        history.Push(entry);
    // The old screen leaves before its successor is created, and its result is not used. Leave
    // closes all screens by default, while StateScreen2 does nothing.
    if (screen != nullptr)
        screen->Leave();
    screen = CreateStateScreen(entry.state);
    // The entry is already in the history and the old screen is gone; GetShownState then returns
    // 0, and the loading view is still cleared and the event still posted.
    if (screen == nullptr)
        GameDebug::LogWarning((kNoScreenWarning + std::to_string(entry.state)).c_str());
    else
    {
        // Setup must come first: it sets the controller that the hooks need and the arguments that
        // Enter uses.
        screen->Setup(this, entry);
        screen->Enter();
    }
    s.ClearLoadingView();
    script::ArrayOf<script::Object*> args = script::ArrayOf<script::Object*>::New(1);
    args[0] = script::StringNew(AppStateName(entry.state).c_str());
    EventBus::get_Instance()->Post(kEnteredEvent, args);
}

void MenuStateController::OnLeaveMenus()
{
    // The screen and the whole trail go, so Back cannot lead to a page from before the battle; the
    // controller itself stays registered.
    if (screen != nullptr)
        screen->Leave();
    screen.reset();
    history.Clear();
}

void MenuStateController::Back()
{
    if (history.Count() > 1)
    {
        // Both the current entry and the target are popped, because entering the target pushes it
        // again. From 6, 2, 11 the pops leave 6, and the entry of 2 makes it 6, 2. Without the
        // second Pop a root state would hide the duplicate but others rely on the stacking test.
        history.Pop();
        TransitionArgs previous = history.Peek();
        history.Pop();
        AppState::GoToAppState(previous.state, previous.args);
        return;
    }
    if (screen != nullptr)
        screen->OnBack();
}

int32_t MenuStateController::GetShownState()
{
    // This is the screen's tab number and not always the entered state: StateScreen11 answers 7.
    // It is 0 while there is no screen.
    return screen != nullptr ? screen->GetTabState() : 0;
}

void RegisterStateScreenClasses(script::ImageBuilder& image)
{
    // ReadValue and StateScreen10 check arguments against these classes through ClassOf, so the
    // types must be registered along with the controller.
    image.ValueType<CharacterChoice>("", "CharacterChoice")
        .Field(ZZ_MEMBER(CharacterChoice, id))
        .Field(ZZ_MEMBER(CharacterChoice, value));
    image.Class<TabPayload>("", "TabPayload").Field(ZZ_MEMBER(TabPayload, tab)).Field(ZZ_MEMBER(TabPayload, item));
    image.Class<MenuStateController>("", "MenuStateController")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Awake", &MenuStateController::Awake)
        .Method("Start", &MenuStateController::Start)
        .Method("OnDestroy", &MenuStateController::OnDestroy);
}

} // namespace zz::game
