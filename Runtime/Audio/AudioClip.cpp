/*
 * Loads, plays and releases the sound behind a clip. A clip with a stream-fed record builds its
 * sound from that stream; any other clip asks the sound manager for its resource range. Preloading
 * can take two steps: AfterLoadThreaded creates a kit instance and parks it in m_PendingInstance,
 * then AfterLoad hands it to the manager and keeps the handle in m_Sound. A clip still without a
 * valid sound tries to load when a channel is asked for. Most of the loading and releasing steps
 * do nothing while audio is disabled.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
void NoClassCallback() {}
} // namespace

// Without a manager this answers false, so a false result doesn't prove that a manager exists;
// callers still test for null before using one.
bool IsAudioDisabledForClips()
{
    AudioManager* m = GetAudioManager();
    return m != nullptr && m->IsAudioDisabled();
}

// ---- SampleClip -------------------------------------------------------------

SampleClip::SampleClip(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

SampleClip::~SampleClip() = default;

SoundHandle::LoadState SampleClip::GetLoadState() const
{
    if (IsAudioDisabledForClips())
        return SoundHandle::kUnloaded;
    return SoundHandle::LoadState(m_Sound->GetLoadState());
}

IMPLEMENT_OBJECT_SERIALIZE(SampleClip)

void SampleClip::RegisterClass()
{
    RegisterObjectClass<SampleClip, NamedObject>("SampleClip", "", 271, false, false, &NoClassCallback, nullptr, &NoClassCallback);
}

// ---- AudioClip --------------------------------------------------------------

AudioClip::AudioClip(MemLabelIdentifier label, ObjectCreationMode mode) : SampleClip(label, mode)
{
}

AudioClip::~AudioClip()
{
    // A pending instance that never reached the manager has no owner but us.
    AudioDelete(m_PendingInstance);
    m_PendingInstance = nullptr;
    // The stream is reached through the record, so it has to be deleted first.
    if (m_StreamFed != nullptr)
        AudioDelete(m_StreamFed->stream);
    AudioDelete(m_StreamFed);
    m_StreamFed = nullptr;
}

int32_t AudioClip::GetFrequency() const
{
    if (m_StreamFed != nullptr && m_Sound.IsValid())
        return int32_t(uint32_t(m_Sound->GetFrequency()));
    return m_Frequency;
}

// Seconds: a stream-fed sound of 1500 ms gives 1.5. Until that sound is valid the length is 0,
// whereas GetFrequency falls back to the serialized field.
float AudioClip::GetLength() const
{
    if (m_StreamFed != nullptr)
        return m_Sound.IsValid() ? m_Sound->GetLengthMS() * 0.001f : 0.f;
    return m_Length;
}

// Once the record exists the clip counts as stream-fed, even while its stream is null: LoadSound
// no longer looks at m_Resource, and GetLength no longer uses m_Length.
StreamFedRecord& AudioClip::EnsureStreamFedRecord()
{
    if (m_StreamFed == nullptr)
        m_StreamFed = AudioNew<StreamFedRecord>();
    return *m_StreamFed;
}

// Both checks that can fail come before the record takes the stream, so after false the clip holds
// no pointer to the caller's stream. True means the stream was accepted, not that a sound exists:
// ReloadSound's result is ignored, and a clip that must wait for an unfinished download has no
// sound yet. A null stream only creates the record.
bool AudioClip::InitFromStream(AudioClipStream* stream, const char* url, bool playWhileDownloading, bool compressed,
                               int32_t audioType)
{
    StreamFedRecord& record = EnsureStreamFedRecord();
    if (stream == nullptr)
        return true;
    const int32_t type = audioType != kAudioTypeNone ? audioType : GetAudioTypeFromExtension(GetURLExtension(url));
    if (type == kAudioTypeNone)
    {
        LogErrorObjectF(GetInstanceID(), "Unable to determine the audio type from the URL (%s) . Please specify the type.",
                        url != nullptr ? url : "");
        return false;
    }
    if (playWhileDownloading && IsTrackerAudioType(type))
    {
        LogErrorObjectF(GetInstanceID(), "%s", "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.");
        return false;
    }
    record.audioType = type;
    record.stream = stream;
    record.streamFed = true;
    record.playWhileDownloading = playWhileDownloading;
    record.compressed = compressed;
    ReloadSound();
    return true;
}

void AudioClip::LoadSoundFromStream()
{
    AudioClipStream* stream = m_StreamFed->stream;
    if (stream == nullptr)
        return;
    if (!m_StreamFed->playWhileDownloading && !stream->IsDownloadComplete())
    {
        m_Sound.Release(); // nothing retries later
        return;
    }
    SoundHandle::Instance* instance = CreateSoundFromStream(stream, m_StreamFed->audioType,
                                                            m_StreamFed->playWhileDownloading, m_StreamFed->compressed, this);
    m_Sound = SoundManager::GetHandleFromFMODSound(instance, 0, this);
}

// The order of the calls is the serialized layout, so fields can't be moved freely. Each Align
// follows a run of bools or ends the data, which keeps the next field on an aligned position
// whatever the number of bools before it.
template <class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    int32_t loadType = m_LoadType;
    transfer.Transfer(loadType, "m_LoadType");
    m_LoadType = loadType;
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    int32_t compression = m_CompressionFormat;
    transfer.Transfer(compression, "m_CompressionFormat");
    m_CompressionFormat = compression;
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

void AudioClip::RegisterClass()
{
    RegisterObjectClass<AudioClip, SampleClip>("AudioClip", "", 83, false, false, &NoClassCallback, nullptr, &NoClassCallback);
}

uint32_t AudioClip::GetKitMode() const
{
    uint32_t mode = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8 ? 0x32u : 0x52u;
    if (m_IsTrackerFormat)
    {
        mode |= FMOD::ACCURATETIME;
        if (m_LoadInBackground)
            LogErrorObjectF(GetInstanceID(), "%s",
                            "At present background loading of tracked music files is not supported and will therefore block the "
                            "system. Consider changing the load type of the AudioClip such that it is loaded when the scene is "
                            "initialized.");
    }
    else if (m_LoadInBackground)
        mode |= FMOD::NONBLOCKING;

    int32_t loadType = m_LoadType;
    // The load type is adjusted in a local, so the serialized one stays as it was. Six channels
    // with a nonzero format turn a compressed sample into a stream. A stereo stream of 0.3 s
    // becomes a compressed sample, while one of exactly 0.5 s stays a stream.
    if (m_Channels >= 3)
    {
        if (m_CompressionFormat != 0 && loadType == kLoadTypeCompressedSample)
            loadType = kLoadTypeStream;
    }
    else if (m_Length < 0.5f && loadType == kLoadTypeStream)
        loadType = kLoadTypeCompressedSample;

    switch (loadType)
    {
    case kLoadTypeStream: mode |= FMOD::CREATESTREAM; break;
    case kLoadTypeCompressedSample: mode |= FMOD::CREATECOMPRESSEDSAMPLE; break;
    case kLoadTypeDecodeOnLoad: mode |= FMOD::CREATESAMPLE; break;
    default: break;
    }
    return mode;
}

// The stream test uses the adjusted mode from GetKitMode, not m_LoadType: a six-channel compressed
// sample that was turned into a stream gets the flag, and a 0.3 s stereo stream doesn't. The
// tracker test reads the serialized type.
uint32_t AudioClip::GetHandleFlags() const
{
    if ((GetKitMode() & FMOD::CREATESTREAM) != 0 || (m_IsTrackerFormat && m_LoadType == kLoadTypeCompressedSample))
        return SoundHandle::kHandleFlagSingleChannel;
    return 0;
}

void AudioClip::LoadSound()
{
    if (IsAudioDisabledForClips())
        return;
    if (m_StreamFed != nullptr)
    {
        LoadSoundFromStream();
        return;
    }
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr || m_Resource.m_Source.empty())
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, GetKitMode(), GetHandleFlags(), this);
}

// The result is true in every case, so callers learn from GetLoadState whether a sound is there.
bool AudioClip::RequestLoad()
{
    if (IsAudioDisabledForClips())
        return true;
    LoadSound();
    return true;
}

// The clip's own handle goes first, then the manager is told to unload the clip. That second step
// is skipped for clips without a resource source. With no manager at all the handle is still
// released.
void AudioClip::ReleaseSound()
{
    AudioManager* manager = GetAudioManager();
    if (manager != nullptr && manager->IsAudioDisabled())
        return;
    m_Sound.Release();
    if (!m_Resource.m_Source.empty() && manager != nullptr)
        if (SoundManager* sounds = manager->GetSoundManager())
            sounds->UnloadClip(this);
}

bool AudioClip::ReloadSound()
{
    if (IsAudioDisabledForClips())
        return false;
    ReleaseSound();
    LoadSound();
    return m_Sound.IsValid();
}

void AudioClip::AfterLoadThreaded()
{
    AudioManager* manager = GetAudioManager();
    if (manager != nullptr && manager->IsAudioDisabled())
        return;
    // Streams are left for the first CreateChannel. An instance already parked is kept, because
    // overwriting the pointer would lose it.
    if (!m_PreloadAudioData || m_LoadType == kLoadTypeStream || m_Resource.m_Source.empty() || m_PendingInstance != nullptr)
        return;
    SoundHandle::Instance* instance = nullptr;
    if (CreateSoundInstance(&instance, m_Resource.m_Source.c_str(), GetKitMode(), this, uint32_t(m_Resource.m_Size),
                            uint32_t(m_Resource.m_Offset)) == FMOD::OK)
        m_PendingInstance = instance;
}

void AudioClip::AfterLoad(int mode)
{
    SampleClip::AfterLoad(mode);
    if ((mode & 2) != 0)
    {
        SoundHandle::Instance* pending = m_PendingInstance;
        // Cleared before the hand-over, so that the destructor can't delete an instance the
        // manager has taken. If nothing was parked the clip stays without a sound until something
        // calls LoadSound.
        m_PendingInstance = nullptr;
        if (pending == nullptr)
            return;
        if (SoundManager* manager = GetSoundManager())
            m_Sound = manager->IntegrateFMODSound(pending, m_Resource, GetHandleFlags(), m_SubsoundIndex, SoundHandle::kLoadingContainer);
        else
            AudioDelete(pending); // the kit went away meanwhile
        return;
    }
    // Without bit 2 in the mode no parked instance is used; the sound is released and loaded again
    // here.
    if (m_PreloadAudioData && m_LoadType != kLoadTypeStream)
        ReloadSound();
}

SoundChannel AudioClip::CreateChannel(bool paused)
{
    if (IsAudioDisabledForClips())
        return SoundChannel();
    if (!m_Sound.IsValid())
        LoadSound();
    return m_Sound.CreateChannel(paused);
}

void AudioClip::Cleanup()
{
    ReleaseSound();
    // A stream-fed clip owns its stream object.
    if (m_StreamFed != nullptr)
    {
        // Readers are detached while the stream still exists; otherwise they would be left
        // pointing at a deleted one. The record itself stays, with a null stream, until the
        // destructor runs.
        if (m_StreamFed->stream != nullptr)
            DetachStreamReaders(m_StreamFed->stream);
        AudioDelete(m_StreamFed->stream);
        m_StreamFed->stream = nullptr;
    }
}

void AudioClip::ReleaseHandleIfSame(const SoundHandle& handle)
{
    if (m_Sound.SharesBlockWith(handle))
        m_Sound.Release();
}

void AudioClip::RestoreFromDisk()
{
    if (!IsPersistent())
        return;
    if (PersistentManager* pm = GetPersistentManager())
        pm->ReloadFromDisk(*this);
}
