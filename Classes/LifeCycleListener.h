#pragma once

// Listener protocols: plug-ins and the shell's own components hook into the
// application by registering an object; each method is a nullable member,
// and registration subscribes the listener to exactly the events whose
// member is set at that moment. The notification centre holds listeners
// weakly: a listener that is destroyed leaves the centre by itself.
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "Classes/Zazav/DisplaySurface.h"
#include "platform/ios/NotificationCenter.h"

class LifeCycleListener : public NSObject
{
public:
    NotificationHandler didFinishLaunching;
    NotificationHandler didBecomeActive;
    NotificationHandler willResignActive;
    NotificationHandler didEnterBackground;
    NotificationHandler willEnterForeground;
    NotificationHandler willTerminate;
};

class AppDelegateListener : public LifeCycleListener
{
public:
    NotificationHandler didRegisterForRemoteNotificationsWithDeviceToken;
    NotificationHandler didFailToRegisterForRemoteNotificationsWithError;
    NotificationHandler didReceiveRemoteNotification;
    NotificationHandler didReceiveLocalNotification;
    NotificationHandler onOpenURL;
    NotificationHandler applicationDidReceiveMemoryWarning;
    NotificationHandler applicationSignificantTimeChange;
    NotificationHandler applicationWillChangeStatusBarFrame;
    NotificationHandler applicationWillChangeStatusBarOrientation;
};

class ZazavViewControllerListener : public NSObject
{
public:
    NotificationHandler viewWillLayoutSubviews;
    NotificationHandler viewDidLayoutSubviews;
    NotificationHandler viewWillDisappear;
    NotificationHandler viewDidDisappear;
    NotificationHandler viewWillAppear;
    NotificationHandler viewDidAppear;
    NotificationHandler interfaceWillChangeOrientation;
    NotificationHandler interfaceDidChangeOrientation;
};

// The shell's notification names.
extern const char* const kZazavDidReceiveLocalNotification;
extern const char* const kZazavDidReceiveRemoteNotification;
extern const char* const kZazavDidRegisterForRemoteNotificationsWithDeviceToken;
extern const char* const kZazavDidFailToRegisterForRemoteNotificationsWithError;
extern const char* const kZazavOnOpenURL;
extern const char* const kZazavViewWillLayoutSubviews;
extern const char* const kZazavViewDidLayoutSubviews;
extern const char* const kZazavViewWillDisappear;
extern const char* const kZazavViewDidDisappear;
extern const char* const kZazavViewWillAppear;
extern const char* const kZazavViewDidAppear;
extern const char* const kZazavInterfaceWillChangeOrientation;
extern const char* const kZazavInterfaceDidChangeOrientation;

void RegisterLifeCycleListener(const std::shared_ptr<LifeCycleListener>& listener);
void RegisterAppDelegateListener(const std::shared_ptr<AppDelegateListener>& listener);
void RegisterViewControllerListener(const std::shared_ptr<ZazavViewControllerListener>& listener);
// Removes the listener from the eight view notifications, whatever it answers.
void UnregisterViewControllerListener(const std::shared_ptr<ZazavViewControllerListener>& listener);
// Removes any listener from every notification.
void UnregisterListener(const std::shared_ptr<NSObject>& listener);

// ---- render plug-in delegates ----

// The main display's surface record and the parameters of its re-creation
// (the surfaces themselves come with the display manager).
// Told when the main display's surface is created, re-created and resolved.
// mainDisplayInited is required; the others are optional (nullable).
class RenderPluginDelegate : public LifeCycleListener
{
public:
    // Keeps the surface, then registers itself as a life-cycle listener.
    virtual void mainDisplayInited(ZazavDisplaySurfaceBase* surface);
    std::function<void(RenderingSurfaceParams*)> onBeforeMainDisplaySurfaceRecreate;
    std::function<void()> onAfterMainDisplaySurfaceRecreate;
    std::function<void()> onFrameResolved;

    ZazavDisplaySurfaceBase* mainDisplaySurface = nullptr;
};

// Forwards every call to each delegate of its array that answers it, in
// array order; didFinishLaunching is not forwarded.
class RenderPluginArrayDelegate final : public RenderPluginDelegate
{
public:
    RenderPluginArrayDelegate();
    void mainDisplayInited(ZazavDisplaySurfaceBase* surface) override;
    std::vector<std::shared_ptr<RenderPluginDelegate>> delegateArray;
};
