/*
 * Turns CoreVideo pixel buffers into textures the engine can draw, through the texture cache of
 * OpenGL ES or Metal. A CMVideoSampling carries the state for video: init makes the cache, each
 * sample replaces the image and its texture, and uninit releases them. Caches and textures are
 * passed as shared_ptr<void> without a record of their kind. The functions ask for the selected
 * API at each call and cast accordingly, so the selection must not change while a cache or a
 * texture made under it is still in use.
 */
#include "Classes/Zazav/CVTextureCache.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>

#include "Classes/Zazav/DisplayManager.h"
#include "Classes/Zazav/DisplaySurface.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "platform/corevideo/CoreVideo.h"
#include "platform/ios/EAGLContext.h"
#include "platform/ios/HostApplication.h"
#include "platform/metal/Metal.h"

namespace
{
bool MetalSelected()
{
    return ZazavSelectedRenderingAPI() == apiMetal;
}

// Prefers the device of the main display's surface, so that cached textures belong to the device
// the engine draws with. The system default serves when there is no display manager, main display,
// Metal surface or device yet. The surface's api is tested before the cast, since the cast itself
// checks nothing.
metal::Ref<metal::Device> EngineMetalDevice()
{
    if (DisplayManager::Exists() && DisplayManager::Instance().mainDisplay())
    {
        ZazavDisplaySurfaceBase* s = DisplayManager::Instance().mainDisplay()->surface();
        if (s != nullptr && s->api == apiMetal && static_cast<ZazavDisplaySurfaceMTL*>(s)->metalDevice)
            return static_cast<ZazavDisplaySurfaceMTL*>(s)->metalDevice;
    }
    return metal::SystemDefaultDevice();
}
} // namespace

CVTextureCacheRef CreateTextureCache()
{
    CVReturn status;
    if (MetalSelected())
    {
        CVMetalTextureCacheRef cache;
        status = CVMetalTextureCacheCreate(EngineMetalDevice(), &cache);
        if (status == kCVReturnSuccess)
            return cache;
    }
    else
    {
        CVOpenGLESTextureCacheRef cache;
        status = CVOpenGLESTextureCacheCreate(MainDisplayContextGLES(), &cache);
        if (status == kCVReturnSuccess)
            return cache;
    }
    // Reached when either API fails, with the status from the branch that ran. Callers get null
    // and have to expect it.
    std::printf("Error at CVOpenGLESTextureCacheCreate: %d\n", status);
    return nullptr;
}

void FlushTextureCache(const CVTextureCacheRef& cache)
{
    if (MetalSelected())
        CVMetalTextureCacheFlush(std::static_pointer_cast<CVMetalTextureCache>(cache), 0);
    else
        CVOpenGLESTextureCacheFlush(std::static_pointer_cast<CVOpenGLESTextureCache>(cache), 0);
}

// The cache must come from CreateTextureCache under the same API. The result holds the texture,
// and the engine's handle is taken from it separately by GetTextureFromCVTextureCache.
CVCacheTextureRef CreateTextureFromImage(const CVTextureCacheRef& cache, const std::shared_ptr<CVPixelBuffer>& image,
                                         int width, int height)
{
    CVReturn status;
    if (MetalSelected())
    {
        CVMetalTextureRef texture;
        status = CVMetalTextureCacheCreateTextureFromImage(std::static_pointer_cast<CVMetalTextureCache>(cache), image,
                                                           metal::PixelFormatBGRA8Unorm, width, height, 0, &texture);
        if (status == kCVReturnSuccess)
            return texture;
    }
    else
    {
        CVOpenGLESTextureRef texture;
        // The buffer's bytes are in BGRA order, so GL_BGRA_EXT describes the source while the
        // texture itself is GL_RGBA. The Metal branch says the same with one pixel format.
        status = CVOpenGLESTextureCacheCreateTextureFromImage(std::static_pointer_cast<CVOpenGLESTextureCache>(cache),
                                                              image, GL_TEXTURE_2D, GL_RGBA, width, height,
                                                              GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0, &texture);
        if (status == kCVReturnSuccess)
            return texture;
    }
    std::printf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", status);
    return nullptr;
}

uint32_t GetGLTextureFromCVTextureCache(const CVCacheTextureRef& texture)
{
    if (MetalSelected())
    {
        HostAssertionFailure("ZazavSelectedRenderingAPI() != apiMetal", __FILE__, __LINE__);
        return 0;
    }
    return CVOpenGLESTextureGetName(std::static_pointer_cast<CVOpenGLESTexture>(texture));
}

intptr_t GetMetalTextureFromCVTextureCache(const CVCacheTextureRef& texture)
{
    if (!MetalSelected())
    {
        HostAssertionFailure("ZazavSelectedRenderingAPI() == apiMetal", __FILE__, __LINE__);
        return 0;
    }
    // The number is a borrowed pointer: no reference is added for the receiver, so the cache
    // texture has to be kept for as long as the engine uses the value.
    return intptr_t(CVMetalTextureGetTexture(std::static_pointer_cast<CVMetalTexture>(texture)).get());
}

intptr_t GetTextureFromCVTextureCache(const CVCacheTextureRef& texture)
{
    // Answering 0 here lets callers pass on the result of a failed creation without a test of
    // their own, and keeps null away from the API calls.
    if (!texture)
        return 0;
    return MetalSelected() ? GetMetalTextureFromCVTextureCache(texture)
                           : intptr_t(GetGLTextureFromCVTextureCache(texture));
}

std::shared_ptr<CVPixelBuffer> CreatePixelBufferBGRA(int width, int height)
{
    CVPixelBufferAttributes attributes;
    attributes.pixelFormat = kCVPixelFormatType_32BGRA;
    attributes.width = width;
    attributes.height = height;
    // The buffer is made compatible with the selected API only, so one created under OpenGL ES is
    // not meant for a Metal cache, or the reverse.
    attributes.metalCompatibility = MetalSelected();
    attributes.openGLESCompatibility = !MetalSelected();
    // IOSurface backing lets the texture cache share the buffer's memory with the GPU instead of
    // copying the pixels.
    attributes.hasIOSurfaceProperties = true;
    CVPixelBufferRef buffer;
    CVPixelBufferCreate(width, height, kCVPixelFormatType_32BGRA, attributes, &buffer);
    return buffer;
}

CVCacheTextureRef CreateCachedTexture(const CVTextureCacheRef& cache, int width, int height,
                                      std::shared_ptr<CVPixelBuffer>* pixelBuffer)
{
    *pixelBuffer = CreatePixelBufferBGRA(width, height);
    // The caller receives the buffer as well, to write the pixels that the texture shows. It is
    // stored before the texture is made, so it is set even when this returns null.
    return CreateTextureFromImage(cache, *pixelBuffer, width, height);
}

void VideoSamplingInit(CMVideoSampling* sampling)
{
    // A struct already in use can be initialised again: its image, texture and old cache are
    // dropped, in that order, before the new cache is made.
    sampling->cvImageBuffer.reset();
    sampling->cvTextureCacheTexture.reset();
    sampling->cvTextureCache.reset();
    sampling->cvTextureCache = CreateTextureCache();
}

void VideoSamplingUninit(CMVideoSampling* sampling)
{
    // The texture goes before its cache, so the cache can still delete it.
    sampling->cvImageBuffer.reset();
    sampling->cvTextureCacheTexture.reset();
    sampling->cvTextureCache.reset();
}

intptr_t VideoSamplingSampleBuffer(CMVideoSampling* sampling, const std::shared_ptr<CMSampleBuffer>& buffer,
                                   int* width, int* height)
{
    // The struct keeps the image until the next sample or uninit, so the pixels outlive the
    // caller's sample buffer while their texture is current.
    sampling->cvImageBuffer = CMSampleBufferGetImageBuffer(buffer);
    // A sample without an image reports a size of 0 by 0.
    const int w = sampling->cvImageBuffer ? sampling->cvImageBuffer->width : 0;
    const int h = sampling->cvImageBuffer ? sampling->cvImageBuffer->height : 0;
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    // The previous texture is released before the flush, because a flush can recycle only textures
    // that nobody holds any more. Without it, textures of past frames could pile up in the cache.
    if (sampling->cvTextureCacheTexture)
    {
        sampling->cvTextureCacheTexture.reset();
        FlushTextureCache(sampling->cvTextureCache);
    }
    sampling->cvTextureCacheTexture = CreateTextureFromImage(sampling->cvTextureCache, sampling->cvImageBuffer, w, h);
    const intptr_t texture = GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
    const int api = ZazavSelectedRenderingAPI();
    // Filter and wrap modes belong to the texture object, so they are set again for each sample.
    // Video sizes such as 1920 by 1080 are not powers of two, and OpenGL ES 2 samples those only
    // with clamped edges and a filter without mipmaps; the default settings would give black.
    if ((api == apiOpenGLES2 || api == apiOpenGLES3) && texture != 0)
    {
        auto cache = std::static_pointer_cast<CVOpenGLESTextureCache>(sampling->cvTextureCache);
        // The texture name is valid in the cache's context, which need not be the current one. The
        // context and its 2D binding are both saved, so the engine's own drawing state is left as
        // it was.
        const std::shared_ptr<EAGLContext> previous = EAGLContext::currentContext();
        EAGLContext::setCurrentContext(cache->context);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The binding goes back while the cache's context is still current, since it was read from
        // that context.
        glBindTexture(GL_TEXTURE_2D, GLuint(bound));
        EAGLContext::setCurrentContext(previous);
    }
    return texture;
}

// Gives the handle of the last sample again without making a texture. It is 0 before the first
// sample, after uninit and when the last creation failed.
intptr_t VideoSamplingCurrentTexture(CMVideoSampling* sampling)
{
    return GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
}
