// The scripting access layer: absent values, string
// conversion, handles, arrays and the managed wrappers of engine objects.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "platform/scriptruntime/ScriptDictionary.h"
#include "platform/scriptruntime/ScriptList.h"
#include "tests/Runtime/Scripting/ScriptingTestWorld.h"

namespace
{
using ScriptingAccessTest = ScriptingWorld;

// Builds the string from pointer and size, not from c_str() alone, so a zero character inside the
// text survives into the comparison. The "abc\0d" check below depends on this.
std::string Utf8(const CoreString& s)
{
    return std::string(s.c_str(), s.size());
}

// The length passed on counts UTF-16 units, not characters: a surrogate pair counts as two. The
// 499 and 500 of the temp block test are therefore unit counts.
ScriptingStringPtr Utf16String(const std::u16string& text)
{
    return script::StringNewUTF16(text.data(), int32_t(text.size()));
}
} // namespace

TEST_F(ScriptingAccessTest, NullAndEmptyStringsConvertToEmpty)
{
    EXPECT_EQ(Utf8(ScriptingStringToUTF8(nullptr)), "");
    EXPECT_EQ(Utf8(ScriptingStringToUTF8(ScriptingStringNew(""))), "");
    // A null C string gives a null managed string, while "" gives a real, empty one. Only after
    // conversion back to UTF-8 do the two look the same.
    EXPECT_EQ(ScriptingStringNew(nullptr), nullptr);

    ManagedStringArg none(nullptr);
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(none.Length(), 0);
    EXPECT_EQ(Utf8(none.ToUTF8()), "");

    // The length is given explicitly so that the zero in the middle counts as text: five units,
    // with 'd' at index 4. Stopping at the first zero would leave three.
    ManagedStringArg text(ScriptingStringNewLength("abc\0d", 5));
    EXPECT_FALSE(text.IsNull());
    EXPECT_EQ(text.Length(), 5);
    EXPECT_EQ(Utf8(text.ToUTF8()), std::string("abc\0d", 5));
    EXPECT_EQ(text.Chars()[4], u'd');
}

TEST_F(ScriptingAccessTest, TextConvertsFromUTF16WithEveryCharacterWidth)
{
    // 1-, 2-, 3- and 4-byte characters (the last a surrogate pair).
    std::u16string text = u"a\u00e9\u20ac\U0001F600";
    // Five units become ten bytes: 1 for 'a', 2 for U+00E9, 3 for U+20AC and 4 for the pair, which
    // must be joined into one code point before it is encoded.
    EXPECT_EQ(Utf8(ScriptingStringToUTF8(Utf16String(text))), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // The same beyond the stack buffer.
    std::u16string longText;
    std::string expected;
    // Each round adds three units and seven bytes, so the loop ends at 900 units and 2100 bytes,
    // well past the 500 units at which a heap block is taken.
    for (int i = 0; i < 300; ++i)
    {
        longText += u"\u20ac\U0001F600";
        expected += "\xE2\x82\xAC\xF0\x9F\x98\x80";
    }
    EXPECT_EQ(Utf8(ScriptingStringToUTF8(Utf16String(longText))), expected);
}

TEST_F(ScriptingAccessTest, StringsUnder500UnitsUseNoHeapBlockAnd500UseOne)
{
    // The limit depends on the units read, not the bytes written: 499 euro signs make 1497 bytes
    // and still need no block, while 500 plain letters make only 500 bytes and take one.
    ScriptingStringPtr s499 = Utf16String(std::u16string(499, u'\u20ac'));
    ScriptingStringPtr s500 = Utf16String(std::u16string(500, u'x'));
    // The counter is a running total, so it is read just before the conversions, after both source
    // strings exist, and only differences from that reading are checked.
    uint64_t before = GetScriptingStringTempBlockCount();
    CoreString a = ScriptingStringToUTF8(s499);
    EXPECT_EQ(GetScriptingStringTempBlockCount(), before);
    EXPECT_EQ(a.size(), 499u * 3);
    CoreString b = ScriptingStringToUTF8(s500);
    EXPECT_EQ(GetScriptingStringTempBlockCount(), before + 1);
    EXPECT_EQ(Utf8(b), std::string(500, 'x'));
}

TEST_F(ScriptingAccessTest, AbsentHandlesArraysAndClasses)
{
    // The handle for a null object has all bits set and is not zero, so testing a handle against
    // zero does not detect an absent one.
    EXPECT_EQ(ScriptingGCHandleNew(nullptr), 0xFFFFFFFFu);
    ScriptingGCHandleFree(kScriptingGCHandleNone); // nothing happens
    EXPECT_EQ(ScriptingGCHandleGetTarget(kScriptingGCHandleNone), nullptr);

    ScriptingObjectPtr o = ScriptingObjectNew(TestClass("Settings"));
    ScriptingGCHandle h = ScriptingGCHandleNew(o);
    EXPECT_NE(h, kScriptingGCHandleNone);
    EXPECT_EQ(ScriptingGCHandleGetTarget(h), o);
    ScriptingGCHandleFree(h);
    // A freed handle reads as null instead of failing. ScriptingObjectForHandleOwner is tested
    // further down with just such a handle.
    EXPECT_EQ(ScriptingGCHandleGetTarget(h), nullptr);

    EXPECT_EQ(ScriptingArrayLength(nullptr), 0);
    ScriptingArrayPtr ints = ScriptingArrayNew(script::ClassFromName(ScriptingGetCorlib(), "System", "Int32"), 4, 3);
    EXPECT_EQ(ScriptingArrayLength(ints), 3);
    *static_cast<int32_t*>(ScriptingArrayElementAddress(ints, 2, 4)) = 9;
    // Takes the address of element 0 and steps two ints on, which must land on the same byte
    // offset, 8, as asking for element 2 with size 4. This shows that the elements lie next to
    // each other.
    EXPECT_EQ(static_cast<int32_t*>(script::ArrayElementAddress(ints, 0, 4))[2], 9);

    EXPECT_EQ(ScriptingClassGetName(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassGetSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromSystemType(nullptr), nullptr);
    // Going from class to system type and back must give the identical class pointer, since
    // classes are compared by address throughout these tests.
    EXPECT_EQ(ScriptingClassFromSystemType(ScriptingClassGetSystemType(TestClass("Thing"))), TestClass("Thing"));
    EXPECT_EQ(ScriptingClassFromImage(nullptr, "ScriptingTest", "Thing"), nullptr);
    EXPECT_EQ(ScriptingClassFromImage(testImage, "ScriptingTest", "Thing"), TestClass("Thing"));
    EXPECT_EQ(ScriptingGCReservedHeapSize(), 0u);
}

TEST_F(ScriptingAccessTest, ClassQueriesAppendAndForward)
{
    script::Class* thing = TestClass("Thing");
    EXPECT_STREQ(ScriptingClassGetName(thing), "Thing");
    EXPECT_STREQ(ScriptingClassGetNamespace(thing), "ScriptingTest");
    EXPECT_EQ(ScriptingClassGetParent(thing), EngineClass("Object"));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(thing, EngineClass("Object")));
    EXPECT_TRUE(ScriptingClassDerivesFrom(thing, EngineClass("Object")));
    EXPECT_STREQ(ScriptingClassGetAssemblyName(thing), "ScriptingTest");

    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    // A null placeholder goes in first to show that the query adds to the array without clearing
    // it. The two fields of Settings therefore sit at indices 1 and 2.
    fields.push_back(nullptr);
    ScriptingClassGetFields(TestClass("Settings"), fields);
    ASSERT_EQ(fields.size(), 3u); // appended after what was there
    EXPECT_STREQ(ScriptingFieldGetName(fields[1]), "mode");
    EXPECT_STREQ(ScriptingFieldGetName(fields[2]), "count");
    // Field offsets count from the start of the object, header included, so the first field's
    // offset equals the header size and not zero.
    EXPECT_EQ(ScriptingFieldGetOffset(fields[1]), kScriptingObjectHeaderSize);

    dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
    ScriptingClassGetMethods(TestClass("Throwing"), methods);
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_STREQ(ScriptingMethodGetName(methods[0]), ".ctor");

    // This is the open generic definition, while the next check but one uses a constructed
    // dictionary of ints; both must be recognised.
    script::Class* definition =
        script::ClassFromName(ScriptingGetCorlib(), "System.Collections.Generic", "Dictionary`2");
    EXPECT_TRUE(ScriptingClassIsCorlibDictionary(definition));
    EXPECT_TRUE(ScriptingClassIsCorlibDictionary(script::ClassOf<script::Dictionary<int32_t, int32_t>>()));
    // The test image has a class of the same name, which must be refused: the name alone does not
    // make a class the core library's dictionary.
    EXPECT_FALSE(ScriptingClassIsCorlibDictionary(TestClass("Dictionary`2")));
    EXPECT_FALSE(ScriptingClassIsCorlibDictionary(script::ClassOf<script::List<int32_t>>()));
}

TEST_F(ScriptingAccessTest, ConstructorsRunWithTheirExceptionsHandedOutOrDropped)
{
    ScriptingObjectPtr exception = nullptr;
    auto* throwing =
        static_cast<ScriptingTest::Throwing*>(ScriptingObjectNewAndConstruct(TestClass("Throwing"), &exception));
    ASSERT_NE(throwing, nullptr); // returned although the constructor raised
    // The count is 1 even though the constructor raised, so what it wrote before the exception
    // stays in the object that the caller receives.
    EXPECT_EQ(throwing->constructed, 1);
    EXPECT_EQ(ExceptionMessage(exception), "constructor failed");

    auto* again = static_cast<ScriptingTest::Throwing*>(ScriptingObjectNew(TestClass("Throwing")));
    EXPECT_EQ(again->constructed, 0);     // allocation runs no constructor
    ScriptingObjectRunConstructor(again); // the exception is dropped
    EXPECT_EQ(again->constructed, 1);
    ScriptingObjectRunConstructorWithException(again, &exception);
    EXPECT_EQ(ExceptionClass(exception), "System.InvalidOperationException");
}

TEST_F(ScriptingAccessTest, WrapperIsTheNearestClassAndIsCachedBothWays)
{
    ScriptTestThing* thing = NewEngineObject<ScriptTestThing>();
    ScriptingObjectPtr wrapper = ScriptingWrapperFor(thing);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(wrapper), TestClass("Thing"));
    // Compared as Object*, because the wrapper stores the address of the Object base, whatever the
    // derived type's layout.
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), static_cast<Object*>(thing));
    EXPECT_EQ(thing->GetManagedWrapper(), wrapper);
    EXPECT_EQ(ScriptingWrapperFor(thing), wrapper);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(wrapper), thing->GetInstanceID());
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(nullptr), 0);
    // The object model keeps the wrapper by a pinned handle (the hooks).
    EXPECT_EQ(ScriptingGCHandleGetTarget(ScriptingGCHandle(thing->GetManagedWrapperHandle())), wrapper);

    // A type without a class of its own gets its nearest base's.
    ScriptTestDerivedThing* derived = NewEngineObject<ScriptTestDerivedThing>();
    // The search climbs from the derived type to its base and stops at the first class found, here
    // Thing.
    EXPECT_EQ(ScriptingObjectGetClass(ScriptingWrapperFor(derived)), TestClass("Thing"));
    // A script's class comes from MonoBehaviour's entry: only MonoBehaviour itself is refused.
    EXPECT_EQ(ScriptingObjectGetClass(ScriptingWrapperFor(NewEngineObject<ScriptTestScript>())),
              TestClass("Behaviour"));

    // Destroying the engine object leaves the wrapper without a pointer.
    DestroySingleObject(thing);
    // The wrapper outlives its engine object, so from here on only the wrapper may be used;
    // `thing` points to destroyed memory. Its id now reads 0, the same as for a null wrapper.
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(wrapper), 0);
}

TEST_F(ScriptingAccessTest, NoWrapperForNullAMonoBehaviourOrATypeWithoutClass)
{
    EXPECT_EQ(ScriptingWrapperFor(nullptr), nullptr);
    ScriptTestMonoBehaviour* behaviour = NewEngineObject<ScriptTestMonoBehaviour>();
    // A refused object must also stay unmarked: the next line checks that no wrapper was attached
    // on the way to the null result.
    EXPECT_EQ(ScriptingWrapperFor(behaviour), nullptr);
    EXPECT_EQ(behaviour->GetManagedWrapper(), nullptr);
    // Object's own entry (ZazavEngine.Object here) is never consulted.
    ScriptTestOrphan* orphan = NewEngineObject<ScriptTestOrphan>();
    // The climb through the base types ends before Object. If it went on, this orphan would get a
    // plain ZazavEngine.Object wrapper instead of null.
    EXPECT_EQ(ScriptingWrapperFor(orphan), nullptr);
    EXPECT_EQ(orphan->GetManagedWrapper(), nullptr);
}

TEST_F(ScriptingAccessTest, AttachingKeepsAnExistingWrapper)
{
    ScriptTestThing* thing = NewEngineObject<ScriptTestThing>();
    ScriptingObjectPtr first = ScriptingObjectNewForNative(TestClass("Thing"), thing);
    ASSERT_NE(first, nullptr);
    ScriptingObjectPtr spare = ScriptingObjectNew(TestClass("Thing"));
    // The first wrapper wins, so a caller must go on with the returned object and not with the one
    // it passed in.
    EXPECT_EQ(AttachScriptingWrapper(spare, thing), first);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(spare), nullptr); // untouched
    // The constructing variant follows the same rule and returns the wrapper already attached to
    // `thing`.
    EXPECT_EQ(ScriptingObjectNewForNativeAndConstruct(TestClass("Thing"), thing), first);
    EXPECT_EQ(ScriptingWrapperFor(thing), first);
}

TEST_F(ScriptingAccessTest, HandleOwnersGetOneTwinUntilItIsGone)
{
    struct Record
    {
        // Keeps the handle away from the record's own address, so the cached pointer check below
        // can tell &record from &record.twin.
        int payload = 5;
        ScriptingGCHandle twin = kScriptingGCHandleNone;
    } record;
    // The owner supplies the handle field, which starts as "none"; the call stores the new twin's
    // handle there, and the next call finds the twin through it.
    ScriptingObjectPtr twin = ScriptingObjectForHandleOwner(&record, &record.twin, TestClass("Settings"));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(twin), &record);
    EXPECT_EQ(ScriptingObjectForHandleOwner(&record, &record.twin, TestClass("Settings")), twin);
    // A handle whose target is gone (freed here) is replaced.
    ScriptingGCHandle old = record.twin;
    // Freed through a copy, so record.twin still holds the old number. The next call must look at
    // the handle's target, as comparing with "none" would not reveal that the twin is gone.
    ScriptingGCHandleFree(old);
    ScriptingObjectPtr next = ScriptingObjectForHandleOwner(&record, &record.twin, TestClass("Settings"));
    EXPECT_NE(next, twin);
    EXPECT_EQ(ScriptingGCHandleGetTarget(record.twin), next);
    // The record has no destructor to do this, so its owner must free the last handle itself.
    ScriptingGCHandleFree(record.twin);
}

TEST_F(ScriptingAccessTest, TwoThreadsGetTheSameFreshWrapper)
{
    constexpr int kRounds = 64;
    std::vector<ScriptTestThing*> things;
    // Every object is made before the threads start, so the wrapper calls are the only work on
    // them that the two threads race over.
    for (int i = 0; i < kRounds; ++i)
        things.push_back(NewEngineObject<ScriptTestThing>());
    // Each thread writes only its own row, sized beforehand, so the rows need no lock; they are
    // read after both joins.
    std::vector<ScriptingObjectPtr> seen[2];
    seen[0].resize(kRounds);
    seen[1].resize(kRounds);
    std::atomic<int> arrived[kRounds];
    for (auto& a : arrived)
        a.store(0);
    auto run = [&](int side)
    {
        for (int i = 0; i < kRounds; ++i)
        {
            // Meet the other thread on every fresh object.
            arrived[i].fetch_add(1);
            // Neither thread goes on until the counter for this round reaches 2, so both ask for
            // the same object's first wrapper at nearly the same moment, 64 times over.
            while (arrived[i].load() < 2)
                std::this_thread::yield();
            seen[side][i] = ScriptingWrapperFor(things[i]);
        }
    };
    std::thread a(run, 0);
    std::thread b(run, 1);
    a.join();
    b.join();
    for (int i = 0; i < kRounds; ++i)
    {
        ASSERT_NE(seen[0][i], nullptr);
        // Whichever thread attaches first decides the wrapper, and the other must return that one
        // too. The two checks that follow confirm that object and wrapper point at each other.
        EXPECT_EQ(seen[0][i], seen[1][i]);
        EXPECT_EQ(things[i]->GetManagedWrapper(), seen[0][i]);
        EXPECT_EQ(ScriptingObjectGetCachedPtr(seen[0][i]), static_cast<Object*>(things[i]));
    }
}
