// The direction pad: the band and the arrows, the press sequence (lifted,
// dragged), the buttons of the frame step, the mode switch; the key
// shortcut's modifiers and actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/input/pad/DirectionPad.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;
using ZazavEngine::Vector2;

// Records what the pad asks of its view and stands in for the engine's coroutine runner: the press
// sequence is kept behind a GC handle, and the tests step it by hand, one Next for one frame.
class RecordingPadView : public IDirectionPadView
{
public:
    ~RecordingPadView() override { Drop(); }
    bool HasCollider() override { return true; }
    float ColliderWidth() override { return 200.0f; }   // radius 100
    float SpriteSize() override { return 100.0f; }      // touches unscaled
    float ArrowSpriteSize() override { return 400.0f; } // unit scale 400 / 40 = 10
    int32_t LocalFacing() override { return facing; }
    void LightArrow(int32_t arrow) override { lit = arrow; }
    void SetKnobSprite(const std::string& name) override { sprites.push_back(name); }
    // Logs a change as the button number and a sign, in call order: "2+" is button 2 going down,
    // "3-" is button 3 going up.
    void SetButton(int32_t b, bool down) override { buttons.push_back(std::to_string(b) + (down ? "+" : "-")); }
    void SetColliderEnabled(bool on) override { collider = on; }
    void StartRoutine(script::IEnumerator routine) override
    {
        // An earlier sequence's handle has to be freed before the field is overwritten, or nothing
        // could free it later.
        Drop();
        sequence = script::GCHandleNew(routine.Get(), false);
        // The first step runs at once, inside OnPress, so a test that then calls Next four times
        // has run five steps.
        running = Next();
        ++started;
    }
    // One engine frame of the running sequence; false once it has ended.
    bool Next()
    {
        if (sequence == script::kNoGCHandle)
            return false;
        script::IEnumerator r(script::GCHandleGetTarget(sequence));
        running = r.MoveNext();
        return running;
    }
    void Drop()
    {
        script::GCHandleFree(sequence);
        sequence = script::kNoGCHandle;
    }
    int32_t facing = 1;
    int32_t lit = -2;
    std::vector<std::string> sprites;
    std::vector<std::string> buttons;
    bool collider = true;
    bool running = false;
    int started = 0;
    script::GCHandle sequence = script::kNoGCHandle;
};

class DirectionPadTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        pad.Awake();
    }
    // Frames until the sequence ends (it has run `done` frames already).
    int RunToEnd()
    {
        int n = 0;
        while (view.Next())
            ++n;
        // The call that returned false ran a step too, so it is counted: three true results and a
        // false one give 4.
        return n + 1;
    }
    // Must stay above the pad, which is built from a reference to it; members are built in order
    // and destroyed in reverse.
    RecordingPadView view;
    DirectionPad pad{view};
};

TEST_F(DirectionPadTest, AwakeReadsTheColliderAndTheConstants)
{
    EXPECT_FLOAT_EQ(pad.radius, 100.0f);
    EXPECT_EQ(pad.unitScale, 10);
    EXPECT_EQ(pad.maxTouchDistanceSquared, 14400);
    EXPECT_FALSE(view.collider);
    EXPECT_EQ(DirectionPad::GetInstance(), &pad);
    DirectionPad::ShowKnobCollider();
    EXPECT_TRUE(view.collider);
}

TEST_F(DirectionPadTest, HalfTheUnitScaleIsInTheBandAndJustBelowLightsNothing)
{
    struct Case
    {
        Vector2 touch;
        int32_t arrow;
        int started;
    };
    // With a unit scale of 10 the edge is 5: a touch at 5.0 lights the right arrow and 4.99 lights
    // none. With facing at 1, the left arrow lights without starting a sequence.
    const Case cases[] = {
        {{5.0f, 0.0f}, DirectionPad::kRight, 1},  {{4.99f, 0.0f}, DirectionPad::kNone, 0},
        {{0.0f, -10.0f}, DirectionPad::kDown, 1}, {{-7.0f, 2.0f}, DirectionPad::kLeft, 0}, // facing right
        {{0.0f, 6.0f}, DirectionPad::kUp, 1},     {{30.0f, 0.0f}, DirectionPad::kNone, 0}, // past the ring
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.touch.x + c.touch.y);
        RecordingPadView v;
        DirectionPad p(v);
        p.Awake();
        p.OnPress(true, c.touch);
        EXPECT_EQ(v.lit, c.arrow);
        EXPECT_EQ(v.started, c.started);
    }
}

// Thirteen steps in total: one inside OnPress, four to the release, four to the second press and
// four to the end. The lift after step five just sets releasePending, so the 8 still returns at
// step nine and is zeroed at step thirteen.
TEST_F(DirectionPadTest, LiftingDuringTheSequenceZeroesTheDirectionAtItsLastStep)
{
    pad.OnPress(true, Vector2{0.0f, 8.0f});
    ASSERT_TRUE(view.running);
    for (int i = 0; i < 4; ++i)
        view.Next();
    EXPECT_EQ(pad.direction.y, 0.0f); // released
    pad.OnPress(false, Vector2{});
    EXPECT_TRUE(pad.releasePending);
    for (int i = 0; i < 4; ++i)
        view.Next();
    EXPECT_EQ(pad.direction.y, 8.0f); // pressed again
    EXPECT_EQ(RunToEnd(), 4);
    EXPECT_EQ(pad.direction.y, 0.0f);
    EXPECT_FALSE(pad.sequenceRunning);
    EXPECT_FALSE(pad.releasePending);
}

TEST_F(DirectionPadTest, ADragEndsTheSequenceAtItsNextStep)
{
    pad.OnPress(true, Vector2{0.0f, 8.0f});
    for (int i = 0; i < 4; ++i)
        view.Next();
    pad.OnDrag(Vector2{0.0f, 7.0f});
    EXPECT_FALSE(pad.sequenceRunning);
    EXPECT_FLOAT_EQ(pad.direction.y, 1.0f); // normalised
    // The drag clears sequenceRunning at once, but the routine still waits out its current pause
    // and ends at step nine, where an undisturbed sequence would have pressed again. It leaves the
    // direction set by the drag alone.
    EXPECT_EQ(RunToEnd(), 4);
    EXPECT_FLOAT_EQ(pad.direction.y, 1.0f);
}

TEST_F(DirectionPadTest, TheFrameStepSetsTheFourButtonsOnlyWhenDirty)
{
    // Negative x presses button 2, positive x button 3 and negative y button 1. The 2.4 on y is
    // too small to press button 0, while 2.6 on x further down is enough for button 3.
    pad.direction = Vector2{-8.0f, 2.4f};
    pad.dirty = true;
    pad.Step();
    EXPECT_EQ(view.buttons, (std::vector<std::string>{"2+", "3-", "1-", "0-"}));
    // The first Step cleared dirty, so this one sends nothing and the count stays at 4.
    pad.Step();
    EXPECT_EQ(view.buttons.size(), 4u);
    pad.direction = Vector2{2.6f, -3.0f};
    pad.dirty = true;
    view.buttons.clear();
    pad.Step();
    EXPECT_EQ(view.buttons, (std::vector<std::string>{"2-", "3+", "1+", "0-"}));
}

TEST_F(DirectionPadTest, SetModeSwapsTheSpriteOnlyForANewModeButAlwaysReleasesTheButtons)
{
    DirectionPad::SetMode(1);
    EXPECT_TRUE(view.sprites.empty());
    EXPECT_EQ(view.buttons, (std::vector<std::string>{"0-", "1-", "2-", "3-"}));
    DirectionPad::SetMode(2);
    EXPECT_EQ(view.sprites, std::vector<std::string>{DirectionPad::kModeTwoSprite});
    EXPECT_EQ(pad.shownMode, 2);
    DirectionPad::PressButtonSeven(true);
    EXPECT_EQ(view.buttons.back(), "7+");
}

// Reports one key code each for held, down and up. Their idle value is 0, so asking for key 0
// answers true while nothing is set.
class RecordingKeyHost : public IKeyShortcutHost
{
public:
    bool GetKey(int32_t code) override { return code == held; }
    bool GetKeyDown(int32_t code) override { return code == down; }
    bool GetKeyUp(int32_t code) override { return code == up; }
    bool HasTextInput() override { return textInput; }
    void AddSubmitHandler(void (*handler)(void*), void* self) override
    {
        submit = handler;
        target = self;
    }
    int32_t CurrentKey() override { return current; }
    bool InputHasFocus() override { return focus; }
    void SelectThis() override { calls.push_back("select"); }
    void AimKeyboardTouch() override { calls.push_back("aim"); }
    void Press() override { calls.push_back("press"); }
    void Release() override { calls.push_back("release"); }
    void Click() override { calls.push_back("click"); }
    void ClearTouch() override { calls.push_back("clear"); }
    int32_t held = 0, down = 0, up = 0, current = 0;
    bool textInput = false, focus = false;
    void (*submit)(void*) = nullptr;
    void* target = nullptr;
    std::vector<std::string> calls;
};

TEST(KeyShortcutTest, ModifiersAreActiveOnlyWithTheirKeysHeld)
{
    // Modifier 0 needs no key, modifier 1 takes either 303 or 304, and 4 stays inactive even with
    // 303 held.
    const std::tuple<int32_t, int32_t, bool> cases[] = {{0, 0, true},    {1, 303, true}, {1, 304, true},
                                                        {1, 305, false}, {2, 306, true}, {3, 307, true},
                                                        {3, 0, false},   {4, 303, false}};
    for (auto [modifier, held, active] : cases)
    {
        RecordingKeyHost host;
        host.held = held;
        KeyShortcut k(host);
        k.modifier = modifier;
        EXPECT_EQ(k.IsModifierActive(), active) << modifier << " " << held;
    }
}

TEST(KeyShortcutTest, PressAndClickFollowTheKeyUnlessAnInputHasFocus)
{
    RecordingKeyHost host;
    KeyShortcut k(host);
    k.key = 13;
    k.Start();
    host.down = 13;
    k.Update();
    host.down = 0;
    host.up = 13;
    k.Update();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"aim", "press", "clear", "aim", "release", "click", "clear"}));
    host.calls.clear();
    host.focus = true;
    k.Update();
    // The host's down is 0 here, so GetKeyDown(0) would answer true; the empty list shows that a
    // shortcut without a key does nothing.
    k.key = 0;
    host.focus = false;
    k.Update();
    EXPECT_TRUE(host.calls.empty());
}

TEST(KeyShortcutTest, SelectOnATextInputSkipsTheKeyUpAfterItsOwnSubmit)
{
    RecordingKeyHost host;
    host.textInput = true;
    KeyShortcut k(host);
    k.key = 9;
    k.action = KeyShortcut::kSelect;
    k.Start();
    ASSERT_NE(host.submit, nullptr);
    // The submit comes from the shortcut's own key, so the release of that key must not select the
    // field again. The flag covers one release: the first Update uses it up, the second selects.
    host.current = 9;
    host.submit(host.target);
    EXPECT_TRUE(k.ignoreNextUp);
    host.up = 9;
    k.Update();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(k.ignoreNextUp);
    k.Update();
    EXPECT_EQ(host.calls, std::vector<std::string>{"select"});
}

} // namespace
