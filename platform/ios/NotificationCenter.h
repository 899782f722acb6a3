#pragma once

// The default notification centre. Observers are held weakly: the centre
// never keeps a listener alive, and a listener that has been destroyed is
// dropped at the next post instead of being called. Main thread only.

#include <functional>
#include <string>

#include "platform/ios/HostObjects.h"

struct NSNotification
{
    std::string name;
    id object;
    id userInfo;
};

typedef std::function<void(const NSNotification&)> NotificationHandler;

// UIKit's application notifications.
extern const char* const UIApplicationDidFinishLaunchingNotification;
extern const char* const UIApplicationDidBecomeActiveNotification;
extern const char* const UIApplicationWillResignActiveNotification;
extern const char* const UIApplicationDidEnterBackgroundNotification;
extern const char* const UIApplicationWillEnterForegroundNotification;
extern const char* const UIApplicationWillTerminateNotification;
extern const char* const UIApplicationDidReceiveMemoryWarningNotification;
extern const char* const UIApplicationSignificantTimeChangeNotification;
extern const char* const UIApplicationWillChangeStatusBarFrameNotification;
extern const char* const UIApplicationWillChangeStatusBarOrientationNotification;

class NSNotificationCenter
{
public:
    static NSNotificationCenter& defaultCenter();

    // `handler` runs for every notification named `name` (any sender when
    // `object` is null) while `observer` lives. The handler must not own the
    // observer.
    void addObserver(const id& observer, NotificationHandler handler, const std::string& name,
                     const id& object = nullptr);
    void removeObserver(const NSObject* observer, const std::string& name);
    void removeObserver(const NSObject* observer);
    void postNotificationName(const std::string& name, const id& object, const id& userInfo);

    // Live subscriptions of `observer` (all when null), for tests.
    size_t ObserverCount(const NSObject* observer = nullptr);
    void RemoveAll();

private:
    struct Entry
    {
        std::weak_ptr<NSObject> observer;
        const NSObject* key;
        NotificationHandler handler;
        std::string name;
        std::weak_ptr<NSObject> object;
        bool anySender;
    };
    void Prune();
    std::vector<Entry> m_Entries;
};
