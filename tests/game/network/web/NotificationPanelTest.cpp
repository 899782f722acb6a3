/*
 * Checks the fixed notification ids and runs the notification test panel without a device or a
 * screen. FakeService records the panel's requests as text and supplies a clock that moves only
 * when a test changes it. FakeGui stands for a single drawing pass: it presses at most the button
 * named in advance and notes which ones were enabled. Pass joins the two, so a test reads as a
 * series of presses and clock steps.
 */
#include <gtest/gtest.h>

#include "game/network/web/NotificationIds.h"

namespace zz::game {
namespace {

enum class FeatureKind { Daily = 21 };

struct FakeService : NotificationService {
    void RegisterForNotifications(int32_t types, bool remote) override { calls.push_back("register " + std::to_string(types) + (remote ? " remote" : "")); }
    void Schedule(int32_t id, int64_t ms, const std::string&, const std::string&) override
    {
        calls.push_back("schedule " + std::to_string(id) + " " + std::to_string(ms));
    }
    void Cancel(int32_t id) override { calls.push_back("cancel " + std::to_string(id)); }
    void CancelAll() override { calls.push_back("cancel all"); }
    std::vector<LocalNotificationInfo> Delivered() override { return delivered; }
    std::vector<LocalNotificationInfo> Scheduled() override { return scheduled; }
    double RealTimeSinceStartup() override { return now; }
    double now = 100;
    std::vector<std::string> calls;
    std::vector<LocalNotificationInfo> delivered, scheduled;
};

// Presses the named button on the next pass and records what is enabled.
struct FakeGui : NotificationGui {
    void SetEnabled(bool e) override { enabled = e; }
    bool Button(const std::string& caption, float width) override
    {
        EXPECT_EQ(width, 200.0f);
        buttons.push_back({caption, enabled});
        // A disabled button never reports a press, so a press during the cooldown has no effect,
        // as on a real screen.
        return enabled && caption == press;
    }
    void Label(const std::string& text) override { labels.push_back(text); }
    bool enabled = true;
    std::string press;
    std::vector<std::pair<std::string, bool>> buttons;
    std::vector<std::string> labels;
};

// Each pass gets a new FakeGui, because its lists grow with every call. The result holds one flag
// per button in drawing order, and the empty default presses nothing.
std::vector<bool> Pass(NotificationTestPanel& panel, const std::string& press = "")
{
    FakeGui gui;
    gui.press = press;
    panel.OnGUI(gui);
    std::vector<bool> enabled;
    for (const auto& b : gui.buttons)
        enabled.push_back(b.second);
    return enabled;
}

TEST(NotificationIds, FixedIdsAndKinds)
{
    EXPECT_EQ(NotificationIds::First, 10);
    EXPECT_EQ(NotificationIds::Second, 11);
    EXPECT_EQ(NotificationIds::Third, 12);
    EXPECT_EQ(NotificationIds::FromKind(FeatureKind::Daily), 21);
}

TEST(NotificationTestPanel, CooldownsAndCancelling)
{
    struct Case {
        const char* button;
        double cooldown;
        const char* call;
    };
    for (Case c : {Case{"Notify in 5 s", 5, "schedule 1 5000"}, Case{"Notify in 15 s", 15, "schedule 2 15000"}}) {
        FakeService s;
        NotificationTestPanel panel(s);
        panel.OnStart();
        EXPECT_EQ(s.calls.at(0), "register 7 remote");
        Pass(panel, c.button);
        EXPECT_EQ(s.calls.back(), c.call);
        // The clock starts at 100, so the 5 s case is checked at 104.9, still blocked, and then at
        // 105.1, free again.
        s.now += c.cooldown - 0.1;
        EXPECT_EQ(Pass(panel), (std::vector<bool>{false, false, true, true}));
        s.now += 0.2;
        EXPECT_EQ(Pass(panel), (std::vector<bool>{true, true, true, true}));
        // This starts a new cooldown, and with the clock standing still only the cancelling can
        // lift it.
        Pass(panel, c.button);
        Pass(panel, "Cancel all");
        EXPECT_EQ(s.calls.back(), "cancel all");
        EXPECT_EQ(Pass(panel), (std::vector<bool>{true, true, true, true}));
        // The press works only because cancelling everything has just ended the cooldown. Id 2 is
        // the one this button scheduled.
        Pass(panel, "Notify in 15 s");
        Pass(panel, "Cancel the second");
        EXPECT_EQ(s.calls.back(), "cancel 2");
        EXPECT_EQ(panel.cooldownUntil, 0.0f);
    }
}

TEST(NotificationTestPanel, EmptyListsShowCountAndHeadings)
{
    FakeService s;
    NotificationTestPanel panel(s);
    FakeGui gui;
    panel.OnGUI(gui);
    EXPECT_EQ(gui.labels, (std::vector<std::string>{"Delivered: 0", "Delivered notifications", "Scheduled notifications"}));
    s.scheduled.push_back({"Open", "Body", true, true, {"a=1", "b=2"}, ""});
    s.scheduled.push_back({"Go", "B2", false, false, {}, ""});
    FakeGui second;
    panel.OnGUI(second);
    // With nothing delivered, the count and the two headings take places 0 to 2, so the first
    // scheduled entry is label 3. Each piece of user info is followed by its own separator, hence
    // the one at the end.
    EXPECT_EQ(second.labels.at(3), "Open | Body | a=1 | b=2 | ");
    EXPECT_EQ(second.labels.at(4), "Go | B2 | no user info");
}

} // namespace
} // namespace zz::game
