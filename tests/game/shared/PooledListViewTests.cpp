// The pooled list view over fake transforms whose parent change keeps the
// world pose (so a local position must be restored), a fake panel and a
// host that records what it creates.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/shared/PooledListView.h"

namespace
{
using namespace zz::game;
using ZazavEngine::Vector3;

struct ListNode final : IListTransform
{
    explicit ListNode(std::string n) : name(std::move(n)) {}
    std::string name;
    bool live = true;
    Vector3 local{0, 0, 0};
    Vector3 scale{1, 1, 1};
    IListTransform* parent = nullptr;
    // Keeps the history of parents, not just the current one, so a test can show that a node never
    // went to the pool root, even briefly.
    std::vector<IListTransform*> parents;
    bool IsLive() const override { return live; }
    Vector3 GetLocalPosition() override { return local; }
    void SetLocalPosition(const Vector3& p) override { local = p; }
    void SetLocalScale(const Vector3& s) override { scale = s; }
    void ResetLocalPose() override { local = {0, 0, 0}, scale = {1, 1, 1}; }
    // Overwrites the local position with a value that no test expects, so a view that does not
    // write the position back after SetParent fails the position checks.
    void SetParent(IListTransform* p) override
    {
        parent = p;
        parents.push_back(p);
        local = {-999, -999, -999}; // the world pose kept: another local one
    }
    IListTransform* GetParent() override { return parent; }
};

struct ListSpacer final : IListSpacer
{
    explicit ListSpacer(std::string n) : node(std::move(n)) {}
    ListNode node;
    // Starts at -1, a height no test expects, so a spacer that was never sized cannot pass for one
    // set to 0.
    int32_t height = -1;
    bool IsLive() const override { return node.live; }
    IListTransform& Transform() override { return node; }
    void SetHeight(int32_t h) override { height = h; }
};

struct ListPanel final : IListPanel
{
    bool live = true;
    // With rows of 100, a clip height of 500 shows 5 rows. The starting y of 40 is not zero on
    // purpose: the tests move it by an offset, and the expected rows follow from that offset
    // alone.
    float y = 40, clip = 500, softness = 0;
    bool IsLive() const override { return live; }
    float GetLocalY() override { return y; }
    float GetClipHeight() override { return clip; }
    float GetClipSoftnessY() override { return softness; }
};

// Owns what it creates through unique_ptr, so the raw pointers handed to the view stay valid when
// the vectors grow.
struct ListHost final : IListViewHost
{
    std::vector<std::unique_ptr<ListNode>> roots;
    std::vector<std::unique_ptr<ListSpacer>> spacers;
    std::vector<std::string> destroyed;
    IListTransform* CreatePoolRoot(const std::string& name) override
    {
        roots.push_back(std::make_unique<ListNode>(name));
        return roots.back().get();
    }
    void DestroyObject(IListTransform* root) override
    {
        // The cast holds because ListNode is the only transform these tests hand out. The object
        // is only marked dead and its name logged; it stays in roots, so a test can still read it
        // after Release.
        auto* n = static_cast<ListNode*>(root);
        n->live = false;
        destroyed.push_back(n->name);
    }
    IListSpacer* CreateSpacer(const std::string& name, IListTransform*) override
    {
        spacers.push_back(std::make_unique<ListSpacer>(name));
        return spacers.back().get();
    }
};

class PooledListViewTest : public testing::Test
{
protected:
    // Items laid out row by row, 100 units apart, `columns` per row.
    void Make(int32_t count, int32_t columns)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            nodes.push_back(std::make_unique<ListNode>("item" + std::to_string(i)));
            nodes.back()->local = {static_cast<float>(i % columns) * 50.0f, -100.0f * static_cast<float>(i / columns), 0};
        }
    }
    // Hands out borrowed pointers in item order; nodes keeps the ownership and must outlive their
    // use by the view.
    std::vector<IListTransform*> Items()
    {
        std::vector<IListTransform*> out;
        for (auto& n : nodes)
            out.push_back(n.get());
        return out;
    }
    bool UnderContent(size_t i) const { return nodes[i]->parent == &content; }

    ListHost host;
    ListPanel panel;
    ListNode content{"content"};
    std::vector<std::unique_ptr<ListNode>> nodes;
    // Declared last, so it is built after the host it takes and destroyed before the host, panel
    // and nodes.
    PooledListView view{host};
};

TEST_F(PooledListViewTest, TheWindowFollowsTheScrollAttachingAtOnceAndParkingARowPerFrame)
{
    Make(30, 2);
    view.SetPanel(&panel);
    view.Setup(&content, Items(), 2, 0, 100, {2, 2, 2});
    // 500 of clip height over rows of 100 gives 5 visible rows. The pool holds two more, 7 rows or
    // 14 items, and 30 items in 2 columns make 15 rows.
    EXPECT_EQ(view.GetVisibleRows(), 5);
    EXPECT_EQ(view.GetPooledRows(), 7);
    EXPECT_EQ(view.GetTotalRows(), 15);
    for (size_t i = 0; i < 30; ++i)
    {
        EXPECT_EQ(UnderContent(i), i < 14) << i; // rows 0-6
        EXPECT_EQ(nodes[i]->parent, i < 14 ? static_cast<IListTransform*>(&content) : view.get_PoolRoot());
        EXPECT_EQ(nodes[i]->local.y, -100.0f * static_cast<float>(i / 2)) << i; // restored after the move
        EXPECT_EQ(nodes[i]->scale.x, 2);
    }
    ListSpacer* top = static_cast<ListSpacer*>(view.GetSpacer(0));
    ListSpacer* bottom = static_cast<ListSpacer*>(view.GetSpacer(1));
    EXPECT_EQ(top->height, 0);
    EXPECT_EQ(bottom->node.local.y, -1400); // the last item's row, 14
    EXPECT_EQ(bottom->height, 100);

    // The scroll is measured from the y the panel had at Setup. 250 covers two whole rows, and the
    // window starts one row earlier, so the first row is 1 and the 7 pooled rows are 1 to 7.
    panel.y += 250;
    view.Refresh();
    EXPECT_EQ(view.GetFirstRow(), 1);
    for (size_t i = 2; i < 16; ++i)
        EXPECT_TRUE(UnderContent(i)) << i; // rows 1-7
    EXPECT_TRUE(UnderContent(0)); // queued, still shown this frame
    EXPECT_FALSE(view.IsAttached(0));
    // The queue counts items, not rows: row 0 holds two of them. They already report as not
    // attached although their parent has not changed yet.
    EXPECT_EQ(view.GetQueuedCount(), 2u);
    // The spacers stand in for the rows outside the window. Above it is one row, 100 high; below
    // it are rows 8 to 14, so the bottom one starts at -800 and is 1500 - 800 = 700 high.
    EXPECT_EQ(top->height, 100);
    EXPECT_EQ(bottom->node.local.y, -800);
    EXPECT_EQ(bottom->height, 700);
    // No scroll happens here: the second call only works off the queue, and one call parks both
    // items of the row.
    view.Refresh();
    EXPECT_FALSE(UnderContent(0));
    EXPECT_FALSE(UnderContent(1));
    EXPECT_EQ(nodes[0]->local.y, 0); // parked with its position kept
    EXPECT_EQ(view.GetQueuedCount(), 0u);

    panel.y += 5000; // to the end: clamped to the last pooled rows
    view.Refresh();
    // 15 rows less 7 pooled leaves 8 as the highest first row. Rows 8 to 14 are then attached and
    // nothing remains for the bottom spacer.
    EXPECT_EQ(view.GetFirstRow(), 8);
    EXPECT_TRUE(UnderContent(29));
    EXPECT_EQ(bottom->height, 0);
}

TEST_F(PooledListViewTest, ScrollingBackIntoAQueuedRowTakesItOutOfTheQueue)
{
    Make(20, 1);
    view.SetPanel(&panel);
    view.Setup(&content, Items(), 1, 2, 100, {1, 1, 1});
    // 400 is four whole rows, less the one row kept above, so the window is rows 3 to 9.
    panel.y += 400; // first row 3: rows 0, 1, 2 queued
    view.Refresh();
    EXPECT_EQ(view.GetQueuedCount(), 3u);
    view.Refresh(); // parks row 0 only
    EXPECT_FALSE(UnderContent(0));
    EXPECT_TRUE(UnderContent(1));
    panel.y -= 400;
    // Parking runs before the window is worked out. Row 1 is therefore parked and attached again
    // within this call, while row 2 is still queued and simply stays under the content.
    view.Refresh(); // parks row 1, then the window takes rows 0-6 back
    EXPECT_EQ(view.GetQueuedCount(), 3u); // rows 7-9 left it
    for (size_t i = 0; i < 7; ++i)
        EXPECT_TRUE(UnderContent(i)) << i;
    // One row is parked in each call, so the three queued rows need three calls.
    for (int i = 0; i < 3; ++i)
        view.Refresh();
    EXPECT_EQ(view.GetQueuedCount(), 0u);
    EXPECT_FALSE(UnderContent(9));
    // Row 2 was taken out of the queue: never parked.
    for (IListTransform* p : nodes[2]->parents)
        EXPECT_EQ(p, &content);
    EXPECT_TRUE(UnderContent(2));
    // Rows 0 to 6 are attached, so the spacer would start at -700; the alignment argument of 2
    // shifts it up by one row of 100 to -600.
    EXPECT_EQ(static_cast<ListSpacer*>(view.GetSpacer(1))->node.local.y, 100 - 700); // alignment one row
}

TEST_F(PooledListViewTest, ShortAndEmptyListsAndTheLifeCycle)
{
    Make(5, 1);
    view.SetPanel(&panel);
    ListPanel other;
    view.SetPanel(&other); // a live panel is bound: ignored
    view.Setup(&content, Items(), 1, 0, 100, {1, 1, 1});
    // With 5 rows and 7 pooled there is nothing to scroll through, so the first row is clamped to
    // 0 rather than becoming 3 - 1 = 2.
    panel.y += 300;
    view.Refresh();
    for (size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(UnderContent(i));
    EXPECT_EQ(view.GetFirstRow(), 0);
    EXPECT_EQ(static_cast<ListSpacer*>(view.GetSpacer(1))->height, 100); // 500 - 4 rows

    panel.softness = 10;
    view.Setup(&content, {}, 1, 0, 100, {1, 1, 1});
    EXPECT_EQ(view.GetTotalRows(), 0);
    // With no items the bottom spacer fills the clip height less the softness at both edges: 500 -
    // 2 * 10 = 480.
    EXPECT_EQ(static_cast<ListSpacer*>(view.GetSpacer(1))->height, 480);
    EXPECT_EQ(host.roots.size(), 1u); // pool and spacers reused
    EXPECT_EQ(host.spacers.size(), 2u);

    // Copied before Release so that it can be compared with both the destroyed name and the name
    // of the next pool root.
    std::string first = host.roots[0]->name;
    view.Release();
    EXPECT_EQ(host.destroyed, std::vector<std::string>{first});
    EXPECT_EQ(view.get_PoolRoot(), nullptr);
    // Release also lets go of the panel, and Setup without one creates no pool root. That is why
    // SetPanel accepts the other panel below, after ignoring it while the first was bound.
    view.Setup(&content, Items(), 1, 0, 100, {1, 1, 1}); // no panel now: nothing
    EXPECT_EQ(host.roots.size(), 1u);
    view.SetPanel(&other);
    view.Setup(&content, Items(), 1, 0, 100, {1, 1, 1});
    ASSERT_EQ(host.roots.size(), 2u);
    EXPECT_NE(host.roots[1]->name, first); // the next number
}
} // namespace
