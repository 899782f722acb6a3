/*
 * Carries out the steps of the quit, restart, session-error and pause flows by passing each one to
 * the object or static class that owns the subject. Install hands GameMain one shared instance as
 * its flow services, so the order of the steps lies with the caller and not here. The link,
 * camera, unit and audio resets do nothing when their object is null, so they can be asked for
 * when it does not exist.
 */
#include "game/flow/app/SessionFlowServices.h"

#include "game/combat/presentation/SoundSets.h"
#include "game/data/LaunchConfig.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/effects/SceneCameraManager.h"
#include "game/effects/VfxPool.h"
#include "game/flow/ContextInfo.h"
#include "game/flow/app/AppState.h"
#include "game/flow/app/MenuRoad.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/match/MatchSession.h"
#include "game/flow/notify/LocalNotifications.h"
#include "game/flow/shop/ClientSessionState.h"
#include "game/network/web/ApiCall.h"
#include "game/network/web/WebSocketConnection.h"
#include "game/network/web/WwwRequest.h"
#include "game/scene/SceneQuery.h"
#include "game/services/assets/AssetManager.h"
#include "game/services/audio/Analytics.h"
#include "game/services/audio/AudioManager.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/units/UnitRegistry.h"

namespace zz::game
{
void SessionFlowServices::DisableReconnect()
{
    if (WebSocketConnection* link = WebSocketConnection::Instance(); link != nullptr)
        link->DisableAutoReconnect();
}

void SessionFlowServices::LogSessionError(bool first, bool popup, const std::string& message, const std::string* detail)
{
    EventTracker* tracker = Analytics::GetTracker();
    if (tracker == nullptr)
        return;
    // One text of key=value pairs parted by semicolons: first true, popup false and message lost
    // give first=true;popup=false;message=lost.
    std::string properties = std::string("first=") + (first ? "true" : "false") +
                             ";popup=" + (popup ? "true" : "false") + ";message=" + message;
    // A null detail leaves the key out altogether, while an empty string still adds detail= with
    // nothing after it.
    if (detail != nullptr)
        properties += ";detail=" + *detail;
    tracker->TrackTexts(kSessionErrorEvent, properties);
}

void SessionFlowServices::EndUnshownSession(const std::string& message)
{
    // Read before the base call, because that call ends the battle and the session may no longer
    // tell its mode afterwards. No session, mode 0 and mode 4 do not count as a battle, and then
    // no return to the menus is started here.
    const bool inBattle = BattleSession::current != nullptr && BattleSession::current->GetMode() != 0 &&
                          BattleSession::current->GetMode() != 4;
    ISessionFlowServices::EndUnshownSession(message);
    if (inBattle)
        MatchSession::Presentation().ReturnToMenus();
}

void SessionFlowServices::DetachCameraViews()
{
    if (SceneCameraManager* cameras = SceneCameraManager::get_Instance(); cameras != nullptr)
        cameras->DetachParentedViews();
}

void SessionFlowServices::CloseWebSocket()
{
    if (WebSocketConnection* link = WebSocketConnection::Instance(); link != nullptr)
        link->Close();
}

void SessionFlowServices::ClearUnits()
{
    // Takes the registry only if there is one, so the teardown has nothing to do when no units
    // were ever registered.
    if (UnitRegistry* registry = UnitRegistry::InstanceIfExists(); registry != nullptr)
        registry->Reset();
}

void SessionFlowServices::ResetTrackedRegistry()
{
    SimObjectTable::Teardown();
}

void SessionFlowServices::ClearVfxPool()
{
    VfxPool::DestroyInstance();
}

void SessionFlowServices::ResetAudio()
{
    if (AudioManager* audio = AudioManager::get_Instance(); audio != nullptr)
    {
        audio->StopMusic(true);
        audio->Reset();
    }
}

void SessionFlowServices::ReleaseSoundSets()
{
    SoundSetLibrary::ReleaseAll();
}

void SessionFlowServices::ResetSceneQuery()
{
    SceneQuery::Reset();
}

void SessionFlowServices::AbortHttpRequests()
{
    WwwRequest::AbortAll();
}

void SessionFlowServices::ClearApiQueue()
{
    ApiCall::ClearQueue();
}

void SessionFlowServices::ShutdownAssets()
{
    AssetManager::UnloadAll();
}

void SessionFlowServices::UnloadDataTables()
{
    TableFileLoader::UnloadAll();
}

void SessionFlowServices::ClearLaunchConfig()
{
    LaunchConfig::Reset();
}

void SessionFlowServices::LoadFirstScene()
{
    // Scene index 0 with postEvent false: the restart loads the scene without asking for the load
    // event.
    AppState::LoadSceneByIndex(0, false);
}

bool SessionFlowServices::IsInGameState()
{
    return AppState::IsInGameState();
}

int32_t SessionFlowServices::SceneQueryCount()
{
    // The result is the query's GetState value, and 0 stands for no query at all; asking does not
    // need one to exist.
    SceneQuery* query = SceneQuery::InstanceIfExists();
    return query != nullptr ? query->GetState() : 0;
}

bool SessionFlowServices::HasAudio()
{
    return AudioManager::get_Instance() != nullptr;
}

void SessionFlowServices::PauseAudio()
{
    // Call this and ResumeAudio only while HasAudio returns true: both use the manager without
    // testing it. Sounds and music are paused by separate calls, so both must stay paired with the
    // two in ResumeAudio.
    AudioManager* audio = AudioManager::get_Instance();
    audio->PauseAllSounds();
    audio->PauseMusic();
}

void SessionFlowServices::ResumeAudio()
{
    AudioManager* audio = AudioManager::get_Instance();
    audio->ResumeAllSounds();
    audio->ResumeMusic();
}

void SessionFlowServices::Install()
{
    // A function-local static, since GameMain is given its address and goes on using it after
    // Install returns. A second Install passes the same object again.
    static SessionFlowServices services;
    GameMain::SetFlowServices(&services);
    // The run's battle ends in the menus.
    MenuRoad::Install();
}

void SessionFlowServices::ClearContextInfo()
{
    ContextInfo::Main().Clear();
}

void SessionFlowServices::ResetClientSessionState()
{
    ClientSessionState::get_Instance()->Reset();
}

void SessionFlowServices::ScheduleLocalNotification(int32_t id, int64_t delayMs, const std::string& title,
                                                    const std::string& body, const std::string& action)
{
    LocalNotifications::Schedule(id, delayMs, title, body, action);
}

void SessionFlowServices::CancelLocalNotification(int32_t id)
{
    LocalNotifications::Cancel(id);
}

} // namespace zz::game
