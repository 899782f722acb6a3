// The scripting manager: its stored form, lookups, engine-type tables and
// after-load; the common class table.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Scripting/ManagedWorld.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "engine-api/UnhandledExceptionHandler.h"
#include "platform/scriptruntime/ScriptServices.h"

extern const char* const ZZ_SOURCE_ROOT;

using MonoManagerTest = ManagedWorld;

namespace
{
// Looks at direct children only and returns the first with that name. A miss gives a null
// iterator, which callers must test before using it.
TypeTreeIterator Child(TypeTreeIterator node, const char* name)
{
    for (TypeTreeIterator c = node.FirstChild(); !c.IsNull(); c = c.NextSibling())
        if (std::strcmp(c.Name(), name) == 0)
            return c;
    return TypeTreeIterator();
}
} // namespace

TEST_F(MonoManagerTest, RoundTripsThroughEveryBackend)
{
    MonoManager* original = NewTestObject<MonoManager>();
    // The ids go in unsorted to show that the set orders them. A repeated id and the null id 0 are
    // both refused, so three remain.
    original->m_Scripts.Insert(30);
    original->m_Scripts.Insert(10);
    original->m_Scripts.Insert(20);
    EXPECT_FALSE(original->m_Scripts.Insert(20));
    EXPECT_FALSE(original->m_Scripts.Insert(0));
    original->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString("Game.dll"), CoreString("")};
    ExpectObjectRoundTrips<MonoManager>(*original,
                                        [](MonoManager& copy, RoundTripReader)
                                        {
                                            // The sizes are asserted, not just expected, because
                                            // the lines after them index into the containers.
                                            // Sorted order puts 10 at index 0 and 30 at index 2.
                                            ASSERT_EQ(copy.m_Scripts.size(), 3u);
                                            EXPECT_EQ(copy.m_Scripts[0].instanceID, 10);
                                            EXPECT_EQ(copy.m_Scripts[2].instanceID, 30);
                                            ASSERT_EQ(copy.m_AssemblyNames.size(), 3u);
                                            EXPECT_EQ(copy.m_AssemblyNames[1], "Game.dll");
                                        });

    // Each name is padded to 4: count, 3 references, count, then 4+15(+1), 4+8, 4+0.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // A reference takes 12 bytes: a 4-byte file id and an 8-byte path id. The sum is 4 + 36 + 4 +
    // 20 + 12 + 4 = 80 bytes.
    WriteObjectToBuffer(*original, bytes, 0);
    EXPECT_EQ(bytes.size(), size_t(4 + 3 * 12 + 4 + (4 + 16) + (4 + 8) + 4));
}

TEST_F(MonoManagerTest, TypeTreeNamesTheStoredForm)
{
    TypeTree tree;
    BuildTypeTree(*manager, tree, 0);
    TypeTreeIterator root = tree.Root();
    TypeTreeIterator scripts = Child(root, "m_Scripts");
    ASSERT_FALSE(scripts.IsNull());
    EXPECT_STREQ(scripts.TypeName(), "set");
    // The set's first child is its array node, and the element type hangs below that, so two steps
    // are needed to reach the PPtr.
    TypeTreeIterator element = scripts.FirstChild().ArrayElement();
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.TypeName(), "PPtr<MonoScript>");
    EXPECT_STREQ(element.FirstChild().Name(), "m_FileID");
    EXPECT_STREQ(element.FirstChild().NextSibling().TypeName(), "SInt64");
    TypeTreeIterator names = Child(root, "m_AssemblyNames");
    ASSERT_FALSE(names.IsNull());
    EXPECT_STREQ(names.TypeName(), "vector");
    EXPECT_STREQ(names.FirstChild().ArrayElement().TypeName(), "string");
    EXPECT_EQ(root.Node().version, 2);
}

TEST_F(MonoManagerTest, IsTheManagerOfSlotFive)
{
    const TypeRecord* type = TypeRegistry::FindTypeByName("MonoManager");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->persistentId, 116);
    EXPECT_EQ(type->baseType, TypeOf<GlobalGameManager>());
    EXPECT_EQ(GetMonoManagerIfExists(), manager);
    // Goes from index to image and back, which shows that the two lookups agree for an assembly
    // that opened.
    EXPECT_EQ(manager->GetAssemblyIndexFromImage(manager->GetAssemblyImage(1)), 1);
    EXPECT_EQ(manager->GetAssemblyImage(2), nullptr); // empty name
    EXPECT_EQ(manager->GetAssemblyImage(3), nullptr); // did not open
    // The catcher subscribed once: the domain's event is its handler alone.
    ASSERT_NE(ZazavEngine::UnhandledExceptionHandler::s_Handler, nullptr);
    EXPECT_EQ(script::AppDomain::s_UnhandledException, ZazavEngine::UnhandledExceptionHandler::s_Handler);
}

TEST_F(MonoManagerTest, ClassLookups)
{
    ScriptingClassPtr inner = GetScriptingClassByName("ManagedTest.dll", "ManagedTest", "Outer/Inner");
    ASSERT_NE(inner, nullptr);
    // The nested name must resolve in both parts: an unknown inner type and an unknown outer type
    // each give null.
    EXPECT_EQ(ScriptingClassGetDeclaringType(inner), TestClass("Outer"));
    EXPECT_EQ(GetScriptingClassByName("ManagedTest.dll", "ManagedTest", "Outer/Nothing"), nullptr);
    EXPECT_EQ(GetScriptingClassByName("ManagedTest.dll", "ManagedTest", "Nothing/Inner"), nullptr);
    // The assembly name without its extension matches too.
    EXPECT_EQ(GetScriptingClassByName("ManagedTest", "ManagedTest", "Outer/Inner"), inner);

    ScriptingClassPtr string = GetScriptingClassByName("mscorlib", "System", "String");
    ASSERT_NE(string, nullptr);
    // Both spellings have to return the same class pointer, because classes are compared by
    // address.
    EXPECT_EQ(GetScriptingClassByName("mscorlib.dll", "System", "String"), string);
    EXPECT_EQ(GetScriptingClassFromAssembly("Missing.dll", "ManagedTest", "Outer"), nullptr);

    // The plain lookup must stay silent on a miss, and the required ones log it. The empty check
    // therefore comes before the required calls, whose messages land in the same capture.
    LogCapture log;
    EXPECT_EQ(GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", "Nothing"), nullptr);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(GetRequiredScriptingClass("ZazavEngine.dll", "ZazavEngine", "Nothing"), nullptr);
    EXPECT_EQ(log.Count("Unable to find type [ZazavEngine.dll]ZazavEngine.Nothing"), 1u);
    EXPECT_EQ(GetRequiredScriptingMethod("ZazavEngine.dll", "ZazavEngine", "Object", "Nothing"), nullptr);
    EXPECT_EQ(log.Count("Unable to find method Nothing in [ZazavEngine.dll]ZazavEngine.Object"), 1u);
}

TEST_F(MonoManagerTest, AssemblyNamesMatchByFileOrBareName)
{
    struct Case
    {
        const char* requested;
        const char* candidate;
        bool matches;
    };
    // The rule is one-sided: a request may leave out the extension that the candidate has, but not
    // the reverse. A folder in front of the candidate is ignored, and a mere prefix such as
    // "Zazav" does not match.
    const Case cases[] = {
        {"ZazavEngine.dll", "ZazavEngine.dll", true}, {"ZazavEngine", "ZazavEngine.dll", true},
        {"ZazavEngine.dll", "ZazavEngine", false},    {"ZazavEngine", "Data/Managed/ZazavEngine.dll", true},
        {"Zazav", "ZazavEngine.dll", false},          {"mscorlib", "mscorlib.dll", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssemblyNameMatches(c.requested, c.candidate), c.matches) << c.requested << " / " << c.candidate;
}

TEST_F(MonoManagerTest, MethodSearchFlags)
{
    ScriptingClassPtr api = TestClass("Api");
    // An argument count of -1 accepts any number, so the first registered "Pick" wins, the one
    // with a parameter.
    ScriptingMethodPtr first = FindMethod(api, "Pick", -1, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ScriptingMethodGetArgumentCount(first), 1);
    // The flag passes over the first overload and reaches the second, the same method that an
    // explicit count of 0 finds below.
    ScriptingMethodPtr parameterless = FindMethod(api, "Pick", -1, kSearchParameterless);
    ASSERT_NE(parameterless, nullptr);
    EXPECT_EQ(ScriptingMethodGetArgumentCount(parameterless), 0);
    EXPECT_EQ(FindMethod(api, "Pick", 0, 0), parameterless);
    // Both overloads are static, so a search limited to instance methods finds neither.
    EXPECT_EQ(FindMethod(api, "Pick", -1, kSearchInstanceOnly), nullptr);

    ScriptingClassPtr derived = TestClass("Derived");
    EXPECT_NE(FindMethod(derived, "OnlyInBase", -1, 0), nullptr);
    EXPECT_EQ(FindMethod(derived, "OnlyInBase", -1, kSearchThisClassOnly), nullptr);
    // The search stops short of the limit class. With Base as the limit its own method is not
    // seen; with a null limit the whole chain is searched.
    EXPECT_EQ(FindMethodBelow("OnlyInBase", derived, TestClass("Base")), nullptr);
    EXPECT_NE(FindMethodBelow("OnlyInBase", derived, nullptr), nullptr);
    EXPECT_EQ(FindMethodInClassOrBases(nullptr, "OnlyInBase", 0), nullptr);
}

TEST_F(MonoManagerTest, EngineTypesMapToTheirNearestManagedClass)
{
    ScriptingClassPtr mono = EngineClass("MonoBehaviour");
    ScriptingClassPtr gameObject = EngineClass("GameObject");
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(manager->GetScriptingClassForTypeIndex(TypeOf<ManagedTestBehaviour>()->typeIndex), mono);
    // No class of its own: the base's class, and no pair.
    EXPECT_EQ(manager->GetScriptingClassForTypeIndex(TypeOf<ManagedTestScriptChild>()->typeIndex), mono);
    // The way back is not symmetrical: two engine types lead to this class, but it leads only to
    // the one that owns the pair.
    EXPECT_EQ(manager->GetEngineTypeForScriptingClass(mono), TypeOf<ManagedTestBehaviour>());
    EXPECT_EQ(manager->GetScriptingClassForTypeIndex(TypeOf<GameObject>()->typeIndex), gameObject);
    EXPECT_EQ(manager->GetEngineTypeForScriptingClass(gameObject), TypeOf<GameObject>());
    // Classes without a managed counterpart in their chain.
    EXPECT_EQ(manager->GetScriptingClassForTypeIndex(TypeOf<EditorExtension>()->typeIndex), nullptr);
    // The pseudo-types of the core library's classes.
    const TypeRecord* boolType = TypeRegistry::FindTypeByName("bool");
    ASSERT_NE(boolType, nullptr);
    // The class comes from the common class table and its engine type from the pairs, so this ties
    // the two tables together.
    EXPECT_EQ(manager->GetEngineTypeForScriptingClass(manager->GetCommonClasses().boolean), boolType);

    // Sorted by class, each class once.
    const auto& pairs = manager->GetClassTypePairs();
    // A strict comparison of neighbours checks both claims at once: a class listed twice would be
    // equal to its neighbour and fail.
    for (size_t i = 1; i < pairs.size(); ++i)
        EXPECT_LT(pairs[i - 1].first, pairs[i].first);
    // The child borrows its base's class, so a pair for it would put that class in the table
    // twice.
    size_t childPairs = std::count_if(pairs.begin(), pairs.end(),
                                      [](const auto& p) { return p.second == TypeOf<ManagedTestScriptChild>(); });
    EXPECT_EQ(childPairs, 0u);
}

TEST_F(MonoManagerTest, CoreClassesAreFilled)
{
    const CommonCorlibClasses& c = manager->GetCommonClasses();
    EXPECT_STREQ(ScriptingClassGetName(c.systemString), "String");
    EXPECT_STREQ(ScriptingClassGetName(c.iEnumerator), "IEnumerator");
    EXPECT_STREQ(ScriptingMethodGetName(c.iEnumeratorCurrent), "get_Current");
    EXPECT_NE(c.iDisposableDispose, nullptr);
    EXPECT_NE(c.floatSingleArray, nullptr);
    // Index 0 is "ZazavEngine.dll", the first name that SetUp lists.
    EXPECT_EQ(c.engineObjectImage, manager->GetAssemblyImage(0));
    // After-load errors are allowed here as long as none names the core library, whose classes
    // must all have been found.
    for (const std::string& e : afterLoadErrors)
        EXPECT_EQ(e.find("[mscorlib.dll]"), std::string::npos) << e;
}

// ---------------------------------------------------------------------------
// The common class table

TEST_F(MonoManagerTest, CommonTableHas129EntriesInOrder)
{
    size_t count = 0;
    const CommonScriptingClassEntry* entries = GetCommonScriptingClassEntries(&count);
    // Must be an assertion, since the checks below read rows up to index 128.
    ASSERT_EQ(count, 129u);
    EXPECT_STREQ(entries[0].className, "_AndroidJNIHelper");
    EXPECT_TRUE(entries[0].optional);
    EXPECT_STREQ(entries[4].methodName, "CallLogCallback");
    EXPECT_STREQ(entries[34].nameSpace, "ZazavEngine.Experimental.Director");
    EXPECT_STREQ(entries[89].className, "GameCenterPlatform");
    EXPECT_STREQ(entries[89].nameSpace, "ZazavEngine.SocialPlatforms.GameCenter");
    EXPECT_STREQ(entries[128].className, "WWW");
    EXPECT_TRUE(entries[128].optional);
    // Holds the structure to one pointer per table row, with nothing added. A field without a row,
    // or a row without a field, breaks the equality; with 8-byte pointers the size is 1032.
    EXPECT_EQ(sizeof(CommonScriptingClasses), 129 * sizeof(void*));
}

// The required entries that the engine API does not provide yet, each logged
// once by the after-load. The list shortens as those classes land.
TEST_F(MonoManagerTest, MissingRequiredEntriesAreLoggedOnceAndOptionalOnesSilently)
{
    size_t count = 0;
    const CommonScriptingClassEntry* entries = GetCommonScriptingClassEntries(&count);
    std::set<std::string> expected;
    for (size_t i = 0; i < count; ++i)
    {
        const CommonScriptingClassEntry& e = entries[i];
        // Repeats the lookup for each row to work out which errors the after-load should have
        // logged. A row with a method name stands for a method, and one without stands for the
        // class itself.
        bool present = e.methodName != nullptr
                           ? GetScriptingMethod("ZazavEngine.dll", e.nameSpace, e.className, e.methodName) != nullptr
                           : GetScriptingClassByName("ZazavEngine.dll", e.nameSpace, e.className) != nullptr;
        if (present || e.optional)
            continue;
        char text[256];
        if (e.methodName != nullptr)
            snprintf(text, sizeof text, "Unable to find method %s in [ZazavEngine.dll]%s.%s", e.methodName, e.nameSpace,
                     e.className);
        else
            snprintf(text, sizeof text, "Unable to find type [ZazavEngine.dll]%s.%s", e.nameSpace, e.className);
        // The text has to match the logged message exactly, because the comparison below is by
        // whole string.
        expected.insert(text);
    }
    // A multiset keeps repeats, so a message logged twice counts 2 and fails. Checking in both
    // directions catches a missing message as well as an unexpected one.
    std::multiset<std::string> logged(afterLoadErrors.begin(), afterLoadErrors.end());
    for (const std::string& text : expected)
        EXPECT_EQ(logged.count(text), 1u) << text;
    for (const std::string& text : afterLoadErrors)
        EXPECT_EQ(expected.count(text), 1u) << "unexpected: " << text;


    // Exactly the entries of subsystems not built yet, each named in the
    // README's section on what the system does not do yet.
    const std::vector<const char*> kNotBuiltYet = {};
    // With the list empty this demands that every required row resolves. A name added to the list
    // must be the full error text and must also appear in the README section.
    EXPECT_EQ(expected, std::set<std::string>(kNotBuiltYet.begin(), kNotBuiltYet.end()));
    // If the file cannot be opened the text stays empty, the heading is not found and the
    // assertion below stops the test.
    std::ifstream in(std::string(ZZ_SOURCE_ROOT) + "/README.md");
    std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t section = readme.find("\n## What the system does not do yet\n");
    ASSERT_NE(section, std::string::npos) << "README.md has no section on what the system does not do yet";
    // Wrapped lines read as one.
    std::string notYet;
    // The section runs to the next heading. If there is none, find returns npos and the huge
    // length that results is cut by substr to the end of the text.
    for (char c : readme.substr(section, readme.find("\n## ", section + 1) - section))
        if (!(c == ' ' || c == '\n') || (!notYet.empty() && notYet.back() != ' '))
            notYet += c == '\n' ? ' ' : c;
    for (const char* text : kNotBuiltYet)
        EXPECT_NE(notYet.find(text), std::string::npos) << "not in the README's not-yet section: " << text;
}

TEST_F(MonoManagerTest, CommonTableResolvesWhatExistsAndRebuildsThroughTheLookupList)
{
    const CommonScriptingClasses& table = GetCommonScriptingClasses();
    EXPECT_EQ(table.monoBehaviour, EngineClass("MonoBehaviour"));
    EXPECT_EQ(table.engineObject, EngineClass("Object"));
    EXPECT_NE(table.extractStackTrace, nullptr);
    EXPECT_NE(table.getRequiredComponents, nullptr);
    EXPECT_EQ(table.www, EngineClass("WWW"));

    // Static because a lambda passed as a plain function pointer cannot capture a local. It is
    // reset since the value would carry over if the test ran again in the same process.
    static int lookups = 0;
    lookups = 0;
    RegisterScriptingClassesCallbacks([] { ++lookups; }, nullptr);
    // The address is kept to show that a rebuild puts the table elsewhere. Code must fetch the
    // table again after a rebuild and not hold on to a reference.
    const CommonScriptingClasses* before = &GetCommonScriptingClasses();
    RunScriptingClassesLookups();
    EXPECT_EQ(lookups, 1);
    EXPECT_NE(&GetCommonScriptingClasses(), before);
    EXPECT_EQ(GetCommonScriptingClasses().monoBehaviour, EngineClass("MonoBehaviour"));
}

namespace
{
// Maps every id to its negation, recording what it saw.
class NegateIDs : public GenerateIDFunctor
{
public:
    // Negation reverses the order of positive ids, which is what makes this functor a test of
    // sorting.
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        return -id;
    }
    std::vector<int32_t> seen;
};
} // namespace

TEST_F(MonoManagerTest, ReferenceRemapVisitsOnlyTheScriptsAndKeepsTheSetOrdered)
{
    MonoManager* m = NewTestObject<MonoManager>();
    m->m_Scripts.Insert(5);
    m->m_Scripts.Insert(9);
    m->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
    NegateIDs functor;
    RemapReferencesTransfer remap(functor, true);
    m->VirtualRedirectTransfer(remap);
    // The ids are visited in set order, each once, and the assembly names add nothing to the list.
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{5, 9}));
    ASSERT_EQ(m->m_Scripts.size(), 2u);
    // 5 and 9 turn into -5 and -9, whose ascending order is the other way round. Writing the new
    // ids in place without sorting would leave -5 in front.
    EXPECT_EQ(m->m_Scripts[0].instanceID, -9);
    EXPECT_EQ(m->m_Scripts[1].instanceID, -5);
    EXPECT_TRUE(m->m_Scripts.Contains(-5));
    EXPECT_EQ(m->m_AssemblyNames[0], "ZazavEngine.dll");
}

TEST_F(MonoManagerTest, StoredSetsLoseNullsAndRepeats)
{
    // A file may list a reference twice or a null one: the set reads clean.
    MonoManager* m = NewTestObject<MonoManager>();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        // The stream is written by hand because Insert would refuse the very entries this test
        // needs. The inner scope ends the writer and its sink before the buffer is read.
        MemoryCacheWriter sink(bytes);
        StreamWriteTransfer writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        int32_t count = 4;
        writer.Transfer(count);
        // Each reference is an id followed by an 8-byte path, the same layout the manager writes.
        // Of 7, 0, 3, 7 the null and the second 7 are dropped, and sorting leaves 3, 7.
        for (int32_t id : {7, 0, 3, 7})
        {
            int64_t path = 0;
            writer.Transfer(id);
            writer.Transfer(path);
        }
        int32_t names = 0;
        writer.Transfer(names);
        writer.GetCachedWriter().CompleteWriting();
    }
    ReadObjectFromBuffer(*m, bytes, 0);
    ASSERT_EQ(m->m_Scripts.size(), 2u);
    EXPECT_EQ(m->m_Scripts[0].instanceID, 3);
    EXPECT_EQ(m->m_Scripts[1].instanceID, 7);
}

namespace
{
// Counts destructions in a static, because the test has to know about a cache after its memory is
// gone.
class CountedCache : public ScriptCacheBase
{
public:
    using ScriptCacheBase::ScriptCacheBase;
    ~CountedCache() override { ++destroyed; }
    static int destroyed;
};
int CountedCache::destroyed = 0;
} // namespace

TEST_F(MonoManagerTest, ScriptCacheRegistryKeepsOneCachePerClassUntilOnlyItsReferenceIsLeft)
{
    CountedCache::destroyed = 0;
    ScriptingClassPtr klass = TestClass("Plain");
    auto* first = new CountedCache(klass);
    auto* second = new CountedCache(klass);
    EXPECT_EQ(manager->RegisterScriptCache(first), first);
    // A refused cache is not taken over: the caller still owns the second one and deletes it,
    // which makes the first destruction.
    EXPECT_EQ(manager->RegisterScriptCache(second), first); // the class has one already
    delete second;
    EXPECT_EQ(manager->FindScriptCache(klass), first);
    EXPECT_EQ(manager->FindScriptCache(TestClass("Direct")), nullptr);

    first->Retain(); // a script's reference
    // A release is without effect while a script holds a reference. Once that is given back, the
    // next release removes the entry and destroys the cache, bringing the count to 2.
    manager->ReleaseScriptCache(klass);
    EXPECT_EQ(manager->FindScriptCache(klass), first) << "still referenced by a script";
    first->Unretain();
    manager->ReleaseScriptCache(klass);
    EXPECT_EQ(manager->FindScriptCache(klass), nullptr);
    EXPECT_EQ(CountedCache::destroyed, 2);

    // Whatever is still registered goes with the manager.
    manager->RegisterScriptCache(new CountedCache(TestClass("Direct")));
    DestroySingleObject(manager);
    // The object is gone, so the fixture's pointer must not be left dangling.
    manager = nullptr;
    EXPECT_EQ(CountedCache::destroyed, 3);
}
