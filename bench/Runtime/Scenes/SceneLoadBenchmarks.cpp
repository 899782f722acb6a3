// Loading a scene file of 100,000 objects (500 hierarchies of 90 game objects
// with their transforms, and 20 textures beside each hierarchy) through the
// scene load operation: read on "ZazavPreload", textures integrated a few
// milliseconds per frame while the rest still loads, the scene's objects
// woken in the final main-thread step. The main thread calls UpdatePreloading
// once per frame, back to back, until the operation is done.
//
// Baseline: the same file loaded completely through the persistent manager
// on the calling thread (read, integrated and woken in one call).
//
// The load operation's counters also check the frame budget: no single
// time-sliced integration call may run past its budget by more than one
// object (the longest single-object step the operation measured).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Scenes/LoadSceneOperation.h"
#include "Runtime/Scenes/PersistentManagerPreload.h"
#include "Runtime/Scenes/PreloadManager.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scenes/ZazavScene.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// Stands in for a texture stored in the scene: handed to the main thread as
// soon as it is read.
class BenchTexture : public NamedObject
{
    DECLARE_OBJECT_CLASS(BenchTexture)
    DECLARE_OBJECT_SERIALIZE()
public:
    using NamedObject::NamedObject;
    template <class TF> void Transfer(TF& t)
    {
        NamedObject::Transfer(t);
        t.Transfer(m_Width, "m_Width");
        t.Transfer(m_Height, "m_Height");
        t.Transfer(m_Pixels, "image data");
        t.Align();
    }
    int32_t m_Width = 8;
    int32_t m_Height = 8;
    dynamic_array<uint8_t> m_Pixels;
};
IMPLEMENT_OBJECT_SERIALIZE(BenchTexture)

const int kHierarchies = 500;
const int kGameObjectsPerHierarchy = 90; // a root, 9 children, 80 grandchildren
const int kTexturesPerHierarchy = 20;
const int kObjectsPerHierarchy = 2 * kGameObjectsPerHierarchy + kTexturesPerHierarchy;
const int kObjects = kHierarchies * kObjectsPerHierarchy; // 100,000
const int kGameObjects = kHierarchies * kGameObjectsPerHierarchy;
const int kTextures = kHierarchies * kTexturesPerHierarchy;

template <class T> T* Make()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

size_t CountLive(const TypeRecord* type)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedInstanceIDs(type, ids, false);
    return ids.size();
}

// Destroys every game object hierarchy and texture in memory.
void DestroyLoadedObjects()
{
    DestroyRootHierarchies(&DestroyGameObjectHierarchy);
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<BenchTexture>(), textures, false);
    for (Object* o : textures)
        DestroySingleObject(o);
}

void WriteSceneFile(const std::string& path)
{
    SerializedFileWriter w;
    std::vector<Object*> roots;
    int64_t localID = 1;
    for (int h = 0; h < kHierarchies; ++h)
    {
        std::vector<Transform*> made;
        for (int g = 0; g < kGameObjectsPerHierarchy; ++g)
        {
            GameObject* go = Make<GameObject>();
            go->SetName(g == 0 ? "Root" : g < 10 ? "Child" : "Leaf");
            Transform* t = Make<Transform>();
            t->Reset();
            go->AddComponentInternal(t);
            if (g > 0)
                t->SetParent(g < 10 ? made[0] : made[size_t(1 + (g - 10) % 9)]);
            made.push_back(t);
            if (g == 0)
                roots.push_back(go);
            w.AddObject(localID++, *go);
            w.AddObject(localID++, *t);
        }
        for (int k = 0; k < kTexturesPerHierarchy; ++k)
        {
            BenchTexture* tex = Make<BenchTexture>();
            tex->SetName("Albedo");
            tex->m_Pixels.resize_initialized(256, uint8_t(k));
            w.AddObject(localID++, *tex);
        }
    }
    if (!w.WriteToFile(path))
        std::abort();
    DestroyLoadedObjects();
}

struct SceneFixture
{
    std::optional<ScratchFolder> scratch;
    std::string scenePath;

    SceneFixture()
    {
        SetCurrentThreadAsMainThread();
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Transform::RegisterClass();
        GameManager::RegisterClass();
        BuildSettings::RegisterClass();
        RegisterObjectClass<BenchTexture, NamedObject>("Texture", "", 28, false);
        FinishTestObjectWorld();
        FillManagerContext();

        CreateFileSystem();
        CreatePersistentManager();
        InstallPersistentManagerPreload();
        CreateRuntimeSceneManager();
        // The loaded scene is additive beside this one, so it can be unloaded.
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene();

        scratch.emplace("zz_bench_scene");
        scenePath = scratch->File("level1");
        WriteSceneFile(scenePath);
        std::atexit(&Shutdown);
    }

    static void Shutdown();
};

// Never destroyed: the exit handler still reads it.
SceneFixture& GetSceneFixture()
{
    static SceneFixture* fixture = new SceneFixture;
    return *fixture;
}

void SceneFixture::Shutdown()
{
    // The preload thread must be gone before static storage is torn down.
    StopPreloadManager();
    DestroyPreloadManager();
    GetSceneFixture().scratch.reset();
}

bool CheckLoaded()
{
    return CountLive(TypeOf<GameObject>()) == size_t(kGameObjects) &&
           CountLive(TypeOf<BenchTexture>()) == size_t(kTextures);
}

void BM_LoadSceneThroughLoadOperation(benchmark::State& state)
{
    SceneFixture& f = GetSceneFixture();
    PreloadManager& preload = GetPreloadManager();
    const uint64_t budgetNs = uint64_t(GetIntegrationBudgetForPriority(preload.GetThread().GetPriority())) * 1000000u;
    double worstOverrunObjects = 0.0, worstOverrunUs = 0.0, longestObjectUs = 0.0;
    double frames = 0.0, integrated = 0.0;
    for (auto _ : state)
    {
        ZazavScene* scene = nullptr;
        LoadSceneOperation* op = GetRuntimeSceneManager()->LoadScene("Assets/Scenes/Bench.zazav", f.scenePath.c_str(),
                                                                      "", 1, kSceneLoadAdditive, false, &scene);
        // One IntegrateTimeSliced call per frame while the operation is not
        // finished: the growth of its time-sliced total is that call.
        uint64_t worstCall = 0, previous = 0;
        int frameCount = 0;
        while (!op->IsDone())
        {
            preload.UpdatePreloading();
            ++frameCount;
            worstCall = std::max(worstCall, op->m_TimeSlicedTime - previous);
            previous = op->m_TimeSlicedTime;
        }
        state.PauseTiming();
        // The timer runs again before any error is reported: the benchmark
        // library allows neither pausing nor resuming after one.
        const char* error = nullptr;
        bool ok = !op->HasFailed() && scene != nullptr && scene->GetRootCount() == size_t(kHierarchies);
        if (!ok || !CheckLoaded())
            error = "the scene did not load every object";
        uint64_t longest = TicksToNanoseconds(op->m_LongestObjectTicks);
        uint64_t call = TicksToNanoseconds(worstCall);
        uint64_t overrun = call > budgetNs ? call - budgetNs : 0;
        if (op->m_IntegratedCount == 0 || longest == 0)
            error = error != nullptr ? error : "no object was integrated time-sliced";
        else
        {
            double objects = double(overrun) / double(longest);
            worstOverrunObjects = std::max(worstOverrunObjects, objects);
            worstOverrunUs = std::max(worstOverrunUs, double(overrun) / 1e3);
            longestObjectUs = std::max(longestObjectUs, double(longest) / 1e3);
            if (objects > 1.0 && error == nullptr)
            {
                static char text[200];
                std::snprintf(text, sizeof text,
                              "an integration call overran its budget by %.2f objects (%.0f us over, longest "
                              "object %.0f us)",
                              objects, double(overrun) / 1e3, double(longest) / 1e3);
                error = text;
            }
        }
        frames += frameCount;
        integrated += double(op->m_IntegratedCount);
        op->Release();
        // A failed load has already dropped its scene.
        if (ok)
            GetRuntimeSceneManager()->UnloadScene(scene);
        DestroyLoadedObjects();
        GetPersistentManager()->UnloadStream(f.scenePath, true);
        state.ResumeTiming();
        if (error != nullptr)
        {
            state.SkipWithError(error);
            break;
        }
    }
    state.counters["worst_overrun_objects"] = worstOverrunObjects;
    state.counters["worst_overrun_us"] = worstOverrunUs;
    state.counters["longest_object_us"] = longestObjectUs;
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["time_sliced_objects"] = benchmark::Counter(integrated, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

void BM_LoadSameFileThroughPersistentManager(benchmark::State& state)
{
    SceneFixture& f = GetSceneFixture();
    PersistentManager* pm = GetPersistentManager();
    for (auto _ : state)
    {
        bool failed = pm->LoadFileCompletely(f.scenePath);
        state.PauseTiming();
        failed = failed || !CheckLoaded();
        DestroyLoadedObjects();
        // Forgets the destroyed objects, so the next load reads them again.
        pm->UnloadStream(f.scenePath, true);
        state.ResumeTiming();
        if (failed)
        {
            state.SkipWithError("the file did not load every object");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}
} // namespace

BENCHMARK(BM_LoadSameFileThroughPersistentManager)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LoadSceneThroughLoadOperation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
