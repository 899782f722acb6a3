#pragma once

// The notification side of the platform: dates, time zones, calendars and
// errors, the local-notification record ("UILocalNotification", from system
// 4.0), the user-notification settings ("UIUserNotificationSettings", from
// 8.0), and the application's notification facilities (scheduling, remote
// registration). RegisterNotificationClasses puts the two classes into the
// class registry as the device profile's system version allows.
//
// The host records what it was asked to schedule and to register; a remote
// registration is answered on the main queue from the scripted answer
// (token or error), through the delegate's remote-notification methods.
// Deliveries of received notifications come from the test or run scenario
// through HostDeliver*. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ios/HostObjects.h"

class UIApplication;

// A moment as seconds since the reference date 2001-01-01 00:00:00 UTC.
class NSDate final : public NSObject
{
public:
    explicit NSDate(double secondsSinceReferenceDate = 0.0) : m_Seconds(secondsSinceReferenceDate) {}
    const char* ClassName() const override { return "NSDate"; }
    static std::shared_ptr<NSDate> dateWithTimeIntervalSinceReferenceDate(double seconds)
    {
        return std::make_shared<NSDate>(seconds);
    }
    static std::shared_ptr<NSDate> dateWithTimeIntervalSince1970(double seconds)
    {
        return std::make_shared<NSDate>(seconds - kReferenceDateSince1970);
    }
    double timeIntervalSinceReferenceDate() const { return m_Seconds; }
    double timeIntervalSince1970() const { return m_Seconds + kReferenceDateSince1970; }
    // "2001-01-01 00:00:00 +0000"
    std::string description() const;

    static constexpr double kReferenceDateSince1970 = 978307200.0;

private:
    double m_Seconds;
};

class NSTimeZone final : public NSObject
{
public:
    explicit NSTimeZone(std::string name) : m_Name(std::move(name)) {}
    const char* ClassName() const override { return "NSTimeZone"; }
    // Null for a name the system does not know ("UTC", "GMT" and the names of
    // the time-zone database are known; paths are not names).
    static std::shared_ptr<NSTimeZone> timeZoneWithName(const std::string& name);
    const std::string& name() const { return m_Name; }

private:
    std::string m_Name;
};

// Calendar identifiers, as the platform's constants spell them.
extern const char* const NSGregorianCalendar;
extern const char* const NSBuddhistCalendar;
extern const char* const NSChineseCalendar;
extern const char* const NSHebrewCalendar;
extern const char* const NSIslamicCalendar;
extern const char* const NSIslamicCivilCalendar;
extern const char* const NSJapaneseCalendar;
extern const char* const NSRepublicOfChinaCalendar;
extern const char* const NSPersianCalendar;
extern const char* const NSIndianCalendar;
extern const char* const NSISO8601Calendar;

class NSCalendar final : public NSObject
{
public:
    explicit NSCalendar(std::string identifier) : m_Identifier(std::move(identifier)) {}
    const char* ClassName() const override { return "NSCalendar"; }
    // Null for an identifier that is not one of the eleven.
    static std::shared_ptr<NSCalendar> initWithCalendarIdentifier(const std::string& identifier);
    // The device's calendar (SetHostCurrentCalendar; Gregorian by default).
    static std::shared_ptr<NSCalendar> currentCalendar();
    const std::string& calendarIdentifier() const { return m_Identifier; }

private:
    std::string m_Identifier;
};
void SetHostCurrentCalendar(const std::string& identifier);

class NSError final : public NSObject
{
public:
    // A null description makes an error without one.
    explicit NSError(const char* localizedDescription, int64_t code = 1)
        : m_Code(code), m_HasDescription(localizedDescription != nullptr),
          m_Description(localizedDescription != nullptr ? localizedDescription : "")
    {
    }
    const char* ClassName() const override { return "NSError"; }
    static std::shared_ptr<NSError> errorWithDescription(const char* text) { return std::make_shared<NSError>(text); }
    // Null when the error has none.
    std::shared_ptr<NSString> localizedDescription() const
    {
        return m_HasDescription ? std::make_shared<NSString>(m_Description) : nullptr;
    }
    int64_t code() const { return m_Code; }

private:
    int64_t m_Code;
    bool m_HasDescription;
    std::string m_Description;
};

// A local notification. Every property is plain storage; texts are null when
// unset. New instances have a true hasAction and nothing else set.
class UILocalNotification final : public NSObject
{
public:
    const char* ClassName() const override { return "UILocalNotification"; }
    // A new instance through the class registry; null when the class is
    // absent.
    static std::shared_ptr<UILocalNotification> New();
    // A deep enough copy: the user info is shared (immutable once set).
    std::shared_ptr<UILocalNotification> copy() const;

    std::shared_ptr<NSDate> fireDate;
    std::shared_ptr<NSTimeZone> timeZone;
    uint64_t repeatInterval = 0;
    std::shared_ptr<NSCalendar> repeatCalendar;
    std::shared_ptr<NSString> alertTitle; // from system 8.2
    std::shared_ptr<NSString> alertBody;
    std::shared_ptr<NSString> alertAction;
    bool hasAction = true;
    std::shared_ptr<NSString> alertLaunchImage;
    int64_t applicationIconBadgeNumber = 0;
    std::shared_ptr<NSString> soundName;
    std::shared_ptr<NSDictionary> userInfo;
};

// The default sound's name: "UILocalNotificationDefaultSoundName", or null
// when the local-notification class is absent.
std::shared_ptr<NSString> UILocalNotificationDefaultSoundName();

class UIUserNotificationSettings final : public NSObject
{
public:
    explicit UIUserNotificationSettings(uint32_t types = 0) : m_Types(types) {}
    const char* ClassName() const override { return "UIUserNotificationSettings"; }
    // Null when the class is absent; the categories are always none here.
    static std::shared_ptr<UIUserNotificationSettings> settingsForTypes(uint32_t types, const id& categories);
    uint32_t types() const { return m_Types; }

private:
    uint32_t m_Types;
};

// The classes by name: "UILocalNotification" from system 4.0,
// "UIUserNotificationSettings" from 8.0; absent below.
void RegisterNotificationClasses();

// The delegate methods of remote notifications beyond the basic protocol (a
// delegate that implements them derives from this too; the host finds them
// by dynamic cast).
class UIApplicationRemoteNotificationDelegate
{
public:
    virtual ~UIApplicationRemoteNotificationDelegate() = default;
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const std::shared_ptr<NSData>&) {}
    virtual void didFailToRegisterForRemoteNotificationsWithError(UIApplication&, const std::shared_ptr<NSError>&) {}
    // The background-fetch form; the handler takes the fetch result.
    virtual void didReceiveRemoteNotificationWithFetchHandler(UIApplication&, const id& payload,
                                                              std::function<void(int)> handler)
    {
    }
};

// The application's notification facilities (UIApplication's methods of
// that name), with what the host was asked.
class HostNotificationServices
{
public:
    static HostNotificationServices& shared();

    void scheduleLocalNotification(const std::shared_ptr<UILocalNotification>& notification);
    void cancelLocalNotification(const std::shared_ptr<UILocalNotification>& notification);
    void cancelAllLocalNotifications();
    // From system 4.0.
    bool respondsToScheduledLocalNotifications() const;
    // Copies, in scheduling order.
    std::vector<std::shared_ptr<UILocalNotification>> scheduledLocalNotifications() const;

    // The newer registration model (system 8.0 on).
    bool respondsToRegisterForRemoteNotifications() const;
    void registerUserNotificationSettings(const std::shared_ptr<UIUserNotificationSettings>& settings);
    void registerForRemoteNotifications();
    void registerForRemoteNotificationTypes(uint32_t types);

    // The scripted answer to a remote registration: a token, or an error
    // (the error wins when both are set); nothing answers when neither is.
    std::shared_ptr<NSData> answerToken;
    std::shared_ptr<NSError> answerError;

    // What was asked.
    std::vector<uint32_t> registeredSettingsTypes;
    int remoteRegistrations = 0;            // registerForRemoteNotifications
    std::vector<uint32_t> olderRegistrations; // registerForRemoteNotificationTypes:
    int cancelAllCount = 0;
    // The application icon's badge number.
    int64_t applicationIconBadgeNumber = 0;
    // Replaces the scheduled list (the application's setter of the same name).
    void setScheduledLocalNotifications(const std::vector<std::shared_ptr<UILocalNotification>>& list);
    int scheduledListAssignments = 0;

    void Reset();

private:
    void AnswerRegistration();
    std::vector<std::shared_ptr<UILocalNotification>> m_Scheduled;
};

// Deliveries to the application's delegate, as the system makes them.
void HostDeliverLocalNotification(const std::shared_ptr<UILocalNotification>& notification);
void HostDeliverRemoteNotification(const std::shared_ptr<NSDictionary>& payload);
// The fetch form when the delegate has it, else the plain one (the handler
// is then not called).
void HostDeliverRemoteNotificationForFetch(const std::shared_ptr<NSDictionary>& payload,
                                           std::function<void(int)> handler);
void HostDeliverDeviceToken(const std::shared_ptr<NSData>& token);
void HostDeliverRegistrationError(const std::shared_ptr<NSError>& error);
