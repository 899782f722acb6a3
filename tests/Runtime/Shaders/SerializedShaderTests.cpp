// The stored shader: render-state values and their version-1 form, the
// sub-program layout, name packing, the program block of the running
// platform (LZ4 from liblz4's own compressor) and the stream writer.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <functional>
#include <memory>

#include "Runtime/Archives/Compression.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBlobEntry.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
// Copies the four bytes out, so the offset needn't be aligned. The caller makes sure that at + 4
// lies within the buffer.
uint32_t Word(const dynamic_array<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(SerializedRenderState, ConstantValueIsTwentyBytesAndReadsBackAsNoProperty)
{
    SerializedShaderFloatValue value;
    value.val = 2.5f;
    dynamic_array<uint8_t> bytes = WriteStructToBytes(value);
    // Twenty bytes are 4 for the float, 4 for the name length, 9 for the characters of "<noninit>"
    // and 3 of padding up to the next multiple of four.
    ASSERT_EQ(bytes.size(), 20u);
    float f;
    std::memcpy(&f, bytes.data(), 4);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(Word(bytes, 4), 9u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 8), 9), "<noninit>");
    EXPECT_EQ(bytes[17] | bytes[18] | bytes[19], 0);

    SerializedShaderFloatValue back;
    // The target starts with a name, so the test fails if reading "<noninit>" merely leaves the
    // old name in place instead of resetting it to -1.
    back.name.Init("_Previous");
    ReadStructFromBytes(back, bytes);
    EXPECT_EQ(back.name.index, -1);
    EXPECT_EQ(back.val, 2.5f);
}

TEST(SerializedRenderState, PropertyValueKeepsItsNameAndStateRoundTrips)
{
    SerializedShaderState state;
    state.m_Name = "Base";
    state.rtBlend[0].srcBlend.name.Init("_SrcBlend");
    state.rtBlend[3].colMask.val = 7;
    state.rtSeparateBlend = true;
    state.zTest.val = 4;
    state.stencilOpBack.comp.val = 3;
    state.fogColor.y.val = 0.25f;
    state.fogMode = 2;
    state.m_LOD = 300;
    state.lighting = true;
    state.m_Tags.tags[ShaderTagRegistry::GetOrCreate("Queue")] = ShaderTagRegistry::GetOrCreate("Transparent");
    dynamic_array<uint8_t> bytes = WriteStructToBytes(state);
    SerializedShaderState back;
    // The reader returns how many bytes it used. Matching the full size shows that reader and
    // writer agree on the layout to the last field, where comparing values alone could miss a
    // leftover.
    EXPECT_EQ(ReadStructFromBytes(back, bytes), bytes.size());
    EXPECT_EQ(back.m_Name, "Base");
    EXPECT_EQ(back.rtBlend[0].srcBlend.name, FastPropertyName("_SrcBlend"));
    EXPECT_EQ(back.rtBlend[3].colMask.val, 7);
    EXPECT_TRUE(back.rtSeparateBlend);
    EXPECT_EQ(back.zTest.val, 4);
    EXPECT_EQ(back.stencilOpBack.comp.val, 3);
    EXPECT_EQ(back.fogColor.y.val, 0.25f);
    EXPECT_EQ(back.fogMode, 2);
    EXPECT_EQ(back.m_LOD, 300);
    EXPECT_TRUE(back.lighting);
    EXPECT_EQ(back.m_Tags.tags, state.m_Tags.tags);
}

// The older layout: one blend state directly in the pass state.
struct StateVersion1
{
    std::string m_Name = "Old";
    SerializedShaderFloatValue srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colMask;
    SerializedShaderFloatValue zTest;
    // Uses the type name of the current class, so that the converting read treats this data as an
    // older form of the same type.
    static const char* GetTypeString() { return "SerializedShaderState"; }
    template <class TF> void Transfer(TF& t)
    {
        // The version goes with the stored data and is what makes the reader take the conversion
        // path.
        t.SetVersion(1);
        t.Transfer(m_Name, "m_Name");
        t.Transfer(srcBlend, "srcBlend");
        t.Transfer(destBlend, "destBlend");
        t.Transfer(srcBlendAlpha, "srcBlendAlpha");
        t.Transfer(destBlendAlpha, "destBlendAlpha");
        t.Transfer(blendOp, "blendOp");
        t.Transfer(blendOpAlpha, "blendOpAlpha");
        t.Transfer(colMask, "colMask");
        t.Transfer(zTest, "zTest");
    }
};

TEST(SerializedRenderState, VersionOneMovesTheFlatBlendIntoTargetZero)
{
    StateVersion1 old;
    old.srcBlend.val = 5;
    old.destBlend.val = 10;
    old.blendOp.name.Init("_BlendOp");
    old.colMask.val = 3;
    old.zTest.val = 6;
    SerializedShaderState state;
    // These two start with values the old data can't contain. The conversion must turn the flag
    // off, since version 1 had a single blend state, but must leave target 1 with its 9.
    state.rtSeparateBlend = true;
    state.rtBlend[1].srcBlend.val = 9;
    ReadConvertedFrom(old, state);
    EXPECT_EQ(state.m_Name, "Old");
    EXPECT_EQ(state.rtBlend[0].srcBlend.val, 5);
    EXPECT_EQ(state.rtBlend[0].destBlend.val, 10);
    EXPECT_EQ(state.rtBlend[0].blendOp.name, FastPropertyName("_BlendOp"));
    EXPECT_EQ(state.rtBlend[0].colMask.val, 3);
    EXPECT_FALSE(state.rtSeparateBlend);
    EXPECT_EQ(state.rtBlend[1].srcBlend.val, 9);
    EXPECT_EQ(state.zTest.val, 6);
}

TEST(SerializedRenderState, VersionTwoDataIgnoresFlatFields)
{
    SerializedShaderState stored;
    stored.rtBlend[0].srcBlend.val = 4;
    // The version 1 path would reset this flag to false, so finding it still true shows that path
    // wasn't taken.
    stored.rtSeparateBlend = true;
    SerializedShaderState state;
    ReadConvertedFrom(stored, state);
    EXPECT_EQ(state.rtBlend[0].srcBlend.val, 4);
    EXPECT_TRUE(state.rtSeparateBlend);
}

TEST(SerializedSubProgramLayout, OddKeywordCountLeavesTwoBytesBeforeTierAndType)
{
    SerializedSubProgram sub;
    sub.m_BlobIndex = 7;
    sub.m_KeywordIndices.push_back(1);
    sub.m_KeywordIndices.push_back(2);
    sub.m_KeywordIndices.push_back(3);
    sub.m_ShaderHardwareTier = -1;
    sub.m_GpuProgramType = 5;
    dynamic_array<uint8_t> bytes = WriteStructToBytes(sub);
    // blob index 4, channels: count 4, source map 4, keywords: count 4 + 6.
    const size_t tierAt = 4 + 4 + 4 + 4 + 6;
    ASSERT_GT(bytes.size(), tierAt + 2);
    // Three keyword indices of two bytes end at offset 22, and the tier follows there with no
    // padding in between, then the type at 23. A tier of -1 is stored as the single byte 0xFF.
    EXPECT_EQ(bytes[tierAt], 0xFF);
    EXPECT_EQ(bytes[tierAt + 1], 5);
    EXPECT_EQ(bytes[tierAt + 2] | bytes[tierAt + 3], 0);
    EXPECT_EQ(Word(bytes, tierAt + 4), 0u); // first vector count, aligned

    SerializedSubProgram back;
    EXPECT_EQ(ReadStructFromBytes(back, bytes), bytes.size());
    EXPECT_EQ(back.m_ShaderHardwareTier, -1);
    EXPECT_EQ(back.m_GpuProgramType, 5);
    EXPECT_EQ(back.m_KeywordIndices.size(), 3u);
    // Writing the restored object again shows that the tier kept its sign and still fits one byte.
    EXPECT_EQ(WriteStructToBytes(back)[tierAt], 0xFF);
}

TEST(SerializedSubProgramLayout, ConstantBufferMembersAreMatricesThenVectorsThenSize)
{
    SerializedConstantBuffer cb;
    cb.m_NameIndex = 2;
    // The vector is filled before the matrix on purpose of nothing but layout: the stored order
    // comes from the format, not from the order of assignment.
    cb.m_VectorParams.resize(1);
    cb.m_VectorParams[0].m_Index = 11;
    cb.m_MatrixParams.resize(1);
    cb.m_MatrixParams[0].m_Index = 22;
    cb.m_Size = 80;
    dynamic_array<uint8_t> bytes = WriteStructToBytes(cb);
    // The 48 bytes are the name index at 0, the matrix count at 4, one 16-byte matrix at 8, the
    // vector count at 24, one 16-byte vector at 28 and the size at 44. Each parameter holds its
    // index in its second word, hence the + 4 below.
    ASSERT_EQ(bytes.size(), 4u + 4 + 16 + 4 + 16 + 4);
    EXPECT_EQ(Word(bytes, 4), 1u);
    EXPECT_EQ(Word(bytes, 8 + 4), 22u);
    EXPECT_EQ(Word(bytes, 28 + 4), 11u);
    EXPECT_EQ(Word(bytes, 44), 80u);
}

// Builds a pass with one vertex and one fragment variant, which several tests below write and read
// back. "_Color" occurs both as a loose vector and inside the constant buffer, so that name
// sharing is exercised, and the two variants have one keyword in common.
SerializedPass MakePassWithNames()
{
    SerializedPass pass;
    // One bit for each program slot: bits 1 and 2 match m_Programs[1] and m_Programs[2] filled
    // below.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    SerializedSubProgram sub;
    sub.m_VectorParams.resize(2);
    sub.m_VectorParams[0].m_Name = "_Color";
    sub.m_VectorParams[1].m_Name = "_MainTex_ST";
    sub.m_TextureParams.resize(1);
    sub.m_TextureParams[0].m_Name = "_MainTex";
    sub.m_ConstantBuffers.resize(1);
    sub.m_ConstantBuffers[0].m_Name = "Globals";
    sub.m_ConstantBuffers[0].m_VectorParams.resize(1);
    sub.m_ConstantBuffers[0].m_VectorParams[0].m_Name = "_Color";
    sub.m_KeywordSet.Enable(ShaderKeywordRegistry::GetOrCreate("FORMAT_TEST_A"));
    pass.m_Programs[1].m_SubPrograms.push_back(sub);
    SerializedSubProgram fragment;
    fragment.m_TextureParams.resize(1);
    fragment.m_TextureParams[0].m_Name = "_BumpMap";
    fragment.m_KeywordSet.Enable(ShaderKeywordRegistry::GetOrCreate("FORMAT_TEST_A"));
    fragment.m_KeywordSet.Enable(ShaderKeywordRegistry::GetOrCreate("FORMAT_TEST_B"));
    pass.m_Programs[2].m_SubPrograms.push_back(fragment);
    return pass;
}

TEST(SerializedPassNames, PackingThenResolvingRestoresNamesAndKeywords)
{
    SerializedPass pass = MakePassWithNames();
    // Writing also changes the source pass: it fills the name table and sets the name indices that
    // the next checks read.
    dynamic_array<uint8_t> bytes = WriteStructToBytes(pass);
    // Indices are handed out in the order names are first met, so the vectors get 0 and 1. The
    // second "_Color", inside the constant buffer, reuses 0.
    EXPECT_EQ(pass.m_NameIndices.at("_Color"), 0);
    EXPECT_EQ(pass.m_NameIndices.at("_MainTex_ST"), 1);
    EXPECT_EQ(pass.m_Programs[1].m_SubPrograms[0].m_ConstantBuffers[0].m_VectorParams[0].m_NameIndex, 0);

    SerializedPass back;
    EXPECT_EQ(ReadStructFromBytes(back, bytes), bytes.size());
    // The stream refers to names by index, so the strings here were put back from the name table
    // after reading.
    const SerializedSubProgram& v = back.m_Programs[1].m_SubPrograms[0];
    EXPECT_EQ(v.m_VectorParams[1].m_Name, "_MainTex_ST");
    EXPECT_EQ(v.m_TextureParams[0].m_Name, "_MainTex");
    EXPECT_EQ(v.m_ConstantBuffers[0].m_Name, "Globals");
    EXPECT_EQ(v.m_ConstantBuffers[0].m_VectorParams[0].m_Name, "_Color");
    EXPECT_EQ(v.m_KeywordSet, pass.m_Programs[1].m_SubPrograms[0].m_KeywordSet);
    EXPECT_EQ(back.m_Programs[2].m_SubPrograms[0].m_TextureParams[0].m_Name, "_BumpMap");
    EXPECT_EQ(back.m_Programs[2].m_SubPrograms[0].m_KeywordSet, pass.m_Programs[2].m_SubPrograms[0].m_KeywordSet);
}

// Writes the name table as a list of pairs under the field name the pass uses. A map couldn't hold
// the same name twice, so this is how a repeated entry gets into the stream.
struct NameTableOnly
{
    std::vector<SerializePair<std::string, int32_t>> table;
    static const char* GetTypeString() { return "NameTableOnly"; }
    template <class TF> void Transfer(TF& t) { t.Transfer(table, "m_NameIndices"); }
};

TEST(SerializedPassNames, RepeatedNameKeepsTheFirstIndex)
{
    NameTableOnly stored;
    stored.table.push_back({"_Twice", 4});
    stored.table.push_back({"_Twice", 9});
    dynamic_array<uint8_t> bytes = WriteStructToBytes(stored);
    std::map<std::string, int32_t> map;
    // The reader is set up by hand because the target is a map while the source was a list; both
    // have the same stored form, a count followed by the pairs.
    MemoryCacheReader source(bytes);
    StreamReadTransfer reader(0);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    reader.Transfer(map, "m_NameIndices");
    EXPECT_EQ(map.size(), 1u);
    // Entries are inserted, not assigned: the 4 came first, and the later 9 doesn't replace it.
    EXPECT_EQ(map["_Twice"], 4);
}

TEST(SerializedTags, UnknownTagIdWritesAsUnknownTag)
{
    SerializedTagMap tags;
    // This id has no registered name. Tags are stored by name, so the key comes back as the tag
    // called "<unknown tag>", while its value survives unchanged.
    tags.tags[987654] = kShaderTagTrue;
    dynamic_array<uint8_t> bytes = WriteStructToBytes(tags);
    SerializedTagMap back;
    ReadStructFromBytes(back, bytes);
    ASSERT_EQ(back.tags.size(), 1u);
    EXPECT_EQ(ShaderTagRegistry::GetName(back.tags.begin()->first), "<unknown tag>");
    EXPECT_EQ(back.tags.begin()->second, kShaderTagTrue);
}

TEST(ShaderPlatforms, RendererTable)
{
    // Each pair is a renderer and the compiler platform expected for it. Program blocks in the
    // tests below are keyed by the same platform numbers.
    const std::pair<int, uint32_t> cases[] = {{11, 9}, {8, 5}, {17, 15}, {16, 14}, {0, 19}, {22, 0}, {18, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(GetShaderCompilerPlatform(c.first), c.second) << c.first;
}

// Gives each test an object world and an empty parsed form to fill. No device is installed here,
// so a test that wants a certain platform's block sets its own; without one the loader takes the
// path for the null device.
class StoredShaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Shader::RegisterClass();
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        // The recording devices are locals of the test bodies and are already gone, so the
        // pointers to them are cleared before the shaders are destroyed.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    // Repeats seven values counting up from the seed: Data(5, 9) is 5 to 11, then 5 and 6. The
    // repetition compresses well, and different seeds tell the blocks apart.
    static std::vector<uint8_t> Data(uint8_t seed, size_t n)
    {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = uint8_t(seed + (i % 7));
        return v;
    }
    // Reads into a new shader, or over an existing one when a test needs to see what a second read
    // leaves alone.
    Shader* Read(const dynamic_array<uint8_t>& bytes, Shader* into = nullptr)
    {
        Shader* shader = into != nullptr ? into : NewTestObject<Shader>();
        ReadObjectFromBuffer(*shader, bytes, 0);
        return shader;
    }
    SerializedShader parsed;
};

TEST_F(StoredShaderTest, RunningPlatformBlockIsDecompressed)
{
    ShaderRecordingDevice device(kGfxRendererOpenGLES3x);
    SetRealGfxDevice(&device);
    parsed.m_Name = "Custom/Two";
    // This device uses platform 9, which is put second so that simply taking the first block would
    // fail the test.
    StoredProgramBlocks blocks = CompressProgramBlocks({{5, Data(1, 300)}, {9, Data(50, 500)}});
    LogCapture log;
    Shader* shader = Read(WriteStoredShader("Two", parsed, blocks));
    EXPECT_EQ(shader->GetDecompressedBlob(), Data(50, 500));
    EXPECT_EQ(shader->GetParsedForm().m_Name, "Custom/Two");
    EXPECT_FALSE(log.Contains("not available"));
}

TEST_F(StoredShaderTest, MissingPlatformLogsAndTakesTheFirstBlock)
{
    ShaderRecordingDevice device(kGfxRendererOpenGLCore);
    SetRealGfxDevice(&device);
    // The device asks for platform 15 and neither block has it. The load reports that once and
    // goes on with the first block instead of leaving the shader without programs.
    StoredProgramBlocks blocks = CompressProgramBlocks({{5, Data(1, 300)}, {14, Data(50, 500)}});
    LogCapture log;
    Shader* shader = Read(WriteStoredShader("Missing", parsed, blocks));
    EXPECT_EQ(log.Count("Desired shader compiler platform 15 is not available in shader blob"), 1u);
    EXPECT_EQ(shader->GetDecompressedBlob(), Data(1, 300));
}

TEST_F(StoredShaderTest, NullDeviceTakesBlockZeroSilently)
{
    // No device is installed, so there is no platform to look for: block 0 is taken whatever its
    // number, and nothing is logged.
    StoredProgramBlocks blocks = CompressProgramBlocks({{14, Data(3, 200)}, {9, Data(4, 100)}});
    LogCapture log;
    Shader* shader = Read(WriteStoredShader("Null", parsed, blocks));
    EXPECT_EQ(shader->GetDecompressedBlob(), Data(3, 200));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(StoredShaderTest, BadBlocksLeaveNothingBehind)
{
    ShaderRecordingDevice device(kGfxRendererOpenGLES3x);
    SetRealGfxDevice(&device);
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*spoil)(StoredProgramBlocks&);
    };
    // Each entry spoils one thing in a block that would otherwise load. With a single block
    // filling the whole blob, one more byte of compressed length already runs past the end, and 50
    // more bytes of decoded length ask for 450 where the data yields 400.
    const Case cases[] = {
        {"corrupt data",
         [](StoredProgramBlocks& b) { std::memset(b.compressedBlob.data(), 0xFF, b.compressedBlob.size()); }},
        {"decoded length too long", [](StoredProgramBlocks& b) { b.decompressedLengths[0] += 50; }},
        {"block past the data", [](StoredProgramBlocks& b) { b.compressedLengths[0] += 1; }},
        {"offset past the data", [](StoredProgramBlocks& b) { b.offsets[0] = uint32_t(b.compressedBlob.size()); }},
        {"zero length", [](StoredProgramBlocks& b) { b.compressedLengths[0] = 0; }},
        {"short offsets", [](StoredProgramBlocks& b) { b.offsets.clear(); }},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, so that one kind of damage doesn't carry over into the next.
        StoredProgramBlocks blocks = CompressProgramBlocks({{9, Data(7, 400)}});
        c.spoil(blocks);
        Shader* shader = Read(WriteStoredShader("Bad", parsed, blocks));
        EXPECT_TRUE(shader->GetDecompressedBlob().empty()) << c.what;
    }
}

TEST_F(StoredShaderTest, StreamWriterWritesNoBlocksAndBaked)
{
    ShaderRecordingDevice device(kGfxRendererOpenGLES3x);
    SetRealGfxDevice(&device);
    Shader* shader = Read(WriteStoredShader("Source", parsed, CompressProgramBlocks({{9, Data(9, 64)}})));
    // Stops here if the source has no blob, since the empty blob of the copy would then prove
    // nothing.
    ASSERT_FALSE(shader->GetDecompressedBlob().empty());
    // Changed after loading, to show that the writer stores the current parsed form and not the
    // bytes it was read from.
    shader->GetParsedForm().m_FallbackName = "Diffuse";
    EXPECT_FALSE(shader->IsBaked());
    dynamic_array<uint8_t> written(kMemTempAlloc);
    // The source isn't baked and holds a blob, yet the stream is written without program blocks
    // and with the baked flag on, as the copy shows.
    WriteObjectToBuffer(*shader, written, 0);

    Shader* copy = Read(written);
    EXPECT_TRUE(copy->GetDecompressedBlob().empty());
    EXPECT_TRUE(copy->IsBaked());
    EXPECT_EQ(copy->GetParsedForm().m_FallbackName, "Diffuse");
    // Empty platforms keep whatever blob the shader held.
    Read(written, shader);
    EXPECT_EQ(shader->GetDecompressedBlob(), Data(9, 64));
}

TEST_F(StoredShaderTest, ParsedFormWithPassesRoundTrips)
{
    parsed.m_Name = "Full";
    parsed.m_PropInfo.m_Props.resize(1);
    parsed.m_PropInfo.m_Props[0].m_Name = "_Color";
    // Lists, fixed arrays and strings are all given values away from the start or the default, so
    // that a shifted field would show up in the comparison.
    parsed.m_PropInfo.m_Props[0].m_Attributes = {"HDR", "Gamma"};
    parsed.m_PropInfo.m_Props[0].m_DefValue[2] = 0.5f;
    parsed.m_SubShaders.resize(1);
    parsed.m_SubShaders[0].m_LOD = 200;
    parsed.m_SubShaders[0].m_Passes.push_back(MakePassWithNames());
    parsed.m_SubShaders[0].m_Passes[0].m_Type = kSerializedPassGrab;
    parsed.m_SubShaders[0].m_Passes[0].m_TextureName = "_Grabbed";
    parsed.m_Dependencies.push_back({"BaseMap", "Hidden/Base"});
    parsed.m_DisableNoSubshadersMessage = true;
    // No program blocks are passed, because this test is about the parsed form alone.
    Shader* shader = Read(WriteStoredShader("Full", parsed, {}));
    SerializedShader& back = shader->GetParsedForm();
    EXPECT_EQ(back.m_PropInfo.m_Props[0].m_Attributes[1], "Gamma");
    EXPECT_EQ(back.m_PropInfo.m_Props[0].m_DefValue[2], 0.5f);
    EXPECT_EQ(back.m_SubShaders[0].m_LOD, 200);
    EXPECT_EQ(back.m_SubShaders[0].m_Passes[0].m_Type, kSerializedPassGrab);
    EXPECT_EQ(back.m_SubShaders[0].m_Passes[0].m_TextureName, "_Grabbed");
    EXPECT_EQ(back.m_SubShaders[0].m_Passes[0].m_Programs[2].m_SubPrograms[0].m_TextureParams[0].m_Name, "_BumpMap");
    EXPECT_EQ(back.m_Dependencies[0].to, "Hidden/Base");
    EXPECT_TRUE(back.m_DisableNoSubshadersMessage);
    EXPECT_EQ(shader->GetName(), std::string("Full"));
}

TEST_F(StoredShaderTest, TypeTreeNamesTheStoredFields)
{
    Shader* shader = NewTestObject<Shader>();
    TypeTree tree;
    BuildTypeTree(*shader, tree, 0);
    std::string dump;
    // Goes depth first through siblings and their children and gathers the names in one string. It
    // is a std::function and not auto because the lambda calls itself.
    std::function<void(TypeTreeIterator)> walk = [&](TypeTreeIterator it)
    {
        for (; it; it = it.NextSibling())
        {
            dump += it.Name();
            dump += ' ';
            walk(it.FirstChild());
        }
    };
    walk(tree.Root());
    // Looks for each name anywhere in the gathered text, so the depth of a field doesn't matter.
    // "rtBlend7" shows that blend targets are stored as separately named fields.
    for (const char* name : {"m_ParsedForm", "platforms", "compressedBlob", "m_ShaderIsBaked", "rtBlend7",
                             "m_NameIndices", "m_KeywordIndices", "m_ShaderHardwareTier", "progDomain"})
        EXPECT_NE(dump.find(name), std::string::npos) << name;
}
} // namespace

namespace
{
TEST_F(StoredShaderTest, ConvertingReadThroughTheStoredTreePicksTheBlockToo)
{
    ShaderRecordingDevice device(kGfxRendererMetal);
    SetRealGfxDevice(&device);
    parsed.m_Name = "Converted";
    parsed.m_SubShaders.resize(1);
    parsed.m_SubShaders[0].m_Passes.push_back(MakePassWithNames());
    parsed.m_SubShaders[0].m_Tags.tags[kShaderTagQueue] = ShaderTagRegistry::GetOrCreate("Overlay");
    dynamic_array<uint8_t> bytes =
        WriteStoredShader("Converted", parsed, CompressProgramBlocks({{9, Data(2, 90)}, {14, Data(3, 120)}}));
    Shader* shader = NewTestObject<Shader>();
    TypeTree tree;
    // The tree describes the fields of the stored data. The converting reader finds each field by
    // it, where the plain stream reader relies on order alone.
    BuildTypeTree(*shader, tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    // Choosing and decompressing the block is part of the transfer, so it has to work for this
    // reader too and not just for a plain stream read.
    shader->VirtualRedirectTransfer(transfer);
    // The Metal device uses platform 14, the second block.
    EXPECT_EQ(shader->GetDecompressedBlob(), Data(3, 120));
    SerializedShader& back = shader->GetParsedForm();
    EXPECT_EQ(back.m_Name, "Converted");
    // Stored as "Overlay" and looked up as "overlay": the registry ignores case, so both give the
    // same tag.
    EXPECT_EQ(back.m_SubShaders[0].m_Tags.tags.at(kShaderTagQueue), ShaderTagRegistry::GetOrCreate("overlay"));
    EXPECT_EQ(back.m_SubShaders[0].m_Passes[0].m_Programs[1].m_SubPrograms[0].m_VectorParams[1].m_Name,
              "_MainTex_ST");
}
} // namespace

// Declared between the unnamed namespaces because it needs external linkage; inside one of them it
// would name a different function local to this file.
dynamic_array<uint8_t> SwapStreamByTree(TypeTree& tree, const dynamic_array<uint8_t>& bytes);

namespace
{
TEST_F(StoredShaderTest, ByteSwappedStreamReadsTheSame)
{
    ShaderRecordingDevice device(kGfxRendererOpenGLES20);
    SetRealGfxDevice(&device);
    parsed.m_Name = "Swapped";
    parsed.m_SubShaders.resize(1);
    parsed.m_SubShaders[0].m_Passes.push_back(MakePassWithNames());
    parsed.m_SubShaders[0].m_Passes[0].m_State.zTest.val = 3;
    dynamic_array<uint8_t> bytes =
        WriteStoredShader("Swapped", parsed, CompressProgramBlocks({{9, Data(2, 90)}, {5, Data(3, 120)}}));
    Shader* shader = NewTestObject<Shader>();
    TypeTree tree;
    BuildTypeTree(*shader, tree, 0);
    // Swapping goes by the tree because the width of each field decides which bytes change places;
    // strings and raw bytes have no order to swap.
    dynamic_array<uint8_t> swapped = SwapStreamByTree(tree, bytes);
    MemoryCacheReader source(swapped);
    SwappedStreamReadTransfer reader(0);
    reader.GetCachedReader().InitRead(source, 0, swapped.size());
    shader->VirtualRedirectTransfer(reader);
    // The reader must stop exactly at the end. A count or length read in the wrong byte order
    // would leave it elsewhere.
    EXPECT_EQ(reader.GetCachedReader().End(), swapped.size());
    // The platform table is swapped along with the rest, and platform 5, the second block, must
    // still be found and decompressed.
    EXPECT_EQ(shader->GetDecompressedBlob(), Data(3, 120));
    SerializedShader& back = shader->GetParsedForm();
    EXPECT_EQ(back.m_Name, "Swapped");
    EXPECT_EQ(back.m_SubShaders[0].m_Passes[0].m_State.zTest.val, 3);
    EXPECT_EQ(back.m_SubShaders[0].m_Passes[0].m_Programs[2].m_SubPrograms[0].m_TextureParams[0].m_Name, "_BumpMap");
}
} // namespace

namespace
{
// glslangValidator's verdict on one stage of a combined GLSL ES text.
bool StageValidates(const std::string& combined, const char* stage, const char* extension)
{
    // GLSL wants the #version line ahead of everything else, so the define that selects the stage
    // goes right after the first line. A text with no line break can't be split that way and
    // counts as failed.
    const size_t versionEnd = combined.find('\n');
    if (versionEnd == std::string::npos)
        return false;
    const std::string text =
        combined.substr(0, versionEnd + 1) + "#define " + stage + "\n" + combined.substr(versionEnd + 1);
    // Per process: builds of other trees may run this suite at the same time.
    const std::string path =
        testing::TempDir() + "zz_fixture_stage_" + std::to_string(getpid()) + "." + extension;
    // The extension in the path, "vert" or "frag", is how glslangValidator knows which stage it is
    // checking.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    const std::string command = "glslangValidator '" + path + "' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    // The file is removed before the verdict is returned, whether the text passed or not.
    std::remove(path.c_str());
    // Zero means the text was accepted. The shell also returns a nonzero status when the tool
    // isn't installed, so a good text fails on a machine without it.
    return status == 0;
}
} // namespace

TEST_F(StoredShaderTest, FixtureProgramsPassGlslangOnBothPlatforms)
{
    const char* names[] = {"Test/UnlitColor", "Test/BlendFromProps", "Test/FallbackA", "Test/FallbackC",
                           "Test/GrabPass"};
    // Both renderers read the same fixtures, which checks that each shader has a block for either
    // platform.
    for (int renderer : {kGfxRendererOpenGLES3x, kGfxRendererOpenGLES20})
    {
        ShaderRecordingDevice device(renderer);
        SetRealGfxDevice(&device);
        std::vector<dynamic_array<uint8_t>> stored = {WriteErrorShaderFixture(), WriteClearShaderFixture()};
        for (const char* name : names)
            stored.push_back(WriteNamedShaderFixture(name));
        // Counted afresh for each renderer, so the totals at the end of the loop apply to one pass
        // over the fixtures.
        int entries = 0, broken = 0;
        for (const dynamic_array<uint8_t>& bytes : stored)
        {
            LogCapture log;
            Shader* shader = Read(bytes);
            EXPECT_FALSE(log.Contains("not available")) << shader->GetName();
            const std::vector<uint8_t>& blob = shader->GetDecompressedBlob();
            for (uint32_t i = 0; i < GetShaderBlobEntryCount(blob); ++i)
            {
                const uint8_t *begin = nullptr, *end = nullptr;
                ASSERT_TRUE(GetShaderBlobEntry(blob, i, begin, end));
                // Parse hands over a new object, or null when the entry can't be read, so it is
                // owned here and tested before use.
                std::unique_ptr<SerializedSubProgram> sub(ShaderBlobEntry::Parse(begin, end));
                ASSERT_TRUE(sub) << shader->GetName() << " entry " << i;
                EXPECT_TRUE(sub->m_GpuProgramType == 4 || sub->m_GpuProgramType == 5);
                const std::string text(sub->m_Code.begin(), sub->m_Code.end());
                // Broken variants carry the word "nonsense" in their text, and the validator is
                // expected to reject exactly those.
                const bool expectGood = text.find("nonsense") == std::string::npos;
                // Adds one for a broken text and zero otherwise. Both counts are taken before the
                // early continue, so they are complete for the second renderer too.
                broken += !expectGood;
                ++entries;
                // Both platforms hold the same table: the texts are checked once.
                if (renderer != kGfxRendererOpenGLES3x)
                    continue;
                EXPECT_EQ(StageValidates(text, "VERTEX", "vert"), expectGood) << text;
                // Expected to pass even for the broken variants, because their fault lies in the
                // vertex stage alone.
                EXPECT_TRUE(StageValidates(text, "FRAGMENT", "frag")) << text;
            }
        }
        // Without this, blobs with no entries would skip the inner loop and let the test pass
        // without checking a single text.
        EXPECT_GT(entries, 10);
        EXPECT_EQ(broken, 2); // UnlitColor's _BROKEN variant and FallbackA's only one
    }
}
