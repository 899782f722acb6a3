#pragma once

// View controllers as the shell sees them: a managed view, the supported
// orientation mask, presentation, appearance and layout hooks, and the
// rotation entry points the host calls when the interface rotates. The
// rotation entry points go through a small instance-method table so the
// shell can install handlers into a class at run time, as it would with the
// platform's object run time. Also: view animations, animation
// transactions and the status-bar orientation. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/ios/CGAffineTransform.h"
#include "platform/ios/CGGeometry.h"
#include "platform/ios/HostObjects.h"

class UIView;

// The coordinator of an animated size change (iOS 8.0 and later): the
// rotation's target transform, and what to run alongside and after it.
class UIViewControllerTransitionCoordinator
{
public:
    CGAffineTransform targetTransform;
    void animateAlongsideTransition(std::function<void()> animation, std::function<void()> completion);
    // The host runs the animation and the completions at the transition's end.
    void Finish();
    int alongsideCount = 0;

private:
    std::vector<std::function<void()>> m_Completions;
};

class UIViewController : public NSObject
{
public:
    const char* ClassName() const override { return "UIViewController"; }
    void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion);
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion);
    const std::shared_ptr<UIViewController>& presentedViewController() const { return m_Presented; }
    // What was asked, for tests.
    int presentCount = 0;
    int dismissCount = 0;
    bool lastAnimated = false;

    std::shared_ptr<UIView> view;
    bool wantsFullScreenLayout = false;
    // The orientation the interface last rotated to (1-4).
    int interfaceOrientation = 1;

    // Mask of 1 << orientation; the phone default leaves out upside down.
    virtual unsigned supportedInterfaceOrientations() { return 26; }
    virtual bool shouldAutorotate() { return true; }
    virtual bool prefersStatusBarHidden() { return false; }
    virtual int preferredStatusBarStyle() { return 0; }
    virtual void viewDidLayoutSubviews() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}

    // Rotation entry points: the implementation installed for the object's
    // class (or the nearest registered parent), else the plain one below.
    void willRotateToInterfaceOrientation(int orientation, double duration);
    void didRotateFromInterfaceOrientation(int fromOrientation);
    void viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator);
    // UIViewController's own implementations (what an installed handler
    // calls as "super"); counted for tests.
    void baseWillRotate(int orientation, double duration) { ++baseRotationCalls; }
    void baseDidRotate(int fromOrientation) { ++baseRotationCalls; }
    void baseWillTransition(CGSize size, UIViewControllerTransitionCoordinator* coordinator) { ++baseRotationCalls; }
    int baseRotationCalls = 0;

    // attemptRotationToDeviceOrientation, counted.
    static void attemptRotationToDeviceOrientation();
    static int AttemptRotationCount();

private:
    std::shared_ptr<UIViewController> m_Presented;
};

// ---- the instance-method table ----

typedef void (*WillRotateIMP)(UIViewController& self, int orientation, double duration);
typedef void (*DidRotateIMP)(UIViewController& self, int fromOrientation);
typedef void (*WillTransitionIMP)(UIViewController& self, CGSize size, UIViewControllerTransitionCoordinator* c);

// Selectors of the three rotation methods, and their type encodings.
extern const char* const kSelWillRotate;    // "willRotateToInterfaceOrientation:duration:"
extern const char* const kSelDidRotate;     // "didRotateFromInterfaceOrientation:"
extern const char* const kSelWillTransition; // "viewWillTransitionToSize:withTransitionCoordinator:"

// A class of the table and its parent ("UIViewController" is there from
// the start with the three methods).
void HostRegisterClass(const std::string& name, const std::string& parent);
// class_getInstanceMethod: the class's or an ancestor's; null when none.
struct HostMethod
{
    void* imp;
    std::string types;
    std::string owner; // the class that defines it
};
const HostMethod* HostGetInstanceMethod(const std::string& cls, const std::string& selector);
// class_addMethod (false when the class itself defines it) and
// method_setImplementation on the class's own method.
bool HostAddMethod(const std::string& cls, const std::string& selector, void* imp, const std::string& types);
void HostReplaceMethod(const std::string& cls, const std::string& selector, void* imp);
// Methods added or replaced so far (tests of idempotent installation).
int HostMethodChanges();
// Forgets every class but UIViewController (tests).
void HostResetMethodTable();

// ---- animations, transactions, status bar ----

void UIViewSetAnimationsEnabled(bool enabled);
bool UIViewAreAnimationsEnabled();
// CATransaction begin / commit, counted; the depth must come back to 0.
void CATransactionBegin();
void CATransactionCommit();
int CATransactionDepth();
int CATransactionCommits();
void UIApplicationSetStatusBarOrientation(int orientation);
int UIApplicationStatusBarOrientation();

// The host rotating the interface of `controller` to `orientation` with the
// view's new size: from iOS 8.0 a size transition with a coordinator whose
// target transform turns the old orientation into the new one, before it
// the will / did pair. Nothing when the controller does not support the
// orientation (as the system skips it).
void HostRotateInterface(UIViewController& controller, int orientation, CGSize newSize, bool ios80OrLater);
