// The anchor over the fake scene and a fake orthographic camera of 640×480
// pixels (world points 100 pixels a unit from the screen's middle): placed
// under the screen point of its side plus offsets at its own depth, once,
// then again on a screen resize; a container widget's bounds instead.
#include <cmath>

#include "engine-api/Camera.h"
#include "engine-api/Rect.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "tests/ui-toolkit/EventWorld.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIAnchor.h"
#include "ui-toolkit/UICamera.h"

namespace anchor_test
{
using namespace zz::ui;
using ZazavEngine::Vector3;

void PixelRect(ZazavEngine::Camera*, ZazavEngine::Rect* r)
{
    *r = ZazavEngine::Rect{0, 0, 640, 480};
}
int32_t Orthographic(ZazavEngine::Camera*)
{
    return 1;
}
void ScreenToWorld(ZazavEngine::Camera*, Vector3* p, Vector3* out)
{
    *out = Vector3{(p->x - 375.0f) / 100.0f, (p->y - 667.0f) / 100.0f, p->z};
}

class AnchorTest : public ui_test::LayoutWorld
{
protected:
    void SetUp() override
    {
        LayoutWorld::SetUp();
        script::AddInternalCall("ZazavEngine.Camera::INTERNAL_get_pixelRect(ZazavEngine.Rect&)", &PixelRect);
        script::AddInternalCall("ZazavEngine.Camera::get_orthographic()", &Orthographic);
        script::AddInternalCall("ZazavEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(ZazavEngine.Camera,"
                                "ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
                                &ScreenToWorld);
        UICamera::screenResized = nullptr;
    }
    void TearDown() override
    {
        UICamera::screenResized = nullptr;
        LayoutWorld::TearDown();
    }
    static bool Enabled(script::Object* b)
    {
        auto it = ui_test::EventFakes::enabled.find(b);
        return it == ui_test::EventFakes::enabled.end() || it->second;
    }
    UIAnchor* Anchor(Vector3 at)
    {
        ZazavEngine::GameObject* go = Scene::NewObject("Anchored");
        auto* a = Scene::Add<UIAnchor>(go);
        Position(a) = at;
        a->Awake();
        return a;
    }
};

TEST_F(AnchorTest, TheCameraCasePlacesOnceAtItsDepthAndAgainOnAResize)
{
    UIAnchor* a = Anchor({3, 3, 5});
    a->uiCamera = Live<ZazavEngine::Camera>();
    a->pixelOffset = {10, 0};
    a->Start();
    // The screen point (330, 240) at the object's own depth.
    EXPECT_FLOAT_EQ(Position(a).x, -0.45f);
    EXPECT_FLOAT_EQ(Position(a).y, -4.27f);
    EXPECT_EQ(Position(a).z, 5);
    EXPECT_TRUE(a->started);
    EXPECT_FALSE(Enabled(a)); // it runs only once
    // A resize places it once more, through the event camera's callback list.
    Position(a) = {0, 0, 5};
    ASSERT_NE(UICamera::screenResized, nullptr);
    script::Object* exception = nullptr;
    script::DelegateInvoke(UICamera::screenResized, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_FLOAT_EQ(Position(a).x, -0.45f);
    a->OnDestroy();
    EXPECT_EQ(UICamera::screenResized, nullptr);
}

TEST_F(AnchorTest, AContainerWidgetsBoundsGiveTheRectangle)
{
    UITexture* box = Widget<UITexture>("Box");
    box->widthValue = 200;
    box->heightValue = 100;
    UIAnchor* a = Anchor({0, 0, 2});
    a->container = box->get_gameObject();
    a->uiCamera = Live<ZazavEngine::Camera>(); // not used with a container
    a->side = AnchorSide::TopRight;
    a->relativeOffset = {-0.5f, 0};
    a->runOnlyOnce = false;
    a->Start();
    // Top right of -100..100 × -50..50, half the width back to the left.
    EXPECT_EQ(Position(a).x, 0);
    EXPECT_EQ(Position(a).y, 50);
    EXPECT_EQ(Position(a).z, 2);
    EXPECT_TRUE(Enabled(a));
    // Neither container nor camera: nothing moves.
    UIAnchor* lost = Anchor({7, 7, 7});
    lost->Place();
    EXPECT_EQ(Position(lost).x, 7);
}
} // namespace anchor_test
