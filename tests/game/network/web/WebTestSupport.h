/*
 * Replaces the network and the clock behind CoroutineHost so that web requests run
 * deterministically. A test queues answers, starts requests and calls Frame(); the host then asks
 * the factory for downloads, which take the answers in order and log what was sent. The hooks are
 * process-wide, so a single fixture may live at a time.
 */
#pragma once
// Scripted downloads on a virtual clock for the helper and client tests.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/network/web/ApiCall.h"
#include "game/network/web/WwwRequest.h"

namespace zz::game::test {

struct ScriptedAnswer {
    bool done = true;
    std::string error;
    std::string body;
};

struct FakeDownload : WwwDownload {
    // Shared with the test, which can keep the pointer from Add() and finish a pending answer
    // later by changing done.
    std::shared_ptr<ScriptedAnswer> answer;
    bool IsDone() const override { return answer->done; }
    std::string Error() const override { return answer->error; }
    std::vector<uint8_t> Bytes() const override { return {answer->body.begin(), answer->body.end()}; }
    void Dispose() override {}
};

// Owns the host's clock and download factory while it lives.
struct WebFixture {
    double now = 100.0;
    std::deque<std::shared_ptr<ScriptedAnswer>> script; // one per download, in order
    std::vector<std::string> urls;
    std::vector<std::string> bodies;
    std::vector<std::string> warnings;

    WebFixture()
    {
        CoroutineHost::Instance().SetClock([this] { return now; });
        CoroutineHost::Instance().SetDownloadFactory([this](const WwwRequest& r) -> std::unique_ptr<WwwDownload> {
            auto d = std::make_unique<FakeDownload>();
            urls.push_back(r.url);
            bodies.emplace_back(r.postData.begin(), r.postData.end());
            // An unplanned download ends at once with an error instead of hanging the test.
            if (script.empty()) {
                d->answer = std::make_shared<ScriptedAnswer>();
                d->answer->error = "no script";
            } else {
                d->answer = script.front();
                script.pop_front();
            }
            return d;
        });
        SetWebLogSink([this](const std::string& m) { warnings.push_back(m); });
        // Queue and identity are static and may hold leftovers from an earlier test.
        ApiCall::ClearQueue();
        ApiCall::ClearIdentity();
    }
    ~WebFixture()
    {
        // Requests go first, while the clock and factory are still in place. The hooks capture
        // this and must be removed before the fixture is gone.
        WwwRequest::AbortAll();
        ApiCall::ClearQueue();
        ApiCall::ClearIdentity();
        ApiCall::SetServices(nullptr);
        CoroutineHost::Instance().SetClock(nullptr);
        CoroutineHost::Instance().SetDownloadFactory(nullptr);
        SetWebLogSink(nullptr);
    }
    std::shared_ptr<ScriptedAnswer> Add(std::string body, std::string error = "", bool done = true)
    {
        auto a = std::make_shared<ScriptedAnswer>(ScriptedAnswer{done, std::move(error), std::move(body)});
        script.push_back(a);
        return a;
    }
    void Frame(double seconds = 0.0)
    {
        // Time moves before the update, so the requests see the new time in this same frame.
        now += seconds;
        CoroutineHost::Instance().Update();
    }
};

} // namespace zz::game::test
