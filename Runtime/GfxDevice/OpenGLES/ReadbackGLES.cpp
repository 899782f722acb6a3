// Texture copies, grabs of the current target into render textures, depth
// resolves, and read-back into memory (ReadPixels, CaptureScreenshot).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/OpenGLES/ContextGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/OpenGLES/TexturesGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Textures/Image.h"

namespace
{
// (colour channels, alpha) of a GL format enum; false without a class.
bool ChannelClass(uint32_t format, int& colors, int& alpha)
{
    // Depth formats succeed with 0 colours and 0 alpha, so a true result does not mean there is
    // anything to copy as colour; the copy test in GrabIntoRenderTexture checks the sums for that
    // reason. An unlisted format leaves both outputs untouched, which is why the caller sets them
    // to zero first.
    switch (format)
    {
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_STENCIL:
        colors = 0, alpha = 0;
        return true;
    case GL_RGB:
    case GL_RGB_INTEGER:
        colors = 3, alpha = 0;
        return true;
    case GL_RGBA:
    case GL_RGBA_INTEGER:
        colors = 3, alpha = 1;
        return true;
    case GL_RG:
    case GL_RG_INTEGER:
        colors = 2, alpha = 0;
        return true;
    case GL_RED:
    case GL_RED_INTEGER:
        colors = 1, alpha = 0;
        return true;
    case GL_ALPHA:
        colors = 0, alpha = 1;
        return true;
    default:
        return false;
    }
}

int ImagePixelSize(int format)
{
    // Bytes per pixel for an image format number, with 0 for formats that read-back does not
    // handle. CaptureScreenshot uses that 0 to refuse the image, and relies on 4 giving 4 bytes
    // and 20 giving 16 bytes for its two read layouts.
    switch (format)
    {
    case 1:
        return 1;
    case 3:
        return 3;
    case 4:
    case 5:
        return 4;
    case 7:
        return 2;
    case 17:
        return 8;
    case 6:
    case 20:
        return 16;
    default:
        return 0;
    }
}
} // namespace

// --------------------------------------------------------------- copies

bool GfxDeviceGLES::CheckCopyTextures(const TextureRecordGLES* source, const TextureRecordGLES* destination)
{
    // A record can exist while its GL name is still 0, so both states are refused here before
    // anything reads the format.
    if (source == nullptr || source->glName == 0)
    {
        // clang-format off
        WriteLogMessage("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?", 0, __FILE__, __LINE__, kLogModeError);
        // clang-format on
        return false;
    }
    if (destination == nullptr || destination->glName == 0)
    {
        // clang-format off
        WriteLogMessage("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?", 0, __FILE__, __LINE__, kLogModeError);
        // clang-format on
        return false;
    }
    // The formats themselves may differ; only the block sizes must match, because the copy moves
    // raw blocks without converting them. Two different formats with equal block sizes pass, while
    // 8 against 16 is logged and refused.
    const GLTranslationGLES& t = m_Wrapper.Translation();
    const uint32_t sourceBlock = t.FormatDesc(source->formatIndex).blockSize;
    const uint32_t destinationBlock = t.FormatDesc(destination->formatIndex).blockSize;
    if (sourceBlock != destinationBlock)
    {
        char message[256];
        // clang-format off
        std::snprintf(message, sizeof(message),
                      "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                      // clang-format on
                      int(t.FormatDesc(source->formatIndex).internalFormat), int(sourceBlock),
                      int(t.FormatDesc(destination->formatIndex).internalFormat), int(destinationBlock));
        WriteLogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    return true;
}

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    const TextureRecordGLES* s = FindTextureRecordGLES(source);
    const TextureRecordGLES* d = FindTextureRecordGLES(destination);
    if (!CheckCopyTextures(s, d))
        return;
    // A 3D destination takes the source's depth as slices of one image, any other takes it as
    // separate elements. With a source depth of 6, a 3D destination gets 1 element of depth 6 and
    // an array gets 6 elements of depth 1.
    const bool destination3D = d->dimension == kTexDim3D;
    m_Wrapper.CopyImageRegion(s->glName, s->dimension, 0, 0, 0, 0, 0, d->glName, d->dimension, 0, 0, 0, 0, 0,
                              destination3D ? 1 : s->depth, s->mipCount, s->width, s->height,
                              destination3D ? s->depth : 1);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                                       int destinationElement, int destinationMip)
{
    const TextureRecordGLES* s = FindTextureRecordGLES(source);
    const TextureRecordGLES* d = FindTextureRecordGLES(destination);
    // The mip bound protects the shifts below: shifting an int by its full width or more is
    // undefined, and so is a negative shift.
    if (!CheckCopyTextures(s, d) || sourceMip < 0 || sourceMip > 30)
        return;
    // Each side halves per mip and stops at 1. A 256 x 64 texture at mip 7 gives 2 x 1, since 64
    // >> 7 is 0 and is raised to 1.
    const int width = std::max(s->width >> sourceMip, 1);
    const int height = std::max(s->height >> sourceMip, 1);
    m_LastCopySize[0] = width;
    m_LastCopySize[1] = height;
    m_Wrapper.CopyImageRegion(s->glName, s->dimension, sourceElement, sourceMip, 0, 0, sourceElement, d->glName,
                              d->dimension, destinationElement, destinationMip, 0, 0, destinationElement, 1, 1, width,
                              height, 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width,
                                      int height, TextureID destination, int destinationElement, int destinationMip,
                                      int destinationX, int destinationY)
{
    const TextureRecordGLES* s = FindTextureRecordGLES(source);
    const TextureRecordGLES* d = FindTextureRecordGLES(destination);
    if (!CheckCopyTextures(s, d))
        return;
    // Unlike CopyTextureElement, the size comes from the caller and is passed on unchanged, so the
    // rectangle has to fit the chosen mips on both sides.
    m_LastCopySize[0] = width;
    m_LastCopySize[1] = height;
    m_Wrapper.CopyImageRegion(s->glName, s->dimension, sourceElement, sourceMip, x, y, sourceElement, d->glName,
                              d->dimension, destinationElement, destinationMip, destinationX, destinationY,
                              destinationElement, 1, 1, width, height, 1);
}

// ------------------------------------------------------------- resolves

uint32_t GfxDeviceGLES::SurfaceFormatIndex(const RenderSurfaceRecordGLES* surface) const
{
    // Index 3 is the fallback for a missing surface and for a back buffer whose format index is
    // still 0. A surface that has a texture ID reports its own index, even when it is marked as a
    // back buffer.
    if (surface == nullptr)
        return 3;
    if (surface->backBuffer && surface->textureID == 0)
        return surface->formatIndex != 0 ? surface->formatIndex : 3;
    return surface->formatIndex;
}

bool GfxDeviceGLES::NeedsResolve(const RenderSurfaceRecordGLES* source,
                                 const RenderSurfaceRecordGLES* destination) const
{
    // With multisampled render-to-texture no separate resolve is made, whatever the sample count.
    // A null destination is allowed and leaves only the sample count to decide.
    const GLESCapabilities& caps = GetGLESCaps();
    if (!caps.hasMultisample || caps.hasMultisampledRenderToTexture || source == nullptr)
        return false;
    // A float source with a non-float destination, or the reverse, goes through a resolve even at
    // one sample.
    if (destination != nullptr && caps.hasBlitFramebuffer &&
        m_Wrapper.IsFloatFormat(SurfaceFormatIndex(source)) != m_Wrapper.IsFloatFormat(SurfaceFormatIndex(destination)))
        return true;
    return source->samples > 1;
}

RenderSurfaceRecordGLES* GfxDeviceGLES::CreateTemporaryResolveSurface(RenderSurfaceRecordGLES* source)
{
    // The caller owns the result and must hand it to DestroyTemporarySurface. Null means the
    // surface could not be created and nothing is left to free. Both callers set the framebuffer
    // bindings again afterwards, because the resolve works on framebuffers of its own.
    RenderSurfaceRecordGLES* temporary = static_cast<RenderSurfaceRecordGLES*>(AllocRenderSurface(true));
    temporary->textureID = CreateTextureID();
    temporary->width = source->width;
    temporary->height = source->height;
    // One sample is what makes the copy readable by glReadPixels and glCopyTexSubImage2D.
    temporary->samples = 1;
    temporary->depth = 1;
    temporary->dim = kTexDim2D;
    temporary->flags = 0;
    temporary->backBuffer = 0;
    // The temporary takes the source's format index, so format decisions made for the source still
    // hold once the temporary replaces it.
    if (!CreateSurfacePlatform(temporary, SurfaceFormatIndex(source), true))
    {
        DeallocRenderSurface(temporary);
        return nullptr;
    }
    ResolveColorSurface(source, temporary);
    ++m_TemporarySurfacesCreated;
    return temporary;
}

void GfxDeviceGLES::DestroyTemporarySurface(RenderSurfaceRecordGLES* temporary)
{
    // Null is accepted so that callers can end with this call whether or not they needed a
    // temporary.
    if (temporary == nullptr)
        return;
    // The framebuffer cache forgets it; its texture goes with the last reference.
    DestroyRenderSurfacePlatform(temporary);
    // The record is released last, since the platform teardown above still reads it.
    DeallocRenderSurface(temporary);
    ++m_TemporarySurfacesFreed;
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    RenderSurfaceRecordGLES* d = static_cast<RenderSurfaceRecordGLES*>(depth);
    if (cache == nullptr || d == nullptr || !GetGLESCaps().hasBlitFramebuffer)
        return;
    // Earlier writes to the depth texture must be ordered before the blit writes to it through a
    // framebuffer.
    if (const TextureRecordGLES* record = FindTextureRecordGLES(d->textureID))
        RequireBarrier(record->lastWriteStamp, kBarrierFramebuffer);
    // The pending target has to be bound first, otherwise the binding read next would belong to
    // the previous target and the wrong depth would be copied.
    cache->ApplyPendingTarget();
    const FramebufferHandleGLES current = m_Wrapper.GetFramebufferBinding(0);
    const FramebufferHandleGLES target = cache->GetFramebufferForDepth(d);
    // Draw-buffer table index 1 reads depth.
    m_Wrapper.BlitFramebufferSimple(current, 0, target, d->width, d->height, 1);
    m_Wrapper.BindFramebuffer(0, current);
    // The blit and the bind went through the wrapper rather than the cache, so the cache must not
    // go on relying on what it last bound.
    cache->ForgetBinding();
}

// ---------------------------------------------------------------- grabs

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                                          int height)
{
    RenderSurfaceRecordGLES* destination = static_cast<RenderSurfaceRecordGLES*>(color);
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    // The result is written into a texture, so a back buffer cannot be the destination. Empty
    // rectangles are dropped here too.
    if (destination == nullptr || destination->backBuffer || cache == nullptr || width <= 0 || height <= 0)
        return;
    cache->ApplyPendingTarget();
    TextureRecordGLES* record = FindTextureRecordGLES(destination->textureID);
    if (record == nullptr || record->glName == 0)
        return;
    const GLESCapabilities& caps = GetGLESCaps();
    const FramebufferHandleGLES previousDraw = m_Wrapper.GetFramebufferBinding(0);
    const FramebufferHandleGLES previousRead = m_Wrapper.GetFramebufferBinding(1);
    // Copies and pixel reads take their data from the read framebuffer, so it is pointed at the
    // target being drawn. Both old bindings are kept to be put back at the end.
    m_Wrapper.BindFramebuffer(1, previousDraw);
    RenderSurfaceRecordGLES* source = cache->CurrentSetup().color[0];
    if (source == nullptr)
        source = static_cast<RenderSurfaceRecordGLES*>(m_BackBufferColor);
    if (source == nullptr)
        return;
    const uint32_t sourceIndex = SurfaceFormatIndex(source);
    const uint32_t destinationIndex = SurfaceFormatIndex(destination);
    const GLTranslationGLES& t = m_Wrapper.Translation();
    const uint32_t sourceFormat = t.FormatDesc(sourceIndex).format;
    const uint32_t destinationFormat = t.FormatDesc(destinationIndex).format;
    int sc = 0, sa = 0, dc = 0, da = 0;
    const bool sourceClass = ChannelClass(sourceFormat, sc, sa);
    const bool destinationClass = ChannelClass(destinationFormat, dc, da);
    // The source must supply every channel the destination has. RGBA into RGB passes (3 >= 3, 1 >=
    // 0); RGB into RGBA fails because there is no alpha to give.
    const bool channelsCover = sourceClass && destinationClass && sc >= dc && sa >= da;

    RenderSurfaceRecordGLES* temporary = nullptr;
    if (NeedsResolve(source, destination))
    {
        RequireBarrier(record->lastWriteStamp, kBarrierFramebuffer);
        // ResolveColorSurface takes no rectangle, so resolving straight into the destination works
        // only when the grab covers the entire source. A partial grab, or one whose channels do
        // not fit, goes through a temporary instead.
        const bool whole = x == 0 && y == 0 && width == source->width && height == source->height;
        if (whole && (sourceIndex == destinationIndex || channelsCover))
        {
            ResolveColorSurface(source, destination);
            m_Wrapper.BindFramebuffer(1, previousRead);
            m_Wrapper.BindFramebuffer(0, previousDraw);
            return;
        }
        temporary = CreateTemporaryResolveSurface(source);
        if (temporary == nullptr)
        {
            m_Wrapper.BindFramebuffer(1, previousRead);
            return;
        }
        // From here the read framebuffer is the resolved copy, which has the source's size, so x
        // and y still point at the same pixels.
        m_Wrapper.BindFramebuffer(1, cache->GetFramebufferForColor(temporary));
        m_Wrapper.BindFramebuffer(0, previousDraw);
        source = temporary;
    }

    // glCopyTexSubImage2D names no texture and writes to the bound one, so the destination must be
    // bound before the copy.
    const GfxTextureBinding binding{0, -1, destination->textureID};
    SetTextures(kShaderFragment, 1, &binding);
    RequireBarrier(record->lastWriteStamp, kBarrierTextureUpdate);
    const bool sourceInteger = m_Wrapper.IsIntegerFormat(sourceIndex);
    const bool destinationInteger = m_Wrapper.IsIntegerFormat(destinationIndex);
    const bool anyFloat = m_Wrapper.IsFloatFormat(sourceIndex) || m_Wrapper.IsFloatFormat(destinationIndex);
    // Identical formats always copy. Otherwise both must be integer or both not, and outside a
    // desktop context neither may be float, both need at least one channel and the source must
    // cover the destination. There, RGBA bytes into RGB copy directly, while RGB into RGBA falls
    // to the blit below.
    const bool copyable = sourceIndex == destinationIndex ||
                          (sourceInteger == destinationInteger &&
                           (caps.isDesktopContext || (!anyFloat && sc + sa > 0 && dc + da > 0 && channelsCover)));
    // Texture sources take the same paths: a copy from the read framebuffer
    // reads the same texels the blit program would draw.
    if (copyable)
        m_Wrapper.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    else if (caps.hasBlitFramebuffer && sourceInteger == destinationInteger)
    {
        // Both rectangles have the same size, so the blit moves pixels without scaling. For x 10,
        // y 20, width 100 and height 50 it reads corners (10, 20) to (110, 70) and writes (0, 0)
        // to (100, 50).
        const int from[4] = {x, y, x + width, y + height};
        const int to[4] = {0, 0, width, height};
        m_Wrapper.BlitFramebuffer(m_Wrapper.GetFramebufferBinding(1), 3, cache->GetFramebufferForColor(destination),
                                  FramebufferHandleGLES{0, kGLUnknownContext}, from, to, 0);
    }
    else if (destinationIndex == 3)
    {
        // Last resort through memory, for format index 3 only, because the pixels are read and
        // uploaded as RGBA bytes. A 64 x 32 grab needs 64 * 32 * 4 = 8192 bytes.
        RequireBarrier(record->lastWriteStamp, kBarrierPixelBuffer);
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        m_Wrapper.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        m_Wrapper.UploadTextureSubImage(record->glName, kTexDim2D, destinationIndex, 0, 0, 0, 0, width, height, 1,
                                        pixels.size(), pixels.data());
    }
    else
    {
        // The destination keeps its old contents here, but control still reaches the clean-up
        // below.
        char message[64];
        std::snprintf(message, sizeof(message), "Unsupported render texture format :%d", int(destinationIndex));
        WriteLogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
    }
    // The bindings go back before the temporary is destroyed, so its framebuffer is no longer the
    // one bound for reading.
    m_Wrapper.BindFramebuffer(1, previousRead);
    m_Wrapper.BindFramebuffer(0, previousDraw);
    DestroyTemporarySurface(temporary);
}

// ------------------------------------------------------------- read-back

bool GfxDeviceGLES::CurrentTargetSize(int& width, int& height) const
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (cache == nullptr)
        return false;
    const RenderTargetSetupGLES& setup = cache->CurrentSetup();
    // Depth-only targets have no first colour surface, so the depth surface gives the size.
    const RenderSurfaceRecordGLES* surface = setup.color[0] != nullptr ? setup.color[0] : setup.depth;
    if (surface == nullptr)
        return false;
    // The size is that of the mip being rendered: 1024 x 512 at mip 3 gives 128 x 64. The cap of
    // 30 keeps the shift valid, and on failure the outputs are left as they were.
    const int mip = int(std::min<uint32_t>(setup.mipLevel, 30));
    width = std::max(surface->width >> mip, 1);
    height = std::max(surface->height >> mip, 1);
    return true;
}

bool GfxDeviceGLES::ReadPixels(int x, int y, int width, int height, uint8_t* rgba)
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (width <= 0 || height <= 0 || rgba == nullptr || cache == nullptr)
        return false;
    // This comes before the size check so that the bounds are those of the target about to be
    // read.
    cache->ApplyPendingTarget();
    // A rectangle reaching outside the target would leave bytes unwritten
    // while answering success.
    int targetWidth = 0, targetHeight = 0;
    // Subtracting from the target size avoids the overflow that x + width could cause. With a
    // target 100 wide and x at 90, a width of 20 exceeds the remaining 10 and is refused.
    if (!CurrentTargetSize(targetWidth, targetHeight) || x < 0 || y < 0 || width > targetWidth - x ||
        height > targetHeight - y)
        return false;
    const FramebufferHandleGLES draw = m_Wrapper.GetFramebufferBinding(0);
    m_Wrapper.BindFramebuffer(1, draw);
    // The caller's buffer must hold width * height * 4 bytes, whatever format the target has.
    m_Wrapper.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return true;
}

bool GfxDeviceGLES::CaptureScreenshot(ImageReference& image, int left, int bottom, int width, int height,
                                      int destinationX, int destinationY)
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (cache == nullptr)
        return false;
    cache->ApplyPendingTarget();
    const int format = image.GetFormat();
    const int pixelSize = ImagePixelSize(format);
    // Everything that can be refused is checked before the bindings change, so these early returns
    // have nothing to restore.
    if (pixelSize == 0 || !image.HasData() || width <= 0 || height <= 0)
        return false;
    // The rectangle must fit the image where it goes.
    if (destinationX < 0 || destinationY < 0 || width > image.GetWidth() - destinationX ||
        height > image.GetHeight() - destinationY)
        return false;
    const FramebufferHandleGLES previousDraw = m_Wrapper.GetFramebufferBinding(0);
    const FramebufferHandleGLES previousRead = m_Wrapper.GetFramebufferBinding(1);
    m_Wrapper.BindFramebuffer(1, previousDraw);
    RenderSurfaceRecordGLES* source = cache->CurrentSetup().color[0];
    RenderSurfaceRecordGLES* temporary = nullptr;
    // With no destination surface to compare against, only a multisampled source asks for a
    // temporary.
    if (source != nullptr && NeedsResolve(source, nullptr))
    {
        temporary = CreateTemporaryResolveSurface(source);
        if (temporary != nullptr)
        {
            m_Wrapper.BindFramebuffer(1, cache->GetFramebufferForColor(temporary));
            m_Wrapper.BindFramebuffer(0, previousDraw);
        }
    }
    // Unsigned-normalised targets read as RGBA bytes, float ones as RGBA
    // floats (the pairs GLES guarantees), then convert into the image.
    const bool floatTarget = source != nullptr && m_Wrapper.IsFloatFormat(SurfaceFormatIndex(source));
    // These are image format numbers matching the GL type on the next line: 20 for four floats, 4
    // for four bytes.
    const int layout = floatTarget ? 20 : 4;
    const GLenum type = floatTarget ? GL_FLOAT : GL_UNSIGNED_BYTE;
    // The row pointer allows for row padding, and only the column offset is added: column 10 in a
    // 4-byte format starts 40 bytes in.
    uint8_t* at = image.GetRowPtr(destinationY) + size_t(destinationX) * size_t(pixelSize);
    // glReadPixels writes rows back to back, so reading straight into the image needs the same
    // layout, full-width rows and no padding. An image 100 wide in format 4 qualifies with
    // 400-byte rows; with 416-byte rows it takes the buffered path.
    if (format == layout && width == image.GetWidth() && image.GetRowBytes() == width * pixelSize)
        m_Wrapper.gl.glReadPixels(left, bottom, width, height, GL_RGBA, type, at);
    else
    {
        const int layoutPixel = ImagePixelSize(layout);
        // Sized by the read layout rather than the image's format: a 100 x 50 float read takes 100
        // * 50 * 16 = 80000 bytes, even for an image with 4-byte pixels.
        std::vector<uint8_t> buffer(size_t(width) * size_t(height) * size_t(layoutPixel));
        m_Wrapper.gl.glReadPixels(left, bottom, width, height, GL_RGBA, type, buffer.data());
        // Describes the buffer as a tightly packed image, so that BlitAt can place it at the
        // destination offset and deal with the image's own format and row size.
        const ImageReference read(width, height, width * layoutPixel, layout, buffer.data());
        ImageReference::BlitAt(read, destinationX, destinationY, image);
    }
    m_Wrapper.BindFramebuffer(1, previousRead);
    m_Wrapper.BindFramebuffer(0, previousDraw);
    DestroyTemporarySurface(temporary);
    return true;
}
