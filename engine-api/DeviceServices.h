/*
 * Gives scripts the movie player, vibration, device information and notifications of the platform
 * by forwarding to internal call slots. The ICALL lists tie a C++ slot to its script signature,
 * and the methods below them pass their arguments on, turning bool into int32_t and raw arrays
 * into typed ones. A LocalNotification must be constructed before its properties are used, then
 * filled in and handed to NotificationServices to be scheduled. A RemoteNotification is only read.
 * Both are handles whose finalizers call Destroy for the native record.
 */
#pragma once

// The device's platform services: ZazavEngine.iOS.Device, local and remote
// notifications, NotificationServices, and ZazavEngine.Handheld. Everything
// is an internal call into the iOS platform layer; this side owns the
// native notification records (released by the finalizers) and converts
// fire dates between runtime dates and seconds since 2001-01-01 UTC.

#include <cstdint>

#include "engine-api/Color.h"
#include "engine-api/HandleObject.h"
#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptCorlib.h"

namespace script
{
// Only references to the builder appear in this header, so its definition is left to the source
// file.
class ImageBuilder;
}

namespace ZazavEngine
{
// The fixed int32_t type is part of the contract: these values cross the internal call as they
// are, and the registration in the source file repeats the numbers.
enum class FullScreenMovieControlMode : int32_t
{
    Full = 0,
    Minimal = 1,
    CancelOnInput = 2,
    Hidden = 3,
};
// Passed to the platform next to the control mode. The two enums share the number 0 for different
// meanings, so as scoped types they cannot be swapped by mistake in a C++ call.
enum class FullScreenMovieScalingMode : int32_t
{
    None = 0,
    AspectFit = 1,
    AspectFill = 2,
    Fill = 3,
};

class Handheld;
// clang-format off
#define ZZ_HANDHELD_INTERNAL_CALLS(ICALL)                                                                              \
    ICALL(s_INTERNAL_CALL_PlayFullScreenMovie,                                                                         \
          "ZazavEngine.Handheld::INTERNAL_CALL_PlayFullScreenMovie(System.String,ZazavEngine.Color&,"                  \
          "ZazavEngine.FullScreenMovieControlMode,ZazavEngine.FullScreenMovieScalingMode)",                            \
          int32_t(script::String*, Color*, FullScreenMovieControlMode, FullScreenMovieScalingMode))                    \
    ICALL(s_Vibrate, "ZazavEngine.Handheld::Vibrate()", void())
// clang-format on

class Handheld : public script::Object
{
public:
    // Turns the list above into the slots that the methods call by name, such as s_Vibrate.
    ZZ_INTERNAL_CALLS(ZZ_HANDHELD_INTERNAL_CALLS)
    static bool PlayFullScreenMovie(script::String* path, Color bgColor, FullScreenMovieControlMode controlMode,
                                    FullScreenMovieScalingMode scalingMode);
    // Takes no length or strength, and returns nothing by which a caller could tell whether the
    // device did vibrate.
    static void Vibrate() { s_Vibrate(); }
};

// These functions are kept apart per type, so that the caller decides the order in which the types
// enter the image.
void RegisterFullScreenMovieControlMode(script::ImageBuilder& image);
void RegisterFullScreenMovieScalingMode(script::ImageBuilder& image);
void RegisterHandheld(script::ImageBuilder& image);
} // namespace ZazavEngine

namespace ZazavEngine::iOS
{
// The platform's calendar-unit bits (0: no repeat).
enum class CalendarUnit : int32_t
{
    // Each value is a power of two, beginning at 2. Because the enum has a fixed underlying type
    // it can also hold 0, the value for no repeat, though no enumerator names it.
    Era = 2,
    Year = 4,
    Month = 8,
    Day = 16,
    Hour = 32,
    Minute = 64,
    Second = 128,
    Week = 256,
    Weekday = 512,
    WeekdayOrdinal = 1024,
    Quarter = 2048,
};
// Numbered in sequence from 0, so unlike CalendarUnit these are alternatives and must not be
// combined with a bitwise or.
enum class CalendarIdentifier : int32_t
{
    GregorianCalendar = 0,
    BuddhistCalendar = 1,
    ChineseCalendar = 2,
    HebrewCalendar = 3,
    IslamicCalendar = 4,
    IslamicCivilCalendar = 5,
    JapaneseCalendar = 6,
    RepublicOfChinaCalendar = 7,
    PersianCalendar = 8,
    IndianCalendar = 9,
    ISO8601Calendar = 10,
};
// Flags for RegisterForNotifications. Asking for Badge and Alert means 1 | 4 = 5; as this is a
// scoped enum, C++ code has to cast to combine them, while the fixed int32_t type makes the result
// a valid value.
enum class NotificationType : int32_t
{
    None = 0,
    Badge = 1,
    Sound = 2,
    Alert = 4,
};

// A class of static methods only; it holds no handle and so needs no finalizer.
class Device : public script::Object
{
public:
// The macro sits inside the class but, like any macro, is not scoped by it. Its name therefore has
// to be unique in whatever includes this header.
#define ZZ_IOS_DEVICE_INTERNAL_CALLS(ICALL)                                                                            \
    ICALL(s_SetNoBackupFlag, "ZazavEngine.iOS.Device::SetNoBackupFlag(System.String)", void(script::String*))          \
    ICALL(s_get_vendorIdentifier, "ZazavEngine.iOS.Device::get_vendorIdentifier()", script::String*())
    ZZ_INTERNAL_CALLS(ZZ_IOS_DEVICE_INTERNAL_CALLS)
    static void SetNoBackupFlag(script::String* path) { s_SetNoBackupFlag(path); }
    // The string comes from the platform on every read; no copy is kept on this side.
    static script::String* get_vendorIdentifier() { return s_get_vendorIdentifier(); }
};

class LocalNotification;
// clang-format off
#define ZZ_LOCAL_NOTIFICATION_TEXT(ICALL, field)                                                                       \
    ICALL(s_get_##field, "ZazavEngine.iOS.LocalNotification::get_" #field "()", script::String*(LocalNotification*))   \
    ICALL(s_set_##field, "ZazavEngine.iOS.LocalNotification::set_" #field "(System.String)",                           \
          void(LocalNotification*, script::String*))
// The text properties all have the same pair of accessors, so a helper macro writes them. For
// alertBody it yields the slots s_get_alertBody and s_set_alertBody, with the property name pasted
// into both script signatures. A new text property needs one line here, its two methods and its
// registration.
#define ZZ_LOCAL_NOTIFICATION_INTERNAL_CALLS(ICALL)                                                                    \
    ICALL(s_InitWrapper, "ZazavEngine.iOS.LocalNotification::InitWrapper()", void(LocalNotification*))                 \
    ICALL(s_Destroy, "ZazavEngine.iOS.LocalNotification::Destroy()", void(LocalNotification*))                         \
    ICALL(s_GetFireDate, "ZazavEngine.iOS.LocalNotification::GetFireDate()", double(LocalNotification*))               \
    ICALL(s_SetFireDate, "ZazavEngine.iOS.LocalNotification::SetFireDate(System.Double)",                              \
          void(LocalNotification*, double))                                                                            \
    ZZ_LOCAL_NOTIFICATION_TEXT(ICALL, timeZone)                                                                        \
    ZZ_LOCAL_NOTIFICATION_TEXT(ICALL, alertBody)                                                                       \
    ZZ_LOCAL_NOTIFICATION_TEXT(ICALL, alertAction)                                                                     \
    ZZ_LOCAL_NOTIFICATION_TEXT(ICALL, alertLaunchImage)                                                                \
    ZZ_LOCAL_NOTIFICATION_TEXT(ICALL, soundName)                                                                       \
    ICALL(s_get_repeatInterval, "ZazavEngine.iOS.LocalNotification::get_repeatInterval()",                             \
          CalendarUnit(LocalNotification*))                                                                            \
    ICALL(s_set_repeatInterval, "ZazavEngine.iOS.LocalNotification::set_repeatInterval(ZazavEngine.iOS.CalendarUnit)", \
          void(LocalNotification*, CalendarUnit))                                                                      \
    ICALL(s_get_repeatCalendar, "ZazavEngine.iOS.LocalNotification::get_repeatCalendar()",                             \
          CalendarIdentifier(LocalNotification*))                                                                      \
    ICALL(s_set_repeatCalendar,                                                                                        \
          "ZazavEngine.iOS.LocalNotification::set_repeatCalendar(ZazavEngine.iOS.CalendarIdentifier)",                 \
          void(LocalNotification*, CalendarIdentifier))                                                                \
    ICALL(s_get_hasAction, "ZazavEngine.iOS.LocalNotification::get_hasAction()", int32_t(LocalNotification*))          \
    ICALL(s_set_hasAction, "ZazavEngine.iOS.LocalNotification::set_hasAction(System.Boolean)",                         \
          void(LocalNotification*, int32_t))                                                                           \
    ICALL(s_get_applicationIconBadgeNumber, "ZazavEngine.iOS.LocalNotification::get_applicationIconBadgeNumber()",     \
          int32_t(LocalNotification*))                                                                                 \
    ICALL(s_set_applicationIconBadgeNumber,                                                                            \
          "ZazavEngine.iOS.LocalNotification::set_applicationIconBadgeNumber(System.Int32)",                           \
          void(LocalNotification*, int32_t))                                                                           \
    ICALL(s_get_defaultSoundName, "ZazavEngine.iOS.LocalNotification::get_defaultSoundName()", script::String*())      \
    ICALL(s_get_userInfo, "ZazavEngine.iOS.LocalNotification::get_userInfo()", script::Object*(LocalNotification*))    \
    ICALL(s_set_userInfo, "ZazavEngine.iOS.LocalNotification::set_userInfo(System.Collections.IDictionary)",           \
          void(LocalNotification*, script::Object*))
// clang-format on

class LocalNotification : public HandleObject
{
public:
    // The instance slots take the object as an explicit first argument, which is why the methods
    // below pass this. The default sound name is the exception, being static.
    ZZ_INTERNAL_CALLS(ZZ_LOCAL_NOTIFICATION_INTERNAL_CALLS)
    // 2001-01-01 00:00:00 UTC in ticks since 0001-01-01: the platform's reference date.
    static constexpr int64_t kReferenceDateTicks = 631139040000000000;

    // Passes a dying object to the shared collector hook, the same one that the other handle
    // classes use.
    ~LocalNotification() override { engine_api::FinalizeFromCollector(*this); }
    // For C++ callers: allocates and constructs in one step. The result is a runtime object owned
    // by the collector, so it is not to be deleted.
    static LocalNotification* New();
    // Must run before any property is used, because the accessors work on the native record behind
    // the handle.
    void Construct() { s_InitWrapper(this); }
    void Finalize();

    // Unspecified kind, its clock value UTC. ArgumentOutOfRangeException
    // when the seconds lie outside the runtime's dates.
    script::DateTime get_fireDate();
    // An unspecified date is taken as local time.
    void set_fireDate(script::DateTime value);
    // A plain string in both directions; nothing here checks that it names a known zone.
    script::String* get_timeZone() { return s_get_timeZone(this); }
    void set_timeZone(script::String* value) { s_set_timeZone(this, value); }
    // Holds the unit after which the notification fires again, as a CalendarUnit value: Day, for
    // example, crosses as 16.
    CalendarUnit get_repeatInterval() { return s_get_repeatInterval(this); }
    void set_repeatInterval(CalendarUnit value) { s_set_repeatInterval(this, value); }
    // The calendar is kept apart from the interval, so setting one leaves the call for the other
    // untouched.
    CalendarIdentifier get_repeatCalendar() { return s_get_repeatCalendar(this); }
    void set_repeatCalendar(CalendarIdentifier value) { s_set_repeatCalendar(this, value); }
    // Like the other text accessors, this keeps no managed copy. A read asks the platform again,
    // so two reads need not give the same string object.
    script::String* get_alertBody() { return s_get_alertBody(this); }
    void set_alertBody(script::String* value) { s_set_alertBody(this, value); }
    script::String* get_alertAction() { return s_get_alertAction(this); }
    void set_alertAction(script::String* value) { s_set_alertAction(this, value); }
    // The platform answers with an int32_t, so any nonzero value is taken as true.
    bool get_hasAction() { return s_get_hasAction(this) != 0; }
    // Sends exactly 1 or 0, the form in which the slot's type carries a System.Boolean.
    void set_hasAction(bool value) { s_set_hasAction(this, value ? 1 : 0); }
    script::String* get_alertLaunchImage() { return s_get_alertLaunchImage(this); }
    void set_alertLaunchImage(script::String* value) { s_set_alertLaunchImage(this, value); }
    // Passed through as a signed number, without a range check on this side.
    int32_t get_applicationIconBadgeNumber() { return s_get_applicationIconBadgeNumber(this); }
    void set_applicationIconBadgeNumber(int32_t value) { s_set_applicationIconBadgeNumber(this, value); }
    script::String* get_soundName() { return s_get_soundName(this); }
    void set_soundName(script::String* value) { s_set_soundName(this, value); }
    // Static, as it belongs to the platform and not to one notification; its value can be given to
    // set_soundName.
    static script::String* get_defaultSoundName() { return s_get_defaultSoundName(); }
    // Typed as a plain object in C++, although the setter's script signature asks for a
    // System.Collections.IDictionary. C++ code that uses the result has to treat it as that
    // interface.
    script::Object* get_userInfo() { return s_get_userInfo(this); }
    // The parameter type does not enforce the dictionary, so a C++ caller must pass an object that
    // implements IDictionary.
    void set_userInfo(script::Object* value) { s_set_userInfo(this, value); }
};

class RemoteNotification;
// clang-format off
#define ZZ_REMOTE_NOTIFICATION_INTERNAL_CALLS(ICALL)                                                                   \
    ICALL(s_Destroy, "ZazavEngine.iOS.RemoteNotification::Destroy()", void(RemoteNotification*))                       \
    ICALL(s_get_alertBody, "ZazavEngine.iOS.RemoteNotification::get_alertBody()", script::String*(RemoteNotification*))\
    ICALL(s_get_hasAction, "ZazavEngine.iOS.RemoteNotification::get_hasAction()", int32_t(RemoteNotification*))        \
    ICALL(s_get_applicationIconBadgeNumber, "ZazavEngine.iOS.RemoteNotification::get_applicationIconBadgeNumber()",   \
          int32_t(RemoteNotification*))                                                                                \
    ICALL(s_get_soundName, "ZazavEngine.iOS.RemoteNotification::get_soundName()", script::String*(RemoteNotification*))\
    ICALL(s_get_userInfo, "ZazavEngine.iOS.RemoteNotification::get_userInfo()", script::Object*(RemoteNotification*))
// clang-format on

class RemoteNotification : public HandleObject
{
public:
    // The list has getters and Destroy but no InitWrapper: the record is not created from this
    // side.
    ZZ_INTERNAL_CALLS(ZZ_REMOTE_NOTIFICATION_INTERNAL_CALLS)
    ~RemoteNotification() override { engine_api::FinalizeFromCollector(*this); }
    // Calls the class's own Destroy slot, which is separate from the one of LocalNotification
    // although both have the same name.
    void Finalize();
    script::String* get_alertBody() { return s_get_alertBody(this); }
    // Converted from int32_t in the same way as for a local notification.
    bool get_hasAction() { return s_get_hasAction(this) != 0; }
    // Reads the number carried by this notification; it does not change the application's badge.
    int32_t get_applicationIconBadgeNumber() { return s_get_applicationIconBadgeNumber(this); }
    script::String* get_soundName() { return s_get_soundName(this); }
    // An untyped object, as in LocalNotification, but without a setter.
    script::Object* get_userInfo() { return s_get_userInfo(this); }
};

// clang-format off
#define ZZ_NOTIFICATION_SERVICES_INTERNAL_CALLS(ICALL)                                                                 \
    ICALL(s_get_localNotificationCount, "ZazavEngine.iOS.NotificationServices::get_localNotificationCount()",         \
          int32_t())                                                                                                   \
    ICALL(s_GetLocalNotification, "ZazavEngine.iOS.NotificationServices::GetLocalNotification(System.Int32)",         \
          LocalNotification*(int32_t))                                                                                 \
    ICALL(s_ScheduleLocalNotification,                                                                                 \
          "ZazavEngine.iOS.NotificationServices::ScheduleLocalNotification(ZazavEngine.iOS.LocalNotification)",        \
          void(LocalNotification*))                                                                                    \
    ICALL(s_CancelLocalNotification,                                                                                   \
          "ZazavEngine.iOS.NotificationServices::CancelLocalNotification(ZazavEngine.iOS.LocalNotification)",          \
          void(LocalNotification*))                                                                                    \
    ICALL(s_CancelAllLocalNotifications, "ZazavEngine.iOS.NotificationServices::CancelAllLocalNotifications()",       \
          void())                                                                                                      \
    ICALL(s_get_scheduledLocalNotifications,                                                                           \
          "ZazavEngine.iOS.NotificationServices::get_scheduledLocalNotifications()", script::Array*())                 \
    ICALL(s_ClearLocalNotifications, "ZazavEngine.iOS.NotificationServices::ClearLocalNotifications()", void())       \
    ICALL(s_RegisterForNotifications,                                                                                  \
          "ZazavEngine.iOS.NotificationServices::RegisterForNotifications(ZazavEngine.iOS.NotificationType,"           \
          "System.Boolean)", void(NotificationType, int32_t))                                                          \
    ICALL(s_get_deviceToken, "ZazavEngine.iOS.NotificationServices::get_deviceToken()", script::Array*())
// clang-format on

class NotificationServices : public script::Object
{
public:
    // None of these slots takes the services object, since the class is used through static
    // methods alone.
    ZZ_INTERNAL_CALLS(ZZ_NOTIFICATION_SERVICES_INTERNAL_CALLS)
    static int32_t get_localNotificationCount() { return s_get_localNotificationCount(); }
    // Indexes run from 0 to get_localNotificationCount() - 1, as get_localNotifications uses them.
    // The index goes to the platform unchecked by this method.
    static LocalNotification* GetLocalNotification(int32_t index) { return s_GetLocalNotification(index); }
    // A fresh array of fresh wrappers on every read.
    static script::ArrayOf<LocalNotification*> get_localNotifications();
    // The notification should be filled in before this call, as it is what the platform is given
    // to schedule.
    static void ScheduleLocalNotification(LocalNotification* n) { s_ScheduleLocalNotification(n); }
    // Works on one notification object, so the caller needs a handle to it, for instance from the
    // scheduled list.
    static void CancelLocalNotification(LocalNotification* n) { s_CancelLocalNotification(n); }
    // Needs no handle, unlike the method above.
    static void CancelAllLocalNotifications() { s_CancelAllLocalNotifications(); }
    // The platform builds this list itself, whereas get_localNotifications is put together here
    // element by element.
    static script::ArrayOf<LocalNotification*> get_scheduledLocalNotifications()
    {
        // The slot returns an untyped array. The wrapper only adds the element type for C++, so
        // the slot must really deliver LocalNotification objects.
        return script::ArrayOf<LocalNotification*>(s_get_scheduledLocalNotifications());
    }
    // Separate from cancelling: this goes with the list behind localNotifications, while the
    // cancel calls go with scheduled ones.
    static void ClearLocalNotifications() { s_ClearLocalNotifications(); }
    // The types are a set of NotificationType bits. The second argument says whether to register
    // for remote notifications as well; pass false to ask for local ones only.
    static void RegisterForNotifications(NotificationType types, bool registerForRemote)
    {
        s_RegisterForNotifications(types, registerForRemote ? 1 : 0);
    }
    // Always registers for remote notifications too.
    static void RegisterForNotificationTypes(NotificationType types) { RegisterForNotifications(types, true); }
    // The token is raw bytes, not text, so a caller who needs a string must encode it.
    static script::ArrayOf<uint8_t> get_deviceToken() { return script::ArrayOf<uint8_t>(s_get_deviceToken()); }
};

// The enums are declared ahead of the classes whose properties and methods use them, such as
// repeatInterval with CalendarUnit.
void RegisterCalendarUnit(script::ImageBuilder& image);
void RegisterCalendarIdentifier(script::ImageBuilder& image);
void RegisterNotificationType(script::ImageBuilder& image);
void RegisterDevice(script::ImageBuilder& image);
void RegisterLocalNotification(script::ImageBuilder& image);
void RegisterRemoteNotification(script::ImageBuilder& image);
void RegisterNotificationServices(script::ImageBuilder& image);
} // namespace ZazavEngine::iOS
