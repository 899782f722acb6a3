#pragma once
// The fixed local-notification ids of game features, and the developer
// panel that schedules and cancels test notifications by hand. The panel
// draws through NotificationGui (immediate-mode layout) and schedules
// through NotificationService, so it runs headless in tests.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zz::game {

struct NotificationIds {
    template <class Kind>
    static int32_t FromKind(Kind kind) { return static_cast<int32_t>(kind); }
    static constexpr int32_t First = 10;
    static constexpr int32_t Second = 11;
    static constexpr int32_t Third = 12;
};

struct LocalNotificationInfo {
    std::string alertAction;
    std::string alertBody;
    // Entries of a user-info dictionary; otherUserInfo describes any other kind.
    bool hasUserInfo = false;
    bool userInfoIsDictionary = false;
    std::vector<std::string> userInfoEntries;
    std::string otherUserInfo;
};

class NotificationService {
public:
    virtual ~NotificationService() = default;
    virtual void RegisterForNotifications(int32_t types, bool remote) = 0;
    virtual void Schedule(int32_t id, int64_t delayMs, const std::string& title, const std::string& body) = 0;
    virtual void Cancel(int32_t id) = 0;
    virtual void CancelAll() = 0;
    virtual std::vector<LocalNotificationInfo> Delivered() = 0;
    virtual std::vector<LocalNotificationInfo> Scheduled() = 0;
    virtual double RealTimeSinceStartup() = 0;
};

class NotificationGui {
public:
    virtual ~NotificationGui() = default;
    virtual void SetEnabled(bool enabled) = 0;
    // True when pressed this pass.
    virtual bool Button(const std::string& caption, float width) = 0;
    virtual void Label(const std::string& text) = 0;
};

class NotificationTestPanel {
public:
    static constexpr int32_t kAlertBadgeSound = 7;
    static constexpr float kButtonWidth = 200.0f;
    static constexpr const char* kSeparator = " : ";
    static constexpr const char* kInfoSeparator = " | ";

    explicit NotificationTestPanel(NotificationService& service) : service_(service) {}
    void OnStart();
    void OnGUI(NotificationGui& gui);

    float cooldownUntil = 0.0f;

private:
    NotificationService& service_;
};

} // namespace zz::game
