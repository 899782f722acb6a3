// Converting a 100 MB bundle made of one streamed LZMA block into the
// cache's LZ4 block form (the download path: 64 KiB pieces fed to a
// converter with a worker) against decoding the same LZMA stream to a file
// with liblzma, as `xz -d` does. Each run happens in a child process forked
// for it, so memory the allocator kept from an earlier run cannot hide what
// this one needs. Counters: the largest peak resident memory a run added
// (the kernel's high-water mark is reset when the child starts).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <lzma.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Archives/ArchiveConverter.h"
#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/FileSystem.h"

namespace
{
const size_t kBundleSize = 100u << 20;
const size_t kFeedPiece = 65536;

void PutBE(std::vector<uint8_t>& b, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void PutString(std::vector<uint8_t>& b, const char* s)
{
    b.insert(b.end(), s, s + std::strlen(s) + 1);
}

uint64_t ReadStatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, std::strlen(field), field) == 0)
            return std::stoull(line.substr(std::strlen(field)));
    return 0;
}

void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Fixture
{
    std::vector<uint8_t> lzmaFile; // "xz --format=lzma" layout
    std::vector<uint8_t> archive;
    std::string outPath;
    std::string lzmaPath; // lzmaFile on disk, for the xz tool

    Fixture()
    {
        // Text-like data that compresses about as game data does.
        std::vector<uint8_t> data(kBundleSize);
        static const char* const kWords[] = {"mesh ", "texture ", "shader ", "clip ", "prefab ", "bone ", "uv ", "\n"};
        uint32_t x = 7;
        for (size_t i = 0; i < data.size();)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const char* w = kWords[x & 7];
            if ((x >> 8) % 3 == 0 && i < data.size())
                data[i++] = uint8_t(x >> 16);
            for (const char* c = w; *c && i < data.size(); ++c)
                data[i++] = uint8_t(*c);
        }
        lzma_stream strm = LZMA_STREAM_INIT;
        lzma_options_lzma options;
        lzma_lzma_preset(&options, 1);
        if (lzma_alone_encoder(&strm, &options) != LZMA_OK)
            std::abort();
        lzmaFile.resize(data.size() + data.size() / 2 + 65536);
        strm.next_in = data.data();
        strm.avail_in = data.size();
        strm.next_out = lzmaFile.data();
        strm.avail_out = lzmaFile.size();
        while (lzma_code(&strm, LZMA_FINISH) == LZMA_OK)
        {
        }
        lzmaFile.resize(strm.total_out);
        lzma_end(&strm);

        // The block: 5 property bytes and the raw stream (without the
        // 8-byte size of the file layout).
        std::vector<uint8_t> block(lzmaFile.begin(), lzmaFile.begin() + 5);
        block.insert(block.end(), lzmaFile.begin() + 13, lzmaFile.end());
        std::vector<uint8_t> info(16, 0);
        PutBE(info, 1, 4);
        PutBE(info, data.size(), 4);
        PutBE(info, block.size(), 4);
        PutBE(info, 0x41, 2);
        PutBE(info, 1, 4);
        PutBE(info, 0, 8);
        PutBE(info, data.size(), 8);
        PutBE(info, 4, 4);
        PutString(info, "CAB-bench");
        PutString(archive, "ZazavFS");
        PutBE(archive, 6, 4);
        PutString(archive, "5.x.x");
        PutString(archive, "5.5.1p4");
        uint64_t header = archive.size() + 20;
        PutBE(archive, header + info.size() + block.size(), 8);
        PutBE(archive, info.size(), 4);
        PutBE(archive, info.size(), 4);
        PutBE(archive, 0x40, 4);
        archive.insert(archive.end(), info.begin(), info.end());
        archive.insert(archive.end(), block.begin(), block.end());

        char tmpl[] = "/tmp/zz-bench-convert-XXXXXX";
        int fd = mkstemp(tmpl);
        close(fd);
        outPath = tmpl;
        lzmaPath = outPath + ".lzma";
        FILE* lzma = std::fopen(lzmaPath.c_str(), "wb");
        if (lzma == nullptr || std::fwrite(lzmaFile.data(), 1, lzmaFile.size(), lzma) != lzmaFile.size())
            std::abort();
        std::fclose(lzma);
        CreateFileSystem();
    }
    ~Fixture()
    {
        std::remove(outPath.c_str());
        std::remove(lzmaPath.c_str());
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

class Listener : public IArchiveStorageConverterListener
{
public:
    std::string path;
    bool OnHeaderRead(ArchiveConverter& converter, ArchiveStorageReader&) override
    {
        return converter.OpenOutput(path.c_str(), 2, 131072);
    }
    bool OnDirectoryKnown(ArchiveConverter&, ArchiveStorageReader&) override { return true; }
};

// What one run in a child process took: seconds of work and the resident
// memory it added at its peak; false when the child failed.
struct ChildRun
{
    double seconds = 0.0;
    uint64_t peakAddedKb = 0;
};

template <class Work> bool RunInChild(Work work, ChildRun& out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        close(fds[0]);
        ResetPeakMemory();
        uint64_t before = ReadStatusKb("VmRSS:");
        timespec t0, t1;
        clock_gettime(CLOCK_MONOTONIC, &t0);
        bool ok = work();
        clock_gettime(CLOCK_MONOTONIC, &t1);
        uint64_t peak = ReadStatusKb("VmHWM:");
        ChildRun run;
        run.seconds = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) * 1e-9;
        run.peakAddedKb = peak > before ? peak - before : 0;
        ssize_t written = ok ? write(fds[1], &run, sizeof run) : 0;
        _exit(written == ssize_t(sizeof run) ? 0 : 1);
    }
    close(fds[1]);
    ssize_t got = read(fds[0], &out, sizeof out);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got == ssize_t(sizeof out) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <class Work> void RunMeasured(benchmark::State& state, Work work)
{
    uint64_t worstKb = 0;
    for (auto _ : state)
    {
        ChildRun run;
        if (!RunInChild(work, run))
        {
            state.SkipWithError("the run failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        worstKb = std::max(worstKb, run.peakAddedKb);
    }
    state.counters["peak_added_MB"] = double(worstKb) / 1024.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundleSize));
}

void BM_ConvertStreamedLzmaToLz4(benchmark::State& state)
{
    Fixture& f = GetFixture();
    RunMeasured(state, [&f] {
        Listener listener;
        listener.path = f.outPath;
        ArchiveConverter converter(&listener, true);
        for (size_t at = 0; at < f.archive.size(); at += kFeedPiece)
            if (converter.Feed(f.archive.data() + at, std::min(kFeedPiece, f.archive.size() - at)) < 0)
                return false;
        return converter.Finish(nullptr);
    });
}

// Baseline: what `xz -d` does with the same stream, written to a file.
void BM_XzDecodeSameStream(benchmark::State& state)
{
    Fixture& f = GetFixture();
    RunMeasured(state, [&f] {
        std::vector<uint8_t> out(1 << 16);
        FILE* file = std::fopen(f.outPath.c_str(), "wb");
        if (file == nullptr)
            return false;
        lzma_stream strm = LZMA_STREAM_INIT;
        if (lzma_alone_decoder(&strm, UINT64_MAX) != LZMA_OK)
        {
            std::fclose(file);
            return false;
        }
        strm.next_in = f.lzmaFile.data();
        strm.avail_in = f.lzmaFile.size();
        lzma_ret r = LZMA_OK;
        while (r == LZMA_OK)
        {
            strm.next_out = out.data();
            strm.avail_out = out.size();
            r = lzma_code(&strm, LZMA_FINISH);
            std::fwrite(out.data(), 1, out.size() - strm.avail_out, file);
        }
        lzma_end(&strm);
        std::fclose(file);
        return r == LZMA_STREAM_END;
    });
}
// Baseline: the xz tool itself, `xz -d` from the file to a file. Its peak is
// the whole process's (program and libraries included) as GNU time reports
// it: a child of this process would count this process's memory too.
void BM_XzToolDecodeSameStream(benchmark::State& state)
{
    Fixture& f = GetFixture();
    long worstKb = 0;
    for (auto _ : state)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, f.lzmaPath.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, f.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string peakPath = f.outPath + ".peak";
        const char* args[] = {"/usr/bin/time", "-f", "%M", "-o", peakPath.c_str(), "xz", "-d", "--format=lzma", "-c",
                              nullptr};
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, args[0], &actions, nullptr, const_cast<char* const*>(args), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        long peakKb = 0;
        bool ok = spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (FILE* peak = ok ? std::fopen(peakPath.c_str(), "r") : nullptr)
        {
            ok = std::fscanf(peak, "%ld", &peakKb) == 1;
            std::fclose(peak);
        }
        std::remove(peakPath.c_str());
        if (!ok)
        {
            state.SkipWithError("xz -d failed (it needs xz and GNU time)");
            break;
        }
        worstKb = std::max(worstKb, peakKb);
    }
    state.counters["peak_MB"] = double(worstKb) / 1024.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundleSize));
}
} // namespace

BENCHMARK(BM_XzToolDecodeSameStream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_XzDecodeSameStream)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ConvertStreamedLzmaToLz4)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
