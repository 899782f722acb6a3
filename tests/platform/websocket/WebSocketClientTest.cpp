// The client against loopback WebSocket servers: the push channel's script
// (messages, fragments, the size cap, TLS trust, a soak) and the protocol-
// breaking one (every server fault, the handshake's checks, pings, closes).
#include <gtest/gtest.h>
#include <algorithm>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/websocket/WebSocketClient.h"
#include "tests/support/http/LocalHttpServer.h"

namespace {

// mkdtemp rewrites the X's in place and returns a pointer into templ, so the name is copied into
// the returned string before the array goes out of scope. If no directory can be made, the shared
// /tmp is used.
std::string Scratch()
{
    char templ[] = "/tmp/zz-ws-XXXXXX";
    const char* d = mkdtemp(templ);
    return d ? d : "/tmp";
}

// Collects what a client's callbacks report and lets the test thread wait for it. The mutex guards
// the fields below it. The callbacks hold a bare pointer to the recorder, so each test declares it
// before the client: locals are destroyed in reverse, and the client goes first.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> texts;
    std::string lastError;
    int opens = 0, closes = 0, errors = 0, closeCode = 0;

    // Called before ConnectAsync in each test, so that no early event is lost for want of a
    // callback.
    void Attach(WebSocketClient& c)
    {
        c.onOpen = [this] { Note([&] { ++opens; }); };
        c.onError = [this](const std::string& e) { Note([&] { ++errors; lastError = e; }); };
        c.onClose = [this](int code) { Note([&] { ++closes; closeCode = code; }); };
        c.onMessage = [this](const std::string& t) { Note([&] { texts.push_back(t); }); };
    }
    // Runs the change under the lock and then wakes the waiters. A waiter tests its condition
    // under the same mutex, so a change can't slip in unseen between its test and its sleep.
    template <class F>
    void Note(F f)
    {
        std::lock_guard<std::mutex> lock(mutex);
        f();
        changed.notify_all();
    }
    // The condition runs with the mutex held, so it reads the fields directly and must not lock
    // the mutex itself, which isn't recursive. An event that came before the call counts too,
    // since the condition is tested before any sleep. On timeout the result is the condition's
    // last value, normally false.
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
    // Two texts: the greeting, which repeats the requested path with its query, and the message
    // that was sent in pieces.
    ASSERT_TRUE(r.WaitFor([&] { return r.texts.size() == 2; }));
    EXPECT_EQ(r.opens, 1);
    EXPECT_EQ(client.GetReadyState(), WebSocketClient::kOpen);
    EXPECT_EQ(r.texts[0], R"({"hello": "/split?x=1"})");
    EXPECT_EQ(r.texts[1], R"({"split":1})");
    client.CloseAsync();
    ASSERT_TRUE(r.WaitFor([&] { return r.closes == 1; }));
    // 1000 is the protocol's code for a normal closure.
    EXPECT_EQ(r.closeCode, 1000);
    EXPECT_EQ(client.GetReadyState(), WebSocketClient::kClosed);
}

TEST(WebSocketClient, HostilePeersCloseTheLinkWithoutDeliveringTheBadText)
{
    struct Case {
        const char* path;
        int code; // 0: any
        size_t limit = WebSocketClient::kMaxMessageBytes;
    };
    // Only /big needs its own limit, 1 MiB (1048576 bytes); the other paths run with the default
    // one.
    for (Case c : {Case{"/close", 1000}, Case{"/badutf8", 1007}, Case{"/big", 1009, 1u << 20}, Case{"/stray", 0},
                   Case{"/midfrag", 0}}) {
        WsServer server;
        ASSERT_TRUE(server.IsRunning());
        Recorder r;
        WebSocketClient client(server.Ws(c.path));
        client.SetMaxMessageBytes(c.limit);
        r.Attach(client);
        client.ConnectAsync();
        ASSERT_TRUE(r.WaitFor([&] { return r.closes == 1; })) << c.path;
        // Declared after the client, so it is released before the client is destroyed and can't
        // hold up a callback that arrives during the destruction.
        std::lock_guard<std::mutex> lock(r.mutex);
        EXPECT_EQ(r.texts.size(), 1u) << c.path; // the greeting only
        if (c.code != 0)
        {
            EXPECT_EQ(r.closeCode, c.code) << c.path;
        }
        EXPECT_EQ(client.GetReadyState(), WebSocketClient::kClosed);
    }
}

TEST(WebSocketClient, RefusedConnectEndsInClose)
{
    Recorder r;
    WebSocketClient client("ws://127.0.0.1:1/none");
    r.Attach(client);
    client.ConnectAsync();
    // A link that was not opened still reports its end through onClose, which makes that the one
    // event a caller can wait for whatever happens.
    ASSERT_TRUE(r.WaitFor([&] { return r.closes == 1; }));
    EXPECT_EQ(r.opens, 0);
    EXPECT_EQ(client.GetReadyState(), WebSocketClient::kClosed);
}

TEST(WebSocketClient, SelfSignedWssFailsUntilTrusted)
{
    WsServer server(true);
    ASSERT_TRUE(server.IsRunning());
    {
        // The block destroys the first client before the trust setting changes, so the two
        // attempts don't overlap.
        Recorder r;
        WebSocketClient client(server.Ws("/hold"));
        r.Attach(client);
        client.ConnectAsync();
        ASSERT_TRUE(r.WaitFor([&] { return r.closes == 1; }));
        EXPECT_EQ(r.opens, 0);
    }
    // A free function that takes no client: the setting is shared rather than tied to one link,
    // and it is made before the client that needs it connects.
    SetWebSocketExtraTrustedCertificates(server.CertificatePath());
    Recorder r;
    WebSocketClient client(server.Ws("/hold"));
    r.Attach(client);
    client.ConnectAsync();
    // A close also ends the wait, so a refused certificate shows up at once rather than after the
    // full ten seconds.
    bool got = r.WaitFor([&] { return !r.texts.empty() || r.closes > 0; });
    // Stands before the ASSERT, which returns from the test when it fails; placed after it, this
    // call would be skipped and the server's certificate path would stay in force for later tests.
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
    // 3000 numbered texts and the greeting. Text i sits at index i + 1, so the loop below finds a
    // lost, doubled or reordered message at its first wrong place.
    ASSERT_TRUE(r.WaitFor([&] { return r.texts.size() == 3001; }, 30));
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(r.texts[static_cast<size_t>(i) + 1], "{\"n\": " + std::to_string(i) + "}");
}

// The protocol-breaking server (tests/tools/websocket).
struct ProtocolServer : LocalHttpServer {
    explicit ProtocolServer(bool tls = false) : LocalHttpServer(Scratch(), tls, ZZ_WS_PROTOCOL_SERVER, false) {}
    // Builds the address by hand, so that a test can reach the same port under another host name.
    // A certificate path is taken as the sign of a TLS server and picks wss.
    std::string Ws(const std::string& path, const char* host = "127.0.0.1") const
    {
        return std::string(CertificatePath().empty() ? "ws" : "wss") + "://" + host + ":" + std::to_string(Port()) + path;
    }
};

// What the server saw of the clients: the close codes they sent, in the order
// its handlers read them, the frames that came unmasked and every mask key.
struct ServerReport {
    std::vector<int> closes;
    // Stays -1 when no report came or the field was not in it, so a check for 0 can't pass on a
    // failed fetch.
    int unmasked = -1;
    std::vector<std::string> masks;
};

// Fetches the report over a link of its own and waits for that link to end without closing it from
// here. The texts must then be the greeting and the report. Otherwise the default report is
// returned, with no closes and unmasked at -1, and the callers' comparisons fail.
ServerReport ReportOf(const ProtocolServer& server, size_t closesBefore)
{
    Recorder r;
    WebSocketClient client(server.Ws("/report?after=" + std::to_string(closesBefore)));
    r.Attach(client);
    client.ConnectAsync();
    ServerReport report;
    if (!r.WaitFor([&] { return r.closes == 1; }) || r.texts.size() != 2)
        return report;
    const std::string& t = r.texts[1];
    // Returns the text from the key up to, but without, the closing bracket, such as "closes":
    // [1000, 1002. An absent key gives an empty string, which both loops below take as an empty
    // list.
    auto list = [&](const char* key) {
        size_t b = t.find(key);
        return b == std::string::npos ? std::string() : t.substr(b, t.find(']', b) - b);
    };
    std::string closes = list("\"closes\": [");
    // For "closes": [1000, 1002 the bracket is at 10, so i starts at 11 and reads 1000; the comma
    // at 15 moves i to 16, where atoi skips the space and reads 1002. With no further comma i
    // jumps to the end. On an empty string find gives npos, and npos + 1 wraps to 0, so the loop
    // doesn't run.
    for (size_t i = closes.find('[') + 1; i < closes.size();) {
        report.closes.push_back(std::atoi(closes.c_str() + i));
        size_t comma = closes.find(',', i);
        i = comma == std::string::npos ? closes.size() : comma + 1;
    }
    // The key with its colon and space is 12 characters long, hence the 12 added below to land on
    // the number.
    size_t u = t.find("\"unmasked\": ");
    if (u != std::string::npos)
        report.unmasked = std::atoi(t.c_str() + u + 12);
    std::string masks = list("\"masks\": [");
    // Index 10 is just past the bracket of "masks": [ and so skips the quotes around the key
    // itself. Here q is an opening quote; the step searches for the next one from just after the
    // closing quote.
    for (size_t q = masks.find('"', 10); q != std::string::npos; q = masks.find('"', masks.find('"', q + 1) + 1))
        report.masks.push_back(masks.substr(q + 1, masks.find('"', q + 1) - q - 1));
    return report;
}

TEST(WebSocketClient, ServerProtocolFaultsFailTheLinkWithTheirCodeAndAMessage)
{
    ProtocolServer server;
    ASSERT_TRUE(server.IsRunning());
    struct Case {
        const char* path;
        int code;
        const char* error;
        size_t limit = WebSocketClient::kMaxMessageBytes;
    };
    // One server takes all the cases, so its report at the end covers every link. For /overmsg the
    // limit is 65536: two pieces of 30000 bytes fit with 60000, and a third brings 90000. No
    // single piece is over the limit, so the message's total must be what fails.
    const std::vector<Case> cases = {
        {"/masked", 1002, "masked frame"},
        {"/rsv?bit=1", 1002, "reserved bit"},
        {"/rsv?bit=2", 1002, "reserved bit"},
        {"/rsv?bit=3", 1002, "reserved bit"},
        {"/opcode?op=3", 1002, "reserved opcode 3"},
        {"/opcode?op=11", 1002, "reserved opcode 11"},
        {"/bigcontrol", 1002, "longer than 125 bytes"},
        {"/fragping", 1002, "fragmented control frame"},
        {"/stray", 1002, "no message begun"},
        {"/interleave", 1002, "inside an unfinished"},
        {"/closeshort", 1002, "one-byte payload"},
        {"/badutf8", 1007, "not UTF-8"},
        // A 2^40-byte frame fails on its 64-bit length, against the default limit.
        {"/over?n=1099511627776", 1009, "frame over the limit of 16777216 bytes"},
        {"/overmsg?k=3&n=30000", 1009, "message over the limit of 65536 bytes", 65536},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Recorder r;
        WebSocketClient client(server.Ws(c.path));
        client.SetMaxMessageBytes(c.limit);
        r.Attach(client);
        client.ConnectAsync();
        ASSERT_TRUE(r.WaitFor([&] { return r.closes == 1; })) << c.path;
        std::lock_guard<std::mutex> lock(r.mutex);
        EXPECT_EQ(r.opens, 1) << c.path;
        EXPECT_EQ(r.texts.size(), 1u) << c.path; // the greeting only
        // Exactly one error for each fault, although the link also goes through its close
        // afterwards.
        EXPECT_EQ(r.errors, 1) << c.path;
        EXPECT_NE(r.lastError.find(c.error), std::string::npos) << c.path << ": " << r.lastError;
        EXPECT_EQ(r.closeCode, c.code) << c.path;
        EXPECT_EQ(client.GetReadyState(), WebSocketClient::kClosed) << c.path;
    }
    // The client told the server why, in a masked close frame each time. The
    // server's handlers record closes as they read them, so a slow handler's
    // close can land after the next connection's: compare them unordered.
    ServerReport report = ReportOf(server, cases.size());
    // Duplicates are kept, so a lost or repeated close shows up as well as a wrong code: eleven
    // 1002s, one 1007 and two 1009s.
    std::vector<int> expected;
    for (const Case& c : cases)
        expected.push_back(c.code);
    std::sort(expected.begin(), expected.end());
    std::sort(report.closes.begin(), report.closes.end());
    EXPECT_EQ(report.closes, expected);
    // The protocol requires every client frame to be masked.
    EXPECT_EQ(report.unmasked, 0);
}

TEST(WebSocketClient, FragmentsPingsAndLongLengthsArriveWhole)
{
    ProtocolServer server;
    ASSERT_TRUE(server.IsRunning());
    struct Case {
        std::string path;
        std::vector<std::string> texts; // after the greeting
    };
    // The /utf8split text holds characters of two, three and four bytes. For /ping the server
    // answers each pong with a text that names its payload, so the texts also show that the pongs
    // came in the order of the pings.
    const std::vector<Case> cases = {
        {"/frag", {"{\"frag\":1}", "{\"pong\": \"mid\"}"}}, // the ping between fragments got its pong
        {"/utf8split", {"{\"t\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"}"}},
        {"/len?n=300", {std::string(300, 'a')}},     // 16-bit length
        {"/len?n=70000", {std::string(70000, 'a')}}, // 64-bit length
        {"/ping?n=3", {"{\"pong\": \"p0\"}", "{\"pong\": \"p1\"}", "{\"pong\": \"p2\"}"}},
    };
    for (const Case& c : cases) {
        Recorder r;
        WebSocketClient client(server.Ws(c.path));
        r.Attach(client);
        client.ConnectAsync();
        // Stops on a close too, so that a failed link is reported with its error below instead of
        // running into the timeout.
        ASSERT_TRUE(r.WaitFor([&] { return r.texts.size() == c.texts.size() + 1 || r.closes > 0; })) << c.path;
        {
            // The block gives the mutex back before the next WaitFor, which locks it again; with
            // the lock still held the test would block itself.
            std::lock_guard<std::mutex> lock(r.mutex);
            ASSERT_EQ(r.texts.size(), c.texts.size() + 1) << c.path << " " << r.lastError;
            for (size_t i = 0; i < c.texts.size(); ++i)
                EXPECT_EQ(r.texts[i + 1], c.texts[i]) << c.path;
        }
        client.CloseAsync();
        ASSERT_TRUE(r.WaitFor([&] { return r.closes == 1; })) << c.path;
        EXPECT_EQ(r.closeCode, 1000) << c.path;
        EXPECT_EQ(r.errors, 0) << c.path;
    }
    // The frames the clients sent: a pong and a close on /frag, one close each on /utf8split and
    // the two /len links, three pongs and a close on /ping, 2 + 3 + 4 = 9 in all. The closes need
    // no sorting here, as they all carry 1000.
    ServerReport report = ReportOf(server, cases.size());
    EXPECT_EQ(report.closes, std::vector<int>(cases.size(), 1000));
    EXPECT_EQ(report.unmasked, 0);
    // Pongs and closes: 1 + 1 + 1 + 1 + 4 frames, each with a fresh key.
    EXPECT_EQ(report.masks.size(), 9u);
    // The set drops repeated keys, so equal sizes mean that no key was used twice.
    EXPECT_EQ(std::set<std::string>(report.masks.begin(), report.masks.end()).size(), report.masks.size());
}

TEST(WebSocketClient, ServerClosesAreEchoedAndReportTheirCode)
{
    ProtocolServer server;
    ASSERT_TRUE(server.IsRunning());
    struct Case {
        const char* path;
        int code;
    };
    const std::vector<Case> cases = {{"/close?code=4000&reason=bye", 4000}, {"/close?code=1001", 1001}, {"/closeempty", 1005}};
    for (Case c : cases) {
        Recorder r;
        WebSocketClient client(server.Ws(c.path));
        r.Attach(client);
        client.ConnectAsync();
        ASSERT_TRUE(r.WaitFor([&] { return r.closes == 1; })) << c.path;
        EXPECT_EQ(r.closeCode, c.code) << c.path;
        // A close that the server asks for is a regular end, not an error, whatever code it
        // carries.
        EXPECT_EQ(r.errors, 0) << c.path;
        EXPECT_EQ(client.GetReadyState(), WebSocketClient::kClosed);
    }
    ServerReport report = ReportOf(server, cases.size());
    std::sort(report.closes.begin(), report.closes.end());
    EXPECT_EQ(report.closes, (std::vector<int>{1001, 1005, 4000}));
}

TEST(WebSocketClient, BadHandshakeAnswersAndAddressesNeverOpen)
{
    ProtocolServer server;
    ASSERT_TRUE(server.IsRunning());
    struct Case {
        std::string url;
        const char* error;
    };
    for (const Case& c : std::vector<Case>{
             {server.Ws("/handshake?fault=status"), "101 required"},
             {server.Ws("/handshake?fault=accept"), "Sec-WebSocket-Accept does not match"},
             {server.Ws("/handshake?fault=upgrade"), "Upgrade: websocket"},
             {server.Ws("/handshake?fault=connection"), "Connection: Upgrade"},
             {server.Ws("/handshake?fault=extension"), "extension"},
             {server.Ws("/handshake?fault=protocol"), "sub-protocol"},
             {server.Ws("/handshake?fault=silent"), "timed out"},
             {server.Ws("/p?token=secret\r\nX-Injected: 1"), "bad address"},
             {"http://127.0.0.1/", "bad address"},
             {"ws://127.0.0.1:1/none", "cannot connect to 127.0.0.1:1"},
         }) {
        Recorder r;
        WebSocketClient client(c.url);
        // Kept short for the silent server: the handshake has to time out before WaitFor's own ten
        // seconds are over.
        client.SetWaitTime(1);
        r.Attach(client);
        client.ConnectAsync();
        ASSERT_TRUE(r.WaitFor([&] { return r.closes == 1; })) << c.url;
        std::lock_guard<std::mutex> lock(r.mutex);
        EXPECT_EQ(r.opens, 0) << c.url;
        EXPECT_EQ(r.errors, 1) << c.url;
        EXPECT_NE(r.lastError.find(c.error), std::string::npos) << c.url << ": " << r.lastError;
        // Runs for each case, though only the address with the line break holds the word.
        EXPECT_EQ(r.lastError.find("secret"), std::string::npos) << "the address's token stays out of messages";
        // 1006 is the protocol's code for a link that ended without a close frame. It too is
        // reported locally only.
        EXPECT_EQ(r.closeCode, 1006);
        EXPECT_EQ(client.GetReadyState(), WebSocketClient::kClosed);
    }
}

TEST(WebSocketClient, CloseWhileConnectingGivesUpTheConnect)
{
    ProtocolServer server;
    ASSERT_TRUE(server.IsRunning());
    Recorder r;
    WebSocketClient client(server.Ws("/handshake?fault=silent"));
    // Longer than the five seconds WaitFor allows below, so the test passes only if CloseAsync
    // ends the attempt, not if the handshake merely times out.
    client.SetWaitTime(20);
    r.Attach(client);
    client.ConnectAsync();
    // Gives the connect time to start, so that the close meets an attempt under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    client.CloseAsync();
    ASSERT_TRUE(r.WaitFor([&] { return r.closes == 1; }, 5));
    EXPECT_EQ(r.opens, 0);
    // Giving up at the caller's request raises no error, yet the code is 1006, because no
    // WebSocket link was ever opened that could be closed properly.
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.closeCode, 1006);
}

TEST(WebSocketClient, WssAnswersPingsRefusesMaskedFramesAndChecksTheName)
{
    ProtocolServer server(true);
    ASSERT_TRUE(server.IsRunning());
    // From here to the call that resets the trust setting the test uses EXPECT, not ASSERT: an
    // early return would leave this certificate trusted for the tests that follow.
    SetWebSocketExtraTrustedCertificates(server.CertificatePath());
    {
        Recorder r;
        WebSocketClient client(server.Ws("/ping?n=2"));
        r.Attach(client);
        client.ConnectAsync();
        EXPECT_TRUE(r.WaitFor([&] { return r.texts.size() == 3 || r.closes > 0; }));
        EXPECT_EQ(r.texts.size(), 3u) << r.lastError;
        client.CloseAsync();
        EXPECT_TRUE(r.WaitFor([&] { return r.closes == 1; }));
        EXPECT_EQ(r.closeCode, 1000);
    }
    {
        Recorder r;
        WebSocketClient client(server.Ws("/masked"));
        r.Attach(client);
        client.ConnectAsync();
        EXPECT_TRUE(r.WaitFor([&] { return r.closes == 1; }));
        EXPECT_EQ(r.opens, 1);
        EXPECT_EQ(r.closeCode, 1002);
        EXPECT_NE(r.lastError.find("masked frame"), std::string::npos) << r.lastError;
    }
    {
        // Trusted, but made out to 127.0.0.1, not to "localhost".
        Recorder r;
        // The name leads to the same machine and port, so only the check of the certificate's name
        // can make this attempt fail.
        WebSocketClient client(server.Ws("/hold", "localhost"));
        r.Attach(client);
        client.ConnectAsync();
        EXPECT_TRUE(r.WaitFor([&] { return r.closes == 1; }));
        EXPECT_EQ(r.opens, 0);
        EXPECT_NE(r.lastError.find("certificate is not trusted"), std::string::npos) << r.lastError;
    }
    // Two closes, not three: the localhost attempt ends before a WebSocket link exists. The report
    // travels over wss as well, so it must be fetched while the certificate is still trusted.
    ServerReport report = ReportOf(server, 2);
    std::sort(report.closes.begin(), report.closes.end());
    SetWebSocketExtraTrustedCertificates("");
    EXPECT_EQ(report.closes, (std::vector<int>{1000, 1002}));
}

TEST(WebSocketClient, AServerThatNeverReadsItsPongsEndsTheLink)
{
    // Without a bound the unsent pongs would grow with every ping.
    ProtocolServer server;
    ASSERT_TRUE(server.IsRunning());
    Recorder r;
    WebSocketClient client(server.Ws("/pingflood?n=200000"));
    r.Attach(client);
    client.ConnectAsync();
    // Nothing here calls CloseAsync: the client itself has to give the link up.
    ASSERT_TRUE(r.WaitFor([&] { return r.closes == 1; }, 30));
    EXPECT_NE(r.lastError.find("does not read"), std::string::npos) << r.lastError;
    EXPECT_EQ(r.closeCode, 1006);
}

TEST(WebSocketClient, Utf8Check)
{
    EXPECT_TRUE(IsValidUtf8("plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
    // In order: "/" in two bytes and in three where one is enough, the surrogate U+D800, U+110000
    // just past the last code point, a character cut after its first byte, and a byte that doesn't
    // occur in UTF-8.
    for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "\xFF"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

} // namespace
