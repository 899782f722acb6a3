/*
 * Builds and releases the Metal textures of a display surface, runs its frame from drawable to
 * presentation, and shows the main display to the engine's Metal device through a set of hooks. At
 * frame start BeginFrameMetal takes a drawable and StartEngineFrame copies the main surface's
 * textures into one shared EngineDisplay. At the end PreparePresentMetal blits an off-screen
 * target, PresentSurfaceMetal queues the drawable, and EndFrameMetal drops it and commits, so
 * these three must run in that order. The target and depth textures must exist before
 * WrapEngineBuffersMetal wraps them.
 */
#include "Classes/Zazav/MetalHelper.h"

#include "Classes/LifeCycleListener.h"
#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalShell.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "platform/ios/MetalLayer.h"
#include "platform/metal/Metal.h"

namespace
{
// The shell's own command buffer of the frame, used while no engine device
// renders (the device presents on its own).
metal::Ref<metal::CommandBuffer> g_CommandBuffer;
// The device the shell took, and a queue on it for when no display has one.
metal::Ref<metal::Device> g_EngineDevice;
metal::Ref<metal::CommandQueue> g_EngineQueue;

uint32_t ColorPixelFormat(const ZazavDisplaySurfaceMTL* s);

metal::Device* EngineDevice() { return g_EngineDevice.get(); }

ZazavDisplaySurfaceMTL* MainSurfaceMTL()
{
    if (!DisplayManager::Exists() || !DisplayManager::Instance().mainDisplay())
        return nullptr;
    return DisplayManager::Instance().mainDisplay()->surfaceMTL();
}

// The main display's queue: the device and the shell submit on one queue.
metal::CommandQueue* EngineQueue()
{
    // Looked up on each call, so a display that gains its queue later takes over from the fallback
    // queue. The result is a borrowed pointer: the surface or g_EngineQueue keeps the reference.
    if (ZazavDisplaySurfaceMTL* s = MainSurfaceMTL())
        if (s->commandQueue)
            return s->commandQueue.get();
    // Made once and then reused. Before TakeSystemMetalDevice has run there is no device, and the
    // caller gets null.
    if (!g_EngineQueue && g_EngineDevice)
        g_EngineQueue = g_EngineDevice->newCommandQueue();
    return g_EngineQueue.get();
}

// The main display as the engine's Metal device sees it: the shell's frame
// drawable (or, when the display renders at another size, the shell's
// off-screen target, which the back-buffer blit copies onto the drawable),
// with depth and stencil textures of its size.
struct EngineDisplay
{
    RenderSurfaceMetal color{};
    RenderSurfaceMetal depth{};
    // The texture last registered under blitSourceID; BlitThroughDevice compares against it to
    // skip registering the same source again.
    metal::Ref<metal::Texture> blitSource;
    TextureID blitSourceID = 0;
    // True between a successful StartEngineFrame and EndFrameOfDisplays; outside that span the
    // surface hooks return null.
    bool hasFrame = false;
};
EngineDisplay& Display()
{
    static auto* display = new EngineDisplay();
    return *display;
}

// Null when no device is present or when the real one is not Metal. Callers take null to mean that
// the engine is not rendering here.
GfxDeviceMetal* EngineMetalDevice()
{
    return IsGfxDevicePresent() ? dynamic_cast<GfxDeviceMetal*>(&GetRealGfxDevice()) : nullptr;
}

// Uses g_EngineDevice unchecked, so the caller must have made sure of it, as StartEngineFrame
// does.
metal::Ref<metal::Texture> NewEngineTexture(uint64_t format, int width, int height)
{
    metal::TextureDescriptor d;
    d.pixelFormat = format;
    d.width = width;
    d.height = height;
    return g_EngineDevice->newTextureWithDescriptor(d);
}

// The engine sees one sample even when the shell multisamples, because StartEngineFrame hands it
// targetColorRT or the drawable and not targetAAColorRT.
void SetSurfaceSize(RenderSurfaceMetal& s, bool color, int width, int height)
{
    s.width = width;
    s.height = height;
    s.depth = 1;
    s.samples = 1;
    s.dim = 2;
    s.colorSurface = color ? 1 : 0;
    s.backBuffer = 1;
}

// The device's view of the frame the shell began (BeginFrameMetal took the
// drawable).
void StartEngineFrame(const ZazavDisplaySurfaceMTL& s)
{
    EngineDisplay& e = Display();
    // Cleared before the early return, so a frame without a drawable shows the engine no surface
    // instead of the previous frame's.
    e.hasFrame = false;
    if (!g_EngineDevice || !s.drawableTexture)
        return;
    // A render size of 0 means the screen size, for each dimension on its own: renderWidth 0 with
    // screenWidth 1170 gives 1170.
    const int width = int(s.renderWidth ? s.renderWidth : s.screenWidth);
    const int height = int(s.renderHeight ? s.renderHeight : s.screenHeight);
    e.color.texture = s.targetColorRT ? s.targetColorRT : s.drawableTexture;
    SetSurfaceSize(e.color, true, width, height);
    // The width and height compared here are those SetSurfaceSize stored last time, so this test
    // must come before the call below. Going from 1920x1080 to 1280x720 remakes both textures; an
    // unchanged size keeps them.
    if (!e.depth.texture || e.depth.width != width || e.depth.height != height)
    {
        e.depth.texture = NewEngineTexture(metal::PixelFormatDepth32Float, width, height);
        e.depth.resolveTexture = NewEngineTexture(metal::PixelFormatStencil8, width, height);
        e.depth.depthFormat = 2;
    }
    SetSurfaceSize(e.depth, false, width, height);
    e.hasFrame = true;
}

void StartFrameOfDisplays()
{
    if (!DisplayManager::Exists())
        return;
    // This must come first: StartEngineFrame reads the drawableTexture that starting the displays'
    // frame sets.
    StartFrameRenderingAllDisplays();
    if (ZazavDisplaySurfaceMTL* s = MainSurfaceMTL())
        StartEngineFrame(*s);
}

void EndFrameOfDisplays()
{
    EndMainFrameRendering();
    // The frame's drawable goes with the shell's; the depth textures stay.
    EngineDisplay& e = Display();
    e.color.texture.reset();
    e.hasFrame = false;
}

// The stats live on this stack frame, so the pointer is valid just for the duration of the
// callback. The device's own statistics are not passed on.
void PresentThroughDelegate(const GfxDeviceStats&, uint32_t frame)
{
    ZazavFrameStats stats;
    stats.frameNumber = frame;
    if (ZazavAppController* controller = GetCurrentAppController())
        controller->callbackPresent(&stats);
}

// Points into the one EngineDisplay, so the address is the same from frame to frame while the
// texture behind it changes.
RenderSurfaceBase* EngineDisplayColor() { return Display().hasFrame ? &Display().color : nullptr; }
RenderSurfaceBase* EngineDisplayDepth() { return Display().hasFrame ? &Display().depth : nullptr; }

// The back-buffer blit as the device's Final Blit onto the drawable.
void BlitThroughDevice(const metal::Ref<metal::Texture>& source, const metal::Ref<metal::Texture>& destination)
{
    GfxDeviceMetal* device = EngineMetalDevice();
    if (device == nullptr)
        return;
    EngineDisplay& e = Display();
    // The old ID goes back into the registration, 0 the first time. Repeated blits of one
    // off-screen target then register it once, and a rebuilt target is registered anew.
    if (e.blitSource != source || e.blitSourceID == 0)
    {
        e.blitSourceID = device->RegisterExternalTexture(e.blitSourceID, source);
        e.blitSource = source;
    }
    if (device->PrepareFinalBlit(destination))
        device->DrawFinalBlit(e.blitSourceID);
}

// The layer, the colour targets and colorFormat all take their format from here. Metal needs a
// multisample texture and its resolve texture to have the same format, and targetAAColorRT may
// resolve straight into the drawable.
uint32_t ColorPixelFormat(const ZazavDisplaySurfaceMTL* s)
{
    return s->sRGB ? metal::PixelFormatBGRA8Unorm_sRGB : metal::PixelFormatBGRA8Unorm;
}

SurfaceDescription TargetDescription(const ZazavDisplaySurfaceMTL* s)
{
    return SurfaceDescription{int32_t(s->renderWidth), int32_t(s->renderHeight), 1, s->sampleCount, 1};
}

SurfaceDescription SystemDescription(const ZazavDisplaySurfaceMTL* s)
{
    return SurfaceDescription{int32_t(s->screenWidth), int32_t(s->screenHeight), 1, 1, 1};
}

// A denied sample count falls back to 4.
int AllowedSamples(const ZazavDisplaySurfaceMTL* s, int count)
{
    // The fallback can raise the count as well as lower it: a denied 8 becomes 4, and so does a
    // denied 2. Without a device the count comes back unchanged.
    return s->metalDevice && !SupportsSampleCount(*s->metalDevice, count) ? 4 : count;
}

void NotifyFrameResolved()
{
    if (ZazavAppController* controller = GetCurrentAppController())
        if (controller->renderDelegate && controller->renderDelegate->onFrameResolved)
            controller->renderDelegate->onFrameResolved();
}
} // namespace

void InitRenderingMetal()
{
    supportsMSAA = true;
}

bool SupportsSampleCount(const metal::Device& device, int count)
{
    // The query is optional; without it 1 and 4 are taken as supported and other counts are
    // refused.
    if (device.supportsTextureSampleCount)
        return device.supportsTextureSampleCount(count);
    return count == 1 || count == 4;
}

void BuildSystemBuffersMetal(ZazavDisplaySurfaceMTL* s)
{
    s->drawableTexture.reset();
    if (s->metalLayer)
    {
        metal::Layer& layer = s->metalLayer->Metal();
        layer.presentsWithTransaction = false;
        layer.drawsAsynchronously = true;
        layer.backgroundColor[0] = layer.backgroundColor[1] = layer.backgroundColor[2] = 0.0f;
        layer.backgroundColor[3] = 1.0f;
        layer.device = s->metalDevice;
        layer.pixelFormat = ColorPixelFormat(s);
        // Lets the drawable's texture be used for more than a render target, such as being read or
        // copied.
        layer.framebufferOnly = false;
    }
    s->colorFormat = ColorPixelFormat(s);
}

void ReleaseSystemBuffersMetal(ZazavDisplaySurfaceMTL* s)
{
    s->drawableTexture.reset();
}

void BuildTargetBuffersMetal(ZazavDisplaySurfaceMTL* s)
{
    // Old targets must go even if no new ones follow: later steps take the mere presence of
    // targetColorRT to mean off-screen rendering, and would go on blitting a stale texture.
    ReleaseTargetBuffersMetal(s);
    if (!s->metalDevice)
        return;
    // Rendering 1280x720 on a 1920x1080 screen gets an off-screen texture. At equal sizes, without
    // useTextureCache, none is made and the frame goes directly to the drawable.
    if (s->renderWidth != s->screenWidth || s->renderHeight != s->screenHeight || s->useTextureCache)
    {
        // The CoreVideo texture cache is not available: a plain texture.
        metal::TextureDescriptor descriptor;
        descriptor.textureType = metal::TextureType2D;
        descriptor.width = int(s->renderWidth);
        descriptor.height = int(s->renderHeight);
        descriptor.depth = 1;
        descriptor.pixelFormat = ColorPixelFormat(s);
        descriptor.arrayLength = 1;
        descriptor.mipmapLevelCount = 1;
        s->targetColorRT = s->metalDevice->newTextureWithDescriptor(descriptor);
        s->targetColorRT->setLabel("targetColorRT");
    }
    if (s->sampleCount > 1)
    {
        metal::TextureDescriptor descriptor;
        descriptor.textureType = metal::TextureType2DMultisample;
        descriptor.width = int(s->renderWidth);
        descriptor.height = int(s->renderHeight);
        descriptor.depth = 1;
        descriptor.pixelFormat = ColorPixelFormat(s);
        descriptor.arrayLength = 1;
        descriptor.mipmapLevelCount = 1;
        descriptor.sampleCount = AllowedSamples(s, s->sampleCount);
        s->targetAAColorRT = s->metalDevice->newTextureWithDescriptor(descriptor);
        s->targetAAColorRT->setLabel("targetAAColorRT");
    }
}

void ReleaseTargetBuffersMetal(ZazavDisplaySurfaceMTL* s)
{
    s->targetColorRT.reset();
    s->targetAAColorRT.reset();
    s->textureCacheTexture = nullptr;
    s->pixelBuffer = nullptr;
    s->textureCache = nullptr;
}

void BuildDepthBufferMetal(ZazavDisplaySurfaceMTL* s)
{
    ReleaseDepthBufferMetal(s);
    if (!s->metalDevice)
        return;
    // Both textures are made whatever noDepthStencil says.
    for (uint64_t format : {uint64_t(metal::PixelFormatDepth32Float), uint64_t(metal::PixelFormatStencil8)})
    {
        metal::TextureDescriptor descriptor;
        descriptor.pixelFormat = format;
        descriptor.width = int(s->renderWidth);
        descriptor.height = int(s->renderHeight);
        // Metal requires the attachments of a pass to agree in sample count, so this applies the
        // same AllowedSamples rule as targetAAColorRT.
        if (s->sampleCount > 1)
        {
            descriptor.textureType = metal::TextureType2DMultisample;
            descriptor.sampleCount = AllowedSamples(s, s->sampleCount);
        }
        (format == metal::PixelFormatDepth32Float ? s->depthTexture : s->stencilTexture) =
            s->metalDevice->newTextureWithDescriptor(descriptor);
    }
}

void ReleaseDepthBufferMetal(ZazavDisplaySurfaceMTL* s)
{
    s->depthTexture.reset();
    s->stencilTexture.reset();
}

// Each call passes the existing handle in and stores the one returned. The colour buffer takes one
// of three forms: multisampled with targetColorRT as its resolve texture, plain off-screen, or a
// placeholder.
void WrapEngineBuffersMetal(ZazavDisplaySurfaceMTL* s)
{
    if (s->targetAAColorRT)
        s->engineColorBuffer =
            CreateEngineColorSurfaceMetal(s->engineColorBuffer, s->targetAAColorRT, s->targetColorRT, TargetDescription(s));
    else if (s->targetColorRT)
        s->engineColorBuffer =
            CreateEngineColorSurfaceMetal(s->engineColorBuffer, s->targetColorRT, nullptr, TargetDescription(s));
    else
        // The drawable is wrapped per frame.
        s->engineColorBuffer = CreatePlaceholderSurface(s->engineColorBuffer, true, SystemDescription(s));
    s->engineDepthBuffer =
        CreateEngineDepthSurfaceMetal(s->engineDepthBuffer, s->depthTexture, s->stencilTexture, TargetDescription(s));
    // BeginFrameMetal replaces this colour placeholder with the frame's drawable; the depth one
    // below stays a placeholder.
    s->systemColorBuffer = CreatePlaceholderSurface(s->systemColorBuffer, true, SystemDescription(s));
    s->systemDepthBuffer = CreatePlaceholderSurface(s->systemDepthBuffer, false, SystemDescription(s));
}

void ReleaseEngineBuffersMetal(ZazavDisplaySurfaceMTL* s)
{
    for (RenderSurfaceBase** handle :
         {&s->engineColorBuffer, &s->systemColorBuffer, &s->engineDepthBuffer, &s->systemDepthBuffer})
    {
        // The handle is nulled after this, so that a later WrapEngineBuffersMetal does not pass in
        // a destroyed surface.
        DestroyEngineSurface(*handle);
        *handle = nullptr;
    }
}

void BeginFrameMetal(ZazavDisplaySurfaceMTL* s)
{
    // The previous drawable is let go before the next is requested, because a layer has a small
    // pool and nextDrawable can wait for a free one.
    s->currentDrawable.reset();
    if (!s->metalLayer)
        return;
    s->currentDrawable = s->metalLayer->Metal().nextDrawable();
    // With no drawable the engine surfaces keep their earlier wrapping, and PresentSurfaceMetal
    // later does nothing.
    if (!s->currentDrawable)
        return;
    s->drawableTexture = s->currentDrawable->texture;
    if (!s->drawableTexture)
    {
        DetachCamerasFromSurfaces(s->engineColorBuffer, s->engineDepthBuffer);
        return;
    }
    s->systemColorBuffer =
        CreateEngineColorSurfaceMetal(s->systemColorBuffer, s->drawableTexture, nullptr, SystemDescription(s));
    // The wrapping made by WrapEngineBuffersMetal still holds here; the drawable matters just as
    // the blit's destination.
    if (s->targetColorRT)
        return;
    // Without an off-screen target the samples resolve directly into the drawable, a different
    // texture from frame to frame, hence the new wrapping each time.
    if (s->targetAAColorRT)
        s->engineColorBuffer = CreateEngineColorSurfaceMetal(s->engineColorBuffer, s->targetAAColorRT,
                                                             s->drawableTexture, TargetDescription(s));
    else
        s->engineColorBuffer =
            CreateEngineColorSurfaceMetal(s->engineColorBuffer, s->drawableTexture, nullptr, TargetDescription(s));
}

void EndFrameMetal(ZazavDisplaySurfaceMTL* s)
{
    s->drawableTexture.reset();
    s->currentDrawable.reset();
    // The shell's own buffer carries only presentations.
    if (g_CommandBuffer)
        g_CommandBuffer->commit();
    // A Metal command buffer can be committed once, so it is dropped here and the next request
    // makes a fresh one.
    g_CommandBuffer.reset();
}

void PreparePresentMetal(ZazavDisplaySurfaceMTL* s)
{
    // Without targetColorRT the image is already bound for the drawable and needs no copy. The
    // delegate is notified in both cases, after any blit.
    if (s->targetColorRT)
        BlitToBackbuffer(s->engineColorBuffer, s->systemColorBuffer, s->systemDepthBuffer);
    NotifyFrameResolved();
}

// Presentation takes effect when the buffer is committed, so this must precede EndFrameMetal,
// which also clears currentDrawable.
void PresentSurfaceMetal(ZazavDisplaySurfaceMTL* s)
{
    if (!s->currentDrawable)
        return;
    if (metal::Ref<metal::CommandBuffer> buffer = MetalCurrentCommandBuffer())
        buffer->presentDrawable(s->currentDrawable);
}

metal::Ref<metal::CommandBuffer> MetalCurrentCommandBuffer()
{
    // The device's buffer is preferred, so that the presentation travels with the rendering
    // commands it depends on. Otherwise the shell's buffer is made on first request and shared
    // until EndFrameMetal; with no queue the result is null.
    if (GfxDeviceMetal* device = EngineMetalDevice())
        if (device->GetCurrentCommandBuffer())
            return device->GetCurrentCommandBuffer();
    if (!g_CommandBuffer)
        if (metal::CommandQueue* queue = EngineQueue())
            g_CommandBuffer = queue->commandBuffer();
    return g_CommandBuffer;
}

// g_EngineDevice keeps the reference; the caller gets a borrowed pointer. Until this has run,
// StartEngineFrame shows the engine no frame.
void* TakeSystemMetalDevice()
{
    g_EngineDevice = metal::SystemDefaultDevice();
    return g_EngineDevice.get();
}

void InstallMetalShellHooks()
{
    MetalShellHooks hooks;
    hooks.device = &EngineDevice;
    hooks.commandQueue = &EngineQueue;
    hooks.initMainDisplayRendering = &InitMainDisplayRendering;
    // The wrappers in this table, not the plain display calls, fill and clear EngineDisplay around
    // each frame; the two surface hooks below depend on that.
    hooks.startFrameRendering = &StartFrameOfDisplays;
    hooks.endFrameRendering = &EndFrameOfDisplays;
    hooks.present = &PresentThroughDelegate;
    hooks.systemVersion81OrLater = [] { return ios81OrLater; };
    hooks.systemMemoryMB = &GetSystemMemoryMB;
    hooks.mainDisplayColorSurface = &EngineDisplayColor;
    hooks.mainDisplayDepthSurface = &EngineDisplayDepth;
    SetMetalShellHooks(hooks);
    SetMetalBackBufferBlitter(&BlitThroughDevice);
}
