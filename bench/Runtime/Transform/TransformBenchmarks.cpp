// Transform hot paths against plain baselines in the same binary:
// - the world position of the leaf of a 64-deep chain after a root change,
//   against composing 64 local TRS transforms from one contiguous array with
//   the same maths (the least any hierarchy can do);
// - change dispatch over 10,000 transforms that each have an
//   "OnTransformChanged" receiver, against a plain loop over 10,000 changed
//   flags that calls a receiver for each. The receiver's handler is
//   registered with its batch form, as engine classes can; the PlainHandler
//   case registers the bare function pointer (an indirect call each).

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
const int kDepth = 64;
const int kDispatchCount = 10000;

class ChangeReceiver : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(ChangeReceiver)
public:
    using Zazav::Component::Component;
    virtual void OnChanged(int flags) { received += uint64_t(flags); }
    uint64_t received = 0;
};

void ReceiveChange(Object* receiver, int, MessageData& data)
{
    static_cast<ChangeReceiver*>(receiver)->OnChanged(int(data.data));
}

// Pose values that keep every step of the composition non-trivial.
Vector3f LocalPosition(int i)
{
    return Vector3f(1.0f + 0.01f * float(i % 7), 0.25f * float(i % 3), -0.5f + 0.02f * float(i % 5));
}
Quaternionf LocalRotation(int i)
{
    return EulerToQuaternion(Vector3f(0.01f * float(i % 11), 0.03f * float(i % 13), -0.02f * float(i % 5)));
}
Vector3f LocalScale(int i)
{
    return Vector3f(1.0f + 0.001f * float(i % 4), 1.0f - 0.001f * float(i % 3), 1.0f);
}

void AddBatchCallbacks(MessageHandler& handler)
{
    RegisterMessageCallback<&ReceiveChange>(handler, TypeOf<ChangeReceiver>(), kOnTransformChanged, TypeOf<int>());
}
void AddPlainCallbacks(MessageHandler& handler)
{
    handler.RegisterMessageCallback(TypeOf<ChangeReceiver>(), kOnTransformChanged, &ReceiveChange, TypeOf<int>());
}

struct World
{
    explicit World(bool batchForm = true)
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        RegisterObjectClass<ChangeReceiver, Zazav::Component>("ChangeReceiver", "", 320, false);
        FinishTestObjectWorld(batchForm ? &AddBatchCallbacks : &AddPlainCallbacks);
    }
    ~World()
    {
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    Transform* Make(Transform* parent, bool receiver)
    {
        GameObject* go = static_cast<GameObject*>(
            Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        Transform* t =
            static_cast<Transform*>(Object::CreateByType(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
        t->Reset();
        go->AddComponentInternal(t);
        if (receiver)
        {
            ChangeReceiver* r = static_cast<ChangeReceiver*>(
                Object::CreateByType(TypeOf<ChangeReceiver>(), 0, kMemBaseObject, kCreateObjectDefault));
            go->AddComponentInternal(r);
            receivers.push_back(r);
        }
        go->Activate();
        if (parent != nullptr)
            t->SetParent(parent, 0);
        return t;
    }

    std::vector<ChangeReceiver*> receivers;
};

// ---------------------------------------------------------------------------
// World position of a deep leaf

struct DeepChain : World
{
    Transform* root = nullptr;
    Transform* leaf = nullptr;
    DeepChain()
    {
        root = Make(nullptr, false);
        leaf = root;
        for (int i = 0; i < kDepth; ++i)
        {
            leaf = Make(leaf, false);
            leaf->SetLocalPositionRotationScale(LocalPosition(i), LocalRotation(i), LocalScale(i));
        }
    }
};

void BM_DeepLeafPositionAfterRootChange(benchmark::State& state)
{
    DeepChain w;
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        w.root->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
        Vector3f p = w.leaf->GetPosition();
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_DeepLeafPositionAfterRootChange);

// The query alone, without the change that precedes it.
void BM_DeepLeafPosition(benchmark::State& state)
{
    DeepChain w;
    for (auto _ : state)
    {
        Vector3f p = w.leaf->GetPosition();
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_DeepLeafPosition);

struct TRS
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

// The leaf's local position carried through its 64 ancestors, nearest
// first, read from one array: no parent indices, no storage.
void BM_Baseline_ComposeTRS(benchmark::State& state)
{
    std::vector<TRS> chain(kDepth);
    // chain[k] is the k-th ancestor of the leaf (the last one is the root).
    for (int k = 0; k < kDepth - 1; ++k)
    {
        int i = kDepth - 2 - k;
        chain[size_t(k)] = TRS{LocalPosition(i), LocalRotation(i), LocalScale(i)};
    }
    chain[kDepth - 1] = TRS{Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)};
    Vector3f leafLocal = LocalPosition(kDepth - 1);
    {
        // Same values, same operations: the result must match the hierarchy's
        // (up to the setters' normalisation of the rotations).
        DeepChain w;
        Vector3f v = leafLocal;
        for (const TRS& t : chain)
            v = t.position + RotateVectorByQuat(t.rotation, Scale(t.scale, v));
        Vector3f p = w.leaf->GetPosition();
        if (!CompareApproximately(p, v, 1e-3f) || SqrMagnitude(v) < 1.0f)
            state.SkipWithError("baseline and hierarchy disagree");
    }
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        chain[kDepth - 1].position.x = x;
        benchmark::ClobberMemory();
        Vector3f v = leafLocal;
        for (const TRS& t : chain)
            v = t.position + RotateVectorByQuat(t.rotation, Scale(t.scale, v));
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_Baseline_ComposeTRS);

// ---------------------------------------------------------------------------
// Change dispatch

// A root with 99 children of 100 children each: 10,000 transforms, each with
// a receiver.
struct WideTree : World
{
    Transform* root = nullptr;
    std::vector<Transform*> leaves;
    explicit WideTree(bool batchForm = true) : World(batchForm)
    {
        receivers.reserve(kDispatchCount);
        root = Make(nullptr, true);
        for (int i = 0; i < 99; ++i)
        {
            Transform* mid = Make(root, true);
            for (int k = 0; k < 100; ++k)
                leaves.push_back(Make(mid, true));
        }
    }
};

// One root change reaches the whole tree: a mark and a message per node.
void DispatchRootChange(benchmark::State& state, bool batchForm)
{
    WideTree w(batchForm);
    if (w.root->GetStorage()->subtreeSize[0] != uint32_t(kDispatchCount))
        state.SkipWithError("tree of the wrong size");
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        w.root->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
    }
    if (w.receivers.back()->received == 0)
        state.SkipWithError("no message arrived");
    state.SetItemsProcessed(int64_t(state.iterations()) * kDispatchCount);
}
void BM_DispatchRootChange(benchmark::State& state)
{
    DispatchRootChange(state, true);
}
BENCHMARK(BM_DispatchRootChange);
void BM_DispatchRootChangePlainHandler(benchmark::State& state)
{
    DispatchRootChange(state, false);
}
BENCHMARK(BM_DispatchRootChangePlainHandler);

// The 9,900 leaves changed one by one: a setter call, a mark and a message
// pass of one node each.
void BM_DispatchEachLeafChange(benchmark::State& state)
{
    WideTree w;
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        for (Transform* t : w.leaves)
            t->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.leaves.size()));
}
BENCHMARK(BM_DispatchEachLeafChange);

// 10,000 changed flags and a receiver call for each one that is set.
void BM_Baseline_ChangedFlagsLoop(benchmark::State& state)
{
    WideTree w;
    std::vector<uint32_t> changed(size_t(kDispatchCount), 1u);
    ChangeReceiver* const* receivers = w.receivers.data();
    for (auto _ : state)
    {
        benchmark::ClobberMemory();
        for (size_t i = 0; i < changed.size(); ++i)
            if (changed[i] != 0)
                receivers[i]->OnChanged(int(changed[i]));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDispatchCount);
}
BENCHMARK(BM_Baseline_ChangedFlagsLoop);
} // namespace
