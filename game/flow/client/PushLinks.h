#pragma once
// The push channel's reactions on the game's models: the notice board and
// the task list refresh on their pushed kinds, pushed feed items reach the
// player's feed model (with its events), a newly opened link asks for the
// feed once, counters go through the session manager's server update.
// Notices and the item inbox are screens: hooks here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/network/web/WebSocketConnection.h"

namespace zz::game
{
class GamePushServices : public PushServices
{
public:
    std::string DeviceId() override;
    void NotifyAccountOpen() override;
    // Members take items unless their feed request is still out; others
    // (applicants) always, so membership answers are not held back.
    bool AccountReadyForItems() override;
    void GiveItems(const std::vector<JsonObjectRef>& items) override;
    void ShowNotice(const Text&) override {}
    Text Localize(const char* key) override;
    void ApplySchedule(int64_t start, int32_t duration, int64_t end) override;
    void RefreshA() override;
    void RefreshB() override;
    int32_t CurrentCounter() override;
    void ApplyServerUpdate(const JsonObjectRef& update) override;
    void RefreshCounters() override {}
    void PostEvent(int32_t id) override;
    // The announcement ticker's queue, once the screens are registered.
    static inline void (*inboxItem)(const Text&) = nullptr;
    void InboxItem(const Text& text) override
    {
        if (inboxItem != nullptr)
            inboxItem(text);
    }
    void HandleSessionError(int32_t kind, bool popup, const Text& message) override;
    double RealTime() override;
};

struct PushLinks
{
    static GamePushServices& Services();
    // The game's connection on those services, created once and made the
    // instance; nothing connects it until a screen asks.
    static WebSocketConnection& EnsureConnection();
};
} // namespace zz::game
