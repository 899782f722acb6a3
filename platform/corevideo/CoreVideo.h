#pragma once

// CoreVideo and CoreMedia stand-ins. Buffers are reference-counted by
// std::shared_ptr: "retain" is a copy, "release" a reset. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/metal/Metal.h"

class EAGLContext;

using CVReturn = int32_t;
enum : CVReturn
{
    kCVReturnSuccess = 0,
    kCVReturnError = -6660,
    kCVReturnInvalidArgument = -6661,
    kCVReturnAllocationFailed = -6662,
    kCVReturnInvalidPixelFormat = -6680,
    kCVReturnInvalidSize = -6681,
};

constexpr uint32_t kCVPixelFormatType_32BGRA = 0x42475241; // 'BGRA'

// ------------------------------------------------------------ CMTime

enum : uint32_t
{
    kCMTimeFlags_Valid = 1,
};

struct CMTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;
};

CMTime CMTimeMake(int64_t value, int32_t timescale);
// Seconds at `timescale`, truncated toward zero (CMTimeMake of the whole
// units), as the player's seek by seconds uses it.
CMTime CMTimeMakeWithSecondsTruncated(double seconds, int32_t timescale);
extern const CMTime kCMTimeZero;
double CMTimeGetSeconds(CMTime time);
// -1, 0, 1; invalid times sort before valid ones and equal each other.
int32_t CMTimeCompare(CMTime a, CMTime b);

// ------------------------------------------------------- pixel buffers

// The attributes a pixel buffer is asked for.
struct CVPixelBufferAttributes
{
    uint32_t pixelFormat = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool metalCompatibility = false;
    bool openGLESCompatibility = false;
    bool hasIOSurfaceProperties = false; // an (empty) IOSurface dictionary
};

class CVPixelBuffer
{
public:
    int32_t width = 0;
    int32_t height = 0;
    size_t bytesPerRow = 0;
    uint32_t pixelFormat = 0;
    CVPixelBufferAttributes attributes;
    std::vector<uint8_t> pixels; // rows top to bottom, BGRA
};
using CVPixelBufferRef = std::shared_ptr<CVPixelBuffer>;
using CVImageBufferRef = CVPixelBufferRef;

// Only 32-bit BGRA exists; sizes above 16384 or below 1 are refused.
CVReturn CVPixelBufferCreate(int32_t width, int32_t height, uint32_t pixelFormat,
                             const CVPixelBufferAttributes& attributes, CVPixelBufferRef* out);

// ------------------------------------------------------- sample buffers

class CMSampleBuffer
{
public:
    CVImageBufferRef imageBuffer;
    CMTime presentationTime;
};
using CMSampleBufferRef = std::shared_ptr<CMSampleBuffer>;

CVImageBufferRef CMSampleBufferGetImageBuffer(const CMSampleBufferRef& buffer);
CMTime CMSampleBufferGetPresentationTimeStamp(const CMSampleBufferRef& buffer);

// --------------------------------------------- OpenGL ES texture cache

class CVOpenGLESTextureCache;

// A GL texture holding one image buffer. Releasing it hands the GL name
// back to its cache, which deletes it on the next flush.
class CVOpenGLESTexture
{
public:
    ~CVOpenGLESTexture();
    uint32_t name = 0;
    uint32_t target = 0;
    CVImageBufferRef image;
    std::weak_ptr<CVOpenGLESTextureCache> cache;
};
using CVOpenGLESTextureRef = std::shared_ptr<CVOpenGLESTexture>;

class CVOpenGLESTextureCache
{
public:
    ~CVOpenGLESTextureCache();
    std::shared_ptr<EAGLContext> context;
    // GL names of released textures, deleted at the next flush.
    std::vector<uint32_t> released;
    // What the cache was asked, in order ("create 3 64x48", "release 3",
    // "flush 1"), for tests.
    std::vector<std::string> log;
};
using CVOpenGLESTextureCacheRef = std::shared_ptr<CVOpenGLESTextureCache>;

CVReturn CVOpenGLESTextureCacheCreate(const std::shared_ptr<EAGLContext>& context, CVOpenGLESTextureCacheRef* out);
// Uploads the image into a new texture in the cache's context (the current
// context is restored). Only GL_TEXTURE_2D, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
// plane 0, and a size equal to the image's are served.
CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(const CVOpenGLESTextureCacheRef& cache,
                                                      const CVImageBufferRef& image, uint32_t target,
                                                      int32_t internalFormat, int32_t width, int32_t height,
                                                      uint32_t format, uint32_t type, size_t planeIndex,
                                                      CVOpenGLESTextureRef* out);
void CVOpenGLESTextureCacheFlush(const CVOpenGLESTextureCacheRef& cache, uint64_t options);
uint32_t CVOpenGLESTextureGetName(const CVOpenGLESTextureRef& texture);

// -------------------------------------------------- Metal texture cache

class CVMetalTextureCache
{
public:
    metal::Ref<metal::Device> device;
    std::vector<std::string> log;
};
using CVMetalTextureCacheRef = std::shared_ptr<CVMetalTextureCache>;

class CVMetalTexture
{
public:
    metal::Ref<metal::Texture> texture;
    CVImageBufferRef image;
};
using CVMetalTextureRef = std::shared_ptr<CVMetalTexture>;

CVReturn CVMetalTextureCacheCreate(const metal::Ref<metal::Device>& device, CVMetalTextureCacheRef* out);
CVReturn CVMetalTextureCacheCreateTextureFromImage(const CVMetalTextureCacheRef& cache, const CVImageBufferRef& image,
                                                   uint32_t pixelFormat, int32_t width, int32_t height,
                                                   size_t planeIndex, CVMetalTextureRef* out);
void CVMetalTextureCacheFlush(const CVMetalTextureCacheRef& cache, uint64_t options);
metal::Ref<metal::Texture> CVMetalTextureGetTexture(const CVMetalTextureRef& texture);

// Test hook: the next `count` texture creations of either cache fail with
// kCVReturnError.
void CVTextureCacheFailNextCreations(int count);
