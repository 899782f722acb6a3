/*
 * Carries the application from launch to shutdown and answers what the engine asks of its shell.
 * Launch brings the engine up without graphics, picks the rendering API and builds window, view
 * and display; the first activation then schedules startZazav(), which starts graphics, the first
 * scene and the display link. Later activations and resignations only move pause, focus and the
 * snapshot. The steps share global flags, chiefly playerReady, appInactive and wasPausedAtResign,
 * which the frame driver partly reads too. InitShellEnvironment() must run before launch because
 * the API choice depends on its version flags. Engine requests arrive through free functions that
 * look up the current controller at each call.
 */
#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/FullScreenMovie.h"
#include "Classes/TouchEvents.h"
#include "Classes/iPhone_Sensors.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/ZazavViewControllerBaseiOS.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "Runtime/iOSPlatform/TouchInput.h"

#include <algorithm>
#include <cstdio>

#include "Classes/Zazav/DisplayManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/OnScreenKeyboard.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/iOSPlatform/GameCenterPlatform.h"
#include "Runtime/iOSPlatform/Notifications.h"
#include "Runtime/iOSPlatform/PlatformEvents.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/GameKit.h"

std::string appDelegateClassName = "ZazavAppController";
// All false until InitShellEnvironment() compares the system version. They add up: on 8.2 the
// flags for 7.0, 8.0, 8.1 and 8.2 are true and the later ones false.
bool ios70OrLater = false, ios80OrLater = false, ios81OrLater = false, ios82OrLater = false, ios83OrLater = false,
     ios90OrLater = false, ios91OrLater = false, ios100OrLater = false;
bool graphicsReady = false;
// Set by showGameUI() and cleared when the engine's views are removed. While it is false,
// activation and resignation make no pause or focus calls into the engine.
bool playerReady = false;
// Whether the player was already paused when the application resigned. Activation resumes only if
// it was not, so a pause made by the game itself survives a trip to the background.
bool wasPausedAtResign = false;
bool suppressPresent = false;
bool appInactive = false;
// Set at the first activation and not cleared afterwards except by ResetShellState(), so a second
// activation before the delayed start cannot queue another one.
bool startScheduled = false;

namespace
{
NSUncaughtExceptionHandler previousExceptionHandler = nullptr;
bool g_ViewsRemoved = false;
} // namespace


// Puts the shell's globals back to their values before launch. The version flags and the saved
// exception handler are left alone, as InitShellEnvironment() is what sets them up.
void ResetShellState()
{
    appDelegateClassName = "ZazavAppController";
    graphicsReady = playerReady = wasPausedAtResign = suppressPresent = appInactive = startScheduled = false;
    selectedRenderingAPI = apiNone;
    metalBundle.reset();
    systemMetalDevice = nullptr;
    selectionContext.reset();
    extraInputPass = false;
    g_ViewsRemoved = false;
    DisplayManager::Destroy();
    KeyboardDelegate::DestroyForTests();
}

// Null when there is no delegate or when it is not a ZazavAppController, so callers have to test
// the result.
ZazavAppController* GetCurrentAppController()
{
    return dynamic_cast<ZazavAppController*>(UIApplication::sharedApplication().delegate().get());
}

void PostAppDelegateNotification(const char* name, const id& payload)
{
    NSNotificationCenter::defaultCenter().postNotificationName(name, UIApplication::sharedApplication().delegate(),
                                                               payload);
}

// ---- process start-up ----

void LogUncaughtException(const NSException& exception)
{
    std::string stack;
    for (const std::string& symbol : exception.callStackSymbols)
        stack += symbol + "\n";
    NSLog("Uncaught exception: %@: %@\n%@", exception.name.c_str(), exception.reason.c_str(), stack.c_str());
    // The handler found at install time still gets the exception, after it has been logged.
    if (previousExceptionHandler != nullptr)
        previousExceptionHandler(exception);
}

void InstallUncaughtExceptionHandler()
{
    NSUncaughtExceptionHandler current = NSGetUncaughtExceptionHandler();
    // On a second install the current handler is already this one. Saving it as the previous
    // handler would make LogUncaughtException() call itself without end.
    if (current != &LogUncaughtException)
        previousExceptionHandler = current;
    NSSetUncaughtExceptionHandler(&LogUncaughtException);
}

bool LogToSystemLog(int logType, const char* format, va_list args)
{
    NSLogv(format, args);
    return true;
}

void ResetInputFeatureSwitches()
{
    SetGyroscopeSwitch(false);
    SetStylusSwitch(false);
}

void InitShellEnvironment()
{
    InstallUncaughtExceptionHandler();
    const std::string& version = UIDevice::currentDevice().systemVersion();
    // An equal version counts as reached, so exactly 9.0 sets ios90OrLater.
    auto atLeast = [&](const char* v) { return CompareVersions(version, v) >= 0; };
    ios70OrLater = atLeast("7.0");
    ios80OrLater = atLeast("8.0");
    ios81OrLater = atLeast("8.1");
    ios82OrLater = atLeast("8.2");
    ios83OrLater = atLeast("8.3");
    ios90OrLater = atLeast("9.0");
    ios91OrLater = atLeast("9.1");
    ios100OrLater = atLeast("10.0");
    // The optional platform classes the device offers.
    RegisterNotificationClasses();
    RegisterGameKitClasses();
    std::fputs("\n", stdout);
    // A pipe reads as position -1 on this host, yet it is a console: the
    // device profile says when there is none.
    if (std::ftell(stdout) < 0 && !GetDeviceProfile().console)
        SetLogEntryHandler(&LogToSystemLog);
}

// ---- delegate classes ----

void RegisterShellClasses()
{
    RegisterAppControllerClass<ZazavAppController>("ZazavAppController");
}

// A null or empty name keeps the present class name. The name is only stored here, not checked
// against the registered classes.
void OverrideAppDelegate(const char* className)
{
    if (className != nullptr && className[0] != '\0')
        appDelegateClassName = className;
}

// ---- life cycle ----

void ZazavAppController::init()
{
    // These three members are not called from here any more. The assertions make a subclass that
    // still fills one of them show up at initialisation, instead of having its hook silently
    // ignored.
    if (createZazavViewImpl)
        HostAssertionFailure("createZazavViewImpl is deprecated and will not be called. Override createZazavView",
                             __FILE__, __LINE__);
    if (createViewHierarchyImpl)
        HostAssertionFailure(
            "createViewHierarchyImpl is deprecated and will not be called. Override willStartWithViewController",
            __FILE__, __LINE__);
    if (createViewHierarchy)
        HostAssertionFailure("createViewHierarchy is deprecated and will not be implemented. Use createUI", __FILE__,
                             __LINE__);
}

bool ZazavAppController::willFinishLaunchingWithOptions(UIApplication&, const std::shared_ptr<NSDictionary>&)
{
    return true;
}

bool ZazavAppController::didFinishLaunchingWithOptions(UIApplication&, const std::shared_ptr<NSDictionary>& options)
{
    std::puts("-> applicationDidFinishLaunching()");
    // A launch by a notification queues it for scripts; no kZazav notification.
    if (options != nullptr)
    {
        if (auto local = As<UILocalNotification>(options->objectForKey(UIApplicationLaunchOptionsLocalNotificationKey)))
            NotificationReceivedLocal(local);
        if (auto remote = As<NSDictionary>(options->objectForKey(UIApplicationLaunchOptionsRemoteNotificationKey)))
            NotificationReceivedRemote(remote);
    }
    // Orientation notifications are begun only if nobody has done so yet, which keeps this from
    // adding a second begin.
    UIDevice& device = UIDevice::currentDevice();
    if (!device.isGeneratingDeviceOrientationNotifications())
        device.beginGeneratingDeviceOrientationNotifications();
    // Only the part of the engine that needs no graphics starts here; PlayerInitGraphics() waits
    // for startZazav(), after the window and the display exist.
    PlayerInitNoGraphics(NSBundle::mainBundle()->bundlePath().c_str());
    selectRenderingAPI();
    // The view class learns the API before any view is built, so this has to stay between the
    // selection and createZazavView().
    ZazavRenderingView::InitializeForAPI(selectedRenderingAPI);
    _window = std::make_shared<UIWindow>();
    _window->frameSize = HostScreen::mainScreen()->bounds;
    _window->screen = HostScreen::mainScreen();
    createZazavView();
    // createZazavView() is the place for a subclass to supply its own view. If it leaves
    // _zazavView empty, a default view for the main screen is used, so the steps below can count
    // on having one.
    if (!_zazavView)
        _zazavView = ZazavView::initFromMainScreen();
    DisplayManager::Initialize();
    _mainDisplay = DisplayManager::Instance().mainDisplay();
    // Binds the main display to window and view, so both must have been made by now. Touch input
    // is connected to the same view next.
    _mainDisplay->createWithWindow(_window, _zazavView);
    ConnectViewToTouchInput(_zazavView);
    SetAttemptRotationHandler(&AttemptRotationToDeviceOrientation);
    createUI();
    preStartZazav();
    KeyboardDelegate::Initialize();
    return true;
}

void ZazavAppController::applicationDidBecomeActive(UIApplication& application)
{
    std::puts("-> applicationDidBecomeActive()");
    removeSnapshotView();
    if (playerReady)
    {
        // Undoes only the pause that applicationWillResignActive() made. The engine is told of the
        // resume before the pause is lifted.
        if (PlayerIsPaused() && !wasPausedAtResign)
        {
            PlayerWillResume();
            ZazavPause(0);
        }
        PlayerSetFocus(true);
    }
    else if (!startScheduled)
    {
        startScheduled = true;
        UIApplication* app = &application;
        // A delay of zero still means a later turn of the run loop: this callback returns first,
        // and the engine's graphics and first scene start afterwards. The controller is looked up
        // again at that time and the start is dropped if there is none.
        HostRunLoop::main().PerformAfterDelay(0.0, [app] {
            if (ZazavAppController* controller = GetCurrentAppController())
                controller->startZazav(*app);
        });
    }
    appInactive = false;
}

void ZazavAppController::applicationWillResignActive(UIApplication&)
{
    std::puts("-> applicationWillResignActive()");
    if (playerReady)
    {
        PlayerSetFocus(false);
        // Must be read before ZazavPause(1) below, or the shell's own pause would look like one
        // made by the game and would not be lifted on activation.
        wasPausedAtResign = PlayerIsPaused();
        // The unsigned cast lets one comparison accept exactly 0 and 1. A behaviour of 2 or more
        // fails it, and so does a negative one, because -1 becomes the largest unsigned value. In
        // those cases the player is not paused and no snapshot is scheduled.
        if (!wasPausedAtResign && unsigned(GetBackgroundBehavior()) <= 1u)
        {
            PlayerWillPause();
            // One last frame, run after the engine heard of the coming pause and before it takes
            // effect. repaint() skips the engine frame once the player is paused, so it cannot
            // move below ZazavPause(1).
            repaint();
            ZazavPause(1);
            dispatch_async_main([] {
                ZazavAppController* controller = GetCurrentAppController();
                // The block runs later, when the application may be active again; the test keeps a
                // late snapshot from covering a running game.
                if (appInactive && controller != nullptr)
                    controller->showSnapshotView();
            });
        }
    }
    // Set last on purpose: callbackPresent() drops frames while this is true, so setting it
    // earlier would keep the final frame above off the screen.
    appInactive = true;
}

void ZazavAppController::applicationDidEnterBackground(UIApplication&)
{
    std::puts("-> applicationDidEnterBackground()");
}

void ZazavAppController::applicationWillEnterForeground(UIApplication&)
{
    std::puts("-> applicationWillEnterForeground()");
    // Before the player is ready there is nothing to restore; startZazav() brings up the graphics
    // itself.
    if (!playerReady)
        return;
    if (ZazavAppController* controller = GetCurrentAppController())
        if (controller->zazavView())
            controller->zazavView()->recreateGLESSurfaceIfNeeded();
}

void ZazavAppController::applicationDidReceiveMemoryWarning(UIApplication&)
{
    std::puts("WARNING -> applicationDidReceiveMemoryWarning()");
}

void ZazavAppController::applicationWillTerminate(UIApplication&)
{
    std::puts("-> applicationWillTerminate()");
    // The sensors stop first: the engine's shutdown ends its heap, and what
    // the motion manager and its queue hold must be freed while it runs.
    StopMotionSensors();
    PlayerShutdown();
}

bool ZazavAppController::openURL(UIApplication&, const id& url, const id& sourceApplication, const id& annotation)
{
    // Missing values are stored as NSNull, so observers find all three keys whatever the caller
    // passed. For an open request with only a URL, sourceApplication and annotation are both
    // NSNull.
    auto payload = std::make_shared<NSDictionary>();
    payload->setObject("url", url ? url : NSNull::null());
    payload->setObject("sourceApplication", sourceApplication ? sourceApplication : NSNull::null());
    payload->setObject("annotation", annotation ? annotation : NSNull::null());
    PostAppDelegateNotification(kZazavOnOpenURL, payload);
    return true;
}

void ZazavAppController::didReceiveLocalNotification(UIApplication&, const id& notification)
{
    // Observers of the notification centre are told first, then the notification goes on to the
    // engine side. The remote variant and the two registration callbacks below keep the same
    // order.
    PostAppDelegateNotification(kZazavDidReceiveLocalNotification, notification);
    NotificationReceivedLocal(As<UILocalNotification>(notification));
}

void ZazavAppController::didReceiveRemoteNotification(UIApplication&, const id& payload)
{
    PostAppDelegateNotification(kZazavDidReceiveRemoteNotification, payload);
    NotificationReceivedRemote(As<NSDictionary>(payload));
}

void ZazavAppController::didReceiveRemoteNotificationWithFetchHandler(UIApplication& application, const id& payload,
                                                                     std::function<void(int)> handler)
{
    // Shares the plain remote path, so both kinds of delivery reach observers and engine alike.
    // The handler is tested because calling an empty std::function throws.
    didReceiveRemoteNotification(application, payload);
    // 1: no new data.
    if (handler)
        handler(1);
}

void ZazavAppController::didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&,
                                                                         const std::shared_ptr<NSData>& token)
{
    PostAppDelegateNotification(kZazavDidRegisterForRemoteNotificationsWithDeviceToken, token);
    NotificationRegisteredDeviceToken(token);
}

void ZazavAppController::didFailToRegisterForRemoteNotificationsWithError(UIApplication&,
                                                                         const std::shared_ptr<NSError>& error)
{
    PostAppDelegateNotification(kZazavDidFailToRegisterForRemoteNotificationsWithError, error);
    NotificationRegistrationFailed(error);
}

// Made on first use and then kept, so each caller gets the same object. ShellRemoveEngineViews()
// relies on that when it compares the window's controller with this one.
const std::shared_ptr<UIViewController>& ZazavAppController::rootViewController()
{
    if (_rootController == nullptr)
        _rootController = std::make_shared<UIViewController>();
    return _rootController;
}

void ZazavAppController::startZazav(UIApplication&)
{
    // playerReady becomes true inside showGameUI() below, so a second start is stopped here before
    // the engine's graphics are initialised again.
    if (playerReady)
    {
        HostAssertionFailure("[ZazavAppController startZazav:] called after Zazav has been initialized", __FILE__,
                             __LINE__);
        return;
    }
    PlayerInitGraphics(false);
    // The display list is passed on after graphics start and before the first scene, so the
    // scene's first code already finds it.
    DisplayManager::Instance().updateDisplayListInZazav();
    PlayerStartFirstScene();
    // Renders the first frames by hand and sets playerReady. The display link is created only
    // after that, so no timed frame can run before the first scene is up.
    showGameUI();
    createDisplayLink();
    // The activation that scheduled this start skipped the focus call because playerReady was
    // still false, so it is made up for here.
    PlayerSetFocus(true);
}

void ZazavAppController::showSnapshotView()
{
    // The former snapshot goes first, so repeated calls do not pile views up. Without a root view
    // the new one is kept but not shown.
    removeSubview(_rootView, _snapshotView);
    _snapshotView = createSnapshotView();
    if (_snapshotView && _rootView)
        _rootView->subviews.push_back(_snapshotView);
}

void ZazavAppController::removeSnapshotView()
{
    if (!_snapshotView)
        return;
    // Removal waits for the main queue, and the block tests again because the controller or the
    // snapshot may be gone by then; two calls in a row thus remove it once.
    dispatch_async_main([] {
        ZazavAppController* controller = GetCurrentAppController();
        if (controller == nullptr || !controller->_snapshotView)
            return;
        removeSubview(controller->_rootView, controller->_snapshotView);
        controller->_snapshotView.reset();
    });
}

void ZazavAppController::removeEngineViewFromSuperview()
{
    if (!_zazavView)
        return;
    std::shared_ptr<UIView> view = _zazavView;
    // The controller's window and the display's window are usually bound together at launch and
    // may be the same object; the second round then finds nothing to erase. Either may be null.
    for (const std::shared_ptr<UIWindow>& window : {_window, _mainDisplay ? _mainDisplay->window() : nullptr})
        if (window)
        {
            auto& subviews = window->subviews;
            subviews.erase(std::remove(subviews.begin(), subviews.end(), view), subviews.end());
        }
}

// Takes out every occurrence of the view, also if it was added twice. A null parent or view, or a
// view that is not there, changes nothing.
void ZazavAppController::removeSubview(const std::shared_ptr<UIView>& parent, const std::shared_ptr<UIView>& view)
{
    if (!parent || !view)
        return;
    auto& subviews = parent->subviews;
    subviews.erase(std::remove(subviews.begin(), subviews.end(), view), subviews.end());
}

bool ZazavAppController::paused() const
{
    return PlayerIsPaused();
}

void ZazavAppController::setPaused(bool paused)
{
    ZazavPause(paused ? 1 : 0);
}

// ---- requests from the engine ----

namespace
{
void ShellQuitApplication()
{
    // Stops frames and presents from here on, which matters when a quit handler keeps the process
    // alive.
    appInactive = true;
    ZazavAppController* controller = GetCurrentAppController();
    // PlayerExitProcess() must not return here, since the call below uses the controller and its
    // handler without a further test.
    if (controller == nullptr || !controller->quitHandler)
        PlayerExitProcess(0);
    controller->quitHandler();
}

void ShellRemoveEngineViews()
{
    // Runs its work once; only ResetShellState() clears the flag again.
    if (g_ViewsRemoved)
        return;
    g_ViewsRemoved = true;
    if (ZazavAppController* controller = GetCurrentAppController())
    {
        const std::shared_ptr<DisplayConnection>& display =
            DisplayManager::Exists() ? DisplayManager::Instance().mainDisplay() : nullptr;
        const std::shared_ptr<UIWindow>& window = display ? display->window() : controller->window();
        // Only the shell's own root controller is taken off the window. One that somebody else has
        // put there stays.
        if (window && window->rootViewController == controller->rootViewController())
            window->rootViewController.reset();
        controller->removeEngineViewFromSuperview();
        controller->destroyDisplayLink();
    }
    // Later activations and resignations now leave the engine alone. startScheduled is still true,
    // so an activation does not start the engine a second time either.
    playerReady = false;
}

// Remembers a graphics-initialised request that came before the device existed.
bool g_GfxInitedPending = false;

void DeliverPendingGfxInited()
{
    // The callback stays registered after its first run, so this flag is what ties one delivery to
    // one request. It is cleared before the call, so a request made during the call is not lost.
    if (!g_GfxInitedPending)
        return;
    g_GfxInitedPending = false;
    if (ZazavAppController* controller = GetCurrentAppController())
        controller->callbackGfxInited();
}

void ShellNotifyGraphicsInited()
{
    // The surfaces need the device: the engine here creates it inside its
    // graphics stage, so the callback waits for the device to be up.
    if (!IsGfxDevicePresent())
    {
        g_GfxInitedPending = true;
        CallbackArray& initialized = GetGlobalCallbacks().initializedGraphics;
        // Several early requests share one registration and end in a single callbackGfxInited().
        if (!initialized.IsRegistered(&DeliverPendingGfxInited))
            initialized.Register(&DeliverPendingGfxInited);
        return;
    }
    if (ZazavAppController* controller = GetCurrentAppController())
        controller->callbackGfxInited();
}

void ShellPresentFrame(const ZazavFrameStats* stats)
{
    if (ZazavAppController* controller = GetCurrentAppController())
        controller->callbackPresent(stats);
}

void ShellSetFrameRate(int rate)
{
    if (ZazavAppController* controller = GetCurrentAppController())
        controller->callbackFramerateChange(rate);
}

int ShellSelectedRenderingAPI()
{
    return selectedRenderingAPI;
}

// Null without a controller; otherwise the root controller is created here if nobody has asked for
// it before.
std::shared_ptr<UIViewController> ShellRootViewController()
{
    ZazavAppController* controller = GetCurrentAppController();
    return controller != nullptr ? controller->rootViewController() : nullptr;
}
} // namespace

// Connects the engine to the shell, so it belongs before the engine's first request. New entries
// go above InstallShellEntryPoints(), which receives the table as filled so far; keyboard, movie,
// display, controller input and Game Center have their own install calls after it.
void InstallShellEntryPointTable()
{
    ShellEntryPoints table;
    table.notifyGraphicsInited = &ShellNotifyGraphicsInited;
    table.presentFrame = &ShellPresentFrame;
    table.setFrameRate = &ShellSetFrameRate;
    table.quitApplication = &ShellQuitApplication;
    table.removeEngineViews = &ShellRemoveEngineViews;
    table.selectedRenderingAPI = &ShellSelectedRenderingAPI;
    table.applyPendingKeyboardShow = &ApplyKeyboardShowRequest;
    table.startMotionSensors = &StartMotionSensors;
    InstallShellEntryPoints(table);
    InstallShellKeyboard();
    InstallShellFullScreenMovie();
    InstallShellDisplayHooks();
    InstallGameControllerInput();
    SetGameCenterRootControllerFunction(&ShellRootViewController);
}
