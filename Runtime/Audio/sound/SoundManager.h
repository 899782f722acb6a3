#pragma once

// The sound manager: one per kit system, owned by the audio manager. It owns
// every sound instance (loading, loaded or waiting for destruction), follows
// the kit's non-blocking opens, starts channels that waited for their sound
// and destroys a kit sound only once nothing needs it. Main thread only.

#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundHandle.h"

class SoundManager
{
public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void Update();
    void FlushDisposedSounds();
    void DisposeSound(SoundHandle::Instance* instance);
    SoundHandle GetHandle(const StreamedResource& resource, int32_t subsoundIndex, uint32_t mode, uint32_t handleFlags,
                          SampleClip* clip);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t handleFlags,
                                   int32_t subsoundIndex, SoundHandle::LoadState loadState);
    static SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t handleFlags, SampleClip* clip);
    void UpdateChannels();
    void UnloadClip(const SampleClip* clip);
    // A loaded sound whose new channel the kit deferred goes back among the
    // loading ones, so the next update starts its waiting channels.
    void RetryWaitingChannels(SoundHandle::Instance* instance);

    size_t GetLoadingCount() const { return m_LoadingSounds.Size(); }
    size_t GetLoadedCount() const { return m_LoadedSounds.Size(); }
    size_t GetDisposedCount() const { return m_DisposedSounds.Size(); }
    size_t GetChannelCount() const { return m_AllChannels.Size(); }

private:
    friend class SoundChannelInstance;
    SoundList<SoundChannelInstance> m_AllChannels;
    SoundList<SoundHandle::Instance> m_LoadingSounds;
    SoundList<SoundHandle::Instance> m_LoadedSounds;
    SoundList<SoundHandle::Instance> m_DisposedSounds;
};

// The audio manager's sound manager, or null without a kit system.
SoundManager* GetSoundManager();

// Creates an instance and its kit sound without entering it in any list;
// the one step that may run off the main thread. `name` is a resource path.
FMOD::RESULT CreateSoundInstance(SoundHandle::Instance** out, const char* name, uint32_t mode, SampleClip* clip,
                                 uint32_t length, uint32_t fileOffset, FMOD::CREATESOUNDEXINFO* exinfo = nullptr);

// Priming loop points for clips of compression format 7.
void SetPrimingLoopPoints(const SampleClip* clip, FMOD::Sound* sound);
