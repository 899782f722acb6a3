// The prefabs' small components on the fake scene: the alpha fader's clamp
// and its steps to the bound (duration 0 reaching it the next frame), the
// child row packing right to left, the tap detector's drag limit, the
// frame-rate label's 7-press cycle, the number slot's value, the floating
// label's fade and end, and the list row's labels.
#include <map>
#include <string>
#include <vector>

#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "game/screens/widgets/SmallComponents.h"
#include "tests/ui-toolkit/EventWorld.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UISprite.h"
#include "ui-toolkit/UIWidget.h"

namespace small_components_test
{
using namespace zz::game;
using zz::ui::UILabel;
using zz::ui::UISprite;
using zz::ui::UIWidget;
using ZazavEngine::GameObject;
using ZazavEngine::Transform;
using Scene = game_test::FakeUnitScene;

float g_Smooth = 0.0f;
float SmoothDelta()
{
    return g_Smooth;
}
// Children in the order they were made under their parent (the fake
// scene's own map orders them by address).
std::map<Transform*, std::vector<Transform*>> g_Order;
int32_t ChildCount(Transform* t)
{
    return static_cast<int32_t>(g_Order[t].size());
}
Transform* ChildAt(Transform* t, int32_t i)
{
    return g_Order[t].at(static_cast<size_t>(i));
}
ZazavEngine::Component* GetComponentOf(GameObject* go, script::Object* type)
{
    return static_cast<ZazavEngine::Component*>(Scene::FindIn(go, type));
}
std::vector<std::string> g_Destroyed;
void Destroy(ZazavEngine::Object* o, float)
{
    g_Destroyed.push_back(Scene::names[o]);
    Scene::Destroy(o);
}
float g_Delta = 0.0f;
float Delta()
{
    return g_Delta;
}
bool g_Held = false;
bool Held()
{
    return g_Held;
}
int g_Taps = 0;
void Tapped()
{
    ++g_Taps;
}

class SmallComponentsTest : public ui_test::LayoutWorld
{
protected:
    void SetUp() override
    {
        LayoutWorld::SetUp();
        g_Order.clear();
        g_Smooth = 0.0f;
        script::AddInternalCall("ZazavEngine.Time::get_smoothDeltaTime()", &SmoothDelta);
        script::AddInternalCall("ZazavEngine.Time::get_deltaTime()", &Delta);
        script::AddInternalCall("ZazavEngine.Object::Destroy(ZazavEngine.Object,System.Single)", &Destroy);
        g_Destroyed.clear();
        script::AddInternalCall("ZazavEngine.GameObject::GetComponent(System.Type)", &GetComponentOf);
        script::AddInternalCall("ZazavEngine.Transform::get_childCount()", &ChildCount);
        script::AddInternalCall("ZazavEngine.Transform::GetChild(System.Int32)", &ChildAt);
    }
    template <class T> T* RowChild(GameObject* row, const char* name, int32_t width)
    {
        T* w = Widget<T>(name, row);
        w->set_width(width);
        g_Order[Scene::transformOf[row]].push_back(Scene::transformOf[w->get_gameObject()]);
        return w;
    }
};

TEST_F(SmallComponentsTest, AlphaFaderClampsAtOnceAndStopsAtItsBound)
{
    auto* sprite = Widget<UISprite>("Backdrop");
    auto* fader = Scene::Add<AlphaFader>(sprite->get_gameObject());

    // Fading out from 0.5 to 0 at duration 1 (1.001): about 0.1 a frame of
    // 0.1 s, so the sixth frame reaches the bound.
    sprite->set_alpha(0.5f);
    fader->Play(false, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(fader->widget, sprite); // taken from its own object
    g_Smooth = 0.1f;
    int frames = 0;
    while (fader->IsRunning() && frames < 100)
    {
        fader->Step();
        ++frames;
    }
    EXPECT_EQ(frames, 6);
    EXPECT_FLOAT_EQ(sprite->get_alpha(), 0.0f);

    // Duration 0 still divides by 0.001: the bound the next frame, not past it.
    sprite->set_alpha(1.0f);
    fader->Play(true, 0.0f, 0.0f, 0.75f);
    EXPECT_FLOAT_EQ(sprite->get_alpha(), 0.75f); // clamped into the bounds at once
    sprite->set_alpha(0.0f);
    fader->Play(true, 0.0f, 0.0f, 0.75f);
    g_Smooth = 1.0f / 60.0f;
    fader->Step();
    EXPECT_FALSE(fader->IsRunning());
    EXPECT_FLOAT_EQ(sprite->get_alpha(), 0.75f);

    // Stopped, it leaves the alpha alone.
    sprite->set_alpha(0.3f);
    fader->Step();
    EXPECT_FLOAT_EQ(sprite->get_alpha(), 0.3f);
}

TEST_F(SmallComponentsTest, ChildRowPacksKnownChildrenLeftwardsFromTheLast)
{
    GameObject* row = Scene::NewObject("Row");
    auto* price = RowChild<UISprite>(row, "Price", 10);   // kind 1: measured by "PriceSize"
    auto* icon = RowChild<UISprite>(row, "Icon", 100);    // kind 0
    auto* label = RowChild<UISprite>(row, "Label", 50);   // kind 0
    RowChild<UISprite>(row, "PriceSize", 40);             // not a row name: skipped in the walk
    auto* badge = RowChild<UISprite>(row, "Badge", 500);  // inactive: skipped
    Scene::active[badge->get_gameObject()] = false;
    auto* back = RowChild<UISprite>(row, "Background", 300); // the excluded name
    Position(price).y = 7;
    Position(back).x = 11;
    auto* layout = Scene::Add<ChildRowLayout>(row);

    layout->Update();
    EXPECT_FLOAT_EQ(Position(label).x, -25.0f);
    EXPECT_FLOAT_EQ(Position(icon).x, -100.0f);
    EXPECT_FLOAT_EQ(Position(price).x, -150.0f); // its right edge where the icon's slot ends
    EXPECT_FLOAT_EQ(Position(price).y, 7.0f);    // y and z stay
    EXPECT_FLOAT_EQ(Position(badge).x, 0.0f);
    EXPECT_FLOAT_EQ(Position(back).x, 11.0f);

    // Clean, it leaves moved children alone until marked again.
    Position(label).x = 3;
    layout->Update();
    EXPECT_FLOAT_EQ(Position(label).x, 3.0f);
    layout->MarkDirty();
    layout->Update();
    EXPECT_FLOAT_EQ(Position(label).x, -25.0f);

    EXPECT_EQ(ChildRowLayout::KindOf("Timer"), 1);
    EXPECT_EQ(ChildRowLayout::KindOf("PriceSize"), -1);
}

TEST_F(SmallComponentsTest, TapDetectorIgnoresDragsOfThirtyUnitsOrMore)
{
    GameObject* go = Scene::NewObject("Tap");
    auto* tap = Scene::Add<TapDetector>(go);
    tap->SetTapAction(zz::ui::EventDelegate::NewCallback(&Tapped));
    struct Case
    {
        float first, second;
        int taps;
    };
    for (const Case& c : {Case{10.0f, 19.9f, 1}, Case{10.0f, 20.0f, 0}, Case{0.0f, 0.0f, 1}})
    {
        g_Taps = 0;
        tap->OnPress(true);
        EXPECT_TRUE(tap->IsPressed());
        tap->OnDrag({c.first, 0.0f});
        tap->OnDrag({0.0f, -c.second});
        tap->OnPress(false);
        EXPECT_EQ(g_Taps, c.taps) << c.first << " + " << c.second;
        EXPECT_FALSE(tap->IsPressed());
    }
    // A press after a long drag starts counting again.
    g_Taps = 0;
    tap->OnPress(true);
    tap->OnPress(false);
    EXPECT_EQ(g_Taps, 1);
    // Disabled, presses do nothing.
    tap->set_enabled(false);
    tap->OnPress(true);
    tap->OnPress(false);
    EXPECT_EQ(g_Taps, 1);
}

TEST_F(SmallComponentsTest, FrameRateLabelTogglesOnEverySeventhPress)
{
    auto* label = Widget<UILabel>("Fps");
    auto* fps = Scene::Add<FrameRateLabel>(label->get_gameObject());
    fps->Start();
    EXPECT_EQ(script::StringLength(label->get_text()), 0); // hidden: no text
    std::vector<int> shownAt;
    for (int press = 1; press <= 21; ++press)
    {
        bool before = fps->visible;
        fps->OnPress(true);
        fps->OnPress(false); // releases do not count
        if (fps->visible != before)
            shownAt.push_back(fps->visible ? press : -press);
    }
    EXPECT_EQ(shownAt, (std::vector<int>{7, -14, 21}));
    EXPECT_EQ(game_test::Utf8(label->get_text()), "FPS");
    g_Smooth = 0.02f;
    fps->Update();
    EXPECT_EQ(game_test::Utf8(label->get_text()), "50");
}

TEST_F(SmallComponentsTest, NumberSlotHoldsANumberOrItsPlaceholder)
{
    auto* sprite = Widget<UISprite>("Slot");
    GameObject* go = sprite->get_gameObject();
    auto* slot = Scene::Add<NumberSlot>(go);
    slot->label = Widget<UILabel>("Digits", go);
    EXPECT_EQ(slot->GetNumber(), -1);
    slot->SetNumber(42);
    EXPECT_TRUE(slot->HasValue());
    EXPECT_EQ(slot->GetNumber(), 42);
    slot->Clear();
    EXPECT_EQ(slot->GetNumber(), -1);
    EXPECT_EQ(game_test::Utf8(slot->GetText()), "-");
    slot->SetText(script::StringNew("x7"));
    slot->MarkHasValue();
    EXPECT_EQ(slot->GetNumber(), -1); // not a number

    slot->SetHasValue(false);
    EXPECT_FALSE(ui_test::EventFakes::enabled[sprite]);
    slot->SetHighlighted(true);
    EXPECT_FLOAT_EQ(Scene::scales[Scene::transformOf[go]].x, 1.5f);
    slot->SetHighlighted(false);
    EXPECT_FLOAT_EQ(Scene::scales[Scene::transformOf[go]].x, 1.0f);
}
TEST_F(SmallComponentsTest, FloatingLabelFadesOverItsLastFifteenPercentThenGoes)
{
    GameObject* go = Scene::NewObject("Floating");
    auto* label = Widget<UILabel>(FloatingLabel::kLabelChild, go);
    GameObject* child = label->get_gameObject();
    auto* move = Scene::Add<zz::ui::TweenPosition>(child);
    move->Construct();
    auto* fade = Scene::Add<zz::ui::TweenColor>(child);
    fade->Construct();
    auto* floating = Scene::Add<FloatingLabel>(go);
    floating->Awake();
    EXPECT_TRUE(move->steeperCurves);
    EXPECT_FALSE(ui_test::EventFakes::enabled[move]);

    // Start equal to end: the label stays where it starts.
    floating->Show(script::StringNew("+25"), {1, 2, 0}, {1, 2, 0}, {1, 0.5f, 0, 1}, 2.0f);
    EXPECT_EQ(game_test::Utf8(label->get_text()), "+25");
    EXPECT_FLOAT_EQ(Position(label).y, 2.0f);
    EXPECT_FALSE(ui_test::EventFakes::enabled[move]);
    EXPECT_FLOAT_EQ(fade->delay, 1.7f);
    EXPECT_FLOAT_EQ(fade->duration, 0.3f);
    EXPECT_FLOAT_EQ(fade->to.a, 0.0f);
    EXPECT_FLOAT_EQ(fade->to.r, 1.0f);

    // A held view stops its clock and its fade.
    g_Delta = 1.5f;
    g_Held = true;
    FloatingLabel::timeHeld = &Held;
    floating->Update();
    EXPECT_FALSE(ui_test::EventFakes::enabled[fade]);
    EXPECT_FLOAT_EQ(floating->timeLeft, 2.0f);
    g_Held = false;
    floating->Update();
    floating->Update();
    FloatingLabel::timeHeld = nullptr;
    EXPECT_EQ(g_Destroyed, (std::vector<std::string>{FloatingLabel::kLabelChild}));

    // A label that moves runs its position tween over the lifetime.
    auto* other = Scene::Add<FloatingLabel>(Scene::NewObject("Other"));
    auto* otherLabel = Widget<UILabel>(FloatingLabel::kLabelChild, other->get_gameObject());
    auto* otherMove = Scene::Add<zz::ui::TweenPosition>(otherLabel->get_gameObject());
    otherMove->Construct();
    Scene::Add<zz::ui::TweenColor>(otherLabel->get_gameObject())->Construct();
    other->Awake();
    other->Show(script::StringNew("x"), {0, 0, 0}, {0, 50, 0}, {1, 1, 1, 1}, 1.0f);
    EXPECT_TRUE(ui_test::EventFakes::enabled[otherMove]);
    EXPECT_FLOAT_EQ(otherMove->to.y, 50.0f);
    EXPECT_FLOAT_EQ(otherMove->duration, 1.0f);
}

TEST_F(SmallComponentsTest, ListRowLabelsFillFromTheRecordAndStripeEvenRows)
{
    GameObject* go = Scene::NewObject("Row");
    auto* row = Scene::Add<ListRowLabels>(go);
    row->firstLabel = Widget<UILabel>("Rank", go);
    row->secondLabel = Widget<UILabel>("Name", go);
    row->thirdLabel = Widget<UILabel>("Score", go);
    row->stripe = Scene::Child(go, "Stripe");
    auto* record = script::New<ListRowRecord>();
    keep.emplace_back(record);
    record->text = script::StringNew("Mira");
    record->first = 3;
    record->second = 1250;
    row->SetEntry(record, 2);
    EXPECT_EQ(game_test::Utf8(row->firstLabel->get_text()), "3");
    EXPECT_EQ(game_test::Utf8(row->secondLabel->get_text()), "Mira");
    EXPECT_EQ(game_test::Utf8(row->thirdLabel->get_text()), "1250 pt");
    EXPECT_TRUE(Scene::active[row->stripe]);
    row->SetEntry(record, 3);
    EXPECT_FALSE(Scene::active[row->stripe]);
    EXPECT_NE(game_test::Raised([&] { row->SetEntry(script::StringNew("not a record"), 0); }), nullptr);
}
} // namespace small_components_test
