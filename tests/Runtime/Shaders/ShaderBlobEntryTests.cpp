// Compiled-program entries: their layout and truncation, the program table
// checks, and runtime sub-programs made from them (constant buffers, kinds,
// channels, the device checks and their messages).

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBlobEntry.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
// Builds one description that reaches every branch of the entry parser, shared by the parse,
// truncation and creation tests. Their expected counts depend on it: four groups give three
// constant buffers, because the first group holds only loose parameters, and six resources give
// two textures. A change here has to be carried into those tests.
BlobEntryDesc FullDesc()
{
    BlobEntryDesc desc;
    desc.programType = 4;
    desc.keywords = {"BLOB_KW_A", "BLOB_KW_B"};
    desc.code = {'v', 'o', 'i', 'd', ' ', 'm'};
    desc.sourceMap = 0x1;
    // Pairs of source and target. Sources 3 and 5 both aim at 15, which makes this the collision
    // case, and the source map of 0x1 above names only source 0, so bits 3 and 5 can only come
    // from these pairs.
    desc.bindings = {{0, 12}, {3, 15}, {5, 15}};
    desc.groups = {{"$Globals-ignored", 999, {{"_Loose", 0, 1, 4, 0, 0, 3}, {"_LooseMatrix", 0, 4, 4, 1, 2, 4}}},
                   {"PerMaterial", 20, {{"_Tint", 0, 1, 4, 0, 0, 16}}},
                   {"ZazavInstancingProps", 64, {}},
                   {"ZazavStereoGlobals", 1088, {}}};
    // The second number selects the kind: 0 texture, 1 constant buffer binding, 2 buffer, 3 UAV.
    // For textures the last value packs the sampler above the low byte and the dimension in it, so
    // (5 << 8) | 2 reads back as sampler 5, dimension 2, and 0xFFFFFF02 as sampler -1. Kind 9
    // matches none of these and must be passed over without failing the parse.
    desc.resources = {{"_MainTex", 0, 2, (5u << 8) | 2u},
                      {"_NoSampler", 0, 3, 0xFFFFFF02u},
                      {"PerMaterial", 1, 6, 0},
                      {"_Data", 2, 1, 0},
                      {"_Out", 3, 2, 7},
                      {"_Other", 9, 0, 0}};
    return desc;
}

TEST(ShaderBlobEntry, ParsesEveryPart)
{
    const std::vector<uint8_t> entry = BuildBlobEntry(FullDesc());
    std::unique_ptr<SerializedSubProgram> sub(ShaderBlobEntry::Parse(entry.data(), entry.data() + entry.size()));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->m_GpuProgramType, 4);
    EXPECT_TRUE(sub->m_KeywordSet.IsEnabled(ShaderKeywordRegistry::GetOrCreate("BLOB_KW_B")));
    EXPECT_EQ(sub->m_KeywordSet.Count(), 2);
    EXPECT_EQ(std::string(sub->m_Code.begin(), sub->m_Code.end()), "void m");
    // Two bindings with one target: the later source stays, both bits set.
    ASSERT_EQ(sub->m_Channels.m_Channels.size(), 2u);
    EXPECT_EQ(sub->m_Channels.m_Channels[1].source, 5);
    // The map is the union of the sources in the bindings, including source 3, whose channel was
    // replaced.
    EXPECT_EQ(sub->m_Channels.m_SourceMap, (1u << 0) | (1u << 3) | (1u << 5));
    // Group 0 gives loose parameters and never a constant buffer.
    ASSERT_EQ(sub->m_ConstantBuffers.size(), 3u);
    EXPECT_EQ(sub->m_ConstantBuffers[0].m_Name, "PerMaterial");
    EXPECT_EQ(sub->m_VectorParams.size(), 1u);
    EXPECT_EQ(sub->m_MatrixParams.size(), 1u);
    EXPECT_EQ(sub->m_MatrixParams[0].m_RowCount, 4);
    EXPECT_EQ(sub->m_ConstantBuffers[0].m_VectorParams[0].m_Name, "_Tint");
    ASSERT_EQ(sub->m_TextureParams.size(), 2u);
    EXPECT_EQ(sub->m_TextureParams[0].m_SamplerIndex, 5);
    EXPECT_EQ(sub->m_TextureParams[0].m_Dim, 2);
    EXPECT_EQ(sub->m_TextureParams[1].m_SamplerIndex, -1);
    EXPECT_EQ(sub->m_ConstantBufferBindings.at(0).m_Index, 6);
    EXPECT_EQ(sub->m_BufferParams.size(), 1u);
    EXPECT_EQ(sub->m_UAVParams.at(0).m_OriginalIndex, 7);
    // The description sets no tier and no blob index. A parsed entry therefore carries 3, the tier
    // that fits every device, and the marker for having no blob index.
    EXPECT_EQ(sub->m_ShaderHardwareTier, 3);
    EXPECT_EQ(sub->m_BlobIndex, kSerializedNoBlobIndex);
}

// Cuts the entry after each possible byte count, from 0 to one short of its full size. Every read
// in the parser needs its own bounds check for this to hold, and the streamed n tells which cut
// got through.
TEST(ShaderBlobEntry, EveryTruncationAndAWrongMagicFail)
{
    const std::vector<uint8_t> entry = BuildBlobEntry(FullDesc());
    for (size_t n = 0; n < entry.size(); ++n)
    {
        std::unique_ptr<SerializedSubProgram> sub(ShaderBlobEntry::Parse(entry.data(), entry.data() + n));
        EXPECT_FALSE(sub) << n;
    }
    BlobEntryDesc desc = FullDesc();
    desc.magic = 0x0C044BEB;
    const std::vector<uint8_t> wrong = BuildBlobEntry(desc);
    EXPECT_FALSE(
        std::unique_ptr<SerializedSubProgram>(ShaderBlobEntry::Parse(wrong.data(), wrong.data() + wrong.size())));
    // Peeking reads only the first 8 bytes, the magic and then the type. It reports 0 for a wrong
    // magic or for 7 bytes, and 8 bytes are enough to get type 4.
    EXPECT_EQ(ShaderBlobEntry::PeekProgramType(wrong.data(), wrong.data() + wrong.size()), 0);
    EXPECT_EQ(ShaderBlobEntry::PeekProgramType(entry.data(), entry.data() + 7), 0);
    EXPECT_EQ(ShaderBlobEntry::PeekProgramType(entry.data(), entry.data() + 8), 4);

    // A code length beyond the entry.
    std::vector<uint8_t> longCode = BuildBlobEntry(BlobEntryDesc());
    // The offset is tied to the default description, so a change to the writer's layout or
    // defaults moves the length away from byte 28.
    longCode[28] = 0xFF;
    EXPECT_FALSE(std::unique_ptr<SerializedSubProgram>(
        ShaderBlobEntry::Parse(longCode.data(), longCode.data() + longCode.size())));
}

// The table starts with a 4-byte count, followed by 8 bytes for each entry, offset first and then
// length. Entry 1's length is thus at 4 + 8 + 4 = 16, the byte overwritten below.
TEST(ShaderBlobTable, CountsAndEntriesAreCheckedAgainstTheBlob)
{
    std::vector<uint8_t> blob = BuildProgramData({{1, 2, 3, 4}, {5, 6, 7, 8, 9}});
    // Left unset on purpose of the call: they are read only after a lookup has returned true.
    const uint8_t* begin;
    const uint8_t* end;
    EXPECT_EQ(GetShaderBlobEntryCount(blob), 2u);
    ASSERT_TRUE(GetShaderBlobEntry(blob, 1, begin, end));
    EXPECT_EQ(end - begin, 5);
    EXPECT_EQ(*begin, 5);
    EXPECT_FALSE(GetShaderBlobEntry(blob, 2, begin, end));

    std::vector<uint8_t> hugeCount = blob;
    // Sets the top byte of the little-endian count, turning 2 into 0x40000002. A table of that
    // size cannot fit in the blob, so the count is reported as 0 instead of being cut down.
    hugeCount[3] = 0x40;
    EXPECT_EQ(GetShaderBlobEntryCount(hugeCount), 0u);

    std::vector<uint8_t> pastEnd = blob;
    pastEnd[8 + 8] = 0xF0; // entry 1's length
    EXPECT_FALSE(GetShaderBlobEntry(pastEnd, 1, begin, end));
    // Each entry is checked by itself, so the bad length of entry 1 does not block entry 0.
    EXPECT_TRUE(GetShaderBlobEntry(pastEnd, 0, begin, end));
    EXPECT_EQ(GetShaderBlobEntryCount(std::vector<uint8_t>{1, 0}), 0u);
}

// Gives each test a live shader named Test/Blob and a device profile that accepts program type 4
// alone. The capabilities are global, so the fields changed here are saved first and put back in
// TearDown; a test that changes another field must restore it itself.
class SubProgramCreation : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        // Class registration has to fall between the begin and finish calls, and the shader can
        // only be created once the world is finished.
        NamedObject::RegisterClass();
        Shader::RegisterClass();
        FinishTestObjectWorld();
        shader = NewTestObject<Shader>();
        shader->SetName("Test/Blob");
        savedCaps = GetGraphicsCaps().gles;
        savedTier = GetGraphicsCaps().graphicsTier;
        GetGraphicsCaps().gles.acceptedProgramTypes[0] = 4;
        GetGraphicsCaps().gles.acceptedProgramTypeCount = 1;
    }
    void TearDown() override
    {
        GetGraphicsCaps().gles = savedCaps;
        GetGraphicsCaps().graphicsTier = savedTier;
        // The shader goes away here with the other test objects, before the world that holds them
        // ends.
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    // The caller owns the result and hands it to DestroySubProgram. Property ids gather in the
    // fixture's list, which is not cleared between calls within a test.
    ShaderLab::SubProgram* Create(const SerializedSubProgram& s)
    {
        return ShaderLab::CreateSubProgram(s, used, *shader);
    }
    // Replaces the shader's whole blob with a table of one entry and returns a stored form that
    // only points at index 0. What the sub-program then contains must come from the entry. A
    // second call overwrites the blob of the first.
    SerializedSubProgram FromBlob(const BlobEntryDesc& desc)
    {
        shader->GetDecompressedBlob() = BuildProgramData({BuildBlobEntry(desc)});
        SerializedSubProgram s;
        s.m_BlobIndex = 0;
        return s;
    }
    Shader* shader = nullptr;
    ShaderLab::PropertyIdList used;
    GraphicsCapsGLES savedCaps;
    int savedTier = 0;
};

TEST_F(SubProgramCreation, ConstantBuffersSizesKindsAndBindings)
{
    // Declared before the scope that installs it, so the device is destroyed after that scope has
    // ended.
    ShaderRecordingDevice device(kGfxRendererOpenGLES3x);
    ScopedTestDevice scope(&device);
    LogCapture log;
    ShaderLab::SubProgram* sub = Create(FromBlob(FullDesc()));
    ASSERT_NE(sub, nullptr);
    const auto& cbs = sub->GetParams().GetConstantBuffers();
    ASSERT_EQ(cbs.size(), 3u);
    // The 20 bytes in the description are rounded up to a multiple of 16, giving 32. The device is
    // asked for the rounded size too.
    EXPECT_EQ(cbs[0].size, 32);
    EXPECT_EQ(cbs[0].bindIndex, 6);
    EXPECT_EQ(cbs[0].kind, kConstantBufferOrdinary);
    EXPECT_EQ(cbs[1].kind, kConstantBufferPerInstance);
    EXPECT_EQ(cbs[2].kind, kConstantBufferOrdinary);
    // No kind 1 resource names this buffer, so it stays unbound.
    EXPECT_EQ(cbs[2].bindIndex, -1);
    ASSERT_EQ(device.constantBuffers.size(), 3u);
    EXPECT_EQ(device.constantBuffers[0], std::make_pair(cbs[0].nameId, 32));
    // Target 12 becomes 0 and target 15 becomes 3. Source 3 lost its target to source 5 and is
    // left at -1.
    EXPECT_EQ(sub->GetChannels().targets[0], 0);
    EXPECT_EQ(sub->GetChannels().targets[5], 3);
    EXPECT_EQ(sub->GetChannels().targets[3], -1);
    EXPECT_EQ(sub->GetProgramType(), 4);
    EXPECT_TRUE(std::is_sorted(used.begin(), used.end()));
    EXPECT_NE(std::find(used.begin(), used.end(), PropertyNameToID("_Tint")), used.end());
    EXPECT_NE(std::find(used.begin(), used.end(), PropertyNameToID("_MainTex")), used.end());
    // The stereo buffer has exactly the expected 1088 bytes, so no size warning appears.
    EXPECT_TRUE(log.Entries().empty());
    ShaderLab::DestroySubProgram(sub);
}

TEST_F(SubProgramCreation, StereoBufferOfAnotherSizeWarns)
{
    ShaderRecordingDevice device(kGfxRendererOpenGLES3x);
    ScopedTestDevice scope(&device);
    BlobEntryDesc desc;
    // The empty first group stands in for the loose parameters, which makes the stereo buffer
    // constant buffer 0. Both sizes are wrong, yet this only warns: the sub-program is still made
    // and the kinds follow the names.
    desc.groups = {{"", 0, {}}, {"ZazavStereoGlobals", 1000, {}}, {"ZazavDrawCallInfo", 32, {}}};
    LogCapture log;
    ShaderLab::SubProgram* sub = Create(FromBlob(desc));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(log.Count("Expected size of ZazavStereoGlobals constant buffer is 1088, but found 1000 in shader "
                        "'Test/Blob'. Stereo rendering may not work."),
              1u);
    EXPECT_EQ(log.Count("Expected size of ZazavDrawCallInfo constant buffer is 16, but found 32 in shader "
                        "'Test/Blob'. Stereo rendering may not work."),
              1u);
    EXPECT_EQ(sub->GetParams().GetConstantBuffers()[0].kind, kConstantBufferOrdinary);
    EXPECT_EQ(sub->GetParams().GetConstantBuffers()[1].kind, kConstantBufferPerInstance);
    ShaderLab::DestroySubProgram(sub);
}

// Covers two separate failures with separate messages: no entry at the index, and an entry that
// does not parse. In both cases creation goes on with the parameters of the stored form.
TEST_F(SubProgramCreation, MissingAndBrokenEntriesFallBackToTheStoredForm)
{
    ShaderRecordingDevice device(kGfxRendererOpenGLES3x);
    ScopedTestDevice scope(&device);
    SerializedSubProgram s;
    s.m_BlobIndex = 0;
    s.m_VectorParams.resize(1);
    s.m_VectorParams[0].m_Name = "_FromStored";
    {
        LogCapture log;
        ShaderLab::SubProgram* sub = Create(s);
        EXPECT_EQ(log.Count("Failed to find expected binary shader data in 'Test/Blob'."), 1u);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->GetParams().GetValueParams().size(), 1u);
        ShaderLab::DestroySubProgram(sub);
    }
    {
        std::vector<uint8_t> entry = BuildBlobEntry(FullDesc());
        // The table is built after the cut, so its length matches the shortened entry. The lookup
        // succeeds and only the parser refuses.
        entry.resize(entry.size() - 1);
        shader->GetDecompressedBlob() = BuildProgramData({entry});
        LogCapture log;
        ShaderLab::SubProgram* sub = Create(s);
        EXPECT_EQ(log.Count("Failed to load GpuProgram from binary shader data in 'Test/Blob'."), 1u);
        ASSERT_NE(sub, nullptr);
        ShaderLab::DestroySubProgram(sub);
    }
}

// Index 3 has no entry behind it, but with the null renderer that is expected: the stored form is
// used and nothing is logged.
TEST_F(SubProgramCreation, NullDeviceDoesNotReportAMissingBlob)
{
    ShaderRecordingDevice device(kGfxRendererNone);
    ScopedTestDevice scope(&device);
    SerializedSubProgram s;
    s.m_BlobIndex = 3;
    LogCapture log;
    ShaderLab::SubProgram* sub = Create(s);
    EXPECT_TRUE(log.Entries().empty());
    ASSERT_NE(sub, nullptr);
    ShaderLab::DestroySubProgram(sub);
}

// The tier comes from the stored form, while the type is checked twice, in the stored form and in
// the entry. A stored type of 0 leaves the decision to the entry; 23 drops the variant even though
// the entry's type 4 would pass.
TEST_F(SubProgramCreation, DeviceChecksDropVariants)
{
    ShaderRecordingDevice device(kGfxRendererOpenGLES3x);
    ScopedTestDevice scope(&device);
    GetGraphicsCaps().graphicsTier = 1;
    struct Case
    {
        const char* what;
        int tier, storedType, entryType;
        bool made;
    };
    const Case cases[] = {
        {"tier 3 fits every tier", 3, 0, 4, true},
        {"own tier", 1, 0, 4, true},
        {"other tier", 2, 0, 4, false},
        {"stored type refused", 3, 23, 4, false},
        {"entry type refused", 3, 0, 5, false},
        {"entry type accepted", 3, 4, 4, true},
    };
    for (const Case& c : cases)
    {
        BlobEntryDesc desc;
        desc.programType = uint32_t(c.entryType);
        SerializedSubProgram s = FromBlob(desc);
        s.m_ShaderHardwareTier = c.tier;
        s.m_GpuProgramType = c.storedType;
        ShaderLab::SubProgram* sub = Create(s);
        EXPECT_EQ(sub != nullptr, c.made) << c.what;
        // Dropped variants pass null here, so the destroy function has to accept it.
        ShaderLab::DestroySubProgram(sub);
    }
}

TEST_F(SubProgramCreation, TooManyTexturesDropTheVariantWithOneWarning)
{
    ShaderRecordingDevice device(kGfxRendererOpenGLES3x);
    ScopedTestDevice scope(&device);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The fixture does not save this field. Only EXPECT checks follow, so a failure still reaches
    // the line that restores it.
    const int saved = caps.maxTexParams;
    caps.maxTexParams = 1;
    BlobEntryDesc desc;
    desc.resources = {{"_A", 0, 0, 2}, {"_B", 0, 1, 2}};
    LogCapture log;
    // Both attempts must return null, but the message is logged once for the two.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Create(FromBlob(desc)), nullptr);
    EXPECT_EQ(log.Count("Shader 'Test/Blob' uses 2 texture parameters, more than the 1 supported by the current "
                        "graphics device."),
              1u);
    caps.maxTexParams = saved;
}
} // namespace
