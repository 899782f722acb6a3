/*
 * Checks particle noise from the lowest layer up: the permutation table, the four-lane samplers
 * for one to three dimensions, the fractal sums over them, the split into jobs and the module's
 * update. The samplers are held against a Python model and the fractal sums against the samplers,
 * so the later checks lean on the earlier ones. The module tests share one path: Noise makes a
 * module, FillLine lays out particles at rest, StepNoise runs one update and Animated reads back
 * the velocity it added. Runs with and without a job queue must agree exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ParticleNoise.h"
#include "Runtime/ParticleSystem/ParticleNoiseJobs.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Threads/JobQueue.h"
#include "tests/support/LogCapture.h"

extern const char* const ZZ_PARTICLE_TEST_DIR;

namespace
{
// One query to the samplers. All three coordinates are filled whatever the dimension count;
// Derivatives passes on just those the chosen sampler takes.
struct Sample
{
    int dimensions;
    float frequency;
    float p[3];
};

// The samplers work on four lanes at once, so the one point is copied into all four and lane 0 is
// read back. Any dimension count other than 1 or 2 goes to the 3D sampler.
void Derivatives(const Sample& s, float& d0, float& d1)
{
    float x[4] = {s.p[0], s.p[0], s.p[0], s.p[0]}, y[4] = {s.p[1], s.p[1], s.p[1], s.p[1]},
          z[4] = {s.p[2], s.p[2], s.p[2], s.p[2]}, f[4] = {s.frequency, s.frequency, s.frequency, s.frequency};
    float o0[4], o1[4];
    if (s.dimensions == 1)
        NoiseDerivative1D(x, f, o0, o1);
    else if (s.dimensions == 2)
        NoiseDerivatives2D(x, y, f, o0, o1);
    else
        NoiseDerivatives3D(x, y, z, f, o0, o1);
    d0 = o0[0];
    d1 = o1[0];
}

// n particles on a line through the field, half-way through their life.
void FillLine(ParticleArrays& p, size_t n)
{
    // Rounding n up to a multiple of four adds at most three entries, so the padding at the end
    // fits in this reserve.
    p.reserve(n + 4);
    p.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        // x grows with i while y repeats after 17 particles and z after 5, so no two particles
        // share a position.
        p.position[0][i] = 0.37f * float(i);
        p.position[1][i] = 0.11f * float(i % 17);
        p.position[2][i] = -0.23f * float(i % 5);
        // Both velocities start at zero, so whatever Animated returns after an update is what the
        // noise put there.
        for (int a = 0; a < 3; ++a)
            p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
        p.randomSeed[i] = uint32_t(1000 + i);
        p.agePercent[i] = 50.0f;
        p.inverseStartLifetime[i] = 1.0f;
    }
    p.fillToMultipleOfFour();
}

// Flattens the result to x, y, z per particle: axis a of particle i lands at index 3 * i + a.
// Padding entries past count() are left out, and the plain vector lets whole fields be compared
// with ==.
std::vector<float> Animated(const ParticleArrays& p)
{
    std::vector<float> out;
    for (size_t i = 0; i < p.count(); ++i)
        for (int a = 0; a < 3; ++a)
            out.push_back(p.animatedVelocity[a][i]);
    return out;
}

NoiseModule Noise()
{
    NoiseModule noise;
    noise.enabled = true;
    return noise;
}

// Runs one 0.02 s update over all the particles. The module is taken by reference because an
// update can change it, as with its scroll offset, so tests that compare fields build a new module
// for each step.
void StepNoise(NoiseModule& noise, ParticleArrays& p, uint32_t seed = 9)
{
    ParticleMainSettings settings;
    settings.randomSeed = seed;
    const float dt4[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    noise.Update(settings, p, 0, p.count(), dt4, 0.5f);
}
} // namespace

TEST(ParticleNoise, ThePermutationIsThePublishedOneStoredTwice)
{
    const uint8_t* perm = GetNoisePermutation();
    const uint8_t start[6] = {151, 160, 137, 91, 90, 15};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(perm[i], start[i]);
    // Counting 256 entries and finding each value from 0 to 255 exactly once proves that the first
    // half is a permutation. The second half repeats it, so an index up to 511 reads the right
    // entry without wrapping.
    std::vector<int> seen(256, 0);
    for (int i = 0; i < 256; ++i)
    {
        ++seen[perm[i]];
        EXPECT_EQ(perm[i], perm[i + 256]);
    }
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(seen[v], 1) << v;
}

// Sends 3 dimensions x 3 frequencies x 40 points plus two special ones, 362 in all, through a
// Python script and compares both derivatives. The script reads one sample per line and must print
// one pair per sample in the same order, since results are matched by index.
TEST(ParticleNoise, TheSamplersMatchAnIndependentModel)
{
    std::mt19937 random(144);
    std::uniform_real_distribution<float> coordinate(-40.0f, 40.0f);
    const float frequencies[3] = {0.5f, 1.7f, 3.0f};
    std::vector<Sample> samples;
    for (int dimensions = 1; dimensions <= 3; ++dimensions)
        for (float f : frequencies)
            for (int k = 0; k < 40; ++k)
                samples.push_back(Sample{dimensions, f, {coordinate(random), coordinate(random), coordinate(random)}});
    // A lattice point and the cell wrap of 256 belong in the table too.
    samples.push_back(Sample{3, 1.0f, {3.0f, 4.0f, 5.0f}});
    // At frequency 1 these fall in cells -257 and 255, which are both 255 modulo 256, one reached
    // from below zero and one from the top of the table.
    samples.push_back(Sample{2, 1.0f, {-256.5f, 255.5f, 0.0f}});

    const std::string input = testing::TempDir() + "particle_noise_points.txt";
    FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Nine significant digits are enough to bring a float back exactly, so the model works on the
    // same inputs as the samplers.
    for (const Sample& s : samples)
        std::fprintf(f, "%d %.9g %.9g %.9g %.9g\n", s.dimensions, s.frequency, s.p[0], s.p[1], s.p[2]);
    // Closing flushes the file; the script started below would otherwise find it empty or cut
    // short.
    std::fclose(f);
    const std::string command =
        std::string(ZZ_SYSTEM_PYTHON3) + " '" + ZZ_PARTICLE_TEST_DIR + "/noise_model.py' < '" + input + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::pair<double, double>> expected;
    double a, b;
    while (std::fscanf(pipe, "%lf %lf", &a, &b) == 2)
        expected.emplace_back(a, b);
    // The read loop also ends at the first line that is not a pair, so the exit status and the
    // count are checked before expected is indexed.
    ASSERT_EQ(pclose(pipe), 0);
    ASSERT_EQ(expected.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const Sample& s = samples[i];
        SCOPED_TRACE(testing::Message() << "dimensions " << s.dimensions << " f " << s.frequency << " at (" << s.p[0]
                                        << ", " << s.p[1] << ", " << s.p[2] << ")");
        float d0, d1;
        Derivatives(s, d0, d1);
        // Slopes grow with the frequency, so the allowed error does too: 0.001 at frequency 0.5
        // and 0.006 at 3.
        const double tolerance = 2e-3 * s.frequency;
        EXPECT_NEAR(d0, expected[i].first, tolerance);
        EXPECT_NEAR(d1, expected[i].second, tolerance);
    }
}

TEST(ParticleNoise, AtALatticePointTheOneDimensionalSlopeIsTheGradient)
{
    const uint8_t* perm = GetNoisePermutation();
    for (int cell : {0, 1, 7, 200, 255})
        for (float frequency : {1.0f, 0.5f})
        {
            SCOPED_TRACE(testing::Message() << "cell " << cell << " f " << frequency);
            // Dividing by the frequency puts the scaled coordinate exactly on the cell: cell 7 at
            // frequency 0.5 gives x = 14, and 14 * 0.5 = 7. Both frequencies are powers of two, so
            // nothing is rounded.
            const float x = float(cell) / frequency;
            const float xs[4] = {x, x, x, x}, fs[4] = {frequency, frequency, frequency, frequency};
            float d0[4], d1[4];
            NoiseDerivative1D(xs, fs, d0, d1);
            // The low bit of the cell's table entry picks the sign. Cell 1 holds 160, which is
            // even, so the slope is +2 at frequency 1 and +1 at 0.5; cell 0 holds 151 and gives
            // the negatives.
            const float gradient = (perm[cell] & 1) == 0 ? 1.0f : -1.0f;
            EXPECT_FLOAT_EQ(d0[0], 2.0f * frequency * gradient);
            EXPECT_EQ(d1[0], 0.0f);
        }
}

// With multiplier 0.5 the octaves weigh 1 and 0.5, and the sum is divided by 1.5. Scale 2 takes
// the second octave from frequency 0.8 to 1.6, which is why f2 is sampled separately. A single
// octave must equal the plain sampler.
TEST(ParticleNoise, FractalSumsAreWeightedMeansOfTheOctaves)
{
    const float x[4] = {0.3f, 5.1f, -7.7f, 12.25f}, y[4] = {1.5f, -2.2f, 0.4f, 9.0f}, z[4] = {-3.3f, 0.6f, 2.9f, 4.4f};
    const float* position[3] = {x, y, z};
    const float f[4] = {0.8f, 0.8f, 0.8f, 0.8f}, f2[4] = {1.6f, 1.6f, 1.6f, 1.6f};
    const float scale[4] = {2, 2, 2, 2}, multiplier[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    typedef void (*Fractal)(const float* const[3], const float[4], int, const float[4], const float[4], float[4],
                            float[4]);
    const Fractal fractals[3] = {&FractalNoise1D, &FractalNoise2D, &FractalNoise3D};
    for (int d = 0; d < 3; ++d)
    {
        SCOPED_TRACE(d + 1);
        float n0[4], n1[4], h0[4], h1[4], one0[4], one1[4], two0[4], two1[4];
        if (d == 0)
            NoiseDerivative1D(x, f, n0, n1), NoiseDerivative1D(x, f2, h0, h1);
        else if (d == 1)
            NoiseDerivatives2D(x, y, f, n0, n1), NoiseDerivatives2D(x, y, f2, h0, h1);
        else
            NoiseDerivatives3D(x, y, z, f, n0, n1), NoiseDerivatives3D(x, y, z, f2, h0, h1);
        fractals[d](position, f, 1, scale, multiplier, one0, one1);
        fractals[d](position, f, 2, scale, multiplier, two0, two1);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(one0[k], n0[k]);
            EXPECT_FLOAT_EQ(one1[k], n1[k]);
            EXPECT_NEAR(two0[k], (n0[k] + 0.5f * h0[k]) / 1.5f, 1e-5f);
            EXPECT_NEAR(two1[k], (n1[k] + 0.5f * h1[k]) / 1.5f, 1e-5f);
        }
    }
}

// The job count is n / 500 rounded up, and the chunk is each job's share rounded up to a multiple
// of four. For 1001 particles that is 3 jobs of 336, since a third is about 333.7; the last job
// gets the shorter rest. Zero particles give zero for both.
TEST(ParticleNoise, JobsTakeAStartedFiveHundredEachInChunksOfFour)
{
    struct Case
    {
        size_t n, jobs, chunk;
    };
    for (const Case& c :
         {Case{0, 0, 0}, Case{1, 1, 4}, Case{500, 1, 500}, Case{501, 2, 252}, Case{1001, 3, 336}, Case{10000, 20, 500}})
    {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(NoiseJobCount(c.n), c.jobs);
        EXPECT_EQ(NoiseJobChunk(c.n), c.chunk);
    }
}

// Each case changes a module that otherwise equals the plain one and expects the plain field times
// a factor. Frequency is 2, so damping, which divides by it, gives 0.5.
TEST(ParticleNoise, SettingsShapeTheAddedVelocity)
{
    ParticleArrays base;
    FillLine(base, 40);
    NoiseModule plain = Noise();
    plain.damping = false;
    plain.frequency = 2.0f;
    StepNoise(plain, base);
    const std::vector<float> reference = Animated(base);
    // If the reference field were all zeros, every factor below would match it, so the test first
    // makes sure that something moved.
    bool moved = false;
    for (float v : reference)
        moved |= std::fabs(v) > 1e-3f;
    ASSERT_TRUE(moved);

    struct Case
    {
        const char* name;
        void (*edit)(NoiseModule&);
        float factor; // of the plain field
    };
    const Case cases[] = {
        {"damping divides by the frequency", [](NoiseModule& m) { m.damping = true; }, 0.5f},
        {"strength scales", [](NoiseModule& m) { SetCurveScalar(m.strength, 3.0f); }, 3.0f},
        {"other axes' strengths need separate axes",
         [](NoiseModule& m)
         {
             SetCurveScalar(m.strengthY, 5.0f);
             SetCurveScalar(m.strengthZ, -5.0f);
             m.remapY.minMaxState = kMinMaxCurveConstant;
         },
         1.0f},
        {"separate axes with equal constants", [](NoiseModule& m) { m.separateAxes = true; }, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NoiseModule noise = Noise();
        noise.damping = false;
        noise.frequency = 2.0f;
        c.edit(noise);
        ParticleArrays p;
        FillLine(p, 40);
        StepNoise(noise, p);
        const std::vector<float> got = Animated(p);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], reference[i] * c.factor, 1e-4f) << i;
    }
}

// A constant remap replaces the noise value, so position no longer matters and all axes get 2 *
// 1.5 * 0.4 = 1.2. Nine particles leave the last group of four partly filled.
TEST(ParticleNoise, AConstantRemapGivesTwiceFrequencyTimesItsValue)
{
    NoiseModule noise = Noise();
    noise.damping = false;
    noise.frequency = 1.5f;
    noise.remapEnabled = true;
    noise.remap.minMaxState = kMinMaxCurveConstant;
    SetCurveScalar(noise.remap, 0.4f);
    ParticleArrays p;
    FillLine(p, 9);
    StepNoise(noise, p);
    for (float v : Animated(p))
        EXPECT_NEAR(v, 2.0f * 1.5f * 0.4f, 1e-5f);
}

TEST(ParticleNoise, AnUnknownQualityAddsNothingAndSaysSo)
{
    LogCapture log;
    NoiseModule noise = Noise();
    // The known qualities are 0 to 2. Eight particles make two groups of four, yet the message
    // must appear once for the whole update.
    noise.quality = 3;
    ParticleArrays p;
    FillLine(p, 8);
    StepNoise(noise, p);
    EXPECT_EQ(log.Count("Unexpected number of dimensions passed to particle noise"), 1u);
    for (float v : Animated(p))
        EXPECT_EQ(v, 0.0f);
}

// Damping divides by the frequency, so zero is the value that could turn the field into infinities
// or NaN. Only finiteness is checked, not what the velocities are.
TEST(ParticleNoise, AFrequencyAnimatedToZeroStaysFinite)
{
    NoiseModule noise = Noise();
    noise.frequency = 0.0f; // past the load-time minimum
    ParticleArrays p;
    FillLine(p, 8);
    StepNoise(noise, p);
    for (float v : Animated(p))
        EXPECT_TRUE(std::isfinite(v));
}

TEST(ParticleNoise, ScrollingTakesTheUpperBoundOfRandomModes)
{
    NoiseModule noise = Noise();
    noise.scrollSpeed.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    noise.scrollSpeed.scalar = 1.0f;
    SetConstantCurve(noise.scrollSpeed.minCurve, noise.scrollSpeed.minPolynomial, 1.0f);
    SetConstantCurve(noise.scrollSpeed.maxCurve, noise.scrollSpeed.maxPolynomial, 3.0f);
    noise.scrollSpeed.BuildPolynomialForm();
    ParticleArrays p;
    FillLine(p, 4);
    ParticleMainSettings settings;
    const float dt4[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    // The full step adds 0.25 s * 3, the upper constant, which is 0.75. The partial step passes
    // false and must not scroll again, or the offset would reach 1.5; using the lower constant
    // would give 0.25.
    noise.Update(settings, p, 0, p.count(), dt4, 0.0f);
    noise.Update(settings, p, 0, p.count(), dt4, 0.25f, false); // a partial step of new particles
    EXPECT_FLOAT_EQ(noise.scrollOffset, 0.75f);
}

TEST(ParticleNoise, AFixedSeedGivesOneFieldWithAndWithoutWorkers)
{
    // 1001 particles: three jobs, run on workers or on this thread.
    auto run = [](uint32_t seed, bool workers)
    {
        if (workers)
            CreateJobQueue();
        std::vector<std::vector<float>> out;
        for (int quality = 0; quality < 3; ++quality)
            for (bool separate : {false, true})
            {
                NoiseModule noise = Noise();
                noise.quality = quality;
                noise.separateAxes = separate;
                noise.octaves = 3;
                ParticleArrays p;
                FillLine(p, 1001);
                StepNoise(noise, p, seed);
                out.push_back(Animated(p));
            }
        if (workers)
            DestroyJobQueue();
        return out;
    };
    const auto inline1 = run(9, false);
    EXPECT_EQ(run(9, true), inline1);
    EXPECT_EQ(run(9, false), inline1);
    // Shows that the field depends on the seed; without this, a field that ignored the seed would
    // pass the equalities above.
    EXPECT_NE(run(10, false), inline1);
}

TEST(ParticleNoise, EitherWayOfRunningASplitGivesTheSameField)
{
    // A split runs on the workers or on this thread, whichever was measured
    // faster, and now and then the other way: every step must agree.
    auto step = []
    {
        NoiseModule noise = Noise();
        noise.octaves = 3;
        ParticleArrays p;
        FillLine(p, 1001);
        StepNoise(noise, p);
        return Animated(p);
    };
    // Taken before the queue exists, so this reference is computed on the calling thread alone.
    const std::vector<float> alone = step();
    CreateJobQueue();
    // Repeats the step so that both ways of running can come up. The module and particles are new
    // each time, so no scroll offset carries over.
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(step(), alone) << "step " << i;
    DestroyJobQueue();
}
