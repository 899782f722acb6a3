// Video sampling over the texture caches: the order of release, flush and
// create between frames, the pixels and sampler state of the GL texture,
// failed creations, and the Metal kind.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include "Classes/Zazav/CVTextureCache.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Classes/Zazav/DisplaySurface.h"
#include "platform/corevideo/CoreVideo.h"
#include "platform/ios/EAGLContext.h"
#include "platform/metal/Metal.h"
#include "tests/Classes/Video/VideoTestSupport.h"

namespace
{
// Builds one frame as the sampler would receive it. Every byte is the seed plus seven times its
// index, cut to 8 bits, so with seed 1 the bytes run 1, 8, 15 and on to 253 at index 36, then wrap
// to 4. Two samples of one size with seeds 1 and 99 therefore differ in every byte, and a
// read-back of the wrong frame cannot pass. The frame number counts tenths of a second.
CMSampleBufferRef Sample(int width, int height, uint8_t seed, int64_t frame)
{
    auto image = CreatePixelBufferBGRA(width, height);
    for (size_t i = 0; i < image->pixels.size(); ++i)
        image->pixels[i] = uint8_t(seed + i * 7);
    auto sample = std::make_shared<CMSampleBuffer>();
    sample->imageBuffer = image;
    sample->presentationTime = CMTimeMake(frame, 10);
    return sample;
}

// Reads one sampler parameter of a texture. Texture names belong to a GL context, so the display's
// context has to be current for the query; the caller's context is put back before returning. The
// 2D binding of the display's context is left at 0, not at what was bound before.
GLint TexParameter(uint32_t texture, GLenum name)
{
    const auto previous = EAGLContext::currentContext();
    EAGLContext::setCurrentContext(MainDisplayContextGLES());
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    EAGLContext::setCurrentContext(previous);
    return value;
}

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class VideoSampling : public VideoDisplayTest
{
};
} // namespace

TEST_F(VideoSampling, SecondFrameReleasesAndFlushesBeforeTheNewTextureAndPixelsReadBack)
{
    Start(apiOpenGLES3);
    CMVideoSampling sampling;
    VideoSamplingInit(&sampling);
    ASSERT_TRUE(sampling.cvTextureCache);
    // The cast is unchecked and holds only because the test started with a GLES API; under Metal
    // the same field holds a CVMetalTextureCache.
    auto cache = std::static_pointer_cast<CVOpenGLESTextureCache>(sampling.cvTextureCache);
    EXPECT_EQ(cache->context, MainDisplayContextGLES());

    int w = 0, h = 0;
    const CMSampleBufferRef first = Sample(20, 12, 1, 0);
    const intptr_t a = VideoSamplingSampleBuffer(&sampling, first, &w, &h);
    ASSERT_NE(a, 0);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(ReadTextureBGRA(uint32_t(a), 20, 12), first->imageBuffer->pixels);
    EXPECT_EQ(TexParameter(uint32_t(a), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // A new GL texture starts with a mipmapped minification filter and repeating wrap, so this
    // check and the two wrap checks fail if nobody sets the parameters. The magnification filter
    // is linear by default and proves less.
    EXPECT_EQ(TexParameter(uint32_t(a), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(uint32_t(a), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(uint32_t(a), GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    const CMSampleBufferRef second = Sample(20, 12, 99, 1);
    const intptr_t b = VideoSamplingSampleBuffer(&sampling, second, &w, &h);
    ASSERT_NE(b, 0);
    // The expected log is built from the names actually returned, so it does not matter which
    // names GL gives out, nor whether the second texture reuses the first one's name.
    const std::string sa = std::to_string(a), sb = std::to_string(b);
    // The first frame's texture goes back to the cache and is flushed
    // before the second is made.
    const std::vector<std::string> expected = {"create " + sa + " 20x12", "release " + sa, "flush 1",
                                               "create " + sb + " 20x12"};
    // Compared before the uninit below, so that nothing the teardown might log has to be listed.
    // The comparison is exact: an extra flush or a release in another place fails it.
    EXPECT_EQ(cache->log, expected);
    EXPECT_EQ(VideoSamplingCurrentTexture(&sampling), b);
    EXPECT_EQ(sampling.cvImageBuffer, second->imageBuffer);
    EXPECT_EQ(ReadTextureBGRA(uint32_t(b), 20, 12), second->imageBuffer->pixels);
    VideoSamplingUninit(&sampling);
    EXPECT_FALSE(sampling.cvTextureCache);
    EXPECT_FALSE(sampling.cvTextureCacheTexture);
    EXPECT_FALSE(sampling.cvImageBuffer);
}

TEST_F(VideoSampling, FailedCreationYieldsTextureZeroAndPrintsTheStatus)
{
    Start(apiOpenGLES2);
    CMVideoSampling sampling;
    VideoSamplingInit(&sampling);
    // Set after the init, so the cache itself exists and it is the texture creation that fails.
    // The count of 1 leaves the following frame unaffected.
    CVTextureCacheFailNextCreations(1);
    // The capture spans just the one failing call, which lets the whole output be compared with a
    // single line.
    testing::internal::CaptureStdout();
    EXPECT_EQ(VideoSamplingSampleBuffer(&sampling, Sample(8, 8, 3, 0), nullptr, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6660\n");
    EXPECT_FALSE(sampling.cvTextureCacheTexture);
    // After a failure the current texture reads 0 as well, in agreement with the value the
    // sampling call returned.
    EXPECT_EQ(VideoSamplingCurrentTexture(&sampling), 0);
    // The next frame is served again.
    EXPECT_NE(VideoSamplingSampleBuffer(&sampling, Sample(8, 8, 4, 1), nullptr, nullptr), 0);
    VideoSamplingUninit(&sampling);
}

TEST_F(VideoSampling, CachedTextureOverANewPixelBuffer)
{
    Start(apiOpenGLES3);
    CVTextureCacheRef cache = CreateTextureCache();
    std::shared_ptr<CVPixelBuffer> buffer;
    CVCacheTextureRef texture = CreateCachedTexture(cache, 32, 16, &buffer);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->pixelFormat, 0x42475241u);
    // The compatibility flags follow the selected API: GLES on and Metal off here, while the Metal
    // test finds the Metal flag set on a buffer of its own.
    EXPECT_TRUE(buffer->attributes.openGLESCompatibility);
    EXPECT_FALSE(buffer->attributes.metalCompatibility);
    EXPECT_TRUE(buffer->attributes.hasIOSurfaceProperties);
    EXPECT_NE(GetGLTextureFromCVTextureCache(texture), 0u);
    // Asking for the other API's texture gives 0 and records an assertion, whose text is the
    // condition that did not hold. The exact list below also shows that the GL getter before it
    // recorded nothing.
    EXPECT_EQ(GetMetalTextureFromCVTextureCache(texture), 0);
    EXPECT_EQ(Assertions(), std::vector<std::string>{"ZazavSelectedRenderingAPI() == apiMetal"});
}

TEST_F(VideoSampling, MetalHandsOutTheRecordedTextureAndRefusesTheGLName)
{
    Start(apiMetal);
    CMVideoSampling sampling;
    VideoSamplingInit(&sampling);
    ASSERT_TRUE(sampling.cvTextureCache);
    int w = 0, h = 0;
    const intptr_t texture = VideoSamplingSampleBuffer(&sampling, Sample(64, 48, 0, 0), &w, &h);
    auto metal = std::static_pointer_cast<CVMetalTexture>(sampling.cvTextureCacheTexture);
    ASSERT_TRUE(metal);
    // Under Metal the returned integer is the address of the texture object, not a name as under
    // GL, so it is valid only as long as that object lives.
    EXPECT_EQ(texture, intptr_t(metal->texture.get()));
    EXPECT_EQ(metal->texture->pixelFormat, metal::PixelFormatBGRA8Unorm);
    EXPECT_EQ(metal->texture->width, 64);
    EXPECT_EQ(GetTextureFromCVTextureCache(sampling.cvTextureCacheTexture), texture);
    EXPECT_EQ(GetGLTextureFromCVTextureCache(sampling.cvTextureCacheTexture), 0u);
    // A single entry, left by the GL getter; the Metal getter called just before it adds none.
    EXPECT_EQ(Assertions(), std::vector<std::string>{"ZazavSelectedRenderingAPI() != apiMetal"});
    EXPECT_TRUE(CreatePixelBufferBGRA(4, 4)->attributes.metalCompatibility);
    VideoSamplingSampleBuffer(&sampling, Sample(64, 48, 1, 1), &w, &h);
    // The Metal log carries sizes but no texture names or release entries. The flush still has to
    // stand between the two creations.
    EXPECT_EQ(std::static_pointer_cast<CVMetalTextureCache>(sampling.cvTextureCache)->log,
              (std::vector<std::string>{"create 64x48", "flush", "create 64x48"}));
    VideoSamplingUninit(&sampling);
}
