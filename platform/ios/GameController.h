#pragma once

// The game-controller framework as the host offers it: a class "GCController"
// that exists only once "/System/Library/Frameworks/GameController.framework"
// is loaded (the device profile must list the "GameController" kit), its
// list of connected pads, and pads with a standard, an extended and a motion
// profile. Tests and the scenario's "pad" events connect and disconnect pads,
// move their elements and press their pause button. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ios/HostObjects.h"

struct HostInputEvent;

struct GCControllerButtonInput
{
    float value = 0.0f;
    bool pressed = false;
};

struct GCControllerAxisInput
{
    float value = 0.0f; // -1 .. 1, up and right positive
};

// The four buttons follow the two axes: a positive y presses up, and so on.
struct GCControllerDirectionPad
{
    GCControllerAxisInput xAxis, yAxis;
    GCControllerButtonInput up, down, left, right;
};

struct GCGamepad
{
    GCControllerDirectionPad dpad;
    GCControllerButtonInput buttonA, buttonB, buttonX, buttonY;
    GCControllerButtonInput leftShoulder, rightShoulder;
};

struct GCExtendedGamepad
{
    GCControllerDirectionPad dpad, leftThumbstick, rightThumbstick;
    GCControllerButtonInput buttonA, buttonB, buttonX, buttonY;
    GCControllerButtonInput leftShoulder, rightShoulder, leftTrigger, rightTrigger;
};

struct GCVector3
{
    double x = 0.0, y = 0.0, z = 0.0;
};
struct GCQuaternion
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

struct GCMotion
{
    GCVector3 gravity, userAcceleration, rotationRate;
    GCQuaternion attitude;
};

class GCController final : public NSObject
{
public:
    const char* ClassName() const override { return "GCController"; }
    // The connected pads in connection order; empty while the class does
    // not exist.
    static std::vector<std::shared_ptr<GCController>> controllers();

    std::string vendorName;
    bool attachedToDevice = false;
    // Runs when the pad's pause button is pressed; empty: none installed.
    std::function<void(GCController&)> controllerPausedHandler;
    // Null for a profile the pad lacks.
    GCGamepad* gamepad() { return m_Standard ? &m_Gamepad : nullptr; }
    GCExtendedGamepad* extendedGamepad() { return m_Extended ? &m_ExtendedGamepad : nullptr; }
    GCMotion* motion() { return m_Motion ? &m_MotionState : nullptr; }

    // Host side: the profiles a new pad has.
    GCController(bool standard, bool extended, bool motion)
        : m_Standard(standard), m_Extended(extended), m_Motion(motion)
    {
    }
    // Sets one element on every profile that has it ("buttonA", "leftTrigger",
    // "dpad.x", "leftThumbstick.y", "dpad.up", "gravity.x", "attitude.w", ...);
    // a button is pressed while its value is above 0. False for an unknown
    // name or one no profile of the pad has.
    bool SetElement(const std::string& element, float value);
    // The pause button: runs the handler, when one is installed.
    void PressPause();

private:
    bool m_Standard, m_Extended, m_Motion;
    GCGamepad m_Gamepad;
    GCExtendedGamepad m_ExtendedGamepad;
    GCMotion m_MotionState;
};

// Whether the loaded class answers `controllers` (true unless a test says
// otherwise: an old framework).
extern bool g_GCControllerAnswersControllers;

// Host side. "profiles" lists "standard", "extended" and "motion" joined by
// commas. Answers the pad, appended to the list.
std::shared_ptr<GCController> ConnectHostPad(const std::string& profiles, const std::string& vendor, bool attached);
void DisconnectHostPad(const std::shared_ptr<GCController>& pad);
// Every pad gone (tests).
void ResetHostPads();
// The scenario's "pad" events: "action" "connect" (with "profiles",
// "vendor", "attached"), "disconnect", "set" (with "element" and "value")
// or "pause", the pad chosen by its index in the list ("pad"). False for
// an action that does not apply.
bool DeliverHostPadEvent(const HostInputEvent& event);
