// Drag and drop on the fake scene: the start rules, drops on a container's
// child widget, a grid closing the gap and taking the item back, copies
// that vanish at the release, the last enabled root, and other touches.
#include "engine-api/Physics.h"
#include "tests/ui-toolkit/drag/DragWorld.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIDragDrop.h"
#include "ui-toolkit/UIDragObject.h"
#include "ui-toolkit/UIGrid.h"

namespace
{
using namespace zz::ui;
using ZazavEngine::GameObject;
using ZazavEngine::Transform;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

// Each test starts with one enabled root, the parent that dragged items move to, and with a
// current touch whose fields the tests set by hand.
class DragDropTest : public ui_test::DragWorld
{
protected:
    void SetUp() override
    {
        DragWorld::SetUp();
        rootObject = Make("Root");
        auto* root = Scene::Add<UIDragDropRoot>(rootObject);
        root->OnEnable();
        Touch();
        // Takes the clock's first sample, so that a later Advance is measured from here.
        Advance(0);
    }
    // An item with a collider and a scroll-view forwarder under a parent.
    UIDragDropItem* Item(const char* name, GameObject* parent)
    {
        // The collider and the forwarder are added before Start, so the item can keep them as
        // ownCollider and companion, which it switches off during a drag.
        GameObject* go = Make(name, parent);
        Scene::Add<ZazavEngine::BoxCollider>(go);
        Scene::Add<UIDragScrollView>(go);
        auto* item = Scene::Add<UIDragDropItem>(go);
        item->Start();
        return item;
    }
    // With no limit per line the cells form one row, so three items stand at x = 0, 100 and 200.
    UIGrid* Grid(const char* name)
    {
        auto* grid = Scene::Add<UIGrid>(Make(name));
        grid->cellWidth = 100;
        grid->maxPerLine = 0;
        grid->Start();
        return grid;
    }
    // Press, start, a move of (dx, dy) and the release over `over`.
    void DragOnto(UIDragDropItem* item, Vector2 move, GameObject* over)
    {
        // OnDragStart may hand the touch over to a copy, so the move and the release go to
        // whatever the touch now drags, or to the item itself if it has no target. The pointed
        // object is set just before OnDragEnd, where the drop looks it up.
        item->OnPress(true);
        touch->totalDelta = move;
        item->OnDragStart();
        UIDragDropItem* moving = touch->dragTarget != nullptr ? touch->dragTarget->GetComponent<UIDragDropItem>() : item;
        moving->OnDrag(move);
        UICamera::pointedObject = over;
        moving->OnDragEnd();
    }
    std::vector<float> Xs(std::initializer_list<UIDragDropItem*> items)
    {
        std::vector<float> out;
        for (UIDragDropItem* i : items)
            out.push_back(Position(i).x);
        return out;
    }
    GameObject* rootObject = nullptr;
};

TEST_F(DragDropTest, StartRulesDecideWhetherTheItemLeaves)
{
    GameObject* home = Make("Home");
    // The direction rules compare the two parts of the total movement, and a tie such as (10, 10)
    // still starts. The hold rule includes its limit: 0.99 seconds is too short and 1.0 is enough.
    struct Case
    {
        DragStartRule rule;
        Vector2 total;
        float held;
        bool starts;
    } cases[] = {
        {DragStartRule::Horizontal, {3, 10}, 0, false}, // mostly upwards
        {DragStartRule::Horizontal, {10, 10}, 0, true},
        {DragStartRule::Vertical, {10, 3}, 0, false},
        {DragStartRule::Vertical, {3, 10}, 0, true},
        {DragStartRule::AfterHold, {10, 0}, 0.99f, false},
        {DragStartRule::AfterHold, {10, 0}, 1.0f, true},
        {DragStartRule::Free, {0, 10}, 0, true},
    };
    for (const Case& c : cases)
    {
        UIDragDropItem* item = Item("Item", home);
        item->startRule = c.rule;
        item->OnPress(true);
        Advance(c.held);
        touch->totalDelta = c.total;
        item->OnDragStart();
        EXPECT_EQ(item->dragging(), c.starts) << int(c.rule) << " " << c.held;
        EXPECT_EQ(ParentOf(item->get_gameObject()), c.starts ? TransformOf(rootObject) : TransformOf(home));
        // The collider is off while the item travels, so a raycast under the pointer can reach
        // what lies below it.
        EXPECT_EQ(ColliderOn(item->ownCollider), !c.starts);
        EXPECT_EQ(item->companion->get_enabled(), !c.starts); // no scroll view scrolls along
        if (!c.starts) // the drag messages still come, and move nothing
        {
            item->OnDrag({5, 5});
            EXPECT_EQ(Position(item), (Vector3{0, 0, 0}));
        }
    }
}

TEST_F(DragDropTest, ADropOnAContainersChildGoesToTheContainerOrItsDropParent)
{
    GameObject* home = Make("Home");
    GameObject* box = Make("Box");
    auto* container = Scene::Add<UIDragDropContainer>(box);
    GameObject* slot = WidgetUnder<UITexture>("Slot", box)->get_gameObject();
    GameObject* elsewhere = Make("Elsewhere");

    UIDragDropItem* item = Item("Item", home);
    // The slot has no container of its own, so the search climbs from it to the box. The box also
    // becomes the item's new home.
    DragOnto(item, {30, 0}, slot);
    EXPECT_EQ(ParentOf(item->get_gameObject()), TransformOf(box));
    EXPECT_EQ(item->homeParent, TransformOf(box));
    EXPECT_FALSE(item->dragging());
    EXPECT_TRUE(ColliderOn(item->ownCollider));
    EXPECT_TRUE(item->companion->get_enabled());

    GameObject* inner = Make("Inner", box);
    // A drop parent takes the place of the container's own transform: the same slot now puts the
    // item under Inner.
    container->dropParent = TransformOf(inner);
    DragOnto(item, {5, 0}, slot);
    EXPECT_EQ(ParentOf(item->get_gameObject()), TransformOf(inner));

    // Home means the parent of the last accepted drop. That is Inner by now, not the object the
    // item was created under.
    DragOnto(item, {5, 0}, elsewhere); // no container above: back home
    EXPECT_EQ(ParentOf(item->get_gameObject()), TransformOf(inner));
    DragOnto(item, {5, 0}, nullptr);
    EXPECT_EQ(ParentOf(item->get_gameObject()), TransformOf(inner));
}

TEST_F(DragDropTest, AGridClosesTheGapAndTakesTheItemBack)
{
    UIGrid* grid = Grid("Grid");
    Scene::Add<UIDragDropContainer>(grid->get_gameObject());
    GameObject* g = grid->get_gameObject();
    UIDragDropItem* a = Item("A", g);
    UIDragDropItem* b = Item("B", g);
    UIDragDropItem* c = Item("C", g);
    grid->Reposition();
    ASSERT_EQ(Xs({a, b, c}), (std::vector<float>{0, 100, 200}));

    a->OnPress(true);
    touch->totalDelta = {10, 0};
    // The item moves to the drag root, and the grid is only marked and enabled here. The remaining
    // items move in its next Update, which the test has to call itself.
    a->OnDragStart();
    EXPECT_TRUE(grid->get_repositionNow());
    EXPECT_TRUE(grid->get_enabled());
    grid->Update();
    EXPECT_EQ(Xs({b, c}), (std::vector<float>{0, 100})); // at once, while a travels
    a->OnDrag({40, 0});
    // The pointed object is an item in the grid, and the container is found on the grid above it.
    // The returning item joins as the last child, so it takes x = 200 and not its old place at 0.
    UICamera::pointedObject = c->get_gameObject();
    a->OnDragEnd();
    EXPECT_EQ(a->homeGrid, grid);
    EXPECT_TRUE(grid->get_repositionNow());
    grid->Update();
    EXPECT_EQ(Xs({b, c, a}), (std::vector<float>{0, 100, 200}));
}

TEST_F(DragDropTest, ACopyTravelsAndVanishesWhileTheItemStays)
{
    UIGrid* grid = Grid("Grid");
    UIDragDropItem* item = Item("Item", grid->get_gameObject());
    item->dragCopy = true;
    // A start away from zero shows that the copy begins where the item is: 100 plus a move of 25
    // gives 125.
    Scene::positions[TransformOf(item->get_gameObject())] = {100, 0, 0};
    item->OnPress(true);
    // OnPress is called directly and the press target is filled in by hand, so that the test can
    // see the start redirect it to the copy.
    touch->pressTarget = item->get_gameObject();
    touch->totalDelta = {10, 0};
    item->OnDragStart();
    ASSERT_EQ(ui_test::DragFakes::copies, 1);
    GameObject* copy = touch->dragTarget;
    ASSERT_NE(copy, item->get_gameObject());
    EXPECT_EQ(touch->pressTarget, copy);
    auto* moving = copy->GetComponent<UIDragDropItem>();
    EXPECT_TRUE(moving->dragging());
    EXPECT_FALSE(item->dragging());
    EXPECT_EQ(ParentOf(copy), TransformOf(rootObject));
    moving->OnDrag({25, 0});
    EXPECT_EQ(Scene::positions[TransformOf(copy)], (Vector3{125, 0, 0}));
    UICamera::pointedObject = nullptr;
    moving->OnDragEnd();
    // The pointer itself is not null after the release. The engine's conversion to bool tells
    // whether the object still exists.
    EXPECT_FALSE(ZazavEngine::Object::op_Implicit(copy));
    EXPECT_EQ(ParentOf(item->get_gameObject()), TransformOf(grid->get_gameObject()));
    EXPECT_EQ(Position(item), (Vector3{100, 0, 0}));
}

TEST_F(DragDropTest, TheLastEnabledRootIsUsedAndOtherTouchesAreIgnored)
{
    auto* first = rootObject->GetComponent<UIDragDropRoot>();
    GameObject* secondObject = Make("Second");
    auto* second = Scene::Add<UIDragDropRoot>(secondObject);
    second->OnEnable();
    first->OnDisable(); // not the current one: nothing changes
    EXPECT_EQ(UIDragDropRoot::dragRoot, TransformOf(secondObject));

    UIDragDropItem* item = Item("Item", Make("Home"));
    item->OnPress(true);
    item->OnDragStart();
    EXPECT_EQ(ParentOf(item->get_gameObject()), TransformOf(secondObject));
    // The press belonged to another touch id, so both the move and the release are ignored. The
    // item stays dragged and at its place.
    UICamera::activeTouchId = 7;
    item->OnDrag({50, 0});
    item->OnDragEnd();
    EXPECT_TRUE(item->dragging());
    EXPECT_EQ(Position(item), (Vector3{0, 0, 0}));
    item->OnDragStart(); // already dragged: no second start
    // Disabling the current root leaves none: dragRoot becomes null and does not go back to an
    // earlier root.
    second->OnDisable();
    EXPECT_EQ(UIDragDropRoot::dragRoot, nullptr);
}
} // namespace
