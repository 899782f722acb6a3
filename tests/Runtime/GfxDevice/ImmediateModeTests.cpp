// Immediate-mode drawing over a recording dynamic vertex buffer: chunking,
// strip continuation, primitive counts, ignored calls and the shapes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/ImmediateMode.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"

namespace
{
// Views the recorded bytes as vertices, so i counts vertices, not bytes. There is no bounds check:
// callers first make sure the draw holds enough vertices.
const ImmediateVertexData& VertexAt(const RecordingDynamicVBO::Draw& d, size_t i)
{
    return reinterpret_cast<const ImmediateVertexData*>(d.vertices.data())[i];
}

TEST(ImmediateMode, StripsContinueAcrossChunks)
{
    RecordingGfxDevice device;
    // Each vertex stores its index as x, so the positions read back below show exactly where a
    // chunk starts and what it repeats.
    device.ImmediateBegin(kPrimitiveTriangleStrip);
    for (int i = 0; i < 1000; ++i)
        device.ImmediateVertex(float(i), 0, 0);
    device.ImmediateEnd();
    const RecordingDynamicVBO& vbo = device.Recorder();
    ASSERT_EQ(vbo.draws.size(), 2u);
    EXPECT_EQ(vbo.draws[0].vertexCount, 768u);
    // The 232 remaining vertices plus the 2 repeated ones, 234 in all.
    EXPECT_EQ(vbo.draws[1].vertexCount, 1000u - 768u + 2u);
    EXPECT_EQ(vbo.draws[0].stride, 88u);
    EXPECT_EQ(vbo.draws[0].topology, kPrimitiveTriangleStrip);
    // The joint repeats the 767th and 768th vertices.
    EXPECT_EQ(VertexAt(vbo.draws[1], 0).position[0], 766.0f);
    EXPECT_EQ(VertexAt(vbo.draws[1], 1).position[0], 767.0f);
    EXPECT_EQ(VertexAt(vbo.draws[1], 2).position[0], 768.0f);
    // Index 233 is the last of the 234 vertices. After the two repeats, index i holds vertex 766 +
    // i, so this is 999.
    EXPECT_EQ(VertexAt(vbo.draws[1], 233).position[0], 999.0f);
}

TEST(ImmediateMode, TrianglesSplitIntoWholeChunks)
{
    RecordingGfxDevice device;
    device.ImmediateBegin(kPrimitiveTriangles);
    for (int i = 0; i < 1000; ++i)
        device.ImmediateVertex(float(i), 1, 2);
    device.ImmediateEnd();
    const RecordingDynamicVBO& vbo = device.Recorder();
    ASSERT_EQ(vbo.draws.size(), 2u);
    // 768 is a multiple of 3, so the full chunk ends on a triangle boundary and, unlike a strip,
    // repeats nothing.
    EXPECT_EQ(GfxImmediateMode::PrimitiveCount(kPrimitiveTriangles, vbo.draws[0].vertexCount), 256);
    EXPECT_EQ(vbo.draws[1].vertexCount, 232u);
    // 232 vertices make 77 triangles from 231 of them; the one left over does not count.
    EXPECT_EQ(GfxImmediateMode::PrimitiveCount(kPrimitiveTriangles, vbo.draws[1].vertexCount), 77);
    EXPECT_EQ(VertexAt(vbo.draws[1], 0).position[0], 768.0f);
    // The mask recorded when ImmediateBegin is given no channel pointer.
    EXPECT_EQ(vbo.draws[0].channelMask, 0x7Fu);
}

TEST(ImmediateMode, AttributesAndIgnoredCalls)
{
    RecordingGfxDevice device;
    device.ImmediateVertex(1, 2, 3); // no primitive open
    device.ImmediateEnd();
    EXPECT_TRUE(device.Recorder().reserved.empty());

    const uint32_t channels = 0x5;
    device.ImmediateBegin(kPrimitiveLines, &channels);
    // If this call took effect, the topology and channel mask checked below would differ from
    // those of the first call.
    device.ImmediateBegin(kPrimitiveTriangles); // ignored while open
    device.ImmediateColor(0.5f, 0.25f, 0, 1);
    device.ImmediateNormal(0, 1, 0);
    device.ImmediateTexCoordAll(7, 8, 9);
    // Overrides unit 2 alone. Units 0 and 3 must keep the values set for all units, which is why 7
    // and 9 are expected below.
    device.ImmediateTexCoord(2, 1, 1, 1);
    device.ImmediateTexCoord(4, 5, 5, 5); // units above 3 change nothing
    device.ImmediateVertex(1, 2, 3);
    device.ImmediateVertex(4, 5, 6);
    device.ImmediateEnd();
    const RecordingDynamicVBO& vbo = device.Recorder();
    ASSERT_EQ(vbo.draws.size(), 1u);
    EXPECT_EQ(vbo.draws[0].topology, kPrimitiveLines);
    EXPECT_EQ(vbo.draws[0].channelMask, 5u);
    // The second vertex is checked because no attribute call comes between the two: it shows that
    // current attributes carry over to later vertices.
    const ImmediateVertexData& v = VertexAt(vbo.draws[0], 1);
    EXPECT_EQ(v.position[2], 6.0f);
    EXPECT_EQ(v.color[1], 0.25f);
    EXPECT_EQ(v.normal[1], 1.0f);
    EXPECT_EQ(v.texCoords[0][0], 7.0f);
    EXPECT_EQ(v.texCoords[2][0], 1.0f);
    EXPECT_EQ(v.texCoords[3][2], 9.0f);

    // One vertex of a line draws nothing, but the chunk is released.
    device.ImmediateBegin(kPrimitiveLines);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd();
    EXPECT_EQ(device.Recorder().draws.size(), 1u);
    // One release belongs to the finished line and the other to this incomplete one.
    EXPECT_EQ(device.Recorder().releases, 2);

    // A failed reservation leaves the primitive closed.
    device.Recorder().failAllocations = true;
    device.ImmediateBegin(kPrimitiveTriangles);
    // With the reservation failed, this vertex and the end call must be ignored, just as they are
    // when no primitive was begun.
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd();
    EXPECT_FALSE(device.GetImmediateMode().IsOpen());
    EXPECT_EQ(device.Recorder().draws.size(), 1u);
}

TEST(ImmediateMode, Shapes)
{
    RecordingGfxDevice device;
    device.ImmediateShape(0, 1, 2, 3, 0.5f);
    device.ImmediateShape(1, 0, 0, 0, 1.0f);
    // Capturing starts after the two valid shapes, just before the unknown one.
    LogCapture log;
    device.ImmediateShape(2, 0, 0, 0, 1.0f);
    EXPECT_EQ(log.Count("Unknown ImmediateShape"), 1u);
    const RecordingDynamicVBO& vbo = device.Recorder();
    // Only the two known shapes draw; shape 2 logs its message and adds nothing.
    ASSERT_EQ(vbo.draws.size(), 2u);
    EXPECT_EQ(vbo.draws[0].topology, kPrimitiveQuads);
    // Six faces of four vertices each.
    EXPECT_EQ(vbo.draws[0].vertexCount, 24u);
    const ImmediateVertexData& first = VertexAt(vbo.draws[0], 0);
    // The first corner is the centre (1, 2, 3) offset by 0.5 to (+, -, -), giving (1.5, 1.5, 2.5).
    EXPECT_EQ(first.position[0], 1.5f);
    EXPECT_EQ(first.position[1], 1.5f);
    EXPECT_EQ(first.position[2], 2.5f);
    EXPECT_EQ(vbo.draws[1].topology, kPrimitiveTriangles);
    // Twelve pentagons of three triangles each make 36 triangles, or 108 vertices. The assertion
    // keeps the loop below within the recorded data.
    ASSERT_EQ(vbo.draws[1].vertexCount, 108u);
    // Every triangle of the dodecahedron faces outwards.
    for (size_t t = 0; t < 36; ++t)
    {
        const float* a = VertexAt(vbo.draws[1], t * 3).position;
        const float* b = VertexAt(vbo.draws[1], t * 3 + 1).position;
        const float* c = VertexAt(vbo.draws[1], t * 3 + 2).position;
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product of two edges gives the normal implied by the winding. It is not
        // normalised because only its sign against a matters.
        const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        // The shape is centred on the origin, so corner a also points away from the centre. A
        // positive dot product therefore means the triangle faces outwards.
        EXPECT_GT(n[0] * a[0] + n[1] * a[1] + n[2] * a[2], 0.0f) << t;
    }
    // At size 1 the expected coordinate is about 0.76385.
    EXPECT_NEAR(VertexAt(vbo.draws[1], 0).position[0], 0.607f * 1.258408f, 1e-6);
}
} // namespace
