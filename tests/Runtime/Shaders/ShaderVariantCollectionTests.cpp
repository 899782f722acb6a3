// Variant collections: warming listed variants up once, skipping what
// cannot be warmed, and their stored form.

#include "tests/Runtime/Shaders/ShaderAssetFixture.h"

using namespace shader_asset_fixture;

namespace
{
// GetOrCreate registers a keyword on first use, so a test may list names that no shader has
// declared.
ShaderVariantInfo Variant(int passType, std::initializer_list<const char*> keywords)
{
    ShaderVariantInfo v;
    v.passType = passType;
    for (const char* k : keywords)
        v.keywords.Enable(ShaderKeywordRegistry::GetOrCreate(k));
    return v;
}

typedef ShaderAssetTest ShaderVariantCollectionTest;

TEST_F(ShaderVariantCollectionTest, AnEmptyCollectionTouchesNoDevice)
{
    ShaderVariantCollection* collection = NewTestObject<ShaderVariantCollection>();
    collection->WarmUp();
    // Warming nothing still sets the flag, but it begins no frame, makes no dynamic vertex buffer
    // and binds no shaders.
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_EQ(device.GetDynamicVBOIfExists(), nullptr);
    EXPECT_EQ(device.setShadersCalls, 0);
}

TEST_F(ShaderVariantCollectionTest, VariantsWarmUpOnceAndUnknownPassTypesAreSkipped)
{
    Shader* shader = Load(OnePassShader("Test/Warm")); // light mode Always (0)
    ShaderVariantCollection* collection = NewTestObject<ShaderVariantCollection>();
    auto& variants = collection->GetShaders()[PPtr<Shader>(shader->GetInstanceID())].variants;
    variants.push_back(Variant(0, {"WARM_KW"}));
    variants.push_back(Variant(13, {}));
    variants.push_back(Variant(-1, {}));
    variants.push_back(Variant(4, {})); // no ForwardBase pass
    // This test creates no object under this id, so the variant has no shader to warm and must be
    // passed over.
    collection->GetShaders()[PPtr<Shader>(987654)].variants.push_back(Variant(0, {}));
    collection->WarmUp();
    // Of the five variants listed, just the first one matches a pass, which gives one shader
    // binding and one draw of three vertices.
    EXPECT_EQ(device.setShadersCalls, 1);
    EXPECT_EQ(device.Recorder().draws.size(), 1u);
    EXPECT_EQ(device.Recorder().draws[0].vertexCount, 3u);
    EXPECT_EQ(device.Recorder().draws[0].stride, 60u);
    EXPECT_FALSE(device.IsInsideFrame()); // the frame it began is ended
    collection->WarmUp();
    // The count stays at 1 because a collection that is already warmed up does nothing on a second
    // call.
    EXPECT_EQ(device.setShadersCalls, 1);
    // The global context is untouched.
    EXPECT_FALSE(GetGlobalShaderPassContextPtr()->keywords.IsEnabled(ShaderKeywordRegistry::GetOrCreate("WARM_KW")));
}

TEST_F(ShaderVariantCollectionTest, MasksAreStoredAsSortedNames)
{
    Shader* shader = Load(OnePassShader("Test/Stored"));
    ShaderVariantCollection* collection = NewTestObject<ShaderVariantCollection>();
    collection->GetShaders()[PPtr<Shader>(shader->GetInstanceID())].variants.push_back(
        Variant(4, {"SPOT", "DIRECTIONAL"}));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*collection, bytes, 0);
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The keywords were enabled as SPOT, then DIRECTIONAL, yet are stored the other way round: the
    // stored text follows name order, not the order of enabling.
    EXPECT_NE(text.find("DIRECTIONAL SPOT"), std::string::npos);

    ShaderVariantCollection* back = NewTestObject<ShaderVariantCollection>();
    ReadObjectFromBuffer(*back, bytes, 0);
    ASSERT_EQ(back->GetShaders().size(), 1u);
    const auto& read = back->GetShaders().begin()->second.variants;
    ASSERT_EQ(read.size(), 1u);
    // Compares the masks rather than the text, so the names read back must resolve to the same
    // registry entries.
    EXPECT_TRUE(read[0].keywords == Variant(4, {"DIRECTIONAL", "SPOT"}).keywords);
    EXPECT_EQ(read[0].passType, 4);
    // The warmed state does not come from the stored data, so a collection that was read in still
    // has to be warmed.
    EXPECT_FALSE(back->IsWarmedUp());
}
} // namespace
