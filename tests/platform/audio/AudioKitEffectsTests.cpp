// The kit's built-in effects: the biquads against sox, the echo against a
// numpy model of its delay line, the type table, bypass and inactive units.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/AudioKit.h"

// Renders short sounds through the kit's effects and compares the samples with what sox, a numpy
// model or the input itself gives. The fixture opens a system with memory output and a temporary
// directory; sox turns raw floats into WAV files there, and Through plays one file through one
// unit. Mixing is asked for in exact frame counts and the result is then taken from the capture,
// so the comparisons go sample by sample and don't hang on real time.
extern const char* const kAudioPeerPython;

using namespace FMOD;

namespace
{
std::string EffectsTempDir()
{
    char pattern[] = "/tmp/zz-audiofx-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

// A fatal assertion leaves just this function, so after a failed command the test itself goes on,
// and the size checks on the files read back catch missing output.
void RunPeer(const std::string& command)
{
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A missing file gives an empty vector, and bytes short of a whole float are dropped: 10 bytes
// make 2 floats.
std::vector<float> ReadFloats(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

void WriteFloats(const std::string& path, const std::vector<float>& v)
{
    // The temporary stream closes at the end of the statement, so the data is on disk before a
    // peer reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(float)));
}

class AudioKitEffects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zzaudio::ResetSeams();
        ASSERT_EQ(System_Create(&system), OK);
        ASSERT_EQ(system->setOutput(OUTPUTTYPE_MEMORY), OK);
        // FMOD takes the buffer size only before init.
        ASSERT_EQ(system->setDSPBufferSize(256, 4), OK);
        ASSERT_EQ(system->init(32, 0, nullptr), OK);
        dir = EffectsTempDir();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, perhaps before there was a system.
        if (system)
        {
            EXPECT_EQ(system->release(), OK);
        }
        zzaudio::ResetSeams();
        std::system(("rm -rf " + dir).c_str());
    }
    // A mono 32-bit float WAV of `samples` at 48 kHz.
    std::string MonoWav(const std::string& name, const std::vector<float>& samples)
    {
        // The raw file stays beside the WAV under the same name; the echo test feeds it to numpy.
        WriteFloats(dir + "/" + name + ".raw", samples);
        RunPeer("sox -t f32 -r 48000 -c 1 " + dir + "/" + name + ".raw -e floating-point -b 32 " + dir + "/" + name + ".wav");
        return dir + "/" + name + ".wav";
    }
    // Plays a file through `unit` on a group of its own; the left channel of
    // the first `frames` frames (a mono sound reaches both sides at 1).
    std::vector<float> Through(const std::string& wav, DSP* unit, size_t frames)
    {
        ChannelGroup* group = nullptr;
        EXPECT_EQ(system->createChannelGroup("fx", &group), OK);
        EXPECT_EQ(group->addDSP(unit, nullptr), OK);
        Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(wav.c_str(), SOFTWARE | CREATESAMPLE, nullptr, &sound), OK);
        Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(CHANNEL_FREE, sound, false, &channel), OK);
        // The sound is already playing, but no frame is mixed before MixFrames, so even the first
        // sample goes through the unit.
        EXPECT_EQ(channel->setChannelGroup(group), OK);
        zzaudio::MixFrames(system, frames);
        std::vector<float> got = zzaudio::TakeCapture(system);
        std::vector<float> left;
        // The capture interleaves left and right, so frame i's left sample is at 2 * i. A short
        // capture gives a short result instead of a read past its end, which is why some callers
        // check the size.
        for (size_t i = 0; i < frames && 2 * i < got.size(); ++i)
            left.push_back(got[2 * i]);
        channel->stop();
        EXPECT_EQ(sound->release(), OK);
        // This only detaches the unit. It stays the caller's, to be used again or released.
        EXPECT_EQ(unit->remove(), OK);
        EXPECT_EQ(group->release(), OK);
        return left;
    }
    System* system = nullptr;
    std::string dir;
};
} // namespace

TEST_F(AudioKitEffects, BuiltInTypesAndRefusedTypes)
{
    struct Row
    {
        int type;
        int parameters;
    };
    for (Row row : {Row{1, 0}, Row{3, 2}, Row{5, 2}, Row{6, 5}, Row{8, 1}, Row{12, 7}, Row{17, 14}})
    {
        DSP* dsp = nullptr;
        ASSERT_EQ(system->createDSPByType(DSP_TYPE(row.type), &dsp), OK) << row.type;
        // An index equal to the count is the first one past the end: type 3 has two parameters, 0
        // and 1, so 2 must be refused.
        EXPECT_EQ(dsp->setParameter(row.parameters, 0.f), ERR_INVALID_PARAM) << row.type;
        EXPECT_EQ(dsp->release(), OK);
    }
    for (int type : {0, 2, 4, 7, 9, 13, 16, 18, 500, 999, -1})
    {
        DSP* dsp = nullptr;
        EXPECT_EQ(system->createDSPByType(DSP_TYPE(type), &dsp), ERR_UNSUPPORTED) << type;
        EXPECT_EQ(dsp, nullptr);
    }
    // Values are clamped to the range and read back.
    DSP* echo = nullptr;
    ASSERT_EQ(system->createDSPByType(DSP_TYPE_ECHO, &echo), OK);
    float value = 0;
    ASSERT_EQ(echo->getParameter(0, &value, nullptr, 0), OK);
    EXPECT_EQ(value, 500.f);
    ASSERT_EQ(echo->setParameter(0, 6000.f), OK);
    ASSERT_EQ(echo->getParameter(0, &value, nullptr, 0), OK);
    EXPECT_EQ(value, 5000.f);
    // NaN compares false with both ends of a range, so it can't be clamped and is refused.
    EXPECT_EQ(echo->setParameter(1, NAN), ERR_INVALID_FLOAT);
}

// Peer: a sine sweep through the kit's low-pass and high-pass equals sox's
// cookbook biquads of the same cutoff and Q once the start has settled.
TEST_F(AudioKitEffects, BiquadsEqualSoxOnASweep)
{
    // -D keeps sox from adding dither, which would differ from the kit's output. At volume 0.1
    // even the resonance at Q 7, a gain of about seven, stays below full scale.
    RunPeer("sox -D -n -r 48000 -c 1 -e floating-point -b 32 " + dir + "/sweep.wav synth 0.5 sine 50-15000 vol 0.1");
    struct Row
    {
        DSP_TYPE type;
        const char* effect;
        float cutoff, q;
    };
    for (Row row : {Row{DSP_TYPE_LOWPASS, "lowpass", 1000, 1}, Row{DSP_TYPE_LOWPASS, "lowpass", 5000, 4},
                    Row{DSP_TYPE_HIGHPASS, "highpass", 2000, 1}, Row{DSP_TYPE_HIGHPASS, "highpass", 300, 7}})
    {
        char cmd[512];
        // -2 asks sox for the two-pole filter, and the q suffix gives the width as a Q, the same
        // number that goes into parameter 1.
        std::snprintf(cmd, sizeof cmd, "sox -D %s/sweep.wav -t f32 %s/ref.raw %s -2 %g %gq", dir.c_str(), dir.c_str(), row.effect,
                      double(row.cutoff), double(row.q));
        RunPeer(cmd);
        std::vector<float> expected = ReadFloats(dir + "/ref.raw");
        // Half a second at 48000 Hz.
        ASSERT_EQ(expected.size(), 24000u);
        DSP* unit = nullptr;
        ASSERT_EQ(system->createDSPByType(row.type, &unit), OK);
        ASSERT_EQ(unit->setParameter(0, row.cutoff), OK);
        ASSERT_EQ(unit->setParameter(1, row.q), OK);
        std::vector<float> got = Through(dir + "/sweep.wav", unit, 24000);
        ASSERT_EQ(got.size(), expected.size());
        double worst = 0;
        // Skips the first 480 samples, which are 10 ms.
        for (size_t i = 480; i < expected.size(); ++i)
            worst = std::max(worst, std::fabs(double(got[i]) - double(expected[i])));
        EXPECT_LT(worst, 1e-4) << row.effect << " " << row.cutoff;
    }
}

// Peer: an impulse and a noise burst through the echo equal numpy's model of
// a feedback delay line: y = dry x + wet d, where d(n) = x(n - D) + decay d(n - D).
TEST_F(AudioKitEffects, EchoRepeatsAtTheDelayScaledByTheDecay)
{
    const size_t frames = 48000 * 2;
    std::vector<float> x(frames, 0.f);
    x[0] = 1.f;
    // The burst starts at 1000, so its first repeat at 25000 lies clear of the impulse's at 24000.
    for (size_t i = 0; i < 64; ++i)
        x[1000 + i] = float(std::sin(double(i) * 0.7) * 0.3);
    std::string wav = MonoWav("in", x);
    DSP* echo = nullptr;
    ASSERT_EQ(system->createDSPByType(DSP_TYPE_ECHO, &echo), OK);
    // 500 ms at 48 samples a millisecond are 24000 samples, the D of the model.
    ASSERT_EQ(echo->setParameter(0, 500.f), OK);
    // Parameters 1, 3 and 4 are the model's decay, dry and wet factors.
    ASSERT_EQ(echo->setParameter(1, 0.5f), OK);
    ASSERT_EQ(echo->setParameter(3, 0.8f), OK);
    ASSERT_EQ(echo->setParameter(4, 0.6f), OK);
    std::vector<float> got = Through(wav, echo, frames);
    ASSERT_EQ(got.size(), frames);
    // The loop stands on lines of its own because Python allows no for after a semicolon. The test
    // i>=D matters as well: a negative index would wrap round and read from the end of the array.
    RunPeer(std::string(kAudioPeerPython) + " -c \"import numpy as n; x=n.fromfile('" + dir +
        "/in.raw',dtype=n.float32).astype(n.float64); D=24000; d=n.zeros(len(x)); y=n.zeros(len(x))\n"
        "for i in range(len(x)):\n"
        "  d[i]=(x[i-D]+0.5*d[i-D]) if i>=D else 0.0\n"
        "  y[i]=0.8*x[i]+0.6*d[i]\n"
        "y.astype(n.float32).tofile('" + dir + "/model.raw')\"");
    std::vector<float> model = ReadFloats(dir + "/model.raw");
    ASSERT_EQ(model.size(), frames);
    for (size_t i = 0; i < frames; ++i)
        ASSERT_NEAR(got[i], model[i], 1e-6) << i;
    // The input is silent here, so only the wet part is left: 0.6 x 1 at the first repeat, then
    // 0.6 x 0.5 = 0.3 at the second.
    EXPECT_FLOAT_EQ(got[24000], 0.6f);
    EXPECT_FLOAT_EQ(got[48000], 0.3f);
}

// A bypassed effect passes its input unchanged; an inactive one silences
// the tree that feeds it, and what plays there does not advance.
TEST_F(AudioKitEffects, BypassedPassesInactiveStopsItsSubtree)
{
    std::vector<float> tone(4800);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(std::sin(double(i) * 0.05) * 0.5);
    std::string wav = MonoWav("tone", tone);
    DSP* lowpass = nullptr;
    ASSERT_EQ(system->createDSPByType(DSP_TYPE_LOWPASS, &lowpass), OK);
    // The tone moves 0.05 radians a sample, about 382 Hz, so a 100 Hz low-pass that still ran
    // would plainly change it.
    ASSERT_EQ(lowpass->setParameter(0, 100.f), OK);
    ASSERT_EQ(lowpass->setBypass(true), OK);
    std::vector<float> got = Through(wav, lowpass, 1024);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], tone[i], 1e-4) << i; // the kit keeps 16-bit samples

    ChannelGroup *parent = nullptr, *child = nullptr;
    ASSERT_EQ(system->createChannelGroup("parent", &parent), OK);
    ASSERT_EQ(system->createChannelGroup("child", &child), OK);
    ASSERT_EQ(parent->addGroup(child), OK);
    DSP* head = nullptr;
    ASSERT_EQ(system->createDSPByType(DSP_TYPE_MIXER, &head), OK);
    ASSERT_EQ(parent->addDSP(head, nullptr), OK);
    ASSERT_EQ(head->setActive(false), OK);
    ASSERT_EQ(lowpass->setBypass(false), OK);
    // Through has already detached the unit, so this also shows that a second remove returns OK.
    ASSERT_EQ(lowpass->remove(), OK);
    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(wav.c_str(), SOFTWARE | CREATESAMPLE, nullptr, &sound), OK);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(CHANNEL_FREE, sound, false, &channel), OK);
    // The channel plays in the child, a level below the group that holds the inactive unit, so the
    // silence has to reach the whole subtree.
    ASSERT_EQ(channel->setChannelGroup(child), OK);
    // Empties the capture, so the check below sees only the 512 frames mixed next.
    zzaudio::TakeCapture(system);
    zzaudio::MixFrames(system, 512);
    for (float v : zzaudio::TakeCapture(system))
        ASSERT_EQ(v, 0.f);
    // Starts at a value other than 0, so the 0 expected below must come from getPosition.
    unsigned position = 99;
    ASSERT_EQ(channel->getPosition(&position, TIMEUNIT_PCM), OK);
    EXPECT_EQ(position, 0u);
    ASSERT_EQ(head->setActive(true), OK);
    zzaudio::MixFrames(system, 256);
    got = zzaudio::TakeCapture(system);
    ASSERT_GE(got.size(), 4u);
    // Index 2 is the left sample of frame 1, about 0.025. Had the sound moved on during the 512
    // silent frames, it would be near 0.247. Frame 0 is no use here, as the tone starts at zero.
    EXPECT_NEAR(got[2], tone[1], 1e-4);
}

// The chorus with its taps silent and the reverb with its room off leave the
// dry signal; distortion at level 0 is the identity.
TEST_F(AudioKitEffects, EffectsAtNeutralSettingsPassTheDrySignal)
{
    std::vector<float> tone(2048);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(std::sin(double(i) * 0.03) * 0.4);
    std::string wav = MonoWav("n", tone);
    struct Row
    {
        DSP_TYPE type;
        std::vector<std::pair<int, float>> settings;
    };
    // The reverb's -10000 is in hundredths of a decibel: -100 dB, a gain of 0.00001, well below
    // the 1e-4 allowed.
    for (const Row& row : {Row{DSP_TYPE_CHORUS, {{0, 1.f}, {1, 0.f}, {2, 0.f}, {3, 0.f}}},
                           Row{DSP_TYPE_SFXREVERB, {{1, -10000.f}}}, Row{DSP_TYPE_DISTORTION, {{0, 0.f}}}})
    {
        DSP* unit = nullptr;
        ASSERT_EQ(system->createDSPByType(row.type, &unit), OK);
        for (auto [index, value] : row.settings)
            ASSERT_EQ(unit->setParameter(index, value), OK);
        std::vector<float> got = Through(wav, unit, 1024);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], tone[i], 1e-4) << row.type << " " << i;
        ASSERT_EQ(unit->release(), OK);
    }
    // And at their defaults they change it, without blowing up.
    for (DSP_TYPE type : {DSP_TYPE_CHORUS, DSP_TYPE_DISTORTION})
    {
        DSP* unit = nullptr;
        ASSERT_EQ(system->createDSPByType(type, &unit), OK);
        std::vector<float> got = Through(wav, unit, 2048);
        double diff = 0;
        for (size_t i = 0; i < got.size(); ++i)
        {
            // An infinite sample would satisfy the sum check below, so each one is tested by
            // itself.
            ASSERT_TRUE(std::isfinite(got[i]));
            diff += std::fabs(got[i] - tone[i]);
        }
        // A sum of 1 over 2048 samples is a mean change of about 0.0005, five times the tolerance
        // used for the neutral settings.
        EXPECT_GT(diff, 1.0) << type;
        ASSERT_EQ(unit->release(), OK);
    }
}
