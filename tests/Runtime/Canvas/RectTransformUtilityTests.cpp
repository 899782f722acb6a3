// The screen-point test without a camera and the pixel snapping of points
// and rectangles under pixel-perfect canvases.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/RectTransformUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using UI::Canvas;
using UI::RectTransform;

// Fixture that builds a small object world for each test. MakeRect makes a game object with a
// RectTransform, and MakeCanvas puts a Canvas on such an object, so a test can hang elements under
// it and ask the utility for points and rectangles.
class RectTransformUtilityTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Class registration sits between Begin and Finish, and the makers below create their
        // objects after Finish.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        RectTransform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        UI::RegisterCanvasModuleClasses();
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        // The hierarchies go before the remaining objects, and the world ends last, since the
        // objects live in it.
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    // A game object whose rect has its pivot at the origin: (0, 0, size),
    // anchored at the centre of its parent's rect.
    RectTransform* MakeRect(const char* name, GameObject* parent, Vector2f size, Zazav::Component* extra = nullptr)
    {
        GameObject* go = NewTestObject<GameObject>();
        go->SetName(name);
        RectTransform* t = NewTestObject<RectTransform>();
        // Reset runs before the pivot and size are set, so the values given here are the ones that
        // stand.
        t->Reset();
        t->SetPivot(Vector2f(0, 0));
        t->SetSizeDelta(size);
        go->AddComponentInternal(t);
        // The extra component joins before Activate, so a canvas is already on the object when
        // that becomes active.
        if (extra != nullptr)
            go->AddComponentInternal(extra);
        go->Activate();
        if (parent != nullptr)
            t->SetParent(parent->GetTransform(), 0);
        return t;
    }
    // The mode, scale and flag are written before MakeRect activates the object, so the canvas
    // does not become active with default settings. Its rect is 100 by 100.
    Canvas* MakeCanvas(float scale, bool pixelPerfect, int32_t mode = UI::kScreenSpaceOverlay)
    {
        Canvas* canvas = NewTestObject<Canvas>();
        canvas->m_RenderMode = mode;
        canvas->m_ScaleFactor = scale;
        canvas->m_PixelPerfect = pixelPerfect;
        MakeRect("canvas", nullptr, Vector2f(100, 100), canvas);
        return canvas;
    }
};

TEST_F(RectTransformUtilityTest, ScreenPointWithoutCameraCountsEdgesInside)
{
    RectTransform* rect = MakeRect("r", nullptr, Vector2f(10, 10));
    struct Case
    {
        Vector2f point;
        bool inside;
    };
    // The rect covers 0 to 10 on both axes and both ends count: (10, 10) is inside, while 10.001
    // and -0.001 are just out.
    const Case cases[] = {
        {{5, 5}, true},   {{10, 5}, true},  {{0, 0}, true},      {{10, 10}, true},
        {{5, 0}, true},   {{10.001f, 5}, false}, {{5, -0.001f}, false}, {{-3, 5}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::RectangleContainsScreenPoint(rect, c.point, nullptr), c.inside) << c.point.x << "," << c.point.y;
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(nullptr, Vector2f(0, 0), nullptr));
}

TEST_F(RectTransformUtilityTest, PointSnapsToDevicePixelsOnlyUnderPixelPerfectScreenCanvases)
{
    struct Case
    {
        float scale;
        bool pixelPerfect;
        int32_t mode;
        Vector2f want;
    };
    // Snapping rounds in device pixels and divides back. At scale 2, 10.3 becomes 20.6, rounds to
    // 21 and returns as 10.5, while 4.2 becomes 8.4, then 8, then 4. World space, a zero scale and
    // a canvas that is not pixel perfect leave the point as it was.
    const Case cases[] = {
        {2, true, UI::kScreenSpaceOverlay, {10.5f, 4}},
        {1, true, UI::kScreenSpaceOverlay, {10, 4}},
        {2, true, UI::kWorldSpace, {10.3f, 4.2f}},
        {0, true, UI::kScreenSpaceOverlay, {10.3f, 4.2f}},
        {2, false, UI::kScreenSpaceOverlay, {10.3f, 4.2f}},
    };
    for (const Case& c : cases)
    {
        Canvas* canvas = MakeCanvas(c.scale, c.pixelPerfect, c.mode);
        // The element sits at the canvas's centre, 50 units in, which is a whole number of pixels
        // at scales 1 and 2, so its own offset does not shift the rounding.
        RectTransform* element = MakeRect("element", &canvas->GetGameObject(), Vector2f(20, 20));
        const Vector2f got = UI::PixelAdjustPoint(Vector2f(10.3f, 4.2f), element, canvas);
        EXPECT_NEAR(got.x, c.want.x, 1e-5f) << c.scale << " " << c.mode;
        EXPECT_NEAR(got.y, c.want.y, 1e-5f) << c.scale << " " << c.mode;
        // Without an element the point comes back untouched, even in the rows where the canvas
        // would snap it.
        const Vector2f unchanged = UI::PixelAdjustPoint(Vector2f(10.3f, 4.2f), nullptr, canvas);
        EXPECT_EQ(unchanged.x, 10.3f);
        DestroyTestHierarchy(canvas->GetGameObject());
    }
}

TEST_F(RectTransformUtilityTest, RectSnapsItsEdgeMidpoints)
{
    Canvas* canvas = MakeCanvas(2, true);
    // Edges snap like points: the right one at 10.2 is 20.4 pixels, rounds to 20 and lands on 10,
    // and the top one goes from 4.2 to 4.
    RectTransform* element = MakeRect("element", &canvas->GetGameObject(), Vector2f(10.2f, 4.2f));
    const UI::Rectf r = UI::PixelAdjustRect(element, canvas);
    EXPECT_NEAR(r.x, 0, 1e-5f);
    EXPECT_NEAR(r.y, 0, 1e-5f);
    EXPECT_NEAR(r.width, 10, 1e-5f);
    EXPECT_NEAR(r.height, 4, 1e-5f);
    // A missing element yields a default rectangle, a missing canvas the element's own unsnapped
    // one, hence the exact comparison.
    EXPECT_EQ(UI::PixelAdjustRect(nullptr, canvas), UI::Rectf());
    EXPECT_EQ(UI::PixelAdjustRect(element, nullptr).width, 10.2f);
}

TEST_F(RectTransformUtilityTest, ChainStopsBelowACanvasThatIsNotPixelPerfect)
{
    // root (not pixel perfect) > nested (own pixel perfect, offset 0.25).
    Canvas* root = MakeCanvas(2, false);
    Canvas* nested = NewTestObject<Canvas>();
    nested->m_OverridePixelPerfect = true;
    nested->m_PixelPerfect = true;
    RectTransform* nestedRect = MakeRect("nested", &root->GetGameObject(), Vector2f(50, 50), nested);
    nestedRect->SetAnchoredPosition(Vector2f(0.25f, 0));
    RectTransform* element = MakeRect("element", &nestedRect->GetGameObject(), Vector2f(5, 5));
    // The link to the parent canvas comes from the SetParent call in MakeRect, and the expected
    // value below depends on it.
    ASSERT_EQ(nested->GetParentCanvas(), root);
    // Snapped relative to the nested canvas's origin: 10.3 -> 10.5 there.
    const Vector2f got = UI::PixelAdjustPoint(Vector2f(10.3f, 0), element, nested);
    // At scale 2 the offset of 0.25 is half a pixel, so it shows where the chain stops. If it were
    // counted, 10.55 would become 21.1 pixels, round to 21 and return as 10.25.
    EXPECT_NEAR(got.x, 10.5f, 1e-5f);
}
} // namespace
