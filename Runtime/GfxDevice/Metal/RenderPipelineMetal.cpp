/*
 * Turns the current programs, vertex layout, blend state and attachment formats into Metal render
 * pipeline states, and prepares the pipeline that copies an off-screen frame to the display. A
 * lookup goes to the cache first; on a miss the descriptor is filled from the key, attachments
 * before functions before vertex layout, and the result is stored under that key. Keys hold raw
 * pointers, so a program's entries have to be dropped before its address can be reused. The
 * display copy keeps its own single pipeline outside the cache and rebuilds it when the target's
 * format changes.
 */
#include "Runtime/GfxDevice/Metal/RenderPipelineMetal.h"

#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Each vertex is one float4: xy is the clip-space position and zw the texture coordinate.
// Attribute 0 and the names `vprog` and `fshader` must match what FinalBlitMetal::Prepare sets up.
const char kFinalBlitSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct BlitVertex { float4 pos [[attribute(0)]]; };\n"
    "struct BlitOut { float4 pos [[position]]; float2 uv; };\n"
    "vertex BlitOut vprog(BlitVertex in [[stage_in]])\n"
    "{ BlitOut o; o.pos = float4(in.pos.xy, 0.0, 1.0); o.uv = in.pos.zw; return o; }\n"
    "constexpr sampler blitSampler(address::clamp_to_edge, filter::linear);\n"
    "fragment half4 fshader(BlitOut in [[stage_in]], texture2d<half> tex [[texture(0)]])\n"
    "{ return tex.sample(blitSampler, in.uv); }\n";

// Source times one plus destination times zero, added, with all four channels written, is the same
// as plain writing, so such a state needs no blending set up.
bool IsPassThrough(const GfxBlendState& b)
{
    return b.srcBlend == 1 && b.dstBlend == 0 && b.srcBlendAlpha == 1 && b.dstBlendAlpha == 0 && b.blendOp == 0 &&
           b.blendOpAlpha == 0 && b.renderTargetWriteMask == 15;
}

void PrintPipelineError(const metal::Error& error)
{
    PrintConsole("Metal: Error creating pipeline state: %s\n%s\n", error.localizedDescription.c_str(),
                 error.localizedFailureReason.c_str());
}
} // namespace

VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelLayout& key)
{
    return new VertexDeclarationMetal(key);
}

// Pairs with the `new` in CreateVertexDeclaration. The class's own destructor calls Clear because
// a virtual call from the base destructor would no longer reach this override.
void VertexDeclarationCacheMetal::DestroyVertexDeclaration(VertexDeclaration* declaration) { delete declaration; }

// Formats 0, 1 and 3 count up from the smallest vector Metal has for them, relying on consecutive
// enum values: format 0 with dimension 3 is Float + 2, which is Float3. Format 2 ignores the
// dimension.
metal::VertexFormat VertexFormatMetal(int format, int dimension)
{
    switch (format)
    {
    case 0:
        return dimension >= 1 && dimension <= 4 ? metal::VertexFormat(metal::VertexFormatFloat + dimension - 1)
                                                : metal::VertexFormatInvalid;
    case 1:
        return dimension >= 2 && dimension <= 4 ? metal::VertexFormat(metal::VertexFormatHalf2 + dimension - 2)
                                                : metal::VertexFormatInvalid;
    case 2:
        return metal::VertexFormatUChar4Normalized;
    case 3:
        return dimension >= 2 && dimension <= 4 ? metal::VertexFormat(metal::VertexFormatUChar2 + dimension - 2)
                                                : metal::VertexFormatInvalid;
    default:
        return metal::VertexFormatInvalid;
    }
}

// `colorCount` is not part of the key, so it matters only on the call that builds the state. The
// returned reference points into the map and holds until RemoveProgram or Clear erases the entry.
const metal::Ref<metal::RenderPipelineState>& PipelineCacheMetal::GetRenderPipelineState(metal::Device& device,
                                                                      const RenderPipelineKeyMetal& key,
                                                                      int colorCount)
{
    auto it = m_States.find(key);
    if (it != m_States.end())
        return it->second;

    auto descriptor = metal::Make<metal::RenderPipelineDescriptor>();
    descriptor->depthAttachmentPixelFormat = key.depthFormat;
    descriptor->stencilAttachmentPixelFormat = key.stencilFormat;
    descriptor->sampleCount = key.sampleCount;
    if (key.sampleCount > 1 && key.blend)
        descriptor->alphaToCoverageEnabled = key.blend->sourceState.alphaToMask != 0;
    for (int i = 0; i < colorCount && i < 8; ++i)
    {
        metal::RenderPipelineColorAttachmentDescriptor& a = descriptor->colorAttachments[i];
        a.pixelFormat = key.colorFormats[i];
        // With no blend state, or a format of 0 for an unused slot, the attachment keeps the
        // descriptor's defaults.
        if (!key.blend || key.colorFormats[i] == 0)
            continue;
        const GfxBlendState& b = key.blend->sourceState;
        if (IsPassThrough(b))
            continue;
        // Also reached when only the write mask differs: factors 1 and 0 with mask 7 turn blending
        // on, but the colour result is unchanged and only the mask has an effect.
        a.blendingEnabled = true;
        a.sourceRGBBlendFactor = BlendFactorMetal(b.srcBlend);
        a.destinationRGBBlendFactor = BlendFactorMetal(b.dstBlend);
        a.sourceAlphaBlendFactor = BlendFactorMetal(b.srcBlendAlpha);
        a.destinationAlphaBlendFactor = BlendFactorMetal(b.dstBlendAlpha);
        a.rgbBlendOperation = BlendOperationMetal(b.blendOp);
        a.alphaBlendOperation = BlendOperationMetal(b.blendOpAlpha);
        a.writeMask = b.renderTargetWriteMask;
    }
    if (key.vertexProgram)
        descriptor->vertexFunction = key.vertexProgram->GetFunction();
    if (key.fragmentProgram)
    {
        descriptor->fragmentFunction = key.fragmentProgram->GetFunction();
        if (!key.fragmentProgram->GetName().empty())
            descriptor->setLabel(key.fragmentProgram->GetName());
    }

    auto vertex = metal::Make<metal::VertexDescriptor>();
    // Streams 0 to 3 are the vertex buffers; 4 is the constant stream behind kDefaultChannelMetal.
    bool streamUsed[5] = {};
    const auto* declaration = static_cast<const VertexDeclarationMetal*>(key.declaration);
    const int32_t* inputMap = key.vertexProgram ? key.vertexProgram->GetVertexInputMap() : nullptr;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if (!(key.channelMask & (1u << channel)))
            continue;
        ChannelInfo info = declaration ? declaration->channels.channels[channel] : ChannelInfo{};
        // A dimension of 0 means the mesh lacks a channel that the mask asks for; it is pointed at
        // the constant stream so that the shader input still has a source.
        if (info.dimension == 0)
            info = kDefaultChannelMetal;
        const int attribute = inputMap ? inputMap[channel] : -1;
        // Channels the vertex program does not map, and attributes past Metal's limit of 31, stay
        // out of the descriptor.
        if (attribute < 0 || attribute >= 31 || info.stream > 4)
            continue;
        metal::VertexAttributeDescriptor& a = vertex->attributes[attribute];
        a.used = true;
        a.format = VertexFormatMetal(info.format, info.dimension);
        a.offset = info.offset;
        // Vertex streams sit after a base index: with a base of 8, stream 4 is read from buffer
        // 12. The layouts below must use the same sum.
        a.bufferIndex = size_t(key.vertexBufferBase + info.stream);
        streamUsed[info.stream] = true;
    }
    for (int stream = 0; stream < 4; ++stream)
        if (key.strides[stream] != 0 && streamUsed[stream])
        {
            metal::VertexBufferLayoutDescriptor& l = vertex->layouts[key.vertexBufferBase + stream];
            l.used = true;
            l.stride = key.strides[stream];
            l.stepFunction = metal::StepFunctionPerVertex;
            l.stepRate = 1;
        }
    if (streamUsed[4])
    {
        metal::VertexBufferLayoutDescriptor& l = vertex->layouts[key.vertexBufferBase + 4];
        l.used = true;
        l.stride = 16;
        // Every vertex reads the same 16 bytes, one float4. Metal requires a step rate of 0 with
        // the constant step function.
        l.stepFunction = metal::StepFunctionConstant;
        l.stepRate = 0;
    }
    descriptor->vertexDescriptor = vertex;

    metal::Error error;
    metal::Ref<metal::RenderPipelineState> state = device.newRenderPipelineStateWithDescriptor(*descriptor, &error);
    if (!state)
        PrintPipelineError(error);
    // A null state is stored as well, so a failing key prints its error once and later lookups
    // answer null without building again.
    return m_States.emplace(key, std::move(state)).first->second;
}

// Walks the whole map, since a program may appear in many keys and in either role. Call it before
// the program is freed: a new program at the same address would otherwise match the old entries.
void PipelineCacheMetal::RemoveProgram(const GpuProgramMetal* program)
{
    for (auto it = m_States.begin(); it != m_States.end();)
    {
        if (it->first.vertexProgram == program || it->first.fragmentProgram == program)
            it = m_States.erase(it);
        else
            ++it;
    }
}

bool FinalBlitMetal::Prepare(metal::Device& device, const metal::Ref<metal::Texture>& target)
{
    if (!m_Prepared)
    {
        // Set before compiling, so a failed compile is not tried again on later calls.
        m_Prepared = true;
        metal::Ref<metal::Library> library = CompileLibrary(device, kFinalBlitSource, sizeof(kFinalBlitSource) - 1);
        if (library)
        {
            m_Vertex = library->newFunctionWithName("vprog");
            m_Fragment = library->newFunctionWithName("fshader");
        }
        // Four corners as x, y, u, v, with v = 0 at the top: (-1, 1) maps to (0, 0). The indices
        // form two triangles that share the edge from corner 0 to corner 2.
        const float quad[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        m_Vertices = device.newBufferWithBytes(quad, sizeof(quad), 0);
        m_Indices = device.newBufferWithBytes(indices, sizeof(indices), 0);
        m_VertexDescriptor = metal::Make<metal::VertexDescriptor>();
        m_VertexDescriptor->attributes[0] = {metal::VertexFormatFloat4, 0, 0, true};
        m_VertexDescriptor->layouts[0] = {16, metal::StepFunctionPerVertex, 1, true};
    }
    const uint64_t format = target ? target->pixelFormat : 0;
    // Two targets in a row with the same format share one pipeline. A call with a null target
    // leaves m_Target empty, so the next call builds again.
    if (!(m_Target && m_PipelineFormat == format))
    {
        auto descriptor = metal::Make<metal::RenderPipelineDescriptor>();
        descriptor->sampleCount = 1;
        descriptor->colorAttachments[0].pixelFormat = format;
        descriptor->vertexFunction = m_Vertex;
        descriptor->fragmentFunction = m_Fragment;
        descriptor->vertexDescriptor = m_VertexDescriptor;
        descriptor->setLabel("Final Blit");
        metal::Error error;
        m_Pipeline = device.newRenderPipelineStateWithDescriptor(*descriptor, &error);
        ++m_PipelinesMade;
        if (!m_Pipeline)
            PrintPipelineError(error);
        // Recorded even when creation failed, so the same format does not repeat the attempt while
        // a target is set.
        m_PipelineFormat = format;
    }
    m_Target = target;
    return bool(m_Vertex);
}
