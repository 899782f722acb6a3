#pragma once

// Audio clips: the asset that holds one piece of sound (its format, how it
// loads, and the resource range of its encoded bytes). A clip asks the sound
// manager for one kit sound when its data loads and hands out channels on it
// to the sources that play it.

#include <cstdint>

#include "Runtime/Audio/AudioStreamFeed.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamedResource.h"

enum AudioClipLoadType : int32_t
{
    kLoadTypeDecodeOnLoad = 0,
    kLoadTypeCompressedSample = 1,
    kLoadTypeStream = 2,
};

class SampleClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(SampleClip)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit SampleClip(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SampleClip() override;

    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
    }

    virtual SoundHandle::LoadState GetLoadState() const;
    int32_t GetCompressionFormat() const { return m_CompressionFormat; }
    const StreamedResource& GetResource() const { return m_Resource; }
    const SoundHandle& GetSoundHandle() const { return m_Sound; }

    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.f;
    int32_t m_LoadType = kLoadTypeDecodeOnLoad;
    SoundHandle m_Sound;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = 0;
};

class AudioClip : public SampleClip
{
    DECLARE_OBJECT_CLASS(AudioClip)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit AudioClip(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioClip() override;

    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override { Cleanup(); }
    void AfterReadThreaded() override { AfterLoadThreaded(); }
    void AfterLoad(int mode) override;

    void Cleanup();
    void AfterLoadThreaded();
    bool RequestLoad();
    SoundChannel CreateChannel(bool paused);
    // A stream-fed clip answers what its loaded sound says.
    int32_t GetFrequency() const;
    float GetLength() const;
    // Feeds the clip from `stream` (then the clip's) coming from `url`; the
    // type 0 takes it from the URL's extension. False: the caller destroys
    // both.
    bool InitFromStream(AudioClipStream* stream, const char* url, bool playWhileDownloading, bool compressed,
                        int32_t audioType);
    StreamFedRecord& EnsureStreamFedRecord();
    const StreamFedRecord* GetStreamFedRecord() const { return m_StreamFed; }
    void ReleaseHandleIfSame(const SoundHandle& handle);
    void ReleaseSound();
    bool ReloadSound();
    void LoadSound();
    uint32_t GetKitMode() const;
    uint32_t GetHandleFlags() const;
    void RestoreFromDisk();
    SoundHandle::Instance* GetPendingInstance() const { return m_PendingInstance; }

private:
    void LoadSoundFromStream();

    StreamFedRecord* m_StreamFed = nullptr; // stream-fed clips only; none from files
    SoundHandle::Instance* m_PendingInstance = nullptr;
};

// True when an audio manager exists and audio is switched off in it.
bool IsAudioDisabledForClips();
