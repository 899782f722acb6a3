/*
 * Checks the path table, dependency walks and built-in table of the resource managers, then the
 * script-facing loads built on them. No real file is read: two hooks and the fixture's persistent
 * manager act as the file, and Stored tells them which ids exist and of which class. Tests fill a
 * ResourceManager through a field tree or through its Add methods, then compare instance ids and
 * the recorded order of loads. The built-in manager and the hooks are global, so TearDown empties
 * and removes them after each test.
 */
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/ResourceScriptLoads.h"
#include "tests/Runtime/Player/Settings/SettingsTestSupport.h"
#include "tests/support/LogCapture.h"

// A declaration is enough, as the class is named just as the argument of TypeOf.
class Mesh;

namespace
{
// Repeats what Stored puts into the persistent manager. The hook below is a free function and
// cannot reach the fixture's members, so it needs this copy.
std::map<int32_t, const TypeRecord*> g_StoredTypes;

const TypeRecord* StoredType(int32_t id)
{
    auto it = g_StoredTypes.find(id);
    return it != g_StoredTypes.end() ? it->second : nullptr;
}

// Instance ids as the persistent manager would hand them out: positive, even.
int32_t BuiltinID(const char* path, int64_t localFileID)
{
    return std::strcmp(path, "Library/zazav default resources") == 0 ? int32_t(localFileID * 2) : 0;
}

class ResourceManagerTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        g_StoredTypes.clear();
        ResourceManagerHooks hooks = {&BuiltinID, &StoredType};
        SetResourceManagerHooks(&hooks);
        resources = Make<ResourceManager>();
    }
    // Undoes SetUp in reverse: built-in objects are destroyed and their manager removed while the
    // hooks are still installed, and the base fixture goes last.
    void TearDown() override
    {
        GetBuiltinResourceManager().DestroyAllResources();
        DestroyBuiltinResourceManager();
        SetResourceManagerHooks(nullptr);
        SettingsTest::TearDown();
    }
    // An id the fake file can load as an object of the class.
    void Stored(int32_t id, const TypeRecord* type)
    {
        persistent.stored[id] = type;
        g_StoredTypes[id] = type;
    }
    // Reads just the ids of the references, so the objects behind them need not be stored.
    static std::vector<int32_t> IDs(ResourceManager::Range range)
    {
        std::vector<int32_t> out;
        for (auto it = range.first; it != range.second; ++it)
            out.push_back(it->second.GetInstanceID());
        return out;
    }
    static FieldNode Entry(const std::string& path, int32_t id)
    {
        return FieldNode::Struct("data", "pair", {FieldNode::String("first", path), FieldNode::Int("second", id, "PPtr")});
    }
    // One owner with its list of needed ids. An empty list is allowed and still produces an entry.
    static FieldNode Dependency(int32_t id, std::vector<int32_t> dependencies)
    {
        std::vector<FieldNode> elements;
        for (int32_t d : dependencies)
            elements.push_back(FieldNode::Int("data", d, "PPtr"));
        return FieldNode::Struct("data", "ResourceManager_Dependency",
                                 {FieldNode::Int("m_Object", id, "PPtr"), FieldNode::Vector("m_Dependencies", elements)});
    }

    ResourceManager* resources = nullptr;
};
} // namespace

TEST_F(ResourceManagerTest, PathsAreFoundLowerCasedAndKeepFileOrder)
{
    // Neither list arrives in sorted order, and "prefabs/hero" appears twice with another key
    // between, so both the sorting and the order among equal keys are put to the test.
    ReadFields(*resources, "ResourceManager",
               {FieldNode::Struct("m_Container", "map",
                                  {Entry("prefabs/hero", 10), Entry("Prefabs/Upper", 12), Entry("prefabs/hero", 8),
                                   Entry("prefabs/hero2", 14), Entry("a", 16)}),
                FieldNode::Vector("m_DependentAssets", {Dependency(30, {}), Dependency(20, {}), Dependency(40, {})})});
    // 10 comes before 8 because equal keys keep the order of the file, not the order of ids.
    EXPECT_EQ(IDs(resources->GetPathRange("Prefabs/Hero")), (std::vector<int32_t>{10, 8}));
    EXPECT_EQ(IDs(resources->GetPathRange("prefabs/hero")), (std::vector<int32_t>{10, 8}));
    EXPECT_EQ(IDs(resources->GetPathRange("PREFABS/HERO2")), (std::vector<int32_t>{14}));
    // A stored key with an upper-case letter is never found.
    EXPECT_TRUE(IDs(resources->GetPathRange("Prefabs/Upper")).empty());
    // The whole key has to match; a leading part of a path finds nothing.
    EXPECT_TRUE(IDs(resources->GetPathRange("prefabs")).empty());
    // Key order: "Prefabs/Upper" < "a" < "prefabs/hero" < "prefabs/hero2".
    EXPECT_EQ(IDs(resources->GetAll()), (std::vector<int32_t>{12, 16, 10, 8, 14}));

    // The dependency list is sorted by object id after the read.
    std::vector<int32_t> order;
    for (const ResourceManagerDependency& d : resources->GetDependentAssets())
        order.push_back(d.m_Object.GetInstanceID());
    EXPECT_EQ(order, (std::vector<int32_t>{20, 30, 40}));

    FieldNode written = WriteFields(*resources, "ResourceManager");
    EXPECT_EQ(written.ChildNames(), (std::vector<std::string>{"m_Container", "m_DependentAssets"}));
    EXPECT_EQ(written.Child("m_Container")->type, "map");
    EXPECT_EQ(written.Child("m_DependentAssets")->children[0].type, "ResourceManager_Dependency");
    EXPECT_TRUE(resources->ReservedQuery());
}

TEST_F(ResourceManagerTest, PreloadLoadsScriptsFirstThenEverythingDepthFirst)
{
    // Resource 100 needs material 102 and script 104; the material needs the
    // script and texture 106.
    int32_t material[] = {104, 106};
    int32_t resource[] = {102, 104};
    // The arrays are passed as a pointer and a count, so the 2 must match the array's length.
    resources->AddDependencies(100, resource, 2);
    resources->AddDependencies(102, material, 2);
    Stored(102, TypeOf<Material>());
    Stored(104, TypeOf<MonoScript>());
    Stored(106, TypeOf<Texture2D>());
    resources->PreloadDependencies(100);
    // The walk from 100 meets 102, 104 and 106 in that order. Script 104 is moved to the front,
    // the others keep their order, and 104 is loaded once although two owners need it.
    EXPECT_EQ(persistent.loads, (std::vector<int32_t>{104, 102, 106}));
    EXPECT_EQ(FindObjectThreadSafe(100, 1), nullptr); // the resource itself is not loaded

    // A cycle ends at the visited set; an id that does not resolve is skipped.
    persistent.loads.clear();
    int32_t a[] = {202};
    int32_t b[] = {200, 999};
    resources->AddDependencies(200, a, 1);
    resources->AddDependencies(202, b, 2);
    Stored(200, TypeOf<Material>());
    Stored(202, TypeOf<Material>());
    resources->PreloadDependencies(200);
    // 200 is loaded here, unlike 100 above, because 202 names it as a dependency. 999 has no
    // stored object, but the request for it is still recorded.
    EXPECT_EQ(persistent.loads, (std::vector<int32_t>{202, 200, 999}));
}

TEST_F(ResourceManagerTest, CollectDependenciesDepthFirstWithoutRepeats)
{
    int32_t r1[] = {2, 4};
    int32_t d2[] = {6, 4};
    int32_t d6[] = {1};
    resources->AddDependencies(1, r1, 2);
    resources->AddDependencies(2, d2, 2);
    resources->AddDependencies(6, d6, 1);
    dynamic_array<int32_t> list(kMemTempAlloc);
    resources->CollectDependencies(1, list);
    // From 1 the walk enters 2, then 6, whose dependency 1 is already listed. It returns to 2 for
    // 4, and the 4 that 1 names itself is then a repeat.
    EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), (std::vector<int32_t>{1, 2, 6, 4}));
    // A second call sharing the list adds only what is new.
    int32_t r9[] = {4, 11};
    resources->AddDependencies(9, r9, 2);
    resources->CollectDependencies(9, list);
    // 9 is new, 4 is already in the list, and 11 is new, so two ids are appended and the earlier
    // ones stay in place.
    EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), (std::vector<int32_t>{1, 2, 6, 4, 9, 11}));

    // A long chain does not run out of stack.
    ResourceManager* chain = Make<ResourceManager>();
    std::vector<FieldNode> entries;
    // Links 0 to 1, 1 to 2 and so on up to 5000, so a walk that called itself for each link would
    // go 5000 levels deep.
    for (int32_t i = 0; i < 5000; ++i)
        entries.push_back(Dependency(i, {i + 1}));
    ReadFields(*chain, "ResourceManager", {FieldNode::Vector("m_DependentAssets", entries)});
    dynamic_array<int32_t> all(kMemTempAlloc);
    chain->CollectDependencies(0, all);
    // The 5000 owners 0 to 4999 plus the last id, 5000, which has no entry of its own.
    EXPECT_EQ(all.size(), 5001u);
}

// Follows the built-in table from empty through filled and loaded to destroyed. An entry is
// identified by name and class together, since one name can stand for objects of several classes.
TEST_F(ResourceManagerTest, BuiltinTableByNameAndClass)
{
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();
    LogCapture log;
    // Before the table is filled: null, and no message except for "Soft.psd".
    EXPECT_EQ(builtin.GetResource(TypeOf<Font>(), "Arial.ttf"), nullptr);
    EXPECT_EQ(log.Entries().size(), 0u);
    EXPECT_EQ(builtin.GetResource(TypeOf<Texture2D>(), "Soft.psd"), nullptr);
    EXPECT_EQ(log.Count("The resource Soft.psd could not be loaded from the resource file!"), 1u);

    InitializeBuiltinResources();
    EXPECT_TRUE(builtin.AreResourcesReady());
    EXPECT_EQ(std::string(builtin.GetFilePath().c_str()), "Library/zazav default resources");
    // The documented 56 rows and the development watermark.
    EXPECT_EQ(builtin.GetEntries().size(), 57u);
    EXPECT_NE(builtin.GetResourceInstanceID(TypeOf<Texture2D>(), "ZazavWaterMark-dev.png"), 0);
    // Neighbours may be equal, hence the test for less or equal: "Arial.ttf" is listed under more
    // than one class.
    for (size_t i = 1; i < builtin.GetEntries().size(); ++i)
        EXPECT_LE(std::strcmp(builtin.GetEntries()[i - 1].name, builtin.GetEntries()[i].name), 0);
    EXPECT_EQ(builtin.GetResourceInstanceID(TypeOf<Texture2D>(), "GameSkin/textfield hover.png"), 11026 * 2);
    EXPECT_EQ(builtin.GetResourceInstanceID(TypeOf<Texture2D>(), "GameSkin/box.png"), 11001 * 2);
    EXPECT_EQ(builtin.GetResourceInstanceID(TypeOf<MonoScript>(), "GUISkin"), 12001 * 2);

    // Three objects share the name "Arial.ttf", and they are stored under the doubled ids that
    // BuiltinID hands out.
    Stored(10100 * 2, TypeOf<Material>());
    Stored(10102 * 2, TypeOf<Font>());
    Stored(10103 * 2, TypeOf<Texture2D>());
    Object* font = builtin.GetResource(TypeOf<Font>(), "Arial.ttf");
    Object* material = builtin.GetResource(TypeOf<Material>(), "Arial.ttf");
    Object* texture = builtin.GetResource(TypeOf<Texture2D>(), "Arial.ttf");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(font->Is<Font>());
    EXPECT_TRUE(material->Is<Material>());
    EXPECT_NE(texture, material);
    // The same pointer comes back, so a second request does not create another object.
    EXPECT_EQ(builtin.GetResource(TypeOf<Font>(), "Arial.ttf"), font); // loaded once

    // Drops the earlier messages so that the counts below concern these lookups alone.
    log.Clear();
    // No fallback to a base class.
    EXPECT_EQ(builtin.GetResource(TypeOf<Texture>(), "Arial.ttf"), nullptr);
    EXPECT_EQ(log.Count("The resource Arial.ttf could not be loaded from the resource file!"), 1u);
    // A stored object of another class than the entry's.
    Stored(10200 * 2, TypeOf<Material>());
    EXPECT_EQ(builtin.GetResource(TypeOf<Mesh>(), "Sphere.fbx"), nullptr);
    EXPECT_EQ(log.Count("The resource Sphere.fbx could not be loaded from the resource file!"), 1u);

    builtin.DestroyAllResources();
    // Destroying the table also destroys the objects loaded through it, here the font.
    EXPECT_EQ(FindObjectThreadSafe(10102 * 2, 1), nullptr);
    EXPECT_TRUE(builtin.GetEntries().empty());
}

namespace
{
// The scripting layer's side, faked: a wrapper is the object itself, its
// class the engine class.
std::vector<std::string> g_Raised;
// The wrapper is the same address under another type, which lets the test cast a result straight
// back to Object.
ScriptingObject* Wrapper(Object* o) { return reinterpret_cast<ScriptingObject*>(o); }
ScriptingClass* ClassOf(ScriptingObject* w)
{
    return reinterpret_cast<ScriptingClass*>(
        const_cast<TypeRecord*>(reinterpret_cast<Object*>(w)->GetTypeRecord()));
}
// The arguments are in the order child, then parent. A class counts as a subclass of itself if
// IsDerivedFrom says so.
bool SubclassOf(ScriptingClass* k, ScriptingClass* parent)
{
    return IsDerivedFrom(reinterpret_cast<const TypeRecord*>(k), reinterpret_cast<const TypeRecord*>(parent));
}
const TypeRecord* EngineType(ScriptingClass* k) { return reinterpret_cast<const TypeRecord*>(k); }
// The reverse of EngineType, used by the test to turn an engine class into the class argument a
// script would pass.
ScriptingClass* ClassFor(const TypeRecord* t) { return reinterpret_cast<ScriptingClass*>(const_cast<TypeRecord*>(t)); }
} // namespace

// Resources.Load and Resources.GetBuiltinResource on the native side.
TEST_F(ResourceManagerTest, ScriptLoadsByPathAndBuiltinName)
{
    // A reference to the global hooks, so the assignments take effect at once and must be undone
    // at the end of the test.
    ResourceScriptingHooks& hooks = GetResourceScriptingHooks();
    hooks.wrapperFor = &Wrapper;
    hooks.classOf = &ClassOf;
    hooks.isSubclassOf = &SubclassOf;
    hooks.engineTypeForClass = &EngineType;
    // Raising is faked as a note in g_Raised and then returns, so the calls below carry on to give
    // null instead of leaving the function.
    hooks.raiseNullReference = [](const char* m) { g_Raised.push_back(std::string("NullReferenceException ") + m); };
    hooks.raiseArgument = [](const char* m) { g_Raised.push_back(std::string("ArgumentException ") + m); };
    g_Raised.clear();
    // Script loads find the manager through this slot and not through an argument. The slot is
    // emptied before the fixture's object goes away.
    SetManagerInSlot(kManagerResourceManager, resources);

    // Two objects under one path: the first of the requested class wins.
    Stored(10, TypeOf<Texture2D>());
    Stored(8, TypeOf<Material>());
    resources->AddResource("prefabs/hero", 10);
    resources->AddResource("Prefabs/Hero", 8);
    // The backslash and the capitals are normalised to "prefabs/hero". The first object there, 10,
    // is a texture and is passed over for material 8.
    Object* material = reinterpret_cast<Object*>(LoadResourceForScripts("Prefabs\\Hero", ClassFor(TypeOf<Material>())));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetInstanceID(), 8);
    // Asking for the base class Texture accepts a Texture2D, whereas the built-in table wants the
    // exact class.
    Object* texture = reinterpret_cast<Object*>(LoadResourceForScripts("prefabs/hero", ClassFor(TypeOf<Texture>())));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetInstanceID(), 10);
    // An unknown path gives null without raising, as the list checked at the end shows.
    EXPECT_EQ(LoadResourceForScripts("prefabs/none", ClassFor(TypeOf<Material>())), nullptr);
    EXPECT_EQ(LoadResourceForScripts("prefabs/hero", nullptr), nullptr);

    InitializeBuiltinResources();
    Stored(10102 * 2, TypeOf<Font>());
    EXPECT_NE(GetBuiltinResourceForScripts(ClassFor(TypeOf<Font>()), "Arial.ttf"), nullptr);
    EXPECT_EQ(GetBuiltinResourceForScripts(ClassFor(TypeOf<Font>()), ""), nullptr);
    // Two entries in call order: the load with a null class comes first, then the refused built-in
    // path. The successful calls and the unknown path add nothing.
    EXPECT_EQ(g_Raised, (std::vector<std::string>{"NullReferenceException (null)", "ArgumentException Invalid path"}));
    SetManagerInSlot(kManagerResourceManager, nullptr);
    // Assigning a default-built value removes all the fake callbacks at once, so later tests do
    // not call into this one's helpers.
    hooks = ResourceScriptingHooks();
}
