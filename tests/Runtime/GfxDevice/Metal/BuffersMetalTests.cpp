// The constant ring (growth, trimming, blocks that pass the end of a
// buffer) and the rotating vertex buffers, checked against the stand-in's
// in-flight oracle.

#include <cstring>

#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"

namespace
{
// Takes the place of an encoder for the ring: each bind overwrites the recorded buffer, offset and
// index, so a test can read back what the ring asked for last. The stage is not recorded.
struct NullBinder : MetalBufferBinder
{
    void BindBuffer(int stage, const metal::Ref<metal::Buffer>& buffer, size_t offset, int index) override
    {
        // Only the raw pointer is kept, without a reference, so it must not be followed once the
        // ring has let the buffer go.
        lastBuffer = buffer.get();
        lastOffset = offset;
        lastIndex = index;
    }
    metal::Buffer* lastBuffer = nullptr;
    size_t lastOffset = 0;
    int lastIndex = -1;
};

// The tests play both processor and GPU by writing frameCounter and lastCompletedFrame by hand,
// with no command buffer involved. The ring is built from frames and binder, which live in the
// fixture and so outlast the ring local to each test body.
struct Ring : ::testing::Test
{
    void SetUp() override { mtl = metal::SystemDefaultDevice(); }
    metal::Ref<metal::Device> mtl;
    MetalFrames frames;
    NullBinder binder;
};

// No frame is marked complete in the first part, so no buffer may be reused: frames 1 to 4 fill
// the four entries, and frames 5 and 6 each insert one, which gives six.
TEST_F(Ring, FramesInFlightGrowTheRingAndBuffersAreLabelledWithTheirFrame)
{
    ConstantBufferRingMetal ring(mtl.get(), frames, binder);
    ring.StartFrame();
    EXPECT_EQ(ring.GetCount(), 4);
    EXPECT_EQ(ring.NonEmptyCount(), 1);
    EXPECT_EQ(ring.GetCurrentBuffer()->label, "ConstBuffer_1");
    // 0x80000 is 524288 bytes, or 512 KB, the limit that the block test further down runs into.
    EXPECT_EQ(ring.GetCurrentBuffer()->length(), 0x80000u);
    // The first frames fill the empty entries, then busy entries are kept
    // and a new one is inserted for every frame still in flight.
    for (int frame = 2; frame <= 6; ++frame)
    {
        // The counter has to move before StartFrame, because the new buffer takes its label from
        // it.
        frames.frameCounter = uint32_t(frame);
        ring.StartFrame();
        EXPECT_EQ(ring.GetCurrentBuffer()->label, "ConstBuffer_" + std::to_string(frame));
    }
    EXPECT_EQ(ring.GetCount(), 6);
    EXPECT_EQ(ring.NonEmptyCount(), 6);
    // Once the GPU caught up the next entry is reused.
    frames.lastCompletedFrame = 6;
    frames.frameCounter = 7;
    // Looked up before StartFrame moves the current entry. The modulo wraps the search from the
    // last entry back to entry 0.
    metal::Buffer* next = ring.GetBuffer((ring.GetCurrent() + 1) % ring.GetCount()).get();
    ring.StartFrame();
    EXPECT_EQ(ring.GetCount(), 6);
    EXPECT_EQ(ring.GetCurrentBuffer().get(), next);
    EXPECT_EQ(ring.GetStamp(ring.GetCurrent()), 7);
}

// Trimming acts on a count of checks, not on each call: 59 calls leave all eight buffers alone and
// the sixtieth drops two of the seven reusable ones, leaving six.
TEST_F(Ring, SixtyChecksWithSevenReusableEntriesRemoveTwo)
{
    ConstantBufferRingMetal ring(mtl.get(), frames, binder);
    // With nothing completed, each of the eight frames is forced to take a buffer of its own.
    for (int frame = 1; frame <= 8; ++frame)
    {
        frames.frameCounter = uint32_t(frame);
        ring.StartFrame();
    }
    ASSERT_EQ(ring.NonEmptyCount(), 8);
    frames.lastCompletedFrame = 7; // entries of frames 1-7 are reusable
    for (int check = 0; check < 59; ++check)
        ring.TrimmingCheck();
    EXPECT_EQ(ring.NonEmptyCount(), 8);
    ring.TrimmingCheck();
    EXPECT_EQ(ring.NonEmptyCount(), 6);
    // The current entry survives trimming.
    EXPECT_EQ(ring.GetCurrentBuffer()->label, "ConstBuffer_8");
}

// Offsets advance in steps of 64 bytes: the first block's 80 bytes round up to 128, and 128 + 16 =
// 144 rounds up to a block size of 192.
TEST_F(Ring, LayoutsAreAlignedAndTheNextDrawStartsFromThePreviousValues)
{
    ConstantBufferRingMetal ring(mtl.get(), frames, binder);
    ring.StartFrame();
    // Reservations go between BeginLayout and FinishLayout, and offsets and addresses are read
    // only after the layout is finished.
    ring.BeginLayout();
    ring.Reserve(1, 80, 0);
    ring.Reserve(2, 16, 3);
    ring.FinishLayout();
    EXPECT_EQ(ring.GetOffset(1, 0), 0);
    EXPECT_EQ(ring.GetOffset(2, 3), 128);
    EXPECT_EQ(ring.GetBlockSize(), 192);
    std::memcpy(ring.Address(2, 3), "abcd", 4);
    ring.Bind(2, 3);
    EXPECT_EQ(binder.lastOffset, 128u);
    EXPECT_EQ(binder.lastIndex, 3);
    // Committing moves the used size from 0 to 192. Address then points into the next block, which
    // must already hold a copy of the values, so a draw that changes nothing still sees them.
    ring.CommitDrawBlock();
    EXPECT_EQ(std::memcmp(ring.Address(2, 3), "abcd", 4), 0);
    EXPECT_EQ(ring.GetUsed(), 192);
}

TEST_F(Ring, ABlockThatWouldPassTheEndMovesToANewBufferWithThePreviousValues)
{
    ConstantBufferRingMetal ring(mtl.get(), frames, binder);
    ring.StartFrame();
    ring.BeginLayout();
    // 0x50000 is 327680 bytes. One such block fits in the buffer, but two need 0xA0000, more than
    // its 0x80000.
    ring.Reserve(1, 0x50000, 0);
    ring.FinishLayout();
    metal::Buffer* first = ring.GetCurrentBuffer().get();
    std::memcpy(ring.Address(1, 0) + 100, "draw-one", 8);
    ring.CommitDrawBlock(); // the copy would end past 512 KB
    EXPECT_NE(ring.GetCurrentBuffer().get(), first);
    // The used size is back to 0, since the moved block is the first one in the new buffer.
    EXPECT_EQ(ring.GetUsed(), 0);
    EXPECT_EQ(std::memcmp(ring.Address(1, 0) + 100, "draw-one", 8), 0);
}

using MetalBuffers = MetalDeviceFixture;

// The second argument of UpdateBuffer selects the path: 0 replaces the single buffer at each
// update, 1 keeps four sub-buffers and writes into them.
TEST_F(MetalBuffers, StaticUpdatesRecreateAndDynamicUpdatesCopyIntoFourSubBuffers)
{
    GfxBuffer* vb = device->CreateVertexBuffer();
    auto* metalBuffer = static_cast<BufferMetalImpl*>(vb);
    const uint8_t data[16] = {1, 2, 3};
    device->UpdateBuffer(vb, 0, 0, 16, data, 0);
    metal::Buffer* first = metalBuffer->GetCurrentBuffer().get();
    device->UpdateBuffer(vb, 0, 0, 16, data, 0);
    EXPECT_NE(metalBuffer->GetCurrentBuffer().get(), first);
    // A static buffer uses sub-buffer 0 alone, so the others stay empty until the first dynamic
    // update.
    EXPECT_FALSE(metalBuffer->GetSubBuffer(1).buffer);

    device->UpdateBuffer(vb, 1, 0, 16, data, 0);
    // Remembers the four buffers of the first dynamic update, to show that the second one rewrites
    // the same memory instead of allocating again.
    metal::Buffer* subs[4];
    for (int i = 0; i < 4; ++i)
        subs[i] = metalBuffer->GetSubBuffer(i).buffer.get();
    const uint8_t other[16] = {9, 9, 9};
    device->UpdateBuffer(vb, 1, 0, 16, other, 0);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(metalBuffer->GetSubBuffer(i).buffer.get(), subs[i]);
        EXPECT_EQ(metalBuffer->GetSubBuffer(i).buffer->bytes[0], 9);
    }
    // Uploads are counted per UpdateBuffer call: two static and two dynamic calls make 4, although
    // a dynamic call fills four sub-buffers.
    EXPECT_EQ(device->GetFrameStats().vertexBufferUploads, 4);
    device->DeleteBuffer(vb);
}

// With the GPU three frames behind, buffers written every frame never touch
// memory an unfinished frame reads.
TEST_F(MetalBuffers, WritesWhileTheGPUIsBehindNeverChangeMemoryInFlight)
{
    metal::SetCompletion(metal::Completion::FramesLate, 3);
    MakePrograms();
    VertexDeclaration* decl = PositionDeclaration();
    GfxBuffer* written = device->CreateVertexBuffer();
    GfxBuffer* updated = device->CreateVertexBuffer();
    // Nine floats are three positions of 12 bytes, which is the 36 bytes passed below.
    std::vector<float> data(9, 0.0f);
    device->UpdateBuffer(written, 1, 0, 36, data.data(), 0);
    device->UpdateBuffer(updated, 1, 0, 36, data.data(), 0);
    const uint64_t before = metal::ObjectsCreated();
    // Twelve frames are well past the three that stay pending, so buffers have to come round for
    // reuse while the loop runs.
    for (int frame = 0; frame < 12; ++frame)
    {
        // One buffer is written through the begin and end pair, the other through UpdateBuffer,
        // and both are drawn in the same frame, so both write paths are checked.
        auto* p = static_cast<float*>(device->BeginBufferWrite(written, 0, 36));
        ASSERT_NE(p, nullptr);
        // From frame 1 on the value differs from the one before, so a write into memory still in
        // flight would really change its bytes.
        p[0] = float(frame);
        device->EndBufferWrite(written, 36);
        data[0] = float(frame);
        device->UpdateBuffer(updated, 1, 0, 36, data.data(), 0);
        SetShaders(nullptr, nullptr);
        Draw(written, decl);
        Draw(updated, decl);
        device->PresentFrame();
        device->BeginFrame();
    }
    // The last frames are still pending here and are finished before the violations are read.
    metal::CompletePending();
    // front() is evaluated only when the check fails, so it is never called on an empty list.
    EXPECT_TRUE(metal::Violations().empty()) << metal::Violations().front();
    EXPECT_GT(metal::ObjectsCreated(), before); // copies were made
    device->DeleteBuffer(written);
    device->DeleteBuffer(updated);
    delete vertex;
    delete fragment;
}
} // namespace
