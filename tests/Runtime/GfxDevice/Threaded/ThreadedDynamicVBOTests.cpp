// The client's dynamic vertex buffer: what a release and a draw send, and
// that the bytes end up in the real device's buffer and draw there.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/Threaded/ThreadedCommands.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/Threads/StreamBuffer.h"
#include "tests/Runtime/GfxDevice/Threaded/ThreadedRig.h"
#include "tests/support/gfx/RecordingGfxDevice.h"

namespace
{
// Bytes of the command from `before` on: id (4), padding to 8 (0 or 4).
uint64_t Written(StreamBuffer& s, uint64_t before)
{
    // The padding depends on where the ring stands when the command starts, so callers accept both
    // sizes.
    return s.GetWriterTotal() - before;
}

// The cast is unchecked and holds because the rig's device is a recording one. With a worker, the
// render thread fills this object, so call rig.Sync() before reading it.
RecordingDynamicVBO& RealVBO(ThreadedRig& rig)
{
    return static_cast<RecordingDynamicVBO&>(rig.real->GetDynamicVBO());
}
} // namespace

TEST(ThreadedDynamicVBO, AReleaseShipsTheVerticesAndOnlyRequestedIndices)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    DynamicVBO& vbo = client.GetDynamicVBO();
    StreamBuffer& ring = *client.GetMainStream();
    DynamicVBOChunkHandle chunk;
    // 100 vertices of 24 bytes give 2400 bytes to write. No indices are requested, so that pointer
    // stays null.
    ASSERT_TRUE(vbo.GetChunk(24, 100, 0, kPrimitiveTriangles, chunk));
    ASSERT_NE(chunk.vertices, nullptr);
    EXPECT_EQ(chunk.indices, nullptr);
    uint8_t* v = static_cast<uint8_t*>(chunk.vertices);
    for (int i = 0; i < 2400; ++i)
        v[i] = uint8_t(i * 3);
    // Copied before the release, since the chunk's memory is no longer ours to read afterwards.
    std::vector<uint8_t> expected(v, v + 2400);
    const uint64_t before = ring.GetWriterTotal();
    vbo.ReleaseChunk(chunk, 100, 0);
    // id, padding, 40-byte record; the vertices in pieces: a length item,
    // 2400 bytes, one marker. No index transfer.
    const uint64_t n = Written(ring, before);
    // That is 2452 bytes, or 2456 with padding. An index transfer would make it larger, even an
    // empty one with only a length or a marker.
    EXPECT_TRUE(n == 4 + 40 + 4 + 2400 + 4 || n == 8 + 40 + 4 + 2400 + 4) << n;

    vbo.DrawChunk(chunk, 0x7, nullptr, nullptr, 0);
    rig.Sync();
    RecordingDynamicVBO& real = RealVBO(rig);
    ASSERT_EQ(real.draws.size(), 1u);
    EXPECT_EQ(real.draws[0].vertices, expected);
    EXPECT_EQ(real.draws[0].vertexCount, 100u);
    EXPECT_EQ(real.draws[0].channelMask, 0x7u);
}

TEST(ThreadedDynamicVBO, EmptyReleasesAndDrawsSendNothing)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    DynamicVBO& vbo = client.GetDynamicVBO();
    StreamBuffer& ring = *client.GetMainStream();
    DynamicVBOChunkHandle chunk;
    // An empty request succeeds but gives no memory, so callers must not take true to mean there
    // is a pointer to write to.
    ASSERT_TRUE(vbo.GetChunk(0, 0, 0, kPrimitiveTriangles, chunk));
    EXPECT_EQ(chunk.vertices, nullptr);
    ASSERT_TRUE(vbo.GetChunk(16, 10, 30, kPrimitiveTriangles, chunk));
    uint64_t before = ring.GetWriterTotal();
    // The chunk was requested with 30 indices. Releasing it with none leaves nothing to draw, so
    // its 10 vertices are not sent either.
    vbo.ReleaseChunk(chunk, 10, 0); // indices asked for, none given
    EXPECT_EQ(Written(ring, before), 0u);
    vbo.GetChunk(16, 10, 0, kPrimitiveTriangles, chunk);
    before = ring.GetWriterTotal();
    vbo.ReleaseChunk(chunk, 0, 0);
    vbo.DrawChunk(chunk, 1, nullptr, nullptr, 0); // its range has no vertices
    EXPECT_EQ(Written(ring, before), 0u);
    rig.Sync();
    EXPECT_TRUE(RealVBO(rig).draws.empty());
}

TEST(ThreadedDynamicVBO, DrawRangesTravelWithTheDraw)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    DynamicVBO& vbo = client.GetDynamicVBO();
    StreamBuffer& ring = *client.GetMainStream();
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(12, 6, 6, kPrimitiveTriangles, chunk));
    uint16_t* idx = static_cast<uint16_t*>(chunk.indices);
    // Written in falling order, 5 down to 0, so the check at the end cannot be met by indices that
    // merely count upwards.
    for (int i = 0; i < 6; ++i)
        idx[i] = uint16_t(5 - i);
    vbo.ReleaseChunk(chunk, 6, 6);
    // Two halves of one chunk: three vertices and three indices each, the second starting at
    // vertex 3 and index 3.
    DynamicVBOChunkRange ranges[2];
    ranges[0].stride = 12;
    ranges[0].vertexCount = 3;
    ranges[0].indexCount = 3;
    ranges[1].stride = 12;
    ranges[1].firstVertex = 3;
    ranges[1].vertexCount = 3;
    ranges[1].firstIndex = 3;
    ranges[1].indexCount = 3;
    const uint64_t before = ring.GetWriterTotal();
    vbo.DrawChunk(chunk, 3, nullptr, ranges, 2);
    const uint64_t n = Written(ring, before);
    // A 48-byte record and two ranges of 20 bytes: 92 bytes, or 96 with padding. The vertices and
    // indices went with the release and are not sent again, so the second draw below costs only 52
    // or 56.
    EXPECT_TRUE(n == 4 + 48 + 40 || n == 8 + 48 + 40) << n;
    // Without ranges the record says 0 and no ranges follow.
    const uint64_t again = ring.GetWriterTotal();
    vbo.DrawChunk(chunk, 3, nullptr, nullptr, 0);
    const uint64_t m = Written(ring, again);
    EXPECT_TRUE(m == 4 + 48 || m == 8 + 48) << m;
    rig.Sync();
    RecordingDynamicVBO& real = RealVBO(rig);
    ASSERT_EQ(real.draws.size(), 2u);
    EXPECT_EQ(real.draws[0].indices, (std::vector<uint16_t>{5, 4, 3, 2, 1, 0}));
}

TEST(ThreadedDynamicVBO, WithoutSerializingTheRealBufferIsUsed)
{
    ThreadedRig rig(false);
    GfxDeviceClient& client = *rig.client;
    DynamicVBO& vbo = client.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(4, 3, 0, kPrimitiveTriangles, chunk));
    std::memset(chunk.vertices, 9, 12);
    vbo.ReleaseChunk(chunk, 3, 0);
    vbo.DrawChunk(chunk, 1, nullptr, nullptr, 0);
    // No Sync is needed before looking: without a worker, the release and the draw have already
    // run on this thread.
    RecordingDynamicVBO& real = RealVBO(rig);
    ASSERT_EQ(real.draws.size(), 1u);
    EXPECT_EQ(real.draws[0].vertices, std::vector<uint8_t>(12, 9));
}

TEST(ThreadedDynamicVBO, ALostDeviceDropsTheBytesAndStaysInStep)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    DynamicVBO& vbo = client.GetDynamicVBO();
    rig.Sync();
    rig.real->ClearLog();
    // Set after the Sync, while the render thread is idle, so that it sees the loss before any of
    // the commands below.
    rig.real->valid = false;
    DynamicVBOChunkHandle chunk;
    // 2000 vertices of 4 bytes put 8000 bytes in the ring. The worker has to read past them even
    // though it has nowhere to put them.
    vbo.GetChunk(4, 2000, 0, kPrimitiveTriangles, chunk);
    vbo.ReleaseChunk(chunk, 2000, 0);
    vbo.DrawChunk(chunk, 1, nullptr, nullptr, 0);
    // Shows that the worker is still in step: had it left vertex bytes unread, it would take them
    // for the next command and this call would not reach the log intact.
    client.SetWireframe(true);
    rig.Sync();
    const std::vector<std::string> log = rig.real->TakeLog();
    EXPECT_EQ(log, (std::vector<std::string>{"SetWireframe(1)", "Finish()"}));
    EXPECT_TRUE(RealVBO(rig).draws.empty());
    rig.real->valid = true;
}

// The main thread's frame id reaches the real buffer's BeginFrame on the
// render thread, after the frame's draws; with or without the worker, the
// client's own handles go stale at once.
TEST(ThreadedDynamicVBO, AFrameResetRunsInCommandOrderOnTheDevicesThread)
{
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded ? "threaded" : "direct");
        ThreadedRig rig(threaded);
        GfxDeviceClient& client = *rig.client;
        DynamicVBO& vbo = client.GetDynamicVBO();
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(vbo.GetChunk(4, 3, 0, kPrimitiveTriangles, chunk));
        std::memset(chunk.vertices, 1, 12);
        vbo.ReleaseChunk(chunk, 3, 0);
        vbo.DrawChunk(chunk, 1, nullptr, nullptr, 0);
        const uint32_t frame = DynamicVBO::AdvanceMainFrame();
        client.ResetDynamicVBO(frame);
        // Checked before the Sync: the handle must be stale as soon as the client resets, whether
        // or not the render thread has got to the command yet.
        EXPECT_FALSE(vbo.IsChunkHandleValid(chunk));
        rig.Sync();
        RecordingDynamicVBO& real = RealVBO(rig);
        ASSERT_EQ(real.beginFrames, std::vector<uint32_t>{frame});
        // One draw had arrived when the real buffer's BeginFrame ran, so the reset did not
        // overtake the draw written before it.
        EXPECT_EQ(real.drawsBeforeBeginFrame, std::vector<size_t>{1});
        // The thread ids must match exactly when there is no worker, so one line covers both runs.
        EXPECT_EQ(real.beginFrameThread == std::this_thread::get_id(), !threaded);
    }
}

namespace
{
// The index selects this job's record from the header. A null pointer means there is no memory to
// fill, and the job then writes nothing. The 36 bytes are 3 vertices of 12 bytes, numbered from 1
// so that memory left at zero would not pass.
void WriteThreeVertices(void* userData, unsigned index)
{
    const DynamicVBOGeometryJobHeader& header = *static_cast<const DynamicVBOGeometryJobHeader*>(userData);
    uint8_t* v = static_cast<uint8_t*>(header.records[index].vertexData);
    if (v != nullptr)
        for (int i = 0; i < 36; ++i)
            v[i] = uint8_t(i + 1);
}

void FinishNothing(void*) {}
} // namespace

TEST(ThreadedDynamicVBO, AGeometryJobChunkDrawsUnderTheIdentityTheClientMadeUp)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    // The record and the header live on this stack and the job reads them through a pointer, so
    // they have to last until EndGeometryJob returns.
    DynamicVBOGeometryJobRecord record;
    record.stride = 12;
    record.vertexCount = 3;
    DynamicVBOGeometryJobHeader header;
    // Made before scheduling, because the header carries the fence along and the same value ends
    // the job later.
    header.fence = client.CreateGeometryJobFence();
    header.records = &record;
    header.count = 1;
    DynamicVBOChunkHandle chunk;
    client.ScheduleDynamicVBOGeometryJobs(&WriteThreeVertices, &FinishNothing, header, kPrimitiveTriangles, &chunk);
    // Ends the job before the chunk is drawn, so the draw cannot run ahead of the vertices the job
    // writes.
    client.EndGeometryJob(header.fence);
    ASSERT_FALSE(chunk.IsEmpty());
    // The range repeats the record's stride and count, so the draw covers exactly the 36 bytes the
    // job wrote.
    DynamicVBOChunkRange range;
    range.stride = 12;
    range.vertexCount = 3;
    client.GetDynamicVBO().DrawChunk(chunk, 1, nullptr, &range, 1);
    rig.Sync();
    RecordingDynamicVBO& real = RealVBO(rig);
    ASSERT_EQ(real.draws.size(), 1u);
    ASSERT_EQ(real.draws[0].vertices.size(), 36u);
    // The first and the last byte, 1 and 36, show that the whole block arrived under the handle
    // the client gave out.
    EXPECT_EQ(real.draws[0].vertices[0], 1);
    EXPECT_EQ(real.draws[0].vertices[35], 36);
}
