/*
 * Checks where a shader property's value comes from when a material sheet, a global sheet, the
 * device's built-in values or a fixed default could supply it. The fixture's tests fill some of
 * these, resolve by name id and compare both the value and the reported source, since a default
 * can equal a real value. The fixture also installs a provider of default texture ids and takes it
 * out again. The last test follows the global pass context from creation through copying to
 * destruction.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

using namespace ShaderLab;

namespace
{
int Id(const char* name)
{
    return PropertyNameToID(name);
}

// The dimension is part of the id, so a test can tell which default was picked; 12 and 55, used
// for real textures, lie well away from it.
int DefaultTexture(int dimension)
{
    return 900 + dimension;
}

class PropertyResolution : public testing::Test
{
protected:
    void SetUp() override { SetDefaultTextureIdProvider(&DefaultTexture); }
    void TearDown() override { SetDefaultTextureIdProvider(nullptr); }

    NullGfxDevice device;
    ShaderPropertySheet material;
    ShaderPropertySheet global;
};
} // namespace

TEST_F(PropertyResolution, MaterialThenGlobalThenDefault)
{
    material.SetFloat(Id("_Both"), 1.0f);
    global.SetFloat(Id("_Both"), 2.0f);
    global.SetFloat(Id("_GlobalOnly"), 3.0f);
    ResolvedProperty r;
    EXPECT_EQ(*ResolveFloatProperty(&material, &global, Id("_Both"), r, &device), 1.0f);
    EXPECT_EQ(r.source, kSourceMaterial);
    EXPECT_EQ(*ResolveFloatProperty(&material, &global, Id("_GlobalOnly"), r, &device), 3.0f);
    EXPECT_EQ(r.source, kSourceGlobal);
    EXPECT_EQ(*ResolveFloatProperty(&material, &global, Id("_Nowhere"), r, &device), 0.0f);
    EXPECT_EQ(r.source, kSourceNone);
    // An id of -1 still yields a readable zero, not a null pointer; the source alone tells it
    // apart from a name that no sheet holds.
    EXPECT_EQ(*ResolveFloatProperty(&material, &global, -1, r, &device), 0.0f);
    EXPECT_EQ(r.source, kSourceInvalidName);

    const float* m = ResolveMatrixProperty(&material, &global, Id("_NoMatrix"), r, &device);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[1], 0.0f);
    EXPECT_EQ(ResolveBufferProperty(&material, &global, Id("_NoBuffer"), r, &device), nullptr);

    // An array reports its length.
    global.SetArray(Id("_Arr"), kShaderPropVector, nullptr, 16, 3);
    ResolveVectorProperty(&material, &global, Id("_Arr"), r, &device);
    EXPECT_EQ(r.arraySize, 3);
}

TEST_F(PropertyResolution, BuiltinsComeFromTheDevice)
{
    device.GetBuiltinValues().vectors[37].y = 42.0f;
    ResolvedProperty r;
    const float* v = ResolveVectorProperty(&material, &global, Id("zazav_WorldTransformParams"), r, &device);
    EXPECT_EQ(v[1], 42.0f);
    EXPECT_EQ(r.source, kSourceBuiltin);
    // No value is set for these two names: the array length belongs to the built-in itself.
    ResolveVectorProperty(&material, &global, Id("zazav_LightColor"), r, &device);
    EXPECT_EQ(r.arraySize, 8);
    ResolveMatrixProperty(&material, &global, Id("zazav_WorldToShadow"), r, &device);
    EXPECT_EQ(r.arraySize, 4);
    EXPECT_EQ(r.source, kSourceBuiltin);
}

TEST_F(PropertyResolution, TexturesNeedAMatchingDimension)
{
    // The name "bump" leads to slot 7, where values[0] is the texture id and values[1] the
    // dimension that a request is compared with.
    const int bumpSlot = 7;
    device.GetBuiltinValues().textures[bumpSlot].values[0] = 55;
    device.GetBuiltinValues().textures[bumpSlot].values[1] = kTexDim2D;

    ResolvedTexture t = ResolveTextureProperty(&material, &global, Id("bump"), kTexDim2D, &device);
    EXPECT_EQ(t.textureId, 55);
    EXPECT_EQ(t.source, kSourceBuiltin);
    // Wrong dimension: the sheets, then the default of the dimension.
    t = ResolveTextureProperty(&material, &global, Id("bump"), kTexDimCube, &device);
    EXPECT_EQ(t.textureId, 900 + kTexDimCube);
    EXPECT_EQ(t.source, kSourceNone);
    t = ResolveTextureProperty(&material, &global, Id("bump"), kTexDimAny, &device);
    EXPECT_EQ(t.textureId, 55);

    material.SetTextureFromTextureID(Id("_MainTex"), 12, 4, 4, 0.25f, 0.25f);
    t = ResolveTextureProperty(&material, &global, Id("_MainTex"), kTexDim2D, &device);
    EXPECT_EQ(t.textureId, 12);
    EXPECT_EQ(t.source, kSourceMaterial);
    // The sheet does hold id 12, but not as a 3D texture, so it is passed over and the default
    // answers.
    t = ResolveTextureProperty(&material, &global, Id("_MainTex"), kTexDim3D, &device);
    EXPECT_EQ(t.textureId, 900 + kTexDim3D);

    // An empty entry whose default is a built-in texture falls back to it.
    ShaderTextureDeclaration declaration;
    declaration.defaultTextureName = "bump";
    global.AddTextureProperty(Id("_BumpMap"), &declaration);
    // Nothing was assigned to _BumpMap, so its declared default name leads on to slot 7, and the
    // source is the built-in one although the global sheet knows the name.
    t = ResolveTextureProperty(&material, &global, Id("_BumpMap"), kTexDim2D, &device);
    EXPECT_EQ(t.textureId, 55);
    EXPECT_EQ(t.source, kSourceBuiltin);
    EXPECT_EQ(ResolveTextureProperty(&material, &global, -1, kTexDim2D, &device).textureId, 900 + kTexDim2D);
}

TEST(ShaderPassContext, GlobalContextLifetimeAndCopies)
{
    CreateGlobalShaderPassContext();
    ShaderPassContext* context = GetGlobalShaderPassContextPtr();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->stencilEnabled);
    EXPECT_FALSE(context->jobifiedRendering);
    EXPECT_EQ(context->keywords.Count(), 0);
    EXPECT_EQ(context->properties.GetPropertyCount(), 0);
    context->properties.SetFloat(PropertyNameToID("_GlobalTime"), 2.0f);
    context->keywords.Enable(3);

    ShaderPassContext copy(*context);
    EXPECT_TRUE(copy.keywords.IsEnabled(3));
    copy.properties.SetFloat(PropertyNameToID("_GlobalTime"), 5.0f);
    // The copy has its own values: writing 5 there leaves 2 here. Position 0 is right because this
    // sheet was empty before its one float was set.
    EXPECT_EQ(context->properties.GetFloat(0), 2.0f);
    DestroyGlobalShaderPassContext();
    EXPECT_EQ(GetGlobalShaderPassContextPtr(), nullptr);
}
