/*
 * Holds the kit's built-in sound units and its table of reverb presets. CreateBuiltinEffect picks
 * a unit by type number, describes its parameters in a fixed order and hands it the defaults;
 * Process then reads m_Values by those same positions, so rows and indices must change together.
 * Audio arrives as interleaved float frames, and filter history, delay lines and sweep phase stay
 * in the unit between blocks. Units with derived coefficients or sized buffers rebuild them inside
 * Process when the rate, channel count or settings call for it.
 */
#include "platform/audio/AudioKitEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zzaudio::effects
{
// 2000 mB make a factor of ten in amplitude, so -2000 gives 0.1. At -10000 and below the result is
// exactly 0 instead of 0.00001, which lets a level switch its path off completely.
double MilliBels(double mb)
{
    return mb <= -10000.0 ? 0.0 : std::pow(10.0, mb / 2000.0);
}

namespace
{
constexpr double kPi = 3.14159265358979323846;
// Bounds the fixed per-channel arrays. Channels beyond it are still handled: Biquad copies them
// through, and Reverb reuses the last feedback row.
constexpr int kMaxChannels = 16;

struct ParamRow
{
    const char* name;
    const char* label;
    float min, max, def;
};

// Replaces whatever params held with one entry per row. A row's place in the list becomes the
// parameter index the unit reads, so inserting a row shifts all those after it.
void Describe(const char* unitName, std::initializer_list<ParamRow> rows, char (&name)[32],
              std::vector<FMOD::DSP_PARAMETERDESC>& params)
{
    // strncpy adds no terminator when the text fills its limit; clearing the buffer and copying
    // one byte less keeps the last byte zero.
    std::memset(name, 0, sizeof name);
    std::strncpy(name, unitName, sizeof name - 1);
    params.clear();
    for (const ParamRow& r : rows)
    {
        // The empty braces zero the struct, so the shortened copies into name and label below stay
        // terminated; texts over 15 characters are cut.
        FMOD::DSP_PARAMETERDESC d{};
        d.min = r.min;
        d.max = r.max;
        d.defaultval = r.def;
        std::strncpy(d.name, r.name, sizeof d.name - 1);
        std::strncpy(d.label, r.label, sizeof d.label - 1);
        // Keeps the pointer, not a copy of the text. The callers here pass string literals, which
        // live as long as the program; a temporary string would dangle.
        d.description = r.name;
        params.push_back(d);
    }
}

class MixerUnit final : public BuiltinEffect
{
public:
    void Process(const float* in, float* out, unsigned frames, int channels, int) override
    {
        std::copy(in, in + size_t(frames) * size_t(channels), out);
    }
    // Holds only while Process copies its samples unchanged.
    bool IsPassThrough() const override { return true; }
};

// Direct form I in double, as the cookbook writes it.
class Biquad final : public BuiltinEffect
{
public:
    explicit Biquad(bool highPass) : m_HighPass(highPass) {}
    void Process(const float* in, float* out, unsigned frames, int channels, int sampleRate) override
    {
        // m_Rate starts at 0, so the first block with a real rate computes the coefficients. The
        // history in m_State is kept across a change, so the filter carries on from where it was.
        if (m_Dirty || sampleRate != m_Rate)
        {
            m_Rate = sampleRate;
            m_Dirty = false;
            // The cutoff cannot pass Nyquist.
            const double f = std::min<double>(m_Values[0], 0.499 * sampleRate);
            // Staying just below half the rate keeps the filter's alpha above zero, and with it
            // the poles inside the unit circle. At 44100 the limit is about 22006 Hz, so the 22000
            // maximum passes whole; at 22050 it is cut to about 11003.
            m_C = m_HighPass ? CookbookHighPass(f, m_Values[1], sampleRate) : CookbookLowPass(f, m_Values[1], sampleRate);
        }
        const int n = std::min(channels, kMaxChannels);
        const size_t stride = size_t(channels);
        // One channel at a time, its state in registers.
        for (int c = 0; c < channels; ++c)
        {
            // No history slot exists for these channels, so they pass unfiltered.
            if (c >= n)
            {
                for (unsigned i = 0; i < frames; ++i)
                    out[i * stride + size_t(c)] = in[i * stride + size_t(c)];
                continue;
            }
            State s = m_State[c];
            const BiquadCoefficients k = m_C;
            for (unsigned i = 0; i < frames; ++i)
            {
                const size_t at = i * stride + size_t(c);
                const double x = in[at];
                // The coefficients are already divided by a0, so no division is needed here. The
                // feedback terms are subtracted, matching the signs the cookbook functions return.
                const double y = k.b0 * x + k.b1 * s.x1 + k.b2 * s.x2 - k.a1 * s.y1 - k.a2 * s.y2;
                // The older slot must take its value before the newer one is overwritten.
                s.x2 = s.x1;
                s.x1 = x;
                s.y2 = s.y1;
                s.y1 = y;
                out[at] = float(y);
            }
            // Without this write-back the next block would start from stale history and click at
            // the seam.
            m_State[c] = s;
        }
    }

private:
    struct State
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    bool m_HighPass;
    int m_Rate = 0;
    // b0 = 1 with the rest 0 passes the input unchanged until real coefficients are computed.
    BiquadCoefficients m_C{1, 0, 0, 0, 0};
    State m_State[kMaxChannels];
};

// A feedback delay line per channel: what leaves the line returns into it
// scaled by the decay ratio.
class Echo final : public BuiltinEffect
{
public:
    // The buffers must be separate: in[k] is read again for the delay line after out[k] has been
    // written.
    void Process(const float* in, float* out, unsigned frames, int channels, int sampleRate) override
    {
        // 500 ms at 48000 gives 24000 frames. The minimum of one frame keeps the line from being
        // empty, since the loop touches a slot before it wraps.
        const size_t delay = std::max<size_t>(1, size_t(std::lround(double(m_Values[0]) * sampleRate / 1000.0)));
        // A new length or channel count changes the layout of the line, so the old echoes are
        // dropped and the position restarts inside the new buffer. Changes to decay or mix leave
        // the tail running.
        if (delay != m_Delay || channels != m_Channels)
        {
            m_Delay = delay;
            m_Channels = channels;
            m_Line.assign(delay * size_t(channels), 0.f);
            m_Pos = 0;
        }
        const float decay = m_Values[1], dry = m_Values[3], wet = m_Values[4];
        for (unsigned i = 0; i < frames; ++i)
        {
            float* line = m_Line.data() + m_Pos * size_t(channels);
            for (int c = 0; c < channels; ++c)
            {
                const size_t k = size_t(i) * size_t(channels) + size_t(c);
                // This slot was written exactly m_Delay frames ago, so it must be read before the
                // new value replaces it.
                const float delayed = line[c];
                out[k] = in[k] * dry + delayed * wet;
                // With decay 0.5 a single sample of 1 comes back as 1, then 0.5, then 0.25, one
                // delay apart. The dry and wet mixes stay outside the loop and do not alter the
                // decay.
                line[c] = in[k] + delayed * decay;
            }
            if (++m_Pos == m_Delay)
                m_Pos = 0;
        }
    }

private:
    std::vector<float> m_Line;
    size_t m_Delay = 0, m_Pos = 0;
    int m_Channels = 0;
};

// A soft clipper whose knee sharpens with the level.
class Distortion final : public BuiltinEffect
{
public:
    void Process(const float* in, float* out, unsigned frames, int channels, int) override
    {
        // Level 1 would divide by zero below; the cap holds k at about 1998.
        const float level = std::min(m_Values[0], 0.999f);
        // Level 0 gives k = 0 and leaves the sound unchanged. Level 0.5 gives k = 2, which lifts
        // an input of 0.5 to 0.75 while an input of 1 stays at 1.
        const float k = 2.f * level / (1.f - level);
        for (size_t i = 0, n = size_t(frames) * size_t(channels); i < n; ++i)
            out[i] = in[i] * (1.f + k) / (1.f + k * std::fabs(in[i]));
    }
};

// Three taps swept by one oscillator a quarter period apart.
class Chorus final : public BuiltinEffect
{
public:
    void Process(const float* in, float* out, unsigned frames, int channels, int sampleRate) override
    {
        const double delay = double(m_Values[4]) * sampleRate / 1000.0;
        // At full depth a tap swings out to twice the base delay, and the extra frames leave room
        // for interpolation. 40 ms at 48000 is 1920 frames, so the line holds 3844.
        const size_t length = size_t(delay * 2.0) + 4;
        if (length != m_Length || channels != m_Channels)
        {
            m_Length = length;
            m_Channels = channels;
            m_Line.assign(length * size_t(channels), 0.f);
            m_Pos = 0;
        }
        const double step = 2.0 * kPi * m_Values[5] / sampleRate;
        for (unsigned i = 0; i < frames; ++i)
        {
            float* line = m_Line.data() + m_Pos * size_t(channels);
            // The current frame goes into the line before the taps read it, so a delay of 0
            // returns the present sample and not one from a full turn ago.
            for (int c = 0; c < channels; ++c)
                line[c] = in[size_t(i) * size_t(channels) + size_t(c)];
            for (int c = 0; c < channels; ++c)
            {
                const size_t k = size_t(i) * size_t(channels) + size_t(c);
                double acc = in[k] * m_Values[0];
                for (int tap = 0; tap < 3; ++tap)
                {
                    // With delay 1920, depth 0.03 and phase 0, tap 0 sits at 1920 frames, tap 1 at
                    // 1977.6 and tap 2 at 1920 again, but moving the opposite way to tap 0.
                    const double d = delay * (1.0 + m_Values[6] * std::sin(m_Phase + tap * kPi * 0.5));
                    // Interpolation also reads one frame further back, so the limit of length - 2
                    // keeps that neighbour within the line.
                    const double back = std::clamp(d, 0.0, double(m_Length - 2));
                    const size_t whole = size_t(back);
                    const double frac = back - double(whole);
                    // Adding the length first keeps the unsigned subtraction from wrapping below
                    // zero.
                    const size_t a = (m_Pos + m_Length - whole) % m_Length;
                    const size_t b = (a + m_Length - 1) % m_Length;
                    // Blends two neighbouring frames so the sweep moves smoothly: 1977.6 frames
                    // back takes 0.4 of frame 1977 and 0.6 of the older frame 1978.
                    const double v = m_Line[a * size_t(channels) + size_t(c)] * (1.0 - frac) + m_Line[b * size_t(channels) + size_t(c)] * frac;
                    acc += v * m_Values[1 + tap];
                }
                out[k] = float(acc);
            }
            // Advances once per frame, so the channels sweep together. Folding at a full turn
            // keeps the phase small and precise over long runs.
            m_Phase = std::fmod(m_Phase + step, 2.0 * kPi);
            if (++m_Pos == m_Length)
                m_Pos = 0;
        }
    }

private:
    std::vector<float> m_Line;
    size_t m_Length = 0, m_Pos = 0;
    int m_Channels = 0;
    double m_Phase = 0;
};

// Eight damped combs in parallel and four all-passes in series per channel
// (the classic Schroeder/Moorer design), fed through a pre-delay with the
// early reflections tapped off it. Levels are in millibels. Each comb's
// feedback makes it fall 60 dB in the decay time; the one-pole low-pass in
// its loop shortens that at the HF reference by the decay HF ratio.
class Reverb final : public BuiltinEffect
{
public:
    void Process(const float* in, float* out, unsigned frames, int channels, int sampleRate) override
    {
        // Must come before Configure, whose feedback and damping are worked out from the line
        // lengths set here.
        if (channels != m_Channels || sampleRate != m_Rate)
            Allocate(channels, sampleRate);
        if (m_Dirty)
            Configure();
        // Room scales both wet parts. Its default of -10000 mB gives 0, so a fresh unit hands on
        // only the dry sound.
        const double dry = m_Dry, earlyGain = m_Room * m_Early, lateGain = m_Room * m_Late;
        for (int c = 0; c < channels; ++c)
        {
            Lines& l = m_Lines[size_t(c)];
            const double* feedback = m_Feedback[std::min(c, kMaxChannels - 1)];
            const size_t pl = l.pre.size();
            for (unsigned i = 0; i < frames; ++i)
            {
                const size_t k = size_t(i) * size_t(channels) + size_t(c);
                const double x = in[k];
                // Room HF and Room LF: shelves at the two references.
                l.hfState += (x - l.hfState) * m_HfCoef;
                l.lfState += (x - l.lfState) * m_LfCoef;
                const double high = x - l.hfState, low = l.lfState;
                // What the HF low-pass leaves over is the high band, and the LF low-pass is the
                // low band. A gain of 1 adds nothing, while 0 takes the band out.
                const double shaped = x + high * (m_RoomHF - 1.0) + low * (m_RoomLF - 1.0);
                // Written before the two taps are read, so a delay of 0 yields the current sample.
                l.pre[l.prePos] = float(shaped);
                const double early = l.pre[(l.prePos + pl - m_EarlyDelay) % pl];
                const double feed = l.pre[(l.prePos + pl - m_LateDelay) % pl];
                l.prePos = (l.prePos + 1) % pl;
                double sum = 0;
                for (int j = 0; j < kCombs; ++j)
                {
                    std::vector<float>& line = l.comb[j];
                    size_t& p = l.combPos[j];
                    const double v = line[p];
                    l.damp[j] = v * (1.0 - m_Damp[j]) + l.damp[j] * m_Damp[j];
                    // The damped value is fed back, while the sum below takes the undamped one, so
                    // damping darkens the tail pass by pass without dulling the first arrival.
                    line[p] = float(feed + l.damp[j] * feedback[j]);
                    p = p + 1 == line.size() ? 0 : p + 1;
                    sum += v;
                }
                double y = sum * (1.0 / kCombs);
                for (int j = 0; j < kAllPasses; ++j)
                {
                    std::vector<float>& line = l.all[j];
                    size_t& p = l.allPos[j];
                    const double v = line[p];
                    // All-pass step: it smears echoes in time while leaving the level equal across
                    // frequencies. Both lines must use the same factor, and a factor of 0 turns
                    // the stage into a plain delay.
                    const double w = y + v * m_Diffusion;
                    line[p] = float(w);
                    y = v - w * m_Diffusion;
                    p = p + 1 == line.size() ? 0 : p + 1;
                }
                out[k] = float(x * dry + early * earlyGain + y * lateGain);
            }
        }
    }

private:
    static constexpr int kCombs = 8, kAllPasses = 4;
    // Mutually prime delays in samples at 44.1 kHz; each further channel
    // is spread a few samples longer so the sides decorrelate.
    static constexpr int kCombSamples[kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int kAllPassSamples[kAllPasses] = {556, 441, 341, 225};
    static constexpr int kSpread = 23;

    void Allocate(int channels, int sampleRate)
    {
        m_Channels = channels;
        m_Rate = sampleRate;
        m_Lines.assign(size_t(channels), {});
        // The tables are for 44.1 kHz, so lengths scale to keep the same times: 1116 samples
        // become 1214 at 48000.
        const double scale = sampleRate / 44100.0;
        for (size_t c = 0; c < m_Lines.size(); ++c)
        {
            Lines& l = m_Lines[c];
            // The spread repeats every four channels, so channel 5 gets the same lengths as
            // channel 1.
            const int spread = int(c % 4) * kSpread;
            for (int j = 0; j < kCombs; ++j)
                l.comb[j].assign(std::max<size_t>(1, size_t((kCombSamples[j] + spread) * scale)), 0.f);
            for (int j = 0; j < kAllPasses; ++j)
                l.all[j].assign(std::max<size_t>(1, size_t((kAllPassSamples[j] + spread) * scale)), 0.f);
            // Reflections delay up to 0.3 s plus reverb delay up to 0.1 s.
            l.pre.assign(size_t(0.4 * sampleRate) + 2, 0.f);
        }
        // New line lengths make the old feedback values wrong, so Configure has to run before the
        // next sample.
        m_Dirty = true;
    }

    // Turns the parameters into gains, delays and loop factors. The indices follow the rows given
    // for the reverb in CreateBuiltinEffect.
    void Configure()
    {
        m_Dirty = false;
        const double rate = m_Rate;
        auto level = [this](int i) { return MilliBels(m_Values[i]); };
        m_Dry = level(0);
        m_Room = level(1);
        m_RoomHF = level(2);
        m_Early = level(5);
        m_Late = level(7);
        m_RoomLF = level(12);
        const size_t pl = m_Lines.empty() ? 1 : m_Lines[0].pre.size();
        // The ring can look back at most its length minus one; a full length would land on the
        // current sample again.
        m_EarlyDelay = std::min(pl - 1, size_t(double(m_Values[6]) * rate));
        // The reverb delay counts from the reflections, not from the direct sound: 0.02 s and 0.04
        // s put the late feed at about 0.06 s.
        m_LateDelay = std::min(pl - 1, size_t((double(m_Values[6]) + double(m_Values[8])) * rate));
        // Full diffusion gives 0.5, well below 1, where the all-pass loops would stop dying away.
        m_Diffusion = 0.5 * double(m_Values[9]) / 100.0;
        m_HfCoef = OnePoleCoefficient(m_Values[11]);
        m_LfCoef = OnePoleCoefficient(m_Values[13]);
        const double decay = std::max(0.1f, m_Values[3]);
        const double ratio = std::max(0.1f, m_Values[4]);
        const double w = 2.0 * kPi * std::min<double>(m_Values[11], 0.45 * rate) / rate;
        for (size_t c = 0; c < m_Lines.size() && c < size_t(kMaxChannels); ++c)
            for (int j = 0; j < kCombs; ++j)
            {
                const double length = double(m_Lines[c].comb[j].size());
                // A sound passes the loop rate x decay / length times in the decay time, and those
                // passes multiply to 0.001, or -60 dB. A comb of 1214 samples at 48000 with a 1 s
                // decay gets about 0.84.
                const double g = std::pow(10.0, -3.0 * length / rate / decay);
                m_Feedback[c][j] = g;
                // The loop gain at the HF reference is the feedback for the
                // shorter HF decay; the one-pole gives that ratio there.
                double a = 0;
                // Damping can only shorten the high decay, so a ratio of 1 or more leaves it at
                // zero.
                if (ratio < 1.0)
                {
                    // The extra loss per pass that the low-pass must add at the HF reference. With
                    // ratio 0.5 it equals g itself, about 0.84 in the example above.
                    const double h = std::pow(10.0, -3.0 * length / rate / (decay * ratio)) / g;
                    const double h2 = h * h;
                    const double b = (1.0 - h2 * std::cos(w)) / (1.0 - h2);
                    // Solves a² - 2ba + 1 = 0, which sets the one-pole's gain at w to h. The two
                    // roots multiply to 1, so the smaller one is the stable choice; the max guards
                    // against rounding just below zero.
                    a = b - std::sqrt(std::max(0.0, b * b - 1.0));
                }
                // The damping is shared by the channels and taken from the first one's lengths;
                // only the feedback is set per channel.
                if (c == 0)
                    m_Damp[j] = a;
            }
    }

    double OnePoleCoefficient(double cutoff) const
    {
        // Step size for the Room HF and Room LF low-passes: 5000 Hz at 48000 gives about 0.48, and
        // a lower cutoff gives a smaller step. The cap keeps the cutoff below half the rate.
        return 1.0 - std::exp(-2.0 * kPi * std::min(cutoff, 0.45 * m_Rate) / m_Rate);
    }

    // One channel's complete reverb state. Assigning a fresh one clears the tail and puts the
    // positions back to 0.
    struct Lines
    {
        std::vector<float> comb[kCombs], all[kAllPasses], pre;
        size_t combPos[kCombs] = {}, allPos[kAllPasses] = {}, prePos = 0;
        double damp[kCombs] = {};
        double hfState = 0, lfState = 0;
    };
    std::vector<Lines> m_Lines;
    int m_Channels = 0, m_Rate = 0;
    double m_Dry = 1, m_Room = 0, m_RoomHF = 1, m_RoomLF = 1, m_Early = 0, m_Late = 0, m_Diffusion = 0;
    double m_HfCoef = 0, m_LfCoef = 0;
    size_t m_EarlyDelay = 0, m_LateDelay = 0;
    double m_Feedback[kMaxChannels][kCombs] = {};
    double m_Damp[kCombs] = {};
};
} // namespace

// Needs a cutoff between 0 and half the rate and a q above 0. The gain is 1 at 0 Hz and falls to 0
// at half the rate.
BiquadCoefficients CookbookLowPass(double cutoff, double q, double sampleRate)
{
    const double w0 = 2.0 * kPi * cutoff / sampleRate, cw = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    // Dividing by a0 makes the leading feedback coefficient 1, which the filter loop relies on.
    return {(1.0 - cw) / 2.0 / a0, (1.0 - cw) / a0, (1.0 - cw) / 2.0 / a0, -2.0 * cw / a0, (1.0 - alpha) / a0};
}

BiquadCoefficients CookbookHighPass(double cutoff, double q, double sampleRate)
{
    const double w0 = 2.0 * kPi * cutoff / sampleRate, cw = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    // The three b terms add up to 0, so a constant offset is removed, while the gain at half the
    // rate is 1.
    return {(1.0 + cw) / 2.0 / a0, -(1.0 + cw) / a0, (1.0 + cw) / 2.0 / a0, -2.0 * cw / a0, (1.0 - alpha) / a0};
}

// Fills name and params for a known type and returns a new unit owned by the caller. An unknown
// type returns null and leaves both as they were.
std::unique_ptr<BuiltinEffect> CreateBuiltinEffect(int type, char (&name)[32], std::vector<FMOD::DSP_PARAMETERDESC>& params)
{
    std::unique_ptr<BuiltinEffect> effect;
    switch (type)
    {
    case FMOD::DSP_TYPE_MIXER:
        Describe("ZZ Mixer", {}, name, params);
        effect = std::make_unique<MixerUnit>();
        break;
    case FMOD::DSP_TYPE_LOWPASS:
    case FMOD::DSP_TYPE_HIGHPASS:
        // Both filters share one class and one set of parameters; the type decides only the name
        // and which coefficients are used.
        Describe(type == FMOD::DSP_TYPE_LOWPASS ? "ZZ Lowpass" : "ZZ Highpass",
                 {{"Cutoff freq", "hz", 10, 22000, 5000}, {"Resonance", "", 1, 10, 1}}, name, params);
        effect = std::make_unique<Biquad>(type == FMOD::DSP_TYPE_HIGHPASS);
        break;
    case FMOD::DSP_TYPE_ECHO:
        Describe("ZZ Echo",
                 {{"Delay", "ms", 10, 5000, 500}, {"Decay", "%", 0, 1, 0.5f}, {"Max channels", "", 0, 16, 0},
                  {"Drymix", "", 0, 1, 1}, {"Wetmix", "", 0, 1, 1}},
                 name, params);
        effect = std::make_unique<Echo>();
        break;
    case FMOD::DSP_TYPE_DISTORTION:
        Describe("ZZ Distortion", {{"Level", "", 0, 1, 0.5f}}, name, params);
        effect = std::make_unique<Distortion>();
        break;
    case FMOD::DSP_TYPE_CHORUS:
        Describe("ZZ Chorus",
                 {{"Dry mix", "", 0, 1, 0.5f}, {"Wet mix tap 1", "", 0, 1, 0.5f}, {"Wet mix tap 2", "", 0, 1, 0.5f},
                  {"Wet mix tap 3", "", 0, 1, 0.5f}, {"Delay", "ms", 0.1f, 100, 40}, {"Rate", "hz", 0, 20, 0.8f},
                  {"Depth", "", 0, 1, 0.03f}},
                 name, params);
        effect = std::make_unique<Chorus>();
        break;
    case FMOD::DSP_TYPE_SFXREVERB:
        Describe("ZZ SFX Reverb",
                 {{"Dry Level", "mB", -10000, 0, 0}, {"Room", "mB", -10000, 0, -10000}, {"Room HF", "mB", -10000, 0, 0},
                  {"Decay Time", "s", 0.1f, 20, 1}, {"Decay HF Ratio", "", 0.1f, 2, 0.5f},
                  {"Reflections", "mB", -10000, 1000, -10000}, {"Reflect Delay", "s", 0, 0.3f, 0.02f},
                  {"Reverb", "mB", -10000, 2000, 0}, {"Reverb Delay", "s", 0, 0.1f, 0.04f},
                  {"Diffusion", "%", 0, 100, 100}, {"Density", "%", 0, 100, 100}, {"HF Reference", "Hz", 20, 20000, 5000},
                  {"Room LF", "mB", -10000, 0, 0}, {"LF Reference", "Hz", 20, 10000, 250}},
                 name, params);
        effect = std::make_unique<Reverb>();
        break;
    default:
        return nullptr;
    }
    // Runs after the switch because params is filled there; it starts the unit with the same
    // defaults its descriptions report.
    for (size_t i = 0; i < params.size(); ++i)
        effect->SetParameter(int(i), params[i].defaultval);
    return effect;
}
} // namespace zzaudio::effects

namespace FMOD
{
namespace
{
// Our own rooms, from nothing through small rooms to open and underwater spaces.
const REVERB_PRESET kReverbPresets[kReverbPresetCount] = {
    {-1, -10000, -10000, 0, 1.00f, 1.00f, -2602, 0.007f, 200, 0.011f, 5000, 250, 0, 0},
    {0, -1000, -100, 0, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 5000, 250, 100, 100},
    {1, -1000, -6000, 0, 0.17f, 0.10f, -1204, 0.001f, 207, 0.002f, 5000, 250, 100, 100},
    {2, -1000, -454, 0, 0.40f, 0.83f, -1646, 0.002f, 53, 0.003f, 5000, 250, 100, 100},
    {3, -1000, -1200, 0, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 5000, 250, 100, 60},
    {4, -1000, -6000, 0, 0.50f, 0.10f, -1376, 0.003f, -1104, 0.004f, 5000, 250, 100, 100},
    {5, -1000, -300, 0, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 5000, 250, 100, 100},
    {6, -1000, -476, 0, 4.32f, 0.59f, -789, 0.020f, -289, 0.030f, 5000, 250, 100, 100},
    {7, -1000, -500, 0, 3.92f, 0.70f, -1230, 0.020f, -2, 0.029f, 5000, 250, 100, 100},
    {8, -1000, 0, 0, 2.91f, 1.30f, -602, 0.015f, -302, 0.022f, 5000, 250, 100, 100},
    {9, -1000, -698, 0, 7.24f, 0.33f, -1166, 0.020f, 16, 0.030f, 5000, 250, 100, 100},
    {10, -1000, -1000, 0, 10.05f, 0.23f, -602, 0.020f, 198, 0.030f, 5000, 250, 100, 100},
    {11, -1000, -4000, 0, 0.30f, 0.10f, -1831, 0.002f, -1630, 0.030f, 5000, 250, 100, 100},
    {12, -1000, -300, 0, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 5000, 250, 100, 100},
    {13, -1000, -237, 0, 2.70f, 0.79f, -1214, 0.013f, 395, 0.020f, 5000, 250, 100, 100},
    {14, -1000, -270, 0, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 5000, 250, 100, 100},
    {15, -1000, -3300, 0, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 5000, 250, 79, 100},
    {16, -1000, -800, 0, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 5000, 250, 50, 100},
    {17, -1000, -2500, 0, 1.49f, 0.21f, -2780, 0.300f, -1434, 0.100f, 5000, 250, 27, 100},
    {18, -1000, -1000, 0, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 5000, 250, 100, 100},
    {19, -1000, -2000, 0, 1.49f, 0.50f, -2466, 0.179f, -1926, 0.100f, 5000, 250, 21, 100},
    {20, -1000, 0, 0, 1.65f, 1.50f, -1363, 0.008f, 1200, 0.012f, 5000, 250, 100, 100},
    {21, -1000, -1000, 0, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 5000, 250, 80, 60},
    {22, -1000, -4000, 0, 1.49f, 0.10f, -449, 0.007f, 1700, 0.011f, 5000, 250, 100, 100},
    {23, -1000, -200, 0, 1.49f, 0.78f, -2273, 0.007f, -1691, 0.011f, 5000, 250, 50, 100},
    {24, -1000, -1300, 0, 2.81f, 0.14f, 700, 0.012f, 1100, 0.018f, 5000, 250, 78, 80},
    {25, -1000, -600, 0, 17.23f, 0.10f, -1800, 0.100f, -1100, 0.090f, 5000, 250, 100, 100},
};
} // namespace

// The index is the row, not the environment number: row 0 is environment -1, so environment n is
// at n + 1. The pointer refers to a constant table that lasts for the whole run and must not be
// freed.
const REVERB_PRESET* GetReverbPreset(int index)
{
    return index >= 0 && index < kReverbPresetCount ? &kReverbPresets[index] : nullptr;
}
} // namespace FMOD
