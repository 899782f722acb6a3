// The run's battle heard and seen, as scripts/run sets it up with a fixed
// seed: the mixed WAV (read here and by sox, a real peer for the format)
// holds the stage music from its logged start on and, at each of the first
// hits the battle logs, the hit clip's onset, found by its band's energy
// against the clips the sample data builder synthesised; the presents just
// after a logged hit show the hit effect's colour.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/game/flow/root/GameServerChild.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleAudio.h"
#include "tools/sample-data/SampleHitEffects.h"
#include "tools/sample-data/SampleSoundBank.h"

extern const char* const kShellProgram;
extern const char* const kSampleDataProgram;
extern const char* const kTableProgram;
extern const char* const kGameServerScript;

namespace
{
constexpr int kSeed = 7;
constexpr double kPi = 3.14159265358979323846;

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

struct ProgramRun
{
    int status = -1;
    std::string output;
};

ProgramRun RunShell(const std::string& command)
{
    ProgramRun run;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return run;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        run.output += buffer;
    const int status = pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A sound the run logged: "BattleAudio: KIND NAME at T s (frame F)".
struct LoggedSound
{
    std::string name;
    double seconds = 0;
    int frame = 0;
};

std::vector<LoggedSound> Logged(const std::string& output, const std::string& kind)
{
    std::vector<LoggedSound> found;
    std::istringstream lines(output);
    const std::string prefix = "BattleAudio: " + kind + " ";
    for (std::string line; std::getline(lines, line);)
    {
        const size_t at = line.find(prefix);
        if (at == std::string::npos)
            continue;
        char name[64] = {};
        LoggedSound s;
        if (std::sscanf(line.c_str() + at + prefix.size(), "%63s at %lf s (frame %d)", name, &s.seconds, &s.frame) == 3)
        {
            s.name = name;
            found.push_back(s);
        }
    }
    return found;
}

// The mix as the kit writes it: a RIFF file of 32-bit float frames; kept
// as the mean of its channels.
struct Mix
{
    int rate = 0, channels = 0, format = 0, bits = 0;
    size_t frames = 0;
    std::vector<float> mono;
};

uint32_t Le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool ReadMix(const std::string& path, Mix& mix)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id = bytes.substr(at, 4);
        // A chunk still being written when the run ended counts to the file's end.
        size_t size = Le32(b + at + 4);
        size = std::min(size, bytes.size() - at - 8);
        const unsigned char* body = b + at + 8;
        if (id == "fmt " && size >= 16)
        {
            mix.format = body[0] | body[1] << 8;
            mix.channels = body[2] | body[3] << 8;
            mix.rate = int(Le32(body + 4));
            mix.bits = body[14] | body[15] << 8;
        }
        else if (id == "data" && mix.channels > 0 && mix.bits == 32)
        {
            mix.frames = size / (4 * size_t(mix.channels));
            mix.mono.resize(mix.frames);
            for (size_t i = 0; i < mix.frames; ++i)
            {
                float sum = 0;
                for (int c = 0; c < mix.channels; ++c)
                {
                    float v;
                    std::memcpy(&v, body + (i * size_t(mix.channels) + size_t(c)) * 4, 4);
                    sum += v;
                }
                mix.mono[i] = sum / float(mix.channels);
            }
        }
        at += 8 + size + (size & 1);
    }
    return mix.frames > 0;
}

// The amplitude of one frequency over [first, first + count) (Goertzel);
// Hann-weighted, so notes a few bins away leak next to nothing into it.
double Amplitude(const std::vector<float>& x, long first, long count, double frequency, int rate, bool hann = false)
{
    if (first < 0 || count <= 0 || size_t(first + count) > x.size())
        return 0;
    const double w = 2.0 * kPi * frequency / rate, c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (long i = 0; i < count; ++i)
    {
        const double weight = hann ? 1.0 - std::cos(2.0 * kPi * double(i) / double(count)) : 1.0;
        const double s = weight * x[size_t(first + i)] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double re = s1 - s2 * std::cos(w), im = s2 * std::sin(w);
    return 2.0 * std::sqrt(re * re + im * im) / double(count);
}

struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

bool ReadPng(const std::string& path, Frame& frame)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    frame.width = int(image.width);
    frame.height = int(image.height);
    frame.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, frame.rgba.data(), 0, nullptr) != 0;
}

// A status effect's damage hit the run showed, logged beside the cues:
// "BattleAudio: effect-hit KEY EFFECT at T s (frame F)".
struct LoggedEffectHit
{
    std::string key, effect;
    int frame = 0;
};

std::vector<LoggedEffectHit> LoggedEffectHits(const std::string& output)
{
    std::vector<LoggedEffectHit> found;
    std::istringstream lines(output);
    const std::string prefix = "BattleAudio: effect-hit ";
    for (std::string line; std::getline(lines, line);)
    {
        const size_t at = line.find(prefix);
        char key[64] = {}, effect[64] = {};
        double seconds = 0;
        LoggedEffectHit h;
        if (at != std::string::npos && std::sscanf(line.c_str() + at + prefix.size(), "%63s %63s at %lf s (frame %d)",
                                                   key, effect, &seconds, &h.frame) == 4)
        {
            h.key = key;
            h.effect = effect;
            found.push_back(h);
        }
    }
    return found;
}

// Pixels of an effect's colour (by default the hit spark's: strong red and
// blue, next to no green).
int EffectPixels(const Frame& f, const float (&colour)[4] = kSampleHitEffectColor)
{
    const int r = int(colour[0] * 255), g = int(colour[1] * 255), b = int(colour[2] * 255);
    int n = 0;
    for (size_t i = 0; i + 3 < f.rgba.size(); i += 4)
        n += std::abs(f.rgba[i] - r) < 40 && std::abs(f.rgba[i + 1] - g) < 40 && std::abs(f.rgba[i + 2] - b) < 40;
    return n;
}

class BattleAvRun : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sandbox = new ScratchFolder("zz-battle-av");
        server = new GameServerChild(kGameServerScript, {});
        data = sandbox->File("Zazav.app/Data");
        scenario = sandbox->File("scenario.json");
        written = RunShell("mkdir -p " + Quote(sandbox->File("Zazav.app")) + " && " + Quote(kSampleDataProgram) +
                           " --server " + server->Root() + " " + Quote(data) + " " + Quote(scenario) +
                           " >/dev/null && " + Quote(kTableProgram) + " " + Quote(data) + " >/dev/null");
        if (written.status != 0)
            return;
        wav = sandbox->File("run.wav");
        heard = RunShell(Environment() + " ZZ_AUDIO_OUTPUT=wav:" + Quote(wav) + " " + Quote(kShellProgram) +
                         " -frames 6000 -scenario " + Quote(scenario));
    }
    static void TearDownTestSuite()
    {
        delete server;
        delete sandbox;
    }
    static std::string Environment()
    {
        // The server named to the log-in as well: a build without the
        // launch-context plug-in reads no context.
        return "ZZ_SANDBOX_ROOT=" + Quote(sandbox->Path()) + " ZZ_RUN_SERVER=" + server->Api() +
               " LIBGL_ALWAYS_SOFTWARE=1 ZZ_RUN_SEED=" + std::to_string(kSeed);
    }

    static inline ScratchFolder* sandbox = nullptr;
    static inline GameServerChild* server = nullptr;
    static inline std::string data, scenario, wav;
    static inline ProgramRun written, heard;
};

TEST_F(BattleAvRun, TheMixHoldsTheStageMusicFromTheCountdownAndEachOfTheFirstHitsOnset)
{
    ASSERT_EQ(written.status, 0) << written.output;
    ASSERT_EQ(heard.status, 0) << heard.output;
    ASSERT_NE(heard.output.find("Battle over"), std::string::npos) << heard.output;
    // Every fighter's hit sound is in the bank now.
    EXPECT_EQ(heard.output.find("has no hit sound"), std::string::npos) << heard.output;

    // The format as sox reads it, and as many frames as this reader found
    // (sox's warning that the float format's fmt chunk has no extension
    // part, as libsndfile writes it, left out).
    Mix mix;
    ASSERT_TRUE(ReadMix(wav, mix));
    EXPECT_EQ(mix.format, 3); // IEEE float
    const auto soxInfo = [&](const char* what)
    { return RunShell("(sox --i " + std::string(what) + " " + Quote(wav) + " 2>/dev/null)").output; };
    EXPECT_EQ(soxInfo("-c"), "2\n");
    EXPECT_EQ(soxInfo("-r"), "48000\n");
    EXPECT_EQ(soxInfo("-b"), "32\n");
    EXPECT_EQ(soxInfo("-e"), "Floating Point PCM\n");
    EXPECT_EQ(soxInfo("-s"), std::to_string(mix.frames) + "\n");
    ASSERT_EQ(mix.rate, kSampleToneRate);
    const auto at = [&](double seconds) { return long(std::lround(seconds * mix.rate)); };

    // The stage's music from its start on (the countdown), none before it.
    const std::vector<LoggedSound> music = Logged(heard.output, "music");
    ASSERT_EQ(music.size(), 1u) << heard.output;
    EXPECT_EQ(music[0].name, kSampleMusicName);
    const long window = at(0.2);
    for (double f : kSampleMusicFrequencies)
    {
        SCOPED_TRACE(f);
        EXPECT_LT(Amplitude(mix.mono, at(music[0].seconds - 0.25), window, f, mix.rate, true), 0.005);
        for (double later : {0.5, 3.0, 10.0, 30.0})
            EXPECT_GT(Amplitude(mix.mono, at(music[0].seconds + later), window, f, mix.rate, true), 0.05) << later;
    }

    // The first five hits' cues, each heard within 50 ms: its band rises
    // past half the clip's own level there, and was below it just before.
    const std::vector<LoggedSound> cues = Logged(heard.output, "cue");
    std::vector<LoggedSound> hits;
    for (const LoggedSound& c : cues)
        if (c.name == kSampleHitClip && hits.size() < 5)
            hits.push_back(c);
    ASSERT_EQ(hits.size(), 5u) << heard.output;
    const long step = at(0.005);
    const double clipLevel = Amplitude(SampleHitSamples(), 0, step, kSampleHitFrequency, mix.rate);
    for (const LoggedSound& hit : hits)
    {
        SCOPED_TRACE(hit.seconds);
        long onset = -1;
        for (long i = at(hit.seconds - 0.05); i <= at(hit.seconds + 0.05); i += step)
            if (Amplitude(mix.mono, i, step, kSampleHitFrequency, mix.rate) > clipLevel / 8)
            {
                onset = i;
                break;
            }
        ASSERT_GE(onset, 0) << "no hit sound within 50 ms";
        // A rise, not a sound that was already playing.
        if (onset > at(hit.seconds - 0.05))
        {
            EXPECT_LT(Amplitude(mix.mono, onset - step, step, kSampleHitFrequency, mix.rate), clipLevel / 8);
        }
        // The hit's own band, not the ability's.
        EXPECT_GT(Amplitude(mix.mono, onset, step * 2, kSampleHitFrequency, mix.rate),
                  4 * Amplitude(mix.mono, onset, step * 2, kSampleAbilityLowFrequency, mix.rate));
    }

    // The fighters' skills launch with the ability's sweep: its middle
    // band sounds in the battle, never before it.
    const double middle = (kSampleAbilityLowFrequency + kSampleAbilityHighFrequency) / 2;
    const long slice = at(0.02);
    int skills = 0, early = 0;
    for (long i = 0; i + slice <= long(mix.frames); i += slice)
    {
        const bool loud = Amplitude(mix.mono, i, slice, middle, mix.rate, true) > 0.2;
        (i < at(music[0].seconds) ? early : skills) += loud ? 1 : 0;
    }
    EXPECT_GT(skills, 0);
    EXPECT_EQ(early, 0);
}

// The fighters' attacks carry a sound frame event (the battle bank's tick,
// which the preload loads): the animation player's sound sink plays it, and
// the first five logged ones clear of a logged hit's clip are heard within
// 50 ms, in their own band (under a hit's clip the hit's band is louder).
TEST_F(BattleAvRun, TheAttacksSoundEventsAreHeardFromTheBattleBank)
{
    ASSERT_EQ(heard.status, 0) << heard.output;
    Mix mix;
    ASSERT_TRUE(ReadMix(wav, mix));
    const auto at = [&](double seconds) { return long(std::lround(seconds * mix.rate)); };
    const double hitLength = double(SampleHitSamples().size()) / mix.rate;
    std::vector<double> hitTimes;
    for (const LoggedSound& c : Logged(heard.output, "cue"))
        if (c.name == kSampleHitClip)
            hitTimes.push_back(c.seconds);
    const auto underAHit = [&](double seconds)
    {
        for (double h : hitTimes)
            if (seconds > h - 0.1 && seconds < h + hitLength + 0.06)
                return true;
        return false;
    };
    std::vector<LoggedSound> ticks;
    for (const LoggedSound& s : Logged(heard.output, "sound"))
        if (s.name == kSampleBattleBankClip && ticks.size() < 5 && !underAHit(s.seconds))
            ticks.push_back(s);
    ASSERT_EQ(ticks.size(), 5u) << heard.output;
    const long step = at(0.005);
    const double clipLevel = Amplitude(SampleBattleTickSamples(), 0, step, kSampleBattleTickFrequency, mix.rate);
    for (const LoggedSound& tick : ticks)
    {
        SCOPED_TRACE(tick.seconds);
        long onset = -1;
        for (long i = at(tick.seconds - 0.05); i <= at(tick.seconds + 0.05); i += step)
            if (Amplitude(mix.mono, i, step, kSampleBattleTickFrequency, mix.rate) > clipLevel / 8)
            {
                onset = i;
                break;
            }
        ASSERT_GE(onset, 0) << "no tick within 50 ms";
        EXPECT_GT(Amplitude(mix.mono, onset, step * 2, kSampleBattleTickFrequency, mix.rate),
                  4 * Amplitude(mix.mono, onset, step * 2, kSampleHitFrequency, mix.rate));
    }
}

TEST_F(BattleAvRun, ThePresentsJustAfterALoggedHitShowTheHitEffect)
{
    ASSERT_EQ(heard.status, 0) << heard.output;
    const std::vector<LoggedSound> cues = Logged(heard.output, "cue");
    ASSERT_FALSE(cues.empty()) << heard.output;
    // The same seeded battle again, its presents around the first hit as
    // PNG (a present shows the frame the engine counts next), a second past it.
    const int first = cues.front().frame;
    std::string list;
    for (int p = first - 14; p <= first + 14; ++p)
        list += (list.empty() ? "" : ",") + std::to_string(p);
    const ProgramRun seen = RunShell(Environment() + " ZZ_PRESENT_PNG=" + Quote(sandbox->File("frame-%d.png")) +
                                     " ZZ_PRESENT_FRAMES=" + list + " " + Quote(kShellProgram) + " -frames " +
                                     std::to_string(first + 90) + " -scenario " + Quote(scenario));
    ASSERT_EQ(seen.status, 0) << seen.output;
    const std::vector<LoggedSound> again = Logged(seen.output, "cue");
    ASSERT_FALSE(again.empty()) << seen.output;
    const int hit = again.front().frame;
    ASSERT_LE(std::abs(hit - first), 2) << "the replay's first hit is far from the first run's";
    const auto pixels = [&](int present)
    {
        Frame frame;
        EXPECT_TRUE(ReadPng(sandbox->File("frame-" + std::to_string(present) + ".png"), frame)) << present;
        return EffectPixels(frame);
    };
    // None before the hit; within the ten presents from the hit on, the effect.
    for (int p = hit - 10; p <= hit - 3; ++p)
        EXPECT_EQ(pixels(p), 0) << p;
    int most = 0;
    for (int p = hit - 1; p <= hit + 9; ++p)
        most = std::max(most, pixels(p));
    EXPECT_GT(most, 50);
}

// The sample's status effects stack and strike: their damage hits reach
// the hit visuals keyed by the effect's name and show the effect's own
// burst (violet, not the moves' magenta spark) within a few presents.
TEST_F(BattleAvRun, AStatusEffectsDamageHitShowsItsOwnBurst)
{
    ASSERT_EQ(heard.status, 0) << heard.output;
    const std::vector<LoggedEffectHit> hits = LoggedEffectHits(heard.output);
    ASSERT_FALSE(hits.empty()) << "no status effect struck in the battle";
    for (const LoggedEffectHit& h : hits)
    {
        EXPECT_NE(std::find(std::begin(kSampleDamageEffects), std::end(kSampleDamageEffects), h.key),
                  std::end(kSampleDamageEffects))
            << h.key;
        EXPECT_EQ(h.effect, kSampleBurnEffect) << h.key;
    }
    const int first = hits.front().frame;
    // The replay's hit may fall two frames either side (the local server's
    // round trip moves the battle's start under load): the list covers the
    // presents checked below for any of those. "-frames" counts vsyncs, and
    // the frames lag them by the load's vsyncs, more of them under load:
    // the run goes on well past the last present read.
    std::string list;
    for (int p = first - 4; p <= first + 12; ++p)
        list += (list.empty() ? "" : ",") + std::to_string(p);
    const ProgramRun seen = RunShell(Environment() + " ZZ_PRESENT_PNG=" + Quote(sandbox->File("effect-%d.png")) +
                                     " ZZ_PRESENT_FRAMES=" + list + " " + Quote(kShellProgram) + " -frames " +
                                     std::to_string(first + 90) + " -scenario " + Quote(scenario));
    ASSERT_EQ(seen.status, 0) << seen.output;
    const std::vector<LoggedEffectHit> again = LoggedEffectHits(seen.output);
    ASSERT_FALSE(again.empty()) << seen.output;
    const int hit = again.front().frame;
    ASSERT_LE(std::abs(hit - first), 2) << "the replay's first effect hit is far from the first run's";
    // A present shows the frame the engine counts next: from the one before.
    int most = 0;
    for (int p = hit - 1; p <= hit + 9; ++p)
    {
        Frame frame;
        ASSERT_TRUE(ReadPng(sandbox->File("effect-" + std::to_string(p) + ".png"), frame))
            << p << " (first " << first << ", hit " << hit << ")";
        most = std::max(most, EffectPixels(frame, kSampleBurnEffectColor));
    }
    EXPECT_GT(most, 50);
}
} // namespace
