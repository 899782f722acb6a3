// Animator evaluation against plain code: a mixer of two leaf nodes over a
// 60-bone value array (position, rotation, scale per bone) against a loop
// doing the same weighted sum over the same arrays; and the evaluation of 64
// such graphs as one job over the workers against the same graphs in a loop
// on one thread.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/AnimationData/ValueArrayOps.h"
#include "Runtime/Threads/JobQueue.h"

using namespace zuzuvoz;

namespace
{
constexpr uint32_t kBones = 60;

struct Heap final : memory::Allocator
{
    void* Allocate(size_t size, size_t alignment) override
    {
        return ::operator new(size, std::align_val_t(alignment < 16 ? 16 : alignment));
    }
    void Deallocate(void* p) override { ::operator delete(p, std::align_val_t(16)); }
};
Heap g_Heap;

// Stands in for a sampled clip: copies its pose and marks every value.
class PoseLeaf : public AnimationPlayable
{
public:
    // The rotations are (sin a, 0, 0, cos a), so they have unit length. With phases 0.1 and 0.7
    // the two leaves stay 0.6 apart in a at each bone, so their dot product is cos 0.6, about
    // 0.83, and both lie in one hemisphere.
    explicit PoseLeaf(float phase)
    {
        for (uint32_t i = 0; i < kBones; ++i)
        {
            t[i] = float3(phase + i, 1, 2);
            const float a = 0.01f * float(i) + phase;
            q[i] = float4(std::sin(a), 0, 0, std::cos(a));
            s[i] = float3(1, 1, 1);
        }
    }
    void Evaluate(const AnimatorEvaluationContext&, const AnimationEvaluationSettings&,
                  AnimationEvaluationOutput& output) override
    {
        ValueArray& v = *output.buffer->values;
        ValueArrayMask& m = *output.buffer->mask;
        for (uint32_t i = 0; i < kBones; ++i)
        {
            v.m_PositionValues[i] = t[i];
            v.m_QuaternionValues[i] = q[i];
            v.m_ScaleValues[i] = s[i];
            m.m_PositionValues[i] = m.m_QuaternionValues[i] = m.m_ScaleValues[i] = 1;
        }
    }
    float3 t[kBones];
    float4 q[kBones];
    float3 s[kBones];
};

// Owns a mixer, its two leaves and a blend buffer, but borrows the context by reference, so the
// fixture holding that context has to outlive the graph.
struct Graph
{
    Graph(const AnimatorEvaluationContext& c) : context(c)
    {
        mixer = new AnimationMixerPlayable();
        a = new PoseLeaf(0.1f);
        b = new PoseLeaf(0.7f);
        mixer->SetInput(a, -1);
        mixer->SetInput(b, -1);
        mixer->SetInputWeight(0, 0.5f);
        mixer->SetInputWeight(1, 0.5f);
        out = CreateBlendBuffer(context, g_Heap);
    }
    ~Graph()
    {
        // Both inputs are cleared first, so the mixer holds no pointer to a leaf when the leaves
        // are deleted.
        mixer->SetInput(nullptr, 0);
        mixer->SetInput(nullptr, 1);
        delete a;
        delete b;
        delete mixer;
        DestroyBlendBuffer(out, g_Heap);
    }
    void Evaluate()
    {
        AvatarStepInput input{1.0f / 60, false};
        AnimationEvaluationSettings settings{&input, false, nullptr, nullptr};
        AnimationEvaluationOutput o{out, 0};
        // The buffer is reused from call to call, so it is cleared before the mixer runs and
        // finished afterwards; the three calls share o and depend on this order.
        ClearOutput(context, o);
        mixer->Evaluate(context, settings, o);
        FinishOutput(context, settings, o);
    }
    const AnimatorEvaluationContext& context;
    AnimationMixerPlayable* mixer;
    PoseLeaf* a;
    PoseLeaf* b;
    BlendBuffer* out;
};

struct Fixture
{
    Fixture()
    {
        constant = CreateValueArrayConstant(kPositionType, 3 * kBones, g_Heap);
        // The 180 entries are requested as positions, then 60 to 119 are rewritten as quaternions
        // and 120 to 179 as scales. Indices restart at 0 for each type: entry 65 becomes {5,
        // kQuaternionType, 5}. The default values are created from this table, so the types have
        // to be final before that.
        for (uint32_t i = 0; i < kBones; ++i)
        {
            constant->m_ValueArray[kBones + i] = {i, kQuaternionType, i};
            constant->m_ValueArray[2 * kBones + i] = {i, kScaleType, i};
        }
        defaults = CreateValueArray(constant, g_Heap);
        context.valueConstant = constant;
        context.defaultValues = defaults;
    }
    ~Fixture()
    {
        FreeBlock(defaults, g_Heap);
        DestroyValueArrayConstant(constant, g_Heap);
    }
    ValueArrayConstant* constant;
    ValueArray* defaults;
    AnimatorEvaluationContext context{};
};

float4 Normalize(const float4& q)
{
    // The length must not be zero. Two unit quaternions in one hemisphere average to a length of
    // at least 0.707; for the leaves here it is cos 0.3, about 0.96.
    const float l = 1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return float4(q.x * l, q.y * l, q.z * l, q.w * l);
}

void BM_MixerOfTwoInputs60Bones(benchmark::State& state)
{
    Fixture f;
    Graph g(f.context);
    for (auto _ : state)
    {
        g.Evaluate();
        benchmark::DoNotOptimize(g.out->values->m_QuaternionValues[kBones - 1].w);
    }
}
BENCHMARK(BM_MixerOfTwoInputs60Bones);

// The baseline: the same weighted sum over the same arrays, hemisphere
// alignment and normalisation included.
void BM_PlainWeightedSum60Bones(benchmark::State& state)
{
    PoseLeaf a(0.1f), b(0.7f);
    std::vector<float3> t(kBones), s(kBones);
    std::vector<float4> q(kBones);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kBones; ++i)
        {
            t[i] = float3(0.5f * a.t[i].x + 0.5f * b.t[i].x, 0.5f * a.t[i].y + 0.5f * b.t[i].y,
                          0.5f * a.t[i].z + 0.5f * b.t[i].z);
            s[i] = float3(0.5f * a.s[i].x + 0.5f * b.s[i].x, 0.5f * a.s[i].y + 0.5f * b.s[i].y,
                          0.5f * a.s[i].z + 0.5f * b.s[i].z);
            const float4& qa = a.q[i];
            float4 qb = b.q[i];
            // q and -q are the same rotation, so a negative dot product flips qb before the sum;
            // otherwise the two would partly cancel.
            if (qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w < 0)
                qb = float4(-qb.x, -qb.y, -qb.z, -qb.w);
            q[i] = Normalize(float4(0.5f * (qa.x + qb.x), 0.5f * (qa.y + qb.y), 0.5f * (qa.z + qb.z),
                                    0.5f * (qa.w + qb.w)));
        }
        benchmark::DoNotOptimize(q[kBones - 1].w);
    }
}
BENCHMARK(BM_PlainWeightedSum60Bones);

struct ManyGraphs
{
    explicit ManyGraphs(int n)
    {
        for (int i = 0; i < n; ++i)
            graphs.push_back(std::make_unique<Graph>(fixture.context));
        for (auto& g : graphs)
            pointers.push_back(g.get());
    }
    // As the evaluate pass splits them: consecutive ranges, one per job.
    static void Job(void* data, unsigned index)
    {
        ManyGraphs& m = *static_cast<ManyGraphs*>(data);
        // Integer division gives equal ranges and the last job takes the remainder: 64 graphs over
        // 6 jobs make five ranges of 10 and a last one from 50 to 63. Graphs own their nodes and
        // buffers, so two ranges never write to the same output.
        const int n = int(m.pointers.size()), per = n / m.jobs;
        const int first = int(index) * per, last = int(index) + 1 == m.jobs ? n : first + per;
        for (int i = first; i < last; ++i)
            m.pointers[size_t(i)]->Evaluate();
    }
    // Has to equal the count given to the scheduler, since scheduling fewer jobs would leave
    // graphs out, and must be at least 1 because Job divides by it.
    int jobs = 1;
    // Declared before graphs: members are destroyed in reverse order, so the graphs go while the
    // context they refer to still exists.
    Fixture fixture;
    std::vector<std::unique_ptr<Graph>> graphs;
    std::vector<Graph*> pointers;
};

void BM_Evaluate64AnimatorsOnWorkers(benchmark::State& state)
{
    CreateJobQueue();
    {
        // The inner scope destroys the graphs before the job queue is taken down.
        ManyGraphs many(64);
        many.jobs = CalculateJobCount(64, 1);
        for (auto _ : state)
        {
            JobFence fence;
            ScheduleJobForEach(fence, &ManyGraphs::Job, &many, many.jobs);
            // Waiting inside the loop counts the jobs' work in the measured time and keeps the
            // next pass from evaluating graphs still in use.
            SyncJobFence(fence);
        }
    }
    DestroyJobQueue();
}
// Wall time, because the default is the CPU time of the calling thread, which would miss what the
// workers do.
BENCHMARK(BM_Evaluate64AnimatorsOnWorkers)->UseRealTime();

void BM_Evaluate64AnimatorsOnOneThread(benchmark::State& state)
{
    ManyGraphs many(64);
    for (auto _ : state)
        for (Graph* g : many.pointers)
            g->Evaluate();
}
BENCHMARK(BM_Evaluate64AnimatorsOnOneThread)->UseRealTime();
} // namespace
