// A full output-cache read of 8 outputs of 512x512 (header checks, file
// reads, allocation, decompression, the "__info" rewrite) against raw
// LZ4_decompress_safe of the same blocks already in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <lz4.h>
#include <string>
#include <vector>

#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Shaders/Procedural/ProceduralCache.h"
#include "Runtime/Shaders/Procedural/SubstanceSystem.h"
#include "platform/ios/SandboxFolders.h"

namespace
{
// Measures reading eight generated 1 MiB images back through the output cache, against
// decompressing LZ4 blocks of the same pixels straight from memory. A fixture built on first use
// writes the images to the cache under a temporary sandbox root and also compresses them itself.
// Both benchmarks share it and report uncompressed bytes per second, so their rates compare
// directly. The file system and the sandbox root must be set up before the cache write.
const int kOutputs = 8;
const int kSide = 512;

struct Fixture
{
    std::string root;
    ProceduralMaterialData snapshot;
    std::vector<std::vector<char>> blocks;
    std::vector<std::vector<char>> pixels;

    Fixture()
    {
        char pattern[] = "/tmp/zz-proc-bench-XXXXXX";
        root = mkdtemp(pattern);
        CreateFileSystem();
        SetSandboxRoot(root.c_str());
        snapshot.m_LoadingBehavior = 4;
        snapshot.m_Hash.bytes[0] = 42;
        std::map<int32_t, proctex::OutputRecord> buffers;
        uint32_t x = 7;
        for (int i = 0; i < kOutputs; ++i)
        {
            ProceduralTextureDesc d;
            d.textureInstanceID = 1000 + i;
            d.textureUID = uint64_t(100 + i) << 32;
            d.formatCode = 4;
            snapshot.outputs.push_back(d);
            std::vector<char> p(size_t(kSide) * kSide * 4);
            // Smooth gradients with some noise: compresses as real textures do.
            for (size_t k = 0; k < p.size(); ++k)
            {
                // The seed is fixed, so runs get the same pixels. Bits 28 and 29 add noise of 0 to
                // 3 to a ramp of 0 to 255: column 511 with noise 3 gives 258, which wraps to 2 in
                // the byte.
                x = x * 1664525u + 1013904223u;
                p[k] = char((k / 4 % kSide) / 2 + ((x >> 28) & 3));
            }
            pixels.push_back(p);
            // The pointer survives later growth of pixels, because moving the inner vectors leaves
            // their heap blocks in place.
            buffers[d.textureInstanceID] = {pixels.back().data(),
                                            proctex::PackDescription(kSide, kSide, 0, 0, 1)};
        }
        ProceduralCache::Write(snapshot, buffers, {});
        snapshot.m_Flags &= ~uint32_t(kProceduralCached);
        for (const auto& p : pixels)
        {
            std::vector<char> block(size_t(LZ4_compressBound(int(p.size()))));
            // Shrinks the block from the worst-case bound to the compressed length, which is later
            // passed to the decompressor as its input size.
            block.resize(size_t(LZ4_compress_default(p.data(), block.data(), int(p.size()), int(block.size()))));
            blocks.push_back(block);
        }
    }
    ~Fixture()
    {
        ResetCachingManagerForTests();
        SetSandboxRoot(nullptr);
        DestroyFileSystem();
        std::system(("rm -rf '" + root + "'").c_str());
    }
};

Fixture& Get()
{
    static Fixture f;
    return f;
}

void BM_CacheRead(benchmark::State& state)
{
    Fixture& f = Get();
    for (auto _ : state)
    {
        std::map<int32_t, proctex::OutputRecord> buffers;
        std::set<uint32_t> cached;
        bool all = ProceduralCache::Read(f.snapshot, buffers, cached);
        if (!all || buffers.size() != size_t(kOutputs))
            state.SkipWithError("cache read failed");
        // Frees the buffers of this pass inside the timed loop, also after a failed read, so
        // memory does not pile up over the iterations.
        for (auto& e : buffers)
            SubstanceSystem::OnFree(e.second.buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kOutputs * kSide * kSide * 4);
}
BENCHMARK(BM_CacheRead)->Unit(benchmark::kMillisecond);

void BM_RawLz4Decompress(benchmark::State& state)
{
    Fixture& f = Get();
    // Reused for the eight blocks, which keeps allocation out of the timed loop.
    std::vector<char> out(size_t(kSide) * kSide * 4);
    for (auto _ : state)
        for (const auto& b : f.blocks)
            benchmark::DoNotOptimize(LZ4_decompress_safe(b.data(), out.data(), int(b.size()), int(out.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * kOutputs * kSide * kSide * 4);
}
BENCHMARK(BM_RawLz4Decompress)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
