/*
 * Checks the graphics settings object: its built-in shader slots, its serialized layout, the
 * warm-up of preloaded variant collections and the default sprite material. Settings are changed
 * through the references the getters return, then observed after a reset, a write and read through
 * a byte buffer, or a preload. The preload case first installs its object as the current settings,
 * because the start-up function takes no argument.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "tests/Runtime/Renderers/SettingsTestSupport.h"
#include "tests/support/objects/TestObjectWorld.h"

typedef SettingsTest GraphicsSettingsTest;

namespace
{
// Lists the direct children in stored order and does not descend into them, so nested fields
// cannot disturb the comparison.
std::vector<std::string> ChildNames(TypeTreeIterator node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(child.Name());
    return names;
}
} // namespace

TEST_F(GraphicsSettingsTest, DisabledBuiltinSettingHasNoShaderAndUnknownTypesGiveDeferred)
{
    GraphicsSettings* g = NewTestObject<GraphicsSettings>();
    g->Reset();
    Shader* shader = NewTestObject<Shader>();
    for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
    {
        BuiltinShaderSettings& s = g->GetBuiltinShaderSettings(type);
        EXPECT_EQ(s.m_Mode, 1);
        s.m_Shader = PPtr<Shader>(shader);
        EXPECT_EQ(s.GetShaderInstanceID(), shader->GetInstanceID());
        // Mode 0 hides the shader without clearing the reference: the id reads as 0 here, and the
        // same shader is back once Reset restores the mode.
        s.m_Mode = 0;
        EXPECT_FALSE(s.IsEnabled());
        EXPECT_EQ(s.GetShaderInstanceID(), 0);
    }
    g->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Mode = 2;
    // Comparing addresses shows that an unknown type gets the deferred slot itself, not a copy.
    // With eight types, 8 is the first value past the end, and -1 covers the other side.
    for (int type : {9, 8, -1})
        EXPECT_EQ(&g->GetBuiltinShaderSettings(type), &g->GetBuiltinShaderSettings(kBuiltinShaderDeferred));
    EXPECT_NE(&g->GetBuiltinShaderSettings(kBuiltinShaderLensFlare),
              &g->GetBuiltinShaderSettings(kBuiltinShaderDeferred));

    // Reset restores the modes and tiers, keeps the references.
    g->GetTierSettings(1).renderingPath = 3;
    g->GetTierSettings(1).useCascadedShadowMaps = true;
    g->Reset();
    EXPECT_EQ(g->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Mode, 1);
    EXPECT_EQ(g->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).GetShaderInstanceID(), shader->GetInstanceID());
    EXPECT_EQ(g->GetTierSettings(1).renderingPath, 0);
    EXPECT_FALSE(g->GetTierSettings(1).useCascadedShadowMaps);
}

TEST_F(GraphicsSettingsTest, StoredOrderPutsDepthNormalsBeforeMotionVectors)
{
    GraphicsSettings* g = NewTestObject<GraphicsSettings>();
    g->Reset();
    TypeTree tree;
    BuildTypeTree(*g, tree, 0);
    const std::vector<std::string> expected = {
        "m_Deferred",          "m_DeferredReflections", "m_ScreenSpaceShadows",   "m_LegacyDeferred",
        "m_DepthNormals",      "m_MotionVectors",       "m_LightHalo",            "m_LensFlare",
        "m_AlwaysIncludedShaders", "m_PreloadedShaders", "m_SpritesDefaultMaterial", "m_TierSettings_Tier1",
        "m_TierSettings_Tier2", "m_TierSettings_Tier3"};
    EXPECT_EQ(ChildNames(tree.Root()), expected);
    EXPECT_EQ(tree.Root().Node().version, 9);

    // Stream round trip: each setting lands back in its own slot.
    for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
        g->GetBuiltinShaderSettings(type).m_Mode = 10 + type;
    g->GetTierSettings(2).renderingPath = 3;
    g->GetTierSettings(2).useCascadedShadowMaps = true;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*g, bytes, 0);
    // Eight settings of 4 + 12 bytes, two empty arrays, a reference, three tiers.
    EXPECT_EQ(bytes.size(), size_t(8 * 16 + 4 + 4 + 12 + 3 * 8));
    int32_t fifth;
    // The settings take 16 bytes each and start with their mode, so the fifth mode is at byte 64.
    // Reading it raw checks the stored position, which a round trip alone would not reveal.
    std::memcpy(&fifth, bytes.data() + 4 * 16, 4);
    EXPECT_EQ(fifth, 10 + kBuiltinShaderDepthNormals);
    GraphicsSettings* read = NewTestObject<GraphicsSettings>();
    ReadObjectFromBuffer(*read, bytes, 0);
    for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
        EXPECT_EQ(read->GetBuiltinShaderSettings(type).m_Mode, 10 + type);
    EXPECT_EQ(read->GetTierSettings(2).renderingPath, 3);
    EXPECT_TRUE(read->GetTierSettings(2).useCascadedShadowMaps);
}

TEST_F(GraphicsSettingsTest, PreloadSkipsUnresolvedCollectionsAndWarmsTheRest)
{
    GraphicsSettings* g = NewTestObject<GraphicsSettings>();
    g->Reset();
    SetGraphicsSettings(g);
    ShaderVariantCollection* first = NewTestObject<ShaderVariantCollection>();
    ShaderVariantCollection* last = NewTestObject<ShaderVariantCollection>();
    Shader* notACollection = NewTestObject<Shader>();
    g->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(first));
    // One id that names no object and one that names an object of the wrong type stand between the
    // two real collections. The last one is warmed only if the loop skips the bad entries instead
    // of stopping at them.
    g->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(-123457));
    g->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(notACollection->GetInstanceID()));
    g->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(last));
    // The graphics start-up path.
    WarmUpPreloadedShaderVariants();
    EXPECT_TRUE(first->IsWarmedUp());
    EXPECT_TRUE(last->IsWarmedUp());

    ShaderVariantCollection* again = NewTestObject<ShaderVariantCollection>();
    g->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(again));
    // A second pass must pick up a collection added after the first; having preloaded once does
    // not end the work.
    g->PreloadShaders();
    EXPECT_TRUE(again->IsWarmedUp());
}

TEST_F(GraphicsSettingsTest, DefaultSpriteMaterialUnlessAskedForNone)
{
    GraphicsSettings* g = NewTestObject<GraphicsSettings>();
    // No object has to exist behind 4242: the getter hands back the stored id without needing the
    // material.
    g->SetSpritesDefaultMaterial(PPtr<Material>(4242));
    EXPECT_EQ(g->GetDefaultSpriteMaterial(false), 4242);
    EXPECT_EQ(g->GetDefaultSpriteMaterial(true), 0);
}
