// The device end to end on Mesa: creation through the factory, the levels it
// settles on, clears that read back, and the redundant-state filtering of
// its state objects.

#include "GLESTestSupport.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "platform/gles/GlesDisplay.h"

using namespace glestest;

namespace
{
// Drives a whole device through its public calls and checks the outcome in pixels, console text,
// traced calls and GL queries. This value reaches device creation through SelectedAPI, a plain
// function that fits the query's function pointer. The state tests work in pairs: a description
// goes in, a state object comes back, and once it is set State() shows the object in force. The
// fixture owns the current device, and making another deletes the one before.
int g_API = 3;
int SelectedAPI()
{
    return g_API;
}

class GfxDeviceGLESTest : public GLESDeviceTest
{
};
} // namespace

TEST_F(GfxDeviceGLESTest, FactoryCreatesTheShellsLevelAndInitKeepsAnExplicitOne)
{
    GfxDevicePlatformQueries queries;
    queries.selectedRenderingAPI = &SelectedAPI;
    SetGfxDevicePlatformQueries(queries);
    GfxDeviceFactory factory;
    factory.createRealDevice = [](int renderer, bool) { return CreateGfxDeviceGLES(renderer); };
    SetGfxDeviceFactory(factory);
    {
        // Must be listening before the device is created, since the lines checked below are
        // printed during creation.
        ConsoleCapture console;
        GfxDevice* real = CreateRealGfxDevice(kGfxRendererOpenGLES3x, false);
        ASSERT_NE(real, nullptr);
        // Hands ownership to the fixture, which deletes the device later. The downcast holds
        // because the factory above returns what CreateGfxDeviceGLES makes.
        device = static_cast<GfxDeviceGLES*>(real);
        EXPECT_EQ(device->GetContextLevel(), 2);
        EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
        EXPECT_NE(console.text().find("Renderer: llvmpipe"), std::string::npos) << console.text();
        EXPECT_NE(console.text().find("GLES:     3\n"), std::string::npos);
        EXPECT_NE(console.text().find("Context level  <OpenGL ES 3.0>"), std::string::npos) << console.text();
    }
    // The factory and the queries are global, so both are reset to defaults for whatever runs
    // next. It also means the level 4 below can only come from the argument.
    SetGfxDeviceFactory(GfxDeviceFactory());
    SetGfxDevicePlatformQueries(GfxDevicePlatformQueries());
    MakeDevice(4);
    EXPECT_EQ(device->GetContextLevel(), 4);
    EXPECT_EQ(GetGraphicsCaps().gles.deviceLevel, 4);
}

TEST_F(GfxDeviceGLESTest, ClearReadsBackThroughTheBackBuffer)
{
    // Level 1 (the ES 2.0 path the sample run takes) first, then level 2.
    {
        // The reference is good only inside this block: the MakeDevice call after it deletes this
        // device.
        GfxDeviceGLES& es2 = MakeDevice(1);
        EXPECT_EQ(es2.GetRenderer(), kGfxRendererOpenGLES20);
        es2.BeginFrame();
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        es2.Clear(kGfxClearAll, green, 1.0f, 0);
        uint8_t pixel[4] = {};
        // Read before the frame is ended and presented, as a back buffer's content is not
        // guaranteed after a present.
        ASSERT_TRUE(es2.ReadPixels(0, 0, 1, 1, pixel));
        EXPECT_EQ(pixel[1], 255);
        // ES 2.0 uploads name the format as the internal format.
        EXPECT_EQ(es2.Wrapper().Translation().FormatDesc(3).format, GLenum(GL_RGBA));
        es2.EndFrame();
    }
    GfxDeviceGLES& d = MakeDevice();
    d.BeginFrame();
    const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    d.Clear(kGfxClearAll, color, 1.0f, 0);
    uint8_t pixel[4] = {};
    ASSERT_TRUE(d.ReadPixels(3, 4, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 255);
    // 0.5 * 255 = 127.5, which rounds up to 128. The halfway value also tells a real clear from
    // channels that are merely all on or all off.
    EXPECT_EQ(pixel[1], 128);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);
    d.EndFrame();
    d.PresentFrame();
    GlesDisplay* display = GetMainGlesDisplay();
    ASSERT_NE(display, nullptr);
    // Four bytes per pixel. The size is asserted first so that the index below stays in range.
    ASSERT_EQ(display->LastFrame().size(), size_t(display->Width() * display->Height() * 4));
    // Byte 1 is the green channel of the first pixel, so the 128 from the clear made it through
    // the present.
    EXPECT_EQ(display->LastFrame()[1], 128);
}

TEST_F(GfxDeviceGLESTest, StateObjectsAreSharedAndSettingThemTwiceIssuesNothing)
{
    GfxDeviceGLES& d = MakeDevice();
    GfxBlendState additive;
    additive.srcBlend = 1;
    additive.dstBlend = 1;
    DeviceBlendState* a = d.CreateBlendState(additive);
    EXPECT_EQ(d.CreateBlendState(additive), a);
    // Installed after the object is created, so the trace holds only what setting it issues.
    InstallTracer(d.Wrapper().gl);
    d.SetBlendState(a);
    EXPECT_FALSE(TracedCalls().empty());
    TracedCalls().clear();
    d.SetBlendState(a);
    EXPECT_TRUE(TracedCalls().empty()) << TraceText();

    // A first target that writes nothing is the default blend state, so two
    // such descriptions share one object.
    GfxBlendState masked1, masked2;
    masked1.renderTargetWriteMask = 0;
    masked2.renderTargetWriteMask = 0;
    // The two descriptions now differ, but only in a blend factor that has no effect when nothing
    // is written.
    masked2.srcBlend = 5;
    d.SetBlendState(d.CreateBlendState(masked1));
    // Taken from the state in force after the set, since that is the object later sets are
    // compared with.
    const DeviceBlendStateGLES* first = d.State().currentBlendState;
    d.SetBlendState(d.CreateBlendState(masked2));
    EXPECT_EQ(d.State().currentBlendState, first);
    EXPECT_EQ(first, d.State().defaultBlendState);

    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    DeviceStencilState* s = d.CreateStencilState(stencil);
    d.SetStencilState(s, 3);
    // Drops the calls of the first stencil set, so anything left in the list comes from the
    // repeat.
    TracedCalls().clear();
    d.SetStencilState(s, 3);
    EXPECT_TRUE(TracedCalls().empty());

    GfxRasterState raster;
    raster.depthBias = 2;
    d.SetGlobalDepthBias(1.5f, 0.0f);
    d.SetRasterState(d.CreateRasterState(raster));
    // 2 from the state plus 1.5 global comes to 3, the fraction being dropped.
    EXPECT_EQ(d.State().currentRasterState->sourceState.depthBias, 3);
}

TEST_F(GfxDeviceGLESTest, AForcedCullModeEndsOnTheStateAskedForWithTheGlobalBiasAddedOnce)
{
    GfxDeviceGLES& d = MakeDevice();
    GfxRasterState front;
    front.cullMode = 1;
    front.depthBias = 2;
    front.slopeScaledDepthBias = 0.5f;
    d.SetGlobalDepthBias(1.5f, 0.25f);
    d.SetRasterState(d.CreateRasterState(front));
    // Looks the current state up anew on each use, because forcing a cull mode may put another
    // object in its place.
    auto applied = [&] { return d.State().currentRasterState->sourceState; };
    struct Expect
    {
        // The force is the argument, with -1 for none; the rest is what must then be in force. The
        // bias is 2 + 1.5, kept as 3, and the slope 0.5 + 0.25 = 0.75. Adding the global slope a
        // second time would give 1.0.
        int force, cull, bias;
        float slope;
    };
    // Each force, then back to none: the bias is never added twice and the
    // state's own cull mode returns.
    for (const Expect& e : {Expect{0, 0, 3, 0.75f}, Expect{-1, 1, 3, 0.75f}, Expect{2, 2, 3, 0.75f},
                            Expect{0, 0, 3, 0.75f}, Expect{-1, 1, 3, 0.75f}})
    {
        SCOPED_TRACE(e.force);
        d.SetForceCullMode(e.force);
        EXPECT_EQ(applied().cullMode, e.cull);
        EXPECT_EQ(applied().depthBias, e.bias);
        EXPECT_FLOAT_EQ(applied().slopeScaledDepthBias, e.slope);
    }
    // The last row lifted the force, so GL itself must be back on the state's own mode, 1, which
    // is front.
    GLint face = 0;
    d.Wrapper().gl.glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(GLenum(face), GLenum(GL_FRONT));
}

TEST_F(GfxDeviceGLESTest, ScissorAndFrontFaceFollowTheirFlags)
{
    GfxDeviceGLES& d = MakeDevice();
    InstallTracer(d.Wrapper().gl);
    d.SetScissorRect(RectInt{0, 0, 4, 4});
    // Another rectangle, but the scissor test is already on, so no second glEnable goes out.
    d.SetScissorRect(RectInt{1, 1, 4, 4});
    EXPECT_EQ(CallCount(kSlot_glEnable), 1);
    d.DisableScissor();
    d.DisableScissor();
    EXPECT_EQ(CallCount(kSlot_glDisable), 1);
    GLint face = 0;
    d.SetMirroredTransform(true);
    d.Wrapper().gl.glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(face, GL_CCW);
    // The flags combine: mirroring alone gives counter-clockwise, and inverting on top of it turns
    // the front face to clockwise.
    d.SetInvertCulling(true);
    d.Wrapper().gl.glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(face, GL_CW);
}

TEST_F(GfxDeviceGLESTest, ThreadableOperationsAnswerFromTheContext)
{
    GfxDeviceGLES& d = MakeDevice();
    GfxThreadableDevice& threadable = d;
    d.BeginFrame();
    const float black[4] = {0, 0, 0, 1};
    d.Clear(kGfxClearColor, black, 1.0f, 0);
    // The active framebuffer is the display's own object, which stands as the back buffer on a
    // display without a window surface.
    EXPECT_EQ(threadable.GetActiveFramebuffer(), GetMainGlesDisplay()->Framebuffer());
    // Line smoothing is a desktop capability: an ES context gets no call.
    InstallTracer(d.Wrapper().gl);
    threadable.SetLineAntialiasing(true);
    EXPECT_TRUE(TracedCalls().empty()) << TraceText();
    // Ownership: the context leaves this thread and comes back.
    d.ReleaseThreadOwnership();
    EXPECT_EQ(EglContext::Current(), nullptr);
    // Needed before EndFrame and the fixture's delete, which come after it on this thread.
    d.AcquireThreadOwnership();
    EXPECT_NE(EglContext::Current(), nullptr);
    d.EndFrame();
}
