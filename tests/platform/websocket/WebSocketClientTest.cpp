// The libwebsockets client against the loopback RFC 6455 server script:
// messages, fragments, the size cap, protocol faults, TLS trust, a soak.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/websocket/WebSocketClient.h"
#include "tests/support/http/LocalHttpServer.h"

namespace {

std::string Scratch()
{
    char templ[] = "/tmp/zz-ws-XXXXXX";
    const char* d = mkdtemp(templ);
    return d ? d : "/tmp";
}

struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> texts;
    int opens = 0, closes = 0, errors = 0, closeCode = 0;

    void Attach(WebSocketClient& c)
    {
        c.onOpen = [this] { Note([&] { ++opens; }); };
        c.onError = [this](const std::string&) { Note([&] { ++errors; }); };
        c.onClose = [this](int code) { Note([&] { ++closes; closeCode = code; }); };
        c.onMessage = [this](const std::string& t) { Note([&] { texts.push_back(t); }); };
    }
    template <class F>
    void Note(F f)
    {
        std::lock_guard<std::mutex> lock(mutex);
        f();
        changed.notify_all();
    }
    template <class P>
    bool WaitFor(P p, int seconds = 10)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(seconds), p);
    }
};

struct WsServer : LocalHttpServer {
    explicit WsServer(bool tls = false) : LocalHttpServer(Scratch(), tls, ZZ_WS_TEST_SERVER, false) {}
    std::string Ws(const std::string& path) const
    {
        std::string u = URL(path);
        return (u.rfind("https", 0) == 0 ? "wss" : "ws") + u.substr(u.find(':'));
    }
};

TEST(WebSocketClient, OpensReceivesTextsAndFragmentsAndCloses)
{
    WsServer server;
    ASSERT_TRUE(server.IsRunning());
    Recorder r;
    WebSocketClient client(server.Ws("/split?x=1"));
    r.Attach(client);
    client.ConnectAsync();
    ASSERT_TRUE(r.WaitFor([&] { return r.texts.size() == 2; }));
    EXPECT_EQ(r.opens, 1);
    EXPECT_EQ(client.GetReadyState(), WebSocketClient::kOpen);
    EXPECT_EQ(r.texts[0], R"({"hello": "/split?x=1"})");
    EXPECT_EQ(r.texts[1], R"({"split":1})");
    client.CloseAsync();
    ASSERT_TRUE(r.WaitFor([&] { return r.closes == 1; }));
    EXPECT_EQ(r.closeCode, 1000);
    EXPECT_EQ(client.GetReadyState(), WebSocketClient::kClosed);
}

TEST(WebSocketClient, HostilePeersCloseTheLinkWithoutDeliveringTheBadText)
{
    struct Case {
        const char* path;
        int code; // 0: any
    };
    for (Case c : {Case{"/close", 1000}, Case{"/badutf8", 1007}, Case{"/big", 1009}, Case{"/stray", 0},
                   Case{"/midfrag", 0}}) {
        WsServer server;
        ASSERT_TRUE(server.IsRunning());
        Recorder r;
        WebSocketClient client(server.Ws(c.path));
        r.Attach(client);
        client.ConnectAsync();
        ASSERT_TRUE(r.WaitFor([&] { return r.closes == 1; })) << c.path;
        std::lock_guard<std::mutex> lock(r.mutex);
        EXPECT_EQ(r.texts.size(), 1u) << c.path; // the greeting only
        if (c.code != 0)
        {
            EXPECT_EQ(r.closeCode, c.code) << c.path;
        }
        EXPECT_EQ(client.GetReadyState(), WebSocketClient::kClosed);
    }
}

TEST(WebSocketClient, MaskedServerFrameNeverCrashes)
{
    // The library unmasks such frames rather than failing the link; either
    // way the text is whole and the link closes cleanly on request.
    WsServer server;
    ASSERT_TRUE(server.IsRunning());
    Recorder r;
    WebSocketClient client(server.Ws("/masked"));
    r.Attach(client);
    client.ConnectAsync();
    ASSERT_TRUE(r.WaitFor([&] { return r.texts.size() == 2 || r.closes == 1; }));
    if (r.closes == 0) {
        EXPECT_EQ(r.texts[1], R"({"m":1})");
        client.CloseAsync();
        ASSERT_TRUE(r.WaitFor([&] { return r.closes == 1; }));
    }
}

TEST(WebSocketClient, RefusedConnectEndsInClose)
{
    Recorder r;
    WebSocketClient client("ws://127.0.0.1:1/none");
    r.Attach(client);
    client.ConnectAsync();
    ASSERT_TRUE(r.WaitFor([&] { return r.closes == 1; }));
    EXPECT_EQ(r.opens, 0);
    EXPECT_EQ(client.GetReadyState(), WebSocketClient::kClosed);
}

TEST(WebSocketClient, SelfSignedWssFailsUntilTrusted)
{
    WsServer server(true);
    ASSERT_TRUE(server.IsRunning());
    {
        Recorder r;
        WebSocketClient client(server.Ws("/hold"));
        r.Attach(client);
        client.ConnectAsync();
        ASSERT_TRUE(r.WaitFor([&] { return r.closes == 1; }));
        EXPECT_EQ(r.opens, 0);
    }
    SetWebSocketExtraTrustedCertificates(server.CertificatePath());
    Recorder r;
    WebSocketClient client(server.Ws("/hold"));
    r.Attach(client);
    client.ConnectAsync();
    bool got = r.WaitFor([&] { return !r.texts.empty() || r.closes > 0; });
    SetWebSocketExtraTrustedCertificates("");
    ASSERT_TRUE(got);
    EXPECT_EQ(r.opens, 1);
    EXPECT_EQ(r.texts.size(), 1u);
}

TEST(WebSocketClient, SoakOfThreeThousandTexts)
{
    WsServer server;
    ASSERT_TRUE(server.IsRunning());
    Recorder r;
    WebSocketClient client(server.Ws("/texts?n=3000"));
    r.Attach(client);
    client.ConnectAsync();
    ASSERT_TRUE(r.WaitFor([&] { return r.texts.size() == 3001; }, 30));
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(r.texts[static_cast<size_t>(i) + 1], "{\"n\": " + std::to_string(i) + "}");
}

TEST(WebSocketClient, Utf8Check)
{
    EXPECT_TRUE(IsValidUtf8("plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
    for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "\xFF"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

} // namespace
