/*
 * Times the display surface's present and its unchanged re-creation, each next to a floor that
 * runs in the same process. Setup builds the shell context, the device and the main display once,
 * and every benchmark here calls it first and skips when it fails. The direct path draws with its
 * own GL objects inside the surface's context, so both presents share one driver and one context.
 * Each present benchmark clears its multisampled image to the same colour, presents in the timed
 * loop and then checks the centre pixel of the layer's last frame.
 */
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdlib>

#include "Classes/Zazav/DisplayManager.h"
#include "Classes/Zazav/GlesHelper.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "platform/ios/EAGLContext.h"

// The display surface's present on Mesa: a 750x1334 drawable with 4 samples
// rendered at 375x667 (resolve into the target, blit to the drawable,
// discards, read-back), against the same GL calls issued directly on a twin
// set of objects. And a re-creation that changes nothing against an empty
// call.

namespace
{
std::shared_ptr<EAGLContext> g_Shell;
// Doubles as the mark that Setup has finished creating the device: while it is null, the next call
// goes through the whole setup again.
GfxDeviceGLES* g_Device = nullptr;
std::shared_ptr<ZazavView> g_View;

int SelectedAPI()
{
    return apiOpenGLES3;
}

// Half of the 750x1334 drawable in each direction, with 4 samples, so a present needs both a
// resolve and a scaling blit. Setup and BM_RecreateUnchanged share these values, which is what
// makes that re-creation change nothing.
RenderingSurfaceParams SmallerMSAA()
{
    RenderingSurfaceParams p;
    p.sampleCount = 4;
    p.renderWidth = 375;
    p.renderHeight = 667;
    return p;
}

bool Setup()
{
    if (g_Device != nullptr)
        return true;
    // Set before a context is created, because Mesa reads it when it picks a driver. The final 0
    // leaves a value already in the environment alone.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    ShellEntryPoints entries;
    entries.selectedRenderingAPI = &SelectedAPI;
    InstallShellEntryPoints(entries);
    // Bounds are in points: 375x667 at scale 2 gives the 750x1334 pixel drawable.
    HostScreen::mainScreen()->bounds = CGSize{375, 667};
    HostScreen::mainScreen()->scale = 2.0;
    HostScreen::mainScreen()->nativeScale = NSNumber::numberWithDouble(2.0);
    ZazavRenderingView::InitializeForAPI(apiOpenGLES3);
    DisplayManager::Initialize();
    g_View = ZazavView::initFromMainScreen();
    DisplayManager::Instance().mainDisplay()->createWithWindow(std::make_shared<UIWindow>(), g_View);
    g_Shell = EAGLContext::initWithAPI(3);
    if (!g_Shell)
        return false;
    DisplayShellCallbacks callbacks;
    callbacks.initMainDisplayRendering = &InitMainDisplayRendering;
    callbacks.mainDisplayContext = &MainDisplayContext;
    callbacks.shellMainContext = [] { return g_Shell; };
    InstallDisplaySurfaceHooks(callbacks);
    g_Device = CreateGfxDeviceGLESAtLevel(2);
    if (g_Device == nullptr)
        return false;
    SetRealGfxDevice(g_Device);
    SetGfxDevice(g_Device);
    InitRenderingGLES();
    DisplayManager::Instance().mainDisplay()->recreateSurface(SmallerMSAA());
    return true;
}

// The baseline's own objects, shaped like the surface's.
struct DirectObjects
{
    // A zero program also means that MakeDirect has not run yet.
    GLuint screenColor = 0, screen = 0, target = 0, targetTexture = 0, msaa = 0, msaaColor = 0, depth = 0;
    GLuint program = 0, vertices = 0, vertexArray = 0;
    GLint texLocation = -1, uvLocation = -1;
    std::shared_ptr<CAEAGLLayer> layer;
};

GLuint Compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Builds the chain that DirectPresent walks: msaa is resolved into target, and target's texture is
// drawn to screen. The context must be current, and the vertex array is left unbound at the end so
// later calls can't change it by accident.
void MakeDirect(DirectObjects& d, EAGLContext& context)
{
    d.layer = std::make_shared<CAEAGLLayer>();
    d.layer->bounds = CGSize{375, 667};
    d.layer->contentsScale = 2.0;
    glGenRenderbuffers(1, &d.screenColor);
    glBindRenderbuffer(GL_RENDERBUFFER, d.screenColor);
    // The renderbuffer gets its size from the layer, so the bounds and scale are set before this
    // call.
    EAGLRenderbufferStorageFromDrawable(context, GL_RENDERBUFFER, d.layer);
    glGenFramebuffers(1, &d.screen);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.screen);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, d.screenColor);
    glGenTextures(1, &d.targetTexture);
    glBindTexture(GL_TEXTURE_2D, d.targetTexture);
    // The default minifying filter needs mipmaps. With only level 0 defined, the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 375, 667, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &d.target);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.target);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d.targetTexture, 0);
    glGenRenderbuffers(1, &d.msaaColor);
    glBindRenderbuffer(GL_RENDERBUFFER, d.msaaColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, 375, 667);
    glGenFramebuffers(1, &d.msaa);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.msaa);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, d.msaaColor);
    glGenRenderbuffers(1, &d.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, d.depth);
    // The sample count has to equal the colour buffer's 4, or the framebuffer is incomplete. The
    // packed format lets one renderbuffer serve both the depth and the stencil attachment below.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH24_STENCIL8, 375, 667);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, d.depth);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, d.depth);

    const GLuint vs = Compile(GL_VERTEX_SHADER, "#version 300 es\nin vec4 vertex; uniform vec4 uvOffsetAndScale;"
                                                "out vec2 uv; void main(){ gl_Position = vec4(vertex.xy, 0.0, 1.0);"
                                                " uv = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy; }");
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, "#version 300 es\nprecision mediump float; uniform sampler2D tex;"
                                                  " in vec2 uv; out vec4 color; void main(){ color = texture(tex, uv); }");
    d.program = glCreateProgram();
    glAttachShader(d.program, vs);
    glAttachShader(d.program, fs);
    // An attribute binding takes effect only at the next link, so it comes before glLinkProgram.
    // Location 0 is the one the vertex array enables.
    glBindAttribLocation(d.program, 0, "vertex");
    glLinkProgram(d.program);
    d.texLocation = glGetUniformLocation(d.program, "tex");
    d.uvLocation = glGetUniformLocation(d.program, "uvOffsetAndScale");
    // Three vertices of x, y, u, v forming one triangle larger than the screen. The corner (1, 1)
    // lies midway between (3, -1) and (-1, 3), where u and v are also (1, 1), so the visible
    // square gets exactly the 0 to 1 range without a diagonal seam.
    const float triangle[12] = {-1, -1, 0, 0, 3, -1, 2, 0, -1, 3, 0, 2};
    glGenBuffers(1, &d.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, d.vertices);
    glBufferData(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STATIC_DRAW);
    glGenVertexArrays(1, &d.vertexArray);
    glBindVertexArray(d.vertexArray);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
}

// The fixed state the blit draws with (what the device's blit sets too).
void DirectBlitState()
{
    // The scissor test would clip the resolving glBlitFramebuffer as well as the draw.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // A sampler object bound to unit 0 would override the linear filters set on the target
    // texture.
    glBindSampler(0, 0);
}

void DirectPresent(DirectObjects& d, EAGLContext& context)
{
    static const GLenum depthList[2] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    static const GLenum fullList[3] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.msaa);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.target);
    // Only colour is resolved, so depth and stencil can be discarded before the blit.
    glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 2, depthList);
    // OpenGL ES requires equal source and destination rectangles when it resolves samples. The
    // scaling to 750x1334 is therefore a separate draw.
    glBlitFramebuffer(0, 0, 375, 667, 0, 0, 375, 667, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.screen);
    glViewport(0, 0, 750, 1334);
    glUseProgram(d.program);
    glBindVertexArray(d.vertexArray);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, d.targetTexture);
    glUniform1i(d.texLocation, 0);
    const float uv[4] = {0, 0, 1, 1};
    glUniform4fv(d.uvLocation, 1, uv);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 3, fullList);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.target);
    // The target's colour may be discarded only now, after the draw has sampled it.
    glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, 3, fullList);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.screen);
    // Leaves out the colour attachment, which is the image about to be presented.
    glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, 2, depthList);
    glBindRenderbuffer(GL_RENDERBUFFER, d.screenColor);
    EAGLPresentRenderbuffer(context, GL_RENDERBUFFER);
}

void BM_DirectPresentCalls(benchmark::State& state)
{
    if (!Setup())
    {
        state.SkipWithError("no OpenGL ES context on Mesa");
        return;
    }
    ZazavDisplaySurfaceGLES* s = DisplayManager::Instance().mainDisplay()->surfaceGLES();
    ContextScope scope(s->glContext);
    // Static because the library may call this function several times while it settles the
    // iteration count; the objects are built on the first call only.
    static DirectObjects d;
    if (d.program == 0)
        MakeDirect(d, *s->glContext);
    // Both paths show a cleared image: the baseline's multisampled colour is
    // cleared once, as the engine's is below.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.msaa);
    glClearColor(0.0f, 0.5f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    DirectBlitState();
    for (auto _ : state)
        DirectPresent(d, *s->glContext);
    const std::vector<uint8_t>& frame = d.layer->LastFrame();
    // Byte offset of row 667, column 375 in a 750-pixel-wide image of 4 bytes per pixel: 500625 *
    // 4 = 2002500. Blue was cleared to 1.0, so byte 2 of that pixel must be 255. The size test
    // comes first and also catches an empty frame.
    const size_t centre = (size_t(667) * 750 + 375) * 4;
    if (frame.size() <= centre || frame[centre + 2] != 255)
        state.SkipWithError("the baseline did not present the cleared image");
    // The calls above went past the device, so whatever GL state it remembers may no longer match
    // the context.
    g_Device->InvalidateState();
}
BENCHMARK(BM_DirectPresentCalls)->Unit(benchmark::kMillisecond);

void BM_SurfacePresent(benchmark::State& state)
{
    if (!Setup())
    {
        state.SkipWithError("no OpenGL ES context on Mesa");
        return;
    }
    DisplayConnection& main = *DisplayManager::Instance().mainDisplay();
    ZazavDisplaySurfaceGLES* s = main.surfaceGLES();
    ContextScope scope(s->glContext);
    // The clear goes through the engine's own buffers, so the image takes the surface's whole path
    // to the layer.
    SetEngineRenderTarget(s->engineColorBuffer, s->engineDepthBuffer);
    const float color[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    g_Device->Clear(kGfxClearColor, color, 1.0f, 0);
    for (auto _ : state)
        main.present();
    const std::vector<uint8_t>& frame = s->glLayer->LastFrame();
    const size_t centre = (size_t(667) * 750 + 375) * 4;
    if (frame.size() <= centre || frame[centre + 2] != 255)
        state.SkipWithError("the surface did not present the cleared image");
}
BENCHMARK(BM_SurfacePresent)->Unit(benchmark::kMillisecond);

// Takes the display and the parameters as a re-creation needs them, so the difference from
// BM_RecreateUnchanged is the work done to find that nothing changed.
__attribute__((noinline)) void EmptyCall(DisplayConnection& connection, const RenderingSurfaceParams& params)
{
    benchmark::DoNotOptimize(&connection);
    benchmark::DoNotOptimize(&params);
}

void BM_EmptyCall(benchmark::State& state)
{
    if (!Setup())
    {
        state.SkipWithError("no OpenGL ES context on Mesa");
        return;
    }
    DisplayConnection& main = *DisplayManager::Instance().mainDisplay();
    const RenderingSurfaceParams params = SmallerMSAA();
    for (auto _ : state)
        EmptyCall(main, params);
}
BENCHMARK(BM_EmptyCall);

void BM_RecreateUnchanged(benchmark::State& state)
{
    if (!Setup())
    {
        state.SkipWithError("no OpenGL ES context on Mesa");
        return;
    }
    DisplayConnection& main = *DisplayManager::Instance().mainDisplay();
    const RenderingSurfaceParams params = SmallerMSAA();
    for (auto _ : state)
        main.recreateSurface(params);
}
BENCHMARK(BM_RecreateUnchanged);
} // namespace
