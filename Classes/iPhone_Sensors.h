#pragma once

// Game pads and motion sensors. The game-controller framework is loaded by
// path on the first poll, so devices without it run without pads. Once per
// frame, at the end of the touch step, every connected pad's elements become
// joystick axes and named joystick buttons of the input manager (pads are
// numbered 1, 2, ... in the framework's list order at that poll), and the
// all-pads names ("joystick button 14") are held while any pad holds that
// button. The motion manager lives from engine start to termination; its
// accelerometer handler runs on the motion queue. Everything else runs on
// the main thread.

#include <cstddef>
#include <string>
#include <vector>

// The per-frame pad poll (the touch step's game-controller hook).
void PollGameControllers();
// "joystick <n> button <b>" of the input manager, and entry b of the
// all-pads table; b must be below 17.
void ReportAggregatedJoystickButton(int joyNum, int buttonNum, bool pressed);
// One description per connected pad (at most 127 characters each).
void GetJoystickNames(std::vector<std::string>& names);
// "[extended|basic,unknown|wired|wireless] joystick <index + 1> by <vendor>",
// "unknown" without a controller list.
void GetPadName(int padIndex, char* buffer, size_t size);

// Engine start with graphics: the motion queue and manager, and accelerometer
// updates every 1 / "accelerometerFrequency" seconds when that is above 0.
void StartMotionSensors();
void StartMotionSensorsAtFrequency(int frequency);
// Termination: every update stopped, manager and queue released.
void StopMotionSensors();
bool IsGyroAvailable();
// The gyroscope switch: while on, the motion manager runs gyroscope updates
// (when it has a gyroscope); off stops them. The process entry turns it off.
void SetGyroscopeSwitch(bool on);
bool GetGyroscopeSwitch();
// Whether the motion manager runs gyroscope updates.
bool IsGyroscopeRunning();
bool IsHeadingAvailable();

// The last accelerometer sample the motion queue delivered, and how many
// came; false before the first.
bool GetLatestAcceleration(double& x, double& y, double& z, double& timestamp, int& samples);

// Hooks the poll and the pad names into the touch layer.
void InstallGameControllerInput();
// Forgets the loaded framework, the key codes and the pause flags, and
// stops the sensors (tests).
void ResetSensorsForTests();
