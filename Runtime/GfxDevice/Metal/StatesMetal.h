#pragma once

// Fixed-function state for Metal: deduplicated descriptor copies with stable
// addresses (pipeline keys hold them by identity), cached depth-stencil and
// sampler states, the translation tables, and the process-wide texture
// records with their sampler settings. Depth is reversed: the depth table is
// mirrored.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "platform/metal/Metal.h"

template <class T>
struct BytewiseLess
{
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

struct DepthStencilKeyMetal
{
    const DeviceDepthState* depth;
    const DeviceStencilState* stencil;
    uint8_t invertProjection;
    uint8_t hasDepth;
    uint8_t hasStencil;
    uint8_t zero[5];
};

struct SamplerKeyMetal
{
    uint8_t zero[4];
    uint8_t filter;
    uint8_t wrap;
    uint8_t anisotropy;
    // Bit 0 the texture has mip maps, bit 1 it was registered from outside.
    uint8_t flags;
};
static_assert(sizeof(SamplerKeyMetal) == 8, "sampler keys are 8 bytes");

// A texture of the process-wide table (texture id -> record), from the
// record pool.
struct TextureRecordMetal
{
    metal::Ref<metal::Texture> texture;
    SamplerKeyMetal sampler{};
};
TextureRecordMetal* FindTextureRecordMetal(TextureID id);
TextureRecordMetal& InsertTextureRecordMetal(TextureID id);
void RemoveTextureRecordMetal(TextureID id);
// Drops every record (tests).
void ClearTextureRecordsMetal();

metal::CompareFunction StencilCompareMetal(int code);
metal::CompareFunction ReversedDepthCompareMetal(int code);
metal::StencilOperation StencilOperationMetal(int code);
metal::BlendFactor BlendFactorMetal(int code);
metal::BlendOperation BlendOperationMetal(int code);

class StateCacheMetal
{
public:
    // iOS versions before 8.1 swap the stencil faces with the projection.
    explicit StateCacheMetal(bool swapStencilFacesWithProjection = false)
        : m_SwapFaces(swapStencilFacesWithProjection)
    {
    }
    ~StateCacheMetal();
    void SetSwapStencilFaces(bool swap) { m_SwapFaces = swap; }
    bool SwapsStencilFaces() const { return m_SwapFaces; }

    DeviceBlendState* CreateBlendState(const GfxBlendState& state);
    DeviceDepthState* CreateDepthState(const GfxDepthState& state);
    DeviceStencilState* CreateStencilState(const GfxStencilState& state);
    DeviceRasterState* CreateRasterState(const GfxRasterState& state);

    const metal::Ref<metal::DepthStencilState>& GetDepthStencilState(metal::Device& device,
                                                                     const DepthStencilKeyMetal& key);
    const metal::Ref<metal::SamplerState>& GetSamplerState(metal::Device& device, const SamplerKeyMetal& key);

    size_t BlendCount() const { return m_Blend.size(); }
    size_t StencilCount() const { return m_Stencil.size(); }
    size_t DepthStencilCount() const { return m_DepthStencil.size(); }
    size_t SamplerCount() const { return m_Samplers.size(); }
    void ReleaseSamplers() { m_Samplers.clear(); }

private:
    bool m_SwapFaces;
    std::map<GfxBlendState, DeviceBlendState, BytewiseLess<GfxBlendState>> m_Blend;
    std::map<GfxDepthState, DeviceDepthState, BytewiseLess<GfxDepthState>> m_Depth;
    std::map<GfxStencilState, DeviceStencilState, BytewiseLess<GfxStencilState>> m_Stencil;
    std::map<GfxRasterState, DeviceRasterState, BytewiseLess<GfxRasterState>> m_Raster;
    std::map<DepthStencilKeyMetal, metal::Ref<metal::DepthStencilState>, BytewiseLess<DepthStencilKeyMetal>>
        m_DepthStencil;
    std::map<SamplerKeyMetal, metal::Ref<metal::SamplerState>, BytewiseLess<SamplerKeyMetal>> m_Samplers;
};
