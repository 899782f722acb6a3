/*
 * Times two helpers against a plain library doing the same job: a CRC-32 over a 50 MiB stream
 * against zlib, and a 100 MiB download through PatchHelper against bare libcurl. The CRC pair
 * shares one cached buffer. The download pair shares one file under a temporary directory, sent by
 * one local HTTP server, and both build up on first use. After its timed loop each download
 * benchmark runs once more in a forked child to report the peak memory it added.
 */
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Libraries/Plugins/iOS/PatchHelper.h"
#include "Libraries/Plugins/iOS/PluginEntryPoints.h"
#include "game/services/Crc32.h"
#include "tests/support/http/LocalHttpServer.h"

namespace
{
namespace fs = std::filesystem;

constexpr size_t kCrcBytes = 50u << 20;
constexpr size_t kPatchBytes = 100u << 20;

const std::string& CrcData()
{
    static const std::string data = [] {
        std::string d(kCrcBytes, '\0');
        // On its own i * 131 would repeat every 256 bytes. The shifted term changes every 512
        // bytes, so byte 0 is 0 and byte 512 is 1.
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = static_cast<char>((i * 131) ^ (i >> 9));
        return d;
    }();
    return data;
}

void BM_Crc32ComputeStream(benchmark::State& state)
{
    const std::string& data = CrcData();
    for (auto _ : state)
    {
        // A stream is read to its end by one pass, so each pass needs a new one. The constructor
        // copies the 50 MiB, and that copy is part of the measured time.
        std::istringstream in(data);
        benchmark::DoNotOptimize(zz::game::Crc32::ComputeStream(in));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Crc32ComputeStream)->Unit(benchmark::kMillisecond);

void BM_Crc32ZlibBaseline(benchmark::State& state)
{
    const std::string& data = CrcData();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Crc32ZlibBaseline)->Unit(benchmark::kMillisecond);

const fs::path& Root()
{
    static const fs::path root = [] {
        fs::path r = fs::temp_directory_path() / ("zz-patch-bench-" + std::to_string(getpid()));
        fs::create_directories(r / "www");
        std::ofstream out(r / "www/big.bin", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 7);
        // Writes the 1 MiB block 100 times. The stream closes when the lambda returns, so the file
        // is complete before Root() hands out the path.
        for (size_t n = 0; n < kPatchBytes; n += block.size())
            out.write(block.data(), std::streamsize(block.size()));
        return r;
    }();
    return root;
}

LocalHttpServer& Server()
{
    static LocalHttpServer server((Root() / "www").string(), false, ZZ_PATCH_SERVER, true);
    return server;
}

// Runs `work` in a child and gives the peak resident memory it added (KB).
long PeakAddedKb(const std::function<void()>& work)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        // The child reads its own peak before and after the work, so only the growth counts.
        struct rusage before{};
        getrusage(RUSAGE_SELF, &before);
        work();
        struct rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // An exit status holds 8 bits, so the growth travels in whole megabytes capped at 255:
        // 3500 KB leaves as 3 and comes back as 3072. _exit also skips the destructors of statics
        // inherited from the parent, such as the server.
        _exit(static_cast<int>(std::min<long>(255, (after.ru_maxrss - before.ru_maxrss) / 1024)));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? long(WEXITSTATUS(status)) * 1024 : -1;
}

void PatchOnce()
{
    const std::string to = (Root() / "out/big.bin").string();
    _StartPatchDownload(Server().URL("/files/big.bin").c_str(), to.c_str(), 0, 1);
    PatchHelper::WaitForDownloads();
}

size_t WriteToFile(char* data, size_t size, size_t n, void* file)
{
    // libcurl aborts the transfer when the returned count differs from the bytes it offered.
    return std::fwrite(data, size, n, static_cast<FILE*>(file));
}

void CurlOnce()
{
    const std::string to = (Root() / "out/curl.bin").string();
    fs::create_directories(Root() / "out");
    FILE* file = std::fopen(to.c_str(), "wb");
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, Server().URL("/files/big.bin").c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    std::fclose(file);
}

void BM_PatchHelperDownload(benchmark::State& state)
{
    // Answers every free-space query with 1 TiB, so the result does not depend on the disk of the
    // machine.
    PatchHelper::SetFreeSpaceQuery([](const std::string&, uint64_t& free, std::string&) {
        free = uint64_t(1) << 40;
        return true;
    });
    for (auto _ : state)
        PatchOnce();
    state.counters["peak_added_MB"] = double(PeakAddedKb(&PatchOnce)) / 1024.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPatchBytes));
}
// Real time is used because the calling thread's CPU time would leave out time spent waiting for
// the transfer.
BENCHMARK(BM_PatchHelperDownload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CurlDownloadBaseline(benchmark::State& state)
{
    for (auto _ : state)
        CurlOnce();
    state.counters["peak_added_MB"] = double(PeakAddedKb(&CurlOnce)) / 1024.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPatchBytes));
}
BENCHMARK(BM_CurlDownloadBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace
