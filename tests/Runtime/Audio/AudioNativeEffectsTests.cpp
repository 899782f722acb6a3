// The native effect host: the registry over linked plug-ins, the instance
// state each unit sees, the bridges (failures, side-chain clearing,
// parameters), spatializers and the master tick unit.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioNativeEffects.h"
#include "Runtime/Player/PluginGraphicsEvents.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"

namespace
{
// Exercises the native effect host with fake plug-ins whose callbacks count their calls and record
// what they were given in the shared `g_Calls`. A test builds definitions with `Definition`, then
// either publishes them through `PluginA` and `PluginB` for the registry to collect, or wraps one
// directly in a `NativeEffectEntry`. `CreateNativeEffectDSP` turns an entry into a running unit,
// and mixing blocks through the kit drives its process callback. The callbacks have no other way
// to report back, so `SetUp` resets `g_Calls` and both plug-in arrays before each test.
struct Calls
{
    int creates = 0, releases = 0, processes = 0;
    // Starts at a value no test puts in a side chain, so "never saw a buffer" can be told from
    // "saw a cleared buffer", which reads 0.
    float sideChainSeen = -1.f;
    int lastIndex = -1;
    float lastValue = 0.f;
};
Calls g_Calls;

int CountCreate(NativeEffectState*)
{
    ++g_Calls.creates;
    return 0;
}
// Any non-zero result stands for a plug-in that refuses to start; the value 3 itself does not
// reach the caller of `createDSP`.
int FailCreate(NativeEffectState*)
{
    return 3;
}
int CountRelease(NativeEffectState*)
{
    ++g_Calls.releases;
    return 0;
}
// Notes the first side-chain sample at the moment of processing. This lets a test tell a buffer
// cleared before the callback from one cleared after it.
int Halve(NativeEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    ++g_Calls.processes;
    if (state->sideChainBuffer != nullptr)
        g_Calls.sideChainSeen = state->sideChainBuffer[0];
    // The samples are interleaved, so the count is frames times channels: 1024 stereo frames make
    // 2048 floats. The output channel count is ignored, so the output is taken to have the input's
    // layout.
    for (size_t i = 0; i < size_t(length) * size_t(inChannels); ++i)
        out[i] = in[i] * 0.5f;
    return 0;
}
// Besides passing sound through, its address differs from `Halve`, which lets the registry test
// see which of two equally named definitions was kept.
int Copy(NativeEffectState*, float* in, float* out, unsigned length, int inChannels, int)
{
    std::memcpy(out, in, size_t(length) * size_t(inChannels) * sizeof(float));
    return 0;
}
int SetFloat(NativeEffectState*, int index, float value)
{
    g_Calls.lastIndex = index;
    g_Calls.lastValue = value;
    return 0;
}

NativeEffectDefinition Definition(const char* name, NativeEffectProcessCallback process = &Halve, uint64_t flags = 0)
{
    // Zeroed first, so callbacks and parameter fields that a test does not set are null or 0.
    NativeEffectDefinition d{};
    // The size fields have to match the host's: the registry test sets 100 here and the definition
    // is not listed.
    d.structSize = kNativeEffectDefinitionSize;
    d.parameterStructSize = kNativeEffectParameterDefinitionSize;
    d.flags = flags;
    // Copying at most one byte less than the array leaves the last byte at the zero set above, so
    // a long name is cut but still terminated.
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.create = &CountCreate;
    d.release = &CountRelease;
    d.process = process;
    return d;
}

// Two linked plug-ins, each publishing its own array.
std::vector<void*> g_PluginA, g_PluginB;
// Hands out the vector's own storage on each call. A test can therefore change what a plug-in
// publishes just by editing the vector before the next refresh.
int PluginA(void*** out)
{
    *out = g_PluginA.data();
    return int(g_PluginA.size());
}
int PluginB(void*** out)
{
    *out = g_PluginB.data();
    return int(g_PluginB.size());
}

class NativeEffectsTest : public AudioClipFixture
{
protected:
    void SetUp() override
    {
        g_Calls = {};
        g_PluginA.clear();
        g_PluginB.clear();
        // Drops plug-ins linked earlier, so the fixture starts with none and a test's registry
        // holds only what it links itself.
        CleanupLinkedPlugins();
        AudioClipFixture::SetUp();
    }
    void TearDown() override
    {
        AudioClipFixture::TearDown();
        CleanupLinkedPlugins();
    }
    // `PluginA` is registered before `PluginB`, and the registry test relies on that order to
    // decide which "Gain" comes first.
    void LinkPlugins()
    {
        LinkedPlugin a, b;
        a.getAudioEffectDefinitions = &PluginA;
        b.getAudioEffectDefinitions = &PluginB;
        RegisterLinkedPlugin(a);
        RegisterLinkedPlugin(b);
    }
    // Refreshes the registry as a side effect, so calling this is also how a test makes the host
    // notice an edited plug-in array.
    std::vector<std::string> Names()
    {
        int count = 0;
        NativeEffectEntry** entries = RefreshNativeEffects(count);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(entries[i]->record->definition.name);
        return names;
    }
    // Mixes one block of a unit on a group of its own, fed by a tone.
    FMOD::ChannelGroup* GroupWith(FMOD::DSP* unit)
    {
        FMOD::ChannelGroup* group = nullptr;
        EXPECT_EQ(Kit()->createChannelGroup("fx", &group), FMOD::OK);
        // Attaching the unit to a group is what lets later `MixFrames` calls reach its process
        // callback; the caller does the mixing.
        EXPECT_EQ(group->addDSP(unit, nullptr), FMOD::OK);
        return group;
    }
};

TEST_F(NativeEffectsTest, RegistryKeepsTheFirstOfEachNameAndDropsWhatDisappears)
{
    NativeEffectDefinition first = Definition("Gain"), twin = Definition("Gain", &Copy), other = Definition("Other");
    NativeEffectDefinition broken = Definition("Broken");
    broken.structSize = 100;
    // Three pointers but one usable definition: the one with the wrong size and the null are both
    // passed over.
    g_PluginA = {&first, &broken, nullptr};
    g_PluginB = {&twin, &other};
    LinkPlugins();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Gain", "Other"}));
    int count = 0;
    NativeEffectEntry** entries = RefreshNativeEffects(count);
    ASSERT_EQ(count, 2);
    // `Halve` belongs to `first` and `Copy` to `twin`, so the pointer proves which definition won.
    EXPECT_EQ(entries[0]->record->definition.process, &Halve);
    EXPECT_EQ(entries[0]->record->referenceCount, 1);

    // A running unit keeps its record when its definition leaves.
    FMOD::DSP* unit = CreateNativeEffectDSP(*entries[0], Kit(), nullptr, nullptr);
    ASSERT_NE(unit, nullptr);
    NativeEffectRecord* record = entries[0]->record;
    // One reference is the registry's, the second belongs to the running unit.
    EXPECT_EQ(record->referenceCount, 2);
    // The name is still published (by the twin): the first entry stays.
    g_PluginA.clear();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Gain", "Other"}));
    EXPECT_EQ(RefreshNativeEffects(count)[0]->record, record);
    g_PluginB = {&other};
    EXPECT_EQ(Names(), (std::vector<std::string>{"Other"}));
    // The registry has let go of its reference, so the count falls from 2 to 1 and the unit alone
    // keeps the record alive for the checks below.
    EXPECT_EQ(record->referenceCount, 1);
    GetNativeEffectState(unit);
    EXPECT_EQ(GetNativeEffectState(unit)->record, record);
    ASSERT_EQ(unit->release(), FMOD::OK);
    EXPECT_EQ(g_Calls.releases, 1);
    EXPECT_EQ(GetNativeEffectState(unit), nullptr);

    // With audio disabled nothing is reported and the registry stays.
    m_Manager->SetDisableAudio(true);
    EXPECT_EQ(RefreshNativeEffects(count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(m_Manager->GetNativeEffectRegistry().size(), 1u);
    m_Manager->SetDisableAudio(false);
}

TEST_F(NativeEffectsTest, InstanceStateAndFailingCreate)
{
    NativeEffectDefinition def = Definition("Target", &Halve, kNativeEffectSideChainTarget);
    NativeEffectEntry entry(def);
    Frame(); // the host clock says the audio system runs
    int data = 0;
    float sideChain[4096] = {};
    FMOD::DSP* unit = CreateNativeEffectDSP(entry, Kit(), &data, sideChain);
    ASSERT_NE(unit, nullptr);
    NativeEffectState* state = GetNativeEffectState(unit);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->structSize, 80u);
    EXPECT_EQ(state->hostVersion, 0x10300u);
    // The state points at the shared clock itself rather than at a copy.
    EXPECT_EQ(state->hostData, &AudioHostClock());
    EXPECT_EQ(state->effectData, &data);
    EXPECT_EQ(state->sideChainBuffer, sideChain);
    EXPECT_EQ(state->flags & kNativeEffectStateIsSideChainTarget, kNativeEffectStateIsSideChainTarget);
    EXPECT_EQ(state->flags & kNativeEffectStateIsPlaying, kNativeEffectStateIsPlaying);
    EXPECT_EQ(state->sampleRate, AudioHostClock().outputSampleRate.load());
    // The definition lacks the spatializer flag, so the unit gets no matrix data.
    EXPECT_EQ(state->spatializerData, nullptr);
    EXPECT_EQ(g_Calls.creates, 1);
    ASSERT_EQ(unit->release(), FMOD::OK);
    EXPECT_EQ(entry.record->referenceCount, 1);

    NativeEffectDefinition failing = Definition("Fails");
    failing.create = &FailCreate;
    NativeEffectEntry bad(failing);
    bad.record->description.userdata = nullptr;
    FMOD::DSP* dsp = nullptr;
    NativeEffectState scratch{};
    scratch.structSize = 80;
    scratch.record = bad.record;
    // Works on a copy, so the hand-made state is attached for this one call and the record's own
    // description keeps its null user data.
    FMOD::DSP_DESCRIPTION desc = bad.record->description;
    desc.userdata = &scratch;
    EXPECT_EQ(Kit()->createDSP(&desc, &dsp), FMOD::ERR_UNSUPPORTED); // the kit hears 80
    EXPECT_EQ(CreateNativeEffectDSP(bad, Kit(), nullptr, nullptr), nullptr);
    EXPECT_EQ(bad.record->referenceCount, 1); // nothing left behind
}

// The host clears a side-chain target's buffer once per block: after the
// block when its sources ran in step, before it when a block was skipped.
TEST_F(NativeEffectsTest, SideChainIsClearedBeforeABlockThatFollowsASkippedOne)
{
    NativeEffectDefinition def = Definition("Receive", &Halve, kNativeEffectSideChainTarget);
    NativeEffectEntry entry(def);
    std::vector<float> sideChain(4096, 0.f);
    FMOD::DSP* unit = CreateNativeEffectDSP(entry, Kit(), nullptr, sideChain.data());
    ASSERT_NE(unit, nullptr);
    GroupWith(unit);
    const unsigned block = AudioHostClock().dspBufferLength.load();
    ASSERT_GT(block, 0u);
    zzaudio::MixFrames(Kit(), block); // in step from here
    std::fill(sideChain.begin(), sideChain.end(), 7.f);
    zzaudio::MixFrames(Kit(), block);
    EXPECT_EQ(g_Calls.sideChainSeen, 7.f);
    EXPECT_EQ(sideChain[0], 0.f);
    // The last sample of a stereo block: with a block of 1024 frames this is index 2047. The
    // buffer of 4096 floats must hold at least two per frame.
    EXPECT_EQ(sideChain[block * 2 - 1], 0.f);

    // A block without processing, then stale samples: zeroed first.
    ASSERT_EQ(unit->setBypass(true), FMOD::OK);
    // A bypassed unit gets no process call, so this block leaves it one step behind the mix.
    zzaudio::MixFrames(Kit(), block);
    std::fill(sideChain.begin(), sideChain.end(), 7.f);
    ASSERT_EQ(unit->setBypass(false), FMOD::OK);
    zzaudio::MixFrames(Kit(), block);
    EXPECT_EQ(g_Calls.sideChainSeen, 0.f);
    ASSERT_EQ(unit->release(), FMOD::OK);
}

TEST_F(NativeEffectsTest, SpatializersStartWithIdentityMatrices)
{
    NativeEffectDefinition spatial = Definition("Spatial", &Copy, kNativeEffectSpatializer), plain = Definition("Plain");
    // The plain effect is listed first, so finding "Spatial" shows that the flag is what selects
    // it, not its position.
    g_PluginA = {&plain, &spatial};
    LinkPlugins();
    dynamic_array<NativeEffectEntry*> found(kMemTempAlloc);
    CollectSpatializerEffects(found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(found[0]->record->definition.name, "Spatial");
    NativeSpatializerData* data = nullptr;
    FMOD::DSP* unit = CreateNativeEffectDSP(*found[0], Kit(), nullptr, nullptr, &data);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 16; ++i)
    {
        // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so those hold 1 and the rest
        // 0.
        EXPECT_EQ(data->listenerMatrix[i], i % 5 == 0 ? 1.f : 0.f) << i;
        EXPECT_EQ(data->sourceMatrix[i], i % 5 == 0 ? 1.f : 0.f) << i;
    }
    ASSERT_EQ(unit->release(), FMOD::OK);
}

TEST_F(NativeEffectsTest, ParametersAreCopiedAndForwarded)
{
    std::string text = "How loud";
    NativeEffectParameterDefinition params[2] = {};
    std::strcpy(params[0].name, "Gain");
    std::strcpy(params[0].label, "dB");
    // Points into `text`, which is overwritten once the entry exists. A host that kept only the
    // pointer would then show the new text.
    params[0].description = text.c_str();
    params[0].min = -80.f;
    params[0].max = 10.f;
    params[0].defaultValue = 0.f;
    std::strcpy(params[1].name, "Mix");
    params[1].max = 1.f;
    NativeEffectDefinition def = Definition("Params");
    def.parameterCount = 2;
    def.parameterDefinitions = params;
    def.setFloatParameter = &SetFloat;
    NativeEffectEntry entry(def);
    text.assign("overwritten"); // the host keeps its own copy
    ASSERT_EQ(entry.record->description.numparameters, 2);
    EXPECT_STREQ(entry.record->kitParameters[0].description, "How loud");
    EXPECT_STREQ(entry.record->kitParameters[0].label, "dB");
    // The copied definition is redirected to the record's own array, so it no longer refers to the
    // caller's `params`.
    EXPECT_EQ(entry.record->definition.parameterDefinitions, entry.record->parameters);
    FMOD::DSP* unit = CreateNativeEffectDSP(entry, Kit(), nullptr, nullptr);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->setParameter(0, 50.f), FMOD::OK);
    EXPECT_EQ(g_Calls.lastIndex, 0);
    EXPECT_EQ(g_Calls.lastValue, 10.f); // the kit limits to the copied range
    // Two parameters give the valid indices 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(unit->setParameter(2, 0.f), FMOD::ERR_INVALID_PARAM);
    ASSERT_EQ(unit->release(), FMOD::OK);
}

// The master tick unit is a host instance: it counts every mixed frame.
TEST_F(NativeEffectsTest, MasterDSPRunsThroughTheHost)
{
    NativeEffectState* state = GetNativeEffectState(m_Manager->GetMasterDSP());
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(state->record->definition.name, "MasterDSP");
    // Taken as a starting point because the clock may already have moved; only the difference is
    // checked.
    const uint64_t before = AudioHostClock().dspTick.load();
    const unsigned block = AudioHostClock().dspBufferLength.load();
    zzaudio::MixFrames(Kit(), block * 3);
    EXPECT_EQ(AudioHostClock().dspTick.load() - before, uint64_t(block) * 3);
    // With a block of 1024 frames the clock gains 3072, while the state still shows a gain of
    // 2048, the tick at the start of the third block.
    EXPECT_EQ(state->currentDSPTick, before + uint64_t(block) * 2); // read before its own count
}
} // namespace
