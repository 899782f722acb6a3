/*
 * Implements dates, time zones, calendars and local notifications, and plays the system's part in
 * scheduling and remote registration. Availability follows the device profile's system version,
 * through the class registry and through the responds methods. Scheduled notifications are copied
 * on the way in and on the way out, so the stored list changes only through the service's own
 * methods. A registration call records the request, then queues the scripted answer on the main
 * run loop, and from there it reaches the application's delegate. The answer has to be set before
 * the registration call, as it is read at that moment.
 */
#include "platform/ios/LocalNotifications.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <sys/stat.h>

#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostApplication.h"

const char* const NSGregorianCalendar = "gregorian";
const char* const NSBuddhistCalendar = "buddhist";
const char* const NSChineseCalendar = "chinese";
const char* const NSHebrewCalendar = "hebrew";
const char* const NSIslamicCalendar = "islamic";
const char* const NSIslamicCivilCalendar = "islamic-civil";
const char* const NSJapaneseCalendar = "japanese";
const char* const NSRepublicOfChinaCalendar = "roc";
const char* const NSPersianCalendar = "persian";
const char* const NSIndianCalendar = "indian";
const char* const NSISO8601Calendar = "iso8601";

namespace
{
std::string g_CurrentCalendar = NSGregorianCalendar;

bool SystemAtLeast(const char* version)
{
    // The profile is read on each call, so the responds methods follow a changed profile at once,
    // while the class registry changes only when RegisterNotificationClasses runs again.
    return CompareVersions(GetDeviceProfile().systemVersion, version) >= 0;
}
} // namespace

std::string NSDate::description() const
{
    // Rounds down rather than toward zero, so half a second before 1970 prints as 23:59:59 of the
    // day before, not as midnight.
    const double unixSeconds = std::floor(timeIntervalSince1970());
    const time_t t = time_t(unixSeconds);
    struct tm parts = {};
    // Converts in UTC whatever the host's local zone is, which is what makes the fixed "+0000"
    // below true.
    gmtime_r(&t, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

std::shared_ptr<NSTimeZone> NSTimeZone::timeZoneWithName(const std::string& name)
{
    // Accepted before the file lookup, so these two work on a host with no time-zone database.
    if (name == "UTC" || name == "GMT")
        return std::make_shared<NSTimeZone>(name);
    // Names of the time-zone database only: no absolute paths, no way up.
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos)
        return nullptr;
    struct stat info;
    const std::string path = "/usr/share/zoneinfo/" + name;
    // Names may contain a slash, as in "Europe/Paris". A bare "Europe" is a directory and is
    // refused by the regular-file test.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    return std::make_shared<NSTimeZone>(name);
}

std::shared_ptr<NSCalendar> NSCalendar::initWithCalendarIdentifier(const std::string& identifier)
{
    static const char* const known[] = {NSGregorianCalendar,    NSBuddhistCalendar,     NSChineseCalendar,
                                        NSHebrewCalendar,       NSIslamicCalendar,      NSIslamicCivilCalendar,
                                        NSJapaneseCalendar,     NSRepublicOfChinaCalendar, NSPersianCalendar,
                                        NSIndianCalendar,       NSISO8601Calendar};
    // The match is exact and case-sensitive: "gregorian" gives a calendar, "Gregorian" gives null.
    for (const char* k : known)
        if (identifier == k)
            return std::make_shared<NSCalendar>(identifier);
    return nullptr;
}

std::shared_ptr<NSCalendar> NSCalendar::currentCalendar()
{
    return std::make_shared<NSCalendar>(g_CurrentCalendar);
}

void SetHostCurrentCalendar(const std::string& identifier)
{
    // Stored without the check that initWithCalendarIdentifier makes. Calendars already handed out
    // keep their old identifier.
    g_CurrentCalendar = identifier;
}

std::shared_ptr<UILocalNotification> UILocalNotification::New()
{
    return As<UILocalNotification>(MakeHostObject("UILocalNotification"));
}

std::shared_ptr<UILocalNotification> UILocalNotification::copy() const
{
    // Copies member by member. Numbers and flags become separate, while dates, texts, calendar and
    // user info are shared pointers to the same objects. Giving the original a new alertBody
    // leaves the copy alone; changing a shared object in place would show in both.
    return std::make_shared<UILocalNotification>(*this);
}

std::shared_ptr<NSString> UILocalNotificationDefaultSoundName()
{
    if (!HostClassExists("UILocalNotification"))
        return nullptr;
    return std::make_shared<NSString>("UILocalNotificationDefaultSoundName");
}

std::shared_ptr<UIUserNotificationSettings> UIUserNotificationSettings::settingsForTypes(uint32_t types, const id&)
{
    if (!HostClassExists("UIUserNotificationSettings"))
        return nullptr;
    return std::make_shared<UIUserNotificationSettings>(types);
}

void RegisterNotificationClasses()
{
    // The else branches matter when this runs again after a switch to an older profile: they
    // remove what an earlier run registered. On system 7.1 the local-notification class is present
    // and the settings class is absent.
    if (SystemAtLeast("4.0"))
        RegisterHostClass("UILocalNotification", [] { return id(std::make_shared<UILocalNotification>()); });
    else
        UnregisterHostClass("UILocalNotification");
    if (SystemAtLeast("8.0"))
        RegisterHostClass("UIUserNotificationSettings",
                          [] { return id(std::make_shared<UIUserNotificationSettings>()); });
    else
        UnregisterHostClass("UIUserNotificationSettings");
}

// ---- the application's facilities ----

HostNotificationServices& HostNotificationServices::shared()
{
    static HostNotificationServices services;
    return services;
}

void HostNotificationServices::scheduleLocalNotification(const std::shared_ptr<UILocalNotification>& notification)
{
    // Keeps a copy, so the caller can reuse or edit its object after scheduling. Null is ignored.
    if (notification != nullptr)
        m_Scheduled.push_back(notification->copy());
}

void HostNotificationServices::cancelLocalNotification(const std::shared_ptr<UILocalNotification>& notification)
{
    if (notification == nullptr)
        return;
    // The system matches by content; the fire date and body identify one here.
    auto same = [&](const std::shared_ptr<UILocalNotification>& n) {
        // A missing body becomes a one-character marker, so it does not match a body that is
        // present but empty.
        auto text = [](const std::shared_ptr<NSString>& s) { return s ? s->str() : std::string("\x01"); };
        const double a = n->fireDate ? n->fireDate->timeIntervalSinceReferenceDate() : -1.0;
        const double b = notification->fireDate ? notification->fireDate->timeIntervalSinceReferenceDate() : -1.0;
        // Other fields, user info among them, play no part. Two notifications without a fire date
        // agree on the date, so the body decides.
        return a == b && text(n->alertBody) == text(notification->alertBody);
    };
    // Removes each match, not just the first: scheduling the same notification twice and
    // cancelling it once leaves none.
    m_Scheduled.erase(std::remove_if(m_Scheduled.begin(), m_Scheduled.end(), same), m_Scheduled.end());
}

void HostNotificationServices::cancelAllLocalNotifications()
{
    // Counts the request even when nothing was scheduled.
    ++cancelAllCount;
    m_Scheduled.clear();
}

bool HostNotificationServices::respondsToScheduledLocalNotifications() const
{
    return SystemAtLeast("4.0");
}

std::vector<std::shared_ptr<UILocalNotification>> HostNotificationServices::scheduledLocalNotifications() const
{
    std::vector<std::shared_ptr<UILocalNotification>> out;
    // Hands out copies, so assigning to the fields of a result does not alter what is scheduled.
    // To change the schedule, pass the list to setScheduledLocalNotifications.
    for (const auto& n : m_Scheduled)
        out.push_back(n->copy());
    return out;
}

bool HostNotificationServices::respondsToRegisterForRemoteNotifications() const
{
    return SystemAtLeast("8.0");
}

void HostNotificationServices::registerUserNotificationSettings(
    const std::shared_ptr<UIUserNotificationSettings>& settings)
{
    // Only the type bits are recorded; the settings object is not kept. Each call adds an entry,
    // repeated values included.
    if (settings != nullptr)
        registeredSettingsTypes.push_back(settings->types());
}

void HostNotificationServices::registerForRemoteNotifications()
{
    ++remoteRegistrations;
    AnswerRegistration();
}

void HostNotificationServices::registerForRemoteNotificationTypes(uint32_t types)
{
    // The older call keeps its type bits in its own list and leaves remoteRegistrations alone, so
    // the two registration models can be told apart. Both share the same scripted answer.
    olderRegistrations.push_back(types);
    AnswerRegistration();
}

void HostNotificationServices::AnswerRegistration()
{
    if (answerError != nullptr)
    {
        // The lambda holds its own pointer, so a Reset or a new answer before the run loop gets to
        // it does not change this delivery. Queuing also keeps the delegate from being called from
        // within the registration call.
        auto error = answerError;
        HostRunLoop::main().DispatchAsync([error] { HostDeliverRegistrationError(error); });
    }
    else if (answerToken != nullptr)
    {
        // Copies the bytes into a new object, so the delegate never receives answerToken itself.
        auto token = std::make_shared<NSData>(std::vector<uint8_t>(answerToken->bytes(),
                                                                  answerToken->bytes() + answerToken->length()));
        HostRunLoop::main().DispatchAsync([token] { HostDeliverDeviceToken(token); });
    }
}

void HostNotificationServices::Reset()
{
    // Clears the scripted answers and the records, but does not withdraw an answer already queued
    // on the run loop. The current calendar is outside this object and keeps its value.
    answerToken.reset();
    answerError.reset();
    registeredSettingsTypes.clear();
    remoteRegistrations = 0;
    olderRegistrations.clear();
    cancelAllCount = 0;
    applicationIconBadgeNumber = 0;
    scheduledListAssignments = 0;
    m_Scheduled.clear();
}

// ---- deliveries ----

void HostDeliverLocalNotification(const std::shared_ptr<UILocalNotification>& notification)
{
    UIApplication& app = UIApplication::sharedApplication();
    // Without a delegate the notification is dropped; nothing holds it for later.
    if (auto delegate = app.delegate())
        delegate->didReceiveLocalNotification(app, notification);
}

void HostDeliverRemoteNotification(const std::shared_ptr<NSDictionary>& payload)
{
    UIApplication& app = UIApplication::sharedApplication();
    if (auto delegate = app.delegate())
        delegate->didReceiveRemoteNotification(app, payload);
}

void HostDeliverRemoteNotificationForFetch(const std::shared_ptr<NSDictionary>& payload,
                                           std::function<void(int)> handler)
{
    UIApplication& app = UIApplication::sharedApplication();
    // The cast gives null both for a missing delegate and for one without the remote interface.
    // Both take the plain path, which checks for a delegate again. The cast finds the interface,
    // not an override: a delegate that derives from it and keeps the empty default does not get
    // the plain call instead.
    if (auto* delegate = dynamic_cast<UIApplicationRemoteNotificationDelegate*>(app.delegate().get()))
        delegate->didReceiveRemoteNotificationWithFetchHandler(app, payload, std::move(handler));
    else
        HostDeliverRemoteNotification(payload);
}

void HostDeliverDeviceToken(const std::shared_ptr<NSData>& token)
{
    UIApplication& app = UIApplication::sharedApplication();
    // A delegate that does not derive from the remote interface never hears of the token, and no
    // other method is tried.
    if (auto* delegate = dynamic_cast<UIApplicationRemoteNotificationDelegate*>(app.delegate().get()))
        delegate->didRegisterForRemoteNotificationsWithDeviceToken(app, token);
}

void HostDeliverRegistrationError(const std::shared_ptr<NSError>& error)
{
    UIApplication& app = UIApplication::sharedApplication();
    if (auto* delegate = dynamic_cast<UIApplicationRemoteNotificationDelegate*>(app.delegate().get()))
        delegate->didFailToRegisterForRemoteNotificationsWithError(app, error);
}

void HostNotificationServices::setScheduledLocalNotifications(
    const std::vector<std::shared_ptr<UILocalNotification>>& list)
{
    // Counted apart from cancelAllCount, so replacing the list with an empty one is not recorded
    // as a cancel-all.
    ++scheduledListAssignments;
    m_Scheduled.clear();
    // Keeps the given order and skips nulls: a list of one notification, a null and another leaves
    // two copies scheduled.
    for (const auto& n : list)
        if (n)
            m_Scheduled.push_back(n->copy());
}
