/*
 * Connects the player to the audio manager and the video textures. Pause, update, settings and
 * driver calls look the manager up afresh and forward to it, with a neutral answer when there is
 * none, while the video passes go to BaseVideoTexture's static functions. InitializeAudioModule
 * creates the single instance, publishes it and installs the loop hooks and the pause callback,
 * which reach it through GetIAudio and not g_Module. CleanupAudioModule undoes this in order:
 * callbacks, interface, object.
 */
#include "Runtime/Audio/AudioModule.h"

#include "Runtime/Audio/AudioCustomFilter.h"

#include <cctype>
#include <new>
#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioStreamFeed.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Video/VideoTexture.h"

void AudioModule::SetListenerPause(bool pause)
{
    if (AudioManager* m = GetAudioManager())
        m->SetListenerPause(pause);
}

void AudioModule::SetApplicationPause(bool pause)
{
    if (AudioManager* m = GetAudioManager())
        m->SetApplicationPause(pause);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* m = GetAudioManager())
        m->FixedUpdate();
}

void AudioModule::Update()
{
    if (AudioManager* m = GetAudioManager())
        m->Update();
    // Tested apart from the manager, so the lack of one does not keep the other from its update;
    // the manager goes first.
    if (SoundManager* sounds = GetSoundManager())
        sounds->Update();
}

void AudioModule::VideoTexturesShutdownPass() { BaseVideoTexture::StopAll(); }
void AudioModule::VideoTexturesFramePass() { BaseVideoTexture::UpdateAll(); }
void AudioModule::VideoTexturesScenePass() { BaseVideoTexture::HookAAll(); }
void AudioModule::VideoTexturesPausePass() { BaseVideoTexture::PauseAll(); }
void AudioModule::VideoTexturesResumePass() { BaseVideoTexture::HookBAll(); }

// The options are play while downloading, compressed and the audio type.
AudioClip* AudioModule::CreateAudioClipFromStream(void* stream, const char* name, int option0, int option1, int option2)
{
    auto* feed = static_cast<AudioClipStream*>(stream);
    auto* clip = static_cast<AudioClip*>(Object::CreateByType(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
    {
        // Both failure paths delete the feed, so a caller that gets null back must not touch or
        // free the stream again.
        AudioDelete(feed);
        return nullptr;
    }
    clip->EnsureStreamFedRecord();
    clip->Reset();
    if (!clip->InitFromStream(feed, name, option0 != 0, option1 != 0, option2))
    {
        AudioDelete(feed);
        DestroySingleObject(clip);
        return nullptr;
    }
    return clip;
}

bool AudioModule::IsSupportedAudioFormat(const char* format)
{
    return IsAudioTypeNameSupported(format);
}

FMOD::DSP* AudioModule::GetOrCreateCustomFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
}

AudioCustomFilter* AudioModule::CreateCustomFilter(MonoBehaviour* behaviour)
{
    return new AudioCustomFilter(behaviour);
}

void AudioModule::DestroyCustomFilter(AudioCustomFilter* filter)
{
    delete filter;
}

FMOD::DSP* AudioModule::GetCustomFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetDSP() : nullptr;
}

// A script filter's unit also tells its read callback whether to run.
void AudioModule::SetDSPBypass(FMOD::DSP* dsp, bool bypass)
{
    if (dsp == nullptr)
        return;
    // Asked first because a script filter must hear of the change itself; only a unit without a
    // filter is bypassed directly.
    if (AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp))
        filter->SetBypass(bypass);
    else
        dsp->setBypass(bypass);
}

void AudioModule::ApplyAudioSettings(int)
{
    if (AudioManager* m = GetAudioManager())
        m->ApplySettings();
}

bool AudioModule::SetActiveOutputDriver(const uint8_t* guid16)
{
    AudioManager* m = GetAudioManager();
    return m != nullptr && m->SetActiveOutputDriver(guid16);
}

void AudioModule::SetAuxiliaryDeviceGUID(const uint8_t* guid16)
{
    if (AudioManager* m = GetAudioManager())
        m->SetAuxiliaryDeviceGUID(guid16);
}

int AudioModule::GetNumOutputDrivers()
{
    AudioManager* m = GetAudioManager();
    return m != nullptr ? m->GetNumOutputDrivers() : 0;
}

bool AudioModule::IsAudioDisabled()
{
    AudioManager* m = GetAudioManager();
    // No manager counts as disabled audio; the null test has to come first, since the second half
    // dereferences the pointer.
    return m == nullptr || m->IsAudioDisabled();
}

void AudioFixedUpdateHook()
{
    // The fixed step runs only while the play mode flag is set; the frame update hook has no such
    // condition.
    if (IAudio* audio = GetIAudio(); audio != nullptr && GetLoopPlayModeFlag())
        audio->FixedUpdate();
}

void AudioUpdateHook()
{
    if (IAudio* audio = GetIAudio())
        audio->Update();
}

void AudioBeforePresentHook()
{
    IAudio* audio = GetIAudio();
    // The order matters: the device is fetched only once one is known to be present.
    if (audio != nullptr && IsGfxDevicePresent() && GetGfxDevice().IsValidState())
        audio->VideoTexturesFramePass();
}

void RunAudioShutdownPass()
{
    if (IAudio* audio = GetIAudio())
        audio->VideoTexturesShutdownPass();
}

namespace
{
AudioModule* g_Module = nullptr;

// The player's pause change: audio pauses whenever the player is not running.
void OnPlayerPause(bool paused)
{
    if (IAudio* audio = GetIAudio())
    {
        audio->SetApplicationPause(paused);
        if (paused)
            audio->VideoTexturesPausePass();
    }
}
} // namespace

void InitializeAudioModule()
{
    if (g_Module != nullptr)
        return;
    // Built in labelled memory with placement new, so cleanup has to run the destructor and free
    // under the same label instead of using delete.
    void* p = ZZ_MALLOC_ALIGNED(kMemAudio, sizeof(AudioModule), alignof(AudioModule));
    g_Module = new (p) AudioModule();
    SetIAudio(g_Module);
    PlayerLoopHooks[34] = &AudioFixedUpdateHook;
    PlayerLoopHooks[66] = &AudioUpdateHook;
    PlayerLoopHooks[77] = &AudioBeforePresentHook;
    GetPlayerPauseServices().audioSetPaused = &OnPlayerPause;
}

void CleanupAudioModule()
{
    // A slot is emptied only while it still holds this module's function, so a hook installed
    // there since by other code stays. This part also runs when the module was never created.
    if (PlayerLoopHooks[34] == &AudioFixedUpdateHook)
        PlayerLoopHooks[34] = nullptr;
    if (PlayerLoopHooks[66] == &AudioUpdateHook)
        PlayerLoopHooks[66] = nullptr;
    if (PlayerLoopHooks[77] == &AudioBeforePresentHook)
        PlayerLoopHooks[77] = nullptr;
    if (GetPlayerPauseServices().audioSetPaused == &OnPlayerPause)
        GetPlayerPauseServices().audioSetPaused = nullptr;
    if (g_Module == nullptr)
        return;
    // Unpublished before it is destroyed, so GetIAudio cannot hand out a dead module. Clearing
    // g_Module at the end lets a later InitializeAudioModule build a new one.
    SetIAudio(nullptr);
    g_Module->~AudioModule();
    ZZ_FREE(kMemAudio, g_Module);
    g_Module = nullptr;
}

void RegisterAudioModuleCallbacks()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    registry.initializeModule.Register(&InitializeAudioModule);
    registry.cleanupModule.Register(&CleanupAudioModule);
}
