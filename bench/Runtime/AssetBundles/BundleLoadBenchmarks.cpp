// Loading one 4 MiB asset from a bundle as the bundle cache keeps it: the
// archive in LZ4 blocks of 128 KiB, stored as "__data" in its cache folder.
// Each iteration loads the bundle from the file, loads the asset by name and
// unloads the bundle with its objects. With argument workers:1 the job
// system runs as in the player and the asset's blocks decode on its workers
// (its latency on several cores); workers:0 decodes on the calling thread
// alone (the cost, pinned to one core).
//
// Baselines: fread of the same serialized file from a plain uncompressed
// file, and the persistent manager loading the same asset from that plain
// file (no archive, no decompression). Floors of the decoding alone: raw
// LZ4_decompress_safe of the archive's blocks into one buffer, on one thread
// and shared out among the job system's workers as the reader does.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <lz4.h>
#include <string>
#include <vector>

#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Archives/AssetBundleFileSystem.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Threads/JobQueue.h"
#include "platform/ios/SandboxFolders.h"
#include "tests/Runtime/Archives/ArchiveTestSupport.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// A sizeable asset: a mesh-like blob of vertex data.
class BenchBlob : public NamedObject
{
    DECLARE_OBJECT_CLASS(BenchBlob)
    DECLARE_OBJECT_SERIALIZE()
public:
    using NamedObject::NamedObject;
    template <class TF> void Transfer(TF& t)
    {
        NamedObject::Transfer(t);
        t.Transfer(m_Data, "m_Data");
        t.Align();
    }
    dynamic_array<uint8_t> m_Data;
};
IMPLEMENT_OBJECT_SERIALIZE(BenchBlob)

const size_t kAssetBytes = 4u << 20;
const uint32_t kCacheBlockSize = 131072;
const int64_t kAssetLocalID = 2;

struct BundleFixture
{
    ScratchFolder scratch;
    std::string bundlePath; // <cache folder>/__data
    std::string plainPath;  // the serialized file, uncompressed
    size_t serializedBytes = 0;
    std::vector<TestBlock> blocks; // the archive's blocks

    BundleFixture()
    {
        CreateFileSystem();
        SetSandboxRoot(scratch.Path().c_str());
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        AssetBundle::RegisterClass();
        RegisterObjectClass<BenchBlob, NamedObject>("Mesh", "", 43, false);
        TypeRegistry::Initialize();
        CreatePersistentManager();

        // The serialized file: the bundle's table of contents and the asset.
        BenchBlob* blob =
            static_cast<BenchBlob*>(Object::CreateByType(TypeOf<BenchBlob>(), 0, kMemBaseObject, kCreateObjectDefault));
        blob->SetName("terrain");
        Bytes pattern = PatternBytes(kAssetBytes, 11);
        blob->m_Data.assign(pattern.data(), pattern.data() + pattern.size());
        AssetBundle* bundle =
            static_cast<AssetBundle*>(Object::CreateByType(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
        bundle->SetName("terrain");
        bundle->m_PreloadTable.push_back(PPtr<Object>(blob));
        AssetBundleContainerEntry entry;
        entry.first = "assets/terrain/terrain.asset";
        entry.second.preloadIndex = 0;
        entry.second.preloadSize = 1;
        entry.second.asset = PPtr<Object>(blob);
        bundle->m_Container.push_back(entry);
        bundle->m_MainAsset = entry.second;
        bundle->m_RuntimeCompatibility = 1;
        bundle->m_AssetBundleName.Assign("terrain", kMemString);
        bundle->m_IsStreamedSceneAssetBundle = false;
        SerializedFileWriter w;
        w.AddObject(1, *bundle);
        w.AddObject(kAssetLocalID, *blob);
        dynamic_array<uint8_t> file(kMemTempAlloc);
        w.Write(file);
        DestroySingleObject(blob);
        DestroySingleObject(bundle);
        Bytes data(file.begin(), file.end());
        serializedBytes = data.size();
        plainPath = scratch.Write("terrain.assets", data);

        // The archive in the cache's block form, in the folder the cache
        // would give a download of it.
        blocks = Lz4Blocks(data, kCacheBlockSize);
        Bytes archive = BuildFSArchive(blocks,
                                       {TestNode{0, data.size(), kNodeHoldsSerializedFile, "CAB-terrain0123456789"}});
        Hash128 version;
        version.bytes[0] = 1;
        std::string folder =
            GetCachingManager().GetCurrentCache().GetFolderPath(Cache::GetBundleFolderName("terrain.bundle", version), true);
        if (folder.empty())
            std::abort();
        bundlePath = folder + "/__data";
        FILE* out = std::fopen(bundlePath.c_str(), "wb");
        if (out == nullptr || std::fwrite(archive.data(), 1, archive.size(), out) != archive.size())
            std::abort();
        std::fclose(out);
    }
};

BundleFixture& GetBundleFixture()
{
    static BundleFixture fixture;
    return fixture;
}

// The job system for the length of one benchmark run.
struct JobSystemScope
{
    explicit JobSystemScope(bool on) : m_On(on)
    {
        if (m_On)
            CreateJobQueue();
    }
    ~JobSystemScope()
    {
        if (m_On)
            DestroyJobQueue();
    }
    bool m_On;
};

void BM_LoadAssetFromCachedLz4Bundle(benchmark::State& state)
{
    BundleFixture& f = GetBundleFixture();
    JobSystemScope jobs(state.range(0) != 0);
    for (auto _ : state)
    {
        AssetBundle* bundle = LoadAssetBundleFromFile(f.bundlePath);
        if (bundle == nullptr)
        {
            state.SkipWithError("the bundle did not load");
            break;
        }
        Object* asset = bundle->LoadAsset("terrain", nullptr);
        bool loaded =
            asset != nullptr && asset->Is<BenchBlob>() && static_cast<BenchBlob*>(asset)->m_Data.size() == kAssetBytes;
        UnloadAssetBundle(bundle, true);
        if (!loaded)
        {
            state.SkipWithError("the asset did not load");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.serializedBytes));
}

// Baseline: the same serialized bytes read from a plain file.
void BM_FreadPlainSerializedFile(benchmark::State& state)
{
    BundleFixture& f = GetBundleFixture();
    std::vector<uint8_t> buffer(f.serializedBytes);
    for (auto _ : state)
    {
        FILE* in = std::fopen(f.plainPath.c_str(), "rb");
        size_t got = in != nullptr ? std::fread(buffer.data(), 1, buffer.size(), in) : 0;
        if (in != nullptr)
            std::fclose(in);
        if (got != buffer.size())
        {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.serializedBytes));
}

// Baseline: the persistent manager loading the asset from the plain file.
void BM_LoadAssetFromPlainFile(benchmark::State& state)
{
    BundleFixture& f = GetBundleFixture();
    PersistentManager* pm = GetPersistentManager();
    for (auto _ : state)
    {
        Object* asset = pm->LoadObject(pm->InstanceIDForPathAndLocalID(f.plainPath, kAssetLocalID));
        if (asset == nullptr || !asset->Is<BenchBlob>() || static_cast<BenchBlob*>(asset)->m_Data.size() != kAssetBytes)
        {
            state.SkipWithError("the asset did not load");
            break;
        }
        DestroySingleObject(asset);
        // Forgets the destroyed asset, so the next iteration reads it again.
        pm->UnloadStream(f.plainPath, true);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.serializedBytes));
}

bool DecodeBlock(const TestBlock& b, uint8_t* out)
{
    return LZ4_decompress_safe(reinterpret_cast<const char*>(b.stored.data()), reinterpret_cast<char*>(out),
                               int(b.stored.size()), int(b.uncompressedSize)) == int(b.uncompressedSize);
}

// Floor: every block of the archive decoded into one buffer on this thread.
void BM_RawLz4DecodeOneThread(benchmark::State& state)
{
    BundleFixture& f = GetBundleFixture();
    std::vector<uint8_t> out(f.serializedBytes);
    for (auto _ : state)
    {
        size_t at = 0;
        for (const TestBlock& b : f.blocks)
        {
            if (!DecodeBlock(b, out.data() + at))
                state.SkipWithError("decode failed");
            at += b.uncompressedSize;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.serializedBytes));
}

struct RawDecodeJobs
{
    const std::vector<TestBlock>* blocks;
    std::vector<size_t> offsets;
    uint8_t* out;
    std::atomic<int> failures{0};
};

void RawDecodeJob(void* userData, unsigned index)
{
    RawDecodeJobs& j = *static_cast<RawDecodeJobs*>(userData);
    if (!DecodeBlock((*j.blocks)[index], j.out + j.offsets[index]))
        ++j.failures;
}

// Floor with parallelism: the same blocks as one job each on the job
// system, waited for by this thread (which takes part).
void BM_RawLz4DecodeOnWorkers(benchmark::State& state)
{
    BundleFixture& f = GetBundleFixture();
    std::vector<uint8_t> out(f.serializedBytes);
    JobSystemScope scope(true);
    RawDecodeJobs jobs;
    jobs.blocks = &f.blocks;
    jobs.out = out.data();
    size_t at = 0;
    for (const TestBlock& b : f.blocks)
    {
        jobs.offsets.push_back(at);
        at += b.uncompressedSize;
    }
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, RawDecodeJob, &jobs, int(f.blocks.size()));
        SyncJobFence(fence);
        benchmark::DoNotOptimize(out.data());
    }
    if (jobs.failures.load() != 0)
        state.SkipWithError("decode failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.serializedBytes));
}
} // namespace

BENCHMARK(BM_RawLz4DecodeOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawLz4DecodeOnWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FreadPlainSerializedFile)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoadAssetFromPlainFile)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoadAssetFromCachedLz4Bundle)->ArgName("workers")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
