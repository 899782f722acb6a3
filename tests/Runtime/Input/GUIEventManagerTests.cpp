#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputPlatform.h"

namespace
{
// A record at (x, y) with its tap count, phase and type.
TouchRecord T(float x, float y, int tapCount, int phase, int type)
{
    TouchRecord r;
    r.x = x;
    r.y = y;
    r.tapCount = tapCount;
    r.phase = phase;
    r.type = type;
    return r;
}

struct FakeTouches : InputPlatform
{
    std::vector<TouchRecord> touches;
    int GetTouchCount() const override { return int(touches.size()); }
    int GetActiveTouchCount() const override
    {
        int n = 0;
        for (const TouchRecord& t : touches)
            n += t.phase != 3 && t.phase != 4 && t.type != 1;
        return n;
    }
    bool GetTouch(int index, TouchRecord& out) const override
    {
        if (index < 0 || index >= int(touches.size()))
            return false;
        out = touches[index];
        return true;
    }
    int GetScreenWidth() const override { return 320; }
    int GetScreenHeight() const override { return 480; }
};

struct KeyMapReady
{
    KeyMapReady() { CreateKeyNameMap(); }
};

struct MouseEmulation : testing::Test
{
    KeyMapReady keyMap;
    InputManager input;
    FakeTouches platform;

    void SetUp() override
    {
        SetInputManager(&input);
        SetInputPlatform(&platform);
        ResetMouseEmulationState();
        CreateGUIEventManager();
        GetGUIEventManager().Clear();
    }
    void TearDown() override
    {
        DestroyGUIEventManager();
        SetInputPlatform(nullptr);
        SetInputManager(nullptr);
    }

    // One frame of the shell: touches update, then the end-of-frame clears.
    std::vector<EventRecord> Frame()
    {
        UpdateMouseFromTouches(0);
        std::vector<EventRecord> events;
        EventRecord e;
        while (GetGUIEventManager().PopEvent(e))
            events.push_back(e);
        return events;
    }
    void EndFrame() { input.EndFrame(); }
};

TEST_F(MouseEmulation, OneFingerDownDragUp)
{
    // A frame whose only record has already ended leaves the mean at
    // (100, 50) with no button down (it queues a move from the origin).
    platform.touches = {T(100, 50, 1, 3, 0)};
    ASSERT_EQ(Frame().size(), 1u);
    EndFrame();

    platform.touches = {T(100, 50, 1, 0, 0)};
    std::vector<EventRecord> events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventRecord::kMouseDown);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[0].mousePositionX, 100.0f);
    EXPECT_EQ(events[0].mousePositionY, 430.0f);
    EXPECT_EQ(events[0].pressure, 1.0f);
    EXPECT_GE(events[0].clickCount, 1);
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EndFrame();

    // Held and moved by (3, 4): one drag.
    platform.touches = {T(103, 54, 2, 1, 0)};
    events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventRecord::kMouseDrag);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[0].deltaX, 3.0f);
    EXPECT_EQ(events[0].deltaY, 4.0f);
    EXPECT_EQ(events[0].clickCount, 2); // the largest tap count
    EXPECT_TRUE(input.GetMouseButton(0));
    EndFrame();

    // Lifted in place: mouse-up at the last position, then far away.
    platform.touches[0].phase = 3;
    events = Frame();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, EventRecord::kMouseUp);
    EXPECT_EQ(events[0].mousePositionX, 103.0f);
    EXPECT_EQ(events[0].mousePositionY, 426.0f);
    EXPECT_EQ(events[1].type, EventRecord::kMouseUp);
    EXPECT_EQ(events[1].mousePositionX, FLT_MAX);
    EXPECT_EQ(events[1].mousePositionY, FLT_MAX);
    EXPECT_EQ(events[1].pressure, 0.0f); // fresh fields
    EXPECT_EQ(events[1].clickCount, 0);
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_FALSE(input.GetKey(kKeyMouse0) && !input.GetKeyDown(kKeyMouse0));
    EndFrame();
    EXPECT_FALSE(input.GetMouseButton(0));
}

TEST_F(MouseEmulation, SecondAndThirdFinger)
{
    platform.touches = {T(10, 10, 1, 0, 0)};
    Frame();
    EndFrame();
    Frame(); // no movement, nothing new
    EndFrame();

    // A second finger joins: mouse 1 down, position the mean; the move on
    // this frame is a drag with button 0.
    platform.touches = {T(10, 10, 1, 1, 0), T(30, 50, 1, 0, 0)};
    std::vector<EventRecord> events = Frame();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, EventRecord::kMouseDrag);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[0].deltaX, 10.0f);
    EXPECT_EQ(events[0].deltaY, 20.0f);
    EXPECT_EQ(events[1].type, EventRecord::kMouseDown);
    EXPECT_EQ(events[1].button, 1);
    EXPECT_EQ(input.GetMousePosition().x, 20.0f);
    EXPECT_EQ(input.GetMousePosition().y, 30.0f);
    EXPECT_TRUE(input.GetMouseButton(1));
    EndFrame();

    // Later moves with both fingers are drags with button 1.
    platform.touches = {T(12, 10, 1, 1, 0), T(32, 50, 1, 1, 0)};
    events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventRecord::kMouseDrag);
    EXPECT_EQ(events[0].button, 1);
    EndFrame();

    // A third finger: mouse 2 held, no event for it.
    platform.touches.push_back(T(22, 30, 1, 0, 0));
    events = Frame();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(input.GetMouseButton(2));
    EndFrame();
    platform.touches.pop_back();
    events = Frame();
    EXPECT_TRUE(input.GetMouseButtonUp(2));
}

TEST_F(MouseEmulation, MeanLeavesOutExcludedRecords)
{
    // A record of type 1 enters neither the sum nor the divisor.
    platform.touches = {T(100, 200, 1, 0, 0), T(500, 500, 1, 0, 1)};
    Frame();
    EXPECT_EQ(input.GetMousePosition().x, 100.0f);
    EXPECT_EQ(input.GetMousePosition().y, 200.0f);
    EndFrame();
    // Only excluded records: the position stays, the delta stays zero.
    platform.touches = {T(500, 500, 1, 0, 1)};
    std::vector<EventRecord> events = Frame();
    EXPECT_EQ(input.GetMousePosition().x, 100.0f);
    EXPECT_EQ(input.GetMouseDelta().x, 0.0f);
    ASSERT_EQ(events.size(), 2u); // button 0 released
    EXPECT_EQ(events[0].type, EventRecord::kMouseUp);
}

TEST(GUIEventQueue, OrderRemovalAndDisplays)
{
    GUIEventManager queue;
    EventRecord out(5);
    out.type = 42;
    EXPECT_FALSE(queue.PopEvent(out));
    EXPECT_EQ(out.type, 42); // untouched
    EXPECT_EQ(queue.FindLastEventForDisplay(0), nullptr);

    for (int i = 0; i < 4; i++)
    {
        EventRecord e(i % 2);
        e.type = i;
        if (i == 1)
            e.SetCommandName("Copy");
        queue.QueueEvent(e);
    }
    EXPECT_EQ(queue.GetEventCount(), 4);
    EXPECT_EQ(queue.FindLastEventForDisplay(1)->type, 3);
    EXPECT_EQ(queue.FindLastEventForDisplay(0)->type, 2);
    EXPECT_EQ(queue.FindLastEventForDisplay(7), nullptr);
    queue.RemoveEvent(2);
    ASSERT_EQ(queue.GetEventCount(), 3);
    EXPECT_EQ(queue.GetEvent(2).type, 3);
    EXPECT_EQ(queue.FindLastEventForDisplay(0)->type, 0);

    ASSERT_TRUE(queue.PopEvent(out));
    EXPECT_EQ(out.type, 0);
    EXPECT_EQ(out.GetCommandName(), nullptr);
    ASSERT_TRUE(queue.PopEvent(out));
    EXPECT_EQ(out.type, 1);
    ASSERT_NE(out.GetCommandName(), nullptr);
    EXPECT_STREQ(out.GetCommandName(), "Copy");
    EventRecord copy = out;
    out.SetCommandName("Paste");
    EXPECT_STREQ(copy.GetCommandName(), "Copy"); // each copy owns its text
    copy = out;
    EXPECT_STREQ(copy.GetCommandName(), "Paste");
    EXPECT_NE(copy.GetCommandName(), out.GetCommandName());
    queue.Clear();
    EXPECT_EQ(queue.GetEventCount(), 0);

    EventRecord fresh(3);
    EXPECT_EQ(fresh.type, EventRecord::kIgnore);
    EXPECT_EQ(fresh.displayIndex, 3);
    EXPECT_EQ(fresh.clickCount, 0);
}
} // namespace
