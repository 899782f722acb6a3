// Rectangular clipping: the clip rectangle of a chain of rect masks, the
// clipper registry, which rect mask clips a graphic, what reaches the
// graphics' canvas renderers and when, and culling.

#include <string>
#include <vector>

#include "engine-api/Canvas.h"
#include "engine-api/CanvasRenderer.h"
#include "engine-api/UI/ClipperRegistry.h"
#include "engine-api/UI/MaskableGraphic.h"
#include "engine-api/UI/MaskUtilities.h"
#include "engine-api/UI/RectMask2D.h"
#include "tests/engine-api/UI/Masking/MaskingFixture.h"

namespace
{
using masking_test::Node;
using masking_scene::Add;
using masking_scene::MakeNode;
using masking_scene::Renderer;
using ZazavEngine::Canvas;
using ZazavEngine::CanvasRenderer;
using ZazavEngine::Rect;
using ZazavEngine::UI::ClipperRegistry;
using ZazavEngine::UI::Clipping;
using ZazavEngine::UI::IClipper;
using ZazavEngine::UI::MaskableGraphic;
using ZazavEngine::UI::MaskUtilities;
using ZazavEngine::UI::RectMask2D;

// Adds no behaviour of its own. It gives the test image a class to register, so that a node can
// carry a MaskableGraphic.
class Clipped : public MaskableGraphic
{
};

// Counts its clipping passes.
class CountingClipper : public ZazavEngine::Behaviour, public IClipper
{
public:
    int passes = 0;
    // Holds one entry per cull event in order of arrival, so a test can check both how often the
    // event fired and with which value.
    std::vector<bool> culls;
    void PerformClipping() override { ++passes; }
    // Not part of IClipper: it is reached by name through the script method registered below, when
    // a graphic's cull event is bound to it.
    void OnCull(bool culled) { culls.push_back(culled); }
};

void RegisterRectMaskImage(script::ImageBuilder& b)
{
    // MaskableGraphic and IClipper belong to the UI library, so its image is opened before classes
    // that build on them are declared.
    script::AssemblyOpen(script::DomainGet(), ZazavEngine::UI::kUIImageFileName);
    b.Class<Clipped>("MaskingTest", "Clipped").Parent<MaskableGraphic>();
    b.Class<CountingClipper>("MaskingTest", "CountingClipper")
        .Parent<ZazavEngine::Behaviour>()
        .Implements<IClipper>()
        .Method("OnCull", &CountingClipper::OnCull);
}

// Compares exactly, without a tolerance. That works here because the tests use small whole
// numbers, which floats hold and subtract without rounding.
bool SameRect(const Rect& a, const Rect& b)
{
    return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}
std::string RectText(const Rect& r)
{
    return std::to_string(r.m_XMin) + "," + std::to_string(r.m_YMin) + " " + std::to_string(r.m_Width) + "x" +
           std::to_string(r.m_Height);
}

class RectMaskTest : public masking_test::MaskingTest
{
protected:
    void SetUp() override
    {
        // SetUp runs before every test, but the registrar is to be added once per process, hence
        // the static flag.
        static bool added = false;
        if (!added)
            script::AddImageRegistrar("RectMaskTest.dll", &RegisterRectMaskImage);
        added = true;
        MaskingTest::SetUp();
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // without its script classes.
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "RectMaskTest.dll"), nullptr);
        root = MakeNode(nullptr, 0, 0, 750, 1334);
        Add<Canvas>(root);
    }
    // Enables the mask by hand once it sits on its node, so that a later Pass reaches it. The node
    // is handed back on request, for tests that hang children under the mask or move it.
    RectMask2D* MakeMask(Node* parent, float x, float y, float w, float h, Node** node = nullptr)
    {
        Node* n = MakeNode(parent, x, y, w, h);
        auto* m = Add<RectMask2D>(n);
        m->OnEnable();
        if (node != nullptr)
            *node = n;
        return m;
    }
    // Plain pointers to one node and the two components on it; nothing here owns them.
    struct Graphic
    {
        Node* node;
        Clipped* graphic;
        CanvasRenderer* renderer;
    };
    // The renderer is added before OnEnable so that the graphic is complete when enabled. Enabling
    // already picks the clipping mask: tests read m_ParentMask straight afterwards, before any
    // pass.
    Graphic MakeGraphic(Node* parent, float x, float y, float w, float h)
    {
        Graphic g{MakeNode(parent, x, y, w, h), nullptr, nullptr};
        g.graphic = Add<Clipped>(g.node);
        g.renderer = Add<CanvasRenderer>(g.node);
        g.graphic->OnEnable();
        return g;
    }
    // Runs one clipping round over the registered clippers. Tests call it by hand, which lets them
    // tell what happens at once from what waits for a pass.
    static void Pass() { ClipperRegistry::get_instance()->Cull(); }
    Node* root = nullptr;
};

TEST_F(RectMaskTest, RectIntersectionsAndTheChainsClipRectangle)
{
    struct Case
    {
        const char* what;
        Rect a, b, expected;
        bool valid;
    };
    // Numbers are x, y, width, height. In the first row x runs from max(0, 50) = 50 to min(100,
    // 150) = 100 and y from 20 to min(100, 50) = 50, giving 50x30. Sharing an edge leaves a width
    // of 0, which counts as invalid.
    const Case cases[] = {
        {"overlapping", {0, 0, 100, 100}, {50, 20, 100, 30}, {50, 20, 50, 30}, true},
        {"nested", {0, 0, 100, 100}, {10, 10, 20, 20}, {10, 10, 20, 20}, true},
        {"sharing an edge", {0, 0, 100, 100}, {100, 0, 50, 50}, {100, 0, 0, 50}, false},
        {"disjoint", {0, 0, 10, 10}, {20, 20, 10, 10}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        const Rect r = Clipping::RectIntersection(c.a, c.b);
        EXPECT_TRUE(SameRect(r, c.expected)) << c.what << ": " << RectText(r);
        // The two masks are siblings under the root; it is the list below, not the parenting, that
        // makes them a chain.
        RectMask2D* a = MakeMask(root, c.a.m_XMin, c.a.m_YMin, c.a.m_Width, c.a.m_Height);
        RectMask2D* b = MakeMask(root, c.b.m_XMin, c.b.m_YMin, c.b.m_Width, c.b.m_Height);
        auto* list = script::List<RectMask2D*>::New();
        list->Add(a);
        list->Add(b);
        // Starts as the opposite of what is expected, so a call that fails to write the flag is
        // noticed.
        bool valid = !c.valid;
        const Rect clip = Clipping::FindCullAndClipWorldRect(list, valid);
        EXPECT_EQ(valid, c.valid) << c.what;
        // An invalid chain yields a zero rectangle even where the plain intersection keeps a
        // position: sharing an edge gives 100,0 0x50 above but 0,0 0x0 here.
        EXPECT_TRUE(SameRect(clip, c.valid ? c.expected : Rect{0, 0, 0, 0})) << c.what << ": " << RectText(clip);
    }
    // Preset to true, so an empty list has to clear the flag itself.
    bool valid = true;
    Clipping::FindCullAndClipWorldRect(script::List<RectMask2D*>::New(), valid);
    EXPECT_FALSE(valid);
}

TEST_F(RectMaskTest, TheRegistryHoldsAClipperOnceAndIgnoresNone)
{
    Node* n = MakeNode(root, 0, 0, 1, 1);
    auto* c = Add<CountingClipper>(n);
    ClipperRegistry::Register(c);
    ClipperRegistry::Register(c);
    ClipperRegistry::Register(nullptr);
    // The registry is shared, so the test compares its count before and after the removal instead
    // of expecting a fixed number.
    const int32_t count = ClipperRegistry::get_instance()->m_Clippers->get_Count();
    Pass();
    EXPECT_EQ(c->passes, 1);
    ClipperRegistry::Unregister(c);
    EXPECT_EQ(ClipperRegistry::get_instance()->m_Clippers->get_Count(), count - 1);
    // The clipper has left the registry, so this round must not raise its count.
    Pass();
    EXPECT_EQ(c->passes, 1);
}

TEST_F(RectMaskTest, NestedMasksClipToTheIntersectionAndPushOnlyOnChange)
{
    Node* outerNode = nullptr;
    Node* innerNode = nullptr;
    RectMask2D* outer = MakeMask(root, 100, 100, 200, 200, &outerNode);
    // Node positions are not relative to the parent: this mask starts at x 250 although its parent
    // starts at 100, and the clip expected below starts at 250 too.
    RectMask2D* inner = MakeMask(outerNode, 250, 150, 200, 100, &innerNode);
    Graphic single = MakeGraphic(outerNode, 110, 110, 20, 20);
    Graphic nested = MakeGraphic(innerNode, 260, 160, 20, 20);
    EXPECT_EQ(single.graphic->m_ParentMask, outer);
    EXPECT_EQ(nested.graphic->m_ParentMask, inner);
    EXPECT_TRUE(SameRect(outer->get_canvasRect(), Rect{100, 100, 200, 200}));

    Pass();
    EXPECT_TRUE(Renderer(single.renderer).clipping);
    EXPECT_TRUE(SameRect(Renderer(single.renderer).clip, Rect{100, 100, 200, 200}))
        << RectText(Renderer(single.renderer).clip);
    // The inner mask spans x 250 to 450 but the outer one ends at 300, so 50 of its 200 units
    // remain. Its height lies wholly inside.
    EXPECT_TRUE(SameRect(Renderer(nested.renderer).clip, Rect{250, 150, 50, 100}))
        << RectText(Renderer(nested.renderer).clip);

    // Nothing changed: nothing is pushed again.
    const int calls = Renderer(single.renderer).clipCalls;
    Pass();
    Pass();
    EXPECT_EQ(Renderer(single.renderer).clipCalls, calls);

    // Moving the outer mask changes both rectangles.
    outerNode->x = 200;
    inner->OnTransformParentChanged();
    Pass();
    EXPECT_TRUE(SameRect(Renderer(single.renderer).clip, Rect{200, 100, 200, 200}));
    // The outer mask now spans x 200 to 400, so the inner one keeps 250 to 400, a width of 150.
    EXPECT_TRUE(SameRect(Renderer(nested.renderer).clip, Rect{250, 150, 150, 100}))
        << RectText(Renderer(nested.renderer).clip);
}

TEST_F(RectMaskTest, AddingTwiceIsOneTargetAndRemovalDisablesClippingAtOnce)
{
    Node* n = nullptr;
    RectMask2D* mask = MakeMask(root, 0, 0, 100, 100, &n);
    Graphic g = MakeGraphic(n, 10, 10, 10, 10);
    // Enabling the graphic has already added it to this mask, so this is the second add.
    mask->AddClippable(g.graphic);
    EXPECT_EQ(mask->m_ClipTargets->get_Count(), 1);
    Pass();
    ASSERT_TRUE(Renderer(g.renderer).clipping);
    mask->RemoveClippable(g.graphic);
    // There is no pass between the removal and this check: RemoveClippable itself has to switch
    // clipping off.
    EXPECT_FALSE(Renderer(g.renderer).clipping);
    EXPECT_EQ(mask->m_ClipTargets->get_Count(), 0);
    mask->AddClippable(nullptr);
    mask->RemoveClippable(nullptr);
}

TEST_F(RectMaskTest, CullingWaitsForAMoveAndTheEventFiresOncePerChange)
{
    Node* n = nullptr;
    MakeMask(root, 0, 0, 100, 100, &n);
    Graphic g = MakeGraphic(n, 500, 500, 10, 10); // wholly outside
    // This component is not registered as a clipper; it serves purely as the receiver of the cull
    // event.
    auto* listener = Add<CountingClipper>(n);
    auto* event = g.graphic->get_onCullStateChanged();
    event->AddRuntimeCall(event->CreateEventDefinedCall(
        listener, script::ClassGetMethodFromName(script::ClassOf<CountingClipper>(), "OnCull", 1)));
    Pass();
    EXPECT_FALSE(Renderer(g.renderer).cull); // not moved yet
    EXPECT_TRUE(listener->culls.empty());

    // The move flag stays set through the next passes, so the return to the inside further down is
    // noticed as well.
    Renderer(g.renderer).moved = true;
    // Cleared so that the check after the passes shows the cull change marking the vertices dirty.
    g.graphic->m_VertsDirty = false;
    Pass();
    // The second pass finds the graphic already culled, so the listener must not hear of it again.
    Pass();
    EXPECT_TRUE(Renderer(g.renderer).cull);
    EXPECT_EQ(listener->culls, std::vector<bool>{true});
    EXPECT_TRUE(g.graphic->m_VertsDirty);

    // Back inside: un-culled; an invalid clip culls wherever it is; no move,
    // no change.
    g.node->x = 10;
    g.node->y = 10;
    Pass();
    EXPECT_FALSE(Renderer(g.renderer).cull);
    // Calls the graphic directly, past the mask, because the mask's own rectangle is valid here.
    g.graphic->Cull(Rect{0, 0, 0, 0}, false);
    EXPECT_TRUE(Renderer(g.renderer).cull);
    EXPECT_EQ(listener->culls, (std::vector<bool>{true, false, true}));
    Renderer(g.renderer).moved = false;
    // The rectangle would contain the graphic, but without a move the earlier culled state stays.
    g.graphic->Cull(Rect{0, 0, 1000, 1000}, true);
    EXPECT_TRUE(Renderer(g.renderer).cull);
}

TEST_F(RectMaskTest, WhichRectMaskClipsAGraphic)
{
    // Its own object's mask never; a disabled one is skipped for the next.
    Node* outerNode = nullptr;
    Node* innerNode = nullptr;
    RectMask2D* outer = MakeMask(root, 0, 0, 500, 500, &outerNode);
    RectMask2D* inner = MakeMask(outerNode, 0, 0, 100, 100, &innerNode);
    Graphic g = MakeGraphic(innerNode, 10, 10, 10, 10);
    EXPECT_EQ(MaskUtilities::GetRectMaskForClippable(g.graphic), inner);
    RectMask2D* own = Add<RectMask2D>(g.node);
    own->OnEnable();
    EXPECT_EQ(MaskUtilities::GetRectMaskForClippable(g.graphic), inner);
    // The mask has to count as disabled before OnDisable runs, because the graphic looks for its
    // next mask during that call and should skip this one.
    S().disabled.insert(inner);
    inner->OnDisable();
    EXPECT_EQ(g.graphic->m_ParentMask, outer);
    EXPECT_EQ(inner->m_ClipTargets->get_Count(), 0);
    EXPECT_EQ(outer->m_ClipTargets->get_Count(), 1);

    // A sort-overriding canvas between the graphic and the mask: no clip,
    // and the mask inside the canvas is not intersected with the outer one.
    S().disabled.clear();
    Node* sortedNode = MakeNode(outerNode, 0, 0, 300, 300);
    Canvas* sorted = Add<Canvas>(sortedNode);
    // Set before the graphic is made, since enabling the graphic already searches its parents for
    // a mask.
    S().overriding.insert(sorted);
    Graphic under = MakeGraphic(sortedNode, 1, 1, 1, 1);
    EXPECT_EQ(under.graphic->m_ParentMask, nullptr);
    Node* innerSortedNode = nullptr;
    RectMask2D* innerSorted = MakeMask(sortedNode, 0, 0, 50, 50, &innerSortedNode);
    auto* list = script::List<RectMask2D*>::New();
    MaskUtilities::GetRectMasksForClip(innerSorted, list);
    ASSERT_EQ(list->get_Count(), 1);
    EXPECT_EQ(list->get_Item(0), innerSorted);
    // The list still holds one mask from the call above. A count of two, not three, shows that the
    // call empties it first.
    MaskUtilities::GetRectMasksForClip(inner, list);
    ASSERT_EQ(list->get_Count(), 2);
    EXPECT_EQ(list->get_Item(0), outer); // outermost first
}

TEST_F(RectMaskTest, DisablingEmptiesTheMaskAndRayCastsPassWhileDisabled)
{
    Node* n = nullptr;
    RectMask2D* mask = MakeMask(root, 0, 0, 100, 100, &n);
    Graphic g = MakeGraphic(n, 10, 10, 10, 10);
    Pass();
    EXPECT_FALSE(mask->IsRaycastLocationValid({200, 200}, nullptr));
    EXPECT_TRUE(mask->IsRaycastLocationValid({50, 50}, nullptr));
    S().disabled.insert(mask);
    mask->OnDisable();
    EXPECT_EQ(mask->m_ClipTargets->get_Count(), 0);
    // No other mask lies above the graphic, so it ends up with none instead of moving to an outer
    // one.
    EXPECT_EQ(g.graphic->m_ParentMask, nullptr);
    EXPECT_FALSE(Renderer(g.renderer).clipping);
    // The same point was rejected above for lying outside the 100x100 mask; a disabled mask
    // filters nothing.
    EXPECT_TRUE(mask->IsRaycastLocationValid({200, 200}, nullptr));
    EXPECT_EQ(ClipperRegistry::get_instance()->m_Clippers->IndexOf(mask), -1);
}
} // namespace
