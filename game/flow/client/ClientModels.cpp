/*
 * Connects the session manager, the shop, the context info and the web API's answer handlers to
 * the running game through four service objects. Install registers these objects and chains a
 * start hook; from then on the models call the services, which send web requests, start routines
 * on the GameMain instance or pass data on to other models. Most requests go through Send, which
 * reduces an answer to a failure flag and its data object. The start hook adds a frame callback
 * that updates the push connection. Uninstall takes the registrations back but leaves the
 * connection in place.
 */
#include "game/flow/client/ClientModels.h"

#include "engine-api/MonoBehaviour.h"
#include "game/combat/contents/ContentsAvailability.h"
#include "game/data/JsonDict.h"
#include "game/data/models/server/GroupModels.h"
#include "game/data/models/server/TaskBoard.h"
#include "game/flow/client/PushLinks.h"
#include "game/flow/ContextInfo.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/flow/LockRegistry.h"
#include "game/flow/app/AppState.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/session/SessionManager.h"
#include "game/flow/shop/ClientSessionState.h"
#include "game/network/web/ApiCall.h"
#include "game/network/web/ApiEndpoints.h"

namespace zz::game
{
namespace
{
using Answer = std::function<void(bool, const JsonObjectRef&)>;

// The answer's first argument is true on failure, that is for a non-zero code, and the object is
// then null. On success it gets what DataOf picks from the response. An empty answer is allowed
// and means that the caller does not need the result.
void Send(const char* path, ApiParams params, Answer answer)
{
    auto call = ApiCall::Create();
    call->QueueRequest(path, std::move(params), [answer](int32_t code, const JsonObjectRef& response) {
        if (answer)
            answer(code != 0, code != 0 ? nullptr : ClientModels::DataOf(response));
    });
}

// Calls the step before the first wait, then about once a second, and ends as soon as it returns
// false. The step is taken by value so that it lives in the coroutine's own frame across the
// waits; a reference could outlast the caller's object.
script::IEnumerator EverySecond(std::function<bool()> step)
{
    while (step())
        co_yield ZazavEngine::WaitForSeconds::New(1.0f);
}

script::IEnumerator OneStep(std::function<void()> first)
{
    // The work is done before the only yield. The yield is still needed, because it is what makes
    // this function a coroutine.
    first();
    co_yield nullptr;
}

class GameSessionServices : public SessionManagerServices
{
public:
    int64_t PrimaryContextId() override { return ContextInfo::Main().PrimaryId(); }
    int64_t SecondaryContextId() override { return ContextInfo::Main().SecondaryId(); }
    int64_t ServerNow() override { return GameTime::GetServerClock().Now(); }
    void ServerDataHandlerRead(const JsonObject* response) override
    {
        // One response feeds two readers: the contents schedule is loaded first, then the server
        // data handler takes its update.
        ContentsAvailabilityRegistry::LoadFrom(response);
        models::ServerDataHandler::get_Instance()->ReadUpdate(response);
    }
    void ClientStateRead(const JsonObject* response) override
    {
        ClientSessionState::get_Instance()->ReadResponse(response);
    }
    bool StartRefreshJob(std::function<void()> firstStep) override
    {
        GameMain* main = GameMain::get_Instance();
        // Without a GameMain there is nothing to run the routine on, so the base class decides
        // what happens to the first step and what is returned.
        if (main == nullptr)
            return SessionManagerServices::StartRefreshJob(std::move(firstStep));
        main->StartFrameRoutine(OneStep(std::move(firstStep)));
        return true;
    }
    void SendRefreshRequest(Answer answer) override
    {
        // This request does not go through Send: the data arrives as FetchSessionData gives it,
        // without DataOf, and is passed on even when the code reports a failure.
        auto call = ApiCall::Create();
        call->FetchSessionData([answer](int32_t code, const JsonObjectRef& data) { answer(code != 0, data); });
    }
    void SendEntryRequest(int32_t index, const std::array<int32_t, 3>& ids, Answer answer) override
    {
        ApiParams params;
        params.Set(ClientModels::kEntryIndexKey, JsonValue(index));
        // The three ids are sent as one JSON array in their given order, zeros included, so the
        // array has three elements in every request.
        auto list = std::make_shared<JsonArray>();
        for (int32_t id : ids)
            list->Add(JsonValue(id));
        params.Set(ClientModels::kEntryIdsKey, JsonValue(list));
        Send(ClientModels::kEntryPath, std::move(params), std::move(answer));
    }
};

class GameShopServices : public ShopServices
{
public:
    bool IsInGameState() override { return AppState::IsInGameState(); }
    void StartRefreshRoutine(std::function<bool()> step) override
    {
        // With no GameMain the step is dropped without being called, and the caller is not told.
        if (GameMain* main = GameMain::get_Instance())
            main->StartFrameRoutine(EverySecond(std::move(step)));
    }
    void ScheduleAtServerTime(int32_t id, int64_t due, std::function<void()> callback) override
    {
        // The callback is likewise dropped when there is no GameMain; nothing is kept to be
        // scheduled later.
        if (GameMain* main = GameMain::get_Instance())
            main->ScheduleAtServerTime(id, due, std::move(callback));
    }
    void SendCatalogueRequest(Answer answer) override { Send(ClientModels::kCataloguePath, ApiParams(), answer); }
    void SendItemListRequest(Answer answer) override { Send(ClientModels::kItemListPath, ApiParams(), answer); }
    void SendShopStateRequest(Answer answer) override { Send(ClientModels::kShopStatePath, ApiParams(), answer); }
    void SendBuyRequest(const ShopItem& item, Answer answer) override
    {
        ApiParams params;
        params.Set(ClientModels::kItemIdKey, JsonValue(item.itemKey.id));
        params.Set(ClientModels::kItemSubIdKey, JsonValue(item.itemKey.subId));
        // The cost the client holds for the item is sent along with its two ids.
        params.Set(ClientModels::kItemCostKey, JsonValue(item.cost));
        Send(ClientModels::kBuyPath, std::move(params), std::move(answer));
    }
};

class GameContextServices : public ContextInfoServices
{
public:
    void ScheduleAtServerTime(int32_t id, int64_t due, std::function<void()> callback) override
    {
        // Same rule as in the shop's services: without a GameMain nothing is scheduled.
        if (GameMain* main = GameMain::get_Instance())
            main->ScheduleAtServerTime(id, due, std::move(callback));
    }
    void SendRequest(Answer answer) override { Send(ClientModels::kEventWindowPath, ApiParams(), answer); }
};

// The web API's answer handlers on the game's models.
class GameAnswerServices : public ApiAnswerServices
{
public:
    bool AcquireLock(int32_t kind, const char*) override
    {
        // The kind arrives as a plain number and is cast unchecked, so callers must pass LockKind
        // values. The text argument is not used.
        return LockRegistry::Acquire(static_cast<LockKind>(kind), nullptr);
    }
    void ReleaseLock(int32_t kind, const char*) override
    {
        LockRegistry::Release(static_cast<LockKind>(kind), nullptr);
    }
    void PostEvent(int32_t id) override { EventBus::get_Instance()->Post(id, EventBus::EmptyArgs()); }
    void SetServerClock(int64_t seconds) override
    {
        // Zero and negative times leave the clock as it was, so an answer without a usable time
        // does not reset it.
        if (seconds > 0)
            GameTime::GetServerClock().Set(seconds);
    }
    int64_t ServerNow() override { return GameTime::GetServerClock().Now(); }
    int32_t IntConstant(const char* key, int32_t defaultValue) override
    {
        return DataTableManager::get_Instance()->GetIntConstant(key, defaultValue);
    }
    void ApplyTimedEntries(const JsonObjectRef& payload) override
    {
        ClientSessionState::get_Instance()->ApplyTimedList(payload.get());
    }
    void SetEntryFlag(bool flag) override { ClientSessionState::get_Instance()->SetCatalogueFlag(flag); }
    void ParseMatchServerData(const JsonObjectRef& state) override
    {
        SessionManager::GetSubModelB().Parse(state.get(), true);
    }
    void ApplyServerUpdate(const JsonObjectRef& state) override
    {
        // A null state is skipped here, before its pointer is handed to the session manager.
        if (state)
            GetSessionManager()->ApplyServerUpdate(state.get());
    }
    bool IsAtMaxRank() override { return GetSessionManager()->IsAtMaxRank(); }
};

// The game's connection is stepped every frame, as its behaviour would be,
// from the game main behaviour's start on.
void (*s_NextStartServices)() = nullptr;

void UpdateLink()
{
    // The instance is looked up again in each frame, so the callback follows a replaced connection
    // and does nothing while there is none.
    if (WebSocketConnection* link = WebSocketConnection::Instance(); link != nullptr)
        link->Update();
}

void StartServicesWithLink()
{
    // The earlier start function runs first, so its services are started before the link gets its
    // frame callback.
    if (s_NextStartServices != nullptr)
        s_NextStartServices();
    GameMain::AddFrameCallbackStatic(&UpdateLink);
}

// The registrations take plain pointers to these objects, so they have static storage and outlive
// any single Install call.
GameSessionServices s_Session;
GameShopServices s_Shop;
GameAnswerServices s_Answers;
GameContextServices s_Context;
} // namespace

JsonObjectRef ClientModels::DataOf(const JsonObjectRef& answer)
{
    if (!answer)
        return nullptr;
    // Only an object under the data key is unwrapped: {"data":{"a":1}} gives {"a":1}, while
    // {"data":[1]} or an answer without the key comes back whole. A null answer stays null.
    const JsonValue* data = answer->Find(ApiKeys::KeyData);
    return data != nullptr && data->Kind() == JsonKind::Object ? data->AsObject() : answer;
}

void ClientModels::Install()
{
    SessionManager::SetServices(&s_Session);
    ClientSessionState::SetServices(&s_Shop);
    SetApiAnswerServices(&s_Answers);
    ContextInfo::SetServices(&s_Context);
    // The session's account is the player's feed model.
    SessionManager::accountModel = []() -> IAccountModel& { return models::ServerFeedModel::ForPlayer(); };
    PushLinks::EnsureConnection();
    // Installing twice must not save the hook as its own predecessor, or StartServicesWithLink
    // would call itself without end.
    if (IGameMainServices::startServices != &StartServicesWithLink)
    {
        s_NextStartServices = IGameMainServices::startServices;
        IGameMainServices::startServices = &StartServicesWithLink;
    }
}

void ClientModels::Uninstall()
{
    SessionManager::SetServices(nullptr);
    ClientSessionState::SetServices(nullptr);
    SetApiAnswerServices(nullptr);
    ContextInfo::SetServices(nullptr);
    SessionManager::accountModel = nullptr;
    // The hook is taken out only while it is still the current one; a function installed over it
    // later stays in place.
    if (IGameMainServices::startServices == &StartServicesWithLink)
        IGameMainServices::startServices = s_NextStartServices;
}

} // namespace zz::game
