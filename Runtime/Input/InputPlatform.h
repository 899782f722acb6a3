#pragma once

// What the input modules ask of the application shell: the touch records of
// the current frame, the screen size and the game pads the system reports.
// The shell installs its implementation; until then (and in batch runs) the
// default answers "no touches, no joysticks, a 0 x 0 screen".

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

class UITouch;

// One touch. The first kTouchScriptLayoutSize bytes are the layout handed
// unchanged to scripts; the tracking fields after them belong to the
// shell's touch pool.
struct TouchRecord
{
    int32_t fingerId = 0; // the record's pool slot, fixed for its life
    float x = 0.0f;       // screen pixels
    float y = 0.0f;       // screen pixels, measured from the bottom
    float rawX = 0.0f;    // points in the touch's view, from the top left
    float rawY = 0.0f;
    float deltaX = 0.0f; // this frame's movement in screen pixels
    float deltaY = 0.0f;
    float timeDelta = 0.0f; // seconds, never negative
    int32_t tapCount = 0;
    int32_t phase = 0; // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
    int32_t type = 0;  // 0 direct, 1 indirect (left out of the emulated mouse), 2 stylus
    float pressure = 1.0f;
    float maximumPressure = 1.0f;
    float radius = 0.0f;
    float radiusVariance = 0.0f;
    float altitudeAngle = 0.0f;
    float azimuthAngle = 0.0f;

    // Pool tracking: the system's touch (empty marks a free slot), the input
    // frame of the last update, the last event's time and a deferred end
    // phase (0 none, 3 ended, 4 cancelled).
    std::shared_ptr<UITouch> touch;
    uint32_t frame = 0;
    double timestamp = 0.0;
    int32_t deferredEndPhase = 0;

    // Copies the scripts' part only; the tracking fields stay.
    void CopyScriptLayoutTo(TouchRecord& out) const
    {
        std::memcpy(static_cast<void*>(&out), static_cast<const void*>(this), kTouchScriptLayoutSize);
    }
    static constexpr size_t kTouchScriptLayoutSize = 68;
};
static_assert(std::is_standard_layout_v<TouchRecord>, "the scripts read the record by offset");
static_assert(offsetof(TouchRecord, azimuthAngle) + sizeof(float) == TouchRecord::kTouchScriptLayoutSize,
              "the scripts' touch layout is 68 bytes");
static_assert(offsetof(TouchRecord, phase) == 36 && offsetof(TouchRecord, pressure) == 44,
              "the scripts' touch layout");

class InputPlatform
{
public:
    virtual ~InputPlatform() = default;
    // Records of the current frame.
    virtual int GetTouchCount() const { return 0; }
    // Live touches whose phase is neither 3 nor 4 and whose type is not 1.
    virtual int GetActiveTouchCount() const { return 0; }
    // Copies the scripts' part of record i; false (nothing copied) when i
    // is negative or not below the touch count.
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

// The shell's reset of the input axes: nothing to reset on this platform.
void ResetInputAxesStub();
