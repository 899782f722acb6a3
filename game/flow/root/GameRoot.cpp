/*
 * Brings a battle scene up and takes it down again. Constructing a root publishes it as the
 * current one, and Awake gives the scene a camera manager and a fresh collision world. Start then
 * either hands over to the flow's callback or goes through launch context, tables, log-in, entry
 * selection and local match, where a refusal at one step ends the chain. The steps beyond the root
 * go through one replaceable services object. OnDestroy withdraws the root and disposes the battle
 * session, which is shared static state rather than a member of the root.
 */
#include "game/flow/root/GameRoot.h"

#include "engine-api/Application.h"
#include "engine-api/GameObject.h"
#include "engine-api/TimeScreen.h"
#include "game/effects/CameraControl.h"
#include "game/effects/SceneCameraManager.h"
#include "game/data/tables/EngineTableSources.h"
#include "game/data/tables/TableBoot.h"
#include "game/flow/TableAccess.h"
#include "game/shared/ComponentLookup.h"
#include "game/flow/GameDebug.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/match/MatchContext.h"
#include "game/flow/root/DirectStart.h"
#include "game/flow/root/GlobalPrefabs.h"
#include "game/flow/root/RunBattle.h"
#include "game/flow/root/RunSwitches.h"
#include "game/flow/session/SessionManager.h"
#include "game/flow/main/GameMain.h"
#include "game/services/LaunchContext.h"
#include "game/simulation/collision/CollisionWorld.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitCompanions.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
IGameRootServices s_DefaultServices;
// Holds no null: SetServices turns a null into the default object, so Services() dereferences it
// unchecked.
IGameRootServices* s_Services = &s_DefaultServices;
// The scene's collision world; the next scene's root makes a new one.
std::unique_ptr<CollisionWorld> s_World;

bool IsAlive(CameraControl* view)
{
    return ZazavEngine::Object::op_Implicit(view);
}

// A networked battle (kind 1) has views of its own; every other kind
// shares the local ones.
CameraControl* Fallback(int32_t networkedIndex, int32_t localIndex)
{
    // The two view lists are ordered differently, hence the index pairs of the getters: follow is
    // 0 networked and 1 local, overview 1 and 0, extra 2 and 1. In a local battle the follow and
    // extra fallbacks are therefore the same view.
    const bool networked = BattleStartRecord::GetLastBattleKind() == 1;
    return GameRoot::Services().GetHolderView(networked, networked ? networkedIndex : localIndex);
}
// What the units read of the root while a scene has one.
class RootView final : public IGameRootView
{
public:
    int32_t GetBattleMode() const override { return GameRoot::GetBattleMode(); }
};
// One object serves every root, since its answer comes from static state; the pointer the
// constructor publishes does not depend on a root's lifetime.
RootView s_RootView;
} // namespace

void IGameRootServices::EnsureSceneCameraManager()
{
    if (SceneCameraManager::get_Instance() != nullptr)
        return;
    GlobalPrefabs* holder = GlobalPrefabs::Get();
    // Without a holder or a prefab the scene simply goes on with no camera manager, and nothing is
    // logged here.
    if (holder != nullptr && ZazavEngine::Object::op_Implicit(holder->GetCameraManagerPrefab()))
        ZazavEngine::Object::Instantiate(holder->GetCameraManagerPrefab());
}

CameraControl* IGameRootServices::GetHolderView(bool networked, int32_t index)
{
    GlobalPrefabs* holder = GlobalPrefabs::Get();
    return holder != nullptr ? holder->GetView(networked, index) : nullptr;
}

float IGameRootServices::GetScreenAspect()
{
    const int32_t width = ZazavEngine::Screen::get_width();
    const int32_t height = ZazavEngine::Screen::get_height();
    // No screen yet: the stage's own layout, no margin.
    if (width <= 0 || height <= 0)
        return GameRoot::kReferenceAspect;
    // The casts come before the division: 1920 by 1080 gives about 1.78, where integers would give
    // 1.
    return static_cast<float>(width) / static_cast<float>(height);
}

void IGameRootServices::LoadLaunchContext()
{
    // Kept for the process: AppServices hands it out from here on.
    static LaunchContext context;
    // The object is built once, but Init runs again on each call, so on each direct start.
    context.Init();
}

void IGameRootServices::InitServices()
{
    TableBootBehaviour::Begin(lookup_detail::Utf8(ZazavEngine::Application::get_dataPath()));
}

bool IGameRootServices::LoadTables(const std::string& dataFolder)
{
    // Loaded once per process: a second scene keeps the tables it has.
    if (TableFileLoader::LoadState == 1)
        return false;
    InstallEngineTableSources();
    // The sink and the folder are set before the pass starts, so that its first file is already
    // looked up in the right place and its errors reach the log.
    TableFileLoader::SetErrorSink([](const std::string& text) { GameDebug::LogWarning(text.c_str()); });
    TableFileLoader::SetLocalFolder(dataFolder + "/" + kTableFolder + "/", ".bytes");
    // File mode: one file a step, every step answered at once.
    std::unique_ptr<TableFileLoader::DownloadPass> pass = TableFileLoader::StartDownloadPass();
    // The body is empty because MoveNext does the work; the call blocks until the pass is through.
    while (pass->MoveNext())
    {
    }
    // True says that this call ran the pass, not that every file was good.
    return true;
}

GameMain* IGameRootServices::CreateGameMain()
{
    ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew(GameRoot::kGameMainName));
    return go->AddComponent<GameMain>();
}

DirectStartServices& IGameRootServices::StartServices()
{
    // One shared instance matters: the log-in stores the current entry in it and
    // SelectCurrentEntry later reads the entry back from it.
    static DirectStartServices services;
    return services;
}

void IGameRootServices::Login(LoginCallback callback)
{
    auto login = std::make_shared<StartupLogin>(LoginServices());
    login->Run(
        [callback](int32_t code, const JsonObjectRef&)
        {
            // Code 0 is success. A code of 5 is logged at the end of the warning and reaches the
            // callback as true, so the callback runs either way.
            if (code != 0)
                GameDebug::LogWarning((std::string(GameRoot::kLoginFailedWarning) + std::to_string(code)).c_str());
            callback(code != 0);
        });
}

bool IGameRootServices::SelectCurrentEntry()
{
    std::array<int32_t, 3> ids{};
    // The session manager's entry comes first; the log-in's ids are asked for only when it has
    // none.
    SessionEntry* entry = SessionManager::get_Instance()->GetCurrentEntry();
    if (entry != nullptr)
        ids = entry->ids;
    else if (!LoginServices().GetCurrentEntry(ids))
    {
        GameRoot::RefuseBattle(GameRoot::kNoEntryReason);
        return false;
    }
    // Every fighter must be one the battle can make from the character rows:
    // an unknown id would leave its side short or empty. Without any rows
    // the battle's own set-up has the last word.
    CharacterTable* characters = CharacterTable::get_Instance();
    const bool rowsLoaded = !characters->get_UnitList().get_Rows().empty();
    for (int32_t id : ids)
    {
        // The range is tested before the table is asked, so -1 never reaches Get. With no rows
        // loaded, an id within the range is enough.
        const bool known =
            id >= 0 && id < SessionManager::kCharacterCount && (!rowsLoaded || characters->Get(id) != nullptr);
        if (!known)
        {
            GameRoot::RefuseBattle(GameRoot::kUnknownCharacterReason + std::to_string(id));
            return false;
        }
    }
    // Reached only when all three ids passed, so a refused entry leaves the earlier selection as
    // it was.
    SetSelectedIds(ids[0], ids[1], ids[2]);
    GameDebug::Log((std::string(GameRoot::kEntryLog) + std::to_string(ids[0]) + " " + std::to_string(ids[1]) + " " +
                    std::to_string(ids[2]))
                       .c_str());
    return true;
}

void IGameRootServices::SetSelectedIds(int32_t first, int32_t second, int32_t third)
{
    // Kept twice: the installed factory is given this copy, the match context's own start works on
    // the session manager's selection.
    selectedIds = {first, second, third};
    SessionManager::get_Instance()->GetSelection().ids = selectedIds;
}

std::unique_ptr<BattleStartRecord> IGameRootServices::StartLocalMatch()
{
    // A factory's record is returned as it is, without the check of the sides below.
    if (localMatch)
        return localMatch(selectedIds);
    auto record = std::make_unique<BattleStartRecord>(GetMatchContext()->StartLocalMatch());
    // A side without fighters has no battle to play.
    const std::vector<MatchParticipant>& sides = GetMatchContext()->GetSetupParticipants();
    for (size_t side = 0; side < 2; ++side)
    {
        // The size is tested before the index: with a single participant, side 1 is refused
        // instead of being read past the end.
        if (side >= sides.size() || sides[side].characters.empty())
        {
            GameRoot::RefuseBattle(GameRoot::kEmptySideReason + std::to_string(side));
            return nullptr;
        }
    }
    return record;
}

void IGameRootServices::StartBattle(const BattleStartRecord& record)
{
    // A battle that cannot be set up (missing data) leaves the scene idle
    // with one line saying why, not an exception in the login's answer.
    try
    {
        // The direct start's battle plays itself and ends the run.
        RunBattle::Arm();
        RunBattle::InstallArenaWorld();
        // The qualification is needed: a plain StartBattle would find this member first and call
        // itself without end.
        zz::game::StartBattle(record);
    }
    catch (const std::exception& e)
    {
        GameRoot::RefuseBattle(e.what());
    }
}

void GameRoot::RefuseBattle(const std::string& reason)
{
    // Only writes the line; the caller has to stop the start itself.
    GameDebug::LogWarning((std::string(kBattleFailedWarning) + reason).c_str());
}

void GameRoot::SetServices(IGameRootServices* value)
{
    // Only the pointer is kept, so the caller owns the object and must keep it alive while it is
    // installed.
    s_Services = value != nullptr ? value : &s_DefaultServices;
}

IGameRootServices& GameRoot::Services()
{
    return *s_Services;
}

GameRoot::GameRoot()
{
    rosterSlots = script::ArrayOf<Unit*>::New(2);
    // The newest root wins, even while an older one still waits for its OnDestroy.
    current = this;
    GameRootAccess::root = &s_RootView;
}

BattleSession* GameRoot::GetBattleSession()
{
    return currentSession;
}

int32_t GameRoot::GetBattleMode()
{
    return currentSession != nullptr ? currentSession->GetMode() : 0;
}

void GameRoot::UpdateBattle()
{
    if (currentSession != nullptr)
        currentSession->Update();
}

void GameRoot::EndBattle()
{
    // Unlike UpdateBattle, which does nothing without a session, ending one that is not there is
    // an error.
    if (currentSession == nullptr)
        script::RaiseNullReference(nullptr);
    currentSession->End();
}

void GameRoot::SetRosterUnit(int32_t slot, Unit* unit)
{
    if (slot < 0 || slot >= rosterSlots.Length())
        script::RaiseIndexOutOfRange();
    rosterSlots[slot] = unit;
}

Unit* GameRoot::GetRosterUnit(int32_t slot) const
{
    // Reading is lenient where SetRosterUnit raises: a slot of 2 gives null here.
    if (slot < 0 || slot >= rosterSlots.Length())
        return nullptr;
    return rosterSlots[slot];
}

CameraControl* GameRoot::GetFollowView() const
{
    return IsAlive(followView) ? followView : Fallback(0, 1);
}

CameraControl* GameRoot::GetOverviewView() const
{
    return IsAlive(overviewView) ? overviewView : Fallback(1, 0);
}

CameraControl* GameRoot::GetExtraView() const
{
    return IsAlive(extraView) ? extraView : Fallback(2, 1);
}

float GameRoot::GetLimitHigh()
{
    // The clamp is written back to the field, and only the upper side is limited: 200000 becomes
    // 99999 for good, -5 stays.
    if (limitHigh > kUnlimited)
        limitHigh = kUnlimited;
    return limitHigh;
}

float GameRoot::GetLimitLow()
{
    if (limitLow < -kUnlimited)
        limitLow = -kUnlimited;
    return limitLow;
}

float GameRoot::GetScreenMargin()
{
    if (maxX > kUnlimited)
        maxX = kUnlimited;
    if (minX < -kUnlimited)
        minX = -kUnlimited;
    const float aspect = Services().GetScreenAspect();
    // Half of the width that the screen's shape adds or takes. With edges at -10 and 10, a 4:3
    // screen gives 20 * 0.333 * 0.5, about 3.33, so the edges move out to about 13.33. A 2:1
    // screen gives about -1.11 and draws them in to about 8.89. At the reference aspect the margin
    // is zero.
    return (maxX - minX) * (kReferenceAspect / aspect - 1.0f) * 0.5f;
}

float GameRoot::GetLeftEdge()
{
    // Taken in a statement of its own because the call may clamp minX, which must be read
    // afterwards.
    const float margin = GetScreenMargin();
    return minX - margin;
}

float GameRoot::GetRightEdge()
{
    const float margin = GetScreenMargin();
    return maxX + margin;
}

void GameRoot::Awake()
{
    CollisionWorld::SetRegistrationOpen(true);
    Services().EnsureSceneCameraManager();
    // Frees the old world before the new one is built; the assignment alone would have both alive
    // for a moment.
    s_World.reset();
    s_World = std::make_unique<CollisionWorld>();
}

void GameRoot::Start()
{
    // The callback is not cleared here, so it also serves later scenes until it is replaced.
    if (sceneStartCallback)
    {
        sceneStartCallback();
        return;
    }
    // A replayable run fixes the generators before anything draws.
    RunSwitches::Get().Apply();
    IGameRootServices& s = Services();
    s.LoadLaunchContext();
    s.InitServices();
    if (uiStart != nullptr)
        uiStart();
    if (GameMain::get_Instance() == nullptr)
        s.CreateGameMain();
    if (!loginCallback)
        loginCallback = &GameRoot::OnLogin;
    // The lambdas hold the services object by reference and may run after Start has returned, so
    // that object must outlive the log-in. A beforeLogin step that never calls its argument leaves
    // the scene without a log-in.
    auto login = [&s] { TableBootBehaviour::WhenLoaded([&s] { s.Login(loginCallback); }); };
    if (beforeLogin)
        beforeLogin(login);
    else
        login();
}

void GameRoot::OnLogin(bool isError)
{
    if (isError)
        return;
    // Runs ahead of the entry check, so also when the battle is then refused.
    if (afterLogin)
        afterLogin();
    IGameRootServices& s = Services();
    if (!s.SelectCurrentEntry())
        return;
    std::unique_ptr<BattleStartRecord> record = s.StartLocalMatch();
    if (record == nullptr)
        return;
    // The scene is already here, so the battle is set up in place. The record stays owned by this
    // function and is gone once it returns.
    record->loadScene = false;
    s.StartBattle(*record);
}

void GameRoot::OnDestroy()
{
    CollisionWorld::SetRegistrationOpen(false);
    // If a newer root has already published itself, both pointers belong to it and must stay.
    if (current == this)
    {
        current = nullptr;
        GameRootAccess::root = nullptr;
    }
    // The session goes with its scene: disposed, then freed (its pending
    // routines on the game main's runners end without running).
    BattleSession::DisposeCurrent();
}

void RegisterRootClasses(script::ImageBuilder& image)
{
    image.Class<GameRoot>("", "GameRoot")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("rosterSlots", &GameRoot::rosterSlots, script::kFieldPrivate)
        .Field("followView", &GameRoot::followView)
        .Field("overviewView", &GameRoot::overviewView)
        .Field("extraView", &GameRoot::extraView)
        .Field("limitHigh", &GameRoot::limitHigh)
        .Field("limitLow", &GameRoot::limitLow)
        .Field("maxX", &GameRoot::maxX)
        .Field("minX", &GameRoot::minX)
        .Method("Awake", &GameRoot::Awake)
        .Method("Start", &GameRoot::Start)
        .Method("OnDestroy", &GameRoot::OnDestroy);
    image.Class<BattleSceneSettings>("", "BattleSceneSettings")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("setting0", &BattleSceneSettings::setting0)
        .Field("setting1", &BattleSceneSettings::setting1)
        .Field("setting2", &BattleSceneSettings::setting2)
        .Field("countdownLength", &BattleSceneSettings::countdownLength)
        .Method("OnDestroy", &BattleSceneSettings::OnDestroy);
    // These two come along with this call; the battle cameras' classes have a registration
    // function of their own, which is not called here.
    RegisterRunBattleClasses(image);
    RegisterGlobalPrefabsClass(image);
}

} // namespace zz::game
