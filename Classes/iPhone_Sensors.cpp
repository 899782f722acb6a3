/*
 * Feeds game pad state into the input manager at each poll and holds the newest accelerometer
 * sample for readers. A poll clears a shared press table, lets each button report set its own
 * joystick's key and mark the table, then writes the table to the all-pads keys. Pause presses
 * arrive through a handler and wait in flags for the next poll. Motion data is kept apart, with a
 * lock around the sample that the queue's handler writes.
 */
#include "Classes/iPhone_Sensors.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "Runtime/iOSPlatform/TouchInput.h"
#include "platform/ios/CoreMotion.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/GameController.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/OperationQueue.h"

namespace
{
enum
{
    BTN_COUNT = 17,
    kPauseFlags = 4,
};

struct PadState
{
    // Set once a load has been tried, even if it failed, so a device without the framework does
    // not retry on every poll.
    bool loaded = false;
    bool hasControllerClass = false;
    int allPadsKeys[BTN_COUNT] = {};
    bool allPadsPressed[BTN_COUNT] = {};
    bool paused[kPauseFlags] = {};
};
PadState g_Pads;

struct MotionState
{
    std::unique_ptr<NSOperationQueue> queue;
    std::unique_ptr<CMMotionManager> manager;
    // Written on the motion queue, read on the main thread.
    std::mutex lock;
    CMAccelerometerData latest;
    int samples = 0;
};
MotionState& Motion()
{
    // Allocated and never deleted, so a handler still running on the motion queue at process exit
    // does not meet a destroyed lock.
    static auto* motion = new MotionState();
    return *motion;
}
bool g_GyroscopeSwitch = true;

const char kGameControllerFramework[] = "/System/Library/Frameworks/GameController.framework";

// If the bundle, the class or its controllers query is not there, the controller list stays empty.
// The key codes are looked up either way, because the poll writes the all-pads keys even with no
// pad connected.
void LoadGameControllerSupport()
{
    g_Pads.loaded = true;
    if (std::shared_ptr<NSBundle> bundle = NSBundle::bundleWithPath(kGameControllerFramework))
        if (bundle->load())
            g_Pads.hasControllerClass = HostClassExists("GCController") && g_GCControllerAnswersControllers;
    for (int b = 0; b < BTN_COUNT; b++)
    {
        char name[32];
        std::snprintf(name, sizeof name, "joystick button %d", b);
        g_Pads.allPadsKeys[b] = KeyCodeFromName(name);
    }
}

std::vector<std::shared_ptr<GCController>> ControllerList()
{
    return g_Pads.hasControllerClass ? GCController::controllers() : std::vector<std::shared_ptr<GCController>>();
}

void SetAxis(int joyNum, int axis, float value)
{
    if (InputManager* input = GetInputManagerIfExists())
        input->SetJoystickAxis(joyNum, axis, value);
}

// A button element: the named button, and its digital axis.
void ReportButton(int joyNum, int buttonNum, const GCControllerButtonInput& button)
{
    ReportAggregatedJoystickButton(joyNum, buttonNum, button.pressed);
    // Any nonzero value counts as 1, so a trigger pulled to 0.3 sets its axis to 1.
    SetAxis(joyNum, buttonNum, button.value != 0.0f ? 1.0f : 0.0f);
}

void ReportDirectionButtons(int joyNum, const GCControllerDirectionPad& dpad)
{
    ReportButton(joyNum, 4, dpad.up);
    ReportButton(joyNum, 5, dpad.right);
    ReportButton(joyNum, 6, dpad.down);
    ReportButton(joyNum, 7, dpad.left);
}

void ReportFaceButtons(int joyNum, const GCControllerButtonInput& y, const GCControllerButtonInput& b,
                       const GCControllerButtonInput& a, const GCControllerButtonInput& x)
{
    ReportButton(joyNum, 12, y);
    ReportButton(joyNum, 13, b);
    ReportButton(joyNum, 14, a);
    ReportButton(joyNum, 15, x);
}

void ReportExtended(int joyNum, const GCExtendedGamepad& pad)
{
    // Up is negative on the engine's vertical axes.
    SetAxis(joyNum, 0, pad.leftThumbstick.xAxis.value);
    SetAxis(joyNum, 1, -pad.leftThumbstick.yAxis.value);
    SetAxis(joyNum, 2, pad.rightThumbstick.xAxis.value);
    SetAxis(joyNum, 3, -pad.rightThumbstick.yAxis.value);
    ReportDirectionButtons(joyNum, pad.dpad);
    ReportButton(joyNum, 8, pad.leftShoulder);
    ReportButton(joyNum, 9, pad.rightShoulder);
    ReportButton(joyNum, 10, pad.leftTrigger);
    ReportButton(joyNum, 11, pad.rightTrigger);
    ReportFaceButtons(joyNum, pad.buttonY, pad.buttonB, pad.buttonA, pad.buttonX);
}

// This profile is read without sticks or triggers: the direction pad drives axes 0 and 1 as well
// as buttons 4 to 7, and axes 2 and 3 are left alone.
void ReportStandard(int joyNum, const GCGamepad& pad)
{
    SetAxis(joyNum, 0, pad.dpad.xAxis.value);
    SetAxis(joyNum, 1, -pad.dpad.yAxis.value);
    ReportDirectionButtons(joyNum, pad.dpad);
    ReportButton(joyNum, 8, pad.leftShoulder);
    ReportButton(joyNum, 9, pad.rightShoulder);
    ReportFaceButtons(joyNum, pad.buttonY, pad.buttonB, pad.buttonA, pad.buttonX);
}

void ReportMotion(int joyNum, const GCMotion& motion)
{
    const double values[] = {motion.gravity.x,          motion.gravity.y,          motion.gravity.z,
                             motion.userAcceleration.x, motion.userAcceleration.y, motion.userAcceleration.z,
                             motion.rotationRate.x,     motion.rotationRate.y,     motion.rotationRate.z,
                             motion.attitude.x,         motion.attitude.y,         motion.attitude.z,
                             motion.attitude.w};
    // The array order fixes the axis numbers: gravity.y, at i = 1, goes to axis 16 and attitude.w,
    // at i = 12, to axis 27.
    for (int i = 0; i < 13; i++)
        SetAxis(joyNum, 15 + i, float(values[i]));
}

// The pause press toggles the flag of the pad's current index.
void PadPausedHandler(GCController& pad)
{
    // The flag index is the pad's list position at the time of the press; a pad past the fourth,
    // or one no longer listed, leaves no flag.
    std::vector<std::shared_ptr<GCController>> list = ControllerList();
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].get() == &pad)
        {
            if (i < kPauseFlags)
                g_Pads.paused[i] = !g_Pads.paused[i];
            return;
        }
}

void CopyJoystickNames(std::vector<std::string>& names)
{
    GetJoystickNames(names);
}
} // namespace

// Joystick 2 with button 14 sets the key named "joystick 2 button 14". The table entry is only
// raised here, so a button held on pad 1 stays marked when pad 2 reports it released; clearing is
// left to the poll, before its first report.
void ReportAggregatedJoystickButton(int joyNum, int buttonNum, bool pressed)
{
    if (!(buttonNum >= 0 && buttonNum < BTN_COUNT))
    {
        HostAssertionFailure("buttonNum < BTN_COUNT", __FILE__, __LINE__);
        return;
    }
    char name[48];
    std::snprintf(name, sizeof name, "joystick %d button %d", joyNum, buttonNum);
    if (InputManager* input = GetInputManagerIfExists())
        input->SetKeyState(KeyCodeFromName(name), pressed);
    g_Pads.allPadsPressed[buttonNum] |= pressed;
}

void PollGameControllers()
{
    if (!g_Pads.loaded)
        LoadGameControllerSupport();
    std::vector<std::shared_ptr<GCController>> list = ControllerList();
    for (bool& pressed : g_Pads.allPadsPressed)
        pressed = false;
    for (size_t i = 0; i < list.size(); i++)
    {
        GCController& pad = *list[i];
        const int joyNum = int(i) + 1;
        if (!pad.controllerPausedHandler)
            pad.controllerPausedHandler = &PadPausedHandler;
        // The fuller profile is tried first, so a pad offering both is reported once, with its
        // sticks and triggers.
        if (const GCExtendedGamepad* extended = pad.extendedGamepad())
            ReportExtended(joyNum, *extended);
        else if (const GCGamepad* standard = pad.gamepad())
            ReportStandard(joyNum, *standard);
        if (const GCMotion* motion = pad.motion())
            ReportMotion(joyNum, *motion);
        const bool paused = i < kPauseFlags && g_Pads.paused[i];
        ReportAggregatedJoystickButton(joyNum, 0, paused);
        // Clearing right after the report makes a pause press last one poll: button 0 reads
        // pressed now and released at the next.
        if (i < kPauseFlags)
            g_Pads.paused[i] = false;
    }
    // Releases are written too, so an all-pads key drops when the last pad holding it lets go or
    // leaves the list.
    if (InputManager* input = GetInputManagerIfExists())
        for (int b = 0; b < BTN_COUNT; b++)
            input->SetKeyState(g_Pads.allPadsKeys[b], g_Pads.allPadsPressed[b]);
}

void GetJoystickNames(std::vector<std::string>& names)
{
    names.clear();
    if (!g_Pads.loaded)
        LoadGameControllerSupport();
    const size_t count = ControllerList().size();
    for (size_t i = 0; i < count; i++)
    {
        char buffer[128];
        // The list is fetched again for each name; if it has shrunk since the count, the entries
        // past its end read "unknown".
        GetPadName(int(i), buffer, sizeof buffer);
        names.push_back(buffer);
    }
}

void GetPadName(int padIndex, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    std::vector<std::shared_ptr<GCController>> list = ControllerList();
    if (!g_Pads.hasControllerClass || padIndex < 0 || size_t(padIndex) >= list.size())
    {
        std::snprintf(buffer, size, "unknown");
        return;
    }
    GCController& pad = *list[size_t(padIndex)];
    // A vendor name containing "Forwarded" gives "unknown" whatever attachedToDevice says. Text
    // longer than the buffer is cut to fit.
    const char* connection = pad.vendorName.find("Forwarded") != std::string::npos ? "unknown"
                             : pad.attachedToDevice                               ? "wired"
                                                                                  : "wireless";
    std::snprintf(buffer, size, "[%s,%s] joystick %d by %s", pad.extendedGamepad() ? "extended" : "basic",
                  connection, padIndex + 1, pad.vendorName.c_str());
}

void StartMotionSensors()
{
    StartMotionSensorsAtFrequency(GetAccelerometerFrequency());
}

void StartMotionSensorsAtFrequency(int frequency)
{
    MotionState& m = Motion();
    if (!m.queue)
        m.queue = std::make_unique<NSOperationQueue>("MotionQueue", 1);
    // An existing manager makes a second start do nothing, so a new frequency takes effect only
    // after StopMotionSensors.
    if (m.manager)
        return;
    m.manager = std::make_unique<CMMotionManager>();
    if (g_GyroscopeSwitch && m.manager->isGyroAvailable())
        m.manager->startGyroUpdates();
    // A frequency of 0 or less skips the accelerometer, which also keeps the division below from
    // dividing by zero; the gyroscope started above keeps running. At 60 the interval is about
    // 0.0167 seconds.
    if (!m.manager->isAccelerometerAvailable() || frequency <= 0)
        return;
    m.manager->accelerometerUpdateInterval = 1.0 / frequency;
    m.manager->startAccelerometerUpdatesToQueue(m.queue.get(), [](const CMAccelerometerData& data) {
        MotionState& state = Motion();
        // Sample and count change under one lock, so a reader never gets a half-written sample or
        // a count that does not match it.
        std::lock_guard<std::mutex> guard(state.lock);
        state.latest = data;
        ++state.samples;
    });
}

// The manager goes before its queue, because its updates were started with a raw pointer to that
// queue. Do not hold the lock here: the join waits for a handler that may be waiting for it. The
// last sample stays readable afterwards.
void StopMotionSensors()
{
    MotionState& m = Motion();
    if (m.manager)
    {
        m.manager->stopGyroUpdates();
        m.manager->stopDeviceMotionUpdates();
        m.manager->stopAccelerometerUpdates();
    }
    m.manager.reset();
    // Joins the queue's thread after its last handler.
    m.queue.reset();
}

// The choice is stored even with no manager; StartMotionSensorsAtFrequency applies it when it
// makes one.
void SetGyroscopeSwitch(bool on)
{
    g_GyroscopeSwitch = on;
    MotionState& m = Motion();
    if (!m.manager)
        return;
    if (on && m.manager->isGyroAvailable())
        m.manager->startGyroUpdates();
    else
        m.manager->stopGyroUpdates();
}

bool GetGyroscopeSwitch()
{
    return g_GyroscopeSwitch;
}

bool IsGyroscopeRunning()
{
    return Motion().manager && Motion().manager->isGyroActive();
}

// False until the sensors are started, even on a device that has a gyroscope.
bool IsGyroAvailable()
{
    return Motion().manager && Motion().manager->isGyroAvailable();
}

bool IsHeadingAvailable()
{
    return CLLocationManagerHeadingAvailable();
}

bool GetLatestAcceleration(double& x, double& y, double& z, double& timestamp, int& samples)
{
    MotionState& m = Motion();
    std::lock_guard<std::mutex> guard(m.lock);
    x = m.latest.acceleration.x;
    y = m.latest.acceleration.y;
    z = m.latest.acceleration.z;
    timestamp = m.latest.timestamp;
    samples = m.samples;
    return m.samples > 0;
}

void InstallGameControllerInput()
{
    SetGameControllerPoll(&PollGameControllers);
    SetGameControllerNames(&CopyJoystickNames);
}

void ResetSensorsForTests()
{
    // Stopping first joins the motion queue, so no late handler can write a sample after the reset
    // below.
    StopMotionSensors();
    g_GyroscopeSwitch = true;
    g_Pads = PadState();
    std::lock_guard<std::mutex> guard(Motion().lock);
    Motion().latest = CMAccelerometerData();
    Motion().samples = 0;
}
