#pragma once

// The headless host: the main run loop with its queue, a virtual 60 Hz
// vsync, display links, scripted events and the application object.
//
// One vsync (HostRunLoop::Tick), in order:
//   1. runs the blocks queued on the main queue before the tick began
//      (dispatch_async and zero-delay performs; a block queued by a block
//      runs at the next tick);
//   2. delivers the scenario's events due at this tick (touches, keyboard,
//      resign/activate, background/foreground, URLs, screens, memory
//      warnings, game pads, the device's acceleration), then runs the
//      layout of views that asked for it;
//   3. advances the virtual clock by 1/60 s and samples the motion sensors;
//   4. fires each valid, unpaused display link whose frame interval divides
//      the tick number (ticks count from 1).
// UIApplicationMain launches the delegate, runs "-frames N" ticks (300 when
// not given; 0 ticks until the application quits), then resigns and
// terminates it. Main thread only.

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ios/HostObjects.h"

class UIApplication;

// Keys of the launch options.
extern const char* const UIApplicationLaunchOptionsLocalNotificationKey;
extern const char* const UIApplicationLaunchOptionsRemoteNotificationKey;

// The application-delegate protocol. Every method is optional on the
// platform; here each has a default that does what an absent one would.
class UIApplicationDelegate : public NSObject
{
public:
    virtual bool willFinishLaunchingWithOptions(UIApplication&, const std::shared_ptr<NSDictionary>&) { return true; }
    virtual bool didFinishLaunchingWithOptions(UIApplication&, const std::shared_ptr<NSDictionary>&) { return true; }
    virtual void applicationDidBecomeActive(UIApplication&) {}
    virtual void applicationWillResignActive(UIApplication&) {}
    virtual void applicationDidEnterBackground(UIApplication&) {}
    virtual void applicationWillEnterForeground(UIApplication&) {}
    virtual void applicationDidReceiveMemoryWarning(UIApplication&) {}
    virtual void applicationWillTerminate(UIApplication&) {}
    virtual bool openURL(UIApplication&, const id& url, const id& sourceApplication, const id& annotation)
    {
        return false;
    }
    virtual void didReceiveLocalNotification(UIApplication&, const id& notification) {}
    virtual void didReceiveRemoteNotification(UIApplication&, const id& payload) {}
    virtual unsigned supportedInterfaceOrientationsForWindow(UIApplication&) { return 30; }
};

class UIApplication
{
public:
    static UIApplication& sharedApplication();
    const std::shared_ptr<UIApplicationDelegate>& delegate() const { return m_Delegate; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { m_Delegate = std::move(delegate); }
    bool isIgnoringInteractionEvents() const { return m_Ignoring; }
    void SetIgnoringInteractionEvents(bool ignoring) { m_Ignoring = ignoring; }
    bool IsActive() const { return m_Active; }
    // The screen stays lit while the idle timer is disabled.
    bool idleTimerDisabled = false;
    // Hands the URL to the system; the host keeps what it was asked to open.
    bool openURL(const std::string& url);
    const std::vector<std::string>& OpenedURLs() const { return m_OpenedURLs; }

    // Scripted life-cycle events, as the system sends them: the delegate
    // method first, then the UIKit notification.
    void SendDidBecomeActive();
    void SendWillResignActive();
    void SendDidEnterBackground();
    void SendWillEnterForeground();
    void SendMemoryWarning();
    void SendWillTerminate();
    void SendOpenURL(const id& url, const id& sourceApplication, const id& annotation);

private:
    std::shared_ptr<UIApplicationDelegate> m_Delegate;
    bool m_Ignoring = false;
    bool m_Active = false;
    std::vector<std::string> m_OpenedURLs;
};

class CADisplayLink final : public NSObject
{
public:
    const char* ClassName() const override { return "CADisplayLink"; }
    // The link calls `action` once per firing; the action must not own the
    // link's owner.
    static std::shared_ptr<CADisplayLink> displayLinkWithTarget(std::function<void()> action);
    // Joins the main run loop (common modes): fires from the next tick on.
    void addToRunLoop();
    void invalidate();
    bool isValid() const { return m_Valid; }
    bool paused = false;
    int frameInterval = 1;
    int fireCount = 0;

private:
    friend class HostRunLoop;
    std::function<void()> m_Action;
    bool m_Valid = true;
};

// One scripted touch, keyboard or screen event as the host hands it on.
struct HostInputEvent
{
    std::string type;  // "touch", "key", "screens"
    std::string phase; // touches: "began", "moved", "ended", "cancelled"
    float x = 0.0f, y = 0.0f;
    int touchId = 0;
    std::string text; // keys
    int count = 0;    // screens
    // Pads: the action, the pad's index in the list, an element and its
    // value; a new pad's profiles, vendor and connection. Motion: the
    // device's acceleration (x, y and z).
    std::string action, element, profiles, vendor;
    int pad = 0;
    float value = 0.0f, z = 0.0f;
    bool attached = false;
};

class HostRunLoop
{
public:
    static HostRunLoop& main();

    void Tick();
    uint64_t TickCount() const { return m_Tick; }
    // Virtual seconds since the host started.
    double Now() const;
    // Moves the virtual clock without a vsync (baselines that run the
    // engine's frame directly).
    void AdvanceClock(double seconds);

    void DispatchAsync(std::function<void()> block);
    // performSelector:afterDelay:: zero runs at the next drain, later delays
    // once the virtual clock reaches them.
    void PerformAfterDelay(double seconds, std::function<void()> block);
    size_t PendingBlocks() const { return m_Queue.size() + m_Delayed.size(); }

    // runMode:beforeDate: with a date already past: handles what input is
    // pending once, without waiting. Counted for tests.
    void RunInputPass();
    int InputPassCount() const { return m_InputPasses; }

    // An event from a live source (the desktop window's mouse, keys and
    // window changes): delivered at the next tick's event step, after the
    // scenario's, as a scripted event of `type` is.
    void PostEvent(const std::string& type, const HostInputEvent& input);
    // Vsyncs that passed while a frame ran long: the tick count and the
    // clock move on, nothing fires (a late frame is not run twice).
    void SkipVsyncs(uint64_t count);

    // Where touches, keys and screen changes go; empty entries drop them.
    std::function<void(const HostInputEvent&)> inputSink;
    int DeliveredInputEvents() const { return m_InputDelivered; }

    // Replaces the scenario: JSON {"events": [{"tick": n, "type": ...}, ...]}.
    // False with a reason when malformed (the old scenario stays).
    bool LoadScenario(const std::string& json, std::string& error);
    bool LoadScenarioFile(const std::string& path, std::string& error);

    // Back to tick 0 with no queue, links or scenario (tests).
    void Reset();

private:
    friend class CADisplayLink;
    struct Delayed
    {
        double due;
        std::function<void()> block;
    };
    struct Event
    {
        uint64_t tick;
        std::string type;
        HostInputEvent input;
        std::string url, sourceApplication, annotation;
        bool hasSource = false, hasAnnotation = false;
    };
    void Deliver(const Event& e);

    uint64_t m_Tick = 0;
    std::vector<std::function<void()>> m_Queue;
    std::vector<Delayed> m_Delayed;
    std::vector<std::shared_ptr<CADisplayLink>> m_Links;
    std::vector<Event> m_Events;
    size_t m_NextEvent = 0;
    std::vector<Event> m_Posted;
    int m_InputPasses = 0;
    int m_InputDelivered = 0;
};

void dispatch_async_main(std::function<void()> block);

// A host that paces the vsyncs itself (the desktop window). UIApplicationMain
// asks it before each tick and tells it after; without one the ticks run
// back to back on the virtual clock.
class HostFrameDriver
{
public:
    virtual ~HostFrameDriver() = default;
    // Waits for the next vsync's time; false ends the run (the window was
    // closed), which then resigns and terminates as the last tick would.
    virtual bool WaitForVsync(HostRunLoop& loop) = 0;
    // After the tick: shows what it presented.
    virtual void AfterVsync(HostRunLoop& loop) {}
    // The ticks to run when "-frames" is not given (0: until it ends the run).
    virtual long DefaultFrames() const { return 0; }
};
// The driver UIApplicationMain uses (null: none); not owned.
void SetHostFrameDriver(HostFrameDriver* driver);
HostFrameDriver* GetHostFrameDriver();

// Launches the delegate class named `delegateClassName` (from the class
// registry), runs the vsyncs and terminates; answers 0, or 1 when there is
// no such class. Switches read from the arguments: "-frames N" and
// "-scenario <file>". With a frame driver set, it paces the ticks, and
// "-frames N" counts the vsyncs it skipped too.
int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName);

// ---- assertions, exceptions, system log ----

// The current assertion handler: misuse of the shell's classes reports
// through it. The default prints "*** Assertion failure in <file>:<line>:
// <text>" and aborts; tests install one that records.
typedef void (*HostAssertionHandler)(const char* text, const char* file, int line);
void SetAssertionHandler(HostAssertionHandler handler);
void HostAssertionFailure(const char* text, const char* file, int line);

struct NSException
{
    std::string name;
    std::string reason;
    std::vector<std::string> callStackSymbols;
};
typedef void (*NSUncaughtExceptionHandler)(const NSException& exception);
NSUncaughtExceptionHandler NSGetUncaughtExceptionHandler();
void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler handler);

// The system log: one line on standard error. "%@" takes a C string.
void NSLog(const char* format, ...);
void NSLogv(const char* format, va_list args);
