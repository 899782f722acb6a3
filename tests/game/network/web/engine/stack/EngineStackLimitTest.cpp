// The web client's answer limit on the engine's own download path, over the
// real stack against the run's game server: a body without a length (ended
// by the close, or chunked) fails as soon as it passes the limit, while the
// server still holds the connection open; bodies under it arrive whole. The
// engine request's own limit through the managed WWW, and its default.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Zazav/WWWConnection.h"
#include "Runtime/iOSPlatform/iPhoneWWW.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "engine-api/WWW.h"
#include "game/network/web/EngineWwwDownload.h"
#include "game/network/web/WwwRequest.h"
#include "tests/engine-api/EngineApiFixture.h"
#include "tests/game/flow/root/GameServerChild.h"

extern const char* const kGameServerScript;

namespace zz::game {
namespace {

// The texts here are ASCII.
std::string Narrow(const Text& text)
{
    return std::string(text.begin(), text.end());
}

double RealNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class EngineStack : public engine_api_test::EngineApiTest {
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        InstallWWWConnectionFunctionTable();
        InstallWWWPlatformFunctionsIPhone();
        InitializeWWWBundleStreams();
        // As the coroutine host behaviour installs it in the running game.
        CoroutineHost::Instance().SetDownloadFactory(&MakeEngineWwwDownload);
        CoroutineHost::Instance().SetClock(&RealNow);
        SetWebLogSink([this](const std::string& m) { warnings.push_back(m); });
    }
    void TearDown() override
    {
        WwwRequest::AbortAll();
        SetWebLogSink(nullptr);
        CoroutineHost::Instance().SetDownloadFactory(nullptr);
        CoroutineHost::Instance().SetClock(nullptr);
        CleanupWWWBundleStreams();
        EngineApiTest::TearDown();
    }

    struct Outcome {
        int32_t code = -1;
        std::string text;
        double seconds = 0;
    };
    // One try of a post to the API path, stepped as the frames step it.
    Outcome Post(const GameServerChild& server, const std::string& path)
    {
        auto request = WwwRequest::Create();
        request->url = server.Api() + path;
        request->SetPostData({'{', '}'});
        request->timeout = 20.0f;
        Outcome out;
        bool done = false;
        const double start = RealNow();
        WwwRequest::Start(request, [&](int32_t code, WwwTextResponse& r) {
            out.code = code;
            out.text = Narrow(r.text);
            done = true;
        }, nullptr);
        while (!done && RealNow() - start < 60.0) {
            CoroutineHost::Instance().Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        out.seconds = RealNow() - start;
        return out;
    }
    static std::string LimitError(uint64_t bytes)
    {
        return std::string(kBodyTooLargeError) + std::to_string(bytes) + " bytes";
    }

    std::vector<std::string> warnings;
};

TEST_F(EngineStack, ABodyWithoutALengthFailsOnceItPassesTheLimit)
{
    // Past the limit: 10 MB sent, then the connection held open; only the
    // limit can end these tries before their time-out. Under it: whole.
    GameServerChild server(kGameServerScript, {"--unsized", "/user/start=20000000", "--stall", "/user/start",
                                               "--chunked", "/user/session=20000000", "--stall", "/user/session",
                                               "--unsized", "/user/login=3000000", "--chunked",
                                               "/play/report=3000000"});
    ASSERT_GT(server.port, 0) << "python3 could not start the game server";
    struct Case {
        const char* path;
        bool refused;
    };
    for (const Case& c : {Case{"user/start", true}, Case{"user/session", true}, Case{"user/login", false},
                          Case{"play/report", false}}) {
        SCOPED_TRACE(c.path);
        const Outcome out = Post(server, c.path);
        if (c.refused) {
            EXPECT_EQ(out.code, 0);
            EXPECT_EQ(out.text, LimitError(kMaxAnswerBytes));
            EXPECT_LT(out.seconds, 15.0) << "the try ran to its time-out";
        } else {
            EXPECT_EQ(out.code, 1) << out.text;
            EXPECT_EQ(out.text.size(), 3000000u);
            EXPECT_EQ(out.text.rfind("{\"code\": 0", 0), 0u) << out.text.substr(0, 40);
        }
    }
    // The try's warning names the limit, once for each refused answer.
    const std::string failed = "failed (" + LimitError(kMaxAnswerBytes) + "): ";
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [&](const std::string& w) { return w.find(failed) != std::string::npos; }),
              2);
}

TEST_F(EngineStack, TheManagedRequestCarriesItsOwnLimit)
{
    GameServerChild server(kGameServerScript, {"--unsized", "/user/start=5000"});
    ASSERT_GT(server.port, 0) << "python3 could not start the game server";
    const struct {
        int64_t limit;
        const char* error;
    } cases[] = {{1000, "1000"}, {5000, nullptr}, {0, nullptr}, {-1, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        auto body = script::ArrayOf<uint8_t>::New(2);
        body[0] = '{';
        body[1] = '}';
        script::Rooted<ZazavEngine::WWW> www = ZazavEngine::WWW::NewWithBodyLimit(
            script::StringNew((server.Api() + "user/start").c_str()), body, nullptr, c.limit);
        const double start = RealNow();
        while (!www->get_isDone() && RealNow() - start < 30.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(www->get_isDone());
        script::String* error = www->get_error();
        if (c.error != nullptr) {
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(engine_api_test::Utf8(error), std::string(kBodyTooLargeError) + c.error + " bytes");
        } else {
            EXPECT_EQ(error, nullptr) << engine_api_test::Utf8(error);
            EXPECT_EQ(www->get_size(), 5000);
        }
        www->Dispose();
    }
}

} // namespace
} // namespace zz::game
