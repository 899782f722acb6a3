#pragma once

// What the input modules ask of the application shell: the touch records of
// the current frame, the screen size and the game pads the system reports.
// The shell installs its implementation; until then (and in batch runs) the
// default answers "no touches, no joysticks, a 0 x 0 screen".

#include <cstddef>

struct TouchRecord
{
    float x = 0.0f; // screen pixels
    float y = 0.0f; // screen pixels, measured from the bottom
    int tapCount = 0;
    int phase = 0; // 3 ended, 4 cancelled
    int type = 0;  // 1 is left out of the emulated mouse
};

class InputPlatform
{
public:
    virtual ~InputPlatform() = default;
    // Records of the current frame.
    virtual int GetTouchCount() const { return 0; }
    // Live touches whose phase is neither 3 nor 4 and whose type is not 1.
    virtual int GetActiveTouchCount() const { return 0; }
    // Copies record i; false when i is not below the touch count.
    virtual bool GetTouch(int index, TouchRecord& out) const { return false; }
    virtual int GetScreenWidth() const { return 0; }
    virtual int GetScreenHeight() const { return 0; }
    virtual int GetJoystickCount() const { return 0; }
    // Writes the name of joystick `index` into a zeroed buffer.
    virtual void GetJoystickName(int index, char* buffer, size_t size) const {}
};

InputPlatform& GetInputPlatform();
// Null restores the default platform. The caller keeps ownership.
void SetInputPlatform(InputPlatform* platform);
