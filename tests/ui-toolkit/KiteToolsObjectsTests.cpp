// KiteTools over objects: prefab children, hierarchy names, the next depth
// past collider children, pixel snapping of a tree, camera edges at a
// depth, and which web addresses may be opened.
#include <gtest/gtest.h>

#include <string>

#include "engine-api/Camera.h"
#include "engine-api/Physics.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIRoot.h"

using namespace zz::ui;
using ZazavEngine::GameObject;
using ZazavEngine::Vector3;

namespace
{
struct Clone
{
    static inline GameObject* next = nullptr;
};

class KiteToolsObjectsTest : public ui_test::LayoutWorld
{
protected:
    void SetUp() override
    {
        LayoutWorld::SetUp();
        // The static outlives each test, so a leftover pointer could otherwise reach the next one.
        Clone::next = nullptr;
        // The unary plus turns the lambda into a plain function pointer. It can capture nothing,
        // which is why the copy is passed through a static.
        script::AddInternalCall("ZazavEngine.Object::Internal_CloneSingle(ZazavEngine.Object)",
                                +[](ZazavEngine::Object*) -> ZazavEngine::Object* { return Clone::next; });
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localScale(ZazavEngine.Vector3&)",
                                &Scene::GetScale);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localRotation(ZazavEngine.Quaternion&)",
                                &Scene::SetRotation);
        // Viewport x and y are multiplied by 10 and z passes through, so the corner (1, 1) at
        // depth 2 becomes (10, 10, 2).
        script::AddInternalCall(
            "ZazavEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint(ZazavEngine.Camera,ZazavEngine.Vector3&,"
            "ZazavEngine.Vector3&)",
            +[](ZazavEngine::Camera*, Vector3* v, Vector3* out) { *out = Vector3{v->x * 10, v->y * 10, v->z}; });
        // The clip planes keep whichever fake a suite bound first in the process.
        script::AddInternalCall("ZazavEngine.Camera::get_nearClipPlane()", +[](ZazavEngine::Camera*) { return 1.0f; });
        script::AddInternalCall("ZazavEngine.Camera::get_farClipPlane()", +[](ZazavEngine::Camera*) { return 9.0f; });
    }
};

TEST_F(KiteToolsObjectsTest, APrefabCopyIsResetUnderItsParent)
{
    GameObject* parent = Scene::NewObject("Parent");
    Scene::layers[parent] = 5;
    GameObject* prefab = Scene::NewObject("Prefab");
    Clone::next = Scene::NewObject("Prefab(Clone)");
    ZazavEngine::Transform* copy = Scene::transformOf[Clone::next];
    // Position and scale start away from their defaults, so the checks below fail if AddChild
    // skips the reset.
    Scene::positions[copy] = {4, 5, 6};
    Scene::scales[copy] = {2, 2, 2};
    EXPECT_EQ(KiteTools::AddChild(parent, prefab), Clone::next);
    EXPECT_EQ(Scene::parents[copy], Scene::transformOf[parent]);
    EXPECT_EQ(Scene::positions[copy].x, 0);
    EXPECT_EQ(Scene::scales[copy].y, 1);
    EXPECT_EQ(Scene::layers[Clone::next], 5);

    Clone::next = nullptr; // the instantiation gave nothing
    // With no copy to attach, AddChild must return null before it touches a transform or layer.
    EXPECT_EQ(KiteTools::AddChild(parent, prefab), nullptr);
}

TEST_F(KiteToolsObjectsTest, HierarchiesReadFromTheRootDown)
{
    GameObject* root = Scene::NewObject("UI Root");
    GameObject* panel = Scene::Child(root, "Panel");
    GameObject* button = Scene::Child(panel, "Button");
    // The escaped literal holds single backslashes between the names.
    EXPECT_EQ(KiteTools::GetHierarchy(button), "UI Root\\Panel\\Button");
    EXPECT_EQ(KiteTools::GetHierarchy(root), "UI Root");
    // A null object raises an exception; it does not yield an empty path.
    EXPECT_NE(game_test::Raised([] { KiteTools::GetHierarchy(nullptr); }), nullptr);
}

TEST_F(KiteToolsObjectsTest, TheNextDepthCanSkipChildrenWithColliders)
{
    UITexture* own = Widget<UITexture>("Own");
    own->depthValue = 3;
    UITexture* button = Widget<UITexture>("Button", own->get_gameObject());
    button->depthValue = 7;
    Scene::Add<ZazavEngine::BoxCollider>(button->get_gameObject());
    // The result is one above the highest depth found: 7 + 1 = 8. With the flag set, the button is
    // skipped for its collider, leaving 3 + 1 = 4.
    EXPECT_EQ(KiteTools::CalculateNextDepth(own->get_gameObject()), 8);
    EXPECT_EQ(KiteTools::CalculateNextDepth(own->get_gameObject(), true), 4);
    // The object's own collider does not hide its own widget.
    Scene::Add<ZazavEngine::BoxCollider>(own->get_gameObject());
    EXPECT_EQ(KiteTools::CalculateNextDepth(own->get_gameObject(), true), 4);
    // Null is accepted here and gives 0, unlike GetHierarchy, which raises.
    EXPECT_EQ(KiteTools::CalculateNextDepth(nullptr, true), 0);
}

TEST_F(KiteToolsObjectsTest, PixelPerfectRoundsTheTreeExceptSelfPlacingObjects)
{
    GameObject* root = Scene::NewObject("Root");
    Scene::Add<UIRoot>(root);
    ZazavEngine::Transform* rootT = Scene::transformOf[root];
    Scene::positions[rootT] = {0.5f, 1.5f, 0};
    Scene::scales[rootT] = {0.0026f, 0.0026f, 0.0026f};
    GameObject* plain = Scene::Child(root, "Plain");
    ZazavEngine::Transform* plainT = Scene::transformOf[plain];
    // The halves are chosen to show how ties round: to the even neighbour, so 2.5 gives 2, 3.5
    // gives 4 and -2.5 gives -2.
    Scene::positions[plainT] = {2.5f, 3.5f, -2.5f};
    Scene::scales[plainT] = {1.4f, 0.6f, 1};
    // The widget sits two levels below the root, so it is reached only if the walk goes on through
    // plain objects.
    UITexture* w = Widget<UITexture>("Widget", plain);
    Scene::positions[w->transformRef()] = {1.2f, -0.7f, 0.5f};
    Scene::scales[w->transformRef()] = {-3, 2, 1};

    // The root keeps its own values, yet its children must still be visited.
    KiteTools::MakePixelPerfect(rootT);
    EXPECT_EQ(Scene::positions[rootT].x, 0.5f); // the root places itself
    EXPECT_EQ(Scene::scales[rootT].x, 0.0026f);
    EXPECT_EQ(Scene::positions[plainT].x, 2);
    EXPECT_EQ(Scene::positions[plainT].y, 4);
    EXPECT_EQ(Scene::positions[plainT].z, -2);
    EXPECT_EQ(Scene::scales[plainT].x, 1);
    EXPECT_EQ(Scene::scales[plainT].y, 1);
    EXPECT_EQ(Scene::positions[w->transformRef()].x, 1);
    EXPECT_EQ(Scene::positions[w->transformRef()].y, -1);
    EXPECT_EQ(Scene::scales[w->transformRef()].x, -1); // the widget keeps only its scale's sign
    EXPECT_NE(game_test::Raised([] { KiteTools::MakePixelPerfect(nullptr); }), nullptr);
}

TEST_F(KiteToolsObjectsTest, CameraEdgesAtAGivenOrTheMiddleDepthShareOneArray)
{
    auto* camera = Live<ZazavEngine::Camera>();
    auto sides = KiteTools::GetSides(camera, 2.0f);
    EXPECT_EQ(sides[0].x, 0);
    EXPECT_EQ(sides[0].y, 5);
    EXPECT_EQ(sides[1].y, 10);
    EXPECT_EQ(sides[0].z, 2);
    auto corners = KiteTools::GetWorldCorners(camera);
    const float middle = (camera->get_nearClipPlane() + camera->get_farClipPlane()) * 0.5f;
    EXPECT_EQ(corners[2].x, 10);
    EXPECT_EQ(corners[2].y, 10);
    EXPECT_FLOAT_EQ(corners[2].z, middle); // midway between the clip planes
    // A caller that needs both results must copy the first before asking for the second.
    EXPECT_EQ(sides[2].x, 10);  // the same array, overwritten
    EXPECT_EQ(sides[2].y, 10);
}

TEST(OpenUrlTest, OnlyPlainWebAddressesAreOpened)
{
    struct Case
    {
        std::string url;
        bool opens;
    };
    // Only http and https pass, in either letter case, and a host must follow. Spaces, control
    // characters, backslashes, a user part before the host and overlong text are each refused. The
    // last case gives its length, 20, because a string built from the bare literal would end at
    // the zero byte and lose the part under test.
    const Case cases[] = {
        {"https://example.com/shop?item=3#top", true},
        {"HTTP://Example.com", true},
        {"http://example.com:8080", true},
        {"", false},
        {"http://", false},
        {"https:///path", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"example.com", false},
        {"https://exa mple.com", false},
        {"https://example.com/\nSet-Cookie: x", false},
        {"https://example.com\\..\\", false},
        {"http://user@evil.example", false},
        {"https://example.com/" + std::string(9000, 'a'), false},
        {std::string("https://exam\0ple.com", 20), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KiteTools::IsOpenableUrl(c.url), c.opens) << c.url;
}

TEST_F(KiteToolsObjectsTest, RefusedAddressesStartNoRequest)
{
    // No web request binding is installed: a request would fault.
    EXPECT_EQ(KiteTools::OpenURL("file:///etc/passwd"), nullptr);
    // This text has no scheme at all, while the one above has one that is not allowed; both give
    // null, which callers must expect.
    EXPECT_EQ(KiteTools::OpenURL("sh -c reboot"), nullptr);
}
} // namespace
