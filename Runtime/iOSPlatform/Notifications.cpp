// Sections: module state / delegate entry points / local-notification
// bindings / remote-notification bindings / services / registration.

#include "Runtime/iOSPlatform/Notifications.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/iOSPlatform/NotificationConversions.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/LocalNotifications.h"

namespace
{
struct CalendarTable
{
    bool built = false;
    std::map<uint32_t, std::string> byIndex;
    std::map<std::string, uint32_t> byIdentifier;
};

struct NotificationState
{
    std::vector<LocalNotificationWrapper*> receivedLocal;
    std::vector<RemoteNotificationData*> receivedRemote;
    std::shared_ptr<NSData> deviceToken;
    CoreString registrationError;
    CalendarTable calendars;
};

NotificationState& NotificationModule()
{
    static NotificationState state;
    return state;
}

const CalendarTable& Calendars()
{
    CalendarTable& table = NotificationModule().calendars;
    if (table.built)
        return table;
    const char* const identifiers[] = {NSGregorianCalendar,       NSBuddhistCalendar, NSChineseCalendar,
                                       NSHebrewCalendar,          NSIslamicCalendar,  NSIslamicCivilCalendar,
                                       NSJapaneseCalendar,        NSRepublicOfChinaCalendar, NSPersianCalendar,
                                       NSIndianCalendar,          NSISO8601Calendar};
    const bool all = CompareVersions(GetDeviceProfile().systemVersion, "4.0") >= 0;
    for (uint32_t i = 0; i < 11; ++i)
    {
        if (i >= 7 && !all)
            break;
        table.byIndex[i] = identifiers[i];
        table.byIdentifier[identifiers[i]] = i;
    }
    table.built = true;
    return table;
}

LocalNotificationWrapper* NewWrapper(std::shared_ptr<UILocalNotification> notification)
{
    LocalNotificationWrapper* wrapper = NewWithLabel<LocalNotificationWrapper>(kMemNewDelete);
    wrapper->notification = std::move(notification);
    return wrapper;
}

void FreeWrapper(LocalNotificationWrapper* wrapper)
{
    DeleteObjectWithLabel(wrapper, kMemNewDelete);
}

LocalNotificationWrapper* WrapperOf(ScriptingObjectPtr self)
{
    return static_cast<LocalNotificationWrapper*>(ScriptingObjectGetCachedPtr(self));
}

// The platform notification behind a script object, or null.
UILocalNotification* NotificationOf(ScriptingObjectPtr self)
{
    LocalNotificationWrapper* wrapper = WrapperOf(self);
    return wrapper != nullptr ? wrapper->notification.get() : nullptr;
}

RemoteNotificationData* RecordOf(ScriptingObjectPtr self)
{
    return static_cast<RemoteNotificationData*>(ScriptingObjectGetCachedPtr(self));
}

ScriptingStringPtr TextToScript(const std::shared_ptr<NSString>& text)
{
    return text != nullptr ? ScriptingStringNew(text->UTF8String()) : nullptr;
}

std::shared_ptr<NSString> TextFromScript(ScriptingStringPtr value)
{
    ManagedStringArg arg(value);
    if (arg.IsNull())
        return nullptr;
    const CoreString text = arg.ToUTF8();
    return std::make_shared<NSString>(std::string(text.c_str(), text.size()));
}

ScriptingClassPtr EngineClass(const char* nameSpace, const char* name)
{
    // The scripting manager's first assembly is the engine's.
    ScriptingImagePtr engine = GetScriptingManagerFirstImage();
    return engine != nullptr ? ScriptingClassFromImage(engine, nameSpace, name) : nullptr;
}

// A new script LocalNotification (no constructor) owning a new wrapper.
ScriptingObjectPtr NewScriptNotification(std::shared_ptr<UILocalNotification> copy)
{
    ScriptingObjectPtr object = ScriptingObjectNew(EngineClass("ZazavEngine.iOS", "LocalNotification"));
    if (object == nullptr)
        return nullptr;
    ScriptingObjectSetCachedPtr(object, NewWrapper(std::move(copy)));
    return object;
}

CoreString TextOf(const id& value)
{
    auto text = As<NSString>(value);
    return text != nullptr ? CoreString(text->UTF8String()) : CoreString();
}
} // namespace

// ---- state ----

RemoteNotificationData* ParseRemoteNotification(const std::shared_ptr<NSDictionary>& payload)
{
    RemoteNotificationData* record = NewWithLabel<RemoteNotificationData>(kMemNewDelete);
    if (payload == nullptr)
        return record;
    for (const auto& entry : payload->entries())
    {
        if (entry.first != "aps")
        {
            if (record->userInfo == nullptr)
                record->userInfo = std::make_shared<NSDictionary>();
            record->userInfo->setObject(entry.first, entry.second);
            continue;
        }
        auto aps = As<NSDictionary>(entry.second);
        if (aps == nullptr)
            continue;
        if (id alert = aps->objectForKey("alert"))
        {
            if (auto alertDictionary = As<NSDictionary>(alert))
            {
                if (id body = alertDictionary->objectForKey("body"))
                    record->alertBody = TextOf(body);
                if (auto showView = As<NSNumber>(alertDictionary->objectForKey("show-view")))
                    record->hasAction = showView->intValue() != 0;
            }
            else
            {
                record->alertBody = TextOf(alert);
            }
        }
        if (auto badge = As<NSNumber>(aps->objectForKey("badge")))
            record->applicationIconBadgeNumber = badge->intValue();
        if (id sound = aps->objectForKey("sound"))
            record->soundName = TextOf(sound);
    }
    return record;
}

size_t GetReceivedRemoteNotificationCount()
{
    return NotificationModule().receivedRemote.size();
}

const RemoteNotificationData* GetReceivedRemoteNotification(size_t index)
{
    auto& list = NotificationModule().receivedRemote;
    return index < list.size() ? list[index] : nullptr;
}

const CoreString& GetRemoteRegistrationError()
{
    return NotificationModule().registrationError;
}

const std::shared_ptr<NSData>& GetDeviceToken()
{
    return NotificationModule().deviceToken;
}

const char* CalendarIdentifierForIndex(uint32_t index)
{
    const CalendarTable& table = Calendars();
    auto it = table.byIndex.find(index);
    return it != table.byIndex.end() ? it->second.c_str() : nullptr;
}

int CalendarIndexForIdentifier(const char* identifier)
{
    const CalendarTable& table = Calendars();
    auto it = table.byIdentifier.find(identifier != nullptr ? identifier : "");
    return it != table.byIdentifier.end() ? int(it->second) : -1;
}

void ResetNotificationState()
{
    NotificationState& s = NotificationModule();
    for (LocalNotificationWrapper* w : s.receivedLocal)
        FreeWrapper(w);
    for (RemoteNotificationData* r : s.receivedRemote)
        DeleteObjectWithLabel(r, kMemNewDelete);
    s.receivedLocal.clear();
    s.receivedRemote.clear();
    s.deviceToken.reset();
    s.registrationError.clear();
    s.calendars = CalendarTable();
}

// ---- delegate entry points ----

void NotificationReceivedLocal(const std::shared_ptr<UILocalNotification>& notification)
{
    NotificationModule().receivedLocal.push_back(NewWrapper(notification != nullptr ? notification->copy() : nullptr));
}

void NotificationReceivedRemote(const std::shared_ptr<NSDictionary>& payload)
{
    // Copied: the delegate's dictionary may change after the call.
    std::shared_ptr<NSDictionary> copy = payload != nullptr ? std::make_shared<NSDictionary>(*payload) : nullptr;
    NotificationModule().receivedRemote.push_back(ParseRemoteNotification(copy));
}

void NotificationRegisteredDeviceToken(const std::shared_ptr<NSData>& token)
{
    NotificationModule().deviceToken =
        token != nullptr ? std::make_shared<NSData>(std::vector<uint8_t>(token->bytes(), token->bytes() + token->length()))
                         : nullptr;
}

void NotificationRegistrationFailed(const std::shared_ptr<NSError>& error)
{
    std::shared_ptr<NSString> description = error != nullptr ? error->localizedDescription() : nullptr;
    NotificationModule().registrationError = description != nullptr ? description->UTF8String() : "unknown error";
}

// ---- LocalNotification ----

void LocalNotification_InitWrapper(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    ScriptingObjectSetCachedPtr(self, NewWrapper(UILocalNotification::New()));
}

void LocalNotification_Destroy(ScriptingObjectPtr self)
{
    LocalNotificationWrapper* wrapper = WrapperOf(self);
    if (wrapper == nullptr)
        return;
    FreeWrapper(wrapper);
    ScriptingObjectSetCachedPtr(self, nullptr);
}

double LocalNotification_GetFireDate(ScriptingObjectPtr self)
{
    UILocalNotification* n = NotificationOf(self);
    return n != nullptr && n->fireDate != nullptr ? n->fireDate->timeIntervalSinceReferenceDate() : 0.0;
}

void LocalNotification_SetFireDate(ScriptingObjectPtr self, double seconds)
{
    if (UILocalNotification* n = NotificationOf(self))
        n->fireDate = NSDate::dateWithTimeIntervalSinceReferenceDate(seconds);
}

ScriptingStringPtr LocalNotification_get_timeZone(ScriptingObjectPtr self)
{
    UILocalNotification* n = NotificationOf(self);
    return n != nullptr && n->timeZone != nullptr ? ScriptingStringNew(n->timeZone->name().c_str()) : nullptr;
}

void LocalNotification_set_timeZone(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    UILocalNotification* n = NotificationOf(self);
    if (n == nullptr)
        return;
    std::shared_ptr<NSString> name = TextFromScript(value);
    n->timeZone = name != nullptr ? NSTimeZone::timeZoneWithName(name->str()) : nullptr;
}

int32_t LocalNotification_get_repeatInterval(ScriptingObjectPtr self)
{
    UILocalNotification* n = NotificationOf(self);
    return n != nullptr ? int32_t(n->repeatInterval) : 0;
}

void LocalNotification_set_repeatInterval(ScriptingObjectPtr self, int32_t value)
{
    if (UILocalNotification* n = NotificationOf(self))
        n->repeatInterval = uint64_t(uint32_t(value));
}

int32_t LocalNotification_get_repeatCalendar(ScriptingObjectPtr self)
{
    UILocalNotification* n = NotificationOf(self);
    std::shared_ptr<NSCalendar> calendar = n != nullptr ? n->repeatCalendar : nullptr;
    if (calendar == nullptr)
        calendar = NSCalendar::currentCalendar();
    const int index = CalendarIndexForIdentifier(calendar->calendarIdentifier().c_str());
    return index >= 0 ? index : 0;
}

void LocalNotification_set_repeatCalendar(ScriptingObjectPtr self, int32_t value)
{
    UILocalNotification* n = NotificationOf(self);
    if (n == nullptr || uint32_t(value) >= 11u)
        return;
    const char* identifier = CalendarIdentifierForIndex(uint32_t(value));
    if (identifier == nullptr)
        return;
    n->repeatCalendar = NSCalendar::initWithCalendarIdentifier(identifier);
}

#define ZZ_NOTIFICATION_TEXT_FIELD(field)                                                                             \
    ScriptingStringPtr LocalNotification_get_##field(ScriptingObjectPtr self)                                         \
    {                                                                                                                  \
        UILocalNotification* n = NotificationOf(self);                                                                 \
        return n != nullptr ? TextToScript(n->field) : nullptr;                                                        \
    }                                                                                                                  \
    void LocalNotification_set_##field(ScriptingObjectPtr self, ScriptingStringPtr value)                             \
    {                                                                                                                  \
        if (UILocalNotification* n = NotificationOf(self))                                                             \
            n->field = TextFromScript(value);                                                                          \
    }
ZZ_NOTIFICATION_TEXT_FIELD(alertBody)
ZZ_NOTIFICATION_TEXT_FIELD(alertAction)
ZZ_NOTIFICATION_TEXT_FIELD(alertLaunchImage)
ZZ_NOTIFICATION_TEXT_FIELD(soundName)
#undef ZZ_NOTIFICATION_TEXT_FIELD

ScriptingBool LocalNotification_get_hasAction(ScriptingObjectPtr self)
{
    UILocalNotification* n = NotificationOf(self);
    return n != nullptr && n->hasAction ? 1 : 0;
}

void LocalNotification_set_hasAction(ScriptingObjectPtr self, ScriptingBool value)
{
    if (UILocalNotification* n = NotificationOf(self))
        n->hasAction = value != 0;
}

int32_t LocalNotification_get_applicationIconBadgeNumber(ScriptingObjectPtr self)
{
    UILocalNotification* n = NotificationOf(self);
    return n != nullptr ? int32_t(n->applicationIconBadgeNumber) : 0;
}

void LocalNotification_set_applicationIconBadgeNumber(ScriptingObjectPtr self, int32_t value)
{
    if (UILocalNotification* n = NotificationOf(self))
        n->applicationIconBadgeNumber = int64_t(value);
}

ScriptingStringPtr LocalNotification_get_defaultSoundName()
{
    return TextToScript(UILocalNotificationDefaultSoundName());
}

ScriptingObjectPtr LocalNotification_get_userInfo(ScriptingObjectPtr self)
{
    UILocalNotification* n = NotificationOf(self);
    return ConvertDictionaryToScript(n != nullptr ? n->userInfo : nullptr);
}

void LocalNotification_set_userInfo(ScriptingObjectPtr self, ScriptingObjectPtr dictionary)
{
    UILocalNotification* n = NotificationOf(self);
    if (n == nullptr)
        return;
    // Converted whole before it is stored: a failing value leaves the old one.
    n->userInfo = ConvertDictionaryFromScript(dictionary);
}

// ---- RemoteNotification ----

ScriptingStringPtr RemoteNotification_get_alertBody(ScriptingObjectPtr self)
{
    RemoteNotificationData* r = RecordOf(self);
    return ScriptingStringNew(r != nullptr ? r->alertBody.c_str() : "");
}

ScriptingBool RemoteNotification_get_hasAction(ScriptingObjectPtr self)
{
    RemoteNotificationData* r = RecordOf(self);
    return r != nullptr && r->hasAction ? 1 : 0;
}

int32_t RemoteNotification_get_applicationIconBadgeNumber(ScriptingObjectPtr self)
{
    RemoteNotificationData* r = RecordOf(self);
    return r != nullptr ? r->applicationIconBadgeNumber : 0;
}

ScriptingStringPtr RemoteNotification_get_soundName(ScriptingObjectPtr self)
{
    RemoteNotificationData* r = RecordOf(self);
    return ScriptingStringNew(r != nullptr ? r->soundName.c_str() : "");
}

ScriptingObjectPtr RemoteNotification_get_userInfo(ScriptingObjectPtr self)
{
    RemoteNotificationData* r = RecordOf(self);
    return ConvertDictionaryToScript(r != nullptr ? r->userInfo : nullptr);
}

void RemoteNotification_Destroy(ScriptingObjectPtr self)
{
    RemoteNotificationData* r = RecordOf(self);
    if (r == nullptr)
        return;
    DeleteObjectWithLabel(r, kMemNewDelete);
    ScriptingObjectSetCachedPtr(self, nullptr);
}

// ---- NotificationServices ----

int32_t NotificationServices_get_localNotificationCount()
{
    return int32_t(NotificationModule().receivedLocal.size());
}

ScriptingObjectPtr NotificationServices_GetLocalNotification(int32_t index)
{
    auto& list = NotificationModule().receivedLocal;
    if (index < 0 || size_t(index) >= list.size())
        RaiseZazavException("Index out of bounds.");
    const auto& received = list[size_t(index)]->notification;
    return NewScriptNotification(received != nullptr ? received->copy() : nullptr);
}

void NotificationServices_ClearLocalNotifications()
{
    auto& list = NotificationModule().receivedLocal;
    for (LocalNotificationWrapper* w : list)
        FreeWrapper(w);
    list.clear();
}

void NotificationServices_ScheduleLocalNotification(ScriptingObjectPtr notification)
{
    RequireNotNull(notification);
    LocalNotificationWrapper* wrapper = WrapperOf(notification);
    if (wrapper != nullptr && wrapper->notification != nullptr)
        HostNotificationServices::shared().scheduleLocalNotification(wrapper->notification);
}

void NotificationServices_CancelLocalNotification(ScriptingObjectPtr notification)
{
    RequireNotNull(notification);
    LocalNotificationWrapper* wrapper = WrapperOf(notification);
    if (wrapper != nullptr && wrapper->notification != nullptr)
        HostNotificationServices::shared().cancelLocalNotification(wrapper->notification);
}

void NotificationServices_CancelAllLocalNotifications()
{
    HostNotificationServices& app = HostNotificationServices::shared();
    if (app.respondsToScheduledLocalNotifications())
        app.cancelAllLocalNotifications();
}

ScriptingArrayPtr NotificationServices_get_scheduledLocalNotifications()
{
    HostNotificationServices& app = HostNotificationServices::shared();
    std::vector<std::shared_ptr<UILocalNotification>> scheduled;
    if (app.respondsToScheduledLocalNotifications())
        scheduled = app.scheduledLocalNotifications();
    ScriptingClassPtr klass = EngineClass("ZazavEngine.iOS", "LocalNotification");
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(void*), int64_t(scheduled.size()));
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < scheduled.size(); ++i)
        ScriptingArraySetElement(array, int32_t(i), NewScriptNotification(scheduled[i]->copy()));
    return array;
}

void NotificationServices_RegisterForNotifications(int32_t types, ScriptingBool registerForRemote)
{
    HostNotificationServices& app = HostNotificationServices::shared();
    const bool newer = app.respondsToRegisterForRemoteNotifications();
    if (newer)
        app.registerUserNotificationSettings(UIUserNotificationSettings::settingsForTypes(uint32_t(types), nullptr));
    if (registerForRemote == 0)
        return;
    NotificationModule().registrationError.clear();
    NotificationModule().deviceToken.reset();
    if (newer)
        app.registerForRemoteNotifications();
    else
        app.registerForRemoteNotificationTypes(uint32_t(types));
}

ScriptingArrayPtr NotificationServices_get_deviceToken()
{
    const std::shared_ptr<NSData>& token = NotificationModule().deviceToken;
    if (token == nullptr)
        return nullptr;
    ScriptingClassPtr byteClass = ScriptingClassFromImage(ScriptingGetCorlib(), "System", "Byte");
    ScriptingArrayPtr array = ScriptingArrayNew(byteClass, 1, int64_t(token->length()));
    if (array != nullptr && token->length() > 0)
        std::memcpy(ScriptingArrayElementAddress(array, 0, 1), token->bytes(), size_t(token->length()));
    return array;
}

int32_t NotificationServices_get_remoteNotificationCount()
{
    return int32_t(NotificationModule().receivedRemote.size());
}

ScriptingObjectPtr NotificationServices_GetRemoteNotification(int32_t index)
{
    auto& list = NotificationModule().receivedRemote;
    if (index < 0 || size_t(index) >= list.size())
        RaiseZazavException("Index out of bounds.");
    ScriptingObjectPtr object = ScriptingObjectNew(EngineClass("ZazavEngine.iOS", "RemoteNotification"));
    if (object == nullptr)
        return nullptr;
    RemoteNotificationData* copy = NewWithLabel<RemoteNotificationData>(kMemNewDelete, *list[size_t(index)]);
    ScriptingObjectSetCachedPtr(object, copy);
    return object;
}

// ---- registration ----

#define ZZ_NOTIFICATION_BINDINGS(ROW)                                                                                 \
    ROW("ZazavEngine.iOS.LocalNotification::InitWrapper", LocalNotification_InitWrapper)                               \
    ROW("ZazavEngine.iOS.LocalNotification::Destroy", LocalNotification_Destroy)                                       \
    ROW("ZazavEngine.iOS.LocalNotification::GetFireDate", LocalNotification_GetFireDate)                               \
    ROW("ZazavEngine.iOS.LocalNotification::SetFireDate", LocalNotification_SetFireDate)                               \
    ROW("ZazavEngine.iOS.LocalNotification::get_timeZone", LocalNotification_get_timeZone)                             \
    ROW("ZazavEngine.iOS.LocalNotification::set_timeZone", LocalNotification_set_timeZone)                             \
    ROW("ZazavEngine.iOS.LocalNotification::get_repeatInterval", LocalNotification_get_repeatInterval)                 \
    ROW("ZazavEngine.iOS.LocalNotification::set_repeatInterval", LocalNotification_set_repeatInterval)                 \
    ROW("ZazavEngine.iOS.LocalNotification::get_repeatCalendar", LocalNotification_get_repeatCalendar)                 \
    ROW("ZazavEngine.iOS.LocalNotification::set_repeatCalendar", LocalNotification_set_repeatCalendar)                 \
    ROW("ZazavEngine.iOS.LocalNotification::get_alertBody", LocalNotification_get_alertBody)                           \
    ROW("ZazavEngine.iOS.LocalNotification::set_alertBody", LocalNotification_set_alertBody)                           \
    ROW("ZazavEngine.iOS.LocalNotification::get_alertAction", LocalNotification_get_alertAction)                       \
    ROW("ZazavEngine.iOS.LocalNotification::set_alertAction", LocalNotification_set_alertAction)                       \
    ROW("ZazavEngine.iOS.LocalNotification::get_hasAction", LocalNotification_get_hasAction)                           \
    ROW("ZazavEngine.iOS.LocalNotification::set_hasAction", LocalNotification_set_hasAction)                           \
    ROW("ZazavEngine.iOS.LocalNotification::get_alertLaunchImage", LocalNotification_get_alertLaunchImage)             \
    ROW("ZazavEngine.iOS.LocalNotification::set_alertLaunchImage", LocalNotification_set_alertLaunchImage)             \
    ROW("ZazavEngine.iOS.LocalNotification::get_applicationIconBadgeNumber",                                           \
        LocalNotification_get_applicationIconBadgeNumber)                                                              \
    ROW("ZazavEngine.iOS.LocalNotification::set_applicationIconBadgeNumber",                                           \
        LocalNotification_set_applicationIconBadgeNumber)                                                              \
    ROW("ZazavEngine.iOS.LocalNotification::get_soundName", LocalNotification_get_soundName)                           \
    ROW("ZazavEngine.iOS.LocalNotification::set_soundName", LocalNotification_set_soundName)                           \
    ROW("ZazavEngine.iOS.LocalNotification::get_defaultSoundName", LocalNotification_get_defaultSoundName)             \
    ROW("ZazavEngine.iOS.LocalNotification::get_userInfo", LocalNotification_get_userInfo)                             \
    ROW("ZazavEngine.iOS.LocalNotification::set_userInfo", LocalNotification_set_userInfo)                             \
    ROW("ZazavEngine.iOS.RemoteNotification::get_alertBody", RemoteNotification_get_alertBody)                         \
    ROW("ZazavEngine.iOS.RemoteNotification::get_hasAction", RemoteNotification_get_hasAction)                         \
    ROW("ZazavEngine.iOS.RemoteNotification::get_applicationIconBadgeNumber",                                          \
        RemoteNotification_get_applicationIconBadgeNumber)                                                             \
    ROW("ZazavEngine.iOS.RemoteNotification::get_soundName", RemoteNotification_get_soundName)                         \
    ROW("ZazavEngine.iOS.RemoteNotification::get_userInfo", RemoteNotification_get_userInfo)                           \
    ROW("ZazavEngine.iOS.RemoteNotification::Destroy", RemoteNotification_Destroy)                                     \
    ROW("ZazavEngine.iOS.NotificationServices::get_localNotificationCount",                                            \
        NotificationServices_get_localNotificationCount)                                                               \
    ROW("ZazavEngine.iOS.NotificationServices::GetLocalNotification", NotificationServices_GetLocalNotification)       \
    ROW("ZazavEngine.iOS.NotificationServices::ClearLocalNotifications", NotificationServices_ClearLocalNotifications) \
    ROW("ZazavEngine.iOS.NotificationServices::ScheduleLocalNotification",                                             \
        NotificationServices_ScheduleLocalNotification)                                                                \
    ROW("ZazavEngine.iOS.NotificationServices::CancelLocalNotification", NotificationServices_CancelLocalNotification) \
    ROW("ZazavEngine.iOS.NotificationServices::CancelAllLocalNotifications",                                           \
        NotificationServices_CancelAllLocalNotifications)                                                              \
    ROW("ZazavEngine.iOS.NotificationServices::get_scheduledLocalNotifications",                                       \
        NotificationServices_get_scheduledLocalNotifications)                                                          \
    ROW("ZazavEngine.iOS.NotificationServices::RegisterForNotifications",                                              \
        NotificationServices_RegisterForNotifications)                                                                 \
    ROW("ZazavEngine.iOS.NotificationServices::get_deviceToken", NotificationServices_get_deviceToken)                 \
    ROW("ZazavEngine.iOS.NotificationServices::get_remoteNotificationCount",                                           \
        NotificationServices_get_remoteNotificationCount)                                                              \
    ROW("ZazavEngine.iOS.NotificationServices::GetRemoteNotification", NotificationServices_GetRemoteNotification)

void RegisterNotificationInternalCalls()
{
#define ZZ_REGISTER_ROW(name, function) ScriptingAddInternalCall(name, &function);
    ZZ_NOTIFICATION_BINDINGS(ZZ_REGISTER_ROW)
#undef ZZ_REGISTER_ROW
}

const char* const* GetNotificationInternalCallNames()
{
#define ZZ_NAME_ROW(name, function) name,
    static const char* const names[] = {ZZ_NOTIFICATION_BINDINGS(ZZ_NAME_ROW) nullptr};
#undef ZZ_NAME_ROW
    return names;
}
