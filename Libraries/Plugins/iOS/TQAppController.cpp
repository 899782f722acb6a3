/*
 * Adds notification registration and logging of share links to the inherited application
 * controller. The start-up hook names this class as the delegate; launch then registers for
 * notifications before the inherited launch runs. Where user-notification settings exist,
 * registration has two stages: the settings go first, and their call-back asks for remote
 * notifications.
 */
#include "Libraries/Plugins/iOS/TQAppController.h"

#include "platform/ios/DeviceProfile.h"
#include "platform/ios/LocalNotifications.h"
#include "platform/ios/UIAlertView.h"

void TQAppControllerOverrideAppDelegate()
{
    // The registered name and the delegate name below must be the same text, since the class is
    // named by string.
    RegisterAppControllerClass<TQAppController>("TQAppController");
    appDelegateClassName = "TQAppController";
}

void TQAppController::registerNotificationsAtLaunch()
{
    HostNotificationServices& app = HostNotificationServices::shared();
    // Null settings select the older single-call registration; both routes pass the same type
    // mask.
    auto settings = app.respondsToRegisterForRemoteNotifications()
                        ? UIUserNotificationSettings::settingsForTypes(kNotificationTypes, nullptr)
                        : nullptr;
    if (settings)
        app.registerUserNotificationSettings(settings);
    else
        app.registerForRemoteNotificationTypes(kNotificationTypes);
}

bool TQAppController::didFinishLaunchingWithOptions(UIApplication& application,
                                                    const std::shared_ptr<NSDictionary>& options)
{
    registerNotificationsAtLaunch();
    return ZazavAppController::didFinishLaunchingWithOptions(application, options);
}

void TQAppController::didRegisterUserNotificationSettings(UIApplication&,
                                                          const std::shared_ptr<UIUserNotificationSettings>&)
{
    if (CompareVersions(UIDevice::currentDevice().systemVersion(), "8.0") >= 0)
        HostNotificationServices::shared().registerForRemoteNotifications();
}

bool TQAppController::openURL(UIApplication&, const id& url, const id&, const id&)
{
    std::string text;
    std::string scheme;
    // Accepts a URL object or a plain string. Anything else leaves the text empty, so no scheme
    // matches.
    if (auto u = std::dynamic_pointer_cast<NSURL>(url))
        text = u->absoluteString();
    else if (auto s = std::dynamic_pointer_cast<NSString>(url))
        text = s->str();
    size_t colon = text.find(':');
    scheme = colon == std::string::npos ? std::string() : text.substr(0, colon);
    if (scheme.rfind("wx", 0) == 0)
        NSLog("callback from weixin share. url=%@", text.c_str());
    else if (scheme.rfind("wb", 0) == 0)
        NSLog("callback from weibo share. url=%@", text.c_str());
    return true;
}

void TQAppController::msg(const std::string& text)
{
    auto alert = std::make_shared<UIAlertView>();
    alert->title = std::make_shared<NSString>(kAlertTitle);
    alert->message = std::make_shared<NSString>(text);
    alert->delegate = this;
    alert->cancelButtonTitle = std::make_shared<NSString>(kAlertCancel);
    alert->show();
}

void TQAppController::applicationWillResignActive(UIApplication& application)
{
    ZazavAppController::applicationWillResignActive(application);
}

void TQAppController::applicationDidBecomeActive(UIApplication& application)
{
    ZazavAppController::applicationDidBecomeActive(application);
}
