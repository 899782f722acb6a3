// The binary encoding against a plain memcpy of the same bytes: 1,000 mixed
// messages written then read through each back end, a 64 KB table read
// through the stream back end, and the allocations of scalar reads (a
// counting global allocator; the goal is 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "game/network/encoding/GameBinary.h"
#include "game/network/messages/NetMessages.h"

namespace {
// Encodes one fixed set of messages into a MemoryStream and decodes it into a second set of
// instances with the same types in the same order, rewinding the stream before each half. The bool
// given to GameBinaryWriter and GameBinaryReader picks the back end: false for stream, true for
// memory. The table and scalar benchmarks only decode, from bytes prepared before their timed
// loops. The replaced operator new adds to this counter for the whole program, so ScalarReads
// works with differences taken around its reads and not with the total.
std::atomic<long> g_allocations{0};
}

// Neither inlined: GCC would pair the malloc or free inside with the other.
[[gnu::noinline]] void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so an empty request takes
    // one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
// The sized form must release through free as well, since operator new takes its blocks from
// malloc.
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }

using namespace zz::game;

namespace {

// Each of the 250 rounds adds one message of each of four types, in a fixed order that the second
// set in RoundTrip must follow.
std::vector<std::unique_ptr<NetMessage>> MixedMessages() {
    std::vector<std::unique_ptr<NetMessage>> out;
    for (int i = 0; i < 250; ++i) {
        auto keep = std::make_unique<KeepAlive>();
        keep->clientTime = 1700000000000000LL + i;
        out.push_back(std::move(keep));
        auto reply = std::make_unique<ClockSyncReply>();
        reply->clientTime = i;
        reply->serverTime = -i;
        out.push_back(std::move(reply));
        auto big = std::make_unique<Message55742C7F>();
        for (int k = 0; k < 32; ++k) big->ints.push_back(k * i);
        big->long1 = i;
        out.push_back(std::move(big));
        auto report = std::make_unique<Message3A0AAB67>();
        ValueGroup g;
        g.int1 = i;
        g.values.push_back({u"hp", 10});
        g.values.push_back({u"atk", 3});
        report->groups.push_back(g);
        for (int k = 0; k < 7; ++k) report->values.push_back({u"key", k});
        out.push_back(std::move(report));
    }
    return out;
}

// The sum serves as stream capacity, as copy length and as the byte count for throughput, so it is
// right only while GetSize agrees with what Write emits.
size_t TotalSize(const std::vector<std::unique_ptr<NetMessage>>& ms) {
    size_t n = 0;
    for (auto& m : ms) n += static_cast<size_t>(m->GetSize());
    return n;
}

void RoundTrip(benchmark::State& state, bool memory) {
    auto messages = MixedMessages();
    const size_t total = TotalSize(messages);
    std::vector<std::unique_ptr<NetMessage>> fresh;
    // RoundTrip puts no type marker between messages, so each slot needs the type that was written
    // there. The last arm takes whatever the first three do not match: a fifth type in
    // MixedMessages needs an arm of its own.
    for (auto& m : messages) fresh.push_back(m->GetTypeId() == KeepAlive::TypeId       ? KeepAlive::Create()
                                             : m->GetTypeId() == ClockSyncReply::TypeId ? ClockSyncReply::Create()
                                             : m->GetTypeId() == Message55742C7F::TypeId ? Message55742C7F::Create()
                                                                                         : Message3A0AAB67::Create());
    MemoryStream stream(total);
    for (auto _ : state) {
        stream.SetPosition(0);
        GameBinaryWriter w(stream, memory);
        for (auto& m : messages) m->Write(w);
        stream.SetPosition(0);
        GameBinaryReader r(stream, memory);
        for (auto& m : fresh) {
            // Reuse the instances: clear what the reads append to.
            if (auto* b = dynamic_cast<Message55742C7F*>(m.get())) b->ints.clear();
            if (auto* k = dynamic_cast<KeepAlive*>(m.get())) k->ints.clear();
            if (auto* rep = dynamic_cast<Message3A0AAB67*>(m.get())) rep->groups.clear(), rep->values.clear();
            m->Read(r);
        }
        benchmark::DoNotOptimize(stream.GetBuffer());
    }
    // Times 2, because each byte is written once and read once per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total * 2));
}
void BM_MessagesStreamBackEnd(benchmark::State& s) { RoundTrip(s, false); }
void BM_MessagesMemoryBackEnd(benchmark::State& s) { RoundTrip(s, true); }

// The baseline: the same bytes copied out and back.
void BM_MessagesMemcpyBaseline(benchmark::State& state) {
    auto messages = MixedMessages();
    const size_t total = TotalSize(messages);
    MemoryStream encoded(total);
    GameBinaryWriter w(encoded, true);
    for (auto& m : messages) m->Write(w);
    std::vector<uint8_t> a(encoded.Bytes()), b(total);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), total);
        // Makes the first copy count as observed, so the compiler cannot drop it or merge the two.
        benchmark::ClobberMemory();
        std::memcpy(a.data(), b.data(), total);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total * 2));
}

// A 64 KB table of rows (Int32 id, UInt16, Boolean, Int64, Single, byte string).
std::vector<uint8_t> Table() {
    MemoryStream s;
    GameBinaryWriter w(s, false);
    // Rows start only below 65,496 bytes, so the table stays within 64 KB as long as one row takes
    // no more than 40.
    for (int i = 0; s.Length() < 65536 - 40; ++i) {
        w.WriteInt32(i);
        w.WriteUInt16(static_cast<uint16_t>(i));
        w.WriteBoolean(i & 1);
        w.WriteInt64(i * 3LL);
        w.WriteSingle(i * 0.5f);
        w.WriteString(u"row name");
    }
    return s.Bytes();
}

void BM_TableStreamBackEnd(benchmark::State& state) {
    const std::vector<uint8_t> table = Table();
    Text name;
    for (auto _ : state) {
        MemoryStream s(table);
        GameBinaryReader r(s, false);
        int64_t sum = 0;
        // The table has no row count; its end is found by position alone, so it must hold whole
        // rows.
        while (s.Position() < s.Length()) {
            sum += r.ReadInt32() + r.ReadUInt16() + r.ReadBoolean() + r.ReadInt64() + static_cast<int64_t>(r.ReadSingle());
            r.ReadString(name);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * table.size()));
}

void BM_TableMemcpyBaseline(benchmark::State& state) {
    const std::vector<uint8_t> table = Table();
    for (auto _ : state) {
        std::vector<uint8_t> copy(table);  // the same allocation the stream makes
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * table.size()));
}

void ScalarReads(benchmark::State& state, bool memory) {
    // Every byte is 1, so the float and double are tiny and their sum casts to 0. At the types'
    // natural widths a round takes 28 bytes, so 1,000 rounds need 28,000 of the 65,536 and no read
    // reaches the end.
    MemoryStream s(std::vector<uint8_t>(1 << 16, 1));
    GameBinaryReader r(s, memory);
    long allocations = 0, reads = 0;
    for (auto _ : state) {
        s.SetPosition(0);
        long before = g_allocations.load();
        int64_t sum = 0;
        for (int i = 0; i < 1000; ++i)
            sum += r.ReadInt32() + r.ReadInt64() + r.ReadUInt16() + r.ReadByte() + r.ReadBoolean() +
                   static_cast<int64_t>(r.ReadSingle() + r.ReadDouble());
        allocations += g_allocations.load() - before;
        // Seven scalar reads in each of 1,000 rounds.
        reads += 7000;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocs_per_read"] = reads ? static_cast<double>(allocations) / static_cast<double>(reads) : 0.0;
}
void BM_ScalarReadsStream(benchmark::State& s) { ScalarReads(s, false); }
void BM_ScalarReadsMemory(benchmark::State& s) { ScalarReads(s, true); }

} // namespace

BENCHMARK(BM_MessagesMemcpyBaseline);
BENCHMARK(BM_MessagesStreamBackEnd);
BENCHMARK(BM_MessagesMemoryBackEnd);
BENCHMARK(BM_TableMemcpyBaseline);
BENCHMARK(BM_TableStreamBackEnd);
BENCHMARK(BM_ScalarReadsStream);
BENCHMARK(BM_ScalarReadsMemory);
