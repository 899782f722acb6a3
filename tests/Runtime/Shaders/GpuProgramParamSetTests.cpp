/*
 * Checks the word stream that a parameter set writes from property sheets for the graphics device.
 * Parameters are added, Finalize sorts them and fixes the total size, and then one of two writers
 * fills a byte vector. WriteValues emits every ordinary parameter, falling back from the first
 * sheet to the second and then to a default, while WriteSheetValues emits what a single sheet
 * holds. Both end the value sections with an end word, then write a texture count, the texture
 * records and a final end word. The tests read the bytes back as 32-bit words and check positions
 * by counting them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
int Id(const char* name)
{
    return PropertyNameToID(name);
}

std::vector<uint32_t> Words(const std::vector<uint8_t>& s)
{
    // Whole words only: up to three trailing bytes would be dropped.
    std::vector<uint32_t> w(s.size() / 4);
    std::memcpy(w.data(), s.data(), w.size() * 4);
    return w;
}

float F(uint32_t w)
{
    float f;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules; a cast would
    // convert the number instead.
    std::memcpy(&f, &w, 4);
    return f;
}
} // namespace

TEST(GpuProgramParamSet, ArraysArePaddedByTheFullWriterOnly)
{
    GpuProgramParamSet set;
    set.AddVectorParam("_Lights", 0, 8, 0, 4, -1, nullptr);
    set.Finalize();
    // 128 bytes of values, a 4-byte header, a 4-byte section end and 8 for the texture count and
    // stream end: 144 bytes, the 36 words counted below.
    EXPECT_EQ(set.GetTotalSize(), 8u * 16 + 4 + 4 + 8);
    ShaderPropertySheet sheet;
    std::vector<float> three(12);
    for (int i = 0; i < 12; ++i)
        three[i] = float(i + 1);
    // Three elements, 16 bytes apart, for a parameter declared with eight.
    sheet.SetArray(Id("_Lights"), kShaderPropVector, three.data(), 16, 3);

    NullGfxDevice device;
    std::vector<uint8_t> full;
    set.WriteValues(&sheet, nullptr, full, 0, nullptr, nullptr, &device);
    std::vector<uint32_t> w = Words(full);
    ASSERT_EQ(w.size(), 1 + 32 + 1 + 1 + 1u);
    // The upper half of a header is the element count, here the declared 8 and not the 3 that the
    // sheet holds.
    EXPECT_EQ(w[0], (8u << 16) | 0u);
    EXPECT_EQ(F(w[1]), 1.0f);
    EXPECT_EQ(F(w[12]), 12.0f);
    // Words 1 to 12 hold the three supplied vectors, so the five absent ones are the 20 words from
    // 13 to 32.
    for (int i = 13; i < 33; ++i)
        EXPECT_EQ(w[i], 0u);
    EXPECT_EQ(w[33], kGpuStreamSectionEnd);
    EXPECT_EQ(w[34], 0u); // no textures
    EXPECT_EQ(w[35], kGpuStreamEnd);

    std::vector<uint8_t> partial;
    set.WriteSheetValues(sheet, partial);
    w = Words(partial);
    ASSERT_EQ(w.size(), 1 + 12 + 1 + 1 + 1u);
    // This writer takes the count from the sheet, so elements past the third are left out of the
    // stream rather than zeroed.
    EXPECT_EQ(w[0], (3u << 16) | 0u);
    EXPECT_EQ(w[13], kGpuStreamSectionEnd);
}

TEST(GpuProgramParamSet, EmptySetAndSortingOfMatrices)
{
    GpuProgramParamSet empty;
    empty.Finalize();
    std::vector<uint8_t> s;
    empty.WriteValues(nullptr, nullptr, s);
    EXPECT_EQ(Words(s), (std::vector<uint32_t>{kGpuStreamSectionEnd, 0, kGpuStreamEnd}));

    GpuProgramParamSet set;
    // Added as matrix, vector, float so that the order checked after Finalize, float first and
    // matrix last, can only come from sorting.
    set.AddMatrixParam("_Skew", 0, 0, 0, 2, 3, -1, nullptr);
    set.AddVectorParam("_Tint", 16, 0, 0, 4, -1, nullptr);
    set.AddVectorParam("_Cutoff", 32, 0, 0, 1, -1, nullptr);
    set.Finalize();
    ASSERT_EQ(set.GetValueParams().size(), 3u);
    EXPECT_EQ(set.GetValueParams()[0].nameId, Id("_Cutoff"));
    EXPECT_EQ(set.GetValueParams()[2].nameId, Id("_Skew"));
    EXPECT_EQ(set.GetFloatCount(), 1);
    EXPECT_EQ(set.GetVectorCount(), 1);
    EXPECT_EQ(set.GetMatrixCount(), 1);
    s.clear();
    set.WriteValues(nullptr, nullptr, s);
    // float record 8, vector 20, matrix 68, end word, texture count, end.
    EXPECT_EQ(s.size(), 8u + 20 + 68 + 4 + 4 + 4);
    // The float record takes 2 words and the vector 5, so word 7 is the matrix header. Its lower
    // half is 2 although the matrix was added at location 0, so don't read that half as the
    // location. The 2 by 3 matrix still takes 16 value words.
    EXPECT_EQ(Words(s)[7], (1u << 16) | 2u);
}

TEST(GpuProgramParamSet, BuiltinMatricesFillTheirSlotAndAreNotListed)
{
    GpuProgramParamSet set;
    GpuParamNameCollector names;
    set.AddMatrixParam("zazav_ObjectToWorld", 64, 0, 0, 4, 4, -1, &names);
    set.AddVectorParam("_Color", 0, 0, 0, 4, -1, &names);
    set.AddVectorParam("zazav_LightColor0", 16, 0, 0, 4, -1, &names);
    // The built-in matrix goes to its own slot array instead of this list. The built-in vector
    // stays in the list, but its name is not collected below.
    EXPECT_EQ(set.GetValueParams().size(), 2u);
    EXPECT_EQ(set.GetBuiltinMatrixParams()[2].location, 64);
    EXPECT_EQ(set.GetBuiltinMatrixParams()[2].rows, 4);
    EXPECT_EQ(names, (GpuParamNameCollector{Id("_Color")}));
}

TEST(GpuProgramParamSet, PatchRecordsTellWhereValuesCameFrom)
{
    GpuProgramParamSet set;
    set.AddVectorParam("_Missing", 0, 0, 0, 1, -1, nullptr);
    set.AddVectorParam("_FromGlobal", 4, 0, 0, 4, -1, nullptr);
    set.AddVectorParam("_FromMaterial", 8, 0, 0, 4, -1, nullptr);
    set.AddTextureParam("_MainTex", 0, -1, kTexDim2D, nullptr);
    set.Finalize();
    ShaderPropertySheet material, global;
    const float v[4] = {1, 2, 3, 4};
    global.SetVector(Id("_FromGlobal"), v);
    material.SetVector(Id("_FromMaterial"), v);

    NullGfxDevice device;
    GpuPatchInfo patches;
    bool missing = false;
    // One word already in the stream shows that the writer appends and that patch offsets count
    // what was there.
    std::vector<uint8_t> s = {0xAA, 0xAA, 0xAA, 0xAA};
    set.WriteValues(&material, &global, s, 100, &patches, &missing, &device);
    ASSERT_EQ(patches.lists[GpuPatchInfo::kFloats].size(), 1u);
    const GpuPatchRecord& f = patches.lists[GpuPatchInfo::kFloats][0];
    // Minus one marks a value found in neither sheet.
    EXPECT_EQ(f.sourceIndex, -1);
    EXPECT_EQ(f.nameId, Id("_Missing"));
    EXPECT_EQ(f.offset, 100u + 4 + 4); // after the existing word and the header
    ASSERT_EQ(patches.lists[GpuPatchInfo::kVectors].size(), 1u);
    // Only the global value is recorded; the one from the material sheet needs no patch record.
    EXPECT_EQ(patches.lists[GpuPatchInfo::kVectors][0].nameId, Id("_FromGlobal"));
    EXPECT_EQ(patches.totals[GpuPatchInfo::kVectors], 1u);
    EXPECT_TRUE(missing);
    EXPECT_TRUE(patches.lists[GpuPatchInfo::kTextures].empty());

    // Without patch info the flag stays false.
    std::vector<uint8_t> plain;
    // The flag is still true from the call before, so the writer has to clear it itself.
    set.WriteValues(&material, &global, plain, 0, nullptr, &missing, &device);
    EXPECT_FALSE(missing);
}

TEST(GpuProgramParamSet, ConstantBuffersAndTheirKinds)
{
    GpuProgramParamSet set;
    const int ordinary = set.AddConstantBuffer("MaterialBlock", 20, 0);
    const int instanced = set.AddConstantBuffer("ZazavInstancing_Props", 64, 1);
    // The size is rounded up to a multiple of 16, so 20 becomes 32.
    EXPECT_EQ(set.GetConstantBuffers()[ordinary].size, 32);
    EXPECT_EQ(set.GetConstantBuffers()[instanced].kind, kConstantBufferPerInstance);
    set.AddVectorParam("_InBlock", 0, 0, 0, 4, ordinary, nullptr);
    set.AddVectorParam("_PerInstance", 0, 0, 0, 4, instanced, nullptr);
    set.Finalize();
    ShaderPropertySheet sheet;
    const float v[4] = {5, 6, 7, 8};
    sheet.SetVector(Id("_InBlock"), v);
    sheet.SetVector(Id("_PerInstance"), v);

    std::vector<uint8_t> full;
    set.WriteValues(&sheet, nullptr, full);
    // global end, block record + end, instanced end only, textures 0, end.
    EXPECT_EQ(Words(full).size(), 1 + 5 + 1 + 1 + 1 + 1u);
    std::vector<uint8_t> partial;
    set.WriteSheetValues(sheet, partial);
    // Here the per-instance block gets its five-word record too, where the full writer put only
    // its end word: 15 words against 10.
    EXPECT_EQ(Words(partial).size(), 1 + 5 + 1 + 5 + 1 + 1 + 1u);
}

TEST(GpuProgramParamSet, TextureSectionReachesTheDevice)
{
    GpuProgramParamSet set;
    set.AddTextureParam("_MainTex", 3, 2, kTexDim2D, nullptr);
    set.Finalize();
    ShaderPropertySheet sheet;
    sheet.SetTextureFromTextureID(Id("_MainTex"), 44, 8, 8, 0.125f, 0.125f);
    std::vector<uint8_t> s;
    set.WriteSheetValues(sheet, s);
    std::vector<uint32_t> w = Words(s);
    // After the section end come the count 1 and one record: the 3 and 2 given to AddTextureParam,
    // then texture id 44 from the sheet.
    EXPECT_EQ(w, (std::vector<uint32_t>{kGpuStreamSectionEnd, 1, 3, 2, 44, kGpuStreamEnd}));
    NullGfxDevice device;
    // Starts past the section end, at the texture count. The count and one three-word record take
    // 16 bytes, so the returned pointer is at byte 20, on the stream's end word.
    const uint8_t* after = ApplyTextureSection(s.data() + 4, device, 1);
    EXPECT_EQ(after, s.data() + 20);
}
