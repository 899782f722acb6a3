#pragma once

// The live form of one mixer: a kit channel group per mixer group, effect
// units in each group's chain, side-chain buffers and wet/dry connections,
// built from the mixer's constant; once per frame it evaluates the mixer
// parameters (snapshot transition, exposed overrides) and pushes what
// changed into the kit. It suspends the whole mixer when nothing plays and
// the output stayed quiet, and resumes when a source starts. Main thread;
// the units run on the kit's mixer thread.

#include <cstdint>

#include "Runtime/AnimationData/Allocator.h"
#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Audio/mixer/AudioMixerUnits.h"
#include "platform/audio/AudioKit.h"

struct NativeEffectEntry;

// Transition curves of the snapshots.
enum MixerTransitionType : uint32_t
{
    kMixerTransitionLinear = 0,
    kMixerTransitionSmoothStep = 1,
    kMixerTransitionSquared = 2,
    kMixerTransitionSquareRoot = 3,
    kMixerTransitionJumpAtStart = 4,
    kMixerTransitionJumpAtEnd = 5,
};

// -80 dB and below are silence; above, the fast base-2 exponential.
float MixerDBToGain(float dB);
// The value a curve gives between start s and target t at progress p.
float MixerTransitionValue(uint32_t type, float s, float t, float p);

struct AudioMixerRuntime
{
    uint32_t groupCount;
    FMOD::ChannelGroup** groupChannelGroups;
    FMOD::DSP** groupMeterUnits;
    MixerFaderState* embeddedFaderStates;
    MixerFaderState* meterStates;
    uint32_t effectCount;
    MixerEffectRuntime* effects;
    uint32_t parameterCount;
    float* startValues;
    float* currentValues;
    float* appliedValues;
    uint8_t* changedFlags;
    uint32_t overrideCount;
    float* overrides;
    float progress;
    float duration;
    int32_t targetSnapshot;
    uint8_t* groupMutedFlags;
    FMOD::ChannelGroup* muteGroup;
    float* sideChainPool;
    uint32_t sideChainSliceLength; // floats: DSP buffer length x output channels
    uint32_t sampleRate;
    const AudioMixerConstant* constant;

    static AudioMixerRuntime* Create(const AudioMixerConstant& constant, FMOD::System* system, zuzuvoz::memory::Allocator& allocator,
                                     int startSnapshotIndex, bool suspendEnabled);
    static void Update(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, FMOD::System* system, float deltaTime,
                       float suspendThreshold);
    static void SetTargetSnapshot(AudioMixerRuntime& runtime, int snapshotIndex, float duration);
    static void SetOverride(AudioMixerRuntime& runtime, int exposedIndex, float value);
    static void ClearOverride(AudioMixerRuntime& runtime, int exposedIndex);
    static void ClearOverrides(const AudioMixerConstant& constant, AudioMixerRuntime& runtime);
    static void SetGroupMuted(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, int groupIndex, bool muted);
    static void ApplyBypass(const AudioMixerConstant& constant, AudioMixerRuntime& runtime);
    // The muted state of every group from the constant's flags: with any
    // group soloed, every group outside a soloed branch; else every group
    // in a muted branch.
    static void ApplyMuteAndSolo(const AudioMixerConstant& constant, AudioMixerRuntime& runtime);
    // None for a GUID the constant lacks; the mute group for a muted group.
    static FMOD::ChannelGroup* GetGroupChannelGroup(const AudioMixerConstant& constant, AudioMixerRuntime& runtime,
                                                    const GUID& groupGUID);
    static void AttachMaster(AudioMixerRuntime& runtime, FMOD::ChannelGroup* parent);
    static void SetSuspended(AudioMixerRuntime& runtime, bool suspend);
    static bool IsAnythingPlaying(FMOD::ChannelGroup* group);
    static void Release(AudioMixerRuntime* runtime, const AudioMixerConstant& constant, FMOD::System* system,
                        zuzuvoz::memory::Allocator& allocator);
    static NativeEffectEntry* FindPluginDefinition(const AudioMixerConstant& constant, int32_t type);
    static int FindGroupIndex(const AudioMixerConstant& constant, const GUID& groupGUID);
    static bool IsSuspended(const AudioMixerRuntime& runtime);
};
