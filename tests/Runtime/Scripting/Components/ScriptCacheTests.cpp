// Script caches (message slots, signature checks, script types, sharing and
// reference counts) and script assets (stored form, old data, lookups).

#include <thread>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentWorld.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/Runtime/Serialize/SerializeTestTypes.h"
#include "tests/support/objects/TestObjectWorld.h"

using ScriptCacheTest = ScriptComponentWorld;

namespace
{
// Registered messages take the slots after the built-in ones, in list order, so the third message
// in the list has slot kBuiltinMessageSlotCount + 2. An unknown name gives -1, which is no valid
// slot.
int MessageSlot(const char* name)
{
    int k = 0;
    for (MessageList::Node* n = MessageList::Get()->First(); n != MessageList::Get()->End(); n = n->next, ++k)
        if (std::strcmp(n->record->name, name) == 0)
            return kBuiltinMessageSlotCount + k;
    return -1;
}

// Leaves base classes out of the search, so an Awake declared in a derived class and the one in
// its base can be told apart.
ScriptingMethodPtr Own(ScriptingClassPtr klass, const char* name)
{
    return FindMethod(klass, name, -1, kSearchThisClassOnly);
}

// Owns one reference on a cache and gives it back at the end of the block. It must not be copied,
// because each copy would release the same reference, and so Build fills one in place.
struct Built
{
    MonoScriptCache* cache = nullptr;
    std::vector<LogCapture::Entry> log;
    ~Built() { ReleaseScriptCache(cache); }
};

// Calls BuildScriptCache directly instead of asking for the shared cache, so that the signature
// checks run and log for this call. The entries are copied out because the capture ends with the
// function.
void Build(Built& out, ScriptingClassPtr klass)
{
    LogCapture log;
    out.cache = BuildScriptCache(klass, nullptr, 0);
    out.log = log.Entries();
}
} // namespace

TEST_F(ScriptCacheTest, MessageSlotsFollowTheSignatureRules)
{
    {
        Built b;
        Build(b, TestClass("CoStart"));
        EXPECT_TRUE(b.log.empty());
        // A Start that is a coroutine goes into the coroutine slot alone. The plain slot stays
        // empty, so it is not also called as an ordinary method.
        EXPECT_EQ(b.cache->GetMethod(kSlotStart).method, nullptr);
        EXPECT_EQ(b.cache->GetMethod(kSlotCoroutineStart).method, Own(TestClass("CoStart"), "Start"));
    }
    {
        Built b;
        Build(b, TestClass("PlainStart"));
        EXPECT_TRUE(b.log.empty());
        EXPECT_NE(b.cache->GetMethod(kSlotStart).method, nullptr);
        // A plain Start fills both slots with the same method. A filled coroutine slot therefore
        // does not show that Start is a coroutine; an empty plain slot beside it does.
        EXPECT_EQ(b.cache->GetMethod(kSlotCoroutineStart).method, b.cache->GetMethod(kSlotStart).method);
    }
    {
        Built b;
        Build(b, TestClass("CoUpdate"));
        // The count is checked fatally before the first entry is read. It also shows that the
        // problem is reported once.
        ASSERT_EQ(b.log.size(), 1u);
        EXPECT_EQ(b.log[0].message, "Script error (CoUpdate): Update() can not be a coroutine.");
        EXPECT_EQ(b.log[0].logType, kLogTypeError);
        EXPECT_EQ(b.cache->GetMethod(kSlotUpdate).method, nullptr);
    }
    {
        Built b;
        Build(b, TestClass("ParamAwake"));
        ASSERT_EQ(b.log.size(), 1u);
        EXPECT_EQ(b.log[0].message, "Script error (ParamAwake): Awake() can not take parameters.");
        // A method with a wrong signature is reported and its slot is left empty, so the message
        // is never sent to it.
        EXPECT_EQ(b.cache->GetMethod(kSlotAwake).method, nullptr);
    }
    {
        Built b;
        Build(b, TestClass("DerivedAwake"));
        // Where both the class and its base declare Awake, the slot holds the one of the most
        // derived class.
        EXPECT_EQ(b.cache->GetMethod(kSlotAwake).method, Own(TestClass("DerivedAwake"), "Awake"));
        EXPECT_NE(b.cache->GetMethod(kSlotAwake).method, Own(TestClass("BaseAwake"), "Awake"));
    }
    {
        Built b;
        Build(b, TestClass("StaticAwake"));
        // A static method is passed over in silence, unlike the wrong signatures above, which log
        // an error.
        EXPECT_TRUE(b.log.empty());
        EXPECT_EQ(b.cache->GetMethod(kSlotAwake).method, nullptr);
    }
    {
        Built b;
        Build(b, TestClass("RenderImageOne"));
        // OnRenderImage needs exactly two parameters. One gives an error and an empty slot, and
        // the next block is the matching case that is accepted.
        ASSERT_EQ(b.log.size(), 1u);
        EXPECT_EQ(b.log[0].message, "Script error (RenderImageOne): OnRenderImage.\nThe function must have exactly 2 "
                                    "parameters.\nThe function will be ignored.");
        EXPECT_EQ(b.cache->GetMethod(kSlotOnRenderImage).method, nullptr);
    }
    {
        Built b;
        Build(b, TestClass("RenderImageTwo"));
        EXPECT_TRUE(b.log.empty());
        EXPECT_NE(b.cache->GetMethod(kSlotOnRenderImage).method, nullptr);
    }
}

TEST_F(ScriptCacheTest, MessageParametersAndTheDeprecatedMessage)
{
    {
        Built b;
        Build(b, TestClass("AnyMessage"));
        // System.Object takes any message; a string is refused with one error.
        EXPECT_NE(b.cache->GetMethod(MessageSlot("OnCollisionEnter")).method, nullptr);
        EXPECT_EQ(b.cache->GetMethod(MessageSlot("OnTriggerEnter")).method, nullptr);
        // The single entry belongs to the string parameter of OnTriggerEnter, so the object
        // parameter of OnCollisionEnter was taken without a word.
        ASSERT_EQ(b.log.size(), 1u);
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test. The type name that follows is left open.
        EXPECT_EQ(b.log[0].message.rfind("Script error: OnTriggerEnter\nThis message parameter has to be of type: ", 0),
                  0u);
    }
    {
        Built b;
        Build(b, TestClass("LevelLoaded"));
        ASSERT_EQ(b.log.size(), 1u);
        EXPECT_EQ(b.log[0].logType, kLogTypeWarning);
        EXPECT_EQ(
            b.log[0].message.rfind("OnLevelWasLoaded was found on LevelLoaded\nThis message has been deprecated", 0),
            0u);
        // The deprecated message gets a warning and not an error, and its method is still put in
        // the slot.
        EXPECT_NE(b.cache->GetMethod(MessageSlot("OnLevelWasLoaded")).method, nullptr);
    }
}

TEST_F(ScriptCacheTest, ScriptTypesAndTheirMessages)
{
    // Types from 0 up are usable and negative ones say why a class is not. "Generic`1" is the
    // runtime's name for a generic class with one type parameter.
    struct Case
    {
        const char* className;
        int32_t type;
    } cases[] = {{"Runner", 0},    {"Scriptable", 1}, {"NotDerived", -2},
                 {"Abstract", -4}, {"Generic`1", -6}, {nullptr, -7}};
    for (const Case& c : cases)
    {
        Built b;
        // A null class still yields a cache, with type -7, so callers can read the reason from it
        // like any other.
        Build(b, c.className != nullptr ? TestClass(c.className) : nullptr);
        EXPECT_EQ(b.cache->scriptType, c.type) << (c.className ? c.className : "none");
        EXPECT_EQ(IsUsableScriptType(c.type), c.type >= 0);
    }
    {
        Built b;
        Build(b, TestClass("Shared"));
        EXPECT_TRUE(b.cache->isStateMachineBehaviour);
        EXPECT_TRUE(b.cache->sharedBetweenAnimators);
    }
    // Types -1, -3 and -5 do not occur in the table above, so their texts are checked from the
    // number alone. An empty class name is shown as 'Unknown', the text for -7 uses no name, and a
    // usable type has no text.
    EXPECT_EQ(GetScriptTypeMessage(-1, "A"), "The class named 'A' is not yet initialized!");
    EXPECT_EQ(GetScriptTypeMessage(-2, "A"),
              "The class named 'A' is not derived from MonoBehaviour or ScriptableObject!");
    EXPECT_EQ(GetScriptTypeMessage(-3, ""), "The class named 'Unknown' does not exist!");
    EXPECT_EQ(GetScriptTypeMessage(-4, "A"), "The class named 'A' is abstract. The script class can't be abstract!");
    EXPECT_EQ(GetScriptTypeMessage(-5, "A"), "The class named 'A' is an interface. The script can't be an interface!");
    EXPECT_EQ(GetScriptTypeMessage(-6, "A"),
              "The class named 'A' is generic. Generic MonoBehaviours are not supported!");
    EXPECT_EQ(GetScriptTypeMessage(-7, "A"), "The referenced script on this Behaviour is missing!");
    EXPECT_EQ(GetScriptTypeMessage(0, "A"), "");
}

TEST_F(ScriptCacheTest, ScriptsOfOneClassShareOneCacheFreedWithTheLast)
{
    MonoScript* a = NewScript("Runner");
    MonoScript* b = NewScript("Runner");
    ASSERT_NE(a->GetScriptCache(), nullptr);
    EXPECT_EQ(a->GetScriptCache(), b->GetScriptCache());
    MonoScriptCache* cache = a->GetScriptCache();
    EXPECT_EQ(cache->GetReferenceCount(), 3); // the map and two scripts
    // The manager's map finds the cache by class, which is how the second script came to share the
    // cache of the first.
    EXPECT_EQ(manager->FindScriptCache(TestClass("Runner")), cache);
    EXPECT_EQ(a->GetScriptType(), kScriptTypeMonoBehaviourDerived);
    EXPECT_EQ(a->GetScriptClass(), TestClass("Runner"));

    a->ReleaseCache();
    EXPECT_EQ(cache->GetReferenceCount(), 2);
    // The count goes from 3 to 2 with the first script. This release leaves the map alone with the
    // cache, which ends it, so from here on the local pointer must not be used and the check asks
    // the manager instead.
    b->ReleaseCache();
    // The map held the last reference of its own: the entry went with it.
    EXPECT_EQ(manager->FindScriptCache(TestClass("Runner")), nullptr);
    // A script that has let go of its cache reports type -1, the one whose text says the class is
    // not yet initialized.
    EXPECT_EQ(a->GetScriptType(), -1);
}

TEST_F(ScriptCacheTest, LoadingThreadsShareOneCachePerClass)
{
    constexpr int kRounds = 200;
    MonoScript* hold = NewScript("PlainStart"); // keeps its class registered throughout
    ScriptingClassPtr runner = TestClass("Runner");
    ScriptingClassPtr held = hold->GetScriptClass();
    auto work = [&]
    {
        // A thread has to be attached to the scripting runtime before it works with classes, and
        // it detaches when its rounds are over.
        ScriptingThreadPtr thread = ScriptingThreadAttach(ScriptingDomainGet());
        for (int i = 0; i < kRounds; ++i)
        {
            // No script holds Runner here, so a release is often the last one and removes the
            // entry. The two threads thus keep creating and dropping the same cache, which tests a
            // lookup against a removal going on at the same time.
            ReleaseScriptCache(GetOrCreateScriptCache(runner, nullptr, 0));
            // PlainStart is held throughout, so its cache must stay the same one in each round
            // while both threads change its count.
            MonoScriptCache* d = GetOrCreateScriptCache(held, nullptr, 0);
            EXPECT_EQ(d, hold->GetScriptCache());
            ReleaseScriptCache(d);
        }
        ScriptingThreadDetach(thread);
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    // After 400 matched pairs from the two threads, the references left are those of the map and
    // the one script. A lost update would show as another number.
    EXPECT_EQ(hold->GetScriptCache()->GetReferenceCount(), 2);
    // No entry may be left for Runner, as each reference taken in the loop was given back.
    EXPECT_EQ(manager->FindScriptCache(TestClass("Runner")), nullptr);
}

TEST_F(ScriptCacheTest, ScriptRoundTripsThroughEveryBackend)
{
    MonoScript* script = NewScript("Runner");
    script->SetName("Runner");
    script->SetExecutionOrder(-5);
    Hash128 hash;
    // The first and last bytes get different values, so a hash that is cut short, shifted or
    // reversed does not compare equal.
    hash.bytes[0] = 7;
    hash.bytes[15] = 9;
    script->SetPropertiesHash(hash);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Each string is stored as a four-byte length, its characters and padding. "Runner" takes 4 +
    // 6 + 2 = 12 bytes, "ScriptCacheTest" 4 + 15 + 1 = 20 and "ScriptCacheTest.dll" 4 + 19 + 1 =
    // 24, which brings the whole object to 92.
    WriteObjectToBuffer(*script, bytes, 0);
    // Name, order, hash, three strings (each padded to 4), the flag.
    EXPECT_EQ(bytes.size(), size_t(12 + 4 + 16 + 12 + 20 + 24 + 4));
    TypeTree tree;
    BuildTypeTree(*script, tree, 0);
    EXPECT_EQ(tree.Root().Node().version, 4);
    EXPECT_STREQ(tree.Root().TypeName(), "MonoScript");
    // Makes the same data in the other byte order. The type tree is needed for this because the
    // bytes alone do not tell where a number starts or how wide it is.
    dynamic_array<uint8_t> swapped(bytes);
    ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));

    // Readers 0 and 1 read the data as a stream, 2 and 3 go through the type tree. The odd ones
    // get the swapped bytes, so both ways are tried in both byte orders.
    for (int reader = 0; reader < 4; ++reader)
    {
        SCOPED_TRACE(reader);
        MonoScript* copy = NewTestObject<MonoScript>();
        const dynamic_array<uint8_t>& source = (reader & 1) ? swapped : bytes;
        MemoryCacheReader cache(source);
        if (reader == 0)
            ReadObjectFromBuffer(*copy, bytes, 0);
        else if (reader == 1)
        {
            SwappedStreamReadTransfer transfer(kSwapEndianess);
            transfer.GetCachedReader().InitRead(cache, 0, source.size());
            copy->VirtualRedirectTransfer(transfer);
            // The stream reader must stop exactly at the end of the data, as a field too many or
            // too few would move it. The converting reader is only required not to run past the
            // end.
            EXPECT_EQ(transfer.GetCachedReader().End(), source.size());
        }
        else
        {
            ConvertingReadTransfer transfer(cache, 0, source.size(), tree.Root(),
                                            (reader & 1) ? uint32_t(kSwapEndianess) : 0u);
            copy->VirtualRedirectTransfer(transfer);
            EXPECT_LE(transfer.End(), source.size());
        }
        EXPECT_STREQ(copy->GetName(), "Runner");
        EXPECT_EQ(copy->GetClassName(), "Runner");
        EXPECT_EQ(copy->GetNameSpace(), "ScriptCacheTest");
        EXPECT_EQ(copy->GetAssemblyName(), "ScriptCacheTest.dll");
        EXPECT_EQ(copy->GetExecutionOrder(), -5);
        EXPECT_TRUE(copy->GetPropertiesHash() == hash);
        // Writing the copy out again and comparing the bytes also covers what the checks above do
        // not ask for, such as the editor flag.
        dynamic_array<uint8_t> again(kMemTempAlloc);
        WriteObjectToBuffer(*copy, again, 0);
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
    }
    // The full name is the namespace and the class name joined by a dot.
    EXPECT_EQ(script->GetScriptFullClassName(), "ScriptCacheTest.Runner");
}

namespace
{
// Script data as version 1 stored it.
struct OldScript
{
    CoreString name = "Old";
    int32_t order = 3;
    Hash128 hash;
    CoreString className = "Runner";
    CoreString nameSpace;
    CoreString identifier;
    bool editor = false;
    // Can be set to 2 to write the same fields as the next version did.
    int version = 1;
    static const char* GetTypeString() { return "MonoScript"; }
    // The order of these calls is the order in the data, and the names end up in the type tree,
    // where the converting reader looks them up.
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(name, "m_Name");
        t.Transfer(order, "m_ExecutionOrder");
        t.Transfer(hash, "m_PropertiesHash");
        t.Transfer(className, "m_ClassName");
        t.Transfer(nameSpace, "m_Namespace");
        // The field changed its name after version 1, so the name has to go with the version that
        // is written. It is how a reader can tell an old identifier from an assembly name.
        t.Transfer(identifier, version <= 1 ? "m_AssemblyIdentifier" : "m_AssemblyName");
        t.Transfer(editor, "m_IsEditorScript");
        // The flag takes one byte, so the data is padded after it.
        t.Align();
    }
};

// Writes the old form, builds a type tree from the same struct and reads both into a new script.
// The script has to go through the converting reader, because the stream readers expect the
// current layout and would not see the old version or field name.
MonoScript* ReadOld(OldScript& old)
{
    dynamic_array<uint8_t> bytes = WriteToBytes(old);
    TypeTree tree;
    BuildTree(old, tree);
    MonoScript* script = NewTestObject<MonoScript>();
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    script->VirtualRedirectTransfer(transfer);
    transfer.End();
    return script;
}
} // namespace

TEST_F(ScriptCacheTest, OldScriptsMapTheirAssemblies)
{
    // Version 1 stored an identifier that must be turned into a file name. The two special ones
    // also replace the namespace, while "Game" becomes "Assembly - Game.dll" and keeps it. In
    // version 2 the same special text is already an assembly name and is taken as it stands.
    struct Case
    {
        int version;
        const char* stored;
        const char* assembly;
        const char* nameSpace;
    } cases[] = {{1, "Zazav Engine Special", "ZazavEngine.dll", "ZazavEngine"},
                 {1, "Zazav Editor Special", "ZazavEditor.dll", "ZazavEditor"},
                 {1, "Game", "Assembly - Game.dll", "Kept"},
                 {2, "Zazav Engine Special", "Zazav Engine Special", "Kept"}};
    for (const Case& c : cases)
    {
        OldScript old;
        old.version = c.version;
        old.identifier = c.stored;
        // Each case starts with the same namespace, so it shows whether the mapping replaced it or
        // left it alone.
        old.nameSpace = "Kept";
        MonoScript* script = ReadOld(old);
        EXPECT_EQ(script->GetAssemblyName(), c.assembly) << c.stored << " v" << c.version;
        EXPECT_EQ(script->GetNameSpace(), c.nameSpace) << c.stored << " v" << c.version;
        EXPECT_EQ(script->GetExecutionOrder(), 3);
        EXPECT_EQ(script->GetClassName(), "Runner");
    }
}

TEST_F(ScriptCacheTest, ScriptsAreFoundByClassAndName)
{
    MonoScript* runner = NewScript("Runner");
    MonoScript* plain = NewScript("PlainStart");
    dynamic_array<int32_t> ids(kMemTempAlloc);
    // The list starts with 0 and an id that has no object, so both lookups have to step over them
    // before they reach a script.
    ids.push_back(0);
    ids.push_back(987654);
    ids.push_back(runner->GetInstanceID());
    ids.push_back(plain->GetInstanceID());
    EXPECT_EQ(FindScriptByClassName(ids, "PlainStart"), plain);
    EXPECT_EQ(FindScriptByClass(ids, TestClass("Runner")), runner);
    EXPECT_EQ(FindScriptByClassName(ids, "Nothing"), nullptr);
    // A null class finds nothing, even with entries in the list that have no script behind them.
    EXPECT_EQ(FindScriptByClass(ids, nullptr), nullptr);
    // Both scripts entered the manager's list.
    EXPECT_TRUE(manager->m_Scripts.Contains(runner->GetInstanceID()));

    // Here the script is made from a class and not from names, so the class name and the assembly
    // have to be worked out from the class.
    MonoScript* created = MonoScript::Create(TestClass("PlainStart"));
    ASSERT_NE(created, nullptr);
    // The class already has a cache through the other script, and the new one must share it
    // instead of building a second.
    EXPECT_EQ(created->GetScriptCache(), plain->GetScriptCache());
    EXPECT_TRUE(created->GetClassName() == "PlainStart");
    EXPECT_EQ(created->GetAssemblyName(), "ScriptCacheTest.dll");
}
