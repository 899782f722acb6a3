#pragma once

// CoreVideo image buffers as engine textures, over the texture cache of the
// selected rendering API (OpenGL ES on the main display's context, Metal on
// the engine's device). A texture handed to the engine is the GL name on
// OpenGL ES and the MTLTexture object on Metal, in one intptr_t. Caches and
// cache textures are opaque: their kind follows the selected API. Main
// thread only.

#include <cstdint>
#include <memory>

class CVPixelBuffer;
class CMSampleBuffer;

using CVTextureCacheRef = std::shared_ptr<void>;
using CVCacheTextureRef = std::shared_ptr<void>;

CVTextureCacheRef CreateTextureCache();
void FlushTextureCache(const CVTextureCacheRef& cache);
// None when the texture cannot be made ("Error at
// CVOpenGLESTextureCacheCreateTextureFromImage: %d" is printed).
CVCacheTextureRef CreateTextureFromImage(const CVTextureCacheRef& cache, const std::shared_ptr<CVPixelBuffer>& image,
                                         int width, int height);
uint32_t GetGLTextureFromCVTextureCache(const CVCacheTextureRef& texture);
intptr_t GetMetalTextureFromCVTextureCache(const CVCacheTextureRef& texture);
intptr_t GetTextureFromCVTextureCache(const CVCacheTextureRef& texture);
std::shared_ptr<CVPixelBuffer> CreatePixelBufferBGRA(int width, int height);
CVCacheTextureRef CreateCachedTexture(const CVTextureCacheRef& cache, int width, int height,
                                      std::shared_ptr<CVPixelBuffer>* pixelBuffer);

// Turns successive video sample buffers into a current texture.
struct CMVideoSampling
{
    CVTextureCacheRef cvTextureCache;
    CVCacheTextureRef cvTextureCacheTexture;
    std::shared_ptr<CVPixelBuffer> cvImageBuffer;
};

void VideoSamplingInit(CMVideoSampling* sampling);
void VideoSamplingUninit(CMVideoSampling* sampling);
intptr_t VideoSamplingSampleBuffer(CMVideoSampling* sampling, const std::shared_ptr<CMSampleBuffer>& buffer,
                                   int* width, int* height);
intptr_t VideoSamplingCurrentTexture(CMVideoSampling* sampling);
