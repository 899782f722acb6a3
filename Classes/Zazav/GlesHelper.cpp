// Sections: feature flags and contexts; system buffers; target buffers;
// depth buffer; engine wrappers; present.

#include "Classes/Zazav/GlesHelper.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include "Classes/LifeCycleListener.h"
#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "platform/ios/EAGLContext.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/HostScreens.h"

// All false until InitRenderingGLES runs, which makes the builders below choose single-sampled
// colour and a depth buffer without stencil.
bool supportsDiscard = false;
bool supportsMSAA = false;
bool supportsPackedDepthStencil = false;

namespace
{
// The ES 2 extensions and core ES 3 use the same values for these sized formats, so one set of
// constants serves both.
const GLenum kRGBA8 = 0x8058;
const GLenum kDepth24Stencil8 = 0x88F0;
const GLenum kDepth24 = 0x81A6;
// The short list drops depth and stencil where the colour is still needed; the full list is for
// buffers whose colour has already been copied onwards.
const GLenum kDepthList[2] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
const GLenum kFullList[3] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};

// The ES 2 extension entry points (absent on most drivers but Apple's).
typedef void(GL_APIENTRY* StorageMultisampleAPPLE)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
typedef void(GL_APIENTRY* ResolveMultisampleAPPLE)();
typedef void(GL_APIENTRY* DiscardFramebufferEXT)(GLenum, GLsizei, const GLenum*);

// The callers test the result for null, since a driver may not offer the function.
template <class F> F Entry(const char* name)
{
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

// The static looks the function up on the first call and keeps the answer, null included. With
// null the call does nothing. The two wrappers below work the same way.
void CallStorageMultisample(unsigned target, int samples, unsigned format, int width, int height)
{
    static StorageMultisampleAPPLE entry = Entry<StorageMultisampleAPPLE>("glRenderbufferStorageMultisampleAPPLE");
    if (entry != nullptr)
        entry(target, samples, format, width, height);
}

void CallResolveMultisample()
{
    static ResolveMultisampleAPPLE entry = Entry<ResolveMultisampleAPPLE>("glResolveMultisampleFramebufferAPPLE");
    if (entry != nullptr)
        entry();
}

void CallDiscardFramebuffer(unsigned target, int count, const unsigned* attachments)
{
    static DiscardFramebufferEXT entry = Entry<DiscardFramebufferEXT>("glDiscardFramebufferEXT");
    if (entry != nullptr)
        entry(target, count, attachments);
}

// Gives 0 without a context, which the version tests below treat like ES 2.
int ContextAPI(const ZazavDisplaySurfaceGLES* s)
{
    return s->glContext ? s->glContext->API() : 0;
}

// Goes through the engine's own binding call once its GLES device exists, and straight to GL when
// the buffers are built without one.
void BindFramebuffer(int kind, GLuint framebuffer)
{
    if (HasEngineGLESDevice())
        BindFramebufferGLES(kind, framebuffer);
    else
        glBindFramebuffer(kind == kFramebufferRead ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, framebuffer);
}

// ES 2 has a single framebuffer binding point; separate read and draw targets come with ES 3.
GLenum FramebufferTarget(const ZazavDisplaySurfaceGLES* s, int kind)
{
    if (ContextAPI(s) < 3)
        return GL_FRAMEBUFFER;
    return kind == kFramebufferRead ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER;
}

// Multisampled storage of the bound renderbuffer: the core call above ES 2,
// else the Apple extension.
void StorageMultisample(const ZazavDisplaySurfaceGLES* s, GLenum format)
{
    // Colour and depth storage both come through here with the same render size and sample count,
    // which a complete multisampled framebuffer requires. The renderbuffer has to be bound
    // beforehand.
    if (ContextAPI(s) > 2)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s->sampleCount, format, GLsizei(s->renderWidth),
                                         GLsizei(s->renderHeight));
    else if (auto apple = GetGLESExtensionEntries().storageMultisampleAPPLE)
        apple(GL_RENDERBUFFER, s->sampleCount, format, GLsizei(s->renderWidth), GLsizei(s->renderHeight));
}

// Tells the driver that the contents are no longer needed, which spares a tile-based GPU from
// writing them to memory. It is an optimisation: with neither call available the frame comes out
// the same.
void Discard(const ZazavDisplaySurfaceGLES* s, int kind, GLsizei count, const GLenum* attachments)
{
    if (ContextAPI(s) > 2)
        glInvalidateFramebuffer(FramebufferTarget(s, kind), count, attachments);
    else if (supportsDiscard)
        if (auto discard = GetGLESExtensionEntries().discardFramebufferEXT)
            discard(FramebufferTarget(s, kind), count, attachments);
}

// Name 0 stands for no object. Resetting it after the delete lets the release functions run
// repeatedly or on a surface that was not built.
void DeleteFramebuffer(GLuint& name)
{
    if (name != 0)
        glDeleteFramebuffers(1, &name);
    name = 0;
}

void DeleteRenderbuffer(GLuint& name)
{
    if (name != 0)
        glDeleteRenderbuffers(1, &name);
    name = 0;
}
} // namespace

// ------------------------------------------------ flags and contexts

GLESExtensionEntries& GetGLESExtensionEntries()
{
    // Handed out by mutable reference, so an entry can be replaced for later calls. The users
    // check for null and then skip the step.
    static GLESExtensionEntries entries{&CallStorageMultisample, &CallResolveMultisample, &CallDiscardFramebuffer};
    return entries;
}

void InitRenderingGLES()
{
    const int api = ZazavSelectedRenderingAPI();
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
    {
        HostAssertionFailure("api == apiOpenGLES2 || api == apiOpenGLES3", __FILE__, __LINE__);
        return;
    }
    // Core ES 3 has all three features, so no extension string needs to be searched; on ES 2 each
    // depends on its own extension.
    if (api == apiOpenGLES3)
    {
        supportsDiscard = supportsMSAA = supportsPackedDepthStencil = true;
        return;
    }
    supportsDiscard = HasGLExtension("GL_EXT_discard_framebuffer");
    supportsMSAA = HasGLExtension("GL_APPLE_framebuffer_multisample");
    supportsPackedDepthStencil = HasGLExtension("GL_OES_packed_depth_stencil");
}

// Makes a context current for the lifetime of the scope. A null context leaves the current one
// alone, and the destructor then has nothing to restore.
ContextScope::ContextScope(const std::shared_ptr<EAGLContext>& context)
{
    if (!context)
        return;
    m_Previous = EAGLContext::currentContext();
    // Switches only on a difference, so scopes nest cheaply: when BuildSystemBuffersGLES calls
    // ReleaseSystemBuffersGLES, the inner scope finds the context already current and changes
    // nothing on exit.
    if (m_Previous != context)
    {
        m_Changed = true;
        EAGLContext::setCurrentContext(context);
    }
}

// The api field decides whether the downcast is valid. A null or Metal surface yields a null
// context and so a scope without effect.
ContextScope::ContextScope(const ZazavDisplaySurfaceBase* surface)
    : ContextScope(surface != nullptr && surface->api != apiMetal
                       ? static_cast<const ZazavDisplaySurfaceGLES*>(surface)->glContext
                       : std::shared_ptr<EAGLContext>())
{
}

ContextScope::~ContextScope()
{
    // The previous context may have been null, in which case none is current afterwards.
    if (m_Changed)
        EAGLContext::setCurrentContext(m_Previous);
}

void SetCurrentContext(const std::shared_ptr<EAGLContext>& context)
{
    EAGLContext::setCurrentContext(context);
}

std::shared_ptr<EAGLContext> CurrentContext()
{
    return EAGLContext::currentContext();
}

// Joining the share group makes textures and renderbuffers usable from both contexts. Framebuffer
// objects are not shared between contexts and have to be made in the one that uses them.
std::shared_ptr<EAGLContext> CreateSharedContext(const std::shared_ptr<EAGLContext>& context)
{
    if (!context)
        return EAGLContext::initWithAPI(0, nullptr);
    return EAGLContext::initWithAPI(context->API(), context->sharegroup());
}

// Acts on whichever renderbuffer is bound to GL_RENDERBUFFER, so the caller binds it first. A null
// layer detaches the drawable's storage.
void StorageFromDrawable(const std::shared_ptr<EAGLContext>& context, const std::shared_ptr<CAEAGLLayer>& layer)
{
    if (context)
        EAGLRenderbufferStorageFromDrawable(*context, GL_RENDERBUFFER, layer);
}

// ------------------------------------------------------ system buffers

void BuildSystemBuffersGLES(ZazavDisplaySurfaceGLES* s)
{
    ContextScope scope(s->glContext);
    // Releasing first lets the same call serve for the first build and for a rebuild after a
    // resize.
    ReleaseSystemBuffersGLES(s);
    if (s->glLayer)
    {
        // Set before StorageFromDrawable, because the storage is allocated according to the
        // layer's properties at that moment. Without retained backing the old image is not kept
        // after a present, so each frame has to be drawn in full.
        s->glLayer->opaque = true;
        s->glLayer->retainedBacking = NSNumber::numberWithBool(false);
        s->glLayer->colorFormat = "kEAGLColorFormatRGBA8";
    }
    // BuildTargetBuffersGLES and WrapEngineBuffersGLES read this format, so the system buffers
    // have to be built before either of them runs.
    s->colorFormat = kRGBA8;
    glGenRenderbuffers(1, &s->screenColorRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s->screenColorRenderbuffer);
    // The storage takes its size from the layer, not from screenWidth and screenHeight.
    StorageFromDrawable(s->glContext, s->glLayer);
    glGenFramebuffers(1, &s->screenFramebuffer);
    BindFramebuffer(kFramebufferDraw, s->screenFramebuffer);
    glFramebufferRenderbuffer(FramebufferTarget(s, kFramebufferDraw), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              s->screenColorRenderbuffer);
}

// When the engine draws straight to the screen this also deletes the depth buffer, so
// BuildDepthBufferGLES has to follow a rebuild of the system buffers. The name is zeroed, and a
// later ReleaseDepthBufferGLES then does nothing.
void ReleaseSystemBuffersGLES(ZazavDisplaySurfaceGLES* s)
{
    ContextScope scope(s->glContext);
    // Unbinds both kinds first, so that nothing deleted below is still bound.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    BindFramebuffer(kFramebufferDraw, 0);
    if (s->screenColorRenderbuffer != 0)
    {
        // Bound once more because detaching the layer's storage works on the bound renderbuffer,
        // and it has to happen before the name is deleted.
        glBindRenderbuffer(GL_RENDERBUFFER, s->screenColorRenderbuffer);
        StorageFromDrawable(s->glContext, nullptr);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        DeleteRenderbuffer(s->screenColorRenderbuffer);
    }
    // Without a target or MSAA framebuffer the depth buffer hangs on the
    // screen framebuffer and goes with it.
    if (s->targetFramebuffer == 0 && s->msaaFramebuffer == 0)
        DeleteRenderbuffer(s->depthRenderbuffer);
    DeleteFramebuffer(s->screenFramebuffer);
}

// ------------------------------------------------------ target buffers

void BuildTargetBuffersGLES(ZazavDisplaySurfaceGLES* s)
{
    ContextScope scope(s->glContext);
    ReleaseTargetBuffersGLES(s);
    // An off-screen target is needed when the sizes differ or others want to read the image.
    // Rendering 960x540 for a 1920x1080 screen creates one; equal sizes without the texture cache
    // leave targetFramebuffer at 0, and drawing goes to the MSAA or screen buffer.
    if (s->renderWidth != s->screenWidth || s->renderHeight != s->screenHeight || s->useTextureCache)
    {
        if (s->useTextureCache)
            s->textureCache = CreateTextureCache();
        if (s->textureCache)
        {
            // The target renders into a BGRA pixel buffer others can read.
            s->textureCacheTexture = CreateCachedTexture(s->textureCache, int(s->renderWidth), int(s->renderHeight),
                                                         &s->pixelBuffer);
            if (s->textureCacheTexture)
                s->targetColorTexture = GetGLTextureFromCVTextureCache(s->textureCacheTexture);
            else
            {
                // Printed by the cache; the target still renders, into a plain texture.
                s->pixelBuffer = nullptr;
                // From here a null cache stands both for not asked for and for failed, so the
                // tests below treat the two cases alike.
                s->textureCache = nullptr;
            }
        }
        // A texture made here belongs to this surface, while one from the cache belongs to the
        // cache. ReleaseTargetBuffersGLES tells them apart by the same pointer.
        if (!s->textureCache)
            glGenTextures(1, &s->targetColorTexture);
        // The binding is remembered and put back at the end of the block, so building a target
        // does not change which texture the rest of the renderer has bound.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, s->targetColorTexture);
        // Linear filtering suits the later scaling to the screen size. A minifying filter without
        // mipmaps and clamped edges are also what ES 2 requires of a texture whose sides are not
        // powers of two.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A cached texture already has its storage in the pixel buffer; a plain one gets it here,
        // uninitialised.
        if (!s->textureCache)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(s->renderWidth), GLsizei(s->renderHeight), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &s->targetFramebuffer);
        BindFramebuffer(kFramebufferDraw, s->targetFramebuffer);
        glFramebufferTexture2D(FramebufferTarget(s, kFramebufferDraw), GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               s->targetColorTexture, 0);
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    }
    // Comes on top of the target, not instead of it: with both present the engine draws into the
    // MSAA buffer, which is then resolved into the target texture. A sample count of 0 or 1 means
    // no multisampling.
    if (supportsMSAA && s->sampleCount > 1)
    {
        glGenRenderbuffers(1, &s->msaaColorRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, s->msaaColorRenderbuffer);
        glGenFramebuffers(1, &s->msaaFramebuffer);
        BindFramebuffer(kFramebufferDraw, s->msaaFramebuffer);
        // Allocates for the renderbuffer bound three lines up and uses the colour format that
        // BuildSystemBuffersGLES stored.
        StorageMultisample(s, s->colorFormat);
        glFramebufferRenderbuffer(FramebufferTarget(s, kFramebufferDraw), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  s->msaaColorRenderbuffer);
    }
}

void ReleaseTargetBuffersGLES(ZazavDisplaySurfaceGLES* s)
{
    ContextScope scope(s->glContext);
    // Tested before the cache pointer is cleared below; afterwards a cached texture could not be
    // told from one this surface has to delete.
    if (s->targetColorTexture != 0 && s->textureCache == nullptr)
        glDeleteTextures(1, &s->targetColorTexture);
    BindFramebuffer(kFramebufferDraw, 0);
    BindFramebuffer(kFramebufferRead, 0);
    // The cached texture goes before the pixel buffer and the cache it was made from.
    s->textureCacheTexture = nullptr;
    s->pixelBuffer = nullptr;
    s->textureCache = nullptr;
    s->targetColorTexture = 0;
    DeleteFramebuffer(s->targetFramebuffer);
    DeleteRenderbuffer(s->msaaColorRenderbuffer);
    DeleteFramebuffer(s->msaaFramebuffer);
}

// -------------------------------------------------------- depth buffer

void BuildDepthBufferGLES(ZazavDisplaySurfaceGLES* s)
{
    ContextScope scope(s->glContext);
    ReleaseDepthBufferGLES(s);
    // Leaves depthRenderbuffer at 0, which makes WrapEngineBuffersGLES give the engine a
    // placeholder instead.
    if (s->noDepthStencil)
        return;
    s->depthFormat = supportsPackedDepthStencil ? kDepth24Stencil8 : kDepth24;
    glGenRenderbuffers(1, &s->depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s->depthRenderbuffer);
    // The same condition that decides on the MSAA colour buffer, so the sample counts of colour
    // and depth agree.
    if (!supportsMSAA || s->sampleCount <= 1)
        glRenderbufferStorage(GL_RENDERBUFFER, s->depthFormat, GLsizei(s->renderWidth), GLsizei(s->renderHeight));
    else
        StorageMultisample(s, s->depthFormat);
    // Depth belongs to the framebuffer the engine draws into: MSAA first, then the target, then
    // the screen. The system and target buffers therefore have to be built before this function
    // runs.
    const GLuint framebuffer = s->msaaFramebuffer != 0     ? s->msaaFramebuffer
                               : s->targetFramebuffer != 0 ? s->targetFramebuffer
                                                           : s->screenFramebuffer;
    BindFramebuffer(kFramebufferDraw, framebuffer);
    const GLenum target = FramebufferTarget(s, kFramebufferDraw);
    glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s->depthRenderbuffer);
    // The packed format holds both parts, so one renderbuffer serves as both attachments. The
    // plain 24-bit format has no stencil to attach.
    if (s->depthFormat == kDepth24Stencil8)
        glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s->depthRenderbuffer);
}

void ReleaseDepthBufferGLES(ZazavDisplaySurfaceGLES* s)
{
    ContextScope scope(s->glContext);
    DeleteRenderbuffer(s->depthRenderbuffer);
}

// ----------------------------------------------------- engine wrappers

void WrapEngineBuffersGLES(ZazavDisplaySurfaceGLES* s)
{
    ContextScope scope(s->glContext);
    // The engine's buffers have the render size and sample count, while the system ones have the
    // screen size and a single sample.
    const SurfaceDescription target{int32_t(s->renderWidth), int32_t(s->renderHeight), 1, s->sampleCount, 1};
    const SurfaceDescription system{int32_t(s->screenWidth), int32_t(s->screenHeight), 1, 1, 1};

    // Follows the same order of preference as BuildDepthBufferGLES, so colour and depth wrap
    // attachments of one framebuffer. One of the two colour names stays 0, which shows whether the
    // colour is a texture or a renderbuffer.
    GLuint colorTexture = 0, colorRenderbuffer = 0, framebuffer = 0;
    if (s->msaaFramebuffer != 0)
        colorRenderbuffer = s->msaaColorRenderbuffer, framebuffer = s->msaaFramebuffer;
    else if (s->targetFramebuffer != 0)
        colorTexture = s->targetColorTexture, framebuffer = s->targetFramebuffer;
    else
        colorRenderbuffer = s->screenColorRenderbuffer, framebuffer = s->screenFramebuffer;

    // The old handle is passed in and the result stored back, unlike the system wrappers below,
    // which are destroyed and created anew.
    s->engineColorBuffer =
        CreateEngineSurfaceGLES(s->engineColorBuffer, true, colorTexture, colorRenderbuffer, s->colorFormat, target);
    if (s->depthRenderbuffer != 0)
        s->engineDepthBuffer =
            CreateEngineSurfaceGLES(s->engineDepthBuffer, false, 0, s->depthRenderbuffer, s->depthFormat, target);
    else
        s->engineDepthBuffer = CreatePlaceholderSurface(s->engineDepthBuffer, false, target);
    RegisterFramebufferGLES(s->engineColorBuffer, s->engineDepthBuffer, framebuffer);

    DestroyEngineSurface(s->systemColorBuffer);
    DestroyEngineSurface(s->systemDepthBuffer);
    s->systemColorBuffer = s->systemDepthBuffer = nullptr;
    // The engine draws into the drawable's own buffers here. The system handles stay null, and
    // PreparePresentGLES does not need them because targetColorTexture is 0.
    if (s->msaaFramebuffer == 0 && s->targetFramebuffer == 0)
    {
        DestroyEngineSurface(s->resolvedColorBuffer);
        s->resolvedColorBuffer = nullptr;
        return;
    }
    s->systemColorBuffer = CreateEngineSurfaceGLES(nullptr, true, 0, s->screenColorRenderbuffer, s->colorFormat, system);
    s->systemDepthBuffer = CreatePlaceholderSurface(nullptr, false, system);
    RegisterFramebufferGLES(s->systemColorBuffer, s->systemDepthBuffer, s->screenFramebuffer);

    // The resolve target keeps its handle when it stays.
    RenderSurfaceBase* resolved = s->resolvedColorBuffer;
    // Cleared first, so the field stays null unless both framebuffers exist. With MSAA but no
    // target, the samples resolve directly into the screen framebuffer and no wrapper for an
    // intermediate image is needed.
    s->resolvedColorBuffer = nullptr;
    if (s->msaaFramebuffer != 0 && s->targetFramebuffer != 0)
        s->resolvedColorBuffer =
            CreateEngineSurfaceGLES(resolved, true, s->targetColorTexture, 0, s->colorFormat, target);
    else
        DestroyEngineSurface(resolved);
}

// The handles are set to null, so a second release passes no stale pointer and the next wrap
// starts from empty ones.
void ReleaseEngineBuffersGLES(ZazavDisplaySurfaceGLES* s)
{
    ContextScope scope(s->glContext);
    for (RenderSurfaceBase** handle : {&s->engineColorBuffer, &s->systemColorBuffer, &s->engineDepthBuffer,
                                       &s->systemDepthBuffer, &s->resolvedColorBuffer})
    {
        DestroyEngineSurface(*handle);
        *handle = nullptr;
    }
}

// ------------------------------------------------------------ present

void PreparePresentGLES(ZazavDisplaySurfaceGLES* s)
{
    {
        // The braces end this scope before the screenshot and the delegate run, so the delegate is
        // called with the caller's context current again.
        ContextScope scope(s->glContext);
        if (supportsMSAA && s->sampleCount > 1)
        {
            BindFramebuffer(kFramebufferRead, s->msaaFramebuffer);
            // Resolves into the target when there is one, since its size is the render size;
            // otherwise straight into the screen framebuffer.
            BindFramebuffer(kFramebufferDraw, s->targetFramebuffer != 0 ? s->targetFramebuffer : s->screenFramebuffer);
            // Just the colour is carried over by the resolve, so the multisampled depth and
            // stencil can be dropped before it.
            Discard(s, kFramebufferRead, 2, kDepthList);
            // Source and destination rectangles are equal because ES 3 does not allow a
            // multisample resolve to scale. A change of size is left to BlitToBackbuffer.
            if (ContextAPI(s) > 2)
                glBlitFramebuffer(0, 0, GLint(s->renderWidth), GLint(s->renderHeight), 0, 0, GLint(s->renderWidth),
                                  GLint(s->renderHeight), GL_COLOR_BUFFER_BIT, GL_NEAREST);
            else if (auto resolve = GetGLESExtensionEntries().resolveMultisampleAPPLE)
                resolve();
        }
    }
    if (s->screenshotAllowed && IsScreenshotPending())
    {
        ContextScope scope(s->glContext);
        // Reads after the resolve and from a single-sampled framebuffer, because pixels cannot be
        // read directly from a multisampled one. With a target the picture has the render size,
        // not the screen size.
        BindFramebuffer(kFramebufferRead, s->targetFramebuffer != 0 ? s->targetFramebuffer : s->screenFramebuffer);
        CaptureScreenshot();
    }
    // Called when the frame is resolved but before the blit and the discards, while the target's
    // contents are still valid.
    if (ZazavAppController* controller = GetCurrentAppController())
        if (controller->renderDelegate && controller->renderDelegate->onFrameResolved)
            controller->renderDelegate->onFrameResolved();
    // Without a target texture the image is already in the screen framebuffer and no blit is
    // needed.
    if (s->targetColorTexture != 0)
    {
        ContextScope scope(MainDisplayContextGLES());
        // WrapEngineBuffersGLES creates these whenever a target exists, so it has to run after the
        // buffers are built. If they are missing, the rest of this function is skipped, discards
        // included.
        if (s->systemColorBuffer == nullptr || s->systemDepthBuffer == nullptr)
        {
            HostAssertionFailure("surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0", __FILE__,
                                 __LINE__);
            return;
        }
        // With MSAA and a target the picture is in the resolved wrapper. Without MSAA that one is
        // null, and the engine's colour buffer is the target itself.
        BlitToBackbuffer(s->resolvedColorBuffer != nullptr ? s->resolvedColorBuffer : s->engineColorBuffer,
                         s->systemColorBuffer, s->systemDepthBuffer);
    }
    if (supportsDiscard)
    {
        ContextScope scope(s->glContext);
        if (s->msaaFramebuffer != 0)
            Discard(s, kFramebufferRead, 3, kFullList);
        if (s->targetFramebuffer != 0)
        {
            // The target's image is on the screen buffer by now, so its colour can go as well as
            // its depth.
            BindFramebuffer(kFramebufferDraw, s->targetFramebuffer);
            Discard(s, kFramebufferDraw, 3, kFullList);
        }
        // Colour is missing from this list on purpose: it is the picture PresentSurfaceGLES is
        // about to show.
        BindFramebuffer(kFramebufferDraw, s->screenFramebuffer);
        Discard(s, kFramebufferDraw, 2, kDepthList);
    }
}

void PresentSurfaceGLES(ZazavDisplaySurfaceGLES* s)
{
    // A surface without a context or system buffers has nothing to present, and the call returns
    // quietly.
    if (!s->glContext || s->screenColorRenderbuffer == 0)
        return;
    ContextScope scope(s->glContext);
    // The present call shows whichever renderbuffer is bound, and the steps before it may have
    // left another one there. PreparePresentGLES has to have run, so that the finished picture is
    // in this buffer.
    glBindRenderbuffer(GL_RENDERBUFFER, s->screenColorRenderbuffer);
    EAGLPresentRenderbuffer(*s->glContext, GL_RENDERBUFFER);
}

// No work per frame is needed here: the same screen renderbuffer serves from frame to frame,
// whereas a Metal layer hands out a new drawable for each one.
void BeginFrameGLES(ZazavDisplaySurfaceGLES*) {}

void EndFrameGLES(ZazavDisplaySurfaceGLES*) {}
