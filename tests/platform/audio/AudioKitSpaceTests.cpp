// The mixer stand-in's 3D reverbs (decay measured by numpy, weights by the
// listener's place and the channel's send), streams that play while their
// bytes arrive, a chain's input level and voices by audibility.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioKitTracker.h"
#include "platform/clock/Clock.h"

extern const char* const kAudioPeerPython;

using namespace FMOD;

namespace
{
std::string TempDir()
{
    char pattern[] = "/tmp/zz-audio-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

void Shell(const std::string& command)
{
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class AudioKitSpace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zzaudio::ResetSeams();
        SetPlatformClock(&m_Clock); // still: update() mixes nothing by itself
        ASSERT_EQ(System_Create(&system), OK);
        ASSERT_EQ(system->setOutput(OUTPUTTYPE_MEMORY), OK);
        ASSERT_EQ(system->setDSPBufferSize(256, 4), OK);
        ASSERT_EQ(system->init(32, 0, nullptr), OK);
        m_Dir = TempDir();
    }
    void TearDown() override
    {
        EXPECT_EQ(system->release(), OK);
        zzaudio::ResetSeams();
        SetPlatformClock(nullptr);
    }
    // A mono 48 kHz float sound from values.
    Sound* MakeSound(const std::vector<float>& samples, const char* name = "s")
    {
        const std::string raw = m_Dir + "/" + name + ".raw", wav = m_Dir + "/" + name + ".wav";
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
        Shell("sox -t f32 -r 48000 -c 1 " + raw + " -e floating-point -b 32 " + wav);
        Sound* s = nullptr;
        EXPECT_EQ(system->createSound(wav.c_str(), SOFTWARE | CREATESAMPLE, nullptr, &s), OK);
        return s;
    }
    std::vector<float> Mix(uint64_t frames)
    {
        zzaudio::MixFrames(system, frames);
        return zzaudio::TakeCapture(system);
    }
    Reverb* MakeReverb(float decay, float hfRatio, VECTOR at, float inner, float outer)
    {
        Reverb* r = nullptr;
        EXPECT_EQ(system->createReverb(&r), OK);
        REVERB_PROPERTIES p{};
        EXPECT_EQ(r->getProperties(&p), OK);
        p.Room = 0;
        p.RoomHF = 0;
        p.RoomLF = 0;
        p.DecayTime = decay;
        p.DecayHFRatio = hfRatio;
        p.Reflections = -10000;
        p.ReflectionsDelay = 0.f;
        p.Reverb = 0;
        p.ReverbDelay = 0.f;
        p.Diffusion = 100.f;
        p.Density = 100.f;
        EXPECT_EQ(r->setProperties(&p), OK);
        EXPECT_EQ(r->set3DAttributes(&at, inner, outer), OK);
        EXPECT_EQ(r->setActive(true), OK);
        return r;
    }
    // numpy's Schroeder decay time of the left side after the first frame:
    // the backward-integrated energy's fall from -5 to -25 dB, extended to 60.
    double MeasuredDecay(const std::vector<float>& mix)
    {
        std::vector<float> left;
        for (size_t i = 2; i < mix.size(); i += 2)
            left.push_back(mix[i]);
        const std::string raw = m_Dir + "/tail.raw";
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(left.data()), std::streamsize(left.size() * sizeof(float)));
        const std::string out = m_Dir + "/t60.txt";
        Shell(std::string(kAudioPeerPython) + " -c \"import numpy as n; x=n.fromfile('" + raw +
              "',dtype='<f4').astype(n.float64); e=n.cumsum((x*x)[::-1])[::-1]; d=10*n.log10(e/e[0]); "
              "i=n.where((d<=-5)&(d>=-25))[0]; s=n.polyfit(i/48000.0,d[i],1)[0]; open('" + out +
              "','w').write(repr(-60.0/s))\"");
        std::ifstream f(out);
        double t = 0;
        f >> t;
        return t;
    }
    VirtualClock m_Clock{1.0};
    System* system = nullptr;
    std::string m_Dir;
};

std::vector<float> Impulse(size_t frames)
{
    std::vector<float> v(frames, 0.f);
    v[0] = 1.f;
    return v;
}

TEST_F(AudioKitSpace, AReverbAroundTheListenerRingsForItsDecayTime)
{
    Sound* click = MakeSound(Impulse(480));
    for (float decay : {0.8f, 2.5f})
    {
        SCOPED_TRACE(decay);
        Reverb* reverb = MakeReverb(decay, 1.f, {0, 0, 0}, 5.f, 10.f);
        Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(CHANNEL_FREE, click, false, &channel), OK);
        std::vector<float> mix = Mix(uint64_t(48000 * (decay + 1.f)));
        EXPECT_EQ(mix[0], 1.f) << "the dry click";
        EXPECT_NEAR(MeasuredDecay(mix), decay, decay * 0.05);
        ASSERT_EQ(reverb->release(), OK);
        Mix(48000 * 4);
    }
    // A lower decay HF ratio dulls the tail: less of its energy sits in the
    // highs than with a ratio of 1.
    auto highShare = [&](float ratio) {
        Reverb* reverb = MakeReverb(1.5f, ratio, {0, 0, 0}, 5.f, 10.f);
        Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(CHANNEL_FREE, click, false, &channel), OK);
        std::vector<float> mix = Mix(48000);
        double all = 0, diff = 0;
        for (size_t i = 24000; i + 2 < mix.size(); i += 2)
        {
            all += double(mix[i]) * mix[i];
            diff += double(mix[i + 2] - mix[i]) * (mix[i + 2] - mix[i]);
        }
        EXPECT_EQ(reverb->release(), OK);
        Mix(48000 * 3);
        return diff / all;
    };
    EXPECT_LT(highShare(0.3f), highShare(1.f) * 0.7);
}

// The tail's level follows the listener's place between the radii, the
// channel's room send and the reverb's activity.
TEST_F(AudioKitSpace, TheTailScalesWithTheListenersPlaceAndTheChannelsSend)
{
    Sound* click = MakeSound(Impulse(480));
    auto tail = [&](VECTOR listener, int room, bool active) {
        Reverb* reverb = MakeReverb(0.5f, 1.f, {10, 0, 0}, 2.f, 6.f);
        EXPECT_EQ(reverb->setActive(active), OK);
        EXPECT_EQ(system->set3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr), OK);
        Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(CHANNEL_FREE, click, true, &channel), OK);
        REVERB_CHANNELPROPERTIES send{0, room, 0, nullptr};
        EXPECT_EQ(channel->setReverbProperties(&send), OK);
        EXPECT_EQ(channel->setPaused(false), OK);
        std::vector<float> mix = Mix(9600);
        EXPECT_EQ(reverb->release(), OK);
        Mix(48000);
        mix[0] = mix[1] = 0.f; // the dry click
        return mix;
    };
    const std::vector<float> full = tail({10, 0, 1}, 0, true);
    double energy = 0;
    for (float v : full)
        energy += double(v) * v;
    ASSERT_GT(energy, 1e-3);
    struct Case
    {
        const char* what;
        VECTOR listener;
        int room;
        bool active;
        double scale;
    } cases[] = {
        {"inside the inner radius", {11.5f, 0, 0}, 0, true, 1.0},
        {"halfway out", {14, 0, 0}, 0, true, 0.5},
        {"beyond the outer radius", {16.5f, 0, 0}, 0, true, 0.0},
        {"send -602 mB", {10, 0, 0}, -602, true, std::pow(10.0, -602 / 2000.0)},
        {"no send", {10, 0, 0}, -10000, true, 0.0},
        {"inactive", {10, 0, 0}, 0, false, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<float> got = tail(c.listener, c.room, c.active);
        ASSERT_EQ(got.size(), full.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], full[i] * c.scale, 1e-6) << i;
    }
    VECTOR bad{std::nanf(""), 0, 0};
    EXPECT_EQ(system->set3DListenerAttributes(0, &bad, nullptr, nullptr, nullptr), ERR_INVALID_FLOAT);
}

// A download in progress: the routines have `received` of `bytes`.
struct Download
{
    std::vector<uint8_t> bytes;
    size_t received = 0;
    size_t pos = 0;
    bool closed = false;
};
Download* g_Download = nullptr;

RESULT DownloadOpen(const char*, int, unsigned* size, void** handle, void**)
{
    *size = unsigned(g_Download->bytes.size());
    *handle = g_Download;
    return OK;
}
RESULT DownloadClose(void* handle, void*)
{
    static_cast<Download*>(handle)->closed = true;
    return OK;
}
RESULT DownloadRead(void* handle, void* buffer, unsigned size, unsigned* read, void*)
{
    auto* d = static_cast<Download*>(handle);
    *read = unsigned(std::min<size_t>(size, d->received - d->pos));
    std::memcpy(buffer, d->bytes.data() + d->pos, *read);
    d->pos += *read;
    return *read < size ? ERR_FILE_EOF : OK;
}
RESULT DownloadSeek(void* handle, unsigned pos, void*)
{
    auto* d = static_cast<Download*>(handle);
    if (pos > d->received)
        return ERR_FILE_COULDNOTSEEK;
    d->pos = pos;
    return OK;
}

// A stream (of noise, so the half that arrives holds many pages) plays what has arrived, waits (silent, in place) where the bytes
// end, and goes on from there when more come; the whole equals the file.
TEST_F(AudioKitSpace, AStreamPlaysWhileItsBytesArrive)
{
    for (const char* ext : {"wav", "ogg"})
    {
        SCOPED_TRACE(ext);
        const std::string file = m_Dir + "/tone." + ext;
        Shell("sox -R -n -r 48000 -c 1 " + std::string(ext[0] == 'w' ? "-b 16 " : "") + file +
              " synth 2 whitenoise vol 0.3");
        Sound* whole = nullptr;
        ASSERT_EQ(system->createSound(file.c_str(), SOFTWARE | CREATESAMPLE, nullptr, &whole), OK);
        unsigned total = 0;
        ASSERT_EQ(whole->getLength(&total, TIMEUNIT_PCM), OK);
        Channel* reference = nullptr;
        ASSERT_EQ(system->playSound(CHANNEL_FREE, whole, false, &reference), OK);
        const std::vector<float> expected = Mix(total + 2048);
        ASSERT_EQ(whole->release(), OK);

        Download download{ReadBytes(file)};
        download.received = download.bytes.size() / 2;
        g_Download = &download;
        CREATESOUNDEXINFO ex{};
        ex.cbsize = sizeof ex;
        ex.useropen = &DownloadOpen;
        ex.userclose = &DownloadClose;
        ex.userread = &DownloadRead;
        ex.userseek = &DownloadSeek;
        Sound* stream = nullptr;
        ASSERT_EQ(system->createStream("download", SOFTWARE, &ex, &stream), OK);
        Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(CHANNEL_FREE, stream, false, &channel), OK);
        std::vector<float> got = Mix(total);
        unsigned waited = 0;
        ASSERT_EQ(channel->getPosition(&waited, TIMEUNIT_PCM), OK);
        ASSERT_GT(waited, 0u);
        ASSERT_LT(waited, total * 3 / 4);
        for (size_t i = 0; i < size_t(waited) * 2; ++i)
            ASSERT_EQ(got[i], expected[i]) << i;
        for (size_t i = size_t(waited) * 2; i < got.size(); ++i)
            ASSERT_EQ(got[i], 0.f) << "starving at " << i;
        OPENSTATE state{};
        unsigned percent = 0;
        bool starving = false;
        ASSERT_EQ(stream->getOpenState(&state, &percent, &starving), OK);
        EXPECT_EQ(state, OPENSTATE_READY);
        EXPECT_EQ(percent, unsigned(download.received * 100 / download.bytes.size()));
        EXPECT_TRUE(starving);
        bool playing = false;
        ASSERT_EQ(channel->isPlaying(&playing), OK);
        EXPECT_TRUE(playing);

        // An update without new bytes changes nothing; then the rest arrives.
        ASSERT_EQ(system->update(), OK);
        EXPECT_FALSE(download.closed);
        download.received = download.bytes.size();
        ASSERT_EQ(system->update(), OK);
        EXPECT_TRUE(download.closed) << "complete: the routines are done with";
        got = Mix(total + 2048);
        const size_t rest = size_t(total - waited) * 2;
        for (size_t i = 0; i < rest; ++i)
            ASSERT_EQ(got[i], expected[size_t(waited) * 2 + i]) << i;
        for (size_t i = rest; i < got.size(); ++i)
            ASSERT_EQ(got[i], 0.f);
        ASSERT_EQ(system->update(), OK);
        EXPECT_EQ(channel->isPlaying(&playing), ERR_INVALID_HANDLE) << "ended at the real end";
        ASSERT_EQ(stream->getOpenState(&state, &percent, &starving), OK);
        EXPECT_EQ(percent, 100u);
        EXPECT_FALSE(starving);
        ASSERT_EQ(stream->release(), OK);
    }
}

// An announced size is only a claim: a file that says 4 GB and brings a few
// bytes costs those bytes, and a stream released early closes its routines.
TEST_F(AudioKitSpace, AnAnnouncedSizeReservesNothingAndAnEarlyReleaseCloses)
{
    Download download{ReadBytes([&] {
        Shell("sox -R -n -r 48000 -c 1 -b 16 " + m_Dir + "/t.wav synth 0.1 sine 300");
        return m_Dir + "/t.wav";
    }())};
    download.received = download.bytes.size();
    g_Download = &download;
    CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof ex;
    ex.useropen = [](const char*, int, unsigned* size, void** handle, void**) {
        *size = 0xFFFFFFF0u;
        *handle = g_Download;
        return OK;
    };
    ex.userclose = &DownloadClose;
    ex.userread = &DownloadRead;
    ex.userseek = &DownloadSeek;
    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound("claim", SOFTWARE | CREATESAMPLE, &ex, &sound), OK);
    unsigned frames = 0;
    ASSERT_EQ(sound->getLength(&frames, TIMEUNIT_PCM), OK);
    EXPECT_EQ(frames, 4800u);
    EXPECT_TRUE(download.closed);

    // A stream whose header is still on its way opens empty and fills in.
    Download partial{download.bytes};
    partial.received = 20;
    g_Download = &partial;
    ex.useropen = &DownloadOpen;
    ASSERT_EQ(system->createStream("partial", SOFTWARE, &ex, &sound), OK);
    ASSERT_EQ(sound->getLength(&frames, TIMEUNIT_PCM), OK);
    EXPECT_EQ(frames, 0u);
    partial.received = 1044;
    ASSERT_EQ(system->update(), OK);
    ASSERT_EQ(sound->getLength(&frames, TIMEUNIT_PCM), OK);
    EXPECT_EQ(frames, 500u);
    EXPECT_FALSE(partial.closed);
    ASSERT_EQ(sound->release(), OK);
    EXPECT_TRUE(partial.closed);
}

// The first unit of a chain has an input connection whose level scales what
// the group hands it.
TEST_F(AudioKitSpace, AChainsFirstUnitTakesItsInputAtTheConnectionsLevel)
{
    Sound* level = MakeSound(std::vector<float>(4000, 0.5f));
    ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("g", &group), OK);
    DSP* unit = nullptr;
    ASSERT_EQ(system->createDSPByType(DSP_TYPE_DISTORTION, &unit), OK);
    ASSERT_EQ(unit->setParameter(0, 0.f), OK); // the identity
    ASSERT_EQ(group->addDSP(unit, nullptr), OK);
    DSP* before = unit;
    DSPConnection* input = nullptr;
    ASSERT_EQ(unit->getInput(0, &before, &input), OK);
    EXPECT_EQ(before, nullptr);
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->setMix(0.25f), OK);
    float mix = 0;
    ASSERT_EQ(input->getMix(&mix), OK);
    EXPECT_EQ(mix, 0.25f);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(CHANNEL_FREE, level, false, &channel), OK);
    ASSERT_EQ(channel->setChannelGroup(group), OK);
    std::vector<float> got = Mix(256);
    EXPECT_FLOAT_EQ(got[0], 0.125f);
    EXPECT_FLOAT_EQ(got[1], 0.125f);
    ASSERT_EQ(unit->release(), OK);
    EXPECT_EQ(input->setMix(1.f), ERR_INVALID_HANDLE);
}

// With fewer real voices than channels, a voice of equal priority made quiet
// by its group's audibility gives way to a newer audible one.
TEST_F(AudioKitSpace, VoicesOfOnePriorityGoByAudibility)
{
    ASSERT_EQ(system->release(), OK);
    ASSERT_EQ(System_Create(&system), OK);
    ASSERT_EQ(system->setOutput(OUTPUTTYPE_MEMORY), OK);
    ASSERT_EQ(system->setSoftwareChannels(1), OK);
    ASSERT_EQ(system->setDSPBufferSize(256, 4), OK);
    ASSERT_EQ(system->init(8, 0, nullptr), OK);
    Sound* quiet = MakeSound(std::vector<float>(4000, 0.25f), "q");
    Sound* loud = MakeSound(std::vector<float>(4000, 0.5f), "l");
    ChannelGroup* faded = nullptr;
    ASSERT_EQ(system->createChannelGroup("faded", &faded), OK);
    Channel *older = nullptr, *newer = nullptr;
    ASSERT_EQ(system->playSound(CHANNEL_FREE, quiet, false, &older), OK);
    ASSERT_EQ(older->setChannelGroup(faded), OK);
    ASSERT_EQ(system->playSound(CHANNEL_FREE, loud, false, &newer), OK);
    std::vector<float> got = Mix(256);
    EXPECT_EQ(got[0], 0.25f) << "equal audibility: the older voice";
    ASSERT_EQ(faded->setAudibilityFactor(0.1f), OK);
    got = Mix(256);
    EXPECT_EQ(got[0], 0.5f);
    bool v = false;
    ASSERT_EQ(older->isVirtual(&v), OK);
    EXPECT_TRUE(v);
}
} // namespace

namespace
{
// A four-channel module: one looping square-wave sample; pattern cells are
// (row, channel, sample, period, effect, parameter).
struct Cell
{
    int row, channel, sample, period, effect, param;
};
std::vector<uint8_t> Module(const std::vector<Cell>& cells, std::vector<int> orders)
{
    std::vector<uint8_t> m(1084 + 1024, 0);
    std::memcpy(m.data(), "square", 6);
    uint8_t* h = m.data() + 20;
    h[22] = 0, h[23] = 32; // 32 words
    h[25] = 64;            // volume
    h[26] = 0, h[27] = 0;  // loop start
    h[28] = 0, h[29] = 32; // loop length: the whole sample
    m[950] = uint8_t(orders.size());
    for (size_t i = 0; i < orders.size(); ++i)
        m[952 + i] = uint8_t(orders[i]);
    std::memcpy(m.data() + 1080, "M.K.", 4);
    for (const Cell& c : cells)
    {
        uint8_t* p = m.data() + 1084 + size_t(c.row) * 16 + size_t(c.channel) * 4;
        p[0] = uint8_t((c.sample & 0xF0) | (c.period >> 8));
        p[1] = uint8_t(c.period & 0xFF);
        p[2] = uint8_t(((c.sample & 0x0F) << 4) | c.effect);
        p[3] = uint8_t(c.param);
    }
    for (int i = 0; i < 64; ++i)
        m.push_back(uint8_t(int8_t(i < 32 ? 64 : -64)));
    return m;
}

// Tracker music renders to stereo at the mixer's rate: rows last speed x
// 2.5 / tempo seconds, a note's period sets its pitch, voices 0 and 3 play
// left and 1 and 2 right, and a jump back to a played order ends the song.
TEST_F(AudioKitSpace, ModulesPlayTheirNotesOnTheirSidesAtTheirTimes)
{
    const std::vector<Cell> cells = {
        {0, 0, 1, 428, 0, 0},      // left, full volume
        {16, 1, 1, 214, 0xC, 32},  // right, an octave up at half volume
        {32, 0, 0, 0, 0xC, 0},     // left silenced
        {48, 2, 0, 0, 0xF, 3},     // speed 3 from here
        {63, 3, 0, 0, 0xB, 0},     // back to the first order: the end
    };
    const std::vector<uint8_t> bytes = Module(cells, {0, 0});
    CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof ex;
    ex.length = unsigned(bytes.size());
    Sound* song = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(bytes.data()), OPENMEMORY | SOFTWARE | CREATESAMPLE, &ex,
                                  &song),
              OK);
    const unsigned row = 6 * 960; // 48000 x 2.5 / 125 frames a tick
    unsigned frames = 0;
    ASSERT_EQ(song->getLength(&frames, TIMEUNIT_PCM), OK);
    EXPECT_EQ(frames, 48 * row + 16 * row / 2);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(CHANNEL_FREE, song, false, &channel), OK);
    const std::vector<float> mix = Mix(frames);
    ASSERT_EQ(mix.size(), size_t(frames) * 2);
    auto peak = [&](int side, unsigned from, unsigned to) {
        float p = 0;
        for (unsigned i = from; i < to; ++i)
            p = std::max(p, std::fabs(mix[size_t(i) * 2 + size_t(side)]));
        return p;
    };
    // A full voice of a half-scale sample peaks at a quarter; volume changes
    // ramp within their first tick.
    const unsigned tick = row / 6;
    EXPECT_NEAR(peak(0, 0, 32 * row), 0.25f, 0.002f);
    EXPECT_EQ(peak(1, 0, 16 * row), 0.f);
    EXPECT_NEAR(peak(1, 16 * row, 32 * row), 0.125f, 0.001f);
    EXPECT_NEAR(peak(1, 16 * row, 32 * row) / peak(0, 0, 32 * row), 0.5f, 0.01f);
    EXPECT_LT(peak(0, 32 * row + tick, frames), 1.f / 1024);
    EXPECT_EQ(mix[size_t(16 * row - 1) * 2 + 1], 0.f);
    EXPECT_GT(peak(1, 16 * row, 16 * row + tick), 0.1f) << "the note starts within its row's first tick";

    // numpy's strongest frequency of each side: the clock over twice the
    // period, over the sample's 64 steps.
    const std::string raw = m_Dir + "/song.raw", out = m_Dir + "/pitch.txt";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(mix.data()), std::streamsize(mix.size() * sizeof(float)));
    Shell(std::string(kAudioPeerPython) + " -c \"import numpy as n; x=n.fromfile('" + raw +
          "',dtype='<f4').reshape(-1,2); r=" + std::to_string(row) +
          "\ndef f(s): s=s-s.mean(); k=n.abs(n.fft.rfft(s)); return n.argmax(k)*48000.0/len(s)\n"
          "open('" + out + "','w').write('%f %f' % (f(x[0:32*r,0]), f(x[16*r:32*r,1])))\"");
    std::ifstream f(out);
    double left = 0, right = 0;
    f >> left >> right;
    EXPECT_NEAR(left, 7093789.2 / (2 * 428) / 64, 1.0);
    EXPECT_NEAR(right, 7093789.2 / (2 * 214) / 64, 1.0);

    // Without the jump the second order plays the pattern again (at speed 3
    // throughout).
    std::vector<Cell> noJump(cells.begin(), cells.end() - 1);
    const std::vector<uint8_t> twice = Module(noJump, {0, 0});
    ex.length = unsigned(twice.size());
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(twice.data()), OPENMEMORY | SOFTWARE | CREATESAMPLE, &ex,
                                  &song),
              OK);
    ASSERT_EQ(song->getLength(&frames, TIMEUNIT_PCM), OK);
    EXPECT_EQ(frames, 48 * row + 16 * row / 2 + 64 * row / 2);

    // A few bytes asking for a long song (slowest speed and tempo) end at
    // the bound, on a whole tick.
    std::vector<Cell> slow = noJump;
    slow.push_back({0, 1, 0, 0, 0xF, 31});
    slow.push_back({1, 1, 0, 0, 0xF, 32});
    const std::vector<uint8_t> longSong = Module(slow, {0, 0});
    zzaudio::tracker::Rendered rendered;
    ASSERT_TRUE(zzaudio::tracker::RenderModule(longSong.data(), longSong.size(), 8000, 100000, rendered));
    EXPECT_EQ(rendered.rate, 8000);
    const size_t slowTick = 8000 * 5 / 2 / 32; // 625 frames
    EXPECT_LE(rendered.frames.size() / 2, 100000u);
    EXPECT_GT(rendered.frames.size() / 2, 100000u - slowTick - 1);

    // A module whose patterns are cut short is refused.
    std::vector<uint8_t> cut(twice.begin(), twice.begin() + 1500);
    ex.length = unsigned(cut.size());
    EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(cut.data()), OPENMEMORY | SOFTWARE | CREATESAMPLE, &ex,
                                  &song),
              ERR_FORMAT);
}
} // namespace
