// Fixed-point arithmetic against plain int64 and float on the same data, and
// the simulation's random range against std::mt19937_64. Each pair runs over
// the same 4096 operands so the ratio is the cost of the fixed-point rules.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/FixedMath.h"
#include "game/simulation/kernel/FixedVector.h"
#include "game/simulation/kernel/SimRandom.h"
#include "bench/support/PairedRatio.h"

using namespace zz::game;

namespace {

constexpr size_t kN = 4096;

// Holds the same operands in three forms. A raw 12345 is also 12345 as int64 and 123.45 as float,
// since raw values count hundredths. They span -500.00 to 500.00, and the constant seed repeats
// them on every run.
struct Data {
    std::vector<int32_t> a, b;
    std::vector<int64_t> a64, b64;
    std::vector<float> fa, fb;
    Data() {
        std::mt19937 rng(66);
        std::uniform_int_distribution<int32_t> d(-50000, 50000);
        for (size_t i = 0; i < kN; ++i) {
            int32_t x = d(rng), y = d(rng);
            // b is the divisor in the divide benchmarks, so it must not be zero.
            if (y == 0) y = 1;
            a.push_back(x), b.push_back(y);
            a64.push_back(x), b64.push_back(y);
            fa.push_back(x * 0.01f), fb.push_back(y * 0.01f);
        }
    }
};
// Built on the first call and shared. Callers fetch it before their loop, so the construction is
// not timed.
const Data& D() {
    static Data d;
    return d;
}

void FixedMultiply(benchmark::State& s) {
    const Data& d = D();
    for (auto _ : s) {
        int32_t acc = 0;
        for (size_t i = 0; i < kN; ++i) acc += Fixed::Multiply(Fixed::FromRaw(d.a[i]), Fixed::FromRaw(d.b[i])).raw;
        // Consuming the sum keeps the compiler from dropping the loop that produced it.
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * kN);
}
void Int64Multiply(benchmark::State& s) {
    const Data& d = D();
    for (auto _ : s) {
        int64_t acc = 0;
        // The product of two values in hundredths carries the factor 100 twice, so one is divided
        // out: 250 * 300 / 100 = 750, which is 2.50 * 3.00 = 7.50.
        for (size_t i = 0; i < kN; ++i) acc += d.a64[i] * d.b64[i] / 100;
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * kN);
}
void FloatMultiply(benchmark::State& s) {
    const Data& d = D();
    for (auto _ : s) {
        float acc = 0;
        for (size_t i = 0; i < kN; ++i) acc += d.fa[i] * d.fb[i];
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * kN);
}

void FixedDivide(benchmark::State& s) {
    const Data& d = D();
    for (auto _ : s) {
        int32_t acc = 0;
        for (size_t i = 0; i < kN; ++i) acc += Fixed::Divide(Fixed::FromRaw(d.a[i]), Fixed::FromRaw(d.b[i])).raw;
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * kN);
}
void Int64Divide(benchmark::State& s) {
    const Data& d = D();
    for (auto _ : s) {
        int64_t acc = 0;
        // Scaling the dividend first keeps the hundredths: 750 * 100 / 300 = 250, which is 7.50 /
        // 3.00 = 2.50.
        for (size_t i = 0; i < kN; ++i) acc += d.a64[i] * 100 / d.b64[i];
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * kN);
}
void FloatDivide(benchmark::State& s) {
    const Data& d = D();
    for (auto _ : s) {
        float acc = 0;
        for (size_t i = 0; i < kN; ++i) acc += d.fa[i] / d.fb[i];
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * kN);
}

void FixedSqrt(benchmark::State& s) {
    const Data& d = D();
    for (auto _ : s) {
        int32_t acc = 0;
        // Roots are taken of the absolute value, as about half the operands are negative.
        for (size_t i = 0; i < kN; ++i) acc += Fixed::FromRaw(d.a[i] < 0 ? -d.a[i] : d.a[i]).Sqrt().raw;
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * kN);
}
void Int64Sqrt(benchmark::State& s) {
    const Data& d = D();
    for (auto _ : s) {
        int64_t acc = 0;
        for (size_t i = 0; i < kN; ++i) {
            // The extra 100 keeps the root in hundredths: 4.00 is 400, and the root of 40000 is
            // 200, or 2.00.
            int64_t v = (d.a64[i] < 0 ? -d.a64[i] : d.a64[i]) * 100;
            acc += static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
        }
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * kN);
}
void FloatSqrt(benchmark::State& s) {
    const Data& d = D();
    for (auto _ : s) {
        float acc = 0;
        for (size_t i = 0; i < kN; ++i) acc += std::sqrt(std::fabs(d.fa[i]));
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * kN);
}

void FixedMagnitude(benchmark::State& s) {
    const Data& d = D();
    for (auto _ : s) {
        int32_t acc = 0;
        // Takes the operands three at a time. 4096 gives 1365 whole vectors, and the bound leaves
        // the last operand unused. Dividing by 100 shrinks each component to at most 500 raw, or
        // 5.00.
        for (size_t i = 0; i + 2 < kN; i += 3)
            acc += FixedVector3::Magnitude(FixedVector3::FromRaw(d.a[i] / 100, d.a[i + 1] / 100, d.a[i + 2] / 100)).raw;
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * (kN / 3));
}
void Int64Magnitude(benchmark::State& s) {
    const Data& d = D();
    for (auto _ : s) {
        int64_t acc = 0;
        for (size_t i = 0; i + 2 < kN; i += 3) {
            int64_t x = d.a64[i] / 100, y = d.a64[i + 1] / 100, z = d.a64[i + 2] / 100;
            // No rescaling is needed here, because the root of summed squares is back in raw
            // units: (300, 400, 0) gives 500.
            acc += static_cast<int64_t>(std::sqrt(static_cast<double>(x * x + y * y + z * z)));
        }
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * (kN / 3));
}
void FloatMagnitude(benchmark::State& s) {
    const Data& d = D();
    for (auto _ : s) {
        float acc = 0;
        for (size_t i = 0; i + 2 < kN; i += 3) {
            // The float components are not shrunk, so they are about 100 times larger than the
            // ones in the integer versions.
            float x = d.fa[i], y = d.fa[i + 1], z = d.fa[i + 2];
            acc += std::sqrt(x * x + y * y + z * z);
        }
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * (kN / 3));
}

void FixedNormalize(benchmark::State& s) {
    const Data& d = D();
    for (auto _ : s) {
        int32_t acc = 0;
        for (size_t i = 0; i + 2 < kN; i += 3) {
            FixedVector3 v =
                FixedVector3::Normalized(FixedVector3::FromRaw(d.a[i] / 100, d.a[i + 1] / 100, d.a[i + 2] / 100));
            // Adding up all three components keeps each of them in use.
            acc += v.x.raw + v.y.raw + v.z.raw;
        }
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * (kN / 3));
}
void Int64Normalize(benchmark::State& s) {
    const Data& d = D();
    for (auto _ : s) {
        int64_t acc = 0;
        for (size_t i = 0; i + 2 < kN; i += 3) {
            int64_t x = d.a64[i] / 100, y = d.a64[i + 1] / 100, z = d.a64[i + 2] / 100;
            int64_t m = static_cast<int64_t>(std::sqrt(static_cast<double>(x * x + y * y + z * z)));
            // A zero length has no direction and would divide by zero, so it is skipped. Otherwise
            // (300, 400, 0) with m = 500 gives (60, 80, 0), or 0.60 and 0.80.
            if (m != 0) acc += x * 100 / m + y * 100 / m + z * 100 / m;
        }
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * (kN / 3));
}
void FloatNormalize(benchmark::State& s) {
    const Data& d = D();
    for (auto _ : s) {
        float acc = 0;
        for (size_t i = 0; i + 2 < kN; i += 3) {
            float x = d.fa[i], y = d.fa[i + 1], z = d.fa[i + 2];
            float m = std::sqrt(x * x + y * y + z * z);
            if (m != 0) acc += x / m + y / m + z / m;
        }
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * (kN / 3));
}

void SimRandomRange(benchmark::State& s) {
    // Created outside the loop, so seeding is not timed and the sequence runs on from pass to
    // pass.
    SimRandom r(66);
    for (auto _ : s) {
        int64_t acc = 0;
        for (size_t i = 0; i < kN; ++i) acc += r.Range(1, 101);
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * kN);
}
void Mt19937Range(benchmark::State& s) {
    std::mt19937_64 r(66);
    // This distribution includes both ends, so it draws from 1 to 100. SimRandomRange passes 101
    // as its second bound.
    std::uniform_int_distribution<int64_t> dist(1, 100);
    for (auto _ : s) {
        int64_t acc = 0;
        for (size_t i = 0; i < kN; ++i) acc += dist(r);
        benchmark::DoNotOptimize(acc);
    }
    s.SetItemsProcessed(s.iterations() * kN);
}

// The fixed-point roots against their int64 baselines, each pair timed side
// by side (bench/support/PairedRatio.h): "ratio" is fixed / int64.
int32_t SqrtPass()
{
    const Data& d = D();
    int32_t acc = 0;
    for (size_t i = 0; i < kN; ++i) acc += Fixed::FromRaw(d.a[i] < 0 ? -d.a[i] : d.a[i]).Sqrt().raw;
    return acc;
}
int64_t Int64SqrtPass()
{
    const Data& d = D();
    int64_t acc = 0;
    for (size_t i = 0; i < kN; ++i) {
        int64_t v = (d.a64[i] < 0 ? -d.a64[i] : d.a64[i]) * 100;
        acc += static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    }
    return acc;
}
int32_t IntSqrtPass()
{
    const Data& d = D();
    int32_t acc = 0;
    // The unsigned product wraps modulo 2^32, which spreads the inputs over the 32-bit range: 1
    // becomes 977 and -1 becomes 4294966319.
    for (size_t i = 0; i < kN; ++i) acc += static_cast<int32_t>(FixedMath::IntSqrt(static_cast<uint32_t>(d.a[i]) * 977u));
    return acc;
}
// Uses the same wrapped inputs as IntSqrtPass. A double holds every 32-bit integer exactly, so the
// conversion loses nothing.
int64_t Int64IntSqrtPass()
{
    const Data& d = D();
    int64_t acc = 0;
    for (size_t i = 0; i < kN; ++i)
        acc += static_cast<int64_t>(std::sqrt(static_cast<double>(static_cast<uint32_t>(d.a[i]) * 977u)));
    return acc;
}
int32_t MagnitudePass()
{
    const Data& d = D();
    int32_t acc = 0;
    for (size_t i = 0; i + 2 < kN; i += 3)
        acc += FixedVector3::Magnitude(FixedVector3::FromRaw(d.a[i] / 100, d.a[i + 1] / 100, d.a[i + 2] / 100)).raw;
    return acc;
}
int64_t Int64MagnitudePass()
{
    const Data& d = D();
    int64_t acc = 0;
    for (size_t i = 0; i + 2 < kN; i += 3) {
        int64_t x = d.a64[i] / 100, y = d.a64[i + 1] / 100, z = d.a64[i + 2] / 100;
        acc += static_cast<int64_t>(std::sqrt(static_cast<double>(x * x + y * y + z * z)));
    }
    return acc;
}
int32_t NormalizePass()
{
    const Data& d = D();
    int32_t acc = 0;
    for (size_t i = 0; i + 2 < kN; i += 3) {
        FixedVector3 v = FixedVector3::Normalized(FixedVector3::FromRaw(d.a[i] / 100, d.a[i + 1] / 100, d.a[i + 2] / 100));
        acc += v.x.raw + v.y.raw + v.z.raw;
    }
    return acc;
}
int64_t Int64NormalizePass()
{
    const Data& d = D();
    int64_t acc = 0;
    for (size_t i = 0; i + 2 < kN; i += 3) {
        int64_t x = d.a64[i] / 100, y = d.a64[i + 1] / 100, z = d.a64[i + 2] / 100;
        int64_t m = static_cast<int64_t>(std::sqrt(static_cast<double>(x * x + y * y + z * z)));
        if (m != 0) acc += x * 100 / m + y * 100 / m + z * 100 / m;
    }
    return acc;
}
int32_t Normalize2Pass()
{
    const Data& d = D();
    int32_t acc = 0;
    // Pairs use up all 4096 operands as 2048 vectors. Dividing by 10 leaves components of at most
    // 5000 raw, or 50.00.
    for (size_t i = 0; i + 1 < kN; i += 2) {
        FixedVector2 v = FixedVector2::Normalized(FixedVector2(Fixed::FromRaw(d.a[i] / 10), Fixed::FromRaw(d.a[i + 1] / 10)));
        acc += v.x.raw + v.y.raw;
    }
    return acc;
}
int64_t Int64Normalize2Pass()
{
    const Data& d = D();
    int64_t acc = 0;
    for (size_t i = 0; i + 1 < kN; i += 2) {
        int64_t x = d.a64[i] / 10, y = d.a64[i + 1] / 10;
        // Each square is brought back to hundredths before the sum, unlike the three-component
        // version: (300, 400) gives 900 + 1600 = 2500, and the root of 250000 is 500. Squares
        // below 100 truncate to 0, so a vector such as (9, 9) has length 0 and is skipped below.
        int64_t sq = x * x / 100 + y * y / 100;
        int64_t m = static_cast<int64_t>(std::sqrt(static_cast<double>(sq * 100)));
        if (m != 0) acc += x * 100 / m + y * 100 / m;
    }
    return acc;
}

// Times the two passes together through PairedRatio and reports the quotient as a counter. That
// counter is the result to read, as the time the library prints covers both passes. Only the ratio
// of the last iteration is kept.
template <class A, class B>
void Ratio(benchmark::State& s, A fixedPass, B int64Pass)
{
    double ratio = 0;
    for (auto _ : s) {
        ratio = PairedRatio([&] { benchmark::DoNotOptimize(fixedPass()); },
                            [&] { benchmark::DoNotOptimize(int64Pass()); }, 2001);
    }
    s.counters["ratio"] = ratio;
}
void RatioSqrt(benchmark::State& s) { Ratio(s, SqrtPass, Int64SqrtPass); }
void RatioIntSqrt(benchmark::State& s) { Ratio(s, IntSqrtPass, Int64IntSqrtPass); }
void RatioMagnitude(benchmark::State& s) { Ratio(s, MagnitudePass, Int64MagnitudePass); }
void RatioNormalize(benchmark::State& s) { Ratio(s, NormalizePass, Int64NormalizePass); }
void RatioNormalize2(benchmark::State& s) { Ratio(s, Normalize2Pass, Int64Normalize2Pass); }

} // namespace

// One iteration is enough, because its body already holds the whole paired measurement. Without
// the setting the library would choose the count itself and might repeat it.
BENCHMARK(RatioSqrt)->Iterations(1);
BENCHMARK(RatioIntSqrt)->Iterations(1);
BENCHMARK(RatioMagnitude)->Iterations(1);
BENCHMARK(RatioNormalize)->Iterations(1);
BENCHMARK(RatioNormalize2)->Iterations(1);
BENCHMARK(FixedMultiply);
BENCHMARK(Int64Multiply);
BENCHMARK(FloatMultiply);
BENCHMARK(FixedDivide);
BENCHMARK(Int64Divide);
BENCHMARK(FloatDivide);
BENCHMARK(FixedSqrt);
BENCHMARK(Int64Sqrt);
BENCHMARK(FloatSqrt);
BENCHMARK(FixedMagnitude);
BENCHMARK(Int64Magnitude);
BENCHMARK(FloatMagnitude);
BENCHMARK(FixedNormalize);
BENCHMARK(Int64Normalize);
BENCHMARK(FloatNormalize);
BENCHMARK(SimRandomRange);
BENCHMARK(Mt19937Range);
