// A click dispatched on an object of four components, two of them click
// handlers, against calling the two handlers' virtual operation directly.
// The counter: managed bytes a warm dispatch allocates, which must be 0.
// The event system's ray cast through one physics raycaster, against the
// same 3D query called directly and its hits sorted by distance: both go
// through one scripted query giving three hits.

#include <benchmark/benchmark.h>

#include <utility>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Transform.h"
#include "engine-api/Camera.h"
#include "engine-api/UI/EventDispatch.h"
#include "engine-api/UI/EventSystem.h"
#include "engine-api/UI/PhysicsQueryCache.h"
#include "engine-api/UI/PhysicsRaycaster.h"
#include "engine-api/UI/UIImage.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/engine-api/UI/Events/EventFakes.h"

namespace
{
using namespace ZazavEngine;
using namespace ZazavEngine::EventSystems;

// The four benchmarks share one World, built once at the first TheWorld() call and kept until the
// program exits. Its constructor starts the scripting runtime, links a GameObject to its
// components through tables in the fakes, and points the physics cache's 3D query at ThreeHits.
// The click pair works on target, first, second and data; the ray pair uses the raycaster's camera
// and the position in the same data. Scene objects are held by raw pointers, so the rooted objects
// array must hold each of them too.
class BenchClick : public MonoBehaviour, public IPointerClickHandler
{
public:
    int clicks = 0;
    void OnPointerClick(PointerEventData*) override { ++clicks; }
};
class BenchOther : public MonoBehaviour
{
};

// Opens the UI image before declaring the classes, so that the click interface is there to be
// named. BenchOther declares no interface and so gives the dispatch a component to pass over.
void RegisterBenchImage(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), UI::kUIImageFileName);
    b.Class<BenchClick>("UIBench", "BenchClick").Parent<MonoBehaviour>().Implements<IPointerClickHandler>();
    b.Class<BenchOther>("UIBench", "BenchOther").Parent<MonoBehaviour>();
}

struct World
{
    // The order matters: the registrars are added, then the runtime starts, then the images are
    // opened, and only after that can Live look up a class and create an instance of it.
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        UI::AddUIImageRegistrar();
        script::AddImageRegistrar("UIEventBench.dll", &RegisterBenchImage);
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AssemblyOpen(script::DomainGet(), UI::kUIImageFileName);
        script::AssemblyOpen(script::DomainGet(), "UIEventBench.dll");
        event_fakes::InstallEventFakes();
        objects = script::ArrayOf<script::Object*>::New(16);
        // One handle on the array is enough: whatever is stored in a slot later is reachable
        // through it and needs no handle of its own.
        script::GCHandleNew(objects.Get(), false);
        target = Live<GameObject>(0);
        auto* t = Live<Transform>(1);
        event_fakes::g_Scene.transformOf[target] = t;
        first = Live<BenchClick>(2);
        second = Live<BenchClick>(3);
        // The handlers sit at indices 1 and 3 with a plain component between them, so a dispatch
        // that stopped at the first match would miss second.
        Component* parts[] = {t, first, Live<BenchOther>(4), second};
        for (Component* c : parts)
        {
            event_fakes::g_Scene.gameObjectOf[c] = target;
            event_fakes::g_Scene.components[target].push_back(c);
        }
        data = PointerEventData::New(nullptr);
        // Slot numbers are given by hand: 0 to 4 for the target and its components, 5 for data, 6
        // to 8 for the ray cast objects, 9 for the hit list, 10 to 12 for the colliders. Reusing a
        // slot would drop the reference that keeps its earlier object alive.
        objects[5] = data;
        data->position = Vector2{375, 667};
        system = Live<EventSystem>(6);
        raycaster = Live<PhysicsRaycaster>(7);
        raycaster->m_EventCamera = Live<Camera>(8);
        RaycasterManager::AddRaycaster(raycaster);
        hits = script::List<RaycastResult>::New();
        objects[9] = hits;
        for (int i = 0; i < 3; ++i)
            colliders[i] = Live<Transform>(10 + i);
        // The raycaster and the baseline both end in this one function pointer, so the cost of the
        // query itself is the same on each side.
        UI::PhysicsQueryCache::get_Singleton().raycast3DAll = &ThreeHits;
    }
    // Three hits, farthest first, in a fresh array as the engine's query gives.
    static script::ArrayOf<RaycastHit> ThreeHits(Ray ray, float, int32_t)
    {
        // The baseline sorts the returned array in place. If one array were shared between calls,
        // it would already be in order from the second iteration on.
        auto out = script::ArrayOf<RaycastHit>::New(3);
        for (int32_t i = 0; i < 3; ++i)
        {
            RaycastHit& h = out[i];
            // Gives 9, 6 and 3 for i = 0, 1 and 2, the reverse of the wanted order, so a sort has
            // the most work to do.
            h.m_Distance = 9.0f - 3.0f * float(i);
            h.m_Point = Vector3{ray.m_Origin.x, ray.m_Origin.y, h.m_Distance};
            h.m_Normal = Vector3{0, 0, -1};
            h.m_Collider = TheColliders()[i];
        }
        return out;
    }
    static Component** TheColliders();
    template <class T> T* Live(int slot)
    {
        T* o = static_cast<T*>(script::ObjectNewOrRaise(script::ClassOf<T>()));
        // The World's address gives the wrapper a non-null native pointer; no code in this
        // benchmark reads a field through it.
        o->m_NativePtr = this;
        objects[slot] = o;
        return o;
    }
    bool Click()
    {
        return EventDispatch::Execute<IPointerClickHandler>(target, data, &EventDispatch::dispatchPointerClick);
    }
    script::ArrayOf<script::Object*> objects; // keeps the scene alive
    GameObject* target = nullptr;
    BenchClick* first = nullptr;
    BenchClick* second = nullptr;
    PointerEventData* data = nullptr;
    EventSystem* system = nullptr;
    PhysicsRaycaster* raycaster = nullptr;
    script::List<RaycastResult>* hits = nullptr;
    Component* colliders[3] = {};
};

// A local static is built on first use, not while the benchmarks are being registered, so merely
// listing them starts no runtime.
World& TheWorld()
{
    static World w;
    return w;
}
// ThreeHits is a static function with no World at hand, so it fetches the colliders through
// TheWorld(). The query must therefore not run inside World's constructor, where it would re-enter
// the static's own initialisation.
Component** World::TheColliders()
{
    return TheWorld().colliders;
}

void BM_ExecuteClickOnFourComponents(benchmark::State& state)
{
    World& w = TheWorld();
    w.Click(); // warm: the pools hold their lists
    for (auto _ : state)
        benchmark::DoNotOptimize(w.Click());
    // One more dispatch is measured after the timed loop, so that reading the heap size adds
    // nothing to the timing.
    const size_t before = script::GCUsedHeapSize();
    w.Click();
    state.counters["dispatch_bytes"] = double(script::GCUsedHeapSize() - before);
}
BENCHMARK(BM_ExecuteClickOnFourComponents);

void BM_Baseline_TwoDirectHandlerCalls(benchmark::State& state)
{
    World& w = TheWorld();
    IPointerClickHandler* handlers[] = {w.first, w.second};
    // Lets the array escape, so the compiler can't assume which objects it holds and turn the
    // virtual calls into direct ones.
    benchmark::DoNotOptimize(handlers);
    for (auto _ : state)
    {
        handlers[0]->OnPointerClick(w.data);
        handlers[1]->OnPointerClick(w.data);
        // Forces the click counts out to memory in each iteration; otherwise the increments could
        // be merged across iterations.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_TwoDirectHandlerCalls);

void BM_RaycastAllOnePhysicsRaycaster(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
    {
        w.system->RaycastAll(w.data, w.hits);
        benchmark::DoNotOptimize(w.hits->get_Item(0).distance);
    }
}
BENCHMARK(BM_RaycastAllOnePhysicsRaycaster);

void BM_Baseline_PhysicsRaycastAllSorted(benchmark::State& state)
{
    World& w = TheWorld();
    Camera* camera = w.raycaster->m_EventCamera;
    for (auto _ : state)
    {
        const Ray ray = camera->ScreenPointToRay(Vector3{w.data->position.x, w.data->position.y, 0});
        // ThreeHits ignores the length and the mask, so the three getters add only the cost of
        // their own calls and don't change the hits.
        script::ArrayOf<RaycastHit> hits = UI::PhysicsQueryCache::get_Singleton().raycast3DAll(
            ray, camera->get_farClipPlane() - camera->get_nearClipPlane(), camera->get_cullingMask());
        // Insertion sort, nearest first: 9, 6, 3 becomes 6, 9, 3 in the first round, then 6, 3, 9
        // and 3, 6, 9 in the second, three swaps in all.
        for (int32_t i = 1; i < hits.Length(); ++i)
            for (int32_t j = i; j > 0 && hits[j - 1].m_Distance > hits[j].m_Distance; --j)
                std::swap(hits[j - 1], hits[j]);
        benchmark::DoNotOptimize(hits[0].m_Distance);
    }
}
BENCHMARK(BM_Baseline_PhysicsRaycastAllSorted);
} // namespace
