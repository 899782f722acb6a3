// A position tween on an anchored rectangle moves it by whole units with its
// anchors (they would pull it back otherwise); a free one is set exactly.
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/Tweens.h"

namespace
{
using namespace zz::ui;

class AnchoredTweenTest : public ui_test::LayoutWorld
{
protected:
    TweenPosition* Tween(UITexture* w)
    {
        auto* t = Scene::Add<TweenPosition>(w->get_gameObject());
        t->Construct();
        t->Awake();
        t->from = {0, 0, 0};
        t->to = {10.6f, -4.4f, 3};
        return t;
    }
};

TEST_F(AnchoredTweenTest, AnAnchoredRectMovesWithItsAnchorsAndAFreeOneIsSetExactly)
{
    UITexture* target = Widget<UITexture>("Target");
    UITexture* anchored = Widget<UITexture>("Anchored");
    anchored->anchorLeft->targetTransform = target->transformRef();
    anchored->anchorLeft->targetRect = target;
    anchored->anchorsResolved = true;
    TweenPosition* t = Tween(anchored);
    t->Sample(1.0f, true);
    EXPECT_EQ(Position(anchored).x, 11);
    EXPECT_EQ(Position(anchored).y, -4);
    EXPECT_EQ(Position(anchored).z, 0); // the move is in the rectangle's plane
    EXPECT_EQ(anchored->anchorLeft->offset, 11);
    t->Sample(0.0f, false); // back by the difference
    EXPECT_EQ(Position(anchored).x, 0);
    EXPECT_EQ(anchored->anchorLeft->offset, 0);

    UITexture* free = Widget<UITexture>("Free");
    Tween(free)->Sample(1.0f, true);
    EXPECT_FLOAT_EQ(Position(free).x, 10.6f);
    EXPECT_FLOAT_EQ(Position(free).y, -4.4f);
    EXPECT_EQ(Position(free).z, 3);
    EXPECT_EQ(free->anchorLeft->offset, 0);
}
} // namespace
