/*
 * Sends 1,000 requests per iteration to one local HTTP server, first through ApiCall's queue and
 * then as libcurl transfers run one after another. The queued requests end in callbacks that raise
 * a counter, and the benchmark keeps updating CoroutineHost until the counter reaches 1,000. Both
 * benchmarks share the server that Server() starts at first use.
 */
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <string>
#include <thread>

#include "game/network/web/ApiCall.h"
#include "tests/support/http/LocalHttpServer.h"

namespace {

constexpr int kCalls = 1000;
const std::string kBody = R"({"userId":"u","token":"t","deviceId":"d","launchKind":"release"})";

LocalHttpServer& Server()
{
    static LocalHttpServer server("/tmp", false, ZZ_GAME_API_SERVER, false);
    return server;
}

class QuietServices : public zz::game::DefaultApiServices {
public:
    void HandleSessionError(bool, bool, const zz::game::Text&, const zz::game::Text*) override {}
};

void BM_ApiCallQueue(benchmark::State& state)
{
    using namespace zz::game;
    // Static, because SetServices receives a pointer and the object must still exist after this
    // function returns.
    static QuietServices services;
    ApiCall::SetServices(&services);
    SetWebLogSink([](const std::string&) {});
    ApiCall::SetBaseUrl(Server().URL("/"));
    ApiCall::SetIdentity("u", "t", "p", "d");
    for (auto _ : state) {
        int done = 0;
        for (int i = 0; i < kCalls; ++i)
            ApiCall::Create()->QueueRequest("ok/b", ApiParams(), [&](int32_t, const JsonObjectRef&) { ++done; });
        while (done < kCalls) {
            CoroutineHost::Instance().Update();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ApiCallQueue)->Unit(benchmark::kMillisecond)->Iterations(3);

// Returning the full size tells libcurl the data was taken; a smaller amount would abort the
// transfer.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_DirectCurlPosts(benchmark::State& state)
{
    const std::string url = Server().URL("/ok/b");
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            // A new handle per call, so no connection is carried over from one request to the
            // next.
            CURL* curl = curl_easy_init();
            curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
            headers = curl_slist_append(headers, "Accept: application/json");
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, kBody.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
            curl_easy_perform(curl);
            // libcurl does not copy the header list, so it is freed only after the transfer.
            curl_slist_free_all(headers);
            curl_easy_cleanup(curl);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_DirectCurlPosts)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
