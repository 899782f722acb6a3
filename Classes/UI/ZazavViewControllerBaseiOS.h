#pragma once

// The root view controllers: a base that posts the view-controller
// notifications and installs the rotation handlers into its class, the
// autorotating controller that follows the screen manager's enabled
// orientations, and one fixed controller per orientation that tells the
// delegate its orientation when it appears.

#include "platform/ios/UIViewController.h"

class ZazavViewControllerBase : public UIViewController
{
public:
    const char* ClassName() const override { return "ZazavViewControllerBase"; }
    // The superclass's init, then the rotation handlers (installed once).
    virtual void init();
    bool shouldAutorotate() override { return true; }
    bool prefersStatusBarHidden() override;
    int preferredStatusBarStyle() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
};

class ZazavDefaultViewController final : public ZazavViewControllerBase
{
public:
    const char* ClassName() const override { return "ZazavDefaultViewController"; }
    unsigned supportedInterfaceOrientations() override;
};

// The fixed controllers: 1 portrait, 2 upside down, 3 landscape right,
// 4 landscape left.
template <int Orientation>
class ZazavFixedOrientationViewController final : public ZazavViewControllerBase
{
public:
    const char* ClassName() const override;
    unsigned supportedInterfaceOrientations() override { return 1u << Orientation; }
    void viewWillAppear(bool animated) override;
};
typedef ZazavFixedOrientationViewController<1> ZazavPortraitOnlyViewController;
typedef ZazavFixedOrientationViewController<2> ZazavPortraitUpsideDownOnlyViewController;
typedef ZazavFixedOrientationViewController<3> ZazavLandscapeRightOnlyViewController;
typedef ZazavFixedOrientationViewController<4> ZazavLandscapeLeftOnlyViewController;

// Names the controller classes (and their parents) in the method table.
void RegisterViewControllerClasses();

// Default centre, the delegate's root view controller as object.
void PostViewControllerNotification(const char* name);
// Looks the class's instance method for the selector up (it must exist),
// then adds the implementation to the class or replaces the class's own.
void ObjCSetKnownInstanceMethod(const char* cls, const char* selector, void* imp);
// From iOS 8.0 with a transition handler: that one; else the will / did
// pair. Idempotent.
void InstallRotationHandlers(const char* cls, WillRotateIMP willRotate, DidRotateIMP didRotate,
                             WillTransitionIMP transition);
// The status-bar values are read once per process; tests forget them.
void ResetStatusBarSettings();

// The game view's content orientation (read by the sensors), and asking
// the system to re-evaluate the device orientation (the screen manager's
// handler after the auto-rotation mask changes).
int ContentOrientation();
void AttemptRotationToDeviceOrientation();
