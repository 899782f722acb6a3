/*
 * Measures arena allocation against malloc, and reading serialized animation data against a memcpy
 * of the same bytes. Two kinds of data are read: a skeleton with its pose, made of many small
 * parts, and a value array dominated by a few large blocks. The streams are built once per
 * benchmark call by writing out objects created in a temporary arena. The readers then put their
 * results in an arena that is released and reserved again on each pass, and both sides report
 * bytes per second over the stream size.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/AnimationData/ValueArray.h"
#include "Runtime/Serialize/MemoryCacher.h"

using namespace zuzuvoz;

namespace
{
const int kAllocations = 10000;

size_t SmallSize(int i)
{
    // Cycles through seven sizes, 8, 32, 56, 24, 48, 16 and 40, averaging 32 bytes. All are
    // multiples of the 8-byte alignment requested from the arena.
    return size_t(8 + (i * 24) % 56);
}

void BM_ChainedAllocator_10000Small(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Created inside the loop, so obtaining the underlying memory is timed too. The arena
        // gives everything back in one Release, where malloc needs a free per pointer.
        memory::ChainedAllocator arena;
        for (int i = 0; i < kAllocations; ++i)
            benchmark::DoNotOptimize(arena.Allocate(SmallSize(i), 8));
        arena.Release();
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}
BENCHMARK(BM_ChainedAllocator_10000Small);

void BM_Malloc_10000Small(benchmark::State& state)
{
    // Static, because 10000 pointers take 80 KB on a 64-bit platform, a lot for a stack frame.
    static void* pointers[kAllocations];
    for (auto _ : state)
    {
        for (int i = 0; i < kAllocations; ++i)
        {
            pointers[i] = std::malloc(SmallSize(i));
            benchmark::DoNotOptimize(pointers[i]);
        }
        for (int i = 0; i < kAllocations; ++i)
            std::free(pointers[i]);
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}
BENCHMARK(BM_Malloc_10000Small);

// A 60-node skeleton (every node with axes) followed by its pose.
struct SkeletonWithPose
{
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_Pose;
    static const char* GetTypeString() { return "SkeletonWithPose"; }
    // The skeleton comes before the pose in the stream; the writer and the reader share this
    // order.
    template <class TF> void Transfer(TF& t)
    {
        TransferOffsetPtr(t, m_Skeleton, "m_Skeleton");
        TransferOffsetPtr(t, m_Pose, "m_Pose");
    }
};

dynamic_array<uint8_t> MakeStream()
{
    memory::ChainedAllocator arena;
    SkeletonWithPose* root = NewBlock<SkeletonWithPose>(arena);
    Skeleton* skeleton = CreateSkeleton(60, 60, arena);
    for (uint32_t i = 0; i < 60; ++i)
    {
        // Node i follows node i - 1, so the skeleton is one chain that starts at -1, and each node
        // uses the axes entry of its own index. The IDs are distinct, running from 0 to 59 * 31 =
        // 1829.
        skeleton->m_Node[i] = {int32_t(i) - 1, int32_t(i)};
        skeleton->m_ID[i] = i * 31;
    }
    root->m_Skeleton.Set(skeleton);
    // The pose is created from the skeleton, which therefore has to exist first. Both live in the
    // arena and go with it on return; only the bytes survive.
    root->m_Pose.Set(CreateSkeletonPose(skeleton, arena));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(*root, SkeletonWithPose::GetTypeString());
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

void BM_StreamReadSkeletonWithPose(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = MakeStream();
    memory::ChainedAllocator arena;
    for (auto _ : state)
    {
        // Releasing drops the previous pass's objects, so it has to come before the new root is
        // made. Reserving in advance is meant to spare the reader from growing the arena while it
        // reads.
        arena.Release();
        arena.Reserve(32 * 1024);
        MemoryCacheReader source(bytes);
        StreamReadTransfer reader(0);
        // Set before the transfer starts, so that the arrays behind the root come from the same
        // arena as the root and are released along with it.
        SetTransferAllocator(reader, &arena);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        SkeletonWithPose* root = NewBlock<SkeletonWithPose>(arena);
        reader.TransferRoot(*root, SkeletonWithPose::GetTypeString());
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(root->m_Pose->m_X.Get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_StreamReadSkeletonWithPose);

void BM_MemcpySkeletonWithPoseBytes(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = MakeStream();
    // Allocated at full size outside the loop, so only the copy is timed.
    dynamic_array<uint8_t> target(bytes.size(), kMemTempAlloc);
    for (auto _ : state)
    {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MemcpySkeletonWithPoseBytes);
// A controller's default values of 4096 floats, 1024 ints and 1024 bools:
// the native reader takes each array in one read; a memcpy of the bytes is
// the floor.
dynamic_array<uint8_t> MakeValueStream()
{
    memory::ChainedAllocator arena;
    ValueArray* values = CreateValueArray(0, 0, 0, 4096, 1024, 1024, arena);
    // Only the floats get distinct values, from 0 to 2047.5 in steps of 0.5, which a float holds
    // exactly. The ints and bools stay as created.
    for (uint32_t i = 0; i < 4096; ++i)
        values->m_FloatValues[i] = float(i) * 0.5f;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(*values, ValueArray::GetTypeString());
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

void BM_StreamReadValueArrays(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = MakeValueStream();
    memory::ChainedAllocator arena;
    for (auto _ : state)
    {
        arena.Release();
        // The floats take 16384 bytes and the 1024 ints 4096, so the values fit well inside the 64
        // KB reserved.
        arena.Reserve(64 * 1024);
        MemoryCacheReader source(bytes);
        StreamReadTransfer reader(0);
        SetTransferAllocator(reader, &arena);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        ValueArray* root = NewBlock<ValueArray>(arena);
        reader.TransferRoot(*root, ValueArray::GetTypeString());
        reader.GetCachedReader().End();
        // Touching the float pointer keeps the read from being treated as unused; the arena still
        // holds it, as the release comes at the start of the next pass.
        benchmark::DoNotOptimize(root->m_FloatValues.Get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_StreamReadValueArrays);
void BM_MemcpyValueArrayBytes(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = MakeValueStream();
    dynamic_array<uint8_t> target(bytes.size(), kMemTempAlloc);
    for (auto _ : state)
    {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        // Forces the copied bytes to count as written on each pass, so repeated identical copies
        // are not merged.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MemcpyValueArrayBytes);
} // namespace
