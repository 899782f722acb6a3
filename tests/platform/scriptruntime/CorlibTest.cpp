// The rest of the core library: sets, queues, stacks, the non-generic
// collections, dates, enums, text builders, exception messages, ToString.
#include "tests/platform/scriptruntime/TestClasses.h"

#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptHashSet.h"
#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptQueue.h"

#include <functional>

using namespace script;
using fixture::ClassNameOf;
using fixture::MessageOf;
using fixture::Node;
using fixture::Raised;
using fixture::RuntimeTest;
using fixture::Utf8;

namespace {

// One failing action and what it must raise. The label in what goes into assertion messages, run
// is invoked through Raised, and exception is compared with the full class name, namespace
// included. A null message means the text is not compared, for cases where only the class matters.
struct ErrorCase {
    const char* what;
    std::function<void()> run;
    const char* exception;
    const char* message;
};

// Runs the cases in order, and later cases see whatever earlier ones did to captured objects. A
// case that raises nothing stops the remaining ones, because ASSERT_NE returns from this helper;
// the calling test still carries on after the call. A wrong class or text is reported and the loop
// continues.
void ExpectErrors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        Object* e = Raised(c.run);
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_EQ(ClassNameOf(e), c.exception) << c.what;
        if (c.message) {
            EXPECT_EQ(MessageOf(e), c.message) << c.what;
        }
    }
}

// Shared by the set, queue, stack, list and Hashtable cases, which must all report a change during
// enumeration with identical text.
constexpr const char* kModified = "Collection was modified; enumeration operation may not execute.";

}  // namespace

// Looks up classes and methods by name, the way a host binds to the library, so renaming or
// dropping one of these entries shows up here rather than as a null pointer at some later use.
TEST_F(RuntimeTest, TheScriptingLayersRequiredCorlibLookupsAllResolve) {
    Image* corlib = GetCorlib();
    // Pairs of namespace and class name, passed to ClassFromName in that order.
    const char* classes[][2] = {
        {"System.Collections", "IEnumerator"}, {"System", "Object"},     {"System", "String"},   {"System", "Int32"},
        {"System", "Single"},                  {"System", "Double"},     {"System", "SByte"},    {"System", "Byte"},
        {"System", "Char"},                    {"System", "IntPtr"},     {"System", "UInt16"},   {"System", "UInt32"},
        {"System", "UInt64"},                  {"System", "Int16"},      {"System", "Int64"},    {"System", "Boolean"},
        {"System", "MulticastDelegate"},       {"System.Collections", "Hashtable"},            {"System.Collections", "ArrayList"},
        {"System.Collections", "IList"},       {"System.Collections", "IDictionary"},          {"System", "DateTime"},
        {"System", "Enum"},                    {"System", "IDisposable"}, {"System.Text", "StringBuilder"},
    };
    // EXPECT rather than ASSERT, so one run lists each name that fails to resolve.
    for (auto& c : classes) EXPECT_NE(ClassFromName(corlib, c[0], c[1]), nullptr) << c[1];
    Class* ienumerator = ClassFromName(corlib, "System.Collections", "IEnumerator");
    // The last argument is the parameter count, so a MoveNext that took parameters would not
    // satisfy this lookup.
    EXPECT_NE(ClassGetMethodFromName(ienumerator, "MoveNext", 0), nullptr);
    EXPECT_NE(ClassGetMethodFromName(ienumerator, "get_Current", 0), nullptr);
    EXPECT_NE(ClassGetMethodFromName(ClassFromName(corlib, "System", "IDisposable"), "Dispose", 0), nullptr);
    EXPECT_NE(ClassGetArrayClass(ClassFromName(corlib, "System", "Single")), nullptr);
    EXPECT_TRUE(ClassIsValueType(ClassFromName(corlib, "System", "DateTime")));
    // The generic list keeps its backing array second; lists are ILists.
    Class* list = ClassOf<List<float>>();
    // Field indexes start at zero, so 1 is the second field. Code that reaches the items by
    // position depends on the declaration order, and putting another field ahead of _items would
    // break it.
    EXPECT_STREQ(FieldGetName(ClassGetField(list, 1)), "_items");
    EXPECT_TRUE(ClassImplements(list, ClassFromName(corlib, "System.Collections", "IList")));
}

// Takes the generic containers through their normal operations, then their failures, then garbage
// collection. The parts depend on each other: the error cases reuse the rooted containers and
// alter them, and the destroyed-node counts at the end rely on what the stack holds by then.
TEST_F(RuntimeTest, SetsQueuesAndStacks) {
    auto* set = HashSet<String*>::New();
    // Roots the set for the rest of the test; a bare local pointer is not relied on to keep a
    // managed object reachable through a collection.
    Rooted<Object> r1(set);
    EXPECT_TRUE(set->Add(StringNew("a")));
    // A separate StringNew call with the same text is refused, so items are matched by content and
    // not by reference.
    EXPECT_FALSE(set->Add(StringNew("a")));
    EXPECT_TRUE(set->Add(StringNew("b")));
    EXPECT_TRUE(set->Add(nullptr)) << "null is an item";
    EXPECT_TRUE(set->Contains(nullptr));
    EXPECT_EQ(set->get_Count(), 3);
    EXPECT_TRUE(set->Remove(StringNew("a")));
    EXPECT_FALSE(set->Contains(StringNew("a")));
    auto* other = HashSet<String*>::New();
    Rooted<Object> r2(other);
    other->Add(StringNew("b"));
    other->Add(StringNew("c"));
    set->UnionWith(other);
    // Removing "a" left "b" and null. The union brings in "c" but not a second "b", which makes 3
    // again.
    EXPECT_EQ(set->get_Count(), 3);
    // Null is missing from other, so it is dropped here, while "b" and "c" stay.
    set->IntersectWith(other);
    std::vector<std::string> items;
    for (String* s : *set) items.push_back(Utf8(s));
    EXPECT_EQ(items, (std::vector<std::string>{"c", "b"})) << "c took the slot \"a\" freed";
    set->ExceptWith(other);
    EXPECT_EQ(set->get_Count(), 0);

    auto* queue = Queue<int32_t>::New();
    Rooted<Object> r3(queue);
    for (int32_t i = 0; i < 3; ++i) queue->Enqueue(i);
    // Taking 0 out moves the head off the first slot, which is what lets the following additions
    // wrap around the buffer.
    EXPECT_EQ(queue->Dequeue(), 0);
    for (int32_t i = 3; i < 9; ++i) queue->Enqueue(i);  // wraps, then grows
    // Enumeration must start at the logical head and not at the first physical slot. With 0 gone
    // and 3 to 8 added, the result is 1 to 8, and the order has to survive the growth of the
    // buffer.
    std::vector<int32_t> order;
    for (int32_t v : *queue) order.push_back(v);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(queue->Peek(), 1);
    EXPECT_TRUE(queue->Contains(8));
    EXPECT_EQ(queue->get_Count(), 8);

    auto* stack = Stack<Node*>::New();
    Rooted<Object> r4(stack);
    for (int32_t i = 0; i < 5; ++i) {
        Node* n = New<Node>();
        n->value = i;
        stack->Push(n);
    }
    // The vector still holds the queue's values, so it is emptied before being reused for the
    // stack.
    order.clear();
    for (Node* n : *stack) order.push_back(n->value);
    EXPECT_EQ(order, (std::vector<int32_t>{4, 3, 2, 1, 0})) << "from the top";
    // Nothing refers to node 4 after this statement, which makes it the one node that the first
    // collection below can destroy.
    EXPECT_EQ(stack->Pop()->value, 4);
    EXPECT_EQ(stack->Peek()->value, 3);

    // The modifying loops must make a real change and then ask for another item, since the check
    // happens when the enumerator advances. For the set, the first item of other is a non-null
    // string, so null is added; being a new item, it counts as a modification. The queue and the
    // stack each keep the one extra entry added before the exception.
    ExpectErrors({
        {"empty queue", [] { Queue<int32_t>::New()->Dequeue(); }, "System.InvalidOperationException", "Queue empty."},
        {"empty queue peek", [] { Queue<int32_t>::New()->Peek(); }, "System.InvalidOperationException", "Queue empty."},
        {"empty stack", [] { Stack<int32_t>::New()->Pop(); }, "System.InvalidOperationException", "Stack empty."},
        {"set modified", [&] { for (String* s : *other) other->Add(s ? nullptr : StringNew("x")); },
         "System.InvalidOperationException", kModified},
        {"queue modified", [&] { for (int32_t v : *queue) queue->Enqueue(v); }, "System.InvalidOperationException", kModified},
        {"stack modified", [&] { for (Node* n : *stack) stack->Push(n); }, "System.InvalidOperationException", kModified},
        {"list modified", [] {
             // Two items are chosen on purpose: removing 1 leaves a count of 1 with the enumerator
             // already past index 0, so a plain bounds test would end the loop quietly. The
             // exception shows that modification is checked as well.
             auto* l = List<int32_t>::New();
             l->Add(1);
             l->Add(2);
             for (int32_t v : *l) l->Remove(v);
         }, "System.InvalidOperationException", kModified},
    });

    // The collector sees what they hold.
    Node::s_Destroyed = 0;
    // Nodes 0 to 3 are still reachable through the rooted stack, so this collection must leave
    // them alone.
    Collect();
    EXPECT_EQ(Node::s_Destroyed, 1) << "only the popped node";
    // The stack has five entries but four distinct nodes here, because the modification case
    // pushed the top node, 3, a second time. Clearing must drop the stored references and not just
    // reset the count; the four nodes then bring the total from 1 to 5.
    stack->Clear();
    Collect();
    EXPECT_EQ(Node::s_Destroyed, 5);
}

// Covers the collections that store plain object references, where value types have to be boxed
// and key comparison goes through the boxed contents. The table is used both by direct calls and
// by invoking methods found by name.
TEST_F(RuntimeTest, HashtableAndArrayListHoldObjectReferences) {
    auto* table = Hashtable::New();
    Rooted<Object> r1(table);
    // Two variables with the same value give two separate boxes, so the lookup cannot succeed by
    // comparing references.
    int32_t five = 5, alsoFive = 5;
    table->Add(Box(ClassOf<int32_t>(), &five), StringNew("int"));
    table->Add(StringNew("key"), StringNew("string"));
    EXPECT_EQ(Utf8(static_cast<String*>(table->get_Item(Box(ClassOf<int32_t>(), &alsoFive)))), "int")
        << "boxed values compare by value";
    EXPECT_EQ(Utf8(static_cast<String*>(table->get_Item(StringNew("key")))), "string");
    EXPECT_EQ(table->get_Item(StringNew("absent")), nullptr) << "a missing key reads as null";
    // Numerically equal to the stored key but of class float, so equality must take the class into
    // account before the value.
    float fiveF = 5;
    EXPECT_FALSE(table->ContainsKey(Box(ClassOf<float>(), &fiveF))) << "another type is another key";
    EXPECT_TRUE(table->ContainsValue(StringNew("string")));
    table->Remove(StringNew("key"));
    // Two entries were added and one removed. The boxed 5 is the one left, and the walk below
    // expects to find it first.
    EXPECT_EQ(table->get_Count(), 1);

    // Walked as the engine walks a dictionary.
    Object* exception = nullptr;
    // The enumerator's methods are looked up on the class of the returned object, not on a C++
    // type, so the walk needs no knowledge of the concrete enumerator. The null argument array
    // goes with methods that take no parameters.
    Object* it = MethodInvoke(ClassGetMethodFromName(ObjectGetClass(table), "GetEnumerator", 0), table, nullptr, &exception);
    ASSERT_NE(it, nullptr);
    Class* ek = ObjectGetClass(it);
    Object* more = MethodInvoke(ClassGetMethodFromName(ek, "MoveNext", 0), it, nullptr, &exception);
    // An invoked method hands back its bool result boxed, so it must be unboxed before it can be
    // read.
    EXPECT_TRUE(*static_cast<bool*>(Unbox(more)));
    Object* key = MethodInvoke(ClassGetMethodFromName(ek, "get_Key", 0), it, nullptr, &exception);
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(key)), 5);

    auto* list = ArrayList::New();
    Rooted<Object> r2(list);
    EXPECT_EQ(list->Add(StringNew("x")), 0);
    EXPECT_EQ(list->Add(nullptr), 1);
    // The insertion shifts the others up: y, x, null. That puts x at 1 and null at 2; removing y
    // then leaves two items, so index 2 in the error cases is just past the end.
    list->Insert(0, StringNew("y"));
    EXPECT_EQ(list->IndexOf(StringNew("x")), 1);
    EXPECT_EQ(list->IndexOf(nullptr), 2);
    list->Remove(StringNew("y"));
    EXPECT_EQ(list->get_Count(), 2);

    ExpectErrors({
        {"duplicate", [&] { table->Add(Box(ClassOf<int32_t>(), &five), nullptr); }, "System.ArgumentException",
         "Item has already been added. Key in dictionary: '5'  Key being added: '5'"},
        {"null key", [&] { table->set_Item(nullptr, nullptr); }, "System.ArgumentNullException", "Value cannot be null."},
        {"modified", [&] {
             // The enumerator has to exist before the table changes, otherwise it would start from
             // the new state and have nothing to object to.
             Object* e = table->GetEnumerator();
             table->set_Item(StringNew("new"), nullptr);
             Object* ignored = nullptr;
             // MethodInvoke delivers a managed exception through its out parameter instead of
             // letting it propagate. Raising it again afterwards lets Raised catch it like the
             // directly thrown ones.
             MethodInvoke(ClassGetMethodFromName(ObjectGetClass(e), "MoveNext", 0), e, nullptr, &ignored);
             Raise(ignored);
         }, "System.InvalidOperationException", kModified},
        {"index", [&] { list->get_Item(2); }, "System.ArgumentOutOfRangeException",
         "Index was out of range. Must be non-negative and less than the size of the collection."},
    });
}

// Checks date arithmetic against fixed tick counts, a tick being 100 nanoseconds counted from the
// start of year 1. The first half calls DateTime directly; the second repeats part of it on boxed
// and raw values through the runtime's invoke functions.
TEST_F(RuntimeTest, DatesAreTicksWithAKind) {
    // A leap day with a fractional second, so that leap-year handling and sub-second parts both
    // influence the results below.
    DateTime d = DateTime::FromParts(2016, 2, 29, 13, 45, 30, 250, DateTimeKind::Utc);
    EXPECT_EQ(d.get_Ticks(), 635923503302500000);
    EXPECT_EQ(d.get_Year(), 2016);
    EXPECT_EQ(d.get_Month(), 2);
    EXPECT_EQ(d.get_Day(), 29);
    // 31 days of January plus 29 of February.
    EXPECT_EQ(d.get_DayOfYear(), 60);
    // Days are numbered from Sunday as 0.
    EXPECT_EQ(d.get_DayOfWeek(), 1) << "a Monday";
    EXPECT_EQ(d.get_Hour(), 13);
    EXPECT_EQ(d.get_Millisecond(), 250);
    EXPECT_EQ(d.get_Kind(), DateTimeKind::Utc);
    // The 250 milliseconds are left out of the text, though they are still part of the ticks.
    EXPECT_EQ(Utf8(d.ToString()), "02/29/2016 13:45:30");
    EXPECT_EQ(d.AddDays(1).get_Month(), 3);
    // 30.25 seconds cancels 30 seconds and 250 milliseconds exactly, giving 13:45:00. Rounding the
    // argument to whole seconds would give a different time.
    EXPECT_EQ(d.AddSeconds(-30.25).get_Second(), 0);
    // get_Date drops the time of day, leaving 13 h 45 min 30.25 s, which is 49530.25 s divided by
    // 3600.
    EXPECT_EQ(d.Subtract(d.get_Date()).get_TotalHours(), 13.7584027777777777);
    // 90061.5 s is 86400 + 3600 + 60 + 1.5: one day, one hour, one minute and 1.5 seconds. A
    // fraction is written with seven digits, one per decimal place of a tick.
    EXPECT_EQ(Utf8(TimeSpan::FromSeconds(90061.5).ToString()), "1.01:01:01.5000000");
    // Built from raw ticks. The sign goes in front of the whole text, and a zero day count and a
    // zero fraction are left out.
    EXPECT_EQ(Utf8(TimeSpan{-TimeSpan::kTicksPerMinute}.ToString()), "-00:01:00");
    EXPECT_EQ(d.ToUniversalTime().get_Ticks(), d.get_Ticks());
    // The local value in between depends on the machine's time zone, so the test compares just the
    // round trip.
    EXPECT_EQ(d.ToLocalTime().ToUniversalTime().get_Ticks(), d.get_Ticks());
    // The reference date the platform layer converts with.
    EXPECT_EQ(DateTime::FromParts(2001, 1, 1).get_Ticks(), 631139040000000000);
    DateTime now = DateTime::get_UtcNow();
    EXPECT_GT(now.get_Year(), 2020);

    // Boxed and through the runtime: the .ctor from ticks, properties, ToString.
    Class* k = ClassOf<DateTime>();
    DateTime value{};
    int64_t ticks = 631139040000000000;
    // Value arguments are passed by address. Because args points at ticks, the last error case
    // below can change ticks to -5 and invoke the constructor again with the same array.
    void* args[] = {&ticks};
    Object* exception = nullptr;
    // For a value type the target is a pointer to the raw value, here the local variable, and the
    // constructor fills it in place.
    MethodInvoke(ClassGetMethodFromName(k, ".ctor", 1), &value, args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(value.get_Year(), 2001);
    Object* boxed = Box(k, &value);
    EXPECT_EQ(Utf8(ObjectToString(boxed)), "01/01/2001 00:00:00");
    // The getter also wants the raw value as its target, so the box is opened first; its int
    // result comes back boxed.
    Object* year = MethodInvoke(PropertyGetGetMethod(ClassGetPropertyFromName(k, "Year")), Unbox(boxed), nullptr, &exception);
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(year)), 2001);
    // Same ticks but marked Local. Equals must compare the ticks alone and ignore the kind.
    DateTime same = DateTime::FromTicks(ticks, DateTimeKind::Local);
    EXPECT_TRUE(ObjectEquals(boxed, Box(k, &value)));
    EXPECT_TRUE(value.Equals(same));

    // The values sit just outside a limit or far beyond it: 29 February in 2015, which is no leap
    // year, one tick past the maximum, and 1e300 days, which no 64-bit tick count can hold. The
    // constructor case compares the class without the message.
    ExpectErrors({
        {"ticks", [] { DateTime::FromTicks(-1); }, "System.ArgumentOutOfRangeException",
         "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks."},
        {"date", [] { DateTime::FromParts(2015, 2, 29); }, "System.ArgumentOutOfRangeException",
         "Year, Month, and Day parameters describe an un-representable DateTime."},
        {"add", [] { DateTime::FromTicks(DateTime::kMaxTicks).AddTicks(1); }, "System.ArgumentOutOfRangeException",
         "The added or subtracted value results in an un-representable DateTime."},
        {"span", [] { TimeSpan::FromDays(1e300); }, "System.OverflowException",
         "TimeSpan overflowed because the duration is too long."},
        {"ctor", [&] { ticks = -5; MethodInvoke(ClassGetMethodFromName(k, ".ctor", 1), &value, args, &exception); Raise(exception); },
         "System.ArgumentOutOfRangeException", nullptr},
    });
}

// Exercises enum names, values and parsing first through the C++ helpers and then through the
// static methods of System.Enum, which must agree with them.
TEST_F(RuntimeTest, EnumsByNameAndValue) {
    Class* mode = ClassOf<fixture::PlayMode>();
    ASSERT_TRUE(ClassIsEnum(mode));
    EXPECT_EQ(Utf8(EnumName(fixture::PlayMode::Loop)), "Loop");
    // A number without a name is written as digits instead of raising an error.
    EXPECT_EQ(Utf8(EnumToString(mode, 7)), "7");
    EXPECT_TRUE(EnumIsDefined(mode, 2));
    // 1 has no name of its own although 2 does, so the check must look for an exact member and not
    // for a range.
    EXPECT_FALSE(EnumIsDefined(mode, 1));
    // Parsing trims surrounding blanks, ignores case when the second argument is true, and accepts
    // the number in place of the name.
    EXPECT_EQ(EnumParse<fixture::PlayMode>(StringNew(" Loop ")), fixture::PlayMode::Loop);
    EXPECT_EQ(EnumParse<fixture::PlayMode>(StringNew("loop"), true), fixture::PlayMode::Loop);
    EXPECT_EQ(EnumParse<fixture::PlayMode>(StringNew("2")), fixture::PlayMode::Loop);
    auto loop = fixture::PlayMode::Loop;
    EXPECT_EQ(Utf8(ObjectToString(Box(mode, &loop))), "Loop") << "a boxed enum's ToString";

    // System.Enum's statics through the runtime.
    Class* enumClass = ClassFromName(GetCorlib(), "System", "Enum");
    Object* type = ClassGetSystemType(mode);
    Object* exception = nullptr;
    // Reference arguments go into the array as the object pointers themselves, unlike value
    // arguments, whose address is passed. A static method takes null as its target.
    void* typeArgs[] = {type};
    Object* values = MethodInvoke(ClassGetMethodFromName(enumClass, "GetValues", 1), nullptr, typeArgs, &exception);
    ASSERT_NE(values, nullptr);
    // The array has the enum itself as its element class, so its data can be read below as
    // consecutive PlayMode values and not as references to boxes.
    EXPECT_EQ(ArrayGetElementClass(static_cast<Array*>(values)), mode);
    ASSERT_EQ(ArrayLength(static_cast<Array*>(values)), 2);
    EXPECT_EQ(static_cast<fixture::PlayMode*>(static_cast<Array*>(values)->Data())[1], fixture::PlayMode::Loop);
    String* text = StringNew("Stop");
    void* parseArgs[] = {type, text};
    Object* parsed = MethodInvoke(ClassGetMethodFromName(enumClass, "Parse", 2), nullptr, parseArgs, &exception);
    ASSERT_NE(parsed, nullptr);
    // Parse returns a box of the enum's own class; a box of the underlying integer would lose the
    // type.
    EXPECT_EQ(ObjectGetClass(parsed), mode);
    // GetName takes its value as an object, so the enum value has to be boxed here.
    void* nameArgs[] = {type, Box(mode, &loop)};
    Object* name = MethodInvoke(ClassGetMethodFromName(enumClass, "GetName", 2), nullptr, nameArgs, &exception);
    EXPECT_EQ(Utf8(static_cast<String*>(name)), "Loop");

    ExpectErrors({
        {"unknown", [] { EnumParse<fixture::PlayMode>(StringNew("Pause")); }, "System.ArgumentException",
         "Requested value 'Pause' was not found."},
        {"case", [] { EnumParse<fixture::PlayMode>(StringNew("loop")); }, "System.ArgumentException",
         "Requested value 'loop' was not found."},
        {"empty", [] { EnumParse<fixture::PlayMode>(StringNew("  ")); }, "System.ArgumentException",
         "Must specify valid information for parsing in the string."},
        {"not an enum", [] { EnumToString(ClassOf<int32_t>(), 0); }, "System.ArgumentException", "Type provided must be an Enum."},
    });
}

// Follows one builder through a chain of edits, checking the text after the main steps, then
// compares the text forms of boxed values. The error cases at the end depend on the builder still
// holding "line" and its newline.
TEST_F(RuntimeTest, StringBuildersAndToString) {
    auto* b = StringBuilder::New();
    Rooted<Object> r(b);
    // The argument's C++ type picks the overload, which is why the integer and character types are
    // spelled out. The calls chain because the builder is returned.
    b->Append("score: ")->Append(int32_t{-12})->Append(u' ')->Append(1.5f)->Append(u' ')->Append(0.1)->Append(u' ')->Append(true);
    EXPECT_EQ(Utf8(b->ToString()), "score: -12 1.5 0.1 True");
    // After the insertion, the seven characters from index 1 are "score: ", so ">-12 1.5 0.1 True"
    // remains before the blanks become bars.
    b->Insert(0, StringNew(">"))->Remove(1, 7)->Replace(StringNew(" "), StringNew("|"));
    EXPECT_EQ(Utf8(b->ToString()), ">-12|1.5|0.1|True");
    // Setting a shorter length cuts the text, keeping the first four characters.
    b->set_Length(4);
    EXPECT_EQ(Utf8(b->ToString()), ">-12");
    b->set_Chars(0, u'<');
    EXPECT_EQ(b->get_Chars(0), u'<');
    for (int i = 0; i < 100; ++i) b->Append(u'x');
    // Four characters kept plus a hundred appended.
    EXPECT_EQ(b->get_Length(), 104);
    b->Clear()->AppendLine(StringNew("line"));
    // The line ending is a single newline on whichever platform the test runs.
    EXPECT_EQ(Utf8(b->ToString()), "line\n");

    // Text forms of boxed values, in the invariant culture.
    struct Case {
        Object* value;
        const char* text;
    };
    float big = 123456789.0f, tiny = 1e-5f, nan = __builtin_nanf("");
    double third = 1.0 / 3.0;
    int64_t large = -9000000000LL;
    bool no = false;
    char16_t c = u'Z';
    // Floats are written with seven significant digits and doubles with fifteen, which is why
    // 123456789 becomes 1.234568E+08. The 64-bit value lies beyond the 32-bit range, and the Node
    // shows the fallback to the class name.
    const Case cases[] = {
        {Box(ClassOf<float>(), &big), "1.234568E+08"},
        {Box(ClassOf<float>(), &tiny), "1E-05"},
        {Box(ClassOf<float>(), &nan), "NaN"},
        {Box(ClassOf<double>(), &third), "0.333333333333333"},
        {Box(ClassOf<int64_t>(), &large), "-9000000000"},
        {Box(ClassOf<bool>(), &no), "False"},
        {Box(ClassOf<char16_t>(), &c), "Z"},
        {New<Node>(), "Node"},
        {StringNew("itself"), "itself"},
    };
    for (const Case& k : cases) EXPECT_EQ(Utf8(ObjectToString(k.value)), k.text);

    // The builder holds five characters, so index 5 is one past the last, and removing ten from
    // index 2 would run to 12.
    ExpectErrors({
        {"chars", [&] { b->get_Chars(5); }, "System.ArgumentOutOfRangeException", nullptr},
        {"remove", [&] { b->Remove(2, 10); }, "System.ArgumentOutOfRangeException",
         "Index and length must refer to a location within the string."},
    });
}

// The standard text must appear whichever way the exception is made, so each class is created by
// name and also by allocation followed by its constructor. An explicit message has to replace the
// default.
TEST_F(RuntimeTest, ExceptionsCarryTheirStandardMessages) {
    // Made by name without a message, or constructed as managed code does.
    const char* cases[][3] = {
        {"System", "NullReferenceException", "Object reference not set to an instance of an object."},
        {"System", "IndexOutOfRangeException", "Index was outside the bounds of the array."},
        {"System", "InvalidCastException", "Specified cast is not valid."},
        {"System.Collections.Generic", "KeyNotFoundException", "The given key was not present in the dictionary."},
        {"System", "ArgumentException", "Value does not fall within the expected range."},
        {"System", "InvalidOperationException", "Operation is not valid due to the current state of the object."},
        {"System", "NotSupportedException", "Specified method is not supported."},
    };
    for (auto& c : cases) {
        Exception* e = ExceptionFromName(GetCorlib(), c[0], c[1], nullptr);
        ASSERT_NE(e, nullptr) << c[1];
        EXPECT_EQ(MessageOf(e), c[2]);
        Object* fresh = ObjectNew(ClassFromName(GetCorlib(), c[0], c[1]));
        Object* exception = nullptr;
        // Allocation does not run the constructor, so without this call the default message would
        // not be set.
        ObjectRunConstructor(fresh, &exception);
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(MessageOf(fresh), c[2]) << "the .ctor sets it";
        EXPECT_EQ(MessageOf(ExceptionFromName(GetCorlib(), c[0], c[1], "given")), "given");
    }
    Object* e = Raised([] { RaiseNullReference(""); });
    EXPECT_EQ(MessageOf(e), "Object reference not set to an instance of an object.");
    e = Raised([] { RaiseKeyNotFound(); });
    EXPECT_EQ(ClassNameOf(e), "System.Collections.Generic.KeyNotFoundException");
}
