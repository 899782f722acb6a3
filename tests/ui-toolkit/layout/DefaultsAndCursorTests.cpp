// Toolkit class defaults and the cursor: the filled-sprite shorthand reads
// the filled type whatever was stored, a new grid lays active children out
// on a 200-unit pitch, and the cursor follows the pointer (16 right of and
// below it at z −100 under an orthographic camera; about the screen's
// middle without one), with Set reaching the last woken cursor.
#include <vector>

#include "engine-api/Camera.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "tests/ui-toolkit/controls/ControlsWorld.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UICursor.h"
#include "ui-toolkit/UIGrid.h"
#include "ui-toolkit/UISprite.h"

namespace
{
using namespace zz::ui;
using ui_test::ControlFakes;
using ZazavEngine::GameObject;
using ZazavEngine::Vector3;

bool orthographic = true;
int32_t Orthographic(ZazavEngine::Camera*)
{
    return orthographic ? 1 : 0;
}
// The viewport maps back to screen pixels, at depth 5.
void ViewportToWorld(ZazavEngine::Camera*, Vector3* p, Vector3* out)
{
    *out = Vector3{p->x * 750.0f, p->y * 1334.0f, 5};
}

class DefaultsTest : public ui_test::ControlsWorld
{
protected:
    void SetUp() override
    {
        ControlsWorld::SetUp();
        script::AddInternalCall("ZazavEngine.Camera::get_orthographic()", &Orthographic);
        script::AddInternalCall("ZazavEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint(ZazavEngine.Camera,"
                                "ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
                                &ViewportToWorld);
        orthographic = true;
        UICursor::instance = nullptr;
    }
    void TearDown() override
    {
        UICursor::instance = nullptr;
        ControlsWorld::TearDown();
    }
    static Vector3 At(script::Object* c) { return Scene::positions[Scene::transformOf[c]]; }
};

TEST_F(DefaultsTest, AFilledSpriteIsFilledAndANewGridUsesTwoHundredUnitCells)
{
    auto* filled = WidgetUnder<UISpriteFilled>("Filled");
    filled->typeValue = SpriteType::Sliced; // as a bundle may have stored it
    EXPECT_EQ(filled->get_type(), SpriteType::Filled);

    GameObject* go = Make("Grid");
    auto* grid = Scene::Add<UIGrid>(go);
    EXPECT_EQ(grid->maxPerLine, 0);
    EXPECT_FALSE(grid->sorted);
    std::vector<GameObject*> cells;
    for (const char* name : {"A", "B", "C"})
        cells.push_back(Make(name, go));
    Scene::active[cells[1]] = false;
    grid->Start();
    EXPECT_EQ(At(cells[0]).x, 0);
    EXPECT_EQ(At(cells[2]).x, 200); // B took no cell
}

TEST_F(DefaultsTest, TheCursorFollowsThePointer)
{
    // The cursor's sprite sits on its own object.
    auto* sprite = WidgetUnder<UISprite>("Cursor");
    GameObject* go = sprite->get_gameObject();
    sprite->atlasValue = Live<UIAtlas>();
    auto* cursor = Scene::Add<UICursor>(go);
    cursor->uiCamera = Live<ZazavEngine::Camera>();
    cursor->Awake();
    EXPECT_EQ(UICursor::instance, cursor);
    EXPECT_EQ(sprite->get_depth(), UICursor::kSpriteDepth);

    ControlFakes::mouse = {300, 400, 0};
    cursor->Update();
    EXPECT_EQ(At(cursor), (Vector3{316, 384, -100}));
    // Off the screen the pointer is held to its edge.
    ControlFakes::mouse = {-50, 2000, 0};
    cursor->Update();
    EXPECT_EQ(At(cursor), (Vector3{16, 1318, -100}));

    // Without a camera: screen pixels about the middle.
    cursor->uiCamera = nullptr;
    ControlFakes::mouse = {300, 400, 0};
    cursor->Update();
    EXPECT_EQ(At(cursor), (Vector3{-75, -267, -100}));

    // Without an atlas it stays; Clear takes the atlas away.
    UICursor::Clear();
    EXPECT_EQ(sprite->get_atlas(), nullptr);
    ControlFakes::mouse = {0, 0, 0};
    cursor->Update();
    EXPECT_EQ(At(cursor), (Vector3{-75, -267, -100}));
    cursor->OnDestroy();
    EXPECT_EQ(UICursor::instance, nullptr);
}
} // namespace
