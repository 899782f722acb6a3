#pragma once

// The OpenGL ES side of texture ids and render surfaces: the record kept
// per texture id in the process-wide TextureIdMap, and the surface record
// the device allocates (RenderSurfaceBase followed by its GL fields).

#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct TextureRecordGLES
{
    uint32_t glName = 0;
    uint64_t lastWriteStamp = 0;
    int32_t dimension = 2;
    uint32_t formatIndex = 3;
    int32_t width = 1, height = 1, depth = 1;
    int32_t mipCount = 1;
    uint32_t internalFormat = 0;
};

// Render surface flag bits read by the GL code.
enum : uint32_t
{
    kSurfaceFlagMipMaps = 1u << 1,
    kSurfaceFlagShadowCompare = 1u << 3,
    kSurfaceFlagNoTexture = 1u << 6,
    kSurfaceFlagAutoMipMaps = 1u << 7,
    kSurfaceFlagVR = 1u << 10,
};

struct RenderSurfaceRecordGLES : RenderSurfaceBase
{
    uint8_t loadAction;     // 2: previous contents not needed
    uint8_t discardPending; // 1: invalidate before leaving the target
    uint32_t renderbuffer;
    uint32_t formatIndex;
    uint32_t stencilRenderbuffer;
    std::atomic<int32_t>* refCount;
};

// The record of a texture id, or null.
TextureRecordGLES* FindTextureRecordGLES(TextureID texture);
// Finds or creates (with no GL name) the record of a texture id.
TextureRecordGLES* GetOrCreateTextureRecordGLES(TextureID texture);
void RemoveTextureRecordGLES(TextureID texture);
// The GL name of a texture id, 0 when unknown.
uint32_t GetGLTextureName(TextureID texture);
