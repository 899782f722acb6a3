// The table over the fake scene: columns as wide as their widest cell and
// rows as tall as their tallest, a short cell centred in its row, upward
// rows, name order, inactive children, the layout waiting for Start, the
// size tweens' table step, and fields from a bundle that are out of range.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "tests/ui-toolkit/EventWorld.h"
#include "tests/ui-toolkit/controls/ControlsWorld.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UITable.h"

namespace
{
using namespace zz::ui;
using ZazavEngine::GameObject;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

class TableTest : public ui_test::ControlsWorld
{
protected:
    UITable* Table()
    {
        tableObject = Make("Table");
        return Scene::Add<UITable>(tableObject);
    }
    // A cell: a child of the table holding one centred box of w × h.
    GameObject* Cell(const char* name, int32_t w, int32_t h)
    {
        GameObject* go = Make(name, tableObject);
        auto* box = Scene::Add<UITexture>(go);
        box->Construct();
        box->widthValue = w;
        box->heightValue = h;
        cells.push_back(go);
        return go;
    }
    static Vector2 At(GameObject* go)
    {
        const Vector3 p = Scene::positions[Scene::transformOf[go]];
        return {p.x, p.y};
    }
    static bool Enabled(script::Object* b)
    {
        auto it = ui_test::EventFakes::enabled.find(b);
        return it == ui_test::EventFakes::enabled.end() || it->second;
    }
    GameObject* tableObject = nullptr;
    std::vector<GameObject*> cells;
};

TEST_F(TableTest, ColumnsAndRowsSizeToTheirLargestCells)
{
    UITable* table = Table();
    table->cellMargin = {5, 0};
    GameObject* a = Cell("A", 100, 20);
    GameObject* b = Cell("B", 50, 20);
    GameObject* c = Cell("C", 30, 20);
    // No column count: one row, each cell its width plus both margins wide.
    table->Start();
    EXPECT_EQ(At(a), (Vector2{55, -10}));
    EXPECT_EQ(At(b), (Vector2{140, -10}));
    EXPECT_EQ(At(c), (Vector2{190, -10}));
    EXPECT_FALSE(Enabled(table));

    // Two columns: the first is as wide as A (the lone C is centred under
    // it), the first row as tall as B; A, shorter, is centred in it.
    table->cellMargin = {0, 0};
    table->columns = 2;
    b->GetComponent<UITexture>()->heightValue = 40;
    c->GetComponent<UITexture>()->heightValue = 10;
    table->Reposition();
    EXPECT_EQ(At(a), (Vector2{50, -20}));
    EXPECT_EQ(At(b), (Vector2{125, -20}));
    EXPECT_EQ(At(c), (Vector2{50, -45}));
    // Upwards the rows mirror.
    table->direction = TableDirection::Up;
    table->Reposition();
    EXPECT_EQ(At(a), (Vector2{50, 20}));
    EXPECT_EQ(At(c), (Vector2{50, 45}));
}

TEST_F(TableTest, NameOrderAndInactiveChildren)
{
    UITable* table = Table();
    GameObject* b = Cell("b", 10, 10);
    GameObject* a = Cell("a", 10, 10);
    GameObject* hidden = Cell("c", 10, 10);
    Scene::active[hidden] = false;
    Scene::positions[Scene::transformOf[hidden]] = {7, 7, 0};
    table->sorted = true;
    table->Start();
    EXPECT_EQ(At(a), (Vector2{5, -5}));
    EXPECT_EQ(At(b), (Vector2{15, -5}));
    EXPECT_EQ(At(hidden), (Vector2{7, 7})); // left where it was
    ASSERT_EQ(table->children->size, 2);

    table->hideInactive = false;
    table->sorted = false;
    table->Reposition();
    EXPECT_EQ(At(b), (Vector2{5, -5}));
    EXPECT_EQ(At(hidden), (Vector2{25, -5}));
}

int heard = 0;
void Heard()
{
    ++heard;
}

TEST_F(TableTest, ALayoutAskedBeforeStartHappensOnceAtStartAndARequestWakesIt)
{
    UITable* table = Table();
    GameObject* a = Cell("A", 10, 10);
    heard = 0;
    table->onReposition = EventDelegate::NewCallback(&Heard);
    Scene::positions[Scene::transformOf[a]] = {1, 1, 3};
    table->Reposition();
    EXPECT_TRUE(table->repositionPending);
    EXPECT_EQ(At(a), (Vector2{1, 1}));
    EXPECT_EQ(heard, 0);
    table->Start();
    EXPECT_EQ(At(a), (Vector2{5, -5}));
    EXPECT_EQ(Scene::positions[Scene::transformOf[a]].z, 3); // its own depth kept
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(table->repositionPending);

    table->set_repositionNow(true);
    EXPECT_TRUE(Enabled(table));
    table->LateUpdate();
    EXPECT_EQ(heard, 2);
    EXPECT_FALSE(Enabled(table));
    table->set_repositionNow(false); // asks nothing
    EXPECT_FALSE(Enabled(table));
}

TEST_F(TableTest, ASizeTweenUnderATableAsksItForALayoutAndWithoutOneStopsAsking)
{
    UITable* table = Table();
    table->Start();
    GameObject* cell = Cell("A", 10, 10);
    auto* tween = Scene::Add<TweenWidth>(cell);
    tween->repositionTable = true;
    tween->OnUpdate(0.5f, false);
    EXPECT_EQ(tween->cachedTable, table);
    EXPECT_TRUE(table->repositionPending);
    EXPECT_TRUE(Enabled(table));
    EXPECT_TRUE(tween->repositionTable);

    GameObject* loose = Make("Loose");
    Scene::Add<UITexture>(loose)->Construct();
    auto* alone = Scene::Add<TweenScale>(loose);
    alone->repositionTable = true;
    alone->OnUpdate(0.5f, false);
    EXPECT_FALSE(alone->repositionTable);
}

TEST_F(TableTest, OutOfRangeFieldsLayOutWithoutNaN)
{
    UITable* table = Table();
    GameObject* a = Cell("A", 10, 10);
    GameObject* b = Cell("B", 20, 10);
    GameObject* odd = Cell("Odd", 10, 10);
    Scene::scales[Scene::transformOf[odd]] = {NAN, 1, 1};
    table->Start();
    for (int32_t columns : {-3, INT_MAX})
    {
        table->columns = columns;
        table->Reposition();
        EXPECT_EQ(At(a), (Vector2{5, -5})) << columns;
        EXPECT_EQ(At(b), (Vector2{20, -5})) << columns; // one row either way
        EXPECT_TRUE(std::isfinite(At(odd).x) && std::isfinite(At(odd).y)) << columns;
    }
}
} // namespace
