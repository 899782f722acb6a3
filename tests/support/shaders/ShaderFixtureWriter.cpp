/*
 * Builds serialized shader objects in memory for tests. Each variant's source becomes a blob
 * entry, the entries are joined behind an offset table, that table is compressed once per
 * platform, and the result is streamed out with the parsed form as one object. WriteGlslShader
 * runs the whole chain and links the parsed form to the entries by index; the two fixtures at the
 * end are ready-made uses of it. Word, Padded and String set the byte layout of the entries.
 */
#include "tests/support/shaders/ShaderFixtureWriter.h"

#include <lz4.h>

#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"

namespace
{
void Word(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first whatever the host's own order: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void Padded(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
    // Pads the whole buffer to a multiple of 4, not just this piece, so the two agree only if the
    // buffer was aligned before the call.
    while (out.size() % 4 != 0)
        out.push_back(0);
}

void String(std::vector<uint8_t>& out, const std::string& text)
{
    // The count is the length without padding: a 5-character text takes 4 + 5 + 3 = 12 bytes.
    Word(out, uint32_t(text.size()));
    Padded(out, text.data(), text.size());
}

// The stored layout of a shader with its blocks filled in.
struct StoredShader
{
    std::string name;
    // Borrowed, not owned: the parsed form must outlive the transfer.
    SerializedShader* parsed;
    StoredProgramBlocks blocks;
    std::vector<int32_t> dependencies;
    bool baked;
    static const char* GetTypeString() { return "Shader"; }
    template <class TF> void Transfer(TF& t)
    {
        // The order of these calls is the order of the fields in the stream, so moving one changes
        // the format.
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
        // The compressed bytes can be of any count, so the stream is aligned again before the next
        // field.
        t.Align();
        t.Transfer(dependencies, "m_Dependencies");
        t.Transfer(baked, "m_ShaderIsBaked");
        t.Align();
    }
};
} // namespace

std::vector<uint8_t> BuildBlobEntry(const BlobEntryDesc& desc)
{
    std::vector<uint8_t> out;
    // Every part is a whole number of words, and each list is preceded by its count, so an entry's
    // size is always a multiple of 4 and an empty list is a single zero word.
    Word(out, desc.magic);
    Word(out, desc.programType);
    for (int i = 0; i < 4; ++i)
        Word(out, 0x11111111u * uint32_t(i + 1));
    Word(out, uint32_t(desc.keywords.size()));
    for (const std::string& k : desc.keywords)
        String(out, k);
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
            // The order of the six values is part of the layout.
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
    // Offsets count from the start of the table, and the first entry follows the count and an
    // 8-byte pair per entry. Two entries of 40 and 60 bytes get offsets 4 + 16 = 20 and 60, for
    // 120 bytes in all.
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

StoredProgramBlocks CompressProgramBlocks(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& blocks)
{
    StoredProgramBlocks stored;
    for (const auto& block : blocks)
    {
        // LZ4_compressBound gives the worst-case size, so compression cannot run out of room; only
        // the `size` bytes really produced are stored below.
        std::vector<char> compressed(size_t(LZ4_compressBound(int(block.second.size()))));
        const int size = LZ4_compress_default(reinterpret_cast<const char*>(block.second.data()), compressed.data(),
                                              int(block.second.size()), int(compressed.size()));
        stored.platforms.push_back(block.first);
        // Taken before the block is appended, so it is where the block will start: compressed
        // lengths of 100 and 50 give offsets 0 and 100. The four arrays grow together, one element
        // per block.
        stored.offsets.push_back(uint32_t(stored.compressedBlob.size()));
        stored.compressedLengths.push_back(uint32_t(size));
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
    // The writer needs its sink before the transfer starts, and is completed before the bytes are
    // handed back.
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(shader, "Shader");
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

namespace
{
constexpr uint32_t kGLES2Platform = 5, kGLES3Platform = 9;

std::string ColorText(const std::string& color)
{
    // One text holds both stages, chosen by the VERTEX or FRAGMENT define. `color` is pasted in as
    // a GLSL expression, so it can be a constant or the _Color uniform.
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
    // The same shader in GLSL ES 1.00, which has attribute and gl_FragColor where version 300 es
    // uses in and a declared output.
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
    // Bits 1 and 2, value 6, match the indices 1 and 2 of m_Programs that WriteGlslShader fills.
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

dynamic_array<uint8_t> WriteGlslShader(const std::string& objectName, SerializedShader& parsed,
                                       const std::vector<GlslVariantDesc>& variants)
{
    // One variant without GLES2 text turns that platform off for all of them, and so does an empty
    // list.
    bool everyGles2 = !variants.empty();
    for (const GlslVariantDesc& v : variants)
        everyGles2 = everyGles2 && !v.gles2Text.empty();
    std::vector<std::vector<uint8_t>> entries;
    // The caller's parsed form is changed: sub-programs are appended to this pass, so it should
    // come in without any, or old ones would point into the new table.
    SerializedPass& pass = parsed.m_SubShaders.at(0).m_Passes.at(0);
    // All type 4 entries come first, then type 5: two variants with both texts give entries 0 and
    // 1 of type 4, then 2 and 3 of type 5.
    for (int type : {4, 5})
    {
        if (type == 5 && !everyGles2)
            break;
        for (const GlslVariantDesc& v : variants)
        {
            BlobEntryDesc desc;
            desc.programType = uint32_t(type);
            desc.keywords = v.keywords;
            const std::string& text = type == 4 ? v.text : v.gles2Text;
            desc.code.assign(text.begin(), text.end());
            SerializedSubProgram sub;
            // Read before the entry is pushed, so it is the index that entry will have in the
            // table.
            sub.m_BlobIndex = uint32_t(entries.size());
            sub.m_GpuProgramType = type;
            // Both program slots point at the same entry, since one text carries both stages.
            pass.m_Programs[1].m_SubPrograms.push_back(sub);
            pass.m_Programs[2].m_SubPrograms.push_back(sub);
            entries.push_back(BuildBlobEntry(desc));
        }
    }
    // The same table for both OpenGL ES platforms: each device picks the
    // entries of the program types it runs.
    const std::vector<uint8_t> data = BuildProgramData(entries);
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> blocks = {{kGLES3Platform, data}};
    if (everyGles2)
        blocks.push_back({kGLES2Platform, data});
    return WriteStoredShader(objectName, parsed, CompressProgramBlocks(blocks));
}

dynamic_array<uint8_t> WriteErrorShaderFixture()
{
    SerializedShader parsed = GlslOnePassShader("Hidden/InternalErrorShader");
    // The colour is a constant magenta, so the result does not depend on the _Color property.
    return WriteGlslShader("Internal-ErrorShader", parsed, {{ColorText("vec4(1.0, 0.0, 1.0, 1.0)"), {}, Gles2ColorText("vec4(1.0, 0.0, 1.0, 1.0)")}});
}

dynamic_array<uint8_t> WriteClearShaderFixture()
{
    SerializedShader parsed = GlslOnePassShader("Hidden/InternalClear");
    // Here the output is the _Color uniform itself, whose property default is 1 in every
    // component.
    return WriteGlslShader("Internal-Clear", parsed, {{ColorText("_Color"), {}, Gles2ColorText("_Color")}});
}
