// The mixer constant: its stored form through every reader, the shared
// counts, the lookups by name hash, the plug-in names, and the invariants a
// loaded constant must meet.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "tests/Runtime/AnimationData/BlockRoundTrip.h"
#include "tests/Runtime/Audio/MixerConstantBuilder.h"
#include "tests/support/LogCapture.h"

namespace
{
using namespace mixertest;

// `at` is a byte offset, not a word index, and nothing checks it, so at + 4 must not exceed the
// buffer's size. Copying the bytes avoids reading a uint32_t through a pointer that may be
// misaligned. The result is in the host's byte order.
uint32_t Word(const dynamic_array<uint8_t>& bytes, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

TEST(AudioMixerConstantTest, OneGroupOneSnapshotRoundTripsWithTheGroupCountStoredTwice)
{
    Built b;
    Build(b, 1, {"Snapshot"}, 2);
    // Mute and bypassEffects are set while solo stays false, so a reader that shifted or swapped
    // the flags would fail the checks below.
    b.c->groups[0].mute = true;
    b.c->groups[0].bypassEffects = true;
    // A non-zero value makes the loss visible: the copy must come back with 0.
    b.c->snapshots[0].defaultTransitionType = 5; // not stored
    animtest::ExpectBlockRoundTrips<AudioMixerConstant>(*b.c, [](AudioMixerConstant& copy, animtest::Reader) {
        // The ASSERT leaves only this lambda, before groups[0] is indexed in a copy that has no
        // groups; the rest of the test still runs.
        ASSERT_EQ(copy.groupCount, 1u);
        EXPECT_TRUE(copy.groups[0].mute);
        EXPECT_FALSE(copy.groups[0].solo);
        EXPECT_TRUE(copy.groups[0].bypassEffects);
        EXPECT_EQ(copy.groupGUIDs[0].value.data[0], 100u);
        ASSERT_EQ(copy.snapshotCount, 1u);
        EXPECT_EQ(copy.snapshots[0].defaultTransitionType, 0u);
        EXPECT_EQ(copy.snapshots[0].values[1], 1.f);
        EXPECT_STREQ(copy.groupNameBuffer.Get(), "Master");
        EXPECT_TRUE(AudioMixerConstant::Validate(copy));
    });

    dynamic_array<uint8_t> bytes = animtest::WriteBlock(*b.c);
    // count, a 16-byte group, the count again, a 16-byte GUID, no effects twice.
    EXPECT_EQ(Word(bytes, 0), 1u);
    EXPECT_EQ(Word(bytes, 4), 0xFFFFFFFFu); // parent -1
    EXPECT_EQ(bytes[16], 1);                // mute
    EXPECT_EQ(bytes[18], 1);                // bypassEffects
    EXPECT_EQ(bytes[19], 0);                // padding
    // The first count takes bytes 0 to 3 and the group 4 to 19, so the repeated count starts at
    // 20. The GUID then fills 24 to 39, which puts the two effect counts at 40 and 44.
    EXPECT_EQ(Word(bytes, 20), 1u);
    EXPECT_EQ(Word(bytes, 24), 100u);
    EXPECT_EQ(Word(bytes, 40), 0u);
    EXPECT_EQ(Word(bytes, 44), 0u);
    // Name buffers are runs of single chars of any length, yet the block as a whole must end on a
    // 4-byte boundary.
    EXPECT_EQ(bytes.size() % 4, 0u);

    TypeTree tree;
    animtest::BuildBlockTree(*b.c, tree);
    const std::string dump = animtest::DumpTree(tree);
    // Each needle only has to occur somewhere in the dump; order and nesting are not checked.
    for (const char* needle : {"groups:vector", "data:GroupConstant", "groupGUIDs:vector", "data:GUID", "data[0]:unsigned int",
                               "parentConstantIndex:int", "bypassEffects:bool", "numSideChainBuffers:unsigned int",
                               "data:SnapshotConstant", "nameHash:unsigned int", "groupNameBuffer:vector", "data:char",
                               "exposedParameterIndices:vector"})
        EXPECT_NE(dump.find(needle), std::string::npos) << needle;
}

TEST(AudioMixerConstantTest, EffectsAndTransitionsRoundTripAndDefaultsApplyToNewElements)
{
    Built b;
    Build(b, 2, {"A", "B"}, 4);
    AudioMixerConstant& c = *b.c;
    c.effectCount = 2;
    EffectConstant* e = NewBlockArray<EffectConstant>(2, b.arena);
    // Checked before the fields are filled in, because these are the values a new element has
    // until someone sets it.
    EXPECT_EQ(e[0].type, -1);
    EXPECT_EQ(e[0].sendTargetEffectIndex, 0xFFFFFFFFu);
    e[0].type = kMixerEffectReceive;
    e[0].groupConstantIndex = 1;
    e[1].type = kMixerEffectSend;
    e[1].groupConstantIndex = 0;
    // The target is an index into effects, not into groups: effect 1 in group 0 feeds effect 0,
    // the receive in group 1.
    e[1].sendTargetEffectIndex = 0;
    e[1].wetMixLevelIndex = 3;
    e[1].bypass = true;
    e[1].parameterIndexCount = 2;
    e[1].parameterIndices.Set(Array<uint32_t>(b.arena, {2, 1}));
    c.effects.Set(e);
    c.effectGUIDs.Set(NewBlockArray<AudioMixerGUID>(2, b.arena));
    c.numSideChainBuffers = 1;
    c.snapshots[1].transitionCount = 2;
    // Types and indices are parallel arrays, both transitionCount long: parameter 3 moves by curve
    // 1 and parameter 0 by curve 4.
    c.snapshots[1].transitionTypes.Set(Array<uint32_t>(b.arena, {1, 4}));
    c.snapshots[1].transitionIndices.Set(Array<uint32_t>(b.arena, {3, 0}));
    c.exposedParameterCount = 1;
    c.exposedParameterNames.Set(Array<uint32_t>(b.arena, {AudioMixerNameHash("Volume")}));
    // The exposed entry sits at position 0 and points at parameter 2. FindExposedParameter returns
    // the position, so the check below expects 0 and not 2.
    c.exposedParameterIndices.Set(Array<uint32_t>(b.arena, {2}));
    // Neither effect is a plug-in, so this name goes unused; Validate accepts names that no effect
    // refers to.
    SetNames(b.arena, c.pluginEffectNameBufferSize, c.pluginEffectNameBuffer, {"Echo"});
    ASSERT_TRUE(AudioMixerConstant::Validate(c));
    animtest::ExpectBlockRoundTrips<AudioMixerConstant>(c, [](AudioMixerConstant& copy, animtest::Reader) {
        ASSERT_EQ(copy.effectCount, 2u);
        EXPECT_EQ(copy.effects[1].sendTargetEffectIndex, 0u);
        EXPECT_TRUE(copy.effects[1].bypass);
        ASSERT_EQ(copy.effects[1].parameterIndexCount, 2u);
        EXPECT_EQ(copy.effects[1].parameterIndices[0], 2u);
        ASSERT_EQ(copy.snapshots[1].transitionCount, 2u);
        EXPECT_EQ(copy.snapshots[1].transitionIndices[0], 3u);
        EXPECT_EQ(copy.snapshots[1].transitionTypes[1], 4u);
        EXPECT_EQ(AudioMixerConstant::FindExposedParameter(copy, "Volume"), 0);
    });
}

TEST(AudioMixerConstantTest, LookupsTakeTheFirstMatchByNameHash)
{
    Built b;
    Build(b, 1, {"Calm", "Loud", "Calm"}, 1);
    AudioMixerConstant& c = *b.c;
    EXPECT_EQ(AudioMixerConstant::FindSnapshot(c, "Calm"), 0);
    EXPECT_EQ(AudioMixerConstant::FindSnapshot(c, "Loud"), 1);
    EXPECT_EQ(AudioMixerConstant::FindSnapshot(c, "calm"), -1);
    // The standard CRC-32 check value.
    EXPECT_EQ(AudioMixerNameHash("123456789"), 0xCBF43926u);

    c.exposedParameterCount = 2;
    c.exposedParameterNames.Set(Array<uint32_t>(b.arena, {AudioMixerNameHash("Music"), AudioMixerNameHash("Music")}));
    c.exposedParameterIndices.Set(Array<uint32_t>(b.arena, {0, 0}));
    EXPECT_EQ(AudioMixerConstant::FindExposedParameter(c, "Music"), 0);
    EXPECT_EQ(AudioMixerConstant::FindExposedParameter(c, "Voice"), -1);
    EXPECT_EQ(AudioMixerConstant::FindExposedParameter(c, ""), -1);

    SetNames(b.arena, c.pluginEffectNameBufferSize, c.pluginEffectNameBuffer, {"First", "Second", "Third"});
    // Plug-in types count up from 1000, and type - 1000 picks the name: 1002 gives entry 2,
    // "Third". With three names, 1003 is past the end and 999 is below the range, and both give
    // null.
    EXPECT_STREQ(AudioMixerConstant::PluginEffectName(c, 1000), "First");
    EXPECT_STREQ(AudioMixerConstant::PluginEffectName(c, 1002), "Third");
    EXPECT_EQ(AudioMixerConstant::PluginEffectName(c, 1003), nullptr);
    EXPECT_EQ(AudioMixerConstant::PluginEffectName(c, 999), nullptr);
}

// Constants the runtime could not be built from are refused with an error.
TEST(AudioMixerConstantTest, BrokenInvariantsAreRefused)
{
    struct Case
    {
        const char* what;
        // Damages one rule in a constant that was valid until then.
        std::function<void(Built&)> breakIt;
    };
    // The base has three groups, two snapshots and three values, so group and value indices run
    // from 0 to 2. A volume index of 3 is just one too far. In the cycle case both parents are in
    // range, but 1 and 2 point at each other and never reach the master.
    const std::vector<Case> cases = {
        {"no groups", [](Built& b) { b.c->groupCount = 0; }},
        {"no snapshots", [](Built& b) { b.c->snapshotCount = 0; }},
        {"master with a parent", [](Built& b) { b.c->groups[0].parentConstantIndex = 1; }},
        {"parent out of range", [](Built& b) { b.c->groups[2].parentConstantIndex = 7; }},
        {"parents in a cycle", [](Built& b) { b.c->groups[1].parentConstantIndex = 2, b.c->groups[2].parentConstantIndex = 1; }},
        {"volume index", [](Built& b) { b.c->groups[1].volumeIndex = 3; }},
        {"snapshot value count", [](Built& b) { b.c->snapshots[1].valueCount = 2; }},
        {"group names", [](Built& b) { SetNames(b.arena, b.c->groupNameBufferSize, b.c->groupNameBuffer, {"Master"}); }},
        {"effect group", [](Built& b) {
             b.c->effectCount = 1;
             b.c->effects.Set(NewBlockArray<EffectConstant>(1, b.arena));
             b.c->effects[0].groupConstantIndex = 3;
         }},
        {"side-chain buffers", [](Built& b) {
             b.c->effectCount = 1;
             b.c->effects.Set(NewBlockArray<EffectConstant>(1, b.arena));
             b.c->effects[0].groupConstantIndex = 0;
             // This type needs a side-chain buffer, and the case adds none to numSideChainBuffers.
             b.c->effects[0].type = kMixerEffectDuckVolume;
         }},
        {"plug-in name", [](Built& b) {
             b.c->effectCount = 1;
             b.c->effects.Set(NewBlockArray<EffectConstant>(1, b.arena));
             b.c->effects[0].groupConstantIndex = 0;
             // Type 1000 asks for the first plug-in name, and the case supplies no names.
             b.c->effects[0].type = 1000;
         }},
        {"send target", [](Built& b) {
             b.c->effectCount = 1;
             b.c->effects.Set(NewBlockArray<EffectConstant>(1, b.arena));
             b.c->effects[0].groupConstantIndex = 0;
             b.c->effects[0].type = kMixerEffectSend;
             // Index 0 is within the one-element array, so a range check alone would pass; the
             // send names itself, which is not a receive.
             b.c->effects[0].sendTargetEffectIndex = 0;
         }},
    };
    for (const Case& k : cases)
    {
        // Built afresh for each case, so no damage carries over to the next.
        Built b;
        Build(b, 3, {"A", "B"}, 3);
        // Shows that the base is valid, so the refusal below can only come from breakIt.
        ASSERT_TRUE(AudioMixerConstant::Validate(*b.c));
        k.breakIt(b);
        // Capture starts just before the second Validate, so the single entry expected is that
        // call's own error.
        LogCapture log;
        EXPECT_FALSE(AudioMixerConstant::Validate(*b.c)) << k.what;
        EXPECT_EQ(log.Entries().size(), 1u) << k.what;
    }

    // A stored pair whose two counts differ does not fit one count.
    Built b;
    Build(b, 2, {"A"}, 2);
    dynamic_array<uint8_t> bytes = animtest::WriteBlock(*b.c);
    const uint32_t three = 3;
    // The offset skips the first count and two 16-byte groups: 4 + 32 = 36. The first count still
    // says 2, and the reader must return null rather than choose between them.
    std::memcpy(bytes.data() + 4 + 2 * 16, &three, 4); // the second group count
    ChainedAllocator arena;
    EXPECT_EQ(animtest::ReadBlock<AudioMixerConstant>(bytes, nullptr, animtest::kPlain, arena), nullptr);
}
} // namespace
