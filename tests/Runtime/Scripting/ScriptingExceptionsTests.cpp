// Scripting exceptions raised into managed code and the services
// that lie with them.

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Threads/PerThreadPointerSlot.h"
#include "platform/scriptruntime/ScriptList.h"
#include "tests/Runtime/Scripting/ScriptingTestWorld.h"

namespace
{
using ScriptingExceptionsTest = ScriptingWorld;

// One row of the table below: a deferred raise and the exact class and text expected from it.
struct RaiserCase
{
    const char* name;
    // Holds the raise as a callable so that nothing is thrown while the table is built; RaisedBy
    // runs it later and hands back the exception object.
    std::function<void()> raise;
    const char* exceptionClass;
    const char* message;
};
} // namespace

TEST_F(ScriptingExceptionsTest, EachRaiserGivesItsClassAndText)
{
    // The rows cover printf-style formatting ("bad %s %d" with "text" and 3 gives "bad text 3"), a
    // null exception object, which turns into a null reference exception with empty text, and
    // RequireNotNull, whose text is "(null)" for a pointer as well as for the integer 0.
    const RaiserCase cases[] = {
        {"managed", [] { RaiseManagedException("System", "FormatException", "bad %s %d", "text", 3); },
         "System.FormatException", "bad text 3"},
        {"zazav", [] { RaiseZazavException("Index out of bounds."); }, "ZazavEngine.ZazavException",
         "Index out of bounds."},
        {"null reference", [] { RaiseNullReferenceException("%s is null", "target"); }, "System.NullReferenceException",
         "target is null"},
        {"argument", [] { RaiseArgumentException("bad %s", "value"); }, "System.ArgumentException", "bad value"},
        {"invalid operation", [] { RaiseInvalidOperationException("not now"); }, "System.InvalidOperationException",
         "not now"},
        {"index", [] { RaiseIndexOutOfRangeException("index %d", 9); }, "System.IndexOutOfRangeException", "index 9"},
        {"cast", [] { RaiseInvalidCastException("no"); }, "System.InvalidCastException", "no"},
        {"null object", [] { RaiseNullExceptionObject(nullptr); }, "System.NullReferenceException", ""},
        {"require", [] { RequireNotNull(static_cast<ScriptingObjectPtr>(nullptr)); }, "System.NullReferenceException",
         "(null)"},
        {"require integer", [] { RequireNotNull(0); }, "System.NullReferenceException", "(null)"},
    };
    for (const RaiserCase& c : cases)
    {
        // Adds the row's name to a failure message, since all rows share the same two checks.
        SCOPED_TRACE(c.name);
        script::Object* e = RaisedBy(c.raise);
        EXPECT_EQ(ExceptionClass(e), c.exceptionClass);
        EXPECT_EQ(ExceptionMessage(e), c.message);
    }
    // The runtime's own raiser would give the standard text for "".
    EXPECT_NE(ExceptionMessage(RaisedBy([] { script::RaiseNullReference(""); })), "");

    // The argument's name is expected in the ParamName property, so this case is read from the
    // exception object and kept out of the table, which compares messages.
    script::Object* argumentNull = RaisedBy([] { RaiseArgumentNullException("name"); });
    EXPECT_EQ(ExceptionClass(argumentNull), "System.ArgumentNullException");
    auto* e = static_cast<script::ArgumentException*>(argumentNull);
    char* param = script::StringToCString(e->get_ParamName());
    EXPECT_STREQ(param, "name");
    // The converted C string belongs to the caller and is released with std::free, not delete.
    std::free(param);

    int value = 3;
    // A value that passes the check is returned unchanged, so the call can stand inside a larger
    // expression.
    EXPECT_EQ(RequireNotNull(&value), &value);
    EXPECT_EQ(RequireNotNull(7), 7);
}

TEST_F(ScriptingExceptionsTest, RaisingUnwindsTheNativeFrames)
{
    // Writes through a pointer because the guard itself is gone by the time the flag is read.
    struct Guard
    {
        bool* ran;
        ~Guard() { *ran = true; }
    };
    bool ran = false;
    script::Object* e = RaisedBy(
        [&]
        {
            // The destructor runs only if the raise unwinds this frame as a C++ exception does; a
            // jump past the frame would leave `ran` false.
            Guard guard{&ran};
            RaiseArgumentException("gone");
        });
    EXPECT_TRUE(ran);
    EXPECT_EQ(ExceptionMessage(e), "gone");
    // At the invoke boundary the exception comes back as a value.
    ScriptingObjectPtr exception = nullptr;
    script::Object* throwing = ScriptingObjectNew(TestClass("Throwing"));
    // Here the exception does not reach the test as a throw: the invoke stops it and stores it in
    // the out parameter.
    ScriptingObjectRunConstructorWithException(throwing, &exception);
    EXPECT_EQ(ExceptionMessage(exception), "constructor failed");
}

TEST_F(ScriptingExceptionsTest, MessagesAreCutAt5119BytesOnACharacterBoundary)
{
    // Passes the text through "%s", so the limit applies to the formatted result and not to the
    // format string.
    auto messageOf = [](const std::string& text)
    { return ExceptionMessage(RaisedBy([&] { RaiseArgumentException("%s", text.c_str()); })); };
    EXPECT_EQ(messageOf(std::string(6000, 'a')), std::string(5119, 'a'));
    // A text of exactly 5119 bytes is the longest that comes through whole; the 6000-byte one
    // above loses its last 881.
    EXPECT_EQ(messageOf(std::string(5119, 'b')), std::string(5119, 'b'));

    // A 2-, 3- or 4-byte character that would straddle byte 5119 is dropped whole.
    const char* characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (const char* c : characters)
    {
        size_t width = std::strlen(c);
        // `kept` is how many bytes of the character still lie within the limit. For the euro sign
        // with kept = 1, the prefix is 5118 bytes, so only the first of three bytes would fit and
        // the message must end at 5118. A cut at 5119 would leave a broken UTF-8 sequence.
        for (size_t kept = 1; kept < width; ++kept)
        {
            std::string prefix(5119 - kept, 'x');
            std::string message = messageOf(prefix + c + "tail");
            EXPECT_EQ(message, prefix) << width << "-byte character, " << kept << " byte(s) in reach";
        }
        // The opposite case: the character ends exactly at the limit, for example 5116 + 3 = 5119
        // for the euro sign, so it stays and only "tail" is lost.
        std::string fits(5119 - width, 'x');
        EXPECT_EQ(messageOf(fits + c + "tail"), fits + c);
    }

    // The formatter the raisers use, directly.
    char buffer[kScriptingExceptionMessageBufferSize];
    // The formatter takes a va_list, so this variadic lambda packs the arguments for it and closes
    // the list before returning.
    auto format = [&](const char* f, ...)
    {
        va_list args;
        va_start(args, f);
        size_t n = FormatScriptingExceptionMessage(buffer, f, args);
        va_end(args);
        return n;
    };
    // The result is the length without the terminating zero: "x=5" gives 3.
    EXPECT_EQ(format("%s=%d", "x", 5), 3u);
    EXPECT_STREQ(buffer, "x=5");
}

TEST_F(ScriptingExceptionsTest, ArraysCheckIndicesFromManagedCode)
{
    script::Class* thing = TestClass("Thing");
    // The element size of 8 is the size of one object reference, so the array holds three
    // references of 24 bytes in all.
    ScriptingArrayPtr array = ScriptingArrayNew(thing, 8, 3);
    ScriptingObjectPtr item = ScriptingObjectNew(thing);
    for (int32_t i = 0; i < ScriptingArrayLength(array); ++i)
        ScriptingArraySetElement(array, i, i == 1 ? item : nullptr);
    EXPECT_EQ(ScriptingArrayGetElement(array, 1), item);
    // Yields the address of the slot, not the item, hence the cast to a pointer to a reference and
    // the extra dereference.
    EXPECT_EQ(*static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(array, 1)), item);
    EXPECT_EQ(ScriptingArrayGetElementChecked(array, 1), item);
    ScriptingArraySetElementChecked(array, 2, item);
    EXPECT_EQ(ScriptingArrayGetElement(array, 2), item);
    EXPECT_EQ(ScriptingArrayElementPtrChecked(array, 0), ScriptingArrayElementAddress(array, 0, 8));

    // One index below the range, the first one past it, and a huge one: 1 << 30 times 8 is 2^33,
    // which no longer fits in 32 bits, so the index itself has to be compared with the length
    // before any offset is formed.
    for (int32_t bad : {-1, 3, 1 << 30})
    {
        script::Object* e = RaisedBy([&] { ScriptingArrayGetElementChecked(array, bad); });
        EXPECT_EQ(ExceptionClass(e), "System.IndexOutOfRangeException");
        EXPECT_EQ(ExceptionMessage(e), "Index was outside the bounds of the array.");
        EXPECT_NE(RaisedBy([&] { ScriptingArraySetElementChecked(array, bad, item); }), nullptr);
        EXPECT_NE(RaisedBy([&] { ScriptingArrayElementPtrChecked(array, bad); }), nullptr);
    }
    // A null array is reported as a null reference with the text "(null)", not as a bad index,
    // even though index 0 is out of range for it as well.
    EXPECT_EQ(ExceptionMessage(RaisedBy([] { ScriptingArrayGetElementChecked(nullptr, 0); })), "(null)");
}

#if !defined(NDEBUG) && !defined(ZZ_TSAN_BUILD)
// Compiled only where the assertion exists, as a build with NDEBUG has none to trigger.
TEST_F(ScriptingExceptionsTest, UncheckedAccessAssertsItsBoundInDebugBuilds)
{
    // Runs the dying statement in a freshly started copy of the test program, because a bare fork
    // is unreliable in a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScriptingArrayPtr array = ScriptingArrayNew(TestClass("Thing"), 8, 2);
    // Index 2 is the first one past a length of 2. The text is matched against what the assertion
    // prints, so rewording that message breaks this test.
    EXPECT_DEATH(ScriptingArrayGetElement(array, 2), "bounds its loop");
}
#endif

TEST_F(ScriptingExceptionsTest, ForeignThreadsAttachCountedInFourSlots)
{
    // The main thread is already known to the runtime: a slot counts it
    // without detaching it at the end.
    ASSERT_NE(ScriptingThreadCurrent(), nullptr);
    EXPECT_NE(AttachCurrentThread(), nullptr);
    EXPECT_TRUE(DetachCurrentThread());
    EXPECT_NE(ScriptingThreadCurrent(), nullptr);
    // The count is back at zero, so another detach is refused. The main thread must also give its
    // slot back here, or only three of the holders below would get one.
    EXPECT_FALSE(DetachCurrentThread());

    std::thread nested(
        []
        {
            EXPECT_EQ(ScriptingThreadCurrent(), nullptr);
            ScriptingThreadPtr first = AttachCurrentThread();
            ASSERT_NE(first, nullptr);
            // A nested attach returns the same thread and raises its count to 2, so it takes two
            // detaches before the runtime lets the thread go.
            EXPECT_EQ(AttachCurrentThread(), first);
            EXPECT_TRUE(DetachCurrentThread());
            EXPECT_EQ(ScriptingThreadCurrent(), first); // attached twice, detached once
            EXPECT_TRUE(DetachCurrentThread());
            EXPECT_EQ(ScriptingThreadCurrent(), nullptr);
            EXPECT_FALSE(DetachCurrentThread());
        });
    nested.join();

    // Four threads hold the slots; a fifth is refused and stays unattached.
    std::mutex mutex;
    // Serves both waits, the test's for four attached holders and the holders' for the release, so
    // every signal uses notify_all; notify_one could wake the wrong waiter.
    std::condition_variable changed;
    int attached = 0;
    bool release = false;
    std::vector<std::thread> holders;
    for (int i = 0; i < 4; ++i)
        holders.emplace_back(
            [&]
            {
                ScriptingThreadPtr t = AttachCurrentThread();
                EXPECT_NE(t, nullptr);
                std::unique_lock<std::mutex> lock(mutex);
                ++attached;
                changed.notify_all();
                // The wait gives up the mutex while it sleeps, so the other holders can count
                // themselves in, and each keeps its slot until the release.
                changed.wait(lock, [&] { return release; });
                lock.unlock();
                EXPECT_TRUE(DetachCurrentThread());
            });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The fifth thread may start only once all four slots are taken; otherwise it might get
        // one itself and the refusal would not be tested.
        changed.wait(lock, [&] { return attached == 4; });
    }
    std::thread fifth(
        []
        {
            EXPECT_EQ(AttachCurrentThread(), nullptr);
            EXPECT_EQ(ScriptingThreadCurrent(), nullptr);
            EXPECT_FALSE(DetachCurrentThread());
        });
    // Joined before the release, so the slots stay full for as long as the fifth thread runs.
    fifth.join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex so that a holder cannot check the flag, miss the change and then
        // sleep through the notification.
        release = true;
    }
    changed.notify_all();
    for (std::thread& t : holders)
        t.join();
    // The slots are free again.
    std::thread later(
        []
        {
            EXPECT_NE(AttachCurrentThread(), nullptr);
            EXPECT_TRUE(DetachCurrentThread());
        });
    later.join();
}

TEST_F(ScriptingExceptionsTest, GenericListsAndFieldTests)
{
    script::Class* list = script::ClassOf<script::List<ScriptingTest::Thing*>>();
    EXPECT_TRUE(IsGenericList(list));
    ScriptingFieldPtr storage = GetGenericListStorageField(list);
    ASSERT_NE(storage, nullptr);
    EXPECT_STREQ(ScriptingFieldGetName(storage), "_items");
    // Field 0 is a constant, so the storage field has to be found in some other way than by taking
    // the first field.
    EXPECT_STREQ(ScriptingFieldGetName(script::ClassGetField(list, 0)), "_defaultCapacity");
    EXPECT_EQ(script::FieldGetConstant(script::ClassGetField(list, 0)), 4);
    // "List`1" of another image is no generic list.
    EXPECT_FALSE(IsGenericList(TestClass("List`1")));
    EXPECT_EQ(GetGenericListStorageField(TestClass("List`1")), nullptr);
    EXPECT_EQ(GetGenericListStorageField(TestClass("Thing")), nullptr);
    EXPECT_FALSE(IsGenericList(nullptr));

    ScriptingFieldPtr mode = ScriptingClassGetField(TestClass("Settings"), "mode");
    CoreString text = FormatUnsupportedEnumMessage(mode);
    // The enum appears with its namespace, but the class that holds the field by its short name
    // only.
    EXPECT_STREQ(text.c_str(), "Unsupported enum type 'ScriptingTest.Mode' used for field 'mode' in class 'Settings'");

    EXPECT_FALSE(IsPublicField(ScriptingFieldGetFlags(mode)));
    EXPECT_TRUE(IsPublicField(ScriptingFieldGetFlags(ScriptingClassGetField(TestClass("Settings"), "count"))));
    EXPECT_TRUE(IsPublicField(0x16)); // static public
    EXPECT_FALSE(IsPublicField(0x1)); // private
    // 0xE masked with three bits gives 6, the value for public, but with four bits it gives 14.
    // The static flag in 0x16 lies above the mask and leaves 6.
    EXPECT_FALSE(IsPublicField(0xE)); // the low four bits, not three

    ScriptingObjectPtr o = ScriptingObjectNew(TestClass("Thing"));
    // The first two hooks hand back the object they are given, while the last returns null even
    // for a live one.
    EXPECT_EQ(ScriptingPlayerStartupHook(o), o);
    EXPECT_EQ(ScriptingInstanceCreationHook(o), o);
    EXPECT_EQ(ScriptingNullHook(o), nullptr);
}

TEST_F(ScriptingExceptionsTest, CachedPointerIsTheFirstField)
{
    auto* thing = static_cast<ScriptingTest::Thing*>(ScriptingObjectNew(TestClass("Thing")));
    int native = 0;
    EXPECT_EQ(ScriptingObjectGetCachedPtr(thing), nullptr);
    // Stores the bare address without looking at what it points to, so a local int will do. The
    // write shows up in m_NativePtr, so that field must stay first in the class.
    ScriptingObjectSetCachedPtr(thing, &native);
    EXPECT_EQ(thing->m_NativePtr, &native);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(thing), &native);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(nullptr), nullptr);
}

TEST(PerThreadPointerSlot, StartsNullOnEveryThreadAndClearsForAScope)
{
    // Relies on nothing having left a value in this thread's slot, which is why the test empties
    // it again at the end.
    EXPECT_EQ(PerThreadPointerSlot::Get(), nullptr);
    int marker = 0;
    PerThreadPointerSlot::Set(&marker);
    // The main thread's value is set by now, so a slot shared between threads would show the
    // marker here.
    std::thread other([] { EXPECT_EQ(PerThreadPointerSlot::Get(), nullptr); });
    other.join();
    {
        PerThreadPointerSlotClearScope clear;
        EXPECT_EQ(PerThreadPointerSlot::Get(), nullptr);
        int inner = 0;
        // Set inside the scope and never reset, so the scope's end must drop it and put the outer
        // value back; &inner would otherwise outlive its variable.
        PerThreadPointerSlot::Set(&inner);
    }
    EXPECT_EQ(PerThreadPointerSlot::Get(), &marker);
    // The slot lives as long as the thread, so without this it would keep the address of a dead
    // local into later tests.
    PerThreadPointerSlot::Set(nullptr);
}
