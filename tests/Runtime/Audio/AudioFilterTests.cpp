// The built-in filters: stored forms, limits after loading, what each
// uploads to its kit unit (the reverb's presets), bypass while disabled, and
// the low-pass curve of older stored forms.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/objects/TestHierarchy.h"

namespace
{
// Tests the audio filters both as stored objects and as running kit units. The storage tests write
// a filter, read it into a fresh one and compare fields; the upload tests set fields, attach the
// filter to a game object, which brings its unit up, and read the parameters back from the kit.
// The order matters there: fields set before attaching are part of the first upload, later ones
// need an update or a setter. The last two tests load an older low-pass curve beside a source and
// compare the low-pass output with a formula.
class AudioFilterTest : public AudioClipFixture
{
protected:
    void RegisterExtraClasses() override { Transform::RegisterClass(); }
    void TearDown() override
    {
        // The hierarchies, and the filters on them, go before the base fixture takes down what
        // they were built on.
        DestroyRootHierarchies();
        AudioClipFixture::TearDown();
    }
    template <class T> std::vector<std::string> FieldNames(T& object)
    {
        TypeTree tree;
        BuildTypeTree(object, tree, 0);
        std::vector<std::string> names;
        // Walks the root's direct children and does not descend, so a compound field such as the
        // curve counts as one name. The order is the stored order.
        for (TypeTreeIterator n = tree.Root().FirstChild(); n; n = n.NextSibling())
            names.push_back(n.Name());
        return names;
    }
    // Writes `object` and reads it into a fresh one, then the limits.
    template <class T> T* Reload(T& object)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToBuffer(object, bytes, 0);
        T* copy = NewTestObject<T>();
        MemoryCacheReader cache(bytes);
        StreamReadTransfer transfer(0);
        transfer.GetCachedReader().InitRead(cache, 0, bytes.size());
        copy->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
        // The transfer is driven by hand here, so the consistency step that belongs after a load
        // has to be called by hand as well.
        copy->CheckConsistency();
        return copy;
    }
    float Param(AudioFilter& filter, int index)
    {
        // The start value is unlike any parameter the tests expect, so a read that fills in
        // nothing cannot pass by chance. The check is an EXPECT because a fatal ASSERT cannot be
        // used in a function that returns a value.
        float v = -12345.f;
        EXPECT_EQ(filter.GetDSP()->getParameter(index, &v, nullptr, 0), FMOD::OK);
        return v;
    }
};

TEST_F(AudioFilterTest, StoredFieldsInOrderAndEveryReaderRoundTrips)
{
    auto* echo = NewTestObject<AudioEchoFilter>();
    EXPECT_EQ(FieldNames(*echo),
              (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Delay", "m_DecayRatio", "m_WetMix", "m_DryMix"}));
    auto* reverb = NewTestObject<AudioReverbFilter>();
    std::vector<std::string> names = FieldNames(*reverb);
    // Fatal on a wrong count, since the lines below index up to 17.
    ASSERT_EQ(names.size(), 18u);
    EXPECT_EQ(names[15], "m_LFReference");
    EXPECT_EQ(names[16], "m_ReflectionsDelay");
    EXPECT_EQ(names[17], "m_ReverbPreset");
    auto* lowpass = NewTestObject<AudioLowPassFilter>();
    EXPECT_EQ(FieldNames(*lowpass),
              (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_LowpassResonanceQ", "lowpassLevelCustomCurve"}));
    TypeTree tree;
    BuildTypeTree(*lowpass, tree, 0);
    // The current low-pass form is version 3; OldLowPass further down writes version 2 to force
    // the conversion.
    EXPECT_EQ(tree.Root().Node().version, 3);
    auto* chorus = NewTestObject<AudioChorusFilter>();
    EXPECT_EQ(FieldNames(*chorus).size(), 9u);

    echo->m_Delay = 1234;
    echo->m_WetMix = 0.25f;
    echo->m_DryMix = 0.75f;
    // The chosen fractions are exact in binary, so plain equality holds after the round trip.
    ExpectObjectRoundTrips<AudioEchoFilter>(*echo, [](AudioEchoFilter& copy, RoundTripReader) {
        EXPECT_EQ(copy.m_Delay, 1234u);
        EXPECT_EQ(copy.m_WetMix, 0.25f);
        EXPECT_EQ(copy.m_DryMix, 0.75f);
    });
    reverb->m_ReflectionsDelay = 0.125f;
    reverb->m_ReverbPreset = 5;
    ExpectObjectRoundTrips<AudioReverbFilter>(*reverb, [](AudioReverbFilter& copy, RoundTripReader) {
        EXPECT_EQ(copy.m_ReflectionsDelay, 0.125f);
        EXPECT_EQ(copy.m_ReverbPreset, 5);
    });
    // A fresh low-pass already has one default key, so this key becomes the second one, at index
    // 1.
    lowpass->m_LowpassLevelCustomCurve.AddKey(Keyframe(0.5f, 0.75f, 1.f, -1.f));
    ExpectObjectRoundTrips<AudioLowPassFilter>(*lowpass, [](AudioLowPassFilter& copy, RoundTripReader) {
        ASSERT_EQ(copy.m_LowpassLevelCustomCurve.GetKeyCount(), 2u);
        EXPECT_EQ(copy.m_LowpassLevelCustomCurve.GetKey(1).value, 0.75f);
    });
}

TEST_F(AudioFilterTest, LoadingLimitsEachField)
{
    auto* chorus = NewTestObject<AudioChorusFilter>();
    // 0.05 lies under the lower limit and comes back as 0.1; the wet mix of 3 comes back as 1.
    chorus->m_Delay = 0.05f;
    chorus->m_WetMix2 = 3.f;
    AudioChorusFilter* c = Reload(*chorus);
    EXPECT_EQ(c->m_Delay, 0.1f);
    EXPECT_EQ(c->m_WetMix2, 1.f);

    // One delay below the range, one above and one inside: 3 rises to 10, 6000 drops to 5000 and
    // 777 passes unchanged.
    for (auto [stored, loaded] : {std::pair<uint32_t, uint32_t>{3, 10}, {6000, 5000}, {777, 777}})
    {
        auto* echo = NewTestObject<AudioEchoFilter>();
        echo->m_Delay = stored;
        EXPECT_EQ(Reload(*echo)->m_Delay, loaded) << stored;
    }

    auto* reverb = NewTestObject<AudioReverbFilter>();
    // The value a new reverb starts with lies outside what a load accepts: 10 here, 0 after the
    // reload. A default therefore need not survive being stored.
    EXPECT_EQ(reverb->m_RoomRolloff, 10.f);
    reverb->m_ReflectionsDelay = 55.f; // has no limits
    reverb->m_LFReference = 1.f;
    AudioReverbFilter* r = Reload(*reverb);
    EXPECT_EQ(r->m_RoomRolloff, 0.f);
    EXPECT_EQ(r->m_ReflectionsDelay, 55.f);
    EXPECT_EQ(r->m_LFReference, 20.f);

    auto* high = NewTestObject<AudioHighPassFilter>();
    high->m_CutoffFrequency = 50000.f;
    high->m_HighpassResonanceQ = 0.f;
    AudioHighPassFilter* h = Reload(*high);
    EXPECT_EQ(h->m_CutoffFrequency, 22000.f);
    EXPECT_EQ(h->m_HighpassResonanceQ, 1.f);

    // A low-pass curve without keys gets its default key; bad keys go.
    auto* low = NewTestObject<AudioLowPassFilter>();
    // Takes away the single default key, which leaves the curve empty for the next call to refill.
    low->m_LowpassLevelCustomCurve.RemoveKeys(0, 1);
    low->CheckConsistency();
    ASSERT_EQ(low->m_LowpassLevelCustomCurve.GetKeyCount(), 1u);
    EXPECT_FLOAT_EQ(low->m_LowpassLevelCustomCurve.GetKey(0).value, 0.22727273f);
    // The key's time is fine and just its value is not a number, which is enough to have the whole
    // key dropped. The default key stays, so the count returns to 1.
    low->m_LowpassLevelCustomCurve.AddKey(Keyframe(0.5f, NAN, 0.f, 0.f));
    low->CheckConsistency();
    EXPECT_EQ(low->m_LowpassLevelCustomCurve.GetKeyCount(), 1u);
}

TEST_F(AudioFilterTest, ReverbPresetsOverwriteTheirFieldsAtEveryUpdate)
{
    auto* reverb = NewTestObject<AudioReverbFilter>();
    reverb->m_ReverbPreset = 1;
    reverb->m_DryLevel = -500.f;
    reverb->m_ReflectionsDelay = 0.05f;
    // Attaching creates the unit and uploads at once, so the preset and the fields above have to
    // be set first.
    MakeTestGameObject("Reverb", nullptr, reverb);
    ASSERT_NE(reverb->GetDSP(), nullptr);
    // The preset is written into the filter's own fields as well as to the kit, so a stored value
    // is replaced.
    EXPECT_EQ(reverb->m_Room, -1000.f);
    EXPECT_EQ(Param(*reverb, 1), -1000.f);
    EXPECT_EQ(Param(*reverb, 3), 1.49f);
    // A change made by hand under a preset lasts until the next update, which puts -1000 back in
    // the field and in the unit.
    reverb->m_Room = -3000.f;
    reverb->Update();
    EXPECT_EQ(reverb->m_Room, -1000.f);
    EXPECT_EQ(Param(*reverb, 1), -1000.f);
    // The dry level and the reflections delay are not overwritten by the preset, so -500 and 0.05
    // reach the kit as set.
    EXPECT_EQ(reverb->m_DryLevel, -500.f);
    EXPECT_EQ(Param(*reverb, 0), -500.f);
    EXPECT_FLOAT_EQ(Param(*reverb, 6), 0.05f);

    // The user preset sends the fields as set, each to its kit index, and the
    // room rolloff to none of them.
    reverb->m_ReverbPreset = AudioReverbFilter::kUserPreset;
    // The position in both tables is the kit index: entry 0 is the dry level, entry 3 the decay
    // time. The values all differ, so two swapped indices would show. Keep the two tables in the
    // same order.
    const float values[14] = {-100, -200, -300, 2, 1.5f, -400, 0.25f, 500, 0.06f, 40, 30, 6000, -600, 700};
    float* fields[14] = {&reverb->m_DryLevel,        &reverb->m_Room,        &reverb->m_RoomHF,      &reverb->m_DecayTime,
                         &reverb->m_DecayHFRatio,    &reverb->m_ReflectionsLevel, &reverb->m_ReflectionsDelay,
                         &reverb->m_ReverbLevel,     &reverb->m_ReverbDelay, &reverb->m_Diffusion,   &reverb->m_Density,
                         &reverb->m_HFReference,     &reverb->m_RoomLF,      &reverb->m_LFReference};
    for (int i = 0; i < 14; ++i)
        *fields[i] = values[i];
    // This value does not occur in the table above, so the loop below would catch it in any of the
    // 14 parameters.
    reverb->m_RoomRolloff = -7777.f;
    reverb->Update();
    for (int i = 0; i < 14; ++i)
        EXPECT_FLOAT_EQ(Param(*reverb, i), values[i]) << i;
}

TEST_F(AudioFilterTest, FiltersUploadByKitIndexAndStayBypassedWhileDisabled)
{
    auto* echo = NewTestObject<AudioEchoFilter>();
    echo->m_Delay = 250;
    echo->m_DecayRatio = 0.3f;
    echo->m_DryMix = 0.2f;
    echo->m_WetMix = 0.9f;
    // Disabled before it is attached, so that attaching does not create a unit.
    echo->SetEnabled(false);
    MakeTestGameObject("Echo", nullptr, echo);
    // Not added while disabled: no unit yet; a source asking makes it bypassed.
    ASSERT_EQ(echo->GetDSP(), nullptr);
    FMOD::DSP* dsp = echo->GetOrCreateDSP();
    ASSERT_NE(dsp, nullptr);
    bool bypass = false;
    ASSERT_EQ(dsp->getBypass(&bypass), FMOD::OK);
    EXPECT_TRUE(bypass);
    // Enabling keeps the unit made above, lifts its bypass and leaves the fields uploaded, without
    // a call to Update.
    echo->SetEnabled(true);
    ASSERT_EQ(dsp->getBypass(&bypass), FMOD::OK);
    EXPECT_FALSE(bypass);
    // The delay is stored as an integer and sent as a float. The echo's four fields go to indices
    // 0, 1, 3 and 4; 2 is skipped.
    EXPECT_EQ(Param(*echo, 0), 250.f);
    EXPECT_FLOAT_EQ(Param(*echo, 1), 0.3f);
    EXPECT_FLOAT_EQ(Param(*echo, 3), 0.2f);
    EXPECT_FLOAT_EQ(Param(*echo, 4), 0.9f);
    echo->SetEnabled(false);
    EXPECT_EQ(echo->GetDSP(), dsp); // kept in the chain
    ASSERT_EQ(dsp->getBypass(&bypass), FMOD::OK);
    EXPECT_TRUE(bypass);

    // The chorus, distortion and high-pass send every field.
    auto* chorus = NewTestObject<AudioChorusFilter>();
    chorus->m_Delay = 12.f;
    chorus->m_Depth = 0.5f;
    MakeTestGameObject("Chorus", nullptr, chorus);
    EXPECT_EQ(Param(*chorus, 4), 12.f);
    EXPECT_EQ(Param(*chorus, 6), 0.5f);
    auto* high = NewTestObject<AudioHighPassFilter>();
    high->m_CutoffFrequency = 800.f;
    high->m_HighpassResonanceQ = 3.f;
    MakeTestGameObject("High", nullptr, high);
    EXPECT_EQ(Param(*high, 0), 800.f);
    EXPECT_EQ(Param(*high, 1), 3.f);
    auto* low = NewTestObject<AudioLowPassFilter>();
    MakeTestGameObject("Low", nullptr, low);
    // The setter reaches the running unit directly; no update lies between it and the check.
    low->SetCutoffFrequency(1200.f);
    EXPECT_EQ(Param(*low, 0), 1200.f);

    // A kit close releases the units; the next use makes them again.
    m_Manager->CloseSystem();
    // The pointer taken earlier is stale from here on, so the checks ask the filters again.
    EXPECT_EQ(echo->GetDSP(), nullptr);
    EXPECT_EQ(high->GetDSP(), nullptr);
    ASSERT_TRUE(m_Manager->InitializeSystem());
    // The echo is still disabled at this point and gets a unit all the same, because it was asked
    // for one.
    EXPECT_NE(echo->GetOrCreateDSP(), nullptr);
}

TEST_F(AudioFilterTest, NoUnitWhileAudioIsDisabled)
{
    m_Manager->SetDisableAudio(true);
    auto* echo = NewTestObject<AudioEchoFilter>();
    MakeTestGameObject("Echo", nullptr, echo);
    // Being registered with the manager does not depend on having a unit: the component is added,
    // yet asking it for a unit gives null.
    EXPECT_TRUE(echo->IsAddedToManager());
    EXPECT_EQ(echo->GetOrCreateDSP(), nullptr);
    m_Manager->SetDisableAudio(false);
}

// Writes a low-pass filter in stored version 2: the resonance, then the curve, without the game
// object and enabled fields. The type string matches the real filter's so that the data passes for
// one.
struct OldLowPass
{
    AnimationCurve curve;
    float q = 2.f;
    static const char* GetTypeString() { return "AudioLowPassFilter"; }
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(2);
        t.Transfer(q, "m_LowpassResonanceQ");
        t.Transfer(curve, "lowpassLevelCustomCurve");
    }
};

// An old low-pass curve was keyed by world distance: beside a source whose
// max distance is 500, a key at 250 moves to 0.5.
TEST_F(AudioFilterTest, OldLowPassCurvesAreRescaledByTheSourcesMaxDistance)
{
    OldLowPass old;
    old.curve.AddKey(Keyframe(0.f, 1.f, 0.f, 0.f));
    // The slopes are per unit of world distance here, so the conversion has to change them
    // together with the time.
    old.curve.AddKey(Keyframe(250.f, 0.5f, 0.01f, 0.02f));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, "AudioLowPassFilter");
    // Finishes the write before the bytes are read back below.
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    // The tree describes the layout of the bytes just written; the converting reader needs it to
    // match old fields to the current ones by name.
    BuildTypeTreeOf(old, "AudioLowPassFilter", tree, 0);

    auto* source = NewTestObject<AudioSource>();
    source->m_MaxDistance = 500.f;
    auto* low = NewTestObject<AudioLowPassFilter>();
    // The source and the filter share one game object, because the rescaling takes the max
    // distance from the source beside the filter.
    GameObject* go = MakeTestGameObject("Low", nullptr, source);
    go->AddComponentInternal(low);
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer transfer(cache, 0, bytes.size(), tree.Root(), 0);
    low->VirtualRedirectTransfer(transfer);
    EXPECT_TRUE(low->IsFromOldVersion());
    low->CheckConsistency();
    low->AfterLoad(0);
    ASSERT_EQ(low->m_LowpassLevelCustomCurve.GetKeyCount(), 2u);
    // Time is divided by the max distance, 250 / 500 = 0.5, and slopes are multiplied by it, 0.01
    // * 500 = 5, which keeps the curve's shape.
    EXPECT_FLOAT_EQ(low->m_LowpassLevelCustomCurve.GetKey(1).time, 0.5f);
    EXPECT_FLOAT_EQ(low->m_LowpassLevelCustomCurve.GetKey(1).inSlope, 5.f);
    EXPECT_EQ(low->m_LowpassResonanceQ, 2.f);
    // Dividing a second time would move the key to 0.5 / 500 = 0.001.
    low->AfterLoad(0); // converted once
    EXPECT_FLOAT_EQ(low->m_LowpassLevelCustomCurve.GetKey(1).time, 0.5f);
}

// Peer: the low-pass filter's unit in the kit equals the cookbook formula
// evaluated here in double, on an impulse.
TEST_F(AudioFilterTest, LowPassUnitIsTheCookbookBiquad)
{
    auto* low = NewTestObject<AudioLowPassFilter>();
    low->m_LowpassResonanceQ = 2.f;
    MakeTestGameObject("Low", nullptr, low);
    low->SetCutoffFrequency(3000.f);
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(Kit()->createChannelGroup("g", &group), FMOD::OK);
    ASSERT_EQ(group->addDSP(low->GetDSP(), nullptr), FMOD::OK);
    std::vector<int16_t> impulse(2048, 0);
    // As a 16-bit sample this is 16384 / 32768 = 0.5, the input the reference loop uses for its
    // first step.
    impulse[0] = 16384;
    AudioClip* clip = NewClip(WriteWav("impulse.wav", impulse, 1, 48000));
    (void)clip;
    FMOD::Sound* sound = nullptr;
    // Plays the file itself, the last one the fixture wrote, as a plain kit sound, so no audio
    // source or clip handling touches the samples.
    ASSERT_EQ(Kit()->createSound(m_Files.back().c_str(), FMOD::SOFTWARE | FMOD::CREATESAMPLE, nullptr, &sound), FMOD::OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(Kit()->playSound(FMOD::CHANNEL_FREE, sound, false, &channel), FMOD::OK);
    ASSERT_EQ(channel->setChannelGroup(group), FMOD::OK);
    // Discards what was captured so far, so that the first frame read next is the impulse.
    zzaudio::TakeCapture(Kit());
    zzaudio::MixFrames(Kit(), 512);
    std::vector<float> got = zzaudio::TakeCapture(Kit());
    // 512 frames of two channels make 1024 floats; the loop compares the first channel, at 2 * i.
    ASSERT_GE(got.size(), 1024u);
    // The angle is 2 * pi * 3000 / 48000 = pi / 8 and Q is 2, so alpha is about 0.3827 / 4 =
    // 0.0957. The coefficients below are already divided by a0.
    const double pi = 3.14159265358979323846, w0 = 2 * pi * 3000 / 48000, alpha = std::sin(w0) / (2 * 2.0);
    const double a0 = 1 + alpha, b0 = (1 - std::cos(w0)) / 2 / a0, b1 = (1 - std::cos(w0)) / a0, b2 = b0;
    const double a1 = -2 * std::cos(w0) / a0, a2 = (1 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < 512; ++i)
    {
        const double x = i == 0 ? 0.5 : 0.0;
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values are shifted first; storing x or y before that would lose the previous
        // sample.
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        ASSERT_NEAR(got[2 * i], y, 1e-6) << i;
    }
    channel->stop();
    sound->release();
}
} // namespace
