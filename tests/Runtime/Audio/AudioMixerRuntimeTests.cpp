// The mixer runtime in the kit graph: the first update, snapshot
// transitions by curve, overrides, dB to gain, the bypass rule, mute and
// solo, suspend and resume, and a send feeding a receive.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/Runtime/Audio/MixerConstantBuilder.h"
#include "tests/support/LogCapture.h"

namespace
{
using namespace mixertest;

class AudioMixerRuntimeTest : public AudioClipFixture
{
protected:
    void TearDown() override
    {
        if (m_Runtime != nullptr)
            AudioMixerRuntime::Release(m_Runtime, *m_Built.c, Kit(), m_Allocator);
        m_Runtime = nullptr;
        AudioClipFixture::TearDown();
    }
    AudioMixerRuntime& Create(bool suspend = false, int start = 0)
    {
        EXPECT_TRUE(AudioMixerConstant::Validate(*m_Built.c));
        m_Runtime = AudioMixerRuntime::Create(*m_Built.c, Kit(), m_Allocator, start, suspend);
        return *m_Runtime;
    }
    // Effect i of a group, its wet level and parameter indices.
    struct FX
    {
        int32_t type;
        uint32_t groupConstantIndex, wetMixLevelIndex, sendTargetEffectIndex;
    };
    void Effects(std::vector<FX> effects)
    {
        AudioMixerConstant& c = *m_Built.c;
        c.effectCount = uint32_t(effects.size());
        EffectConstant* e = NewBlockArray<EffectConstant>(c.effectCount, m_Built.arena);
        for (uint32_t i = 0; i < c.effectCount; ++i)
        {
            e[i].type = effects[i].type;
            e[i].groupConstantIndex = effects[i].groupConstantIndex;
            e[i].sendTargetEffectIndex = effects[i].sendTargetEffectIndex;
            e[i].wetMixLevelIndex = effects[i].wetMixLevelIndex;
        }
        c.effects.Set(e);
        c.effectGUIDs.Set(NewBlockArray<AudioMixerGUID>(c.effectCount, m_Built.arena));
    }
    static FX Effect(int32_t type, uint32_t group, uint32_t wet = kMixerNoIndex, uint32_t target = kMixerNoIndex)
    {
        return FX{type, group, wet, target};
    }
    void SetValue(uint32_t snapshot, uint32_t parameter, float value) { m_Built.c->snapshots[snapshot].values[parameter] = value; }
    bool Bypassed(uint32_t effect)
    {
        bool b = false;
        EXPECT_EQ(m_Runtime->effects[effect].unit->getBypass(&b), FMOD::OK);
        return b;
    }

    Built m_Built;
    zuzuvoz::memory::ZuzuvozAllocator m_Allocator{kMemAudio};
    AudioMixerRuntime* m_Runtime = nullptr;
};

TEST(AudioMixerRuntimeMathTest, DecibelsToGainAndTransitionCurves)
{
    EXPECT_EQ(MixerDBToGain(-80.f), 0.f);
    EXPECT_EQ(MixerDBToGain(-100.f), 0.f);
    EXPECT_GT(MixerDBToGain(-79.9f), 0.f);
    EXPECT_LT(MixerDBToGain(-79.9f), 1e-3f);
    EXPECT_EQ(MixerDBToGain(0.f), 1.f);
    EXPECT_NEAR(MixerDBToGain(-6.f), 0.5f, 0.01f);
    EXPECT_NEAR(MixerDBToGain(20.f), 10.f, 0.05f);
    struct Row
    {
        uint32_t type;
        float p, expected;
    };
    for (Row row : {Row{0, 0.25f, 0.25f}, Row{1, 0.25f, 0.15625f}, Row{2, 0.25f, 0.0625f}, Row{3, 0.25f, 0.5f},
                    Row{4, 0.25f, 1.f}, Row{4, 0.f, 0.f}, Row{5, 0.25f, 0.f}, Row{5, 1.f, 1.f}, Row{9, 0.5f, 0.f}})
        EXPECT_FLOAT_EQ(MixerTransitionValue(row.type, 0.f, 1.f, row.p), row.expected) << row.type << " " << row.p;
    EXPECT_EQ(MixerTransitionValue(9, 3.f, 3.f, 0.5f), 3.f); // equal ends give the target
}

TEST_F(AudioMixerRuntimeTest, TheFirstUpdateAppliesEveryValue)
{
    Build(m_Built, 2, {"Start"}, 4);
    m_Built.c->groups[0].pitchIndex = 2;
    m_Built.c->groups[1].volumeIndex = 1;
    m_Built.c->groups[1].pitchIndex = 2;
    SetValue(0, 0, 0.f);    // master volume
    SetValue(0, 1, -6.f);   // group volume
    SetValue(0, 2, 1.5f);   // pitch
    SetValue(0, 3, 800.f);  // low-pass cutoff
    Effects({Effect(FMOD::DSP_TYPE_LOWPASS, 1)});
    EffectConstant& lowpass = m_Built.c->effects[0];
    lowpass.parameterIndexCount = 1;
    lowpass.parameterIndices.Set(Array<uint32_t>(m_Built.arena, {3}));
    AudioMixerRuntime& r = Create();
    EXPECT_EQ(r.meterStates[0].targetGain.load(), 1.f);
    EXPECT_NEAR(r.meterStates[1].targetGain.load(), 0.5f, 0.01f);
    float pitch = 0, cutoff = 0;
    ASSERT_EQ(r.groupChannelGroups[1]->getPitch(&pitch), FMOD::OK);
    EXPECT_EQ(pitch, 1.5f);
    ASSERT_EQ(r.effects[0].unit->getParameter(0, &cutoff, nullptr, 0), FMOD::OK);
    EXPECT_EQ(cutoff, 800.f);
    char name[32] = {};
    ASSERT_EQ(r.groupChannelGroups[1]->getName(name, sizeof name), FMOD::OK);
    EXPECT_STREQ(name, "Group1");
    // Group 0 has no attenuation effect: the meter carries its gain.
    EXPECT_NE(r.groupMeterUnits[0], nullptr);
    EXPECT_NE(r.groupMeterUnits[1], nullptr);
}

TEST_F(AudioMixerRuntimeTest, ATransitionMovesEachParameterByItsCurve)
{
    Build(m_Built, 1, {"A", "B"}, 6);
    for (uint32_t k = 0; k < 6; ++k)
    {
        SetValue(0, k, 0.f);
        SetValue(1, k, 1.f);
    }
    SnapshotConstant& b = m_Built.c->snapshots[1];
    b.transitionCount = 5;
    b.transitionTypes.Set(Array<uint32_t>(m_Built.arena, {1, 2, 3, 4, 5}));
    b.transitionIndices.Set(Array<uint32_t>(m_Built.arena, {1, 2, 3, 4, 5}));
    AudioMixerRuntime& r = Create();
    AudioMixerRuntime::SetTargetSnapshot(r, 1, 2.f);
    AudioMixerRuntime::Update(*m_Built.c, r, Kit(), 0.5f, 0.f);
    EXPECT_FLOAT_EQ(r.progress, 0.25f);
    const float expected[6] = {0.25f, 0.15625f, 0.0625f, 0.5f, 1.f, 0.f};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(r.currentValues[k], expected[k]) << k;
    // A snapshot the constant lacks is ignored.
    AudioMixerRuntime::SetTargetSnapshot(r, 7, 1.f);
    EXPECT_EQ(r.targetSnapshot, 1);
    EXPECT_EQ(r.duration, 2.f);
    // Asking again for the same target only changes the duration.
    AudioMixerRuntime::SetTargetSnapshot(r, 1, 0.f);
    EXPECT_FLOAT_EQ(r.progress, 0.25f);
    AudioMixerRuntime::Update(*m_Built.c, r, Kit(), 0.f, 0.f);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(r.currentValues[k], 1.f) << k;
    // Back to A at once: every curve lands on the target.
    AudioMixerRuntime::SetTargetSnapshot(r, 0, 0.f);
    AudioMixerRuntime::Update(*m_Built.c, r, Kit(), 0.f, 0.f);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(r.currentValues[k], 0.f) << k;
}

TEST_F(AudioMixerRuntimeTest, OverridesWinOverSnapshotsUntilCleared)
{
    Build(m_Built, 1, {"A"}, 2);
    SetValue(0, 1, -3.f);
    AudioMixerConstant& c = *m_Built.c;
    c.exposedParameterCount = 1;
    c.exposedParameterNames.Set(Array<uint32_t>(m_Built.arena, {AudioMixerNameHash("Music")}));
    c.exposedParameterIndices.Set(Array<uint32_t>(m_Built.arena, {1}));
    AudioMixerRuntime& r = Create();
    AudioMixerRuntime::SetOverride(r, 0, -20.f);
    AudioMixerRuntime::Update(c, r, Kit(), 0.f, 0.f);
    EXPECT_EQ(r.currentValues[1], -20.f);
    AudioMixerRuntime::SetOverride(r, 0, -std::numeric_limits<float>::infinity());
    AudioMixerRuntime::Update(c, r, Kit(), 0.f, 0.f);
    EXPECT_EQ(r.currentValues[1], -3.f);
    AudioMixerRuntime::SetOverride(r, 0, 5.f);
    AudioMixerRuntime::ClearOverrides(c, r);
    AudioMixerRuntime::Update(c, r, Kit(), 0.f, 0.f);
    EXPECT_EQ(r.currentValues[1], -3.f);
}

// Kit and plug-in effects are bypassed by a zero wet level or either flag,
// a send only by a zero level, the mixer's other units never.
TEST_F(AudioMixerRuntimeTest, TheBypassRule)
{
    Build(m_Built, 3, {"A"}, 3);
    m_Built.c->groups[1].bypassEffects = true;
    SetValue(0, 1, -80.f);
    SetValue(0, 2, -10.f);
    m_Built.c->numSideChainBuffers = 1;
    Effects({Effect(FMOD::DSP_TYPE_ECHO, 0, 1),                 // kit effect at -80 dB
             Effect(FMOD::DSP_TYPE_ECHO, 2, 2),                 // kit effect at -10 dB
             Effect(FMOD::DSP_TYPE_ECHO, 1, 2),                 // kit effect in a bypassing group
             Effect(kMixerEffectReceive, 2),                    // the receive
             Effect(kMixerEffectSend, 0, 1, 3),                 // send at -80 dB
             Effect(kMixerEffectSend, 1, 2, 3),                 // send at -10 dB in a bypassing group
             Effect(kMixerEffectAttenuation, 1)});
    AudioMixerRuntime& r = Create();
    AudioMixerRuntime::ApplyBypass(*m_Built.c, r);
    const bool expected[7] = {true, false, true, false, true, false, false};
    for (uint32_t i = 0; i < 7; ++i)
    {
        ASSERT_NE(r.effects[i].unit, nullptr) << i;
        EXPECT_EQ(Bypassed(i), expected[i]) << i;
    }
    EXPECT_EQ(r.effects[0].level.load(), 0.f);
    EXPECT_EQ(r.effects[4].sideChainBuffer, r.effects[3].sideChainBuffer);
    // The attenuation takes the group's gain: its meter applies none.
    EXPECT_EQ(r.groupMeterUnits[1], nullptr);
    EXPECT_EQ(r.embeddedFaderStates[1].flags.load() & kMixerFaderApplyGain, kMixerFaderApplyGain);
}

TEST_F(AudioMixerRuntimeTest, SoloMutesEverythingOutsideTheSoloedBranch)
{
    // master(0) <- A(1) <- A1(2); master <- B(3)
    Build(m_Built, 4, {"A"}, 1);
    m_Built.c->groups[2].parentConstantIndex = 1;
    m_Built.c->groups[1].solo = true;
    m_Built.c->groups[3].mute = true; // ignored while something is soloed
    AudioMixerRuntime& r = Create();
    AudioMixerRuntime::ApplyMuteAndSolo(*m_Built.c, r);
    EXPECT_EQ(std::vector<int>(r.groupMutedFlags, r.groupMutedFlags + 4), (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(AudioMixerRuntime::GetGroupChannelGroup(*m_Built.c, r, m_Built.c->groupGUIDs[3].value), r.muteGroup);
    EXPECT_EQ(AudioMixerRuntime::GetGroupChannelGroup(*m_Built.c, r, m_Built.c->groupGUIDs[2].value), r.groupChannelGroups[2]);

    // Without solo, a muted group mutes its branch.
    m_Built.c->groups[1].solo = false;
    m_Built.c->groups[3].mute = false;
    m_Built.c->groups[1].mute = true;
    AudioMixerRuntime::ApplyMuteAndSolo(*m_Built.c, r);
    EXPECT_EQ(std::vector<int>(r.groupMutedFlags, r.groupMutedFlags + 4), (std::vector<int>{0, 1, 1, 0}));

    // A GUID matching three of four words is no group.
    GUID almost = m_Built.c->groupGUIDs[1].value;
    almost.data[3] ^= 1;
    EXPECT_EQ(AudioMixerRuntime::FindGroupIndex(*m_Built.c, almost), -1);
    EXPECT_EQ(AudioMixerRuntime::GetGroupChannelGroup(*m_Built.c, r, almost), nullptr);
    EXPECT_EQ(AudioMixerRuntime::FindGroupIndex(*m_Built.c, m_Built.c->groupGUIDs[1].value), 1);
}

TEST_F(AudioMixerRuntimeTest, AnIdleMixerSuspendsInItsCreationUpdateAndResumesWhenSomethingPlays)
{
    Build(m_Built, 2, {"A"}, 1);
    AudioMixerRuntime& r = Create(true);
    EXPECT_TRUE(AudioMixerRuntime::IsSuspended(r));
    EXPECT_EQ(r.meterStates[0].countdown.load(), -1);

    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(Kit()->createSound(WriteTone("mix.wav", 48000).c_str(), FMOD::SOFTWARE | FMOD::CREATESAMPLE, nullptr, &sound), FMOD::OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(Kit()->playSound(FMOD::CHANNEL_FREE, sound, false, &channel), FMOD::OK);
    ASSERT_EQ(channel->setChannelGroup(r.groupChannelGroups[1]), FMOD::OK);
    AudioMixerRuntime::Update(*m_Built.c, r, Kit(), 0.f, 10000.f);
    EXPECT_FALSE(AudioMixerRuntime::IsSuspended(r));
    // Left at -1 when it resumed from suspension.
    EXPECT_EQ(r.meterStates[0].countdown.load(), -1);
    AudioMixerRuntime::Update(*m_Built.c, r, Kit(), 0.f, 10000.f);
    EXPECT_EQ(r.meterStates[0].countdown.load(), int32_t(r.sampleRate)); // a second before it may suspend again
    channel->stop();
    sound->release();
}

TEST_F(AudioMixerRuntimeTest, WithoutSuspendAMixerNeverSuspends)
{
    Build(m_Built, 1, {"A"}, 1);
    AudioMixerRuntime& r = Create(false);
    AudioMixerRuntime::Update(*m_Built.c, r, Kit(), 1.f, 10000.f);
    EXPECT_FALSE(AudioMixerRuntime::IsSuspended(r));
}

// Heard through the kit: a group at -6 dB under the connected master, and
// a send at 0 dB from one group into another group's receive.
TEST_F(AudioMixerRuntimeTest, VolumesAndSendsAreHeard)
{
    Build(m_Built, 3, {"A"}, 3);
    SetValue(0, 0, 0.f);
    SetValue(0, 1, -6.0206f);
    SetValue(0, 2, 0.f);
    m_Built.c->groups[1].volumeIndex = 1;
    m_Built.c->groups[2].volumeIndex = 0;
    m_Built.c->numSideChainBuffers = 1;
    // Group 1 sends into group 2's receive; group 2 plays nothing itself.
    Effects({Effect(kMixerEffectSend, 1, 2, 1), Effect(kMixerEffectReceive, 2)});
    AudioMixerRuntime& r = Create();
    AudioMixerRuntime::AttachMaster(r, m_Manager->GetMasterChannelGroup());
    std::vector<int16_t> steady(48000, 8192);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(Kit()->createSound(WriteWav("steady.wav", steady, 1, 48000).c_str(), FMOD::SOFTWARE | FMOD::CREATESAMPLE, nullptr, &sound),
              FMOD::OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(Kit()->playSound(FMOD::CHANNEL_FREE, sound, false, &channel), FMOD::OK);
    ASSERT_EQ(channel->setChannelGroup(r.groupChannelGroups[1]), FMOD::OK);
    zzaudio::TakeCapture(Kit());
    zzaudio::MixFrames(Kit(), 1024);
    std::vector<float> got = zzaudio::TakeCapture(Kit());
    ASSERT_GE(got.size(), 2048u);
    // After the first block's ramps: 0.25 x the group's gain (ramped from 0
    // in the first block) plus the send's 0.25 through the receive.
    const float g = MixerDBToGain(-6.0206f);
    EXPECT_NEAR(got[2047], 0.25f * g + 0.25f, 2e-3f);
    channel->stop();
    sound->release();
}
} // namespace
