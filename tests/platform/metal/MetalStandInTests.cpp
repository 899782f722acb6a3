// The recording Metal: lifetimes, class lookup, libraries, pipeline failure,
// command-buffer completion, the in-flight hash oracle, and byte-exact
// resources.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/metal/Metal.h"

namespace
{
// Fixture giving each test a device and a queue. The error list, log, completion mode and library
// fail token belong to the whole process, so SetUp clears what the tests read and TearDown undoes
// what they switch.
struct MetalStandIn : ::testing::Test
{
    void SetUp() override
    {
        metal::ClearErrors();
        metal::ClearLog();
        metal::SetCompletion(metal::Completion::Immediate);
        device = metal::SystemDefaultDevice();
        queue = device->newCommandQueue();
    }
    void TearDown() override
    {
        // A test in Manual or FramesLate mode can end with buffers still in flight. They are
        // finished before the mode changes, so none is carried into the next test.
        metal::CompletePending();
        metal::SetCompletion(metal::Completion::Immediate);
        // A token left behind would make a later test's library creation fail.
        metal::SetLibraryFailToken("");
    }
    metal::Ref<metal::Device> device;
    metal::Ref<metal::CommandQueue> queue;
};

TEST_F(MetalStandIn, UseAfterReleaseIsAnErrorAndCountsBalance)
{
    auto buffer = device->newBufferWithLength(16, 0);
    metal::Buffer* raw = buffer.get();
    {
        // The copy adds one reference and gives it back at the closing brace, so the count goes 1,
        // 2, 1.
        metal::Ref<metal::Buffer> copy = buffer;
        EXPECT_EQ(raw->retainCount(), 2);
    }
    EXPECT_EQ(raw->retainCount(), 1);
    EXPECT_TRUE(metal::Errors().empty());
    buffer.reset();
    EXPECT_TRUE(raw->isReleased());
    // The call itself is the mistake under test. It is recorded in the error list and the test
    // carries on, so its result is ignored.
    raw->contents();
    ASSERT_EQ(metal::Errors().size(), 1u);
    EXPECT_NE(metal::Errors()[0].find("use after release"), std::string::npos);
}

TEST_F(MetalStandIn, DescriptorClassesAreFoundByName)
{
    for (const char* name : {"MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor",
                             "MTLComputePipelineDescriptor", "MTLRenderPipelineColorAttachmentDescriptor",
                             "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
                             "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor",
                             "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor", "MTLVertexDescriptor",
                             "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor",
                             "MTLCompileOptions"})
        EXPECT_NE(metal::ClassNamed(name), nullptr) << name;
    EXPECT_EQ(metal::ClassNamed("MTLHeapDescriptor"), nullptr);
    // Hiding a class imitates a system that lacks it. Neither SetUp nor TearDown restores it, so
    // the test has to switch it back itself.
    metal::SetClassMissing("MTLSamplerDescriptor", true);
    EXPECT_EQ(metal::ClassNamed("MTLSamplerDescriptor"), nullptr);
    metal::SetClassMissing("MTLSamplerDescriptor", false);
    EXPECT_NE(metal::ClassNamed("MTLSamplerDescriptor"), nullptr);
}

TEST_F(MetalStandIn, LibrariesKeepTheirSourceAndFindEntryPointsFollowedByAParenthesis)
{
    metal::Error error;
    // The lookup goes by source text: "vmain(" has the parenthesis and is found, while "helper;"
    // is in the source but does not count as an entry point.
    auto library = device->newLibraryWithSource("vertex float4 vmain(uint id) { }\nint helper;", nullptr, &error);
    ASSERT_TRUE(library);
    EXPECT_NE(library->source.find("helper"), std::string::npos);
    EXPECT_TRUE(library->newFunctionWithName("vmain"));
    EXPECT_FALSE(library->newFunctionWithName("helper"));
    EXPECT_FALSE(library->newFunctionWithName(""));

    // Just sources that contain the token fail. The last creation in this test succeeds with the
    // token still set.
    metal::SetLibraryFailToken("@@broken@@");
    EXPECT_FALSE(device->newLibraryWithSource("vertex x() @@broken@@", nullptr, &error));
    EXPECT_FALSE(error.localizedDescription.empty());
    EXPECT_TRUE(device->newLibraryWithSource("vertex x()", nullptr, &error));
}

TEST_F(MetalStandIn, VertexFormatZeroFailsPipelineCreation)
{
    // The shortest source in which an entry point named v can be found.
    auto library = device->newLibraryWithSource("v(", nullptr, nullptr);
    auto descriptor = metal::Make<metal::RenderPipelineDescriptor>();
    descriptor->vertexFunction = library->newFunctionWithName("v");
    descriptor->vertexDescriptor = metal::Make<metal::VertexDescriptor>();
    // A valid attribute alone must pass first, so that the failure below can be put down to
    // attribute 1.
    descriptor->vertexDescriptor->attributes[0] = {metal::VertexFormatFloat4, 0, 0, true};
    metal::Error error;
    EXPECT_TRUE(device->newRenderPipelineStateWithDescriptor(*descriptor, &error));
    descriptor->vertexDescriptor->attributes[1] = {metal::VertexFormatInvalid, 0, 0, true};
    EXPECT_FALSE(device->newRenderPipelineStateWithDescriptor(*descriptor, &error));
    EXPECT_FALSE(error.localizedDescription.empty());
}

TEST_F(MetalStandIn, CommandBuffersCompleteByModeAndRunHandlersOnAnotherThread)
{
    // Manual mode holds a committed buffer until CompletePending, which lets each status be seen
    // in turn.
    metal::SetCompletion(metal::Completion::Manual);
    auto buffer = queue->commandBuffer();
    EXPECT_EQ(buffer->status(), metal::CommandBufferStatusNotEnqueued);
    buffer->enqueue();
    EXPECT_EQ(buffer->status(), metal::CommandBufferStatusEnqueued);
    std::thread::id handlerThread;
    // The handler writes a local of this test from another thread. Reading it below relies on
    // CompletePending not returning until the handlers have finished.
    buffer->addCompletedHandler([&](metal::CommandBuffer*) { handlerThread = std::this_thread::get_id(); });
    buffer->commit();
    EXPECT_EQ(buffer->status(), metal::CommandBufferStatusCommitted);
    EXPECT_EQ(metal::PendingCount(), 1);
    EXPECT_EQ(metal::CompletePending(), 1);
    EXPECT_EQ(buffer->status(), metal::CommandBufferStatusCompleted);
    EXPECT_NE(handlerThread, std::thread::id());
    EXPECT_NE(handlerThread, std::this_thread::get_id());

    // Two frames late: the third commit completes the first.
    metal::SetCompletion(metal::Completion::FramesLate, 2);
    // With a lag of two, committing b[2] completes b[0] and leaves b[1] and b[2] in flight.
    metal::Ref<metal::CommandBuffer> b[3];
    for (auto& one : b)
    {
        one = queue->commandBuffer();
        one->commit();
    }
    EXPECT_EQ(b[0]->status(), metal::CommandBufferStatusCompleted);
    EXPECT_EQ(b[1]->status(), metal::CommandBufferStatusCommitted);
    // Buffers complete in commit order, so waiting for the newest finishes b[1] as well.
    b[2]->waitUntilCompleted();
    EXPECT_EQ(b[1]->status(), metal::CommandBufferStatusCompleted);
    EXPECT_EQ(b[2]->status(), metal::CommandBufferStatusCompleted);
}

TEST_F(MetalStandIn, WritesIntoRangesADrawIsReadingAreViolations)
{
    // Manual mode keeps the draw in flight while the test writes, which is the period in which a
    // write can count as a violation.
    metal::SetCompletion(metal::Completion::Manual);
    auto data = device->newBufferWithLength(256, 0);
    auto commands = queue->commandBuffer();
    auto encoder = commands->renderCommandEncoderWithDescriptor(metal::RenderPassDescriptor());
    // Binding at offset 64 puts the start of the range the draw reads at byte 64, so byte 0 lies
    // before it.
    encoder->setVertexBuffer(data, 64, 0);
    encoder->drawPrimitives(metal::PrimitiveTypeTriangle, 0, 3, 1);
    encoder->endEncoding();
    commands->commit();
    // Outside the bound range: allowed.
    static_cast<uint8_t*>(data->contents())[0] = 1;
    // Byte 200 is beyond the offset yet still accepted, so the watched range also has an end and
    // does not run to the end of the 256-byte buffer.
    static_cast<uint8_t*>(data->contents())[200] = 1;
    // The writes go through a plain pointer, so no call marks the moment they happen. The test
    // looks for violations after completion for that reason.
    metal::CompletePending();
    EXPECT_TRUE(metal::Violations().empty());

    auto again = queue->commandBuffer();
    auto second = again->renderCommandEncoderWithDescriptor(metal::RenderPassDescriptor());
    second->setVertexBuffer(data, 64, 0);
    second->drawPrimitives(metal::PrimitiveTypeTriangle, 0, 3, 1);
    second->endEncoding();
    again->commit();
    // The first byte of the bound range, changed while the draw is still in flight; the message
    // has to name this offset.
    static_cast<uint8_t*>(data->contents())[64] = 7;
    metal::CompletePending();
    ASSERT_EQ(metal::Violations().size(), 1u);
    EXPECT_NE(metal::Violations()[0].find("offset 64"), std::string::npos);

    // Calls after endEncoding are errors.
    second->setCullMode(metal::CullModeBack);
    EXPECT_FALSE(metal::Errors().empty());
}

TEST_F(MetalStandIn, ResourcesKeepTheirBytes)
{
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    auto buffer = device->newBufferWithBytes(bytes, sizeof(bytes), 0);
    EXPECT_EQ(std::memcmp(buffer->contents(), bytes, 8), 0);

    metal::TextureDescriptor d;
    d.pixelFormat = metal::PixelFormatRGBA8Unorm;
    d.width = 4;
    d.height = 4;
    auto texture = device->newTextureWithDescriptor(d);
    uint32_t row[2] = {0x11223344u, 0x55667788u};
    // The region starts at x 1, y 2 and is two texels wide and one high. Two texels of four bytes
    // make the row pitch of 8.
    texture->replaceRegion({1, 2, 0, 2, 1, 1}, 0, 0, row, 8, 0);
    uint32_t back[2] = {};
    texture->getBytes(back, 8, 0, {1, 2, 0, 2, 1, 1}, 0, 0);
    EXPECT_EQ(back[0], row[0]);
    EXPECT_EQ(back[1], row[1]);

    auto copy = device->newTextureWithDescriptor(d);
    auto commands = queue->commandBuffer();
    auto blit = commands->blitCommandEncoder();
    // Copies the same two texels to the corner of the second texture, so they are read back from a
    // different position than they were written to.
    blit->copyFromTexture(texture, 0, 0, {1, 2, 0, 2, 1, 1}, copy, 0, 0, 0, 0, 0);
    blit->endEncoding();
    copy->getBytes(back, 8, 0, {0, 0, 0, 2, 1, 1}, 0, 0);
    EXPECT_EQ(back[1], row[1]);

    auto layer = metal::Make<metal::Layer>();
    layer->width = 8;
    layer->height = 6;
    auto drawable = layer->nextDrawable();
    EXPECT_EQ(drawable->texture->pixelFormat, metal::PixelFormatBGRA8Unorm);
    EXPECT_EQ(drawable->texture->width, 8);
    // Four bytes per BGRA pixel and no row padding: 8 * 6 * 4 = 192 bytes.
    EXPECT_EQ(drawable->texture->Level(0, 0).size(), 8u * 6u * 4u);
}
} // namespace
