// Matrix products and point transforms against a plain scalar loop and GLM;
// curve evaluation with and without its segment cache.

#include <benchmark/benchmark.h>

#include <cstring>
#include <glm/glm.hpp>
#include <random>
#include <vector>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
const int kPoints = 100000;

Matrix4x4f MakeMatrix()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.3f, 0.7f, -0.2f)), Vector3f(1.5f, 1.5f, 1.5f));
    return m;
}

// The fixed seed gives all three point benchmarks the same input on every run.
std::vector<Vector3f> MakePoints()
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-10.0f, 10.0f);
    std::vector<Vector3f> p(kPoints);
    for (Vector3f& v : p)
        v = Vector3f(d(rng), d(rng), d(rng));
    return p;
}

void BM_MatrixMultiply_Engine(benchmark::State& state)
{
    Matrix4x4f a = MakeMatrix(), b = MakeMatrix();
    // Each product is the left operand of the next, so the multiplications form a chain and cannot
    // overlap freely.
    for (auto _ : state)
    {
        MultiplyMatrix4x4InPlace(a, b);
        benchmark::DoNotOptimize(a);
        a.m_Data[15] = 1.0f;
    }
}
BENCHMARK(BM_MatrixMultiply_Engine);

void BM_MatrixMultiply_ScalarBaseline(benchmark::State& state)
{
    Matrix4x4f a = MakeMatrix(), b = MakeMatrix();
    for (auto _ : state)
    {
        // Every element of a result row needs the whole old row of a, so writing straight into a
        // would spoil values still to be read.
        Matrix4x4f r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row)
                r.Get(row, c) = a.Get(row, 0) * b.Get(0, c) + a.Get(row, 1) * b.Get(1, c) +
                                a.Get(row, 2) * b.Get(2, c) + a.Get(row, 3) * b.Get(3, c);
        a = r;
        benchmark::DoNotOptimize(a);
        a.m_Data[15] = 1.0f;
    }
}
BENCHMARK(BM_MatrixMultiply_ScalarBaseline);

void BM_MatrixMultiply_GlmBaseline(benchmark::State& state)
{
    Matrix4x4f m = MakeMatrix();
    glm::mat4 a, b;
    // Copying the 64 bytes relies on both types holding their 16 floats in the same order.
    std::memcpy(&a, m.m_Data, 64);
    std::memcpy(&b, m.m_Data, 64);
    for (auto _ : state)
    {
        a = a * b;
        benchmark::DoNotOptimize(a);
        a[3][3] = 1.0f;
    }
}
BENCHMARK(BM_MatrixMultiply_GlmBaseline);

void BM_TransformPoints_Engine(benchmark::State& state)
{
    Matrix4x4f m = MakeMatrix();
    std::vector<Vector3f> src = MakePoints(), dst(kPoints);
    for (auto _ : state)
    {
        // Both strides are the size of a Vector3f, so the points are read and written tightly
        // packed, as in the two baselines.
        TransformPointsStrided(m, src.data(), sizeof(Vector3f), dst.data(), sizeof(Vector3f), kPoints);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_TransformPoints_Engine);

void BM_TransformPoints_ScalarBaseline(benchmark::State& state)
{
    Matrix4x4f m = MakeMatrix();
    std::vector<Vector3f> src = MakePoints(), dst(kPoints);
    for (auto _ : state)
    {
        for (int i = 0; i < kPoints; ++i)
            dst[i] = m.MultiplyPoint3(src[i]);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_TransformPoints_ScalarBaseline);

void BM_TransformPoints_GlmBaseline(benchmark::State& state)
{
    Matrix4x4f m = MakeMatrix();
    glm::mat4 g;
    std::memcpy(&g, m.m_Data, 64);
    std::vector<Vector3f> src = MakePoints();
    std::vector<glm::vec3> dst(kPoints);
    for (auto _ : state)
    {
        // A w of 1 makes the translation apply. The matrix is built from translation, rotation and
        // scale, so w stays 1 and can be dropped without a divide.
        for (int i = 0; i < kPoints; ++i)
            dst[i] = glm::vec3(g * glm::vec4(src[i].x, src[i].y, src[i].z, 1.0f));
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_TransformPoints_GlmBaseline);

// Makes 33 keys spaced 1/32 apart, with values cycling from 0 to 4; key 7 sits at 0.21875 with the
// value 2.
AnimationCurve MakeCurve()
{
    AnimationCurve c;
    for (int i = 0; i <= 32; ++i)
        c.AddKey(Keyframe(float(i) / 32.0f, float(i % 5), 0.5f, -0.5f));
    return c;
}

// Sampling forward in small steps, as a particle or line does.
void BM_CurveEvaluate_Cached(benchmark::State& state)
{
    AnimationCurve c = MakeCurve();
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(c.Evaluate(t));
        // Keys are 0.03125 apart, so about 44 samples in a row fall in the same segment before the
        // next is needed. Going past 1 starts again at 0, a jump back across the whole curve.
        t += 0.0007f;
        if (t > 1.0f)
            t = 0.0f;
    }
}
BENCHMARK(BM_CurveEvaluate_Cached);

// Takes the same curve and the same steps as the cached run, so the difference between them comes
// from the evaluation call.
void BM_CurveEvaluate_WithoutCacheBaseline(benchmark::State& state)
{
    AnimationCurve c = MakeCurve();
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(c.EvaluateWithoutCache(t));
        t += 0.0007f;
        if (t > 1.0f)
            t = 0.0f;
    }
}
BENCHMARK(BM_CurveEvaluate_WithoutCacheBaseline);
} // namespace
