// Compute on the Metal device: kernels refused or cached by their limits,
// compute buffers with counters, binding, dispatches, and the waits before
// the processor reads what the GPU wrote.

#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"

namespace
{
// Adds compute support to the device fixture. The capabilities are shared by the whole process, so
// the flag is saved in SetUp and put back in TearDown; the Create helper turns kernel source and a
// thread group size into the byte block that the device takes.
struct MetalCompute : MetalDeviceFixture
{
    void SetUp() override
    {
        // The base runs first, so the flag saved next is the one it leaves behind.
        MetalDeviceFixture::SetUp();
        savedCompute = GetGraphicsCaps().supportsComputeShaders;
        GetGraphicsCaps().supportsComputeShaders = true;
        mtl->computePipelineFailure.clear();
        // The refusal test depends on this limit: 32 x 32 x 2 = 2048 threads are too many, while
        // 16 x 16 x 2 = 512 just fit.
        mtl->maxThreadsPerThreadgroup = 512;
    }
    void TearDown() override
    {
        GetGraphicsCaps().supportsComputeShaders = savedCompute;
        // A failure text set by a test is removed here, before the base fixture is torn down.
        mtl->computePipelineFailure.clear();
        MetalDeviceFixture::TearDown();
    }
    // Builds the program data: the source characters without a terminating zero, followed by x, y
    // and z as three 32-bit words in the processor's byte order. The group size is therefore the
    // last 12 bytes.
    static std::vector<uint8_t> Kernel(const std::string& source, uint32_t x, uint32_t y, uint32_t z)
    {
        std::vector<uint8_t> code(source.begin(), source.end());
        for (uint32_t v : {x, y, z})
        {
            // The position is kept as an index because resize may move the storage; the pointer is
            // taken again afterwards.
            const size_t at = code.size();
            code.resize(at + 4);
            std::memcpy(code.data() + at, &v, 4);
        }
        return code;
    }
    // The default size of 8 x 8 x 1 is 64 threads, well under the limit, so tests that do not care
    // about sizes can leave it out.
    ComputeProgramHandle Create(const std::string& source, uint32_t x = 8, uint32_t y = 8, uint32_t z = 1)
    {
        // The bytes live only until this call returns, so the device cannot go on using the
        // pointer it is given.
        const std::vector<uint8_t> code = Kernel(source, x, y, z);
        return device->CreateComputeProgram(code.data(), code.size());
    }
    bool savedCompute = false;
};

const char kKernel[] = "kernel void computeMain(device uint* data [[buffer(0)]]) {}";

// The arguments are id, element count, element size and flags. Flags 2 and 4 each put a 4-byte
// counter before the data, flag 0 does not. An empty buffer still gets one byte, hence lengths 1
// and 4 + 1 = 5.
TEST_F(MetalCompute, BuffersAreZeroFilledWithTheCounterFirst)
{
    ConsoleCapture console;
    device->CreateComputeBuffer(1, 0, 4, 0);
    device->CreateComputeBuffer(2, 0, 4, 2);
    EXPECT_EQ(console.Count("Metal: compute buffer with 0 size was requested\n"), 2u);
    EXPECT_EQ(device->GetComputeBufferMetal(1)->length(), 1u);
    EXPECT_EQ(device->GetComputeBufferMetal(2)->length(), 5u);
    // An empty buffer has a Metal buffer of one byte but reports no native pointer.
    EXPECT_EQ(device->GetNativeComputeBufferPointer(1), nullptr);

    // A counter buffer's data starts 4 bytes in.
    device->CreateComputeBuffer(4, 4, 4, 4);
    metal::Buffer* buffer = device->GetComputeBufferMetal(4);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->label, "Compute_4");
    // Four elements of 4 bytes after the 4-byte counter make 20.
    ASSERT_EQ(buffer->length(), 20u);
    const uint32_t values[5] = {1, 2, 3, 4, 99};
    // One word more than the data holds: the end of the buffer stops it.
    device->SetComputeBufferData(4, values, sizeof(values));
    // Set after the data to show that the two do not overlap: word 0 becomes 7, and words 1 to 4
    // keep 1, 2, 3, 4. The fifth value, 99, found no room.
    device->SetComputeBufferCounterValue(4, 7);
    uint32_t stored[5];
    std::memcpy(stored, buffer->bytes.data(), 20);
    EXPECT_EQ(stored[0], 7u);
    EXPECT_EQ(stored[1], 1u);
    EXPECT_EQ(stored[4], 4u);
    // Asks for 32 bytes where the data has 16. The read starts after the counter, so the first
    // word is 1 and not 7, and from word 4 on the zeros set here stay.
    uint32_t back[8] = {};
    device->GetComputeBufferData(4, back, sizeof(back));
    EXPECT_EQ(back[0], 1u);
    EXPECT_EQ(back[3], 4u);
    EXPECT_EQ(back[4], 0u);

    // An id already present keeps its record; unknown ids do nothing.
    device->CreateComputeBuffer(4, 100, 4, 0);
    // The second create asked for 100 elements, yet the buffer of four is still the one returned.
    EXPECT_EQ(device->GetComputeBufferMetal(4), buffer);
    device->SetComputeBufferData(77, values, sizeof(values));
    device->GetComputeBufferData(77, back, sizeof(back));
    device->DestroyComputeBuffer(4);
    EXPECT_EQ(device->GetComputeBufferMetal(4), nullptr);
    EXPECT_TRUE(metal::Errors().empty());
}

// Each row breaks one condition for building a kernel. A null message means that the refusal must
// be silent, which is the case when the capabilities report no compute.
TEST_F(MetalCompute, KernelsAreRefusedWithTheirMessages)
{
    struct Case
    {
        const char* name;
        std::string source;
        uint32_t x, y, z;
        bool computeCaps;
        const char* message;
    } cases[] = {
        {"no compute in the caps", kKernel, 8, 8, 1, false, nullptr},
        {"library fails", std::string(kKernel) + " FAILME", 8, 8, 1, true, "Metal: Failed to create compute library\n"},
        {"no computeMain", "kernel void otherMain(uint id) {}", 8, 8, 1, true,
         "Metal: Failed to get shader entry point\n"},
        {"too many threads", kKernel, 32, 32, 2, true,
         "Metal: Compute shader has 2048 threads in a threadgroup which is more than the supported max of 512 in this "
         "device\n"},
    };
    // Libraries whose source contains this token fail to build. The setting is global, so it is
    // emptied after the loop.
    metal::SetLibraryFailToken("FAILME");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh capture for each row keeps the messages of one case out of the counts of the
        // next.
        ConsoleCapture console;
        // The last row leaves this true, which the successful create after the loop relies on.
        GetGraphicsCaps().supportsComputeShaders = c.computeCaps;
        EXPECT_EQ(Create(c.source, c.x, c.y, c.z), nullptr);
        if (c.message)
            EXPECT_EQ(console.Count(c.message), 1u);
        else
            EXPECT_TRUE(console.Lines().empty());
    }
    metal::SetLibraryFailToken("");
    // The refused kernel left nothing cached.
    EXPECT_EQ(device->ComputePipelineCacheSize(), 0u);

    ConsoleCapture console;
    // 16 x 16 x 2 = 512 threads, exactly the limit, which is still accepted.
    ComputeProgramHandle ok = Create(kKernel, 16, 16, 2);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(device->ComputePipelineCacheSize(), 1u);
    device->DestroyComputeProgram(ok);
    // Destroying takes the handle by reference and sets it to null, and the cached pipeline goes
    // with it.
    EXPECT_EQ(ok, nullptr);
    EXPECT_EQ(device->ComputePipelineCacheSize(), 0u);
    EXPECT_TRUE(console.Lines().empty());
}

// A kernel refused earlier leaves the cache empty, but a failure in the pipeline itself leaves an
// entry, even though the caller gets a null program.
TEST_F(MetalCompute, AFailedPipelineIsReportedOnceAndCached)
{
    ConsoleCapture console;
    mtl->computePipelineFailure = "Compiler crashed";
    // Only 16 threads, so the thread limit cannot be the reason for the null result.
    const std::vector<uint8_t> code = Kernel(kKernel, 4, 4, 1);
    EXPECT_EQ(device->CreateComputeProgram(code.data(), code.size()), nullptr);
    EXPECT_EQ(console.Count("Metal: Error creating compute pipeline state: Compiler crashed\nThe kernel cannot be "
                            "built\n"),
              1u);
    EXPECT_EQ(device->ComputePipelineCacheSize(), 1u);
}

// Follows one dispatch through the log: setting the program opens the compute encoder, the
// resources are bound on it, and the dispatch ends it. The program must therefore be set again
// before each later dispatch.
TEST_F(MetalCompute, ADispatchBindsItsResourcesAndEndsItsEncoder)
{
    ComputeProgramHandle program = Create(kKernel, 8, 4, 2);
    ASSERT_NE(program, nullptr);
    device->CreateComputeBuffer(5, 16, 4, 0);
    device->CreateComputeBuffer(6, 4, 4, 2);
    device->UploadTexture2D(40, 2, nullptr, 0, 4, 4, 4, 1, 0, 0, 0);
    // A render pass open before: the compute encoder ends it.
    const float black[4] = {};
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    ASSERT_TRUE(device->IsPassOpen());
    // Cleared after the render pass was opened, so the counts below cover the compute work alone.
    metal::ClearLog();

    // A command buffer has one open encoder at a time, so the render pass has to end here.
    device->SetComputeProgram(program);
    EXPECT_FALSE(device->IsPassOpen());
    // Puts buffer 6 at index 3. Although it is set before the other resources, its bind is the
    // last setBuffer in the log, so write targets reach the encoder after the ordinary buffers.
    device->SetRandomWriteTargetBuffer(3, 6);
    EXPECT_TRUE(device->HasActiveRandomWriteTarget());
    const TextureID textures[1] = {40};
    // The texture is bound at 2, the low part of this value.
    const int textureBinds[1] = {0x50002};
    const ComputeBufferID buffers[1] = {5};
    const int bufferBinds[1] = {1};
    device->UpdateComputeResources(1, textures, textureBinds, 0, nullptr, 1, buffers, bufferBinds, nullptr);
    // The same call again: both setTexture calls reach the encoder, so repeated bindings are not
    // filtered out, while the pipeline state is still set once.
    device->UpdateComputeResources(1, textures, textureBinds, 0, nullptr, 1, buffers, bufferBinds, nullptr);
    device->DispatchComputeProgram(program, 3, 2, 1);

    EXPECT_EQ(CountLog("computeCommandEncoder"), 1u);
    EXPECT_EQ(CountLog("setComputePipelineState"), 1u);
    EXPECT_EQ(CountLog("setTexture"), 2u);
    EXPECT_NE(LastLog("setTexture").find(" 2"), std::string::npos) << LastLog("setTexture");
    // Counter buffers are bound from their start on the compute path.
    EXPECT_NE(LastLog("setBuffer").find(" 0 3"), std::string::npos) << LastLog("setBuffer");
    // The first three numbers are the group counts of the call, the last three the group size
    // stored at the end of the program data.
    EXPECT_NE(LastLog("dispatchThreadgroups").find("dispatchThreadgroups 3 2 1 8 4 2"), std::string::npos)
        << LastLog("dispatchThreadgroups");
    // Only the write target is marked as pending. Buffer 5 was bound as an ordinary buffer, so
    // reading it needs no wait.
    EXPECT_TRUE(device->IsComputeBufferPending(6));
    EXPECT_FALSE(device->IsComputeBufferPending(5));
    EXPECT_NE(LastLog("endEncoding").find("MTLComputeCommandEncoder"), std::string::npos) << LastLog("endEncoding");

    // Indirect: three group counts read at the counter offset + offset.
    const uint32_t groups[4] = {0, 5, 6, 7};
    device->CreateComputeBuffer(8, 4, 4, 0);
    device->SetComputeBufferData(8, groups, sizeof(groups));
    device->SetComputeProgram(program);
    // Byte offset 4 skips the leading 0, so the group counts are 5, 6 and 7.
    device->DispatchComputeProgramIndirect(program, 8, 4);
    EXPECT_NE(LastLog("dispatchThreadgroups").find("dispatchThreadgroups 5 6 7 8 4 2"), std::string::npos);
    // An offset past the end dispatches nothing.
    metal::ClearLog();
    device->SetComputeProgram(program);
    // Three counts take 12 bytes, and 8 + 12 = 20 is past the 16 bytes the buffer holds.
    device->DispatchComputeProgramIndirect(program, 8, 8);
    EXPECT_EQ(CountLog("dispatchThreadgroups"), 0u);

    device->ClearRandomWriteTargets();
    EXPECT_FALSE(device->HasActiveRandomWriteTarget());
    device->DestroyComputeProgram(program);
    EXPECT_TRUE(metal::Errors().empty()) << metal::Errors().front();
}

// With manual completion nothing finishes by itself, so the read can return only if it commits the
// current command buffer and waits for it.
TEST_F(MetalCompute, ReadingWhatADispatchWroteCommitsAndWaits)
{
    metal::SetCompletion(metal::Completion::Manual);
    ComputeProgramHandle program = Create(kKernel);
    device->CreateComputeBuffer(5, 4, 4, 0);
    device->SetComputeProgram(program);
    device->SetRandomWriteTargetBuffer(0, 5);
    // No textures or buffers are passed, so the write target at index 0 is the only resource of
    // this dispatch.
    device->UpdateComputeResources(0, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr);
    device->DispatchComputeProgram(program, 1, 1, 1);
    // Holds a reference, because the device replaces its command buffer during the read and the
    // old one is examined afterwards.
    metal::Ref<metal::CommandBuffer> frame = device->GetCurrentCommandBuffer();
    // What the GPU wrote.
    const uint32_t written = 0xC0FFEE;
    // The kernel's body is empty, so the test stores the result itself, straight into the buffer's
    // memory.
    std::memcpy(device->GetComputeBufferMetal(5)->contents(), &written, 4);
    metal::ClearLog();

    uint32_t back = 0;
    // The buffer is pending, so this commits the frame's command buffer, waits for it and then
    // copies the value out.
    device->GetComputeBufferData(5, &back, 4);
    EXPECT_EQ(back, written);
    EXPECT_EQ(frame->status(), metal::CommandBufferStatusCompleted);
    EXPECT_EQ(CountLog("commit #" + std::to_string(frame->serial)), 1u);
    EXPECT_EQ(CountLog("waitUntilCompleted #" + std::to_string(frame->serial)), 1u);
    // Rendering goes on in a new command buffer.
    ASSERT_TRUE(device->GetCurrentCommandBuffer());
    EXPECT_NE(device->GetCurrentCommandBuffer(), frame);
    // The replacement is already enqueued but not yet committed, so later work can be recorded
    // into it.
    EXPECT_EQ(device->GetCurrentCommandBuffer()->status(), metal::CommandBufferStatusEnqueued);
    // The wait clears the mark, which is what lets the second read go without one.
    EXPECT_FALSE(device->IsComputeBufferPending(5));
    // Nothing written since: the next read does not wait.
    metal::ClearLog();
    device->GetComputeBufferData(5, &back, 4);
    EXPECT_EQ(CountLog("waitUntilCompleted"), 0u);
    device->DestroyComputeProgram(program);
}

TEST_F(MetalCompute, CountCopiesAndConstantsGoThroughTheCommandBuffer)
{
    device->CreateComputeBuffer(1, 4, 4, 2);
    device->CreateComputeBuffer(2, 4, 4, 4);
    device->SetComputeBufferCounterValue(1, 42);
    metal::ClearLog();
    // Copies the counter of buffer 1 to byte 8 of the data of buffer 2. That buffer has a counter
    // of its own in front, so the value lands at byte 4 + 8 = 12.
    device->CopyComputeBufferCount(1, 2, 8);
    EXPECT_EQ(CountLog("blitCommandEncoder"), 1u);
    uint32_t copied = 0;
    // Read from the raw bytes, because GetComputeBufferData would wait and clear the pending mark
    // that is checked next.
    std::memcpy(&copied, device->GetComputeBufferMetal(2)->bytes.data() + 12, 4);
    EXPECT_EQ(copied, 42u);
    EXPECT_TRUE(device->IsComputeBufferPending(2));
    // The destination is unknown, so no second blit encoder is opened and the count stays 1.
    device->CopyComputeBufferCount(1, 99, 0);
    EXPECT_EQ(CountLog("blitCommandEncoder"), 1u);

    ComputeProgramHandle program = Create(kKernel);
    device->SetComputeProgram(program);
    const float data[6] = {1, 2, 3, 4, 5, 6};
    // Three slices of the same data: 8 bytes from 0, 16 bytes from 8 and 4 bytes from 0. The
    // second starts at the third float, so it holds 3, 4, 5, 6.
    const uint32_t sizes[3] = {8, 16, 4};
    const uint32_t offsets[3] = {0, 8, 0};
    const int binds[3] = {0, 3, -1};
    metal::ClearLog();
    device->UpdateComputeConstantBuffers(3, nullptr, 7, reinterpret_cast<const uint8_t*>(data), sizes, offsets, binds);
    ConstantBufferRingMetal& ring = device->GetRing();
    float atOne[4];
    // GetUsed is the start of the current block and GetOffset the place inside it. The slice is
    // found under 1, its position in the arrays, and not under its bind value 3.
    std::memcpy(atOne, ring.GetCurrentBuffer()->bytes.data() + ring.GetUsed() + ring.GetOffset(0, 1), 16);
    EXPECT_EQ(atOne[0], 3.0f);
    EXPECT_EQ(atOne[3], 6.0f);
    // Bound at the constant buffer's index on the compute encoder; the
    // negative bind point is skipped.
    EXPECT_EQ(CountLog("setBuffer"), 2u);
    EXPECT_NE(LastLog("setBuffer").find(" 1"), std::string::npos) << LastLog("setBuffer");
    device->DispatchComputeProgram(program, 1, 1, 1);
    device->DestroyComputeProgram(program);
    EXPECT_TRUE(metal::Errors().empty());
}
} // namespace
