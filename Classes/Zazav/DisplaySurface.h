#pragma once

// The rendering surface of one display: a common head shared by OpenGL ES
// and Metal, and one tail per API. The display owns the record (allocated
// zero-filled when it first initialises rendering) and frees it when it goes
// away; the engine renders into engineColorBuffer/engineDepthBuffer, which
// are the drawable's own buffers when nothing off-screen is needed.

#include <cstdint>
#include <memory>

#include "Classes/Zazav/CVTextureCache.h"
#include "platform/metal/Metal.h"

struct RenderSurfaceBase;
class CAEAGLLayer;
class CAMetalLayer;
class EAGLContext;

enum
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

struct ZazavDisplaySurfaceBase
{
    RenderSurfaceBase* engineColorBuffer = nullptr;
    RenderSurfaceBase* engineDepthBuffer = nullptr;
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    // CoreVideo objects of the off-screen target with useTextureCache: the
    // target renders into pixelBuffer through a cache texture.
    CVTextureCacheRef textureCache;
    CVCacheTextureRef textureCacheTexture;
    std::shared_ptr<CVPixelBuffer> pixelBuffer;
    uint32_t renderWidth = 0, renderHeight = 0;
    uint32_t screenWidth = 0, screenHeight = 0;
    int32_t sampleCount = 0;
    int32_t useTextureCache = 0;
    int32_t sRGB = 0;
    int32_t noDepthStencil = 0;
    int32_t screenshotAllowed = 0;
    int32_t api = apiNone;
};

struct ZazavDisplaySurfaceGLES : ZazavDisplaySurfaceBase
{
    std::shared_ptr<CAEAGLLayer> glLayer;
    std::shared_ptr<EAGLContext> glContext;
    uint32_t screenFramebuffer = 0;
    uint32_t screenColorRenderbuffer = 0;
    uint32_t targetFramebuffer = 0;
    uint32_t targetColorTexture = 0;
    uint32_t msaaFramebuffer = 0;
    uint32_t msaaColorRenderbuffer = 0;
    RenderSurfaceBase* resolvedColorBuffer = nullptr;
    uint32_t depthRenderbuffer = 0;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
};

// Its Metal objects are the recording Metal's, shared with the engine's
// device: the frame's drawable is the one the device renders and presents.
struct ZazavDisplaySurfaceMTL : ZazavDisplaySurfaceBase
{
    std::shared_ptr<CAMetalLayer> metalLayer;
    metal::Ref<metal::Device> metalDevice;
    metal::Ref<metal::CommandQueue> commandQueue;
    metal::Ref<metal::Drawable> currentDrawable;
    metal::Ref<metal::Texture> drawableTexture;
    metal::Ref<metal::Texture> targetColorRT;
    metal::Ref<metal::Texture> targetAAColorRT;
    metal::Ref<metal::Texture> depthTexture;
    metal::Ref<metal::Texture> stencilTexture;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
};

// What a re-creation asks for. A rendering width or height of 0 or less
// means the drawable's size.
struct RenderingSurfaceParams
{
    int32_t sampleCount = 0;
    int32_t renderWidth = -1;
    int32_t renderHeight = -1;
    int32_t sRGB = 0;
    int32_t noDepthStencil = 0;
    int32_t useTextureCache = 0;
};

// Written once when graphics come up, read by every builder.
extern bool supportsDiscard;
extern bool supportsMSAA;
extern bool supportsPackedDepthStencil;
