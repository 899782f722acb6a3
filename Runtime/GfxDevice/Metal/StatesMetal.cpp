/*
 * Translates the engine's numeric state codes into Metal enums, keeps the texture records behind
 * texture ids, and caches state objects. The Create functions store a description and answer a
 * pointer to the stored entry; depth-stencil and sampler objects are built from a key on first use
 * and found in their maps afterwards. Texture records live in a pool while the id map holds only
 * their addresses, so pool and map have to change together.
 */
#include "Runtime/GfxDevice/Metal/StatesMetal.h"
#include "Runtime/GfxDevice/Metal/TextureRecordPoolMetal.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace
{

using metal::CompareFunction;
// Indexed by engine code. Codes 0 and 8 both compare as always, but Face treats 0 as no stencil
// test and never looks it up.
const CompareFunction kStencilCompare[9] = {
    metal::CompareAlways, metal::CompareNever,   metal::CompareLess,     metal::CompareEqual, metal::CompareLessEqual,
    metal::CompareGreater, metal::CompareNotEqual, metal::CompareGreaterEqual, metal::CompareAlways,
};
// Ordering tests are mirrored against kStencilCompare because nearer depths are larger here: code
// 4 is LessEqual there and GreaterEqual here. Equality, never and always stay as they are.
const CompareFunction kReversedDepthCompare[9] = {
    metal::CompareAlways,    metal::CompareNever,    metal::CompareGreater,   metal::CompareEqual,
    metal::CompareGreaterEqual, metal::CompareLess, metal::CompareNotEqual, metal::CompareLessEqual,
    metal::CompareAlways,
};
const metal::StencilOperation kStencilOperation[8] = {
    metal::StencilKeep,          metal::StencilZero,   metal::StencilReplace,       metal::StencilIncrementClamp,
    metal::StencilDecrementClamp, metal::StencilInvert, metal::StencilIncrementWrap, metal::StencilDecrementWrap,
};
// The order is the engine's, not Metal's. IsPassThrough in the pipeline code depends on 0 being
// zero and 1 being one.
const metal::BlendFactor kBlendFactor[11] = {
    metal::BlendFactorZero,
    metal::BlendFactorOne,
    metal::BlendFactorDestinationColor,
    metal::BlendFactorSourceColor,
    metal::BlendFactorOneMinusDestinationColor,
    metal::BlendFactorSourceAlpha,
    metal::BlendFactorOneMinusSourceColor,
    metal::BlendFactorDestinationAlpha,
    metal::BlendFactorOneMinusDestinationAlpha,
    metal::BlendFactorSourceAlphaSaturated,
    metal::BlendFactorOneMinusSourceAlpha,
};

// Answers null for compare code 0, which leaves that face without a stencil descriptor. The three
// operations arrive as plain ints in the order pass, fail, depth fail, so swapped arguments would
// still compile.
metal::Ref<metal::StencilDescriptor> Face(int compare, int pass, int fail, int depthFail, uint8_t readMask,
                                          uint8_t writeMask)
{
    if (compare == 0)
        return nullptr;
    auto face = metal::Make<metal::StencilDescriptor>();
    face->stencilCompareFunction = StencilCompareMetal(compare);
    face->stencilFailureOperation = StencilOperationMetal(fail);
    face->depthFailureOperation = StencilOperationMetal(depthFail);
    face->depthStencilPassOperation = StencilOperationMetal(pass);
    face->readMask = readMask;
    face->writeMask = writeMask;
    return face;
}
} // namespace

TextureRecordMetal* FindTextureRecordMetal(TextureID id)
{
    // The map stores the record's address as an integer; this undoes the cast made in
    // InsertTextureRecordMetal. Null is taken as an unknown id by the callers below.
    return reinterpret_cast<TextureRecordMetal*>(TextureIdMap::Find(id));
}

TextureRecordMetal& InsertTextureRecordMetal(TextureID id)
{
    // An id that already has a record keeps it, so inserting twice neither allocates again nor
    // loses the first record.
    if (TextureRecordMetal* record = FindTextureRecordMetal(id))
        return *record;
    TextureRecordMetal* record = GetTextureRecordPoolMetal().Allocate();
    TextureIdMap::Insert(id, reinterpret_cast<intptr_t>(record));
    return *record;
}

void RemoveTextureRecordMetal(TextureID id)
{
    TextureRecordMetal* record = FindTextureRecordMetal(id);
    if (!record)
        return;
    // The id is unmapped before the record goes back to the pool, so no lookup can reach a freed
    // record.
    TextureIdMap::Remove(id);
    GetTextureRecordPoolMetal().Free(record);
}

void ClearTextureRecordsMetal()
{
    // Destroying the pool leaves the map full of stale addresses, so nothing may look up an id
    // until the map has been reset below. A map that was never initialised is left that way.
    DestroyTextureRecordPoolMetal();
    if (TextureIdMap::IsInitialized())
    {
        TextureIdMap::Uninitialize();
        TextureIdMap::Initialize();
    }
}

CompareFunction StencilCompareMetal(int code)
{
    return code >= 0 && code <= 8 ? kStencilCompare[code] : metal::CompareAlways;
}
CompareFunction ReversedDepthCompareMetal(int code)
{
    return code >= 0 && code <= 8 ? kReversedDepthCompare[code] : metal::CompareAlways;
}
metal::StencilOperation StencilOperationMetal(int code)
{
    return code >= 0 && code <= 7 ? kStencilOperation[code] : metal::StencilKeep;
}
metal::BlendFactor BlendFactorMetal(int code)
{
    return code >= 0 && code <= 10 ? kBlendFactor[code] : metal::BlendFactorZero;
}
metal::BlendOperation BlendOperationMetal(int code)
{
    // The cast works because codes 0 to 4 have the same values as Metal's add, subtract, reverse
    // subtract, min and max. Other codes fall back to add.
    return code >= 0 && code <= 4 ? metal::BlendOperation(code) : metal::BlendOperationAdd;
}

StateCacheMetal::~StateCacheMetal() = default;

// try_emplace keeps an existing entry, so equal descriptions answer the same pointer. Pipeline
// keys compare blend states by address and rely on this to find their cached state.
DeviceBlendState* StateCacheMetal::CreateBlendState(const GfxBlendState& s)
{
    return &m_Blend.try_emplace(s, DeviceBlendState{s}).first->second;
}
DeviceDepthState* StateCacheMetal::CreateDepthState(const GfxDepthState& s)
{
    return &m_Depth.try_emplace(s, DeviceDepthState{s}).first->second;
}
DeviceStencilState* StateCacheMetal::CreateStencilState(const GfxStencilState& s)
{
    return &m_Stencil.try_emplace(s, DeviceStencilState{s}).first->second;
}
DeviceRasterState* StateCacheMetal::CreateRasterState(const GfxRasterState& s)
{
    return &m_Raster.try_emplace(s, DeviceRasterState{s}).first->second;
}

const metal::Ref<metal::DepthStencilState>& StateCacheMetal::GetDepthStencilState(metal::Device& device,
                                                                                  const DepthStencilKeyMetal& key)
{
    auto it = m_DepthStencil.find(key);
    if (it != m_DepthStencil.end())
        return it->second;
    auto descriptor = metal::Make<metal::DepthStencilDescriptor>();
    metal::Ref<metal::StencilDescriptor> front, back;
    // Without a stencil attachment both faces stay null, even if the stencil state asks for a
    // test.
    if (key.stencil && key.hasStencil)
    {
        const GfxStencilState& s = key.stencil->sourceState;
        front = Face(s.stencilFuncFront, s.stencilPassOpFront, s.stencilFailOpFront, s.stencilZFailOpFront, s.readMask,
                     s.writeMask);
        back = Face(s.stencilFuncBack, s.stencilPassOpBack, s.stencilFailOpBack, s.stencilZFailOpBack, s.readMask,
                    s.writeMask);
    }
    // With no depth state, code 8 stands in and the test always passes; depth writes are then off
    // as well.
    const int depthCode = key.depth ? key.depth->sourceState.depthFunc : 8;
    descriptor->depthCompareFunction = ReversedDepthCompareMetal(depthCode);
    descriptor->depthWriteEnabled = key.depth && key.depth->sourceState.depthWrite && key.hasDepth;
    // Flipping the projection reverses the winding, so front and back trade places when
    // m_SwapFaces asks for it. Both must be built before the swap.
    if (m_SwapFaces && key.invertProjection)
        std::swap(front, back);
    descriptor->frontFaceStencil = front;
    descriptor->backFaceStencil = back;
    char label[32];
    // The number is the map's size before this entry is added, so the first state is labelled #0.
    std::snprintf(label, sizeof(label), "DepthState_#%i", int(m_DepthStencil.size()));
    descriptor->setLabel(label);
    return m_DepthStencil.emplace(key, device.newDepthStencilStateWithDescriptor(*descriptor)).first->second;
}

const metal::Ref<metal::SamplerState>& StateCacheMetal::GetSamplerState(metal::Device& device,
                                                                       const SamplerKeyMetal& key)
{
    auto it = m_Samplers.find(key);
    if (it != m_Samplers.end())
        return it->second;
    auto descriptor = metal::Make<metal::SamplerDescriptor>();
    // Filter 0 is nearest throughout, 1 is linear within a level but picks the nearest mip level,
    // and 2 or more also blends between levels.
    descriptor->minFilter = descriptor->magFilter =
        key.filter == 0 ? metal::SamplerMinMagFilterNearest : metal::SamplerMinMagFilterLinear;
    descriptor->mipFilter = key.filter >= 2 ? metal::SamplerMipFilterLinear : metal::SamplerMipFilterNearest;
    // An anisotropy of 0 keeps the descriptor's default; higher values are capped at 16, the most
    // Metal accepts.
    if (key.anisotropy != 0)
        descriptor->maxAnisotropy = std::min<int>(key.anisotropy, 16);
    // Only wrap 0 repeats; every other value clamps, and all three axes share the mode.
    const metal::SamplerAddressMode mode =
        key.wrap == 0 ? metal::SamplerAddressModeRepeat : metal::SamplerAddressModeClampToEdge;
    descriptor->sAddressMode = descriptor->tAddressMode = descriptor->rAddressMode = mode;
    char label[48];
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", int(key.filter), int(key.wrap));
    descriptor->setLabel(label);
    return m_Samplers.emplace(key, device.newSamplerStateWithDescriptor(*descriptor)).first->second;
}
