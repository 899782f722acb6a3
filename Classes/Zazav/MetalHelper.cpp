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
#include "platform/ios/MetalStandIn.h"
#include "platform/metal/Metal.h"

namespace
{
std::shared_ptr<MTLCommandBuffer> g_CommandBuffer;
// The engine's Metal objects: the device the shell took and the main
// display's queue on it.
metal::Ref<metal::Device> g_EngineDevice;
metal::Ref<metal::CommandQueue> g_EngineQueue;

uint32_t ColorPixelFormat(const ZazavDisplaySurfaceMTL* s);

metal::Device* EngineDevice() { return g_EngineDevice.get(); }

metal::CommandQueue* EngineQueue()
{
    if (!g_EngineQueue && g_EngineDevice)
        g_EngineQueue = g_EngineDevice->newCommandQueue();
    return g_EngineQueue.get();
}

// The main display as the engine's Metal device sees it: the recording
// Metal's layer and drawable of the main display's size, its depth and
// stencil textures, and, when the display renders at another size, the
// off-screen target that the Final Blit copies onto the drawable. The shell's
// own surface layer keeps its records; these are the device's layout.
struct EngineDisplay
{
    metal::Ref<metal::Layer> layer;
    metal::Ref<metal::Drawable> drawable;
    RenderSurfaceMetal color{};
    RenderSurfaceMetal depth{};
    metal::Ref<metal::Texture> offscreen;
    TextureID offscreenID = 0;
    bool hasFrame = false;
};
EngineDisplay& Display()
{
    static auto* display = new EngineDisplay();
    return *display;
}

ZazavDisplaySurfaceMTL* MainSurfaceMTL()
{
    if (!DisplayManager::Exists() || !DisplayManager::Instance().mainDisplay())
        return nullptr;
    return DisplayManager::Instance().mainDisplay()->surfaceMTL();
}

GfxDeviceMetal* EngineMetalDevice()
{
    return IsGfxDevicePresent() ? dynamic_cast<GfxDeviceMetal*>(&GetRealGfxDevice()) : nullptr;
}

metal::Ref<metal::Texture> NewEngineTexture(uint64_t format, int width, int height)
{
    metal::TextureDescriptor d;
    d.pixelFormat = format;
    d.width = width;
    d.height = height;
    return g_EngineDevice->newTextureWithDescriptor(d);
}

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

// The next engine drawable, with depth and stencil of its size.
void StartEngineFrame(const ZazavDisplaySurfaceMTL& s)
{
    EngineDisplay& e = Display();
    e.hasFrame = false;
    if (!g_EngineDevice || s.screenWidth == 0 || s.screenHeight == 0)
        return;
    if (!e.layer)
        e.layer = metal::Make<metal::Layer>();
    e.layer->width = int(s.screenWidth);
    e.layer->height = int(s.screenHeight);
    e.layer->pixelFormat = ColorPixelFormat(&s);
    e.drawable = e.layer->nextDrawable();
    if (!e.drawable || !e.drawable->texture)
        return;
    const int width = int(s.renderWidth ? s.renderWidth : s.screenWidth);
    const int height = int(s.renderHeight ? s.renderHeight : s.screenHeight);
    const bool offscreen = width != int(s.screenWidth) || height != int(s.screenHeight);
    if (offscreen && (!e.offscreen || e.offscreen->width != width || e.offscreen->height != height ||
                      e.offscreen->pixelFormat != e.drawable->texture->pixelFormat))
    {
        e.offscreen = NewEngineTexture(e.drawable->texture->pixelFormat, width, height);
        if (GfxDeviceMetal* device = EngineMetalDevice())
            e.offscreenID = device->RegisterExternalTexture(e.offscreenID, e.offscreen);
    }
    else if (!offscreen)
        e.offscreen.reset();
    e.color.texture = offscreen ? e.offscreen : e.drawable->texture;
    SetSurfaceSize(e.color, true, width, height);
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
    StartFrameRenderingAllDisplays();
    if (ZazavDisplaySurfaceMTL* s = MainSurfaceMTL())
        StartEngineFrame(*s);
}

void EndFrameOfDisplays()
{
    EndMainFrameRendering();
    // The frame's drawable and its texture go; the depth textures stay.
    EngineDisplay& e = Display();
    e.drawable.reset();
    e.color.texture.reset();
    e.hasFrame = false;
}

void PresentThroughDelegate(const GfxDeviceStats&, uint32_t frame)
{
    ZazavFrameStats stats;
    stats.frameNumber = frame;
    if (ZazavAppController* controller = GetCurrentAppController())
        controller->callbackPresent(&stats);
}

RenderSurfaceBase* EngineDisplayColor() { return Display().hasFrame ? &Display().color : nullptr; }
RenderSurfaceBase* EngineDisplayDepth() { return Display().hasFrame ? &Display().depth : nullptr; }

// What PresentSurfaceMetal adds for the main display: the Final Blit of an
// off-screen frame, then the engine drawable's presentation on the device's
// command buffer.
void PresentEngineDisplay(ZazavDisplaySurfaceMTL* s)
{
    EngineDisplay& e = Display();
    if (s != MainSurfaceMTL() || !e.drawable)
        return;
    GfxDeviceMetal* device = EngineMetalDevice();
    if (!device)
        return;
    if (e.offscreen && e.offscreenID && device->PrepareFinalBlit(e.drawable->texture))
        device->DrawFinalBlit(e.offscreenID);
    if (const metal::Ref<metal::CommandBuffer>& buffer = device->GetCurrentCommandBuffer())
        buffer->presentDrawable(e.drawable);
}

uint32_t ColorPixelFormat(const ZazavDisplaySurfaceMTL* s)
{
    return s->sRGB ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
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

bool SupportsSampleCount(const MTLDevice& device, int count)
{
    if (device.supportsTextureSampleCount)
        return device.supportsTextureSampleCount(count);
    return count == 1 || count == 4;
}

void BuildSystemBuffersMetal(ZazavDisplaySurfaceMTL* s)
{
    s->drawableTexture.reset();
    if (CAMetalLayer* layer = s->metalLayer.get())
    {
        layer->presentsWithTransaction = false;
        layer->drawsAsynchronously = true;
        layer->backgroundColor[0] = layer->backgroundColor[1] = layer->backgroundColor[2] = 0.0f;
        layer->backgroundColor[3] = 1.0f;
        layer->device = s->metalDevice;
        layer->pixelFormat = ColorPixelFormat(s);
        layer->framebufferOnly = false;
    }
    s->colorFormat = ColorPixelFormat(s);
}

void ReleaseSystemBuffersMetal(ZazavDisplaySurfaceMTL* s)
{
    s->drawableTexture.reset();
}

void BuildTargetBuffersMetal(ZazavDisplaySurfaceMTL* s)
{
    ReleaseTargetBuffersMetal(s);
    if (!s->metalDevice)
        return;
    if (s->renderWidth != s->screenWidth || s->renderHeight != s->screenHeight || s->useTextureCache)
    {
        // The CoreVideo texture cache is not available: a plain texture.
        MTLTextureDescriptor descriptor;
        descriptor.textureType = MTLTextureType2D;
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
        MTLTextureDescriptor descriptor;
        descriptor.textureType = MTLTextureType2DMultisample;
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
    for (uint32_t format : {uint32_t(MTLPixelFormatDepth32Float), uint32_t(MTLPixelFormatStencil8)})
    {
        std::shared_ptr<MTLTextureDescriptor> descriptor =
            MTLTextureDescriptor::texture2DDescriptor(format, int(s->renderWidth), int(s->renderHeight), false);
        if (s->sampleCount > 1)
        {
            descriptor->textureType = MTLTextureType2DMultisample;
            descriptor->sampleCount = AllowedSamples(s, s->sampleCount);
        }
        std::shared_ptr<MTLTexture> texture = s->metalDevice->newTextureWithDescriptor(*descriptor);
        (format == MTLPixelFormatDepth32Float ? s->depthTexture : s->stencilTexture) = texture;
    }
}

void ReleaseDepthBufferMetal(ZazavDisplaySurfaceMTL* s)
{
    s->depthTexture.reset();
    s->stencilTexture.reset();
}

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
    s->systemColorBuffer = CreatePlaceholderSurface(s->systemColorBuffer, true, SystemDescription(s));
    s->systemDepthBuffer = CreatePlaceholderSurface(s->systemDepthBuffer, false, SystemDescription(s));
}

void ReleaseEngineBuffersMetal(ZazavDisplaySurfaceMTL* s)
{
    for (RenderSurfaceBase** handle :
         {&s->engineColorBuffer, &s->systemColorBuffer, &s->engineDepthBuffer, &s->systemDepthBuffer})
    {
        DestroyEngineSurface(*handle);
        *handle = nullptr;
    }
}

void BeginFrameMetal(ZazavDisplaySurfaceMTL* s)
{
    s->currentDrawable.reset();
    if (!s->metalLayer)
        return;
    s->currentDrawable = s->metalLayer->nextDrawable();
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
    if (s->targetColorRT)
        return;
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
    g_CommandBuffer.reset();
}

void PreparePresentMetal(ZazavDisplaySurfaceMTL* s)
{
    if (s->targetColorRT)
        BlitToBackbuffer(s->engineColorBuffer, s->systemColorBuffer, s->systemDepthBuffer);
    NotifyFrameResolved();
}

void PresentSurfaceMetal(ZazavDisplaySurfaceMTL* s)
{
    PresentEngineDisplay(s);
    if (!s->currentDrawable)
        return;
    if (std::shared_ptr<MTLCommandBuffer> buffer = MetalCurrentCommandBuffer())
        buffer->presentDrawable(s->currentDrawable);
}

std::shared_ptr<MTLCommandBuffer> MetalCurrentCommandBuffer()
{
    if (!g_CommandBuffer)
        g_CommandBuffer = std::make_shared<MTLCommandBuffer>();
    return g_CommandBuffer;
}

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
    hooks.startFrameRendering = &StartFrameOfDisplays;
    hooks.endFrameRendering = &EndFrameOfDisplays;
    hooks.present = &PresentThroughDelegate;
    hooks.systemVersion81OrLater = [] { return ios81OrLater; };
    hooks.systemMemoryMB = &GetSystemMemoryMB;
    hooks.mainDisplayColorSurface = &EngineDisplayColor;
    hooks.mainDisplayDepthSurface = &EngineDisplayDepth;
    SetMetalShellHooks(hooks);
}
