// Reading a 64 MiB LZ4 archive through the reader (one and four threads)
// against raw LZ4_decompress_safe of the same blocks, the physical limit of
// this path; and FindHandler per path against a plain locked walk.
#include <benchmark/benchmark.h>

#include <cstring>
#include <lz4.h>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"

namespace
{
// This divides evenly into 512 blocks of 131072 bytes. The fixture and the threaded runs rely on
// it: no block is short, and a quarter of the archive is exactly 128 blocks.
const size_t kArchiveSize = 64u << 20;
const uint32_t kBlockSize = 131072;

// Appends the low bytes of v, highest first, so PutBE(b, 0x40, 4) adds 00 00 00 40. Higher bytes
// that do not fit are dropped.
void PutBE(std::vector<uint8_t>& b, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// Builds the archive in memory and opens it through the memory file system. The compressed blocks
// are also kept apart, so that the raw LZ4 runs decode the same bytes that the reader gets.
struct Fixture
{
    std::vector<uint8_t> archive;
    std::vector<std::vector<uint8_t>> blocks;
    ArchiveStorageReader* reader = nullptr;

    Fixture()
    {
        std::vector<uint8_t> data(kArchiveSize);
        uint32_t x = 1;
        for (size_t i = 0; i < data.size(); ++i)
        {
            x = x * 1103515245u + 12345u;
            // Three bits of x choose a letter from a to h, and about one byte in sixteen, when the
            // top four bits are zero, gets 0 to 31 added. The data thus compresses, but not to
            // almost nothing. The first x is 0x41C67EA6, which gives g.
            data[i] = uint8_t("abcdefgh"[(x >> 16) & 7] + ((x >> 28) == 0 ? (x >> 8) & 31 : 0));
        }
        std::vector<uint8_t> info(16, 0);
        PutBE(info, kArchiveSize / kBlockSize, 4);
        std::vector<uint8_t> stored;
        for (size_t at = 0; at < data.size(); at += kBlockSize)
        {
            // Room for LZ4's worst case, so compression cannot run out of space; the block is then
            // cut to the n bytes used.
            std::vector<uint8_t> block(static_cast<size_t>(LZ4_compressBound(int(kBlockSize))));
            int n = LZ4_compress_default(reinterpret_cast<const char*>(&data[at]), reinterpret_cast<char*>(block.data()),
                                         int(kBlockSize), int(block.size()));
            block.resize(size_t(n));
            PutBE(info, kBlockSize, 4);
            PutBE(info, uint64_t(n), 4);
            PutBE(info, 2, 2);
            stored.insert(stored.end(), block.begin(), block.end());
            blocks.push_back(std::move(block));
        }
        PutBE(info, 0, 4); // no nodes
        std::string sig = "ZazavFS";
        const char* ver = "5.x.x";
        const char* rev = "5.5.1p4";
        archive.insert(archive.end(), sig.begin(), sig.end());
        archive.push_back(0);
        PutBE(archive, 6, 4);
        archive.insert(archive.end(), ver, ver + 6);
        archive.insert(archive.end(), rev, rev + 8);
        // The bytes before the info: 27 for three terminators, the 4-byte version, the 8-byte
        // total and three 4-byte fields, plus the 7, 5 and 7 characters of the strings, 46 in all.
        // A change to the header's layout has to be made here too.
        uint64_t header = 27 + sig.size() + 5 + 7;
        PutBE(archive, header + info.size() + stored.size(), 8);
        PutBE(archive, info.size(), 4);
        PutBE(archive, info.size(), 4);
        PutBE(archive, 0x40, 4);
        archive.insert(archive.end(), info.begin(), info.end());
        archive.insert(archive.end(), stored.begin(), stored.end());

        CreateFileSystem();
        MemoryFileSystem* memory = GetFileSystem()->AcquireMemoryFileSystem();
        memory->AddFileOverBytes("mem:/bench", archive.data(), archive.size());
        reader = ArchiveStorageReader::Create();
        if (reader->OpenArchive("mem:/bench") != 0)
            std::abort();
    }
};

Fixture& Get()
{
    static Fixture f;
    return f;
}

// The buffer's size is the step, so it must not be empty. Slices should be multiples of it, as the
// last read also asks for a full buffer; with 64 KiB, two reads in a row fall in each block.
void ReadSlice(ArchiveStorageReader* r, size_t first, size_t last, std::vector<uint8_t>& buffer)
{
    uint64_t got = 0;
    for (size_t at = first; at < last; at += buffer.size())
        r->ReadAt(at, buffer.size(), buffer.data(), &got);
}

void BM_RawLz4DecompressSafe(benchmark::State& state)
{
    Fixture& f = Get();
    std::vector<char> out(kBlockSize);
    for (auto _ : state)
        for (const auto& b : f.blocks)
            benchmark::DoNotOptimize(LZ4_decompress_safe(reinterpret_cast<const char*>(b.data()), out.data(),
                                                         int(b.size()), int(kBlockSize)));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kArchiveSize));
}
BENCHMARK(BM_RawLz4DecompressSafe)->Unit(benchmark::kMillisecond);

void BM_ReaderOneThread(benchmark::State& state)
{
    Fixture& f = Get();
    std::vector<uint8_t> buffer(65536);
    for (auto _ : state)
        ReadSlice(f.reader, 0, kArchiveSize, buffer);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kArchiveSize));
}
BENCHMARK(BM_ReaderOneThread)->Unit(benchmark::kMillisecond);

void BM_ReaderFourThreads(benchmark::State& state)
{
    Fixture& f = Get();
    for (auto _ : state)
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&f, t] {
                std::vector<uint8_t> buffer(65536);
                f.reader->AcquireFile();
                // Each thread takes 16 MiB starting on a block boundary, so no two threads read
                // from the same block.
                ReadSlice(f.reader, kArchiveSize / 4 * t, kArchiveSize / 4 * (t + 1), buffer);
                f.reader->ReleaseFile();
            });
        for (auto& th : threads)
            th.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kArchiveSize));
}
// The calling thread mostly waits in join, so its CPU time would say little; wall time is the
// measure.
BENCHMARK(BM_ReaderFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Raw decompression of the same blocks split over four threads.
void BM_RawLz4FourThreads(benchmark::State& state)
{
    Fixture& f = Get();
    for (auto _ : state)
    {
        std::vector<std::thread> threads;
        for (size_t t = 0; t < 4; ++t)
            threads.emplace_back([&f, t] {
                std::vector<char> out(kBlockSize);
                size_t n = f.blocks.size() / 4;
                for (size_t i = n * t; i < n * (t + 1); ++i)
                    benchmark::DoNotOptimize(LZ4_decompress_safe(reinterpret_cast<const char*>(f.blocks[i].data()),
                                                                 out.data(), int(f.blocks[i].size()),
                                                                 int(kBlockSize)));
            });
        for (auto& th : threads)
            th.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kArchiveSize));
}
BENCHMARK(BM_RawLz4FourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

struct OwnsPrefix : MemoryFileSystem
{
    explicit OwnsPrefix(const char* p) : MemoryFileSystem(p) {}
};

void BM_FindHandler(benchmark::State& state)
{
    // Called only for its side effect: the file system exists once the fixture is built.
    Get();
    FileSystem* fs = GetFileSystem();
    OwnsPrefix a("archive:/"), b("catalog:/");
    fs->Mount(&a);
    fs->Mount(&b);
    const char* path = "/var/mobile/Containers/Data/Application/level0";
    for (auto _ : state)
        benchmark::DoNotOptimize(fs->FindHandler(path));
    // The handlers are locals and the file system outlives them, so they have to come out before
    // the return.
    fs->Unmount(&a);
    fs->Unmount(&b);
}
BENCHMARK(BM_FindHandler);

// Baseline: the same walk under a plain shared lock, no registry.
void BM_FindHandlerBaseline(benchmark::State& state)
{
    OwnsPrefix a("archive:/"), b("catalog:/"), mem("mem:/");
    std::vector<FileSystemHandler*> mounted = {&mem, &a, &b};
    std::shared_mutex lock;
    const char* path = "/var/mobile/Containers/Data/Application/level0";
    for (auto _ : state)
    {
        std::shared_lock<std::shared_mutex> l(lock);
        FileSystemHandler* found = nullptr;
        // Goes from the last entry to the first. The test comes before the decrement, so i is 2,
        // 1, 0 in the body and the unsigned index never wraps there.
        for (size_t i = mounted.size(); i-- > 0;)
            if (mounted[i]->OwnsPath(path))
            {
                found = mounted[i];
                break;
            }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindHandlerBaseline);
} // namespace
