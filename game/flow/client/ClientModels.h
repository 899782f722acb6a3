#pragma once
// The meta-game client models' links to the rest of the game: the session
// manager's and the shop's services (server clock, web requests, routines on
// the game main behaviour, the application state) and the web API's answer
// handlers (locks, events, the clock, the timed list, the server data and
// the contents schedule). Installed once by the game's image.
#include <array>
#include <cstdint>
#include <functional>

#include "game/data/JsonValue.h"

namespace zz::game
{
struct ClientModels
{
    // Request paths of the game server.
    static constexpr const char* kEntryPath = "user/entry";
    static constexpr const char* kCataloguePath = "shop/catalogue";
    static constexpr const char* kItemListPath = "shop/items";
    static constexpr const char* kShopStatePath = "shop/state";
    static constexpr const char* kBuyPath = "shop/buy";
    static constexpr const char* kEventWindowPath = "event/window";
    static constexpr const char16_t* kEntryIndexKey = u"entryIndex";
    static constexpr const char16_t* kEntryIdsKey = u"ids";
    static constexpr const char16_t* kItemIdKey = u"itemId";
    static constexpr const char16_t* kItemSubIdKey = u"itemSubId";
    static constexpr const char16_t* kItemCostKey = u"cost";
    static constexpr int32_t kLevelNotificationId = 10;
    static constexpr const char* kLevelNotificationText = "NotificationLevelReward";

    static void Install();
    static void Uninstall();
    // The answer's "data" object, or the answer itself.
    static JsonObjectRef DataOf(const JsonObjectRef& answer);
};

} // namespace zz::game
