/*
 * Builds small worlds of fake objects, runs CollectUnusedAssets on them and checks by instance id
 * which objects are still registered. The fixture registers the fake classes, catches the console
 * text and installs a clock with fixed steps, then takes all of this down after each test. Object
 * references reach the collection through VirtualRedirectTransfer. Script references come from a
 * hook table that walks plain ScriptingObject graphs built by the test. That table reads its state
 * through g_Fake, so a test points g_Fake at its own ScriptingFake before a collection can call
 * the hooks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Player/BatchDelete.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Player/UnloadUnusedAssets.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scenes/ZazavScene.h"
#include "Runtime/Transform/Transform.h"
#include "platform/clock/Clock.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

// The managed objects of the script runtime stand-in: a native id (0 for
// none) and the references of their fields.
struct ScriptingObject
{
    // An object with id 0 is not reported to the collection, but Reach still goes through its
    // fields. The struct stays outside the anonymous namespace because the hook signatures name
    // this same global type. The field pointers own nothing: the tests keep the objects as locals.
    int32_t nativeID = 0;
    std::vector<ScriptingObject*> fields;
};

namespace
{
// ---------------------------------------------------------------------------
// Stand-in classes

// An asset with one reference; its remap may run a scripted action (a visit
// that loads something).
class FakeAsset : public EditorExtension
{
    DECLARE_OBJECT_CLASS(FakeAsset)
public:
    using EditorExtension::EditorExtension;
    PPtr<Object> reference;
    std::function<void()> onVisit;
    void VirtualRedirectTransfer(RemapReferencesTransfer& transfer) override
    {
        // Runs before the reference is handed over, so an action that creates an object does so in
        // the middle of the marking phase.
        if (onVisit)
            onVisit();
        transfer.Transfer(reference, "m_Reference");
    }
};

// A class whose references are never followed.
class FakeTexture2D : public FakeAsset
{
    // Inherits the reference and onVisit, so a test can give it both and then show that neither
    // was used. What sets it apart is its registration in SetUp, as "Texture2D" with id 28.
    DECLARE_OBJECT_CLASS(FakeTexture2D)
public:
    using FakeAsset::FakeAsset;
};

// A component with one asset reference (a renderer and its material).
class FakeRenderer : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(FakeRenderer)
public:
    using Zazav::Component::Component;
    PPtr<Object> material;
    void VirtualRedirectTransfer(RemapReferencesTransfer& transfer) override
    {
        // The base call passes on whatever the component itself refers to; an override without it
        // would hand over the material alone.
        Zazav::Component::VirtualRedirectTransfer(transfer);
        transfer.Transfer(material, "m_Material");
    }
};

// The script component (id 114): a serialized reference plus its managed side.
class FakeMonoBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(FakeMonoBehaviour)
public:
    using Behaviour::Behaviour;
    PPtr<Object> serialized;
    // Held as a plain instance id, not a PPtr, and not transferred below: the collection learns of
    // the script asset only through the hook that returns this value.
    int32_t script = 0;
    // Null means no managed side. The prepare hook in kScriptingHooks then returns false for this
    // component.
    ScriptingObject* instance = nullptr;
    std::vector<ScriptingObject*> coroutines;
    void VirtualRedirectTransfer(RemapReferencesTransfer& transfer) override
    {
        Behaviour::VirtualRedirectTransfer(transfer);
        transfer.Transfer(serialized, "m_Serialized");
    }
};

// Persistent and without hide flags in its test, so its survival there comes from the manager slot
// it is put in and not from a flag.
class FakeManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(FakeManager)
public:
    using GlobalGameManager::GlobalGameManager;
    PPtr<Object> reference;
    void VirtualRedirectTransfer(RemapReferencesTransfer& transfer) override
    {
        transfer.Transfer(reference, "m_Reference");
    }
};

// ---------------------------------------------------------------------------
// Console capture and a clock that moves a quarter second per reading

std::string g_Console;
// Text is appended, so several collections in one test add up in g_Console until the next SetUp
// clears it. One call keeps at most 1023 characters, since vsnprintf cuts the rest and ends the
// buffer with a zero.
bool CaptureConsole(int, const char* format, va_list args)
{
    char buffer[1024];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_Console += buffer;
    return false;
}

class SteppingClock final : public Clock
{
public:
    // Advances first and then returns: the first reading is 100.25, the second 100.5. A quarter is
    // exact in binary floating point, so the difference of two readings has no rounding error, and
    // a measured time simply counts the readings in between.
    double Now() override { return m_Now += 0.25; }

private:
    double m_Now = 100.0;
};

// ---------------------------------------------------------------------------
// The script runtime stand-in

struct FakeWalk
{
    // The callback and its userData are stored with the walk because the later hooks receive
    // nothing but the walk pointer.
    ScriptingReachabilityBatch batch;
    void* userData;
    std::set<ScriptingObject*> seen;
};

struct ScriptingFake
{
    // Roots of the fake script heap, visited by the statics hook. The pointers are borrowed from
    // the test body.
    std::vector<ScriptingObject*> statics;
    // Order in which the begin, statics and end hooks ran. Comparing the whole list catches a
    // missing, repeated or misplaced call.
    std::vector<std::string> events;
    size_t capacity = 0;
    // Prepared behaviours and whether each was still registered then.
    std::vector<std::pair<int32_t, bool>> prepared;
    // As a runtime that fills its batches: nothing is reported before the
    // walk's end, which hands over all it found.
    bool holdBatches = false;
    // Objects found while holdBatches is set. They wait here until the end hook hands them over in
    // one batch and empties the list.
    std::vector<ScriptingObject*> held;
};
ScriptingFake* g_Fake = nullptr;
// A made-up address that is only compared with the filter given to the begin hook. It must not be
// dereferenced.
ScriptingClass* const kObjectClass = reinterpret_cast<ScriptingClass*>(0x1234);

// Depth-first walk. The insert into seen both tests and marks the object, so a cycle ends and an
// object reachable by two paths is reported once. An object is reported, or put on hold, before
// its fields are followed.
void Reach(ScriptingObject* object, FakeWalk* walk)
{
    if (object == nullptr || !walk->seen.insert(object).second)
        return;
    if (object->nativeID != 0 && g_Fake->holdBatches)
        g_Fake->held.push_back(object);
    else if (object->nativeID != 0)
    {
        ScriptingObject* batch[1] = {object};
        walk->batch(batch, 1, walk->userData);
    }
    for (ScriptingObject* field : object->fields)
        Reach(field, walk);
}

// The entries have no names, so their order must match the members of
// UnloadUnusedAssetsScriptingHooks; swapping two of the same signature would still compile. The
// lambdas capture nothing, as plain function pointers require, and therefore find their state
// through g_Fake, which must be set before a collection calls them.
const UnloadUnusedAssetsScriptingHooks kScriptingHooks = {
    [] { return kObjectClass; },
    [](ScriptingClass* filter, size_t capacity, ScriptingReachabilityBatch batch, void* userData,
       ScriptingReachabilityThreadHook before, ScriptingReachabilityThreadHook after) {
        // A wrong filter is recorded under another name, so the expected list of "begin",
        // "statics", "end" fails without a separate check.
        g_Fake->events.push_back(filter == kObjectClass ? "begin" : "begin without filter");
        g_Fake->capacity = capacity;
        // Both thread hooks are called back to back, before the walk exists, which shows that they
        // can be called with a null argument. The fake has no threads to hold between them.
        before(nullptr);
        after(nullptr);
        return reinterpret_cast<ScriptingReachabilityWalk*>(new FakeWalk{batch, userData, {}});
    },
    [](ScriptingObject* object, ScriptingReachabilityWalk* walk) { Reach(object, reinterpret_cast<FakeWalk*>(walk)); },
    [](ScriptingReachabilityWalk* walk) {
        g_Fake->events.push_back("statics");
        for (ScriptingObject* s : g_Fake->statics)
            Reach(s, reinterpret_cast<FakeWalk*>(walk));
    },
    [](ScriptingReachabilityWalk* walk) {
        // The held batch goes out before the walk is deleted, because the callback and its
        // userData are read from the walk. With nothing held the callback is not called at all.
        g_Fake->events.push_back("end");
        FakeWalk* fakeWalk = reinterpret_cast<FakeWalk*>(walk);
        if (!g_Fake->held.empty())
            fakeWalk->batch(g_Fake->held.data(), g_Fake->held.size(), fakeWalk->userData);
        g_Fake->held.clear();
        delete fakeWalk;
    },
    [](ScriptingObject* object) { return object->nativeID; },
    [](const Zazav::Component* c) { return static_cast<const FakeMonoBehaviour*>(c)->script; },
    [](const Zazav::Component* c) { return static_cast<const FakeMonoBehaviour*>(c)->instance; },
    [](const Zazav::Component* c, ScriptingObjectVisitor visit, void* userData) {
        for (ScriptingObject* it : static_cast<const FakeMonoBehaviour*>(c)->coroutines)
            visit(it, userData);
    },
    [](Zazav::Component* c) {
        int32_t id = c->GetInstanceID();
        // Looks the id up at the time of the call, so the test can tell whether the component was
        // still registered when it was prepared and not already on its way out.
        g_Fake->prepared.push_back({id, instance_id_map_detail::FindLive(id) == c});
        return static_cast<FakeMonoBehaviour*>(c)->instance != nullptr;
    },
};

// ---------------------------------------------------------------------------
// Fixture

class UnloadUnusedAssetsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Class registration has to lie between BeginTestObjectWorld and FinishTestObjectWorld.
        // Within it a base comes before what derives from it, as with FakeAsset and then
        // FakeTexture2D.
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        AssetBundle::RegisterClass();
        RegisterObjectClass<FakeAsset, EditorExtension>("FakeAsset", "", 500, false);
        RegisterObjectClass<FakeTexture2D, FakeAsset>("Texture2D", "", 28, false);
        RegisterObjectClass<FakeRenderer, Zazav::Component>("FakeRenderer", "", 501, false);
        RegisterObjectClass<FakeMonoBehaviour, Behaviour>("MonoBehaviour", "", 114, false);
        RegisterObjectClass<FakeManager, GlobalGameManager>("FakeManager", "", 502, false);
        FinishTestObjectWorld();
        ClearManagerContext();
        g_Console.clear();
        SetConsoleHook(&CaptureConsole);
        SetPlatformClock(&m_Clock);
    }

    void TearDown() override
    {
        // The clock is a member of the fixture and would not outlive it, so the global pointer to
        // it is reset here. The ScriptingFake is a local of the test body and is already gone at
        // this point, so its hooks and g_Fake are cleared before the objects are destroyed.
        SetPlatformClock(nullptr);
        SetConsoleHook(nullptr);
        SetUnloadUnusedAssetsScriptingHooks(nullptr);
        g_Fake = nullptr;
        ClearManagerContext();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    template <class T>
    T* Make(bool persistent, int hideFlags = 0)
    {
        // The cast holds because the object is created from the type of T itself, which means T
        // must be one of the classes registered in SetUp. Hide flags default to 0, which gives the
        // object no protection of its own.
        T* o = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        Object::SetIsPersistent(o, persistent);
        o->SetHideFlags(hideFlags);
        return o;
    }
    FakeAsset* Asset(PPtr<Object> reference = PPtr<Object>())
    {
        // Persistent and without hide flags: such an asset survives a collection only if something
        // that is kept reaches it.
        FakeAsset* a = Make<FakeAsset>(true);
        a->reference = reference;
        return a;
    }

    // A game object with a transform (parented under `parent`) and a renderer.
    GameObject* MakeHierarchyNode(bool persistent, Object* material, Transform* parent = nullptr)
    {
        GameObject* go = Make<GameObject>(persistent);
        Transform* t = Make<Transform>(persistent);
        go->AddComponentNoNotify(t);
        FakeRenderer* r = Make<FakeRenderer>(persistent);
        r->material = PPtr<Object>(material);
        go->AddComponentNoNotify(r);
        if (parent != nullptr)
        {
            // The link is set by hand in both directions. The child's parent pointer alone would
            // not let a walk from the root come down to the child, which goes through the children
            // list.
            t->SetParentInternal(parent);
            parent->GetChildrenInternal().push_back(t);
        }
        return go;
    }

    static bool Alive(int32_t id) { return instance_id_map_detail::FindLive(id) != nullptr; }

    // The ids of the given objects that are still alive afterwards.
    static std::vector<bool> Survivors(const std::vector<int32_t>& ids)
    {
        // Works on ids because a swept object's memory may be gone, so its pointer cannot be asked
        // for anything. Callers note the ids before the collection; the result has the same order,
        // so each expected list reads position by position.
        std::vector<bool> out;
        for (int32_t id : ids)
            out.push_back(Alive(id));
        return out;
    }

    // Each test gets a new fixture and so a clock that starts at 100.0 again, which keeps the
    // measured times independent of the order of tests.
    SteppingClock m_Clock;
};

std::vector<int32_t> IDs(std::initializer_list<const Object*> objects)
{
    std::vector<int32_t> out;
    for (const Object* o : objects)
        out.push_back(o->GetInstanceID());
    return out;
}

// ---------------------------------------------------------------------------
// Roots and references

TEST_F(UnloadUnusedAssetsTest, UnreferencedAssetsGoAndWhatLiveObjectsReferStays)
{
    FakeAsset* unused = Asset();
    FakeAsset* deep = Asset();
    FakeAsset* material = Asset(PPtr<Object>(deep)); // reached through the scene's renderer
    FakeAsset* kept = Make<FakeAsset>(true, 32);     // never unloaded by the collection
    FakeAsset* keptTarget = Asset();
    kept->reference = PPtr<Object>(keptTarget);
    // The two assets refer to each other but nothing kept refers to either. Both must go, which
    // counting references alone would not achieve.
    FakeAsset* cycleA = Asset();
    FakeAsset* cycleB = Asset(PPtr<Object>(cycleA));
    cycleA->reference = PPtr<Object>(cycleB);
    // A run-time hierarchy: a root and a child, each with transform and renderer.
    GameObject* root = MakeHierarchyNode(false, material);
    GameObject* child = MakeHierarchyNode(false, nullptr, root->GetTransform());
    FakeAsset* runtimeAsset = Make<FakeAsset>(false); // not a component: collectable

    const std::vector<int32_t> ids = IDs({unused, deep, material, kept, keptTarget, cycleA, cycleB, runtimeAsset});
    // Root and child each add a game object, a transform and a renderer, six ids in all. The
    // run-time hierarchy has no hide flags and nothing refers to it, yet it must stay complete.
    std::vector<int32_t> hierarchy;
    for (GameObject* go : {root, child})
    {
        hierarchy.push_back(go->GetInstanceID());
        for (int i = 0; i < go->GetComponentCount(); ++i)
            hierarchy.push_back(go->GetComponentAtIndex(i)->GetInstanceID());
    }
    const size_t before = Object::GetLiveObjectCount();

    CollectUnusedAssets(true);

    EXPECT_EQ(Survivors(ids), (std::vector<bool>{false, true, true, true, true, false, false, false}));
    EXPECT_EQ(Survivors(hierarchy), std::vector<bool>(hierarchy.size(), true));
    // The four are unused, cycleA, cycleB and runtimeAsset, the same ones marked false above.
    EXPECT_EQ(Object::GetLiveObjectCount(), before - 4);
    char expected[128];
    snprintf(expected, sizeof(expected),
             "\nUnloading 4 unused Assets to reduce memory usage. Loaded Objects now: %d.\n", int(before - 4));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test; the line with the times follows it and is not compared here.
    EXPECT_EQ(g_Console.rfind(expected, 0), 0u) << g_Console;
}

TEST_F(UnloadUnusedAssetsTest, PrefabAssetGoesWithWhatOnlyItReferences)
{
    struct Case
    {
        const char* name;
        bool referenced;
    };
    for (const Case& c : {Case{"unreferenced", false}, Case{"referenced by a kept asset", true}})
    {
        SCOPED_TRACE(c.name);
        FakeAsset* material = Asset();
        FakeAsset* childMaterial = Asset();
        GameObject* prefab = MakeHierarchyNode(true, material);
        GameObject* prefabChild = MakeHierarchyNode(true, childMaterial, prefab->GetTransform());
        // Eight ids in all: two materials, two game objects, and a transform and a renderer for
        // each. They must go or stay together. Unlike a run-time hierarchy, a persistent one is
        // not kept for its own sake.
        std::vector<int32_t> ids = IDs({material, childMaterial, prefab, prefabChild});
        for (GameObject* go : {prefab, prefabChild})
            for (int i = 0; i < go->GetComponentCount(); ++i)
                ids.push_back(go->GetComponentAtIndex(i)->GetInstanceID());
        FakeAsset* holder = nullptr;
        if (c.referenced)
        {
            // Reaching the root's game object reaches the whole prefab:
            // components, transform children and their components.
            holder = Make<FakeAsset>(true, 32);
            holder->reference = PPtr<Object>(prefab);
        }

        CollectUnusedAssets(false);

        EXPECT_EQ(Survivors(ids), std::vector<bool>(ids.size(), c.referenced));
        // The holder carries flag 32, so no collection would remove it and it has to be destroyed
        // by hand. The collection after that clears what it held, so the next case would not start
        // with leftovers.
        if (holder != nullptr)
            DestroySingleObject(holder);
        CollectUnusedAssets(false);
    }
}

TEST_F(UnloadUnusedAssetsTest, ManagersBundlesAndRootCallbacksKeepObjects)
{
    FakeManager* manager = Make<FakeManager>(true);
    FakeAsset* managerAsset = Asset();
    manager->reference = PPtr<Object>(managerAsset);
    SetManagerInSlot(kManagerTimeManager, manager);

    // Bundle objects are never destroyed and never followed.
    AssetBundle* bundle = Make<AssetBundle>(false);
    AssetBundle* persistentBundle = Make<AssetBundle>(true);
    FakeAsset* bundleAsset = Asset();
    // The preload table is the only thing naming bundleAsset. The bundle stays but its table is
    // not followed, so this asset is expected to go.
    persistentBundle->m_PreloadTable.push_back(PPtr<Object>(bundleAsset));

    // What a roots callback marks survives, with what it references.
    static int32_t s_Root = 0;
    FakeAsset* callbackTarget = Asset();
    FakeAsset* callbackRoot = Asset(PPtr<Object>(callbackTarget));
    s_Root = callbackRoot->GetInstanceID();
    auto mark = [](CollectorWalker& walker) {
        walker.MarkInstanceID(s_Root);
        walker.MarkInstanceID(0);
        walker.MarkInstanceID(987654); // not loaded: ignored
        walker.MarkInstanceID(s_Root); // already marked: ignored
    };
    GetGlobalCallbacks().garbageCollectionRoots.Register(mark);

    const std::vector<int32_t> ids =
        IDs({manager, managerAsset, bundle, persistentBundle, bundleAsset, callbackTarget, callbackRoot});
    CollectUnusedAssets(true);
    // Taken out again before the checks: the callback list is global and would otherwise keep
    // calling this lambda in later tests.
    GetGlobalCallbacks().garbageCollectionRoots.Unregister(mark);

    EXPECT_EQ(Survivors(ids), (std::vector<bool>{true, true, true, true, false, true, true}));
}

TEST_F(UnloadUnusedAssetsTest, SceneManagerKeepsEachScenesLevelManagers)
{
    CreateRuntimeSceneManager();
    RuntimeSceneManager& scenes = *GetRuntimeSceneManager();
    ZazavScene* first = scenes.CreateAndActivateEmptyScene();
    ZazavScene* second = scenes.CreateAndActivateEmptyScene();
    FakeAsset* settings = Asset();
    FakeAsset* lightmaps = Asset();
    FakeAsset* lightmapData = Asset();
    lightmaps->reference = PPtr<Object>(lightmapData);
    FakeAsset* stale = Asset();
    // The two ids sit in different scenes and different slots, so looking at only one scene would
    // lose one of them. The second asset also refers to lightmapData, which shows that objects
    // kept this way have their references followed.
    first->SetLevelManagerID(1, settings->GetInstanceID());
    second->SetLevelManagerID(3, lightmaps->GetInstanceID());

    const std::vector<int32_t> ids = IDs({settings, lightmaps, lightmapData, stale});
    CollectUnusedAssets(true);
    EXPECT_EQ(Survivors(ids), (std::vector<bool>{true, true, true, false}));

    // Without the scene manager its callback is gone with it.
    DestroyRuntimeSceneManager();
    CollectUnusedAssets(true);
    EXPECT_EQ(Survivors(ids), (std::vector<bool>{false, false, false, false}));
}

TEST_F(UnloadUnusedAssetsTest, DoneBundleRequestsKeepTheirPreloadObjects)
{
    FakeAsset* a = Asset();
    FakeAsset* b = Asset();
    FakeAsset* pending = Asset();
    FakeAsset* loose = Asset();
    AssetBundleRequestRecord done;
    // Object a appears in both lists and b is listed first, so the list collected below must merge
    // the lists, drop the duplicate and come out in ascending order to match.
    done.preloads[0].push_back(b->GetInstanceID());
    done.preloads[0].push_back(a->GetInstanceID());
    done.preloads[1].push_back(a->GetInstanceID());
    done.done = true;
    AssetBundleRequestRecord running;
    // The done flag is left unset here. A request that is still running does not keep its objects,
    // so pending goes just like loose, which no request names.
    running.preloads[0].push_back(pending->GetInstanceID());
    AssetBundleManager& manager = GetAssetBundleManager();
    uint32_t k1 = manager.RegisterRequest(&done);
    uint32_t k2 = manager.RegisterRequest(&running);
    EXPECT_NE(k1, 0u);
    EXPECT_NE(k1, k2);
    EXPECT_EQ(manager.FindRequest(k2), &running);

    dynamic_array<int32_t> inUse(kMemTempAlloc);
    manager.CollectRequestObjects(inUse);
    std::vector<int32_t> expected = {a->GetInstanceID(), b->GetInstanceID()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::vector<int32_t>(inUse.begin(), inUse.end()), expected);

    const std::vector<int32_t> ids = IDs({a, b, pending, loose});
    CollectUnusedAssets(true);
    EXPECT_EQ(Survivors(ids), (std::vector<bool>{true, true, false, false}));

    // The records are locals of this test, so they must leave the global manager before the test
    // returns. With the done request gone, a loses its last hold and the next collection takes it.
    manager.UnregisterRequest(k1);
    manager.UnregisterRequest(k2);
    EXPECT_EQ(manager.FindRequest(k1), nullptr);
    CollectUnusedAssets(true);
    EXPECT_FALSE(Alive(ids[0]));
}

TEST_F(UnloadUnusedAssetsTest, NeverFollowedClassesAreMarkedButNotVisited)
{
    FakeAsset* target = Asset();
    // Kept by its flag, while referencedTexture below is kept only through a reference. Both ways
    // of being marked must leave onVisit uncalled, and target goes because the texture's reference
    // to it is not read.
    FakeTexture2D* texture = Make<FakeTexture2D>(true, 32);
    texture->reference = PPtr<Object>(target);
    bool visited = false;
    texture->onVisit = [&visited] { visited = true; };
    FakeAsset* referencer = Make<FakeAsset>(true, 32);
    FakeTexture2D* referencedTexture = Make<FakeTexture2D>(true);
    referencer->reference = PPtr<Object>(referencedTexture);
    referencedTexture->onVisit = [&visited] { visited = true; };

    const std::vector<int32_t> ids = IDs({target, texture, referencedTexture});
    CollectUnusedAssets(true);

    EXPECT_EQ(Survivors(ids), (std::vector<bool>{false, true, true}));
    EXPECT_FALSE(visited);
}

// ---------------------------------------------------------------------------
// Console lines and the load-during-collection error

TEST_F(UnloadUnusedAssetsTest, NothingToUnloadStillPrintsBothLines)
{
    Make<FakeAsset>(true, 32);
    LogCapture log;
    CollectUnusedAssets(true);

    size_t split = g_Console.find("Total: ");
    ASSERT_NE(split, std::string::npos) << g_Console;
    EXPECT_EQ(g_Console.substr(0, split),
              "\nUnloading 0 unused Assets to reduce memory usage. Loaded Objects now: 1.\n");
    // The stepping clock moves 250 ms per reading: each phase reads it twice
    // and the total spans nine steps.
    float total = 0, find = 0, mapping = 0, mark = 0, remove = 0;
    int n = 0;
    // Five values are expected because %n stores the number of characters read without counting as
    // a conversion. It lets the next check prove that nothing follows the line. White space in a
    // scanf format matches any amount of it, so the exact line ends are checked separately.
    ASSERT_EQ(sscanf(g_Console.c_str() + split,
                     "Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  "
                     "DeleteObjects: %f ms)\n\n%n",
                     &total, &find, &mapping, &mark, &remove, &n),
              5);
    EXPECT_EQ(size_t(split + n), g_Console.size());
    EXPECT_EQ(g_Console.substr(g_Console.size() - 3), ")\n\n");
    // Four phases with two readings each make eight, and the start and end of the total make ten.
    // Ten readings are nine steps apart from first to last: 9 * 250 ms = 2250 ms.
    EXPECT_NEAR(total, 2250.0f, 0.01f);
    for (float phase : {find, mapping, mark, remove})
        EXPECT_NEAR(phase, 250.0f, 0.01f);
    EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(UnloadUnusedAssetsTest, AnObjectLoadedDuringMarkingIsReportedAndTheSweepGoesOn)
{
    FakeAsset* loader = Make<FakeAsset>(true, 32);
    int32_t loaded = 0;
    loader->onVisit = [this, &loaded] {
        // The guard limits this to one new object however often the remap runs, so the error is
        // expected exactly once and loaded names the only object added.
        if (loaded == 0)
            loaded = Make<FakeAsset>(true)->GetInstanceID(); // as a reference resolved from disk would
    };
    const int32_t loaderID = loader->GetInstanceID();
    FakeAsset* unused = Asset();
    const int32_t unusedID = unused->GetInstanceID();
    LogCapture log;

    CollectUnusedAssets(true);

    EXPECT_EQ(log.Count("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                        "crashes."),
              1u);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    EXPECT_FALSE(Alive(unusedID));
    EXPECT_TRUE(Alive(loaded)); // not listed, so not swept by this collection
    EXPECT_TRUE(Alive(loaderID));
}

// ---------------------------------------------------------------------------
// Script references

TEST_F(UnloadUnusedAssetsTest, ScriptReachabilityDecidesWhatScriptsKeep)
{
    ScriptingFake fake;
    g_Fake = &fake;
    SetUnloadUnusedAssetsScriptingHooks(&kScriptingHooks);

    // A texture held only by a static field survives; one held by nothing goes.
    FakeAsset* staticTexture = Make<FakeAsset>(false);
    FakeAsset* unusedTexture = Make<FakeAsset>(false);
    // The holder has id 0 and is not reported itself; the texture is found through the wrapper in
    // its fields.
    ScriptingObject staticHolder;
    ScriptingObject staticWrapper;
    staticWrapper.nativeID = staticTexture->GetInstanceID();
    staticHolder.fields.push_back(&staticWrapper);
    fake.statics.push_back(&staticHolder);

    // A script on a run-time game object: what its instance and its running
    // coroutine reach stays, its script asset stays, its serialized
    // references are not followed.
    GameObject* go = MakeHierarchyNode(false, nullptr);
    FakeMonoBehaviour* behaviour = Make<FakeMonoBehaviour>(false);
    go->AddComponentNoNotify(behaviour);
    FakeAsset* scriptAsset = Asset();
    FakeAsset* instanceAsset = Asset();
    FakeAsset* coroutineAsset = Asset();
    FakeAsset* serializedAsset = Asset();
    ScriptingObject instance, instanceField, iterator, iteratorField;
    instanceField.nativeID = instanceAsset->GetInstanceID();
    instance.fields.push_back(&instanceField);
    iteratorField.nativeID = coroutineAsset->GetInstanceID();
    iterator.fields.push_back(&iteratorField);
    behaviour->script = scriptAsset->GetInstanceID();
    behaviour->instance = &instance;
    behaviour->coroutines.push_back(&iterator);
    behaviour->serialized = PPtr<Object>(serializedAsset);

    // Script objects created at run time that no game object holds: one
    // reached from a static survives, the other goes after its pre-unload.
    FakeMonoBehaviour* loose = Make<FakeMonoBehaviour>(false);
    FakeMonoBehaviour* reachedLoose = Make<FakeMonoBehaviour>(false);
    ScriptingObject reachedWrapper;
    reachedWrapper.nativeID = reachedLoose->GetInstanceID();
    staticHolder.fields.push_back(&reachedWrapper);

    const std::vector<int32_t> ids = IDs({staticTexture, unusedTexture, behaviour, scriptAsset, instanceAsset,
                                          coroutineAsset, serializedAsset, loose, reachedLoose});
    // Twelve objects are alive here: the game object with its transform and renderer, the
    // behaviour, two textures, four assets and two loose scripts. Without the game object and the
    // transform ten remain, and that is the capacity the begin hook must receive.
    const size_t listed = Object::GetLiveObjectCount() - 2; // the run-time game object and transform are not listed

    CollectUnusedAssets(true);

    EXPECT_EQ(Survivors(ids), (std::vector<bool>{true, false, true, true, true, true, false, false, true}));
    EXPECT_EQ(fake.events, (std::vector<std::string>{"begin", "statics", "end"}));
    EXPECT_EQ(fake.capacity, listed);
    ASSERT_EQ(fake.prepared.size(), 1u);
    // Index 7 is loose. The behaviour on the game object and reachedLoose survive, so they must
    // not be prepared.
    EXPECT_EQ(fake.prepared[0].first, ids[7]);
    EXPECT_TRUE(fake.prepared[0].second); // still registered when prepared

    // Without script references the serialized references count instead and
    // the runtime is not asked.
    FakeAsset* serializedAgain = Asset();
    // The first collection destroyed the asset this field named, so a new one takes its place. The
    // same reference that was ignored with script references on must now keep its target.
    behaviour->serialized = PPtr<Object>(serializedAgain);
    fake.events.clear();
    CollectUnusedAssets(false);
    EXPECT_TRUE(Alive(serializedAgain->GetInstanceID()));
    EXPECT_TRUE(fake.events.empty());
    EXPECT_FALSE(Alive(ids[4])); // only the managed instance held it
}

TEST_F(UnloadUnusedAssetsTest, WhatTheWalksLastBatchMarksHasItsReferencesFollowed)
{
    ScriptingFake fake;
    // Nothing is reported while the graph is walked, so both materials first become known in the
    // end hook. A collection that had finished following references by then would lose texture,
    // middle and deepTexture.
    fake.holdBatches = true;
    g_Fake = &fake;
    SetUnloadUnusedAssetsScriptingHooks(&kScriptingHooks);

    // A material held by a static and one held by a script's instance, each
    // naming a texture (the second through a chain): reported only at the
    // walk's end, they still keep what they reference.
    FakeAsset* texture = Asset();
    FakeAsset* material = Asset(PPtr<Object>(texture));
    FakeAsset* deepTexture = Asset();
    FakeAsset* middle = Asset(PPtr<Object>(deepTexture));
    FakeAsset* instanceMaterial = Asset(PPtr<Object>(middle));
    FakeAsset* unused = Asset();
    ScriptingObject holder, materialWrapper, instance, instanceMaterialWrapper;
    materialWrapper.nativeID = material->GetInstanceID();
    holder.fields.push_back(&materialWrapper);
    fake.statics.push_back(&holder);
    GameObject* go = MakeHierarchyNode(false, nullptr);
    FakeMonoBehaviour* behaviour = Make<FakeMonoBehaviour>(false);
    go->AddComponentNoNotify(behaviour);
    instanceMaterialWrapper.nativeID = instanceMaterial->GetInstanceID();
    instance.fields.push_back(&instanceMaterialWrapper);
    behaviour->instance = &instance;

    const std::vector<int32_t> ids = IDs({texture, material, deepTexture, middle, instanceMaterial, unused});
    CollectUnusedAssets(true);
    EXPECT_EQ(Survivors(ids), (std::vector<bool>{true, true, true, true, true, false}));
    EXPECT_TRUE(fake.held.empty());
}

TEST_F(UnloadUnusedAssetsTest, WithoutTheBridgeScriptsKeepTheirSerializedReferences)
{
    GameObject* go = MakeHierarchyNode(false, nullptr);
    FakeMonoBehaviour* behaviour = Make<FakeMonoBehaviour>(false);
    go->AddComponentNoNotify(behaviour);
    FakeAsset* serialized = Asset();
    behaviour->serialized = PPtr<Object>(serialized);
    FakeMonoBehaviour* loose = Make<FakeMonoBehaviour>(false);
    // Flag 32 is the only difference from loose, and neither is on a game object. The behaviour
    // that is on one stays without any flag. No hooks are installed, so its serialized reference
    // counts even though the collection is asked for script references.
    FakeMonoBehaviour* keptLoose = Make<FakeMonoBehaviour>(false, 32);

    const std::vector<int32_t> ids = IDs({behaviour, serialized, loose, keptLoose});
    CollectUnusedAssets(true);
    EXPECT_EQ(Survivors(ids), (std::vector<bool>{true, true, false, true}));
}

TEST_F(UnloadUnusedAssetsTest, BatchDeletionThreadDestroysTheSweptObjects)
{
    StartBatchDeleteThread();
    std::vector<int32_t> ids;
    for (int i = 0; i < 600; ++i)
        ids.push_back(Asset()->GetInstanceID());
    CollectUnusedAssets(true);
    // The thread is stopped before the checks, so they do not read the object registry while swept
    // objects are still being deleted.
    StopBatchDeleteThread();
    EXPECT_EQ(Survivors(ids), std::vector<bool>(ids.size(), false));
    EXPECT_EQ(Object::GetLiveObjectCount(), 0u);
}
} // namespace
