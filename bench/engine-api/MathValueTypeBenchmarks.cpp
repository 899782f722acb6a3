// The managed maths value types against the engine's own maths and plain
// loops: Matrix4x4 products and point transforms over 100,000 elements
// against Matrix4x4f of Runtime/Math, Vector3.Normalize over 10^6 vectors
// against a scalar loop of the same arithmetic.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "engine-api/Matrix4x4.h"

namespace
{
const int kCount = 100000;
const int kVectors = 1000000;

// Translation and scale are fixed, and the seed changes only the x angle: seed 2 gives 0.6.
// Matrices from different seeds therefore differ in their rotation alone.
Matrix4x4f EngineMatrix(float seed)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.3f * seed, 0.7f, -0.2f)), Vector3f(1.5f, 1.5f, 1.5f));
    return m;
}

ZazavEngine::Matrix4x4 ApiMatrix(float seed)
{
    Matrix4x4f m = EngineMatrix(seed);
    ZazavEngine::Matrix4x4 out;
    // Copies 16 floats of 4 bytes. This relies on both matrix types keeping their elements in the
    // same order, and it gives the managed and the engine benchmarks identical input.
    std::memcpy(&out, m.m_Data, 64);
    return out;
}

// The generator starts from the same seed on each call and fills x, y, z in turn, so
// ZazavEngine::Vector3 and Vector3f arrays of equal length hold the same points, with coordinates
// from -10 to 10.
template <class V> std::vector<V> Points(int n)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-10.0f, 10.0f);
    std::vector<V> p(n);
    for (V& v : p)
    {
        v.x = d(rng);
        v.y = d(rng);
        v.z = d(rng);
    }
    return p;
}

void BM_MatrixProduct_ManagedApi(benchmark::State& state)
{
    std::vector<ZazavEngine::Matrix4x4> src(kCount), dst(kCount);
    // The left operands repeat after 17 matrices, with seeds 0 to 16.
    // BM_MatrixProduct_EngineBaseline has to use the same pattern for the two times to be
    // comparable.
    for (int i = 0; i < kCount; ++i)
        src[i] = ApiMatrix(float(i % 17));
    ZazavEngine::Matrix4x4 b = ApiMatrix(0.5f);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            dst[i] = src[i] * b;
        // Passing out the array's address keeps the compiler from dropping the stores into dst.
        // Since dst is allocated before the loop, no allocation is timed.
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MatrixProduct_ManagedApi);

void BM_MatrixProduct_EngineBaseline(benchmark::State& state)
{
    std::vector<Matrix4x4f> src(kCount), dst(kCount);
    for (int i = 0; i < kCount; ++i)
        src[i] = EngineMatrix(float(i % 17));
    Matrix4x4f b = EngineMatrix(0.5f);
    for (auto _ : state)
    {
        // The operand order matches the managed benchmark: src[i] on the left, b on the right.
        for (int i = 0; i < kCount; ++i)
            MultiplyMatrices4x4(src[i], b, dst[i]);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MatrixProduct_EngineBaseline);

void BM_MultiplyPoint_ManagedApi(benchmark::State& state)
{
    ZazavEngine::Matrix4x4 m = ApiMatrix(1.0f);
    // With the rest of the bottom row at 0, 0, 1, the divisor w is 0.01 * x + 1. Points keeps x
    // within -10 to 10, so w stays between about 0.9 and 1.1 and never comes near zero.
    m.m30 = 0.01f; // a projective bottom row
    auto src = Points<ZazavEngine::Vector3>(kCount);
    std::vector<ZazavEngine::Vector3> dst(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            dst[i] = m.MultiplyPoint(src[i]);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MultiplyPoint_ManagedApi);

void BM_MultiplyPoint_EngineBaseline(benchmark::State& state)
{
    Matrix4x4f m = EngineMatrix(1.0f);
    // The same element that the managed benchmark sets as m30: row 3, column 0 is index 3 when
    // columns are stored one after another.
    m.m_Data[3] = 0.01f;
    auto src = Points<Vector3f>(kCount);
    std::vector<Vector3f> dst(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            m.PerspectiveMultiplyPoint3(src[i], dst[i]);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MultiplyPoint_EngineBaseline);

void BM_MultiplyPointAffine_ManagedApi(benchmark::State& state)
{
    // The bottom row is left as SetTRS made it, 0, 0, 0, 1, so leaving out the divide by w does
    // not change the result.
    ZazavEngine::Matrix4x4 m = ApiMatrix(1.0f);
    auto src = Points<ZazavEngine::Vector3>(kCount);
    std::vector<ZazavEngine::Vector3> dst(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            dst[i] = m.MultiplyPointAffine(src[i]);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MultiplyPointAffine_ManagedApi);

void BM_MultiplyPointAffine_EngineBaseline(benchmark::State& state)
{
    // Built from the same seed as the managed matrix, and like it without the projective element.
    Matrix4x4f m = EngineMatrix(1.0f);
    auto src = Points<Vector3f>(kCount);
    std::vector<Vector3f> dst(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            dst[i] = m.MultiplyPoint3(src[i]);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MultiplyPointAffine_EngineBaseline);

void BM_Normalize_ManagedApi(benchmark::State& state)
{
    auto src = Points<ZazavEngine::Vector3>(kVectors);
    std::vector<ZazavEngine::Vector3> dst(kVectors);
    for (auto _ : state)
    {
        for (int i = 0; i < kVectors; ++i)
            dst[i] = ZazavEngine::Vector3::Normalize(src[i]);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kVectors);
}
BENCHMARK(BM_Normalize_ManagedApi);

// The same arithmetic written as a plain loop over floats.
void BM_Normalize_ScalarBaseline(benchmark::State& state)
{
    auto points = Points<ZazavEngine::Vector3>(kVectors);
    std::vector<float> src(3 * kVectors), dst(3 * kVectors);
    // Flattens the points to x, y, z, x, y, z. It needs Vector3 to be exactly three floats without
    // padding: 3,000,000 floats of 4 bytes are copied from 1,000,000 vectors.
    std::memcpy(src.data(), points.data(), src.size() * sizeof(float));
    for (auto _ : state)
    {
        const float* s = src.data();
        float* d = dst.data();
        for (int i = 0; i < kVectors; ++i, s += 3, d += 3)
        {
            // For (3, 4, 0) the length is sqrt(9 + 16 + 0) = 5, and the result is (0.6, 0.8, 0).
            float m = std::sqrt((s[0] * s[0] + s[1] * s[1]) + s[2] * s[2]);
            // A length of 1e-5 or less gives the zero vector, which also keeps a zero vector from
            // being divided by zero. A NaN length fails the test as well and ends up as zero.
            if (m > 1e-5f)
            {
                d[0] = s[0] / m;
                d[1] = s[1] / m;
                d[2] = s[2] / m;
            }
            else
            {
                d[0] = d[1] = d[2] = 0.0f;
            }
        }
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kVectors);
}
BENCHMARK(BM_Normalize_ScalarBaseline);
} // namespace
