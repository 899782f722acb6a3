// The client models' real requests through the web API client against a
// loopback server whose answers the test writes: the selection save, the
// event window's request and a purchase.
#include <gtest/gtest.h>

#include "game/data/JsonDict.h"
#include "game/data/json/JsonText.h"
#include "game/flow/ContextInfo.h"
#include "game/flow/EventBus.h"
#include "game/flow/LockRegistry.h"
#include "game/data/models/server/GroupModels.h"
#include "game/data/models/server/NoticeBoard.h"
#include "game/data/models/server/TaskBoard.h"
#include "game/flow/client/ClientModels.h"
#include "game/flow/client/PushLinks.h"
#include "game/flow/session/SessionManager.h"
#include "game/flow/shop/ClientSessionState.h"
#include "game/network/web/ApiCall.h"
#include "game/network/web/CoroutineHostBehaviour.h"
#include "tests/game/flow/FlowWorld.h"
#include "tests/game/network/web/PeerFixture.h"

namespace
{
using namespace zz::game;

// Keeps the event ids and ignores the arguments. The tests poll Count from inside Pump, so an
// event serves as the sign that an answer has arrived and been applied.
class EventLog : public IEventListener
{
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*>) override { ids.push_back(id); }
    int Count(int32_t id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
    std::vector<int32_t> ids;
};


// The push channel's library client, opened and fed by the test.
struct TestLink : WebSocketLink
{
    // The calls that would reach a network do nothing; the test stands in for the other side by
    // calling onOpen and onMessage itself.
    void SetWaitTime(int) override {}
    void ConnectAsync() override {}
    void CloseAsync() override {}
    // In the WebSocket standard 1 is the state of an open connection, so the link counts as open
    // from the start.
    int ReadyState() const override { return 1; }
};

class ClientModelsPeerTest : public flow_test::FlowWorld
{
protected:
    void SetUp() override
    {
        FlowWorld::SetUp();
        // Transfers run on the web client's own host, pumped by the test.
        engineHost = CoroutineHostBehaviour::s_EngineAvailable;
        // The old value is kept in engineHost and put back by TearDown, because this static flag
        // outlives the fixture.
        CoroutineHostBehaviour::s_EngineAvailable = false;
        ClientModels::Install();
        server.emplace(ScratchDir(), false, ZZ_META_API_SERVER, false);
        // A fatal failure here leaves SetUp, so the base URL below is not taken from a server that
        // did not start.
        ASSERT_TRUE(server->IsRunning());
        // The server answers in real time, so the host's clock must follow real time as well;
        // TearDown removes it again.
        CoroutineHost::Instance().SetClock([] { return RealNow(); });
        ApiCall::SetServices(&api);
        ApiCall::ClearQueue();
        ApiCall::SetBaseUrl(server->URL("/"));
        EventBus::get_Instance()->AddListener(&events);
        LockRegistry::ClearAll();
    }
    void TearDown() override
    {
        EventBus::get_Instance()->RemoveListener(&events);
        // Open transfers are ended while the server, the services and the event log still exist;
        // afterwards their callbacks would have nothing left to work on.
        WwwRequest::AbortAll();
        ApiCall::ClearQueue();
        ApiCall::SetServices(nullptr);
        CoroutineHost::Instance().SetClock(nullptr);
        server.reset();
        ClientModels::Uninstall();
        CoroutineHostBehaviour::s_EngineAvailable = engineHost;
        // These three keep their state outside the fixture. Without the resets the next test would
        // start with this one's window times, feed and entries.
        ContextInfo::Main().Clear();
        models::ServerFeedModel::ResetForPlayer();
        SessionManager::ResetInstance();
        FlowWorld::TearDown();
    }
    // The answer of a later request to `path`.
    void Answer(const std::string& path, const std::string& json)
    {
        auto request = WwwRequest::Create();
        // The test server takes the posted text as its reply to later requests for this path, so
        // Answer must come before the call that sends the request.
        request->url = server->URL("/answer/" + path);
        request->SetPostData(std::vector<uint8_t>(json.begin(), json.end()));
        bool done = false;
        WwwRequest::Start(request, [&](int32_t, WwwTextResponse&) { done = true; }, nullptr);
        // Waits until the server has confirmed the text, so the request under test cannot overtake
        // it.
        ASSERT_TRUE(Pump([&] { return done; }));
    }
    // Fetches the server's request log and gives the body of the newest request to the path, or
    // null when the log has none. It pumps the host itself, so other open transfers move on
    // meanwhile.
    JsonObjectRef LastRequest(const std::string& path)
    {
        auto request = WwwRequest::Create();
        request->url = server->URL("/log");
        JsonObjectRef found;
        bool done = false;
        WwwRequest::Start(
            request,
            [&](int32_t, WwwTextResponse& r) {
                JsonValue v = JsonParser::Parse(r.text);
                const JsonArrayRef& list = JsonDict::GetList(v.AsObject(), u"requests");
                for (size_t i = 0; i < list->Count(); ++i) {
                    const JsonObjectRef& e = JsonDict::GetDictAt(list, static_cast<int32_t>(i));
                    // Each match overwrites the one before, so the last in the log wins. Logged
                    // paths start with a slash and the path constants do not, so one is added for
                    // the comparison.
                    if (ToUtf8(JsonDict::GetString(e, u"path", Text())) == "/" + path)
                        found = JsonDict::GetDict(e, u"body");
                }
                done = true;
            },
            nullptr);
        Pump([&] { return done; });
        return found;
    }
    // Runs the coroutine host until the condition holds, or returns false after the given real
    // seconds. The condition is tested first, so one that already holds returns without an update.
    template <class F>
    bool Pump(F done, double seconds = 20.0)
    {
        double end = RealNow() + seconds;
        while (!done()) {
            if (RealNow() > end)
                return false;
            // Transfers only move on inside this call; the short sleep after it leaves the server
            // time to answer.
            CoroutineHost::Instance().Update();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    bool engineHost = false;
    std::optional<LocalHttpServer> server;
    RecordingApiServices api;
    EventLog events;
};

TEST_F(ClientModelsPeerTest, TheSelectionIsSavedOnTheServerAndItsAnswerUpdatesTheEntries)
{
    SessionManager* m = GetSessionManager();
    m->ParseEntries(JsonDict::GetList(JsonParser::Parse(u"{\"e\":[{\"ids\":[0,3,5]}]}").AsObject(), u"e").get(), 0);
    // Differs from the current entry in the middle id, so the save has a real change to send and
    // to apply.
    m->GetSelection().ids = {0, 4, 5};
    Answer(ClientModels::kEntryPath, R"({"code":0,"data":{"entries":[{"ids":[0,4,5]}]}})");
    ASSERT_TRUE(m->SendCurrentEntry());
    // Event 9400 is the sign that the answer was handled; the entry, the lock and the other event
    // are looked at only after it.
    ASSERT_TRUE(Pump([&] { return events.Count(9400) == 1; }));
    EXPECT_EQ(events.Count(9406), 1);
    EXPECT_EQ(m->GetCurrentEntry()->ids, (std::array<int32_t, 3>{0, 4, 5}));
    EXPECT_FALSE(LockRegistry::IsLocked(LockKind::EntrySend, nullptr));
    JsonObjectRef body = LastRequest(ClientModels::kEntryPath);
    ASSERT_TRUE(body);
    // Checks what was really sent, since the written answer would update the entry to 0, 4, 5
    // whatever the request held.
    EXPECT_EQ(JsonDict::ToIntList(JsonDict::GetList(body, ClientModels::kEntryIdsKey)), (std::vector<int32_t>{0, 4, 5}));
}

TEST_F(ClientModelsPeerTest, TheEventWindowAndAPurchaseGoThroughTheirRequests)
{
    Answer(ClientModels::kEventWindowPath, R"({"code":0,"data":{"start":5000,"length":600,"pending":false}})");
    ContextInfo::Main().Request();
    ASSERT_TRUE(Pump([&] { return events.Count(3301) == 1; }));
    EXPECT_EQ(ContextInfo::Main().PrimaryId(), 5000);
    // The start minus the length: 5000 - 600 = 4400.
    EXPECT_EQ(ContextInfo::Main().SecondaryId(), 4400);
    EXPECT_FALSE(ContextInfo::Main().IsOpen());

    auto item = std::make_shared<ShopItem>();
    // Kind 3 is free, so the purchase needs no wallet balance and goes straight on to the request.
    item->priceKind = 3;
    item->itemKey = {12, 2};
    item->cost = 0;
    bool answered = false;
    // Starts as true so that only a callback reporting no error can make the check below pass.
    bool failed = true;
    // No answer was written for the buy path, so the server's default reply has to count as a
    // success.
    ClientSessionState::get_Instance()->BuyWithCurrency(item, [&](bool error) {
        answered = true;
        failed = error;
    });
    ASSERT_TRUE(Pump([&] { return answered; }));
    EXPECT_FALSE(failed);
    EXPECT_FALSE(LockRegistry::IsLocked(LockKind::ShopPurchase, nullptr));
    JsonObjectRef body = LastRequest(ClientModels::kBuyPath);
    ASSERT_TRUE(body);
    // The item's key {12, 2} travels as two separate fields.
    EXPECT_EQ(JsonDict::GetInt(body, ClientModels::kItemIdKey, 0), 12);
    EXPECT_EQ(JsonDict::GetInt(body, ClientModels::kItemSubIdKey, 0), 2);
}

TEST_F(ClientModelsPeerTest, TheSessionsAccountIsThePlayersFeedModel)
{
    SessionManager* m = GetSessionManager();
    // The cast makes both sides pointers to the interface, so the test asks whether they are one
    // object and not merely equal ones.
    EXPECT_EQ(&m->GetAccount(), static_cast<IAccountModel*>(&models::ServerFeedModel::ForPlayer()));
    EXPECT_EQ(&m->GetAccountAlias(), &m->GetAccount());
    // Parsed through the session and then read from both sides: the feed model sees the id and the
    // membership, the session the same id with number and emblem.
    m->ParseAccount(JsonParser::Parse(u"{\"id\":\"g7\",\"state\":2,\"number\":3,\"emblem\":4}").AsObject().get());
    const models::ServerFeedModel& feed = models::ServerFeedModel::ForPlayer();
    EXPECT_EQ(feed.Id, "g7");
    EXPECT_TRUE(feed.IsMember());
    EXPECT_EQ(m->GetAccountKey(), "g7");
    EXPECT_EQ(m->GetAccountNumber(), 3);
    EXPECT_EQ(m->GetAccountValue(), 4);
    EXPECT_TRUE(m->GetAccount().IsLinked());
}

// The game's push reactions on a connection whose library client the test
// plays: the opened link asks for the feed, the two refresh kinds send the
// notice and task list requests, a pushed entry reaches the feed with its
// events.
TEST_F(ClientModelsPeerTest, PushedTextsReachTheNoticeBoardTheTaskListAndTheFeed)
{
    models::ServerFeedModel& feed = models::ServerFeedModel::ForPlayer();
    GetSessionManager()->ParseAccount(JsonParser::Parse(u"{\"id\":\"g7\",\"state\":2}").AsObject().get());
    // Only watches the link; the unique_ptr given to the connection owns it, so the pointer is
    // good only as long as the connection keeps that link.
    TestLink* link = nullptr;
    // The instance to put back at the end, because the test's connection is a local object and
    // must not stay registered after it is gone.
    WebSocketConnection* previous = WebSocketConnection::Instance();
    WebSocketConnection connection(PushLinks::Services(), [&](const std::string&) {
        auto made = std::make_unique<TestLink>();
        link = made.get();
        return made;
    });
    WebSocketConnection::SetInstance(&connection);
    // An empty list, so the single active entry counted later can only come from the push.
    Answer(models::ServerFeedModel::kFeedPath, R"({"code":0,"data":[]})");
    // Nothing is dialled at this address, as the test link's ConnectAsync does nothing; the call
    // is there to make the factory create the link.
    connection.Connect("127.0.0.1:1", "u", "t", false);
    ASSERT_NE(link, nullptr);
    link->onOpen();
    // What the link reports is worked off in Update, so the feed request is expected only after
    // it.
    connection.Update();
    EXPECT_TRUE(feed.Requested);
    // The feed's own answer has to be in before anything is pushed; coming later, its empty list
    // could mix with the pushed entry.
    ASSERT_TRUE(Pump([&] { return feed.Loaded; }));
    JsonObjectRef asked = LastRequest(models::ServerFeedModel::kFeedPath);
    ASSERT_TRUE(asked);
    EXPECT_EQ(ToUtf8(JsonDict::GetString(asked, models::ServerModel::kIdKey, Text())), "g7");

    link->onMessage(R"({"kind":"refreshMail"})");
    link->onMessage(R"({"kind":"refreshFriends"})");
    // This text has no kind at the top level and is told by its payload. One Update handles all
    // three texts and leaves none pending.
    link->onMessage(R"({"payload":{"entry":{"id":"m1","kind":0,"active":1,"time":5}}})");
    connection.Update();
    EXPECT_EQ(feed.GetActiveCount(), 1);
    EXPECT_EQ(events.Count(603), 1); // told as a pushed batch, not as the feed's own answer
    EXPECT_EQ(connection.PendingItems(), 0u);
    bool notices = false;
    bool tasks = false;
    ASSERT_TRUE(Pump([&] {
        // Every look at the log is a request of its own, pumped inside the outer Pump. Once seen,
        // a flag stays true and its lookup is skipped.
        notices = notices || LastRequest(models::NoticeBoard::kListPath) != nullptr;
        tasks = tasks || LastRequest(models::ServerDataHandler::kListPath) != nullptr;
        return notices && tasks;
    }));
    WebSocketConnection::SetInstance(previous);
}

} // namespace
