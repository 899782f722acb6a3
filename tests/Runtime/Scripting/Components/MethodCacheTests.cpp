// The method lookup cache, the type order table and the instance-id lookup.

#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentWorld.h"
#include "tests/support/objects/TestObjectWorld.h"

using MethodCacheTest = ScriptComponentWorld;

TEST(MurmurHash2A, MatchesAnIndependentTranscription)
{
    // Values from a Python transcription of the published algorithm.
    struct Case
    {
        const char* text;
        uint32_t hash;
    } cases[] = {{"", 0xe4263f0f},     {"a", 0x46308945},       {"Update", 0x63c86ac2},
                 {"abcd", 0x937a9682}, {"abcdefg", 0x56fba9ac}, {"OnRenderImage", 0x3e48ca8c}};
    for (const Case& c : cases)
        EXPECT_EQ(ScriptMethodNameHash(c.text), c.hash) << c.text;
    // The class pointer is a made-up address with nothing behind it, so the key hash may use its
    // bits but must not read through it. The number takes 45 bits, so the expected value holds for
    // 64-bit pointers.
    EXPECT_EQ(ScriptMethodKeyHash(reinterpret_cast<ScriptingClassPtr>(uintptr_t(0x123456789abc)), 0xdeadbeef),
              0x5fbcf992u);
}

TEST_F(MethodCacheTest, RemembersHitsAndMissesUntilTheRegisteredClear)
{
    ScriptingClassPtr runner = TestClass("Runner");
    // The counter is read first and the checks compare against it, because searches made before
    // this test are counted too. "Missing" adds one search, its repeat none, and "M12565" one
    // more.
    uint64_t before = GetScriptMethodCacheStats().runtimeSearches;
    EXPECT_EQ(GetScriptMethodCached(runner, "Missing").method, nullptr);
    EXPECT_EQ(GetScriptMethodCached(runner, "Missing").method, nullptr);
    EXPECT_EQ(GetScriptMethodCacheStats().runtimeSearches, before + 1);

    ScriptingMethodRef found = GetScriptMethodCached(runner, "M12565");
    EXPECT_EQ(found.method, FindMethodInClassOrBases(runner, "M12565", 0));
    EXPECT_NE(found.method, nullptr);
    EXPECT_EQ(GetScriptMethodCacheStats().runtimeSearches, before + 2);

    // The clear runs with the after-scene-load callbacks.
    GetGlobalCallbacks().afterSceneLoad.Invoke();
    EXPECT_EQ(GetScriptMethodCacheStats().elementCount, 0u);
    EXPECT_EQ(GetScriptMethodCached(runner, "Missing").method, nullptr);
    // The clear drops the entries but leaves the search counter running, so the third search is
    // counted on top of the first two.
    EXPECT_EQ(GetScriptMethodCacheStats().runtimeSearches, before + 3);
}

TEST_F(MethodCacheTest, NamesWithOneHashKeepTheirOwnResults)
{
    // The two names were picked because their hashes collide. The check is fatal, since without a
    // collision the rest would prove nothing.
    ASSERT_EQ(ScriptMethodNameHash("M12565"), ScriptMethodNameHash("M64155"));
    ScriptingClassPtr runner = TestClass("Runner");
    EXPECT_NE(GetScriptMethodCached(runner, "M12565").method, nullptr);
    EXPECT_EQ(GetScriptMethodCached(runner, "M64155").method, nullptr);
    // By now both names have an entry, so this second round is answered from the cache. A lookup
    // that compared hashes alone would give one name the result of the other here.
    EXPECT_NE(GetScriptMethodCached(runner, "M12565").method, nullptr);
    EXPECT_EQ(GetScriptMethodCached(runner, "M64155").method, nullptr);
    EXPECT_EQ(GetScriptMethodCacheStats().elementCount, 2u);
}

TEST_F(MethodCacheTest, TheSeventeenthEntryDoublesTheBuckets)
{
    ScriptingClassPtr runner = TestClass("Runner");
    // Starts from an empty table, as the bucket and element counts below are absolute numbers.
    ClearScriptMethodCache();
    char name[16];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(name, sizeof name, "N%d", i);
        // The result is not needed. A name that finds no method takes an entry just as a found one
        // does, so each new name adds one.
        GetScriptMethodCached(runner, name);
    }
    EXPECT_EQ(GetScriptMethodCacheStats().bucketCount, 32u);
    // Sixteen entries fill half of the 32 buckets. The next one goes past half, and the table is
    // rebuilt with 64.
    GetScriptMethodCached(runner, "N16");
    EXPECT_EQ(GetScriptMethodCacheStats().bucketCount, 64u);
    EXPECT_EQ(GetScriptMethodCacheStats().elementCount, 17u);
    // Everything is still found after the rebuild, without searching.
    uint64_t searches = GetScriptMethodCacheStats().runtimeSearches;
    for (int i = 0; i <= 16; ++i)
    {
        std::snprintf(name, sizeof name, "N%d", i);
        GetScriptMethodCached(runner, name);
    }
    EXPECT_EQ(GetScriptMethodCacheStats().runtimeSearches, searches);
    ClearScriptMethodCache();
    // The clear also gives up the grown table and goes back to the starting size.
    EXPECT_EQ(GetScriptMethodCacheStats().bucketCount, 32u);
}

TEST_F(MethodCacheTest, InstanceIDsGiveTheirManagedObjects)
{
    // Id 0 and an id that belongs to no object must give null with and without the lookup option.
    for (uint32_t options : {0u, uint32_t(kTransferThreadSafeLookup)})
    {
        EXPECT_EQ(GetScriptingObjectForInstanceID(0, options), nullptr);
        EXPECT_EQ(GetScriptingObjectForInstanceID(123456, options), nullptr);
    }
    GameObject* go = NewTestObject<GameObject>();
    ScriptingObjectPtr wrapper = GetScriptingObjectForInstanceID(go->GetInstanceID(), kTransferThreadSafeLookup);
    ASSERT_NE(wrapper, nullptr);
    // The wrapper was fetched with the option set and is asked for again without it. Both ways
    // must reach the same managed object, or one GameObject would have two.
    EXPECT_EQ(GetScriptingObjectForInstanceID(go->GetInstanceID(), 0), wrapper);

    // A behaviour's object is its script instance.
    MonoBehaviour* b = NewRunner();
    EXPECT_EQ(GetScriptingObjectForInstanceID(b->GetInstanceID(), kTransferThreadSafeLookup), b->GetInstance());
}

TEST_F(MethodCacheTest, TypeTableAndExecutionOrders)
{
    // The table has to exist before the sort category is asked for, and it is taken down again at
    // the end of the test.
    CreateTypeOrderTable();
    EXPECT_EQ(GetTypeSortCategory(TypeOf<GameObject>()), 14);
    EXPECT_EQ(GetObjectExecutionOrder(0, TypeOf<GameObject>()), 0);
    MonoBehaviour* b = NewRunner();
    // For a behaviour the order comes from the component behind the instance id, while id 0 with a
    // plain type above gives 0.
    EXPECT_EQ(GetObjectExecutionOrder(b->GetInstanceID(), TypeOf<MonoBehaviour>()), b->GetExecutionOrder());
    DestroyTypeOrderTable();
}
