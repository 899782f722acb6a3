/*
 * Runs the game's per-frame work on one instance that outlives scene changes. Awake lets the first
 * object through to Initialize, which creates the two routine runners and hooks the object into
 * the battle loop. From then on Update drives the battle or the idle ticks, the keys and the
 * server-time callbacks, and LateUpdate the frame callbacks. The runners advance in OnFrame and
 * OnTick, not in Update, and are null until Initialize has run, so no routine can start before it.
 */
#include "game/flow/main/GameMain.h"

#include <algorithm>

#include "engine-api/Application.h"
#include "engine-api/GameObject.h"
#include "engine-api/Input.h"
#include "engine-api/Object.h"
#include "engine-api/SceneManagement.h"
#include "engine-api/SystemInfo.h"
#include "game/data/LaunchConfig.h"
#include "engine-api/TimeScreen.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/flow/ServiceSlot.h"
#include "game/flow/battle/BattleSession.h"
#include "game/simulation/units/UnitRegistry.h"
#include "game/tools/PlayerInput.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
IGameMainServices s_DefaultServices;
ServiceSlot<IGameMainServices> s_Services("GameMain.SetServices");
} // namespace

void IGameMainServices::SetTargetFrameRate(int32_t fps)
{
    ZazavEngine::Application::set_targetFrameRate(fps);
}

void IGameMainServices::SetTimeScale(float scale)
{
    ZazavEngine::Time::set_timeScale(scale);
}

void IGameMainServices::KeepAcrossLoads(GameMain& main)
{
    ZazavEngine::Object::DontDestroyOnLoad(main.get_gameObject());
}

void IGameMainServices::DestroyOwnObject(GameMain& main)
{
    ZazavEngine::Object::DestroyImmediate(main.get_gameObject());
}

CoroutineScheduler* IGameMainServices::AddRunner(GameMain& main)
{
    ZazavEngine::GameObject* go = main.get_gameObject();
    auto* type = script::ClassGetSystemType(script::ClassOf<CoroutineScheduler>());
    return static_cast<CoroutineScheduler*>(go->AddComponent(type));
}

bool IGameMainServices::GetKeyDown(int32_t key)
{
    return ZazavEngine::Input::GetKeyDownInt(key);
}

bool IGameMainServices::GetKeyUp(int32_t key)
{
    return ZazavEngine::Input::GetKeyUpInt(key);
}

void IGameMainServices::SetQualityLevel(int32_t level)
{
    ZazavEngine::QualitySettings::SetQualityLevel(level, true);
}

void GameMain::SetQualityLevel(int32_t level)
{
    Services().SetQualityLevel(level);
    LaunchConfig::get_Section().set_Switch1(level != 0);
}

bool IGameMainServices::HasRoster()
{
    return BattleSession::current != nullptr;
}

int32_t IGameMainServices::GetBattleMode()
{
    // Without a battle session the mode reads 0, which Update treats like having no battle to run.
    return BattleSession::current != nullptr ? BattleSession::current->GetMode() : 0;
}

void IGameMainServices::UpdateBattle()
{
    if (BattleSession::current != nullptr)
        BattleSession::current->Update();
}

void IGameMainServices::PauseGame()
{
    if (GameMain* main = GameMain::get_Instance(); main != nullptr)
        main->GetHelperObject()->PauseGame();
}

void GameMain::Present(float alpha)
{
    // The unit registry may not exist yet; the movers are presented either way.
    if (UnitRegistry* registry = UnitRegistry::InstanceIfExists(); registry != nullptr)
        registry->Interpolate(alpha, ZazavEngine::Time::get_deltaTime());
    BattleFlowHooks::Movers().Present(alpha);
}

void GameMain::SetServices(IGameMainServices* value)
{
    s_Services.Install(value);
}

void IGameMainServices::InitServices()
{
    if (startServices != nullptr)
        startServices();
}

void IGameMainServices::OnSceneLoaded(GameMain& main)
{
    if (sceneLoaded != nullptr)
        sceneLoaded(main);
}

namespace
{
void OnEngineSceneLoaded(ZazavEngine::SceneManagement::Scene, ZazavEngine::SceneManagement::LoadSceneMode)
{
    if (GameMain* main = GameMain::get_Instance(); main != nullptr)
        main->OnSceneLoaded();
}

// Delegates of one function are equal, so leaving removes what joining added.
script::Delegate* SceneLoadedListener()
{
    using ZazavEngine::SceneManagement::SceneManager;
    if (SceneManager::s_SceneLoadedClass == nullptr)
        return nullptr;
    return script::DelegateFromFunctionPointer(SceneManager::s_SceneLoadedClass,
                                               reinterpret_cast<const void*>(&OnEngineSceneLoaded));
}
} // namespace

void IGameMainServices::SubscribeSceneLoaded(GameMain&)
{
    if (script::Delegate* listener = SceneLoadedListener(); listener != nullptr)
        ZazavEngine::SceneManagement::SceneManager::add_sceneLoaded(listener);
}

void IGameMainServices::UnsubscribeSceneLoaded(GameMain&)
{
    if (script::Delegate* listener = SceneLoadedListener(); listener != nullptr)
        ZazavEngine::SceneManagement::SceneManager::remove_sceneLoaded(listener);
}

IGameMainServices& GameMain::Services()
{
    // Looked up on each call, so installing or removing a service takes effect at the next
    // Services() call; do not keep the reference across frames.
    return s_Services.Get() != nullptr ? *s_Services.Get() : s_DefaultServices;
}

void GameMain::ResetInstance()
{
    // The battle loop's hooks are released only if they still point at this instance, so hooks set
    // to another object stay in place.
    if (instance != nullptr && &BattleFlowHooks::Main() == instance)
        BattleFlowHooks::SetMain(nullptr);
    instance = nullptr;
}

void GameMain::Awake()
{
    // A second GameMain, for example one that comes with a reloaded scene, destroys its own object
    // and must return before Initialize, which would otherwise take over the instance and
    // subscribe a second time.
    if (instance != nullptr && instance != this)
    {
        Services().DestroyOwnObject(*this);
        return;
    }
    Initialize();
}

void GameMain::Initialize()
{
    IGameMainServices& s = Services();
    instance = this;
    s.KeepAcrossLoads(*this);
    s.SubscribeSceneLoaded(*this);
    serverTimeCallbacks.clear();
    frameRunner = s.AddRunner(*this);
    tickRunner = s.AddRunner(*this);
    GameTime::GetRealClock().Restart();
    s.InitServices();
    // A fresh watcher starts as active, so a first report of "not paused" from the engine changes
    // nothing.
    pauseWatcher = AppPauseWatcher{};
    s.IgnoreLayerCollision(kIgnoredLayer, kIgnoredLayer, true);
    PlayerInputList::Init();
    // The clocks are reset only when no battle session is current, so a running battle keeps its
    // time.
    if (!s.HasRoster())
        GameTime::ResetAll();
    if (s.CountAudioListeners() == 0)
        s.CreateAudioListener();
    s.SetTimeScale(1.0f);
    pauseLatch = true;
    s.SetTargetFrameRate(30);
    FlowServices().SetTouchEnabled(true);
    // The battle loop's frame, tick and routine calls reach this object.
    BattleFlowHooks::SetMain(this);
}

void GameMain::Update()
{
    IGameMainServices& s = Services();
    PlayerInputList::Poll();
    // A battle session in mode 0 counts as no battle: its Update is not called and the due ticks
    // are drained instead.
    if (s.HasRoster() && s.GetBattleMode() != 0)
    {
        s.UpdateBattle();
    }
    else
    {
        FixedTicker& ticker = GameTime::GetFixedTicker();
        // The empty body discards the due ticks without simulating anything. The camera manager is
        // asked first, so without one no tick is consumed.
        while (s.HasSceneCameraManager() && ticker.TryConsumeTick())
        {
        }
    }
    s.StepFade();
    if (EventBus* bus = EventBus::InstanceIfExists(); bus != nullptr)
        bus->InvokeDelegates();
    PollKeys();
    RunServerTimeCallbacks();
}

void GameMain::PollKeys()
{
    IGameMainServices& s = Services();
    // The latch makes one press pause once: held input stays set over many frames, but after the
    // first the latch is down until RearmPauseLatch sees Escape released. It drops even if the
    // watcher then declines to pause.
    if (PlayerInputList::AnyBits(kPauseBit) && s.HasRoster() && s.GetBattleMode() == 2 && pauseLatch)
    {
        s.PauseGame();
        pauseLatch = false;
    }
    if (s.GetKeyDown(IGameMainServices::kEscape) && s.IsAtMaxRank())
        s.Back();
}

void GameMain::RearmPauseLatch()
{
    if (Services().GetKeyUp(IGameMainServices::kEscape))
        pauseLatch = true;
}

void GameMain::LateUpdate()
{
    // Runs after Update's PollKeys, so a release seen in this frame allows a new pause from the
    // next frame on.
    RearmPauseLatch();
    RunFrameCallbacks();
}

void GameMain::OnApplicationPause(bool paused)
{
    // The engine reports "paused" while both receivers expect "active", hence the negation.
    Services().SetAppActive(!paused);
    pauseWatcher.SetActive(!paused);
}

// A duplicate destroyed by Awake also arrives here; the comparisons with instance keep it from
// removing the listener and hooks of the real one.
void GameMain::OnDestroy()
{
    // The instance is never cleared; only the battle loop's hooks let go.
    if (instance == this)
        Services().UnsubscribeSceneLoaded(*this);
    if (instance == this && &BattleFlowHooks::Main() == this)
        BattleFlowHooks::SetMain(nullptr);
}

ScheduledCoroutine* GameMain::StartFrameRoutine(script::IEnumerator routine)
{
    return frameRunner != nullptr ? frameRunner->Start(routine) : nullptr;
}

ScheduledCoroutine* GameMain::StartTickRoutine(script::IEnumerator routine)
{
    return tickRunner != nullptr ? tickRunner->Start(routine) : nullptr;
}

void GameMain::OnFrame()
{
    GameClock& clock = GameTime::GetGameClock();
    if (frameRunner != nullptr)
        frameRunner->Advance(clock.GetFrame(), clock.GetTime());
}

void GameMain::OnTick()
{
    // Tick routines count simulation ticks but measure seconds on the game clock, whereas OnFrame
    // takes both its values from the game clock.
    if (tickRunner != nullptr)
        tickRunner->Advance(GameTime::GetSimTime().GetTick(), GameTime::GetGameClock().GetTime());
}

bool GameMain::TickRoutinesIdle() const
{
    // A missing runner counts as idle, so a caller waiting for the tick routines is not held up
    // before Initialize.
    return tickRunner == nullptr || !tickRunner->HasWork();
}

void GameMain::ScheduleAtServerTime(int32_t id, int64_t due, std::function<void()> callback)
{
    // The id is unique in the list: scheduling id 7 for 100 and then again for 160 leaves a single
    // entry, due at 160 with the newer callback.
    auto it = std::find_if(serverTimeCallbacks.begin(), serverTimeCallbacks.end(),
                           [id](const ServerTimeCallback& c) { return c.id == id; });
    if (it == serverTimeCallbacks.end())
    {
        serverTimeCallbacks.emplace_back();
        it = serverTimeCallbacks.end() - 1;
    }
    it->id = id;
    it->dueTime = due;
    it->callback = std::move(callback);
}

void GameMain::RunServerTimeCallbacks()
{
    size_t i = 0;
    while (i < serverTimeCallbacks.size())
    {
        // An entry is due once the server time equals its dueTime. With Now() at 100 and due times
        // 90, 120, 100, the first runs and is erased, 120 is stepped over, and 100 runs, leaving
        // 120.
        if (GameTime::GetServerClock().Now() < serverTimeCallbacks[i].dueTime)
        {
            ++i;
            continue;
        }
        // The callback is moved out and its entry erased before the call, because the callback may
        // itself schedule or clear entries and so invalidate references into the vector. The index
        // stays put, since the next entry has moved into this slot.
        std::function<void()> callback = std::move(serverTimeCallbacks[i].callback);
        serverTimeCallbacks.erase(serverTimeCallbacks.begin() + static_cast<ptrdiff_t>(i));
        if (callback)
            callback();
    }
}

void GameMain::AddFrameCallback(FrameCallback callback)
{
    std::lock_guard<std::recursive_mutex> lock(frameCallbackLock);
    // A callback already in the list is not added again, so it runs once per pass however often it
    // is registered.
    if (std::find(frameCallbacks.begin(), frameCallbacks.end(), callback) == frameCallbacks.end())
        frameCallbacks.push_back(callback);
}

void GameMain::RemoveFrameCallback(FrameCallback callback)
{
    std::lock_guard<std::recursive_mutex> lock(frameCallbackLock);
    auto it = std::find(frameCallbacks.begin(), frameCallbacks.end(), callback);
    if (it == frameCallbacks.end())
        return;
    // Erasing during a pass would shift the later entries: with A, B, C and A removing itself at
    // index 0, B would slide to 0 and be skipped at index 1. A blanked entry keeps the positions.
    if (runningFrameCallbacks)
        *it = nullptr;
    else
        frameCallbacks.erase(it);
}

void GameMain::AddFrameCallbackStatic(FrameCallback callback)
{
    // Adding without an instance raises an error, while removing without one is quietly ignored,
    // which lets cleanup code run after ResetInstance.
    if (instance == nullptr)
        script::RaiseNullReference("GameMain: no instance");
    instance->AddFrameCallback(callback);
}

void GameMain::RemoveFrameCallbackStatic(FrameCallback callback)
{
    if (instance != nullptr)
        instance->RemoveFrameCallback(callback);
}

void GameMain::RunFrameCallbacks()
{
    // The lock is released, and the entries removed during the pass are
    // dropped, also when a callback throws.
    std::lock_guard<std::recursive_mutex> lock(frameCallbackLock);
    // Marks the pass as running and tidies up in its destructor. Only the outermost pass clears
    // the flag and drops the blanked entries, so a nested RunFrameCallbacks cannot shift the list
    // under the outer loop. Declared after the lock, it is destroyed first and therefore tidies
    // while the lock is still held.
    struct Pass
    {
        GameMain& main;
        bool outer;
        explicit Pass(GameMain& m) : main(m), outer(!m.runningFrameCallbacks) { main.runningFrameCallbacks = true; }
        ~Pass()
        {
            if (!outer)
                return;
            main.runningFrameCallbacks = false;
            auto& list = main.frameCallbacks;
            list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
        }
    } pass(*this);
    // Goes by index and rereads the size, because a callback may add another and make the vector
    // reallocate, which would invalidate iterators. A callback added during the pass still runs in
    // it.
    for (size_t i = 0; i < frameCallbacks.size(); ++i)
        if (FrameCallback callback = frameCallbacks[i]; callback != nullptr)
            callback();
}

void GameMain::DumpState(std::string& text, int32_t indent) const
{
    // Two spaces per level, so an indent of 2 gives four; a negative indent counts as 0 rather
    // than becoming a huge size_t.
    text += std::string(static_cast<size_t>(indent < 0 ? 0 : indent) * 2, ' ');
    text += kDumpLabel;
    text += tickRunner != nullptr && tickRunner->HasWork() ? "busy" : "idle";
    text += "\n";
}

void RegisterMainClasses(script::ImageBuilder& image)
{
    // Registers the engine's callbacks by name; OnFrame and OnTick are absent because the battle
    // loop calls them through IGameMainHooks.
    image.Class<GameMain>("", "GameMain")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("frameRunner", &GameMain::frameRunner, script::kFieldPrivate)
        .Field("tickRunner", &GameMain::tickRunner, script::kFieldPrivate)
        .Field("pauseLatch", &GameMain::pauseLatch, script::kFieldPrivate)
        .Method("Awake", &GameMain::Awake)
        .Method("Update", &GameMain::Update)
        .Method("LateUpdate", &GameMain::LateUpdate)
        .Method("OnDestroy", &GameMain::OnDestroy)
        .Method("OnApplicationPause", &GameMain::OnApplicationPause);
}

} // namespace zz::game
