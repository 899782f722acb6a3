// ObjectPoolRegistry.Get plus Release of a prewarmed type against new plus
// delete of the same object.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/shared/pool/ObjectPoolRegistry.h"

using namespace zz::game;

namespace
{
// A poolable object whose hooks are empty apart from a use count, so the time measured is that of
// the pool and not of the object.
class Spark : public IPoolable, public ISimPoolItem
{
public:
    static const PoolType Type;
    void OnTake() override { ++uses; }
    void OnRelease() override {}
    const PoolType& GetPoolType() const override { return Type; }
    int16_t get_SimId() const override { return -1; }
    void WriteState(GameBinaryWriter&) override {}
    void ReadState(GameBinaryReader&) override {}
    void Reset() override {}
    void ReleaseId() override {}
    int32_t uses = 0;
    // Adds 48 bytes, so the baseline allocates more than a bare header.
    int32_t payload[12] = {};
};
const PoolType Spark::Type{"Spark", []() -> std::unique_ptr<IPoolable> { return std::make_unique<Spark>(); }};

void BM_RegistryGetRelease(benchmark::State& state)
{
    // The slot table is set up before the first objects are made. Eight are prewarmed, yet the
    // loop holds only one at a time.
    TypedPool::EnsureSlotTable(64);
    ObjectPoolRegistry::Prewarm(Spark::Type, 8);
    for (auto _ : state)
    {
        IPoolable* p = ObjectPoolRegistry::Get(Spark::Type, false);
        benchmark::DoNotOptimize(p);
        ObjectPoolRegistry::Release(p);
    }
    // Empties the static registry so nothing carries over to a later benchmark.
    ObjectPoolRegistry::Reset();
}
BENCHMARK(BM_RegistryGetRelease);

void BM_NewDeleteBaseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto* p = new Spark();
        // Called by hand so the baseline also pays for the use count.
        p->OnTake();
        benchmark::DoNotOptimize(p);
        delete p;
    }
}
BENCHMARK(BM_NewDeleteBaseline);
} // namespace
