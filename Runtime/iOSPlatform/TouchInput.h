#pragma once

// Touch input: UIKit's touch events become one consistent list of touches
// per player-loop frame. A fixed pool of 128 records is updated in place by
// the events; once per frame the live records are copied, in slot order,
// into the frame touch list that the input API and the mouse emulation read.
// Fixed tables, no allocation per event or per frame. Main thread only.
//
//   UpdateTouches(changed, all);   // each touch event, from the view
//   ProcessTouchesForFrame();      // once per frame, before the player loop
//   GetTouchCount() / GetTouch(i)  // the frame list

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TouchRecord;
class UITouch;
class UIView;

constexpr int kMaxTouches = 128;

typedef std::vector<std::shared_ptr<UITouch>> TouchSet;

void UpdateTouches(const TouchSet& changed, const TouchSet& all);
// Touches that begin in this view (the keyboard's toolbar) never reach the
// pool.
void IgnoreTouchesOnView(const std::shared_ptr<UIView>& view);
void ProcessTouchesForFrame();
// Input frame 1 and an empty pool; also reads the system version again.
void ResetInput();
// Empties the pool and stops the device's orientation notifications.
void ShutdownInput();
// Every slot free, finger ids set, the frame list empty.
void ResetTouches();

uint32_t GetTouchCount();
// Copies the scripts' part of frame-list entry `index`; false (nothing
// copied) when the index is not below the count.
bool GetTouch(uint32_t index, TouchRecord& out);
// Frame-list entries holding a touch that has not ended and is not indirect.
uint32_t GetActiveTouchCount();
bool IsMultiTouchEnabled();
bool IsTouchPressureSupported();
// The stylus switch: while off, stylus support is not reported (pressure
// support then rests on force touch alone). The process entry turns it off.
void SetStylusSwitch(bool on);
bool GetStylusSwitch();
// The rendering view whose multiple-touch flag IsMultiTouchEnabled reports.
void SetMultiTouchView(const std::shared_ptr<UIView>& view);

// Engine screen pixels, origin bottom left, of a point in a view of the
// given size, for the screen manager's current size.
void ViewPointToScreen(double x, double y, double viewWidth, double viewHeight, float& outX, float& outY);

// Makes the touch layer the input modules' platform (touch count, touches,
// screen size). The game-controller poll the frame step runs after the
// mouse emulation; none until the controllers install one.
void InstallTouchInputPlatform();
void SetGameControllerPoll(void (*poll)());
// The names of the connected pads, for the input modules' joystick list.
void SetGameControllerNames(void (*names)(std::vector<std::string>& names));

// For tests: the pool slot, the input frame number, and forgetting the
// once-computed capability flags and the ignored views.
const TouchRecord& GetTouchPoolSlot(int slot);
int GetTouchPoolCount();
uint32_t GetInputFrameNumber();
void ResetTouchInputForTests();
