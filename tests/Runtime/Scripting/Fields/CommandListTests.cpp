// Field selection, the shape of command lists, the depth limit, the cache
// and its providers, and the serialization callbacks.

#include <algorithm>
#include <atomic>
#include <thread>

#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldTestClasses.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldWorld.h"

namespace
{
using namespace sf_test;

// A command reduced to what the shape tests compare. For a callback the name holds "before" or
// "after"; for other kinds it is the field name.
struct Row
{
    uint8_t kind;
    std::string name;
    uint32_t subCommands;
};

// Callback commands are told apart by their direction flag, so that flag takes the place of the
// field name. The rows keep the order of the commands, which is the order the tests compare.
std::vector<Row> Rows(const SerializationCommandList& list)
{
    std::vector<Row> rows;
    for (const SerializationCommand& c : list.commands)
        rows.push_back({c.kind, c.kind == kCommandCallback ? (c.isBeforeSerialize ? "before" : "after")
                                                          : std::string(c.fieldName),
                        c.subCommandCount});
    return rows;
}

// Callbacks are left out, so a class with serialization callbacks can be compared by its fields
// alone. Commands of nested objects sit in the same flat list and would show up here too.
std::vector<std::string> Names(const SerializationCommandList& list)
{
    std::vector<std::string> names;
    for (const SerializationCommand& c : list.commands)
        if (c.kind != kCommandCallback)
            names.push_back(c.fieldName);
    return names;
}

// Comparing two vectors of Row finds this operator through the namespace of Row, so it has to stay
// in the same namespace as the struct.
bool operator==(const Row& a, const Row& b)
{
    return a.kind == b.kind && a.name == b.name && a.subCommands == b.subCommands;
}
// The test framework uses this to print rows when a comparison fails. The kind is cast to int
// because a uint8_t would be printed as a character.
std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << "{" << int(r.kind) << " " << r.name << " " << r.subCommands << "}";
}

using CommandListTest = ScriptFieldWorld;

// The list is flat: loot announces two sub-commands, and gold and offset follow it as ordinary
// entries. The before and after callbacks enclose all the fields of the class.
TEST_F(CommandListTest, ExampleClassGivesItsWriteAndRemapLists)
{
    std::vector<Row> write = {{kCommandCallback, "before", 0}, {kCommandPrimitive, "hp", 0},
                              {kCommandString, "title", 0},    {kCommandNestedObject, "loot", 2},
                              {kCommandPrimitive, "gold", 0},  {kCommandValueClass, "offset", 0},
                              {kCommandArray, "ids", 0},       {kCommandReference, "target", 0},
                              {kCommandCallback, "after", 0}};
    EXPECT_EQ(Rows(List("Example", kBackendStreamWrite)), write);
    // The same shape in the other full backends.
    for (uint16_t key : {kBackendStreamRead, kBackendConvertingRead, kBackendTypeTreeBuild})
        EXPECT_EQ(Rows(List("Example", key)), write) << key;
    // Remapping needs only references, so primitives, strings, value classes and the int list drop
    // out. Loot has no reference beneath it and leaves no header behind either. The callbacks
    // stay.
    std::vector<Row> remap = {
        {kCommandCallback, "before", 0}, {kCommandReference, "target", 0}, {kCommandCallback, "after", 0}};
    EXPECT_EQ(Rows(List("Example", kBackendRemapReferences)), remap);
    // Index 6 counts the leading callback and loot's two sub-commands: before, hp, title, loot,
    // gold, offset, ids. A list shares the array kind and differs from a plain array by its isList
    // flag, while elementKind tells how each element is stored.
    const SerializationCommand& ids = List("Example", kBackendStreamWrite).commands[6];
    EXPECT_EQ(ids.elementKind, kCommandPrimitive);
    EXPECT_EQ(ids.primitiveCode, 8);
    EXPECT_TRUE(ids.isList);
}

// The expected names are in declaration order, which is also stream order, so adding or moving a
// field in Selection changes this list and the indices used below it. For a derived class the base
// fields come first.
TEST_F(CommandListTest, FieldSelectionKeepsOnlySerializableFields)
{
    LogCapture log;
    std::vector<std::string> expected = {"inPublic", "inSerializeField", "inSmallEnum", "inPlain", "inValue",
                                         "inSelfReference"};
    EXPECT_EQ(Names(List("Selection", kBackendStreamWrite)), expected);
    const SerializationCommandList& list = List("Selection", kBackendStreamWrite);
    EXPECT_EQ(list.commands[2].kind, kCommandPrimitive); // the enum as its Int16
    EXPECT_EQ(list.commands[2].primitiveCode, 6);
    EXPECT_EQ(list.commands[5].kind, kCommandReference); // own class, derived from Object

    EXPECT_EQ(Names(List("PrivateVariables", kBackendStreamWrite)), std::vector<std::string>{"inPrivate"});
    EXPECT_EQ(Names(List("DerivedScript", kBackendStreamWrite)),
              (std::vector<std::string>{"inBase", "inDerived"}));
}

// The lists are built directly here, and each build reports the refused enum again. The counts 1
// and 2 are running totals in one log, so the second build adds exactly one message.
TEST_F(CommandListTest, WideEnumIsRefusedAtEveryBuild)
{
    LogCapture log;
    const std::string message = "Unsupported enum type 'Wide' used for field 'outWideEnum' in class 'Selection'";
    SerializationCommandList list;
    BuildSerializationCommandList(TestClass("Selection"), kBackendStreamWrite, list);
    EXPECT_EQ(log.Count(message), 1u);
    BuildSerializationCommandList(TestClass("Selection"), kBackendStreamWrite, list);
    EXPECT_EQ(log.Count(message), 2u);
}

// The fields of Level<k> lie at depth k + 1 below Deep.l0.
TEST_F(CommandListTest, DepthLimitDropsDeepClassAndArrayFieldsWithOneWarning)
{
    // Next in Level6 lies at depth 7 and is kept, while next in Level7 lies at depth 8 and is
    // dropped. That gives l0 plus seven next fields, or eight headers. Level7.v is also at depth 8
    // but stays, because the limit applies to class and array fields and not to primitives.
    LogCapture log;
    const SerializationCommandList& list = List("Deep", kBackendStreamWrite);
    int headers = 0, values = 0, arrays = 0;
    for (const SerializationCommand& c : list.commands)
    {
        headers += c.kind == kCommandNestedObject;
        values += c.kind == kCommandPrimitive;
        arrays += c.kind == kCommandArray;
    }
    EXPECT_EQ(headers, 8);  // l0 and next of Level0..Level6
    EXPECT_EQ(values, 8);   // v of Level0..Level7: primitives pass the limit
    EXPECT_EQ(arrays, 7);   // arr of Level0..Level6
    size_t warnings = 0;
    std::string text;
    // Only messages that begin with this text are counted, so the field named in the warning is
    // pinned as well. The limit is 7, and the first field reported is the one at depth 8.
    for (const LogCapture::Entry& e : log.Entries())
        if (e.message.find("Serialization depth limit 7 exceeded at 'FieldTest::Level7.next'") == 0)
        {
            ++warnings;
            text = e.message;
        }
    EXPECT_EQ(warnings, 1u);
    std::string lines = "Serialization hierarchy:\n8: FieldTest::Level7.next\n7: FieldTest::Level6.next\n";
    EXPECT_NE(text.find(lines), std::string::npos) << text;
    EXPECT_NE(text.find("1: FieldTest::Level0.next\n0: FieldTest::Deep.l0\n"), std::string::npos) << text;
    // The hierarchy has nine lines, for depths 8 down to 0. The other three line breaks belong to
    // the text around it, the heading line among them.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 9);
}

TEST_F(CommandListTest, ArrayOfObjectsCountsOneLevel)
{
    // Unlike a nested object field, which puts the fields of Level0 at depth 1, an array puts its
    // elements' fields at depth 0 plus the level number. The chain therefore reaches one level
    // further than in Deep before the limit cuts it.
    LogCapture log;
    // items at depth 0, Level<k>'s fields at depth k: Level7.next still serializes.
    const SerializationCommandList& list = List("DeepArray", kBackendStreamWrite);
    bool level7Next = false, level8Next = false;
    for (const SerializationCommand& c : list.commands)
        if (c.kind == kCommandNestedObject && std::string(c.fieldName) == "next")
        {
            // A command carries the type of its field, not the class that declares it. A next of
            // type Level8 is therefore the one declared in Level7, and type Level9 stands for
            // Level8.next, which must be missing.
            std::string type = c.typeName;
            level7Next |= type == "Level8";
            level8Next |= type == "Level9";
        }
    EXPECT_TRUE(level7Next);
    EXPECT_FALSE(level8Next);
    EXPECT_TRUE(log.Contains("exceeded at 'FieldTest::Level8.next'"));
}

// The swapped backend has no cached list, so each swapped read builds one and logs the depth
// warning again: two reads add two builds and two warnings. The plain read at the end uses the
// cached list and leaves the build count alone.
TEST_F(CommandListTest, SwappedReadRebuildsItsListAndWarnsEveryTransfer)
{
    LogCapture log;
    ScriptingObjectPtr deep = New("Deep");
    Bytes bytes = Write(deep);
    size_t warned = log.Entries().size();
    EXPECT_EQ(warned, 1u);
    // The counter is sampled after the write, so the builds that filled the cache are not part of
    // the difference checked below.
    uint64_t builds = GetSerializationCommandListBuildCount();
    Read(deep, bytes, true);
    Read(deep, bytes, true);
    EXPECT_EQ(GetSerializationCommandListBuildCount(), builds + 2);
    EXPECT_EQ(log.Entries().size(), warned + 2);
    Read(deep, bytes, false);
    EXPECT_EQ(GetSerializationCommandListBuildCount(), builds + 2);
}

// Calls() collects entries across transfers, so it is cleared before each step. A write runs only
// the before callback and a read only the after callback; building a type tree runs neither. A
// remap runs before in both cases, and after only when the new ids are written back.
TEST_F(CommandListTest, CallbacksRunByBackendAndNestedOnesAroundTheirFields)
{
    Example* e = NewAs<Example>("Example");
    e->hp = 5;
    ScriptingObjectPtr example = reinterpret_cast<ScriptingObjectPtr>(e);
    Bytes bytes = Write(example);
    EXPECT_EQ(Calls(), std::vector<std::string>{"before:Example"});
    Calls().clear();
    Read(example, bytes);
    EXPECT_EQ(Calls(), std::vector<std::string>{"after:Example:5"});
    Calls().clear();
    // The stored 5 is 0x00000005, and with its bytes reversed it becomes 0x05000000, which is
    // 83886080. The callback sees that value because it runs after hp has been read.
    Read(example, bytes, true); // hp reads byte-reversed
    EXPECT_EQ(Calls(), std::vector<std::string>{"after:Example:83886080"});

    Calls().clear();
    TypeTree tree;
    BuildTree(example, tree);
    EXPECT_TRUE(Calls().empty());
    Calls().clear();
    ReadConverted(example, bytes, tree);
    EXPECT_EQ(Calls(), std::vector<std::string>{"after:Example:5"});

    struct Same : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id; }
    } same;
    Calls().clear();
    Remap(example, same, false);
    EXPECT_EQ(Calls(), std::vector<std::string>{"before:Example"});
    Calls().clear();
    Remap(example, same, true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"before:Example", "after:Example:5"}));
}

// Nested callbacks belong to the pouch's place in the field order, not to the end of the whole
// transfer. A null nested object is created and stored during the write, unlike a null array,
// which stays null.
TEST_F(CommandListTest, NestedCallbacksRunInsideTheEnclosingRun)
{
    Nesting* n = NewAs<Nesting>("Nesting");
    ScriptingObjectPtr nesting = reinterpret_cast<ScriptingObjectPtr>(n);
    n->tail = 9;
    // The write makes the pouch (its field held none) before writing it.
    Bytes bytes = Write(nesting);
    ASSERT_NE(n->pouch, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"before:Nesting", "before:Pouch"}));
    Calls().clear();
    // Tail still holds 9 from the write. Clearing it lets the pouch's callback show whether the
    // enclosing field has been read yet: it records 0, and the outer callback then records 9.
    n->tail = 0;
    g_CurrentNesting = n;
    Read(nesting, bytes);
    // The global points at this test's object only for the length of the read and is cleared so
    // that a later pouch callback does not follow it.
    g_CurrentNesting = nullptr;
    // The pouch's callback ran before the enclosing object's tail was read.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"after:Pouch:0:0", "after:Nesting:9"}));
}

std::atomic<int> g_ProviderCalls{0};
// Each N makes a separate function with its own address and its own key, 0x20 + N. The tests can
// therefore register several providers and find the entry of each one, although every list is
// empty.
template <int N> void Provider(ScriptingClassPtr, SerializationCommandCache& cache, uint8_t&)
{
    ++g_ProviderCalls;
    SerializationCommandList list;
    AddSerializationCommandCacheEntry(cache, uint16_t(0x20 + N), list);
}

// Four providers can be registered at once, and the fifth is refused with a log message. A cache
// then holds five built-in entries followed by one for each provider, nine in all.
TEST_F(CommandListTest, CacheHoldsBuiltInKeysThenProvidersAndNoSwappedEntry)
{
    LogCapture log;
    ASSERT_TRUE(RegisterSerializationCommandProvider(&Provider<1>));
    ASSERT_TRUE(RegisterSerializationCommandProvider(&Provider<2>));
    ASSERT_TRUE(RegisterSerializationCommandProvider(&Provider<3>));
    ASSERT_TRUE(RegisterSerializationCommandProvider(&Provider<4>));
    EXPECT_FALSE(RegisterSerializationCommandProvider(&Provider<5>));
    EXPECT_TRUE(log.Contains("Too many serialization command providers"));

    uint8_t warned = 0;
    SerializationCommandCache* cache = BuildSerializationCommandCache(TestClass("Example"), warned);
    std::vector<int> keys;
    for (int i = 0; i < cache->count; ++i)
        keys.push_back(cache->entries[i].key);
    std::vector<int> builtIn = {1, 3, 6, 0x107, 5};
    ASSERT_EQ(keys.size(), 9u);
    EXPECT_EQ(std::vector<int>(keys.begin(), keys.begin() + 5), builtIn);
    std::vector<int> provided(keys.begin() + 5, keys.end());
    // The built-in keys are compared in order, but the provider keys are sorted first, so the test
    // does not depend on the order in which providers run.
    std::sort(provided.begin(), provided.end());
    EXPECT_EQ(provided, (std::vector<int>{0x21, 0x22, 0x23, 0x24}));
    FreeSerializationCommandCache(cache);

    MonoScriptCache* scriptCache = Cache(TestClass("Example"));
    // The swapped read has no entry and the lookup returns null, which is why that backend builds
    // its list for each transfer. A provider's key is found through the same lookup as a built-in
    // one.
    EXPECT_EQ(GetSerializationCommands(scriptCache, kBackendSwappedStreamRead, warned), nullptr);
    EXPECT_NE(GetSerializationCommands(scriptCache, 0x23, warned), nullptr);
    // Registration outlasts the test. Left in place, these providers would keep all four slots
    // taken and add their entries to caches built by later tests.
    for (SerializationCommandProvider p : {&Provider<1>, &Provider<2>, &Provider<3>, &Provider<4>})
        UnregisterSerializationCommandProvider(p);
}

// Each round needs a new script cache, since the race exists only while the command cache has not
// been built. Both threads must get the same list pointer, so a thread that loses the race has to
// return the published list and not its own.
TEST_F(CommandListTest, TwoThreadsBuildingOneCachePublishOne)
{
    for (int round = 0; round < 8; ++round)
    {
        MonoScriptCache* cache = BuildScriptCache(TestClass("AllKinds"), nullptr, 0);
        const SerializationCommandList* seen[2] = {};
        std::atomic<int> ready{0};
        auto work = [&](int i)
        {
            ++ready;
            // Each thread announces itself and spins until the other has started, so that the two
            // lookups begin as close together as possible. Without this the first thread could
            // finish before the second one runs.
            while (ready.load() < 2)
            {
            }
            uint8_t warned = 0;
            seen[i] = GetSerializationCommands(cache, kBackendStreamRead, warned);
        };
        std::thread a(work, 0), b(work, 1);
        a.join();
        b.join();
        // The joins come first, so both slots of seen are written before they are compared. The
        // release has to stay last, because the pointers lead into the command cache that it
        // frees.
        EXPECT_NE(seen[0], nullptr);
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_NE(cache->commandCache, nullptr);
        ReleaseScriptCache(cache); // frees the command cache with it (ASan checks)
    }
}
} // namespace
