/*
 * Gives the screen manager a scene to run in without the engine. SetUp points the engine's
 * internal calls at the small functions below, hooks the prefab cache's loader and builds the UI
 * root and the backdrop; TearDown takes the hooks out again. A test adds prefabs by key before it
 * opens them, and a clone hands back that same object, so the test can inspect the very screen the
 * manager works on. Started routines wait in a shared list until EndOfFrame steps them. The
 * replaced calls are plain functions, so what they record lives in globals and static members.
 */
#include "tests/game/screens/manager/ScreenWorld.h"

#include "engine-api/Transform.h"
#include "game/screens/manager/UiPrefabCache.h"
#include "game/screens/widgets/SmallComponents.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UISprite.h"

namespace screen_test
{
using namespace zz::game;
using ZazavEngine::Transform;
using Scene = game_test::FakeUnitScene;

namespace
{
// Only NestedPanel fills this. SetParent does not, so a screen moved under the container is not
// counted among its children here.
std::map<Transform*, std::vector<Transform*>> g_Order;
std::vector<script::Rooted<script::Object>> g_Routines;

int32_t ChildCount(Transform* t)
{
    return static_cast<int32_t>(g_Order[t].size());
}
Transform* ChildAt(Transform* t, int32_t i)
{
    // An index out of range, negative ones included, throws instead of reading past the list.
    return g_Order[t].at(static_cast<size_t>(i));
}
ZazavEngine::Component* GetComponentOf(ZazavEngine::GameObject* go, script::Object* type)
{
    return static_cast<ZazavEngine::Component*>(Scene::FindIn(go, type));
}
ZazavEngine::GameObject* FindByName(script::String* name)
{
    const std::string wanted = Scene::Text(name);
    // Names may also belong to things other than live game objects. An entry counts only if it has
    // a transform that maps back to it and its native pointer is still set. The count checks come
    // first so that the lookups add no empty entries.
    for (auto& [object, text] : Scene::names)
        if (text == wanted && Scene::transformOf.count(object) && Scene::objectOf.count(Scene::transformOf[object]) &&
            Scene::objectOf[Scene::transformOf[object]] == object &&
            static_cast<ZazavEngine::Object*>(object)->m_NativePtr != nullptr)
            return static_cast<ZazavEngine::GameObject*>(object);
    return nullptr;
}
int32_t UiLayer(script::String*)
{
    return 5;
}
// The prefab is the instance: each key is made once by the test.
ZazavEngine::Object* Clone(ZazavEngine::Object* original)
{
    return original;
}
void Destroy(ZazavEngine::Object* o, float)
{
    // The name is taken before the object is destroyed. The delay is ignored: everything goes at
    // once.
    ScreenWorld::destroyed.push_back(Scene::names[o]);
    Scene::Destroy(o);
}
void Unload(ZazavEngine::Object*) {}
void SetColliderEnabled(ZazavEngine::Object* c, int32_t on)
{
    ScreenWorld::colliders[c] = on != 0;
}
int32_t ColliderEnabled(ZazavEngine::Object* c)
{
    // A collider that was never set reads as off, because the map lookup creates a false entry.
    return ScreenWorld::colliders[c] ? 1 : 0;
}
void SetParent(Transform* t, Transform* parent)
{
    Scene::SetParent(t, parent, 1);
}
// The engine runs a started routine to its first yield at once.
ZazavEngine::Coroutine* StartRoutine(ZazavEngine::MonoBehaviour*, script::Object* routine)
{
    script::IEnumerator e(routine);
    // A routine that ends in its first step is not stored, so EndOfFrame never sees it.
    if (e.MoveNext())
        g_Routines.emplace_back(routine);
    return nullptr;
}

void RegisterDescriptor(script::ImageBuilder& image)
{
    image.Class<TestDescriptor>("", "TestDescriptor").Parent<ScreenDescriptor>();
}
} // namespace

void ScreenWorld::SetUp()
{
    UseTestImage(&RegisterDescriptor);
    LayoutWorld::SetUp();
    // These outlive the fixture, so each test has to empty them or it would see the transforms,
    // routines and counts of the one before.
    g_Order.clear();
    g_Routines.clear();
    prefabs.clear();
    loads = 0;
    destroyed.clear();
    script::AddInternalCall("ZazavEngine.GameObject::GetComponent(System.Type)", &GetComponentOf);
    script::AddInternalCall("ZazavEngine.Transform::get_childCount()", &ChildCount);
    script::AddInternalCall("ZazavEngine.Transform::GetChild(System.Int32)", &ChildAt);
    script::AddInternalCall("ZazavEngine.GameObject::Find(System.String)", &FindByName);
    script::AddInternalCall("ZazavEngine.LayerMask::NameToLayer(System.String)", &UiLayer);
    script::AddInternalCall("ZazavEngine.Object::Internal_CloneSingle(ZazavEngine.Object)", &Clone);
    script::AddInternalCall("ZazavEngine.Object::Destroy(ZazavEngine.Object,System.Single)", &Destroy);
    script::AddInternalCall("ZazavEngine.Resources::UnloadAsset(ZazavEngine.Object)", &Unload);
    script::AddInternalCall("ZazavEngine.Transform::set_parentInternal(ZazavEngine.Transform)", &SetParent);
    script::AddInternalCall("ZazavEngine.Collider::set_enabled(System.Boolean)", &SetColliderEnabled);
    script::AddInternalCall("ZazavEngine.Collider::get_enabled()", &ColliderEnabled);
    colliders.clear();
    script::AddInternalCall("ZazavEngine.MonoBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)",
                            &StartRoutine);
    // The reporter is a member of this fixture, so TearDown must put the previous one back before
    // the fixture goes.
    previousReporter = CrashReporting::Set(&crash);
    UiPrefabCache::loadResource = [this](const std::string& path) -> ZazavEngine::Object*
    {
        // Counts attempts, not successes: a missing key costs two, one for the prefixed path and
        // one for the bare key.
        ++loads;
        // Finding the prefix at position 0 means the path starts with it. It is cut off, so both
        // forms of a path reach the same entry.
        const std::string key = path.rfind(UiPrefabCache::kScreenPrefix, 0) == 0
                                    ? path.substr(std::string(UiPrefabCache::kScreenPrefix).size())
                                    : path;
        auto it = prefabs.find(key);
        return it != prefabs.end() ? it->second->get_gameObject() : nullptr;
    };

    manager = Manager::GetUiScreenManager();
    GameObject* root = Scene::NewObject("UiRoot");
    container = Scene::Child(root, UiRootAnchor::kContainerName);
    Scene::Add<UiRootAnchor>(root)->Register();

    backdrop = Scene::NewObject(Manager::kBackdropName);
    Scene::Add<zz::ui::UIPanel>(backdrop);
    backdropSprite = Widget<zz::ui::UISprite>(Manager::kBackdropSpriteName, backdrop);
    Scene::Add<AlphaFader>(backdropSprite->get_gameObject());
    backdropButton = Scene::Add<zz::ui::UIButton>(backdropSprite->get_gameObject());
    backdropButton->Construct();
    // Starts hidden, so a test that finds it shown knows the manager did it.
    Scene::active[backdropSprite->get_gameObject()] = false;
}

void ScreenWorld::TearDown()
{
    Manager::ResetForTests();
    UiPrefabCache::GetUiPrefabCache()->Clear();
    // The loader captured this fixture and must not be left behind after the test.
    UiPrefabCache::loadResource = nullptr;
    CrashReporting::Set(previousReporter);
    g_Routines.clear();
    LayoutWorld::TearDown();
}

void ScreenWorld::AddPrefab(const std::string& key, PrefabSetup setup)
{
    GameObject* go = Scene::NewObject("prefab of " + key);
    if (setup.panel)
        Scene::Add<zz::ui::UIPanel>(go);
    UiScreen* screen = Scene::Add<UiScreen>(go);
    screen->baseDepth = setup.baseDepth;
    screen->Awake();
    // Starts inactive, so Active(key) turns true only once the screen has been shown.
    Scene::active[go] = false;
    prefabs[key] = screen;
}

zz::ui::UIPanel* ScreenWorld::NestedPanel(const std::string& key, int levels)
{
    // The key must have been added before, as an unknown one yields a null screen. With levels =
    // 2, level0 goes under the root, level1 under level0, and the panel sits on level1; with 0 it
    // sits on the root itself.
    GameObject* parent = prefabs[key]->get_gameObject();
    for (int i = 0; i < levels; ++i)
    {
        GameObject* child = Scene::Child(parent, "level" + std::to_string(i));
        // Without this entry, code walking down through the child count would not reach the new
        // object.
        g_Order[Scene::transformOf[parent]].push_back(Scene::transformOf[child]);
        parent = child;
    }
    return Scene::Add<zz::ui::UIPanel>(parent);
}

zz::ui::UIPanel* ScreenWorld::PanelOf(const std::string& key)
{
    return static_cast<zz::ui::UIPanel*>(
        Scene::FindIn(prefabs[key]->get_gameObject(), script::ClassGetSystemType(script::ClassOf<zz::ui::UIPanel>())));
}

int32_t ScreenWorld::DepthOf(const std::string& key)
{
    return PanelOf(key)->depth;
}

float ScreenWorld::ZOf(const std::string& key)
{
    return Position(prefabs[key]).z;
}

bool ScreenWorld::Active(const std::string& key)
{
    // Reads the object's own flag only; an inactive parent does not show here.
    return Scene::active[prefabs[key]->get_gameObject()];
}

void ScreenWorld::EndOfFrame()
{
    // One step of each waiting routine; those that end are dropped.
    auto routines = std::move(g_Routines);
    // The waiting list is emptied before any step runs, because a step may start another routine,
    // which StartRoutine appends here. That one waits for the next call and does not disturb the
    // loop.
    g_Routines.clear();
    for (auto& r : routines)
    {
        script::IEnumerator e(r.Get());
        if (e.MoveNext())
            g_Routines.push_back(r);
    }
}

TestDescriptor* ScreenWorld::Descriptor(const std::string& key)
{
    auto* d = script::New<TestDescriptor>();
    d->ConstructDescriptor();
    d->key = key;
    // Keeps a hold on the descriptor while the test uses the bare pointer.
    keep.emplace_back(d);
    return d;
}

std::vector<std::string> ScreenWorld::Warnings() const
{
    std::vector<std::string> out;
    // The order of logging is kept, so tests can compare the first or the last warning.
    for (const auto& entry : game_test::Log())
        if (entry.type == 2)
            out.push_back(entry.text);
    return out;
}
} // namespace screen_test
