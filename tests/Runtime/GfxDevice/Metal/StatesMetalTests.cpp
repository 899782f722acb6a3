// Fixed-function states, samplers and render pipeline states as the device
// hands them to Metal.

#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"

namespace
{
using MetalStates = MetalDeviceFixture;

// Code 2 is "less": stencil keeps it, while depth turns it into "greater" because reversed depth
// puts near at 1 and far at 0. In the same way 4, less or equal, becomes greater or equal, and 5,
// greater, becomes less.
TEST(MetalStateTables, DepthIsReversedAndStencilIsNot)
{
    EXPECT_EQ(ReversedDepthCompareMetal(2), metal::CompareGreater);
    EXPECT_EQ(ReversedDepthCompareMetal(4), metal::CompareGreaterEqual);
    EXPECT_EQ(ReversedDepthCompareMetal(5), metal::CompareLess);
    EXPECT_EQ(StencilCompareMetal(2), metal::CompareLess);
    EXPECT_EQ(StencilOperationMetal(1), metal::StencilZero);
    EXPECT_EQ(BlendFactorMetal(10), metal::BlendFactorOneMinusSourceAlpha);
    EXPECT_EQ(BlendOperationMetal(20), metal::BlendOperationAdd);
}

// Tries the four combinations of system version and inverted projection on a bare cache, then
// checks that a device picks the version up from its shell.
TEST(MetalStateTables, SystemsBefore81SwapTheStencilFacesWithTheProjection)
{
    metal::Ref<metal::Device> device = metal::SystemDefaultDevice();
    GfxStencilState stencil;
    stencil.stencilEnable = true;
    // The faces need different functions, or a swap could not be seen.
    stencil.stencilFuncFront = 2;
    stencil.stencilFuncBack = 5;
    for (bool before81 : {false, true})
    {
        // A fresh cache for each version, so that no state built under the other setting can be
        // found again.
        StateCacheMetal cache;
        cache.SetSwapStencilFaces(before81);
        for (bool invert : {false, true})
        {
            DepthStencilKeyMetal key;
            // Clears padding as well as fields, so that keys with equal fields are also equal byte
            // for byte.
            std::memset(&key, 0, sizeof(key));
            key.stencil = cache.CreateStencilState(stencil);
            key.invertProjection = invert;
            key.hasDepth = key.hasStencil = 1;
            const auto& state = cache.GetDepthStencilState(*device, key);
            ASSERT_TRUE(state && state->hasFront && state->hasBack);
            // One combination of the four swaps: an older system with an inverted projection.
            // Front then carries function 5 and back carries 2.
            const bool swapped = before81 && invert;
            EXPECT_EQ(state->front.stencilCompareFunction, StencilCompareMetal(swapped ? 5 : 2))
                << before81 << invert;
            EXPECT_EQ(state->back.stencilCompareFunction, StencilCompareMetal(swapped ? 2 : 5));
        }
    }
    // The device takes the system version from the shell.
    TestMetalShell::Install();
    // Works on a copy of the installed hooks, so that one answer changes and the rest stay as
    // Install made them.
    MetalShellHooks hooks = GetMetalShellHooks();
    hooks.systemVersion81OrLater = [] { return false; };
    SetMetalShellHooks(hooks);
    {
        // The version hook must be in place before the device is constructed. The scope ends this
        // device before Install replaces the queue it was given.
        GfxDeviceMetal old(device, TestMetalShell::Get().queue);
        EXPECT_TRUE(old.GetStateCache().SwapsStencilFaces());
    }
    // Install sets no version hook, and without one the device does not swap the faces.
    TestMetalShell::Install();
    {
        GfxDeviceMetal later(device, TestMetalShell::Get().queue);
        EXPECT_FALSE(later.GetStateCache().SwapsStencilFaces());
    }
    // No fixture cleans up here, so the shell is removed and pending work completed by hand, after
    // both devices are gone.
    TestMetalShell::Remove();
    metal::CompletePending();
}

TEST_F(MetalStates, DepthStatesAreCachedLabelledAndSetOnlyWithADepthAttachment)
{
    MakePrograms();
    VertexDeclaration* decl = PositionDeclaration();
    GfxBuffer* vb = MakeVertices();
    GfxDepthState less;
    less.depthFunc = 2;
    device->SetDepthState(device->CreateDepthState(less));
    // Equal descriptions give back the same pointer, so states can be compared by address.
    EXPECT_EQ(device->CreateDepthState(less), device->CreateDepthState(less));
    device->SetStencilState(device->CreateStencilState(GfxStencilState()), 3);
    SetShaders(nullptr, nullptr);
    Draw(vb, decl);
    // The draw has opened the pass, so there is an encoder to inspect.
    ASSERT_TRUE(device->GetRenderEncoder());
    const auto& state = device->GetRenderEncoder()->depthStencil;
    ASSERT_TRUE(state);
    EXPECT_EQ(state->label, "DepthState_#0");
    // The "less" asked for arrives as "greater", since depth is reversed.
    EXPECT_EQ(state->depthCompareFunction, metal::CompareGreater);
    EXPECT_TRUE(state->depthWriteEnabled);
    EXPECT_EQ(device->GetRenderEncoder()->stencilReference, 3u);

    // A colour-only target: the state is built (write off) but not set; the
    // reference still is.
    RenderSurfaceBase* color = device->CreateRenderColorSurface(7, 16, 16, 1, 1, 2, 0, 0);
    ASSERT_TRUE(device->CreateColorSurfacePlatform(color, 0));
    RenderSurfaceSetup setup;
    setup.color[0] = color;
    device->SetRenderTargets(setup);
    // Cleared after the switch of target, so the counts below belong to the draw alone.
    metal::ClearLog();
    Draw(vb, decl);
    // The same depth and stencil settings give a second state because the cache key also says
    // whether depth and stencil are attached.
    EXPECT_EQ(CountLog("newDepthStencilState DepthState_#1"), 1u);
    EXPECT_EQ(CountLog("setDepthStencilState"), 0u);
    // The new pass has its own encoder, which must be told the reference again although its value
    // did not change.
    EXPECT_EQ(CountLog("setStencilReferenceValue 3"), 1u);
    EXPECT_FALSE(device->GetStateCache().DepthStencilCount() < 2);
    // An empty setup takes the colour surface out of use before it is destroyed.
    device->SetRenderTargets(RenderSurfaceSetup());
    device->DestroyRenderSurface(color);
    device->DeleteBuffer(vb);
    device->DestroyGpuProgram(vertex);
    device->DestroyGpuProgram(fragment);
}

TEST_F(MetalStates, RasterStateReachesTheEncoderOnlyWhenItChanged)
{
    MakePrograms();
    VertexDeclaration* decl = PositionDeclaration();
    GfxBuffer* vb = MakeVertices();
    GfxRasterState r;
    r.cullMode = 2;
    // This bias and the global one set below are added together, so both are given values that can
    // be told apart in the sum.
    r.depthBias = 2;
    DeviceRasterState* raster = device->CreateRasterState(r);
    device->SetRasterState(raster);
    device->SetGlobalDepthBias(1.0f, 0.5f);
    SetShaders(nullptr, nullptr);
    Draw(vb, decl);
    EXPECT_EQ(device->GetRenderEncoder()->cullMode, metal::CullModeBack);
    // State and global bias add up to 2 + 1 and are negated for reversed depth, giving -3. The
    // state sets no slope, so the global 0.5 alone gives -0.5.
    EXPECT_EQ(device->GetRenderEncoder()->depthBias, -3.0f);
    EXPECT_EQ(device->GetRenderEncoder()->slopeScale, -0.5f);
    EXPECT_EQ(device->GetRenderEncoder()->winding, metal::WindingClockwise);
    metal::ClearLog();
    // Setting the same object again must not send the cull mode a second time, even though another
    // draw follows.
    device->SetRasterState(raster);
    Draw(vb, decl);
    EXPECT_EQ(CountLog("setCullMode"), 0u);
    // Inverted culling is kept apart from the raster state: the object stays the same, yet the
    // next draw must send the other winding.
    device->SetInvertCulling(true);
    Draw(vb, decl);
    EXPECT_EQ(device->GetRenderEncoder()->winding, metal::WindingCounterClockwise);
    device->DeleteBuffer(vb);
    device->DestroyGpuProgram(vertex);
    device->DestroyGpuProgram(fragment);
}

TEST_F(MetalStates, SamplersFollowTheTextureSettings)
{
    MakePrograms();
    const uint8_t pixel[4] = {1, 2, 3, 4};
    device->UploadTexture2D(5, 2, pixel, 4, 1, 1, 4, 1, 0, 0, 0);
    GfxTextureParams params;
    params.filter = 1;
    params.wrap = 1;
    // Above Metal's limit of 16 on purpose; the sampler's descriptor below must show the clamped
    // value.
    params.anisotropy = 32;
    device->SetTextureParams(5, params);
    SetShaders(nullptr, nullptr);
    // Texture slot 2, sampler slot 2 and texture id 5.
    GfxTextureBinding binding{2, 2, 5};
    device->SetTextures(kShaderFragment, 1, &binding);
    // Binding reaches the encoder at once, so the sampler can be inspected before a draw.
    const auto& sampler = device->GetRenderEncoder()->fragmentSamplers[2];
    ASSERT_TRUE(sampler);
    EXPECT_EQ(sampler->label, "Sampler_flt1_wrap1");
    EXPECT_EQ(sampler->descriptor.maxAnisotropy, 16);
    EXPECT_EQ(sampler->descriptor.sAddressMode, metal::SamplerAddressModeClampToEdge);
    EXPECT_TRUE(device->GetRenderEncoder()->fragmentTextures[2]);
    // After the first draw has re-applied the state, the same id again binds
    // nothing.
    GfxBuffer* vb = MakeVertices();
    Draw(vb, PositionDeclaration());
    metal::ClearLog();
    // Slot 2 already holds id 5, so nothing may be sent to the encoder.
    device->SetTextures(kShaderFragment, 1, &binding);
    EXPECT_EQ(CountLog("setFragmentTexture"), 0u);
    // Unknown ids bind nothing.
    GfxTextureBinding unknown{3, 3, 999};
    device->SetTextures(kShaderFragment, 1, &unknown);
    EXPECT_EQ(CountLog("setFragmentTexture"), 0u);
    device->DeleteBuffer(vb);
    device->DestroyGpuProgram(vertex);
    device->DestroyGpuProgram(fragment);
}

using MetalPipelines = MetalDeviceFixture;

// A pipeline depends on the format of its target, so a linear and an sRGB surface drawn with the
// same programs and state need one each.
TEST_F(MetalPipelines, LinearAndSRGBTargetsGetTwoPipelineStates)
{
    MakePrograms();
    VertexDeclaration* decl = PositionDeclaration();
    GfxBuffer* vb = MakeVertices();
    RenderSurfaceBase* linear = device->CreateRenderColorSurface(11, 16, 16, 1, 1, 2, 0, 0);
    // Apart from the id, this differs from the linear surface in the last argument alone, where 4
    // asks for sRGB.
    RenderSurfaceBase* srgb = device->CreateRenderColorSurface(12, 16, 16, 1, 1, 2, 0, 4);
    device->CreateColorSurfacePlatform(linear, 0);
    device->CreateColorSurfacePlatform(srgb, 0);
    // The linear target comes round again to show that its first pipeline is found and not
    // rebuilt: three draws, two states.
    for (RenderSurfaceBase* target : {linear, srgb, linear})
    {
        RenderSurfaceSetup setup;
        setup.color[0] = target;
        device->SetRenderTargets(setup);
        SetShaders(nullptr, nullptr);
        Draw(vb, decl);
    }
    EXPECT_EQ(device->GetPipelineCache().Size(), 2u);
    EXPECT_EQ(CountLog("newRenderPipelineState"), 2u);
    device->SetRenderTargets(RenderSurfaceSetup());
    device->DestroyRenderSurface(linear);
    device->DestroyRenderSurface(srgb);
    device->DeleteBuffer(vb);
    device->DestroyGpuProgram(vertex);
    device->DestroyGpuProgram(fragment);
    // A cached pipeline is tied to its programs, so destroying them must remove its entry as well.
    EXPECT_EQ(device->GetPipelineCache().Size(), 0u);
}

TEST_F(MetalPipelines, BlendingIsOffOnlyForThePassThroughEntryWithAllChannels)
{
    MakePrograms();
    VertexDeclaration* decl = PositionDeclaration();
    GfxBuffer* vb = MakeVertices();
    // The masks are the one thing that differs between the two states: 15 writes all four
    // channels, 7 leaves one out.
    for (uint8_t mask : {uint8_t(7), uint8_t(15)})
    {
        GfxBlendState b;
        b.renderTargetWriteMask = mask;
        device->SetBlendState(device->CreateBlendState(b));
        SetShaders(nullptr, nullptr);
        Draw(vb, decl);
        const auto& pipeline = device->GetRenderEncoder()->pipeline;
        ASSERT_TRUE(pipeline);
        // Blend factors that pass the source through make blending needless, but with a channel
        // masked out it stays enabled.
        EXPECT_EQ(pipeline->colorAttachments[0].blendingEnabled, mask == 7) << int(mask);
        if (mask == 7)
        {
            EXPECT_EQ(pipeline->colorAttachments[0].writeMask, 7u);
        }
    }
    device->DeleteBuffer(vb);
    device->DestroyGpuProgram(vertex);
    device->DestroyGpuProgram(fragment);
}

// The program reads a colour that the declaration does not supply. The gap is filled from a small
// buffer that gives every vertex the same value, so the draw stays valid.
TEST_F(MetalPipelines, AMissingChannelReadsTheFourOnesBufferAtAConstantStep)
{
    MakePrograms(true);
    VertexDeclaration* decl = PositionDeclaration(); // no colour channel
    GfxBuffer* vb = MakeVertices();
    GpuProgramParamSet params;
    // This takes vertex buffer index 0 and so pushes the vertex streams up by one.
    params.AddConstantBuffer("Globals", 64, 0);
    params.Finalize();
    SetShaders(&params, nullptr);
    Draw(vb, decl);
    const auto& encoder = device->GetRenderEncoder();
    const auto& pipeline = encoder->pipeline;
    ASSERT_TRUE(pipeline);
    // One constant buffer: streams start at buffer 1, the default at 1 + 4.
    EXPECT_EQ(pipeline->attributes[1].bufferIndex, 5u);
    EXPECT_EQ(pipeline->attributes[1].format, metal::VertexFormatFloat4);
    // A constant step means the attribute does not advance with the vertex; the 16-byte stride is
    // the size of one float4.
    EXPECT_EQ(pipeline->layouts[5].stepFunction, metal::StepFunctionConstant);
    EXPECT_EQ(pipeline->layouts[5].stride, 16u);
    EXPECT_EQ(pipeline->layouts[1].stride, 12u);
    // Asserted first, because at() throws when the index is not bound.
    ASSERT_TRUE(encoder->vertexBuffers.count(5));
    EXPECT_EQ(encoder->vertexBuffers.at(5).buffer.get(), device->GetDefaultAttributeBuffer().get());
    const float* ones = reinterpret_cast<const float*>(device->GetDefaultAttributeBuffer()->bytes.data());
    // The fourth float stands for the alpha of an absent colour, the component that a
    // three-component default would miss.
    EXPECT_EQ(ones[3], 1.0f);
    device->DeleteBuffer(vb);
    device->DestroyGpuProgram(vertex);
    device->DestroyGpuProgram(fragment);
}

TEST_F(MetalPipelines, AFailedPipelineIsReportedOnceAndCached)
{
    ConsoleCapture console;
    MakePrograms();
    VertexChannelLayout layout{};
    layout.channels[0] = {0, 0, 1, 1}; // half with one component: invalid
    VertexDeclaration* decl = device->GetVertexDeclaration(layout);
    GfxBuffer* vb = MakeVertices();
    // Three draws with the same invalid layout: if the failure were not remembered, each one would
    // try to build the pipeline and log the error again.
    for (int i = 0; i < 3; ++i)
    {
        SetShaders(nullptr, nullptr);
        Draw(vb, decl);
    }
    EXPECT_EQ(console.Count("Metal: Error creating pipeline state: Invalid vertex descriptor\n"
                            "vertex attribute has an invalid format\n"),
              1u);
    EXPECT_EQ(CountLog("newRenderPipelineState"), 1u);
    // Without a pipeline the draw is dropped, not sent with whatever was bound before.
    EXPECT_EQ(CountLog("drawPrimitives"), 0u);
    device->DeleteBuffer(vb);
    device->DestroyGpuProgram(vertex);
    device->DestroyGpuProgram(fragment);
}

TEST_F(MetalPipelines, TheFinalBlitIsRebuiltOnlyWhenThePixelFormatChanges)
{
    metal::TextureDescriptor d;
    d.pixelFormat = metal::PixelFormatBGRA8Unorm;
    d.width = 32;
    d.height = 32;
    // The first two textures differ in size alone, 32 x 32 and 64 x 32; the third keeps the
    // second's size and changes the format.
    auto a = mtl->newTextureWithDescriptor(d);
    d.width = 64;
    auto b = mtl->newTextureWithDescriptor(d);
    d.pixelFormat = metal::PixelFormatRGBA16Float;
    auto c = mtl->newTextureWithDescriptor(d);
    EXPECT_TRUE(device->PrepareFinalBlit(a));
    EXPECT_TRUE(device->PrepareFinalBlit(b));
    EXPECT_EQ(device->GetFinalBlit().PipelinesMade(), 1);
    EXPECT_TRUE(device->PrepareFinalBlit(c));
    // PipelinesMade is a running total: one for BGRA8, which served both sizes, and one more for
    // the half-float format.
    EXPECT_EQ(device->GetFinalBlit().PipelinesMade(), 2);
    EXPECT_EQ(device->GetFinalBlit().GetPipeline()->label, "Final Blit");
    EXPECT_EQ(device->GetFinalBlit().GetPipeline()->colorFormats[0], uint64_t(metal::PixelFormatRGBA16Float));

    const uint8_t pixel[4] = {};
    device->UploadTexture2D(21, 2, pixel, 4, 1, 1, 4, 1, 0, 0, 0);
    metal::ClearLog();
    device->DrawFinalBlit(21);
    // Six indices draw a quad as two triangles.
    EXPECT_EQ(CountLog("drawIndexedPrimitives 3 6 0"), 1u);
    EXPECT_EQ(CountLog("setFragmentTexture"), 1u);
}
} // namespace
