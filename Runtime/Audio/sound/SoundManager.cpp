/*
 * Opens kit sounds, follows them from loading to disposal, and starts channels that were asked for
 * before their sound was ready. The manager keeps a sound in its loading, loaded or disposed list
 * through one node, so pushing it onto the next list is the whole transition. Update has to be
 * called again and again: it polls open sounds, starts waiting channels and destroys disposed
 * sounds whose open has ended. Handles count references in a shared block on which the instance
 * holds one itself, so a count of 1 means that no handle is left. Disposal only queues a sound;
 * Update or FlushDisposedSounds destroys it later.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
const char* const kSoundManagerFile = "Runtime/Audio/sound/SoundManager";

// The sound layer's error wrapper: log a failed kit call and go on.
FMOD::RESULT SoundManagerCheck(FMOD::RESULT result, int line, const char* call)
{
    if (result != FMOD::OK)
        LogErrorF("%s(%d) : Error executing %s (%s)", kSoundManagerFile, line, call, FMOD::ErrorString(result));
    return result;
}
// A macro, so that __LINE__ gives the line of the kit call and not one inside the wrapper.
#define SOUND_CHECK(expr, text) SoundManagerCheck((expr), __LINE__, text)

// Null while there is no audio manager; callers turn that into an error result or stop waiting for
// the kit.
FMOD::System* KitSystem()
{
    AudioManager* m = GetAudioManager();
    return m != nullptr ? m->GetFMODSystem() : nullptr;
}

int32_t ClipID(const SampleClip* clip)
{
    return clip != nullptr ? clip->GetInstanceID() : 0;
}

FMOD::Sound* GetSubSound(FMOD::Sound* sound, int index)
{
    int numSubSounds = 0;
    SOUND_CHECK(sound->getNumSubSounds (&numSubSounds), "sound->getNumSubSounds (&numSubSounds)");
    // A failed count query leaves the 0 set above, so it ends here too, and the caller falls back
    // to the sound itself.
    if (numSubSounds <= 0)
        return nullptr;
    FMOD::Sound* sub = nullptr;
    if (sound->getSubSound(index, &sub) != FMOD::OK)
        return nullptr;
    return sub;
}

// Two clips on the same range of the same source match, so unloading one disposes the sounds of
// both.
bool SameResource(const StreamedResource& a, const StreamedResource& b)
{
    return a.m_Source == b.m_Source && a.m_Offset == b.m_Offset && a.m_Size == b.m_Size;
}

// The messages of a refused or failed play, shared by a direct start and the
// start of a waiting channel.
void LogPlayFailure(FMOD::RESULT result, const SampleClip* clip)
{
    if (result == FMOD::ERR_CHANNEL_ALLOC)
        LogWarningObjectF(ClipID(clip), "%s", "Ran out of virtual channels. Sound will not be played.");
    else if (result == FMOD::ERR_NOTREADY)
        LogWarningObjectF(ClipID(clip), "Streaming system overload -- deferring playback. FMOD Error: %s", FMOD::ErrorString(result));
    else
        LogErrorObjectF(ClipID(clip), "Sound could not be played. FMOD Error: %s", FMOD::ErrorString(result));
}
} // namespace

void CheckMainThread(const char* signature)
{
    if (CurrentThreadIsMainThread())
        return;
    LogErrorF("Function %s may only be called from main thread!", signature);
    // The assertion's own text, for whoever reads the dying process's stderr.
    std::fprintf(stderr, "Function %s may only be called from main thread!\n", signature);
    // The sound lists take no locks, so a call from another thread ends the process instead of
    // going on.
    std::abort();
}

uint32_t SoundUserDataTag(const char* name)
{
    return ComputeCRC32(name, std::strlen(name));
}

// ---- SoundHandle ------------------------------------------------------------

SoundHandle::SoundHandle(Instance* instance)
{
    CheckMainThread("SoundHandle::SoundHandle(SoundHandle::Instance *)");
    // After Dispose the instance has no block any more, and a handle made from it stays empty.
    if (instance != nullptr && instance->m_SharedData != nullptr)
    {
        m_Data = instance->m_SharedData;
        m_Data->AddRef();
    }
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Data(other.m_Data)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    CheckMainThread("SoundHandle &SoundHandle::operator=(const SoundHandle &)");
    Assign(other.m_Data);
    return *this;
}

SoundHandle::~SoundHandle()
{
    // An empty handle skips the thread check, so it can be destroyed on another thread.
    if (m_Data != nullptr)
    {
        CheckMainThread("SoundHandle::~SoundHandle()");
        Assign(nullptr);
    }
}

void SoundHandle::Release()
{
    CheckMainThread("void SoundHandle::Release()");
    Assign(nullptr);
}

void SoundHandle::Assign(SharedData* data)
{
    // Handles on the same block leave the count alone. Otherwise the new reference is taken before
    // the old one is dropped, and m_Data already holds the new block when the old sound checks its
    // count.
    if (data == m_Data)
        return;
    if (data != nullptr)
        data->AddRef();
    SharedData* old = m_Data;
    m_Data = data;
    if (old == nullptr)
        return;
    // A live target holds its own reference, so the block outlives this drop.
    Instance* target = old->Get();
    old->Release(kMemAudio);
    // With a single handle the count was 2 before the Release and is 1 now, the instance's own
    // reference. The call then queues the sound for disposal if its open has ended.
    if (target != nullptr)
        target->ReleaseIfNotReferenced();
}

SoundHandle::Instance* SoundHandle::GetInstance() const
{
    // The block can outlive its instance: DropSharedData clears the target, and handles still
    // holding the block get null from then on.
    return m_Data != nullptr ? m_Data->Get() : nullptr;
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    CheckMainThread("SoundChannel SoundHandle::CreateChannel(bool)");
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState == kLoadFailed)
        return SoundChannel();
    return instance->CreateChannel(*this, paused);
}

const SoundHandleAPI* SoundHandle::operator->() const
{
    // Set at each use, because copying or assigning a handle does not carry m_API over.
    m_API.m_Handle = this;
    return &m_API;
}

int SoundHandleAPI::GetLoadState() const
{
    CheckMainThread("SoundHandle::LoadState SoundHandleAPI::GetLoadState() const");
    SoundHandle::Instance* instance = m_Handle != nullptr ? m_Handle->GetInstance() : nullptr;
    return instance != nullptr ? instance->m_LoadState : SoundHandle::kUnloaded;
}

float SoundHandleAPI::GetLengthMS() const
{
    CheckMainThread("float SoundHandleAPI::GetLengthMS() const");
    SoundHandle::Instance* instance = m_Handle != nullptr ? m_Handle->GetInstance() : nullptr;
    // Before kLoaded, m_Sound may be null or still opening, so the kit is not asked.
    if (instance == nullptr || instance->m_LoadState != SoundHandle::kLoaded)
        return 0.f;
    unsigned length = 0;
    SOUND_CHECK(instance->m_Sound->getLength(&length, FMOD::TIMEUNIT_MS), "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS)");
    return float(length);
}

float SoundHandleAPI::GetFrequency() const
{
    CheckMainThread("float SoundHandleAPI::GetFrequency() const");
    SoundHandle::Instance* instance = m_Handle != nullptr ? m_Handle->GetInstance() : nullptr;
    if (instance == nullptr || instance->m_LoadState != SoundHandle::kLoaded)
        return 0.f;
    float frequency = 0.f;
    SOUND_CHECK(instance->m_Sound->getDefaults(&frequency, NULL, NULL, NULL), "instance->m_Sound->getDefaults(&frequency, NULL, NULL, NULL)");
    return frequency;
}

// ---- SoundHandle::Instance --------------------------------------------------

// Built on the loading thread too (CreateSoundInstance), so no thread check.
SoundHandle::Instance::Instance(FMOD::MODE mode, SampleClip* clip) : m_Mode(mode), m_Clip(clip)
{
    // The record stores this address and the kit stores a pointer to the record, so the instance
    // must not move while its kit sound exists.
    m_UserData = SoundUserDataGeneric::For(this);
    // For a blocking open this state is provisional: m_Sound is still null, UpdateLoadState would
    // change nothing, and IntegrateFMODSound sets the final state.
    m_LoadState = (mode & FMOD::NONBLOCKING) != 0 ? kLoadingContainer : kLoadingSubSound;
    m_SharedData = AudioNew<SharedData>(this);
}

SoundHandle::Instance::~Instance()
{
    // The front is read anew on each turn, since a deleted channel's node unlinks itself. A
    // channel that Stop merely marks as stopped while waiting stays linked and is deleted on the
    // next turn.
    while (SoundChannelInstance* channel = m_PlayingChannels.Front())
    {
        if (channel->IsStoppedWhileWaiting())
        {
            AudioDelete(channel);
            continue;
        }
        // Stop may delete the channel, after which the raw pointer is dead; the weak reference
        // tells whether the object still exists.
        SoundChannel alive(channel);
        channel->Stop();
        // The end callback deletes a playing channel from inside the stop; one
        // the kit no longer knows, or one that only waited, goes now.
        if (SoundChannelInstance* left = alive.Get(); left != nullptr && left->m_PlayingNode.IsLinked() && !left->IsStoppedWhileWaiting())
            AudioDelete(left);
    }
    DropSharedData();
    // Subsounds belong to their container, so with m_FSB set only the container is released and
    // m_Sound goes with it. m_Sound is released by itself only when it is the top-level sound.
    if (m_FSB != nullptr)
        SOUND_CHECK(m_FSB->release(), "m_FSB->release()");
    else if (m_Sound != nullptr)
        SOUND_CHECK(m_Sound->release(), "m_Sound->release()");
    m_FSB = m_Sound = nullptr;
    m_ManagerNode.Unlink();
    m_PlayingChannels.Clear();
    m_WaitingChannels.Clear();
}

void SoundHandle::Instance::DropSharedData()
{
    if (m_SharedData == nullptr)
        return;
    SharedData* data = m_SharedData;
    // The member is cleared before the block is released. ClearTarget makes the remaining handles
    // read empty, while the block itself stays until the last of them lets go.
    m_SharedData = nullptr;
    data->ClearTarget();
    data->Release(kMemAudio);
}

void SoundHandle::Instance::UpdateLoadState()
{
    CheckMainThread("void SoundHandle::Instance::UpdateLoadState()");
    // The kit answers an open error both as the state and as the call's
    // result; a failing call that reports no state changes nothing.
    const int kNoState = -1;
    // One call advances one step at most. A container with a subsound goes from kLoadingContainer
    // to kLoadingSubSound in one call and can reach kLoaded in the next at the earliest.
    if (m_LoadState == kLoadingSubSound)
    {
        FMOD::OPENSTATE state = FMOD::OPENSTATE(kNoState);
        FMOD::RESULT r = m_Sound != nullptr ? m_Sound->getOpenState(&state, nullptr, nullptr) : FMOD::ERR_INVALID_HANDLE;
        if (r != FMOD::OK && state != FMOD::OPENSTATE_ERROR)
            return;
        if (state == FMOD::OPENSTATE_READY)
        {
            // The subsound is a kit object of its own, unknown until the container was ready, so
            // the user data is attached to it here.
            SOUND_CHECK(m_Sound->setUserData(&m_UserData), "m_Sound->setUserData(&m_UserData)");
            m_LoadState = kLoaded;
        }
        else if (state == FMOD::OPENSTATE_ERROR)
            m_LoadState = kLoadFailed;
    }
    else if (m_LoadState == kLoadingContainer)
    {
        FMOD::OPENSTATE state = FMOD::OPENSTATE(kNoState);
        FMOD::RESULT r = m_FSB != nullptr ? m_FSB->getOpenState(&state, nullptr, nullptr) : FMOD::ERR_INVALID_HANDLE;
        if (r != FMOD::OK && state != FMOD::OPENSTATE_ERROR)
            return;
        if (state == FMOD::OPENSTATE_READY)
        {
            if (FMOD::Sound* sub = GetSubSound(m_FSB, m_SubsoundIndex))
            {
                m_Sound = sub;
                m_LoadState = kLoadingSubSound;
            }
            else
            {
                // Without a subsound the opened sound is itself the one to play. It moves to
                // m_Sound and m_FSB is cleared, so the destructor releases it once, as a top-level
                // sound. It is ready already, so kLoadingSubSound is skipped.
                m_Sound = m_FSB;
                m_FSB = nullptr;
                m_LoadState = kLoaded;
            }
        }
        else if (state == FMOD::OPENSTATE_ERROR)
            m_LoadState = kLoadFailed;
    }
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    CheckMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    if (m_LoadState == kLoadFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        LogErrorF("%s", "Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return SoundChannel();
    // m_PlayingChannels also holds channels that are still waiting, so a first play that has not
    // started yet counts too.
    if ((m_HandleFlags & kHandleFlagSingleChannel) != 0 && !m_PlayingChannels.Empty())
    {
        // A stream has one read position: a second play opens a second sound.
        SoundHandle second = manager->GetHandle(m_Resource, m_SubsoundIndex, m_Mode, m_HandleFlags, m_Clip);
        Instance* instance = second.GetInstance();
        if (instance == nullptr)
            return SoundChannel();
        if (instance->m_LoadState == kLoadFailed)
        {
            manager->DisposeSound(instance);
            return SoundChannel();
        }
        // The caller's handle now refers to the second sound. This may drop the last reference to
        // the current instance, but disposal only queues it, so the object lasts until the return.
        // The new instance has no channels yet, so the call recurses just once.
        handle = second;
        return instance->CreateChannel(handle, paused);
    }

    SoundChannel channel = SoundChannel::Create(handle, paused);
    SoundChannelInstance* instance = channel.Get();
    if (m_LoadState != kLoaded)
    {
        // A waiting channel sits in both lists: the waiting list lets Update start it later, the
        // playing list lets Dispose and the destructor stop it.
        m_WaitingChannels.PushBack(instance->m_WaitingNode);
        m_PlayingChannels.PushBack(instance->m_PlayingNode);
        return channel;
    }
    FMOD::System* system = KitSystem();
    FMOD::Channel* kitChannel = nullptr;
    // The third argument starts the kit channel paused, so nothing is heard before its settings
    // are in place.
    FMOD::RESULT r = system != nullptr ? system->playSound(FMOD::CHANNEL_FREE, m_Sound, true, &kitChannel) : FMOD::ERR_INVALID_HANDLE;
    if (r == FMOD::OK && kitChannel != nullptr)
    {
        instance->SetFMODChannel(kitChannel);
        m_PlayingChannels.PushBack(instance->m_PlayingNode);
        return channel;
    }
    LogPlayFailure(r, m_Clip);
    if (r == FMOD::ERR_NOTREADY)
    {
        m_WaitingChannels.PushBack(instance->m_WaitingNode);
        m_PlayingChannels.PushBack(instance->m_PlayingNode);
        manager->RetryWaitingChannels(this); // the message promises a later start
        return channel;
    }
    // Without a kit channel no end callback will ever delete this object, and the local reference
    // is only weak, so it is deleted here.
    AudioDelete(instance);
    return SoundChannel();
}

void SoundHandle::Instance::Dispose()
{
    CheckMainThread("void SoundHandle::Instance::Dispose()");
    // Channels hold handles to this sound and may drop them when stopped. The extra reference
    // keeps the count above 1, so ReleaseIfNotReferenced does not queue the sound in the middle of
    // the walk.
    SoundHandle hold(this);
    m_PlayingChannels.ForEach([](SoundChannelInstance* channel) { channel->Stop(); });
    // Handles elsewhere read empty from here on, though the object lives on in the disposed list.
    // When the local handle ends, it finds no target and triggers nothing further.
    DropSharedData();
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    CheckMainThread("void SoundHandle::Instance::ReleaseIfNotReferenced()");
    // A count of 1 is the instance's own reference; 2 or more means that a handle still exists. A
    // missing block means Dispose or the destructor has already dropped it.
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() != 1)
        return;
    if (m_LoadState != kLoaded && m_LoadState != kLoadFailed)
        return; // still opening: left alone
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

// ---- creation ---------------------------------------------------------------

FMOD::RESULT CreateSoundInstance(SoundHandle::Instance** out, const char* name, uint32_t mode, SampleClip* clip,
                                 uint32_t length, uint32_t fileOffset, FMOD::CREATESOUNDEXINFO* exinfo)
{
    if (out == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    FMOD::CREATESOUNDEXINFO own{};
    FMOD::CREATESOUNDEXINFO* record = exinfo;
    if (record == nullptr)
    {
        own.cbsize = int(sizeof own); // the record size this kit expects
        own.length = length;
        own.fileoffset = fileOffset;
        if ((mode & FMOD::NONBLOCKING) == 0)
            own.suggestedsoundtype = 8;
        record = &own;
    }
    auto* instance = AudioNew<SoundHandle::Instance>(mode, clip);
    // A caller's record is written to as well, so the kit sound carries this instance's user data
    // from its creation.
    record->userdata = &instance->m_UserData;
    FMOD::System* system = KitSystem();
    FMOD::Sound* sound = nullptr;
    FMOD::RESULT r = system != nullptr ? system->createSound(name, mode, record, &sound) : FMOD::ERR_UNSUPPORTED;
    // A format error gets one more try; with the local record the type hint is first reset to 0.
    if (r == FMOD::ERR_FORMAT && system != nullptr)
    {
        if (record == &own)
            own.suggestedsoundtype = 0;
        r = system->createSound(name, mode, record, &sound);
    }
    if (r == FMOD::OK)
    {
        // The sound goes into m_FSB whether or not it has subsounds. IntegrateFMODSound or
        // UpdateLoadState finds out later and moves it to m_Sound if it has none.
        instance->m_FSB = sound;
        instance->m_Sound = nullptr;
        *out = instance;
        return FMOD::OK;
    }
    // A stream-fed sound's name is its stream object, not a text.
    const char* shown = record->useropen != nullptr ? "(stream)" : name != nullptr ? name : "";
    LogErrorF("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", shown, FMOD::ErrorString(r));
    // No kit sound has been stored, so the destructor releases none and only drops the shared
    // block.
    AudioDelete(instance);
    *out = nullptr;
    return r;
}

void SetPrimingLoopPoints(const SampleClip* clip, FMOD::Sound* sound)
{
    if (clip == nullptr || sound == nullptr || clip->GetCompressionFormat() != 7)
        return;
    // The loop leaves out the first 2112 samples, and the end is shifted by the same amount to
    // keep the full length. A clip of 2 seconds at 44100 Hz gives 88200 + 2112, so it loops from
    // 2112 to 90312.
    const unsigned end = unsigned(clip->m_Length * float(clip->m_Frequency) + 2112.0f);
    sound->setLoopPoints(2112, FMOD::TIMEUNIT_PCM, end, FMOD::TIMEUNIT_PCM);
}

// ---- SoundManager -----------------------------------------------------------

SoundManager::SoundManager() = default;

SoundManager::~SoundManager()
{
    CheckMainThread("SoundManager::~SoundManager()");
    FMOD::System* system = KitSystem();
    // Pending opens are brought to an end first: Update polls them and moves finished sounds off
    // this list, while the kit's own update runs in between.
    while (!m_LoadingSounds.Empty())
    {
        Update();
        if (system == nullptr || system->update() != FMOD::OK)
            break; // no kit left to finish the opens
    }
    // DisposeSound moves the current node to another list, which the walk allows because it has
    // already taken the next node.
    m_LoadingSounds.ForEach([this](SoundHandle::Instance* instance) { DisposeSound(instance); });
    m_LoadedSounds.ForEach([this](SoundHandle::Instance* instance) { DisposeSound(instance); });
    FlushDisposedSounds();
    m_AllChannels.Clear();
}

void SoundManager::Update()
{
    CheckMainThread("void SoundManager::Update()");
    UpdateChannels();
    FMOD::System* system = KitSystem();
    // A sound is here because its open has not ended, or because RetryWaitingChannels put it back
    // to start a refused channel. In the second case it is already kLoaded and UpdateLoadState
    // changes nothing.
    m_LoadingSounds.ForEach([this, system](SoundHandle::Instance* instance) {
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kLoaded)
        {
            if (instance->m_WaitingChannels.Empty())
            {
                m_LoadedSounds.PushBack(instance->m_ManagerNode);
                return;
            }
            // Stays false when the waiting channels were all stopped before the sound was ready;
            // the sound is then disposed. A refused start sets it as well, so such a sound goes to
            // the loaded list.
            bool startedOrRefused = false;
            instance->m_WaitingChannels.ForEach([&](SoundChannelInstance* channel) {
                if (channel->IsStoppedWhileWaiting())
                {
                    // Only the waiting list is left here. The channel stays among the playing
                    // ones, where the instance's destructor finds and deletes it.
                    channel->m_WaitingNode.Unlink();
                    return;
                }
                startedOrRefused = true;
                FMOD::Channel* kitChannel = nullptr;
                FMOD::RESULT r = system != nullptr ? system->playSound(FMOD::CHANNEL_FREE, instance->m_Sound, true, &kitChannel)
                                                   : FMOD::ERR_INVALID_HANDLE;
                if (r == FMOD::OK && kitChannel != nullptr)
                {
                    // The order matters: buffered values need the kit channel to go to, and the
                    // pause state comes last because the channel was started paused and must have
                    // its settings and volume before it is heard.
                    channel->SetFMODChannel(kitChannel);
                    channel->ApplyBufferedParameters();
                    channel->UpdateVolume();
                    channel->UpdatePauseState();
                    channel->m_WaitingNode.Unlink();
                }
                else
                    LogPlayFailure(r, instance->m_Clip);
            });
            if (!startedOrRefused)
                DisposeSound(instance);
            else
                m_LoadedSounds.PushBack(instance->m_ManagerNode);
        }
        else if (instance->m_LoadState == SoundHandle::kLoadFailed)
            DisposeSound(instance);
    });
    // A sound disposed by the pass above is loaded or failed and is destroyed in this same Update.
    // One disposed while opening is polled instead: from kLoadingContainer with a subsound it
    // takes two polls to reach kLoaded and a third Update to be destroyed.
    m_DisposedSounds.ForEach([](SoundHandle::Instance* instance) {
        if (instance->m_LoadState == SoundHandle::kLoaded || instance->m_LoadState == SoundHandle::kLoadFailed)
            AudioDelete(instance);
        else
            instance->UpdateLoadState();
    });
}

void SoundManager::FlushDisposedSounds()
{
    CheckMainThread("void SoundManager::FlushDisposedSounds()");
    FMOD::System* system = KitSystem();
    // Blocks until the disposed list is empty, including sounds queued by earlier calls. Each turn
    // is a full Update, so other sounds go on loading and waiting channels may start meanwhile.
    while (!m_DisposedSounds.Empty())
    {
        Update();
        if (system == nullptr || system->update() != FMOD::OK)
        {
            // Without a running kit an open never finishes: destroy the rest.
            m_DisposedSounds.ForEach([](SoundHandle::Instance* instance) { AudioDelete(instance); });
            break;
        }
        if (!m_DisposedSounds.Empty())
            ThreadSleep(0.01);
    }
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    CheckMainThread("void SoundManager::DisposeSound(SoundHandle::Instance *)");
    if (instance == nullptr || instance->m_Disposed)
        return;
    // Pushing the node takes the sound off the loading or loaded list. The flag makes a repeated
    // call do nothing and makes CreateChannel refuse further plays.
    m_DisposedSounds.PushBack(instance->m_ManagerNode);
    instance->m_Disposed = true;
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int32_t subsoundIndex, uint32_t mode, uint32_t handleFlags,
                                    SampleClip* clip)
{
    CheckMainThread("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, SampleClip *)");
    SoundHandle::Instance* instance = nullptr;
    if (CreateSoundInstance(&instance, resource.m_Source.c_str(), mode, clip, uint32_t(resource.m_Size), uint32_t(resource.m_Offset)) !=
        FMOD::OK)
        return SoundHandle();
    // This state serves both kinds of open, since IntegrateFMODSound changes it to kLoaded when
    // the mode is blocking.
    return IntegrateFMODSound(instance, resource, handleFlags, subsoundIndex, SoundHandle::kLoadingContainer);
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t handleFlags,
                                             int32_t subsoundIndex, SoundHandle::LoadState loadState)
{
    CheckMainThread("SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance *, const StreamedResource &, UInt32, int, SoundHandle::LoadState)");
    if (instance == nullptr)
        return SoundHandle();
    if (loadState == SoundHandle::kLoadingContainer && (instance->m_Mode & FMOD::NONBLOCKING) == 0)
    {
        // A blocking open is done already.
        instance->m_Sound = instance->m_FSB != nullptr ? GetSubSound(instance->m_FSB, subsoundIndex) : nullptr;
        if (instance->m_Sound == nullptr)
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        loadState = SoundHandle::kLoaded;
    }
    instance->m_HandleFlags = handleFlags;
    instance->m_SubsoundIndex = subsoundIndex;
    instance->m_LoadState = loadState;
    instance->m_Resource = resource;
    // After a nonblocking open m_Sound is still null here, and UpdateLoadState attaches the user
    // data once a subsound is ready.
    if (instance->m_Sound != nullptr)
        SOUND_CHECK(instance->m_Sound->setUserData(&instance->m_UserData), "instance->m_Sound->setUserData(&instance->m_UserData)");
    if (loadState == SoundHandle::kLoaded)
        m_LoadedSounds.PushBack(instance->m_ManagerNode);
    else
        m_LoadingSounds.PushBack(instance->m_ManagerNode);
    if (FMOD::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound)
        SetPrimingLoopPoints(instance->m_Clip, sound);
    // The returned handle raises the count from 1 to 2, so dropping it and its copies brings the
    // sound back to the point where it can be disposed.
    return SoundHandle(instance);
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t handleFlags, SampleClip* clip)
{
    CheckMainThread("static SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance *, UInt32, SampleClip *)");
    SoundManager* manager = GetSoundManager();
    if (instance == nullptr || manager == nullptr)
        return SoundHandle();
    FMOD::Sound* sound = instance->m_Sound != nullptr ? instance->m_Sound : instance->m_FSB;
    if (sound == nullptr)
        return SoundHandle();
    // The sound is put where a fresh open would leave it, so IntegrateFMODSound can look for a
    // subsound and settle the state in the usual way.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    instance->m_Clip = clip;
    return manager->IntegrateFMODSound(instance, StreamedResource(), handleFlags, -1, SoundHandle::kLoadingContainer);
}

void SoundManager::RetryWaitingChannels(SoundHandle::Instance* instance)
{
    CheckMainThread("void SoundManager::RetryWaitingChannels(SoundHandle::Instance *)");
    // Moving a loaded sound back to the loading list makes the next Update try its waiting
    // channels. A disposed sound is left out, as relinking its node would take it off the disposed
    // list and it would not be destroyed.
    if (instance != nullptr && !instance->m_Disposed)
        m_LoadingSounds.PushBack(instance->m_ManagerNode);
}

void SoundManager::UpdateChannels()
{
    CheckMainThread("void SoundManager::UpdateChannels()");
    // The walk holds the next node already, so a channel may unlink itself during its own Update.
    m_AllChannels.ForEach([](SoundChannelInstance* channel) { channel->Update(); });
}

void SoundManager::UnloadClip(const SampleClip* clip)
{
    CheckMainThread("void SoundManager::UnloadClip(const SampleClip *)");
    if (clip == nullptr)
        return;
    const StreamedResource& resource = clip->GetResource();
    auto dispose = [&resource](SoundHandle::Instance* instance) {
        // Dispose stops the channels, empties the handles and moves the sound to the disposed
        // list, which the walks below allow for the current element.
        if (SameResource(instance->m_Resource, resource))
            instance->Dispose();
    };
    m_LoadingSounds.ForEach(dispose);
    m_LoadedSounds.ForEach(dispose);
    // Waits for the disposed sounds to be destroyed, so on return their kit sounds have been
    // released and no longer use the clip's resource.
    FlushDisposedSounds();
}

// Null without an audio manager, so callers check the answer before using it.
SoundManager* GetSoundManager()
{
    AudioManager* m = GetAudioManager();
    return m != nullptr ? m->GetSoundManager() : nullptr;
}
