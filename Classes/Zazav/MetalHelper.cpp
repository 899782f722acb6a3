#include "Classes/Zazav/MetalHelper.h"

#include "Classes/LifeCycleListener.h"
#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Runtime/GfxDevice/Metal/MetalShell.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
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

metal::Device* EngineDevice() { return g_EngineDevice.get(); }

metal::CommandQueue* EngineQueue()
{
    if (!g_EngineQueue && g_EngineDevice)
        g_EngineQueue = g_EngineDevice->newCommandQueue();
    return g_EngineQueue.get();
}

void StartFrameOfDisplays()
{
    if (DisplayManager::Exists())
        StartFrameRenderingAllDisplays();
}

void PresentThroughDelegate(const GfxDeviceStats&, uint32_t frame)
{
    ZazavFrameStats stats;
    stats.frameNumber = frame;
    if (ZazavAppController* controller = GetCurrentAppController())
        controller->callbackPresent(&stats);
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
    hooks.endFrameRendering = &EndMainFrameRendering;
    hooks.present = &PresentThroughDelegate;
    hooks.systemVersion81OrLater = [] { return ios81OrLater; };
    // The display surfaces' records belong to the shell's surface layer,
    // not to the Metal device, so the back buffer is not aliased to them.
    SetMetalShellHooks(hooks);
}
