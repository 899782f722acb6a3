/*
 * Tests the property sheet, which keeps properties grouped by type and their values in one byte
 * buffer. Bounds mark where each type's group begins and ends, and an offset for each property
 * leads to its value. Adding a property can therefore move the indices of others while their
 * offsets stay. Textures bring derived vectors that later calls must find again. The tests write
 * through the setters, then often read the raw buffer to see what was really stored, and also
 * cover colour conversion, size limits, blobs, pending properties and hashes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/support/LogCapture.h"

namespace
{
int Id(const char* name)
{
    return PropertyNameToID(name);
}

// The provider is a plain function without context, so the value it returns has to live in a
// global.
int g_ColorSpace = 0;
int ColorSpace()
{
    return g_ColorSpace;
}

// Installs a colour space for the rest of the enclosing block. The destructor removes the provider
// rather than restoring an earlier one, so after a nested scope ends the outer setting is gone.
class ColorSpaceScope
{
public:
    explicit ColorSpaceScope(int space)
    {
        g_ColorSpace = space;
        SetActiveColorSpaceProvider(&ColorSpace);
    }
    ~ColorSpaceScope() { SetActiveColorSpaceProvider(nullptr); }
};

// Neighbouring bounds enclose one type: floats lie between bounds 0 and 1, vectors between 1 and
// 2, textures between 3 and 4. The last bound equals the property count.
std::vector<int> Bounds(const ShaderPropertySheet& s)
{
    std::vector<int> b;
    for (int i = 0; i < 6; ++i)
        b.push_back(s.GetBound(i));
    return b;
}

// Copies the 16 bytes straight from the value buffer, so colours are seen as stored, without the
// conversion a getter applies. A missing property ends only this helper, not the calling test, and
// leaves out untouched.
void StoredVector(const ShaderPropertySheet& s, const char* name, float out[4])
{
    const int index = s.FindProperty(Id(name), kShaderPropVector);
    ASSERT_GE(index, 0) << name;
    std::memcpy(out, s.GetValuePtr(s.GetValueOffset(index)), 16);
}

// Runs the program through the shell inside single quotes, so its text must not contain any.
// Returns an empty string if the pipe cannot be opened, and strips trailing line ends so the
// output can be compared directly.
std::string Python(const std::string& program)
{
    const std::string command = "python3 -c '" + program + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "";
    char buffer[256] = {};
    std::string out;
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
        out += buffer;
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}
} // namespace

TEST(ShaderPropertySheet, TextureComesWithItsDerivedVectors)
{
    ShaderPropertySheet sheet;
    EXPECT_FALSE(sheet.HasProperty(Id("_MainTex")));
    sheet.AddTextureProperty(Id("_MainTex"), nullptr);
    // No floats, three vectors (_ST, _TexelSize, _HDR) and one texture: vectors fill indices 0 to
    // 2 and the texture is index 3.
    EXPECT_EQ(Bounds(sheet), (std::vector<int>{0, 0, 3, 3, 4, 4}));
    float v[4];
    StoredVector(sheet, "_MainTex_ST", v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1, 1, 0, 0}));
    StoredVector(sheet, "_MainTex_TexelSize", v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1, 1, 1, 1}));
    StoredVector(sheet, "_MainTex_HDR", v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1, 1, 0, 0}));

    // A float added later shifts indices, not offsets; the texture still
    // finds its vectors.
    const int stOffset = sheet.GetValueOffset(sheet.FindProperty(Id("_MainTex_ST"), kShaderPropVector));
    // Floats come before vectors, so each existing index moves up by one. An index remembered by
    // the texture is now stale and must not be trusted by the scale and offset call below.
    sheet.SetFloat(Id("_Cutoff"), 0.5f);
    EXPECT_EQ(sheet.GetValueOffset(sheet.FindProperty(Id("_MainTex_ST"), kShaderPropVector)), stOffset);
    const float scale[2] = {2, 3}, offset[2] = {0.5f, 0.25f};
    sheet.SetTextureScaleOffset(Id("_MainTex"), scale, offset);
    StoredVector(sheet, "_MainTex_ST", v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{2, 3, 0.5f, 0.25f}));
    // One float, three vectors and one texture: the scale and offset call updated the existing
    // vector and added none.
    EXPECT_EQ(sheet.GetPropertyCount(), 5);
}

// A pair snaps only if both of its parts are close to the neutral value. The scale (1.0000005, 1)
// becomes exactly (1, 1), while the offset keeps its tiny first part because 0.25 is not near 0.
TEST(ShaderPropertySheet, ScaleAndOffsetSnapAsPairs)
{
    ShaderPropertySheet sheet;
    const float scale[2] = {1.0000005f, 1.0f}, offset[2] = {0.0000005f, 0.25f};
    sheet.SetTextureWithPlacement(Id("_MainTex"), nullptr, scale, offset);
    float v[4];
    StoredVector(sheet, "_MainTex_ST", v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1, 1, 0.0000005f, 0.25f}));
}

TEST(ShaderPropertySheet, GammaColoursConvertInLinearSpace)
{
    ColorSpaceScope linear(1);
    ShaderPropertySheet sheet;
    const int id = Id("_Glossiness");
    struct Case
    {
        float given, stored;
    };
    // One value for each part of the curve: 0.02 is on the linear part (0.02 / 12.92), 0.5 on the
    // sRGB power part, 1 is unchanged, and 2 follows a plain power, 2^2.2 = 4.5948.
    for (const Case& c :
         {Case{0.5f, 0.21404114f}, Case{1.0f, 1.0f}, Case{2.0f, 4.5947938f}, Case{0.02f, 0.0015479876f}})
    {
        sheet.SetFloat(id, c.given, kShaderPropFlagGammaColor);
        const int index = sheet.FindProperty(id, kShaderPropFloat);
        float stored;
        std::memcpy(&stored, sheet.GetValuePtr(sheet.GetValueOffset(index)), 4);
        EXPECT_NEAR(stored, c.stored, 1e-6f * (1 + c.stored)) << c.given;
        // The getter converts back, so callers see the value they gave and not the stored one.
        EXPECT_NEAR(sheet.GetFloat(index), c.given, 1e-5f) << c.given;
    }
    // The flag stays: a later unflagged write still converts.
    sheet.SetFloat(id, 0.5f, 0);
    EXPECT_NEAR(*static_cast<const float*>(sheet.GetValuePtr(sheet.GetValueOffset(0))), 0.21404114f, 1e-6f);

    const float colour[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    sheet.SetVector(Id("_Color"), colour, kShaderPropFlagGammaColor);
    float v[4];
    StoredVector(sheet, "_Color", v);
    EXPECT_NEAR(v[0], 0.21404114f, 1e-6f);
    EXPECT_EQ(v[3], 0.5f); // alpha never converts
    sheet.SetVectorComponent(Id("_Color"), 3, colour, 0, 0.75f);
    StoredVector(sheet, "_Color", v);
    EXPECT_EQ(v[3], 0.75f);

    // Replaces the linear setting while the outer scope is still alive. In this space a flagged
    // value is stored as given.
    ColorSpaceScope gamma(0);
    ShaderPropertySheet plain;
    plain.SetFloat(id, 0.5f, kShaderPropFlagGammaColor);
    EXPECT_EQ(plain.GetFloat(0), 0.5f);
}

TEST(ShaderPropertySheet, ArraysAreCapped)
{
    LogCapture log;
    ShaderPropertySheet sheet;
    std::vector<float> values(2000, 1.5f);
    const int index = sheet.SetArray(Id("_Weights"), kShaderPropFloat, values.data(), 4, values.size());
    // The cap of 1023 floats takes 1023 * 4 = 4092 bytes; the other 977 values are dropped.
    EXPECT_EQ(sheet.GetArraySize(index), 1023);
    EXPECT_EQ(sheet.GetValueBytes(), 4092u);
    EXPECT_TRUE(log.Contains("Property (_Weights) exceeds maximum allowed array size (2000). Cap to (1023)."));

    std::vector<float> ten(10, 1.0f), twenty(20, 2.0f);
    const int small = sheet.SetArray(Id("_Ten"), kShaderPropFloat, ten.data(), 4, 10);
    // The first call fixes the array's size at 10. The longer write is cut to that and reuses the
    // same 40 bytes.
    sheet.SetArray(Id("_Ten"), kShaderPropFloat, twenty.data(), 4, 20);
    EXPECT_TRUE(log.Contains("Property (_Ten) exceeds previous array size (20 vs 10). Cap to previous size."));
    int count = 0;
    // This points into the value buffer. It stays usable for the checks below because the next
    // write fits in place and the buffer does not grow.
    const float* data = static_cast<const float*>(sheet.GetArray(small, count));
    EXPECT_EQ(count, 10);
    EXPECT_EQ(data[9], 2.0f);
    EXPECT_EQ(sheet.GetValueBytes(), 4092u + 40u);

    // Null data writes zeros, but only over the three elements asked for, so element 3 keeps its
    // 2.
    sheet.SetArray(Id("_Ten"), kShaderPropFloat, nullptr, 4, 3);
    EXPECT_EQ(data[2], 0.0f);
    EXPECT_EQ(data[3], 2.0f);
    // A count of 0 for an unknown name adds nothing and returns -1.
    EXPECT_EQ(sheet.SetArray(Id("_None"), kShaderPropFloat, nullptr, 4, 0), -1);
}

TEST(ShaderPropertySheet, ValueBufferIsRefusedPastOneMebibyte)
{
    LogCapture log;
    ShaderPropertySheet sheet;
    // 16 arrays of 1023 matrices: 1,047,552 bytes.
    for (int i = 0; i < 16; ++i)
        sheet.AddArray(Id(("_Big" + std::to_string(i)).c_str()), kShaderPropMatrix, 1023);
    EXPECT_EQ(sheet.GetValueBytes(), 1047552u);
    // Only 1,048,576 - 1,047,552 = 1024 bytes are left, and this array needs 65,472. The refusal
    // must leave no property behind and the buffer size unchanged.
    sheet.AddArray(Id("_TooBig"), kShaderPropMatrix, 1023);
    EXPECT_EQ(sheet.FindProperty(Id("_TooBig"), kShaderPropMatrix), -1);
    EXPECT_EQ(sheet.GetValueBytes(), 1047552u);
    EXPECT_TRUE(log.Contains("Property (_TooBig) cannot be added"));
    // Small values still fit, and offsets stay right.
    const float v[4] = {1, 2, 3, 4};
    sheet.SetVector(Id("_StillFits"), v);
    const int index = sheet.FindProperty(Id("_StillFits"), kShaderPropVector);
    ASSERT_GE(index, 0);
    // The 16-byte vector fits in the remaining space and starts right where the 16 arrays end.
    EXPECT_EQ(sheet.GetValueOffset(index), 1047552);
}

TEST(ShaderPropertySheet, BlobRoundTrip)
{
    ShaderPropertySheet empty;
    EXPECT_EQ(empty.GetSerializedSize(), 32u);

    ShaderPropertySheet sheet;
    sheet.SetFloat(Id("_A"), 1.0f);
    const float v[4] = {1, 2, 3, 4};
    sheet.SetVector(Id("_V"), v, kShaderPropFlagGammaColor);
    sheet.SetBuffer(Id("_Buf"), 77);
    sheet.AddTextureProperty(Id("_MainTex"), nullptr);
    // Has to come before writing: the copy never computes its own hashes, yet they are compared
    // below.
    sheet.ComputeHash();
    EXPECT_NE(sheet.GetFullHash(), 0u);
    std::vector<uint8_t> blob(sheet.GetSerializedSize());
    sheet.WriteBlob(blob.data());

    ShaderPropertySheet copy;
    ASSERT_TRUE(copy.ReadBlob(blob.data(), blob.size()));
    EXPECT_EQ(Bounds(copy), Bounds(sheet));
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
    {
        EXPECT_EQ(copy.GetID(i), sheet.GetID(i));
        EXPECT_EQ(copy.GetDescriptor(i), sheet.GetDescriptor(i));
    }
    ASSERT_EQ(copy.GetValueBytes(), sheet.GetValueBytes());
    EXPECT_EQ(std::memcmp(copy.GetValueData(), sheet.GetValueData(), sheet.GetValueBytes()), 0);
    EXPECT_EQ(copy.GetFullHash(), sheet.GetFullHash());
    EXPECT_EQ(copy.GetLayoutHash(), sheet.GetLayoutHash());

    // A truncated blob is refused.
    EXPECT_FALSE(copy.ReadBlob(blob.data(), 40));
    EXPECT_EQ(copy.GetPropertyCount(), 0);
}

TEST(ShaderPropertySheet, CommitPutsPendingAfterTheirType)
{
    DynamicPropertySheet sheet(kMemShader);
    const float a = 1, b = 2, c = 3;
    const float v[4] = {1, 1, 1, 1}, w[4] = {2, 2, 2, 2};
    sheet.SetFloat(Id("_a"), a);
    sheet.SetFloat(Id("_b"), b);
    sheet.SetVector(Id("_v"), v);
    EXPECT_FALSE(sheet.IsDynamic());
    // Added in the opposite order to the final layout, vector before float. The commit must place
    // _c at index 2, after the stored floats, and _w at index 4, after _v, so bound 1 becomes 3
    // and bound 2 becomes 5.
    sheet.AddPending(kShaderPropVector, Id("_w"), w, 0);
    sheet.AddPending(kShaderPropFloat, Id("_c"), &c, 0);
    EXPECT_TRUE(sheet.IsDynamic());
    sheet.CommitPendingProperties();
    EXPECT_FALSE(sheet.IsDynamic());
    EXPECT_EQ(sheet.GetBound(1), 3);
    EXPECT_EQ(sheet.GetBound(2), 5);
    const int order[] = {Id("_a"), Id("_b"), Id("_c"), Id("_v"), Id("_w")};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sheet.GetID(i), order[i]);
    EXPECT_EQ(sheet.GetFloat(2), 3.0f);
    float got[4];
    sheet.GetVector(4, got);
    EXPECT_EQ(got[0], 2.0f);
}

// The source's vector index means nothing in another sheet, so the copy starts at -1 and the
// vector is looked up when next needed. The equal property counts show that it was found and not
// added a second time.
TEST(ShaderPropertySheet, CopyTextureKeepsValuesAndFindsVectorsAgain)
{
    ShaderPropertySheet source;
    ShaderTextureInfo texture;
    texture.ownTextureId = 12;
    texture.width = texture.dataWidth = 64;
    texture.height = texture.dataHeight = 32;
    texture.texelWidth = 1.0f / 64;
    texture.texelHeight = 1.0f / 32;
    const float scale[2] = {2, 2}, offset[2] = {0, 0};
    source.SetTextureWithPlacement(Id("_MainTex"), &texture, scale, offset);

    ShaderPropertySheet dest;
    dest.CopyTextureProperty(Id("_MainTex"), source);
    const int at = dest.FindTexture(Id("_MainTex"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(dest.GetTextureValue(at)->textureId, 12);
    EXPECT_EQ(dest.GetTextureValue(at)->scaleOffsetIndex, -1);
    float v[4];
    StoredVector(dest, "_MainTex_TexelSize", v);
    // Parts 2 and 3 of the texel size hold width and height, after their reciprocals.
    EXPECT_EQ(v[2], 64.0f);
    StoredVector(dest, "_MainTex_ST", v);
    EXPECT_EQ(v[0], 2.0f);
    const float one[2] = {1, 1};
    dest.SetTextureScaleOffset(Id("_MainTex"), one, offset);
    EXPECT_EQ(dest.GetPropertyCount(), source.GetPropertyCount());
    StoredVector(dest, "_MainTex_ST", v);
    EXPECT_EQ(v[0], 1.0f);
}

// The mismatch is logged but does not stop the assignment: the cube texture's id is stored, and
// the declared default name stays.
TEST(ShaderPropertySheet, DimensionMismatchIsReportedAndAssigned)
{
    LogCapture log;
    ShaderPropertySheet sheet;
    ShaderTextureDeclaration declaration;
    declaration.dimension = kTexDim2D;
    declaration.defaultTextureName = "white";
    sheet.AddTextureProperty(Id("_MainTex"), &declaration);
    ShaderTextureInfo cube;
    cube.ownTextureId = 5;
    cube.dimension = kTexDimCube;
    sheet.SetTexture(Id("_MainTex"), &cube);
    EXPECT_TRUE(
        log.Contains("Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match"));
    const ShaderTextureValue* value = sheet.GetTextureValue(sheet.FindTexture(Id("_MainTex")));
    EXPECT_EQ(value->textureId, 5);
    EXPECT_EQ(value->defaultName, Id("white"));
}

TEST(ShaderPropertySheet, HashMatchesAnIndependentMurmurHash2A)
{
    ShaderPropertySheet empty;
    empty.ComputeHash();
    EXPECT_EQ(empty.GetFullHash(), 0u);

    // A separate implementation to compare with, run by python3. It is written with double quotes
    // only, as the helper requires. The tail is mixed in even when it is empty, and the length is
    // mixed in last.
    const char* peer = "import sys\n"
                       "def h(d, s):\n"
                       "    m = 0x5BD1E995; M = 0xFFFFFFFF; x = s\n"
                       "    def mix(x, k):\n"
                       "        k = k * m & M; k ^= k >> 24; k = k * m & M; return (x * m & M) ^ k\n"
                       "    n = len(d) // 4 * 4\n"
                       "    for i in range(0, n, 4): x = mix(x, int.from_bytes(d[i:i+4], \"little\"))\n"
                       "    x = mix(x, int.from_bytes(d[n:], \"little\") if len(d) > n else 0)\n"
                       "    x = mix(x, len(d))\n"
                       "    x ^= x >> 13; x = x * m & M; x ^= x >> 15; return x\n"
                       "d = bytes(range(7)) * 3\n"
                       "print(h(d, 0x9747B28C), h(b\"\", 1))\n";
    const std::string out = Python(peer);
    ASSERT_FALSE(out.empty());
    // 21 bytes give five full words and a tail of one byte; the empty input covers the case with
    // neither.
    std::vector<uint8_t> data;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 7; ++i)
            data.push_back(uint8_t(i));
    const std::string mine = std::to_string(MurmurHash2A(data.data(), data.size(), 0x9747B28Cu)) + " " +
                             std::to_string(MurmurHash2A("", 0, 1));
    EXPECT_EQ(mine, out);

    // And the sheet's own chaining.
    ShaderPropertySheet sheet;
    sheet.SetFloat(Id("_A"), 1.0f);
    sheet.ComputeHash();
    // Each stage seeds the next: ids, then descriptors, which gives the layout hash, then the
    // values for the full hash. One float makes each stage 4 bytes long.
    uint32_t ids[1] = {uint32_t(sheet.GetID(0))}, desc[1] = {sheet.GetDescriptor(0)};
    const uint32_t layout = MurmurHash2A(desc, 4, MurmurHash2A(ids, 4, 0x9747B28Cu));
    EXPECT_EQ(sheet.GetLayoutHash(), layout);
    EXPECT_EQ(sheet.GetFullHash(), MurmurHash2A(sheet.GetValueData(), 4, layout));
}
