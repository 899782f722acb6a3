// The mixer stand-in: decoding against sox, oggenc and numpy, the graph's
// order and gains, resampling, delays, virtual voices, handles and the seams.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/audio/AudioKit.h"
#include "platform/clock/Clock.h"

// This string is put in front of -c in a shell command, so it must name a Python that can import
// numpy.
extern const char* const kAudioPeerPython;

using namespace FMOD;

namespace
{
// mkdtemp rewrites the X's of the local array in place and returns a pointer into it, so the
// result must be copied into a std::string before the array goes out of scope. If no directory can
// be made, the shared /tmp is used instead.
std::string TempDir()
{
    char pattern[] = "/tmp/zz-audio-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

// ASSERT_EQ needs a void function, and a failure returns from here and not from the calling test.
// A caller therefore carries on after a failed command and meets its own assertions next.
void Shell(const std::string& command)
{
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Reads headerless 32-bit floats in the machine's own byte order. Integer division drops a
// trailing partial float, and a file that cannot be opened gives an empty vector, which callers
// catch by checking the size or comparing contents.
std::vector<float> ReadRawFloats(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

// Each test gets a new System that is created but not yet initialised. Tests that must configure
// it first, such as its software channel count or file callbacks, do so before calling Init. The
// usual path is then MakeSound or createSound, playSound, and Mix to get the output samples back.
class AudioKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Seams such as the scripted drivers are set without naming a System, so they are cleared
        // before one is created and again after it is released. Otherwise one test's settings
        // could reach the next.
        zzaudio::ResetSeams();
        ASSERT_EQ(System_Create(&system), OK);
    }
    void TearDown() override
    {
        // A test that releases the system for good sets the pointer to null, which keeps this from
        // releasing it twice.
        if (system)
        {
            EXPECT_EQ(system->release(), OK);
        }
        zzaudio::ResetSeams();
        SetPlatformClock(nullptr);
    }
    void Init(OUTPUTTYPE output = OUTPUTTYPE_MEMORY, int channels = 64)
    {
        // Output type and buffer size are set before init. The block of 256 frames is what the
        // tests count in: one Mix(256) runs each DSP unit once, and update() advances the DSP
        // clock in steps of 256.
        ASSERT_EQ(system->setOutput(output), OK);
        ASSERT_EQ(system->setDSPBufferSize(256, 4), OK);
        ASSERT_EQ(system->init(channels, 0, nullptr), OK);
    }
    // A raw mono or stereo float sound from values.
    Sound* MakeSound(const std::vector<float>& samples, int channels, int rate, MODE mode = LOOP_OFF)
    {
        // Every call makes its own directory, so two sounds in one test do not overwrite each
        // other's s.raw and s.wav.
        std::string dir = TempDir();
        std::string raw = dir + "/s.raw", wav = dir + "/s.wav";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before sox opens it.
        std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
        // The WAV stays in 32-bit float, so the values survive the conversion unchanged and tests
        // can compare mixed samples with exact equality.
        Shell("sox -t f32 -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " " + raw + " -e floating-point -b 32 " + wav);
        Sound* s = nullptr;
        EXPECT_EQ(system->createSound(wav.c_str(), mode | SOFTWARE | CREATESAMPLE, nullptr, &s), OK);
        return s;
    }
    // Mixes on demand, with no clock involved, and takes what was captured. Taking empties the
    // capture, so a second call starts at index 0 with the new frames. Samples are interleaved
    // stereo: frame f is at 2f (left) and 2f + 1 (right).
    std::vector<float> Mix(uint64_t frames)
    {
        zzaudio::MixFrames(system, frames);
        return zzaudio::TakeCapture(system);
    }
    System* system = nullptr;
};

// Each code below kResultTextCount must have a real text, while codes outside the table get the
// fallback. The set counts distinct texts, so a few codes may share one as long as more than 90
// differ.
TEST_F(AudioKit, ResultTexts)
{
    std::set<std::string> texts;
    for (int i = 0; i < kResultTextCount; ++i)
    {
        ASSERT_STRNE(ErrorString(i), "") << i;
        ASSERT_STRNE(ErrorString(i), "Unknown error.") << i;
        texts.insert(ErrorString(i));
    }
    EXPECT_GT(texts.size(), 90u);
    EXPECT_STREQ(ErrorString(96), "Unknown error.");
    EXPECT_STREQ(ErrorString(-1), "Unknown error.");
    EXPECT_STREQ(ErrorString(1000), "Unknown error.");
}

// Peer: a 16-bit stereo WAV from sox, played at volume 1 and pitch 1, equals
// numpy's reading of the same file divided by 32768.
TEST_F(AudioKit, WavFromSoxPlaysAsItsSamples)
{
    Init();
    std::string dir = TempDir();
    // The two sine terms give each channel its own tone, so swapped or merged channels would show
    // up. -R makes sox's dither repeatable.
    Shell("sox -R -n -r 48000 -c 2 -b 16 " + dir + "/x.wav synth 0.25 sine 440 sine 660 vol 0.9");
    Shell(std::string(kAudioPeerPython) + " -c \"import wave,numpy,sys; w=wave.open('" + dir +
        "/x.wav'); (numpy.frombuffer(w.readframes(w.getnframes()),dtype='<i2').astype(numpy.float32)/32768).tofile('" + dir +
        "/np.raw')\"");
    std::vector<float> expected = ReadRawFloats(dir + "/np.raw");
    // 0.25 s at 48000 Hz is 12000 frames, times two channels is 24000 samples.
    ASSERT_EQ(expected.size(), 12000u * 2);

    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound((dir + "/x.wav").c_str(), SOFTWARE | CREATESAMPLE, nullptr, &sound), OK);
    unsigned length = 0;
    ASSERT_EQ(sound->getLength(&length, TIMEUNIT_PCM), OK);
    EXPECT_EQ(length, 12000u);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(CHANNEL_FREE, sound, false, &channel), OK);
    // The extra 512 frames run past the end of the sound, so the test sees silence after the last
    // sample and the channel gets to finish.
    std::vector<float> got = Mix(12000 + 512);
    ASSERT_GE(got.size(), expected.size() + 2);
    // Exact equality is possible because dividing a 16-bit integer by 32768 has no rounding error
    // in a float.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << i;
    EXPECT_EQ(got[expected.size()], 0.f);
    // The finished channel's handle is stale after the update that ended it.
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), ERR_INVALID_HANDLE);
}

// Peer: an Ogg made by oggenc equals sox's own float decoding within 1e-6.
TEST_F(AudioKit, OggFromOggencMatchesSoxDecoding)
{
    Init();
    std::string dir = TempDir();
    Shell("sox -R -n -r 48000 -c 2 -b 16 " + dir + "/x.wav synth 0.25 sine 440 sine 660 vol 0.5");
    Shell("oggenc -Q " + dir + "/x.wav -o " + dir + "/x.ogg");
    // sox decodes the Ogg to a float WAV first and then strips the header, so the samples are not
    // cut down to 16 bits on the way.
    Shell("sox " + dir + "/x.ogg -e floating-point -b 32 " + dir + "/y.wav && sox " + dir + "/y.wav -t f32 " + dir + "/y.raw");
    std::vector<float> expected = ReadRawFloats(dir + "/y.raw");
    ASSERT_FALSE(expected.empty());

    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound((dir + "/x.ogg").c_str(), SOFTWARE | CREATECOMPRESSEDSAMPLE, nullptr, &sound), OK);
    int channels = 0;
    ASSERT_EQ(sound->getFormat(nullptr, nullptr, &channels, nullptr), OK);
    EXPECT_EQ(channels, 2);
    // Starting at -1 shows that the call really wrote the 0.
    int subs = -1;
    EXPECT_EQ(sound->getNumSubSounds(&subs), OK);
    EXPECT_EQ(subs, 0);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(CHANNEL_FREE, sound, false, &channel), OK);
    // expected holds interleaved stereo samples, so half its size is the number of frames.
    std::vector<float> got = Mix(expected.size() / 2 + 256);
    ASSERT_GE(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(got[i], expected[i], 1e-6) << i;
}

// Peer: the kit's WAV output, read back by sox as raw floats, equals what
// the memory output captures for the same run.
TEST_F(AudioKit, WavOutputEqualsMemoryCapture)
{
    std::string dir = TempDir();
    // The same steps run on both systems, so any difference in the results comes from the output
    // type. Pan, volume and a 24000 Hz source make the comparison cover mixing and resampling as
    // well as plain copying.
    auto scenario = [&](System* sys) {
        Sound* sound = nullptr;
        std::vector<float> mono(3000);
        // A sawtooth with a period of 200 samples, from -100/128 = -0.78125 up to 99/128 =
        // 0.7734375. Dividing by a power of two keeps each value exact.
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = float(int(i % 200) - 100) / 128.f;
        std::ofstream(dir + "/m.raw", std::ios::binary).write(reinterpret_cast<const char*>(mono.data()), std::streamsize(mono.size() * 4));
        Shell("sox -t f32 -r 24000 -c 1 " + dir + "/m.raw -e floating-point -b 32 " + dir + "/m.wav");
        ASSERT_EQ(sys->createSound((dir + "/m.wav").c_str(), SOFTWARE, nullptr, &sound), OK);
        Channel* channel = nullptr;
        ASSERT_EQ(sys->playSound(CHANNEL_FREE, sound, false, &channel), OK);
        ASSERT_EQ(channel->setPan(0.25f), OK);
        ASSERT_EQ(channel->setVolume(0.75f), OK);
        // At 24000 Hz the 3000 source frames last 6000 output frames, so 8192 frames also take in
        // the end of the sound and the silence after it.
        zzaudio::MixFrames(sys, 8192);
    };
    Init();
    scenario(system);
    std::vector<float> memory = zzaudio::TakeCapture(system);
    ASSERT_EQ(memory.size(), 8192u * 2);

    System* wavSystem = nullptr;
    ASSERT_EQ(System_Create(&wavSystem), OK);
    // No setOutput call is made on this system: the variable picks the WAV writer and its path, as
    // getOutput confirms below. It must be set before init.
    setenv("ZZ_AUDIO_OUTPUT", ("wav:" + dir + "/out.wav").c_str(), 1);
    ASSERT_EQ(wavSystem->setDSPBufferSize(256, 4), OK);
    RESULT r = wavSystem->init(64, 0, nullptr);
    // The variable is cleared before the result is asserted, so a failed init cannot leave it set
    // for later tests.
    unsetenv("ZZ_AUDIO_OUTPUT");
    ASSERT_EQ(r, OK);
    OUTPUTTYPE type{};
    EXPECT_EQ(wavSystem->getOutput(&type), OK);
    EXPECT_EQ(type, OUTPUTTYPE_WAVWRITER);
    scenario(wavSystem);
    // The system is released before sox reads the file, so the writer has finished with it.
    ASSERT_EQ(wavSystem->release(), OK);
    Shell("sox " + dir + "/out.wav -t f32 " + dir + "/out.raw");
    EXPECT_EQ(ReadRawFloats(dir + "/out.raw"), memory);
}

// The target frame 24000 is not on a block boundary: 93 blocks end at 23808, so the sound must
// begin 192 frames into the next block. Its 100 frames then fill 24000 to 24099 and frame 24100 is
// silent again.
TEST_F(AudioKit, StartDelayIsExactToTheFrame)
{
    Init();
    Sound* sound = MakeSound(std::vector<float>(100, 0.5f), 1, 48000);
    Channel* channel = nullptr;
    // The channel starts paused so that no audio can be mixed before the delay is in place. The
    // delay is an absolute DSP clock time, so it is added to the clock just read.
    ASSERT_EQ(system->playSound(CHANNEL_FREE, sound, true, &channel), OK);
    unsigned hi = 0, lo = 0;
    ASSERT_EQ(system->getDSPClock(&hi, &lo), OK);
    ASSERT_EQ(channel->setDelay(DELAYTYPE_DSPCLOCK_START, hi, lo + 24000), OK);
    ASSERT_EQ(channel->setPaused(false), OK);
    std::vector<float> got = Mix(24000 + 256);
    for (size_t f = 0; f < 24000; ++f)
        ASSERT_EQ(got[f * 2], 0.f) << f;
    for (size_t f = 24000; f < 24100; ++f)
        ASSERT_EQ(got[f * 2], 0.5f) << f;
    EXPECT_EQ(got[24100 * 2], 0.f);
}

// The read callbacks are plain functions with no access to the test's locals, so they log through
// this static. Clear it before the mix under test, or entries from earlier blocks would be
// counted.
struct UnitLog
{
    static inline std::vector<char> order;
};

// n counts frames, so a block holds n * oc interleaved samples. Doubling here and adding one in
// ReadB do not commute: 0.25 gives 1.5 with A first but 2.5 with B first, so the output reveals
// the order as well as the log.
RESULT ReadA(DSP_STATE*, float* in, float* out, unsigned n, int, int oc)
{
    UnitLog::order.push_back('A');
    for (unsigned i = 0; i < n * unsigned(oc); ++i)
        out[i] = in[i] * 2.f;
    return OK;
}
RESULT ReadB(DSP_STATE*, float* in, float* out, unsigned n, int, int oc)
{
    UnitLog::order.push_back('B');
    for (unsigned i = 0; i < n * unsigned(oc); ++i)
        out[i] = in[i] + 1.f;
    return OK;
}

// Builds master, parent and child groups, puts two units on the child and checks the order in
// which gain and units apply. It also checks that the head is the unit added last, even though the
// first one added runs first.
TEST_F(AudioKit, GroupUnitsRunInTheOrderAddedThenVolumeThenParent)
{
    Init();
    ChannelGroup *master = nullptr, *parent = nullptr, *group = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), OK);
    ASSERT_EQ(system->createChannelGroup("parent", &parent), OK);
    ASSERT_EQ(system->createChannelGroup("child", &group), OK);
    ASSERT_EQ(parent->addGroup(group), OK);
    ChannelGroup* up = nullptr;
    ASSERT_EQ(group->getParentGroup(&up), OK);
    EXPECT_EQ(up, parent);
    EXPECT_EQ(group->addGroup(parent), ERR_INVALID_PARAM); // a cycle

    DSP_DESCRIPTION a{}, b{};
    std::strcpy(a.name, "A");
    a.read = ReadA;
    std::strcpy(b.name, "B");
    b.read = ReadB;
    DSP *ua = nullptr, *ub = nullptr;
    ASSERT_EQ(system->createDSP(&a, &ua), OK);
    std::strcpy(a.name, "changed"); // the description was copied
    ASSERT_EQ(system->createDSP(&b, &ub), OK);
    ASSERT_EQ(group->addDSP(ua, nullptr), OK);
    ASSERT_EQ(group->addDSP(ub, nullptr), OK);
    DSP* head = nullptr;
    ASSERT_EQ(group->getDSPHead(&head), OK);
    EXPECT_EQ(head, ub);
    char name[32];
    ASSERT_EQ(ua->getInfo(name, nullptr, nullptr, nullptr, nullptr), OK);
    EXPECT_STREQ(name, "A");
    ASSERT_EQ(group->setVolume(0.5f), OK);
    ASSERT_EQ(parent->setVolume(0.5f), OK);

    Sound* sound = MakeSound(std::vector<float>(2000, 0.25f), 1, 48000);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(CHANNEL_FREE, sound, false, &channel), OK);
    ASSERT_EQ(channel->setChannelGroup(group), OK);
    // Exactly one 256-frame block is mixed after this, so each unit must appear once in the log.
    UnitLog::order.clear();
    std::vector<float> got = Mix(256);
    ASSERT_EQ(UnitLog::order, (std::vector<char>{'A', 'B'}));
    // ((0.25 * 2) + 1) * 0.5 (group) * 0.5 (parent), centre pan gives 1 per side.
    EXPECT_EQ(got[0], 0.375f);
    EXPECT_EQ(got[1], 0.375f);

    // A bypassed unit passes audio through unprocessed.
    ASSERT_EQ(ub->setBypass(true), OK);
    got = Mix(256);
    EXPECT_EQ(got[0], 0.125f);
}

// The ramp's value at index i is i / 1024, so each output sample tells which source position was
// read.
TEST_F(AudioKit, PanResampleAndDspClock)
{
    Init();
    std::vector<float> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 1024.f;
    Sound* sound = MakeSound(ramp, 1, 48000);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(CHANNEL_FREE, sound, false, &channel), OK);
    ASSERT_EQ(channel->setPan(-0.5f), OK);
    // At 72000 Hz against a 48000 Hz mix, output frame n reads source position 1.5n. Frame 1 lies
    // halfway between samples 1 and 2, giving 1.5 / 1024, and frame 3 reads position 4.5.
    ASSERT_EQ(channel->setFrequency(72000.f), OK); // ratio 1.5: linear between samples
    std::vector<float> got = Mix(256);
    EXPECT_EQ(got[2 * 0], 0.f);
    EXPECT_FLOAT_EQ(got[2 * 1], 1.5f / 1024.f);       // left side full
    EXPECT_FLOAT_EQ(got[2 * 1 + 1], 0.75f / 1024.f);  // right side 1 - 0.5
    EXPECT_FLOAT_EQ(got[2 * 3], 4.5f / 1024.f);
    // hi starts at 1 so that the 0 expected below must have been written by the call.
    unsigned hi = 1, lo = 0;
    ASSERT_EQ(system->getDSPClock(&hi, &lo), OK);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 256u);
    unsigned pos = 0;
    ASSERT_EQ(channel->getPosition(&pos, TIMEUNIT_PCM), OK);
    // 256 output frames at ratio 1.5 consume 384 source frames.
    EXPECT_EQ(pos, 384u);
}

// update() mixes the blocks the platform clock says are due.
TEST_F(AudioKit, UpdateIsPacedByTheClock)
{
    // The clock starts at 5 seconds, not 0, so a mixer that took the absolute time as elapsed time
    // would mix far too much on the first update.
    VirtualClock clock(5.0);
    SetPlatformClock(&clock);
    Init();
    ASSERT_EQ(system->update(), OK);
    unsigned hi, lo;
    system->getDSPClock(&hi, &lo);
    EXPECT_EQ(lo, 0u);
    clock.Advance(0.1); // 4800 frames: 18 whole blocks of 256
    ASSERT_EQ(system->update(), OK);
    system->getDSPClock(&hi, &lo);
    EXPECT_EQ(lo, 18u * 256);
    // The fraction of a block left over must carry forward. Each step is worth 18.75 blocks, so
    // two steps make 37 whole blocks; dropping the remainder after each update would give 36.
    clock.Advance(0.1);
    ASSERT_EQ(system->update(), OK);
    system->getDSPClock(&hi, &lo);
    EXPECT_EQ(lo, 37u * 256); // 9600 / 256 = 37.5
    // Nothing was taken between the updates, so the capture holds all the blocks, two samples per
    // frame.
    EXPECT_EQ(zzaudio::TakeCapture(system).size(), 37u * 256 * 2);
}

// One software channel and two kit channels separate two limits: how many voices are heard and how
// many can exist. A lower priority number means more important.
TEST_F(AudioKit, VirtualVoicesByPriorityAndChannelExhaustion)
{
    ASSERT_EQ(system->setSoftwareChannels(1), OK);
    Init(OUTPUTTYPE_MEMORY, 2);
    Sound* quiet = MakeSound(std::vector<float>(4000, 0.25f), 1, 48000);
    Sound* loud = MakeSound(std::vector<float>(4000, 0.5f), 1, 48000);
    Channel *low = nullptr, *high = nullptr;
    ASSERT_EQ(system->playSound(CHANNEL_FREE, quiet, false, &low), OK);
    ASSERT_EQ(low->setPriority(200), OK);
    ASSERT_EQ(system->playSound(CHANNEL_FREE, loud, false, &high), OK);
    ASSERT_EQ(high->setPriority(10), OK);
    std::vector<float> got = Mix(256);
    // Both sounds mixed together would give 0.75, so 0.5 shows that just the loud one is heard.
    EXPECT_EQ(got[0], 0.5f);
    bool v = false;
    ASSERT_EQ(low->isVirtual(&v), OK);
    EXPECT_TRUE(v);
    ASSERT_EQ(high->isVirtual(&v), OK);
    EXPECT_FALSE(v);
    unsigned pos = 0;
    ASSERT_EQ(low->getPosition(&pos, TIMEUNIT_PCM), OK);
    EXPECT_EQ(pos, 256u); // a virtual voice still advances

    // Both kit channels busy; the new sound's default priority (128) is not
    // more important than the worst busy one (200)? It is: that one is stolen.
    Channel* third = nullptr;
    ASSERT_EQ(system->playSound(CHANNEL_FREE, quiet, false, &third), OK);
    EXPECT_EQ(low->isVirtual(&v), ERR_INVALID_HANDLE);
    // Both busy channels now have priority 10. A new sound at the default 128 outranks neither, so
    // there is nothing to steal and the call fails.
    ASSERT_EQ(third->setPriority(10), OK);
    Channel* fourth = nullptr;
    EXPECT_EQ(system->playSound(CHANNEL_FREE, quiet, false, &fourth), ERR_CHANNEL_ALLOC);
}

// Handles must be checked before use: a stopped channel, a reused slot, a sound cast to a channel,
// a made-up address and null must all give ERR_INVALID_HANDLE and not crash or act on the wrong
// object.
TEST_F(AudioKit, StaleAndForeignHandlesAnswerInvalidHandle)
{
    Init();
    Sound* sound = MakeSound(std::vector<float>(100, 0.1f), 1, 48000);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(CHANNEL_FREE, sound, false, &channel), OK);
    int endCalls = 0;
    // A lambda must capture nothing to convert to a plain function pointer, so the counter is
    // reached through a static pointer.
    static int* endCount;
    endCount = &endCalls;
    ASSERT_EQ(channel->setCallback([](Channel*, CHANNEL_CALLBACKTYPE type, void*, void*) {
        if (type == CHANNEL_CALLBACKTYPE_END)
            ++*endCount;
        return OK;
    }), OK);
    ASSERT_EQ(channel->stop(), OK);
    EXPECT_EQ(endCalls, 1); // a stop calls back on the calling thread
    EXPECT_EQ(channel->setVolume(0.5f), ERR_INVALID_HANDLE);
    EXPECT_EQ(channel->stop(), ERR_INVALID_HANDLE);
    // A new channel reusing the slot does not revive the old handle.
    Channel* again = nullptr;
    ASSERT_EQ(system->playSound(CHANNEL_FREE, sound, false, &again), OK);
    EXPECT_NE(again, channel);
    EXPECT_EQ(channel->setPaused(true), ERR_INVALID_HANDLE);
    EXPECT_EQ(reinterpret_cast<Channel*>(sound)->setPaused(true), ERR_INVALID_HANDLE);
    // Releasing a sound also ends the channel playing it, so the handle in again becomes stale
    // too.
    ASSERT_EQ(sound->release(), OK);
    EXPECT_EQ(again->setPaused(true), ERR_INVALID_HANDLE);
    unsigned length;
    EXPECT_EQ(sound->getLength(&length, TIMEUNIT_PCM), ERR_INVALID_HANDLE);
    EXPECT_EQ(reinterpret_cast<Sound*>(uintptr_t(0x12345670))->release(), ERR_INVALID_HANDLE);
    EXPECT_EQ(system->playSound(CHANNEL_FREE, nullptr, false, &again), ERR_INVALID_HANDLE);
}

// Playing a stream a second time takes it away from the first channel, whose handle goes stale,
// and does not add another voice.
TEST_F(AudioKit, StreamsPlayOnOneChannelAtATime)
{
    Init();
    std::string dir = TempDir();
    Shell("sox -R -n -r 48000 -c 1 -b 16 " + dir + "/t.wav synth 0.1 sine 300");
    Sound* stream = nullptr;
    ASSERT_EQ(system->createSound((dir + "/t.wav").c_str(), SOFTWARE | CREATESTREAM, nullptr, &stream), OK);
    Channel *first = nullptr, *second = nullptr;
    ASSERT_EQ(system->playSound(CHANNEL_FREE, stream, false, &first), OK);
    ASSERT_EQ(system->playSound(CHANNEL_FREE, stream, false, &second), OK);
    bool playing = false;
    EXPECT_EQ(first->isPlaying(&playing), ERR_INVALID_HANDLE);
    ASSERT_EQ(second->isPlaying(&playing), OK);
    EXPECT_TRUE(playing);
}

TEST_F(AudioKit, OpenErrors)
{
    Init();
    std::string dir = TempDir();
    // The pointer starts non-null to prove that a failed open resets it.
    Sound* sound = reinterpret_cast<Sound*>(uintptr_t(16));
    EXPECT_EQ(system->createSound((dir + "/missing.wav").c_str(), SOFTWARE, nullptr, &sound), ERR_FILE_NOTFOUND);
    EXPECT_EQ(sound, nullptr);
    std::ofstream(dir + "/junk.wav") << "this is not audio at all";
    EXPECT_EQ(system->createSound((dir + "/junk.wav").c_str(), SOFTWARE, nullptr, &sound), ERR_FORMAT);
    // This creates a file of zero bytes. It must report end of file, unlike the junk file, which
    // has bytes to read but no known format.
    std::ofstream(dir + "/empty.wav");
    EXPECT_EQ(system->createSound((dir + "/empty.wav").c_str(), SOFTWARE, nullptr, &sound), ERR_FILE_EOF);
    // A truncated Ogg: the header parses no further.
    Shell("sox -R -n -r 48000 -c 1 -b 16 " + dir + "/t.wav synth 0.1 sine 300 && oggenc -Q " + dir + "/t.wav -o " + dir + "/t.ogg && head -c 60 " + dir + "/t.ogg > " + dir + "/cut.ogg");
    EXPECT_EQ(system->createSound((dir + "/cut.ogg").c_str(), SOFTWARE, nullptr, &sound), ERR_FORMAT);
    EXPECT_EQ(system->createSound(nullptr, OPENMEMORY, nullptr, &sound), ERR_INVALID_PARAM);
}

TEST_F(AudioKit, NonBlockingOpensCompleteAfterUpdates)
{
    // With 2 set, the sound is still loading ahead of the first and second updates and is ready
    // once the third has run.
    zzaudio::SetNonBlockingUpdates(2);
    Init();
    std::string dir = TempDir();
    Shell("sox -R -n -r 48000 -c 1 -b 16 " + dir + "/t.wav synth 0.1 sine 300");
    Sound *good = nullptr, *bad = nullptr;
    ASSERT_EQ(system->createSound((dir + "/t.wav").c_str(), SOFTWARE | NONBLOCKING, nullptr, &good), OK);
    // A non-blocking open of a missing file still succeeds here. The failure comes later from
    // getOpenState, which returns the error code and also sets the state to OPENSTATE_ERROR.
    ASSERT_EQ(system->createSound((dir + "/nope.wav").c_str(), SOFTWARE | NONBLOCKING, nullptr, &bad), OK);
    OPENSTATE state{};
    Channel* channel = nullptr;
    for (int update = 0; update < 2; ++update)
    {
        ASSERT_EQ(good->getOpenState(&state, nullptr, nullptr), OK);
        EXPECT_EQ(state, OPENSTATE_LOADING);
        EXPECT_EQ(system->playSound(CHANNEL_FREE, good, false, &channel), ERR_NOTREADY);
        ASSERT_EQ(system->update(), OK);
    }
    ASSERT_EQ(system->update(), OK);
    ASSERT_EQ(good->getOpenState(&state, nullptr, nullptr), OK);
    EXPECT_EQ(state, OPENSTATE_READY);
    EXPECT_EQ(system->playSound(CHANNEL_FREE, good, false, &channel), OK);
    EXPECT_EQ(bad->getOpenState(&state, nullptr, nullptr), ERR_FILE_NOTFOUND);
    EXPECT_EQ(state, OPENSTATE_ERROR);
}

// An in-memory file served by the callbacks below: reading moves pos forward and seeking sets it.
struct MemoryFile
{
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};
// The open callback captures nothing and finds the file here. It hands the pointer out as the
// handle, which the read and seek callbacks then use.
MemoryFile* g_File = nullptr;
int g_Opens = 0;

TEST_F(AudioKit, FileCallbacksAndMemoryRoutines)
{
    std::string dir = TempDir();
    Shell("sox -R -n -r 22050 -c 1 -b 16 " + dir + "/t.aiff synth 0.1 sine 300");
    std::ifstream in(dir + "/t.aiff", std::ios::binary);
    MemoryFile file{std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
    g_File = &file;
    g_Opens = 0;
    // The callbacks are installed before Init, in the order open, close, read and seek. Close does
    // nothing because the file is a local of the test.
    ASSERT_EQ(system->setFileSystem(
                  [](const char* name, int, unsigned* size, void** handle, void**) {
                      ++g_Opens;
                      if (std::string(name) != "res:clip")
                          return ERR_FILE_NOTFOUND;
                      *size = unsigned(g_File->bytes.size());
                      *handle = g_File;
                      return OK;
                  },
                  [](void*, void*) { return OK; },
                  [](void* handle, void* buffer, unsigned size, unsigned* read, void*) {
                      auto* f = static_cast<MemoryFile*>(handle);
                      *read = unsigned(std::min<size_t>(size, f->bytes.size() - f->pos));
                      std::memcpy(buffer, f->bytes.data() + f->pos, *read);
                      f->pos += *read;
                      // A short read still delivers its bytes but reports end of file. With 10
                      // bytes left and 20 asked for, it copies 10, sets *read to 10 and returns
                      // ERR_FILE_EOF; a read that ends exactly at the last byte returns OK.
                      return *read < size ? ERR_FILE_EOF : OK;
                  },
                  [](void* handle, unsigned pos, void*) {
                      static_cast<MemoryFile*>(handle)->pos = pos;
                      return OK;
                  },
                  -1),
              OK);
    Init();
    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound("res:clip", SOFTWARE, nullptr, &sound), OK);
    EXPECT_EQ(g_Opens, 1);
    float frequency = 0;
    ASSERT_EQ(sound->getDefaults(&frequency, nullptr, nullptr, nullptr), OK);
    EXPECT_EQ(frequency, 22050.f);
    EXPECT_EQ(system->createSound("res:other", SOFTWARE, nullptr, &sound), ERR_FILE_NOTFOUND);

    // Open from memory with an offset: the resource's bytes start later.
    std::vector<uint8_t> padded(7, 0xAB);
    padded.insert(padded.end(), file.bytes.begin(), file.bytes.end());
    CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof ex;
    // length covers the whole buffer including the 7 filler bytes, and fileoffset says where the
    // AIFF data begins.
    ex.length = unsigned(padded.size());
    ex.fileoffset = 7;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(padded.data()), OPENMEMORY | SOFTWARE, &ex, &sound), OK);
    unsigned ms = 0;
    ASSERT_EQ(sound->getLength(&ms, TIMEUNIT_MS), OK);
    // 0.1 s at 22050 Hz is 2205 frames, which is 100 ms.
    EXPECT_EQ(ms, 100u);
}

// The routines can be swapped only while no system is live, so the fixture's system is released
// first. The same order holds at the end: release, then put the defaults back, so that memory goes
// back through the routines that supplied it.
TEST_F(AudioKit, ReplacedMemoryRoutinesGetSampleData)
{
    ASSERT_EQ(system->release(), OK);
    system = nullptr;
    // Static because the allocation lambda must capture nothing; cleared so that a repeated run
    // starts from zero.
    static std::map<uint32_t, int> byType;
    byType.clear();
    ASSERT_EQ(Memory_Initialize([](unsigned size, uint32_t type) { ++byType[type]; return std::malloc(size); }, nullptr,
                                [](void* p, uint32_t) { std::free(p); }),
              OK);
    ASSERT_EQ(System_Create(&system), OK);
    EXPECT_EQ(Memory_Initialize(nullptr, nullptr, nullptr), ERR_UNSUPPORTED); // not under a live system
    Init();
    MakeSound(std::vector<float>(10, 0.f), 1, 48000);
    EXPECT_EQ(byType[MEMORY_SAMPLEDATA], 1);
    ASSERT_EQ(system->release(), OK);
    system = nullptr;
    ASSERT_EQ(Memory_Initialize(nullptr, nullptr, nullptr), OK);
}

TEST_F(AudioKit, SeamsDriversInjectionAndRecorder)
{
    zzaudio::ScriptedDriver a{"Speakers", {}, SPEAKERMODE_STEREO}, b{"Headset", {}, SPEAKERMODE_5POINT1};
    a.guid.bytes[0] = 1;
    b.guid.bytes[0] = 2;
    ASSERT_EQ(system->release(), OK);
    // The drivers are set between release and creation so that the new system starts out with this
    // list.
    zzaudio::SetScriptedDrivers({a, b});
    ASSERT_EQ(System_Create(&system), OK);
    int count = 0;
    ASSERT_EQ(system->getNumDrivers(&count), OK);
    EXPECT_EQ(count, 2);
    char name[64];
    GUID guid{};
    SPEAKERMODE mode{};
    ASSERT_EQ(system->getDriverInfo(1, name, sizeof name, &guid), OK);
    EXPECT_STREQ(name, "Headset");
    EXPECT_EQ(guid.bytes[0], 2);
    ASSERT_EQ(system->getDriverCaps(1, nullptr, nullptr, nullptr, &mode), OK);
    EXPECT_EQ(mode, SPEAKERMODE_5POINT1);
    EXPECT_EQ(system->getDriverInfo(2, name, sizeof name, &guid), ERR_INVALID_PARAM);

    // The injected result is used up by one call, so the Init that follows goes through. That also
    // shows a refused init leaves the system able to try again.
    zzaudio::InjectResult("System::init", ERR_OUTPUT_INIT);
    EXPECT_EQ(system->init(32, 0, nullptr), ERR_OUTPUT_INIT);
    Init();

    static int changes;
    changes = 0;
    ASSERT_EQ(system->setCallback([](System*, SYSTEM_CALLBACKTYPE type, void*, void*) {
        // The comparison adds 1 for a device list change and 0 for other events.
        changes += type == SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED;
        return OK;
    }), OK);
    zzaudio::ChangeScriptedDrivers(system, {b});
    EXPECT_EQ(changes, 0); // arrives during update
    ASSERT_EQ(system->update(), OK);
    EXPECT_EQ(changes, 1);

    Sound* sound = MakeSound(std::vector<float>(10, 0.f), 1, 48000);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(CHANNEL_FREE, sound, true, &channel), OK);
    zzaudio::SetRecording(true);
    channel->setVolume(0.5f);
    channel->set3DMinMaxDistance(0.f, 5.f);
    channel->setDelay(DELAYTYPE_DSPCLOCK_START, 0, 7);
    zzaudio::InjectResult("Channel::setPan", ERR_INVALID_HANDLE);
    EXPECT_EQ(channel->setPan(0.f), ERR_INVALID_HANDLE);
    EXPECT_EQ(channel->setPan(0.f), OK); // once only
    // The log gives arguments as text, with the delay type as its number. setPan was called twice,
    // once with an injected failure, yet just one entry is expected.
    EXPECT_EQ(zzaudio::TakeRecordedCalls(),
              (std::vector<std::string>{"Channel::setVolume(0.5)", "Channel::set3DMinMaxDistance(0, 5)", "Channel::setDelay(1, 0, 7)",
                                        "Channel::setPan(0)"}));
    EXPECT_EQ(channel->set3DMinMaxDistance(10.f, 5.f), ERR_INVALID_PARAM);
    EXPECT_EQ(channel->setVolume(NAN), ERR_INVALID_FLOAT);
}
} // namespace

namespace
{
// The length in a header is a claim, not a fact. Decoding the whole sound up front must fail with
// ERR_FILE_BAD when the data cannot back the claim, before memory for it is set aside.
TEST_F(AudioKit, AHeaderThatOverstatesItsLengthIsRefusedWithoutReservingIt)
{
    Init(OUTPUTTYPE_NOSOUND);
    // A FLAC stream header claiming 0xF0000000 frames (16 GB of floats) over
    // a few bytes of data.
    const std::string file = TempDir() + "/lying.flac";
    Shell("sox -n -r 8000 -c 1 -b 16 " + file + " synth 0.01 sine 440");
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 26u);
    // The edits below use fixed offsets, which hold only if the FLAC marker is at the very start
    // of the file.
    ASSERT_EQ(std::memcmp(bytes.data(), "fLaC", 4), 0);
    // STREAMINFO starts at byte 8; total samples: low 4 bits of byte 21, bytes 22-25.
    bytes[21] &= 0xF0;
    bytes[22] = 0xF0;
    for (int i = 23; i < 26; ++i)
        bytes[i] = 0;
    CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof ex;
    ex.length = unsigned(bytes.size());
    Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(bytes.data()), OPENMEMORY | SOFTWARE | CREATESAMPLE, &ex, &sound), ERR_FILE_BAD);
    EXPECT_EQ(sound, nullptr);
}
} // namespace

namespace
{
// A reverb can be created only after init, starts inactive, and its handle lasts until it is
// released or the system is closed.
TEST_F(AudioKit, ReverbsKeepTheirPlacementAndCharacterUntilTheSystemCloses)
{
    Reverb* reverb = nullptr;
    EXPECT_EQ(system->createReverb(&reverb), ERR_UNSUPPORTED); // before init
    Init();
    ASSERT_EQ(system->createReverb(&reverb), OK);
    bool active = true;
    ASSERT_EQ(reverb->getActive(&active), OK);
    EXPECT_FALSE(active);
    REVERB_PROPERTIES p{};
    ASSERT_EQ(reverb->getProperties(&p), OK);
    EXPECT_EQ(p.Environment, -1); // off until described
    p.Room = -300;
    p.Flags = 0x3F;
    ASSERT_EQ(reverb->setProperties(&p), OK);
    const VECTOR at{1, 2, 3};
    ASSERT_EQ(reverb->set3DAttributes(&at, 2.f, 5.f), OK);
    // Bad placements change nothing.
    const VECTOR nan{std::nanf(""), 0, 0};
    // The three refused calls cover a NaN position, a minimum distance above the maximum and a
    // negative minimum. The values read back afterwards must still be those of the earlier good
    // call.
    EXPECT_EQ(reverb->set3DAttributes(&nan, 2.f, 5.f), ERR_INVALID_FLOAT);
    EXPECT_EQ(reverb->set3DAttributes(&at, 4.f, 3.f), ERR_INVALID_PARAM);
    EXPECT_EQ(reverb->set3DAttributes(&at, -1.f, 3.f), ERR_INVALID_PARAM);
    VECTOR got{};
    float lo = 0, hi = 0;
    ASSERT_EQ(reverb->get3DAttributes(&got, &lo, &hi), OK);
    EXPECT_EQ(got.z, 3.f);
    EXPECT_EQ(lo, 2.f);
    EXPECT_EQ(hi, 5.f);
    REVERB_PROPERTIES back{};
    ASSERT_EQ(reverb->getProperties(&back), OK);
    EXPECT_EQ(back.Room, -300);
    EXPECT_EQ(back.Flags, 0x3Fu);

    Reverb* other = nullptr;
    ASSERT_EQ(system->createReverb(&other), OK);
    ASSERT_EQ(other->release(), OK);
    EXPECT_EQ(other->setActive(true), ERR_INVALID_HANDLE);
    // close ends the reverb that was never released, so its handle goes stale, while the system
    // object itself stays for TearDown to release.
    ASSERT_EQ(system->close(), OK);
    EXPECT_EQ(reverb->setActive(true), ERR_INVALID_HANDLE);
}
} // namespace
