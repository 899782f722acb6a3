#pragma once

// Where the shell's display surfaces and the engine's graphics device meet.
// Shell -> engine: wrap platform buffers as engine render-surface handles
// (an existing handle is re-initialised in place, so a surface keeps its
// handles across re-creations), blit an off-screen image to the drawable,
// bind targets and framebuffers, drop cameras from a display that goes,
// and read the settings that shape a surface. Engine -> shell: the OpenGL
// ES device asks for its contexts and reports each present (installed into
// platform/gles by InstallDisplaySurfaceHooks). Main thread, except
// MainSurfaceChanged, which takes the real device for the calling thread.

#include <cstdint>
#include <memory>

#include "platform/metal/Metal.h"

struct RenderSurfaceBase;
struct ZazavFrameStats;
class EAGLContext;

struct SurfaceDescription
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t samples = 1;
    int32_t flag = 1;
};

enum
{
    kFramebufferDraw = 0,
    kFramebufferRead = 1,
};

RenderSurfaceBase* CreateEngineSurfaceGLES(RenderSurfaceBase* existing, bool color, uint32_t glTexture,
                                           uint32_t glRenderbuffer, uint32_t glFormat,
                                           const SurfaceDescription& description);
RenderSurfaceBase* CreateEngineSurfaceMetal(RenderSurfaceBase* existing, bool color,
                                            const metal::Ref<metal::Texture>& texture,
                                            const SurfaceDescription& description);
RenderSurfaceBase* CreateEngineColorSurfaceMetal(RenderSurfaceBase* existing, const metal::Ref<metal::Texture>& texture,
                                                 const metal::Ref<metal::Texture>& resolve,
                                                 const SurfaceDescription& description);
RenderSurfaceBase* CreateEngineDepthSurfaceMetal(RenderSurfaceBase* existing, const metal::Ref<metal::Texture>& depth,
                                                 const metal::Ref<metal::Texture>& stencil,
                                                 const SurfaceDescription& description);
RenderSurfaceBase* CreatePlaceholderSurface(RenderSurfaceBase* existing, bool color,
                                            const SurfaceDescription& description);
void DestroyEngineSurface(RenderSurfaceBase* surface);
void DetachCamerasFromSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void SetEngineRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void BlitToBackbuffer(RenderSurfaceBase* source, RenderSurfaceBase* destinationColor,
                      RenderSurfaceBase* destinationDepth);
void RegisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
bool HasGLExtension(const char* name);
// Whether an OpenGL ES device is the real device (the shell binds
// framebuffers itself without one).
bool HasEngineGLESDevice();
// Replaces the extension answers (tests that pretend an ES 2 device lacks
// one); null restores the device's own.
typedef bool (*GLExtensionOverride)(const char* name);
void SetGLExtensionOverride(GLExtensionOverride answer);
void BindFramebufferGLES(int kind, uint32_t framebuffer);
void MainSurfaceChanged(RenderSurfaceBase* color, RenderSurfaceBase* depth);
bool IsScreenshotPending();
void CaptureScreenshot();
bool PlayerDisableDepthAndStencil();
int QualityAntiAliasing(int defaultValue);
bool LinearColorSpace();

// The Metal side of a handle (the engine has no Metal device: the records
// live here, on the recording Metal of platform/metal).
struct MetalSurfaceRecord;
metal::Ref<metal::Texture> MetalSurfaceTexture(const RenderSurfaceBase* surface);
metal::Ref<metal::Texture> MetalSurfaceResolveTexture(const RenderSurfaceBase* surface);
metal::Ref<metal::Texture> MetalSurfaceStencilTexture(const RenderSurfaceBase* surface);
// The Metal back-buffer blit is drawn by the engine's Metal device (its
// Final Blit of the source onto the destination); the shell installs it when
// it chooses Metal. Without one the blit is only recorded.
using MetalBackBufferBlitter = void (*)(const metal::Ref<metal::Texture>& source,
                                        const metal::Ref<metal::Texture>& destination);
void SetMetalBackBufferBlitter(MetalBackBufferBlitter blitter);

// The pair the last MainSurfaceChanged made the Metal back buffer.
void MetalBackBufferPair(RenderSurfaceBase** color, RenderSurfaceBase** depth);

// The cameras as these hooks see them, until the camera module installs
// itself: every live camera with its target buffers.
class SurfaceCameraRegistry
{
public:
    virtual ~SurfaceCameraRegistry() = default;
    virtual int CameraCount() const = 0;
    virtual RenderSurfaceBase* TargetColorBuffer(int camera) const = 0;
    virtual RenderSurfaceBase* TargetDepthBuffer(int camera) const = 0;
    // The camera renders to the default target afterwards.
    virtual void ResetCameraTargetBuffers(int camera) = 0;
    // Every camera with an automatic aspect ratio recomputes it.
    virtual void RecomputeCameraAspects() = 0;
};
void SetSurfaceCameraRegistry(SurfaceCameraRegistry* registry);

// Settings the hooks read from modules above: the current quality level's
// anti-aliasing (false: no quality settings; the player's entry points
// install it) and the screenshot request. Null restores "none".
typedef bool (*QualityAntiAliasingSource)(int* value);
void SetQualityAntiAliasingSource(QualityAntiAliasingSource source);
struct ScreenshotHooks
{
    bool (*pending)() = nullptr;
    void (*capture)() = nullptr;
};
void SetScreenshotHooks(const ScreenshotHooks& hooks);

// What the shell gives the engine for the OpenGL ES device.
struct DisplayShellCallbacks
{
    // The application delegate's main display initialises rendering.
    void (*initMainDisplayRendering)() = nullptr;
    // The main display's glContext, and the shell's main (selection) one.
    std::shared_ptr<EAGLContext> (*mainDisplayContext)() = nullptr;
    std::shared_ptr<EAGLContext> (*shellMainContext)() = nullptr;
    // callbackPresent: of the delegate.
    void (*present)(const ZazavFrameStats* stats) = nullptr;
};
void InstallDisplaySurfaceHooks(const DisplayShellCallbacks& callbacks);

// Engine -> shell, as the OpenGL ES device calls them.
bool AttachShellContextGLES();
bool MakeShellContextCurrent();
void ClearCurrentContext();
std::shared_ptr<EAGLContext> CurrentContextGLES();
std::shared_ptr<EAGLContext> ShellMainContext();
void ReleaseBlitProgram();
// The device's blit program prepared for the current colour space (through
// the sRGB conversion in a linear colour space when the device can); null
// without an OpenGL ES device.
class BlitProgramGLES;
BlitProgramGLES* BlitProgram();
void ReportPresentGLES();
bool ShellCapabilityTrue();
bool ShellCapabilityWithFlag(bool* flag);

// The screen manager's back-buffer texture: the id that keys the blit
// source in the OpenGL ES texture table, made on first use, and what the
// last blit set.
struct BackBufferTextureInfo
{
    uint32_t textureID = 0;
    int width = 0, height = 0;
    float texelWidth = 0.0f, texelHeight = 0.0f;
};
const BackBufferTextureInfo& ScreenManagerBackBufferTexture();
// Drops the back-buffer texture's table entry (before the device goes).
void ReleaseScreenManagerBackBufferTexture();

// Counters for tests and benchmarks.
struct DisplaySurfaceHookCounts
{
    int blits = 0;
    int mainSurfaceChanges = 0;
    int presents = 0;
};
DisplaySurfaceHookCounts& GetDisplaySurfaceHookCounts();
