/*
 * Picks random points on a mesh, with normal and colour, four at a time and each from its own
 * random lane. A sampler chooses triangles, evenly for vertices and by area for edges and surface
 * points. FetchMeshCorners then reads the corners and deforms them if there is a skin. Edge and
 * surface samples are next mixed from three corners by weight, and a final step applies the scale
 * and the offset along the normal. The source must have at least one triangle, since the choice
 * divides by the count or takes the last as its fallback.
 */
#include "Runtime/ParticleSystem/ParticleMeshSampling.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"

namespace
{
Vector3f ReadVector3(const uint8_t* base, uint32_t stride, uint32_t v)
{
    // Copied bytewise, because a vertex stream need not be aligned for floats.
    float f[3];
    std::memcpy(f, base + size_t(v) * stride, sizeof(f));
    return Vector3f(f[0], f[1], f[2]);
}

// Colours are stored either as four bytes or as four floats; the template settles this at compile
// time, and both forms come out as bytes.
template <bool ByteColors> ColorRGBA32 ReadColor(const uint8_t* base, uint32_t stride, uint32_t v)
{
    const uint8_t* at = base + size_t(v) * stride;
    if constexpr (ByteColors)
    {
        ColorRGBA32 c;
        std::memcpy(&c, at, sizeof(c));
        return c;
    }
    else
    {
        float f[4];
        std::memcpy(f, at, sizeof(f));
        return ColorToRGBA32(ColorRGBAf(f[0], f[1], f[2], f[3]));
    }
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The weighted sum of a lane's bone matrices.
void SkinMatrix(const SkinMeshInfo& skin, uint32_t v, Matrix4x4f& out)
{
    // These defaults serve the one-bone layout, which stores a bare index per vertex and no
    // weight. The other layouts overwrite them with two or four pairs.
    int32_t bone[4] = {0, 0, 0, 0};
    float weight[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    int n = 1;
    if (skin.bonesPerVertex == 1)
        bone[0] = static_cast<const int32_t*>(skin.boneInfluences)[v];
    else if (skin.bonesPerVertex == 2)
    {
        const BoneInfluence2& b = static_cast<const BoneInfluence2*>(skin.boneInfluences)[v];
        n = 2;
        for (int i = 0; i < 2; ++i)
        {
            bone[i] = b.boneIndex[i];
            weight[i] = b.weight[i];
        }
    }
    else
    {
        const BoneInfluence& b = static_cast<const BoneInfluence*>(skin.boneInfluences)[v];
        n = 4;
        for (int i = 0; i < 4; ++i)
        {
            bone[i] = b.boneIndex[i];
            weight[i] = b.weight[i];
        }
    }
    for (int e = 0; e < 16; ++e)
        out.m_Data[e] = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // Indices were checked against the bone count when the snapshot was
        // taken; clamp anyway rather than read past the matrices.
        const int32_t b = std::clamp<int32_t>(bone[i], 0, skin.boneCount - 1);
        const Matrix4x4f& m = skin.boneMatrices[b];
        for (int e = 0; e < 16; ++e)
            out.m_Data[e] += weight[i] * m.m_Data[e];
    }
}

// Target = total area * (1 - u); the first triangle whose running sum
// reaches it. Rounding can leave the sum short: then the smallest (last).
void ChooseByArea(const MeshSampleSource& s, Xorshift128x4& random, uint32_t triangle[4])
{
    float target[4];
    for (int k = 0; k < 4; ++k)
    {
        // With areas of 5, 3 and 2 and a random factor of 0.4, the target is 6. The running sum
        // goes 5, 8, so triangle 1 is chosen.
        target[k] = s.totalArea * (1.0f - RandomFactorFromBits(NextXorshift128(random.lane[k])));
        triangle[k] = s.triangleCount - 1;
    }
    bool found[4] = {false, false, false, false};
    int left = 4;
    float sum = 0.0f;
    // One walk serves all four lanes and ends as soon as each has its triangle.
    for (uint32_t t = 0; t < s.triangleCount && left > 0; ++t)
    {
        sum += s.triangles[t].area;
        for (int k = 0; k < 4; ++k)
            if (!found[k] && sum >= target[k])
            {
                found[k] = true;
                triangle[k] = t;
                --left;
            }
    }
}

void Place(MeshSamples4& out, const MeshSampleSource& s)
{
    // The offset is added after the scaling, so it isn't scaled itself.
    for (int k = 0; k < 4; ++k)
        out.position[k] = out.position[k] * s.positionScale + out.normal[k] * s.normalOffset;
}

template <bool ByteColors>
void Interpolate(MeshSamples4& out, const MeshSampleSource& s, const uint32_t triangle[4], const float w[3][4])
{
    Vector3f p[3][4], n[3][4];
    ColorRGBA32 c[3][4];
    // Each pass fetches the same corner for all four lanes, so after three passes every lane has
    // its whole triangle.
    for (uint32_t corner = 0; corner < 3; ++corner)
    {
        const uint32_t corners[4] = {corner, corner, corner, corner};
        FetchMeshCorners<ByteColors>(s, triangle, corners, p[corner], n[corner], c[corner]);
    }
    for (int k = 0; k < 4; ++k)
    {
        out.position[k] = p[0][k] * w[0][k] + p[1][k] * w[1][k] + p[2][k] * w[2][k];
        out.normal[k] = n[0][k] * w[0][k] + n[1][k] * w[1][k] + n[2][k] * w[2][k];
        // A colour stride of 0 means the mesh has no vertex colours; the colour of the triangle's
        // submesh takes their place.
        if (s.channels.colorStride != 0)
        {
            const ColorRGBA32 corners[3] = {c[0][k], c[1][k], c[2][k]};
            const float weights[3] = {w[0][k], w[1][k], w[2][k]};
            out.color[k] = BlendCornerColors(corners, weights);
        }
        else
            out.color[k] = s.subMeshColors[s.triangles[triangle[k]].subMesh];
    }
    Place(out, s);
}
} // namespace

uint32_t TintColor32(uint32_t particle, ColorRGBA32 sample)
{
    const uint8_t k[4] = {sample.r, sample.g, sample.b, sample.a};
    uint32_t result = 0;
    for (int b = 0; b < 4; ++b)
    {
        const uint32_t c = (particle >> (8 * b)) & 0xFFu;
        // Divides by 255 with rounding, using shifts only. For 200 and 128, p is 25728 and the
        // result 100; a sample of 255 leaves the particle's byte unchanged.
        const uint32_t p = c * k[b] + 128u;
        result |= ((p + (p >> 8)) >> 8) << (8 * b);
    }
    return result;
}

ColorRGBA32 BlendCornerColors(const ColorRGBA32 corners[3], const float weights[3])
{
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i)
    {
        const float scaled = weights[i] * 255.0f;
        // The weight becomes a whole number from 0 to 255, rounded down, and a negative one counts
        // as 0. Weights of 0.5 both become 127, so two white corners give 254.
        const uint32_t k = scaled >= 255.0f ? 255u : (scaled > 0.0f ? uint32_t(scaled) : 0u);
        const uint8_t c[4] = {corners[i].r, corners[i].g, corners[i].b, corners[i].a};
        for (int b = 0; b < 4; ++b)
        {
            const uint32_t p = c[b] * k + 128u;
            sum[b] += (p + (p >> 8)) >> 8;
        }
    }
    // The three products are rounded separately, so their sum is capped before it is narrowed to a
    // byte.
    auto sat = [](uint32_t v) { return uint8_t(v > 255u ? 255u : v); };
    return ColorRGBA32(sat(sum[0]), sat(sum[1]), sat(sum[2]), sat(sum[3]));
}

// Reads one corner per lane, first from the stored mesh and then through the skin if there is one.
// Blend shapes come before the bones, because they change the vertex that the bone matrices then
// move.
template <bool ByteColors>
void FetchMeshCorners(const MeshSampleSource& s, const uint32_t triangle[4], const uint32_t corner[4],
                      Vector3f position[4], Vector3f normal[4], ColorRGBA32 color[4])
{
    const MeshSampleChannels& ch = s.channels;
    uint32_t v[4];
    for (int k = 0; k < 4; ++k)
    {
        v[k] = s.triangles[triangle[k]].indices[corner[k]];
        position[k] = ReadVector3(ch.position, ch.positionStride, v[k]);
        normal[k] = ReadVector3(ch.normal, ch.normalStride, v[k]);
        // This read happens even with a colour stride of 0, when all lanes read the first entry,
        // so the pointer must lead to at least one colour. The samplers then use the submesh
        // colour instead.
        color[k] = ReadColor<ByteColors>(ch.color, ch.colorStride, v[k]);
    }
    const SkinMeshInfo* skin = s.skin;
    if (skin == nullptr)
        return;
    if (skin->blendShapeData != nullptr && skin->blendShapeCount > 0)
    {
        // The blend shape code takes the lanes grouped by component: x in 0 to 3, y in 4 to 7, z
        // in 8 to 11.
        float p[12], n[12];
        for (int k = 0; k < 4; ++k)
        {
            p[k] = position[k].x, p[4 + k] = position[k].y, p[8 + k] = position[k].z;
            n[k] = normal[k].x, n[4 + k] = normal[k].y, n[8 + k] = normal[k].z;
        }
        AccumulateBlendShapeOffsets(*skin->blendShapeData, skin->blendShapeWeights, skin->blendShapeCount, v, p, n);
        for (int k = 0; k < 4; ++k)
        {
            position[k] = Vector3f(p[k], p[4 + k], p[8 + k]);
            normal[k] = Vector3f(n[k], n[4 + k], n[8 + k]);
        }
    }
    if (skin->boneCount > 0 && skin->boneInfluences != nullptr && skin->boneMatrices != nullptr)
        for (int k = 0; k < 4; ++k)
        {
            Matrix4x4f m;
            SkinMatrix(*skin, v[k], m);
            position[k] = m.MultiplyPoint3(position[k]);
            normal[k] = m.MultiplyVector3(normal[k]);
        }
}

// Every triangle is equally likely whatever its area, so a vertex shared by many triangles comes
// up more often. Each lane draws its triangle first and its corner second; swapping the draws
// would change the results for a given seed.
template <bool ByteColors>
void SampleMeshVertex(MeshSamples4& out, const MeshSampleSource& s, Xorshift128x4& random)
{
    uint32_t triangle[4], corner[4];
    for (int k = 0; k < 4; ++k)
        triangle[k] = NextXorshift128(random.lane[k]) % s.triangleCount;
    for (int k = 0; k < 4; ++k)
        corner[k] = NextXorshift128(random.lane[k]) % 3u;
    FetchMeshCorners<ByteColors>(s, triangle, corner, out.position, out.normal, out.color);
    if (s.channels.colorStride == 0)
        for (int k = 0; k < 4; ++k)
            out.color[k] = s.subMeshColors[s.triangles[triangle[k]].subMesh];
    Place(out, s);
}

template <bool ByteColors>
void SampleMeshEdge(MeshSamples4& out, const MeshSampleSource& s, Xorshift128x4& random)
{
    uint32_t triangle[4];
    ChooseByArea(s, random, triangle);
    float w[3][4];
    for (int k = 0; k < 4; ++k)
    {
        // The whole part of e chooses the edge and the fraction the place along it. At 1.25 the
        // weights are 0, 0.75 and 0.25, a quarter of the way from corner 1 to corner 2. The three
        // edges are equally likely, whatever their lengths.
        const float e = 3.0f * (1.0f - RandomFactorFromBits(NextXorshift128(random.lane[k])));
        w[0][k] = Clamp01(e - 2.0f) + Clamp01(1.0f - e);
        w[1][k] = Clamp01(e) - Clamp01(e - 1.0f);
        w[2][k] = Clamp01(e - 1.0f) - Clamp01(e - 2.0f);
    }
    Interpolate<ByteColors>(out, s, triangle, w);
}

template <bool ByteColors>
void SampleMeshTriangle(MeshSamples4& out, const MeshSampleSource& s, Xorshift128x4& random)
{
    uint32_t triangle[4];
    ChooseByArea(s, random, triangle);
    float w[3][4];
    for (int k = 0; k < 4; ++k)
    {
        const float u1 = RandomFactorFromBits(NextXorshift128(random.lane[k]));
        const float u2 = RandomFactorFromBits(NextXorshift128(random.lane[k]));
        // Folded back into the triangle when the pair lands in the far half.
        const bool fold = u1 + u2 > 1.0f;
        // For 0.8 and 0.6 the fold gives 0.2 and 0.4, which leaves 0.4 for the third corner.
        // Unfolded, the third weight would be -0.4 and the point would lie outside.
        w[0][k] = fold ? 1.0f - u1 : u1;
        w[1][k] = fold ? 1.0f - u2 : u2;
        w[2][k] = 1.0f - w[0][k] - w[1][k];
    }
    Interpolate<ByteColors>(out, s, triangle, w);
}

// The template bodies exist only in this source file, so code elsewhere can link just to the forms
// instantiated here. A new sampler needs its own pair of lines.
template void SampleMeshVertex<false>(MeshSamples4&, const MeshSampleSource&, Xorshift128x4&);
template void SampleMeshVertex<true>(MeshSamples4&, const MeshSampleSource&, Xorshift128x4&);
template void SampleMeshEdge<false>(MeshSamples4&, const MeshSampleSource&, Xorshift128x4&);
template void SampleMeshEdge<true>(MeshSamples4&, const MeshSampleSource&, Xorshift128x4&);
template void SampleMeshTriangle<false>(MeshSamples4&, const MeshSampleSource&, Xorshift128x4&);
template void SampleMeshTriangle<true>(MeshSamples4&, const MeshSampleSource&, Xorshift128x4&);
template void FetchMeshCorners<false>(const MeshSampleSource&, const uint32_t[4], const uint32_t[4], Vector3f[4],
                                      Vector3f[4], ColorRGBA32[4]);
template void FetchMeshCorners<true>(const MeshSampleSource&, const uint32_t[4], const uint32_t[4], Vector3f[4],
                                     Vector3f[4], ColorRGBA32[4]);
