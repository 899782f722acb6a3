// The persistent manager over files the fixture writer puts on disk: id
// mapping, on-demand loads through references, whole files with and
// without preallocated ids, the recursion refusal, destroyed objects,
// external streams and the error texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <unistd.h>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
void (*gOnRead)(Object*) = nullptr;
// Called while an item's data is being read, after its value.
void (*gOnTransfer)(Object*) = nullptr;

class Item : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Item)
    DECLARE_OBJECT_SERIALIZE()
public:
    using EditorExtension::EditorExtension;
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(value, "m_Value");
        if (t.IsReading() && gOnTransfer)
            gOnTransfer(this);
        t.Transfer(next, "m_Next");
    }
    void AfterReadThreaded() override
    {
        if (gOnRead)
            gOnRead(this);
    }
    void AfterLoad(int mode) override { ++awakes; }
    int32_t value = 0;
    PPtr<Item> next;
    int awakes = 0;
};
IMPLEMENT_OBJECT_SERIALIZE(Item)

// Stands in for the scripting layer's behaviour class.
class ScriptBehaviour : public EditorExtension
{
    DECLARE_OBJECT_CLASS(ScriptBehaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    using EditorExtension::EditorExtension;
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(value, "m_Value");
    }
    int32_t value = 0;
};
IMPLEMENT_OBJECT_SERIALIZE(ScriptBehaviour)

struct BoundScript
{
    Object* behaviour;
    int32_t scriptID;
    Object* script;
};
std::vector<BoundScript> g_Bound;

class PersistentManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        RegisterObjectClass<Item, EditorExtension>("Item", "", 400, false);
        RegisterObjectClass<ScriptBehaviour, EditorExtension>("MonoBehaviour", "", 114, false);
        TypeRegistry::Initialize();
        char name[] = "/tmp/zz_persistent_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        pm = CreatePersistentManager();
        gOnRead = nullptr;
        gOnTransfer = nullptr;
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        DestroyPersistentManager();
        CleanupObjectSystem();
        std::string cmd = "rm -rf '" + dir + "'";
        (void)std::system(cmd.c_str());
    }
    Item* MakeItem(int32_t value)
    {
        Item* i = static_cast<Item*>(Object::CreateByType(TypeOf<Item>(), 0, kMemBaseObject, kCreateObjectDefault));
        i->value = value;
        made.push_back(i);
        return i;
    }
    // A chain of items with local ids `ids`, each referring to the next.
    std::string WriteChain(const char* file, std::vector<int64_t> ids)
    {
        SerializedFileWriter w;
        std::vector<Item*> items;
        for (int64_t id : ids)
            items.push_back(MakeItem(int32_t(uint64_t(id) * 10u))); // ids near the limits wrap
        for (size_t i = 0; i + 1 < items.size(); ++i)
            items[i]->next = PPtr<Item>(items[i + 1]);
        for (size_t i = 0; i < items.size(); ++i)
            w.AddObject(ids[i], *items[i]);
        std::string path = dir + "/" + file;
        EXPECT_TRUE(w.WriteToFile(path));
        for (Item* i : items)
            DestroySingleObject(i);
        made.clear();
        return path;
    }
    std::string dir;
    PersistentManager* pm = nullptr;
    std::vector<Item*> made;
};
} // namespace

TEST_F(PersistentManagerTest, IdsArePositiveEvenAndStablePerPathIgnoringCase)
{
    EXPECT_EQ(pm->InstanceIDForPathAndLocalID("a.assets", 1), 2);
    EXPECT_EQ(pm->InstanceIDForPathAndLocalID("b.assets", 1), 4);
    EXPECT_EQ(pm->InstanceIDForPathAndLocalID("A.ASSETS", 1), 2);
    EXPECT_EQ(pm->StreamIndexForPath("a.assets", false), pm->StreamIndexForPath("A.Assets", false));
    EXPECT_EQ(pm->StreamIndexForPath("never", false), -1);
    int32_t f;
    int64_t l;
    ASSERT_TRUE(pm->InstanceIDToIdentifier(4, f, l));
    EXPECT_EQ(l, 1);
    EXPECT_FALSE(pm->InstanceIDToIdentifier(6, f, l));
    EXPECT_TRUE(pm->ForgetInstanceIDsOfFile("a.assets"));
    EXPECT_FALSE(pm->InstanceIDToIdentifier(2, f, l));
    EXPECT_FALSE(pm->ForgetInstanceIDsOfFile("unknown"));
}

TEST_F(PersistentManagerTest, ReferencesLoadOnDemandAndWake)
{
    std::string path = WriteChain("chain.assets", {1, 2, 5});
    int32_t id = pm->InstanceIDForPathAndLocalID(path, 1);
    Item* first = PPtr<Item>(id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value, 10);
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_EQ(first->awakes, 1);
    Item* second = first->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->value, 20);
    EXPECT_EQ(second->next.GetInstanceID(), pm->InstanceIDForPathAndLocalID(path, 5));
    EXPECT_EQ(PPtr<Item>(pm->InstanceIDForPathAndLocalID(path, 3)), nullptr); // not in the file
    EXPECT_TRUE(pm->IsObjectAvailable(second->next.GetInstanceID()));
    EXPECT_EQ(pm->SerializedTypeOfObject(id), TypeOf<Item>());
    EXPECT_TRUE(pm->ReloadFromDisk(*first));
}

TEST_F(PersistentManagerTest, WholeFileWithPreallocatedRange)
{
    std::string path = WriteChain("range.assets", {1, 3, 10});
    for (int i = 0; i < 4; ++i)
        pm->InstanceIDForPathAndLocalID("other", i + 1); // ids 2 .. 8
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ASSERT_FALSE(pm->LoadFileCompletely(path, &ids, nullptr, -1, true));
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], 12);
    EXPECT_EQ(ids[1], 16);
    EXPECT_EQ(ids[2], 30);
    pm->IntegrateAll();
    Item* three = static_cast<Item*>(instance_id_map_detail::FindLive(16));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->value, 30);
    EXPECT_EQ(three->next.GetInstanceID(), 30); // references inside the range
    int32_t f;
    int64_t l;
    EXPECT_FALSE(pm->InstanceIDToIdentifier(16, f, l));
}

TEST_F(PersistentManagerTest, LargeLocalIdsDoNotOverflowTheRange)
{
    const int64_t big = int64_t(1) << 40;
    std::string path = WriteChain("hashed.assets", {7, big});
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ASSERT_FALSE(pm->LoadFileCompletely(path, &ids, nullptr, -1, true));
    pm->IntegrateAll();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_GT(ids[1], 0);
    // The object keeps its table entry: asking again finds the same object.
    EXPECT_EQ(pm->InstanceIDForPathAndLocalID(path, big), ids[1]);
    Item* a = PPtr<Item>(ids[0]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->next.GetInstanceID(), ids[1]);
    EXPECT_EQ(Object::GetLiveObjectCount(), 2u);
}

// References to path ids the file does not hold (beyond the preallocated
// range, at the top of the 64-bit range, negative) resolve to no object,
// never to another object of the file; local ids near the top of their
// range do not overflow the range test.
TEST_F(PersistentManagerTest, ReferencesOutsideTheFileResolveToNothing)
{
    const int64_t targets[] = {4, 1000, INT64_MAX, INT64_MIN, -2};
    for (int64_t target : targets)
    {
        SCOPED_TRACE(target);
        SerializedFileWriter w;
        Item* a = MakeItem(1);
        Item* b = MakeItem(2);
        Item* missing = MakeItem(3);
        a->next = PPtr<Item>(missing);
        w.MapReference(missing->GetInstanceID(), 0, target);
        w.AddObject(1, *a);
        w.AddObject(2, *b);
        std::string path = dir + "/outside" + std::to_string(made.size()) + ".assets";
        ASSERT_TRUE(w.WriteToFile(path));
        for (Item* i : made)
            DestroySingleObject(i);
        made.clear();

        dynamic_array<int32_t> ids(kMemTempAlloc);
        ASSERT_FALSE(pm->LoadFileCompletely(path, &ids, nullptr, -1, true));
        pm->IntegrateAll();
        ASSERT_EQ(ids.size(), 2u);
        Item* read = PPtr<Item>(ids[0]);
        ASSERT_NE(read, nullptr);
        EXPECT_NE(read->next.GetInstanceID(), ids[0]);
        EXPECT_NE(read->next.GetInstanceID(), ids[1]);
        EXPECT_EQ(static_cast<Item*>(read->next), nullptr);
        EXPECT_EQ(Object::GetLiveObjectCount(), 2u);
        DestroyAllTestObjects();
    }
    const int64_t top = INT64_MAX - 1;
    std::string path = WriteChain("top.assets", {1, top});
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ASSERT_FALSE(pm->LoadFileCompletely(path, &ids, nullptr, -1, true));
    pm->IntegrateAll();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(pm->InstanceIDForPathAndLocalID(path, top), ids[1]);
    Item* first = PPtr<Item>(ids[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->next.GetInstanceID(), ids[1]);
}

TEST_F(PersistentManagerTest, DereferenceWhileReadingIsRefused)
{
    std::string path = WriteChain("recursive.assets", {1, 2});
    Object* followed = reinterpret_cast<Object*>(1);
    static Object** out;
    out = &followed;
    gOnRead = [](Object* o) {
        gOnRead = nullptr;
        // Reading happens with the active file set: a load is refused.
        *out = GetPersistentManager()->LoadObject(static_cast<Item*>(o)->next.GetInstanceID());
    };
    LogCapture log;
    // Read from inside a file load, where the active file index is set.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    const int64_t locals[] = {1};
    pm->LoadFileCompletely(path, &ids, locals, 1, false);
    EXPECT_EQ(followed, nullptr);
    EXPECT_EQ(log.Count("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                        "(Constructors of C# classes may not load objects either. See stacktrace.)"),
              1u);
    pm->IntegrateAll();
}

TEST_F(PersistentManagerTest, DestroyedObjectsAreForgottenAndKeepTheirFile)
{
    std::string path = WriteChain("destroy.assets", {1, 2});
    int32_t id = pm->InstanceIDForPathAndLocalID(path, 2);
    Item* two = PPtr<Item>(id);
    ASSERT_NE(two, nullptr);
    DestroySingleObject(two); // persistent: mode 1
    int32_t f;
    int64_t l;
    EXPECT_FALSE(pm->InstanceIDToIdentifier(id, f, l));
    int32_t again = pm->InstanceIDForPathAndLocalID(path, 2);
    EXPECT_NE(again, id);
    EXPECT_EQ(PPtr<Item>(again), nullptr); // destroyed in its file
    dynamic_array<int64_t> locals(kMemTempAlloc);
    pm->LocalIDsInFile(path, locals);
    ASSERT_EQ(locals.size(), 1u);
    EXPECT_EQ(locals[0], 1);
    pm->UnloadUnusedStreams();
    EXPECT_TRUE(pm->IsStreamOpen(path));
}

// A file reloaded while open leaves out what was destroyed from it (not what
// was only forgotten), through unloads that keep the list, until an unload
// releases the list.
TEST_F(PersistentManagerTest, DestroyedObjectsStayOutOfReloadsUntilTheListIsReleased)
{
    const int64_t kCount = 64;
    std::vector<int64_t> locals;
    for (int64_t i = 1; i <= kCount; ++i)
        locals.push_back(i);
    std::string path = WriteChain("reload.assets", locals);
    auto liveValues = [] {
        dynamic_array<Object*> live(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<Item>(), live, false);
        std::vector<int32_t> values;
        for (Object* o : live)
            values.push_back(static_cast<Item*>(o)->value);
        std::sort(values.begin(), values.end());
        return values;
    };
    auto forgetAll = [] {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        Object::FindAllDerivedInstanceIDs(TypeOf<Item>(), ids, false);
        for (int32_t id : ids)
            DestroyObjectByInstanceID(id); // forgets, records nothing
    };
    std::vector<int32_t> all, odd;
    for (int64_t i = 1; i <= kCount; ++i)
    {
        all.push_back(int32_t(i * 10));
        if (i % 2 != 0)
            odd.push_back(int32_t(i * 10));
    }

    ASSERT_FALSE(pm->LoadFileCompletely(path));
    ASSERT_EQ(liveValues(), all);
    // Destroy the even ones (recorded), forget the odd ones (not recorded).
    dynamic_array<Object*> loaded(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Item>(), loaded, false);
    for (Object* o : loaded)
        if (static_cast<Item*>(o)->value / 10 % 2 == 0)
            DestroySingleObject(o);
    forgetAll();
    EXPECT_EQ(Object::GetLiveObjectCount(), 0u);

    ASSERT_FALSE(pm->LoadFileCompletely(path));
    EXPECT_EQ(liveValues(), odd);
    dynamic_array<int64_t> listed(kMemTempAlloc);
    pm->LocalIDsInFile(path, listed);
    EXPECT_EQ(listed.size(), size_t(kCount / 2));
    EXPECT_FALSE(pm->IsObjectAvailable(pm->InstanceIDForPathAndLocalID(path, 2)));
    EXPECT_TRUE(pm->IsObjectAvailable(pm->InstanceIDForPathAndLocalID(path, 3)));

    // Unloading without releasing the list keeps them out of the reopened file.
    forgetAll();
    pm->UnloadStream(path, false);
    EXPECT_FALSE(pm->IsStreamOpen(path));
    ASSERT_FALSE(pm->LoadFileCompletely(path));
    EXPECT_EQ(liveValues(), odd);
    EXPECT_EQ(PPtr<Item>(pm->InstanceIDForPathAndLocalID(path, 4)), nullptr);

    // Releasing the list brings every object back.
    forgetAll();
    pm->UnloadStream(path, true);
    ASSERT_FALSE(pm->LoadFileCompletely(path));
    EXPECT_EQ(liveValues(), all);
}

TEST_F(PersistentManagerTest, StreamsRemapsAndErrorTexts)
{
    std::string path = WriteChain("ext.assets", {1});
    LogCapture log;
    EXPECT_TRUE(pm->LoadExternalStream("archive:/cab/ext", path, 0));
    EXPECT_TRUE(pm->IsExternalStream("archive:/cab/ext"));
    EXPECT_FALSE(pm->LoadExternalStream("archive:/cab/ext", path, 0));
    EXPECT_EQ(log.Count("Tryng to load a stream which is already loaded."), 1u);
    Item* one = PPtr<Item>(pm->InstanceIDForPathAndLocalID("archive:/cab/ext", 1));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->value, 10);

    pm->SetPathRemap("virtual.assets", path);
    pm->SetPathRemap("VIRTUAL.assets", dir + "/missing");
    EXPECT_NE(pm->SerializedFileForPath("virtual.assets"), nullptr);

    // A file that is not a serialized file, and one of a newer version.
    std::string junk = dir + "/junk";
    const uint8_t zeros[25] = {};
    ASSERT_TRUE(WriteBytesToFile(zeros, 25, junk));
    EXPECT_EQ(pm->SerializedFileForPath(junk), nullptr);
    EXPECT_EQ(pm->LoadErrorMessage(junk), "Unknown error occurred while loading '" + junk + "'.");
    const uint8_t newer[20] = {0, 0, 0, 1, 0, 0, 0, 20, 0, 0, 0, 18};
    std::string future = dir + "/future";
    ASSERT_TRUE(WriteBytesToFile(newer, 20, future));
    EXPECT_EQ(pm->SerializedFileForPath(future), nullptr);
    EXPECT_EQ(pm->LoadErrorMessage(future), "Failed to load '" + future +
                                                "' because its serialized file version is higher than what this "
                                                "version of Zazav supports.");
    EXPECT_EQ(pm->LoadErrorMessage("never seen"), "Unknown error occurred while loading 'never seen'.");
}

// A behaviour produced from a file learns the script its reference names;
// a size mismatch then names that script when it is already in memory.
TEST_F(PersistentManagerTest, BehaviourLearnsItsScriptAndMismatchNamesIt)
{
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter w(options);
    w.AddObject(1, *MakeItem(7));
    int16_t script = w.AddScript(0, 1);
    // Eight bytes where the class reads four.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.resize_initialized(8, 0);
    w.AddRawObject(2, 114, data, nullptr, script);
    w.AddRawObject(3, 114, data, nullptr, script);
    std::string path = dir + "/behaviours.assets";
    ASSERT_TRUE(w.WriteToFile(path));
    for (Item* i : made)
        DestroySingleObject(i);
    made.clear();

    g_Bound.clear();
    SetBehaviourScriptBinder([](Object* behaviour, int32_t scriptID, Object* script) {
        g_Bound.push_back({behaviour, scriptID, script});
    });
    SetScriptClassNameQuery([](Object* script, std::string& name) {
        name = "Game.Hero" + std::to_string(static_cast<Item*>(script)->value);
        return true;
    });
    const int32_t scriptID = pm->InstanceIDForPathAndLocalID(path, 1);
    {
        // The script is not in memory: nothing is loaded for the name.
        LogCapture log;
        ASSERT_NE(PPtr<Object>(pm->InstanceIDForPathAndLocalID(path, 2)), nullptr);
        ASSERT_EQ(g_Bound.size(), 1u);
        EXPECT_EQ(g_Bound[0].scriptID, scriptID);
        EXPECT_EQ(g_Bound[0].script, nullptr);
        EXPECT_TRUE(log.Contains("A script behaviour (script unknown or not yet loaded) has a different serialization "
                                 "layout when loading. (Read 4 bytes but expected 8 bytes)"));
    }
    ASSERT_NE(PPtr<Object>(scriptID), nullptr);
    {
        LogCapture log;
        ASSERT_NE(PPtr<Object>(pm->InstanceIDForPathAndLocalID(path, 3)), nullptr);
        ASSERT_EQ(g_Bound.size(), 2u);
        EXPECT_EQ(g_Bound[1].script, static_cast<Object*>(PPtr<Object>(scriptID)));
        EXPECT_TRUE(log.Contains("A script behaviour (probably Game.Hero7?) has a different serialization layout"));
    }
    SetBehaviourScriptBinder(nullptr);
    SetScriptClassNameQuery(nullptr);
}

// The persistent manager fills the conversion table and empties it again.
TEST_F(PersistentManagerTest, DestructorEmptiesTheConversionTable)
{
    EXPECT_GT(GetConversionCount(), 0u);
    EXPECT_NE(FindConversion("float", "double"), nullptr);
    DestroyPersistentManager();
    EXPECT_EQ(GetConversionCount(), 0u);
    EXPECT_EQ(FindConversion("float", "double"), nullptr);
    pm = CreatePersistentManager();
    EXPECT_NE(FindConversion("int", "float"), nullptr);
}

TEST_F(PersistentManagerTest, UnknownClassIsReported)
{
    SerializedFileWriter w;
    dynamic_array<uint8_t> none(kMemTempAlloc);
    w.AddRawObject(1, 333, none);
    std::string path = dir + "/unknown.assets";
    ASSERT_TRUE(w.WriteToFile(path));
    LogCapture log;
    EXPECT_EQ(PPtr<Object>(pm->InstanceIDForPathAndLocalID(path, 1)), nullptr);
    EXPECT_TRUE(log.Contains("Could not produce class with ID 333.\nThis could be caused by a class being stripped"));
}

// Entries are produced while another object is being read, growing the
// loading table many times over; the object being read must still end up
// marked read, and step-wise takes and queueing must leave exactly the
// remaining entries (erased slots reused by later insertions).
TEST_F(PersistentManagerTest, LoadingTableGrowsWhileAnObjectIsRead)
{
    std::vector<int64_t> locals;
    for (int64_t i = 1; i <= 300; ++i)
        locals.push_back(i);
    std::string path = WriteChain("many.assets", locals);
    static std::vector<int32_t> ids;
    ids.clear();
    for (int64_t l : locals)
        ids.push_back(pm->InstanceIDForPathAndLocalID(path, l));
    gOnRead = [](Object*) {
        gOnRead = nullptr;
        for (size_t i = 1; i < ids.size(); ++i)
            ASSERT_NE(GetPersistentManager()->ObjectForIDWithoutReading(ids[i]), nullptr);
    };
    Object* first = pm->ReadObjectUnintegrated(ids[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pm->LoadedObjectForID(ids[0]), first);
    EXPECT_EQ(pm->LoadedObjectForID(ids[1]), nullptr); // produced, not read
    EXPECT_NE(pm->LoadingObjectForID(ids[1]), nullptr);
    std::set<int32_t> loading;
    pm->CollectLoadingIDs(loading);
    EXPECT_EQ(loading, std::set<int32_t>(ids.begin(), ids.end()));

    // Read a third of them and take those one at a time; an entry not read
    // yet is left where it is.
    for (size_t i = 1; i < ids.size(); i += 3)
        ASSERT_NE(pm->ReadObjectUnintegrated(ids[i]), nullptr);
    for (size_t i = 0; i < ids.size(); i += 3)
    {
        ASSERT_TRUE(pm->TryLockIntegration());
        pm->TakeReadObject(ids[i + 2]); // not read: stays
        ASSERT_TRUE(pm->TryLockIntegration());
        pm->TakeReadObject(ids[i + 1]); // read: enters the registry
        EXPECT_NE(instance_id_map_detail::FindLive(ids[i + 1]), nullptr);
        EXPECT_EQ(static_cast<Item*>(instance_id_map_detail::FindLive(ids[i + 1]))->awakes, 1);
    }
    // New entries after the erasures (erased slots reused, the table
    // rebuilt smaller or larger as the library decides).
    std::string second = WriteChain("more.assets", {1, 2, 3, 4, 5, 6, 7, 8});
    size_t before = ids.size();
    for (int64_t l = 1; l <= 8; ++l)
    {
        ids.push_back(pm->InstanceIDForPathAndLocalID(second, l));
        locals.push_back(l);
        ASSERT_NE(pm->ObjectForIDWithoutReading(ids.back()), nullptr);
    }
    loading.clear();
    pm->CollectLoadingIDs(loading);
    EXPECT_EQ(loading.size(), ids.size() - before / 3);
    for (size_t i = 0; i < before; ++i)
        EXPECT_EQ(loading.count(ids[i]), i % 3 == 1 ? 0u : 1u) << i;
    for (size_t i = before; i < ids.size(); ++i)
        EXPECT_EQ(loading.count(ids[i]), 1u) << i;

    AwakeQueue queue(kMemTempAlloc);
    std::vector<int32_t> queued;
    for (size_t i = 2; i < before; i += 3)
    {
        ASSERT_NE(pm->ReadObjectUnintegrated(ids[i]), nullptr);
        queued.push_back(ids[i]);
    }
    pm->QueueLoadingObjects(queued.data(), queued.size(), queue);
    loading.clear();
    pm->CollectLoadingIDs(loading);
    EXPECT_EQ(loading.size(), ids.size() - 2 * (before / 3));
    queue.RegisterInstanceIDs();
    queue.AwakeAll(3);
    pm->IntegrateAll();
    loading.clear();
    pm->CollectLoadingIDs(loading);
    EXPECT_TRUE(loading.empty());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Item* item = static_cast<Item*>(instance_id_map_detail::FindLive(ids[i]));
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->value, int32_t(locals[i] * 10)) << i;
        EXPECT_EQ(item->awakes, 1) << i;
    }
}

// An object whose class cannot be produced (unknown id, or an abstract class
// without factory) is reported with the id read from the file and skipped;
// the rest of the file loads, the reference to it resolves to nothing, and
// asking again reports again without leaving an entry behind.
TEST_F(PersistentManagerTest, UnproducibleObjectIsSkippedAndTheFileLoads)
{
    for (int32_t classID : {333, 18})
    {
        SCOPED_TRACE(classID);
        SerializedFileWriter w;
        Item* first = MakeItem(10);
        Item* last = MakeItem(30);
        const int32_t kMissing = -1000;
        first->next = PPtr<Item>(kMissing);
        w.MapReference(kMissing, 0, 2);
        last->next = PPtr<Item>(first);
        w.AddObject(1, *first);
        dynamic_array<uint8_t> none(kMemTempAlloc);
        w.AddRawObject(2, classID, none);
        w.AddObject(3, *last);
        std::string path = dir + "/unproducible" + std::to_string(classID) + ".assets";
        ASSERT_TRUE(w.WriteToFile(path));
        for (Item* i : made)
            DestroySingleObject(i);
        made.clear();

        const std::string message = "Could not produce class with ID " + std::to_string(classID) +
                                    ".\nThis could be caused by a class being stripped from the build even though it "
                                    "is needed. Try disabling 'Strip Engine Code' in Player Settings.";
        LogCapture log;
        dynamic_array<int32_t> ids(kMemTempAlloc);
        EXPECT_FALSE(pm->LoadFileCompletely(path, &ids, nullptr, -1, false));
        pm->IntegrateAll();
        EXPECT_EQ(log.Count(message), 1u);
        EXPECT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].logType, int(kLogTypeError));
        ASSERT_EQ(ids.size(), 3u);
        Item* one = PPtr<Item>(ids[0]);
        Item* three = PPtr<Item>(ids[2]);
        ASSERT_NE(one, nullptr);
        ASSERT_NE(three, nullptr);
        EXPECT_EQ(one->value, 10);
        EXPECT_EQ(three->value, 30);
        EXPECT_EQ(one->next.GetInstanceID(), ids[1]);
        EXPECT_EQ(static_cast<Item*>(three->next), one);
        EXPECT_EQ(one->awakes, 1);
        std::set<int32_t> loading;
        pm->CollectLoadingIDs(loading);
        EXPECT_TRUE(loading.empty());
        EXPECT_FALSE(pm->IsObjectAvailable(ids[1]));

        log.Clear();
        EXPECT_EQ(static_cast<Item*>(one->next), nullptr);
        EXPECT_EQ(pm->ObjectForIDWithoutReading(ids[1]), nullptr);
        EXPECT_EQ(log.Count(message), 2u);
        pm->CollectLoadingIDs(loading);
        EXPECT_TRUE(loading.empty());
        DestroyAllTestObjects();
    }
}

// A file of a newer serialized version does not open; the manager logs
// nothing itself (the caller logs LoadErrorMessage's text), references into
// the file resolve to nothing, other files are untouched, and once the file
// is replaced by a readable one it opens and its message clears.
TEST_F(PersistentManagerTest, NewerFileVersionIsRefusedUntilTheFileIsReplaced)
{
    std::string other = WriteChain("other.assets", {1});
    Item* kept = PPtr<Item>(pm->InstanceIDForPathAndLocalID(other, 1));
    ASSERT_NE(kept, nullptr);

    std::string path = dir + "/future.assets";
    // Metadata size 1, file size 20, version 18: one above what is read.
    const uint8_t newer[20] = {0, 0, 0, 1, 0, 0, 0, 20, 0, 0, 0, 18};
    ASSERT_TRUE(WriteBytesToFile(newer, 20, path));
    const std::string message = "Failed to load '" + path +
                                "' because its serialized file version is higher than what this version of Zazav "
                                "supports.";
    LogCapture log;
    int32_t id = pm->InstanceIDForPathAndLocalID(path, 1);
    EXPECT_EQ(PPtr<Item>(id).operator Item*(), nullptr);
    EXPECT_TRUE(pm->LoadFileCompletely(path, nullptr, nullptr, -1, false));
    EXPECT_FALSE(pm->IsStreamOpen(path));
    EXPECT_FALSE(pm->IsObjectAvailable(id));
    EXPECT_EQ(pm->LoadErrorMessage(path), message);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(PPtr<Item>(pm->InstanceIDForPathAndLocalID(other, 1)).operator Item*(), kept);
    EXPECT_EQ(kept->value, 10);

    ASSERT_EQ(WriteChain("future.assets", {1}), path);
    Item* now = PPtr<Item>(id);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->value, 10);
    EXPECT_EQ(pm->LoadErrorMessage(path), "");
    EXPECT_TRUE(log.Entries().empty());
}

// A reference followed while an object's data is read is refused on every
// load path, and from the after-read step of the batch loads (which keep
// the file active through it); the refused object stays in its file and
// loads normally once nothing is being read.
TEST_F(PersistentManagerTest, RefusedDereferenceLeavesTheObjectLoadable)
{
    const std::string message = "Recursive Serialization is not supported. You can't dereference a PPtr while "
                                "loading. (Constructors of C# classes may not load objects either. See stacktrace.)";
    enum Path
    {
        kOnDemand,
        kLoadObjects,
        kWholeFile
    };
    struct Case
    {
        Path how;
        bool fromAfterRead;
    };
    const Case cases[] = {{kOnDemand, false},   {kLoadObjects, false}, {kWholeFile, false},
                          {kLoadObjects, true}, {kWholeFile, true}};
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        std::string path = WriteChain(("refused" + std::to_string(n++) + ".assets").c_str(), {1, 2});
        int32_t one = pm->InstanceIDForPathAndLocalID(path, 1);
        int32_t two = pm->InstanceIDForPathAndLocalID(path, 2);
        static Object* followed;
        static int32_t target;
        followed = reinterpret_cast<Object*>(1);
        target = two;
        auto follow = [](Object*) {
            gOnRead = nullptr;
            gOnTransfer = nullptr;
            followed = GetPersistentManager()->LoadObject(target);
        };
        (c.fromAfterRead ? gOnRead : gOnTransfer) = follow;
        LogCapture log;
        if (c.how == kOnDemand)
            EXPECT_NE(PPtr<Item>(one).operator Item*(), nullptr);
        else if (c.how == kLoadObjects)
        {
            pm->LoadObjects(&one, 1);
            pm->IntegrateAll();
        }
        else
        {
            const int64_t locals[] = {1};
            EXPECT_FALSE(pm->LoadFileCompletely(path, nullptr, locals, 1, false));
            pm->IntegrateAll();
        }
        EXPECT_EQ(followed, nullptr);
        EXPECT_EQ(log.Count(message), 1u);
        EXPECT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(pm->GetActiveReadFileIndex(), -1);

        Item* first = PPtr<Item>(one);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->value, 10);
        EXPECT_EQ(first->next.GetInstanceID(), two);
        Item* second = first->next;
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->value, 20);
        EXPECT_EQ(first->awakes, 1);
        EXPECT_EQ(second->awakes, 1);
        EXPECT_EQ(log.Entries().size(), 1u);
        DestroyAllTestObjects();
    }
}

// An entry turns read only after the object's threaded after-read step, so
// code running in that step does not see it as loaded yet.
TEST_F(PersistentManagerTest, ObjectTurnsReadAfterItsThreadedStep)
{
    std::string path = WriteChain("marked.assets", {1});
    static int32_t id;
    static Object* seen;
    id = pm->InstanceIDForPathAndLocalID(path, 1);
    seen = reinterpret_cast<Object*>(1);
    gOnRead = [](Object*) { seen = GetPersistentManager()->LoadedObjectForID(id); };
    Object* object = pm->ReadObjectUnintegrated(id);
    gOnRead = nullptr;
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(pm->LoadingObjectForID(id), object);
    EXPECT_EQ(pm->LoadedObjectForID(id), object);
    pm->IntegrateAll();
    EXPECT_EQ(pm->LoadedObjectForID(id), nullptr);
    EXPECT_EQ(instance_id_map_detail::FindLive(id), object);
}

// The batch type queries answer per id, in order, under one lock; ids
// without an identifier, of an unknown class or of a file that does not open
// give null.
TEST_F(PersistentManagerTest, SerializedTypesOfObjectsAnswerPerId)
{
    SerializedFileWriter w;
    w.AddObject(1, *MakeItem(10));
    dynamic_array<uint8_t> none(kMemTempAlloc);
    w.AddRawObject(5, 333, none);
    w.AddRawObject(7, 18, none);
    std::string path = dir + "/types.assets";
    ASSERT_TRUE(w.WriteToFile(path));
    int32_t ids[] = {pm->InstanceIDForPathAndLocalID(path, 1), pm->InstanceIDForPathAndLocalID(path, 5),
                     pm->InstanceIDForPathAndLocalID(path, 7), 0, -12,
                     pm->InstanceIDForPathAndLocalID(dir + "/absent.assets", 1)};
    const int32_t fileIndex = pm->StreamIndexForPath(path, false);
    const int32_t absentIndex = pm->StreamIndexForPath(dir + "/absent.assets", false);
    const TypeRecord* expected[] = {TypeOf<Item>(), nullptr, TypeOf<EditorExtension>(), nullptr, nullptr, nullptr};
    const FileAndLocalID identifiers[] = {{fileIndex, 1}, {fileIndex, 5}, {fileIndex, 7},
                                          {-1, 0},        {-1, 0},        {absentIndex, 1}};

    dynamic_array<const TypeRecord*> types(kMemTempAlloc);
    types.push_back(TypeOf<Item>()); // appended to, not replaced
    pm->SerializedTypesOfObjects(ids, 6, types);
    ASSERT_EQ(types.size(), 7u);
    dynamic_array<const TypeRecord*> withIDs(kMemTempAlloc);
    dynamic_array<FileAndLocalID> found(kMemTempAlloc);
    pm->SerializedTypesOfObjects(ids, 6, withIDs, found);
    ASSERT_EQ(withIDs.size(), 6u);
    ASSERT_EQ(found.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(types[i + 1], expected[i]);
        EXPECT_EQ(withIDs[i], expected[i]);
        EXPECT_EQ(withIDs[i], pm->SerializedTypeOfObject(ids[i]));
        EXPECT_EQ(found[i].fileIndex, identifiers[i].fileIndex);
        EXPECT_EQ(found[i].localID, identifiers[i].localID);
    }

    // The local ids of the file with their types, destroyed ones left out.
    Item* one = PPtr<Item>(ids[0]);
    ASSERT_NE(one, nullptr);
    DestroySingleObject(one);
    dynamic_array<int64_t> locals(kMemTempAlloc);
    dynamic_array<const TypeRecord*> localTypes(kMemTempAlloc);
    pm->LocalIDsInFile(path, locals, localTypes);
    ASSERT_EQ(locals.size(), 2u);
    ASSERT_EQ(localTypes.size(), 2u);
    EXPECT_EQ(locals[0], 5);
    EXPECT_EQ(localTypes[0], nullptr);
    EXPECT_EQ(locals[1], 7);
    EXPECT_EQ(localTypes[1], TypeOf<EditorExtension>());
    locals.clear();
    localTypes.clear();
    pm->LocalIDsInFile(dir + "/absent.assets", locals, localTypes);
    EXPECT_TRUE(locals.empty());
    EXPECT_TRUE(localTypes.empty());
}
