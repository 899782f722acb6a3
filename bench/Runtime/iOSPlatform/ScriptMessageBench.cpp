/*
 * Compares the script message queue with a loop that calls the receiver itself. Both benchmarks
 * share one World, built on first use, which sets up the object classes and a scene, makes a root
 * with 16 children and installs Receive as the function that delivers messages. Receive adds to
 * g_Received, and both benchmarks hand that counter to DoNotOptimize so that the deliveries have a
 * visible result.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scenes/GameObjectFind.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/iOSPlatform/ScriptMessageQueue.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

// 10,000 messages to objects of a small scene, queued then drained (copy,
// path lookup, delivery), against a walk over a vector of the same records
// calling the same receiver with the targets already known.

namespace
{
const int kMessages = 10000;
int g_Received = 0;

bool Receive(GameObject&, const char*, const char*)
{
    ++g_Received;
    return true;
}

struct World
{
    World()
    {
        // Transform is registered between the Begin and Finish calls, and the scene is active
        // before the first object is made.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        FinishTestObjectWorld();
        CreateRuntimeSceneManager();
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene();
        GameObject* root = MakeTestGameObject("Plugins");
        // The names matter: messages are addressed as "Plugins/Receiver0" to "Plugins/Receiver15",
        // the root's name and the child's.
        for (int i = 0; i < 16; i++)
            targets.push_back(MakeTestGameObject(("Receiver" + std::to_string(i)).c_str(), root));
        SetSendScriptMessageFunction(&Receive);
    }
    std::vector<GameObject*> targets;
};

World& TheWorld()
{
    static World* world = new World();
    return *world;
}

struct Record
{
    std::string object, method, text;
    GameObject* target;
};

void BM_PlainVectorWalk(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
    {
        std::vector<Record> records;
        records.reserve(kMessages);
        // The strings are built anew inside the timing, so the baseline also pays for storing each
        // message. Message 20 goes to target 20 % 16 = 4.
        for (int i = 0; i < kMessages; i++)
            records.push_back({"Plugins/Receiver" + std::to_string(i % 16), "OnEvent", "payload", w.targets[i % 16]});
        for (const Record& r : records)
            Receive(*r.target, r.method.c_str(), r.text.c_str());
        benchmark::DoNotOptimize(g_Received);
    }
}

void BM_QueueAndDrain(benchmark::State& state)
{
    // Called for its effect: it makes the receivers and installs Receive before anything is
    // queued.
    TheWorld();
    std::vector<std::string> names;
    for (int i = 0; i < 16; i++)
        names.push_back("Plugins/Receiver" + std::to_string(i));
    for (auto _ : state)
    {
        for (int i = 0; i < kMessages; i++)
            QueueScriptMessage(names[i % 16].c_str(), "OnEvent", "payload");
        // Drains within the same iteration, so each one starts without the messages of the last.
        DispatchScriptMessages();
        benchmark::DoNotOptimize(g_Received);
    }
}
} // namespace

BENCHMARK(BM_PlainVectorWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueueAndDrain)->Unit(benchmark::kMillisecond);
