// The mixer's own units: fader ramps and level metering with the suspend
// countdown, send and receive through a side-chain slice, the "Duck Volume"
// compressor's curve, and the units run by the native effect host.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Audio/mixer/AudioMixerUnits.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"

namespace
{
// Supplies the state block that lets the first tests call the unit functions directly, without a
// host. Each test fills a unit's data, wraps it here, processes a small interleaved stereo buffer
// and compares samples, levels or gains with worked values. The state only borrows the data and
// side-chain pointers, so both must outlive its use. Only the last test puts units into the kit's
// graph and listens to the mixed output.
NativeEffectState StateFor(void* effectData, float* sideChain = nullptr, uint32_t sampleRate = 48000)
{
    NativeEffectState s{};
    s.structSize = kNativeEffectStateSize;
    s.effectData = effectData;
    s.sideChainBuffer = sideChain;
    s.sampleRate = sampleRate;
    return s;
}

TEST(AudioMixerUnitsTest, FaderRampsOverOneBlockAndTreatsNearUnityAsUnity)
{
    MixerFaderState fader;
    fader.flags = kMixerFaderApplyGain;
    fader.targetGain = 0.5f;
    NativeEffectState state = StateFor(&fader);
    std::vector<float> in(8, 1.f), out(8, -1.f);
    MixerFaderProcess(&state, in.data(), out.data(), 4, 2, 2);
    // Four stereo frames from gain 0 to 0.5 give a step of 0.5 / 4 = 0.125 per frame, the same for
    // both channels. The last frame gets 0.375; the target itself is reached as the block ends and
    // is stored for the next one.
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0.125f, 0.125f, 0.25f, 0.25f, 0.375f, 0.375f}));
    EXPECT_EQ(fader.currentGain.load(), 0.5f);

    // A target within 0.001 of 1 copies the block and keeps the current gain.
    for (float target : {1.f, 1.0009f, 0.9995f})
    {
        fader.targetGain = target;
        std::vector<float> tone{0.1f, -0.2f, 0.3f, -0.4f};
        std::vector<float> copy(4, 0.f);
        MixerFaderProcess(&state, tone.data(), copy.data(), 2, 2, 2);
        EXPECT_EQ(copy, tone) << target;
        // The stored gain stays at 0.5, so a later block with another target would ramp from there
        // and not from 1.
        EXPECT_EQ(fader.currentGain.load(), 0.5f) << target;
    }
    // Without the gain flag the block passes as it is, in place too.
    fader.flags = 0;
    fader.targetGain = 0.25f;
    std::vector<float> same{0.5f, 0.5f};
    // Input and output are the same buffer. The target of 0.25 must have no effect while the flag
    // is off.
    MixerFaderProcess(&state, same.data(), same.data(), 1, 2, 2);
    EXPECT_EQ(same, (std::vector<float>{0.5f, 0.5f}));
}

TEST(AudioMixerUnitsTest, MeteringSmoothsThePeakAndCountsDown)
{
    struct Row
    {
        uint32_t flags;
        int32_t countdown;
        int32_t after;
    };
    std::vector<float> in(512, 0.f), out(512);
    // The countdown falls by the 256 frames of the block and stops at 0: 1000 becomes 744, while
    // 100 becomes 0 and not -156. A value of -1 stays as it is, and without the measuring flag
    // nothing is counted.
    for (Row row : {Row{0, 100, 100}, Row{kMixerFaderMeasureLevel, 100, 0}, Row{kMixerFaderMeasureLevel, 1000, 744},
                    Row{kMixerFaderMeasureLevel, -1, -1}, Row{kMixerFaderMeasureLevel, 0, 0}})
    {
        MixerFaderState fader;
        fader.flags = row.flags;
        fader.countdown = row.countdown;
        NativeEffectState state = StateFor(&fader);
        MixerFaderProcess(&state, in.data(), out.data(), 256, 2, 2);
        EXPECT_EQ(fader.countdown.load(), row.after) << row.flags << " " << row.countdown;
    }

    // 0.99 of a step in 0.3 s: a full-scale peak on one channel for 14400
    // frames at 48 kHz brings the level to 0.99 (as near as the fast
    // logarithm and exponential get).
    MixerFaderState fader;
    fader.flags = kMixerFaderMeasureLevel;
    InitializeMixerFaderState(fader, 48000.f);
    NativeEffectState state = StateFor(&fader);
    // 0.3 s x 48000 = 14400 frames, two samples each.
    std::vector<float> peak(14400 * 2, 0.f);
    for (size_t i = 0; i < peak.size(); i += 2)
        peak[i] = -1.f;
    std::vector<float> sink(peak.size());
    MixerFaderProcess(&state, peak.data(), sink.data(), 14400, 2, 2);
    EXPECT_NEAR(fader.measuredLevel.load(), 0.99f, 0.005f);
    // A smoothing time of 0 gives coefficient 1, which means the level follows its input at once.
    EXPECT_EQ(MixerOnePoleCoefficient(0.5f, 0.f), 1.f);
    // Turns decibels into a linear gain: the first factor is close to log2(10) and 0.05 is 1/20,
    // so -6 dB becomes about 2^-0.997, or 0.501.
    EXPECT_NEAR(MixerFastExp2(3.3229959f * 0.05f * -6.f), std::pow(10.f, -0.3f), 1e-3);
    EXPECT_NEAR(MixerFastLog2(0.01f), std::log2(0.01f), 1e-2);
}

TEST(AudioMixerUnitsTest, SendRampsIntoTheSideChainAndReceiveAddsIt)
{
    MixerEffectRuntime send;
    send.level = 1.f;
    send.lastLevel = 0.f;
    std::vector<float> sideChain{10, 10, 10, 10};
    NativeEffectState state = StateFor(&send, sideChain.data());
    std::vector<float> in{1, 2, 3, 4}, out(4);
    MixerSendProcess(&state, in.data(), out.data(), 2, 2, 2);
    EXPECT_EQ(out, in);
    // The send ramps per sample, not per frame as the fader does: 0 to 1 over four samples gives
    // 0, 0.25, 0.5 and 0.75. Added to the 10 already there: 10 + 2 x 0.25 = 10.5, 10 + 3 x 0.5 =
    // 11.5, 10 + 4 x 0.75 = 13.
    EXPECT_EQ(sideChain, (std::vector<float>{10, 10.5f, 11.5f, 13}));
    EXPECT_EQ(send.lastLevel.load(), 1.f);
    // An empty block leaves the last level.
    send.level = 0.f;
    MixerSendProcess(&state, in.data(), out.data(), 0, 2, 2);
    // The level was set to 0, but with no samples to ramp over it is not taken up, so the next
    // real block still starts from 1.
    EXPECT_EQ(send.lastLevel.load(), 1.f);

    // Receive needs no data of its own, only the slice that the send has just filled.
    NativeEffectState receive = StateFor(nullptr, sideChain.data());
    MixerReceiveProcess(&receive, in.data(), out.data(), 2, 2, 2);
    // Input plus side-chain at full level: 1 + 10, 2 + 10.5, 3 + 11.5 and 4 + 13.
    EXPECT_EQ(out, (std::vector<float>{11, 12.5f, 14.5f, 17}));
}

// Owns one compressor: the constructor creates its data and the destructor releases it. It must
// not be copied, as both copies would release the same data.
struct Duck
{
    NativeEffectState state = StateFor(nullptr);
    Duck(float threshold, float ratio, float knee, float makeup, float mix)
    {
        DuckVolumeCreate(&state);
        // Listed in the unit's parameter order, which is not the constructor's: make-up comes
        // before knee here. Slots 2 and 3 stay 0 in all these tests.
        const float values[7] = {threshold, ratio, 0.f, 0.f, makeup, knee, mix};
        for (int i = 0; i < 7; ++i)
            DuckVolumeSetFloatParameter(&state, i, values[i]);
    }
    ~Duck() { DuckVolumeRelease(&state); }
    DuckVolumeState& S() { return *static_cast<DuckVolumeState*>(state.effectData); }
    // The gain in dB on a steady input with a steady side-chain.
    float GainDb(float input, float sideChain)
    {
        std::vector<float> in(64, input), sc(64, sideChain), out(64);
        // Points at a local buffer, so it is valid only during this call and is set again on each
        // one.
        state.sideChainBuffer = sc.data();
        DuckVolumeProcess(&state, in.data(), out.data(), 32, 2, 2);
        // Reads the last sample, where the gain has had the whole block to settle. The input must
        // not be 0, since it is the divisor.
        return 20.f * std::log10(out.back() / input);
    }
};

TEST(AudioMixerUnitsTest, DuckVolumeCutsHalfTheExcessAtRatioTwo)
{
    {
        // A silent side-chain: only the make-up gain.
        Duck duck(-20.f, 2.f, 10.f, 6.f, 1.f);
        EXPECT_NEAR(duck.GainDb(0.5f, 0.f), 6.f, 1e-3);
    }
    struct Row
    {
        float sideChainDb, thresholdDb, ratio, expectedDb;
    };
    // Above the knee the cut is (1/ratio - 1) x the excess.
    for (Row row : {Row{0.f, -20.f, 2.f, -10.f}, Row{-6.f, -30.f, 2.f, -12.f}, Row{0.f, -20.f, 4.f, -15.f}})
    {
        Duck duck(row.thresholdDb, row.ratio, 0.f, 0.f, 1.f);
        // Decibels to amplitude: -6 dB gives about 0.501.
        const float amplitude = std::pow(10.f, row.sideChainDb / 20.f);
        // For the second row the excess is -6 - (-30) = 24 dB, and (1/2 - 1) x 24 = -12; for the
        // third it is 20 dB, and (1/4 - 1) x 20 = -15. The input of 0.25 does not enter the sum,
        // since with mix 1 only the side-chain is measured.
        EXPECT_NEAR(duck.GainDb(0.25f, amplitude), row.expectedDb, 0.01f) << row.sideChainDb << " " << row.ratio;
    }
    {
        // Inside a 10 dB knee, 5 dB above the threshold: w = 15,
        // (1/2 - 1) x 15^2 / 40 = -2.8125 dB.
        Duck duck(-20.f, 2.f, 10.f, 0.f, 1.f);
        // The 15 is the 5 dB excess plus the knee of 10, and the 40 is four times the knee. At an
        // excess of 10 dB the same formula gives -5 dB, as the straight line does, so the two meet
        // without a jump.
        EXPECT_NEAR(duck.GainDb(0.25f, std::pow(10.f, -15.f / 20.f)), -2.8125f, 0.01f);
    }
    {
        // Side-chain mix 0 listens to the input itself.
        Duck duck(-20.f, 2.f, 0.f, 0.f, 0.f);
        // The side-chain is silent, so the cut must come from the input: 1.0 is 0 dB, 20 dB above
        // the threshold, halved to 10.
        EXPECT_NEAR(duck.GainDb(1.f, 0.f), -10.f, 0.01f);
    }
    Duck duck(-20.f, 2.f, 0.f, 0.f, 1.f);
    // Valid indices are 0 to 6. One past either end returns 0 and leaves the settings as they
    // were.
    EXPECT_EQ(DuckVolumeSetFloatParameter(&duck.state, 7, 99.f), 0);
    EXPECT_EQ(DuckVolumeSetFloatParameter(&duck.state, -1, 99.f), 0);
    EXPECT_EQ(duck.S().threshold, -20.f);
    EXPECT_EQ(duck.S().sideChainMix, 1.f);
    duck.GainDb(0.25f, 1.f);
    float readout[2] = {};
    DuckVolumeGetFloatBuffer(&duck.state, "any", readout, 2);
    // The readout describes the block just processed: 0 dB for a side-chain at 1.0, then the
    // resulting gain of -10 dB.
    EXPECT_NEAR(readout[0], 0.f, 0.01f);
    EXPECT_NEAR(readout[1], -10.f, 0.01f);
}

// An alias is enough: same fixture, but the test is reported under a suite name of its own.
typedef AudioClipFixture AudioMixerUnitsHostTest;

// The units are native effects: the host runs them in the kit graph.
TEST_F(AudioMixerUnitsHostTest, UnitsRunThroughTheNativeEffectHost)
{
    const NativeEffectDefinition& duckDefinition = GetDuckVolumeDefinition();
    EXPECT_STREQ(duckDefinition.name, "Duck Volume");
    EXPECT_EQ(duckDefinition.flags & kNativeEffectSideChainTarget, kNativeEffectSideChainTarget);
    // Must stop the test on failure, because entry 6 of the table is read next.
    ASSERT_EQ(duckDefinition.parameterCount, 7u);
    EXPECT_STREQ(duckDefinition.parameterDefinitions[6].name, "Sidechain Mix");
    EXPECT_EQ(duckDefinition.parameterDefinitions[0].defaultValue, -10.f);
    EXPECT_STREQ(GetReceiveDefinition().name, "Receive");
    EXPECT_EQ(GetSendDefinition().flags, 0u);

    MixerFaderState fader;
    fader.flags = kMixerFaderApplyGain;
    fader.targetGain = 0.5f;
    // Already at the target, so there is no ramp and the first mixed frame has the full 0.5.
    fader.currentGain = 0.5f;
    FMOD::DSP* unit = nullptr;
    {
        // The entry lives only in this block, so the unit must go on working after the entry is
        // gone.
        NativeEffectEntry entry(GetVUFaderDefinition());
        unit = CreateNativeEffectDSP(entry, Kit(), &fader, nullptr);
    }
    ASSERT_NE(unit, nullptr);
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(Kit()->createChannelGroup("g", &group), FMOD::OK);
    ASSERT_EQ(group->addDSP(unit, nullptr), FMOD::OK);
    // 16384 / 32768 is 0.5, and the fader halves it to the 0.25 expected below.
    std::vector<int16_t> ones(4096, 16384);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(Kit()->createSound(WriteWav("half.wav", ones, 1, 48000).c_str(), FMOD::SOFTWARE | FMOD::CREATESAMPLE, nullptr, &sound),
              FMOD::OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(Kit()->playSound(FMOD::CHANNEL_FREE, sound, false, &channel), FMOD::OK);
    ASSERT_EQ(channel->setChannelGroup(group), FMOD::OK);
    // Throws away whatever was captured earlier, so the next capture starts with the 256 frames
    // mixed here.
    zzaudio::TakeCapture(Kit());
    zzaudio::MixFrames(Kit(), 256);
    std::vector<float> got = zzaudio::TakeCapture(Kit());
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0], 0.25f);
    EXPECT_EQ(got[3], 0.25f);

    // "Duck Volume" makes its own state at create and takes parameters.
    std::vector<float> slice(4096, 0.f);
    FMOD::DSP* duck = nullptr;
    {
        NativeEffectEntry entry(GetDuckVolumeDefinition());
        // No data is passed this time, unlike for the fader, so the non-null effectData below must
        // come from the unit's own create step. The slice is borrowed and has to outlive the unit.
        duck = CreateNativeEffectDSP(entry, Kit(), nullptr, slice.data());
    }
    ASSERT_NE(duck, nullptr);
    NativeEffectState* state = GetNativeEffectState(duck);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->effectData, nullptr);
    ASSERT_EQ(duck->setParameter(kDuckRatio, 4.f), FMOD::OK);
    EXPECT_EQ(static_cast<DuckVolumeState*>(state->effectData)->ratio, 4.f);
    EXPECT_EQ(duck->release(), FMOD::OK);
    channel->stop();
    sound->release();
}
} // namespace
