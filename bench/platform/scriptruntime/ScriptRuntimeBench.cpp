// Runtime costs against plain C++ baselines in the same binary.
#include "platform/scriptruntime/ScriptInternalCall.h"
#include "platform/scriptruntime/ScriptRegistration.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Measures method invocation, internal calls, allocation and collection in the script runtime,
// with plain C++ counterparts for comparison. Rt() registers the native function and the two
// script classes on first use, starts the runtime and opens the image; the benchmarks then look
// classes and methods up by name outside their timed loops. The heap is shared by the whole
// process, so benchmarks that create script objects collect at a point where the garbage would
// otherwise burden later measurements.
class Mover : public script::Object {
public:
    float x = 0;
    int32_t steps = 0;
    // Kept out of line so that the direct benchmark pays for a real call instead of having the
    // body folded into its loop.
    [[gnu::noinline]] void Move(float dx, int32_t times) {
        x += dx * static_cast<float>(times);
        steps += times;
    }
    [[gnu::noinline]] float MoveAndGet(float dx, int32_t times) {
        Move(dx, times);
        return x;
    }
};

class Cell : public script::Object {
public:
    Cell* next = nullptr;
    int32_t value = 0;
};

// The virtual destructor and klass give each cell two pointers ahead of its data, so on a usual
// 64-bit target it takes 32 bytes: three pointers, the int and padding. klass is never read; it
// only takes up space.
struct PlainCell {
    virtual ~PlainCell() = default;
    void* klass = nullptr;
    PlainCell* next = nullptr;
    int32_t value = 0;
};

// noinline alone would still let the compiler see a function without side effects and drop or
// merge calls. The memory clobber prevents that.
[[gnu::noinline]] int32_t Add(int32_t a, int32_t b) {
    benchmark::ClobberMemory();
    return a + b;
}

// The name here carries the parameter types, while Runtime registers the function under the bare
// "Bench.Math::Add". constinit guarantees that no constructor has to run at startup.
constinit script::InternalCall<int32_t(int32_t, int32_t)> s_Add{"Bench.Math::Add(System.Int32,System.Int32)"};

// The strings given here are the ones the benchmarks pass to ClassFromName and
// ClassGetMethodFromName, so a rename has to be made in both places.
void RegisterBench(script::ImageBuilder& b) {
    b.Class<Mover>("Bench", "Mover").Method("Move", &Mover::Move).Method("MoveAndGet", &Mover::MoveAndGet);
    b.Class<Cell>("Bench", "Cell").Field("next", &Cell::next).Field("value", &Cell::value);
}

struct Runtime {
    // The internal call and the registrar are in place before the runtime starts, and AssemblyOpen
    // comes last because it asks for the image by the registrar's name.
    Runtime() {
        script::AddInternalCall("Bench.Math::Add", &Add);
        script::AddImageRegistrar("Bench.dll", &RegisterBench);
        script::Initialize("AOT Root Domain");
        image = script::AssemblyOpen(script::DomainGet(), "Bench.dll");
    }
    script::Image* image;
};
Runtime& Rt() {
    // A function-local static is built once, on the first call, so a run filtered down to plain
    // C++ benchmarks never starts the runtime.
    static Runtime r;
    return r;
}

void BM_DirectCall_InstanceMethod2Args(benchmark::State& state) {
    Rt();
    auto* m = script::New<Mover>();
    for (auto _ : state) m->Move(0.5f, 2);
    benchmark::DoNotOptimize(m->x);
    script::Collect();
}
BENCHMARK(BM_DirectCall_InstanceMethod2Args);

void BM_RuntimeInvoke_InstanceMethod2Args(benchmark::State& state) {
    script::Class* k = script::ClassFromName(Rt().image, "Bench", "Mover");
    script::Method* move = script::ClassGetMethodFromName(k, "Move", 2);
    script::Object* m = script::ObjectNew(k);
    float dx = 0.5f;
    int32_t times = 2;
    // Arguments go in as pointers to the values, in parameter order. dx and times must therefore
    // outlive the loop, and one array serves every call.
    void* args[] = {&dx, &times};
    script::Object* exception = nullptr;
    for (auto _ : state) benchmark::DoNotOptimize(script::MethodInvoke(move, m, args, &exception));
    script::Collect();
}
BENCHMARK(BM_RuntimeInvoke_InstanceMethod2Args);

// The same with a value result, which the runtime boxes; a collection every
// 10^4 calls stands for the safe point between frames.
void BM_RuntimeInvoke_InstanceMethod2ArgsBoxedResult(benchmark::State& state) {
    script::Class* k = script::ClassFromName(Rt().image, "Bench", "Mover");
    script::Method* move = script::ClassGetMethodFromName(k, "MoveAndGet", 2);
    // Unlike in the benchmark above, collections run while the loop still uses the object, so a
    // handle has to keep it alive.
    script::GCHandle h = script::GCHandleNew(script::ObjectNew(k), true);
    script::Object* m = script::GCHandleGetTarget(h);
    float dx = 0.5f;
    int32_t times = 2;
    void* args[] = {&dx, &times};
    script::Object* exception = nullptr;
    int calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(script::MethodInvoke(move, m, args, &exception));
        // In 25000 iterations this collects after calls 10000 and 20000, outside the timed part;
        // the last 5000 boxes are left to the Collect at the end.
        if (++calls == 10000) {
            state.PauseTiming();
            script::Collect();
            calls = 0;
            state.ResumeTiming();
        }
    }
    // Freed before the last Collect, so that the handle no longer holds the Mover when that
    // collection runs.
    script::GCHandleFree(h);
    script::Collect();
}
BENCHMARK(BM_RuntimeInvoke_InstanceMethod2ArgsBoxedResult);

void BM_DirectCall_Function(benchmark::State& state) {
    int32_t v = 0;
    for (auto _ : state) v = Add(v, 1);
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_DirectCall_Function);

void BM_InternalCall_Resolved(benchmark::State& state) {
    Rt();
    int32_t v = 0;
    // This call takes the cost of the name lookup, which leaves only resolved calls in the timed
    // loop.
    v = s_Add(v, 1);  // resolves once
    for (auto _ : state) v = s_Add(v, 1);
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_InternalCall_Resolved);

constexpr int kAllocations = 1000000;

void BM_Baseline_New1MSmallObjects(benchmark::State& state) {
    std::vector<PlainCell*> cells(kAllocations);
    for (auto _ : state) {
        for (int i = 0; i < kAllocations; ++i) cells[i] = new PlainCell;
        state.PauseTiming();
        // Deletion is untimed, so the figure covers new alone. The stale pointers left in the
        // vector are all overwritten at the start of the next round.
        for (PlainCell* c : cells) delete c;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Baseline_New1MSmallObjects)->Unit(benchmark::kMillisecond);

void BM_Runtime_Allocate1MSmallObjects(benchmark::State& state) {
    script::Class* k = script::ClassFromName(Rt().image, "Bench", "Cell");
    for (auto _ : state) {
        // The result is dropped at once, so a whole round's objects are garbage by the time of the
        // untimed Collect.
        for (int i = 0; i < kAllocations; ++i) benchmark::DoNotOptimize(script::ObjectNew(k));
        state.PauseTiming();
        script::Collect();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Runtime_Allocate1MSmallObjects)->Unit(benchmark::kMillisecond);

constexpr int kLive = 100000;

// Baseline: the least a marking pass does, a walk over every live node.
void BM_Baseline_Walk100kLiveObjects(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainCell>> cells;
    for (int i = 0; i < kLive; ++i) {
        cells.push_back(std::make_unique<PlainCell>());
        if (i) cells[i - 1]->next = cells[i].get();
    }
    for (auto _ : state) {
        int64_t sum = 0;
        // Incrementing value makes the walk write to each node as well as read it. It ends at the
        // last cell, whose next stays null.
        for (PlainCell* c = cells[0].get(); c; c = c->next) sum += ++c->value;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Baseline_Walk100kLiveObjects)->Unit(benchmark::kMicrosecond);

void BM_Runtime_Collect100kLiveObjects(benchmark::State& state) {
    script::Class* k = script::ClassFromName(Rt().image, "Bench", "Cell");
    // Clears what earlier benchmarks left behind, so that the timed collections do not start with
    // their garbage.
    script::Collect();
    // Half reached through a chain of fields, half through an array.
    script::Array* array = script::ArrayNew(k, kLive / 2);
    script::GCHandle h = script::GCHandleNew(array, true);
    Cell* head = nullptr;
    for (int i = 0; i < kLive / 2; ++i) {
        auto* c = static_cast<Cell*>(script::ObjectNew(k));
        c->next = head;
        head = c;
        static_cast<script::Object**>(array->Data())[i] = script::ObjectNew(k);
    }
    // Slot 0 gives up its own cell for the chain's head, which until now only a local pointer
    // held. The array then reaches 49999 single cells and a chain of 50000, or 99999 cells in all.
    static_cast<script::Object**>(array->Data())[0] = head;
    for (auto _ : state) {
        script::CollectStats s = script::Collect();
        benchmark::DoNotOptimize(s.liveObjects);
    }
    script::GCHandleFree(h);
    script::Collect();
}
BENCHMARK(BM_Runtime_Collect100kLiveObjects)->Unit(benchmark::kMicrosecond);

}  // namespace
