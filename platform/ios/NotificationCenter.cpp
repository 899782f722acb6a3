/*
 * Delivers named notifications synchronously: a post returns after its handlers have run, in the
 * order they were added. Subscriptions sit in one list, and those whose observer has died are
 * dropped at each post and each count. Observers are identified by address for removal and
 * counting, and by a weak reference for liveness.
 */
#include "platform/ios/NotificationCenter.h"

#include <algorithm>

// These strings are what posts are matched by. The header's extern declarations give them external
// linkage; a namespace-scope const would otherwise be private to this file.
const char* const UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
const char* const UIApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
const char* const UIApplicationSignificantTimeChangeNotification = "UIApplicationSignificantTimeChangeNotification";
const char* const UIApplicationWillChangeStatusBarFrameNotification = "UIApplicationWillChangeStatusBarFrameNotification";
const char* const UIApplicationWillChangeStatusBarOrientationNotification =
    "UIApplicationWillChangeStatusBarOrientationNotification";

NSNotificationCenter& NSNotificationCenter::defaultCenter()
{
    static auto* center = new NSNotificationCenter();
    return *center;
}

void NSNotificationCenter::addObserver(const id& observer, NotificationHandler handler, const std::string& name,
                                       const id& object)
{
    if (!observer || !handler)
        return;
    // Nothing is merged: adding the same observer and name twice makes its handlers run twice per
    // post. anySender is stored separately because a weak reference to a destroyed sender locks to
    // null just like one that was never set.
    m_Entries.push_back(Entry{observer, observer.get(), std::move(handler), name, object, object == nullptr});
}

void NSNotificationCenter::removeObserver(const NSObject* observer, const std::string& name)
{
    // The key is only compared, never dereferenced, so an observer can remove itself from its
    // destructor, when its weak reference no longer locks. Entries for every sender under this
    // name go.
    std::erase_if(m_Entries, [&](const Entry& e) { return e.key == observer && e.name == name; });
}

void NSNotificationCenter::removeObserver(const NSObject* observer)
{
    std::erase_if(m_Entries, [&](const Entry& e) { return e.key == observer; });
}

void NSNotificationCenter::Prune()
{
    std::erase_if(m_Entries, [](const Entry& e) { return e.observer.expired(); });
}

void NSNotificationCenter::postNotificationName(const std::string& name, const id& object, const id& userInfo)
{
    Prune();
    NSNotification note{name, object, userInfo};
    // A handler may add or remove observers: walk a copy, and skip entries
    // whose observer went away during the walk.
    std::vector<Entry> matching;
    // The copy also fixes the audience: an observer added by a handler during this post first
    // hears the next one.
    for (const Entry& e : m_Entries)
        if (e.name == name && (e.anySender || e.object.lock() == object))
            matching.push_back(e);
    for (const Entry& e : matching)
    {
        // The strong reference keeps the observer alive until its handler returns, even if the
        // handler drops the last other one.
        id alive = e.observer.lock();
        if (!alive)
            continue;
        // Looks in the current list, not the copy, so if A's handler removes B, B is skipped in
        // this same post.
        bool stillSubscribed = std::any_of(m_Entries.begin(), m_Entries.end(), [&](const Entry& x) {
            return x.key == e.key && x.name == e.name;
        });
        if (stillSubscribed)
            e.handler(note);
    }
}

size_t NSNotificationCenter::ObserverCount(const NSObject* observer)
{
    Prune();
    if (observer == nullptr)
        return m_Entries.size();
    return size_t(std::count_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.key == observer; }));
}

void NSNotificationCenter::RemoveAll()
{
    m_Entries.clear();
}
