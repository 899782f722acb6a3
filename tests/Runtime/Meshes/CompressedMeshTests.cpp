/*
 * Round-trips the packed mesh and animation data, from the bit vector at the bottom up to whole
 * meshes. The first tests pin down PackedBitVector: how many bits a value gets, how bits lie in
 * bytes, and how range and start restore floats. Key times and quaternion curves build on it. The
 * MeshTest cases compress a mesh, inspect the packed fields and decompress into a second mesh; one
 * of them damages a good record in several ways and expects the target mesh to stay as it was.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Meshes/CompressedMesh.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"
#include "tests/support/LogCapture.h"

// The largest value sets one width for the whole vector: 5 needs 3 bits, 65535 needs 16. When all
// values are zero the width is 0 and no bytes are stored, so the item count alone must bring the
// zeros back.
TEST(PackedBitVector, IntegersUseTheBitsOfTheLargestValue)
{
    struct Case
    {
        std::vector<uint32_t> values;
        int bits;
    } cases[] = {{{0, 0}, 0}, {{5}, 3}, {{65535}, 16}, {{1, 2, 3, 4, 0xFFFFFFFFu}, 32}};
    for (const Case& c : cases)
    {
        PackedBitVector v;
        PackedBitVector::PackInts32(v, c.values.data(), int(c.values.size()));
        EXPECT_EQ(v.m_BitSize, c.bits);
        // Bits are rounded up to whole bytes: five 32-bit values take 20 bytes, a single 3-bit
        // value takes one.
        EXPECT_EQ(v.m_Data.size(), (c.values.size() * size_t(c.bits) + 7) / 8);
        std::vector<uint32_t> back(c.values.size());
        ASSERT_TRUE(PackedBitVector::UnpackInts32(v, back.data()));
        EXPECT_EQ(back, c.values);
    }
    // Values lie least significant bit first in one bit string.
    PackedBitVector v;
    const uint32_t three[3] = {1, 2, 7};
    PackedBitVector::PackInts32(v, three, 3);
    ASSERT_EQ(v.m_Data.size(), 2u);
    EXPECT_EQ(v.m_Data[0], 0xD1); // 1 | 2 << 3 | the low two bits of 7 << 6
    // Three values of 3 bits make 9 bits, so the top bit of 7 spills into the second byte.
    EXPECT_EQ(v.m_Data[1], 0x01);
}

TEST(PackedBitVector, FloatsKeepRangeStartAndStepRules)
{
    PackedBitVector constant;
    const float same[3] = {2.5f, 2.5f, 2.5f};
    // Equal values have a range of 0, so the 8 bits asked for drop to 0 and m_Start alone carries
    // 2.5 for the three items.
    PackedBitVector::PackFloats(constant, same, 1, 4, 3, 8, false);
    EXPECT_EQ(constant.m_BitSize, 0);
    EXPECT_TRUE(constant.m_Data.empty());
    float out[3] = {};
    ASSERT_TRUE(PackedBitVector::UnpackFloats(constant, out, 1, 4, 0, -1));
    EXPECT_EQ(out[2], 2.5f);

    PackedBitVector none;
    // With no items the source may be null. The infinities are what a minimum and maximum search
    // leaves when it meets no value, and the requested width stays as it is.
    PackedBitVector::PackFloats(none, nullptr, 2, 8, 0, 10, false);
    EXPECT_EQ(none.m_Range, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(none.m_Start, std::numeric_limits<float>::infinity());
    EXPECT_EQ(none.m_BitSize, 10);

    PackedBitVector uv;
    const float span[2] = {0.0f, 3.0f};
    PackedBitVector::PackFloats(uv, span, 2, 8, 1, 16, true);
    // With the last argument true the width grows with the range. Over a range of 3, 18 bits give
    // a step of 3 / 262143, finer than the 1 / 65535 that 16 bits give over a range of 1; 17 bits
    // would be coarser than that.
    EXPECT_EQ(uv.m_BitSize, 18);

    // A NaN component packs as the range's start (its integer conversion
    // was undefined); an infinite one packs too (the sanitizer build checks).
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    PackedBitVector infinite;
    const float wide[2] = {0.0f, inf};
    PackedBitVector::PackFloats(infinite, wide, 1, 4, 2, 8, false);
    const float odd[4] = {0.0f, nan, 1.0f, 0.5f};
    PackedBitVector hostile;
    PackedBitVector::PackFloats(hostile, odd, 1, 4, 4, 8, false);
    // Filled with -1, which lies outside the packed values, so an item the unpacking left
    // unwritten could not pass for the range's start.
    float back[4] = {-1, -1, -1, -1};
    ASSERT_TRUE(PackedBitVector::UnpackFloats(hostile, back, 1, 4, 0, -1));
    EXPECT_EQ(back[1], hostile.m_Start);

    // A record claiming more items than its bytes hold is not read.
    PackedBitVector shortData = uv;
    // The copied data holds two 18-bit items, 36 bits in 5 bytes; 40 items would need 90 bytes.
    shortData.m_NumItems = 40;
    float big[40];
    EXPECT_FALSE(PackedBitVector::UnpackFloats(shortData, big, 1, 4, 0, -1));
}

// Times are stored as steps from the key before, in hundredths: 0.5 and 1.25 become 50 and 75. The
// steps are unsigned, so a negative first time is stored as 0 while the next step is still
// measured from the real time: -0.5 and 1.0 give 0 and 150, and the whole curve comes back half a
// second later.
TEST(PackedBitVector, KeyTimesPackAsHundredthDifferences)
{
    struct Case
    {
        std::vector<float> times;
        std::vector<uint32_t> deltas;
        std::vector<float> back;
    } cases[] = {{{0.5f, 1.25f}, {50, 75}, {0.5f, 1.25f}}, {{-0.5f, 1.0f}, {0, 150}, {0.0f, 1.5f}}};
    for (const Case& c : cases)
    {
        PackedBitVector v;
        PackKeyTimes(v, c.times.data(), int(c.times.size()));
        std::vector<uint32_t> deltas(c.times.size());
        PackedBitVector::UnpackInts32(v, deltas.data());
        EXPECT_EQ(deltas, c.deltas);
        std::vector<float> back(c.times.size());
        ASSERT_TRUE(UnpackKeyTimes(v, back.data()));
        for (size_t i = 0; i < back.size(); ++i)
            EXPECT_FLOAT_EQ(back[i], c.back[i]);
    }
}

TEST(PackedBitVector, QuaternionCurvesStoreOneSlopeSetWhenTheyAgree)
{
    QuaternionKeyCurve curve;
    curve.keys.resize(3);
    const float s = std::sqrt(0.5f);
    for (size_t i = 0; i < 3; ++i)
    {
        curve.keys[i].time = float(i);
        // Both components are sqrt(0.5), which makes the quaternion unit length. The middle key
        // flips only the last component, so its sign has to survive packing.
        const float q[4] = {0, s, 0, i == 1 ? -s : s};
        std::memcpy(curve.keys[i].value, q, 16);
    }
    CompressedAnimationCurve packed;
    packed.CompressQuaternionCurve(curve);
    // Three keys of four components make 12 slopes, stored once while in and out slopes agree. One
    // differing key is enough to store both sets, 24; packing again replaces the earlier contents.
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 12u);
    curve.keys[1].outSlope[0] = 1.0f;
    packed.CompressQuaternionCurve(curve);
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 24u);
    QuaternionKeyCurve back;
    ASSERT_TRUE(packed.DecompressQuaternionCurve(back));
    ASSERT_EQ(back.keys.size(), 3u);
    EXPECT_NEAR(back.keys[1].value[1], s, 2e-3);
    EXPECT_NEAR(back.keys[1].value[3], -s, 2e-3);
}

namespace
{
std::vector<uint32_t> Unpacked(const PackedBitVector& v)
{
    // Sized by the record's own item count, so comparing the result with an expected vector checks
    // how many weights were stored as well as their values.
    std::vector<uint32_t> out(v.m_NumItems);
    PackedBitVector::UnpackInts32(v, out.data());
    return out;
}
} // namespace

// A vertex's weights are whole thirty-firsts that add up to 31, and its list ends once that sum is
// reached. Two halves are stored as 15 and 16. Four quarters are stored as 7, 7, 7, and the fourth
// follows as 31 - 21 = 10, so it needs a bone index but no stored weight. A vertex with no weight
// at all goes fully to its first bone.
TEST_F(MeshTest, SkinWeightsQuantiseToThirtyFirsts)
{
    struct Case
    {
        BoneInfluence influence;
        std::vector<uint32_t> weights;
        size_t indices;
        float decoded[4];
    } cases[] = {
        {{{1, 0, 0, 0}, {3, 0, 0, 0}}, {31}, 1, {1, 0, 0, 0}},
        {{{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}}, {15, 16}, 2, {15 / 31.f, 16 / 31.f, 0, 0}},
        {{{0.25f, 0.25f, 0.25f, 0.25f}, {1, 2, 3, 4}}, {7, 7, 7}, 4, {7 / 31.f, 7 / 31.f, 7 / 31.f, 10 / 31.f}},
        {{{0, 0, 0, 0}, {6, 0, 0, 0}}, {31}, 1, {1, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh(1);
        ASSERT_TRUE(mesh->SetBoneWeights(&c.influence, 1));
        CompressedMesh packed;
        packed.Compress(*mesh, kMeshCompressionBits[1]);
        EXPECT_EQ(Unpacked(packed.m_Weights), c.weights);
        EXPECT_EQ(packed.m_BoneIndices.m_NumItems, c.indices);
        Mesh* back = NewMesh();
        ASSERT_TRUE(packed.Decompress(*back));
        ASSERT_EQ(back->GetBoneWeights().size(), 1u);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(back->GetBoneWeights()[0].weight[k], c.decoded[k]) << k;
        EXPECT_EQ(back->GetBoneWeights()[0].boneIndex[0], c.influence.boneIndex[0]);
    }
}

TEST_F(MeshTest, CompressedRecordsThatCannotBeDecodedAreRefusedWhole)
{
    Mesh* source = MakeMesh(4, {0, 1, 2, 2, 1, 3});
    const Vector3f normals[4] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    ASSERT_TRUE(source->SetNormals(normals, 4));
    CompressedMesh good;
    good.Compress(*source, kMeshCompressionBits[2]);

    struct Case
    {
        const char* what;
        void (*edit)(CompressedMesh&);
    } cases[] = {
        {"normals short by one vertex", [](CompressedMesh& c) { c.m_Normals.m_NumItems -= 2; }},
        {"data shorter than the items", [](CompressedMesh& c) { c.m_Vertices.m_Data.resize_uninitialized(2); }},
        {"index past the vertices", [](CompressedMesh& c) {
             const uint16_t bad[3] = {0, 1, 9};
             PackedBitVector::PackInts16(c.m_Triangles, bad, 3);
         }},
        {"uv sets the record cannot fill", [](CompressedMesh& c) { c.m_UVInfo = 0x7; }},
        {"millions of zero-bit indices", [](CompressedMesh& c) {
             // Zero-bit items need no bytes, so a check of item count against data size would let
             // this pass; the count itself has to be refused.
             c.m_Triangles.m_NumItems = 1u << 23;
             c.m_Triangles.m_BitSize = 0;
             c.m_Triangles.m_Data.clear();
         }},
        {"skin walk past its indices", [](CompressedMesh& c) {
             // Neither weight brings the sum to 31, so the first vertex goes on to a second bone
             // index, and the record has just one.
             const uint32_t w[2] = {3, 3};
             PackedBitVector::PackInts32(c.m_Weights, w, 2);
             PackedBitVector::PackInts32(c.m_BoneIndices, w, 1);
         }},
    };
    for (const Case& c : cases)
    {
        CompressedMesh broken = good;
        c.edit(broken);
        // Two vertices, where the record has four, so that a partly applied record would show in
        // the vertex count.
        Mesh* target = MakeMesh(2);
        LogCapture log;
        EXPECT_FALSE(broken.Decompress(*target)) << c.what;
        EXPECT_EQ(log.Count("Corrupt compressed mesh"), 1u) << c.what;
        EXPECT_EQ(target->GetVertexCount(), 2u) << c.what;
    }
    // The untouched record still decodes, which ties the failures above to the edits.
    Mesh* target = NewMesh();
    ASSERT_TRUE(good.Decompress(*target));
    uint32_t stride = 0;
    const uint8_t* n = target->GetChannelRange(kShaderChannelNormal, kChannelFormatFloat, 3, stride);
    ASSERT_NE(n, nullptr);
    Vector3f last;
    std::memcpy(&last, n + 3 * stride, 12);
    EXPECT_NEAR(last.z, -1.0f, 1e-3);
}

// A red of -0.1 puts the start of the packed range below zero. Unsigned normalised bytes could not
// hold that, so the decoded channel has to be four floats.
TEST_F(MeshTest, NegativeColourStartsDecodeIntoFloatColours)
{
    Mesh* source = MakeMesh(2);
    const float colors[8] = {-0.1f, 0, 0, 1, 1, 1, 1, 1};
    ASSERT_TRUE(source->SetColors(colors, 2));
    CompressedMesh packed;
    packed.Compress(*source, kMeshCompressionBits[1]);
    EXPECT_LT(packed.m_FloatColors.m_Start, 0.0f);
    Mesh* back = NewMesh();
    ASSERT_TRUE(packed.Decompress(*back));
    EXPECT_EQ(back->GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
    EXPECT_EQ(back->GetVertexData().GetChannel(kShaderChannelColor).dimension, 4);
}
