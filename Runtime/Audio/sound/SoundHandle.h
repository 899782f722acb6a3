#pragma once

// Sound handles: one SoundHandle::Instance per kit sound, counted references
// (SoundHandle) through a shared block that outlives the instance, and the
// user-data record by which kit callbacks find their engine object again.
// Main thread only (CheckMainThread), except CreateSoundInstance.

#include <cstdint>

#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/StreamedResource.h"
#include "Runtime/Utilities/WeakPtr.h"
#include "platform/audio/AudioKit.h"

class SampleClip;
class SoundChannel;
class SoundChannelInstance;
class SoundManager;

// Logs "Function %s may only be called from main thread!" and halts off the
// main thread.
void CheckMainThread(const char* signature);

// Allocation of the sound layer's objects, all under label Audio.
template <class T, class... A>
T* AudioNew(A&&... args)
{
    void* p = ZZ_MALLOC_ALIGNED(kMemAudio, sizeof(T), alignof(T));
    return new (p) T(static_cast<A&&>(args)...);
}
template <class T>
void AudioDelete(T* p)
{
    if (p == nullptr)
        return;
    p->~T();
    ZZ_FREE(kMemAudio, p);
}

// The record attached to kit objects as their user data.
struct SoundUserDataGeneric
{
    uint32_t tag = 0;
    void* owner = nullptr;
    const char* name = nullptr;

    template <class T>
    static const char* GetUserDataString();
    // CRC-32 of the type's name text, computed once per type.
    template <class T>
    static uint32_t GetTag();
    template <class T>
    static SoundUserDataGeneric For(T* owner)
    {
        return SoundUserDataGeneric{GetTag<T>(), owner, GetUserDataString<T>()};
    }
    // The owner when the record belongs to T, else null.
    template <class T>
    static T* OwnerOf(const void* userData)
    {
        const auto* record = static_cast<const SoundUserDataGeneric*>(userData);
        return record != nullptr && record->tag == GetTag<T>() ? static_cast<T*>(record->owner) : nullptr;
    }
};
uint32_t SoundUserDataTag(const char* name);
template <class T>
uint32_t SoundUserDataGeneric::GetTag()
{
    static const uint32_t tag = SoundUserDataTag(GetUserDataString<T>());
    return tag;
}

class SoundHandle;

// What a handle answers through operator->; an empty or invalidated handle
// answers kUnloaded and zeros.
class SoundHandleAPI
{
public:
    int GetLoadState() const;
    float GetLengthMS() const;
    float GetFrequency() const;

private:
    friend class SoundHandle;
    const SoundHandle* m_Handle = nullptr;
};

class SoundHandle
{
public:
    enum LoadState : int32_t
    {
        kUnloaded = 0,
        kLoadingContainer = 1,
        kLoadingSubSound = 2,
        kLoaded = 3,
        kLoadFailed = 4,
    };
    enum : uint32_t
    {
        kHandleFlagSingleChannel = 2,
    };
    class Instance;
    using SharedData = WeakPtr<Instance>::SharedData;

    SoundHandle() = default;
    // Adds a reference to the instance's block.
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    void Release();
    bool IsValid() const { return GetInstance() != nullptr; }
    Instance* GetInstance() const;
    SharedData* GetSharedData() const { return m_Data; }
    bool SharesBlockWith(const SoundHandle& other) const { return m_Data != nullptr && m_Data == other.m_Data; }
    SoundChannel CreateChannel(bool paused);
    const SoundHandleAPI* operator->() const;

private:
    void Assign(SharedData* data);
    SharedData* m_Data = nullptr;
    mutable SoundHandleAPI m_API;
};

class SoundHandle::Instance
{
public:
    Instance(FMOD::MODE mode, SampleClip* clip);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void UpdateLoadState();
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    void Dispose();
    void ReleaseIfNotReferenced();
    int GetReferenceCount() const { return m_SharedData != nullptr ? m_SharedData->GetRefCount() : 0; }

    SoundListNode<Instance> m_ManagerNode{this};
    SoundUserDataGeneric m_UserData;
    int32_t m_SubsoundIndex = -1;
    SoundList<SoundChannelInstance> m_PlayingChannels;
    FMOD::Sound* m_FSB = nullptr;
    FMOD::Sound* m_Sound = nullptr;
    LoadState m_LoadState = kUnloaded;
    uint32_t m_Mode = 0;
    SampleClip* m_Clip = nullptr;
    uint32_t m_HandleFlags = 0;
    StreamedResource m_Resource;
    SoundList<SoundChannelInstance> m_WaitingChannels;
    bool m_Disposed = false;
    SharedData* m_SharedData = nullptr;

private:
    friend class SoundManager;
    void DropSharedData();
};

template <>
inline const char* SoundUserDataGeneric::GetUserDataString<SoundHandle::Instance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
}
template <>
inline const char* SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
}
