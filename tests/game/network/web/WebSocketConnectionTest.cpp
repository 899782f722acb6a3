/*
 * Drives WebSocketConnection mostly without a network: a fixture hands it fake links and a
 * recording push service, and the tests play the server by firing the link callbacks themselves.
 * The callbacks just deliver events; the effects asserted here show up after Update(), so a test
 * opens or sends first, pumps Update() and then reads the recorder. Time is the recorder's own
 * clock, which the tests step by hand to measure reconnect delays. The last test swaps the fakes
 * for a real socket to a loopback server and pumps Update() against the wall clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "game/data/TextUtf.h"
#include "game/network/web/ApiCall.h"
#include "game/network/web/WebSocketConnection.h"
#include "tests/support/http/LocalHttpServer.h"

namespace zz::game {
namespace {

// Counts connect and close requests without acting on them: neither call changes state or fires a
// callback, so a test decides when the link opens, speaks or closes.
struct FakeLink : WebSocketLink {
    std::string url;
    int state = 0;
    int connects = 0;
    int closes = 0;
    void SetWaitTime(int) override {}
    void ConnectAsync() override { ++connects; }
    void CloseAsync() override { ++closes; }
    int ReadyState() const override { return state; }
};

// Writes what the connection asks for into calls, as one ordered list of strings, so a test can
// check the order across different kinds of message. Account openings and given items are counted
// apart and do not appear in that list.
struct RecordingPush : PushServices {
    std::string DeviceId() override { return "dev 1"; }
    void NotifyAccountOpen() override
    {
        ++opens;
        // The opening is counted before the throw, so failed tries are part of opens. With
        // failOpen = 1 the first call throws and the second returns normally.
        if (failOpen-- > 0)
            throw std::runtime_error("not ready");
    }
    bool AccountReadyForItems() override { return ready; }
    void GiveItems(const std::vector<JsonObjectRef>& items) override { given += items.size(); }
    void ShowNotice(const Text& t) override { calls.push_back("notice " + ToUtf8(t)); }
    // Returning the key itself lets expected strings name the text key instead of a translated
    // sentence.
    Text Localize(const char* key) override { return FromUtf8(key); }
    void ApplySchedule(int64_t s, int32_t d, int64_t e) override
    {
        calls.push_back("schedule " + std::to_string(s) + " " + std::to_string(d) + " " + std::to_string(e));
    }
    void RefreshA() override { calls.push_back("refresh A"); }
    void RefreshB() override { calls.push_back("refresh B"); }
    // Fixed base for counter deltas: a delta of 2 must come back through ApplyServerUpdate as 42.
    int32_t CurrentCounter() override { return 40; }
    void ApplyServerUpdate(const JsonObjectRef& u) override
    {
        calls.push_back("update " + std::to_string(u->Find(u"counters")->AsObject()->Find(u"value")->AsInt32()));
    }
    void RefreshCounters() override { calls.push_back("counters"); }
    void PostEvent(int32_t id) override { calls.push_back("post " + std::to_string(id)); }
    void InboxItem(const Text& t) override { calls.push_back("inbox " + ToUtf8(t)); }
    void HandleSessionError(int32_t, bool, const Text& m) override { calls.push_back("session error " + ToUtf8(m)); }
    // Stands still unless a test moves now, which makes reconnect waits exact.
    double RealTime() override { return now; }

    double now = 0;
    int opens = 0;
    int failOpen = 0;
    bool ready = true;
    size_t given = 0;
    std::vector<std::string> calls;
};

// Member order matters: connection is built from push and its factory appends to links, so it is
// declared last and destroyed first.
struct PushFixture {
    RecordingPush push;
    // Non-owning: the unique_ptr goes to the connection, so the fixture touches just the newest
    // entry.
    std::vector<FakeLink*> links;
    WebSocketConnection connection{push, [this](const std::string& url) {
                                       auto l = std::make_unique<FakeLink>();
                                       l->url = url;
                                       links.push_back(l.get());
                                       return l;
                                   }};
    // Needs a Connect() before it, since back() on an empty vector is undefined. After a reconnect
    // it means the new link.
    FakeLink& Last() { return *links.back(); }
    void Open() { Last().onOpen(); }
    void Text(const std::string& t) { Last().onMessage(t); }
    void ServerClose()
    {
        // The ready state is set before the callback so that code asking the link during onClose
        // sees it closed.
        Last().state = 3;
        Last().onClose(1000);
    }
};

TEST(WebSocketConnection, Addresses)
{
    // Query values are percent-encoded: the slash in t/k becomes %2F and the space in the device
    // id becomes %20.
    EXPECT_EQ(WebSocketConnection::UrlFormat("push.example.org", "u1", "t/k", "dev 1"),
              "wss://push.example.org/push?user=u1&token=t%2Fk&device=dev%201");
    // A public host is forced to wss even when ws is asked for, while a bare loopback address gets
    // plain ws and an explicit wss on loopback is kept.
    EXPECT_EQ(WebSocketConnection::UrlFormat("ws://push.example.org", "u", "t", "d"), "wss://push.example.org/push?user=u&token=t&device=d");
    EXPECT_EQ(WebSocketConnection::UrlFormat("127.0.0.1:81", "u", "t", "d"), "ws://127.0.0.1:81/push?user=u&token=t&device=d");
    EXPECT_EQ(WebSocketConnection::UrlFormat("wss://127.0.0.1:81", "u", "t", "d"), "wss://127.0.0.1:81/push?user=u&token=t&device=d");
    PushFixture f;
    // The user name guest yields an address with no query at all, although a token and a device id
    // are at hand.
    f.connection.Connect("push.example.org", "guest", "tok", true);
    EXPECT_EQ(f.Last().url, "wss://push.example.org/push");
    EXPECT_EQ(f.Last().connects, 1);
    f.connection.Connect("other", "u", "t", true); // not closed: ignored
    EXPECT_EQ(f.links.size(), 1u);
}

TEST(WebSocketConnection, AccountToldOnceOnTheNextUpdateAndRetriedAfterAnError)
{
    PushFixture f;
    f.push.failOpen = 1;
    f.connection.Connect("h", "u", "t", false);
    f.Open();
    // The open callback alone must not reach the account; the notice waits for Update().
    EXPECT_EQ(f.push.opens, 0);
    f.connection.Update();
    f.connection.Update();
    f.connection.Update();
    // The first Update() throws inside the notice, the second repeats it with success, and the
    // third must stay silent: 1 + 1 + 0 = 2.
    EXPECT_EQ(f.push.opens, 2);
    EXPECT_TRUE(f.connection.IsOpen());
}

TEST(WebSocketConnection, TextsOfOnePass)
{
    PushFixture f;
    f.connection.Connect("h", "u", "t", true);
    f.Open();
    // All texts arrive before a single Update(), including a non-object and one that is not JSON,
    // which must not stop the rest.
    for (const char* t : {R"({"sessionEnd":0})", R"({"sessionEnd":1})", R"({"sessionEnd":"x"})", "not json", "[1]",
                          R"({"kind":"counter","delta":2})", R"({"kind":"schedule","data":{"start":5,"duration":6}})",
                          R"({"kind":"refreshMail"})", R"({"channel":"direct","data":"gift"})",
                          R"({"payload":{"entry":{"id":1}}})", R"({"kind":"notice"})"})
        f.Text(t);
    f.connection.Update();
    // The order is that of the pass, not of arrival: the sessionEnd texts came first, yet their
    // one error is recorded last. The counter entry is 40 + 2 = 42.
    EXPECT_EQ(f.push.calls, (std::vector<std::string>{"update 42", "counters", "post 9703", "schedule 5 6 0",
                                                       "refresh A", "inbox gift", "notice TextServiceNotice",
                                                       "session error TextSessionEnded"}));
    EXPECT_EQ(f.push.given, 1u);
    // Connect() asked for reconnects, so the session end must have switched them off.
    EXPECT_FALSE(f.connection.AutoReconnect());
    f.push.calls.clear();
    f.connection.Update(); // the counter text acted once
    EXPECT_TRUE(f.push.calls.empty());
}

TEST(WebSocketConnection, ItemsWaitForTheAccountModel)
{
    PushFixture f;
    f.push.ready = false;
    f.connection.Connect("h", "u", "t", true);
    f.Open();
    f.Text(R"({"payload":{"entry":{"id":1}}})");
    f.connection.Update();
    // Items that come before the account model is ready are held, not dropped, and the next
    // Update() after it is ready hands them over.
    EXPECT_EQ(f.connection.PendingItems(), 1u);
    f.push.ready = true;
    f.connection.Update();
    EXPECT_EQ(f.push.given, 1u);
}

TEST(WebSocketConnection, ReconnectDelays)
{
    PushFixture f;
    f.connection.Connect("h", "u", "t", true);
    // Before any open: 0, 1, 2 ... seconds.
    std::vector<double> waits;
    for (int i = 0; i < 3; ++i) {
        f.ServerClose();
        double start = f.push.now;
        size_t before = f.links.size();
        // Update() runs once before the clock moves, so an immediate reconnect measures as 0.
        // Steps of 0.25 and 0.5 are exact in binary, which allows comparing the waits with ==.
        for (f.connection.Update(); f.links.size() == before; f.connection.Update())
            f.push.now += 0.25;
        waits.push_back(f.push.now - start);
    }
    EXPECT_EQ(waits, (std::vector<double>{0.0, 1.0, 2.0}));
    // After an open: 2, 3, ... 10.
    f.Open();
    waits.clear();
    // The links made in these rounds are never opened, so the delay keeps growing by one second
    // from 2 until it stays at 10.
    for (int i = 0; i < 10; ++i) {
        f.ServerClose();
        double start = f.push.now;
        size_t before = f.links.size();
        for (f.connection.Update(); f.links.size() == before; f.connection.Update())
            f.push.now += 0.5;
        waits.push_back(f.push.now - start);
    }
    EXPECT_EQ(waits, (std::vector<double>{2, 3, 4, 5, 6, 7, 8, 9, 10, 10}));
    // Without auto-reconnect the close is final.
    f.connection.DisableAutoReconnect();
    f.ServerClose();
    size_t count = f.links.size();
    // Fifty seconds is well past the longest delay of 10, so a pending reconnect would have shown
    // up as a new link.
    for (int i = 0; i < 50; ++i) {
        f.push.now += 1;
        f.connection.Update();
    }
    EXPECT_EQ(f.links.size(), count);
}

TEST(WebSocketConnection, CloseWhileConnectingOnlyStopsReconnects)
{
    PushFixture f;
    f.connection.Connect("h", "u", "t", true);
    f.connection.Close();
    // Before the open, Close() sends nothing to the link; it just clears the reconnect flag. The
    // same call after the open does reach CloseAsync().
    EXPECT_EQ(f.Last().closes, 0);
    EXPECT_FALSE(f.connection.AutoReconnect());
    f.Open();
    f.connection.Close();
    EXPECT_EQ(f.Last().closes, 1);
    // The fake link still reports 0 here, so the 3 comes from the connection itself.
    EXPECT_EQ(f.connection.State(), 3);
}

// Against the loopback server through the platform's WebSocket link.
std::string Scratch()
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/zz-push-XXXXXX";
    const char* d = mkdtemp(templ);
    return d ? d : "/tmp";
}

TEST(WebSocketConnection, LoopbackOpenTellsTheAccountAndCloses)
{
    LocalHttpServer server(Scratch(), false, ZZ_WS_TEST_SERVER, false);
    ASSERT_TRUE(server.IsRunning());
    RecordingPush push;
    // No link factory is passed, so the connection makes its own real link.
    WebSocketConnection connection(push);
    std::string host = "127.0.0.1:" + std::to_string(server.Port());
    connection.Connect(host, "u1", "tok1", true);
    // Calls Update() about once a millisecond until done() holds or the time is up. The final
    // done() gives the result, so a condition met at the deadline still counts.
    auto pump = [&](auto done, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            connection.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    ASSERT_TRUE(pump([&] { return push.opens == 1; }, 10));
    connection.Close();
    ASSERT_TRUE(pump([&] { return connection.State() == 0; }, 10));
    // One more pass after the close must be harmless.
    connection.Update();
}

} // namespace
} // namespace zz::game
