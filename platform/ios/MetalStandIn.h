#pragma once

// A recording Metal: devices with scriptable sample-count answers, command
// queues and buffers, labelled textures, the layer with its drawables, and
// one process-wide command log. No pixels exist. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ios/HostScreens.h"

enum : uint32_t
{
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatStencil8 = 253,
};
enum : uint32_t
{
    MTLTextureType2D = 2,
    MTLTextureType2DMultisample = 4,
};

// What every Metal object was asked, in order ("newTexture targetColorRT
// 80 750x1334 s1", "presentDrawable 3", ...).
std::vector<std::string>& MetalCommandLog();

class MTLTextureDescriptor final : public NSObject
{
public:
    const char* ClassName() const override { return "MTLTextureDescriptor"; }
    static std::shared_ptr<MTLTextureDescriptor> texture2DDescriptor(uint32_t pixelFormat, int width, int height,
                                                                     bool mipmapped);
    uint32_t textureType = MTLTextureType2D;
    uint32_t pixelFormat = MTLPixelFormatBGRA8Unorm;
    int width = 1, height = 1, depth = 1;
    int arrayLength = 1;
    int mipmapLevelCount = 1;
    int sampleCount = 1;
};

class MTLTexture final : public NSObject
{
public:
    const char* ClassName() const override { return "MTLTexture"; }
    uint32_t textureType = MTLTextureType2D;
    uint32_t pixelFormat = 0;
    int width = 0, height = 0, sampleCount = 1;
    std::string label;
    int serial = 0;
    void setLabel(const std::string& text);
};

class MTLCommandBuffer;
class CAMetalDrawable;

class MTLCommandQueue final : public NSObject
{
public:
    const char* ClassName() const override { return "MTLCommandQueue"; }
    std::shared_ptr<MTLCommandBuffer> commandBuffer();
};

class MTLCommandBuffer final : public NSObject
{
public:
    const char* ClassName() const override { return "MTLCommandBuffer"; }
    void presentDrawable(const std::shared_ptr<CAMetalDrawable>& drawable);
    std::vector<std::shared_ptr<CAMetalDrawable>> presented;
};

class MTLDevice final : public NSObject
{
public:
    const char* ClassName() const override { return "MTLDevice"; }
    std::shared_ptr<MTLTexture> newTextureWithDescriptor(const MTLTextureDescriptor& descriptor);
    std::shared_ptr<MTLCommandQueue> newCommandQueue();
    // supportsTextureSampleCount:, absent (not answered) while empty.
    std::function<bool(int count)> supportsTextureSampleCount;
    int texturesMade = 0;
};

class CAMetalDrawable final : public NSObject
{
public:
    const char* ClassName() const override { return "CAMetalDrawable"; }
    std::shared_ptr<MTLTexture> texture;
    int serial = 0;
};

class CAMetalLayer final : public CALayer
{
public:
    const char* ClassName() const override { return "CAMetalLayer"; }
    bool presentsWithTransaction = true;
    bool drawsAsynchronously = false;
    float backgroundColor[4] = {0, 0, 0, 0};
    std::shared_ptr<MTLDevice> device;
    uint32_t pixelFormat = MTLPixelFormatBGRA8Unorm;
    bool framebufferOnly = true;
    CGSize drawableSize;
    // nextDrawable: a drawable whose texture has drawableSize and the
    // layer's pixel format. The script decides per call: 0 a drawable,
    // 1 none, 2 a drawable without texture.
    std::shared_ptr<CAMetalDrawable> nextDrawable();
    std::function<int()> drawableScript;
    int drawablesHandedOut = 0;
};

// MTLCreateSystemDefaultDevice: one device for the process.
std::shared_ptr<MTLDevice> MetalSystemDefaultDevice();
