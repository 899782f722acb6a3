/*
 * Imitates Metal's objects as plain records and writes the calls that matter to one process-wide
 * text log. A device makes textures and queues, a queue makes command buffers, a layer hands out
 * drawables, and a buffer takes them back to present. Textures and drawables draw their serials
 * from one shared counter, so a number in the log stands for one object.
 */
#include "platform/ios/MetalStandIn.h"

namespace
{
int g_Serial = 0;

std::string SizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}
} // namespace

std::vector<std::string>& MetalCommandLog()
{
    // Allocated once and never freed, so static destructors that still log at exit find it alive.
    static auto* log = new std::vector<std::string>();
    return *log;
}

std::shared_ptr<MTLTextureDescriptor> MTLTextureDescriptor::texture2DDescriptor(uint32_t pixelFormat, int width,
                                                                               int height, bool mipmapped)
{
    auto descriptor = std::make_shared<MTLTextureDescriptor>();
    descriptor->pixelFormat = pixelFormat;
    descriptor->width = width;
    descriptor->height = height;
    descriptor->mipmapLevelCount = 1;
    // One more level per halving of the longer side until it reaches 1: 750x1334 goes 1334, 667,
    // 333 and so on down to 1, ten halvings, hence 11 levels.
    if (mipmapped)
        for (int side = width > height ? width : height; side > 1; side /= 2)
            ++descriptor->mipmapLevelCount;
    return descriptor;
}

void MTLTexture::setLabel(const std::string& text)
{
    label = text;
    MetalCommandLog().push_back("setLabel " + std::to_string(serial) + " " + text);
}

std::shared_ptr<MTLCommandBuffer> MTLCommandQueue::commandBuffer()
{
    return std::make_shared<MTLCommandBuffer>();
}

void MTLCommandBuffer::presentDrawable(const std::shared_ptr<CAMetalDrawable>& drawable)
{
    // The buffer shares ownership, so a drawable lives at least as long as the buffer. A null
    // drawable is stored too and logged as 0, a serial nextDrawable never gives because counting
    // starts at 1.
    presented.push_back(drawable);
    MetalCommandLog().push_back("presentDrawable " + std::to_string(drawable ? drawable->serial : 0));
}

std::shared_ptr<MTLTexture> MTLDevice::newTextureWithDescriptor(const MTLTextureDescriptor& d)
{
    auto texture = std::make_shared<MTLTexture>();
    texture->textureType = d.textureType;
    texture->pixelFormat = d.pixelFormat;
    texture->width = d.width;
    texture->height = d.height;
    texture->sampleCount = d.sampleCount;
    texture->serial = ++g_Serial;
    ++texturesMade;
    // A first texture of 750x1334 in BGRA8 reads "newTexture 1 80 750x1334 s1 t2".
    MetalCommandLog().push_back("newTexture " + std::to_string(texture->serial) + " " + std::to_string(d.pixelFormat) +
                                " " + SizeText(d.width, d.height) + " s" + std::to_string(d.sampleCount) + " t" +
                                std::to_string(d.textureType));
    return texture;
}

std::shared_ptr<MTLCommandQueue> MTLDevice::newCommandQueue()
{
    MetalCommandLog().push_back("newCommandQueue");
    return std::make_shared<MTLCommandQueue>();
}

std::shared_ptr<CAMetalDrawable> CAMetalLayer::nextDrawable()
{
    // Without a script the mode is 0, and values other than 1 and 2 act like 0.
    const int mode = drawableScript ? drawableScript() : 0;
    if (mode == 1)
    {
        MetalCommandLog().push_back("nextDrawable none");
        return nullptr;
    }
    auto drawable = std::make_shared<CAMetalDrawable>();
    drawable->serial = ++g_Serial;
    ++drawablesHandedOut;
    if (mode != 2)
    {
        drawable->texture = std::make_shared<MTLTexture>();
        drawable->texture->pixelFormat = pixelFormat;
        drawable->texture->width = int(drawableSize.width);
        drawable->texture->height = int(drawableSize.height);
        // The drawable took its serial first, so its texture has the next one. This texture gets
        // no "newTexture" line and does not count in texturesMade.
        drawable->texture->serial = ++g_Serial;
    }
    MetalCommandLog().push_back("nextDrawable " + std::to_string(drawable->serial));
    return drawable;
}

std::shared_ptr<MTLDevice> MetalSystemDefaultDevice()
{
    static auto* device = new std::shared_ptr<MTLDevice>(std::make_shared<MTLDevice>());
    return *device;
}
