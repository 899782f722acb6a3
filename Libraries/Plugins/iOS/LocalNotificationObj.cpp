/*
 * Schedules, finds and cancels local notifications for scripts and sets the icon badge. The shared
 * object is made on first use and at once observes the shell's received-notification notice, whose
 * handler sets the badge to 0. Scheduling stores the caller's identifier in the notification's
 * userInfo, and cancelling by id searches the scheduled list for it. That list and the badge
 * number belong to HostNotificationServices and not to this object, so ResetShared leaves them
 * alone.
 */
#include "Libraries/Plugins/iOS/LocalNotificationObj.h"

#include <cstdlib>

#include "Classes/LifeCycleListener.h"
#include "Libraries/Plugins/iOS/PluginEntryPoints.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/NotificationCenter.h"
#include "platform/ios/UIAlertView.h"

namespace
{
std::shared_ptr<LocalNotificationObj> g_Shared;

// The platform's calendar-unit flags.
constexpr uint64_t kUnitYear = 4, kUnitMonth = 8, kUnitDay = 16, kUnitHour = 32, kUnitMinute = 64;

// The text's leading integer, as the platform's integerValue reads it (0 when none).
int64_t IntegerValue(const std::string& text)
{
    // "3 new" gives 3, while "new" and an empty text give 0; a number too large stops at the
    // 64-bit limit.
    return std::strtoll(text.c_str(), nullptr, 10);
}

double Now()
{
    return HostRunLoop::main().Now();
}
} // namespace

std::shared_ptr<LocalNotificationObj> LocalNotificationObj::Shared()
{
    if (!g_Shared)
    {
        g_Shared = std::make_shared<LocalNotificationObj>();
        // init calls shared_from_this, which works only once a shared_ptr owns the object, so it
        // cannot move into the constructor.
        g_Shared->init();
    }
    return g_Shared;
}

void LocalNotificationObj::ResetShared()
{
    // The handler holds a bare pointer to the object, so it is taken off the centre before the
    // object goes.
    if (g_Shared)
        NSNotificationCenter::defaultCenter().removeObserver(g_Shared.get());
    g_Shared.reset();
}

void LocalNotificationObj::init()
{
    NSLog("Subscibing for AppDelegateListener: kZazavDidReceiveLocalNotification");
    // The centre holds the observer weakly; the handler must not own it.
    LocalNotificationObj* self = this;
    NSNotificationCenter::defaultCenter().addObserver(
        shared_from_this(), [self](const NSNotification& n) { self->handleLocalNotificationEvent(n); },
        kZazavDidReceiveLocalNotification);
}

void LocalNotificationObj::handleLocalNotificationEvent(const NSNotification&)
{
    NSLog("handleLocalNotificationEvent My");
    applicationIconBadgeNumber(0);
}

uint64_t LocalNotificationObj::RepeatIntervalForUnit(int32_t unit)
{
    switch (unit)
    {
    case 0: return kUnitMinute;
    case 1: return kUnitHour;
    case 2: return kUnitDay;
    case 3: return kUnitMonth;
    case 4: return kUnitYear;
    default: return kUnitDay;
    }
}

void LocalNotificationObj::setUpLocalNotification(const std::string& identifier, const std::string& alertTitle,
                                                  const std::string& alertBody, const std::string& badgeNumber,
                                                  const std::string& soundName, bool repeats, int32_t repeatUnit,
                                                  int64_t seconds)
{
    HostNotificationServices& app = HostNotificationServices::shared();
    NSLog("Ask for permition");
    // Permission is asked for on each scheduling, and the code goes on without waiting for the
    // user's reply.
    if (app.respondsToRegisterForRemoteNotifications())
        if (auto settings = UIUserNotificationSettings::settingsForTypes(6, nullptr))
            app.registerUserNotificationSettings(settings);
    NSLog("Start setUpLocalNotification");
    auto n = UILocalNotification::New();
    if (!n)
        return;
    n->timeZone = NSTimeZone::timeZoneWithName("UTC");
    n->alertTitle = std::make_shared<NSString>(alertTitle);
    n->alertBody = std::make_shared<NSString>(alertBody);
    // The delay counts from the main run loop's clock, which must run on the reference-date scale:
    // at 1000 with 60 seconds, the notification fires at 1060.
    n->fireDate = NSDate::dateWithTimeIntervalSinceReferenceDate(Now() + static_cast<double>(seconds));
    if (repeats)
    {
        NSLog("Repeating unit %d", repeatUnit);
        n->repeatInterval = RepeatIntervalForUnit(repeatUnit);
    }
    NSLog("Sound name: %@", soundName.c_str());
    if (soundName.empty())
        n->soundName = UILocalNotificationDefaultSoundName();
    else
    {
        // Callers pass the bare name: "ding" becomes "Data/Raw/ding.wav".
        std::string path = std::string(kSoundFolder) + soundName + kSoundSuffix;
        n->soundName = std::make_shared<NSString>(path);
        NSLog("Sound name: %@", path.c_str());
    }
    NSLog("Badge number string: %@", badgeNumber.c_str());
    int64_t badge = IntegerValue(badgeNumber);
    // Zero, a negative number or text without a leading number leaves the notification's badge
    // unset.
    if (badge > 0)
    {
        NSLog("Set badge number: %@", badgeNumber.c_str());
        n->applicationIconBadgeNumber = badge;
    }
    auto info = std::make_shared<NSDictionary>();
    info->setObject(kIdKey, std::make_shared<NSString>(identifier));
    // getNotificationById can find the notification only through this entry.
    n->userInfo = info;
    app.scheduleLocalNotification(n);
    NSLog("Finish setUpLocalNotification");
}

// Notifications without the key, or with a value that is not a string, are passed over. Scheduling
// does not check that identifiers are unique; among duplicates the first in the list is taken, so
// one cancel call removes one of them.
std::shared_ptr<UILocalNotification> LocalNotificationObj::getNotificationById(const std::string& identifier)
{
    for (const auto& n : HostNotificationServices::shared().scheduledLocalNotifications())
    {
        if (!n->userInfo)
            continue;
        auto value = std::dynamic_pointer_cast<NSString>(n->userInfo->objectForKey(kIdKey));
        if (value && value->str() == identifier)
            return n;
    }
    return nullptr;
}

void LocalNotificationObj::cancelNotificationById(const std::string& identifier)
{
    NSLog("Cancel notification by id: ");
    NSLog("%@", identifier.c_str());
    // An unknown identifier changes neither the list nor the badge.
    if (auto n = getNotificationById(identifier))
    {
        minusApplicationIconBadgeNumber(1);
        HostNotificationServices::shared().cancelLocalNotification(n);
    }
}

void LocalNotificationObj::cancelAllNotification()
{
    NSLog("cancelAllNotification");
    applicationIconBadgeNumber(0);
    HostNotificationServices::shared().cancelAllLocalNotifications();
}

void LocalNotificationObj::clearAllNotification()
{
    NSLog("clearAllNotification");
    applicationIconBadgeNumber(0);
    HostNotificationServices& app = HostNotificationServices::shared();
    // Assigning the list to itself keeps every scheduled notification.
    app.setScheduledLocalNotifications(app.scheduledLocalNotifications());
}

void LocalNotificationObj::applicationIconBadgeNumber(int32_t number)
{
    HostNotificationServices::shared().applicationIconBadgeNumber = number;
}

void LocalNotificationObj::minusApplicationIconBadgeNumber(int32_t n)
{
    int64_t& badge = HostNotificationServices::shared().applicationIconBadgeNumber;
    // The badge stops at 0: 5 less 3 gives 2, but 1 less 3 gives 0.
    badge = badge < n ? 0 : badge - n;
}

void LocalNotificationObj::showToast(const std::string& text)
{
    auto alert = std::make_shared<UIAlertView>();
    alert->message = std::make_shared<NSString>(text);
    alert->backgroundColor = "red";
    alert->show();
    // The delayed call holds the alert, which keeps it alive after this method returns until it is
    // dismissed two seconds later.
    HostRunLoop::main().PerformAfterDelay(2.0, [alert] { alert->dismissWithClickedButtonIndex(0, true); });
}

extern "C" void* _GetLocalNotificationObj(void)
{
    // The pointer is borrowed: the shared instance stays the owner, so the caller must not free
    // it, and it ends with ResetShared.
    return LocalNotificationObj::Shared().get();
}

extern "C" void _ClearAllLocalNotifications(void)
{
    LocalNotificationObj::Shared()->clearAllNotification();
}
