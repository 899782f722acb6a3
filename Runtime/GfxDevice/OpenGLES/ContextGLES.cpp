/*
 * Builds GL framebuffers on demand from sets of render surfaces, caches them per GL context, and
 * puts off binding a target until something has to draw or clear. SetRenderTarget stores the
 * requested setup and looks up its framebuffer, and ApplyPendingTarget later binds it and acts on
 * the load actions. The "current" setup is thus the requested one, while the "active" setup is the
 * one last bound. Framebuffer objects belong to a single context, so each context record owns its
 * own cache. A destroyed surface is removed at once from the current context's cache and queued in
 * the others, which drop it on their next SetBackBuffer.
 */
#include "Runtime/GfxDevice/OpenGLES/ContextGLES.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/GfxDevice/OpenGLES/BlitProgramGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Null counts as a placeholder and is tested first, so callers may pass an empty slot without
// checking it themselves.
bool IsPlaceholder(const RenderSurfaceRecordGLES* s)
{
    return s == nullptr || (s->flags & kSurfaceFlagNoTexture) != 0;
}

// The surface must not be null: a null argument would match an empty depth slot and report a
// reference.
bool SetupReferences(const RenderTargetSetupGLES& setup, const RenderSurfaceRecordGLES* surface)
{
    for (uint32_t i = 0; i < setup.colorCount && i < 8; ++i)
        if (setup.color[i] == surface)
            return true;
    return setup.depth == surface;
}

// Compacts the color list in place, which works because kept can't overtake i. Removing B from {A,
// B, C} leaves {A, C} with a count of 2, so C moves from attachment 2 to attachment 1.
void RemoveFromSetup(RenderTargetSetupGLES& setup, const RenderSurfaceRecordGLES* surface)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < setup.colorCount && i < 8; ++i)
        if (setup.color[i] != surface)
            setup.color[kept++] = setup.color[i];
    // Clears the slots behind the kept ones, so no pointer to the removed surface stays beyond
    // colorCount.
    for (uint32_t i = kept; i < 8; ++i)
        setup.color[i] = nullptr;
    setup.colorCount = kept;
    if (setup.depth == surface)
        setup.depth = nullptr;
}

const char* AttachmentTypeText(int type)
{
    return type == GL_RENDERBUFFER ? "GL_RENDERBUFFER" : type == GL_TEXTURE ? "GL_TEXTURE" : "GL_NONE";
}
} // namespace

// ------------------------------------------------------------- attachment keys

AttachmentKeyGLES AttachmentKeyGLES::FromSetup(const RenderTargetSetupGLES& setup)
{
    // Word layout: the color count, two words per color (texture ID, renderbuffer), a depth flag,
    // three depth words if that flag is 1, then mip level, layer and cube face. One color with
    // texture ID 5, no renderbuffer and no depth gives {1, 5, 0, 0, mip, layer, face}. References,
    // DeleteReferencing and PurgePending index into this layout, so a change here must be repeated
    // there.
    AttachmentKeyGLES key;
    uint32_t count = setup.colorCount;
    // A lone placeholder is treated as no color at all, so a depth-only setup gets the same key
    // whether its count is 0 or 1. With two or more colors, a placeholder keeps its slot so that
    // the later attachments keep their index.
    if (count == 1 && IsPlaceholder(setup.color[0]))
        count = 0;
    count = std::min<uint32_t>(count, 8);
    key.words.push_back(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderSurfaceRecordGLES* c = setup.color[i];
        key.words.push_back(c != nullptr ? c->textureID : 0);
        key.words.push_back(c != nullptr ? c->renderbuffer : 0);
    }
    const bool depth = setup.depth != nullptr && !IsPlaceholder(setup.depth);
    key.words.push_back(depth ? 1 : 0);
    if (depth)
    {
        key.words.push_back(setup.depth->renderbuffer);
        key.words.push_back(setup.depth->textureID);
        key.words.push_back(setup.depth->stencilRenderbuffer);
    }
    // Mip level, layer and face are part of the key because each combination needs different
    // attachments, even on the same surfaces.
    key.words.push_back(setup.mipLevel);
    key.words.push_back(uint32_t(setup.layer));
    key.words.push_back(uint32_t(setup.cubeFace));
    return key;
}

// Tells whether a cached framebuffer uses any GL object of the surface. A zero in the surface
// means it has no such object, so zeros are skipped; otherwise they would match the zero words of
// unrelated keys.
bool AttachmentKeyGLES::References(const RenderSurfaceRecordGLES* s) const
{
    const uint32_t count = words[0];
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t texture = words[1 + 2 * i], renderbuffer = words[2 + 2 * i];
        if ((s->textureID != 0 && texture == s->textureID) || (s->renderbuffer != 0 && renderbuffer == s->renderbuffer))
            return true;
    }
    // The depth flag follows the color pairs: index 1 with no colors, index 5 with two. The three
    // depth words exist just when the flag is nonzero, so it has to be tested before they are
    // read.
    const size_t d = 1 + 2 * size_t(count);
    if (words[d] != 0)
    {
        const uint32_t renderbuffer = words[d + 1], texture = words[d + 2], stencil = words[d + 3];
        if ((s->textureID != 0 && texture == s->textureID) ||
            (s->renderbuffer != 0 && renderbuffer == s->renderbuffer) ||
            (s->stencilRenderbuffer != 0 && stencil == s->stencilRenderbuffer))
            return true;
    }
    return false;
}

// Reads the attachments of whatever is bound to GL_FRAMEBUFFER at the time of the call, so the
// failing framebuffer must still be bound.
std::string DescribeFramebufferStatus(GLWrapperGLES& w, uint32_t status)
{
    const char* text;
    switch (status)
    {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        text = "INCOMPLETE_ATTACHMENT";
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        text = "INCOMPLETE_MISSING_ATTACHMENT";
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
        text = "INCOMPLETE_DIMENSIONS";
        break;
    case 0x8CDA:
        text = "INCOMPLETE_FORMATS";
        break;
    case 0x8CDB:
        text = "INCOMPLETE_DRAW_BUFFER";
        break;
    case 0x8CDC:
        text = "INCOMPLETE_READ_BUFFER";
        break;
    case GL_FRAMEBUFFER_UNSUPPORTED:
        text = "UNSUPPORTED";
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
        text = "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
        break;
    default:
        text = "unknown error";
        break;
    }
    std::string report = "Framebuffer fail: ";
    report += text;
    report += "\nDetailed description:\n";
    char line[128];
    auto attachment = [&](GLenum point, const char* format, int index)
    {
        GLint object = 0, type = GL_NONE;
        w.gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                                   &object);
        // Object name 0 means nothing is attached at this point, so it gets no line in the report.
        if (object == 0)
            return;
        w.gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        // A negative index selects the formats without an attachment number. The format string and
        // the argument list have to agree, so a depth or stencil format must not contain a second
        // %d.
        if (index >= 0)
            std::snprintf(line, sizeof(line), format, index, AttachmentTypeText(type), object);
        else
            std::snprintf(line, sizeof(line), format, AttachmentTypeText(type), object);
        report += line;
    };
    for (int i = 0; i < GetGLESCaps().maxRenderTargets; ++i)
        attachment(GL_COLOR_ATTACHMENT0 + i, "GL_COLOR_ATTACHMENT%d Type:%s Value:%d\n", i);
    attachment(GL_DEPTH_ATTACHMENT, "GL_DEPTH_ATTACHMENT Type:%s Value:%d\n", -1);
    attachment(GL_STENCIL_ATTACHMENT, "GL_STENCIL_ATTACHMENT Type:%s Value:%d\n", -1);
    return report;
}

// ---------------------------------------------------------- framebuffer cache

FramebufferCacheGLES::FramebufferCacheGLES(ContextRecordGLES* record, GLWrapperGLES* wrapper, GfxDeviceGLES* device)
    : m_Record(record), m_Wrapper(wrapper), m_Device(device)
{
}

// Frees the blit program object but deletes no framebuffers. ClearCache does that, and it needs to
// run beforehand with this context current.
FramebufferCacheGLES::~FramebufferCacheGLES()
{
    delete m_BlitProgram;
}

// Returns the cached framebuffer for the setup, or creates one. A hit makes no GL calls. A miss
// binds the new framebuffer for a while, fills in attachments, draw buffers and label, then
// restores the earlier binding, so callers see no change of target.
FramebufferHandleGLES FramebufferCacheGLES::GetFramebuffer(const RenderTargetSetupGLES& setup)
{
    const AttachmentKeyGLES key = AttachmentKeyGLES::FromSetup(setup);
    auto found = m_Cache.find(key);
    if (found != m_Cache.end())
        return found->second;

    GLWrapperGLES& w = *m_Wrapper;
    const GLESCapabilities& caps = GetGLESCaps();
    const FramebufferHandleGLES handle = w.GenFramebuffer();
    const FramebufferHandleGLES previous = w.GetFramebufferBinding(0);
    w.BindFramebuffer(0, handle);
    const GLenum target = caps.readBlitFramebufferTarget != 0 ? caps.readBlitFramebufferTarget : GL_FRAMEBUFFER;

    uint32_t drawBuffers[8];
    // Taken from the key rather than from the setup, so a lone placeholder color counts as zero
    // here and leads to the depth-only draw buffer setting below.
    const uint32_t colorCount = key.words[0];
    for (uint32_t i = 0; i < colorCount && i < 8; ++i)
    {
        RenderSurfaceRecordGLES* c = setup.color[i];
        // A placeholder among several colors writes to GL_NONE while the others keep their
        // numbers. With the middle one of three empty, the list is {attachment 0, GL_NONE,
        // attachment 2}.
        drawBuffers[i] = IsPlaceholder(c) ? GL_NONE : GL_COLOR_ATTACHMENT0 + i;
        if (IsPlaceholder(c))
            continue;
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
        const TextureRecordGLES* record = FindTextureRecordGLES(c->textureID);
        // Without a usable texture the surface is attached through its renderbuffer instead.
        if (record == nullptr || record->glName == 0 || c->formatIndex == 0)
        {
            w.gl.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, c->renderbuffer);
            continue;
        }
        GLint level = GLint(setup.mipLevel);
        // Falls back to the base level where the device can't render to mips. The key still holds
        // the requested level, so a request for level 2 gets its own cache entry, and the warning
        // appears when that entry is built rather than on each use.
        if (level != 0 && !caps.hasRenderToMipLevels)
        {
            WriteLogMessage("Warning: Rendering to mipmap levels other than zero is not supported on this device", 0,
                            __FILE__, __LINE__, kLogModeScriptingWarning);
            level = 0;
        }
        const uint32_t texture = record->glName;
        const int dim = c->dim;
        if (dim == kTexDim3D || dim == kTexDim2DArray || dim == kTexDimCubeArray)
        {
            // Layer -1 asks for all layers as one layered attachment. If the entry point for that
            // is absent, layer 0 is attached instead.
            if (setup.layer == -1 && w.gl.glFramebufferTexture != nullptr)
                w.gl.glFramebufferTexture(target, attachment, texture, level);
            else
                w.gl.glFramebufferTextureLayer(target, attachment, texture, level, setup.layer == -1 ? 0 : setup.layer);
        }
        else if (dim == kTexDimCube)
        {
            // The whole cube is attached when neither a layer nor a face is chosen and the driver
            // has glFramebufferTexture. In all other cases a single face is used.
            if (setup.layer == -1 && w.gl.glFramebufferTexture != nullptr && setup.cubeFace == -1)
                w.gl.glFramebufferTexture(target, attachment, texture, level);
            else
            {
                // The GL face enums are consecutive from POSITIVE_X, so the face works as an
                // offset once clamped to 0..5: 3 gives NEGATIVE_Y, -1 gives POSITIVE_X and 7 gives
                // NEGATIVE_Z.
                const int face = setup.cubeFace < 0 ? 0 : setup.cubeFace > 5 ? 5 : setup.cubeFace;
                w.gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture, level);
            }
        }
        else if (c->samples > 1 && caps.hasMultisampledRenderToTexture)
            w.gl.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, texture, level, c->samples);
        else
            w.gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture, level);
    }

    RenderSurfaceRecordGLES* d = setup.depth;
    if (d != nullptr && !IsPlaceholder(d))
    {
        const FormatDescGLES& desc = w.Translation().FormatDesc(d->formatIndex);
        // Both bits are required, so a format that has just one of them gets no stencil
        // attachment.
        const bool stencil = (desc.flags & (kGLFormatDepth | kGLFormatStencil)) == (kGLFormatDepth | kGLFormatStencil);
        const TextureRecordGLES* record = FindTextureRecordGLES(d->textureID);
        if (record != nullptr && record->glName != 0)
        {
            w.gl.glFramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, record->glName, 0);
            // Attaching texture 0 empties the stencil point. Otherwise a separate stencil
            // renderbuffer takes precedence, and without one the depth texture itself serves as a
            // packed depth-stencil image.
            if (!stencil || caps.adrenoDepthCubeWorkaround)
                w.gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            else if (d->stencilRenderbuffer != 0)
                w.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, d->stencilRenderbuffer);
            else
                w.gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, record->glName, 0);
        }
        else
        {
            w.gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, d->renderbuffer);
            // Picks the separate stencil buffer, then the packed depth buffer, then 0 to detach.
            // With depth renderbuffer 12, a stencil format and no separate buffer, 12 is attached
            // at both points.
            const uint32_t stencilBuffer =
                stencil ? (d->stencilRenderbuffer != 0 ? d->stencilRenderbuffer : d->renderbuffer) : 0;
            w.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencilBuffer);
        }
    }

    // Draw buffers are stored in the framebuffer object, so setting them once while it is bound is
    // enough for every later bind. A framebuffer without colors names GL_NONE as its one output.
    if (colorCount > 0 && caps.hasMRT && w.gl.glDrawBuffers != nullptr)
        w.SetDrawBuffers(int(colorCount), drawBuffers);
    else if (colorCount == 0 && caps.hasDrawBufferNone)
    {
        const uint32_t none = GL_NONE;
        w.SetDrawBuffers(1, &none);
    }

    // Copies a debug label to the framebuffer when all its attachments carry the same non-empty
    // one. Two attachments labeled "Shadow" give a framebuffer labeled "Shadow"; a differing or
    // missing label on either leaves it unlabeled.
    if (caps.hasDebugLabel)
    {
        std::string common;
        bool first = true, same = true;
        auto take = [&](int kind, uint32_t name)
        {
            char label[128] = {};
            int length = 0;
            w.GetObjectLabel(kind, name, sizeof(label), &length, label);
            if (first)
                common = label, first = false;
            else if (common != label)
                same = false;
        };
        for (uint32_t i = 0; i < colorCount; ++i)
            if (!IsPlaceholder(setup.color[i]))
            {
                const uint32_t texture = GetGLTextureName(setup.color[i]->textureID);
                // Mirrors the attachment choice above: the texture's label if there is a GL
                // texture, otherwise the renderbuffer's. Kinds 7, 8 and 9 go with texture,
                // renderbuffer and framebuffer names in these calls.
                texture != 0 ? take(7, texture) : take(8, setup.color[i]->renderbuffer);
            }
        if (d != nullptr && !IsPlaceholder(d))
        {
            const uint32_t texture = GetGLTextureName(d->textureID);
            texture != 0 ? take(7, texture) : take(8, d->renderbuffer);
        }
        if (same && !common.empty())
            w.SetObjectLabel(9, handle.name, 0, common.c_str());
    }

    // The requested target is bound later by Bind, so building a framebuffer must leave the
    // binding as it was.
    w.BindFramebuffer(0, previous);
    m_Cache.emplace(key, handle);
    return handle;
}

FramebufferHandleGLES FramebufferCacheGLES::GetFramebufferForColor(RenderSurfaceRecordGLES* color)
{
    RenderTargetSetupGLES setup;
    setup.color[0] = color;
    return GetFramebuffer(setup);
}

FramebufferHandleGLES FramebufferCacheGLES::GetFramebufferForDepth(RenderSurfaceRecordGLES* depth)
{
    RenderTargetSetupGLES setup;
    // A zero count leaves color out of the key, so this shares a framebuffer with any other
    // depth-only setup on the same surface and default subresource.
    setup.colorCount = 0;
    setup.depth = depth;
    return GetFramebuffer(setup);
}

// Makes GetFramebuffer return a handle that was created elsewhere, without attaching anything to
// it. Assignment is used instead of emplace so that registering the same setup again replaces the
// old handle.
void FramebufferCacheGLES::RegisterFramebuffer(const RenderTargetSetupGLES& setup, const FramebufferHandleGLES& handle)
{
    m_Cache[AttachmentKeyGLES::FromSetup(setup)] = handle;
}

// Call with this cache's context current, because it also carries out the work queued while
// another context was current. The new back buffer must be registered before
// RestoreTargetAfterLoss, which may look it up as the fallback target.
void FramebufferCacheGLES::SetBackBuffer(RenderSurfaceRecordGLES* color, RenderSurfaceRecordGLES* depth,
                                         const FramebufferHandleGLES& framebuffer)
{
    m_BackBufferSetup = RenderTargetSetupGLES();
    m_BackBufferSetup.color[0] = color;
    m_BackBufferSetup.depth = depth;
    RegisterFramebuffer(m_BackBufferSetup, framebuffer);
    m_DefaultFramebuffer = framebuffer;
    m_Pending = 1;
    m_BoundHandle = m_Wrapper->GetFramebufferBinding(0);
    // An impossible rectangle makes the next comparison fail, so viewport and scissor are sent to
    // GL again.
    m_AppliedViewport = m_AppliedScissor = RectInt{-1, -1, -1, -1};
    // Uses the flags that RecordDestroyedSurface may have cleared. Cached framebuffers that still
    // name the destroyed objects are deleted after this, once a valid target has been chosen.
    RestoreTargetAfterLoss();
    PurgePending();
}

// Records the target and marks it pending; the bind itself waits for ApplyPendingTarget. Setting
// several targets in a row without drawing therefore costs lookups but no binds.
void FramebufferCacheGLES::SetRenderTarget(const RenderTargetSetupGLES& setup)
{
    bool colorFlags[8] = {};
    bool depthFlag = false, any = false;
    // Pending discards have to be carried out before the switch, while the framebuffer of the
    // active setup is still bound, because invalidation acts on the bound framebuffer. Each mark
    // is cleared as it is collected, so it takes effect once.
    for (uint32_t i = 0; i < m_ActiveSetup.colorCount && i < 8; ++i)
        if (m_ActiveSetup.color[i] != nullptr && m_ActiveSetup.color[i]->discardPending == 1)
            m_ActiveSetup.color[i]->discardPending = 0, colorFlags[i] = true, any = true;
    if (m_ActiveSetup.depth != nullptr && m_ActiveSetup.depth->discardPending == 1)
        m_ActiveSetup.depth->discardPending = 0, depthFlag = true, any = true;
    if (any)
        InvalidateAttachments(colorFlags, depthFlag);

    m_CurrentSetup = setup;
    m_Pending = 1;
    currentUnaffected = 1;
    const RenderSurfaceRecordGLES* first = setup.color[0];
    // The size comes from the first color, else from depth, else it is 0. Viewport and scissor are
    // reset to that full area, so a custom rectangle must be requested after this call.
    const int width = first != nullptr ? first->width : (setup.depth != nullptr ? setup.depth->width : 0);
    const int height = first != nullptr ? first->height : (setup.depth != nullptr ? setup.depth->height : 0);
    m_RequestedViewport = RectInt{0, 0, width, height};
    m_RequestedScissor = m_RequestedViewport;
    m_CurrentHandle = GetFramebuffer(setup);
}

void FramebufferCacheGLES::SetStoredRenderTarget(int which, bool contentsNotNeeded)
{
    // 0 selects the back buffer, 1 the requested target, and any other value the last bound one. A
    // copy is taken so that the setup's load actions can change without altering the stored setup;
    // the surfaces are shared, so their load actions do change.
    RenderTargetSetupGLES setup = which == 0 ? m_BackBufferSetup : which == 1 ? m_CurrentSetup : m_ActiveSetup;
    if (contentsNotNeeded)
    {
        setup.colorLoadAction = 2;
        setup.depthLoadAction = 2;
        if (setup.color[0] != nullptr)
            setup.color[0]->loadAction = 2;
        if (setup.depth != nullptr)
            setup.depth->loadAction = 2;
    }
    SetRenderTarget(setup);
}

// Binds m_CurrentHandle, not a handle looked up from the argument, so the caller must have set
// that handle for this same setup. Viewport and scissor are context state that survives a
// framebuffer change, hence they are sent just when they differ from the last applied values.
void FramebufferCacheGLES::Bind(const RenderTargetSetupGLES& setup)
{
    m_ActiveSetup = setup;
    m_Wrapper->BindFramebuffer(0, m_CurrentHandle);
    m_BoundHandle = m_CurrentHandle;
    if (!(m_RequestedViewport == m_AppliedViewport))
    {
        m_AppliedViewport = m_RequestedViewport;
        m_Wrapper->gl.glViewport(m_AppliedViewport.x, m_AppliedViewport.y, m_AppliedViewport.width,
                                 m_AppliedViewport.height);
    }
    if (!(m_RequestedScissor == m_AppliedScissor))
    {
        m_AppliedScissor = m_RequestedScissor;
        m_Wrapper->gl.glScissor(m_AppliedScissor.x, m_AppliedScissor.y, m_AppliedScissor.width,
                                m_AppliedScissor.height);
    }
}

// Has to run before any draw or clear meant for the requested target. It returns at once when
// nothing is pending.
void FramebufferCacheGLES::ApplyPendingTarget()
{
    if (!m_Pending)
        return;
    Bind(m_CurrentSetup);
    // Runs after the bind, when the surfaces rendered earlier are no longer the target, and before
    // the loop below queues the new target's surfaces. The other order would generate mips for the
    // new surfaces before they are drawn.
    if (m_Device != nullptr)
        m_Device->GeneratePendingMipmaps();

    bool colorNotNeeded[8] = {};
    bool depthNotNeeded = false, anyColor = false;
    for (uint32_t i = 0; i < m_CurrentSetup.colorCount && i < 8; ++i)
    {
        RenderSurfaceRecordGLES* c = m_CurrentSetup.color[i];
        if (c == nullptr)
            continue;
        // Load action 2 means the old contents are not needed. It is noted here and then reset to
        // 0, so it applies to one bind and a later rebind keeps what was drawn.
        if (c->loadAction == 2)
            colorNotNeeded[i] = true, anyColor = true;
        c->loadAction = 0;
        if ((c->flags & kSurfaceFlagMipMaps) && (c->flags & kSurfaceFlagAutoMipMaps) && m_Device != nullptr)
        {
            auto& list = m_Device->PendingMipmapSurfaces();
            // A surface may be bound many times before its mips are generated, so it is queued
            // just once.
            if (std::find(list.begin(), list.end(), c) == list.end())
                list.push_back(c);
        }
    }
    if (m_CurrentSetup.depth != nullptr)
    {
        depthNotNeeded = m_CurrentSetup.depth->loadAction == 2;
        m_CurrentSetup.depth->loadAction = 0;
    }
    const GLESCapabilities& caps = GetGLESCaps();
    // Must follow Bind, since the invalidation is applied to the framebuffer bound at that moment.
    if (caps.invalidateOnLoad && (anyColor || depthNotNeeded))
        InvalidateAttachments(colorNotNeeded, depthNotNeeded);
    if (caps.clearOnLoad && (anyColor || depthNotNeeded) && m_Device != nullptr)
    {
        const float black[4] = {0, 0, 0, 1};
        // Cleared before the clear call, so that if the clear leads back into ApplyPendingTarget,
        // it returns at once instead of binding and clearing again.
        m_Pending = 0;
        m_Device->ClearWithWriteMasks(anyColor && !IsPlaceholder(m_CurrentSetup.color[0]),
                                      depthNotNeeded && !IsPlaceholder(m_CurrentSetup.depth),
                                      depthNotNeeded && !IsPlaceholder(m_CurrentSetup.depth), black, 1.0f, 0);
    }
    m_Pending = 0;
}

void FramebufferCacheGLES::ClearTarget(uint32_t flags, const float color[4], float depth, int stencil)
{
    const GLESCapabilities& caps = GetGLESCaps();
    RenderSurfaceRecordGLES* first = m_CurrentSetup.color[0];
    // A viewport starting at 0,0 that covers the first color surface makes a separate load clear
    // redundant. For a 1024x512 surface, a 1024x512 viewport qualifies; a 512x512 one does not,
    // and the load clear still runs.
    if (caps.clearOnLoad && m_Pending && m_RequestedViewport.x == 0 && m_RequestedViewport.y == 0 && first != nullptr &&
        m_RequestedViewport.width >= first->width && m_RequestedViewport.height >= first->height)
    {
        // This clear replaces the pending load actions.
        first->loadAction = 0;
        if (m_CurrentSetup.depth != nullptr)
            m_CurrentSetup.depth->loadAction = 0;
    }
    // Binds the requested framebuffer first; otherwise the clear would hit the previous target.
    ApplyPendingTarget();
    RenderSurfaceRecordGLES* d = m_CurrentSetup.depth;
    const bool clearColor = (flags & kGfxClearColor) && !IsPlaceholder(first);
    const bool clearDepth = (flags & kGfxClearDepth) && d != nullptr && !IsPlaceholder(d);
    bool clearStencil = false;
    // Back buffer surfaces count as having stencil without a format lookup; others need the
    // stencil bit in their format.
    if ((flags & kGfxClearStencil) && d != nullptr && !IsPlaceholder(d))
        clearStencil = d->backBuffer || (m_Wrapper->Translation().FormatDesc(d->formatIndex).flags & kGLFormatStencil);
    if (m_Device != nullptr)
        m_Device->ClearWithWriteMasks(clearColor, clearDepth, clearStencil, color, depth, stencil);
}

// While a target is pending the rectangle is just stored, and Bind sends it with the new
// framebuffer. Otherwise it goes to GL right away, unless it equals the applied one.
void FramebufferCacheGLES::RequestViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    if (!m_Pending && !(rect == m_AppliedViewport))
    {
        m_AppliedViewport = rect;
        m_Wrapper->gl.glViewport(rect.x, rect.y, rect.width, rect.height);
    }
}

// Follows the same deferral as RequestViewport, with its own requested and applied pair.
void FramebufferCacheGLES::RequestScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    if (!m_Pending && !(rect == m_AppliedScissor))
    {
        m_AppliedScissor = rect;
        m_Wrapper->gl.glScissor(rect.x, rect.y, rect.width, rect.height);
    }
}

// Tells the driver that the marked contents of the bound framebuffer may be dropped. It does
// nothing where the feature or its entry point is absent.
void FramebufferCacheGLES::InvalidateAttachments(const bool colorFlags[8], bool depthFlag)
{
    GLWrapperGLES& w = *m_Wrapper;
    if (!GetGLESCaps().hasInvalidate || w.gl.glInvalidateFramebuffer == nullptr)
        return;
    const bool isDefault = w.GetFramebufferBinding(0).name == 0;
    // Room for the worst case of eight colors plus depth and stencil. Colors 0 and 2 with depth
    // fill four entries.
    GLenum list[10];
    int count = 0;
    // GL names the buffers of framebuffer 0 as GL_COLOR, GL_DEPTH and GL_STENCIL, and rejects
    // attachment enums there. Other framebuffers need the attachment enums.
    for (int i = 0; i < 8; ++i)
        if (colorFlags[i])
            list[count++] = isDefault ? GL_COLOR : GL_COLOR_ATTACHMENT0 + i;
    if (depthFlag)
    {
        if (isDefault)
            list[count++] = GL_DEPTH, list[count++] = GL_STENCIL;
        else
            list[count++] = GL_DEPTH_ATTACHMENT, list[count++] = GL_STENCIL_ATTACHMENT;
    }
    if (count > 0)
        w.gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, list);
}

void FramebufferCacheGLES::DiscardBackBufferDepth()
{
    if (!GetGLESCaps().hasInvalidate)
        return;
    const FramebufferHandleGLES bound = m_Wrapper->GetFramebufferBinding(0);
    // Acts just while the back buffer is bound, because invalidation would otherwise drop the
    // depth of some other target. The platform's default framebuffer may have a nonzero name, so
    // the registered handle is compared too.
    if (bound.name == 0 || bound == m_DefaultFramebuffer)
    {
        const bool none[8] = {};
        InvalidateAttachments(none, true);
    }
}

// The load action takes effect the next time the surface is bound. If the surface is part of the
// requested target, discardPending also makes SetRenderTarget invalidate it when the target is
// switched.
void FramebufferCacheGLES::MarkSurfaceDiscard(RenderSurfaceRecordGLES* surface)
{
    const GLESCapabilities& caps = GetGLESCaps();
    surface->loadAction = 2;
    if (!caps.hasInvalidate)
        return;
    bool inCurrent = false;
    if (surface->colorSurface)
    {
        // Colors are matched by texture ID, so another surface record for the same texture counts
        // as in use; depth is matched by pointer.
        for (uint32_t i = 0; i < m_CurrentSetup.colorCount && i < 8; ++i)
            if (m_CurrentSetup.color[i] != nullptr && m_CurrentSetup.color[i]->textureID == surface->textureID)
                inCurrent = true;
    }
    else
        inCurrent = m_CurrentSetup.depth == surface;
    if (inCurrent)
        surface->discardPending = 1;
}

// Removes each cached framebuffer whose key satisfies the predicate. The predicate is a plain
// function pointer, so its data has to travel through context.
void FramebufferCacheGLES::DeleteReferencing(bool (*uses)(const AttachmentKeyGLES&, const void*), const void* context)
{
    if (m_Cache.empty())
        return;
    GLWrapperGLES& w = *m_Wrapper;
    const FramebufferHandleGLES previous = w.GetFramebufferBinding(0);
    bool previousDeleted = false;
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
    {
        if (!uses(it->first, context))
        {
            ++it;
            continue;
        }
        FramebufferHandleGLES handle = it->second;
        if (handle == previous)
            previousDeleted = true;
        // A framebuffer name is valid just in the context that created it, so handles of other
        // contexts are dropped from the map without GL calls. The default framebuffer is not
        // deleted either.
        if (handle.context == w.GetContext() && !(handle == m_DefaultFramebuffer))
        {
            w.BindFramebuffer(0, handle);
            const uint32_t colorCount = it->first.words[0];
            // Attaching object 0 detaches whatever is at that point, texture or renderbuffer, so
            // the attachments are released before the framebuffer itself goes.
            for (uint32_t i = 0; i < colorCount; ++i)
                w.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
            if (it->first.words[1 + 2 * colorCount] != 0)
            {
                w.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
                w.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            }
            w.DeleteFramebuffer(handle, m_DefaultFramebuffer);
        }
        // erase returns the next entry, which keeps the iteration valid.
        it = m_Cache.erase(it);
    }
    // The loop may have bound other framebuffers. The earlier one is bound again unless it was
    // among those removed, in which case the default takes its place.
    if (!previousDeleted)
        w.BindFramebuffer(0, previous);
    else
        w.BindFramebuffer(0, m_DefaultFramebuffer);
}

// Chooses a target after a surface loss. If just the bound setup was hit, the requested one is
// bound now. If just the requested one was hit, the back buffer is requested and the bind waits.
// If both were hit, the back buffer is bound at once.
void FramebufferCacheGLES::RestoreTargetAfterLoss()
{
    if (!activeUnaffected)
    {
        if (currentUnaffected)
        {
            m_CurrentHandle = GetFramebuffer(m_CurrentSetup);
            m_Pending = 1;
            ApplyPendingTarget();
        }
        else
        {
            m_CurrentSetup = m_BackBufferSetup;
            m_CurrentHandle = GetFramebuffer(m_BackBufferSetup);
            m_Pending = 1;
            ApplyPendingTarget();
            // The bind above used the viewport and scissor of the lost target. Requesting the back
            // buffer again resets both to its full size for the next apply.
            SetRenderTarget(m_BackBufferSetup);
        }
    }
    else if (!currentUnaffected)
        SetRenderTarget(m_BackBufferSetup);
    activeUnaffected = currentUnaffected = 1;
}

// Call while the surface still holds its texture ID and renderbuffer names, since the cached
// framebuffers are found through them. Other contexts are told first, because their caches can't
// be cleaned up while this context is current.
void FramebufferCacheGLES::OnSurfaceDestroyed(RenderSurfaceRecordGLES* surface, ContextMapGLES& contexts)
{
    contexts.NotifySurfaceDestroyed(surface);
    if (m_Device != nullptr)
    {
        auto& list = m_Device->PendingMipmapSurfaces();
        // The list holds raw pointers, so the entry must go before the surface record does.
        list.erase(std::remove(list.begin(), list.end(), surface), list.end());
    }
    DeleteReferencing([](const AttachmentKeyGLES& key, const void* s)
                      { return key.References(static_cast<const RenderSurfaceRecordGLES*>(s)); },
                      surface);
    m_BoundHandle = m_Wrapper->GetFramebufferBinding(0);
    // Both tests come before RemoveFromSetup, which would erase the evidence.
    // RestoreTargetAfterLoss then decides from the two flags.
    const bool currentAffected = SetupReferences(m_CurrentSetup, surface);
    const bool activeAffected = SetupReferences(m_ActiveSetup, surface);
    currentUnaffected = !currentAffected;
    activeUnaffected = !activeAffected;
    if (currentAffected)
        WriteLogMessage("RenderTexture warning: Destroying active render texture. Switching to main context.", 0,
                        __FILE__, __LINE__, kLogModeError);
    if (currentAffected)
        RemoveFromSetup(m_CurrentSetup, surface);
    if (activeAffected)
        RemoveFromSetup(m_ActiveSetup, surface);
    RestoreTargetAfterLoss();
}

// Runs for caches whose context is not current, so it makes no GL calls. IDs and names are copied
// into queues because the surface record may be gone by the time PurgePending handles them.
void FramebufferCacheGLES::RecordDestroyedSurface(RenderSurfaceRecordGLES* surface)
{
    if (SetupReferences(m_CurrentSetup, surface))
        RemoveFromSetup(m_CurrentSetup, surface), currentUnaffected = 0;
    if (SetupReferences(m_ActiveSetup, surface))
        RemoveFromSetup(m_ActiveSetup, surface), activeUnaffected = 0;
    if (m_BackBufferSetup.color[0] == surface || m_BackBufferSetup.depth == surface)
        RemoveFromSetup(m_BackBufferSetup, surface);
    if (surface->textureID != 0)
        m_PendingTextureIds.push_back(surface->textureID);
    // Zero and kGLDeletedName stand for no live object, so they are not queued.
    if (surface->renderbuffer != 0 && surface->renderbuffer != kGLDeletedName)
        m_PendingRenderbuffers.push_back(surface->renderbuffer);
    if (surface->stencilRenderbuffer != 0 && surface->stencilRenderbuffer != kGLDeletedName)
        m_PendingRenderbuffers.push_back(surface->stencilRenderbuffer);
}

// Needs this cache's context to be current, so that the matching framebuffers are really deleted
// rather than just dropped from the map.
void FramebufferCacheGLES::PurgePending()
{
    if (m_PendingTextureIds.empty() && m_PendingRenderbuffers.empty())
        return;
    DeleteReferencing(
        [](const AttachmentKeyGLES& key, const void* self)
        {
            const FramebufferCacheGLES* cache = static_cast<const FramebufferCacheGLES*>(self);
            const uint32_t colorCount = key.words[0];
            // As in References, zero is excluded because it marks an absent object in the key.
            auto pendingTexture = [&](uint32_t id)
            {
                return id != 0 && std::find(cache->m_PendingTextureIds.begin(), cache->m_PendingTextureIds.end(), id) !=
                                      cache->m_PendingTextureIds.end();
            };
            auto pendingRenderbuffer = [&](uint32_t name)
            {
                return name != 0 &&
                       std::find(cache->m_PendingRenderbuffers.begin(), cache->m_PendingRenderbuffers.end(), name) !=
                           cache->m_PendingRenderbuffers.end();
            };
            for (uint32_t i = 0; i < colorCount; ++i)
                if (pendingTexture(key.words[1 + 2 * i]) || pendingRenderbuffer(key.words[2 + 2 * i]))
                    return true;
            const size_t d = 1 + 2 * size_t(colorCount);
            return key.words[d] != 0 && (pendingRenderbuffer(key.words[d + 1]) || pendingTexture(key.words[d + 2]) ||
                                         pendingRenderbuffer(key.words[d + 3]));
        },
        this);
    // Emptied after the scan, since the predicate reads both queues through the cache pointer.
    m_PendingTextureIds.clear();
    m_PendingRenderbuffers.clear();
}

// For use when GL bindings may have changed behind the cache. The next ApplyPendingTarget binds
// the requested framebuffer again and resends viewport and scissor.
void FramebufferCacheGLES::ForgetBinding()
{
    m_Pending = 1;
    m_BoundHandle = m_Wrapper->GetFramebufferBinding(0);
    m_AppliedViewport = m_AppliedScissor = RectInt{-1, -1, -1, -1};
}

// Creates the program on first use and prepares it on every call. The cache keeps ownership, and
// the reference is valid until ClearCache or destruction.
BlitProgramGLES& FramebufferCacheGLES::GetBlitProgram()
{
    if (m_BlitProgram == nullptr)
        m_BlitProgram = new BlitProgramGLES();
    m_BlitProgram->Prepare(m_Device, 1, false);
    return *m_BlitProgram;
}

// Run this with the cache's own context current; handles from another context are skipped and just
// forgotten.
void FramebufferCacheGLES::ClearCache()
{
    GLWrapperGLES& w = *m_Wrapper;
    for (auto& entry : m_Cache)
    {
        FramebufferHandleGLES handle = entry.second;
        if (handle.context == w.GetContext() && !(handle == m_DefaultFramebuffer) && handle.name != 0)
            w.DeleteFramebuffer(handle, m_DefaultFramebuffer);
    }
    m_Cache.clear();
    if (m_BlitProgram != nullptr)
    {
        m_BlitProgram->Release();
        delete m_BlitProgram;
        // Reset to null so that GetBlitProgram can create a new one and the destructor doesn't
        // delete it twice.
        m_BlitProgram = nullptr;
    }
}

// ----------------------------------------------------------------- contexts

ContextMapGLES::~ContextMapGLES() = default;

ContextRecordGLES* ContextMapGLES::Find(GLContextHandle context) const
{
    auto it = m_Records.find(context);
    return it != m_Records.end() ? it->second.get() : nullptr;
}

// Makes a context current and returns its record, creating it on first sight. The first record
// created becomes the main one. If the switch fails, the previous record is returned, which is
// null when there was none.
ContextRecordGLES* ContextMapGLES::MakeCurrent(GLWrapperGLES& wrapper, GLContextHandle context)
{
    // Handle 1 is a request for the main context rather than a real handle. Before any record
    // exists, it resolves to whatever context is current on the thread, which then becomes the
    // main one.
    if (context == 1)
    {
        wrapper.SetContext(GetCurrentGLContextHandle());
        if (!m_Records.empty() && m_Main != nullptr)
        {
            m_Current = m_Main;
            m_CurrentHandle = m_MainHandle;
            wrapper.SetContext(m_MainHandle);
            wrapper.ResetState(m_Device != nullptr ? &m_Device->State() : nullptr, this);
            return m_Main;
        }
        context = GetCurrentGLContextHandle();
    }
    if (!wrapper.SetContext(context))
        return m_Current;
    if (context != m_CurrentHandle || m_Current == nullptr)
    {
        ContextRecordGLES* record = Find(context);
        if (record == nullptr)
        {
            auto created = std::make_unique<ContextRecordGLES>();
            created->context = context;
            created->wrapper = &wrapper;
            // The cache keeps a raw pointer to its record. That pointer stays valid because the
            // record lives on the heap and moving the unique_ptr into the map doesn't relocate it.
            created->cache = std::make_unique<FramebufferCacheGLES>(created.get(), &wrapper, m_Device);
            // Vertex array objects are not shared between contexts, so each record gets its own,
            // generated after SetContext has made the context current.
            if (GetGLESCaps().hasVertexArrayObjects && wrapper.gl.glGenVertexArrays != nullptr)
                created->defaultVertexArray = wrapper.GenVertexArray();
            record = created.get();
            m_Records.emplace(context, std::move(created));
            if (m_Main == nullptr)
                m_Main = record, m_MainHandle = context;
        }
        m_Current = record;
        m_CurrentHandle = context;
    }
    // Runs even when the context was already current, and after m_Current is updated, because
    // ResetState receives this map and could ask it for the current defaults.
    wrapper.ResetState(m_Device != nullptr ? &m_Device->State() : nullptr, this);
    return m_Current;
}

FramebufferCacheGLES* ContextMapGLES::GetCurrentCache() const
{
    return m_Current != nullptr ? m_Current->cache.get() : nullptr;
}

// With no current context the result is name 0 tagged with the unknown context, so callers need no
// null check.
FramebufferHandleGLES ContextMapGLES::GetDefaultFramebuffer() const
{
    return m_Current != nullptr ? m_Current->cache->DefaultFramebuffer() : FramebufferHandleGLES{0, kGLUnknownContext};
}

VertexArrayHandleGLES ContextMapGLES::GetDefaultVertexArray()
{
    if (m_Current == nullptr)
        return VertexArrayHandleGLES{0, kGLUnknownContext};
    GLWrapperGLES* w = m_Current->wrapper;
    // Generates a new array if the stored name is no longer a vertex array in its context, and
    // keeps it in the record for later calls.
    if (GetGLESCaps().hasVertexArrayObjects && w != nullptr &&
        !w->IsVertexArray(m_Current->defaultVertexArray.name, m_Current->defaultVertexArray.context))
        m_Current->defaultVertexArray = w->GenVertexArray();
    return m_Current->defaultVertexArray;
}

// Skips the current context because OnSurfaceDestroyed cleans up that cache itself, right after
// this call.
void ContextMapGLES::NotifySurfaceDestroyed(RenderSurfaceRecordGLES* surface)
{
    for (auto& entry : m_Records)
        if (entry.second.get() != m_Current)
            entry.second->cache->RecordDestroyedSurface(surface);
}

void ContextMapGLES::ReleaseAll()
{
    for (auto& entry : m_Records)
    {
        ContextRecordGLES& record = *entry.second;
        // Framebuffers can be deleted just from their own context, so the cache is cleared through
        // GL for the one that is current. The other caches are simply destroyed with their
        // records.
        if (record.context == GetCurrentGLContextHandle())
            record.cache->ClearCache();
        if (record.wrapper != nullptr && GetGLESCaps().hasVertexArrayObjects)
            record.wrapper->BindVertexArray(record.defaultVertexArray.name, record.defaultVertexArray.context);
    }
    m_Records.clear();
    // These pointed into the records just destroyed. With them null, the next MakeCurrent starts
    // afresh and picks a new main context.
    m_Current = m_Main = nullptr;
    m_CurrentHandle = m_MainHandle = kGLNoContext;
}
