// The buffer pool's reuse, in-flight and pruning rules, and the uniform
// buffer set's change detection, on real GL buffers.

#include "GLESTestSupport.h"

#include "Runtime/GfxDevice/OpenGLES/DataBufferGLES.h"

using namespace glestest;

namespace
{
// These tests drive the buffer pool by hand: they acquire, use and release buffers, advance the
// frame counter, and watch buffers move from pending to free and finally out of the pool. The
// uniform buffer set is tested on the same device by counting traced GL calls. Fences are off by
// default here, so a buffer's release depends on frame numbers and not on GPU speed.
class DataBufferGLESTest : public GLESDeviceTest
{
protected:
    // The device comes first because the buffers need a GL context. The shared pool is then
    // destroyed and fetched anew, so buffers and frame counts from an earlier test can't affect
    // this one.
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        MakeDevice();
        DataBufferPoolGLES::DestroyPool();
        pool = &DataBufferPoolGLES::GetPool();
        pool->SetUseFences(false);
    }
    // Points to the shared pool and doesn't own it. It has to be fetched again after each
    // DestroyPool.
    DataBufferPoolGLES* pool = nullptr;
};
} // namespace

TEST_F(DataBufferGLESTest, PooledBuffersAreReusedBelowOneAndAHalfTimesTheRequest)
{
    // The limit for a request of 1000 is 1500 and is itself excluded: 1499 is reused, 1500 is too
    // wasteful and 999 is too small.
    struct Case
    {
        int pooled, request;
        bool reused;
    } cases[] = {{1500, 1000, false}, {1499, 1000, true}, {1000, 1000, true}, {999, 1000, false}};
    for (const Case& c : cases)
    {
        DataBufferGLES* buffer = pool->AcquireBuffer(c.pooled, 1, false);
        buffer->Allocate(c.pooled, nullptr);
        pool->ReleaseBuffer(buffer); // never used: straight to the free list
        DataBufferGLES* again = pool->AcquireBuffer(c.request, 1, false);
        EXPECT_EQ(again == buffer, c.reused) << c.pooled << " for " << c.request;
        pool->ReleaseBuffer(again);
        // A new pool for each case keeps leftovers out of the next one. The 1499 buffer of the
        // second case, for example, would otherwise be a match when the third asks for 1000.
        DataBufferPoolGLES::DestroyPool();
        pool = &DataBufferPoolGLES::GetPool();
        pool->SetUseFences(false);
    }
}

TEST_F(DataBufferGLESTest, WithoutFencesABufferStaysInFlightForFourFrames)
{
    while (pool->CurrentFrame() < 10)
        pool->AdvanceFrame();
    DataBufferGLES* buffer = pool->AcquireBuffer(64, 0, true);
    // Marking the buffer as used sends it to the pending list on release. Used in frame 10, it
    // stays there through frame 13 and is free in frame 14.
    buffer->MarkUsed();
    pool->ReleaseBuffer(buffer);
    EXPECT_EQ(pool->PendingCount(), 1u);
    while (pool->CurrentFrame() < 13)
    {
        pool->AdvanceFrame();
        EXPECT_EQ(pool->PendingCount(), 1u) << pool->CurrentFrame();
    }
    pool->AdvanceFrame();
    EXPECT_EQ(pool->CurrentFrame(), 14u);
    EXPECT_EQ(pool->PendingCount(), 0u);
    EXPECT_EQ(pool->FreeCount(0), 1u);
}

TEST_F(DataBufferGLESTest, LargeBuffersArePrunedSooner)
{
    // Starting one past a multiple of ten puts both checks on a tenth frame: from frame 11 they
    // fall on 20 and 70.
    while (pool->CurrentFrame() % 10 != 1)
        pool->AdvanceFrame();
    const uint32_t start = pool->CurrentFrame();
    DataBufferGLES* large = pool->AcquireBuffer(300000, 2, false);
    DataBufferGLES* small = pool->AcquireBuffer(6000, 2, false);
    large->MarkUsed();
    small->MarkUsed();
    pool->ReleaseBuffer(large);
    pool->ReleaseBuffer(small);
    // At the next tenth frame the large one has been unused for 9 frames.
    while (pool->CurrentFrame() < start + 9)
        pool->AdvanceFrame();
    // Both buffers are out of flight by now, so the count of one shows that pruning took one of
    // them. The other is gone by the second check, 59 frames after its use.
    EXPECT_EQ(pool->FreeCount(2), 1u);
    EXPECT_EQ(pool->PendingCount(), 0u);
    while (pool->CurrentFrame() < start + 59)
        pool->AdvanceFrame();
    EXPECT_EQ(pool->FreeCount(2), 0u);
}

TEST_F(DataBufferGLESTest, UploadsAllocateOnceAndFencesRetireFrames)
{
    GfxDeviceGLES& d = *device;
    DataBufferGLES* buffer = pool->AcquireBuffer(16, 1, false);
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Tracing starts after the buffer is acquired, so the counts cover the upload alone: one call
    // both allocates and fills.
    InstallTracer(d.Wrapper().gl);
    buffer->UploadData(0, 16, bytes);
    EXPECT_EQ(CallCount(kSlot_glBufferData), 1);
    EXPECT_EQ(CallCount(kSlot_glBufferSubData), 0);
    // Read back what GL holds.
    const uint8_t* mapped = static_cast<const uint8_t*>(buffer->MapRange(0, 16, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped[15], 16);
    // The frame advances while the buffer is mapped for reading. If unmapping counted as an
    // update, the stored frame would move on by one.
    const uint32_t updated = buffer->LastUpdateFrame();
    pool->AdvanceFrame();
    buffer->Unmap();
    EXPECT_EQ(buffer->LastUpdateFrame(), updated);
    pool->ReleaseBuffer(buffer);

    pool->SetUseFences(true);
    d.Wrapper().gl.glFinish();
    pool->AdvanceFrame();
    // Finishing here makes sure the GPU has passed the fence of the frame that just ended, so the
    // next advance can see it as completed. If the counter has just gone from 5 to 6, frame 5 is
    // the one expected.
    d.Wrapper().gl.glFinish();
    const uint32_t fenced = pool->CurrentFrame() - 1;
    pool->AdvanceFrame();
    EXPECT_EQ(pool->CompletedFrame(), fenced);
}

TEST_F(DataBufferGLESTest, ExplicitlyFlushedMappingsFlushWhatWasWritten)
{
    GfxDeviceGLES& d = *device;
    DataBufferGLES* buffer = pool->AcquireBuffer(64, 1, false);
    InstallTracer(d.Wrapper().gl);
    // Offset and size are relative to the mapping, which is 32 bytes long. In the second case a
    // flush of 100 bytes from offset 8 is cut to the 24 bytes that remain, since GL rejects a
    // range past the end.
    struct Case
    {
        uint32_t access;
        int offset, size;
        int flushes;
    } cases[] = {
        {GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT, 0, 24,
         1},
        // Past the mapped range: only what lies inside is flushed.
        {GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT, 8, 100, 1},
        {GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT, 0, 0, 0},
        // Without the bit the unmap flushes; a flush call would be an error.
        {GL_MAP_WRITE_BIT, 0, 24, 0},
    };
    // Errors earlier tests left on the shared context.
    while (d.Wrapper().gl.glGetError() != GL_NO_ERROR)
    {
    }
    for (const Case& c : cases)
    {
        TracedCalls().clear();
        uint8_t* mapped = static_cast<uint8_t*>(buffer->MapRange(0, 32, c.access));
        ASSERT_NE(mapped, nullptr);
        for (int i = 0; i < 32; ++i)
            mapped[i] = uint8_t(i + c.offset);
        // GL accepts a flush only while the buffer is mapped, so it has to come before the unmap.
        buffer->FlushMapped(c.offset, c.size);
        buffer->Unmap();
        EXPECT_EQ(CallCount(kSlot_glFlushMappedBufferRange), c.flushes) << c.access;
        EXPECT_EQ(d.Wrapper().gl.glGetError(), GLenum(GL_NO_ERROR)) << c.access;
        // Nothing was flushed in this case, so GL doesn't promise what the buffer holds and there
        // is nothing to compare.
        if (c.size == 0)
            continue;
        const uint8_t* read = static_cast<const uint8_t*>(buffer->MapRange(0, 32, GL_MAP_READ_BIT));
        ASSERT_NE(read, nullptr);
        // Byte i was written as i plus the offset, so with offset 8, index 11 must hold 19.
        EXPECT_EQ(read[c.offset + 3], uint8_t(c.offset + c.offset + 3)) << c.access;
        buffer->Unmap();
    }
    pool->ReleaseBuffer(buffer);
}

TEST_F(DataBufferGLESTest, UniformBlocksUploadOnlyWhatChanged)
{
    GfxDeviceGLES& d = *device;
    UniformBufferSetGLES set;
    const float values[4] = {1, 2, 3, 4};
    set.AddBlock(7, 16, values);
    // A matching size gives the block's index, 0, which the later calls use. Asking for 32 bytes
    // of a 16-byte block gives no index.
    EXPECT_EQ(set.SetBindingSlot(7, 2, 16), 0u);
    EXPECT_EQ(set.SetBindingSlot(7, 2, 32), 0xFFFFFFFFu);
    // This commit takes care of the initial values before tracing starts, so they don't show up in
    // the counts below.
    set.Commit();
    InstallTracer(d.Wrapper().gl);
    // Bytes 4 to 7 already hold 2, the value written here, so the block stays clean and the commit
    // uploads nothing.
    set.SetData(0, 4, &values[1], 4);
    EXPECT_FALSE(set.IsDirty(0));
    set.Commit();
    EXPECT_EQ(CallCount(kSlot_glBufferSubData) + CallCount(kSlot_glBufferData), 0);
    const float changed = 9.0f;
    set.SetData(0, 4, &changed, 4);
    EXPECT_TRUE(set.IsDirty(0));
    // Offset 12 plus 16 bytes ends at 28, past the block's 16. The single upload that follows
    // comes from the 9 set before.
    set.SetData(0, 12, values, 16); // past the block: refused
    set.Commit();
    EXPECT_EQ(CallCount(kSlot_glBufferSubData) + CallCount(kSlot_glBufferData), 1);
    GLint bound = 0;
    // The indexed query reads binding point 2, the slot given to SetBindingSlot, and shows that
    // the block's buffer is bound there.
    d.Wrapper().gl.glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 2, &bound);
    EXPECT_EQ(GLuint(bound), set.BufferAt(0)->GetName());
    set.RemoveAll();
}

TEST_F(DataBufferGLESTest, AnInvalidUsageIsReportedAndStillWorks)
{
    ConsoleCapture console;
    // An unknown usage is logged but not fatal: the caller still gets an allocated buffer, which
    // goes back to the pool like the others.
    DataBufferGLES* buffer = DataBufferGLES::CreateDataBuffer(pool, 32, 12, true);
    EXPECT_NE(console.text().find("ERROR: Invalid DataBufferGLES usage: 12"), std::string::npos);
    EXPECT_TRUE(buffer->IsAllocated());
    pool->ReleaseBuffer(buffer);
}
