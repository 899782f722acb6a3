/*
 * Turns shader texts and a parsed form into the byte stream of a stored shader object, from the
 * bottom up. Each program becomes a blob entry, the entries become one table, and the table is
 * LZ4-compressed once per platform and streamed after the name and parsed form. The parsed form
 * finds its programs by position: WriteGlslShaderPasses puts each entry's index into m_BlobIndex,
 * so entries and sub-programs must stay in step. It appends to the caller's SerializedShader,
 * which should therefore arrive with empty program slots.
 */
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

#include <lz4.h>

#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"

namespace
{
// Shifts put the low byte first whatever the host's byte order: 0x0C044BEA becomes EA 4B 04 0C.
void Word(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// The padding counts from the start of `out`, not of `data`. Five bytes after a four-byte length
// make 9, and three zeros bring it to 12; data that already ends on a multiple of 4 gets none.
void Padded(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
    while (out.size() % 4 != 0)
        out.push_back(0);
}

void String(std::vector<uint8_t>& out, const std::string& text)
{
    Word(out, uint32_t(text.size()));
    Padded(out, text.data(), text.size());
}

// The stored layout of a shader with its blocks filled in.
struct StoredShader
{
    std::string name;
    SerializedShader* parsed;
    StoredProgramBlocks blocks;
    std::vector<int32_t> dependencies;
    bool baked;
    static const char* GetTypeString() { return "Shader"; }
    template <class TF> void Transfer(TF& t)
    {
        // The order of these calls, with the Align calls between them, is the layout of the
        // stream, so moving a line changes the format.
        t.Transfer(name, "m_Name");
        t.Transfer(*parsed, "m_ParsedForm");
        t.Transfer(blocks.platforms, "platforms");
        t.Transfer(blocks.offsets, "offsets");
        t.Transfer(blocks.compressedLengths, "compressedLengths");
        t.Transfer(blocks.decompressedLengths, "decompressedLengths");
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        for (uint8_t b : blocks.compressedBlob)
            blob.push_back(b);
        t.TransferTypeless(blob, "compressedBlob");
        // The compressed length can be any number of bytes, so the position is realigned before
        // the next field.
        t.Align();
        t.Transfer(dependencies, "m_Dependencies");
        t.Transfer(baked, "m_ShaderIsBaked");
        t.Align();
    }
};
} // namespace

// The entry gets its own buffer, so Padded's alignment is relative to the entry. Each step ends on
// a multiple of 4, and so does the whole entry.
std::vector<uint8_t> BuildBlobEntry(const BlobEntryDesc& desc)
{
    std::vector<uint8_t> out;
    Word(out, desc.magic);
    Word(out, desc.programType);
    for (int i = 0; i < 4; ++i)
        Word(out, 0x11111111u * uint32_t(i + 1));
    Word(out, uint32_t(desc.keywords.size()));
    for (const std::string& k : desc.keywords)
        String(out, k);
    // The stored length leaves out the padding: 5 bytes of code store a 5 but take up 8, so a
    // reader has to round up to find the next field.
    Word(out, uint32_t(desc.code.size()));
    Padded(out, desc.code.data(), desc.code.size());
    Word(out, desc.sourceMap);
    Word(out, uint32_t(desc.bindings.size()));
    for (const auto& b : desc.bindings)
    {
        Word(out, uint32_t(b.first));
        Word(out, uint32_t(b.second));
    }
    Word(out, uint32_t(desc.groups.size()));
    for (const auto& g : desc.groups)
    {
        String(out, g.name);
        Word(out, uint32_t(g.size));
        Word(out, uint32_t(g.params.size()));
        for (const auto& p : g.params)
        {
            String(out, p.name);
            for (int32_t w : {p.type, p.rows, p.columns, p.isMatrix, p.arraySize, p.index})
                Word(out, uint32_t(w));
        }
    }
    Word(out, uint32_t(desc.resources.size()));
    for (const auto& r : desc.resources)
    {
        String(out, r.name);
        Word(out, r.kind);
        Word(out, r.index);
        Word(out, r.extra);
    }
    return out;
}

std::vector<uint8_t> BuildProgramData(const std::vector<std::vector<uint8_t>>& entries)
{
    std::vector<uint8_t> out;
    Word(out, uint32_t(entries.size()));
    // Offsets count from the start of the table, so the first entry lies right after the count and
    // the 8-byte pairs. Entries of 40 and 24 bytes give a 20-byte head, offsets 20 and 60, and 84
    // bytes in all.
    uint32_t offset = uint32_t(4 + 8 * entries.size());
    for (const auto& e : entries)
    {
        Word(out, offset);
        Word(out, uint32_t(e.size()));
        offset += uint32_t(e.size());
    }
    for (const auto& e : entries)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

// Element i of the four arrays describes block i, so they have to grow together. The blob holds
// the blocks end to end without padding.
StoredProgramBlocks CompressProgramBlocks(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& blocks)
{
    StoredProgramBlocks stored;
    for (const auto& block : blocks)
    {
        // LZ4_compressBound is the worst case for this input, so the compressor does not run out
        // of room even when the data does not shrink.
        std::vector<char> compressed(size_t(LZ4_compressBound(int(block.second.size()))));
        const int size = LZ4_compress_default(reinterpret_cast<const char*>(block.second.data()), compressed.data(),
                                              int(block.second.size()), int(compressed.size()));
        stored.platforms.push_back(block.first);
        // Has to be read before the insert below: blocks that compress to 100 and 80 bytes get
        // offsets 0 and 100.
        stored.offsets.push_back(uint32_t(stored.compressedBlob.size()));
        stored.compressedLengths.push_back(uint32_t(size));
        // An LZ4 block does not record its decompressed size, so a reader needs this to size its
        // output.
        stored.decompressedLengths.push_back(uint32_t(block.second.size()));
        stored.compressedBlob.insert(stored.compressedBlob.end(), compressed.begin(), compressed.begin() + size);
    }
    return stored;
}

dynamic_array<uint8_t> WriteStoredShader(const std::string& name, SerializedShader& parsed,
                                         const StoredProgramBlocks& blocks, bool baked)
{
    StoredShader shader{name, &parsed, blocks, {}, baked};
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(shader, "Shader");
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

namespace
{
constexpr uint32_t kGLES2Platform = 5, kGLES3Platform = 9, kMetalPlatform = 14;
constexpr uint32_t kMetalVertexType = 23, kMetalFragmentType = 24;
constexpr int32_t kVertexChannelTarget0 = 12;

// Both stages share one text, and GLSL ES 3.00 wants #version first, so the define choosing VERTEX
// or FRAGMENT has to go in after that line. `color` is pasted in as an expression and may use
// _Color.
std::string ColorText(const std::string& color)
{
    return "#version 300 es\n"
           "#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
           "#ifdef FRAGMENT\nuniform mediump vec4 _Color;\nout mediump vec4 c;\n"
           "void main() { c = " +
           color + "; }\n#endif\n";
}

std::string Gles2ColorText(const std::string& color)
{
    return "#version 100\n"
           "#ifdef VERTEX\nattribute highp vec4 _glesVertex;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
           "#ifdef FRAGMENT\nuniform mediump vec4 _Color;\n"
           "void main() { gl_FragColor = " +
           color + "; }\n#endif\n";
}
} // namespace

SerializedShader GlslOnePassShader(const std::string& shaderName)
{
    SerializedShader s;
    s.m_Name = shaderName;
    s.m_SubShaders.resize(1);
    SerializedPass pass;
    pass.m_State.m_Name = "FIRST";
    // Bits 1 and 2, together 6, match m_Programs[1] and m_Programs[2], the vertex and fragment
    // slots that WriteGlslShaderPasses fills.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    pass.m_State.zTest.val = 8.0f;
    pass.m_State.culling.val = 0.0f;
    s.m_SubShaders[0].m_Passes.push_back(pass);
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Type = kSerializedPropertyColor;
    for (float& v : color.m_DefValue)
        v = 1.0f;
    s.m_PropInfo.m_Props.push_back(color);
    return s;
}

// Walks sub-shaders and passes in step with `variants`; lists beyond what `parsed` has are
// ignored. A second call on the same `parsed` would append again, leaving the first call's indices
// pointing into a different table.
dynamic_array<uint8_t> WriteGlslShaderPasses(const std::string& objectName, SerializedShader& parsed,
                                             const std::vector<std::vector<std::vector<GlslVariantDesc>>>& variants)
{
    std::vector<std::vector<uint8_t>> entries;
    bool hasMetal = false;
    for (size_t si = 0; si < variants.size() && si < parsed.m_SubShaders.size(); ++si)
        for (size_t pi = 0; pi < variants[si].size() && pi < parsed.m_SubShaders[si].m_Passes.size(); ++pi)
        {
            SerializedPass& pass = parsed.m_SubShaders[si].m_Passes[pi];
            // The type is the outer loop: two variants with both texts get entries 0 and 1 of type
            // 4, then 2 and 3 of type 5.
            for (int type : {4, 5})
                for (const GlslVariantDesc& v : variants[si][pi])
                {
                    const std::string& text = type == 4 ? v.text : v.gles2Text;
                    if (text.empty())
                        continue;
                    BlobEntryDesc desc;
                    desc.programType = uint32_t(type);
                    desc.keywords = v.keywords;
                    desc.code.assign(text.begin(), text.end());
                    SerializedSubProgram sub;
                    sub.m_BlobIndex = uint32_t(entries.size());
                    sub.m_GpuProgramType = type;
                    // The combined text holds both stages, so both slots name the same entry.
                    pass.m_Programs[1].m_SubPrograms.push_back(sub);
                    pass.m_Programs[2].m_SubPrograms.push_back(sub);
                    entries.push_back(BuildBlobEntry(desc));
                }
            for (const GlslVariantDesc& v : variants[si][pi])
            {
                if (v.metal.empty())
                    continue;
                hasMetal = true;
                // Metal stages are separate programs, each in its own slot.
                for (int slot : {1, 2})
                {
                    // A copy, so that setting the type and keywords does not alter the caller's
                    // descriptor.
                    BlobEntryDesc desc = slot == 1 ? v.metal.vertex : v.metal.fragment;
                    desc.programType = slot == 1 ? kMetalVertexType : kMetalFragmentType;
                    desc.keywords = v.keywords;
                    SerializedSubProgram sub;
                    sub.m_BlobIndex = uint32_t(entries.size());
                    sub.m_GpuProgramType = int32_t(desc.programType);
                    pass.m_Programs[slot].m_SubPrograms.push_back(sub);
                    entries.push_back(BuildBlobEntry(desc));
                }
            }
        }
    // The same table for every platform: each device picks the entries of
    // the program types it accepts.
    const std::vector<uint8_t> data = BuildProgramData(entries);
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> blocks = {{kGLES3Platform, data}, {kGLES2Platform, data}};
    if (hasMetal)
        blocks.push_back({kMetalPlatform, data});
    return WriteStoredShader(objectName, parsed, CompressProgramBlocks(blocks));
}

dynamic_array<uint8_t> WriteGlslShader(const std::string& objectName, SerializedShader& parsed,
                                       const std::vector<GlslVariantDesc>& variants)
{
    // The braces make the list pass 0 of sub-shader 0; other passes get no programs.
    return WriteGlslShaderPasses(objectName, parsed, {{variants}});
}

std::string GlslColorText(const std::string& color)
{
    return ColorText(color);
}

std::string Gles2GlslColorText(const std::string& color)
{
    return Gles2ColorText(color);
}

std::string BrokenGlslText()
{
    // The vertex stage uses an undeclared name while the fragment stage is valid, so the failure
    // comes from compiling the vertex stage.
    return "#version 300 es\n#ifdef VERTEX\nvoid main() { nonsense; }\n#endif\n"
           "#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
}

std::vector<uint8_t> MetalProgramCode(const std::string& entry, const std::string& source)
{
    std::vector<uint8_t> code;
    // Counts this word, the name and its terminating zero: "colorVertex" has 11 letters, so its
    // source starts at 16. Nothing is padded, and the source runs to the end of the code without a
    // terminator.
    Word(code, uint32_t(4 + entry.size() + 1));
    code.insert(code.end(), entry.begin(), entry.end());
    code.push_back(0);
    code.insert(code.end(), source.begin(), source.end());
    return code;
}

MetalProgramDesc MetalColorProgram(const std::string& color)
{
    MetalProgramDesc program;
    const std::string vertexSource =
        "#include <metal_stdlib>\n"
        "using namespace metal;\n"
        "struct VGlobals_Type { float4x4 glstate_matrix_mvp; };\n"
        "struct Mtl_VertexIn { float4 POSITION0 [[attribute(0)]]; };\n"
        "struct Mtl_VertexOut { float4 mtl_Position [[position]]; };\n"
        "vertex Mtl_VertexOut colorVertex(Mtl_VertexIn in [[stage_in]], constant VGlobals_Type& VGlobals "
        "[[buffer(0)]])\n"
        "{ Mtl_VertexOut o; o.mtl_Position = VGlobals.glstate_matrix_mvp * in.POSITION0; return o; }\n";
    const std::string fragmentSource = "#include <metal_stdlib>\n"
                                       "using namespace metal;\n"
                                       "struct FGlobals_Type { float4 _Color; };\n"
                                       "fragment half4 colorFragment(constant FGlobals_Type& FGlobals [[buffer(0)]])\n"
                                       "{ return half4(" +
                                       color + "); }\n";
    program.vertex.code = MetalProgramCode("colorVertex", vertexSource);
    program.vertex.bindings = {{0, kVertexChannelTarget0}};
    BlobEntryDesc::Param mvp;
    mvp.name = "glstate_matrix_mvp";
    // With the default 4 columns of 4-byte floats this makes 64 bytes, the size given to VGlobals
    // below.
    mvp.rows = 4;
    mvp.isMatrix = 1;
    // The empty first group stands for the loose parameters, so VGlobals becomes group 1. The
    // resource's index 0 has to agree with [[buffer(0)]] in the source.
    program.vertex.groups = {{}, {"VGlobals", 64, {mvp}}};
    program.vertex.resources = {{"VGlobals", 1, 0, 0}};

    program.fragment.code = MetalProgramCode("colorFragment", fragmentSource);
    BlobEntryDesc::Param colorParam;
    colorParam.name = "_Color";
    program.fragment.groups = {{}, {"FGlobals", 16, {colorParam}}};
    program.fragment.resources = {{"FGlobals", 1, 0, 0}};
    return program;
}

dynamic_array<uint8_t> WriteErrorShaderFixture()
{
    SerializedShader parsed = GlslOnePassShader("Hidden/InternalErrorShader");
    const std::string magenta = "vec4(1.0, 0.0, 1.0, 1.0)";
    // No Metal program is given, so its empty() is true and just the two OpenG ES blocks are
    // written.
    return WriteGlslShader("Internal-ErrorShader", parsed, {{ColorText(magenta), {}, Gles2ColorText(magenta)}});
}

dynamic_array<uint8_t> WriteClearShaderFixture()
{
    SerializedShader parsed = GlslOnePassShader("Hidden/InternalClear");
    return WriteGlslShader("Internal-Clear", parsed, {{ColorText("_Color"), {}, Gles2ColorText("_Color")}});
}

namespace
{
SerializedProperty FloatProperty(const char* name)
{
    SerializedProperty p;
    p.m_Name = name;
    p.m_Type = kSerializedPropertyFloat;
    return p;
}

// A shader whose only variant does not compile, falling back to `fallback`.
dynamic_array<uint8_t> BrokenWithFallback(const char* name, const char* fallback)
{
    SerializedShader parsed = GlslOnePassShader(name);
    parsed.m_FallbackName = fallback;
    return WriteGlslShader(name, parsed, {{BrokenGlslText(), {}, ""}});
}
} // namespace

// An unknown name passes all the tests below and returns an empty array, so callers can check the
// size.
dynamic_array<uint8_t> WriteNamedShaderFixture(const std::string& name)
{
    if (name == "Test/UnlitColor")
    {
        // Sub-shader 0 has only an OpenGL ES 2 program, which an OpenGL ES 3
        // device drops; sub-shader 1 has the colour, the _EMISSION variant
        // (green at the colour's alpha) and a _BROKEN variant that does not
        // compile. The texts read _Color: a program whose only uniforms are
        // built-in matrices does not get their locations yet.
        SerializedShader parsed = GlslOnePassShader(name);
        // Copied before any programs are filled in, so both sub-shaders start with empty slots.
        parsed.m_SubShaders.push_back(parsed.m_SubShaders[0]);
        // The braces nest as sub-shader, pass, variant. Entry 0 is the type-5 text of sub-shader
        // 0; entries 1 to 3 are the type-4 texts of sub-shader 1.
        return WriteGlslShaderPasses(name, parsed,
                                     {{{{"", {}, Gles2ColorText("_Color")}}},
                                      {{{ColorText("_Color"), {}, ""},
                                        {ColorText("vec4(0.0, _Color.a, 0.0, 1.0)"), {"_EMISSION"}, ""},
                                        {BrokenGlslText(), {"_BROKEN"}, ""}}}});
    }
    if (name == "Test/BlendFromProps")
    {
        SerializedShader parsed = GlslOnePassShader(name);
        parsed.m_PropInfo.m_Props.push_back(FloatProperty("_SrcBlend"));
        parsed.m_PropInfo.m_Props.push_back(FloatProperty("_DstBlend"));
        SerializedShaderState& state = parsed.m_SubShaders[0].m_Passes[0].m_State;
        state.rtBlend[0].srcBlend.name.Init("_SrcBlend");
        state.rtBlend[0].destBlend.name.Init("_DstBlend");
        return WriteGlslShader(name, parsed, {{ColorText("_Color"), {}, Gles2ColorText("_Color")}});
    }
    // A and B each hold a single broken program, so resolving A takes two steps to reach C, which
    // has valid texts.
    if (name == "Test/FallbackA")
        return BrokenWithFallback("Test/FallbackA", "Test/FallbackB");
    if (name == "Test/FallbackB")
        return BrokenWithFallback("Test/FallbackB", "Test/FallbackC");
    if (name == "Test/FallbackC")
    {
        SerializedShader parsed = GlslOnePassShader(name);
        const std::string blue = "_Color * vec4(0.0, 0.0, 1.0, 1.0)";
        return WriteGlslShader(name, parsed, {{ColorText(blue), {}, Gles2ColorText(blue)}});
    }
    if (name == "Test/UsePass")
    {
        // Its one pass is Test/UnlitColor's first pass.
        SerializedShader parsed = GlslOnePassShader(name);
        SerializedPass& pass = parsed.m_SubShaders[0].m_Passes[0];
        pass.m_Type = kSerializedPassUse;
        // The shader's name, a slash, and the pass name that GlslOnePassShader sets.
        pass.m_UseName = "Test/UnlitColor/FIRST";
        // The pass has no programs of its own: with no variants the table is just a four-byte zero
        // count, still compressed for both OpenGL ES platforms.
        pass.m_ProgramMask = 0;
        return WriteGlslShader(name, parsed, {});
    }
    if (name == "Test/GrabPass")
    {
        // A grab of the target into _GrabTexture, then a colour pass.
        SerializedShader parsed = GlslOnePassShader(name);
        SerializedPass grab;
        grab.m_Type = kSerializedPassGrab;
        grab.m_TextureName = "_GrabTexture";
        // Inserting in front moves the colour pass to index 1, so the variant lists below start
        // with an empty one for the grab.
        parsed.m_SubShaders[0].m_Passes.insert(parsed.m_SubShaders[0].m_Passes.begin(), grab);
        return WriteGlslShaderPasses(name, parsed, {{{}, {{ColorText("_Color"), {}, Gles2ColorText("_Color")}}}});
    }
    return dynamic_array<uint8_t>(kMemTempAlloc);
}
