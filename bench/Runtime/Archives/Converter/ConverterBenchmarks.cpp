// Converting a 100 MB bundle made of one streamed LZMA block into the
// cache's LZ4 block form (the download path: 64 KiB pieces fed to a
// converter with a worker) against decoding the same LZMA stream to a file
// with liblzma, as `xz -d` does. Counters: the peak resident memory each
// run added (the kernel's high-water mark is reset before each run).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <lzma.h>
#include <string>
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
        CreateFileSystem();
    }
    ~Fixture() { std::remove(outPath.c_str()); }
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

void ReportMemory(benchmark::State& state, uint64_t rssBeforeKb, uint64_t peakKb)
{
    state.counters["peak_added_MB"] = double(peakKb > rssBeforeKb ? peakKb - rssBeforeKb : 0) / 1024.0;
}

void BM_ConvertStreamedLzmaToLz4(benchmark::State& state)
{
    Fixture& f = GetFixture();
    uint64_t peak = 0, before = 0;
    for (auto _ : state)
    {
        ResetPeakMemory();
        before = ReadStatusKb("VmRSS:");
        Listener listener;
        listener.path = f.outPath;
        ArchiveConverter converter(&listener, true);
        for (size_t at = 0; at < f.archive.size(); at += kFeedPiece)
            if (converter.Feed(f.archive.data() + at, std::min(kFeedPiece, f.archive.size() - at)) < 0)
                state.SkipWithError("feed failed");
        if (!converter.Finish(nullptr))
            state.SkipWithError("conversion failed");
        peak = ReadStatusKb("VmHWM:");
    }
    ReportMemory(state, before, peak);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundleSize));
}

// Baseline: what `xz -d` does with the same stream, written to a file.
void BM_XzDecodeSameStream(benchmark::State& state)
{
    Fixture& f = GetFixture();
    uint64_t peak = 0, before = 0;
    std::vector<uint8_t> out(1 << 16);
    for (auto _ : state)
    {
        ResetPeakMemory();
        before = ReadStatusKb("VmRSS:");
        FILE* file = std::fopen(f.outPath.c_str(), "wb");
        lzma_stream strm = LZMA_STREAM_INIT;
        if (lzma_alone_decoder(&strm, UINT64_MAX) != LZMA_OK)
            state.SkipWithError("no decoder");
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
        if (r != LZMA_STREAM_END)
            state.SkipWithError("decode failed");
        peak = ReadStatusKb("VmHWM:");
    }
    ReportMemory(state, before, peak);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundleSize));
}
} // namespace

BENCHMARK(BM_XzDecodeSameStream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ConvertStreamedLzmaToLz4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
