/*
 * Brings a battle from a start record to placed, ready units and takes it down again. Each stage
 * hands the next to a loader or to the flow service as a continuation: scene, content, battle UI,
 * unit assets, then spawning, placement and a routine that calls the ready handler. The state
 * number ties the stages together, deciding whether a scene callback is accepted and whether
 * Teardown has work to do. ExitBattle tears down and then releases the loaders, while
 * RestartBattle tears down and requests the same scene again.
 */
#include "game/scene/SceneQuery.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/scene/ButtonTracker.h"
#include "game/scene/FixedBoxVolume.h"
#include "game/shared/TextWriter.h"
#include "game/simulation/CrashReporting.h"

namespace zz::game
{

// Created by the first get_Instance call and deleted by Reset, so a pointer kept across Reset
// dangles.
SceneQuery* SceneQuery::s_Instance = nullptr;
float SceneQuery::s_Angle = 0.0f;
ZazavEngine::Vector3 SceneQuery::s_Direction{1.0f, 0.0f, 0.0f};

namespace
{
SceneSetupServices& Services()
{
    return SceneSetupServices::Get();
}
} // namespace

// ---- The finish and preload routines: one step per frame.

class SceneQuery::FinishRoutine final : public SceneRoutine
{
public:
    explicit FinishRoutine(SceneQuery& owner) : owner(owner) {}
    bool MoveNext() override
    {
        if (finished)
            return false;
        // A run takes three calls: the first sets up preloading and returns true, the second
        // returns true with no work, the third finishes and returns false.
        switch (step++)
        {
        case 0:
            current = nullptr;
            // A preloader already on the owner, such as one left by PreloadRoutine, is kept and
            // nothing new is started.
            if (!owner.preloader)
            {
                owner.preloader = Services().loaders->CreatePreloader();
                if (owner.preloader)
                {
                    waitFor = owner.preloader->CreateRoutine();
                    Services().flow->StartRoutine(waitFor);
                    current = waitFor.get();
                }
            }
            return true;
        case 1:
            current = nullptr;
            return true;
        default:
            current = nullptr;
            // Set ahead of Finish, so if a ready handler throws, a further MoveNext returns false
            // and does not call the handlers again.
            finished = true;
            owner.Finish();
            return false;
        }
    }

private:
    SceneQuery& owner;
    std::shared_ptr<SceneRoutine> waitFor;
    int32_t step = 0;
};

class SceneQuery::PreloadRoutine final : public SceneRoutine
{
public:
    explicit PreloadRoutine(SceneQuery* owner) : owner(owner) {}
    bool MoveNext() override
    {
        if (finished)
            return false;
        switch (step++)
        {
        case 0:
            current = nullptr;
            // A null owner is allowed: the routine then goes through its three calls without
            // preloading.
            if (owner != nullptr)
            {
                owner->preloader = Services().loaders->CreatePreloader();
                if (owner->preloader)
                {
                    waitFor = owner->preloader->CreateRoutine();
                    Services().flow->StartRoutine(waitFor);
                    current = waitFor.get();
                }
            }
            return true;
        case 1:
            current = nullptr;
            return true;
        default:
            current = nullptr;
            finished = true;
            return false;
        }
    }

private:
    SceneQuery* owner;
    std::shared_ptr<SceneRoutine> waitFor;
    int32_t step = 0;
};

// ---- Instance and statics.

SceneQuery::SceneQuery() : alive(std::make_shared<bool>(true)) {}

// Clears the flag before any member is destroyed. alive is declared first and so destroyed last: a
// loader calling back from its own destructor could still lock the token, and the false value
// stops it.
SceneQuery::~SceneQuery()
{
    *alive = false;
}

SceneQuery* SceneQuery::get_Instance()
{
    if (s_Instance == nullptr)
        s_Instance = new SceneQuery();
    return s_Instance;
}

void SceneQuery::Reset()
{
    SceneQuery* old = s_Instance;
    // Cleared before the clean-up call, so code reached from there sees no instance through
    // InstanceIfExists instead of one about to be deleted.
    s_Instance = nullptr;
    s_Angle = 0.0f;
    s_Direction = {1.0f, 0.0f, 0.0f};
    if (old != nullptr && old->contentLoader)
    {
        Services().loaders->CleanupContent();
        old->contentLoader.reset();
    }
    delete old;
}

// Refreshes s_Direction from s_Angle, in radians, on the x-z plane: 0 gives (1, 0, 0) and a
// quarter turn about (0, 0, 1). Setting s_Angle alone leaves s_Direction as it was.
ZazavEngine::Vector3 SceneQuery::GetDirectionFromAngle()
{
    s_Direction = {std::cos(s_Angle), 0.0f, std::sin(s_Angle)};
    return s_Direction;
}

// Takes any value without checking the old state. Entering kRoundRunning releases the content
// loader's handles but keeps the loader.
void SceneQuery::SetState(int32_t value)
{
    state = value;
    if (value == kRoundRunning && contentLoader)
        contentLoader->ReleaseHandles();
}

// ---- Queries.

std::vector<SceneSpawnPoint> SceneQuery::FindSpawnPoints()
{
    std::vector<SceneSpawnPoint> list = Services().scene->FindSpawnPoints();
    // Ordinal, never culture-sensitive: every device places the fighters
    // alike, or networked battles part.
    std::stable_sort(list.begin(), list.end(),
                     [](const SceneSpawnPoint& a, const SceneSpawnPoint& b) { return a.name < b.name; });
    return list;
}

const SceneSpawnPoint* SceneQuery::GetSpawnPoint(const std::vector<SceneSpawnPoint>& list, int32_t index)
{
    if (list.empty())
        return nullptr;
    // With three points, index -1 gives the first and 5 the third. An empty list is ruled out
    // above, since size() - 1 would wrap.
    size_t i = index < 0 ? 0 : std::min(static_cast<size_t>(index), list.size() - 1);
    return &list[i];
}

bool SceneQuery::GetFirstSpawnPoint(SceneSpawnPoint& out)
{
    std::vector<SceneSpawnPoint> list = FindSpawnPoints();
    const SceneSpawnPoint* first = GetSpawnPoint(list, 0);
    if (first == nullptr)
        return false;
    out = *first;
    return true;
}

void SceneQuery::ApplyShaders(ZazavEngine::Transform* root)
{
    Services().flow->ApplyShaders(root);
}

void SceneQuery::HideSceneMarkers()
{
    Services().scene->HideSceneMarkers();
}

std::string SceneQuery::Describe(const std::string& text, int32_t indent) const
{
    std::string out = text + StringUtil::Indent(indent) + "SceneQuery { scene " + sceneName + " (" + sceneName +
                      ") state " + std::to_string(state) + " paused " + std::to_string(0);
    if (state > kSceneLoaded)
        out += " loaded";
    out += " }";
    return out;
}

// Going through uint32_t keeps a negative low word from spreading its sign over the high half. A
// packedHigh of 2 and a characterId of 5 give 2 * 4294967296 + 5 = 8589934597.
int64_t SceneQuery::UnitKey(const TeamEntry& entry)
{
    uint64_t high = static_cast<uint64_t>(static_cast<uint32_t>(entry.packedHigh)) << 32;
    return static_cast<int64_t>(high | static_cast<uint32_t>(entry.characterId));
}

// ---- The flow.

void SceneQuery::Step(const char* value)
{
    CrashReporting::Get().SetCustomKey(kCrashKey, value);
}

// The captured this is dereferenced only after the weak token locks and reads true; holding the
// flag weakly means a stored callback does not keep it alive.
std::function<void()> SceneQuery::Continue(void (SceneQuery::*step)())
{
    std::weak_ptr<bool> token = alive;
    return [this, token, step]() {
        if (auto live = token.lock(); live && *live)
            (this->*step)();
    };
}

void SceneQuery::Start(const BattleSceneRecord& startRecord, SceneReadyHandler readyHandler)
{
    record = startRecord;
    handler = std::move(readyHandler);
    // With no scene to load, the content loader is skipped and the flow joins at OnContentLoaded
    // within this call; sceneName is left as it was.
    if (record.get_LoadScene())
    {
        RequestScene(record.get_SceneName());
        return;
    }
    GameDebug::LogWarning(kNoSceneWarning);
    OnContentLoaded();
}

void SceneQuery::RequestScene(const std::string& name)
{
    std::weak_ptr<bool> token = alive;
    Services().flow->EnterBattleScene(name, [this, token](script::Object* sender, const std::string& loaded) {
        if (auto live = token.lock(); live && *live)
            OnSceneLoaded(sender, loaded);
    });
}

void SceneQuery::OnSceneLoaded(script::Object* sender, const std::string& name)
{
    if (state == kSceneLoaded)
        return;
    sceneName = name;
    // Set before the loader starts: if the loader calls its continuation at once, the state has
    // already moved on, which is also why the failure branch tests it again.
    state = kSceneLoaded;
    bool failed = false;
    try
    {
        GameDebug::LogWarning(kNoSceneWarning);
        contentLoader = Services().loaders->CreateContentLoader();
        if (!contentLoader)
            throw std::runtime_error("SceneQuery: no content loader");
        contentLoader->Start(sender, name, Continue(&SceneQuery::OnContentLoaded));
    }
    catch (const script::ManagedException& e)
    {
        DebugHelper::LogException(static_cast<script::Exception*>(e.object));
        failed = true;
    }
    catch (const std::exception& e)
    {
        GameDebug::LogError(e.what());
        failed = true;
    }
    // Left in state 2, every later scene-ready call would be ignored: the
    // failed load ends idle, its loaders released.
    if (failed && state == kSceneLoaded)
    {
        // Teardown would return at once in state 2, so the loaders are released directly.
        ReleaseLoaders();
        state = kIdle;
        sceneName.clear();
    }
}

void SceneQuery::OnContentLoaded()
{
    Step("ContentLoaded");
    // From here IsLoaded is true and Teardown takes effect; it is set before the event so that
    // listeners see it.
    state = kContentLoaded;
    EventBus::get_Instance()->Post(kContentLoadedEvent, EventBus::EmptyArgs());
    Services().flow->PrepareBattleUi(Continue(&SceneQuery::LoadUnitAssets));
}

void SceneQuery::LoadUnitAssets()
{
    Step("LoadUnitAssets");
    std::vector<int64_t> keys;
    for (const std::shared_ptr<TeamSetup>& team : record.teams)
    {
        if (!team)
            continue;
        // Three entries for each team, so two teams give six keys; equal entries give equal keys,
        // which are not merged here.
        for (int32_t j = 0; j < 3; ++j)
            keys.push_back(UnitKey(team->GetEntry(j)));
    }
    // Reset before the loader starts, because its continuation may run inside Start; a later reset
    // would let SpawnUnits run again.
    spawned = false;
    unitAssetLoader = Services().loaders->CreateUnitAssetLoader();
    if (unitAssetLoader)
        unitAssetLoader->Start(keys, Continue(&SceneQuery::SpawnUnits));
}

void SceneQuery::SpawnUnits()
{
    Step("SpawnUnits");
    if (spawned)
        return;
    spawned = true;
    std::vector<std::shared_ptr<TeamSetup>> teams = record.CopyTeams();
    int32_t teamCount = static_cast<int32_t>(teams.size());
    for (const std::shared_ptr<TeamSetup>& setup : teams)
    {
        if (!setup)
            continue;
        int32_t side = setup->get_Side();
        IBattleTeam* team = Services().units->GetTeam(side);
        for (int32_t j = 0; j < 3; ++j)
        {
            // Slots interleave the teams: with two, side 0 gets 0, 2, 4 and side 1 gets 1, 3, 5.
            // Slots below the team count are therefore first entries, which CreateUnit puts in the
            // roster.
            int32_t slot = j * teamCount + side;
            IBattleUnit* unit = CreateUnit(side, slot, setup->GetEntry(j));
            if (unit != nullptr && unit->IsLive() && team != nullptr)
                team->AddUnit(unit);
        }
        if (team != nullptr)
            team->SetTeamValue(setup->teamValue);
    }
    OnUnitsSpawned();
}

IBattleUnit* SceneQuery::CreateUnit(int32_t side, int32_t slot, const TeamEntry& entry)
{
    IBattleUnits& units = *Services().units;
    units.LookUpEntry(entry, UnitKey(entry));
    IBattleUnit* unit = units.CreateUnit(entry);
    if (unit == nullptr)
        return nullptr;
    unit->SetSlot(slot);
    unit->SetSide(side);
    unit->BindComponents();
    unit->SetUpView();
    unit->SetEntry(entry);
    unit->BuildAbilities();
    unit->InitAnimation();
    if (slot < record.get_TeamCount() && units.HasRoster())
        units.SetRosterUnit(slot, unit);
    return unit;
}

void SceneQuery::OnUnitsSpawned()
{
    Step("UnitsSpawned");
    WakeSceneObjects();
    PlaceUnits(record.get_TeamCount());
    Services().flow->EnsureSharedPrefabs();
    Services().flow->StartRoutine(CreateFinishRoutine());
}

void SceneQuery::WakeSceneObjects()
{
    // Behaviours wake first, so a surface object they switch on or off is seen in its new state by
    // CollectSurfaces.
    Services().scene->WakeBattleBehaviours();
    CollectSurfaces();
}

// A fixed volume takes precedence over a collider. Either way min and max get the same y, a flat
// box: a collider at y 1 with extent 0.5 gives 1.5 for both, its top, which the floor height then
// returns.
bool SceneQuery::MakeSurfaceBox(const SceneSurfaceObject& source, SurfaceBox& box)
{
    FixedVector3 min, max;
    if (source.volume != nullptr)
    {
        std::array<FixedVector3, 4> b = source.volume->GetBounds();
        min = {b[2].x, b[3].y, b[2].z};
        max = {b[3].x, b[3].y, b[3].z};
    }
    else if (source.hasCollider)
    {
        const ZazavEngine::Vector3& e = source.colliderExtents;
        const ZazavEngine::Vector3& p = source.position;
        min = FixedVector3::FromFloats(p.x - e.x, p.y + e.y, p.z - e.z);
        max = FixedVector3::FromFloats(p.x + e.x, p.y + e.y, p.z + e.z);
    }
    else
        return false;
    box = SurfaceBox::FromCorners(min, max, source.object);
    return true;
}

void SceneQuery::CollectSurfaces()
{
    // New lists on each call matter because Build appends contacts without clearing; reusing the
    // boxes would double them.
    auto walk = std::make_shared<FixedBoxList>();
    auto other = std::make_shared<FixedBoxList>();
    IBattleSceneContent& scene = *Services().scene;
    int32_t layer = scene.NameToLayer(kSurfaceLayer);
    for (const SceneSurfaceObject& source : scene.FindSurfaceObjects())
    {
        if (!source.alive || !source.activeInHierarchy || source.layer != layer)
            continue;
        SurfaceBox box;
        if (!MakeSurfaceBox(source, box))
            continue;
        (source.tag == kSurfaceLayer ? walk : other)->push_back(std::move(box));
    }
    surfaces.SetWalkSurfaces(walk);
    surfaces.SetOtherSurfaces(other);
}

void SceneQuery::PlaceUnits(int32_t count)
{
    IBattleUnits& registry = *Services().units;
    if (!registry.HasRoster())
        return;
    std::vector<SceneSpawnPoint> spawns = FindSpawnPoints();
    // Primaries go in ahead of all reserves, because the index decides spawn point, roster entry
    // and visibility below.
    std::vector<IBattleUnit*> units;
    for (int32_t t = 0; t < count; ++t)
        if (IBattleTeam* team = registry.GetTeam(t))
            if (IBattleUnit* primary = team->GetPrimaryUnit())
                units.push_back(primary);
    for (int32_t t = 0; t < count; ++t)
        if (IBattleTeam* team = registry.GetTeam(t))
            for (IBattleUnit* reserve : team->GetReserveUnits())
                if (reserve != nullptr)
                    units.push_back(reserve);
    if (spawns.empty() && !units.empty())
        GameDebug::LogWarning(kNoSpawnPointWarning);

    const FixedVector3 standing = FixedVector3::FromRaw(0, 2, 0);
    FixedVector3 reserveOffset = FixedVector3::FromRaw(0, -2000, 0);
    const FixedVector3 reserveStep = FixedVector3::FromRaw(500, 0, 0);
    int32_t spawnCount = static_cast<int32_t>(spawns.size());
    for (int32_t i = 0; i < static_cast<int32_t>(units.size()); ++i)
    {
        IBattleUnit* unit = units[static_cast<size_t>(i)];
        const SceneSpawnPoint* spawn = GetSpawnPoint(spawns, i);
        FixedVector3 offset;
        // Units past both the team count and the spawn points are parked in a row below the last
        // point. With two teams, two points and six units, indices 2 to 5 get raw x offsets 0,
        // 500, 1000 and 1500, at y -2000.
        if (i < count || i < spawnCount)
            offset = standing;
        else
        {
            offset = reserveOffset;
            reserveOffset = FixedVector3::Add(reserveOffset, reserveStep);
        }
        FixedVector3 base = spawn != nullptr ? spawn->position : FixedVector3::Zero();
        unit->SetPositionAndFacing(FixedVector3::Add(base, offset), spawn != nullptr ? spawn->facing : 1);
        unit->Activate();
        if (i < count)
        {
            registry.SetRosterUnit(unit->GetSide(), unit);
            unit->Show();
        }
        else
            unit->Hide();
        unit->ClearPending();
    }
}

std::shared_ptr<SceneRoutine> SceneQuery::CreateFinishRoutine()
{
    return std::make_shared<FinishRoutine>(*this);
}

void SceneQuery::Finish()
{
    Services().flow->RestoreQuality();
    // Ready is set before the handlers run, so they see state 4; with no handler combined, Invoke
    // does nothing.
    state = kReady;
    std::vector<IBattleUnit*> roster;
    for (int32_t i = 0; i < record.get_TeamCount(); ++i)
        roster.push_back(Services().units->GetRosterUnit(i));
    handler.Invoke(record.get_ResultValue(), record.CopyTeams(), roster);
}

std::shared_ptr<SceneRoutine> SceneQuery::CreatePreloadRoutine(SceneQuery* sceneQuery)
{
    return std::make_shared<PreloadRoutine>(sceneQuery);
}

// ---- Leaving.

void SceneQuery::Teardown()
{
    // kTearingDown is 1, so a nested call made during the steps below returns here too.
    if (state < kContentLoaded)
        return;
    ButtonTracker::BroadcastTeardown();
    ButtonTracker::ClearAll();
    state = kTearingDown;
    ISceneFlow& flow = *Services().flow;
    flow.ClearMovers();
    if (preloader)
    {
        preloader->ReleaseAll();
        preloader.reset();
    }
    flow.ResetCameraViews();
    Services().units->ClearUnits();
    Services().units->ResetCollision();
    DetachPanelWidgets();
    flow.StopBattleServices();
    state = kIdle;
    sceneName.clear();
}

void SceneQuery::DetachPanelWidgets()
{
    Services().flow->DetachPanelWidgets(kBattlePanelName);
}

void SceneQuery::ReleaseLoaders()
{
    if (unitAssetLoader)
    {
        unitAssetLoader->ReleaseAll();
        unitAssetLoader.reset();
    }
    if (contentLoader)
    {
        contentLoader->Release();
        Services().loaders->CleanupContent();
        contentLoader.reset();
    }
}

void SceneQuery::ExitBattle(int32_t nextState, const std::vector<script::Object*>& arguments)
{
    Step("ExitBattle");
    ISceneFlow& flow = *Services().flow;
    flow.ClosePopup();
    flow.SetLowFrameRate();
    flow.EnsureLoadingScreen();
    flow.SetTransitionScreen();
    flow.HideLoadingPanel();
    flow.ReportProgress(1.0f);
    flow.ClearVfx();
    flow.DestroyKeptResources();
    // Teardown clears the units before the loaders that brought their assets are released; the
    // loading screen is requested earlier still.
    Teardown();
    ReleaseLoaders();
    // An exit while the content loads: teardown leaves state 2 alone, and
    // in it every later scene-ready call would be ignored.
    if (state == kSceneLoaded)
    {
        state = kIdle;
        sceneName.clear();
    }
    EventBus::get_Instance()->Post(kBattleExitedEvent, EventBus::EmptyArgs());
    flow.LeaveBattle(nextState, arguments);
}

void SceneQuery::RestartBattle()
{
    // Copied because Teardown clears sceneName. The record and handler stay, so the new run uses
    // the same teams and calls the same handler.
    std::string name = sceneName;
    Teardown();
    RequestScene(name);
}

} // namespace zz::game
