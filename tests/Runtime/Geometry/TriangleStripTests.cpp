/*
 * Checks the conversion between triangle strips and triangle lists in both directions.
 * Destripifying and counting run on literal index arrays. Stripifying needs a builder from a
 * global factory, so the test first sees it fail without one, then installs a factory for the fake
 * builder, and removes it at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Geometry/TriangleStrip.h"

namespace
{
// A builder that strips a triangle list naively: one strip per run of
// triangles where each shares the previous one's last edge.
class FakeStripBuilder : public MeshStripBuilder
{
public:
    bool Init(int triangleCount, const uint32_t* indices) override
    {
        if (triangleCount <= 0)
            return false;
        for (int t = 0; t < triangleCount; ++t)
        {
            const uint32_t* tri = indices + 3 * t;
            // The strip goes on when the new triangle starts with the last two indices emitted, in
            // that order: after 0 1 2, the triangle 1 2 3 only adds 3.
            bool continues = !m_Indices.empty() && m_Lengths.back() >= 3 &&
                             m_Indices[m_Indices.size() - 2] == tri[0] && m_Indices.back() == tri[1];
            if (continues)
            {
                m_Indices.push_back(tri[2]);
                ++m_Lengths.back();
            }
            else
            {
                m_Indices.insert(m_Indices.end(), tri, tri + 3);
                m_Lengths.push_back(3);
            }
        }
        return true;
    }
    bool Build(int& stripCount, const int*& lengths, const uint32_t*& indices) override
    {
        // The returned pointers refer to the builder's own vectors, so they are valid only while
        // it lives and is not given more triangles.
        stripCount = int(m_Lengths.size());
        lengths = m_Lengths.data();
        indices = m_Indices.data();
        return true;
    }

private:
    std::vector<int> m_Lengths;
    std::vector<uint32_t> m_Indices;
};

MeshStripBuilder* MakeFake()
{
    return new FakeStripBuilder;
}
} // namespace

TEST(TriangleStrip, Destripify)
{
    const uint16_t simple[] = {0, 1, 2, 3};
    dynamic_array<uint16_t> out16;
    DestripifyTo16(simple, 4, out16);
    // Every second triangle has its first two indices swapped to keep the winding, so 1 2 3 comes
    // out as 2 1 3.
    EXPECT_EQ(std::vector<uint16_t>(out16.begin(), out16.end()), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));

    const uint16_t joined[] = {0, 1, 2, 2, 3, 4};
    // Of the four windows, 1 2 2 and 2 2 3 are degenerate and skipped. The window 2 3 4 starts at
    // odd position 3, hence 3 2 4 below.
    EXPECT_EQ(CountStripTriangles(joined, 6), 2);
    dynamic_array<uint32_t> out32;
    out32.push_back(99); // appends after existing contents
    DestripifyTo32(joined, 6, out32);
    EXPECT_EQ(std::vector<uint32_t>(out32.begin(), out32.end()), (std::vector<uint32_t>{99, 0, 1, 2, 3, 2, 4}));

    const uint16_t same[] = {5, 5, 5, 5, 5};
    EXPECT_EQ(CountStripTriangles(same, 5), 0);
    DestripifyTo32(same, 5, out32);
    EXPECT_EQ(out32.size(), 7u);
    EXPECT_EQ(CountStripTriangles(simple, 2), 0);
}

TEST(TriangleStrip, StripifyNeedsExactlyOneStrip)
{
    dynamic_array<uint32_t> out;
    const uint32_t quad[] = {0, 1, 2, 1, 2, 3};
    EXPECT_FALSE(StripifyTriangles(quad, 6, out)); // no builder installed

    SetMeshStripBuilderFactory(&MakeFake);
    ASSERT_TRUE(StripifyTriangles(quad, 6, out));
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end()), (std::vector<uint32_t>{0, 1, 2, 3}));
    // The output is trimmed to the four indices it holds.
    EXPECT_EQ(out.capacity(), 4u);

    const uint32_t apart[] = {0, 1, 2, 5, 6, 7};
    out.push_back(1);
    EXPECT_FALSE(StripifyTriangles(apart, 6, out));
    // Two separate strips are a failure, and the earlier contents are cleared too.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(StripifyTriangles(quad, 0, out));
    // The factory is global, so leaving it set would break the check above that no builder is
    // installed if the test ran again.
    SetMeshStripBuilderFactory(nullptr);
}
