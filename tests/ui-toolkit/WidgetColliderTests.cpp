// Widget colliders for the event camera's rays: a box fitted to the
// widget's drawn rectangle (pivot and fill region counted) and refitted
// when the widget's size changes; an existing box kept and only resized;
// an object without a widget fitted to the widgets under it; nothing for
// no object.
#include <map>

#include "engine-api/Physics.h"
#include "tests/support/game/FakeUnitScene.h"
#include "tests/ui-toolkit/EventWorld.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/TextureWidgets.h"

namespace
{
using namespace zz::ui;
using ZazavEngine::BoxCollider;
using ZazavEngine::GameObject;
using ZazavEngine::Vector3;

// The fake scene keeps the colliders' trigger flags.
auto& g_Triggers = game_test::FakeUnitScene::triggers;

class WidgetColliderTest : public ui_test::EventWorld
{
protected:
    void SetUp() override
    {
        EventWorld::SetUp();
        g_Triggers.clear();
    }
    UITexture* Widget(GameObject* go, PivotPoint pivot, int32_t w, int32_t h)
    {
        auto* widget = Add<UITexture>(go);
        widget->Construct();
        widget->pivotValue = pivot;
        widget->set_width(w);
        widget->set_height(h);
        return widget;
    }
    static void ExpectBox(BoxCollider* box, Vector3 centre, Vector3 size, const char* what)
    {
        const Vector3 c = box->get_center(), s = box->get_size();
        EXPECT_EQ((std::vector<float>{c.x, c.y, c.z, s.x, s.y, s.z}),
                  (std::vector<float>{centre.x, centre.y, centre.z, size.x, size.y, size.z}))
            << what;
    }
};

TEST_F(WidgetColliderTest, ANewBoxFitsTheDrawnRectAndFollowsTheWidgetsSize)
{
    GameObject* go = NewObject("Swatch");
    UITexture* w = Widget(go, PivotPoint::BottomLeft, 120, 60);
    BoxCollider* box = KiteTools::AddWidgetCollider(go);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(go->GetComponent<BoxCollider>(), box);
    EXPECT_TRUE(g_Triggers[box]);
    EXPECT_TRUE(w->autoFitCollider);
    ExpectBox(box, {60, 30, 0}, {120, 60, 0}, "bottom left pivot");

    w->set_width(200); // the widget refits its own collider
    ExpectBox(box, {100, 30, 0}, {200, 60, 0}, "wider");
    w->pivotValue = PivotPoint::Center;
    w->set_fillRegion({0, 0, 0.5f, 1});
    KiteTools::UpdateWidgetCollider(go);
    ExpectBox(box, {-50, 0, 0}, {100, 60, 0}, "centred, half filled");
}

TEST_F(WidgetColliderTest, AnExistingBoxIsKeptAndOnlyResized)
{
    GameObject* go = NewObject("Button");
    auto* own = Add<BoxCollider>(go);
    own->set_center({5, 5, 5});
    own->set_size({1, 1, 1});
    UITexture* w = Widget(go, PivotPoint::TopRight, 40, 20);
    EXPECT_EQ(KiteTools::AddWidgetCollider(go), own);
    ExpectBox(own, {-20, -10, 0}, {40, 20, 0}, "top right pivot");
    EXPECT_EQ(g_Triggers.count(own), 0u); // its trigger flag is its own
    EXPECT_FALSE(w->autoFitCollider);
}

TEST_F(WidgetColliderTest, NoObjectOrNoBoxChangesNothing)
{
    EXPECT_EQ(KiteTools::AddWidgetCollider(nullptr), nullptr);
    KiteTools::UpdateWidgetCollider(static_cast<GameObject*>(nullptr));
    KiteTools::UpdateWidgetCollider(static_cast<BoxCollider*>(nullptr), true);
    GameObject* bare = NewObject("Bare");
    Widget(bare, PivotPoint::Center, 10, 10);
    KiteTools::UpdateWidgetCollider(bare); // no box: nothing added
    EXPECT_EQ(bare->GetComponent<BoxCollider>(), nullptr);
}

class ContainerColliderTest : public ui_test::LayoutWorld
{
protected:
    void SetUp() override
    {
        LayoutWorld::SetUp();
        g_Triggers.clear();
    }
};

TEST_F(ContainerColliderTest, AnObjectWithoutAWidgetFitsTheWidgetsUnderItInItsOwnSpace)
{
    GameObject* row = Scene::NewObject("Row");
    UITexture* a = Widget<UITexture>("A", row); // 100 x 100, centred
    UITexture* b = Widget<UITexture>("B", row);
    Position(a) = {-100, 0, 0};
    Position(b) = {200, 50, 0};
    Scene::positions[row->get_transform()] = {10, 0, 0};
    BoxCollider* box = KiteTools::AddWidgetCollider(row);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(g_Triggers[box]);
    const Vector3 c = box->get_center(), s = box->get_size();
    // -160 .. 240 across, -50 .. 100 up, flat.
    EXPECT_EQ((std::vector<float>{c.x, c.y, c.z, s.x, s.y, s.z}), (std::vector<float>{40, 25, 0, 400, 150, 0}));

    // A disabled widget counts only when inactive ones are considered.
    b->set_enabled(false);
    KiteTools::UpdateWidgetCollider(row);
    EXPECT_EQ(box->get_size().x, 100);
    KiteTools::UpdateWidgetCollider(row, true);
    EXPECT_EQ(box->get_size().x, 400);
}
} // namespace
