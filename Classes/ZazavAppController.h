#pragma once

// The application delegate and the shell's process-wide state. The engine
// starts in two stages: without graphics at launch, with graphics at the
// first activation (startZazav, scheduled with a zero delay); it pauses and
// resumes as the application loses and regains the foreground, and shuts
// down on termination. The Rendering part (ZazavAppController+Rendering.cpp)
// chooses the rendering API and drives frames from the display link; the
// ViewHandling part holds the view seams. Everything runs on the main
// thread; the shell reaches its delegate through the application's current
// delegate, so a subclass installed as delegate receives every call.

#include <functional>
#include <memory>
#include <string>

#include "Classes/LifeCycleListener.h"
#include "Classes/Zazav/DisplaySurface.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/EAGLContext.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/LocalNotifications.h"

class UIView;
class UIViewController;

// ---- shell state ----

extern std::string appDelegateClassName; // "ZazavAppController" until overridden
extern bool ios70OrLater, ios80OrLater, ios81OrLater, ios82OrLater, ios83OrLater, ios90OrLater, ios91OrLater,
    ios100OrLater;
extern bool graphicsReady;
extern bool playerReady;
extern bool wasPausedAtResign;
extern bool suppressPresent;
extern bool appInactive;
extern bool startScheduled;

extern int selectedRenderingAPI;
extern std::shared_ptr<NSBundle> metalBundle;
extern void* systemMetalDevice;
extern std::shared_ptr<EAGLContext> selectionContext;
extern bool extraInputPass;
// What the engine's graphics start-up takes over from the selection.
void* GetMetalBundle();
void* GetMetalDevice();
void* GetSelectionContext();

// Resets every value above to its start (tests that run the shell twice in
// one process).
void ResetShellState();

class DisplayConnection;
class UIWindow;
class ZazavView;

class ZazavAppController : public UIApplicationDelegate, public UIApplicationRemoteNotificationDelegate
{
public:
    const char* ClassName() const override { return "ZazavAppController"; }

    // Runs after construction, as the platform's init does: asserts when the
    // instance still offers one of the retired hooks below.
    virtual void init();
    std::function<void()> createZazavViewImpl;     // retired: override createZazavView
    std::function<void()> createViewHierarchyImpl; // retired: override willStartWithViewController
    std::function<void()> createViewHierarchy;     // retired: use createUI

    // Application delegate.
    bool willFinishLaunchingWithOptions(UIApplication&, const std::shared_ptr<NSDictionary>&) override;
    bool didFinishLaunchingWithOptions(UIApplication&, const std::shared_ptr<NSDictionary>&) override;
    void applicationDidBecomeActive(UIApplication&) override;
    void applicationWillResignActive(UIApplication&) override;
    void applicationDidEnterBackground(UIApplication&) override;
    void applicationWillEnterForeground(UIApplication&) override;
    void applicationDidReceiveMemoryWarning(UIApplication&) override;
    void applicationWillTerminate(UIApplication&) override;
    bool openURL(UIApplication&, const id& url, const id& sourceApplication, const id& annotation) override;
    void didReceiveLocalNotification(UIApplication&, const id& notification) override;
    void didReceiveRemoteNotification(UIApplication&, const id& payload) override;
    void didReceiveRemoteNotificationWithFetchHandler(UIApplication&, const id& payload,
                                                      std::function<void(int)> handler) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const std::shared_ptr<NSData>&) override;
    void didFailToRegisterForRemoteNotificationsWithError(UIApplication&, const std::shared_ptr<NSError>&) override;
    // The root view controller (the view handling makes it; a bare one when
    // asked before that); it presents the Game Center views.
    const std::shared_ptr<UIViewController>& rootViewController();
    unsigned supportedInterfaceOrientationsForWindow(UIApplication&) override { return 30; }

    // Hooks for subclasses.
    virtual void preStartZazav() {}
    virtual void shouldAttachRenderDelegate() {}
    virtual void startZazav(UIApplication& application);
    void removeSnapshotView();
    // After a resign: a new snapshot in front of the root view.
    void showSnapshotView();
    // The unload request: the rendering view leaves the window.
    void removeEngineViewFromSuperview();
    static void removeSubview(const std::shared_ptr<UIView>& parent, const std::shared_ptr<UIView>& view);

    // ZazavInterface.
    bool paused() const;
    void setPaused(bool paused);

    // ViewHandling (Classes/UI/ZazavAppController+ViewHandling.cpp).
    virtual void createZazavView();
    virtual std::shared_ptr<UIViewController> createAutorotatingZazavViewController();
    virtual std::shared_ptr<UIViewController> createZazavViewControllerForOrientation(int orientation);
    std::shared_ptr<UIViewController> createRootViewControllerForOrientation(int orientation);
    virtual std::shared_ptr<UIViewController> createRootViewController();
    std::shared_ptr<UIViewController> topMostController();
    virtual void willStartWithViewController(const std::shared_ptr<UIViewController>& controller);
    virtual void willTransitionToViewController(const std::shared_ptr<UIViewController>& toController,
                                                const std::shared_ptr<UIViewController>& fromController);
    void transitionToViewController(const std::shared_ptr<UIViewController>& controller);
    virtual void interfaceWillChangeOrientationTo(int orientation);
    virtual void interfaceDidChangeOrientationFrom(int orientation);
    void updateAppOrientation(int orientation);
    void orientInterface(int orientation);
    void orientZazav(int orientation) { orientInterface(orientation); }
    void checkOrientationRequest();
    virtual void createUI();
    virtual void showGameUI();
    // A snapshot of the root view (none before system 8.0).
    virtual std::shared_ptr<UIView> createSnapshotView();
    int interfaceOrientation() const { return _curOrientation; }
    const std::shared_ptr<UIView>& rootView() const { return _rootView; }
    const std::shared_ptr<UIView>& launchScreen() const { return _launchScreen; }
    const std::shared_ptr<UIViewController>& viewControllerForOrientation(int slot) const
    {
        return _viewControllerForOrientation[slot];
    }

    // Rendering.
    void selectRenderingAPI();
    int renderingAPI() const;
    void createDisplayLink();
    void destroyDisplayLink();
    virtual void repaintDisplayLink();
    virtual void repaint();
    void processTouchEvents();
    void callbackFramerateChange(int rate);
    void callbackGfxInited();
    void callbackPresent(const ZazavFrameStats* stats);

    const std::shared_ptr<CADisplayLink>& zazavDisplayLink() const { return _displayLink; }
    std::shared_ptr<RenderPluginDelegate> renderDelegate;
    std::function<void()> quitHandler;

    // Frames callbackPresent: presented, and the snapshot view shown while
    // inactive (a subview of the root view), or none.
    int presentedFrames = 0;
    const std::shared_ptr<UIView>& snapshotView() const { return _snapshotView; }
    // The main screen's window and view, and its display connection.
    const std::shared_ptr<UIWindow>& window() const { return _window; }
    const std::shared_ptr<ZazavView>& zazavView() const { return _zazavView; }
    const std::shared_ptr<DisplayConnection>& mainDisplay() const { return _mainDisplay; }

protected:
    std::shared_ptr<CADisplayLink> _displayLink;
    std::shared_ptr<UIWindow> _window;
    std::shared_ptr<ZazavView> _zazavView;
    std::shared_ptr<DisplayConnection> _mainDisplay;
    std::shared_ptr<UIViewController> _rootController;
    std::shared_ptr<UIView> _rootView;
    std::shared_ptr<UIView> _snapshotView;
    // The launch screen's view, from createUI to showGameUI.
    std::shared_ptr<UIView> _launchScreen;
    // Slot 0 the autorotating controller, 1-4 one fixed controller each;
    // made on first use and kept.
    std::shared_ptr<UIViewController> _viewControllerForOrientation[5];
    int _curOrientation = 0;
};

// The application's current delegate as the shell's controller, or null.
ZazavAppController* GetCurrentAppController();

// One shell frame: input, then the player's frame, with the selection
// context current (also run once by showGameUI).
void RunShellFrame();

// Posts on the default centre with the current delegate as object.
void PostAppDelegateNotification(const char* name, const id& payload);

// Process start-up before UIKit: the uncaught-exception logger, the
// system-version flags and the console check.
void InstallUncaughtExceptionHandler();
void LogUncaughtException(const NSException& exception);
void InitShellEnvironment();
// The process entry's reset: the gyroscope and stylus switches off.
void ResetInputFeatureSwitches();
bool LogToSystemLog(int logType, const char* format, va_list args);

// The shell functions the engine calls, into the engine's table, and the
// display hooks the OpenGL ES device calls.
void InstallShellEntryPointTable();
void InstallShellDisplayHooks();

// Delegate classes: registers "ZazavAppController" with the class registry.
// OverrideAppDelegate makes a registered subclass the delegate; the shell
// calls the overrides in one explicit order, and the last one wins.
void RegisterShellClasses();
void OverrideAppDelegate(const char* className);
template <class T>
void RegisterAppControllerClass(const char* name)
{
    RegisterHostClass(name, [] {
        auto controller = std::make_shared<T>();
        controller->init();
        return id(controller);
    });
}
