// The horizontal and vertical layout groups: totals, the placement of their
// children on both axes, the children that take part, and their marking.

#include <gtest/gtest.h>

#include "engine-api/GUIStyle.h"
#include "engine-api/UI/HorizontalOrVerticalLayoutGroup.h"
#include "engine-api/UI/LayoutElement.h"
#include "engine-api/UI/LayoutRebuilder.h"
#include "tests/engine-api/UI/Layout/LayoutFixture.h"

namespace layout_test
{
namespace
{
using LayoutGroups = LayoutTest;

struct Child
{
    // A flexible of -1 leaves the weight unset; the child then grows past its preferred width only
    // when the group forces expansion.
    float min, preferred, flexible; // width; height 20 preferred
};

struct Case
{
    const char* what;
    float width;
    TextAnchor alignment;
    bool forceExpand, controlWidth;
    std::vector<Child> children;
    // One entry per child, in sibling order; lefts are measured from the row's left edge, so they
    // include the padding.
    std::vector<float> lefts, widths; // wanted
    float preferredTotal;
};

// Each case gets a new row with padding 10 on both sides and spacing 5. Two children therefore
// cost 25 beyond their own widths, and the wanted numbers all start from that.
TEST_F(LayoutGroups, AHorizontalGroupSizesAndPlacesItsChildren)
{
    // Centred: 200 - 125 leaves 75, half of it before the block, so 10 + 37.5 = 47.5. Force
    // expand: 205 - 105 leaves 100, 50 for each child. Weights 1 and 3 split the same 100 into 25
    // and 75, giving 75 and 105. Between the totals of 55 (minimum) and 115 (preferred), 85 is
    // halfway, so each child gets its minimum plus half the way to its preferred: 20 + 20 and 10 +
    // 10. At 40, under the 55, the children stay at 20 and 10 and overflow the row.
    const Case cases[] = {
        {"two of 50 report 125", 125, TextAnchor::UpperLeft, false, true, {{0, 50, -1}, {0, 50, -1}},
         {10, 65}, {50, 50}, 125},
        {"centred block in 200", 200, TextAnchor::MiddleCenter, false, true, {{0, 50, -1}, {0, 50, -1}},
         {47.5f, 102.5f}, {50, 50}, 125},
        {"right-aligned block", 200, TextAnchor::UpperRight, false, true, {{0, 50, -1}, {0, 50, -1}},
         {85, 140}, {50, 50}, 125},
        {"force expand shares the surplus equally", 205, TextAnchor::UpperLeft, true, true,
         {{0, 50, -1}, {0, 30, -1}}, {10, 115}, {100, 80}, 105},
        {"own flexible weights", 205, TextAnchor::UpperLeft, false, true, {{0, 50, 1}, {0, 30, 3}},
         {10, 90}, {75, 105}, 105},
        {"between min and preferred: one fraction", 85, TextAnchor::UpperLeft, false, true,
         {{20, 60, -1}, {10, 30, -1}}, {10, 55}, {40, 20}, 115},
        {"below the minimum: the minimum", 40, TextAnchor::UpperLeft, false, true, {{20, 60, -1}, {10, 30, -1}},
         {10, 35}, {20, 10}, 115},
        {"child control off: sizes kept, moved", 200, TextAnchor::UpperLeft, false, false,
         {{0, 50, -1}, {0, 50, -1}}, {10, 115}, {100, 100}, 225},
    };
    for (const Case& c : cases)
    {
        RectTransform* row = NewRect(nullptr, {c.width, 40});
        auto* group = AddGroup<HorizontalLayoutGroup>(row);
        group->get_padding()->set_left(10);
        group->get_padding()->set_right(10);
        group->m_Spacing = 5;
        group->m_ChildAlignment = c.alignment;
        group->m_ChildForceExpandWidth = c.forceExpand;
        group->m_ChildForceExpandHeight = false;
        group->m_ChildControlWidth = c.controlWidth;
        std::vector<RectTransform*> rects;
        for (const Child& child : c.children)
        {
            // The 100 matters only with child control off: the group then reads the rect's own
            // width, and the preferred total is 20 + 100 + 5 + 100 = 225 whatever the elements ask
            // for.
            RectTransform* r = NewRect(row); // size delta 100 x 100
            auto* e = Add<LayoutElement>(r);
            e->m_MinWidth = child.min;
            e->m_PreferredWidth = child.preferred;
            e->m_FlexibleWidth = child.flexible;
            e->m_PreferredHeight = 20;
            rects.push_back(r);
        }
        // Lays the row out at once, without going through the registry's queue, so the placements
        // can be read straight after.
        LayoutRebuilder::ForceRebuildLayoutImmediate(row);
        EXPECT_FLOAT_EQ(group->get_preferredWidth(), c.preferredTotal) << c.what;
        for (size_t i = 0; i < rects.size(); ++i)
        {
            const Placement p = PlacementOf(rects[i]);
            EXPECT_FLOAT_EQ(p.left, c.lefts[i]) << c.what << " child " << i;
            EXPECT_FLOAT_EQ(p.width, c.widths[i]) << c.what << " child " << i;
        }
    }
}

// Along the cross axis children don't share space: each is fitted on its own into the inner width,
// here 100 - 10 - 10 = 80.
TEST_F(LayoutGroups, TheCrossAxisFillsWithinEachChildsBoundsOrAlignsAKeptSize)
{
    // A vertical group: the cross axis is horizontal.
    RectTransform* column = NewRect(nullptr, {100, 200});
    auto* group = AddGroup<VerticalLayoutGroup>(column);
    group->get_padding()->set_left(10);
    group->get_padding()->set_right(10);
    group->get_padding()->set_top(5);
    group->m_ChildAlignment = TextAnchor::UpperCenter;
    group->m_ChildForceExpandWidth = false;
    group->m_ChildForceExpandHeight = false;
    RectTransform* narrow = NewRect(column);
    auto* e = Add<LayoutElement>(narrow);
    e->m_PreferredWidth = 40;
    e->m_PreferredHeight = 30;
    RectTransform* wide = NewRect(column);
    auto* f = Add<LayoutElement>(wide);
    f->m_PreferredWidth = 40;
    // A positive flexible width lifts the limit from the preferred 40 to the whole inner 80. The
    // other child has none and stays at 40.
    f->m_FlexibleWidth = 1;
    f->m_PreferredHeight = 30;
    LayoutRebuilder::ForceRebuildLayoutImmediate(column);
    // Preferred 40 centred in the inner 80; flexible fills it.
    EXPECT_FLOAT_EQ(PlacementOf(narrow).left, 30);
    // The 40 left over is halved by the centre alignment: left = 10 + (80 - 40) / 2 = 30.
    EXPECT_FLOAT_EQ(PlacementOf(narrow).width, 40);
    EXPECT_FLOAT_EQ(PlacementOf(wide).left, 10);
    EXPECT_FLOAT_EQ(PlacementOf(wide).width, 80);
    EXPECT_FLOAT_EQ(PlacementOf(narrow).top, 5);
    // Top padding 5 plus the first child's 30; no spacing was set, so nothing is added between
    // them.
    EXPECT_FLOAT_EQ(PlacementOf(wide).top, 35);

    // Child control off: a 60-wide child keeps its size, centred on the cross axis.
    group->m_ChildControlWidth = false;
    group->m_ChildControlHeight = false;
    // The rect's anchors coincide on this axis, so the size delta is its width. The group now
    // reads that 60 in place of the element's preferred 40 and only moves it: 10 + (80 - 60) / 2 =
    // 20.
    StateOf(narrow).sizeDelta = Vector2{60, 30};
    LayoutRebuilder::ForceRebuildLayoutImmediate(column);
    EXPECT_FLOAT_EQ(PlacementOf(narrow).width, 60);
    EXPECT_FLOAT_EQ(PlacementOf(narrow).left, 20);
}

TEST_F(LayoutGroups, InactiveAndIgnoringChildrenAreNeitherPlacedNorCounted)
{
    RectTransform* row = NewRect(nullptr, {300, 40});
    auto* group = AddGroup<HorizontalLayoutGroup>(row);
    // With expansion on, the 220 left of the 300 would be split between the two counted children
    // and the second would start at 150, not 40.
    group->m_ChildForceExpandWidth = false;
    RectTransform* shown = NewRect(row);
    RectTransform* hidden = NewRect(row);
    RectTransform* ignoring = NewRect(row);
    RectTransform* disabledIgnorer = NewRect(row);
    RectTransform* partly = NewRect(row);
    Add<LayoutElement>(shown)->m_PreferredWidth = 40;
    Add<LayoutElement>(hidden)->m_PreferredWidth = 40;
    // Activity belongs to the game object, while the enabled flag belongs to a component; the two
    // sets are keyed accordingly.
    TheScene().inactive.insert(GameObjectOf(hidden));
    Add<IgnorerProbe>(ignoring);
    // Gives the ignored child a real width, so counting it by mistake would show up in the
    // preferred total.
    Probe<SizeProbe>(ignoring, "sized")->prefW = 40;
    // A disabled element's flag still counts.
    auto* off = Add<LayoutElement>(disabledIgnorer);
    off->m_PreferredWidth = 40;
    off->m_IgnoreLayout = true;
    TheScene().disabled.insert(off);
    // One ignorer that takes part is enough.
    Add<LayoutElement>(partly)->m_PreferredWidth = 40;
    // The LayoutElement is an ignorer too and its flag is off, so the two ignorers on this rect
    // disagree; a child is left out only when all of its ignorers say so.
    Add<IgnorerProbe>(partly);
    // Taken before the rebuild, to show that a child left out is not moved either.
    const Vector2 before = StateOf(hidden).anchoredPosition;

    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    ASSERT_EQ(group->get_rectChildren()->get_Count(), 2);
    EXPECT_EQ(group->get_rectChildren()->get_Item(0), shown);
    EXPECT_EQ(group->get_rectChildren()->get_Item(1), partly);
    // 40 + 40 from shown and partly; any of the other three would raise it to 120.
    EXPECT_FLOAT_EQ(group->get_preferredWidth(), 80);
    EXPECT_FLOAT_EQ(PlacementOf(partly).left, 40);
    EXPECT_EQ(StateOf(hidden).anchoredPosition.x, before.x);
}

TEST_F(LayoutGroups, SettersMarkOnlyChangesAndDuringALayoutPassTheNextFrame)
{
    RectTransform* row = NewRect(nullptr);
    auto* group = AddGroup<HorizontalLayoutGroup>(row);
    group->set_spacing(0); // its value
    group->set_childAlignment(TextAnchor::UpperLeft);
    // Hands back the very padding object the group holds, which counts as no change.
    group->set_padding(group->get_padding());
    EXPECT_EQ(Queued(), 0);
    group->set_spacing(4);
    EXPECT_EQ(Queued(), 1);
    // Empties the queue, so the counts below begin at zero.
    RunPass();

    // Inside the layout stages the mark waits one frame.
    CanvasUpdateRegistry::get_instance()->m_PerformingLayoutUpdate = true;
    // Marking during the layout stages would change the queue being worked through, so the setter
    // starts a coroutine and the queue stays empty.
    group->set_spacing(8);
    CanvasUpdateRegistry::get_instance()->m_PerformingLayoutUpdate = false;
    EXPECT_EQ(Queued(), 0);
    ASSERT_EQ(TheScene().coroutines.size(), 1u);
    // Stands for the next frame: the coroutine makes the delayed mark and finishes, which removes
    // it from the list.
    StepCoroutines();
    EXPECT_EQ(Queued(), 1);
    EXPECT_TRUE(TheScene().coroutines.empty());
}

TEST_F(LayoutGroups, DisablingStillQueuesTheRootAndOnlyARootGroupHearsItsSize)
{
    RectTransform* outer = NewRect(nullptr);
    AddGroup<VerticalLayoutGroup>(outer);
    RectTransform* inner = NewRect(outer);
    auto* group = AddGroup<HorizontalLayoutGroup>(inner);
    EXPECT_FALSE(group->get_isRootLayoutGroup());
    // The outer group decides this rect's size, so a size change here marks nothing; marking would
    // ask for another layout in answer to each layout.
    group->OnRectTransformDimensionsChange();
    EXPECT_EQ(Queued(), 0);

    TheScene().disabled.insert(group);
    // The fake flag raises no events, so OnDisable is called by hand, after the flag, as a
    // component that is already disabled would get it. The mark must still reach the outer group,
    // which has to close the gap.
    group->OnDisable();
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(AsCanvasElement(CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Item(0))->get_transform(),
              outer);
    group->set_spacing(3); // disabled: nothing more
    EXPECT_EQ(Queued(), 1);

    RectTransform* lone = NewRect(nullptr);
    auto* root = AddGroup<HorizontalLayoutGroup>(lone);
    EXPECT_TRUE(root->get_isRootLayoutGroup());
    root->OnRectTransformDimensionsChange();
    // The outer root's request is still waiting, and the lone group, being its own root, adds the
    // second.
    EXPECT_EQ(Queued(), 2);
}
// The padding adds up to 4000000000, above the 32-bit maximum of 2147483647; summed as 32-bit
// integers it would wrap to -294967296.
TEST_F(LayoutGroups, PaddingNearTheIntegerLimitsSumsWithoutOverflow)
{
    RectTransform* row = NewRect(nullptr, {100, 40});
    auto* group = AddGroup<HorizontalLayoutGroup>(row);
    group->get_padding()->set_left(2000000000);
    group->get_padding()->set_right(2000000000);
    Add<LayoutElement>(NewRect(row))->m_PreferredWidth = 10;
    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    // Floats of this size are 256 apart, so the child's 10 is rounded away: the check proves the
    // padding sum, not the child's share.
    EXPECT_FLOAT_EQ(group->get_preferredWidth(), 4000000010.0f);
}
} // namespace
} // namespace layout_test
