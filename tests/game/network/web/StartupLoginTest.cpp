/*
 * Tests the log-in request and the start-up flow around it against scripted answers, with no real
 * network. A test adds answers in the order they will be used, starts the call and advances
 * frames, each of which delivers what is due. The request bodies are then parsed back to see what
 * was sent, while the recorders show what was stored, logged or posted. The start-up flow takes
 * two requests, and the second goes out only after the first has succeeded.
 */
#include <gtest/gtest.h>

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "tests/game/network/web/WebTestSupport.h"
#include "tests/support/game/RecordingApiServices.h"
#include "tests/support/game/RecordingStartupServices.h"

namespace zz::game {
namespace {

const char* kLoginOk = R"({"code":0,"data":{"userId":"U9","password":"P9","token":"T9","linkSwitch":true}})";

// The client keeps plain pointers to these recorders, so the endpoint services are detached before
// the members are destroyed.
struct LoginFixture : test::WebFixture {
    RecordingApiServices api;
    RecordingEndpointServices endpoints;
    RecordingStartupServices startup;
    LoginFixture()
    {
        ApiCall::SetServices(&api);
        SetEndpointServices(&endpoints);
    }
    ~LoginFixture() { SetEndpointServices(nullptr); }
    JsonObjectRef Body(size_t i)
    {
        JsonValue v = JsonParser::Parse(FromUtf8(bodies.at(i)));
        return v.AsObject();
    }
    // The fallback text keeps a missing member apart from an empty one: a result of "" means the
    // member was sent with no text.
    std::string Str(size_t i, const char16_t* key) { return ToUtf8(JsonDict::GetString(Body(i), key, u"<none>")); }
};

TEST(ApiEndpoints, LoginSendsTrimmedPasswordAndEmptyNullIdAndFillsIdentity)
{
    LoginFixture f;
    ApiCall::SetBaseUrl("127.0.0.1:9");
    f.Add(kLoginOk);
    int code = -99;
    JsonObjectRef got;
    const std::string password = "  pw \t";
    // The id is null and must arrive as an empty string. The password loses the spaces and the tab
    // around it and is sent as "pw".
    ApiCall::Create()->Login(nullptr, &password, "dev", [&](int32_t c, const JsonObjectRef& r) {
        code = c;
        got = r;
    });
    // No frame has run yet, so the request must have gone out within Login itself.
    EXPECT_EQ(f.urls[0], "http://127.0.0.1:9/user/login");
    std::vector<Text> keys;
    JsonObjectRef body = f.Body(0);
    for (const auto& [k, v] : body->Entries())
        keys.push_back(k);
    // Without a push token there is no Apns member; the next test sets one and finds it.
    EXPECT_EQ(keys, (std::vector<Text>{u"userId", u"password", u"version", u"deviceId", u"deviceModel", u"deviceType",
                                       u"os", u"memory", u"launchKind"}));
    EXPECT_EQ(f.Str(0, u"userId"), "");
    EXPECT_EQ(f.Str(0, u"password"), "pw");
    f.Frame();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ApiCall::get_UserId(), "U9");
    EXPECT_EQ(ApiCall::get_SessionToken(), "T9");
    EXPECT_EQ(ApiCall::DeviceId(), "dev");
    // The identity is taken from the answer, not from the arguments, which is why U9 is stored
    // although no id was sent.
    EXPECT_EQ(f.endpoints.storedAccountId, "U9");
    EXPECT_EQ(f.endpoints.crashUserId, "U9");
    EXPECT_EQ(f.endpoints.storedPassword, "P9");
    EXPECT_TRUE(f.endpoints.linkSwitch);
    EXPECT_TRUE(f.api.events.empty() || f.api.events[0] != "indicator on");
}

TEST(ApiEndpoints, LoginPushTokenAndUnusableAnswers)
{
    {
        LoginFixture f;
        f.endpoints.pushToken = "push-1";
        f.Add(kLoginOk);
        std::string id = "a";
        // Nothing advances a frame here, because only the request is of interest; a null callback
        // is accepted.
        ApiCall::Create()->Login(&id, &id, "d", nullptr);
        EXPECT_EQ(f.Str(0, u"Apns"), "push-1");
    }
    // All three answers report code 0 but cannot be used: the first lacks the token, the second
    // has no data, and the third gives the user id as a number. Each must end in -3 with no reply
    // and no session.
    for (const char* answer : {R"({"code":0,"data":{"userId":"U","password":"P"}})", R"({"code":0})",
                               R"({"code":0,"data":{"userId":7,"password":"P","token":"T"}})"}) {
        LoginFixture f;
        f.Add(answer);
        std::vector<int> codes;
        std::string id = "a";
        ApiCall::Create()->Login(&id, &id, "d", [&](int32_t c, const JsonObjectRef& r) {
            codes.push_back(c);
            EXPECT_EQ(r, nullptr);
        });
        f.Frame();
        EXPECT_EQ(codes, std::vector<int>{-3}) << answer;
        EXPECT_FALSE(ApiCall::HasSessionToken());
    }
}

// One start-up situation and what it must lead to: the path, the id sent first and the events
// logged by then.
struct StartupCase {
    const char* name;
    std::string accountId, loginId;
    bool linkFlag;
    std::string path;
    std::string sentId;
    std::vector<std::string> analytics;
};

TEST(StartupLogin, ChoosesTheIdentityToLogInWith)
{
    // An empty account id gives way to the log-in id, and equal ids log nothing. If they differ,
    // the link flag decides: without it A1 logs in and the mismatch with L1 is logged, with it
    // both ids go to the pair check.
    const std::vector<StartupCase> cases = {
        {"both empty", "", "", false, "user/login", "", {"LogStoredIdUsed "}},
        {"stored empty", "", "L1", true, "user/login", "L1", {"LogStoredIdUsed L1"}},
        {"equal with link", "A1", "A1", true, "user/login", "A1", {}},
        {"differ no link", "A1", "L1", false, "user/login", "A1", {"LogIdMismatch L1"}},
        {"differ with link", "A1", "L1", true, "user/check_pair", "A1", {}},
    };
    for (const StartupCase& c : cases) {
        LoginFixture f;
        f.startup.accountId = c.accountId;
        f.startup.password = "pa";
        f.startup.loginId = c.loginId;
        f.startup.loginPassword = "pl";
        f.startup.linkFlag = c.linkFlag;
        auto login = std::make_shared<StartupLogin>(f.startup);
        // No answer is scripted and no frame runs, so only the first request and the events before
        // it are seen.
        login->Run(nullptr);
        ASSERT_EQ(f.urls.size(), 1u) << c.name;
        EXPECT_EQ(f.urls[0], "http://127.0.0.1:9/" + c.path) << c.name;
        EXPECT_EQ(f.Str(0, u"userId"), c.sentId) << c.name;
        EXPECT_EQ(f.startup.events, c.analytics) << c.name;
        if (c.path == "user/check_pair") {
            EXPECT_EQ(f.Str(0, u"secondUserId"), c.loginId);
        }
    }
}

TEST(StartupLogin, LoginThenStartDataThenCallback)
{
    LoginFixture f;
    f.startup.accountId = "A1";
    // The log-in hands its payload on: the reply members sit in it.
    f.Add(R"({"code":0,"data":{"serverTime":1700000000,"periodStart":5,"periodLength":6,"periodActive":true,)"
          R"("periodValue1":7,"userId":"A1","password":"P","token":"T"}})");
    f.Add(R"({"code":0,"data":{"a":1,"b":2},"servers":[1,2,3]})");
    std::vector<std::string> order;
    auto login = std::make_shared<StartupLogin>(f.startup);
    login->Run([&](int32_t code, const JsonObjectRef& reply) {
        f.startup.events.push_back("callback " + std::to_string(code) + (reply ? " reply" : " none"));
    });
    // The first frame delivers the log-in answer and sends the start request; the second delivers
    // the start data and ends the run.
    f.Frame();
    f.Frame();
    // In the period entry 5, 6, 1 and 7 come from the answer, with true written as 1; the zeros
    // have no member there. The 2 and the 3 count the members of data and the servers. The
    // callback comes last, and on success it gets no reply.
    EXPECT_EQ(f.startup.events,
              (std::vector<std::string>{"clock 1700000000", "server value -1", "period 5 6 1 0 7 0", "player data 2",
                                        "servers 3", "post 600", "callback 0 none"}));
    EXPECT_EQ(f.urls.at(1), "http://127.0.0.1:9/user/start");
    // The token from the log-in answer is already in use for the second request.
    EXPECT_EQ(f.Str(1, u"token"), "T");
}

TEST(StartupLogin, FailuresEndTheRunWithTheirCode)
{
    {
        LoginFixture f;
        f.startup.accountId = "A1";
        f.Add(R"({"code":8})");
        std::vector<int> codes;
        bool hadReply = false;
        auto login = std::make_shared<StartupLogin>(f.startup);
        login->Run([&](int32_t c, const JsonObjectRef& r) {
            codes.push_back(c);
            hadReply = r != nullptr;
        });
        f.Frame();
        // The extra frame would bring out a second callback or a start request, and neither may
        // follow a failed log-in.
        f.Frame();
        EXPECT_EQ(codes, std::vector<int>{8});
        // A failed log-in hands its reply to the callback, unlike a failed start request, which
        // passes null.
        EXPECT_TRUE(hadReply);
        EXPECT_EQ(f.urls.size(), 1u);
    }
    {
        LoginFixture f;
        f.startup.accountId = "A1";
        f.Add(kLoginOk);
        f.Add(R"({"code":5})");
        std::vector<int> codes;
        auto login = std::make_shared<StartupLogin>(f.startup);
        login->Run([&](int32_t c, const JsonObjectRef& r) {
            codes.push_back(c);
            EXPECT_EQ(r, nullptr);
        });
        f.Frame();
        f.Frame();
        EXPECT_EQ(codes, std::vector<int>{5});
        // Event 600 marks a completed start, so a failure in the second step must not post it,
        // even though the log-in succeeded.
        for (const std::string& e : f.startup.events)
            EXPECT_EQ(e.find("post"), std::string::npos);
    }
}

} // namespace
} // namespace zz::game
