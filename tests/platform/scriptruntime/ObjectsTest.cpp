// Objects, boxing, strings, arrays and handles.
#include "tests/platform/scriptruntime/TestClasses.h"

#include <cstdlib>
#include <cstring>
#include <functional>

using namespace script;
using fixture::RuntimeTest;

// Creating an object takes two steps. ObjectNew hands back an instance whose managed constructor
// has not run, and ObjectRunConstructor then runs the constructor chain on it. That is why lives
// reads 0 after the first step and 3 after the second, and code that takes the first step alone
// works with an object whose fields were never set up.
TEST_F(RuntimeTest, AllocatesWithAndWithoutTheManagedConstructor) {
    Class* player = GameClass("", "Player");
    auto* p = static_cast<fixture::Player*>(ObjectNew(player));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ObjectGetClass(p), player);
    EXPECT_EQ(p->lives, 0) << "allocation runs no managed constructor";
    EXPECT_EQ(p->m_CachedPtr, nullptr);
    // The slot starts as a bad non-null pointer, so finding null afterwards proves that a
    // successful run writes the slot. Starting from null would also pass if the slot were left
    // alone.
    Object* exception = reinterpret_cast<Object*>(1);
    ObjectRunConstructor(p, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(p->lives, 3);

    // The constructor chain runs from the root class down; a class without a
    // constructor of its own still has one.
    std::vector<std::string> order;
    auto* d = static_cast<fixture::Derived*>(ObjectNew(GameClass("Game.Shapes", "Derived")));
    // The pointer has to be set between allocation and construction, because the constructors
    // append their names to the vector while they run. Setting it before ObjectNew is impossible
    // and after the chain is too late.
    d->order = &order;
    ObjectRunConstructor(d, nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"Base", "Derived"}));
    Class* node = GameClass("", "Node");
    EXPECT_NE(ClassGetMethodFromName(node, ".ctor", 0), nullptr);

    // Abstract classes, interfaces and null give null (the exception is dropped).
    EXPECT_EQ(ObjectNew(EngineClass("UnhandledExceptionHandler")), nullptr);
    EXPECT_EQ(ObjectNew(EngineClass("ISerializationCallbackReceiver")), nullptr);
    EXPECT_EQ(ObjectNew(nullptr), nullptr);
    // A class without a C++ type of its own is an instance of its parent's.
    Object* ex = ObjectNew(ClassFromName(GetCorlib(), "System", "MissingMethodException"));
    ASSERT_NE(ex, nullptr);
    EXPECT_TRUE(ObjectIsInstance(ex, ClassFromName(GetCorlib(), "System", "Exception")));
}

TEST_F(RuntimeTest, BoxesAndUnboxesValues) {
    Class* vector3 = EngineClass("Vector3");
    fixture::Vector3 v{1, 2, 3};
    Object* boxed = Box(vector3, &v);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(ObjectGetClass(boxed), vector3);
    auto* inside = static_cast<fixture::Vector3*>(Unbox(boxed));
    // Unbox gives an address inside the box, 16 bytes from its start, and not a copy. Writing
    // through it changes the boxed value and leaves v as it was.
    EXPECT_EQ(reinterpret_cast<char*>(inside), reinterpret_cast<char*>(boxed) + 16);
    EXPECT_EQ(inside->y, 2.0f);
    inside->y = 5;
    EXPECT_EQ(v.y, 2.0f) << "a box holds a copy";

    int32_t i = -7;
    Object* boxedInt = Box(ClassFromName(GetCorlib(), "System", "Int32"), &i);
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(boxedInt)), -7);
    // Boxing a reference class gives the reference itself.
    Object* s = StringNew("x");
    // Box takes the address of a value, so for a reference class it gets the address of the
    // variable holding the reference. The reference is read from there and returned, and no new
    // object is wrapped around it.
    EXPECT_EQ(Box(ClassFromName(GetCorlib(), "System", "String"), &s), s);
    EXPECT_EQ(Unbox(nullptr), nullptr);
    // The hash value itself is left open. The rule is that one object gives the same code each
    // time it is asked.
    EXPECT_EQ(ObjectGetHashCode(boxed), ObjectGetHashCode(boxed));
}

TEST_F(RuntimeTest, ConvertsStringsBetweenUTF8AndUTF16) {
    // The expected way back is a field of its own because malformed input does not round-trip. The
    // byte FF between a and b becomes one U+FFFD in UTF-16, and that returns as the three bytes EF
    // BF BD.
    struct Case {
        const char* utf8;
        std::u16string utf16;
        const char* back;
    };
    const Case cases[] = {
        {"", u"", ""},
        {"Player", u"Player", "Player"},
        {"h\xC3\xA9llo", u"h\u00E9llo", "h\xC3\xA9llo"},
        {"\xE2\x82\xAC", u"\u20AC", "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600", "\xF0\x9F\x98\x80"},  // a surrogate pair
        {"a\xFF" "b", u"a\uFFFDb", "a\xEF\xBF\xBD" "b"},                // malformed byte
        {"\xC0\xAF", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},     // overlong form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.back);
        String* s = StringNew(c.utf8);
        ASSERT_NE(s, nullptr);
        // The length counts UTF-16 units, neither bytes nor characters. U+1F600 is four bytes in
        // UTF-8 and one character, yet it has length 2.
        EXPECT_EQ(StringLength(s), static_cast<int32_t>(c.utf16.size()));
        EXPECT_EQ(std::u16string(StringChars(s), StringLength(s)), c.utf16);
        // A zero unit follows the characters and is not part of the length, so even the empty
        // string can be read at index 0.
        EXPECT_EQ(StringChars(s)[StringLength(s)], 0);
        char* text = StringToCString(s);
        EXPECT_STREQ(text, c.back);
        // The text comes from the C heap and belongs to the caller, who must release it with free.
        std::free(text);
    }
    EXPECT_EQ(StringNew(nullptr), nullptr);
    EXPECT_EQ(StringLength(nullptr), 0);
    EXPECT_EQ(StringToCString(nullptr), nullptr);
    // The count is in input bytes: three of the six letters are taken here. In the next case it
    // carries a zero byte into the string as a character, where a terminated string would have
    // ended after one.
    String* part = StringNewLength("abcdef", 3);
    EXPECT_EQ(std::u16string(StringChars(part), 3), u"abc");
    String* embedded = StringNewLength("a\0b", 3);
    EXPECT_EQ(StringLength(embedded), 3);
    String* wide = StringNewUTF16(u"wide", 4);
    EXPECT_EQ(ObjectGetClass(wide), ClassFromName(GetCorlib(), "System", "String"));
    char out[16];
    // The escape stops at x, which is no hex digit, so the literal holds two units. The lone
    // surrogate turns into three bytes and the x into one, which makes 4.
    EXPECT_EQ(UTF16ToUTF8(u"\xD800x", 2, out), 4u) << "an unpaired surrogate becomes U+FFFD";
}

TEST_F(RuntimeTest, MakesArraysOfReferencesAndOfInlineValues) {
    Class* node = GameClass("", "Node");
    Array* nodes = ArrayNew(node, 3);
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(ArrayLength(nodes), 3);
    EXPECT_EQ(ArrayGetElementClass(nodes), node);
    // Asking for the array class of an element class gives the very Class the array carries, so
    // array classes can be compared by pointer.
    EXPECT_EQ(ObjectGetClass(nodes), ClassGetArrayClass(node));
    // The last argument is the element size in bytes, 8 for a reference. Element 0 lies at
    // kArrayDataOffset, and later ones follow at multiples of that size.
    EXPECT_EQ(ArrayElementAddress(nodes, 0, 8), reinterpret_cast<char*>(nodes) + kArrayDataOffset);
    EXPECT_EQ(ArrayGetReference(nodes, 2), nullptr) << "zero-filled";
    Object* n = ObjectNew(node);
    ArraySetReference(nodes, 1, n);
    EXPECT_EQ(*static_cast<Object**>(ArrayElementAddress(nodes, 1, 8)), n);

    Class* vector3 = EngineClass("Vector3");
    Array* vectors = ArrayNew(vector3, 4);
    // Values are stored in the array itself, without a box around each. With elements of 12 bytes,
    // indexes 0 and 3 are 3 * 12 = 36 bytes apart. The caller supplies the size, so a wrong one
    // would point into the middle of an element.
    EXPECT_EQ(static_cast<char*>(ArrayElementAddress(vectors, 3, 12)) - static_cast<char*>(ArrayElementAddress(vectors, 0, 12)), 36);
    static_cast<fixture::Vector3*>(ArrayElementAddress(vectors, 2, 12))->z = 9;
    // ArrayOf is a typed view of the same array, so it sees what was written through the raw
    // address.
    EXPECT_EQ(ArrayOf<fixture::Vector3>(vectors)[2].z, 9.0f);
    EXPECT_EQ(ArrayLength(nullptr), 0);
    EXPECT_EQ(ArrayLength(ArrayNew(vector3, 0)), 0);

    struct Raise {
        const char* what;
        std::function<void()> call;
        const char* className;
        const char* message;
    };
    // The calls are stored as closures, so building the table raises nothing and each one runs
    // inside the try block below. The array has length 3, which makes 3 the first index out of
    // range. A negative index is refused even when the value to store is null.
    const Raise raises[] = {
        {"negative length", [&] { ArrayNew(node, -1); }, "System.OverflowException", "Arithmetic operation resulted in an overflow."},
        {"index past the end", [&] { ArrayGetReference(nodes, 3); }, "System.IndexOutOfRangeException", "Index was outside the bounds of the array."},
        {"negative index", [&] { ArraySetReference(nodes, -1, nullptr); }, "System.IndexOutOfRangeException", "Index was outside the bounds of the array."},
        {"wrong element type", [&] { ArraySetReference(nodes, 0, StringNew("s")); }, "System.ArrayTypeMismatchException", "Attempted to access an element as a type incompatible with the array."},
    };
    for (const Raise& r : raises) {
        SCOPED_TRACE(r.what);
        try {
            r.call();
            // Only a call that returns normally gets this far, so a missing exception fails the
            // test instead of passing unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const ManagedException& e) {
            EXPECT_EQ(fixture::ClassNameOf(e.object), r.className);
            EXPECT_EQ(fixture::MessageOf(e.object), r.message);
        }
    }
}

TEST_F(RuntimeTest, HandlesAre32BitWithMinusOneForNone) {
    Object* n = ObjectNew(GameClass("", "Node"));
    GCHandle h = GCHandleNew(n, true);
    EXPECT_NE(h, kNoGCHandle);
    EXPECT_EQ(GCHandleGetTarget(h), n);
    // Each call makes a handle of its own, even for an object that already has one. Freeing h
    // therefore leaves h2 with its target.
    GCHandle h2 = GCHandleNew(n, true);
    EXPECT_NE(h2, h);
    GCHandleFree(h);
    EXPECT_EQ(GCHandleGetTarget(h), nullptr);
    EXPECT_EQ(GCHandleNew(nullptr, true), kNoGCHandle);
    EXPECT_EQ(GCHandleGetTarget(kNoGCHandle), nullptr);
    GCHandleFree(kNoGCHandle);  // ignored
    // The second free must not release the slot again, or one slot could be given out to two later
    // handles.
    GCHandleFree(h);            // twice: ignored
    GCHandle reused = GCHandleNew(n, false);
    // The new handle has the same number as the freed one, so an old copy of h now reaches the new
    // target. Whoever frees a handle must drop every copy of it.
    EXPECT_EQ(reused, h) << "freed slots are reused";
    EXPECT_EQ(GCHandleGetTarget(h2), n);
}

TEST_F(RuntimeTest, TestsAndCastsTypes) {
    Class* player = GameClass("", "Player");
    Class* behaviour = EngineClass("MonoBehaviour");
    Object* p = ObjectNew(player);
    EXPECT_TRUE(ObjectIsInstance(p, behaviour));
    EXPECT_TRUE(ObjectIsInstance(p, EngineClass("ISerializationCallbackReceiver")));
    EXPECT_FALSE(ObjectIsInstance(p, GameClass("", "Node")));
    EXPECT_FALSE(ObjectIsInstance(nullptr, player));
    EXPECT_EQ(ObjectCastChecked(p, behaviour), p);
    // Null is an instance of no class, yet casting it succeeds and gives null. Code that needs an
    // object must therefore test the result of a cast.
    EXPECT_EQ(ObjectCastChecked(nullptr, player), nullptr);
    // Arrays of references are covariant.
    EXPECT_TRUE(ObjectIsInstance(ArrayNew(player, 1), ClassGetArrayClass(behaviour)));
    // The reverse does not hold, since an array of the parent class may contain elements that are
    // no Player.
    EXPECT_FALSE(ObjectIsInstance(ArrayNew(behaviour, 1), ClassGetArrayClass(player)));
    try {
        ObjectCastChecked(p, GameClass("", "Node"));
        ADD_FAILURE();
    } catch (const ManagedException& e) {
        EXPECT_EQ(fixture::ClassNameOf(e.object), "System.InvalidCastException");
        EXPECT_EQ(fixture::MessageOf(e.object), "Unable to cast object of type 'Player' to type 'Node'.");
    }
}

namespace {
// The static constructor raises this count and Read returns it, so the result of invoking Read
// shows how often the constructor had run by the time the method body was entered.
int g_ClassConstructorRuns = 0;
struct WithStatics : public Object {
    static void ClassConstructor() { ++g_ClassConstructorRuns; }
    static int32_t Read() { return g_ClassConstructorRuns; }
};
void RegisterStatics(ImageBuilder& b) {
    b.Class<WithStatics>("", "WithStatics").StaticConstructor(&WithStatics::ClassConstructor).Method("Read", &WithStatics::Read);
}
}  // namespace

TEST_F(RuntimeTest, RunsAClassConstructorOnceBeforeFirstUse) {
    static bool registered = false;  // registrars last for the process
    if (!registered) AddImageRegistrar("Statics.dll", &RegisterStatics);
    registered = true;
    g_ClassConstructorRuns = 0;
    Class* k = ClassFromName(AssemblyOpen(DomainGet(), "Statics.dll"), "", "WithStatics");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(g_ClassConstructorRuns, 0) << "not at registration";
    // Read is static and takes nothing, so target and arguments are null. The int32 result comes
    // back boxed.
    Object* r = MethodInvoke(ClassGetMethodFromName(k, "Read", 0), nullptr, nullptr, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(r)), 1) << "before a static method runs";
    // Allocating an instance and asking for initialisation outright could each start the class
    // constructor. Both come after the first use, so the count must stay at 1.
    ObjectNew(k);
    ClassInit(k);
    EXPECT_EQ(g_ClassConstructorRuns, 1);
}
