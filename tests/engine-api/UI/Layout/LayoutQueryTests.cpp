// The layout utility's queries over the elements of a rect, and the layout
// element's overrides and dirty marking.

#include <gtest/gtest.h>

#include <cmath>

#include "engine-api/UI/HorizontalOrVerticalLayoutGroup.h"
#include "engine-api/UI/LayoutElement.h"
#include "engine-api/UI/LayoutUtility.h"
#include "tests/engine-api/UI/Layout/LayoutFixture.h"

namespace layout_test
{
namespace
{
using LayoutQueries = LayoutTest;

TEST_F(LayoutQueries, ARectWithoutElementsReportsZeroForEverySize)
{
    RectTransform* rect = NewRect(nullptr);
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        EXPECT_EQ(LayoutUtility::GetMinSize(rect, axis), 0) << axis;
        EXPECT_EQ(LayoutUtility::GetPreferredSize(rect, axis), 0) << axis;
        EXPECT_EQ(LayoutUtility::GetFlexibleSize(rect, axis), 0) << axis;
    }
    // A null rect is a valid question and has the same answer as a rect without elements.
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(nullptr), 0);
}

// The first element is a probe whose priority varies; the second, when present, is a LayoutElement
// of priority 1. The preferred width asked for is never less than the minimum.
TEST_F(LayoutQueries, TheHighestPriorityWithAnOpinionDecidesAndEqualPrioritiesTakeTheLargest)
{
    struct Case
    {
        const char* what;
        int32_t firstPriority;
        float firstPreferred, firstMin;
        float secondPreferred; // a LayoutElement, priority 1; NAN: not present
        float want;
    };
    // With priorities 0 and 1, 50 beats 80 because the higher priority decides before sizes are
    // compared; at -1 the higher one has no opinion and 80 stands. With both at 1 the larger, 70,
    // wins in either order. A preferred 20 under a minimum of 45 reports 45.
    const Case cases[] = {
        {"graphic alone", 0, 80, 0, NAN, 80},
        {"element without opinion", 0, 80, 0, -1, 80},
        {"element of 50 wins over a larger graphic", 0, 80, 0, 50, 50},
        {"equal priorities: the larger", 1, 30, -1, 70, 70},
        {"equal priorities, the other order", 1, 70, -1, 30, 70},
        {"preferred below the minimum", 0, 20, 45, NAN, 45},
        {"NaN is no opinion", 0, NAN, -1, 50, 50},
    };
    for (const Case& c : cases)
    {
        // A new rect per case, so elements of earlier cases don't join the query.
        RectTransform* rect = NewRect(nullptr);
        SizeProbe* first = Probe<SizeProbe>(rect, "first");
        first->priority = c.firstPriority;
        first->prefW = c.firstPreferred;
        first->minW = c.firstMin;
        // NAN never equals itself, so its presence as the "no second element" marker has to be
        // tested with isnan.
        if (!std::isnan(c.secondPreferred))
            Add<LayoutElement>(rect)->m_PreferredWidth = c.secondPreferred;
        EXPECT_EQ(LayoutUtility::GetPreferredWidth(rect), c.want) << c.what;
    }
}

TEST_F(LayoutQueries, TheSourceIsTheEarlierOfTwoEqualAnswers)
{
    RectTransform* rect = NewRect(nullptr);
    SizeProbe* a = Probe<SizeProbe>(rect, "a");
    SizeProbe* b = Probe<SizeProbe>(rect, "b");
    // Same value and same priority, so only the component order is left to separate them.
    a->prefW = b->prefW = 40;
    ILayoutElement* source = nullptr;
    EXPECT_EQ(LayoutUtility::GetLayoutProperty(
                  rect, [](ILayoutElement* e) { return e->get_preferredWidth(); }, 0, source),
              40);
    // ILayoutElement is a further base of SizeProbe, so the probe is converted to that base before
    // the pointers are compared.
    EXPECT_EQ(source, static_cast<ILayoutElement*>(a));
}

TEST_F(LayoutQueries, ADisabledElementIsIgnoredAndItsChangesQueueNothing)
{
    RectTransform* row = NewRect(nullptr);
    AddGroup<HorizontalLayoutGroup>(row);
    RectTransform* child = NewRect(row);
    auto* element = Add<LayoutElement>(child);
    element->m_PreferredWidth = 60;
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(child), 60);

    TheScene().disabled.insert(element);
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(child), 0);
    // The value is stored even while disabled, but no layout depends on it, so nothing is marked.
    element->set_preferredWidth(70);
    EXPECT_EQ(element->get_preferredWidth(), 70);
    EXPECT_EQ(Queued(), 0);

    TheScene().disabled.erase(element);
    // Equal to what was stored while disabled; enabling by the fake flag alone marks nothing, so
    // the queue is still empty.
    element->set_preferredWidth(70); // its value already
    EXPECT_EQ(Queued(), 0);
    element->set_minHeight(5);
    ASSERT_EQ(Queued(), 1);
    // The request names the row, whose group places the child, and not the child that changed.
    EXPECT_EQ(AsCanvasElement(CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Item(0))->get_transform(),
              row);
}

TEST_F(LayoutQueries, AnIgnoringElementStillAnswersButLeavesTheGroup)
{
    RectTransform* row = NewRect(nullptr, {300, 50});
    auto* group = AddGroup<HorizontalLayoutGroup>(row);
    RectTransform* kept = NewRect(row);
    RectTransform* ignored = NewRect(row);
    Add<LayoutElement>(kept)->m_PreferredWidth = 40;
    auto* element = Add<LayoutElement>(ignored);
    element->m_PreferredWidth = 90;
    element->m_IgnoreLayout = true;
    // The ignore flag speaks to the parent group only; a direct query doesn't look at it.
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(ignored), 90);
    // The horizontal calculation is the step that gathers rectChildren, so it is enough here
    // without a full rebuild.
    group->CalculateLayoutInputHorizontal();
    ASSERT_EQ(group->get_rectChildren()->get_Count(), 1);
    EXPECT_EQ(group->get_rectChildren()->get_Item(0), kept);
}
} // namespace
} // namespace layout_test
