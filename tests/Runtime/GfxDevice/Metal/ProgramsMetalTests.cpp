// Metal programs from their blobs, and the writing of parameter values and
// built-in matrices into the per-draw constant blocks.

#include <cstring>

#include "Runtime/Math/Half.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"

namespace
{
using MetalPrograms = MetalDeviceFixture;

// Calls the conversion directly, without a device, and compares the stored bytes with the bit
// pattern that each type should have.
TEST(MetalConstants, ValuesAreConvertedToTheDeclaredComponentType)
{
    struct Case
    {
        int type;
        float value;
        uint64_t expected;
        size_t bytes;
    };
    // The expected values are bit patterns. As type 2, 0.5 becomes 1 rather than being cut to 0;
    // -1.7 is cut towards zero to -1, which is all ones in 4 or 2 bytes; 65504, the largest finite
    // half, is 0x7BFF; as type 0, 1.5 keeps its float bits.
    const Case cases[] = {
        {2, 0.5f, 1, 1},        {2, 0.0f, 0, 1},          {1, -1.7f, uint32_t(-1), 4}, {7, 2.9f, 2, 4},
        {3, 65504.0f, 0x7BFF, 2}, {3, 1.0f, 0x3C00, 2},    {4, -1.7f, uint16_t(-1), 2},  {0, 1.5f, 0x3FC00000u, 4},
    };
    for (const Case& c : cases)
    {
        // The marker shows overruns: the byte just after the value must still be 0xAA. Eight bytes
        // leave room for that check after a 4-byte value.
        uint8_t out[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        StoreConvertedValues(out, &c.value, 1, c.type);
        // Zeroed first, because fewer than eight bytes are copied in; the comparison relies on
        // little-endian order.
        uint64_t got = 0;
        std::memcpy(&got, out, c.bytes);
        EXPECT_EQ(got, c.expected) << "type " << c.type << " value " << c.value;
        EXPECT_EQ(out[c.bytes], 0xAA) << "type " << c.type << " wrote past its size";
    }
    // Large copies (2000 bytes and more) are converted too.
    std::vector<float> many(1000, 3.0f);
    std::vector<int32_t> ints(1000, 0);
    StoreConvertedValues(reinterpret_cast<uint8_t*>(ints.data()), many.data(), 1000, 1);
    // A plain copy would leave the float bits 0x40400000 in the last element, and a loop that
    // stopped early would leave 0.
    EXPECT_EQ(ints[999], 3);
}

TEST_F(MetalPrograms, BlobsCompileTheirEntryPointAndBadBlobsAreNeverCompiled)
{
    ConsoleCapture log;
    GpuProgramMetal* good = MakeProgram(kGpuProgramMetalVS, "vmain", "vertex float4 vmain() {}");
    EXPECT_TRUE(good->IsSupported());
    EXPECT_TRUE(good->GetFunction());
    EXPECT_EQ(good->GetStage(), 1);
    EXPECT_EQ(good->GetFamily(), 2);

    // This source compiles but has no function of the requested name, so the failure comes at the
    // lookup and the message names the entry point.
    GpuProgramMetal* missing = MakeProgram(kGpuProgramMetalFS, "fmain", "fragment half4 other() {}");
    EXPECT_FALSE(missing->IsSupported());
    EXPECT_FALSE(missing->GetFunction());
    EXPECT_EQ(log.Count("Metal: Failed to get shader entry point 'fmain'\n"), 1u);

    // From here on, source containing this text fails to compile. SetUp clears the token for the
    // next test.
    metal::SetLibraryFailToken("#error");
    // The line ends are mixed on purpose: CR LF, a bare LF that makes a blank line, and a lone CR.
    // Three lines must come out of the split.
    GpuProgramMetal* broken =
        MakeProgram(kGpuProgramMetalFS, "fmain", "fragment half4 fmain() {}\r\n\n#error here\rlast");
    EXPECT_FALSE(broken->IsSupported());
    // The source follows line by line, blank lines skipped.
    EXPECT_EQ(log.Count("fragment half4 fmain() {}\n"), 1u);
    EXPECT_EQ(log.Count("#error here\n"), 1u);
    EXPECT_EQ(log.Count("last\n"), 1u);
    EXPECT_EQ(log.Count("\n"), 0u);

    // S past the end, S below 5 (no name), and a name without its NUL.
    const uint8_t pastEnd[] = {40, 0, 0, 0, 'v', 0, 'v', '('};
    const uint8_t noName[] = {4, 0, 0, 0, 'v', '('};
    // Offset 6 makes bytes 4 and 5 the name with its terminator, but byte 5 is 'x'.
    const uint8_t noNul[] = {6, 0, 0, 0, 'v', 'x', 'v', 'x', '('};
    for (const auto& blob : {std::vector<uint8_t>(std::begin(pastEnd), std::end(pastEnd)),
                             std::vector<uint8_t>(std::begin(noName), std::end(noName)),
                             std::vector<uint8_t>(std::begin(noNul), std::end(noNul))})
    {
        CreateGpuProgramOutput out;
        auto* p = static_cast<GpuProgramMetal*>(device->CreateGpuProgram(kGpuProgramMetalVS, blob.data(), blob.size(), out));
        // Nothing was compiled, so nothing failed: such a program still reports support.
        // GetFunction is what tells it apart from a usable one.
        EXPECT_TRUE(p->IsSupported());
        EXPECT_FALSE(p->GetFunction());
        device->DestroyGpuProgram(p);
    }
    device->DestroyGpuProgram(good);
    device->DestroyGpuProgram(missing);
    device->DestroyGpuProgram(broken);
}

TEST_F(MetalPrograms, ParameterValuesLandAtTheirOffsetsInTheirShape)
{
    MakePrograms();
    GpuProgramParamSet params;
    const int cb = params.AddConstantBuffer("PerDraw", 96, 1);
    // After the name come the byte offset, the array size (0 for a single value), the component
    // type and the number of columns.
    params.AddVectorParam("_Flag", 0, 0, 2, 1, cb, nullptr);   // bool at 0
    params.AddVectorParam("_Count", 4, 0, 1, 1, cb, nullptr);  // int at 4
    params.AddVectorParam("_UV", 16, 0, 0, 2, cb, nullptr);    // float2 at 16
    params.AddVectorParam("_Dirs", 32, 2, 0, 3, cb, nullptr);  // float3[2] at 32
    params.AddVectorParam("_Tint", 64, 0, 3, 4, cb, nullptr);  // half4 at 64
    params.Finalize();
    // Sorted: the two one-column parameters, then float2, float3, half4.
    const auto& values = params.GetConstantBuffers()[0].values;
    ASSERT_EQ(values.size(), 5u);
    StreamWriter s;
    // The first section is closed empty; the values of PerDraw go into the second.
    s.EndSection();
    // The stream names a parameter by its place in the sorted list, not by the order of the calls
    // above. Each place is therefore matched by its byte offset before its values are written.
    for (size_t i = 0; i < values.size(); ++i)
    {
        const int index = int(i);
        if (values[i].index == 0)
            s.Values(index, {0.5f});
        else if (values[i].index == 4)
            s.Values(index, {-1.7f});
        else if (values[i].index == 16)
            s.Values(index, {1, 2, 3, 4});
        else if (values[i].index == 32)
            s.Values(index, {5, 6, 7, 8, 9, 10, 11, 12}, 2);
        else
            s.Values(index, {65504.0f, 1, 0, -2});
    }
    s.EndSection();
    s.NoTextures();
    s.End();
    // Fill the block with a marker to see what was written.
    SetShaders(&params, nullptr);
    // Address takes the stage, 1 for vertex, and the buffer's bind index. The bind above supplied
    // no values, so bytes that differ from the marker later were written by the second bind.
    uint8_t* block = device->GetRing().Address(1, 1);
    std::memset(block, 0xEE, 96);
    SetShaders(&params, s.bytes.data());
    block = device->GetRing().Address(1, 1);
    EXPECT_EQ(block[0], 1);
    int32_t count;
    std::memcpy(&count, block + 4, 4);
    EXPECT_EQ(count, -1);
    float uv[3];
    std::memcpy(uv, block + 16, 12);
    EXPECT_EQ(uv[0], 1.0f);
    EXPECT_EQ(uv[1], 2.0f);
    EXPECT_NE(uv[2], 3.0f); // float2 writes 8 bytes
    // Floats 0 to 2 are the first element, 3 is its padding and 4 to 6 are the second element,
    // which begins at 32 + 16 = 48 and takes the fifth to seventh values sent.
    float dirs[8];
    std::memcpy(dirs, block + 32, 32);
    EXPECT_EQ(dirs[4], 9.0f); // float3 elements are 16 bytes apart
    EXPECT_EQ(dirs[6], 11.0f);
    uint16_t tint[4];
    std::memcpy(tint, block + 64, 8);
    EXPECT_EQ(tint[0], 0x7BFF);
    EXPECT_EQ(tint[3], FloatToHalf(-2.0f));
    device->DestroyGpuProgram(vertex);
    device->DestroyGpuProgram(fragment);
}

TEST_F(MetalPrograms, BuiltInMatricesAreWrittenOnlyIntoTheBufferTheirKeyNames)
{
    MakePrograms();
    GpuProgramParamSet params;
    const int globals = params.AddConstantBuffer("Globals", 128, 0);
    params.AddMatrixParam("glstate_matrix_mvp", 0, 0, 0, 4, 4, globals, nullptr);
    const int other = params.AddConstantBuffer("Other", 64, 2);
    params.AddMatrixParam("zazav_ObjectToWorld", 0, 0, 0, 4, 4, other, nullptr);
    params.Finalize();
    Matrix4x4f world;
    world.SetIdentity();
    // Element 12 is the x translation of a column-major matrix; 5 there tells this matrix from a
    // plain identity.
    world.m_Data[12] = 5.0f;
    device->SetWorldMatrix(world);
    SetShaders(&params, nullptr);
    uint8_t* globalsBlock = device->GetRing().Address(1, 0);
    uint8_t* otherBlock = device->GetRing().Address(1, 2);
    // Cleared after the bind and before BeforeDrawCall, so whatever is found afterwards was
    // written by that call.
    std::memset(globalsBlock, 0, 128);
    std::memset(otherBlock, 0, 64);
    device->BeforeDrawCall();
    float m[16];
    // Read through the pointer taken earlier, because after the call Address already names the
    // next block.
    std::memcpy(m, otherBlock, 64);
    EXPECT_EQ(m[12], 5.0f);
    EXPECT_EQ(m[0], 1.0f);
    // One bind for Globals and one for Other.
    EXPECT_EQ(CountLog("setVertexBuffer ConstBuffer_"), 2u);

    // A built-in recorded for a buffer of another size is not written.
    GpuProgramParamSet mismatched;
    const int small = mismatched.AddConstantBuffer("Globals", 64, 0);
    mismatched.AddMatrixParam("glstate_matrix_mvp", 0, 0, 0, 4, 4, small, nullptr);
    mismatched.Finalize();
    // This set has a 128-byte Globals and no built-in of its own. Overwriting the first entry of
    // its table plants one whose key was made for 64 bytes.
    GpuProgramParamSet stage;
    stage.AddConstantBuffer("Globals", 128, 0);
    stage.Finalize();
    // The stage's buffer has the name but not the size of the built-in's key.
    const_cast<BuiltinMatrixParam*>(stage.GetBuiltinMatrixParams())[0] = mismatched.GetBuiltinMatrixParams()[0];
    SetShaders(&stage, nullptr);
    uint8_t* block = device->GetRing().Address(1, 0);
    std::memset(block, 0, 128);
    device->BeforeDrawCall();
    // The call has moved the ring on by one block, so the block it used lies one block size before
    // the current address.
    std::memcpy(m, device->GetRing().Address(1, 0) - device->GetRing().GetBlockSize(), 64);
    for (float v : m)
        EXPECT_EQ(v, 0.0f);
    device->DestroyGpuProgram(vertex);
    device->DestroyGpuProgram(fragment);
}
} // namespace
