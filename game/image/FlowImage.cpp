#include "game/image/FlowImage.h"

#include <string>

#include "engine-api/Audio.h"
#include "engine-api/GameObject.h"
#include "engine-api/Object.h"
#include "engine-api/Physics.h"
#include "game/combat/presentation/SoundSets.h"
#include "game/data/models/upgrade/SessionAccess.h"
#include "game/effects/SceneCameraManager.h"
#include "game/effects/cameras/CameraRigs.h"
#include "game/flow/app/AppState.h"
#include "game/flow/app/MenuRoad.h"
#include "game/flow/app/StateScreens.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/match/MatchSession.h"
#include "game/flow/root/BattleCameras.h"
#include "game/flow/scenes/SceneLoader.h"
#include "game/image/PreloadImage.h"
#include "game/image/TeamTableServices.h"
#include "game/flow/session/SessionManager.h"
#include "game/services/audio/AudioManager.h"
#include "game/scene/triggers/TriggerScene.h"
#include "game/simulation/motor/MotorWorld.h"
#include "game/screens/manager/UiScreenManager.h"

namespace zz::game
{
namespace
{
bool Alive(ZazavEngine::Object* o)
{
    return o != nullptr && ZazavEngine::Object::op_Implicit(o);
}

// The game main behaviour's engine calls beside the defaults'.
class EngineGameMainServices final : public IGameMainServices
{
public:
    static constexpr const char* kListenerName = "AudioListener";

    void IgnoreLayerCollision(int32_t a, int32_t b, bool ignore) override
    {
        ZazavEngine::Physics::IgnoreLayerCollision(a, b, ignore);
    }
    int32_t CountAudioListeners() override
    {
        return ZazavEngine::Object::FindObjectsOfType<ZazavEngine::AudioListener>().Length();
    }
    void CreateAudioListener() override
    {
        ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew(kListenerName));
        ZazavEngine::Object::DontDestroyOnLoad(go);
        go->AddComponent<ZazavEngine::AudioListener>();
    }
    bool HasSceneCameraManager() override { return Alive(SceneCameraManager::get_Instance()); }
    bool IsAtMaxRank() override { return GetSessionManager()->IsAtMaxRank(); }
    void Back() override { AppState::Back(); }
    // The start-up's services (audio among them) first: the battle's
    // cameras wrap the presentation the audio installs.
    void InitServices() override
    {
        IGameMainServices::InitServices();
        InstallBattleCameras();
    }
};

// The state machine's screen, camera and audio steps; the caches stay the
// defaults until the UI roads give them.
class EngineAppStateServices final : public IAppStateServices
{
public:
    // Every stored state closes the screens; entering the transit scene
    // destroys them as well.
    void CloseAllScreens() override { UiScreenManager::GetUiScreenManager()->ResetScreens(); }
    void ReleaseAllScreens() override { UiScreenManager::GetUiScreenManager()->DestroyAllScreens(); }
    void ResetCameraViews() override
    {
        if (SceneCameraManager* manager = SceneCameraManager::get_Instance(); Alive(manager))
            manager->ResetViews();
    }
    void PlayMusic(const std::string& name) override
    {
        if (AudioManager* audio = AudioManager::get_Instance())
            audio->PlayMusic(name);
    }
    void StopAllSounds() override
    {
        if (AudioManager* audio = AudioManager::get_Instance())
            audio->StopMusic(true);
    }
    void ReleaseCombatSounds() override { SoundSetLibrary::ReleaseAll(); }
};

// The menu scene's named objects for the state screens; the screens, the
// panel controller and the camera transitions stay the defaults until the
// UI roads give them.
class EngineStateScreenServices final : public IStateScreenServices
{
public:
    bool FindSceneObject(const std::string& name) override
    {
        return Alive(ZazavEngine::GameObject::Find(script::StringNew(name.c_str())));
    }
};

// The match sessions' way back to the menus (through the transit scene);
// its screens, HUD and close-up cameras stay the defaults until the UI
// roads and the roster's close-up view give them.
class EngineMatchPresentation final : public IMatchPresentation
{
public:
    void ReturnToMenus() override { MenuRoad::ReturnToMenus(); }
};

// The player's session as the character models read it: the session
// manager while one exists, no player and no materials before.
class ManagerSessionAccess final : public ISessionAccess
{
public:
    Text GetPlayerId() override
    {
        SessionManager* session = SessionManager::InstanceIfExists();
        return session != nullptr ? WidenAscii(session->GetPlayerId()) : Text();
    }
    int32_t GetArrayValue(int32_t index) override { return GetSessionManager()->GetArrayValue(index); }
    int32_t GetValueA() override
    {
        SessionManager* session = SessionManager::InstanceIfExists();
        return session != nullptr ? session->GetValueA() : 0;
    }
};
} // namespace

void InstallFlowServices()
{
    static EngineGameMainServices gameMain;
    GameMain::SetServices(&gameMain);
    static EngineAppStateServices appState;
    AppState::SetServices(&appState);
    static ManagerSessionAccess session;
    SessionAccess::Install(&session);
    static EngineStateScreenServices stateScreens;
    IStateScreen::SetServices(&stateScreens);
    static EngineMatchPresentation match;
    MatchSession::SetPresentation(&match);
    // The scene loader's and the triggers' defaults are the engine's (the
    // asset manager, the scene manager; objects, animations, particles):
    // installed as they are. The loading view and the interface camera they
    // would reach answer none until the UI roads land.
    static ISceneLoaderServices sceneLoader;
    SceneLoader::SetServices(&sceneLoader);
    static ITriggerScene triggers;
    TriggerScene::Install(&triggers);
    // The rigs' default is the engine's (ground ray through the physics
    // bindings); the UI scene root's tagged cameras answer none until the
    // UI roads land.
    static CameraRigServices rigs;
    CameraRigServices::Set(&rigs);
    // The wall probe of the engine transform through the physics bindings.
    static PhysicsMotorWorld motor;
    MotorWorld::Set(&motor);
    // The teams' health and ability rows from the game's tables.
    static TableTeamServices teams;
    TeamServices::Install(&teams);
    // The battle preload over the bundle cache, the effect pool and the
    // character table.
    InstallPreloadServices();
}

} // namespace zz::game
