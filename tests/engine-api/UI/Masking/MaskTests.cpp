// Stencil masks and the maskable graphics below them, over the fake scene:
// the materials per depth, the pop pass, the limit of eight, what counts
// towards a depth, and what disabling gives back.

#include <string>
#include <vector>

#include "engine-api/Camera.h"
#include "engine-api/Canvas.h"
#include "engine-api/CanvasRenderer.h"
#include "engine-api/Material.h"
#include "engine-api/UI/Mask.h"
#include "engine-api/UI/MaskUtilities.h"
#include "engine-api/UI/MaskableGraphic.h"
#include "engine-api/UI/StencilMaterial.h"
#include "tests/engine-api/UI/Masking/MaskingFixture.h"

namespace
{
using masking_test::Node;
using masking_scene::Add;
using masking_scene::MakeMaterial;
using masking_scene::MakeNode;
using masking_scene::MaterialOf;
using masking_scene::Renderer;
using masking_scene::Value;
using ZazavEngine::Canvas;
using ZazavEngine::CanvasRenderer;
using ZazavEngine::Material;
using ZazavEngine::Transform;
using ZazavEngine::UI::Mask;
using ZazavEngine::UI::MaskableGraphic;
using ZazavEngine::UI::MaskUtilities;
using M = ZazavEngine::UI::StencilMaterial;

// Builds nested masks under a canvas in the fake scene, asks them and their graphics for
// materials, and reads the stencil settings back from the fake material state. Asking a mask for
// its material also sets the pop pass on its renderer, so tests make that call before they look at
// the renderer. Enabled flags live in the scene and are separate from OnEnable and OnDisable,
// which the tests call themselves. The entry count of the stencil material cache shows whether
// variants are given back. Swatch adds nothing to the maskable graphic; it just gives the tests a
// class they can create.
class Swatch : public MaskableGraphic
{
};

void RegisterMaskImage(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), ZazavEngine::UI::kUIImageFileName);
    b.Class<Swatch>("MaskingTest", "MaskSwatch").Parent<MaskableGraphic>();
}

// The stencil settings of one material as whole numbers, so that a variant is compared in one
// step. The braces in the tests rely on the field order.
struct Stencil
{
    int ref, read, write, op, comp, colour;
    bool operator==(const Stencil&) const = default;
};
// Spells the fields out for failure messages.
std::string StencilText(const Stencil& s)
{
    return std::to_string(s.ref) + "/" + std::to_string(s.read) + "/" + std::to_string(s.write) + " op " +
           std::to_string(s.op) + " comp " + std::to_string(s.comp) + " colour " + std::to_string(s.colour);
}

class MaskTest : public masking_test::MaskingTest
{
protected:
    void SetUp() override
    {
        // Kept across tests, so the image is registered once per process although SetUp runs for
        // each test.
        static bool added = false;
        if (!added)
            script::AddImageRegistrar("MaskTest.dll", &RegisterMaskImage);
        added = true;
        MaskingTest::SetUp();
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "MaskTest.dll"), nullptr);
        // Has to follow the base SetUp, which creates the scene that stores the material's state.
        base = MakeMaterial("Base", masking_test::AllStencilProperties());
        root = MakeNode(nullptr, 0, 0, 750, 1334);
        rootCanvas = Add<Canvas>(root);
    }
    // The node belongs to the scene. The mask is null for a plain graphic.
    struct Masked
    {
        Node* node;
        Swatch* graphic;
        CanvasRenderer* renderer;
        Mask* mask;
    };
    // A graphic with its renderer, and a mask unless `plain`; enabled.
    Masked Make(Node* parent, bool plain = false)
    {
        Masked m{MakeNode(parent, 0, 0, 100, 100), nullptr, nullptr, nullptr};
        m.graphic = Add<Swatch>(m.node);
        m.renderer = Add<CanvasRenderer>(m.node);
        m.graphic->OnEnable();
        if (!plain)
        {
            m.mask = Add<Mask>(m.node);
            m.mask->OnEnable();
        }
        return m;
    }
    // A chain of n masks under the canvas.
    std::vector<Masked> Chain(int n)
    {
        std::vector<Masked> chain;
        Node* parent = root;
        for (int i = 0; i < n; ++i)
        {
            chain.push_back(Make(parent));
            // Each node goes below the one before, so chain[i] has i masks above it and lies at
            // depth i.
            parent = chain.back().node;
        }
        return chain;
    }
    // Reads the values the fake material was given. A property that was not written reads as 0.
    Stencil Of(Material* m)
    {
        return Stencil{int(Value(m, M::kStencilRef)),  int(Value(m, M::kStencilReadMask)),
                       int(Value(m, M::kStencilWriteMask)), int(Value(m, M::kStencilOp)),
                       int(Value(m, M::kStencilComp)), int(Value(m, M::kColorMask))};
    }
    // Set anew by SetUp; the node is freed with the scene in the base TearDown.
    Material* base = nullptr;
    Node* root = nullptr;
    Canvas* rootCanvas = nullptr;
};

TEST_F(MaskTest, EachDepthWritesItsBitAndItsPopPassRestoresTheOneAbove)
{
    struct Row
    {
        int depth;
        Stencil mask, unmask, child;
    };
    // Depth d owns bit 1 << d. At depth 2 the bit is 4: the mask writes 4 | 3 = 7 and tests the 3
    // of the masks above, its pop pass puts back 3, and a graphic below tests for 7 and writes
    // nothing. Depth 0 has no bits above to test, so its row has its own read mask and compare
    // value.
    const Row rows[] = {
        {0, {1, 255, 255, 2, 8, 15}, {1, 255, 255, 1, 8, 0}, {1, 1, 0, 0, 3, 15}},
        {1, {3, 1, 3, 2, 3, 15}, {1, 1, 3, 2, 3, 0}, {3, 3, 0, 0, 3, 15}},
        {2, {7, 3, 7, 2, 3, 15}, {3, 3, 7, 2, 3, 0}, {7, 7, 0, 0, 3, 15}},
        {3, {15, 7, 15, 2, 3, 15}, {7, 7, 15, 2, 3, 0}, {15, 15, 0, 0, 3, 15}},
    };
    std::vector<Masked> chain = Chain(4);
    for (const Row& r : rows)
    {
        const Masked& m = chain[size_t(r.depth)];
        Material* written = m.mask->GetModifiedMaterial(base);
        ASSERT_NE(written, base) << r.depth;
        EXPECT_EQ(Of(written), r.mask) << r.depth << ": " << StencilText(Of(written));
        const auto& renderer = Renderer(m.renderer);
        // The pop pass is a side effect of asking for the material: the renderer gets a count of
        // one and the mask's own unmask material.
        EXPECT_EQ(renderer.popCount, 1) << r.depth;
        EXPECT_TRUE(renderer.hasPop) << r.depth;
        ASSERT_EQ(renderer.pop, m.mask->m_UnmaskMaterial);
        EXPECT_EQ(Of(m.mask->m_UnmaskMaterial), r.unmask) << r.depth << ": " << StencilText(Of(m.mask->m_UnmaskMaterial));

        // A plain graphic just below tests what the mask wrote.
        Masked child = Make(m.node, true);
        Material* tested = child.graphic->GetModifiedMaterial(base);
        // The child hangs below this mask, so it counts this one and all those above: depth + 1.
        EXPECT_EQ(child.graphic->m_StencilValue, r.depth + 1);
        EXPECT_EQ(Of(tested), r.child) << r.depth << ": " << StencilText(Of(tested));
    }
    // A rebuild swaps the owned materials: nothing piles up.
    const int32_t entries = M::Entries()->get_Count();
    for (int i = 0; i < 3; ++i)
        chain[1].mask->GetModifiedMaterial(base);
    EXPECT_EQ(M::Entries()->get_Count(), entries);
}

TEST_F(MaskTest, AHiddenMaskGraphicWritesTheStencilWithoutColour)
{
    Masked m = Make(root);
    // Only the colour differs from a shown mask at depth 0: 0 in place of 15. The stencil values
    // stay, so children are still clipped.
    m.mask->set_showMaskGraphic(false);
    const Stencil s = Of(m.mask->GetModifiedMaterial(base));
    EXPECT_EQ(s, (Stencil{1, 255, 255, 2, 8, 0})) << StencilText(s);
    EXPECT_TRUE(m.graphic->m_MaterialDirty);

    // Its own graphic keeps the base: the mask makes the material there.
    EXPECT_EQ(m.graphic->GetModifiedMaterial(base), base);
}

TEST_F(MaskTest, WhatCountsTowardsADepth)
{
    // Two masks on one object count once; a mask on the element itself not
    // at all; a disabled one not at all.
    Masked outer = Make(root);
    Mask* second = Add<Mask>(outer.node);
    second->OnEnable();
    Masked self = Make(outer.node);
    Transform* t = static_cast<Transform*>(self.node->transform);
    // Only the outer object counts, once for its two masks; the element's own mask is left out.
    EXPECT_EQ(MaskUtilities::GetStencilDepth(t, static_cast<Transform*>(root->transform)), 1);
    S().disabled.insert(outer.mask);
    // Both masks go, which leaves the object with no enabled mask to count.
    S().disabled.insert(second);
    EXPECT_EQ(MaskUtilities::GetStencilDepth(t, static_cast<Transform*>(root->transform)), 0);
    S().disabled.clear();

    // A sort-overriding canvas between stops the count at itself; a mask on
    // its own object still counts.
    Masked sorted = Make(outer.node);
    Canvas* overriding = Add<Canvas>(sorted.node);
    S().overriding.insert(overriding);
    Masked leaf = Make(sorted.node, true);
    Transform* leafT = static_cast<Transform*>(leaf.node->transform);
    EXPECT_EQ(MaskUtilities::FindRootSortOverrideCanvas(leafT), sorted.node->transform);
    leaf.graphic->GetModifiedMaterial(base);
    // Only the mask on the overriding canvas's own object counts; the outer one lies beyond it.
    EXPECT_EQ(leaf.graphic->m_StencilValue, 1);
    S().overriding.clear();
    // With no canvas overriding, the search ends at the root canvas and the outer mask comes into
    // reach.
    EXPECT_EQ(MaskUtilities::FindRootSortOverrideCanvas(leafT), root->transform);
    // The graphic keeps its depth between calls. Without this it would go on using the 1 found
    // above.
    leaf.graphic->RecalculateMasking();
    leaf.graphic->GetModifiedMaterial(base);
    EXPECT_EQ(leaf.graphic->m_StencilValue, 2);
}

TEST_F(MaskTest, TheNinthLevelLogsAndDrawsUnmaskedWithoutAnEarlierPopLeftBehind)
{
    // Nine masks put the last one at depth 8, the first that has no bit left in eight.
    std::vector<Masked> chain = Chain(9);
    Masked& deepest = chain[8];
    // While one mask above is off the deepest is at depth 7.
    S().disabled.insert(chain[0].mask);
    ASSERT_NE(deepest.mask->GetModifiedMaterial(base), base);
    EXPECT_EQ(Renderer(deepest.renderer).popCount, 1);
    // Taken before the failing rebuild, so the check below sees just the materials which that
    // rebuild destroys.
    const size_t destroyed = S().destroyed.size();
    S().disabled.clear();

    // Cleared so that entry 0 is the message from the next call.
    engine_api_test::g_EngineLog.clear();
    EXPECT_EQ(deepest.mask->GetModifiedMaterial(base), base);
    ASSERT_EQ(Logged(kError), 1u);
    EXPECT_EQ(engine_api_test::g_EngineLog[0].context, deepest.node->go);
    EXPECT_EQ(Renderer(deepest.renderer).popCount, 0);
    EXPECT_EQ(deepest.mask->m_MaskMaterial, nullptr);
    EXPECT_EQ(deepest.mask->m_UnmaskMaterial, nullptr);
    // The mask and unmask materials from the run at depth 7.
    EXPECT_EQ(S().destroyed.size(), destroyed + 2);
    deepest.mask->GetModifiedMaterial(base);
    EXPECT_EQ(Logged(kError), 2u); // once per rebuild
}

TEST_F(MaskTest, FortyNestedMasksLogFromTheNinthAndTheirGraphicsTestAsAtEight)
{
    std::vector<Masked> chain = Chain(40);
    for (size_t d = 0; d < chain.size(); ++d)
    {
        // Cleared for each mask, so the count below belongs to this one alone.
        engine_api_test::g_EngineLog.clear();
        Material* m = chain[d].mask->GetModifiedMaterial(base);
        // Depths 0 to 7 get a variant; from 8 on the base comes back and one error is logged.
        EXPECT_EQ(m == base, d >= 8) << d;
        EXPECT_EQ(Logged(kError), d >= 8 ? 1u : 0u) << d;
    }
    // Depths 33 and 40 would wrap a 32-bit shift to 1 and 8.
    for (const size_t under : {size_t(32), size_t(39)})
    {
        Masked leaf = Make(chain[under].node, true);
        const Stencil s = Of(leaf.graphic->GetModifiedMaterial(base));
        // The stored depth is not limited: below chain[32] it is 33. Only the reference value
        // stops at eight bits, (1 << 8) - 1 = 255.
        EXPECT_EQ(leaf.graphic->m_StencilValue, int32_t(under) + 1);
        EXPECT_EQ(s, (Stencil{255, 255, 0, 0, 3, 15})) << under << ": " << StencilText(s);
    }
}

TEST_F(MaskTest, DisablingAMaskGivesBothMaterialsBackAndTheChildrenRecompute)
{
    Masked m = Make(root);
    Masked child = Make(m.node, true);
    m.mask->GetModifiedMaterial(base);
    Material* tested = child.graphic->GetModifiedMaterial(base);
    ASSERT_NE(tested, base);
    EXPECT_FALSE(child.graphic->m_ShouldRecalculateStencil);
    const int32_t entries = M::Entries()->get_Count();
    // The mask's write and pop variants and the child's test variant.
    ASSERT_EQ(entries, 3);

    // The flag is set before OnDisable, as the fake does not link the two; the mask has to read as
    // disabled when the depths are counted again.
    S().disabled.insert(m.mask);
    m.mask->OnDisable();
    EXPECT_EQ(m.mask->m_MaskMaterial, nullptr);
    EXPECT_EQ(m.mask->m_UnmaskMaterial, nullptr);
    EXPECT_EQ(Renderer(m.renderer).popCount, 0);
    EXPECT_FALSE(Renderer(m.renderer).hasPop);
    // The mask's two entries are gone. The child keeps its own until it next asks for a material.
    EXPECT_EQ(M::Entries()->get_Count(), 1);
    EXPECT_TRUE(child.graphic->m_ShouldRecalculateStencil);
    EXPECT_TRUE(child.graphic->m_MaterialDirty);

    // At depth 0 the child gives its variant back at once.
    EXPECT_EQ(child.graphic->GetModifiedMaterial(base), base);
    EXPECT_EQ(child.graphic->m_MaskMaterial, nullptr);
    EXPECT_EQ(M::Entries()->get_Count(), 0);
    EXPECT_EQ(m.mask->GetModifiedMaterial(base), base);
}

TEST_F(MaskTest, AnUnmaskableGraphicIgnoresTheMasksUntilSwitchedBack)
{
    Masked m = Make(root);
    Masked child = Make(m.node, true);
    child.graphic->set_maskable(false);
    EXPECT_EQ(child.graphic->GetModifiedMaterial(base), base);
    // Masks are ignored, so the depth stays 0 although one lies above.
    EXPECT_EQ(child.graphic->m_StencilValue, 0);
    child.graphic->set_maskable(true);
    EXPECT_TRUE(child.graphic->m_ShouldRecalculateStencil);
    EXPECT_NE(child.graphic->GetModifiedMaterial(base), base);

    // Gaining an active mask of its own: the variant goes back.
    Mask* own = Add<Mask>(child.node);
    own->OnEnable();
    EXPECT_EQ(child.graphic->GetModifiedMaterial(base), base);
    EXPECT_EQ(child.graphic->m_MaskMaterial, nullptr);
}

TEST_F(MaskTest, AMaskFiltersRayCastsToItsRectOnlyWhileEnabled)
{
    Masked m = Make(root);
    // Moves the rect's origin to 10, so it covers 10 to 110 on both axes: 50 is inside, 500
    // outside.
    m.node->x = 10;
    m.node->y = 10;
    EXPECT_TRUE(m.mask->IsRaycastLocationValid({50, 50}, nullptr));
    EXPECT_FALSE(m.mask->IsRaycastLocationValid({500, 50}, nullptr));
    S().disabled.insert(m.mask);
    // A disabled mask filters nothing, so the point outside passes.
    EXPECT_TRUE(m.mask->IsRaycastLocationValid({500, 50}, nullptr));
}

TEST_F(MaskTest, AMaskWithoutAGraphicModifiesNothing)
{
    Node* n = MakeNode(root, 0, 0, 10, 10);
    Mask* mask = Add<Mask>(n);
    mask->OnEnable();
    // Enabled as a behaviour, but without a graphic to draw the stencil it does not act as a mask.
    EXPECT_FALSE(mask->MaskEnabled());
    EXPECT_EQ(mask->GetModifiedMaterial(base), base);
    mask->OnDisable();
    // No variant was taken, so disabling has none to give back.
    EXPECT_EQ(M::Entries()->get_Count(), 0);
}
} // namespace
