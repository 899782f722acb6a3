/*
 * Connects listener objects to the notification centre by name, and relays the main display's
 * surface events to plug-in delegates. The register functions pass each handler member to
 * Subscribe, which adds an observer only for members already set, so handlers must be assigned
 * before registration. A render delegate registers itself when it is told of the display surface.
 * The array delegate fills its own members in its constructor, so it registers like a single
 * listener and hands each call on to the delegates it holds.
 */
#include "Classes/LifeCycleListener.h"

// A const pointer at namespace scope has internal linkage by default. The extern declarations in
// the header, seen first, are what let other sources link to these names, so the include must stay
// above them.
const char* const kZazavDidReceiveLocalNotification = "kZazavDidReceiveLocalNotification";
const char* const kZazavDidReceiveRemoteNotification = "kZazavDidReceiveRemoteNotification";
const char* const kZazavDidRegisterForRemoteNotificationsWithDeviceToken =
    "kZazavDidRegisterForRemoteNotificationsWithDeviceToken";
const char* const kZazavDidFailToRegisterForRemoteNotificationsWithError =
    "kZazavDidFailToRegisterForRemoteNotificationsWithError";
const char* const kZazavOnOpenURL = "kZazavOnOpenURL";
const char* const kZazavViewWillLayoutSubviews = "kZazavViewWillLayoutSubviews";
const char* const kZazavViewDidLayoutSubviews = "kZazavViewDidLayoutSubviews";
const char* const kZazavViewWillDisappear = "kZazavViewWillDisappear";
const char* const kZazavViewDidDisappear = "kZazavViewDidDisappear";
const char* const kZazavViewWillAppear = "kZazavViewWillAppear";
const char* const kZazavViewDidAppear = "kZazavViewDidAppear";
const char* const kZazavInterfaceWillChangeOrientation = "kZazavInterfaceWillChangeOrientation";
const char* const kZazavInterfaceDidChangeOrientation = "kZazavInterfaceDidChangeOrientation";

namespace
{
// Subscribes `listener` to `name` when its member is set. The handler reads
// the member at delivery, through a pointer that the centre only follows
// while the listener lives.
template <class L>
void Subscribe(const std::shared_ptr<L>& listener, NotificationHandler L::*member, const char* name)
{
    // An empty member adds no observer, so a handler assigned later is not called until the
    // listener is registered again.
    if (!((*listener).*member))
        return;
    // Capturing the shared_ptr instead would let the stored handler keep its own listener alive,
    // and the listener could then not leave the centre by itself.
    L* raw = listener.get();
    NSNotificationCenter::defaultCenter().addObserver(
        listener,
        [raw, member](const NSNotification& note) {
            // A handler replaced after registration takes effect at the next delivery, and one
            // cleared since then is skipped.
            if (raw->*member)
                (raw->*member)(note);
        },
        name);
}

// These must stay the same names that RegisterViewControllerListener subscribes to: a name added
// there but not here would stay subscribed after UnregisterViewControllerListener.
const char* const kViewNames[] = {kZazavViewWillLayoutSubviews, kZazavViewDidLayoutSubviews,
                                  kZazavViewWillDisappear,      kZazavViewDidDisappear,
                                  kZazavViewWillAppear,         kZazavViewDidAppear,
                                  kZazavInterfaceWillChangeOrientation, kZazavInterfaceDidChangeOrientation};
} // namespace

void RegisterLifeCycleListener(const std::shared_ptr<LifeCycleListener>& l)
{
    if (!l)
        return;
    using L = LifeCycleListener;
    Subscribe<L>(l, &L::didFinishLaunching, UIApplicationDidFinishLaunchingNotification);
    Subscribe<L>(l, &L::didBecomeActive, UIApplicationDidBecomeActiveNotification);
    Subscribe<L>(l, &L::willResignActive, UIApplicationWillResignActiveNotification);
    Subscribe<L>(l, &L::didEnterBackground, UIApplicationDidEnterBackgroundNotification);
    Subscribe<L>(l, &L::willEnterForeground, UIApplicationWillEnterForegroundNotification);
    Subscribe<L>(l, &L::willTerminate, UIApplicationWillTerminateNotification);
}

void RegisterAppDelegateListener(const std::shared_ptr<AppDelegateListener>& l)
{
    if (!l)
        return;
    // The inherited handlers are subscribed here too, so the caller does not need a
    // RegisterLifeCycleListener call of its own for the same object.
    RegisterLifeCycleListener(l);
    using L = AppDelegateListener;
    Subscribe<L>(l, &L::didRegisterForRemoteNotificationsWithDeviceToken,
                 kZazavDidRegisterForRemoteNotificationsWithDeviceToken);
    Subscribe<L>(l, &L::didFailToRegisterForRemoteNotificationsWithError,
                 kZazavDidFailToRegisterForRemoteNotificationsWithError);
    Subscribe<L>(l, &L::didReceiveRemoteNotification, kZazavDidReceiveRemoteNotification);
    Subscribe<L>(l, &L::didReceiveLocalNotification, kZazavDidReceiveLocalNotification);
    Subscribe<L>(l, &L::onOpenURL, kZazavOnOpenURL);
    Subscribe<L>(l, &L::applicationDidReceiveMemoryWarning, UIApplicationDidReceiveMemoryWarningNotification);
    Subscribe<L>(l, &L::applicationSignificantTimeChange, UIApplicationSignificantTimeChangeNotification);
    Subscribe<L>(l, &L::applicationWillChangeStatusBarFrame, UIApplicationWillChangeStatusBarFrameNotification);
    Subscribe<L>(l, &L::applicationWillChangeStatusBarOrientation,
                 UIApplicationWillChangeStatusBarOrientationNotification);
}

void RegisterViewControllerListener(const std::shared_ptr<ZazavViewControllerListener>& l)
{
    if (!l)
        return;
    using L = ZazavViewControllerListener;
    Subscribe<L>(l, &L::viewWillLayoutSubviews, kZazavViewWillLayoutSubviews);
    Subscribe<L>(l, &L::viewDidLayoutSubviews, kZazavViewDidLayoutSubviews);
    Subscribe<L>(l, &L::viewWillDisappear, kZazavViewWillDisappear);
    Subscribe<L>(l, &L::viewDidDisappear, kZazavViewDidDisappear);
    Subscribe<L>(l, &L::viewWillAppear, kZazavViewWillAppear);
    Subscribe<L>(l, &L::viewDidAppear, kZazavViewDidAppear);
    Subscribe<L>(l, &L::interfaceWillChangeOrientation, kZazavInterfaceWillChangeOrientation);
    Subscribe<L>(l, &L::interfaceDidChangeOrientation, kZazavInterfaceDidChangeOrientation);
}

void UnregisterViewControllerListener(const std::shared_ptr<ZazavViewControllerListener>& l)
{
    if (!l)
        return;
    // Removal goes name by name, so subscriptions the same object holds to other notifications
    // stay in place. UnregisterListener is the call that drops them all.
    for (const char* name : kViewNames)
        NSNotificationCenter::defaultCenter().removeObserver(l.get(), name);
}

void UnregisterListener(const std::shared_ptr<NSObject>& listener)
{
    if (listener)
        NSNotificationCenter::defaultCenter().removeObserver(listener.get());
}

void RenderPluginDelegate::mainDisplayInited(ZazavDisplaySurfaceBase* surface)
{
    mainDisplaySurface = surface;
    // shared_from_this requires that a shared_ptr already owns the delegate, so this method cannot
    // be called from a constructor or on a stack object. Handlers still empty at this point are
    // not subscribed.
    RegisterLifeCycleListener(std::static_pointer_cast<LifeCycleListener>(shared_from_this()));
}

RenderPluginArrayDelegate::RenderPluginArrayDelegate()
{
    // Each forwarder walks its own copy of the array: a delegate that changes
    // the array during the walk does not pull elements from under it.
    auto forward = [this](NotificationHandler LifeCycleListener::*member) {
        // The closure holds this object's address, not its array: delegates added after
        // construction are reached, but a copied array delegate's handlers would still walk the
        // original's array.
        return [this, member](const NSNotification& note) {
            // The copy shares ownership of the delegates, so one removed during the walk stays
            // alive and still gets this call, while one added waits for the next.
            auto delegates = delegateArray;
            for (const auto& d : delegates)
                if (d && (*d).*member)
                    ((*d).*member)(note);
        };
    };
    // These are set even while the array is empty, because Subscribe passes over empty members
    // when mainDisplayInited registers this object. Whether a delegate answers is decided at each
    // delivery instead.
    didBecomeActive = forward(&LifeCycleListener::didBecomeActive);
    willResignActive = forward(&LifeCycleListener::willResignActive);
    didEnterBackground = forward(&LifeCycleListener::didEnterBackground);
    willEnterForeground = forward(&LifeCycleListener::willEnterForeground);
    willTerminate = forward(&LifeCycleListener::willTerminate);
    // The surface hooks are plain callbacks, not notifications, so they are called directly and
    // need no registration. Each delegate gets the same params pointer, so a later one sees what
    // an earlier one changed.
    onBeforeMainDisplaySurfaceRecreate = [this](RenderingSurfaceParams* params) {
        auto delegates = delegateArray;
        for (const auto& d : delegates)
            if (d && d->onBeforeMainDisplaySurfaceRecreate)
                d->onBeforeMainDisplaySurfaceRecreate(params);
    };
    onAfterMainDisplaySurfaceRecreate = [this] {
        auto delegates = delegateArray;
        for (const auto& d : delegates)
            if (d && d->onAfterMainDisplaySurfaceRecreate)
                d->onAfterMainDisplaySurfaceRecreate();
    };
    onFrameResolved = [this] {
        auto delegates = delegateArray;
        for (const auto& d : delegates)
            if (d && d->onFrameResolved)
                d->onFrameResolved();
    };
}

void RenderPluginArrayDelegate::mainDisplayInited(ZazavDisplaySurfaceBase* surface)
{
    // The base call comes first, so the array has its own surface stored and is registered before
    // any delegate runs. A delegate added to the array afterwards is not told of the surface by
    // this class.
    RenderPluginDelegate::mainDisplayInited(surface);
    auto delegates = delegateArray;
    for (const auto& d : delegates)
        if (d)
            d->mainDisplayInited(surface);
}
