/*
 * Drives the ApiCall request queue with scripted answers and checks what is sent, what the caller
 * gets back and what the player is shown. A test adds answers, queues calls and then advances
 * frames; sent requests appear in urls and bodies, while callbacks, popups and indicator changes
 * land in one event list whose order is part of the check. Requests go out one at a time, the next
 * one after the callback of the one before. Services, base address and identity are static state
 * of ApiCall, so the fixture installs its services and address anew for each test.
 */
#include <gtest/gtest.h>

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "tests/game/network/web/WebTestSupport.h"
#include "tests/support/game/RecordingApiServices.h"

namespace zz::game {
namespace {

using test::WebFixture;

struct ClientFixture : WebFixture {
    RecordingApiServices services;
    std::vector<std::pair<int, bool>> results; // code, response present
    ClientFixture()
    {
        ApiCall::SetServices(&services);
        // The answers come from Add, so this address matters only as the prefix expected in urls
        // and in error details.
        ApiCall::SetBaseUrl("http://127.0.0.1:9/");
    }
    std::shared_ptr<ApiCall> Queue(const std::string& path, bool quiet = false, bool withCallback = true)
    {
        auto call = ApiCall::Create();
        call->quiet = quiet;
        ApiCall::ResponseCallback cb;
        // Without a callback cb stays an empty std::function, which is the case
        // CallWithoutCallbackIsDroppedAndQueueMovesOn needs.
        if (withCallback)
            cb = [this](int32_t code, const JsonObjectRef& r) {
                results.push_back({code, r != nullptr});
                // The callback also writes to the services' event list, so its place before or
                // after a popup or an indicator change can be compared.
                services.events.push_back("callback " + std::to_string(code));
            };
        call->QueueRequest(path, ApiParams(), cb);
        return call;
    }
};

TEST(ApiCall, HeadersAndCommonParametersInOrder)
{
    ClientFixture f;
    ApiCall::SetIdentity("u1", "tok0", "pw", "dev1");
    f.Add(R"({"code":0})");
    f.Queue("a");
    const auto& headers = ApiCall::Headers();
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].first, "Content-Type");
    EXPECT_EQ(headers[1].first, "Accept");
    // Only the equality of the two values is checked, not the media type itself.
    EXPECT_EQ(headers[0].second, headers[1].second);
    ASSERT_EQ(f.bodies.size(), 1u);
    // With empty ApiParams the body holds just the four common parameters, in this order. The
    // third identity value, "pw", is not among them.
    EXPECT_EQ(f.bodies[0], R"({"userId":"u1","token":"tok0","deviceId":"dev1","launchKind":"staging"})");
    EXPECT_EQ(f.urls[0], "http://127.0.0.1:9/a");
}

TEST(ApiCall, SecondCallWaitsForFirstCallbackAndCarriesRenewedToken)
{
    ClientFixture f;
    ApiCall::SetIdentity("u1", "old", "pw", "dev1");
    f.Add(R"({"code":0,"token":"new"})");
    f.Add(R"({"code":0})");
    size_t sentAtFirstCallback = 0;
    auto first = ApiCall::Create();
    // Notes how many requests had gone out when the first callback ran; 1 means that "two" was
    // still waiting at that moment.
    first->QueueRequest("one", ApiParams(), [&](int32_t, const JsonObjectRef&) { sentAtFirstCallback = f.urls.size(); });
    f.Queue("two");
    EXPECT_EQ(f.urls.size(), 1u);
    f.Frame();
    EXPECT_EQ(sentAtFirstCallback, 1u);
    ASSERT_EQ(f.urls.size(), 2u);
    // "two" was queued while the token was still "old", so its body must be built when it is sent,
    // after the first answer has renewed the token.
    EXPECT_NE(f.bodies[1].find(R"("token":"new")"), std::string::npos);
    EXPECT_EQ(ApiCall::get_SessionToken(), "new");
}

TEST(ApiCall, IndicatorOnlyPastThreeSeconds)
{
    ClientFixture f;
    // Passing false leaves the answer unfinished until the test sets done, which lets it choose
    // how long the request takes.
    auto quick = f.Add(R"({"code":0})", "", false);
    f.Queue("quick");
    // 2.5 and 0.1 add up to 2.6 seconds, below the limit of three, so no "indicator on" appears.
    // The "indicator off" is sent anyway, before the callback.
    f.Frame(2.5);
    quick->done = true;
    f.Frame(0.1);
    EXPECT_EQ(f.services.events, (std::vector<std::string>{"indicator off", "callback 0"}));
    f.services.events.clear();
    auto slow = f.Add(R"({"code":0})", "", false);
    f.Queue("slow");
    f.Frame(3.1);
    EXPECT_TRUE(f.services.indicator);
    slow->done = true;
    f.Frame();
    EXPECT_FALSE(f.services.indicator);
    EXPECT_EQ(f.services.events, (std::vector<std::string>{"indicator on", "indicator off", "callback 0"}));
}

TEST(ApiCall, ResultCodesDecideBetweenCallbackAndPopup)
{
    struct Case {
        const char* answer;
        bool quiet;
        int code;
        std::vector<std::string> events;
    };
    // A missing code reads as 0. Codes 4 and 99 are left to the callback, while 3, 9, 31 and -7
    // add a popup after it. Quiet drops the popup for 9 but not the notice for 10.
    const std::vector<Case> cases = {
        {R"({"data":{}})", false, 0, {"indicator off", "callback 0"}},
        {R"({"code":4})", false, 4, {"indicator off", "callback 4"}},
        {R"({"code":99})", false, 99, {"indicator off", "callback 99"}},
        {R"({"code":3})", false, 3, {"indicator off", "callback 3", "popup"}},
        {R"({"code":9})", false, 9, {"indicator off", "callback 9", "popup"}},
        {R"({"code":9})", true, 9, {"indicator off", "callback 9"}},
        {R"({"code":-7})", false, -7, {"indicator off", "callback -7", "popup"}},
        {R"({"code":10})", true, 10, {"indicator off", "callback 10", "notice"}},
        {R"({"code":31})", false, 31, {"indicator off", "callback 31", "popup"}},
    };
    for (const Case& c : cases) {
        ClientFixture f;
        f.Add(c.answer);
        f.Queue("p", c.quiet);
        f.Frame();
        ASSERT_EQ(f.results.size(), 1u) << c.answer;
        EXPECT_EQ(f.results[0].first, c.code) << c.answer;
        EXPECT_EQ(f.services.events, c.events) << c.answer;
        // Code 10 is the one case here that must turn reconnecting off.
        EXPECT_EQ(f.services.reconnectDisabled, c.code == 10);
    }
}

TEST(ApiCall, ErrorMessages)
{
    struct Case {
        const char* answer;
        bool altMode;
        std::string message;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {R"({"code":31})", false, "L:TextCode31", ""},
        {R"({"code":31,"message":"M31"})", false, "F:M31", ""},
        {R"({"code":3,"detail":"why"})", false, "L:TextServerError", "http://127.0.0.1:9/p:why"},
        {R"({"code":3,"detail":"why"})", true, "http://127.0.0.1:9/p:why", "http://127.0.0.1:9/p:why"},
        {R"({"code":3,"message":"M3"})", false, "F:M3", "http://127.0.0.1:9/p:"},
    };
    for (const Case& c : cases) {
        ClientFixture f;
        f.services.altMode = c.altMode;
        f.Add(c.answer);
        f.Queue("p");
        f.Frame();
        ASSERT_EQ(f.services.popups.size(), 1u) << c.answer;
        EXPECT_EQ(f.services.popups[0].message, c.message) << c.answer;
        EXPECT_EQ(f.services.popups[0].detail, c.detail) << c.answer;
    }
    ClientFixture f;
    f.Add(R"({"code":10,"message":"Gone"})");
    f.Queue("p", true);
    f.Frame();
    // The server's own message, "Gone", is not used for code 10.
    EXPECT_EQ(f.services.notices, std::vector<std::string>{"L:TextSessionExpired"});
}

TEST(ApiCall, BaseAddresses)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"127.0.0.1:8080", "http://127.0.0.1:8080/"},
        {"localhost:81", "http://localhost:81/"},
        {"game.example.org:443", "https://game.example.org:443/"},
        {"https://game.example.org", "https://game.example.org"},
        {"http://10.0.0.1/api/", "http://10.0.0.1/api/"},
    };
    for (const auto& [in, want] : cases) {
        ApiCall::SetBaseUrl(in);
        EXPECT_EQ(ApiCall::BaseUrl(), want) << in;
    }
}

TEST(ApiCall, UnreadableAnswersGiveMinusThreeOnce)
{
    // Numbers past what the reader holds would read as 0, a success.
    for (const char* body : {"hello", "[1,2]", R"({"code":"zero"})", R"({"code":0,"data":)", "",
                             R"({"code":9223372036854775808})", R"({"code":1e309})", R"({"code":-1.5e309})",
                             R"({"code":0,"data":{"level":99999999999999999999}})"}) {
        // 9223372036854775808 is one above the largest int64_t, and 1e309 is beyond a double. The
        // last body has a readable code 0, but the oversized number deeper in its data still
        // spoils the whole answer.
        ClientFixture f;
        f.Add(body);
        f.Add(R"({"code":0})");
        f.Queue("bad");
        f.Queue("next");
        f.Frame();
        ASSERT_EQ(f.results.size(), 1u) << body;
        EXPECT_EQ(f.results[0], (std::pair<int, bool>{-3, false})) << body;
        EXPECT_TRUE(f.services.popups.empty()) << body;
        // The second answer shows that a bad one ends its call exactly once and lets the next
        // request go.
        f.Frame();
        ASSERT_EQ(f.results.size(), 2u) << body;
        EXPECT_EQ(f.results[1].first, 0);
    }
}

TEST(ApiCall, TransportErrorAndTimeOut)
{
    ClientFixture f;
    // The second argument is the transport's error text, which ends up in the popup's detail after
    // the address.
    f.Add("", "Connection refused");
    f.Queue("e", true);
    f.Frame();
    ASSERT_EQ(f.results.size(), 1u);
    EXPECT_EQ(f.results[0].first, -1);
    ASSERT_EQ(f.services.popups.size(), 1u); // even when quiet
    EXPECT_EQ(f.services.popups[0].message, "L:TextNetworkError");
    EXPECT_EQ(f.services.popups[0].detail, "http://127.0.0.1:9/e Connection refused");

    f.Add("", "", false);
    f.Queue("t");
    // 14.9 seconds is still within the limit and 15.1 is past it, so the limit lies between the
    // two; the call then ends with -2.
    f.Frame(14.9);
    EXPECT_EQ(f.results.size(), 1u);
    f.Frame(0.2);
    ASSERT_EQ(f.results.size(), 2u);
    EXPECT_EQ(f.results[1].first, -2);
    EXPECT_EQ(f.services.popups.back().message, "L:TextTimeout");
}

TEST(ApiCall, ClearQueueDropsPendingAndInFlightStillCompletes)
{
    ClientFixture f;
    auto slow = f.Add(R"({"code":0})", "", false);
    f.Queue("inflight");
    f.Queue("dropped");
    ApiCall::ClearQueue();
    EXPECT_EQ(ApiCall::PendingCount(), 0u);
    auto after = f.Add(R"({"code":5})", "", false);
    // "inflight" is still unanswered, yet this goes out at once, because ClearQueue also frees the
    // queue from waiting for it.
    f.Queue("after");
    ASSERT_EQ(f.urls.size(), 2u); // sent at once
    EXPECT_EQ(f.urls[1], "http://127.0.0.1:9/after");
    f.Queue("third");
    slow->done = true;
    f.Frame();
    ASSERT_EQ(f.results.size(), 1u);
    EXPECT_EQ(f.results[0].first, 0);
    // The old call's end does not free the queue of the one after it.
    EXPECT_EQ(f.urls.size(), 2u);
    // The answer for "third" has to be in place before "after" is finished, because "third" is
    // sent within that same frame.
    f.Add(R"({"code":0})");
    after->done = true;
    f.Frame();
    EXPECT_EQ(f.urls.size(), 3u);
}

TEST(ApiCall, CallWithoutCallbackIsDroppedAndQueueMovesOn)
{
    ClientFixture f;
    // Code 3 gives a popup when there is a callback, as the result code cases show; without one
    // the answer is dropped before that point.
    f.Add(R"({"code":3})");
    f.Add(R"({"code":0})");
    f.Queue("nocb", false, false);
    f.Queue("next");
    f.Frame();
    f.Frame();
    EXPECT_TRUE(f.services.popups.empty());
    ASSERT_EQ(f.results.size(), 1u);
}

TEST(ApiCall, ThrowingCallbackIsRecordedAndQueueGoesOn)
{
    ClientFixture f;
    f.Add(R"({"code":0})");
    f.Add(R"({"code":0})");
    auto call = ApiCall::Create();
    call->QueueRequest("boom", ApiParams(), [](int32_t, const JsonObjectRef&) { throw std::runtime_error("bad"); });
    f.Queue("next");
    f.Frame();
    f.Frame();
    // The exception does not leave Frame; it is recorded with its text, and the second answer
    // still reaches "next".
    ASSERT_EQ(f.services.exceptions.size(), 1u);
    EXPECT_NE(f.services.exceptions[0].find("bad"), std::string::npos);
    ASSERT_EQ(f.results.size(), 1u);
}

} // namespace
} // namespace zz::game
