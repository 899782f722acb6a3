/*
 * Drives GUI controls on a single GUIState, without the event queue or the module, and checks what
 * one event after another does to them. A test fills the state's current event, runs a control
 * between BeginGUIState and EndGUIState, then reads the result from the return value, the event
 * type and the keyboard state. The ObjectGUIState outlives each pass, so a control gets the same
 * id again at the next event; that links a mouse down to its mouse up. Further tests cover event
 * filtering, control names, the Tab targets and the placing of image and text.
 */
#include <climits>

#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/Input/GUIEventManager.h"
#include "tests/support/LogCapture.h"

namespace
{
// One display's state with its own keyboard state and one behaviour's
// object state, inside a clip pass for the current event.
struct ControlFixture : ::testing::Test
{
    GUIKeyboardState keyboard;
    GUIState state{0, keyboard};
    ObjectGUIState object;
    GUIStyle style;
    NativeGUIContent content;
    const GUIRectf button{10, 10, 100, 30};

    // Runs `body` as one behaviour call for an event.
    template <class F> void Pass(int type, float x, float y, F&& body, uint16_t character = 0)
    {
        // The record belongs to the state and is filled in place, so a control that uses the event
        // leaves kGUIUsed in it for the test to read after the pass.
        EventRecord& e = state.GetCurrentEvent();
        e.type = type;
        e.mousePositionX = x;
        e.mousePositionY = y;
        e.character = character;
        // The clip pass encloses the object's pass and the two close in reverse order; the body
        // needs both open.
        state.clip.BeginOnEvent(e);
        BeginGUIState(state, object);
        body();
        EndGUIState(state);
        state.clip.EndOnEvent(e);
    }
    bool ButtonEvent(int type, float x, float y, uint16_t character = 0)
    {
        bool clicked = false;
        Pass(type, x, y, [&] { clicked = DoButton(state, button, content, style); }, character);
        return clicked;
    }
    int32_t ButtonID()
    {
        // Asks with the same hint and rectangle as the button, against the same object cache, so
        // the answer can serve as keyboardControl for a later DoButton.
        int32_t id = 0;
        Pass(kGUILayout, 0, 0, [&] { id = state.GetControlID(kGUIButtonHint, 0, &button); });
        return id;
    }
};

TEST_F(ControlFixture, ButtonClicksOnlyOnReleaseOverItOrSpaceWhileFocused)
{
    // Pressed inside, released outside: both events used, no click.
    EXPECT_FALSE(ButtonEvent(kGUIMouseDown, 20, 20));
    EXPECT_EQ(state.GetCurrentEvent().type, kGUIUsed);
    // The press makes the button the hot control. That is why the release at (500, 500), far
    // outside the rectangle, is still used by it and sets hotControl back to 0.
    EXPECT_NE(keyboard.hotControl, 0);
    EXPECT_FALSE(ButtonEvent(kGUIMouseUp, 500, 500));
    EXPECT_EQ(state.GetCurrentEvent().type, kGUIUsed);
    EXPECT_EQ(keyboard.hotControl, 0);
    EXPECT_EQ(state.changed, 0);

    EXPECT_FALSE(ButtonEvent(kGUIMouseDown, 20, 20));
    bool clicked = false;
    Pass(kGUIMouseUp, 20, 20, [&] {
        clicked = DoButton(state, button, content, style);
        // Read inside the body, while the object's pass is still open.
        EXPECT_EQ(state.changed, 1);
    });
    EXPECT_TRUE(clicked);

    // A key down that is not space on the focused button is no click.
    state.keyboardControl = ButtonID();
    EXPECT_FALSE(ButtonEvent(kGUIKeyDown, 0, 0, 'a'));
    // A key the button does not want keeps its type, so another control could still take it.
    EXPECT_EQ(state.GetCurrentEvent().type, kGUIKeyDown);
    EXPECT_TRUE(ButtonEvent(kGUIKeyDown, 0, 0, ' '));
    EXPECT_EQ(state.GetCurrentEvent().type, kGUIUsed);
    state.keyboardControl = 0;
    EXPECT_FALSE(ButtonEvent(kGUIKeyDown, 0, 0, ' '));
}

TEST_F(ControlFixture, ToggleFlipsOnClickOnly)
{
    // DoToggle is given its id by the caller, so one id is taken up front and serves both the
    // press and the release.
    const int32_t id = ButtonID();
    bool value = false;
    Pass(kGUIMouseDown, 20, 20, [&] { value = DoToggle(state, button, id, value, content, style); });
    EXPECT_FALSE(value);
    Pass(kGUIMouseUp, 20, 20, [&] { value = DoToggle(state, button, id, value, content, style); });
    EXPECT_TRUE(value);
}

TEST_F(ControlFixture, EventFilterForControls)
{
    EventRecord& e = state.GetCurrentEvent();
    e.mousePositionX = e.mousePositionY = 20;
    state.clip.BeginOnEvent(e);
    struct Row
    {
        // The first four columns set up the state and the event, id is the control that asks. Row
        // {0, 5, 0, kGUIMouseDown, 5, kGUIIgnore}: a disabled GUI hides the mouse even from the
        // hot control. Row {1, 5, 7, kGUIKeyDown, 7, kGUIKeyDown}: the key reaches control 7,
        // which has the keyboard focus, although 5 is hot.
        int enabled, hot, keyboardControl, type, id, expected;
    };
    const Row rows[] = {
        {0, 0, 0, kGUIMouseDown, 1, kGUIIgnore}, {0, 0, 0, kGUIRepaint, 1, kGUIRepaint},
        {0, 0, 0, kGUILayout, 1, kGUILayout},    {0, 5, 0, kGUIMouseDown, 5, kGUIIgnore},
        {1, 5, 7, kGUIKeyDown, 7, kGUIKeyDown},  {1, 0, 0, kGUIMouseDown, 1, kGUIMouseDown},
        {1, 5, 0, kGUIRepaint, 1, kGUIRepaint},
    };
    for (const Row& r : rows)
    {
        state.enabled = r.enabled;
        keyboard.hotControl = r.hot;
        state.keyboardControl = r.keyboardControl;
        e.type = r.type;
        EXPECT_EQ(GetTypeForControl(state, e, r.id), r.expected) << r.type << " hot " << r.hot;
    }
    // Outside the clip area a hot control elsewhere hides mouse and keys.
    GUIClipState& clip = state.clip;
    e.type = kGUIKeyDown;
    // The new area spans 100 to 110 on both axes and the pointer stays at (20, 20), so from here
    // on it lies outside.
    clip.Push(e, GUIRectf{100, 100, 10, 10}, Vector2f(0, 0), Vector2f(0, 0), false);
    state.enabled = 1;
    keyboard.hotControl = 5;
    state.keyboardControl = 0;
    EXPECT_EQ(GetTypeForControl(state, e, 7), kGUIIgnore);
    e.type = kGUIMouseDown;
    EXPECT_EQ(GetTypeForControl(state, e, 7), kGUIIgnore);
    // The hot control itself still gets the mouse outside the clip, as a drag that leaves the area
    // needs.
    EXPECT_EQ(GetTypeForControl(state, e, 5), kGUIMouseDown);
    keyboard.hotControl = 0;
    // With no control hot, the pointer's place alone decides.
    EXPECT_EQ(GetFilteredEventType(state, e), kGUIIgnore) << "mouse down outside the clip";
}

TEST_F(ControlFixture, ControlIDsStayStableByHintOrder)
{
    int32_t first[3] = {}, second[4] = {}, third[4] = {};
    Pass(kGUILayout, 0, 0, [&] {
        for (int i = 0; i < 3; ++i)
            first[i] = state.GetControlID(100 + i, 0);
    });
    Pass(kGUIRepaint, 0, 0, [&] {
        // With first ids 1, 2, 3, say, this pass gives 1, then three ids above 3. Hints 101 and
        // 102 have older entries, but the scan has already gone past them.
        second[0] = state.GetControlID(100, 0);
        second[1] = state.GetControlID(555, 0); // a new control in the middle
        second[2] = state.GetControlID(101, 0);
        second[3] = state.GetControlID(102, 0);
    });
    EXPECT_EQ(second[0], first[0]);
    EXPECT_GT(second[1], first[2]);
    // The new control is appended; the scan goes on after it, so the ones
    // after it are new once, then as stable as before.
    Pass(kGUIRepaint, 0, 0, [&] {
        third[0] = state.GetControlID(100, 0);
        third[1] = state.GetControlID(555, 0);
        third[2] = state.GetControlID(101, 0);
        third[3] = state.GetControlID(102, 0);
    });
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(third[i], second[i]) << i;
    const size_t entries = object.idCache.size();

    // A used event gets -1 and adds no cache entry, so it cannot disturb the ids of later passes.
    Pass(kGUIUsed, 0, 0, [&] { EXPECT_EQ(state.GetControlID(100, 0), -1); });
    EXPECT_EQ(object.idCache.size(), entries);

    // INT_MAX is still handed out; only the call after it starts again, at 1 and not at 0, which
    // stands for no control in hotControl and keyboardControl.
    keyboard.nextControlID = INT_MAX;
    EXPECT_EQ(TakeNextControlID(keyboard), INT_MAX);
    EXPECT_EQ(TakeNextControlID(keyboard), 1) << "the counter wraps to 1";
}

TEST_F(ControlFixture, NamedControlsKeepTheLaterNameAndFocusByName)
{
    // Name a first means 10, then 11. Giving 11 the name b drops a, so one entry is left of three
    // calls.
    RegisterControlName(state, "a", 10, -1);
    RegisterControlName(state, "a", 11, -1);
    RegisterControlName(state, "b", 11, -1);
    ASSERT_NE(state.namedControls, nullptr);
    EXPECT_EQ(state.namedControls->size(), 1u) << "one control keeps only its newer name";
    EXPECT_EQ(state.namedControls->at("b").controlID, 11);
    FocusControl(state, "b");
    EXPECT_EQ(state.keyboardControl, 11);
    // An unknown name does not leave the focus where it was but clears it.
    FocusControl(state, "unknown");
    EXPECT_EQ(state.keyboardControl, 0);

    // The pending name goes to the next control.
    int32_t id = 0;
    Pass(kGUILayout, 0, 0, [&] {
        state.pendingControlName = std::make_unique<std::string>("ok");
        id = state.GetControlID(7, 1);
    });
    EXPECT_EQ(state.namedControls->at("ok").controlID, id);
}

TEST_F(ControlFixture, TabMovesAcrossObjectsAndFindsNothingWithoutFocusables)
{
    ObjectGUIState a, b;
    a.firstFocusable = 3;
    a.lastFocusable = 4;
    b.firstFocusable = 8;
    b.lastFocusable = 9;
    // The focus lies in a, and -1 says that a has no focusable control after or before it. The
    // search must leave a: forwards to the first of b, 8, backwards round the end of the list to
    // the last of b, 9.
    a.found = true;
    a.afterFocus = -1;
    a.beforeFocus = -1;
    ObjectGUIState* list[] = {&a, &b};
    EXPECT_EQ(FindNextKeyboardControl(list, 2, true), 8);
    EXPECT_EQ(FindNextKeyboardControl(list, 2, false), 9) << "backwards from the object before a, wrapping";
    // A neighbour within the same object wins over the other objects.
    a.afterFocus = 4;
    EXPECT_EQ(FindNextKeyboardControl(list, 2, true), 4);
    ObjectGUIState none;
    ObjectGUIState* empty[] = {&none};
    EXPECT_EQ(FindNextKeyboardControl(empty, 1, true), 0);
    EXPECT_EQ(FindNextKeyboardControl(empty, 1, false), 0);

    // The tab record of a key-down pass.
    state.keyboardControl = 0;
    int32_t ids[3] = {};
    // The first pass only collects the ids. The second runs with the middle one focused, so the
    // object records a neighbour on each side.
    Pass(kGUIKeyDown, 0, 0, [&] {
        for (int i = 0; i < 3; ++i)
            ids[i] = state.GetControlID(40 + i, 1);
    });
    state.keyboardControl = ids[1];
    Pass(kGUIKeyDown, 0, 0, [&] {
        for (int i = 0; i < 3; ++i)
            state.GetControlID(40 + i, 1);
    });
    EXPECT_TRUE(object.found);
    EXPECT_EQ(object.beforeFocus, ids[0]);
    EXPECT_EQ(object.afterFocus, ids[2]);
    EXPECT_EQ(object.firstFocusable, ids[0]);
    EXPECT_EQ(object.lastFocusable, ids[2]);
}

TEST(GUIStyleLayout, ImageBesideTextShrinksToTheRoomLeft)
{
    const GUIRectf content{0, 0, 120, 200};
    const GUIImageTextLayout layout =
        LayoutImageAndText(content, Vector2f(64, 64), Vector2f(100, 16), 0, 0, Vector2f(0, 0));
    // The text needs 100 of the 120 points, which leaves 20 for the image. The 64 by 64 image
    // shrinks on both axes to keep its proportions.
    EXPECT_EQ(layout.imageRect.width, 20.0f);
    EXPECT_EQ(layout.imageRect.height, 20.0f);
    EXPECT_EQ(layout.textRect.x, 21.0f) << "text one point right of the image";
    EXPECT_EQ(layout.totalSize.x, 120.0f);

    // Centred above: the image over the text, both centred.
    const GUIImageTextLayout above =
        LayoutImageAndText(GUIRectf{0, 0, 100, 100}, Vector2f(20, 10), Vector2f(40, 16), 1, 4, Vector2f(0, 0));
    // Centred in a width of 100: (100 - 20) / 2 = 40 for the image and (100 - 40) / 2 = 30 for the
    // text. The text starts right under the 10 points of image height, without a gap.
    EXPECT_EQ(above.imageRect.x, 40.0f);
    EXPECT_EQ(above.textRect.x, 30.0f);
    EXPECT_EQ(above.textRect.y, above.imageRect.y + 10.0f);
    // An unknown image position places nothing.
    const GUIImageTextLayout none =
        LayoutImageAndText(content, Vector2f(64, 64), Vector2f(100, 16), 7, 0, Vector2f(0, 0));
    EXPECT_EQ(none.imageRect.width, 0.0f);
    EXPECT_EQ(none.textRect.width, 0.0f);
}
} // namespace
