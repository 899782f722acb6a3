#pragma once

// The global audio manager (manager-context slot 3, persistent type id 11):
// the project's audio settings and the kit system they build, with the
// fixed channel-group tree
//   master -> "FX_IgnoreVol" -> "FX_UseVol"
//   master -> "NoFX_IgnoreVol" -> "NoFX_UseVol"
// where "m_Volume" scales only the two "UseVol" groups. Main thread only;
// the host clock is shared with the kit's mixer thread.

#include <atomic>
#include <cstdint>

#include "Runtime/Audio/AudioNativeEffects.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Strings/CoreString.h"
#include "Runtime/Threads/Mutex.h"
#include "platform/audio/AudioKit.h"

// Written by one side, read by the other without locks: the DSP tick only by
// the mixer thread after initialisation, the rest by the main thread.
struct AudioHostClockRecord
{
    std::atomic<uint64_t> dspTick{0};
    std::atomic<uint32_t> stateFlags{0}; // bit 0 audio runs, bit 1 player paused
    std::atomic<uint32_t> outputSampleRate{0};
    std::atomic<uint32_t> dspBufferLength{0};
};
AudioHostClockRecord& AudioHostClock();

// The kit's file routines, over the engine's file system.
FMOD::RESULT AudioKitFileOpen(const char* name, int unicode, unsigned* filesize, void** handle, void** userdata);
FMOD::RESULT AudioKitFileClose(void* handle, void* userdata);
FMOD::RESULT AudioKitFileRead(void* handle, void* buffer, unsigned sizebytes, unsigned* bytesread, void* userdata);
FMOD::RESULT AudioKitFileSeek(void* handle, unsigned pos, void* userdata);

// The memory label a kit allocation of this type is charged to.
MemLabelIdentifier AudioKitMemoryLabel(uint32_t kitMemoryType);

class SoundManager;
class ScriptSampleBufferPool;
class AudioMixer;
class AudioSource;
class AudioListener;
class AudioReverbZone;

class AudioManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AudioManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit AudioManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioManager() override;

    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override { ApplySettings(); }
    void CheckConsistency() override;
    void Reset() override;
    void CleanupOnDestroy() override;

    void ApplySettings();
    bool InitializeSystem();
    bool InitializeOutput();
    void CloseSystem();
    void ResetSystem();
    // Moves the kit's global reverb units into the master group's tree.
    void RerouteSFXReverb();
    bool ReportInitResult(FMOD::RESULT result, const char* message);

    // The frame's kit work; the lists of sources and listeners join later.
    void FixedUpdate();
    void Update();
    void SetListenerPause(bool pause);
    void SetApplicationPause(bool pause);
    bool GetApplicationPause() const { return m_ApplicationPause; }
    bool IsPausedFor() const { return m_ApplicationPause || m_ListenerPause; }
    void UpdatePauseState();
    uint64_t GetDSPClock() const;
    uint64_t GetPausedDSPTicks() const { return m_PausedDSPTicks; }
    // Raised events reach the configuration callbacks and scripts here.
    void SendConfigurationChanged();
    static FMOD::RESULT OnDeviceListChanged(FMOD::System* system, FMOD::SYSTEM_CALLBACKTYPE type, void* data1, void* data2);
    bool IsResetRequested() const { return m_ResetRequested; }
    bool GetDeviceWasChanged() const { return m_DeviceWasChanged; }
    // Handlers of the configuration event (tests; the engine has none).
    using ConfigurationHandler = void (*)(bool deviceWasChanged);
    static void SetConfigurationHandler(ConfigurationHandler handler);
    int GetNumOutputDrivers();
    // Null selects the default driver; an unknown GUID answers false.
    bool SetActiveOutputDriver(const uint8_t* guid16);
    void SetAuxiliaryDeviceGUID(const uint8_t* guid16);

    // Sources whose play waits for the next frame update, and sources with
    // channels; both visited oldest first.
    void ScheduleSource(AudioSource* source, double time);
    void AddPlayingSource(AudioSource* source);
    void RemoveSource(AudioSource* source);
    void RemoveScheduledSource(AudioSource* source);
    void StartScheduledSources();
    bool IsSourcePending(const AudioSource* source) const;
    // Listeners, oldest first; the newest is the active one.
    void AddListener(AudioListener* listener);
    AudioListener* GetActiveListener() const { return m_Listeners.Back(); }
    bool IsSourcePlaying(const AudioSource* source) const;
    // Active reverb zones, moved every frame update.
    void AddReverbZone(AudioReverbZone* zone);
    size_t GetReverbZoneCount() const { return m_ReverbZones.Size(); }
    template <class F> void ForEachPlayingSource(F&& f) { m_PlayingSources.ForEach(f); }
    // Mixers, oldest registration first; a mixer registering again moves last.
    void AddMixer(AudioMixer* mixer);
    template <class F> void ForEachMixer(F&& f) { m_Mixers.ForEach(f); }

    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }
    // The native effect definitions known to the manager (see RefreshNativeEffects).
    NativeEffectRegistry& GetNativeEffectRegistry() { return m_NativeEffects; }
    FMOD::DSP* GetMasterDSP() const { return m_MasterDSP; }
    // The script filters' shared sample array, created on first need (from
    // any thread).
    ScriptSampleBufferPool& GetScriptSampleBufferPool();
    ScriptSampleBufferPool* GetScriptSampleBufferPoolIfExists() const { return m_ScriptSampleBuffers.load(std::memory_order_acquire); }
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    FMOD::ChannelGroup* GetMasterChannelGroup() const { return m_ChannelGroup_FMODMaster; }

    float GetVolume() const { return m_Volume; }
    void SetVolume(float v) { m_Volume = v; }
    float GetRolloffScale() const { return m_RolloffScale; }
    void SetRolloffScale(float v) { m_RolloffScale = v; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    int GetDefaultSpeakerMode() const { return m_DefaultSpeakerMode; }
    void SetDefaultSpeakerMode(int v) { m_DefaultSpeakerMode = v; }
    int GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(int v) { m_SampleRate = v; }
    int GetDSPBufferSize() const { return m_DSPBufferSize; }
    void SetDSPBufferSize(int v) { m_DSPBufferSize = v; }
    int GetVirtualVoiceCount() const { return m_VirtualVoiceCount; }
    void SetVirtualVoiceCount(int v) { m_VirtualVoiceCount = v; }
    int GetRealVoiceCount() const { return m_RealVoiceCount; }
    void SetRealVoiceCount(int v) { m_RealVoiceCount = v; }
    const CoreString& GetSpatializerPlugin() const { return m_SpatializerPlugin; }
    void SetSpatializerPlugin(const char* name) { m_SpatializerPlugin = name; }
    bool HasSpatializerPlugin() const { return !m_SpatializerPlugin.empty(); }
    // The first linked spatializer named as "m_SpatializerPlugin", or null.
    NativeEffectEntry* FindSpatializerDefinition() const;
    bool IsAudioDisabled() const { return m_DisableAudio; }
    void SetDisableAudio(bool v) { m_DisableAudio = v; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }
    void SetVirtualizeEffects(bool v) { m_VirtualizeEffects = v; }
    bool IsConfigurationChangedPending() const { return m_ConfigurationChangedPending; }
    void ClearConfigurationChanged() { m_ConfigurationChangedPending = false; }
    bool GetListenerPause() const { return m_ListenerPause; }
    const CoreString& GetLastErrorText() const { return m_LastErrorText; }
    int GetLastErrorCode() const { return m_LastErrorCode; }
    void SetLastError(int code)
    {
        m_LastErrorText = FMOD::ErrorString(code);
        m_LastErrorCode = code;
    }
    int GetAppliedSpeakerMode() const { return m_Applied.speakerMode; }

private:
    struct Configuration
    {
        int speakerMode = 2, sampleRate = 0, dspBufferSize = 0, virtualVoices = 512, realVoices = 32;
        bool virtualizeEffects = false;
    };

    float m_Volume = 1.f;
    float m_AppliedVolume = 1.f;
    float m_RolloffScale = 1.f;
    bool m_ListenerPause = false, m_ApplicationPause = false;
    float m_DopplerFactor = 1.f;
    FMOD::System* m_FMODSystem = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    unsigned m_DriverCaps = 0;
    int m_DriverSpeakerMode = 2;
    int m_DefaultSpeakerMode = 2, m_SampleRate = 0, m_DSPBufferSize = 0, m_VirtualVoiceCount = 512, m_RealVoiceCount = 32;
    CoreString m_SpatializerPlugin;
    Configuration m_Applied;
    CoreString m_LastErrorText;
    int m_LastErrorCode = 0;
    unsigned m_KitDefaultDSPBufferLength = 0;
    bool m_DisableAudio = false, m_VirtualizeEffects = true;
    bool m_ConfigurationChangedPending = false, m_DeviceWasChanged = false, m_ResetRequested = false;
    int m_ConfigurationEventDepth = 0;
    uint64_t m_PausedDSPTicks = 0, m_PauseStartClock = 0;
    // A pause may start at DSP clock 0, so the clock alone cannot say whether one runs.
    bool m_PauseRunning = false;
    FMOD::DSP* m_MasterDSP = nullptr;
    NativeEffectRegistry m_NativeEffects{kMemAudio};
    std::atomic<ScriptSampleBufferPool*> m_ScriptSampleBuffers{nullptr};
    Mutex m_ScriptSampleBuffersCreation;
    SoundManager* m_SoundManager = nullptr;
    SoundList<AudioSource> m_PendingSources;
    SoundList<AudioSource> m_PlayingSources;
    SoundList<AudioListener> m_Listeners;
    SoundList<AudioReverbZone> m_ReverbZones;
    SoundList<AudioMixer> m_Mixers;
    uint8_t m_AuxiliaryDeviceGUID[16] = {};
    uint8_t m_ActiveOutputDriverGUID[16] = {};
};

// The manager in slot 3, or null.
AudioManager* GetAudioManager();

// Every audio class the module owns, with the type registry.
void RegisterAudioClasses();
