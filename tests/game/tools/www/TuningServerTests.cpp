// The tuning server: target and query parsing, pending values applied on
// the caller's thread, and real requests over a loopback socket.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "game/tools/TuningServer.h"

namespace
{
using namespace zz::game;

// One raw request; the whole answer, or empty when the connection failed.
std::string Get(int port, const std::string& target, const std::string& host)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    // A refused connection gives an empty answer, which fails the callers' checks on the status
    // line.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    {
        ::close(fd);
        return {};
    }
    // Target and Host are sent as given, without encoding, so a test can send a bare "?" or a Host
    // that differs from the loopback address it connects to.
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    // Reads until the peer closes, so it counts on the server ending the connection after one
    // answer.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return answer;
}

// The headers end at the first blank line, and the 4 skips its two line ends; an answer without
// one has an empty body.
std::string Body(const std::string& answer)
{
    const size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

// The registry's hooks and the server's settings are static. The hooks capture this fixture, so
// TearDown clears them before its time scale and warning list go.
class TuningServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TuningRegistry::getTimeScale = [this] { return timeScale; };
        TuningRegistry::setTimeScale = [this](float v) { timeScale = v; };
        TuningRegistry::warningSink = [this](const std::string& w) { warnings.push_back(w); };
        TuningRegistry::flag = false;
        TuningServer::developerSwitch = true;
        TuningServer::port = 0; // any free port
    }
    void TearDown() override
    {
        TuningServer::developerSwitch = false;
        TuningServer::port = TuningServer::kDefaultPort;
        TuningServer::templateText.clear();
        TuningRegistry::getTimeScale = nullptr;
        TuningRegistry::setTimeScale = nullptr;
        TuningRegistry::warningSink = nullptr;
    }
    float timeScale = 1.0f;
    std::vector<std::string> warnings;
};

TEST(TuningServerParse, TargetsAndQueries)
{
    EXPECT_EQ(TuningServer::GetRoutePath("/"), "");
    EXPECT_EQ(TuningServer::GetRoutePath("/set?a=1"), "set");
    EXPECT_EQ(TuningServer::GetRoutePath("?a=1"), ""); // no exception: the page is sent
    // A later value replaces an earlier one for the same key, and a part without exactly one "="
    // is dropped: "b" and "c=2=3" leave nothing, so only a=4 remains.
    EXPECT_EQ(TuningServer::ParseQuery("/x?a=1&b&c=2=3&a=4"), (QueryMap{{"a", "4"}}));
    // A second "?" ends the query, so b is not seen.
    EXPECT_EQ(TuningServer::ParseQuery("/x?a=1?b=2"), (QueryMap{{"a", "1"}}));
    // Values stay as sent, with neither %41 nor "+" decoded, and an empty value still counts as a
    // value.
    EXPECT_EQ(TuningServer::ParseQuery("/x?v=%41+b&e="), (QueryMap{{"v", "%41+b"}, {"e", ""}}));
    EXPECT_TRUE(TuningServer::ParseQuery("/x").empty());
}

TEST_F(TuningServerTest, ValuesArePendingUntilApplied)
{
    TuningServer server;
    server.HandleRequest("/set?timescale=2.5&unknown=1&flag=%20x", "");
    // Without a started server every Host is refused.
    EXPECT_EQ(server.registry.Pending("timescale"), "");

    ASSERT_TRUE(server.Start());
    // The port was set to 0, so the real one is known only after Start.
    const int port = server.BoundPort();
    const std::string host = "127.0.0.1:" + std::to_string(port);
    // Decoded, this flag would read "true"; it is kept raw, so ApplyPending cannot take it as a
    // bool.
    const std::string answer = Get(port, "/set?timescale=2.5&flag=tru%65", host);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    // The request only queues the new value; the page shows 1 until ApplyPending runs on this
    // thread.
    EXPECT_NE(Body(answer).find("value=\"1\""), std::string::npos); // the old value
    EXPECT_EQ(server.registry.Pending("flag"), "tru%65");
    server.ApplyPending();
    EXPECT_EQ(timeScale, 2.5f);
    // The bad flag value is dropped with a warning, not kept for ever.
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(server.registry.Pending("flag"), "");
    EXPECT_NE(Body(Get(port, "/", "localhost:" + std::to_string(port))).find("value=\"2.5\""), std::string::npos);

    // 9 is above the range and is applied as 3, and the flag is accepted in capitals.
    Get(port, "/set?timescale=9&flag=TRUE", host);
    server.ApplyPending();
    EXPECT_EQ(timeScale, 3.0f);
    EXPECT_TRUE(TuningRegistry::flag);
    Get(port, "/trigger", host);
    // The request alone queues the trigger; it stays pending because ApplyPending is not called
    // after it.
    EXPECT_EQ(server.registry.Pending("trigger"), TuningRegistry::kTriggerText);

    // Another Host (a rebinding page) and a bare "?" target.
    EXPECT_EQ(Get(port, "/set?timescale=0", "evil.example:" + std::to_string(port)).rfind("HTTP/1.1 403", 0), 0u);
    // The earlier 9 left the queue when it was applied, and the refused request put nothing in its
    // place.
    EXPECT_EQ(server.registry.Pending("timescale"), "");
    EXPECT_EQ(Get(port, "?timescale=0", host).rfind("HTTP/1.1 200", 0), 0u);

    EXPECT_FALSE(server.Start()); // one thread only
    server.Stop();
}

TEST_F(TuningServerTest, ContentLengthCountsBytesAndTheSwitchGuardsStart)
{
    TuningServer::templateText = "Zeitmaß {timescale} ✓";
    TuningServer server;
    ASSERT_TRUE(server.Start());
    const int port = server.BoundPort();
    const std::string answer = Get(port, "/", "127.0.0.1:" + std::to_string(port));
    const std::string body = Body(answer);
    EXPECT_EQ(body, "Zeitmaß 1 ✓");
    EXPECT_NE(answer.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    // The text has 11 characters but 14 bytes in UTF-8, as ß takes two and ✓ three; a length
    // counted in characters would cut the page short.
    EXPECT_GT(body.size(), 11u); // more bytes than characters
    server.Stop();

    // Start reads the switch when it is called, so a new server is refused although the one before
    // it ran.
    TuningServer::developerSwitch = false;
    TuningServer off;
    EXPECT_FALSE(off.Start());
    EXPECT_FALSE(off.IsRunning());
    // The shared instance is one object, whichever call asks for it.
    EXPECT_EQ(&TuningServer::Instance(), &TuningServer::Instance());
}
} // namespace
