// Framebuffer objects per attachment combination and per context, deferred
// target binding, resolves, and the purge of surfaces destroyed while
// another context was current.

#include "GLESTestSupport.h"

#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "platform/gles/GlesDisplay.h"

using namespace glestest;

namespace
{
// Checks how framebuffer objects are created, reused, bound and dropped, by comparing the cache's
// counts and handles with what GL reports. Surfaces made through the device go into a target
// setup, and the current cache turns that setup into a framebuffer handle. Which cache is current
// depends on the context: a test makes a context current first and then calls SetupBackBuffer, and
// that order must be kept. Tests destroy their own surfaces, which also removes the framebuffers
// built on them.
class FramebufferGLESTest : public GLESDeviceTest
{
protected:
    // The device works on a local base-class pointer, so the caller's own pointer keeps its old
    // value and must not be used afterwards.
    void Destroy(RenderSurfaceRecordGLES* surface)
    {
        RenderSurfaceBase* base = surface;
        device->DestroyRenderSurface(base);
    }
    // Makes a square surface with one mip level. With texture set to false it passes texture ID 0,
    // as the multisampled resolve source does.
    RenderSurfaceRecordGLES* Color(int size, int samples, bool texture = true)
    {
        const TextureID id = texture ? device->CreateTextureID() : 0;
        return static_cast<RenderSurfaceRecordGLES*>(
            device->CreateRenderColorSurface(id, size, size, samples, 1, kTexDim2D, 0, 0));
    }
};

// The draw buffer setting belongs to a framebuffer object, so the handle has to be bound before
// the query, and it stays bound afterwards. Starting at -1 keeps a failed query apart from
// GL_NONE, which is 0.
GLint BoundDrawBuffer(GLWrapperGLES& w, const FramebufferHandleGLES& handle)
{
    w.BindFramebuffer(0, handle);
    GLint value = -1;
    w.gl.glGetIntegerv(GL_DRAW_BUFFER0, &value);
    return value;
}
} // namespace

TEST_F(FramebufferGLESTest, OneFramebufferPerAttachmentKey)
{
    GfxDeviceGLES& d = MakeDevice();
    FramebufferCacheGLES& cache = *d.GetCurrentFramebufferCache();
    RenderSurfaceRecordGLES* color = Color(8, 1);
    RenderSurfaceRecordGLES* depth =
        static_cast<RenderSurfaceRecordGLES*>(d.CreateRenderDepthSurface(0, 8, 8, 1, kTexDim2D, 2, 0));
    RenderTargetSetupGLES setup;
    setup.color[0] = color;
    setup.depth = depth;
    // The cache may already hold framebuffers from device creation, so the test counts relative to
    // this number.
    const size_t before = cache.CachedFramebufferCount();
    const FramebufferHandleGLES a = cache.GetFramebuffer(setup);
    EXPECT_EQ(cache.GetFramebuffer(setup), a);
    EXPECT_EQ(cache.CachedFramebufferCount(), before + 1);
    setup.mipLevel = 0;
    // Another layer makes another key, so the same two surfaces now have a second framebuffer.
    setup.layer = 2;
    EXPECT_NE(cache.GetFramebuffer(setup), a);
    EXPECT_TRUE(d.Wrapper().CheckFramebufferStatus(a, 1));
    // Both framebuffers use the colour surface, so destroying it removes both, even though the
    // depth surface is still alive.
    Destroy(color);
    EXPECT_EQ(cache.CachedFramebufferCount(), before);
    Destroy(depth);
}

TEST_F(FramebufferGLESTest, CubeFacesAndPlaceholders)
{
    GfxDeviceGLES& d = MakeDevice();
    GLWrapperGLES& w = d.Wrapper();
    FramebufferCacheGLES& cache = *d.GetCurrentFramebufferCache();
    const TextureID id = d.CreateTextureID();
    RenderSurfaceRecordGLES* cube =
        static_cast<RenderSurfaceRecordGLES*>(d.CreateRenderColorSurface(id, 8, 8, 1, 1, kTexDimCube, 0, 0));
    // Valid faces are 0 to 5, from positive X to negative Z. Out-of-range values are clamped to
    // the nearer end: 9 becomes 5 and -3 becomes 0.
    for (int face : {9, -3})
    {
        RenderTargetSetupGLES setup;
        setup.color[0] = cube;
        setup.cubeFace = face;
        w.BindFramebuffer(0, cache.GetFramebuffer(setup));
        GLint attached = 0;
        w.gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                   GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &attached);
        EXPECT_EQ(attached, face == 9 ? GL_TEXTURE_CUBE_MAP_NEGATIVE_Z : GL_TEXTURE_CUBE_MAP_POSITIVE_X) << face;
    }

    RenderSurfaceRecordGLES* placeholder = static_cast<RenderSurfaceRecordGLES*>(
        d.CreateRenderColorSurface(0, 8, 8, 1, 1, kTexDim2D, 0, kSurfaceFlagNoTexture));
    RenderSurfaceRecordGLES* depth = static_cast<RenderSurfaceRecordGLES*>(
        d.CreateRenderDepthSurface(d.CreateTextureID(), 8, 8, 1, kTexDim2D, 2, 0));
    RenderTargetSetupGLES depthOnly;
    depthOnly.color[0] = placeholder;
    depthOnly.depth = depth;
    // A placeholder colour surface leaves its key word at zero, as if no colour were attached.
    EXPECT_EQ(AttachmentKeyGLES::FromSetup(depthOnly).words[0], 0u);
    const FramebufferHandleGLES handle = cache.GetFramebuffer(depthOnly);
    EXPECT_EQ(BoundDrawBuffer(w, handle), GL_NONE);
    EXPECT_TRUE(w.CheckFramebufferStatus(handle, 1));
    // The framebuffers above were bound through the wrapper rather than by setting render targets,
    // so the device is told to forget its remembered state before the surfaces go.
    d.InvalidateState();
    Destroy(cube);
    Destroy(placeholder);
    Destroy(depth);
}

TEST_F(FramebufferGLESTest, AMultisampledSourceResolvesBeforeItScales)
{
    GfxDeviceGLES& d = MakeDevice();
    GLWrapperGLES& w = d.Wrapper();
    FramebufferCacheGLES& cache = *d.GetCurrentFramebufferCache();
    // With scaled multisample blits a single call could do the work, and the count of two below
    // would not apply.
    ASSERT_FALSE(GetGLESCaps().hasScaledMultisampleBlit);
    RenderSurfaceRecordGLES* source = Color(100, 4, false);
    // As large as the source but with one sample, because ES 3.0 resolves a multisampled
    // framebuffer only between identical rectangles.
    RenderSurfaceRecordGLES* temporary = Color(100, 1);
    RenderSurfaceRecordGLES* destination = Color(50, 1);
    ASSERT_EQ(source->samples, 4);
    const FramebufferHandleGLES s = cache.GetFramebufferForColor(source);
    const FramebufferHandleGLES t = cache.GetFramebufferForColor(temporary);
    const FramebufferHandleGLES dst = cache.GetFramebufferForColor(destination);
    w.BindFramebuffer(0, s);
    const float green[4] = {0, 1, 0, 1};
    w.ClearBuffers(GL_COLOR_BUFFER_BIT, green, false, 0, 1.0f);
    InstallTracer(w.gl);
    const int from[4] = {0, 0, 100, 100}, to[4] = {0, 0, 50, 50};
    // The first blit resolves 100 x 100 from source to temporary, and the second scales that to 50
    // x 50 in the destination.
    w.BlitFramebuffer(s, 3, dst, t, from, to, 0);
    EXPECT_EQ(CallCount(kSlot_glBlitFramebuffer), 2);
    // Target 1 is the read binding, which glReadPixels uses. The clear above needed target 0, the
    // draw binding.
    w.BindFramebuffer(1, dst);
    uint8_t pixel[4] = {};
    w.gl.glReadPixels(25, 25, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
    d.InvalidateState();
    for (RenderSurfaceRecordGLES* surface : {source, temporary, destination})
    {
        RenderSurfaceBase* base = surface;
        d.DestroyRenderSurface(base);
    }
}

TEST_F(FramebufferGLESTest, ASurfaceDestroyedUnderAnotherContextIsPurgedThere)
{
    GfxDeviceGLES& d = MakeDevice();
    GlesDisplay* display = GetMainGlesDisplay();
    ASSERT_NE(display, nullptr);
    // Sharing with the display's context makes the colour surface's GL object usable in both.
    // Framebuffer objects are never shared between contexts, so this one needs a cache of its own.
    auto second = EglContext::Create(3, &display->Context());
    ASSERT_NE(second, nullptr);
    RenderSurfaceRecordGLES* color = Color(8, 1);
    const GLContextHandle handle = reinterpret_cast<GLContextHandle>(second->NativeHandle());

    ASSERT_TRUE(second->MakeCurrent());
    d.SetupBackBuffer(reinterpret_cast<void*>(handle));
    EXPECT_EQ(d.Contexts()->Size(), 2u);
    FramebufferCacheGLES* secondCache = d.GetCurrentFramebufferCache();
    const FramebufferHandleGLES foreign = secondCache->GetFramebufferForColor(color);
    EXPECT_EQ(foreign.context, handle);
    const size_t secondCount = secondCache->CachedFramebufferCount();

    ASSERT_TRUE(display->MakeCurrent());
    // The main context is named by the handle value 1 here, while the second one goes by its
    // native handle.
    d.SetupBackBuffer(reinterpret_cast<void*>(uintptr_t(1)));
    EXPECT_NE(d.GetCurrentFramebufferCache(), secondCache);
    RenderSurfaceBase* base = color;
    d.DestroyRenderSurface(base);
    // The framebuffer's name means nothing in the context that is current now, so it cannot be
    // deleted yet. The entry stays counted and is queued for purging.
    EXPECT_EQ(secondCache->CachedFramebufferCount(), secondCount);
    EXPECT_GT(secondCache->PendingPurgeCount(), 0u);

    ASSERT_TRUE(second->MakeCurrent());
    d.SetupBackBuffer(reinterpret_cast<void*>(handle));
    // Coming back to the second context runs the queued purge. glIsFramebuffer also answers for
    // the current context only, so it has to be asked before switching away.
    EXPECT_EQ(secondCache->CachedFramebufferCount(), secondCount - 1);
    EXPECT_EQ(secondCache->PendingPurgeCount(), 0u);
    EXPECT_FALSE(glIsFramebuffer(foreign.name));

    // The main context has to be current again before second goes out of scope and the fixture
    // tears down the device.
    ASSERT_TRUE(display->MakeCurrent());
    d.SetupBackBuffer(reinterpret_cast<void*>(uintptr_t(1)));
}

TEST_F(FramebufferGLESTest, TargetBindingWaitsForTheFirstDrawOrClear)
{
    GfxDeviceGLES& d = MakeDevice();
    GLWrapperGLES& w = d.Wrapper();
    RenderSurfaceRecordGLES* color = Color(8, 1);
    RenderSurfaceSetup setup;
    setup.color[0] = color;
    RenderSurfaceSetup back;
    back.color[0] = d.GetBackBufferColorSurface();
    back.depth = d.GetBackBufferDepthSurface();
    d.SetRenderTargets(setup); // creates its framebuffer once
    // Installed after the first SetRenderTargets, so the calls that create the framebuffer are not
    // counted.
    InstallTracer(w.gl);
    d.SetRenderTargets(back);
    d.SetRenderTargets(setup);
    d.SetRenderTargets(back);
    // Switching targets without drawing binds nothing.
    EXPECT_EQ(CallCount(kSlot_glBindFramebuffer), 0) << TraceText();
    const float blue[4] = {0, 0, 1, 1};
    // The clear is the first operation that needs a target, so it binds the last one set, the back
    // buffer, and the earlier switches leave no trace.
    d.Clear(kGfxClearColor, blue, 1.0f, 0);
    GLint bound = 0;
    w.gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), GetMainGlesDisplay()->Framebuffer());
    RenderSurfaceBase* base = color;
    d.DestroyRenderSurface(base);
}
