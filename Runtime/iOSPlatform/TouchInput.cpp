/*
 * Keeps two tables in g_Touch: a pool that touch events change at once and a frame list that
 * readers see. UpdateTouches finds or claims a slot for each changed touch, merges the event into
 * it, then cancels live touches absent from the full set. ProcessTouchesForFrame settles phases,
 * copies the pool into the frame list, advances the frame number, frees ended slots and then runs
 * the mouse emulation. A live record whose frame number is behind the current one has had no event
 * this frame. A reset has to come before the first event, since it numbers the fingers.
 */
#include "Runtime/iOSPlatform/TouchInput.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputPlatform.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Textures/ScreenManager.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostScreens.h"
#include "platform/ios/UITouch.h"

namespace
{
struct TouchState
{
    TouchRecord pool[kMaxTouches];
    int poolCount = 0; // one past the highest slot in use
    TouchRecord frameList[kMaxTouches];
    uint32_t frameListLength = 0;
    uint32_t frame = 1;
    // Owning references keep each listed view alive, so no other view can turn up at the same
    // address and match the pointer test in IsIgnoredView.
    std::vector<std::shared_ptr<UIView>> ignoredViews;
    std::weak_ptr<UIView> multiTouchView;
    // System versions, read at reset.
    bool versionsRead = false;
    bool ios80 = false, ios90 = false, ios91 = false;
    // Capability flags: -1 until first asked.
    int forceTouch = -1, stylus = -1;
    bool stylusSwitch = true;
    void (*controllerPoll)() = nullptr;
    void (*controllerNames)(std::vector<std::string>& names) = nullptr;
};

TouchState g_Touch;

// Phases follow UITouch: 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled. The last two both
// close a touch.
bool IsEnded(int phase)
{
    return phase == 3 || phase == 4;
}

void ReadSystemVersions()
{
    const std::string& version = UIDevice::currentDevice().systemVersion();
    g_Touch.ios80 = CompareVersions(version, "8.0") >= 0;
    g_Touch.ios90 = CompareVersions(version, "9.0") >= 0;
    g_Touch.ios91 = CompareVersions(version, "9.1") >= 0;
    g_Touch.versionsRead = true;
}

void EnsureSystemVersions()
{
    if (!g_Touch.versionsRead)
        ReadSystemVersions();
}

// Asked once and cached: -1 becomes 0 or 1. Capability 2 is UIKit's value for available, and it
// counts only from iOS 9.0 on.
bool ForceTouchAvailable()
{
    if (g_Touch.forceTouch < 0)
    {
        EnsureSystemVersions();
        g_Touch.forceTouch = g_Touch.ios90 && MainScreenForceTouchCapability() == 2 ? 1 : 0;
    }
    return g_Touch.forceTouch == 1;
}

bool StylusSupported()
{
    if (g_Touch.stylus < 0)
    {
        EnsureSystemVersions();
        g_Touch.stylus = g_Touch.ios91 && IsLargeTabletGeneration() ? 1 : 0;
    }
    return g_Touch.stylusSwitch && g_Touch.stylus == 1;
}

bool IsIgnoredView(const UIView* view)
{
    for (const std::shared_ptr<UIView>& ignored : g_Touch.ignoredViews)
        if (ignored.get() == view)
            return true;
    return false;
}

bool Contains(const TouchSet& set, const UITouch* touch)
{
    for (const std::shared_ptr<UITouch>& t : set)
        if (t.get() == touch)
            return true;
    return false;
}

// The live slot of this touch, else a new one; -1 when the pool is full.
int SlotForTouch(const std::shared_ptr<UITouch>& touch)
{
    for (int i = 0; i < g_Touch.poolCount; i++)
    {
        const TouchRecord& r = g_Touch.pool[i];
        // A record whose end is already set or deferred no longer matches, so a touch object seen
        // again after its end gets a slot of its own.
        if (r.touch == touch && !IsEnded(r.phase) && !IsEnded(r.deferredEndPhase))
            return i;
    }
    // The lowest free slot is taken, even below poolCount: with slots 0 and 2 held, the next touch
    // gets 1 and poolCount stays 3.
    for (int i = 0; i < kMaxTouches; i++)
        if (!g_Touch.pool[i].touch)
        {
            g_Touch.pool[i].touch = touch;
            g_Touch.poolCount = std::max(g_Touch.poolCount, i + 1);
            return i;
        }
    return -1;
}

// Leaves touch, finger id, timestamp and frame alone, while the per-frame sums restart at zero.
// Pressure falls back to 1 of 1, which stands unless UpdateOne reads a force.
void ResetRecordForFrame(TouchRecord& r, int phase)
{
    r.deltaX = r.deltaY = 0.0f;
    r.timeDelta = 0.0f;
    r.tapCount = 0;
    r.phase = phase;
    r.deferredEndPhase = 0;
    r.pressure = 1.0f;
    r.maximumPressure = 1.0f;
    r.altitudeAngle = r.azimuthAngle = 0.0f;
}

// Folds a further event of the same frame into the record. A move raises stationary to moved but
// leaves a began as it is, so scripts still see phase 0.
void MergePhase(TouchRecord& r, int phase)
{
    if (IsEnded(phase))
    {
        // An end in the frame the touch began shows next frame, so that
        // scripts see the began.
        if (r.phase == 0)
            r.deferredEndPhase = phase;
        else
            r.phase = phase;
    }
    else if (phase == 1 && r.phase == 2)
        r.phase = 1;
}

// Applies one event to the touch's record. Events of one frame add up: moves of 3 and 4 pixels
// give a delta of 7, while position, tap count and timestamp take the latest value.
void UpdateOne(const std::shared_ptr<UITouch>& touch)
{
    std::shared_ptr<UIView> view = touch->viewOfTouch();
    if (view && IsIgnoredView(view.get()))
        return;
    int slot = SlotForTouch(touch);
    if (slot < 0)
    {
        LogErrorF("Out of free touches!");
        return;
    }
    TouchRecord& r = g_Touch.pool[slot];
    const uint32_t frame = g_Touch.frame;
    // The timestamp is set before the elapsed time is summed below, so a new touch starts with a
    // time delta of 0 instead of the gap since the slot's previous user.
    if (touch->phase == 0)
    {
        r.timestamp = touch->timestamp;
        ResetRecordForFrame(r, 0);
    }
    else if (r.frame < frame)
        ResetRecordForFrame(r, touch->phase);
    else
        MergePhase(r, touch->phase);

    if (g_Touch.ios90)
        r.type = touch->type;

    double w = view ? view->frameSize.width : 0.0, h = view ? view->frameSize.height : 0.0;
    CGPoint at = touch->locationInView(), previous = touch->previousLocationInView();
    float px, py, prevX, prevY;
    ViewPointToScreen(at.x, at.y, w, h, px, py);
    ViewPointToScreen(previous.x, previous.y, w, h, prevX, prevY);
    r.x = px;
    r.y = py;
    r.rawX = float(at.x);
    r.rawY = float(at.y);
    r.deltaX += px - prevX;
    r.deltaY += py - prevY;

    if (g_Touch.ios80)
    {
        r.radius = float(touch->majorRadius);
        r.radiusVariance = float(touch->majorRadiusTolerance);
    }
    r.tapCount = touch->tapCount;
    r.timeDelta += float(std::max(0.0, touch->timestamp - r.timestamp));
    r.timestamp = touch->timestamp;
    r.frame = frame;
    // A type 2 touch is a stylus, which reports force even where the screen has no force touch.
    // Other touches keep the 1 of 1 from the reset.
    if (r.type == 2 || ForceTouchAvailable())
    {
        r.pressure = float(touch->force);
        r.maximumPressure = float(touch->maximumPossibleForce);
    }
    r.timeDelta = std::max(0.0f, r.timeDelta);
    r.timestamp = std::max(0.0, r.timestamp);
}

class TouchInputPlatform final : public InputPlatform
{
public:
    int GetTouchCount() const override { return int(::GetTouchCount()); }
    int GetActiveTouchCount() const override { return int(::GetActiveTouchCount()); }
    bool GetTouch(int index, TouchRecord& out) const override { return index >= 0 && ::GetTouch(uint32_t(index), out); }
    int GetScreenWidth() const override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? screen->GetWidth() : 0;
    }
    int GetScreenHeight() const override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? screen->GetHeight() : 0;
    }
    int GetJoystickCount() const override
    {
        std::vector<std::string> names;
        if (g_Touch.controllerNames != nullptr)
            g_Touch.controllerNames(names);
        return int(names.size());
    }
    // The names are collected afresh on each call. An index out of range or a zero size leaves the
    // buffer untouched; a name that is too long is cut and still terminated.
    void GetJoystickName(int index, char* buffer, size_t size) const override
    {
        std::vector<std::string> names;
        if (g_Touch.controllerNames != nullptr)
            g_Touch.controllerNames(names);
        if (index >= 0 && size_t(index) < names.size() && size > 0)
            std::snprintf(buffer, size, "%s", names[size_t(index)].c_str());
    }
};

TouchInputPlatform g_Platform;

// The references both lists hold go at process exit.
struct ReleaseAtExit
{
    // g_ReleaseAtExit is defined after g_Touch, so it is destroyed first and the tables still
    // exist here.
    ~ReleaseAtExit()
    {
        for (TouchRecord& r : g_Touch.pool)
            r.touch.reset();
        for (TouchRecord& r : g_Touch.frameList)
            r.touch.reset();
    }
} g_ReleaseAtExit;
} // namespace

void ViewPointToScreen(double x, double y, double viewWidth, double viewHeight, float& outX, float& outY)
{
    ScreenManager* screen = GetScreenManagerPtr();
    double sw = screen != nullptr ? screen->GetWidth() : 0.0;
    double sh = screen != nullptr ? screen->GetHeight() : 0.0;
    // A view without size has no point to map; stay at the origin rather
    // than divide by zero.
    outX = viewWidth > 0.0 ? float(sw * (x / viewWidth)) : 0.0f;
    // Views count y downwards and the engine upwards, hence the 1 - y. On a 200 by 400 screen,
    // point (25, 50) of a 100 by 200 view maps to (50, 300).
    outY = viewHeight > 0.0 ? float(sh * (1.0 - y / viewHeight)) : 0.0f;
}

// The full set must hold every touch still down, not just the changed ones, because the second
// pass cancels whatever it does not find there.
void UpdateTouches(const TouchSet& changed, const TouchSet& all)
{
    EnsureSystemVersions();
    for (const std::shared_ptr<UITouch>& touch : changed)
        if (touch)
            UpdateOne(touch);

    // A live touch the system no longer lists was lost (a gesture took it,
    // an event went missing): it ends as cancelled.
    for (int i = 0; i < g_Touch.poolCount; i++)
    {
        TouchRecord& r = g_Touch.pool[i];
        if (r.touch && !IsEnded(r.phase) && !IsEnded(r.deferredEndPhase) && !Contains(all, r.touch.get()))
        {
            r.phase = 4;
            LogErrorF("Stale touch detected!");
        }
    }
}

void IgnoreTouchesOnView(const std::shared_ptr<UIView>& view)
{
    if (view && !IsIgnoredView(view.get()))
        g_Touch.ignoredViews.push_back(view);
}

void ProcessTouchesForFrame()
{
    const uint32_t frame = g_Touch.frame;
    // Deferred ends come before the stationary pass, which would otherwise show the finished tap
    // as resting for a frame. A tap that begins and ends in frame 5 is listed as began in 5 and as
    // ended in 6.
    for (int i = 0; i < g_Touch.poolCount; i++)
    {
        TouchRecord& r = g_Touch.pool[i];
        if (r.touch && r.frame < frame && !IsEnded(r.phase) && IsEnded(r.deferredEndPhase))
        {
            r.phase = r.deferredEndPhase;
            r.deferredEndPhase = 0;
            r.deltaX = r.deltaY = 0.0f;
            r.frame = frame;
        }
    }
    for (int i = 0; i < g_Touch.poolCount; i++)
    {
        TouchRecord& r = g_Touch.pool[i];
        if (r.touch && r.frame < frame && !IsEnded(r.phase))
        {
            r.phase = 2;
            r.deltaX = r.deltaY = 0.0f;
            r.frame = frame;
        }
    }
    // Copied before the ended slots are freed below; otherwise readers would never see a touch
    // end.
    uint32_t copied = 0;
    for (int i = 0; i < g_Touch.poolCount; i++)
        if (g_Touch.pool[i].touch)
            g_Touch.frameList[copied++] = g_Touch.pool[i];
    // Entries past the new length let go of their touches.
    for (uint32_t i = copied; i < g_Touch.frameListLength; i++)
        g_Touch.frameList[i].touch.reset();
    g_Touch.frameListLength = copied;
    g_Touch.frame = frame + 1;

    // Free slots at the top shrink poolCount; a gap below a live slot stays until a new touch
    // fills it.
    int highest = -1;
    for (int i = 0; i < g_Touch.poolCount; i++)
    {
        TouchRecord& r = g_Touch.pool[i];
        if (r.touch && IsEnded(r.phase))
            r.touch.reset();
        if (r.touch)
            highest = i;
    }
    g_Touch.poolCount = highest + 1;

    UpdateMouseFromTouches(0);
    if (g_Touch.controllerPoll != nullptr)
        g_Touch.controllerPoll();
}

void ResetTouches()
{
    for (int i = 0; i < kMaxTouches; i++)
    {
        TouchRecord& r = g_Touch.pool[i];
        // The finger id is the slot index, so it stays fixed while a touch holds the slot and is
        // reused afterwards.
        r.fingerId = i;
        r.touch.reset();
        r.frame = 0;
        r.phase = 4;
        r.deferredEndPhase = 0;
    }
    for (uint32_t i = 0; i < g_Touch.frameListLength; i++)
        g_Touch.frameList[i].touch.reset();
    g_Touch.poolCount = 0;
    g_Touch.frameListLength = 0;
}

void ResetInput()
{
    ReadSystemVersions();
    g_Touch.frame = 1;
    ResetTouches();
}

void ShutdownInput()
{
    ResetTouches();
    UIDevice& device = UIDevice::currentDevice();
    if (device.isGeneratingDeviceOrientationNotifications())
        device.endGeneratingDeviceOrientationNotifications();
}

uint32_t GetTouchCount()
{
    return g_Touch.frameListLength;
}

bool GetTouch(uint32_t index, TouchRecord& out)
{
    if (index >= g_Touch.frameListLength)
        return false;
    g_Touch.frameList[index].CopyScriptLayoutTo(out);
    return true;
}

uint32_t GetActiveTouchCount()
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < g_Touch.frameListLength; i++)
    {
        const TouchRecord& r = g_Touch.frameList[i];
        if (r.touch && !IsEnded(r.phase) && r.type != 1)
            count++;
    }
    return count;
}

bool IsMultiTouchEnabled()
{
    std::shared_ptr<UIView> view = g_Touch.multiTouchView.lock();
    return view && view->multipleTouchEnabled;
}

void SetStylusSwitch(bool on)
{
    g_Touch.stylusSwitch = on;
}

bool GetStylusSwitch()
{
    return g_Touch.stylusSwitch;
}

bool IsTouchPressureSupported()
{
    return ForceTouchAvailable() || StylusSupported();
}

void SetMultiTouchView(const std::shared_ptr<UIView>& view)
{
    g_Touch.multiTouchView = view;
}

void InstallTouchInputPlatform()
{
    SetInputPlatform(&g_Platform);
}

void SetGameControllerPoll(void (*poll)())
{
    g_Touch.controllerPoll = poll;
}

void SetGameControllerNames(void (*names)(std::vector<std::string>& names))
{
    g_Touch.controllerNames = names;
}

const TouchRecord& GetTouchPoolSlot(int slot)
{
    return g_Touch.pool[slot];
}

int GetTouchPoolCount()
{
    return g_Touch.poolCount;
}

uint32_t GetInputFrameNumber()
{
    return g_Touch.frame;
}

// The capability flags go back to -1, so the next query works them out again.
void ResetTouchInputForTests()
{
    g_Touch.ignoredViews.clear();
    g_Touch.multiTouchView.reset();
    g_Touch.forceTouch = g_Touch.stylus = -1;
    g_Touch.stylusSwitch = true;
    g_Touch.versionsRead = false;
    g_Touch.controllerPoll = nullptr;
    g_Touch.controllerNames = nullptr;
    ResetInput();
}
