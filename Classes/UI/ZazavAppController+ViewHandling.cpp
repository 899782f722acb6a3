// The view side of the delegate: the game view, the root view controllers
// that follow the engine's orientation requests, and the switch between
// them. One ZazavView is moved between controllers; it is never re-created.

#include <algorithm>

#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/ZazavViewControllerBaseiOS.h"
#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostScreens.h"
#include "platform/ios/UIViewController.h"

namespace
{
// Each controller is created inside a shared_ptr before init runs, because the iOS 8.0 transition
// handler later calls weak_from_this on it, and that gives a usable pointer only for an object
// under shared ownership.
template <class T>
std::shared_ptr<UIViewController> MakeController()
{
    auto controller = std::make_shared<T>();
    controller->init();
    return controller;
}
} // namespace

void ZazavAppController::createZazavView()
{
    _zazavView = ZazavView::initFromMainScreen();
}

std::shared_ptr<UIViewController> ZazavAppController::createAutorotatingZazavViewController()
{
    return MakeController<ZazavDefaultViewController>();
}

// Makes a new fixed controller on each call; callers go through
// createRootViewControllerForOrientation, which keeps the result. 0 has no fixed controller, so it
// ends in the default branch and yields null after the assertion.
std::shared_ptr<UIViewController> ZazavAppController::createZazavViewControllerForOrientation(int orientation)
{
    switch (orientation)
    {
    case 1: return MakeController<ZazavPortraitOnlyViewController>();
    case 2: return MakeController<ZazavPortraitUpsideDownOnlyViewController>();
    case 3: return MakeController<ZazavLandscapeRightOnlyViewController>();
    case 4: return MakeController<ZazavLandscapeLeftOnlyViewController>();
    default: HostAssertionFailure("bad UIInterfaceOrientation provided", __FILE__, __LINE__); return nullptr;
    }
}

// Slots 1 to 4 are filled on first use and reused, so a return to an orientation gets the same
// controller object back. Slot 0 belongs to the autorotating controller and is filled by
// createRootViewController. A null result leaves its slot empty, and the next call tries again.
std::shared_ptr<UIViewController> ZazavAppController::createRootViewControllerForOrientation(int orientation)
{
    if (orientation == 0)
        HostAssertionFailure("Bad UIInterfaceOrientation provided", __FILE__, __LINE__);
    // Only 0-4 index the slots; anything else has no controller.
    if (orientation < 0 || orientation > 4)
        return nullptr;
    // A reference, not a copy: the assignment below has to land in the member array.
    std::shared_ptr<UIViewController>& slot = _viewControllerForOrientation[orientation];
    if (!slot)
        slot = createZazavViewControllerForOrientation(orientation);
    return slot;
}

// Picks the controller that the engine's current request calls for, without touching
// _rootController or the window. createUI and transitionToViewController do that part.
std::shared_ptr<UIViewController> ZazavAppController::createRootViewController()
{
    std::shared_ptr<UIViewController> controller;
    if (AutorotationRequested())
    {
        if (!_viewControllerForOrientation[0])
            _viewControllerForOrientation[0] = createAutorotatingZazavViewController();
        controller = _viewControllerForOrientation[0];
    }
    else
        controller = createRootViewControllerForOrientation(ClampOrientation(RequestedOrientation()));
    // 0 means that no orientation has been recorded yet. The first controller then supplies it, so
    // that later changes have a real previous value to report; once one is recorded, this step is
    // skipped.
    if (_curOrientation == 0 && controller)
        updateAppOrientation(ControllerOrientation(*controller));
    return controller;
}

// Follows the chain of presented controllers from the window's root to the one that presents
// nothing further. The result is null while there is no window or the window has no root.
std::shared_ptr<UIViewController> ZazavAppController::topMostController()
{
    std::shared_ptr<UIViewController> top = _window ? _window->rootViewController : nullptr;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

void ZazavAppController::willStartWithViewController(const std::shared_ptr<UIViewController>& controller)
{
    _zazavView->contentScaleFactor = ScreenScale(*HostScreen::mainScreen());
    _zazavView->autoresizingMask = 18;
    // _rootView is set here for the first time. Later transitions hand over _rootView, not
    // _zazavView, so this has to run before transitionToViewController can move a view.
    _rootView = _zazavView;
    controller->view = _rootView;
    controller->wantsFullScreenLayout = true;
}

void ZazavAppController::willTransitionToViewController(const std::shared_ptr<UIViewController>& toController,
                                                        const std::shared_ptr<UIViewController>& fromController)
{
    // The old controller lets go before the new one takes the view, so the view never belongs to
    // two controllers. The order also matters when both are the same object: the view is cleared
    // and then set again.
    if (fromController)
        fromController->view.reset();
    toController->view = _rootView;
}

// A null controller, as an orientation outside 0 to 4 gives, leaves the current one and its view
// in place.
void ZazavAppController::transitionToViewController(const std::shared_ptr<UIViewController>& controller)
{
    if (!controller)
        return;
    // Must come before the assignment to _rootController, which is still the old controller here
    // and has to give up the view.
    willTransitionToViewController(controller, _rootController);
    _rootController = controller;
    if (_window)
        _window->rootViewController = controller;
    if (_rootView)
        _rootView->layoutSubviews();
}

void ZazavAppController::interfaceWillChangeOrientationTo(int orientation)
{
    // Saved before the member is overwritten, since the view is told both the new and the old
    // orientation.
    const int previous = _curOrientation;
    _curOrientation = orientation;
    if (_zazavView)
        _zazavView->willRotateToOrientation(orientation, previous);
}

void ZazavAppController::interfaceDidChangeOrientationFrom(int orientation)
{
    if (_zazavView)
        _zazavView->didRotate();
}

// Records an orientation that takes effect without a rotation, as when a fixed controller appears.
// The view gets the will and did calls back to back, with 0 as the previous orientation.
void ZazavAppController::updateAppOrientation(int orientation)
{
    _curOrientation = orientation;
    if (_zazavView)
    {
        _zazavView->willRotateToOrientation(orientation, 0);
        _zazavView->didRotate();
    }
}

void ZazavAppController::orientInterface(int orientation)
{
    // An equal orientation is enough to stop only when a fixed controller is in place. With
    // current orientation 3 and the autorotating controller as root, a request for 3 still goes on
    // and installs the fixed controller from slot 3; otherwise the interface could keep turning.
    if (orientation == _curOrientation && _rootController != _viewControllerForOrientation[0])
        return;
    // Rendering is finished before the view changes controllers. playerReady is set by showGameUI,
    // so nothing is waited for while the launch screen is up.
    if (playerReady)
        PlayerFinishRendering();
    KeyboardDelegate::StartReorientation();
    // The transaction groups the controller swap, the layout and the status bar change, so they
    // reach the screen together. It sits inside the keyboard's start and finish calls, which must
    // stay paired.
    CATransactionBegin();
    const int previous = _curOrientation;
    interfaceWillChangeOrientationTo(orientation);
    transitionToViewController(createRootViewControllerForOrientation(orientation));
    interfaceDidChangeOrientationFrom(previous);
    UIApplicationSetStatusBarOrientation(orientation);
    CATransactionCommit();
    KeyboardDelegate::FinishReorientation();
}

// Applies a pending engine request, and does nothing without one.
void ZazavAppController::checkOrientationRequest()
{
    if (!OrientationRequestPending())
        return;
    if (AutorotationRequested())
    {
        // If the autorotating controller is already the root, there is nothing to swap. Otherwise
        // it replaces the fixed one, and the system is then asked to turn to the way the device is
        // held.
        if (_rootController != _viewControllerForOrientation[0])
        {
            transitionToViewController(createRootViewController());
            UIViewController::attemptRotationToDeviceOrientation();
        }
    }
    else
        orientZazav(ClampOrientation(RequestedOrientation()));
    // Reached from both branches, even when no controller was swapped, so one request is not
    // applied again at the next check.
    OrientationRequestApplied();
}

std::shared_ptr<UIView> ZazavAppController::createSnapshotView()
{
    // No snapshot before system 8.0. The host keeps no pixels of a view:
    // the snapshot is a view of the root view's size in front of it.
    if (!ios80OrLater || !_rootView)
        return nullptr;
    auto snapshot = std::make_shared<UIView>();
    snapshot->frameSize = _rootView->frameSize;
    snapshot->contentScaleFactor = _rootView->contentScaleFactor;
    return snapshot;
}

// Expects the game view and the window to exist already. _rootView is checked only after
// willStartWithViewController, which is the call that sets it.
void ZazavAppController::createUI()
{
    if (!_zazavView)
        HostAssertionFailure("_zazavView should be inited at this point", __FILE__, __LINE__);
    if (!_window)
        HostAssertionFailure("_window should be inited at this point", __FILE__, __LINE__);
    _rootController = createRootViewController();
    if (_rootController && _zazavView)
        willStartWithViewController(_rootController);
    if (!_rootView)
        HostAssertionFailure("_rootView  should be inited at this point", __FILE__, __LINE__);
    if (!_rootController)
        HostAssertionFailure("_rootController should be inited at this point", __FILE__, __LINE__);
    if (_window)
    {
        _window->keyWindow = true;
        _window->hidden = false;
    }
    // Animations stay off through the launch screen; the last step of showGameUI turns them on
    // again.
    UIViewSetAnimationsEnabled(false);

    // The splash view has to exist before the next line fetches it, because it becomes the
    // indicator's parent.
    ShowSplashScreen(_window);
    _launchScreen = SplashScreenView();
    // -1 is what the indicator receives when the key is absent or is not a number.
    int style = -1;
    if (auto number = As<NSNumber>(InfoPlistValue("Zazav_LoadingActivityIndicatorStyle")))
        style = number->intValue();
    ShowActivityIndicator(_launchScreen, style);
}

// Replaces the launch screen with the game view. The indicator goes first, since its parent is the
// splash view that the next call takes out of the window.
void ZazavAppController::showGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    _launchScreen.reset();
    if (auto view = std::dynamic_pointer_cast<ZazavView>(_rootView))
        view->recreateGLESSurface();
    if (_window && _rootView)
    {
        auto& subviews = _window->subviews;
        // Any earlier entry is erased first, so the view is not listed twice if it is already in
        // the window.
        subviews.erase(std::remove(subviews.begin(), subviews.end(), _rootView), subviews.end());
        // Added last: in front of everything else in the window.
        subviews.push_back(_rootView);
        _window->rootViewController = _rootController;
    }
    // From here on orientInterface finishes rendering before it swaps controllers.
    playerReady = true;
    // One frame rendered but not presented, then a repaint.
    suppressPresent = true;
    // A paused player runs no frame here, but the repaint below still happens.
    if (!PlayerIsPaused())
        RunShellFrame();
    suppressPresent = false;
    repaint();
    UIViewSetAnimationsEnabled(true);
}

// Read by the sensors; the content orientation of the game view.
int ContentOrientation()
{
    // The answer is 0 until both the delegate and its game view exist.
    ZazavAppController* app = GetCurrentAppController();
    return app != nullptr && app->zazavView() ? app->zazavView()->contentOrientation() : 0;
}

void AttemptRotationToDeviceOrientation()
{
    UIViewController::attemptRotationToDeviceOrientation();
}
