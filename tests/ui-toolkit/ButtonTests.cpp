// Buttons on the fake scene: the disabled tint's own duration, children
// desaturated through the game's colour conversions, a click list that
// survives its button being disabled, the scale button's values, and a tap
// through the event camera's messages reaching a button's click list.
#include <map>

#include "engine-api/Physics.h"
#include "tests/ui-toolkit/EventWorld.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UICamera.h"

namespace button_test
{
using namespace zz::ui;
using ui_test::DelegateProbe;
using ui_test::EventFakes;
using ZazavEngine::Color;
using ZazavEngine::GameObject;

std::map<script::Object*, bool>& g_Colliders = EventFakes::colliders;

UIButton* g_Button = nullptr;
void DisableTheButton()
{
    EventFakes::calls.push_back(UIButton::current == g_Button ? "disable(current)" : "disable");
    g_Button->set_isEnabled(false);
}

class ButtonTest : public ui_test::EventWorld
{
protected:
    UITexture* Widget(GameObject* go, Color c)
    {
        auto* w = Add<UITexture>(go);
        w->Construct();
        w->set_color(c);
        return w;
    }
    UIButton* Button(GameObject* go)
    {
        collider = Add<ZazavEngine::BoxCollider>(go);
        auto* b = Add<UIButton>(go);
        b->Construct();
        b->Start();
        return b;
    }
    ZazavEngine::BoxCollider* collider = nullptr;
};

TEST_F(ButtonTest, DisablingTintsOverItsOwnDurationAndDesaturatesTheChildren)
{
    GameObject* go = NewObject("Button");
    UITexture* face = Widget(go, {1, 0.5f, 0.5f, 1}); // saturation 0.5
    GameObject* child = FakeUnitScene::Child(go, "Icon");
    UITexture* icon = Widget(child, {0.2f, 0.6f, 0.4f, 0.8f});
    UIButton* b = Button(go);
    EXPECT_TRUE(b->get_isEnabled());
    b->set_isEnabled(false);
    EXPECT_FALSE(g_Colliders[collider]);
    EXPECT_FALSE(b->get_isEnabled());
    auto* tween = go->GetComponent<TweenColor>();
    ASSERT_NE(tween, nullptr);
    EXPECT_FLOAT_EQ(tween->duration, UIButton::kDisableTween);
    EXPECT_EQ(tween->to.r, 0.5f);
    EXPECT_TRUE(Enabled(tween));
    // A grey disabled colour takes every child's saturation away, hue and alpha kept.
    EXPECT_NEAR(icon->color.r, icon->color.g, 1e-6f);
    EXPECT_NEAR(icon->color.g, icon->color.b, 1e-6f);
    EXPECT_EQ(icon->color.a, 0.8f);
    EXPECT_EQ(face->color.r, 1.0f); // the target's own widget is the tween's
    b->set_isEnabled(true);
    EXPECT_EQ(icon->color.r, 0.2f);
    EXPECT_EQ(icon->color.g, 0.6f);

    // A disabled button's OnEnable sets the colour at once.
    b->set_isEnabled(false);
    b->OnEnable();
    EXPECT_FALSE(Enabled(tween));
    EXPECT_EQ(face->color.g, 0.5f);
    EXPECT_EQ(face->color.r, 0.5f);
}

TEST_F(ButtonTest, AClickListRunsToItsEndWhenACallbackDisablesTheButton)
{
    GameObject* go = NewObject("Button");
    Widget(go, {1, 1, 1, 1});
    UIButton* b = Button(go);
    g_Button = b;
    auto* probe = Add<DelegateProbe>(go);
    EventDelegate::Add(b->onClick, EventDelegate::NewCallback(&DisableTheButton));
    EventDelegate::Add(b->onClick, EventDelegate::New(probe, script::StringNew("Ping")));
    b->OnClick();
    EXPECT_EQ(EventFakes::Calls(), "disable(current) ping");
    EXPECT_EQ(UIButton::current, nullptr);
    EventFakes::calls.clear();
    b->OnClick(); // disabled now
    EXPECT_EQ(EventFakes::Calls(), "");
    g_Button = nullptr;
}

TEST_F(ButtonTest, TheScaleButtonHoversAndPressesFromItsStartScale)
{
    GameObject* go = NewObject("Scaled");
    FakeUnitScene::scales[FakeUnitScene::transformOf[go]] = {2, 2, 2};
    auto* s = Add<UIButtonScale>(go);
    s->Start();
    s->OnHover(true);
    auto* tween = go->GetComponent<TweenScale>();
    ASSERT_NE(tween, nullptr);
    EXPECT_FLOAT_EQ(tween->to.x, 2.2f);
    EXPECT_EQ(tween->method, TweenMethod::EaseInOut);
    s->OnPress(true);
    EXPECT_FLOAT_EQ(tween->to.y, 2.1f);
    s->OnPress(false); // not pointed at under touch: back to the start
    EXPECT_FLOAT_EQ(tween->to.z, 2.0f);
}

TEST_F(ButtonTest, PressAndReleaseTintAndClick)
{
    GameObject* go = NewObject("SwatchA");
    UITexture* face = Widget(go, {1, 0, 0, 1});
    UIButton* b = Button(go);
    auto* probe = Add<DelegateProbe>(go);
    EventDelegate::Add(b->onClick, EventDelegate::New(probe, script::StringNew("Ping")));
    // The messages the event camera sends for a tap, delivered by name.
    UICamera::SendBool(go, "OnPress", true);
    auto* tween = go->GetComponent<TweenColor>();
    ASSERT_NE(tween, nullptr);
    EXPECT_NEAR(tween->to.r, 183.0f / 255.0f, 1e-6f);
    for (int i = 0; i < 20; ++i)
    {
        Advance(0.02f);
        if (Enabled(tween))
            tween->Update();
    }
    EXPECT_NEAR(face->color.g, 163.0f / 255.0f, 1e-6f);
    UICamera::SendBool(go, "OnPress", false);
    UICamera::SendEvent(go, "OnClick", nullptr);
    EXPECT_EQ(EventFakes::Calls(), "ping");
    EXPECT_EQ(tween->to.r, 1.0f); // back to the normal colour
}

TEST_F(ButtonTest, AMessageButtonReachesTheTargetAndItsActiveChildrenOnce)
{
    GameObject* go = NewObject("Sender");
    GameObject* target = NewObject("T");
    GameObject* kid = FakeUnitScene::Child(target, "Kid");
    GameObject* hidden = FakeUnitScene::Child(target, "Hidden");
    FakeUnitScene::active[hidden] = false;
    auto* m = Add<UIButtonMessage>(go);
    m->target = target;
    m->functionName = script::StringNew("OnSwatch");
    m->includeChildren = true;
    m->OnClick();
    std::string names;
    for (const auto& s : EventFakes::sent)
        names += FakeUnitScene::names[s.target] + " ";
    EXPECT_EQ(names, "T Kid ");
    (void)kid;
    EventFakes::sent.clear();
    m->functionName = script::StringNew("");
    m->OnClick();
    EXPECT_TRUE(EventFakes::sent.empty());
}
} // namespace button_test
