// The audio source's stored form: field order and layout, every reader,
// the limits applied after loading and by Reset, and the conversions of
// older stored forms.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"

namespace
{
// The alias gives these tests a suite name of their own while they run on the shared clip fixture,
// which supplies NewClip and NewTestObject.
typedef AudioClipFixture AudioSourceSerializeTest;

// The few fields an older component wrote, under that component's version.
struct OldSource
{
    // Version2CurvesAreDividedByMaxDistanceButNotTheReverbMix keeps this 2, while the 2D clip test
    // overwrites it with 3 or 4, so one struct stands for several stored versions.
    int version = 2;
    PPtr<AudioClip> clip;
    float maxDistance = 100.f;
    AnimationCurve rolloff, panLevel, spread, reverbZoneMix;

    static const char* GetTypeString() { return "AudioSource"; }
    // The field names must stay spelled as in the component's own list, checked in the first test
    // below, because the tree built from this struct is all that tells the converting reader which
    // stored value is which.
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(clip, "m_audioClip");
        t.Transfer(maxDistance, "MaxDistance");
        t.Transfer(rolloff, "rolloffCustomCurve");
        t.Transfer(panLevel, "panLevelCustomCurve");
        t.Transfer(spread, "spreadCustomCurve");
        t.Transfer(reverbZoneMix, "reverbZoneMixCustomCurve");
    }
};

// This form has no curves and no MaxDistance. The conversion therefore has to build the rolloff
// from the factors, and the distances in the result are scaled by the component's own default of
// 500.
struct Version1Source
{
    // With these defaults the old law is 1 / distance held between 0 and 1, which is what the
    // expected keys in the version 1 test are worked out from.
    float volume = 1.f, pitch = 1.f, minVolume = 0.f, maxVolume = 1.f, rolloffFactor = 1.f;
    bool loop = true;
    static const char* GetTypeString() { return "AudioSource"; }
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(volume, "m_Volume");
        t.Transfer(pitch, "m_Pitch");
        t.Transfer(minVolume, "m_MinVolume");
        t.Transfer(maxVolume, "m_MaxVolume");
        t.Transfer(rolloffFactor, "m_RolloffFactor");
        t.Transfer(loop, "Loop");
    }
};

// Produces a current AudioSource from an old struct: the struct is written to memory, its layout
// is described by a type tree, and the component reads the bytes through that tree. The parameter
// is a non-const reference because Transfer is a non-const member.
template <class Old> AudioSource* ReadOld(Old& old)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, "AudioSource");
    // The writer must be completed before bytes is read, since bytes.size() below gives the reader
    // its end.
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    BuildTypeTreeOf(old, "AudioSource", tree, 0);
    AudioSource* source = NewTestObject<AudioSource>();
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer transfer(cache, 0, bytes.size(), tree.Root(), 0);
    source->VirtualRedirectTransfer(transfer);
    // Runs after the read, so callers see converted values with the limits applied and empty
    // curves filled, not the raw result of the transfer.
    source->CheckConsistency();
    return source;
}

// Most fields get a value other than their default, so a field that is skipped or swapped shows up
// in the copy. The same object then serves the name list, the byte count and the round trips.
TEST_F(AudioSourceSerializeTest, StoredFieldsFollowTheComponentInOrderAndRoundTripBitForBit)
{
    AudioClip* clip = NewClip("");
    AudioSource* source = NewTestObject<AudioSource>();
    source->m_AudioClip = PPtr<AudioClip>(clip);
    source->m_PlayOnAwake = false;
    source->m_Volume = 0.25f;
    source->m_Pitch = -1.5f;
    source->m_Loop = source->m_Spatialize = source->m_BypassReverbZones = true;
    source->m_Priority = 7;
    source->m_DopplerLevel = 2.5f;
    source->m_MinDistance = 3.f;
    source->m_MaxDistance = 40.f;
    source->m_Pan2D = -0.75f;
    source->m_RolloffMode = kRolloffCustom;
    source->m_RolloffCustomCurve.AddKey(Keyframe(0.f, 1.f, 0.5f, -0.5f));
    source->m_RolloffCustomCurve.AddKey(Keyframe(0.7f, 0.1f, -2.f, 3.f));
    source->m_RolloffCustomCurve.preInfinity = 0;
    source->m_RolloffCustomCurve.postInfinity = 1;
    source->m_SpreadCustomCurve.rotationOrder = 2;

    TypeTree tree;
    BuildTypeTree(*source, tree, 0);
    EXPECT_EQ(tree.Root().Node().version, 4);
    std::vector<std::string> names;
    // Walks the direct children of the root, so the names inside the pointers and curves do not
    // appear in the list.
    for (TypeTreeIterator n = tree.Root().FirstChild(); n; n = n.NextSibling())
        names.push_back(n.Name());
    const std::vector<std::string> expected{
        "m_GameObject", "m_Enabled", "OutputAudioMixerGroup", "m_audioClip", "m_PlayOnAwake", "m_Volume", "m_Pitch",
        "Loop", "Mute", "Spatialize", "SpatializePostEffects", "Priority", "DopplerLevel", "MinDistance",
        "MaxDistance", "Pan2D", "rolloffMode", "BypassEffects", "BypassListenerEffects", "BypassReverbZones",
        "rolloffCustomCurve", "panLevelCustomCurve", "spreadCustomCurve", "reverbZoneMixCustomCurve"};
    EXPECT_EQ(names, expected);
    TypeTreeIterator group = tree.Root().FirstChild().NextSibling().NextSibling();
    EXPECT_STREQ(group.TypeName(), "PPtr<AudioMixerGroup>");

    // Behaviour (4 + 8 + 1, aligned) then three aligned blocks, then
    // curves of 4 + 16 n + 12 bytes.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*source, bytes, 0);
    // After the 16 bytes of the behaviour come two 12-byte pointers, m_PlayOnAwake padded to 4,
    // two floats with four bools (12), six 4-byte values from Priority to rolloffMode (24) and
    // three bools padded to 4, which makes 84. The rolloff curve has two keys (48) and the other
    // three have one each (32), so the total is 228.
    EXPECT_EQ(bytes.size(), size_t(16 + 12 + 12 + 4 + 12 + 24 + 4) + (4 + 32 + 12) + 3 * (4 + 16 + 12));

    // The lambda ignores which reader made the copy, so each copy is held to the same
    // expectations.
    ExpectObjectRoundTrips<AudioSource>(*source, [&](AudioSource& copy, RoundTripReader) {
        EXPECT_EQ(copy.m_AudioClip.GetInstanceID(), clip->GetInstanceID());
        EXPECT_EQ(copy.m_Pitch, -1.5f);
        EXPECT_EQ(copy.m_RolloffMode, kRolloffCustom);
        ASSERT_EQ(copy.m_RolloffCustomCurve.GetKeyCount(), 2u);
        EXPECT_EQ(copy.m_RolloffCustomCurve.GetKey(1).outSlope, 3.f);
        EXPECT_EQ(copy.m_RolloffCustomCurve.postInfinity, 1);
        EXPECT_EQ(copy.m_SpreadCustomCurve.rotationOrder, 2);
        EXPECT_FALSE(copy.WasReadFromOlderVersion());
    });
}

// Each field starts outside its range or, for the curves, without keys where one is needed; one
// CheckConsistency call must repair them all.
TEST_F(AudioSourceSerializeTest, CheckConsistencyLimitsFieldsAndGivesCurvesTheirKeys)
{
    AudioSource* source = NewTestObject<AudioSource>();
    source->m_Volume = -1.f;
    source->m_Priority = 300;
    source->m_Pitch = 4.f;
    source->m_DopplerLevel = 9.f;
    source->m_MinDistance = 1.f;
    source->m_MaxDistance = 0.5f;
    source->m_PanLevelCustomCurve.keys[0].value = -2.f;
    source->m_SpreadCustomCurve.RemoveKeys(0, 1);
    source->m_ReverbZoneMixCustomCurve.keys[0].value = 3.f;
    source->CheckConsistency();
    EXPECT_EQ(source->m_Volume, 0.f);
    EXPECT_EQ(source->m_Priority, 256);
    EXPECT_EQ(source->m_Pitch, 3.f);
    EXPECT_EQ(source->m_DopplerLevel, 5.f);
    // A maximum below the minimum is lifted to just above it: with 1 and 0.5 the result is 1 +
    // 0.000001, which keeps the range between the two from being zero.
    EXPECT_EQ(source->m_MaxDistance, 1.f + 0.000001f);
    // The test never touched this curve. Construction leaves it empty, and the check fills in the
    // line from (0, 1) to (1, 0).
    ASSERT_EQ(source->m_RolloffCustomCurve.GetKeyCount(), 2u);
    EXPECT_EQ(source->m_RolloffCustomCurve.GetKey(0).value, 1.f);
    EXPECT_EQ(source->m_RolloffCustomCurve.GetKey(1).time, 1.f);
    EXPECT_EQ(source->m_RolloffCustomCurve.GetKey(1).value, 0.f);
    EXPECT_EQ(source->m_PanLevelCustomCurve.GetKey(0).value, 0.f);
    ASSERT_EQ(source->m_SpreadCustomCurve.GetKeyCount(), 1u);
    EXPECT_EQ(source->m_SpreadCustomCurve.GetKey(0).value, 0.f);
    // The reverb mix may go above 1, up to 1.1, unlike the spatial blend and volume.
    EXPECT_EQ(source->m_ReverbZoneMixCustomCurve.GetKey(0).value, 1.1f);

    // An emptied reverb curve is refilled with the value 1, whereas the emptied spread curve above
    // got 0, so the two defaults must not be merged.
    source->m_ReverbZoneMixCustomCurve.RemoveKeys(0, 1);
    source->CheckConsistency();
    ASSERT_EQ(source->m_ReverbZoneMixCustomCurve.GetKeyCount(), 1u);
    EXPECT_EQ(source->m_ReverbZoneMixCustomCurve.GetKey(0).time, 0.f);
    EXPECT_EQ(source->m_ReverbZoneMixCustomCurve.GetKey(0).value, 1.f);
}

TEST_F(AudioSourceSerializeTest, ResetGivesTheDefaultsAndA2DSourceWhileConstructionIs3D)
{
    AudioSource* source = NewTestObject<AudioSource>();
    EXPECT_EQ(source->m_RolloffCustomCurve.GetKeyCount(), 0u);
    EXPECT_EQ(source->m_PanLevelCustomCurve.GetKey(0).value, 1.f);
    AudioClip* clip = NewClip("");
    source->m_AudioClip = PPtr<AudioClip>(clip);
    source->m_Volume = 0.5f;
    source->m_Loop = source->m_Mute = true;
    source->m_MaxDistance = 3.f;
    // The second key shows that Reset replaces the whole curve and does not merely rewrite its
    // first key.
    source->m_PanLevelCustomCurve.AddKey(Keyframe(0.5f, 0.2f));
    source->Reset();
    EXPECT_EQ(source->m_Volume, 1.f);
    EXPECT_FALSE(source->m_Loop || source->m_Mute);
    EXPECT_EQ(source->m_MaxDistance, 500.f);
    EXPECT_TRUE(source->m_PlayOnAwake);
    EXPECT_EQ(source->m_RolloffCustomCurve.GetKeyCount(), 2u);
    ASSERT_EQ(source->m_PanLevelCustomCurve.GetKeyCount(), 1u);
    EXPECT_EQ(source->m_PanLevelCustomCurve.GetKey(0).value, 0.f);
    EXPECT_EQ(source->m_ReverbZoneMixCustomCurve.GetKey(0).value, 1.f);
    // The clip reference is the one assigned value here that Reset leaves alone.
    EXPECT_EQ(source->m_AudioClip.GetInstanceID(), clip->GetInstanceID());
}

// With a MaxDistance of 100, a key at 50 moves to 50 / 100 = 0.5. Its slopes are per unit of
// distance, so they are multiplied instead: 0.02 * 100 = 2. The reverb key keeps its time of 50.
TEST_F(AudioSourceSerializeTest, Version2CurvesAreDividedByMaxDistanceButNotTheReverbMix)
{
    OldSource old;
    old.spread.AddKey(Keyframe(50.f, 0.5f, 0.02f, 0.02f));
    old.spread.AddKey(Keyframe(100.f, 0.25f, 0.f, 0.f));
    old.reverbZoneMix.AddKey(Keyframe(50.f, 1.f, 0.02f, 0.02f));
    AudioSource* source = ReadOld(old);
    ASSERT_EQ(source->m_SpreadCustomCurve.GetKeyCount(), 2u);
    EXPECT_FLOAT_EQ(source->m_SpreadCustomCurve.GetKey(0).time, 0.5f);
    EXPECT_FLOAT_EQ(source->m_SpreadCustomCurve.GetKey(0).inSlope, 2.f);
    EXPECT_FLOAT_EQ(source->m_SpreadCustomCurve.GetKey(0).outSlope, 2.f);
    EXPECT_FLOAT_EQ(source->m_SpreadCustomCurve.GetKey(1).time, 1.f);
    EXPECT_EQ(source->m_ReverbZoneMixCustomCurve.GetKey(0).time, 50.f);
    EXPECT_TRUE(source->WasReadFromOlderVersion());
}

TEST_F(AudioSourceSerializeTest, OlderSourcesOf2DClipsLoseSpatialBlendAndReverbSend)
{
    struct Case
    {
        int version;
        bool legacy3D;
        float expected;
    };
    // Version 3 with a 2D clip drops 0.8 to 0, version 3 with a 3D clip keeps it, and version 4
    // keeps it even for a 2D clip. Both the version and the clip's flag therefore decide, and the
    // clip has to be reachable while the source is being read.
    for (Case c : {Case{3, false, 0.f}, Case{3, true, 0.8f}, Case{4, false, 0.8f}})
    {
        SCOPED_TRACE(c.version);
        AudioClip* clip = NewClip("");
        clip->m_Legacy3D = c.legacy3D;
        OldSource old;
        old.version = c.version;
        old.clip = PPtr<AudioClip>(clip);
        old.maxDistance = 500.f;
        old.panLevel.AddKey(Keyframe(0.f, 0.8f));
        old.reverbZoneMix.AddKey(Keyframe(0.f, 0.8f));
        AudioSource* source = ReadOld(old);
        EXPECT_EQ(source->m_PanLevelCustomCurve.GetKey(0).value, c.expected);
        EXPECT_EQ(source->m_ReverbZoneMixCustomCurve.GetKey(0).value, c.expected);
    }
}

// Key 0 sits at distance 0 and key k at 0.1 * 2^(k-1), so key 4 is at 0.8 and key 13 at 409.6. The
// next doubling would pass 500, so key 14 is placed at 500 itself, giving 15 keys.
TEST_F(AudioSourceSerializeTest, Version1FactorsBecomeACustomRolloffOverNormalizedDistance)
{
    Version1Source old;
    AudioSource* source = ReadOld(old);
    EXPECT_EQ(source->m_RolloffMode, kRolloffCustom);
    EXPECT_TRUE(source->m_Loop);
    const AnimationCurve& curve = source->m_RolloffCustomCurve;
    // 0, 0.1 doubling up to 409.6, then MaxDistance.
    ASSERT_EQ(curve.GetKeyCount(), 15u);
    EXPECT_EQ(curve.GetKey(0).time, 0.f);
    EXPECT_EQ(curve.GetKey(0).value, 1.f);
    EXPECT_FLOAT_EQ(curve.GetKey(13).time, 409.6f / 500.f);
    EXPECT_FLOAT_EQ(curve.GetKey(13).value, 1.f / 409.6f);
    EXPECT_EQ(curve.GetKey(14).time, 1.f);
    EXPECT_FLOAT_EQ(curve.GetKey(14).value, 1.f / 500.f);
    // Up to distance 1 the max-volume limit holds the value at 1.
    EXPECT_EQ(curve.GetKey(4).value, 1.f); // d = 0.8
    // A slope per world unit becomes one per normalised unit.
    const float d = 409.6f, e = d / 10.f;
    // The expected slope is a forward difference over a tenth of the distance, 40.96 here, and not
    // the exact derivative of 1 / d; the factor 500 turns it into a slope over normalised
    // distance.
    EXPECT_NEAR(curve.GetKey(13).outSlope, (1.f / (d + e) - 1.f / d) / e * 500.f, 1e-6);
    // Evaluation at distance / MaxDistance gives 1 / distance.
    AnimationCurve copy = curve;
    // 204.8 is the distance of key 12, so this compares the curve at a key and not between two,
    // where it would only approximate 1 / distance.
    EXPECT_NEAR(copy.Evaluate(204.8f / 500.f), 1.f / 204.8f, 1e-6);
}
} // namespace
