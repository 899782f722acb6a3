// The device's frame, pass, clear, target, viewport and capability rules,
// textures and readbacks, as recorded by the stand-in.

#include <atomic>
#include <chrono>
#include <thread>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"

namespace
{
using MetalDevice = MetalDeviceFixture;

// Four presents use up the semaphore while no frame completes, so the fifth blocks. It runs on its
// own thread, leaving the test free to complete a frame and release it.
TEST_F(MetalDevice, TheFifthPresentWaitsForTheFirstFrameWithTheGPUStalled)
{
    metal::SetCompletion(metal::Completion::Manual);
    for (int i = 0; i < 4; ++i)
    {
        device->PresentFrame();
        device->BeginFrame();
    }
    // The counter starts at 1, so after four rounds frames 1 to 4 are in flight and frame 5 is
    // being recorded.
    EXPECT_EQ(device->GetFrames().Counter(), 5);
    EXPECT_EQ(device->SemaphoreCount(), 0);
    // Atomic because the presenting thread writes it while the test reads it.
    std::atomic<bool> presented{false};
    std::thread fifth([&] {
        device->PresentFrame();
        presented = true;
    });
    // Gives the thread time to reach the wait. If it starts late, the next check still passes, so
    // a slow machine cannot make the test fail here.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(presented.load());
    // Completes the oldest frame alone, which frees one place and lets the fifth present go on.
    EXPECT_EQ(metal::CompletePending(1), 1);
    fifth.join();
    EXPECT_TRUE(presented.load());
    EXPECT_EQ(device->GetFrames().lastCompletedFrame.load(), 1);
    // Finishes frames 2 to 5, the last being the one presented by the thread.
    metal::CompletePending();
    EXPECT_EQ(device->GetFrames().lastCompletedFrame.load(), 5);
}

// Checks when the device calls the shell and when it reads the shell's queue. The counters are
// read as running totals, so the order of presents and frame starts matters to each expected
// number.
TEST_F(MetalDevice, FramesGoThroughTheShellAndItsQueue)
{
    TestMetalShell& shell = TestMetalShell::Get();
    // The fixture's BeginFrame acquired the first drawable; a second
    // BeginFrame of the same frame does not.
    EXPECT_EQ(shell.starts, 1);
    device->BeginFrame();
    EXPECT_EQ(shell.starts, 1);
    device->PresentFrame();
    EXPECT_EQ(shell.presents, 1);
    EXPECT_EQ(shell.ends, 1);
    EXPECT_EQ(shell.lastPresentedFrame, 1u);
    // The back buffer aliases the shell's drawable surface.
    device->BeginFrame();
    auto* back = static_cast<RenderSurfaceMetal*>(device->GetActiveRenderColorSurface(0));
    ASSERT_NE(back, nullptr);
    // The back buffer must hold the very same texture object as the display surface, not a copy of
    // it.
    EXPECT_EQ(back->texture, display->texture);
    // The queue is read again at the present and at every frame start.
    metal::ClearLog();
    // Swapped in the middle of a frame: the open command buffer still belongs to the old queue,
    // and the next one has to come from this one.
    shell.queue = mtl->newCommandQueue();
    EXPECT_EQ(shell.starts, 2);
    device->PresentFrame();
    device->BeginFrame();
    ASSERT_TRUE(device->GetCurrentCommandBuffer());
    // The present and the frame start together create a single command buffer: the present has
    // already made the one that the new frame uses.
    EXPECT_EQ(CountLog("commandBuffer"), 1u) << LastLog("commandBuffer");
    EXPECT_NE(LastLog("commandBuffer").find("queue #" + std::to_string(shell.queue->serial)), std::string::npos)
        << LastLog("commandBuffer");
}

// With no pass open, a clear needs no drawing: it starts a pass whose load actions do the work.
// Depth is stored reversed, so a clear to d becomes 1 - d: 1.0 gives 0.0 and 0.25 gives 0.75.
TEST_F(MetalDevice, AClearWithoutAPassUsesLoadActionsWithReversedDepth)
{
    const float color[4] = {0.25f, 0.5f, 0.75f, 1};
    device->Clear(kGfxClearAll, color, 1.0f, 3);
    ASSERT_TRUE(device->IsPassOpen());
    const auto& pass = device->GetRenderEncoder()->pass;
    EXPECT_EQ(pass->colorAttachments[0].loadAction, metal::LoadActionClear);
    EXPECT_EQ(pass->colorAttachments[0].clearColor[1], 0.5);
    EXPECT_EQ(pass->depthAttachment.clearDepth, 0.0);
    EXPECT_EQ(pass->stencilAttachment.clearStencil, 3u);
    EXPECT_EQ(CountLog("drawPrimitives"), 0u);

    // A new frame closes the open pass, so the second clear goes through load actions again.
    device->PresentFrame();
    device->BeginFrame();
    device->Clear(kGfxClearDepth, color, 0.25f, 0);
    EXPECT_EQ(device->GetRenderEncoder()->pass->depthAttachment.clearDepth, 0.75);
}

// Load actions apply only when a pass starts, so once something has been drawn the clear has to be
// a quad drawn with a pipeline of its own. Afterwards the caller's programs must be active again.
TEST_F(MetalDevice, AClearAfterADrawDrawsTheFarQuad)
{
    MakePrograms();
    GfxBuffer* vb = MakeVertices();
    SetShaders(nullptr, nullptr);
    Draw(vb, PositionDeclaration());
    metal::ClearLog();
    metal::SetBoundRangeBytes(1 << 20);
    const float color[4] = {1, 0, 0, 1};
    device->Clear(kGfxClearAll, color, 0.3f, 9);
    ASSERT_EQ(CountLog("draw"), 1u) << LastLog("draw");
    const auto& encoder = device->GetRenderEncoder();
    const metal::DrawRecord& draw = encoder->draws.back();
    EXPECT_NE(draw.state.find("ref 0"), std::string::npos) << draw.state;
    // With the comparison always passing and depth writes on, the quad replaces the stored depth
    // everywhere, whatever was drawn before.
    EXPECT_EQ(encoder->depthStencil->depthCompareFunction, metal::CompareAlways);
    EXPECT_TRUE(encoder->depthStencil->depthWriteEnabled);
    ASSERT_TRUE(encoder->depthStencil->hasFront);
    EXPECT_EQ(encoder->depthStencil->front.depthStencilPassOperation, metal::StencilZero);
    EXPECT_EQ(encoder->pipeline->label, "Hidden/InternalClearMetal");
    // The quad's vertices lie at z -100.
    bool foundFar = false;
    for (const auto& [index, binding] : encoder->vertexBuffers)
    {
        // Buffers of the constant ring are bound as vertex buffers too. Matching the label's
        // prefix skips them, so only real vertex data is examined.
        if (!binding.buffer || binding.buffer->label.rfind("ConstBuffer_", 0) == 0)
            continue;
        const float* v = reinterpret_cast<const float*>(binding.buffer->bytes.data() + binding.offset);
        // The third float of the first vertex is its z.
        foundFar = foundFar || v[2] == -100.0f;
    }
    EXPECT_TRUE(foundFar);
    // The programs of the caller are back.
    EXPECT_TRUE(device->IsShaderActive(kShaderVertex));
    Draw(vb, PositionDeclaration());
    // The caller's pipeline has an empty label, so this shows that the clear's pipeline is no
    // longer the one in use.
    EXPECT_EQ(device->GetRenderEncoder()->pipeline->label, "");
    device->DeleteBuffer(vb);
    device->DestroyGpuProgram(vertex);
    device->DestroyGpuProgram(fragment);
}

// Ending a pass and starting another is what the device avoids here: a setup that differs only in
// loadFlags is not counted as a target change, while a different mip level ends the pass.
TEST_F(MetalDevice, TargetChangesThatDifferOnlyInLoadActionsKeepThePass)
{
    RenderSurfaceBase* color = device->CreateRenderColorSurface(31, 16, 8, 1, 1, 2, 0, 0);
    device->CreateColorSurfacePlatform(color, 0);
    RenderSurfaceSetup setup;
    setup.color[0] = color;
    device->SetRenderTargets(setup);
    EXPECT_EQ(device->GetViewport().width, 0); // the copy is what SetViewport was given
    const float black[4] = {};
    device->Clear(kGfxClearColor, black, 1, 0);
    const int changes = device->GetFrameStats().renderTargetChanges;
    // Only the load flags differ from the setup in use, and the pass is already open.
    setup.loadFlags = 2;
    device->SetRenderTargets(setup);
    EXPECT_TRUE(device->IsPassOpen());
    EXPECT_EQ(device->GetFrameStats().renderTargetChanges, changes);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), color);
    setup.mipLevel = 1;
    device->SetRenderTargets(setup);
    EXPECT_FALSE(device->IsPassOpen());
    // A single end in the whole test, caused by the mip level; the change of load flags added
    // none.
    EXPECT_EQ(CountLog("endEncoding"), 1u);
    // Moves the device off the surface before it is destroyed.
    device->SetRenderTargets(RenderSurfaceSetup());
    device->DestroyRenderSurface(color);
}

// Callers count y from the bottom, Metal from the top. A rectangle at y 4 with height 6 therefore
// starts at kHeight - 4 - 6 on the back buffer.
TEST_F(MetalDevice, ViewportsFlipOnTheBackBufferAndScissoringIsNeverReported)
{
    RectInt rect{2, 4, 10, 6};
    device->SetViewport(rect);
    device->SetScissorRect(rect);
    // False even though a rectangle was just set; the rectangle itself can still be read back.
    EXPECT_FALSE(device->IsScissorEnabled());
    EXPECT_EQ(device->GetScissorRect(), rect);
    const float black[4] = {};
    // Opens a pass, so there is an encoder that has received the viewport and the scissor.
    device->Clear(kGfxClearColor, black, 1, 0);
    const auto& encoder = device->GetRenderEncoder();
    EXPECT_EQ(encoder->viewport.originY, double(kHeight - 4 - 6));
    EXPECT_EQ(encoder->scissor.y, kHeight - 4 - 6);
    // Takes effect on the open encoder, whose scissor grows to the full width, while the rectangle
    // reported to callers stays as it was set.
    device->DisableScissor();
    EXPECT_EQ(encoder->scissor.width, kWidth);
    EXPECT_EQ(device->GetScissorRect(), rect);
}

// A present commits the command buffer, moves the counter on by one, selects the back buffer and
// arranges for the next pass to start with a clear.
TEST_F(MetalDevice, PresentingCommitsTheFrameAndReturnsToTheBackBufferWithAClear)
{
    MakePrograms();
    GfxBuffer* vb = MakeVertices();
    SetShaders(nullptr, nullptr);
    Draw(vb, PositionDeclaration());
    const uint32_t frame = device->GetFrames().frameCounter;
    metal::CommandBuffer* committed = device->GetCurrentCommandBuffer().get();
    device->PresentFrame();
    EXPECT_EQ(device->GetFrames().frameCounter, frame + 1);
    EXPECT_NE(device->GetCurrentCommandBuffer().get(), committed);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    device->BeginFrame();
    SetShaders(nullptr, nullptr);
    // The test never calls Clear, so this load action can only come from the present.
    EXPECT_EQ(device->GetRenderEncoder()->pass->colorAttachments[0].loadAction, metal::LoadActionClear);
    // The one draw made before the present is still counted: neither the present nor the new frame
    // resets the statistics.
    EXPECT_EQ(device->GetFrameStats().draw.calls, 1);
    device->DeleteBuffer(vb);
    device->DestroyGpuProgram(vertex);
    device->DestroyGpuProgram(fragment);
}

// Streams are bound again only when the base vertex changes. Ranges 0 and 1 share one and range 2
// has another, so three draws need two binds.
TEST_F(MetalDevice, DrawRangesSharingABaseVertexBindTheStreamsOnce)
{
    MakePrograms();
    GfxBuffer* vb = MakeVertices(6);
    SetShaders(nullptr, nullptr);
    metal::ClearLog();
    DrawBuffersRange ranges[3];
    for (auto& r : ranges)
        r.vertexCount = 3;
    ranges[2].baseVertex = 3;
    const VertexStreamSource stream{vb, 12};
    device->DrawBuffers(nullptr, &stream, 1, ranges, 3, PositionDeclaration());
    EXPECT_EQ(CountLog("drawPrimitives"), 3u);
    // The trailing mark in the search text keeps out log entries whose names merely begin the same
    // way.
    EXPECT_EQ(CountLog("setVertexBuffer #"), 2u);
    // Base vertex 3 with a stride of 12 bytes gives offset 36, bound at index 0.
    EXPECT_NE(LastLog("setVertexBuffer #").find(" 36 0"), std::string::npos) << LastLog("setVertexBuffer #");
    // One DrawBuffers call is one batch, however many ranges it has; calls and triangles are
    // counted per range, here three of each.
    EXPECT_EQ(device->GetFrameStats().draw.batches, 1);
    EXPECT_EQ(device->GetFrameStats().draw.calls, 3);
    EXPECT_EQ(device->GetFrameStats().draw.triangles, 3);
    device->DeleteBuffer(vb);
    device->DestroyGpuProgram(vertex);
    device->DestroyGpuProgram(fragment);
}

// Draws without vertex streams. When the index buffer is null or the argument buffer's id is
// unknown, the draw is dropped without reaching the encoder.
TEST_F(MetalDevice, NullGeometryDrawsNeedTheirBuffers)
{
    MakePrograms();
    SetShaders(nullptr, nullptr);
    metal::ClearLog();
    device->DrawNullGeometry(kPrimitiveTriangles, 6, 2);
    // Primitive type 3 is Metal's triangle, followed by start 0, 6 vertices and 2 instances.
    EXPECT_EQ(CountLog("drawPrimitives 3 0 6 2"), 1u);
    device->DrawIndexedNullGeometry(kPrimitiveLines, nullptr, 4, 1, 0);
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, 77, 0); // unknown id
    // Still the one draw from above, as the two calls in between logged nothing.
    EXPECT_EQ(CountLog("draw"), 1u);
    GfxBuffer* ib = device->CreateIndexBuffer();
    const uint16_t indices[4] = {0, 1, 2, 3};
    device->UpdateBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    // The last argument is the first index, so 2 indices of 2 bytes each give the byte offset 4.
    device->DrawIndexedNullGeometry(kPrimitiveLines, ib, 4, 1, 2);
    // Lines, 4 indices of 16 bits from byte 4.
    const std::string draw = LastLog("drawIndexedPrimitives");
    // The buffer's number in the middle of the entry varies, so the beginning and the end are
    // checked separately.
    EXPECT_EQ(draw.rfind("drawIndexedPrimitives 1 4 0 #", 0), 0u) << draw;
    EXPECT_EQ(draw.substr(draw.size() - 4), " 4 1") << draw;
    device->CreateComputeBuffer(9, 4, 4, 0);
    device->DrawIndexedNullGeometryIndirect(kPrimitiveTriangles, ib, 9, 8);
    EXPECT_NE(LastLog("drawIndexedPrimitivesIndirect").find("Compute_9 8"), std::string::npos);
    // Three draws reached the encoder but only two batches are counted, so not every kind of draw
    // adds one.
    EXPECT_EQ(device->GetFrameStats().draw.batches, 2);
    device->DeleteBuffer(ib);
    device->DestroyGpuProgram(vertex);
    device->DestroyGpuProgram(fragment);
}

// Creates further devices next to the fixture's own and reads the shared capabilities that each
// creation fills in. The second half removes one requirement at a time, and a missing one must
// give a null device.
TEST_F(MetalDevice, CreationReportsTheCapabilities)
{
    ConsoleCapture console;
    std::unique_ptr<GfxDeviceMetal> created(CreateMetalGfxDevice());
    ASSERT_TRUE(created);
    EXPECT_EQ(console.Count("Initializing Metal device caps: " + mtl->name + "\n"), 1u);
    EXPECT_TRUE(console.Contains("Init: screen size "));
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.rendererName, mtl->name);
    EXPECT_EQ(caps.vendorName, "Apple");
    EXPECT_EQ(caps.graphicsShaderLevel, 40);
    EXPECT_EQ(caps.maxTextureSize, 4096);
    EXPECT_EQ(caps.maxMRTs, 4);
    EXPECT_EQ(caps.defaultChannelMask, 134u);
    EXPECT_FALSE(caps.supportsComputeShaders);
    EXPECT_FALSE(caps.textureFormatSupport[9]);
    EXPECT_TRUE(caps.textureFormatSupport[48]);
    // Bit n stands for n samples, so 1, 2, 4 and 8 samples are supported.
    EXPECT_EQ(caps.multiSampleMaskLinear[0], (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8));
    EXPECT_EQ(created->GetRenderer(), kGfxRendererMetal);
    EXPECT_EQ(created->MetalOwnQuery(), 0);
    created.reset();

    EXPECT_EQ(TestMetalShell::Get().initRendering, 1);
    // Video memory: a quarter of the shell's physical memory, up to 2^n.
    MetalShellHooks hooks = GetMetalShellHooks();
    // A quarter of 1500 is 375, and the next power of two is 512.
    hooks.systemMemoryMB = [] { return 1500; };
    SetMetalShellHooks(hooks);
    created.reset(CreateMetalGfxDevice());
    EXPECT_EQ(GetGraphicsCaps().videoMemoryMB, 512.0f);
    created.reset();
    // Without the shell's device there is none.
    TestMetalShell::Remove();
    EXPECT_EQ(CreateMetalGfxDevice(), nullptr);
    // The shell is put back first, so that the next null result comes from the missing class and
    // not from the missing shell.
    TestMetalShell::Install(display, displayDepth);
    metal::SetClassMissing("MTLCompileOptions", true);
    EXPECT_EQ(CreateMetalGfxDevice(), nullptr);
    metal::SetClassMissing("MTLCompileOptions", false);
    metal::SetNoDevice(true);
    EXPECT_EQ(CreateMetalGfxDevice(), nullptr);
    // These switches are global, so each is put back before the test ends.
    metal::SetNoDevice(false);
}

using MetalTextures = MetalDeviceFixture;

// Nine levels of 256 x 256 are offered, and the five from 256 down to 16 are kept. Metal expects
// zero row and image sizes for PVRTC data, as its blocks are not stored in rows.
TEST_F(MetalTextures, PVRTCLevelsBelowTheBlockMinimumAreDroppedAndPassZeroRowBytes)
{
    // One byte per pixel is more than 2 bits per pixel need for all nine levels. The uniform fill
    // lets any level be checked without working out where it starts.
    std::vector<uint8_t> data(256 * 256, 0x5A);
    metal::ClearLog();
    device->UploadTexture2D(41, 2, data.data(), int(data.size()), 256, 256, 30, 9, 0, 0, 0);
    auto* texture = reinterpret_cast<metal::Texture*>(device->GetNativeTexturePointer(41));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->mipmapLevelCount, 5);
    EXPECT_EQ(CountLog("replaceRegion"), 5u);
    EXPECT_EQ(CountLog("rowBytes 0 imageBytes 0"), 5u);
    EXPECT_EQ(texture->pixelFormat, uint64_t(metal::PixelFormatPVRTC_RGB_2BPP));
    EXPECT_EQ(texture->Level(0, 4)[0], 0x5A);
}

// Two flips meet here: the capture's y counts from the bottom while the texture's rows run from
// the top, and the image stores its bottom row first.
TEST_F(MetalTextures, ScreenshotsReadTheBottomRowsAndWriteThemBottomUp)
{
    // Rows of the display hold their own index (Metal rows run top-down).
    auto& bytes = display->texture->Level(0, 0);
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth * 4; ++x)
            bytes[size_t(row) * kWidth * 4 + size_t(x)] = uint8_t(row);
    const int w = 4, h = 3;
    std::vector<uint8_t> pixels(size_t(w) * h * 4, 0xFF);
    ImageReference image(w, h, w * 4, 14, pixels.data());
    device->BeginFrame();
    EXPECT_TRUE(device->CaptureScreenshot(image, 0, 0, w, h, 0, 0));
    // A request at y 0 with height 3 has to read Metal rows kHeight - 3 to kHeight - 1.
    EXPECT_NE(LastLog("getBytes").find("0," + std::to_string(kHeight - h)), std::string::npos) << LastLog("getBytes");
    // Image row 0 (the bottom) holds Metal row H - 1.
    EXPECT_EQ(pixels[0], uint8_t(kHeight - 1));
    // The last image row is the top of the captured area, Metal row kHeight - 3.
    EXPECT_EQ(pixels[size_t(h - 1) * w * 4], uint8_t(kHeight - h));
}

// The same grab is made twice, first without a pass and then with one open; only the second may
// change the destination.
TEST_F(MetalTextures, GrabbingWithoutAnOpenPassLeavesTheDestinationAlone)
{
    RenderSurfaceBase* color = device->CreateRenderColorSurface(51, 8, 8, 1, 1, 2, 0, 0);
    device->CreateColorSurfacePlatform(color, 0);
    auto& destination = static_cast<RenderSurfaceMetal*>(color)->texture->Level(0, 0);
    // Different fills, 0x33 here and 0x77 for the display, show whether the copy took place.
    std::fill(destination.begin(), destination.end(), 0x33);
    std::fill(display->texture->Level(0, 0).begin(), display->texture->Level(0, 0).end(), 0x77);
    device->BeginFrame();
    device->GrabIntoRenderTexture(color, nullptr, 0, 0, 8, 8);
    EXPECT_EQ(destination[0], 0x33);
    const float black[4] = {};
    // Needed to open a pass. The bytes grabbed are still the display's 0x77 fill, not black.
    device->Clear(kGfxClearColor, black, 1, 0);
    device->GrabIntoRenderTexture(color, nullptr, 0, 0, 8, 8);
    EXPECT_EQ(destination[0], 0x77);
    device->DestroyRenderSurface(color);
}

} // namespace
