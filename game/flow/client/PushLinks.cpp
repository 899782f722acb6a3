/*
 * Carries out what the push connection asks for by calling the game's models, the session manager,
 * the event bus and the localizer, converting text between UTF-8 and the game's Text where needed.
 * The services object keeps no state of its own, so each call looks up the current model.
 * PushLinks creates that object and the single connection on first use, and later calls return the
 * same ones.
 */
#include "game/flow/client/PushLinks.h"

#include "engine-api/SystemInfo.h"
#include "engine-api/TimeScreen.h"
#include "game/data/TextUtf.h"
#include "game/data/models/server/GroupModels.h"
#include "game/data/models/server/NoticeBoard.h"
#include "game/data/models/server/TaskBoard.h"
#include "game/flow/ContextInfo.h"
#include "game/flow/EventBus.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/session/SessionManager.h"
#include "game/services/LanguageFileLocalizer.h"
#include "game/shared/ComponentLookup.h"

namespace zz::game
{
std::string GamePushServices::DeviceId()
{
    return lookup_detail::Utf8(ZazavEngine::SystemInfo::get_deviceUniqueIdentifier());
}

void GamePushServices::NotifyAccountOpen()
{
    models::ServerFeedModel::ForPlayer().RequestFeed();
}

bool GamePushServices::AccountReadyForItems()
{
    const models::ServerFeedModel& feed = models::ServerFeedModel::ForPlayer();
    // Only a member whose feed was requested but has not loaded yet gets false. With no request
    // made, or with the feed loaded, items can be applied at once.
    if (feed.IsMember())
        return !feed.Requested || feed.Loaded;
    return true;
}

void GamePushServices::GiveItems(const std::vector<JsonObjectRef>& items)
{
    // The items are gathered into one array, so the feed model gets the whole batch in one call.
    JsonArrayRef list = JsonArray::Make();
    for (const JsonObjectRef& item : items)
        list->Add(JsonValue(item));
    models::ServerFeedModel::ForPlayer().ApplyItems(list.get(), true);
}

Text GamePushServices::Localize(const char* key)
{
    return FromUtf8(LanguageFileLocalizer::Localize(key));
}

void GamePushServices::ApplySchedule(int64_t start, int32_t duration, int64_t end)
{
    GameMain::GetContextInfo().Update(start, duration, end);
}

void GamePushServices::RefreshA()
{
    models::NoticeBoard::get_Instance()->Request();
}

void GamePushServices::RefreshB()
{
    models::ServerDataHandler::get_Instance()->Request();
}

int32_t GamePushServices::CurrentCounter()
{
    const auto& counters = GetSessionManager()->GetIndexedCounters();
    // The value at index 1 is the one used: counters 5, 8 give 8. A missing list, or one with
    // fewer than two entries, gives 0.
    return counters && counters->size() > 1 ? (*counters)[1] : 0;
}

void GamePushServices::ApplyServerUpdate(const JsonObjectRef& update)
{
    GetSessionManager()->ApplyServerUpdate(update.get());
}

void GamePushServices::PostEvent(int32_t id)
{
    EventBus::get_Instance()->Post(id, EventBus::EmptyArgs());
}

void GamePushServices::HandleSessionError(int32_t kind, bool popup, const Text& message)
{
    // Only zero or non-zero matters here; different non-zero kinds are handled alike.
    GameMain::HandleSessionError(kind != 0, popup, ToUtf8(message), nullptr);
}

double GamePushServices::RealTime()
{
    return ZazavEngine::Time::get_realtimeSinceStartup();
}

GamePushServices& PushLinks::Services()
{
    // Built on the first call and kept as a static, so the connection made on it does not outlive
    // it during normal running.
    static GamePushServices s_Services;
    return s_Services;
}

WebSocketConnection& PushLinks::EnsureConnection()
{
    // An instance that is already set is returned as it is, whoever created it, so repeated calls
    // do not make a second connection.
    if (WebSocketConnection* existing = WebSocketConnection::Instance(); existing != nullptr)
        return *existing;
    // Lives to the end of the process, as the game's one connection does.
    auto* connection = new WebSocketConnection(Services());
    // Setting the instance is what lets the next call, and the per-frame update, find this
    // connection.
    WebSocketConnection::SetInstance(connection);
    return *connection;
}
} // namespace zz::game
