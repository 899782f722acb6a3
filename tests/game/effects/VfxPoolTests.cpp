// The visual effect pool over a fake engine scene, a recording asset cache
// and recording particle systems: spawning by name, template lookup and its
// warning, prewarming inside and outside the preloading window, release
// and parking, clearing, playback and both expiry paths, and bundles.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/effects/VfxInstance.h"
#include "game/effects/VfxPool.h"
#include "game/flow/GameTime.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeEffectsEngine.h"

namespace
{
using namespace zz::game;
using Engine = game_test::FakeEffectsEngine;
using Scene = game_test::FakeUnitScene;
using ZazavEngine::GameObject;
using ZazavEngine::Quaternion;
using ZazavEngine::Vector3;

// The stand-in particle system component: its duration is in the engine
// fake's duration map.
class FakeParticles : public ZazavEngine::MonoBehaviour
{
};

void RegisterEffectsTestClasses(script::ImageBuilder& image)
{
    image.Class<FakeParticles>("", "FakeParticles").Parent<ZazavEngine::MonoBehaviour>();
}

class RecordingParticles : public VfxParticleSystems
{
public:
    bool HasOwn(GameObject* go) override
    {
        return Scene::FindIn(go, script::ClassGetSystemType(script::ClassOf<FakeParticles>())) != nullptr;
    }
    float MaxDuration(GameObject* go) override
    {
        std::vector<script::Object*> found;
        Scene::Collect(go, script::ClassGetSystemType(script::ClassOf<FakeParticles>()), true, found);
        float longest = 0.0f;
        for (script::Object* c : found)
            longest = std::max(longest, Engine::durations[c]);
        return longest;
    }
    void Play(GameObject* go, float speed) override
    {
        calls.push_back("play " + Scene::names[go] + " " + std::to_string(speed));
    }
    void Stop(GameObject* go) override { calls.push_back("stop " + Scene::names[go]); }
    std::vector<std::string> calls;
};

class RecordingAssets : public VfxAssetCache
{
public:
    VfxResourceEntryPtr LoadResource(const std::string& key) override
    {
        loads.push_back(key);
        auto it = prefabs.find(key);
        if (it == prefabs.end())
            return nullptr;
        auto e = std::make_shared<VfxResourceEntry>();
        e->asset = it->second;
        e->key = key;
        return e;
    }
    void ForgetResource(const VfxResourceEntryPtr& e) override { forgotten.push_back(e->key); }
    void LoadBundle(const std::string& fullName, BundleLoaded done) override
    {
        bundleLoads.push_back(fullName);
        pending.push_back({fullName, std::move(done)});
    }
    void UnloadBundle(const VfxBundleRecordPtr&, bool all) override { unloads.push_back(all); }
    // Completes the oldest pending load with a record of the bundle object (or none).
    void Complete(ZazavEngine::AssetBundle* bundle)
    {
        auto p = pending.front();
        pending.erase(pending.begin());
        VfxBundleRecordPtr record;
        if (bundle != nullptr)
        {
            record = std::make_shared<VfxBundleRecord>();
            record->bundle = bundle;
        }
        p.second(record);
    }
    std::map<std::string, GameObject*> prefabs;
    std::vector<std::string> loads, forgotten, bundleLoads;
    std::vector<bool> unloads;
    std::vector<std::pair<std::string, BundleLoaded>> pending;
};

class RecordingListener : public IVfxListener
{
public:
    void OnVfxEnded(bool ended, VfxInstance* instance) override { calls.emplace_back(ended, instance); }
    ZazavEngine::Object* ListenerObject() override { return object; }
    std::vector<std::pair<bool, VfxInstance*>> calls;
    ZazavEngine::Object* object = nullptr; // the managed object it stands for, if any
};

void AwakeVfx(script::Object* c)
{
    if (script::ObjectGetClass(c) == script::ClassOf<VfxInstance>())
        static_cast<VfxInstance*>(c)->Awake();
}

class VfxPoolTest : public game_test::GameTestWorld
{
protected:
    static void SetUpTestSuite() { UseTestImage(&RegisterEffectsTestClasses); }
    void SetUp() override
    {
        GameTestWorld::SetUp();
        Engine::Install(&roots);
        Engine::onAdded = &AwakeVfx;
        VfxServices::Install(&assets, &particles);
        VfxInstance::Enabled = true;
        VfxTemplate::Preloading = false;
        GameTime::GetSimTime().tick = 0;
        pool = VfxPool::get_Instance();
        game_test::Log().clear();
    }
    void TearDown() override
    {
        VfxPool::DestroyInstance();
        VfxServices::Install(nullptr, nullptr);
        roots.clear();
        GameTestWorld::TearDown();
    }
    // A prefab under its pool key, with a particle system of a duration.
    GameObject* Prefab(const std::string& name, float duration, bool particles = true)
    {
        GameObject* go = Scene::NewObject(name);
        Engine::localPositions[Scene::transformOf[go]] = Vector3{0, 1, 0};
        if (particles)
        {
            auto* ps = Scene::Add<FakeParticles>(go);
            Engine::durations[ps] = duration;
        }
        assets.prefabs[std::string(VfxPool::kKeyPrefix) + name] = go;
        return go;
    }
    bool Alive(script::Object* o) { return static_cast<ZazavEngine::Object*>(o)->m_NativePtr != nullptr; }
    VfxInstance* Spawn(const std::string& name, IVfxListener* listener = nullptr, float speed = 1.0f)
    {
        return pool->Spawn(name, listener, Vector3{1, 0, 0}, Quaternion{0, 0, 0, 1}, speed);
    }
    int Warnings() { return game_test::CountLog(2); }

    RecordingAssets assets;
    RecordingParticles particles;
    VfxPool* pool = nullptr;
    std::vector<script::Rooted<script::Object>> roots;
};

TEST_F(VfxPoolTest, NoSpawnWithoutANameOrWhileEffectsAreOff)
{
    Prefab("spark", 1.0f);
    EXPECT_EQ(Spawn(""), nullptr);
    VfxInstance::Enabled = false;
    EXPECT_EQ(Spawn("spark"), nullptr);
    pool->Prewarm("spark", 2);
    EXPECT_TRUE(assets.loads.empty());
    EXPECT_EQ(Spawn("missing"), nullptr); // still off: no lookup either
    EXPECT_TRUE(assets.loads.empty());
    VfxInstance::Enabled = true;
    EXPECT_EQ(Spawn("missing"), nullptr);
    EXPECT_EQ(assets.loads, std::vector<std::string>{"Vfx/missing"});
}

TEST_F(VfxPoolTest, TheFirstLookupWarnsAndLoadsTheSecondFindsTheSameTemplate)
{
    Prefab("spark", 1.0f);
    VfxTemplate* t = pool->GetTemplate("spark", false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Warnings(), 1);
    EXPECT_EQ(pool->GetTemplate("spark", false), t);
    EXPECT_EQ(Warnings(), 1);
    EXPECT_EQ(assets.loads.size(), 1u);
    Prefab("smoke", 1.0f);
    EXPECT_NE(pool->GetTemplate("smoke", true), nullptr);
    EXPECT_EQ(Warnings(), 1);
    EXPECT_EQ(VfxPool::Keys(), (std::vector<std::string>{"Vfx/spark", "Vfx/smoke"}));
}

TEST_F(VfxPoolTest, WithoutAnAssetCacheShippedPrefabsLoadByTheirKeyOnce)
{
    VfxServices::Install(nullptr, &particles);
    GameObject* prefab = Prefab("spark", 1.0f);
    Engine::resources["Vfx/spark"] = prefab;
    ASSERT_NE(Spawn("spark"), nullptr);
    ASSERT_NE(Spawn("spark"), nullptr);
    EXPECT_EQ(Spawn("absent"), nullptr);
    EXPECT_EQ(Engine::resourceLoads, (std::vector<std::string>{"Vfx/spark", "Vfx/absent"}));
    EXPECT_TRUE(assets.loads.empty());
    // A cleared pool forgets its entries: the next spawn loads again.
    pool->ClearAll();
    EXPECT_NE(Spawn("spark"), nullptr);
    EXPECT_EQ(Engine::resourceLoads, (std::vector<std::string>{"Vfx/spark", "Vfx/absent", "Vfx/spark"}));
}

TEST_F(VfxPoolTest, SpawnPlacesPlaysAndTracksTheObject)
{
    GameObject* prefab = Prefab("spark", 1.5f);
    GameObject* child = Scene::Child(prefab, VfxTemplate::kNamedChild);
    (void)child;
    GameObject* parent = Scene::NewObject("holder");
    GameTime::GetSimTime().tick = 30;
    VfxInstance* v = pool->SpawnUnder("spark", parent, nullptr, Vector3{1, 2, 3}, 2.0f);
    ASSERT_NE(v, nullptr);
    GameObject* obj = v->get_gameObject();
    auto* t = Scene::transformOf[obj];
    EXPECT_EQ(Scene::parents[t], Scene::transformOf[parent]);
    EXPECT_EQ(Engine::localPositions[t], (Vector3{1, 3, 3}));
    auto* named = Scene::children[{t, VfxTemplate::kNamedChild}];
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(Scene::layers[Scene::objectOf[named]], 16);
    EXPECT_TRUE(Scene::active[obj]);
    EXPECT_EQ(particles.calls, std::vector<std::string>{"play spark(Clone) 2.000000"});
    EXPECT_EQ(v->GetSpawnTick(), 30);
    VfxTemplate* templ = pool->GetTemplate("spark", true);
    EXPECT_EQ(templ->GetInUse(), std::vector<GameObject*>{obj});
    EXPECT_FLOAT_EQ(templ->GetDuration(), 1.5f);
    ASSERT_EQ(Engine::routines.size(), 1u);
    EXPECT_NE(pool->GetRunner(), nullptr);
}

TEST_F(VfxPoolTest, ExpiryByRoutineAndBySimulationTick)
{
    Prefab("spark", 1.5f);
    RecordingListener listener;
    GameTime::GetSimTime().tick = 10;
    VfxInstance* v = Spawn("spark", &listener, 2.0f);
    ASSERT_NE(v, nullptr);
    VfxTemplate* templ = v->GetTemplate();
    // The per-frame check: not at spawnTick + 90, once past it.
    GameTime::GetSimTime().tick = 100;
    v->Update();
    EXPECT_EQ(templ->GetInUse().size(), 1u);
    GameTime::GetSimTime().tick = 101;
    v->Update();
    EXPECT_TRUE(templ->GetInUse().empty());
    EXPECT_EQ(templ->GetFree().size(), 1u);
    EXPECT_FALSE(Scene::active[v->get_gameObject()]);
    EXPECT_EQ(Scene::parents[Scene::transformOf[v->get_gameObject()]], Scene::transformOf[pool->GetRoot()]);
    EXPECT_EQ(v->GetSpawnTick(), -1);
    // The routine waits the duration in engine time, then releases again
    // (no change) and tells the listener.
    script::IEnumerator routine(Engine::routines[0]);
    ASSERT_TRUE(routine.MoveNext());
    auto* wait = static_cast<ZazavEngine::WaitForSeconds*>(routine.Current());
    EXPECT_FLOAT_EQ(wait->m_Seconds, 1.5f);
    EXPECT_FALSE(routine.MoveNext());
    EXPECT_EQ(templ->GetFree().size(), 1u);
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0], std::make_pair(false, v));
}

TEST_F(VfxPoolTest, ARoutineTellsAManagedListenerOnlyWhileItLives)
{
    Prefab("spark", 1.0f);
    RecordingListener kept, gone;
    kept.object = Scene::NewObject("kept spawner");
    gone.object = Scene::NewObject("gone spawner");
    VfxInstance* first = Spawn("spark", &kept);
    VfxInstance* second = Spawn("spark", &gone);
    ASSERT_EQ(Engine::routines.size(), 2u);
    Scene::Destroy(gone.object); // its model went while the effect played
    for (script::Object* r : Engine::routines)
    {
        script::IEnumerator routine(r);
        ASSERT_TRUE(routine.MoveNext());
        EXPECT_FALSE(routine.MoveNext());
    }
    EXPECT_EQ(kept.calls, (std::vector<std::pair<bool, VfxInstance*>>{{false, first}}));
    EXPECT_TRUE(gone.calls.empty());
    EXPECT_EQ(second->GetSpawnTick(), -1); // returned all the same
}

TEST_F(VfxPoolTest, ATickResetBelowTheSpawnTickReleasesAtTheNextFrame)
{
    Prefab("spark", 1.0f);
    GameTime::GetSimTime().tick = 500;
    VfxInstance* v = Spawn("spark");
    GameTime::GetSimTime().tick = 3;
    v->Update();
    EXPECT_EQ(v->GetTemplate()->GetFree().size(), 1u);
}

TEST_F(VfxPoolTest, ReleasingTwiceLeavesOneFreeEntryAndTheFreeListIsReusedOldestFirst)
{
    Prefab("spark", 1.0f);
    VfxInstance* a = Spawn("spark");
    VfxInstance* b = Spawn("spark");
    ASSERT_NE(a->get_gameObject(), b->get_gameObject());
    VfxTemplate* templ = a->GetTemplate();
    a->Release();
    a->Release();
    EXPECT_EQ(templ->GetFree().size(), 1u);
    b->Release();
    EXPECT_EQ(templ->GetFree(), (std::vector<GameObject*>{a->get_gameObject(), b->get_gameObject()}));
    VfxInstance* again = Spawn("spark");
    EXPECT_EQ(again, a);
    EXPECT_TRUE(Scene::active[a->get_gameObject()]);
    EXPECT_EQ(Scene::parents.count(Scene::transformOf[a->get_gameObject()]), 0u);
}

TEST_F(VfxPoolTest, PrewarmFillsTheFreeListOnlyWhilePreloading)
{
    Prefab("spark", 1.0f);
    pool->Prewarm("spark", 3);
    VfxTemplate* templ = pool->GetTemplate("spark", true);
    ASSERT_NE(templ, nullptr);
    EXPECT_EQ(Warnings(), 0);
    EXPECT_TRUE(templ->GetFree().empty());
    Spawn("spark"); // one in use
    VfxTemplate::Preloading = true;
    EXPECT_FLOAT_EQ(templ->GetDuration(), 0.0f);
    EXPECT_TRUE(pool->PrewarmPath("spark"));
    EXPECT_TRUE(templ->GetFree().empty()); // the preload count defaults to 1
    pool->Prewarm("spark", 3);
    EXPECT_EQ(templ->GetFree().size(), 2u);
    for (GameObject* parked : templ->GetFree())
        EXPECT_FALSE(Scene::active[parked]);
    // While preloading, acquiring clones instead of reusing.
    GameObject* fresh = templ->Acquire();
    EXPECT_EQ(templ->GetFree().size(), 2u);
    EXPECT_NE(fresh, templ->GetFree()[0]);
    VfxTemplate::Preloading = false;
    EXPECT_FLOAT_EQ(templ->GetDuration(), 1.0f);
}

TEST_F(VfxPoolTest, ClearAllDestroysEverythingAndTheNextSpawnReloads)
{
    Prefab("spark", 1.0f);
    VfxInstance* a = Spawn("spark");
    VfxInstance* b = Spawn("spark");
    b->Release();
    VfxRunner* runner = pool->GetRunner();
    ASSERT_NE(runner, nullptr);
    pool->ClearAll();
    EXPECT_FALSE(Alive(a->get_gameObject()));
    EXPECT_FALSE(Alive(b->get_gameObject()));
    EXPECT_FALSE(Alive(runner));
    EXPECT_EQ(assets.forgotten, std::vector<std::string>{"Vfx/spark"});
    EXPECT_TRUE(VfxPool::Keys().empty());
    VfxInstance* c = Spawn("spark");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(assets.loads.size(), 2u);
    EXPECT_NE(pool->GetRunner(), nullptr);
    EXPECT_NE(pool->GetRunner(), runner);
}

TEST_F(VfxPoolTest, AnObjectDestroyedWithItsSceneStaysInUseUntilItsTemplateUnloads)
{
    Prefab("spark", 1.0f);
    GameObject* holder = Scene::NewObject("scene object");
    VfxInstance* v = pool->SpawnUnder("spark", holder, nullptr, Vector3{}, 1.0f);
    ASSERT_NE(v, nullptr);
    VfxTemplate* templ = v->GetTemplate();
    Engine::Destroy(v->get_gameObject(), 0.0f); // gone with the scene
    EXPECT_EQ(templ->GetInUse().size(), 1u);
    // The routine finds it gone and ends without a word; the next spawn clones.
    script::IEnumerator routine(Engine::routines[0]);
    routine.MoveNext();
    EXPECT_FALSE(routine.MoveNext());
    EXPECT_NE(Spawn("spark"), nullptr);
    EXPECT_EQ(templ->GetInUse().size(), 2u);
    pool->ClearAll();
    EXPECT_EQ(std::count(Engine::destroyed.begin(), Engine::destroyed.end(), v->get_gameObject()), 1); // not again
}

TEST_F(VfxPoolTest, AnEffectWithoutParticlesHasNoDurationAndNoRoutine)
{
    Prefab("flat", 0.0f, false);
    GameTime::GetSimTime().tick = 5;
    VfxInstance* v = Spawn("flat");
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v->GetTemplate()->GetDuration(), 0.0f);
    EXPECT_TRUE(Engine::routines.empty());
    EXPECT_TRUE(particles.calls.empty());
    EXPECT_TRUE(Scene::active[v->get_gameObject()]);
    // Its check measures from the tick it still holds (0 when fresh).
    v->Update();
    EXPECT_EQ(v->GetTemplate()->GetFree().size(), 1u);
}

TEST_F(VfxPoolTest, AnInstancePlayedWhileEffectsAreOffStaysInactive)
{
    Prefab("spark", 1.0f);
    VfxTemplate* templ = pool->GetTemplate("spark", true);
    VfxInstance::Enabled = false;
    VfxInstance* v = templ->Spawn(nullptr, nullptr, Vector3{}, Quaternion{0, 0, 0, 1}, 1.0f);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(Scene::active[v->get_gameObject()]);
}

// --- bundles -------------------------------------------------------------------

class VfxBundleTest : public VfxPoolTest
{
protected:
    // A bundle whose index maps the names to paths of prefabs it holds.
    ZazavEngine::AssetBundle* Bundle(const std::vector<std::pair<std::string, GameObject*>>& effects)
    {
        auto* bundle = script::New<ZazavEngine::AssetBundle>();
        Scene::Keep(bundle);
        auto* index = script::New<EffectBundleIndex>();
        Scene::Keep(index);
        index->m_Paths = script::ArrayOf<script::String*>::New(int32_t(effects.size()));
        index->m_Names = script::ArrayOf<script::String*>::New(int32_t(effects.size()));
        for (size_t i = 0; i < effects.size(); ++i)
        {
            std::string path = "fx/" + std::to_string(i) + ".prefab";
            index->m_Paths[int32_t(i)] = script::StringNew(path.c_str());
            index->m_Names[int32_t(i)] = script::StringNew(effects[i].first.c_str());
            Engine::bundleAssets[{bundle, path}] = effects[i].second;
        }
        Engine::mainAssets[bundle] = index;
        return bundle;
    }
    GameObject* Loose(const std::string& name)
    {
        GameObject* go = Scene::NewObject(name);
        auto* ps = Scene::Add<FakeParticles>(go);
        Engine::durations[ps] = 1.0f;
        return go;
    }
};

TEST_F(VfxBundleTest, ARecordedBundleCallsItsCompletionAtOnce)
{
    std::vector<std::string> done;
    pool->LoadBundle("level", [&](const std::string& n) { done.push_back(n); });
    EXPECT_EQ(assets.bundleLoads, std::vector<std::string>{"Vfx/level"});
    // A second load while the first is in flight loads again.
    pool->LoadBundle("level", [&](const std::string& n) { done.push_back(n + "2"); });
    EXPECT_EQ(assets.bundleLoads.size(), 2u);
    ZazavEngine::AssetBundle* bundle = Bundle({{"a", Loose("a")}});
    assets.Complete(bundle);
    assets.Complete(bundle);
    EXPECT_EQ(done, (std::vector<std::string>{"level", "level2"}));
    EXPECT_EQ(pool->GetBundles().size(), 1u);
    pool->LoadBundle("level", [&](const std::string& n) { done.push_back(n + "3"); });
    EXPECT_EQ(assets.bundleLoads.size(), 2u);
    EXPECT_EQ(done.back(), "level3");
    // A failed load records nothing and calls nobody.
    pool->LoadBundle("other", [&](const std::string& n) { done.push_back(n); });
    assets.Complete(nullptr);
    EXPECT_EQ(done.size(), 3u);
    EXPECT_EQ(pool->FindBundle("other"), nullptr);
}

TEST_F(VfxBundleTest, TheBundleLoadedFirstSuppliesANameBothIndex)
{
    GameObject* first = Loose("first");
    GameObject* second = Loose("second");
    pool->LoadBundle("one", nullptr);
    pool->LoadBundle("two", nullptr);
    assets.Complete(Bundle({{"fx", first}}));
    assets.Complete(Bundle({{"other", Loose("x")}, {"fx", second}}));
    VfxTemplate* t = pool->GetTemplate("fx", true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetPrefab(), first);
    EXPECT_NE(pool->GetTemplate("other", true), nullptr); // the later bundle's own name
    EXPECT_EQ(pool->GetTemplate("nowhere", true), nullptr);
    pool->ClearAll();
    EXPECT_EQ(assets.unloads, (std::vector<bool>{true, true}));
    EXPECT_TRUE(pool->GetBundles().empty());
}

TEST_F(VfxBundleTest, SpecialShaderPartsFollowTheSettingUntilThePoolIsReloaded)
{
    static bool setting = false;
    VfxServices::shaderEffects = [] { return setting; };
    GameObject* prefab = Loose("burst");
    GameObject* glow = Scene::Child(prefab, "glow");
    auto* renderer = Scene::Add<ZazavEngine::Renderer>(glow);
    auto* material = script::New<ZazavEngine::Material>();
    Scene::Keep(material);
    auto* shader = script::New<ZazavEngine::Shader>();
    Scene::Keep(shader);
    Scene::names[shader] = VfxBundle::kSpecialShader;
    Engine::sharedMaterials[renderer] = material;
    Engine::shaders[material] = shader;
    auto glowActive = [](VfxInstance* v)
    {
        auto* child = Scene::children[{Scene::transformOf[v->get_gameObject()], "glow"}];
        return Scene::active[Scene::objectOf[child]];
    };
    auto load = [&]
    {
        pool->LoadBundle("fx", nullptr);
        assets.Complete(Bundle({{"burst", prefab}}));
    };
    load();
    for (int i = 0; i < 2; ++i)
    {
        VfxInstance* v = Spawn("burst");
        ASSERT_NE(v, nullptr);
        EXPECT_FALSE(glowActive(v));
    }
    setting = true;
    VfxInstance* still = Spawn("burst");
    EXPECT_FALSE(glowActive(still));
    pool->ClearAll();
    load();
    VfxInstance* shown = Spawn("burst");
    EXPECT_TRUE(glowActive(shown));
    VfxServices::shaderEffects = nullptr;
}

} // namespace
