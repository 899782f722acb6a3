// Four-bone skinning of 10,000 vertices (position, normal, tangent) with the
// vector kernel, against a plain scalar loop computing the same blended
// matrices and transforms element by element.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Skinning.h"

namespace
{
// Skins the same vertices with a scalar loop and with the vector kernel. Each benchmark builds its
// own SkinFixture, but a fixed seed gives both the same vertices, influences and bones. Both read
// interleaved vertices from the source and write the same layout to the output, so the input never
// changes between passes.
constexpr int kVertices = 10000;
constexpr int kBones = 32;
// Bytes per vertex: position 12, normal 12, tangent 16.
constexpr int kStride = 40;

struct SkinFixture
{
    // The extra 16 bytes keep a 16-byte access that begins inside the last vertex within the
    // buffer; the output has the same margin.
    std::vector<uint8_t> source = std::vector<uint8_t>(size_t(kVertices) * kStride + 16);
    std::vector<uint8_t> output = std::vector<uint8_t>(size_t(kVertices) * kStride + 16);
    std::vector<BoneInfluence> influences = std::vector<BoneInfluence>(kVertices);
    std::vector<Matrix4x4f> bones = std::vector<Matrix4x4f>(kBones);

    SkinFixture()
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (size_t i = 0; i < size_t(kVertices) * kStride / 4; ++i)
        {
            const float f = d(rng);
            std::memcpy(source.data() + i * 4, &f, 4);
        }
        for (BoneInfluence& b : influences)
        {
            // The weights add up to 1, so a blend of affine bone matrices stays affine. A bone may
            // be drawn twice for one vertex; its weights then simply add.
            const float w[4] = {0.4f, 0.3f, 0.2f, 0.1f};
            for (int k = 0; k < 4; ++k)
            {
                b.weight[k] = w[k];
                b.boneIndex[k] = int32_t(rng() % kBones);
            }
        }
        for (int i = 0; i < kBones; ++i)
        {
            // sin² + cos² = 1 keeps the quaternion at unit length, and the scale is 1, so each
            // bone is a rigid motion.
            const float a = 0.1f * float(i);
            bones[size_t(i)].SetTRS(Vector3f(float(i), 1, 2), Quaternionf(std::sin(a), 0, 0, std::cos(a)),
                                    Vector3f(1, 1, 1));
        }
    }
};

// Blends one matrix per vertex first and then transforms three vectors with it, which costs less
// than transforming by four bones and blending the results. The buffer at out needs kVertices *
// kStride bytes.
void ScalarSkin(const SkinFixture& f, uint8_t* out)
{
    for (int v = 0; v < kVertices; ++v)
    {
        const BoneInfluence& inf = f.influences[size_t(v)];
        Matrix4x4f b;
        for (int e = 0; e < 16; ++e)
        {
            float s = f.bones[size_t(inf.boneIndex[0])].m_Data[e] * inf.weight[0];
            for (int k = 1; k < 4; ++k)
                s += f.bones[size_t(inf.boneIndex[k])].m_Data[e] * inf.weight[k];
            b.m_Data[e] = s;
        }
        const uint8_t* s = f.source.data() + size_t(v) * kStride;
        uint8_t* d = out + size_t(v) * kStride;
        Vector3f p, n;
        float t[4];
        // Copied out with memcpy because the vertices are raw bytes; the offsets 0, 12 and 24
        // follow the layout behind kStride.
        std::memcpy(&p, s, 12);
        std::memcpy(&n, s + 12, 12);
        std::memcpy(t, s + 24, 16);
        // The position takes the translation, while the normal and tangent are directions and
        // don't. Blended rotations can shorten them, and nothing here restores their length.
        const Vector3f tp = b.MultiplyPoint3(p), tn = b.MultiplyVector3(n);
        const Vector3f tt = b.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
        // The tangent's fourth component passes through unchanged.
        const float o[4] = {tt.x, tt.y, tt.z, t[3]};
        std::memcpy(d, &tp, 12);
        std::memcpy(d + 12, &tn, 12);
        std::memcpy(d + 24, o, 16);
    }
}

void BM_SkinFourBonesScalarReference(benchmark::State& state)
{
    SkinFixture f;
    for (auto _ : state)
    {
        ScalarSkin(f, f.output.data());
        benchmark::DoNotOptimize(f.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinFourBonesScalarReference);

void BM_SkinFourBonesVectorKernel(benchmark::State& state)
{
    SkinFixture f;
    const uint8_t* begin = f.source.data();
    for (auto _ : state)
    {
        // The end pointer stops after the last vertex, 400000 bytes on, and leaves out the margin.
        SkinVertices4Bones<true, true>(f.bones.data(), begin, begin + size_t(kVertices) * kStride,
                                       f.influences.data(), f.output.data());
        benchmark::DoNotOptimize(f.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinFourBonesVectorKernel);
} // namespace
