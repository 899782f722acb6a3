/*
 * Gives the root view controllers their rotation handling, status-bar answers and notifications.
 * Rotation runs in free functions that are put into a class's method table by name: one transition
 * handler from iOS 8.0 on, a will and did pair before it. Both routes frame a turn alike: the
 * delegate learns the new orientation and the keyboard starts its reorientation, then the delegate
 * learns the old orientation, the keyboard finishes and animations are enabled again. The delegate
 * is looked up at each use and skipped when there is none. The two status-bar values are shared by
 * all controllers and cached.
 */
#include "Classes/UI/ZazavViewControllerBaseiOS.h"

#include <cstring>

#include "Classes/LifeCycleListener.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/NotificationCenter.h"

namespace
{
// -1 until read.
int g_StatusBarHidden = -1;
int g_StatusBarStyle = -1;

ZazavAppController* Delegate()
{
    return GetCurrentAppController();
}

// Before iOS 8.0.
void BaseWillRotate(UIViewController& self, int toOrientation, double duration)
{
    // Applies to this turn only: BaseDidRotate enables animations again whatever was set here.
    UIViewSetAnimationsEnabled(GetAnimatedAutorotation());
    if (ZazavAppController* app = Delegate())
        app->interfaceWillChangeOrientationTo(toOrientation);
    KeyboardDelegate::StartReorientation();
    // Posted after the delegate has recorded the new orientation, so an observer that asks it gets
    // the new value.
    PostViewControllerNotification(kZazavInterfaceWillChangeOrientation);
    self.baseWillRotate(toOrientation, duration);
}

void BaseDidRotate(UIViewController& self, int fromOrientation)
{
    // Lays the view out at once, before the delegate and the observers hear that the turn is over.
    if (self.view)
        self.view->layoutSubviews();
    if (ZazavAppController* app = Delegate())
        app->interfaceDidChangeOrientationFrom(fromOrientation);
    KeyboardDelegate::FinishReorientation();
    UIViewSetAnimationsEnabled(true);
    PostViewControllerNotification(kZazavInterfaceDidChangeOrientation);
    self.baseDidRotate(fromOrientation);
}

// iOS 8.0 and later: no orientation notifications on this path.
void BaseWillTransition(UIViewController& self, CGSize size, UIViewControllerTransitionCoordinator* coordinator)
{
    // Read before the turn and captured by value, because the completion may run after the
    // controller has changed and must still report the old orientation.
    const int current = ControllerOrientation(self);
    const CGAffineTransform none{0, 0, 0, 0, 0, 0};
    const int target = OrientationAfterTransform(current, coordinator != nullptr ? coordinator->targetTransform : none);
    // When this controller does not support the target, none of the steps inside run, and neither
    // does the completion that would undo them. Only the base call at the end remains.
    if ((self.supportedInterfaceOrientations() & OrientationMask(ClampOrientation(target))) != 0)
    {
        UIViewSetAnimationsEnabled(GetAnimatedAutorotation());
        KeyboardDelegate::StartReorientation();
        if (ZazavAppController* app = Delegate())
            app->interfaceWillChangeOrientationTo(target);
        // A weak pointer keeps the pending animation from holding the controller alive. If the
        // controller is gone by then, only its layout is skipped; the delegate, the keyboard and
        // the animation switch are still brought back to rest.
        std::weak_ptr<NSObject> weak = self.weak_from_this();
        auto completion = [weak, current] {
            auto controller = std::static_pointer_cast<UIViewController>(weak.lock());
            if (controller && controller->view)
                controller->view->setNeedsLayout();
            if (ZazavAppController* app = Delegate())
                app->interfaceDidChangeOrientationFrom(current);
            KeyboardDelegate::FinishReorientation();
            UIViewSetAnimationsEnabled(true);
        };
        // Without a coordinator the completion runs immediately, because the keyboard's start call
        // must be matched and animations must come back on.
        if (coordinator != nullptr)
            coordinator->animateAlongsideTransition(nullptr, completion);
        else
            completion();
    }
    self.baseWillTransition(size, coordinator);
}

// Ties an orientation number to its class name, so registration and ClassName use the same string.
// The primary template has no definition, which makes a number other than 1 to 4 fail to compile.
template <int O>
struct FixedName;
template <>
struct FixedName<1>
{
    static constexpr const char* value = "ZazavPortraitOnlyViewController";
};
template <>
struct FixedName<2>
{
    static constexpr const char* value = "ZazavPortraitUpsideDownOnlyViewController";
};
template <>
struct FixedName<3>
{
    static constexpr const char* value = "ZazavLandscapeRightOnlyViewController";
};
template <>
struct FixedName<4>
{
    static constexpr const char* value = "ZazavLandscapeLeftOnlyViewController";
};
} // namespace

// The object is null when there is no delegate; the notification is posted all the same.
void PostViewControllerNotification(const char* name)
{
    ZazavAppController* app = Delegate();
    id object = app != nullptr ? id(app->rootViewController()) : nullptr;
    NSNotificationCenter::defaultCenter().postNotificationName(name, object, nullptr);
}

void ObjCSetKnownInstanceMethod(const char* cls, const char* selector, void* imp)
{
    const HostMethod* method = HostGetInstanceMethod(cls, selector);
    if (method == nullptr)
    {
        HostAssertionFailure("method != NULL", __FILE__, __LINE__);
        std::abort();
    }
    // The type signature is copied before the table changes, and the added method takes it over
    // from the one it overrides.
    const std::string types = method->types;
    // The lookup can also return a parent's method. In that case a new entry is added to this
    // class, so the parent and its other subclasses keep theirs; replacing is right only for an
    // entry the class owns.
    if (method->owner != cls)
        HostAddMethod(cls, selector, imp, types);
    else
        HostReplaceMethod(cls, selector, imp);
}

void InstallRotationHandlers(const char* cls, WillRotateIMP willRotate, DidRotateIMP didRotate,
                             WillTransitionIMP transition)
{
    // Only one route is installed. A null transition handler selects the will and did pair even on
    // iOS 8.0 and later.
    if (transition != nullptr && ios80OrLater)
        ObjCSetKnownInstanceMethod(cls, kSelWillTransition, reinterpret_cast<void*>(transition));
    else
    {
        ObjCSetKnownInstanceMethod(cls, kSelWillRotate, reinterpret_cast<void*>(willRotate));
        ObjCSetKnownInstanceMethod(cls, kSelDidRotate, reinterpret_cast<void*>(didRotate));
    }
}

void RegisterViewControllerClasses()
{
    // The base comes first because the other five name it as their parent.
    HostRegisterClass("ZazavViewControllerBase", "UIViewController");
    HostRegisterClass("ZazavDefaultViewController", "ZazavViewControllerBase");
    HostRegisterClass(FixedName<1>::value, "ZazavViewControllerBase");
    HostRegisterClass(FixedName<2>::value, "ZazavViewControllerBase");
    HostRegisterClass(FixedName<3>::value, "ZazavViewControllerBase");
    HostRegisterClass(FixedName<4>::value, "ZazavViewControllerBase");
}

// Makes the next status-bar query read Info.plist again.
void ResetStatusBarSettings()
{
    g_StatusBarHidden = -1;
    g_StatusBarStyle = -1;
}

// ---- ZazavViewControllerBase ----

void ZazavViewControllerBase::init()
{
    // A failed lookup is taken to mean that the classes are not registered yet, so the first
    // controller registers them all. Later calls go straight to the install, which sets the same
    // handlers again. They go into the base class by name, whichever derived controller is being
    // initialised.
    if (HostGetInstanceMethod("ZazavViewControllerBase", kSelWillRotate) == nullptr)
        RegisterViewControllerClasses();
    InstallRotationHandlers("ZazavViewControllerBase", &BaseWillRotate, &BaseDidRotate, &BaseWillTransition);
}

bool ZazavViewControllerBase::prefersStatusBarHidden()
{
    if (g_StatusBarHidden < 0)
    {
        // Absent means hidden; a string answers as its boolValue would.
        id value = InfoPlistValue("UIStatusBarHidden");
        // A number hides the bar when it is not zero. For a string the first character decides:
        // "YES" or "1" hides it, "NO" or "0" shows it. strchr also finds the terminating zero, so
        // the separate test keeps an empty string from counting as a match. A value of another
        // type shows the bar.
        bool hidden = true;
        if (auto number = As<NSNumber>(value))
            hidden = number->longLongValue() != 0;
        else if (auto text = As<NSString>(value))
            hidden = std::strchr("YyTt123456789", text->UTF8String()[0]) != nullptr && text->UTF8String()[0] != 0;
        else if (value)
            hidden = false;
        g_StatusBarHidden = hidden ? 1 : 0;
    }
    return g_StatusBarHidden == 1;
}

int ZazavViewControllerBase::preferredStatusBarStyle()
{
    if (g_StatusBarStyle < 0)
    {
        auto style = As<NSString>(InfoPlistValue("UIStatusBarStyle"));
        const std::string text = style ? style->UTF8String() : "";
        // The two black styles give 1; other text, an absent key or a value that is not a string
        // gives 0.
        g_StatusBarStyle = text == "UIStatusBarStyleBlackOpaque" || text == "UIStatusBarStyleBlackTranslucent" ? 1 : 0;
    }
    return g_StatusBarStyle;
}

// This and the four overrides below run the superclass first, so observers are notified after
// UIKit's own handling.
void ZazavViewControllerBase::viewDidLayoutSubviews()
{
    UIViewController::viewDidLayoutSubviews();
    PostViewControllerNotification(kZazavViewDidLayoutSubviews);
}

void ZazavViewControllerBase::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    PostViewControllerNotification(kZazavViewWillAppear);
}

void ZazavViewControllerBase::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    PostViewControllerNotification(kZazavViewDidAppear);
}

void ZazavViewControllerBase::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    PostViewControllerNotification(kZazavViewWillDisappear);
}

void ZazavViewControllerBase::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    PostViewControllerNotification(kZazavViewDidDisappear);
}

unsigned ZazavDefaultViewController::supportedInterfaceOrientations()
{
    if (!AutorotationRequested())
        HostAssertionFailure("ZazavDefaultViewController should be used only if zazav is set to autorotate", __FILE__,
                             __LINE__);
    // Built anew at each query, so a change to the enabled orientations shows up the next time the
    // system asks. With none enabled the mask is 0.
    unsigned mask = 0;
    for (int o = 1; o <= 4; o++)
        if (IsOrientationEnabled(o))
            mask |= OrientationMask(o);
    return mask;
}

template <int Orientation>
const char* ZazavFixedOrientationViewController<Orientation>::ClassName() const
{
    return FixedName<Orientation>::value;
}

template <int Orientation>
void ZazavFixedOrientationViewController<Orientation>::viewWillAppear(bool animated)
{
    // The delegate is updated before the base posts its notification, so observers of the
    // appearance already find this orientation recorded.
    if (ZazavAppController* app = Delegate())
        app->updateAppOrientation(Orientation);
    ZazavViewControllerBase::viewWillAppear(animated);
}

// The member templates are defined in this source file, so the four versions that the header names
// must be instantiated here for other files to link against them.
template class ZazavFixedOrientationViewController<1>;
template class ZazavFixedOrientationViewController<2>;
template class ZazavFixedOrientationViewController<3>;
template class ZazavFixedOrientationViewController<4>;
