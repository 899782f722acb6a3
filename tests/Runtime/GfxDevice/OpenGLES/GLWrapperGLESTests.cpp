// The wrapper on Mesa: entry points, extension queries, error reports and
// the state cache's skip rules, traced over every slot of the table.

#include "GLESTestSupport.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "tests/support/LogCapture.h"

using namespace glestest;

namespace
{
// Checks the GL wrapper against three views of the same action: the traced calls, the wrapper's
// own getters and the state GL itself reports. Where a test needs filled entry points it makes a
// device first, and installs the tracer only afterwards, because the tracer wraps filled slots
// only. The trace is one static list shared by all tables, so a test clears it just before the
// step it counts. Tests that swap an error slot or a capability flag put it back before they end.
class GLWrapperGLESTest : public GLESDeviceTest
{
};

std::vector<GLenum> g_QueuedErrors;
// Stands in for glGetError: hands out the queued codes from the front, one per call, then
// GL_NO_ERROR, so a loop that drains errors comes to an end. It is a free function over a global
// queue because the slot holds a bare function pointer.
GLenum GL_APIENTRY FakeGetError()
{
    if (g_QueuedErrors.empty())
        return GL_NO_ERROR;
    const GLenum e = g_QueuedErrors.front();
    g_QueuedErrors.erase(g_QueuedErrors.begin());
    return e;
}
} // namespace

TEST_F(GLWrapperGLESTest, CoreEntryPointsComeFromTheLibraryAndSuffixedOnesOnlyWhenListed)
{
    GfxDeviceGLES& d = MakeDevice();
    const GLFunctionsGLES& gl = d.Wrapper().gl;
    EXPECT_NE(gl.glUseProgram, nullptr);
    EXPECT_NE(gl.glDrawElementsBaseVertex, nullptr);
    EXPECT_NE(gl.glCompressedTexImage3D, nullptr);
    // Desktop-only names are not in the ES library.
    EXPECT_EQ(gl.glPolygonMode, nullptr);
    EXPECT_EQ(gl.glClearDepth, nullptr);
    // Listed: GL_EXT_debug_label resolves through EGL.
    EXPECT_TRUE(d.Wrapper().QueryExtension("GL_EXT_debug_label"));
    EXPECT_NE(gl.glLabelObjectEXT, nullptr);
    // EGL may return a non-null pointer even for a function nobody implements, so a made-up
    // suffixed name has to be turned down by other means than its address.
    EXPECT_EQ(GLWrapperGLES::ResolveEntryPoint("glBogusFooEXT"), nullptr);
}

TEST_F(GLWrapperGLESTest, ExtensionQueriesMatchWholeNamesAndHonourNoExtensions)
{
    GfxDeviceGLES& d = MakeDevice();
    GLWrapperGLES& w = d.Wrapper();
    EXPECT_TRUE(w.QueryExtension("GL_EXT_texture_rg"));
    // A prefix of the name above: a plain substring search would find it inside GL_EXT_texture_rg
    // and wrongly answer true.
    EXPECT_FALSE(w.QueryExtension("GL_EXT_texture"));
    const std::string all = w.GetExtensionString();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0], ' ');
    // The argument arrives after the device exists, so the query has to look at the arguments on
    // each call and not only at creation.
    SetArguments({"-no-extensions"});
    EXPECT_FALSE(w.QueryExtension("GL_EXT_texture_rg"));
    EXPECT_FALSE(w.QueryExtension("GL_KHR_debug"));
}

TEST_F(GLWrapperGLESTest, TwelveQueuedErrorsGiveElevenReportsAndTheStopLine)
{
    GfxDeviceGLES& d = MakeDevice();
    GLWrapperGLES& w = d.Wrapper();
    auto real = w.gl.glGetError;
    w.gl.glGetError = &FakeGetError;
    g_QueuedErrors.assign(12, GL_INVALID_ENUM);
    // One code differs from the rest, so its message must be counted exactly once among the
    // eleven.
    g_QueuedErrors[0] = GL_OUT_OF_MEMORY;
    {
        LogCapture log;
        ConsoleCapture console;
        EXPECT_FALSE(w.CheckGLError("OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__));
        EXPECT_EQ(log.Entries().size(), 11u);
        EXPECT_EQ(log.Count("OPENGL NATIVE PLUG-IN ERROR: GL_OUT_OF_MEMORY: Not enough memory left to execute command"),
                  1u);
        EXPECT_NE(console.text().find("GLES: error count exceeds 10, stop reporting errors\n"), std::string::npos);
        // Eleven of the twelve codes were taken: the eleventh is the first to pass the limit of
        // 10, is still reported, and ends the loop without draining the last one.
        EXPECT_EQ(g_QueuedErrors.size(), 1u);
        // Overwrites the leftover code, so the next check meets a single value that has no message
        // of its own.
        g_QueuedErrors = {0x9999};
        log.Clear();
        EXPECT_FALSE(w.CheckGLError(nullptr, __FILE__, __LINE__));
        EXPECT_EQ(log.Count("Unknown error"), 1u);
        EXPECT_TRUE(w.CheckGLError(nullptr, __FILE__, __LINE__));
    }
    // TearDown deletes the device after this body, so the true entry point must be back in the
    // slot by then.
    w.gl.glGetError = real;
}

TEST_F(GLWrapperGLESTest, SetContextRefusesTheNoContextSentinel)
{
    GLWrapperGLES w;
    EXPECT_EQ(w.GetContext(), kGLNoContext);
    EXPECT_TRUE(w.SetContext(42));
    EXPECT_FALSE(w.SetContext(kGLNoContext));
    // The refused call leaves the earlier handle in place.
    EXPECT_EQ(w.GetContext(), 42u);
}

TEST_F(GLWrapperGLESTest, StateCacheDropsRedundantCalls)
{
    GfxDeviceGLES& d = MakeDevice();
    GLWrapperGLES& w = d.Wrapper();
    InstallTracer(w.gl);
    const GLuint program = w.gl.glCreateProgram();
    // Drops the glCreateProgram call made through the traced table, so only what follows is
    // counted.
    TracedCalls().clear();
    w.UseProgram(program, false);
    w.UseProgram(program, false);
    EXPECT_EQ(CallCount(kSlot_glUseProgram), 1);

    TracedCalls().clear();
    w.Enable(kGLCapBlend);
    w.Enable(kGLCapBlend);
    w.Disable(kGLCapBlend);
    w.Disable(kGLCapBlend);
    // Four requests but two changes: the first Enable and the first Disable get through, the
    // repeats do not.
    EXPECT_EQ(CallCount(kSlot_glEnable) + CallCount(kSlot_glDisable), 2);

    // The same name on the same unit is not bound again, whatever the dimension.
    GLuint texture = 0;
    w.gl.glGenTextures(1, &texture);
    TracedCalls().clear();
    w.BindTextureOnUnit(3, texture, kTexDim2D);
    w.BindTextureOnUnit(3, texture, kTexDimCube);
    EXPECT_EQ(CallCount(kSlot_glBindTexture), 1);

    // Deleting the current program unbinds it first.
    uint32_t name = program;
    TracedCalls().clear();
    w.DeleteProgram(name);
    EXPECT_EQ(name, kGLDeletedName);
    EXPECT_EQ(w.GetProgram(), 0u);
    EXPECT_EQ(TraceText(), "glUseProgram glDeleteProgram ");
    // The first delete overwrote the name with kGLDeletedName, so a second delete with the same
    // variable adds nothing to the trace.
    w.DeleteProgram(name);
    EXPECT_EQ(TraceText(), "glUseProgram glDeleteProgram ");
}

TEST_F(GLWrapperGLESTest, StencilStateRepeatIssuesNothingEvenWithCachingOff)
{
    GfxDeviceGLES& d = MakeDevice();
    GLStencilDesc desc = {1, 0xFF, 0x0F, 0, 3, 2, 0, 0, 3, 2, 0, 0};
    GLStencilStateGLES state;
    ConvertStencilDesc(desc, state);
    // A wrapper caches nothing until its first state reset; stencil state
    // is compared all the same.
    GLWrapperGLES fresh;
    // Copying the table gives this wrapper working entry points on the device's context, while its
    // cached state stays untouched.
    fresh.gl = d.Wrapper().gl;
    ASSERT_FALSE(fresh.CachingEnabled());
    InstallTracer(fresh.gl);
    fresh.ApplyStencilState(&state, 5);
    // One call for each face, front and back.
    EXPECT_EQ(CallCount(kSlot_glStencilFuncSeparate), 2);
    TracedCalls().clear();
    fresh.ApplyStencilState(&state, 5);
    EXPECT_TRUE(TracedCalls().empty()) << TraceText();
    // Other setters issue their call every time while caching is off.
    fresh.SetCullMode(2);
    fresh.SetCullMode(2);
    EXPECT_EQ(CallCount(kSlot_glCullFace), 2);
    GLint ref = 0;
    fresh.gl.glGetIntegerv(GL_STENCIL_REF, &ref);
    EXPECT_EQ(ref, 5);
    // The other wrapper changed the shared context without this device's cache knowing, so the
    // cached state has to be dropped before the device is used again.
    d.InvalidateState();
}

TEST_F(GLWrapperGLESTest, BaseVertexDrawsFallBackWithoutTheCapability)
{
    GfxDeviceGLES& d = MakeDevice();
    GLWrapperGLES& w = d.Wrapper();
    const uint16_t indices[3] = {0, 1, 2};
    const uint32_t buffer = w.CreateBuffer(kGLBufferElementArray, sizeof(indices), indices, GL_STATIC_DRAW);
    // With an element buffer bound, GL reads the index argument as an offset into it and not as a
    // client pointer.
    w.BindElementArrayBuffer(buffer);
    InstallTracer(w.gl);
    ASSERT_TRUE(GetGLESCaps().hasBaseVertex);
    w.DrawElements(kPrimitiveTriangles, 0, 3, 7, 1);
    EXPECT_EQ(CallCount(kSlot_glDrawElementsBaseVertex), 1);
    // The flag is read at draw time, so clearing it switches the path at once. It is global, hence
    // the reset below.
    GetGLESCaps().hasBaseVertex = false;
    TracedCalls().clear();
    w.DrawElements(kPrimitiveTriangles, 0, 3, 7, 1);
    EXPECT_EQ(TraceText(), "glDrawElements ");
    GetGLESCaps().hasBaseVertex = true;
    uint32_t name = buffer;
    w.DeleteBufferObject(name);
}

TEST_F(GLWrapperGLESTest, ForeignFramebuffersAreNeverBoundAndReportedOnce)
{
    GfxDeviceGLES& d = MakeDevice();
    GLWrapperGLES& w = d.Wrapper();
    InstallTracer(w.gl);
    LogCapture log;
    // Framebuffer objects are not shared between GL contexts, so a name that belongs to another
    // context means nothing in this one.
    const GLContextHandle other = w.GetContext() + 1;
    w.BindFramebuffer(0, 5, other);
    w.BindFramebuffer(0, 6, other);
    EXPECT_EQ(CallCount(kSlot_glBindFramebuffer), 0);
    EXPECT_EQ(log.Entries().size(), 1u);
    // The request is still recorded: the wrapper holds the latest name, 6, although GL never
    // received it.
    EXPECT_EQ(w.GetFramebufferBinding(0).name, 6u);
    GLint bound = -1;
    w.gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_NE(bound, 6);
    EXPECT_FALSE(glIsFramebuffer(0xFFFFFFFFu));
    // Name 0 is never substituted.
    w.BindFramebuffer(0, 0, other);
    EXPECT_EQ(CallCount(kSlot_glBindFramebuffer), 1);
}

TEST_F(GLWrapperGLESTest, ClearBuffersWithAlphaOnlyTogglesTheColourMask)
{
    GfxDeviceGLES& d = MakeDevice();
    GLWrapperGLES& w = d.Wrapper();
    InstallTracer(w.gl);
    const float color[4] = {0, 0, 0, 0};
    w.ClearBuffers(0, color, true, 0, 1.0f);
    EXPECT_TRUE(TracedCalls().empty());
    w.ClearBuffers(GL_DEPTH_BUFFER_BIT, color, true, 0, 1.0f);
    // The mask is narrowed before the clear and set again after it, so later draws are not left
    // with alpha only. This happens even though just depth is cleared here.
    EXPECT_EQ(TraceText(), "glColorMask glClearDepthf glClear glColorMask ");
}
