/*
 * Draws a test panel that schedules two notifications, cancels them and lists what the service
 * reports as delivered and scheduled. OnGUI redraws it on each pass, and cooldownUntil carries the
 * button lock from one pass to the next.
 */
#include "game/network/web/NotificationIds.h"

namespace zz::game {

void NotificationTestPanel::OnStart() { service_.RegisterForNotifications(kAlertBadgeSound, true); }

void NotificationTestPanel::OnGUI(NotificationGui& gui)
{
    double now = service_.RealTimeSinceStartup();
    // The schedule buttons stay disabled until the clock has passed cooldownUntil: pressing the
    // first at 100 s sets 105, so they return just after 105 s.
    gui.SetEnabled(cooldownUntil < now);
    if (gui.Button("Notify in 5 s", kButtonWidth)) {
        service_.Schedule(1, 5000, "Test 1", "First test notification");
        cooldownUntil = static_cast<float>(now + 5.0);
    }
    if (gui.Button("Notify in 15 s", kButtonWidth)) {
        service_.Schedule(2, 15000, "Test 2", "Second test notification");
        cooldownUntil = static_cast<float>(now + 15.0);
    }
    // The cancel buttons ignore the cooldown, and pressing one ends it by setting cooldownUntil to
    // 0.
    gui.SetEnabled(true);
    if (gui.Button("Cancel the second", kButtonWidth)) {
        service_.Cancel(2);
        cooldownUntil = 0.0f;
    }
    if (gui.Button("Cancel all", kButtonWidth)) {
        service_.CancelAll();
        cooldownUntil = 0.0f;
    }
    std::vector<LocalNotificationInfo> delivered = service_.Delivered();
    gui.Label("Delivered: " + std::to_string(delivered.size()));
    gui.Label("Delivered notifications");
    for (const LocalNotificationInfo& n : delivered)
        gui.Label(n.alertAction + kSeparator + n.alertBody);
    gui.Label("Scheduled notifications");
    for (const LocalNotificationInfo& n : service_.Scheduled()) {
        std::string info;
        // Dictionary entries are joined, each followed by the separator; user info of another kind
        // is shown as its description.
        if (!n.hasUserInfo)
            info = "no user info";
        else if (n.userInfoIsDictionary)
            for (const std::string& entry : n.userInfoEntries)
                info += entry + kInfoSeparator;
        else
            info = "user info: " + n.otherUserInfo;
        gui.Label(n.alertAction + kInfoSeparator + n.alertBody + kInfoSeparator + info);
    }
}

} // namespace zz::game
