// The bundle's asset index and the material texture helpers.
#include "game/network/encoding/KernelErrors.h"
#include "tests/game/services/assets/AssetTestSupport.h"

namespace game_test
{
namespace
{

using zz::game::AssetRef;
using zz::game::BundleAssetIndex;
using zz::game::MaterialTextures;

// Keys are case-sensitive, the earliest item wins, and an unknown key gives an empty string.
TEST(BundleAssetIndexTest, LookupTakesTheFirstItemOfAKey)
{
    BundleAssetIndex index;
    for (auto [asset, key] : {std::pair{"fx_a", "hit"}, std::pair{"fx_b", "hit"}, std::pair{"fx_c", "Hit"}})
        index.items.push_back(std::make_shared<BundleAssetIndex::Item>(BundleAssetIndex::Item{asset, key}));
    EXPECT_EQ(index.Lookup("hit"), "fx_a");
    EXPECT_EQ(index.Lookup("Hit"), "fx_c");
    EXPECT_EQ(index.Lookup("miss"), "");
    // The null goes in second place. "hit" is answered by the first item before reaching it, while
    // "miss" has to walk over it and throws.
    index.items.insert(index.items.begin() + 1, nullptr);
    EXPECT_EQ(index.Lookup("hit"), "fx_a");
    EXPECT_THROW(index.Lookup("miss"), zz::game::NullReferenceError);
}

// Installs a texture table listing two properties for the Toon shader. The global pointer refers
// to a member of this fixture, so TearDown must clear it before the fixture is destroyed.
class MaterialTexturesTest : public AssetTest
{
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        table.entries["Toon"] = {"Toon", {"_MainTex", "_Ramp"}};
        zz::game::SetShaderTextureTable(&table);
    }
    void TearDown() override
    {
        zz::game::SetShaderTextureTable(nullptr);
        AssetTest::TearDown();
    }
    // The ramp parameter hides the member of that name, so passing null really leaves the slot
    // empty.
    std::shared_ptr<FakeMaterial> Material(AssetRef main, AssetRef ramp)
    {
        auto m = std::make_shared<FakeMaterial>("m", "Toon");
        m->textures = {{"_MainTex", main}, {"_Ramp", ramp}};
        return m;
    }
    FakeShaderTextureTable table;
    AssetRef skin = std::make_shared<FakeObject>("skin", "ZazavEngine.Texture2D");
    AssetRef ramp = std::make_shared<FakeObject>("ramp", "ZazavEngine.Texture2D");
    AssetRef eyes = std::make_shared<FakeObject>("eyes", "ZazavEngine.Texture2D");
};

TEST_F(MaterialTexturesTest, RendererCollectsASharedTextureOnce)
{
    FakeRenderer renderer;
    renderer.materials = {Material(skin, ramp), Material(eyes, ramp)};
    std::vector<AssetRef> textures;
    MaterialTextures::CollectFromRenderer(&renderer, &textures);
    // Textures come in material order, then property order, and the ramp shared by both materials
    // appears once.
    EXPECT_EQ(textures, (std::vector<AssetRef>{skin, ramp, eyes}));
    std::vector<AssetRef> all;
    for (auto& m : renderer.materials)
        EXPECT_TRUE(MaterialTextures::Collect(m, &all, true));
    // Collecting directly with true keeps repeats: two materials with two textures each give four
    // entries, the ramp twice.
    EXPECT_EQ(all.size(), 4u);
    // A destroyed renderer is treated as having nothing to collect and does not throw.
    renderer.destroyed = true;
    std::vector<AssetRef> none;
    MaterialTextures::CollectFromRenderer(&renderer, &none);
    EXPECT_TRUE(none.empty());
}

TEST_F(MaterialTexturesTest, CollectWithoutAnEntryOrListIsFalseAndAStaleShaderAddsNothing)
{
    auto m = Material(skin, ramp);
    EXPECT_FALSE(MaterialTextures::Collect(m, nullptr, false));
    auto unlisted = std::make_shared<FakeMaterial>("u", "Unlit");
    std::vector<AssetRef> textures;
    EXPECT_FALSE(MaterialTextures::Collect(unlisted, &textures, false));
    table.stale = "Toon";
    m->shader = "Toon2";
    // The stale entry still counts as found, so the result is true although the list stays empty.
    // Apply returns false in the same situation.
    EXPECT_TRUE(MaterialTextures::Collect(m, &textures, false));
    EXPECT_TRUE(textures.empty());
}

TEST_F(MaterialTexturesTest, ApplyNeedsTheWholePropertyList)
{
    auto m = Material(nullptr, nullptr);
    // One texture for two properties is refused before anything is set, so the set counter stays
    // at 0.
    const std::vector<AssetRef> shortArray{skin};
    EXPECT_FALSE(MaterialTextures::Apply(m, &shortArray));
    EXPECT_FALSE(MaterialTextures::Apply(m, nullptr));
    EXPECT_EQ(m->sets, 0);
    // A longer list is accepted: the first two fill the properties in order and the third is
    // ignored, giving two sets.
    const std::vector<AssetRef> full{skin, ramp, eyes};
    EXPECT_TRUE(MaterialTextures::Apply(m, &full));
    EXPECT_EQ(m->textures["_MainTex"], skin);
    EXPECT_EQ(m->textures["_Ramp"], ramp);
    EXPECT_EQ(m->sets, 2);
    table.stale = "Toon";
    m->shader = "Other";
    EXPECT_FALSE(MaterialTextures::Apply(m, &full));
    EXPECT_EQ(m->sets, 2);
}

} // namespace
} // namespace game_test
