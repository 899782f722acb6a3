#pragma once

// Local and remote notifications for scripts ("ZazavEngine.iOS.
// LocalNotification", "...RemoteNotification", "...NotificationServices"):
// the received lists, the device token and registration error the
// application delegate hands over, the local-notification wrappers the
// script objects own, and the internal calls. Main thread only.

#include <cstdint>
#include <memory>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/CoreString.h"

class NSData;
class NSDictionary;
class NSError;
class UILocalNotification;

// What a script LocalNotification's first field points to: at most one
// platform notification (none when the class is missing).
struct LocalNotificationWrapper
{
    std::shared_ptr<UILocalNotification> notification;
};

// One received remote notification, parsed.
struct RemoteNotificationData
{
    CoreString alertBody;
    bool hasAction = true;
    int32_t applicationIconBadgeNumber = 0;
    CoreString soundName;
    std::shared_ptr<NSDictionary> userInfo; // the payload's keys other than "aps"; none when there are none
};

// ---- from the application delegate ----

void NotificationReceivedLocal(const std::shared_ptr<UILocalNotification>& notification);
void NotificationReceivedRemote(const std::shared_ptr<NSDictionary>& payload);
void NotificationRegisteredDeviceToken(const std::shared_ptr<NSData>& token);
void NotificationRegistrationFailed(const std::shared_ptr<NSError>& error);

// ---- state, for the shell's tests and readers ----

// A fresh record from a payload (the payload is not kept).
RemoteNotificationData* ParseRemoteNotification(const std::shared_ptr<NSDictionary>& payload);
size_t GetReceivedRemoteNotificationCount();
const RemoteNotificationData* GetReceivedRemoteNotification(size_t index);
const CoreString& GetRemoteRegistrationError();
const std::shared_ptr<NSData>& GetDeviceToken();
// The calendar table: index to identifier (null when not entered) and back
// (-1 when not in the table). Built on first use from the system version.
const char* CalendarIdentifierForIndex(uint32_t index);
int CalendarIndexForIdentifier(const char* identifier);
// Drops every list, the token, the error and the calendar table (tests).
void ResetNotificationState();

// ---- internal calls ----

// Registers every "ZazavEngine.iOS.LocalNotification::", "...
// RemoteNotification::" and "...NotificationServices::" binding; before the
// script runtime starts.
void RegisterNotificationInternalCalls();
// The names registered, null-terminated (a test compares them).
const char* const* GetNotificationInternalCallNames();

// The bindings (a script object's first field holds its native record).
void LocalNotification_InitWrapper(ScriptingObjectPtr self);
void LocalNotification_Destroy(ScriptingObjectPtr self);
double LocalNotification_GetFireDate(ScriptingObjectPtr self);
void LocalNotification_SetFireDate(ScriptingObjectPtr self, double seconds);
ScriptingStringPtr LocalNotification_get_timeZone(ScriptingObjectPtr self);
void LocalNotification_set_timeZone(ScriptingObjectPtr self, ScriptingStringPtr value);
int32_t LocalNotification_get_repeatInterval(ScriptingObjectPtr self);
void LocalNotification_set_repeatInterval(ScriptingObjectPtr self, int32_t value);
int32_t LocalNotification_get_repeatCalendar(ScriptingObjectPtr self);
void LocalNotification_set_repeatCalendar(ScriptingObjectPtr self, int32_t value);
ScriptingStringPtr LocalNotification_get_alertBody(ScriptingObjectPtr self);
void LocalNotification_set_alertBody(ScriptingObjectPtr self, ScriptingStringPtr value);
ScriptingStringPtr LocalNotification_get_alertAction(ScriptingObjectPtr self);
void LocalNotification_set_alertAction(ScriptingObjectPtr self, ScriptingStringPtr value);
ScriptingBool LocalNotification_get_hasAction(ScriptingObjectPtr self);
void LocalNotification_set_hasAction(ScriptingObjectPtr self, ScriptingBool value);
ScriptingStringPtr LocalNotification_get_alertLaunchImage(ScriptingObjectPtr self);
void LocalNotification_set_alertLaunchImage(ScriptingObjectPtr self, ScriptingStringPtr value);
int32_t LocalNotification_get_applicationIconBadgeNumber(ScriptingObjectPtr self);
void LocalNotification_set_applicationIconBadgeNumber(ScriptingObjectPtr self, int32_t value);
ScriptingStringPtr LocalNotification_get_soundName(ScriptingObjectPtr self);
void LocalNotification_set_soundName(ScriptingObjectPtr self, ScriptingStringPtr value);
ScriptingStringPtr LocalNotification_get_defaultSoundName();
ScriptingObjectPtr LocalNotification_get_userInfo(ScriptingObjectPtr self);
void LocalNotification_set_userInfo(ScriptingObjectPtr self, ScriptingObjectPtr dictionary);

ScriptingStringPtr RemoteNotification_get_alertBody(ScriptingObjectPtr self);
ScriptingBool RemoteNotification_get_hasAction(ScriptingObjectPtr self);
int32_t RemoteNotification_get_applicationIconBadgeNumber(ScriptingObjectPtr self);
ScriptingStringPtr RemoteNotification_get_soundName(ScriptingObjectPtr self);
ScriptingObjectPtr RemoteNotification_get_userInfo(ScriptingObjectPtr self);
void RemoteNotification_Destroy(ScriptingObjectPtr self);

int32_t NotificationServices_get_localNotificationCount();
ScriptingObjectPtr NotificationServices_GetLocalNotification(int32_t index);
void NotificationServices_ClearLocalNotifications();
void NotificationServices_ScheduleLocalNotification(ScriptingObjectPtr notification);
void NotificationServices_CancelLocalNotification(ScriptingObjectPtr notification);
void NotificationServices_CancelAllLocalNotifications();
ScriptingArrayPtr NotificationServices_get_scheduledLocalNotifications();
void NotificationServices_RegisterForNotifications(int32_t types, ScriptingBool registerForRemote);
ScriptingArrayPtr NotificationServices_get_deviceToken();
// Received remote notifications as script objects (each with a copy of the
// record), for scripts that read them; the list itself stays.
int32_t NotificationServices_get_remoteNotificationCount();
ScriptingObjectPtr NotificationServices_GetRemoteNotification(int32_t index);
