#include "game/services/audio/AudioImage.h"

#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "game/services/GameSettings.h"
#include "game/services/audio/AdEventForwarder.h"
#include "game/services/audio/Analytics.h"
#include "game/services/audio/AudioManager.h"
#include "game/services/audio/BattleAudio.h"
#include "game/services/audio/CameraMusicCue.h"
#include "game/services/audio/MusicCue.h"
#include "game/services/audio/EngineAudioEnvironment.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{

// On the manager's root object: the engine's update drives the players'
// companions and the music fader.
class AudioManagerBehaviour : public ZazavEngine::MonoBehaviour
{
public:
    void Update()
    {
        if (AudioManager* m = AudioManager::get_Instance())
            m->Update();
    }
};

// While enabled, its game object's camera pans the sounds that follow
// objects on the layers it renders.
class AudioCameraBehaviour : public ZazavEngine::MonoBehaviour
{
public:
    void OnEnable()
    {
        AudioCameraRef ref = WrapAudioCamera(GetComponent<ZazavEngine::Camera>());
        if (!ref)
            return;
        Registered()[GetInstanceID()] = ref;
        AudioManager::RegisterCamera(ref);
    }
    void OnDisable()
    {
        auto& map = Registered();
        auto it = map.find(GetInstanceID());
        if (it == map.end())
            return;
        AudioManager::UnregisterCamera(it->second);
        map.erase(it);
    }
    static std::unordered_map<int32_t, AudioCameraRef>& Registered()
    {
        static std::unordered_map<int32_t, AudioCameraRef> map;
        return map;
    }
};

// The scene's ad glue: subscribes the rewarded-video handlers on start.
class AdEventForwarderBehaviour : public ZazavEngine::MonoBehaviour
{
public:
    void Start() { AdEventForwarder{}.OnStart(); }
    void OnApplicationPause(bool paused) { AdEventForwarder{}.OnApplicationPause(paused); }
};

// A scene's music cue: the component's hooks drive the cue, whose state
// lives here by the component's instance id.
class MusicCueBehaviour : public ZazavEngine::MonoBehaviour
{
public:
    void Start() { Cue().OnStart(); }
    void Update() { Cue().Update(); }
    void OnDisable() { Cue().OnDisable(); }
    void OnDestroy() { Cues().erase(GetInstanceID()); }
    MusicCue& Cue()
    {
        std::unique_ptr<MusicCue>& c = Cues()[GetInstanceID()];
        if (!c)
        {
            c = std::make_unique<MusicCue>();
            char* name = script::StringToCString(get_gameObject()->get_name());
            if (name != nullptr)
                c->objectName = name;
            std::free(name);
        }
        return *c;
    }
    static std::unordered_map<int32_t, std::unique_ptr<MusicCue>>& Cues()
    {
        static std::unordered_map<int32_t, std::unique_ptr<MusicCue>> map;
        return map;
    }
};

MusicCue* MusicCueOnObject(ZazavEngine::GameObject* go)
{
    if (!ZazavEngine::Object::op_Implicit(go))
        return nullptr;
    return MusicCueOf(go->GetComponent<MusicCueBehaviour>());
}

// The camera manager's cue player: the MusicCue on its object, looked up on
// each call so a removed component is never reached.
SoundCuePlayer* CuePlayerOn(ZazavEngine::GameObject* go)
{
    if (MusicCueOnObject(go) == nullptr)
        return nullptr;
    // Keyed by the object, which the player's handle keeps alive.
    static std::unordered_map<ZazavEngine::GameObject*, std::unique_ptr<MusicCueSoundPlayer>> players;
    std::unique_ptr<MusicCueSoundPlayer>& p = players[go];
    if (!p)
    {
        const script::GCHandle held = script::GCHandleNew(go, false);
        p = std::make_unique<MusicCueSoundPlayer>(
            [held] { return MusicCueOnObject(static_cast<ZazavEngine::GameObject*>(script::GCHandleGetTarget(held))); });
    }
    return p.get();
}

void OnRootMade(ZazavEngine::GameObject* go, const std::string& name)
{
    if (name == AudioManager::kRootName)
        go->AddComponent(script::ClassGetSystemType(script::ClassOf<AudioManagerBehaviour>()));
}

// The settings' music volume reaches the music voice at once.
class AudioSettingsHost final : public SettingsHost
{
public:
    void ApplyMusicVolume(float) override
    {
        if (AudioManager* m = AudioManager::get_Instance())
            m->ApplyMusicVolume();
    }
};

} // namespace

void SetEngineAudioRootHook(void (*hook)(ZazavEngine::GameObject*, const std::string&));

void RegisterAudioClasses(script::ImageBuilder& image)
{
    image.Class<AudioManagerBehaviour>("", "AudioManagerBehaviour")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(AudioManagerBehaviour, Update));
    image.Class<AudioCameraBehaviour>("", "AudioCamera")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(AudioCameraBehaviour, OnEnable))
        .Method(ZZ_MEMBER(AudioCameraBehaviour, OnDisable));
    image.Class<MusicCueBehaviour>("", "MusicCue")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(MusicCueBehaviour, Start))
        .Method(ZZ_MEMBER(MusicCueBehaviour, Update))
        .Method(ZZ_MEMBER(MusicCueBehaviour, OnDisable))
        .Method(ZZ_MEMBER(MusicCueBehaviour, OnDestroy));
    image.Class<AdEventForwarderBehaviour>("", "AdEventForwarder")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(AdEventForwarderBehaviour, Start))
        .Method("OnApplicationPause", &AdEventForwarderBehaviour::OnApplicationPause);
    UseEngineAudioEnvironment();
    SetEngineAudioRootHook(&OnRootMade);

    static AudioSettingsHost host;
    SettingsHost::Install(&host);
}

MusicCue* MusicCueOf(ZazavEngine::Component* component)
{
    if (!ZazavEngine::Object::op_Implicit(component))
        return nullptr;
    script::Class* k = script::ObjectGetClass(component);
    script::Class* cue = script::ClassOf<MusicCueBehaviour>();
    if (k != cue && !script::ClassIsSubclassOf(k, cue, false))
        return nullptr;
    return &static_cast<MusicCueBehaviour*>(component)->Cue();
}

void AfterLogInServices()
{
    AdEventForwarder::AfterLogin();
    if (script::ResolveInternalCall("ZazavEngine.PlayerPrefs::HasKey(System.String)") != nullptr)
        AttributionTracker::TrackDailyOpen();
}

void StartGameAudio()
{
    // Only where the engine has its audio sources (not in a scene stand-in
    // without them): the manager keeps its objects for the whole process.
    if (script::ResolveInternalCall("ZazavEngine.AudioSource::set_playOnAwake(System.Boolean)") == nullptr)
        return;
    AudioManager::StartUp();
    // The camera manager's cue player and configure step reach the MusicCue
    // on its object (real engine objects only, as above).
    SoundCuePlayer::SetFinder(&CuePlayerOn);
    SetCameraCueLookup(
        []
        {
            SceneCameraManager* manager = SceneCameraManager::get_Instance();
            return manager != nullptr ? MusicCueOnObject(manager->get_gameObject()) : nullptr;
        });
    // The battle's music and the scene helpers' sounds go through it from now on.
    InstallBattleAudio();
}

} // namespace zz::game
