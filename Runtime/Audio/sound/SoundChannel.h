#pragma once

// Sound channels: one playback of one sound. The channel exists before the
// kit has a channel for it (its sound may still be loading), so settings are
// kept in a parameter buffer and handed over when the kit channel exists;
// with a kit channel they go to the kit at once. The channel owns itself and
// is deleted by the kit's end callback. Main thread only.

#include <cstdint>

#include "Runtime/Audio/sound/SoundHandle.h"

class AudioSource;

class SoundChannelSharedDefs
{
public:
    virtual ~SoundChannelSharedDefs() = default;
};

// How a channel reaches the source that plays it; the source class installs
// these (none until it exists).
struct SoundChannelSourceHooks
{
    void (*removeChannel)(AudioSource* source, WeakPtr<SoundChannelInstance>::SharedData* channel) = nullptr;
    void (*updateEffectActivity)(AudioSource* source, bool force) = nullptr;
};
void SetSoundChannelSourceHooks(const SoundChannelSourceHooks& hooks);

class SoundChannelInstance : public SoundChannelSharedDefs
{
public:
    using SharedData = WeakPtr<SoundChannelInstance>::SharedData;

    struct ParameterBuffer
    {
        enum : uint16_t
        {
            // general word
            kDirtyAny = 1u << 15,
            kDirtyPan = 1u << 8,
            kDirtyPositionPCM = 1u << 9,
            kDirtyPriority = 1u << 11,
            kDirtyReverb = 1u << 12,
            kDirtyMute = 1u << 13,
            kDirtyLoop = 1u << 14,
            // 3D word
            kDirty3DPos = 1u << 0,
            kDirty3DVel = 1u << 1,
            kDirty3DOrientation = 1u << 2,
            kDirty3DDoppler = 1u << 6,
            kDirty3DMinDist = 1u << 7,
            kDirty3DMaxDist = 1u << 8,
            kDirty3DPanLevel = 1u << 9,
            kDirty3DSpread = 1u << 10,
            kDirty3DGroup = 1u << 12,
        };
        // setDelay of type t marks general bits t (high word) and t + 4 (low word).
        static uint16_t DelayHiBit(int type) { return uint16_t(1u << type); }
        static uint16_t DelayLoBit(int type) { return uint16_t(1u << (type + 4)); }

        FMOD::VECTOR pos{}, vel{};
        FMOD::VECTOR orientation{};
        float dopplerlevel = 0, minDist = 0, maxDist = 0, panlevel = 0, spread = 0;
        FMOD::ChannelGroup* group = nullptr;
        uint32_t delayhi[4] = {};
        uint32_t delaylo[4] = {};
        float pan = 0;
        uint32_t position_pcm = 0;
        int32_t priority = 0;
        FMOD::REVERB_CHANNELPROPERTIES reverbproperties{};
        bool mute = false, loop = false;
        uint16_t dirty3D = 0;
        uint16_t dirty = 0;

        // Hands every marked value to the kit in a fixed order.
        void Apply(FMOD::Channel* channel);
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    ~SoundChannelInstance() override;

    // Setters: buffered without a kit channel (answer 0), else sent at once.
    FMOD::RESULT set3DAttributes(const FMOD::VECTOR* pos, const FMOD::VECTOR* vel);
    FMOD::RESULT set3DConeOrientation(const FMOD::VECTOR* orientation);
    FMOD::RESULT set3DDopplerLevel(float level);
    FMOD::RESULT set3DMinMaxDistance(float minDist, float maxDist);
    FMOD::RESULT set3DPanLevel(float level);
    FMOD::RESULT set3DSpread(float angle);
    FMOD::RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD::RESULT setDelay(int type, uint32_t hi, uint32_t lo);
    FMOD::RESULT setMute(bool mute);
    FMOD::RESULT setPan(float pan);
    FMOD::RESULT setPriority(int priority);
    FMOD::RESULT setReverbProperties(const FMOD::REVERB_CHANNELPROPERTIES* properties);
    FMOD::RESULT SetLoop(bool loop);
    FMOD::RESULT SetPositionPCM(uint32_t samples);

    FMOD::RESULT get3DConeOrientation(FMOD::VECTOR* out);
    FMOD::RESULT getReverbProperties(FMOD::REVERB_CHANNELPROPERTIES* out);
    FMOD::RESULT getDelay(int type, uint32_t* hi, uint32_t* lo);
    FMOD::RESULT isPlaying(bool* out);
    FMOD::RESULT isVirtual(bool* out);
    FMOD::RESULT GetPositionMS(uint32_t* out);

    void SetFMODChannel(FMOD::Channel* channel);
    void ApplyBufferedParameters();
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    void Stop();
    void Update();

    static FMOD::RESULT FMODChannelCallback(FMOD::Channel* channel, FMOD::CHANNEL_CALLBACKTYPE type, void* data1, void* data2);

    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    const ParameterBuffer& GetParameterBuffer() const { return m_Buffer; }
    SharedData* GetSharedData() const { return m_SharedData; }
    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    bool IsStoppedWhileWaiting() const { return m_StoppedWhileWaiting; }
    bool IsWaiting() const { return m_WaitingNode.IsLinked(); }

    // Written by the source, which then calls the matching Update.
    float m_SourceVolume = 1.f;
    float m_OneShotVolumeScale = 1.f;
    float m_Pitch = 1.f;
    float m_DopplerPitch = 1.f;
    float m_BaseFrequency = 1.f;
    bool m_Paused = false;
    AudioSource* m_OwnerSource = nullptr;
    uint32_t m_Flags = 0; // bit 0: the one-shot volume scale applies

private:
    friend class SoundHandle::Instance;
    friend class SoundManager;

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    FMOD::Channel* m_FMODChannel = nullptr;
    SoundHandle m_Sound;

public:
    SoundListNode<SoundChannelInstance> m_PlayingNode{this};
    SoundListNode<SoundChannelInstance> m_WaitingNode{this};
    SoundListNode<SoundChannelInstance> m_AllChannelsNode{this};

private:
    bool m_StoppedWhileWaiting = false;
    SharedData* m_SharedData = nullptr;
};

// A weak reference to a channel: never keeps it alive, reads empty once the
// channel is gone.
class SoundChannel : public WeakPtr<SoundChannelInstance>
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance)
        : WeakPtr<SoundChannelInstance>(instance != nullptr ? instance->GetSharedData() : nullptr, kMemAudio)
    {
    }
    static SoundChannel Create(const SoundHandle& handle, bool paused);
    SoundChannelInstance* operator->() const;
};
