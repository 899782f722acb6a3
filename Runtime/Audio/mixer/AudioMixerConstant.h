#pragma once

// The read-only description a mixer runs from: its group tree, every
// group's effects, the snapshots with one value per mixer parameter, the
// GUIDs and names that tie the asset objects to the runtime, the plug-in
// effect names and the exposed parameters. One in-place block the mixer
// allocates through its own allocator; read by the runtime and the mixer's
// lookups, never written after loading.
//
// Every per-frame quantity (a group's volume and pitch, an effect's wet
// level, each effect parameter) is a mixer parameter: an index into every
// snapshot's values.

#include <cstdint>

#include "Runtime/AnimationData/Blocks.h"
#include "Runtime/Utilities/GUID.h"

// The serialized "GUID": four unsigned words.
struct AudioMixerGUID
{
    GUID value;
    static const char* GetTypeString() { return "GUID"; }
    static constexpr size_t kStreamBytes = 16;
    template <class TF> void Transfer(TF& t)
    {
        zuzuvoz::TransferBlockField(t, value.data[0], "data[0]");
        zuzuvoz::TransferBlockField(t, value.data[1], "data[1]");
        zuzuvoz::TransferBlockField(t, value.data[2], "data[2]");
        zuzuvoz::TransferBlockField(t, value.data[3], "data[3]");
    }
};

struct GroupConstant
{
    int32_t parentConstantIndex = -1; // negative for the master group
    uint32_t volumeIndex = 0;         // dB
    uint32_t pitchIndex = 0;          // frequency ratio
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;
    static const char* GetTypeString() { return "GroupConstant"; }
    static constexpr size_t kStreamBytes = 16;
    template <class TF> void Transfer(TF& t)
    {
        zuzuvoz::TransferBlockField(t, parentConstantIndex, "parentConstantIndex");
        zuzuvoz::TransferBlockField(t, volumeIndex, "volumeIndex");
        zuzuvoz::TransferBlockField(t, pitchIndex, "pitchIndex");
        zuzuvoz::TransferBlockField(t, mute, "mute");
        zuzuvoz::TransferBlockField(t, solo, "solo");
        zuzuvoz::TransferBlockField(t, bypassEffects, "bypassEffects");
        t.Align();
    }
};

// Effect type codes below 0; 1 to 999 are the kit's own, 1000 and above
// the plug-ins named in "pluginEffectNameBuffer".
enum MixerEffectType : int32_t
{
    kMixerEffectDuckVolume = -5,
    kMixerEffectReceive = -4,
    kMixerEffectSend = -3,
    kMixerEffectAttenuation = -2,
    kMixerEffectMixingUnit = -1,
    kMixerEffectFirstPlugin = 1000,
};

constexpr uint32_t kMixerNoIndex = 0xFFFFFFFFu;

struct EffectConstant
{
    int32_t type = kMixerEffectMixingUnit;
    uint32_t groupConstantIndex = kMixerNoIndex;
    uint32_t sendTargetEffectIndex = kMixerNoIndex;
    uint32_t wetMixLevelIndex = kMixerNoIndex;
    uint32_t prevEffectIndex = kMixerNoIndex;
    bool bypass = false;
    uint32_t parameterIndexCount = 0;
    zuzuvoz::OffsetPtr<uint32_t> parameterIndices;
    static const char* GetTypeString() { return "EffectConstant"; }
    static constexpr size_t kStreamBytes = 28;
    template <class TF> void Transfer(TF& t)
    {
        zuzuvoz::TransferBlockField(t, type, "type");
        zuzuvoz::TransferBlockField(t, groupConstantIndex, "groupConstantIndex");
        zuzuvoz::TransferBlockField(t, sendTargetEffectIndex, "sendTargetEffectIndex");
        zuzuvoz::TransferBlockField(t, wetMixLevelIndex, "wetMixLevelIndex");
        zuzuvoz::TransferBlockField(t, prevEffectIndex, "prevEffectIndex");
        zuzuvoz::TransferBlockField(t, bypass, "bypass");
        t.Align();
        zuzuvoz::TransferBlockArray(t, parameterIndexCount, parameterIndices, "parameterIndices");
    }
    template <class W> void BlobLinks(W& w) const { w.Link(parameterIndices, parameterIndexCount); }
};

struct SnapshotConstant
{
    uint32_t nameHash = 0;
    uint32_t valueCount = 0;
    zuzuvoz::OffsetPtr<float> values;
    // Not stored: the curve of every parameter without its own entry.
    uint32_t defaultTransitionType = 0;
    // One count serves "transitionTypes" and "transitionIndices".
    uint32_t transitionCount = 0;
    zuzuvoz::OffsetPtr<uint32_t> transitionTypes;
    zuzuvoz::OffsetPtr<uint32_t> transitionIndices;
    static const char* GetTypeString() { return "SnapshotConstant"; }
    static constexpr size_t kStreamBytes = 16;
    template <class TF> void Transfer(TF& t);
    template <class W> void BlobLinks(W& w) const
    {
        w.Link(values, valueCount);
        w.Link(transitionTypes, transitionCount);
        w.Link(transitionIndices, transitionCount);
    }
};

struct AudioMixerConstant
{
    // One count serves "groups" and "groupGUIDs".
    uint32_t groupCount = 0;
    zuzuvoz::OffsetPtr<GroupConstant> groups;
    zuzuvoz::OffsetPtr<AudioMixerGUID> groupGUIDs;
    // One count serves "effects" and "effectGUIDs".
    uint32_t effectCount = 0;
    zuzuvoz::OffsetPtr<EffectConstant> effects;
    zuzuvoz::OffsetPtr<AudioMixerGUID> effectGUIDs;
    uint32_t numSideChainBuffers = 0;
    // One count serves "snapshots" and "snapshotGUIDs".
    uint32_t snapshotCount = 0;
    zuzuvoz::OffsetPtr<SnapshotConstant> snapshots;
    zuzuvoz::OffsetPtr<AudioMixerGUID> snapshotGUIDs;
    uint32_t groupNameBufferSize = 0;
    zuzuvoz::OffsetPtr<char> groupNameBuffer;
    uint32_t snapshotNameBufferSize = 0;
    zuzuvoz::OffsetPtr<char> snapshotNameBuffer;
    uint32_t pluginEffectNameBufferSize = 0;
    zuzuvoz::OffsetPtr<char> pluginEffectNameBuffer;
    // One count serves both exposed-parameter arrays.
    uint32_t exposedParameterCount = 0;
    zuzuvoz::OffsetPtr<uint32_t> exposedParameterNames;
    zuzuvoz::OffsetPtr<uint32_t> exposedParameterIndices;

    static const char* GetTypeString() { return "AudioMixerConstant"; }
    template <class TF> void Transfer(TF& t);
    template <class W> void BlobLinks(W& w) const
    {
        w.Link(groups, groupCount);
        w.Link(groupGUIDs, groupCount);
        w.Link(effects, effectCount);
        w.Link(effectGUIDs, effectCount);
        w.Link(snapshots, snapshotCount);
        w.Link(snapshotGUIDs, snapshotCount);
        w.Link(groupNameBuffer, groupNameBufferSize);
        w.Link(snapshotNameBuffer, snapshotNameBufferSize);
        w.Link(pluginEffectNameBuffer, pluginEffectNameBufferSize);
        w.Link(exposedParameterNames, exposedParameterCount);
        w.Link(exposedParameterIndices, exposedParameterCount);
    }

    // The parameter count: the values of snapshot 0 (0 without snapshots).
    uint32_t GetParameterCount() const { return snapshotCount != 0 ? snapshots[0].valueCount : 0; }

    // First snapshot whose name hash is the name's, or -1.
    static int FindSnapshot(const AudioMixerConstant& constant, const char* name);
    // First exposed parameter whose name hash is the name's, or -1.
    static int FindExposedParameter(const AudioMixerConstant& constant, const char* name);
    // The name of plug-in effect type 1000 + k, or null when the buffer
    // holds no such name or the type is below 1000.
    static const char* PluginEffectName(const AudioMixerConstant& constant, int32_t type);
    // The i-th name of a zero-ended name buffer, or null.
    static const char* NameAt(const char* buffer, uint32_t size, uint32_t index);
    // Frees every element array, then the block; accepts null.
    static void Free(AudioMixerConstant* constant, zuzuvoz::memory::Allocator& allocator);
    // An empty constant (all counts 0) from the allocator.
    static AudioMixerConstant* CreateEmpty(zuzuvoz::memory::Allocator& allocator);
    // Whether the runtime can be built from it (groups, parents, snapshots,
    // every index, names, side-chain buffers); logs the first fault.
    static bool Validate(const AudioMixerConstant& constant);
};

// The name hash of mixer names: the standard CRC-32 of the bytes.
uint32_t AudioMixerNameHash(const char* name);

template <class TF> void SnapshotConstant::Transfer(TF& t)
{
    zuzuvoz::TransferBlockField(t, nameHash, "nameHash");
    zuzuvoz::TransferBlockArray(t, valueCount, values, "values");
    uint32_t typeCount = transitionCount, indexCount = transitionCount;
    zuzuvoz::TransferBlockArray(t, typeCount, transitionTypes, "transitionTypes");
    zuzuvoz::TransferBlockArray(t, indexCount, transitionIndices, "transitionIndices");
    if constexpr (zuzuvoz::kIsStreamReadTransfer<TF> || zuzuvoz::kIsConvertingTransfer<TF>)
    {
        defaultTransitionType = 0;
        transitionCount = indexCount;
        // Both arrays are read through one count: differing counts do not fit.
        if (typeCount != indexCount)
            zuzuvoz::RefuseStoredData(t);
    }
}

template <class TF> void AudioMixerConstant::Transfer(TF& t)
{
    using namespace zuzuvoz;
    uint32_t a = groupCount, b = groupCount;
    TransferBlockArray(t, a, groups, "groups");
    TransferBlockArray(t, b, groupGUIDs, "groupGUIDs");
    uint32_t c = effectCount, d = effectCount;
    TransferBlockArray(t, c, effects, "effects");
    TransferBlockArray(t, d, effectGUIDs, "effectGUIDs");
    TransferBlockField(t, numSideChainBuffers, "numSideChainBuffers");
    uint32_t e = snapshotCount, f = snapshotCount;
    TransferBlockArray(t, e, snapshots, "snapshots");
    TransferBlockArray(t, f, snapshotGUIDs, "snapshotGUIDs");
    TransferBlockArray(t, groupNameBufferSize, groupNameBuffer, "groupNameBuffer");
    t.Align();
    TransferBlockArray(t, snapshotNameBufferSize, snapshotNameBuffer, "snapshotNameBuffer");
    t.Align();
    TransferBlockArray(t, pluginEffectNameBufferSize, pluginEffectNameBuffer, "pluginEffectNameBuffer");
    t.Align();
    uint32_t g = exposedParameterCount, h = exposedParameterCount;
    TransferBlockArray(t, g, exposedParameterNames, "exposedParameterNames");
    TransferBlockArray(t, h, exposedParameterIndices, "exposedParameterIndices");
    if constexpr (kIsStreamReadTransfer<TF> || kIsConvertingTransfer<TF>)
    {
        // The count read last stands; pairs that disagree do not fit one count.
        groupCount = b;
        effectCount = d;
        snapshotCount = f;
        exposedParameterCount = h;
        if (a != b || c != d || e != f || g != h)
            RefuseStoredData(t);
    }
}
