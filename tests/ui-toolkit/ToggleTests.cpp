// Toggles on the fake scene: a radio group (the old option's listeners run
// first, the active one stays on without optionCanBeNone), a state set
// before Start, the group switch without fading, the check animation
// played forwards and back, and the companions.
#include <string>

#include "engine-api/Animation.h"
#include "tests/ui-toolkit/EventWorld.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UIToggle.h"

namespace toggle_test
{
using namespace zz::ui;
using ui_test::EventFakes;
using ZazavEngine::GameObject;

void Heard()
{
    std::string who = "none";
    if (UIToggle::current != nullptr)
        who = game_test::FakeUnitScene::names[UIToggle::current->get_gameObject()] +
              (UIToggle::current->get_value() ? "+" : "-");
    EventFakes::calls.push_back(who);
}

// One clip state of 2 s behind every animation; plays are counted.
struct ClipFake
{
    static inline float speed = 1.0f, time = 0.0f;
    static inline int plays = 0;
    static inline script::Object* state = nullptr; // rooted by the test
};
int32_t StateCount(ZazavEngine::Animation*)
{
    return 1;
}
ZazavEngine::AnimationState* StateAt(ZazavEngine::Animation*, int32_t)
{
    return static_cast<ZazavEngine::AnimationState*>(ClipFake::state);
}
float GetSpeed(ZazavEngine::AnimationState*)
{
    return ClipFake::speed;
}
void SetSpeed(ZazavEngine::AnimationState*, float v)
{
    ClipFake::speed = v;
}
float GetTime(ZazavEngine::AnimationState*)
{
    return ClipFake::time;
}
void SetTime(ZazavEngine::AnimationState*, float v)
{
    ClipFake::time = v;
}
float Length(ZazavEngine::AnimationState*)
{
    return 2.0f;
}
int32_t PlayDefault(ZazavEngine::Animation*, ZazavEngine::PlayMode)
{
    ++ClipFake::plays;
    return 1;
}

class ToggleTest : public ui_test::EventWorld
{
protected:
    UIToggle* Toggle(const char* name, int32_t group, bool startsActive)
    {
        GameObject* go = NewObject(name);
        auto* t = Add<UIToggle>(go);
        t->Construct();
        t->group = group;
        t->startsActive = startsActive;
        EventDelegate::Add(t->onChange, EventDelegate::NewCallback(&Heard));
        t->OnEnable();
        return t;
    }
};

TEST_F(ToggleTest, ARadioGroupSwitchesTheOldOptionOffFirst)
{
    UIToggle* a = Toggle("A", 3, true);
    UIToggle* b = Toggle("B", 3, false);
    a->Start();
    b->Start();
    EventFakes::calls.clear();
    b->OnClick();
    EXPECT_EQ(EventFakes::Calls(), "A- B+");
    EXPECT_FALSE(a->get_value());
    EXPECT_TRUE(b->get_value());
    EXPECT_EQ(UIToggle::GetActiveToggle(3), b);
    EXPECT_EQ(UIToggle::current, nullptr);

    // The active one stays on without optionCanBeNone; with it, it goes off alone.
    EventFakes::calls.clear();
    b->OnClick();
    EXPECT_TRUE(b->get_value());
    EXPECT_EQ(EventFakes::Calls(), "");
    b->optionCanBeNone = true;
    b->OnClick();
    EXPECT_FALSE(b->get_value());
    EXPECT_FALSE(a->get_value());
    EXPECT_EQ(UIToggle::GetActiveToggle(3), nullptr);
}

TEST_F(ToggleTest, AStateSetBeforeStartIsStoredSilently)
{
    UIToggle* t = Toggle("T", 0, true);
    GameObject* check = NewObject("Check");
    auto* sprite = Add<UITexture>(check);
    sprite->Construct();
    t->activeSprite = sprite;
    t->set_value(false);
    EXPECT_FALSE(t->get_value());
    EXPECT_FALSE(t->startsActive);
    EXPECT_EQ(sprite->color.a, 0.0f);
    EXPECT_EQ(EventFakes::Calls(), "");
    EXPECT_EQ(check->GetComponent<TweenAlpha>(), nullptr); // no fade
    // Started, a change fades the check over 0.15 s.
    t->Start();
    t->set_value(true);
    auto* fade = check->GetComponent<TweenAlpha>();
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->duration, UIToggle::kFade);
    EXPECT_EQ(EventFakes::Calls(), "T- T+"); // Start applies startsActive through the full change
}

TEST_F(ToggleTest, TheGroupSwitchTurnsOneOnWithoutFading)
{
    UIToggle* a = Toggle("A", 4, true);
    UIToggle* b = Toggle("B", 4, false);
    GameObject* check = NewObject("Check");
    auto* sprite = Add<UITexture>(check);
    sprite->Construct();
    b->activeSprite = sprite;
    a->Start();
    b->Start();
    ToggleGroupSwitch::Select(4, a, b, 1);
    EXPECT_FALSE(a->get_value());
    EXPECT_TRUE(b->get_value());
    EXPECT_EQ(sprite->color.a, 1.0f);
    // The fade Start began towards 0 is stopped: it does not undo the instant change.
    auto* fade = check->GetComponent<TweenAlpha>();
    ASSERT_NE(fade, nullptr);
    EXPECT_FALSE(Enabled(fade));
    EXPECT_EQ(a->group, 4);
    EXPECT_FALSE(b->instantTween);
    ToggleGroupSwitch::Select(4, a, b, 5);
    EXPECT_FALSE(a->get_value());
    EXPECT_FALSE(b->get_value());
}

TEST_F(ToggleTest, CompanionsFollowTheState)
{
    UIToggle* t = Toggle("T", 0, false);
    GameObject* on = NewObject("On");
    GameObject* off = NewObject("Off");
    auto* objects = Add<UIToggledObjects>(t->get_gameObject());
    objects->oldTarget = on; // the older single target joins whenOn
    objects->Awake();
    objects->whenOff->Add(off);
    objects->whenOff->Add(nullptr); // skipped
    auto* probe = Add<ui_test::DelegateProbe>(NewObject("P"));
    auto* components = Add<UIToggledComponents>(t->get_gameObject());
    components->whenOn = script::List<ZazavEngine::MonoBehaviour*>::New();
    components->whenOn->Add(probe);
    components->oldTarget = probe; // dropped: the lists already hold entries
    components->Awake();
    EXPECT_EQ(components->oldTarget, nullptr);
    t->Start();
    t->set_value(true);
    EXPECT_TRUE(FakeUnitScene::active[on]);
    EXPECT_FALSE(FakeUnitScene::active[off]);
    EXPECT_TRUE(Enabled(probe));
    t->set_value(false);
    EXPECT_FALSE(FakeUnitScene::active[on]);
    EXPECT_TRUE(FakeUnitScene::active[off]);
    EXPECT_FALSE(Enabled(probe));
    // A disabled companion ignores changes.
    components->set_enabled(false);
    t->set_value(true);
    EXPECT_FALSE(Enabled(probe));
}

TEST_F(ToggleTest, TheCheckAnimationPlaysForwardOnAndBackwardOff)
{
    ClipFake::speed = 1.0f, ClipFake::time = 0.0f, ClipFake::plays = 0;
    script::Rooted<script::Object> state(script::New<ZazavEngine::AnimationState>());
    ClipFake::state = state.Get();
    script::AddInternalCall("ZazavEngine.Animation::GetStateCount()", &StateCount);
    script::AddInternalCall("ZazavEngine.Animation::GetStateAtIndex(System.Int32)", &StateAt);
    script::AddInternalCall("ZazavEngine.AnimationState::get_speed()", &GetSpeed);
    script::AddInternalCall("ZazavEngine.AnimationState::set_speed(System.Single)", &SetSpeed);
    script::AddInternalCall("ZazavEngine.AnimationState::get_time()", &GetTime);
    script::AddInternalCall("ZazavEngine.AnimationState::set_time(System.Single)", &SetTime);
    script::AddInternalCall("ZazavEngine.AnimationState::get_length()", &Length);
    script::AddInternalCall("ZazavEngine.Animation::PlayDefaultAnimation(ZazavEngine.PlayMode)", &PlayDefault);

    UIToggle* t = Toggle("Check", 0, false);
    t->activeAnimation = Add<ZazavEngine::Animation>(t->get_gameObject());
    t->Start();
    EXPECT_EQ(ClipFake::plays, 1); // the start state goes through the full change
    ClipFake::plays = 0;
    t->set_value(true);
    EXPECT_EQ(ClipFake::plays, 1);
    EXPECT_EQ(ClipFake::speed, 1.0f);
    EXPECT_EQ(ClipFake::time, 0.0f);

    // Played to its end, switched off: backwards from the end; at its start, on again: forwards from 0.
    ClipFake::time = 2.0f;
    t->set_value(false);
    EXPECT_EQ(ClipFake::speed, -1.0f);
    EXPECT_EQ(ClipFake::time, 2.0f);
    ClipFake::time = 0.0f;
    t->set_value(true);
    EXPECT_EQ(ClipFake::speed, 1.0f);
    EXPECT_EQ(ClipFake::time, 0.0f);
    // Halfway back and switched on again: forwards from where it stands; a NaN speed plays at 1.
    ClipFake::time = 0.5f;
    ClipFake::speed = NAN;
    t->set_value(false);
    t->set_value(true);
    EXPECT_EQ(ClipFake::speed, 1.0f);
    EXPECT_EQ(ClipFake::time, 0.5f);
    EXPECT_EQ(ClipFake::plays, 5);
}
} // namespace toggle_test
