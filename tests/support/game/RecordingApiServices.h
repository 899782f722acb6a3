/*
 * Keeps what the API client shows or reports, so a test can check it without any interface.
 * Indicator changes, popups and notices go into one shared events list that gives their order,
 * while their texts go into separate lists. Breadcrumbs and exceptions are kept only in their own
 * lists, so their order against the popups is not recorded.
 */
#pragma once
// The web API client's neighbours as one recording fake: popups, notices,
// the waiting indicator, breadcrumbs and the push channel's reconnect flag.
#include <string>
#include <vector>

#include "game/data/TextUtf.h"
#include "game/network/web/ApiCall.h"

namespace zz::game {

class RecordingApiServices : public ApiServices {
public:
    struct Popup {
        std::string message;
        bool hasDetail;
        std::string detail;
    };
    void SetWaitIndicator(bool shown) override
    {
        indicator = shown;
        events.push_back(shown ? "indicator on" : "indicator off");
    }
    void HandleSessionError(bool, bool, const Text& message, const Text* detail) override
    {
        // The flag separates a missing detail from an empty one, since both leave the detail
        // string empty.
        popups.push_back({ToUtf8(message), detail != nullptr, detail ? ToUtf8(*detail) : std::string()});
        events.push_back("popup");
    }
    void ShowNotice(const Text& message) override
    {
        notices.push_back(ToUtf8(message));
        events.push_back("notice");
    }
    void DisableWebSocketReconnect() override { reconnectDisabled = true; }
    Text Localize(const char* key) override { return FromUtf8(std::string("L:") + key); }
    // An empty key stays empty without the prefix, so a caller's check for empty text still works.
    Text Format(const Text& key) override { return key.empty() ? Text() : u"F:" + key; }
    bool AltMode() override { return altMode; }
    Text LaunchKindName() override { return u"staging"; }
    void Breadcrumb(const std::string& line) override { breadcrumbs.push_back(line); }
    void RecordException(const std::string& name, const std::string& reason, const std::string&) override
    {
        exceptions.push_back(name + ": " + reason);
    }
    // Time comes from the coroutine host, so the client's time measurements and its coroutine
    // waits follow the same clock.
    double RealTimeSinceStartup() override { return CoroutineHost::Instance().Now(); }

    bool indicator = false;
    bool reconnectDisabled = false;
    bool altMode = false;
    std::vector<std::string> events;
    std::vector<Popup> popups;
    std::vector<std::string> notices;
    std::vector<std::string> breadcrumbs;
    std::vector<std::string> exceptions;
};

} // namespace zz::game
