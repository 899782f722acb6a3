// The client against the loopback game server script: real libcurl
// transfers, hostile answers, TLS trust, load and what reaches the logs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "platform/http/HttpConnection.h"
#include "tests/support/game/RecordingApiServices.h"
#include "tests/support/game/RecordingStartupServices.h"
#include "tests/game/network/web/PeerFixture.h"

namespace zz::game {
namespace {

TEST(ApiPeer, HeadersBodyAndTokenRenewal)
{
    PeerFixture f;
    ASSERT_TRUE(f.server.IsRunning());
    // The fixture's constructor clears the identity, so it has to be set after the fixture exists
    // and before the first call is queued.
    ApiCall::SetIdentity("uid-1", "tok-start", "pw", "dev-1");
    f.Queue("ok/first");
    f.Queue("ok/second");
    ASSERT_TRUE(f.PumpUntil([&] { return f.results.size() == 2; }));
    EXPECT_EQ(f.results[0], (std::pair<size_t, int>{0, 0}));
    EXPECT_EQ(f.results[1], (std::pair<size_t, int>{1, 0}));
    JsonObjectRef log = f.Log();
    const JsonArrayRef& requests = JsonDict::GetList(log, u"requests");
    ASSERT_EQ(requests->Count(), 2u);
    const JsonObjectRef& first = JsonDict::GetDictAt(requests.get(), 0);
    EXPECT_EQ(JsonDict::GetString(first, u"content_type", u""), u"application/json");
    EXPECT_EQ(JsonDict::GetString(first, u"accept", u""), u"application/json");
    const JsonObjectRef& body0 = JsonDict::GetDict(first, u"body");
    std::vector<Text> keys;
    for (const auto& [k, v] : body0->Entries())
        keys.push_back(k);
    // Comparing vectors also fixes the order of the members in the sent body. The call was queued
    // with empty parameters, so these four come from the client itself.
    EXPECT_EQ(keys, (std::vector<Text>{u"userId", u"token", u"deviceId", u"launchKind"}));
    EXPECT_EQ(JsonDict::GetString(body0, u"token", u""), u"tok-start");
    const JsonObjectRef& body1 = JsonDict::GetDict(JsonDict::GetDictAt(requests.get(), 1), u"body");
    // Both calls were queued before the first pump, so finding the renewed token here shows that a
    // body takes its token when the call is sent, not when it is queued.
    EXPECT_EQ(JsonDict::GetString(body1, u"token", u""), u"tok-0-zz");
}

TEST(ApiPeer, HostileAnswersGiveTheirCodeAndTheQueueGoesOn)
{
    PeerFixture f;
    ASSERT_TRUE(f.server.IsRunning());
    // Each row pairs a path with the code its callback must get. An answer without a code counts
    // as 0, while an unusable one ends in -3 or -1.
    const std::vector<std::pair<std::string, int>> cases = {
        {"hostile/truncated", -3}, {"hostile/array", -3}, {"hostile/text", -3}, {"hostile/big", -1},
        {"hostile/cut", -1},       {"hostile/html500", -1}, {"hostile/badcode", -3}, {"hostile/nocode", 0},
        {"hostile/bom", 0},        {"ok/after", 0},
    };
    for (const auto& c : cases)
        f.Queue(c.first);
    ASSERT_TRUE(f.PumpUntil([&] { return f.results.size() == cases.size(); }, 60));
    for (size_t i = 0; i < cases.size(); ++i) {
        // The index was fixed when the call was queued, so equality with i means no bad answer
        // dropped, doubled or reordered a later call.
        EXPECT_EQ(f.results[i].first, i);
        EXPECT_EQ(f.results[i].second, cases[i].second) << cases[i].first;
    }
}

TEST(ApiPeer, StallAndLateAnswerAfterTimeOut)
{
    PeerFixture f;
    ASSERT_TRUE(f.server.IsRunning());
    f.Queue("hostile/stall?secs=1");
    f.Queue("ok/next");
    // The clock may jump only once the first call is under way. Had it jumped earlier, the call's
    // start would carry the skew too and its limit would not have passed.
    ASSERT_TRUE(f.PumpUntil([&] { return f.services.breadcrumbs.size() >= 1; }));
    f.skew = 16; // the peer stays silent past the 15 s limit
    ASSERT_TRUE(f.PumpUntil([&] { return f.results.size() == 2; }));
    EXPECT_EQ(f.results[0].second, -2);
    EXPECT_EQ(f.results[1].second, 0);
    // The late answer changes nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // The condition never holds, so this pumps for the full 0.2 s and gives a late callback the
    // chance to add a third result.
    f.PumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(f.results.size(), 2u);
}

TEST(ApiPeer, SelfSignedPeerFailsUntilTrusted)
{
    PeerFixture f(true);
    ASSERT_TRUE(f.server.IsRunning());
    f.Queue("ok/untrusted");
    ASSERT_TRUE(f.PumpUntil([&] { return f.results.size() == 1; }));
    EXPECT_EQ(f.results[0].second, -1);
    SetHttpExtraTrustedCertificates(f.server.CertificatePath());
    f.Queue("ok/trusted");
    bool done = f.PumpUntil([&] { return f.results.size() == 2; });
    // The trust setting outlives the fixture and a failed ASSERT leaves the test at once, so it is
    // reset before the result is checked.
    SetHttpExtraTrustedCertificates("");
    ASSERT_TRUE(done);
    EXPECT_EQ(f.results[1].second, 0);
}

TEST(ApiPeer, ThousandCallsInOrderOneAtATimeAndNoSecretInLogs)
{
    PeerFixture f;
    ASSERT_TRUE(f.server.IsRunning());
    // Log in through the start-up flow first: the identity comes from the peer.
    RecordingEndpointServices endpoints;
    RecordingStartupServices startup;
    SetEndpointServices(&endpoints);
    startup.server = "127.0.0.1:" + std::to_string(f.server.Port());
    startup.accountId = "uid-secret-7";
    startup.password = " pw-secret-7 ";
    // No answer here uses -99, so a change of value tells the pump that the callback has run,
    // whatever the code.
    int loginCode = -99;
    auto login = std::make_shared<StartupLogin>(startup);
    login->Run([&](int32_t code, const JsonObjectRef&) { loginCode = code; });
    bool loggedIn = f.PumpUntil([&] { return loginCode != -99; });
    // The recorder is a local object, so the pointer to it is withdrawn before an ASSERT can end
    // the test.
    SetEndpointServices(nullptr);
    ASSERT_TRUE(loggedIn);
    ASSERT_EQ(loginCode, 0);
    EXPECT_EQ(ApiCall::get_UserId(), "uid-secret-7");
    EXPECT_EQ(ApiCall::get_SessionToken(), "tok-start-zz");
    EXPECT_EQ(startup.events.back(), "post 600");
    f.queued = 0;
    // The remainder picks 5, 102, 199 and so on up to 975, which mixes eleven calls to the other
    // path into the run.
    for (int i = 0; i < 1000; ++i)
        f.Queue(i % 97 == 5 ? "code/3?detail=d" : "ok/n");
    ASSERT_TRUE(f.PumpUntil([&] { return f.results.size() == 1000; }, 120));
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(f.results[i].first, i);
    f.PumpUntil([] { return false; }, 0.1);
    EXPECT_EQ(f.results.size(), 1000u);
    JsonObjectRef log = f.Log();
    EXPECT_EQ(JsonDict::GetInt(log, u"max_inflight", 0), 1);
    const JsonArrayRef& requests = JsonDict::GetList(log, u"requests");
    // One log-in, one start request and the 1000 queued calls make 1002; fetching the log does not
    // count itself.
    ASSERT_EQ(requests->Count(), 1002u);
    EXPECT_EQ(JsonDict::GetString(JsonDict::GetDict(JsonDict::GetDictAt(requests.get(), 0), u"body"), u"password", u""),
              u"pw-secret-7");
    std::vector<std::string> seen = f.logs;
    seen.insert(seen.end(), f.services.breadcrumbs.begin(), f.services.breadcrumbs.end());
    for (const auto& p : f.services.popups) {
        seen.push_back(p.message);
        seen.push_back(p.detail);
    }
    // Account id and password both contain "secret" and the tokens begin with "tok-", so these two
    // fragments catch a leak of any of them.
    for (const std::string& line : seen)
        for (const char* secret : {"secret", "tok-"})
            ASSERT_EQ(line.find(secret), std::string::npos) << line;
}

} // namespace
} // namespace zz::game
