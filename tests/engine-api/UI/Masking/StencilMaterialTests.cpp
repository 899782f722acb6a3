// The stencil material cache: what comes back unchanged, one shared and
// counted variant per combination, the properties and alpha clip a variant
// carries, a base lacking a property, and ClearAll.

#include <string>

#include "engine-api/Material.h"
#include "engine-api/UI/StencilMaterial.h"
#include "tests/engine-api/UI/Masking/MaskingFixture.h"

namespace
{
using masking_test::Node;
using masking_scene::MakeMaterial;
using masking_scene::MaterialOf;
using masking_scene::Value;
using ZazavEngine::Material;
using ZazavEngine::Rendering::ColorWriteMask;
using ZazavEngine::Rendering::CompareFunction;
using ZazavEngine::Rendering::StencilOp;
using ZazavEngine::UI::StencilMaterial;
using M = StencilMaterial;

class StencilMaterialTest : public masking_test::MaskingTest
{
protected:
    void SetUp() override
    {
        MaskingTest::SetUp();
        base = MakeMaterial("Base", masking_test::AllStencilProperties());
    }
    // Counts cached variants, not their uses: two equal adds make one entry.
    int32_t Entries() { return StencilMaterial::Entries()->get_Count(); }
    Material* base = nullptr;
};

TEST_F(StencilMaterialTest, NoStencilAndAllColoursIsTheBaseAndNothingIsCounted)
{
    // Zero and negative ids behave alike: with Keep, Always and every colour written, there is
    // nothing for a variant to change.
    for (const int32_t id : {0, -3})
        EXPECT_EQ(M::Add(base, id, StencilOp::Keep, CompareFunction::Always, ColorWriteMask::All), base) << id;
    EXPECT_EQ(M::Add(nullptr, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All), nullptr);
    EXPECT_EQ(Entries(), 0);
    // The base never entered the cache, so removing it destroys nothing. A caller can therefore
    // hand back whatever Add returned without asking whether it was a variant.
    M::Remove(base);
    M::Remove(nullptr);
    EXPECT_TRUE(S().destroyed.empty());
    EXPECT_EQ(M::Add(base, 1), nullptr); // the obsolete form
}

TEST_F(StencilMaterialTest, EqualAddsShareOneVariantUntilTheLastRemove)
{
    Material* a = M::Add(base, 0, StencilOp::Keep, CompareFunction::Always, ColorWriteMask(0));
    ASSERT_NE(a, base); // colour mask 0 alone makes a variant
    Material* b = M::Add(base, 0, StencilOp::Keep, CompareFunction::Always, ColorWriteMask(0), 255, 255);
    EXPECT_EQ(a, b); // the five-argument form means masks of 255
    // The last two arguments are the read mask and the write mask. A write mask of 3 instead of
    // 255 is a different combination and gets its own entry.
    EXPECT_NE(M::Add(base, 0, StencilOp::Keep, CompareFunction::Always, ColorWriteMask(0), 255, 3), a);
    EXPECT_EQ(Entries(), 2);
    M::Remove(a);
    // Both names point to one variant with two uses, so the first remove merely lowers its count.
    EXPECT_TRUE(S().destroyed.empty());
    M::Remove(b);
    ASSERT_EQ(S().destroyed.size(), 1u);
    // The entry left is the variant with the write mask of 3.
    EXPECT_EQ(Entries(), 1);
    M::Remove(a); // gone: nothing
    EXPECT_EQ(Entries(), 1);
}

TEST_F(StencilMaterialTest, AVariantCarriesItsSettingsTheHideFlagsAndTheAlphaClip)
{
    // The alpha clip is expected when the stencil operation can change the buffer: the operation
    // is not Keep and the write mask is not 0. Replace with 0 writes nothing, so it goes without
    // the clip, while Zero with a mask of 1 gets it.
    struct Case
    {
        StencilOp op;
        int32_t writeMask;
        bool clip;
    };
    for (const Case c : {Case{StencilOp::Keep, 255, false}, {StencilOp::Replace, 0, false}, {StencilOp::Replace, 255, true},
                         {StencilOp::Zero, 1, true}})
    {
        Material* v = M::Add(base, 3, c.op, CompareFunction::Equal, ColorWriteMask::Red, 7, c.writeMask);
        ASSERT_NE(v, base);
        const auto& state = MaterialOf(v);
        EXPECT_EQ(state.copiedFrom, base);
        EXPECT_EQ(state.hideFlags, 61);
        EXPECT_EQ(Value(v, M::kStencilRef), 3);
        EXPECT_EQ(Value(v, M::kStencilOp), float(c.op));
        // This 3 is the numeric value of Equal, not the stencil id checked above, which happens to
        // be the same.
        EXPECT_EQ(Value(v, M::kStencilComp), 3);
        EXPECT_EQ(Value(v, M::kStencilReadMask), 7);
        EXPECT_EQ(Value(v, M::kStencilWriteMask), float(c.writeMask));
        EXPECT_EQ(Value(v, M::kColorMask), 8);
        EXPECT_EQ(Value(v, M::kAlphaClip), c.clip ? 1 : 0) << int(c.op) << " " << c.writeMask;
        // The keyword has to follow the property: both are set or neither is.
        EXPECT_EQ(state.keywords.count(M::kAlphaClipKeyword), c.clip ? 1u : 0u);
        EXPECT_NE(state.name.find("(Base)"), std::string::npos) << state.name;
    }
}

TEST_F(StencilMaterialTest, ABaseLackingAPropertyIsUsedAsItIsWithAWarningEachCall)
{
    auto properties = masking_test::AllStencilProperties();
    // Relies on the order of AllStencilProperties. If that order changes, another property is
    // erased and the check for the write mask's name in the warning fails.
    properties.erase(properties.begin() + 4); // the write mask
    Material* plain = MakeMaterial("Plain", properties);
    // A refused base is not remembered, so the second call goes through the same check and warns
    // again.
    for (int call = 1; call <= 2; ++call)
        EXPECT_EQ(M::Add(plain, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All), plain);
    // Stops the test on a wrong count, because the first log entry is read next.
    ASSERT_EQ(Logged(kWarning), 2u);
    const std::string& text = engine_api_test::g_EngineLog[0].text;
    EXPECT_NE(text.find("Plain"), std::string::npos) << text;
    EXPECT_NE(text.find(M::kStencilWriteMask), std::string::npos) << text;
    EXPECT_EQ(engine_api_test::g_EngineLog[0].context, plain);
    EXPECT_EQ(Entries(), 0);

    // The alpha clip is optional: without it the variant is still made.
    Material* noClip = MakeMaterial("NoClip", {M::kStencilRef, M::kStencilOp, M::kStencilComp, M::kStencilReadMask,
                                               M::kStencilWriteMask, M::kColorMask});
    // Replace with the default write mask of 255 would call for the alpha clip, yet lacking that
    // property does not refuse the base.
    EXPECT_NE(M::Add(noClip, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All), noClip);
}

TEST_F(StencilMaterialTest, ClearAllDestroysEveryVariantAndLaterRemovesDoNothing)
{
    Material* a = M::Add(base, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All);
    // A second use of the first variant, so ClearAll destroys two materials although there were
    // three adds. Outstanding uses do not hold it back.
    M::Add(base, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All);
    M::Add(base, 2, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All);
    M::ClearAll();
    EXPECT_EQ(S().destroyed.size(), 2u);
    EXPECT_EQ(Entries(), 0);
    // The pointer no longer matches an entry, so the variant is not destroyed a second time.
    M::Remove(a);
    EXPECT_EQ(S().destroyed.size(), 2u);
}
} // namespace
