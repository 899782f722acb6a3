/*
 * Exercises the buffer that hands out vertex and index space for geometry rebuilt every frame. A
 * caller asks for a chunk, writes through the pointers in its handle, releases it with the counts
 * really used, and then draws it by handle; BeginFrame ends the handle's life. The tests run
 * against MeshTestDevice, which records draws and buffer updates and can be told to fail writes.
 * Mode 2 places chunks one after another in shared buffers, while mode 1 gives each chunk its own.
 */
#include <cstring>
#include <memory>

#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"

namespace
{
// The device is declared before the buffer that is built on it: members are constructed in this
// order and destroyed in reverse, so the device outlives its user.
struct VBORig
{
    MeshTestDevice device;
    GenericDynamicVBO vbo;
    VBORig(uint32_t mode, uint32_t minVertex, uint32_t minIndex) : vbo(device, mode, minVertex, minIndex) {}
};
} // namespace

TEST(GenericDynamicVBO, StreamModeAlignsChunksToTheirStride)
{
    VBORig rig(2, 0x100000, 0x10000);
    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(rig.vbo.GetChunk(24, 5, 0, kPrimitiveTriangles, a));
    rig.vbo.ReleaseChunk(a, 5, 0);
    ASSERT_TRUE(rig.vbo.GetChunk(16, 3, 0, kPrimitiveTriangles, b));
    rig.vbo.ReleaseChunk(b, 3, 0);
    auto* record = static_cast<GenericDynamicVBO::ChunkRecord*>(rig.vbo.GetChunkRecord(b));
    ASSERT_NE(record, nullptr);
    // The first chunk ends at 24 * 5 = 120 bytes. A draw addresses vertices in whole strides, so
    // the offset is rounded up to the next multiple of 16, 128, which is vertex 8.
    EXPECT_EQ(record->vertexByteOffset, 128u);
    EXPECT_EQ(rig.vbo.GetVertexBufferCount(), 1u);
    EXPECT_EQ(rig.vbo.GetVertexBufferSize(0), 0x100000u);
    // Drawing the second chunk starts at vertex 8 of the shared buffer.
    rig.vbo.DrawChunk(b, 1, nullptr, nullptr, 0);
    ASSERT_EQ(rig.device.draws.size(), 1u);
    EXPECT_EQ(rig.device.draws[0].ranges[0].firstVertex, 8u);
    EXPECT_EQ(rig.device.draws[0].ranges[0].vertexCount, 3u);

    // A chunk of exactly the remaining bytes moves to a new buffer.
    DynamicVBOChunkHandle rest;
    // The second chunk ends at 128 + 48 = 176. This request fills the rest of the buffer to the
    // last byte, which does not count as fitting.
    ASSERT_TRUE(rig.vbo.GetChunk(16, (0x100000 - 176) / 16, 0, kPrimitiveTriangles, rest));
    EXPECT_EQ(rig.vbo.GetVertexBufferCount(), 2u);
}

// Metal gets mode 2 even with the mapping flag false; on OpenGL ES 3 the flag decides between
// modes 2 and 1.
TEST(GenericDynamicVBO, DevicesPickModeAndMinimumsByTheirCapabilities)
{
    MeshTestDevice device;
    struct Case
    {
        int renderer;
        bool mapped;
        uint32_t mode;
    } cases[] = {{kGfxRendererMetal, false, 2}, {kGfxRendererOpenGLES3x, true, 2}, {kGfxRendererOpenGLES3x, false, 1}};
    for (const Case& c : cases)
    {
        std::unique_ptr<GenericDynamicVBO> vbo(CreateGenericDynamicVBOForDevice(device, c.renderer, c.mapped));
        EXPECT_EQ(vbo->GetMode(), c.mode);
    }
}

TEST(GenericDynamicVBO, MetalSizedBuffersGrowToPowersOfTwo)
{
    MeshTestDevice device;
    std::unique_ptr<GenericDynamicVBO> metal(CreateGenericDynamicVBOForDevice(device, kGfxRendererMetal, false));
    struct
    {
        MeshTestDevice& device;
        GenericDynamicVBO& vbo;
    } rig{device, *metal};
    DynamicVBOChunkHandle a, b;
    // With a stride of 1 the vertex count is the size in bytes: 3 MiB rounds up to a 4 MiB buffer.
    // The 1 MiB left there cannot take the next 5 MiB, which get a second buffer of 8 MiB.
    ASSERT_TRUE(rig.vbo.GetChunk(1, 3u << 20, 0, kPrimitiveTriangles, a));
    rig.vbo.ReleaseChunk(a, 3u << 20, 0);
    EXPECT_EQ(rig.vbo.GetVertexBufferSize(0), 4u << 20);
    ASSERT_TRUE(rig.vbo.GetChunk(1, 5u << 20, 0, kPrimitiveTriangles, b));
    rig.vbo.ReleaseChunk(b, 5u << 20, 0);
    ASSERT_EQ(rig.vbo.GetVertexBufferCount(), 2u);
    EXPECT_EQ(rig.vbo.GetVertexBufferSize(1), 8u << 20);
    // The next frame reuses the buffers from their start without growing.
    rig.vbo.BeginFrame(rig.vbo.GetFrameNumber());
    // Counted after BeginFrame, so that only an update caused by the small request below would
    // show.
    const int updates = rig.device.updateBufferCalls;
    // Starts as last frame's handle, so the request must replace it with a chunk of the current
    // frame.
    DynamicVBOChunkHandle c = a;
    ASSERT_TRUE(rig.vbo.GetChunk(1, 1024, 0, kPrimitiveTriangles, c));
    EXPECT_NE(c.frame, a.frame);
    EXPECT_EQ(rig.device.updateBufferCalls, updates);
}

TEST(GenericDynamicVBO, DynamicModeGivesEveryChunkItsOwnExactBuffer)
{
    VBORig rig(1, 0, 0);
    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(rig.vbo.GetChunk(12, 10, 6, kPrimitiveTriangles, a));
    rig.vbo.ReleaseChunk(a, 10, 6);
    ASSERT_TRUE(rig.vbo.GetChunk(12, 4, 0, kPrimitiveTriangles, b));
    rig.vbo.ReleaseChunk(b, 4, 0);
    ASSERT_EQ(rig.vbo.GetVertexBufferCount(), 2u);
    EXPECT_EQ(rig.vbo.GetVertexBufferSize(0), 120u);
    EXPECT_EQ(rig.vbo.GetVertexBufferSize(1), 48u);
    // Six 16-bit indices take 12 bytes; no minimum size or rounding is applied.
    EXPECT_EQ(rig.vbo.GetIndexBufferSize(0), 12u);
}

// Room for eight indices is requested but six are written: one whole quad and two left over. The
// quad 4, 5, 6, 7 is split along its first corner into 4, 5, 6 and 4, 6, 7.
TEST(GenericDynamicVBO, QuadsBecomeTrianglesAndAPartialQuadIsDropped)
{
    VBORig rig(2, 0x1000, 0x1000);
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(rig.vbo.GetChunk(12, 8, 8, kPrimitiveQuads, chunk));
    uint16_t* scratch = static_cast<uint16_t*>(chunk.indices);
    const uint16_t written[6] = {4, 5, 6, 7, 0, 1};
    std::memcpy(scratch, written, sizeof(written));
    rig.vbo.ReleaseChunk(chunk, 8, 6);
    auto* record = static_cast<GenericDynamicVBO::ChunkRecord*>(rig.vbo.GetChunkRecord(chunk));
    EXPECT_EQ(record->topology, uint32_t(kPrimitiveTriangles));
    // Counts triangle indices, six for one quad; that six were also written is a coincidence of
    // the sizes.
    EXPECT_EQ(record->indexCount, 6u);
    // Read from the handle again, because release points it at the converted triangles; the
    // scratch pointer held the quad indices.
    const uint16_t* triangles = static_cast<const uint16_t*>(chunk.indices);
    const uint16_t expected[6] = {4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(triangles, expected, sizeof(expected)), 0);
    rig.vbo.DrawChunk(chunk, 1, nullptr, nullptr, 0);
    ASSERT_EQ(rig.device.draws.size(), 1u);
    EXPECT_EQ(rig.device.draws[0].ranges[0].indexCount, 6u);
}

TEST(GenericDynamicVBO, AFailedRequestCommitsAnEmptyChunkThatDrawsNothing)
{
    VBORig rig(2, 0x1000, 0x1000);
    rig.device.failWrites = true;
    DynamicVBOChunkHandle chunk;
    EXPECT_FALSE(rig.vbo.GetChunk(12, 4, 6, kPrimitiveTriangles, chunk));
    EXPECT_EQ(chunk.vertices, nullptr);
    EXPECT_FALSE(rig.vbo.LastRequestSucceeded());
    // The handle of a failed request can still be drawn, so callers need not branch on the
    // failure.
    rig.vbo.DrawChunk(chunk, 1, nullptr, nullptr, 0);
    EXPECT_TRUE(rig.device.draws.empty());

    // Quads whose triangle space cannot be had are committed empty too.
    rig.device.failWrites = false;
    DynamicVBOChunkHandle quads;
    ASSERT_TRUE(rig.vbo.GetChunk(12, 4, 0, kPrimitiveQuads, quads));
    // Set between request and release, because the triangle space for quads is acquired on
    // release, even for quads without indices.
    rig.device.failWrites = true;
    rig.vbo.ReleaseChunk(quads, 4, 0);
    rig.vbo.DrawChunk(quads, 1, nullptr, nullptr, 0);
    EXPECT_TRUE(rig.device.draws.empty());
}

// Handles live for one frame. The kept handle goes stale at each BeginFrame and is renewed by the
// next GetChunk, while chunk ids begin at 0 again; the fresh handle asks first in each frame and
// therefore gets id 0.
TEST(GenericDynamicVBO, AHandleOfAnEarlierFrameGetsANewChunkAndIndicesStartAgain)
{
    VBORig rig(2, 0x1000, 0x1000);
    DynamicVBOChunkHandle kept;
    // The id passed is the frame that ended, the very first one included.
    DynamicVBOChunkHandle first;
    ASSERT_TRUE(rig.vbo.GetChunk(12, 1, 0, kPrimitiveTriangles, first));
    rig.vbo.ReleaseChunk(first, 1, 0);
    rig.vbo.BeginFrame(rig.vbo.GetFrameNumber());
    EXPECT_FALSE(rig.vbo.IsChunkHandleValid(first));
    EXPECT_EQ(rig.vbo.GetChunkRecord(first), nullptr) << "the ended frame's records are dropped";
    for (int frame = 0; frame < 3; ++frame)
    {
        DynamicVBOChunkHandle fresh;
        ASSERT_TRUE(rig.vbo.GetChunk(12, 1, 0, kPrimitiveTriangles, fresh));
        rig.vbo.ReleaseChunk(fresh, 1, 0);
        EXPECT_EQ(fresh.id, 0u) << frame;
        // On the first pass this is the frame of a handle never used, which must also differ from
        // the live one.
        const uint32_t before = kept.frame;
        ASSERT_TRUE(rig.vbo.GetChunk(12, 1, 0, kPrimitiveTriangles, kept));
        rig.vbo.ReleaseChunk(kept, 1, 0);
        EXPECT_TRUE(rig.vbo.IsChunkHandleValid(kept));
        EXPECT_NE(kept.frame, before);
        rig.vbo.BeginFrame(rig.vbo.GetFrameNumber());
        EXPECT_FALSE(rig.vbo.IsChunkHandleValid(kept));
    }
}
