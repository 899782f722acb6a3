#pragma once

// The audio mixer asset: `AudioMixer` holds the serialized mixer (output,
// master group, snapshots, suspend settings, update mode, the constant) and
// owns its runtime; `AudioMixerGroup` and `AudioMixerSnapshot` are the
// objects sources and the mixer refer to, found in the constant by GUID and
// by name. A mixer registers with the audio manager after loading, builds
// its runtime on first need, connects its master group to its output
// (device output or a group of another mixer) and is updated every frame.
// Main thread only.

#include <cstdint>

#include "Runtime/AnimationData/Allocator.h"
#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/GUID.h"
#include "platform/audio/AudioKit.h"

class AudioMixer;
struct AudioMixerRuntime;

class AudioMixerGroup : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioMixerGroup)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit AudioMixerGroup(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : NamedObject(label, mode), m_Children(label)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void AfterLoad(int mode) override;
    AudioMixer* GetAudioMixer() const;

    dynamic_array<PPtr<AudioMixerGroup>> m_Children;
    PPtr<AudioMixer> m_AudioMixer;
    GUID m_GroupID;
};

class AudioMixerSnapshot : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioMixerSnapshot)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit AudioMixerSnapshot(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : NamedObject(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void AfterLoad(int mode) override;

    PPtr<AudioMixer> m_AudioMixer;
    GUID m_SnapshotID;
};

class AudioMixer : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioMixer)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit AudioMixer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioMixer() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void CleanupOnDestroy() override;
    void CheckConsistency() override;
    void Reset() override;

    virtual void OnSnapshotTransition(PPtr<AudioMixerSnapshot> snapshot) {}
    virtual bool SetExposedParameter(const char* name, float value);
    virtual bool ClearExposedParameter(const char* name);
    virtual bool CanSetExposedParameters() const { return true; }
    virtual void EmptyHook() {}
    virtual int StartSnapshotIndex();
    virtual void OnRuntimeCreated() {}
    virtual void ResetToStartSnapshot();
    virtual void ClearExposedParameters();
    // A constant only comes from a file here.
    virtual AudioMixerConstant* GenerateConstant() { return nullptr; }

    bool EnsureRuntime();
    void ApplyMuteAndSolo();
    void ApplyEffectBypass();
    void ConnectOutputs();
    void ConnectToOutput();
    void ReRouteSources();
    FMOD::ChannelGroup* FindGroupChannelGroup(const GUID& groupGUID);
    void ResumeOutputChain();
    int FindSnapshotIndex(PPtr<AudioMixerSnapshot> snapshot);
    void TransitionToSnapshot(PPtr<AudioMixerSnapshot> snapshot);
    void UpdateMixer(float deltaTime);
    void ReleaseRuntime();
    void TearDown();

    // The mixer whose group receives this one's output, or null.
    AudioMixer* GetOutputMixer() const;
    // Whether this mixer's output group belongs to `target`.
    bool OutputsInto(const AudioMixer& target) const;
    // Whether following the output groups from here comes back here.
    bool OutputChainReturnsToItself() const;

    zuzuvoz::memory::ZuzuvozAllocator& GetAllocator() { return m_Allocator; }
    AudioMixerConstant* GetConstant() const { return m_MixerConstant; }
    AudioMixerRuntime* GetRuntime() const { return m_Runtime; }
    // Takes a constant made through GetAllocator(); a constant that fails
    // its checks is refused (freed) with an error.
    bool SetConstant(AudioMixerConstant* constant);

    zuzuvoz::memory::ZuzuvozAllocator m_Allocator;
    PPtr<AudioMixerGroup> m_MasterGroup;
    dynamic_array<PPtr<AudioMixerSnapshot>> m_Snapshots;
    PPtr<AudioMixerSnapshot> m_StartSnapshot;
    SoundListNode<AudioMixer> m_MixerNode{this};
    PPtr<AudioMixerGroup> m_OutputGroup;
    float m_SuspendThreshold = -80.f;
    bool m_EnableSuspend = true;
    int32_t m_UpdateMode = 0;

private:
    void FreeConstant();

    AudioMixerConstant* m_MixerConstant = nullptr;
    AudioMixerRuntime* m_Runtime = nullptr;
    bool m_TearingDown = false;
};

void RegisterAudioMixerClasses();
