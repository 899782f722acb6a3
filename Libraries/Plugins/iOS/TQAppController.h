#pragma once

// The game's application delegate: the shell's controller plus notification
// registration at launch, the share call-backs of open-URL and an error
// alert. Main thread only.

#include "Classes/ZazavAppController.h"

class UIUserNotificationSettings;

class TQAppController : public ZazavAppController
{
public:
    const char* ClassName() const override { return "TQAppController"; }

    static constexpr uint32_t kNotificationTypes = 7; // badge, sound, alert
    static constexpr const char* kAlertTitle = "...";
    static constexpr const char* kAlertCancel = "Error！";

    bool didFinishLaunchingWithOptions(UIApplication& application,
                                       const std::shared_ptr<NSDictionary>& options) override;
    // The launch's registration step (user-notification settings when the
    // system offers them, else the older remote registration).
    void registerNotificationsAtLaunch();
    // Asks for remote notifications from system 8.0 on; the superclass is not called.
    void didRegisterUserNotificationSettings(UIApplication& application,
                                             const std::shared_ptr<UIUserNotificationSettings>& settings);
    // Logs the weixin and weibo share call-backs; answers yes and posts nothing.
    bool openURL(UIApplication& application, const id& url, const id& sourceApplication,
                 const id& annotation) override;
    void msg(const std::string& text);
    void applicationWillResignActive(UIApplication& application) override;
    void applicationDidBecomeActive(UIApplication& application) override;
};

// The load-time hook: registers the class and names it the delegate class.
void TQAppControllerOverrideAppDelegate();
