// Playing a particle system with children over a 100-system hierarchy
// (ForEachParticleSystem with the shared play callback) against a plain
// recursive walk of the same transforms calling the same play binding.
// The engine's transforms and lookups are small fakes over a node tree.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/ParticleSystem.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace
{
using ZazavEngine::GameObject;
using ZazavEngine::ParticleSystem;
using ZazavEngine::Transform;

// Stands in for the native side of one particle system. The transform, game object and system made
// for a node all hold its address in m_NativePtr, so each of them leads to the other two. The
// children are plain pointers into World::nodes, which must not be resized once they are linked.
struct Node
{
    Transform* transform = nullptr;
    GameObject* gameObject = nullptr;
    ParticleSystem* system = nullptr;
    std::vector<Node*> children;
};
// Only works on objects made by World::New, which stores the node's address; a null or foreign
// pointer is not detected.
Node* NodeOf(script::Object* o)
{
    return static_cast<Node*>(static_cast<ZazavEngine::Object*>(o)->m_NativePtr);
}
int32_t ChildCount(script::Object* t)
{
    return int32_t(NodeOf(t)->children.size());
}
// The index is not range-checked, so callers must stay below ChildCount.
script::Object* GetChild(script::Object* t, int32_t i)
{
    return NodeOf(t)->children[size_t(i)]->transform;
}
script::Object* GetTransform(script::Object* c)
{
    return NodeOf(c)->transform;
}
script::Object* GetGameObject(script::Object* c)
{
    return NodeOf(c)->gameObject;
}
// The result goes into the pointer-sized slot just before end, not into the return value, which is
// null. The second argument is ignored, so every lookup through here answers with the node's
// particle system.
script::Object* FastPath(script::Object* go, script::Object*, void* end)
{
    static_cast<void**>(end)[-1] = NodeOf(go)->system;
    return nullptr;
}
// Counts calls of the play binding. Each benchmark zeroes it before its loop, because a benchmark
// function can be run several times with different iteration counts.
int g_Played = 0;
int32_t Play(script::Object*)
{
    ++g_Played;
    return 0;
}

struct World
{
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AddInternalCall("ZazavEngine.Transform::get_childCount", &ChildCount);
        script::AddInternalCall("ZazavEngine.Transform::GetChild", &GetChild);
        script::AddInternalCall("ZazavEngine.Component::get_transform", &GetTransform);
        script::AddInternalCall("ZazavEngine.Component::get_gameObject", &GetGameObject);
        script::AddInternalCall("ZazavEngine.GameObject::GetComponentFastPath", &FastPath);
        script::AddInternalCall("ZazavEngine.ParticleSystem::Internal_Play", &Play);
        script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
        // 100 systems, each node with up to three children, breadth first.
        nodes.resize(kCount);
        // The parent of node i is (i - 1) / 3: nodes 1 to 3 hang from 0, nodes 4 to 6 from 1, and
        // node 99 from 32. The vector already has its full size, so the addresses taken here stay
        // valid.
        for (int i = 0; i < kCount; ++i)
        {
            Node& n = nodes[size_t(i)];
            n.transform = New<Transform>(&n);
            n.gameObject = New<GameObject>(&n);
            n.system = New<ParticleSystem>(&n);
            if (i > 0)
                nodes[size_t((i - 1) / 3)].children.push_back(&n);
        }
    }
    // Storing the node right after allocation is what lets the registered calls resolve the object
    // through NodeOf.
    template <class T> static T* New(Node* n)
    {
        auto* o = static_cast<T*>(script::ObjectNew(script::ClassOf<T>()));
        o->m_NativePtr = n;
        return o;
    }
    static constexpr int kCount = 100;
    std::vector<Node> nodes; // the collector runs only when asked: plain pointers are safe
};
World& TheWorld()
{
    static World world;
    return world;
}

// Plays everything below the transform but not the transform's own system, which the caller must
// play. A child without a system is skipped together with its subtree. With 100 nodes in threes
// the tree is five levels deep, so the recursion stays shallow.
void PlainWalk(Transform* transform)
{
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* child = transform->GetChild(i);
        ParticleSystem* system = child->get_gameObject()->GetComponent<ParticleSystem>();
        if (!ZazavEngine::Object::op_Implicit(system))
            continue;
        ParticleSystem::s_Internal_Play(system);
        PlainWalk(child);
    }
}

void BM_PlayWithChildren(benchmark::State& state)
{
    ParticleSystem* root = TheWorld().nodes[0].system;
    g_Played = 0;
    for (auto _ : state)
        root->Play(true);
    benchmark::DoNotOptimize(g_Played);
    // Systems played per iteration: 1,000 iterations that each reach the whole tree count 100,000
    // plays and report 100. A different figure from the baseline's means the two did not do the
    // same work.
    state.counters["systems"] = double(g_Played) / double(state.iterations());
}
BENCHMARK(BM_PlayWithChildren);

void BM_PlainRecursiveWalkBaseline(benchmark::State& state)
{
    ParticleSystem* root = TheWorld().nodes[0].system;
    g_Played = 0;
    for (auto _ : state)
    {
        // The root is played here because PlainWalk starts at its children: 1 + 99 gives 100 plays
        // per iteration.
        ParticleSystem::s_Internal_Play(root);
        PlainWalk(root->get_transform());
    }
    benchmark::DoNotOptimize(g_Played);
    state.counters["systems"] = double(g_Played) / double(state.iterations());
}
BENCHMARK(BM_PlainRecursiveWalkBaseline);
} // namespace
