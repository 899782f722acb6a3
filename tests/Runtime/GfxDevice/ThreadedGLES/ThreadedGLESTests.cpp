// The OpenGL ES device behind a threaded client: start-up, with the renderer
// mask lifted for tests, puts it on the render thread, its GL context is
// current there (and nowhere else), and one scene renders the same pixels as
// on the direct device. A watchdog fails a lost hand-over instead of hanging.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GLESDeviceFactory.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "platform/gles/GlesShell.h"
#include "platform/process/ProcessArguments.h"
#include "platform/threads/PlatformThread.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfxthreaded/Watchdog.h"

#if defined(__SANITIZE_THREAD__)
// Mesa's llvmpipe hands work to its rasteriser threads with futexes that
// ThreadSanitizer cannot see (the driver is not instrumented), so it reports
// races between the driver's own threads on the driver's own memory.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:swrast_dri.so\nrace:libgallium\n";
}
#endif

namespace
{
int OpenGLES3()
{
    return 3;
}
int FourProcessors()
{
    return 4;
}

// What the plug-in event saw on the thread that ran it.
struct PluginSighting
{
    PlatformThreadId thread = 0;
    void* context = nullptr;
    bool drew = false;
};
PluginSighting g_Sighting;

GLuint Compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
}

// A native plug-in that draws one yellow triangle with GL of its own into the
// device's current target, as plug-ins do between the device's hooks.
void DrawPluginTriangle(int)
{
    g_Sighting.thread = PlatformGetCurrentThreadId();
    g_Sighting.context = GetCurrentEAGLContext();
    const GLuint vs = Compile(GL_VERTEX_SHADER, "#version 300 es\n"
                                                "layout(location = 0) in vec2 p;\n"
                                                "void main() { gl_Position = vec4(p, 0.0, 1.0); }\n");
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, "#version 300 es\n"
                                                  "precision mediump float;\n"
                                                  "out vec4 c;\n"
                                                  "void main() { c = vec4(1.0, 1.0, 0.0, 1.0); }\n");
    if (vs == 0 || fs == 0)
        return;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    const float corners[6] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};
    GLuint array = 0, buffer = 0;
    glGenVertexArrays(1, &array);
    glBindVertexArray(array);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    if (linked)
    {
        // The device's own state stays as it was; the plug-in sets what it needs.
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glUseProgram(program);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        g_Sighting.drew = glGetError() == GL_NO_ERROR;
    }
    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &array);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
}

struct Frame
{
    std::vector<uint8_t> backBuffer;
    std::vector<uint8_t> renderTexture;
    std::vector<uint8_t> presented;
};

// The same calls on any device: clears of the back buffer and of scissored
// patches, a render texture cleared and read back, the plug-in's triangle,
// then the frame read back and presented.
Frame RenderScene(GfxDevice& device)
{
    Frame frame;
    GlesDisplay* display = GetMainGlesDisplay();
    const int width = display->Width(), height = display->Height();
    device.BeginFrame();
    device.SetViewport(RectInt{0, 0, width, height});
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    device.Clear(kGfxClearAll, blue, 1.0f, 0);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    device.SetScissorRect(RectInt{10, 20, 40, 30});
    device.Clear(kGfxClearColor, red, 1.0f, 0);
    const float green[4] = {0.0f, 0.6f, 0.2f, 0.5f};
    device.SetScissorRect(RectInt{width - 60, height - 50, 50, 40});
    device.Clear(kGfxClearColor, green, 1.0f, 0);
    device.DisableScissor();

    RenderSurfaceBase* color = device.CreateRenderColorSurface(device.CreateTextureID(), 32, 16, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* depth = device.CreateRenderDepthSurface(0, 32, 16, 1, kTexDim2D, 2, 0);
    RenderSurfaceSetup target;
    target.color[0] = color;
    target.depth = depth;
    device.SetRenderTargets(target);
    device.SetViewport(RectInt{0, 0, 32, 16});
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    device.Clear(kGfxClearAll, grey, 1.0f, 0);
    device.SetScissorRect(RectInt{4, 4, 8, 8});
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device.Clear(kGfxClearColor, white, 1.0f, 0);
    device.DisableScissor();
    frame.renderTexture.resize(32 * 16 * 4);
    EXPECT_TRUE(device.ReadPixels(0, 0, 32, 16, frame.renderTexture.data()));

    RenderSurfaceSetup back;
    back.color[0] = device.GetBackBufferColorSurface();
    back.depth = device.GetBackBufferDepthSurface();
    device.SetRenderTargets(back);
    device.SetViewport(RectInt{0, 0, width, height});
    device.IssuePluginEvent(&DrawPluginTriangle, 1);
    frame.backBuffer.resize(size_t(width) * size_t(height) * 4);
    EXPECT_TRUE(device.ReadPixels(0, 0, width, height, frame.backBuffer.data()));
    device.EndFrame();
    device.PresentFrame();
    // The worker has presented once this returns.
    device.Finish();
    frame.presented = display->LastFrame();
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
    return frame;
}

class ThreadedGLES : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1); }
    void SetUp() override
    {
        ASSERT_TRUE(EglDisplayAvailable()) << "no surfaceless EGL display (Mesa missing?)";
        static const char* const args[] = {"player"};
        SetProcessArguments(1, args);
        GfxDevicePlatformQueries queries;
        queries.selectedRenderingAPI = &OpenGLES3;
        queries.processorCount = &FourProcessors;
        SetGfxDevicePlatformQueries(queries);
        SetGfxDeviceFactory(GfxDeviceFactory());
        InstallThreadedGfxDeviceFactory();
        InstallGLESDeviceFactory();
        SetRequestedGfxThreadingMode(kGfxThreadingAutomatic);
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        SetAllowAnyRendererThreadedForTests(false);
        SetGfxDeviceFactory(GfxDeviceFactory());
        SetGfxDevicePlatformQueries(GfxDevicePlatformQueries());
    }
    // The whole start-up, then the scene on the device it made.
    Frame StartAndRender(bool threaded)
    {
        SetAllowAnyRendererThreadedForTests(threaded);
        GfxDevice* device = InitializeGfxDevice(0);
        EXPECT_NE(device, nullptr);
        if (device == nullptr)
            return Frame();
        EXPECT_EQ(GetGfxThreadingMode(), threaded ? kGfxThreadingThreaded : kGfxThreadingDirect);
        EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
        g_Sighting = PluginSighting();
        Frame frame = RenderScene(*device);
        if (threaded)
        {
            GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
            EXPECT_NE(client, nullptr);
            // GL ran on the render thread with the context current there; this
            // thread holds no context.
            EXPECT_NE(g_Sighting.thread, PlatformGetCurrentThreadId());
            EXPECT_EQ(EglContext::Current(), nullptr);
            if (client != nullptr)
            {
                EXPECT_TRUE(client->GetDeviceWorker()->OwnsDevice());
            }
        }
        else
        {
            EXPECT_NE(dynamic_cast<GfxDeviceGLES*>(device), nullptr);
            EXPECT_EQ(g_Sighting.thread, PlatformGetCurrentThreadId());
        }
        EXPECT_NE(g_Sighting.context, nullptr);
        EXPECT_TRUE(g_Sighting.drew);
        DestroyGfxDevice();
        SetAllowAnyRendererThreadedForTests(false);
        return frame;
    }
    Watchdog dog{240, "OpenGL ES device behind the threaded client"};
};

size_t CountDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// RGBA of the pixel at (x, y) of a bottom-up read-back.
std::vector<uint8_t> Pixel(const std::vector<uint8_t>& rows, int width, int x, int y)
{
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return std::vector<uint8_t>(rows.begin() + long(at), rows.begin() + long(at) + 4);
}
} // namespace

TEST_F(ThreadedGLES, WithoutTheTestFlagOpenGLESStaysDirect)
{
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingDirect);
    EXPECT_NE(dynamic_cast<GfxDeviceGLES*>(device), nullptr);
    EXPECT_FALSE(IsThreadableGfxRenderer(kGfxRendererOpenGLES3x));
    EXPECT_TRUE(IsThreadableGfxRenderer(kGfxRendererMetal));
}

TEST_F(ThreadedGLES, RendersTheSamePixelsAsTheDirectDevice)
{
    LogCapture logs;
    const Frame direct = StartAndRender(false);
    const Frame threaded = StartAndRender(true);
    GlesDisplay* display = GetMainGlesDisplay();
    ASSERT_NE(display, nullptr);
    const int width = display->Width();
    ASSERT_FALSE(direct.backBuffer.empty());

    // The scene is what it should be, so equality means something.
    EXPECT_EQ(Pixel(direct.backBuffer, width, 0, 0), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(direct.backBuffer, width, 15, 25), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(direct.backBuffer, width, width / 2, display->Height() / 2),
              (std::vector<uint8_t>{255, 255, 0, 255}));
    EXPECT_EQ(Pixel(direct.renderTexture, 32, 0, 0), (std::vector<uint8_t>{128, 128, 128, 255}));
    EXPECT_EQ(Pixel(direct.renderTexture, 32, 5, 5), (std::vector<uint8_t>{255, 255, 255, 255}));

    EXPECT_EQ(CountDifferences(direct.backBuffer, threaded.backBuffer), 0u);
    EXPECT_EQ(CountDifferences(direct.renderTexture, threaded.renderTexture), 0u);
    EXPECT_EQ(direct.presented.size(), direct.backBuffer.size());
    EXPECT_EQ(CountDifferences(direct.presented, threaded.presented), 0u);
    EXPECT_EQ(logs.Count("OPENGL: the main context could not be made current on this thread"), 0u);
}

TEST_F(ThreadedGLES, OwnershipMovesTheContextToTheMainThreadAndBack)
{
    LogCapture logs;
    SetAllowAnyRendererThreadedForTests(true);
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    GfxDeviceClient& client = dynamic_cast<GfxDeviceClient&>(*device);
    client.BeginFrame();
    client.Finish();
    EXPECT_EQ(EglContext::Current(), nullptr);
    client.AcquireThreadOwnership();
    // The main thread now has the context and calls the device directly.
    EXPECT_NE(EglContext::Current(), nullptr);
    EXPECT_FALSE(client.GetDeviceWorker()->OwnsDevice());
    GfxDeviceGLES& real = dynamic_cast<GfxDeviceGLES&>(GetRealGfxDevice());
    const float cyan[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    real.Clear(kGfxClearAll, cyan, 1.0f, 0);
    uint8_t pixel[4] = {};
    EXPECT_TRUE(real.ReadPixels(1, 1, 1, 1, pixel));
    EXPECT_EQ(pixel[1], 255);
    client.ReleaseThreadOwnership();
    EXPECT_EQ(EglContext::Current(), nullptr);
    EXPECT_TRUE(client.GetDeviceWorker()->OwnsDevice());
    // The render thread draws again with it.
    uint8_t again[4] = {};
    EXPECT_TRUE(client.ReadPixels(1, 1, 1, 1, again));
    EXPECT_EQ(again[2], 255);
    client.EndFrame();
    DestroyGfxDevice();
    // Destruction took the context back from the render thread, which gave
    // it up as it ended.
    EXPECT_EQ(GetRealGfxDeviceUnchecked(), nullptr);
    EXPECT_NE(EglContext::Current(), nullptr);
    EXPECT_EQ(logs.Count("OPENGL: the main context could not be made current on this thread"), 0u);
}
