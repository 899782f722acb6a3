#pragma once

// Render pipeline states keyed by everything Metal bakes into one: the two
// programs, the vertex layout, the blend state, attachment formats, sample
// count and buffer base. Keys are compared byte-wise as a whole, so they are
// zero-filled and hold no padding. A failed creation is cached as null.

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Metal/StatesMetal.h"
#include "platform/metal/Metal.h"

class GpuProgramMetal;

struct RenderPipelineKeyMetal
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclaration* declaration;
    const DeviceBlendState* blend;
    uint32_t channelMask;
    uint8_t strides[4];
    uint64_t colorFormats[8];
    uint64_t depthFormat;
    uint64_t stencilFormat;
    int32_t sampleCount;
    uint8_t depthWrite;
    uint8_t hasStencil;
    uint8_t defaultChannelUsed;
    uint8_t spare;
    int32_t vertexBufferBase;
    int32_t spare2;
};
static_assert(sizeof(RenderPipelineKeyMetal) == 136, "pipeline keys have no padding");

class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexChannelLayout& layout) : channels(layout) {}
    VertexChannelLayout channels;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheMetal() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& key) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

metal::VertexFormat VertexFormatMetal(int format, int dimension);

// The channel a declaration lacks reads four 1.0 floats from stream 4.
constexpr ChannelInfo kDefaultChannelMetal = {4, 0, 0, 4};

class PipelineCacheMetal
{
public:
    const metal::Ref<metal::RenderPipelineState>& GetRenderPipelineState(metal::Device& device, const RenderPipelineKeyMetal& key,
                                                      int colorCount);
    // Drops every state built with the program.
    void RemoveProgram(const GpuProgramMetal* program);
    size_t Size() const { return m_States.size(); }
    void Clear() { m_States.clear(); }

private:
    std::map<RenderPipelineKeyMetal, metal::Ref<metal::RenderPipelineState>, BytewiseLess<RenderPipelineKeyMetal>>
        m_States;
};

// The display copy the shell uses when a frame was rendered off-screen.
class FinalBlitMetal
{
public:
    // Makes the library once and the pipeline when the target's pixel format
    // changed; answers whether the vertex function exists.
    bool Prepare(metal::Device& device, const metal::Ref<metal::Texture>& target);
    const metal::Ref<metal::RenderPipelineState>& GetPipeline() const { return m_Pipeline; }
    const metal::Ref<metal::Texture>& GetTarget() const { return m_Target; }
    const metal::Ref<metal::Buffer>& GetVertices() const { return m_Vertices; }
    const metal::Ref<metal::Buffer>& GetIndices() const { return m_Indices; }
    int PipelinesMade() const { return m_PipelinesMade; }

private:
    metal::Ref<metal::Function> m_Vertex, m_Fragment;
    metal::Ref<metal::Buffer> m_Vertices, m_Indices;
    metal::Ref<metal::VertexDescriptor> m_VertexDescriptor;
    metal::Ref<metal::RenderPipelineState> m_Pipeline;
    metal::Ref<metal::Texture> m_Target;
    uint64_t m_PipelineFormat = 0;
    bool m_Prepared = false;
    int m_PipelinesMade = 0;
};
