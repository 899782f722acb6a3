#pragma once

// The device's own small program: one textured triangle that covers the
// viewport and copies a texture into the current target, optionally
// converting linear colour to sRGB.

#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceGLES;
struct DeviceBlendStateGLES;
struct DeviceDepthStateGLES;
struct DeviceStencilStateGLES;
struct DeviceRasterStateGLES;

class BlitProgramGLES
{
public:
    // The two sources for a level: the vertex and the fragment shader.
    static std::string VertexSource(int level);
    static std::string FragmentSource(int level, int alphaMode, bool srgbOutput);

    bool Prepare(GfxDeviceGLES* device, int alphaMode, bool srgbOutput);
    void Release();
    void Blit(GfxDeviceGLES& device, TextureID texture);
    void Blit(GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4]);
    void BlitRegion(GfxDeviceGLES& device, int sourceWidth, int sourceHeight, TextureID texture,
                    const RectInt& sourceRect, const RectInt& destinationRect);
    // The transform BlitRegion passes on.
    static void RegionTransform(int sourceWidth, int sourceHeight, const RectInt& sourceRect, float out[4]);

    uint32_t Program() const { return m_Program; }

private:
    uint32_t m_Program = 0;
    uint32_t m_VertexBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    int32_t m_TexLocation = -1;
    int32_t m_UVLocation = -1;
    const DeviceDepthStateGLES* m_Depth = nullptr;
    const DeviceStencilStateGLES* m_Stencil = nullptr;
    const DeviceBlendStateGLES* m_Blend = nullptr;
    const DeviceRasterStateGLES* m_Raster = nullptr;
};
