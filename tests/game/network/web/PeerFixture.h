/*
 * Points the shared API client, the coroutine host's clock and the log sink at one test's server
 * and recorders, and detaches the recorders again at the end. A test queues calls, pumps until its
 * condition holds, then reads the results or asks the server for its log. Callbacks run inside the
 * pump, so nothing arrives between pumps.
 */
#pragma once
// The web API client against the loopback game server script: real libcurl
// transfers pumped by the host's update on the real clock.
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "game/data/JsonDict.h"
#include "game/data/json/JsonText.h"
#include "game/network/web/ApiCall.h"
#include "tests/support/game/RecordingApiServices.h"
#include "tests/support/http/LocalHttpServer.h"

namespace zz::game {

inline double RealNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

inline std::string ScratchDir()
{
    // mkdtemp writes the unique name into this buffer, so it must be a writable array and not a
    // literal.
    char templ[] = "/tmp/zz-api-peer-XXXXXX";
    const char* dir = mkdtemp(templ);
    return dir ? dir : "/tmp";
}

struct PeerFixture {
    explicit PeerFixture(bool tls = false) : server(ScratchDir(), tls, ZZ_GAME_API_SERVER, false)
    {
        // The skew is read at each call, so a test can move the host's time forward in the middle
        // of a transfer.
        CoroutineHost::Instance().SetClock([this] { return RealNow() + skew; });
        SetWebLogSink([this](const std::string& m) { logs.push_back(m); });
        ApiCall::SetServices(&services);
        ApiCall::ClearQueue();
        ApiCall::ClearIdentity();
        ApiCall::SetBaseUrl(server.URL("/"));
    }
    ~PeerFixture()
    {
        // Open transfers hold callbacks into this fixture, so they are aborted first, while the
        // services and recorders still exist.
        WwwRequest::AbortAll();
        ApiCall::ClearQueue();
        ApiCall::ClearIdentity();
        ApiCall::SetServices(nullptr);
        CoroutineHost::Instance().SetClock(nullptr);
        SetWebLogSink(nullptr);
    }
    // Frames until the condition holds or `seconds` of real time pass.
    template <class F>
    bool PumpUntil(F done, double seconds = 20.0)
    {
        // The deadline ignores the skew, so a jump of the host's clock does not use up the wait.
        double end = RealNow() + seconds;
        while (!done()) {
            if (RealNow() > end)
                return false;
            CoroutineHost::Instance().Update();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    void Queue(const std::string& path)
    {
        auto call = ApiCall::Create();
        // The number is taken now and travels with the callback, so results show the order of
        // answers against the order of queueing.
        size_t index = queued++;
        call->QueueRequest(path, ApiParams(), [this, index](int32_t code, const JsonObjectRef& r) {
            results.push_back({index, code});
            answers.push_back(r);
        });
    }
    // The server's record of requests.
    JsonObjectRef Log()
    {
        // This request goes round the ApiCall queue and so leaves results and answers untouched.
        auto request = WwwRequest::Create();
        request->url = server.URL("/log");
        JsonObjectRef doc;
        bool got = false;
        WwwRequest::Start(
            request,
            [&](int32_t, WwwTextResponse& r) {
                JsonValue v = JsonParser::Parse(r.text);
                // An answer that is not an object becomes an empty one, so lookups fall back to
                // their defaults.
                doc = v.Kind() == JsonKind::Object ? v.AsObject() : JsonObject::Make();
                got = true;
            },
            nullptr);
        PumpUntil([&] { return got; });
        return doc;
    }

    LocalHttpServer server;
    RecordingApiServices services;
    double skew = 0;
    size_t queued = 0;
    std::vector<std::pair<size_t, int>> results;
    std::vector<JsonObjectRef> answers;
    std::vector<std::string> logs;
};

} // namespace zz::game
