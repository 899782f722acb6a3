// Snapshot save and load of 180 objects of 48 bytes against a memcpy of the
// same bytes; the "allocs" counter is heap allocations per iteration after
// warm-up (must stay 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "game/simulation/SimObjectTable.h"

namespace
{
std::atomic<int64_t> g_Allocations{0};
}

// Neither inlined: GCC would pair the malloc or free inside with the other.
[[gnu::noinline]] void* operator new(size_t size)
{
    // Relaxed order is enough, since only the count matters and no other data is published through
    // it.
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so a zero size asks for one
    // byte.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

using namespace zz::game;

namespace
{

struct State48
{
    int32_t v[12];
};
static_assert(sizeof(State48) == 48);

class Object48 : public ISimObject
{
public:
    // Registers itself on construction, so objects are made inside the StartServices hook, while
    // Init is running.
    Object48() { id = SimObjectTable::Register(this); }
    int16_t get_SimId() const override { return id; }
    void WriteState(GameBinaryWriter& w) override { w.WriteRaw(state); }
    void ReadState(GameBinaryReader& r) override { r.ReadRaw(state); }
    int16_t id = -1;
    State48 state{};
};

std::vector<std::unique_ptr<Object48>> g_Objects;
void Make(void*)
{
    for (int i = 0; i < 179; ++i)
        g_Objects.push_back(std::make_unique<Object48>());
}

void BM_SnapshotSaveLoad(benchmark::State& state)
{
    // The hook is installed just for this Init. The library may enter the function again, and each
    // entry adds it anew.
    SimObjectTable::AddHook(SimHookStage::StartServices, &Make);
    SimObjectTable::Init();
    SimObjectTable::RemoveHook(SimHookStage::StartServices, &Make);
    int32_t tick = 0;
    // One round before the count is read keeps first-use allocations out of the result.
    SimObjectTable::SaveSnapshot(tick);
    SimObjectTable::LoadSnapshot(tick);
    int64_t before = g_Allocations.load();
    for (auto _ : state)
    {
        SimObjectTable::SaveSnapshot(tick);
        SimObjectTable::LoadSnapshot(tick);
        tick = (tick + 1) % 600;
        benchmark::ClobberMemory();
    }
    state.counters["allocs"] =
        static_cast<double>(g_Allocations.load() - before) / static_cast<double>(state.iterations());
    // 179 objects of 48 bytes, once out and once back: 17184 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * 179 * 48 * 2);
    // The table is torn down while the objects it was given still exist; they are freed after it.
    SimObjectTable::Teardown();
    g_Objects.clear();
}
BENCHMARK(BM_SnapshotSaveLoad);

void BM_MemcpyBaseline(benchmark::State& state)
{
    std::vector<State48> objects(179);
    // Large enough for the 2-byte offset plus 179 * 48 bytes, 8594 in all.
    std::vector<uint8_t> buffer(10240);
    for (auto _ : state)
    {
        // Starting 2 bytes in leaves the states off a 4-byte boundary, which memcpy permits.
        uint8_t* at = buffer.data() + 2;
        for (auto& o : objects)
        {
            std::memcpy(at, &o, sizeof o);
            at += sizeof o;
        }
        at = buffer.data() + 2;
        for (auto& o : objects)
        {
            std::memcpy(&o, at, sizeof o);
            at += sizeof o;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 179 * 48 * 2);
}
BENCHMARK(BM_MemcpyBaseline);

} // namespace
