/*
 * Downloads the same 64 MB body from a loopback server in two ways and reports bytes per second
 * for each. Both benchmarks share one server and one URL, start each iteration with an empty
 * destination, and compare the received length with kBytes, so a cut-off transfer is reported as
 * an error.
 */
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <string>
#include <vector>

#include "Classes/Zazav/WWWConnection.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "tests/support/http/LocalHttpServer.h"
#include "tests/support/scratch/ScratchFolder.h"

// 64 MB from the loopback server: through the delegate, the transport and
// a download buffer, against a bare libcurl transfer into a vector.

namespace
{
// 64 * 1048576 = 67108864 bytes, used both for the request and for the length check.
const size_t kBytes = 64u << 20;

LocalHttpServer& Server()
{
    // Allocated and never deleted, so the server and its folder stay usable until the process
    // ends, whatever the order of static destruction.
    static ScratchFolder* folder = new ScratchFolder("zz-bench-www");
    static LocalHttpServer* server = new LocalHttpServer(folder->Path());
    return *server;
}

std::string URL()
{
    return Server().URL("/big?n=" + std::to_string(kBytes));
}

size_t Append(char* data, size_t size, size_t count, void* user)
{
    std::vector<char>& v = *static_cast<std::vector<char>*>(user);
    v.insert(v.end(), data, data + size * count);
    // libcurl treats any count other than the one it passed in as a write error and aborts the
    // transfer.
    return size * count;
}

void BM_BareLibcurl(benchmark::State& state)
{
    const std::string url = URL();
    for (auto _ : state)
    {
        std::vector<char> body;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (body.size() != kBytes)
            state.SkipWithError("short body");
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_TransportDownload(benchmark::State& state)
{
    InstallWWWConnectionFunctionTable();
    const std::string url = URL();
    for (auto _ : state)
    {
        DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer();
        StatusHelper response;
        {
            // The inner scope destroys the transport before the buffer it writes to is read and
            // released.
            TransportiPhone transport;
            transport.Begin(url.c_str(), -1, 0, nullptr, nullptr, nullptr, buffer, &response, false);
            transport.Wait();
        }
        if (buffer->GetDataLength() != kBytes)
            state.SkipWithError("short body");
        DownloadHandler::Release(buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
} // namespace

BENCHMARK(BM_BareLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransportDownload)->Unit(benchmark::kMillisecond)->UseRealTime();
