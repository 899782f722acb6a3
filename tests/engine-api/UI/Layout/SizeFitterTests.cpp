// The aspect ratio fitter's rect and the content size fitter's fitting
// through the rebuilder.

#include <gtest/gtest.h>

#include "engine-api/GUIStyle.h"
#include "engine-api/UI/HorizontalOrVerticalLayoutGroup.h"
#include "engine-api/UI/LayoutElement.h"
#include "engine-api/UI/LayoutRebuilder.h"
#include "engine-api/UI/SizeFitters.h"
#include "tests/engine-api/UI/Layout/LayoutFixture.h"

namespace layout_test
{
namespace
{
using Fitters = LayoutTest;
using Mode = AspectRatioFitter::AspectMode;

// Builds small rect trees with the layout fixture, puts fitters on them and checks the placements
// and size deltas that come out. The aspect ratio cases read their result right after the mode
// setter. The content size cases first queue a rebuild, then run a pass, and only then read the
// rect. The last test puts a fitter and a horizontal group on one object, where the fitted size
// has to be known before the children are placed.
TEST_F(Fitters, TheAspectRatioFitterDerivesOneSideOrFitsTheParent)
{
    struct Case
    {
        Mode mode;
        Vector2 size;
        Vector2 wantSize, wantDelta;
    };
    // At ratio 2 a width of 300 gives a height of 150. In the 400 by 100 parent the largest
    // fitting rect is 200 by 100, the smallest enclosing one 400 by 200. For these two the delta
    // is the size less the parent's: 200 - 400 = -200 across, 200 - 100 = 100 up.
    const Case cases[] = {
        {Mode::WidthControlsHeight, {300, 40}, {300, 150}, {300, 150}},
        {Mode::HeightControlsWidth, {40, 100}, {200, 100}, {200, 100}},
        {Mode::FitInParent, {10, 10}, {200, 100}, {-200, 0}},
        {Mode::EnvelopeParent, {10, 10}, {400, 200}, {0, 100}},
        {Mode::None, {10, 20}, {10, 20}, {10, 20}},
    };
    for (const Case& c : cases)
    {
        RectTransform* parent = NewRect(nullptr, {400, 100});
        RectTransform* rect = NewRect(parent, c.size);
        auto* fitter = Add<AspectRatioFitter>(rect);
        // Written to the field, so the ratio is already in place when the mode setter runs.
        fitter->m_AspectRatio = 2;
        fitter->set_aspectMode(c.mode);
        const Placement p = PlacementOf(rect);
        EXPECT_FLOAT_EQ(p.width, c.wantSize.x) << int(c.mode);
        EXPECT_FLOAT_EQ(p.height, c.wantSize.y) << int(c.mode);
        EXPECT_FLOAT_EQ(StateOf(rect).sizeDelta.x, c.wantDelta.x) << int(c.mode);
        EXPECT_FLOAT_EQ(StateOf(rect).sizeDelta.y, c.wantDelta.y) << int(c.mode);
    }
}

TEST_F(Fitters, ADisabledAspectRatioFitterChangesNothing)
{
    RectTransform* rect = NewRect(NewRect(nullptr, {400, 100}), {300, 40});
    auto* fitter = Add<AspectRatioFitter>(rect);
    // Disabled before the setters run, so neither of them may resize the rect. An enabled fitter
    // would make the height 300 / 3 = 100.
    TheScene().disabled.insert(fitter);
    fitter->set_aspectMode(Mode::WidthControlsHeight);
    fitter->set_aspectRatio(3);
    EXPECT_EQ(fitter->get_aspectRatio(), 3);
    EXPECT_FLOAT_EQ(StateOf(rect).sizeDelta.y, 40);
    fitter->OnRectTransformDimensionsChange();
    EXPECT_FLOAT_EQ(StateOf(rect).sizeDelta.y, 40);
}

TEST_F(Fitters, AnUnconstrainedContentFitterLeavesItsRectButMarksLayout)
{
    RectTransform* rect = NewRect(nullptr, {30, 40});
    Add<LayoutElement>(rect)->m_PreferredWidth = 70;
    auto* fitter = Add<ContentSizeFitter>(rect);
    fitter->OnEnable();
    // Enabling queues a rebuild although both axes are unconstrained, yet the pass leaves the
    // width at 30 and not at the preferred 70.
    EXPECT_EQ(Queued(), 1);
    RunPass();
    EXPECT_FLOAT_EQ(PlacementOf(rect).width, 30);

    fitter->set_horizontalFit(ContentSizeFitter::FitMode::Unconstrained); // its value
    // Setting the value it already has queues nothing; only a change does.
    EXPECT_EQ(Queued(), 0);
    fitter->set_horizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    EXPECT_EQ(Queued(), 1);
    RunPass();
    EXPECT_FLOAT_EQ(PlacementOf(rect).width, 70);
    // The vertical fit is still unconstrained, so the height stays.
    EXPECT_FLOAT_EQ(PlacementOf(rect).height, 40);
}

TEST_F(Fitters, AContentFitterOnAGroupSizesItBeforeTheGroupPlacesItsChildren)
{
    RectTransform* parent = NewRect(nullptr, {500, 500});
    RectTransform* row = NewRect(parent, {10, 10});
    StateOf(row).anchorMin = Vector2{0, 0};
    StateOf(row).anchorMax = Vector2{1, 0}; // stretched: the fitter sizes through the anchors
    auto* group = AddGroup<HorizontalLayoutGroup>(row);
    group->get_padding()->set_left(10);
    group->get_padding()->set_right(10);
    group->m_Spacing = 5;
    group->m_ChildForceExpandWidth = false;
    auto* fitter = Add<ContentSizeFitter>(row);
    fitter->m_HorizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    fitter->m_VerticalFit = ContentSizeFitter::FitMode::MinSize;
    RectTransform* a = NewRect(row);
    RectTransform* b = NewRect(row);
    for (RectTransform* r : {a, b})
    {
        auto* e = Add<LayoutElement>(r);
        e->m_PreferredWidth = 50;
        e->m_MinHeight = 30;
        e->m_PreferredHeight = 60;
    }
    // Marking one child is enough to bring the row and its fitter into the pass.
    LayoutRebuilder::MarkLayoutForRebuild(a);
    RunPass();
    // Padding, two preferred widths and one gap: 10 + 50 + 5 + 50 + 10 = 125. The delta is that
    // less the parent's 500.
    EXPECT_FLOAT_EQ(PlacementOf(row).width, 125);
    EXPECT_FLOAT_EQ(StateOf(row).sizeDelta.x, 125 - 500);
    // The vertical fit takes the minimum of 30, not the preferred 60, and this also limits the
    // children's height below.
    EXPECT_FLOAT_EQ(PlacementOf(row).height, 30);
    EXPECT_FLOAT_EQ(PlacementOf(a).left, 10);
    // Left padding, first child and gap: 10 + 50 + 5 = 65.
    EXPECT_FLOAT_EQ(PlacementOf(b).left, 65);
    EXPECT_FLOAT_EQ(PlacementOf(b).height, 30);
}
} // namespace
} // namespace layout_test
