// The state every device keeps: constructor defaults, default-channel vertex
// buffers, statistics, geometry jobs and their fences, base operations.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Threads/JobQueue.h"
#include "tests/support/gfx/RecordingGfxDevice.h"

namespace
{
// Exercises what the base device class keeps and does by itself, using a null device for plain
// state and a recording device where buffers, writes or releases have to be counted. The job tests
// follow one path: create a fence, schedule work under it, end the fence, then look at the memory
// and the counters. Work is committed when its fence ends, and ending that fence again must do
// nothing. The job functions report through a global counter object, which the fixture resets
// before each test.
TEST(GfxDeviceBaseState, ConstructorDefaults)
{
    NullGfxDevice device;
    const BuiltinShaderValues& v = device.GetBuiltinValues();
    // The eight vectors from index 8 to 15 start with x at 1, the others at 0.
    for (int i = 0; i < kBuiltinVectorCount; ++i)
        EXPECT_EQ(v.vectors[i].x, i >= 8 && i < 16 ? 1.0f : 0.0f) << i;
    for (const BuiltinTextureSlot& t : v.textures)
    {
        // Compared as five raw words, so a change to any of them fails.
        const uint32_t expected[5] = {0, 0, 1, 0, 0xFFFFFFFFu};
        EXPECT_EQ(0, std::memcmp(t.values, expected, sizeof(expected)));
    }
    EXPECT_EQ(device.GetForceCullMode(), -1);
    EXPECT_FALSE(device.GetInvertProjectionMatrix());
    EXPECT_EQ(device.GetLastRenderTargetMip(), -1);
    EXPECT_EQ(device.GetDynamicVBOIfExists(), nullptr);
    // Before a program is set, the first object matrix entry of each stage has location -1.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        EXPECT_EQ((*device.GetStageBuiltinMatrixParams(stage))[0].location, -1);
    EXPECT_EQ(device.GetFrameStats().screen.screenMemory, 49152);
    EXPECT_EQ(device.GetFrameStats().screen.width, 64);
}

TEST(GfxDeviceBaseState, DefaultVertexBuffersGrowByPowersOfTwo)
{
    RecordingGfxDevice device;
    // Five vertices are rounded up to eight entries of eight bytes, hence 64 bytes.
    RecordingBuffer* vb = static_cast<RecordingBuffer*>(device.GetDefaultVertexBuffer(1, 5));
    ASSERT_NE(vb, nullptr);
    ASSERT_EQ(vb->data.size(), 64u);
    const uint8_t entry[8] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(0, std::memcmp(vb->data.data() + i * 8, entry, 8));
    // Six vertices still fit in those eight entries: the same buffer returns and no upload is
    // counted. Nine need sixteen entries, so the buffer is filled a second time and holds 128
    // bytes.
    EXPECT_EQ(device.GetDefaultVertexBuffer(1, 6), vb);
    EXPECT_EQ(vb->updates, 1);
    device.GetDefaultVertexBuffer(1, 9);
    EXPECT_EQ(vb->updates, 2);
    EXPECT_EQ(vb->data.size(), 128u);

    // A request for zero vertices still yields a buffer with one entry.
    RecordingBuffer* white = static_cast<RecordingBuffer*>(device.GetDefaultVertexBuffer(0, 0));
    ASSERT_NE(white, nullptr);
    const uint8_t whiteEntry[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    ASSERT_EQ(white->data.size(), 8u);
    EXPECT_EQ(0, std::memcmp(white->data.data(), whiteEntry, 8));
    // Kind 2 has no default buffer, so the answer is null and the registered count stays at the
    // two made above.
    EXPECT_EQ(device.GetDefaultVertexBuffer(2, 1), nullptr);
    EXPECT_EQ(device.GetRegisteredBufferCount(GfxBuffer::kVertexBuffer), 2);
    device.DeleteDefaultBuffers();
    EXPECT_EQ(device.deletedBuffers, 2);
    EXPECT_EQ(device.GetRegisteredBufferCount(GfxBuffer::kVertexBuffer), 0);
}

TEST(GfxDeviceBaseState, ScreenMemoryAndDrawStatistics)
{
    GfxDeviceStats stats;
    EXPECT_EQ(stats.screen.screenMemory, 49152);
    // Each pixel takes 4 + 4 * 8 = 36 bytes with these settings.
    stats.SetScreenParams(1024, 768, 4, 4, 4, 4);
    EXPECT_EQ(stats.screen.screenMemory, int64_t(1024) * 768 * (4 + 4 * 8));
    // Passing -1 for the last four settings gives the same 36 bytes a pixel here: 10 * 10 * 36 =
    // 3600.
    stats.SetScreenParams(10, 10, -1, -1, -1, -1);
    EXPECT_EQ(stats.screen.screenMemory, int64_t(10) * 10 * (4 + 4 * 8));

    NullGfxDevice device;
    // `s` refers to the device's live counters, so saving, restoring and resetting are all visible
    // through it.
    GfxDeviceStats& s = device.GetFrameStats();
    s.AddDrawCall(kPrimitiveTriangles, 30, 20);
    s.vertexBufferUploads = 2;
    // Whatever is counted between save and restore is dropped. The quad call, the set-pass call
    // and the upload count of 5 vanish, leaving one call, 30 / 3 = 10 triangles and 2 uploads.
    device.SaveDrawStats();
    s.AddDrawCall(kPrimitiveQuads, 8, 8, 2);
    s.vertexBufferUploads = 5;
    device.RecordSetPassCall();
    device.RestoreDrawStats();
    EXPECT_EQ(s.draw.calls, 1);
    EXPECT_EQ(s.draw.triangles, 10);
    EXPECT_EQ(s.draw.vertices, 20);
    EXPECT_EQ(s.draw.setPassCalls, 0);
    EXPECT_EQ(s.vertexBufferUploads, 2);
    // A reset clears the draw counters but keeps the screen figures, which describe the display
    // and not the frame.
    device.ResetFrameStats();
    EXPECT_EQ(s.draw.calls, 0);
    EXPECT_EQ(s.screen.screenMemory, 49152);

    // Each row is a primitive type, an index count and the expected number of primitives. Types 1
    // and 4 lose two and one to the start of a strip (9 gives 7 and 8). The last row shows that
    // too few indices give 0, not a negative count.
    const int counts[][3] = {{0, 9, 3}, {1, 9, 7}, {2, 8, 4}, {3, 9, 4}, {4, 9, 8}, {5, 9, 9}, {1, 1, 0}};
    for (const auto& c : counts)
        EXPECT_EQ(GfxDeviceStats::PrimitiveCount(c[0], c[1]), c[2]) << c[0];

    device.BeginFrameStats();
    EXPECT_TRUE(s.timerRunning);
    device.EndFrameStats();
    EXPECT_FALSE(s.timerRunning);
    EXPECT_GE(s.frameTime, 0.0f);
}

// Atomic because jobs may run on worker threads while the test thread reads the counts.
struct JobsRun
{
    std::atomic<int> jobs{0};
    std::atomic<int> finishes{0};
};
// Global because the job functions are plain function pointers with no place for a test's own
// state.
JobsRun g_Jobs;

void WriteJob(void* data)
{
    GeometryJobData* d = static_cast<GeometryJobData*>(data);
    // The pointer is null when a record has no vertex buffer; the job is counted either way.
    if (d->vertexData != nullptr)
        std::memset(d->vertexData, 0xAB, d->vertexSize);
    g_Jobs.jobs++;
}

void RecordJob(void* userData, unsigned index)
{
    DynamicVBOGeometryJobHeader* h = static_cast<DynamicVBOGeometryJobHeader*>(userData);
    DynamicVBOGeometryJobRecord& r = h->records[index];
    // The fill value is index + 1, so the records can be told apart from each other and from
    // zeroed memory.
    std::memset(r.vertexData, int(index + 1), size_t(r.stride) * r.vertexCount);
    // Record 1 writes 100, 101 and so on, which lets a test see where its indices landed in the
    // shared chunk.
    for (uint32_t i = 0; i < r.indexCount; ++i)
        r.indexData[i] = uint16_t(index * 100 + i);
    g_Jobs.jobs++;
}

void FinishJob(void*)
{
    g_Jobs.finishes++;
}

class GeometryJobs : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Jobs.jobs = 0;
        g_Jobs.finishes = 0;
        // A queue that already exists is used and left alone; TearDown() destroys one only when
        // this fixture made it.
        if (GetJobQueue() == nullptr)
        {
            CreateJobQueue();
            m_MadeQueue = true;
        }
    }
    void TearDown() override
    {
        if (m_MadeQueue)
            DestroyJobQueue();
    }
    bool m_MadeQueue = false;
};

TEST_F(GeometryJobs, MappedBufferJobsCommitOnceAndStaleFencesDoNothing)
{
    RecordingGfxDevice device;
    RecordingBuffer* vb = static_cast<RecordingBuffer*>(device.CreateVertexBuffer());
    GeometryJobData out;
    GeometryJobBufferRecord record;
    // The fence must exist before scheduling, since the record carries it. No index buffer is set,
    // so the job's index pointer stays null.
    record.fence = device.CreateGeometryJobFence();
    record.output = &out;
    record.vertexBuffer = vb;
    record.vertexOffset = 16;
    record.vertexSize = 32;
    device.ScheduleGeometryJobs(&WriteJob, &record, 1);
    // Sizes and pointers are filled in by the scheduling call itself, so they can be read before
    // the fence ends.
    EXPECT_EQ(out.vertexSize, 32u);
    EXPECT_EQ(out.indexData, nullptr);
    // Ending the fence waits for the job and then closes the buffer write, so the bytes and
    // counters below can be read without further waiting.
    device.EndGeometryJob(record.fence);
    EXPECT_EQ(g_Jobs.jobs.load(), 1);
    EXPECT_EQ(vb->endWrites, 1);
    EXPECT_EQ(vb->lastBytesWritten, 32u);
    // The write starts exactly at offset 16; the byte before it is untouched.
    EXPECT_EQ(vb->data[16], 0xAB);
    EXPECT_EQ(vb->data[15], 0x00);
    // The fence is no longer live, and a handle of a later generation of the
    // same slot does not revive it.
    device.EndGeometryJob(record.fence);
    const GeometryJobFence reused = device.CreateGeometryJobFence();
    // The low 24 bits name the slot and are the same again, while the handle as a whole differs.
    // That difference is what lets the device turn the old handle away.
    EXPECT_EQ(reused & 0xFFFFFF, record.fence & 0xFFFFFF);
    EXPECT_NE(reused, record.fence);
    device.EndGeometryJob(record.fence);
    EXPECT_EQ(vb->endWrites, 1);
    device.EndGeometryJob(reused);
    // Zero is accepted as a fence and does nothing.
    device.EndGeometryJob(0);
    device.DeleteBuffer(vb);
}

TEST_F(GeometryJobs, DynamicVBORecordsShareOneChunkOfTheCommonStride)
{
    RecordingGfxDevice device;
    DynamicVBOGeometryJobRecord records[2];
    records[0].stride = 12;
    records[0].vertexCount = 3; // 36 bytes
    records[0].indexCount = 3;
    records[1].stride = 8;
    records[1].vertexCount = 4;
    records[1].indexCount = 6;
    DynamicVBOGeometryJobHeader header;
    header.fence = device.CreateGeometryJobFence();
    header.records = records;
    header.count = 2;
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobs(&RecordJob, &FinishJob, header, kPrimitiveTriangles, &chunk);
    RecordingDynamicVBO& vbo = device.Recorder();
    ASSERT_EQ(vbo.reserved.size(), 1u);
    // 24 is the least common multiple of the strides 12 and 8, so a chunk that starts on a
    // multiple of 24 starts on a whole vertex for both records.
    EXPECT_EQ(chunk.stride, 24u);
    // 36 bytes, then the second record at 40 (the next multiple of 8): 72 bytes.
    EXPECT_EQ(chunk.maxVertices, 3u);
    // The indices lie one record after the other: 3 + 6 = 9, with the second record starting at
    // index 3.
    EXPECT_EQ(chunk.maxIndices, 9u);
    EXPECT_EQ(static_cast<uint8_t*>(records[1].vertexData) - static_cast<uint8_t*>(chunk.vertices), 40);
    EXPECT_EQ(records[1].indexData - static_cast<uint16_t*>(chunk.indices), 3);
    // Waits for both record jobs, runs the finish function once for the whole group and releases
    // the chunk.
    device.EndGeometryJob(header.fence);
    EXPECT_EQ(g_Jobs.jobs.load(), 2);
    EXPECT_EQ(g_Jobs.finishes.load(), 1);
    EXPECT_EQ(vbo.releases, 1);
    EXPECT_EQ(static_cast<uint16_t*>(chunk.indices)[3], 100);
    // Neither a second end nor the call that ends everything may release the chunk again.
    device.EndGeometryJob(header.fence);
    EXPECT_EQ(vbo.releases, 1);
    device.EndAllGeometryJobs();
    EXPECT_EQ(vbo.releases, 1);
}

TEST(GfxDeviceBaseState, BaseOperations)
{
    RecordingGfxDevice device;
    // The eye index is kept as a float in the x of a built-in vector.
    device.SetStereoEyeIndex(1);
    EXPECT_EQ(device.GetBuiltinValues().vectors[kBuiltinVectorStereoEyeIndex].x, 1.0f);
    device.SetStereoEyeIndex(0);
    EXPECT_EQ(device.GetBuiltinValues().vectors[kBuiltinVectorStereoEyeIndex].x, 0.0f);

    RectInt r;
    r.x = 5;
    r.y = 10;
    r.width = 20;
    r.height = 30;
    // The new y is the distance from the top edge: 100 - (10 + 30) = 60, and the height is
    // unchanged.
    const RectInt flipped = GfxDevice::FlipRectToTopLeft(r, 100);
    EXPECT_EQ(flipped.y, 60);
    EXPECT_EQ(flipped.height, 30);
    r.y = 90; // reaches past the top: clamped
    // Here 100 - (90 + 30) = -20. The y is raised to 0 and the 20 rows outside are taken off the
    // height, leaving 10.
    const RectInt clamped = GfxDevice::FlipRectToTopLeft(r, 100);
    EXPECT_EQ(clamped.y, 0);
    EXPECT_EQ(clamped.height, 10);

    RenderSurfaceSetup setup;
    setup.mipLevel = 2;
    setup.cubemapFace = 3;
    device.SetRenderTargetsAndRecord(setup);
    EXPECT_EQ(device.GetLastRenderTargetMip(), 2);

    RenderSurfaceBase* rs = device.CreateRenderColorSurface(40, 16, 16, 1, 1, 2, 0, 0);
    // An alias takes the size of its source but has a texture id of its own. It is destroyed
    // first, while the source still exists.
    RenderSurfaceBase* alias = device.CreateRenderSurfaceAlias(41, rs);
    EXPECT_EQ(alias->textureID, 41u);
    EXPECT_EQ(alias->width, 16);
    device.DestroyRenderSurface(alias);
    device.DestroyRenderSurface(rs);

    Matrix4x4f view;
    view.SetIdentity();
    // Elements 12 to 14 hold the translation. The view moves z by -5 and the world moves x by 2,
    // so the product shows both and the inverse view holds +5.
    view.m_Data[14] = -5.0f;
    Matrix4x4f world;
    world.SetIdentity();
    world.m_Data[12] = 2.0f;
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    const Matrix4x4f& wv = device.GetWorldViewMatrix();
    EXPECT_EQ(wv.m_Data[12], 2.0f);
    EXPECT_EQ(wv.m_Data[14], -5.0f);
    EXPECT_EQ(device.GetBuiltinValues().matrices[kBuiltinMatrixInverseView].m_Data[14], 5.0f);

    NullGfxDevice other;
    other.SetInvertCulling(true);
    other.SetGlobalDepthBias(2, 3);
    // The copy takes in matrices as well as flags: the world translation of 2 set above is
    // replaced by the other device's 0.
    device.CopyStateFrom(other);
    EXPECT_TRUE(device.GetInvertCulling());
    EXPECT_EQ(device.GetGlobalDepthBias(), 2.0f);
    EXPECT_EQ(device.GetWorldMatrix().m_Data[12], 0.0f);
}
} // namespace

namespace
{
TEST(GfxDeviceBaseState, ConcurrentFirstUsesMakeOneDynamicVBO)
{
    RecordingGfxDevice device;
    // Sized before the threads start, so each thread writes its own element and the vector never
    // reallocates under them.
    std::vector<DynamicVBO*> seen(4, nullptr);
    std::vector<std::thread> threads;
    // `t` is captured by value because the loop changes it while the threads are already running.
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] { seen[t] = &device.GetDynamicVBO(); });
    // All threads are joined before `seen` is read; the joins make their writes visible here.
    for (std::thread& th : threads)
        th.join();
    for (DynamicVBO* vbo : seen)
        EXPECT_EQ(vbo, device.GetDynamicVBOIfExists());
    device.DeleteDynamicVBO();
    EXPECT_EQ(device.GetDynamicVBOIfExists(), nullptr);
}
} // namespace
