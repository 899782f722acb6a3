/*
 * Gives the model tests two fixtures and the helpers they share. The simpler fixture installs the
 * fake services and resets the feed, notice and task singletons around each test. The other adds a
 * loopback server and points the API client at it. A test there stores replies with Answer, starts
 * a model action, lets PumpUntil or Drain run the coroutines on the test's own thread, and reads
 * back what was sent through Requests.
 */
#pragma once
// The models' requests go through the real web API client to a loopback
// server whose answers the test writes; the models' neighbours are the
// recording fake.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <cstdlib>
#include <string>
#include <thread>

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "game/data/models/server/GroupModels.h"
#include "game/data/models/server/GroupProfile.h"
#include "game/data/models/server/NoticeBoard.h"
#include "game/data/models/server/TaskBoard.h"
#include "game/network/web/ApiCall.h"
#include "game/network/web/WwwRequest.h"
#include "tests/game/data/models/server/RecordingServerModelServices.h"
#include "tests/support/game/RecordingApiServices.h"
#include "tests/support/http/LocalHttpServer.h"

namespace zz::game::models {

// Text whose parsed root is not an object gives an empty object, so a slip in a test literal shows
// up as missing fields, not as a parse error.
inline JsonObjectRef Json(const std::string& text)
{
    JsonValue v = JsonParser::Parse(FromUtf8(text));
    return v.Kind() == JsonKind::Object ? v.AsObject() : JsonObject::Make();
}

inline JsonArrayRef JsonList(const std::string& text)
{
    JsonValue v = JsonParser::Parse(FromUtf8(text));
    return v.Kind() == JsonKind::Array ? v.AsArray() : JsonArray::Make();
}

inline double PeerNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

inline std::string PeerScratch()
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array. The
    // returned pointer aims into it and is copied into the string before the array goes away.
    char templ[] = "/tmp/zz-models-peer-XXXXXX";
    const char* dir = mkdtemp(templ);
    return dir ? dir : "/tmp";
}

// Models with a fresh fake; no server.
class ModelsTest : public ::testing::Test {
protected:
    // The fake goes in before the resets, and in TearDown it comes out after them, so the
    // singletons are reset with services installed both times.
    void SetUp() override
    {
        SetServerModelServices(&fake);
        ServerFeedModel::ResetForPlayer();
        NoticeBoard::ResetInstance();
        ServerDataHandler::ResetInstance();
    }
    void TearDown() override
    {
        ServerFeedModel::ResetForPlayer();
        NoticeBoard::ResetInstance();
        ServerDataHandler::ResetInstance();
        SetServerModelServices(nullptr);
    }
    RecordingServerModelServices fake;
};

// The same with the loopback server behind the web API client.
class ModelsPeerTest : public ModelsTest {
protected:
    void SetUp() override
    {
        ModelsTest::SetUp();
        server.emplace(PeerScratch(), false, ZZ_META_API_SERVER, false);
        // A fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(server->IsRunning());
        CoroutineHost::Instance().SetClock([] { return PeerNow(); });
        ApiCall::SetServices(&api);
        ApiCall::ClearQueue();
        ApiCall::ClearIdentity();
        ApiCall::SetBaseUrl(server->URL("/"));
    }
    // Requests are aborted while the server still exists, and the pointer to api is dropped before
    // that member is destroyed.
    void TearDown() override
    {
        WwwRequest::AbortAll();
        ApiCall::ClearQueue();
        ApiCall::ClearIdentity();
        ApiCall::SetServices(nullptr);
        CoroutineHost::Instance().SetClock(nullptr);
        server.reset();
        ModelsTest::TearDown();
    }
    // The condition is tested before the deadline and before any Update, so one that already holds
    // returns at once. A timeout only returns false; the caller has to assert on it.
    template <class F>
    bool PumpUntil(F done, double seconds = 20.0)
    {
        double end = PeerNow() + seconds;
        while (!done()) {
            if (PeerNow() > end)
                return false;
            CoroutineHost::Instance().Update();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Every request is answered in order, so a marker request after the
    // model's ones returns once they all have.
    void Drain()
    {
        bool done = false;
        ApiCall::Create()->QueueRequest("drain", ApiParams(), [&](int32_t, const JsonObjectRef&) { done = true; });
        ASSERT_TRUE(PumpUntil([&] { return done; }));
    }
    // The answer a later POST /<path> gets.
    void Answer(const std::string& path, const std::string& json)
    {
        ApiParams params;
        JsonObjectRef answer = Json(json);
        for (const auto& [key, value] : answer->Entries())
            params.Set(key.c_str(), value);
        auto call = ApiCall::Create();
        // Keeps the client's common parameters out, so the stored answer has just the keys given
        // in the JSON text.
        call->addCommonParams = false;
        bool done = false;
        call->QueueRequest("answer/" + path, std::move(params), [&](int32_t, const JsonObjectRef&) { done = true; });
        ASSERT_TRUE(PumpUntil([&] { return done; }));
    }
    // The bodies of the requests to a path, in order.
    std::vector<JsonObjectRef> Requests(const std::string& path)
    {
        // Waits for requests queued earlier, so the log read below includes them.
        Drain();
        auto request = WwwRequest::Create();
        request->url = server->URL("/log");
        JsonObjectRef doc;
        bool got = false;
        WwwRequest::Start(
            request,
            [&](int32_t, WwwTextResponse& r) {
                doc = Json(ToUtf8(r.text));
                got = true;
            },
            nullptr);
        PumpUntil([&] { return got; });
        std::vector<JsonObjectRef> bodies;
        const JsonArrayRef& all = JsonDict::GetList(doc, u"requests");
        for (size_t i = 0; i < all->Count(); ++i) {
            const JsonObjectRef& r = JsonDict::GetDictAt(all, static_cast<int32_t>(i));
            // The log's paths start with a slash, so "notice/claim" is compared as
            // "/notice/claim".
            if (ToUtf8(JsonDict::GetString(r, u"path", u"")) == "/" + path)
                bodies.push_back(JsonDict::GetDict(r, u"body"));
        }
        return bodies;
    }

    std::optional<LocalHttpServer> server;
    RecordingApiServices api;
};

} // namespace zz::game::models
