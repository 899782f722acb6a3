/*
 * Exercises free functions that turn settings, mesh data, property sheets and shader stages into
 * the values or calls the renderer uses. Table-driven cases cover HDR decoding and the realtime GI
 * decision; the mesh cases write through one bridge and read back through its counterpart. A
 * recording device captures the render target setups, so the binding case can inspect what reached
 * the device. The last case collects parameters from two shader stages into one byte buffer and
 * compares each slice with what its stage writes alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/GraphicsBridges.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/Renderers/SettingsTestSupport.h"
#include "tests/support/objects/TestObjectWorld.h"

typedef SettingsTest GraphicsBridgesTest;

TEST(GraphicsBridges, HDRDecodeValuesByEncodingAndColorSpace)
{
    struct Case
    {
        int encoding;
        bool linear;
        float x, y, z, w;
    };
    // The linear-space scales are the gamma ones raised to 2.2: 5^2.2 is about 34.493 and 2^2.2
    // about 4.595. Encodings 3, 0 and -1 have no scaling of their own and give the identity (1, 1,
    // 0, 0).
    const Case cases[] = {
        {5, true, 34.493244f, 2.2f, 0, 1}, {2, false, 5, 1, 0, 1},  {1, true, 4.5947938f, 1, 0, 0},
        {7, false, 2, 1, 0, 0},            {4, true, 2, 1, -1, 0},  {4, false, 2, 1, -1, 0},
        {3, false, 1, 1, 0, 0},            {0, true, 1, 1, 0, 0},   {-1, true, 1, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        const Vector4f v = GetHDRDecodeValues(c.encoding, c.linear);
        EXPECT_EQ(v.x, c.x) << c.encoding << c.linear;
        EXPECT_EQ(v.y, c.y) << c.encoding << c.linear;
        EXPECT_EQ(v.z, c.z) << c.encoding << c.linear;
        EXPECT_EQ(v.w, c.w) << c.encoding << c.linear;
    }
}

TEST(GraphicsBridges, HDRDecodeValuesForAnIntensity)
{
    // A gamma-space 0.5 is about 0.214 in linear space.
    EXPECT_NEAR(GetHDRDecodeValuesForIntensity(0, false, 1, 0.5f).x, 0.21404f, 1e-4f);
    // With the third argument 0 the intensity is taken as it is; the call above passes 1 and gets
    // the converted value.
    EXPECT_EQ(GetHDRDecodeValuesForIntensity(0, false, 0, 0.5f).x, 0.5f);
    // The intensity multiplies the scale of the encoding: 2 * 0.75 = 1.5. In linear space that
    // product is raised as a whole, not the scale alone.
    EXPECT_EQ(GetHDRDecodeValuesForIntensity(1, false, 0, 0.75f).x, 1.5f);
    EXPECT_NEAR(GetHDRDecodeValuesForIntensity(1, true, 0, 0.75f).x, 2.4410f, 1e-3f); // 1.5^2.2
    EXPECT_EQ(GetHDRDecodeValuesForIntensity(5, false, 0, 2.0f).x, 10.0f);
    EXPECT_NEAR(GetHDRDecodeValuesForIntensity(5, true, 0, 1.0f).x, 34.493244f, 1e-4f);
    EXPECT_EQ(GetHDRDecodeValuesForIntensity(5, true, 0, 1.0f).y, 2.2f);
    // An encoding without a case of its own drops the intensity too: 3.0 goes in and 1 comes out.
    EXPECT_EQ(GetHDRDecodeValuesForIntensity(9, true, 0, 3.0f).x, 1.0f);
}

TEST(GraphicsBridges, RealtimeGIOnlyWhenTheEnvironmentNeedsIt)
{
    struct Case
    {
        bool realtime, baked;
        uint32_t mode;
        bool expected;
    };
    // With both kinds of lightmaps enabled the mode decides: 1 gives no realtime GI, 0 gives it.
    // Without baked lightmaps mode 1 no longer matters, and with realtime switched off the answer
    // is false for either baked setting.
    const Case cases[] = {{true, true, 1, false}, {true, true, 0, true},   {true, false, 1, true},
                          {false, false, 0, false}, {false, true, 0, false}};
    for (const Case& c : cases)
    {
        GISettings s;
        s.m_EnableRealtimeLightmaps = c.realtime;
        s.m_EnableBakedLightmaps = c.baked;
        s.m_EnvironmentLightingMode = c.mode;
        EXPECT_EQ(UsesRealtimeGI(s), c.expected) << c.realtime << c.baked << c.mode;
    }
}

TEST(GraphicsBridges, BarycentricCoordinatesOnEveryProjection)
{
    // Triangles facing each axis, so each projection is taken.
    const Vector3f triangles[][3] = {
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{1, 2, 3}, {4, 0, 1}, {2, 5, -1}},
    };
    for (const auto& t : triangles)
    {
        // The weights sum to 1, so the point lies in the triangle's plane and its barycentric
        // coordinates must be these same numbers. For the last triangle, whose normal (14, 10, 11)
        // leans towards all three axes, the point is (2.8, 1.9, 0.8).
        const float wa = 0.2f, wb = 0.5f, wc = 0.3f;
        const Vector3f p = t[0] * wa + t[1] * wb + t[2] * wc;
        const Vector3f uvw = TriangleBarycentric(t[0], t[1], t[2], p);
        EXPECT_NEAR(uvw.x, wa, 1e-5f);
        EXPECT_NEAR(uvw.y, wb, 1e-5f);
        EXPECT_NEAR(uvw.z, wc, 1e-5f);
        // The second vertex must put its full weight in y, which fixes the order of the result to
        // the order of the vertex arguments.
        const Vector3f corner = TriangleBarycentric(t[0], t[1], t[2], t[1]);
        EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    }
}

TEST(GraphicsBridges, SheetLookupsStayInTheirOwnRange)
{
    ShaderPropertySheet sheet;
    const float vector[4] = {1, 2, 3, 4};
    const float matrix[16] = {};
    // The ids are arbitrary but differ by kind, so a lookup that strayed into another kind's range
    // would return a slot instead of -1.
    sheet.SetFloat(11, 1.0f);
    sheet.SetFloat(12, 2.0f);
    sheet.SetVector(21, vector);
    sheet.SetMatrix(31, matrix);
    EXPECT_GE(LookUpFloatSlot(sheet, 12), 0);
    EXPECT_EQ(sheet.GetFloat(sheet.FindProperty(12, kShaderPropFloat)), 2.0f);
    // A slot is the offset of the value in the sheet's storage, not the property's index, so it
    // has to go through GetValueOffset before the two can be compared.
    EXPECT_EQ(LookUpFloatSlot(sheet, 12), sheet.GetValueOffset(sheet.FindProperty(12, kShaderPropFloat)));
    EXPECT_EQ(LookUpVectorSlot(sheet, 12), -1);
    EXPECT_EQ(LookUpMatrixSlot(sheet, 12), -1);
    EXPECT_GE(LookUpVectorSlot(sheet, 21), 0);
    EXPECT_EQ(LookUpFloatSlot(sheet, 21), -1);
    EXPECT_EQ(LookUpMatrixSlot(sheet, 31), sheet.FindMatrix(31));
    EXPECT_EQ(LookUpVectorSlot(sheet, 99), -1);
}

TEST_F(GraphicsBridgesTest, SetIndicesOnEverySubmeshLeavesOne)
{
    Mesh* mesh = NewTestObject<Mesh>();
    std::vector<Vector3f> positions(6, Vector3f(0, 0, 0));
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i].x = float(i);
    ASSERT_TRUE(mesh->SetVertices(positions.data(), uint32_t(positions.size())));
    mesh->SetSubMeshCount(3, false);
    // The triangles share vertices on purpose: nine indices come back from six vertices, so the
    // bridge must join the lists without merging duplicates.
    const int32_t each[3][3] = {{0, 1, 2}, {1, 2, 3}, {3, 4, 5}};
    for (int s = 0; s < 3; ++s)
        ASSERT_TRUE(SetIndicesArray(*mesh, s, 0, each[s], 3, true));
    // Submesh -1 reads all submeshes joined in order, here 3 * 3 = 9 indices.
    EXPECT_EQ(GetTrianglesArray(*mesh, -1).size(), 9u);
    EXPECT_EQ(GetTrianglesArray(*mesh, 1), (std::vector<int32_t>{1, 2, 3}));

    const int32_t all[] = {5, 4, 3, 2, 1, 0};
    // Writing to submesh -1 replaces the whole index set and collapses the three submeshes into
    // one. The descending order shows that the indices are stored as given.
    ASSERT_TRUE(SetIndicesArray(*mesh, -1, 0, all, 6, true));
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(GetIndicesArray(*mesh, 0), (std::vector<int32_t>(all, all + 6)));
    EXPECT_EQ(GetTrianglesArray(*mesh, -1), (std::vector<int32_t>(all, all + 6)));
}

TEST_F(GraphicsBridgesTest, ChannelArraysReachTheirSetters)
{
    Mesh* mesh = NewTestObject<Mesh>();
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The arguments after the channel are the 32-bit colour flag, the number of components, the
    // data and the element count.
    SetArrayForChannel(*mesh, kScriptChannelVertex, false, 3, positions, 3);
    EXPECT_EQ(mesh->GetVertexCount(), 3u);
    const float uv3[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const uint32_t before = mesh->GetChannelMask();
    // A texture-coordinate dimension outside 2..4 does nothing.
    SetArrayForChannel(*mesh, kScriptChannelTexCoord0 + 1, false, 1, uv3, 3);
    EXPECT_EQ(mesh->GetChannelMask(), before);
    SetArrayForChannel(*mesh, kScriptChannelTexCoord0 + 1, false, 3, uv3, 3);
    EXPECT_NE(mesh->GetChannelMask(), before);
    // The channel was stored with three components and is read with two, so each element shrinks
    // to 8 bytes and the third component is dropped. Byte 8 is then the start of the second
    // vertex, (1, 0).
    ScriptChannelArray uv = GetAllocArrayFromChannel(*mesh, kScriptChannelTexCoord0 + 1, false, 2);
    ASSERT_FALSE(uv.IsNull());
    EXPECT_EQ(uv.elementSize, 8u);
    ASSERT_EQ(uv.count, 3u);
    float second[2];
    std::memcpy(second, uv.bytes.data() + 8, 8);
    EXPECT_EQ(second[0], 1.0f);
    EXPECT_EQ(second[1], 0.0f);
    // One component is outside the allowed range for reading as well, and this channel was never
    // written; the result is a null array.
    EXPECT_TRUE(GetAllocArrayFromChannel(*mesh, kScriptChannelTexCoord0, false, 1).IsNull());
    ScriptChannelArray positions4 = GetAllocArrayFromChannel(*mesh, kScriptChannelVertex, false, 3);
    ASSERT_EQ(positions4.bytes.size(), 36u);
    float third[3];
    // Three floats make 12 bytes per vertex, so the third vertex, (0, 1, 0), starts at byte 24 of
    // 36.
    std::memcpy(third, positions4.bytes.data() + 24, 12);
    EXPECT_EQ(third[1], 1.0f);

    // Red, green and blue, each opaque, four bytes per vertex.
    const uint8_t colors[12] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    SetArrayForChannel(*mesh, kScriptChannelColor, true, 4, colors, 3);
    uint8_t back[12] = {};
    mesh->GetColors32(back);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 12), std::vector<uint8_t>(colors, colors + 12));
    ScriptChannelArray color32 = GetAllocArrayFromChannel(*mesh, kScriptChannelColor, true, 4);
    EXPECT_EQ(color32.elementSize, 4u);
    EXPECT_EQ(color32.bytes, std::vector<uint8_t>(colors, colors + 12));
    // Without the 32-bit flag the same colours come back as four floats, 16 bytes each, even
    // though 0 components were asked for. Byte 16 starts the green vertex, whose 255 becomes 1.0.
    ScriptChannelArray colorFloat = GetAllocArrayFromChannel(*mesh, kScriptChannelColor, false, 0);
    ASSERT_EQ(colorFloat.elementSize, 16u);
    float green[4];
    std::memcpy(green, colorFloat.bytes.data() + 16, 16);
    EXPECT_EQ(green[1], 1.0f);
    EXPECT_EQ(green[0], 0.0f);
}

namespace
{
// Keeps a copy of every setup it receives, so a test can inspect the calls after they return. The
// base class still runs first, because GetActiveRenderColorSurface has to report the bound
// surfaces.
class TargetRecordingDevice : public NullGfxDevice
{
public:
    void SetRenderTargets(const RenderSurfaceSetup& setup) override
    {
        NullGfxDevice::SetRenderTargets(setup);
        setups.push_back(setup);
    }
    std::vector<RenderSurfaceSetup> setups;
};
} // namespace

TEST(GraphicsBridges, BindRenderTargetsMakesOneSetupOfAtMostEightColours)
{
    TargetRecordingDevice device;
    RenderSurfaceBase surfaces[10] = {};
    RenderSurfaceBase* colors[10];
    for (int i = 0; i < 10; ++i)
        colors[i] = &surfaces[i];
    RenderSurfaceBase depth = {};
    BindRenderTargets(device, 2, colors, &depth, 3, 4, 5);
    // Ten surfaces are offered and the count is cut to 8; the last two are dropped without failing
    // the call.
    BindRenderTargets(device, 10, colors, nullptr, 0, -1, 0);
    ASSERT_EQ(device.setups.size(), 2u);
    const RenderSurfaceSetup& two = device.setups[0];
    EXPECT_EQ(two.colorCount, 2);
    EXPECT_EQ(two.color[1], colors[1]);
    // Colour slots past the count stay null, so no stale surface is left behind in the setup.
    EXPECT_EQ(two.color[2], nullptr);
    EXPECT_EQ(two.depth, &depth);
    EXPECT_EQ(two.mipLevel, 3);
    EXPECT_EQ(two.cubemapFace, 4);
    EXPECT_EQ(two.depthSlice, 5);
    EXPECT_EQ(device.setups[1].colorCount, 8);
    EXPECT_EQ(device.setups[1].color[7], colors[7]);
    EXPECT_EQ(device.GetActiveRenderColorSurface(7), colors[7]);
}

// Two stages write into one buffer that already holds bytes and must grow;
// each stage's values read back as that stage alone writes them.
TEST_F(GraphicsBridgesTest, ProgramParametersOfAllStagesShareOneBuffer)
{
    // The sheets are keyed by these indices while the parameters are added by name; both must come
    // from the same strings for the values to be found.
    const int a = FastPropertyName("_BridgeA").index, b = FastPropertyName("_BridgeB").index;
    ShaderLab::SubProgram vertex("Test", 0, "", 0, nullptr, ShaderKeywordMask());
    vertex.GetParams().AddVectorParam("_BridgeA", 0, 0, 0, 4, -1, nullptr);
    vertex.GetParams().Finalize();
    ShaderLab::SubProgram fragment("Test", 0, "", 0, nullptr, ShaderKeywordMask());
    fragment.GetParams().AddVectorParam("_BridgeB", 0, 64, 0, 4, -1, nullptr);
    fragment.GetParams().Finalize();
    ShaderPropertySheet material;
    const float va[4] = {1, 2, 3, 4};
    // One value lives in the material and the other in the context's properties, so both sources
    // have to be consulted.
    material.SetVector(a, va);
    ShaderPassContext context;
    const float vb[4] = {5, 6, 7, 8};
    context.properties.SetVector(b, vb);

    ShaderLab::SubProgram* stages[kShaderTypeCount] = {};
    stages[kShaderVertex] = &vertex;
    stages[kShaderFragment] = &fragment;
    std::vector<uint8_t> buffer(3, 0xEE);
    // Asks for a capacity with no room to spare, so appending reallocates. A data pointer taken
    // before the last growth would then dangle, which is what the range checks below look for.
    buffer.shrink_to_fit();
    GpuProgramParamSet* params[kShaderTypeCount];
    GpuProgram* programs[kShaderTypeCount];
    const uint8_t* data[kShaderTypeCount];
    // The data pointers refer into the buffer, so they are good only until it is next resized.
    CollectProgramParameters(buffer, params, programs, data, stages, &material, context);
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        SCOPED_TRACE(i);
        if (stages[i] == nullptr)
        {
            EXPECT_EQ(params[i], nullptr);
            EXPECT_EQ(data[i], nullptr);
            continue;
        }
        EXPECT_EQ(params[i], &stages[i]->GetParams());
        EXPECT_EQ(programs[i], nullptr) << "no GPU program made yet";
        // The reference starts from an empty vector: the slice in the shared buffer must hold the
        // same bytes although it begins at another offset.
        std::vector<uint8_t> alone;
        stages[i]->GetParams().WriteValues(&material, &context.properties, alone);
        ASSERT_FALSE(alone.empty());
        ASSERT_GE(data[i], buffer.data() + 3);
        ASSERT_LE(data[i] + alone.size(), buffer.data() + buffer.size());
        EXPECT_EQ(std::memcmp(data[i], alone.data(), alone.size()), 0);
    }
    // The vertex values begin directly behind the three bytes already there, with no padding
    // between.
    EXPECT_EQ(data[kShaderVertex], buffer.data() + 3);
}
