// Reading 100,000 small objects through the stream reader against memcpy of
// the same bytes (the floor of this path), and the converting reader against
// the plain reader on the same data.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// At 16 bytes each, the objects make a stream of 1,600,000 bytes.
const int kObjects = 100000;

// 16 bytes in the stream.
struct Small
{
    int32_t a = 0;
    float b = 0;
    int16_t c = 0;
    uint8_t d = 0;
    bool e = false;
    uint32_t f = 0;
    static const char* GetTypeString() { return "Small"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
        t.Transfer(c, "c");
        t.Transfer(d, "d");
        t.Transfer(e, "e");
        // The fields so far take 4 + 4 + 2 + 1 + 1 = 12 bytes, already a multiple of four, so this
        // adds no padding and the last field brings the total to 16.
        t.Align();
        t.Transfer(f, "f");
    }
};

// A structure of mixed fields for the converting reader.
struct Mixed
{
    int32_t id = 0;
    float x = 0, y = 0, z = 0;
    std::string name;
    std::vector<int32_t> values;
    bool enabled = false;
    static const char* GetTypeString() { return "Mixed"; }
    template <class TF>
    void Transfer(TF& t)
    {
        // The order of these calls is the order of the bytes in the stream, and the names also go
        // into the type tree that the converting reader works from.
        t.Transfer(id, "m_ID");
        t.Transfer(x, "x");
        t.Transfer(y, "y");
        t.Transfer(z, "z");
        t.Transfer(name, "m_Name");
        t.Transfer(values, "m_Values");
        t.Transfer(enabled, "m_Enabled");
        // The string and the bool can leave the position unaligned, so the padding goes at the
        // end, where the next object starts.
        t.Align();
    }
};

// Calls make for each index and writes the values back to back with no table of offsets, so a
// reader must take them in the same order.
template <class T>
dynamic_array<uint8_t> WriteMany(int count, T (*make)(int))
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer;
    writer.GetCachedWriter().InitWrite(sink);
    for (int i = 0; i < count; ++i)
    {
        T value = make(i);
        writer.Transfer(value, "data");
    }
    // The writer works through a cache in front of the sink, so the array is complete only after
    // this call; it must come before the return.
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// The narrow fields wrap for large indices. Index 300 gives a = 300, b = 150, c = 300, d = 44, e =
// false and f = 900; at 40,000, c becomes -25536.
Small MakeSmall(int i)
{
    return Small{i, float(i) * 0.5f, int16_t(i), uint8_t(i), (i & 1) != 0, uint32_t(i * 3)};
}

// Index 7 gives the name "object 7" and the values 7, 8, 9, 10. The name grows with the digits of
// the index, so the objects differ in size and a reader needs their ranges.
Mixed MakeMixed(int i)
{
    Mixed m;
    m.id = i;
    m.x = float(i);
    m.name = "object " + std::to_string(i);
    m.values = {i, i + 1, i + 2, i + 3};
    m.enabled = true;
    return m;
}

void BM_StreamReadSmallObjects(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = WriteMany<Small>(kObjects, &MakeSmall);
    std::vector<Small> out(kObjects);
    for (auto _ : state)
    {
        MemoryCacheReader source(bytes);
        StreamReadTransfer reader;
        // One range covers the whole stream and one reader serves all the objects, so its setup is
        // spread over 100,000 reads.
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        for (Small& s : out)
            reader.Transfer(s, "data");
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_StreamReadSmallObjects);

void BM_MemcpySameBytes(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = WriteMany<Small>(kObjects, &MakeSmall);
    std::vector<uint8_t> out(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the copied bytes as observed, so it cannot skip a copy that a
        // later pass overwrites.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MemcpySameBytes);

const int kMixed = 10000;

// Objects back to back, with each one's range, as in a serialized file.
struct MixedData
{
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    // Each pair holds a start and a length, not a start and an end.
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    MixedData()
    {
        MemoryCacheWriter sink(bytes);
        StreamWriteTransfer writer;
        writer.GetCachedWriter().InitWrite(sink);
        for (int i = 0; i < kMixed; ++i)
        {
            // The position is taken before and after each object; the difference is its length,
            // including the padding written at its end.
            uint64_t start = writer.GetCachedWriter().GetPosition();
            Mixed m = MakeMixed(i);
            writer.TransferRoot(m, "Mixed");
            ranges.push_back({start, writer.GetCachedWriter().GetPosition() - start});
        }
        writer.GetCachedWriter().CompleteWriting();
    }
};

void BM_PlainReadMixed(benchmark::State& state)
{
    MixedData data;
    // Created once outside the loop, so from the second pass on the reads go into objects that
    // already hold strings and arrays.
    std::vector<Mixed> out(kMixed);
    for (auto _ : state)
    {
        MemoryCacheReader source(data.bytes);
        for (int i = 0; i < kMixed; ++i)
        {
            // A new reader is set up for each object's range, so its setup is part of the cost per
            // object, as it is in the converting version.
            StreamReadTransfer reader;
            reader.GetCachedReader().InitRead(source, data.ranges[size_t(i)].first, data.ranges[size_t(i)].second);
            reader.TransferRoot(out[size_t(i)], "Mixed");
            reader.GetCachedReader().End();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMixed);
}
BENCHMARK(BM_PlainReadMixed);

void BM_ConvertingReadMixed(benchmark::State& state)
{
    MixedData data;
    Mixed prototype;
    TypeTree tree;
    // The tree describes the same Mixed that wrote the data, so stored and current layouts agree.
    // The benchmark shows what the converting reader costs when no field needs converting.
    BuildTypeTreeOf(prototype, "Mixed", tree, 0);
    std::vector<Mixed> out(kMixed);
    for (auto _ : state)
    {
        MemoryCacheReader source(data.bytes);
        for (int i = 0; i < kMixed; ++i)
        {
            ConvertingReadTransfer transfer(source, data.ranges[size_t(i)].first, data.ranges[size_t(i)].second,
                                            tree.Root(), 0);
            transfer.TransferRoot(out[size_t(i)], "Mixed");
            transfer.End();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMixed);
}
BENCHMARK(BM_ConvertingReadMixed);
} // namespace
