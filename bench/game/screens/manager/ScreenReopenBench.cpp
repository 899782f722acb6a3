// Reopening a parked stacked screen: OpenScreen and CloseScreen of a
// screen loaded before (its depth, the backdrop's place and fade, its tap
// handler, the shown step queued for the frame's end) against the two
// GameObject.SetActive calls that would show and hide it without the
// manager. The counter "allocations" is the heap allocations of one warm
// reopen and close (0 is the goal; the frame's end between them, where the
// engine resumes the shown steps' runner, is left out: the bench drives
// that resumption through the runtime's reflection, which boxes its
// result), "ratio" the paired time ratio.
#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "game/image/GameImage.h"
#include "game/screens/manager/ScreenDescriptor.h"
#include "game/screens/manager/UiPrefabCache.h"
#include "game/screens/manager/UiScreenManager.h"
#include "game/screens/widgets/SmallComponents.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "tests/support/game/FakeUnitScene.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UISprite.h"

namespace
{
// Counts requests, not live blocks: a free does not lower it, so a block that is made and released
// at once still shows.
std::atomic<int64_t> g_Allocations{0};
}
// These names rely on the linker's wrap option for malloc, calloc and realloc: calls to malloc
// arrive at __wrap_malloc, and __real_malloc is the C library's own. Without the option the
// __real_ names do not resolve.
extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void* __real_realloc(void* p, size_t size);
extern "C" void* __wrap_malloc(size_t size)
{
    // Relaxed order is enough, because only the total matters and no other data is published
    // through the counter.
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_malloc(size);
}
extern "C" void* __wrap_calloc(size_t count, size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_calloc(count, size);
}
extern "C" void* __wrap_realloc(void* p, size_t size)
{
    // Counts as one allocation even if the block is resized in place.
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_realloc(p, size);
}

namespace
{
using namespace zz::game;
using ZazavEngine::GameObject;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;
using Scene = game_test::FakeUnitScene;

class Descriptor final : public ScreenDescriptor
{
public:
    // The manager knows the screen by this key.
    std::string GetKey() override { return "Shop"; }
};

std::vector<script::Rooted<script::Object>> g_Roots;
// Routines that stopped at a yield, rooted here because StartRoutine is the only one to keep them
// for EndOfFrame.
std::vector<script::Rooted<script::Object>> g_Routines;
// The enabled flags of colliders and behaviours alike, keyed by object. An object that was never
// set reads as disabled, since the map's index operator inserts false.
std::map<ZazavEngine::Object*, bool> g_Enabled;

void LocalPosition(Transform* t, Vector3* v)
{
    *v = Scene::positions[t];
}
void SetLocalPosition(Transform* t, Vector3* v)
{
    Scene::positions[t] = *v;
}
int32_t FrameCount()
{
    // The frame number stands still, so anything the manager derives from it sees a single frame
    // for the whole run.
    return 1;
}
int32_t NoChildren(Transform*)
{
    return 0;
}
ZazavEngine::Component* GetComponentOf(GameObject* go, script::Object* type)
{
    return static_cast<ZazavEngine::Component*>(Scene::FindIn(go, type));
}
GameObject* g_Backdrop = nullptr;
GameObject* FindBackdrop(script::String*)
{
    return g_Backdrop;
}
int32_t UiLayer(script::String*)
{
    return 5;
}
ZazavEngine::Object* Clone(ZazavEngine::Object* original)
{
    // Cloning hands back the original, so the screen the manager opens is the very one Start
    // built. That is why Reopen can close w.screen without asking the manager for the instance.
    return original;
}
void SetParent(Transform* t, Transform* parent)
{
    Scene::SetParent(t, parent, 1);
}
void SetEnabled(ZazavEngine::Object* c, int32_t on)
{
    g_Enabled[c] = on != 0;
}
int32_t GetEnabled(ZazavEngine::Object* c)
{
    return g_Enabled[c] ? 1 : 0;
}
ZazavEngine::Coroutine* StartRoutine(ZazavEngine::MonoBehaviour*, script::Object* routine)
{
    // As in the engine, a routine runs up to its first yield as soon as it is started. One that
    // ends there has nothing left to resume and is not kept.
    script::IEnumerator e(routine);
    if (e.MoveNext())
        g_Routines.emplace_back(routine);
    return nullptr;
}
void EndOfFrame()
{
    // Routines stay in the list after they are resumed, so a runner that loops is stepped again at
    // each later frame's end without a new start. One that has finished just reports false.
    for (auto& r : g_Routines)
        script::IEnumerator(r.Get()).MoveNext();
}

struct World
{
    UiScreen* screen = nullptr;
    Descriptor* descriptor = nullptr;
};

World& Start()
{
    static World world;
    // The screen is set near the end of the setup, so a non-null one marks the world as built.
    // Both benchmarks share that world.
    if (world.screen != nullptr)
        return world;
    engine_api::AddEngineApiImageRegistrar();
    AddGameImageRegistrar();
    // Descriptor is a class of this bench, so script::New needs it described in an image of its
    // own, with ScreenDescriptor as parent. The name given here must match the one opened by
    // AssemblyOpen below.
    script::AddImageRegistrar("ScreenBench.dll", [](script::ImageBuilder& image)
                              { image.Class<Descriptor>("", "BenchDescriptor").Parent<ScreenDescriptor>(); });
    const char* argv[] = {""};
    InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
    script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
    script::AssemblyOpen(script::DomainGet(), "ScreenBench.dll");
    Scene::Install(&g_Roots);
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localPosition(ZazavEngine.Vector3&)", &LocalPosition);
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localPosition(ZazavEngine.Vector3&)",
                            &SetLocalPosition);
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localRotation(ZazavEngine.Quaternion&)",
                            &Scene::GetRotation);
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localRotation(ZazavEngine.Quaternion&)",
                            &Scene::SetRotation);
    script::AddInternalCall("ZazavEngine.Transform::get_childCount()", &NoChildren);
    script::AddInternalCall("ZazavEngine.Time::get_frameCount", &FrameCount);
    script::AddInternalCall("ZazavEngine.GameObject::GetComponent(System.Type)", &GetComponentOf);
    script::AddInternalCall("ZazavEngine.GameObject::Find(System.String)", &FindBackdrop);
    script::AddInternalCall("ZazavEngine.LayerMask::NameToLayer(System.String)", &UiLayer);
    script::AddInternalCall("ZazavEngine.Object::Internal_CloneSingle(ZazavEngine.Object)", &Clone);
    script::AddInternalCall("ZazavEngine.Transform::set_parentInternal(ZazavEngine.Transform)", &SetParent);
    // Colliders and behaviours share one pair of functions, since the map tells objects apart by
    // address.
    script::AddInternalCall("ZazavEngine.Collider::set_enabled(System.Boolean)", &SetEnabled);
    script::AddInternalCall("ZazavEngine.Collider::get_enabled()", &GetEnabled);
    script::AddInternalCall("ZazavEngine.Behaviour::set_enabled(System.Boolean)", &SetEnabled);
    script::AddInternalCall("ZazavEngine.Behaviour::get_enabled()", &GetEnabled);
    script::AddInternalCall("ZazavEngine.MonoBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)",
                            &StartRoutine);

    GameObject* root = Scene::NewObject("UiRoot");
    Scene::Child(root, UiRootAnchor::kContainerName);
    Scene::Add<UiRootAnchor>(root)->Register();
    // The backdrop and its sprite take their names from the manager's own constants, so a renamed
    // constant does not break the scene. FindBackdrop returns this object for whatever name is
    // asked.
    g_Backdrop = Scene::NewObject(UiScreenManager::kBackdropName);
    Scene::Add<zz::ui::UIPanel>(g_Backdrop);
    GameObject* sprite = Scene::Child(g_Backdrop, UiScreenManager::kBackdropSpriteName);
    Scene::Add<zz::ui::UISprite>(sprite)->Construct();
    Scene::Add<AlphaFader>(sprite);
    Scene::Add<zz::ui::UIButton>(sprite)->Construct();

    GameObject* go = Scene::NewObject("Shop");
    Scene::Add<zz::ui::UIPanel>(go);
    world.screen = Scene::Add<UiScreen>(go);
    world.screen->Awake();
    // The loader ignores the path and returns the prepared object, so the bench reads no files.
    // The lambda holds a plain pointer and relies on the scene to keep the object alive.
    UiPrefabCache::loadResource = [go](const std::string&) -> ZazavEngine::Object* { return go; };
    world.descriptor = script::New<Descriptor>();
    world.descriptor->ConstructDescriptor();
    // World holds only plain pointers, so the descriptor is rooted here for the rest of the run.
    g_Roots.emplace_back(world.descriptor);
    return world;
}

void Reopen(World& w)
{
    UiScreenManager* manager = UiScreenManager::GetUiScreenManager();
    manager->OpenScreen(w.descriptor);
    // The frame's end falls between opening and closing, so the queued shown step runs while the
    // screen is still open.
    EndOfFrame();
    manager->CloseScreen(w.screen);
}

void Toggle(World& w)
{
    GameObject* go = w.screen->get_gameObject();
    go->SetActive(true);
    go->SetActive(false);
}

void BM_ReopenParkedScreen(benchmark::State& state)
{
    World& w = Start();
    for (int i = 0; i < 8; ++i)
        Reopen(w); // warm: the first opening loads and registers the screen
    UiScreenManager* manager = UiScreenManager::GetUiScreenManager();
    // The count is taken in two parts so that EndOfFrame stays out. If opening moves the counter
    // from 100 to 103, the frame's end to 110 and closing to 112, the result is 3 + 2 = 5, not 12.
    int64_t before = g_Allocations.load();
    manager->OpenScreen(w.descriptor);
    int64_t allocations = g_Allocations.load() - before;
    EndOfFrame();
    before = g_Allocations.load();
    manager->CloseScreen(w.screen);
    allocations += g_Allocations.load() - before;
    // Unlike the allocation count above, the timed loop includes the frame's end, as does the
    // ratio below.
    for (auto _ : state)
        Reopen(w);
    state.counters["allocations"] = static_cast<double>(allocations);
    // Each side runs 200 rounds per sample, so that reading the clock weighs little against the
    // work. A ratio of 3 would mean a reopen costs three times the plain show and hide.
    state.counters["ratio"] = PairedRatio([&] { for (int i = 0; i < 200; ++i) Reopen(w); },
                                          [&] { for (int i = 0; i < 200; ++i) Toggle(w); }, 31);
}
BENCHMARK(BM_ReopenParkedScreen);

void BM_SetActiveTwice(benchmark::State& state)
{
    World& w = Start();
    for (auto _ : state)
        Toggle(w);
}
BENCHMARK(BM_SetActiveTwice);
} // namespace

BENCHMARK_MAIN();
