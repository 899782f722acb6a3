// The screen base: Show places the screen (z kept or not), turns the anchor
// off until the end of the frame, then binds the anchor to the tagged
// camera of its kind, enables the collider and runs the shown hook and
// callback; Hide reverses it; after Close only the extra callback is left;
// the crash reporter records the name on show and hide.
#include <string>

#include "engine-api/Camera.h"
#include "engine-api/Physics.h"
#include "engine-api/Transform.h"
#include "tests/game/screens/manager/ScreenWorld.h"
#include "ui-toolkit/UIAnchor.h"

namespace screen_test
{
using namespace zz::game;
using Scene = game_test::FakeUnitScene;

std::string g_Calls;
void Shown()
{
    g_Calls += "shown ";
}
void Hidden()
{
    g_Calls += "hidden ";
}
void Closed()
{
    g_Calls += "closed ";
}
void BackCalled()
{
    g_Calls += "back ";
}
void Extra()
{
    g_Calls += "extra ";
}
ZazavEngine::Camera* g_Cameras[2] = {nullptr, nullptr};
ZazavEngine::Camera* TaggedCamera(int32_t kind)
{
    return g_Cameras[kind == 1 ? 1 : 0];
}

class UiScreenTest : public ScreenWorld
{
protected:
    void SetUp() override
    {
        ScreenWorld::SetUp();
        g_Calls.clear();
        for (int kind = 0; kind < 2; ++kind)
            g_Cameras[kind] = Scene::Add<ZazavEngine::Camera>(Scene::NewObject("Camera" + std::to_string(kind)));
        UiScreen::taggedCamera = &TaggedCamera;
    }
    void TearDown() override
    {
        UiScreen::taggedCamera = nullptr;
        ScreenWorld::TearDown();
    }
    // A screen with an anchor child and a collider, set up as its prefab wakes.
    UiScreen* MakeScreen(const std::string& name, bool withAnchor)
    {
        GameObject* go = Scene::NewObject(name);
        if (withAnchor)
            anchor = Scene::Add<zz::ui::UIAnchor>(Scene::Child(go, UiScreen::kAnchorChild));
        collider = Scene::Add<ZazavEngine::BoxCollider>(go);
        UiScreen* screen = Scene::Add<UiScreen>(go);
        screen->Awake();
        Scene::active[go] = false;
        return screen;
    }
    void AllCallbacks(UiScreen* s)
    {
        s->SetShownCallback(script::DelegateFromFunctionPointer(UiScreen::s_ShownCallbackClass,
                                                                reinterpret_cast<const void*>(&Shown)));
        s->SetHiddenCallback(script::DelegateFromFunctionPointer(UiScreen::s_HiddenCallbackClass,
                                                                 reinterpret_cast<const void*>(&Hidden)));
        s->SetClosedCallback(script::DelegateFromFunctionPointer(UiScreen::s_ClosedCallbackClass,
                                                                 reinterpret_cast<const void*>(&Closed)));
        s->SetBackCallback(script::DelegateFromFunctionPointer(UiScreen::s_BackCallbackClass,
                                                               reinterpret_cast<const void*>(&BackCalled)));
        s->SetExtraCallback(script::DelegateFromFunctionPointer(UiScreen::s_ExtraCallbackClass,
                                                                reinterpret_cast<const void*>(&Extra)));
    }
    bool AnchorActive() { return Scene::active[anchor->get_gameObject()]; }
    zz::ui::UIAnchor* anchor = nullptr;
    ZazavEngine::BoxCollider* collider = nullptr;
};

TEST_F(UiScreenTest, TheShownStepRunsAtTheEndOfTheFrame)
{
    UiScreen* screen = MakeScreen("Shop", true);
    AllCallbacks(screen);
    screen->useAlternateCamera = true;
    Position(screen) = {12, 7, 5};
    script::Object* context = script::StringNew("ctx");
    screen->Show(context);
    EXPECT_EQ(screen->get_Context(), context);
    EXPECT_FLOAT_EQ(Position(screen).x, 0.0f);
    EXPECT_FLOAT_EQ(Position(screen).y, 0.0f);
    EXPECT_FLOAT_EQ(Position(screen).z, 5.0f); // keepDepth: z stays
    EXPECT_TRUE(Scene::active[screen->get_gameObject()]);
    EXPECT_FALSE(AnchorActive());
    EXPECT_FALSE(colliders[collider]);
    EXPECT_EQ(g_Calls, "");

    EndOfFrame();
    EXPECT_TRUE(AnchorActive());
    EXPECT_TRUE(colliders[collider]);
    EXPECT_EQ(anchor->uiCamera, g_Cameras[1]);
    EXPECT_EQ(g_Calls, "shown ");

    screen->Hide();
    EXPECT_EQ(g_Calls, "shown hidden ");
    EXPECT_FALSE(AnchorActive());
    EXPECT_FALSE(colliders[collider]);
    EXPECT_FALSE(Scene::active[screen->get_gameObject()]);
    EXPECT_EQ(crash.values, (std::vector<std::string>{std::string(UiScreen::kShownCrashKey) + "=Shop",
                                                      std::string(UiScreen::kHiddenCrashKey) + "=Shop"}));

    // keepDepth off: back to the parent's origin; kind 0's camera.
    screen->keepDepth = false;
    screen->useAlternateCamera = false;
    Position(screen) = {1, 2, 5};
    screen->Show(nullptr);
    EXPECT_FLOAT_EQ(Position(screen).z, 0.0f);
    EndOfFrame();
    EXPECT_EQ(anchor->uiCamera, g_Cameras[0]);
}

TEST_F(UiScreenTest, AfterCloseOnlyTheExtraCallbackIsLeft)
{
    // The manager does not know this screen: Close runs the hook and the callback only.
    UiScreen* screen = MakeScreen("Loose", false);
    AllCallbacks(screen);
    screen->Back();
    screen->Close();
    EXPECT_EQ(g_Calls, "back closed ");
    g_Calls.clear();
    screen->Show(nullptr);
    EndOfFrame(); // no anchor: the shown step still runs
    EXPECT_TRUE(colliders[collider]);
    screen->Hide();
    screen->Back();
    screen->Close();
    screen->InvokeExtraCallback();
    EXPECT_EQ(g_Calls, "extra ");
    screen->ClearCallbacks();
    screen->InvokeExtraCallback();
    EXPECT_EQ(g_Calls, "extra ");
}

TEST_F(UiScreenTest, AScreenHiddenInTheFrameOfItsShowSkipsTheShownStep)
{
    UiScreen* first = MakeScreen("First", false);
    UiScreen* second = MakeScreen("Second", false);
    AllCallbacks(first);
    AllCallbacks(second);
    first->Show(nullptr);
    second->Show(nullptr);
    first->Hide();
    EndOfFrame();
    EXPECT_EQ(g_Calls, "hidden shown "); // only the second's step
    g_Calls.clear();
    EndOfFrame(); // nothing waits any more
    first->Show(nullptr);
    EndOfFrame();
    EXPECT_EQ(g_Calls, "shown ");
}

TEST_F(UiScreenTest, CloseAsksTheManagerToCloseTheScreenOfItsName)
{
    AddPrefab("A");
    UiScreen* a = manager->OpenScreen(Descriptor("A"));
    EndOfFrame();
    a->Close();
    EXPECT_EQ(manager->get_ScreenCount(), 0);
    EXPECT_FALSE(Active("A"));
    EXPECT_EQ(crash.values.front(), std::string(UiScreenManager::kOpenScreenCrashKey) + "=A");
}
} // namespace screen_test
