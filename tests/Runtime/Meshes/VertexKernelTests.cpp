// The vertex transform, skinning and blend-shape kernels against scalar
// references written here, on buffers sized exactly to their vertices so
// that AddressSanitizer catches any read or write past the end.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/Meshes/VertexTransform.h"

namespace
{
// A heap block of exactly n bytes (vectors may keep spare capacity).
struct Exact
{
    // Array new leaves the bytes unset, so they are zeroed here; a byte that a kernel forgets to
    // write then compares as zero instead of as a random value.
    explicit Exact(size_t n) : bytes(new uint8_t[n]), size(n) { std::memset(bytes.get(), 0, n); }
    uint8_t* data() { return bytes.get(); }
    std::unique_ptr<uint8_t[]> bytes;
    size_t size;
};

// Takes a count of floats, not bytes, so callers pass the buffer size divided by 4. The fixed seed
// makes a failing case repeatable, and the range keeps every value finite, which the byte
// comparisons rely on.
void FillRandom(uint8_t* p, size_t floats, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    for (size_t i = 0; i < floats; ++i)
    {
        const float f = d(rng);
        std::memcpy(p + i * 4, &f, 4);
    }
}

// A quarter turn about Y with a translation and a different scale on each axis, so a kernel that
// mixes up axes or drops the translation gives a different result.
Matrix4x4f SomeMatrix(float scale = 1.5f)
{
    Matrix4x4f m;
    const float s = std::sqrt(0.5f);
    m.SetTRS(Vector3f(1, -2, 3), Quaternionf(0, s, 0, s), Vector3f(scale, 0.5f, 2));
    return m;
}

Vector3f ReadV3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, 12);
    return v;
}
// Allows the few units of rounding that EXPECT_FLOAT_EQ tolerates. The comparisons against the
// reference functions use memcmp instead and demand identical bits.
void ExpectV3(const uint8_t* p, Vector3f e)
{
    const Vector3f v = ReadV3(p);
    EXPECT_FLOAT_EQ(v.x, e.x);
    EXPECT_FLOAT_EQ(v.y, e.y);
    EXPECT_FLOAT_EQ(v.z, e.z);
}

// The reference: position, normal, extra, tangent, one field at a time.
void ReferenceTransform(const Matrix4x4f& m, const uint8_t* src, int stride, int k, bool normals, bool tangents,
                        uint32_t count, int tangentOffset, std::vector<uint8_t>& out)
{
    // Output is appended, so out must arrive empty: callers take its final size as the exact size
    // of the kernel's destination.
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* v = src + size_t(i) * stride;
        auto push = [&](const void* p, size_t n) {
            out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        };
        const Vector3f p = m.MultiplyPoint3(ReadV3(v));
        push(&p, 12);
        if (normals)
        {
            // Directions go through the 3 x 3 part only, so the translation does not reach normals
            // or tangents.
            const Vector3f n = m.MultiplyVector3(ReadV3(v + 12));
            push(&n, 12);
        }
        // The k extra bytes are copied untouched and follow the normal, or the position when there
        // is none.
        push(v + (normals ? 24 : 12), size_t(k));
        if (tangents)
        {
            float t[4];
            std::memcpy(t, v + tangentOffset, 16);
            const Vector3f d = m.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            // The fourth tangent component is carried over unchanged; only the direction is
            // transformed.
            const float o[4] = {d.x, d.y, d.z, t[3]};
            push(o, 16);
        }
    }
}
} // namespace

// ---- transform kernels ----

TEST(VertexTransformKernels, EveryKernelMatchesTheScalarReferenceAndStaysInItsBuffers)
{
    const Matrix4x4f m = SomeMatrix();
    // Group 0 is position only, group 1 adds the normal and group 2 the tangent as well. K runs
    // from 0 to 20 extra bytes in steps of 4, so the table is read at columns 0 to 5, giving 18
    // kernels.
    for (int group = 0; group < 3; ++group)
        for (int k = 0; k <= 20; k += 4)
        {
            SCOPED_TRACE(testing::Message() << "group " << group + 1 << " K " << k);
            const bool normals = group >= 1, tangents = group == 2;
            // The tangent comes after the extra bytes: in group 2 with K = 8 it starts at 24 + 8 =
            // 32 and the stride is 48.
            const int tangentOffset = (normals ? 24 : 12) + k;
            const int stride = tangentOffset + (tangents ? 16 : 0);
            // With a single vertex there is no following vertex to absorb a wide load or store, so
            // an overrun leaves the block at once. Five vertices also exercise the stepping from
            // one to the next.
            for (uint32_t count : {1u, 5u})
            {
                Exact src(size_t(stride) * count);
                FillRandom(src.data(), src.size / 4, uint32_t(group * 100 + k + count));
                std::vector<uint8_t> expected;
                ReferenceTransform(m, src.data(), stride, k, normals, tangents, count, tangentOffset, expected);
                Exact dst(expected.size());
                kTransformKernels[group][k / 4](src.data(), src.data() + src.size,
                                                src.data() + (normals ? 24 : 12), m, dst.data(), stride,
                                                tangents ? src.data() + tangentOffset : nullptr);
                // Compared bit for bit, so a kernel has to round as the matrix functions do;
                // adding the same terms in another order can already fail here.
                EXPECT_EQ(0, std::memcmp(dst.data(), expected.data(), expected.size()));
            }
        }
}

TEST(VertexTransformKernels, PositionsWithTwelveExtraBytesChangeOnlyThePosition)
{
    // position, colour, uv: 24 bytes in, 24 bytes out.
    Exact src(48);
    FillRandom(src.data(), 12, 7);
    Matrix4x4f t;
    t.SetTranslate(Vector3f(10, 20, 30));
    Exact dst(48);
    // The end pointer is one past the last source vertex, and the extra data pointer lies in the
    // same interleaved stream, 12 bytes into the first vertex.
    TransformPositions<12>(src.data(), src.data() + 48, src.data() + 12, t, dst.data(), 24, nullptr);
    for (int v = 0; v < 2; ++v)
    {
        const Vector3f p = ReadV3(src.data() + v * 24);
        ExpectV3(dst.data() + v * 24, Vector3f(p.x + 10, p.y + 20, p.z + 30));
        EXPECT_EQ(0, std::memcmp(dst.data() + v * 24 + 12, src.data() + v * 24 + 12, 12));
    }
}

TEST(VertexTransformKernels, DirectionsIgnoreTranslationAndAreNotRenormalised)
{
    // One vertex of 40 bytes: position (1, 2, 3), normal (0, 1, 0), then tangent (0.6, 0, 0.8)
    // with w = -1.
    const float vertex[10] = {1, 2, 3, 0, 1, 0, 0.6f, 0, 0.8f, -1};
    Exact src(40);
    std::memcpy(src.data(), vertex, 40);
    Matrix4x4f translate, scale;
    translate.SetTranslate(Vector3f(5, 5, 5));
    scale.SetScale(Vector3f(2, 2, 2));
    Exact dst(40);
    TransformPositionsNormalsTangents<0>(src.data(), src.data() + 40, nullptr, translate, dst.data(), 40,
                                         src.data() + 24);
    // The 28 bytes are the normal and the whole tangent. Under a pure translation they must come
    // out identical, not merely close.
    EXPECT_EQ(0, std::memcmp(dst.data() + 12, src.data() + 12, 28));
    TransformPositionsNormalsTangents<0>(src.data(), src.data() + 40, nullptr, scale, dst.data(), 40,
                                         src.data() + 24);
    // The doubled scale stays in the result, so the normal has length 2; code that needs unit
    // length has to normalise it elsewhere.
    ExpectV3(dst.data() + 12, Vector3f(0, 2, 0));
    ExpectV3(dst.data() + 24, Vector3f(1.2f, 0, 1.6f));
    float w;
    std::memcpy(&w, dst.data() + 36, 4);
    EXPECT_EQ(w, -1.0f);
}

TEST(VertexTransformKernels, SpriteVariantsWriteNormalColourUvAndTangent)
{
    // Two source vertices of 20 bytes, each a position followed by a UV. The 40 passed to the
    // kernel is the size in bytes, not a vertex count.
    const float sprite[10] = {1, 2, 0, 0.25f, 0.75f, -1, 0, 0, 1, 1};
    Exact src(40);
    std::memcpy(src.data(), sprite, 40);
    const uint32_t colour = 0x80402010u;
    struct Case
    {
        bool normal, tangent;
        // Position, colour and UV take 12 + 4 + 8 = 24 bytes, a normal adds 12 and a tangent 16.
        // The last case asks for a tangent without a normal and gets the plain 24-byte layout.
        int stride;
    } cases[] = {{false, false, 24}, {true, false, 36}, {true, true, 52}, {false, true, 24}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stride);
        Exact dst(size_t(c.stride) * 2);
        // The return value is the number of bytes written for all vertices, here two strides.
        EXPECT_EQ(SelectSpriteVertexKernel(dst.data(), Matrix4x4f::identity, 40, src.data(), colour, c.normal,
                                           c.tangent),
                  uint32_t(c.stride * 2));
        // Reading the second vertex one stride in checks that the kernel steps by its output
        // stride and not by the 20 source bytes.
        ExpectV3(dst.data() + c.stride, Vector3f(-1, 0, 0));
        // The colour follows the normal when there is one, and the UV follows the colour directly,
        // so the tangent of the widest layout starts at 24 + 4 + 8 = 36.
        const int colourAt = c.stride == 24 ? 12 : 24;
        if (c.stride >= 36)
            ExpectV3(dst.data() + 12, Vector3f(0, 0, -1));
        uint32_t gotColour;
        std::memcpy(&gotColour, dst.data() + colourAt, 4);
        EXPECT_EQ(gotColour, colour);
        EXPECT_EQ(0, std::memcmp(dst.data() + colourAt + 4, sprite + 3, 8));
        if (c.stride == 52)
        {
            float t[4];
            std::memcpy(t, dst.data() + 36, 16);
            EXPECT_EQ(t[0], 1.0f);
            EXPECT_EQ(t[1], 0.0f);
            EXPECT_EQ(t[2], 0.0f);
            EXPECT_EQ(t[3], -1.0f);
        }
    }
    // A transform moves the position and turns the normal with -Z.
    Matrix4x4f m = SomeMatrix();
    Exact dst(72);
    SelectSpriteVertexKernel(dst.data(), m, 40, src.data(), colour, true, false);
    ExpectV3(dst.data(), m.MultiplyPoint3(Vector3f(1, 2, 0)));
    const Vector3f z = m.GetAxisZ();
    ExpectV3(dst.data() + 12, Vector3f(-z.x, -z.y, -z.z));
}

// ---- skinning ----

namespace
{
std::vector<Matrix4x4f> SomeBones(int n)
{
    std::vector<Matrix4x4f> bones{size_t(n)};
    for (int i = 0; i < n; ++i)
    {
        const float a = 0.3f * float(i + 1);
        bones[size_t(i)].SetTRS(Vector3f(float(i), -0.5f * float(i), 2), Quaternionf(std::sin(a), 0, 0, std::cos(a)),
                                Vector3f(1 + 0.1f * float(i), 1, 0.9f));
    }
    return bones;
}

void ReferenceSkin(int bones, const std::vector<Matrix4x4f>& m, const uint8_t* src, const uint8_t* influences,
                   int stride, uint32_t count, uint8_t* out)
{
    // One bone is stored as a bare 4-byte index without a weight. Two and four bones store all
    // weights first and then all indices, 4 bytes each, which gives 16 and 32 bytes.
    const int influenceSize = bones == 1 ? 4 : bones == 2 ? 16 : 32;
    for (uint32_t v = 0; v < count; ++v)
    {
        const uint8_t* inf = influences + size_t(v) * influenceSize;
        float w[4] = {1, 0, 0, 0};
        int32_t idx[4] = {0, 0, 0, 0};
        if (bones == 1)
            std::memcpy(idx, inf, 4);
        else
        {
            std::memcpy(w, inf, size_t(bones) * 4);
            std::memcpy(idx, inf + bones * 4, size_t(bones) * 4);
        }
        Matrix4x4f b;
        for (int e = 0; e < 16; ++e)
        {
            // The bones are blended into one matrix before anything is transformed. The sum starts
            // with the first product and adds the rest in order, and a single bone is not
            // multiplied at all, because rounding depends on this and the result is compared by
            // bytes.
            float s = bones == 1 ? m[size_t(idx[0])].m_Data[e] : m[size_t(idx[0])].m_Data[e] * w[0];
            for (int k = 1; k < bones; ++k)
                s += m[size_t(idx[k])].m_Data[e] * w[k];
            b.m_Data[e] = s;
        }
        const uint8_t* s = src + size_t(v) * stride;
        uint8_t* d = out + size_t(v) * stride;
        const Vector3f p = b.MultiplyPoint3(ReadV3(s));
        std::memcpy(d, &p, 12);
        // The stride alone tells which channels exist: 12 is position, 24 adds the normal and 40
        // the tangent, whose w is copied from the source.
        if (stride >= 24)
        {
            const Vector3f n = b.MultiplyVector3(ReadV3(s + 12));
            std::memcpy(d + 12, &n, 12);
        }
        if (stride == 40)
        {
            const Vector3f t = b.MultiplyVector3(ReadV3(s + 24));
            std::memcpy(d + 24, &t, 12);
            std::memcpy(d + 36, s + 36, 4);
        }
    }
}

std::vector<uint8_t> SomeInfluences(int bones, uint32_t count, int boneCount)
{
    std::vector<uint8_t> out;
    // Seeded by the bone count, so each case draws the same indices on every run. Four indices are
    // drawn per vertex even when fewer are stored, and a vertex may name the same bone twice.
    std::mt19937 rng(bones);
    for (uint32_t v = 0; v < count; ++v)
    {
        float w[4] = {0.4f, 0.3f, 0.2f, 0.1f};
        int32_t idx[4];
        for (int32_t& i : idx)
            i = int32_t(rng() % uint32_t(boneCount));
        if (bones == 1)
            out.insert(out.end(), reinterpret_cast<uint8_t*>(idx), reinterpret_cast<uint8_t*>(idx) + 4);
        else
        {
            // The stored weights have to sum to 1. The first two of the four defaults make only
            // 0.7, so two bones get a pair of their own.
            if (bones == 2)
                w[0] = 0.75f, w[1] = 0.25f;
            out.insert(out.end(), reinterpret_cast<uint8_t*>(w), reinterpret_cast<uint8_t*>(w) + bones * 4);
            out.insert(out.end(), reinterpret_cast<uint8_t*>(idx), reinterpret_cast<uint8_t*>(idx) + bones * 4);
        }
    }
    return out;
}
} // namespace

TEST(SkinningKernels, EveryKernelMatchesTheScalarReference)
{
    const std::vector<Matrix4x4f> bones = SomeBones(6);
    for (int b : {1, 2, 4})
        for (int stride : {12, 24, 40})
            for (uint32_t count : {1u, 7u})
            {
                SCOPED_TRACE(testing::Message() << b << " bones, stride " << stride << ", " << count);
                Exact src(size_t(stride) * count);
                FillRandom(src.data(), src.size / 4, uint32_t(b * 1000 + stride + count));
                const std::vector<uint8_t> inf = SomeInfluences(b, count, 6);
                // The influences are copied into an exact block as well, so that a kernel reading
                // past the last record is caught too.
                Exact influences(inf.size());
                std::memcpy(influences.data(), inf.data(), inf.size());
                std::vector<uint8_t> expected(src.size);
                ReferenceSkin(b, bones, src.data(), influences.data(), stride, count, expected.data());
                Exact dst(src.size);
                const SkinKernel kernel = ChooseSkinKernel(b, stride >= 24, stride == 40);
                ASSERT_NE(kernel, nullptr);
                // The kernel takes no count or stride: it runs to the end pointer, and its step is
                // fixed by the channels it was chosen for.
                kernel(bones.data(), src.data(), src.data() + src.size, influences.data(), dst.data());
                EXPECT_EQ(0, std::memcmp(dst.data(), expected.data(), expected.size()));
                // The generic path gives the same vertices.
                Exact generic(src.size);
                // The generic path is told strides and offsets, with -1 for a channel that is
                // absent, and has to match the same reference bytes.
                SkinVerticesGeneric(b, bones.data(), src.data(), stride, generic.data(), stride,
                                    stride >= 24 ? 12 : -1, stride == 40 ? 24 : -1, count, influences.data());
                EXPECT_EQ(0, std::memcmp(generic.data(), expected.data(), expected.size()));
            }
    // No kernel exists for tangents without normals or for three bones, so callers must be ready
    // for a null result.
    EXPECT_EQ(ChooseSkinKernel(4, false, true), nullptr);
    EXPECT_EQ(ChooseSkinKernel(3, true, false), nullptr);
}

TEST(SkinningKernels, TwoEvenBonesAverageTheirTranslations)
{
    Matrix4x4f bones[2];
    bones[0].SetTranslate(Vector3f(2, 0, 0));
    bones[1].SetTranslate(Vector3f(0, 2, 0));
    const float vertex[3] = {1, 1, 1};
    // Laid out like the two-bone influence record: both weights, then both indices, 16 bytes in
    // all.
    const struct
    {
        float w[2];
        int32_t i[2];
    } influence = {{0.5f, 0.5f}, {0, 1}};
    float out[3];
    // Half of each translation blends to (1, 1, 0), which takes the vertex (1, 1, 1) to (2, 2, 1).
    SkinVertices2Bones<false, false>(bones, reinterpret_cast<const uint8_t*>(vertex),
                                     reinterpret_cast<const uint8_t*>(vertex + 3), &influence,
                                     reinterpret_cast<uint8_t*>(out));
    EXPECT_FLOAT_EQ(out[0], 2);
    EXPECT_FLOAT_EQ(out[1], 2);
    EXPECT_FLOAT_EQ(out[2], 1);
}

// ---- blend shapes ----

namespace
{
// One vertex (index 1 of 3) moved by (1, 0, 0) in every frame of channel 0;
// a last frame of another channel moves it by (0, 0, 100) so that reaching
// past channel 0 shows.
struct BlendFixture
{
    BlendShapeData data;
    std::vector<float> vertices = std::vector<float>(3 * 10, 0.0f); // stride 40
    std::vector<float> weights;

    explicit BlendFixture(const std::vector<float>& fullWeights)
    {
        const int frames = int(fullWeights.size());
        // Runs one step past the given weights; the extra pass adds the single frame of the second
        // channel.
        for (int f = 0; f <= frames; ++f)
        {
            BlendShapeVertex v;
            v.index = 1;
            // Frame f moves x by f + 1, so the resulting x tells which frames were applied and how
            // strongly. The second channel moves z instead and cannot be mistaken for them.
            v.vertex = f < frames ? Vector3f(float(f + 1), 0, 0) : Vector3f(0, 0, 100);
            v.normal = Vector3f(0, 1, 0);
            v.tangent = Vector3f(0, 0, 1);
            data.vertices.push_back(v);
            MeshBlendShape s;
            // Each frame owns exactly one entry of the shared vertex list, at the frame's own
            // index.
            s.firstVertex = uint32_t(f);
            s.vertexCount = 1;
            s.hasNormals = true;
            // Only the first frame carries tangents, which lets a test see whether a later frame
            // wrongly applies the tangent data it holds.
            s.hasTangents = f == 0;
            data.shapes.push_back(s);
            data.fullWeights.push_back(f < frames ? fullWeights[size_t(f)] : 100.0f);
        }
        MeshBlendShapeChannel a, b;
        a.name = "a";
        a.frameIndex = 0;
        a.frameCount = frames;
        b.name = "b";
        // The second channel begins right after the frames of the first, so an index that runs one
        // too far lands in its frame.
        b.frameIndex = frames;
        b.frameCount = 1;
        data.channels = {a, b};
    }
    // Applies channel 0 at `weight`; returns vertex 1's position, normal and
    // tangent as 9 floats.
    std::vector<float> Apply(float weight)
    {
        // Kept in a member because the record stores only a pointer to the weights. The second
        // channel's weight is 0, so any movement in z comes from a wrong frame lookup.
        weights = {weight, 0.0f};
        SkinMeshInfo info;
        info.sourceVertices = reinterpret_cast<const uint8_t*>(vertices.data());
        info.sourceStride = info.outputStride = 40;
        info.normalOffset = 12;
        info.tangentOffset = 24;
        info.hasNormals = info.hasTangents = true;
        info.vertexCount = 3;
        info.blendShapeWeights = weights.data();
        info.blendShapeCount = 2;
        info.blendShapeData = &data;
        // Filled with -1 so that a vertex left out of the output shows up; the source is all
        // zeros, so what is read back is the offset itself.
        std::vector<float> out(30, -1.0f);
        ApplyBlendShapes(info, reinterpret_cast<uint8_t*>(out.data()));
        // Vertex 1 starts at float 10. The nine floats returned stop before the tangent's w: 0 to
        // 2 are the position, 3 to 5 the normal and 6 to 8 the tangent.
        return std::vector<float>(out.begin() + 10, out.begin() + 19);
    }
};
} // namespace

TEST(BlendShapeApplication, ChannelWeightPicksAndInterpolatesFrames)
{
    // Frame f moves x by f + 1, so x = sum over frames of weight x (f + 1).
    struct Case
    {
        // The channel weight at which each frame applies fully. Between two frames the share is
        // linear: at 75 with frames at 50 and 100 it is (75 - 50) / (100 - 50) = 0.5 for each.
        std::vector<float> fullWeights;
        float weight;
        float x;
    } cases[] = {
        {{100}, 50, 0.5f},        // one frame, half its full weight
        {{100}, 150, 1.0f},       // capped at 1
        {{50, 100}, 25, 0.5f},    // below the first frame: frame 0 at 0.5
        {{50, 100}, 75, 1.5f},    // frame 0 at 0.5 + frame 1 (x 2) at 0.5
        {{50, 100}, 100, 2.0f},   // frame 1 fully
        {{50, 100}, 200, 2.0f},   // past the last frame: the last frame, never the next channel's
        {{100}, 0.0001f, 0.0f},   // at the threshold: nothing
        {{50, 100}, -5, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fullWeights.size() << " frames, weight " << c.weight);
        BlendFixture f(c.fullWeights);
        const std::vector<float> v = f.Apply(c.weight);
        EXPECT_FLOAT_EQ(v[0], c.x);
        // Any pull from the second channel's frame would show here, since it moves z by 100.
        EXPECT_FLOAT_EQ(v[2], 0.0f);
    }
}

TEST(BlendShapeApplication, FrameChannelsFollowTheFrameAndTheOutput)
{
    // Frame 0 has normals and tangents; frame 1 (of a two-frame channel at
    // weight 100) has normals only: the tangent stays.
    BlendFixture both({100});
    std::vector<float> v = both.Apply(100);
    // Element 4 is the normal's y and element 8 the tangent's z, the only normal and tangent
    // components the frames move.
    EXPECT_FLOAT_EQ(v[4], 1.0f);
    EXPECT_FLOAT_EQ(v[8], 1.0f);
    BlendFixture normalsOnly({50, 100});
    v = normalsOnly.Apply(100);
    EXPECT_FLOAT_EQ(v[4], 1.0f);
    EXPECT_FLOAT_EQ(v[8], 0.0f);
}

TEST(BlendShapeApplication, BadFileIndicesChangeNothing)
{
    BlendFixture f({50, 100});
    f.data.channels[0].frameCount = 5; // past the frames
    // Frames 0 and 1 exist and would give 1.5 at this weight, so the zero shows that a channel
    // with a bad frame range is dropped as a whole.
    EXPECT_FLOAT_EQ(f.Apply(75)[0], 0.0f);
    BlendFixture g({100});
    // The mesh has three vertices, so writing to vertex 99 would land far outside the output
    // buffer.
    g.data.vertices[0].index = 99; // past the mesh
    const std::vector<float> v = g.Apply(100);
    EXPECT_FLOAT_EQ(v[0], 0.0f);
}

TEST(BlendShapeApplication, FourVertexOffsetsAreLaidOutFourWide)
{
    BlendFixture f({50, 100});
    const float weights[2] = {75, 0};
    // Vertex 1 is asked for twice, and both slots must receive its full offset, 0.5 * 1 + 0.5 * 2
    // = 1.5.
    const uint32_t indices[4] = {0, 1, 2, 1};
    float positions[12] = {}, normals[12] = {};
    AccumulateBlendShapeOffsets(f.data, weights, 2, indices, positions, normals);
    const float x[4] = {0, 1.5f, 0, 1.5f};
    for (int k = 0; k < 4; ++k)
    {
        // The four x values come first, then the four y and the four z values, so slot k has its x
        // at k, its y at 4 + k and its z at 8 + k.
        EXPECT_FLOAT_EQ(positions[k], x[k]);
        EXPECT_FLOAT_EQ(positions[8 + k], 0.0f);
        EXPECT_FLOAT_EQ(normals[4 + k], x[k] > 0 ? 1.0f : 0.0f);
    }
}

// ---- deformation of a work record ----

TEST(SkinDeformation, BlendShapesThenBonesAndTheClothScale)
{
    BlendFixture f({100});
    // Room for one bone matrix and two blend weights. The weights are written through the record
    // itself, while vertices, influences and shape data are only pointed to and must stay alive
    // until the deformation has run.
    SkinMeshInfo* info = SkinMeshInfo::Allocate(1, 2, false);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info) % 64, 0u);
    info->boneMatrices[0].SetTranslate(Vector3f(0, 10, 0));
    const int32_t oneBone[3] = {0, 0, 0};
    info->bonesPerVertex = 1;
    info->boneInfluences = oneBone;
    info->sourceVertices = reinterpret_cast<const uint8_t*>(f.vertices.data());
    info->sourceStride = info->outputStride = 40;
    info->normalOffset = 12;
    info->tangentOffset = 24;
    info->hasNormals = info->hasTangents = true;
    info->vertexCount = 3;
    info->blendShapeWeights[0] = 100;
    info->blendShapeWeights[1] = 0;
    info->blendShapeData = &f.data;
    std::vector<float> out(30, 0.0f);
    info->outputVertices = reinterpret_cast<uint8_t*>(out.data());
    DeformSkinnedMesh(*info); // frees the record
    // Vertex 1 shows both steps: x comes from the blend shape and y from the bone.
    EXPECT_FLOAT_EQ(out[10], 1.0f);
    EXPECT_FLOAT_EQ(out[11], 10.0f);
    // Vertex 0 has no blend offset but is still moved by the bone.
    EXPECT_FLOAT_EQ(out[1], 10.0f);

    SkinMeshInfo* cloth = SkinMeshInfo::Allocate(0, 0, true);
    // No bones were asked for, yet one matrix slot is there to hold the scale.
    ASSERT_EQ(cloth->matrixCapacity, 1);
    cloth->boneMatrices[0].SetScale(Vector3f(2, 2, 2));
    cloth->boneMatrices[0].SetPosition(Vector3f(5, 5, 5)); // a scale matrix has no translation: ignored
    cloth->applyScaleMatrix = true;
    f.vertices[10] = 1;
    cloth->sourceVertices = reinterpret_cast<const uint8_t*>(f.vertices.data());
    cloth->sourceStride = cloth->outputStride = 40;
    cloth->vertexCount = 3;
    cloth->outputVertices = reinterpret_cast<uint8_t*>(out.data());
    DeformSkinnedMesh(*cloth);
    // The source x of 1 is only doubled: with the translation it would be 7. The y of 0 also shows
    // that the 10 left in the reused output buffer was overwritten.
    EXPECT_FLOAT_EQ(out[10], 2.0f);
    EXPECT_FLOAT_EQ(out[11], 0.0f);
}

// ---- batch transform ----

TEST(BatchVertexTransform, DispatchTakesKernelsOnlyForPlainLayouts)
{
    uint8_t extra[4] = {};
    // The column is the extra size divided by 4, so 8 bytes select column 2. The strides are
    // exactly the sum of the channels: 12 + 8 = 20, 12 + 12 + 8 = 32 and 12 + 12 + 16 = 40.
    EXPECT_EQ(ChooseTransformKernel(-1, -1, 20, extra, 20, 8, 0), kTransformKernels[0][2]);
    EXPECT_EQ(ChooseTransformKernel(12, -1, 32, extra, 32, 8, 0), kTransformKernels[1][2]);
    EXPECT_EQ(ChooseTransformKernel(12, 24, 40, nullptr, 0, 0, 0), kTransformKernels[2][0]);
    EXPECT_EQ(ChooseTransformKernel(-1, -1, 36, extra, 36, 24, 0), nullptr);  // 24 extra bytes
    EXPECT_EQ(ChooseTransformKernel(-1, -1, 20, extra, 8, 8, 0), nullptr);    // another stream
    EXPECT_EQ(ChooseTransformKernel(-1, -1, 12, nullptr, 0, 0, 2), nullptr);  // fill flags
    EXPECT_EQ(ChooseTransformKernel(-1, 12, 28, nullptr, 0, 0, 0), nullptr);  // tangent without normal
    EXPECT_EQ(ChooseTransformKernel(16, -1, 28, nullptr, 0, 0, 0), nullptr);  // normal elsewhere
}

TEST(BatchVertexTransform, KernelAndGenericPathsWriteTheSameVertices)
{
    const Matrix4x4f m = SomeMatrix();
    // position, normal, 8 bytes uv, tangent: stride 48.
    const uint32_t count = 4;
    Exact src(48 * count);
    FillRandom(src.data(), src.size / 4, 3);
    for (bool tangent : {false, true})
    {
        // The output stride is 12 + 12 + 8 = 32, or 48 with the tangent. Without it the source
        // still advances by 48, so reading and writing step differently.
        const uint32_t stride = TransformVerticesStride(true, tangent, 8, 0);
        Exact a(size_t(stride) * count), b(size_t(stride) * count);
        // The return value is the size of one output vertex, not of the whole batch.
        EXPECT_EQ(TransformVertices(a.data(), m, count, src.data(), 12, tangent ? 32 : -1, 48, src.data() + 24, 48, 8,
                                    0),
                  stride);
        // Called directly, so the generic path runs even for a layout that has a kernel.
        TransformVerticesGeneric(b.data(), m, count, src.data(), 12, tangent ? 32 : -1, 48, src.data() + 24, 48, 8,
                                 0);
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size));
    }
}

TEST(BatchVertexTransform, FillFlagsSynthesiseMissingChannels)
{
    const float position[3] = {1, 2, 3};
    Matrix4x4f m = SomeMatrix();
    const uint32_t flags = kTransformAddNormal | kTransformAddColor | kTransformAddTexCoord0 | kTransformAddTangent;
    const uint32_t stride = TransformVerticesStride(false, false, 0, flags);
    // The channels are written as position, normal, colour, UV and tangent, which puts them at
    // offsets 0, 12, 24, 28 and 36 of the 52 bytes.
    ASSERT_EQ(stride, 12u + 12 + 4 + 8 + 16);
    Exact out(stride);
    TransformVertices(out.data(), m, 1, reinterpret_cast<const uint8_t*>(position), -1, -1, 12, nullptr, 0, 0, flags);
    ExpectV3(out.data(), m.MultiplyPoint3(Vector3f(1, 2, 3)));
    // The made-up normal is the matrix's positive Z axis and the tangent its X axis with w = 1,
    // whereas the sprite kernels use negative Z and w = -1.
    ExpectV3(out.data() + 12, m.GetAxisZ());
    uint32_t colour;
    std::memcpy(&colour, out.data() + 24, 4);
    EXPECT_EQ(colour, 0xFFFFFFFFu); // opaque white for a colourless mesh
    float uv[2], tangent[4];
    std::memcpy(uv, out.data() + 28, 8);
    std::memcpy(tangent, out.data() + 36, 16);
    EXPECT_EQ(uv[0], 0.0f);
    EXPECT_EQ(uv[1], 0.0f);
    ExpectV3(out.data() + 36, m.GetAxisX());
    EXPECT_EQ(tangent[3], 1.0f);
}

TEST(BatchVertexTransform, InverseTransposeCorrectsNormalsUnderNonUniformScale)
{
    const float vertex[6] = {1, 1, 1, 1, 0, 0};
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 1, 1));
    float out[6];
    // The flag affects only the normal: the position still doubles to 2, while the inverse
    // transpose turns the X scale of 2 into 1 / 2. The result is not brought back to unit length.
    TransformVertices(reinterpret_cast<uint8_t*>(out), m, 1, reinterpret_cast<const uint8_t*>(vertex), 12, -1, 24,
                      nullptr, 0, 0, kTransformNormalsInverseTranspose);
    EXPECT_FLOAT_EQ(out[0], 2.0f);
    EXPECT_FLOAT_EQ(out[3], 0.5f);
    EXPECT_FLOAT_EQ(out[4], 0.0f);
    EXPECT_FLOAT_EQ(out[5], 0.0f);
    // Without the flag the 3 x 3 itself stretches it.
    TransformVertices(reinterpret_cast<uint8_t*>(out), m, 1, reinterpret_cast<const uint8_t*>(vertex), 12, -1, 24,
                      nullptr, 0, 0, 0);
    EXPECT_FLOAT_EQ(out[3], 2.0f);
}
