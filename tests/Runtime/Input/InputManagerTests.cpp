#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "platform/clock/Clock.h"
#include "tests/Runtime/Input/TransferRecorder.h"

namespace
{
// The key-name map must exist before the first manager is built.
struct KeyMapReady
{
    KeyMapReady() { CreateKeyNameMap(); }
};

struct Input : testing::Test
{
    // Declared before input because members are built in declaration order, and the manager's
    // constructor needs the map. The test framework builds a new fixture for each test, so axis
    // edits do not carry over.
    KeyMapReady keyMap;
    InputManager input;

    // One frame: the update, then the end-of-frame clear.
    void Frame(float dt)
    {
        // ProcessInput has to come first, since EndFrame clears the mouse delta and the pressed
        // and released marks. Held keys and axis values survive the pair, which lets a test build
        // up a value over several calls.
        input.ProcessInput(dt);
        input.EndFrame();
    }

    // The type is part of the search because default names repeat: "Horizontal" is a key row (type
    // 0) and also a joystick row (type 2). The pointer refers into the manager's own list, so it
    // must not be kept across a resize or Reset. Callers dereference it unchecked and therefore
    // rely on the row being present.
    InputAxis* Find(const char* name, int type)
    {
        for (InputAxis& axis : input.GetAxes())
            if (axis.GetName() == name && axis.m_Type == type)
                return &axis;
        return nullptr;
    }
};

TEST_F(Input, DefaultTable)
{
    const auto& axes = input.GetAxes();
    ASSERT_EQ(axes.size(), 18u);
    const char* names[] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y",
                           "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump",
                           "Submit", "Submit", "Cancel"};
    // The order is checked as well as the content, because a tie between rows of one name goes to
    // the earlier row.
    for (int i = 0; i < 18; i++)
        EXPECT_EQ(axes[i].GetName(), names[i]) << i;
    // 275 and 276 are the right and left arrow keys, with the letters as alternatives.
    EXPECT_EQ(axes[0].m_PositiveButton, 275);
    EXPECT_EQ(axes[0].m_NegativeButton, 276);
    EXPECT_EQ(axes[0].m_AltPositiveButton, 'd');
    EXPECT_EQ(axes[0].m_AltNegativeButton, 'a');
    EXPECT_TRUE(axes[0].m_Snap);
    // In the key-name table 306 is "left ctrl" and 323 is "mouse 0". Further down, 333 and 331 are
    // buttons 3 and 1 of the unnumbered joystick, counted from 330, and 271 is "enter".
    EXPECT_EQ(axes[2].m_PositiveButton, 306);
    EXPECT_EQ(axes[2].m_AltPositiveButton, 323);
    EXPECT_EQ(axes[5].m_PositiveButton, 32);
    EXPECT_EQ(axes[8].m_Axis, 2);
    EXPECT_EQ(axes[10].m_Dead, 0.19f);
    EXPECT_TRUE(axes[10].m_Invert);
    EXPECT_EQ(axes[14].m_PositiveButton, 333);
    EXPECT_EQ(axes[16].m_PositiveButton, 271);
    EXPECT_EQ(axes[16].m_AltPositiveButton, 32);
    EXPECT_EQ(axes[17].m_AltPositiveButton, 331);
    EXPECT_EQ(axes[6].m_Dead, 0.0f);
    EXPECT_EQ(axes[6].m_Sensitivity, 0.1f);
}

TEST_F(Input, KeyAxisSensitivityGravityAndSnap)
{
    const int right = KeyCodeFromName("right"), left = KeyCodeFromName("left");
    InputAxis& horizontal = *Find("Horizontal", 0);
    input.SetKeyState(right, true);
    for (int frame = 1; frame <= 5; frame++)
    {
        // Sensitivity 3 times 0.02 s adds 0.06 per frame, so five frames reach 0.30. The raw value
        // skips this ramp and is 1 from the first frame.
        Frame(0.02f);
        EXPECT_NEAR(horizontal.GetValue(), 0.06f * frame, 1e-6) << frame;
        EXPECT_EQ(horizontal.GetRawValue(), 1.0f);
    }
    // Both directions: the value freezes, the raw value is 0.
    input.SetKeyState(left, true);
    Frame(0.02f);
    EXPECT_NEAR(horizontal.GetValue(), 0.3f, 1e-6);
    EXPECT_EQ(horizontal.GetRawValue(), 0.0f);
    // Only the opposite direction with snap: straight to 0, then down.
    input.SetKeyState(right, false);
    Frame(0.02f);
    // Snap uses up this whole frame: the value goes from 0.3 to 0, and the first step of -0.06
    // comes in the next one. The raw value already shows the new direction.
    EXPECT_EQ(horizontal.GetValue(), 0.0f);
    EXPECT_EQ(horizontal.GetRawValue(), -1.0f);
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), -1.0f);
    Frame(0.02f);
    EXPECT_NEAR(horizontal.GetValue(), -0.06f, 1e-6);
    // Clamped at -1.
    Frame(1.0f);
    // Unclamped, this would be -0.06 - 3 * 1.0 = -3.06.
    EXPECT_EQ(horizontal.GetValue(), -1.0f);
    // Released: gravity brings it back and stops at exactly 0.
    input.SetKeyState(left, false);
    Frame(0.3f);
    // Gravity 3 times 0.3 s moves the value by 0.9, from -1 to -0.1. The next 0.9 would carry it
    // past zero, so it stops there.
    EXPECT_NEAR(horizontal.GetValue(), -0.1f, 1e-6);
    Frame(0.3f);
    EXPECT_EQ(horizontal.GetValue(), 0.0f);

    // Gravity that overshoots ends at 0, not below.
    horizontal.SetValue(0.05f);
    Frame(0.02f); // 0.02 * 3 = 0.06
    EXPECT_EQ(horizontal.GetValue(), 0.0f);

    // Without snap, an opposite press first adds gravity to the way back.
    horizontal.m_Snap = false;
    horizontal.SetValue(0.5f);
    input.SetKeyState(left, true);
    Frame(0.02f);
    // Gravity and sensitivity each contribute 0.06 in the same frame, giving 0.38.
    EXPECT_NEAR(horizontal.GetValue(), 0.5f - 0.06f - 0.06f, 1e-6);
}

TEST_F(Input, JoystickDeadZoneInversionAndMerge)
{
    InputAxis& horizontal = *Find("Horizontal", 2);
    InputAxis& vertical = *Find("Vertical", 2);
    struct
    {
        // Past the dead zone of 0.19 the rest is rescaled to the full range: (0.595 - 0.19) / (1 -
        // 0.19) = 0.405 / 0.81 = 0.5. An input of 1.2 gives about 1.25 and is clamped to 1. Inputs
        // inside the zone, such as 0.1, give 0.
        float in, want;
    } cases[] = {{0.1f, 0.0f}, {-0.1f, 0.0f}, {0.595f, 0.5f}, {-0.595f, -0.5f}, {1.2f, 1.0f}, {-3.0f, -1.0f}};
    for (const auto& c : cases)
    {
        input.SetJoystickAxis(1, 0, c.in);
        input.SetJoystickAxis(1, 1, c.in);
        input.ProcessInput(0.02f);
        EXPECT_NEAR(horizontal.GetValue(), c.want, 1e-6) << c.in;
        // The row's raw value is the input before dead zone and clamp, so 1.2 and -3 come through
        // unchanged.
        EXPECT_EQ(horizontal.GetRawValue(), c.in);
        // The inverted default row.
        EXPECT_NEAR(vertical.GetValue(), -c.want, 1e-6) << c.in;
        EXPECT_EQ(vertical.GetRawValue(), -c.in);
        EXPECT_NEAR(input.GetAxisRaw("Vertical"), -c.want, 1e-6); // value, not raw, for joystick rows
    }

    // Row 0 takes the largest magnitude; ties keep the lower joystick.
    input.SetJoystickAxis(1, 3, 0.3f);
    input.SetJoystickAxis(2, 3, -0.7f);
    input.SetJoystickAxis(1, 4, 0.5f);
    input.SetJoystickAxis(2, 4, -0.5f);
    input.ProcessInput(0.02f);
    // The sign is kept: -0.7 beats 0.3 by magnitude and is stored as -0.7.
    EXPECT_EQ(input.GetJoystickAxis(0, 3), -0.7f);
    EXPECT_EQ(input.GetJoystickAxis(0, 4), 0.5f);
    // Outside the table: ignored, reads 0.
    input.SetJoystickAxis(12, 0, 1.0f);
    input.SetJoystickAxis(0, 28, 1.0f);
    input.SetJoystickAxis(-1, 0, 1.0f);
    EXPECT_EQ(input.GetJoystickAxis(12, 0), 0.0f);
    EXPECT_EQ(input.GetJoystickAxis(0, 28), 0.0f);
}

TEST_F(Input, AxisLookupTakesLargestMagnitudeFirstWins)
{
    InputAxis& keys = *Find("Horizontal", 0);
    input.SetJoystickAxis(1, 0, -0.595f);
    input.ProcessInput(0.02f);
    // The key row is at 0 here, so the joystick row of the same name decides the result.
    EXPECT_NEAR(input.GetAxis("Horizontal"), -0.5f, 1e-6);
    input.SetJoystickAxis(1, 0, -0.5f * 0.81f - 0.19f); // -> -0.5 after the dead zone
    input.ProcessInput(0.02f);
    // Copying the joystick row's computed magnitude makes the tie exact whatever the rounding.
    // ProcessInput must not run after this, because gravity would pull the key row back towards 0
    // and break the tie.
    keys.SetValue(std::fabs(Find("Horizontal", 2)->GetValue()));
    EXPECT_EQ(input.GetAxis("Horizontal"), keys.GetValue()); // tie: first in array order
    EXPECT_EQ(input.GetAxis("NoSuchAxis"), 0.0f);
    EXPECT_EQ(input.GetAxisRaw("NoSuchAxis"), 0.0f);
    EXPECT_FALSE(input.GetButtonDown("NoSuchAxis"));
}

TEST_F(Input, MouseAxes)
{
    // With the default sensitivity of 0.1, the x of 2 becomes 0.2 and the y of -4 becomes -0.4.
    // The scroll wheel row takes the fourth member, 8, and gives 0.8.
    input.SetMouseDelta({2.0f, -4.0f, 6.0f, 8.0f});
    input.ProcessInput(0.02f);
    EXPECT_NEAR(input.GetAxis("Mouse X"), 0.2f, 1e-6);
    EXPECT_NEAR(input.GetAxis("Mouse Y"), -0.4f, 1e-6);
    EXPECT_NEAR(input.GetAxis("Mouse ScrollWheel"), 0.8f, 1e-6); // axis 2 reads scroll y
    EXPECT_EQ(input.GetAxisRaw("Mouse Y"), -0.4f);
    InputAxis& x = *Find("Mouse X", 1);
    // Axis 3 selects the third member of the delta, 6, so axes 2 and 3 are in the opposite order
    // to the members.
    x.m_Axis = 3;
    input.ProcessInput(0.02f);
    EXPECT_NEAR(x.GetValue(), 0.6f, 1e-6);
    x.m_Type = 7; // unknown types leave the value
    // The delta is emptied first so that a row still being processed would drop to 0 instead of
    // staying at 0.6.
    input.SetMouseDelta({});
    input.ProcessInput(0.02f);
    EXPECT_NEAR(x.GetValue(), 0.6f, 1e-6);
}

TEST_F(Input, KeyStateTransitionsAndFrameEnd)
{
    const int space = 32, mouse1 = 324;
    input.SetKeyState(space, true);
    // Press and release fall in the same frame, so a short tap must still be seen by all three
    // queries until EndFrame.
    input.SetKeyState(space, false);
    EXPECT_TRUE(input.GetKey(space)); // pressed this frame counts as held
    EXPECT_TRUE(input.GetKeyDown(space));
    EXPECT_TRUE(input.GetKeyUp(space));
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    EXPECT_TRUE(input.AnyKeyDown());
    input.SetKeyState(mouse1, true);
    input.SetKeyState(mouse1, false);
    EXPECT_TRUE(input.GetMouseButton(1));
    EXPECT_TRUE(input.GetButtonDown("Fire2"));
    input.EndFrame();
    EXPECT_FALSE(input.GetKey(space));
    EXPECT_FALSE(input.GetKeyDown(space));
    EXPECT_FALSE(input.GetKeyUp(space));
    EXPECT_FALSE(input.AnyKeyDown());
    EXPECT_FALSE(input.GetMouseButton(1));

    // A repeated down while held is no new press.
    input.SetKeyState(space, true);
    // EndFrame removes the pressed mark but leaves the key held, so the second down finds it
    // already held.
    input.EndFrame();
    input.SetKeyState(space, true);
    EXPECT_FALSE(input.GetKeyDown(space));
    EXPECT_TRUE(input.GetKey(space));
    // Out-of-range codes neither crash nor count.
    input.SetKeyState(570, true);
    input.SetKeyState(-1, true);
    EXPECT_FALSE(input.GetKey(570));
    EXPECT_FALSE(input.AnyKeyDown());

    // EndFrame keeps the mouse position and joystick values; ResetInputState
    // clears everything but the position.
    input.SetMousePosition({10.0f, 20.0f});
    input.SetMouseDelta({1.0f, 1.0f, 1.0f, 1.0f});
    input.SetJoystickAxis(3, 3, 0.5f);
    input.EndFrame();
    EXPECT_EQ(input.GetMouseDelta().scrollY, 0.0f);
    EXPECT_EQ(input.GetMousePosition().y, 20.0f);
    EXPECT_EQ(input.GetJoystickAxis(3, 3), 0.5f);
    Find("Jump", 0)->SetValue(1.0f);
    // CheckConsistency performs the reset here: the joystick value, the held space key and the
    // axis value set just above are all gone afterwards.
    input.CheckConsistency();
    EXPECT_EQ(input.GetJoystickAxis(3, 3), 0.0f);
    EXPECT_FALSE(input.GetKey(space));
    EXPECT_EQ(input.GetAxis("Jump"), 0.0f);
}

TEST_F(Input, ProcessInputReadsTheActiveDelta)
{
    VirtualClock clock;
    TimeManager time(&clock, true); // active delta 0.02 after a reset
    SetTimeManager(&time);
    // "d" is the alternative positive button of the key row, so it ramps like the arrow key: 3 *
    // 0.02 = 0.06.
    input.SetKeyState(KeyCodeFromName("d"), true);
    input.ProcessInput();
    EXPECT_NEAR(input.GetAxis("Horizontal"), 0.06f, 1e-6);
    // The manager is a local object, so the global pointer has to be cleared before it goes out of
    // scope.
    SetTimeManager(nullptr);
}

// Reads the axes from a list of strings, as a stream read would.
struct StubReader
{
    // Consumed from the front, so the order in which InputAxis::Transfer asks for strings decides
    // which field gets which entry. There must be seven entries per axis, as front() on an empty
    // queue is undefined.
    std::deque<std::string> strings;
    size_t axisCount = 0;
    int storedVersion = 2;
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsVersionSmallerOrEqual(int version) const { return storedVersion <= version; }
    void SetVersion(int) {}
    void Align() {}
    void Transfer(std::vector<InputAxis>& axes, const char*)
    {
        axes.resize(axisCount);
        for (InputAxis& axis : axes)
            axis.Transfer(*this);
    }
    void Transfer(std::string& value, const char*)
    {
        value = strings.front();
        strings.pop_front();
    }
    // Overload resolution prefers the vector and string versions; other fields land here and keep
    // the value they had.
    template <class T>
    void Transfer(T&, const char*)
    {
    }
};

// Collects the strings a write produces.
struct NameWriter
{
    std::vector<std::string> names;
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    void SetVersion(int) {}
    void Align() {}
    void Transfer(std::string& value, const char*) { names.push_back(value); }
    template <class T>
    void Transfer(T&, const char*)
    {
    }
};

TEST_F(Input, TransferLayoutAndOldVersions)
{
    TransferRecorder recorder;
    // One row is enough to record the layout of an element and keeps the expected list short.
    input.GetAxes().resize(1);
    input.Transfer(recorder);
    std::vector<std::string> expected = {"m_Axes:vector", "Array:Array", "data:InputAxis", "m_Name:string",
                                         "descriptiveName:string", "descriptiveNegativeName:string",
                                         "negativeButton:string", "positiveButton:string", "altNegativeButton:string",
                                         "altPositiveButton:string", "gravity:float", "dead:float",
                                         "sensitivity:float", "snap:bool", "invert:bool", "type:int", "axis:int",
                                         "joyNum:int"};
    ASSERT_EQ(recorder.fields.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(recorder.fields[i].name + ":" + recorder.fields[i].type, expected[i]);
    EXPECT_EQ(recorder.versions, (std::vector<int>{2, 3}));
    EXPECT_EQ(recorder.aligns, 1);

    // Names to codes on reading; unknown or empty names become 0.
    StubReader reader;
    reader.axisCount = 2;
    // Seven strings per row: name, two descriptions, negative, positive, alternative negative and
    // alternative positive button. "Space" is unknown because names are case-sensitive, so that
    // button becomes 0.
    reader.strings = {"Throttle", "", "", "left ctrl", "Space", "", "joystick 2 button 0",
                      "Brake",    "", "", "",          "q",     "", ""};
    // A stored version of 1 makes the read append two "Submit" rows and one "Cancel" row, so 2
    // rows become 5.
    reader.storedVersion = 1;
    input.Transfer(reader);
    const auto& axes = input.GetAxes();
    ASSERT_EQ(axes.size(), 5u);
    EXPECT_EQ(axes[0].m_NegativeButton, 306);
    EXPECT_EQ(axes[0].m_PositiveButton, 0);
    // Joystick 2, button 0: 350 + 20 * (2 - 1) + 0 = 370.
    EXPECT_EQ(axes[0].m_AltPositiveButton, 370);
    EXPECT_EQ(axes[1].m_PositiveButton, 'q');
    EXPECT_EQ(axes[2].GetName(), "Submit");
    EXPECT_EQ(axes[3].GetName(), "Submit");
    EXPECT_EQ(axes[4].GetName(), "Cancel");
    // The name hash has to follow the name that was read, not the one the row held before.
    EXPECT_EQ(axes[1].GetNameHash(), InputAxisNameHash("Brake"));

    // Writing turns codes back into names.
    NameWriter writer;
    input.GetAxes()[0].Transfer(writer);
    // The positive button comes out empty because the unknown "Space" was already reduced to 0 on
    // reading.
    EXPECT_EQ(writer.names,
              (std::vector<std::string>{"Throttle", "", "", "left ctrl", "", "", "joystick 2 button 0"}));

    // Reset brings back exactly the default table.
    input.SetCompositionString("ka");
    input.Reset();
    EXPECT_EQ(input.GetAxes().size(), 18u);
    EXPECT_EQ(input.GetAxes()[0].GetName(), "Horizontal");
    EXPECT_EQ(input.GetCompositionString(), "");
}

TEST(Cursor, DefaultCursorRecord)
{
    // The record is global and is created by the first SetDefaultCursor, so this holds as long as
    // nothing earlier in the process has left one behind.
    EXPECT_EQ(GetCursorState(), nullptr);
    SetDefaultCursor(0, 1.0f, 2.0f);
    ASSERT_NE(GetCursorState(), nullptr);
    EXPECT_FALSE(GetCursorState()->changed);
    SetDefaultCursor(42, 3.0f, 4.0f);
    EXPECT_TRUE(GetCursorState()->changed);
    // Setting the default cursor also replaced the current one.
    EXPECT_EQ(GetCursorState()->currentCursor.textureInstanceID, 42);
    EXPECT_EQ(GetCursorState()->defaultCursor.hotspotY, 4.0f);
    ReleaseCursorState();
    EXPECT_EQ(GetCursorState(), nullptr);
}
} // namespace
