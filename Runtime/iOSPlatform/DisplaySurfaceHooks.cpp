// Sections: device access; OpenGL ES handles; Metal handles; placeholders
// and destruction; cameras; targets, blit and framebuffers; the main
// surface; settings; engine -> shell hooks.

#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/HookSlot.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/BlitProgramGLES.h"
#include "Runtime/GfxDevice/OpenGLES/ContextGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GLTranslationGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/OpenGLES/TexturesGLES.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "platform/gles/GlesShell.h"
#include "platform/ios/EAGLContext.h"
#include "platform/metal/Metal.h"

// A surface backed by Metal textures. Code that gets only the base pointer must ask IsMetalRecord
// before casting to this type, since OpenGL ES surfaces use another record behind the same base.
struct MetalSurfaceRecord : RenderSurfaceBase
{
    metal::Ref<metal::Texture> texture;
    // Set for colour surfaces only; BlitToBackbuffer reads it in preference to the main texture
    // when it is present.
    metal::Ref<metal::Texture> resolve;
    // Set for depth surfaces only, where the main texture holds the depth.
    metal::Ref<metal::Texture> stencil;
};

namespace
{
SurfaceCameraRegistry* g_Cameras = nullptr;
GLExtensionOverride g_ExtensionOverride = nullptr;
QualityAntiAliasingSource g_Quality = nullptr;
HookSlot<QualityAntiAliasingSource> g_QualitySlot("SetQualityAntiAliasingSource");
ScreenshotHooks g_Screenshot;
DisplayShellCallbacks g_Shell;
DisplaySurfaceHookCounts g_Counts;
BackBufferTextureInfo g_BackBufferTexture;
std::shared_ptr<EAGLContext> g_MainContext;    // the shell's main context
std::shared_ptr<EAGLContext> g_CurrentContext; // the one the device treats as current
BlitProgramGLES* g_BlitProgram = nullptr;
bool g_BlitProgramSRGB = false;
// Every live Metal record. Membership is what tells a Metal surface from an OpenGL ES one, so
// MetalRecord adds each record it makes and DestroyEngineSurface takes it out.
std::set<const RenderSurfaceBase*> g_MetalRecords;
// The pair last given to MainSurfaceChanged. These pointers do not own the surfaces;
// DestroyEngineSurface clears them when their surface goes.
RenderSurfaceBase* g_MetalBackColor = nullptr;
RenderSurfaceBase* g_MetalBackDepth = nullptr;
metal::Ref<metal::Texture> g_MetalBlitterFormat;
uint32_t g_MetalBlitterPixelFormat = 0;
MetalBackBufferBlitter g_MetalBlitter = nullptr;
// Framebuffers the shell registered, by (colour, depth) pair, so that
// destroying a handle never lets the device delete the shell's own.
std::map<std::pair<const RenderSurfaceBase*, const RenderSurfaceBase*>, uint32_t> g_Registered;

// The cast holds only for the three OpenGL renderers, so any other device, or none, gives null.
// Callers take null to mean that there is no OpenGL work to do.
GfxDeviceGLES* RealDeviceGLES()
{
    GfxDevice* device = GetRealGfxDeviceUnchecked();
    if (device == nullptr)
        return nullptr;
    const int renderer = device->GetRenderer();
    if (renderer != kGfxRendererOpenGLES20 && renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return nullptr;
    return static_cast<GfxDeviceGLES*>(device);
}

// Builds the key under which the framebuffer cache files a colour and depth pair. Registering,
// looking up and disowning must all build it here so that they reach the same entry.
RenderTargetSetupGLES PairSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetupGLES setup;
    setup.color[0] = static_cast<RenderSurfaceRecordGLES*>(color);
    setup.depth = static_cast<RenderSurfaceRecordGLES*>(depth);
    return setup;
}

bool IsMetalRecord(const RenderSurfaceBase* surface)
{
    return surface != nullptr && g_MetalRecords.count(surface) != 0;
}

// Reuses a Metal record in place, so pointers to the surface stay valid across a resize; anything
// else gets a new record. Every field is reset, including the three textures, so callers must set
// their textures after this call.
MetalSurfaceRecord* MetalRecord(RenderSurfaceBase* existing, bool color, const SurfaceDescription& d)
{
    MetalSurfaceRecord* record = IsMetalRecord(existing) ? static_cast<MetalSurfaceRecord*>(existing) : nullptr;
    if (record == nullptr)
    {
        record = new MetalSurfaceRecord();
        g_MetalRecords.insert(record);
    }
    record->textureID = 0;
    record->width = d.width;
    record->height = d.height;
    record->depth = d.depth;
    // A sample count of 0 or less is stored as 1.
    record->samples = std::max(d.samples, 1);
    record->flags = 0;
    record->dim = kTexDim2D;
    record->colorSurface = color ? 1 : 0;
    record->backBuffer = 0;
    record->texture.reset();
    record->resolve.reset();
    record->stencil.reset();
    return record;
}

// Forgets the GL names the shell owns, so the device's release deletes none
// of them, and keeps its framebuffers out of the device's clean-up.
void DisownGLObjects(GfxDeviceGLES& device, RenderSurfaceRecordGLES* s)
{
    if (FramebufferCacheGLES* cache = device.GetCurrentFramebufferCache())
    {
        for (auto it = g_Registered.begin(); it != g_Registered.end();)
        {
            // The surface may be either half of a registered pair, so both are compared.
            if (it->first.first == s || it->first.second == s)
            {
                // Files the same framebuffer name again under the unknown context, in place of the
                // entry made with the device's own context. This has to happen before the pair is
                // erased, since the map entry supplies both the key and the name.
                cache->RegisterFramebuffer(PairSetup(const_cast<RenderSurfaceBase*>(it->first.first),
                                                     const_cast<RenderSurfaceBase*>(it->first.second)),
                                           FramebufferHandleGLES{it->second, kGLUnknownContext});
                it = g_Registered.erase(it);
            }
            else
                ++it;
        }
    }
    // A back buffer that goes leaves the device without one, never with a
    // dangling record.
    if (FramebufferCacheGLES* cache = device.GetCurrentFramebufferCache())
    {
        const RenderTargetSetupGLES& back = cache->BackBufferSetup();
        if (back.color[0] == s || back.depth == s)
        {
            cache->SetBackBuffer(nullptr, nullptr, FramebufferHandleGLES{0, device.Wrapper().GetContext()});
            // The display's own buffers go (shut-down, a new surface): the
            // device draws into the main context's framebuffer from here on,
            // so the surface is no longer its current target when it goes.
            const RenderTargetSetupGLES& current = cache->CurrentSetup();
            // The surface can still be the current target as the depth buffer or as one of up to 8
            // colour buffers.
            bool named = current.depth == s;
            for (uint32_t i = 0; i < current.colorCount && i < 8; ++i)
                named |= current.color[i] == s;
            // The back buffer was cleared just above, so this setup no longer names the surface.
            // In the other order the device would be pointed straight back at it.
            if (named)
                cache->SetRenderTarget(cache->BackBufferSetup());
        }
    }
    // Name 0 stands for no object, and OpenGL's delete calls ignore it.
    s->renderbuffer = 0;
    s->stencilRenderbuffer = 0;
    if (s->textureID != 0)
        if (TextureRecordGLES* record = FindTextureRecordGLES(s->textureID))
            record->glName = 0;
}
} // namespace

// ------------------------------------------------------------ OpenGL ES

RenderSurfaceBase* CreateEngineSurfaceGLES(RenderSurfaceBase* existing, bool color, uint32_t glTexture,
                                           uint32_t glRenderbuffer, uint32_t glFormat, const SurfaceDescription& d)
{
    // Without an OpenGL device the caller gets back the pointer it passed, which is null for a
    // first creation.
    GfxDeviceGLES* device = RealDeviceGLES();
    if (device == nullptr)
        return existing;
    RenderSurfaceRecordGLES* s = static_cast<RenderSurfaceRecordGLES*>(existing);
    const uint32_t formatIndex = GLTranslationGLES::FormatIndexFromGL(glFormat);
    if (glTexture != 0)
    {
        // An engine texture ID already given to the surface is kept and only the GL name behind it
        // changes, so users of the ID see the new texture.
        TextureID id = s != nullptr ? s->textureID : 0;
        if (id == 0)
            id = device->CreateTextureID();
        TextureRecordGLES* record = GetOrCreateTextureRecordGLES(id);
        record->glName = glTexture;
        return device->RegisterExternalSurface(s, color, kTexDim2D, id, 0, formatIndex, 0, d.width, d.height,
                                               d.samples, false);
    }
    // The surface turns from a texture into a renderbuffer, so its old texture record and ID have
    // to go before it is registered again.
    if (s != nullptr && s->textureID != 0)
    {
        RemoveTextureRecordGLES(s->textureID);
        s->textureID = 0;
    }
    return device->RegisterExternalSurface(s, color, kTexDim2D, 0, glRenderbuffer, formatIndex, 0, d.width, d.height,
                                           d.samples, false);
}

// ---------------------------------------------------------------- Metal

RenderSurfaceBase* CreateEngineSurfaceMetal(RenderSurfaceBase* existing, bool color,
                                            const metal::Ref<metal::Texture>& texture, const SurfaceDescription& d)
{
    // The texture is stored after MetalRecord returns because that call clears all the references.
    // The colour and depth variants below follow the same order.
    MetalSurfaceRecord* record = MetalRecord(existing, color, d);
    record->texture = texture;
    return record;
}

RenderSurfaceBase* CreateEngineColorSurfaceMetal(RenderSurfaceBase* existing, const metal::Ref<metal::Texture>& texture,
                                                 const metal::Ref<metal::Texture>& resolve,
                                                 const SurfaceDescription& d)
{
    MetalSurfaceRecord* record = MetalRecord(existing, true, d);
    record->texture = texture;
    record->resolve = resolve;
    return record;
}

RenderSurfaceBase* CreateEngineDepthSurfaceMetal(RenderSurfaceBase* existing, const metal::Ref<metal::Texture>& depth,
                                                 const metal::Ref<metal::Texture>& stencil,
                                                 const SurfaceDescription& d)
{
    MetalSurfaceRecord* record = MetalRecord(existing, false, d);
    record->texture = depth;
    record->stencil = stencil;
    return record;
}

// Answers null for a null surface and for an OpenGL ES one, as do the two getters below, so
// callers need not know which API made the surface.
metal::Ref<metal::Texture> MetalSurfaceTexture(const RenderSurfaceBase* s)
{
    return IsMetalRecord(s) ? static_cast<const MetalSurfaceRecord*>(s)->texture : nullptr;
}

metal::Ref<metal::Texture> MetalSurfaceResolveTexture(const RenderSurfaceBase* s)
{
    return IsMetalRecord(s) ? static_cast<const MetalSurfaceRecord*>(s)->resolve : nullptr;
}

metal::Ref<metal::Texture> MetalSurfaceStencilTexture(const RenderSurfaceBase* s)
{
    return IsMetalRecord(s) ? static_cast<const MetalSurfaceRecord*>(s)->stencil : nullptr;
}

// Either output may be null when the caller wants just the other one.
void MetalBackBufferPair(RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    if (color != nullptr)
        *color = g_MetalBackColor;
    if (depth != nullptr)
        *depth = g_MetalBackDepth;
}

// ------------------------------------------------- placeholders, destroy

RenderSurfaceBase* CreatePlaceholderSurface(RenderSurfaceBase* existing, bool color, const SurfaceDescription& d)
{
    // An existing surface keeps its own API; only a new one follows the selected API.
    const bool metal = existing != nullptr ? IsMetalRecord(existing) : ZazavSelectedRenderingAPI() == 4;
    if (metal)
    {
        MetalSurfaceRecord* record = MetalRecord(existing, color, d);
        // A placeholder carries a size but no texture, and is single-sampled whatever the
        // description asks for.
        record->flags = kSurfaceFlagNoTexture;
        record->samples = 1;
        return record;
    }
    GfxDeviceGLES* device = RealDeviceGLES();
    if (device == nullptr)
        return existing;
    RenderSurfaceRecordGLES* s = static_cast<RenderSurfaceRecordGLES*>(existing);
    if (s != nullptr)
    {
        // The device resource goes first; the record is then reset in place.
        DisownGLObjects(*device, s);
        // The ID is cleared only now because DisownGLObjects needs it to find the texture record
        // and zero its GL name. Removing the record first would leave the shell's name in it.
        if (s->textureID != 0)
            RemoveTextureRecordGLES(s->textureID);
        s->textureID = 0;
    }
    return device->RegisterExternalSurface(s, color, kTexDim2D, 0, 0, 0, kSurfaceFlagNoTexture, d.width, d.height, 1,
                                           false);
}

void DestroyEngineSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (IsMetalRecord(surface))
    {
        // The pointer leaves the set before the memory is freed; otherwise a later surface at the
        // same address could pass for a Metal record.
        g_MetalRecords.erase(surface);
        if (g_MetalBackColor == surface)
            g_MetalBackColor = nullptr;
        if (g_MetalBackDepth == surface)
            g_MetalBackDepth = nullptr;
        delete static_cast<MetalSurfaceRecord*>(surface);
        return;
    }
    GfxDeviceGLES* device = RealDeviceGLES();
    if (device == nullptr)
        return;
    // Disowning must come before the destroy call, so that the device finds no shell-owned GL
    // names to delete.
    DisownGLObjects(*device, static_cast<RenderSurfaceRecordGLES*>(surface));
    device->DestroyRenderSurface(surface);
}

// -------------------------------------------------------------- cameras

void SetSurfaceCameraRegistry(SurfaceCameraRegistry* registry)
{
    g_Cameras = registry;
}

void DetachCamerasFromSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // glFinish blocks until the GPU has completed all earlier commands, so none of them still uses
    // the surfaces when the caller lets them go.
    if (GfxDeviceGLES* device = RealDeviceGLES(); device != nullptr && ZazavSelectedRenderingAPI() != 4)
        device->Wrapper().gl.glFinish();
    if (g_Cameras == nullptr)
        return;
    // The count is asked again on each pass. In the render manager's registry that call also
    // gathers the camera list which the indexed calls read, so it has to come before them.
    for (int i = 0; i < g_Cameras->CameraCount(); ++i)
    {
        RenderSurfaceBase* targetColor = g_Cameras->TargetColorBuffer(i);
        RenderSurfaceBase* targetDepth = g_Cameras->TargetDepthBuffer(i);
        // A match on either buffer is enough to detach the camera. The null tests keep a camera
        // without a target from matching a null argument.
        if ((targetColor != nullptr && targetColor == color) || (targetDepth != nullptr && targetDepth == depth))
            g_Cameras->ResetCameraTargetBuffers(i);
    }
}

// ------------------------------------------- targets, blit, framebuffers

void SetEngineRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // For Metal surfaces the request is only logged; the engine's device is not called.
    if (IsMetalRecord(color) || IsMetalRecord(depth))
    {
        metal::LogLine("setRenderTarget");
        return;
    }
    GfxDevice* device = GetRealGfxDeviceUnchecked();
    if (device == nullptr)
        return;
    RenderSurfaceSetup setup;
    // A null colour surface gives a depth-only target with a colour count of 0.
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.color[0] = color;
    setup.depth = depth;
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    device->SetRenderTargets(setup);
}

const BackBufferTextureInfo& ScreenManagerBackBufferTexture()
{
    return g_BackBufferTexture;
}

void ReleaseScreenManagerBackBufferTexture()
{
    if (g_BackBufferTexture.textureID != 0)
        if (TextureRecordGLES* record = FindTextureRecordGLES(g_BackBufferTexture.textureID))
        {
            // The GL texture is the surface's own.
            record->glName = 0;
            RemoveTextureRecordGLES(g_BackBufferTexture.textureID);
        }
    g_BackBufferTexture = BackBufferTextureInfo();
}

void SetMetalBackBufferBlitter(MetalBackBufferBlitter blitter)
{
    g_MetalBlitter = blitter;
}

// Copies a surface to the destination, by the installed blitter for Metal or by a shader draw for
// OpenGL ES. The source's API decides which, and its size is recorded before the split so that
// both ways publish it through ScreenManagerBackBufferTexture.
void BlitToBackbuffer(RenderSurfaceBase* source, RenderSurfaceBase* destinationColor,
                      RenderSurfaceBase* destinationDepth)
{
    if (source == nullptr)
        return;
    ++g_Counts.blits;
    const bool isMetal = IsMetalRecord(source);
    g_BackBufferTexture.width = source->width;
    g_BackBufferTexture.height = source->height;
    // The max keeps an empty surface from dividing by zero. A source of 200 by 100 gives a width
    // of 0.005 and a height of 0.01, or -0.01 on Metal, where the sign marks the opposite vertical
    // direction.
    g_BackBufferTexture.texelWidth = 1.0f / float(std::max(source->width, 1));
    g_BackBufferTexture.texelHeight = (isMetal ? -1.0f : 1.0f) / float(std::max(source->height, 1));
    if (isMetal)
    {
        const MetalSurfaceRecord* record = static_cast<const MetalSurfaceRecord*>(source);
        // A surface with a resolve texture is read from there, as the main one may be
        // multisampled.
        const metal::Ref<metal::Texture>& image = record->resolve ? record->resolve : record->texture;
        // The blitter lives for the process, set up for the destination's format.
        metal::Ref<metal::Texture> destination = MetalSurfaceTexture(destinationColor);
        const uint32_t format = destination ? destination->pixelFormat : 0;
        // Setup is noted on the first blit and when the destination's format changes, so a run of
        // blits to one format logs it once.
        if (!g_MetalBlitterFormat || g_MetalBlitterPixelFormat != format)
        {
            g_MetalBlitterPixelFormat = format;
            g_MetalBlitterFormat = destination;
            metal::LogLine("blitter setup " + std::to_string(format));
        }
        metal::LogLine("blit " + std::to_string(image ? image->serial : 0) + " -> " +
                       std::to_string(destination ? destination->serial : 0));
        // The log line above is written in any case, with 0 for a missing texture, but the blitter
        // runs only when it is installed and both textures exist.
        if (g_MetalBlitter != nullptr && image && destination)
            g_MetalBlitter(image, destination);
        return;
    }
    GfxDeviceGLES* device = RealDeviceGLES();
    if (device == nullptr)
        return;
    const RenderSurfaceRecordGLES* s = static_cast<const RenderSurfaceRecordGLES*>(source);
    // One engine texture ID serves every blit; it is made on first use and then pointed at
    // whichever source comes next.
    if (g_BackBufferTexture.textureID == 0)
        g_BackBufferTexture.textureID = device->CreateTextureID();
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(g_BackBufferTexture.textureID);
    // The record borrows the source's GL texture and does not own it, which is why
    // ReleaseScreenManagerBackBufferTexture zeroes the name before removing the record.
    record->glName = GetGLTextureName(s->textureID);
    record->width = s->width;
    record->height = s->height;

    RenderSurfaceSetup setup;
    setup.colorCount = 1;
    setup.color[0] = destinationColor;
    setup.depth = destinationDepth;
    setup.cubemapFace = -1;
    setup.loadFlags = 2;
    device->SetRenderTargets(setup);
    if (destinationColor != nullptr)
        device->SetViewport(RectInt{0, 0, destinationColor->width, destinationColor->height});
    // A scissor rectangle left from earlier drawing would clip the copy.
    device->DisableScissor();
    if (BlitProgramGLES* program = BlitProgram())
        program->Blit(*device, g_BackBufferTexture.textureID);
}

// Returns the cached blit program, prepared for use, or null without an OpenGL device. The program
// is built on first use, and built again when the need for sRGB output changes.
BlitProgramGLES* BlitProgram()
{
    GfxDeviceGLES* device = RealDeviceGLES();
    if (device == nullptr)
        return nullptr;
    // Linear colour alone is not enough: the device must support sRGB as well.
    const bool srgb = LinearColorSpace() && GetGraphicsCaps().supportsSRGB;
    if (g_BlitProgram != nullptr && g_BlitProgramSRGB != srgb)
        ReleaseBlitProgram();
    if (g_BlitProgram == nullptr)
    {
        g_BlitProgram = new BlitProgramGLES();
        g_BlitProgramSRGB = srgb;
    }
    g_BlitProgram->Prepare(device, 1, srgb);
    return g_BlitProgram;
}

void RegisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    GfxDeviceGLES* device = RealDeviceGLES();
    if (device == nullptr)
        return;
    FramebufferCacheGLES* cache = device->GetCurrentFramebufferCache();
    if (cache == nullptr)
        return;
    // The pair is recorded twice: the cache uses it for rendering, while the map remembers that
    // the framebuffer is the shell's. MainSurfaceChanged looks it up in the map and
    // DisownGLObjects withdraws it. Registering a pair again replaces its framebuffer.
    cache->RegisterFramebuffer(PairSetup(color, depth),
                               FramebufferHandleGLES{framebuffer, device->Wrapper().GetContext()});
    g_Registered[{color, depth}] = framebuffer;
}

bool HasEngineGLESDevice()
{
    return RealDeviceGLES() != nullptr;
}

void SetGLExtensionOverride(GLExtensionOverride answer)
{
    g_ExtensionOverride = answer;
}

bool HasGLExtension(const char* name)
{
    // An installed override answers alone, even when no device exists; the device is never asked
    // as a second opinion. A null name is false either way.
    if (g_ExtensionOverride != nullptr)
        return name != nullptr && g_ExtensionOverride(name);
    GfxDeviceGLES* device = RealDeviceGLES();
    return device != nullptr && name != nullptr && device->Wrapper().QueryExtension(name);
}

void BindFramebufferGLES(int kind, uint32_t framebuffer)
{
    if (GfxDeviceGLES* device = RealDeviceGLES())
    {
        GLWrapperGLES& w = device->Wrapper();
        // Any kind other than the read framebuffer is passed on as 0.
        w.BindFramebuffer(kind == kFramebufferRead ? 1 : 0, framebuffer, w.GetContext());
    }
}

// ------------------------------------------------------- main surface

void MainSurfaceChanged(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice* real = GetRealGfxDeviceUnchecked();
    // The change is made while no other thread uses the device.
    const bool borrowed = real != nullptr && !IsRealGfxDeviceThread();
    if (borrowed)
        real->AcquireThreadOwnership();
    ++g_Counts.mainSurfaceChanges;
    const bool metal = IsMetalRecord(color) || IsMetalRecord(depth);
    if (metal)
    {
        g_MetalBackColor = color;
        g_MetalBackDepth = depth;
    }
    else if (GfxDeviceGLES* device = RealDeviceGLES())
    {
        if (FramebufferCacheGLES* cache = device->GetCurrentFramebufferCache())
        {
            // The shell's own framebuffer is used when it registered one for this pair; otherwise
            // the cache supplies one.
            auto it = g_Registered.find({color, depth});
            const FramebufferHandleGLES framebuffer =
                it != g_Registered.end() ? FramebufferHandleGLES{it->second, device->Wrapper().GetContext()}
                                         : cache->GetFramebuffer(PairSetup(color, depth));
            cache->SetBackBuffer(static_cast<RenderSurfaceRecordGLES*>(color),
                                 static_cast<RenderSurfaceRecordGLES*>(depth), framebuffer);
        }
    }
    // The size goes out before the aspects are recomputed, so that automatic ratios follow the new
    // screen and not the old one.
    if (color != nullptr)
        SetReportedScreenSize(color->width, color->height);
    if (g_Cameras != nullptr)
        g_Cameras->RecomputeCameraAspects();
    SetEngineRenderTarget(color, depth);
    if (borrowed)
        real->ReleaseThreadOwnership();
}

// ------------------------------------------------------------ settings

bool IsScreenshotPending()
{
    // Without a hook there is never a screenshot pending.
    return g_Screenshot.pending != nullptr && g_Screenshot.pending();
}

void CaptureScreenshot()
{
    if (g_Screenshot.capture != nullptr)
        g_Screenshot.capture();
}

void SetScreenshotHooks(const ScreenshotHooks& hooks)
{
    g_Screenshot = hooks;
}

// Answers false while no player settings exist, which keeps the depth and stencil buffers.
bool PlayerDisableDepthAndStencil()
{
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr && settings->disableDepthAndStencilBuffers;
}

void SetQualityAntiAliasingSource(QualityAntiAliasingSource source)
{
    g_QualitySlot.Install(source);
    // The source is read back from the slot, not copied from the argument, so the slot decides
    // which one is in force.
    g_Quality = g_QualitySlot.Get();
}

// The default is returned as given, without clamping, when no source is installed or the source
// answers false. A value from the source is held to 0 to 4, so 8 becomes 4 and -1 becomes 0.
int QualityAntiAliasing(int defaultValue)
{
    int value = 0;
    if (g_Quality == nullptr || !g_Quality(&value))
        return defaultValue;
    return std::clamp(value, 0, 4);
}

bool LinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

// ------------------------------------------------- engine -> shell hooks

namespace
{
bool InitRenderingHook(int)
{
    return AttachShellContextGLES();
}
bool MakeCurrentHook()
{
    return MakeShellContextCurrent();
}
void ClearCurrentHook()
{
    ClearCurrentContext();
}
void PresentHook()
{
    ReportPresentGLES();
}
void ReleaseHook()
{
    ReleaseBlitProgram();
}
} // namespace

void InstallDisplaySurfaceHooks(const DisplayShellCallbacks& callbacks)
{
    // The callbacks are stored before the hooks go in, because the hooks read them from here
    // whenever they run.
    g_Shell = callbacks;
    GlesShellHooks hooks;
    hooks.initRendering = &InitRenderingHook;
    hooks.makeCurrent = &MakeCurrentHook;
    hooks.clearCurrent = &ClearCurrentHook;
    hooks.present = &PresentHook;
    hooks.releasePresentResources = &ReleaseHook;
    InstallGlesShellHooks(hooks);
}

// Takes over the shell's contexts and makes the main display's one current. It answers true only
// if both the main and the display context exist, though the cameras are updated and the blit
// program is dropped in either case.
bool AttachShellContextGLES()
{
    g_MainContext = g_Shell.shellMainContext != nullptr ? g_Shell.shellMainContext() : nullptr;
    if (g_Shell.initMainDisplayRendering != nullptr)
        g_Shell.initMainDisplayRendering();
    // Asked for only after the display's rendering is initialised, since that call may be what
    // creates the context.
    g_CurrentContext = g_Shell.mainDisplayContext != nullptr ? g_Shell.mainDisplayContext() : nullptr;
    if (g_CurrentContext)
        EAGLContext::setCurrentContext(g_CurrentContext);
    if (g_Cameras != nullptr)
        g_Cameras->RecomputeCameraAspects();
    // Deleted without the Release call that ReleaseBlitProgram makes. The next BlitProgram call
    // then builds a new one in the context attached here.
    delete g_BlitProgram;
    g_BlitProgram = nullptr;
    return g_MainContext != nullptr && g_CurrentContext != nullptr;
}

bool MakeShellContextCurrent()
{
    // The display's context is fetched on demand, so this also works if it did not exist at attach
    // time. The answer is true even when there is still no context.
    if (!g_CurrentContext && g_Shell.mainDisplayContext != nullptr)
        g_CurrentContext = g_Shell.mainDisplayContext();
    if (g_CurrentContext)
        EAGLContext::setCurrentContext(g_CurrentContext);
    return true;
}

void ClearCurrentContext()
{
    // Only the thread's binding is cleared. The stored context stays, and MakeShellContextCurrent
    // can bind it again.
    EAGLContext::setCurrentContext(nullptr);
}

std::shared_ptr<EAGLContext> CurrentContextGLES()
{
    // Asks the platform, not the stored pointer, so the answer is null after ClearCurrentContext.
    return EAGLContext::currentContext();
}

std::shared_ptr<EAGLContext> ShellMainContext()
{
    return g_MainContext;
}

// Release comes before the delete because it needs the object. Clearing the pointer makes a second
// call harmless and lets BlitProgram build a new program.
void ReleaseBlitProgram()
{
    if (g_BlitProgram != nullptr)
    {
        g_BlitProgram->Release();
        delete g_BlitProgram;
        g_BlitProgram = nullptr;
    }
}

void ReportPresentGLES()
{
    // The counter goes up first, so the frame number includes this present.
    ++g_Counts.presents;
    ZazavFrameStats stats;
    stats.frameNumber = unsigned(g_Counts.presents);
    // The statistics live on this stack frame, so the pointer is valid only during the call.
    if (g_Shell.present != nullptr)
        g_Shell.present(&stats);
}

bool ShellCapabilityTrue()
{
    return true;
}

// The capability is reported as present while the flag is set to false; the flag may be null if
// the caller does not want it.
bool ShellCapabilityWithFlag(bool* flag)
{
    if (flag != nullptr)
        *flag = false;
    return true;
}

// The reference is to the live counters, so a caller that resets the present count also restarts
// the frame numbers given to the shell.
DisplaySurfaceHookCounts& GetDisplaySurfaceHookCounts()
{
    return g_Counts;
}
