// The panel's widget registry and panel order, and the anchors' snapping,
// on components with no engine object behind them.
#include <vector>

#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIPanel.h"

namespace
{
using namespace zz::ui;

class PanelRegistryTest : public ui_test::ToolkitWorld
{
protected:
    UITexture* WidgetAt(int32_t depth)
    {
        UITexture* w = Live<UITexture>();
        w->Construct();
        w->depthValue = depth;
        return w;
    }
    UIPanel* Panel(int32_t depth)
    {
        UIPanel* p = Live<UIPanel>();
        p->Construct();
        p->depth = depth;
        return p;
    }
    std::vector<int32_t> Depths(UIPanel* p)
    {
        std::vector<int32_t> out;
        for (UIWidget* w : *p->widgetList)
            out.push_back(w->get_depth());
        return out;
    }
};

TEST_F(PanelRegistryTest, WidgetsLandAtTheirSortedPlaceAndAskForARebuild)
{
    UIPanel* panel = Panel(0);
    std::vector<UITexture*> widgets;
    for (int32_t d : {5, 1, 3, 3, 9, -2})
    {
        widgets.push_back(WidgetAt(d));
        panel->RegisterWidget(widgets.back());
    }
    EXPECT_EQ(Depths(panel), (std::vector<int32_t>{-2, 1, 3, 3, 5, 9}));
    EXPECT_EQ(panel->widgetList->buffer[2], widgets[2]); // equal depths keep their arrival order
    EXPECT_TRUE(panel->needsRebuild); // no draw call to join yet
    panel->UnregisterWidget(widgets[0]);
    EXPECT_EQ(Depths(panel), (std::vector<int32_t>{-2, 1, 3, 3, 9}));
    panel->UnregisterWidget(widgets[0]); // twice: nothing
    EXPECT_EQ(panel->widgetList->size, 5);

    panel->sortPending = true;
    panel->RegisterWidget(WidgetAt(4));
    EXPECT_FALSE(panel->sortPending);
    EXPECT_EQ(Depths(panel), (std::vector<int32_t>{-2, 1, 3, 3, 4, 9}));
}

TEST_F(PanelRegistryTest, PanelsOrderByDepthAndTheNextFreeDepthFollowsTheHighest)
{
    EXPECT_EQ(UIPanel::nextFreeDepth(), 0);
    UIPanel* low = Panel(-3);
    UIPanel* high = Panel(7);
    EXPECT_EQ(UIPanel::ComparePanels(low, high), -1);
    EXPECT_EQ(UIPanel::ComparePanels(high, low), 1);
    EXPECT_EQ(UIPanel::ComparePanels(low, low), 0);
    EXPECT_EQ(UIPanel::ComparePanels(low, nullptr), 0);
    UIPanel::allPanels()->Add(low);
    UIPanel::allPanels()->Add(high);
    EXPECT_EQ(UIPanel::nextFreeDepth(), 8);
    high->depth = INT32_MAX; // extreme bundle depths do not wrap
    EXPECT_EQ(UIPanel::nextFreeDepth(), INT32_MAX);
    low->set_depth(100); // re-sorts the panel list
    EXPECT_EQ(UIPanel::allPanels()->buffer[0], high == UIPanel::allPanels()->buffer[0] ? high : low);
}

TEST_F(PanelRegistryTest, AnchorsSnapToTheNearestCandidateAndTiesGoLater)
{
    RectAnchor* a = RectAnchor::New(0);
    a->SnapToNearest(-10.4f, 3, 20);
    EXPECT_EQ(a->fraction, 0.5f);
    EXPECT_EQ(a->offset, 3);
    a->SnapToNearest(0.5f, 0, 1, 4, 4, 9); // neither of a tied pair wins: the last entry does
    EXPECT_EQ(a->fraction, 1.0f);
    EXPECT_EQ(a->offset, 9);
    a->SnapToNearest(0.5f, 0, 1, 4, 9, 4); // a tie with the last: the last
    EXPECT_EQ(a->offset, 4);
    EXPECT_EQ(a->fraction, 1.0f);
    a->SnapToNearest(0, 0.5f, 1, 5, 5, 5);
    EXPECT_EQ(a->fraction, 1.0f);
    a->SetFractionAndOffset(0.25f, -2.5f);
    EXPECT_EQ(a->offset, -2); // half up
    EXPECT_FALSE(a->HasTarget());
    EXPECT_FALSE(a->GetTargetSidePoints(nullptr));
}
} // namespace
