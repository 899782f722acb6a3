// Game pads into the input manager's joystick axes and named buttons, the
// pads' descriptions, the pause button, and the motion sensors' start and
// stop, over the host's scripted pads and motion manager.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Classes/ZazavAppController.h"
#include "Classes/iPhone_Sensors.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputPlatform.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/iOSPlatform/TouchInput.h"
#include "platform/ios/CoreMotion.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/GameController.h"
#include "platform/ios/HostApplication.h"

namespace
{
// Texts of the assertions raised in the running test, in order. The handler takes just the text,
// file and line and no context pointer, so it can't reach the fixture and the texts go to a
// global. SetUp empties it, so a test may check the whole list.
std::vector<std::string> g_SensorAssertions;
void RecordSensorAssertion(const char* text, const char*, int)
{
    g_SensorAssertions.push_back(text);
}

// Builds the key name map in its constructor. It is the fixture's first member, and members are
// constructed in declaration order, so the map exists before the input manager does and before a
// test calls KeyCodeFromName.
struct KeyMapReady
{
    KeyMapReady() { CreateKeyNameMap(); }
};

// Pads, sensors, run loop, device profile and input manager pointer are process-wide, so both ends
// of each test put them back. The fixture owns the input manager; the engine just gets its
// address.
class Pads : public testing::Test
{
protected:
    void SetUp() override
    {
        DeviceProfile profile;
        // The poll finds pads only under a profile that lists this kit. A default profile has
        // none, so a test that sets one sees no pads even after connecting them.
        profile.kits = {"GameController"};
        SetDeviceProfile(profile);
        ResetHostPads();
        ResetSensorsForTests();
        SetInputManager(&input);
        g_SensorAssertions.clear();
        SetAssertionHandler(&RecordSensorAssertion);
    }
    void TearDown() override
    {
        // The handler comes off first, so nothing raised during the clean-up is recorded.
        SetAssertionHandler(nullptr);
        ResetSensorsForTests();
        ResetHostPads();
        HostRunLoop::main().Reset();
        // The input member is destroyed after TearDown, so the global pointer to it has to be
        // cleared here.
        SetInputManager(nullptr);
        SetDeviceProfile(DeviceProfile());
    }
    // One frame: the poll, the engine's read, the end-of-frame clear.
    void Frame()
    {
        // The poll writes the pads' state into the manager, so it goes before the engine's read.
        // EndFrame is kept apart because a test has to look at the down edges before they are
        // cleared.
        PollGameControllers();
        input.ProcessInput(0.0f);
    }
    void EndFrame() { input.EndFrame(); }
    bool Held(const char* name) const { return input.GetKey(KeyCodeFromName(name)); }
    bool WentDown(const char* name) const { return input.GetKeyDown(KeyCodeFromName(name)); }
    // A single pad's number counts from 1, as in the key names, while axes count from 0. The pad
    // at index 2 of the list is therefore joystick 3 here.
    float Axis(int joystick, int axis) const { return input.GetJoystickAxis(joystick, axis); }

    KeyMapReady keyMap;
    InputManager input;
};

TEST_F(Pads, EveryPadsButtonAndTheAllPadsNameAreHeld)
{
    std::shared_ptr<GCController> first = ConnectHostPad("standard", "Pad One", true);
    std::shared_ptr<GCController> second = ConnectHostPad("extended", "Pad Two", false);
    first->SetElement("buttonA", 1.0f);
    // A half press counts as pressed: the key is held and the button's axis reads 1.0, not 0.5.
    second->SetElement("buttonA", 0.5f);
    Frame();
    EXPECT_TRUE(Held("joystick 1 button 14"));
    EXPECT_TRUE(Held("joystick 2 button 14"));
    EXPECT_TRUE(Held("joystick button 14"));
    EXPECT_FALSE(Held("joystick button 13"));
    EXPECT_EQ(Axis(2, 14), 1.0f) << "a pressed button's digital axis";
    EndFrame();

    // One pad lets go: the all-pads name stays held by the other.
    first->SetElement("buttonA", 0.0f);
    Frame();
    // The numbered name follows its own pad at once, while the name without a number is held as
    // long as one of the pads holds the button.
    EXPECT_FALSE(Held("joystick 1 button 14"));
    EXPECT_EQ(Axis(1, 14), 0.0f);
    EXPECT_TRUE(Held("joystick button 14"));
    EndFrame();
    second->SetElement("buttonA", 0.0f);
    Frame();
    EXPECT_FALSE(Held("joystick button 14"));
}

TEST_F(Pads, ProfilesMapToTheirButtonsAndAxes)
{
    // Both profiles: read through the extended one only.
    std::shared_ptr<GCController> both = ConnectHostPad("standard,extended", "Both", true);
    std::shared_ptr<GCController> basic = ConnectHostPad("standard", "Basic", true);
    // One row sets one element on one pad. Joystick 1 is the pad with both profiles and joystick 2
    // the standard one, by the order in which they were connected.
    struct Case
    {
        const char* element;
        float value;
        int joystick;
        int axis;          // -1: none
        float axisValue;
        const char* button; // null: none
    };
    // Sticks pass their value on, with y negated: 0.75 up reads -0.75. Triggers are digital, so
    // 0.3 already gives an axis of 1.0 and a held button. On the standard pad the direction pad
    // does both: dpad.x at 0.5 writes axis 0 as 0.5 and holds button 5.
    const Case cases[] = {
        {"leftThumbstick.y", 0.75f, 1, 1, -0.75f, nullptr}, // up is negative
        {"rightThumbstick.y", 0.5f, 1, 3, -0.5f, nullptr},
        {"rightThumbstick.x", 0.25f, 1, 2, 0.25f, nullptr},
        {"leftTrigger", 0.3f, 1, 10, 1.0f, "joystick 1 button 10"},
        {"rightTrigger", 0.9f, 1, 11, 1.0f, "joystick 1 button 11"},
        {"leftShoulder", 1.0f, 1, 8, 1.0f, "joystick 1 button 8"},
        {"dpad.up", 1.0f, 1, 4, 1.0f, "joystick 1 button 4"},
        {"buttonY", 1.0f, 1, 12, 1.0f, "joystick 1 button 12"},
        {"buttonX", 1.0f, 2, 15, 1.0f, "joystick 2 button 15"},
        {"dpad.left", 1.0f, 2, 7, 1.0f, "joystick 2 button 7"},
        {"dpad.y", 1.0f, 2, 1, -1.0f, "joystick 2 button 4"}, // the standard pad's direction pad is axes 0 and 1
        {"dpad.x", 0.5f, 2, 0, 0.5f, "joystick 2 button 5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        (c.joystick == 1 ? both : basic)->SetElement(c.element, c.value);
        Frame();
        if (c.axis >= 0)
        {
            EXPECT_FLOAT_EQ(Axis(c.joystick, c.axis), c.axisValue);
        }
        if (c.button != nullptr)
        {
            EXPECT_TRUE(Held(c.button));
        }
        // The element goes back to 0 after the frame ends, so the next row's poll sees it released
        // and rows don't mix.
        EndFrame();
        (c.joystick == 1 ? both : basic)->SetElement(c.element, 0.0f);
    }
    // The dual pad's direction pad is not written as axes 0 and 1.
    both->SetElement("dpad.x", 1.0f);
    Frame();
    // The same element still presses button 5 below, so just the axis is left out on a pad with
    // the extended profile.
    EXPECT_EQ(Axis(1, 0), 0.0f);
    EXPECT_TRUE(Held("joystick 1 button 5"));
}

TEST_F(Pads, AMotionPadWritesItsSensorsAfterTheButtons)
{
    std::shared_ptr<GCController> pad = ConnectHostPad("extended,motion", "Motion", false);
    pad->SetElement("gravity.x", -0.5f);
    pad->SetElement("userAcceleration.z", 0.25f);
    pad->SetElement("rotationRate.y", 2.0f);
    pad->SetElement("attitude.w", 0.5f);
    pad->SetElement("buttonX", 1.0f); // button 15, whose axis the gravity overwrites
    Frame();
    // Key state and axes are stored apart. The button first sets axis 15 to 1.0 and the gravity
    // then replaces it with -0.5, but the key stays held. With the order turned round the axis
    // would read 1.0.
    EXPECT_TRUE(Held("joystick 1 button 15"));
    EXPECT_FLOAT_EQ(Axis(1, 15), -0.5f);
    EXPECT_FLOAT_EQ(Axis(1, 20), 0.25f);
    EXPECT_FLOAT_EQ(Axis(1, 22), 2.0f);
    EXPECT_FLOAT_EQ(Axis(1, 27), 0.5f);
}

TEST_F(Pads, PauseReadsPressedForOneFrameAndTwoPressesCancel)
{
    std::shared_ptr<GCController> pad = ConnectHostPad("extended", "Pad", true);
    EXPECT_FALSE(pad->controllerPausedHandler);
    // The first poll has to run before a press, since it is what gives the pad its pause handler.
    Frame();
    ASSERT_TRUE(pad->controllerPausedHandler) << "the poll installs the pause handler";
    EndFrame();

    // The press arrives between two polls and is kept until the next one, which reports it as a
    // full press of button 0.
    pad->PressPause();
    Frame();
    EXPECT_TRUE(WentDown("joystick 1 button 0"));
    EXPECT_TRUE(Held("joystick button 0"));
    EndFrame();
    Frame();
    EXPECT_FALSE(Held("joystick 1 button 0")) << "one frame only";
    EndFrame();

    // Both presses fall before the same poll. The second undoes the first, so the frame shows
    // neither a held key nor a down edge.
    pad->PressPause();
    pad->PressPause();
    Frame();
    EXPECT_FALSE(Held("joystick 1 button 0"));
    EXPECT_FALSE(WentDown("joystick 1 button 0"));
    EndFrame();

    // A fifth pad has no pause flag: its button 0 stays released.
    for (int i = 0; i < 4; i++)
        ConnectHostPad("standard", "More", true);
    Frame();
    EndFrame();
    // One pad plus the four new ones makes five, so index 4 is joystick 5.
    GCController::controllers()[4]->PressPause();
    Frame();
    EXPECT_FALSE(Held("joystick 5 button 0"));
}

TEST_F(Pads, NamesAndRenumberingFollowTheList)
{
    std::shared_ptr<GCController> a = ConnectHostPad("extended", "Vendor A", true);
    std::shared_ptr<GCController> b = ConnectHostPad("standard", "Remote Forwarded Pad", false);
    std::shared_ptr<GCController> c = ConnectHostPad("standard", "Vendor C", false);
    std::vector<std::string> names;
    // A name is built from the profile, the link, the number and the vendor. The second and third
    // pads are connected alike, with the standard profile and not attached, so the vendor's name
    // alone makes one read "unknown" and the other "wireless".
    GetJoystickNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"[extended,wired] joystick 1 by Vendor A",
                                               "[basic,unknown] joystick 2 by Remote Forwarded Pad",
                                               "[basic,wireless] joystick 3 by Vendor C"}));
    // The input modules read the same names through the touch layer.
    InstallTouchInputPlatform();
    // The touch layer's platform goes in first and the pads are then added to it, which lets the
    // platform count all three.
    InstallGameControllerInput();
    char buffer[128] = {};
    ASSERT_EQ(GetInputPlatform().GetJoystickCount(), 3);
    GetInputPlatform().GetJoystickName(2, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "[basic,wireless] joystick 3 by Vendor C");
    // TearDown doesn't touch the input platform, so the test takes it down itself and later tests
    // don't find it installed.
    ResetTouchInputForTests();
    SetInputPlatform(nullptr);

    // A long vendor name is cut to the 127 characters of the buffer.
    c->vendorName = std::string(300, 'v');
    GetJoystickNames(names);
    // The text before the vendor, "[basic,wireless] joystick 3 by ", takes 31 characters, so 96 of
    // the 300 remain and the last byte of 128 holds the terminator.
    EXPECT_EQ(names[2].size(), 127u);

    // Disconnecting the first pad renumbers the others at the next poll.
    DisconnectHostPad(a);
    // The pad was joystick 3 and is now second in the list, so its button has to arrive under
    // joystick 2 and leave nothing under 3.
    c->SetElement("buttonB", 1.0f);
    Frame();
    EXPECT_TRUE(Held("joystick 2 button 13"));
    EXPECT_FALSE(Held("joystick 3 button 13"));
    GetJoystickNames(names);
    EXPECT_EQ(names[1].substr(0, 28), "[basic,wireless] joystick 2 ");
    // An index past the end writes "unknown" over what the buffer held; the name from the earlier
    // call doesn't stay in it.
    GetPadName(7, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "unknown");
}

TEST_F(Pads, WithoutTheFrameworkThereAreNoPadsAndTheAllPadsButtonsRelease)
{
    SetDeviceProfile(DeviceProfile()); // no GameController kit
    // The host still accepts the pad and its pressed button. It is the poll that leaves them out.
    ConnectHostPad("extended", "Pad", true)->SetElement("buttonA", 1.0f);
    // A held all-pads key from elsewhere is released by the poll.
    input.SetKeyState(KeyCodeFromName("joystick button 14"), true);
    // Clears the down edge of the key set by hand, so the next frame starts with a plain held key
    // and its release can come only from the poll.
    EndFrame();
    Frame();
    EXPECT_FALSE(Held("joystick 1 button 14"));
    EXPECT_FALSE(Held("joystick button 14"));
    // The old entry shows that the list is emptied even when there is no name to add.
    std::vector<std::string> names{"stale"};
    GetJoystickNames(names);
    EXPECT_TRUE(names.empty());
    char buffer[16];
    GetPadName(0, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "unknown");
}

TEST_F(Pads, AButtonNumberFromSeventeenOnIsAnAssertion)
{
    // 16 is the last number let through and 17 the first refused, so BTN_COUNT is 17. The list is
    // checked in between to show which call raised the assertion.
    ReportAggregatedJoystickButton(1, 16, true);
    EXPECT_TRUE(g_SensorAssertions.empty());
    ReportAggregatedJoystickButton(1, 17, true);
    EXPECT_EQ(g_SensorAssertions, std::vector<std::string>{"buttonNum < BTN_COUNT"});
}

TEST_F(Pads, ScenarioEventsDriveThePads)
{
    std::string error;
    ASSERT_TRUE(HostRunLoop::main().LoadScenario(
        R"({"events": [
            {"tick": 1, "type": "pad", "action": "connect", "profiles": "extended", "vendor": "Scripted", "attached": true},
            {"tick": 2, "type": "pad", "action": "set", "pad": 0, "element": "leftThumbstick.y", "value": 1},
            {"tick": 3, "type": "pad", "action": "disconnect", "pad": 0}]})",
        error))
        << error;
    // Each tick plays the events of its number: the first connects, the second moves the stick,
    // the third disconnects. The names follow the list without a poll, but the axis needs a Frame
    // to reach the input manager.
    HostRunLoop::main().Tick();
    std::vector<std::string> names;
    GetJoystickNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"[extended,wired] joystick 1 by Scripted"});
    HostRunLoop::main().Tick();
    Frame();
    EXPECT_FLOAT_EQ(Axis(1, 1), -1.0f);
    HostRunLoop::main().Tick();
    GetJoystickNames(names);
    EXPECT_TRUE(names.empty());
}

// ---- motion sensors ----

class Motion : public Pads
{
protected:
    void TearDown() override
    {
        // The sensors stop while the run loop and the device profile they were started under are
        // still in place; the base class then resets both.
        StopMotionSensors();
        Pads::TearDown();
    }
    // Waits for the motion queue to have delivered `count` samples.
    int WaitForSamples(int count)
    {
        // Samples arrive on the motion queue, not on the test's thread, so the count is read again
        // every millisecond, for about two seconds at most. On a timeout the smaller count is
        // returned and the caller's comparison fails instead of the test hanging.
        double x, y, z, t;
        int samples = 0;
        for (int i = 0; i < 2000; i++)
        {
            GetLatestAcceleration(x, y, z, t, samples);
            if (samples >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return samples;
    }
};

TEST_F(Motion, TheAccelerometerRunsOnlyWithAFrequencyAndOnlyFromTheFirstStart)
{
    EXPECT_FALSE(IsGyroAvailable()) << "no motion manager yet";
    // The host's count covers the whole process, so the test compares with the value at its start
    // and not with zero.
    const int running = HostAccelerometerUpdatesRunning();
    // A frequency of 0 still creates the motion manager, which is why the gyroscope becomes
    // available, but leaves the accelerometer off.
    StartMotionSensorsAtFrequency(0);
    EXPECT_EQ(HostAccelerometerUpdatesRunning(), running);
    EXPECT_TRUE(IsGyroAvailable());
    // The manager exists: a later start does not start the accelerometer.
    StartMotionSensorsAtFrequency(30);
    EXPECT_EQ(HostAccelerometerUpdatesRunning(), running);
    // Stopping drops the manager, so the next start is a first start again and its frequency
    // counts.
    StopMotionSensors();
    EXPECT_FALSE(IsGyroAvailable());

    // 30 Hz: a sample every 1/30 s of virtual time, so one each second vsync.
    SetHostAcceleration(CMAcceleration{0.1, -0.98, 0.0});
    const double start = HostRunLoop::main().Now();
    StartMotionSensorsAtFrequency(30);
    EXPECT_EQ(HostAccelerometerUpdatesRunning(), running + 1);
    for (int i = 0; i < 12; i++)
        HostRunLoop::main().Tick();
    // Twelve ticks of 1/60 s are 0.2 s of virtual time, which holds six samples 1/30 s apart. The
    // last one is therefore stamped 6/30 s after the start.
    EXPECT_EQ(WaitForSamples(6), 6);
    double x, y, z, t;
    int samples;
    ASSERT_TRUE(GetLatestAcceleration(x, y, z, t, samples));
    EXPECT_DOUBLE_EQ(y, -0.98);
    EXPECT_NEAR(t - start, 6 / 30.0, 1e-9);

    StopMotionSensors();
    EXPECT_EQ(HostAccelerometerUpdatesRunning(), running);
    // Four more ticks would bring two more samples if the updates were still running.
    for (int i = 0; i < 4; i++)
        HostRunLoop::main().Tick();
    GetLatestAcceleration(x, y, z, t, samples);
    EXPECT_EQ(samples, 6) << "stopped: no further samples";
}

// The gyroscope switch runs the gyroscope's updates; the process entry's
// reset turns it and the stylus switch off.
TEST_F(Motion, TheGyroscopeSwitchRunsItsUpdatesAndTheEntryResetTurnsThemOff)
{
    // The frequency concerns the accelerometer alone: at 0 the gyroscope runs, because its switch
    // is on to begin with.
    StartMotionSensorsAtFrequency(0);
    EXPECT_TRUE(IsGyroscopeRunning());
    // Takes effect on the running manager at once, without a stop and a new start.
    ResetInputFeatureSwitches();
    EXPECT_FALSE(GetGyroscopeSwitch());
    EXPECT_FALSE(GetStylusSwitch());
    EXPECT_FALSE(IsGyroscopeRunning());
    StopMotionSensors();
    StartMotionSensorsAtFrequency(0);
    EXPECT_FALSE(IsGyroscopeRunning()) << "a new manager keeps the switch";
    SetGyroscopeSwitch(true);
    EXPECT_TRUE(IsGyroscopeRunning());
    SetStylusSwitch(true);
    StopMotionSensors();
    // Stopping ends the updates although the switch was just turned on and not off again.
    EXPECT_FALSE(IsGyroscopeRunning());
}

TEST_F(Motion, DevicesWithoutSensorsAnswerSo)
{
    DeviceProfile profile;
    profile.accelerometer = profile.gyroscope = profile.compass = false;
    SetDeviceProfile(profile);
    const int running = HostAccelerometerUpdatesRunning();
    StartMotionSensorsAtFrequency(60);
    EXPECT_EQ(HostAccelerometerUpdatesRunning(), running);
    // The start has created a manager, so the answer comes from the missing gyroscope and not from
    // a missing manager, as it did in the first motion test.
    EXPECT_FALSE(IsGyroAvailable());
    EXPECT_FALSE(IsHeadingAvailable());
    // The heading is read from the current profile, so a new profile changes the answer without
    // another start.
    SetDeviceProfile(DeviceProfile());
    EXPECT_TRUE(IsHeadingAvailable());
}
} // namespace
