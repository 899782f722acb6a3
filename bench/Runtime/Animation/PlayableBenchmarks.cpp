// The director's graph walks and pooled connections against plain code doing
// the same work: a recursive loop over a tree of plain records, and
// connection records made with new and freed with delete.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Director/Playable.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
constexpr int kTreeNodes = 200;
constexpr int kFanOut = 4;

// Both callbacks do nothing but count, so the walks are measured with next to no work per node.
struct CountingPlayable : Playable
{
    CountingPlayable() : Playable(3) {}
    void PrepareFrame(const FrameInfo&) override { ++visits; }
    void ProcessFrame(int32_t, const FrameInfo&, void*, PlayableScriptObject) override { ++visits; }
    int visits = 0;
};

// A 200-node tree, four inputs per node, breadth first.
struct PlayableTree
{
    PlayableTree()
    {
        for (int i = 0; i < kTreeNodes; ++i)
            nodes.push_back(NewWithLabel<CountingPlayable>(kMemDirector));
        // The parent of node i is (i - 1) / 4: nodes 1 to 4 hang under 0, 5 to 8 under 1, and 199
        // under 49. Nodes 50 to 199 are leaves.
        for (int i = 1; i < kTreeNodes; ++i)
            Playable::Connect(nodes[i], nodes[(i - 1) / kFanOut], 0, -1);
    }
    ~PlayableTree()
    {
        // Destruction is requested on the root alone, and the pending destroys are then drained,
        // so none are left over for the next benchmark.
        Playable::DestroyPlayable(nodes[0]);
        DrainPendingPlayableDestroys();
    }
    std::vector<CountingPlayable*> nodes;
};

struct PlainNode
{
    float weight = 1.0f;
    int visits = 0;
    std::vector<PlainNode*> children;
    // A function pointer makes each visit an indirect call, comparable to the virtual callback of
    // a playable.
    void (*visit)(PlainNode&) = nullptr;
};

void VisitPlain(PlainNode& node)
{
    ++node.visits;
}

void WalkPlain(PlainNode& node, float weight)
{
    // The weight passed in is the product along the path from the root: a 0.5 child of a 0.5 node
    // arrives with 0.25. A node at zero is not visited, yet its children are still walked. In this
    // benchmark all weights are 1, so all 200 nodes count.
    if (weight > 0.0f)
        node.visit(node);
    for (PlainNode* child : node.children)
        WalkPlain(*child, child->weight * weight);
}

void BM_PrepareWalk(benchmark::State& state)
{
    PlayableTree tree;
    FrameInfo info;
    for (auto _ : state)
    {
        // Rebuilt for each pass so that the hash and the other visitor state start from the same
        // values.
        PlayableVisitor visitor = {&PlayablePrepareVisit, 1, 0, 1};
        PlayableTraversal::Walk(visitor, info, tree.nodes[0], nullptr, nullptr, nullptr, nullptr, 1.0f);
        benchmark::DoNotOptimize(visitor.topologyHash);
    }
    state.SetItemsProcessed(state.iterations() * kTreeNodes);
}
BENCHMARK(BM_PrepareWalk);

void BM_ProcessWalk(benchmark::State& state)
{
    PlayableTree tree;
    FrameInfo info;
    for (auto _ : state)
    {
        // The tree and the walk match the prepare benchmark; the visit function and the last
        // visitor field differ.
        PlayableVisitor visitor = {&PlayableProcessVisit, 1, 0, 0};
        PlayableTraversal::Walk(visitor, info, tree.nodes[0], nullptr, nullptr, nullptr, nullptr, 1.0f);
        benchmark::DoNotOptimize(visitor.topologyHash);
    }
    state.SetItemsProcessed(state.iterations() * kTreeNodes);
}
BENCHMARK(BM_ProcessWalk);

void BM_PlainRecursiveWalk(benchmark::State& state)
{
    // Sized up front because children point into this vector; growing it later would leave those
    // pointers dangling.
    std::vector<PlainNode> nodes(kTreeNodes);
    for (PlainNode& node : nodes)
        node.visit = &VisitPlain;
    for (int i = 1; i < kTreeNodes; ++i)
        nodes[size_t((i - 1) / kFanOut)].children.push_back(&nodes[size_t(i)]);
    for (auto _ : state)
    {
        WalkPlain(nodes[0], 1.0f);
        benchmark::DoNotOptimize(nodes[0].visits);
    }
    state.SetItemsProcessed(state.iterations() * kTreeNodes);
}
BENCHMARK(BM_PlainRecursiveWalk);

constexpr int kPairs = 10000;

void BM_PooledConnectDisconnect(benchmark::State& state)
{
    Playable* target = NewWithLabel<CountingPlayable>(kMemDirector);
    // Each pair takes a fresh node's connections record from the pool and
    // returns it: a node is made, connected, disconnected and freed.
    for (auto _ : state)
    {
        for (int i = 0; i < kPairs; ++i)
        {
            Playable* source = NewWithLabel<CountingPlayable>(kMemDirector);
            // The first connection finds no input and passes -1. Once the target has an input,
            // port 0 is named instead, so its input list need not grow with each of the 10000
            // pairs.
            Playable::Connect(source, target, 0, 0 < target->GetInputCount() ? 0 : -1);
            // Disconnecting comes before the delete, so the target is not left pointing at a freed
            // source.
            Playable::Disconnect(target, 0);
            DeleteObjectWithLabel(source, kMemDirector);
        }
        // Runs once per 10000 pairs and inside the timed loop, so its cost is spread over the
        // batch.
        GetPlayableConnectionPool().Replenish();
    }
    DeleteObjectWithLabel(target, kMemDirector);
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_PooledConnectDisconnect);

// The same node life with connection records made by new and freed by delete.
struct UnpooledNode
{
    UnpooledNode()
    {
        // The output slot is created here, so connecting later only stores a pointer. The node
        // owns the record and deletes it with itself.
        connections = new PlayableConnections();
        connections->inputs.reserve(4);
        connections->outputs.reserve(4);
        connections->outputs.push_back({0.0f, nullptr});
    }
    ~UnpooledNode() { delete connections; }
    PlayableConnections* connections;
    int visits = 0;
};

void BM_NewDeleteConnectDisconnect(benchmark::State& state)
{
    UnpooledNode target;
    // Made once and reused by all pairs, as port 0 is in the pooled benchmark.
    target.connections->inputs.push_back({1.0f, nullptr});
    for (auto _ : state)
    {
        for (int i = 0; i < kPairs; ++i)
        {
            UnpooledNode* source = new UnpooledNode();
            // The casts only fill the slots with addresses. An UnpooledNode is not a Playable, so
            // these pointers must never be followed.
            source->connections->outputs[0].node = reinterpret_cast<Playable*>(&target);
            target.connections->inputs[0].node = reinterpret_cast<Playable*>(source);
            target.connections->inputs[0].node = nullptr;
            source->connections->outputs[0].node = nullptr;
            // Lets the pointer escape, so the compiler cannot remove the new and delete pair.
            benchmark::DoNotOptimize(source);
            delete source;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_NewDeleteConnectDisconnect);
} // namespace
