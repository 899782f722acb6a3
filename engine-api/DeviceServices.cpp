// The device services: dates of local notifications, the notification
// lists, and the registrations of the classes and their enums.
#include "engine-api/DeviceServices.h"

#include <cmath>

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
bool Handheld::PlayFullScreenMovie(script::String* path, Color bgColor, FullScreenMovieControlMode controlMode,
                                   FullScreenMovieScalingMode scalingMode)
{
    // The internal call takes the colour by address, so it is given a local that lives until the
    // call returns.
    Color copy = bgColor;
    return s_INTERNAL_CALL_PlayFullScreenMovie(path, &copy, controlMode, scalingMode) != 0;
}

// These numbers repeat the header's enumerators. Scripts see the ones registered here and C++ uses
// the header's, so a change to one must be made in the other.
void RegisterFullScreenMovieControlMode(script::ImageBuilder& image)
{
    image.Enum<FullScreenMovieControlMode>("ZazavEngine", "FullScreenMovieControlMode")
        .Constant("Full", 0)
        .Constant("Minimal", 1)
        .Constant("CancelOnInput", 2)
        .Constant("Hidden", 3);
}

void RegisterFullScreenMovieScalingMode(script::ImageBuilder& image)
{
    image.Enum<FullScreenMovieScalingMode>("ZazavEngine", "FullScreenMovieScalingMode")
        .Constant("None", 0)
        .Constant("AspectFit", 1)
        .Constant("AspectFill", 2)
        .Constant("Fill", 3);
}

// Both methods are static in C++ and are registered without a constructor or fields.
void RegisterHandheld(script::ImageBuilder& image)
{
    image.Class<Handheld>("ZazavEngine", "Handheld")
        .Method("PlayFullScreenMovie", &Handheld::PlayFullScreenMovie)
        .Method("Vibrate", &Handheld::Vibrate);
}
} // namespace ZazavEngine

namespace ZazavEngine::iOS
{
LocalNotification* LocalNotification::New()
{
    // Allocation alone does not run the constructor. Construct is the method registered as .ctor,
    // so objects made here and in scripts are set up by the same InitWrapper call.
    auto* n = script::New<LocalNotification>();
    n->Construct();
    return n;
}

void LocalNotification::Finalize()
{
    // Destroy gives up the native record that InitWrapper set up. It runs inside the shared
    // finalizer helper, as for the other handle classes; the second callable is empty because
    // there is nothing further to do.
    engine_api::RunHandleFinalizer([&] { s_Destroy(this); }, [] {});
}

script::DateTime LocalNotification::get_fireDate()
{
    // The platform counts seconds from its reference date, negative for earlier dates. One second
    // is 10,000,000 ticks, so 1.00000019 seconds is 10000001.9 ticks and is cut to 10000001.
    const double seconds = s_GetFireDate(this);
    // Ticks are whole: fractions of 100 ns are cut toward zero. A value
    // beyond any date must not reach the integer conversion (undefined).
    const double ticks = std::trunc(seconds * 10000000.0);
    constexpr double kSpan = double(script::DateTime::kMaxTicks);
    // The test is written as a negated range so that NaN, for which both comparisons are false, is
    // rejected too. The lower limit is the reference date itself taken negative, which gives tick
    // 0. A value such as 1e20 seconds would be 1e27 ticks, far more than int64_t holds, and raises
    // here.
    if (!(ticks >= -double(kReferenceDateTicks) && ticks <= kSpan - double(kReferenceDateTicks)))
        script::RaiseArgumentOutOfRange("ticks", "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
    // The addition is done in integers to keep whole ticks. For 86400.5 seconds it is
    // 631139040000000000 + 864005000000 = 631139904005000000, half a second into 2 January 2001.
    return script::DateTime::FromTicks(kReferenceDateTicks + int64_t(ticks), script::DateTimeKind::Unspecified);
}

void LocalNotification::set_fireDate(script::DateTime value)
{
    // The kind of the value matters: a Utc date keeps its clock value, while a Local or
    // Unspecified one is shifted by the local offset before its ticks are read.
    const script::DateTime utc = value.ToUniversalTime();
    // The reference is subtracted while both are still integers, as today's tick counts are too
    // large for a double to hold every tick. One second after the reference gives 10000000 ticks
    // and 1.0; one second before gives -1.0.
    s_SetFireDate(this, double(utc.get_Ticks() - kReferenceDateTicks) / 10000000.0);
}

void RemoteNotification::Finalize()
{
    // The record came from the platform, but this handle still has to release it, in the same way
    // as a local notification.
    engine_api::RunHandleFinalizer([&] { s_Destroy(this); }, [] {});
}

script::ArrayOf<LocalNotification*> NotificationServices::get_localNotifications()
{
    // The count is read once, so the array's length and the loop's bound agree.
    const int32_t count = get_localNotificationCount();
    auto array = script::ArrayOf<LocalNotification*>::New(count);
    // Elements are set through the runtime's reference setter rather than by a plain store. With a
    // count of 0 the loop does not run and the caller gets an empty array, not null.
    for (int32_t i = 0; i < count; ++i)
        script::ArraySetReference(array.Get(), i, GetLocalNotification(i));
    return array;
}

// The values are single bits with gaps in neither direction, from 2 up to 2048, and must match
// CalendarUnit in the header. No name is registered for 0.
void RegisterCalendarUnit(script::ImageBuilder& image)
{
    image.Enum<CalendarUnit>("ZazavEngine.iOS", "CalendarUnit")
        .Constant("Era", 2)
        .Constant("Year", 4)
        .Constant("Month", 8)
        .Constant("Day", 16)
        .Constant("Hour", 32)
        .Constant("Minute", 64)
        .Constant("Second", 128)
        .Constant("Week", 256)
        .Constant("Weekday", 512)
        .Constant("WeekdayOrdinal", 1024)
        .Constant("Quarter", 2048);
}

// Plain consecutive numbers, not bits, which have to equal the header's.
void RegisterCalendarIdentifier(script::ImageBuilder& image)
{
    image.Enum<CalendarIdentifier>("ZazavEngine.iOS", "CalendarIdentifier")
        .Constant("GregorianCalendar", 0)
        .Constant("BuddhistCalendar", 1)
        .Constant("ChineseCalendar", 2)
        .Constant("HebrewCalendar", 3)
        .Constant("IslamicCalendar", 4)
        .Constant("IslamicCivilCalendar", 5)
        .Constant("JapaneseCalendar", 6)
        .Constant("RepublicOfChinaCalendar", 7)
        .Constant("PersianCalendar", 8)
        .Constant("IndianCalendar", 9)
        .Constant("ISO8601Calendar", 10);
}

// The nonzero values are bits and can be combined: Badge with Sound is 3, and all three together
// are 7.
void RegisterNotificationType(script::ImageBuilder& image)
{
    image.Enum<NotificationType>("ZazavEngine.iOS", "NotificationType")
        .Constant("None", 0)
        .Constant("Badge", 1)
        .Constant("Sound", 2)
        .Constant("Alert", 4);
}

void RegisterDevice(script::ImageBuilder& image)
{
    image.Class<Device>("ZazavEngine.iOS", "Device")
        .Sealed()
        .Method("SetNoBackupFlag", &Device::SetNoBackupFlag)
        .Property("vendorIdentifier", &Device::get_vendorIdentifier);
}

void RegisterLocalNotification(script::ImageBuilder& image)
{
    using N = LocalNotification;
    // The flags that make the runtime treat Construct as an instance constructor.
    constexpr uint32_t kCtorFlags =
        script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    // The inherited m_Ptr is shown to scripts under the name notificationWrapper. A property given
    // one accessor, such as defaultSoundName, is read-only.
    image.Class<N>("ZazavEngine.iOS", "LocalNotification")
        .Sealed()
        .Field("notificationWrapper", &N::m_Ptr, script::kFieldPrivate)
        .Method(".ctor", &N::Construct, kCtorFlags)
        .Method("Finalize", &N::Finalize, script::kMethodFamily | script::kMethodVirtual)
        .Property("fireDate", &N::get_fireDate, &N::set_fireDate)
        .Property("timeZone", &N::get_timeZone, &N::set_timeZone)
        .Property("repeatInterval", &N::get_repeatInterval, &N::set_repeatInterval)
        .Property("repeatCalendar", &N::get_repeatCalendar, &N::set_repeatCalendar)
        .Property("alertBody", &N::get_alertBody, &N::set_alertBody)
        .Property("alertAction", &N::get_alertAction, &N::set_alertAction)
        .Property("hasAction", &N::get_hasAction, &N::set_hasAction)
        .Property("alertLaunchImage", &N::get_alertLaunchImage, &N::set_alertLaunchImage)
        .Property("applicationIconBadgeNumber", &N::get_applicationIconBadgeNumber,
                  &N::set_applicationIconBadgeNumber)
        .Property("soundName", &N::get_soundName, &N::set_soundName)
        .Property("defaultSoundName", &N::get_defaultSoundName)
        .Property("userInfo", &N::get_userInfo, &N::set_userInfo);
}

// There is no constructor and no setter here, so scripts can only read a notification that they
// were handed.
void RegisterRemoteNotification(script::ImageBuilder& image)
{
    using N = RemoteNotification;
    image.Class<N>("ZazavEngine.iOS", "RemoteNotification")
        .Sealed()
        .Field("notificationWrapper", &N::m_Ptr, script::kFieldPrivate)
        .Method("Finalize", &N::Finalize, script::kMethodFamily | script::kMethodVirtual)
        .Property("alertBody", &N::get_alertBody)
        .Property("hasAction", &N::get_hasAction)
        .Property("applicationIconBadgeNumber", &N::get_applicationIconBadgeNumber)
        .Property("soundName", &N::get_soundName)
        .Property("userInfo", &N::get_userInfo);
}

void RegisterNotificationServices(script::ImageBuilder& image)
{
    using S = NotificationServices;
    // RegisterForNotifications appears twice: the two-argument form, and a one-argument form whose
    // C++ name differs. The separate names let both addresses be taken without a cast.
    image.Class<S>("ZazavEngine.iOS", "NotificationServices")
        .Sealed()
        .Property("localNotificationCount", &S::get_localNotificationCount)
        .Method("GetLocalNotification", &S::GetLocalNotification)
        .Property("localNotifications", &S::get_localNotifications)
        .Method("ScheduleLocalNotification", &S::ScheduleLocalNotification)
        .Method("CancelLocalNotification", &S::CancelLocalNotification)
        .Method("CancelAllLocalNotifications", &S::CancelAllLocalNotifications)
        .Property("scheduledLocalNotifications", &S::get_scheduledLocalNotifications)
        .Method("ClearLocalNotifications", &S::ClearLocalNotifications)
        .Method("RegisterForNotifications", &S::RegisterForNotifications)
        .Method("RegisterForNotifications", &S::RegisterForNotificationTypes)
        .Property("deviceToken", &S::get_deviceToken);
}
} // namespace ZazavEngine::iOS
