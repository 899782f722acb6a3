#pragma once

// AudioSource (persistent type id 82): the component that plays clips in the
// scene. It owns one main channel (Play, Stop, Pause, the time setters) and
// any number of one-shot channels that play to their end. A Play is only
// scheduled: the audio manager starts it in its next frame update, so that
// every start of one frame lands on the same DSP clock. Main thread only.

#include <cstdint>

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class AudioClip;
class AudioMixerGroup;
struct NativeSpatializerData;

// The output mixer group. Mixer groups are not a class of this build yet:
// the reference is kept by instance id and travels as "PPtr<AudioMixerGroup>".
struct AudioMixerGroupRef
{
    int32_t instanceID = 0;
    bool IsNull() const { return instanceID == 0; }
};

template <>
struct SerializeTraits<AudioMixerGroupRef>
{
    static constexpr SerializeKind kKind = kSerializeReference;
    static const char* GetTypeString() { return "PPtr<AudioMixerGroup>"; }
    static int32_t GetInstanceID(const AudioMixerGroupRef& p) { return p.instanceID; }
    template <class TF> static void SetInstanceID(AudioMixerGroupRef& p, int32_t id, TF&) { p.instanceID = id; }
};

enum AudioRolloffMode : int32_t
{
    kRolloffLogarithmic = 0,
    kRolloffLinear = 1,
    kRolloffCustom = 2,
};

class AudioSource : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioSource)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit AudioSource(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioSource() override;

    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CheckConsistency() override;
    void Reset() override;
    void AfterLoad(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Playback. A negative time starts that many seconds after the next
    // audio update, a positive one at that time of the audio clock, 0 then.
    void Play(double time = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale = 1.f);
    void Stop(bool stopOneShots);
    void Pause();
    void UpdatePauseState();
    bool IsPlaying() const;
    float GetTime() const;
    void SetTime(float seconds);

    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    float GetStereoPan() const { return m_Pan2D; }
    void SetStereoPan(float pan);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    void SetAudioClip(AudioClip* clip);
    void SetPriority(int priority);
    void SetMute(bool mute);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetDopplerLevel(float level);
    void SetSpatialize(bool spatialize);
    void ApplyAllParameters();
    // Position, distance gain, pan, reverb send and doppler of every channel.
    void UpdateChannels();
    // Creates the missing groups, the spatializer when "Spatialize" asks for
    // one (or releases it), and reconnects.
    void InitializeGroupsAndSpatializer();
    // The units of the filters on this object in component order; script
    // filters are made only when `create`. True when any.
    bool GetFilterDSPs(dynamic_array<FMOD::DSP*>& list, bool create);
    // With "m_VirtualizeEffects", the units of a source whose every channel
    // runs virtual are switched off.
    void UpdateEffectActivity(bool force);
    bool IsFullyVirtual() const;
    // Gain at the active listener's distance, the spatializer's law included.
    float GetDistanceAttenuation();
    // The kit's 3D rolloff for one of its channels: the owner source's
    // attenuation, or 1 for anything else and for spatialized sources.
    static float RolloffCallback(FMOD::Channel* channel, float distance);
    void SetSpatializerGain(float gain);
    float GetMaxDistance() const { return m_MaxDistance; }
    // The per-channel steps of an update, in their order.
    void ApplyLowPassByDistance(float distance);
    // Returns the spatial blend level it applied.
    float ApplySpatialSettings(SoundChannelInstance& channel, float distance);
    void ApplyReverbZoneMix(SoundChannelInstance& channel, float distance);
    void ApplyDopplerPitch(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity, float blend);
    void UpdateSpatializerMatrices();
    FMOD::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    NativeSpatializerData* GetSpatializerData() const { return m_SpatializerData; }
    FMOD::DSP* GetPlayingDSP() const { return m_PlayingDSP; }
    void Update() override;
    void FixedUpdate() override;

    // Gain by the rolloff mode at a world distance, 0..1.
    float CalculateRolloff(float distance);
    // A curve's value at a world distance (its time axis is distance / MaxDistance).
    float EvaluateDistanceCurve(AnimationCurve& curve, float distance);
    // The kit's reverb room level for a reverb zone mix value.
    static int ReverbRoomLevel(float mix);
    // The low-pass cutoff in Hz for a low-pass level.
    static float LowPassCutoff(float level);
    // The pitch factor of a source moving at `velocity` seen from the listener.
    float DopplerPitch(const Vector3f& position, const Vector3f& velocity, float blend) const;
    float GetDopplerPitchOf(const SoundChannelInstance& channel) const { return channel.m_DopplerPitch; }
    // A channel of this source stops or dies.
    void RemoveChannel(SoundChannelInstance::SharedData* channel);
    // Before the kit system closes: channels stop, groups are released.
    void ReleaseKitObjects();

    // The audio manager's lists and its start of scheduled sources.
    SoundListNode<AudioSource> m_PendingNode{this};
    SoundListNode<AudioSource> m_PlayingNode{this};
    double m_StartTime = 0.0;
    void SetScheduledStartClock(uint64_t dspClock);
    bool HasScheduledStart() const { return m_HasScheduledStart; }
    const SoundChannel& GetMainChannel() const { return m_Channel; }
    size_t GetOneShotCount() const { return m_OneShots.Size(); }
    FMOD::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    // Moves the units of the filters on this object into the wet group, in
    // component order; runs again whenever a component is added.
    void ApplyFilters();

    // Rebuilds the custom rolloff from the three factors of the first stored
    // form; the keys' times are normalised by "MaxDistance" as every
    // evaluation reads them.
    void BuildRolloffCurveFromVersion1(float rolloffFactor, float minVolume, float maxVolume);

    AudioClip* GetAudioClip() const;
    // The output mixer group when it resolves to one, else null.
    AudioMixerGroup* GetOutputMixerGroup() const;
    // Places the source's groups under its output again (its mixer's group
    // channel group, or the default routing).
    void ReconnectGroups() { ConnectGroups(); }
    void ResumeOutputMixer();
    bool WasReadFromOlderVersion() const { return m_ReadFromOlderVersion; }

    AudioMixerGroupRef m_OutputGroup;
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.f;
    float m_Pitch = 1.f;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_Spatialize = false;
    bool m_SpatializePostEffects = false;
    int32_t m_Priority = 128;
    float m_DopplerLevel = 1.f;
    float m_MinDistance = 1.f;
    float m_MaxDistance = 500.f;
    float m_Pan2D = 0.f;
    int32_t m_RolloffMode = kRolloffLogarithmic;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_ReverbZoneMixCustomCurve;

private:
    struct OneShot
    {
        SoundListNode<OneShot> node{this};
        SoundChannel channel;
    };

    bool CanStart() const;
    void ConnectGroups();
    bool PlayScriptFilter();
    bool SharesFiltersWithListener() const;
    void TouchConeOrientation();
    Vector3f GetVelocity(const Vector3f& position) const;
    void ReleaseGroupsAndEffects();
    void UpdateChannel(SoundChannelInstance& channel);
    void UpdateChannel(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity);
    Vector3f GetWorldPosition() const;
    void FindVelocityUpdateMode();
    template <class F> void ForEachChannel(F&& f);
    void DelayScheduledTimes(uint64_t ticks);

    SoundChannel m_Channel;
    SoundList<OneShot> m_OneShots;
    FMOD::ChannelGroup* m_dryGroup = nullptr;
    FMOD::ChannelGroup* m_wetGroup = nullptr;
    // A script filter played as the sound when there is no clip.
    FMOD::DSP* m_PlayingDSP = nullptr;
    FMOD::DSP* m_SpatializerDSP = nullptr;
    NativeSpatializerData* m_SpatializerData = nullptr;
    bool m_HasScheduledStart = false;
    bool m_Paused = true;
    uint64_t m_GlobalPauseClock = 0;
    bool m_InGlobalPause = false; // the clock may be 0 in a pause
    uint32_t m_SamplePosition = 0;
    Vector3f m_LastPosition{0, 0, 0};
    int m_VelocityUpdateMode = 0; // 0 undecided, 1 fixed steps, 2 frames
    // The kit applies no distance rolloff of its own: the source's rolloff,
    // blended by its spatial blend, scales the channel volume.
    float m_DistanceGain = 1.f;

    template <class TransferFunction> void TransferFields(TransferFunction& transfer);
    void ScaleCurveTimes(AnimationCurve& curve, float factor);

    bool m_ReadFromOlderVersion = false;
};
