#pragma once

// Local notifications for scripts: scheduling with the caller's id under
// "key_id", finding, cancelling and clearing them, the icon badge, a toast.
// One shared instance, made by the first entry-point call, kept for the
// process. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ios/LocalNotifications.h"
#include "platform/ios/NotificationCenter.h"
#include "platform/ios/UIViewController.h"

class LocalNotificationObj : public UIViewController
{
public:
    const char* ClassName() const override { return "LocalNotificationObj"; }
    static constexpr const char* kIdKey = "key_id";
    static constexpr const char* kSoundFolder = "Data/Raw/";
    static constexpr const char* kSoundSuffix = ".wav";

    // Logs and starts observing the shell's received-notification notice.
    void init();
    void handleLocalNotificationEvent(const NSNotification& notification);
    void setUpLocalNotification(const std::string& identifier, const std::string& alertTitle,
                                const std::string& alertBody, const std::string& badgeNumber,
                                const std::string& soundName, bool repeats, int32_t repeatUnit, int64_t seconds);
    void cancelNotificationById(const std::string& identifier);
    void cancelAllNotification();
    void clearAllNotification();
    std::shared_ptr<UILocalNotification> getNotificationById(const std::string& identifier);
    void applicationIconBadgeNumber(int32_t number);
    void minusApplicationIconBadgeNumber(int32_t n);
    float getVersion() const { return 1.2f; }
    void showToast(const std::string& text);

    // The calendar-unit value of a repeat unit (0 minute ... 4 year, else day).
    static uint64_t RepeatIntervalForUnit(int32_t unit);
    static std::shared_ptr<LocalNotificationObj> Shared();
    // Forgets the shared instance (tests).
    static void ResetShared();
};
