// Reading a 1 MiB "vis" file through the loader's 4,096-byte-window stream,
// against one fread of the same bytes from the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "platform/gi/GeoStream.h"

namespace
{
// Writes one visibility file, then times two ways of reading it back. Both benchmarks take the
// file from Fixture, which creates it on first use and removes it when the program exits. The
// loader is given the folder and the id while the baseline opens the path itself, so the file must
// lie exactly where GetGIFileRelativePath puts it. Each iteration frees the block it has read.
constexpr uint32_t kVisBytes = 1u << 20;

struct VisFile
{
    std::string folder;
    std::string path;
    Hash128 id;

    VisFile()
    {
        CreateFileSystem();
        char folderTemplate[] = "/tmp/zz_gi_bench_XXXXXX";
        folder = mkdtemp(folderTemplate);
        // The destructor removes a subfolder named "12", which comes from this byte; change both
        // together.
        id.bytes[0] = 0x12;
        std::string relative = GetGIFileRelativePath(id, "vis");
        // The relative path starts with a two-character subfolder, which must exist before fopen
        // can create the file in it.
        std::string sub = folder + "/" + relative.substr(0, 2);
        mkdir(sub.c_str(), 0755);
        path = folder + "/" + relative;
        std::vector<uint8_t> bytes(kVisBytes);
        // The cast keeps the low eight bits: i = 37 gives 259, stored as 3.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        Geo::GeoMemoryStream out;
        WriteVisibilityData(out, bytes.data(), kVisBytes);
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(out.Bytes().data(), 1, out.Bytes().size(), f);
        std::fclose(f);
    }
    ~VisFile()
    {
        std::remove(path.c_str());
        // Goes from the inside out, since rmdir fails on a folder that still has entries.
        rmdir((folder + "/12").c_str());
        rmdir(folder.c_str());
    }
};

VisFile& Fixture()
{
    static VisFile file;
    return file;
}

void BM_LoadVisibilityDataThroughWindow(benchmark::State& state)
{
    VisFile& file = Fixture();
    for (auto _ : state)
    {
        void* vis = nullptr;
        if (!LoadVisibilityData(vis, file.folder, file.id, false))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(vis);
        FreeVisibilityData(vis);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kVisBytes);
}
BENCHMARK(BM_LoadVisibilityDataThroughWindow);

// Baseline: open, one fread of length and block, close.
void BM_FreadWholeBlock(benchmark::State& state)
{
    VisFile& file = Fixture();
    for (auto _ : state)
    {
        FILE* f = std::fopen(file.path.c_str(), "rb");
        uint32_t length = 0;
        if (f == nullptr || std::fread(&length, 4, 1, f) != 1)
            state.SkipWithError("open failed");
        // aligned_alloc expects a size that is a multiple of the alignment. kVisBytes is 16 *
        // 65,536; another size would have to keep to this.
        void* block = std::aligned_alloc(16, length);
        if (std::fread(block, 1, length, f) != length)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(block);
        std::free(block);
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kVisBytes);
}
BENCHMARK(BM_FreadWholeBlock);
} // namespace
