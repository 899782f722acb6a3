/*
 * Emulates pixel buffers, media times and the two texture caches on top of Mesa's GL and the metal
 * layer. An image buffer goes into a cache's create call, which checks the request and returns a
 * texture that keeps the image alive. GL textures queue their name on the cache when they die, and
 * the names are deleted later, in a flush or when the cache itself goes. Both caches share one
 * counter of forced failures. The create functions clear `*out` before their other checks, so a
 * failed call leaves it null.
 */
#include "platform/corevideo/CoreVideo.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cmath>
#include <cstdio>

#include "platform/ios/EAGLContext.h"

namespace
{
// Shared by the GL and Metal caches: a count of 2 can be used up by one creation in each.
int g_FailCreations = 0;

// Uses up one forced failure if any is pending. Zero and negative counts mean none, so the counter
// never runs below zero here.
bool TakeFailure()
{
    if (g_FailCreations <= 0)
        return false;
    --g_FailCreations;
    return true;
}

// Makes `context` current for a scope and puts the previous one back.
class ContextSwitch
{
public:
    // The member initialiser reads the current context before the body replaces it; the other way
    // round the destructor would restore the wrong one.
    explicit ContextSwitch(const std::shared_ptr<EAGLContext>& context) : m_Previous(EAGLContext::currentContext())
    {
        m_Ok = EAGLContext::setCurrentContext(context);
    }
    // Runs on every way out of the scope, even when the switch failed.
    ~ContextSwitch() { EAGLContext::setCurrentContext(m_Previous); }
    bool ok() const { return m_Ok; }

private:
    std::shared_ptr<EAGLContext> m_Previous;
    bool m_Ok = false;
};

// Deletes the queued GL names with the cache's own context current, since a GL name means
// something only in the context (or share group) that made it. The list is emptied afterwards so
// that no name is deleted twice.
void DeleteReleased(CVOpenGLESTextureCache& cache)
{
    if (cache.released.empty())
        return;
    ContextSwitch scope(cache.context);
    if (scope.ok())
        glDeleteTextures(GLsizei(cache.released.size()), cache.released.data());
    cache.released.clear();
}
} // namespace

const CMTime kCMTimeZero = {0, 1, kCMTimeFlags_Valid, 0};

CMTime CMTimeMake(int64_t value, int32_t timescale)
{
    // A timescale of zero or less keeps the value but leaves the valid flag off, so
    // CMTimeGetSeconds gives NAN for it.
    return CMTime{value, timescale, timescale > 0 ? kCMTimeFlags_Valid : 0u, 0};
}

CMTime CMTimeMakeWithSecondsTruncated(double seconds, int32_t timescale)
{
    // NaN, infinities and a bad timescale give a default CMTime, whose flags are 0 and which
    // therefore counts as invalid.
    if (!std::isfinite(seconds) || timescale <= 0)
        return CMTime{};
    // The cast drops the fraction: 2.59 s at timescale 10 is 25.9 units and becomes 25, and -0.75
    // s at timescale 1 becomes 0.
    return CMTimeMake(int64_t(seconds * timescale), timescale);
}

double CMTimeGetSeconds(CMTime time)
{
    // The timescale is tested as well as the flag because a CMTime can be filled in by hand; this
    // also keeps the division below from dividing by zero.
    if (!(time.flags & kCMTimeFlags_Valid) || time.timescale <= 0)
        return NAN;
    return double(time.value) / double(time.timescale);
}

int32_t CMTimeCompare(CMTime a, CMTime b)
{
    const bool av = (a.flags & kCMTimeFlags_Valid) && a.timescale > 0;
    const bool bv = (b.flags & kCMTimeFlags_Valid) && b.timescale > 0;
    if (!av || !bv)
        return av == bv ? 0 : (av ? 1 : -1);
    // The epoch outranks the value: any time in epoch 0 sorts before any time in epoch 1, whatever
    // their seconds.
    if (a.epoch != b.epoch)
        return a.epoch < b.epoch ? -1 : 1;
    // Cross-multiplied in 128 bits: exact for every value and timescale.
    const __int128 l = __int128(a.value) * b.timescale;
    // Both timescales are positive here, so cross-multiplying keeps the order. For 1/2 against 2/4
    // the products are 1 * 4 and 2 * 2, which makes them equal.
    const __int128 r = __int128(b.value) * a.timescale;
    return l < r ? -1 : (l > r ? 1 : 0);
}

CVReturn CVPixelBufferCreate(int32_t width, int32_t height, uint32_t pixelFormat,
                             const CVPixelBufferAttributes& attributes, CVPixelBufferRef* out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    out->reset();
    if (pixelFormat != kCVPixelFormatType_32BGRA)
        return kCVReturnInvalidPixelFormat;
    // The upper bound also caps the storage: 16384 * 4 * 16384 bytes is 1 GiB.
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        return kCVReturnInvalidSize;
    auto buffer = std::make_shared<CVPixelBuffer>();
    buffer->width = width;
    buffer->height = height;
    // Rows are packed without padding, 256 bytes for a width of 64. The GL upload passes no row
    // stride and relies on this.
    buffer->bytesPerRow = size_t(width) * 4;
    buffer->pixelFormat = pixelFormat;
    // Kept as given; the width, height and format inside the attributes are not compared with the
    // arguments.
    buffer->attributes = attributes;
    buffer->pixels.assign(buffer->bytesPerRow * size_t(height), 0);
    *out = std::move(buffer);
    return kCVReturnSuccess;
}

CVImageBufferRef CMSampleBufferGetImageBuffer(const CMSampleBufferRef& buffer)
{
    return buffer ? buffer->imageBuffer : nullptr;
}

CMTime CMSampleBufferGetPresentationTimeStamp(const CMSampleBufferRef& buffer)
{
    return buffer ? buffer->presentationTime : CMTime{};
}

// Makes no GL call, so a texture can be dropped whatever context is current. The name is only
// queued on the cache; if the cache is already gone, lock() gives null and nothing is recorded.
CVOpenGLESTexture::~CVOpenGLESTexture()
{
    if (auto owner = cache.lock())
    {
        owner->log.push_back("release " + std::to_string(name));
        owner->released.push_back(name);
    }
}

// The work is done in the body because `context` and `released` are still alive there; members are
// destroyed only after it.
CVOpenGLESTextureCache::~CVOpenGLESTextureCache()
{
    DeleteReleased(*this);
}

CVReturn CVOpenGLESTextureCacheCreate(const std::shared_ptr<EAGLContext>& context, CVOpenGLESTextureCacheRef* out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    out->reset();
    if (!context)
        return kCVReturnInvalidArgument;
    auto cache = std::make_shared<CVOpenGLESTextureCache>();
    cache->context = context;
    *out = std::move(cache);
    return kCVReturnSuccess;
}

CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(const CVOpenGLESTextureCacheRef& cache,
                                                      const CVImageBufferRef& image, uint32_t target,
                                                      int32_t internalFormat, int32_t width, int32_t height,
                                                      uint32_t format, uint32_t type, size_t planeIndex,
                                                      CVOpenGLESTextureRef* out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    out->reset();
    // The order matters: a null cache or image returns before TakeFailure is reached and uses up
    // no forced failure, while a request with a wrong format or size does use one up.
    if (!cache || !image || TakeFailure())
        return kCVReturnError;
    if (target != GL_TEXTURE_2D || internalFormat != GL_RGBA || format != GL_BGRA_EXT || type != GL_UNSIGNED_BYTE ||
        planeIndex != 0 || image->pixelFormat != kCVPixelFormatType_32BGRA)
        return kCVReturnInvalidPixelFormat;
    // No scaling or cropping: the upload reads exactly width * height pixels from the image, so a
    // larger size would run past its end.
    if (width != image->width || height != image->height)
        return kCVReturnInvalidSize;
    // Stays in force until the function returns, so the error path's delete also runs in the
    // cache's context.
    ContextSwitch scope(cache->context);
    if (!scope.ok())
        return kCVReturnError;
    // The caller's texture binding is saved here and put back before the error is looked at, so
    // both outcomes leave it unchanged.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are a multiple of four bytes long, so an alignment of 4 adds no padding between them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Mesa's BGRA8888 extension takes BGRA as both internal format and
    // format; the texture samples as RGBA.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                 image->pixels.data());
    // Read straight after the upload, before the rebinding below can raise an error of its own.
    const GLenum error = glGetError();
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    if (error != GL_NO_ERROR)
    {
        glDeleteTextures(1, &name);
        return kCVReturnError;
    }
    auto texture = std::make_shared<CVOpenGLESTexture>();
    texture->name = name;
    texture->target = target;
    // Holds the image for as long as the texture lives, though GL has already copied the pixels.
    texture->image = image;
    // A weak reference, so a texture that outlives its cache does not keep the cache or its
    // context alive.
    texture->cache = cache;
    cache->log.push_back("create " + std::to_string(name) + " " + std::to_string(width) + "x" +
                         std::to_string(height));
    *out = std::move(texture);
    return kCVReturnSuccess;
}

void CVOpenGLESTextureCacheFlush(const CVOpenGLESTextureCacheRef& cache, uint64_t options)
{
    if (!cache)
        return;
    // Logged before the deletion, which empties the list; afterwards the count would always be 0.
    cache->log.push_back("flush " + std::to_string(cache->released.size()));
    DeleteReleased(*cache);
}

uint32_t CVOpenGLESTextureGetName(const CVOpenGLESTextureRef& texture)
{
    return texture ? texture->name : 0;
}

CVReturn CVMetalTextureCacheCreate(const metal::Ref<metal::Device>& device, CVMetalTextureCacheRef* out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    out->reset();
    if (!device)
        return kCVReturnInvalidArgument;
    auto cache = std::make_shared<CVMetalTextureCache>();
    cache->device = device;
    *out = std::move(cache);
    return kCVReturnSuccess;
}

// Follows the GL version's order of checks, including where a forced failure is used up, but needs
// no context switch and no queue of released names: the texture is held by reference and goes with
// its last holder.
CVReturn CVMetalTextureCacheCreateTextureFromImage(const CVMetalTextureCacheRef& cache, const CVImageBufferRef& image,
                                                   uint32_t pixelFormat, int32_t width, int32_t height,
                                                   size_t planeIndex, CVMetalTextureRef* out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    out->reset();
    if (!cache || !image || TakeFailure())
        return kCVReturnError;
    if (pixelFormat != metal::PixelFormatBGRA8Unorm || planeIndex != 0)
        return kCVReturnInvalidPixelFormat;
    if (width != image->width || height != image->height)
        return kCVReturnInvalidSize;
    metal::TextureDescriptor descriptor;
    descriptor.pixelFormat = pixelFormat;
    descriptor.width = width;
    descriptor.height = height;
    auto texture = std::make_shared<CVMetalTexture>();
    texture->texture = cache->device->newTextureWithDescriptor(descriptor);
    texture->image = image;
    cache->log.push_back("create " + std::to_string(width) + "x" + std::to_string(height));
    *out = std::move(texture);
    return kCVReturnSuccess;
}

// Only leaves a log entry; this cache keeps no released textures to delete. `options` is ignored.
void CVMetalTextureCacheFlush(const CVMetalTextureCacheRef& cache, uint64_t options)
{
    if (cache)
        cache->log.push_back("flush");
}

metal::Ref<metal::Texture> CVMetalTextureGetTexture(const CVMetalTextureRef& texture)
{
    return texture ? texture->texture : nullptr;
}

void CVTextureCacheFailNextCreations(int count)
{
    // Replaces whatever count is left instead of adding to it, so 0 cancels pending failures.
    g_FailCreations = count;
}
