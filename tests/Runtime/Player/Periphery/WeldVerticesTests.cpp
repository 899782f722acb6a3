/*
 * Checks the merging of equal vertices and the conversion of script strings to property ids.
 * Welding compacts the positions, and the skin records if given, fills a remap from old to new
 * vertex numbers and rewrites the indices through it; it returns true only if something merged.
 * The cases cover ordering, NaN and signed zeros, the weight tolerance, the 16-bit size limit and
 * refused input. The string tests put a recording function in place of the name table.
 */
#include "Runtime/Player/WeldVertices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Player/ScriptStringToPropertyID.h"
#include "tests/support/LogCapture.h"

namespace
{
dynamic_array<Vector3f> Positions(std::initializer_list<Vector3f> list)
{
    dynamic_array<Vector3f> a(kMemDefault);
    for (const Vector3f& v : list)
        a.push_back(v);
    return a;
}

dynamic_array<uint16_t> Indices(std::initializer_list<uint16_t> list)
{
    dynamic_array<uint16_t> a(kMemDefault);
    for (uint16_t v : list)
        a.push_back(v);
    return a;
}

std::vector<uint16_t> ToVector(const dynamic_array<uint16_t>& a)
{
    return std::vector<uint16_t>(a.begin(), a.end());
}

// The two weights add up to 1 and the second bone is always 3, so two records differ only through
// w0 and bone0.
BoneInfluence Skin(float w0, int bone0)
{
    BoneInfluence s = {};
    s.weight[0] = w0;
    s.weight[1] = 1.0f - w0;
    s.boneIndex[0] = bone0;
    s.boneIndex[1] = 3;
    return s;
}
} // namespace

TEST(WeldVertices, MergesDuplicatesKeepingFirstOccurrenceOrder)
{
    auto positions = Positions({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {2, 5, 1}, {1, 0, 0}, {2, 5, 1}});
    auto indices = Indices({0, 1, 2, 2, 3, 4, 5, 0});
    dynamic_array<uint16_t> remap(kMemDefault);

    EXPECT_TRUE(WeldVertexPositions(positions, indices, remap));

    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions[0].x, 0.0f);
    EXPECT_EQ(positions[1].x, 1.0f);
    EXPECT_EQ(positions[2].y, 5.0f);
    // Old vertices 0 and 2 become 0, 1 and 4 become 1, and 3 and 5 become 2. Each index goes
    // through this table, so the index list 0,1,2,2,3,4,5,0 turns into 0,1,0,0,2,1,2,0.
    EXPECT_EQ(ToVector(remap), (std::vector<uint16_t>{0, 1, 0, 2, 1, 2}));
    EXPECT_EQ(ToVector(indices), (std::vector<uint16_t>{0, 1, 0, 0, 2, 1, 2, 0}));
}

TEST(WeldVertices, AllUniqueLeavesDataAndGivesIdentity)
{
    auto positions = Positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    auto indices = Indices({2, 1, 0});
    dynamic_array<uint16_t> remap(kMemDefault);

    // False means that nothing merged and is not an error: the remap is still filled, with each
    // vertex mapped to itself.
    EXPECT_FALSE(WeldVertexPositions(positions, indices, remap));
    EXPECT_EQ(positions.size(), 3u);
    EXPECT_EQ(ToVector(remap), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(ToVector(indices), (std::vector<uint16_t>{2, 1, 0}));
}

TEST(WeldVertices, EmptyArrayIsNotWelded)
{
    dynamic_array<Vector3f> positions(kMemDefault);
    dynamic_array<uint16_t> indices(kMemDefault);
    dynamic_array<uint16_t> remap(kMemDefault);
    EXPECT_FALSE(WeldVertexPositions(positions, indices, remap));
    EXPECT_TRUE(remap.empty());
}

TEST(WeldVertices, NaNNeverMatchesNotEvenItself)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN in one component is enough to keep two otherwise equal positions apart, because NaN
    // compares unequal to itself. Of the three pairs only the 3,3,3 pair merges, so six vertices
    // become five.
    auto positions = Positions({{nan, 0, 0}, {nan, 0, 0}, {1, nan, 2}, {1, nan, 2}, {3, 3, 3}, {3, 3, 3}});
    auto indices = Indices({0, 1, 2, 3, 4, 5});
    dynamic_array<uint16_t> remap(kMemDefault);

    EXPECT_TRUE(WeldVertexPositions(positions, indices, remap));
    ASSERT_EQ(positions.size(), 5u);
    EXPECT_TRUE(std::isnan(positions[0].x));
    EXPECT_TRUE(std::isnan(positions[1].x));
    EXPECT_EQ(ToVector(remap), (std::vector<uint16_t>{0, 1, 2, 3, 4, 4}));
}

TEST(WeldVertices, SignedZerosMerge)
{
    // A sign bit only reaches bit 31 of the hash sum (11 and 17 are odd),
    // which the hash masks off: 0.0 and -0.0 always share a bucket, and they
    // compare equal.
    auto positions = Positions({{0.0f, 1, 2}, {-0.0f, 1, 2}, {1, -0.0f, 0}, {1, 0.0f, -0.0f}, {5, 6, 7}});
    auto indices = Indices({1, 3});
    dynamic_array<uint16_t> remap(kMemDefault);
    EXPECT_TRUE(WeldVertexPositions(positions, indices, remap));
    EXPECT_EQ(ToVector(remap), (std::vector<uint16_t>{0, 0, 1, 1, 2}));
    // Vertex 1 merged into 0, and vertex 3 into new vertex 1.
    EXPECT_EQ(ToVector(indices), (std::vector<uint16_t>{0, 1}));
    EXPECT_TRUE(std::signbit(positions[1].y)); // the first occurrence is kept
}

TEST(WeldVertices, SkinWeightsWithinToleranceMerge)
{
    // A weight difference of 0.0000005 is within the tolerance and 0.002 is not. The bone index
    // has no tolerance: equal weights on bones 1 and 2 stay separate.
    struct Case
    {
        float w0, w1;
        int bone0, bone1;
        bool merged;
    } cases[] = {
        {0.5f, 0.5000005f, 1, 1, true},
        {0.5f, 0.502f, 1, 1, false},
        {0.5f, 0.5f, 1, 2, false},
    };
    for (const Case& c : cases)
    {
        auto positions = Positions({{1, 2, 3}, {1, 2, 3}});
        dynamic_array<BoneInfluence> skin(kMemDefault);
        skin.push_back(Skin(c.w0, c.bone0));
        skin.push_back(Skin(c.w1, c.bone1));
        auto indices = Indices({1, 0});
        dynamic_array<uint16_t> remap(kMemDefault);

        EXPECT_EQ(WeldVertices(positions, skin, indices, remap), c.merged) << c.w1;
        EXPECT_EQ(positions.size(), c.merged ? 1u : 2u);
        // The skin array must shrink together with the positions, or the records would belong to
        // the wrong vertices.
        EXPECT_EQ(skin.size(), c.merged ? 1u : 2u);
        if (!c.merged)
        {
            EXPECT_EQ(skin[1].boneIndex[0], c.bone1);
        }
    }
}

// With 65536 vertices the last index is 65535, the largest that uint16_t can hold, so this is the
// upper edge of what welding accepts.
TEST(WeldVertices, ExactlyTheLargestVertexCountWelds)
{
    dynamic_array<Vector3f> positions(kMemDefault);
    // The x values repeat every 1000 vertices, so vertex i welds to i % 1000: index 65535 becomes
    // 535 and 1001 becomes 1.
    for (int i = 0; i < kMaxWeldVertexCount; i++)
        positions.push_back({float(i % 1000), 0, 0});
    auto indices = Indices({65535, 0, 1001});
    dynamic_array<uint16_t> remap(kMemDefault);

    EXPECT_TRUE(WeldVertexPositions(positions, indices, remap));
    EXPECT_EQ(positions.size(), 1000u);
    EXPECT_EQ(remap.size(), size_t(kMaxWeldVertexCount));
    EXPECT_EQ(ToVector(indices), (std::vector<uint16_t>{535, 0, 1}));
}

// Each refusal returns false, leaves the vertex array at its size and logs one message.
TEST(WeldVertices, RefusesInputItCannotAddress)
{
    LogCapture log;

    dynamic_array<Vector3f> big(kMemDefault);
    // All positions are equal, so they would collapse to one vertex if the count were accepted;
    // the unchanged size proves the early exit.
    for (int i = 0; i < kMaxWeldVertexCount + 1; i++)
        big.push_back({0, 0, 0});
    auto indices = Indices({0, 1});
    dynamic_array<uint16_t> remap(kMemDefault);
    EXPECT_FALSE(WeldVertexPositions(big, indices, remap));
    EXPECT_EQ(big.size(), size_t(kMaxWeldVertexCount + 1));
    EXPECT_TRUE(remap.empty());
    EXPECT_TRUE(log.Contains("65537 vertices"));

    auto small = Positions({{0, 0, 0}, {0, 0, 0}});
    // Two vertices allow the indices 0 and 1, so the 2 is out of range, and the message names both
    // the value and its place in the list. The two positions are equal, so only the bad index can
    // prevent the weld.
    auto badIndices = Indices({0, 2});
    EXPECT_FALSE(WeldVertexPositions(small, badIndices, remap));
    EXPECT_EQ(small.size(), 2u);
    EXPECT_EQ(ToVector(badIndices), (std::vector<uint16_t>{0, 2}));
    EXPECT_TRUE(log.Contains("index 2 at 1"));

    dynamic_array<BoneInfluence> shortSkin(kMemDefault);
    shortSkin.push_back(Skin(1, 0));
    auto okIndices = Indices({0, 1});
    // The skin array needs one record per vertex, and one record for two vertices is refused
    // before anything merges.
    EXPECT_FALSE(WeldVertices(small, shortSkin, okIndices, remap));
    EXPECT_EQ(small.size(), 2u);
    EXPECT_TRUE(log.Contains("1 skin records for 2 vertices"));
    EXPECT_EQ(log.Entries().size(), 3u);
}

namespace
{
std::vector<std::string> g_NamesAsked;
int FakeNameTable(const char* utf8Name)
{
    g_NamesAsked.push_back(utf8Name);
    // The id grows with the number of requests, so the first name gets 101 and each expected id
    // also proves how many lookups came before it.
    return 100 + int(g_NamesAsked.size());
}
} // namespace

TEST(ScriptStringToPropertyID, ConvertsToUTF8AndAsksTheNameTable)
{
    g_NamesAsked.clear();
    SetPropertyNameToIDFunction(&FakeNameTable);

    // A null string gives -1 without asking the name table.
    EXPECT_EQ(ScriptStringToPropertyID(nullptr, 0), -1);
    EXPECT_TRUE(g_NamesAsked.empty());

    const char16_t mainTex[] = u"_MainTex";
    // The length counts UTF-16 units without the terminating zero.
    EXPECT_EQ(ScriptStringToPropertyID(mainTex, 8), 101);
    // e-acute, a non-BMP character, and an unpaired surrogate.
    const char16_t odd[] = {u'_', 0x00E9, 0xD83D, 0xDE00, 0xD800, u'x'};
    // Six UTF-16 units hold five characters, since 0xD83D and 0xDE00 form one pair that becomes
    // four UTF-8 bytes. The lone 0xD800 is replaced by U+FFFD, the bytes EF BF BD, and the x after
    // it is kept.
    EXPECT_EQ(ScriptStringToPropertyID(odd, 6), 102);
    ASSERT_EQ(g_NamesAsked.size(), 2u);
    EXPECT_EQ(g_NamesAsked[0], "_MainTex");
    EXPECT_EQ(g_NamesAsked[1], "_\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBDx");

    const char16_t empty[] = u"";
    // An empty string that is not null is still looked up and gets the next id, unlike the null
    // string above.
    EXPECT_EQ(ScriptStringToPropertyID(empty, 0), 103);
    EXPECT_EQ(g_NamesAsked[2], "");

    // Removing the function keeps it from leaking into later tests, and without one even a valid
    // name gives -1.
    SetPropertyNameToIDFunction(nullptr);
    EXPECT_EQ(ScriptStringToPropertyID(mainTex, 8), -1);
}
